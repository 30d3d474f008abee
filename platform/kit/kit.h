// The windowing kit under the façades: windows with their scrolling text,
// retained drawing, status bar, menus and mouse capture; dialogs built from
// item records; message boxes and common dialogs; one queue of messages that
// the program pulls. A backend (the real windows on Qt, or the headless
// script backend) carries the calls out; everything here is the same for both.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::kit {

struct form;

// A colour as red + 256 green + 65536 blue; -1 where a call keeps the current one.
using colour = int;
inline constexpr colour rgb(int r, int g, int b) { return (r & 255) | ((g & 255) << 8) | ((b & 255) << 16); }
inline constexpr int red(colour c) { return c & 255; }
inline constexpr int green(colour c) { return (c >> 8) & 255; }
inline constexpr int blue(colour c) { return (c >> 16) & 255; }

// A failure of the script of answers: an empty queue where an answer is
// needed, or an answer that does not fit the call. The text names the call.
struct script_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---- Fonts ----
struct font_spec {
  std::string face = "Courier New";
  int size = 10;           // points
  bool bold = false;
  bool italic = false;
  double angle = 0;        // degrees, anticlockwise
  bool underline = false;
  bool strikeout = false;
};
// Fonts are kept by handle (1, 2, ...); 0 is the window's default font. The
// same description gives the same handle.
int add_font(const font_spec& f);
const font_spec& font(int handle);
// The installed free face that stands for a face the programs name (Times
// New Roman, Courier New, Arial, Symbol; any case): Liberation and URW faces.
std::string installed_face(std::string_view face);

// ---- Retained drawing ----
enum class op : std::uint8_t {
  pen,         // a = width (fraction of the window's mean size; 0: one pixel), arg = colour
  brush,       // arg = colour (-1: hollow)
  font,        // arg = font handle
  text_colour, // arg = colour
  line,        // (a, b) to (c, d)
  rectangle,   // corners (a, b) and (c, d); fill: with the brush
  circle,      // centre (a, b), radius c (fraction of the window's mean size, or pixels)
  text,        // at (a, b), arg = text index; c = angle; fill = centred
  text_line,   // the next line of running text, arg = text index
  clear,       // background colour arg
  polygon,     // vertices a .. a + 2b - 1 of the list's points (x, y pairs); fill: with the brush
  clip,        // fill: clip to the rectangle (a, b) to (c, d); else no clipping
};
struct draw_op {
  op kind;
  bool pixels = false;  // coordinates in pixels, else fractions of the drawing area
  bool fill = false;
  int arg = 0;
  double a = 0, b = 0, c = 0, d = 0;
};
struct drawable {
  std::vector<draw_op> ops;
  std::vector<std::string> texts;
  std::vector<double> points;  // polygon vertices
  // The drawing area's size in pixels when the list was made (0: not known):
  // the pixel coordinates were taken on it, and a replay on an area of
  // another size (the window resized since, a page) scales them to keep the
  // picture whole.
  int width = 0, height = 0;
  // It holds running text lines (placed in pixels from the top, line after
  // line): the area needs their height and width whatever its size.
  bool text_lines = false;
  void clear() {
    ops.clear();
    texts.clear();
    points.clear();
    width = height = 0;
    text_lines = false;
  }
};
// A number as the log writes it (six significant digits, no trailing zeros).
std::string format_number(double v);
// One line of text per operation, as the script log shows it.
std::string describe(const drawable& d, const draw_op& o);

// ---- Windows ----
struct status_field {
  int kind = 0;        // 1-3 key states, 4-11 time and date, 12 program text
  double portion = 0;  // width as a fraction of the bar
  std::string text;
};
struct menu_entry {
  std::string caption, help;
  int id = 0;
  int state = 0;  // 1 grayed, 2 disabled, 8 checked, 2048 separator
  std::vector<menu_entry> submenu;
};
struct toolbar_button {
  std::string bitmap;
  int picture = 0, id = 0, style = 0, state = 4;
  std::string tooltip;
};

