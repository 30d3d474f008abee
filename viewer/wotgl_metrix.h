// The frame of the viewer's scene: the drawing box (fractional limits), the
// cell with its fractional-to-Cartesian matrix, the viewer's space group, the
// crystal-axes marker, their display lists and the three change flags that
// tell the scene lists when their own lists have gone stale.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crystlib/fsmall.h"
#include "crystlib/otl_symmetry.h"

namespace viewer::wotgl_metrix {

using crystlib::mat3f;
using crystlib::vec3f;
using crystlib::vec3i;
using colour4 = std::array<float, 4>;

// xmin, xmax, ymin, ymax, zmin, zmax
using view_box = std::array<float, 6>;

struct view_cell {
  float a = 0, b = 0, c = 0;
  float alpha = 0, beta = 0, gamma = 0;
  float volume = 0;
  mat3f cr_orth{};
  mat3f cr_unit{};
  colour4 colour{0.5f, 0.5f, 0.5f, 1.0f};
  float line_width = 1.45f;
  bool nodisplay = false;
  bool multiple = false;
  unsigned list_id = 0;
};

struct view_axes {
  vec3f origin{-0.3f, -0.3f, -0.3f};
  float length = 2.0f;
  bool nodisplay = false;
  unsigned list_id = 0;
};

using view_spacegroup = crystlib::crystallographic_symmetry::group_symmetry_type;

inline std::optional<view_box> current_box;
inline std::optional<vec3f> current_baricentre;
inline std::optional<double> current_maxsize;
inline std::optional<view_cell> current_cell;
inline std::optional<view_axes> current_axes;
inline std::optional<view_spacegroup> current_space_group;
inline bool box_changed = false, cell_changed = false, spacegroup_changed = false;

void init_box();
void define_box(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax);
// Ignored when a length or an angle is not positive, or when the angles make
// no cell (the volume term not positive).
void define_cell(const vec3f& lengths, const vec3f& angles);
void init_spacegroup();
// The group of a symbol (or of generators); false, and the group P 1, when
// the library does not know it.
bool define_spacegroup(std::string_view symbol, std::optional<std::span<const std::string>> gen = std::nullopt,
                       std::optional<int> ngen = std::nullopt);
vec3f f2c_r(const vec3f& x);
vec3f f2c_i(const vec3i& n);
bool in_limit(const vec3f& x);
// Six points (columns) where the lines through p along the axes on which d is
// not zero meet the faces of the box.
crystlib::fmat<float, 3, 6> intersect_volume(const vec3f& p, const vec3f& d);
void draw_cell();
void draw_axes();
// Back to the start state: nothing exists, the flags clear (a new GL table, a test).
void reset_frame();

}  // namespace viewer::wotgl_metrix
