// The per-reflection services of the reflection builders, from the other
// parts of the engine (see engine/freflect_pending.h).
#include "engine/freflect_pending.h"

#include <string>

#include "engine/afpd_par.h"
#include "engine/fmicro.h"
#include "engine/freflect_code.h"
#include "engine/fstrfac.h"
#include "engine/fstrfac_corr.h"
#include "engine/zv_irf.h"

namespace engine::reflections_mod::services {

namespace tp = engine::tessival_params;

// The microstructure routines of the phase, in the phase's packed metric.
crystlib::mat3f phase_metric(int ipatt, int iph) { return engine::micro_structure_mod::packed_metric(iph, ipatt); }

hkl_metric metric_of(const crystlib::mat3f& G, const crystlib::vec3f& v) {
  hkl_metric m;
  m.G = G;
  m.s2 = engine::micro_structure_mod::packed_s2(G, v);
  return m;
}

hkl_metric metric_of(int ipatt, int iph, const crystlib::vec3f& v) { return metric_of(phase_metric(ipatt, iph), v); }

float shift_hkl(int ipatt, int iph, const crystlib::vec3f& v, const hkl_metric& m, float t, int w) {
  float delta = 0.0f;
  engine::micro_structure_mod::shifhkl(ipatt, 0, w, v(1), v(2), v(3), iph, t, delta, m.s2, m.G);
  return delta;
}

float strain_term(int ipatt, int iph, const crystlib::vec3f& v, const hkl_metric& m, int i) {
  float s = 0.0f;
  engine::micro_structure_mod::strain(ipatt, i, v(1), v(2), v(3), iph, s, m.s2, m.G);
  return s;
}

float size_term(int ipatt, int iph, const crystlib::vec3f& v, const hkl_metric& m, int w, int i) {
  float z = 0.0f;
  engine::micro_structure_mod::sizef(ipatt, i, w, v(1), v(2), v(3), iph, z, m.s2, m.G);
  return z;
}

float shift_hkl(int ipatt, int iph, const crystlib::vec3f& v, float t, int w) {
  return shift_hkl(ipatt, iph, v, metric_of(ipatt, iph, v), t, w);
}

float strain_term(int ipatt, int iph, const crystlib::vec3f& v, int i) {
  return strain_term(ipatt, iph, v, metric_of(ipatt, iph, v), i);
}

float size_term(int ipatt, int iph, const crystlib::vec3f& v, int w, int i) {
  return size_term(ipatt, iph, v, metric_of(ipatt, iph, v), w, i);
}

void irf_cw(int ipatt, int w, int i, float tth, float tan2, float tant, float cost) {
  instrumental_resolution::apply_irf_cw(ipatt, w, i, tth, tan2, tant, cost);
}

// Only a resolution file with an alpha-beta table gives time-of-flight
// exponentials; the other kinds leave the row's terms at zero.
void irf_tof(int ipatt, int i, float d) {
  if (instrumental_resolution::alfbet_g(ipatt)) instrumental_resolution::apply_irf_tof(ipatt, i, d);
}

float structure_factor(int ipatt, int i, int iph, const crystlib::vec3f& v, float s2) {
  int nprev = 0;
  for (int k = 1; k < iph; ++k) nprev += tp::NATOM(k);
  float f2 = 0.0f;
  // The reflection list takes |F|^2 and the stored parts; the derivatives
  // are formed by the cycle for the rows it computes.
  structure_factors_mod::stfac_variant sv;
  sv.no_derivatives = true;
  structure_factors_mod::stfac(ipatt, i, iph, tp::phase_operator_count(iph), tp::NATOM(iph), nprev, tp::ICET(iph), v.data(), s2, f2, sv);
  return f2;
}

// CORR of row i from the phase's corrections for the pattern's x space:
// the reciprocal metric of the phase's cell as the quadratic form of 1/d^2,
// Q = 1/d^2 = 4 s2, the wavelength component from the row's code.
void correction(int ipatt, int i, int iph, const crystlib::vec3f& v, float s2) {
  const auto& gr = tp::cellp(iph).GR;
  reflections_mod::qform M = {};
  for (int r = 1; r <= 3; ++r) {
    M[(r - 1) * 4] = gr(r, r);
    for (int c = r + 1; c <= 3; ++c) M[(r - 1) + 3 * (c - 1)] = 2.0f * gr(r, c);
  }
  const float Q = 4.0f * s2;
  const float h[3] = {v(1), v(2), v(3)};
  float intensity = 1.0f;
  switch (tp::IXUNIT(ipatt)) {
    case 0: {
      const int w = reflections_mod::irefs_wave(tp::IREFS(i, ipatt)) == 2 ? 2 : 1;
      const float lam = tp::LAMDA(w, ipatt);
      reflections_mod::corrections(ipatt, w, i, iph, Q, s2, h, M, s2 * lam * lam, intensity, 0);
      break;
    }
    case 1: reflections_mod::correctof(ipatt, i, iph, Q, s2, h, M, intensity, 0); break;
    default: reflections_mod::correct_en(ipatt, i, iph, Q, s2, h, M, intensity, 0); break;
  }
}

}  // namespace engine::reflections_mod::services
