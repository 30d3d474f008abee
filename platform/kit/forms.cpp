// Resource dialogs: the forms' values, the rule of focus moves, and the
// script lines that act on a shown form (both backends read them here).
#include "platform/kit/forms.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/kit/backends.h"
#include "platform/kit/kit.h"

namespace platform::kit {

// Columns and rows count from 1, and a position outside the grid gives null, so callers test the
// result. In a grid of 3 columns, cell(2, 3) is index (3 - 1) * 3 + 1 = 7. The pointer goes stale
// when reshape replaces the cells.
grid_cell* grid_model::cell(int col, int row) {
  if (col < 1 || col > ncols() || row < 1 || row > rows) return nullptr;
  return &cells[static_cast<size_t>((row - 1) * ncols() + (col - 1))];
}

// A cell survives only where its column keeps its kind, since a value of one kind means nothing in
// another. Going from 3 columns to 2 moves cell (2, 2) from index 4 to index 3.
void grid_model::reshape(int nrows, const std::vector<grid_column>& cols) {
  std::vector<grid_cell> fresh(static_cast<size_t>(nrows) * cols.size());
  const int nc = static_cast<int>(cols.size());
  for (int r = 1; r <= std::min(rows, nrows); ++r)
    for (int c = 1; c <= std::min(ncols(), nc); ++c)
      if (columns[static_cast<size_t>(c - 1)].kind == cols[static_cast<size_t>(c - 1)].kind)
        fresh[static_cast<size_t>((r - 1) * nc + (c - 1))] = *cell(c, r);
  // The old cells, columns and rows must stay in place until the copy above is done, because
  // cell() computes its index from them.
  cells = std::move(fresh);
  columns = cols;
  rows = nrows;
  row_labels.resize(static_cast<size_t>(nrows));
  // The inner max keeps the upper bound at 1 for an empty grid; std::clamp needs a lower bound
  // that is not above the upper one.
  current_col = std::clamp(current_col, 1, std::max(1, nc));
  current_row = std::clamp(current_row, 1, std::max(1, nrows));
}

// The first field with the number wins. The pointer leads into the vector, so adding or removing
// fields can invalidate it.
form_field* form::field(int id) {
  for (auto& f : fields)
    if (f.id == id) return &f;
  return nullptr;
}

// A map keeps its elements in place when others are added, so a form pointer holds until that form
// itself is erased.
std::map<int, form>& forms() {
  static std::map<int, form> all;
  return all;
}

// Looks up with find, because operator[] would create an empty form for an unknown number.
form* find_form(int id) {
  auto it = forms().find(id);
  return it == forms().end() ? nullptr : &it->second;
}

// Climbs from owner to owner and stops at a form without one or at an owner that is not loaded.
// The limit of 8 steps ends the walk if owners form a ring.
form& top_form(form& f) {
  form* t = &f;
  for (int guard = 0; t->owner != 0 && guard < 8; ++guard) {
    form* o = find_form(t->owner);
    if (!o) break;
    t = o;
  }
  return *t;
}

namespace {
bool takes_focus(const form_field& f) {
  switch (f.kind) {
    case f_static: case f_group: case f_tab: case f_progress: case f_drawable: case f_picture: return false;
    default: return f.state == field_enabled || f.state == field_read_only;
  }
}
}  // namespace

// The order of the fields vector is the tab order, and only f's own fields take part. A focus that
// is not in the list enters at the first field, or at the last when going back; with no candidate
// the focus stays.
int next_focus(const form& f, int from, bool back) {
  std::vector<int> order;
  for (const auto& fl : f.fields)
    if (takes_focus(fl)) order.push_back(fl.id);
  if (order.empty()) return from;
  auto at = std::find(order.begin(), order.end(), from);
  if (at == order.end()) return back ? order.back() : order.front();
  const long n = static_cast<long>(order.size());
  // Going back adds n - 1 instead of subtracting 1, so the remainder is never taken of a negative
  // number: with 3 fields, back from index 0 gives (0 + 2) % 3 = 2.
  long k = (at - order.begin()) + (back ? n - 1 : 1);
  return order[static_cast<size_t>(k % n)];
}

// The old cell is read before the new one is stored, because both may belong to the same grid.
// Cell (2, 3) is reported as 2 + 65536 * 3 = 196610; a field that is not a grid reports 0.
void focus_moved(form& f, int to, int col, int row) {
  form& top = top_form(f);
  const int from = f.focus;
  int cell_from = 0, cell_to = 0;
  if (form_field* g = f.field(from); g && g->kind == f_grid && g->grid)
    cell_from = cell_code(g->grid->current_col, g->grid->current_row);
  if (form_field* g = f.field(to); g && g->kind == f_grid && g->grid) {
    if (col > 0) g->grid->current_col = col;
    if (row > 0) g->grid->current_row = row;
    cell_to = cell_code(g->grid->current_col, g->grid->current_row);
  }
  f.focus = to;
  // The focus of a page is the focus of the dialog that shows it.
  for (form* o = &f; o->owner != 0;) {
    form* up = find_form(o->owner);
    if (!up) break;
    up->focus = 0;
    o = up;
  }
  // The switch is read from the top form, while the message names the page f. The focus has
  // already been updated, so it stays right with messages off.
  if ((top.enabled & 1) == 0) return;
  message m;
  m.kind = msg_kind::field_changed;
  m.window = f.id;
  m.from = from;
  m.to = to;
  m.cell_from = cell_from;
  m.cell_to = cell_to;
  log("field_changed " + std::to_string(f.id) + " " + std::to_string(from) + " -> " + std::to_string(to) +
      (cell_from || cell_to ? " cells " + std::to_string(cell_from) + " -> " + std::to_string(cell_to) : ""));
  post_message(m);
}

// Accepts spaces around the number and a D exponent, so "1.5d3" gives 1500. Unless the text is
// blank, v is written even when the result is false: "12x" leaves 12 in it.
bool parse_real(const std::string& t, double& v) {
  const size_t a = t.find_first_not_of(' ');
  if (a == std::string::npos) return false;
  char* end = nullptr;
  std::string s = t.substr(a);
  for (char& c : s)
    if (c == 'd' || c == 'D') c = 'e';
  v = std::strtod(s.c_str(), &end);
  while (end && *end == ' ') ++end;
  return end && *end == 0 && end != s.c_str();
}
// Goes through parse_real, so "1e2" gives 100 and "3.0" gives 3, while "2.5" is refused and leaves
// v as it was.
bool parse_int(const std::string& t, int& v) {
  double d = 0;
  if (!parse_real(t, d) || d != std::floor(d)) return false;
  v = static_cast<int>(d);
  return true;
}

// The text is stored as typed even when it is no number. For menus and lists an entry's text goes
// before its position: with entries "10" and "20", the value "20" selects choice 2.
void apply_value(form_field& x, const std::string& v) {
  switch (x.kind) {
    case f_check: x.ivalue = (v == "1" || v == "on" || v == "yes") ? 1 : 0; break;
    case f_integer: case f_track: parse_int(v, x.ivalue); x.text = v; x.held = true; break;
    case f_real: parse_real(v, x.rvalue); x.text = v; x.held = true; break;
    case f_menu: case f_list: {
      auto it = std::find(x.entries.begin(), x.entries.end(), v);
      if (it != x.entries.end()) x.ivalue = static_cast<int>(it - x.entries.begin()) + 1;
      else parse_int(v, x.ivalue);
      break;
    }
    case f_tree: parse_int(v, x.selected); break;
    default: x.text = v; break;
  }
}

// The whole group is cleared first, x included, so setting x has to come last.
void set_radio(form& f, form_field& x) {
  for (auto& o : f.fields)
    if (o.kind == f_radio && o.group == x.group) o.ivalue = 0;
  x.ivalue = 1;
}

// The text always takes the typed value; for number cells has_value records whether it could be
// read.
void apply_cell(grid_model& g, int c, int r, const std::string& v) {
  grid_cell* x = g.cell(c, r);
  if (!x) return;
  const grid_column& col = g.columns[static_cast<size_t>(c - 1)];
  x->text = v;
  x->has_value = true;
  switch (col.kind) {
    case c_real: x->has_value = parse_real(v, x->rvalue); break;
    case c_integer: case c_spin: x->has_value = parse_int(v, x->ivalue); break;
    case c_check: x->ivalue = (v == "1" || v == "on" || v == "yes") ? 1 : 0; break;
    case c_menu: {
      auto it = std::find(col.entries.begin(), col.entries.end(), v);
      if (it != col.entries.end()) x->ivalue = static_cast<int>(it - col.entries.begin()) + 1;
      else x->has_value = parse_int(v, x->ivalue);
      break;
    }
    default: break;
  }
}

// A press on a tab page is credited to the top form: the exit button and the message both carry
// its number. No message switch is consulted.
void form_pressed(form& f, int button) {
  form& top = top_form(f);
  top.exit_button = button;
  log("push " + std::to_string(top.id) + " " + std::to_string(button));
  message m;
  m.kind = msg_kind::press;
  m.window = top.id;
  m.id = button;
  post_message(m);
}

// Searches the top form and its pages in order of form number, keeping the first hit of each rank.
// A marked button on a late page therefore still beats a button numbered 1 on an earlier form.
form_field* enter_button(form& top) {
  form_field *marked = nullptr, *by_id = nullptr, *by_caption = nullptr;
  for (auto& [id, f] : forms()) {
    if (&top_form(f) != &top) continue;
    for (auto& x : f.fields) {
      if (x.kind != f_push && x.kind != f_picture_button) continue;
      if (!marked && x.default_button) marked = &x;
      if (!by_id && x.id == 1) by_id = &x;
      if (!by_caption && ok_caption(x.caption)) by_caption = &x;
    }
  }
  return marked ? marked : by_id ? by_id : by_caption;
}

int form_enter(form& top) {
  if (form_field* ok = enter_button(top)) {
    // A disabled default button swallows Enter; no button of lower rank is tried in its place.
    if (ok->state != field_enabled) return 0;
    form_pressed(top, ok->id);
    return ok->id;
  }
  if (top.mode == 1) return 0;
  form_pressed(top, 1);
  return 1;
}

// The index is stored as given, but one outside the pages is reported as page 0. With pages 30 and
// 31, index 2 reports 31. The message carries the tab control in from and the page in to.
void tab_shown(form& f, form_field& t, int index) {
  t.tab = index;
  const int page = index >= 1 && index <= static_cast<int>(t.pages.size()) ? t.pages[static_cast<size_t>(index - 1)] : 0;
  log("tab_changed " + std::to_string(f.id) + " " + std::to_string(t.id) + " -> " + std::to_string(page));
  if ((top_form(f).enabled & 2) == 0) return;
  message m;
  m.kind = msg_kind::tab_changed;
  m.window = f.id;
  m.from = t.id;
  m.to = page;
  post_message(m);
}

}  // namespace platform::kit
