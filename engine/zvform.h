// Magnetic structure factors of helical and conical phases.
//
// calmag_helix: every magnetic atom carries a helix, the Fourier component
// S_k = 1/2 (Mr u + i Mi v) exp(-2 pi i MagPh) with (u, v, w) the frame
// turned by Chi, Phi, Theta; the symmetry, the satellites, the weights and
// the result are those of calmag (engine/zv_mag.h).
//
// magmod: a cone without symmetry: every atom of the phase carries the moment
// Mom on a cone of half-angle Phic about the common axis given by Phi and
// Theta of the phase's first atom, with its own magnetic phase; the axial
// part scatters into the fundamentals, the rotating part into the
// satellites. Its result does not include the phase's intensity factor.
#pragma once

#include "engine/zv_mag.h"

namespace engine::zvform {

using vec3f = zv_mag::vec3f;
using mat3i = zv_mag::mat3i;

// Optional arguments as for calmag; extra is accepted and not used.
void calmag_helix(int ipat, int iref, int iph, int nsym, int natm, int iat0, int icent, const vec3f& hvec, float s2,
                  float& fm2, const int* chir = nullptr, const mat3i* dom = nullptr, const int* extra = nullptr);
void calmag_helix_link(int n, int k, int ph, int nsym, int nat, int nprev, int icent, const vec3f& h, float s2,
                       float& f2);

// hkl the integer indices of the reflection, hvec hkl plus its propagation
// vector. nsym other than 0 or icent other than 1 is reported on the listing
// (unit 7) at each preparation; the operators are not used.
void magmod(int ipat, int iref, int iph, int nsym, int natm, int iat0, int icent, const int* hkl, const vec3f& hvec,
            float s2, float& fm2);

}  // namespace engine::zvform
