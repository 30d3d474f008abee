/*
 * Shows the intensity matrix pg::zmatrix as an OpenGL surface inside the root window and lets the
 * user turn, light, scale, colour, animate, print and save it. model3d_main brackets its own event
 * loop with model3d_enter, which saves the root menu and loads the dialogs, and model3d_leave,
 * which puts the mode's menu and bars back. Camera and light are kept as angles and distances in
 * the m3d_ variables; a change must pass through the position functions before model3d_showmodel,
 * because the view reads only the computed positions. Changes to grid heights, scale or colours
 * need model3d_buildmodel as well, since they are stored in the model itself.
 */
#include "plotter_gl/tqn_3dmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "crystlib/ftext.h"
#include "crystlib/otl_io_mess.h"
#include "platform/gl/gl.h"
#include "platform/winteracter/w3d_model.h"
#include "platform/winteracter/winteracter.h"
#include "plotter_gl/tqn_fieldmenu_defs.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_hardcopy.h"
#include "plotter_gl/tqn_initialize.h"
#include "plotter_gl/tqn_io_files.h"
#include "plotter_gl/tqn_math.h"
#include "plotter_gl/tqn_param_global.h"

namespace tarquilgl::tqn_3dmodel {

namespace pg = tqn_param_global;
namespace wi = winteracter;
namespace kit = platform::kit;
using kit::rgb;

namespace {

// Controls of the two control dialogs, the scale dialog and the info dialog.
constexpr int tb_obs_rotation = 1265, tb_obs_elevation = 1263, tb_obs_distance = 1262, tx_obs_x = 1268,
              tx_obs_y = 1269, tx_obs_z = 1270, pic_obs = 1311, bt_close = 1257;
constexpr int tb_lit_elevation = 1258, tb_lit_rotation = 1259, tx_lit_x = 1271, tx_lit_y = 1272, tx_lit_z = 1293,
              pic_lit = 1045;
constexpr int fd_scale_x = 1308, fd_scale_y = 1309, fd_scale_z = 1310;
constexpr int fd_vertices = 1246, fd_facets = 1261, fd_max_vertices = 1312, fd_max_facets = 1313;
// At 30 ms a tick a step of 5 degrees turns the model once in 72 ticks, a little over 2 seconds.
constexpr int timer_ms = 30;
constexpr kit::colour background = rgb(192, 192, 192);

// What entry saved of the root window.
std::vector<kit::menu_entry> saved_menu;
// Handles of the two position pictures; 0 means none exists. draw_picture replaces them at each
// redraw and model3d_leave destroys them.
int obs_bitmap = 0, lit_bitmap = 0;

// Works like a Fortran F8.2 field: 20 gives "   20.00" with its leading blanks kept, and a text
// longer than 8 characters becomes eight asterisks, so 99999.99 still fits while 100000 does not.
std::string f8_2(float v) {
  char b[64];
  std::snprintf(b, sizeof b, "%8.2f", static_cast<double>(v));
  return std::string(b).size() > 8 ? std::string(8, '*') : crystlib::rtrim(b);
}
// F20.1, left-adjusted, trailing blanks cut.
std::string f20_1(float v) {
  // The largest float has 39 digits before the point, so with sign and decimal it fits the 64
  // characters uncut and the width test below sees the true length.
  char b[64];
  std::snprintf(b, sizeof b, "%20.1f", static_cast<double>(v));
  return std::string(b).size() > 20 ? std::string(20, '*') : crystlib::trim(b);
}

// The messages of this view go through here, including those of the 3D library that the model's
// build passes on.
void error_box(const std::string& m) { crystlib::io_messages::error_message(m); }

// The file through which a control dialog's picture reaches the kit, in the
// temporary folder; /tmp when that does not exist (TMPDIR naming a removed
// folder made the plotter abort when the model's dialogs were drawn).
std::string dialog_picture_file(int dialog) {
  // With the error code the call reports a missing folder instead of throwing, which is what lets
  // the fallback below run.
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  // The dialog's number keeps the observer's and the light's pictures apart; model3d_leave builds
  // the same names again to remove the files.
  return (tmp / ("tarquilgl_3d_" + std::to_string(dialog) + ".png")).string();
}

// Replaces the menu in the kit's record of the root window and then tells the backend, which would
// otherwise not learn of the change. The log line is written even when the window is not found.
void set_menu(const std::vector<kit::menu_entry>& menu, int id) {
  if (kit::window* w = kit::find(pg::main_window)) {
    w->menu = menu;
    kit::be().window_changed(*w, kit::backend::change::menu);
  }
  kit::log("window " + std::to_string(pg::main_window) + " menu " + std::to_string(id));
}

// Turns elevation e and rotation r, in degrees, and distance d into x, y, z around the model's
// centre: y points up, rotation 0 looks from +z and 90 from +x. The start values 22.5, -45 and 20
// give about (-13.07, 7.65, 13.07).
void position(float e, float r, float d, std::array<float, 3>& p) {
  const float er = e * 0.0174533f, rr = r * 0.0174533f;
  p = {d * std::cos(er) * std::sin(rr), d * std::sin(er), d * std::cos(er) * std::cos(rr)};
}

// The bar holds whole numbers only, so 22.5 shows as 23 while the caller's float keeps its exact
// value. The call also leaves this dialog as the selected one.
void put_trackbar(int dialog, int field, float v) {
  wi::wdialogselect(dialog);
  wi::wdialogputtrackbar(field, static_cast<int>(std::lround(v)));
}

// A dialog that is not loaded counts as not shown, so callers need no check of their own.
bool dialog_shown(int id) {
  const kit::form* f = kit::find_form(id);
  return f && f->shown;
}

// The position picture of a control dialog: the rotation on the left, the
// elevation on the right, with the marker of the position.
void draw_picture(int& bitmap, int dialog, int field, kit::colour back, kit::colour marker, float e, float r) {
  // The old bitmap goes first; the redraws during a drag or an animation would otherwise pile up
  // bitmaps.
  if (bitmap) wi::wbitmapdestroy(bitmap);
  bitmap = wi::wbitmapcreate(300, 100);
  // From here the drawing calls go to the bitmap, until the end of the function selects the window
  // again.
  wi::igrselect(3, bitmap);
  wi::igrarea(0, 0, 1, 1);
  wi::igrunits(0, 0, 300, 100);
  const kit::colour black = 0, blue = rgb(0, 0, 255);
  wi::igrfillpattern(true);
  wi::igrcolourn(back);
  wi::igrrectangle(0, 0, 300, 100);
  wi::igrfillpattern(false);
  wi::igrcolourn(black);
  wi::igrrectangle(0, 0, 150, 100);
  wi::igrrectangle(150, 0, 300, 100);
  wi::igrjoin(35, 50, 115, 50);
  wi::igrjoin(75, 10, 75, 90);
  wi::igrcircle(75, 50, 40);
  std::vector<double> ax, ay;
  // The arc runs from 270 to 450 degrees in steps of 5, the right half of a circle: its lowest
  // point stands for elevation -90, its rightmost for 0 and its top for +90.
  for (int k = 0; k <= 36; ++k) {
    const double t = (270.0 + 5.0 * k) * 0.0174533;
    ax.push_back(225 + 40 * std::cos(t));
    ay.push_back(50 + 40 * std::sin(t));
  }
  wi::igrpolyline(ax, ay);
  wi::igrcharout(135, 60, "+X");
  wi::igrcharout(100, 10, "+Z");
  wi::igrcharout(205, 90, "+Y");
  wi::igrcharout(205, 10, "-Y");
  // The small box in the model's own colour marks the model at the centre of each half: 69 + 6 =
  // 75 and 219 + 6 = 225.
  for (double x0 : {69.0, 219.0}) {
    wi::igrfillpattern(true);
    wi::igrcolourn(m3d_material_colour);
    wi::igrrectangle(x0, 46, x0 + 12, 54);
    wi::igrfillpattern(false);
    wi::igrcolourn(blue);
    wi::igrrectangle(x0, 46, x0 + 12, 54);
  }
  // Rotation 0 puts the left marker at the bottom, beside "+Z", and 90 at the right, below "+X".
  // With rotation -45 and elevation 22.5 the markers lie near (46.7, 21.7) and (262.0, 65.3).
  const double rr = r * 0.0174533, er = e * 0.0174533;
  const double mx[2] = {75 + 40 * std::sin(rr), 225 + 40 * std::cos(er)};
  const double my[2] = {50 - 40 * std::cos(rr), 50 + 40 * std::sin(er)};
  for (int k = 0; k < 2; ++k) {
    wi::igrfillpattern(true);
    wi::igrcolourn(marker);
    wi::igrcircle(mx[k], my[k], 5);
    wi::igrfillpattern(false);
    wi::igrcolourn(blue);
    wi::igrcircle(mx[k], my[k], 5);
  }
  // The kit's picture control shows an image file: the picture goes there
  // through a file of the temporary folder, while the dialog is on screen.
  if (dialog_shown(dialog) && kit::be().name() != "script") {
    const std::string file = dialog_picture_file(dialog);
    // The control gets the file only after a successful save, so a failed one never points it at a
    // missing or stale picture.
    if (wi::igrsaveimage(file)) {
      wi::wdialogselect(dialog);
      wi::wdialogputimage(field, file);
    }
  }
  // The drawing area back to the view.
  wi::igrselect(1, pg::main_window);
  // The bitmap had units of its own. Without this, later drawing in the window would still count
  // in 300 by 100.
  wi::igrunits(pg::graph_units[0], pg::graph_units[1], pg::graph_units[2], pg::graph_units[3]);
}

// For changes that are stored in the model, such as scale, colours or smoothed heights. A moved
// camera or light needs only model3d_showmodel.
void rebuild_and_show() {
  model3d_buildmodel();
  model3d_showmodel();
}

void model3d_obscontrolupdate();

// Follows a change of the distance by the mouse wheel. The position is computed before the texts
// and the view, because both read m3d_obs_position and would otherwise lag one step behind.
void observer_changed() {
  put_trackbar(dlg_obs, tb_obs_distance, m3d_obs_distance);
  model3d_obscalcpos();
  model3d_obscontrolupdate();
  model3d_showmodel();
}

// Shared by the mouse drag and the animation tick. It moves only the rotation bar; a caller that
// also changed the elevation has to set that bar itself.
void after_rotation() {
  put_trackbar(dlg_obs, tb_obs_rotation, m3d_obs_rotation);
  model3d_obscalcpos();
  model3d_obscontrolupdate();
  model3d_showmodel();
}

// The pointer of the event in graphics units of the drawing area.
void pointer(float& gx, float& gy) {
  // Without a usable drawable size the client area of the root window serves instead.
  int w = wi::winfodrawable(wi::DrawableWidth), h = wi::winfodrawable(wi::DrawableHeight);
  if (w <= 0 || h <= 0)
    if (const kit::window* win = kit::find(pg::main_window)) kit::client_size(*win, w, h);
  // At least 1, so the divisions below never meet a zero, for instance when the window has no
  // area.
  w = std::max(1, w), h = std::max(1, h);
  // Pixels are scaled to graphics units: with 800 pixels across 1000 units, pixel 400 becomes 500.
  // Pixel rows count downwards and units upwards, hence h - y in the next line.
  gx = static_cast<float>(pg::event_msg.x * pg::graph_units[2] / w);
  gy = static_cast<float>((h - pg::event_msg.y) * pg::graph_units[3] / h);
}

// Methods 0 to 5 belong to the consecutive menu items 40050 to 40055, and the loop leaves exactly
// one of them checked. The method is part of the view, so the model need not be built again.
void render_method(int method) {
  for (int m = 0; m <= 5; ++m) wi::wmenucheck(40050 + m, m == method ? 1 : 0);
  m3d_render_method = method;
  model3d_showmodel();
}

// The speed is in degrees per timer tick and its sign is the direction; starting sets it positive.
// The ticks come back to model3d_event as TimerExpired and count only while m3d_timer_running is
// set.
void play(float speed) {
  m3d_anim_step = speed;
  wi::wmessagetimer(timer_ms);
  m3d_timer_running = true;
}

// The scale takes effect only after OK and only when all three values pass; otherwise m3d_scale
// stays whole as it was. The dialog is unloaded on every path.
void scale_dialog() {
  wi::wdialogload(dlg_scale);
  wi::wdialogputreal(fd_scale_x, m3d_scale[0], "(F4.2)");
  wi::wdialogputreal(fd_scale_y, m3d_scale[1], "(F4.2)");
  wi::wdialogputreal(fd_scale_z, m3d_scale[2], "(F4.2)");
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, wi::IDOK, wi::Modal);
  if (wi::winfodialog(wi::ExitButton) == wi::IDOK) {
    double s[3];
    wi::wdialoggetreal(fd_scale_x, s[0]);
    wi::wdialoggetreal(fd_scale_y, s[1]);
    wi::wdialoggetreal(fd_scale_z, s[2]);
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // too. The limits match those given to the fields in model3d_dialogs.
    if (std::any_of(std::begin(s), std::end(s), [](double v) { return !(v >= 0.2 && v <= 5.0); })) {
      error_box("Invalid value. Try again.");
    } else {
      for (int k = 0; k < 3; ++k) m3d_scale[static_cast<size_t>(k)] = static_cast<float>(s[k]);
      rebuild_and_show();
    }
  }
  wi::wdialogunload(dlg_scale);
}

void info_dialog() {
  wi::wdialogload(dlg_info);
  wi::wdialogputinteger(fd_vertices, wi::w3dinfo(wi::W3DVertexCount));
  wi::wdialogputinteger(fd_facets, wi::w3dinfo(wi::W3DFacetCount));
  wi::wdialogputinteger(fd_max_vertices, wi::w3dinfo(wi::W3DMaxVertices));
  wi::wdialogputinteger(fd_max_facets, wi::w3dinfo(wi::W3DMaxFacets));
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, wi::IDOK, wi::Modal);
  wi::wdialogunload(dlg_info);
}

