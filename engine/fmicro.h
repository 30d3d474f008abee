// Microstructure of a phase: anisotropic strain and size broadening, the
// hkl-dependent peak shifts, the symmetry-adapted harmonic basis of the
// broadening models, and the files that report apparent sizes and strains
// (the microstructure analysis file and the size and strain direction files).
//
// Every broadening routine takes the reflection (h, k, l) of phase iph in
// pattern ipat, its 1/d^2 (s2) and the packed reciprocal metric G of the
// phase in the pattern (upper triangle: A, B, C on the diagonal, D = G(2,3),
// E = G(1,3), F = G(1,2), so that 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl
// + F hk). Der, when given, receives the derivatives with respect to the
// coefficients in coefficient order: at least 15 entries for strain, 9 for
// sizef and 21 for shifhkl.
#pragma once

#include <string>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "engine/fexpu_maps.h"

namespace engine::micro_structure_mod {

using vec3f = crystlib::fvec<float, 3>;
using mat3f = crystlib::fmat<float, 3, 3>;

inline constexpr int n_strain_der = 15, n_size_der = 9, n_shift_der = 21;

// ---------------------------------------------------------------- harmonic basis

// The ordered lists of symmetry-adapted functions, one per Laue class.
enum class harmonic_list { none, tric, mono_b, mono_c, ortho, tetra_4m, tetra_4mmm, trig_3, trig_3m, hexa_6m,
                           hexa_6mmm, cub_m3, cub_m3m };
// The list of a strain model (Str = 4) and of a size model; none when the
// model number has no list.
harmonic_list strain_harmonic_list(int model);
harmonic_list size_harmonic_list(int model);
// Number of functions of a list (0 for none).
int harmonic_count(harmonic_list list);
// Values of the list's functions at the direction cosines (x, y, z) into
// Y[0 .. count-1]; returns the count. The monoclinic b-unique list takes y as
// its polar axis.
int harmonic_values(harmonic_list list, float x, float y, float z, float* Y);

// ---------------------------------------------------------------- broadening and shifts

// Strain contribution to the Gaussian width (added to U).
void strain(int ipat, int iref, float h, float k, float l, int iph, float& Strain, float s2, const mat3f& G,
            float* Der = nullptr);
// Size contribution to the Lorentzian width (added to Y); ilam is the
// wavelength component (1 or 2).
void sizef(int ipat, int iref, int ilam, float h, float k, float l, int iph, float& Size, float s2, const mat3f& G,
           float* Der = nullptr);
// hkl-dependent shift of the position; q is tan(theta) for constant
// wavelength, d for time of flight and 1/d for energy-dispersive data.
void shifhkl(int ipat, int iref, int ilam, float h, float k, float l, int iph, float q, float& Shift, float s2,
             const mat3f& G, float* Der = nullptr);

// The packed reciprocal metric of phase iph in pattern ipat (items 6 to 11).
mat3f packed_metric(int iph, int ipat);
// 1/d^2 of h in the packed metric.
float packed_s2(const mat3f& G, const vec3f& h);

// The three routines in the calling form of the refinement cycle.
void strain_link(int n, int k, const vec3f& h, int ph, float& S, float q, const mat3f& G, float* dS);
void sizef_link(int n, int k, int c, const vec3f& h, int ph, float& Z, float q, const mat3f& G, float* dZ);
void shifhkl_link(int n, int k, int c, const vec3f& h, int ph, float t, float& delta, float q, const mat3f& G,
                  float* dd);

// ---------------------------------------------------------------- microstructure files

// Unit of the microstructure analysis file and of the direction files.
inline constexpr int micro_unit = 29;

// Opens the microstructure analysis file of phase iph in pattern ipat on
// micro_unit; a failed open stops the run with the reason.
void open_micro_file(int iph, int ipat);
// Header of the microstructure analysis file of phase iph in pattern ipat on
// micro_unit (nothing when the unit is not open).
void micro_comment(int iph, int ipat);
// Line of reflection iref of pattern ipat in the microstructure analysis
// file; adds its apparent size and maximum strain to the sums and sets
// no_size / no_strain to 1 when it gives none. Writes nothing when the unit
// is not open. The sums are double: the spread is the root of a difference
// of two large nearly equal means, which single precision leaves at about
// 0.1 % of the mean for an isotropic sample.
void micro_structure(int ipat, int iref, float Icalc, float Iobs, double& sum_size, double& sum_strain,
                     double& sum_size2, double& sum_strain2, int& no_size, int& no_strain);
// The closing summary: averages over n_size and n_strain reflections.
void micro_summary(double sum_size, double sum_strain, double sum_size2, double sum_strain2, int n_size,
                   int n_strain);

// Size (.siz) and strain (.str) direction files of phase iph in pattern ipat;
// the normalised map goes to crea_filebin.
void gen_sizef(int iph, int ipat);
void gen_strainf(int iph, int ipat);
// The map of the last direction file: (theta 0..90, phi 0..360).
inline crystlib::farray<float, 2> direction_map(crystlib::fb{0, 90}, crystlib::fb{0, 360});
// Binary picture of a direction map (part of the end-of-run outputs).
using crea_filebin_routine = void (*)(int iph, const crystlib::farray<float, 2>& map, const std::string& name,
                                      const std::string& label);
void crea_filebin_missing(int iph, const crystlib::farray<float, 2>& map, const std::string& name,
                          const std::string& label);
inline crea_filebin_routine crea_filebin = fexpu::maps::crea_filebin;

}  // namespace engine::micro_structure_mod
