// The completion of reflection rows: position, window, code, special
// reflections, Lorentz-polarisation-absorption factor, widths and, for the
// generator, the structure factor or the intensity estimate.
#include "engine/freflect_complete.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "crystlib/fnum.h"
#include "crystlib/otl_Profile_TOF.h"
#include "crystlib/otl_math_gen_basic.h"
#include "engine/afpd_par.h"
#include "engine/freflect.h"
#include "engine/freflect_pending.h"
#include "engine/zvvoigt.h"
#include "engine/peak_shapes.h"

namespace engine::reflections_mod::detail {

namespace tp = engine::tessival_params;
using crystlib::nint;

// Refills c from scratch: the reset on the next line also clears xmin, xmax and rho, which are not
// filled here. A builder therefore sets its range after this call and before the first complete().
void prepare_call(refl_call& c, int iph, int ipatt, bool generator) {
  c = refl_call{};
  c.iph = iph;
  c.ipatt = ipatt;
  c.generator = generator;
  c.uni = tp::IXUNIT(ipatt);
  c.npr = tp::NPRO(iph, ipatt);
  c.npr_job = tp::NPROF(ipatt);
  c.jbt = tp::JBT(iph);
  c.nvk = tp::NVK(iph);
  c.lambda[0] = tp::LAMDA(1, ipatt);
  c.lambda[1] = tp::LAMDA(2, ipatt);
  // A second wavelength counts on a 2theta axis when it is not near zero and differs from the
  // first. 1.5406 with 1.5444 gives two rows per candidate; 1.5406 twice, or a second value of 0,
  // gives one.
  c.nwave = (c.uni == 0 && std::fabs(c.lambda[1]) >= 0.001f && std::fabs(c.lambda[1] - c.lambda[0]) >= 1.0e-6f) ? 2 : 1;
  c.ratio2 = tp::RATIO(2, ipatt);
  c.zero = tp::GLB(1, ipatt);
  c.z0 = tp::zero_i(ipatt) + c.zero;
  c.ig = tp::PAR(iph, 34, ipatt);
  for (int w = 1; w <= 2; ++w) {
    c.u[w - 1] = tp::U(w, ipatt);
    c.v[w - 1] = tp::VV(w, ipatt);
    c.w[w - 1] = tp::W(w, ipatt);
  }
  c.x = tp::PAR(iph, 15, ipatt);
  c.y = tp::PAR(iph, 16, ipatt);
  c.p1 = tp::PAR(iph, 41, ipatt);
  c.p2 = tp::PAR(iph, 42, ipatt);
  c.ur = tp::PAR(iph, 46, ipatt);
  c.vr = tp::PAR(iph, 47, ipatt);
  c.wr = tp::PAR(iph, 48, ipatt);
  c.sycos = tp::GLB(2, ipatt);
  c.sysin = tp::GLB(3, ipatt);
  c.dtt1 = tp::DTT1(ipatt);
  c.dtt2 = tp::DTT2(ipatt);
  c.dtt1t = tp::DTT1t(ipatt);
  c.dtt2t = tp::DTT2t(ipatt);
  c.zerot = tp::GLB(4, ipatt);
  c.xcross = tp::xcross_i(ipatt) + tp::GLB(7, ipatt);
  c.wcross = tp::wcross_i(ipatt) + tp::GLB(8, ipatt);
  c.bank = tp::GLB(9, ipatt);
  c.G = services::phase_metric(ipatt, iph);
  // The Lorentzian fraction of the strain broadening (profile 7).
  c.xi = tp::PAR(iph, 33, ipatt);
  if (c.uni == 1) {
    // Time-of-flight widths are sums of a pattern value and the phase's own parameter. Slots 46 to
    // 48 of PAR, read above as right-half widths, serve here as the phase's Lorentzian terms, so
    // their meaning depends on uni.
    c.sig2 = tp::sig2_i(ipatt) + tp::PAR(iph, 3, ipatt);
    c.sig1 = tp::sig1_i(ipatt) + tp::PAR(iph, 4, ipatt);
    c.sig0 = tp::sig0_i(ipatt) + tp::PAR(iph, 5, ipatt);
    c.gam2 = tp::gamma2_i(ipatt) + tp::PAR(iph, 46, ipatt);
    c.gam1 = tp::gamma1_i(ipatt) + tp::PAR(iph, 47, ipatt);
    c.gam0 = tp::gamma0_i(ipatt) + tp::PAR(iph, 48, ipatt);
    c.lstr = tp::PAR(iph, 49, ipatt);
    c.alph0 = tp::alfa0_i(ipatt) + tp::PAR(iph, 14, ipatt);
    c.beta0 = tp::beta0_i(ipatt) + tp::PAR(iph, 35, ipatt);
    c.alph1 = tp::alfa1_i(ipatt) + tp::PAR(iph, 36, ipatt);
    c.beta1 = tp::beta1_i(ipatt) + tp::PAR(iph, 37, ipatt);
    c.alph0t = tp::alfa0t_i(ipatt) + tp::PAR(iph, 60, ipatt);
    c.beta0t = tp::beta0t_i(ipatt) + tp::PAR(iph, 61, ipatt);
    c.alph1t = tp::alfa1t_i(ipatt) + tp::PAR(iph, 62, ipatt);
    c.beta1t = tp::beta1t_i(ipatt) + tp::PAR(iph, 63, ipatt);
    // In the two-stage form complete() blends zero and zerot into the position itself; a z0 kept
    // here would shift the peak a second time.
    if (peak_shapes::traits(c.npr_job).tof_two_stage) c.z0 = 0.0f;
  }
  c.layer_axis = tp::LAYERT(iph) >= 1 && tp::LAYERT(iph) <= 3 ? tp::LAYERT(iph) : 0;
  // At least 1, because layer_terms() takes a remainder by this number.
  c.layer_n = std::max(1, tp::LAY_subcell(iph));
  if (tp::GENK(iph) == "Y" && tp::EFF_MOM(iph) == 1) c.extra_weight = static_cast<float>(c.nvk);
  // Special reflections are numbered through the phases, so the counts of the lower phases are
  // added up here. complete() builds the code numbers of ICOD from sp_offset.
  for (int j = 1; j < iph; ++j) {
    c.sp_offset += tp::Nref_sp(j, ipatt);
    c.atom_offset += tp::NATOM(j);
  }
  // Rows are 1-based and complete() increments before it writes, so this is the row just before
  // the phase's first one.
  c.row = block_offset(iph, ipatt);
}

namespace {

// Layer term T and layer weight g of a stacking axis.
void layer_terms(const refl_call& c, const crystlib::vec3f& v, float dstar, float& t, float& g) {
  t = 0.0f;
  g = 1.0f;
  if (c.layer_axis == 0) return;
  const int a = c.layer_axis;             // 1, 2, 3
  // The two axes other than a: 2 and 3 for a = 1, 1 and 3 for a = 2, 1 and 2 for a = 3.
  const int o1 = a == 1 ? 2 : 1, o2 = a == 3 ? 2 : 3;
  const auto& rc = tp::cellp(c.iph).rcell;
  // Off the stacking axis the reflection gets a broadening term. On the axis it stays unbroadened,
  // and those whose index is a multiple of layer_n gain the weight layer_n: with layer_n = 2,
  // index 4 has g = 2 and index 3 keeps g = 1. The indices are rounded, so a small
  // propagation-vector part does not count.
  if (nint(v(o1)) != 0 || nint(v(o2)) != 0) {
    t = v(a) * rc(a) * rc(a) / dstar;
  } else if (nint(v(a)) % c.layer_n == 0) {
    g = static_cast<float>(c.layer_n);
  }
}

}  // namespace

// Works through the wavelength components one at a time: position, window test, new row, factors,
// widths, then the generator's structure factor. A component left out by a continue uses up no
// row, so the result can be 0, 1 or 2. The last_* fields describe this call until the next one
// overwrites them.
int complete(refl_call& c, const refl_candidate& cand, float s) {
  const int p = c.ipatt, iph = c.iph;
  const float dstar = 2.0f * s;
  const float s2 = s * s;
  const float invd2 = 4.0f * s2;
  c.last_n = 0;
  // The strain broadening depends on the indices alone, not on the
  // wavelength component: formed for the first row of the candidate and
  // taken by the second.
  float strain = 0.0f;
  bool have_strain = false;
  // The phase's metric is the same for every row of the candidate: the
  // shift, strain and size terms take it formed once.
  const services::hkl_metric metric = services::metric_of(c.G, cand.v);
  for (int w = 1; w <= c.nwave; ++w) {
    const float lam = c.lambda[w - 1];
    float sint = 0, cost = 1, tant = 0, tan2 = 0, sin2 = 0, d = 0, pos = 0, extra = 0, rhox = 0, xn = 0;
    const float z0 = c.z0;
    switch (c.uni) {
      case 0: {
        sin2 = s2 * lam * lam;
        // Written as a negated range so that a sin2 that is not a number is skipped too. The test
        // is made per component: near the upper limit the longer wavelength can drop out while the
        // shorter one stays.
        if (!(sin2 >= 1.0e-10f && sin2 < 1.0f)) continue;  // beyond 2theta = 180, or no angle
        sint = std::sqrt(sin2);
        tan2 = sin2 / (1.0f - sin2);
        cost = std::sqrt(1.0f - sin2);
        tant = std::sqrt(tan2);
        const float delta = services::shift_hkl(p, iph, cand.v, metric, tant, w);
        // 114.59156 is 360/pi, so this is 2theta in degrees: tant = 1 gives 90. The shift is part
        // of pos here, hence also of the stored position.
        pos = 114.59156f * std::atan(tant) + delta;
        const float c2 = 1.0f - 2.0f * sin2;
        // The second root is sin(2theta), formed from cos(2theta) = 1 - 2 sin2; the max keeps
        // rounding from giving a negative radicand.
        extra = c.sycos * cost + c.sysin * std::sqrt(std::max(0.0f, 1.0f - c2 * c2));
        rhox = c.rho * sin2 * cost;
        break;
      }
      case 1: {
        if (invd2 <= 0.0f) continue;
        d = std::sqrt(1.0f / invd2);
        const float delta = services::shift_hkl(p, iph, cand.v, metric, d, w);
        if (peak_shapes::traits(c.npr_job).tof_two_stage) {
          // xn is the share of the first position law and 1 - xn that of the second. The same xn
          // blends the rise and decay terms further down, so position and shape change over
          // together.
          xn = 0.5f * crystlib::tof_profiles::erfcc(c.wcross * (c.xcross - 1.0f / d));
          pos = xn * (c.dtt1 * d + c.zero) + (1.0f - xn) * (c.dtt1t * d + c.zerot - c.dtt2t / d);
          extra = delta;
        } else {
          pos = c.dtt1 * d;
          extra = c.dtt2 * d * d + delta;
        }
        rhox = c.rho / (d * d * d * d);
        break;
      }
      case 2: {
        if (invd2 <= 0.0f) continue;
        d = std::sqrt(1.0f / invd2);
        const float delta = services::shift_hkl(p, iph, cand.v, metric, dstar, w);
        // The generator puts the shift into pos, the file reader into extra. Both give the same
        // xpos, but the stored position and the widths formed from pos differ by the shift.
        if (c.generator) {
          pos = c.dtt1 * dstar + delta;
          extra = c.dtt2 / (d * d);
        } else {
          pos = c.dtt1 * dstar;
          extra = c.dtt2 / (d * d) + delta;
        }
        rhox = c.rho / (d * d);
        break;
      }
      default: {
        // Q (3) and 1/d (4): no hkl-dependent shift in these spaces.
        if (dstar <= 0.0f) continue;
        d = 1.0f / dstar;
        pos = c.uni == 3 ? 6.2831855f * dstar : dstar;
        extra = 0.0f;
        break;
      }
    }
    // xpos is the place on the measured axis, used for the window and for finding a profile point.
    // The list stores pos alone, so whoever reads column 2 has to add z0 and the extra terms
    // again.
    const float xpos = z0 + pos + extra;
    // With propagation vectors the generator keeps rows outside the range as well; the file reader
    // applies the window in both cases.
    const bool window = c.generator ? c.nvk == 0 : true;
    if (window && (xpos < c.xmin || xpos > c.xmax)) continue;

    if (c.row + 1 > tp::MaxREFLT) capacity_stop(iph, p);
    const int i = ++c.row;
    tp::IREFS(i, p) = code_reflection(iph, w, cand.hkl(1), cand.hkl(2), cand.hkl(3));
    tp::MLT(i, p) = cand.mult;
    tp::IHKL(i, p) = cand.j;
    // Set before the search, so that a row matching no special reflection holds false and 0
    // whatever the slot held before.
    tp::SPEC_REF(i, p) = false;
    tp::ICOD(i, p) = 0;
    if (tp::hkl_sp.allocated()) {
      for (int q = 1; q <= tp::Nref_sp(iph, p); ++q) {
        const int dh = std::abs(cand.hkl(1) - tp::hkl_sp(1, q, iph, p)) +
                       std::abs(cand.hkl(2) - tp::hkl_sp(2, q, iph, p)) +
                       std::abs(cand.hkl(3) - tp::hkl_sp(3, q, iph, p));
        if (dh == 0 && cand.j == tp::hkl_sp(4, q, iph, p)) {
          tp::SPEC_REF(i, p) = true;
          // Code numbers go up in steps of three from 98: the first special reflection of the
          // first phase gets 98, the second 101. With two in the lower phases, the first one of
          // this phase gets 104.
          tp::ICOD(i, p) = 98 + 3 * (c.sp_offset + q - 1);
        }
      }
    }
    float lp = 0.0f;
    // Q and 1/d axes have no scattering angle: their factor is the
    // constant-wavelength one at sin(theta) = s lambda1 when that exists, 1
    // otherwise.
    if (c.uni >= 3) {
      const float sq = s2 * c.lambda[0] * c.lambda[0];
      if (sq > 0.0f && sq < 1.0f) {
        const float st = std::sqrt(sq);
        reflections_mod::lpabs(iph, p, sq, st, std::sqrt(1.0f - sq), 114.59156f * std::asin(st), lp);
      } else {
        lp = 1.0f;
      }
    } else {
      reflections_mod::lpabs(iph, p, c.uni == 0 ? sin2 : d, sint, cost, c.uni == 0 ? pos : xpos, lp);
    }

    // The width formulas below add both terms without asking whether a resolution function was
    // applied, so they must be zero when none is.
    tp::GGI(i, p) = 0.0f;
    tp::CCI(i, p) = 0.0f;
    if (tp::IRESO(p) != 0) {
      if (c.uni == 0) {
        services::irf_cw(p, w, i, pos, tan2, tant, cost);
      } else if (c.uni == 1) {
        services::irf_tof(p, i, d);
      }
    }
    if (!have_strain) {
      strain = services::strain_term(p, iph, cand.v, metric, i);
      have_strain = true;
    }
    const float size = services::size_term(p, iph, cand.v, metric, w, i);
    float tl = 0.0f, g = 1.0f;
    layer_terms(c, cand.v, dstar, tl, g);

    const float uu = c.u[w - 1], vv = c.v[w - 1], ww = c.w[w - 1];
    if (peak_shapes::traits(c.npr).tch_widths) {
      float hg = 0.0f, hl = 0.0f;
      if (c.uni == 0) {
        const float cos2t = cost * cost;
        const float t2 = tl * lam * 114.59156f;
        // The strain splits as in the refinement cycle: (1 - xi)^2 S into
        // the Gaussian, xi sqrt(S) into the Lorentzian width.
        const float one_xi = 1.0f - c.xi;
        // hg is a squared width and hl a plain one. With xi = 0.25 and a strain of 0.04 the
        // Gaussian part takes 0.5625 * 0.04 = 0.0225 and the Lorentzian part 0.25 * 0.2 = 0.05,
        // both before the tangent factors.
        hg = vv * tant + (one_xi * one_xi * strain + uu) * tan2 + ww + c.ig / cos2t + tp::GGI(i, p) + t2 * t2 / cos2t;
        hl = (size + c.y) / cost + (c.x + c.xi * std::sqrt(std::fabs(strain))) * tant + tp::CCI(i, p);
      } else if (c.uni == 1) {
        const float d2 = d * d;
        const float t2 = tl * c.dtt1 * d2;
        hg = t2 * t2 * 0.1803369f + ((c.ig + uu) * d2 + vv) * d2 + ww + strain;
        hl = ((size + c.y) * d + c.x) * d + tp::CCI(i, p);
      } else if (c.uni == 2) {
        hg = c.ig + ((strain + uu) * pos + vv) * pos + ww + tp::GGI(i, p);
        hl = pos * c.x + c.y + size + tp::CCI(i, p);
      } else {
        // Q and 1/d: the widths of the energy form in the pattern's x unit.
        const float f = c.uni == 3 ? 6.2831855f : 1.0f;
        // This form gives a width, not its square; it is squared so that the root shared by the
        // four axis kinds applies here too.
        const float hh = f * (c.ig + (uu * dstar + vv + strain) * dstar + ww);
        hg = hh * hh;
        hl = f * (c.x * dstar + c.y + size);
      }
      // A negative squared width, which free width parameters can produce, becomes a width of zero
      // instead of an invalid root.
      tp::HALFG(i, p) = hg > 0.0f ? std::sqrt(hg) : 0.0f;
      tp::HALFL(i, p) = hl;
      float h = 0.0f, eta = 0.0f;
      pseudo_voigt_mod::tch(tp::HALFG(i, p), tp::HALFL(i, p), h, eta);
      tp::GAM(i, p) = eta;
      tp::REFS(i, 1, p) = h;
    } else if (c.uni == 1) {
      const float d2 = d * d;
      const float one_xi = 1.0f - c.xi;
      // sig is a variance and is stored as such in HALFG, whereas the branch above stores a width
      // there. Code that reads HALFG has to know which branch filled it.
      const float sig = d2 * ((c.sig2 + c.ig) * d2 + c.sig1 + one_xi * one_xi * strain) + c.sig0;
      const float gam = c.gam0 + d * (c.gam1 + c.lstr + c.xi * std::sqrt(std::max(0.0f, strain))) + d2 * (c.gam2 + size);
      tp::HALFG(i, p) = sig;
      tp::HALFL(i, p) = gam;
      float h = 0.0f, eta = 0.0f;
      // 5.5451775 is 8 ln 2, which turns the variance into a squared full width at half maximum:
      // sig = 4 gives a width of about 4.71.
      pseudo_voigt_mod::tch(std::sqrt(std::max(0.0f, 5.5451775f * sig)), gam, h, eta);
      tp::GAM(i, p) = eta;
      tp::REFS(i, 1, p) = h;
      auto inv = [](float a) { return a != 0.0f ? 1.0f / a : 0.0f; };
      // The pattern's profile number decides what columns 5 and 6 hold, while the phase's own
      // number chose the width branch. The first two forms store reciprocals, with 0 standing for
      // a zero term; the single-stage form stores the values themselves.
      const peak_shapes::peak_shape& job_shape = peak_shapes::traits(c.npr_job);
      if (job_shape.tof_two_stage) {
        tp::REFS(i, 5, p) = inv(xn * (c.alph0 + c.alph1 * d) + (1.0f - xn) * (c.alph0t - c.alph1t / d));
        tp::REFS(i, 6, p) = inv(xn * (c.beta0 + c.beta1 * d) + (1.0f - xn) * (c.beta0t - c.beta1t / d));
      } else if (job_shape.tof_kappa) {
        tp::REFS(i, 5, p) = inv(c.alph0 + c.alph1 * d * c.bank);
        tp::REFS(i, 6, p) = inv(c.beta0);
      } else if (job_shape.time_of_flight) {
        // The single-stage form: alpha and beta in 1/d and 1/d^4.
        tp::REFS(i, 5, p) = c.alph0 + c.alph1 / d + tp::GGI(i, p);
        tp::REFS(i, 6, p) = c.beta0 + c.beta1 / (d2 * d2) + tp::CCI(i, p);
      }
    } else {
      float h2 = 0.0f;
      if (c.uni == 0) {
        const float cos2t = cost * cost;
        h2 = c.ig / cos2t + vv * tant + (strain + uu) * tan2 + ww;
        // A split profile has two widths: the left half goes to column 1 of REFS, the right half
        // to HALFL. The 1/tan2 term goes to the left half up to 90 degrees and to the right half
        // above, and is left out at tan2 = 0.
        if (peak_shapes::traits(c.npr).split) {
          if (xpos <= 90.0f && tan2 > 0.0f) h2 += c.p1 / tan2;
          float hr = c.ig / cos2t + c.vr * tant + (strain + c.ur) * tan2 + c.wr;
          if (xpos > 90.0f && tan2 > 0.0f) hr += c.p2 / tan2;
          tp::HALFL(i, p) = hr > 0.0f ? std::sqrt(hr) : 0.0f;
        }
      } else if (c.uni == 2) {
        h2 = c.ig + ((strain + uu) * pos + vv) * pos + ww + size;
      } else {
        const float hh = c.ig + (uu * dstar + vv + strain) * dstar + ww + size;
        h2 = c.uni == 3 ? (6.2831855f * hh) * (6.2831855f * hh) : hh * hh;
      }
      tp::REFS(i, 1, p) = h2 > 0.0f ? std::sqrt(h2) : 0.0f;
    }

    tp::REFS(i, 2, p) = pos;
    // The multiplicity is not part of this factor; it stays in MLT.
    tp::REFS(i, 3, p) = g * lp * (c.generator ? c.extra_weight : 1.0f);
    tp::REFS(i, 4, p) = c.uni == 0 ? sin2 : d;
    // A 2theta row keeps the Lorentz-polarisation-absorption factor of its
    // intensity factor in column 5 (free in that space), so that the cycle
    // can carry the intensity factor to the reflection's current angle.
    if (c.uni == 0) tp::REFS(i, 5, p) = lp;

    if (c.generator) {
      if (std::abs(c.jbt) != 2) {
        // The second wavelength component of a candidate whose first row was
        // just formed has the same indices and sin(theta)/lambda, hence the
        // same structure factor and stored parts: they are copied. A phase
        // that reads its stored parts per row computes each row itself.
        const int irf = tp::IRF(iph, p);
        // last_n is 1 here only if the first component got a row. When the window dropped that
        // one, the second component computes its own structure factor.
        if (c.last_n == 1 && c.last_w[0] == 1 && irf != 3 && irf != -4) {
          const int i1 = c.last_row[0];
          tp::FF(i, p) = tp::FF(i1, p);
          tp::ASFA(i, p) = tp::ASFA(i1, p);
          tp::BSFA(i, p) = tp::BSFA(i1, p);
          if (tp::JFOU(p) != 0 || tp::JCIL == -1) tp::PHASEN(i, p) = tp::PHASEN(i1, p);
        } else {
          tp::FF(i, p) = services::structure_factor(p, i, iph, cand.v, s2);
        }
      } else if (tp::NATOM(iph) == 0) {
        // Must precede the division below, which reads CORR of this row.
        if (c.uni <= 2) services::correction(p, i, iph, cand.v, s2);
        const int np = tp::NPTS(p);
        int k = 0;
        if (tp::ICONSTEP(p) == 0) {
          k = crystlib::math_gen::locate_r(std::span<const float>(&tp::TXV(1, p), static_cast<size_t>(np)), np,
                                           xpos);
        } else {
          // Adding 1.5 before truncation gives the nearest 1-based point: from 10.0 in steps of
          // 0.02, 10.045 gives 2.25 + 1.5 = 3.75, hence point 3 at 10.04.
          k = static_cast<int>((xpos - tp::THMIN(p)) / tp::STEP(p) + 1.5f);
        }
        // Outside the points the nearest end point serves.
        k = std::clamp(k, 1, std::max(1, np));
        // A starting intensity, taken as height above background times peak width. It is floored
        // at 0.001 so that a peak on bare background starts above zero, then divided by the
        // factors that lead from FF to intensity. rhox stays 0 on the Q and 1/d axes, which makes
        // its divisor 1.
        float a = np > 0 ? std::fabs(tp::Y(k, p) - tp::BK(k, p)) * tp::REFS(i, 1, p) / std::max(1.0f, rhox) : 0.0f;
        a = std::max(a, 0.001f);
        const float den = lp * tp::PAR(iph, 1, p) * tp::CORR(i, p) * static_cast<float>(cand.mult);
        tp::FF(i, p) = den != 0.0f ? a / den : 0.0f;
      }
    }
    // Recorded last: the copy test above relies on last_n still counting the earlier component
    // alone.
    c.last_row[c.last_n] = i;
    c.last_w[c.last_n] = w;
    c.last_lp[c.last_n] = lp;
    c.last_rhox[c.last_n] = rhox;
    ++c.last_n;
  }
  return c.last_n;
}

}  // namespace engine::reflections_mod::detail
