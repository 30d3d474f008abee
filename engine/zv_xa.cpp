// The two reduced calculation paths of constant-wavelength patterns.
//
// The routine-task path (calculation modes 1 and 5: every phase of the
// pattern nuclear or profile matching, without microstructure, with profile
// 5, 7 or 12): the reflection quantities (calcul_a), the structure factor of
// atoms of tabulated species (stfac_a), the peak-shape dispatch (profil_a)
// and the sum at a point (summat_a). They give the numbers of the general
// pair for such phases, except that the Gaussian width has no resolution-file
// or special-reflection term, the peak position no per-phase displacement,
// and eta of profiles 5 and 12 no term in H. For profile 7 the stored width
// entries of a reflection already carry dH/dHG (U, V, W, GSize) and dH/dHL
// (Xpar, Ypar), so that the point only multiplies by the profile's own
// derivatives.
//
// The pseudo-Voigt path (calculation modes 10 and above: every phase of the
// pattern with profile 7): the general reflection routine on its profile-7
// branch (calcul_pv) and a point sum that calls the axial-divergence profile
// directly (summat_pv), both without the per-phase displacements.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_Profile_Finger.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fcal1_internal.h"
#include "engine/fcal1_sum.h"
#include "engine/freflect_code.h"
#include "engine/fstrfac.h"
#include "engine/prfx.h"
#include "engine/zvvoigt.h"
#include "engine/peak_shapes.h"

