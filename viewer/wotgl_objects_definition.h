// The four unit glyphs of the viewer (atom sphere, bond cylinder, moment
// arrow, axis arrow), compiled into display lists that every scene list calls
// by name; a resolution or size change recompiles them under the same names.
#pragma once

#include <array>

#include "platform/gl/gl.h"

namespace viewer::wotgl_objects_definition {

inline unsigned atom_definition = 0, bond_definition = 0, moment_definition = 0, axes_definition = 0;
// The quadric of the last glyph build (smooth normals, filled), made anew by each.
inline platform::gl::GLUquadric* object = nullptr;
inline int moment_slices = 20, moment_stacks = 1;
inline int bond_slices = 20, bond_stacks = 1;
inline int atom_slices = 20;
// moment slices, moment stacks, bond slices, bond stacks, atom slices
inline std::array<int, 5> high_res_set{20, 1, 20, 1, 20};
inline constexpr std::array<int, 5> low_res_set{6, 1, 2, 1, 6};
inline double moment_radius = 0.07;
inline double moment_head_radius = 0.27;
inline double moment_shaft_length = 0.7;
inline constexpr double atom_radius = 0.3;
inline constexpr double bond_radius = 0.05;

void init_atom();
void init_bond();
void init_moment();
void init_axes();
void switch_lowres_objects();
void switch_highres_objects();
void change_res_objects(int n);
void change_moment_length(int v);
void change_moment_width(int v);
void change_moment_thickness(int v);
// Back to the start values, the list names forgotten (a new GL table, a test).
void reset_objects();

}  // namespace viewer::wotgl_objects_definition
