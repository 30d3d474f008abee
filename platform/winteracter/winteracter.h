// The second windowing kit's calls, under their own names, on the platform
// kit: dialogs loaded from the program's resource table (tab pages nested,
// fields of every kind, grids, trees, track bars, drawables), shown modal,
// modeless, semi-modeless or inside the main window; the message call and its
// peek; main and child windows with menus, tool bars and status bars; the
// common dialogs; graphics primitives on retained lists with their hard
// copies; and the operating-system calls the programs make through the kit.
//
// Field operations act on the current dialog (wdialogselect). A failed call
// (no such dialog or field, a cell that holds no value) leaves the values
// alone and sets the error that infoerror gives and clears.
#pragma once

#include <string>
#include <vector>

#include "platform/kit/forms.h"
#include "platform/kit/kit.h"
#include "platform/gl/gl.h"
#include "platform/os/os.h"

namespace winteracter {

namespace kit = platform::kit;
using kit::colour;
using kit::rgb;

// ---- Field and cell kinds, states, show modes, message kinds ----
inline constexpr int StaticText = kit::f_static, FieldString = kit::f_string, FieldInteger = kit::f_integer,
                     FieldReal = kit::f_real, CheckBox = kit::f_check, RadioButton = kit::f_radio,
                     FieldMenu = kit::f_menu, ListBox = kit::f_list, TabControl = kit::f_tab, Grid = kit::f_grid,
                     TreeView = kit::f_tree, TrackBar = kit::f_track, ProgressBar = kit::f_progress,
                     PushButton = kit::f_push, Drawable = kit::f_drawable, ColourSwatch = kit::f_colour,
                     GroupBox = kit::f_group, PictureButton = kit::f_picture_button, Picture = kit::f_picture;
inline constexpr int GridReal = kit::c_real, GridInteger = kit::c_integer, GridString = kit::c_string,
                     GridCheckBox = kit::c_check, GridMenu = kit::c_menu, GridSpin = kit::c_spin;
inline constexpr int Disabled = kit::field_disabled, Enabled = kit::field_enabled, ReadOnly = kit::field_read_only;
inline constexpr int Modal = 1, Modeless = 2, SemiModeless = 3, InWindow = 4;
inline constexpr int CurrentPos = -1;  // wdialogshow: the kit's default (centred) position
// Message kinds (wmessage, wmessagepeek).
inline constexpr int NoMessage = 0, KeyDown = 1, Expose = 2, MouseButDown = 4, MenuSelect = 5, CloseRequest = 6,
                     MouseMove = 10, PushButtonMsg = 11, FieldChanged = 12, MouseButUp = 13, TabChanged = 14,
                     TimerExpired = 16;
// wmessageenable kinds.
inline constexpr int FieldChangedMsgs = 1, TabChangedMsgs = 2, MouseMoveMsgs = 4, MouseButUpMsgs = 8;
// Button presses of the current window (on when a window opens).
inline constexpr int MouseButDownMsgs = 16;
// Push buttons of the kit: OK, Cancel, and the help request.
inline constexpr int IDOK = 1, IDCANCEL = 2, IDHELP = 9;
// infoerror codes (item 1).
inline constexpr int ErrNone = 0, ErrNoDialog = 1, ErrFieldNum = 2, ErrFieldKind = 3, ErrCellRange = 4,
                     ErrCellValue = 5, ErrResource = 6, ErrFile = 7;
// winfodialog items; winfogrid items; winfogridcell items; winfodialogfield items.
inline constexpr int ExitButton = 4, GridColumns = 1, GridRows = 2, CellHasValue = 1, FieldKindInfo = 1,
                     FieldStateInfo = 2, DrawableWidth = 4, DrawableHeight = 5;

// The message record: for a push button value1 is its number; for a field
// change value1 the field left, value2 the field entered, value3 and value4
// the grid cells left and entered (decoded by wgridpos); for a tab change
// value1 the tab control and value2 the page shown; mouse messages give x, y
// in pixels and value1 the button.
struct win_message {
  int win = 0;
  int value1 = 0, value2 = 0, value3 = 0, value4 = 0;
  int x = 0, y = 0;
};

// ---- Resources ----
// A field of a resource dialog, as a table row gives it.
kit::form_field field(int id, int kind, std::string caption = {}, double x = 0, double y = 0, double w = 0,
                      double h = 0);
// A push button that the resource makes the dialog's default: Enter presses it.
kit::form_field default_button(kit::form_field button);
// A grid field: its column template and rows.
kit::form_field grid(int id, std::vector<kit::grid_column> columns, int rows, double x = 0, double y = 0,
                     double w = 0, double h = 0);
// A dialog of the resource table with its fields.
kit::form dialog(int id, std::string title, double w, double h, std::vector<kit::form_field> fields = {});
// A tab control with its page dialogs.
kit::form_field tabs(int id, std::vector<int> pages, double x = 0, double y = 0, double w = 0, double h = 0);
// The program's dialogs; loaded dialogs are copies of these.
void set_resources(std::vector<kit::form> dialogs);

// ---- Dialogs ----
void wdialogload(int dialog);
void wdialogselect(int dialog);
int current_dialog();
void wdialogshow(int x, int y, int default_button, int mode);
void wdialoghide();
// Unloads the current dialog (with its pages), or the one named.
void wdialogunload(int dialog = 0);
void wdialogtitle(const std::string& title);
int winfodialog(int item);
int winfodialogfield(int field, int item);
int infoerror(int item = 1);

void wdialogputstring(int field, const std::string& text);
void wdialoggetstring(int field, std::string& text);
void wdialogputinteger(int field, int value);
void wdialoggetinteger(int field, int& value);
// A real field shows the value in its edit format (the call's, else the field's, else "(g12.5)").
void wdialogputreal(int field, double value, const std::string& format = {});
void wdialoggetreal(int field, double& value);
void wdialograngeinteger(int field, int lo, int hi);
void wdialograngereal(int field, double lo, double hi);
void wdialogspinnerstep(int field, double small_step, double large_step);
void wdialogputcheckbox(int field, int state);
void wdialoggetcheckbox(int field, int& state);
// Radio groups: putradiobutton sets the button (and clears the others of its
// group); getradiobutton gives the position, from 1, of the button that is on
// in the group that starts at `field`.
void wdialogputradiobutton(int field);
void wdialoggetradiobutton(int field, int& which);
// Drop-down lists and list boxes: entries and the choice (1-based; 0 none).
void wdialogputmenu(int field, const std::vector<std::string>& entries, int choice);
void wdialogputoption(int field, int choice);
inline void wdialogputoption1(int field, int choice) { wdialogputoption(field, choice); }
void wdialoggetmenu(int field, int& choice, std::string& text);
void wdialoggetmenu1(int field, int& choice);
void wdialogputtrackbar(int field, int value);
void wdialoggettrackbar(int field, int& value);
void wdialogputprogressbar(int field, int value);
void wdialogputcolour(int field, colour c);
void wdialogfieldstate(int field, int state);
void wdialogcolour(int field, colour fg, colour bg);
// Tabs: the page shown (by its dialog number) and a page's state.
void wdialogsettab(int tab_field, int page);
void wdialoggettab(int tab_field, int& page);
void wdialogtabstate(int tab_field, int page, int state);
// Trees: items by the caller's numbers.
void wdialogtreeadd(int field, int item, int parent, const std::string& text);
void wdialogtreeclear(int field);
void wdialogtreeget(int field, int& item);

// ---- Grids ----
void wgridrows(int grid, int rows);
// New columns: count and kinds; new columns are copies of the template's first column of their kind.
void wgridcolumns(int grid, int columns, const std::vector<int>& kinds);
void wgridlabelcolumn(int grid, int column, const std::string& label);
void wgridlabelrow(int grid, int row, const std::string& label);
// A whole column's state (0 disabled, 1 enabled, 2 read-only).
void wgridstate(int grid, int column, int state);
void wgridstatecell(int grid, int column, int row, int state);
void wgridclearcell(int grid, int column, int row);
void wgridputcellreal(int grid, int column, int row, double value, const std::string& format = {});
void wgridgetcellreal(int grid, int column, int row, double& value);
void wgridputcellinteger(int grid, int column, int row, int value);
void wgridgetcellinteger(int grid, int column, int row, int& value);
void wgridputcellstring(int grid, int column, int row, const std::string& text);
void wgridgetcellstring(int grid, int column, int row, std::string& text);
void wgridputcellcheckbox(int grid, int column, int row, int state);
void wgridgetcellcheckbox(int grid, int column, int row, int& state);
void wgridputcelloption(int grid, int column, int row, int choice);
void wgridgetcelloption(int grid, int column, int row, int& choice);
// Every check box of a column, rows 1 to n.
void wgridgetcheckbox(int grid, int column, std::vector<int>& states);
void wgridcolourcell(int grid, int column, int row, colour fg, colour bg);
int winfogrid(int grid, int item);
int winfogridcell(int grid, int column, int row, int item);
// Decodes the cell of a field-changed message.
void wgridpos(int code, int& column, int& row);
// The option list of a drop-down column; a cell whose choice lies beyond
// the new list is left without a choice.
void wgridlistcolumn(int grid, int column, const std::vector<std::string>& entries);

// ---- Messages ----
void wmessageenable(int kind, int on);
// Waits for the next message (windows repaint meanwhile).
void wmessage(int& kind, win_message& msg);
// The next pending message, or NoMessage at once.
void wmessagepeek(int& kind, win_message& msg);
// A repeating timer of the given milliseconds (0 stops it).
void wmessagetimer(int milliseconds);

// ---- Windows ----
// (view_least: the least size of the window's view of its drawing, pixels;
// the window is made no smaller)
int windowopen(const std::string& title, std::vector<kit::menu_entry> menu = {}, int view_least_width = 0,
               int view_least_height = 0);
void windowclose();
int windowopenchild(const std::string& title, double left = 0.1, double top = 0.1, double width = 0.5,
                    double height = 0.5);
void windowclosechild(int window);
void windowselect(int window);
int current_window();
// Menu items by command number: state 1 enabled, 0 greyed; checked; retitled.
void wmenusetstate(int command, int enabled_state);
void wmenucheck(int command, int checked);
void wmenustring(int command, const std::string& caption);
// Tool bars (up to four slots per window).
void wmenutoolbar(int slot, std::vector<kit::toolbar_button> buttons);
void wstatusbar(std::vector<kit::status_field> parts);
void wstatusbarstring(int part, const std::string& text);
void wcursorshape(int shape);
// The kit's text-editor view of a file in the current window.
void weditfile(const std::string& file);

// ---- Common dialogs and help ----
// Returns 1 for OK/Yes and 0 otherwise; styles 0 OK, 1 OK/Cancel, 4 Yes/No.
int wmessagebox(int style, const std::string& text, const std::string& caption);
// On OK the name becomes the chosen file and the file's folder becomes the
// current folder; false on Cancel.
bool wselectfile(const std::string& filter, std::string& name, const std::string& title, bool save = false);
bool wselectdir(std::string& dir, const std::string& title);
bool wselectcolour(colour& c);
void whelpfile1(const std::string& file);

// ---- Operating system ----
int infoopsystem();  // 3: a Unix system
std::string iosdirname();
bool iosdirexists(const std::string& dir);
// Starts a program from its argument vector, in the folder dir (empty: the
// current one); waits for it when wait is true (windows repaint). Returns its
// exit status when waited for, 0 when started without waiting, -1 when it
// could not be started.
int ioscommand(const std::vector<std::string>& argv, bool wait, const std::string& dir = {});

// ---- Graphics primitives ----
// igrselect: 1 a window, 2 a form's drawable (current dialog, field id), 3 an off-screen bitmap (handle).
void igrselect(int destination, int id = 0);
int wbitmapcreate(int width, int height);
void wbitmapdestroy(int bitmap);
// Copies a bitmap's picture into a window's drawing.
void wbitmapput(int bitmap, int window);
// The drawing area (fractions) and its own units.
void igrarea(double x1, double y1, double x2, double y2);
void igrunits(double left, double bottom, double right, double top);
void igrclip(bool on);
void igrcolourn(colour c);
void igrlinewidth(double width);
void igrfillpattern(bool filled);
void igrareaclear();
void igrjoin(double x1, double y1, double x2, double y2);
void igrrectangle(double x1, double y1, double x2, double y2);
void igrcircle(double x, double y, double r);
void igrpolyline(const std::vector<double>& x, const std::vector<double>& y);
void igrpolygon(const std::vector<double>& x, const std::vector<double>& y);
// Markers: 1 plus, 2 cross, 3 square, 4 circle.
void igrmarker(double x, double y, int kind, double size = 0.01);
void igrcharfont(const std::string& face, int size, bool bold = false);
void igrcharout(double x, double y, const std::string& text);
// A picture of the current graphics target: .ps/.eps, .svg, .png, .bmp, .pdf;
// a Windows metafile is refused with a message naming the format.
bool igrsaveimage(const std::string& file);
// The retained list of the current graphics target.
const kit::drawable& current_drawing();
// The font of igrcharout in full (italic, underline, angle), and its
// placement: 'C' centred on the point by the text's drawn width, anything
// else starting at the point.
void igrcharfont(const kit::font_spec& f);
void igrcharjustify(char how);

// ---- OpenGL ----
// Attaches GL to drawable `field` of the current dialog, to an off-screen
// bitmap of w x h pixels (field = 0), or detaches it (w = h = -1).
bool wglselect(int field, int w = 0, int h = 0);
void wglswapbuffers();
// The GL surface's width (item 4) or height (item 5) in pixels; 0 without GL.
int winfodrawable(int item);
// Text inside the GL scene (and its display lists) in our stroke font: a
// capital is `height` high in scene units, on the baseline from the current
// origin. The face is accepted and logged: the scene has one stroke face.
void wgltextfont(const std::string& face, double height);
void wgltextstring(const std::string& text);

// ---- Printing ----
// Prints a text file as plain text, portrait or landscape, `columns`
// characters to the line. A script line "file <pdf>" at the head of the
// script names a PDF file to print into; otherwise the printing system's
// dialog is asked. False (and the error ErrFile) when the file cannot be
// read; false when nothing was printed.
bool wprintfile(const std::string& file, bool portrait = true, int columns = 85);

// ---- Pictures ----
// A picture field of the current dialog shows the image file (PNG, BMP);
// an empty name puts the resource's own picture back. A file that does not
// exist is refused (ErrFile) and the field keeps what it showed.
void wdialogputimage(int field, const std::string& file);

// ---- Session ----
// Forgets the resources, bitmaps, tool bars and graphics state: the kit as
// a program finds it when it starts (a test starts each session from it).
void reset_session();

}  // namespace winteracter
