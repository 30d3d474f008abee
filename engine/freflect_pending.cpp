// Stand-ins for the per-reflection services of the other parts of the engine
// (see engine/freflect_pending.h).
#include "engine/freflect_pending.h"

#include <cstdlib>
#include <string>

#include "engine/afpd_par.h"
#include "engine/dfinou.h"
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
