#include "editor/scrivel_dialog_aids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "crystlib/ftext.h"
#include "editor/scrivel_par_win.h"
#include "crystlib/fortran_format.h"
#include "platform/os/os.h"

namespace scrivel::dialog_aids {

using namespace winteracter;
namespace pw = scrivel::scrivel_par_win;

// The kit's style bits: the buttons (0 OK, 4 Yes and No) and the icon (32
// question, 48 exclamation, 64 information).
void error_message(const std::string& text) { wmessagebox(0 | 48, text, "Error Message"); }
void info_message(const std::string& text) { wmessagebox(0 | 64, text, "Information Message"); }
bool question_message(const std::string& text, const std::string& caption) {
  return wmessagebox(4 | 32, text, caption) == 1;
}
void help_page(const std::string& page) { help_file(crystlib::trim(pw::var_manual) + page); }

void help_file(const std::string& file) {
  if (!platform::os::file_exists(file)) {
    info_message("The help page " + file + " is not installed");
    return;
  }
  const std::string browser = crystlib::trim(pw::var_browser);
  if (!browser.empty() && !platform::os::find_program(platform::os::map_program(browser).front()).empty() &&
      ioscommand({browser, file}, false, "") >= 0)
    return;
  whelpfile1(file);
}

namespace {

// The format Fw.d, with more decimals when d do not give back the same
// single-precision value.
std::string exact_format(float v, int w, int d) {
  if (!std::isfinite(v)) return "(g15.7)";
  for (int k = d; k <= d + 8; ++k) {
    const std::string fmt = "(f" + std::to_string(w + k - d) + "." + std::to_string(k) + ")";
    const std::string t = crystlib::fortran_format::write(fmt, {v});
    float back = 0;
    if (t.find('*') == std::string::npos && crystlib::fortran_format::read(t, "*", {back}).iostat == 0 && back == v)
      return fmt;
  }
  return "(es16.8)";
}

}  // namespace

std::string exact_text(float v, int w, int d) {
  return crystlib::trim(crystlib::fortran_format::write(exact_format(v, w, d), {v}));
}

void put_real(int field, float v, int w, int d) { wdialogputreal(field, v, exact_format(v, w, d)); }

void put_cell(int grid, int col, int row, float v, int w, int d) {
  wgridputcellreal(grid, col, row, v, exact_format(v, w, d));
}

float get_real(int field, float old) {
  infoerror();
  double v = old;
  wdialoggetreal(field, v);
  if (infoerror() != 0) return old;
  return static_cast<float>(v);
}

bool get_cell(int grid, int col, int row, float& v) {
  infoerror();
  double x = 0;
  wgridgetcellreal(grid, col, row, x);
  if (infoerror() != 0) return false;
  v = static_cast<float>(x);
  return true;
}

bool cell_filled(int grid, int col, int row, bool text) {
  if (text) {
    std::string t;
    wgridgetcellstring(grid, col, row, t);
    return !crystlib::trim(t).empty();
  }
  return winfogridcell(grid, col, row, CellHasValue) != 0;
}

bool checked(int field) {
  int s = 0;
  wdialoggetcheckbox(field, s);
  return s != 0;
}

int menu_item(int field) {
  int k = 0;
  wdialoggetmenu1(field, k);
  return k;
}

bool put_radio(const std::vector<code_item>& group, int code) {
  for (const code_item& c : group)
    if (c.code == code) {
      wdialogputradiobutton(c.id);
      return true;
    }
  return false;  // no button stands for the code: the group stays as loaded, none selected
}

bool get_radio(const std::vector<code_item>& group, int& code) {
  if (group.empty()) return false;
  int which = 0;
  wdialoggetradiobutton(group.front().id, which);
  if (which < 1 || which > static_cast<int>(group.size())) return false;
  code = group[static_cast<size_t>(which - 1)].code;
  return true;
}

int item_of(const std::vector<int>& codes, int code) {
  for (size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == code) return static_cast<int>(i) + 1;
  return 0;
}

namespace {

// A bound of a range as a user reads it: 1, 0.5, 1e+15.
std::string range_number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Whether a form is the dialog or a page of it that its tab controls let
// the user reach (a page of a greyed tab holds nothing the user typed).
bool reachable_in(kit::form& f, int dialog) {
  kit::form* at = &f;
  for (int guard = 0; guard < 8; ++guard) {
    if (at->id == dialog) return true;
    kit::form* owner = at->owner ? kit::find_form(at->owner) : nullptr;
    if (!owner) return false;
    for (const kit::form_field& t : owner->fields)
      if (t.kind == kit::f_tab)
        for (std::size_t k = 0; k < t.pages.size(); ++k)
          if (t.pages[k] == at->id && k < t.page_states.size() && t.page_states[k] == 0) return false;
    at = owner;
  }
  return false;
}

// The name a user reads for a field: its own caption, else the text of the
// label that stands before it on its line (the nearest to its left whose
// height overlaps the field's), without its colon.
std::string name_of(const kit::form& f, const kit::form_field& x) {
  std::string name = crystlib::trim(x.caption);
  if (name.empty()) {
    double best = 0;
    for (const kit::form_field& l : f.fields) {
      if (l.kind != kit::f_static || l.x + l.w > x.x + 1 || l.y > x.y + x.h || l.y + l.h < x.y) continue;
      const std::string t = crystlib::trim(l.text.empty() ? l.caption : l.text);
      if (!t.empty() && (name.empty() || l.x > best)) name = t, best = l.x;
    }
  }
  while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
  return name;
}

// The first enabled real field, on the dialog or a page of it the user can
// reach, whose text is held and is no number, or is a number outside the
// field's range: a box says why, and the field's id is given back (0:
// every field reads). A word in a field without a range was otherwise
// dropped, the model's value kept without a word; with `own_words` such a
// field is the dialog's to report. A text is held when the user typed it,
// or when the dialog set the field's range anew after putting it (a change
// of unit the user chose). A value the dialog put (the control file's own,
// perhaps outside the range the dialog offers) reads back as the model's
// value and is kept, so the user is never made to retype a value he did
// not touch. A field left empty is not refused (the program keeps its
// value); integer fields are left to the dialogs, which name their own
// ranges.
int refused_number(int dialog, bool own_words) {
  for (auto& [id, f] : kit::forms()) {
    if (!reachable_in(f, dialog)) continue;
    for (const kit::form_field& x : f.fields) {
      if (x.kind != kit::f_real || !x.held || x.state != kit::field_enabled || crystlib::trim(x.text).empty())
        continue;
      const std::string typed = crystlib::trim(x.text);
      std::string why;
      double v = 0;
      const bool ranged = x.rmin < x.rmax;
      if (!kit::parse_real(typed, v)) {
        if (own_words && !ranged) continue;
        why = "\"" + typed + "\" is not a number";
      } else if (ranged && !(v >= x.rmin && v <= x.rmax))
        why = "the value " + typed + " must lie between " + range_number(x.rmin) + " and " + range_number(x.rmax);
      if (why.empty()) continue;
      const std::string name = name_of(f, x);
      if (!name.empty()) why = name + ": " + why;
      else if (why[0] == 't') why[0] = 'T';
      error_message(why);
      return x.id;
    }
  }
  return 0;
}

}  // namespace

int refused_integer(int dialog) {
  for (auto& [id, f] : kit::forms()) {
    if (!reachable_in(f, dialog)) continue;
    for (const kit::form_field& x : f.fields) {
      int v = 0;
      if (x.kind != kit::f_integer || !x.held || x.state != kit::field_enabled || !(x.imin < x.imax) ||
          !kit::parse_int(crystlib::trim(x.text), v) || (v >= x.imin && v <= x.imax))
        continue;
      std::string why = "the value " + std::to_string(v) + " must lie between " + std::to_string(x.imin) + " and " +
                        std::to_string(x.imax);
      const std::string name = name_of(f, x);
      error_message(name.empty() ? "T" + why.substr(1) : name + ": " + why);
      return x.id;
    }
  }
  return 0;
}

void run_loop(int dialog, const std::function<bool(int)>& press,
              const std::function<void(int, const win_message&)>& change,
              const std::function<void(const win_message&)>& tab, bool page_buttons, bool own_words) {
  auto of_dialog = [dialog](int win) {
    kit::form* f = kit::find_form(win);
    return f && kit::top_form(*f).id == dialog;
  };
  for (;;) {
    int kind = 0;
    win_message m;
    wmessage(kind, m);
    if (kind == CloseRequest) {
      if (press(IDCANCEL)) return;
      continue;
    }
    if (kind == PushButtonMsg && (m.win == dialog || (page_buttons && of_dialog(m.win)))) {
      // A button that reads the fields waits until their numbers are ones
      // their ranges allow: a value typed outside it is refused, not lost.
      if (m.value1 != IDCANCEL && m.value1 != IDHELP && refused_number(dialog, own_words) != 0) continue;
      if (press(m.value1)) return;
    } else if (kind == FieldChanged && change) {
      if (of_dialog(m.win)) change(m.win, m);
    } else if (kind == TabChanged && tab) {
      if (of_dialog(m.win)) tab(m);
    }
  }
}

std::string pattern_text(int n) { return "Pattern " + std::to_string(n); }

}  // namespace scrivel::dialog_aids