// Reads the error state once before loading to clear an earlier error, so the test after the load
// concerns this dialog alone. When the load fails, nothing is shown.
void about_dialog() {
  wi::infoerror();
  wi::wdialogload(dlg_about);
  if (wi::infoerror() != wi::ErrNone) return;
  wi::wdialogputstring(1230, pg::program_name);
  wi::wdialogputstring(1231, pg::program_version + " " + pg::program_date);
  wi::wdialogputimage(1288, "");  // the resource's own picture, the program's icon 2001
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, wi::IDOK, wi::Modal);
  wi::wdialogunload(dlg_about);
}

void web_site() {
  // The browser of the preferences, split into words (double quotes group).
  std::vector<std::string> argv = kit::split_words(crystlib::trim(pg::preferences.web_browser));
  // An empty preference falls back to the desktop's default opener. This also guarantees that
  // argv[0] exists for the error text below.
  if (argv.empty()) argv = {"xdg-open"};
  // The address goes in as one argument of its own after the browser's options, so it is not split
  // at blanks.
  argv.push_back(crystlib::trim(pg::home_page_url));
  if (wi::ioscommand(argv, false) < 0) error_box("Cannot start " + argv[0]);
}

// The selector works on a copy, so a cancelled dialog or a negative colour leaves the current one
// unchanged. The model is rebuilt because the material and edge colours are handed over while
// building.
void choose_colour(kit::colour& c) {
  kit::colour x = c;
  if (!wi::wselectcolour(x) || x < 0) return;
  c = x;
  rebuild_and_show();
}

