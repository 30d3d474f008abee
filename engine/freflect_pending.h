// The per-reflection services that the completion of a reflection row calls
// and that other parts of the engine provide: the hkl-dependent shift, the
// strain and size broadening, the resolution-file contributions, the
// structure factor and the correction factor. Until those parts are in the
// build, a phase that needs one of them stops the run with a message naming
// what is missing; a phase that needs none gets the neutral values (no shift,
// no broadening, no instrumental contribution).
#pragma once

#include "crystlib/fsmall.h"

namespace engine::reflections_mod::services {

// The packed reciprocal metric of a phase in a pattern and 1/d^2 of one
// scattering vector in it: what the shift, strain and size terms of every
// row of that vector take, formed once for the vector.
struct hkl_metric {
  crystlib::mat3f G{};
  float s2 = 0.0f;
};
hkl_metric metric_of(int ipatt, int iph, const crystlib::vec3f& v);
// The packed metric of phase iph in pattern ipatt, and the metric of v from a
// packed metric already taken.
crystlib::mat3f phase_metric(int ipatt, int iph);
hkl_metric metric_of(const crystlib::mat3f& G, const crystlib::vec3f& v);

// hkl-dependent position shift of the reflection v of phase iph in pattern
// ipatt (t: tan(theta), d or 1/d by x space) for wavelength component w; 0
// without a shift model.
float shift_hkl(int ipatt, int iph, const crystlib::vec3f& v, float t, int w);
float shift_hkl(int ipatt, int iph, const crystlib::vec3f& v, const hkl_metric& m, float t, int w);
// Strain (Gaussian) and size (Lorentzian) broadening terms of row i (size:
// wavelength component w); 0 without a model.
float strain_term(int ipatt, int iph, const crystlib::vec3f& v, int i);
float size_term(int ipatt, int iph, const crystlib::vec3f& v, int w, int i);
// The same, with the metric of v already formed by metric_of.
float strain_term(int ipatt, int iph, const crystlib::vec3f& v, const hkl_metric& m, int i);
float size_term(int ipatt, int iph, const crystlib::vec3f& v, const hkl_metric& m, int w, int i);
// Resolution-file contributions to row i (Res not 0).
void irf_cw(int ipatt, int w, int i, float tth, float tan2, float tant, float cost);
void irf_tof(int ipatt, int i, float d);
// Squared structure factor of row i (writes ASFA, BSFA, PHASEN).
float structure_factor(int ipatt, int i, int iph, const crystlib::vec3f& v, float s2);
// Correction factor CORR(i) of row i.
void correction(int ipatt, int i, int iph, const crystlib::vec3f& v, float s2);

}  // namespace engine::reflections_mod::services
