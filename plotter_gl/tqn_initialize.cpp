// Start-up configuration, suite environment, state reset, display modes and
// default preferences of the newer plotter.
#include <algorithm>
#include "plotter_gl/tqn_initialize.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "crystlib/ftext.h"
#include "platform/winteracter/io_messages_kit.h"
#include "crystlib/program_stop.h"
#include "plotter_gl/tqn_fieldmenu_defs.h"
#include "plotter_gl/tqn_oper_profiles.h"
#include "plotter_gl/tqn_param_global.h"
#include "platform/os/os.h"
#include "platform/winteracter/winteracter.h"

namespace tarquilgl::tqn_initialize {

namespace pg = tqn_param_global;
namespace fm = tqn_fieldmenu_defs;
namespace wi = winteracter;
namespace msg = crystlib::io_messages;
using crystlib::cut;
using crystlib::rtrim;
using platform::kit::rgb;

namespace {

// An empty value counts as no value: with VISUAL empty and EDITOR set to "vi" the result is "vi".
// The fallback is used when both are empty.
std::string env_or(const char* a, const char* b, const char* fallback) {
  std::string v = platform::os::get_env(a);
  if (v.empty()) v = platform::os::get_env(b);
  return v.empty() ? fallback : v;
}

// The kit reports a Unix system as 3; the plotter's kinds are 4 (Unix-like) and 6 (Windows).
int operating_system_kind() {
  // Only 3 is translated. Any other kind passes through unchanged, and configure_for_os refuses
  // whatever is neither 4 nor 6.
  const int k = wi::infoopsystem();
  return k == 3 ? 4 : k;
}

}  // namespace

namespace {

// The values that depend on the operating system, one column per system.
struct system_column {
  const char* dir_sep;
  const char* text_editor;  // nullptr: the user's editor ($VISUAL, $EDITOR) or the desktop's opener
  const char *web_browser, *pdf_reader, *file_explorer, *console_program;
  const char *engine, *editor, *viewer, *bond, *repr, *fourier, *indexing;
};
// The columns are filled by position and all members have the same type, so an entry out of order
// would still compile and start the wrong program. Only text_editor may be nullptr, as
// configure_for_os tests that one alone and copies the others as they stand.
constexpr system_column unix_like = {"/",        nullptr,   "xdg-open", "xdg-open", "xdg-open",
                                     "x-terminal-emulator", "tessicon", "scrivel",  "vistrelle",
                                     "fglisk",   "gmodarix", "mapelle",  "vantrelix"};
constexpr system_column windows = {"\\",          "notepad.exe",  "C:\\Program Files\\Internet Explorer\\iexplore.exe",
                                   "",             "explorer.exe", "cmd.exe",
                                   "tessiwin.exe", "scrivel.exe",  "vistrelle.exe",
                                   "fglisk.exe",   "gmodarix.exe", "mapelle.exe",
                                   "vantrelix.exe"};

}  // namespace

void configure_for_os(int kind) {
  // Checked before any global is written, so an unknown system stops the program with the settings
  // untouched.
  if (kind != 4 && kind != 6) {
    msg::error_message("Fault: Unknown Operating System");
    throw crystlib::program_stop("Fault: Unknown Operating System");
  }
  pg::os_kind = kind;
  const system_column& c = kind == 4 ? unix_like : windows;
  pg::dir_sep = c.dir_sep;
  pg::end_of_line = "\r\n";
  // Where the column names no editor, $VISUAL comes before $EDITOR and the desktop's opener is the
  // last resort, cut to 200 characters.
  pg::preferences.text_editor = c.text_editor ? c.text_editor : cut(env_or("VISUAL", "EDITOR", "xdg-open"), 200);
  pg::preferences.web_browser = c.web_browser;
  pg::preferences.pdf_reader = c.pdf_reader;
  pg::preferences.cif_viewer.clear();
  pg::preferences.ps_viewer.clear();
  pg::file_explorer = c.file_explorer;
  pg::console_program = c.console_program;
  pg::engine_program = c.engine;
  pg::editor_program = c.editor;
  pg::viewer_program = c.viewer;
  pg::bond_program = c.bond;
  pg::repr_program = c.repr;
  pg::fourier_program = c.fourier;
  pg::indexing_program = c.indexing;
}

void init_configure() {
  // Comes ahead of configure_for_os, which may already have an error message to show.
  msg::use_kit_messages();
  pg::program_name = "tarquilgl";
  pg::program_version = "Version: 0.36b";
  pg::program_date = "February - 2006";
  pg::about_line1 = "a Powder Diffraction graphic tool";
  pg::about_line2 = "for Windows, Linux and MacOS";
  // The suite's README among the run-time data (share/tessival of an
  // installed copy): a bare name would be looked for in whatever folder the
  // user is in.
  pg::home_page_url = platform::os::data_path("README.md");
  if (pg::home_page_url.empty()) pg::home_page_url = "README.md";
  pg::refl_window_open = false;
  // Sets pg::dir_sep, which init_tessivalenv needs for building its path, so this function has to
  // run before that one.
  configure_for_os(operating_system_kind());
  pg::start_dir = cut(wi::iosdirname(), 250);
  pg::current_dir = pg::start_dir;
  // tqgraph, the digit before the version's point and the two after it.
  const size_t dot = pg::program_version.find('.');
  // The name below needs one character before the point and two after it. A point at index 0 would
  // make dot - 1 wrap round to a huge value, and a text ending too soon would give a shortened
  // file name.
  if (dot == std::string::npos || dot == 0 || dot + 2 >= pg::program_version.size())
    throw crystlib::program_stop("The program version holds no point: " + pg::program_version);
  // For "Version: 0.36b" the point is at index 10, so "0" and "36" are taken and the name is
  // "tqgraph036.set"; the letter plays no part. A new version number therefore means a new
  // settings file.
  pg::settings_file_name = "tqgraph" + pg::program_version.substr(dot - 1, 1) + pg::program_version.substr(dot + 1, 2) + ".set";
  pg::recent_list_name = "tarquil.mlf";
  pg::recent_files.fill("-");
}

void init_tessivalenv() {
  // A reference to the stored preference: each assignment below, the final clear included, changes
  // the preference itself.
  std::string& suite = pg::preferences.suite_dir;
  // A suite folder that is already set and exists is kept, and the environment is not looked at.
  if (suite.empty() || !wi::iosdirexists(suite)) {
    suite = cut(platform::os::get_env("TESSIVAL"), 512);
    // Without the variable the suite's folder is the configuration folder of
    // every program's one rule, where the windowed engine keeps tessival.dir
    // (a fresh start warned every time); a variable naming no folder still
    // warns.
    if (rtrim(suite).empty()) suite = cut(platform::os::config_directory(), 512);
    // Reached with the folder from the variable or with the configuration folder. If neither
    // exists the user is warned and the preference emptied, which ends the function after the two
    // file names are cleared.
    if (suite.empty() || !wi::iosdirexists(suite)) {
      wi::wmessagebox(0, "Tessival path not found...", "Warning");
      suite.clear();
    }
  }
  // Cleared before the early returns, so a missing or short tessival.dir leaves no file names from
  // an earlier call.
  pg::pcr_file.clear();
  pg::data_file.clear();
  if (suite.empty()) return;
  // Removes one trailing separator, so that "/home/u/" gives "/home/u/tessival.dir" without a
  // doubled one. The size test keeps a bare "/" from becoming an empty folder.
  if (suite.size() > 1 && suite.substr(suite.size() - pg::dir_sep.size()) == pg::dir_sep)
    suite.erase(suite.size() - pg::dir_sep.size());
  const std::string path = rtrim(suite) + pg::dir_sep + "tessival.dir";
  std::error_code ec;
  // The error_code form reports trouble as "not a file" instead of throwing. A missing file is
  // normal and passes silently; only one that exists but will not open brings a message.
  if (!std::filesystem::is_regular_file(path, ec)) return;
  std::ifstream in(path);
  if (!in) {
    msg::error_message("The file: tessival.dir, cannot be opened!");
    return;
  }
  std::string line1, line2;
  // Both lines are required. With fewer than two, the function leaves pcr_file and data_file
  // empty.
  const bool ok = static_cast<bool>(std::getline(in, line1)) && static_cast<bool>(std::getline(in, line2));
  if (!ok) return;
  // A file with Windows line ends read on a Unix system keeps the carriage return, which would
  // otherwise end up inside the joined path.
  for (std::string* l : {&line1, &line2})
    if (!l->empty() && l->back() == '\r') l->pop_back();
  line1 = cut(line1, 512);
  // A second line holding a separator is taken as a path of its own; otherwise it is appended to
  // the first. The join adds no separator: "/data/" and "run1" give "/data/run1", so the first
  // line has to end with one.
  line2 = cut(line2, 132);
  // A path written on either system may carry either separator.
  if (line2.find_first_of("/\\") != std::string::npos) pg::pcr_file = cut(line2, 512);
  else pg::pcr_file = cut(line1 + line2, 512);
}

// ---- State reset and display modes ----

void init_prof_fitting() {
  pg::pfit_left = {};
  pg::pfit_right = {};
  pg::pfit_peaks.fill(pg::pfit_peak{});
}

void init_val() {
  pg::NumProfiles = 0;
  // Profiles are numbered from 1. Every slot is flushed up to max_profiles, as NumProfiles is
  // already 0 and no longer tells which ones were in use.
  for (int k = 1; k <= pg::max_profiles; ++k) {
    tqn_oper_profiles::flush_typebas(pg::ProfileBas(k));
    tqn_oper_profiles::flush_typeadd(pg::ProfileAdd(k));
  }
  pg::prf_loaded = 0;
  pg::prf_slot = 0;
  pg::profile_shown = 1;
  pg::show_ycalc = pg::show_difference = pg::show_reflections = 1;
  pg::show_target = 0;
  wi::wmenucheck(fm::cmd_view_target, 0);
  wi::wstatusbarstring(3, "");
  wi::wstatusbarstring(4, "");
  pg::shift_step_x = pg::shift_step_y = 0.0f;
  pg::quickview_active = 0;
  pg::preferences.qv_show_exclreg = true;
  pg::hklgen_count = 0;
  // The flag guards the unload, which is only for a loaded dialog, and is cleared with it so that
  // open_hklgen loads the window afresh next time.
  if (pg::hkl_window_open) {
    wi::wdialogunload(pg::hklgen_dialog);
    pg::hkl_window_open = false;
  }
  if (pg::refl_window_open) {
    wi::wdialogunload(pg::refl_dialog);
    pg::refl_window_open = false;
  }
}

namespace {

// The index found here picks the letter in each row of fm::menu_states, so a mode must be spelled
// exactly as in fm::mode_names.
int mode_column(std::string_view mode) {
  for (int i = 0; i < 7; ++i)
    if (fm::mode_names[i] == mode) return i;
  return -1;
}

// The mode text, mouse mode, status bar, cursor and mouse messages of every state.
void common_steps(const char* mode) {
  // The mode text is set first because the status bar and the test for "none" below read it back.
  pg::plot_mode = mode;
  pg::mouse_mode = 0;
  // Selects the main window, so that the status bar, cursor and message calls here, and the menu
  // calls that follow in apply_menu_states, act on it.
  wi::windowselect(0);
  wi::wstatusbarstring(fm::status_parts, pg::plot_mode);
  wi::wcursorshape(0);
  // Without a plot, button presses and moves are of no use and are switched off. Button releases
  // are off in every mode at this point.
  const bool none = pg::plot_mode == "none";
  wi::wmessageenable(wi::MouseButDownMsgs, none ? 0 : 1);
  wi::wmessageenable(wi::MouseButUpMsgs, 0);
  wi::wmessageenable(wi::MouseMoveMsgs, none ? 0 : 1);
}

// Whether a command has a button on the tool bar of the window the state
// calls act on, as the bar is now (the 3-D model empties and refills the bar
// itself, and a new session starts with its own window's bar: a copy of what
// was last put there went stale).
bool on_shown_bar(int command) {
  // A current window of 0 stands for the main window, which is looked up by its own handle.
  const int current = wi::current_window();
  const platform::kit::window* w = platform::kit::find(current ? current : platform::kit::kit().main_window);
  if (!w) return false;
  return std::any_of(w->toolbar.begin(), w->toolbar.end(),
                     [command](const platform::kit::toolbar_button& b) { return b.style != 1 && b.id == command; });
}

void apply_menu_states(std::string_view mode) {
  const int c = mode_column(mode);
  for (const fm::menu_state_row& r : fm::menu_states) {
    // Each row has one letter per mode: the mode at index 2 reads the third letter. 'o' enables
    // the command, 'g' greys it, and any other letter leaves its state as it is.
    const char s = r.states[c];
    if (s != 'o' && s != 'g') continue;
    // A tool-bar button only is set on the bar that shows it; while no bar
    // shows it its state means nothing.
    if (fm::toolbar_only(r.command) && !on_shown_bar(r.command)) continue;
    wi::wmenusetstate(r.command, s == 'o' ? 1 : 0);
  }
}

// Resource 0 gives an empty button list, which clears the slot.
void toolbar(int slot, int resource) {
  wi::wmenutoolbar(slot, resource ? fm::toolbar_buttons(resource) : std::vector<platform::kit::toolbar_button>{});
}

void graph_mode(const char* mode) {
  toolbar(1, fm::toolbar_multi);
  toolbar(4, 0);
  common_steps(mode);
  apply_menu_states(mode);
}

}  // namespace

void set_mode_none() {
  // Has to come first: it sets the mode text to "calculation" and changes menu states, which the
  // "none" steps at the end then overwrite.
  set_mode_calculation(0);
  pg::NumProfiles = 0;
  pg::prf_loaded = 0;
  pg::prf_slot = 0;
  pg::xspace_mixed = 0;
  pg::xspace = "----";
  pg::xaxis_title.clear();
  pg::yaxis_title.clear();
  // The bars are exchanged before apply_menu_states, because on_shown_bar looks at the buttons
  // present at that moment.
  toolbar(1, fm::toolbar_none);
  toolbar(4, 0);
  common_steps("none");
  apply_menu_states("none");
}

void set_mode_single() {
  // The bars are refilled only when coming from another mode. The test must stand before
  // common_steps, which overwrites the mode text.
  if (rtrim(pg::plot_mode) != "single") {
    toolbar(1, fm::toolbar_single);
    toolbar(4, fm::toolbar_tools);
  }
  common_steps("single");
  apply_menu_states("single");
  // Runs on each call, even when the mode was already "single", so peak-fitting marks do not
  // survive a return to this mode. set_mode_multi leaves them alone.
  init_prof_fitting();
}

void set_mode_multi() {
  if (rtrim(pg::plot_mode) != "multi") {
    toolbar(1, fm::toolbar_multi);
    toolbar(4, fm::toolbar_tools);
  }
  common_steps("multi");
  apply_menu_states("multi");
}

void set_mode_graph2dcontour() { graph_mode("graph2dcontour"); }
void set_mode_graph3d() { graph_mode("graph3d"); }
void set_mode_graph3dsurf() { graph_mode("graph3dsurf"); }

// All calculation commands are switched off and then those of the given kind on, so nothing is
// left over from the previous kind. HKL Gen uses kind 4 and goes back to 0 on closing. The mode
// text becomes "calculation" even for 0, so a caller that ends a calculation must set the next
// mode itself.
void set_mode_calculation(int kind) {
  for (int c : fm::calc_commands) wi::wmenusetstate(c, 0);
  pg::calc_mode = kind;
  for (int c : fm::calc_enabled(kind)) wi::wmenusetstate(c, 1);
  common_steps("calculation");
  apply_menu_states("calculation");
}

// ---- Preferences ----

void preferences_default() {
  // Works in place on the global record. Members not named here, such as suite_dir and the program
  // paths from configure_for_os, keep their values.
  pg::preferences_type& p = pg::preferences;
  p.always_save_context = false;
  p.use_internal_editor = true;
  static constexpr int six[6] = {rgb(255, 0, 0),   rgb(0, 0, 255),   rgb(255, 255, 0),
                                 rgb(0, 255, 0),   rgb(255, 0, 255), rgb(0, 255, 255)};
  for (int s = 0; s < 12; ++s) {
    pg::profile_style_type& st = p.profile_style[static_cast<size_t>(s)];
    // Twelve styles share six colours, so they repeat after six: style 7 gets six[1], the same
    // blue as style 1.
    st.line_colour = six[s % 6];
    st.line_style = 0;
    st.line_pitch = 1;
    st.marker_colour = st.line_colour;
    st.marker_type = 2;
    st.marker_size = 5;
    st.match_colour = true;
  }
  p.title_single.clear();
  p.title_multi = "Plot multi file";
  p.frame_background = rgb(150, 200, 150);
  p.frame_foreground = rgb(235, 235, 235);
  p.title_colour = rgb(128, 0, 64), p.title_position = 3, p.title_font = 1, p.title_style = 1, p.title_size = 20;
  p.xlabel_colour = rgb(0, 64, 128), p.xlabel_position = 3, p.xlabel_font = 1, p.xlabel_style = 1, p.xlabel_size = 15;
  p.ylabel_colour = rgb(0, 64, 128), p.ylabel_position = 7, p.ylabel_font = 1, p.ylabel_style = 1, p.ylabel_size = 15;
  p.legend_position = 3, p.legend_font = 1, p.legend_style = 1, p.legend_size = 10;
  p.xscale_colour = 0, p.xscale_format = 0, p.xscale_font = 1, p.xscale_style = 1, p.xscale_size = 12;
  p.yscale_colour = 0, p.yscale_format = 0, p.yscale_font = 1, p.yscale_style = 1, p.yscale_size = 12;
  p.ycalc_colour = 0, p.ycalc_line_style = 0, p.ycalc_pitch = 1, p.ycalc_marker_type = 2, p.ycalc_marker_size = 5;
  p.ydiff_colour = rgb(0, 0, 255), p.ydiff_line_style = 0, p.ydiff_pitch = 1, p.ydiff_marker_type = 2,
  p.ydiff_marker_size = 5;
  p.refl_colour = rgb(0, 128, 0), p.refl_pitch = 1;
  p.refl_live_mode = false;
  p.exclreg_colour = rgb(192, 192, 192);
  p.exclreg_show = true;
  p.exclreg_ignore_sides = false;
  p.exclreg_match_colour = true;
  p.hide_negative = true;
  p.contour_title = "Plot 2D contour multi file";
  p.contour_background = rgb(214, 214, 214), p.contour_foreground = rgb(255, 255, 202);
  p.contour_zmin_colour = rgb(50, 50, 235), p.contour_zmax_colour = rgb(235, 50, 50);
  p.contour_type = 1, p.contour_levels = 8, p.contour_granularity = 30;
  // Twenty colours are given although contour_levels starts at 8; the last four repeat the four
  // before them.
  p.contour_level_colour = {rgb(255, 255, 192), rgb(255, 255, 0), rgb(192, 255, 0), rgb(0, 255, 0),
                            rgb(0, 128, 128),   rgb(0, 0, 255),   rgb(128, 0, 128), rgb(255, 0, 0),
                            rgb(200, 193, 255), rgb(0, 169, 255), rgb(0, 0, 255),   rgb(100, 0, 115),
                            rgb(170, 0, 153),   rgb(255, 0, 137), rgb(100, 0, 115), rgb(255, 0, 0),
                            rgb(170, 0, 153),   rgb(255, 0, 137), rgb(100, 0, 115), rgb(255, 0, 0)};
  p.graph3d_title = "Plot 3D multi file";
  p.graph3d_background = rgb(220, 200, 253);
  p.surf_title = "Plot 3D surface multi file";
  p.surf_background = rgb(193, 193, 132), p.surf_lattice = rgb(198, 255, 198);
  p.surf_zmin_colour = rgb(128, 0, 0), p.surf_zmax_colour = rgb(255, 255, 0);
  p.surf_type = 1;
  p.qv_background = rgb(164, 202, 246), p.qv_foreground = rgb(255, 255, 255);
  // init_val sets this one back to true as well, so a user's choice lasts only until the next
  // state reset.
  p.qv_show_exclreg = true;
  p.qv_exclreg_colour = rgb(192, 192, 192);
}

}  // namespace tarquilgl::tqn_initialize
