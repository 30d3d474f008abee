// The look of tarquil's plot: Options commands and the look dialogs.
#include "plotter/tqr_options.h"

#include <algorithm>
#include <string>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_commands.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"

namespace tarquil::tqr_options {

namespace tp = tarquil::tarquil_params;
namespace mw = tarquil::main_window;
namespace ff = crystlib::fortran_format;
using realwin::set_dialog_item;
using items_t = std::vector<realwin::dialog_item>;
using tqr_plot::dessin;
using tqr_plot::pattern_record;

namespace {

// Does nothing while tp::log_file is off, so callers log without testing it. The text is still
// built before the call, which costs something in the longer loops.
void logl(const std::string& t) {
  if (tp::log_file) mw::write_log_file(t);
}

// Keeps the first n characters; a shorter text comes back as it is, without padding.
std::string cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}
// The result has exactly n characters, so the log columns line up: pad("Cross", 16) gives the 5
// letters and 11 blanks. The cut must come first, for resize alone would not show that long names
// lose their end.
std::string pad(std::string s, size_t n) {
  s = cut(std::move(s), n);
  s.resize(n, ' ');
  return s;
}

// Highest slot number in use, counted from 1: the Npat patterns plus tp::sup further slots, held
// to tp::MaxCourbes. When both counts are 0 it is 0 and the loops built on it do not run.
int last_slot() { return std::min(tp::Npat + tp::sup, tp::MaxCourbes); }
template <class F>
void each_plotted(F f) {
  // Slots are visited in ascending order and the trace flag is read just before f is called, so f
  // receives plotted slots only.
  for (int i = 1; i <= last_slot(); ++i)
    if (tp::trace_pattern(i)) f(i);
}
int first_plotted() {
  for (int i = 1; i <= last_slot(); ++i)
    if (tp::trace_pattern(i)) return i;
  // Slots count from 1, so 0 can stand for "nothing plotted"; per_pattern tests it that way before
  // it opens a dialog.
  return 0;
}

// A number outside data_file gives an empty name instead of an out-of-range access. This matters
// because the loops go up to last_slot(), which adds tp::sup to the number of patterns.
std::string file_of(int n) { return n >= 1 && n <= tp::data_file.size() ? crystlib::trim(tp::data_file(n).name) : ""; }
// The pattern's number in 2 columns, "- " and its file name.
std::string pattern_title(int n) { return cut(ff::write("(i2)", {n}) + "- " + file_of(n), 128); }

// A free-format read of one value; an empty text is taken as `empty`.
template <class T>
bool read_value(items_t& it, int item, const char* empty, T& v) {
  // Dialog items are numbered from 1 and the vector from 0, hence item - 1. The text is taken by
  // reference, so a blank replaced by `empty` stays replaced in the dialog item too, which shows
  // again if the items are static.
  std::string& t = it[static_cast<size_t>(item - 1)].text;
  if (crystlib::trim(t).empty()) t = empty;
  // The number is read into r and copied to v after the status is known, so a text that cannot be
  // read leaves the caller's value alone.
  T r{};
  // The status also stays in the shared tp::ier, where the next read overwrites it.
  tp::ier = ff::read(t, "*", {r}).iostat;
  if (tp::ier != 0) return false;
  v = r;
  return true;
}

std::string value_text(float v) {
  std::string t;
  macros::transf_variable_text_formate(v, t);
  return t;
}

// A negative font, the default, means tp::dialog_box_font; 0 and above go through unchanged.
// Callers compare the result with IDOK and treat any other code as a cancel.
int dialog(items_t& it, std::string_view title, int font = -1) {
  return realwin::dialog_box(it, title, tp::main_window, 0.3, 0.3, 0, 0, font < 0 ? tp::dialog_box_font : font);
}

// The selected radio among items first..last: its index from 0, or -1.
int selected_radio(const items_t& it, int first, int last) {
  // Item numbers count from 1. With first = 2 and last = 7, a state set on item 4 is found at
  // it[3] and returns 2, which is the index of "Dashed line" in style_captions.
  for (int k = first; k <= last; ++k)
    if (it[static_cast<size_t>(k - 1)].state) return k - first;
  // No radio is on. Callers test for a negative result and then keep the earlier choice, so -1
  // must not be stored as a code.
  return -1;
}

// The position in this table is the style code kept in pattern_record(n).style, 0 to 5. Changing
// the order changes what the codes already stored are called.
const char* const style_captions[6] = {"Non-continuous line", "Continuous line", "Dashed line",
                                       "Dotted line",         "Histogram",       "Filled area"};
// Marker codes start at 1, unlike style codes: type 4 is marker_captions[3], "Circle". Any lookup
// has to subtract 1 and check the range first.
const char* const marker_captions[8] = {"Plus sign", "Cross",  "Star",          "Circle",
                                        "Filled Circle", "Square", "Filled square", "Vertical bar"};
// The last choices made for all curves together. They outlive the dialogs and are applied again
// when the common dialog is confirmed with no radio on. A marker of 0 matches no caption and is
// logged as blanks.
int last_common_style = 0, last_common_marker = 0;

// The log line of a pattern: 8 blanks, its number in 3 columns, a blank, the file name in 24 columns.
std::string pattern_log_head(int i) { return "        " + ff::write("(i3)", {i}) + " " + pad(file_of(i), 24); }

// The per-pattern command frame: the question, then one dialog or one per plotted pattern.
void per_pattern(const char* word, void (*d)(int), bool& flag) {
  // Cleared first because dialog_box_same_for_all leaves it alone on Cancel and is not shown at
  // all for a single pattern. In both cases the one-dialog-per-pattern branch follows.
  tp::same_for_all = false;
  if (tp::nb_pattern_to_plot > 1) dialog_box_same_for_all(word);
  if (tp::same_for_all) {
    // In the common case the first plotted pattern only serves as the dialog's argument; the
    // dialog itself sees same_for_all and writes to all plotted patterns.
    if (const int n = first_plotted()) d(n);
  } else {
    // With nothing plotted no dialog runs to reset the flag, so a true value left by an earlier
    // command would otherwise cause a redraw.
    flag = false;
    each_plotted([&](int i) { d(i); });
  }
  // flag refers to the same tp::modif_ variable that d sets, so it is read after the dialogs are
  // done, and the plot is drawn once at the end, not after each dialog.
  if (flag) dessin();
}

// The colour commands of the window, its text, the plot area and the frame.
void colour_command(const char* title, int& target, bool brush, bool window) {
  // The current colour is offered as the starting one. A negative answer means that none was
  // chosen, and target then keeps its value.
  tp::selected_color = realwin::choose_color(title, target);
  if (tp::selected_color < 0) return;
  target = tp::selected_color;
  // The new colour must be in target before this line: for the background command target is
  // tp::back_screen_color itself, and the brush is made from it.
  if (brush) mw::introduction_brush = realwin::create_brush(tp::back_screen_color);
  if (window) {
    realwin::redefine_window(tp::main_window, tp::back_screen_color, mw::introduction_proc);
    realwin::update_window(tp::main_window);
  }
  // Without patterns there is no plot to redraw; the new colour is stored all the same and serves
  // the next drawing.
  if (tp::Npat != 0) dessin();
}

}  // namespace

