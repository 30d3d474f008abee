// Nuclear (X-ray, neutron, electron) structure factor of one reflection of a
// phase, with the derivatives of its square with respect to the refined atom
// parameters, and the atomic form factors of atoms described by a form-factor
// kind (module structure_factors_mod).
//
// The phase's operators are those the control-file reader stored: MLTG(phase)
// operators, each a signed reference rotation IVEC(phase, k) (Ref_Rotations of
// the library, the sign an inversion) and a translation TR(phase, k, 1..3).
// FLAT(phase) is the symmetry factor m (Cen times the lattice translations),
// NLATTI(phase) its square M. Atom slots XL(atom, 1..64) with parameter
// numbers LP and multipliers A; In and Fin in ISAP(atom, 1..2); species in
// PTR(atom, 1, pattern) (see engine/fscat.h).
#pragma once

namespace engine::structure_factors_mod {

// Squared structure factor f2 (times M) of reflection ref of pattern pat for
// phase iph with nsym operators and natoms atoms after atom_offset atoms of
// earlier phases; cen 1 sums the sine terms. h the indices, stl2 =
// (sin theta/lambda)^2. Sets ASFA, BSFA (or adds the stored part for Irf 3
// and -4), PHASEN when asked, and adds the derivatives of f2 to DERIV when
// parameters are refined and the job is not a global search.
void stfac(int pat, int ref, int iph, int nsym, int natoms, int atom_offset, int cen, const float h[3], float stl2,
           float& f2);

// The choices in which the structure factor of the routine-task path
// (stfac_a) differs: every operator for every atom whatever its In and Fin,
// the phase angle only for the Fourier option with its own floor, and the
// derivatives whenever |Cry| is not 2.
struct stfac_variant {
  bool all_operators = false;
  bool phase_for_rpa = true;  // PHASEN also when Rpa = -1
  float phase_floor = 1.0e-6f;
  bool derivatives_unless_cry2 = false;
};
void stfac(int pat, int ref, int iph, int nsym, int natoms, int atom_offset, int cen, const float h[3], float stl2,
           float& f2, const stfac_variant& v);

// Complex form factor fr + i fi of object or form-factor atom j (its species
// is is, negative) for the rotated indices hp; dfr, dfi (64 entries, slot k
// at index k-1) receive the derivatives with respect to the atom's slots when
// given.
void form_factor(int pat, int iph, int is, int j, float stl2, const float hp[3], float& fr, float& fi,
                 float* dfr = nullptr, float* dfi = nullptr);

// Aspherical (spherical-harmonics) form factor of an atom of kind "SASH".
void spher_ffactor(int pat, int iph, int is, int j, float stl2, const float hp[3], float& fr, float& fi,
                   float* dfr = nullptr, float* dfi = nullptr);

// Scattering factor of species is of pattern pat at stl2 (f' included, the
// electron conversion applied) and its anomalous part f''.
void species_factor(int pat, int iph, int is, float stl2, float& f, float& fpp);

}  // namespace engine::structure_factors_mod
