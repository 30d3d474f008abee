// The quick-view child window: a tool bar of five commands, a status bar of
// two parts, the picture drawn into an off-screen bitmap and copied into the
// window, the rubber-band zoom, and the copy of the file shown into the main
// window's store. The scan and the ranges are the model's (tqn_quick_view.h).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_io_mess.h"
#include "platform/winteracter/winteracter.h"
#include "plotter_gl/tqn_format_files.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_initialize.h"
#include "plotter_gl/tqn_oper_profiles.h"
#include "plotter_gl/tqn_pgraph.h"
#include "plotter_gl/tqn_quick_view.h"
#include "plotter_gl/tqn_xspace.h"

namespace tarquilgl::tqn_win_qvprf {

namespace {

namespace wi = winteracter;
namespace pg = tarquilgl::tqn_param_global;
namespace gr = tarquilgl::tqn_pgraph;
namespace kit = platform::kit;
using crystlib::rtrim;

constexpr int black = 0, yellow = 255 + 256 * 255;
constexpr int left_button = 1, right_button = 2;
// The plot frame inside the 1200 x 800 unit area.
constexpr double frame_lo = 0.15, frame_hi = 0.85;

// The 400 x 300 default stands when the window is not found, so callers get a usable size to
// divide by.
void client(int& w, int& h) {
  w = 400, h = 300;
  if (const kit::window* win = kit::find(pg::qvprf_window_id)) kit::client_size(*win, w, h);
}

void select_child() { wi::windowselect(pg::qvprf_window_id); }

// The main menu's entry, when the menu has it.
void main_menu_state(int command, int on) {
  const kit::window* win = kit::find(pg::main_window);
  if (!win) return;
  // A stack of entries still to visit walks the nested submenus without recursion. It points into
  // the window's own menu, which is left alone until the command is found.
  std::vector<const kit::menu_entry*> todo;
  for (const kit::menu_entry& e : win->menu) todo.push_back(&e);
  while (!todo.empty()) {
    const kit::menu_entry* e = todo.back();
    todo.pop_back();
    if (e->id == command && e->submenu.empty()) {
      // The menu call acts on the selected window, so the main one is selected for it and the
      // earlier selection is put back for the caller's next calls.
      const int keep = wi::current_window();
      wi::windowselect(pg::main_window);
      wi::wmenusetstate(command, on);
      wi::windowselect(keep);
      return;
    }
    for (const kit::menu_entry& s : e->submenu) todo.push_back(&s);
  }
}

// Each button has its picture, its text the tip: buttons of text alone do
// not fit the window's width, and the last ones (the copy into the main
// window among them) were hidden behind the bar's overflow.
void put_toolbar() {
  auto button = [](int id, const char* bitmap, int picture, const char* tip, bool on) {
    kit::toolbar_button b;
    b.id = id;
    b.bitmap = bitmap;
    b.picture = picture;
    b.tooltip = tip;
    // State 4 marks an enabled button and 0 a disabled one.
    b.state = on ? 4 : 0;
    return b;
  };
  select_child();
  // The whole bar is sent again each time, so this function must run after any change to the qvw
  // flags for the buttons to follow them.
  wi::wmenutoolbar(1, {button(cmd_qv_directory, "std", 8, "Select directory", true),
                       button(cmd_qv_previous, "PRF_moins", 0, "Previous PRF file", qvw.previous_on),
                       button(cmd_qv_next, "PRF_plus", 0, "Next PRF file", qvw.next_on),
                       button(cmd_qv_copy, "open_PRF", 0, "Set PRF file to Main Window", qvw.copy_on),
                       button(cmd_qv_close, "std", 6, "Close QuickView PRF window", true)});
}

void status(const std::string& one, const std::string& two) {
  select_child();
  wi::wstatusbarstring(1, one);
  wi::wstatusbarstring(2, two);
}

// A new bitmap of the window's size, selected as the target; the whole
// picture in 1200 x 800 units.
void new_bitmap() {
  int w = 0, h = 0;
  client(w, h);
  // The old bitmap is released before its handle is overwritten, or each redraw would leak one.
  // Making a new one per picture also lets the size follow the window.
  if (pg::qvprf_bitmap) wi::wbitmapdestroy(pg::qvprf_bitmap);
  pg::qvprf_bitmap = wi::wbitmapcreate(w, h);
  wi::igrselect(3, pg::qvprf_bitmap);
  gr::begin(w, h);
  gr::area(0, 0, 1, 1);
  gr::units(0, 0, 1200, 800);
}
void show_bitmap() {
  if (pg::qvprf_bitmap) wi::wbitmapput(pg::qvprf_bitmap, pg::qvprf_window_id);
}
// From here on drawing takes data units within the frame, which spans 15 to 85 percent of the
// width and height. Titles outside it need the 1200 x 800 units set again.
void frame_area(float xmin, float xmax, float ymin, float ymax) {
  gr::area(frame_lo, frame_lo, frame_hi, frame_hi);
  gr::units(xmin, ymin, xmax, ymax);
}

// Marker option 1 none, 2 circle, 3..8 the kit's symbols 2..7.
int marker_symbol(int type) { return type <= 1 ? 0 : std::min(type - 1, 7); }
double marker_frac(int size) { return 0.002 * std::max(size, 1); }

void draw_curve(std::span<const float> x, std::span<const float> y, bool as_markers, int colour, int style,
                int pitch, int marker_type, int marker_size) {
  if (as_markers) {
    const int s = marker_symbol(marker_type);
    // Marker type 0 or 1 gives symbol 0, replaced here by 1 so the points are still drawn. The
    // factor 1.5 is 1200 / 800, so height and width match in picture units.
    gr::markers(x, y, s ? s : 1, marker_frac(marker_size), marker_frac(marker_size) * 1.5, colour);
  } else if (style >= 0) {
    gr::curve(x, y, colour, std::max(pitch, 1), style);
  }
}

void show_error(const std::string& m) { crystlib::io_messages::error_message(m); }

void redraw_view() { graph_qvprf(qv.view[0], qv.view[1], qv.view[2], qv.view[3]); }

// Copying the finished bitmap first wipes the previous band. The new band is then drawn straight
// into the window, so the bitmap never holds it and need not be rebuilt at each mouse move. The
// window stays the drawing target until new_bitmap selects a bitmap again.
void draw_band() {
  show_bitmap();
  int w = 0, h = 0;
  client(w, h);
  wi::igrselect(1, pg::qvprf_window_id);
  gr::begin(w, h);
  frame_area(qv.view[0], qv.view[1], qv.view[2], qv.view[3]);
  gr::frame_rectangle(qvw.band_x0, qvw.band_y0, qvw.band_x1, qvw.band_y1, yellow, 1);
}

void mouse_messages(int on) {
  select_child();
  wi::wmessageenable(wi::MouseMoveMsgs | wi::MouseButUpMsgs | wi::MouseButDownMsgs, on);
}

}  // namespace

std::vector<kit::form> quick_view_dialogs() {
  kit::form_field bar = wi::field(ctl_qv_progress, wi::ProgressBar, "", 8, 8, 200, 12);
  bar.imin = 0;
  // The bar's full length is 50 steps, the scale to which qv_choose_directory converts its
  // progress.
  bar.imax = max_qv_files;
  return {wi::dialog(dlg_qv_progress, "Reading PRF files", 216, 28, {bar})};
}

namespace {

// Declared ahead because quickview_prf registers the handler and draws the first picture before
// either is defined.
void ihand_winqvprf();
void graph_qvprf_initwin();

}  // namespace

void quickview_prf() {
  if (pg::quickview_active) return;
  // The id must be stored before the tool bar is built, since select_child and client look the
  // window up by it.
  pg::qvprf_window_id = wi::windowopenchild(qv_window_title, 0.1, 0.1, 0.4, 0.4);
  std::vector<kit::status_field> parts(2);
  parts[0].portion = 0.75;
  parts[1].portion = 0.25;
  wi::wstatusbar(parts);
  // Reset before put_toolbar, so that previous, next and copy start disabled. The model qv is not
  // reset: its dir survives a close and is handed to the next directory dialog.
  qvw = qv_window_state{};
  put_toolbar();
  pg::quickview_active = 1;
  main_menu_state(cmd_quick_view, 0);
  pg::register_window_handler(qv_window_key, ihand_winqvprf);
  graph_qvprf_initwin();
}

namespace {

// Draws the prompt shown until a directory is loaded; it goes through the bitmap so that an Expose
// event can restore it.
void graph_qvprf_initwin() {
  new_bitmap();
  gr::filled_rectangle(0, 0, 1200, 800, pg::preferences.qv_background);
  gr::text_look look;
  look.colour = black;
  look.width = 0.02;
  look.height = 0.04;
  gr::text(600, 400, "Select the directory to view", look, 'C');
  show_bitmap();
}

void graph_qvprf_hideexclreg(float xmin, float ymin, float xmax, float ymax) {
  const pg::typeadd& a = qv.profile_add;
  // The count is capped at the array's size, which keeps the index in range whatever nexcl says.
  for (int j = 0; j < std::min(a.nexcl, pg::max_excluded_regions); ++j) {
    const float lo = std::max(a.excl_min[static_cast<size_t>(j)], xmin);
    const float hi = std::min(a.excl_max[static_cast<size_t>(j)], xmax);
    // Each region is cut to the visible x range: in a view of 10 to 50, a region 5 to 12 paints 10
    // to 12, while one at 60 to 70 gives lo 60 above hi 50 and is skipped. Painting in the frame's
    // fill colour hides what was drawn beneath.
    if (lo < hi) gr::filled_rectangle(lo, ymin, hi, ymax, pg::preferences.qv_foreground);
  }
}

}  // namespace

// Rebuilds the whole picture for the given range: backgrounds, curves, reflection ticks, excluded
// regions, then frame, scales and titles. Later items cover earlier ones, so the order matters. It
// reads the profile from qv but does not change qv.view; callers set that first, as the band and
// the mouse position rely on it.
void graph_qvprf(float xmin, float xmax, float ymin, float ymax) {
  const pg::preferences_type& p = pg::preferences;
  const pg::typebas& b = qv.profile;
  const pg::typeadd& a = qv.profile_add;
  // For a MONO source the calculated and difference values are drawn as markers, and the observed
  // points are not joined by a line.
  const bool mono = rtrim(a.source_kind) == "MONO";
  new_bitmap();
  gr::filled_rectangle(0, 0, 1200, 800, p.qv_background);
  gr::filled_rectangle(frame_lo * 1200, frame_lo * 800, frame_hi * 1200, frame_hi * 800, p.qv_foreground);
  // An empty, reversed or NaN range cannot be scaled, so only the blank frame is shown.
  // qv_show_file asks for this with four zeros when a read fails.
  if (!(xmin < xmax) || !(ymin < ymax)) {
    show_bitmap();
    return;
  }
  frame_area(xmin, xmax, ymin, ymax);
  wi::igrclip(true);
  const int n = b.npts;
  // The zero level of the difference curve, taken from the profile rather than the view so that
  // zooming does not shift it. With ymin 0 and ymax 1000 it is -140, inside the margin that
  // full_range leaves below.
  const float D = b.ymin - 0.14f * (b.ymax - b.ymin);
  if (n > 0 && b.x_allocated && b.y_allocated) {
    // The accessors count from 1, so element 1 is the start of the data. The spans only refer to
    // the profile's storage.
    std::span<const float> x(&b.x(1), static_cast<size_t>(n)), y(&b.y(1), static_cast<size_t>(n));
    const pg::profile_style_type& s = p.profile_style[0];
    draw_curve(x, y, true, s.marker_colour, s.line_style, s.line_pitch, s.marker_type, s.marker_size);
    if (!mono) draw_curve(x, y, false, s.line_colour, s.line_style, s.line_pitch, s.marker_type, s.marker_size);
    if (b.ycalc_allocated) {
      std::span<const float> yc(&b.ycalc(1), static_cast<size_t>(n));
      draw_curve(x, yc, mono, p.ycalc_colour, p.ycalc_line_style, p.ycalc_pitch, p.ycalc_marker_type,
                 p.ycalc_marker_size);
      std::vector<float> d(static_cast<size_t>(n));
      // The difference is observed minus calculated, shifted by D; where both agree the curve lies
      // exactly at D.
      for (int i = 1; i <= n; ++i) d[static_cast<size_t>(i - 1)] = b.y(i) - b.ycalc(i) + D;
      draw_curve(x, d, mono, p.ydiff_colour, p.ydiff_line_style, p.ydiff_pitch, p.ydiff_marker_type,
                 p.ydiff_marker_size);
    }
  }
  // Each phase has its own row of ticks. With D = -140, phase 1 runs from -42 to -53.9 and phase 2
  // from -56 to -67.9.
  for (int k = 1; k <= a.nrefl; ++k) {
    const float xp = a.ReflXpos(k);
    if (!(xmin < xp && xp < xmax)) continue;
    const float ph = static_cast<float>(a.ReflNPhase(k) - 1);
    const float e1 = D * (0.3f + 0.1f * ph), e2 = D * (0.385f + 0.1f * ph);
    // The two ends are ordered by min and max because D may have either sign. The lower end stops
    // at ymin, and a tick wholly below the view is skipped.
    const float top = std::max(e1, e2), bottom = std::max(std::min(e1, e2), ymin);
    if (!(top > ymin)) continue;
    gr::segment(xp, bottom, xp, top, p.refl_colour, std::max(p.refl_pitch, 1));
  }
  // Painted after curves and ticks so that it covers both, and before the frame and scales so that
  // their lines stay whole.
  if (p.qv_show_exclreg) graph_qvprf_hideexclreg(xmin, ymin, xmax, ymax);
  wi::igrclip(false);
  gr::frame_rectangle(xmin, ymin, xmax, ymax, black, 1);
  gr::text_look scale;
  scale.colour = p.xscale_colour;
  scale.font = p.xscale_font;
  scale.style = p.xscale_style;
  // Graduation labels a user reads in a window a third of the screen wide.
  scale.width = 0.013;
  scale.height = 0.034;
  gr::xscale(scale);
  scale.colour = p.yscale_colour;
  gr::yscale(scale);
  // Back to whole-picture units for the texts. The frame covers 180 to 1020 by 120 to 680 there,
  // so the title at 740 lies above it, the x label at 40 below it and the y label at 40 to its
  // left.
  gr::area(0, 0, 1, 1);
  gr::units(0, 0, 1200, 800);
  gr::text_look title;
  title.colour = p.title_colour;
  title.font = p.title_font;
  title.style = p.title_style;
  title.width = 0.012;
  title.height = 0.03;
  gr::text(600, 740, rtrim(b.title), title, 'C');
  const std::string var = rtrim(b.scattering_variable);
  // An unrecognised scattering variable leaves both labels empty, and they are then not drawn.
  std::string xl, yl;
  if (var == "2theta") xl = "2Theta", yl = "Intensity (arb. units)";
  else if (var == "TOF") xl = "TOF (usec)", yl = "Intensity (arb. units)";
  else if (var == "mono") xl = "Intensity (arb. units)", yl = "Fcalc. - Fobs.";
  gr::text_look label;
  label.colour = p.xlabel_colour;
  label.width = 0.01;
  label.height = 0.025;
  if (!xl.empty()) gr::text(600, 40, xl, label, 'C');
  if (!yl.empty()) gr::text(40, 400, yl, label, 'C', 90);
  show_bitmap();
}

namespace {

// Reads file i, counted from 1, into qv and shows it at full range; a number outside the list
// changes nothing. The read is needed even just after a scan, which leaves the last file tried in
// qv.profile.
void qv_show_file(int i) {
  const int n = static_cast<int>(qv.files.size());
  if (i < 1 || i > n) return;
  qv.index = i;
  const std::string path = (std::filesystem::path(qv.dir) / qv.files[static_cast<size_t>(i - 1)]).string();
  int ierr = 1;
  std::string msg;
  tqn_format_files::read_format_prf(path, qv.profile, qv.profile_add, ierr, msg);
  // Set before the error check, so the user can still step past a file that no longer reads. For
  // file 1 of 3, previous is off and next is on.
  qvw.previous_on = i > 1;
  qvw.next_on = i < n;
  put_toolbar();
  status(path, page_label(i, n));
  if (ierr != 0) {
    // The file changed since the scan: its message, and the empty frame.
    show_error(rtrim(msg));
    qv.full = qv.view = {};
    graph_qvprf(0, 0, 0, 0);
    return;
  }
  qv.full = full_range(qv.profile);
  qv.view = qv.full;
  redraw_view();
}

// Command 40127 with a directory chosen; the file shown now.
void qv_choose_directory() {
  // Works on a copy, so cancelling the dialog leaves the loaded directory as it was.
  std::string dir = qv.dir;
  if (!wi::wselectdir(dir, "Select Directory to Search")) return;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::vector<std::string> files, bad;
  int total = 0;
  // Tested before the scan because the scan overwrites qv.profile; returning here leaves the
  // current list and picture in step.
  if (prf_names(dir).empty()) {
    show_error("No PRF file in the selected directory");
    return;
  }
  wi::wdialogload(dlg_qv_progress);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::Modeless);
  scan_directory(dir, files, bad, total, [](int done, int count) {
    // Scales to the bar's 50 steps: the first of 4 files gives 1 * 50 / 4 = 12. The max guards the
    // division against a zero count.
    wi::wdialogputprogressbar(ctl_qv_progress, done * max_qv_files / std::max(count, 1));
  });
  wi::wdialogunload(dlg_qv_progress);
  if (!bad.empty()) wi::wmessagebox(0, attention_text(bad), "Attention");
  // The model takes the new directory and list together, since qv_show_file joins the two into a
  // path.
  qv.dir = dir;
  qv.files = files;
  if (files.empty()) {
    // With loaded off, the handler ignores mouse events, so no zoom can redraw from a failed scan.
    qvw.loaded = false;
    qvw.previous_on = qvw.next_on = qvw.copy_on = false;
    put_toolbar();
    show_error("No valid PRF file in the selected directory");
    return;
  }
  qvw.loaded = true;
  qvw.copy_on = true;
  qv_show_file(1);
  mouse_messages(1);
}

// Command 40126.
void qv_copy_to_main() {
  if (!copy_allowed(rtrim(pg::plot_mode))) {
    wi::wmessagebox(0, copy_refused_text, "Warning");
    return;
  }
  int ierr = 1;
  std::string msg;
  // Checked before anything is stored, so a profile that is refused leaves the main window's
  // profiles unchanged.
  tqn_xspace::check_xspace(qv.profile, qv.profile_add, ierr, msg);
  if (ierr != 0) {
    show_error(rtrim(msg));
    return;
  }
  wi::windowselect(pg::main_window);
  if (!pg::prf_loaded) {
    const int k = tqn_oper_profiles::append_profile();
    // Slots count from 1; zero means none was added, and nothing is copied.
    if (k == 0) return;
    tqn_oper_profiles::copy_typebas(qv.profile, pg::ProfileBas(k));
    tqn_oper_profiles::copy_typeadd(qv.profile_add, pg::ProfileAdd(k));
    pg::prf_loaded = 1;
    // A plot of no profile shows the new one as a single profile.
    if (rtrim(pg::plot_mode) == "none") tqn_initialize::set_mode_single();
    tqn_graphics::plot_remake();
    return;
  }
  const int slot = pg::prf_slot;
  // The stored slot is checked against the current number of profiles before it is used as an
  // index.
  if (slot < 1 || slot > pg::NumProfiles) return;
  const std::string q = "The main window contain a PRF profile:\r\r" + rtrim(pg::ProfileBas(slot).filename) +
                        "\r\rDo you want overwrite this profile?";
  // Only answer 1 goes on to overwrite; any other answer keeps the main window's profile.
  if (wi::wmessagebox(4, q, "Warning") != 1) return;
  tqn_oper_profiles::copy_typebas(qv.profile, pg::ProfileBas(slot));
  tqn_oper_profiles::copy_typeadd(qv.profile_add, pg::ProfileAdd(slot));
  tqn_graphics::plot_remake();
}

}  // namespace

