// The first windowing kit's calls on the platform kit (see realwin.h). Every
// call that shows or asks something writes its log line here, so the log is
// the same whichever backend carries the call out.
#include "platform/realwin/realwin.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_text.h"

namespace realwin {

namespace kit = platform::kit;
using kit::quote_text;

namespace {

using kit::format_number;
std::string num(double v) { return format_number(v); }
std::string trimmed(std::string_view s) { return crystlib::rtrim(s); }

// The surface number the drawing calls take is the window's own handle, as start_autopaint
// returned it, so it is looked up like one. The call's name goes along with the lookup.
kit::window& surface(int s, const char* call) { return kit::get(s, call); }

// Operations are kept in call order and nothing is painted here; the backend is told of a finished
// drawing in end_autopaint.
void record(kit::window& w, kit::draw_op o) { w.drawing.ops.push_back(o); }

// Stores the text beside the operations and returns its index, counted from 0, which the text
// operation then carries in its integer field. The first text of an empty drawing gets 0.
int add_text(kit::window& w, std::string_view t) {
  w.drawing.texts.emplace_back(t);
  return static_cast<int>(w.drawing.texts.size()) - 1;
}

// One handler for the whole program, empty until set_timer is called; a later set_timer replaces
// it.
std::function<void()>& timer_handler() {
  static std::function<void()> h;
  return h;
}

void close_all() {
  // The handles are copied first because destroying windows changes the map they are read from.
  // The close procedures are not asked here: destroy_window goes straight ahead.
  std::vector<int> all;
  for (auto& [h, w] : kit::kit().windows) all.push_back(h);
  for (int h : all) destroy_window(h);
  // The backend is told of the open dialogs while their entries still exist; the map is emptied
  // only afterwards.
  for (auto& [h, d] : kit::kit().modeless) kit::be().dialog_closed(h);
  kit::kit().modeless.clear();
}

// Asks the window to close: its close procedure decides; a closed main window
// ends the loop.
void request_close(int handle) {
  kit::window* w = kit::find(handle);
  if (!w) return;
  kit::log("close " + std::to_string(handle));
  if (w->on_close) {
    // A copy of the hook is called, since the close procedure may destroy its own window and with
    // it the function stored there. An answer of 0 keeps the window open.
    auto hook = w->on_close;
    if (hook(handle) == 0) return;
  }
  // This does no harm when the hook has destroyed the window already: destroy_window returns at
  // once for a handle it can't find.
  destroy_window(handle);
}

// Whether the user can choose the command in the window: 1 when a menu
// item carries it and neither it nor a submenu above it is grayed or
// disabled, 0 when every item carrying it is, -1 when no item carries it.
int menu_choosable(const std::vector<menu_item>& menu, int id, bool above_grayed) {
  // The answers are ordered -1 < 0 < 1, so the maximum keeps the best one. With a command grayed
  // in one submenu and enabled in another, 0 and then 1 are found and the result is 1.
  int found = -1;
  for (const auto& m : menu) {
    if (m.state & MENU_SEPARATOR) continue;
    // Graying passes down the tree: an enabled item under a grayed submenu counts as grayed. Only
    // items without a submenu are compared with the id.
    const bool grayed = above_grayed || (m.state & (MENU_GRAYED | MENU_DISABLED)) != 0;
    if (m.submenu.empty()) {
      if (m.id == id) found = std::max(found, grayed ? 0 : 1);
    } else {
      found = std::max(found, menu_choosable(m.submenu, id, grayed));
    }
  }
  return found;
}

// A command that only a grayed menu item carries (and no shown tool-bar
// button) cannot be chosen in a real window; a script's is refused alike.
bool command_refused(const kit::window& w, int id) {
  // Both 1 and -1 pass here. A command that no menu item carries, such as one found on a tool bar
  // only, is therefore accepted whatever the state of its button.
  if (menu_choosable(w.menu, id, false) != 0) return false;
  for (const auto& b : w.toolbar)
    if (b.id == id && b.style != TOOLBAR_SEPARATOR && (b.state & TOOLBAR_ENABLED) && !(b.state & TOOLBAR_HIDDEN))
      return false;
  return true;
}

void dispatch(const kit::message& m) {
  switch (m.kind) {
    case kit::msg_kind::command: {
      // A command with window number 0 belongs to the main window.
      kit::window* w = kit::find(m.window ? m.window : kit::kit().main_window);
      if (w && command_refused(*w, m.id)) {
        kit::log("command " + std::to_string(m.id) + " refused: grayed");
        break;
      }
      kit::log("command " + std::to_string(m.id));
      int handled = 0;
      if (w && w->on_command) {
        // The hook is copied before the call, as the command may destroy the window that holds it.
        auto hook = w->on_command;
        handled = hook(m.id);
      }
      // Exit has a default action only when the window's own handler returned 0 or there is none.
      // It asks the main window to close, even if the command came from another window, and that
      // window's close procedure can still refuse.
      if (!handled && realwin_knows_command(m.id) && m.id == ID_EXIT) request_close(kit::kit().main_window);
      break;
    }
    case kit::msg_kind::mouse: {
      kit::window* w = kit::find(m.window);
      // Events the window did not ask for are dropped before the log line, so the log shows only
      // those that reach the handler.
      if (w && kit::wants_mouse(*w, m.id)) {
        kit::log("mouse " + std::to_string(m.window) + " " + std::to_string(m.id) + " " + std::to_string(m.x) + " " +
                 std::to_string(m.y));
        // A copy again: the handler may call release_mouse_events or capture_mouse_events, which
        // overwrite on_mouse while it runs.
        auto h = w->on_mouse;
        h(m.id, m.x, m.y, m.window);
      }
      break;
    }
    case kit::msg_kind::close: request_close(m.window); break;
    case kit::msg_kind::quit:
      kit::log("quit");
      // Set before the close procedure runs, so that code called from there can already see that
      // the program is being asked to quit. It is taken back below if the main window is still
      // there.
      kit::kit().quit_requested = true;
      if (kit::kit().main_window) request_close(kit::kit().main_window);
      if (kit::kit().main_window == 0) {
        close_all();
      } else {
        kit::kit().quit_requested = false;  // the close procedure kept the program open
      }
      break;
    case kit::msg_kind::timer:
      if (timer_handler()) timer_handler()();
      break;
    case kit::msg_kind::press: {
      // A press may arrive after its dialog has closed; it is then ignored without a log line.
      auto it = kit::kit().modeless.find(m.window);
      if (it == kit::kit().modeless.end()) break;
      kit::log("press " + quote_text(it->second.req.title) + " " + std::to_string(m.id));
      const int code = kit::press_item(m.window, it->second.items, m.id);
      // The call-back may have erased the dialog's entry, which leaves the iterator invalid. From
      // here on only the handle is used, and it is looked up anew.
      if (kit::kit().modeless.count(m.window) == 0) break;  // the call-back closed it
      // A code other than 0 ends the dialog; 0 keeps it open, and the backend refreshes its items
      // because the call-back may have changed them.
      if (code) {
        kit::be().dialog_closed(m.window);
        kit::kit().modeless.erase(m.window);
      } else {
        kit::be().dialog_items_changed(m.window);
      }
      break;
    }
    case kit::msg_kind::key: kit::log("key " + std::to_string(m.id)); break;
    case kit::msg_kind::none: break;
    // Field, tab and expose messages come from the second kit's resource
    // dialogs only; the first kit's programs never receive them.
    case kit::msg_kind::field_changed:
    case kit::msg_kind::tab_changed:
    case kit::msg_kind::expose: break;
  }
}

// The result begins with a blank, because it is put directly behind the word "filter" in the log
// line. An empty filter gives an empty text.
std::string filter_text(const file_filter& filter) {
  std::string s;
  for (const auto& [d, p] : filter) s += " " + quote_text(d) + " " + quote_text(p);
  return s;
}

// Shared by the open and save dialogs. The name serves as both the suggestion and the result: it
// is replaced only when the user accepts, so after a cancel the caller still has the old one.
bool file_dialog(bool save, std::string& name, std::string_view title, std::string_view directory,
                 const file_filter& filter) {
  kit::file_request r;
  r.save = save;
  r.title = title;
  r.directory = platform::os::native_path(directory);
  r.name = platform::os::native_path(name);
  r.filters = filter;
  // Only opening demands an existing file; a save may name a new one.
  r.must_exist = !save;
  const bool ok = kit::be().file_dialog(r);
  // Logged before the name is overwritten, so a save shows the suggested name as well as the
  // chosen one.
  kit::log(std::string(save ? "file_save " : "file_open ") + quote_text(title) + " dir " + quote_text(r.directory) +
           (save ? " name " + quote_text(platform::os::native_path(name)) : std::string()) + " filter" +
           filter_text(filter) + " -> " + (ok ? quote_text(r.name) : std::string("cancel")));
  if (ok) {
    name = r.name;
    // Opening a file also makes its folder the current directory: after "/data/sic.tvs" that is
    // "/data". Later relative names are then sought there. A save leaves the directory alone, and
    // so does a chosen name without a folder.
    if (!save) {
      std::string dir = std::filesystem::path(r.name).parent_path().string();
      if (!dir.empty()) platform::os::set_current_directory(dir);
    }
  }
  return ok;
}

}  // namespace

// ---- Start and loop ----
void initialize_realwin() { kit::be(); }

namespace {
int make_window(const window_spec& s, bool main) {
  // Called for its effect alone, as in initialize_realwin, so a program may create a window
  // without having initialized the kit first.
  kit::be();
  kit::window w;
  w.main = main;
  w.title = s.title;
  w.left = s.left;
  w.top = s.top;
  w.width = s.width;
  w.height = s.height;
  w.min_width = s.min_width;
  w.min_height = s.min_height;
  w.view_min_width = s.view_min_width;
  w.view_min_height = s.view_min_height;
  w.style = s.style;
  w.font = s.font;
  w.icon = s.icon;
  w.cursor = s.cursor;
  w.parent = s.parent;
  w.background = s.background;
  w.text_window = (s.style & WS_SCROLL_TEXT) != 0;
  // Menu, status bar and tool bar are optional pointers. They are copied into the window, so the
  // caller's objects need not outlive this call, and a later change to them does not show by
  // itself.
  if (s.menu) w.menu = *s.menu;
  if (s.status) w.status = *s.status;
  if (s.toolbar) w.toolbar = *s.toolbar;
  w.on_paint = s.paint;
  w.on_close = s.close;
  w.on_command = s.control;
  kit::window& r = kit::create(std::move(w));
  kit::log("window " + std::to_string(r.handle) + " create" + (main ? " main " : " ") + quote_text(r.title) + " at " +
           num(r.left) + " " + num(r.top) + " size " + num(r.width) + " " + num(r.height) + " style " +
           std::to_string(r.style));
  // The first painting happens before the caller has received the handle. A paint handler must
  // therefore use the handle passed to it and not a variable that is to take this function's
  // result.
  if (r.on_paint) r.on_paint(r.handle);
  return r.handle;
}
}  // namespace

int create_main_window(const window_spec& spec) { return make_window(spec, true); }
int create_window(const window_spec& spec) { return make_window(spec, false); }

// Handle 0 stands for no window here, though some calls below read it as the main window.
bool window_exists(int window) { return window != 0 && kit::find(window) != nullptr; }

void screen_size(int& width, int& height) { kit::be().screen_size(width, height); }

void destroy_window(int window) {
  // An unknown handle is no error. close_all and request_close rely on this when a window has gone
  // in the meantime.
  if (!kit::find(window)) return;
  kit::log("window " + std::to_string(window) + " destroy");
  kit::destroy(window);
}

void set_foreground(int window) {
  if (kit::window* w = kit::find(window)) kit::be().window_changed(*w, kit::backend::change::foreground);
}

void redefine_window(int window, colour background, platform::kit::paint_handler paint) {
  kit::window& w = kit::get(window, "redefine_window");
  // A negative background keeps the present one, and an empty handler keeps the present paint
  // handler. Either can be changed alone, and the window is repainted in both cases.
  if (background >= 0) w.background = background;
  if (paint) w.on_paint = std::move(paint);
  update_window(window);
}

void update_window(int window) {
  kit::window& w = kit::get(window, "update_window");
  if (w.on_paint) {
    // The handler is copied because it may call redefine_window, which replaces it, or destroy the
    // window.
    auto p = w.on_paint;
    p(window);
  }
  // The window is looked up again by its handle: the reference from above can't be used once the
  // handler has destroyed the window.
  if (kit::window* again = kit::find(window)) kit::be().window_changed(*again, kit::backend::change::drawing);
}

void realwin_loop() {
  // The loop ends when the main window is gone, whether by a close, a command or a call-back. The
  // log is flushed last so that it includes the lines written while the other windows are
  // destroyed.
  kit::be();
  while (kit::kit().main_window != 0 && kit::find(kit::kit().main_window)) dispatch(kit::be().next_message(true));
  // The program's other windows and dialogs close with its main window.
  close_all();
  kit::flush_log();
}

// Handles what is waiting and returns when the backend reports no further message, so a long
// calculation can call it now and then. The handlers run inside this call and may destroy windows
// the caller is using, the main one included.
void process_messages() {
  kit::be().process_pending();
  for (;;) {
    kit::message m = kit::be().next_message(false);
    if (m.kind == kit::msg_kind::none) break;
    dispatch(m);
  }
}

// Unlike process_messages this fetches and dispatches no message itself, so no command or mouse
// handler is started from this function.
void repaint_windows() { kit::be().process_pending(); }

// The kit's own commands are marked by bit 14 of the id: 16384 + 1 = 16385 is one, 100 is not.
// Programs should keep their own ids below 16384 to stay clear of them.
bool realwin_knows_command(int id) { return (id & 16384) != 0; }

// ---- Message boxes and dialogs ----
int message_box(std::string_view text, std::string_view caption, int style) {
  const int code = kit::be().message_box(std::string(text), std::string(caption), style);
  kit::log("message_box " + quote_text(caption) + " " + quote_text(text) + " style " + std::to_string(style) + " -> " +
           std::to_string(code));
  return code;
}

void set_dialog_item(std::vector<dialog_item>& items, int item, int kind, std::string_view caption,
                     std::string_view edit_text, int state, double x, double y, double width, double height,
                     int* status) {
  // Items are numbered from 1 to 512. A number outside that range changes nothing and is reported
  // only through status, if the caller passed one.
  if (item < 1 || item > 512) {
    if (status) *status = 1;
    return;
  }
  // The list grows as needed: setting item 3 in an empty list makes three items and fills the one
  // at index 2, leaving the first two at their defaults.
  if (static_cast<int>(items.size()) < item) items.resize(static_cast<size_t>(item));
  dialog_item& it = items[static_cast<size_t>(item - 1)];
  // The call-back and the list entries are not among the arguments, so they are saved over the
  // reset below. They may thus be set before or after this call.
  const auto callback = it.callback;
  const auto entries = it.entries;
  it = dialog_item{};
  it.kind = kind;
  it.caption = caption.empty() ? kit::default_caption(kind) : std::string(caption);
  it.text = trimmed(edit_text);
  it.state = state;
  it.x = x;
  it.y = y;
  it.w = width;
  it.h = height;
  it.callback = callback;
  it.entries = entries;
  // The numeric value is read from the text as far as it is a number: "12" and "12 A" both give
  // 12, and a text without leading digits gives 0. It must follow the assignment of the text.
  if (kind == DLG_INT_EDIT || kind == DLG_SCROLL) it.ivalue = std::atoi(it.text.c_str());
  if (kind == DLG_REAL_EDIT) it.rvalue = std::atof(it.text.c_str());
  if (status) *status = 0;
}

int dialog_box(std::vector<dialog_item>& items, std::string_view title, int parent, double x, double y, double width,
               double height, int font, bool modeless) {
  kit::state& s = kit::kit();
  kit::dialog_request req;
  // Modal and modeless dialogs draw their handles from the same counter, so two dialogs don't
  // share a number.
  req.handle = s.next_dialog++;
  req.title = title;
  req.parent = parent;
  req.x = x;
  req.y = y;
  req.w = width;
  req.h = height;
  req.font = font;
  req.modeless = modeless;
  // Radio buttons that follow one another form one group.
  int group = 0;
  // A label between radio buttons does not end their group, but another kind of item does. Radio,
  // label, radio, edit, radio gives groups 1, 1 and 2.
  bool in_run = false;
  for (auto& it : items) {
    if (it.kind == DLG_RADIO) {
      if (!in_run) ++group;
      it.group = group;
      in_run = true;
    } else if (it.kind != DLG_STATIC) {
      in_run = false;
    }
  }
  if (modeless) {
    // The kit keeps its own copy: presses arrive after this call has returned.
    kit::modeless_dialog& md = s.modeless[req.handle];
    // The request is copied whole and then its item pointer is turned to the kit's copy. Left as
    // it was, it would not refer to the list that the press messages work on.
    md.items = items;
    md.req = req;
    md.req.items = &md.items;
    kit::log_dialog(md.req, md.items, "shown", 0);
    kit::be().dialog(md.req);
    // Returns at once, without waiting for the user. The presses are handled later in dispatch, so
    // the program must keep running one of the message loops.
    return 0;
  }
  // A modal dialog works directly on the caller's list, so the caller finds the user's entries in
  // it after the return.
  req.items = &items;
  kit::log_dialog(req, items, "shown", 0);
  int code = kit::be().dialog(req);
  // A modeless dialog stays live beside a modal one (a stop button while a
  // question waits): its press is handled at once, and its call-back may end
  // the program from here; else the dialog is shown again as it was left.
  while (code == kit::dialog_interrupted) {
    process_messages();
    code = kit::be().dialog(req);
  }
  kit::log_dialog(req, items, "closed", code);
  return code;
}

void update_dialog_item(int dialog, std::vector<dialog_item>& items, int item) {
  // The list is read only for the log line, and an item number outside it logs an empty text. The
  // backend is told which dialog changed, not which item.
  kit::log("dialog_item " + std::to_string(dialog) + " " + std::to_string(item) + " " +
           quote_text(item >= 1 && item <= static_cast<int>(items.size()) ? items[static_cast<size_t>(item - 1)].text : ""));
  kit::be().dialog_items_changed(dialog);
}

bool get_open_file_name(std::string& name, std::string_view title, std::string_view directory,
                        const file_filter& filter) {
  return file_dialog(false, name, title, directory, filter);
}

bool get_save_file_name(std::string& name, std::string_view title, std::string_view directory,
                        const file_filter& filter) {
  return file_dialog(true, name, title, directory, filter);
}

colour choose_color(std::string_view title, colour initial) {
  const colour c = kit::be().choose_colour(std::string(title), initial);
  kit::log("choose_color " + quote_text(title) + " -> " + std::to_string(c));
  return c;
}

int choose_font(std::string_view title, double angle, int initial) {
  // The initial font fills the dialog's first choice. The angle is the caller's and is put in
  // after the dialog. A cancel returns 0 and adds no font.
  kit::font_spec f = kit::font(initial);
  const bool ok = kit::be().choose_font(std::string(title), f);
  f.angle = angle;
  const int h = ok ? kit::add_font(f) : 0;
  kit::log("choose_font " + quote_text(title) + " -> " + (ok ? quote_text(f.face) + " " + std::to_string(f.size) : "cancel"));
  return h;
}

// ---- Fonts, colours, resources ----
int select_font(std::string_view face, int size, bool bold, bool italic, double angle) {
  return kit::add_font({std::string(face), size, bold, italic, angle});
}

int select_font(const font_data& font) { return kit::add_font(font); }
font_data get_font_data(int font) { return kit::font(font); }
// A brush is nothing but its colour, so there is no handle to release, and a plain colour can be
// passed wherever a brush is wanted.
colour create_brush(colour c) { return c; }

// Icons and bitmaps are the program's pictures by name (case ignored); a
// name the program gave no picture still has its handle.
int load_icon(std::string_view name) { return kit::picture_handle(name); }
int load_bitmap(std::string_view name) { return kit::picture_handle(name); }
int register_picture(std::string_view name, int width, int height, std::vector<std::uint32_t> pixels) {
  return kit::add_picture(name, width, height, std::move(pixels));
}
// A cursor's id serves as its handle.
int load_cursor(int id) { return id; }

// ---- Scrolling text windows ----
void write_scroll_line(int window, std::string_view text, int length) {
  kit::window& w = kit::get(window, "write_scroll_line");
  // A negative length drops trailing blanks; otherwise the text is cut to that many characters and
  // its blanks stay. "abc" with two blanks behind it gives "abc" for -1 and "abc" with one blank
  // for 4. A length beyond the end takes the whole text.
  std::string line = length < 0 ? trimmed(text) : std::string(text.substr(0, std::min<size_t>(text.size(), length)));
  kit::log("scroll " + std::to_string(window) + " " + quote_text(line));
  w.lines.push_back(std::move(line));
  // Writing a line makes the window a text window, even if it was created without the scroll
  // style.
  w.text_window = true;
  kit::be().window_changed(w, kit::backend::change::lines);
}

void read_scroll_line(int window, std::string& text) {
  kit::window& w = kit::get(window, "read_scroll_line");
  // The test goes by find, which tells whether the window still exists; get is used only for the
  // reference.
  if (!kit::find(window)) {
    // A window that went (the user closed it) has nothing typed into it.
    text.clear();
    return;
  }
  w.text_window = true;
  // Other handlers may run while the program waits for the line, and the window may be gone
  // afterwards. That is why it is looked up again by handle below and the reference is not used
  // any more.
  text = trimmed(kit::be().read_line(w));
  if (kit::window* asked = kit::find(window); asked && asked->close_asked) {
    // The user closed the window instead of typing: no line, and the
    // window's close procedure decides whether it goes (a program that
    // reads again from a closed window gets empty lines at once).
    asked->close_asked = false;
    text.clear();
    kit::log("read_scroll_line " + std::to_string(window) + " -> closed");
    request_close(window);
    return;
  }
  kit::log("read_scroll_line " + std::to_string(window) + " -> " + quote_text(text));
  // The typed line stays in the window, as typed.
  if (kit::window* again = kit::find(window)) {
    again->lines.push_back(text);
    kit::be().window_changed(*again, kit::backend::change::lines);
  }
}

bool show_file(int window, std::string_view file) {
  kit::window& w = kit::get(window, "show_file");
  std::ifstream in(platform::os::native_path(file));
  // Checked before the lines are cleared: if the file can't be opened, the window keeps its former
  // text.
  if (!in) return false;
  w.lines.clear();
  for (std::string l; std::getline(in, l);) {
    // Files with CR LF line ends would otherwise carry a stray CR at the end of their lines.
    // Trailing blanks are kept here, unlike in show_lines.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    w.lines.push_back(l);
  }
  w.text_window = true;
  kit::log("show_file " + std::to_string(window) + " " + quote_text(file) + " lines " + std::to_string(w.lines.size()));
  kit::be().window_changed(w, kit::backend::change::show_text);
  return true;
}

void show_lines(int window, const std::vector<std::string>& lines) {
  kit::window& w = kit::get(window, "show_lines");
  w.lines.clear();
  w.lines.reserve(lines.size());
  // Replaces the whole text, with trailing blanks dropped. The change is reported as show_text,
  // for a new text, where write_scroll_line reports lines, for one that was added.
  for (const std::string& l : lines) w.lines.push_back(trimmed(l));
  w.text_window = true;
  kit::log("show_lines " + std::to_string(window) + " lines " + std::to_string(w.lines.size()));
  kit::be().window_changed(w, kit::backend::change::show_text);
}

void clear_scroll_window(int window) {
  kit::window& w = kit::get(window, "clear_scroll_window");
  w.lines.clear();
  kit::be().window_changed(w, kit::backend::change::show_text);
}

// ---- Drawing ----
int start_autopaint(int window, int) {
  kit::window& w = kit::get(window, "start_autopaint");
  // A new painting starts from nothing: the earlier operations are dropped and pen, brush, colour
  // and position go back to fixed values, so a paint handler can't depend on what the last
  // painting left. The second argument is not used.
  w.drawing.clear();
  w.painting = true;
  w.pen = 0;
  w.pen_width = 0;
  w.brush = kit::rgb(255, 255, 255);
  w.text_col = 0;
  // The window's own font is the starting point, and write_text compares with it to decide whether
  // a font operation is needed.
  w.current_font = w.font;
  w.cur_x = w.cur_y = 0;
  w.cur_pixels = false;
  return window;
}

// Starts afresh just like start_autopaint; what was drawn before is not continued.
int restart_autopaint(int window, int bitmap) { return start_autopaint(window, bitmap); }

void end_autopaint(int s) {
  kit::window& w = surface(s, "end_autopaint");
  w.painting = false;
  // The client size is stored with the finished drawing, so the size it was made for stays known
  // along with its operations.
  kit::client_size(w, w.drawing.width, w.drawing.height);
  // Tested here so that no description is built for a possibly long list of operations when
  // nothing is logged.
  if (kit::kit().logging) {
    kit::log("draw " + std::to_string(s) + " ops " + std::to_string(w.drawing.ops.size()));
    for (const kit::draw_op& o : w.drawing.ops) kit::log("draw " + std::to_string(s) + " " + kit::describe(w.drawing, o));
  }
  // Only now does the backend hear of the drawing; a painting without this call at its end is not
  // announced.
  kit::be().window_changed(w, kit::backend::change::drawing);
}

void new_pen(int s, colour c, double width) {
  kit::window& w = surface(s, "new_pen");
  // The pen is kept in the window's state and also recorded as an operation, so that its place
  // among the lines and figures is preserved.
  w.pen = c;
  w.pen_width = width;
  record(w, {kit::op::pen, false, false, c, width});
}

void new_brush(int s, colour c) {
  kit::window& w = surface(s, "new_brush");
  w.brush = c;
  record(w, {kit::op::brush, false, false, c});
}

namespace {

// Declared ahead because new_font, which has to stand outside the unnamed namespace, calls it
// before its definition.
void use_font(int surface, int font);

}  // namespace

int new_font(int s, std::string_view face, int size, bool bold, bool italic, double angle) {
  // The font is registered and selected in one step. The handle returned can be given to
  // write_text later to select it again.
  const int f = select_font(face, size, bold, italic, angle);
  use_font(s, f);
  return f;
}

namespace {

void use_font(int s, int font) {
  kit::window& w = surface(s, "use_font");
  w.current_font = font;
  record(w, {kit::op::font, false, false, font});
}

void set_text_colour(int s, colour c) {
  kit::window& w = surface(s, "set_text_colour");
  w.text_col = c;
  record(w, {kit::op::text_colour, false, false, c});
}

}  // namespace

void move_to(int s, double x, double y) {
  kit::window& w = surface(s, "move_to");
  // Moving records no operation; it only sets the point from which the next draw_line with one end
  // point starts. This form is in fractions, the one with int arguments in pixels.
  w.cur_x = x;
  w.cur_y = y;
  w.cur_pixels = false;
}

void move_to(int s, int x, int y) {
  kit::window& w = surface(s, "move_to");
  w.cur_x = x;
  w.cur_y = y;
  w.cur_pixels = true;
}

namespace {
void line(int s, double x1, double y1, double x2, double y2, bool px) {
  kit::window& w = surface(s, "draw_line");
  // The px flag tells whether the four numbers are pixels or fractions, as both are stored as
  // double.
  record(w, {kit::op::line, px, false, 0, x1, y1, x2, y2});
  // The end becomes the current point, so lines can be chained: from 0.1, 0.1 to 0.5, 0.1 and then
  // to 0.5, 0.9 makes two lines that meet at 0.5, 0.1.
  w.cur_x = x2;
  w.cur_y = y2;
  w.cur_pixels = px;
}
}  // namespace

void draw_line(int s, double x2, double y2) {
  kit::window& w = surface(s, "draw_line");
  // The current point is taken as it stands, without conversion. The preceding move or line must
  // therefore have been in fractions too; for the int form below, in pixels.
  line(s, w.cur_x, w.cur_y, x2, y2, false);
}
void draw_line(int s, double x1, double y1, double x2, double y2) { line(s, x1, y1, x2, y2, false); }
void draw_line(int s, int x2, int y2) {
  kit::window& w = surface(s, "draw_line");
  line(s, w.cur_x, w.cur_y, x2, y2, true);
}
void draw_line(int s, int x1, int y1, int x2, int y2) { line(s, x1, y1, x2, y2, true); }

void draw_rectangle(int s, double x1, double y1, double x2, double y2, bool fill) {
  record(surface(s, "draw_rectangle"), {kit::op::rectangle, false, fill, 0, x1, y1, x2, y2});
}
void draw_rectangle(int s, int x1, int y1, int x2, int y2, bool fill) {
  // The argument types choose the unit: corners 0, 0 and 1, 1 mean neighbouring pixels here, while
  // 0.0, 0.0 and 1.0, 1.0 would go to the form in fractions.
  record(surface(s, "draw_rectangle"), {kit::op::rectangle, true, fill, 0, double(x1), double(y1), double(x2), double(y2)});
}
void draw_circle(int s, double x, double y, double radius, bool fill) {
  record(surface(s, "draw_circle"), {kit::op::circle, false, fill, 0, x, y, radius});
}
void draw_circle(int s, int x, int y, int radius, bool fill) {
  record(surface(s, "draw_circle"), {kit::op::circle, true, fill, 0, double(x), double(y), double(radius)});
}

void write_text(int s, std::string_view text, colour c, int length) {
  kit::window& w = surface(s, "write_text");
  // A negative colour keeps the current one. A change is recorded before the text it applies to,
  // and it stays in force for later texts.
  if (c >= 0 && c != w.text_col) set_text_colour(s, c);
  const std::string t = length < 0 ? trimmed(text) : std::string(text.substr(0, std::min<size_t>(text.size(), length)));
  record(w, {kit::op::text_line, false, false, add_text(w, t)});
  // Marks that the drawing holds text written line by line, that is, text recorded without a
  // position of its own.
  w.drawing.text_lines = true;
}

void write_text(int s, std::string_view text, double x, double y, colour c, int font, double angle, bool centred) {
  kit::window& w = surface(s, "write_text");
  if (c >= 0 && c != w.text_col) set_text_colour(s, c);
  // Font 0 means the current font. Like the colour, a font given here remains selected after the
  // call, and its operation has to come before that of the text.
  if (font != 0 && font != w.current_font) use_font(s, font);
  record(w, {kit::op::text, false, centred, add_text(w, trimmed(text)), x, y, angle});
}

void clear_window(int s, colour background) {
  kit::window& w = surface(s, "clear_window");
  // Discards what was recorded and tells the backend at once, without waiting for end_autopaint. A
  // negative background leaves the colour as it is.
  w.drawing.clear();
  if (background >= 0) w.background = background;
  kit::be().window_changed(w, kit::backend::change::drawing);
}

// ---- Mouse ----
void capture_mouse_events(int window, mouse_handler handler, int mask) {
  kit::window& w = kit::get(window, "capture_mouse_events");
  // A window has one mouse handler: a second call replaces both the handler and its mask.
  w.on_mouse = std::move(handler);
  w.mouse_mask = mask;
  kit::log("capture_mouse_events " + std::to_string(window) + " " + std::to_string(mask));
}

void copy_to_clipboard(int window) {
  const kit::window& w = kit::get(window, "copy_to_clipboard");
  const std::string text = kit::be().text_mark(w);
  // With nothing marked, the clipboard keeps its former contents.
  if (!text.empty()) kit::be().set_clipboard(text);
  kit::log("copy_to_clipboard " + std::to_string(window) + " " + quote_text(text));
}

void cancel_drag_mark(int window) {
  kit::be().cancel_text_mark(kit::get(window, "cancel_drag_mark"));
  kit::log("cancel_drag_mark " + std::to_string(window));
}

void release_mouse_events(int window) {
  // The window may be gone already, for instance when a program releases the mouse after a close;
  // then nothing is done or logged.
  if (kit::window* w = kit::find(window)) {
    w->on_mouse = nullptr;
    w->mouse_mask = 0;
    kit::log("release_mouse_events " + std::to_string(window));
  }
}

void point_to_portion(int window, int x, int y, double& fx, double& fy) {
  const kit::window& w = kit::get(window, "point_to_portion");
  int cw = 1, ch = 1;
  kit::client_size(w, cw, ch);
  // The conversion to double comes first, as an integer division would give 0 for points inside
  // the window. In a client area 800 wide, x = 200 gives 0.25. The result is not limited, so a
  // point outside lies below 0 or above 1.
  fx = static_cast<double>(x) / cw;
  fy = static_cast<double>(y) / ch;
}

// ---- Status bar, menus, tool bars ----
void set_status_item(status_bar& bar, int item, int kind, double portion, std::string_view text) {
  // Items count from 1; a smaller number is ignored. The bar grows to hold the item, and the
  // places skipped get default values.
  if (item < 1) return;
  if (static_cast<int>(bar.size()) < item) bar.resize(static_cast<size_t>(item));
  bar[static_cast<size_t>(item - 1)] = {kind, portion, std::string(text)};
}

void set_status_item(status_bar& bar, int item, std::string_view text) {
  if (item < 1) return;
  if (static_cast<int>(bar.size()) < item) bar.resize(static_cast<size_t>(item));
  // Replaces the text alone; kind and portion stay as they were set before.
  bar[static_cast<size_t>(item - 1)].text = text;
}

void set_status_bar(const status_bar& bar, int window) {
  kit::window& w = kit::get(window ? window : kit::kit().main_window, "set_status_bar");
  // The window takes a copy, so a change made to the caller's bar with set_status_item shows only
  // after another call of this function.
  w.status = bar;
  for (size_t i = 0; i < bar.size(); ++i)
    kit::log("status " + std::to_string(w.handle) + " " + std::to_string(i + 1) + " kind " +
             std::to_string(bar[i].kind) + " portion " + num(bar[i].portion) + " " + quote_text(bar[i].text));
  kit::be().window_changed(w, kit::backend::change::status);
}

void set_menu_item(menu_item& item, std::string_view caption, std::string_view help, int id, int state,
                   std::vector<menu_item> submenu) {
  item.caption = caption;
  item.help = help;
  // An entry that opens a submenu is no command, so its id is dropped. This has to be decided
  // before the submenu is moved away below.
  item.id = submenu.empty() ? id : 0;
  item.state = state;
  item.submenu = std::move(submenu);
}

namespace {
// Searches depth first and returns the first command with this id. Entries with a submenu and
// separators don't match, which matters for id 0, the one submenu entries carry.
menu_item* find_menu(std::vector<menu_item>& menu, int id) {
  for (auto& m : menu) {
    if (m.submenu.empty() && m.id == id && (m.state & MENU_SEPARATOR) == 0) return &m;
    if (menu_item* r = find_menu(m.submenu, id)) return r;
  }
  return nullptr;
}
}  // namespace

void update_menu_item(int id, int state) {
  // Other bits are dropped, so a caller can't turn an item into a separator here. The new state
  // replaces the old one: to gray a checked item and keep its mark, both bits must be given.
  const int kept = state & (MENU_GRAYED | MENU_DISABLED | MENU_CHECKED);
  for (auto& [h, w] : kit::kit().windows) {
    if (menu_item* m = find_menu(w.menu, id)) {
      m->state = kept;
      // Once an item has been checked its id stays in this set, even after the mark is removed, so
      // it remains known as one that can carry a mark.
      if (kept & MENU_CHECKED) w.checkable_menu.insert(id);
      kit::log("menu " + std::to_string(id) + " state " + std::to_string(kept));
      kit::be().window_changed(w, kit::backend::change::menu);
    }
  }
}

// Gives the state in the first window that has the command. A found item may well have state 0, so
// -1 alone means that there is none.
int menu_item_state(int id) {
  for (auto& [h, w] : kit::kit().windows)
    if (menu_item* m = find_menu(w.menu, id)) return m->state;
  return -1;
}

namespace {
// Submenus have no id of their own and are found by their exact caption. A submenu is compared
// before those inside it, so the outer one wins if captions repeat.
menu_item* find_submenu(std::vector<menu_item>& menu, std::string_view caption) {
  for (auto& m : menu) {
    if (m.submenu.empty()) continue;
    if (m.caption == caption) return &m;
    if (menu_item* r = find_submenu(m.submenu, caption)) return r;
  }
  return nullptr;
}
}  // namespace

void update_submenu_state(std::string_view caption, int state) {
  // A submenu can't be checked, so only the two blocking bits are kept. Commands below it keep
  // their own states, but menu_choosable treats them as grayed while the submenu is.
  const int kept = state & (MENU_GRAYED | MENU_DISABLED);
  for (auto& [h, w] : kit::kit().windows) {
    if (menu_item* m = find_submenu(w.menu, caption)) {
      m->state = kept;
      kit::log("submenu " + quote_text(caption) + " state " + std::to_string(kept));
      kit::be().window_changed(w, kit::backend::change::menu);
    }
  }
}

int submenu_state(std::string_view caption) {
  for (auto& [h, w] : kit::kit().windows)
    if (menu_item* m = find_submenu(w.menu, caption)) return m->state;
  return -1;
}

void set_toolbar_item(toolbar_item& item, std::string_view bitmap, int picture, int id, int style, int state,
                      std::string_view tooltip) {
  // State 0 means enabled when a button is set up. In update_toolbar_item the same 0 is taken
  // literally and disables it, so a button that is to start disabled needs that call afterwards.
  item = {std::string(bitmap), picture, id, style, state == 0 ? TOOLBAR_ENABLED : state, std::string(tooltip)};
}

void set_tool_bitmap_item(toolbar_item& item, std::string_view bitmap, int picture) {
  // Exchanges the picture only; id, style, state and tooltip stay, so a button can change its look
  // and still send the same command.
  item.bitmap = bitmap;
  item.picture = picture;
}

void set_toolbar(std::vector<toolbar_item>& buttons, int window) {
  kit::window& w = kit::get(window ? window : kit::kit().main_window, "set_toolbar");
  w.toolbar = buttons;
  kit::be().window_changed(w, kit::backend::change::toolbar);
}

void update_toolbar_item(int id, int window, int state) {
  kit::window& w = kit::get(window ? window : kit::kit().main_window, "update_toolbar_item");
  for (auto& b : w.toolbar)
    if (b.id == id && b.style != TOOLBAR_SEPARATOR) {
      // Without the enabled bit the button is disabled. All buttons of the window with this id are
      // changed, not just the first.
      b.state = state & (TOOLBAR_ENABLED | TOOLBAR_HIDDEN);
      kit::log("toolbar " + std::to_string(id) + " state " + std::to_string(b.state));
    }
  kit::be().window_changed(w, kit::backend::change::toolbar);
}

void update_toolbar_position(int position, int window, int state) {
  kit::window& w = kit::get(window ? window : kit::kit().main_window, "update_toolbar_position");
  // Positions count from 1 and include separators, unlike the search by id. This form can reach a
  // single one of several buttons that share an id.
  if (position < 1 || position > static_cast<int>(w.toolbar.size())) return;
  toolbar_item& b = w.toolbar[static_cast<size_t>(position - 1)];
  b.state = state & (TOOLBAR_ENABLED | TOOLBAR_HIDDEN);
  kit::log("toolbar position " + std::to_string(position) + " state " + std::to_string(b.state));
  kit::be().window_changed(w, kit::backend::change::toolbar);
}

void set_timer(int hundredths, std::function<void()> handler) {
  // The handler is stored before the timer starts, so the first timer message already finds it. An
  // empty handler makes dispatch ignore the messages.
  timer_handler() = std::move(handler);
  kit::be().start_timer(hundredths);
}

// ---- Files, programs, texts ----
bool copy_file(std::string_view from, std::string_view to, bool overwrite) {
  std::string err;
  const bool ok = platform::os::copy_file(from, to, overwrite, &err);
  // The reason for a failure goes to the log alone; the caller learns only that the copy failed.
  kit::log("copy_file " + quote_text(from) + " " + quote_text(to) + (ok ? " -> ok" : " -> failed " + quote_text(err)));
  return ok;
}

int delete_file(std::string_view pattern, std::vector<std::string>* failed) {
  std::vector<std::string> bad;
  const int n = platform::os::delete_file(pattern, &bad);
  kit::log("delete_file " + quote_text(pattern) + " -> " + std::to_string(n) +
           (bad.empty() ? "" : " not deleted " + std::to_string(bad.size())));
  // Names that could not be deleted are added behind what the caller's list already holds, so one
  // list can gather the failures of several calls.
  if (failed) failed->insert(failed->end(), bad.begin(), bad.end());
  return n;
}

void set_current_directory(std::string_view dir) {
  const bool ok = platform::os::set_current_directory(dir);
  kit::log("set_current_directory " + quote_text(platform::os::native_path(dir)) + (ok ? "" : " -> failed"));
}

std::string get_current_directory() { return platform::os::current_directory(); }

std::vector<std::string> list_directory(std::string_view pattern) { return platform::os::list_directory(pattern); }

bool get_file_times(std::string_view file, platform::os::file_times& times) {
  return platform::os::get_file_times(file, times);
}

namespace {
platform::os::spawn_result logged_spawn(std::string_view program, const std::vector<std::string>& args,
                                        std::string_view workdir, bool wait, bool empty_input) {
  std::string a;
  for (const auto& s : args) a += (a.empty() ? "" : ",") + quote_text(s);
  // While the program waits for the other one, this lets the backend go on with its pending work
  // so that the windows don't freeze. It dispatches no messages. Without waiting, an empty
  // function is passed.
  const std::function<void()> idle = wait ? std::function<void()>([] { kit::be().process_pending(); })
                                          : std::function<void()>();
  auto r = empty_input ? platform::os::spawn_empty_input(program, args, workdir, wait, idle)
                       : platform::os::spawn(program, args, workdir, wait, idle);
  // Written after the call, so for a waited program the line appears when that program has ended.
  // The exit status is shown only in that case.
  kit::log("spawn " + quote_text(program) + " args [" + a + "] dir " + quote_text(platform::os::native_path(workdir)) +
           " wait " + (wait ? "1" : "0") + (empty_input ? " input empty" : "") +
           (r.started ? " -> started" + (wait ? " exit " + std::to_string(r.exit_status) : std::string())
                      : " -> failed " + quote_text(r.error)));
  return r;
}
}  // namespace

platform::os::spawn_result spawn(std::string_view program, const std::vector<std::string>& args,
                                 std::string_view workdir, bool wait) {
  return logged_spawn(program, args, workdir, wait, false);
}

platform::os::spawn_result spawn_empty_input(std::string_view program, const std::vector<std::string>& args,
                                             std::string_view workdir, bool wait) {
  return logged_spawn(program, args, workdir, wait, true);
}

void lower_case(std::string& text) { crystlib::string_utilities::lcase(text); }
void upper_case(std::string& text) { crystlib::string_utilities::ucase(text); }

}  // namespace realwin

