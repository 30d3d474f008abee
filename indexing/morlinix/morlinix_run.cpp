// The main program of morlinix: the two scrolling windows, the banner, the
// input file (command tail or file dialog) and the names of every output
// file, the trial-and-error search over the data sets of the input with its
// progress in the windows, then the result files and the final box.
#include <filesystem>

#include "crystlib/otl_file_checks.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "indexing/morlin/morlin_data.h"
#include "indexing/morlin/morlin_io.h"
#include "indexing/morlin/morlin_refine.h"
#include "indexing/morlinix/morlinix_front.h"
#include "indexing/vantrelix/vantrelix_front.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "tools/text_helpers/text_helpers.h"

namespace indexing::morlinix {

namespace mo = indexing::morlin;
namespace un = crystlib::units;
using indexing::vantrelix::trimmed;

namespace {

void write_line(int window, const std::string& line) {
  if (window != 0) realwin::write_scroll_line(window, line, static_cast<int>(line.size()));
}

void close_search_units() {
  un::close_unit(mo::in_unit);
  un::close_unit(mo::out_unit);
  un::close_unit(mo::condensed_unit);
}

void banner() {
  const std::string stars = "     " + std::string(46, '*');
  mo::mess(1, stars);
  mo::mess(1, "     **          Program MORLINIX:               **");
  mo::mess(1, "     **   TRIAL AND ERROR PROGRAM FOR INDEXING   **");
  mo::mess(1, "     **         OF UNKNOWN POWDER PATTERNS       **");
  mo::mess(1, stars);
  mo::mess(1, std::string(51, ' '));
  mo::mess(1, "");
}

// The directory and the base name of an input path: the name without one
// leading and one trailing double quote, cut before the first "." of its
// file part (never at a dot of a directory).
void split_input_name(const std::string& path) {
  std::string name;
  text_helpers::get_name_directory(path, name, win.working_directory);
  if (!win.working_directory.empty() && win.working_directory.front() == '"') win.working_directory.erase(0, 1);
  if (!name.empty() && name.front() == '"') name.erase(0, 1);
  if (!name.empty() && name.back() == '"') name.pop_back();
  // A dot that begins the name (a hidden file's) is part of it: ".run.INP"
  // gives ".run.out", where the cut at it named the files ".out", "_morlin.pcr".
  win.base_name = name.substr(0, name.find('.', 1));
  std::string in = path;
  if (!in.empty() && in.front() == '"') in.erase(0, 1);
  if (!in.empty() && in.back() == '"') in.pop_back();
  win.input_file_name = in;
}

int main_program(const std::string& tail) {
  if (!trimmed(tail).empty()) {
    split_input_name(trimmed(tail));
    win.name_from_command_line = true;
  } else {
    std::string chosen;
    if (!realwin::get_open_file_name(chosen, "Select input MORLINIX file:", win.working_directory,
                                     {{"MORLINIX files", "*.INP *.inp"}})) {
      mo::instrument_code = -99;
      return stop_box(false, 0);
    }
    split_input_name(chosen);
  }
  win.base_path = trimmed(win.working_directory) + trimmed(win.base_name);

  std::string shown, dir;
  text_helpers::get_name_directory(win.input_file_name, shown, dir);
  mo::mess(1, "");
  mo::mess(1, "  ==> INPUT file:             " + shown);
  mo::input_file_name = win.input_file_name;
  // A named pipe or a device would give lines without end (and a pipe
  // would hold the open itself): refused with the reason before it is opened.
  if (const std::string problem = crystlib::file_checks::input_file_problem(win.input_file_name);
      !problem.empty() && problem != "not found") {
    realwin::message_box("ERROR OPENING MORLIN INPUT FILE: " + win.input_file_name + ": " + problem, "Error opening the input file:");
    return stop_box(false, 1);
  }
  if (un::open_unit(mo::in_unit, platform::os::native_path(win.input_file_name), "old", "asis", "read") != 0) {
    realwin::message_box("ERROR OPENING MORLIN INPUT FILE: " + win.input_file_name, "Error opening the input file:");
    return stop_box(false, 1);
  }
  win.listing_file_name = win.base_path + ".out";
  win.condensed_file_name = win.base_path + ".cnd";
  win.pcr_file_name = win.base_path + "_morlin.pcr";
  win.cry_file_name = win.base_path + "_morlin.cry";
  win.expo_file_name = win.base_path + "_expo.in";
  // The listing and the condensed results are created before the input is
  // read: an input named like one of them would be lost.
  for (const std::string* out : {&win.listing_file_name, &win.condensed_file_name})
    if (un::same_file(platform::os::native_path(*out), platform::os::native_path(win.input_file_name))) {
      close_search_units();
      realwin::message_box(" ! THE OUTPUT FILE " + *out + " WOULD REPLACE THE INPUT FILE " + win.input_file_name +
                               ": GIVE THE INPUT FILE ANOTHER NAME !",
                           "Output file names:");
      return stop_box(false, 1);
    }
  mo::mess(1, trimmed(win.working_directory));
  mo::mess(1, trimmed(win.base_name));
  mo::mess(1, "  ==> OUTPUT FILE:            " + win.base_name + ".out");
  if (un::open_unit(mo::out_unit, platform::os::native_path(win.listing_file_name), "replace") != 0) {
    realwin::message_box(" ! ERROR OPENING THE " + win.listing_file_name + " FILE !" +
                             crystlib::file_checks::output_advice(win.listing_file_name),
                         "Error opening an output file:");
    return stop_box(false, 1);
  }
  mo::mess(1, "  ==> CONDENSED OUTPUT file:  " + win.base_name + ".cnd");
  if (un::open_unit(mo::condensed_unit, platform::os::native_path(win.condensed_file_name), "replace") != 0) {
    realwin::message_box(" ! ERROR OPENING THE " + win.condensed_file_name + " FILE !" +
                             crystlib::file_checks::output_advice(win.condensed_file_name),
                         "Error opening an output file:");
    return stop_box(false, 1);
  }
  mo::mess(1, "");
  // An input named without a folder is read from the current one: that is
  // the folder shown.
  const std::string d =
      trimmed(win.working_directory).empty() ? platform::os::current_directory() + "/" : trimmed(win.working_directory);
  mo::mess(1, "  ==> Working directory:      " + (win.name_from_command_line ? "\"" + d + "\"" : d));

  mo::label_list labels(mo::max_obs_lines), saved(mo::max_obs_lines);
  try {
    mo::run_data_sets(labels, saved);
  } catch (const crystlib::program_stop& e) {
    // A read error of the input: its text in a box, no result files.
    close_search_units();
    realwin::message_box(trimmed(e.what()), "MORLINIX");
    return stop_box(false, 1);
  }
  mo::mess(1, "");
  return stop_box(true, 0);
}


// ---- Windows ----
void creation_fenetre_principale() {
  get_setting_file_name();
  const auto& s = indexing::vantrelix::front.settings;
  const int font = realwin::select_font("courier", 8);
  win.main_window_handle = realwin::create_main_window({.title = "MORLINIX",
                                                        .left = s.x_pos,
                                                        .top = s.y_pos,
                                                        .width = s.width,
                                                        .height = s.height,
                                                        .style = realwin::WS_SCROLL_TEXT,
                                                        .font = font,
                                                        .close = [](int) { return 0; }});
  indexing::vantrelix::front.main_window = win.main_window_handle;
}

void creation_fenetre_info() {
  const int font = realwin::select_font("courier", 8);
  win.info_window_handle = realwin::create_window({.title = "Condensed output:",
                                                   .left = 0.2,
                                                   .top = 0.55,
                                                   .width = 0.6,
                                                   .height = 0.4,
                                                   .style = realwin::WS_SCROLL_TEXT,
                                                   .font = font,
                                                   .close = [](int) { return 0; }});
}

}  // namespace

int run(const std::string& command_tail) {
  win = morlinix_data{};
  indexing::vantrelix::front = indexing::vantrelix::front_data{};
  mo::reset_run_data();
  creation_fenetre_principale();
  // Every line of the search reaches its window as it comes; a window that
  // is gone is made again.
  mo::window_lines[1].connect([](const std::string& line) {
    if (!realwin::window_exists(win.main_window_handle)) creation_fenetre_principale();
    write_line(win.main_window_handle, line);
  });
  mo::window_lines[2].connect([](const std::string& line) {
    if (win.info_window_handle == 0 || !realwin::window_exists(win.info_window_handle)) creation_fenetre_info();
    write_line(win.info_window_handle, line);
  });
  banner();
  int status = 0;
  try {
    status = main_program(command_tail);
  } catch (const crystlib::program_stop& e) {
    // A read error of a result step (the background points).
    status = stop_box(false, e.status());
  }
  close_search_units();
  mo::window_lines[1].connect({});
  mo::window_lines[2].connect({});
  if (win.info_window_handle != 0 && realwin::window_exists(win.info_window_handle))
    realwin::destroy_window(win.info_window_handle);
  if (realwin::window_exists(win.main_window_handle)) realwin::destroy_window(win.main_window_handle);
  return status;
}

}  // namespace indexing::morlinix