// Undoes quickview_prf: the menu entry is enabled again, the bitmap, window and handler are given
// up, and the active flag is cleared so that the window can be opened anew. The close_request
// argument tells the window's own close from the tool-bar button.
void qv_close(bool close_request) {
  wi::windowselect(pg::main_window);
  main_menu_state(cmd_quick_view, 1);
  if (pg::qvprf_bitmap) wi::wbitmapdestroy(pg::qvprf_bitmap);
  // Zero marks that there is no bitmap, the case show_bitmap and new_bitmap test for before using
  // the handle.
  pg::qvprf_bitmap = 0;
  wi::windowclosechild(pg::qvprf_window_id);
  pg::quickview_active = 0;
  qvw = qv_window_state{};
  pg::unregister_window_handler(qv_window_key);
  wi::windowselect(pg::main_window);
  // Mouse messages are turned off only after a close request with no plot in the main window; the
  // tool-bar close leaves them as they are.
  if (close_request && rtrim(pg::plot_mode) == "none")
    wi::wmessageenable(wi::MouseMoveMsgs | wi::MouseButUpMsgs | wi::MouseButDownMsgs, 0);
}

bool qv_data_position(int px, int py, float& x, float& y) {
  int w = 0, h = 0;
  client(w, h);
  // Pixel rows count downwards, so y is measured from the bottom edge. In a 400 x 300 window,
  // pixel (200, 150) gives 0.5 for both fractions, the middle of the view. The max guards against
  // a window of no size.
  const double fx = static_cast<double>(px) / std::max(w, 1), fy = static_cast<double>(h - py) / std::max(h, 1);
  x = static_cast<float>(qv.view[0] + (fx - frame_lo) / (frame_hi - frame_lo) * (qv.view[1] - qv.view[0]));
  y = static_cast<float>(qv.view[2] + (fy - frame_lo) / (frame_hi - frame_lo) * (qv.view[3] - qv.view[2]));
  // x and y are filled in even when the result is false; they then extend the scale beyond the
  // frame, and the handler uses them for band corners.
  return frame_lo < fx && fx < frame_hi && frame_lo < fy && fy < frame_hi;
}

