// The older plotter's main program and main window: the start-up steps, the
// window with its menus, tool bar and status bar, the introduction picture,
// the start banner of the log; the log itself (file and window) and the
// close procedure that ends the run.
#include "plotter/tqr_main_window.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "platform/os/os.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_plot_files.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_set.h"
#include "plotter/tqr_write_files.h"

namespace tarquil::main_window {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
namespace fs = std::filesystem;

namespace {

// The least height of the drawing (rw_main).
constexpr int least_plot_height = 280;

// The window title: the program's name and a bracketed credit.
constexpr const char* window_title = "Tarquil [the Tessival suite's pattern plotter, by the suite's developers]";

// The box of the start banner, each line 43 characters after six blanks.
constexpr std::string_view banner_box[] = {
    " ******************************************",
    " *                Tarquil                 *",
    " *  a graphic tool for powder diffraction *",
    " *   written by the Tessival suite team   *",
    " ******************************************",
};
constexpr bool banner_widths() {
  for (std::string_view l : banner_box)
    if (l.size() != 43) return false;
  return true;
}
static_assert(banner_widths(), "every line of the banner box is 43 characters");

std::string two(int v) { return ff::write("(I2.2)", {v}); }

void write_banner() {
  write_log_file("");
  write_log_file("");
  for (std::string_view l : banner_box) write_log_file("      " + std::string(l));
  write_log_file("");
  const platform::os::date_time t = platform::os::local_date_time();
  write_log_file("      Date: " + two(t.day) + "/" + two(t.month) + "/" + ff::write("(I4)", {t.year}) +
                 "     Time: " + two(t.hour) + ":" + two(t.minute) + ":" + two(t.second));
  write_log_file("");
}

}  // namespace

// ---------------------------------------------------------------- start-up

int tarquil_main(const std::vector<std::string>& arguments) {
  try {
    realwin::initialize_realwin();
    tp::read_dimensions();
    // The plot file of the last session (last.tgf) lies in the plotter's folder.
    tqr_file::program_directory = tp::tarquil_path_name + "/";
    tp::allocate_arrays();
    tp::allocate_tmp_arrays();
    tp::init_param();
    tqr_file::pattern_index = 0;
    tp::init_font();
    settings::read_tarquil_set(true);
    tp::definition_couleurs();
    tqr_file::ligne_commande(arguments);
    if (!arguments.empty() && tp::io_ok && tqr_file::command_line_mode) {
      // The file named on the command line is shown in the window being built.
      tp::run_Tarquil_by_command_line = true;
      rw_main();
      tqr_plot::dessin();
      tp::sup = 0;
      tp::peak_search = tp::background_search = false;
      modification_menus();
      realwin::realwin_loop();
    }
    if (!tp::run_Tarquil_by_command_line) rw_main();
  } catch (const crystlib::program_stop& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return e.status();
  }
  return 0;
}

int rw_main() {
  menu_definition();
  general_status_bar();
  register_pictures();
  powder_toolbar_definition();
  single_crystal_toolbar_definition();
  introduction_brush = realwin::create_brush(tp::back_screen_color);
  tp::curseur = realwin::load_cursor(realwin::IDC_ARROW);
  const int icon = realwin::load_icon("tarquil_icon");

  realwin::window_spec spec;
  spec.title = window_title;
  spec.left = tp::tqr_window.x;
  spec.top = tp::tqr_window.y;
  spec.width = tp::tqr_window.width;
  spec.height = tp::tqr_window.height;
  // The plot's texts are placed at fractions of the drawing's height in
  // fonts of fixed pixel sizes: lower than this, the x axis's title (at 92 %)
  // ran over the tick labels under the frame (at 86 %), and the title page's
  // lines over one another. The window is made no lower.
  spec.view_min_height = least_plot_height;
  spec.icon = icon;
  spec.cursor = tp::curseur;
  spec.background = introduction_brush;
  spec.menu = &menu_bar;
  spec.status = &status_fields;
  spec.toolbar = &powder_toolbar;
  spec.paint = introduction_proc;
  spec.close = shutdown_check;
  spec.control = [](int id) { return rw_control(id, tp::main_window); };
  powder_toolbar_shown = true;
  tp::main_window = realwin::create_main_window(spec);
  show_status_bar();

  if (tp::log_file) write_banner();
  if (!tp::run_Tarquil_by_command_line) realwin::realwin_loop();
  return 0;
}

void introduction_proc(int window) {
  const int s = realwin::start_autopaint(window);
  realwin::new_font(s, "Times Roman", 50, true, true);
  realwin::write_text(s, "Tarquil,", 0.5, 0.305, realwin::rgb(150, 150, 150), 0, 0, true);
  realwin::write_text(s, "Tarquil,", 0.5, 0.3, tp::back_text_color, 0, 0, true);
  realwin::new_font(s, "Times Roman", 20, true, true);
  realwin::write_text(s, "a graphic tool for powder diffraction", 0.5, 0.5, tp::back_text_color, 0, 0, true);
  realwin::new_font(s, "Times Roman", 16, true, false);
  realwin::write_text(s, "[Version: July 2006]", 0.5, 0.7, tp::back_text_color, 0, 0, true);
  realwin::end_autopaint(s);
}

// ---------------------------------------------------------------- log

void write_log_file(std::string_view text) {
  const std::string t = crystlib::rtrim(text);
  {
    // Opened for appending at each line and closed again.
    std::ofstream out(platform::os::native_path(tp::log_file_name), std::ios::app);
    if (t.empty()) {
      out << " \n";
    } else {
      if (t.front() == '>') out << " \n";
      out << ' ' << t << '\n';
    }
  }
  if (tp::log_file_window == 0 || !realwin::window_exists(tp::log_file_window)) {
    realwin::window_spec spec;
    spec.title = "Log file:";
    spec.left = 0.55;
    spec.top = 0.05;
    spec.width = 0.40;
    spec.height = 0.35;
    spec.style = realwin::WS_SCROLL_TEXT;
    spec.font = realwin::select_font("courier", 8);
    spec.icon = realwin::load_icon("tarquil_icon");
    spec.parent = tp::main_window;
    tp::log_file_window = realwin::create_window(spec);
  }
  if (t.empty() || t.front() == '>') realwin::write_scroll_line(tp::log_file_window, " ", 1);
  if (!t.empty()) realwin::write_scroll_line(tp::log_file_window, t);
  realwin::set_foreground(tp::log_file_window);
}

// ---------------------------------------------------------------- quit

void write_working_directory_file() {
  const std::string directory = crystlib::rtrim(tp::data_directory);
  const std::string folder = crystlib::rtrim(tp::tarquil_path_name);
  if (directory.empty() || folder.empty()) return;
  tp::tarquil_dir = (fs::path(folder) / "tarquil.dir").string();
  std::vector<std::string> lines;
  const std::string selected = crystlib::rtrim(tp::scroll_name.selected);
  if (selected.empty()) {
    lines.push_back(directory);
  } else {
    // The last data file: its folder becomes the working directory (a name
    // without folder keeps the one there is), its name the second line.
    std::string name, folder_part;
    macros::get_name_directory(selected, name, folder_part);
    if (!folder_part.empty()) tp::data_directory = folder_part;
    tp::current_file = name;
    lines = {crystlib::rtrim(tp::data_directory), tp::current_file, ff::write("(I4)", {tp::Num_file_format})};
  }
  // A failure to write leaves the old file as it was; nothing is reported.
  (void)crystlib::units::write_file_replacing(tp::tarquil_dir, lines);
}

int shutdown_check(int window) {
  tp::click_on_ok = 1;
  if (window == tp::main_window) {
    tp::trash_box = realwin::message_box("Do you really want to quit Tarquil?", "Tarquil",
                                         realwin::MB_YESNO | realwin::MB_ICONQUESTION);
    if (tp::trash_box == realwin::IDNO) {
      tp::click_on_ok = 0;
      return 0;
    }
  }
  if (tp::BG_num != 0) tqr_fout::save_background_points();
  if (tp::selected_points_number != 0) tqr_fout::save_selected_points();
  write_working_directory_file();
  // The two scratch files the plotter writes beside the data; nothing else.
  for (const char* scratch : {"bragg.hkl", "info.hkl"}) {
    const fs::path f = fs::path(platform::os::native_path(tp::data_directory)) / scratch;
    std::error_code ec;
    if (fs::is_regular_file(f, ec)) fs::remove(f, ec);
  }
  if (tp::log_file) {
    write_log_file("> Quit Tarquil");
    const platform::os::date_time t = platform::os::local_date_time();
    write_log_file(" Date: " + two(t.day) + "/" + two(t.month) + "/" + ff::write("(I4)", {t.year}) +
                   "     Time: " + two(t.hour) + ":" + two(t.minute) + ":" + two(t.second));
    write_log_file(" ");
  }
  if (tp::Npat != 0) plot_files::save_as_tgf("last");
  return 1;
}

}  // namespace tarquil::main_window
