// The older plotter's background of the displayed pattern: the background
// points (found by the automatic search or picked with the mouse), their
// interpolation over every abscissa of the pattern, linear or by the cubic
// spline with chord-slope ends, and the difference "data - background" as
// the computed curve.
#pragma once

namespace tarquil::calc {

// ---- Background points and subtraction ----
// Kinds kept by the commands from one use to the next: 1 "automatic
// background" / 2 "select background points"; 1 "Linear interpolation" /
// 2 "Spline interpolation".
inline int background_kind = 1, interpolation_kind = 1;
// The "&Background points" command (nothing while BG_num is not 0).
void background_points_selection();
// The "&Data - background" command.
void remove_background_contribution();
// Modal choices; on OK kind 1 or 2 and click_on_ok set, on cancel
// click_on_ok clear and kind unchanged.
void background_type_box(int& kind);
void interpolation_type_box(int& kind);
// Pattern Npat becomes the background curve over the abscissae of the
// displayed pattern (kind 1 linear, 2 spline); BG_num back to 0. A single
// point gives a constant background. False (with a message) when there is
// no background point or Npat is the displayed pattern itself.
bool interpolate_background_points(int kind);
// The displayed pattern minus pattern Npat into slot Npat + 1 (sup = 1).
// False (with a message) when the store has no slot for it.
bool data_moins_background();

// ---- Automatic search ----
// The automatic search of peaks (background_search clear) or of background
// points (background_search set) over the part of the displayed pattern
// between borne_inf_x and borne_sup_x.
void automatic_search();
// The commands 401 "Automatic peak search", 404 "&Automatic background",
// 615 "&Background points" and 616 "&Data - background". Returns 1.
int search_command(int id);

}  // namespace tarquil::calc
