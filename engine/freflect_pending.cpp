// Stand-ins for the per-reflection services of the other parts of the engine
// (see engine/freflect_pending.h).
#include "engine/freflect_pending.h"

#include <cstdlib>
#include <string>

#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/freflect_code.h"
#include "engine/fstrfac.h"
#include "engine/fstrfac_corr.h"
#include "engine/zv_irf.h"

namespace engine::reflections_mod::services {

namespace tp = engine::tessival_params;

namespace {

[[noreturn]] void missing(const std::string& what, int iph) {
  tessival_inout::stop_cond(" Phase " + std::to_string(iph) + " needs " + what +
                                ", which this build of the engine does not provide yet",
                            1);
  std::abort();  // not reached: stop_cond with a set flag throws
}

bool slots_zero(int iph, int ipatt, int first, int last) {
  for (int j = first; j <= last; ++j)
    if (tp::PAR(iph, j, ipatt) != 0.0f) return false;
  return true;
}

}  // namespace

float shift_hkl(int ipatt, int iph, const crystlib::vec3f&, float) {
  if (tp::ISHIF(iph) == 0 && slots_zero(iph, ipatt, 38, 40)) return 0.0f;
  missing("hkl-dependent peak shifts", iph);
}

float strain_term(int ipatt, int iph, const crystlib::vec3f&) {
  if (tp::ISTR(iph) == 0 && slots_zero(iph, ipatt, 18, 32)) return 0.0f;
  missing("strain broadening", iph);
}

float size_term(int ipatt, int iph, const crystlib::vec3f&) {
  if (tp::ISI(iph) == 0 && slots_zero(iph, ipatt, 51, 59)) return 0.0f;
  missing("size broadening", iph);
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
  structure_factors_mod::stfac(ipatt, i, iph, tp::Spgr(iph).NumOps, tp::NATOM(iph), nprev, tp::ICET(iph), v.data(), s2, f2);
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