// ---------------------------------------------------------------- pattern appearance

void dialog_box_same_for_all(std::string_view word) {
  const std::string w = crystlib::trim(word);
  items_t it;
  // Captions are held to 32 characters. "pen width" gives "same pen width for all files", 28
  // characters, which fits whole; a long word is cut to 27 first and pushes out the ending.
  set_dialog_item(it, 1, realwin::DLG_RADIO, cut("same " + cut(w, 27) + " for all files", 32), {}, 1, 0, 0, 125);
  // The fixed part has 14 characters and the word at most 18, so this caption reaches 32 at most
  // and its outer cut changes nothing.
  set_dialog_item(it, 2, realwin::DLG_RADIO, cut("one file, one " + cut(w, 18), 32), {}, 0, 0, 0, 125);
  set_dialog_item(it, 3, realwin::DLG_OK, "");
  set_dialog_item(it, 4, realwin::DLG_CANCEL, "");
  it[0].group = it[1].group = 1;
  tp::click_on_ok = 0;
  // On Cancel tp::same_for_all keeps the caller's value, so callers set it to false before the
  // call.
  if (dialog(it, cut("Select " + w, 32)) != realwin::IDOK) return;
  tp::click_on_ok = 1;
  // The two radios share one group, so the state of the first is enough to tell the answer.
  tp::same_for_all = it[0].state != 0;
}

// The opening choice is that of pattern n. What is confirmed goes to all plotted patterns when
// tp::same_for_all is set, and to n alone otherwise.
void dialog_box_select_style(int n) {
  items_t it;
  // The group holds its six radio buttons.
  set_dialog_item(it, 1, realwin::DLG_GROUP, "Select pattern style:", {}, 0, 5, 10, 100, 84);
  it[0].font = tp::bold_font;
  const int code = pattern_record(n).style;
  // Item 1 is the group box, so style code k - 1 sits at item k + 1, which is it[k]. The rows are
  // 11 units apart from y = 21: the sixth stands at 76, inside the box that ends at 94.
  for (int k = 1; k <= 6; ++k) {
    set_dialog_item(it, k + 1, realwin::DLG_RADIO, style_captions[k - 1], {}, code == k - 1, 10, 21 + 11 * (k - 1), 90);
    it[static_cast<size_t>(k)].group = 1;
  }
  set_dialog_item(it, 8, realwin::DLG_OK, "", {}, 0, 5, 98);
  set_dialog_item(it, 9, realwin::DLG_CANCEL, "", {}, 0, 55, 98);
  // Cleared before the dialog opens, so that the early return on Cancel tells per_pattern that
  // this pattern did not change.
  tp::modif_pattern_style = false;
  if (dialog(it, tp::same_for_all ? "Same style for all curves" : pattern_title(n)) != realwin::IDOK) return;
  tp::modif_pattern_style = true;
  // Items 2 to 7 are the radios in caption order, so the index found is the style code with no
  // shift.
  const int chosen = selected_radio(it, 2, 7);
  if (tp::same_for_all) {
    if (chosen >= 0) last_common_style = chosen;
    each_plotted([&](int i) { pattern_record(i).style = last_common_style; });
  } else if (chosen >= 0) {
    pattern_record(n).style = chosen;
  }
  // The log lists all slots in use, plotted or not, and not just those changed here.
  for (int i = 1; i <= last_slot(); ++i) {
    const int s = pattern_record(i).style;
    // The range test keeps a code outside 0 to 5 from indexing past the captions; such a pattern
    // is logged with 24 blanks.
    logl(pattern_log_head(i) + pad(s >= 0 && s <= 5 ? style_captions[s] : "", 24));
  }
}

void dialog_box_select_pen_width(int n) {
  items_t it;
  set_dialog_item(it, 1, realwin::DLG_STATIC, "Select pen width:", {}, 0, 5, 10, 100);
  it[0].font = tp::bold_font;
  set_dialog_item(it, 2, realwin::DLG_INT_EDIT, "", "1", 0, 30, 21, 25);
  it[1].ivalue = 1;
  it[1].imin = 1;
  it[1].imax = 5;
  set_dialog_item(it, 3, realwin::DLG_OK, "", {}, 0, 5, 43);
  set_dialog_item(it, 4, realwin::DLG_CANCEL, "", {}, 0, 55, 43);
  tp::modif_pattern_pen_width = false;
  const bool all = tp::same_for_all;
  const int code = dialog(it, all ? "For all curves:" : pattern_title(n));
  if (all && crystlib::trim(it[1].text).empty()) it[1].text = "0";
  if (code != realwin::IDOK) return;
  tp::modif_pattern_pen_width = true;
  int w = 0;
  // The width is read into a local first, so an unreadable one returns before any pattern is
  // changed.
  if (!read_value(it, 2, "", w)) return;
  if (all) {
    each_plotted([&](int i) { pattern_record(i).pen_width = w; });
    // The common width is remembered on its own as well as in the patterns.
    tp::common_pen_width = w;
  } else {
    pattern_record(n).pen_width = w;
  }
  // In the common case n is the first plotted pattern, so the width logged is the one all plotted
  // patterns have just received.
  logl("          " + ff::write("(i3)", {n}) + file_of(n) + ff::write("(i3)", {pattern_record(n).pen_width}));
}

