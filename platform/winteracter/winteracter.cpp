// The second windowing kit's calls on the platform kit (see winteracter.h).
#include "platform/winteracter/winteracter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <chrono>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_string_util_text.h"
#include "platform/kit/backends.h"
#include "platform/kit/hardcopy.h"

namespace winteracter {

using kit::form;
using kit::form_field;
using kit::quote_text;

namespace {

// Holds what the calls carry from one to the next: which dialog, window and drawing target are
// current, the last error and the drawing attributes. The loaded dialogs and the windows
// themselves live in the kit, so this struct names them by number and looks them up again at each
// call, since they may have gone in between.
struct state {
  // The templates given to set_resources. load_tree copies them into kit::forms(), so what a
  // program or user changes in a loaded dialog does not reach the template, and loading it again
  // starts afresh.
  std::vector<form> resources;
  int current = 0;
  int last_shown = 0;
  int error = 0;
  // 0 stands for no selected window; the menu, tool bar, status bar and cursor calls then turn to
  // the main window.
  int window = 0;  // current window
  // Graphics: the current target's list and its mapping.
  int target_kind = 1, target_id = 0;
  // Retained drawing lists by bitmap number. std::map keeps references to its elements valid while
  // others are added, so a list returned by target() stays good until that same bitmap is
  // destroyed.
  std::map<int, kit::drawable> bitmaps;
  std::map<int, std::pair<int, int>> bitmap_size;
  // The storage of the last destroyed bitmap, emptied: a program that redraws
  // into a new bitmap each time reuses it instead of growing a list anew.
  kit::drawable spare;
  int next_bitmap = 1;
  // Area and units together form the mapping that fx and fy apply when a primitive is recorded.
  // Operations already in a list hold mapped fractions, so a later change of area or units does
  // not move them.
  double ax1 = 0, ay1 = 0, ax2 = 1, ay2 = 1;           // area: fractions of the target
  double ul = 0, ub = 0, ur = 1, ut = 1;                // units of the area
  double px = 0, py = 0;                                // current point in units
  bool filled = false;
  colour col = 0;
  double line_width = 0;
  int font = 0;
  bool char_centred = false;
  kit::drawable scratch;  // target of no window
  bool gl_attached = false;
  // The buttons per slot are kept beside the window's single bar because wmenutoolbar rebuilds
  // that bar from the slots. A state changed in the bar alone would be lost at the next rebuild.
  std::map<int, std::array<std::vector<kit::toolbar_button>, 4>> toolbars;  // per window, four slots
};
// A function's static is built at its first use, so calls made while other globals are still being
// initialised find a ready state.
state& S() {
  static state s;
  return s;
}

// Keeps just the latest code: a second failure before infoerror is called replaces the first. Each
// failure is also logged with the name of the call, so the log still shows both.
void fail(int code, const std::string& call) {
  S().error = code;
  kit::log("error " + std::to_string(code) + " " + call);
}

// Returns null after recording ErrNoDialog, so a caller has only to return. The pointer is into
// the kit's store of forms and must not be kept across a load or unload.
form* cur(const char* call) {
  form* f = kit::find_form(S().current);
  if (!f) fail(ErrNoDialog, call);
  return f;
}

// The common gate of the field calls: finds the field in the current dialog and records why it
// cannot be used. A kind of 0 accepts a field of whatever kind; otherwise a mismatch gives
// ErrFieldKind and null, so the caller never writes to members meant for another kind.
form_field* fld(int id, const char* call, int kind = 0) {
  form* f = cur(call);
  if (!f) return nullptr;
  form_field* x = f->field(id);
  if (!x) {
    fail(ErrFieldNum, std::string(call) + " " + std::to_string(id));
    return nullptr;
  }
  if (kind && x->kind != kind) {
    fail(ErrFieldKind, std::string(call) + " " + std::to_string(id));
    return nullptr;
  }
  return x;
}

// Asks the backend to refresh a field only while the top dialog is shown; changes before that are
// simply stored and appear when form_show is called. Callers pass 0 when the change is not
// confined to one field, as for a title or a radio group.
void changed(int field) {
  if (form* f = kit::find_form(S().current); f && kit::top_form(*f).shown) kit::be().form_update(*f, field);
}

std::string format_real(double v, const std::string& fmt) {
  const std::string use = fmt.empty() ? "(g12.5)" : fmt;
  crystlib::fortran_format::io_status st;
  auto rec = crystlib::fortran_format::write_records(use, {v}, &st);
  if (!st || rec.empty()) {
    char b[32];
    std::snprintf(b, sizeof b, "%.6g", v);
    return b;
  }
  std::string t = rec.front();
  const size_t a = t.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : t.substr(a, t.find_last_not_of(' ') - a + 1);
}

using kit::parse_real;
using kit::parse_int;

// The grid belongs to its field through a shared pointer, so the raw pointer returned here is good
// only as long as the form stays loaded.
kit::grid_model* grd(int id, const char* call) {
  form_field* f = fld(id, call, Grid);
  return f ? f->grid.get() : nullptr;
}

// Columns and rows count from 1. The column's kind is looked up only after g->cell has found the
// cell, which keeps c - 1 inside the vector. A spin column also answers to the integer calls,
// since both hold whole numbers.
kit::grid_cell* cel(int id, int c, int r, const char* call, int kind = 0) {
  kit::grid_model* g = grd(id, call);
  if (!g) return nullptr;
  kit::grid_cell* x = g->cell(c, r);
  if (!x) {
    fail(ErrCellRange, std::string(call) + " " + std::to_string(id) + " " + std::to_string(c) + " " + std::to_string(r));
    return nullptr;
  }
  if (kind && g->columns[static_cast<size_t>(c - 1)].kind != kind &&
      !(kind == GridInteger && g->columns[static_cast<size_t>(c - 1)].kind == GridSpin)) {
    fail(ErrFieldKind, std::string(call) + " " + std::to_string(id) + " column " + std::to_string(c));
    return nullptr;
  }
  return x;
}

// Loads a dialog and, by recursion, the dialogs that its tab controls name as pages. Each becomes
// a form of its own in kit::forms(), tied to the form that contains it by owner; 0 marks the top
// dialog.
void load_tree(int id, int owner, int depth) {
  const form* res = nullptr;
  for (const auto& r : S().resources)
    if (r.id == id) res = &r;
  if (!res) {
    fail(ErrResource, "wdialogload " + std::to_string(id));
    return;
  }
  // The limit also ends a page that names itself: it would be loaded at depths 2, 3 and 4 and
  // refused at 5, where otherwise the recursion would not stop.
  if (depth > 4) {  // the dialog and three levels of pages
    fail(ErrResource, "wdialogload " + std::to_string(id) + ": tab pages nest deeper than three");
    return;
  }
  form f = *res;
  f.owner = owner;
  for (auto& x : f.fields) {
    if (x.kind == Grid) {
      // Copying a form copies the shared pointer, not the grid. Without a grid of its own here,
      // the loaded dialog would write its cells into the template and into later loads of it.
      auto g = std::make_shared<kit::grid_model>(x.grid ? *x.grid : kit::grid_model{});
      // One cell for each row and column, empty at the start whatever the template held: 10 rows
      // of 3 columns give 30 cells. The row labels are sized along with them because wgridlabelrow
      // indexes them directly.
      g->cells.assign(static_cast<size_t>(g->rows) * g->columns.size(), kit::grid_cell{});
      g->row_labels.resize(static_cast<size_t>(g->rows));
      x.grid = g;
    }
    // One entry per page, in the order of pages and enabled at first; wdialogtabstate and the
    // script's tab line index both vectors with the same position.
    if (x.kind == TabControl) x.page_states.assign(x.pages.size(), 1);
    // A real field with its own format shows the resource's value until
    // the program puts one (a field the program never fills is not blank).
    if (x.kind == FieldReal && x.text.empty() && !x.format.empty()) x.text = format_real(x.rvalue, x.format);
  }
  // Stored before the pages are loaded. The loop below runs over the local copy f, so forms added
  // by the recursion cannot disturb the fields it is walking through.
  kit::forms()[id] = f;
  for (const auto& x : f.fields)
    if (x.kind == TabControl)
      for (int p : x.pages) load_tree(p, id, depth + 1);
}

void unload_tree(int id) {
  form* f = kit::find_form(id);
  if (!f) return;
  // The page numbers are gathered first because erasing the form destroys the fields that hold
  // them. As the form is already gone when its pages are visited, a page that refers back to it
  // finds nothing and the recursion ends.
  std::vector<int> pages;
  for (const auto& x : f->fields)
    if (x.kind == TabControl) pages.insert(pages.end(), x.pages.begin(), x.pages.end());
  kit::forms().erase(id);
  for (int p : pages) unload_tree(p);
}

void to_record(const kit::message& m, int& kind, win_message& w) {
  // The record is cleared for each message, so values of an earlier one do not linger in members
  // that this kind of message does not set.
  w = win_message{};
  w.win = m.window;
  w.x = m.x;
  w.y = m.y;
  switch (m.kind) {
    case kit::msg_kind::none: kind = NoMessage; break;
    case kit::msg_kind::command: kind = MenuSelect; w.value1 = m.id; break;
    case kit::msg_kind::mouse:
      // The mouse codes are the bits used in a window's mouse mask: 4096 a move, 8192 a release,
      // and what remains a press. In value1 a press of 2048 gives 2, and other mouse messages give
      // 1.
      kind = m.id == 4096 ? MouseMove : m.id == 8192 ? MouseButUp : MouseButDown;
      w.value1 = m.id == 2048 ? 2 : 1;
      break;
    case kit::msg_kind::close: kind = CloseRequest; break;
    case kit::msg_kind::timer: kind = TimerExpired; break;
    case kit::msg_kind::key: kind = KeyDown; w.value1 = m.id; break;
    // The end of the whole program reaches the caller as a request to close the main window, so a
    // message loop needs no separate case for it.
    case kit::msg_kind::quit: kind = CloseRequest; w.win = kit::kit().main_window; break;
    case kit::msg_kind::press: kind = PushButtonMsg; w.value1 = m.id; break;
    case kit::msg_kind::field_changed:
      kind = FieldChanged;
      w.value1 = m.from;
      w.value2 = m.to;
      w.value3 = m.cell_from;
      w.value4 = m.cell_to;
      break;
    case kit::msg_kind::tab_changed: kind = TabChanged; w.value1 = m.from; w.value2 = m.to; break;
    case kit::msg_kind::expose: kind = Expose; break;
  }
}

// The form that a script line names: its number or title, or "*" for the
// shown dialog (or one of its pages) that has the field.
form* script_form(const std::string& word, int field) {
  // A word other than * must match a form's number or its title exactly; here the form need not be
  // shown.
  if (word != "*") {
    for (auto& [id, f] : kit::forms())
      if (std::to_string(id) == word || f.title == word) return &f;
    return nullptr;
  }
  // With *, each form whose top dialog is shown is asked for the field. When several have the same
  // field number, the last one met is taken.
  form* found = nullptr;
  for (auto& [id, f] : kit::forms())
    if (kit::top_form(f).shown && f.field(field)) found = &f;
  return found;
}

// Considers top dialogs only, never pages. The first shown one is taken, then given up for the one
// that wdialogshow showed last if that is still open, so a dialog opened over another receives the
// input.
form* shown_form() {
  form* found = nullptr;
  for (auto& [id, f] : kit::forms())
    if (f.shown && f.owner == 0 && (!found || f.id == S().last_shown)) found = &f;
  return found;
}

// The field that has the focus: in the shown dialog or one of its pages.
form* focus_form() {
  // The focus may lie on a tab page, which is a form of its own, so the forms under the top dialog
  // are searched for one with a focused field. With none, the top dialog stands in.
  form* top = shown_form();
  if (!top) return nullptr;
  for (auto& [id, f] : kit::forms())
    if (f.focus && &kit::top_form(f) == top) return &f;
  return top;
}

bool editable(int state) { return state == Enabled; }

// One script line that acts on the shown dialog: true when it was one.
//   answer <dialog|*> <field> <value>   the user edits the field (the focus moves there first)
//   cell <dialog|*> <grid> <col> <row> <value>
//   tab <dialog|*> <tab control> <page>
//   key tab|backtab|up|down|left|right
//   button <id> | ok (Enter) | cancel
bool script_step() {
  // Returns false without removing the line when there is no script, no shown dialog or a word
  // that is not for dialogs. The line then stays at the front of the queue for whatever else reads
  // the script.
  kit::state& k = kit::kit();
  if (k.script.empty()) return false;
  form* top = shown_form();
  if (!top) return false;
  const std::string word = k.script.head_word();
  static const char* const ours[] = {"answer", "cell", "tab", "key", "button", "ok", "cancel"};
  if (std::find_if(std::begin(ours), std::end(ours), [&](const char* w) { return word == w; }) == std::end(ours))
    return false;
  if (word == "key") {
    auto w = kit::split_words(k.script.front());
    static const char* const keys[] = {"tab", "backtab", "up", "down", "left", "right"};
    if (w.size() < 2 || std::find_if(std::begin(keys), std::end(keys), [&](const char* x) { return w[1] == x; }) ==
                            std::end(keys))
      return false;  // another key: the window's message
  }
  // Taken off the queue only now that the line is known to be for a dialog. From here on a mistake
  // in it throws instead of leaving it for another reader.
  const std::string line = k.script.pop();
  auto w = kit::split_words(line);
  const std::string call = "dialog " + std::to_string(top->id);
  // A script line that cannot be carried out stops the run with an error naming the dialog and the
  // line. Going on would leave the later lines acting on a dialog in a different state from the
  // one the script was written for.
  auto need = [&](bool ok) {
    if (!ok) throw kit::script_error("script: " + call + " cannot take: " + line);
  };
  if (word == "answer") {
    need(w.size() >= 3);
    const int id = std::atoi(w[2].c_str());
    form* f = script_form(w[1], id);
    need(f && f->field(id));
    form_field& x = *f->field(id);
    // A script can do no more than a user: a field that is not in the Enabled state refuses the
    // answer.
    need(editable(x.state));
    if (f->focus != id) kit::focus_moved(*f, id);
    if (x.kind == RadioButton) kit::set_radio(*f, x);
    else kit::apply_value(x, kit::rest_of_line(line, 3));
    kit::be().form_update(*f, id);
    // A click changes a check box, radio button or list at once: reported
    // as a change inside the field.
    if (x.kind == CheckBox || x.kind == RadioButton || x.kind == FieldMenu || x.kind == ListBox ||
        x.kind == TrackBar || x.kind == TreeView)
      kit::focus_moved(*f, id);
  } else if (word == "cell") {
    need(w.size() >= 5);
    const int id = std::atoi(w[2].c_str());
    form* f = script_form(w[1], id);
    need(f && f->field(id) && f->field(id)->grid);
    kit::grid_model& g = *f->field(id)->grid;
    const int c = std::atoi(w[3].c_str()), r = std::atoi(w[4].c_str());
    kit::grid_cell* x = g.cell(c, r);
    need(x != nullptr);
    // A cell state of -1 means that the cell follows its column. A cell at -1 in an Enabled column
    // can be edited, while a cell with a state of its own overrides the column; the grid field
    // must be enabled as well.
    const int st = x->state >= 0 ? x->state : g.columns[static_cast<size_t>(c - 1)].state;
    need(editable(st) && editable(f->field(id)->state));
    // The focus is moved if the grid, the column or the row differs, so going from one cell to
    // another in the same grid also counts as a move.
    if (f->focus != id || g.current_col != c || g.current_row != r) kit::focus_moved(*f, id, c, r);
    kit::apply_cell(g, c, r, kit::rest_of_line(line, 5));
    kit::be().form_update(*f, id);
    if (g.columns[static_cast<size_t>(c - 1)].kind == GridCheckBox || g.columns[static_cast<size_t>(c - 1)].kind == GridMenu)
      kit::focus_moved(*f, id, c, r);
  } else if (word == "tab") {
    need(w.size() >= 4);
    const int id = std::atoi(w[2].c_str());
    form* f = script_form(w[1], id);
    need(f && f->field(id) && f->field(id)->kind == TabControl);
    form_field& t = *f->field(id);
    const int page = std::atoi(w[3].c_str());
    auto it = std::find(t.pages.begin(), t.pages.end(), page);
    // The line names a page by its dialog number, not by its position. The page must belong to
    // this tab control and must not have been switched off by wdialogtabstate.
    need(it != t.pages.end() && t.page_states[static_cast<size_t>(it - t.pages.begin())] != 0);
    kit::tab_shown(*f, t, static_cast<int>(it - t.pages.begin()) + 1);
    kit::be().form_update(*f, id);
  } else if (word == "key") {
    form* f = focus_form();
    const std::string& key = w[1];
    form_field* x = f->field(f->focus);
    // Tab and backtab leave the field even when it is a grid. Arrow keys act only inside a grid;
    // elsewhere the line is used up without effect and still counts as handled.
    if ((key == "tab" || key == "backtab") || !x || x->kind != Grid || !x->grid) {
      if (key == "tab" || key == "backtab") kit::focus_moved(*f, kit::next_focus(*f, f->focus, key == "backtab"));
    } else {
      kit::grid_model& g = *x->grid;
      int c = g.current_col, r = g.current_row;
      // The arrows stop at the edges of the grid: from row 1, up stays in row 1, and from the last
      // column, right stays there. The move is still passed to focus_moved.
      if (key == "up") r = std::max(1, r - 1);
      if (key == "down") r = std::min(g.rows, r + 1);
      if (key == "left") c = std::max(1, c - 1);
      if (key == "right") c = std::min(g.ncols(), c + 1);
      kit::focus_moved(*f, x->id, c, r);
    }
  } else if (word == "ok") {
    // Enter, as a user presses it in the dialog.
    need(kit::form_enter(*top) != 0);
  } else {
    // The comma operator matters here: need checks that the line has a number before w[1] is read.
    // Cancel has no number in the script and stands for the button IDCANCEL.
    int id = word == "cancel" ? IDCANCEL : (need(w.size() >= 2), std::atoi(w[1].c_str()));
    form* f = nullptr;
    // The button may sit on a page of the shown dialog, so the forms with the same top are
    // searched, and a field with that number which is not a push or picture button is passed over.
    for (auto& [fid, fo] : kit::forms())
      if (&kit::top_form(fo) == top && fo.field(id) &&
          (fo.field(id)->kind == PushButton || fo.field(id)->kind == PictureButton))
        f = &fo;
    need(f != nullptr && editable(f->field(id)->state));
    kit::form_pressed(*f, id);
  }
  return true;
}

// The single source of messages for wmessage, wmessagepeek and the modal loop. Messages already
// queued go first, then the script acts, and only when it has nothing for the dialog is the
// backend asked.
kit::message next(bool wait) {
  kit::be();
  for (;;) {
    kit::state& k = kit::kit();
    if (!k.posted.empty()) {
      kit::message m = k.posted.front();
      k.posted.pop_front();
      return m;
    }
    // A screenshot between two answers of a dialog is taken where it stands.
    kit::take_screenshots(kit::be());
    // A script step returns no message itself. Going round again first delivers whatever the step
    // has posted, so the program sees the result of one line before the next line is carried out.
    if (script_step()) continue;
    kit::message m = kit::be().next_message(wait);
    // When waiting, an empty answer from the backend is not returned unless something was posted
    // meanwhile. When not waiting, an empty message is a valid answer and ends the loop.
    if (m.kind != kit::msg_kind::none || !wait || !k.posted.empty()) {
      // The backend may have posted messages while itself returning none; another round takes them
      // from the queue in their order.
      if (m.kind == kit::msg_kind::none && !k.posted.empty()) continue;
      return m;
    }
  }
}

}  // namespace

// ---- Resources ----
kit::form_field field(int id, int kind, std::string caption, double x, double y, double w, double h) {
  kit::form_field f;
  f.id = id;
  f.kind = kind;
  f.caption = std::move(caption);
  f.x = x;
  f.y = y;
  f.w = w;
  f.h = h;
  return f;
}

kit::form_field default_button(kit::form_field button) {
  button.default_button = true;
  return button;
}

kit::form dialog(int id, std::string title, double w, double h, std::vector<kit::form_field> fields) {
  kit::form d;
  d.id = id;
  d.title = std::move(title);
  d.w = w;
  d.h = h;
  d.fields = std::move(fields);
  return d;
}

kit::form_field grid(int id, std::vector<kit::grid_column> columns, int rows, double x, double y, double w, double h) {
  kit::form_field f = field(id, Grid, {}, x, y, w, h);
  // Only columns and a row count are set here; the cells are made by load_tree when the dialog is
  // loaded. A field built here is therefore a template and not yet a grid to put values in.
  f.grid = std::make_shared<kit::grid_model>();
  f.grid->columns = std::move(columns);
  f.grid->rows = rows;
  return f;
}

kit::form_field tabs(int id, std::vector<int> pages, double x, double y, double w, double h) {
  kit::form_field f = field(id, TabControl, {}, x, y, w, h);
  // The pages are numbers of other dialogs, which must be among the resources too: load_tree looks
  // each of them up and records ErrResource for one it cannot find.
  f.pages = std::move(pages);
  return f;
}

void set_resources(std::vector<kit::form> dialogs) {
  // Radio buttons that name no group form one group per run of neighbours.
  for (auto& d : dialogs) {
    // The group of the current run of radio buttons, 0 outside a run. Buttons 10, 11 and 12
    // without a group all get group 10. If the first names group 5, unnamed neighbours after it
    // get 5; a field of another kind ends the run.
    int first = 0;
    for (auto& x : d.fields) {
      if (x.kind != RadioButton) {
        first = 0;
        continue;
      }
      if (x.group == 0) x.group = first ? first : x.id;
      if (!first) first = x.group;
    }
  }
  S().resources = std::move(dialogs);
}

// ---- Dialogs ----
void wdialogload(int dialog) {
  // A copy already loaded is removed first with its pages, so loading a dialog again brings back
  // the template's values.
  unload_tree(dialog);
  load_tree(dialog, 0, 1);
  if (kit::find_form(dialog)) S().current = dialog;
}

void wdialogselect(int dialog) {
  if (!kit::find_form(dialog)) {
    fail(ErrNoDialog, "wdialogselect " + std::to_string(dialog));
    return;
  }
  S().current = dialog;
}

int current_dialog() { return S().current; }

void wdialogshow(int x, int y, int default_button, int mode) {
  (void)x;
  (void)y;
  (void)default_button;
  form* f = cur("wdialogshow");
  if (!f) return;
  f->mode = mode;
  f->shown = true;
  // The button that ended an earlier showing is forgotten, so that winfodialog cannot report it
  // for this one.
  f->exit_button = 0;
  f->window = mode == InWindow ? S().window : 0;
  S().last_shown = f->id;
  kit::log("dialog " + std::to_string(f->id) + " " + quote_text(f->title) + " shown mode " + std::to_string(mode));
  kit::be().form_show(*f);
  // For the other modes the call returns at once with the dialog still up, and the program goes on
  // to read its messages through wmessage.
  if (mode != Modal) return;
  // A modal dialog returns when one of its push buttons is pressed.
  const int id = f->id;
  for (;;) {
    // While a modal dialog is up, messages other than its button press, its close and the end of
    // the program are taken from the queue and dropped; the caller does not see them later.
    kit::message m = next(true);
    form* g = kit::find_form(id);
    if (!g) return;
    if (m.kind == kit::msg_kind::press && m.window == id) {
      g->shown = false;
      kit::be().form_hide(id);
      kit::log("dialog " + std::to_string(id) + " closed -> " + std::to_string(g->exit_button));
      return;
    }
    if (m.kind == kit::msg_kind::quit || (m.kind == kit::msg_kind::close && m.window == id)) {
      // Closing the dialog or ending the program counts as pressing Cancel, so the caller has one
      // case to test for a dialog that was not confirmed.
      g->exit_button = IDCANCEL;
      g->shown = false;
      kit::be().form_hide(id);
      return;
    }
  }
}

void wdialoghide() {
  form* f = cur("wdialoghide");
  if (!f) return;
  f->shown = false;
  kit::be().form_hide(f->id);
}

void wdialogunload(int dialog) {
  // 0 means the current dialog. The form is hidden and last_shown updated before unload_tree,
  // since f points to nothing after it.
  const int id = dialog ? dialog : S().current;
  form* f = kit::find_form(id);
  if (!f) return;
  if (f->shown) kit::be().form_hide(id);
  S().last_shown = f->id == S().last_shown ? 0 : S().last_shown;
  unload_tree(id);
  // Messages of the dialog that is gone are dropped.
  auto& q = kit::kit().posted;
  // Only button, field and tab messages are dropped, because their window number is a form's.
  // Other kinds carry numbers of real windows, which find_form would not find either, and must
  // stay in the queue.
  q.erase(std::remove_if(q.begin(), q.end(), [&](const kit::message& m) { return !kit::find_form(m.window) && m.window != 0 &&
                                                                               (m.kind == kit::msg_kind::press ||
                                                                                m.kind == kit::msg_kind::field_changed ||
                                                                                m.kind == kit::msg_kind::tab_changed); }),
          q.end());
  if (S().current == id) S().current = 0;
}

void wdialogtitle(const std::string& title) {
  if (form* f = cur("wdialogtitle")) {
    f->title = title;
    changed(0);
  }
}

int winfodialog(int item) {
  form* f = kit::find_form(S().current);
  // After a dialog has been unloaded there may be no current one; the dialog shown last then
  // answers, if it is still loaded.
  if (!f) f = kit::find_form(S().last_shown);
  if (!f) return 0;
  // Asked of the top dialog, so the answer is the same when one of its pages is the current
  // dialog.
  if (item == ExitButton) return kit::top_form(*f).exit_button;
  return 0;
}

int winfodialogfield(int id, int item) {
  form_field* x = fld(id, "winfodialogfield");
  if (!x) return -1;
  if (item == FieldKindInfo) return x->kind;
  if (item == FieldStateInfo) return x->state;
  return 0;
}

int infoerror(int item) {
  (void)item;
  // Reading the error clears it. A program that tests it twice gets the code the first time and 0
  // the second.
  const int e = S().error;
  S().error = 0;
  return e;
}

void wdialogputstring(int id, const std::string& text) {
  if (form_field* x = fld(id, "wdialogputstring")) {
    x->text = text;
    x->held = false;
    changed(id);
  }
}
void wdialoggetstring(int id, std::string& text) {
  if (form_field* x = fld(id, "wdialoggetstring")) text = x->text;
}
void wdialogputinteger(int id, int value) {
  if (form_field* x = fld(id, "wdialogputinteger")) {
    x->ivalue = value;
    x->text = std::to_string(value);
    x->held = false;
    changed(id);
  }
}
// The text shown in the field decides, with the stored number used when the text cannot be read. A
// range applies only if imin is below imax: with 1 to 10 a text of 12 records ErrCellValue and
// leaves the caller's value as it was, while 0 and 0 set no limits.
void wdialoggetinteger(int id, int& value) {
  form_field* x = fld(id, "wdialoggetinteger", FieldInteger);
  if (!x) return;
  int v = 0;
  if (!parse_int(x->text, v)) v = x->ivalue;
  if (x->imin < x->imax && (v < x->imin || v > x->imax)) {
    fail(ErrCellValue, "wdialoggetinteger " + std::to_string(id) + " out of range");
    return;
  }
  value = v;
}
void wdialogputreal(int id, double value, const std::string& format) {
  if (form_field* x = fld(id, "wdialogputreal", FieldReal)) {
    x->rvalue = value;
    // The format given in the call comes first, then the field's own; if both are empty,
    // format_real uses (g12.5).
    x->text = format_real(value, format.empty() ? x->format : format);
    x->held = false;
    changed(id);
  }
}
void wdialoggetreal(int id, double& value) {
  form_field* x = fld(id, "wdialoggetreal", FieldReal);
  if (!x) return;
  double v = 0;
  // Unlike the integer call, a text that cannot be read is an error here and not a reason to
  // return the stored value. The caller's variable then keeps what it had.
  if (!parse_real(x->text, v)) {
    fail(ErrCellValue, "wdialoggetreal " + std::to_string(id) + " " + quote_text(x->text));
    return;
  }
  if (x->rmin < x->rmax && (v < x->rmin || v > x->rmax)) {
    fail(ErrCellValue, "wdialoggetreal " + std::to_string(id) + " out of range");
    return;
  }
  value = v;
}
void wdialograngeinteger(int id, int lo, int hi) {
  if (form_field* x = fld(id, "wdialograngeinteger")) {
    x->imin = lo;
    x->imax = hi;
    changed(id);
  }
}
void wdialograngereal(int id, double lo, double hi) {
  if (form_field* x = fld(id, "wdialograngereal")) {
    // held is set only when the limits really change, so setting the same range again has no
    // effect on it. Putting a value into the field clears it.
    if (x->rmin != lo || x->rmax != hi) x->held = true;
    x->rmin = lo;
    x->rmax = hi;
    changed(id);
  }
}
void wdialogspinnerstep(int id, double small_step, double large_step) {
  if (form_field* x = fld(id, "wdialogspinnerstep")) {
    x->rstep = small_step;
    x->rbig = large_step;
    // A whole-number spinner must move by at least 1: a step of 0.25 is cut to 0 and raised to 1,
    // while 2.5 becomes 2.
    x->istep = std::max(1, static_cast<int>(small_step));
    x->ibig = std::max(1, static_cast<int>(large_step));
    changed(id);
  }
}
void wdialogputcheckbox(int id, int state) {
  if (form_field* x = fld(id, "wdialogputcheckbox", CheckBox)) {
    x->ivalue = state ? 1 : 0;
    changed(id);
  }
}
void wdialoggetcheckbox(int id, int& state) {
  if (form_field* x = fld(id, "wdialoggetcheckbox", CheckBox)) state = x->ivalue;
}
void wdialogputradiobutton(int id) {
  form_field* x = fld(id, "wdialogputradiobutton", RadioButton);
  if (!x) return;
  // set_radio needs the whole form because choosing one button concerns the others of its group;
  // several fields may look different afterwards, hence the refresh with 0.
  kit::set_radio(*cur("wdialogputradiobutton"), *x);
  changed(0);
}
void wdialoggetradiobutton(int id, int& which) {
  form_field* x = fld(id, "wdialoggetradiobutton", RadioButton);
  if (!x) return;
  // Counts the buttons of the group in the order of the dialog's fields, giving a position and not
  // a field number. With buttons 10, 11 and 12 and 12 switched on the answer is 3; with none on it
  // is 0.
  int k = 0;
  for (const auto& o : cur("wdialoggetradiobutton")->fields)
    if (o.kind == RadioButton && o.group == x->group) {
      ++k;
      if (o.ivalue) {
        which = k;
        return;
      }
    }
  which = 0;
}
void wdialogputmenu(int id, const std::vector<std::string>& entries, int choice) {
  form_field* x = fld(id, "wdialogputmenu");
  if (!x) return;
  x->entries = entries;
  // Choices count from 1 and 0 means none. A choice beyond the list is brought back to its last
  // entry: 5 with three entries becomes 3. wdialogputoption, by contrast, refuses such a choice
  // and changes nothing.
  x->ivalue = std::clamp(choice, 0, static_cast<int>(entries.size()));
  changed(id);
}
void wdialogputoption(int id, int choice) {
  form_field* x = fld(id, "wdialogputoption");
  if (!x) return;
  if (choice < 0 || choice > static_cast<int>(x->entries.size())) {
    fail(ErrCellValue, "wdialogputoption " + std::to_string(id) + " " + std::to_string(choice));
    return;
  }
  x->ivalue = choice;
  changed(id);
}
void wdialoggetmenu(int id, int& choice, std::string& text) {
  form_field* x = fld(id, "wdialoggetmenu");
  if (!x) return;
  choice = x->ivalue;
  text = choice >= 1 && choice <= static_cast<int>(x->entries.size()) ? x->entries[static_cast<size_t>(choice - 1)] : "";
}
void wdialoggetmenu1(int id, int& choice) {
  if (form_field* x = fld(id, "wdialoggetmenu1")) choice = x->ivalue;
}
void wdialogputtrackbar(int id, int value) {
  if (form_field* x = fld(id, "wdialogputtrackbar", TrackBar)) {
    // The value is held inside the range when imin is below imax; without such a range it is taken
    // as it comes.
    x->ivalue = x->imin < x->imax ? std::clamp(value, x->imin, x->imax) : value;
    changed(id);
  }
}
void wdialoggettrackbar(int id, int& value) {
  if (form_field* x = fld(id, "wdialoggettrackbar", TrackBar)) value = x->ivalue;
}
void wdialogputprogressbar(int id, int value) {
  if (form_field* x = fld(id, "wdialogputprogressbar", ProgressBar)) {
    x->ivalue = value;
    changed(id);
  }
}
void wdialogputcolour(int id, colour c) {
  if (form_field* x = fld(id, "wdialogputcolour")) {
    x->bg = c;
    changed(id);
  }
}
void wdialogfieldstate(int id, int state) {
  if (form_field* x = fld(id, "wdialogfieldstate")) {
    x->state = state;
    changed(id);
  }
}
void wdialogcolour(int id, colour fg, colour bg) {
  if (form_field* x = fld(id, "wdialogcolour")) {
    x->fg = fg;
    x->bg = bg;
    changed(id);
  }
}
void wdialogsettab(int id, int page) {
  form_field* x = fld(id, "wdialogsettab", TabControl);
  if (!x) return;
  auto it = std::find(x->pages.begin(), x->pages.end(), page);
  if (it == x->pages.end()) {
    fail(ErrFieldNum, "wdialogsettab " + std::to_string(id) + " page " + std::to_string(page));
    return;
  }
  // tab is a position from 1, while callers name a page by its dialog number. With pages 101 and
  // 102, asking for 102 sets tab to 2; wdialoggettab turns it back into 102.
  x->tab = static_cast<int>(it - x->pages.begin()) + 1;
  changed(id);
}
void wdialoggettab(int id, int& page) {
  form_field* x = fld(id, "wdialoggettab", TabControl);
  if (x && x->tab >= 1 && x->tab <= static_cast<int>(x->pages.size())) page = x->pages[static_cast<size_t>(x->tab - 1)];
}
void wdialogtabstate(int id, int page, int state) {
  form_field* x = fld(id, "wdialogtabstate", TabControl);
  if (!x) return;
  auto it = std::find(x->pages.begin(), x->pages.end(), page);
  if (it == x->pages.end()) {
    fail(ErrFieldNum, "wdialogtabstate " + std::to_string(id) + " page " + std::to_string(page));
    return;
  }
  x->page_states[static_cast<size_t>(it - x->pages.begin())] = state ? 1 : 0;
  changed(id);
}
void wdialogtreeadd(int id, int item, int parent, const std::string& text) {
  form_field* x = fld(id, "wdialogtreeadd", TreeView);
  if (!x) return;
  // An item can hang only under 0, the root, or an item already present, and its number must be
  // positive and new. Every parent therefore stands before its children in the vector, and the
  // tree can have no loops.
  const bool parent_known = parent == 0 || std::any_of(x->tree.begin(), x->tree.end(), [&](const kit::tree_node& n) { return n.id == parent; });
  const bool taken = std::any_of(x->tree.begin(), x->tree.end(), [&](const kit::tree_node& n) { return n.id == item; });
  if (!parent_known || taken || item <= 0) {
    fail(ErrCellValue, "wdialogtreeadd " + std::to_string(id) + " item " + std::to_string(item));
    return;
  }
  x->tree.push_back({item, parent, text, false});
  changed(id);
}
void wdialogtreeclear(int id) {
  if (form_field* x = fld(id, "wdialogtreeclear", TreeView)) {
    x->tree.clear();
    // The selected item has gone with the tree; left alone, its number could be read back or match
    // an unrelated item added later.
    x->selected = 0;
    changed(id);
  }
}
void wdialogtreeget(int id, int& item) {
  if (form_field* x = fld(id, "wdialogtreeget", TreeView)) item = x->selected;
}

// ---- Grids ----
void wgridrows(int id, int rows) {
  kit::grid_model* g = grd(id, "wgridrows");
  if (!g) return;
  if (rows < 0 || rows > g->max_rows) {
    fail(ErrCellRange, "wgridrows " + std::to_string(id) + " " + std::to_string(rows) + ": at most " +
                           std::to_string(g->max_rows) + " rows");
    return;
  }
  g->reshape(rows, g->columns);
  changed(id);
}
void wgridcolumns(int id, int columns, const std::vector<int>& kinds) {
  kit::grid_model* g = grd(id, "wgridcolumns");
  if (!g) return;
  // The template of the current dialog is looked up so that columns added at run time can take
  // over the look and settings it gives to their kind.
  const form* res = nullptr;
  for (const auto& r : S().resources)
    if (r.id == S().current) res = &r;
  std::vector<kit::grid_column> cols;
  for (int c = 1; c <= columns; ++c) {
    const int kind = c <= static_cast<int>(kinds.size()) ? kinds[static_cast<size_t>(c - 1)] : GridString;
    kit::grid_column col;
    // A column whose kind is unchanged keeps its label, state, format and list. Where no kind is
    // given for a column, it becomes a text column.
    if (c <= g->ncols() && g->columns[static_cast<size_t>(c - 1)].kind == kind) {
      col = g->columns[static_cast<size_t>(c - 1)];
    } else {
      col.kind = kind;
      // A new column copies the template's first column of its kind.
      if (res)
        for (const auto& f : res->fields)
          if (f.id == id && f.grid)
            for (const auto& t : f.grid->columns)
              if (t.kind == kind) {
                col = t;
                break;
              }
    }
    cols.push_back(col);
  }
  g->reshape(g->rows, cols);
  changed(id);
}
void wgridlabelcolumn(int id, int column, const std::string& label) {
  kit::grid_model* g = grd(id, "wgridlabelcolumn");
  if (!g) return;
  if (column < 1 || column > g->ncols()) return fail(ErrCellRange, "wgridlabelcolumn " + std::to_string(column));
  g->columns[static_cast<size_t>(column - 1)].label = label;
  changed(id);
}
void wgridlabelrow(int id, int row, const std::string& label) {
  kit::grid_model* g = grd(id, "wgridlabelrow");
  if (!g) return;
  if (row < 1 || row > g->rows) return fail(ErrCellRange, "wgridlabelrow " + std::to_string(row));
  g->row_labels[static_cast<size_t>(row - 1)] = label;
  changed(id);
}
void wgridstate(int id, int column, int state) {
  kit::grid_model* g = grd(id, "wgridstate");
  if (!g) return;
  if (column < 1 || column > g->ncols()) return fail(ErrCellRange, "wgridstate " + std::to_string(column));
  g->columns[static_cast<size_t>(column - 1)].state = state;
  // The cells go back to following the column, so states set cell by cell before this call are
  // lost. To make an exception for one cell, call wgridstatecell afterwards.
  for (int r = 1; r <= g->rows; ++r) g->cell(column, r)->state = -1;
  changed(id);
}
void wgridstatecell(int id, int column, int row, int state) {
  if (kit::grid_cell* x = cel(id, column, row, "wgridstatecell")) {
    x->state = state;
    changed(id);
  }
}
void wgridclearcell(int id, int column, int row) {
  if (kit::grid_cell* x = cel(id, column, row, "wgridclearcell")) {
    // The cell's state survives the clearing, so a locked cell stays locked; its value, text and
    // colours return to their defaults.
    const int st = x->state;
    *x = kit::grid_cell{};
    x->state = st;
    changed(id);
  }
}
void wgridputcellreal(int id, int column, int row, double value, const std::string& format) {
  kit::grid_cell* x = cel(id, column, row, "wgridputcellreal", GridReal);
  if (!x) return;
  // The column's format is used when the call gives none. The lookup through grd cannot fail here,
  // since cel has just found a cell in the same grid.
  const std::string& colfmt = grd(id, "wgridputcellreal")->columns[static_cast<size_t>(column - 1)].format;
  x->rvalue = value;
  x->text = format_real(value, format.empty() ? colfmt : format);
  x->has_value = true;
  changed(id);
}
void wgridgetcellreal(int id, int column, int row, double& value) {
  kit::grid_cell* x = cel(id, column, row, "wgridgetcellreal", GridReal);
  if (!x) return;
  double v = 0;
  // The text is parsed only to check that it holds a number. A value of 1.23456 shown as 1.23
  // passes the check and is returned below as 1.23456.
  if (!x->has_value || !parse_real(x->text, v)) {
    fail(ErrCellValue, "wgridgetcellreal " + std::to_string(id) + " " + std::to_string(column) + " " + std::to_string(row));
    return;
  }
  // The value behind the display: what the program put, or what the user
  // typed (apply_cell keeps both in step), never the rounded text.
  value = x->rvalue;
}
void wgridputcellinteger(int id, int column, int row, int value) {
  if (kit::grid_cell* x = cel(id, column, row, "wgridputcellinteger", GridInteger)) {
    x->ivalue = value;
    x->text = std::to_string(value);
    x->has_value = true;
    changed(id);
  }
}
void wgridgetcellinteger(int id, int column, int row, int& value) {
  kit::grid_cell* x = cel(id, column, row, "wgridgetcellinteger", GridInteger);
  if (!x) return;
  int v = 0;
  // Reads the number from the text, which for a whole number is exact; no separate stored value is
  // needed as for reals.
  if (!x->has_value || !parse_int(x->text, v)) {
    fail(ErrCellValue, "wgridgetcellinteger " + std::to_string(id) + " " + std::to_string(column) + " " + std::to_string(row));
    return;
  }
  value = v;
}
void wgridputcellstring(int id, int column, int row, const std::string& text) {
  if (kit::grid_cell* x = cel(id, column, row, "wgridputcellstring", GridString)) {
    x->text = text;
    x->has_value = true;
    changed(id);
  }
}
void wgridgetcellstring(int id, int column, int row, std::string& text) {
  if (kit::grid_cell* x = cel(id, column, row, "wgridgetcellstring", GridString)) text = x->text;
}
void wgridputcellcheckbox(int id, int column, int row, int state) {
  if (kit::grid_cell* x = cel(id, column, row, "wgridputcellcheckbox", GridCheckBox)) {
    x->ivalue = state ? 1 : 0;
    x->has_value = true;
    changed(id);
  }
}
void wgridgetcellcheckbox(int id, int column, int row, int& state) {
  if (kit::grid_cell* x = cel(id, column, row, "wgridgetcellcheckbox", GridCheckBox)) state = x->ivalue;
}
void wgridputcelloption(int id, int column, int row, int choice) {
  if (kit::grid_cell* x = cel(id, column, row, "wgridputcelloption", GridMenu)) {
    const auto& e = grd(id, "wgridputcelloption")->columns[static_cast<size_t>(column - 1)].entries;
    if (choice < 0 || choice > static_cast<int>(e.size())) return fail(ErrCellValue, "wgridputcelloption " + std::to_string(choice));
    x->ivalue = choice;
    x->text = choice ? e[static_cast<size_t>(choice - 1)] : "";
    // Choice 0 empties the cell: no text and no value, so winfogridcell reports it as unfilled.
    x->has_value = choice != 0;
    changed(id);
  }
}
void wgridgetcelloption(int id, int column, int row, int& choice) {
  if (kit::grid_cell* x = cel(id, column, row, "wgridgetcelloption", GridMenu)) choice = x->ivalue;
}
void wgridgetcheckbox(int id, int column, std::vector<int>& states) {
  kit::grid_model* g = grd(id, "wgridgetcheckbox");
  if (!g) return;
  // One entry per row is made before the cells are read. If the column does not hold check boxes,
  // an error is recorded and the entries stay 0.
  states.assign(static_cast<size_t>(g->rows), 0);
  for (int r = 1; r <= g->rows; ++r)
    if (kit::grid_cell* x = cel(id, column, r, "wgridgetcheckbox", GridCheckBox)) states[static_cast<size_t>(r - 1)] = x->ivalue;
}
void wgridcolourcell(int id, int column, int row, colour fg, colour bg) {
  if (kit::grid_cell* x = cel(id, column, row, "wgridcolourcell")) {
    // A negative colour means leave this one alone, which allows changing the text colour or the
    // background by itself.
    if (fg >= 0) x->fg = fg;
    if (bg >= 0) x->bg = bg;
    changed(id);
  }
}
int winfogrid(int id, int item) {
  kit::grid_model* g = grd(id, "winfogrid");
  if (!g) return 0;
  return item == GridColumns ? g->ncols() : item == GridRows ? g->rows : 0;
}
int winfogridcell(int id, int column, int row, int item) {
  kit::grid_cell* x = cel(id, column, row, "winfogridcell");
  if (!x) return 0;
  return item == CellHasValue ? (x->has_value ? 1 : 0) : 0;
}
void wgridlistcolumn(int id, int column, const std::vector<std::string>& entries) {
  kit::grid_model* g = grd(id, "wgridlistcolumn");
  if (!g) return;
  if (column < 1 || column > g->ncols() || g->columns[static_cast<size_t>(column - 1)].kind != GridMenu)
    return fail(ErrFieldKind, "wgridlistcolumn " + std::to_string(id) + " " + std::to_string(column));
  g->columns[static_cast<size_t>(column - 1)].entries = entries;
  for (int r = 1; r <= g->rows; ++r)
    if (kit::grid_cell* x = g->cell(column, r)) {
      // A choice that the new list no longer reaches is dropped: choice 3 with two entries left
      // becomes 0 and the cell counts as empty. Choices that remain keep their number, and their
      // text is taken anew from the list.
      if (x->ivalue > static_cast<int>(entries.size())) x->ivalue = 0, x->has_value = false;
      x->text = x->ivalue >= 1 ? entries[static_cast<size_t>(x->ivalue - 1)] : "";
    }
  changed(id);
}
void wgridpos(int code, int& column, int& row) {
  // The code packs the row above the column as row * 65536 + column: 196610 is 3 * 65536 + 2, so
  // column 2 of row 3.
  column = code % 65536;
  row = code / 65536;
}

// ---- Messages ----
void wmessageenable(int kind, int on) {
  // Mouse moves, releases and presses of the current window: its mouse mask.
  if (kind & (MouseMoveMsgs | MouseButUpMsgs | MouseButDownMsgs)) {
    if (kit::window* w = kit::find(S().window ? S().window : kit::kit().main_window)) {
      const int bits = ((kind & MouseMoveMsgs) ? 4096 : 0) | ((kind & MouseButUpMsgs) ? 8192 : 0) |
                       ((kind & MouseButDownMsgs) ? (512 | 2048) : 0);
      w->mouse_mask = on ? (w->mouse_mask | bits) : (w->mouse_mask & ~bits);
    }
    // The mouse kinds belong to a window and have been dealt with. If nothing else was asked for,
    // the call ends here, so switching mouse messages needs no dialog.
    kind &= ~(MouseMoveMsgs | MouseButUpMsgs | MouseButDownMsgs);
    if (kind == 0) return;
  }
  form* f = kit::find_form(S().current);
  if (!f) f = shown_form();
  if (!f) return fail(ErrNoDialog, "wmessageenable");
  // The set of wanted messages is kept on the top dialog, so a call made while a page is current
  // applies to the dialog as a whole.
  form& t = kit::top_form(*f);
  t.enabled = on ? (t.enabled | kind) : (t.enabled & ~kind);
}
void wmessage(int& kind, win_message& msg) {
  for (;;) {
    kit::message m = next(true);
    to_record(m, kind, msg);
    if (kind != NoMessage) return;
  }
}
// Does not wait; kind is NoMessage when there is nothing, a result that wmessage never gives.
void wmessagepeek(int& kind, win_message& msg) { to_record(next(false), kind, msg); }
void wmessagetimer(int milliseconds) {
  // The backend's timer takes a tenth of the millisecond count, and at least 1: 250 gives 25, and
  // 5 would give 0 and is raised to 1. Zero or a negative time stops the timer.
  if (milliseconds > 0) kit::be().start_timer(std::max(1, milliseconds / 10));
  else kit::be().stop_timer();
  kit::log("timer " + std::to_string(milliseconds));
}
// ---- Windows ----
int windowopen(const std::string& title, std::vector<kit::menu_entry> menu, int view_least_width,
               int view_least_height) {
  kit::window w;
  w.main = true;
  w.title = title;
  w.view_min_width = view_least_width;
  w.view_min_height = view_least_height;
  w.left = 0.1;
  w.top = 0.1;
  w.width = 0.6;
  w.height = 0.6;
  w.menu = std::move(menu);
  // Mouse clicks come as messages; moves and releases once switched on.
  w.mouse_mask = 512 | 2048;
  w.on_mouse = [](int, int, int, int) { return 0; };
  kit::window& r = kit::create(std::move(w));
  kit::log("window " + std::to_string(r.handle) + " create main " + quote_text(title));
  // A new window becomes the current one at once, so the menu and drawing calls that follow act on
  // it without windowselect.
  S().window = r.handle;
  return r.handle;
}
void windowclose() {
  // Shown dialogs are hidden on screen before their forms are cleared, as form_hide still refers
  // to them by number.
  for (auto& [id, f] : kit::forms())
    if (f.shown) kit::be().form_hide(id);
  kit::forms().clear();
  if (kit::kit().main_window) kit::destroy(kit::kit().main_window);
  kit::flush_log();
}
int windowopenchild(const std::string& title, double left, double top, double width, double height) {
  kit::window w;
  w.title = title;
  w.parent = kit::kit().main_window;
  w.left = left;
  w.top = top;
  w.width = width;
  w.height = height;
  w.mouse_mask = 512 | 2048;
  w.on_mouse = [](int, int, int, int) { return 0; };
  kit::window& r = kit::create(std::move(w));
  kit::log("window " + std::to_string(r.handle) + " create child " + quote_text(title));
  S().window = r.handle;
  return r.handle;
}
void windowclosechild(int window) {
  kit::log("window " + std::to_string(window) + " destroy");
  kit::destroy(window);
  if (S().window == window) S().window = kit::kit().main_window;
}
void windowselect(int window) { S().window = window; }
int current_window() { return S().window; }

namespace {
kit::menu_entry* find_entry(std::vector<kit::menu_entry>& m, int id, bool popups) {
  for (auto& e : m) {
    // With popups false this matches entries without a submenu, with popups true those that have
    // one. A popup numbered 0 is never matched, as 0 is what an unnumbered popup carries. The
    // search goes depth first and returns the first match.
    if (e.id == id && e.submenu.empty() != popups && !(popups && id == 0)) return &e;
    if (auto* s = find_entry(e.submenu, id, popups)) return s;
  }
  return nullptr;
}
// An entry by its command number; a popup by its own number when no entry has it.
kit::menu_entry* find_menu(std::vector<kit::menu_entry>& m, int id) {
  if (auto* e = find_entry(m, id, false)) return e;
  return find_entry(m, id, true);
}
template <class F>
void menu_change(int command, const char* call, F f) {
  // The shared path of the menu calls: find the window and the entry, let f change the entry, then
  // log the result and have the backend redraw the menu. An unknown command records ErrFieldNum
  // and f is not called.
  kit::window& w = kit::get(S().window ? S().window : kit::kit().main_window, call);
  kit::menu_entry* e = find_menu(w.menu, command);
  if (!e) return fail(ErrFieldNum, std::string(call) + " " + std::to_string(command));
  f(*e);
  kit::log("menu " + std::to_string(command) + " state " + std::to_string(e->state) + " " + quote_text(e->caption));
  kit::be().window_changed(w, kit::backend::change::menu);
}
}  // namespace

void wmenusetstate(int command, int enabled_state) {
  // Tool-bar buttons carry command numbers too, and the kit's state call sets
  // a button as it sets a menu item: a number of a button only is no error.
  kit::window& w = kit::get(S().window ? S().window : kit::kit().main_window, "wmenusetstate");
  bool button = false, changed_state = false;
  auto set = [&](kit::toolbar_button& b) {
    if (b.style == 1 || b.id != command) return;
    // The flags run opposite ways: on a tool-bar button bit 4 set means enabled, while on a menu
    // entry bit 1 set means disabled. Separators, of style 1, have no command and are skipped.
    const int s = enabled_state ? (b.state | 4) : (b.state & ~4);
    changed_state = changed_state || s != b.state;
    b.state = s;
    button = true;
  };
  // Both the stored slots and the window's own bar are updated. The bar is a copy, so changing one
  // alone would either not show or be undone when wmenutoolbar next rebuilds it.
  for (auto& slot : S().toolbars[w.handle])
    for (auto& b : slot) set(b);
  for (auto& b : w.toolbar) set(b);
  // A button's state is logged and redrawn when it changes.
  if (changed_state) {
    kit::log("toolbar " + std::to_string(command) + " state " + std::to_string(enabled_state ? 4 : 0));
    kit::be().window_changed(w, kit::backend::change::toolbar);
  }
  // A number found on a button but not in the menu is finished here. One found in neither goes on
  // to menu_change, which records the error.
  if (button && !find_menu(w.menu, command)) return;
  menu_change(command, "wmenusetstate", [&](kit::menu_entry& e) { e.state = enabled_state ? (e.state & ~1) : (e.state | 1); });
}
void wmenucheck(int command, int checked) {
  if (kit::window* w = kit::find(S().window ? S().window : kit::kit().main_window))
    if (find_menu(w->menu, command)) w->checkable_menu.insert(command);
  menu_change(command, "wmenucheck", [&](kit::menu_entry& e) { e.state = checked ? (e.state | 8) : (e.state & ~8); });
}
void wmenustring(int command, const std::string& caption) {
  menu_change(command, "wmenustring", [&](kit::menu_entry& e) { e.caption = caption; });
}
void wmenutoolbar(int slot, std::vector<kit::toolbar_button> buttons) {
  // Slots count from 1 to 4 and each call replaces the buttons of one. With slots 1 and 3 filled,
  // the bar shows those of slot 1, a separator, then those of slot 3; empty slots add no
  // separator.
  if (slot < 1 || slot > 4) return fail(ErrFieldNum, "wmenutoolbar slot " + std::to_string(slot));
  kit::window& w = kit::get(S().window ? S().window : kit::kit().main_window, "wmenutoolbar");
  // The slots share the window's one bar, in slot order, split by separators.
  auto& slots = S().toolbars[w.handle];
  slots[static_cast<size_t>(slot - 1)] = std::move(buttons);
  w.toolbar.clear();
  for (const auto& one : slots) {
    if (one.empty()) continue;
    if (!w.toolbar.empty()) {
      kit::toolbar_button sep;
      sep.style = 1;
      w.toolbar.push_back(sep);
    }
    w.toolbar.insert(w.toolbar.end(), one.begin(), one.end());
  }
  for (const auto& b : w.toolbar)
    if (b.style != 1) kit::log("toolbar " + std::to_string(b.id) + " state " + std::to_string(b.state));
  kit::be().window_changed(w, kit::backend::change::toolbar);
}
void wstatusbar(std::vector<kit::status_field> parts) {
  kit::window& w = kit::get(S().window ? S().window : kit::kit().main_window, "wstatusbar");
  w.status = std::move(parts);
  kit::be().window_changed(w, kit::backend::change::status);
}
void wstatusbarstring(int part, const std::string& text) {
  kit::window& w = kit::get(S().window ? S().window : kit::kit().main_window, "wstatusbarstring");
  // Parts count from 1 and exist only once wstatusbar has set them.
  if (part < 1 || part > static_cast<int>(w.status.size())) return fail(ErrFieldNum, "wstatusbarstring " + std::to_string(part));
  w.status[static_cast<size_t>(part - 1)].text = text;
  kit::log("status " + std::to_string(w.handle) + " " + std::to_string(part) + " " + quote_text(text));
  kit::be().window_changed(w, kit::backend::change::status);
}
void wcursorshape(int shape) {
  kit::window& w = kit::get(S().window ? S().window : kit::kit().main_window, "wcursorshape");
  w.cursor = shape;
  kit::log("cursor " + std::to_string(shape));
}
void weditfile(const std::string& file) {
  kit::window& w = kit::get(S().window, "weditfile");
  w.lines.clear();
  std::ifstream in(file);
  if (!in) return fail(ErrFile, "weditfile " + quote_text(file));
  for (std::string l; std::getline(in, l);) w.lines.push_back(l);
  w.text_window = true;
  kit::log("edit_file " + std::to_string(w.handle) + " " + quote_text(file) + " lines " + std::to_string(w.lines.size()));
  kit::be().window_changed(w, kit::backend::change::show_text);
}

// ---- Common dialogs ----
int wmessagebox(int style, const std::string& text, const std::string& caption) {
  const int code = kit::be().message_box(text, caption, style);
  kit::log("message_box " + quote_text(caption) + " " + quote_text(text) + " style " + std::to_string(style) + " -> " +
           std::to_string(code));
  // 1 and 6 are the platform's numbers for OK and Yes. Whatever else closes the box, such as
  // Cancel or No, gives 0.
  return code == 1 || code == 6 ? 1 : 0;
}

bool wselectfile(const std::string& filter, std::string& name, const std::string& title, bool save) {
  kit::file_request r;
  r.save = save;
  r.title = title;
  r.name = name;
  r.must_exist = !save;
  r.directory = platform::os::current_directory();
  // A proposed name of a separator and a pattern alone ("/*.pcr", what a
  // blank last folder gives) names no folder: the dialog starts in the
  // current one, the pattern in its name field (it started at the root).
  if (name.size() > 1 && (name[0] == '/' || name[0] == '\\') && name.find_first_of("/\\", 1) == std::string::npos &&
      name.find_first_of("*?") != std::string::npos)
    r.name = name.substr(1);
  // "Description|*.ext|Other|*.a;*.b|"
  std::vector<std::string> parts;
  std::string cur_part;
  // Cuts the filter at the bars, then pairs the pieces: Text|*.txt|All|*.*| gives two filters. A
  // last piece without a closing bar still counts, but a description with no pattern after it is
  // left out.
  for (char c : filter) {
    if (c == '|') {
      parts.push_back(cur_part);
      cur_part.clear();
    } else {
      cur_part += c;
    }
  }
  if (!cur_part.empty()) parts.push_back(cur_part);
  for (size_t i = 0; i + 1 < parts.size(); i += 2) r.filters.emplace_back(parts[i], parts[i + 1]);
  const bool ok = kit::be().file_dialog(r);
  kit::log(std::string(save ? "file_save " : "file_open ") + quote_text(title) + " -> " + (ok ? quote_text(r.name) : "cancel"));
  if (!ok) return false;
  name = r.name;
  // The chosen file's folder becomes the program's current directory, so relative names used
  // afterwards refer to it. On cancel neither the name nor the directory changes.
  const std::filesystem::path dir = std::filesystem::path(name).parent_path();
  if (!dir.empty()) platform::os::set_current_directory(dir.string());
  return true;
}

bool wselectdir(std::string& dir, const std::string& title) {
  kit::file_request r;
  r.title = title;
  r.directory = dir;
  r.name = dir;
  r.must_exist = false;
  // Folders are chosen through the same dialog call as files, marked by this pattern. Unlike
  // wselectfile, the call does not change the current directory.
  r.filters.emplace_back("Folders", "<dir>");
  const bool ok = kit::be().file_dialog(r);
  kit::log("select_dir " + quote_text(title) + " -> " + (ok ? quote_text(r.name) : "cancel"));
  if (ok) dir = r.name;
  return ok;
}

bool wselectcolour(colour& c) {
  // A negative result means that the user cancelled; the caller's colour is then left alone.
  const colour n = kit::be().choose_colour("Colour", c);
  kit::log("choose_colour -> " + std::to_string(n));
  if (n < 0) return false;
  c = n;
  return true;
}

void whelpfile1(const std::string& file) {
  kit::log("help " + quote_text(file));
  // Under the script backend the request is logged and nothing is opened, so a scripted run starts
  // no outside program.
  if (kit::be().name() == "script") return;
  // Without the desktop's opener nothing would show: say which program is missing.
  const platform::os::spawn_result r = platform::os::open_document(file);
  if (!r.started)
    wmessagebox(0, "The help file " + file + " could not be opened: " + r.error +
                       " (xdg-open comes with the package xdg-utils)", "Help");
}

// ---- Operating system ----
int infoopsystem() { return 3; }
std::string iosdirname() { return platform::os::current_directory(); }
bool iosdirexists(const std::string& dir) { return platform::os::directory_exists(dir); }
int ioscommand(const std::vector<std::string>& argv, bool wait, const std::string& dir) {
  // The first word is the program and the rest its arguments. The result is -1 for an empty
  // command or one that did not start, otherwise the exit status when waiting and 0 when not.
  if (argv.empty()) return -1;
  std::vector<std::string> args(argv.begin() + 1, argv.end());
  std::string l = "spawn " + quote_text(argv[0]) + " args [";
  for (size_t i = 0; i < args.size(); ++i) l += (i ? " " : "") + quote_text(args[i]);
  l += "]";
  if (!dir.empty()) l += " dir " + quote_text(dir);
  l += " wait " + std::to_string(wait ? 1 : 0);
  // A scripted run only logs the command and reports success, so it does not depend on the
  // programs installed.
  if (kit::be().name() == "script") {
    kit::log(l);
    return 0;
  }
  // While waiting, the callback lets the backend handle pending events, so the windows go on being
  // served until the program ends.
  auto r = platform::os::spawn(argv[0], args, dir, wait, wait ? [] { kit::be().process_pending(); } : std::function<void()>{});
  kit::log(l + (r.started ? " -> started" : " -> failed"));
  // A program started without waiting has no status yet: it started, 0.
  if (!r.started) return -1;
  return wait ? r.exit_status : 0;
}

// ---- Graphics primitives ----
namespace {
// Finds the list to draw in: kind 3 a bitmap, kind 1 a window, with id 0 for the current one. When
// the target does not exist the scratch list is returned, so the primitives can draw without
// testing for a missing target.
kit::drawable& target() {
  state& s = S();
  if (s.target_kind == 3) {
    auto it = s.bitmaps.find(s.target_id);
    if (it != s.bitmaps.end()) return it->second;
  } else if (s.target_kind == 1) {
    if (kit::window* w = kit::find(s.target_id ? s.target_id : s.window)) return w->drawing;
  }
  return s.scratch;
}
void target_changed() {
  state& s = S();
  // Only a window needs a redraw. What is drawn into a bitmap becomes visible when wbitmapput
  // copies it.
  if (s.target_kind == 1)
    if (kit::window* w = kit::find(s.target_id ? s.target_id : s.window))
      kit::be().window_changed(*w, kit::backend::change::drawing);
}
// Units to fractions of the target (y grows upwards in units, downwards on the target).
double fx(double x) {
  const state& s = S();
  // Maps units to a fraction of the target's width. With units 0 to 10 and an area from 0.5 to 1,
  // x = 5 gives 0.5 + 0.5 * 0.5 = 0.75. igrunits refuses an empty range, so the divisor is not
  // zero.
  return s.ax1 + (x - s.ul) / (s.ur - s.ul) * (s.ax2 - s.ax1);
}
double fy(double y) {
  // The same mapping turned upside down: with the full area, the lowest unit gives 1, the bottom
  // of the target, and the highest gives 0.
  const state& s = S();
  return 1.0 - (s.ay1 + (y - s.ub) / (s.ut - s.ub) * (s.ay2 - s.ay1));
}
void push(kit::drawable& t, kit::op kind, double a, double b, double c, double d, bool fill = false, int arg = 0) {
  kit::draw_op o;
  o.kind = kind;
  o.a = a;
  o.b = b;
  o.c = c;
  o.d = d;
  o.fill = fill;
  o.arg = arg;
  t.ops.push_back(o);
}
void push(kit::op kind, double a, double b, double c, double d, bool fill = false, int arg = 0) {
  push(target(), kind, a, b, c, d, fill, arg);
}
// The pen and brush of the current colour, width and fill, into the list
// the caller goes on drawing in.
void pen(kit::drawable& t) {
  // The attributes are recorded in the list ahead of the shape, so igrcolourn, igrlinewidth and
  // igrfillpattern only have to store a value, and shapes already recorded keep theirs. A brush of
  // -1 stands for no fill.
  const state& s = S();
  push(t, kit::op::pen, s.line_width, 0, 0, 0, false, s.col);
  push(t, kit::op::brush, 0, 0, 0, 0, false, s.filled ? s.col : -1);
}
void pen() { pen(target()); }
}  // namespace

void igrselect(int destination, int id) {
  S().target_kind = destination;
  S().target_id = id;
  // A new target starts with the whole surface as its area and units from 0 to 1. Colour, line
  // width, fill and font carry over from the target before.
  S().ax1 = S().ay1 = 0;
  S().ax2 = S().ay2 = 1;
  S().ul = S().ub = 0;
  S().ur = S().ut = 1;
}
int wbitmapcreate(int width, int height) {
  // Numbers are not used twice within a session, so an old number cannot come to mean a newer
  // bitmap.
  const int h = S().next_bitmap++;
  // Clearing before the move hands over an empty list with its storage. The spare is then set
  // anew, as an object that has been moved from should not be relied on for its contents.
  S().spare.clear();
  S().bitmaps[h] = std::move(S().spare);
  S().spare = {};
  S().bitmap_size[h] = {width, height};
  kit::log("bitmap " + std::to_string(h) + " create " + std::to_string(width) + " " + std::to_string(height));
  return h;
}
void wbitmapdestroy(int bitmap) {
  if (auto it = S().bitmaps.find(bitmap); it != S().bitmaps.end()) {
    // Of the destroyed list and the present spare, the one with more room for operations is kept,
    // so the spare settles at the size of the largest drawing.
    if (it->second.ops.capacity() > S().spare.ops.capacity()) S().spare = std::move(it->second);
    S().bitmaps.erase(it);
  }
  S().bitmap_size.erase(bitmap);
  // Drawing must not go on into a bitmap that is gone; the current window becomes the target, with
  // area and units reset.
  if (S().target_kind == 3 && S().target_id == bitmap) igrselect(1, 0);
  kit::log("bitmap " + std::to_string(bitmap) + " destroy");
}
void wbitmapput(int bitmap, int window) {
  auto it = S().bitmaps.find(bitmap);
  kit::window* w = kit::find(window);
  if (it == S().bitmaps.end() || !w) return fail(ErrFieldNum, "wbitmapput " + std::to_string(bitmap));
  // The list is copied, so the program can go on drawing into the bitmap without changing the
  // window until it puts it again.
  w->drawing = it->second;
  kit::be().window_changed(*w, kit::backend::change::drawing);
}
void igrarea(double x1, double y1, double x2, double y2) {
  S().ax1 = x1;
  S().ay1 = y1;
  S().ax2 = x2;
  S().ay2 = y2;
}
void igrunits(double left, double bottom, double right, double top) {
  // Only an empty range is refused, as it would divide by zero in fx or fy. A reversed one, with
  // left above right, is accepted and mirrors the picture.
  if (right == left || top == bottom) return fail(ErrCellValue, "igrunits: an empty range");
  S().ul = left;
  S().ub = bottom;
  S().ur = right;
  S().ut = top;
}
void igrclip(bool on) {
  const state& s = S();
  // The area counts y from the bottom and the target from the top, so the upper edge is 1 - ay2:
  // an area from 0.25 to 1 is clipped from 0 to 0.75. Switching off records the whole target.
  if (on) push(kit::op::clip, s.ax1, 1.0 - s.ay2, s.ax2, 1.0 - s.ay1, true);
  else push(kit::op::clip, 0, 0, 1, 1, false);
}
void igrcolourn(colour c) { S().col = c; }
void igrlinewidth(double width) { S().line_width = width; }
void igrfillpattern(bool filled) { S().filled = filled; }
void igrareaclear() {
  // Empties the target's whole list, whatever the area, instead of painting over it; a program
  // that redraws often would otherwise make the list longer each time.
  target().clear();
  push(kit::op::clear, 0, 0, 0, 0, false, rgb(255, 255, 255));
  target_changed();
}
void igrjoin(double x1, double y1, double x2, double y2) {
  kit::drawable& d = target();
  pen(d);
  push(d, kit::op::line, fx(x1), fy(y1), fx(x2), fy(y2));
  target_changed();
}
void igrrectangle(double x1, double y1, double x2, double y2) {
  pen();
  // y2 is given first because fy turns the axis over: with y2 above y1 this passes the top left
  // corner and then the bottom right.
  push(kit::op::rectangle, fx(x1), fy(y2), fx(x2), fy(y1), S().filled);
  target_changed();
}
void igrcircle(double x, double y, double r) {
  pen();
  // The radius is measured along x and is thus a fraction of the target's width. The absolute
  // value keeps it positive when the units run from right to left.
  push(kit::op::circle, fx(x), fy(y), std::abs(fx(x + r) - fx(x)), 0, S().filled);
  target_changed();
}
void igrpolyline(const std::vector<double>& x, const std::vector<double>& y) {
  kit::drawable& d = target();
  pen(d);
  // If the vectors differ in length, the extra values are ignored. One point alone records no
  // line, as n points give n - 1 lines.
  const size_t n = std::min(x.size(), y.size());
  double x0 = n ? fx(x[0]) : 0, y0 = n ? fy(y[0]) : 0;
  for (size_t i = 1; i < n; ++i) {
    const double x1 = fx(x[i]), y1 = fy(y[i]);
    push(d, kit::op::line, x0, y0, x1, y1);
    x0 = x1, y0 = y1;
  }
  target_changed();
}
void igrpolygon(const std::vector<double>& x, const std::vector<double>& y) {
  kit::drawable& d = target();
  pen(d);
  const size_t n = std::min(x.size(), y.size());
  // The index counts single numbers, while n counts points: after a four-point polygon the list
  // holds 8 numbers, so a triangle starts at 8 and adds 6 more.
  const int start = static_cast<int>(d.points.size());
  for (size_t i = 0; i < n; ++i) {
    d.points.push_back(fx(x[i]));
    d.points.push_back(fy(y[i]));
  }
  push(d, kit::op::polygon, start, static_cast<double>(n), 0, 0, S().filled);
  target_changed();
}
void igrmarker(double x, double y, int kind, double size) {
  pen();
  // The size is a fraction of the target and is added after the mapping, so a marker does not grow
  // or shrink with the units: a size of 0.02 reaches 0.01 to each side.
  const double X = fx(x), Y = fy(y), h = size / 2;
  switch (kind) {
    case 2:
      push(kit::op::line, X - h, Y - h, X + h, Y + h);
      push(kit::op::line, X - h, Y + h, X + h, Y - h);
      break;
    case 3: push(kit::op::rectangle, X - h, Y - h, X + h, Y + h, S().filled); break;
    case 4: push(kit::op::circle, X, Y, h, 0, S().filled); break;
    default:
      push(kit::op::line, X - h, Y, X + h, Y);
      push(kit::op::line, X, Y - h, X, Y + h);
      break;
  }
  target_changed();
}
void igrcharfont(const std::string& face, int size, bool bold) {
  kit::font_spec f;
  f.face = face;
  f.size = size;
  f.bold = bold;
  S().font = kit::add_font(f);
}
void igrcharout(double x, double y, const std::string& text) {
  kit::drawable& d = target();
  // Font and colour are recorded before the text, as the pen is for shapes. The operation carries
  // the index of the string in texts, and its fill flag says whether the text is centred.
  push(kit::op::font, 0, 0, 0, 0, false, S().font);
  push(kit::op::text_colour, 0, 0, 0, 0, false, S().col);
  d.texts.push_back(text);
  push(kit::op::text, fx(x), fy(y), 0, 0, S().char_centred, static_cast<int>(d.texts.size()) - 1);
  target_changed();
}
void igrcharfont(const kit::font_spec& f) { S().font = kit::add_font(f); }
void igrcharjustify(char how) { S().char_centred = how == 'C' || how == 'c'; }
const kit::drawable& current_drawing() { return target(); }

bool igrsaveimage(const std::string& file) {
  const std::string ext = crystlib::string_utilities::l_case(std::filesystem::path(file).extension().string());
  // The size of a picture when the target is neither a bitmap nor a window that can be found.
  int w = 800, h = 600;
  if (S().target_kind == 3) {
    w = S().bitmap_size[S().target_id].first;
    h = S().bitmap_size[S().target_id].second;
  } else if (kit::window* win = kit::find(S().target_id ? S().target_id : S().window)) {
    kit::client_size(*win, w, h);
  }
  bool ok = false;
  std::string why;
  // With OpenGL attached, the picture is the GL surface's.
  if (S().gl_attached && (ext == ".png" || ext == ".bmp")) ok = kit::be().gl_save(file);
  else if (ext == ".ps" || ext == ".eps") ok = kit::write_postscript(target(), w, h, file, &why);
  else if (ext == ".svg") ok = kit::write_svg(target(), w, h, file, &why);
  else if (ext == ".png" || ext == ".bmp") ok = kit::be().save_image(target(), w, h, file);
  else if (ext == ".pdf") ok = kit::be().print_pdf(target(), w, h, file);
  else if (ext == ".wmf" || ext == ".emf") why = "Windows metafiles (" + ext + ") cannot be written on this system";
  else why = "no picture format for " + ext;
  kit::log("save_image " + quote_text(file) + (ok ? " saved" : " failed " + quote_text(why)));
  // Failure is reported three ways: false to the caller, ErrFile for infoerror and a line in the
  // log. The reason may be empty when the backend did the writing, as it returns only success or
  // failure here.
  if (!ok) fail(ErrFile, "igrsaveimage " + quote_text(file) + " " + why);
  return ok;
}

// ---- OpenGL ----
bool wglselect(int field, int w, int h) {
  // Two negative sizes detach OpenGL, after which igrsaveimage takes .png and .bmp pictures from
  // the drawing list again instead of the GL surface.
  if (w < 0 && h < 0) {
    S().gl_attached = false;
    kit::be().gl_select(0, 0, -1, -1);
    kit::log("gl_select none");
    return true;
  }
  const bool ok = kit::be().gl_select(field ? S().current : 0, field, w, h);
  S().gl_attached = ok;
  kit::log("gl_select " + std::to_string(field ? S().current : 0) + " " + std::to_string(field) + " " +
           std::to_string(w) + " " + std::to_string(h) + (ok ? "" : " no GL"));
  return ok;
}
void wglswapbuffers() {
  kit::log("gl_swap_buffers");
  kit::be().gl_swap();
}
int winfodrawable(int item) {
  int w = 0, h = 0;
  // Without a GL surface both sizes are reported as 0.
  if (!kit::be().gl_size(w, h)) return 0;
  return item == DrawableWidth ? w : item == DrawableHeight ? h : 0;
}

namespace {
// Kept outside the session's state, so reset_session leaves the height as it was last set.
double gl_text_height = 1.0;
}
void wgltextfont(const std::string& face, double height) {
  gl_text_height = height > 0 ? height : 1.0;
  kit::log("gl_text_font " + quote_text(face) + " " + kit::format_number(gl_text_height));
}
void wgltextstring(const std::string& text) {
  namespace g = platform::gl;
  // The text is scaled equally along the three axes inside a pushed matrix, so the caller's
  // transform is restored afterwards. At height 1 no matrix calls are made.
  if (gl_text_height != 1.0) {
    g::glPushMatrix();
    g::glScalef(static_cast<float>(gl_text_height), static_cast<float>(gl_text_height), static_cast<float>(gl_text_height));
  }
  g::text_string(text);
  if (gl_text_height != 1.0) g::glPopMatrix();
}

// ---- Printing ----
bool wprintfile(const std::string& file, bool portrait, int columns) {
  std::ifstream in(file);
  if (!in) {
    fail(ErrFile, "wprintfile " + quote_text(file));
    return false;
  }
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    // Files with CR LF line ends leave a carriage return on each line after getline; it is removed
    // so that it is not printed.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  std::string pdf;
  auto& script = kit::kit().script;
  // A script line beginning with file, if it comes next, names the PDF to write. Another line is
  // left in the queue, and the empty name goes to print_text.
  if (script.head_word() == "file") pdf = kit::rest_of_line(script.pop(), 1);
  const bool ok = kit::be().print_text(lines, portrait, columns, pdf);
  kit::log("print " + quote_text(file) + (portrait ? " portrait" : " landscape") + " columns " +
           std::to_string(columns) + " lines " + std::to_string(lines.size()) +
           (pdf.empty() ? std::string() : " to " + quote_text(pdf)) + (ok ? " -> 1" : " -> 0"));
  return ok;
}

// ---- Pictures ----
void wdialogputimage(int id, const std::string& file) {
  form_field* x = fld(id, "wdialogputimage", Picture);
  if (!x) return;
  // An empty name is allowed and takes the picture away. A file that does not exist is refused,
  // and the field keeps the picture it had.
  if (!file.empty() && !platform::os::file_exists(file)) return fail(ErrFile, "wdialogputimage " + quote_text(file));
  x->text = file;
  kit::log("picture " + std::to_string(current_dialog()) + " " + std::to_string(id) + " " + quote_text(file));
  changed(id);
}

// Replaces the state by a new one: templates, bitmaps, tool-bar slots, last error and drawing
// attributes go, and bitmap numbers start again at 1. The forms and windows held by the kit are
// not touched; windowclose deals with those.
void reset_session() { S() = state{}; }

}  // namespace winteracter
