// Flipping ratios R = I+/I- of polarised-neutron single-crystal data, and the
// extinction corrections of their three intensities.
//
// For a beam of polarisation P along the field, with the magnetic
// interaction factor q^2 = sin^2(alpha) of the reflection, the non-spin-flip
// intensities of the two neutron states are |F_N +/- q^2 F_M|^2 =
// N2 + q^4 M2 +/- 2 q^2 X and the spin-flip intensity is q^2 (1 - q^2) M2
// (N2 = |F_N|^2, M2 = |F_M|^2, X = Re(F_N F_M*)). The + beam state is the
// mixture (1 + P+)/2, (1 - P+)/2 of the two neutron states, the - state
// (1 - P-)/2, (1 + P-)/2; each intensity carries its own extinction factor.
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_symmetry.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/extinction.h"
#include "engine/flipr.h"
#include "engine/fstrfac.h"

namespace engine::flipr_mod {

using namespace engine::tessival_params;
using engine::tessival_inout::stop_cond;

namespace {

constexpr double twopi = 6.283185307179586;
constexpr int first_ff = 19, nff = NAT_P - first_ff + 1;  // form-factor slots 19..64

// MPOL is absent because its form factor does not depend on direction, so flipr evaluates it once
// per atom. OCTU is listed although it has no model, so that it reaches mag_ffactor, which stops
// the run.
bool is_orbital(const std::string& t) {
  return t == "DIPO" || t == "QUAD" || t == "HXAP" || t == "OCTU" || t == "DISP" || t == "MULT";
}

// Per-atom work of one call, kept between calls so that no call allocates
// once the largest phase has been seen.
struct atom_work {
  double wm_re = 0, wm_im = 0;  // magnetic weight o T_iso g
  double sm_re = 0, sm_im = 0;  // operator sum of the magnetic form factors
  bool slots = false;           // form-factor derivatives are gathered
  int mpol = 0;                 // 1: derivatives of g (MPOL), in dg
};
// These three buffers only grow and are shared by all calls of flipr, so two calls must not run at
// the same time. Old values survive in dsum and dg: an atom's part is valid only when its slots
// flag, and for dg also mpol, was set in the current call.
std::vector<atom_work> work;
std::vector<double> dsum;  // per atom and form-factor slot: d(sum)/dp (re, im)
std::vector<double> dg;    // per atom and slot: o T_iso dg/dp (re, im), MPOL atoms

void add_deriv(int code, float mult, double v) {
  // Codes outside 1..MAXS, such as 0 for a fixed parameter, are ignored. Contributions add up, so
  // parameters sharing a code combine: derivatives 0.4 and 0.1 with multipliers 1 and -1 add 0.3.
  if (code >= 1 && code <= MAXS) DERIV(code) += static_cast<float>(mult * v);
}

}  // namespace

void correct_fr(int ipat, int iref, int iph, const vec3f& hvec, float s2, float fn_re, float fn_im, float fm_re,
                float fm_im, float& y_plus, float& y_minus, float& y3, float dy_plus[6], float dy_minus[6],
                float dy3[6], float dy_fm[6]) {
  // Set before any test, so that every early return means no correction: factors 1 and derivatives
  // 0.
  y_plus = y_minus = y3 = 1.0f;
  for (int j = 0; j < 6; ++j) dy_plus[j] = dy_minus[j] = dy3[j] = dy_fm[j] = 0.0f;
  // A sum of index magnitudes below 0.5 counts as the origin reflection, which has no Bragg angle
  // to work with.
  if (std::lround(std::fabs(hvec(1)) + std::fabs(hvec(2)) + std::fabs(hvec(3))) == 0) return;
  if (std::abs(IPOW(iph)) > 1) return;
  const int model = IEXTINC(iph);
  if (model < 1 || model > 4) return;
  // s2 is (sin theta / lambda)^2, so the product formed next is sin theta: lambda 1 and s2 0.25
  // give 0.5, theta 30 degrees and S = 0.866.
  const double lambda = R_LAMBDA(iph);
  // No Bragg angle (lambda sqrt(s2) above 1) or sin 2theta = 0: no correction.
  const double sth = lambda * std::sqrt(double(s2));
  if (!(sth > 0.0) || sth >= 1.0) return;
  const float S = static_cast<float>(std::sin(2.0 * std::asin(sth)));
  if (S < 1.0e-6f) return;
  const double N2 = double(fn_re) * fn_re + double(fn_im) * fn_im;
  const double M2 = double(fm_re) * fm_re + double(fm_im) * fm_im;
  const double X = double(fn_re) * fm_re + double(fn_im) * fm_im;
  const double q2 = GAM(iref, ipat);
  const double I[3] = {N2 + q2 * q2 * M2 + 2.0 * q2 * X, N2 + q2 * q2 * M2 - 2.0 * q2 * X, q2 * (1.0 - q2) * M2};
  // Half derivatives of each intensity with respect to Re and Im of F_M.
  const double p_re[3] = {q2 * (q2 * fm_re + fn_re), q2 * (q2 * fm_re - fn_re), q2 * (1.0 - q2) * fm_re};
  const double p_im[3] = {q2 * (q2 * fm_im + fn_im), q2 * (q2 * fm_im - fn_im), q2 * (1.0 - q2) * fm_im};
  float* y[3] = {&y_plus, &y_minus, &y3};
  float* dy[3] = {dy_plus, dy_minus, dy3};
  const double l3 = lambda * lambda * lambda;
  // Ext1..Ext6 sit in parameter slots 13..18, and the derivative arrays use the same order from
  // index 0.
  auto ext = [&](int j) { return double(PAR(iph, 12 + j, ipat)); };
  for (int i = 0; i < 3; ++i) {
    if (model == 2 || model == 3) {
      const float a[4] = {REFS(iref, 1, ipat), static_cast<float>(lambda / S), REFS(iref, 2, ipat), REFS(iref, 3, ipat)};
      // The derivatives are requested only when one of the two parameters is refined; otherwise
      // null pointers go in and dr and dgv stay 0. This branch leaves dy_fm at 0, so the
      // dependence of the factor on F_M is not carried into the derivatives for models 2 and 3.
      const bool want = LPAR(iph, 13, ipat) != 0 || LPAR(iph, 14, ipat) != 0;
      float yy = 1.0f, dr = 0.0f, dgv = 0.0f;
      extinction_correction::becker_coppens(static_cast<float>(I[i]), a, PAR(iph, 13, ipat), PAR(iph, 14, ipat),
                                            model - 1, yy, want ? &dr : nullptr, want ? &dgv : nullptr);
      *y[i] = yy;
      dy[i][0] = dr;
      dy[i][1] = dgv;
      continue;
    }
    double k, x;
    double m[6] = {1, 0, 0, 0, 0, 0};
    if (model == 1) {
      // Isotropic model with one parameter. With lambda 1, I 100, S 0.5 and Ext1 = 1, k is 0.2, t
      // is 1.2 and the factor is 0.913; its derivative with respect to Ext1 is -0.076.
      k = 0.001 * l3 * I[i] / S;
      x = ext(1);
    } else {
      const double h = hvec(1), kk = hvec(2), l = hvec(3);
      // Anisotropic model: x is a quadratic form in the indices, the cross terms without a factor
      // 2. Reflection (1, 2, 0) gives Ext1 + 4 Ext2 + 2 Ext4, and the same products serve as
      // derivatives of x.
      const double mm[6] = {h * h, kk * kk, l * l, h * kk, h * l, kk * l};
      x = 0.0;
      for (int j = 0; j < 6; ++j) m[j] = mm[j], x += ext(j + 1) * mm[j];
      // 0.25 / s2 is the squared d-spacing; s2 cannot be zero here because sin theta was required
      // to be positive.
      k = 1.0e-6 * l3 * I[i] / S * 0.25 / s2;
    }
    // A negative extinction parameter can push the sum to zero or below. The floor keeps the root
    // and the power finite and limits the factor to 1000.
    const double t = std::max(1.0 + k * x, 1.0e-6);
    const double yy = 1.0 / std::sqrt(t);
    *y[i] = static_cast<float>(yy);
    const double v = -0.5 * k * std::pow(t, -1.5);
    for (int j = 0; j < 6; ++j) dy[i][j] = static_cast<float>(v * m[j]);
    // dy/dI = (y^3 - y)/(2 I), since t - 1 is proportional to I.
    if (std::fabs(I[i]) > 1.0e-5) {
      const double w = (yy * yy * yy - yy) / I[i];
      dy_fm[2 * i] = static_cast<float>(w * p_re[i]);
      dy_fm[2 * i + 1] = static_cast<float>(w * p_im[i]);
    }
  }
}

// Sums F_N and F_M over atoms and operators, scales F_M, corrects the three intensities through
// correct_fr and forms the ratio. The derivatives come last, by the chain rule from R through F_M
// and the extinction factors to each parameter; they rely on the per-atom sums that the atom loop
// leaves in work, dsum and dg.
void flipr(int ipat, int iref, int iph, int nsym, int natm, int iat0, int icent, const vec3f& hvec, float s2,
           float& fr) {
  namespace cs = crystlib::crystallographic_symmetry;
  const bool deriv = MAXS > 0 && std::abs(ICRYG) < 2 && DERIV.size() > 0;
  // When set, F_N is read from the reflection record instead of being summed over the atoms, and
  // the nuclear sums are skipped.
  const bool nuc_given = flip_nuclear != 0;
  const bool acentric = icent == 1;
  const auto& cell = cellp(iph);
  // The operator arrays below hold N_EQ entries, so the count must stay within them.
  nsym = std::clamp(nsym, 1, N_EQ);

  const int c = std::abs(ICOD(iref, ipat));
  if (c < 1 || c > 6) {
    // The indices are packed as three bytes with an offset of 128: bytes 129, 126, 131 read as 1
    // -2 3.
    const int v = std::abs(IREFS(iref, ipat));
    stop_cond(crystlib::fortran_format::write("(a,3i4,a,i0,a)", {" Flipping ratio of reflection", ((v / 65536) % 256) - 128,
                                                             ((v / 256) % 256) - 128, (v % 256) - 128,
                                                             ": scale-factor number ", c, " is not 1 to 6"}),
              1);
  }

  // Operators applied to the reflection: h' = h R, the phase shift h.t and
  // the Cartesian unit vector of h', once per call.
  double hp[N_EQ][3], ht[N_EQ];
  vec3f uk[N_EQ];
  for (int k = 1; k <= nsym; ++k) {
    // A negative operator number stands for the rotation with reversed sign, so it flips h'.
    // Numbers outside 1..36 leave the indices unchanged.
    const int ref_no = IVEC(iph, k), m = std::abs(ref_no), sg = ref_no < 0 ? -1 : 1;
    for (int j = 1; j <= 3; ++j) {
      if (m >= 1 && m <= 36) {
        const auto& R = cs::Ref_Rotations(m);
        // The row vector h multiplies R from the left, hence the sum over the first index; h.(R x
        // + t) then equals h'.x + h.t, and the atom loop needs no rotated positions.
        hp[k - 1][j - 1] = sg * (hvec(1) * R(1, j) + hvec(2) * R(2, j) + hvec(3) * R(3, j));
      } else {
        hp[k - 1][j - 1] = hvec(j);
      }
    }
    ht[k - 1] = hvec(1) * TR(iph, k, 1) + hvec(2) * TR(iph, k, 2) + hvec(3) * TR(iph, k, 3);
    uk[k - 1] = crystlib::reflections_utilities::unit_cart_hklr(
        vec3f{float(hp[k - 1][0]), float(hp[k - 1][1]), float(hp[k - 1][2])}, cell);
  }

  if (int(work.size()) < natm) work.resize(size_t(natm));
  if (deriv) {
    if (dsum.size() < size_t(natm) * nff * 2) dsum.resize(size_t(natm) * nff * 2);
    if (dg.size() < size_t(natm) * nff * 2) dg.resize(size_t(natm) * nff * 2);
  }
  float D_re[NAT_P] = {}, D_im[NAT_P] = {};
  double FN_re = 0, FN_im = 0, FM_re = 0, FM_im = 0;

  for (int i = 1; i <= natm; ++i) {
    const int n = iat0 + i;
    atom_work& W = work[size_t(i - 1)];
    W = atom_work{};
    // The sign of the species pointer marks a magnetic atom when negative, its magnitude selects
    // the scattering length. A magnitude outside the table gives a nuclear weight of 0.
    const int s = PTR(n, 1, ipat);
    const int sp = std::abs(s);
    const double b_re = sp >= 1 && sp <= N_SPE ? DFP(sp, ipat) : 0.0, b_im = sp >= 1 && sp <= N_SPE ? DFPP(sp, ipat) : 0.0;
    const std::string& kind = NTYP(n);
    const bool orbital = s < 0 && is_orbital(kind);
    const bool mpol = s < 0 && kind == "MPOL";
    const double tiso = static_cast<float>(std::exp(-XL(n, 4) * s2));
    const double occ = XL(n, 5);
    double g_re = 0.0, g_im = 0.0, f_re = 0.0, f_im = 0.0;
    W.slots = deriv && s < 0 && std::abs(N_T(n)) >= 4;
    double* ds = W.slots ? &dsum[size_t(i - 1) * nff * 2] : nullptr;
    if (ds) std::fill(ds, ds + nff * 2, 0.0);
    if (mpol) {
      float a = 0, b = 0;
      mpol_ffactor(ipat, std::abs(PTR(n, 2, ipat)), n, s2, a, b, W.slots ? D_re : nullptr, W.slots ? D_im : nullptr);
      // The magnetic term is split into g, constant over the operators, and f, summed over them.
      // MPOL puts its form factor in g and has f = 1; an orbital atom has g = 1 and a new f for
      // each operator; for a nonmagnetic atom both are 0.
      g_re = a, g_im = b, f_re = 1.0;
      if (W.slots) {
        W.mpol = 1;
        double* d = &dg[size_t(i - 1) * nff * 2];
        for (int j = 0; j < nff; ++j) {
          d[2 * j] = occ * tiso * D_re[first_ff - 1 + j];
          d[2 * j + 1] = occ * tiso * D_im[first_ff - 1 + j];
        }
      }
    } else if (s < 0) {
      g_re = 1.0;
    }
    // The identity remains for OCTU and for a record number outside 1..N_SETS.
    crystlib::mat3f M = crystlib::mat3f::identity();
    if (orbital && kind != "OCTU") {
      const int r = sp_pointers(n);
      if (r >= 1 && r <= N_SETS)
        for (int a = 1; a <= 3; ++a)
          for (int b = 1; b <= 3; ++b) M(a, b) = den_nlm(r).mat(a, b);
    }
    const float x = XL(n, 1), y = XL(n, 2), z = XL(n, 3);
    const double b11 = XL(n, 13), b22 = XL(n, 14), b33 = XL(n, 15), b12 = XL(n, 16), b13 = XL(n, 17), b23 = XL(n, 18);
    double AN = 0, BN = 0, CN = 0, SN = 0, AM = 0, BM = 0, CM = 0, SM = 0;
    for (int k = 0; k < nsym; ++k) {
      const double h1 = hp[k][0], h2 = hp[k][1], h3 = hp[k][2];
      const float phi = static_cast<float>(twopi) * static_cast<float>(ht[k] + h1 * x + h2 * y + h3 * z);
      const double cp = std::cos(phi), spn = std::sin(phi);
      const double Ta = static_cast<float>(std::exp(-(b11 * h1 * h1 + b22 * h2 * h2 + b33 * h3 * h3 + 2.0 * b12 * h1 * h2 +
                                                      2.0 * b13 * h1 * h3 + 2.0 * b23 * h2 * h3)));
      double e_re = 1.0, e_im = 0.0;
      if (s < 0 && !nuc_given) {
        const float hpf[3] = {float(h1), float(h2), float(h3)};
        float a = 1, b = 0;
        structure_factors_mod::form_factor(ipat, iph, s, n, s2, hpf, a, b);
        e_re = a, e_im = b;
      }
      if (orbital) {
        const vec3f& v = uk[k];
        // Turns the direction of h' into the atom's local frame. As the operator already acts on
        // h, the orbital itself need not be rotated.
        const vec3f u{M(1, 1) * v(1) + M(1, 2) * v(2) + M(1, 3) * v(3), M(2, 1) * v(1) + M(2, 2) * v(2) + M(2, 3) * v(3),
                      M(3, 1) * v(1) + M(3, 2) * v(2) + M(3, 3) * v(3)};
        float a = 0, b = 0;
        mag_ffactor(ipat, n, s2, u, a, b, W.slots ? D_re : nullptr, W.slots ? D_im : nullptr);
        f_re = a, f_im = b;
        if (ds)
          for (int j = 0; j < nff; ++j) {
            const double dr = D_re[first_ff - 1 + j], di = D_im[first_ff - 1 + j];
            if (dr == 0.0 && di == 0.0) continue;
            // Ta exp(i phi) (dr + i di): cosine-only (real) for a centric phase.
            ds[2 * j] += Ta * (cp * dr - spn * di);
            if (acentric) ds[2 * j + 1] += Ta * (spn * dr + cp * di);
          }
      }
      if (!nuc_given) {
        AN += Ta * cp * e_re, CN += Ta * cp * e_im;
        if (acentric) BN += Ta * spn * e_re, SN += Ta * spn * e_im;
      }
      // SM is needed for centric phases too, because the real part formed below subtracts it; the
      // sine sum of the real form factor matters only when acentric.
      AM += Ta * cp * f_re, CM += Ta * cp * f_im, SM += Ta * spn * f_im;
      if (acentric) BM += Ta * spn * f_re;
    }
    // The magnetic density is real, so the centrosymmetric image of a term
    // carries the conjugate form factor: a centric sum is Re(exp(i phi) f).
    const double sr = AM - SM, si = acentric ? BM + CM : 0.0;
    const double wn_re = occ * tiso * b_re, wn_im = occ * tiso * b_im;
    if (!nuc_given) {
      const double nr = AN - SN, ni = BN + CN;
      FN_re += wn_re * nr - wn_im * ni;
      FN_im += wn_re * ni + wn_im * nr;
    }
    W.wm_re = occ * tiso * g_re, W.wm_im = occ * tiso * g_im;
    // Weight and sum are kept apart because the product rule for the form-factor parameters needs
    // each of them.
    W.sm_re = sr, W.sm_im = si;
    FM_re += W.wm_re * sr - W.wm_im * si;
    FM_im += W.wm_re * si + W.wm_im * sr;
  }

  if (nuc_given) FN_re = REFS(iref, 5, ipat), FN_im = REFS(iref, 6, ipat);
  // Scale factors 1 to 5 are stored in the slots of the same number, the sixth in slot 12.
  const int scale_slot = c <= 5 ? c : 12;
  const double sigma = PAR(iph, scale_slot, ipat);
  const double um_re = FM_re, um_im = FM_im;  // unscaled
  // Only F_M is scaled: without extinction, a factor common to F_N and F_M would cancel in the
  // ratio.
  FM_re *= sigma, FM_im *= sigma;
  GGI(iref, ipat) = static_cast<float>(FN_re);
  CCI(iref, ipat) = static_cast<float>(FN_im);
  ASFA(iref, ipat) = static_cast<float>(FM_re);
  BSFA(iref, ipat) = static_cast<float>(FM_im);

  const double N2 = FN_re * FN_re + FN_im * FN_im, M2 = FM_re * FM_re + FM_im * FM_im;
  const double X = FN_re * FM_re + FN_im * FM_im;
  const double q2 = GAM(iref, ipat);
  const double Pp = polarp, Pm = polarm;
  float yp = 1, ym = 1, y3 = 1, dyp[6] = {}, dym[6] = {}, dy3[6] = {}, dyf[6] = {};
  if (IEXTINC(iph) >= 1 && IEXTINC(iph) <= 4)
    correct_fr(ipat, iref, iph, hvec, s2, float(FN_re), float(FN_im), float(FM_re), float(FM_im), yp, ym, y3, dyp, dym,
               dy3, dyf);
  const double Ai = N2 + q2 * q2 * M2, Bi = 2.0 * q2 * X, Ci = q2 * (1.0 - q2) * M2;
  // Ai + Bi and Ai - Bi are the two non-spin-flip intensities; c and d regroup their beam weights
  // into sum and difference. With F_N = 2, F_M = 1, q2 = 1, both polarisations 0.9 and no
  // extinction, Ai = 5, Bi = 4 and Ci = 0, so R = (5 + 3.6) / (5 - 3.6) = 6.14.
  const double c1 = 0.5 * ((1 + Pp) * yp + (1 - Pp) * ym), c2 = 0.5 * ((1 + Pp) * yp - (1 - Pp) * ym);
  const double d1 = 0.5 * ((1 - Pm) * yp + (1 + Pm) * ym), d2 = 0.5 * ((1 - Pm) * yp - (1 + Pm) * ym);
  const double num = c1 * Ai + c2 * Bi + y3 * Ci, den = d1 * Ai + d2 * Bi + y3 * Ci;
  // No intensity in the - state (F_N = F_M = 0): no contrast, R = 1.
  const bool defined = std::fabs(den) > 1.0e-30;
  const double R = defined ? num / den : 1.0;
  fr = static_cast<float>(R);

  if (JFOU(ipat) != 0 || JCIL == -1) {
    float ph = 0.0f;
    if (acentric) {
      // The arcsine covers only -pi/2 to pi/2, so a negative real part is mirrored to pi - ph and
      // a negative result wrapped by 2 pi. F_M = -1 - i gives -0.785, then 3.927. A centric phase
      // has just 0 or pi, by sign.
      double cc = M2 < 1.0e-5 ? 0.0 : FM_im / std::sqrt(M2);
      cc = std::clamp(cc, -1.0, 1.0);
      if (M2 >= 1.0e-6) ph = static_cast<float>(std::asin(cc));
      if (FM_re < 0.0) ph = 3.14159265f - ph;
      if (ph < 0.0f) ph += static_cast<float>(twopi);
    } else if (FM_re < 0.0) {
      ph = 3.14159265f;
    }
    PHASEN(iref, ipat) = ph;
  }
  if (!deriv || !defined) return;

  // dR/dF_M (scaled) and dR/dy.
  double dR_re, dR_im;
  {
    const double up[2] = {dyf[0], dyf[1]}, um[2] = {dyf[2], dyf[3]}, u3[2] = {dyf[4], dyf[5]};
    const double fm[2] = {FM_re, FM_im}, fn[2] = {FN_re, FN_im};
    double out[2];
    for (int p = 0; p < 2; ++p) {
      // Index p is 0 for the real and 1 for the imaginary part of F_M, with F_N held constant. F_M
      // acts directly through the intensities and indirectly through the extinction factors; the
      // spin-flip term enters numerator and denominator alike.
      const double dA = 2.0 * q2 * q2 * fm[p], dB = 2.0 * q2 * fn[p], dC = 2.0 * q2 * (1.0 - q2) * fm[p];
      const double ext = Ci * u3[p];
      const double dN = c1 * dA + c2 * dB + y3 * dC + 0.5 * (1 + Pp) * (Ai + Bi) * up[p] + 0.5 * (1 - Pp) * (Ai - Bi) * um[p] + ext;
      const double dD = d1 * dA + d2 * dB + y3 * dC + 0.5 * (1 - Pm) * (Ai + Bi) * up[p] + 0.5 * (1 + Pm) * (Ai - Bi) * um[p] + ext;
      out[p] = (dN - R * dD) / den;
    }
    dR_re = out[0], dR_im = out[1];
  }
  // These sensitivities to the factors themselves serve the extinction parameters only; the path
  // through F_M is already in dR_re and dR_im.
  const double dRyp = (0.5 * (1 + Pp) * (Ai + Bi) - R * 0.5 * (1 - Pm) * (Ai + Bi)) / den;
  const double dRym = (0.5 * (1 - Pp) * (Ai - Bi) - R * 0.5 * (1 + Pm) * (Ai - Bi)) / den;
  const double dRy3 = (1.0 - R) * Ci / den;

  // Scale factor: F_M = sigma F_M(unscaled).
  add_deriv(LPAR(iph, scale_slot, ipat), APAR(iph, scale_slot, ipat), dR_re * um_re + dR_im * um_im);
  // With extinction off the derivative arrays are still zero, so this adds nothing.
  for (int j = 1; j <= 6; ++j)
    add_deriv(LPAR(iph, 12 + j, ipat), APAR(iph, 12 + j, ipat),
              dRyp * dyp[j - 1] + dRym * dym[j - 1] + dRy3 * dy3[j - 1]);
  // Form-factor parameters: dF_M/dp = sigma (W dsum/dp + dW/dp sum).
  for (int i = 1; i <= natm; ++i) {
    const atom_work& W = work[size_t(i - 1)];
    if (!W.slots) continue;
    const int n = iat0 + i;
    const double* ds = &dsum[size_t(i - 1) * nff * 2];
    const double* d = &dg[size_t(i - 1) * nff * 2];
    for (int j = 0; j < nff; ++j) {
      const int code = LP(n, first_ff + j);
      if (code == 0) continue;
      double fr_ = W.wm_re * ds[2 * j] - W.wm_im * ds[2 * j + 1];
      double fi_ = W.wm_re * ds[2 * j + 1] + W.wm_im * ds[2 * j];
      // Only MPOL has a weight that depends on its parameters. Its dsum part is zero as f is
      // constant, while for the orbital kinds d holds no current values and must not be read.
      if (W.mpol) {
        fr_ += d[2 * j] * W.sm_re - d[2 * j + 1] * W.sm_im;
        fi_ += d[2 * j] * W.sm_im + d[2 * j + 1] * W.sm_re;
      }
      // Both derivative parts belong to the unscaled F_M, so sigma is applied here, once.
      add_deriv(code, A(n, first_ff + j), sigma * (dR_re * fr_ + dR_im * fi_));
    }
  }
}

}  // namespace engine::flipr_mod