void dialog_box_select_marker(int n) {
  items_t it;
  // The group holds its eight radio buttons.
  set_dialog_item(it, 1, realwin::DLG_GROUP, "Select type of marker:", {}, 0, 5, 10, 100, 106);
  it[0].font = tp::bold_font;
  const tp::pattern_features& r = pattern_record(n);
  // Marker codes count from 1, so the radio for type k is item k + 1, at it[k]. A pattern whose
  // type is 0 opens with no radio on.
  for (int k = 1; k <= 8; ++k) {
    set_dialog_item(it, k + 1, realwin::DLG_RADIO, marker_captions[k - 1], {}, r.type == k, 10, 21 + 11 * (k - 1), 90);
    it[static_cast<size_t>(k)].group = 1;
  }
  set_dialog_item(it, 10, realwin::DLG_STATIC, "Select size of marker:", {}, 0, 5, 120, 100);
  it[9].font = tp::bold_font;
  set_dialog_item(it, 11, realwin::DLG_REAL_EDIT, "", value_text(r.size), 0, 5, 131, 25);
  // The field carries its value twice, as text and as a number, and both start from the size of
  // pattern n. The text is what read_value takes back afterwards.
  it[10].rvalue = r.size;
  it[10].rmin = 0;
  it[10].rmax = 5;
  it[10].rstep = 0.5;
  set_dialog_item(it, 12, realwin::DLG_OK, "", {}, 0, 5, 153);
  set_dialog_item(it, 13, realwin::DLG_CANCEL, "", {}, 0, 55, 153);
  const bool all = tp::same_for_all;
  const int code = all ? dialog(it, "Same marker for all curves") : dialog(it, pattern_title(n), 0);
  tp::modif_pattern_marker = false;
  if (all && crystlib::trim(it[10].text).empty()) it[10].text = "0";
  if (code != realwin::IDOK) return;
  tp::modif_pattern_marker = true;
  // Items 2 to 9 are the radios. The index found counts from 0 and the codes from 1, so 1 is added
  // on storing: item 5 gives 3, stored as type 4, "Circle".
  const int chosen = selected_radio(it, 2, 9);
  float size = 0;
  if (all) {
    if (chosen >= 0) last_common_marker = chosen + 1;
    // The size is read before the loop below, so an unreadable one leaves the type and size of all
    // patterns as they were.
    if (!read_value(it, 11, "", size)) return;
    each_plotted([&](int i) {
      pattern_record(i).type = last_common_marker;
      pattern_record(i).size = size;
    });
  } else {
    if (chosen >= 0) pattern_record(n).type = chosen + 1;
    if (!read_value(it, 11, "", size)) return;
    pattern_record(n).size = size;
  }
  for (int i = 1; i <= last_slot(); ++i) {
    const tp::pattern_features& p = pattern_record(i);
    // Types outside 1 to 8 are logged as 16 blanks, which also keeps the index within
    // marker_captions.
    logl(pattern_log_head(i) + pad(p.type >= 1 && p.type <= 8 ? marker_captions[p.type - 1] : "", 16) + "   " +
         ff::write("(f4.0)", {p.size}));
  }
}

namespace {

// Handles both cases itself: one colour box for all plotted patterns, or one box for each in turn.
// The result is left in tp::modif_pattern_color, and the caller does the redraw.
void change_pattern_color() {
  tp::modif_pattern_color = false;
  if (tp::same_for_all) {
    const int c = realwin::choose_color("Select color for all curves");
    if (c < 0) return;
    tp::modif_pattern_color = true;
    each_plotted([&](int i) { pattern_record(i).color = c; });
    tp::common_color = c;
    return;
  }
  each_plotted([&](int i) {
    const int c = realwin::choose_color(pattern_title(i), pattern_record(i).color);
    // Leaves the lambda and not the loop: a cancelled pattern keeps its colour and the next one is
    // still offered. The flag stays true once one colour has been confirmed.
    if (c < 0) return;
    tp::modif_pattern_color = true;
    pattern_record(i).color = c;
  });
}

}  // namespace

// ---------------------------------------------------------------- frame, graduations, grid

int horiz_scroll_proc(int dialog, items_t& items, int k) {
  // k is the number of the scroll bar's item, counted from 1. The upper test is strict because the
  // value shown beside the bar is item k + 1, and that must exist too.
  if (k < 1 || k >= static_cast<int>(items.size())) return 1;
  // Relies on the layout made by scroll_row, where the value follows its bar. For row 2, k is 5:
  // the position is read from it[4] and written to the caption of it[5].
  items[static_cast<size_t>(k)].caption = ff::write("(i4)", {items[static_cast<size_t>(k - 1)].ivalue});
  realwin::update_dialog_item(dialog, items, k + 1);
  realwin::update_dialog_item(dialog, items, k);
  return 1;
}

namespace {
// A scroll-bar row at items 3r-2 .. 3r.
// The captions are 102 units wide, so that "Number of major X intervals:" is
// whole; the scroll bar and the value stand right of them.
void scroll_row(items_t& it, int r, const char* caption, int y, int value, int max) {
  // A row takes three consecutive items: caption, bar, value. Row 2 is items 4, 5 and 6.
  // horiz_scroll_proc and scroll_value both depend on this order.
  set_dialog_item(it, 3 * r - 2, realwin::DLG_STATIC, caption, {}, 0, 5, y, 102);
  set_dialog_item(it, 3 * r - 1, realwin::DLG_SCROLL, "", std::to_string(value), 0, 107, y, 50);
  // The reference is good only until the next set_dialog_item, which may grow the vector and move
  // its elements. All settings of the bar are therefore made before the value item is added.
  realwin::dialog_item& s = it[static_cast<size_t>(3 * r - 2)];
  s.ivalue = value;
  s.imin = 0;
  s.imax = max;
  s.istep = 1;
  s.callback = horiz_scroll_proc;
  set_dialog_item(it, 3 * r, realwin::DLG_STATIC, value_text(static_cast<float>(value)), {}, 0, 162, y, 15);
}
// Index 3r - 2 is item 3r - 1, the bar of row r; it has to follow any change of layout in
// scroll_row.
int scroll_value(const items_t& it, int r) { return it[static_cast<size_t>(3 * r - 2)].ivalue; }
}  // namespace

