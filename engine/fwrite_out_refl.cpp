// End of a phase block of the first listing: the reflections of the phase
// for every pattern it contributes to (generated, read or taken from the
// integrated-data file), the scattering data of its species, and the list of
// the reflections with a page header every 60 rows.
#include <algorithm>
#include <cmath>
#include <string>

#include "crystlib/fortran_format.h"
#include "engine/afpd_par.h"
#include "engine/cellx.h"
#include "engine/dfinou.h"
#include "engine/freflect.h"
#include "engine/fscat.h"
#include "engine/fstrfac_intint.h"
#include "engine/fxtal.h"
#include "engine/fwrite_out.h"
#include "engine/fwrite_out_ph.h"
#include "engine/peak_shapes.h"

namespace engine::write_out_mod {

using namespace engine::tessival_params;
namespace ff = crystlib::fortran_format;
using detail::put;

namespace {

// Characteristic wavelengths of the Cr, Fe, Cu, Mo and Ag tubes (K-alpha1).
constexpr float tube_lambda[5] = {2.28962f, 1.93597f, 1.54051f, 0.70926f, 0.556363f};

void hand_over(int n, int p) {
  // The builders take the widths of the pattern's two wavelengths, and the X
  // and Y of profile function 7 from the phase's own slots 15 and 16.
  const int second = IUVW(p) == 1 ? 42 : 2;
  U(1, p) = PAR(n, 3, p);
  VV(1, p) = PAR(n, 4, p);
  W(1, p) = PAR(n, 5, p);
  U(2, p) = PAR(n, second + 1, p);
  VV(2, p) = PAR(n, second + 2, p);
  W(2, p) = PAR(n, second + 3, p);
  // The cell of the phase for the pattern: its constants, and the
  // coefficients A..F of 1/d^2 held in the profile slots 6 to 11.
  cellx::aa = SAVEC(n, 1, p);
  cellx::b = SAVEC(n, 2, p);
  cellx::c = SAVEC(n, 3, p);
  cellx::alpha = SAVEC(n, 4, p);
  cellx::beta = SAVEC(n, 5, p);
  cellx::gamma = SAVEC(n, 6, p);
  cellx::al(1, 1) = PAR(n, 6, p);
  cellx::al(2, 2) = PAR(n, 7, p);
  cellx::al(3, 3) = PAR(n, 8, p);
  cellx::al(2, 3) = PAR(n, 9, p);
  cellx::al(1, 3) = PAR(n, 10, p);
  cellx::al(1, 2) = PAR(n, 11, p);
}

void build_list(int n, int p) {
  if (ICRYG == 4) {
    // The phase's orientation matrix when its single-crystal flag asks for it.
    float ub[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) ub[i][j] = UB_MAT(i + 1, j + 1, n);
    reflections_mod::sx_genera(MaxREFLT, n, Ub_given(n) ? ub : nullptr);
    return;
  }
  const int irf = IRF(n, p);
  switch (irf) {
    case 0:
    case -1:
      if (AFFpat(p) == 1) {
        tessival_inout::message_cons(" => Generating reflections for pattern: ", p, 0.0f, 1);
        reflections_mod::genera(p, MaxREFLT, n);
      }
      break;
    case 1:
    case 2:
    case -2:
    case 3:
    case -3:
      if (AFFpat(p) == 1) {
        tessival_inout::message_cons(" => Reading reflections for pattern: ", p, 0.0f, 1);
        reflections_mod::reflec(p, MaxREFLT, n);
      }
      break;
    case 4:
    case -4:
      reflections_mod::read_integ_hkl(p, n);
      // Twin-domain codes and fractions are checked once, as read.
      integrated_mod::check_domains(p, n);
      break;
    default:
      tessival_inout::stop_cond(" Illegal IRF value", 1);
  }
}

}  // namespace

// Anomalous-dispersion index of phase n in pattern p: from the wavelength of
// the phase's integrated data for X-ray or electron phases, else the
// pattern's tube.
int radiation_index(int n, int p, int pattern_index) {
  const int j = std::abs(JTYP(n, p));
  if (std::abs(IRF(n, p)) == 4 && (j == 0 || j == 2 || j == 4)) {
    const float l = R_LAMBDA(n) + 0.1f;
    for (int i = 0; i < 5; ++i)
      if (l > tube_lambda[i]) return i + 1;
    return 6;
  }
  return pattern_index;
}

void write_reflection_list(int n, int p, int first, int last) {
  const bool p7 = peak_shapes::traits(NPRO(n, p)).tch_widths, kv = NVK(n) != 0;
  const char* head = p7 ? (kv ? "1No.  Code    H   K   L  IVK    Mult     Hw     2theta/TOF       L-factor       HwL       HwG     ETA "
                              : "1No.  Code    H   K   L   Mult      Hw    2theta/TOF       L-factor       HWL       HWG     ETA ")
                        : (kv ? "(1No.  Code    H   K   L  IVK    Mult      Hw      2theta/TOF       L-factor"
                              : "1No.  Code    H   K   L   Mult       Hw     2theta/TOF       L-factor");
  for (int r = first; r <= last; ++r) {
    if ((r - 1) % 60 == 0) put(lun_out, "(a,/)", {head});
    const reflections_mod::irefs_parts q = reflections_mod::irefs_unpack(IREFS(r, p));
    const int h = q.h, k = q.k, l = q.l, code = q.w;
    if (p7 && kv)
      put(lun_out, "(1x,2i4,3x,3i4,i5,i6,2f12.3,f14.4,3f8.3)",
          {r, code, h, k, l, IHKL(r, p), MLT(r, p), REFS(r, 1, p), REFS(r, 2, p), REFS(r, 3, p), HALFL(r, p),
           HALFG(r, p), GAM(r, p)});
    else if (p7)
      put(lun_out, "(1x,2i4,3x,3i4,i6,2f12.3,f14.4,3f8.3)",
          {r, code, h, k, l, MLT(r, p), REFS(r, 1, p), REFS(r, 2, p), REFS(r, 3, p), HALFL(r, p), HALFG(r, p),
           GAM(r, p)});
    else if (kv)
      put(lun_out, "(1x,2i4,3x,3i4,i6,i5,2f12.3,f14.4)",
          {r, code, h, k, l, IHKL(r, p), MLT(r, p), REFS(r, 1, p), REFS(r, 2, p), REFS(r, 3, p)});
    else
      put(lun_out, "(1x,2i4,3x,3i4,i6,2f12.3,f14.4)",
          {r, code, h, k, l, MLT(r, p), REFS(r, 1, p), REFS(r, 2, p), REFS(r, 3, p)});
  }
}

// Rows of phase n in the reflection list of pattern p.
void phase_rows(int n, int p, int& first, int& last) {
  last = 0;
  for (int i = 1; i <= n; ++i) last += Num_refl(i, p);
  first = last - Num_refl(n, p) + 1;
}

// Lists the phase's rows when the pattern asks for it, then folds the
// multiplicity into the Lorentz-factor column.
void finish_phase_list(int n, int p) {
  int first = 0, last = 0;
  phase_rows(n, p, first, last);
  if (LST1(p) == 1 && last >= first) write_reflection_list(n, p, first, last);
  for (int r = first; r <= last; ++r) REFS(r, 3, p) *= static_cast<float>(MLT(r, p));
}

void write_phase_reflections(int n) {
  for (int p = 1; p <= N_PATT; ++p) {
    if (JCONTR(n, p) == 0) continue;
    IPAT = p;
    hand_over(n, p);
    // The species of the phase get their scattering data for the radiation
    // index (capped at 5) before the list is built, so that the structure
    // factors the builders compute for the list use them; the index of
    // integrated data comes from the wavelength of their file, so those are
    // looked up after the file has been read.
    const int a = std::abs(JBT(n));
    const bool species = a != 3 && !(a == 2 && NATOM(n) == 0);
    const bool after_reading = std::abs(IRF(n, p)) == 4 && ICRYG != 4;
    auto look_up = [&] {
      look_scatt::lookup(p, n, NATOM(n), std::abs(NSCAT(p)), std::min(radiation_index(n, p, tube_index(p)), 5),
                         std::abs(JTYP(n, p)));
    };
    if (species && !after_reading) look_up();
    build_list(n, p);
    if (species && after_reading) look_up();
    finish_phase_list(n, p);
  }
}

}  // namespace engine::write_out_mod
