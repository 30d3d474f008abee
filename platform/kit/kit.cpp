// The kit's state, fonts, retained lists, the script of answers and the log.
#include "platform/kit/kit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <filesystem>

#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_text.h"
#include "platform/kit/backends.h"
#include "platform/kit/forms.h"
#include "platform/os/os.h"

namespace platform::kit {

// ---- Fonts ----
namespace {
// A handle is an index into this list, and entry 0 exists from first use, so a lookup finds at
// least the default. The list grows in add_font, which may move its entries: a reference taken
// from font() must not be kept across a later add_font.
std::vector<font_spec>& fonts() {
  static std::vector<font_spec> f{font_spec{}};  // handle 0: the default font
  return f;
}
std::string lower(std::string_view s) { return crystlib::string_utilities::l_case(s); }
}  // namespace

int add_font(const font_spec& f) {
  // A font asked for again (each plot selects its fonts anew) keeps its handle.
  auto& all = fonts();
  // The search starts at 1, so a description equal to the default still gets a handle of its own:
  // add_font(font_spec{}) on a fresh list returns 1, and 1 again the next time. Every field of
  // font_spec takes part; a field added to the struct has to be compared here too, or two
  // different fonts would share a handle.
  for (size_t i = 1; i < all.size(); ++i)
    if (all[i].face == f.face && all[i].size == f.size && all[i].bold == f.bold && all[i].italic == f.italic &&
        all[i].angle == f.angle && all[i].underline == f.underline && all[i].strikeout == f.strikeout)
      return static_cast<int>(i);
  fonts().push_back(f);
  return static_cast<int>(fonts().size()) - 1;
}

const font_spec& font(int handle) {
  // Handles out of range, negative ones included, read as the default font, so callers need no
  // check of their own.
  if (handle < 0 || handle >= static_cast<int>(fonts().size())) return fonts()[0];
  return fonts()[static_cast<size_t>(handle)];
}

std::string installed_face(std::string_view face) {
  // One mapping of the faces the programs name onto fonts-liberation and
  // fonts-urw-base35; an unknown face is given to the font system as named,
  // which falls back to its default without failing.
  static const std::pair<const char*, const char*> table[] = {
      {"times new roman", "Liberation Serif"}, {"times", "Liberation Serif"}, {"times roman", "Liberation Serif"},
      {"courier new", "Liberation Mono"},      {"courier", "Liberation Mono"},
      {"arial", "Liberation Sans"},            {"helvetica", "Liberation Sans"},
      {"ms sans serif", "Liberation Sans"},    {"symbol", "Standard Symbols PS"},
  };
  const std::string l = lower(face);
  // The whole name must match, case aside: "ARIAL" becomes Liberation Sans, while "Arial Narrow"
  // is returned exactly as it was given.
  for (const auto& [from, to] : table)
    if (l == from) return to;
  return std::string(face);
}

// ---- Retained lists ----
std::string format_number(double v) {
  char b[32];
  // Large values turn to exponent form: 0.1234567 gives 0.123457, and 1234567 gives 1.23457e+06.
  // Either fits the 32 bytes easily.
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

namespace {
std::string num(double v) { return format_number(v); }
std::string col(colour c) {
  if (c < 0) return "none";
  return "rgb(" + std::to_string(red(c)) + "," + std::to_string(green(c)) + "," + std::to_string(blue(c)) + ")";
}
}  // namespace

std::string describe(const drawable& d, const draw_op& o) {
  const std::string u = o.pixels ? " px" : "";
  // The index is checked first, so an operation whose text is not in the list prints "" instead of
  // reading past its end.
  auto text = [&] { return quote_text(o.arg >= 0 && o.arg < static_cast<int>(d.texts.size()) ? d.texts[o.arg] : ""); };
  switch (o.kind) {
    case op::pen: return "pen " + col(o.arg) + " width " + num(o.a);
    case op::brush: return "brush " + col(o.arg);
    case op::font: {
      const font_spec& f = font(o.arg);
      return "font " + quote_text(f.face) + " " + std::to_string(f.size) + (f.bold ? " bold" : "") +
             (f.italic ? " italic" : "") + (f.underline ? " underline" : "") +
             (f.strikeout ? " strikeout" : "") + (f.angle != 0 ? " angle " + num(f.angle) : "");
    }
    case op::text_colour: return "text_colour " + col(o.arg);
    case op::line: return "line " + num(o.a) + " " + num(o.b) + " " + num(o.c) + " " + num(o.d) + u;
    case op::rectangle:
      return std::string(o.fill ? "filled_rectangle " : "rectangle ") + num(o.a) + " " + num(o.b) + " " + num(o.c) +
             " " + num(o.d) + u;
    case op::circle: return std::string(o.fill ? "filled_circle " : "circle ") + num(o.a) + " " + num(o.b) + " " + num(o.c) + u;
    case op::text:
      return "text " + num(o.a) + " " + num(o.b) + u + " " + text() + (o.c != 0 ? " angle " + num(o.c) : "") +
             (o.fill ? " centred" : "");
    case op::text_line: return "text_line " + text();
    case op::clear: return "clear " + col(o.arg);
    case op::polygon: {
      std::string r = o.fill ? "filled_polygon" : "polygon";
      // For a polygon, a is the index of the first number and b the count of vertices, two numbers
      // each: a = 4 and b = 3 read points[4] to points[9]. The second test in the loop stops at
      // the end of a list that is too short.
      const size_t a = static_cast<size_t>(o.a), n = static_cast<size_t>(o.b);
      for (size_t i = a; i < a + 2 * n && i + 1 < d.points.size(); i += 2) r += " " + num(d.points[i]) + " " + num(d.points[i + 1]);
      return r;
    }
    case op::clip:
      return o.fill ? "clip " + num(o.a) + " " + num(o.b) + " " + num(o.c) + " " + num(o.d) : std::string("clip off");
  }
  return "?";
}

// ---- Script ----
std::vector<std::string> split_words(std::string_view s) {
  // Blanks and tabs separate words, and a quoted word also ends at its closing quote, whatever
  // follows. The line answer "My box" 2 gives three words, the second without its quotes, and ""
  // gives an empty word. Quotes are recognised at the start of a word only.
  std::vector<std::string> w;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    std::string cur;
    if (s[i] == '"') {
      ++i;
      while (i < s.size() && s[i] != '"') {
        // Inside quotes a backslash is dropped and the character after it taken as it stands,
        // which undoes what quote_text writes.
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        cur += s[i++];
      }
      // Steps over the closing quote. When the quote was never closed, the index ends one past the
      // end, which the loop conditions, all of the form i < size, accept.
      ++i;
    } else {
      while (i < s.size() && s[i] != ' ' && s[i] != '\t') cur += s[i++];
    }
    w.push_back(cur);
  }
  return w;
}

std::string quote_text(std::string_view s) {
  std::string r = "\"";
  for (char c : s) {
    // These two characters are the ones split_words treats specially inside quotes, so escaping
    // them is enough for a quoted text to read back unchanged as one word.
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}

void script_queue::add(std::string_view line) {
  size_t b = line.find_first_not_of(" \t\r");
  // Leading blanks are skipped before the test, so an indented "#" line is a comment too. Blanks
  // at the end of a line stay, as part of its last value.
  if (b == std::string_view::npos || line[b] == '#') return;
  std::string l(line.substr(b));
  while (!l.empty() && (l.back() == '\r' || l.back() == '\n')) l.pop_back();
  q_.push_back(l);
}

void script_queue::add_lines(const std::vector<std::string>& lines) {
  for (const auto& l : lines) add(l);
}

bool script_queue::load(const std::string& file) {
  std::ifstream in(file);
  if (!in) return false;
  // Lines are appended behind whatever the queue already holds. A file that cannot be opened
  // leaves the queue as it was.
  for (std::string l; std::getline(in, l);) add(l);
  return true;
}

std::string script_queue::pop() {
  // The queue must not be empty here: front() of an empty deque is undefined. The callers in this
  // file test empty() first.
  std::string l = q_.front();
  q_.pop_front();
  return l;
}

std::string script_queue::head_word() const {
  if (q_.empty()) return {};
  const std::string& h = q_.front();
  // With no blank in the line find_first_of gives npos, and substr then returns the whole line, as
  // for "timer".
  return h.substr(0, h.find_first_of(" \t"));
}

// Steps over the first words by the same quoting rules as split_words, but keeps the remainder as
// one text: for answer "My box" 2 red and blue, with words = 3, the result is: red and blue. A
// line with nothing left gives an empty string.
std::string rest_of_line(std::string_view line, int words) {
  size_t i = 0;
  for (int k = 0; k < words; ++k) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i < line.size() && line[i] == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i)
        if (line[i] == '\\') ++i;
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    }
  }
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::string_view rest = i < line.size() ? line.substr(i) : std::string_view();
  // A value in double quotes keeps its blanks.
  if (rest.size() >= 2 && rest.front() == '"') {
    auto w = split_words(rest);
    // The quotes are removed only when the quoted word is all there is. A remainder such as "a" b
    // splits into two words and is returned as written, quotes included.
    if (w.size() == 1) return w[0];
  }
  return std::string(rest);
}

