// The first windowing kit's calls, under their own names, on the platform
// kit: main and child windows placed by fractions of the screen, scrolling
// text windows, retained drawing between start_autopaint and end_autopaint,
// dialogs built item by item, message boxes, file, colour and font dialogs,
// menus, tool bars, status bars, mouse capture, the event loop, and the file
// and program services the programs call through the kit.
//
// Coordinates of the drawing calls: real arguments are fractions of the
// window's drawing area (x from the left, y from the top); integer arguments
// are pixels. Colours are rgb(r, g, b) values.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/os/os.h"

namespace realwin {

// ---- Codes ----
inline constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;
inline constexpr int MB_OK = 0, MB_OKCANCEL = 1, MB_YESNOCANCEL = 3, MB_YESNO = 4;
inline constexpr int MB_ICONSTOP = 16, MB_ICONQUESTION = 32, MB_ICONEXCLAMATION = 48, MB_ICONINFORMATION = 64;
inline constexpr int EVENT_LBUTTON_CLICK = 512, EVENT_RBUTTON_CLICK = 2048, EVENT_MOUSEMOVE = 4096;
// A button let go, where the window asks for it (with the moves, the press
// then comes at once as the click).
inline constexpr int EVENT_BUTTON_RELEASE = 8192;
inline constexpr int EVENT_TEXT_MARK = 131072;
inline constexpr int IDC_ARROW = 32512, IDC_CROSS = 32515, IDC_WAIT = 32514;
inline constexpr int MENU_GRAYED = 1, MENU_DISABLED = 2, MENU_CHECKED = 8, MENU_SEPARATOR = 2048;
inline constexpr int TOOLBAR_ENABLED = 4, TOOLBAR_HIDDEN = 8, TOOLBAR_SEPARATOR = 1;
inline constexpr int STATUS_NUM_LOCK = 1, STATUS_CAPS_LOCK = 2, STATUS_TIME = 4, STATUS_DATE = 7, STATUS_USER_TEXT = 12;
inline constexpr int STATUS_TIME1 = STATUS_TIME, STATUS_DATE1 = STATUS_DATE;  // the first time and date forms
inline constexpr int ID_EXIT = 16385;  // the kit's own Exit command
// Window style bits: horizontal and vertical scroll bars (a text window).
inline constexpr int WS_SCROLL_TEXT = 0x6800;
// Dialog item kinds.
namespace k = platform::kit;
inline constexpr int DLG_OK = k::k_ok, DLG_CANCEL = k::k_cancel, DLG_YES = k::k_yes, DLG_NO = k::k_no,
                     DLG_PUSH = k::k_push, DLG_RADIO = k::k_radio, DLG_CHECK = k::k_check, DLG_GROUP = k::k_group,
                     DLG_EDIT = k::k_edit, DLG_INT_EDIT = k::k_int_edit, DLG_REAL_EDIT = k::k_real_edit,
                     DLG_LIST = k::k_list, DLG_COMBO = k::k_combo, DLG_STATIC = k::k_static, DLG_SCROLL = k::k_scroll;
inline constexpr int PUSH_BASE = 1024;  // a push button without call-back ends the dialog with 1024 + item

using platform::kit::colour;
using dialog_item = platform::kit::dialog_item;
using status_item = platform::kit::status_field;
using menu_item = platform::kit::menu_entry;
using toolbar_item = platform::kit::toolbar_button;
using font_data = platform::kit::font_spec;
using status_bar = std::vector<status_item>;
using mouse_handler = platform::kit::mouse_handler;

// ---- Start and loop ----
void initialize_realwin();

struct window_spec {
  std::string title{};
  // Fractions of the screen; a window of no size is not shown (a parent that
  // only places the dialogs it owns).
  double left = 0.1, top = 0.1, width = 0, height = 0;
  // The least size of the drawing area in pixels, which its texts need: a
  // window made smaller scrolls over it (0: the drawing follows the window).
  int min_width = 0, min_height = 0;
  // The least size of the window's view of the drawing in pixels: the
  // window is not made smaller (0: none).
  int view_min_width = 0, view_min_height = 0;
  int style = 0;
  int font = 0;
  int icon = 0;
  int cursor = 0;
  int parent = 0;
  colour background = platform::kit::rgb(255, 255, 255);
  std::vector<menu_item>* menu = nullptr;
  status_bar* status = nullptr;
  std::vector<toolbar_item>* toolbar = nullptr;
  platform::kit::paint_handler paint{};       // called when the window is repainted
  platform::kit::close_handler close{};       // closing happens only when it returns non-zero
  platform::kit::command_handler control{};   // menu and tool-bar commands; 0 gives the command back to the kit
};
int create_main_window(const window_spec& spec);
// A child window; with the style bits of a text window it shows scrolling text.
int create_window(const window_spec& spec);
bool window_exists(int window);
// The screen's size in pixels (the part windows may take): what a program
// needs to place a window beside one the screen could not give its share.
void screen_size(int& width, int& height);
void destroy_window(int window);
void set_foreground(int window);
// New background or paint procedure, and a repaint.
void redefine_window(int window, colour background, platform::kit::paint_handler paint = {});
void update_window(int window);
// Runs the event loop until the main window has been closed.
void realwin_loop();
// Handles pending messages without waiting (long computations call it so
// that windows repaint and modeless buttons act).
void process_messages();
// Repaints the windows without taking any message for the program: a long
// computation calls it so that what it draws and writes is seen at once.
void repaint_windows();
bool realwin_knows_command(int id);

// ---- Message boxes and dialogs ----
// Modal box owned by the main window; style: 0 OK, MB_YESNO | MB_ICONQUESTION
// (36), MB_ICONEXCLAMATION (48). Returns IDOK, IDYES or IDNO.
int message_box(std::string_view text, std::string_view caption = "Message", int style = 0);

// Fills one item record (kind codes above; positions in dialog units).
void set_dialog_item(std::vector<dialog_item>& items, int item, int kind, std::string_view caption,
                     std::string_view edit_text = {}, int state = 0, double x = 0, double y = 0, double width = 0,
                     double height = 0, int* status = nullptr);
// Shows the dialog and returns the code of the closing button; the items then
// hold the texts and states. A modeless dialog returns 0 at once and stays
// open; its push buttons call back when messages are handled.
int dialog_box(std::vector<dialog_item>& items, std::string_view title, int parent = 0, double x = 0.3,
               double y = 0.3, double width = 0, double height = 0, int font = 0, bool modeless = false);
// The dialog currently running a call-back, and a live rewrite of an item.
void update_dialog_item(int dialog, std::vector<dialog_item>& items, int item);

// File dialogs: filter is a list of (description, patterns) pairs. name: in
// the proposed name, out the full path chosen. True when a file was chosen;
// after an open choice the file's folder is the current directory.
using file_filter = std::vector<std::pair<std::string, std::string>>;
bool get_open_file_name(std::string& name, std::string_view title, std::string_view directory,
                        const file_filter& filter);
bool get_save_file_name(std::string& name, std::string_view title, std::string_view directory,
                        const file_filter& filter);
// RGB value, or -1 when cancelled.
colour choose_color(std::string_view title, colour initial = 0);
// A font chosen by the user with the given rotation; 0 when cancelled.
int choose_font(std::string_view title, double angle = 0, int initial = 0);

// ---- Fonts, colours, resources ----
int select_font(std::string_view face, int size, bool bold = false, bool italic = false, double angle = 0);
// A font of the full description (face, size, bold, italic, rotation,
// underline, strikeout), as the plotters' font lines hold it.
int select_font(const font_data& font);
font_data get_font_data(int font);
constexpr colour rgb(int r, int g, int b) { return platform::kit::rgb(r, g, b); }
colour create_brush(colour c);
int load_icon(std::string_view name);
int load_bitmap(std::string_view name);
int load_cursor(int id);
// Gives a picture of the program (a tool-bar bitmap or an icon, loaded later
// by name) its pixels, 0xAARRGGBB row by row; returns its handle.
int register_picture(std::string_view name, int width, int height, std::vector<std::uint32_t> pixels);

// ---- Scrolling text windows ----
// Appends one line: the first length characters (length 0: an empty line;
// -1: the text without trailing blanks).
void write_scroll_line(int window, std::string_view text, int length = -1);
// Waits until the user has typed a line in the window (windows keep
// repainting) and returns it in text, without trailing blanks.
void read_scroll_line(int window, std::string& text);
// Shows a text file in the window (its lines replace the window's text);
// false when the file cannot be read.
bool show_file(int window, std::string_view file);
// Shows a list in the window, each line without trailing blanks, in place of
// its text and from its top (appended lines leave the window at their end).
void show_lines(int window, const std::vector<std::string>& lines);
void clear_scroll_window(int window);

// ---- Drawing ----
// Empties the window's retained list and returns the drawing surface (the
// window handle); every call until end_autopaint is recorded and replayed
// whenever the window repaints.
int start_autopaint(int window, int bitmap = 0);
int restart_autopaint(int window, int bitmap = 0);
void end_autopaint(int surface);
// Pen of a colour and width (a fraction of the window's mean size; 0 gives one pixel).
void new_pen(int surface, colour c, double width = 0);
// Brush for filled shapes; -1 for none.
void new_brush(int surface, colour c);
// A font for the following texts; returns its handle.
int new_font(int surface, std::string_view face, int size, bool bold = false, bool italic = false, double angle = 0);
void move_to(int surface, double x, double y);
void move_to(int surface, int x, int y);
// A line from the current position, or from (x1, y1); the end is the new current position.
void draw_line(int surface, double x2, double y2);
void draw_line(int surface, double x1, double y1, double x2, double y2);
void draw_line(int surface, int x2, int y2);
void draw_line(int surface, int x1, int y1, int x2, int y2);
// Outline in the pen; filled with the brush when fill is set.
void draw_rectangle(int surface, double x1, double y1, double x2, double y2, bool fill = false);
void draw_rectangle(int surface, int x1, int y1, int x2, int y2, bool fill = false);
// Radius as a fraction of the window's mean size (or pixels).
void draw_circle(int surface, double x, double y, double radius, bool fill = false);
void draw_circle(int surface, int x, int y, int radius, bool fill = false);
// One line of text at the running text position, which then moves down a line;
// colour -1 keeps the current text colour; length -1 the text without trailing blanks.
void write_text(int surface, std::string_view text, colour c = -1, int length = -1);
// Text at a position (fractions), in a colour, font (0: current), angle in
// degrees, centred horizontally on x when centred is set.
void write_text(int surface, std::string_view text, double x, double y, colour c = -1, int font = 0,
                double angle = 0, bool centred = false);
void clear_window(int surface, colour background = -1);

// ---- Mouse ----
void capture_mouse_events(int window, mouse_handler handler, int mask);
// The text marked in a text window copied to the clipboard (nothing when
// none is marked), and the mark removed.
void copy_to_clipboard(int window);
void cancel_drag_mark(int window);
void release_mouse_events(int window);
// Pixel position to fractions of the window's drawing area.
void point_to_portion(int window, int x, int y, double& fx, double& fy);

// ---- Status bar, menus, tool bars ----
// Sets field item (1-based) of the bar; a field not seen before starts as
// kind 0, portion 0, blank text.
void set_status_item(status_bar& bar, int item, int kind, double portion, std::string_view text);
void set_status_item(status_bar& bar, int item, std::string_view text);
// Shows the bar in the window (0: the main window).
void set_status_bar(const status_bar& bar, int window = 0);
void set_menu_item(menu_item& item, std::string_view caption, std::string_view help, int id, int state = 0,
                   std::vector<menu_item> submenu = {});
// State bits kept: grayed 1, disabled 2, checked 8.
void update_menu_item(int id, int state);
int menu_item_state(int id);
// The state of a submenu item, found by its caption (grayed 1: it cannot be
// opened); the submenu's own items keep theirs.
void update_submenu_state(std::string_view caption, int state);
int submenu_state(std::string_view caption);
void set_toolbar_item(toolbar_item& item, std::string_view bitmap, int picture, int id, int style, int state,
                      std::string_view tooltip);
// The picture of a button: a bitmap by name and an image index in it.
void set_tool_bitmap_item(toolbar_item& item, std::string_view bitmap, int picture);
void set_toolbar(std::vector<toolbar_item>& buttons, int window = 0);
void update_toolbar_item(int id, int window, int state);
// The state of the button or separator at a position of the tool bar
// (1-based, separators counted): 4 shown, 8 hidden.
void update_toolbar_position(int position, int window, int state);

// ---- Timer ----
// A timer message every interval (hundredths of a second) to handler.
void set_timer(int hundredths, std::function<void()> handler);

// ---- Files, programs, texts ----
bool copy_file(std::string_view from, std::string_view to, bool overwrite = true);
// Deletes the files the pattern names ("*" allowed in the last component,
// inside that one folder only); returns the number deleted, the names it
// could not delete in *failed.
int delete_file(std::string_view pattern, std::vector<std::string>* failed = nullptr);
void set_current_directory(std::string_view dir);
std::string get_current_directory();
std::vector<std::string> list_directory(std::string_view pattern);
bool get_file_times(std::string_view file, platform::os::file_times& times);
// Starts a program from its words, in a working directory, waiting or not
// (windows keep repainting while waiting); logged with its argument vector.
platform::os::spawn_result spawn(std::string_view program, const std::vector<std::string>& args,
                                 std::string_view workdir = {}, bool wait = false);
// The same with an empty standard input (logged with "input empty"): a
// console program that asks a question meets the end of its input.
platform::os::spawn_result spawn_empty_input(std::string_view program, const std::vector<std::string>& args,
                                             std::string_view workdir = {}, bool wait = false);
// A..Z to a..z (and back) in place.
void lower_case(std::string& text);
void upper_case(std::string& text);

}  // namespace realwin

