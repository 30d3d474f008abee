// Intensity corrections of a reflection for constant-wavelength, time-of-flight
// and energy-dispersive patterns, and the Lorentz-polarisation factor of a
// powder peak cluster.
#include "engine/fstrfac_corr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "crystlib/fortran_format.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/extinction.h"
#include "engine/tof_absorption.h"

namespace engine::reflections_mod {

using namespace engine::tessival_params;
using engine::tessival_inout::stop_cond;

namespace {

constexpr float tiny_param = 1.0e-6f;  // smallest |G1| or |r_n| a March function is formed with

// u.G*.w from the quadratic-form metric.
float bilinear(const qform M, const float u[3], const float w[3]) {
  float s = 0.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) s += 0.5f * M[i + 3 * j] * (u[i] * w[j] + w[i] * u[j]);
  return s;
}

// Squared cosine between h and axis a (with a.G*.a given); 0 when either has
// no length. Callers take a.G*.a in the current metric M: the cell refines,
// and the length stored when the control file was read would leave the
// cosines off (above 1 along the axis).
float cos2(const qform M, float Q, const float h[3], const float a[3], float aga) {
  const float den = Q * aga;
  if (den <= 0.0f) return 0.0f;
  const float b = bilinear(M, h, a);
  return b * b / den;
}

// The March function T^(-3/2) with T = r^2 c2 + s2/r, and its derivative
// term (2 r c2 - s2/r^2) / T^(5/2). A ratio of zero is taken at its limit:
// the term vanishes off the axis; on the axis the smallest ratio is used.
void march(float r, float c2, float& term, float& dterm) {
  const float s2 = std::fabs(1.0f - c2);
  if (std::fabs(r) < tiny_param) {
    if (s2 > 0.0f) {
      term = 0.0f, dterm = 0.0f;
      return;
    }
    r = r < 0.0f ? -tiny_param : tiny_param;
  }
  const float T = r * r * c2 + s2 / r;
  term = std::pow(T, -1.5f);
  dterm = (2.0f * r * c2 - s2 / (r * r)) / std::pow(T, 2.5f);
}

int par_no(int iph, int item, int pat) { return LPAR(iph, item, pat); }

// Adds v to the derivative of refined parameter n, reversed by a negative
// multiplier.
void add_deriv(int n, float mult, float v) {
  if (n <= 0 || n > MAXS) return;
  DERIV(n) += mult < 0.0f ? -v : v;
}
void add_item(int iph, int item, int pat, float v) { add_deriv(LPAR(iph, item, pat), APAR(iph, item, pat), v); }

// Preferred orientation of a phase in a pattern.
struct po_state {
  bool active = false;
  int nor = 0;
  float P = 1.0f;
  float alpha2 = 0.0f, P0 = 1.0f;  // model 0
  float S = 1.0f, Sp = 0.0f;       // model 1
  int naxes = 0;
  float W[5] = {}, D[5] = {}, f[5] = {};  // models 2 and 3
};

// G1 or G2 non-zero or refined.
bool po_params_on(int pat, int iph) {
  return std::fabs(PAR(iph, item_Pref1, pat)) >= 1.0e-7f || par_no(iph, item_Pref1, pat) != 0 ||
         std::fabs(PAR(iph, item_Pref2, pat)) >= 1.0e-7f || par_no(iph, item_Pref2, pat) != 0;
}
// The multi-axial models are always evaluated.
bool po_on(int pat, int iph) { return po_params_on(pat, iph) || NORI(pat) > 1; }

// Rotated indices h R of the first N operators of the phase's group.
int equivalents(int iph, const float h[3], float (*hp)[3]) {
  const auto& g = Spgr(iph);
  const int n = std::min(g.Centred == 1 ? g.NumOps : 2 * g.NumOps, crystlib::crystallographic_symmetry::Max_SymOps);
  for (int k = 1; k <= n; ++k) {
    const auto& R = g.SymOp(k).Rot;
    for (int j = 1; j <= 3; ++j) hp[k - 1][j - 1] = h[0] * R(1, j) + h[1] * R(2, j) + h[2] * R(3, j);
  }
  return n;
}

// c2_perp: below it the exponential model takes the reflection as
// perpendicular to the axis.
po_state preferred_orientation(int pat, int iph, float Q, const float h[3], const qform M, float v, int max_model,
                               const char* illegal, float c2_perp = 1.0e-8f) {
  po_state st;
  st.nor = NORI(pat);
  if (!po_on(pat, iph)) return st;
  st.active = true;
  const float G1 = PAR(iph, item_Pref1, pat), G2 = PAR(iph, item_Pref2, pat);
  if (st.nor < 0 || st.nor > max_model) {
    stop_cond(illegal, 1);
    return st;
  }
  const float p[3] = {PREF(iph, 1, 1, pat), PREF(iph, 2, 1, pat), PREF(iph, 3, 1, pat)};
  const float pgp = bilinear(M, p, p);
  if (st.nor == 0) {
    const float c2 = cos2(M, Q, h, p, pgp);
    if (std::fabs(c2) < c2_perp) {
      st.alpha2 = 2.4674012f;
    } else {
      const float a = std::atan(std::sqrt(std::fabs((1.0f - c2) / c2)));
      st.alpha2 = a * a;
    }
    st.P0 = std::exp(G1 * st.alpha2);
    st.P = G2 + (1.0f - G2) * st.P0;
    return st;
  }
  float hp[crystlib::crystallographic_symmetry::Max_SymOps][3];
  const int n = equivalents(iph, h, hp);
  const float inv = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
  if (st.nor == 1) {
    float S = 0.0f, Sp = 0.0f;
    for (int k = 0; k < n; ++k) {
      float t, dt;
      march(G1, cos2(M, Q, hp[k], p, pgp), t, dt);
      S += t, Sp += dt;
    }
    st.S = S * inv;
    st.Sp = -1.5f * Sp * inv;
    st.P = G2 + (1.0f - G2) * st.S;
    return st;
  }
  // Models 2 and 3: several axes, the last fraction completing the others.
  st.naxes = std::clamp(Naxes(iph, pat), 1, 5);
  float fsum = 0.0f;
  for (int a = 1; a < st.naxes; ++a) {
    st.f[a - 1] = PAR(iph, item_MDr1 + 1 + 2 * (a - 1), pat);
    fsum += st.f[a - 1];
  }
  st.f[st.naxes - 1] = 1.0f - fsum;
  const int nsteps = std::max(NOrstp(iph, pat), 1);
  const float delta = 6.28318530718f / static_cast<float>(nsteps);
  st.P = 0.0f;
  for (int a = 1; a <= st.naxes; ++a) {
    const float r = PAR(iph, item_MDr1 + 2 * (a - 1), pat);
    const float ax[3] = {PREF(iph, 1, a, pat), PREF(iph, 2, a, pat), PREF(iph, 3, a, pat)};
    const float aga = bilinear(M, ax, ax);
    float W = 0.0f, D = 0.0f;
    for (int k = 0; k < n; ++k) {
      const float c2 = cos2(M, Q, hp[k], ax, aga);
      if (st.nor == 2) {
        float t, dt;
        march(r, c2, t, dt);
        W += t, D += dt;
      } else {
        float tw = 0.0f, td = 0.0f;
        for (int m = 1; m <= nsteps; ++m) {
          const float sn = std::sin(static_cast<float>(m) * delta);
          const float u = v * v * c2 + std::fabs(1.0f - v * v) * std::fabs(1.0f - c2) * sn * sn;
          float t, dt;
          march(r, u, t, dt);
          tw += t, td += dt;
        }
        W += tw / static_cast<float>(nsteps);
        D += td / static_cast<float>(nsteps);
      }
    }
    st.W[a - 1] = W * inv;
    st.D[a - 1] = -1.5f * D * inv;
    st.P += st.f[a - 1] * st.W[a - 1];
  }
  return st;
}

// Derivatives of the preferred-orientation parameters, I the corrected
// intensity.
void po_derivatives(int pat, int iph, const po_state& st, float I) {
  if (!st.active || st.P == 0.0f) return;
  const float G2 = PAR(iph, item_Pref2, pat);
  switch (st.nor) {
    case 0:
      add_item(iph, item_Pref1, pat, I * st.alpha2 * (1.0f - G2) * st.P0 / st.P);
      add_item(iph, item_Pref2, pat, I * (1.0f - st.P0) / st.P);
      return;
    case 1:
      add_item(iph, item_Pref1, pat, I * (1.0f - G2) * st.Sp / st.P);
      add_item(iph, item_Pref2, pat, I * (1.0f - st.S) / st.P);
      return;
    case 2:
    case 3:
      for (int a = 1; a <= st.naxes; ++a) {
        add_item(iph, item_MDr1 + 2 * (a - 1), pat, I * st.f[a - 1] * st.D[a - 1] / st.P);
        add_item(iph, item_MDr1 + 1 + 2 * (a - 1), pat, I * (st.W[a - 1] - st.W[st.naxes - 1]) / st.P);
      }
      return;
    default:
      stop_cond(" P.Orient. Model not available ", 1);
  }
}

void scale_deriv(float K) {
  // (a factor of 1 leaves every derivative as it is)
  if (K == 1.0f) return;
  for (int n = 1; n <= MAXS; ++n) DERIV(n) *= K;
}

// The overall temperature factor exp(-2 Bov s2); 1 for a zero argument, as
// exp gives it, without the call.
float overall_temperature(int pat, int iph, float s2) {
  const float x = -2.0f * PAR(iph, item_Bov, pat) * s2;
  return x == 0.0f ? 1.0f : std::exp(x);
}

// Stores K, applies it to the intensity and, when derivatives are wanted,
// to the derivative vector, then adds the overall temperature factor's and
// the preferred orientation's own derivatives. True when derivatives were
// formed (the caller adds its own after them).
bool apply_factor(int pat, int ref, int iph, float s2, float K, const po_state& po, float& intensity,
                  int want_derivatives) {
  CORR(ref, pat) = K;
  intensity *= K;
  if (MAXS == 0 || want_derivatives == 0) return false;
  scale_deriv(K);
  add_item(iph, item_Bov, pat, -2.0f * s2 * intensity);
  if (NORI(pat) < 0 || NORI(pat) > 3) stop_cond(" P.Orient. Model not available ", 1);
  po_derivatives(pat, iph, po, intensity);
  return true;
}

}  // namespace

