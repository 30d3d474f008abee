// The profile parameters of a phase in a pattern at the end of a cycle: their
// shifts with the range rules, the propagation vectors, the cell rebuilt from
// the refined cell slots, and their blocks of the listing, the summary and
// the refined-parameter file.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/fortran_format_fit.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fout_cycle.h"
#include "engine/peak_shapes.h"

namespace engine::cycle_report {

namespace tp = engine::tessival_params;
namespace io = engine::tessival_inout;
namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;

namespace {

// Inside this namespace sum is the unit number of the summary, not a total, which is why
// scale_blocks calls its running totals sum_f and sum_d2.
constexpr int lst = listing_unit, sum = summary_unit, rpa = rpa_unit;

// Work vectors of the phase and pattern being processed.
float prof_shift[tp::MPAR + 1], prof_sigma[tp::MPAR + 1];
// Both arrays are indexed from 1, vector first and component second. kvec_update fills rows 1 to
// NVK(n) and the printing functions read the same rows, so anything beyond them may be left from
// another phase.
float kvec_shift[tp::N_EQ + 1][4], kvec_sigma[tp::N_EQ + 1][4];
// The new cell is indexed from 1 (three lengths, then three angles), while cell_vc below counts
// from 0. Cell parameter i therefore pairs with cell_vc[i - 1][i - 1] and with profile slot 5 + i.
float new_cell[7];
// The diagonal is printed and stored as the deviation just as it stands, with no square root
// taken, unlike the RJAC diagonal used in slot_loop.
float cell_vc[6][6];
// Preferred-orientation directions of the multi-axial model (slots 85 to 94).
constexpr int max_axes = 5;
float md_work[max_axes + 1][4];

// A warning of the range rules: the console line (with a number when given)
// and the listing record, written whatever the listing switch.
void warn(const std::string& console, const std::string& listing, int number = 0, const std::string& more = "") {
  // Zero means that no number was given, so a caller cannot show the number 0 on the console this
  // way.
  if (number != 0)
    io::message_cons(console, number, 0.0f, 1);
  else
    io::mess_cons(console);
  if (!more.empty()) io::mess_cons(more);
  un::write_record(lst, listing);
}

// The multiplier scales both the shift and the deviation that slot_loop computes, so halving it
// damps the slot from the next cycle on. The effect accumulates: a slot that breaks its rule in
// two cycles goes from 1.0 to 0.5 to 0.25.
void halve(int n, int j, int k) { tp::APAR(n, j, k) *= 0.5f; }

// Triples (value, shift, deviation) and pairs (value, deviation) of slots.
std::vector<ff::out_item> triple3(int n, int k, int j) {
  // The value is read from PAR at the time of printing, whereas shift and deviation come from the
  // work vectors. When a rule has put a value back, the row shows the corrected value beside the
  // shift that was computed for it.
  return {ff::out_item(tp::PAR(n, j, k)), ff::out_item(prof_shift[j]), ff::out_item(prof_sigma[j])};
}
// Two items go with the summary and refined-parameter formats. Passing a pair to a format written
// for triples, or the reverse, would break the column layout.
std::vector<ff::out_item> pair(int n, int k, int j) {
  return {ff::out_item(tp::PAR(n, j, k)), ff::out_item(prof_sigma[j])};
}
// The title becomes the first item when it is not empty, so the format must then start with an A
// field. With an empty title the format must start directly with blanks or numbers.
void rec(int unit, const std::string& fmt, const std::string& title, const std::vector<ff::out_item>& v) {
  std::vector<ff::out_item> it;
  if (!title.empty()) it.emplace_back(title);
  it.insert(it.end(), v.begin(), v.end());
  ff::write_unit(unit, fmt, std::span<const ff::out_item>(it));
}
// One listing row of slot j: value, shift and deviation in w columns with d
// decimals after five blanks; a value too wide for them (a shift of a
// refinement that diverges) in the exponent form of the same width.
void triple_row(int n, int k, int j, int w = 10, int d = 6) {
  // The format is built field by field because each of the three numbers may need a different
  // form: a diverging shift can switch to the exponent form while the value beside it keeps its
  // fixed decimals.
  std::string fmt = "(5X";
  for (float v : {tp::PAR(n, j, k), prof_shift[j], prof_sigma[j]}) fmt += "," + ff::fitting_real(v, w, d);
  rec(lst, fmt + ")", "", triple3(n, k, j));
}

// Applies the solution of the cycle to every profile slot of the phase. It has to run before the
// other update steps: cell_update rebuilds the cell from the shifted slots, and the printing
// functions read the shifts and deviations left here.
void slot_loop(int n, int k, int& out_count, std::vector<int>& done) {
  const float rpr = tp::RELAX(3);
  for (int j = 1; j <= tp::MPAR; ++j) {
    const int p = tp::LPAR(n, j, k);
    // A slot without a parameter number is not refined. Its shift and deviation are cleared
    // because the work vectors are shared by all phases and would otherwise show the figures of
    // the phase handled before.
    if (p == 0) {
      prof_shift[j] = prof_sigma[j] = 0.0f;
      continue;
    }
    float& v = tp::PAR(n, j, k);
    // The diagonal of RJAC serves as the variance of parameter p, and the inner fabs keeps a
    // negative diagonal from giving NaN. With a multiplier of 0.5 and a diagonal of 0.0004 the
    // deviation is 0.5 * 0.02 = 0.01.
    prof_sigma[j] = std::fabs(tp::APAR(n, j, k) * std::sqrt(std::fabs(tp::RJAC(p, p))));
    // Slots that carry the same number p move together, each in proportion to its own multiplier.
    // With VX = 0.02 and a relaxation of 0.5, a multiplier of 1 gives a shift of 0.01 and a
    // multiplier of 0.5 gives 0.005.
    const float d = tp::APAR(n, j, k) * tp::VX(p) * rpr;
    prof_shift[j] = d;
    // With limits in force, parameters numbered up to MAXS are moved by limite, and the sign rules
    // of the other branch are not applied to them. scale_rules still checks its own slots
    // afterwards, whichever branch moved them.
    if (tp::NRELL != 0 && p <= tp::MAXS) {
      limite(v, prof_shift[j], tp::APAR(n, j, k), p, out_count);
    } else {
      v += d;
      // A rule applies to slot `slot` when its new value is negative: the
      // value becomes `fixed` (or, with restore, its value before the shift),
      // the printed deviation `sig`, and the multiplier is halved.
      auto rule = [&](bool on, int slot, float sig, const char* text, float fixed, bool restore) {
        // Every rule is called for each refined slot on this branch, but acts just in the pass
        // where j is its own slot. A value of exactly zero is accepted.
        if (!on || j != slot || v >= 0.0f) return;
        prof_sigma[slot] = sig;
        warn(text, text);
        // Subtracting the shift gives back the value before this cycle: 0.3 with a shift of -0.5
        // becomes -0.2, and the rule returns it to 0.3. The stored shift is left alone, so the
        // listing still shows -0.5.
        v = restore ? v - prof_shift[slot] : fixed;
        halve(n, j, k);
      };
      // These flags decide which rules make sense, because one slot can mean different things:
      // slot 47 is a Lorentzian width for time of flight (IXUNIT of 1) and belongs to the
      // split-shape parameters elsewhere, so its sign is tested just in the first case.
      const bool pv = peak_shapes::traits(tp::NPRO(n, k)).lorentzian_x, tof = tp::IXUNIT(k) == 1, nores = tp::IRESO(k) == 0;
      rule(pv, 15, 1.0f, " WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2", 0.0001f, false);
      rule(pv, 33, 1.0f, " WARNING, parameter L_Aniso_Strain < 0, fixed to 0.00001: Multiplier divided by 2",
           0.00001f, false);
      rule(pv, 16, 1.0f, " WARNING, parameter Y < 0, fixed to 0.0001: Multiplier divided by 2", 0.0001f, false);
      rule(tof && tp::IABSCOR(k) == 4, 41, 1.0f,
           " WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier divided by 2", 0.0001f, false);
      rule(tof && nores, 47, 0.0f,
           " WARNING, Lorentzian gamma-1 < 0, fixed to previous value: Multiplier divided by 2", 0.0f, true);
      rule(tof && nores, 4, 0.0f, " WARNING, Gaussian sigma-1 < 0, fixed to previous value: Multiplier divided by 2",
           0.0f, true);
    }
    // The call comes after the rules, so the value and deviation handed over are the corrected
    // ones, while d is still the shift as first computed from the solution.
    register_parameter(p, tp::APAR(n, j, k), v, prof_sigma[j], d, done);
  }
}

// The 24 scale-factor slots of a phase with several scale factors; with
// twin domains, slots 2 onwards hold the domain fractions.
constexpr int scale_slots[24] = {1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};

// These checks look at the values themselves and not at LPAR, so a negative starting value of a
// slot that is not refined is corrected as well. They run after slot_loop so that they see the
// shifted values.
void scale_rules(int n, int k) {
  const std::string fix = " Program is fixing SCALE to 1.E-10 and dividing by 2 the multiplier of shifts";
  // Phases of this kind use the slots differently: slot 12 holds a scale factor and slots 13 to 19
  // are printed as extinction parameters. The branch therefore returns before the
  // preferred-orientation and absorption rules, which would misread them.
  if (std::abs(tp::IRF(n, k)) == 4) {
    for (int m = 1; m <= 24; ++m) {
      // The warning gives the ordinal m of the scale factor, not its slot, since the slots are not
      // consecutive: m = 6 is slot 12 and m = 7 is slot 20.
      const int j = scale_slots[m - 1];
      if (tp::PAR(n, j, k) >= 0.0f) continue;
      tp::PAR(n, j, k) = 1.0e-10f;
      halve(n, j, k);
      warn(" WARNING, Negative Scale factor number:",
           " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2", m, fix);
    }
    return;
  }
  // For a single scale factor the number shown on the console is that of the phase, unlike the
  // branch above, where it counts the scale factors. The replacement value is tiny but positive,
  // so the scale does not become exactly zero.
  if (tp::PAR(n, 1, k) < 0.0f) {
    tp::PAR(n, 1, k) = 1.0e-10f;
    halve(n, 1, k);
    warn(" WARNING, Negative Scale factor for phase:", " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2",
         n, fix);
  }
  if (tp::IXUNIT(k) == 1 && tp::PAR(n, 17, k) < 0.0f) {
    tp::PAR(n, 17, k) = 0.0001f;
    halve(n, 17, k);
    warn(" WARNING, Negative Extinction for phase:", " WARNING, Extinction <0, fixed to 0.0001: Multiplier divided by 2",
         n, " Program is fixing Extinction to 0.0001 and dividing by 2 the multiplier of shifts");
  }
  // For a shape with the Lorentzian X trait or not, the rule in slot_loop has already raised slot
  // 41 if it went negative there. This second test catches the values that were moved by limite or
  // are not refined.
  if (tp::IXUNIT(k) == 1 && tp::IABSCOR(k) == 4 && tp::PAR(n, 41, k) < 0.0f) {
    warn(" WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier divided by 2",
         " WARNING, Absorption <0, fixed to 0.0001: Multiplier divided by 2");
    tp::PAR(n, 41, k) = 0.0001f;
    halve(n, 41, k);
  }
  if (tp::PAR(n, 13, k) < 0.0f) {
    tp::PAR(n, 13, k) = 0.0f;
    halve(n, 13, k);
    const char* t = " WARNING, Pref. Or. parameter < 0, fixed to 0.0: Multiplier divided by 2";
    warn(t, t);
  }
  // Together with the test above, this keeps slot 13 within 0 to 1, as it is a fraction. A value
  // of 1.2 is cut to 1.0 and one of -0.1 is raised to 0, each time with the multiplier halved.
  if (tp::PAR(n, 13, k) > 1.0f) {
    tp::PAR(n, 13, k) = 1.0f;
    halve(n, 13, k);
    const char* t = " WARNING, Fraction Pref. Or. parameter > 1, fixed to 1.0: Multiplier divided by 2";
    warn(t, t);
  }
  // In the March-Dollase model a coefficient of 1 means no preferred orientation, so a negative
  // one is reset to that neutral value and not to zero. For other values of NORI, slot 12 is left
  // as it is.
  if (tp::NORI(k) == 1 && tp::PAR(n, 12, k) < 0.0f) {
    tp::PAR(n, 12, k) = 1.0f;
    halve(n, 12, k);
    const char* t = " WARNING, M-D Pref. Or. parameter < 0, fixed to 1.0: Multiplier divided by 2";
    warn(t, t);
  }
}

// Does for the propagation vectors what slot_loop does for the profile slots, with their own
// tables of numbers, multipliers and values (LVK, AVK, PVK). The vectors belong to the phase and
// have no pattern index.
void kvec_update(int n, int& out_count, std::vector<int>& done) {
  for (int iv = 1; iv <= tp::NVK(n); ++iv)
    for (int c = 1; c <= 3; ++c) {
      const int p = tp::LVK(n, iv, c);
      // Components that are not refined get zero shift and deviation, so that listing_kvec does
      // not print what another phase left in the shared arrays.
      if (p == 0) {
        kvec_shift[iv][c] = kvec_sigma[iv][c] = 0.0f;
        continue;
      }
      kvec_sigma[iv][c] = std::sqrt(std::fabs(tp::RJAC(p, p)));
      const float f = tp::AVK(n, iv, c);
      const float d = f * tp::VX(p) * tp::RELAX(3);
      kvec_shift[iv][c] = d;
      // The component is moved first and registered afterwards, because register_parameter is
      // given the value that PVK holds at that moment.
      move_parameter(tp::PVK(n, iv, c), d, f, p, tp::MAXS, out_count);
      register_parameter(p, f, tp::PVK(n, iv, c), kvec_sigma[iv][c], d, done);
    }
}

// Turns the shifted metric terms in the cell slots into a direct cell and refreshes everything
// that depends on it: the saved cell, the reported values, the volume and the orthogonalisation
// matrices. It needs the slots as slot_loop leaves them and prof_sigma[1] for the scale variance.
void cell_update(int n, int k) {
  float cell[6];
  engine::fcal1::direct(k, cell_vc, cell, n);
  for (int i = 1; i <= 6; ++i) new_cell[i] = cell[i - 1];
  for (int i = 4; i <= 6; ++i) {
    // Going through the metric terms and back leaves rounding noise of a few units in the last
    // place. Snapping 89.99999 to 90 and 120.00001 to 120 keeps the printed angles and the cosines
    // below clean; a real departure larger than 0.00002 degrees is kept.
    if (std::fabs(new_cell[i] - 90.0f) < 0.00002f) new_cell[i] = 90.0f;
    if (std::fabs(new_cell[i] - 120.0f) < 0.00002f) new_cell[i] = 120.0f;
  }
  for (int i = 1; i <= 6; ++i) {
    // The shifts that slot_loop left in slots 6 to 11 refer to the metric terms, so they are
    // replaced by the change of the direct cell: 5.4310 going to 5.4312 is listed as 0.0002. The
    // difference must be taken before SAVEC is overwritten on the next line.
    prof_shift[5 + i] = new_cell[i] - tp::SAVEC(n, i, k);
    tp::SAVEC(n, i, k) = new_cell[i];
  }
  const int laue = tp::NUMSPG(n);
  // In these classes just slots 6 and 8 are looked at, for a and c. In the other classes each of
  // the six slots with a parameter number passes its direct value on, and if several share one
  // number the last write stands.
  if (laue >= 8 && laue <= 12) {
    // Hexagonal and trigonal axes: a and c carry the two refined metric
    // terms; their deviations are those of the direct cell, like the values
    // (the deviation of the metric term itself is about a^3 smaller).
    if (const int p = tp::LPAR(n, 6, k)) {
      tp::VALX(p) = new_cell[1];
      tp::SVALX(p) = cell_vc[0][0];
    }
    if (const int p = tp::LPAR(n, 8, k)) {
      tp::VALX(p) = new_cell[3];
      tp::SVALX(p) = cell_vc[2][2];
    }
  } else {
    for (int i = 1; i <= 6; ++i)
      if (const int p = tp::LPAR(n, 5 + i, k)) {
        tp::VALX(p) = new_cell[i];
        tp::SVALX(p) = cell_vc[i - 1][i - 1];
      }
  }
  const double d2r = 3.14159265358979323846 / 180.0;
  const float ca = static_cast<float>(std::cos(new_cell[4] * d2r)), cb = static_cast<float>(std::cos(new_cell[5] * d2r)),
              cg = static_cast<float>(std::cos(new_cell[6] * d2r));
  // This is the general triclinic volume formula. With three right angles the root is 1 and v is
  // a*b*c; with gamma = 120 its cosine is -0.5 and the root becomes sqrt(0.75), about 0.866.
  const float v =
      new_cell[1] * new_cell[2] * new_cell[3] * std::sqrt(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg);
  tp::VOLUM(1, n, k) = v;
  // The volume's variance from the covariance of the metric coefficients,
  // so that the correlations of tied lengths (a = b = c of a cubic cell) and
  // the angles count.
  float metric_vc[6][6], metric[6];
  engine::fcal1::metric_covariance(k, metric_vc, metric, n);
  const float sv = engine::fcal1::volume_deviation(metric_vc, metric);
  // The second and third entries hold variances, not deviations: a volume deviation of 0.02 is
  // stored as 0.0004. The third is the variance of the scale factor in slot 1, kept beside the
  // volume.
  tp::VOLUM(2, n, k) = sv * sv;
  tp::VOLUM(3, n, k) = prof_sigma[1] * prof_sigma[1];
  // The reference makes set_crystal_cell update the stored cell of the phase in place. All the
  // matrices below are copied from this record, so they must follow the call, or they would
  // describe the cell of the cycle before.
  auto& rec = tp::cellp(n);
  crystlib::crystal_types::set_crystal_cell({new_cell[1], new_cell[2], new_cell[3]},
                                            {new_cell[4], new_cell[5], new_cell[6]}, rec, "A");
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      tp::CMAT(i, j, n) = rec.Cr_Orth_cel(i, j);
      tp::FMAT(i, j, n) = rec.Orth_Cr_cel(i, j);
      // The swapped indices make CTMAT the transpose of FMAT. The three arrays and the phase_
      // matrices below have to be refreshed together to describe one and the same cell.
      tp::CTMAT(i, j, n) = rec.Orth_Cr_cel(j, i);
    }
  // The rigid groups and oriented objects of the next cycle are placed with
  // the refined cell, not with the one the job started from.
  tp::phase_cr_orth(n) = rec.Cr_Orth_cel;
  tp::phase_orth_cr(n) = rec.Orth_Cr_cel;
  tp::phase_orth_cr_t(n) = crystlib::transpose(rec.Orth_Cr_cel);
}

// The multi-axial March-Dollase rules: r kept within 0..3 and each fraction
// within 0..1 (else back to the value before the shift, multiplier halved),
// the last fraction derived from the others, all reset to 1/naxes when it
// is negative. md_work keeps r, its deviation, the fraction and its
// deviation of every direction as the blocks print them.
void march_dollase(int n, int k) {
  const int na = std::min(tp::Naxes(n, k), max_axes);
  for (int i = 1; i <= na; ++i) {
    // Each direction uses two neighbouring slots, r in the odd one and the fraction in the even
    // one: direction 1 has slots 85 and 86, direction 5 has 93 and 94. More than five directions
    // would run past this range, hence the cap on na.
    const int jr = 83 + 2 * i, jf = 84 + 2 * i;
    const float r = tp::PAR(n, jr, k), f = tp::PAR(n, jf, k);
    md_work[i][0] = r;
    md_work[i][1] = prof_sigma[jr];
    md_work[i][2] = f;
    md_work[i][3] = prof_sigma[jf];
    if (r < 0.0f || r > 3.0f) {
      const char* t = " WARNING, March-Dollase parameter diverging, fixed to previous value: Multiplier divided by 2";
      warn(t, t);
      // Taking the shift off returns r to its value before this cycle. This relies on prof_shift
      // still holding the shift that was applied to the slot, so nothing may overwrite that entry
      // between slot_loop and here.
      tp::PAR(n, jr, k) -= prof_shift[jr];
      halve(n, jr, k);
    }
    if (f < 0.0f || f > 1.0f) {
      const char* t =
          " WARNING, Multi-axial MD fraction parameter diverging, fixed to previous value: Multiplier divided by 2";
      warn(t, t);
      tp::PAR(n, jf, k) -= prof_shift[jf];
      halve(n, jf, k);
    }
  }
  float others = 0.0f;
  for (int i = 1; i < na; ++i) others += md_work[i][2];
  // Just the first na - 1 fractions are independent. With three directions and fractions of 0.5
  // and 0.3 the last becomes 0.2, whatever its slot held; with a single direction the loop does
  // not run and the fraction is 1.
  const float last = 1.0f - others;
  md_work[na][2] = last;
  tp::PAR(n, 84 + 2 * na, k) = last;
  if (last < 0.0f) {
    const char* t = " WARNING, Inconsistent Multi-axial MD fraction parameters, fixing all to 1.0/naxes";
    warn(t, t);
    // A sum above 1 leaves a negative remainder: 0.7 and 0.6 would give -0.3. All the slots then
    // restart from equal shares, 1/3 each for three directions, which add up to 1 again.
    for (int i = 1; i <= na; ++i) tp::PAR(n, 84 + 2 * i, k) = 1.0f / static_cast<float>(na);
  }
}

// Blocks of a phase with several scale factors or twin domains and its
// extinction parameters; triple: the listing form, else the summary form.
void scale_blocks(int n, int k, int unit, bool triple) {
  const char* one = triple ? "(5X,3F16.6)" : "(5X,2F16.6)";
  // The same flag selects both the format and the items, so a row has three numbers for the
  // listing and two for the summary.
  auto values = [&](int j) { return triple ? triple3(n, k, j) : pair(n, k, j); };
  auto group = [&](const char* title, const int* slots, int count) {
    un::write_record(unit, "");
    un::write_record(unit, title);
    for (int m = 0; m < count; ++m) rec(unit, one, "", values(slots[m]));
    un::write_record(unit, "");
  };
  const int nd = tp::N_domains(n);
  if (!triple) {
    un::write_record(unit, "");
    un::write_record(unit, " ==> OVERALL PARAMETERS:");
    un::write_record(unit, "");
    un::write_record(unit, "");
  }
  if (nd == 0) {
    static const char* titles[] = {" => Scale factors ( 1: 6): ", " => Scale factors ( 7:12): ",
                                   " => Scale factors (13:18): ", " => Scale factors (19:24): "};
    const int ns = tp::NUM_SCALE(n);
    for (int g = 0; g < 4; ++g)
      if (g == 0 || ns > 6 * g) group(titles[g], scale_slots + 6 * g, 6);
  } else {
    // Fractions 1 .. nd-1 from their slots; the last completes 1.
    float frac[25] = {}, dev[25] = {}, sum_f = 0.0f, sum_d2 = 0.0f;
    // Entry i of scale_slots is the slot of fraction i, as entry 0 is the scale factor itself:
    // fraction 1 is in slot 2 and fraction 6 in slot 20. The bound of 23 keeps the index inside
    // the table.
    for (int i = 1; i < nd && i <= 23; ++i) {
      frac[i] = tp::PAR(n, scale_slots[i], k);
      dev[i] = prof_sigma[scale_slots[i]];
      sum_f += frac[i];
      sum_d2 += dev[i] * dev[i];
    }
    const int last = std::min(nd, 24);
    frac[last] = 1.0f - sum_f;
    // The deviations are added in quadrature, which treats the fractions as uncorrelated. For
    // three domains with 0.5 +/- 0.03 and 0.3 +/- 0.04, the last is 0.2 +/- 0.05.
    dev[last] = std::sqrt(sum_d2);
    un::write_record(unit, "");
    rec(unit, triple ? "(A,3F16.6)" : "(A,2F16.6)", triple ? " => Scale factor : " : " => Scale factor           : ",
        values(1));
    un::write_record(unit, "");
    if (triple) {
      static const char* titles[] = {" => Domain Fractions ( 1: 5): ", " => Domain Fractions ( 6:11): ",
                                     " => Domain Fractions (12:17): ", " => Domain Fractions (18:23): "};
      // The first group has five rows because entry 0 of the table is the scale factor, already
      // printed above. Later groups start at entry 6 * g: with nd = 7 the independent fractions
      // run to 6, so the second group is needed, while nd = 6 does without it.
      group(titles[0], scale_slots + 1, 5);
      for (int g = 1; g < 4; ++g)
        if (nd > 6 * g) group(titles[g], scale_slots + 6 * g, 6);
      // The last fraction is calculated and not read from a slot, so it has a value and a
      // deviation but no shift, even in the listing.
      ff::write_unit(unit, "(A,I2,A,2F16.6)", {" => Domain Fraction  ( ", nd, "): ", frac[last], dev[last]});
      un::write_record(unit, "");
    } else {
      for (int i = 1; i <= last; ++i)
        ff::write_unit(unit, "(A,I2,A,2F16.6)", {" => Domain fraction ( ", i, "):  ", frac[i], dev[i]});
    }
  }
  un::write_record(unit, "");
  un::write_record(unit, triple ? " => Extinction Parameters: " : " => Extinction parameters: ");
  for (int j = 13; j <= 19; ++j) rec(unit, one, "", values(j));
  un::write_record(unit, "");
  if (triple) {
    un::write_record(unit, "");
    un::write_record(unit, " => Lambda/2 param: ");
    rec(unit, one, "", values(35));
    un::write_record(unit, "");
    un::write_record(unit, "");
  }
}

// ---------------------------------------------------------------- blocks

void listing_main(int n, int k) {
  // The time-of-flight flag changes the titles but mostly not the slots: the same numbers are
  // widths, shape terms or sizes under one name or the other. A new slot must be given both titles
  // here and in summary_blocks.
  const bool tof = tp::IXUNIT(k) == 1;
  const bool strain = tp::ISTR(n) == 0;
  un::write_record(lst, "");
  std::vector<ff::out_item> t = triple3(n, k, 1);
  rec(lst, "(A,3F16.9)", " => Overall scale factor: ", t);
  rec(lst, "(A,3F10.6)", tof ? " => T.O.F. extinct. parameter : " : " => Eta(p-Voigt) or m(Pearson VII): ",
      triple3(n, k, 17));
  rec(lst, "(A,3F10.6)", " => Overall tem. factor: ", triple3(n, k, 2));
  un::write_record(lst, tof ? " => T.O.F. FWHM: sig2,sig1,sig0: " : " => Halfwidth parameters: ");
  for (int j = 3; j <= 5; ++j) triple_row(n, k, j);
  un::write_record(lst, " => Cell parameters: ");
  // The cell rows take their values from new_cell and not from PAR, because slots 6 to 11 hold
  // metric terms. The shift column works since cell_update has replaced those entries with changes
  // of the direct cell.
  for (int i = 1; i <= 6; ++i)
    ff::write_unit(lst, "(4X,3F11.6)", {new_cell[i], prof_shift[5 + i], cell_vc[i - 1][i - 1]});
  un::write_record(lst, " => Preferred orientation: ");
  for (int j : {12, 13}) triple_row(n, k, j);
  un::write_record(lst, tof ? " => T.O.F. shape a0,b0,a1,b1/kappa: " : " => Asymmetry parameters: ");
  for (int j : {14, 35, 36, 37}) triple_row(n, k, j);
  un::write_record(lst, tof ? " => Xtof and Ytof parameters: " : " => X and Y parameters: ");
  for (int j : {15, 16}) triple_row(n, k, j);
  // When ISTR is not zero, slots 18 onwards no longer hold the three plain strain terms. For ISTR
  // of 1, 3 and 4 microstructure_blocks prints them under the titles of their own model.
  if (strain) {
    un::write_record(lst, tof ? " => Strain parameters s2,s1,s0: " : " => Strain parameters: ");
    for (int j : {18, 19, 20}) triple_row(n, k, j);
  }
  un::write_record(lst, tof ? " => Size   parameters z1,z0: " : " => Size   parameters (G,L): ");
  for (int j : {34, 51}) triple_row(n, k, j);
  if (!strain) return;  // M3 and M4 end here
  if (peak_shapes::traits(tp::NPRO(n, k)).split) {
    un::write_record(lst, " => SPLIT PV PARAMS. (UR,VR,WR,ET0R,XR): ");
    for (int j = 46; j <= 50; ++j) triple_row(n, k, j);
  }
  // Slots 46 to 49 are printed here as Lorentzian widths and LSTR, while a split shape uses 46 to
  // 50 for the parameters of its second side.
  if (tof) {
    un::write_record(lst, "");
    un::write_record(lst, " => T.O.F. FWHM: GAM2,GAM1,GAM0: ");
    for (int j = 46; j <= 48; ++j) triple_row(n, k, j);
    un::write_record(lst, " => STRAIN PARAMETER  LSTR : ");
    triple_row(n, k, 49);
    un::write_record(lst, "");
  }
}

void listing_extra(int n, int k) {
  if (tp::IUVW(k) == 1) {
    un::write_record(lst, " => U,V,W for Lambda(2): ");
    for (int j = 43; j <= 45; ++j) triple_row(n, k, j, 8, 5);
  }
  if (peak_shapes::traits(tp::NPRO(n, k)).items_41_42_listed) {
    un::write_record(lst, tp::IXUNIT(k) == 1 ? " => Absorption parameters: " : " => Further shape parameters: ");
    for (int j = 41; j <= 42; ++j) triple_row(n, k, j);
  }
}

// Each of the three results is 40 characters wide, so the records that end with this text keep the
// same length whichever case applies.
std::string kvec_text(int n, int iv, bool summary) {
  if (std::abs(tp::JBT(n)) == 5) return std::string(40, ' ');
  if (tp::k_equiv_minus_k(iv, n) == 0) return "K non-equivalent to -K (1/2 * Fourier_C)";
  return crystlib::pad(summary ? " K equivalent to -K" : "K equivalent to -K", 40);
}

void listing_kvec(int n) {
  for (int iv = 1; iv <= tp::NVK(n); ++iv) {
    std::vector<ff::out_item> it{ff::out_item(" => Propagation Vector"), ff::out_item(iv), ff::out_item(" [K]=")};
    // Nine numbers per vector are laid out component by component, as value, shift and deviation,
    // which is the grouping the format 3(3F8.4,1X) expects.
    for (int c = 1; c <= 3; ++c) {
      it.emplace_back(tp::PVK(n, iv, c));
      it.emplace_back(kvec_shift[iv][c]);
      it.emplace_back(kvec_sigma[iv][c]);
    }
    ff::write_unit(lst, "(A,I3,A,3(3F8.4,1X))", std::span<const ff::out_item>(it));
    un::write_record(lst, " -> " + kvec_text(n, iv, false));
  }
}

// One .rpa line: the key, then each slot's value and deviation in w columns
// with d decimals (a value too wide for them in the exponent form of the
// same width).
void rpa_values(const std::string& key, int w, int d, int n, int k, std::initializer_list<int> slots) {
  std::vector<ff::out_item> it{ff::out_item(key)};
  std::string fmt = "(A";
  for (int j : slots) {
    for (float v : {tp::PAR(n, j, k), prof_sigma[j]}) {
      it.emplace_back(v);
      fmt += "," + ff::fitting_real(v, w, d);
    }
  }
  ff::write_unit(rpa, fmt + ")", std::span<const ff::out_item>(it));
}

// The summary and the refined-parameter file are written side by side. The order of the keyed rpa
// records follows the calls here, so moving a block also moves its record in that file.
void summary_blocks(int n, int k, bool rpa_on) {
  const bool tof = tp::IXUNIT(k) == 1;
  un::write_record(sum, "");
  un::write_record(sum, " => Cell parameters      :");
  for (int i = 1; i <= 6; ++i) ff::write_unit(sum, "(27X,2F10.5)", {new_cell[i], cell_vc[i - 1][i - 1]});
  un::write_record(sum, " ");
  if (rpa_on) {
    ff::write_unit(rpa, "(A,6F10.5)",
                   {"CELL ", new_cell[1], new_cell[2], new_cell[3], new_cell[4], new_cell[5], new_cell[6]});
    ff::write_unit(rpa, "(A,6F10.5)",
                   {"SIGM ", cell_vc[0][0], cell_vc[1][1], cell_vc[2][2], cell_vc[3][3], cell_vc[4][4], cell_vc[5][5]});
    // The number of vectors is written even when it is zero, ahead of the VECK records, each of
    // which is followed by a SIGM record with its deviations.
    ff::write_unit(rpa, "(A,I5)", {"NNVK ", tp::NVK(n)});
  }
  if (tp::NVK(n) != 0) {
    un::write_record(sum, "");
    un::write_record(sum, " => Propagation vectors [K]:");
    un::write_record(sum, "");
    for (int iv = 1; iv <= tp::NVK(n); ++iv) {
      ff::write_unit(sum, "(I5,3F10.5,A,A)",
                     {iv, tp::PVK(n, iv, 1), tp::PVK(n, iv, 2), tp::PVK(n, iv, 3), " ->", kvec_text(n, iv, true)});
      ff::write_unit(sum, "(5X,3F10.5)", {kvec_sigma[iv][1], kvec_sigma[iv][2], kvec_sigma[iv][3]});
      if (rpa_on) {
        ff::write_unit(rpa, "(A,I2,3F10.5)", {"VECK", iv, tp::PVK(n, iv, 1), tp::PVK(n, iv, 2), tp::PVK(n, iv, 3)});
        ff::write_unit(rpa, "(A,3F10.5)", {"SIGM ", kvec_sigma[iv][1], kvec_sigma[iv][2], kvec_sigma[iv][3]});
      }
    }
    un::write_record(sum, " ");
  }
  rec(sum, "(A,2F16.9)", tof ? " => Overall scale factor : " : " => overall scale factor : ", pair(n, k, 1));
  rec(sum, "(A,2F10.5)", tof ? " => T.O.F. extinction    : " : " => Eta(p-v) or m(p-vii) : ", pair(n, k, 17));
  rec(sum, "(A,2F10.5)", " => Overall tem. factor  : ", pair(n, k, 2));
  rec(sum, "(A,2F10.5)", tof ? " => T.O.F. FWHM sig-2,1,0: " : " => Halfwidth parameters : ", pair(n, k, 3));
  for (int j : {4, 5}) rec(sum, "(27X,2F10.5)", "", pair(n, k, j));
  rec(sum, "(A,2F10.5)", " => Preferred orientation: ", pair(n, k, 12));
  rec(sum, "(27X,2F10.5)", "", pair(n, k, 13));
  rec(sum, "(A,2F10.5)", tof ? " => T.O.F.   a0,b0,a1,b1 : " : " => Asymmetry parameters : ", pair(n, k, 14));
  for (int j : {35, 36, 37}) rec(sum, "(27X,2F10.5)", "", pair(n, k, j));
  rec(sum, "(A,2F10.5)", tof ? " => Xtof and ytof params : " : " => X and y parameters   : ", pair(n, k, 15));
  rec(sum, "(27X,2F10.5)", "", pair(n, k, 16));
  if (tp::ISTR(n) == 0) {
    rec(sum, "(A,2F10.5)", tof ? " => Strain par. s2,s1,s0 : " : " => Strain parameters    : ", pair(n, k, 18));
    for (int j : {19, 20}) rec(sum, "(27X,2F10.5)", "", pair(n, k, j));
  }
  rec(sum, "(A,2F10.5)", tof ? " => Size parameters z1,z0: " : " => Size parameters (G,L): ", pair(n, k, 34));
  rec(sum, "(27X,2F10.5)", "", pair(n, k, 51));
  if (peak_shapes::traits(tp::NPRO(n, k)).split && tp::ISTR(n) == 0) {
    un::write_record(sum, " => Split PV parameters (Ur,Vr,Wr,ETAr0,Xr): ");
    for (int j = 46; j <= 50; ++j) rec(sum, "(27X,2F10.5)", "", pair(n, k, j));
  }
  if (tof && tp::ISTR(n) == 0) {
    un::write_record(sum, "");
    rec(sum, "(A,2F10.5)", " => T.O.F. FWHM gam-2,1,0: ", pair(n, k, 46));
    for (int j : {47, 48}) rec(sum, "(27X,2F10.5)", "", pair(n, k, j));
    rec(sum, "(A,2F10.5)", " => Strain parameter LSTR: ", pair(n, k, 49));
  }
  if (rpa_on) {
    rpa_values("SCAL ", 14, 9, n, k, {1});
    rpa_values("SHAP ", 9, 5, n, k, {17});
    rpa_values("BOVE ", 9, 4, n, k, {2});
    rpa_values("HUVW ", 9, 4, n, k, {3, 4, 5});
    rpa_values("PREF ", 9, 4, n, k, {12, 13});
    rpa_values("ASYM ", 9, 4, n, k, {14, 35, 36, 37});
    rpa_values("XYPA ", 9, 4, n, k, {15, 16});
    // With a strain or size model in use the STRA record is just the bare key. The coefficients
    // then follow in the GSTR records that microstructure_blocks writes for ISTR of 1 or 3.
    if (tp::ISTR(n) == 0) {
      rpa_values("STRA ", 9, 4, n, k, {18, 19, 20});
      rpa_values("SIZE ", 9, 4, n, k, {34, 51});
    } else {
      un::write_record(rpa, "STRA ");
    }
  }
  if (tp::IUVW(k) == 1) {
    un::write_record(sum, " => U,V,W for Lambda(2)  : ");
    for (int j = 43; j <= 45; ++j) rec(sum, "(27X,2F10.5)", "", pair(n, k, j));
    un::write_record(sum, "");
    un::write_record(sum, "");
  }
  if (peak_shapes::traits(tp::NPRO(n, k)).items_41_42_listed) {
    un::write_record(sum, "");
    un::write_record(sum, tof ? " => Absorption parameters: " : " => Add. shape parameters: ");
    for (int j = 41; j <= 42; ++j) rec(sum, "(27X,2F10.5)", "", pair(n, k, j));
    un::write_record(sum, "");
    un::write_record(sum, "");
  }
}

// One header record and the slots of its value record.
struct slot_row {
  const char* header;
  int from, to;
};

// The triples of slots from..to on one listing record: 1X, then each triple
// and 1X; wide is the width of the fields.
void triples_record(int n, int k, int from, int to, const char* field) {
  // The repeat count comes from the slot range: slots 64 to 67 with F8.4 give the format
  // (1X,4(3F8.4,1X)), which fits exactly the twelve numbers collected.
  std::vector<ff::out_item> it;
  for (int j = from; j <= to; ++j) {
    const auto t = triple3(n, k, j);
    it.insert(it.end(), t.begin(), t.end());
  }
  const std::string fmt = "(1X," + std::to_string(to - from + 1) + "(3" + field + ",1X))";
  ff::write_unit(lst, fmt, std::span<const ff::out_item>(it));
}

// The values (or the deviations) of slots from..to on one record.
void values_record(int unit, int n, int k, int from, int to, const char* fmt, bool sigmas) {
  // Values and deviations go on separate records, so callers use this twice with the same range
  // and format, first with sigmas false and then true.
  std::vector<ff::out_item> it;
  for (int j = from; j <= to; ++j) it.emplace_back(sigmas ? prof_sigma[j] : tp::PAR(n, j, k));
  ff::write_unit(unit, fmt, std::span<const ff::out_item>(it));
}

// The second- and fourth-order shift coefficients of the Laue class of
// model mods (101 to 114, -102), slots 64 to 84.
std::vector<slot_row> shift_coefficient_rows(int mods) {
  const char* d4a = " =>        D4_400                   D4_040                   D4_004                   D4_220                     D4_202 ";
  const char* d2_4 = " =>        D2_200              D2_002";
  // The slot range of each row must hold as many slots as its header has names. Second-order terms
  // start at slot 64 and fourth-order ones at slot 70 in every class, so slots between the two
  // groups stay unused in classes with fewer terms.
  switch (mods) {
    case 101:
      return {{" =>        D2_200              D2_020              D2_002              D2_011              D2_101              D2_110", 64, 69},
              {d4a, 70, 74},
              {" =>        D4_022                   D4_211                   D4_121                   D4_112                     D4_310", 75, 79},
              {" =>        D4_301                   D4_130                   D4_103                   D4_013                     D4_031", 80, 84}};
    case 102:
      return {{" =>        D2_200              D2_020              D2_002              D2_101", 64, 67},
              {d4a, 70, 74},
              {" =>        D4_022                   D4_121                   D4_301                   D4_103", 75, 78}};
    case -102:
      return {{" =>        D2_200              D2_020              D2_002              D2_110", 64, 67},
              {d4a, 70, 74},
              {" =>        D4_022                   D4_112                   D4_310                   D4_130", 75, 78}};
    case 103:
      return {{" =>        D2_200              D2_020              D2_002", 64, 66}, {d4a, 70, 74},
              {" =>        D4_022                 ", 75, 75}};
    case 104:
    case 105:
      return {{d2_4, 64, 65}, {" =>        D4_400                   D4_004                   D4_220                     D4_202 ", 70, 73}};
    case 106:
    case 107:
      return {{d2_4, 64, 65}, {" =>        D4_400                   D4_004                   D4_112                    D4_211 ", 70, 73}};
    case 108: case 109: case 110: case 111: case 112:
      return {{d2_4, 64, 65}, {" =>        D4_400                   D4_004                   D4_112", 70, 72}};
    case 113:
    case 114:
      return {{" =>        D2_200", 64, 64}, {" =>        D4_400                   D4_220", 70, 71}};
    default:
      // An unknown model gives no rows, so the caller prints its title with nothing beneath it.
      return {};
  }
}

// The rows of the S_HKL strain coefficients of strain model m: listing
// header, summary header, slots.
struct strain_row {
  const char *listing, *summary;
  int from, to;
};
std::vector<strain_row> strain_rows(int m) {
  const strain_row first = {
      " =>         S_400                    S_040                    S_004                    S_220                      S_202 ",
      " =>  S_400     S_040     S_004     S_220     S_202 ", 18, 22};
  // Unlike the shift coefficients, the strain coefficients fill their slots without gaps from 18
  // on: 15 of them up to slot 32 for model 1, and two, in slots 18 and 19, for models 13 and 14.
  // Models 2 and -2 share the slots but give slots 24 to 26 different meanings.
  switch (m) {
    case 1:
      return {first,
              {" =>         S_022                    S_211                    S_121                    S_112                      S_310",
               " =>  S_022     S_211     S_121     S_112     S_310", 23, 27},
              {" =>         S_301                    S_130                    S_103                    S_013                      S_031",
               " =>  S_301     S_130     S_103     S_013     S_031", 28, 32}};
    case 2:
      return {first,
              {" =>         S_022                    S_121                    S_301                    S_103",
               " =>  S_022     S_121     S_301     S_103", 23, 26}};
    case -2:
      return {first,
              {" =>         S_022                    S_112                    S_310                    S_130",
               " =>  S_022     S_112     S_310     S_130", 23, 26}};
    case 3:
      return {{" =>         S_400                    S_040                    S_004                    S_220                      "
               "S_202                   S_022",
               " =>  S_400     S_040     S_004     S_220     S_202     S_022", 18, 23}};
    case 4:
    case 5:
      return {{" =>         S_400                    S_004                    S_220                    S_202",
               " =>  S_400     S_004     S_220     S_202", 18, 21}};
    case 6:
    case 7:
      return {{" =>         S_400                    S_004                    S_112                    S_211",
               " =>  S_400     S_004     S_112     S_211", 18, 21}};
    case 8: case 9: case 10: case 11: case 12:
      return {{" =>         S_400                    S_004                    S_112", " =>  S_400     S_004     S_112", 18, 20}};
    case 13:
    case 14:
      return {{" =>         S_400                    S_220", " =>  S_400     S_220", 18, 19}};
    default:
      return {};
  }
}

// A pair GSTR / SIGM of the strain slots from..to.
void strain_record(int n, int k, int from, int to) {
  // The two records are built in step so that each deviation stands in the column of its value.
  // The format has room for six numbers, which is the longest row strain_rows returns.
  std::vector<ff::out_item> v{ff::out_item("GSTR ")}, e{ff::out_item("SIGM ")};
  for (int j = from; j <= to; ++j) {
    v.emplace_back(tp::PAR(n, j, k));
    e.emplace_back(prof_sigma[j]);
  }
  ff::write_unit(rpa, "(A,6F10.5)", std::span<const ff::out_item>(v));
  ff::write_unit(rpa, "(A,6F10.5)", std::span<const ff::out_item>(e));
}

// A condition n1 H + n2 K + n3 L = n4 n +/- n5 of conds(., i, n) with the
// triple (listing) or the pair (summary) of its parameter.
void condition_record(int unit, const tp::iarray<3>& conds, int i, int n, const char* what,
                      const std::vector<ff::out_item>& v, bool triple) {
  std::vector<ff::out_item> it;
  static const char* texts[] = {"H + ", "K + ", "L = ", "n +/- "};
  // Each integer is followed by its text, the fifth by the caller's label. The values 1, 1, 0, 2,
  // 0 read as 1H + 1K + 0L = 2n +/- 0, followed by the label and the numbers of the parameter.
  for (int c = 1; c <= 5; ++c) {
    it.emplace_back(conds(c, i, n));
    it.emplace_back(c <= 4 ? texts[c - 1] : what);
  }
  it.insert(it.end(), v.begin(), v.end());
  ff::write_unit(unit, triple ? "(3X,5(I3,A),3F12.5)" : "(3X,5(I3,A),2F12.5)", std::span<const ff::out_item>(it));
}

// The additional and hkl-dependent shift parameters (ModS 1, 2, -2 to -10)
// and the shift coefficients of the Laue classes (101 to 114, -102).
void shift_blocks(int n, int k, bool listing_on, bool summary_on) {
  const int mods = tp::ISHIF(n);
  // A negative model number also gives the number of conditions: -3 prints three records, with
  // their parameters in slots 64 to 66.
  const bool hkl = mods >= -10 && mods <= -2;
  if (listing_on) {
    write_lines(lst, {"", "", " => Additional Shift Parameters", ""});
    if (mods == 1 || mods == 2) {
      un::write_record(lst, "    Shift1   delta   Sigma   Shift2   delta   Sigma   Shift3   delta   Sigma ");
      triples_record(n, k, 38, 40, "F8.4");
    } else if (hkl) {
      for (int i = 1; i <= -mods; ++i) condition_record(lst, tp::SHFT, i, n, "   Shift-param:", triple3(n, k, 63 + i), true);
    } else {
      bool first = true;
      for (const slot_row& r : shift_coefficient_rows(mods)) {
        un::write_record(lst, r.header);
        // The first row of class 101 carries six triples, more than any other row here, so it gets
        // narrower fields: 1 + 6 * 22 = 133 columns in place of 151 with F8.4.
        triples_record(n, k, r.from, r.to, mods == 101 && first ? "F7.3" : "F8.4");
        first = false;
      }
    }
    write_lines(lst, {"", "", ""});
  }
  if (summary_on) {
    write_lines(sum, {"", " => Additional Shift Parameters", ""});
    if (mods == 1 || mods == 2) {
      ff::write_unit(sum, "(22X,A)", {" Shift1    Shift2    Shift3"});
      values_record(sum, n, k, 38, 40, "(22X,3F10.5)", false);
      values_record(sum, n, k, 38, 40, "(22X,3F10.5)", true);
    } else if (hkl) {
      for (int i = 1; i <= -mods; ++i) condition_record(sum, tp::SHFT, i, n, "   Shift-param:", pair(n, k, 63 + i), false);
    }
  }
}

// The blocks of the microstructure models of phase n in pattern k, in their
// order: shifts, additional strain, hkl-dependent, harmonic or quadratic
// size, strain, anisotropic-strain mixing, generalized size, further (TLS)
// parameters and special reflections.
void microstructure_blocks(int n, int k, bool listing_on, bool summary_on, bool rpa_on) {
  if (tp::JSOL(n) != 0) shift_blocks(n, k, listing_on, summary_on);
  const int str = tp::ISTR(n), strain_model = tp::ISMO(n), size_model = tp::ISI(n);
  if (strain_model > 8 && str == 0) {
    if (listing_on) {
      write_lines(lst, {"", "", " => Additional strain parameters:", "", ""});
      triples_record(n, k, 21, 25, "F8.2");
      write_lines(lst, {"", "", ""});
    }
    if (summary_on) {
      write_lines(sum, {"", " => Additional strain parameters ==>", ""});
      values_record(sum, n, k, 21, 25, "(5F10.5)", false);
      values_record(sum, n, k, 21, 25, "(5F10.5)", true);
    }
  }
  // As with the shifts, the negated model is the number of conditions. Their parameters start at
  // slot 51, so -9 uses slots 51 to 59.
  if (size_model >= -9 && size_model <= -2) {
    for (int unit : {lst, sum}) {
      if ((unit == lst && !listing_on) || (unit == sum && !summary_on)) continue;
      write_lines(unit, {"", " => Size-broadening parameters + hkl-conditions:"});
      for (int i = 1; i <= -size_model; ++i)
        condition_record(unit, tp::SIZT, i, n, "   Size-param:", unit == lst ? triple3(n, k, 50 + i) : pair(n, k, 50 + i),
                         unit == lst);
    }
  }
  if (size_model >= 15) {
    const char* title = size_model == 30 ? " => Quadratic form coefficients (size): h2  k2  l2  2hk  2hl  2kl"
                                         : " => Spherical Harmonics coeff.(size):";
    for (int unit : {lst, sum}) {
      if ((unit == lst && !listing_on) || (unit == sum && !summary_on)) continue;
      write_lines(unit, {"", title, ""});
      // The nine slots 51 to 59 go out as three records of three, for the harmonics and for the
      // quadratic form alike; just the title tells the two apart.
      for (int from : {51, 54, 57}) {
        std::vector<ff::out_item> it;
        for (int j = from; j <= from + 2; ++j) {
          const auto t = unit == lst ? triple3(n, k, j) : pair(n, k, j);
          it.insert(it.end(), t.begin(), t.end());
        }
        ff::write_unit(unit, unit == lst ? "(3(1X,3F14.6))" : "(3(1X,2F11.5))", std::span<const ff::out_item>(it));
      }
    }
  }
  // The order of the tests matters. ISTR of 1 or 3 with a strain model names its coefficients
  // through strain_rows; without one it falls to the next branch, which lists slots 18 to 27
  // unnamed. ISTR of 4 goes to that branch whatever the strain model.
  if ((str == 1 || str == 3) && strain_model != 0) {
    const auto rows = strain_rows(strain_model);
    if (listing_on) {
      write_lines(lst, {"", " => Generalized S_HKL strain parameters:", ""});
      for (const strain_row& r : rows) {
        un::write_record(lst, r.listing);
        triples_record(n, k, r.from, r.to, "F8.4");
      }
    }
    if (summary_on) {
      write_lines(sum, {"", " => Generalized S_HKL strain parameters ==>", ""});
      for (const strain_row& r : rows) {
        un::write_record(sum, r.summary);
        const std::string fmt = "(" + std::to_string(r.to - r.from + 1) + "F10.5)";
        values_record(sum, n, k, r.from, r.to, fmt.c_str(), false);
        values_record(sum, n, k, r.from, r.to, fmt.c_str(), true);
      }
    }
    if (rpa_on)
      for (const strain_row& r : rows) strain_record(n, k, r.from, r.to);
  } else if (str == 1 || str == 3 || str == 4) {
    const bool harmonics = str == 4;
    if (listing_on) {
      write_lines(lst, {"", "", harmonics ? " => Spherical harmonics strain parameters:" : " => Generalized strain parameters:",
                    "", ""});
      triples_record(n, k, 18, 22, "F8.2");
      write_lines(lst, {"", "", ""});
      triples_record(n, k, 23, 27, "F8.2");
    }
    if (summary_on) {
      write_lines(sum, {"", harmonics ? " => Spherical harmonics strain parameters ==>" : " => Generalized strain parameters ==>",
                    ""});
      for (int from : {18, 23}) {
        values_record(sum, n, k, from, from + 4, "(5F10.5)", false);
        values_record(sum, n, k, from, from + 4, "(5F10.5)", true);
      }
      un::write_record(sum, " ");
    }
    // Spherical harmonics coefficients are left out of the refined-parameter file; just the
    // generalized strain terms get GSTR records from this branch.
    if (rpa_on && !harmonics)
      for (int from : {18, 23}) strain_record(n, k, from, from + 4);
  }
  if (strain_model != 0 && peak_shapes::traits(tp::NPRO(n, k)).size_strain_models) {
    const char* title = " =>   Lorentzian-Anisotropic-Strain Mixing Parameter";
    if (listing_on) {
      write_lines(lst, {"", title});
      rec(lst, "(5X,3F8.4)", "", triple3(n, k, 33));
    }
    if (summary_on) {
      write_lines(sum, {"", title});
      rec(sum, "(5X,2F8.4)", "", pair(n, k, 33));
    }
  }
  // ISTR of 3 combines strain and size, so it prints this block as well as one of the strain
  // blocks above, while 2 prints the size part without them.
  if (str == 2 || str == 3) {
    if (listing_on) {
      write_lines(lst, {"", "", " => Generalized size parameters ==>", "", ""});
      for (int from : {51, 54}) {
        std::vector<ff::out_item> it;
        for (int j = from; j <= from + 2; ++j) {
          const auto t = triple3(n, k, j);
          it.insert(it.end(), t.begin(), t.end());
        }
        ff::write_unit(lst, "(2X,9F12.4)", std::span<const ff::out_item>(it));
      }
    }
    if (summary_on) {
      write_lines(sum, {"", " => Generalized size parameters ==>", ""});
      values_record(sum, n, k, 51, 56, "(6F10.4)", false);
      values_record(sum, n, k, 51, 56, "(6F10.4)", true);
      un::write_record(sum, " ");
    }
  }
  // The further parameters start at slot 98, after the phase-dependent shifts in 95 to 97. The
  // minimum keeps the last one, slot 97 + nf, within the MPAR slots.
  const int nf = std::min(tp::IFURT(n), tp::MPAR - 97);
  if (nf > 0) {
    if (listing_on) write_lines(lst, {"", "", " => TLS parameters ==>", "     Name         Value         Shift         Sigma"});
    if (summary_on) write_lines(sum, {"", " => TLS parameters  ==>", "        Name         Value         Sigma"});
    for (int i = 1; i <= nf; ++i) {
      const std::string name = crystlib::pad(tp::NAMEF(n, i), 9);
      const int j = 97 + i;
      if (listing_on) rec(lst, "(1X,A9,3F14.6)", name, triple3(n, k, j));
      if (summary_on) rec(sum, "(5X,A9,2F14.6)", name, pair(n, k, j));
      if (rpa_on) rec(rpa, "(A9,2F14.6)", name, pair(n, k, j));
    }
    if (summary_on) un::write_record(sum, " ");
  }
  const int nsp = tp::Nref_sp(n, k);
  if (nsp > 0 && listing_on) {
    write_lines(lst, {"", "", " => Parameters of special reflections selected by the user:",
                  "   h   k   l  nvk      D-HG^2      Sigma       D-HL       Sigma       Shift       Sigma"});
    int m0 = 0;
    // The slots of special reflections are counted through all the phases of the pattern, so those
    // of earlier phases are skipped first. If phase 1 has two, the first of phase 2 has m = 3 and
    // uses slots 104 to 106. Negative counts add nothing.
    for (int q = 1; q < n; ++q) m0 += std::max(tp::Nref_sp(q, k), 0);
    const char* fmt = tp::IXUNIT(k) == 1 ? "(3I4,I5,2F12.3,4F12.5)" : "(3I4,I5,6F12.5)";
    // The second condition stops the loop before a reflection whose third slot would lie beyond
    // MPAR, so fewer rows than Nref_sp may be printed.
    for (int s = 1; s <= nsp && 97 + 3 * (m0 + s) <= tp::MPAR; ++s) {
      const int m = m0 + s;
      std::vector<ff::out_item> it;
      for (int c = 1; c <= 4; ++c) it.emplace_back(tp::hkl_sp.allocated() ? tp::hkl_sp(c, s, n, k) : 0);
      for (int j = 95 + 3 * m; j <= 97 + 3 * m; ++j) {
        it.emplace_back(tp::PAR(n, j, k));
        it.emplace_back(prof_sigma[j]);
      }
      ff::write_unit(lst, fmt, std::span<const ff::out_item>(it));
    }
  }
}

}  // namespace

