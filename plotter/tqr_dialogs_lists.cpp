// The lists of patterns, sections and counters to plot, the columns and
// ranges of the files to save, the reflexion-text choices and the kind of
// microstructural plot.
#include <algorithm>
#include <string>

#include "plotter/tqr_dialogs_detail.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_micro.h"

namespace tarquil::dialogs {

using namespace detail;

namespace {

// The list dialogs fill downwards, this many entries to a column. The same value serves in
// columns_of and in the position arithmetic, so the number of columns counted and the places given
// to the entries agree.
inline constexpr int rows_per_column = 20;
const char* const allocation_problem = " >> Allocation problem: dialog_item !";

// The item array of nb_item items holds the list: false (and the message)
// when nb_item does not cover the entries and the buttons.
bool reserve(int needed) {
  // Callers count the buttons in needed: n + 2 for one box an entry, 3 * n + 3 for a name and two
  // boxes an entry with a heading. More than 512 items is refused even when the entries would be
  // covered.
  if (tp::nb_item < needed || tp::nb_item > 512) {
    tp::trash_box = message_box(allocation_problem, "Message");
    return false;
  }
  return true;
}

// Rounds up, so 20 entries give 1 column and 21 give 2. An empty list still counts as one column,
// which keeps the division by the column count in save_colonnes_dialog_box away from zero.
int columns_of(int n) { return std::max(1, (n + rows_per_column - 1) / rows_per_column); }

}  // namespace

// Item i stands for pattern i, and the two buttons follow the last entry. The trace flags are
// written only after pattern_list_ok has accepted the list. nb_pattern_to_plot is counted up from
// the value it has on entry, so the first ticked pattern becomes the file on screen only if the
// caller has left that count at 0.
void new_dialog_box_select_files() {
  const int n = tp::Npat + tp::sup;
  if (!reserve(n + 2)) return;
  items_t it;
  int status = 0;
  double x = 10, y = 11;
  for (int i = 1; i <= n && status == 0; ++i) {
    // Columns 190 units apart in a dialog 200 units a column wide.
    x = 10 + 190.0 * ((i - 1) / rows_per_column);
    // Entry 20 lands at x = 10, y = 220 and entry 21 starts the next column at x = 200, y = 11.
    y = 11 + 11.0 * ((i - 1) % rows_per_column);
    set_dialog_item(it, i, DLG_CHECK, entry_text(i), {}, tp::trace_pattern(i) ? 1 : 0, x, y, 185, 10, &status);
    if (status) {
      tp::trash_box = message_box(" Problem with dialog box definition: item = " + ff::write("(I3)", {i}));
      return;
    }
    // A name longer than its column is read whole in the tip.
    it[static_cast<size_t>(i - 1)].tip = entry_text(i);
  }
  // x and y still hold the place of the last entry, so the buttons sit 20 units under it, in its
  // column. With no entry they keep their starting values and the buttons go to y = 31.
  set_dialog_item(it, n + 1, DLG_OK, "", {}, 0, x, y + 20, 40, 14);
  set_dialog_item(it, n + 2, DLG_CANCEL, "", {}, 0, x + 50, y + 20, 40, 14);
  if (!pattern_list_ok(it, n)) return;
  for (int i = 1; i <= n; ++i) {
    tp::trace_pattern(i) = ticked(it, i);
    if (!tp::trace_pattern(i)) continue;
    if (++tp::nb_pattern_to_plot == 1) {
      tp::num_file_on_screen = i;
      tp::legend_Y.text = crystlib::rtrim(tp::data_file(i).name);
    }
  }
}

// Ticks whole sections, each a block of ten consecutive patterns, then writes the plot's title
// from the result. The buttons have the fixed numbers 8 and 9, so the boxes, numbered from 1, must
// not go beyond 7; the test for 7 sections further down relies on the same count.
void dialog_box_select_sections() {
  items_t& it = kept.sections;
  // The list is filled only while it is empty; a later call shows the kept items without reading
  // trace_section again.
  if (it.empty()) {
    for (int k = 1; k <= tp::n_sections; ++k)
      set_dialog_item(it, k, DLG_CHECK, "section " + ff::write("(I2)", {k}), {}, tp::trace_section(k) ? 1 : 0, 10,
                      10 + 11.0 * (k - 1), 100, 10);
    set_dialog_item(it, 8, DLG_OK, "", {});
    set_dialog_item(it, 9, DLG_CANCEL, "", {});
  }
  if (show(it, "- Select sections to plot -", 100) == IDOK) {
    int count = 0;
    for (int k = 1; k <= tp::n_sections; ++k) {
      const bool on = ticked(it, k);
      tp::trace_section(k) = on;
      // Section 3 sets patterns 21 to 30. The second bound stops the block at the end of
      // trace_pattern when the last section is not full.
      for (int j = 10 * (k - 1) + 1; j <= 10 * k && j <= tp::trace_pattern.size(); ++j) tp::trace_pattern(j) = on;
      count += on;
    }
    if (count > 0) tp::nb_section_to_plot = count;
  }
  // This part runs after Cancel too: the title is then rebuilt from the flags as they stand.
  if (tp::nb_section_to_plot == 1) {
    for (int k = 1; k <= tp::n_sections; ++k)
      if (tp::trace_section(k)) {
        // The first section found is kept because dialog_box_select_detecteurs takes its ten
        // counters from num_section_to_plot.
        tp::num_section_to_plot = k;
        break;
      }
    tp::legend_main.text = "Section no: " + ff::write("(I2)", {tp::num_section_to_plot});
    tp::write_file_names = true;
  } else if (tp::nb_section_to_plot != 7) {
    // Some but not all sections are listed with commas: 1, 3 and 5 give "Sections no: 1,3,5". With
    // all seven the title is cleared instead.
    std::string t = "Sections no: ";
    bool first = true;
    for (int k = 1; k <= tp::n_sections; ++k)
      if (tp::trace_section(k)) {
        t += (first ? "" : ",") + std::to_string(k);
        first = false;
      }
    tp::legend_main.text = t.substr(0, 256);
  } else {
    tp::legend_main.text.clear();
  }
}

void dialog_box_select_detecteurs() {
  items_t& it = kept.detectors;
  // Number of the pattern just before the section's first counter: section 3 gives 20, so the
  // boxes stand for patterns 21 to 30. The clamp keeps the index usable when no valid section has
  // been chosen yet.
  const int base = 10 * (std::clamp(tp::num_section_to_plot, 1, tp::n_sections) - 1);
  if (it.empty()) {
    for (int k = 1; k <= 10; ++k)
      set_dialog_item(it, k, DLG_CHECK, "counter " + ff::write("(I2)", {base + k}), {},
                      base + k <= tp::trace_pattern.size() && tp::trace_pattern(base + k) ? 1 : 0, 10,
                      10 + 11.0 * (k - 1), 100, 10);
    set_dialog_item(it, 11, DLG_OK, "", {});
    set_dialog_item(it, 12, DLG_CANCEL, "", {});
  }
  const int code = show(it, "- Select detectors to plot -", 100);
  // Reset before the answer is tested, so a count of 0 on return means Cancel or no box ticked.
  // The trace flags themselves are untouched on Cancel.
  tp::nb_pattern_to_plot = 0;
  if (code != IDOK) return;
  for (int k = 1; k <= 10 && base + k <= tp::trace_pattern.size(); ++k) {
    tp::trace_pattern(base + k) = ticked(it, k);
    tp::nb_pattern_to_plot += ticked(it, k);
  }
}

// ---- Save ranges and columns ----

void save_colonnes_dialog_box(std::vector<int>& x_selected, std::vector<int>& y_selected) {
  // Item 1 is the heading; pattern i then owns three items: its name at 3i - 1, its X box at 3i
  // and its Y box at 3i + 1. With two patterns the names are 2 and 5, the boxes 3, 4, 6 and 7, and
  // the buttons 8 and 9. The reading loop below depends on this numbering.
  const int n = tp::Npat + tp::sup;
  items_t& it = kept.columns;
  // The kept list is reused with its ticks as long as nb_item is unchanged; another nb_item makes
  // it out of date and it is built again.
  if (it.empty() || tp::nb_item != kept.columns_nb_item) {
    it.clear();
    kept.columns_nb_item = tp::nb_item;
    if (!reserve(3 * n + 3)) {
      kept.columns_nb_item = -1;
      return;
    }
    // The columns share the dialog's width (100 units a column and 100 more):
    // each name as wide as its column leaves beside the X and Y boxes, cut
    // where it ends; the whole name is in the tip.
    const int cols = columns_of(n);
    // One column gives a pitch of 180 and names 155 wide, cut at 45 characters; two give 140, 115
    // and 33. The 25 units taken off leave room for the two boxes, each 10 wide.
    const double pitch = (100.0 * cols + 80) / cols, name_w = pitch - 25;
    const std::size_t name_chars = static_cast<std::size_t>(22 * name_w / 75);
    set_dialog_item(it, 1, DLG_STATIC, "X    Y", {}, 0, 10 + name_w, 10, 100, 10);
    double x = 10, y = 20;
    for (int i = 1; i <= n; ++i) {
      x = 10 + pitch * ((i - 1) / rows_per_column);
      y = 20 + 10.0 * ((i - 1) % rows_per_column);
      std::string caption = ff::write("(I2)", {i}) + "- " + crystlib::rtrim(tp::data_file(i).name);
      set_dialog_item(it, 3 * i - 1, DLG_STATIC, caption.substr(0, name_chars), {}, 0, x, y, name_w, 10);
      // Items are numbered from 1 but stored from 0, so item 3i - 1 is found at index 3i - 2.
      it[static_cast<size_t>(3 * i - 2)].tip = caption;
      set_dialog_item(it, 3 * i, DLG_CHECK, " ", {}, 1, x + name_w, y, 10, 10);
      set_dialog_item(it, 3 * i + 1, DLG_CHECK, " ", {}, 1, x + name_w + 10, y, 10, 10);
    }
    const double ok_x = pitch * (cols - 1) + 10;
    set_dialog_item(it, 3 * n + 2, DLG_OK, "", {}, 0, ok_x, y + 20, 40, 14);
    set_dialog_item(it, 3 * n + 3, DLG_CANCEL, "", {}, 0, ok_x + 50, y + 20, 40, 14);
  }
  const int code = show(it, "Select X and Y columns to save:", 100.0 * columns_of(n) + 100);
  tp::click_on_ok = 0;
  if (code != IDOK) return;
  tp::click_on_ok = 1;
  // The caller's vectors are resized only after OK, to one 0 or 1 a pattern with pattern 1 at
  // index 0. On Cancel they keep what they held.
  x_selected.assign(static_cast<std::size_t>(n), 0);
  y_selected.assign(static_cast<std::size_t>(n), 0);
  bool any = false;
  for (int i = 1; i <= n; ++i) {
    x_selected[static_cast<std::size_t>(i - 1)] = ticked(it, 3 * i);
    y_selected[static_cast<std::size_t>(i - 1)] = ticked(it, 3 * i + 1);
    any = any || ticked(it, 3 * i) || ticked(it, 3 * i + 1);
  }
  // The vectors are already filled with zeros here, so the caller must go by click_on_ok, which is
  // put back to 0.
  if (!any) {
    tp::trash_box = message_box("! No selected column !", "Message", MB_ICONEXCLAMATION);
    tp::click_on_ok = 0;
  }
}

namespace {
// A range refused: its message, click_on_ok stays 0.
void refuse(const std::string& text) { tp::trash_box = message_box(text, "Message", MB_ICONEXCLAMATION); }
std::string fixed(float v, const char* fmt) { return ff::write(fmt, {v}); }
// The value a field's text reads as (the value itself when the text is no
// number, as a field of asterisks).
float read_back(const std::string& t, float v) {
  float r = 0.0f;
  return ff::read(t, "*", {r}).iostat == 0 ? r : v;
}
// A limit in a field's fixed form, rounded outward by one unit of its last
// decimal where the nearest text would fall inside the value (down for a
// lower limit, up for an upper one): the text offered then reads back as a
// range that holds every point.
std::string fixed_outward(float v, const char* fmt, double unit, bool down) {
  // With four decimals, an upper limit of 10.00004 prints as 10.0000, which falls below it, so
  // 10.0001 is offered. A lower limit of 10.00006 prints as 10.0001 and becomes 10.0000. A value
  // too wide for the format prints as asterisks; read_back then returns the value itself, and the
  // text is left alone.
  const std::string t = fixed(v, fmt);
  const float r = read_back(t, v);
  if (down ? !(r > v) : !(r < v)) return t;
  return fixed(static_cast<float>(static_cast<double>(r) + (down ? -unit : unit)), fmt);
}
}  // namespace

// Offers the data's whole range and mean step. The caller must go by click_on_ok, which becomes 1
// only after every check has passed; layout is already written before the range checks, 1 for the
// first format and 0 for the other.
void dialog_box_2theta_limits(int& layout) {
  const int s = tp::num_file_on_screen;
  const int n = s >= 1 && s <= tp::nombre_de_points.size() ? tp::nombre_de_points(s) : 0;
  tp::Theta_ini = tp::Xmini;
  tp::Theta_fin = tp::Xmaxi;
  // n points span n - 1 steps: 5001 points from 10 to 110 degrees give 0.02. With fewer than two
  // points the step offered is 0, which is refused below unless the user types another.
  tp::Theta_step = n > 1 ? (tp::Xmaxi - tp::Xmini) / static_cast<float>(n - 1) : 0.0f;
  const std::string t_min = fixed(tp::Xmini, "(F12.6)"), t_max = fixed(tp::Xmaxi, "(F12.6)");
  items_t it;
  set_dialog_item(it, 1, DLG_STATIC, crystlib::rtrim("2theta_min (" + t_min + " deg.) : "), {}, 0, 10, 10, 100, 10);
  set_dialog_item(it, 2, DLG_EDIT, "", t_min, 0, 120, 10, 50, 10);
  set_dialog_item(it, 3, DLG_STATIC, crystlib::rtrim("2theta_max (" + t_max + " deg.) : "), {}, 0, 10, 21, 100, 10);
  set_dialog_item(it, 4, DLG_EDIT, "", t_max, 0, 120, 21, 50, 10);
  const std::string t_step = fixed(tp::Theta_step, "(F12.6)");
  set_dialog_item(it, 5, DLG_STATIC, crystlib::rtrim("Step in 2theta (" + t_step + " deg.):"), {}, 0, 10, 32, 100, 10);
  set_dialog_item(it, 6, DLG_EDIT, "", t_step, 0, 120, 32, 50, 10);
  set_dialog_item(it, 7, DLG_RADIO, "Tessival/Tarquil format", {}, 1, 10, 54, 150, 10);
  set_dialog_item(it, 8, DLG_RADIO, "Checkcell format", {}, 0, 10, 65, 150, 10);
  set_dialog_item(it, 9, DLG_OK, "", {}, 0, 73, 87, 30, 14);
  set_dialog_item(it, 10, DLG_CANCEL, "", {}, 0, 146, 87, 30, 14);
  for (int k : {2, 4, 6}) item(it, k).length = 16;
  const int code = show(it, "Create INSTRM_0 file:", 220);
  for (int k : {2, 4, 6}) default_text(it, k, "0.0");
  tp::click_on_ok = 0;
  if (code != IDOK) return;
  if (!read_field(it, 2, tp::Theta_ini) || !read_field(it, 4, tp::Theta_fin) || !read_field(it, 6, tp::Theta_step))
    return;
  layout = ticked(it, 7) ? 1 : 0;
  const std::string o_min = crystlib::trim(t_min), o_max = crystlib::trim(t_max);
  // A free-format file needs a step that moves forward.
  if (tp::Theta_step <= 0) return refuse("!! Step in 2theta <= 0 !!");
  if (tp::Theta_ini > tp::Theta_fin) return refuse("!! 2theta_min > 2theta_max !!");
  // The start may lie up to one step before the data, and the end below up to one step after it,
  // so limits rounded to six decimals still pass. With data from 10 and a step of 0.02, 9.99 is
  // accepted and 9.97 refused.
  if (tp::Theta_ini < tp::Xmini - tp::Theta_step) return refuse(" !! 2theta_min < " + o_min + " !!");
  if (tp::Theta_ini > tp::Xmaxi) return refuse(" !! 2theta_min > " + o_max + " !!");
  if (tp::Theta_fin > tp::Xmaxi + tp::Theta_step) return refuse(" !! 2theta_max > " + o_max + " !!");
  tp::click_on_ok = 1;
}

void dialog_box_2theta_limits_xy() {
  // Both limits near zero count as no range chosen yet, and the data's whole range is taken.
  // Otherwise the range left in Theta_ini and Theta_fin is offered again.
  if (tp::Theta_ini < tp::eps && tp::Theta_fin < tp::eps) {
    tp::Theta_ini = tp::Xmini;
    tp::Theta_fin = tp::Xmaxi;
  }
  // The data's limits and the range are shown rounded outward, and the range
  // is checked against the limits as shown: the range offered always passes
  // and always holds the first and the last point.
  const std::string t_min = fixed_outward(tp::Xmini, "(F10.4)", 1e-4, true),
                    t_max = fixed_outward(tp::Xmaxi, "(F10.4)", 1e-4, false);
  const float shown_min = read_back(t_min, tp::Xmini), shown_max = read_back(t_max, tp::Xmaxi);
  items_t it;
  // The labels end short of the fields at x = 120 (not 120 units wide, which would lie under them).
  set_dialog_item(it, 1, DLG_STATIC, "2theta_min (" + t_min + " deg.) : ", {}, 0, 10, 10, 108, 10);
  set_dialog_item(it, 2, DLG_EDIT, "", fixed_outward(tp::Theta_ini, "(F10.4)", 1e-4, true), 0, 120, 10, 50, 10);
  set_dialog_item(it, 3, DLG_STATIC, "2theta_max (" + t_max + " deg.) : ", {}, 0, 10, 21, 108, 10);
  set_dialog_item(it, 4, DLG_EDIT, "", fixed_outward(tp::Theta_fin, "(F10.4)", 1e-4, false), 0, 120, 21, 50, 10);
  set_dialog_item(it, 5, DLG_OK, "", {}, 0, 73, 43, 30, 14);
  set_dialog_item(it, 6, DLG_CANCEL, "", {}, 0, 146, 43, 30, 14);
  for (int k : {2, 4}) item(it, k).length = 16;
  const std::string o_min = crystlib::trim(item(it, 2).text), o_max = crystlib::trim(item(it, 4).text);
  const int code = show(it, "Save data as XY file in a selected 2theta range:", 220);
  for (int k : {2, 4}) default_text(it, k, "0.0");
  tp::click_on_ok = 0;
  if (code != IDOK) return;
  if (!read_field(it, 2, tp::Theta_ini) || !read_field(it, 4, tp::Theta_fin)) return;
  if (tp::Theta_ini > tp::Theta_fin) return refuse("!! 2theta_min > 2theta_max !!");
  if (tp::Theta_ini < shown_min) return refuse(" !! 2theta_min < " + o_min + " !!");
  if (tp::Theta_ini > shown_max) return refuse(" !! 2theta_min > " + o_max + " !!");
  tp::click_on_ok = 1;
}

// ---- Reflexion texts and microstructure plots ----

void reflexion_text_dialog_box1() {
  // One box serves two settings: with a reflexion file the tick goes to display_reflexion_labels,
  // without one to write_position.
  items_t& it = kept.text1;
  if (it.empty()) {
    set_dialog_item(it, 1, DLG_CHECK, tp::reflexion_file ? "Write reflexions comments" : "Write reflexions position",
                    {}, tp::write_position ? 1 : 0, 10, 10, 100, 10);
    set_dialog_item(it, 2, DLG_OK, "", {}, 0, 30, 30, 40, 14);
    set_dialog_item(it, 3, DLG_CANCEL, "", {}, 0, 80, 30, 40, 14);
  }
  if (show(it, "- Reflexion text -", 150) != IDOK) return;
  (tp::reflexion_file ? tp::display_reflexion_labels : tp::write_position) = ticked(it, 1);
  if (redraw) redraw();
}

void reflexion_text_dialog_box3() {
  items_t& it = kept.text3;
  // As in the column dialog, the list is rebuilt when nb_item changes. A refused size stores -1,
  // so the next call tries again.
  if (tp::nb_item != tp::tmp_nb_item || it.empty()) {
    tp::tmp_nb_item = tp::nb_item;
    it.clear();
    // Each phase takes three items, and the heading and two buttons three more: two phases need
    // nb_item to be at least 9.
    if (tp::NPHASE < 1 || tp::NPHASE > tp::n_phases_max || tp::nb_item < 3 * tp::NPHASE + 3 || tp::nb_item > 512) {
      tp::tmp_nb_item = -1;
      tp::trash_box = message_box(allocation_problem, "Message");
      return;
    }
    set_dialog_item(it, 1, DLG_STATIC, " Phase      Write indices     Write position", {}, 0, 10, 10, 150, 10);
    item(it, 1).font = tp::bold_font;
    double y = 20;
    for (int i = 1; i <= tp::NPHASE; ++i) {
      y = 20 + 10.0 * i;
      set_dialog_item(it, 3 * i - 1, DLG_STATIC, ff::write("(I2)", {i}) + ": ", {}, 0, 10, y, 10, 10);
      set_dialog_item(it, 3 * i, DLG_CHECK, " ", {}, tp::write_indices_reflexion(i) ? 1 : 0, 60, y, 10, 10);
      set_dialog_item(it, 3 * i + 1, DLG_CHECK, " ", {}, tp::write_position_reflexion(i) ? 1 : 0, 110, y, 10, 10);
    }
    set_dialog_item(it, 3 * tp::NPHASE + 2, DLG_OK, "", {}, 0, 25, y + 20, 30, 14);
    set_dialog_item(it, 3 * tp::NPHASE + 3, DLG_CANCEL, "", {}, 0, 75, y + 20, 30, 14);
  }
  const int code = show(it, "- Reflexion text -", 150);
  tp::click_on_ok = 0;
  if (code != IDOK) return;
  bool any_index = false, any_position = false;
  // The list may have been built for fewer phases than NPHASE now gives, since only nb_item
  // triggers a rebuild; the second bound keeps the reading inside it.
  for (int i = 1; i <= tp::NPHASE && 3 * i + 1 <= static_cast<int>(it.size()); ++i) {
    tp::write_indices_reflexion(i) = ticked(it, 3 * i);
    tp::write_position_reflexion(i) = ticked(it, 3 * i + 1);
    any_index = any_index || ticked(it, 3 * i);
    any_position = any_position || ticked(it, 3 * i + 1);
  }
  // The general switches follow the phases: one ticked phase turns a switch on, and none turns it
  // off.
  tp::display_reflexion_labels = any_index;
  tp::write_position = any_position;
  if (redraw) redraw();
}

void zvmic_dialog_box() {
  items_t& it = kept.zvmic;
  if (it.empty()) {
    set_dialog_item(it, 1, DLG_RADIO, "Williamson Hall plot", {}, 1, 5, 10, 110, 10);
    set_dialog_item(it, 2, DLG_RADIO, "Average size-strain plot", {}, 0, 5, 21, 110, 10);
    set_dialog_item(it, 3, DLG_OK, "", {}, 0, 5, 43, 40, 14);
    set_dialog_item(it, 4, DLG_CANCEL, "", {}, 0, 55, 43, 40, 14);
  }
  const int code = show(it, "- Select microstructural plot -", 150);
  tp::click_on_ok = 0;
  if (code != IDOK) return;
  const bool whp = ticked(it, 1), ass = ticked(it, 2);
  // The first choice fixes the kind of plot. Later calls pass only if the same kind is chosen:
  // with ASS_plot set, choosing Williamson Hall gives the message and leaves click_on_ok at 0.
  if (!tp::WHP_plot && !tp::ASS_plot) {
    tp::WHP_plot = whp;
    tp::ASS_plot = !whp && ass;
    if (!whp && !ass) return;
  } else if (!((whp && tp::WHP_plot) || (ass && tp::ASS_plot))) {
    tp::trash_box = message_box("WHP and ASS plots can not be mixed: please Reset !!", "Williamson Hall plot");
    return;
  }
  tp::click_on_ok = 1;
}

}  // namespace tarquil::dialogs