void corrections(int pat, int comp, int ref, int iph, float Q, float s2, const float h[3], const qform M, float v,
                 float& intensity, int want_derivatives) {
  const po_state po = preferred_orientation(pat, iph, Q, h, M, v, 3, " Illegal value of NORI  ");
  const int more = IGLMORE(pat), job = JOBTYP(pat), ilo = ILOR(pat);
  const bool micro = (more == 1 || more == 3) && (job == 0 || job == 2) && (ilo == 0 || ilo == 3 || ilo == -1);
  float SR = 1.0f, D1 = 0.0f, D2 = 0.0f;
  if (micro) {
    const float P0 = GLB(10, pat), Cp = GLB(11, pat), Tau = GLB(12, pat);
    const float sq = v > 0.0f ? std::sqrt(v) : 0.0f;
    const float x = sq > 0.0f ? Tau / sq : 0.0f;
    SR = 1.0f - P0 - Cp * x * (1.0f - x);
    D1 = x * (1.0f - x);
    D2 = sq > 0.0f ? (1.0f - 2.0f * x) * Cp / sq : 0.0f;
  }
  const float K = SR * po.P * overall_temperature(pat, iph, s2) * RATIO(comp, pat);
  if (!apply_factor(pat, ref, iph, s2, K, po, intensity, want_derivatives)) return;
  const float I = intensity;
  if (micro && SR != 0.0f) {
    const float R = I / SR;
    add_deriv(LGLB(10, pat), AGLB(10, pat), -R);
    add_deriv(LGLB(11, pat), AGLB(11, pat), -R * D1);
    add_deriv(LGLB(12, pat), AGLB(12, pat), -R * D2);
  }
}

