// The older plotter's calculations on the displayed patterns: the abscissa
// spaces (2theta / time of flight / energy, Q, d, sin(theta)/lambda, 1/d) and
// the wavelength change; the zero and displacement correction, shifts,
// offsets and the layout of a Rietveld plot; the pattern arithmetic and the
// normalisation; the derivative, the smoothing and the Fourier filtering;
// the integration of a peak, the centroid and the line fits of
// microstructure plots. Every routine works in place on the pattern store of
// tarquil_params; one thread uses them.
#pragma once

#include <string>
#include <string_view>

#include "crystlib/farray.h"

namespace tarquil::calc {

using crystlib::farray;

// A line to the log when logging is on.
void log_line(std::string_view text);
// A result window with the plotter's icon, placed by fractions of the
// screen; scrolling: a text window of lines, whose mouse goes to drag_proc.
int result_window(std::string_view title, double left, double top, double width, double height, bool scrolling,
                  int font = 0);

// The redraw of the plot after a calculation (the plot drawing's dessin);
// tests put their own here.
extern void (*redraw)();

// ---- Abscissa spaces ----
// Codes of X_space.
inline constexpr int space_raw = 1, space_q = 2, space_d = 3, space_s = 4, space_inv_d = 5;
// The x-axis legend of a derived space (2 .. 5); the raw space's legend
// depends on the data kind (raw_space_legend).
std::string space_legend(int space);

// The conversion routines. Each converts every displayed pattern (1 to
// Npat + sup), the excluded regions and the zoom window, and returns 0 when
// it converted, 1 when a wavelength or coefficient it needed was refused
// (nothing is then changed).
int passage_2theta_q();
int passage_q_2theta();
int passage_2theta_d();
int passage_d_2theta();
int passage_d_q_q_d();
int passage_q_s();
int passage_s_q();
int passage_s_d_d_s();
int passage_energy_q();
int passage_q_energy();
int passage_energy_d_d_energy();
int passage_tof_d();
int passage_d_tof();
// Multiplies the abscissae of the displayed patterns, the excluded regions
// and the zoom window by factor (no reordering); Xmini, Xmaxi follow the zoom.
void multiplication_x(float factor);
// 2theta (degrees) of a sin(theta); 180 when sin^2 >= 1.
void bragg_get_2theta(float sin_theta, float& two_theta);
// Solves TOF = GLB1 + GLB8 d + GLB9 d^2 for d; x_lin = GLB8 d.
void calcul_tof(float tof, float& x_lin, float& d);

// The chain of conversions from the raw space. True when every step ran (a
// refused wavelength or coefficient stops the chain at that step, before it
// changed anything).
bool convert_raw_to_space(int to);

// The commands of the X space menu: 501 (wavelengths), 502 to 506 (spaces),
// 511 (change_wave_length). Returns 1 when handled.
int x_space_command(int id);
int space_command(int target);
int raw_space_command();
int change_wave_length();
// Around the opening of a pattern file in a derived space: the displayed
// patterns go to the raw space before the read; after it (read or not) they
// come back to the current space, with the legend of that space.
void before_reading_in_space();
void after_reading_in_space(bool read_ok);

// ---- Dialogs used by the calculations ----
// The wavelength of pattern j (accepted above 0.1 A: wl and click_on_ok set).
void select_longueurdonde(int j);
// The conversion coefficient p1 of pattern j (coef_p1 set when above eps).
void coefficient_passage(int j);
// The kind of the raw data: exactly one of data_2theta, data_tof, data_energy.
void dialog_box_x_space();

}  // namespace tarquil::calc

namespace tarquil::calc {

// ---- Corrections, shifts, offsets and the Rietveld layout ----
// zero + displacement cos(theta) + transparency sin(2theta) of a profile file.
void decalage_angulaire(float two_theta, float& shift);
// Moves pattern k (2 .. Npat + sup, when displayed) by (k - 1) step along
// "X" or "Y"; pattern 1 stays.
void shift_calc(std::string_view axis, float step);
// Moves pattern p by value along "X" or "Y".
void offset_calc(std::string_view axis, float value, int p);
// The difference curve (pattern 3) and the reflexion ticks (pattern 4) of a
// Rietveld plot, placed below the visible observed and calculated profiles.
void position_y3y4();

// ---- Pattern arithmetic and normalisation ----
// The legend of a slot in the texts of the calculations: its title (a
// computed curve's name, a scan's header), else the name of its file
// without the directory (a pattern read from a file has no title).
std::string slot_legend(int i);
// A computed curve's comment line cut to its 128 characters.
std::string computed_curve_comment(const std::string& text);
int soustraction();
void enter_coef(int pat);
void data_normalization();
// The plot extents after a rescaling (the plot drawing's calcul_extrema);
// tests and the drawing put their own here.
extern void (*refresh_extents)();
// The Calculations menu: the commands built here, the others to their
// placeholders. Returns 1.
int calculation_command(int id);

}  // namespace tarquil::calc

