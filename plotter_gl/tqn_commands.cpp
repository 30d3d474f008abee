// The root window's command table and the menu bar built from it.
#include "plotter_gl/tqn_commands.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "crystlib/ftext.h"
#include "crystlib/otl_io_mess.h"
#include "plotter_gl/tqn_3dmodel.h"
#include "plotter_gl/tqn_fieldmenu_defs.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_hardcopy.h"
#include "plotter_gl/tqn_hklgen.h"
#include "plotter_gl/tqn_initialize.h"
#include "plotter_gl/tqn_io_files.h"
#include "plotter_gl/tqn_mouse.h"
#include "plotter_gl/tqn_oper_profiles.h"
#include "plotter_gl/tqn_param_global.h"
#include "plotter_gl/tqn_point_files.h"
#include "plotter_gl/tqn_preferences.h"
#include "plotter_gl/tqn_quick_view.h"
#include "plotter_gl/tqn_tools_dialogs.h"
#include "plotter_gl/tqn_win_root.h"
#include "plotter_gl/tqn_xspace.h"
#include "platform/os/os.h"
#include "platform/os/command_words.h"
#include "platform/winteracter/winteracter.h"

namespace tarquilgl::tqn_commands {

namespace pg = tqn_param_global;
namespace gr = tqn_graphics;
namespace ti = tqn_initialize;
namespace io = tqn_io_files;
namespace ms = tqn_mousebehavior;
namespace wi = winteracter;
namespace kit = platform::kit;
namespace fs = std::filesystem;
using crystlib::rtrim;
using crystlib::trim;

namespace {

constexpr char CR = '\r';

void show_error(const std::string& m) { crystlib::io_messages::error_message(rtrim(m)); }

// A routine's flag and message: a cancelled dialog is silent, any other
// failure shown. True on success.
bool report(int flag, const std::string& message) {
  if (flag != 0 && trim(message) != "Cancelled" && !trim(message).empty()) show_error(message);
  return flag == 0;
}

void rebuild() { gr::plot_remake(); }
void redraw() { gr::plot_redraw(); }

// ---- File menu ----
// The loaders of the File menu and the recent files, then a rebuild.
template <int N>
void file_then_rebuild() {
  io::file_menu_command(N);
  rebuild();
}
void save_buffer() { io::save_buf_file(); }
void export_graphic() { tqn_hardcopy::exporttofile(); }
void print_graphic() { tqn_hardcopy::print_graph(); }
void quick_view() {
  wi::wmenusetstate(40030, 0);
  tqn_win_qvprf::quickview_prf();
  pg::quickview_active = 1;
}
void reset_program() {
  ti::init_val();
  ti::set_mode_none();
  gr::plot_graphinit();
}

// ---- Plot menu ----
void focus() {
  gr::calcfocus();
  redraw();
}
void view_target() {
  pg::show_target = pg::show_target ? 0 : 1;
  wi::wmenucheck(tqn_fieldmenu_defs::cmd_view_target, pg::show_target);
  redraw();
}
void graph_2d() {
  ti::set_mode_multi();
  gr::plot_graph2d(pg::NumProfiles, pg::xplot_min, pg::xplot_max, pg::yplot_min, pg::yplot_max);
}
// Status parts 3 and 4: the rotation and elevation of the 3D views (F8.2).
void show_view_angles() {
  auto f82 = [](float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%8.2f", static_cast<double>(v));
    return rtrim(std::string(b));
  };
  wi::wstatusbarstring(3, " Rotation : " + f82(pg::view_rotation));
  wi::wstatusbarstring(4, " Elevation : " + f82(pg::view_elevation));
}
void graph_3d() {
  ti::set_mode_graph3d();
  pg::view_rotation = 0.0f;
  pg::view_elevation = 22.0f;
  gr::plot_data_3d(pg::NumProfiles, pg::xplot_min, pg::xplot_max, pg::ydata_min, pg::ydata_max, pg::view_rotation,
                   pg::view_elevation);
  show_view_angles();
}
// The z matrix of profiles first to last over the shown x range; its
// failure is shown after "ERROR: ".
bool zmatrix_of(int first, int last) {
  int err = 0;
  std::string m;
  gr::prep_zmatrix(pg::xplot_min, pg::xplot_max, first, last, err, m);
  if (err != 0) show_error("ERROR: " + rtrim(m));
  return err == 0;
}
void graph_contour() {
  if (!zmatrix_of(pg::contour_first, pg::contour_last)) return;
  ti::set_mode_graph2dcontour();
  gr::plot_graph2dcontour(pg::NumProfiles, pg::xplot_min, pg::xplot_max, pg::contour_first, pg::contour_last);
}
void graph_surface() {
  if (!zmatrix_of(1, pg::NumProfiles)) return;
  ti::set_mode_graph3dsurf();
  pg::view_rotation = 0.0f;
  pg::view_elevation = 22.0f;
  gr::plot_graph3dsurf(pg::view_rotation, pg::view_elevation);
  show_view_angles();
}
void opengl_model() {
  if (zmatrix_of(1, pg::NumProfiles)) tqn_3dmodel::model3d_main();
}

// ---- Profiles and options menus: the tool dialogs ----
template <int N>
void tool() {
  tqn_dialogs::tools_command(N);
}
void copy_profile() {
  namespace op = tqn_oper_profiles;
  if (pg::NumProfiles >= pg::max_profiles) {
    show_error(op::max_profiles_message);
    return;
  }
  const int n = pg::NumProfiles + 1;
  op::flush_typebas(pg::ProfileBas(n));
  op::flush_typeadd(pg::ProfileAdd(n));
  op::copy_typebas(pg::ProfileBas(1), pg::ProfileBas(n));
  op::copy_typeadd(pg::ProfileAdd(1), pg::ProfileAdd(n));
  pg::ProfileBas(n).title = crystlib::cut("Copy of " + rtrim(pg::ProfileAdd(1).filename), 80);
  pg::ProfileAdd(n).source_kind = "COPY";
  pg::NumProfiles = n;
  rebuild();
}
void select_excluded_regions() {
  pg::mouse_mode = 2;
  wi::wmenusetstate(40110, 0);
}
void preferences() { tqn_preferences::change_preferences(); }

// ---- X space menu ----
void convert_to(const char* target, bool mixed_check) {
  if (mixed_check && pg::xspace_mixed) {
    show_error(std::string("Profiles with diferent scat_var were loaded.") + CR +
               "Unable to converter xspace to scar_var of origin.");
    return;
  }
  int err = 0;
  std::string m;
  tqn_xspace::convert_allxspaceto(target, err, m);
  if (err != 0) show_error(m);
  rebuild();
}
void to_2theta() { convert_to("2theta", true); }
void to_tof() { convert_to("TOF", true); }
void to_dspace() { convert_to("d-space", false); }
void to_qspace() { convert_to("q-space", false); }
void to_sspace() { convert_to("s-space", false); }
void change_lambda() {
  int cancelled = 0;
  tqn_xspace::change_alllambda(cancelled);
}
void change_dtt() {
  int cancelled = 0;
  tqn_xspace::change_alldtt1dtt2(cancelled);
}

// ---- Calculations menu ----
// Leaves a calculation mode for the single mode.
void calculation_off() {
  ti::set_mode_calculation(0);
  ti::set_mode_single();
}
void pfit_enable() {
  ti::init_prof_fitting();
  ti::set_mode_calculation(1);
  redraw();
}
void pfit_disable() {
  calculation_off();
  redraw();
}
void pfit_clear() {
  ti::init_prof_fitting();
  redraw();
}
// Enters the peak (kind 2) or background (kind 3) points mode.
void points_enable(int kind, int& insert, int& erase, const char* status) {
  erase = 0;
  insert = 0;
  ti::set_mode_calculation(kind);
  wi::wstatusbarstring(1, status);
  redraw();
}
void points_disable() {
  calculation_off();
  wi::wcursorshape(0);
  wi::wstatusbarstring(1, " ");
  redraw();
}
void points_switch(int& insert, int& erase, bool inserting, const char* status) {
  erase = inserting ? 0 : 1;
  insert = inserting ? 1 : 0;
  wi::wcursorshape(3);
  wi::wstatusbarstring(1, status);
}
void peaks_enable() { points_enable(2, ms::peak_insert, ms::peak_delete, "Peaks allocation: "); }
void peaks_clear() {
  pg::peak_count = 0;
  redraw();
}
void peak_insert() { points_switch(ms::peak_insert, ms::peak_delete, true, "Peaks allocation: Insert peak"); }
void peak_delete() { points_switch(ms::peak_insert, ms::peak_delete, false, "Peaks allocation: Delete peak"); }
void save_peaks_free() {
  int flag = 1;
  std::string m;
  tqn_point_files::save_peaks_file("FreeFormat", flag, m);
  report(flag, m);
}
std::string suite_program(std::string_view name);
bool start_program(const std::vector<std::string>& argv, bool wait);

void save_peaks_vantrel() {
  int flag = 1;
  std::string m, written;
  tqn_point_files::save_peaks_file("VantrelFormat", flag, m, &written);
  if (!report(flag, m)) return;
  // Yes/No, stop icon, No preselected.
  if (wi::wmessagebox(4 + 16 + 256, "Do you want to run VANTREL04?", "Running VANTREL04") != 1) return;
  start_program(command_with_file({suite_program(trim(pg::indexing_program))}, written), true);
}
void back_enable() { points_enable(3, ms::back_insert, ms::back_delete, "Background allocation: "); }
void back_clear() {
  pg::back_count = 0;
  redraw();
}
void back_insert() { points_switch(ms::back_insert, ms::back_delete, true, "Background allocation: Insert point"); }
void back_delete() { points_switch(ms::back_insert, ms::back_delete, false, "Background allocation: Delete point"); }
void save_background() {
  int flag = 1;
  std::string m;
  tqn_point_files::save_background_file(flag, m);
  report(flag, m);
}

// ---- Ext. Applications menu and its tool-bar buttons ----
void console() { start_program(program_words(pg::console_program), false); }
void explorer() { start_program(program_words(pg::file_explorer), false); }
void open_editor_window(const std::string& file);

void text_editor() {
  if (pg::preferences.use_internal_editor) open_editor_window("");
  else start_program(program_words(pg::preferences.text_editor), false);
}
void edit_pcr() {
  if (pg::preferences.use_internal_editor) open_editor_window(trim(pg::pcr_file));
  else start_program(command_with_file(program_words(pg::preferences.text_editor), pg::pcr_file), false);
}
void run_tessival() {
  // The run's profile becomes slot 1: the profiles loaded before are dropped.
  ti::set_mode_none();
  tqn_dialogs::tools_command(40135);
}
void run_suite_program(const std::string& program, const std::string& file) {
  const std::string name = trim(program);
  const std::string path = suite_program(name);
  // The programs outside the suite that the menu names: one installed is
  // started; without it the suite's console program doing its job runs in
  // a terminal window, or the message says where the program is looked for.
  const std::optional<std::string> stand_in = platform::os::stand_in_for(name);
  if (stand_in && path == name && platform::os::find_program(name).empty()) {
    if (stand_in->empty()) {
      show_error(platform::os::outside_program_message(
          name, "in the suite directory (Path Tessival in the preferences), then beside tarquilgl and on PATH"));
      return;
    }
    std::string why;
    const std::vector<std::string> argv = platform::os::terminal_command(*stand_in, command_with_file({}, file), &why);
    if (argv.empty()) {
      show_error("The program " + *stand_in + " (in place of " + name + ") could not be started: " + why);
      return;
    }
    start_program(argv, false);
    return;
  }
  start_program(command_with_file({path}, file), false);
}
void run_scrivel() { run_suite_program(pg::editor_program, pg::pcr_file); }
void run_bond() { run_suite_program(pg::bond_program, companion_file(".ocf")); }
void run_repr() { run_suite_program(pg::repr_program, ""); }
void run_fourier() { run_suite_program(pg::fourier_program, companion_file(".inp")); }
void run_viewer() { run_suite_program(pg::viewer_program, companion_file("1.tvs")); }
void run_indexing() {
  std::string name;
  // The indexer reads its input whatever the extension: the ".vti04" file
  // this plotter writes and its own ".vti".
  if (!wi::wselectfile("Select VANTREL04 file (*.vti, *.vti04)|*.vti;*.vti04|", name, "Run VANTREL04 program")) return;
  run_suite_program(pg::indexing_program, name);
}
void hkl_generation() { tqn_win_hklgen::open_hklgen(); }

// ---- Help menu ----
// A document of the suite: in the docs folder of the suite folder of the
// preferences when it is there, else among the run-time data of the build
// or installed tree; a message names it when neither holds it.
void document(const std::string& program, const char* name) {
  const std::string own = rtrim(pg::preferences.suite_dir) + pg::dir_sep + "docs" + pg::dir_sep + name;
  const std::string path = platform::os::file_exists(own) ? own : platform::os::data_path(std::string("docs/") + name);
  if (path.empty()) {
    show_error(std::string("The document docs/") + name + " is not installed");
    return;
  }
  start_program(command_with_file(program_words(program), path), false);
}
// Each Help entry opens the shipped guide it stands for: the engine's guide
// as text, PDF or HTML, the viewer's guide, the release notes.
void doc_guide() { document(pg::preferences.text_editor, "tessicon.txt"); }
void doc_manual_pdf() { document(pg::preferences.pdf_reader, "tessicon.pdf"); }
void doc_manual_html() { document(pg::preferences.web_browser, "tessicon.html"); }
void doc_viewer_guide() { document(pg::preferences.pdf_reader, "vistrelle.pdf"); }
void doc_news_text() { document(pg::preferences.text_editor, "news.txt"); }
void doc_news_html() { document(pg::preferences.web_browser, "news.html"); }
void doc_own_news() { document(pg::preferences.web_browser, "news.html"); }
void web_site() { start_program(command_with_file(program_words(pg::preferences.web_browser), pg::home_page_url), false); }

// ---- Tool-bar buttons of the plot ----
void drag_on() {
  wi::wcursorshape(6);
  wi::wmenusetstate(40113, 1);
  wi::wmenusetstate(40105, 0);
  pg::mouse_mode = 1;
}
void drag_off() {
  wi::wcursorshape(0);
  wi::wmenusetstate(40113, 0);
  wi::wmenusetstate(40105, 1);
  pg::mouse_mode = 0;
}
float width_shown() { return pg::xplot_max - pg::xplot_min; }
void all_left() {
  const float w = width_shown();
  pg::xplot_min = pg::xdata_min;
  pg::xplot_max = pg::xdata_min + w;
  redraw();
}
void all_right() {
  const float w = width_shown();
  pg::xplot_max = pg::xdata_max;
  pg::xplot_min = pg::xdata_max - w;
  redraw();
}
void shift_x(float fraction) {
  const float d = fraction * width_shown();
  pg::xplot_min += d;
  pg::xplot_max += d;
  redraw();
}
void step_left() { shift_x(-0.1f); }
void step_right() { shift_x(0.1f); }
void widen_x(float fraction) {
  const float d = fraction * width_shown();
  pg::xplot_min -= d;
  pg::xplot_max += d;
  redraw();
}
void contract_graph() { widen_x(0.05f); }
void expand_graph() { widen_x(-0.05f); }
void shift_y(float fraction) {
  const float e = fraction * (pg::yplot_max - pg::yplot_min);
  pg::yplot_min += e;
  pg::yplot_max += e;
  redraw();
}
void go_up() { shift_y(-0.05f); }
void go_down() { shift_y(0.05f); }

constexpr const char* file_menu = "&File";
constexpr const char* plot_menu = "&Plot";
constexpr const char* profiles_menu = "P&rofiles";
constexpr const char* options_menu = "&Options";
constexpr const char* xspace_menu = "&X space";
constexpr const char* pfit_menu = "&Calculations/Profile fitting";
constexpr const char* peaks_menu = "&Calculations/Peak detection";
constexpr const char* save_peaks_menu = "&Calculations/Peak detection/Save peaks";
constexpr const char* back_menu = "&Calculations/Background";
constexpr const char* calc_menu = "&Calculations";
constexpr const char* apps_menu = "&Ext. Applications";
constexpr const char* tools_menu = "&Tools";
constexpr const char* help_menu = "&Help";
constexpr const char* manual_menu = "&Help/Tessival Manual";
constexpr const char* news_menu = "&Help/Tessival news?";

void about_box();

constexpr command_row table[] = {
    {40014, file_menu, "Open pattern file (*.dat)", file_then_rebuild<40014>},
    {40016, file_menu, "Open Rietveld/profile file (*.prf)", file_then_rebuild<40016>},
    {40015, file_menu, "Open Buffer file (*.buf)", file_then_rebuild<40015>},
    {40157, file_menu, "Open Raw Data file", file_then_rebuild<40157>},
    {40009, file_menu, "Save Buffer file...", save_buffer},
    {40044, file_menu, "Save graphic into file...", export_graphic},
    {40030, file_menu, "Quick View PRF", quick_view},
    {40122, file_menu, "Print...", print_graphic},
    {40019, file_menu, "Reset", reset_program},
    {40038, file_menu, "1. <Empty>", file_then_rebuild<40038>},
    {40067, file_menu, "2. <Empty>", file_then_rebuild<40067>},
    {40068, file_menu, "3. <Empty>", file_then_rebuild<40068>},
    {40069, file_menu, "4. <Empty>", file_then_rebuild<40069>},
    {40070, file_menu, "5. <Empty>", file_then_rebuild<40070>},
    {40005, file_menu, "E&xit", confirm_exit},
    {40021, plot_menu, "Focus", focus},
    {40111, plot_menu, "View target at centre", view_target},
    {40027, plot_menu, "Graph 2D", graph_2d},
    {40028, plot_menu, "Graph 3D", graph_3d},
    {40031, plot_menu, "Graph 2D Contour", graph_contour},
    {40125, plot_menu, "Graph 3D Surface", graph_surface},
    {40022, plot_menu, "OpenGL 3D model", opengl_model},
    {40141, profiles_menu, "Shift", tool<40141>},
    {40149, profiles_menu, "Offset/Align", tool<40149>},
    {40124, profiles_menu, "Scaling X", tool<40124>},
    {40115, profiles_menu, "Scaling Y", tool<40115>},
    {40026, profiles_menu, "Normalize(Monitor)", tool<40026>},
    {40102, profiles_menu, "Copy profile", copy_profile},
    {40023, profiles_menu, "Show", tool<40023>},
    {40025, profiles_menu, "Sorting", tool<40025>},
    {40037, profiles_menu, "Delete", tool<40037>},
    {40110, options_menu, "Select excluded regions", select_excluded_regions},
    {40151, options_menu, "Insert excluded regions", tool<40151>},
    {40034, options_menu, "Admin excluded regions", tool<40034>},
    {40158, options_menu, "Playing", tool<40158>},
    {40033, options_menu, "Preferences...", preferences},
    {40042, xspace_menu, "2theta", to_2theta},
    {40043, xspace_menu, "Time (TOF)", to_tof},
    {40017, xspace_menu, "d-space", to_dspace},
    {40089, xspace_menu, "Q-space", to_qspace},
    {40081, xspace_menu, "s-space", to_sspace},
    {40087, xspace_menu, "Change wavelength", change_lambda},
    {40088, xspace_menu, "Change ddt1/dtt2", change_dtt},
    {40100, calc_menu, "Summation", tool<40100>},
    {40123, calc_menu, "Average", tool<40123>},
    {40101, calc_menu, "Difference", tool<40101>},
    {40020, calc_menu, "Fourier filtering", tool<40020>},
    {40090, calc_menu, "Polynomial filtering", tool<40090>},
    {40095, pfit_menu, "Enable", pfit_enable},
    {40099, pfit_menu, "Disabled", pfit_disable},
    {40146, pfit_menu, "Clear all", pfit_clear},
    {40150, pfit_menu, "OK", tool<40150>},
    {40096, peaks_menu, "Enable", peaks_enable},
    {40097, peaks_menu, "Disabled", points_disable},
    {40092, peaks_menu, "Auto detection", tool<40092>},
    {40147, peaks_menu, "Clear all", peaks_clear},
    {40093, peaks_menu, "Insert peak", peak_insert},
    {40094, peaks_menu, "Delete peak", peak_delete},
    {40010, save_peaks_menu, "Free format", save_peaks_free},
    {40098, save_peaks_menu, "Vantrel04 format", save_peaks_vantrel},
    {40138, back_menu, "Enable", back_enable},
    {40139, back_menu, "Disabled", points_disable},
    {40159, back_menu, "Auto detection", tool<40159>},
    {40148, back_menu, "Clear all", back_clear},
    {40144, back_menu, "Insert point", back_insert},
    {40145, back_menu, "Delete point", back_delete},
    {40002, back_menu, "Save background", save_background},
    {40128, apps_menu, "Open Cmd window", console},
    {40132, apps_menu, "Explorer", explorer},
    {40107, apps_menu, "Text editor", text_editor},
    {40135, apps_menu, "Run Tessival", run_tessival},
    {40117, apps_menu, "Run Scrivel", run_scrivel},
    {40129, apps_menu, "Run fglisk", run_bond},
    {40142, apps_menu, "Run Modarix", run_repr},
    {40134, apps_menu, "Run mapelle", run_fourier},
    {40108, apps_menu, "Run Vistrelle", run_viewer},
    {40160, apps_menu, "Run Vantrel-2004", run_indexing},
    {40154, tools_menu, "HKL Gen", hkl_generation},
    {40140, tools_menu, "Crystalographic Calc", nullptr},
    {40082, help_menu, "Tessival user's guide (ASCII)", doc_guide},
    {40085, manual_menu, "PDF file", doc_manual_pdf},
    {40084, manual_menu, "HTML format", doc_manual_html},
    {40086, help_menu, "Vistrelle user's guide", doc_viewer_guide},
    {40121, news_menu, "ZVnews Text Editor", doc_news_text},
    {40156, news_menu, "ZVnews HTML", doc_news_html},
    {40076, help_menu, "tarquilgl news?", doc_own_news},
    {40079, help_menu, "Download Tessival Suite", nullptr},
    {40080, help_menu, "Download tarquilgl", nullptr},
    {40130, help_menu, "tarquilgl Web Site", web_site},
    {40018, help_menu, "About", about_box},
    // Tool-bar buttons without a menu item.
    {40104, "", "Edit a PCR file", edit_pcr},
    {40161, "", "Run Tessival sequential refinement", tool<40161>},
    {40105, "", "Shift all profiles graphically", drag_on},
    {40113, "", "", drag_off},
    {40133, "", "All left", all_left},
    {40116, "", "Right", all_right},
    {40106, "", "Left", step_left},
    {40109, "", "Right", step_right},
    {40136, "", "Contract graph", contract_graph},
    {40137, "", "Expand graph", expand_graph},
    {40118, "", "Go Up", go_up},
    {40119, "", "Go Down", go_down},
    {40112, "", "", nullptr},
    {40143, "", "Run Crystallographic Calculator", nullptr},
    {40153, "", "View CIF file", nullptr},
    {40155, "", "View result of sequential refinements", nullptr},
};

// ---- The About icon: our own drawing, written as a small BMP file ----
constexpr int icon_size = 32;
std::array<std::uint32_t, icon_size * icon_size> icon_pixels() {
  std::array<std::uint32_t, icon_size * icon_size> p{};
  p.fill(0xFFFFFFu);
  auto put = [&](int x, int y, std::uint32_t c) {
    if (x >= 0 && x < icon_size && y >= 0 && y < icon_size) p[static_cast<size_t>(y * icon_size + x)] = c;
  };
  for (int i = 0; i < icon_size; ++i) {  // the blue frame
    put(i, 0, 0x0000FFu);
    put(i, icon_size - 1, 0x0000FFu);
    put(0, i, 0x0000FFu);
    put(icon_size - 1, i, 0x0000FFu);
  }
  for (int x = 2; x < icon_size - 2; ++x) {  // two peaks in red on a green base line
    const double t = x - 2.0;
    const double y = 4.0 + 18.0 * std::exp(-(t - 9.0) * (t - 9.0) / 4.0) + 10.0 * std::exp(-(t - 20.0) * (t - 20.0) / 3.0);
    put(x, icon_size - 5, 0x00A000u);
    for (int k = 4; k <= static_cast<int>(y); ++k) put(x, icon_size - 1 - k, 0xD00000u);
  }
  return p;
}
bool write_icon(const std::string& file) {
  const auto p = icon_pixels();
  const int row = icon_size * 3;
  const std::uint32_t data = static_cast<std::uint32_t>(row * icon_size), total = 54 + data;
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&](std::uint32_t v) {
    out.put(static_cast<char>(v & 0xFF));
    out.put(static_cast<char>((v >> 8) & 0xFF));
  };
  out.put('B');
  out.put('M');
  u32(total), u32(0), u32(54), u32(40), u32(icon_size), u32(icon_size), u16(1), u16(24), u32(0), u32(data);
  u32(2835), u32(2835), u32(0), u32(0);
  for (int y = icon_size - 1; y >= 0; --y)
    for (int x = 0; x < icon_size; ++x) {
      const std::uint32_t c = p[static_cast<size_t>(y * icon_size + x)];
      out.put(static_cast<char>(c & 0xFF));
      out.put(static_cast<char>((c >> 8) & 0xFF));
      out.put(static_cast<char>((c >> 16) & 0xFF));
    }
  return static_cast<bool>(out);
}

}  // namespace

