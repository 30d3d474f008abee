// Module geom_calculations: geometric primitives (torsion angles, angles in a
// metric, reduced angles and coordinates, distances in fractional, Cartesian
// and spherical coordinates, rotation matrices and orientation angles), the
// coordination analyses of a structure (distances and angles around every
// atom, with or without standard deviations, and their listings), point lists
// with their transformation to another cell and their orbits, and distances in
// whole-cell atom lists.
//
// Reals are 32-bit; coordinates are fractional, distances in the cell's length
// unit (angstrom), angles in degrees unless a routine says otherwise. The
// coordination record coord_info is the hand-over to the bond-valence code: the
// distance analyses fill it and it stays filled until the next one.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/ftext.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_atom_mod.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"

namespace crystlib::geom_calculations {

using crystal_types::Cell_Type;
using crystallographic_symmetry::group_symmetry_type;

// ---------------------------------------------------------------- error state

inline constexpr int Len_Err_Mess_Geom = 150;

// Set by a routine of the module that fails; cleared only by init_err_geom.
// The message is kept without trailing blanks, cut at 150 characters.
inline bool err_geom = false;
inline std::string err_mess_geom;

void init_err_geom();
// Sets the flag with a message cut at 150 characters.
inline void set_err_geom(std::string_view mess) {
  err_geom = true;
  err_mess_geom = rtrim(cut(mess, Len_Err_Mess_Geom));
}

// ---------------------------------------------------------------- records

// The neighbours of every atom of an analysed atom list. First index the atom,
// second the neighbour slot 1..Coord_Num(i); Tr_coo has its three components
// first. Slots beyond Coord_Num(i) hold zeros after allocation.
struct coordination_type {
  int Natoms = 0;              // atoms described
  int Max_Coor = 0;            // neighbours that can be stored for one atom
  farray<int, 1> Coord_Num;    // (Natoms) neighbours stored for each atom
  farray<int, 2> N_Cooatm;     // (Natoms, Max_Coor) atom index of the neighbour
  farray<int, 2> N_Sym;        // (Natoms, Max_Coor) operator that generates it
  farray<float, 2> Dist;       // (Natoms, Max_Coor) distance
  farray<float, 2> S_Dist;     // (Natoms, Max_Coor) its standard deviation
  farray<float, 3> Tr_coo;     // (3, Natoms, Max_Coor) lattice translation, not filled by the analyses
  // True when the last analysis that filled the record stopped before its end
  // (too many neighbours around an atom): the counts of the atoms from the
  // failing one on are incomplete, and the bond-valence code must not use the
  // record. Cleared by allocate_coordination_type.
  bool Failed = false;
};

// The coordination record of the last distance analysis.
inline coordination_type coord_info;

// A caller-owned list of labelled points with one integer value each.
struct labelled_points_type {
  int npts = 0;                  // points in use
  farray<std::string, 1> nam;    // (n) labels, 12 characters
  farray<int, 1> p;              // (n) a value per point (orbit number, pointer, flag)
  farray<float, 2> x;            // (3, n) coordinates, x(:, i) for point i
};

inline constexpr int Len_Point_Label = 12;

// ---------------------------------------------------------------- angles, norms, distances

// Torsion angle i-j-k-n of four Cartesian points, in [-180, 180] degrees, and
// the torsion angle of the chain of bond vectors u, v, w. The sign is that of
// the molecule and rigid-body code: negative when the triple product
// u . (v x w) is positive or zero, positive when it is negative -- OPPOSITE to
// the IUPAC convention (a planar trans chain gives -180, a cis chain -0). Two
// collinear successive vectors (|u x v| or |v x w| below 1.0E-5) give 0.
float angle_dihedral_uvw(const vec3f& u, const vec3f& v, const vec3f& w);
float angle_dihedral_ijkn(const vec3f& ri, const vec3f& rj, const vec3f& rk, const vec3f& rn);
inline float angle_dihedral(const vec3f& u, const vec3f& v, const vec3f& w) { return angle_dihedral_uvw(u, v, w); }
inline float angle_dihedral(const vec3f& ri, const vec3f& rj, const vec3f& rk, const vec3f& rn) {
  return angle_dihedral_ijkn(ri, rj, rk, rn);
}

// An angle in radians brought into (-pi, pi] (for x >= -6 pi; below that the
// result stays in (-2 pi, 0]). angle_modv: element by element, a new array.
float angle_modn(float x);
std::vector<float> angle_modv(std::span<const float> x);
farray<float, 1> angle_modv(const farray<float, 1>& x);
inline float angle_mod(float x) { return angle_modn(x); }
inline farray<float, 1> angle_mod(const farray<float, 1>& x) { return angle_modv(x); }

// A coordinate reduced into [0, 1) (for x >= -10; below, into (-1, 0]).
// coord_modv: element by element, a new array.
float coord_modn(float x);
std::vector<float> coord_modv(std::span<const float> x);
farray<float, 1> coord_modv(const farray<float, 1>& x);
inline float coord_mod(float x) { return coord_modn(x); }
inline farray<float, 1> coord_mod(const farray<float, 1>& x) { return coord_modv(x); }

// Angle between two vectors of one length n, in [0, 180] degrees; with a
// metric g (n by n, applied as g times the column vector) the angle in that
// metric. A vector shorter than 1.0E-5 gives 0. angle_uvi converts the
// integer components to reals first. The sizes of u, v and g must agree
// (a mismatch, a programming error, gives 0).
float angle_uvi(std::span<const int> u, std::span<const int> v);
float angle_uvi(std::span<const int> u, std::span<const int> v, const farray<float, 2>& g);
float angle_uvr(std::span<const float> u, std::span<const float> v);
float angle_uvr(std::span<const float> u, std::span<const float> v, const farray<float, 2>& g);
float angle_uvi(const vec3i& u, const vec3i& v, const mat3f& g);
float angle_uvr(const vec3f& u, const vec3f& v, const mat3f& g);
inline float angle_uv(std::span<const int> u, std::span<const int> v) { return angle_uvi(u, v); }
inline float angle_uv(std::span<const float> u, std::span<const float> v) { return angle_uvr(u, v); }
inline float angle_uv(const vec3i& u, const vec3i& v) { return angle_uvi(u.span(), v.span()); }
inline float angle_uv(const vec3f& u, const vec3f& v) { return angle_uvr(u.span(), v.span()); }
inline float angle_uv(const vec3i& u, const vec3i& v, const mat3f& g) { return angle_uvi(u, v, g); }
inline float angle_uv(const vec3f& u, const vec3f& v, const mat3f& g) { return angle_uvr(u, v, g); }

// Distance between two fractional points of the cell (no lattice translation
// removed).
float distance_fr(const vec3f& x0, const vec3f& x1, const Cell_Type& cell);

// Distance between two points: Cartesian when the kind is absent, empty or
// begins with "C"/"c"; spherical (rho, theta, phi in degrees) when it begins
// with "S"/"s". Any other kind sets err_geom and gives 0.
float distance_sc(const vec3f& u, const vec3f& v, std::optional<std::string_view> kind = std::nullopt);

// ---------------------------------------------------------------- rotations

// The angle unit of the routines below: degrees when the text is given and
// begins with "D"/"d", radians otherwise.
mat3f matrix_rx(float ang, std::optional<std::string_view> unit = std::nullopt);
mat3f matrix_ry(float ang, std::optional<std::string_view> unit = std::nullopt);
mat3f matrix_rz(float ang, std::optional<std::string_view> unit = std::nullopt);
// Rz(phi) Ry(theta) Rz(chi): its third column is the unit vector of polar angle
// theta and azimuth phi.
mat3f matrix_phithechi(float phi, float theta, float chi, std::optional<std::string_view> unit = std::nullopt);
// The three angles of an orthogonal matrix (theta in [0, pi], phi and chi in
// (-pi, pi]); for theta 0 or pi the whole free angle goes into chi. A matrix
// with sum |M^T M - I| above 5.0E-5 sets err_geom and leaves the angles
// unchanged; the error state is not cleared on entry.
void get_phithechi(const mat3f& m, float& phi, float& theta, float& chi,
                   std::optional<std::string_view> unit = std::nullopt);
// Orientation of a molecule from its origin atom r3, an atom r1 on its x axis
// and an atom r2 in its xy plane (fractional, turned Cartesian by cr_orth):
// the matrix of columns (y, z, x) of the molecular frame and its angles.
// Points that coincide or lie on one line set err_geom; the angles are 0.
void get_euler_from_fract(const vec3f& r1, const vec3f& r2, const vec3f& r3, const mat3f& cr_orth, float& phi,
                          float& theta, float& chi, mat3f* eum = nullptr,
                          std::optional<std::string_view> unit = std::nullopt);

// ---------------------------------------------------------------- records: life cycle

// (Re)creates coord_info for n atoms, all zero: Max_Coor = max(n m,
// trunc((2.5 dmax)^3)), returned in capacity. A capacity that does not fit a
// 32-bit integer, or memory that cannot be had, sets err_geom and leaves the
// record empty (capacity 0).
void allocate_coordination_type(int n, int m, float dmax, int& capacity);
void deallocate_coordination_type();
// The capacity allocate_coordination_type gives n atoms of m operators at
// the limit dmax, without making the record; -1 where it sets err_geom.
int coordination_capacity(int n, int m, float dmax);

// Gives the list room for n points (arrays smaller than n are made anew) and
// clears it: blank labels, npts 0, values and coordinates 0. n <= 0, or memory
// that cannot be had, gives ier 1 and leaves the list as it was.
void allocate_point_list(int n, labelled_points_type& pl, int& ier);
void deallocate_point_list(labelled_points_type& pl);

// ---------------------------------------------------------------- distance analyses

using atom_module::atom_set_type;
using atom_module::cell_atom_set_type;

// Every image within dmax of every atom of the list (operators 1..NumOps, and
// their products with the inversion for a centric group, with the centring
// vectors and the lattice translations); the angles between the neighbours
// within dang when dang > 0.001. Fills coord_info (counts, atom indices,
// distances); writes the listing on lun when it is given and > 0. More
// neighbours than Max_Coor around an atom sets err_geom and stops.
void calc_dist_angle(float dmax, float dang, const Cell_Type& cell, const group_symmetry_type& spg,
                     const atom_set_type& a, std::optional<int> lun = std::nullopt);

// The same with the standard deviations of the distances and angles (from the
// deviations of the cell and of the coordinates; the cell must be built in the
// Cartesian frame "A"), all Multip operators and the integer translations.
// Fills coord_info with operators and deviations too. With lun_cons, the
// distance and angle restraints of the structure go to the restraint file
// opened on that unit (see otl_geom_calc_restraints.h).
void calc_dist_angle_sigma(float dmax, float dangl, const Cell_Type& cell, const group_symmetry_type& spg,
                           const atom_set_type& a, std::optional<int> lun = std::nullopt,
                           std::optional<int> lun_cons = std::nullopt);

// The size of a listing of the distances around every atom of a (its
// headers, a line for each neighbour the search finds) and of the angles
// between the neighbours within dangl (a group of lines for each pair; none
// where dangl <= 0.001): an atom with more neighbours than capacity ends the
// listing at its last distance, as the analyses end it. The count stops as
// soon as it passes limit: the search of one pair compares every image with
// those it accepted, so counting a listing of terabytes whole would itself
// take minutes.
namespace detail {
class neighbour_search;
}
struct listing_layout {
  double headers;        // bytes of the headers of one atom
  double distance_line;  // of a distance line
  double angle_group;    // of the lines of one angle
};
struct listing_size {
  bool fits = true;  // at most limit bytes
  int most = 0;      // the most neighbours counted around one atom
  int most_at = 1;   // that atom
};
// The bytes a listing may take (a larger one fills a disk, and nobody reads it).
inline constexpr double max_listing_bytes = 1.0e9;
listing_size distance_listing_size(detail::neighbour_search& search, const atom_set_type& a, float dangl,
                                   int capacity, const listing_layout& layout, double limit = max_listing_bytes);

// Distance between the fractional points x0 and x1 with its standard deviation
// from the deviations s0, s1 of their coordinates and those of the cell;
// derm(:,:,p) are the derivatives of Cr_Orth_cel with respect to a, b, c,
// alpha, beta, gamma (per radian) of get_deriv_orth_cell in frame "A".
// Coinciding points give dis = s = 0.
void distance_and_sigma(const Cell_Type& cellp, const farray<float, 3>& derm, const vec3f& x0, const vec3f& x1,
                        const vec3f& s0, const vec3f& s1, float& dis, float& s);

// Standard deviation s (degrees) of the angle at the fractional point x0
// between x1 and x2, from the deviations s0, s1, s2 of the three points'
// coordinates (taken as independent) and those of the cell, through the
// derivatives of the angle; derm as for distance_and_sigma. A straight or
// zero angle, and coinciding points, give 0 (the angle does not change to
// first order there).
void angle_sigma(const Cell_Type& cellp, const farray<float, 3>& derm, const vec3f& x0, const vec3f& x1,
                 const vec3f& x2, const vec3f& s0, const vec3f& s1, const vec3f& s2, float& s);

// Listing of every distance up to dmax around every atom (the search of
// calc_dist_angle), on a unit that is always written.
void print_distances(int lun, float dmax, const Cell_Type& cell, const group_symmetry_type& spg,
                     const atom_set_type& a);

// Fills coord_info (counts, atoms, operators, distances) with the neighbours
// within dmax under all Multip operators and the integer translations; no
// listing. coord_info must have been allocated for the atoms of the list;
// max_coor is the room of the list of accepted images of one atom pair. A
// record too small, or a pair with more images than max_coor, sets err_geom
// and stops.
void set_tdist_coordination(int max_coor, float dmax, const Cell_Type& cell, const group_symmetry_type& spg,
                            const atom_set_type& a);

// Orbit numbers 1, 2, ... of the points of the list under the group, in the
// order of their first point, in pl.p (entries beyond npts set to 0).
void set_orbits_inlist(const group_symmetry_type& spg, labelled_points_type& pl);

// The points of pl repeated over the old-cell translations that reach the new
// cell of basis rows trans and origin ori, in fractional coordinates of the new
// cell, lattice repeats dropped; labels "<label>_<n>". ifail: 0 success, 1
// trans singular (npl untouched), 2 more points than npl holds (npl holds the
// points that fitted, err_geom set).
void get_transf_list(const mat3f& trans, const vec3f& ori, const labelled_points_type& pl,
                     labelled_points_type& npl, int& ifail);

// Neighbours within dmax of every atom of a whole-cell list (integer lattice
// translations and centring vectors only), the distinct distances with their
// bond labels, and on lun > 0 the listing with the neighbour matrix. Clears the
// error state; more neighbours than the limit or than the record holds, or
// more distinct distances than it holds, sets err_geom and stops.
void p1_dist(float dmax, const Cell_Type& cell, const group_symmetry_type& spg, cell_atom_set_type& ac,
             std::optional<int> lun = std::nullopt);

}  // namespace crystlib::geom_calculations

#include "crystlib/otl_geom_calc_restraints.h"