// The dialog is hidden, not unloaded: its fields can still be updated, and the Controls menu can
// show it again without loading it.
void hide_dialog(int id) {
  if (!kit::find_form(id)) return;
  wi::wdialogselect(id);
  wi::wdialoghide();
}

// An empty file name is an error for every device but the printer, which needs none. The drawing
// itself is passed on as a callback, m3d_draw_hardcopy.
void hard_copy(int device, const std::string& proposed) {
  const std::string file = crystlib::trim(tqn_hardcopy::ask_hardcopy_file(device, proposed));
  if (file.empty() && device != tqn_hardcopy::device_printer) {
    error_box("Incorrect Filename");
    return;
  }
  std::string why;
  // A failure without a reason passes silently; only a reason that is not blank opens the message
  // box.
  if (!tqn_hardcopy::run_hardcopy(device, file, m3d_draw_hardcopy, &why) && !crystlib::trim(why).empty())
    error_box(why);
}

// Collects the camera, light and drawing settings for one picture. Screen and hard copy both use
// it, so they show the same view and differ only in the size passed in.
wi::w3dview current_view(int width, int height) {
  wi::w3dview v;
  v.eye = {m3d_obs_position[0], m3d_obs_position[1], m3d_obs_position[2]};
  v.light = {m3d_light_position[0], m3d_light_position[1], m3d_light_position[2]};
  v.method = m3d_render_method;
  v.background = background;
  v.edges = m3d_edge_colour;
  v.width = width;
  v.height = height;
  return v;
}

// Makes the drawing area the target of the GL calls that follow, and does nothing when the area is
// not loaded. It runs before each display and again before the display lists are released.
void attach_gl() {
  if (!kit::find_form(dlg_gl_area)) return;
  wi::wdialogselect(dlg_gl_area);
  // Without GL (the headless backend) the recorder takes the calls.
  if (!wi::wglselect(ctl_gl_area) && platform::gl::real()) platform::gl::install_recorder();
}

}  // namespace

