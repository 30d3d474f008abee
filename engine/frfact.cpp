// Agreement factors of a pattern: sums over the used points, the factors
// over all points and over the points with Bragg contributions, Scor, and the
// report lines of the listing, the summary, the screen and the R-factor file.
#include "engine/frfact.h"

#include <cmath>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"

namespace engine::rfactors_mod {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
using namespace engine::tessival_params;

namespace {

constexpr int listing_unit = 7, summary_unit = 8, rpa_unit = 2;

// Raw sums of one walk over the points.
struct raw_sums {
  double ydif = 0, yobs = 0, ycal = 0, wyobs2 = 0, resid = 0, ynet = 0, wynet2 = 0, dev = 0, yinv = 0, dwnum = 0;
  int n = 0;
};

// The excluded regions of pattern p as ranges of point numbers, found once
// for a walk over the points.
struct excluded_points {
  std::vector<std::pair<int, int>> ranges;
  explicit excluded_points(int p) {
    if (!(NEXCRG(p) > 0 && IEXCL > 0)) return;
    const int n = NPTS(p);
    for (int k = 1; k <= std::min(NEXCRG(p), IEXCL); ++k) {
      int lo, hi;
      if (ICONSTEP(p) == 1 && STEP(p) != 0.0f) {
        lo = static_cast<int>((ALOW(k, p) - THMIN(p)) / STEP(p) + 1.5f);
        hi = static_cast<int>((AHIGH(k, p) - THMIN(p)) / STEP(p) + 1.5f);
      } else {
        const std::span<const float> x(&TXV(1, p), static_cast<size_t>(n));
        lo = crystlib::math_gen::locate_r(x, n, ALOW(k, p));
        hi = crystlib::math_gen::locate_r(x, n, AHIGH(k, p));
      }
      ranges.emplace_back(lo, hi);
    }
  }
  // Point i lies in an excluded region.
  bool operator()(int i) const {
    for (const auto& [lo, hi] : ranges)
      if (i >= lo && i <= hi) return true;
    return false;
  }
};

// The point's reflection code says no reflection reaches it.
inline bool no_bragg_code(int kr) { return kr == 0 || kr == MaxREFLT; }
inline bool no_bragg(int i, int p) { return no_bragg_code(KR(i, p)); }

// Profile and conventional R-factors of a set from its sums; undefined when
// the set has no point or a zero denominator.
void finish(r_set_type& r) {
  r.defined = r.N > 0 && r.SumYobs != 0.0f && r.SumwYobsSQ > 0.0f && r.SumYnet != 0.0f && r.SumwYnetSQ > 0.0f &&
              r.Residual > 0.0f;
  r.Rp = r.Rwp = r.cRp = r.cRwp = r.DW = 0.0f;
  if (r.N > 0 && r.Residual > 0.0f) r.DW = r.DWnum / r.Residual;
  if (!r.defined) return;
  r.Rp = 100.0f * r.SumYdif / r.SumYobs;
  r.cRp = 100.0f * r.SumYdif / r.SumYnet;
  r.Rwp = 100.0f * std::sqrt(r.Residual / r.SumwYobsSQ);
  r.cRwp = 100.0f * std::sqrt(r.Residual / r.SumwYnetSQ);
}

void copy_to_model(int p) {
  const r_factors_type& f = rfac(p);
  R_patt(p) = f.all.Rp, R_wpatt(p) = f.all.Rwp, cR_patt(p) = f.all.cRp, cR_wpatt(p) = f.all.cRwp;
  eR_patt(p) = f.bragg.Rp, eR_wpatt(p) = f.bragg.Rwp, ecR_patt(p) = f.bragg.cRp, ecR_wpatt(p) = f.bragg.cRwp;
  dw(p) = f.all.DW, edw(p) = f.bragg.DW, scor(p) = f.Scor;
  R_expected(p) = f.all.Rexp, eR_expected(p) = f.bragg.Rexp, CHI2(p) = f.all.Chi2, CCHI2(p) = f.all.cChi2;
}

}  // namespace

void chisq1(int ipat, int icyc, int mode) {
  const int p = ipat;
  r_factors_type& f = rfac(p);
  f = r_factors_type{};
  raw_sums all, nb;
  double e_prev = 0.0;
  // The pattern's columns by point number.
  const float* Vp = &VAR(1, p) - 1;
  const float* Yp = &Y(1, p) - 1;
  const float* YCp = &YC(1, p) - 1;
  const int* KRp = &KR(1, p) - 1;
  const excluded_points excluded(p);
  // The stored background, unless it is the scaled and shifted one.
  const bool stored_bg = NBCKGD(p) != 1 || ISBAC(p) != 1;
  const float* BKp = &BK(1, p) - 1;
  const int np = NPTS(p);
  for (int i = 1; i <= np; ++i) {
    if (excluded(i)) continue;
    ++all.n;
    const double var = Vp[i];
    const double bg = stored_bg ? BKp[i] : backa(i, p);
    const double y = Yp[i], yc = YCp[i] + bg;
    const double d = y - yc;
    const double e = var > 0.0 ? d / std::sqrt(var) : 0.0;
    const double ddw = all.n > 1 ? (e - e_prev) * (e - e_prev) : 0.0;
    e_prev = e;
    const double dev = (std::fabs(yc) <= 1e-10 || std::fabs(y) <= 1e-10) ? 0.0 : y * std::log(std::fabs(y / yc)) - d;
    const double yinv = yc != 0.0 ? 1.0 / yc : 0.0;
    const double w = var > 0.0 ? 1.0 / var : 0.0;
    const double ynet = y - bg;
    auto add = [&](raw_sums& s) {
      s.dwnum += ddw, s.dev += dev, s.yinv += yinv, s.ydif += std::fabs(d), s.resid += d * d * w, s.yobs += y;
      s.wyobs2 += y * y * w, s.ycal += yc, s.ynet += ynet, s.wynet2 += ynet * ynet * w;
    };
    add(all);
    if (no_bragg_code(KRp[i])) {
      ++nb.n;
      add(nb);
    }
  }
  auto fill = [](r_set_type& r, const raw_sums& s, const raw_sums* minus) {
    auto v = [&](double raw_sums::*m) { return static_cast<float>(s.*m - (minus ? (*minus).*m : 0.0)); };
    r.SumYdif = v(&raw_sums::ydif), r.SumYobs = v(&raw_sums::yobs), r.SumYcal = v(&raw_sums::ycal);
    r.SumwYobsSQ = v(&raw_sums::wyobs2), r.Residual = v(&raw_sums::resid), r.SumYnet = v(&raw_sums::ynet);
    r.SumwYnetSQ = v(&raw_sums::wynet2), r.Deviance = 2.0f * v(&raw_sums::dev);
    r.DevDenom = v(&raw_sums::yinv) / 6.0f, r.DWnum = v(&raw_sums::dwnum);
    r.N = s.n - (minus ? minus->n : 0);
  };
  fill(f.all, all, nullptr);
  fill(f.bragg, all, &nb);
  finish(f.all);
  finish(f.bragg);
  // Counts of the pattern drivers when they have counted, else the walk's.
  if (n_st(p) > 0.0f) f.all.N = static_cast<int>(n_st(p) + 0.5f);
  if (n_sb(p) > 0.0f) f.bragg.N = static_cast<int>(n_sb(p) + 0.5f);

  if (mode == 123 || icyc == MCYCLE) {
    double r_p = 0.0, v_p = 1.0, S1 = 0.0, S3 = 0.0;
    bool F = false;
    for (int i = 2; i <= NPTS(p); ++i) {
      if (excluded(i) || no_bragg(i, p)) continue;
      const double r = Y(i, p) - backa(i, p) - YC(i, p);
      const double var = VAR(i, p) > 0.0f ? VAR(i, p) : 1.0;
      if (r_p * r <= 0.0) {
        S3 += S1 * S1;
        S1 = std::fabs(r_p) / std::sqrt(v_p);
        F = false;
      } else {
        if (!F) {
          S3 += S1 * S1;
          F = true;
          S1 = 0.0;
        }
        const double c = r_p * r_p / v_p;
        const double t = std::sqrt(2.0 * M_PI * (r * r / var + c));
        const double q = t / (2.0 + t);
        S1 += q * std::sqrt(c);
        S3 += (1.0 - q * q) * c;
      }
      v_p = var;
      r_p = r;
    }
    f.scor_defined = f.bragg.Residual > 0.0f;
    f.Scor = f.scor_defined ? static_cast<float>(std::sqrt((S3 + S1 * S1) / f.bragg.Residual)) : 0.0f;
    un::write_record(summary_unit, ff::write("(a,f7.4)", {" => Scor:", f.Scor}));
    un::write_record(listing_unit, "");
    un::write_record(listing_unit, "");
    un::write_record(listing_unit, ff::write("(a,f7.4)", {"   Standard deviations have to be multiplied by:", f.Scor}));
    un::write_record(listing_unit, "   (correlated residuals) See references:");
    un::write_record(listing_unit, "   J.F. Berar and P. Lelann, J. Appl. Cryst. 24, 1-5 (1991)");
    un::write_record(listing_unit, "   J.F. Berar, Acc. in Pow. Diff. II, NIST Sp. Pub. 846, 63 (1992)");
    un::write_record(listing_unit, "");
  }
  copy_to_model(p);
}

void calc_rfac(int ipat) {
  const int P = MAXS;
  auto one = [P](r_set_type& r) {
    const int nf = r.N - P;
    r.defined_par = r.defined && nf > 0;
    r.Rexp = r.Chi2 = r.DevStar = r.DWexp = r.Nsigma = 0.0f;
    if (!r.defined_par) return;
    r.Rexp = 100.0f * std::sqrt(static_cast<float>(nf) / r.SumwYobsSQ);
    r.Chi2 = (r.Rwp / r.Rexp) * (r.Rwp / r.Rexp);
    const float dd = r.DevDenom + static_cast<float>(nf);
    r.DevStar = dd != 0.0f ? r.Deviance / dd : 0.0f;
    r.DWexp = 2.0f * (static_cast<float>(r.N - 1) / static_cast<float>(nf) - 3.0902f / std::sqrt(static_cast<float>(r.N + 2)));
    r.Nsigma = (r.Chi2 - 1.0f) * std::sqrt(0.5f * static_cast<float>(nf));
    r.cRexp = 100.0f * std::sqrt(static_cast<float>(nf) / r.SumwYnetSQ);
    r.cChi2 = (r.cRwp / r.cRexp) * (r.cRwp / r.cRexp);
  };
  one(rfac(ipat).all);
  one(rfac(ipat).bragg);
  copy_to_model(ipat);
}

namespace {

void out(int unit, bool on, const std::string& line) {
  if (on) un::write_record(unit, line);
}

// The report of one set of factors; bragg selects the headings and the
// record names of the points with Bragg contributions.
void report_set(int p, const r_set_type& r, bool bragg, bool lst, bool sum, int icyc, const std::string& word) {
  const std::string head = bragg ? " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:"
                                 : " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:";
  const int nf = r.N - MAXS;
  out(listing_unit, lst, "");
  out(listing_unit, lst, ff::write("(a,i3)", {head, p}));
  out(listing_unit, lst, "");
  if (sum) {
    out(summary_unit, true, "");
    out(summary_unit, true, ff::write("(a,i3)", {head, p}));
    out(summary_unit, true, "");
    if (!bragg) out(summary_unit, true, ff::write("(a,i3,a,i3)", {" => Cycle:", icyc, " => MaxCycle:", MCYCLE}));
  }
  if (!r.defined_par) {
    // No factor can be formed: say why instead of printing non-finite values.
    const std::string why = r.N <= 0 || !r.defined
                                ? std::string(" => R-factors undefined: no usable point or a zero sum")
                                : ff::write("(a,i5)", {" => R-factors undefined: N-P+C is not positive:", nf});
    out(listing_unit, lst, why);
    out(summary_unit, sum, why);
    engine::tessival_inout::mess_cons(why);
    // A refinement needs more observations than refined parameters: it is
    // refused rather than carried on to a rewritten control file. A
    // chi-square that cannot be formed leaves the run with a failed status.
    // A job of several patterns counts the observations of every refined
    // pattern: one pattern may have fewer points than the job's parameters
    // while the job has enough, and the global chi-square is then printed.
    if (bragg) return;
    const bool usable = r.N > 0 && r.defined;
    int observations = r.N;
    if (N_PATT > 1) {
      observations = 0;
      for (int k = 1; k <= N_PATT; ++k)
        if (AFFpat(k) == 1) observations += rfac(k).all.N;
    }
    if (usable && MAXS > 0 && observations <= MAXS)
      engine::tessival_inout::stop_cond(
          ff::write("(a,i6,a,i5,a)", {" => The refinement has", observations, " observations for", MAXS,
                                      " refined parameters: it needs more observations than parameters"}),
          1);
    if (N_PATT == 1 || !usable) engine::tessival_inout::end_status = 1;
    return;
  }
  const std::string rline = ff::write("(a,2g9.3,a,g10.3,a,f8.4,a,i3)", {" => R-Factors: ", r.Rp, r.Rwp, " Chi2:", r.Chi2,
                                                                     " DW-Stat.:", r.DW, "   Patt#:", p});
  const std::string eline = ff::write("(a,g9.3,26x,f8.4)", {" => Expected :          ", r.Rexp, r.DWexp});
  out(listing_unit, lst, rline);
  out(listing_unit, lst, eline);
  out(listing_unit, lst, ff::write("(a,g9.3,a,g10.4)", {" => Deviance :", r.Deviance, "     Dev*: ", r.DevStar}));
  out(listing_unit, lst,
      ff::write("(a,g8.2,a)", {" => GoF-index:", std::sqrt(r.Residual / static_cast<float>(r.N)), "     Sqrt(Residual/N)"}));
  if (!bragg) {
    engine::tessival_inout::mess_cons(rline);
    engine::tessival_inout::mess_cons(eline);
  }
  out(listing_unit, lst, ff::write("(a,i5)", {" => N-P+C: ", nf}));
  out(summary_unit, sum, ff::write("(a,i5)", {" => N-P+C: ", nf}));
  out(listing_unit, lst, "");
  out(listing_unit, lst, " =>  SumYdif       SumYobs      SumYcal      SumwYobsSQ  Residual      Condition");
  out(listing_unit, lst, ff::write("(1x,6g14.4)", {r.SumYdif, r.SumYobs, r.SumYcal, r.SumwYobsSQ, r.Residual, COND}));
  out(listing_unit, lst, "");
  out(listing_unit, lst, "");
  out(listing_unit, lst,
      ff::write("(a,3g9.3,g10.4)", {" => Conventional Rietveld Rp,Rwp,Re and Chi2: ", r.cRp, r.cRwp, r.cRexp, r.cChi2}));
  out(listing_unit, lst, " => (Values obtained using Ynet, but true sigma(y))");
  out(listing_unit, lst, ff::write("(a,2g14.4)", {" =>  SumYnet, Sum(w Ynet**2): ", r.SumYnet, r.SumwYnetSQ}));
  out(listing_unit, lst, "");
  if (!bragg) {
    engine::tessival_inout::message_cons(" Conventional Rietveld R-factors for Pattern:", p, 0.0f, 1);
    engine::tessival_inout::mess_cons(ff::write("(a,g9.3,a,g9.3,a,f8.2,a,g10.3)", {" => Rp:", r.cRp, " Rwp:", r.cRwp,
                                                                                 " Rexp:", r.cRexp,
                                                                                 "                        Chi2:", r.cChi2}));
  }
  if (sum) {
    out(summary_unit, true,
        ff::write("(a,i3)", {" =>  R-factors (not corrected for background) for Pattern:", p}));
    out(summary_unit, true,
        ff::write("(a,g9.3,a,g9.3,a,f8.2,a,g10.3,2x,a4,a)", {" => Rp:", r.Rp, " Rwp:", r.Rwp, " Rexp:", r.Rexp,
                                                             " Chi2:", r.Chi2, word, " refinement"}));
    out(summary_unit, true, ff::write("(a,i3)", {" => Conventional Rietveld R-factors for Pattern:", p}));
    out(summary_unit, true, ff::write("(a,g9.3,a,g9.3,a,f8.2,a,g10.3)", {" => Rp:", r.cRp, " Rwp:", r.cRwp,
                                                                        " Rexp:", r.cRexp, " Chi2:", r.cChi2}));
    out(summary_unit, true, ff::write("(a,g9.3,a,g10.4)", {" => Deviance: ", r.Deviance, "     Dev*  : ", r.DevStar}));
    out(summary_unit, true, ff::write("(a,f9.4,a,f10.4)", {" => DW-Stat.: ", r.DW, "     DW-exp: ", r.DWexp}));
    if (JCIL > 0) {
      out(rpa_unit, true, ff::write("(a,4g10.4)", {bragg ? "RFBR " : "RFAR ", r.Rp, r.Rwp, r.Rexp, r.Chi2}));
      out(rpa_unit, true, ff::write("(a,4g10.4,i8)", {bragg ? "RFBC " : "RFAC ", r.cRp, r.cRwp, r.cRexp, r.cChi2, nf}));
      out(rpa_unit, true, ff::write("(a,4g10.4)", {bragg ? "DEVB " : "DEVA ", r.Deviance, r.DevStar, r.DW, r.DWexp}));
    }
  }
  const std::string ns = ff::write(bragg ? "(a,f12.3)" : "(a,f8.3)", {" => N-sigma of the GoF: ", r.Nsigma});
  out(listing_unit, lst, ns);
  out(summary_unit, sum, ns);
}

}  // namespace

int write_r_factors(int ipat, bool lst, bool sum, int icyc, const std::vector<std::string>& words) {
  std::string word = ipat >= 1 && ipat <= static_cast<int>(words.size()) ? words[ipat - 1] : std::string();
  word.resize(4, ' ');
  report_set(ipat, rfac(ipat).all, false, lst, sum, icyc, word);
  report_set(ipat, rfac(ipat).bragg, true, lst, sum, icyc, word);
  return 0;
}

}  // namespace engine::rfactors_mod