namespace {

// Takes the event from the shared event_kind and event_msg. Close, expose and tool-bar commands
// work at any time; mouse events pass the loaded test first, as a position has no meaning without
// a profile's range.
void ihand_winqvprf() {
  const int kind = pg::event_kind;
  const wi::win_message& m = pg::event_msg;
  if (kind == wi::CloseRequest) return qv_close(true);
  if (kind == wi::Expose) return show_bitmap();
  if (kind == wi::MenuSelect) {
    switch (m.value1) {
      case cmd_qv_directory: return qv_choose_directory();
      // The flag is tested here as well as shown on the button, so a command that arrives while
      // its button is disabled does nothing.
      case cmd_qv_previous: if (qvw.previous_on) qv_show_file(qv.index - 1); return;
      case cmd_qv_next: if (qvw.next_on) qv_show_file(qv.index + 1); return;
      case cmd_qv_copy: if (qvw.copy_on) qv_copy_to_main(); return;
      case cmd_qv_close: return qv_close(false);
      default: return;
    }
  }
  if (!qvw.loaded) return;
  float x = 0, y = 0;
  const bool inside = qv_data_position(m.x, m.y, x, y);
  if (kind == wi::MouseButDown && m.value1 == left_button) {
    qvw.band = true;
    qvw.band_x0 = qvw.band_x1 = x;
    qvw.band_y0 = qvw.band_y1 = y;
    draw_band();
  } else if (kind == wi::MouseButDown && m.value1 == right_button) {
    // A right click also drops a band in progress, so the later button release does not zoom.
    qvw.band = false;
    qv.view = qv.full;
    redraw_view();
  } else if (kind == wi::MouseMove) {
    if (inside) {
      // A value too wide for its field keeps its digits rather than asterisks.
      const auto shown = [](float v, const char* fmt, const char* wide) {
        // Fortran output fills a field with asterisks when the number does not fit: 12345678.5
        // needs 11 characters in f10.2, so it is written again in f60.2 and trimmed to
        // 12345678.50.
        const std::string t = rtrim(crystlib::fortran_format::write(fmt, {v}));
        return t.find('*') == std::string::npos ? t : crystlib::trim(crystlib::fortran_format::write(wide, {v}));
      };
      status("X= " + shown(x, "(f10.2)", "(f60.2)"), "Y= " + shown(y, "(f12.1)", "(f60.1)"));
    } else {
      status(" ", " ");
    }
    if (qvw.band) {
      qvw.band_x1 = x;
      qvw.band_y1 = y;
      draw_band();
    }
  } else if (kind == wi::MouseButUp && qvw.band) {
    qvw.band = false;
    qvw.band_x1 = x;
    qvw.band_y1 = y;
    // A drag of 0.02 or less in x leaves the view as it was. The redraw still runs, as it is what
    // removes the band from the window.
    qv.view = zoom_range(qvw.band_x0, qvw.band_y0, qvw.band_x1, qvw.band_y1, qv.view);
    redraw_view();
  }
}

}  // namespace

}  // namespace tarquilgl::tqn_win_qvprf
