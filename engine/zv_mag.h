// Magnetic scattering of a phase: the squared magnetic interaction vector
// |M_perp|^2 of one reflection from the Fourier components of the moments
// (calmag, calmag_nd) or from mixing coefficients of basis functions
// (calmag_bas, calmag_basnd), with the derivatives of the refined atom
// parameters added to DERIV; the magnetic reflection list written at the end
// of a run (sortmag) and the listing of spherical moments in crystallographic
// components (print_magmon_cryst). The helical and conical structures are in
// engine/zvform.h and share the kernel declared at the end of this header.
//
// Moments are in Bohr magnetons along the unit vectors of the cell axes; the
// magnetic scattering length is 0.2696 (10^-12 cm) per Bohr magneton;
// magnetic phases are in cycles. The result is |M_perp|^2 times the phase's
// intensity factor NLATTI, with the centre of symmetry entering once: through
// the sum over the pair r, -r (the centre's time reversal from the phase's
// time-reversal list) and, when the intensity factor already holds the
// centre, with the weight halved.
//
// The moments of a phase are converted once per refinement cycle: the
// preparation flag mag_prep of the phase (engine/afpd_par.h) is cleared by
// the cycle, and the first call after that rebuilds the phase's working
// components and reduces its refined magnetic phases to their fractional part.
#pragma once

#include <complex>

#include "crystlib/fsmall.h"
#include "engine/afpd_par.h"

