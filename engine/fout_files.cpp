// SHELX-style instruction file and Fourier-map template of the first phase.
#include "engine/fout_files.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fexpu.h"

namespace engine::aux_files {

namespace tp = engine::tessival_params;
namespace io = engine::tessival_inout;
namespace ff = crystlib::fortran_format;

namespace {

// The title as written after TITL/Titl: without a leading "COMM", else whole
// (trailing blanks kept to the 80-character length).
std::string title_text() {
  const std::string t = crystlib::pad(tp::TITLE, 80);
  return t.substr(0, 4) == "COMM" ? t.substr(4) : t;
}

void write_or_stop(const std::string& file, const std::vector<std::string>& lines) {
  std::string msg;
  if (crystlib::units::write_file_replacing(file, lines, &msg) != 0)
    io::stop_cond(" => Error writing the file: " + file + " (" + msg + ")", 1);
}

std::string file_code() { return crystlib::rtrim(io::FILENAM); }

// The betas of an isotropic B: B/4 times the reciprocal metric.
crystlib::crystal_types::vec6f iso_betas(float b, const crystlib::crystal_types::Cell_Type& cell) {
  crystlib::crystal_types::vec6f beta;
  const float q = 0.25f * b;
  beta(1) = q * cell.GR(1, 1);
  beta(2) = q * cell.GR(2, 2);
  beta(3) = q * cell.GR(3, 3);
  beta(4) = q * cell.GR(1, 2);
  beta(5) = q * cell.GR(1, 3);
  beta(6) = q * cell.GR(2, 3);
  return beta;
}

}  // namespace

crystlib::crystal_types::vec6f total_u(int i, const crystlib::crystal_types::Cell_Type& cell) {
  crystlib::crystal_types::vec6f su;
  return total_u(i, cell, crystlib::crystal_types::vec6f{}, 0.0f, su);
}

crystlib::crystal_types::vec6f total_u(int i, const crystlib::crystal_types::Cell_Type& cell,
                                       const crystlib::crystal_types::vec6f& sbeta, float sb,
                                       crystlib::crystal_types::vec6f& su) {
  namespace ct = crystlib::crystal_types;
  ct::vec6f beta;
  for (int c = 1; c <= 6; ++c) beta(c) = tp::XL(i, 12 + c);
  const ct::vec6f ub = ct::convert_betas_u(beta, cell), sub = ct::convert_betas_u(sbeta, cell);
  const ct::vec6f ui = ct::convert_betas_u(iso_betas(tp::XL(i, 4), cell), cell);
  const ct::vec6f sui = ct::convert_betas_u(iso_betas(sb, cell), cell);
  ct::vec6f u;
  for (int c = 1; c <= 6; ++c) {
    u(c) = ub(c) + ui(c);
    su(c) = std::sqrt(sub(c) * sub(c) + sui(c) * sui(c));
  }
  return u;
}

std::vector<std::string> shelx_records(int k, int ph) {
  namespace cs = crystlib::crystallographic_symmetry;
  std::vector<std::string> r;
  const auto& cell = tp::cellp(ph);
  int off = 0;
  for (int j = 1; j < ph; ++j) off += tp::NATOM(j);
  r.push_back(crystlib::rtrim("TITL " + title_text()));
  const float lambda =
      (std::abs(tp::IRF(ph, k)) == 4 || tp::ICRYG == 4) ? tp::R_LAMBDA(ph) : tp::LAMDA(1, k);
  r.push_back(ff::write("(A,F8.4,6F10.4)", {"CELL ", lambda, cell.cell(1), cell.cell(2), cell.cell(3), cell.ang(1),
                                            cell.ang(2), cell.ang(3)}));
  r.push_back(ff::write("(A,I4,6F10.4)", {"ZERR ", 1, 0.001f, 0.001f, 0.001f, 0.0f, 0.0f, 0.0f}));
  // Lattice code and lattice points from the lattice letter of the symbol.
  cs::latsym(tp::SYMB(ph));
  const std::string lat = cs::Err_Symm ? std::string("P") : cs::Lat_type;
  cs::init_err_symm();
  static const std::string letters = "PIRFABC";
  static const int points[] = {1, 2, 3, 4, 2, 2, 2};
  const size_t li = letters.find(lat.empty() ? 'P' : lat[0]);
  // A centring given by explicit vectors has no code of its own: it is
  // written as primitive.
  int latt = li == std::string::npos ? 1 : static_cast<int>(li) + 1;
  const int lpoints = li == std::string::npos ? 1 : points[li];
  const int cen = tp::ICET(ph), nsym = tp::MLTG(ph), nat = tp::NATOM(ph);
  if (cen == 1) latt = -latt;
  r.push_back(ff::write("(A,I3)", {"LATT ", latt}));
  for (int j = 2; j <= nsym; ++j) r.push_back("SYMM " + crystlib::pad(tp::Spgr(ph).SymopSymb(j), 40));

  // Species in order of first occurrence among the atoms of the phase; an
  // atom names its species by that order, the index SFAC and UNIT use.
  float content[tp::N_SPE + 1] = {};
  int sfac_of[tp::N_SPE + 1] = {};
  std::string sfac = "SFAC";
  int nspecies = 0;
  auto species = [&](int i) { return std::abs(tp::PTR(off + i, 1, k)); };
  for (int i = 1; i <= nat; ++i) {
    const int s = species(i);
    if (s < 1 || s > tp::N_SPE) continue;
    if (sfac_of[s] == 0) {
      sfac = crystlib::cut(crystlib::rtrim(sfac) + "  " + crystlib::pad(tp::NAM(s, k), 4), 80);
      sfac_of[s] = ++nspecies;
    }
    content[sfac_of[s]] +=
        static_cast<float>(nsym) * tp::XL(i, 5) * static_cast<float>(cen) * static_cast<float>(lpoints);
  }
  r.push_back(crystlib::rtrim(sfac));
  // The contents are counts of atoms: a sum of rounded occupancies such as
  // 11.9999 is 12.
  std::vector<ff::out_item> unit{ff::out_item("UNIT ")};
  for (int s = 1; s <= nspecies; ++s) unit.emplace_back(crystlib::nint(content[s]));
  r.push_back(ff::write("(A,16I4)", std::span<const ff::out_item>(unit)));
  for (const char* fixed : {"OMIT  ", "L.S.  3 ", "WGHT  0.000 ", "FMAP  2  -3  28  60  0 ",
                            "GRID -2  -2  -2   2   2   2", "FVAR  1.0"})
    r.emplace_back(fixed);

  // Site occupation factors fixed (10 +). The occupancy of the control file
  // is already the chemical occupancy times the site's share of the general
  // position (m / g), which is SHELX's own convention.
  for (int i = 1; i <= nat; ++i) {
    const int a = off + i;
    const std::string lab = crystlib::pad(tp::ATEXT(a), 4);
    const int s = species(i);
    const int sf = s >= 1 && s <= tp::N_SPE ? sfac_of[s] : 0;
    const float sof = 10.0f + tp::XL(a, 5);
    if (tp::N_T(a) == 2 && std::abs(tp::JBT(ph)) != 4) {
      // The total displacement: the betas with the isotropic B added.
      const crystlib::crystal_types::vec6f u = total_u(a, cell);
      // SHELX reads 80 columns: U22 goes to the continuation line so that
      // the "=" mark stays inside them.
      r.push_back(ff::write("(A4,1X,I2,1X,5F12.5,A)",
                            {lab, sf, tp::XL(a, 1), tp::XL(a, 2), tp::XL(a, 3), sof, u(1), " ="}));
      r.push_back(ff::write("(8X,5F12.5)", {u(2), u(3), u(6), u(5), u(4)}));
    } else {
      r.push_back(ff::write("(A4,1X,I2,1X,5F12.5)",
                            {lab, sf, tp::XL(a, 1), tp::XL(a, 2), tp::XL(a, 3), sof, tp::XL(a, 4) * 0.0126651f}));
    }
  }
  // SHELX reads nothing after HKLF: it closes the instructions.
  r.emplace_back("HKLF 3");
  r.emplace_back("END  ");
  return r;
}

std::string shelx_name(int ph) {
  return file_code() + (tp::NPHASE > 1 ? std::to_string(ph) : std::string()) + ".ins";
}

void shelxf(int k) {
  for (int ph = 1; ph <= std::max(tp::NPHASE, 1); ++ph) {
    if (tp::NPHASE > 1 && (!fexpu::phase_in_use(ph) || tp::JCONTR(ph, k) == 0)) continue;
    write_or_stop(shelx_name(ph), shelx_records(k, ph));
  }
}

std::vector<std::string> fourier_records(int k) {
  std::vector<std::string> r;
  const auto& cell = tp::cellp(1);
  const int nat = tp::NATOM(1);
  r.emplace_back("  ! Template file to be used with the program FOURIER");
  r.emplace_back("  ! Title of the job");
  r.push_back("Titl  " + title_text());
  r.emplace_back("");
  r.emplace_back("  ! Cell parameters");
  r.push_back(ff::write("(A,6F10.4)",
                        {"Cell  ", cell.cell(1), cell.cell(2), cell.cell(3), cell.ang(1), cell.ang(2), cell.ang(3)}));
  r.emplace_back("");
  if (nat >= 1) {
    r.emplace_back("  ! Atoms in the asymmetric unit ");
    for (int i = 1; i <= nat; ++i)
      r.push_back(ff::write("(A,A4,A,3F10.5)",
                            {"Atom  ", crystlib::pad(tp::ATEXT(i), 4), "  ", tp::XL(i, 1), tp::XL(i, 2), tp::XL(i, 3)}));
  }
  r.emplace_back("");
  r.emplace_back("  ! Space group symbol");
  r.push_back("Spgr " + crystlib::pad(tp::SYMB(1), 20));
  r.emplace_back("");
  r.emplace_back("  ! Type of Fourier synthesis ");
  const int jb = std::abs(tp::JBT(1));
  r.emplace_back(jb == 2 || jb == 3 ? "Fourier Patt FOSQ" : "Fourier Fobs ");
  r.emplace_back("");
  r.emplace_back("  ! Name of the Fourier-reflection file");
  const std::string code = file_code();
  const std::string fou =
      tp::N_PATT == 1 ? code + ".fou" : code + "_" + crystlib::trim(ff::write("(I2)", {k})) + ".fou";
  r.push_back("File  fou " + fou);
  r.emplace_back("");
  r.emplace_back("  ! Format of the Fourier-reflection file");
  const int fo = std::abs(tp::JFOU(k));
  if (fo == 3) {
    r.emplace_back("Form    h k l   A  B  fo ");
    r.emplace_back("");
  } else if (fo == 4) {
    r.emplace_back("Form    h k l fo fc phase");
    r.emplace_back("");
  }
  r.emplace_back("  ! List distances");
  r.emplace_back("List   dist  0.6  2.6");
  r.emplace_back("");
  r.emplace_back("  ! Standard output binary file");
  r.emplace_back("File   bin");
  r.emplace_back("");
  r.emplace_back("  ! Peak search ");
  r.push_back(ff::write("(A,I3)", {"Scan ", std::max(nat, 5)}));
  r.emplace_back("");
  r.emplace_back("  ! End of file");
  r.emplace_back("End ");
  return r;
}

void fourier_template(int k) { write_or_stop(file_code() + ".inp", fourier_records(k)); }

}  // namespace engine::aux_files
