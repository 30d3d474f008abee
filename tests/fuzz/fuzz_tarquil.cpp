// Fuzz target of the older plotter's pattern reading frames: the first byte
// of an input chooses the format number (and the file's extension, which
// picks the reader of format 13), the rest is the data file; besides the
// pattern formats, the microstructure files and the reflexion text file.
// The store is small (6 patterns of 300 points, 40 reflexion texts) so that
// the MaxPoints and Max_Patterns limits are met. Besides crashes, hangs and accesses outside the store
// (AddressSanitizer), it checks that a file that was read leaves its
// patterns within the store, each with at least one point, and the pattern
// counters within the slots. Past reading, every loaded X and Y is finite
// and within the plot's limit, and the plot of what was read (its extrema,
// window positions and curves into a drawing surface) runs on it.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_tarquil_store.h"
#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_micro.h"
#include "plotter/tqr_file_raw.h"
#include "plotter/tqr_plot.h"

namespace tp = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;
namespace pl = tarquil::tqr_plot;

namespace {

struct choice {
  int format;
  const char* ext;
};
constexpr choice formats[] = {{1, ".xy"},    {1, ".chi"},  {1, ".int"},   {2, ".dat"},   {3, ".dat"}, {4, ".dat"},
                              {5, ".dat"},   {6, ".dat"},  {7, ".dat"},   {8, ".dat"},   {9, ".uxd"}, {10, ".dat"},
                              {11, ".gsa"},  {12, ".cpi"}, {13, ".udf"},  {13, ".jcp"},  {13, ".csv"}, {13, ".xrdml"},
                              {13, ""},      {14, ".dat"}, {56, ".uxd"},
                              {51, ".dat"},  {52, ".dat"}, {53, ".dat"},  {54, ".dat"},  {55, ".dat"},
                              // The scan file, the microstructure files (their own frame) and the
                              // reflexion text file (format 0 here).
                              {57, ".sc"},   {201, ".mic"}, {202, ".whp"}, {203, ".ass"}, {204, ".ipc"},
                              {0, ".txt"}};

// The plot of the patterns read, into a window of the script backend.
void plot_what_was_read() {
  for (int k = 1; k <= tf::pattern_index; ++k) {
    for (int i = 1; i <= tp::nombre_de_points(k); ++i) {
      check(std::fabs(tp::X(i, k)) <= tf::point_limit);
      check(std::fabs(tp::Y(i, k)) <= tf::point_limit);
    }
    tp::trace_pattern(k) = true;
  }
  tp::nb_pattern_to_plot = tp::Npat;
  tp::zoom = tp::focus = false;
  tp::main_window = realwin::create_main_window({.title = "fuzz_tarquil", .width = 0.5, .height = 0.5});
  pl::calcul_extrema();
  check(std::isfinite(tp::first_X) && std::isfinite(tp::last_X) && std::isfinite(tp::first_y) &&
        std::isfinite(tp::last_y));
  const int s = realwin::start_autopaint(tp::main_window);
  pl::plot_patterns(s);
  realwin::end_autopaint(s);
  realwin::destroy_window(tp::main_window);
  tp::main_window = 0;
}

std::string scratch_stem() {
  return (std::filesystem::temp_directory_path() / ("fuzz_tarquil_" + std::to_string(::getpid()))).string();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192) return 0;
  // A fresh store for every input, so that an input's result never hangs on
  // what the inputs before it left: one column of deviations per pattern or
  // a single one, as the input asks (format 14 turns the columns on itself).
  fresh_small_tarquil_store((data[0] & 0x80) != 0);
  const choice& c = formats[(data[0] & 0x7f) % (sizeof formats / sizeof formats[0])];
  const std::string name = scratch_stem() + c.ext;
  write_input_file(name, data, size);
  platform::script::install(std::vector<std::string>(256, "ok"));
  tf::pattern_index = tf::nb_patterns = tf::active_pattern = 0;
  tf::buffer_mode = tf::another_scan = tf::sc_scan_mode = tf::user_axis_titles = false;
  tf::command_line_mode = true;
  tf::cps_mode_set = 0;
  tf::gsas_abscissa_kind = 0;
  tp::x_is_tof = false;
  tp::x_is_2theta = true;
  tf::data_file_name = name;
  tf::numero_format = c.format;
  if (c.format == 0) {
    // The reflexion list goes into the slot after the loaded patterns,
    // within the store's points and reflexion texts.
    tf::reflexion_file_loaded = false;
    tf::reflexion_slot = 0;
    tf::read_reflections_file();
    check(tf::pattern_index == 0 && tf::nb_patterns == 0);
    if (tp::io_ok) {
      check(tf::reflexion_slot >= 1 && tf::reflexion_slot <= tp::Max_Patterns);
      const int n = tp::nombre_de_points(tf::reflexion_slot);
      check(n >= 0 && n <= tp::MaxPoints && n <= tp::MaxRefl);
    }
    platform::script::uninstall();
    std::error_code ec;
    std::filesystem::remove(name, ec);
    return 0;
  }
  if (c.format > 200) {
    tp::whp_plot = (data[0] & 0x80) == 0;
    tp::ass_plot = !tp::whp_plot;
    tf::lecture_mic_file();
  } else {
    tf::lecture_fichier();
  }
  check(tf::pattern_index >= 0 && tf::pattern_index <= tp::Max_Patterns);
  check(tf::nb_patterns >= 0 && tf::nb_patterns <= tp::Max_Patterns);
  if (tp::io_ok) {
    check(tf::pattern_index >= 1);
    for (int k = 1; k <= tf::pattern_index; ++k)
      check(tp::nombre_de_points(k) >= 0 && tp::nombre_de_points(k) <= tp::MaxPoints);
    check(tp::nombre_de_points(tf::pattern_index) >= 1);
    if (c.format <= 200) plot_what_was_read();
  } else if (c.format != 14 && c.format != 56) {
    check(tf::pattern_index == 0 && tf::nb_patterns == 0);
  }
  platform::script::uninstall();
  std::error_code ec;
  std::filesystem::remove(name, ec);
  return 0;
}
