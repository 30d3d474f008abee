// The centroid of the peak in view: the highest point, the background line
// through the averaged first and last three points in range, the centroid
// of the net intensity, the net intensity there, the summed intensity and
// the width of a Gaussian of the same second moment; marks on the plot and
// a result window of twelve lines.
#include <cmath>
#include <string>

#include "crystlib/fortran_format.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_main_window.h"

namespace tarquil::calc {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using ld = long double;

// The work goes in stages: range and maximum, background line, moments, then height and width at
// the centroid. An early return leaves the later fields at zero, so a caller must test the has_
// flags before using them.
centroid_results centroid_of(int s, float first_X, float last_X) {
  centroid_results r;
  const int n = tp::nombre_de_points(s);
  auto X = [s](int k) { return tp::X(k, s); };
  auto Y = [s](int k) { return tp::Y(k, s); };
  // The floor means a range of zero or negative intensities leaves has_max false and y_max at
  // 1.0e-9. The strict comparison below keeps the first of several equal maxima.
  r.y_max = 1.0e-9f;
  for (int k = 1; k <= n; ++k) {
    // The scan skips instead of stopping, so a and b come out right for increasing and for
    // decreasing abscissae.
    if (!(first_X <= X(k) && X(k) <= last_X)) continue;
    if (r.a == 0) r.a = k;
    r.b = k;
    if (Y(k) > r.y_max) {
      r.y_max = Y(k);
      r.x_max = X(k);
      r.has_max = true;
    }
  }
  // The background averages read three points at each end of the range.
  r.has_range = r.a > 0 && r.b - r.a + 1 >= 3;
  // The maximum is already filled in here, so it can still be reported without a centroid.
  if (!r.has_range) return r;
  const int a = r.a, b = r.b;
  // With exactly three points in range both averages use the same points, so bl equals br and the
  // background is flat.
  r.bl = static_cast<float>((static_cast<ld>(Y(a)) + Y(a + 1) + Y(a + 2)) * (1.0L / 3.0L));
  r.br = static_cast<float>((static_cast<ld>(Y(b - 2)) + Y(b - 1) + Y(b)) * (1.0L / 3.0L));
  const ld slope = X(a) != X(b) ? (static_cast<ld>(r.bl) - r.br) / (static_cast<ld>(X(a)) - X(b)) : 0.0L;
  const ld intercept = r.bl - slope * X(a);
  auto bg = [&](ld x) { return intercept + slope * x; };
  auto net = [&](int k) { return Y(k) - bg(X(k)); };
  if (r.has_max) r.bg_max = static_cast<float>(bg(r.x_max));
  ld m0 = 0, m1 = 0, summed = 0;
  for (int k = a; k <= b; ++k) {
    m0 += net(k);
    m1 += net(k) * X(k);
    // The sum takes the full intensity of the points above the background, without subtracting it
    // and without a step width.
    if (Y(k) > bg(X(k))) summed += Y(k);
  }
  r.summed = static_cast<float>(summed);
  // M0 can vanish when points below the line cancel those above it, and both divisions by m0
  // depend on this test.
  r.has_centroid = m0 != 0;
  if (!r.has_centroid) return r;
  r.xc = static_cast<float>(m1 / m0);
  int j = 0;
  // Finds the first point at or beyond Xc in the direction of the scan; in d space the abscissae
  // decrease, hence the reversed comparison. With X = 10, 11, 12 and Xc = 11.4, j is the point at
  // 12 and the interval is 11 to 12.
  for (int k = a; k <= b && j == 0; ++k)
    if (tp::X_space == space_d ? X(k) <= r.xc : X(k) >= r.xc) j = k;
  // Without this step j - 1 would be a point outside the range.
  if (j == a) j = a + 1;  // Xc on the first point: the first interval
  // Negative net intensities can push Xc beyond the last point; j is then still 0 and there is no
  // interval to interpolate in.
  r.has_ic = j != 0 && X(j) != X(j - 1);
  if (r.has_ic)
    r.ic = static_cast<float>(net(j - 1) + (net(j) - net(j - 1)) * (r.xc - X(j - 1)) / (static_cast<ld>(X(j)) - X(j - 1)));
  ld m2 = 0;
  for (int k = a; k <= b; ++k) m2 += net(k) * (X(k) - static_cast<ld>(r.xc)) * (X(k) - static_cast<ld>(r.xc));
  // The factor 2 sqrt(2 ln 2) is about 2.355, so a second moment of 0.01 (sigma 0.1) gives 0.2355.
  // The absolute value keeps the root real when negative net intensities make m2 / m0 negative.
  r.fwhm = static_cast<float>(2.0L * std::sqrt(2.0L * std::log(2.0L)) * std::sqrt(std::fabs(m2 / m0)));
  return r;
}

// Only a pattern from 1 to Npat is accepted, not the computed curve in the slot after them.
void calcul_centroide(int ctx, const plot_frame& f) {
  const int s = tp::num_file_on_screen;
  if (s < 1 || s > tp::Npat) return;
  const centroid_results r = centroid_of(s, f.first_X, f.last_X);
  auto px = [&f](ld x) { return static_cast<int>(std::lround((x - f.first_X) * f.coef_gr_X + f.gauche)); };
  // Pixel rows grow downwards, so the height is subtracted from bas: with bas 400, first_y 0 and
  // coef_gr_Y 0.1, an intensity of 1000 lands on row 300.
  auto py = [&f](ld y) { return static_cast<int>(std::lround(f.bas - (y - f.first_y) * f.coef_gr_Y)); };
  const realwin::colour green = realwin::rgb(0, 255, 0), red = realwin::rgb(255, 0, 0), black = realwin::rgb(0, 0, 0);
  if (ctx && r.has_range) {
    // The results carry the two end heights but not the slope, so the same line is rebuilt here
    // from its first point.
    const ld slope = r.b != r.a && tp::X(r.a, s) != tp::X(r.b, s)
                         ? (static_cast<ld>(r.bl) - r.br) / (static_cast<ld>(tp::X(r.a, s)) - tp::X(r.b, s))
                         : 0.0L;
    auto bg = [&](ld x) { return r.bl + slope * (x - tp::X(r.a, s)); };
    if (r.has_max) {
      realwin::new_pen(ctx, green);
      realwin::draw_line(ctx, px(r.x_max), py(r.bg_max), px(r.x_max), py(r.y_max));
    }
    realwin::new_pen(ctx, red);
    realwin::draw_line(ctx, px(tp::X(r.a, s)), py(r.bl), px(tp::X(r.b, s)), py(r.br));
    if (r.has_centroid && r.has_ic) {
      // ic is a net intensity, so the mark starts on the background and rises by ic; the next line
      // is the width bar at half that height.
      realwin::draw_line(ctx, px(r.xc), py(bg(r.xc)), px(r.xc), py(bg(r.xc) + r.ic));
      realwin::draw_line(ctx, px(r.xc - r.fwhm / 2.0L), py(bg(r.xc) + r.ic / 2.0L), px(r.xc + r.fwhm / 2.0L),
                         py(bg(r.xc) + r.ic / 2.0L));
    }
  }
  if (realwin::window_exists(tp::centroide_window)) realwin::destroy_window(tp::centroide_window);
  tp::centroide_window = result_window(tp::data_file(s).name, 0.5, 0.0, 0.5, 0.3, false);
  const int surface = realwin::start_autopaint(tp::centroide_window);
  realwin::new_pen(surface, black);
  int row = 0;  // lines written
  auto line = [&](const std::string& text, realwin::colour c = -1) {
    ++row;
    realwin::write_text(surface, text, c);  // each line below the previous one
    log_line(text);
  };
  auto four = [](float v) { return ff::write("(F10.4)", {v}); };
  auto none = [](float v) { return ff::write("(F10.0)", {v}); };
  line("");
  line("=> CENTROID:", red);
  if (!r.has_range) {
    line("   . none: fewer than three points in the plotted range", black);
  } else if (!r.has_centroid) {
    line("   . none: the net intensities sum to zero", black);
  } else {
    line("   . position             = " + four(r.xc), black);
    line(r.has_ic ? "   . intensity            = " + none(r.ic) : "   . intensity: none (no point on each side)", black);
    line("   . integrated intensity = " + none(r.summed), black);
    line("   . estimated FWHM       = " + four(r.fwhm), black);
  }
  line("", black);
  line("=> MAX. INTENSITY:", green);
  if (!r.has_max) {
    line("   . none: no point above 1.0E-09 in the plotted range", black);
  } else {
    line("   . position   = " + four(r.x_max), black);
    line("   . intensity  = " + none(r.y_max), black);
    // bg_max is computed only when the range holds three points, while the maximum needs just one.
    if (r.has_range) {
      line("   . background = " + none(r.bg_max), black);
      line("   . Int. - BG  = " + none(r.y_max - r.bg_max), black);
    }
  }
  realwin::end_autopaint(surface);
}

}  // namespace tarquil::calc