// Builds the form templates for the resource table that start-up hands to the kit. The field
// numbers must stay the ones that the event and update functions use.
std::vector<kit::form> model3d_dialogs() {
  auto track = [](int id, const char* caption, int lo, int hi, double x, double y) {
    kit::form_field f = wi::field(id, wi::TrackBar, caption, x, y, 180, 16);
    f.imin = lo;
    f.imax = hi;
    return f;
  };
  // The range 0.2 to 5.0 repeats the test in scale_dialog; change both together.
  auto real = [](int id, const char* caption, double y) {
    kit::form_field f = wi::field(id, wi::FieldReal, caption, 90, y, 40, 12);
    f.rmin = 0.2;
    f.rmax = 5.0;
    f.format = "(F4.2)";
    return f;
  };
  auto integer = [](int id, const char* caption, double y) { return wi::field(id, wi::FieldInteger, caption, 90, y, 60, 12); };
  std::vector<kit::form> d;
  // A control dialog: its track bars, the three position texts under a
  // group title, the position picture and the closing button.
  auto control = [](int id, const char* title, std::vector<kit::form_field> tracks, int group, const char* caption,
                    const int texts[3], int picture, const char* close) {
    // The lower part starts beneath the bars, which lie 22 units apart: three bars give y = 74 and
    // a height of 230, two give 52 and 208. The count must be taken before the next line moves the
    // vector away.
    const double y = 8 + 22.0 * static_cast<double>(tracks.size());
    std::vector<kit::form_field> f = std::move(tracks);
    f.push_back(wi::field(group, wi::GroupBox, caption, 8, y, 304, 24));
    for (int k = 0; k < 3; ++k) f.push_back(wi::field(texts[k], wi::StaticText, "", 20 + 100.0 * k, y + 8, 80, 10));
    f.push_back(wi::field(picture, wi::Picture, "", 10, y + 30, 300, 100));
    // Both control dialogs use the same number for this button; the event handler tells them apart
    // by the window of the message.
    f.push_back(wi::field(bt_close, wi::PushButton, close, 200, y + 136, 110, 14));
    return wi::dialog(id, title, 320, y + 156, std::move(f));
  };
  const int obs_texts[3] = {tx_obs_x, tx_obs_y, tx_obs_z}, lit_texts[3] = {tx_lit_x, tx_lit_y, tx_lit_z};
  d.push_back(control(dlg_obs, "lintarquil 3D Obs. Control",
                      {track(tb_obs_rotation, "Ang. Rotation", -180, 180, 70, 8),
                       track(tb_obs_elevation, "Ang. Elevation", -89, 89, 70, 30),
                       track(tb_obs_distance, "Distance", 2, 30, 70, 52)},
                      1901, "Pos. Obs.", obs_texts, pic_obs, "Close Obs. Control"));
  // The light has no distance bar: its distance keeps the 12 set on entry, and only its direction
  // can be changed.
  d.push_back(control(dlg_light, "lintarquil 3D Light Control",
                      {track(tb_lit_elevation, "Ang. Elevation", -89, 89, 70, 8),
                       track(tb_lit_rotation, "Ang. Rotation", -180, 180, 70, 30)},
                      1902, "Light position", lit_texts, pic_lit, "Close Light Control"));
  d.push_back(wi::dialog(dlg_scale, "Scaling model 3D", 180, 90,
                         {real(fd_scale_x, "X Axis (Right/Left)", 8), real(fd_scale_y, "Y Axis (Up/Down)", 24),
                          real(fd_scale_z, "Z Axis (Front/Back)", 40), wi::field(wi::IDOK, wi::PushButton, "OK", 30, 64, 50, 14),
                          wi::field(wi::IDCANCEL, wi::PushButton, "Cancel", 100, 64, 50, 14)}));
  d.push_back(wi::dialog(dlg_info, "Info model", 180, 100,
                         {integer(fd_vertices, "Vertices :", 8), integer(fd_facets, "Facets :", 24),
                          integer(fd_max_vertices, "Max. Vertices :", 40), integer(fd_max_facets, "Max. Facets :", 56),
                          wi::field(wi::IDOK, wi::PushButton, "OK", 65, 76, 50, 14)}));
  // The drawing area given to OpenGL: one drawable that fills the root window.
  d.push_back(wi::dialog(dlg_gl_area, "OpenGL 3D model", 0, 0, {wi::field(ctl_gl_area, wi::Drawable)}));
  return d;
}

namespace {

// Menu 30002.
std::vector<kit::menu_entry> model3d_menu() {
  // Each number is matched by a case in model3d_event. Those of the render methods must stay
  // consecutive, because the method is found by subtracting 40050.
  const auto item = tqn_fieldmenu_defs::menu_item;
  const auto sub = tqn_fieldmenu_defs::menu_popup;
  return {sub("File", {item(40032, "Save as..."), item(40039, "Print..."), item(40036, "Empty"),
                       item(40041, "Exit 3D OpenGL Model")}),
          sub("Render Method", {item(40050, "Wireframe"), item(40051, "Wireframe / Hidden lines"),
                                item(40052, "Solid / unlit"), item(40053, "Lit / Flat shading"),
                                item(40054, "Lit / Gouraud shading"), item(40055, "Lit / Phong shading")}),
          sub("Controls", {item(40046, "Light position"), item(40047, "View position")}),
          sub("Processing", {item(40062, "Scale factor"), item(40061, "LowPass Filter"),
                             item(40063, "Color of model material"), item(40048, "Color of edge lines")}),
          sub("Animate", {sub("Play", {item(40040, "High"), item(40060, "Medium"), item(40071, "Low")}),
                          sub("Direction", {item(40073, "Clockwise"), item(40074, "Anti Clockwise")}),
                          item(40059, "Stop")}),
          sub("Help", {item(40065, "tarquilgl Web Site"), item(40078, "Info model"), item(40066, "About...")})};
}

}  // namespace

// ---- Positions and controls ----
void model3d_obscalcpos() { position(m3d_obs_elevation, m3d_obs_rotation, m3d_obs_distance, m3d_obs_position); }
// Must follow any change of the light's angles; the view and the dialog's texts read only the
// computed position.
void model3d_litcalcpos() { position(m3d_light_elevation, m3d_light_rotation, m3d_light_distance, m3d_light_position); }

namespace {

// The texts need the dialog loaded, but the status bar and the picture are brought up to date in
// any case. m3d_obs_position must already be computed.
void model3d_obscontrolupdate() {
  if (kit::find_form(dlg_obs)) {
    wi::wdialogselect(dlg_obs);
    wi::wdialogputstring(tx_obs_x, f8_2(m3d_obs_position[0]));
    wi::wdialogputstring(tx_obs_y, f8_2(m3d_obs_position[1]));
    wi::wdialogputstring(tx_obs_z, f8_2(m3d_obs_position[2]));
  }
  wi::wstatusbarstring(3, " Rotation : " + f8_2(m3d_obs_rotation));
  wi::wstatusbarstring(4, " Elevation : " + f8_2(m3d_obs_elevation));
  draw_picture(obs_bitmap, dlg_obs, pic_obs, rgb(194, 162, 156), rgb(255, 50, 50), m3d_obs_elevation, m3d_obs_rotation);
}

// The light's counterpart, without status bar fields, which belong to the observer.
void model3d_litcontrolupdate() {
  if (kit::find_form(dlg_light)) {
    wi::wdialogselect(dlg_light);
    wi::wdialogputstring(tx_lit_x, f8_2(m3d_light_position[0]));
    wi::wdialogputstring(tx_lit_y, f8_2(m3d_light_position[1]));
    wi::wdialogputstring(tx_lit_z, f8_2(m3d_light_position[2]));
  }
  draw_picture(lit_bitmap, dlg_light, pic_lit, rgb(100, 162, 80), rgb(220, 220, 220), m3d_light_elevation,
               m3d_light_rotation);
}

}  // namespace