void dialog_box_frame_width() {
  items_t it;
  set_dialog_item(it, 1, realwin::DLG_STATIC, "Frame width [0.2-0.8]:", {}, 0, 10, 10, 70);
  it[0].font = tp::bold_font;
  set_dialog_item(it, 2, realwin::DLG_REAL_EDIT, "", ff::write("(F4.2)", {tp::cadre.largeur}), 0, 100, 10, 30);
  it[1].rvalue = tp::cadre.largeur;
  it[1].rmin = 0.2;
  it[1].rmax = 0.8;
  it[1].rstep = 0.01;
  set_dialog_item(it, 3, realwin::DLG_OK, "", {}, 0, 25, 34);
  set_dialog_item(it, 4, realwin::DLG_CANCEL, "", {}, 0, 75, 34);
  const int code = dialog(it, "Frame width:");
  // A blank counts as 0.0, which can be read but lies below 0.2, so the width set before is kept.
  if (crystlib::trim(it[1].text).empty()) it[1].text = "0.0";
  // Cleared after the dialog has returned, so an unreadable width leaves it at 0 and the caller
  // does not redraw.
  tp::click_on_ok = 0;
  if (code == realwin::IDOK) {
    float w = 0;
    if (!read_value(it, 2, "0.0", w)) return;
    // The range is checked again on the value read, both ends included: 0.8 is taken and 0.85 is
    // not.
    if (w >= 0.2f && w <= 0.8f) tp::frame_width_setting = w;
    tp::click_on_ok = 1;
  }
  logl("     . frame width = " + ff::write("(f6.3)", {tp::frame_width_setting}));
}

// The dialog's captions, the log captions and the pointers to the settings are parallel arrays:
// one index names the same quantity in all three. A setting that is added or moved must change in
// each of them, and the item numbers after the rows must shift as well.
void dialog_box_frame_features() {
  static const char* captions[9] = {"Frame line thickness:",  "Major X tics thickness:", "Major Y tics thickness:",
                                    "Minor X tics thickness:", "Minor Y tics thickness:", "Major X tics length:",
                                    "Major Y tics length:",    "Minor X tics length:",    "Minor Y tics length:"};
  static const char* log_captions[9] = {"Frame line thickness   : ", "Major X tics thickness : ",
                                        "Major Y tics thickness : ", "Minor X tics thickness : ",
                                        "Minor Y tics thickness : ", "Major X tics length    : ",
                                        "Major Y tics length    : ", "Minor X tics length    : ",
                                        "Minor Y tics length    : "};
  // Pointers to the settings themselves, so one loop can fill the dialog from them and another
  // store the answers back.
  int* values[9] = {&tp::frame_line_thickness,     &tp::major_X_tics.thickness, &tp::major_Y_tics.thickness,
                    &tp::minor_X_tics.thickness,   &tp::minor_Y_tics.thickness, &tp::major_X_tics.length,
                    &tp::major_Y_tics.length,      &tp::minor_X_tics.length,    &tp::minor_Y_tics.length};
  bool* sides[4] = {&tp::X_line_down, &tp::X_line_up, &tp::Y_line_left, &tp::Y_line_right};
  static const char* side_captions[4] = {"Draw down X line", "Draw up X line", "Draw left Y line", "Draw right Y line"};
  static const char* side_logs[4] = {"Draw down  X line    : ", "Draw up    X line    : ", "Draw left  Y line    : ",
                                     "Draw right Y line    : "};
  items_t it;
  // Nine rows of three take items 1 to 27, hence the check boxes at 28 to 31 and the buttons at 32
  // and 33. The ninth row stands at y = 98, above the first check box at 120.
  for (int r = 1; r <= 9; ++r) scroll_row(it, r, captions[r - 1], 10 + 11 * (r - 1), *values[r - 1], 9);
  for (int k = 0; k < 4; ++k)
    set_dialog_item(it, 28 + k, realwin::DLG_CHECK, side_captions[k], {}, *sides[k] ? 1 : 0, 5, 120 + 11 * k, 150);
  set_dialog_item(it, 32, realwin::DLG_OK, "", {}, 0, 25, 175);
  set_dialog_item(it, 33, realwin::DLG_CANCEL, "", {}, 0, 75, 175);
  const int code = dialog(it, "Select frame features:");
  tp::click_on_ok = 0;
  if (code == realwin::IDOK) {
    tp::click_on_ok = 1;
    // The settings change only here, after OK; until then the bars move values held in the items.
    for (int r = 1; r <= 9; ++r) *values[r - 1] = scroll_value(it, r);
    // Check box k is item 28 + k, which is index 27 + k.
    for (int k = 0; k < 4; ++k) *sides[k] = it[static_cast<size_t>(27 + k)].state != 0;
  }
  // Spares the formatting of the lines below when there is no log. After a cancel the lines are
  // still written, with the settings as they stand.
  if (!tp::log_file) return;
  logl("> New frame features:");
  for (int r = 0; r < 9; ++r) logl(std::string("     ") + log_captions[r] + ff::write("(i4)", {*values[r]}));
  for (int k = 0; k < 4; ++k) logl(std::string("     ") + side_logs[k] + (*sides[k] ? "yes" : "no "));
}

void dialog_box_graduations() {
  items_t it;
  // A major count of 0 stands for automatic graduations, so the bar opens at 0 when the axis is
  // automatic, whatever count grad_X.nb holds.
  scroll_row(it, 1, "Number of major X intervals:", 10, tp::grad_auto_X ? 0 : tp::grad_X.nb, 10);
  scroll_row(it, 2, "Number of major Y intervals:", 21, tp::grad_auto_Y ? 0 : tp::grad_Y.nb, 10);
  scroll_row(it, 3, "Number of minor X intervals:", 32, tp::X_tics_number, 10);
  scroll_row(it, 4, "Number of minor Y intervals:", 43, tp::Y_tics_number, 10);
  set_dialog_item(it, 13, realwin::DLG_OK, "", {}, 0, 25, 65);
  set_dialog_item(it, 14, realwin::DLG_CANCEL, "", {}, 0, 75, 65);
  if (dialog(it, "Select numbers of X and Y graduations:") == realwin::IDOK) {
    tp::grad_X.nb = scroll_value(it, 1);
    tp::grad_Y.nb = scroll_value(it, 2);
    tp::X_tics_number = scroll_value(it, 3);
    tp::Y_tics_number = scroll_value(it, 4);
    // The reverse of the opening rule: 0 switches the axis to automatic, while 4, for instance,
    // asks for a fixed count and switches it off.
    tp::grad_auto_X = tp::grad_X.nb == 0;
    tp::grad_auto_Y = tp::grad_Y.nb == 0;
    // The redraw is done here, so the command that opens this dialog does not ask for another.
    dessin();
  }
  logl("> Number of major X and Y intervals: " + ff::write("(2i3)", {tp::grad_X.nb, tp::grad_Y.nb}));
  logl("> Number of minor X and Y intervals: " + ff::write("(2i3)", {tp::X_tics_number, tp::Y_tics_number}));
}

