// The straight-line fit of a microstructure plot (Williamson-Hall, or the
// apparent size and strain plot): unweighted least squares through the
// selected points, the listing with the apparent size and strain, and the
// fitted line as the computed curve.
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_def.h"

namespace tarquil::calc {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using ld = long double;

// Finds the mean abscissa first and then sums about it, which loses less precision than raw sums
// of squares. For (1,3), (2,5), (3,7) the mean is 2, st2 is 2 and sxy is 4, giving slope 2,
// intercept (15 - 6 * 2) / 3 = 1 and chi2 0. fit_point must hold at least n flags.
line_fit_result line_fit(const farray<float, 1>& x, const farray<float, 1>& y, int n) {
  line_fit_result r;
  ld sx = 0, sy = 0;
  int m = 0;
  for (int i = 1; i <= n; ++i)
    if (tp::fit_point(i)) {
      sx += x(i);
      sy += y(i);
      ++m;
    }
  // Stored before the early returns because the listing uses the count to tell which of the two
  // reasons prevented a line.
  r.points = m;
  if (m < 2) return r;
  const ld mean = sx / m;
  ld st2 = 0, sxy = 0;
  for (int i = 1; i <= n; ++i)
    if (tp::fit_point(i)) {
      st2 += (x(i) - mean) * (x(i) - mean);
      // y needs no centring: the deviations of x sum to zero, so its mean would cancel out.
      sxy += (x(i) - mean) * y(i);
    }
  if (st2 == 0) return r;  // every selected point at one abscissa
  r.slope = static_cast<float>(sxy / st2);
  r.intercept = static_cast<float>((sy - sx * r.slope) / m);
  ld chi2 = 0;
  for (int i = 1; i <= n; ++i)
    if (tp::fit_point(i)) {
      // Uses the slope and intercept as rounded to float, so chi2 describes the line actually
      // returned.
      const ld d = y(i) - static_cast<ld>(r.intercept) - static_cast<ld>(r.slope) * x(i);
      chi2 += d * d;
    }
  r.chi2 = static_cast<float>(chi2);
  r.defined = true;
  return r;
}

namespace {

void affichage_info_linear_fit(const line_fit_result& fit) {
  if (!realwin::window_exists(tp::linear_fit_window)) {
    tp::linear_fit_window = result_window("", 0.2, 0.0, 0.6, 0.3, true, realwin::select_font("courier", 8));
  }
  auto line = [](const std::string& t) { realwin::write_scroll_line(tp::linear_fit_window, t); };
  for (const char* t : {" ", " Microstructural data: linear fit", " --------------------------------", " "}) line(t);
  line("    Data file: " + crystlib::trim(tp::file_name));
  line(" ");
  if (!fit.defined) {
    line(fit.points < 2 ? "    No line: fewer than two points selected"
                        : "    No line: every selected point has the same abscissa");
    line(" ");
    realwin::set_foreground(tp::linear_fit_window);
    return;
  }
  line("      y = a.x + b");
  line(" ");
  line("      a = " + ff::write("(F10.5)", {fit.slope}));
  line("      b = " + ff::write("(F10.5)", {fit.intercept}));
  line(" ");
  line("   Chi2 = " + ff::write("(F10.6)", {fit.chi2}));
  line(" ");
  if (tp::ASS_plot) {
    line("    Apparent size and apparent strains are calculated from the Halder-Wagner approximation:");
    line("    beta_f_star**2 = beta_f_star/app_size + 0.25*(app_strain*d_star)**2");
    line(" ");
    // A slope of 5 gives 200 A. The eps test keeps a zero or negative slope from producing an
    // infinite or negative size.
    line(fit.slope >= tp::eps ? " ===> Apparent size (A) = 1000./a   : " +
                                    ff::write("(F8.2)", {static_cast<float>(1000.0L / fit.slope)})
                              : " ===> Apparent size is not calculated: no size broadening");
    // The plotted breadths are 1000 beta* (1/A): the intercept b is
    // 10^6 (app_strain/2)^2, so app_strain = 2 sqrt(b) 10^-3, listed in
    // units of 10^-4 (the slope a = 1000/app_size likewise).
    line(fit.intercept >= tp::eps ? " ===> Apparent strain   = 2.sqrt(b) : " +
                                        ff::write("(F8.2)", {static_cast<float>(20.0L * std::sqrt(
                                                                 static_cast<ld>(fit.intercept)))}) +
                                        " E-04"
                                  : " ===> Apparent strain   = 2.sqrt(b) : not calculated !");
    line(" ");
  }
  realwin::set_foreground(tp::linear_fit_window);
}

}  // namespace

// Selects the points, fits them, lists the result and stores the line as an extra curve. Returns 1
// only when the curve was drawn; an undefined fit still gets its listing.
int linear_fit() {
  const int s = tp::num_file_on_screen;
  if (s < 1 || s > tp::Npat) return 0;
  const int n = tp::nombre_de_points(s);
  // The selection holds one flag a point of the pattern on screen.
  if (tp::fit_point.size() < n) tp::fit_point = farray<bool, 1>(std::max(n, tp::MaxPoints));
  int answer = 0;
  fit_all_points_dialog_box(answer);
  if (answer == 1)
    for (int i = 1; i <= n; ++i) tp::fit_point(i) = true;
  else
    fit_points_dialog_box();
  farray<float, 1> x(n), y(n);
  for (int i = 1; i <= n; ++i) {
    x(i) = tp::X(i, s);
    y(i) = tp::Y(i, s);
  }
  const line_fit_result fit = line_fit(x, y, n);
  affichage_info_linear_fit(fit);
  if (!fit.defined) return 0;  // nothing is drawn without a line
  const int p = tp::Npat + 1;
  // The line goes in the slot after the last pattern and needs one point more than the data, so
  // both limits are checked before anything is written there.
  if (p > tp::MaxCourbes || n + 1 > tp::MaxPoints) {
    tp::trash_box = realwin::message_box(" No room for the fitted line", "Linear fit", realwin::MB_ICONEXCLAMATION);
    return 0;
  }
  for (int i = 1; i <= n; ++i) {
    tp::X(i, p) = x(i);
    tp::Y(i, p) = static_cast<float>(static_cast<ld>(fit.slope) * x(i) + fit.intercept);
  }
  // The extra last point at x = 0 carries the line to the vertical axis, where its height is the
  // intercept b.
  tp::X(n + 1, p) = 0;
  tp::Y(n + 1, p) = fit.intercept;
  tp::nombre_de_points(p) = n + 1;
  tp::pattern(p).color = 255;
  tp::pattern(p).type = tp::set_pattern(4).type;
  tp::pattern(p).size = 0;
  tp::pattern(p).style = 1;
  tp::pattern(p).pen_width = tp::pattern(s).pen_width;
  tp::trace_pattern(p) = true;
  tp::data_file(p).title = "linear fit";
  tp::sup = 1;
  tp::sup_comment = computed_curve_comment("! Linear fit: " + slot_legend(s));
  tp::plot_linear_fit = true;
  // Comes after the line has copied the data's pen width, because this assignment replaces the
  // whole style of the data pattern.
  tp::pattern(s) = tp::MIC_pattern(s);
  redraw();
  return 1;
}

}  // namespace tarquil::calc