using mouse_handler = std::function<int(int event, int x, int y, int window)>;
using close_handler = std::function<int(int window)>;
using paint_handler = std::function<void(int window)>;
using command_handler = std::function<int(int id)>;

struct window {
  int handle = 0;
  int parent = 0;
  bool main = false;
  std::string title;
  double left = 0, top = 0, width = 0.5, height = 0.5;  // fractions of the screen
  // The least size of the drawing area, pixels (0: none): in a smaller
  // window the drawing keeps this size and scrolls.
  int min_width = 0, min_height = 0;
  // The least size of the window's view of the drawing, pixels (0: none):
  // the window is not made smaller than that (as far as the screen holds
  // it), so that a drawing whose texts need it never scrolls.
  int view_min_width = 0, view_min_height = 0;
  int style = 0;
  int font = 0;
  int icon = 0, cursor = 0;
  colour background = rgb(255, 255, 255);
  std::vector<std::string> lines;  // scrolling text
  bool text_window = false;        // shows its scrolling text
  drawable drawing;
  bool painting = false;           // between start_autopaint and end_autopaint
  colour pen = 0, brush = rgb(255, 255, 255), text_col = 0;
  double pen_width = 0;
  int current_font = 0;
  double cur_x = 0, cur_y = 0;     // current position of the drawing calls
  bool cur_pixels = false;
  mouse_handler on_mouse;
  int mouse_mask = 0;
  close_handler on_close;
  paint_handler on_paint;
  command_handler on_command;
  std::vector<status_field> status;
  std::vector<menu_entry> menu;
  // Menu items the program has checked or unchecked through the kit's check
  // call: they show a check box; other items show none.
  std::set<int> checkable_menu;
  std::vector<toolbar_button> toolbar;
  // A window that holds a modeless dialog.
  int dialog = 0;
  // The user asked to close the window while it waited for a typed line:
  // the wait ended with no line, and the kit's close procedure runs next.
  bool close_asked = false;
};

// Whether the window's mouse handler takes an event of this code (512 left
// click, 2048 right click, 4096 move): its bit is in the mask, or the mask
// holds 131072, which takes every mouse event of a text window.
bool wants_mouse(const window& w, int code);

// ---- Dialogs ----
enum item_kind : int {
  k_ok = 1, k_cancel = 2, k_button3 = 3, k_button4 = 4, k_button5 = 5, k_yes = 6, k_no = 7,
  k_push = 9,         // push button: its call-back, or the dialog ends with 1024 + item
  k_radio = 11, k_check = 12, k_group = 13,
  k_edit = 15, k_int_edit = 16, k_real_edit = 17, k_list = 18, k_combo = 19,
  k_static = 20, k_scroll = 21,
};
bool closing_button(int kind);
std::string default_caption(int kind);
// A button caption that reads OK (any case, accelerator marks and blanks aside).
bool ok_caption(std::string caption);

struct dialog_item {
  int kind = k_static;
  std::string caption;
  std::string text;      // edit fields, lists and combo boxes: the text shown and read back
  int state = 0;         // check boxes and radio buttons: 1 set; lists: chosen entry (1-based)
  double x = 0, y = 0, w = 0, h = 0;  // dialog units
  int length = 0;        // edit fields: longest text (0: 256)
  int ivalue = 0, imin = 0, imax = 0, istep = 1;  // integer fields and scroll bars
  double rvalue = 0, rmin = 0, rmax = 0, rstep = 0;
  std::vector<std::string> entries;  // lists and combo boxes
  bool bold = false;
  int font = 0;          // 0: the dialog's font
  int group = 0;         // radio buttons of one group share it
  std::string tip;       // the item's tool tip (the whole text where the item is too narrow for it)
  // Push buttons and scroll bars: called with the dialog and the item number
  // (1-based); a result of 0 ends the dialog with 1024 + item, anything else
  // keeps it open. The items may be rewritten; the dialog shows the change.
  std::function<int(int dialog, std::vector<dialog_item>& items, int item)> callback;
};

