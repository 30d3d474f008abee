// The automatic search of background points and peaks of the newer plotter.
// The pattern's window is resampled at half its mean step on its cubic
// spline; the derivatives of the resampled spline, smoothed, judge flat
// background and peaks. Work arrays are sized once per call from the window.
#include "plotter_gl/tqn_search_points.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_derivative_peaks.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_math_gen_sort.h"
#include "crystlib/units.h"
#include "plotter_gl/tqn_point_files.h"

namespace tarquilgl::search_points {

namespace pg = tqn_param_global;
namespace mg = crystlib::math_gen;
namespace ff = crystlib::fortran_format;
using fv = farray<float, 1>;

namespace {

constexpr const char* too_few_background =
    " The number of determined background points is too low, peak search impossible!";
constexpr const char* no_peak = " ! No peak detected !";

void fail(const std::string& m) {
  err_points = true;
  err_mess_points = crystlib::cut(m, 120);
}

void free_lists(bool keep_background) {
  if (!keep_background) {
    background_X.deallocate();
    background_Y.deallocate();
  }
  peak_position.deallocate();
  peak_intensity.deallocate();
  peak_background.deallocate();
}

using peak = crystlib::derivative_peaks::found_peak;

// The spline of (x, y, d2) over its first n points, read at ascending
// abscissae: the interval is followed along the table instead of bisected
// for every value; the interval and the arithmetic are splint's.
struct ascending_spline {
  const fv& x;
  const fv& y;
  const fv& d2;
  int n;
  int klo = 1;
  float operator()(float v) {
    if (v < x(klo)) klo = mg::spline_interval(x, n, v);
    while (klo < n - 1 && x(klo + 1) <= v) ++klo;
    const int khi = klo + 1;
    const float h = x(khi) - x(klo);
    const float a = (x(khi) - v) / h;
    const float b = (v - x(klo)) / h;
    return a * y(klo) + b * y(khi) + ((a * a * a - a) * d2(klo) + (b * b * b - b) * d2(khi)) * (h * h) / 6.0f;
  }
};

// The background points (step over nb equal intervals of the window): the
// lowest window point of each interval where the smoothed derivative around
// it is flat. Returns the number appended to background_X / background_Y.
int look_for_background(const fv& xw, const fv& yw, int m, const fv& d1, int nb_wanted) {
  float D = -1.0e30f;
  for (int k = 1; k <= 2 * m - 4; ++k) D = std::max(D, std::fabs(d1(k) - d1(k + 2)));
  const float T = D * bkg_threshold;
  int pos = 2, c = 2, nb = 0, last = 0;
  const float span = xw(m) - xw(1), part = 1.0f / static_cast<float>(nb_wanted);
  for (int j = 1; j <= nb_wanted; ++j) {
    const float upper = xw(1) + part * span * static_cast<float>(j);
    float ymin = 1.0e30f;
    for (int i = pos; i <= m - 1; ++i) {
      if (xw(i) >= upper) {
        pos = i;
        break;
      }
      if (yw(i) < ymin) {
        ymin = yw(i);
        c = i;
      }
    }
    // An interval without a point of its own would give its predecessor's
    // point again: a repeated abscissa breaks the background spline.
    if (c == last) continue;
    const float a = d1(2 * c - 2), b = d1(2 * c - 1), e = d1(2 * c);
    if (std::max({a, b, e}) - std::min({a, b, e}) < T) {
      ++nb;
      background_X(nb) = xw(c);
      background_Y(nb) = (yw(c - 1) + yw(c) + yw(c + 1)) * 0.3333333f;
      last = c;
    }
  }
  return nb;
}

// The background under each peak from the spline of the background points;
// -1.0 at or before the first of them.
void background_peak(std::vector<peak>& peaks, int nb) {
  fv d2(nb);
  mg::second_derivative(background_X, background_Y, nb, d2);
  for (peak& p : peaks) {
    if (p.position <= background_X(1)) {
      p.background = -1.0f;
      continue;
    }
    mg::splint(background_X, background_Y, d2, nb, p.position, p.background);
  }
}

// Keeps the peaks whose five resampled intensities around them stand above
// their background by the peak threshold.
void verif_intensity(const fv& yr, const fv& xr, int n, std::vector<peak>& peaks) {
  std::vector<peak> kept;
  const float factor = 1.0f + peak_threshold;
  for (const peak& p : peaks) {
    if (!(p.background >= 0.0f)) continue;
    const int q = crystlib::derivative_peaks::first_above(xr, 4, n - 2, p.position, n - 1);
    const float floor = p.background * factor;
    bool above = true;
    for (int k = q - 3; k <= q + 1 && above; ++k) above = yr(k) > floor;
    if (above) kept.push_back(p);
  }
  peaks.swap(kept);
}

// Drops the Ka2 companion of each doublet: a peak at the doublet's ratio of
// sin(theta) to the peak before it, with about half its net height.
void search_doublets(std::vector<peak>& peaks, float ratio) {
  std::vector<peak> kept;
  for (std::size_t p = 0; p < peaks.size(); ++p) {
    if (p > 0) {
      const peak &a = peaks[p - 1], &b = peaks[p];
      const bool at_ratio =
          std::fabs(crystlib::math_gen::sind_sp(b.position / 2.0f) / crystlib::math_gen::sind_sp(a.position / 2.0f) -
                    ratio) < 0.005f;
      const bool half = std::fabs((b.intensity - b.background) / (a.intensity - a.background) - 0.5f) < 0.2f;
      if (at_ratio && half) continue;
    }
    kept.push_back(peaks[p]);
  }
  peaks.swap(kept);
}

// The x of the pattern is 2theta: the only space where a Ka pair is seen at
// a fixed ratio of sin(theta).
bool x_is_two_theta(const pg::typebas& pattern) {
  const std::string space = crystlib::trim(pg::xspace);
  if (space == "----" || space.empty()) return crystlib::trim(pattern.scattering_variable) == "2theta";
  return space == "2theta";
}

bool write_result(const std::string& name, std::vector<std::string> lines, const std::string& open_message,
                  const std::string& write_message) {
  std::string why;
  if (crystlib::units::write_file_replacing(name, lines, &why) == 0) return true;
  fail(why == "open" ? open_message : write_message);
  return false;
}

std::vector<std::string> head_lines(const pg::typebas& pattern, const char* columns) {
  return {"! Data file: " + crystlib::rtrim(pattern.filename), "! Format:    " + crystlib::rtrim(pattern.instrument),
          columns};
}


// The ratio K-alpha-2 / K-alpha-1 of a doublet peak type (1 for single peaks).
float doublet_ratio(int type) {
  switch (type) {
    case 2: return 1.0025f;
    case 3: return 1.006f;
    case 4: return 1.0022f;
    default: return 1.0f;
  }
}

}  // namespace

void sort_by_increasing_order(fv& a, fv& b, int n, fv* c) {
  for (int i = 1; i <= n - 1; ++i)
    for (int j = i + 1; j <= n; ++j)
      if (a(j) < a(i)) {
        std::swap(a(i), a(j));
        std::swap(b(i), b(j));
        if (c) std::swap((*c)(i), (*c)(j));
      }
}

namespace {

// A value wider than its field (asterisks) or filling it (run into the one
// before) would not read back: said, and no file is written.
bool values_fit(const std::vector<std::string>& lines, size_t per_line) {
  std::string why;
  if (!tarquilgl::tqn_point_files::overflowing_value(lines, 0, {}, why, per_line)) return true;
  fail(why);
  return false;
}

}  // namespace

bool write_background_file(const pg::typebas& pattern, int nb) {
  auto lines = head_lines(pattern, "! position      background_value");
  for (int j = 1; j <= nb; ++j) lines.push_back(ff::write("(2F15.5)", {background_X(j), background_Y(j)}));
  if (!values_fit(lines, 2)) return false;
  return write_result("background.xy", std::move(lines), " Problem opening the 'background.xy' file",
                      " Problem writing in the 'background.xy' file: please check file properties !");
}

bool write_peak_file(const pg::typebas& pattern, int np) {
  auto lines = head_lines(pattern, "! peak_position   peak_intensity   background");
  for (int j = 1; j <= np; ++j)
    lines.push_back(ff::write("(3F15.5)", {peak_position(j), peak_intensity(j), peak_background(j)}));
  if (!values_fit(lines, 3)) return false;
  return write_result("peak.aps", std::move(lines),
                      " Problem opening the 'peak.aps' file: please check the file properties.",
                      " Problem writing in the 'peak.aps' file: please check file properties !");
}

void automatic_pkb_search(const pg::typebas& pattern, float xmin, float xmax, const std::string& mode, pkb_set& pkb) {
  err_points = false;
  err_mess_points.clear();
  free_lists(false);
  const bool background_mode = mode.substr(0, 10) == "background";
  // The window: consecutive points from the first at or above xmin while
  // they are not beyond xmax.
  const int npts = std::min(pattern.npts, static_cast<int>(std::min(pattern.x.size(), pattern.y.size())));
  int i1 = 1;
  while (i1 <= npts && pattern.x(i1) < xmin) ++i1;
  if (i1 > npts) i1 = 1;
  int m = 0;
  while (i1 + m <= npts && pattern.x(i1 + m) <= xmax) ++m;
  // Fewer than four points cannot give two background points; a window whose
  // x do not increase has no spline.
  if (m < 4 || !(pattern.x(i1 + m - 1) > pattern.x(i1))) {
    fail(too_few_background);
    return;
  }
  fv xw(m), yw(m);
  for (int i = 1; i <= m; ++i) xw(i) = pattern.x(i1 + i - 1), yw(i) = pattern.y(i1 + i - 1);
  // Resampling at half the mean step.
  const int ng = 2 * m - 1, n = ng - 1;
  fv d2(ng), xr(ng), yr(ng), d1(ng);
  mg::second_derivative(xw, yw, m, d2);
  const float h = ((xw(m) - xw(1)) / static_cast<float>(m - 1)) * 0.5f;
  ascending_spline window{xw, yw, d2, m};
  for (int k = 1; k <= n; ++k) {
    xr(k) = xw(1) + h * static_cast<float>(k - 1);
    yr(k) = window(xr(k));
  }
  xr(ng) = xw(m);
  yr(ng) = yw(m);
  mg::second_derivative(xr, yr, ng, d2);
  mg::first_derivative(xr, yr, n, d2, d1);
  mg::smoothing_proc(d1, n, iterations);
  const int nb_wanted = static_cast<int>(std::sqrt(static_cast<float>(m)));
  background_X.allocate(nb_wanted);
  background_Y.allocate(nb_wanted);
  const int nb = look_for_background(xw, yw, m, d1, nb_wanted);
  if (nb < 2) {
    fail(too_few_background);
    free_lists(false);
    return;
  }
  if (background_mode) {
    if (!write_background_file(pattern, nb)) {
      free_lists(false);
      return;
    }
    pkb.count = nb;
    pkb.x.assign(&background_X(1), &background_X(1) + nb);
    pkb.y.assign(&background_Y(1), &background_Y(1) + nb);
    return;
  }
  mg::smoothing_proc(d2, n, iterations);
  std::vector<peak> peaks =
      crystlib::derivative_peaks::look_for_peaks(xr, yr, d1, d2, n, background_X, nb, peak_threshold, shoulder_threshold);
  {
    // Sorted by position, the intensities following.
    const int np = static_cast<int>(peaks.size());
    fv pos(np), in(np);
    for (int j = 1; j <= np; ++j) pos(j) = peaks[static_cast<size_t>(j - 1)].position, in(j) = peaks[static_cast<size_t>(j - 1)].intensity;
    sort_by_increasing_order(pos, in, np);
    for (int j = 1; j <= np; ++j) peaks[static_cast<size_t>(j - 1)] = {pos(j), in(j), 0.0f};
  }
  if (!peaks.empty()) {
    background_peak(peaks, nb);
    verif_intensity(yr, xr, n, peaks);
    const int type = peak_type >= 2 && peak_type <= 4 ? peak_type : 1;
    if (type != 1 && x_is_two_theta(pattern)) search_doublets(peaks, doublet_ratio(type));
  }
  // No candidate at all, or none left after the checks: the search failed.
  if (peaks.empty()) {
    fail(no_peak);
    free_lists(false);
    return;
  }
  const int np = static_cast<int>(peaks.size());
  peak_position.allocate(np);
  peak_intensity.allocate(np);
  peak_background.allocate(np);
  for (int j = 1; j <= np; ++j) {
    const peak& p = peaks[static_cast<size_t>(j - 1)];
    peak_position(j) = p.position;
    peak_intensity(j) = p.intensity;
    peak_background(j) = p.background;
  }
  if (write_peak_file(pattern, np)) {
    pkb.count = np;
    pkb.x.assign(&peak_position(1), &peak_position(1) + np);
    pkb.y.assign(&peak_intensity(1), &peak_intensity(1) + np);
    pkb.bkg.assign(&peak_background(1), &peak_background(1) + np);
  }
  free_lists(false);
}

}  // namespace tarquilgl::search_points
