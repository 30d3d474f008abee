// The magnetic part of the cycle report: shifts of the magnetic-domain
// populations and of the magnetic parameters of the magnetic atoms in the
// phase's description, the moment lengths or crystal-axis components with
// their standard deviations, the soft moment constraints, and their blocks
// of the listing, the summary and the refined-parameter file.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fout_cycle.h"

namespace engine::cycle_report {

namespace tp = engine::tessival_params;
namespace io = engine::tessival_inout;
namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;

namespace {

constexpr int lst = listing_unit, sum = summary_unit, rpa = rpa_unit;

// The reference pattern of the cell metric, kept from one call to the next.
int reference_pattern = 1;

// Moves the refined domain populations through the shared limit gate, closes the set so that the
// fractions sum to 1, then prints. The closing step has to follow the moves, because it is
// computed from the moved values, and precede the printing, so that the report shows what the
// model now holds.
void domains(int iph, int& out_count, bool listing_on, bool summary_on, std::vector<int>& done) {
  auto& d = tp::MagDom(tp::MagDom_set(iph));
  const int np = d.chir ? 2 : 1;
  // Indexed from 1 like the populations, first by chirality, then by domain. Populations with no
  // parameter keep zeros here and print a zero shift and deviation.
  float shift[3][tp::N_MAGDOM + 1] = {}, sigma[3][tp::N_MAGDOM + 1] = {};
  for (int k = 1; k <= d.nd; ++k)
    for (int c = 1; c <= np; ++c) {
      // lpop holds the number of the refined parameter driving this population; 0 means it is not
      // refined, and the number must be tested before it indexes RJAC and VX.
      const int n = static_cast<int>(d.lpop(c, k));
      if (n == 0) continue;
      const float f = d.cpop(c, k);
      sigma[c][k] = std::sqrt(std::fabs(tp::RJAC(n, n)));
      // This is the requested shift. move_parameter receives a copy, so if a limit clamps the
      // move, the printed and registered shift is still the unclamped one. Populations are damped
      // by RELAX(3), the atoms' magnetic parameters by RELAX(1).
      shift[c][k] = f * tp::VX(n) * tp::RELAX(3);
      move_parameter(d.pop(c, k), shift[c][k], f, n, tp::MAXS, out_count);
      register_parameter(n, f, d.pop(c, k), sigma[c][k], shift[c][k], done);
    }
  // The last population is derived, so whatever move it received above is overwritten. With three
  // achiral domains at 0.5 and 0.3 the third becomes 0.2. With two chiral domains at 0.3/0.2 and
  // 0.4 for the first member of the second, the last member becomes 1 - (0.3 + 0.4) - 0.2 = 0.1. A
  // single achiral domain is set to 1.
  if (d.nd >= 1) {
    // Both sums stop before the last domain; in the chiral case its first member is added
    // separately, since only its second member is derived.
    float all = 0.0f, chir = 0.0f;
    for (int k = 1; k < d.nd; ++k) {
      all += d.pop(1, k);
      chir += d.chir ? d.pop(2, k) : 0.0f;
    }
    if (d.chir)
      d.pop(2, d.nd) = 1.0f - (all + d.pop(1, d.nd)) - chir;
    else
      d.pop(1, d.nd) = 1.0f - all;
  }
  // One layout serves both units: the listing gets value, shift and sigma, the summary value and
  // sigma only.
  auto block = [&](int unit, bool triple) {
    un::write_record(unit, "");
    un::write_record(unit, "");
    un::write_record(unit, triple ? " ==>  MAGNETIC DOMAIN POPULATIONS (value, shift, sigma): "
                                  : " ==>  MAGNETIC DOMAIN POPULATIONS (value, sigma): ");
    un::write_record(unit, "");
    for (int k = 1; k <= d.nd; ++k) {
      std::vector<ff::out_item> it{ff::out_item("      Domain #"), ff::out_item(k), ff::out_item(" Pop:")};
      // The format is built alongside the item list and must stay in step with it: three numbers
      // per population when triple is set, otherwise two, with a second group appended for the
      // chiral partner.
      std::string fmt = triple ? "(A,I2,A,3F12.5" : "(A,I2,A,2F12.5";
      for (int c = 1; c <= np; ++c) {
        if (c == 2) {
          it.emplace_back(" Chir-Domain #");
          it.emplace_back(k);
          it.emplace_back(" Pop:");
          fmt += triple ? ",A,I2,A,3F12.5" : ",A,I2,A,2F12.5";
        }
        it.emplace_back(d.pop(c, k));
        if (triple) it.emplace_back(shift[c][k]);
        it.emplace_back(sigma[c][k]);
      }
      ff::write_unit(unit, fmt + ")", std::span<const ff::out_item>(it));
    }
    un::write_record(unit, " ");
  };
  if (listing_on) block(lst, true);
  if (summary_on) block(sum, false);
}

// Length of the moment of slots from..from+2 in the metric of unit cell
// vectors and its standard deviation from the covariance of those slots.
void moment_length(int i, int from, float ca, float cb, float cg, bool warn, float& m, float& sm) {
  // The three slots are components along unit vectors parallel to the cell axes, so the squared
  // length needs the cosines between axes. In a hexagonal cell (cg = -0.5) the components 1, 1, 0
  // give w = 0.5, 0.5, 0 and a length of 1, not 1.414.
  const float r[3] = {tp::XL(i, from), tp::XL(i, from + 1), tp::XL(i, from + 2)};
  const float g[3][3] = {{1.0f, cg, cb}, {cg, 1.0f, ca}, {cb, ca, 1.0f}};
  float w[3], m2 = 0.0f;
  for (int a = 0; a < 3; ++a) {
    w[a] = g[a][0] * r[0] + g[a][1] * r[1] + g[a][2] * r[2];
    m2 += r[a] * w[a];
  }
  // Error propagation: the derivative of the length with respect to component a is w[a] / m, so v
  // gathers the numerator and the division by m2 comes later. For orthogonal axes, components 3,
  // 4, 0 with uncorrelated deviations of 0.1 give v = 0.09 + 0.16 = 0.25, m2 = 25 and a deviation
  // of 0.1.
  float v = 0.0f;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      // Slots without a parameter add no variance. Two slots tied to the same parameter pick up
      // its diagonal term in the cross products too, so they count as fully correlated through
      // their multipliers A.
      const int na = tp::LP(i, from + a), nb = tp::LP(i, from + b);
      if (na == 0 || nb == 0) continue;
      v += w[a] * tp::A(i, from + a) * tp::RJAC(na, nb) * tp::A(i, from + b) * w[b];
    }
  // With warn set, a vanishing length or negative variance is reported on the console and forced
  // positive; the floor of 1e-10 on m2 keeps the division finite, so a zero moment prints as
  // 0.00001. Without warn, a vanishing moment quietly gives zero length and deviation.
  if (warn) {
    if (v < 0.0f || m2 <= 0.0f) {
      io::mess_cons(" Something is going wrong in magnetic moment!");
      v = std::fabs(v);
      m2 = std::fabs(m2);
      if (m2 < 1.0e-10f) m2 = 1.0e-10f;
    }
    m = std::sqrt(m2);
    sm = std::sqrt(v / m2);
  } else if (std::fabs(m2) >= 1.0e-12f) {
    m = std::sqrt(m2);
    sm = std::sqrt(std::fabs(v) / m2);
  } else {
    m = sm = 0.0f;
  }
}

// The descriptions of a magnetic structure, with their slot counts.
enum class description { axial, spherical, helix, basis, user };

// An angle in degrees brought within one turn, keeping its sign.
float wrap_angle(float x) { return x - 360.0f * std::trunc(x / 360.0f); }

// Writes the column titles once per phase, before any atom. The titles must match the slot order
// and the line breaks of the corresponding record function, so a change to one has to be made in
// the other.
void headings(description d, int iph, bool listing_on, bool summary_on) {
  switch (d) {
    case description::user:
      if (listing_on)
        write_lines(lst, {"", " =>   User-defined Magnetic Parameters :",
                      " Atom        P6       dP6       sp6        P7       dP7       sp7        P8       dP8       sp8",
                      "             P9       dP9       sp9       P10      dP10      sP10       P11      dP11      sP11",
                      "            P12      dP12      sP12       P13      dP13      sP13       P14      dP14      sP14",
                      "            P15      dP15      sP15", ""});
      if (summary_on)
        write_lines(sum, {"", " ==>  USER-DEFINED MAGNETIC PARAMETERS", "",
                      " Name     P6       P7        P8        P9       P10       P11",
                      "         sP6      sP7       sP8       sP9      sP10      sP11",
                      "         P12      P13       P14       P15                   ",
                      "        sP12     sP13      sP14      sP15     ", ""});
      break;
    case description::basis:
      if (listing_on)
        write_lines(lst, {"", " =>   Coefficients of basis vectors, shifts, and standard deviations:",
                      " Atom      C1       dC1       sC1       C2       dC2       sC2        C3       dC3       sC3",
                      "           C4       dC4       sC4       C5       dC5       sC5        C6       dC6       sC6",
                      "           C7       dC7       sC7       C8       dC8       sC8        C9       dC9       sC9",
                      "        MPhas     dMPhas   sMPhas", ""});
      if (summary_on) {
        write_lines(sum, {"", "", " ==>  COEFFICIENTS OF BASIS VECTORS: ", "",
                      "  =>  Real(0)-Imaginary(1) indicators of basis functions coefficients"});
        // The count is capped at NBASIS, and the indicators go out in rows of at most nine, the
        // repeat count of the format. A count of 0 writes no row, only the blank record after the
        // loop.
        const int nb = std::min(tp::N_BAS(iph), tp::NBASIS);
        for (int j0 = 1; j0 <= nb; j0 += 9) {
          std::vector<ff::out_item> it;
          for (int j = j0; j <= std::min(nb, j0 + 8); ++j) {
            it.emplace_back("  C");
            it.emplace_back(j);
            it.emplace_back(":");
            it.emplace_back(tp::ICOMPL(j, iph));
          }
          ff::write_unit(sum, "(6X,9(A,I1,A,I1,2X))", std::span<const ff::out_item>(it));
        }
        un::write_record(sum, " ");
      }
      break;
    case description::axial:
      if (listing_on)
        write_lines(lst, {"", "", " => Magnetic moment parameters, shifts, and standard deviations", "",
                      " Atom    Mx     dMx    sMx     My     dMy    sMy     Mz     dMz    sMz      M         sM    "
                      "MPhas  dMPhas sMPhas "});
      if (summary_on)
        write_lines(sum, {"", " ==> MAGNETIC MOMENT PARAMETERS:", "",
                      "  Name   Mx    sMx    My    sMy    Mz    sMz       M    sM     MPhas   sMPhas", ""});
      break;
    case description::helix:
      if (listing_on)
        write_lines(lst, {"", "", " => Magnetic moment parameters, shifts, and standard deviations",
                      "  Atom     Mr       dMr       sMr        Mi       dMi       sMi       Chi      dChi      sChi",
                      "          Phi      dPhi      sPhi      Theta     dThet    sTheta      Phas    dPhas     sPhas"});
      if (summary_on)
        write_lines(sum, {"", "", " => Magnetic moment parameters and standard deviations",
                      " Atom       Mr        sMr       Mi       sMi       Chi       sChi",
                      "           Phi       sPhi     Theta    sTheta     Phas      sPhas"});
      break;
    case description::spherical:
      if (listing_on)
        write_lines(lst, {"", "", " => Magnetic moment parameters, shifts, and standard deviations", "",
                      " Atom     Mom     dMo     sMo      Ph      dPh     sPh     Tet      dTe     sTe    MPhas  dMPhas "
                      "sMPhas "});
      if (summary_on)
        write_lines(sum, {"", " ==> MAGNETIC MOMENT PARAMETERS:", "",
                      "  Name    Mom     sMo     Phi     sPhi     Tet     sTet     MPhas   sMPhas",
                      "          Mx      sMx      My      sMy      Mz      sMz", ""});
      break;
  }
}

// The work data of the atom being reported.
struct atom_work {
  int i = 0;
  std::string lab;
  // Indexed directly by the slot number used in XL, LP and A, so entries 0 to 5 stay unused. Slots
  // that are not refined keep the zeros set here, which is what their columns print.
  float shift[16] = {}, sigma[16] = {};
  // Appends value, shift and deviation for each slot in the given order. The value is read from XL
  // at the time of the call, so the moves and any derived components must already be in place.
  void triples(std::vector<ff::out_item>& it, std::initializer_list<int> slots) const {
    for (int s : slots) {
      it.emplace_back(tp::XL(i, s));
      it.emplace_back(shift[s]);
      it.emplace_back(sigma[s]);
    }
  }
};

// Gives the deviation in units of the last printed decimal when the caller scales it to match the
// value's field: 0.0123 beside an F7.3 value is multiplied by 1000 and prints as (12). Changing
// the decimals of a field means changing its factor.
int round_int(float x) { return crystlib::nint(x); }

// The crystal-axis components of a spherical moment (modulus, azimuth and
// polar angle in slots from..from+2) and their standard deviations from the
// covariance of the three slots.
void spherical_components(int iph, int i, int from, float m[3], float sm[3]) {
  const auto& cell = tp::cellp(iph);
  const auto& q = cell.Orth_Cr_cel;
  const double a = cell.cell(1), b = cell.cell(2), c = cell.cell(3);
  const double d2r = 3.14159265358979323846 / 180.0;
  const double rm = tp::XL(i, from), ph = tp::XL(i, from + 1) * d2r, th = tp::XL(i, from + 2) * d2r;
  const double st = std::sin(th), ct = std::cos(th), sp = std::sin(ph), cp = std::cos(ph);
  // u is the moment vector with its modulus included, while up and ut, its derivatives with
  // respect to azimuth and polar angle, leave the modulus out; it is multiplied back in when D is
  // filled.
  const double u[3] = {a * rm * st * cp, b * rm * st * sp, c * rm * ct};
  const double up[3] = {-a * st * sp, b * st * cp, 0.0};
  const double ut[3] = {a * ct * cp, b * ct * sp, -c * st};
  double D[3][3], mm[3];
  for (int j = 0; j < 3; ++j) {
    double x = 0.0, dp = 0.0, dt = 0.0;
    for (int k = 0; k < 3; ++k) {
      x += q(j + 1, k + 1) * u[k];
      dp += q(j + 1, k + 1) * up[k];
      dt += q(j + 1, k + 1) * ut[k];
    }
    mm[j] = x;
    // The components are linear in the modulus, so this derivative is simply x / rm; a vanishing
    // modulus gets 0 to avoid the division.
    D[j][0] = std::fabs(rm) < 1.0e-12 ? 0.0 : x / rm;
    // The angle slots and their variances are in degrees, hence the factor d2r in both angular
    // derivatives. For a modulus of 2, one degree of tilt moves the moment by about 2 x 0.01745 =
    // 0.035.
    D[j][1] = dp * rm * d2r;
    D[j][2] = dt * rm * d2r;
  }
  double C[3][3] = {};
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) {
      // The covariance of the slots is that of their parameters scaled by both multipliers. Pairs
      // with an unrefined slot stay 0, so a fixed angle contributes nothing.
      const int nk = tp::LP(i, from + k), nl = tp::LP(i, from + l);
      if (nk != 0 && nl != 0) C[k][l] = tp::A(i, from + k) * tp::RJAC(nk, nl) * tp::A(i, from + l);
    }
  for (int j = 0; j < 3; ++j) {
    double v = 0.0;
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) v += D[j][k] * C[k][l] * D[j][l];
    // v is the diagonal element of D C D-transposed for this component; the absolute value keeps
    // the square root real if rounding leaves it slightly negative.
    m[j] = static_cast<float>(mm[j]);
    sm[j] = static_cast<float>(std::sqrt(std::fabs(v)));
  }
}

