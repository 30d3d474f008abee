// Module io_formats: structure files read from disk and handed to the reader
// of their format; the molecules of a structure-input file with their
// XYZ_FRAME placements.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_geom_calc.h"
#include "crystlib/otl_io_formats.h"
#include "crystlib/otl_math_3D_vec.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/units.h"

namespace crystlib::io_formats {

std::string message_text(std::string_view mess) { return cut(escape_control(mess), Len_Err_Mess_Form); }

void warn_form(std::string_view mess) {
  warning_form = true;
  warn_mess_form = message_text(mess);
}

namespace {

namespace fs = std::filesystem;
namespace mc = molecular_crystals;
namespace su = string_utilities;

// Columns of a MOLE block line that the block reader looks at.
constexpr std::size_t Len_Mole_Line = 150;

// Records the failure unless an earlier one is already reported: the first
// failure of a reading is the one the caller sees.
void report(std::string_view mess) {
  if (!err_form) set_err_form(mess);
}

// ---------------------------------------------------------------- molecules

// The line as the MOLE block reader sees it: its first 150 columns, leading
// blanks removed.
std::string_view block_text(std::string_view line) {
  line = line.substr(0, std::min(line.size(), Len_Mole_Line));
  const std::size_t b = line.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string_view{} : line.substr(b);
}

// A line that opens a molecule: its first word is the keyword MOLE or MOLEX
// (any case). A title, a remark or a label holding the letters does not.
bool opens_molecule(std::string_view line) {
  const std::string_view t = block_text(line);
  const std::string word = su::u_case(t.substr(0, std::min(t.find_first_of(" !"), t.size())));
  return word == "MOLE" || word == "MOLEX";
}

// The atom count of the header at line k when it cannot be satisfied by the
// lines k+1..nlines (each atom takes one line at least); 0 otherwise. Words
// and the count are taken as the block reader takes them, so a count it
// would refuse is left for it to report.
long long count_beyond_lines(std::string_view header, int k, int nlines) {
  std::string t(block_text(header));
  if (const std::size_t c = t.find('!'); c != std::string::npos) t.resize(c);
  std::array<std::string, 10> w;
  int nw = 0;
  su::getword(t, w, nw, 20);
  if (nw != 4) return 0;
  int na = 0;
  if (!fortran_format::read(w[1], "*", {na}) || na < 1) return 0;
  return na > nlines - k ? na : 0;
}

// The nine numbers of an XYZ_FRAME line: the text after the keyword's nine
// letters, blanks or commas between the numbers, a "!" comment dropped.
bool frame_numbers(std::string_view text, std::array<float, 10>& v) {
  std::string t(text.substr(std::min<std::size_t>(9, text.size())));
  if (const std::size_t c = t.find('!'); c != std::string::npos) t.resize(c);
  std::replace(t.begin(), t.end(), ',', ' ');
  std::array<int, 10> iv{};
  int n = 0;
  su::getnum(t, v, iv, n);
  return n == 9 && !su::err_string;
}

// Places molecule m by the points of its XYZ_FRAME line: x1 on the z axis,
// x2 in the xz plane, x0 the origin. False when the points (in the cell's
// Cartesian frame) coincide or lie on one line, or the cell is not set.
bool place_by_frame(const std::array<float, 10>& v, const Cell_Type& cell, mol_model_type& m) {
  const vec3f x1{v[0], v[1], v[2]}, x2{v[3], v[4], v[5]}, x0{v[6], v[7], v[8]};
  const vec3f a = matmul(cell.Cr_Orth_cel, x1 - x0);
  const vec3f b = matmul(cell.Cr_Orth_cel, x2 - x0);
  const float la = std::sqrt(dot_product(a, a)), lb = std::sqrt(dot_product(b, b));
  if (!(la > 1.0E-6f && lb > 1.0E-6f) || !std::isfinite(la * lb)) return false;
  const vec3f n = math_3d::cross_product_sp(a, b);
  if (!(std::sqrt(dot_product(n, n)) > 1.0E-5f * la * lb)) return false;

  float phi = NAN, theta = NAN, chi = NAN;
  geom_calculations::get_euler_from_fract(x1, x2, x0, cell.Cr_Orth_cel, phi, theta, chi, nullptr, "D");
  if (!std::isfinite(phi) || !std::isfinite(theta) || !std::isfinite(chi)) return false;
  m.Angles = vec3f{phi, theta, chi};
  m.Centre = x0;
  mc::set_euler_matrix(m.OrientKind, phi, theta, chi, m.EulerMat);
  m.EulerSet = true;
  return true;
}

// ---------------------------------------------------------------- files

bool same_text_any_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && su::u_case(a) == su::u_case(b);
}

// The file to read for a name: the name itself when it exists, else the one
// file of its directory whose name differs from it only in the case of the
// extension (the first in name order when there are several); "" for none.
std::string find_structure_file(const std::string& name) {
  const std::string path = units::native_path(name);
  if (path.empty()) return {};
  std::error_code ec;
  const fs::path p(path);
  if (fs::exists(p, ec)) return path;
  const std::string stem = p.stem().string(), ext = p.extension().string();
  if (ext.empty()) return {};
  const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  std::vector<std::string> found;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& q = it->path();
    if (q.stem().string() == stem && same_text_any_case(q.extension().string(), ext) && !it->is_directory(ec))
      found.push_back(q.filename().string());
  }
  if (found.empty()) return {};
  std::sort(found.begin(), found.end());
  return (dir / found.front()).string();
}

