// Resource dialogs of the kit: dialogs given as tables of fields (with tab
// pages, grids, trees, track bars and drawables) whose values live here, in
// the kit, so that the program reads and writes them whether the dialog is
// shown or not. The backend shows a form and reports what the user does as
// messages (push buttons, fields changed, tabs changed); the one place that
// turns focus moves into "field left, field entered" messages is
// focus_moved below, used by both backends.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::kit {

using colour = int;

enum field_kind : int {
  f_static = 1, f_string, f_integer, f_real, f_check, f_radio, f_menu, f_list, f_tab, f_grid, f_tree,
  f_track, f_progress, f_push, f_drawable, f_colour, f_group, f_picture_button,
  f_picture,  // a picture from an image file (its text: the file; empty: the resource's own)
};

// Field states: 0 disabled, 1 enabled, 2 read-only (shown, not editable).
inline constexpr int field_disabled = 0, field_enabled = 1, field_read_only = 2;

// Where a static text stands across its rectangle.
enum text_align : int { align_left = 0, align_centre, align_right };

// Cell kinds of a grid column.
enum cell_kind : int { c_real = 1, c_integer, c_string, c_check, c_menu, c_spin };

struct grid_column {
  int kind = c_string;
  int width = 0;        // characters; 0: none given (the grid's default width)
  std::string label;
  int state = field_enabled;
  std::vector<std::string> entries;  // drop-down cells
  std::string format;   // real cells: the edit format ("(f10.5)"); empty: the grid's default
};
struct grid_cell {
  std::string text;     // what the cell shows
  double rvalue = 0;
  int ivalue = 0;       // integers, check boxes (0/1) and drop-down choices (1-based)
  bool has_value = false;
  int state = -1;       // -1: the column's state
  colour fg = -1, bg = -1;
};
struct grid_model {
  std::vector<grid_column> columns;
  std::vector<std::string> row_labels;
  std::vector<grid_cell> cells;  // row-major: (row - 1) * columns + (column - 1)
  int rows = 0;
  int max_rows = 600;
  int current_col = 1, current_row = 1;
  int ncols() const { return static_cast<int>(columns.size()); }
  grid_cell* cell(int col, int row);
  // Reshapes to rows x columns, keeping the cells that stay inside.
  void reshape(int nrows, const std::vector<grid_column>& cols);
};

struct tree_node {
  int id = 0;         // the caller's number
  int parent = 0;     // 0: a root
  std::string text;
  bool expanded = false;
};

struct form_field {
  int id = 0;
  int kind = f_static;
  std::string caption;
  double x = 0, y = 0, w = 0, h = 0;  // dialog units
  std::string text;
  int ivalue = 0;       // integers, check boxes, radio on/off, drop-down and list choice (1-based), track bars
  double rvalue = 0;
  int imin = 0, imax = 0, istep = 1, ibig = 10;
  double rmin = 0, rmax = 0, rstep = 0, rbig = 0;
  std::string format;   // real fields: the edit format
  // Real and integer fields: the text is held to the field's range, as the
  // user typed it or as the range was set anew since the program put it
  // (a text the program put under its range is the program's own value).
  bool held = false;
  bool spinner = false; // real fields: a spinner (arrows step by rstep, rbig; 1 and 10 while not set)
  std::vector<std::string> entries;
  int state = field_enabled;
  colour fg = -1, bg = -1;
  int group = 0;        // radio buttons: the first button of their group
  std::vector<int> pages;        // tab control: the page dialogs
  std::vector<int> page_states;  // 1 enabled, 0 disabled
  int tab = 1;                   // tab control: the page shown (1-based index)
  std::shared_ptr<grid_model> grid;
  std::vector<tree_node> tree;
  int selected = 0;     // tree: the caller's number of the chosen item
  std::string picture;  // picture buttons: the name of their picture in the program's picture table
  bool default_button = false;  // push buttons: the one Enter presses (the resource's default push button)
  int align = align_left;       // static texts: left (the default), centred or right in their rectangle
};

// A dialog as its resource gives it: number, title, size and fields.
struct form {
  int id = 0;
  std::string title;
  double w = 0, h = 0;  // dialog units
  std::vector<form_field> fields;
  int owner = 0;        // a tab page: the dialog that holds it
  bool shown = false;
  int mode = 0;         // how it is shown: 1 modal, 2 modeless, 3 semi-modeless, 4 inside a window
  int window = 0;       // mode 4: the window it fills
  int exit_button = 0;  // the push button that closed it last
  // Messages switched on: bit 1 field changed, bit 2 tab changed, bit 4 mouse moves, bit 8 mouse releases.
  int enabled = 0;
  form_field* field(int id);
  int focus = 0;        // the field that has the input focus (0: none yet)
};

// The forms loaded now (pages included), by number.
std::map<int, form>& forms();
form* find_form(int id);
// The form that holds a tab page (itself for a top-level form).
form& top_form(form& f);

// The one rule for focus moves: the user (or the script) moves the focus to
// field `to` of form `f`, to grid cell (col, row) when `to` is a grid. When
// field-changed messages are on for the dialog, a message "field left,
// field entered" (with the grid cells encoded as column + 65536 * row)
// goes to the program's queue. A move to the same cell of the same field is
// still reported: the user changed the field without leaving it.
void focus_moved(form& f, int to, int col = 0, int row = 0);
// The field that Tab (or Shift+Tab) reaches from the focus: the next field
// of the dialog that takes input and is enabled.
int next_focus(const form& f, int from, bool back);
// What the user's input does to a field or a cell (the text typed, a
// check box clicked, an entry chosen): one rule for both backends.
void apply_value(form_field& x, const std::string& v);
void set_radio(form& f, form_field& x);
void apply_cell(grid_model& g, int col, int row, const std::string& v);
bool parse_real(const std::string& t, double& v);
bool parse_int(const std::string& t, int& v);
// A push button pressed: the dialog's exit button, and a message.
void form_pressed(form& f, int button);
// Enter in a shown form (top: the form shown, its pages included). The
// default button is the push button the resource marks as the default, else
// the OK button, the push button numbered 1 or captioned "OK"; Enter presses
// it when it is enabled. A form without one that is not modal hears Enter as
// button 1 all the same (its values are taken, as the kit reports Enter); a
// modal form without one hears nothing. Enter never presses another button
// (not the one that has the focus). Returns the button pressed, 0 for none.
form_field* enter_button(form& top);
int form_enter(form& top);
// The user shows page `index` (1-based) of tab control t: a tab-changed
// message when they are switched on.
void tab_shown(form& f, form_field& t, int index);
// Encoding of a grid cell in a field-changed message.
inline int cell_code(int col, int row) { return col + 65536 * row; }

}  // namespace platform::kit