void correct_en(int pat, int ref, int iph, float Q, float s2, const float h[3], const qform M, float& intensity,
                int want_derivatives) {
  // Against h itself, models 0 and 1 only.
  po_state po;
  po.nor = NORI(pat);
  if (po_params_on(pat, iph) && NORI(pat) <= 1) {
    if (po.nor == 0) {
      po = preferred_orientation(pat, iph, Q, h, M, 0.0f, 0, " Illegal value of NORI  ", 1.0e-7f);
    } else if (po.nor == 1) {
      po.active = true;
      const float G1 = PAR(iph, item_Pref1, pat), G2 = PAR(iph, item_Pref2, pat);
      const float p[3] = {PREF(iph, 1, 1, pat), PREF(iph, 2, 1, pat), PREF(iph, 3, 1, pat)};
      float t, dt;
      march(G1, cos2(M, Q, h, p, bilinear(M, p, p)), t, dt);
      po.S = t;
      po.Sp = -1.5f * dt;
      po.P = G2 + (1.0f - G2) * po.S;
    } else {
      stop_cond(" Illegal value of NORI  ", 1);
    }
  } else if (po_params_on(pat, iph)) {
    stop_cond(po.nor == 2 ? " P.Orient. Model not available " : " Illegal value of NORI  ", 1);
  }
  const float K = po.P * overall_temperature(pat, iph, s2);
  if (MAXS != 0 && want_derivatives != 0 && po.nor != 0 && po.nor != 1) {
    CORR(ref, pat) = K;
    stop_cond(" P.Orient. Model not available ", 1);
  }
  apply_factor(pat, ref, iph, s2, K, po, intensity, want_derivatives);
}