// ---- Entry, events, leaving ----
void model3d_enter() {
  // Selected first, because the menu, tool bar and status bar calls below act on the selected
  // window.
  wi::windowselect(pg::main_window);
  // Must come before set_menu, which overwrites the menu; model3d_leave gives this copy back.
  if (const kit::window* w = kit::find(pg::main_window)) saved_menu = w->menu;
  set_menu(model3d_menu(), menu_model);
  for (int slot = 1; slot <= 4; ++slot) wi::wmenutoolbar(slot, {});
  wi::wstatusbarstring(5, "Model 3D");
  // These two render methods cannot be chosen from the menu: state 0 greys their items.
  wi::wmenusetstate(40051, 0);
  wi::wmenusetstate(40055, 0);
  // The drawing area: the whole window, in the units of the root window.
  wi::wdialogload(dlg_gl_area);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::InWindow);
  // The area has to be loaded and shown before GL can be attached to it.
  attach_gl();
  wi::igrselect(1, pg::main_window);
  wi::igrunits(pg::graph_units[0], pg::graph_units[1], pg::graph_units[2], pg::graph_units[3]);
  // Set directly, not through render_method, which would display the model before it is built.
  m3d_render_method = 4;
  for (int m = 0; m <= 5; ++m) wi::wmenucheck(40050 + m, m == 4 ? 1 : 0);
  m3d_light_elevation = 45.0f, m3d_light_rotation = 0.0f, m3d_light_distance = 12.0f;
  m3d_obs_elevation = 22.5f, m3d_obs_rotation = -45.0f, m3d_obs_distance = 20.0f;
  m3d_scale = {1.0f, 1.0f, 1.0f};
  m3d_dragging = false;
  wi::wdialogload(dlg_obs);
  // The setting applies to the dialog just loaded, so it is repeated for the second one. Without
  // it the track bars would send no FieldChanged messages and moving them would have no effect.
  wi::wmessageenable(wi::FieldChangedMsgs, 1);
  wi::wdialogload(dlg_light);
  wi::wmessageenable(wi::FieldChangedMsgs, 1);
  // The positions come first, since the control updates further down print them.
  model3d_obscalcpos();
  model3d_litcalcpos();
  put_trackbar(dlg_obs, tb_obs_rotation, m3d_obs_rotation);
  put_trackbar(dlg_obs, tb_obs_distance, m3d_obs_distance);
  put_trackbar(dlg_obs, tb_obs_elevation, m3d_obs_elevation);
  put_trackbar(dlg_light, tb_lit_elevation, m3d_light_elevation);
  put_trackbar(dlg_light, tb_lit_rotation, m3d_light_rotation);
  model3d_obscontrolupdate();
  model3d_litcontrolupdate();
  // Smoothing changes pg::zmatrix in place, so it has to precede the build that reads the heights
  // from it.
  model3d_smooth();
  rebuild_and_show();
}

namespace {

void m3d_saveasfile();
void m3d_printmodel();

}  // namespace

// Handles the one event that the loop has put into pg::event_kind and pg::event_msg. It returns
// false only for the exit item or a close request for the root window; everything else, known or
// not, keeps the view open.
bool model3d_event() {
  const wi::win_message& m = pg::event_msg;
  switch (pg::event_kind) {
    case wi::MenuSelect:
      switch (m.value1) {
        case 40032: m3d_saveasfile(); break;
        case 40039: m3d_printmodel(); break;
        case 40041: return false;
        case 40050: case 40051: case 40052: case 40053: case 40054: case 40055: render_method(m.value1 - 40050); break;
        case 40046:
          // Shown first and updated afterwards, because draw_picture sends its picture only to a
          // dialog that is on screen.
          wi::wdialogselect(dlg_light);
          wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::Modeless);
          model3d_litcalcpos();
          model3d_litcontrolupdate();
          break;
        case 40047:
          wi::wdialogselect(dlg_obs);
          wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::Modeless);
          model3d_obscalcpos();
          model3d_obscontrolupdate();
          break;
        case 40062: scale_dialog(); break;
        case 40061:
          // Works on the heights already smoothed, so each further choice flattens the surface
          // more.
          model3d_smooth();
          rebuild_and_show();
          break;
        case 40063: choose_colour(m3d_material_colour); break;
        case 40048: choose_colour(m3d_edge_colour); break;
        case 40040: play(5.0f); break;
        case 40060: play(2.0f); break;
        case 40071: play(1.0f); break;
        // The absolute value makes the two directions safe to choose repeatedly: clockwise twice
        // stays clockwise, and the speed is kept.
        case 40073: m3d_anim_step = std::fabs(m3d_anim_step); break;
        case 40074: m3d_anim_step = -std::fabs(m3d_anim_step); break;
        case 40059:
          wi::wmessagetimer(0);
          m3d_timer_running = false;
          break;
        case 40065: web_site(); break;
        case 40078: info_dialog(); break;
        case 40066: about_dialog(); break;
        default: break;
      }
      return true;
    case wi::PushButtonMsg:
      // The closing button and the window's own close both only hide the dialog, and only for the
      // two control dialogs.
      if (m.value1 == wi::IDCANCEL || m.value1 == bt_close)
        if (m.win == dlg_obs || m.win == dlg_light) hide_dialog(m.win);
      return true;
    case wi::MouseButDown:
      if (m.value1 == 1) {
        wi::windowselect(pg::main_window);
        // Release messages are switched on only for the length of a drag; the release itself
        // switches them off again.
        wi::wmessageenable(wi::MouseButUpMsgs, 1);
        m3d_dragging = true;
        pointer(m3d_last_pointer[0], m3d_last_pointer[1]);
      } else if (m.value1 == 4 || m.value1 == 5) {
        // Buttons 4 and 5 are the wheel: one notch moves the observer by 1, held between 2 and 30
        // like the distance bar.
        m3d_obs_distance = m.value1 == 4 ? std::min(30.0f, m3d_obs_distance + 1.0f) : std::max(2.0f, m3d_obs_distance - 1.0f);
        observer_changed();
      }
      return true;
    case wi::MouseButUp:
      wi::windowselect(pg::main_window);
      wi::wmessageenable(wi::MouseButUpMsgs, 0);
      m3d_dragging = false;
      return true;
    case wi::MouseMove:
      if (m3d_dragging) {
        float gx = 0, gy = 0;
        pointer(gx, gy);
        const float dx = m3d_last_pointer[0] - gx, dy = m3d_last_pointer[1] - gy;
        // Dragging over the full height or width of the area turns by 180 degrees, whatever the
        // window's size in pixels.
        m3d_obs_elevation += dy * 180.0f / static_cast<float>(pg::graph_units[3] - pg::graph_units[1]);
        m3d_obs_rotation += dx * 180.0f / static_cast<float>(pg::graph_units[2] - pg::graph_units[0]);
        while (m3d_obs_rotation > 180.0f) m3d_obs_rotation -= 360.0f;
        while (m3d_obs_rotation < -180.0f) m3d_obs_rotation += 360.0f;
        // At exactly 90 degrees x and z of the observer vanish and the rotation has no effect any
        // more, so the elevation stops just short of the pole.
        if (m3d_obs_elevation >= 90.0f) m3d_obs_elevation = 89.9f;
        if (m3d_obs_elevation <= -90.0f) m3d_obs_elevation = -89.9f;
        // The next move is measured from here; otherwise each move would add the whole distance
        // since the button went down.
        m3d_last_pointer = {gx, gy};
        // after_rotation sets only the rotation bar, so the elevation bar is set here.
        put_trackbar(dlg_obs, tb_obs_elevation, m3d_obs_elevation);
        after_rotation();
      }
      return true;
    case wi::Expose:
      model3d_showmodel();
      model3d_obscontrolupdate();
      model3d_litcontrolupdate();
      return true;
    // A request for the root window, or one without a window, ends the 3D view and not the
    // program; the dialogs' requests leave it running.
    case wi::CloseRequest: return m.win != pg::main_window && m.win != 0;
    case wi::FieldChanged: {
      // A change of value names the same field twice; two different fields mean that the focus has
      // moved, which changes nothing here.
      if (m.value1 != m.value2) return true;
      int v = 0;
      if (m.win == dlg_obs && (m.value1 == tb_obs_distance || m.value1 == tb_obs_elevation || m.value1 == tb_obs_rotation)) {
        wi::wdialogselect(dlg_obs);
        wi::wdialoggettrackbar(m.value1, v);
        if (m.value1 == tb_obs_distance) m3d_obs_distance = static_cast<float>(v);
        else if (m.value1 == tb_obs_rotation) m3d_obs_rotation = static_cast<float>(v);
        else m3d_obs_elevation = v == -90 ? -89.9f : v == 90 ? 89.9f : static_cast<float>(v);
        // The bar already shows the new value, so only the position, the texts with the picture,
        // and the view follow.
        model3d_obscalcpos();
        model3d_obscontrolupdate();
        model3d_showmodel();
      } else if (m.win == dlg_light && (m.value1 == tb_lit_elevation || m.value1 == tb_lit_rotation)) {
        wi::wdialogselect(dlg_light);
        wi::wdialoggettrackbar(m.value1, v);
        if (m.value1 == tb_lit_elevation) m3d_light_elevation = static_cast<float>(v);
        else m3d_light_rotation = static_cast<float>(v);
        model3d_litcalcpos();
        model3d_litcontrolupdate();
        model3d_showmodel();
      }
      return true;
    }
    case wi::TimerExpired:
      if (!m3d_timer_running) return true;  // a tick queued before Stop
      m3d_obs_rotation += m3d_anim_step;
      // Keeps the rotation within -180 to 180, the range of its bar: 178 with a step of 5 reaches
      // 183 and restarts at -175.
      if (m3d_obs_rotation > 180.0f) m3d_obs_rotation = -180.0f + m3d_anim_step;
      else if (m3d_obs_rotation < -180.0f) m3d_obs_rotation = 180.0f + m3d_anim_step;
      after_rotation();
      return true;
    default: return true;
  }
}

