// The background of the displayed pattern: the two commands of the
// background menu, the interpolation of the background points over the
// pattern's abscissae and the difference curve "data - background".
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/calc/tqr_search.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs_detail.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_math.h"

namespace tarquil::calc {

namespace tp = tarquil::tarquil_params;

namespace {

// Both colours keep red in the lowest byte: 32768 is 128 * 256, green at half strength, and
// 8388608 is 128 * 65536, blue at half strength.
constexpr int add_points_item = 410;  // "&Add peaks/background points"
constexpr int green = 32768, navy = 8388608;

// The automatic search in background mode, as both commands start it.
void automatic_background_points() {
  // Both flags are set before the search starts. The second one also tells
  // remove_background_contribution that the points came from the search and not from clicks.
  tp::background_search = true;
  tp::auto_background_search = true;
  automatic_search();
  if (tp::Npat == 2) redraw();
  realwin::update_menu_item(add_points_item, 0);
  log_line("   . automatic background points selection");
}

// The difference curve goes to the slot after the last pattern.
bool room_for_difference() {
  if (tp::Npat + 1 <= tp::MaxCourbes) return true;
  realwin::message_box(" No room for the curve data - background (" + std::to_string(tp::MaxCourbes) +
                           " patterns at most)",
                       "Tarquil", realwin::MB_ICONEXCLAMATION);
  return false;
}

// Gives the background curve and the difference curve the same line style, differing in colour,
// and switches their slot to displayed.
void curve_look(int q, int color) {
  tp::trace_pattern(q) = true;
  tp::set_pattern(q).color = color;
  tp::set_pattern(q).type = 5;
  tp::set_pattern(q).size = 0.0f;
  tp::set_pattern(q).style = 1;
  tp::data_file(q).format = 1;
}

}  // namespace

void background_type_box(int& kind) {
  const int c = dialogs::detail::two_choices("Select your background selection:", "automatic background",
                                             "select background points");
  // The zero-based choice becomes a kind of 1 or 2; a negative result leaves kind as it was, so
  // the previous selection is remembered.
  if (c >= 0) kind = c + 1;
}

void interpolation_type_box(int& kind) {
  const int c =
      dialogs::detail::two_choices("Select your interpolation type:", "Linear interpolation", "Spline interpolation");
  if (c >= 0) kind = c + 1;
}

// Starts a selection if no background point exists yet. The automatic way finishes here; the
// manual way just opens the clicking mode, and remove_background_contribution later collects the
// points.
void background_points_selection() {
  if (tp::BG_num != 0) return;
  background_type_box(background_kind);
  if (!tp::click_on_ok) return;
  if (background_kind == 1) {
    tp::peak_search = false;
    dialogs::dialog_box_background_threshold();
    if (!tp::click_on_ok) {
      // A cancelled threshold takes back the background mode, so no half-started search remains.
      tp::background_search = false;
      tp::auto_background_search = false;
      return;
    }
    automatic_background_points();
    return;
  }
  // The other mouse modes are switched off before create_Background goes on, so that the clicks go
  // to the background points.
  tp::select_points = false;
  tp::zelfit_calcul = false;
  tp::integration = false;
  tp::selected_points_number = 0;
  tp::zelfit_selected_point = 0;
  tp::create_Background = true;
  main_window::new_status();
  redraw();
  tp::peak_search = false;
  tp::background_search = true;
  tp::auto_background_search = false;
  log_line("   . background points selection");
}

// Chains the steps in a fixed order: obtain points, interpolate them into slot Npat, then subtract
// that slot from the data. Each step that fails or is cancelled ends the command.
void remove_background_contribution() {
  // Without points the automatic search is tried first; the second test catches a search that
  // found none.
  if (tp::BG_num == 0) automatic_background_points();
  if (tp::BG_num == 0) {
    realwin::message_box(" You have to select background points before !");
    return;
  }
  if (!tp::auto_background_search) {
    // Picked points: the list is rebuilt from the points pattern.
    tp::click_on_background_point = false;
    // The picked points sit in slot Npat, the same slot the interpolated curve will overwrite, so
    // they must be copied out first.
    const int q = tp::Npat;
    tp::background_X.allocate(tp::BG_num);
    tp::background_Y.allocate(tp::BG_num);
    for (int k = 1; k <= tp::BG_num; ++k) {
      tp::background_X(k) = tp::X(k, q);
      tp::background_Y(k) = tp::Y(k, q);
    }
    tp::zoom_Xmin = tp::Xmini;
    tp::zoom_Xmax = tp::Xmaxi;
    tp::zoom_Ymin = tp::Ymini;
    tp::zoom_Ymax = tp::Ymaxi;
    tp::zoom = false;
    tp::create_Background = false;
    main_window::general_status_bar();
  }
  if (!room_for_difference()) return;
  interpolation_type_box(interpolation_kind);
  if (!tp::click_on_ok) return;
  if (!interpolate_background_points(interpolation_kind)) return;
  if (!data_moins_background()) return;
  redraw();
  main_window::modification_menus();
}

namespace {

// Sorts the first BG_num background points by abscissa and merges points
// closer than 1.0e-6 (their mean value); BG_num becomes the count left.
void sort_background_points() {
  // The count is limited to the size of both arrays, so the loop can't read past the shorter one.
  int n = std::min({tp::BG_num, tp::background_X.size(), tp::background_Y.size()});
  if (n < 1) {
    tp::BG_num = 0;
    return;
  }
  math::classement_par_ordre_croissant(tp::background_X, tp::background_Y, n);
  // Compacts in place: kept never passes k, so no unread point is overwritten.
  int kept = 1, run = 1;
  for (int k = 2; k <= n; ++k) {
    if (std::fabs(tp::background_X(k) - tp::background_X(kept)) <= 1.0e-6f) {
      // Running mean of the values at one abscissa.
      ++run;
      // Values 10, 20 and 60 at one abscissa give 10, then 15, then 15 + 45 / 3 = 30, their mean,
      // without storing a sum.
      tp::background_Y(kept) += (tp::background_Y(k) - tp::background_Y(kept)) / float(run);
      continue;
    }
    ++kept;
    run = 1;
    tp::background_X(kept) = tp::background_X(k);
    tp::background_Y(kept) = tp::background_Y(k);
  }
  tp::BG_num = kept;
}

}  // namespace

// Fills slot Npat with the background at every abscissa of the displayed pattern. On success
// BG_num returns to 0, so the points are used up and a new selection can start; on failure no
// curve is written.
bool interpolate_background_points(int kind) {
  const int p = tp::num_file_on_screen, q = tp::Npat;
  sort_background_points();
  const int B = tp::BG_num;
  // q == p is refused because writing the background would overwrite the very data it is meant
  // for.
  if (B < 1 || p < 1 || q == p || q > tp::MaxCourbes) {
    realwin::message_box(" No background points to interpolate on the displayed pattern !", "Tarquil");
    return false;
  }
  const farray<float, 1>&b = tp::background_X, &v = tp::background_Y;
  const int N = tp::nombre_de_points(p);
  farray<float, 1> y2;
  // Second derivatives need at least two points; a single point gives a constant background for
  // either kind.
  if (kind == 2 && B >= 2) {
    y2.allocate(B);
    math::derivee_seconde(b, v, B, y2);
  }
  for (int i = 1; i <= N; ++i) {
    const float x = tp::X(i, p);
    float y;
    // Linear interpolation holds the end values flat outside the range of the points instead of
    // prolonging the end segments.
    if (B == 1 || (kind != 2 && x <= b(1))) {
      y = v(1);
    } else if (kind != 2 && x > b(B)) {
      y = v(B);
    } else if (kind != 2) {
      // The last background point below x opens the segment that holds it.
      int lo = 1, hi = B;
      // Keeps b(lo) < x <= b(hi) throughout. With points at 10, 20, 30, 40 and x = 25, lo becomes
      // 2, then hi becomes 3, and values 100 and 200 there give 150.
      while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (b(mid) < x ? lo : hi) = mid;
      }
      // The divisor can't be zero: sort_background_points has merged abscissae closer than 1.0e-6.
      y = v(lo) + (v(lo + 1) - v(lo)) * (x - b(lo)) / (b(lo + 1) - b(lo));
    } else {
      y = 0.0f;
      math::splint(b, v, B, y2, x, y);
    }
    tp::X(i, q) = x;
    tp::Y(i, q) = y;
  }
  if (kind == 2) {
    log_line("   . background points determination by Spline interpolation");
    tp::data_file(q).title = "background (spline interpol.)";
  } else {
    log_line("   . background points determination by linear interpolation");
    tp::data_file(q).title = "background (linear interpol.)";
  }
  tp::nombre_de_points(q) = N;
  curve_look(q, green);
  tp::BG_num = 0;
  return true;
}

// Must follow interpolate_background_points. The subtraction goes by index with no check of
// abscissae, relying on slot Npat having the same X values as the displayed pattern.
bool data_moins_background() {
  const int p = tp::num_file_on_screen, q = tp::Npat, r = tp::Npat + 1;
  if (!room_for_difference()) return false;
  tp::sup = 1;
  ++tp::nb_pattern_to_plot;
  for (int i = 1; i <= tp::nombre_de_points(p); ++i) {
    tp::X(i, r) = tp::X(i, p);
    tp::Y(i, r) = tp::Y(i, p) - tp::Y(i, q);
  }
  tp::nombre_de_points(r) = tp::nombre_de_points(p);
  tp::data_file(r).title = "data - background";
  curve_look(r, navy);
  tp::sup_comment = "! data - background";
  log_line("   . data - background calculation");
  return true;
}

}  // namespace tarquil::calc
