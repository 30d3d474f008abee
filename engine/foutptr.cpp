// The end-of-cycle step: shifts of the atoms and of the global parameters of
// every pattern, their standard deviations, the guards of the microabsorption
// and background parameters, and the cycle's report on the listing, the
// summary and the refined-parameter file.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/fortran_format_fit.h"
#include "crystlib/fnum.h"
#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fout_cycle.h"
#include "engine/frfact.h"
#include "engine/peak_shapes.h"

namespace engine::cycle_report {

namespace tp = engine::tessival_params;
namespace io = engine::tessival_inout;
namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace fc = engine::fcal1;

// Stores a refined parameter's value, deviation and shift under its number n, once per cycle.
// Several columns can share one n with different multipliers; the first to arrive with a positive
// f sets the entry and the later ones leave it alone. An n below 1 or beyond the marks is ignored,
// so param_done must be sized to the highest parameter number plus one, as outptr does.
void register_parameter(int n, float f, float value, float sigma, float shift, std::vector<int>& param_done) {
  if (f > 0.0f && n >= 1 && n < static_cast<int>(param_done.size()) && param_done[static_cast<size_t>(n)] == 0) {
    tp::VALX(n) = value;
    tp::SVALX(n) = sigma;
    tp::DVX(n) = shift;
    param_done[static_cast<size_t>(n)] = 1;
  }
}

// Moves one column and fills its place in the row that the report lines print later. The deviation
// is |f| times the root of the diagonal element of RJAC, and the shift is f times VX times relax.
// With f = 0.5, RJAC = 0.04, VX = 0.2 and relax = 0.8, sigma is 0.1 and the shift 0.08. The
// relaxation factor damps the shift only, not the deviation. Calling this twice for the same
// column in a cycle would apply the shift twice.
void update_quantity(float& value, int n, float f, float relax, int i, row_report& row, int& out_count,
                     std::vector<int>& param_done) {
  // A parameter number of 0 marks a column that is not refined: its value stays as it is, and the
  // zeros are needed because the tables print shift and deviation for fixed columns too.
  if (n == 0) {
    row.shift[i] = 0.0f;
    row.sigma[i] = 0.0f;
    return;
  }
  // The absolute value keeps the root real when the diagonal element comes out negative.
  const float s0 = std::sqrt(std::fabs(tp::RJAC(n, n)));
  row.sigma[i] = std::fabs(f * s0);
  row.shift[i] = f * tp::VX(n) * relax;
  move_parameter(value, row.shift[i], f, n, tp::MAXS, out_count);
  // Registered after move_parameter, so that VALX holds the value as the move left it;
  // linear_restraints later subtracts DVX from it to get back the value before the shift.
  register_parameter(n, f, value, row.sigma[i], row.shift[i], param_done);
}

namespace {

constexpr int lst = listing_unit, sum = summary_unit, rpa = rpa_unit;

std::string phase_name(int p, size_t len) { return crystlib::pad(crystlib::cut_letters(tp::PHSNM(p), len), len); }

// The integer part of a scaled deviation for an I field. A value beyond the
// integers (or not a number) becomes the largest integer, which no field of
// the reports holds, so that the field is filled with asterisks.
int trunc_int(float v) {
  // The test is written as a negation because each comparison with a NaN is false, which sends NaN
  // down this branch too. The bound is the largest float below 2 to the power 31; converting a
  // float beyond the range of int is undefined behaviour.
  if (!(std::fabs(v) < 2147483520.0f)) return std::numeric_limits<int>::max();
  // The conversion cuts toward zero and does not round: 12.7 gives 12.
  return static_cast<int>(v);
}

void write_items(int unit, const char* fmt, const std::vector<ff::out_item>& it) {
  ff::write_unit(unit, fmt, std::span<const ff::out_item>(it));
}

// Walk state of one call.
struct call_state {
  // The flags choose the outputs: prt the listing, last the summary, rpa_on the parameter file. As
  // outptr sets them, last implies prt, and rpa_on implies last.
  bool prt = false, last = false, rpa_on = false;
  // Passed by reference through each update of the cycle, so it runs on across phases and
  // patterns; walk_pattern asks for the limits report only when it is not zero.
  int out_count = 0;
  // Marks of the parameters already registered in this cycle. They are shared by phases and
  // patterns, so a parameter number used in both is registered once.
  std::vector<int> param_done;
  int icyc = 0;
};

// Besides the headings of the anisotropic block, this decides whether walk_phase moves columns 6
// to 8 of the atoms.
bool any_pattern_in_use() {
  for (int k = 1; k <= tp::N_PATT; ++k)
    if (tp::AFFpat(k) == 1) return true;
  return false;
}

// Both conditions are needed: a phase can be assigned to a pattern that is itself not in use, and
// such a pair gets neither a reflection count nor profile parameters.
bool contributes(int p, int k) { return tp::AFFpat(k) == 1 && tp::JCONTR(p, k) == 1; }

// ---------------------------------------------------------------- phases and atoms

void phase_headers(int p, bool structure, call_state& st) {
  const int jb = tp::JBT(p);
  // The sign of JBT is dropped here, as in walk_phase, so that the headings agree with the rows
  // that atom_lines writes under them.
  const bool rigid = std::abs(jb) == 4;
  if (st.prt) {
    ff::write_unit(lst, "(' ',87('-'),/,' => Phase ',I2,' Name: ',A70,/,' ',87('-'))", {p, phase_name(p, 70)});
    if (structure) {
      if (!rigid)
        ff::write_unit(lst, "(A,/,/,3A,/)",
                       {" => New parameters, shifts, and standard deviations",
                        " Atom      x       dx      sx       y       dy      sy       ",
                        "z       dz      sz       B       dB      sB", "      occ.    docc.   socc."});
      else
        ff::write_unit(lst, "(A,/,/,2A,/,3A,/)",
                       {" => New parameters, shifts, and standard deviations",
                        " Atom      x1     dx1     sx1       y2     dy2     sy2       ",
                        "z3     dz3     sz3       b4     db4     sb4     o5     do5     so5",
                        "          Thet7     dP7     sT7     Phi8     dP8     sP8"});
    }
  }
  // What follows goes to the summary and the parameter file, which are written on the last cycle
  // only.
  if (!st.last) return;
  // The rules above and below the title: 78 dashes, each line one text.
  const std::string rule(78, '-');
  ff::write_unit(sum, "(/,A,/,A,I2,1X,A40,A20,/,A,/)",
                 {rule, " => Phase No. ", p, phase_name(p, 40), crystlib::pad(tp::SYMB(p), 20), rule});
  for (int k = 1; k <= tp::N_PATT; ++k) {
    if (!contributes(p, k)) continue;
    // For a reflection kind of 4, with either sign, the count comes from the phase's NOBS;
    // otherwise it is the count kept for this phase and pattern.
    const int nref = std::abs(tp::IRF(p, k)) == 4 ? tp::NOBS(p) : tp::Num_refl(p, k);
    // Wavelengths that differ by more than 0.000001 mark the count with "/2": 1.54056 and 1.54439
    // do, two equal ones print blanks. A refined positive wavelength is copied to both places by
    // walk_pattern, which removes the mark from later headers.
    const char* two = std::fabs(tp::LAMDA(1, k) - tp::LAMDA(2, k)) > 0.000001f ? "/2" : "  ";
    ff::write_unit(sum, "(A,I3,A,I6,A,/)", {" =>  No. of reflections for pattern#: ", k, ":", nref, two});
  }
  if (st.rpa_on) {
    // The phase number in one column: 10 and above, which would print as
    // "*", take two.
    if (p < 10)
      ff::write_unit(rpa, "(A,I1,1X,A30)", {"PHAS", p, phase_name(p, 30)});
    else
      ff::write_unit(rpa, "(A,I2,1X,A30)", {"PHAS", p, phase_name(p, 30)});
    ff::write_unit(rpa, "(A,A20)", {"SPGR ", crystlib::pad(tp::SYMB(p), 20)});
    ff::write_unit(rpa, "(A,I4)", {"NATM ", tp::NATOM(p)});
    ff::write_unit(rpa, "(A,4I4)", {"COND ", tp::JBT(p), tp::IANIS(p), tp::ISTR(p), tp::IFURT(p)});
  }
  if (structure) {
    if (!rigid) {
      ff::write_unit(sum, "(/,A,/)", {" ==> ATOM PARAMETERS:"});
      ff::write_unit(sum, "(A,/)", {"  Name    x     sx       y     sy       z      sz      B   sB  occ.  socc.  Mult"});
    } else {
      ff::write_unit(sum, "(/,A,/)", {"   ==> ATOM PARAMETERS (Rigid Body description) :"});
      ff::write_unit(sum, "(A)", {"  Name    x1      sx1     y2    sy2      z3    sz3     b4  sb4    o5   so5   Mult"});
      ff::write_unit(sum, "(A,/)", {"          Thet7   sT7    Phi8   sP8"});
    }
  }
}

// Degrees per radian.
constexpr float degree = static_cast<float>(57.2957795131);

// The angles Thet7 and Phi8 of a rigid-group atom: in degrees when the
// group's angles are held in radians (P6 indicator positive).
void rigid_angle_listing(int i, const row_report& row) {
  const bool deg = tp::IKV(i) > 0;
  // The same factor goes to value, shift and deviation, so the three printed numbers share one
  // unit; the stored angle is not changed.
  const float f = deg ? degree : 1.0f;
  std::vector<ff::out_item> it;
  for (int c = 7; c <= 8; ++c) {
    it.emplace_back(f * tp::XL(i, c));
    it.emplace_back(f * row.shift[c]);
    it.emplace_back(f * row.sigma[c]);
  }
  write_items(lst, deg ? "(1X,6X,2(3F8.3,1X))" : "(1X,6X,2(3F8.5,1X))", it);
}
void rigid_angle_summary(int i, const row_report& row) {
  const bool deg = tp::IKV(i) > 0;
  std::vector<ff::out_item> it{ff::out_item("      ")};
  for (int c = 7; c <= 8; ++c) {
    it.emplace_back(deg ? tp::XL(i, c) * degree : tp::XL(i, c));
    it.emplace_back("(");
    // The deviation is given in units of the last printed decimal, so the multiplier must follow
    // the format: 1000 for F8.3 and 100000 for F8.5. A deviation of 0.002 radians is 0.11459
    // degrees, which times 1000 and cut gives 114.
    it.emplace_back(trunc_int(deg ? row.sigma[c] * degree * 1000.0f : row.sigma[c] * 100000.0f));
    it.emplace_back(") ");
  }
  write_items(sum, deg ? "(A,2(F8.3,A,I4,A))" : "(A,2(F8.5,A,I4,A))", it);
}

// Reports one atom after walk_phase has moved its columns. The parameter file gets the stored
// values without scale, the listing gets columns 1 to 5 scaled, and the summary gets the three
// coordinates scaled. The scale therefore affects what is printed and never reaches the stored
// parameters.
void atom_lines(int i, const float* scale, const row_report& row, bool structure, bool rigid, call_state& st) {
  const std::string lab = crystlib::pad(tp::ATEXT(i), 4);
  if (st.last && structure && st.rpa_on) {
    // The two format strings are built from the numbers they will print. Each descriptor must
    // stand in the same order as its item in the write below: five reals, then the two ISAP
    // entries, then the pointer. The commas trail in values and lead in sigmas because the two are
    // joined to their prefixes differently.
    std::string values, sigmas;
    for (int c = 1; c <= 5; ++c) {
      values += ff::fitting_real(tp::XL(i, c), 10, 5) + ",";
      sigmas += "," + ff::fitting_real(row.sigma[c], 10, 5);
    }
    values += ff::fitting_int(tp::ISAP(i, 1), 3) + "," + ff::fitting_int(tp::ISAP(i, 2), 3) + "," +
              ff::fitting_int(tp::sp_pointers(i), 5);
    ff::write_unit(rpa, "(A,A4," + values + ")",
                   {"ATOM ", lab, tp::XL(i, 1), tp::XL(i, 2), tp::XL(i, 3), tp::XL(i, 4), tp::XL(i, 5),
                    tp::ISAP(i, 1), tp::ISAP(i, 2), tp::sp_pointers(i)});
    // The key is padded to nine characters, the width of "ATOM " plus the four-letter label, so
    // that the deviations start in the same column as the values.
    ff::write_unit(rpa, "(A" + sigmas + ")",
                   {"SIGM     ", row.sigma[1], row.sigma[2], row.sigma[3], row.sigma[4], row.sigma[5]});
  }
  if (st.prt) {
    // A diverging refinement's B or occupancy can outgrow the columns: such
    // a value is written in an exponent form of the same width.
    std::vector<ff::out_item> it{ff::out_item(lab)};
    std::string fmt = "(1X,A4,2X";
    for (int c = 1; c <= 5; ++c) {
      // Value, shift and deviation take the same scale, and each gets a descriptor of its own, so
      // one oversized number does not change the format of its neighbours.
      for (float v : {scale[c] * tp::XL(i, c), scale[c] * row.shift[c], scale[c] * row.sigma[c]}) {
        it.emplace_back(v);
        fmt += "," + ff::fitting_real(v, 8, 5);
      }
      fmt += ",1X";
    }
    ff::write_unit(lst, fmt + ")", std::span<const ff::out_item>(it));
    // Columns 7 and 8 are moved by walk_phase only when a pattern is in use, so their listing line
    // depends on the same condition.
    if (rigid && any_pattern_in_use()) rigid_angle_listing(i, row);
  }
  if (st.last && structure) {
    std::vector<ff::out_item> it{ff::out_item(lab)};
    std::string fmt = "(' ',A4,' '";
    // Adds a value, its integer deviation and both descriptors in one step, which keeps the item
    // list and the format string in agreement. The deviation counts units of the last decimal:
    // 0.000125 with five decimals is 12.5 and is passed as 12.
    auto value = [&](float v, int w, int d, int sigma, int sw) {
      it.emplace_back(v);
      it.emplace_back(sigma);
      fmt += "," + ff::fitting_real(v, w, d) + ",'('," + ff::fitting_int(sigma, sw) + ",')',' '";
    };
    // The deviation is scaled like the coordinate before it is cut to an integer, otherwise the
    // digits in brackets would not refer to the printed value.
    for (int c = 1; c <= 3; ++c) value(scale[c] * tp::XL(i, c), 8, 5, trunc_int(scale[c] * row.sigma[c] * 100000.0f), 4);
    // Three decimals here, hence the factor 1000 in place of 100000.
    for (int c = 4; c <= 5; ++c) value(tp::XL(i, c), 6, 3, trunc_int(row.sigma[c] * 1000.0f), 3);
    it.emplace_back(tp::multipl(i));
    ff::write_unit(sum, fmt + ",I4)", std::span<const ff::out_item>(it));
    if (rigid) rigid_angle_summary(i, row);
  }
}

// The rigid-group parameters r9 .. Chi15 of atom i: the angles in degrees
// when the group holds them in radians (P6 indicator positive), which of
// the10 and phi11 are angles given by the P16 indicator.
void rigid_lines(int i, const float* scale, const row_report& row, const call_state& st) {
  const std::string lab = crystlib::pad(tp::ATEXT(i), 4);
  // Indexed by column number, so only entries 9 to 15 are read below; a factor of 1 leaves a
  // column in its stored unit.
  float f[16];
  for (float& v : f) v = 1.0f;
  const bool deg = tp::IKV(i) > 0;
  const char *lfmt, *sfmt;
  if (deg) {
    const int kind = tp::IMAGR(i);
    // Any other indicator writes no line at all for this atom, although anisotropic_block has
    // already moved its columns.
    if (kind != 0 && kind != 1 && kind != 2 && kind != 3) return;
    // Kinds 0 and 3 treat columns 10 and 11 as angles, kind 2 only column 10, and kind 1 neither,
    // so those columns are then printed without conversion.
    if (kind == 0 || kind == 3) f[10] = f[11] = degree;
    if (kind == 2) f[10] = degree;
    // Columns 12 to 14 are the coordinates Xo, Yo and Zo and take the scale of the matching axis:
    // column 12 uses scale[1], column 14 uses scale[3].
    for (int c = 12; c <= 14; ++c) f[c] = scale[c - 11];
    f[15] = degree;
    lfmt = "(1X,A4,3F10.6,6F10.3,/,5X,9F10.6,/,5X,3F10.3,6F10.6,/,5X,9F10.6)";
    sfmt = "(1X,A4,2(1X,F9.5),4(1X,F9.3),/,5X,6(1X,F9.5),2(1X,F9.3))";
  } else {
    for (int c = 12; c <= 15; ++c) f[c] = c == 15 ? scale[4] : scale[c - 11];
    lfmt = "(1X,A4,9F10.6,/,5X,9F10.6,/,5X,9F10.6,/,5X,9F10.6)";
    sfmt = "(1X,A4,6(1X,F9.5),/,5X,8(1X,F9.5))";
  }
  if (st.prt) {
    std::vector<ff::out_item> it{ff::out_item(lab)};
    for (int c = 9; c <= 15; ++c) {
      // The plain listing of a group in degrees keeps its values unscaled.
      const float g = deg ? f[c] : 1.0f;
      it.emplace_back(g * tp::XL(i, c));
      it.emplace_back(g * row.shift[c]);
      it.emplace_back(g * row.sigma[c]);
    }
    write_items(lst, lfmt, it);
  }
  if (st.last) {
    std::vector<ff::out_item> it{ff::out_item(lab)};
    // The order of the items differs between the two cases and has to match sfmt: with angles in
    // degrees each value is followed by its deviation, since the number of decimals changes from
    // column to column; otherwise all values come first and then all deviations.
    if (deg) {
      for (int c = 9; c <= 15; ++c) {
        it.emplace_back(f[c] * tp::XL(i, c));
        it.emplace_back(f[c] * row.sigma[c]);
      }
    } else {
      for (int c = 9; c <= 15; ++c) it.emplace_back(f[c] * tp::XL(i, c));
      for (int c = 9; c <= 15; ++c) it.emplace_back(f[c] * row.sigma[c]);
    }
    write_items(sum, sfmt, it);
  }
}

// The anisotropic columns 13..18 (or the rigid-group columns 9..15) of
// every atom of phase p moved and reported; rows, when given, keep each
// atom's shifts and deviations for the form-factor block.
void anisotropic_block(int p, int offset, const float* scale, bool rigid, std::vector<row_report>* rows,
                       call_state& st) {
  // Only the headings depend on a pattern being in use; the loop over the atoms below moves the
  // columns in either case.
  if (any_pattern_in_use()) {
    if (!rigid) {
      if (st.prt)
        ff::write_unit(lst, "(/,2A,/,2A)",
                       {" Atom       B11      DB11      SB11       B22      DB22",
                        "      SB22       B33      DB33      SB33", "            B12      DB12      ",
                        "SB12       B13      DB13      SB13       B23      DB23      SB23"});
      if (st.last)
        ff::write_unit(sum, "(/,A,/,/,A,/,A,/)",
                       {" =>   Anisotropic Betas*1E04", " Name      B11     B22     B33     B12     B13     B23  ",
                        "          sB11    sB22    sB33    sB12    sB13    sB23  "});
    } else {
      if (st.prt)
        ff::write_unit(lst, "(/,2A,/,2A,/,A,/)",
                       {" Atom        r9       dr9       sr9",
                        "     the10      dt10      st10     phi11      dP11      sP11",
                        "           Xo12      dX12      sX12      Yo13      dY13      sY13",
                        "      Zo14      dZ14      sZ14", "          Chi15      dC15      sC15"});
      if (st.last)
        ff::write_unit(sum, "(/,A,/,/,A,/,A,/)",
                       {" =>  Rigid Body parameters (internal coordinates, Xo,Yo,Zo and CHI_RGB):",
                        " Name     r9     the10     phi11      Xo12      Yo13      Zo14     Chi15",
                        "         sr9      sr10      sp11      sX12      sY13      sZ14      sC15"});
    }
  }
  // The same routine serves two disjoint column ranges, and a phase uses one of them according to
  // its kind, so a rigid-group phase does not move columns 13 to 18 here.
  const int first = rigid ? 9 : 13, last = rigid ? 15 : 18;
  for (int a = 1; a <= tp::NATOM(p); ++a) {
    const int i = offset + a;
    row_report local;
    // The rows are indexed by the atom's number within the phase, from 1, so the caller must
    // provide NATOM + 1 of them. Without rows the report lives only for this atom.
    row_report& row = rows ? (*rows)[static_cast<size_t>(a)] : local;
    for (int c = first; c <= last; ++c)
      update_quantity(tp::XL(i, c), tp::LP(i, c), tp::A(i, c), tp::RELAX(2), c, row, st.out_count, st.param_done);
    if (rigid) {
      rigid_lines(i, scale, row, st);
      continue;
    }
    const std::string lab = crystlib::pad(tp::ATEXT(i), 4);
    if (st.prt) {
      std::vector<ff::out_item> it{ff::out_item(lab)};
      for (int c = 13; c <= 18; ++c) {
        it.emplace_back(tp::XL(i, c));
        it.emplace_back(row.shift[c]);
        it.emplace_back(row.sigma[c]);
      }
      ff::write_unit(lst, "(1X,A4,9F10.6,/,5X,9F10.6)", std::span<const ff::out_item>(it));
    }
    if (st.last) {
      float b6[6];
      std::vector<ff::out_item> it{ff::out_item(lab)};
      for (int c = 13; c <= 18; ++c) {
        // The summary and rms_b both take the betas times 10000, in the order 11, 22, 33, 12, 13,
        // 23: a stored 0.0025 is handed on as 25.
        b6[c - 13] = tp::XL(i, c) * 10000.0f;
        it.emplace_back(b6[c - 13]);
      }
      for (int c = 13; c <= 18; ++c) it.emplace_back(row.sigma[c] * 10000.0f);
      ff::write_unit(sum, "(1X,A4,1X,6F8.1,/,6X,6F8.1)", std::span<const ff::out_item>(it));
      rms_b(p, b6);
    }
  }
}

// The value and the integer deviation (x 100000) of columns from..to, for
// the summary lines of displacement waves.
void value_sigma_ints(std::vector<ff::out_item>& it, int i, const row_report& row, int from, int to) {
  for (int c = from; c <= to; ++c) {
    it.emplace_back(tp::XL(i, c));
    it.emplace_back(trunc_int(row.sigma[c] * 100000.0f));
  }
}
void atom_triples(std::vector<ff::out_item>& it, int i, const row_report& row, int from, int to) {
  for (int c = from; c <= to; ++c) {
    it.emplace_back(tp::XL(i, c));
    it.emplace_back(row.shift[c]);
    it.emplace_back(row.sigma[c]);
  }
}

// The displacement waves of the atoms of phase p: columns 7w+12 .. 7w+18 of
// wave w, three real components, three imaginary components and the phase.
void displacement_waves(int p, int offset, call_state& st) {
  if (st.prt)
    ff::write_unit(lst,
                   "(/,/,' => Atomic Displacement parameters, shifts, and ','standard deviations',/,/,"
                   "' Atom    Dx     dDx    sDx     ','Dy     dDy    sDy     Dz     dDz    sDz     ',"
                   "'    DPhas  dDPhas sDPhas ')",
                   {});
  if (st.last)
    ff::write_unit(sum,
                   "(/,' ==> Atomic Displacement parameters:',/,/,'  Name   Dx    sDx    Dy    sDy    Dz    sDz',"
                   "'    sD     DPhas   sDPhas',/)",
                   {});
  const std::string blank(4, ' ');
  for (int a = 1; a <= tp::NATOM(p); ++a) {
    const int i = offset + a;
    // The clamp keeps the highest column, 7w + 18, within NAT_P. Wave 1 uses columns 19 to 25 and
    // wave 2 columns 26 to 32; if NAT_P were 50, (50 - 18) / 7 = 4 waves would fit, ending at
    // column 46.
    const int nw = std::min(tp::nk(i), (tp::NAT_P - 18) / 7);
    // Atoms without waves are passed over entirely, so they have no line under these headings.
    if (nw < 1) continue;
    row_report row;
    // One row can hold all waves of the atom because their column ranges do not overlap; the whole
    // set is moved here before the first line is written.
    for (int w = 1; w <= nw; ++w)
      for (int c = 7 * w + 12; c <= 7 * w + 18; ++c)
        update_quantity(tp::XL(i, c), tp::LP(i, c), tp::A(i, c), tp::RELAX(1), c, row, st.out_count,
                        st.param_done);
    const std::string lab = crystlib::pad(tp::ATEXT(i), 4);
    for (int w = 1; w <= nw; ++w) {
      const int c0 = 7 * w + 12;
      if (st.prt) {
        // In the listing the label stands on the first wave only, while the summary below repeats
        // it for each wave.
        std::vector<ff::out_item> it{ff::out_item(w == 1 ? lab : blank)};
        atom_triples(it, i, row, c0, c0 + 2);
        write_items(lst, "(' ',A4,'  ',3(3F8.5,' '))", it);
        it = {ff::out_item(blank)};
        // Four columns and not three: the imaginary components are followed by the phase of the
        // wave, which is why this format repeats its group four times.
        atom_triples(it, i, row, c0 + 3, c0 + 6);
        write_items(lst, "(' ',A4,'  ',4(3F8.5,' '),'  <-- imaginary component+phase')", it);
      }
      if (st.last) {
        // The list is built anew here and reassigned below for the second line, so each write
        // starts with its own label item.
        std::vector<ff::out_item> it{ff::out_item(lab)};
        value_sigma_ints(it, i, row, c0, c0 + 2);
        write_items(sum, "(' ',A4,'  ',3(F8.5,'(',I4,')',' '))", it);
        it = {ff::out_item(blank)};
        value_sigma_ints(it, i, row, c0 + 3, c0 + 6);
        write_items(sum, "(' ',A4,'  ',4(F8.5,'(',I4,')',' '),' <-- imaginary components')", it);
      }
    }
  }
}

// Values then deviations of columns from..to.
void values_then_sigmas(std::vector<ff::out_item>& it, int i, const row_report& row, int from, int to) {
  // Callers choose ranges that fill one printed line, so that the deviations fall on the line
  // below their values.
  for (int c = from; c <= to; ++c) it.emplace_back(tp::XL(i, c));
  for (int c = from; c <= to; ++c) it.emplace_back(row.sigma[c]);
}

// The form factors, the displacement parameters and the magnetic moment of
// the atoms of phase p whose N_t is 4 or more. rows holds the shifts and
// deviations of columns 13..18 when the anisotropic block has moved them.
void form_factor_block(int p, int offset, const std::vector<row_report>* rows, call_state& st) {
  if (st.prt) {
    ff::write_unit(lst, "(/,1X,A,/)", {"=>", "Form-Factor Parameters and ADPs:"});
    ff::write_unit(lst, "(/,1X,A)", {"Atom      f1,3..     df1,3..     sf1,3..      f2,4..     df2,4..     sf2,4.."});
    ff::write_unit(lst, "(/,1X,A,/)", {"Atom      beta11    dbeta11    sbeta11   .... beta23    dbeta23      sbeta23"});
  }
  if (st.last) {
    ff::write_unit(sum, "(/,1X,A,A,/)", {"=>", "Form-Factor Parameters and ADPs:"});
    for (const char* h : {"Atom        f1        f2        f3        f4        f5        f6        f7",
                          "           sf1       sf2       sf3       sf4       sf5       sf6       sf7",
                          "            f8        f9       f10       f11       f12       f13       f14",
                          "           sf8       sf9      sf10      sf11      sf12      sf13      sf14",
                          "         bet11     bet22     bet33     bet12     bet13     bet23",
                          "        sbet11    sbet22    sbet33    sbet12    sbet13    sbet23"})
      ff::write_unit(sum, "(A)", {h});
  }
  const float root_4pi = 3.5449078f;
  for (int a = 1; a <= tp::NATOM(p); ++a) {
    const int i = offset + a;
    // These headings cover N_t 4 and above only; atoms of lower kinds are moved and printed by the
    // other blocks.
    if (tp::N_T(i) < 4) continue;
    row_report row;
    if (rows) row = (*rows)[static_cast<size_t>(a)];
    // With rows given, columns 13 to 18 were already moved by anisotropic_block, so the loop
    // starts at 19 and the copied row supplies their shifts and deviations. Starting at 13 in that
    // case would add the same shifts a second time.
    for (int c = rows ? 19 : 13; c <= 50; ++c)
      update_quantity(tp::XL(i, c), tp::LP(i, c), tp::A(i, c), tp::RELAX(2), c, row, st.out_count, st.param_done);
    const std::string lab = crystlib::pad(tp::ATEXT(i), 4);
    if (st.prt) {
      std::vector<ff::out_item> it{ff::out_item(lab)};
      atom_triples(it, i, row, 13, 32);
      write_items(lst, "(1X,A4,6F12.6,/,6(5X,6F12.6,/))", it);
    }
    if (st.last) {
      std::vector<ff::out_item> it{ff::out_item(lab)};
      // Two calls of seven columns each, rather than one of fourteen, give the order promised by
      // the headings: f1 to f7, their deviations, then f8 to f14 and theirs.
      values_then_sigmas(it, i, row, 19, 25);
      values_then_sigmas(it, i, row, 26, 32);
      write_items(sum, "(1X,A4,7(1X,F9.5),/,3(5X,7(1X,F9.5),/))", it);
    }
    // Trailing blanks are removed so that the comparisons below depend on the letters of the type
    // alone.
    const std::string typ = crystlib::rtrim(crystlib::pad(tp::NTYP(i), 4));
    bool moment = false;
    float m = 0.0f, sm = 0.0f;
    if (typ == "MULT") {
      moment = true;
      // The moment is the sum of columns 19 and 21 times the root of 4 pi: 0.25 and 0.5 give 0.75
      // * 3.5449 = 2.6587.
      m = (tp::XL(i, 21) + tp::XL(i, 19)) * root_4pi;
      // The two deviations are added directly and not in quadrature, so the printed figure is the
      // larger, linear sum.
      sm = (row.sigma[21] + row.sigma[19]) * root_4pi;
      if (st.prt) {
        std::vector<ff::out_item> it;
        // Columns 33 to 50 are moved above for each atom of this block, but printed only for this
        // type.
        atom_triples(it, i, row, 33, 50);
        write_items(lst, "(9(5X,6F12.6,/))", it);
      }
      if (st.last) {
        std::vector<ff::out_item> it;
        values_then_sigmas(it, i, row, 33, 39);
        values_then_sigmas(it, i, row, 40, 46);
        values_then_sigmas(it, i, row, 47, 50);
        write_items(sum, "(4(5X,7(1X,F9.5),/),2(5X,4(1X,F9.5),/))", it);
      }
    } else if (typ == "DIPO" || typ == "DISP" || typ == "QUAD" || typ == "HXAP") {
      // For these types the moment is column 19 as it stands, with no factor.
      moment = true;
      m = tp::XL(i, 19);
      sm = row.sigma[19];
    }
    // Only N_t 5 repeats the betas on lines of their own. They are printed as stored, not times
    // 10000 as in anisotropic_block.
    if (tp::N_T(i) == 5) {
      if (st.prt) {
        std::vector<ff::out_item> it{ff::out_item(lab)};
        atom_triples(it, i, row, 13, 18);
        write_items(lst, "(1X,A4,6F12.6,/,6(5X,6F12.6,/))", it);
      }
      if (st.last) {
        std::vector<ff::out_item> it{ff::out_item(lab)};
        values_then_sigmas(it, i, row, 13, 18);
        write_items(sum, "(1X,A4,6(1X,F9.5),/,3(5X,6(1X,F9.5),/))", it);
      }
    }
    if (moment) {
      // One item list serves both outputs, so the listing and the summary show the same moment.
      const std::vector<ff::out_item> it{ff::out_item("Magnetic Moment: "), ff::out_item(m), ff::out_item(" (+/- "),
                                         ff::out_item(sm), ff::out_item(") Bohr magnetons")};
      if (st.prt) write_items(lst, "(8X,A,F10.4,A,F10.4,A,/)", it);
      if (st.last) write_items(sum, "(8X,A,F10.4,A,F10.4,A,/)", it);
    }
  }
}

// The sums of the slack constraints of one kind of a phase (distances or
// angles), to the listing and on the last cycle to the summary.
struct constraint_texts {
  const char *title, *sum, *sm, *s2, *rms;
};

void constraint_sums(const constraint_texts& t, int nterms, float mean, float rms, const call_state& st) {
  const float chi = fc::global_chi2, s2 = tp::t_s2;
  // The mean is multiplied back by the number of terms and weighted with the global chi-square. A
  // mean of 1.5 over 10 terms with chi-square 2 gives 30; against an S2 of 600 the printed ratio
  // is 0.05. A zero S2 prints a ratio of 0 instead of dividing.
  const float sm = chi * mean * static_cast<float>(nterms);
  const std::vector<ff::out_item> it{ff::out_item(t.title), ff::out_item(t.sum), ff::out_item(nterms),
                                     ff::out_item(" ="),    ff::out_item(mean),  ff::out_item(" SM/S2 ="),
                                     ff::out_item(s2 != 0.0f ? sm / s2 : 0.0f),  ff::out_item(t.sm),
                                     ff::out_item(sm),      ff::out_item(t.s2),  ff::out_item(s2)};
  const char* fmt = "(/,A,/,A,I3,A,G12.3,4X,A,F12.5,/,A,G12.3,/,A,G12.3)";
  for (int unit : {lst, sum}) {
    // Each output has its own flag, so a cycle that is printed but not the last writes the sums to
    // the listing alone.
    if ((unit == lst && !st.prt) || (unit == sum && !st.last)) continue;
    write_items(unit, fmt, it);
    ff::write_unit(unit, "(A,I3,A,F10.4)", {t.rms, nterms, "}=", rms});
  }
}

void constraint_blocks(int p, const call_state& st) {
  // The difference in units of its deviation, with its sign kept: 1.50 observed, 1.54 calculated
  // and 0.02 give -2. A zero deviation gives 0, which avoids a division by zero.
  auto dev = [](float obs, float calc, float sig) { return sig != 0.0f ? (obs - calc) / sig : 0.0f; };
  // A phase without constraints of a kind skips both the table and the sums. The sums are called
  // outside the printing test because constraint_sums checks the flags for itself.
  if (const int nd = tp::NDIC(p)) {
    if (st.prt) {
      ff::write_unit(lst, "(/,A,/)", {" => Distance constraints:      Dobs     Dcalc  diff/sigma"});
      for (int c = 1; c <= nd; ++c)
        ff::write_unit(lst, "(A,A4,A,A4,A,2F10.5,F12.5)",
                       {"    (", crystlib::pad(tp::CATOD(1, p, c), 4), " - ", crystlib::pad(tp::CATOD(2, p, c), 4),
                        "):       ", tp::DIO(p, c), tp::DIOC(p, c), dev(tp::DIO(p, c), tp::DIOC(p, c), tp::SDIO(p, c))});
    }
    constraint_sums({" => Slack Constraints(dist):", "         Sum{W(Dobs-Dcal)**2}/",
                     "    SM= Chi2*Sum{W(Dobs-Dcal)**2} =", "    S2=      Sum{w(yobs-ycal)**2} =",
                     "   Rms=Sqrt{Sum[Dobs-Dcal]**2/"},
                    nd, tp::SUMACD(p), tp::RMSD(p), st);
  }
  if (const int na = tp::NANGC(p)) {
    if (st.prt) {
      ff::write_unit(lst, "(/,A,/)", {" => Angle constraints:            Ang_obs   Ang_calc  diff/sigma    "});
      for (int c = 1; c <= na; ++c)
        ff::write_unit(lst, "(3(A,A4),A,2F10.5,F12.5)",
                       {"    (", crystlib::pad(tp::CATOA(1, p, c), 4), " - ", crystlib::pad(tp::CATOA(2, p, c), 4),
                        " - ", crystlib::pad(tp::CATOA(3, p, c), 4), "):       ", tp::ANGL(p, c), tp::CANGL(p, c),
                        dev(tp::ANGL(p, c), tp::CANGL(p, c), tp::SCANG(p, c))});
    }
    constraint_sums({" => Slack Constraints(Angles):", "         Sum{W(Angobs-Angcal)**2}/",
                     "    SM= Chi2*Sum{W(Angobs-Angcal)**2} =", "    S2=      Sum{w(yobs-ycal)**2}     =",
                     "   Rms=Sqrt{Sum[Angobs-Angcal]**2/"},
                    na, tp::SUMANGW(p), tp::RMSANG(p), st);
  }
}

// Takes one phase through moving and reporting. The offset is the number of atoms in the phases
// before it, so atom a of this phase is entry offset + a of the shared atom arrays. Headers come
// first, then the atoms, the optional blocks, the constraints, the magnetic part and finally the
// profile parameters of each contributing pattern.
void walk_phase(int p, int offset, call_state& st) {
  const int jb = std::abs(tp::JBT(p));
  // False for kinds 1 and 5, and for kinds 10 and 15 with NMAGR of at least 1. Those phases move
  // five columns in the loop below and leave the rest to mag_write; all others may move eight.
  const bool eight = !(jb == 1 || jb == 5 || ((jb == 10 || jb == 15) && tp::NMAGR(p) >= 1));
  const bool waves = jb == 15 && tp::NDEPR(p) != 0;
  // Kinds 2 and 3 get no atom tables in the summary or the parameter file, and skip the wave,
  // anisotropic and form-factor blocks. Their first columns are still moved by the atom loop.
  const bool structure = jb != 2 && jb != 3;
  float scale[6] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  const int layer = tp::LAYERT(p);
  // A layer index of 1 to 3 multiplies that one coordinate by the matching cell entry for
  // printing. The other axes, and any index outside this range, keep the factor 1.
  if (layer >= 1 && layer <= 3) scale[layer] = tp::cellp(p).cell(layer);
  phase_headers(p, structure, st);
  const int ncol = eight && any_pattern_in_use() ? 8 : 5;
  for (int a = 1; a <= tp::NATOM(p); ++a) {
    const int i = offset + a;
    row_report row;
    for (int c = 1; c <= ncol; ++c)
      update_quantity(tp::XL(i, c), tp::LP(i, c), tp::A(i, c), tp::RELAX(1), c, row, st.out_count, st.param_done);
    atom_lines(i, scale, row, structure, jb == 4, st);
  }
  // In phases handled by mag_write, a single atom of N_t 3 is enough to call the anisotropic
  // block, whatever IANIS says.
  bool type3 = false;
  if (!eight)
    for (int a = 1; a <= tp::NATOM(p); ++a)
      if (tp::N_T(offset + a) == 3) type3 = true;
  if (structure && waves) displacement_waves(p, offset, st);
  // With both blocks (kind 4) the form factors continue the anisotropic
  // rows, so that the betas they list move once. The decoder keeps the
  // highest kind of the phase's atoms (3 for form-factor atoms), so a phase
  // that also has anisotropic atoms (N_t 2 or 3) is taken as kind 4 here:
  // their betas move as well.
  int kind = tp::IANIS(p);
  {
    bool aniso_atoms = false, form_atoms = false;
    for (int a = 1; a <= tp::NATOM(p); ++a) {
      const int nt = tp::N_T(offset + a);
      aniso_atoms = aniso_atoms || nt == 2 || nt == 3;
      form_atoms = form_atoms || nt == 4 || nt == 5;
    }
    // Passing rows depends on this kind, so it also decides whether the form-factor block starts
    // at column 13 or 19. If kind stays 3 although the anisotropic block runs, the phase has no
    // atom of N_t 4 or 5, and the betas still move only once.
    if (kind == 3 && aniso_atoms && form_atoms) kind = 4;
  }
  std::vector<row_report> rows;
  // One entry more than the atoms, because the blocks index the rows from 1.
  if (kind == 4) rows.resize(static_cast<size_t>(tp::NATOM(p)) + 1);
  if (structure && (kind == 1 || kind == 4 || type3))
    anisotropic_block(p, offset, scale, jb == 4, kind == 4 ? &rows : nullptr, st);
  // Must follow the anisotropic block, which fills the rows read here.
  if (structure && (kind == 3 || kind == 4)) form_factor_block(p, offset, kind == 4 ? &rows : nullptr, st);
  constraint_blocks(p, st);
  if (!eight) {
    // A negative JBT is passed to mag_write as the spherical flag; the absolute value taken above
    // has lost that sign, so the stored one is read again.
    const int spherical = tp::JBT(p) < 0 ? 1 : 0;
    mag_write(tp::NATOM(p), p, offset, st.out_count, spherical, st.prt, st.last, st.param_done);
  }
  for (int k = 1; k <= tp::N_PATT; ++k) {
    // Profile and cell parameters belong to a phase and pattern pair, so they are moved once for
    // each pattern the phase contributes to.
    if (!contributes(p, k)) continue;
    const char* head = tp::IRF(p, k) == 4 ? " ==> SCALE, EXTINCTION, CELL PARAMETERS FOR PATTERN#"
                                          : " ==> PROFILE PARAMETERS FOR PATTERN#";
    if (st.prt) ff::write_unit(lst, "(/,A,I3)", {head, k});
    if (st.last) ff::write_unit(sum, "(/,A,I3)", {head, k});
    profile_param(k, p, st.out_count, st.prt, st.last, st.param_done);
  }
}

// ---------------------------------------------------------------- global parameters of a pattern

void triples(std::vector<ff::out_item>& it, int k, const row_report& row, int from, int to) {
  for (int c = from; c <= to; ++c) {
    it.emplace_back(tp::GLB(c, k));
    it.emplace_back(row.shift[c]);
    it.emplace_back(row.sigma[c]);
  }
}
void pairs(std::vector<ff::out_item>& it, int k, const row_report& row, int from, int to) {
  for (int c = from; c <= to; ++c) {
    it.emplace_back(tp::GLB(c, k));
    it.emplace_back(row.sigma[c]);
  }
}
// The listing block of columns from..to (triples, when printing) and the
// summary block (pairs, on the last cycle), each after the title when given.
void both_blocks(const call_state& st, int k, const row_report& row, const char* title, int from, int to,
                 const char* lfmt, const char* sfmt, const char* stitle = nullptr) {
  std::vector<ff::out_item> it;
  if (st.prt) {
    // Without a title there is no leading text item, and the format has to carry its own wording
    // or start directly with numbers, as in the zero-point call.
    if (title) it.emplace_back(title);
    triples(it, k, row, from, to);
    write_items(lst, lfmt, it);
  }
  if (st.last) {
    it.clear();
    // The separate summary title replaces the common one when given; both null means no text item.
    if (stitle || title) it.emplace_back(stitle ? stitle : title);
    pairs(it, k, row, from, to);
    write_items(sum, sfmt, it);
  }
}
// A record pair "KEY " values / "SIGM " deviations of columns from..to.
void rpa_pair(const char* key, int k, const row_report& row, int from, int to) {
  // The format holds six numbers to a record, and the callers pass exactly six columns, splitting
  // longer sets over several calls.
  std::vector<ff::out_item> v{ff::out_item(key)}, s{ff::out_item("SIGM ")};
  for (int c = from; c <= to; ++c) {
    v.emplace_back(tp::GLB(c, k));
    s.emplace_back(row.sigma[c]);
  }
  write_items(rpa, "(A,6G12.4)", v);
  write_items(rpa, "(A,6G12.4)", s);
}

// Sets column c back to its value before the shift and halves its multiplier.
void set_back(int c, int k, const row_report& row) {
  // If a shift of 0.2 took a column from 0.9 to 1.1, it returns to 0.9, and a multiplier of 1
  // becomes 0.5. Since update_quantity scales the shift by the multiplier, the same VX would then
  // move the column half as far.
  tp::GLB(c, k) -= row.shift[c];
  tp::AGLB(c, k) *= 0.5f;
}

// A quotient that is 0 where its divisor is 0.
float ratio(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// The general linear restraints with their equations (values before this
// cycle's shifts) and their sums.
void linear_restraints(const call_state& st) {
  const int nli = tp::NLINC;
  if (st.prt) {
    ff::write_unit(lst, "(/,/,A,/)", {" ==> GENERAL LINEAR RESTRAINTS:   Val-obs  Val-calc   diff/sigm"});
    for (int e = 1; e <= nli; ++e) {
      const float obs = tp::val_lin(e), calc = tp::val_linc(e);
      ff::write_unit(lst, "(A,A,A,2F10.5,F12.5)",
                     {"    Indentifier: ", crystlib::pad(tp::name_linc(e), 8), "      ", obs, calc,
                      ratio(obs - calc, tp::sval_lin(e))});
      // Built at full length: ten terms need more than 256 characters.
      std::string line = "    - Equation#" + ff::write("(I2)", {e}) + " -> ";
      for (int t = 1; t <= tp::num_coef(e); ++t) {
        const int n = tp::lin_para(t, e);
        // VALX already includes this cycle's shift, so DVX is taken off to show the value that
        // entered the equation. A parameter number outside 1 to MAXS prints as 0 and is not looked
        // up.
        const float before = n >= 1 && n <= tp::MAXS ? tp::VALX(n) - tp::DVX(n) : 0.0f;
        line += ff::write("(F10.5,A,F10.5,A)", {tp::lin_coef(t, e), "*", before, "+"});
      }
      line = crystlib::rtrim(line);
      // Each term ends in a plus sign, so the one after the last term is taken off before the
      // equals sign is added. An equation without terms has none to remove.
      if (!line.empty() && line.back() == '+') line.pop_back();
      line += " = " + ff::write("(F10.5)", {calc}) + "        Obs:" + ff::write("(F10.5)", {obs});
      un::write_record(lst, crystlib::rtrim(line));
    }
  }
  const float lr = tp::sum_lin_res, s2 = tp::t_s2;
  // LR contains the factor chi-square, so dividing by the number of restraints and then by
  // chi-square gives the mean term: 12 over 3 restraints with chi-square 2 gives 2. Each division
  // yields 0 for a zero divisor.
  const std::vector<ff::out_item> it{ff::out_item(" => Sum Restraints(linear):"),
                                     ff::out_item("         Sum{W(Vobs-Vcal)**2}/"),
                                     ff::out_item(nli),
                                     ff::out_item(" ="),
                                     ff::out_item(ratio(ratio(lr, static_cast<float>(nli)), fc::global_chi2)),
                                     ff::out_item(" LR/S2 ="),
                                     ff::out_item(ratio(lr, s2)),
                                     ff::out_item("    LR= Chi2*Sum{W(Vobs-Vcal)**2} ="),
                                     ff::out_item(lr),
                                     ff::out_item("    S2=      Sum{w(yobs-ycal)**2} ="),
                                     ff::out_item(s2)};
  const char* fmt = "(/,A,/,A,I3,A,G12.3,4X,A,F12.5,/,A,G12.3,/,A,G12.3)";
  if (st.prt) write_items(lst, fmt, it);
  if (st.last) write_items(sum, fmt, it);
}

// Moves all global columns of one pattern first, then applies the guards, and only then prints, so
// that the outputs show the values that remain in force. The conversion constants derived from the
// columns are renewed before the restraint and limit reports.
void walk_pattern(int k, call_state& st) {
  row_report row;
  for (int c = 1; c <= tp::NGL; ++c)
    update_quantity(tp::GLB(c, k), tp::LGLB(c, k), tp::AGLB(c, k), tp::RELAX(4), c, row, st.out_count,
                    st.param_done);
  const bool lam = tp::LGLB(9, k) != 0;
  // A refined wavelength replaces both stored ones, but only while it is positive; a zero or
  // negative result leaves LAMDA at its earlier values.
  if (lam && tp::GLB(9, k) > 0.0f) tp::LAMDA(1, k) = tp::LAMDA(2, k) = tp::GLB(9, k);
  if (st.prt) ff::write_unit(lst, "(/,A,I3,/)", {" ==> GLOBAL PARAMETERS FOR PATTERN#", k});
  if (st.last) ff::write_unit(sum, "(/,A,I3,/)", {" ==> GLOBAL PARAMETERS FOR PATTERN#", k});
  std::vector<ff::out_item> it;
  both_blocks(st, k, row, nullptr, 1, 1, "(/,' => Zero-point: ',3F10.4)", "(/,' => Zero-point: ',2F10.4)");
  if (lam) both_blocks(st, k, row, " => Refined wavelength: ", 9, 9, "(A,3F9.6)", "(A,2F9.6)");
  const int more = tp::IGLMORE(k);
  // IGLMORE combines two options: 1 and 3 bring in the microabsorption columns 10 to 12, while 2
  // and 3 bring in the user-given background profiles from column 213.
  const bool micro = more == 1 || more == 3;
  if (micro) {
    // The check stands before the block is printed, so the tables and the MICR record show the
    // restored value. The warning goes to the listing even in cycles whose tables are not printed.
    if (tp::GLB(10, k) > 1.0f) {
      set_back(10, k, row);
      io::mess_cons(" Warning! Microabsorption parameter P0 > 1, fixed to previous value !");
      ff::write_unit(lst, "(/,A,/,A)",
                     {" ----> Warning! Microabsorption parameter P0 >1 !",
                      "       Program is fixing P0 to previous value (s.d. unreliable)"});
    }
    for (int c = 10; c <= 12; ++c) {
      if (tp::GLB(c, k) >= 0.0f) continue;
      set_back(c, k, row);
      io::mess_cons(" Warning! Some microabsorption parameter < 0");
      io::mess_cons(" Program is fixing such parameters to previous values! ");
      ff::write_unit(lst, "(/,A,/,A)",
                     {" ----> Warning! Some microabsorption parameter is negative!",
                      "    Program is fixing such parameters to previous values (s.d. unreliables)"});
      break;
    }
    both_blocks(st, k, row, " => Microabsorption parameters ==> ", 10, 12, "(/,A,/,3(1X,3F12.5,/))",
                "(/,A,/,3(29X,2F12.5,/))");
  }
  if (st.rpa_on) {
    ff::write_unit(rpa, "(A,2F10.5)", {"ZERO ", tp::GLB(1, k), row.sigma[1]});
    if (lam) ff::write_unit(rpa, "(A,2F10.5)", {"LAMB ", tp::GLB(9, k), row.sigma[9]});
    if (micro) {
      it = {ff::out_item("MICR ")};
      pairs(it, k, row, 10, 12);
      write_items(rpa, "(A,6F10.5)", it);
    }
  }
  const int nba = tp::NBCKGD(k), sgn = tp::ISBAC(k);
  // Each interpolation point has its own column from 13 on: five points use columns 13 to 17.
  if (tp::brefint(k))
    both_blocks(st, k, row, " => Background Parameters (linear interpolation)  ==>", 13, 12 + nba,
                "(A,/,1(5X,3G15.6))", "(A,/,1(29X,2G15.6))");
  // The polynomial is used with no background points at all, or with ISBAC at -1 and NBCKGD of 1
  // or 3. Value 1 adds the Debye terms in columns 25 to 36, and value 3 extends the polynomial
  // with columns 19 to 24.
  const bool poly = nba == 0 || (sgn == -1 && (nba == 1 || nba == 3));
  if (poly) {
    both_blocks(st, k, row, " => Background Polynomial Parameters ==>", 13, 18, "(A,/,1(5X,3G12.6))",
                "(A,/,1(29X,2G12.6))");
    if (nba == 3) both_blocks(st, k, row, nullptr, 19, 24, "(5X,3G12.6)", "(29X,2G12.6)");
    if (st.last) {
      un::write_record(sum, " ");
      if (st.rpa_on) {
        rpa_pair("BACK ", k, row, 13, 18);
        if (nba == 3) rpa_pair("BACK ", k, row, 19, 24);
      }
    }
  }
  if (nba == 1 && sgn == -1) {
    const char* title = " => Background Debye-Parameters ==>";
    if (st.prt) {
      it = {ff::out_item(title), ff::out_item("     Bc       DBc       SBc           d       Dd        Sd")};
      // Each Bc in columns 25 to 30 is printed beside its d six columns further on, so term 1
      // pairs 25 with 31. The parameter file keeps the two sets apart, as BACQ and BACD records.
      for (int c = 25; c <= 30; ++c) {
        triples(it, k, row, c, c);
        triples(it, k, row, c + 6, c + 6);
      }
      write_items(lst, "(/,A,/,/,A,/,/,1(3F10.4,2X,3F10.4))", it);
    }
    if (st.last) {
      it = {ff::out_item(title), ff::out_item("      Bc        SBc            d       Sd")};
      for (int c = 25; c <= 30; ++c) {
        pairs(it, k, row, c, c);
        pairs(it, k, row, c + 6, c + 6);
      }
      write_items(sum, "(/,A,/,/,A,/,/,1(2F10.4,2X,2F10.4))", it);
      un::write_record(sum, " ");
      if (st.rpa_on) {
        rpa_pair("BACQ ", k, row, 25, 30);
        rpa_pair("BACD ", k, row, 31, 36);
      }
    }
  }
  // This form occupies the same columns 13 to 24 as the extended polynomial and writes them under
  // the same BACK key, so the record alone does not tell the two apart.
  if (nba == 4 && sgn == -1) {
    both_blocks(st, k, row, " =>  Cosine Fourier Background Parameters ==>", 13, 18, "(A,/,1(5X,3G12.6))",
                "(A,/,1(29X,2G12.6))", " => Cosine Fourier Background Parameters ==>");
    both_blocks(st, k, row, nullptr, 19, 24, "(5X,3G12.6)", "(29X,2G12.6)");
    if (st.last) {
      un::write_record(sum, " ");
      if (st.rpa_on) {
        rpa_pair("BACK ", k, row, 13, 18);
        rpa_pair("BACK ", k, row, 19, 24);
      }
    }
  }
  // The range has at least one column even when NBk_pr is 0; with three profiles it runs from 213
  // to 215.
  if (more == 2 || more == 3)
    both_blocks(st, k, row, " => Additional background coefficients (linear combination of user-given profiles)", 213,
                212 + std::max(tp::NBk_pr(k), 1), "(A,/,1(5X,3F15.6))", "(A,/,1(29X,2F15.6))");
  if (nba == 1 && sgn == 1) {
    // Only a refined coefficient is checked. Beyond 0.1 in size it is reset to zero, and 0.9999
    // replaces its deviation in the reports below. Unlike set_back, this keeps neither the
    // previous value nor changes the multiplier.
    if (tp::LGLB(15, k) != 0 && std::fabs(tp::GLB(15, k)) > 0.1f) {
      tp::GLB(15, k) = 0.0f;
      row.sigma[15] = 0.9999f;
    }
    // The same reset for column 16, with a wider limit of 3.
    if (tp::LGLB(16, k) != 0 && std::fabs(tp::GLB(16, k)) > 3.0f) {
      tp::GLB(16, k) = 0.0f;
      row.sigma[16] = 0.9999f;
    }
    if (st.prt) {
      it = {ff::out_item(" => Background transforming coefficients ==>")};
      triples(it, k, row, 13, 16);
      write_items(lst, "(/,A,/,1(10X,3F16.6))", it);
    }
    if (st.last) {
      it = {ff::out_item(" => Background transforming coefficients  ==>"),
            ff::out_item("         a/Sa          b/Sb          c/Sc          d/Sd ")};
      // All four values, then all four deviations, to match the two lines of four numbers in the
      // format.
      for (int c = 13; c <= 16; ++c) it.emplace_back(tp::GLB(c, k));
      for (int c = 13; c <= 16; ++c) it.emplace_back(row.sigma[c]);
      write_items(sum, "(/,A,/,/,A,/,/,4(F14.5),/,4(F14.5))", it);
      un::write_record(sum, " ");
      if (st.rpa_on) {
        std::vector<ff::out_item> v{ff::out_item("BACT ")}, s{ff::out_item("SIGM ")};
        for (int c = 13; c <= 16; ++c) {
          v.emplace_back(tp::GLB(c, k));
          s.emplace_back(row.sigma[c]);
        }
        write_items(rpa, "(A,6G12.4)", v);
        write_items(rpa, "(A,6G12.4)", s);
      }
    }
  }
  // Columns 2 and 3 change their meaning with the unit: time-of-flight constants for 1, energy
  // constants for 2, and angular shift corrections otherwise.
  const int uni = tp::IXUNIT(k);
  if (uni == 1) {
    both_blocks(st, k, row, nullptr, 2, 3,
                "(/,' => T.O.F.- dtt1 (    TOFo=dtt1*dsp    ):',3F10.2,/,"
                "' => T.O.F.- dtt2 (TOF=TOFo+dtt2*dsp*dsp):',3F10.2)",
                "(' => T.O.F.- dtt1 (    TOFo=dtt1*dsp    ):',2F10.2,/,"
                "' => T.O.F.- dtt2 (TOF=TOFo+dtt2*dsp*dsp):',2F10.2)");
    if (peak_shapes::traits(tp::NPROF(k)).tof_two_stage) {
      static const char* texts[] = {
          " => T.O.F.- Zero-Thermal component      :", " => T.O.F.- dtt1t(    TOFo=dtt1t*dsp   ):",
          " => T.O.F.- dtt2t(TOF= TOFo - dtt2t/dsp):", " => T.O.F.- X-cross-over (in 1/dsp)     :",
          " => T.O.F.- Width of cross-over in  dsp :"};
      // Two copies with one output switched off each let the five lines go out in separate passes.
      // The empty format in each call belongs to the muted output, so both_blocks never writes
      // with it.
      call_state listing_only = st, summary_only = st;
      listing_only.last = false;
      summary_only.prt = false;
      for (int c = 4; c <= 8; ++c) both_blocks(listing_only, k, row, texts[c - 4], c, c, "(A,3F10.4)", "");
      for (int c = 4; c <= 8; ++c) both_blocks(summary_only, k, row, texts[c - 4], c, c, "", "(A,2F10.4)");
      // Columns 5 and 6 are corrections to the input constants, so the sum starts from DTT1t_i and
      // DTT2t_i each time.
      tp::DTT1t(k) = tp::DTT1t_i(k) + tp::GLB(5, k);
      tp::DTT2t(k) = tp::DTT2t_i(k) + tp::GLB(6, k);
    }
  } else if (uni == 2) {
    both_blocks(st, k, row, nullptr, 2, 3,
                "(/,' => Energy-StE1 (       Eo=StE1*s       ):',3F10.2,/,"
                "' => Energy-StE2 (E(Kev)=Eo(Kev)+StE2*s^2):',3F10.2)",
                "(' => Energy-StE1 (       Eo=StE1*s       ):',2F10.2,/,"
                "' => Energy-StE2 (E(Kev)=Eo(Kev)+StE2*s^2):',2F10.2)");
  } else {
    both_blocks(st, k, row, nullptr, 2, 3,
                "(/,' => Cos( theta)-shift parameter : ',3F8.4,/,' => Sin(2theta)-shift parameter : ',3F8.4)",
                "(' => Cos( theta)-shift parameter : ',2F8.4,/,' => Sin(2theta)-shift parameter : ',2F8.4)");
  }
  // The effective conversion constants of time of flight and energy.
  if (uni == 1 || uni == 2) {
    // The column holds the whole correction gathered so far, so it is added to the input constant
    // and not to the last effective one. With 5000 as input and corrections of 1.5 and then 1.7 in
    // two cycles, the results are 5001.5 and 5001.7, not 5003.2.
    tp::DTT1(k) = tp::DTT1_i(k) + tp::GLB(2, k);
    tp::DTT2(k) = tp::DTT2_i(k) + tp::GLB(3, k);
  }
  if (tp::NLINC > 0) linear_restraints(st);
  // Needs defined limits, a printed cycle and a count other than zero, gathered over the phases
  // and over the patterns handled so far.
  if (tp::NRELL != 0 && st.prt && st.out_count != 0) plimite(st.last ? 1 : 0, st.out_count, tp::MAXS);
}

}  // namespace

// Runs the whole step for cycle icyc; a code of 123 signals convergence. The flags and the marks
// must be ready before the first walk, because each walk writes and registers as it moves. Phases
// come before patterns, so a parameter shared between them is registered from the phase.
void outptr(int icyc, int code) {
  call_state st;
  st.icyc = icyc;
  const int npar = tp::MAXS;
  // The label is "L.S." unless a pattern in use has IWGT equal to 1. The list is indexed by k - 1,
  // so N_PATT must not exceed NPATT.
  std::vector<std::string> fit(static_cast<size_t>(tp::NPATT), "L.S.");
  for (int k = 1; k <= tp::N_PATT; ++k)
    if (tp::AFFpat(k) == 1 && tp::IWGT(k) == 1) fit[static_cast<size_t>(k - 1)] = "M.L.";
  // One mark per refined parameter (index 0 unused).
  st.param_done.assign(static_cast<size_t>(std::max(npar, 0)) + 1, 0);
  // Called with the counter before any column moves, so that the updates of this cycle count on
  // from what it leaves there.
  start_cycle_limits(npar, st.out_count);
  // Convergence ends the refinement early, so that cycle must produce the final reports just as
  // cycle MCYCLE does.
  st.last = icyc == tp::MCYCLE || code == 123;
  // A non-zero ISHOR shortens the listing to the last cycle, which is printed whatever its value.
  st.prt = tp::ISHOR == 0 || st.last;
  st.rpa_on = st.last && tp::JCIL > 0;

  if (st.prt) ff::write_unit(lst, "(' ',120('+'),/,/,' => CYCLE No.: ',I4)", {icyc});
  if (code == 123) {
    io::mess_cons(" ");
    io::message_cons(" Convergence reached at this CYCLE !!!!: CYCLE No.", icyc, 0.0f, 1);
    ff::write_unit(lst, "(A,/,A)", {" =>  Convergence reached at this CYCLE !!!!", " =>  Parameter shifts set to zero"});
  }
  if (st.last) {
    ff::write_unit(sum, "(/,A,/)", {" ==> RESULTS OF REFINEMENT:"});
    ff::write_unit(sum, "(/,A,I4,/)", {" => No. of fitted parameters: ", npar});
  }
  if (tp::ICRYG == 0)
    for (int k = 1; k <= tp::N_PATT; ++k)
      if (tp::AFFpat(k) == 1) engine::rfactors_mod::calc_rfac(k);

  int offset = 0;
  bool last_structure = true;
  for (int p = 1; p <= tp::NPHASE; ++p) {
    if (!tp::SUPPRESS(p)) {
      walk_phase(p, offset, st);
      const int jb = std::abs(tp::JBT(p));
      // Overwritten by each phase that is not suppressed, so after the loop it describes the last
      // of these; it stays true if there was none.
      last_structure = jb != 2 && jb != 3;
    }
    // Advanced for suppressed phases too, because their atoms keep their places in the shared
    // arrays. With 3, 5 and 2 atoms, the third phase starts at offset 8 even if the second is
    // suppressed.
    offset += tp::NATOM(p);
  }
  if (tp::ICRYG == 0) {
    for (int k = 1; k <= tp::N_PATT; ++k) {
      if (tp::AFFpat(k) != 1) continue;
      walk_pattern(k, st);
      engine::rfactors_mod::write_r_factors(k, st.prt, st.last, icyc, fit);
    }
  }
  const float chi = fc::global_chi2;
  if (st.prt) ff::write_unit(lst, "(/,A,G9.3)", {" => Global user-weigthed Chi2 (Bragg contrib.): ", chi});
  if (st.last) ff::write_unit(sum, "(/,A,G9.3)", {" => Global user-weigthed Chi2 (Bragg contrib.): ", chi});
  io::message_cons(" => Global user-weigthed Chi2 (Bragg contrib.): ", 0, chi, 2);
  // Skipped only when Optimize is set and the last walked phase is of kind 2 or 3.
  if (!tp::Optimize || !last_structure) fc::bragg(st.prt ? 1 : 0, st.last);
  if (tp::ICRYG == 0)
    for (int k = 1; k <= tp::N_PATT; ++k)
      if (tp::AFFpat(k) == 1 && tp::NBCKGD(k) == 2 && tp::ISBAC(k) == -1)
        fc::bac_filter(k, 4 * (tp::NPTS(k) + crystlib::nint(tp::FWINDOW(k))));
}

}  // namespace engine::cycle_report