namespace {

// Turns a window word of the script into a handle. "main" is looked up at the time of the call and
// gives 0 while there is no main window; a number must be a number to its end, so "12x" gives -1.
int script_window(const std::string& word) {
  if (word == "main") return kit().main_window;
  if (word == "dialog") return dialog_window;
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 10);
  return (end && *end == 0 && !word.empty()) ? static_cast<int>(v) : -1;
}

}  // namespace

bool script_closes(window& w) {
  script_queue& q = kit().script;
  if (q.empty() || q.head_word() != "close") return false;
  // The line is examined through front() and popped only on a match, so a close meant for another
  // window stays at the head for whoever handles it later.
  const auto words = split_words(q.front());
  if (words.size() < 2 || script_window(words[1]) != w.handle) return false;
  q.pop();
  w.close_asked = true;
  return true;
}

// ---- State ----
state& kit() {
  static state s;
  return s;
}

backend& be() {
  state& s = kit();
  // Runs its body only while no backend is set. A backend given to install() beforehand therefore
  // keeps the environment from being read at all.
  if (!s.be) {
    const std::string choice = os::get_env("TESSIVAL_KIT");
    const std::string script = os::get_env("TESSIVAL_KIT_SCRIPT");
    // A script that cannot be read is reported on stderr and the start goes on with an empty
    // queue.
    if (!script.empty() && !s.script.load(script))
      std::fprintf(stderr, "kit: cannot read the script %s\n", script.c_str());
    s.log_file = os::get_env("TESSIVAL_KIT_LOG");
    // A script drives the program it was written for, not the programs that
    // program starts: they get the child script and log when some are named.
    static const char* const passed[][2] = {{"TESSIVAL_KIT_SCRIPT", "TESSIVAL_KIT_CHILD_SCRIPT"},
                                            {"TESSIVAL_KIT_LOG", "TESSIVAL_KIT_CHILD_LOG"}};
    // Must come after the reads above: the script is already loaded and the log name stored, so
    // changing the variables now affects the programs started from here and not this one.
    for (const auto& p : passed) {
      const std::string child = os::get_env(p[1]);
      if (child.empty()) ::unsetenv(p[0]);
      else ::setenv(p[0], child.c_str(), 1);
    }
    // The log reaches its file also when the program ends from a call-back.
    if (!s.log_file.empty()) std::atexit(flush_log);
    if (!script.empty() || choice == "script") {
      // A script that runs out or does not fit ends the program with its
      // message and status 2, never with a hang or a bare abort; so does a
      // headless run given no script, whose first question finds none.
      std::set_terminate([] {
        // Looks for the exception that ended the program by throwing it again and catching it by
        // type. Whatever is not a script_error falls through to abort().
        if (auto e = std::current_exception()) {
          try {
            std::rethrow_exception(e);
          } catch (const script_error& se) {
            // _Exit runs no atexit functions, so the flush registered above would not happen; the
            // log has to be written here by hand.
            flush_log();
            std::fprintf(stderr, "%s\n", se.what());
            std::_Exit(2);
          } catch (...) {
          }
        }
        std::abort();
      });
    }
    // The script backend logs even when no log file is named, and the lines then stay in memory;
    // the Qt backend logs only when there is a file to write to.
    if (choice == "script") {
      s.be = make_script_backend();
      s.logging = true;
    } else {
      s.be = make_qt_backend();
      s.logging = !s.log_file.empty();
    }
  }
  return *s.be;
}