void user_records(const atom_work& w, bool listing_on, bool summary_on) {
  if (listing_on) {
    std::vector<ff::out_item> it{ff::out_item(w.lab)};
    // Ten triples make 30 numbers, so the format ends partway through its fourth line, after the
    // three numbers of slot 15.
    w.triples(it, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    ff::write_unit(lst, "(1X,A4,9F10.6,3(/,5X,9F10.6))", std::span<const ff::out_item>(it));
  }
  if (summary_on) {
    std::vector<ff::out_item> it{ff::out_item(w.lab)};
    // The summary puts a row of values above a row of deviations, first for slots 6 to 11 and then
    // for 12 to 15; the item order has to follow the 6, 6, 4, 4 grouping of the format.
    for (int s = 6; s <= 11; ++s) it.emplace_back(tp::XL(w.i, s));
    for (int s = 6; s <= 11; ++s) it.emplace_back(w.sigma[s]);
    for (int s = 12; s <= 15; ++s) it.emplace_back(tp::XL(w.i, s));
    for (int s = 12; s <= 15; ++s) it.emplace_back(w.sigma[s]);
    ff::write_unit(sum, "(1X,A4,6(1X,F9.4),/,5X,6(1X,F9.4),/,5X,4(1X,F9.4),/,5X,4(1X,F9.4))",
                   std::span<const ff::out_item>(it));
  }
}

void helix_records(const atom_work& w, bool listing_on, bool summary_on) {
  if (listing_on) {
    std::vector<ff::out_item> it{ff::out_item(w.lab)};
    // Slot 11 has no role in the helix report, so the list jumps from 10 to the phase in slot 12.
    // The six triples fill exactly two lines of nine numbers.
    w.triples(it, {6, 7, 8, 9, 10, 12});
    ff::write_unit(lst, "(1X,A4,9F10.6,/,5X,9F10.6,/)", std::span<const ff::out_item>(it));
  }
  if (summary_on) {
    std::vector<ff::out_item> it{ff::out_item(w.lab)};
    for (int s : {6, 7, 8, 9, 10, 12}) {
      it.emplace_back(tp::XL(w.i, s));
      it.emplace_back(w.sigma[s]);
    }
    ff::write_unit(sum, "(1X,A4,6(1X,F9.4),/,5X,6(1X,F9.4),/)", std::span<const ff::out_item>(it));
  }
}

void basis_records(const atom_work& w, bool listing_on, bool summary_on) {
  if (listing_on) {
    std::vector<ff::out_item> it{ff::out_item(w.lab)};
    // Slot 12 holds the phase, so the coefficients run through 6 to 11 and continue in 13 to 15.
    // The phase is moved to the end to match the headings.
    w.triples(it, {6, 7, 8, 9, 10, 11, 13, 14, 15, 12});
    ff::write_unit(lst, "(1X,A4,9F10.6,3(/,5X,9F10.6))", std::span<const ff::out_item>(it));
  }
  if (summary_on) {
    std::vector<ff::out_item> it{ff::out_item(w.lab)};
    int c = 0;
    for (int s : {6, 7, 8, 9, 10, 11, 13, 14, 15}) {
      // The printed coefficient number is counted separately because slot and number part ways
      // after the sixth: slot 13 prints as C7.
      it.emplace_back(++c);
      it.emplace_back(tp::XL(w.i, s));
      it.emplace_back(round_int(10000.0f * w.sigma[s]));
    }
    it.emplace_back(tp::XL(w.i, 12));
    it.emplace_back(round_int(10000.0f * w.sigma[12]));
    ff::write_unit(sum,
                   "(1X,A4,3(1X,'C',I1,'=',F9.4,'(',I4,')'),/,5X,3(1X,'C',I1,'=',F9.4,'(',I4,')'),/,"
                   "5X,3(1X,'C',I1,'=',F9.4,'(',I4,')'),/,6X,'Phase/2pi=',F9.4,'(',I4,')')",
                   std::span<const ff::out_item>(it));
  }
}

void spherical_records(const atom_work& w, int iph, bool imaginary_too, bool listing_on, bool summary_on,
                       bool rpa_on) {
  const int i = w.i;
  // Interleaves values and deviations to suit the value(deviation) formats; it serves both the
  // spherical parameters and the components derived from them.
  auto groups = [&](std::vector<ff::out_item>& it, const float* v, const float* s) {
    for (int k = 0; k < 3; ++k) {
      it.emplace_back(v[k]);
      it.emplace_back(s[k]);
    }
  };
  if (listing_on) {
    std::vector<ff::out_item> it{ff::out_item(w.lab)};
    w.triples(it, {6, 7, 8, 12});
    ff::write_unit(lst, "(1X,A4,2X,3(3F8.3,1X),3F7.4)", std::span<const ff::out_item>(it));
  }
  float m[3], sm[3];
  if (summary_on) {
    const float v[3] = {tp::XL(i, 6), tp::XL(i, 7), tp::XL(i, 8)}, s[3] = {w.sigma[6], w.sigma[7], w.sigma[8]};
    std::vector<ff::out_item> it{ff::out_item(w.lab)};
    groups(it, v, s);
    it.emplace_back(tp::XL(i, 12));
    it.emplace_back(round_int(10000.0f * w.sigma[12]));
    ff::write_unit(sum, "(1X,A4,1X,3(F8.3,'(',F6.3,')',1X),2X,F7.4,'(',I4,')')", std::span<const ff::out_item>(it));
  }
  if (rpa_on) {
    ff::write_unit(rpa, "(A,A4,4F10.5)", {"SPHR ", w.lab, tp::XL(i, 6), tp::XL(i, 7), tp::XL(i, 8), tp::XL(i, 12)});
    ff::write_unit(rpa, "(A,4F10.5)", {"SIGM     ", w.sigma[6], w.sigma[7], w.sigma[8], w.sigma[12]});
  }
  if (summary_on) {
    // The summary shows the same moment a second time as crystal-axis components. The buffers m
    // and sm are filled again for the imaginary part further down, so they hold the real part only
    // up to there.
    spherical_components(iph, i, 6, m, sm);
    std::vector<ff::out_item> it;
    groups(it, m, sm);
    ff::write_unit(sum, "(6X,3(F8.3,'(',F6.3,')',1X))", std::span<const ff::out_item>(it));
  }
  if (!imaginary_too) return;
  if (listing_on) {
    std::vector<ff::out_item> it;
    w.triples(it, {9, 10, 11});
    it.emplace_back("-> Imaginary components");
    ff::write_unit(lst, "(7X,3(3F8.3,1X),A)", std::span<const ff::out_item>(it));
  }
  if (summary_on) {
    const float v[3] = {tp::XL(i, 9), tp::XL(i, 10), tp::XL(i, 11)}, s[3] = {w.sigma[9], w.sigma[10], w.sigma[11]};
    std::vector<ff::out_item> it;
    groups(it, v, s);
    it.emplace_back("-> Imag. components");
    ff::write_unit(sum, "(6X,3(F8.3,'(',F6.3,')',1X),A)", std::span<const ff::out_item>(it));
  }
  if (rpa_on) {
    // The imaginary record carries three values instead of four, because the phase in slot 12 is
    // shared by both parts and already stands on the SPHR record.
    ff::write_unit(rpa, "(A,A4,3F10.5)", {"SPHI ", w.lab, tp::XL(i, 9), tp::XL(i, 10), tp::XL(i, 11)});
    ff::write_unit(rpa, "(A,3F10.5)", {"SIGM     ", w.sigma[9], w.sigma[10], w.sigma[11]});
  }
  if (summary_on) {
    spherical_components(iph, i, 9, m, sm);
    std::vector<ff::out_item> it;
    groups(it, m, sm);
    it.emplace_back("-> Imag. components");
    ff::write_unit(sum, "(6X,3(F8.3,'(',F6.3,')',1X),A)", std::span<const ff::out_item>(it));
    un::write_record(sum, "");
  }
}

void axial_records(const atom_work& w, float ca, float cb, float cg, bool imaginary_too, bool listing_on,
                   bool summary_on, bool rpa_on) {
  const int i = w.i;
  float m = 0.0f, sm = 0.0f;
  // The real part is computed with warnings on, whatever output is enabled, so a vanishing real
  // moment is reported on the console even in a cycle that prints nothing.
  moment_length(i, 6, ca, cb, cg, true, m, sm);
  if (summary_on) {
    std::vector<ff::out_item> it{ff::out_item(w.lab)};
    for (int s = 6; s <= 8; ++s) {
      it.emplace_back(tp::XL(i, s));
      it.emplace_back(round_int(1000.0f * w.sigma[s]));
    }
    it.emplace_back(m);
    it.emplace_back(round_int(10000.0f * sm));
    it.emplace_back(tp::XL(i, 12));
    it.emplace_back(round_int(10000.0f * w.sigma[12]));
    ff::write_unit(sum, "(1X,A4,1X,3(F7.3,'(',I3,')',1X),2X,F7.4,'(',I4,')',3X,F7.4,'(',I4,')')",
                   std::span<const ff::out_item>(it));
  }
  if (rpa_on) {
    ff::write_unit(rpa, "(A,A4,5F10.5)", {"MOMR ", w.lab, tp::XL(i, 6), tp::XL(i, 7), tp::XL(i, 8), m, tp::XL(i, 12)});
    ff::write_unit(rpa, "(A,5F10.5)", {"SIGM     ", w.sigma[6], w.sigma[7], w.sigma[8], sm, w.sigma[12]});
  }
  // Real and imaginary lines share their columns: the 7X of the imaginary format takes the place
  // of the blank, label and two blanks. The phase triple from slot 12 is repeated on both lines.
  auto listing_line = [&](int from, float len, float slen, bool imaginary) {
    std::vector<ff::out_item> it;
    if (!imaginary) it.emplace_back(w.lab);
    w.triples(it, {from, from + 1, from + 2});
    it.emplace_back(len);
    it.emplace_back(slen);
    w.triples(it, {12});
    if (imaginary) it.emplace_back("-> Imaginary components");
    ff::write_unit(lst,
                   imaginary ? "(7X,3(3F7.3,1X),F8.4,1X,F8.4,1X,3F7.4,A)" : "(1X,A4,2X,3(3F7.3,1X),F8.4,1X,F8.4,1X,3F7.4)",
                   std::span<const ff::out_item>(it));
  };
  if (listing_on) listing_line(6, m, sm, false);
  if (!imaginary_too) return;
  float mi = 0.0f, smi = 0.0f;
  // Warnings are off here: an imaginary part of zero prints as zeros without a console message.
  moment_length(i, 9, ca, cb, cg, false, mi, smi);
  if (summary_on) {
    std::vector<ff::out_item> it;
    for (int s = 9; s <= 11; ++s) {
      it.emplace_back(tp::XL(i, s));
      it.emplace_back(round_int(1000.0f * w.sigma[s]));
    }
    it.emplace_back(mi);
    it.emplace_back(round_int(10000.0f * smi));
    it.emplace_back("-> Imag. components");
    ff::write_unit(sum, "(6X,3(F7.3,'(',I3,')',1X),2X,F7.4,'(',I4,')',A)", std::span<const ff::out_item>(it));
  }
  if (rpa_on) {
    ff::write_unit(rpa, "(A,A4,4F10.5)", {"MOMI ", w.lab, tp::XL(i, 9), tp::XL(i, 10), tp::XL(i, 11), mi});
    ff::write_unit(rpa, "(A,4F10.5)", {"SIGM     ", w.sigma[9], w.sigma[10], w.sigma[11], smi});
  }
  if (listing_on) listing_line(9, mi, smi, true);
}

// The soft moment constraints of phase iph, to the listing and the summary.
void moment_constraints(int iph, bool listing_on, bool summary_on) {
  // SUMACM is printed as the sum divided by n, so multiplying by n restores the full sum. With chi
  // 2, a mean of 0.5 and four constraints, SM is 4; against S2 = 100 the printed ratio is 0.04. A
  // zero S2 prints a ratio of 0 instead of dividing.
  const int n = tp::sm_used(iph);
  const float w = tp::SUMACM(iph), chi = tp::T_CHI2, s2 = tp::t_s2;
  const float smv = chi * w * static_cast<float>(n);
  for (int unit : {lst, sum}) {
    if ((unit == lst && !listing_on) || (unit == sum && !summary_on)) continue;
    write_lines(unit, {"", " => Slack Constraints(mag):"});
    ff::write_unit(unit, "(A,I2,A,G12.3,4X,A,F12.5)",
                   {"         Sum{W(Mobs-Mcal)**2}/", n, " =", w, " SM/S2 =", s2 != 0.0f ? smv / s2 : 0.0f});
    ff::write_unit(unit, "(A,G12.3)", {"    SM=Chi2*Sum{W(Mobs-Mcal)**2} =", smv});
    ff::write_unit(unit, "(A,G12.3)", {"    S2=     Sum{w(yobs-ycal)**2} =", s2});
    ff::write_unit(unit, "(A,I2,A,F10.4)", {"   Rms=Sqrt{Sum[Mobs-Mcal]**2/", n, "}=", tp::RMSM(iph)});
  }
}

}  // namespace