std::span<const command_row> command_table() { return table; }

const command_row* find_command(int number) {
  for (const command_row& r : table)
    if (r.number == number) return &r;
  return nullptr;
}

bool run_command(int number) {
  const command_row* r = find_command(number);
  if (!r || !r->action) return false;
  r->action();
  return true;
}

std::vector<kit::menu_entry> main_menu() {
  std::vector<kit::menu_entry> bar;
  // The entry of a menu path, made on first use, in the order of the table.
  auto menu_of = [&bar](std::string_view path) -> kit::menu_entry& {
    std::vector<kit::menu_entry>* level = &bar;
    kit::menu_entry* e = nullptr;
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find('/', start);
      if (end == std::string_view::npos) end = path.size();
      const std::string name(path.substr(start, end - start));
      e = nullptr;
      for (kit::menu_entry& m : *level)
        if (m.id == 0 && m.caption == name) e = &m;
      if (!e) {
        level->push_back({});
        e = &level->back();
        e->caption = name;
      }
      level = &e->submenu;
      start = end + 1;
    }
    return *e;
  };
  for (const command_row& r : table) {
    if (!*r.menu) continue;
    kit::menu_entry item;
    item.id = r.number;
    item.caption = r.text;
    if (r.number == 40016) item.help = "Select a PRF file";
    if (r.number == 40140) item.state = 1;
    // The news and download items have nothing to show or fetch here: they
    // are greyed, and their help line says why.
    if (r.number == 40076 || r.number == 40079 || r.number == 40080) {
      item.state = 1;
      item.help = r.number == 40076 ? "Not available: the news of tarquilgl are in the Tessival news"
                                    : "Not available: tarquilgl does not download; see the tarquilgl Web Site";
    }
    menu_of(r.menu).submenu.push_back(item);
  }
  return bar;
}