namespace engine::fcal1 {

namespace pr = engine::prfx;
namespace pv = engine::pseudo_voigt_mod;
namespace ff = crystlib::fortran_format;
using links::mat3f;
using links::vec3f;

namespace {

using detail::k360pi;
using detail::kd2r;
using detail::kListing;

inline float P(int ph, int j, int n) { return tp::PAR(ph, j, n); }

// Factor families of the routine-task path's point sum for profiles 5 and 7.
enum rt_family : std::uint8_t { RT_ONE, RT_W, RT_L, RT_DSL, RT_DDL, RT_P, RT_FA, RT_FB, RT_C, RT_E, RT_COUNT };

// The family of every refined parameter per phase and asymmetry switch
// (index 2 ph + asym), for one pattern and one number of refined parameters.
struct rt_families {
  int pattern = 0, nref = -1;
  std::vector<std::vector<std::uint8_t>> fam;
};
rt_families rt_fam;

const std::uint8_t* routine_families(int ph, int n, bool asym) {
  if (rt_fam.pattern != n || rt_fam.nref != tp::MAXS) prepare_routine_task(n);
  return rt_fam.fam[static_cast<size_t>(2 * ph + (asym ? 1 : 0))].data();
}

// The low-angle asymmetry of a reflection at the point: Fa, Fb, the sum
// sigma and the factor a = 1 - sigma (1.0e-4 when sigma reaches 1); a = 1
// for a reflection above the asymmetry limit.
struct asymmetry {
  float fa = 0.0f, fb = 0.0f, sigma = 0.0f, a = 1.0f;
};
inline asymmetry asymmetry_at(int ph, int n, int s, float delta, float H, bool asym_on) {
  asymmetry r;
  if (!asym_on) return r;
  fabzp(delta / H, r.fa, r.fb);
  r.sigma = (P(ph, 14, n) * r.fa + P(ph, 35, n) * r.fb) / tp::TANN(s) +
            (P(ph, 36, n) * r.fa + P(ph, 37, n) * r.fb) / tp::TANN2(s);
  r.a = r.sigma < 1.0f ? 1.0f - r.sigma : 0.0001f;
  return r;
}

// Peak position of reflection k from the pattern's zero and displacements
// alone.
inline float pattern_position(int n, float tthk) {
  return tp::GLB(1, n) + tthk + tp::GLB(2, n) * std::cos(tthk * 0.5f * kd2r) + tp::GLB(3, n) * std::sin(tthk * kd2r);
}

// Reflection k at the point x of pattern n: the shared profile state
// (phase, asymmetry switch, peak position from the pattern's terms alone,
// offset, FWHM, axial-divergence parameters), its ring slot and (delta/H)^2.
struct at_point {
  int ph, s;
  float H, tthk, delta, xr;
  bool asym_on;
};
inline at_point reflection_at(int k, int n, int ph, float x) {
  at_point r;
  r.ph = ph;
  pr::iph = ph;
  r.s = k % tp::MaxOVERL + 1;
  r.H = tp::REFS(k, 1, n);
  r.tthk = tp::REFS(k, 2, n);
  r.asym_on = r.tthk <= tp::RLIM(n);
  pr::use_asym = r.asym_on;
  const float T = pattern_position(n, r.tthk);
  pr::twoth0 = T;
  r.delta = x - T;
  pr::delta = r.delta;
  pr::tl1 = r.H;
  pr::s_l = tp::SL_I(k, n) + P(ph, 41, n);
  pr::d_l = tp::DL_I(k, n) + P(ph, 42, n);
  r.xr = r.delta * r.delta / (r.H * r.H);
  return r;
}

// The sum at point i (abscissa x) of pattern n over the reflections of the
// point's range that reach it: refl(k, r, deriv) gives the reflection's
// intensity and, when deriv, adds its derivatives to DERIV. Then the
// background derivatives and the point's share of the normal equations.
template <class F>
struct reduced_sum {
  using sum_type = float;
  int n;
  float x;
  float wdt2;
  F& refl;
  bool begin(int, int) {
    pr::twotheta = x;
    return true;
  }
  void reflection(int k, int ph, bool deriv, float& yB) {
    const at_point r = reflection_at(k, n, ph, x);
    if (!(r.xr <= wdt2)) return;
    yB += refl(k, r, deriv);
  }
  void point(int i, int pn, float yB) { detail::point_normal_equations(i, pn, yB); }
  int phase(int k) const { return detail::contributing_phase(k, n); }
};
template <class F>
void sum_at_point(int i, int n, float x, F&& refl) {
  detail::sum_point(i, n, x, reduced_sum<F>{n, x, tp::WDT(n) * tp::WDT(n), refl});
}

}  // namespace

// ---------------------------------------------------------------- routine-task path

void prepare_routine_task(int n) {
  const int nref = std::max(tp::MAXS, 0);
  rt_fam.pattern = n;
  rt_fam.nref = nref;
  rt_fam.fam.resize(static_cast<size_t>(2 * (tp::NPHT + 1)));
  for (int ph = 1; ph <= tp::NPHASE; ++ph) {
    const peak_shapes::peak_shape& shape = peak_shapes::traits(tp::NPRO(ph, n));
    for (int asym = 0; asym <= 1; ++asym) {
      std::vector<std::uint8_t>& fam = rt_fam.fam[static_cast<size_t>(2 * ph + asym)];
      fam.assign(static_cast<size_t>(nref) + 1, RT_ONE);
      // In the order of the factor table: a later row replaces an earlier one.
      auto set = [&](int num, std::uint8_t code) {
        if (num >= 1 && num <= nref) fam[static_cast<size_t>(num)] = code;
      };
      auto item = [&](int j, std::uint8_t code) { set(tp::LPAR(ph, j, n), code); };
      for (int j = 3; j <= 5; ++j) item(j, RT_W);
      if (shape.tch_widths) {
        item(15, RT_L);
        item(16, RT_L);
      }
      for (int j = 43; j <= 45; ++j) item(j, RT_W);
      item(34, RT_W);
      if (asym && shape.tch_widths) {
        item(41, RT_DSL);
        item(42, RT_DDL);
      }
      for (int j : {1, 2, 3, 9}) set(tp::LGLB(j, n), RT_P);
      if (asym) {
        item(14, RT_FA);
        item(35, RT_FB);
        item(36, RT_FA);
        item(37, RT_FB);
      }
      for (int j = 6; j <= 11; ++j) item(j, RT_C);
      if (!shape.axial_divergence) {
        item(17, RT_E);
        item(15, RT_E);
      }
    }
  }
}

void stfac_a(int n, int k, int ph, int nsym, int nat, int nprev, int icent, const vec3f& h, float s2, float& f2) {
  structure_factors_mod::stfac_variant v;
  v.all_operators = true;
  v.phase_for_rpa = false;
  v.phase_floor = 1.0e-7f;
  v.derivatives_unless_cry2 = true;
  structure_factors_mod::stfac(n, k, ph, nsym, nat, nprev, icent, h.data(), s2, f2, v);
}

float profil_a(int n, int npr, float t) {
  if (!peak_shapes::traits(npr).single_pseudo_voigt) tessival_inout::stop_cond(" Illegal profile function request", 1);
  // The general dispatcher with eta of the phase as summat_a left it; for
  // profile 5 it leaves the shape's logarithmic derivative in prfder, for 7
  // and 12 the five profile derivatives.
  return profil(n, npr, t, pr::twoth0);
}

void calcul_a(int k, int n, int& neg_hg, int& neg_hl) {
  const int nref = tp::MAXS;
  if (tp::MaxPARAM > 0) std::fill_n(&tp::DERIV(1), tp::MaxPARAM, 0.0f);
  const reflections_mod::irefs_parts rp = reflections_mod::irefs_unpack(tp::IREFS(k, n));
  const int ph = rp.iph;
  const int comp = rp.w == 2 ? 2 : 1;
  if (tp::JCONTR(ph, n) == 0) return;
  int nprev = 0;
  for (int p = 1; p < ph; ++p) nprev += tp::NATOM(p);
  const bool deriv = nref != 0;
  const mat3f G = micro_structure_mod::packed_metric(ph, n);
  const vec3f h{static_cast<float>(rp.h), static_cast<float>(rp.k), static_cast<float>(rp.l)};
  const float Q = micro_structure_mod::packed_s2(G, h);
  const float lam = tp::LAMDA(comp, n);
  detail::cw_angles ang;
  if (!detail::cw_reflection_angles(k, Q, lam, ang)) return;
  const float s2 = ang.s2, sin2 = ang.sin2, cos2 = ang.cos2, cosT = ang.cosT, tan2 = ang.tan2, tanT = ang.tanT;
  const int s = ang.s;
  const float T = ang.theta * k360pi;
  tp::REFS(k, 2, n) = T;
  tp::REFS(k, 4, n) = 1.0f / std::sqrt(Q);
  const float lp_dT = detail::cw_follow_intensity_factor(k, n, ph, ang, T);
  const bool asym_on = T <= tp::RLIM(n);

  // Widths: the Gaussian of the Caglioti terms and the size term alone.
  // The phases of this path are single pseudo-Voigts: T-C-H widths, or one
  // width with the mixing of the phase, with or without axial divergence.
  const peak_shapes::peak_shape& shape = peak_shapes::traits(tp::NPRO(ph, n));
  const int iu = comp == 2 && tp::IUVW(n) == 1 ? 43 : 3;
  const float Uc = P(ph, iu, n), Vc = P(ph, iu + 1, n), Wc = P(ph, iu + 2, n), IG = P(ph, 34, n);
  const float HG2 = IG / cos2 + Wc + (Vc + Uc * tanT) * tanT;
  if (HG2 < 0.0f) {
    neg_hg = 1;
    tp::HALFG(k, n) = 1.0E-10f;
    ff::write_unit(kListing, "(a,f8.3,a,i4,a)",
                   {" => Square of FWHM(G) < 0 at 2theta: ", T, " for phase no. ", ph, "  Fixing to HG=1.0e-10"});
  } else {
    tp::HALFG(k, n) = std::sqrt(HG2);
  }
  float H = tp::HALFG(k, n);
  float dHdHG = 0.0f, dHdHL = 0.0f;
  if (shape.tch_widths) {
    const float HL = P(ph, 16, n) / cosT + P(ph, 15, n) * tanT + tp::CCI(k, n);
    if (HL >= 0.0f) {
      tp::HALFL(k, n) = HL;
    } else {
      neg_hl = 1;
      tp::HALFL(k, n) = 1.0E-10f;
      ff::write_unit(kListing, "(a,f8.3,a,i4,a)",
                     {" => Lorentzian FWHM <0 at 2theta: ", T, " for phase no. ", ph, "  Fixing to HL=1.0e-10"});
    }
    float q = 0.0f, eta = 0.0f;
    pv::g_tch(0, tp::HALFG(k, n), tp::HALFL(k, n), H, q, &eta);
    tp::GAM(k, n) = eta;
    if (deriv) pv::g_tch(1, tp::HALFG(k, n), tp::HALFL(k, n), H, q, nullptr, &dHdHG, &dHdHL);
  }
  tp::REFS(k, 1, n) = H;

  // Squared structure factor: atoms of tabulated species, or the stored
  // value of a profile-matching phase.
  float F2 = 0.0f;
  const int jbt = tp::JBT(ph);
  if (jbt == 0) {
    // The other wavelength component's row of the same reflection may have
    // formed it already.
    const bool phasen = tp::JFOU(n) != 0;
    detail::sf_memo_ticket ticket;
    if (!detail::sf_memo_take(k, n, ph, 1, tp::IHKL(k, n), rp.h, rp.k, rp.l, s2, phasen, F2, ticket)) {
      stfac_a(n, k, ph, tp::phase_operator_count(ph), tp::NATOM(ph), nprev, tp::ICET(ph), h, s2, F2);
      detail::sf_memo_keep(k, n, s2, phasen, F2, ticket);
    }
  } else if (std::abs(jbt) == 2 || std::abs(jbt) == 3) {
    F2 = tp::FF(k, n);
  }
  tp::FF(k, n) = F2;
  if (!links::corrections) links::missing("corrections (intensity corrections)");
  links::corrections(n, comp, k, ph, Q, s2, h, G, sin2, F2, deriv);
  if (!deriv) return;
  const float FK = F2;

  float* D = &tp::DERIV(1) - 1;
  auto add = [&](int num, float value) {
    if (num >= 1 && num <= nref) D[num] += value;
  };
  auto item = [&](int j, float value) { add(tp::LPAR(ph, j, n), value); };
  item(1, FK / P(ph, 1, n));
  detail::cw_cell_derivatives(ph, n, nref, h, ang, lam, FK);
  if (shape.tch_widths) {
    // Twice HG times F2 dH/dp for the Gaussian terms, twice F2 dH/dp for the
    // Lorentzian ones.
    item(iu, FK * dHdHG * tan2);
    item(iu + 1, FK * dHdHG * tanT);
    item(iu + 2, FK * dHdHG);
    item(34, FK * dHdHG / cos2);
    item(15, 2.0f * FK * dHdHL * tanT);
    item(16, 2.0f * FK * dHdHL / cosT);
  } else {
    item(iu, FK * tan2);
    item(iu + 1, FK * tanT);
    item(iu + 2, FK);
    item(34, FK / cos2);
    item(17, FK);
    item(15, FK * T);
  }
  // The axial-divergence parameters act on profiles 7 and 12 only.
  if (asym_on && shape.axial_divergence) {
    item(41, FK);
    item(42, FK);
  }
  detail::cw_position_derivatives(n, nref, ang, T, FK);
  if (asym_on) detail::cw_asymmetry_derivatives(ph, n, nref, ang, FK);
  detail::store_slot(s, nref);
  detail::store.lp_dT[static_cast<size_t>(s)] = lp_dT;
}

void summat_a(int i, int n, float x) {
  sum_at_point(i, n, x, [n](int k, const at_point& r, bool deriv) {
    const int ph = r.ph, s = r.s;
    const float H = r.H, delta = r.delta, xr = r.xr, H2 = H * H;
    const int npr = tp::NPRO(ph, n);
    const peak_shapes::peak_shape& shape = peak_shapes::traits(npr);
    shape_eta(ph, n) = shape.tch_widths ? tp::GAM(k, n) : P(ph, 17, n) + P(ph, 15, n) * r.tthk;
    const asymmetry as = asymmetry_at(ph, n, s, delta, H, r.asym_on);
    const float omega = profil_a(n, npr, xr);
    const float yk = as.a * tp::REFS(k, 3, n) * omega * P(ph, 1, n);
    const float y = tp::CORR(k, n) * tp::FF(k, n) * yk;
    if (!deriv) return y;
    if (shape.axial_divergence && !shape.tch_widths) {
      deriv_pr12(n, s, 0, yk, omega, as.fa, as.fb, as.sigma, as.a);
      return y;
    }
    // How the low-angle correction moves with the position and the width.
    const low_angle_slopes la =
        r.asym_on ? low_angle_slopes_of(ph, n, delta, H, tp::TANN(s), tp::TANN2(s), as.sigma) : low_angle_slopes{};
    float fac[RT_COUNT];
    fac[RT_ONE] = 1.0f;
    fac[RT_FA] = as.fa / as.a;
    fac[RT_FB] = as.fb / as.a;
    if (shape.tch_widths) {
      // The stored width entries carry dH/dHG and dH/dHL: the profile's
      // derivatives by H and by eta (through eta's dependence on the two
      // widths) complete the chain; position and axial divergence as the
      // profile gives them.
      // yk carries the asymmetry factor: the profile's derivatives are taken
      // over the profile alone.
      const float Rw = omega;
      if (Rw <= 1.0e-10f) return y;
      const float HG = tp::HALFG(k, n), HL = tp::HALFL(k, n);
      float dHdHG, dHdHL, detaHG, detaHL;
      pv::dtch(HG, HL, H, dHdHG, dHdHL, detaHG, detaHL);
      // A width held at 1e-10 after coming out negative no longer moves
      // with its parameters: they get no derivative through it.
      const float dg = pr::dprdg + Rw * la.h;
      const float Gs = dg * dHdHG + pr::dprde * detaHG;
      const float Ls = dg * dHdHL + pr::dprde * detaHL;
      fac[RT_W] = HG > 1.0e-10f && dHdHG != 0.0f ? 0.5f * Gs / (HG * Rw * dHdHG) : 0.0f;
      fac[RT_L] = HL > 1.0e-10f && dHdHL != 0.0f ? 0.5f * Ls / (Rw * dHdHL) : 0.0f;
      fac[RT_P] = (pr::dprdt + Rw * la.t) / Rw;
      // The cell entries carry twice the derivative of the position.
      fac[RT_C] = 0.5f * fac[RT_P] + detail::lp_cell_share(s);
      fac[RT_DSL] = pr::dprds / Rw;
      fac[RT_DDL] = pr::dprdd / Rw;
      fac[RT_E] = 1.0f;
    } else {
      const float c = pr::prfder;
      const float W = 2.0f * c * xr - 1.0f;
      fac[RT_L] = 1.0f;
      if (r.asym_on) {
        fac[RT_W] = (W + H * la.h) / (2.0f * H2);
        fac[RT_P] = 2.0f * delta * c / H2 + la.t;
        fac[RT_C] = 0.5f * fac[RT_P] + detail::lp_cell_share(s);
      } else {
        fac[RT_W] = W / (2.0f * H2);
        fac[RT_P] = 2.0f * delta * c / H2;
        fac[RT_C] = delta * c / H2 + detail::lp_cell_share(s);
      }
      fac[RT_DSL] = fac[RT_DDL] = 1.0f;
      fac[RT_E] = pv::dpv_e(xr) / (H * omega);
    }
    detail::chain(fac, routine_families(ph, n, r.asym_on), s, yk);
    return y;
  });
}

// ---------------------------------------------------------------- pseudo-Voigt path

void calcul_pv(int k, int n, int& neg_hg, int& neg_hl) { detail::calcul_cw(k, n, neg_hg, neg_hl, true); }

void summat_pv(int i, int n, float x) {
  sum_at_point(i, n, x, [n](int k, const at_point& r, bool deriv) {
    const int ph = r.ph;
    const asymmetry as = asymmetry_at(ph, n, r.s, r.delta, r.H, r.asym_on);
    // The axial-divergence profile with eta of the reflection; shape_eta of
    // the phase is not used.
    float omega = 0.0f;
    if (r.H > 0.0f) {
      crystlib::prof_finger::prof_val(tp::GAM(k, n), r.H, pr::s_l, pr::d_l, pr::twotheta, pr::twoth0, pr::dprdt,
                                      pr::dprdg, pr::dprde, pr::dprds, pr::dprdd, omega, r.asym_on);
    } else {
      pr::dprdt = pr::dprdg = pr::dprde = pr::dprds = pr::dprdd = 0.0f;
    }
    const float yk = as.a * tp::REFS(k, 3, n) * omega * P(ph, 1, n);
    if (deriv) {
      const int icode = tp::SPEC_REF(k, n) ? tp::ICOD(k, n) : 0;
      const int size_flag = (tp::ISTR(ph) < 2 && tp::ISI(ph) == 0) ? 1 : 0;
      deriv_pr7(n, k, r.s, icode, yk, omega, as.fa, as.fb, as.sigma, as.a, size_flag);
    }
    return tp::CORR(k, n) * tp::FF(k, n) * yk;
  });
}

}  // namespace engine::fcal1