namespace engine::zv_mag {

using vec3f = crystlib::fvec<float, 3>;
using mat3f = crystlib::fmat<float, 3, 3>;
using mat3i = crystlib::fmat<int, 3, 3>;

// Optional arguments of the magnetic structure factors: chir present (a
// non-null pointer to a value other than 0) selects the second chirality
// domain; dom present (non-null and not all zero) multiplies every magnetic
// matrix from the right (basis functions: the moment from the left).
void calmag(int ipat, int iref, int iph, int nsym, int natm, int iat0, int icent, const vec3f& hvec, float s2,
            float& fm2, const int* chir = nullptr, const mat3i* dom = nullptr);
// The same without derivatives; the magnetic form factor of atom i of the
// phase is Y(natm*(irefmax - iref) + i, 2), prepared by the caller.
void calmag_nd(int ipat, int irefmax, int iref, int iph, int nsym, int natm, int iat0, int icent, const vec3f& hvec,
               float s2, float& fm2, const int* chir = nullptr, const mat3i* dom = nullptr);
void calmag_bas(int ipat, int iref, int iph, int nsym, int natm, int iat0, int icent, const vec3f& hvec, float s2,
                float& fm2, const int* chir = nullptr, const mat3i* dom = nullptr);
void calmag_basnd(int ipat, int irefmax, int iref, int iph, int nsym, int natm, int iat0, int icent,
                  const vec3f& hvec, float s2, float& fm2, const int* chir = nullptr, const mat3i* dom = nullptr);

// The routines with the argument list of the refinement cycle's links.
void calmag_link(int n, int k, int ph, int nsym, int nat, int nprev, int icent, const vec3f& h, float s2, float& f2);
void calmag_bas_link(int n, int k, int ph, int nsym, int nat, int nprev, int icent, const vec3f& h, float s2,
                     float& f2);

// Writes the magnetic reflection list of phase iph in pattern ipat (nref
// reflections in the pattern's list) on unit 16; stops the run when the
// file cannot be opened.
void sortmag(int ipat, int nref, int iph);

// Lists on the listing unit 7 the Fourier components of the spherical
// moments of phase iph in components along the unit vectors of a, b, c.
void print_magmon_cryst(int ipat, int iph, int iat0);

// Components along the unit vectors of a, b, c of the moment of modulus m,
// azimuth phi and polar angle theta (degrees) in the Cartesian frame of the
// cell: the Cartesian vector with the cell lengths applied, times
// Orth_Cr_cel, so that a unit moment has length 1 in every cell.
vec3f crystal_moment(const crystlib::crystal_types::Cell_Type& cell, float m, float phi, float theta);
// The same for a Cartesian vector u: diag(a, b, c) Orth_Cr_cel u.
vec3f crystal_components(const crystlib::crystal_types::Cell_Type& cell, const vec3f& u);

// The working components of the magnetic atoms (all phases, model
// numbering), valid while the phase's mag_prep is set: the real and the
// imaginary moment vectors (helices: U and V) and their derivatives with
// respect to the moment slots (spherical: Rm, Rphi, Rtheta, Im, Iphi,
// Itheta; helices: U by Mr, V by Mi, then U and V by Chi, by Phi and by
// Theta), in crystal components.
inline crystlib::farray<vec3f, 1> mom_R(tessival_params::NATS), mom_I(tessival_params::NATS);
inline crystlib::farray<vec3f, 2> mom_d(8, tessival_params::NATS);

// ---------------------------------------------------------------- shared kernel
namespace detail {

using cvec3 = crystlib::fvec<std::complex<float>, 3>;

// The per-call quantities every magnetic routine of a phase forms first.
struct mag_call {
  int ipat = 0, iref = 0, iph = 0, nsym = 0, natm = 0, iat0 = 0;
  int ihkl = 0;      // propagation vector of the reflection (0 = none)
  bool minus_k = false;  // the second half of the vectors holds their opposites
  float s = -1.0f;   // satellite sign
  float c = 1.0f;    // chirality sign
  float w = 1.0f;    // scale of the Fourier components
  float alR = 1.0f;  // factor of the real part of the structure factor (centre)
  float alI = 1.0f;  // factor of its imaginary part
  float wcen = 1.0f; // 0.5 when the intensity factor holds the centre
  float N = 1.0f;    // intensity factor
  float s2 = 0.0f;
  bool deriv = false;
  float G[3][3] = {};  // metric of the unit vectors of the axes
  float q[3] = {};     // hvec_i / a_i
  vec3f hvec{};
  vec3f H[tessival_params::N_EQ];  // hvec rotated by each operator
  float tau[tessival_params::N_EQ] = {};
  bool have_dom = false;
  mat3f D = mat3f::identity();
};

// Fills the common part of mc; stops the run on a capacity exceeded.
void setup(mag_call& mc, int ipat, int iref, int iph, int nsym, int natm, int iat0, int icent, const vec3f& hvec,
           float s2, const int* chir, const mat3i* dom, bool deriv_allowed);
// Magnetic form factor of species k of pattern ipat at s2.
float mag_form(int ipat, int k, float s2);
// The same, formed once per species for the reflection of one call.
struct form_cache {
  int ipat = 0;
  float s2 = 0.0f;
  float value[tessival_params::N_SPE + 1] = {};
  bool done[tessival_params::N_SPE + 1] = {};
  float operator()(int k) {
    if (k < 1 || k > tessival_params::N_SPE) return mag_form(ipat, k, s2);  // stops the run
    if (!done[k]) value[k] = mag_form(ipat, k, s2), done[k] = true;
    return value[k];
  }
};
// The weight of atom j without its occupancy: form factor (or table value
// ff), 0.2696, exp(-Biso s2), wcen.
float weight0(const mag_call& mc, float ff, int j);
// Reduces the refined magnetic phase (slot) of the atoms of a phase.
void reduce_phase_slot(int iat0, int natm, int slot);
// DERIV(code of slot of atom j) += N (alR Re dZ . gA + alI Im dZ . gB) times
// the slot's multiplier.
void add_deriv(const mag_call& mc, int j, int slot, const cvec3& dZ, const float gA[3], const float gB[3]);

// The Fourier-component sum shared by calmag and calmag_helix: S(i) the
// complex moment of atom i (1..natm) of the phase, dS(i, slot, out) its
// derivative for a moment slot (false when the slot has no moment
// derivative); ffs the caller's form-factor table (nullptr: computed).
struct fourier_moments {
  virtual ~fourier_moments() = default;
  virtual cvec3 S(int i) const = 0;
  virtual bool dS(int i, int slot, cvec3& out) const = 0;
};
float fourier_sum(mag_call& mc, const fourier_moments& mom, const float* ffs, int magph_slot);

}  // namespace detail

}  // namespace engine::zv_mag
