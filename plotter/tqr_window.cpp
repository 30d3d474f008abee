// The main-window services of the pattern readers, on the kit's windows and
// dialogs.
#include "plotter/tqr_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs_detail.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_main_window.h"

namespace tarquil::tqr_window_services {

namespace tp = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;
using namespace realwin;

// The handle may outlive its window, hence the existence test. It is zeroed in either case, so a
// repeated call does nothing.
void destroy_reading_data_box() {
  if (tp::reading_data_box != 0 && window_exists(tp::reading_data_box)) destroy_window(tp::reading_data_box);
  tp::reading_data_box = 0;
}

// Only the start of `mode` is compared, so longer words beginning with "read" or "process" match
// too; anything else, even an empty mode, gets the combined text.
void create_reading_data_box(std::string_view mode) {
  // There is one handle for the box: an earlier window must go before the handle is overwritten,
  // or nothing could close it.
  destroy_reading_data_box();
  const std::string_view text = mode.substr(0, 4) == "read"      ? "Tarquil is reading the data"
                                : mode.substr(0, 7) == "process" ? "Processing data for plot. Please wait ..."
                                                                 : "Reading and process the data";
  tp::reading_data_box = create_window({.title = crystlib::rtrim(tp::file_name) + ":", .left = 0.4, .top = 0.5,
                                        .width = 0.2, .height = 0.08, .style = WS_SCROLL_TEXT,
                                        .parent = tp::main_window});
  write_scroll_line(tp::reading_data_box, text);
}

void dialog_box_select_files() {
  namespace dd = tarquil::dialogs::detail;
  const int n = std::min(tf::pattern_index + tf::extra_patterns, tp::Max_Patterns);
  // Both flags are cleared before the first possible return, so a refused or cancelled dialog
  // reads as not confirmed.
  tp::click_on_ok = 0;
  dialog_ok = false;
  // Each pattern takes two items and the buttons two more: 10 patterns need `dialog_rows` of at
  // least 22.
  if (tf::dialog_rows < 2 * n + 2 || tf::dialog_rows > 512) {
    tp::trash_box = message_box(" >> Allocation problem: dialog_item !", "Message");
    return;
  }
  std::vector<dialog_item> items;
  double x = 10, y = 10;
  for (int i = 1; i <= n; ++i) {
    // Columns 190 units apart in a dialog 200 units a column wide.
    x = 10 + 190.0 * ((i - 1) / 20);
    // Twenty rows fill a column, by integer division and remainder: pattern 25 lands in the second
    // column, fifth row, at x = 200, y = 50.
    y = 10 + 10.0 * ((i - 1) % 20);
    // Pattern i has its check box at item 2i−1, which is read back after OK, and its caption at
    // 2i.
    set_dialog_item(items, 2 * i - 1, DLG_CHECK, " ", {}, tp::trace_pattern(i) ? 1 : 0, x, y, 10, 10);
    set_dialog_item(items, 2 * i, DLG_STATIC, dd::entry_text(i), {}, 0, x + 10, y, 175, 10);
    // A name longer than its column is read whole in the tip.
    items[static_cast<size_t>(2 * i - 1)].tip = dd::entry_text(i);
  }
  // x and y still hold the last pattern's place, so the buttons sit below it; with no patterns
  // their starting values of 10 serve.
  set_dialog_item(items, 2 * n + 1, DLG_OK, "", {}, 0, x + 10, y + 15, 40, 14);
  set_dialog_item(items, 2 * n + 2, DLG_CANCEL, "", {}, 0, x + 60, y + 15, 40, 14);
  if (!dd::pattern_list_ok(items, n)) return;
  dialog_ok = true;
  tp::click_on_ok = 1;
  for (int i = 1; i <= n; ++i) {
    tp::trace_pattern(i) = dd::ticked(items, 2 * i - 1);
    // The count goes on from its value on entry: the first ticked slot becomes the one on screen
    // only if that value was 0.
    if (tp::trace_pattern(i) && ++tp::nb_pattern_to_plot == 1) tp::num_file_on_screen = i;
  }
}

namespace {
// A question between two radio buttons; dialog_ok follows the answer.
int two_choices(std::string_view title, std::string_view a, std::string_view b) {
  // A negative result means no answer was confirmed; 0 is the first choice and 1 the second.
  const int c = tarquil::dialogs::detail::two_choices(title, a, b);
  dialog_ok = c >= 0;
  return c;
}

// Reports a pattern that cannot join those loaded and clears `io_ok` for the reader to see.
// `dialog_ok` is left alone, so it stays true after a refusal.
void refuse_kind(const std::string& box, const std::string& log) {
  tp::trash_box = message_box(box, "Tarquil");
  if (tp::log_on) {
    main_window::write_log_file(log);
    main_window::write_log_file(" ");
  }
  tp::io_ok = false;
}
}  // namespace

// Without OK, `cps_mode` keeps the caller's value.
void dialog_box_cps(int& cps_mode) {
  const int c = two_choices(".UXD data:", "Countings", "Counts per second");
  if (c >= 0) cps_mode = c;
}

void instrm11_data_type(bool& normalised) {
  const int c = two_choices("INSTRM = 11 data file:", "normalised data", "raw un-normalised data");
  if (c >= 0) normalised = c == 0;
}

// The items are kept between calls and built only once, so the dialog reopens with the last choice
// selected.
void dialog_box_2theta_tof(std::optional<bool> tof) {
  std::vector<dialog_item>& items = tarquil::dialogs::kept.two_theta_tof;
  if (items.empty()) {
    set_dialog_item(items, 1, DLG_RADIO, "Constant Wavelength data", {}, 1, 10, 10, 150, 10);
    set_dialog_item(items, 2, DLG_RADIO, "Time of flight data", {}, 0, 10, 21, 150, 10);
    set_dialog_item(items, 3, DLG_OK, "", {}, 0, 60, 40, 40, 14);
  }
  // A hint from the file overrides the remembered choice; both states are set so that exactly one
  // button is on.
  if (tof) {
    items[0].state = *tof ? 0 : 1;
    items[1].state = *tof ? 1 : 0;
  }
  dialog_ok = tarquil::dialogs::detail::show(items, "      Type of GSAS data", 170) == IDOK;
  if (!dialog_ok) return;
  if (items[1].state == 0) {
    // The first pattern fixes the abscissa kind and later ones must match it. With `pattern_index`
    // 2 and time of flight loaded, choosing constant wavelength is refused and `x_is_tof` stays
    // true.
    if (tf::pattern_index != 1 && tp::x_is_tof) {
      refuse_kind("! Constant wavelength data can not be midex with time of flight data !",
                  " => ! Constant wavelength data cannot be mixed with time of flight data !");
      return;
    }
    tp::x_is_tof = false;
  } else {
    if (tf::pattern_index != 1 && !tp::x_is_tof) {
      refuse_kind("! Time of flight data cannot be mixed with constant wavelength data !",
                  " => ! Time of flight data cannot be mixed with constant wavelength data !");
      return;
    }
    tp::x_is_tof = true;
  }
}

}  // namespace tarquil::tqr_window_services
