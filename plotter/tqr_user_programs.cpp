// The user programs of the settings file (menus 9901 to 9912): started by
// the start rule, with the input files of the programs known by name written
// before the run and their results loaded after it.
#include <sstream>

#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "platform/os/os.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_launch.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"

namespace tarquil::launch {

namespace tp = tarquil::tarquil_params;
using crystlib::rtrim;
using crystlib::trim;

namespace {

// The file arguments of the last user program (kept across its steps).
services::argument_area user_arguments;

bool begins(const std::string& text, std::string_view with) { return text.rfind(with, 0) == 0; }

// Loads a program's result: the plotter is reset, the pattern read and drawn.
void load_result(const std::string& name, int format, bool menus) {
  tp::reinitialisation();
  tqr_file::pattern_index = 0;
  tp::Num_file_format = format;
  tp::file_name = name;
  tqr_file::data_file_name = name;
  tqr_file::numero_format = format;
  tqr_file::lecture_fichier();
  if (menus) main_window::modification_menus();
  if (tp::Lecture_ok) {
    tp::zoom = tp::focus = false;
    tp::powder_toolbar_enabled = true;
    tqr_plot::dessin();
  }
}

// "sirware.cfg" beside the structure-solution program: lines 2 to 4 become
// the working directory and the program's input and output files; a file of
// fewer than six lines gets empty ones, lines after the sixth are kept.
void update_expo_configuration(const std::string& folder) {
  const std::string cfg = folder + "sirware.cfg";
  if (!platform::os::file_exists(cfg)) return;
  std::vector<std::string> lines;
  if (!read_lines(cfg, lines)) {
    file_error(cfg);
    return;
  }
  lines.resize(std::max<std::size_t>(lines.size(), 6));
  lines[1] = rtrim(tp::data_directory);
  lines[2] = "expo.in";
  lines[3] = "expo.out";
  for (std::string& l : lines) l = rtrim(l);
  if (crystlib::units::write_file_replacing(cfg, lines) != 0) file_error(cfg);
}


void mcmaille_hkl_exist(std::string_view path, bool exists) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string_view::npos) {
    tp::Lecture_ok = false;
    return;
  }
  if (!exists) {
    tp::trash_box = realwin::message_box("! " + std::string(path.substr(slash + 1)) +
                                             " file is missing in the current directory!",
                                         "Tarquil: launching McMaille");
    tp::Lecture_ok = false;
    return;
  }
  tp::Lecture_ok = true;
}

// Lecture_ok: the seven lattice files of McMaille are in data_directory.
void test_mcmaille_files() {
  const std::string dir = with_separator(tp::data_directory);
  for (const char* f : {"cub.hkl", "hex.hkl", "mon.hkl", "ort.hkl", "rho.hkl", "tet.hkl", "tri.hkl"}) {
    const std::string path = dir + f;
    mcmaille_hkl_exist(path, platform::os::file_exists(path));
    if (!tp::Lecture_ok) return;
  }
}

}  // namespace

void run_progr(int k) {
  if (k < 1 || k > tp::n_user_programs) return;
  const std::string prog = unquoted(tp::user_progr(k));
  if (prog.empty()) return;
  const std::size_t slash = prog.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? prog : prog.substr(slash + 1);
  const std::string tarquil_dir = tp::tarquil_getenv ? with_separator(tp::tarquil_path_name) : std::string();
  // 1. The list of the multi-detector pattern for the summing program.
  if (begins(name, "delrumk") && tp::tarquil_getenv) {
    const std::string list = tarquil_dir + "mpd_list.tmp";
    std::vector<std::string> lines;
    if (tp::multi_counter_data) lines.push_back(rtrim(tp::file_name));
    if (crystlib::units::write_file_replacing(list, lines) != 0) {
      file_error(list);
      return;
    }
  }
  // 2. The structure-solution program runs in its own folder; given
  // without one, its configuration in the current directory is still
  // updated, but it is not started.
  if (begins(name, "expo")) {
    const std::string folder =
        slash == std::string::npos ? std::string() : platform::os::native_path(prog.substr(0, slash + 1));
    update_expo_configuration(folder);
    if (slash == std::string::npos) return;
    start(command{platform::os::native_path(prog), {}, folder}, false);
    return;
  }
  // 3-4. The command and its kind (a kind neither "W" nor "D" is windowed).
  const int entry = user_entry(k);
  command c{platform::os::native_path(prog), {}, working_folder()};
  bool windowed = true;
  if (kind_of(entry) == 'D') {
    windowed = false;
    if (!get_dos_arguments(entry, c, user_arguments)) return;
    if (begins(trim(tp::user_progr_name(k)), "MCMAILLE")) {
      test_mcmaille_files();
      if (!tp::Lecture_ok) return;
    }
    c = execute_dos_progr(c);
  } else {
    for (std::string& a : user_arguments) a.clear();
  }
  const std::string dir = with_separator(c.workdir);
  const std::string first = trim(user_arguments[0]);
  // 5. The engine as a user program: its profile file is replotted.
  if (tp::tessival_progr(k)) {
    c.empty_input = true;
    if (windowed) {
      get_dernier_fichier_pcr();
      if (tp::Lecture_ok) mark_profile_files(rtrim(tp::file_name).substr(0, rtrim(tp::file_name).size() - 4));
    } else if (!first.empty()) {
      mark_profile_files(dir + first.substr(0, first.find('.')));
    }
    const bool ran = start(c, true);
    if (ran) {
      if (windowed) {
        get_dernier_fichier_pcr();
        if (tp::Lecture_ok) trace_dernier_fichier_prf();
      } else if (!first.empty()) {
        tp::file_name = dir + first.substr(0, first.find('.')) + ".PRF";
        trace_dernier_fichier_prf();
      }
    }
    clear_profile_marks();
    return;
  }
  // 6. The programs whose result is loaded.
  if (begins(name, "delrumk") || begins(name, "w_tolve")) {
    c.empty_input = true;
    if (!start(c, true) || !tp::tarquil_getenv) return;
    const std::string sum = tarquil_dir + "sum_dat.tmp";
    std::vector<std::string> lines;
    if (!platform::os::file_exists(sum) || !read_lines(sum, lines) || lines.empty()) {
      file_error(sum);
      return;
    }
    int format = 7;
    if (begins(name, "delrumk")) {
      std::istringstream s(lines.size() > 1 ? lines[1] : std::string());
      if (!(s >> format)) {
        file_error(sum);
        return;
      }
    }
    load_result(trim(lines[0]), format, true);
    return;
  }
  if (begins(name, "inel")) {
    c.empty_input = true;
    if (!start(c, true) || first.empty()) return;
    load_result(dir + first + ".uxd", 9, true);
    return;
  }
  if (begins(name, "vaskor")) {
    c.empty_input = true;
    if (!start(c, true) || first.empty()) return;
    load_result(dir + first.substr(0, first.find('.')) + ".txt", 2, false);
    return;
  }
  start(c, false);
}

}  // namespace tarquil::launch
