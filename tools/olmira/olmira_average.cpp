// Grouping of equivalent reflections and their weighted averages: one pass
// over the reflections in ascending two-theta, each reflection not yet placed
// opening a group that its equivalents within 0.4 (degrees, or the unit of
// the sort key) join; absent reflections go to the rejected file. The
// agreement statistics of the data set close the step.
#include <cmath>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/units.h"
#include "tools/olmira/olmira.h"

namespace olmira {

namespace ff = crystlib::fortran_format;
namespace ru = crystlib::reflections_utilities;
using crystlib::nint;

namespace {

// Fills the space that the summary line of a group uses for its three counts, so that intensities
// stay in one column: 8 + 24 + 18 = 50 characters on a member line with real indices, and 5 + 24 +
// 21 = 50 on the "=>" line.
const std::string b18(18, ' '), b3(3, ' ');

vec3i rounded(const vec3f& h) { return {nint(h(1)), nint(h(2)), nint(h(3))}; }
vec3f as_real(const vec3i& h) { return {float(h(1)), float(h(2)), float(h(3))}; }

// The indices reduced by the first star arm that leaves them integer.
void reduce_by_star(const vec3f& h, vec3i& ih, int& nvk) {
  // These values stand when no arm fits: the nearest integers, with nvk = 0.
  ih = rounded(h);
  nvk = 0;
  for (int m = 1; m <= Gk.n_arms; ++m) {
    const vec3f d{h(1) - Gk.arms(1, m), h(2) - Gk.arms(2, m), h(3) - Gk.arms(3, m)};
    // The integer test uses the tolerance set at the start of the run. With h = (1.5, 0, 0) and an
    // arm (0.5, 0, 0), d is (1, 0, 0), so nvk is that arm's number and ih is 1 0 0.
    if (crystlib::math_gen::zbelongv(d)) {
      nvk = m;
      ih = rounded(d);
      return;
    }
  }
}

// Lists one reflection under its own indices, not those of the group's first member. A propagation
// vector takes precedence over real indices in the choice of layout; first only adds trailing
// blanks in the real-index one.
void member_line(int j, const vec3f& hj, const vec3i& ihj, int nvkj, bool first) {
  const reflection& r = refl(j);
  if (kvec_given) {
    ff::write_unit(lun_out, "(i8,3f8.4,a,2f12.3,a,3i4,i5,i12,f10.4)",
                   {j, hj(1), hj(2), hj(3), b18, r.intens, r.sigma, b3, ihj(1), ihj(2), ihj(3), nvkj, r.numor, r.tth});
  } else if (real_indices) {
    if (first)
      ff::write_unit(lun_out, "(i8,3f8.4,a,2f12.3,i12,f10.4,a)",
                     {j, hj(1), hj(2), hj(3), b18, r.intens, r.sigma, r.numor, r.tth, std::string(22, ' ')});
    else
      ff::write_unit(lun_out, "(i8,3f8.4,a,2f12.3,i12,f10.4)",
                     {j, hj(1), hj(2), hj(3), b18, r.intens, r.sigma, r.numor, r.tth});
  } else {
    const vec3i h = rounded(hj);
    ff::write_unit(lun_out, "(i8,3i4,a,2f12.3,i12,f10.4)", {j, h(1), h(2), h(3), b18, r.intens, r.sigma, r.numor, r.tth});
  }
}

}  // namespace

// Both results are 22 characters long, so the summary lines have equal length.
std::string dubious_mark(int dubious) { return dubious ? " <- Dubious reflection" : std::string(22, ' '); }

// Weighted mean of the members and its standard error: the larger of the
// internal error 1/sqrt(sum of weights) and the external error
// sqrt(sum w (I - <I>)^2 / (n - 1)) with the weights normalised to 1 (for n
// equal sigmas the internal error is sigma/sqrt(n)).
void close_group(group_record& g, const std::vector<int>& members) {
  // The reader has replaced zero and negative sigmas, so the divisions by sigma squared hold.
  // Example: intensities 100 and 110, both with sigma 2, give W = 0.5, mean 105, internal error
  // 1.41 and external error 5; sigma_av becomes 5.
  double W = 0;
  for (int j : members) W += 1.0 / (double(refl(j).sigma) * refl(j).sigma);
  double mean = 0;
  for (int j : members) mean += (1.0 / (double(refl(j).sigma) * refl(j).sigma)) / W * refl(j).intens;
  g.inten_av = static_cast<float>(mean);
  g.dubious = 0;
  double sext = 0;
  for (int j : members) {
    const double d = mean - refl(j).intens;
    // The deviation is relative to the mean, which is positive because the reader raises
    // intensities of zero or less. At a threshold of 0.25, equal-sigma intensities 100 and 200
    // (mean 150, ratio 0.33) mark the group; the mark removes no member from the mean.
    if (std::fabs(d) / mean > warn) g.dubious = 1;
    sext += (1.0 / (double(refl(j).sigma) * refl(j).sigma)) / W * d * d;
  }
  const size_t n = members.size();
  const double s_int = 1.0 / std::sqrt(W);
  // A single reflection has no scatter to measure and keeps its own sigma.
  const double s_ext = n > 1 ? std::sqrt(sext / double(n - 1)) : 0.0;
  g.sigma_av = static_cast<float>(std::max(s_int, s_ext));
}

// Needs refl sorted by ascending tth, since the search for equivalents stops at the first
// reflection outside the window.
void average_equivalents() {
  igrp.allocate(nref);
  // Zero means not placed. Absent reflections keep it after the pass.
  for (int i = 1; i <= nref; ++i) igrp(i) = 0;
  grp_store.clear();
  nind = nrej_abs = 0;
  double sum_sigma = 0;
  double S_abs = 0, S_I = 0, S_wd = 0, S_wI = 0;
  nobs_eq = 0;

  listing("");
  if (transform) {
    listing("    DETAILED TREATMENT OF REFLECTIONS USING TRANSFORMED INDICES AS GIVEN ABOVE");
    listing("    " + std::string(74, '='));
  } else {
    listing("    DETAILED TREATMENT OF REFLECTIONS USING INDICES AS IN DATA COLLECTION");
    listing("    " + std::string(69, '='));
  }
  listing("");
  if (kvec_given)
    listing("  No      hr      kr      lr    NEqv   Ini   Fin     <Inten>      Sigma      h   k   l   iv       Numor    2Theta");
  else if (real_indices)
    listing("  No      hr      kr      lr    NEqv   Ini   Fin     <Inten>      Sigma       Numor    2Theta");
  else
    listing("  No    h   k   l  NEqv   Ini   Fin     <Inten>       Sigma       Numor    2Theta");

  // Progress is shown at most once per 100 reflections: 12000 reflections give a step of 200,
  // while 3000 give 50, raised to 100.
  int nstep = nref / 60;
  if (nstep <= 100) nstep = 100;
  std::vector<int> members;
  ru::equiv_images_r images;
  for (int i = 1; i <= nref; ++i) {
    if (i % nstep == 0) screen(ff::write("(a,i10)", {"=> Reflection:", i}));
    if (igrp(i) != 0) continue;
    const reflection& ri = refl(i);
    vec3f h = ri.hkl;
    vec3i ih{};
    int nvk = 0;
    if (!kvec_given) {
      ih = rounded(h);
      h = as_real(ih);
      // The absence test is made on the rounded indices, and only without a propagation vector.
      if (ru::hkl_absentr(h, SpG)) {
        ++nrej_abs;
        if (real_indices)
          ff::write_unit(lun_rej, "(3f8.4,2f12.3,4f8.2,i12)",
                         {h(1), h(2), h(3), ri.intens, ri.sigma, ri.tth, ri.angles(1), ri.angles(2), ri.angles(3), ri.numor});
        else
          ff::write_unit(lun_rej, "(3i4,2f12.3,4f8.2,i12)",
                         {ih(1), ih(2), ih(3), ri.intens, ri.sigma, ri.tth, ri.angles(1), ri.angles(2), ri.angles(3), ri.numor});
        continue;
      }
    } else {
      reduce_by_star(h, ih, nvk);
    }
    grp_store.emplace_back();
    nind = static_cast<int>(grp_store.size());
    group_record& g = grp(nind);
    // igrp holds the index of the group's first reflection, not the group number nind.
    igrp(i) = i;
    g.ini = g.fin = i;
    g.neqv = 1;
    if (kvec_given) {
      g.ivk = nvk;
      g.ih = ih;
    }
    members.assign(1, i);
    member_line(i, h, ih, nvk, true);
    // The images are built once per group and serve every candidate in the loop below.
    if (!kvec_given) images.reset(h, SpG, friedel);
    for (int j = i + 1; j <= nref; ++j) {
      const reflection& rj = refl(j);
      // The distance is taken from the first member, so a group cannot creep along the list: from
      // 20.0, a reflection at 20.3 may join but one at 20.5 ends the search. The wavelength test
      // below must continue instead, as the list is not ordered by wavelength.
      if (std::fabs(ri.tth - rj.tth) > 0.4f) break;
      if (ityp == 7 && std::fabs(ri.tof_lambda - rj.tof_lambda) > 0.1f) continue;
      const vec3f& hj = rj.hkl;
      vec3i ihj{};
      int nvkj = 0;
      bool equiv;
      if (!kvec_given) {
        equiv = images.contains(hj);
      } else {
        reduce_by_star(hj, ihj, nvkj);
        // Reflections reduced by different arms are not merged, even if their integer parts agree.
        equiv = nvkj == nvk && crystlib::propagation_vectors::hk_equiv(h, hj, Gk, friedel);
      }
      if (!equiv) continue;
      igrp(j) = i;
      ++g.neqv;
      // ini and fin are the first and last members, not a solid range: reflections between them
      // can belong to other groups, so neqv may be smaller than fin - ini + 1.
      g.fin = j;
      members.push_back(j);
      member_line(j, hj, ihj, nvkj, false);
    }
    // Must follow the search, as the mean needs the complete member list; the sums below read
    // inten_av and sigma_av.
    close_group(g, members);
    sum_sigma += g.sigma_av;
    // Agreement of the groups of two or more members.
    if (members.size() > 1) {
      double W = 0;
      for (int j : members) W += 1.0 / (double(refl(j).sigma) * refl(j).sigma);
      // Scales the weights to a sum of 1 within the group, so precise groups do not outweigh
      // others through their sigmas.
      const double wn = 1.0 / W;
      for (int j : members) {
        const double s2 = double(refl(j).sigma) * refl(j).sigma;
        const double d = double(g.inten_av) - refl(j).intens;
        S_abs += std::fabs(d);
        S_I += refl(j).intens;
        S_wd += d * d * wn / s2;
        S_wI += double(refl(j).intens) * refl(j).intens / s2 * wn;
        ++nobs_eq;
      }
    }
    if (kvec_given || real_indices)
      ff::write_unit(lun_out, "(a,3f8.4,3i7,2f12.3,a/)",
                     {"   =>", h(1), h(2), h(3), g.neqv, g.ini, g.fin, g.inten_av, g.sigma_av, dubious_mark(g.dubious)});
    else
      ff::write_unit(lun_out, "(a,3i4,i4,2i7,2f12.3,a/)",
                     {"   =>   ", ih(1), ih(2), ih(3), g.neqv, g.ini, g.fin, g.inten_av, g.sigma_av,
                      dubious_mark(g.dubious)});
  }

  // Sums below 1 are replaced by 1, so a data set without repeated reflections gives 0 rather than
  // a division by zero. For the single pair 100 and 110 with equal sigmas, rint = 100 * 10 / 210 =
  // 4.76.
  rint = static_cast<float>(100.0 * S_abs / (S_I < 1 ? 1.0 : S_I));
  rwint = static_cast<float>(100.0 * std::sqrt(S_wd / (S_wI < 1 ? 1.0 : S_wI)));
  // With every reflection absent there is no group: the mean sigma is 0.
  sig_mean = nind > 0 ? static_cast<float>(sum_sigma / nind) : 0.0f;
}

}  // namespace olmira
