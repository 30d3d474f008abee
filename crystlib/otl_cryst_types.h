// Module crystal_types: the crystal cell record with its reciprocal cell,
// metric tensors and the matrices between fractional and Cartesian
// coordinates; the conversions that use a finished cell (Cartesian vectors,
// B/U/beta displacement parameters, rotations, change of setting, crystal
// family, derivatives of the crystal-to-Cartesian matrix).
// Lengths are in the caller's unit, angles in degrees, all reals 32-bit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"

namespace crystlib::crystal_types {

// ---------------------------------------------------------------- state

// Error state of the module, tested by the caller right after a call of
// set_crystal_cell (or change_setting_cell) and get_cryst_family.
inline bool Err_Crys = false;
inline std::string Err_Mess_Crys;

inline void init_err_crys() {
  Err_Crys = false;
  Err_Mess_Crys.clear();
}

// ---------------------------------------------------------------- record

// A crystal cell with everything derived from its six parameters. Built only
// by set_crystal_cell; after a failure it must not be used.
struct Cell_Type {
  vec3f cell{};      // a, b, c
  vec3f ang{};       // alpha, beta, gamma
  vec3f cell_std{};  // standard deviations of a, b, c (0 when not given)
  vec3f ang_std{};   // standard deviations of the angles (0 when not given)
  vec3f rcell{};     // a*, b*, c*
  vec3f rang{};      // alpha*, beta*, gamma*
  mat3f GD{};        // direct metric tensor, GD(i,j) = a_i . a_j
  mat3f GR{};        // reciprocal metric tensor
  mat3f Cr_Orth_cel{};  // x_cart = Cr_Orth_cel x_frac; columns a, b, c in Cartesian components
  mat3f Orth_Cr_cel{};  // x_frac = Orth_Cr_cel x_cart
  float CellVol = 0.0f;
  float RCellVol = 0.0f;
  // Cartesian frame letter: "A"/"a" x along a, any other letter z along c.
  std::string CartType = "C";
};

// Six displacement parameters in the order 11, 22, 33, 12, 13, 23.
using vec6f = fvec<float, 6>;

// ---------------------------------------------------------------- construction

// Fills every field of the cell from the lengths and angles (angles below
// 1.0E-5 are taken as 90). The frame letter selects the Cartesian frame (frame
// C and CartType "C" when absent); the deviations are kept only when both are
// given. Clears the error state; a cell whose crystal-to-Cartesian matrix
// cannot be inverted, or whose angles cannot close a cell, fails with
// Err_Crys and " Bad cell parameters".
void set_crystal_cell(const vec3f& cellv, const vec3f& angl, Cell_Type& celda,
                      std::optional<std::string_view> cartype = std::nullopt,
                      std::optional<vec3f> scell = std::nullopt, std::optional<vec3f> sangl = std::nullopt);

// Reciprocal lengths and angles, direct volume and its inverse.
void recip(const vec3f& a, const vec3f& ang, vec3f& ar, vec3f& angr, float& vol, float& volr);

// Metric tensor of the lengths and angles.
mat3f metrics(const vec3f& a, const vec3f& ang);

// Crystal-to-Cartesian matrix in frame A (x // a, y in the ab-plane) for the
// letter "A" or "a", otherwise in frame C (z // c, y in the bc-plane).
void get_cryst_orthog_matrix(const vec3f& cellv, const vec3f& ang, mat3f& crystort,
                             std::optional<std::string_view> cartype = std::nullopt);

// Report of the cell (lengths, angles, volumes, metric tensors and frame
// matrices) on a text unit, the standard output when none is given.
void write_crystal_cell(const Cell_Type& celda, std::optional<int> lun = std::nullopt);

// ---------------------------------------------------------------- conversions

// Cartesian components of a vector given on the direct axes (mode beginning
// with "d" or "D") or on the reciprocal axes ("r" or "R", such as Miller
// indices). Any other mode gives the zero vector.
vec3f cart_vector(std::string_view mode, const vec3f& v, const Cell_Type& celda);
// The same, scaled to unit length (the zero vector stays zero).
vec3f cart_u_vector(std::string_view mode, const vec3f& v, const Cell_Type& celda);

// Displacement parameters: B = 8 pi^2 U, beta_ij = 2 pi^2 U_ij a*_i a*_j.
vec6f convert_b_betas(const vec6f& b, const Cell_Type& celda);
vec6f convert_b_u(const vec6f& b);
vec6f convert_betas_b(const vec6f& beta, const Cell_Type& celda);
vec6f convert_betas_u(const vec6f& beta, const Cell_Type& celda);
vec6f convert_u_b(const vec6f& u);
vec6f convert_u_betas(const vec6f& u, const Cell_Type& celda);
// Equivalent isotropic U of the anisotropic U.
float u_equiv(const Cell_Type& celda, const vec6f& u);

// Right-handed rotation by angle (degrees) about a Cartesian axis, or about an
// axis given on the crystal axes of a cell (the matrix then acts on that
// cell's Cartesian frame). A zero axis rotates about z.
mat3f rot_matrix(const vec3f& axis, float angle);
mat3f rot_matrix(const vec3f& axis, float angle, const Cell_Type& celda);

// Cell of a new setting: the rows of mat are the new basis vectors, or its
// columns when the kind begins with "it"/"IT" (the International Tables
// convention). Built by set_crystal_cell in frame C without deviations.
void change_setting_cell(const Cell_Type& celda, const mat3f& mat, Cell_Type& celln,
                         std::optional<std::string_view> matkind = std::nullopt);

// Crystal family, its symbol and the crystal system that the lengths and
// angles of the cell show (tolerance 1.0E-4 on lengths and angles): "Cubic",
// "Tetragonal", "Orthorhombic", "Hexagonal" (system "Hexagonal", or
// "Trigonal" for a rhombohedral cell), "Monoclinic" (unique axis a, b or c),
// otherwise "Triclinic". A cell with a length not positive or an angle outside
// (0, 180) sets Err_Crys with " Error obtaining Crystal Familiy" and leaves
// the texts empty; the error state is not cleared on entry.
void get_cryst_family(const Cell_Type& celda, std::string& car_family, std::string& car_symbol,
                      std::string& car_system);

// Derivatives de_orthcell(:,:,k) of the crystal-to-Cartesian matrix of the
// frame chosen by the letter (as get_cryst_orthog_matrix) with respect to a,
// b, c, alpha, beta, gamma (k = 1 to 6; angles per radian). The array is
// given the shape (3,3,6).
void get_deriv_orth_cell(const Cell_Type& cellp, farray<float, 3>& de_orthcell,
                         std::optional<std::string_view> cartype = std::nullopt);

}  // namespace crystlib::crystal_types