void install(std::unique_ptr<backend> b) {
  state& s = kit();
  s.be = std::move(b);
  s.logging = true;
}

void shutdown() {
  state& s = kit();
  // The log is flushed first because it is cleared further down. The remembered window goes before
  // the map it points into. Fonts and pictures live outside the state and keep their handles,
  // whereas window and dialog numbers start again at 1.
  flush_log();
  s.modeless.clear();
  s.found_handle = 0;
  s.found = nullptr;
  s.windows.clear();
  s.be.reset();
  s.main_window = 0;
  s.next_handle = 1;
  s.next_dialog = 1;
  s.script.clear();
  s.log.clear();
  s.quit_requested = false;
  s.script_quit = false;
  s.posted.clear();
  forms().clear();
}

void log(std::string line) {
  state& s = kit();
  if (s.logging) s.log.push_back(std::move(line));
}

void post_message(const message& m) {
  // The message is queued before the wake, so a wait that ends because of it finds it there. The
  // test uses kit().be and not be(), so that posting a message does not start a backend.
  kit().posted.push_back(m);
  if (kit().be) kit().be->wake();
}

void flush_log() {
  state& s = kit();
  // Without a log file the lines stay in memory. With one they are appended and then dropped from
  // memory, so repeated flushes, including the one at exit, write no line twice.
  if (s.log_file.empty() || s.log.empty()) return;
  std::ofstream out(s.log_file, std::ios::app);
  for (const auto& l : s.log) out << l << '\n';
  s.log.clear();
}

