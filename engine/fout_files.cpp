// SHELX-style instruction file and Fourier-map template of the first phase.
#include "engine/fout_files.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"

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

}  // namespace

std::vector<std::string> shelx_records(int k) {
  namespace cs = crystlib::crystallographic_symmetry;
  std::vector<std::string> r;
  const auto& cell = tp::cellp(1);
  r.push_back("TITL " + title_text());
  const float lambda =
      (std::abs(tp::IRF(1, k)) == 4 || tp::ICRYG == 4) ? tp::R_LAMBDA(1) : tp::LAMDA(1, k);
  r.push_back(ff::write("(A,F8.4,6F10.4)", {"CELL ", lambda, cell.cell(1), cell.cell(2), cell.cell(3), cell.ang(1),
                                            cell.ang(2), cell.ang(3)}));
  r.push_back(ff::write("(A,I4,6F10.4)", {"ZERR ", 1, 0.001f, 0.001f, 0.001f, 0.0f, 0.0f, 0.0f}));
  // Lattice code and lattice points from the lattice letter of the symbol.
  cs::latsym(tp::SYMB(1));
  const std::string lat = cs::Err_Symm ? std::string("P") : cs::Lat_type;
  cs::init_err_symm();
  static const std::string letters = "PIRFABC";
  static const int points[] = {1, 2, 3, 4, 2, 2, 2};
  const size_t li = letters.find(lat.empty() ? 'P' : lat[0]);
  // A centring given by explicit vectors has no code of its own: it is
  // written as primitive.
  int latt = li == std::string::npos ? 1 : static_cast<int>(li) + 1;
  const int lpoints = li == std::string::npos ? 1 : points[li];
  const int cen = tp::ICET(1), nsym = tp::MLTG(1), nat = tp::NATOM(1);
  if (cen == 1) latt = -latt;
  r.push_back(ff::write("(A,I3)", {"LATT ", latt}));
  for (int j = 2; j <= nsym; ++j) r.push_back("SYMM " + crystlib::pad(tp::Spgr(1).SymopSymb(j), 40));

  // Species in order of first occurrence and the contents of the cell.
  float content[tp::N_SPE + 1] = {};
  std::string sfac = "SFAC";
  int nspecies = 0;
  auto species = [&](int i) { return std::abs(tp::PTR(i, 1, k)); };
  for (int i = 1; i <= nat; ++i) {
    const int s = species(i);
    if (s < 1 || s > tp::N_SPE) continue;
    content[s] += static_cast<float>(nsym) * tp::XL(i, 5) * static_cast<float>(cen) * static_cast<float>(lpoints);
    bool is_new = true;
    for (int j = 1; j < i; ++j)
      if (species(j) == s) is_new = false;
    if (is_new) {
      sfac = crystlib::cut(crystlib::rtrim(sfac) + "  " + crystlib::pad(tp::NAM(s, k), 4), 80);
      ++nspecies;
    }
  }
  r.push_back(crystlib::rtrim(sfac));
  std::vector<ff::out_item> unit{ff::out_item("UNIT ")};
  for (int s = 1; s <= nspecies; ++s) unit.emplace_back(static_cast<int>(content[s]));
  r.push_back(ff::write("(A,16I4)", std::span<const ff::out_item>(unit)));
  for (const char* fixed : {"HKLF 3", "OMIT  ", "L.S.  3 ", "WGHT  0.000 ", "FMAP  2  -3  28  60  0 ",
                            "GRID -2  -2  -2   2   2   2", "FVAR  1.0"})
    r.emplace_back(fixed);

  // Site occupation factors fixed (10 +), relative to the first atom taken as
  // fully occupied; without a usable first atom the occupancies are written
  // as they are.
  float sof_scale = 1.0f;
  if (nat >= 1) {
    const float den = static_cast<float>(tp::Spgr(1).Multip) * tp::XL(1, 5);
    if (den != 0.0f && tp::multipl(1) != 0) sof_scale = static_cast<float>(tp::multipl(1)) / den;
  }
  for (int i = 1; i <= nat; ++i) {
    const std::string lab = crystlib::pad(tp::ATEXT(i), 4);
    // The species number as SFAC counts it (a user-supplied form factor is
    // stored negative), so that the entry names one of the SFAC species.
    const int s = species(i);
    const float sof = 10.0f + tp::XL(i, 5) * sof_scale;
    if (tp::N_T(i) == 2 && std::abs(tp::JBT(1)) != 4) {
      crystlib::crystal_types::vec6f beta;
      for (int c = 1; c <= 6; ++c) beta(c) = tp::XL(i, 12 + c);
      const crystlib::crystal_types::vec6f u = crystlib::crystal_types::convert_betas_u(beta, cell);
      // SHELX reads 80 columns: U22 goes to the continuation line so that
      // the "=" mark stays inside them.
      r.push_back(ff::write("(A4,1X,I2,1X,5F12.5,A)",
                            {lab, s, tp::XL(i, 1), tp::XL(i, 2), tp::XL(i, 3), sof, u(1), " ="}));
      r.push_back(ff::write("(8X,5F12.5)", {u(2), u(3), u(6), u(5), u(4)}));
    } else {
      r.push_back(ff::write("(A4,1X,I2,1X,5F12.5)",
                            {lab, s, tp::XL(i, 1), tp::XL(i, 2), tp::XL(i, 3), sof, tp::XL(i, 4) * 0.0126651f}));
    }
  }
  r.emplace_back("END  ");
  return r;
}

void shelxf(int k) { write_or_stop(file_code() + ".ins", shelx_records(k)); }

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
