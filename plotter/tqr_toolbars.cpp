// The two tool bars of the older plotter's main window and the three layouts
// of its status bar, one row a button or a field. The pictures are the
// program's own 16 x 16 bitmaps by name, or the kit's standard pictures
// ("std" with the picture number: 8 open, 9 save, 15 print, 10 preview,
// 13 find, 6 delete).
#include <algorithm>
#include <string>
#include <vector>

#include "plotter/tqr_def.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_pictures.h"

namespace tarquil::main_window {

namespace tp = tarquil::tarquil_params;

namespace {

constexpr int shown = realwin::TOOLBAR_ENABLED, hidden = realwin::TOOLBAR_HIDDEN;

struct button_row {
  const char* picture;  // bitmap name, "std" for a standard picture, "" for a separator
  int std_picture;
  int id;
  int state;
  const char* tooltip;  // "" for the engine button: built from the settings
};

// clang-format off
const button_row powder_rows[] = {
  {"std", 8, 101, shown, "This button will open a file in a scrolling window"},
  {"std", 9, 117, shown, "This button will save the Tarquil setings"},
  {"", 0, 0, shown, ""},
  {"std", 15, 118, shown, "This button will print a plot"},
  {"", 0, 0, shown, ""},
  {"std", 10, 201, shown, "Access to the focus option"},
  {"std", 13, 202, shown, "Access to the zoom option"},
  {"frame_increase", 0, 208, shown, "Increase the frame width"},
  {"frame_decrease", 0, 209, shown, "Decrease the frame width"},
  {"left_stop", 0, 2001, hidden, "Move the patterns to the left stop"},
  {"left_arrow", 0, 2002, hidden, "Move the patterns to the left"},
  {"right_arrow", 0, 2003, hidden, "Move the patterns to the right"},
  {"right_stop", 0, 2004, hidden, "Move the patterns to the right stop"},
  {"right_left", 0, 2005, hidden, "Shrink X range"},
  {"left_right", 0, 2006, hidden, "Expand X range"},
  {"xmin_xmax", 0, 2007, hidden, "Display all the X data"},
  {"bas_haut", 0, 2008, hidden, "Shrink Y range"},
  {"haut_bas", 0, 2009, hidden, "Expand Y range"},
  {"ymin_ymax", 0, 2010, hidden, "Display all the Y data"},
  {"up_arrow", 0, 2011, hidden, "Move the pattern to the top"},
  {"down_arrow", 0, 2012, hidden, "Move the patterns to the low"},
  {"", 0, 0, shown, ""},
  {"profile_fit", 0, 611, hidden, "Profile peaks fitting"},
  {"", 0, 0, shown, ""},
  {"edit_pcr", 0, 931, shown, "Edit .PCR file"},
  {"scrivel", 0, 912, shown, "Run Scrivel"},
  {"fglisk", 0, 913, shown, "Run Fglisk"},
  {"mapelle", 0, 914, shown, "Run Mapelle"},
  {"tessival", 0, 94, shown, ""},
  {"open_PRF", 0, 2017, shown, "Open a .PRF Tessival file"},
  {"zv_studio", 0, 2020, shown, "Launch ZV_Studio for structure visualisation"},
  {"view_cif", 0, 921, shown, "Display crystal structure from a CIF file"},
  {"zv_cyc", 0, 95, shown, "Run ZV_console in cyclic mode"},
  {"zv_seq", 0, 96, shown, "Plot .SEQ file (Cyclic Tessival results)"},
  {"zv_cyc_hkl", 0, 97, shown, "Plot HKL features from cyclic refinement (Tessival results)"},
  {"", 0, 0, shown, ""},
  {"vantrel", 0, 98, shown, "Run Vantrel program"},
  {"", 0, 0, shown, ""},
  {"hkl_moins", 0, 2013, hidden, "Display previous (hkl) reflexion"},
  {"hkl_plus", 0, 2014, hidden, "Display next (hkl) reflexion"},
  {"", 0, 0, shown, ""},
  {"PRF_moins", 0, 2015, hidden, "Display previous PRF file"},
  {"PRF_plus", 0, 2016, hidden, "Display next PRF file"},
  {"", 0, 0, shown, ""},
  {"DOS", 0, 91, shown, "Open a terminal in the current folder"},
  {"run_explorer", 0, 92, shown, "Open the current folder in the file manager"},
  {"RESET", 0, 115, shown, "Reset all the arrays"},
  {"std", 6, 16385, shown, "Exit the Tarquil program"},
};

// The single-crystal tool bar: buttons of the powder tool bar by their
// positions there, every one shown.
const int single_crystal_positions[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 22, 23, 24, 39, 40, 41, 45, 46, 47, 48};
// clang-format on

template <std::size_t N>
std::vector<realwin::toolbar_item> build(const button_row (&rows)[N]) {
  std::vector<realwin::toolbar_item> bar(N);
  for (std::size_t i = 0; i < N; ++i) {
    const button_row& r = rows[i];
    realwin::toolbar_item& b = bar[i];
    if (*r.picture == 0) {
      b = {};
      b.style = realwin::TOOLBAR_SEPARATOR;
      b.state = r.state;
      continue;
    }
    const std::string tip = *r.tooltip ? std::string(r.tooltip) : engine_run_text();
    realwin::set_toolbar_item(b, "", 0, r.id, 0, r.state, tip);
    if (r.std_picture != 0) {
      realwin::set_tool_bitmap_item(b, "std", r.std_picture);
    } else {
      realwin::load_bitmap(r.picture);
      realwin::set_tool_bitmap_item(b, r.picture, 0);
    }
  }
  return bar;
}

bool main_open() { return tp::main_window != 0 && realwin::window_exists(tp::main_window); }

// The field records of a layout: (kind, width, text) for the first fields;
// the records after them are left as they were.
struct field_row {
  int kind;
  double portion;
  const char* text;
};

template <std::size_t N>
void layout(const field_row (&rows)[N]) {
  if (status_fields.size() < 6) status_fields.resize(6);
  for (std::size_t i = 0; i < N; ++i)
    realwin::set_status_item(status_fields, static_cast<int>(i) + 1, rows[i].kind, rows[i].portion, rows[i].text);
  nb_status_in_status_bar = static_cast<int>(N);
}

constexpr int text_field = realwin::STATUS_USER_TEXT;

}  // namespace

int powder_toolbar_definition() {
  powder_toolbar = build(powder_rows);
  return 0;
}

int single_crystal_toolbar_definition() {
  // Its pictures are loaded again into the same bitmap records.
  const std::vector<realwin::toolbar_item> all = build(powder_rows);
  single_crystal_toolbar.clear();
  for (int p : single_crystal_positions) {
    single_crystal_toolbar.push_back(all[static_cast<std::size_t>(p - 1)]);
    single_crystal_toolbar.back().state = shown;
  }
  return 0;
}

int set_powder_toolbar() {
  if (main_open() && !powder_toolbar.empty()) {
    realwin::set_toolbar(powder_toolbar, tp::main_window);
    powder_toolbar_shown = true;
  }
  return 0;
}

int set_single_crystal_toolbar() {
  if (main_open() && !single_crystal_toolbar.empty()) {
    realwin::set_toolbar(single_crystal_toolbar, tp::main_window);
    powder_toolbar_shown = false;
  }
  return 0;
}

int general_status_bar() {
  static const field_row rows[] = {{realwin::STATUS_DATE, 0.1, ""},     {realwin::STATUS_TIME, 0.1, ""},
                                   {realwin::STATUS_NUM_LOCK, 0.1, ""}, {realwin::STATUS_CAPS_LOCK, 0.1, ""},
                                   {text_field, 0.3, ""},               {text_field, 0.3, ""}};
  layout(rows);
  return 0;
}

int new_status() {
  static const field_row rows[] = {
      {text_field, 0.5, "Mouse: Left : select point / Right: Valid & exit"}, {text_field, 0.25, ""}, {text_field, 0.25, ""}};
  layout(rows);
  return 0;
}

int clear_status() {
  static const field_row rows[] = {{text_field, 0.5, ""}, {text_field, 0.25, ""}, {text_field, 0.25, ""}};
  layout(rows);
  return 0;
}

void show_status_bar() {
  if (!main_open()) return;
  // The fields after the layout's own lie beyond the bar's right edge.
  realwin::status_bar shown_fields(status_fields.begin(),
                                   status_fields.begin() + std::min<std::ptrdiff_t>(nb_status_in_status_bar,
                                                                                    static_cast<std::ptrdiff_t>(status_fields.size())));
  realwin::set_status_bar(shown_fields, tp::main_window);
}

// ---- The three toggles ----

namespace {

// Sets the state of the powder tool-bar records at positions first..last
// (1-based; separators included) and, while the window shows the powder tool
// bar, of its buttons.
void set_powder_positions(int first, int last, int state) {
  for (int p = first; p <= last && p <= static_cast<int>(powder_toolbar.size()); ++p) {
    realwin::toolbar_item& b = powder_toolbar[static_cast<std::size_t>(p - 1)];
    b.state = state;
    if (!main_open() || !powder_toolbar_shown) continue;
    if (b.style == realwin::TOOLBAR_SEPARATOR) realwin::update_toolbar_position(p, tp::main_window, state);
    else realwin::update_toolbar_item(b.id, tp::main_window, state);
  }
}

int toggle(bool& flag, int first, int last) {
  set_powder_positions(first, last, flag ? hidden : shown);
  flag = !flag;
  return 0;
}

}  // namespace

int modif_powder_toolbar() { return toggle(tp::powder_toolbar_enabled, 10, 22); }
int modif_toolbar_hkl() { return toggle(tp::hkl_buttons, 39, 40); }
int modif_toolbar_prf() { return toggle(tp::PRF_buttons, 42, 43); }

// The profile-fit button (611) of the powder tool bar.
void set_profile_fit_button(int state) { set_powder_positions(23, 23, state); }

}  // namespace tarquil::main_window

// ---- The program's pictures ----

namespace tarquil::main_window {

void register_pictures() { pictures::register_picture_table(pictures::tarquil_pictures()); }

}  // namespace tarquil::main_window