// ---- The points of the linear fit of a microstructural plot ----
namespace tarquil::calc {

using namespace tarquil::dialogs::detail;
namespace dl = tarquil::dialogs;

void fit_all_points_dialog_box(int& answer) {
  dl::items_t it;
  set_dialog_item(it, 1, DLG_YES, "", {}, 0, 10, 10, 50, 14);
  set_dialog_item(it, 2, DLG_NO, "", {}, 0, 70, 10, 50, 14);
  // Closing the box without Yes counts as No.
  answer = show(it, "Fit all points ?", 150) == IDYES ? 1 : 0;
}

void fit_points_dialog_box() {
  const int s = tp::num_file_on_screen;
  if (s < 1 || s > tp::nombre_de_points.size()) return;
  const int n = tp::nombre_de_points(s);
  // All points are put in the fit before anything can return, so Cancel, or a set too large for
  // the dialog, leaves a fit on all n points. OK then only takes out the unticked ones.
  for (int i = 1; i <= n; ++i) tp::fit_point(i) = true;
  // The two buttons count as items, so 510 points is the most the dialog takes.
  if (n + 2 > 512) {
    tp::trash_box = message_box(" >> Allocation problem: dialog_item !", "Message");
    return;
  }
  // The labels loaded belong to one set only (hkl holds them by point).
  const bool labelled = tarquil::tqr_file::mic_hkl_labels && tarquil::tqr_file::mic_labels_pattern == s;
  dl::items_t it;
  double x = 10, y = 10;
  for (int i = 1; i <= n; ++i) {
    x = 10 + 100.0 * ((i - 1) / 20);
    y = 10 + 10.0 * ((i - 1) % 20);
    const std::string label = labelled && i <= tp::hkl.size() ? crystlib::rtrim(tp::hkl(i)) : std::string();
    set_dialog_item(it, i, DLG_CHECK, ff::write("(I3)", {i}) + ": " + label, {}, 1, x, y, 100, 10);
  }
  set_dialog_item(it, n + 1, DLG_OK, "", {}, 0, x, y + 15, 40, 14);
  set_dialog_item(it, n + 2, DLG_CANCEL, "", {}, 0, x + 50, y + 15, 40, 14);
  // Rounded up like the positions above: 45 points fill three columns, and the dialog is 450 units
  // wide.
  const int columns = std::max(1, (n + 19) / 20);
  if (show(it, "Select points for the linear fit", 150.0 * columns) != IDOK) return;
  for (int i = 1; i <= n; ++i)
    if (!ticked(it, i)) tp::fit_point(i) = false;
}

}  // namespace tarquil::calc