void dialog_box_grille() {
  // Static, and filled at the first call only: later calls reopen the same items with the states
  // they hold.
  static items_t it;
  if (it.empty()) {
    set_dialog_item(it, 1, realwin::DLG_CHECK, "X Grid", {}, tp::grille_X ? 1 : 0, 50, 10);
    set_dialog_item(it, 2, realwin::DLG_CHECK, "Y Grid", {}, tp::grille_Y ? 1 : 0, 50, 22);
    set_dialog_item(it, 3, realwin::DLG_OK, "", {}, 0, 15, 46);
    set_dialog_item(it, 4, realwin::DLG_CANCEL, "", {}, 0, 75, 46);
  }
  if (dialog(it, "- Plot Grid -") != realwin::IDOK) return;
  tp::grille_X = it[0].state != 0;
  tp::grille_Y = it[1].state != 0;
  dessin();
}

void dialog_box_write_grad() {
  static items_t it;
  if (it.empty()) {
    set_dialog_item(it, 1, realwin::DLG_CHECK, "Write X graduations", {}, 1, 0, 0, 100);
    set_dialog_item(it, 2, realwin::DLG_CHECK, "Write Y graduations", {}, 1, 0, 0, 100);
    set_dialog_item(it, 3, realwin::DLG_OK, "");
    set_dialog_item(it, 4, realwin::DLG_CANCEL, "");
  }
  // Cancel leaves both write flags and the plot alone. After OK the redraw is done here and not by
  // the command.
  if (dialog(it, "- Write graduations -") != realwin::IDOK) return;
  tp::grad_X.write = it[0].state != 0;
  tp::grad_Y.write = it[1].state != 0;
  dessin();
}

// ---------------------------------------------------------------- legends

void dialog_box_legende() {
  items_t it;
  set_dialog_item(it, 1, realwin::DLG_STATIC, "X legend: ", {}, 0, 5, 10, 50);
  set_dialog_item(it, 2, realwin::DLG_EDIT, "", tp::legend_X.text, 0, 60, 10, 200);
  set_dialog_item(it, 3, realwin::DLG_STATIC, "Y legend: ", {}, 0, 5, 22, 50);
  set_dialog_item(it, 4, realwin::DLG_EDIT, "", tp::legend_Y.text, 0, 60, 22, 200);
  set_dialog_item(it, 5, realwin::DLG_STATIC, "Main title: ", {}, 0, 5, 34, 50);
  set_dialog_item(it, 6, realwin::DLG_EDIT, "", tp::legend_main.text, 0, 60, 34, 200);
  set_dialog_item(it, 7, realwin::DLG_OK, "", {}, 0, 60, 50);
  set_dialog_item(it, 8, realwin::DLG_CANCEL, "", {}, 0, 120, 50);
  // Indices 1, 3 and 5 are items 2, 4 and 6, the three edit fields.
  for (int k : {1, 3, 5}) it[static_cast<size_t>(k)].length = 256;
  // This dialog reports through tp::change_legende and not through tp::click_on_ok; the caller
  // redraws when it is true.
  tp::change_legende = false;
  if (dialog(it, "Enter plot legend:") != realwin::IDOK) return;
  tp::change_legende = true;
  // Blanks at the end are dropped, while those at the start stay part of the legend.
  tp::legend_X.text = crystlib::rtrim(it[1].text);
  tp::legend_Y.text = crystlib::rtrim(it[3].text);
  tp::legend_main.text = crystlib::rtrim(it[5].text);
  logl(". legend on X: " + tp::legend_X.text);
  logl(". legend on Y: " + tp::legend_Y.text);
  logl(". main legend: " + tp::legend_main.text);
}

