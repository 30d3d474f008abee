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
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_prf.h"
#include "plotter/tqr_file_raw.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_plot_files.h"
#include "plotter/tqr_sequential.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_set.h"
#include "test_files.h"

// The reading, profile-file, plot-file and sequential state as a fresh
// process has it: a test never starts from what an earlier one loaded or
// asked (the counting-units question, a folder of profile files, a
// followed reflection, ...).
inline void reset_tarquil_modules() {
  namespace tf = tarquil::tqr_file;
  namespace pf = tarquil::plot_files;
  namespace sq = tarquil::sequential;
  tf::data_file_name.clear();
  tf::numero_format = tf::pattern_index = 0;
  tf::message_text.clear();
  tf::buffer_mode = tf::command_line_mode = tf::single_pattern_data = tf::column_patterns = tf::sc_scan_mode =
      tf::another_scan = tf::user_axis_titles = tf::fwhm_curve = tf::irf_curve = tf::sc_prf = tf::sc_f2_data =
          tf::maxpoints_warned = false;
  tf::extra_patterns = tf::NPTS_read = tf::saved_npts = tf::saved_format = 0;
  tf::THstep = 0;
  for (std::string* t : {&tf::plot_title, &tf::x_axis_title, &tf::y_axis_title, &tf::short_file_name,
                         &tf::last_file_name, &tf::saved_plot_title, &tf::saved_file_name, &tf::last_tgf_file})
    t->clear();
  tf::saved_x_is_2theta = tf::saved_x_is_tof = false;
  tf::scan_file_reading = tf::tof_bank_set = tf::open_request = tf::scan_axis_not_2theta = false;
  tf::dialog_rows = tf::plot_kind = 0;
  tf::scan_date.clear();
  tf::cps_mode = tf::cps_mode_set = 0;
  tf::step_time = 0;
  tf::gsas_abscissa_kind = 0;
  tf::normalise_counts = true;
  tf::multianalyser_set = tf::multicounter_set = tf::multicounter_70_set = false;
  tf::reflexion_slot = 0;
  tf::unit1 = {};
  tf::rietveld_mode = tf::zlf_extension = tf::sc_f2calc_only = tf::sc_flipping = tf::sc_sort = tf::reload_prf = false;
  tf::prf_browse_position = tf::prf_browse_count = 0;
  tf::wavelength_set = tf::tof_constants_set = false;
  tf::prf_file_list.clear();
  tf::n_prf_files = tf::current_prf_file = 0;
  tf::prf_browse = false;
  tf::prf_file_time = {};
  pf::tqr_file_name.clear();
  pf::tgf_file_name.clear();
  pf::message_line.clear();
  pf::pattern_offsets.clear();
  pf::tqr_title.clear();
  pf::kept_plotted.clear();
  pf::kept_window = {};
  pf::kept_styles.clear();
  sq::params = {};
  sq::hkl_suffix.clear();
  sq::cyclic_hkl_list_file.clear();
  sq::seq_order.clear();
  sq::seq_external.clear();
  sq::following_curve = false;
  namespace pl = tarquil::tqr_plot;
  pl::highlighted_reflexion = 0;
  tarquil::tarquil_params::plot_profile_file.clear();
  tarquil::tarquil_params::plot_profile_mtime = 0;
  tarquil::tarquil_params::ier = 0;
}

// The settings file tarquil.set of `dir` is read; file dialogs open in data_directory.
inline void start_tarquil(const std::string& data_directory) {
  namespace tp = tarquil::tarquil_params;
  reset_tarquil_modules();
  platform::script::install();
  tp::read_dimensions();
  // As the main program: the plot file of the last session lies in the plotter's folder.
  tarquil::tqr_file::program_directory = tp::tarquil_path_name + "/";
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

// The draw lines of the last redraw in the script log (a line with " ops "
// begins a redraw).
inline std::vector<std::string> draw_lines() {
  std::vector<std::string> out;
  for (const std::string& l : platform::script::log())
    if (l.rfind("draw ", 0) == 0) {
      if (l.find(" ops ") != std::string::npos) out.clear();
      out.push_back(l);
    }
  return out;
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