// Domain populations go first, then the headings, then the atoms one at a time: each atom's slots
// are moved, its dependent imaginary component is rebuilt, and only then are its records written.
// The constraints close the report. The moves happen whether or not any output is on, so the
// function must run in every cycle that applies shifts.
void mag_write(int nat, int iph, int offset, int& out_count, int spherical, bool listing_on, bool summary_on,
               std::vector<int>& param_done) {
  const int jbt = tp::JBT(iph), jb = std::abs(jbt);
  const int hel = tp::JHELIX(iph), isy = tp::ISYM(iph);
  // The refined-parameter file is written only together with the summary, and only when JCIL is
  // positive.
  const bool rpa_on = summary_on && tp::JCIL > 0;
  if (tp::MagDom_set(iph) != 0) domains(iph, out_count, listing_on, summary_on, param_done);

  // The headings follow the phase's description; the records of an atom
  // follow the tests of record_kind below.
  description head;
  // The last slot scanned for parameters. Slots 13 to 15 are moved only for the user and basis
  // descriptions; in the others a parameter number there is ignored.
  int nslots;
  if (jb == 5) {
    head = description::user;
    nslots = 15;
  } else if (spherical == 0) {
    head = isy == -2 ? description::basis : description::axial;
    nslots = isy == -2 ? 15 : 12;
  } else {
    head = hel == 2 ? description::helix : description::spherical;
    nslots = 12;
  }
  headings(head, iph, listing_on, summary_on);
  const description record_kind = jb == 5                   ? description::user
                            : hel == 2                ? description::helix
                            : jb == 1 && isy == -2    ? description::basis
                            : spherical != 0          ? description::spherical
                                                      : description::axial;

  for (int k = 1; k <= tp::N_PATT; ++k)
    if (tp::AFFpat(k) != 0 && tp::JCONTR(iph, k) == 1) {
      // The first pattern that passes both tests supplies the cell angles. If none does, the
      // choice of the previous call stays in force, or pattern 1 at the start.
      reference_pattern = k;
      break;
    }
  const double d2r = 3.14159265358979323846 / 180.0;
  auto cosd = [&](float x) { return static_cast<float>(std::cos(x * d2r)); };
  const int p = reference_pattern;
  const float ca = cosd(tp::SAVEC(iph, 4, p)), cb = cosd(tp::SAVEC(iph, 5, p)), cg = cosd(tp::SAVEC(iph, 6, p));

  for (int a = 1; a <= nat; ++a) {
    const int i = offset + a;
    // Atoms of these two kinds are passed over entirely: their slots are neither moved nor
    // reported here.
    if (tp::N_T(i) == 0 || tp::N_T(i) == 2) continue;
    const int vek = tp::IKV(i);
    bool real_vector = false;
    if (vek != 0) {
      const int nvk = tp::NVK(iph);
      int iv = std::abs(vek);
      // A negative vector number refers to the opposite vector. With NVK = -4, number -1 becomes 4
      // / 2 + 1 = 3; with a positive NVK it becomes 2. The result is checked against N_EQ before
      // it indexes the table.
      if (vek < 0) iv = nvk < 0 ? std::abs(nvk) / 2 + std::abs(vek) : std::abs(vek) + 1;
      if (iv >= 1 && iv <= tp::N_EQ) real_vector = tp::k_equiv_minus_k(iv, iph) != 0;
    }
    atom_work w;
    w.i = i;
    w.lab = crystlib::pad(tp::ATEXT(i), 4);
    for (int s = 6; s <= nslots; ++s) {
      const int n = tp::LP(i, s);
      if (n == 0) continue;
      const float f = tp::A(i, s);
      // The multiplier enters as an absolute value, so a slot tied with a negative factor has a
      // negative shift but a positive deviation.
      w.sigma[s] = std::fabs(f) * std::sqrt(std::fabs(tp::RJAC(n, n)));
      w.shift[s] = f * tp::VX(n) * tp::RELAX(1);
      // A reference into the model: the move and the angle reductions below change the stored
      // parameter itself, and register_parameter then receives the reduced value.
      float& v = tp::XL(i, s);
      move_parameter(v, w.shift[s], f, n, tp::MAXS, out_count);
      if (hel == 2) {
        // Slots 6 and 7 are kept away from zero; a tiny value of either sign becomes +0.0001. This
        // runs for each refined slot, so refining any one of them is enough to apply it to both.
        for (int m : {6, 7})
          if (std::fabs(tp::XL(i, m)) < 0.0001f) tp::XL(i, m) = 0.0001f;
        if (s >= 8 && s <= 10) v = wrap_angle(v);
      } else {
        // In the spherical description slots 6 and 9 are moduli and 12 is the phase in turns,
        // which leaves 7, 8, 10 and 11 as angles. The sign is kept: 370 becomes 10 and -370
        // becomes -10.
        if (spherical == 1 && s > 6 && s != 9 && s != 12) v = wrap_angle(v);
        if (jbt < 0 && std::fabs(tp::XL(i, 6)) < 0.001f) tp::XL(i, 6) = 0.001f;
        if (jbt == 5 && (s == 7 || s > 8)) v = wrap_angle(v);
        if (jbt != 5 && s == 12) v -= std::trunc(v);  // the phase stays within one turn
      }
      register_parameter(n, f, v, w.sigma[s], w.shift[s], param_done);
    }
    // An imaginary part is reported only when IANIS is 2 and the atom's propagation vector is not
    // equivalent to its opposite.
    const bool imaginary_too = !real_vector && tp::IANIS(iph) == 2;
    // These three kinds are finished once their records are written; the perpendicularity step
    // below applies only to axial and spherical moments.
    switch (record_kind) {
      case description::user: user_records(w, listing_on, summary_on); continue;
      case description::helix: helix_records(w, listing_on, summary_on); continue;
      case description::basis: basis_records(w, listing_on, summary_on); continue;
      default: break;
    }
    // The imaginary part perpendicular to the real part in the cell metric;
    // left as it is where no finite value exists.
    if (hel == 1 && isy != -2) {
      // Sets the product of real and imaginary parts in the cell metric to zero and solves for the
      // third imaginary component; den collects everything that multiplies it. With orthogonal
      // axes, a real part 1, 2, 2 and imaginary 2, 1 give -(2 + 2) / 2 = -2, and 2 + 2 - 4 = 0.
      if (jbt == 1 && tp::LP(i, 8) != 0) {
        const float rx = tp::XL(i, 6), ry = tp::XL(i, 7), rz = tp::XL(i, 8), ix = tp::XL(i, 9), iy = tp::XL(i, 10);
        const float den = rz + cb * rx + ca * ry;
        if (den != 0.0f)
          tp::XL(i, 11) = -(ix * rx + iy * ry + cg * (ix * ry + iy * rx) + rz * (ca * iy + cb * ix)) / den;
      } else if (jbt == -1 && tp::LP(i, 7) != 0) {
        // In spherical form the two parts are perpendicular when the cosine of their azimuth
        // difference equals minus the product of the cotangents of their polar angles. A real part
        // at 90 degrees gives a cosine of 0, so the imaginary azimuth lies 90 degrees further on.
        // A cosine beyond 1 has no solution, and the azimuth is kept.
        const float rt = tp::XL(i, 8), it = tp::XL(i, 11);
        if (std::fabs(rt - it) <= 90.0f) {
          const double sr = std::sin(rt * d2r), si = std::sin(it * d2r);
          if (sr != 0.0 && si != 0.0) {
            const double c = -(std::cos(rt * d2r) / sr) * (std::cos(it * d2r) / si);
            if (std::fabs(c) <= 1.0) tp::XL(i, 10) = tp::XL(i, 7) + static_cast<float>(std::acos(c) / d2r);
          }
        } else {
          // Polar angles more than 90 degrees apart cannot be made perpendicular by azimuth alone,
          // so the polar angle is reset as well: 90 degrees further in the same azimuth plane, for
          // example 30 and 130 become 30 and 120.
          tp::XL(i, 11) = rt + 90.0f;
          tp::XL(i, 10) = tp::XL(i, 7);
        }
      }
    }
    if (record_kind == description::spherical)
      spherical_records(w, iph, imaginary_too, listing_on, summary_on, rpa_on);
    else
      axial_records(w, ca, cb, cg, imaginary_too, listing_on, summary_on, rpa_on);
  }
  // Written once per phase, after the last atom, and only for phases that have moment constraints.
  if (tp::JMOM(iph) != 0) moment_constraints(iph, listing_on, summary_on);
}

}  // namespace engine::cycle_report
