// Module maps_calculations: a density map held as a grid of 4-byte reals over
// the unit cell, element (i, j, k) at ((i-1)/nx, (j-1)/ny, (k-1)/nz), periodic
// along each axis. Its statistics, the search for its symmetry-independent
// maxima with their positions refined by a quadric, and its resampling on a
// box (extended map) or on a plane perpendicular to a cell axis (section).
// The module does not print: a failure sets err_maps and err_mess_maps.
#pragma once

#include <optional>
#include <string>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"

namespace crystlib::maps_calculations {

inline constexpr int Len_Err_Mess_Maps = 150;

// Error state, set by statistic_map and search_peaks only.
inline bool err_maps = false;
inline std::string err_mess_maps;

inline void init_err_maps() {
  err_maps = false;
  err_mess_maps.clear();
}

// Largest and smallest element, mean and standard deviation of the map (sums
// in double precision; sigma 0 when the variance is not above 0.0001). An
// empty grid sets the error and leaves the four outputs as they were.
void statistic_map(const farray<float, 3>& Rho, float& max, float& min, float& average, float& sigma);

// The symmetry-independent maxima of the map, at most npeaks of them (npeaks
// in: the number wanted; out: the number found). peaks (at least 4 rows and
// npeaks columns) is cleared; column n receives peak n: rows 1 to 3 its
// fractional position inside the asymmetric unit, row 4 the density at its
// grid point. Peaks come in bands of one hundredth of the largest absolute
// density, the highest first, and in scan order (z, y, x) within a band. With
// absolute true the maxima of |Rho| are searched, so holes are found too.
// npeaks < 1, a peak array too small, or a group without operators set the
// error with a message naming the argument.
void search_peaks(const farray<float, 3>& Rho, const crystallographic_symmetry::group_symmetry_type& Spg,
                  const crystal_types::Cell_Type& Cell, int& npeaks, farray<float, 2>& peaks,
                  std::optional<bool> absolute = std::nullopt);

// Fractional position, each coordinate in [0, 1), of the maximum at the grid
// point (i, j, k) of the integer map, refined by the quadric that fits the
// logarithm of its 19 values (the point, its 6 face and 12 edge neighbours).
vec3f peak_position(const farray<int, 3>& Nr3D, int i, int j, int k);

// Appends the representative inside the asymmetric unit of point (x, y, z,
// density) to peaks(1..4, 1..count) unless it lies within 0.25 (cell length
// unit) of a symmetry copy of a stored peak, lattice translations included.
// The caller guarantees a free column.
void peak_list(const fvec<float, 4>& Pto, const crystallographic_symmetry::group_symmetry_type& Spg,
               const crystal_types::Cell_Type& Cell, int& npk, farray<float, 2>& peaks);

// The map on the box limits (xmin, xmax, ymin, ymax, zmin, zmax) with ngrid+1
// points per axis: the whole cell with its periodic faces copied, any other box
// by trilinear interpolation. Extmap must have at least ngrid+1 elements per
// axis.
void load_extendedmap(const farray<float, 3>& Rho, const vec3i& ngrid, const fvec<float, 6>& limits,
                      farray<float, 3>& Extmap);

// The section perpendicular to z (code 1), x (code 2) or y (code 3) at layer
// nlayer (0 and 1 the first plane; above the grid count it wraps), limits
// (umin, vmin, umax, vmax) as fractions, np points along u and v, by bilinear
// interpolation. The section is cleared first; a code other than 1..3, a
// negative layer or fewer than two points leave it zero.
void load_section(const farray<float, 3>& Rho, const vec3i& ngrid, int imap, int nlayer, const fvec<float, 4>& limits,
                  const fvec<int, 2>& np, farray<float, 2>& section);

}  // namespace crystlib::maps_calculations