// ---- Polygons and clipping ----
namespace realwin {
void draw_polygon(int s, const std::vector<double>& xy, bool fill) {
  kit::window& w = surface(s, "draw_polygon");
  // The start is taken before the points are added and counts numbers, not points. If 6 numbers
  // are stored already, a triangle gets start 6 and n = 3 and fills places 6 to 11.
  const int start = static_cast<int>(w.drawing.points.size());
  // Two numbers make a point; an odd one at the end is left out: 7 numbers give 3 points, and 6
  // numbers are copied.
  const size_t n = xy.size() / 2;
  w.drawing.points.insert(w.drawing.points.end(), xy.begin(), xy.begin() + static_cast<std::ptrdiff_t>(2 * n));
  record(w, {kit::op::polygon, false, fill, 0, static_cast<double>(start), static_cast<double>(n)});
}
void set_clip(int s, bool on, double x1, double y1, double x2, double y2) {
  kit::window& w = surface(s, "set_clip");
  // The on flag travels in the place where figures carry their fill flag. The rectangle is
  // recorded with it even when clipping is switched off.
  record(w, {kit::op::clip, false, on, 0, x1, y1, x2, y2});
}
}  // namespace realwin

// ---- Markers ----
namespace realwin {
namespace {
// The shapes of the markers in fractions (T double) or in pixels (T int).
template <class T>
void marker_shape(int s, int kind, T x, T y, T h, colour c) {
  // Kind 1 is an upright cross, 2 a diagonal one and 3 both, which is why 3 falls through into 2.
  // Kinds 4 and 6 are an open circle and square, 5 and 7 the filled ones. An unknown kind draws
  // nothing.
  switch (kind) {
    case 1:
    case 3:
      draw_line(s, x, y - h, x, y + h);
      draw_line(s, x - h, y, x + h, y);
      if (kind == 1) break;
      [[fallthrough]];
    case 2:
      draw_line(s, x - h, y - h, x + h, y + h);
      draw_line(s, x - h, y + h, x + h, y - h);
      break;
    case 4:
    case 5:
      // The colour is used for filled markers only; outlines and crosses follow the current pen.
      // The brush is changed only if it differs, which saves an operation per marker in a long
      // series, and it stays changed afterwards.
      if (kind == 5 && surface(s, "draw_marker").brush != c) new_brush(s, c);
      draw_circle(s, x, y, h, kind == 5);
      break;
    case 6:
    case 7:
      if (kind == 7 && surface(s, "draw_marker").brush != c) new_brush(s, c);
      draw_rectangle(s, x - h, y - h, x + h, y + h, kind == 7);
      break;
    // This stroke is twice as long as those of the crosses: with h = 5 at y = 100 it runs from 90
    // to 110.
    case 8: draw_line(s, x, y - 2 * h, x, y + 2 * h); break;
    default: break;
  }
}
}  // namespace

// The type of the arguments is handed on to the template, whose calls then pick the drawing
// functions in fractions here and those in pixels for the int form.
void draw_marker(int s, int kind, double x, double y, double h, colour c) { marker_shape(s, kind, x, y, h, c); }
void draw_marker(int s, int kind, int x, int y, int h, colour c) { marker_shape(s, kind, x, y, h, c); }
}  // namespace realwin

// ---- Cursor of a window ----
namespace realwin {
void set_cursor(int window, int cursor) {
  kit::window* w = kit::find(window);
  // A cursor that is set already causes neither a log line nor a call to the backend, so this can
  // be called on each mouse movement. A window that has gone is ignored.
  if (!w || w->cursor == cursor) return;
  w->cursor = cursor;
  kit::log("set_cursor " + std::to_string(window) + " " + std::to_string(cursor));
  kit::be().window_changed(*w, kit::backend::change::cursor);
}
}  // namespace realwin
