// The older plotter's screen plot: the redraw dessin (extrema, frame,
// graduations, grid, the curves in their styles and markers, error bars,
// excluded regions, the pseudo-3D stacks, the lines and ticks of a profile
// file, legends and file names), the three Y scales, the zoom by mouse and
// by dialog, and the read-out of the cursor position in the status bar.
// Curves are reduced per pixel column before they enter the retained list
// (first, lowest, highest and last point of a column; one marker per
// occupied pixel), so a pattern of a million points draws as fast as one of
// a thousand and looks the same.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"

namespace tarquil::tqr_plot {

// ---- Geometry of the last redraw ----
// The frame in fractions of the main window's drawing area, and the axis
// range it shows (first_X .. last_X, first_y .. last_y of tarquil_params).
inline double frame_left = 0, frame_right = 0, frame_top = 0, frame_bottom = 0;
inline float step_X = 0, step_Y = 0;  // major graduation steps
inline int divisions_X = 0, divisions_Y = 0;
// Pixel size of the drawing area at the last redraw.
inline int pixels_w = 1, pixels_h = 1;

// The highlighted reflexion of a profile file's list (0: none).
inline int highlighted_reflexion = 0;

// The mouse handlers of the point modes (background points, selected
// points, integration, profile-fit selection), set by the modules that own
// them; an empty one leaves the zoom in charge (the integration mode has its
// own, integration_proc).
inline realwin::mouse_handler background_mouse, select_points_mouse, integration_mouse, zelfit_mouse;
// The re-read of a shown profile file that changed on disk (set by the
// profile-file reader); called by the zoom before it redraws.
inline std::function<void()> reread_profile_file;

// ---- The redraw ----
void dessin();
// The plot into a drawing surface (the main window, or the printer).
void plot_patterns(int surface);
// Extrema of the plotted data (Xmini .. Ymaxi) and the window shown.
void calcul_extrema();
// True when x lies in an excluded region.
bool test_zone_exclue(float x);
// The appearance record of pattern i: PRF_pattern(i) for curves 1-4 of a
// profile file, ZLF_pattern(i) for curves 1-5 of a profile-fit file,
// MIC_pattern(i) for a microstructure file, else pattern(i).
tarquil_params::pattern_features& pattern_record(int i);

// ---- Y scales ----
void linear_y_scale();
void log_y_scale();
void sqrt_y_scale();

// ---- Pseudo-3D and Y range ----
void plot_3d_options(std::string_view sign);
void calcul_yextrema_range();
void affichage_reflexion_precedente();
void affichage_reflexion_suivante();

// ---- Mouse and coordinates ----
// Data coordinates of a pixel of the main window, and back.
void get_position_curseur(int px, int py, float& x, float& y);
void get_coord_pixel(float x, float y, int& px, int& py);
// The X and Y texts in the status bar (fields 5 and 6, or 2 and 3).
void affichage_coordonnees(float x, float y);
// The zoom dialog.
void new_dialog_box_zoom();
// "! No data on screen!".
void warning_no_file();

// ---- What the pattern readers call ----
// Refreshes the file-information window when it exists.
void display_file_infos();
// The comments and positions of a loaded reflexion text file.
void display_reflexion_text();
// Reads the tgf plot file named by data_file_name (format -1); sets io_ok.
void lecture_fichier_tgf();
// The box of a tgf file that could not be read: the text names the file as
// shown, the caption adds the line and the item (plot_files::message_line).
void tgf_refused(const std::string& shown_name);

}  // namespace tarquil::tqr_plot
