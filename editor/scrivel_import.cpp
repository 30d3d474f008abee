#include "editor/scrivel_import.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <vector>

#include "crystlib/ftext.h"
#include "crystlib/otl_io_formats.h"
#include "crystlib/otl_io_formats_cif.h"
#include "crystlib/otl_string_util_numbers.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/otl_symmetry_site.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_files.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/zv_init.h"
#include "engine/zv_pcr.h"
#include "platform/os/os.h"

namespace scrivel::scrivel_initialize {

namespace tp = engine::tessival_params;
namespace ti = engine::tessival_inout;
namespace su = crystlib::string_utilities;
namespace io = crystlib::io_formats;
namespace cs = crystlib::crystallographic_symmetry;
using scrivel::dialog_aids::error_message;
using scrivel::dialog_aids::info_message;

namespace {

constexpr std::size_t line_width = 80;
constexpr int max_numbers = 10;

// The file's lines cut to 80 characters; empty when it cannot be read.
std::vector<std::string> file_lines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l.substr(0, line_width));
  }
  return lines;
}

// The model reset to the engine's initial values with one pattern and one
// phase, as every import starts it.
void reset_model() {
  if (!tp::arrays_allocated) {
    tp::read_dimensions();
    tp::allocate_arrays();
  }
  engine::tessival_init::init_val();
  tp::S_format = true;
  tp::Automatic = true;
  ti::FILEDAT(1).clear();
  tp::NPHASE = 1;
  engine::read_pcr_mod::detail::nph_file = 1;
  tp::N_PATT = 1;
  tp::NXT = 1;
  tp::JCONTR(1, 1) = 1;
  tp::BRINL(1, 1) = 1.0f;  // the reader's value for a phase without special controls
}

void finish_import() {
  model_loaded = true;
  new_data = false;
  if (hooks.active_menuoptions) hooks.active_menuoptions(true);
}

// The line (from `from`, 1-based) whose lower-case text holds the keyword,
// blank and comment lines passed over; 0 when none. value: the rest of the
// line after the word in which the keyword begins.
int find_keyword(const std::vector<std::string>& lines, int from, const std::string& key, std::string& value) {
  for (int i = std::max(from, 1); i <= static_cast<int>(lines.size()); ++i) {
    const std::string& l = lines[static_cast<size_t>(i - 1)];
    const std::string t = crystlib::trim(l);
    if (t.empty() || t[0] == '!') continue;
    const std::string low = su::l_case(l);
    const auto at = low.find(key);
    if (at == std::string::npos) continue;
    const auto end = l.find(' ', at);
    value = end == std::string::npos ? "" : crystlib::trim(l.substr(end));
    return i;
  }
  return 0;
}

// The numbers of a text, at most ten (further ones are reported and left).
int numbers(const std::string& text, std::vector<float>& v, bool& extra) {
  v.assign(max_numbers, 0.0f);
  std::vector<int> iv(max_numbers);
  int n = 0;
  su::getnum(text, std::span<float>(v), std::span<int>(iv), n);
  int words = 0;
  for (std::string rest = text; !crystlib::trim(rest).empty();) {
    su::cutst(rest);
    ++words;
  }
  extra = words > max_numbers && n == max_numbers;
  return n;
}

void set_atom(int n, const std::string& label, const std::string& species, const crystlib::vec3f& x, float b,
              float occ) {
  tp::ATEXT(n) = crystlib::cut(label, 4);
  tp::NTYP(n) = crystlib::cut(species, 4);
  tp::N_T(n) = 0;
  for (int k = 1; k <= 3; ++k) tp::XL(n, k) = x(k);
  tp::XL(n, 4) = b;
  tp::XL(n, 5) = occ;
}

// Labels cut to four characters that fall together, named in one message.
void report_label_clashes(int natoms) {
  std::set<std::string> seen, clash;
  for (int n = 1; n <= natoms; ++n) {
    const std::string l = crystlib::rtrim(tp::ATEXT(n));
    if (!seen.insert(l).second) clash.insert(l);
  }
  if (clash.empty()) return;
  std::string names;
  for (const auto& c : clash) names += (names.empty() ? "" : ", ") + c;
  info_message("Atom labels cut to four characters are repeated: " + names);
}

}  // namespace