// The default button of a dialog, which Enter presses: its OK item, or a
// push button captioned "OK" (1-based; 0 when it has none, and then Enter
// presses no button).
int default_item(const std::vector<dialog_item>& items);

// The code of a modal dialog left for a press in a modeless dialog.
inline constexpr int dialog_interrupted = -2;

struct dialog_request {
  int handle = 0;
  std::string title;
  int parent = 0;
  double x = 0, y = 0, w = 0, h = 0;
  int font = 0;
  bool modeless = false;
  std::vector<dialog_item>* items = nullptr;
};

// ---- Common dialogs ----
struct file_request {
  bool save = false;
  std::string title, directory, name;  // name: proposed name in, chosen path out
  std::vector<std::pair<std::string, std::string>> filters;  // description, patterns ("*.dat; *.xy")
  bool must_exist = true;
};

// ---- Messages ----
enum class msg_kind { none, command, mouse, close, timer, key, quit, press, field_changed, tab_changed, expose };
struct message {
  msg_kind kind = msg_kind::none;
  int window = 0;
  int id = 0;        // command identifier, key code, mouse event code, pressed item
  int x = 0, y = 0;  // mouse position in pixels
  // Resource dialogs: field left and field entered (tab control and page
  // shown), and the grid cells left and entered (column + 65536 * row).
  int from = 0, to = 0, cell_from = 0, cell_to = 0;
};

// ---- The script of answers and events ----
// One line an entry: answer <dialog> <item> <value> | button <id> | menu <id> |
// file <path> | cancel | yes | no | ok | key <code> | mouse <window> <x> <y> <button> |
// line <text> | timer | close <window> | screenshot <window> <file> | colour <r> <g> <b> | quit.
// Blank lines and lines starting with "#" are skipped.
class script_queue {
 public:
  void add(std::string_view line);
  void add_lines(const std::vector<std::string>& lines);
  bool load(const std::string& file);
  bool empty() const { return q_.empty(); }
  size_t size() const { return q_.size(); }
  const std::string& front() const { return q_.front(); }
  std::string pop();
  // The first word of the head ("" when empty).
  std::string head_word() const;
  void clear() { q_.clear(); }

 private:
  std::deque<std::string> q_;
};
// Splits a script line into its command word and the rest, and the rest into
// words (a word may be double-quoted).
std::vector<std::string> split_words(std::string_view s);
// Whether the head of the script closes this window (a "close" of it, by its
// handle or as "main"): then it is taken, and the window marked close_asked.
bool script_closes(window& w);
std::string quote_text(std::string_view s);
// The text of a script line after its first words (one double-quoted value
// loses its quotes).
std::string rest_of_line(std::string_view line, int words);