void select_legends_positions() {
  // One line of the dialog: where its three values live, the message for each value out of range,
  // and whether X may be negative.
  struct row {
    const char* caption;
    float *x, *y, *r;
    const char *mx, *my, *mr;
    bool x_upper_only;
  };
  // The order matters twice below: the test on r == 2 means the main legend, and the log headings
  // follow the same order.
  const row rows[4] = {
      {"X legend: ", &tp::legend_X.position_X, &tp::legend_X.position_Y, &tp::legend_X.rotation,
       "!! X position in the 0. - 1. range !!", "!! Y position in the 0. - 1. range !!",
       "!! Rotation value 0. - 360. range !!", false},
      {"Y legend: ", &tp::legend_Y.position_X, &tp::legend_Y.position_Y, &tp::legend_Y.rotation,
       "!! X position in the 0. - 1. range !!", "!! Y position in the 0. - 1. range !!",
       "!! Rotation value in the 0. - 360. range !!", false},
      {"Main legend: ", &tp::legend_main.position_X, &tp::legend_main.position_Y, &tp::legend_main.rotation,
       "!! X < 1. !!", "!! Y position in the 0. - 1. range !!", "!! Rotation in the 0. - 360. range !!", true},
      {"Files names: ", &tp::legend_filename.position_X, &tp::legend_filename.position_Y,
       &tp::legend_filename.rotation, "!! X position in the 0. - 1. range !!",
       "!! Y position in the 0. - 1. range !!", "!! Rotation in the 0. - 360. range !!", false}};
  items_t it;
  set_dialog_item(it, 1, realwin::DLG_STATIC, "X position [0.-1.]: ", {}, 0, 60, 5, 60);
  set_dialog_item(it, 2, realwin::DLG_STATIC, "Y position [0.-1.]: ", {}, 0, 125, 5, 60);
  set_dialog_item(it, 3, realwin::DLG_STATIC, "Rotation [0.-360.]: ", {}, 0, 190, 5, 60);
  for (int r = 0; r < 4; ++r) {
    // A row takes four items, its caption and three fields, after the three column headings. The
    // rows start at items 4, 8, 12 and 16, which leaves 20 and 21 for the buttons.
    const int b = 4 + 4 * r;
    const double y = 17 + 12 * r;
    set_dialog_item(it, b, realwin::DLG_STATIC, rows[r].caption, {}, 0, 5, y, 50);
    set_dialog_item(it, b + 1, realwin::DLG_EDIT, "", value_text(*rows[r].x), 0, 60, y, 60);
    set_dialog_item(it, b + 2, realwin::DLG_EDIT, "", value_text(*rows[r].y), 0, 125, y, 60);
    set_dialog_item(it, b + 3, realwin::DLG_EDIT, "", value_text(*rows[r].r), 0, 190, y, 60);
    for (int k = 1; k <= 3; ++k) it[static_cast<size_t>(b + k - 1)].length = 16;
  }
  set_dialog_item(it, 20, realwin::DLG_OK, "", {}, 0, 80, 70);
  set_dialog_item(it, 21, realwin::DLG_CANCEL, "", {}, 0, 150, 70);
  tp::click_on_ok = 0;
  if (dialog(it, "Enter positions and rotation values:") != realwin::IDOK) return;
  // Shows the message and returns void, so `return refuse(...)` leaves the whole function.
  // tp::click_on_ok is then still 0 and the caller does not redraw.
  auto refuse = [](const char* m) { tp::trash_box = realwin::message_box(m, "WARNING !", realwin::MB_ICONEXCLAMATION); };
  for (int r = 0; r < 4; ++r) {
    const int b = 4 + 4 * r;
    float v = 0;
    // True for a text that is not blank and reads as a number, which is left in v. v is shared by
    // the three fields, so it must be used before the next read. A false result ends the function
    // without a message.
    auto read = [&](int item) {
      const std::string t = crystlib::trim(it[static_cast<size_t>(item - 1)].text);
      return !t.empty() && ff::read(t, "*", {v}).iostat == 0;
    };
    if (!read(b + 1)) return;
    // X may not exceed 1 in any row, but only the main legend may go below 0: -1 is accepted there
    // and refused for the others.
    if (v > 1 || (!rows[r].x_upper_only && v < 0)) return refuse(rows[r].mx);
    *rows[r].x = v;
    if (!read(b + 2)) return;
    if (v < 0 || v > 1) return refuse(rows[r].my);
    *rows[r].y = v;
    if (!read(b + 3)) return;
    if (v < 0 || v > 360) return refuse(rows[r].mr);
    *rows[r].r = v;
    // A negative X asks for a centred main legend, which cannot also be turned. The test waits
    // until the X and rotation of that row are both stored; tp::eps lets a rotation of practically
    // zero pass.
    if (r == 2 && tp::legend_main.position_X < 0 && tp::legend_main.rotation > tp::eps)
      return refuse("!! Centered format and non zero rotation value are incompatible !!");
  }
  // The legends' fonts turned by their new rotations.
  auto turned = [](int font, float angle) {
    // The current font's data are reused with just the angle changed, so its other properties
    // carry over to the font selected.
    realwin::font_data f = realwin::get_font_data(font);
    f.angle = angle;
    return realwin::select_font(f);
  };
  // The fonts are replaced after all four rows have passed, so a refused value leaves the present
  // ones in use.
  tp::legend_main.font = turned(tp::legend_main.font, tp::legend_main.rotation);
  tp::legend_X.font = turned(tp::legend_X.font, tp::legend_X.rotation);
  // The symbol font turns with the X legend, having no rotation of its own in the dialog.
  tp::symbol_font = turned(tp::symbol_font, tp::legend_X.rotation);
  tp::legend_Y.font = turned(tp::legend_Y.font, tp::legend_Y.rotation);
  tp::legend_filename.font = turned(tp::legend_filename.font, tp::legend_filename.rotation);
  tp::click_on_ok = 1;
  const char* heads[4] = {" X legend:       ", " Y legend:       ", " Main legend:    ", " files names:    "};
  for (int r = 0; r < 4; ++r)
    logl(heads[r] + ff::write("(2f6.3,f5.1)", {*rows[r].x, *rows[r].y, *rows[r].r}));
}

// ---------------------------------------------------------------- regions, lines, pseudo-3D step

void dialog_box_excluded_regions() {
  static items_t it;
  // The region count is held to the size of the limit arrays, so the loops below stay inside them.
  const int n = std::min(tp::nombre_de_regions_exclues, tp::ALOW.size());
  // The static items fit one number of regions. They are rebuilt when tp::nb_item differs from the
  // value they were built for, so the caller must set it first. For 2 regions it is 10: two
  // headings, two rows of three and two buttons.
  if (it.empty() || tp::nb_item != tp::temp_nb_item) {
    it.clear();
    set_dialog_item(it, 1, realwin::DLG_STATIC, "Lower limit", {}, 0, 30, 5, 60);
    set_dialog_item(it, 2, realwin::DLG_STATIC, "Upper limit", {}, 0, 95, 5, 60);
    for (int i = 1; i <= n; ++i) {
      const double y = 5 + 12 * i;
      set_dialog_item(it, 3 * i, realwin::DLG_STATIC, value_text(static_cast<float>(i)), {}, 0, 5, y, 20);
      set_dialog_item(it, 3 * i + 1, realwin::DLG_EDIT, "", value_text(tp::ALOW(i)), 0, 30, y, 60);
      set_dialog_item(it, 3 * i + 2, realwin::DLG_EDIT, "", value_text(tp::AHIGH(i)), 0, 95, y, 60);
      // Indices 3i and 3i + 1 are items 3i + 1 and 3i + 2, the two edit fields of region i.
      it[static_cast<size_t>(3 * i)].length = it[static_cast<size_t>(3 * i + 1)].length = 16;
    }
    set_dialog_item(it, 3 * n + 3, realwin::DLG_OK, "", {}, 0, 30, 20 + 12 * n);
    set_dialog_item(it, 3 * n + 4, realwin::DLG_CANCEL, "", {}, 0, 95, 20 + 12 * n);
    tp::temp_nb_item = tp::nb_item;
  }
  tp::click_on_ok = 0;
  if (dialog(it, "Enter excluded regions limits:") != realwin::IDOK) return;
  // Every limit is read before any is stored: an unreadable one leaves the
  // regions and their flag as they were.
  std::vector<float> lo(static_cast<size_t>(n) + 1), hi(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    // A blank limit counts as 0.0 and is accepted; a text that is not a number ends the function.
    if (!read_value(it, 3 * i + 1, "0.0", lo[static_cast<size_t>(i)]) ||
        !read_value(it, 3 * i + 2, "0.0", hi[static_cast<size_t>(i)]))
      return;
    // Limits typed in reverse are exchanged, so the lower one is stored in ALOW: 40 and 35 become
    // 35 and 40.
    if (lo[static_cast<size_t>(i)] > hi[static_cast<size_t>(i)]) std::swap(lo[static_cast<size_t>(i)], hi[static_cast<size_t>(i)]);
  }
  for (int i = 1; i <= n; ++i) {
    tp::ALOW(i) = lo[static_cast<size_t>(i)];
    tp::AHIGH(i) = hi[static_cast<size_t>(i)];
  }
  // Reached only when all limits were read and stored; together with the flag below it lets the
  // caller redraw with the regions in force.
  tp::click_on_ok = 1;
  tp::plot_in_excluded_regions = true;
}

