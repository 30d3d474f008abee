// Module tqn_3dmodel: the OpenGL model view of the loaded profiles, one lit
// surface of intensity over the x axis and the profile axis, with its own
// menu, observer and light controls, animation, printing and saving.
#pragma once

#include <array>
#include <vector>

#include "platform/kit/forms.h"
#include "platform/kit/kit.h"

namespace tarquilgl::tqn_3dmodel {

// Runs the view on the root window until the user leaves it; the z matrix
// of the loaded profiles has been prepared.
void model3d_main();

// Dialogs 123, 130, 131 and 132 of the view, and the in-window drawing area
// the view gives to OpenGL.
std::vector<platform::kit::form> model3d_dialogs();

// ---- The view's state (angles in degrees) ----
inline constexpr int dlg_obs = 123, dlg_light = 130, dlg_scale = 131, dlg_info = 132, dlg_about = 103;
inline constexpr int dlg_gl_area = 1133, ctl_gl_area = 1001;
inline constexpr int menu_model = 30002;
inline int m3d_render_method = 4;
inline float m3d_obs_elevation = 22.5f, m3d_obs_rotation = -45.0f, m3d_obs_distance = 20.0f;
inline std::array<float, 3> m3d_obs_position{};
inline float m3d_light_elevation = 45.0f, m3d_light_rotation = 0.0f, m3d_light_distance = 12.0f;
inline std::array<float, 3> m3d_light_position{};
inline std::array<float, 3> m3d_scale{1.0f, 1.0f, 1.0f};
inline platform::kit::colour m3d_material_colour = platform::kit::rgb(160, 50, 192);
inline platform::kit::colour m3d_edge_colour = 0;
inline float m3d_anim_step = 4.0f;
inline bool m3d_dragging = false;
inline std::array<float, 2> m3d_last_pointer{};
inline bool m3d_timer_running = false;
// The model's vertices, k = (j - 1) nx + i from 0.
inline std::vector<float> m3d_vertex_x, m3d_vertex_y, m3d_vertex_z;

// Entry (menu, graphics, resets, dialogs, first build and show) and leaving
// (dialogs, GL, menu and display mode back) of the view.
void model3d_enter();
void model3d_leave();
// Handles the event in the main loop's record (event_kind, event_msg); false
// when the user leaves the view.
bool model3d_event();

void model3d_obscalcpos();
void model3d_litcalcpos();
// The model drawn by the kit's renderer into the current retained list, in
// the graphics units of the root window (the hard copies' drawing).
void m3d_draw_hardcopy();

// Building and showing.
void model3d_smooth();
void model3d_buildmodel();
void model3d_showmodel();

}  // namespace tarquilgl::tqn_3dmodel