// Reads every line of the file into file_dat(1..nlines), or reports the file
// as containing nothing. The copy for the caller is made here, before any
// format is read.
bool load_file(std::string_view filenam, farray<std::string, 1>& file_dat, int& nlines, file_lines_type* file_list) {
  const std::string name = rtrim(filenam);
  const std::string path = find_structure_file(name);
  nlines = 0;
  if (!path.empty()) su::number_lines(path, nlines);
  if (nlines <= 0) {
    set_err_form(std::string(Mess_File_Empty_Head) + cut(name, 141) + std::string(Mess_File_Empty_Tail));
    return false;
  }
  file_dat.allocate(nlines);
  su::reading_lines(path, nlines, file_dat);
  if (file_list) {
    file_list->nlines = nlines;
    file_list->line = file_dat;
  }
  return true;
}

enum class file_format { keywords, cif, shelx };

file_format format_of(std::optional<std::string_view> mode) {
  if (!mode) return file_format::keywords;
  const std::string sel = su::l_case(mode->substr(0, std::min<std::size_t>(3, mode->size())));
  if (sel == "cif") return file_format::cif;
  if (sel == "shx") return file_format::shelx;
  return file_format::keywords;
}

void start_outputs(job_header_type* Job_Info, file_lines_type* file_list) {
  if (Job_Info) *Job_Info = job_header_type{};
  if (file_list) *file_list = file_lines_type{};
}

}  // namespace

// ---------------------------------------------------------------- molecules of a structure-input file

void readn_set_xtal_ocf_molec(const farray<std::string, 1>& file_dat, int nlines, molcrys_model_type& Molcrys) {
  const int nl = std::clamp(nlines, 0, file_dat.size());
  std::vector<mol_model_type> mols;
  int numread = 0;
  int p = 1;
  for (;;) {
    int k = p;
    while (k <= nl && !opens_molecule(file_dat(k))) ++k;
    if (k > nl) break;

    mol_model_type& m = mols.emplace_back();
    if (const long long na = count_beyond_lines(file_dat(k), k, nl); na > 0) {
      report(std::string(Mess_Mole_Too_Many_Atoms) + rtrim(block_text(file_dat(k))));
      break;
    }
    int pos = k;
    mc::read_molecule_in_var(file_dat, pos, nl, m);
    if (mc::Err_Molec) {
      report(mc::Err_Mess_Molec);
      break;
    }
    ++numread;

    // The frame of this molecule: the first XYZ_FRAME line before the next
    // molecule opens.
    p = pos + 1;
    while (p <= nl) {
      const std::string t = adjustl(file_dat(p));
      if (su::u_case(t.substr(0, std::min<std::size_t>(9, t.size()))) == "XYZ_FRAME") {
        std::array<float, 10> v{};
        if (!frame_numbers(t, v))
          report(std::string(Mess_Frame_Unreadable) + rtrim(m.MolName));
        else if (!place_by_frame(v, Molcrys.Cell, m))
          report(std::string(Mess_Frame_Undefined) + rtrim(m.MolName));
        ++p;
        break;
      }
      if (opens_molecule(file_dat(p))) break;
      ++p;
    }
  }
  if (mols.empty()) return;

  Molcrys.Mol.allocate(static_cast<int>(mols.size()));
  for (int d = 1; d <= Molcrys.Mol.size(); ++d) Molcrys.Mol(d) = std::move(mols[static_cast<std::size_t>(d - 1)]);
  Molcrys.NumMol = numread;
}

