// The single-crystal profile file of the engine: one row per reflection
// (sin(theta)/lambda, observed, calculated, two values not shown, h k l),
// shown in the plot type the user chooses, optionally sorted by abscissa.
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_detail.h"
#include "plotter/tqr_file_prf.h"
#include "plotter/tqr_window.h"

namespace tarquil::tqr_file {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
namespace tw = tarquil::tqr_window_services;
using namespace detail;

// The dialog opens with the current choices. Cancel returns before any of them is changed, and
// callers learn of it through tw::dialog_ok. Item n of the dialog is items[n - 1], so the indices
// below must follow the item numbers.
void select_plot_type() {
  using namespace realwin;
  std::vector<dialog_item> items;
  set_dialog_item(items, 1, DLG_RADIO, "F2calc = F2obs plot", {}, sc_f2calc_only ? 1 : 0, 10, 10, 180, 10);
  set_dialog_item(items, 2, DLG_RADIO, "Intensity = f(sinTheta/lambda) plot", {}, sc_f2_data ? 1 : 0, 10, 24, 180,
                  10);
  set_dialog_item(items, 3, DLG_RADIO, "Flipping ratio: I+/I-", {}, sc_flipping ? 1 : 0, 10, 38, 180, 10);
  set_dialog_item(items, 4, DLG_CHECK, "Sort data by increasing X values", {}, sc_sort ? 1 : 0, 10, 56, 180, 10);
  set_dialog_item(items, 5, DLG_OK, "OK", {}, 0, 20, 76, 50, 14);
  set_dialog_item(items, 6, DLG_CANCEL, "Cancel", {}, 0, 100, 76, 50, 14);
  tw::dialog_ok = dialog_box(items, "Select your plot type:", tp::main_window) == IDOK;
  if (!tw::dialog_ok) return;
  sc_f2calc_only = items[0].state != 0;
  sc_f2_data = items[1].state != 0;
  sc_flipping = items[2].state != 0;
  sc_sort = items[3].state != 0;
}

namespace {

// Sorts row numbers instead of rows: abscissae 0.3, 0.1, 0.2 give the order 2, 3, 1. Rows of equal
// abscissa keep their file order.
void sort_single_crystal_data() {
  const int n = tp::nombre_de_points(1);
  std::vector<int> order(static_cast<std::size_t>(std::max(n, 0)));
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [](int a, int b) { return tp::X(a, 1) < tp::X(b, 1); });
  std::vector<float> x, y1, y2;
  std::vector<std::string> h;
  std::vector<int> ph;
  // The rows are copied out in full first; writing them back directly would overwrite rows still
  // to be moved.
  for (int i : order) {
    x.push_back(tp::X(i, 1));
    y1.push_back(tp::Y(i, 1));
    y2.push_back(tp::Y(i, 2));
    h.push_back(tp::hkl(i));
    ph.push_back(tp::num_phase(i));
  }
  for (int i = 1; i <= n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    tp::X(i, 1) = tp::X(i, 2) = tp::X(i, 3) = x[k];
    tp::Y(i, 1) = y1[k];
    tp::Y(i, 2) = y2[k];
    tp::hkl(i) = h[k];
    tp::num_phase(i) = ph[k];
  }
}

}  // namespace

void lecture_fichier_prf_cristal() {
  select_plot_type();
  if (!tw::dialog_ok) {
    pattern_index = 0;
    return;
  }
  tp::NPHASE = 1;
  if (!sc_f2_data && !sc_flipping && !sc_f2calc_only) return;
  // The flipping-ratio plot has the row number as abscissa, unless the intensity plot is chosen as
  // well, which takes precedence.
  const bool against_number = !sc_f2_data && sc_flipping;
  // Each row is also a reflection of the list.
  const int limit = std::min(tp::MaxPoints, tp::MaxRefl);
  int n = 0;
  std::string line;
  tp::io_ok = true;
  while (next_line(line)) {
    if (trimmed(line).empty()) continue;
    // Tested only once a further non-blank row has been found, so a file that fills the store
    // exactly, even with blank lines after it, gives no warning.
    if (n == limit) {
      increase_maxpoints();
      break;
    }
    float s = 0, fo = 0, fc = 0, a = 0, b = 0;
    int h = 0, k = 0, l = 0;
    if (ff::read(line, "(F12.5,4F12.2,3I4)", {s, fo, fc, a, b, h, k, l}).iostat > 0) {
      tp::io_ok = false;
      realwin::message_box("! Problem !", data_place());
      log_lines(" => Problem to read PRF file for single crystal data");
      return;
    }
    // Counted only after the row has been read, so n is both the number of good rows and the index
    // of the current one.
    ++n;
    if (sc_f2_data || sc_flipping) {
      const float x = against_number ? static_cast<float>(n) : s;
      tp::X(n, 1) = tp::X(n, 2) = tp::X(n, 3) = tp::X(n, 4) = x;
      tp::Y(n, 1) = fo;
      tp::Y(n, 2) = fc;
    } else {
      // In the F2calc = F2obs plot the observed value is the abscissa and the calculated one the
      // ordinate, so slot 1 alone is filled and only its count is set below.
      tp::X(n, 1) = fo;
      tp::Y(n, 1) = fc;
    }
    set_hkl_label(n, h, k, l);
    tp::num_phase(n) = 1;
  }
  if (sc_f2_data || sc_flipping) {
    for (int j = 1; j <= 4; ++j) tp::nombre_de_points(j) = n;
  } else {
    tp::nombre_de_points(1) = n;
  }
  // Must follow the counts, since the sort takes its number of rows from slot 1. Row-number
  // abscissae already increase, so sorting leaves them in place.
  if (sc_sort) sort_single_crystal_data();
  tp::x_is_2theta = false;
  tp::io_ok = true;
}

}  // namespace tarquil::tqr_file