// ---- Polygons and clipping (the plotters' filled areas and plot frames) ----
namespace realwin {
// A polygon through the (x, y) pairs of xy (fractions); outlined in the pen,
// filled with the brush when fill is set.
void draw_polygon(int surface, const std::vector<double>& xy, bool fill = false);
// The following drawing is clipped to the rectangle (fractions); off: no clipping.
void set_clip(int surface, bool on, double x1 = 0, double y1 = 0, double x2 = 1, double y2 = 1);
}  // namespace realwin

// ---- Markers of the plotted points ----
namespace realwin {
// The marker of a kind at (x, y) (fractions), half-size h, in the current pen:
// 1 plus, 2 cross, 3 star, 4 circle, 5 filled circle, 6 square, 7 filled
// square, 8 vertical bar; the filled kinds fill in colour c (a brush of c is
// set when the current one differs). Other kinds draw nothing.
void draw_marker(int surface, int kind, double x, double y, double h, colour c);
}  // namespace realwin

// ---- Cursor of a window ----
namespace realwin {
// The cursor shown over the window: IDC_ARROW, IDC_CROSS or IDC_WAIT.
void set_cursor(int window, int cursor);
}  // namespace realwin

// ---- Markers on the pixel grid ----
namespace realwin {
// The marker of draw_marker centred on the pixel (x, y), half-size h pixels:
// every point that falls in one pixel draws the same marker, and markers on
// whole pixels take the renderer's fast path.
void draw_marker(int surface, int kind, int x, int y, int h, colour c);
}  // namespace realwin
