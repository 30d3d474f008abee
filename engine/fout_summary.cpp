// The analysis of the refinement of a pattern: statistics of its points and
// reflections, the derived ratios and corrections of the standard
// deviations, and the analysis block of the summary with its records on the
// refined-parameter file.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_random.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fexpu.h"
#include "engine/fout_analysis.h"
#include "engine/fout_cycle.h"
#include "engine/freflect_code.h"
#include "engine/frfact.h"
#include "engine/zvmath.h"

namespace engine::refinement_analysis {

namespace tp = engine::tessival_params;
namespace ff = crystlib::fortran_format;
namespace mg = crystlib::math_gen;
namespace rm = engine::reflections_mod;

namespace {

// These two units receive the output written here: the summary gets the readable block, and the
// parameter file gets short tagged records when JCIL is positive.
constexpr int sum = engine::cycle_report::summary_unit;
constexpr int rpa = engine::cycle_report::rpa_unit;
// Half-widths of the overlap windows as multiples of a reflection's width. The order fixes the
// meaning of index 0, 1 and 2 in Eff, Enref, dof, chi2int and scott.
constexpr float levels[3] = {1.0f, 0.5f, 0.25f};
constexpr float pi = 3.14159265f;

// A quotient that is 0 where its divisor is 0.
float quot(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

bool analysed(int j, int n) { return tp::IRF(j, n) != 4; }
// Stricter than analysed: a phase with JCONTR of 0 still takes part in the fractions and sums, but
// gets no row in the phase tables.
bool listed(int j, int n) { return analysed(j, n) && tp::JCONTR(j, n) != 0; }

// Point index of abscissa v of pattern n.
int point_index(float v, int n) {
  // With a constant step, adding 1.5 before truncation gives the nearest 1-based point: THMIN 10,
  // STEP 0.5 and v 10.6 give 1.2 + 1.5 = 2.7, so point 2. The result is not clamped, so a caller
  // must check it against 1 and NPTS before using it as an index.
  if (tp::ICONSTEP(n) != 0 && tp::STEP(n) != 0.0f) return static_cast<int>((v - tp::THMIN(n)) / tp::STEP(n) + 1.5f);
  const int np = tp::NPTS(n);
  if (np < 1) return 0;
  // Without a constant step the index has to be searched for in the table of abscissae.
  return mg::locate_r(std::span<const float>(&tp::TXV(1, n), static_cast<size_t>(np)), np, v);
}

// Position of reflection i of pattern n on the observed scale (zero point
// and sample shifts applied), its phase being j.
float reflection_position(int i, int j, int n) {
  // P is the stored position without shifts. The default case also reads the shift parameters of
  // phase j, so j must be a valid phase number there.
  const float P = tp::REFS(i, 2, n), d = tp::REFS(i, 4, n);
  switch (tp::IXUNIT(n)) {
    case 1:
      return P + tp::DTT2(n) * d * d + tp::zero_i(n) + tp::GLB(1, n);
    case 2:
      return P + quot(tp::DTT2(n), d * d) + tp::GLB(1, n);
    default:
      return P + tp::PAR(j, 95, n) + (tp::PAR(j, 96, n) + tp::GLB(2, n)) * mg::cosd_sp(0.5f * P) +
             (tp::PAR(j, 97, n) + tp::GLB(3, n)) * mg::sind_sp(P) + tp::GLB(1, n);
  }
}

bool in_excluded_region(float pos, float margin, int n) {
  // Both bounds are inclusive and are pushed outwards by margin. The region count is capped at
  // IEXCL.
  for (int r = 1; r <= std::min(tp::NEXCRG(n), tp::IEXCL); ++r)
    if (tp::ALOW(r, n) - margin <= pos && pos <= tp::AHIGH(r, n) + margin) return true;
  return false;
}

bool point_excluded(int i, int n) {
  // The comparison is made on point indices, not abscissae, so each bound is first rounded or
  // located to a point, and both end points are excluded too.
  for (int r = 1; r <= std::min(tp::NEXCRG(n), tp::IEXCL); ++r)
    if (point_index(tp::ALOW(r, n), n) <= i && i <= point_index(tp::AHIGH(r, n), n)) return true;
  return false;
}

// Inverse d-spacing of the reflection position P of pattern n.
float inverse_d(float P, int n) {
  // Only the leading DTT1 term is used for units 1 and 2, with no shift or quadratic term. In the
  // default case P is an angle: 30 degrees at a wavelength of 1.54 gives 2 sin(15) / 1.54 = 0.336.
  // A position of 0 gives 0 in all three cases.
  switch (tp::IXUNIT(n)) {
    case 1: return quot(tp::DTT1(n), P);
    case 2: return quot(P, tp::DTT1(n));
    default: return quot(2.0f * mg::sind_sp(0.5f * P), tp::LAMDA(1, n));
  }
}

void out(const char* fmt, ff::out_list items) { ff::write_unit(sum, fmt, items); }

}  // namespace

// Works in three passes that must keep this order: phase fractions, then points, then reflections,
// which weight their overlaps with those fractions. ph.SI is changed in place from intensity sums
// to fractions, so a caller that needs the sums must save them first.
pattern_statistics point_and_reflection_statistics(int ipat, int nph, phase_columns& ph) {
  const int n = ipat;
  pattern_statistics st;
  // Phases are numbered from 1, so each per-phase vector has an unused slot 0.
  const size_t np1 = static_cast<size_t>(nph) + 1;
  st.x.assign(np1, 0.0f);
  st.Nref.assign(np1, 0);
  st.Enref.assign(np1, std::vector<float>(3, 0.0f));
  // A high starting width, which the first narrower reflection of the phase replaces.
  st.Hmin.assign(np1, 1000.0f);
  st.Psharp.assign(np1, 0.0f);

  // Phase fractions and weighted R-factors; a phase that is not analysed
  // keeps its intensity sum as its fraction.
  float total = 0.0f;
  // The total has to be complete before the next loop, which overwrites the same sums.
  for (int j = 1; j <= nph; ++j)
    if (analysed(j, n)) total += ph.SI[static_cast<size_t>(j)];
  for (int j = 1; j <= nph; ++j) {
    const size_t u = static_cast<size_t>(j);
    if (analysed(j, n)) {
      // Sums of 30 and 10 become fractions 0.75 and 0.25; with RB values of 4 and 8 the weighted
      // factor is then 0.75 * 4 + 0.25 * 8 = 5. If the total is 0, the fractions of the analysed
      // phases are 0.
      ph.SI[u] = quot(ph.SI[u], total);
      st.RBw += ph.SI[u] * ph.RB[u];
      st.RFw += ph.SI[u] * ph.RF[u];
    }
    st.x[u] = ph.SI[u];
  }

  // Point pass: the deviations a counting experiment of the same counts
  // would give, and the residuals of four regions.
  const int zero_seed[1] = {0};
  engine::tessival_util::init_ran(zero_seed);
  const int npts = tp::NPTS(n), M = tp::MaxREFLT;
  // Integer division leaves the remainder in the last region: 10 points give q = 2 and regions
  // 1-2, 3-4, 5-6 and 7-10.
  const int q = npts / 4;
  const bool background_points = engine::fcal1::BKDER(n) != 0;
  for (int i = 1; i <= npts; ++i) {
    const int kr = tp::KR(i, n);
    // A KR of 0 means that no reflection range is stored for the point; such points count only
    // when the background flag is on. Points with KR equal to M are skipped regardless of that
    // flag.
    if (kr == M || (kr == 0 && !background_points)) continue;
    if (point_excluded(i, n)) continue;
    const float y = tp::Y(i, n), var = tp::VAR(i, n);
    // g converts intensity to counts. For y = m / g with Poisson counts m, the variance is y / g,
    // hence g = y / var. With y = 200 and var = 50, g is 4 and the mean count is 800.
    float g = var > 0.0f ? y / var : 0.0f;
    // Written as a negated comparison so that a NaN is caught along with tiny, zero and negative
    // factors. It also keeps the later division by g away from 0.
    if (!(g >= 1.0e-4f)) g = 1.0f;
    const float m = g * y;
    int k = 0;
    // A Poisson mean cannot be negative. A negative intensity arrives here with g = 1 and is
    // merely truncated, so y = -3.4 gives k = -3 and a deviation of 0.4.
    if (m >= 0.0f)
      crystlib::random_gener::random_poisson(m, k);
    else
      k = static_cast<int>(m);
    // The drawn count is scaled back before comparison: a draw of 820 with g = 4 is 205, which
    // differs from y = 200 by 5.
    st.Sdev += std::fabs(y - static_cast<float>(k) / g);
    const int region = i <= q ? 0 : i <= 2 * q ? 1 : i <= 3 * q ? 2 : 3;
    st.S[region] += y - tp::YC(i, n);
  }
  st.Stot = st.S[0] + st.S[1] + st.S[2] + st.S[3];
  const auto& rf = engine::rfactors_mod::rfac(n).all;
  // The same summed deviation is divided by the total observed sum here and by the net sum below,
  // so the two expected factors differ only in their denominators.
  st.ExpRp = 100.0f * quot(st.Sdev, rf.SumYobs);
  st.ExpcRp = 100.0f * quot(st.Sdev, rf.SumYnet);

  // Reflection pass: every counted reflection adds its phase's fraction,
  // divided by the weight of the first-wavelength reflections whose
  // positions lie in its window, to the effective numbers.
  int nreft = 0;
  for (int j = 1; j <= tp::NPHASE; ++j)
    if (!tp::SUPPRESS(j)) nreft += tp::Num_refl(j, n);
  // Keeps the reflection loop within the MaxREFLT limit even if the phase counts add up to more.
  nreft = std::min(nreft, tp::MaxREFLT);
  // Only IDUM equal to 3 widens the excluded regions, by WDT widths of the reflection; otherwise
  // the bare position is tested.
  const float margin_factor = tp::IDUM == 3 ? 1.0f : 0.0f;
  // The phase number comes from a packed code and may lie outside 1..nph. Such a reflection gets
  // weight 0 instead of reading past the vector.
  auto fraction = [&](int j) { return j >= 1 && j <= nph ? st.x[static_cast<size_t>(j)] : 0.0f; };
  float hsum = 0.0f;
  for (int i = 1; i <= nreft; ++i) {
    const auto code = rm::irefs_unpack(tp::IREFS(i, n));
    const int j = code.iph;
    const float H = tp::REFS(i, 1, n), P = tp::REFS(i, 2, n);
    const float pos = reflection_position(i, j, n);
    if (in_excluded_region(pos, margin_factor * tp::WDT(n) * H, n)) continue;
    // Reflections of other wavelengths are dropped, so one set of indices is not counted once per
    // wavelength. The neighbour loop applies the same filter.
    if (code.w != 1) continue;
    // ifirst and ilast follow the order of the reflection list, not a comparison of positions.
    // summarize uses them for the first and last positions it prints.
    if (++st.counted == 1) st.ifirst = i;
    hsum += H;
    const int ip = point_index(pos, n);
    // A reflection beyond the first or the last point has no neighbours.
    const int kr = ip >= 1 && ip <= npts ? tp::KR(ip, n) : 0;
    // KR packs the first and last reflection reaching a point as last * M + first. If M were 1000,
    // 12005 would mean reflections 5 to 12. A KR of 0 gives k1 = 1 and k2 = 0, so the neighbour
    // loop does not run.
    const int k1 = std::max(kr % M, 1);
    const int k2 = std::min((kr / M) % M, M);
    const bool own = j >= 1 && j <= nph;
    // The strict comparison keeps the earliest of equally narrow reflections. The position saved
    // is the one without shifts.
    if (own && H < st.Hmin[static_cast<size_t>(j)]) {
      st.Hmin[static_cast<size_t>(j)] = H;
      st.Psharp[static_cast<size_t>(j)] = P;
    }
    float S[3] = {}, T[3] = {};
    for (int k = k1; k <= k2; ++k) {
      const auto ck = rm::irefs_unpack(tp::IREFS(k, n));
      if (ck.w != 1) continue;
      const float posk = reflection_position(k, ck.iph, n);
      for (int l = 0; l < 3; ++l) {
        // The window is centred on the shifted position, and the neighbour's position is shifted
        // with its own phase's parameters, so overlap is judged where the peaks actually fall.
        if (!engine::zv_math::belong(posk, pos - levels[l] * H, pos + levels[l] * H)) continue;
        S[l] += fraction(ck.iph);
        // S collects neighbours of any phase and serves the pattern totals; T collects only those
        // of the same phase and serves the per-phase numbers.
        if (ck.iph == j) T[l] += fraction(j);
      }
    }
    for (int l = 0; l < 3; ++l) {
      // The floor of 1 means that a reflection adds at most its own fraction. With a fraction of
      // 0.25, a window sum of 2.5 adds 0.1, while a sum of 0.75 still adds 0.25. Eff is therefore
      // weighted by fraction and is not a plain count.
      st.Eff[l] += fraction(j) / std::max(1.0f, S[l]);
      if (own) st.Enref[static_cast<size_t>(j)][static_cast<size_t>(l)] += fraction(j) / std::max(1.0f, T[l]);
    }
    if (own) ++st.Nref[static_cast<size_t>(j)];
    ++st.Nind;
    st.ilast = i;
  }

  // Average width, and in steps of the pattern.
  st.Havg = st.counted > 0 ? hsum / static_cast<float>(st.counted) : 0.0f;
  if (tp::ICONSTEP(n) != 0)
    st.ratio_step = quot(st.Havg, tp::STEP(n));
  else if (npts >= 2)
    st.ratio_step = quot(st.Havg * static_cast<float>(npts - 1), tp::TXV(npts, n) - tp::TXV(1, n));
  return st;
}

// nw arrives with the warnings already counted and is returned with those added here. A grades a
// fit with RBw below 8 and B one at 8 or above; both stay 0 when chi2 exceeds 10. The grades are
// printed only at the end, because the final nw decides whether a favourable message may appear.
int write_advice(int nw, bool preferred_orientation, float chi2, float RBw, float eclectic, int job) {
  int A = 0, B = 0;
  if (chi2 < 0.9f) {
    out("(A,/,A,/,A,/,A)", {" => WARNING!:", "  Reduced Chi-square  TOO LOW, probably the standard deviations",
                             "  of the data are not correct and/or you are using an excessive",
                             "  number of parameters"});
    ++nw;
  }
  if (preferred_orientation && std::abs(job) == 1) {
    out("(A,/,A)", {" => WARNING!:", "  Are you really dealing with a preferred orientation problem?"});
    ++nw;
  }
  if (chi2 > 10.0f) {
    if (RBw < 8.0f) {
      out("(A,/,A,/,A)", {" => WARNING!:", "  Reduced Chi-square  TOO HIGH, the model is probably good but",
                           "  the residuals are dominated by systematic errors in profile."});
      if (RBw > 5.0f) out("(A)", {"  Try to improve the peak shape model!"});
    } else {
      out("(A,/,A,/,A)",
          {" => WARNING!:", "  Reduced Chi-square and average R-Bragg are TOO HIGH", "  the model should be improved  "});
      ++nw;
    }
  } else if (RBw < 8.0f) {
    A = 1;
    if (RBw < 5.0f) {
      // With RBw = 4, a chi2 of 5 gives grade 5 and a chi2 of 2 gives grade 10.
      if (chi2 > 3.0f) A = 5;
      else if (chi2 < 3.0f) A = 10;
    }
  } else {
    B = 1;
    if (RBw < 15.0f && chi2 < 3.0f) B = 5;
  }
  if (eclectic < 4.0f) {
    out("(A,/,A)", {" => WARNING!:", "  Eclectic-view-ratio is TOO LOW (<4), if there is no constraint",
                     "  your intensity-dependent parameters could be rather inaccurate !"});
    ++nw;
  }
  if (nw >= 4) out("(A)", {" => Please, check carefully what are you doing!"});
  // One warning still allows grades 1 and 5, but the best verdict, grade 10, needs none at all.
  if (nw < 2) {
    if (A == 1) out("(A)", {" => Your refinement could still be improved!"});
    if (A == 5) out("(A)", {" => Your refinement seems to be rather good!"});
  }
  if (nw < 1 && A == 10) out("(A)", {" => Your refinement seems to be very good!"});
  if (nw < 2) {
    if (B == 1)
      out("(A,/,A)", {" => Your Chi-square is NOT HIGH but the model could be improved", "    if the statistic is good enough!"});
    if (B == 5)
      out("(A,/,A)", {" => Chi-square is LOW but the HIGH R-Bragg factor can be due to",
                       "    a bad structural model and/or a rather poor statistic"});
  }
  return nw;
}

int summarize(int ipat, int nph, int npar, phase_columns& ph) {
  const int n = ipat;
  const bool rpa_on = tp::JCIL > 0;
  // Has to come before any use of the fractions or effective numbers below.
  pattern_statistics st = point_and_reflection_statistics(n, nph, ph);
  const parameter_classes cl = classify_parameters(n, npar);
  const auto& rfac = engine::rfactors_mod::rfac(n);
  const float chi2 = tp::CHI2(n), Rp = tp::R_patt(n), cRp = tp::cR_patt(n), scor = tp::scor(n);
  const int uni = tp::IXUNIT(n);

  // Global indicators.
  const std::string rule = "       ----------------------------------------------------";
  out("(/,/,A)", {rule});
  out("(A,I2,A)", {"       -    ANALYSIS OF THE REFINEMENT FOR PATTERN # ", n, "   -"});
  out("(A,/,/)", {rule});
  out("(A,/)", {" => GLOBAL INDICATORS:"});
  out("(A)", {"    The first and last reflections appears at:"});
  float P[2] = {}, s[2] = {}, D[2] = {}, stl[2] = {}, Q[2] = {};
  // With no counted reflection both positions stay 0, and the zero-divisor rule of quot carries
  // zeros through the values derived from them.
  if (st.counted > 0) {
    P[0] = tp::REFS(st.ifirst, 2, n);
    P[1] = tp::REFS(st.ilast, 2, n);
  }
  // Each quantity follows from the one before: s = 0.5 gives D = 2, stl = 0.25 and Q = 4 pi * 0.25
  // = 3.14.
  for (int e = 0; e < 2; ++e) {
    s[e] = inverse_d(P[e], n);
    D[e] = quot(1.0f, s[e]);
    stl[e] = quot(0.5f, D[e]);
    Q[e] = 4.0f * pi * stl[e];
  }
  out("(A,2F14.3)", {"  2theta(degrees)/T.O.F(microsecs) => ", P[0], P[1]});
  out("(A,2F10.4)", {"    s (angstroms-1) => ", s[0], s[1]});
  out("(A,2F10.4)", {"    D (angstroms  ) => ", D[0], D[1]});
  out("(A,2F10.4)", {"    sin(theta/lamb) => ", stl[0], stl[1]});
  out("(A,2F10.4,/)", {"    Q (angstroms-1) => ", Q[0], Q[1]});
  out("(2(A,F8.4))", {"    The average FWHM is: ", st.Havg, "  Fwhm(av)/step = ", st.ratio_step});
  out("(/,A,4F11.2,A,/,A,F11.2,/)", {" => Sum(Yiobs-Yical): ", st.S[0], st.S[1], st.S[2], st.S[3],
                                     " <- Four regions", "            Total ->  ", st.Stot});
  const float rp_ratio = quot(Rp, st.ExpRp);
  out("(A,F8.2,A,F8.2)", {"  Expected Rp (background uncorrected): ", st.ExpRp, " Observed-> ", Rp});
  out("(A,F8.2,A,F8.2)", {"  Expected cRp(background   corrected): ", st.ExpcRp, " Observed-> ", cRp});
  out("(A,F8.2)", {"  -> Ratio Rp/Exp=cRp/cExp: ", rp_ratio});
  out("(A,F8.2)", {"  Weighted Average Bragg R-factor: ", st.RBw});
  out("(A,F8.2)", {"  Weighted Average      RF-factor: ", st.RFw});
  out("(A,F8.2,/)", {"  Reduced Chi-square : ", chi2});
  out("(A,I6)", {" => Total number of \"independent\" reflections: ", st.Nind});
  out("(A,/,3(A,F6.1,/))", {"    Effective number (account for resolution) of reflections: ",
                            "                      at level p=1.00  :", st.Eff[0],
                            "                      at level p=0.50  :", st.Eff[1],
                            "                      at level p=0.25  :", st.Eff[2]});
  out("(A,/,A,/,A,/,/,A,/,/,A,/)",
      {"    A reflection contributes as x/(x+nearest), where \"x\"  ",
       "   is the fraction of the total area of the current phase and ",
       "   \"nearest\" is the number of adjacent reflections verifying the formula:",
       "     Postn-p*FWHM <= Postn(adjacent) <= Postn+p*FWHM ", "   \"nearest\" is weighted by the corresponding \"x(s)\" "});
  out("(3(A,I6,/),A)", {" =>             Number of global  refined parameters: ", cl.Ng,
                        "                Number of profile refined parameters: ", cl.Np,
                        "    Number of intensity-dependent refined parameters: ", cl.Ni,
                        "      (Preferred orientation belongs to this class)   "});
  // The floor of 1 avoids a division by zero when no intensity parameter is refined; the ratios
  // then equal the effective numbers.
  const float ni = static_cast<float>(std::max(1, cl.Ni));
  // The widest window (p = 1) catches the most neighbours and so gives the smallest effective
  // number, which is why index 0 is the pessimistic view and index 2 the optimistic one.
  const float optimistic = st.Eff[2] / ni, pessimistic = st.Eff[0] / ni, eclectic = st.Eff[1] / ni;
  out("(/,A,3(/,A,F6.1))", {" => (Effective Number of reflections)/(Number of intensity parameters)= refni",
                            "      Ratio ( Optimistic view,p=0.25): ", optimistic,
                            "      Ratio (Pessimistic view,p=1.00): ", pessimistic,
                            "      Ratio (   Eclectic view,p=0.50): ", eclectic});
  if (rpa_on) {
    ff::write_unit(rpa, "(A,2F8.3)", {"EXRP ", st.ExpRp, rp_ratio});
    ff::write_unit(rpa, "(A,I5,3F8.2)", {"REFL ", st.Nind, st.Eff[0], st.Eff[1], st.Eff[2]});
    ff::write_unit(rpa, "(A,3I5)", {"REFP ", cl.Ng, cl.Np, cl.Ni});
    // The order on this record is pessimistic, eclectic, optimistic, unlike the printed list
    // above. A reader of the file depends on it.
    ff::write_unit(rpa, "(A,3F8.2)", {"SOLV ", pessimistic, eclectic, optimistic});
  }

  // Phase-dependent indicators.
  out("(/,A,/)", {" => PHASE DEPENDENT INDICATORS:"});
  out("(A)", {" => Positions and FWHM of the sharpest reflection"});
  out("(/,A,/)", {"     Phase  2Theta/TOF  FWHM     Q       DQ      Delta   Dd/d(%)"});
  for (int j = 1; j <= nph; ++j) {
    if (!listed(j, n)) continue;
    const size_t u = static_cast<size_t>(j);
    // A phase none of whose reflections was counted has no sharpest one: zeros.
    const bool none = st.Nref[u] == 0;
    const float Ps = none ? 0.0f : st.Psharp[u], H = none ? 0.0f : st.Hmin[u], lam = tp::LAMDA(1, n);
    float q = 0.0f, dq = 0.0f, ddd = 0.0f;
    if (!none && uni == 0) {
      q = quot(4.0f * pi * mg::sind_sp(0.5f * Ps), lam);
      // The factor is 2 pi * pi / 180: differentiating Q = 4 pi sin(theta) / lambda brings in
      // cos(theta), half the width since H is in 2theta, and the conversion from degrees to
      // radians.
      dq = quot(0.1096622f * H * mg::cosd_sp(0.5f * Ps), lam);
      ddd = 100.0f * quot(dq, q);
    } else if (!none) {
      // Q is inversely proportional to P for unit 1 and proportional to it for unit 2. In both
      // cases the relative width of Q equals H / P, which gives dq and ddd.
      q = uni == 1 ? quot(2.0f * pi * tp::DTT1(n), Ps) : quot(2.0f * pi * Ps, tp::DTT1(n));
      dq = q * quot(H, Ps);
      ddd = 100.0f * quot(H, Ps);
    }
    // The number of reciprocal lattice points per unit of Q is Q^2 V / (2 pi^2); its inverse,
    // scaled by MLTG, is the mean spacing. Q = 2, V = 1000 and MLTG = 8 give 19.74 * 8 / 4000 =
    // 0.039.
    const float delta = quot(2.0f * pi * pi * static_cast<float>(tp::MLTG(j)), q * q * tp::VOLUM(1, j, n));
    out("(I8,2X,F9.2,F9.4,F9.4,2F9.5,F7.3)", {j, Ps, H, q, dq, delta, ddd});
  }
  out("(/,A,/,A,/)", {"   Q ,DQ(FWHM in Q-space) and Delta are given in 1/angstroms",
                      " Delta is the expected step between consecutive reflections at Q"});
  out("(A)", {" Phase    %Cont  Nintdp  Nprofp   Nref      Enref(Effective)"});
  out("(A)", {"                                         R:p=1  R:p=1/2  R:p=1/4"});
  std::vector<std::array<float, 3>> dof(static_cast<size_t>(nph) + 1), chi2int(static_cast<size_t>(nph) + 1);
  for (int j = 1; j <= nph; ++j) {
    const size_t u = static_cast<size_t>(j);
    const auto& e = st.Enref[u];
    for (int l = 0; l < 3; ++l) {
      // An effective number of 12.5 with 10 intensity parameters leaves 2.5 degrees of freedom,
      // and an X4 of 5 then gives 2. The floor of 1 keeps the divisor positive when parameters
      // outnumber effective reflections. Both arrays are read again in the standard deviation
      // section.
      dof[u][static_cast<size_t>(l)] = std::max(1.0f, e[static_cast<size_t>(l)] - static_cast<float>(cl.Nintdp[u]));
      chi2int[u][static_cast<size_t>(l)] = ph.X4[u] / dof[u][static_cast<size_t>(l)];
    }
    if (!listed(j, n)) continue;
    const float nd = static_cast<float>(std::max(1, cl.Nintdp[u]));
    out("(1X,I5,F8.2,3I8,3F8.2)", {j, 100.0f * st.x[u], cl.Nintdp[u], cl.Nprofp[u], st.Nref[u], e[0], e[1], e[2]});
    out("(38X,3F8.2)", {e[0] / nd, e[1] / nd, e[2] / nd});
  }
  out("(7(A,/))", {"  Where:", "  %Cont: percentage of the total integrated intensity (100x)",
                   " Nintdp: Number of intensity-dependent refined parameters",
                   " Nprofp: Number of profile refined parameters",
                   "   Nref: Number \"independent\" contributing reflections",
                   "  Enref: Effective Number of reflections for each p-value", "R:p=1/n: Ratio Enref(Effective)/Nintdp"});

  // Standard deviations.
  out("(/,A,/)", {" => ANALYSIS OF STANDARD DEVIATIONS"});
  for (int j = 1; j <= nph; ++j) {
    if (!listed(j, n)) continue;
    const size_t u = static_cast<size_t>(j);
    out("(A,I2,A,3F8.2)", {"    Phase: ", j, " Degrees of freedom for p=1, 1/2, 1/4: ", dof[u][0], dof[u][1], dof[u][2]});
    out("(A,A,3F8.2)", {"             ", " Chi2 based on integrated intensities: ", chi2int[u][0], chi2int[u][1],
                        chi2int[u][2]});
  }
  // Scott's correction; a level whose effective number equals the number
  // of intensity parameters gives none (0).
  const int Mscott =
      static_cast<int>(rfac.bragg.Residual + static_cast<float>(cl.Ng + cl.Np) - static_cast<float>(rfac.bragg.N));
  float scott[3], expected[3];
  for (int l = 0; l < 3; ++l) {
    const float denom = st.Eff[l] - static_cast<float>(cl.Ni);
    // The denominator is negative when intensity parameters outnumber effective reflections; the
    // absolute value keeps the square root below real for a positive chi2. Mscott = 135, Eff = 60
    // and Ni = 15 give 1 + 135 / 45 = 4.
    scott[l] = denom != 0.0f ? std::fabs(1.0f + static_cast<float>(Mscott) / denom) : 0.0f;
    expected[l] = std::sqrt(quot(scott[l], chi2));
  }
  out("(A,A,3F8.2)", {"             ", " Calculated with Scott'S FORMULA     : ", scott[0], scott[1], scott[2]});
  out("(/,A,/,A,/,A,/,A)", {" => Standard deviations concern the PRECISION of parameters and",
                            "    represent ACCURACY only if there is no systematic errors",
                            "    A better estimate of the accuracy of structural parameters",
                            "    is obtained multiplying sigmas by the parameter SCOR"});
  out("(A,F8.4,A)", {" -> SCOR = ", scor, " {Correl.residuals}"});
  // The square root of the average width in steps: peaks 9 steps wide give a factor of 3.
  out("(A,F8.4,A)", {" -> SCOR = ", std::sqrt(std::max(st.ratio_step, 0.0f)), " {Pawley'S FORMULA}"});
  if (rpa_on) ff::write_unit(rpa, "(A,F10.4)", {"SCOR ", scor});
  out("(A)", {" -> Application of modified Scott'S FORMULA"});
  for (int j = 1; j <= nph; ++j) {
    if (!analysed(j, n)) continue;
    const size_t u = static_cast<size_t>(j);
    // An analysed phase with JCONTR of 0 keeps these zeros and still gets its line and record,
    // unlike in the tables above, where it is left out.
    float m[3] = {};
    if (tp::JCONTR(j, n) != 0)
      for (int l = 0; l < 3; ++l) m[l] = std::sqrt(std::max(quot(chi2int[u][static_cast<size_t>(l)], chi2), 0.0f));
    out("(A,3F8.4)", {"    SCOR(p=1,1/2,1/4) = ", m[0], m[1], m[2]});
    // The phase number in one column: 10 and above take two.
    if (rpa_on) ff::write_unit(rpa, j < 10 ? "(A,I1,2X,3F8.2)" : "(A,I2,2X,3F8.2)", {"SCOR", j, m[0], m[1], m[2]});
  }
  out("(A,3F8.4)", {"    SCOR(expected Si) = ", expected[0], expected[1], expected[2]});
  out("(A,/,A)", {"   Warning! Do not take into account Scott'S SCOR", "            These indicators are under test...."});

  // Correlated parameters and the advice.
  const int nw = write_correlated_parameters(cl);
  write_advice(nw, cl.preferred_orientation, chi2, st.RBw, eclectic, tp::JOBTYP(n));
  return 0;
}

// Adapter between the R-factor tables and the per-phase columns used here. It copies four columns
// into vectors numbered from 1, runs the analysis over the MAXS parameters, and copies back only
// the intensity column.
void summarize_tables(int n, engine::fexpu::rfactor_tables& t) {
  const int nph = tp::NPHASE;
  phase_columns ph;
  for (auto* v : {&ph.X4, &ph.RB, &ph.RF, &ph.SI}) v->assign(static_cast<size_t>(nph) + 1, 0.0f);
  for (int j = 1; j <= nph; ++j) {
    const size_t u = static_cast<size_t>(j);
    ph.X4[u] = t.chi(j, n);
    ph.RB[u] = t.rb(j, n);
    ph.RF[u] = t.rf(j, n);
    ph.SI[u] = t.sio(j, n);
  }
  summarize(n, nph, tp::MAXS, ph);
  // The table's intensity sums are replaced by phase fractions, so code that reads t.sio after
  // this call sees values on a different scale.
  for (int j = 1; j <= nph; ++j) t.sio(j, n) = ph.SI[static_cast<size_t>(j)];
}

}  // namespace engine::refinement_analysis