std::vector<kit::form> commands_dialogs() {
  return {wi::dialog(dlg_about, "About", 220, 110,
                     {wi::field(ctl_about_icon, wi::Picture, "tarquilgl", 8, 8, 40, 40),
                      wi::field(ctl_about_name, wi::StaticText, "", 56, 8, 156, 12),
                      wi::field(ctl_about_version, wi::StaticText, "", 56, 24, 156, 12),
                      wi::field(0, wi::StaticText, "The newer pattern plotter of the Tessival suite", 56, 40, 156, 24),
                      wi::field(wi::IDOK, wi::PushButton, "OK", 84, 84, 52, 16)})};
}

namespace {

// The About box.
void about_box() {
  wi::wdialogload(dlg_about);
  wi::wdialogputstring(ctl_about_name, crystlib::cut(pg::program_name, 30));
  wi::wdialogputstring(ctl_about_version, crystlib::cut(rtrim(pg::program_version) + " " + pg::program_date, 60));
  std::error_code ec;
  const std::string icon = platform::os::unique_temp_file("tarquilgl_icon" + std::to_string(about_icon) + "_", ".bmp");
  const bool drawn = !icon.empty() && write_icon(icon);
  if (drawn) wi::wdialogputimage(ctl_about_icon, icon);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, wi::IDOK, wi::Modal);
  wi::wdialogunload(dlg_about);
  if (!icon.empty()) fs::remove(icon, ec);
}

}  // namespace

