// The integration of the current pattern between two clicked limits above
// the straight background through the clicked heights: area by the
// trapezoid rule, its positive and negative parts, its standard deviation
// for single-pattern data, the centroid, the maximum and the integral
// breadth; the result window, the log and the integration results file.
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_file_checks.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_launch.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_main_window.h"

namespace tarquil::calc {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using ld = long double;

// Null until the drawing sets it; calcul_integration tests it before the call.
void (*fill_integrated_area)(int j, int n, int i1, int i2) = nullptr;

namespace {

std::string integration_file();

// Opens and closes the file for each line. The flush comes before the test because a failed write
// of buffered text may show only then. A failure sets ier, which stops further records until
// open_integration_file clears it.
bool append_line(const std::string& line) {
  std::ofstream out(integration_file(), std::ios::app);
  out << line << '\n';
  out.flush();
  if (out) return true;
  tp::trash_box = realwin::message_box(
      " Cannot write " + integration_file() + crystlib::file_checks::output_advice(integration_file()), "Integration",
      realwin::MB_ICONEXCLAMATION);
  tp::ier = 1;
  return false;
}


// The integration results file, in the data folder.
std::string integration_file() { return tarquil::launch::with_separator(tp::data_directory) + integration_file_name; }

}  // namespace

bool open_integration_file() {
  // Cleared first, since append_line sets it again if the header cannot be written.
  tp::ier = 0;
  return append_line("        Xlow       Xhigh    centroid     left BG  right BG   Integr. int.      pos. part      neg. part :");
}

// i1 and i2 must be valid points of the current pattern. They are references, so the caller sees
// them exchanged.
int calcul_integration(int& i1, int& i2) {
  const int c = tp::num_file_on_screen, lim = tp::Npat + 1;
  float y_lo = tp::Y(1, lim), y_hi = tp::Y(2, lim);
  if (i2 < i1) {
    std::swap(i1, i2);
    // Each height belongs to its limit, so the two must be exchanged together or the background
    // would slope the wrong way.
    std::swap(y_lo, y_hi);
  }
  const int n = i2 - i1 + 1;
  integration_results r;
  auto x = [c](int k) -> ld { return tp::X(k, c); };
  auto y = [c](int k) -> ld { return tp::Y(k, c); };
  // Equal abscissae would divide by zero in the slope. The maximum is still found and the window
  // still written in that case.
  r.has_range = x(i2) != x(i1);
  if (r.has_range) {
    const ld b = (static_cast<ld>(y_hi) - y_lo) / (x(i2) - x(i1)), a = y_lo - b * x(i1);
    auto bg = [a, b](ld t) { return a + b * t; };
    const bool sig = tp::file_ZELFIT && tp::sigma_arrays;
    auto var = [&](int k) -> ld { return sig ? static_cast<ld>(tp::sigY(k, c)) * tp::sigY(k, c) : 0.0L; };
    ld area = 0, pos = 0, neg = 0, s_area = 0, m0 = 0, m1 = 0;
    for (int k = i1 + 1; k <= i2; ++k) {
      const ld dx = x(k) - x(k - 1);
      // This reduces to dx times the mean intensity less the mean background. With dx = 0.1,
      // intensities 100 and 120 and backgrounds 10 and 12, it is 10.8 - 1 + 0.1 = 9.9, which is
      // 0.1 (110 - 11).
      const ld slice = dx * (y(k) - bg(x(k))) - 0.5L * dx * (y(k) - y(k - 1)) - 0.5L * dx * (bg(x(k - 1)) - bg(x(k)));
      // Whole slices are sorted by sign, so the positive and negative parts add up to the area; a
      // slice that crosses the background is not split.
      area += slice;
      (slice >= 0 ? pos : neg) += slice;
      if (sig) {
        // The variance of the background is interpolated linearly between those of the two limits.
        // With every variance 100 and dx = 0.1, a slice adds 0.05 sqrt(400) = 1 to the deviation.
        auto v = [&](ld t) { return var(i1) + (var(i2) - var(i1)) * (t - x(i1)) / (x(i2) - x(i1)); };
        s_area += 0.5L * dx * std::sqrt(var(k - 1) + var(k) + v(x(k - 1)) + v(x(k)));
      }
    }
    // Starts at i1, unlike the slices, because the centroid is a sum over points and the first
    // limit counts too.
    for (int k = i1; k <= i2; ++k) {
      m0 += y(k) - bg(x(k));
      m1 += (y(k) - bg(x(k))) * x(k);
    }
    r.area = static_cast<float>(area);
    r.positive = static_cast<float>(pos);
    r.negative = static_cast<float>(neg);
    r.sigma = static_cast<float>(s_area);
    // The net intensities can cancel exactly; the flag then prevents the division and keeps the
    // record out of the results file.
    r.has_centroid = m0 != 0;
    if (r.has_centroid) r.centroid = static_cast<float>(m1 / m0);
  }
  // Starting from the lowest float gives a right maximum even when all the intensities are
  // negative. The maximum includes the background.
  float ymax = -std::numeric_limits<float>::max();
  for (int k = i1; k <= i2; ++k) ymax = std::max(ymax, tp::Y(k, c));
  r.y_max = ymax;
  r.has_breadth = r.has_range && ymax != 0;
  if (r.has_breadth) r.breadth = static_cast<float>(static_cast<ld>(r.area) / ymax);
  // Stored before anything is drawn or written, and also when there was no range, so a reader must
  // look at the flags.
  last_integration = r;

  if (r.has_range && fill_integrated_area) fill_integrated_area(c, n, i1, i2);

  // The previous window goes first, so one integration window at most stays open.
  if (realwin::window_exists(tp::integration_window)) realwin::destroy_window(tp::integration_window);
  tp::integration_window = result_window(tp::data_file(c).name, 0.6, 0.05, 0.35, 0.3, true);
  auto line = [](const std::string& text) {
    realwin::write_scroll_line(tp::integration_window, text, text.empty() ? 0 : -1);
    log_line(text);
  };
  auto f = [](const char* fmt, float v) { return ff::write(fmt, {v}); };
  line("");
  line(" INTEGRATION:");
  line(" ");
  line("   . low limit            = " + f("(F12.4)", tp::X(i1, c)));
  line("   . up limit             = " + f("(F12.4)", tp::X(i2, c)));
  line("   . left background      = " + f("(F12.4)", tp::Y(i1, c)));
  line("   . right background     = " + f("(F12.4)", tp::Y(i2, c)));
  if (!r.has_range) {
    line("   . no integration: both limits on one abscissa");
  } else {
    line("   . integrated intensity = " + f("(F12.2)", r.area));
    if (tp::file_ZELFIT) line("                        +/-" + f("(F12.2)", r.sigma));
    line("   . positive part        = " + f("(F12.2)", r.positive));
    line("   . negative part        = " + f("(F12.2)", r.negative));
    line("");
    line(r.has_centroid ? "   . Centroid position    = " + f("(F12.2)", r.centroid)
                        : "   . Centroid position: none (the net intensities sum to zero)");
  }
  line("");
  line("   . Max. of intensity    = " + f("(F12.2)", r.y_max));
  if (r.has_range) {
    line("");
    line(r.has_breadth ? "   . Estimated integral breath = " + f("(F8.4)", r.breadth)
                       : "   . Estimated integral breath: none (the maximum is zero)");
  }
  // The results file takes complete records only.
  if (tp::ier == 0 && r.has_range && r.has_centroid)
    append_line(ff::write("(5F10.2,3F15.2)", {tp::X(i1, c), tp::X(i2, c), r.centroid, tp::Y(i1, c), tp::Y(i2, c),
                                              r.area, r.positive, r.negative}));
  return 0;
}

}  // namespace tarquil::calc