// Undoes model3d_enter, and tolerates dialogs that are no longer loaded. Timer and GL are shut
// down before the root window gets its menu and plot back.
void model3d_leave() {
  // The animation stops with the view: no tick reaches the root window.
  wi::wmessagetimer(0);
  m3d_timer_running = false;
  m3d_dragging = false;
  for (int d : {dlg_obs, dlg_light}) {
    if (!kit::find_form(d)) continue;
    wi::wdialogselect(d);
    wi::wmessageenable(wi::FieldChangedMsgs, 0);
    wi::wdialogunload(d);
  }
  if (kit::find_form(dlg_gl_area)) {
    // The display lists belong to the GL context, so it must be current when they are released;
    // only then is it detached and its dialog unloaded.
    attach_gl();
    wi::w3dreleaselists();
    wi::wglselect(0, -1, -1);
    wi::wdialogunload(dlg_gl_area);
  } else {
    // Without the drawing area there is no context to release the lists in, so only the record of
    // them is dropped.
    wi::w3dforgetlists();
  }
  for (int* b : {&obs_bitmap, &lit_bitmap})
    if (*b) {
      wi::wbitmapdestroy(*b);
      *b = 0;
    }
  // A picture file that was never written is no error; the code keeps remove from throwing.
  std::error_code ec;
  for (int d : {dlg_obs, dlg_light})
    std::filesystem::remove(dialog_picture_file(d), ec);
  wi::windowselect(pg::main_window);
  wi::wmessageenable(wi::MouseButUpMsgs, 0);
  // The menu returns before the mode functions below run, so that the item states they set apply
  // to the root menu and not to the 3D one.
  set_menu(saved_menu, tqn_fieldmenu_defs::root_menu_id);
  const std::string mode = crystlib::rtrim(pg::plot_mode);
  if (mode == "multi") {
    // The bars first: the mode's states then reach their buttons (set
    // before, they were lost with the new buttons: Graph 2D came back
    // enabled beside its greyed menu item).
    wi::wmenutoolbar(1, tqn_fieldmenu_defs::toolbar_buttons(tqn_fieldmenu_defs::toolbar_multi));
    wi::wmenutoolbar(4, tqn_fieldmenu_defs::toolbar_buttons(tqn_fieldmenu_defs::toolbar_tools));
    tqn_initialize::set_mode_multi();
  } else if (mode == "graph2dcontour") {
    tqn_initialize::set_mode_graph2dcontour();
  } else if (mode == "graph3d") {
    tqn_initialize::set_mode_graph3d();
  } else if (mode == "graph3dsurf") {
    tqn_initialize::set_mode_graph3dsurf();
  }
  // The saved menu is a copy from the moment of entry, so the recent files are entered anew.
  tqn_io_files::menulistfileupdate();
  tqn_graphics::plot_redraw();
}

// Runs a loop of its own inside the root window's handling: until model3d_event returns false,
// events go to this view and not to the root dispatcher.
void model3d_main() {
  model3d_enter();
  for (;;) {
    wi::wmessage(pg::event_kind, pg::event_msg);
    if (!model3d_event()) break;
  }
  model3d_leave();
}