void confirm_exit() {
  // Yes/No, question icon, No preselected.
  if (wi::wmessagebox(4 + 32 + 256, "Are you sure?", "Exit") != 1) return;
  io::save_menulistfile();
  wi::windowclose();
  program_ended = true;
}

// ---- Starting programs ----

std::vector<std::string> program_words(std::string_view text) { return platform::os::command_words(text); }

namespace {

// Where a suite program is started from: the suite directory when it holds
// the program, else beside the running program, then PATH; else the bare
// name (whose start then fails with a message).
std::string suite_program(std::string_view name) {
  const std::string n = trim(std::string(name));
  const std::string suite = rtrim(pg::preferences.suite_dir);
  std::error_code ec;
  if (!suite.empty() && !n.empty()) {
    const std::string in_suite = suite + pg::dir_sep + n;
    if (fs::is_regular_file(in_suite, ec)) return in_suite;
  }
  const std::string found = platform::os::find_program(n);
  return found.empty() ? n : found;
}

}  // namespace

std::string companion_file(std::string_view ext) {
  const std::string pcr = trim(pg::pcr_file);
  const size_t dot = pcr.rfind('.');
  const size_t sep = pcr.find_last_of("/\\");
  // A point inside a folder name is no extension.
  if (pcr.empty() || dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
  const std::string c = pcr.substr(0, dot) + std::string(ext);
  return platform::os::file_exists(c) ? c : std::string();
}

std::vector<std::string> command_with_file(std::vector<std::string> program, std::string_view file) {
  const std::string f = trim(std::string(file));
  if (!f.empty()) program.push_back(f);
  return program;
}

namespace {

// Starts the program in the current directory, waiting or not; an error box
// names the program when it cannot be started (or, waited for, ends badly).
bool start_program(const std::vector<std::string>& argv, bool wait) {
  if (argv.empty() || argv[0].empty()) {
    show_error("No program is set for this command");
    return false;
  }
  const int status = wi::ioscommand(argv, wait, platform::os::current_directory());
  if (status < 0) {
    show_error("The program " + argv[0] + " could not be started");
    return false;
  }
  if (wait && status != 0) {
    show_error("The program " + argv[0] + " ended with the status " + std::to_string(status));
    return false;
  }
  return true;
}

// The editor child window on the file (blank: an empty text).
void open_editor_window(const std::string& file) {
  namespace wr = tqn_win_root;
  if (wr::editor_window_id == 0) {
    wr::editor_window_id = wi::windowopenchild("Tarquil text editor", 0.1, 0.1, 0.6, 0.6);
    pg::register_window_handler(wr::editor_window_key, wr::ihand_wineditor);
  } else {
    wi::windowselect(wr::editor_window_id);
  }
  if (!file.empty()) wi::weditfile(file);
}

}  // namespace

}  // namespace tarquilgl::tqn_commands
