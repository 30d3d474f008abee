// Stand-ins for the per-reflection services of the other parts of the engine
// (see engine/freflect_pending.h).
#include "engine/freflect_pending.h"

#include <cstdlib>
#include <string>

#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fmicro.h"
#include "engine/fstrfac.h"

namespace engine::reflections_mod::services {

namespace tp = engine::tessival_params;

namespace {

[[noreturn]] void missing(const std::string& what, int iph) {
  tessival_inout::stop_cond(" Phase " + std::to_string(iph) + " needs " + what +
                                ", which this build of the engine does not provide yet",
                            1);
  std::abort();  // not reached: stop_cond with a set flag throws
}

}  // namespace

// The microstructure routines of the phase, in the phase's packed metric.
float shift_hkl(int ipatt, int iph, const crystlib::vec3f& v, float t, int w) {
  namespace ms = engine::micro_structure_mod;
  const auto G = ms::packed_metric(iph, ipatt);
  float delta = 0.0f;
  ms::shifhkl(ipatt, 0, w, v(1), v(2), v(3), iph, t, delta, ms::packed_s2(G, v), G);
  return delta;
}

float strain_term(int ipatt, int iph, const crystlib::vec3f& v, int i) {
  namespace ms = engine::micro_structure_mod;
  const auto G = ms::packed_metric(iph, ipatt);
  float s = 0.0f;
  ms::strain(ipatt, i, v(1), v(2), v(3), iph, s, ms::packed_s2(G, v), G);
  return s;
}

float size_term(int ipatt, int iph, const crystlib::vec3f& v, int w, int i) {
  namespace ms = engine::micro_structure_mod;
  const auto G = ms::packed_metric(iph, ipatt);
  float z = 0.0f;
  ms::sizef(ipatt, i, w, v(1), v(2), v(3), iph, z, ms::packed_s2(G, v), G);
  return z;
}

void irf_cw(int ipatt, int, int, float, float, float, float) {
  tessival_inout::stop_cond(" Pattern " + std::to_string(ipatt) +
                                " needs the resolution-file widths, which this build of the engine does not "
                                "provide yet",
                            1);
}

void irf_tof(int ipatt, int i, float) { irf_cw(ipatt, 1, i, 0.0f, 0.0f, 0.0f, 0.0f); }

float structure_factor(int ipatt, int i, int iph, const crystlib::vec3f& v, float s2) {
  int nprev = 0;
  for (int k = 1; k < iph; ++k) nprev += tp::NATOM(k);
  float f2 = 0.0f;
  structure_factors_mod::stfac(ipatt, i, iph, tp::Spgr(iph).NumOps, tp::NATOM(iph), nprev, tp::ICET(iph), v.data(), s2, f2);
  return f2;
}

void correction(int, int, int iph, const crystlib::vec3f&, float) { missing("intensity corrections", iph); }

}  // namespace engine::reflections_mod::services