// ---------------------------------------------------------------- whole-file readers

void readn_set_xtal_structure_split(std::string_view filenam, Cell_Type& Cell, group_symmetry_type& SpG,
                                    atom_set_type& A, std::optional<std::string_view> Mode,
                                    std::optional<int> Iphase, job_header_type* Job_Info,
                                    file_lines_type* file_list) {
  A = atom_set_type{};
  start_outputs(Job_Info, file_list);
  init_err_form();
  init_warn_form();

  farray<std::string, 1> file_dat;
  int nlines = 0;
  if (!load_file(filenam, file_dat, nlines, file_list)) return;

  switch (format_of(Mode)) {
    case file_format::cif:
      readn_set_xtal_cif(file_dat.span(), nlines, Cell, SpG, A, Iphase);
      break;
    case file_format::shelx:
      readn_set_xtal_shx(file_dat, nlines, Cell, SpG, A);
      break;
    case file_format::keywords:
      readn_set_xtal_ocf(file_dat, nlines, Cell, SpG, A, Iphase, Job_Info);
      break;
  }
  // A crystal is built from the whole file: one cut short is not read.
  if (truncated_form) report(warn_mess_form);
}

void readn_set_xtal_structure_molcr(std::string_view filenam, molcrys_model_type& Molcrys,
                                    std::optional<std::string_view> Mode, std::optional<int> Iphase,
                                    job_header_type* Job_Info, file_lines_type* file_list) {
  Molcrys.Atm = farray<atom_module::atom_type, 1>{};
  Molcrys.NumFree = 0;
  Molcrys.Mol = farray<mol_model_type, 1>{};
  Molcrys.NumMol = 0;
  start_outputs(Job_Info, file_list);
  init_err_form();
  init_warn_form();

  farray<std::string, 1> file_dat;
  int nlines = 0;
  if (!load_file(filenam, file_dat, nlines, file_list)) return;

  atom_set_type work;
  switch (format_of(Mode)) {
    case file_format::cif:
      readn_set_xtal_cif(file_dat.span(), nlines, Molcrys.Cell, Molcrys.SpaceGroup, work, Iphase);
      break;
    case file_format::shelx:
      readn_set_xtal_shx(file_dat, nlines, Molcrys.Cell, Molcrys.SpaceGroup, work);
      break;
    case file_format::keywords:
      readn_set_xtal_ocf(file_dat, nlines, Molcrys.Cell, Molcrys.SpaceGroup, work, Iphase, Job_Info);
      // The molecules are read also when the crystal failed; that failure
      // stays the one reported.
      readn_set_xtal_ocf_molec(file_dat, nlines, Molcrys);
      break;
  }
  if (truncated_form) report(warn_mess_form);
  if (err_form) return;

  const int nfree = std::clamp(work.natoms, 0, work.atom.size());
  Molcrys.NumFree = nfree;
  if (nfree >= 1) {
    Molcrys.Atm.allocate(nfree);
    for (int i = 1; i <= nfree; ++i) Molcrys.Atm(i) = std::move(work.atom(i));
  }
  const vec3f& abc = Molcrys.Cell.cell;
  if (abc(1) > 0.0f && abc(2) > 0.0f && abc(3) > 0.0f)
    for (int d = 1; d <= Molcrys.NumMol; ++d) Molcrys.Mol(d).InCrystal = true;
}

}  // namespace crystlib::io_formats
