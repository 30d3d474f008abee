// The squared structure factor of a reflection by the type of its phase, as
// the constant-wavelength, time-of-flight and energy-dispersive cycles take
// it, and the magnetic part of a phase with nuclear and magnetic scattering.
#include <string>

#include "engine/dfinou.h"
#include "engine/fcal1.h"

namespace engine::fcal1 {

namespace io = engine::tessival_inout;

void store_magnetic_f2(int k, int n, float fm) {
  if (!magnetic_f2.allocated() || magnetic_f2.size(1) < tp::MaxREFLT || magnetic_f2.size(2) < tp::NPATT) {
    magnetic_f2.allocate(tp::MaxREFLT, tp::NPATT);
    magnetic_f2 = 0.0f;
  }
  if (k >= 1 && k <= tp::MaxREFLT && n >= 1 && n <= tp::NPATT) magnetic_f2(k, n) = fm;
}

float magnetic_part(int k, int n) {
  if (!magnetic_f2.allocated() || k < 1 || k > magnetic_f2.size(1) || n < 1 || n > magnetic_f2.size(2)) return 0.0f;
  return magnetic_f2(k, n);
}

float phase_f2(pattern_kind kind, int k, int n, int ph, int v, int nprev, const links::vec3f& h, float s2,
               const int ihkl[3]) {
  auto call = [&](links::sf_routine r, const char* name, float& f2) {
    if (!r) links::missing(name);
    r(n, k, ph, tp::phase_operator_count(ph), tp::NATOM(ph), nprev, tp::ICET(ph), h, s2, f2);
  };
  auto magnetic = [&](float& f2) {
    if (tp::JHELIX(ph) == 2) {
      call(links::calmag_helix, "calmag_helix (helical magnetic structures)", f2);
    } else if (tp::ISYM(ph) == -2) {
      call(links::calmag_bas, "calmag_bas (magnetic basis functions)", f2);
    } else {
      call(links::calmag, "calmag (magnetic structure factors)", f2);
    }
  };
  auto unavailable = [&]() {
    const char* what = kind == pattern_kind::tof ? "time-of-flight" : "energy-dispersive";
    io::stop_cond(std::string(" => Phase type (Jbt) not available for ") + what + " patterns, phase: " +
                      std::to_string(ph),
                  1);
  };
  const int jbt = tp::JBT(ph);
  float F2 = 0.0f;
  if (kind == pattern_kind::ed) {
    switch (jbt) {
      case 0: call(links::stfac, "stfac (nuclear structure factors)", F2); break;
      case 4: call(links::strmod, "strmod (rigid-body structure factors)", F2); break;
      case 2: case 3: case -2: case -3: F2 = tp::FF(k, n); break;
      default: unavailable();
    }
    return F2;
  }
  const bool cw = kind == pattern_kind::cw;
  switch (std::abs(jbt)) {
    case 0: call(links::stfac, "stfac (nuclear structure factors)", F2); break;
    case 1: magnetic(F2); break;
    case 2: case 3: F2 = tp::FF(k, n); break;
    case 4:
      // Constant wavelength gives no nuclear part to a rigid-body phase of
      // type -4; the time-of-flight cycle does not take that type.
      if (jbt == 4)
        call(links::strmod, "strmod (rigid-body structure factors)", F2);
      else if (!cw)
        unavailable();
      break;
    case 5:
      if (!links::magmod) links::missing("magmod (modulated magnetic structures)");
      links::magmod(n, k, ph, tp::phase_operator_count(ph), tp::NATOM(ph), nprev, tp::ICET(ph), ihkl, h, s2, F2);
      break;
    case 10:
      if (v != 0) {
        magnetic(F2);
        break;
      }
      call(links::stfac, "stfac (nuclear structure factors)", F2);
      // NMAGR is stored negative for basis functions with imaginary lines.
      if (tp::NMAGR(ph) != 0 && tp::NVK(ph) == 0) {
        float fm = 0.0f;
        if (tp::ISYM(ph) == -2) {
          call(links::calmag_bas, "calmag_bas (magnetic basis functions)", fm);
        } else {
          call(links::calmag, "calmag (magnetic structure factors)", fm);
        }
        store_magnetic_f2(k, n, fm);
        F2 += fm;
      }
      break;
    case 15:
      if (!cw) {
        unavailable();
        break;
      }
      call(links::mod_stfac, "mod_stfac (modulated structures)", F2);
      if (tp::NMAGR(ph) > 0 && tp::MAG_MOD(ph, v, 2) == 1) {  // a vector carried by magnetic atoms
        float fm = 0.0f;
        call(links::calmag, "calmag (magnetic structure factors)", fm);
        F2 += fm;
      }
      break;
    default:
      if (!cw) unavailable();
      break;
  }
  return F2;
}

}  // namespace engine::fcal1