window* find(int handle) {
  state& s = kit();
  // The pointer is tested as well as the handle, because found_handle is 0 when nothing is
  // remembered and a caller may ask for handle 0. Failed lookups are not remembered, so a window
  // created later is found.
  if (handle == s.found_handle && s.found) return s.found;
  auto it = s.windows.find(handle);
  if (it == s.windows.end()) return nullptr;
  s.found_handle = handle;
  s.found = &it->second;  // map nodes stay where they are until erased
  return s.found;
}

window& get(int handle, const char* call) {
  if (window* w = find(handle)) return *w;
  // A window the user has closed takes the program's later calls and keeps
  // nothing of them: the call is logged and goes nowhere.
  log(std::string(call) + ": no window " + std::to_string(handle));
  static window nowhere;
  // Emptied at each miss, so that what one call wrote does not show in the next. Calls that miss
  // share this one object, whose handle is 0.
  nowhere = window{};
  return nowhere;
}

window& create(window w) {
  state& s = kit();
  // Handles count upwards and are not given out again after a destroy, so an old handle cannot
  // reach a newer window; only shutdown() restarts the count.
  w.handle = s.next_handle++;
  // The first window marked main takes the role. Another one so marked does not replace it while
  // it exists; destroy() sets main_window back to 0.
  if (w.main && s.main_window == 0) s.main_window = w.handle;
  window& r = s.windows[w.handle] = std::move(w);
  // The backend is told after the window is in the map and is handed the stored window, not the
  // parameter, which has been moved from.
  be().window_created(r);
  return r;
}

void destroy(int handle) {
  state& s = kit();
  // Ends at once for a handle that is gone, which also makes destroying a window twice harmless.
  if (!find(handle)) return;
  // Child windows go with their parent.
  std::vector<int> children;
  // The children are collected first, as each destroy() below erases from the map this loop walks.
  // The recursion takes their own children and dialogs with them.
  for (auto& [h, w] : s.windows)
    if (w.parent == handle) children.push_back(h);
  for (int c : children) destroy(c);
  // Modeless dialogs owned by the window close with it.
  for (auto d = s.modeless.begin(); d != s.modeless.end();) {
    if (d->second.req.parent != handle) {
      ++d;
      continue;
    }
    // The backend closes the dialog while its record still exists; erase() then gives the next
    // position, as the old iterator is no longer valid.
    be().dialog_closed(d->first);
    d = s.modeless.erase(d);
  }
  be().window_destroyed(handle);
  // The remembered window is dropped just before the erase, which would leave the pointer
  // dangling. Doing it after the backend call also covers a lookup made during that call.
  s.found_handle = 0;
  s.found = nullptr;
  s.windows.erase(handle);
  if (s.main_window == handle) s.main_window = 0;
}

void client_size(const window& w, int& width, int& height) { be().client_size(w, width, height); }

bool wants_mouse(const window& w, int code) {
  return w.on_mouse && ((w.mouse_mask & code) != 0 || ((w.mouse_mask & 131072) != 0 && w.text_window));
}

// ---- Dialogs ----
bool closing_button(int kind) { return kind >= k_ok && kind <= k_no; }

std::string default_caption(int kind) {
  switch (kind) {
    case k_ok: return "OK";
    case k_cancel: return "Cancel";
    case k_yes: return "YES";
    case k_no: return "NO";
    default: return "";
  }
}

bool ok_caption(std::string c) {
  c.erase(std::remove(c.begin(), c.end(), '&'), c.end());
  return lower(crystlib::trim(c)) == "ok";
}