// ---- The backend ----
class backend {
 public:
  virtual ~backend() = default;
  virtual std::string name() const = 0;
  virtual void screen_size(int& w, int& h) = 0;
  // The window's drawing area in pixels.
  virtual void client_size(const window& w, int& width, int& height) = 0;
  virtual void window_created(window& w) = 0;
  virtual void window_destroyed(int handle) = 0;
  enum class change { title, lines, drawing, status, menu, toolbar, foreground, show_text, cursor };
  virtual void window_changed(window& w, change what) = 0;
  virtual int message_box(const std::string& text, const std::string& caption, int style) = 0;
  // Modal: returns the closing code with the items updated, or
  // dialog_interrupted when a button of a modeless dialog beside it was
  // pressed (the press waits as a message). Modeless: shows the dialog and
  // returns 0; presses arrive as messages.
  virtual int dialog(dialog_request& req) = 0;
  virtual void dialog_closed(int handle) = 0;
  virtual void dialog_items_changed(int handle) = 0;
  virtual bool file_dialog(file_request& req) = 0;
  // A typed line; a close of the window asked meanwhile ends the wait with
  // an empty line and sets the window's close_asked.
  virtual std::string read_line(window& w) = 0;
  virtual colour choose_colour(const std::string& title, colour initial) = 0;
  virtual bool choose_font(const std::string& title, font_spec& f) = 0;
  // Blocks until a message is there (wait), or returns none at once.
  virtual message next_message(bool wait) = 0;
  // Repaints and handles what is pending without taking messages for the program.
  virtual void process_pending() = 0;
  virtual void start_timer(int hundredths) = 0;
  virtual void stop_timer() {}
  // A PNG of the window; false when the backend has no pixels.
  virtual bool screenshot(int window, const std::string& file) = 0;
  // The text the user has marked in a text window (empty when none, and
  // always so without a screen), the clipboard's text set, the mark removed.
  virtual std::string text_mark(const window& /*w*/) { return {}; }
  virtual void set_clipboard(const std::string& /*text*/) {}
  virtual void cancel_text_mark(const window& /*w*/) {}

  // Resource dialogs (platform/kit/forms.h). form_show shows a loaded form
  // as its mode says; the backend builds its widgets from the fields.
  virtual void form_show(form&) {}
  virtual void form_hide(int /*form*/) {}
  // The program changed field `field` of the form (0: every field).
  virtual void form_update(form&, int /*field*/) {}
  // A message was posted to the kit's queue (a blocked wait wakes).
  virtual void wake() {}
  // Messages of the backend's own queue the program has not taken yet.
  virtual bool messages_waiting() const { return false; }
  // Whether the program is where it takes a user's input: waiting for or
  // polling its messages, or inside a modal window's own loop. Inside its
  // other calls (a dialog being shown, a picture drawn) the backend still
  // handles the window system's events on the way, but the program is not
  // yet ready for what the user does (a dialog just shown may not yet have
  // its field changes turned on).
  virtual bool taking_input() const { return true; }
  // OpenGL: the drawing surface of a form's drawable or of an off-screen
  // bitmap becomes current; 0 detaches. False when there is no GL.
  virtual bool gl_select(int /*form*/, int /*field*/, int /*bitmap_w*/, int /*bitmap_h*/) { return false; }
  virtual void gl_swap() {}
  // Saves the picture of the GL surface (format by the file's extension); false without GL.
  virtual bool gl_save(const std::string& /*file*/) { return false; }
  // The GL surface's size in pixels; false without GL.
  virtual bool gl_size(int& /*w*/, int& /*h*/) { return false; }
  // One frame of the current GL surface drawn in horizontal bands at once,
  // band k the rows from ends[k - 1] (0 for the first) to ends[k] (the
  // surface's top for the last), counted from the bottom: draw(k, first
  // row, end row) for each, each on a thread and GL context of its own
  // (sharing the surface's display lists) with the scissor test on its rows
  // and a framebuffer of the surface's size; the bands' colour and depth then
  // put together on the surface. False, with nothing drawn, where the
  // backend cannot (or the ends do not rise within the surface).
  virtual bool gl_bands(const std::vector<int>& /*ends*/, const std::function<void(int, int, int)>& /*draw*/) {
    return false;
  }
  // A bitmap of a retained list, written by the backend (PNG, BMP by the
  // file's extension); false when the backend has no pixels.
  virtual bool save_image(const drawable&, int /*w*/, int /*h*/, const std::string& /*file*/) { return false; }
  // A PDF of a retained list through the printing system.
  virtual bool print_pdf(const drawable&, int /*w*/, int /*h*/, const std::string& /*file*/) { return false; }
  // Prints lines of plain text in a fixed-pitch face sized so that `columns`
  // characters fill the width of the page, portrait or landscape, page after
  // page: to the PDF file pdf when one is named, else through the printing
  // system's dialog. False when nothing was printed (no printer, Cancel).
  virtual bool print_text(const std::vector<std::string>& /*lines*/, bool /*portrait*/, int /*columns*/,
                          const std::string& /*pdf*/) { return false; }
  // Prints a retained list given in page fractions on one page of
  // page_w x page_h points (landscape when wider than high) through the
  // printing system's dialog. False when nothing was printed (no printer,
  // Cancel).
  virtual bool print_drawing(const drawable& /*d*/, int /*page_w*/, int /*page_h*/) { return false; }
};