void correctof(int pat, int ref, int iph, float Q, float s2, const float h[3], const qform M, float& intensity,
               int want_derivatives) {
  if (po_on(pat, iph) && NORI(pat) == 3) stop_cond(" Illegal value of NORI for TOF ", 1);
  const po_state po = preferred_orientation(pat, iph, Q, h, M, 0.0f, 2, " Illegal value of NORI  ");
  const float XB = GLB(9, pat);
  const float lh = REFS(ref, 4, pat) * XB;
  const float a1 = PAR(iph, item_TOF_Abs1, pat), a2 = PAR(iph, item_TOF_Abs2, pat);
  float A = 1.0f, g1 = 0.0f, g2 = 0.0f;
  switch (IABSCOR(pat)) {
    case 1: {
      const float y = a1 * lh + a2;
      float g;
      if (y > 0.001f) {
        const float T = std::exp(-2.0f * y);
        A = (1.0f - T) / (2.0f * y);
        g = (T / A - 1.0f) / y;
      } else {
        A = 1.0f - y + (2.0f / 3.0f) * y * y;
        g = (4.0f * y / 3.0f - 1.0f) / A;
      }
      g1 = lh * g;
      g2 = g;
      break;
    }
    case 3:
      A = std::exp(-a1 * lh);
      g1 = -lh;
      break;
    case 2: {
      // Short cylinder form of the bank: exp(-(c1 y + c2 y^2)).
      const float y = a1 * lh;
      A = tof_absorption::absorption_exp(y);
      g1 = -(tof_absorption::c1 + 2.0f * tof_absorption::c2 * y) * lh;
      break;
    }
    case 4: {
      // Polynomial form below y = 3, the long-path rational form from 3 on.
      namespace ta = tof_absorption;
      const float y = a1 * lh;
      A = ta::absorption_cyl(y);
      if (y < 3.0f) {
        g1 = -lh * (ta::a1 + y * (2.0f * ta::a2 + y * (3.0f * ta::a3 + 4.0f * ta::a4 * y)));
      } else {
        const float u = 1.0f + ta::B * (y - 3.0f);
        g1 = A != 0.0f ? -lh * (ta::p - ta::h) * ta::n * ta::B / (std::pow(u, ta::n + 1.0f) * A) : 0.0f;
      }
      break;
    }
    default:
      break;
  }
  float E = 1.0f, ge = 0.0f;
  const float ext = PAR(iph, item_ExtTOF, pat);
  tof_extinction(ext, lh, cellp(iph).CellVol, FF(ref, pat), 0.25f * XB * XB, E, ge);
  // E depends on F^2 itself: the derivatives of F^2 that the structure
  // factor left in DERIV take 1 + (F^2/E) dE/dF^2 = 1 + e ge, so that they
  // become those of F^2 E.
  if (MAXS != 0 && want_derivatives != 0 && ge != 0.0f) scale_deriv(1.0f + ext * ge);
  const float K = E * po.P * overall_temperature(pat, iph, s2) * A;
  if (!apply_factor(pat, ref, iph, s2, K, po, intensity, want_derivatives)) return;
  const float I = intensity;
  add_item(iph, item_TOF_Abs1, pat, g1 * I);
  add_item(iph, item_TOF_Abs2, pat, g2 * I);
  add_item(iph, item_ExtTOF, pat, ge * I);
}