// ---- Print and save ----
void m3d_draw_hardcopy() {
  // Called back by run_hardcopy once the output device is open. The size is taken from the
  // graphics units and not from the drawable's pixels, so the output does not depend on the
  // window.
  wi::igrarea(0, 0, 1, 1);
  wi::igrunits(pg::graph_units[0], pg::graph_units[1], pg::graph_units[2], pg::graph_units[3]);
  const int w = static_cast<int>(pg::graph_units[2] - pg::graph_units[0]),
            h = static_cast<int>(pg::graph_units[3] - pg::graph_units[1]);
  wi::w3drender(current_view(w, h), pg::graph_units[0], pg::graph_units[1], pg::graph_units[2], pg::graph_units[3]);
}

namespace {

void m3d_printmodel() {
  if (pg::os_kind == 4) hard_copy(tqn_hardcopy::device_postscript, "filename.ps");
  else if (pg::os_kind == 6) hard_copy(tqn_hardcopy::device_printer, "");
  else error_box("Error detecting the Operating System");
}

// Device 0 means that nothing was chosen, which ends the command without a message.
void m3d_saveasfile() {
  const int device = tqn_hardcopy::choose_export_device();
  if (device == 0) return;
  hard_copy(device, "filename");
}

}  // namespace

// ---- Building and showing ----
void model3d_smooth() {
  if (!pg::zmatrix.allocated()) return;
  const int nx = pg::zmatrix.size(1), ny = pg::zmatrix.size(2);
  if (nx < 1 || ny < 1) return;
  // First along x, where neighbours are adjacent (stride 1), then along y over these results,
  // where they lie nx elements apart: with nx = 3, point (1,2) comes 3 elements after (1,1).
  for (int j = 1; j <= ny; ++j) tqn_math::smooth_convolution({&pg::zmatrix(1, j), nx, 1}, 2, 5);
  for (int i = 1; i <= nx; ++i) tqn_math::smooth_convolution({&pg::zmatrix(i, 1), ny, nx}, 2, 5);
}