// ---- The kit's state ----
struct modeless_dialog {
  dialog_request req;
  std::vector<dialog_item> items;
};

struct state {
  std::unique_ptr<backend> be;
  std::map<int, window> windows;
  std::map<int, modeless_dialog> modeless;
  int next_handle = 1;
  int main_window = 0;
  int next_dialog = 1;
  script_queue script;
  bool logging = false;
  std::vector<std::string> log;
  std::string log_file;
  bool quit_requested = false;
  // The script said quit: a real backend answers the program's questions
  // that the script leaves unanswered so that the program ends, as a user
  // choosing Exit and confirming it would.
  bool script_quit = false;
  // Messages the kit itself posts (fields changed, tabs changed): taken
  // before the backend's.
  std::deque<message> posted;
  // The window found last: drawing calls look up one surface many times.
  int found_handle = 0;
  window* found = nullptr;
};
state& kit();

// The backend: started at the first need. TESSIVAL_KIT=script chooses the
// script backend, anything else the Qt one; TESSIVAL_KIT_SCRIPT=<file> loads
// the script of answers; TESSIVAL_KIT_LOG=<file> writes the log there.
backend& be();
// Installs a backend in place of the one the environment chooses (tests).
void install(std::unique_ptr<backend> b);
// Ends the backend and forgets every window (tests start afresh).
void shutdown();

void log(std::string line);
// Posts a message to the program's queue and wakes a blocked wait.
void post_message(const message& m);
void flush_log();

window* find(int handle);
// The window; for a handle that is gone, a window of no handle that keeps
// nothing (the call is logged).
window& get(int handle, const char* call);
window& create(window w);
void destroy(int handle);

// Window size in pixels and the conversions of the drawing calls.
void client_size(const window& w, int& width, int& height);

// The closing code when item is pressed: its kind for closing buttons,
// 1024 + item for a push button without call-back; 0 when the dialog stays open.
int press_item(int dialog, std::vector<dialog_item>& items, int item);
// Logs a dialog's items as they stand ("shown" or "closed" with the code).
void log_dialog(const dialog_request& req, const std::vector<dialog_item>& items, const char* when, int code);

// ---- Pictures of a program ----
// A picture a program carries (a tool-bar bitmap, a window icon), known by
// its name; pixels 0xAARRGGBB row by row (none: a name without a picture).
struct picture {
  std::string name;
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};
// The handle (1, 2, ...) of the picture of that name, case ignored; a name
// not seen before is added without pixels.
int picture_handle(std::string_view name);
// Gives the picture of that name its pixels; returns its handle.
int add_picture(std::string_view name, int width, int height, std::vector<std::uint32_t> pixels);
// The picture of a handle, or nullptr.
const picture* find_picture(int handle);
// One colour of a picture drawn as text rows: a pixel character and its
// 0xAARRGGBB.
struct palette_entry {
  char code;
  std::uint32_t argb;
};
// The pixels of a square picture of size rows of size characters, row by
// row, through the palette (a character outside it is transparent).
std::vector<std::uint32_t> pixels_of_rows(const char* const* rows, int size, std::span<const palette_entry> palette);
// Gives the picture of that name a 16 x 16 symbol of the usual buttons
// that step through a list or play a sequence; returns its handle.
enum class symbol { first, previous, add, remove, next, last, play, pause, stop, step, close };
int add_symbol_picture(std::string_view name, symbol what);

}  // namespace platform::kit