int default_item(const std::vector<dialog_item>& items) {
  int by_caption = 0;
  // An OK item wins wherever it stands, while a push button captioned OK is only remembered, the
  // first one counting: with a push button "OK" as item 1 and a k_ok item as item 2 the result is
  // 2.
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind == k_ok) return static_cast<int>(i) + 1;
    if (!by_caption && items[i].kind == k_push && ok_caption(items[i].caption)) by_caption = static_cast<int>(i) + 1;
  }
  return by_caption;
}

namespace {

// Applies one script answer to a dialog's items; false when it names an item
// that is not there. Radio buttons of one group keep one set.
bool apply_answer(std::vector<dialog_item>& items, int item, const std::string& value) {
  // Items count from 1. An item word that is not a number comes out of atoi as 0 and is refused
  // here as well.
  if (item < 1 || item > static_cast<int>(items.size())) return false;
  dialog_item& it = items[static_cast<size_t>(item - 1)];
  switch (it.kind) {
    case k_check: it.state = (value == "1" || lower(value) == "on" || lower(value) == "yes") ? 1 : 0; break;
    case k_radio:
      // The whole group is cleared, the chosen button included, before that button is set. The
      // value of the answer plays no part for a radio button.
      for (auto& o : items)
        if (o.kind == k_radio && o.group == it.group) o.state = 0;
      it.state = 1;
      break;
    case k_int_edit:
    case k_scroll: it.ivalue = std::atoi(value.c_str()); it.text = value; break;
    case k_real_edit: it.rvalue = std::atof(value.c_str()); it.text = value; break;
    case k_list:
    case k_combo: {
      // The state becomes the 1-based place of the entry: the second entry gives 2. A value that
      // is not among the entries changes the text and leaves the state.
      auto f = std::find(it.entries.begin(), it.entries.end(), value);
      if (f != it.entries.end()) it.state = static_cast<int>(f - it.entries.begin()) + 1;
      it.text = value;
      break;
    }
    default: it.text = value; break;
  }
  // An edit field holds at most its length, 256 characters when none is given.
  const bool edit = it.kind == k_edit || it.kind == k_int_edit || it.kind == k_real_edit || it.kind == k_combo;
  // A positive length limits the text of any kind of item. With no length, only the edit kinds and
  // combo boxes are cut at 256; a list or a static text stays whole.
  const size_t cap = it.length > 0 ? static_cast<size_t>(it.length) : edit ? 256u : std::string::npos;
  if (it.text.size() > cap) it.text.resize(cap);
  return true;
}

}  // namespace

int press_item(int dialog, std::vector<dialog_item>& items, int item) {
  if (item < 1 || item > static_cast<int>(items.size())) return 0;
  dialog_item& it = items[static_cast<size_t>(item - 1)];
  // The results do not overlap: closing buttons give their kind, 1 to 7, push buttons 1024 + item,
  // so item 3 gives 1027, and 0 means the dialog stays open.
  if (closing_button(it.kind)) return it.kind;
  if (it.kind == k_push) {
    if (!it.callback) return 1024 + item;
    auto cb = it.callback;  // the call-back may rewrite the items
    // Uses the item number and not the reference taken above, which may point to freed memory once
    // the call-back has replaced the items.
    return cb(dialog, items, item) == 0 ? 1024 + item : 0;
  }
  return 0;
}

void log_dialog(const dialog_request& req, const std::vector<dialog_item>& items, const char* when, int code) {
  if (!kit().logging) return;
  std::string head = "dialog " + quote_text(req.title) + " " + when;
  if (std::string_view(when) == "closed") head += " -> " + std::to_string(code);
  if (req.modeless) head += " modeless";
  log(head);
  for (size_t i = 0; i < items.size(); ++i) {
    const dialog_item& it = items[i];
    std::string l = "  item " + std::to_string(i + 1) + " kind " + std::to_string(it.kind);
    if (!it.caption.empty()) l += " caption " + quote_text(it.caption);
    switch (it.kind) {
      case k_edit: case k_real_edit: case k_int_edit: case k_scroll: case k_combo: case k_list:
        l += " text " + quote_text(it.text);
        if (it.kind == k_list || it.kind == k_combo) l += " state " + std::to_string(it.state);
        break;
      case k_check: case k_radio: l += " state " + std::to_string(it.state); break;
      default: break;
    }
    log(l);
  }
}