namespace tarquil::calc {

// ---- Derivative, smoothing and Fourier filtering ----
int calcul_derivative();
int calcul_smoothing();
int calcul_fourier_filtering();
// The window width of the last Fourier filtering (shown the next time).
inline int fourier_window = 0;
// Low-pass filters y(1..n) in place, padded with zeros to a power of two M
// at least n + 2 pts; false (with its message) when M exceeds nmax.
bool smooft(farray<float, 1>& y, int n, float pts, int nmax);
// The real transform of n values (a power of two), packed half spectrum,
// exponent exp(+2 pi i jk / n); isign -1 turns it back times n / 2.
void realft(float* data, int n, int isign);
// The complex transform of nn values (interleaved), unnormalised, with
// exp(2 pi i isign km / nn); data[0] is the first real part.
void fourier(float* data, int nn, int isign);
// The one-integer dialog: "Number of " text and its suffix; sets click_on_ok.
void dialog_box_enter_integer(std::string_view text, int& value);

}  // namespace tarquil::calc

namespace tarquil::calc {

// ---- Integration between two abscissae ----
// The integration results file, opened (for appending, with its header) by
// the Integration command; ier is 0 while it can be written.
inline constexpr const char* integration_file_name = "tqr_integration.int";
// Starts the results block of an integration; false (after a message naming
// the file) when the file cannot be written.
bool open_integration_file();
// Integrates the current pattern above the background line through the two
// clicked heights (points 1 and 2 of slot Npat + 1) between points i1 and
// i2 (exchanged into increasing order).
int calcul_integration(int& i1, int& i2);
// The results of the last integration and which of them have a value.
struct integration_results {
  float area = 0, sigma = 0, positive = 0, negative = 0, centroid = 0, y_max = 0, breadth = 0;
  bool has_range = false, has_centroid = false, has_breadth = false;
};
inline integration_results last_integration;
// The fill of the integrated area on the plot (the plot drawing's
// filled_polygone); nothing until the drawing gives it.
extern void (*fill_integrated_area)(int j, int n, int i1, int i2);

// ---- Linear fit of microstructure plots ----
// Least-squares line through the points whose fit_point is set.
struct line_fit_result {
  float intercept = 0, slope = 0, chi2 = 0;
  int points = 0;
  bool defined = false;  // at least two points at two abscissae
};
line_fit_result line_fit(const farray<float, 1>& x, const farray<float, 1>& y, int n);
int linear_fit();
// "Fit all points ?": 1 yes, 0 no.
void fit_all_points_dialog_box(int& answer);
// One check box per point; fit_point false for the unticked ones on OK.
void fit_points_dialog_box();

}  // namespace tarquil::calc

namespace tarquil::calc {

// ---- Centroid ----
// The plot's frame as the redraw leaves it: the abscissa limits, the lower
// intensity limit, pixels per unit and the frame's left and bottom edges.
struct plot_frame {
  float first_X = 0, last_X = 0, first_y = 0, coef_gr_X = 1, coef_gr_Y = 1, gauche = 0, bas = 0;
};
struct centroid_results {
  int a = 0, b = 0;                 // first and last point in range
  float y_max = 0, x_max = 0, bl = 0, br = 0, bg_max = 0;
  float xc = 0, ic = 0, summed = 0, fwhm = 0;
  bool has_range = false;           // three points at least in range
  bool has_max = false;             // a point above 1.0e-9
  bool has_centroid = false;        // M0 not zero
  bool has_ic = false;              // Xc bracketed by two points
};
centroid_results centroid_of(int s, float first_X, float last_X);
// Draws the marks into the plot's drawing context ctx with the frame's
// mapping, replaces the result window and writes the log lines.
void calcul_centroide(int ctx, const plot_frame& frame);

}  // namespace tarquil::calc
