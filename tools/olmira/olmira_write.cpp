// Outputs of an olmira run: the integrated-intensity file in its five
// variants (structure factors for powder-like use, plain, twinned, with a
// propagation vector, and averaged over the domains k and -k), the domain
// rejections, and the closing statistics.
#include <cmath>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/units.h"
#include "tools/olmira/olmira.h"
#include "tools/olmira/twin_mod.h"

namespace olmira {

namespace ff = crystlib::fortran_format;
using crystlib::nint;
using crystlib::units::write_record;

namespace {

// The indices come from the reflection at g.ini, rounded to the nearest integers, so a real index
// of 1.98 is written as 2.
vec3i first_indices(const group_record& g) {
  const vec3f& h = refl(g.ini).hkl;
  return {nint(h(1)), nint(h(2)), nint(h(3))};
}

// The reflection format of a layout-7 file with the dubious mark after its
// columns.
std::string tof_format_with_mark() {
  // The closing bracket is taken off so that one more text column fits inside: "(3i4,2f8.2)"
  // becomes "(3i4,2f8.2,a)".
  std::string f = trim(tof_format);
  if (!f.empty() && f.back() == ')') f.pop_back();
  return f + ",a)";
}

// Layout 7 gets no header at all. For the others fmt has to agree with the columns that the
// variant writes afterwards; the dubious mark follows those columns and is not described in it.
void int_header(const char* fmt, const char* codes) {
  if (ityp == 7) return;
  write_record(lun_int, title.substr(0, 132));
  write_record(lun_int, fmt);
  ff::write_unit(lun_int, "(f9.5,a)", {wavelength, codes});
}

// Reflections that no intensity line can carry go to the rejected file with
// the reason, under one heading per reason.
void reject(bool& headed, const char* heading, const vec3i& h, float I, float s, const char* reason) {
  // The flag belongs to the caller, so the heading appears once per variant run, and not at all
  // when nothing is rejected.
  if (!headed) {
    write_record(lun_rej, "");
    write_record(lun_rej, heading);
    write_record(lun_rej, "");
    headed = true;
  }
  ff::write_unit(lun_rej, "(a,3i4,2f12.3,a)", {" => Reflection:", h(1), h(2), h(3), I, s, reason});
}

void variant_p() {
  write_record(lun_int, title.substr(0, 132));
  write_record(lun_int, "Intensities to be read from Tessival JBT=-3, IRF=2");
  bool headed = false;
  for (int gi = 1; gi <= nind; ++gi) {
    const group_record& g = grp(gi);
    const vec3i h = first_indices(g);
    // A mean intensity that is not positive has no real structure factor.
    if (!(g.inten_av > 0)) {
      reject(headed, " => LIST OF REJECTED REFLECTIONS WITHOUT STRUCTURE FACTOR:", h, g.inten_av, g.sigma_av,
             " rejected: mean intensity <= 0, no F");
      continue;
    }
    // Since I = F * F, sigma(F) is sigma(I) / (2F): a mean of 400 with sigma 20 gives F = 20 and
    // 0.5. The test above keeps the root real and the divisor above zero.
    const float F = std::sqrt(g.inten_av);
    ff::write_unit(lun_int, "(3i4,i6,2f14.4)",
                   {h(1), h(2), h(3), crystlib::reflections_utilities::hkl_multi(h, SpG, friedel), F,
                    0.5f * g.sigma_av / F});
  }
}

// One reflection line of the N and K variants (ivk < 0: no vector column).
void data_line(const group_record& g, const vec3i& h, int ivk, float I, float S) {
  const reflection& r = refl(g.ini);
  const std::string mark = dubious_mark(g.dubious);
  // Layout 7 reuses tof_format, so that format has to match the presence or absence of the vector
  // column. In the other layouts the constant 1 fills the column where variant_t puts a domain
  // number.
  if (ityp == 7) {
    if (ivk < 0)
      ff::write_unit(lun_int, tof_format_with_mark(),
                     {h(1), h(2), h(3), I, S, r.cod, r.tof_lambda, r.tof_tth, r.absorpt, r.tbar, mark});
    else
      ff::write_unit(lun_int, tof_format_with_mark(),
                     {h(1), h(2), h(3), ivk, I, S, r.cod, r.tof_lambda, r.tof_tth, r.absorpt, r.tbar, mark});
  } else if (ivk < 0) {
    ff::write_unit(lun_int, "(3i4,2f14.4,i5,4f8.2,a)",
                   {h(1), h(2), h(3), I, S, 1, r.tth, r.angles(1), r.angles(2), r.angles(3), mark});
  } else {
    ff::write_unit(lun_int, "(3i4,i5,2f14.4,i5,4f8.2,a)",
                   {h(1), h(2), h(3), ivk, I, S, 1, r.tth, r.angles(1), r.angles(2), r.angles(3), mark});
  }
}

void variant_n() {
  int_header("(3i4,2F14.4,i5,4f8.2)", "   0   0");
  for (int gi = 1; gi <= nind; ++gi) {
    const group_record& g = grp(gi);
    // The -1 asks data_line to leave out the vector column. No group is filtered here, so zero and
    // negative means are written too.
    data_line(g, first_indices(g), -1, g.inten_av, g.sigma_av);
  }
}

void variant_t() {
  namespace tw = twin_mod;
  int_header("(3i4,2F14.4,i5,4f8.2)", "   0   1");
  screen("");
  screen(" => Indices have been transformed according to TWIN commands ");
  listing("");
  listing(" => Indices have been transformed according to TWIN commands ");
  ndrej = 0;
  double sum = 0;
  fmat<float, 3, tw::max_dom> hd{};
  fvec<int, tw::max_dom> contr{};
  for (int gi = 1; gi <= nind; ++gi) {
    const group_record& g = grp(gi);
    const reflection& r = refl(g.ini);
    const fvec<float, 4> ang{r.tth, r.angles(1), r.angles(2), r.angles(3)};
    // The unrounded indices are passed, and hd and contr are refilled for each group. Below, contr
    // 1 counts as a contribution and -1 as an absence in the domain group. TwSpG is passed under
    // the same condition under which set_up builds it.
    tw::get_domain_contrib(r.hkl, hd, contr, &ang, tw::spg_given ? &TwSpG : nullptr);
    // nd1 ends as the lowest contributing domain, or 0 when none contributes and the group must be
    // rejected.
    int nd1 = 0;
    for (int n = 1; n <= tw::ndom && nd1 == 0; ++n)
      if (contr(n) == 1) nd1 = n;
    auto hdn = [&](int n) { return vec3i{nint(hd(1, n)), nint(hd(2, n)), nint(hd(3, n))}; };
    if (nd1 > 0) {
      // Domains above nd1 go out first, from the highest down, with intensity -1 as a marker, and
      // the measured intensity follows once on the line of nd1. With contributions from domains 1
      // and 3, the marker line of 3 precedes the full line of 1. Changing this order would
      // separate the markers from the intensity they belong to.
      for (int n = tw::ndom; n > nd1; --n) {
        if (contr(n) != 1) continue;
        const vec3i h = hdn(n);
        ff::write_unit(lun_int, "(3i4,2f14.4,i5)", {h(1), h(2), h(3), -1.0f, 0.0f, n});
      }
      const vec3i h = hdn(nd1);
      ff::write_unit(lun_int, "(3i4,2f14.4,i5,4f8.2,a)",
                     {h(1), h(2), h(3), g.inten_av, g.sigma_av, nd1, ang(1), ang(2), ang(3), ang(4),
                      dubious_mark(g.dubious)});
      continue;
    }
    // ndrej doubles as the heading flag, so this test must stay ahead of the increment.
    if (ndrej == 0) {
      write_record(lun_rej, "");
      write_record(lun_rej, " => LIST OF REJECTED REFLECTIONS FOR DOMAIN CONTRIBUTION:");
      write_record(lun_rej, "");
    }
    ++ndrej;
    sum += g.inten_av;
    ff::write_unit(lun_rej, "(/a,3f6.2,2f10.2,a)",
                   {" => Reflection:", r.hkl(1), r.hkl(2), r.hkl(3), g.inten_av, g.sigma_av,
                    " has been rejected for the present TWIN LAW"});
    // The rejected group is listed with its real indices in each domain, which shows how far they
    // lie from integers or that the space group forbids them.
    for (int n = 1; n <= tw::ndom; ++n) {
      if (contr(n) == -1)
        ff::write_unit(lun_rej, "(a,i3,a,3f6.2,a)",
                       {"                Domain:", n, "    -> ", hd(1, n), hd(2, n), hd(3, n),
                        " Forbidden in " + trim(tw::twin_spg)});
      else
        ff::write_unit(lun_rej, "(a,i3,a,3f6.2)", {"                Domain:", n, "    -> ", hd(1, n), hd(2, n), hd(3, n)});
    }
  }
  // The mean is taken over rejected groups, with 0 when there are none to avoid dividing by zero.
  // write_final_report prints it together with ndrej.
  drej_mean = ndrej > 0 ? static_cast<float>(sum / ndrej) : 0.0f;
}

// The vectors are numbered from 1 in the order given, matching the vector numbers on the
// reflection lines. arms must hold at least n entries.
void star_lines(int n, const char* text, const std::vector<vec3f>& arms) {
  ff::write_unit(lun_int, "(i6,a)", {n, text});
  for (int m = 1; m <= n; ++m)
    ff::write_unit(lun_int, "(i4,3f10.4)", {m, arms[size_t(m - 1)](1), arms[size_t(m - 1)](2), arms[size_t(m - 1)](3)});
}

vec3f arm(int m) { return {Gk.arms(1, m), Gk.arms(2, m), Gk.arms(3, m)}; }

void variant_k() {
  int_header("(3i4,i5,2F14.4,i5,4f8.2)", "   0   0");
  if (ityp != 7) {
    std::vector<vec3f> arms;
    for (int m = 1; m <= Gk.n_arms; ++m) arms.push_back(arm(m));
    star_lines(Gk.n_arms, "  ! Number of Propagation vectors (star_k)", arms);
  }
  for (int gi = 1; gi <= nind; ++gi) {
    const group_record& g = grp(gi);
    // The group's own integer indices ih are written with the vector number ivk, not the rounded
    // measured ones, because a satellite is described by the pair.
    data_line(g, g.ih, g.ivk, g.inten_av, g.sigma_av);
  }
}

// Averaging over the domains of k and -k. The arms of the star fall into the
// classes of the vectors written (k and -k; or k alone when -k is equivalent
// to k, so that the two domains coincide). A group of a satellite gets the
// number of its class, and its intensity the mean over matching groups times
// the number of arms in a class. Groups of integer indices (ivk 0) keep 0 and
// are averaged without that factor.
void variant_d() {
  int_header("(3i4,i5,2F14.4,i5,4f8.2)", "   0   0");
  const bool minus_k = Gk.minus_k_equiv;
  const int nkd = minus_k ? 1 : 2;
  if (ityp != 7) {
    if (minus_k)
      star_lines(1, "  ! Number of Propagation vectors (Domain averaged: k equivalent to -k)", {arm(1)});
    else
      star_lines(2, "  ! Number of Propagation vectors (Domain averaged: only k,-k)", {arm(1), -arm(1)});
  }
  // The class split relies on the arms of k filling the first half of the star and those of -k the
  // second. With 6 arms, numbers 1 to 3 become class 1 and 4 to 6 class 2, with 3 arms per class;
  // if k and -k are equivalent, all become class 1 with 6 arms.
  const int half = Gk.n_arms / 2;
  const int per_class = minus_k ? Gk.n_arms : half;
  for (int gi = 1; gi <= nind; ++gi) {
    // The reference rewrites the arm number in the group itself. A second pass would read class
    // numbers as arm numbers: with 6 arms, class 2 would turn into 1.
    int& v = grp(gi).ivk;
    if (v == 0) continue;
    v = (nkd == 2 && v > half) ? 2 : 1;
  }
  // Groups count from 1, hence the extra element. A mark means the group has already gone into an
  // earlier average and must not start one of its own.
  std::vector<char> marked(static_cast<size_t>(nind) + 1, 0);
  bool headed = false;
  ndav = 0;
  for (int gi = 1; gi <= nind; ++gi) {
    if (marked[size_t(gi)]) continue;
    const group_record& g = grp(gi);
    int n = 1;
    double sI = g.inten_av, sS = g.sigma_av, sD = 0;
    for (int g2 = gi + 1; g2 <= nind; ++g2) {
      const group_record& o = grp(g2);
      // Stopping here, not just skipping, relies on the groups being ordered by tth: once one lies
      // more than 0.4 away, the later ones do too.
      if (std::fabs(refl(g.ini).tth - refl(o.ini).tth) > 0.4f) break;
      if (o.ih == g.ih && o.ivk == g.ivk) {
        ++n;
        // Deviations are measured from the first group of the set, not from the mean, so the
        // result depends on which group comes first.
        sD += std::fabs(double(g.inten_av) - o.inten_av);
        sI += o.inten_av;
        sS += o.sigma_av;
        marked[size_t(g2)] = 1;
      }
    }
    marked[size_t(gi)] = 1;
    const double factor = g.ivk == 0 ? 1.0 : double(per_class);
    // Two satellite groups of 100 and 80 with sigmas 4 and 6, and 3 arms per class, give 180 * 3 /
    // 2 = 270 and 10 * 3 / 2 = 15. The sigma is a plain mean, scaled like the intensity.
    const double I_d = sI * factor / n, S_d = sS * factor / n;
    // An intensity of exactly 0 would be the divisor of the relative deviation. Negative averages
    // pass and give a negative deviation.
    if (I_d == 0) {
      reject(headed, " => LIST OF REJECTED REFLECTIONS OF THE DOMAIN AVERAGE:", g.ih, float(I_d), float(S_d),
             " rejected: domain-averaged intensity 0, no relative deviation");
      continue;
    }
    ++ndav;
    // The deviation is a percentage of the averaged intensity. For 100 and 80 with factor 3 it is
    // (3 * 20 / 2) * 100 / 270, about 11.1; the factor cancels out. A set of one group gives 0.
    const float dev = static_cast<float>((factor * sD / n) * 100.0 / I_d);
    const reflection& r = refl(g.ini);
    const std::string mark = dubious_mark(g.dubious);
    // Layout 7 keeps to its own columns, so the deviation and the number of groups averaged appear
    // just in the other layouts.
    if (ityp == 7)
      ff::write_unit(lun_int, tof_format_with_mark(),
                     {g.ih(1), g.ih(2), g.ih(3), g.ivk, float(I_d), float(S_d), r.cod, r.tof_lambda, r.tof_tth,
                      r.absorpt, r.tbar, mark});
    else
      ff::write_unit(lun_int, "(3i4,i5,2f14.4,i5,4f8.2,a,f8.2,i5,a)",
                     {g.ih(1), g.ih(2), g.ih(3), g.ivk, float(I_d), float(S_d), 1, r.tth, r.angles(1), r.angles(2),
                      r.angles(3), std::string(5, ' '), dev, n, mark});
  }
  screen(ff::write("(a,i6)", {" => Number of domain-averaged reflections    : ", ndav}));
}

}  // namespace

// The order of the tests decides when several options are set: powder output comes before
// everything, and a propagation vector before a twin law, so variant_t runs only without a vector.
// The domains flag matters only when a vector is given.
void write_int_file() {
  if (powder)
    variant_p();
  else if (!kvec_given && !twinned)
    variant_n();
  else if (!kvec_given)
    variant_t();
  else if (!domains)
    variant_k();
  else
    variant_d();
}

void write_final_report() {
  // The lines are formatted once and sent to both outputs, which keeps listing and screen
  // identical.
  const std::vector<std::string> lines = {
      "",
      ff::write("(a,i6)", {" => Number of reflections read               : ", nref}),
      ff::write("(a,i6)", {" => Number of valid independent   reflections: ", nind}),
      ff::write("(a,i6)", {" => Number of obs. with equival.  reflections: ", nobs_eq}),
      ff::write("(a,i6)", {" => Number of rejected (absences) reflections: ", nrej_abs}),
      ff::write("(a,f6.2)", {" => R-internal for equivalent reflections (%): ", rint}),
      ff::write("(a,f6.2)", {" => R-weighted for equivalent reflections (%): ", rwint}),
      ff::write("(a,f6.2)", {" => Average sigma for equivalent reflections : ", sig_mean})};
  for (const std::string& l : lines) listing(l);
  for (const std::string& l : lines) screen(l);
  // Both figures are set by variant_t, so the intensity file has to be written before this report.
  if (twinned) {
    for (const std::string& l : {ff::write("(a,i6)", {" => Number of domain rejected reflections    : ", ndrej}),
                                 ff::write("(a,f9.2)", {" => Average intensity of domain rejected ref.: ", drej_mean})}) {
      listing(l);
      screen(l);
    }
  }
  screen(" => Program finished O.K.!, look in output files!");
  screen("           Output  file: " + trim(outcode) + ".out");
  screen("           Reflex  file: " + trim(outcode) + ".int");
  screen("           Reject  file: " + trim(outcode) + ".rej");
}

}  // namespace olmira
