// Module tqn_mousebehavior: the mouse on the 2D plot of the main window. The
// root window's handler hands every press, release and move of the main
// window to mouse_dispatch, which picks the routine of plot_mode and
// mouse_mode: the read-out, zoom rectangle, reset, reflection search with its
// highlight and the clipboard window (normal mode), the drag of the plot,
// the excluded-region band, the offset arrow and the two scalings, and in
// the calculation mode the clicks that collect profile-fitting, peak and
// background points; in the contour view the read-out of x and the profile
// number and a zoom rectangle over both, in the 3D views the drag that turns
// the view. Feedback while dragging is drawn in exclusive-or mode
// on the window and vanishes at the next repaint.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/kit/forms.h"
#include "plotter_gl/tqn_param_global.h"

namespace tarquilgl::tqn_mousebehavior {

inline constexpr int max_found = 28;

// ---- Module state of the normal and drag modes ----
inline int zoom_band_active = 0;
inline float zoom_anchor[2] = {0, 0}, zoom_corner[2] = {0, 0};
inline float zoom_xd[2] = {0, 0}, zoom_yd[2] = {0, 0};
inline int cursor_in_plot = 0;
inline int found_changed = 0, found_cleared = 0;
// Each search keeps its own list, so a click copies only reflections of the
// profile-file profile.
inline int found_count = 0, hkl_found_count = 0;
inline std::vector<int> found_list = std::vector<int>(max_found, 0);
inline std::vector<int> hkl_found_list = std::vector<int>(max_found, 0);
inline std::vector<std::string> found_texts = std::vector<std::string>(max_found);
inline int prf_hl_shown = 0, hkl_hl_shown = 0;
inline std::vector<int> prf_hl_list = std::vector<int>(max_found, 0);
inline std::vector<int> hkl_hl_list = std::vector<int>(max_found, 0);
inline int drag_active = 0;
inline float drag_last[2] = {0, 0};

// ---- Module state of the gestures ----
inline int exclband_active = 0;
inline float exclband_start_gx = 0, exclband_end_gx = 0;
inline int offset_drag = 0, offset_inside = 0;
inline float offset_press[2] = {0, 0}, offset_end[2] = {0, 0}, offset_shift[2] = {0, 0};
// One scaling gesture's state (pivot, then arrow); X and Y keep one each.
struct scaling_state {
  int phase = 0, drag = 0, inside = 0, beyond = 0;  // beyond: the start lies right of (above) the pivot
  float pivot = 0;
  float press[2] = {0, 0}, end[2] = {0, 0};
  float line = 0;
  float factor = 1, offset = 0;
};
inline scaling_state scalex, scaley;

// Insert and delete switches of the peak and background points.
inline int peak_insert = 0, peak_delete = 0, back_insert = 0, back_delete = 0;

// ---- Module state of the contour and 3D modes ----
inline int contour_band_active = 0;
inline float contour_anchor[2] = {0, 0}, contour_corner[2] = {0, 0};
// Data x and profile axis of the two corners at the release; element 1 also
// the pointer's position after a move.
inline float contour_xd[2] = {0, 0}, contour_yd[2] = {0, 0};
inline int contour_cursor_in = 0;
inline int view_drag_active = 0;
inline float view_last_g[2] = {0, 0};

// ---- Position conversion (graphics units 1200 x 800, plot area 180..1020 x 120..680) ----
float data_x(float gx);
float data_y(float gy);
float graph_x(float x);
float graph_y(float y);
// The nearest profile number of a position on the profile axis: the integer
// part of y + 0.5 (kept inside the range of an int).
int profile_number(float y);

// Dialog 128, the reflection clipboard window.
std::vector<platform::kit::form> mouse_dialogs();

// Every flag and list of this module back to its initial state.
void mouse_state_reset();

// ---- Routing ----
// Hands the current event (event_kind, event_msg) to the routine of the modes.
void mouse_dispatch();

// ---- Normal and drag modes ----
void search_prf_refl(float x, float y, int& changed, int& cleared, int& count, std::vector<int>& list);

// The equation text "X' = a X b" of a scaling (letter 'X' or 'Y').
std::string scaling_equation(char letter, float a, float b);

// ---- Points of the calculation mode ----
void point_fitting(float x, float y);
void peakdetection_insert_delete(float x, float y, int insert, int remove);
void background_insert_delete(float x, float y, int insert, int remove);

}  // namespace tarquilgl::tqn_mousebehavior