void select_xy_line_value(std::string_view axis) {
  // "Y" means a line of constant Y, which is horizontal; any other text is handled as X and gives
  // a vertical line.
  const bool horizontal = axis == "Y";
  const float lo = horizontal ? tp::first_y : tp::first_X, hi = horizontal ? tp::last_y : tp::last_X;
  const std::string label = crystlib::rtrim("Enter " + std::string(axis) + " value (" + cut(value_text(lo), 17) +
                                            " - " + value_text(hi) + ") : ");
  // References chosen once by axis, so the rest of the function serves both lines and writes
  // straight to the settings.
  float& value = horizontal ? tp::Y_line_value : tp::X_line_value;
  bool& draw = horizontal ? tp::draw_horiz_line : tp::draw_vert_line;
  items_t it;
  set_dialog_item(it, 1, realwin::DLG_STATIC, label, {}, 0, 5, 10, 150);
  set_dialog_item(it, 2, realwin::DLG_EDIT, "", value_text(value), 0, 5, 22, 60);
  it[1].length = 16;
  set_dialog_item(it, 3, realwin::DLG_CHECK, horizontal ? "Draw horizontal line" : "Draw vertical line", {},
                  draw ? 1 : 0, 5, 34, 100);
  set_dialog_item(it, 4, realwin::DLG_OK, "", {}, 0, 5, 50);
  set_dialog_item(it, 5, realwin::DLG_CANCEL, "", {}, 0, 55, 50);
  const int code = dialog(it, horizontal ? "Draw horizontal line:" : "Draw vertical line:");
  if (crystlib::trim(it[1].text).empty()) it[1].text = "0.0";
  if (code != realwin::IDOK) return;
  if (!read_value(it, 2, "0.0", value)) return;
  if (value < lo || value > hi) return;
  draw = it[2].state != 0;
  // This function sets the flag but does not clear it, so the caller has to clear it beforehand or
  // an older OK would count as this one.
  tp::click_on_ok = 1;
}

void dialog_box_3dlines_step() {
  static items_t it;
  // With no pattern loaded slot 1 is used, which keeps the index at 1 or above.
  const int last = tp::Npat >= 1 ? tp::Npat : 1;
  // One less than the number of points of the last pattern; it is the largest step kept.
  const int n = tp::nombre_de_points(last) - 1;
  if (it.empty()) {
    if (tp::lines3D_step == 0) tp::lines3D_step = 1;
    set_dialog_item(it, 1, realwin::DLG_INT_EDIT, "", std::to_string(static_cast<int>(tp::lines3D_step)), 0, 30, 10,
                    40);
    it[0].ivalue = static_cast<int>(tp::lines3D_step);
    it[0].imin = 0;
    it[0].imax = n;
    set_dialog_item(it, 2, realwin::DLG_OK, "", {}, 0, 5, 30);
    set_dialog_item(it, 3, realwin::DLG_CANCEL, "", {}, 0, 55, 30);
  }
  const std::string title = crystlib::rtrim("Enter the step to plot 3D lines (1-" + ff::write("(i6)", {n}) + "): ");
  const int code = dialog(it, title);
  // A blank counts as 0, which turns the 3D lines off.
  if (crystlib::trim(it[0].text).empty()) it[0].text = "0";
  tp::click_on_ok = 0;
  if (code != realwin::IDOK) return;
  tp::click_on_ok = 1;
  int step = 0;
  if (!read_value(it, 1, "0", step)) return;
  tp::lines3D_step = static_cast<float>(step);
  // A step of 0 or less switches the lines off. This flag, and not the step itself, decides what
  // the command logs.
  tp::lines_3d = step > 0;
  // Too large a step is lowered and not refused: with 1000 points n is 999, and an entry of 2000
  // is kept as 999.
  if (step > n) tp::lines3D_step = static_cast<float>(n);
}

// ---------------------------------------------------------------- commands

int options_command(int id) {
  switch (id) {
    case 3011:
      // Choosing the scale already in force ends here, with no log line and no change of scale;
      // the two cases below do the same.
      if (tp::scale_Y.linear) break;
      logl("> Change Y scale to linear Y");
      tqr_plot::linear_y_scale();
      break;
    case 3012:
      if (tp::scale_Y.logarithm) break;
      logl("> Change Y scale to log(Y)");
      tqr_plot::log_y_scale();
      break;
    case 3013:
      if (tp::scale_Y.square_root) break;
      logl("> Change Y scale to SQRT(Y)");
      tqr_plot::sqrt_y_scale();
      break;
    case 302:
      logl("> Select number of X and Y graduations");
      dialog_box_graduations();
      break;
    case 303:
      logl("> Grid: ");
      dialog_box_grille();
      logl(tp::grille_X ? "        grid on X axis" : "        no grid on X axis");
      logl(tp::grille_Y ? "        grid on Y axis" : "        no grid on Y axis");
      break;
    case 304:
      logl("> Change patterns colors");
      // Same opening as per_pattern, which is not used here because change_pattern_color goes
      // through the patterns itself.
      tp::same_for_all = false;
      if (tp::nb_pattern_to_plot > 1) dialog_box_same_for_all("color");
      change_pattern_color();
      if (tp::modif_pattern_color) dessin();
      break;
    case 305:
      logl("> Change patterns markers");
      per_pattern("marker", dialog_box_select_marker, tp::modif_pattern_marker);
      break;
    case 306:
      logl("> Change patterns styles:");
      per_pattern("style", dialog_box_select_style, tp::modif_pattern_style);
      break;
    case 307:
      logl("> Change pen width:");
      per_pattern("pen width", dialog_box_select_pen_width, tp::modif_pattern_pen_width);
      break;
    case 308:
      logl("> Change background color:");
      // The one command that also renews the brush, since the brush is made from this colour.
      colour_command("Select color for background:", tp::back_screen_color, true, true);
      break;
    case 3081:
      logl("> Change color of the background text:");
      // The window is redefined so that it takes the new text colour, but the brush depends on the
      // background alone and is kept.
      colour_command("Select color for background text:", tp::back_text_color, false, true);
      break;
    case 3082:
      logl("> Change color of the background plot area:");
      colour_command("Select color for plot area:", tp::back_plot_color, false, false);
      break;
    case 3083:
      logl("> Change color of plot frame:");
      colour_command("Select color for the plot frame:", tp::frame_color, false, false);
      break;
    case 3084:
      dialog_box_frame_features();
      // The dialog clears the flag itself, so it tells of this dialog's OK and no earlier one.
      if (tp::click_on_ok) dessin();
      break;
    // Ids without a case are reported to the user, and the function still returns 1 like the
    // others.
    default: mw::report_not_implemented(); break;
  }
  return 1;
}

