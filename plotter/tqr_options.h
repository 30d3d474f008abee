// The look of tarquil's plot: the Options-menu commands, the pattern
// appearance dialogs (colour, marker, style, pen width and the same-for-all
// question), the frame, graduation and grid dialogs, the legend text and
// position dialogs, and the excluded-region, line and pseudo-3D step dialogs;
// and the Plot and Text commands of the control hook that open them.
#pragma once

#include <string_view>
#include <vector>

#include "platform/realwin/realwin.h"

namespace tarquil::tqr_options {

// ---- Commands of the control hook ----
int options_command(int id);        // 302-308, 3011-3013, 3081-3084
int plot_look_command(int id);      // 202, 206, 210-213, 2013, 2014, 2051, 2052, 2054
int text_look_command(int id);      // 804, 805, 809

// ---- Pattern appearance ----
void dialog_box_same_for_all(std::string_view word);
void dialog_box_select_style(int n);
void dialog_box_select_pen_width(int n);
void dialog_box_select_marker(int n);

// ---- Frame, graduations, grid ----
int horiz_scroll_proc(int dialog, std::vector<realwin::dialog_item>& items, int k);
void dialog_box_frame_width();
void dialog_box_frame_features();
void dialog_box_graduations();
void dialog_box_grille();
void dialog_box_write_grad();

// ---- Legends ----
void dialog_box_legende();
void select_legends_positions();

// ---- Regions, lines, pseudo-3D step ----
void dialog_box_excluded_regions();
void select_xy_line_value(std::string_view axis);
void dialog_box_3dlines_step();

}  // namespace tarquil::tqr_options
