// Intensity corrections of one reflection (module reflections_mod): preferred
// orientation, microabsorption, the overall temperature factor and the weight
// of the wavelength component for constant wavelength (corrections);
// preferred orientation, absorption and extinction for time of flight
// (correctof); preferred orientation for energy-dispersive patterns
// (correct_en); and the Lorentz-polarisation and absorption factor of a
// powder peak cluster of integrated data (loren).
//
// Model items read: per pattern NORI (model), JOBTYP, ILOR, IGLMORE (MORE),
// IABSCOR, RATIO, the microabsorption items GLB(10..12) (P0, Cp, Tau) with
// their numbers LGLB and multipliers AGLB, the bank value GLB(9); per phase
// and pattern the items PAR(2) (Bov), PAR(12), PAR(13) (G1, G2), PAR(85 +
// 2(n-1)), PAR(86 + 2(n-1)) (ratio and fraction of axis n), PAR(41), PAR(42)
// (time-of-flight absorption), with numbers LPAR and multipliers APAR;
// PREF(phase, 1..3, n, pattern) the direction of axis n and PREF(phase, 4, n,
// pattern) its p.G*.p, Naxes and NOrstp (integration steps); the phase's
// group Spgr. Each factor K goes to CORR(reflection, pattern).
#pragma once

#include <string>

#include "engine/afpd_par.h"

namespace engine::reflections_mod {

// Item numbers of the phase's refinable items used here.
inline constexpr int item_Bov = 2, item_Pref1 = 12, item_Pref2 = 13, item_MDr1 = 85, item_TOF_Abs1 = 41,
                     item_TOF_Abs2 = 42, item_ExtTOF = 17, item_Lamb1_2 = 35;

// The reciprocal metric in quadratic-form layout (upper triangle): M(i,i) =
// G*(i,i), M(i,j) = 2 G*(i,j) for i < j; stored by columns, M[i + 3 j].
using qform = float[9];

// Constant wavelength. v is sin^2(theta) of the reflection.
void corrections(int pat, int comp, int ref, int iph, float Q, float s2, const float h[3], const qform M, float v,
                 float& intensity, int want_derivatives);
// Time of flight; REFS(ref, 4, pat) is the d-spacing.
void correctof(int pat, int ref, int iph, float Q, float s2, const float h[3], const qform M, float& intensity,
               int want_derivatives);
// Energy dispersive.
void correct_en(int pat, int ref, int iph, float Q, float s2, const float h[3], const qform M, float& intensity,
                int want_derivatives);
// Correction factor of an integrated-intensity reflection: satellite weight,
// the time-of-flight factor read with the data, the powder-cluster factor or
// the extinction model of the phase (IEXTINC: 1 isotropic and 4 anisotropic
// Shelx-like, 2 and 3 Becker-Coppens Gaussian and Lorentzian; items
// PAR(13..18) are Ext1..Ext6). lambda is the phase's wavelength
// (time-of-flight single crystal: the reflection's). Extinction parameter
// derivatives are assigned to DERIV as F^2 times the relative derivative of
// the factor, the form the caller multiplies by CORR.
void correct_int(int pat, int ref, int iph, const float h[3], float s2, float lambda);
// Warning of correct_int when sin(theta) exceeds 1 (the factor is then left
// without extinction); the caller writes the text and goes on. It is raised
// for the first such reflection of a phase in the run; corr_warned marks the
// phases already reported (cleared when the phase's integrated-intensity file
// is read).
inline bool corr_warning = false;
inline std::string corr_warning_mess;  // text 120
inline tessival_params::larray<1> corr_warned(tessival_params::NPHT);

// Extinction factor of a time-of-flight reflection: x = (lh/V)^2 F^2 e, the
// Bragg part 1/sqrt(1+x) and the Laue part exp(-x) (I0(x) + I1(x)) (its
// series to x^4 below 1, its asymptotic form to x^-3 from 1) mixed by
// sin^2(theta) of the bank; ge is d ln E / d e.
void tof_extinction(float e, float lh, float V, float F2, float sin2b, float& E, float& ge);

// Lorentz-polarisation and absorption factor of a powder peak cluster.
void loren(int jtyp, float cthm, float polcon, float muR, float sin2, float cosT, float& lp);

}  // namespace engine::reflections_mod
