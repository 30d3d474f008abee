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

#include <cstring>

#include "crystlib/farray.h"

// The record of the oriented-object atoms (kinds CYLI, PARA, ELLI): per atom
// number (at most 100) the values of the object's parameters and its
// rotation, taken at the first structure factor of each refinement cycle and
// held for the rest of the cycle.
namespace engine::form_fac_var {

inline constexpr int max_objects = 100;
struct object_record {
  bool set = false;
  int kind = 0;
  double dim[6] = {};    // the kind's dimensions: slots 19 to 24
  double w[3] = {};      // weights D.sh1 to D.sh3: slots 29 to 31
  double ang[3] = {};    // Phi, Th., Chi: slots 26 to 28 (radians)
  double M[3][3] = {};   // rotation of the Cartesian scattering vector
  double dM[3][3][3] = {};  // its derivatives with respect to Phi, Th., Chi
};
// The cycle for which the set-up flags hold (-1: none yet).
inline int cycle = -1;
inline crystlib::farray<object_record, 1> objects(max_objects);

}  // namespace engine::form_fac_var

namespace engine::structure_factors_mod {

// Squared structure factor f2 (times M) of reflection ref of pattern pat for
// phase iph with nsym operators and natoms atoms after atom_offset atoms of
// earlier phases; cen 1 sums the sine terms. h the indices, stl2 =
// (sin theta/lambda)^2. Sets ASFA, BSFA (or adds the stored part for Irf 3
// and -4), PHASEN when asked, and adds the derivatives of f2 to DERIV when
// parameters are refined and the job is not a global search.
void stfac(int pat, int ref, int iph, int nsym, int natoms, int atom_offset, int cen, const float h[3], float stl2,
           float& f2);

// The reference rotations as floats by rows: row n + 36 of the table is
// rotation |n| (n = +-1 to 36) times the sign of n, entry 3 (i - 1) + (j - 1)
// the coefficient of coordinate j in coordinate i (Ref_Rotations of the
// library); entries 9 to 11 are 0, so that each row is read four entries at
// a time. Row 36 (n = 0) is all 0. Taken once by a caller that looks up many.
using rotation_row = float[12];
const rotation_row* rotation_table();

// Four floats side by side, loaded and stored from any address: the sums
// over operators and atoms take four at a time, each lane the scalar
// operations in the same order.
typedef float v4f __attribute__((vector_size(16)));
inline v4f load4(const float* p) {
  v4f v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(float* p, v4f v) { std::memcpy(p, &v, sizeof v); }

// The symmetry factors of the nuclear structure factor of phase iph summed
// over its operators without the centre (cen 2 for a centric phase): m the
// amplitude factor and M that of F^2.
void symmetry_factors(int iph, int cen, float& m, float& M);

// The choices in which the structure factor of the routine-task path
// (stfac_a) differs: every operator for every atom whatever its In and Fin,
// the phase angle only for the Fourier option with its own floor, and the
// derivatives whenever |Cry| is not 2.
struct stfac_variant {
  bool all_operators = false;
  bool phase_for_rpa = true;  // PHASEN also when Rpa = -1
  float phase_floor = 1.0e-6f;
  bool derivatives_unless_cry2 = false;
  bool no_derivatives = false;  // |F|^2 and the stored parts alone, DERIV untouched
};
void stfac(int pat, int ref, int iph, int nsym, int natoms, int atom_offset, int cen, const float h[3], float stl2,
           float& f2, const stfac_variant& v);

// Complex form factor fr + i fi of object or form-factor atom j (its species
// is is, negative) for the rotated indices hp; dfr, dfi (64 entries, slot k
// at index k-1) receive the derivatives with respect to the atom's slots when
// given. An oriented object takes the Cartesian scattering vector from the
// phase's phase_orth_cr_t (set by the first listing) and writes its
// description to the listing at each set-up (once per cycle).
void form_factor(int pat, int iph, int is, int j, float stl2, const float hp[3], float& fr, float& fi,
                 float* dfr = nullptr, float* dfi = nullptr);

// Aspherical (spherical-harmonics) form factor of an atom of kind "SASH".
void spher_ffactor(int pat, int iph, int is, int j, float stl2, const float hp[3], float& fr, float& fi,
                   float* dfr = nullptr, float* dfi = nullptr);

// Scattering factor of species is of pattern pat at stl2 (f' included, the
// electron conversion applied) and its anomalous part f''.
void species_factor(int pat, int iph, int is, float stl2, float& f, float& fpp);

// While one of these is open for pattern pat, the structure factor of a
// reflection row of the pattern keeps the scattering factors of its species
// and takes them again when it is called for the same row at the same
// sin^2(theta)/lambda^2, in this scope or a later one. The opener promises
// that the pattern's species values (AC, DFP, DFPP) stay as they are until
// it closes (a pass over the rows of a phase); at the opening they are
// compared with those the kept factors were formed from, and kept factors of
// other values are not taken. rows, the number of rows the pass takes,
// sizes the table of kept rows. A pattern with user tables of scattering factors
// keeps nothing. One scope at a time: a scope opened inside another keeps
// nothing, nor does the outer one after it.
class species_factor_scope {
 public:
  species_factor_scope(int pat, int rows);
  ~species_factor_scope();
  species_factor_scope(const species_factor_scope&) = delete;
  species_factor_scope& operator=(const species_factor_scope&) = delete;
};

}  // namespace engine::structure_factors_mod
