// Helpers of the plotter's dialogs: item access by number, the fields' texts
// and their free-format reads, the entry captions of the pattern lists and
// the modal show through the kit.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_dialogs.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"

namespace tarquil::dialogs::detail {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using namespace realwin;

inline dialog_item& item(items_t& it, int k) { return it[static_cast<std::size_t>(k - 1)]; }
inline bool ticked(items_t& it, int k) { return item(it, k).state != 0; }

// A real as the 16-character text of an edit field.
inline std::string field_text(float v) {
  std::string t;
  macros::transf_variable_text_formate(v, t);
  return t.substr(0, 16);
}
// A blank field gets a default text.
inline void default_text(items_t& it, int k, std::string_view text) {
  if (crystlib::trim(item(it, k).text).empty()) item(it, k).text = std::string(text);
}
inline bool blank(items_t& it, int k) { return crystlib::trim(item(it, k).text).empty(); }
// One value in free format; the status goes to ier (0: read).
template <class T>
bool read_field(items_t& it, int k, T& v) {
  T r{};
  tp::ier = ff::read(item(it, k).text, "*", {r}).iostat;
  if (tp::ier != 0) return false;
  v = r;
  return true;
}

// The caption of pattern i in the lists: its number in two columns, "- "
// and the file name without trailing blanks.
inline std::string entry_text(int i) {
  return ff::write("(I2)", {i}) + "- " + crystlib::trim(tp::data_file(i).name);
}

// The last ticked item among first..last, counted from 1; 0 when none.
inline int selected(items_t& it, int first, int last) {
  int s = 0;
  for (int k = first; k <= last; ++k)
    if (ticked(it, k)) s = k - first + 1;
  return s;
}

// Shows the dialog modally over the main window in the dialog font and keeps
// it as the one shown last; returns the closing code.
inline int show(items_t& it, std::string_view title, double width, double height = 0) {
  const int code = dialog_box(it, title, tp::main_window, 0.3, 0.3, width, height, tp::dialog_box_font);
  last_shown = {std::string(title), width, height, it};
  return code;
}

// A question between two radio buttons (the first selected at each call),
// OK and Cancel; returns the chosen one (0 or 1) with click_on_ok set, -1
// with it clear when not confirmed.
inline int two_choices(std::string_view title, std::string_view a, std::string_view b) {
  items_t items;
  set_dialog_item(items, 1, DLG_RADIO, a, {}, 1, 30, 10, 100, 10);
  set_dialog_item(items, 2, DLG_RADIO, b, {}, 0, 30, 20, 100, 10);
  set_dialog_item(items, 3, DLG_OK, "", {}, 0, 30, 50, 40, 14);
  set_dialog_item(items, 4, DLG_CANCEL, "", {}, 0, 80, 50, 40, 14);
  tp::click_on_ok = 0;
  if (show(items, title, 150, 70) != IDOK) return -1;
  tp::click_on_ok = 1;
  return items[1].state != 0 ? 1 : 0;
}

// Shows a list of n patterns (columns of 20) and resets the choice; false
// when not confirmed, every loaded pattern then counting as plotted.
inline bool pattern_list_ok(items_t& it, int n) {
  const int code = show(it, tarquil::tqr_file::column_patterns ? "Select columns to plot -" : "Select files to plot -",
                        200.0 * std::max(1, (n + 19) / 20));
  tp::nb_pattern_to_plot = 0;
  tp::select_files = false;
  if (code != IDOK) {
    tp::nb_pattern_to_plot = tp::Npat;
    return false;
  }
  tp::select_files = true;
  return true;
}

inline void log_line(std::string_view text) {
  if (tp::log_file) main_window::write_log_file(text);
}

}  // namespace tarquil::dialogs::detail