bool read_asciifile(const std::string& file) {
  const std::vector<std::string> lines = file_lines(file);
  if (lines.empty()) {
    error_message("No lines could be read");
    return false;
  }
  reset_model();
  std::string value;
  tp::TITLE = find_keyword(lines, 1, "title", value) ? crystlib::cut("COMM " + value, tp::len_TITLE) : "COMM";
  std::vector<float> v;
  bool extra = false;
  if (!find_keyword(lines, 1, "cell", value) || numbers(value, v, extra) != 6) {
    error_message("Cannot read Cell parameters!");
    return false;
  }
  for (int k = 1; k <= 6; ++k) tp::SAVEC(1, k, 1) = v[static_cast<size_t>(k - 1)];
  tp::SYMB(1) = find_keyword(lines, 1, "spgr", value) ? crystlib::cut(value, tp::len_SYMB) : "";
  int n = 0;
  bool too_many = false, cut_numbers = false;
  for (int start = 1; start <= static_cast<int>(lines.size());) {
    const int at = find_keyword(lines, start, "atom", value);
    if (at == 0) break;
    start = at + 1;
    std::string name, species;
    su::cutst(value, nullptr, &name);
    su::cutst(value, nullptr, &species);
    const int nv = numbers(value, v, extra);
    if (nv < 3) continue;
    cut_numbers = cut_numbers || extra;
    if (n == max_import_atoms) {
      too_many = true;
      break;
    }
    ++n;
    crystlib::vec3f x{v[0], v[1], v[2]};
    set_atom(n, crystlib::cut(name, 6), crystlib::cut(species, 2), x, nv >= 4 ? v[3] : 1.0f, nv >= 5 ? v[4] : 1.0f);
  }
  if (too_many) {
    error_message("More than " + std::to_string(max_import_atoms) + " atoms in " + file + ": it cannot be imported");
    reset_model();
    return false;
  }
  tp::NATOM(1) = n;
  if (cut_numbers) info_message("Numbers after the tenth of a line were ignored");
  report_label_clashes(n);
  finish_import();
  return true;
}

bool read_ciffile() {
  if (crystlib::trim(ti::FILENAM).empty()) return false;
  const std::string file = crystlib::trim(ti::FILENAM) + ".cif";
  if (!platform::os::file_exists(file)) {
    error_message("The required input file wasn't found");
    ti::FILENAM.clear();
    return false;
  }
  const std::vector<std::string> lines = file_lines(file);
  if (lines.empty()) {
    error_message("No lines could be read");
    return false;
  }
  // The library's reader: cell, group (the listed operators win over a
  // symbol that disagrees, with a warning), atoms with their site
  // multiplicities, B from U and betas.
  crystlib::crystal_types::Cell_Type cell;
  cs::group_symmetry_type group;
  crystlib::atom_module::atom_set_type atoms;
  io::init_err_form();
  cs::init_err_symm();
  io::readn_set_xtal_cif(lines, static_cast<int>(lines.size()), cell, group, atoms);
  if (io::err_form) {
    const std::string why = io::err_mess_form;
    io::init_err_form();
    cs::init_err_symm();
    if (why.find("cell") != std::string::npos || why.find("Cell") != std::string::npos)
      error_message("Cannot read Cell parameters!");
    else
      error_message("The CIF file cannot be imported:" + why);
    return false;
  }
  if (atoms.natoms > max_import_atoms) {
    error_message("More than " + std::to_string(max_import_atoms) + " atoms in " + file + ": it cannot be imported");
    return false;
  }
  std::string title;
  int from = 1;
  io::read_cif_title(lines, from, static_cast<int>(lines.size()), title);
  reset_model();
  tp::PHSNM(1) = crystlib::cut(title, tp::len_PHSNM);
  tp::TITLE = crystlib::cut("COMM " + crystlib::cut(title, 75), tp::len_TITLE);
  for (int k = 1; k <= 3; ++k) {
    tp::SAVEC(1, k, 1) = cell.cell(k);
    tp::SAVEC(1, k + 3, 1) = cell.ang(k);
  }
  // A group built from the listed operators is named by the setting they
  // make, when the table holds it.
  cs::init_err_symm();
  if (crystlib::string_utilities::l_case(crystlib::trim(group.SPG_Symb)) == "unknown") cs::get_hallsymb_from_gener(group);
  cs::init_err_symm();
  const std::string symbol = crystlib::trim(group.SPG_Symb);
  int settings_row = 0;
  {
    // A group the settings table does not hold goes in as its operators.
    cs::group_symmetry_type check;
    cs::init_err_symm();
    cs::set_spacegroup(symbol, check);
    settings_row = !cs::Err_Symm && check.Multip == group.Multip ? 1 : 0;
    cs::init_err_symm();
  }
  tp::SYMB(1) = crystlib::cut(symbol, tp::len_SYMB);
  if (!settings_row) {
    tp::ISYM(1) = -1;
    tp::MLTG(1) = group.Multip;
    tp::ICET(1) = 1;
    tp::NLINES_TEXT(1) = group.Multip;
    for (int k = 1; k <= group.Multip; ++k) tp::PAGE_TEXT(1, k) = "SYMM " + crystlib::trim(group.SymopSymb(k));
  }
  if (io::warning_form) info_message(crystlib::trim(io::warn_mess_form));
  io::init_warn_form();
  tp::NATOM(1) = atoms.natoms;
  for (int n = 1; n <= atoms.natoms; ++n) {
    const auto& a = atoms.atom(n);
    set_atom(n, a.Lab, a.ChemSymb, a.X, a.Biso, a.Occ);
    if (crystlib::trim(a.ThType) == "aniso") {
      tp::N_T(n) = 2;
      for (int k = 1; k <= 6; ++k) tp::XL(n, 12 + k) = a.U(k);
      // B = 8 pi^2 Ueq, Ueq from the U terms the betas came from.
      tp::XL(n, 4) = 78.9568f * crystlib::crystal_types::u_equiv(cell, crystlib::crystal_types::convert_betas_u(a.U, cell));
    }
  }
  report_label_clashes(atoms.natoms);
  finish_import();
  return true;
}

}  // namespace scrivel::scrivel_initialize