int answer_dialog(dialog_request& req, const std::function<void()>& sync) {
  state& s = kit();
  std::vector<dialog_item>& items = *req.items;
  const std::string call = "dialog_box " + quote_text(req.title);
  while (!s.script.empty()) {
    // Screenshots are taken before the next answer so that they show the dialog as it stands. They
    // may use up the script, hence the second test for an empty queue before the head is read and
    // popped.
    take_screenshots(be());
    if (s.script.empty()) break;
    const std::string word = s.script.head_word();
    const std::string line = s.script.pop();
    auto w = split_words(line);
    auto find_kind = [&](int kind) {
      for (size_t i = 0; i < items.size(); ++i)
        if (items[i].kind == kind) return static_cast<int>(i) + 1;
      return 0;
    };
    if (word == "answer" && w.size() >= 3) {
      // The value is cut from the raw line so that unquoted blanks survive: answer * 2 two words
      // sets item 2 to: two words. Three words are enough for an answer, and the value is then
      // empty.
      const std::string value = rest_of_line(line, 3);
      if (w[1] != "*" && w[1] != req.title && w[1] != std::to_string(req.handle))
        throw script_error("script: " + call + " got an answer for dialog " + w[1]);
      if (!apply_answer(items, std::atoi(w[2].c_str()), value))
        throw script_error("script: " + call + " has no item " + w[2]);
      if (sync) sync();
    } else if (word == "button" && w.size() >= 2) {
      const int item = std::atoi(w[1].c_str());
      if (item < 1 || item > static_cast<int>(items.size()) ||
          !(closing_button(items[static_cast<size_t>(item - 1)].kind) || items[static_cast<size_t>(item - 1)].kind == k_push))
        throw script_error("script: " + call + " has no button " + w[1]);
      const int code = press_item(req.handle, items, item);
      // Runs before the code is looked at, because a call-back may have changed the items whether
      // or not the dialog closes.
      if (sync) sync();
      if (code) return code;
    } else if (word == "ok") {
      // Enter: the dialog's default button.
      const int item = default_item(items);
      if (!item) throw script_error("script: " + call + " has no ok button");
      const int code = press_item(req.handle, items, item);
      if (sync) sync();
      if (code) return code;
    } else if (word == "cancel" || word == "yes" || word == "no") {
      const int kind = word == "cancel" ? k_cancel : word == "yes" ? k_yes : k_no;
      if (!find_kind(kind)) throw script_error("script: " + call + " has no " + word + " button");
      // These are closing buttons, whose code is their kind, so press_item is not needed.
      return kind;
    } else {
      throw script_error("script: " + call + " expects an answer or a button, got: " + line);
    }
  }
  // The script ran out while the dialog was still open. The answers applied so far remain in the
  // items.
  return -1;
}

void take_screenshots(backend& b) {
  state& s = kit();
  while (!s.script.empty() && s.script.head_word() == "screenshot") {
    auto w = split_words(s.script.pop());
    if (w.size() >= 3) b.screenshot(script_window(w[1]), w[2]);
  }
}

std::string take_answer(const std::string& call, backend& b) {
  take_screenshots(b);
  if (kit().script.empty()) throw script_error("script: no answer left for " + call);
  return kit().script.pop();
}

colour colour_answer(const std::string& line, const std::string& call) {
  auto w = split_words(line);
  // No chosen colour can be mistaken for this -1: rgb() keeps 8 bits of each part, so its results
  // lie between 0 and 16777215.
  if (!w.empty() && w[0] == "cancel") return -1;
  if (w.size() < 4 || w[0] != "colour") throw script_error("script: " + call + " expects colour or cancel, got: " + line);
  return rgb(std::atoi(w[1].c_str()), std::atoi(w[2].c_str()), std::atoi(w[3].c_str()));
}

bool font_answer(const std::string& line, const std::string& call, font_spec& f) {
  auto w = split_words(line);
  if (!w.empty() && w[0] == "cancel") return false;
  if (w.size() < 3 || w[0] != "font") throw script_error("script: " + call + " expects font or cancel, got: " + line);
  // Only face, size and weight come from the script; italic, angle and the line styles keep what
  // the caller passed in. Without the word bold the weight is set to normal, and cancel changes
  // nothing.
  f.face = w[1];
  f.size = std::atoi(w[2].c_str());
  f.bold = w.size() > 3 && w[3] == "bold";
  return true;
}