int plot_look_command(int id) {
  switch (id) {
    case 202:
      logl("> Zoom on plot:");
      // Zooming needs a plot, so without patterns a warning takes the place of the dialog.
      if (tp::Npat == 0)
        tqr_plot::warning_no_file();
      else
        tqr_plot::new_dialog_box_zoom();
      break;
    case 206:
      dialog_box_frame_width();
      logl(crystlib::trim("> Enter frame width:" + ff::write("(f5.2)", {tp::frame_width_setting})));
      if (tp::click_on_ok) dessin();
      break;
    case 210: {
      // The count first; a confirmed count replaces the regions, a cancelled
      // one keeps those in force.
      tp::click_on_ok = 0;
      // The dialog works on a copy, so a cancelled entry leaves the number in force untouched.
      int count = tp::nombre_de_regions_exclues;
      calc::dialog_box_enter_integer("excluded regions", count);
      tp::plot_in_excluded_regions = true;
      if (!tp::click_on_ok) break;
      // Held between 0 and 10, and to what the arrays can take: an entry of 12 becomes 10 if ALOW
      // has room, and -1 becomes 0.
      tp::nombre_de_regions_exclues = std::clamp(count, 0, std::min(10, tp::ALOW.size()));
      // Off until the limits are confirmed: dialog_box_excluded_regions turns it on again after it
      // has stored them, and a count of 0 leaves it off.
      tp::plot_in_excluded_regions = false;
      // Must be set before the dialog opens, which compares it with the value its items were built
      // for. It is the number of items: two headings, three per region, two buttons.
      tp::nb_item = 3 * tp::nombre_de_regions_exclues + 4;
      if (tp::nombre_de_regions_exclues != 0) {
        dialog_box_excluded_regions();
        // The dialog has cleared the flag since the count was confirmed, so here it stands for the
        // limits and not for the count.
        if (tp::click_on_ok) dessin();
      } else {
        // With no regions left there are no limits to ask for, and the plot is redrawn at once
        // without them.
        dessin();
      }
      logl("> Excluded regions:" + ff::write("(i3)", {tp::nombre_de_regions_exclues}));
      for (int i = 1; i <= tp::nombre_de_regions_exclues; ++i)
        logl(crystlib::trim(ff::write("(2f10.4)", {tp::ALOW(i), tp::AHIGH(i)})));
      break;
    }
    case 211:
      logl("> Select color for the excluded regions:");
      colour_command("Select color for excluded regions:", tp::excluded_region_color, false, true);
      break;
    case 212:
    case 213:
      logl(id == 212 ? "> Draw an horizontal line (Y constant):" : "> Draw a vertical line (X constant):");
      // Cleared here because select_xy_line_value only sets it, on success.
      tp::click_on_ok = 0;
      select_xy_line_value(id == 212 ? "Y" : "X");
      if (tp::click_on_ok) dessin();
      break;
    case 2051:
    case 2052:
      tqr_plot::plot_3d_options(id == 2051 ? "-" : "+");
      dessin();
      break;
    case 2013:
    case 2014:
      // Single-crystal scans step through their own series of reflexions
      // (not built yet); a profile file's list moves its highlighted one.
      if (tp::data_single_crystal)
        commands::toolbar_command(id);
      else if (id == 2013)
        tqr_plot::affichage_reflexion_precedente();
      else
        tqr_plot::affichage_reflexion_suivante();
      break;
    case 2054:
      dialog_box_3dlines_step();
      // The flag is set on OK even when the entry cannot be read; the log and the redraw then use
      // the step kept from before.
      if (tp::click_on_ok) {
        logl(tp::lines_3d ? "> Plot 3d lines: step = " + ff::write("(i3)", {static_cast<int>(tp::lines3D_step)})
                          : "> Don't plot 3d lines");
        dessin();
      }
      break;
    default: mw::report_not_implemented(); break;
  }
  return 1;
}

int text_look_command(int id) {
  switch (id) {
    case 804:
      logl(" Enter X, Y, main legends");
      dialog_box_legende();
      // Tests change_legende, the flag this dialog reports through, where the positions command
      // below tests click_on_ok.
      if (tp::change_legende) dessin();
      break;
    case 805:
      // This dialog redraws by itself after OK, so the command has only the resulting flags to
      // log, and logs them after a cancel too.
      dialog_box_write_grad();
      logl("> Write or not graduations: ");
      logl(tp::grad_X.write ? " . on X axis: Y" : " . on X axis: N");
      logl(tp::grad_Y.write ? " . on Y axis: Y" : " . on Y axis: N");
      break;
    case 809:
      logl(" > Change X_axis, Y_axis, main legend positions and rotation values: ");
      select_legends_positions();
      // The flag is set at the very end of the function, so a refused or unreadable entry brings
      // no redraw.
      if (tp::click_on_ok) dessin();
      break;
    default: mw::report_not_implemented(); break;
  }
  return 1;
}

}  // namespace tarquil::tqr_options
