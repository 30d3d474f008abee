// Files written at the end of a run: the structure-drawing input file of a
// phase (viewdis, ".sch") and the contribution of one phase to one pattern
// (sub_profile, ".sub").
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/fortran_format_fit.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fexpu.h"
#include "engine/prfx.h"
#include "engine/peak_shapes.h"

namespace engine::fcal1 {

namespace io = engine::tessival_inout;
namespace ff = crystlib::fortran_format;
namespace sym = crystlib::crystallographic_symmetry;
namespace pr = engine::prfx;

namespace {

constexpr int kSch = 18, kSub = 23;

// Names are cut between the letters of a UTF-8 text (a letter across the
// field's end would leave its first byte, a broken character) and padded to
// their fields.
std::string cut(const std::string& s, size_t n) { return crystlib::cut_letters(s, n); }
std::string padded(const std::string& s, size_t n) { return crystlib::pad(crystlib::cut_letters(s, n), n); }


// A write to the drawing file; a failure is reported once and the run goes on.
struct sch_writer {
  bool failed = false;
  void line(std::string_view fmt, std::initializer_list<ff::out_item> items) {
    if (failed) return;
    if (ff::write_unit(kSch, fmt, items) != 0) {
      failed = true;
      io::mess_cons(" => Error writing the structure-drawing file");
    }
  }
};

// The element of an atom from its scattering type: the leading letters, the
// first upper case and the second lower case ("FE3+" gives "Fe").
std::string element_of(const std::string& type) {
  std::string e;
  for (char c : type) {
    if (!std::isalpha(static_cast<unsigned char>(c)) || e.size() == 2) break;
    e += e.empty() ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                   : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return e.empty() ? type : e;
}

// The part of a 4-character label after its element part: split before the
// first digit in position 2 or 3; a label with no digit there gets a blank
// and the digit 1 in positions 3 and 4.
std::string label_rest(const std::string& label) {
  std::string c = padded(label, 4);
  auto digit = [](char x) { return x >= '0' && x <= '9'; };
  if (digit(c[1])) return c.substr(1);
  if (digit(c[2])) return c.substr(2);
  c[2] = ' ';
  c[3] = '1';
  return c.substr(2);
}

// Opens a run file through the file opener; a failure stops the run.
void open_or_stop(int code, int ipat, int iph) {
  io::file_error = false;
  io::openfile(code, ipat, iph);
  if (io::file_error) io::stop_cond(io::file_error_mess, 1);
}

std::string frac_text(float v) {
  const float r = v - std::floor(v);
  static const struct {
    float v;
    const char* t;
  } known[] = {{0.5f, "1/2"}, {1.0f / 3.0f, "1/3"}, {2.0f / 3.0f, "2/3"}, {0.25f, "1/4"}, {0.75f, "3/4"},
               {1.0f / 6.0f, "1/6"}, {5.0f / 6.0f, "5/6"}};
  for (const auto& k : known)
    if (std::fabs(r - k.v) < 1.0e-4f) return k.t;
  return crystlib::trim(ff::write("(f8.4)", {r}));
}

}  // namespace

void viewdis(int iph) {
  open_or_stop(15, 0, iph);
  sch_writer w;
  const int mode = std::abs(tp::JVIEW(iph));
  int nat0 = 0;
  for (int q = 1; q < iph; ++q) nat0 += tp::NATOM(q);
  // The name's first 70 characters, blank-padded: a shorter name stands at
  // the start of its field (a field wider than its text would put the text
  // at the field's end).
  const std::string name = padded(cut(crystlib::rtrim(tp::PHSNM(iph)), 70), 70);
  const std::string symb = padded(tp::SYMB(iph), 20);
  const crystlib::crystal_types::Cell_Type& cell = tp::cellp(iph);
  const auto& grp = tp::Spgr(iph);
  auto cell_line = [&] {
    w.line("(a,6f10.4)", {"CELL ", cell.cell(1), cell.cell(2), cell.cell(3), cell.ang(1), cell.ang(2), cell.ang(3)});
  };
  if (mode == 1) {
    w.line("(a,a70)", {"TITL ", name});
    w.line("(a,a)", {"Remark: ", symb});
    cell_line();
    for (int a = nat0 + 1; a <= nat0 + tp::NATOM(iph); ++a)
      w.line("(a4,1x,a4,1x,3f10.5)", {"ATOM", padded(tp::ATEXT(a), 4), tp::XL(a, 1), tp::XL(a, 2), tp::XL(a, 3)});
    for (int k = 1; k <= grp.NumOps; ++k) {
      const auto& op = grp.SymOp(k);
      w.line("(a,3(f12.6,3i4))", {"SYMM ", op.Tr(1), op.Rot(1, 1), op.Rot(1, 2), op.Rot(1, 3), op.Tr(2), op.Rot(2, 1),
                                  op.Rot(2, 2), op.Rot(2, 3), op.Tr(3), op.Rot(3, 1), op.Rot(3, 2), op.Rot(3, 3)});
    }
    if (tp::ICET(iph) == 2) w.line("(a)", {"DUPL  1-X,1-Y,1-Z"});
    sym::latsym(crystlib::rtrim(tp::SYMB(iph)));
    if (sym::Err_Symm) {
      io::mess_cons(" => Lattice of the structure-drawing file: " + sym::Err_Mess_Symm);
    } else if (sym::Inlat >= 2 && sym::Inlat <= 7) {
      static const char* texts[8][3] = {{},
                                        {},
                                        {"X, 1/2+Y, 1/2+Z    "},
                                        {"1/2+X, Y, 1/2+Z    "},
                                        {"1/2+X, 1/2+Y, Z    "},
                                        {"1/2+X, 1/2+Y, 1/2+Z"},
                                        {"1/3+X, 2/3+Y, 2/3+Z", "2/3+X, 1/3+Y, 1/3+Z"},
                                        {"X, 1/2+Y, 1/2+Z    ", "1/2+X, Y, 1/2+Z    ", "1/2+X, 1/2+Y, Z    "}};
      const int count = sym::Inlat == 7 ? 3 : (sym::Inlat == 6 ? 2 : 1);
      for (int t = 0; t < count; ++t) w.line("(a,a)", {"DUPL ", texts[sym::Inlat][t]});
    } else if (sym::Inlat == 8) {
      // Unconventional centring: the group's own translations.
      for (int t = 2; t <= grp.NumLat; ++t) {
        const std::string x = frac_text(grp.Latt_trans(1, t)), y = frac_text(grp.Latt_trans(2, t)),
                          z = frac_text(grp.Latt_trans(3, t));
        w.line("(a,a)", {"DUPL ", x + "+X, " + y + "+Y, " + z + "+Z"});
      }
    }
    w.line("(a)", {"BOX    0.05  0.05  0.05"});
    w.line("(a)", {"ADD"});
    w.line("(a)", {"END"});
  } else if (mode == 2) {
    // The phase's own lattice letter closes the title.
    const std::string lat = grp.SPG_lat.empty() || grp.SPG_lat == "?" ? std::string(" ") : grp.SPG_lat.substr(0, 1);
    w.line("(a,a70,3x,a)", {"TITL ", name, lat});
    cell_line();
    w.line("(a,a)", {"SPGR ", symb});
    for (const char* t : {"FORM 4", "VIEW 1 0 0", "XYZR  -0.2 1.2 -0.2 1.2 -0.20 1.20", "OCTA 90 10 2.1 0.1",
                          "TETR 109 10 1.7 0.36", "SHAD -1 ", "BZRR 3.25 !Put here the correct information",
                          "PARA 1 1 1 1 1 1 1 3.3", "END"})
      w.line("(a)", {t});
    for (int a = nat0 + 1; a <= nat0 + tp::NATOM(iph); ++a)
      w.line("(a,1x,a,3f10.5)", {element_of(crystlib::rtrim(tp::NTYP(a))), label_rest(tp::ATEXT(a)), tp::XL(a, 1),
                                 tp::XL(a, 2), tp::XL(a, 3)});
  }
  crystlib::units::close_unit(kSch);
}

void sub_profile(int p, int ph) {
  const int np = tp::NPTS(p);
  // Nothing to write for a pattern whose reflection ranges were never built.
  if (np < 1 || !tp::KR.allocated()) return;
  bool ranges = false;
  for (int i = 1; i <= np && !ranges; ++i) ranges = tp::KR(i, p) != 0;
  if (!ranges) return;
  open_or_stop(19, p, ph);
  const std::string name = padded(crystlib::rtrim(tp::PHSNM(ph)), 30);
  const float zero = tp::GLB(1, p);
  const bool eqstep = tp::ICONSTEP(p) == 1;
  if (eqstep) {
    ff::write_unit(kSub, "(f10.4,f10.6,f10.4,a,i3,1x,a30)",
                   {tp::THMIN(p) - zero, tp::STEP(p), tp::THMAX(p) - zero, "   ! Phase No: ", ph, name});
  } else {
    ff::write_unit(kSub, "(a,i3,1x,a30)", {"! Phase No: ", ph, name});
  }
  io::message_cons(" Contribution to Yi for phase: ", ph, 0.0f, 1);
  // The contribution, evaluated as the sums of the cycle evaluate it, in a
  // local array: the calculated pattern of the model is left as it is.
  std::vector<float> yc(static_cast<size_t>(np) + 1, 0.0f);
  const int M = tp::MaxREFLT;
  const float scale = tp::PAR(ph, 1, p);
  const int ux = tp::IXUNIT(p);
  const float wdt2 = tp::WDT(p) * tp::WDT(p);
  for (int i = 1; i <= np; ++i) {
    const int h = tp::KR(i, p);
    if (h == M) continue;
    const int r1 = h % M, r2 = (h / M) % M;
    if (r1 == 0 || r2 == 0 || r2 < r1) continue;
    const float x = tp::TXV(i, p);
    double y = 0.0;
    for (int k = r1; k <= r2; ++k) {
      if (phase_of_code(tp::IREFS(k, p)) != ph) continue;
      float c = 0.0f;
      if (ux == 1) {
        prof_contrib_tof(i, k, p, c);
      } else if (ux == 2) {
        prof_contrib_en(i, k, p, c);
      } else {
        // The window of the constant-wavelength sums.
        const float tthk = tp::REFS(k, 2, p), H = tp::REFS(k, 1, p);
        const float T = zero + tthk + (tp::PAR(ph, 96, p) + tp::GLB(2, p)) * std::cos(tthk * 0.5f * 0.017453287f) +
                        (tp::PAR(ph, 97, p) + tp::GLB(3, p)) * std::sin(tthk * 0.017453287f) + tp::PAR(ph, 95, p);
        const float side = peak_shapes::traits(tp::NPRO(ph, p)).split && x - T > 0.0f ? tp::HALFL(k, p) : H;
        if (!(side > 0.0f) || (x - T) * (x - T) / (side * side) > wdt2) continue;
        prof_contrib_cw(i, k, p, c);
      }
      y += static_cast<double>(c) * scale * tp::FF(k, p);
    }
    yc[static_cast<size_t>(i)] = static_cast<float>(y);
  }
  const bool with_bkg = tp::IOT(p) >= 3;
  if (eqstep) {
    std::string row;
    for (int i = 1; i <= np; i += 10) {
      row.clear();
      for (int j = i; j <= std::min(np, i + 9); ++j)
        row += fexpu::apart_count(yc[static_cast<size_t>(j)] + (with_bkg ? backa(j, p) : 0.0f), 8);
      crystlib::units::write_record(kSub, row);
    }
  } else {
    // The intensity keeps its four decimals after a blank where F14.4 would
    // fill its columns or overflow them (a billion and more).
    for (int i = 1; i <= np; ++i)
      crystlib::units::write_record(
          kSub, ff::write("(f14.6)", {tp::TXV(i, p)}) +
                    ff::apart_fixed(yc[static_cast<size_t>(i)] + (with_bkg ? backa(i, p) : 0.0f), 14, 4));
  }
  crystlib::units::close_unit(kSub);
}

}  // namespace engine::fcal1