int answer_message_box(int style, const std::string& call) {
  state& s = kit();
  take_screenshots(be());
  const int buttons = style & 15;
  // After the script's quit, a question the script does not answer (the
  // program's own "Do you really want to quit ...?") is answered Yes, or OK
  // where the box has no Yes: the quit goes through on either backend.
  if (s.script.empty() && s.script_quit) return buttons == 3 || buttons == 4 ? 6 : 1;
  // Tells the caller that the script has no answer, which differs from a wrong answer: that one
  // throws.
  if (s.script.empty()) return -1;
  const std::string line = s.script.pop();
  auto w = split_words(line);
  std::vector<int> allowed;
  // The low four bits of the style choose which codes the box can return. Style 36 gives 36 & 15 =
  // 4, so only yes (6) and no (7) are accepted. Code 4 has no word of its own and is answered as
  // "button 4".
  switch (buttons) {
    case 1: allowed = {1, 2}; break;
    case 3: allowed = {6, 7, 2}; break;
    case 4: allowed = {6, 7}; break;
    case 5: allowed = {4, 2}; break;
    default: allowed = {1}; break;
  }
  // Stays -1 for an unknown word, which is in none of the lists and so ends in the script_error
  // below.
  int code = -1;
  if (w[0] == "ok") code = 1;
  else if (w[0] == "cancel") code = 2;
  else if (w[0] == "yes") code = 6;
  else if (w[0] == "no") code = 7;
  else if (w[0] == "button" && w.size() >= 2) code = std::atoi(w[1].c_str());
  if (std::find(allowed.begin(), allowed.end(), code) == allowed.end())
    throw script_error("script: " + call + " expects one of its buttons, got: " + line);
  return code;
}

message script_message(const std::string& call, backend& b, bool wait) {
  state& s = kit();
  static const char* const events[] = {"screenshot", "menu", "mouse", "key", "timer", "close", "quit"};
  while (!s.script.empty()) {
    const std::string head = s.script.head_word();
    const bool event = std::find_if(std::begin(events), std::end(events), [&](const char* e) { return head == e; }) !=
                           std::end(events) ||
                       (head == "button" && !s.modeless.empty());
    // When the program only polls, a line that is no event stays at the head for the dialog or
    // question it answers. When it waits, the line is taken and ends in the error at the bottom. A
    // button line counts as an event only while a modeless dialog is open.
    if (!event && !wait) return {};
    const std::string line = s.script.pop();
    auto w = split_words(line);
    const std::string& k = w[0];
    message m;
    if (k == "screenshot" && w.size() >= 3) {
      b.screenshot(script_window(w[1]), w[2]);
      // A screenshot is no message for the program, so the loop goes on to the next line.
      continue;
    }
    if (k == "menu" && w.size() >= 2) {
      m.kind = msg_kind::command;
      m.window = s.main_window;
      m.id = std::atoi(w[1].c_str());
    } else if (k == "mouse" && w.size() >= 5) {
      m.kind = msg_kind::mouse;
      m.window = script_window(w[1]);
      m.x = std::atoi(w[2].c_str());
      m.y = std::atoi(w[3].c_str());
      const std::string& bt = w[4];
      m.id = bt == "left" ? 512 : bt == "right" ? 2048 : bt == "move" ? 4096 : std::atoi(bt.c_str());
    } else if (k == "key" && w.size() >= 2) {
      m.kind = msg_kind::key;
      m.window = s.main_window;
      // A single character stands for its own code, digits too: key 5 gives 53, while key 13 gives
      // 13. The cast keeps bytes above 127 from becoming negative.
      m.id = w[1].size() == 1 ? static_cast<unsigned char>(w[1][0]) : std::atoi(w[1].c_str());
    } else if (k == "timer") {
      m.kind = msg_kind::timer;
    } else if (k == "close" && w.size() >= 2) {
      m.kind = msg_kind::close;
      m.window = script_window(w[1]);
    } else if (k == "quit") {
      m.kind = msg_kind::quit;
      // From here on answer_message_box answers by itself once the script is empty, so a
      // confirmation asked on the way out does not stop the program.
      s.script_quit = true;
    } else if (k == "button" && w.size() >= 2) {
      // A press in the latest modeless dialog that has this item.
      m.kind = msg_kind::press;
      m.id = std::atoi(w[1].c_str());
      // The map is ordered by handle, so walking it backwards meets the highest handle first. The
      // window stays 0 when no dialog has that many items, which the test below relies on.
      for (auto it = s.modeless.rbegin(); it != s.modeless.rend(); ++it)
        if (m.id >= 1 && m.id <= static_cast<int>(it->second.items.size())) {
          m.window = it->first;
          break;
        }
      if (m.window == 0) throw script_error("script: " + call + " has no open dialog with a button " + w[1]);
    } else {
      throw script_error("script: " + call + " expects an event, got: " + line);
    }
    return m;
  }
  return {};
}

