// tarquil's tests through the script backend: the main program's start-up
// without argument, its window built as for a command-line file so that the
// test drives its messages; the end of the kit and the store; golden logs.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/os.h"
#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_set.h"
#include "test_files.h"

// The settings file tarquil.set of `dir` is read; file dialogs open in data_directory.
inline void start_tarquil(const std::string& data_directory) {
  namespace tp = tarquil::tarquil_params;
  platform::script::install();
  tp::read_dimensions();
  tp::allocate_arrays();
  tp::allocate_tmp_arrays();
  tp::init_param();
  tp::init_font();
  tarquil::settings::read_tarquil_set(true);
  tp::definition_couleurs();
  tp::data_directory = data_directory;
  tp::run_Tarquil_by_command_line = true;
  tarquil::main_window::rw_main();
  tp::run_Tarquil_by_command_line = false;
}

// Ends the kit and releases the store, so that a test can start again.
inline void stop_tarquil() {
  namespace tp = tarquil::tarquil_params;
  platform::script::uninstall();
  tp::deallocate_arrays();
  tp::main_window = tp::log_file_window = 0;
}

// Compares the lines with tests/data/plotter/<name>; TESSIVAL_UPDATE_GOLDEN=1 rewrites it.
inline void expect_golden(const std::vector<std::string>& lines, const std::string& name) {
  const std::filesystem::path golden = std::filesystem::path(TEST_DATA_DIR) / "plotter" / name;
  if (!platform::os::get_env("TESSIVAL_UPDATE_GOLDEN").empty()) write_lines(golden, lines);
  const std::vector<std::string> want = read_lines(golden);
  EXPECT_EQ(lines.size(), want.size()) << name;
  for (std::size_t i = 0; i < std::min(lines.size(), want.size()); ++i)
    EXPECT_EQ(lines[i], want[i]) << name << " line " << i + 1;
}