// Updates one phase in one pattern and then prints it. The four update steps run whatever the
// output switches and in a fixed order, since each block prints from the work vectors they fill.
// The pattern k comes first in the arguments here, while the helpers take the phase n first.
void profile_param(int k, int n, int& out_count, bool listing_on, bool summary_on, std::vector<int>& param_done) {
  // The cell as it stood before this cycle, the first time it is met.
  if (tp::SAVEC(n, 1, k) == 0.0f) {
    // A zero length marks a saved cell that has not been filled yet. It must be taken before
    // slot_loop shifts the metric terms; taken later, it would equal the new cell and cell_update
    // would report zero shifts in the first cycle.
    float v[6][6], cell[6];
    engine::fcal1::direct(k, v, cell, n);
    for (int i = 1; i <= 6; ++i) tp::SAVEC(n, i, k) = cell[i - 1];
  }
  slot_loop(n, k, out_count, param_done);
  scale_rules(n, k);
  kvec_update(n, out_count, param_done);
  cell_update(n, k);

  // The refined-parameter file goes with the summary: without the summary, nothing is written to
  // it even when JCIL is positive.
  const bool rpa_on = summary_on && tp::JCIL > 0;
  const bool several = std::abs(tp::IRF(n, k)) == 4;
  if (listing_on) {
    if (several) {
      // For a phase with several scale factors the main block is listed just when a strain or size
      // model is in use; otherwise its scale and extinction blocks take its place.
      if (tp::ISTR(n) != 0) listing_main(n, k);
      scale_blocks(n, k, lst, true);
    } else {
      listing_main(n, k);
      listing_extra(n, k);
    }
    listing_kvec(n);
  }
  if (summary_on) {
    if (several)
      scale_blocks(n, k, sum, false);
    else
      summary_blocks(n, k, rpa_on);
  }
  if (tp::ph_shift(n, k) != 0) {
    auto block = [&](int unit, bool triple) {
      un::write_record(unit, "");
      un::write_record(unit, "");
      un::write_record(unit, " =>  Phase-dependent shift parameters ");
      static const char* titles[] = {"       Zero_Ph: ", "      SyCos_Ph: ", "      SySin_Ph: "};
      for (int j = 95; j <= 97; ++j)
        rec(unit, triple ? "(A,3F14.6)" : "(A,2F14.6)", titles[j - 95], triple ? triple3(n, k, j) : pair(n, k, j));
    };
    if (listing_on) block(lst, true);
    if (summary_on) block(sum, false);
  }
  if ((tp::NORI(k) == 2 || tp::NORI(k) == 3) && tp::Naxes(n, k) >= 1) {
    // This changes parameters and multipliers, so it runs even when both outputs are off. It must
    // come before the block below, which prints from md_work.
    march_dollase(n, k);
    auto block = [&](int unit) {
      un::write_record(unit, "");
      un::write_record(unit, "");
      un::write_record(unit, " =>  March-Dollase multi-axial model for preferred orientation ");
      ff::write_unit(unit, "(A,I5)", {"     Number of Preferred Orientation Directions: ", tp::Naxes(n, k)});
      if (tp::NORI(k) == 3)
        ff::write_unit(unit, "(A,I5)",
                       {"     Number of Steps for Integration of cones around (hkl): ", tp::NOrstp(n, k)});
      un::write_record(unit, "     Pref-hkl         March-Dollase(r)          Fraction  ");
      for (int i = 1; i <= tp::Naxes(n, k); ++i)
        ff::write_unit(unit, "(3F6.2,F12.4,F9.4,F12.4,F9.4)",
                       {tp::PREF(n, 1, i, k), tp::PREF(n, 2, i, k), tp::PREF(n, 3, i, k), md_work[i][0], md_work[i][1],
                        md_work[i][2], md_work[i][3]});
    };
    if (listing_on) block(lst);
    if (summary_on) block(sum);
  }
  microstructure_blocks(n, k, listing_on, summary_on, rpa_on);
}

}  // namespace engine::cycle_report