void tof_extinction(float e, float lh, float V, float F2, float sin2b, float& E, float& ge) {
  E = 1.0f;
  ge = 0.0f;
  if (e <= 0.0f || V <= 0.0f) return;
  const double w = (double(lh) / V) * (double(lh) / V) * F2;
  const double x = w * e;
  const double EB = 1.0 / std::sqrt(1.0 + x);
  double EL, DL;  // the Laue part and its derivative in x
  if (x < 1.0) {
    // The series of exp(-x) (I0(x) + I1(x)) to its x^4 term: without that
    // term the value falls 4 % short of the function below x = 1, its
    // derivative a half.
    EL = 1.0 + x * (-0.5 + x * (0.25 + x * (-5.0 / 48.0 + x * 7.0 / 192.0)));
    DL = -0.5 + x * (0.5 + x * (-0.3125 + x * 7.0 / 48.0));
  } else {
    const double y = 1.0 / x, c = 0.7978846;
    const double P = 1.0 - y * (0.125 + y * (0.0234375 + 0.0146484375 * y));
    const double dP = -(0.125 + y * (0.046875 + 0.0439453125 * y));  // dP/dy
    EL = c * std::sqrt(y) * P;
    DL = -y * y * (0.3989423 * P / std::sqrt(y) + c * std::sqrt(y) * dP);
  }
  const double dEB = -0.5 * EB * EB * EB;
  const double Ed = EL + sin2b * (EB - EL);
  E = static_cast<float>(Ed);
  ge = Ed != 0.0 ? static_cast<float>(w * (DL + sin2b * (dEB - DL)) / Ed) : 0.0f;
}

