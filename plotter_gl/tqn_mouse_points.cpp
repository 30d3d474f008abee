// The clicks of the calculation mode: the profile-fitting selection, the peak
// points and the background points.
#include <algorithm>

#include "crystlib/farray.h"
#include "crystlib/otl_io_mess.h"
#include "crystlib/otl_math_gen_basic.h"
#include "plotter_gl/tqn_mouse.h"
#include "plotter_gl/tqn_search_points.h"

namespace tarquilgl::tqn_mousebehavior {

namespace {
namespace pg = tqn_param_global;
namespace im = crystlib::io_messages;
using fv = crystlib::farray<float, 1>;
}  // namespace

// Each click advances one step: left limit, right limit, then centre and half-width point for each
// peak in turn. The first unset flag decides what a click means, so the order of the tests
// matters. A refused click clears its own flag again, and the next click repeats that step.
void point_fitting(float x, float y) {
  if (!pg::pfit_left.set) {
    pg::pfit_left = {x, y, true};
    return;
  }
  if (!pg::pfit_right.set) {
    pg::pfit_right = {x, y, true};
    // The negated test also refuses a right limit equal to the left one, so the interval has a
    // width above zero.
    if (!(x > pg::pfit_left.x)) {
      im::error_message("ERROR: The maximal X-value CANNOT\r       be lower than the minimal X-value");
      pg::pfit_right.set = false;
    }
    return;
  }
  for (int j = 0; j < pg::max_pfit_peaks; ++j) {
    pg::pfit_peak& p = pg::pfit_peaks[static_cast<size_t>(j)];
    if (!p.centre_set) {
      p.centre_x = x;
      p.top_y = y;
      p.centre_set = true;
      // Both limits count as inside the interval.
      if (!(pg::pfit_left.x <= x && x <= pg::pfit_right.x)) {
        im::error_message("ERROR: The point is out of\r        the selected interval");
        p.centre_set = false;
      }
      return;
    }
    if (!p.width_set) {
      p.half_x = x;
      p.half_y = y;
      p.width_set = true;
      if (y > p.top_y) {
        im::error_message("ERROR: The selection of FWHM is non consistent");
        p.width_set = false;
      }
      // The half-width point may be clicked on either side; one on the right is mirrored to the
      // left so that the width cannot come out negative. With the centre at 30 and a click at
      // 30.2, half_x becomes 29.8 and fwhm 0.4.
      if (p.half_x > p.centre_x) p.half_x = 2.0f * p.centre_x - p.half_x;
      p.fwhm = 2.0f * (p.centre_x - p.half_x);
      return;
    }
  }
  // Every peak of the selection is complete: the click is refused.
  im::error_message("ERROR: The limit number of peaks (20) has been attained!");
}

// Acts only when exactly one switch is on; with both or neither the click does nothing.
void background_insert_delete(float x, float y, int insert, int remove) {
  if (insert && !remove) {
    if (pg::back_count >= pg::max_back_points) {
      im::error_message("The limit number of background points has been attained!");
      return;
    }
    // The limit test above must come first, because the old count is the index written here.
    pg::back_points[static_cast<size_t>(pg::back_count++)] = {x, y};
    const int n = pg::back_count;
    fv bx(n), by(n);
    // The work arrays count from 1 and the point list from 0, hence the i - 1.
    for (int i = 1; i <= n; ++i) bx(i) = pg::back_points[static_cast<size_t>(i - 1)].x, by(i) = pg::back_points[static_cast<size_t>(i - 1)].y;
    search_points::sort_by_increasing_order(bx, by, n);
    for (int i = 1; i <= n; ++i) pg::back_points[static_cast<size_t>(i - 1)] = {bx(i), by(i)};
  } else if (remove && !insert) {
    // The tolerance is 1% of the plotted range on each axis, so it shrinks when zoomed in. For x
    // from 10 to 110, a click at 50 reaches points strictly between 49 and 51.
    const float tx = 0.01f * (pg::xplot_max - pg::xplot_min), ty = 0.01f * (pg::yplot_max - pg::yplot_min);
    for (int i = 0; i < pg::back_count; ++i) {
      const pg::xy_point& p = pg::back_points[static_cast<size_t>(i)];
      if (x - tx < p.x && p.x < x + tx && y - ty < p.y && p.y < y + ty) {
        // Closes the gap by moving the later points down one place, which keeps their order. Only
        // the first match goes, so overlapping points need one click each.
        std::copy(pg::back_points.begin() + i + 1, pg::back_points.begin() + pg::back_count, pg::back_points.begin() + i);
        --pg::back_count;
        return;
      }
    }
    im::error_message("No background point found in this position for removing");
  }
}

void peakdetection_insert_delete(float x, float y, int insert, int remove) {
  if (insert && !remove) {
    const int n = pg::peak_count;
    if (n >= pg::max_peak_points) {
      im::error_message("The limit number of peaks has been attained!");
      return;
    }
    std::vector<float> xs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) xs[static_cast<size_t>(i)] = pg::peak_points[static_cast<size_t>(i)].x;
    // The code below takes j as the position among the n existing peaks: 0 or less is before the
    // first, n or more after the last.
    const int j = crystlib::math_gen::locate_r(xs, n, x);
    // A peak inserted into an empty list has no neighbour to take a width from.
    float width = 0.0f;
    if (n > 0) {
      // Outside the list the end peak's width is taken, between two peaks their mean: with j = 1
      // and widths 0.2 and 0.4 the new peak gets 0.3.
      if (j <= 0) width = pg::peak_points[0].width;
      else if (j < n) width = 0.5f * (pg::peak_points[static_cast<size_t>(j - 1)].width + pg::peak_points[static_cast<size_t>(j)].width);
      else width = pg::peak_points[static_cast<size_t>(n - 1)].width;
    }
    pg::peak_points[static_cast<size_t>(n)] = {x, y, width};
    pg::peak_count = n + 1;
    fv px(n + 1), py(n + 1), pw(n + 1);
    for (int i = 1; i <= n + 1; ++i) {
      const pg::peak_point& p = pg::peak_points[static_cast<size_t>(i - 1)];
      px(i) = p.x, py(i) = p.intensity, pw(i) = p.width;
    }
    // The widths go along as a third array because each point is rebuilt from all three
    // afterwards.
    search_points::sort_by_increasing_order(px, py, n + 1, &pw);
    for (int i = 1; i <= n + 1; ++i) pg::peak_points[static_cast<size_t>(i - 1)] = {px(i), py(i), pw(i)};
  } else if (remove && !insert) {
    const float tx = 0.01f * (pg::xplot_max - pg::xplot_min);
    for (int i = 0; i < pg::peak_count; ++i) {
      const float px = pg::peak_points[static_cast<size_t>(i)].x;
      // Unlike background points, peaks are matched by x alone, so the click's height does not
      // matter.
      if (x - tx < px && px < x + tx) {
        std::copy(pg::peak_points.begin() + i + 1, pg::peak_points.begin() + pg::peak_count, pg::peak_points.begin() + i);
        --pg::peak_count;
        return;
      }
    }
    im::error_message("No peaks found in this position for removing");
  }
}

}  // namespace tarquilgl::tqn_mousebehavior
