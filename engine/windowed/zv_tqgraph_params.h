// The state that the windows of the windowed engine share (module
// zv_tqgraph_params): the settings of the live plot of the refinement, the
// handles of the plot window and of the main window, and the fonts.
// Positions are fractions of the plot window, x from the left edge and y from
// the top edge.
#pragma once

#include <string>

namespace engine::windowed::zv_tqgraph_params {

inline float xmin = 1e9f, xmax = -1e9f;   // extent of the plotted points
inline float ymin = 1e9f, ymax = -1e9f;   // extent of observed and calculated intensities
inline float ybase = 1e9f;                // ymin before room is made for ticks and difference
inline float dmax = -1e9f, dmin = 1e9f;   // extent of observed minus calculated
inline float frame_left = 0.15f, frame_right = 0.85f, frame_top = 0.15f, frame_bottom = 0.85f;
// The least size of the plot's drawing area, pixels.
inline constexpr int plot_min_width = 640, plot_min_height = 320;
inline float frame_width = 0.70f, frame_height = 0.70f;
inline float x_origin = 0, x_end = 0, x_step = 0;
inline int x_divisions = 0;
inline float y_origin = 0, y_end = 0, y_step = 0;
inline int y_divisions = 0;
inline float x_scale = 0, y_scale = 0;
inline int first_point = 1, last_point = 1;
inline float cur_x = 0, cur_y = 0;        // position handed to the symbols and lines
inline float leftmost_label = 0;          // smallest x of a y-axis label
inline float diff_offset = 0;             // added to obs - calc to place the difference curve
inline int refl_count = 0;                // reflections of all phases of the pattern
inline std::string x_title, y_title;      // text 64
inline int label_font = 0, title_font = 0, spare_font = 0;
inline int text_colour = 0;
inline float tolerance = 1e-6f;
inline int plot_window = 0;               // the live plot's window, kept between cycles
inline int main_window = 0;               // the program's scrolling text window

// Resets every plot setting (not the window handles, not the graduation) and
// selects the three fonts (Times New Roman 12, 14 and 14).
void zv_plot_ini();

}  // namespace engine::windowed::zv_tqgraph_params