void correct_int(int pat, int ref, int iph, const float h[3], float s2, float lambda) {
  corr_warning = false;
  float C = 1.0f;
  if (GENK(iph) == "Y" && EFF_MOM(iph) == 1 && IHKL(ref, pat) != 0) C = static_cast<float>(NVK(iph));
  if (JTYP(iph, pat) == -1 && REFS(ref, 6, pat) > 0.0f) C *= REFS(ref, 6, pat);
  CORR(ref, pat) = C;
  if (std::fabs(h[0]) + std::fabs(h[1]) + std::fabs(h[2]) <= 1.0e-5f) return;
  if (std::abs(IPOW(iph)) > 1) {
    CORR(ref, pat) = REFS(ref, 1, pat);
    return;
  }
  const int model = IEXTINC(iph);
  if (model <= 0 || model > 4) return;
  const float sth = lambda * std::sqrt(s2);
  if (std::fabs(sth) > 1.0f) {
    // Reported for the first such reflection of the phase in the run only.
    if (iph >= 1 && iph <= NPHT && !corr_warned(iph)) {
      corr_warned(iph) = true;
      corr_warning = true;
      corr_warning_mess =
          (" ----> WARNING!: Extinction correction fixed to 1.0 for reflection: " +
           crystlib::fortran_format::write("(3f8.2)", {h[0], h[1], h[2]}) + "  Check cell parameters !!!")
              .substr(0, 120);
    }
    return;
  }
  const float s2t = std::sin(2.0f * std::asin(sth));
  const float F2 = FF(ref, pat);
  const float l3 = lambda * lambda * lambda;
  auto assign = [](int n, float v) {
    if (n > 0 && n <= MAXS) DERIV(n) = v;
  };
  // The factor depends on F^2 itself: the derivatives of F^2 that the
  // structure factor left in DERIV take the factor g = 1 + (F^2/y) dy/dF^2,
  // so that the caller's CORR DERIV is the derivative of F^2 CORR.
  auto chain_f2 = [](float g) {
    if (MAXS <= 0 || std::abs(ICRYG) >= 2) return;
    const int n = std::min(MAXS, static_cast<int>(DERIV.size()));
    float* const d = n > 0 ? DERIV.data() : nullptr;  // d[i - 1] is DERIV(i)
    for (int i = 0; i < n; ++i) d[i] *= g;
  };
  if (model == 1) {
    if (PAR(iph, 13, pat) < 0.0f) PAR(iph, 13, pat) = 1.0e-5f;
    const float x = s2t != 0.0f ? 0.001f * l3 * F2 / s2t : 0.0f;
    const float y = 1.0f + x * PAR(iph, 13, pat);
    CORR(ref, pat) = C / std::sqrt(y);
    chain_f2(1.0f - 0.5f * (y - 1.0f) / y);
    assign(LPAR(iph, 13, pat), (F2 / CORR(ref, pat)) * (-0.5f * std::pow(y, -1.5f) * x));
    return;
  }
  if (model == 2 || model == 3) {
    // Becker-Coppens: the reader's extinction scale and angular functions,
    // the angular divisor of the domain size.
    float t2 = 0.0f;
    if (JTYP(iph, pat) == -1)
      t2 = sth != 0.0f ? (lambda / sth) * (lambda / sth) : 0.0f;
    else
      t2 = s2t != 0.0f ? lambda / s2t : 0.0f;
    const float P[4] = {REFS(ref, 1, pat), t2, REFS(ref, 2, pat), REFS(ref, 3, pat)};
    const int n1 = LPAR(iph, 13, pat), n2 = LPAR(iph, 14, pat);
    float E = 1.0f, d1 = 0.0f, d2 = 0.0f, dF = 0.0f;
    extinction_correction::becker_coppens(F2, P, PAR(iph, 13, pat), PAR(iph, 14, pat), model - 1, E, &d1, &d2, &dF);
    CORR(ref, pat) = E * C;
    if (E != 0.0f) chain_f2(1.0f + F2 * dF / E);
    // The caller multiplies DERIV by CORR: the entry is F^2 dE/dp / E, so
    // that CORR DERIV is F^2 times the derivative of CORR.
    if (E != 0.0f) {
      assign(n1, F2 * d1 / E);
      assign(n2, F2 * d2 / E);
    }
    return;
  }
  // Anisotropic: the six monomials of h.
  const float mono[6] = {h[0] * h[0], h[1] * h[1], h[2] * h[2], h[0] * h[1], h[0] * h[2], h[1] * h[2]};
  const float x = s2t != 0.0f && s2 > 0.0f ? 1.0e-6f * l3 * F2 / s2t * 0.25f / s2 : 0.0f;
  float q = 0.0f;
  for (int i = 0; i < 6; ++i) q += mono[i] * PAR(iph, 13 + i, pat);
  const float y = 1.0f + x * q;
  CORR(ref, pat) = C / std::sqrt(y);
  chain_f2(1.0f - 0.5f * (y - 1.0f) / y);
  const float d = -0.5f * std::pow(y, -1.5f) * x;
  for (int i = 0; i < 6; ++i) assign(LPAR(iph, 13 + i, pat), (F2 / CORR(ref, pat)) * d * mono[i]);
}

void loren(int jtyp, float cthm, float polcon, float muR, float sin2, float cosT, float& lp) {
  const float A = std::exp(-(1.7133f - 0.0368f * sin2) * muR + (0.0927f + 0.375f * sin2) * muR * muR);
  float P = 1.0f;
  if (jtyp == 0 || jtyp == 2) {
    const float c = (1.0f - 2.0f * sin2) * (1.0f - 2.0f * sin2);
    P = polcon > 0.0f ? polcon * c + (1.0f - polcon) : 1.0f + cthm * c;
  }
  const float den = 2.0f * sin2 * cosT;
  lp = den != 0.0f ? A / den * P : 0.0f;
}

}  // namespace engine::reflections_mod
