// The Plot-menu commands of the older plotter that lay out the patterns
// (focus, shifts, offsets, stacking order, hidden parts, error bars, the
// frame width steps, the reflexion choice) and the focus, shift and offset
// dialogs they open.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_commands.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file_scan.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_options.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_plot_files.h"

namespace tarquil::commands {

namespace tp = tarquil::tarquil_params;
namespace mw = tarquil::main_window;
namespace ff = crystlib::fortran_format;
using items_t = std::vector<realwin::dialog_item>;
using realwin::set_dialog_item;

namespace {

// A shift or offset no larger than this in magnitude counts as zero: it is not passed to the
// calculation and, for an offset, not added to the pattern's own sum.
constexpr float tolerance = 0.000001f;

void logl(const std::string& t) {
  if (tp::log_file) mw::write_log_file(t);
}

std::string value_text(float v) {
  std::string t;
  macros::transf_variable_text_formate(v, t);
  return t;
}

// The two rows of a numeric dialog: label, field; label, field; OK, Cancel.
items_t two_fields(const std::string& l1, float v1, const std::string& l2, float v2) {
  // Items are numbered from 1 but stored from 0, so the two fields, items 2 and 4, are it[1] and
  // it[3]. empty_to_zero and read_field rely on these positions.
  items_t it;
  set_dialog_item(it, 1, realwin::DLG_STATIC, l1, {}, 0, 5, 8, 90, 10);
  set_dialog_item(it, 2, realwin::DLG_EDIT, "", value_text(v1), 0, 100, 6, 70, 12);
  it[1].length = 16;
  set_dialog_item(it, 3, realwin::DLG_STATIC, l2, {}, 0, 5, 26, 90, 10);
  set_dialog_item(it, 4, realwin::DLG_EDIT, "", value_text(v2), 0, 100, 24, 70, 12);
  it[3].length = 16;
  set_dialog_item(it, 5, realwin::DLG_OK, "", {}, 0, 30, 46, 50, 14);
  set_dialog_item(it, 6, realwin::DLG_CANCEL, "", {}, 0, 100, 46, 50, 14);
  return it;
}

int show(items_t& it, std::string_view title) {
  return realwin::dialog_box(it, title, tp::main_window, 0.3, 0.3, 0, 0, tp::dialog_box_font);
}

// A field left blank counts as 0.0, so this has to run before read_field sees the text.
void empty_to_zero(items_t& it) {
  for (int k : {2, 4})
    if (crystlib::trim(it[static_cast<std::size_t>(k - 1)].text).empty()) it[static_cast<std::size_t>(k - 1)].text = "0.0";
}

// A free-format read of the field; false (the value left) when it fails.
bool read_field(const items_t& it, int item, float& v) {
  // The number is read into a local first, so a failed read leaves the caller's value untouched;
  // the status stays in tp::ier.
  float r = 0;
  tp::ier = ff::read(it[static_cast<std::size_t>(item - 1)].text, "*", {r}).iostat;
  if (tp::ier != 0) return false;
  v = r;
  return true;
}

// Ten columns with four decimals: 2.5 is logged as 2.5000 after four blanks.
std::string values_line(const char* axis, float a) { return ff::write("(a,f10.4)", {axis, a}); }
std::string values_line(const char* axis, float a, float b) { return ff::write("(a,2f10.4)", {axis, a, b}); }

// Highest pattern index in use, capped at the store's size: Npat 3 with sup 1 gives 4.
int last_slot() { return std::min(tp::Npat + tp::sup, tp::MaxCourbes); }

// Offsets: one dialog for all plotted patterns, or one a plotted pattern;
// the plot is redrawn when any of them was confirmed.
void offsets_command() {
  logl("> Shifts X and Y values for all the patterns");
  tp::click_on_ok = 0;
  bool applied = false;
  if (tp::nb_pattern_to_plot > 1) {
    tqr_options::dialog_box_same_for_all("offset value");
    if (tp::same_for_all) {
      // With same_for_all set the index selects nothing, so -1 only stands for "no single
      // pattern".
      dialog_box_offsets(-1);
      applied = tp::click_on_ok != 0;
    } else {
      for (int i = 1; i <= last_slot(); ++i) {
        if (!tp::trace_pattern(i)) continue;
        dialog_box_offsets(i);
        // Each dialog clears click_on_ok again, so the answers are gathered here: confirming
        // pattern 1 and cancelling pattern 2 still leads to a redraw. A cancel skips one pattern
        // and does not end the loop.
        applied = applied || tp::click_on_ok != 0;
      }
    }
  } else {
    // dialog_box_offsets tests this flag before its argument; left set from an earlier command, it
    // would send the offset to all plotted patterns.
    tp::same_for_all = false;
    dialog_box_offsets(tp::num_file_on_screen);
    applied = tp::click_on_ok != 0;
  }
  // The offset dialog does not draw, so several confirmed dialogs cost one redraw.
  if (applied) tqr_plot::dessin();
}

void frame_step(float step) {
  // The width stays within 0.2 to 0.8: a step of 0.01 from 0.795 stops at 0.8. The new width is
  // kept even when nothing is plotted.
  tp::frame_width_setting = std::clamp(tp::frame_width_setting + step, 0.2f, 0.8f);
  if (tp::nb_pattern_to_plot != 0) tqr_plot::dessin();
  else tqr_plot::warning_no_file();
}

}  // namespace

void dialog_box_focus() {
  const std::string l1 = "Xmin (" + crystlib::cut(crystlib::trim(value_text(tp::Xmini)), 26) + ") : ";
  const std::string l2 = "Xmax (" + crystlib::cut(crystlib::trim(value_text(tp::Xmaxi)), 26) + ") : ";
  items_t it = two_fields(l1, tp::zoom_Xmin, l2, tp::zoom_Xmax);
  const int code = show(it, "Select X plot extrema:");
  empty_to_zero(it);
  // Focus is dropped before the answer is tested, so Cancel switches it off while the zoom limits
  // keep their values.
  tp::focus = false;
  if (code != realwin::IDOK) return;
  tp::focus = true;
  if (!read_field(it, 2, tp::zoom_Xmin)) return;
  if (!read_field(it, 4, tp::zoom_Xmax)) return;
  macros::test_min_max(tp::zoom_Xmin, tp::zoom_Xmax, tp::zoom_Ymin, tp::zoom_Ymax);
  if (tp::prf_plot) calc::position_y3y4();
  tqr_plot::calcul_yextrema_range();
  logl(values_line("X:", tp::zoom_Xmin, tp::zoom_Xmax));
  tqr_plot::dessin();
}

void dialog_box_shifts() {
  items_t it = two_fields("X shift:", tp::shift_x, "Y shift:", tp::shift_y);
  if (show(it, "Enter X and Y shift values:") != realwin::IDOK) {
    // Cancel clears both flags, whereas a confirmed dialog only sets the flag of an axis whose
    // shift exceeds the tolerance.
    tp::shift_X_input = tp::shift_Y_input = false;
    return;
  }
  empty_to_zero(it);
  if (!read_field(it, 2, tp::shift_x)) return;
  if (!read_field(it, 4, tp::shift_y)) return;
  // The fields hold a step, not a position: confirming 0.5 twice leaves shift_x at 0.5 and brings
  // the total to 1.0.
  tp::total_shift_x += tp::shift_x;
  tp::total_shift_y += tp::shift_y;
  if (std::abs(tp::shift_x) > tolerance) {
    calc::shift_calc("X", tp::shift_x);
    tp::shift_X_input = true;
  }
  if (std::abs(tp::shift_y) > tolerance) {
    calc::shift_calc("Y", tp::shift_y);
    tp::shift_Y_input = true;
  }
  logl(values_line("X:", tp::shift_x));
  logl(values_line("Y:", tp::shift_y));
  tqr_plot::dessin();
}

void dialog_box_offsets(int pattern) {
  // The fields propose the last values read, so when patterns are handled one by one, each dialog
  // starts from those confirmed for the previous pattern.
  items_t it = two_fields("X offset: ", tp::offset_x, "Y offset: ", tp::offset_y);
  const bool all = tp::same_for_all;
  const std::string name = pattern >= 1 && pattern <= tp::data_file.size() ? crystlib::trim(tp::data_file(pattern).name) : "";
  const std::string title = all ? "Same offset values for all curves:" : ff::write("(i2)", {pattern}) + "- " + name;
  const int code = show(it, title);
  empty_to_zero(it);
  // This is the result the caller reads: it stays 0 on Cancel or an unreadable field and becomes 1
  // only at the end.
  tp::click_on_ok = 0;
  if (code != realwin::IDOK) return;
  if (!read_field(it, 2, tp::offset_x)) return;
  if (!read_field(it, 4, tp::offset_y)) return;
  // The totals grow once per confirmed dialog, however many patterns take the offset; sums per
  // pattern are kept in pattern_offsets.
  tp::total_offset_x += tp::offset_x;
  tp::total_offset_y += tp::offset_y;
  auto apply = [](int p) {
    if (std::abs(tp::offset_x) > tolerance) calc::offset_calc("X", tp::offset_x, p);
    if (std::abs(tp::offset_y) > tolerance) calc::offset_calc("Y", tp::offset_y, p);
    // Taken by reference so that the additions reach the shared record, which reset_all empties.
    // Two offsets of 0.5 on one pattern add up to 1.0 there.
    auto& o = plot_files::pattern_offsets[p];
    o.first += std::abs(tp::offset_x) > tolerance ? tp::offset_x : 0;
    o.second += std::abs(tp::offset_y) > tolerance ? tp::offset_y : 0;
  };
  if (all) {
    // Patterns not being plotted are passed over and keep their place.
    for (int i = 1; i <= last_slot(); ++i)
      if (tp::trace_pattern(i)) apply(i);
  } else if (pattern >= 1 && pattern <= last_slot()) {
    apply(pattern);
  }
  if (!all) logl(". " + title);
  logl(values_line("X:", tp::offset_x));
  logl(values_line("Y:", tp::offset_y));
  tp::click_on_ok = 1;
}

// Returns 1 for every id, including an unknown one, which is reported as not implemented.
int plot_command(int id) {
  switch (id) {
    case 201:
      logl("> Focus on plot:");
      if (tp::Npat == 0) tqr_plot::warning_no_file();
      else dialog_box_focus();
      break;
    case 203:
      logl("> Shifts X and Y values with respect to the first pattern");
      dialog_box_shifts();
      break;
    case 204: offsets_command(); break;
    case 2053:
      // The switch is flipped first, so the log line names the new state.
      tp::hidden_part = !tp::hidden_part;
      logl(tp::hidden_part ? "> Plot hidden parts" : "> Don't plot hidden parts");
      tqr_plot::dessin();
      break;
    case 2055:
      tp::plot_in_positive_order = !tp::plot_in_positive_order;
      logl(tp::plot_in_positive_order ? "> Change plot order: => positive order"
                                      : "> Change plot order: => negative order");
      tqr_plot::dessin();
      break;
    case 207:
      tp::trace_sigma = !tp::trace_sigma;
      logl(tp::trace_sigma ? "> Plot error barrs" : "> Don't plot error barrs");
      // The menu's check mark is set from the flag just flipped, keeping the two in step.
      realwin::update_menu_item(207, tp::trace_sigma ? realwin::MENU_CHECKED : 0);
      tqr_plot::dessin();
      break;
    case 208: frame_step(0.01f); break;
    case 209: frame_step(-0.01f); break;
    case 214:
      logl("> Select (hkl) reflexion:");
      tqr_file::select_hkl_reflexion();
      break;
    default: mw::report_not_implemented(); break;
  }
  return 1;
}

}  // namespace tarquil::commands