// ---- Pictures ----
namespace {
// A picture's handle is its index plus 1. Adding a picture may move the others, so a pointer from
// find_picture is good only until the next new name.
std::vector<picture>& pictures() {
  static std::vector<picture> p;
  return p;
}
}  // namespace

int picture_handle(std::string_view name) {
  auto& all = pictures();
  const std::string l = lower(name);
  for (size_t i = 0; i < all.size(); ++i)
    if (lower(all[i].name) == l) return static_cast<int>(i) + 1;
  all.push_back({std::string(name), 0, 0, {}});
  return static_cast<int>(all.size());
}

int add_picture(std::string_view name, int width, int height, std::vector<std::uint32_t> pixels) {
  const int h = picture_handle(name);
  picture& p = pictures()[static_cast<size_t>(h - 1)];
  // The pixels are taken only when their count fits the size, 256 for 16 x 16; otherwise the
  // picture keeps what it had and the handle is returned all the same. Multiplying as size_t
  // avoids an int overflow.
  if (width > 0 && height > 0 && pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height)) {
    p.width = width;
    p.height = height;
    p.pixels = std::move(pixels);
  }
  return h;
}

std::vector<std::uint32_t> pixels_of_rows(const char* const* rows, int size, std::span<const palette_entry> palette) {
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(size) * static_cast<size_t>(size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // 0 is fully transparent and stays for a character outside the palette. The loop does not
      // stop at a match, so the last of two entries with one code wins. Each of the size rows must
      // hold at least size characters.
      std::uint32_t v = 0;
      for (const palette_entry& e : palette)
        if (e.code == rows[y][x]) v = e.argb;
      pixels.push_back(v);
    }
  return pixels;
}

const picture* find_picture(int handle) {
  auto& all = pictures();
  return handle >= 1 && handle <= static_cast<int>(all.size()) ? &all[static_cast<size_t>(handle - 1)] : nullptr;
}

int add_symbol_picture(std::string_view name, symbol what) {
  constexpr int n = 16;
  constexpr std::uint32_t ink = 0xFF000080u;
  // A triangle over rows 3 to 12 pointing left (tip at column a, base at b) or right (base a, tip b).
  auto left = [](int x, int y, int a, int b) { return y >= 3 && y <= 12 && x >= a + std::abs(2 * y - 15) / 2 && x <= b; };
  // The slant comes from |2y - 15| / 2, which is 0 in rows 7 and 8 and 4 in rows 3 and 12. With a
  // = 4 and b = 11 the middle rows cover columns 4 to 11 and the outer rows 4 to 7.
  auto right = [](int x, int y, int a, int b) { return y >= 3 && y <= 12 && x <= b - std::abs(2 * y - 15) / 2 && x >= a; };
  auto bar = [](int x, int y, int a) { return x >= a && x <= a + 1 && y >= 3 && y <= 12; };
  auto inside = [&](int x, int y) {
    switch (what) {
      case symbol::first: return left(x, y, 5, 12) || bar(x, y, 2);
      case symbol::previous: return left(x, y, 4, 11);
      case symbol::add: return ((x == 7 || x == 8) && y >= 3 && y <= 12) || ((y == 7 || y == 8) && x >= 3 && x <= 12);
      case symbol::remove: case symbol::close:
        // The two diagonals of the 16-pixel square, x = y and x + y = 15, each widened by one
        // pixel to either side and cut to columns and rows 3 to 12.
        return x >= 3 && x <= 12 && y >= 3 && y <= 12 && (std::abs(x - y) <= 1 || std::abs(x + y - 15) <= 1);
      case symbol::next: case symbol::play: return right(x, y, 4, 11);
      case symbol::last: case symbol::step: return right(x, y, 3, 10) || bar(x, y, 12);
      // A bar is two columns wide, so overlapping pairs make strokes of three: columns 4 to 6 and
      // 10 to 12.
      case symbol::pause: return bar(x, y, 4) || bar(x, y, 5) || bar(x, y, 10) || bar(x, y, 11);
      case symbol::stop: return x >= 4 && x <= 11 && y >= 4 && y <= 11;
    }
    return false;
  };
  std::vector<std::uint32_t> px(n * n, 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (inside(x, y)) px[static_cast<size_t>(y * n + x)] = ink;
  return add_picture(name, n, n, std::move(px));
}

}  // namespace platform::kit
