// The space-group candidate search pindrel: from the indexed, integrated
// reflections of a powder pattern (".hkl") it marks those resolved from their
// neighbours, tests every tabulated setting of the chosen crystal system
// against the resolved, observed ones (a setting is possible when none of them
// is systematically absent in it), orders the possible groups by a figure of
// merit (fewest distinct allowed reflection positions first), and writes a
// listing (".spg") and its settings as a keyword file (".ocf"). The settings
// come from a keyword file ("-f code"), from the arguments or from a dialogue.
#pragma once

#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"

namespace pindrel {

using crystlib::vec3f;
using crystlib::vec3i;

inline constexpr int max_ref = 5000;      // reflections read
inline constexpr int max_groups = 600;    // possible settings
inline constexpr int lun_ocf = 1, lun_hkl = 2, lun_spg = 3;

// Settings of the run.
inline std::string filehkl;       // code of the reflection file (256 characters)
inline std::string hkl_name;      // the reflection file read: <code>.hkl, or the name given with its extension
inline std::string csystem;       // M, O, T, R, H or C after the checks
inline std::string cent;          // "Y" or "N" after the checks
inline bool check_cent = true;
inline float angmax = 0, dfw = 0, threshold = 0, lambda = 0;
inline float threshold_percent = 0;  // the threshold as given, before it becomes an intensity
inline vec3f cell{}, ang{};
inline bool filegiven = false;
inline std::string keyfile;       // the keyword file read in keyword mode
inline bool lamb_given = false, cell_line_given = false;
inline std::string title;

// Reflections, in file order.
inline crystlib::farray<vec3i, 1> hkl = crystlib::farray<vec3i, 1>(max_ref);
inline crystlib::farray<float, 1> Intensity = crystlib::farray<float, 1>(max_ref);
inline crystlib::farray<float, 1> sigma = crystlib::farray<float, 1>(max_ref);
inline crystlib::farray<float, 1> bragg = crystlib::farray<float, 1>(max_ref);
inline crystlib::farray<float, 1> fwhm = crystlib::farray<float, 1>(max_ref);
inline crystlib::farray<int, 1> good = crystlib::farray<int, 1>(max_ref);
inline int nhkl = 0, ngood = 0;
inline float maxint = 0;

// Candidates.
inline int i1 = 0, i2 = 0;
inline std::string system_n;
inline crystlib::farray<int, 1> num_group = crystlib::farray<int, 1>(max_groups);
inline int n_group = 0;
inline crystlib::crystallographic_symmetry::group_symmetry_type Spacegroup;
// Figure of merit: distinct positions of each possible setting and the order.
inline crystlib::farray<int, 1> merit = crystlib::farray<int, 1>(max_groups);
inline crystlib::farray<int, 1> order = crystlib::farray<int, 1>(max_groups);
inline int maxx = 0;
inline crystlib::crystal_types::Cell_Type celda;

// The steps of the run. Each returns false when the run stops there (its
// message, if any, already on the screen).
bool candidates();
bool figure_of_merit();

// One run; returns the exit status.
int run(const std::vector<std::string>& args);

}  // namespace pindrel