// Turns the matrix into a surface centred on x and z, one vertex per point and one four-sided
// facet per cell, then adds two axis rods with their labels. It stops at the first library error,
// after showing it.
void model3d_buildmodel() {
  if (!pg::zmatrix.allocated() || pg::zmatrix.size(1) < 1 || pg::zmatrix.size(2) < 1) {
    error_box("No intensities for the 3D model");
    return;
  }
  const int nx = pg::zmatrix.size(1), ny = pg::zmatrix.size(2);
  // At scale 1 the surface is 3 wide, 2 deep and 2.5 high. B, a third of the height, lowers it so
  // that the heights run from about -0.83 to 1.67 around the centre of rotation.
  const float W = 3.0f * m3d_scale[0], D = 2.0f * m3d_scale[2], H = 2.5f * m3d_scale[1], B = H * 0.333333f;
  const std::int64_t N = static_cast<std::int64_t>(nx) * ny;
  // Room beyond the grid's N vertices is left for the rods and texts. A grid of 100 x 100 gets the
  // minimum of 40000 vertices and 120000 facets; 200 x 200 gets 120000 and 360000.
  std::int64_t vmax = 3 * N > 40000 ? 3 * N : 40000;
  std::int64_t fmax = 3 * vmax > 50000 ? 3 * vmax : 50000;
  // The facet limit is the largest of these numbers, so this one test covers the narrowing of N,
  // vmax and fmax to int further down.
  if (fmax > std::numeric_limits<int>::max()) {
    error_box("Too many points for the 3D model");
    return;
  }
  m3d_vertex_x.assign(static_cast<size_t>(N), 0.0f);
  m3d_vertex_y.assign(static_cast<size_t>(N), 0.0f);
  m3d_vertex_z.assign(static_cast<size_t>(N), 0.0f);
  // The extremes of the finite intensities; an infinite one lies at the top
  // or the bottom, an undefined one at the bottom.
  const float* z = &pg::zmatrix(1, 1);
  // Starting with the extremes reversed leaves zmin above zmax when no value is finite, which the
  // test after the loop turns into a flat surface.
  float zmin = std::numeric_limits<float>::max(), zmax = std::numeric_limits<float>::lowest();
  for (std::int64_t k = 0; k < N; ++k)
    if (std::isfinite(z[k])) zmin = std::min(zmin, z[k]), zmax = std::max(zmax, z[k]);
  if (zmin > zmax) zmin = zmax = 0.0f;
  // A flat grid lies at -B.
  const double hscale = zmax > zmin ? static_cast<double>(H) / (static_cast<double>(zmax) - zmin) : 0.0;
  // A grid of one column or row would divide by zero here; it gets step 0 and lies at the centre.
  // With nx = 4 and W = 3 the step is 1 and x runs -1.5, -0.5, 0.5, 1.5.
  const float dx = nx > 1 ? W / static_cast<float>(nx - 1) : 0.0f, dz = ny > 1 ? D / static_cast<float>(ny - 1) : 0.0f;
  const float x0 = nx > 1 ? -0.5f * W : 0.0f, z0 = ny > 1 ? -0.5f * D : 0.0f;
  for (int j = 0; j < ny; ++j) {
    const float zz = z0 + dz * static_cast<float>(j);
    for (int i = 0; i < nx; ++i) {
      // The same order as the matrix in memory, x running fastest; the facets below count on it.
      const size_t k = static_cast<size_t>(j) * nx + i;
      float v = z[k];
      // Comparing a NaN with 0 gives false, so it falls to zmin together with minus infinity.
      if (!std::isfinite(v)) v = v > 0 ? zmax : zmin;
      m3d_vertex_x[k] = x0 + dx * static_cast<float>(i);
      m3d_vertex_z[k] = zz;
      // The difference is taken in double, because that of two large floats could overflow. The
      // lowest value lands at -B and the highest at H - B.
      m3d_vertex_y[k] = static_cast<float>(hscale * (static_cast<double>(v) - zmin)) - B;
    }
  }
  auto check = [](bool ok) {
    if (!ok) error_box(wi::w3derror());
    return ok;
  };
  if (!check(wi::w3dmodelcreate(static_cast<int>(vmax), static_cast<int>(fmax), 30)) ||
      !check(wi::w3dvertices(static_cast<int>(N), m3d_vertex_x.data(), m3d_vertex_y.data(), m3d_vertex_z.data())))
    return;
  const kit::colour materials[6] = {m3d_material_colour, rgb(30, 212, 192), rgb(192, 0, 0),
                                    rgb(0, 192, 0),      rgb(0, 0, 192),    rgb(0, 0, 0)};
  // Material 1 is the surface's chosen colour and 6 the black of the rods and texts.
  for (int k = 1; k <= 6; ++k) wi::w3dmaterial(k, materials[k - 1]);
  wi::w3dcolour(m3d_edge_colour);
  wi::w3dcurrentmaterial(1);
  for (int j = 1; j <= ny - 1; ++j)
    for (int i = 1; i <= nx - 1; ++i) {
      // Vertices count from 1 here, unlike the arrays above. With nx = 4 the first cell is 1, 2,
      // 6, 5 and back to 1; a grid with a single row or column has no cells.
      const int k = (j - 1) * nx + i;
      const int loop[5] = {k, k + 1, k + 1 + nx, k + nx, k};
      if (!check(wi::w3dfacet(loop, 5))) return;
    }
  // The axis rods: a thin rod with five discs, turned about its length.
  wi::w3dcurrentmaterial(6);
  // Gives an outline of radius against place along the rod and revolves it. The discs of radius
  // 0.025 sit at both ends, the quarters and the middle, the same fractions at which the labels
  // stand. Both lists must keep the same length, as they are read in pairs.
  auto rod = [](double L) {
    const double h = L / 2, q = L / 4;
    std::vector<double> r = {0, 0.025, 0.025, 0.005, 0.005, 0.025, 0.025, 0.005, 0.005, 0.025,
                             0.025, 0.005, 0.005, 0.025, 0.025, 0.005, 0.005, 0.025, 0.025, 0};
    std::vector<double> p = {-h,     -h,     -h + 0.005, -h + 0.005, -q,         -q,         -q + 0.005,
                             -q + 0.005, -0.0025, -0.0025, 0.0025, 0.0025, q,     q,
                             q - 0.005, q - 0.005, h, h, h - 0.005, h - 0.005};
    wi::w3drevolve(r, p, 8);
  };
  // Transformations add up, so each rod starts from a reset one.
  wi::w3dtransformreset();
  wi::w3dtransformrotate(3, -90);
  // The rod lies 10% beyond the surface's edge: with D = 2 at z = 1.1 against the edge at 1.0. The
  // second rod does the same in x, at -1.65 against -1.5 for W = 3.
  wi::w3dtransformtranslate(B, 0, 1.1 * D * 0.5);
  rod(W);
  wi::w3dtransformreset();
  wi::w3dtransformrotate(1, 90);
  wi::w3dtransformtranslate(-1.1 * W * 0.5, 0, B);
  rod(D);
  // The texts along the rods.
  wi::w3dtextfont(102);
  // Lays the text flat, scales it and moves it to its place. The move counts in scaled units, so
  // an offset is the wanted distance divided by the scale: -10 * W at scale 0.05 is -W / 2.
  auto text = [](const std::string& s, int orientation, double sx, double sy, double sz, double tx, double ty, double tz,
                 bool turn = false) {
    wi::w3dtransformreset();
    wi::w3dtransformrotate(1, -90);
    if (turn) wi::w3dtransformrotate(3, -90);
    wi::w3dtransformscale(sx, sy, sz);
    wi::w3dtransformtranslate(tx, ty, tz);
    wi::w3dtext(s, orientation);
  };
  // When there are fewer x values than columns, both ends read as 0 and so do the labels between
  // them.
  const float x1 = pg::zmatrix_x.size() >= nx ? pg::zmatrix_x(1) : 0.0f;
  const float xn = pg::zmatrix_x.size() >= nx ? pg::zmatrix_x(nx) : 0.0f;
  // Divided by the scales as described for text, these put the labels 0.625 * D in front of the
  // centre and at height -B, the foot of the surface.
  const double ly = -4.16667 * 1.25 * D, lz = -12.5 * B;
  const float fractions[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
  for (int k = 0; k < 5; ++k) {
    // The inner labels are interpolated between the ends, so 10 to 50 gives 10, 20, 30, 40, 50;
    // the ends are taken directly to avoid rounding.
    const float v = k == 0 ? x1 : k == 4 ? xn : x1 + fractions[k] * (xn - x1);
    text(f20_1(v), 1, 0.05, 0.12, 0.08, (-10.0 + 5.0 * k) * W, ly, lz);
  }
  text(crystlib::rtrim(pg::xaxis_title), 1, 0.08, 0.15, 0.1, 0, -3.33333 * 1.4 * D, -10.0 * B);
  // A row without a y value gives an empty label instead of an access outside the array.
  auto y_at = [&](int j) { return pg::zmatrix_y.size() >= j && j >= 1 ? f20_1(pg::zmatrix_y(j)) : std::string(); };
  // Runs from the last row to the first, because the last lies at the front edge where ys begins:
  // ny = 100 gives 100, 75, 50, 25, 1.
  const int rows[5] = {ny, 3 * ny / 4, ny / 2, ny / 4, 1};
  const double ys[5] = {-4.16667, -2.08333, 0.0, 2.08333, 4.16667};
  for (int k = 0; k < 5; ++k) {
    const bool middle = k >= 1 && k <= 3;
    // With 4 rows or fewer the quarter rows coincide with the ends or fall to 0 (ny = 3 gives 2,
    // 1, 0), so the inner labels stay blank.
    const std::string s = middle && ny <= 4 ? std::string(20, ' ') : y_at(rows[k]);
    text(s, 2, 0.05, 0.12, 0.08, -10.0 * 1.12 * W, ys[k] * D, -12.5 * B);
  }
  text(crystlib::rtrim(pg::zmatrix_ylabel), 1, 0.08, 0.15, 0.1, 0, -3.33333 * 1.4 * W, -10.0 * B, true);
  // Leaves no transformation behind for whatever is drawn next.
  wi::w3dtransformreset();
}

// Draws the model already built with the current view and swaps the buffers to make it visible; it
// never rebuilds.
void model3d_showmodel() {
  attach_gl();
  int w = wi::winfodrawable(wi::DrawableWidth), h = wi::winfodrawable(wi::DrawableHeight);
  // Without a drawable size, as when no real window exists, the graphics units serve as the size.
  if (w <= 0 || h <= 0) w = static_cast<int>(pg::graph_units[2]), h = static_cast<int>(pg::graph_units[3]);
  wi::w3dshow(current_view(w, h));
  wi::wglswapbuffers();
}

}  // namespace tarquilgl::tqn_3dmodel
