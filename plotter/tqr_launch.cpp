// The start rule of the program table: argument vectors, the file
// arguments of a console program, its run in the working directory with an
// empty standard input, and menu 915 (any program file picked by the user).
#include "plotter/tqr_launch.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "platform/os/os.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"
#include "tools/text_helpers/text_helpers.h"

namespace tarquil::launch {

namespace tp = tarquil::tarquil_params;
namespace fs = std::filesystem;
using crystlib::rtrim;
using crystlib::trim;

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string leaf(std::string_view path) {
  const std::size_t i = path.find_last_of("/\\");
  return std::string(i == std::string_view::npos ? path : path.substr(i + 1));
}

// The dialog filter of argument i of a console program: the INEL programs
// ask their data and calibration files, the others every file.
realwin::file_filter argument_filter(std::string_view program, int i, int& count) {
  const std::string name = lower(leaf(program));
  if (name.rfind("inel", 0) == 0) {
    count = 2;
    return i == 1 ? realwin::file_filter{{"Raw INEL data file", "*.dat"}}
                  : realwin::file_filter{{"INEL calibration file", "*.cal"}};
  }
  if (name.rfind("quelip", 0) == 0) return {{"Raw INEL data file", "*.dat"}};
  return {{"All files", "*"}};
}

}  // namespace

std::string& file_of(file_kind kind) { return tp::file_type.names[kind]; }
std::string& new_file() { return tp::file_type.new_control; }
std::string& scroll_of(scroll_kind kind) { return tp::scroll_name.names[kind]; }

std::string unquoted(std::string_view path) {
  std::string s = rtrim(path);
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && (s.back() == '"' || s.back() == '\''))
    s = s.substr(1, s.size() - 2);
  return s;
}

namespace {

// The words of the command as one line, each in double quotes (for the log).
std::string command_line(const command& c) {
  std::string line = "\"" + c.program + "\"";
  for (const std::string& a : c.args) line += " \"" + a + "\"";
  return line;
}

}  // namespace

bool copy_replacing(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return false;
  return crystlib::units::write_bytes_replacing(to, bytes.str()) == 0;
}

bool read_lines(const std::string& file, std::vector<std::string>& lines) {
  lines.clear();
  std::ifstream in(file);
  if (!in) return false;
  for (std::string l; std::getline(in, l);) {
    if (lines.empty()) crystlib::units::drop_utf8_bom(l);  // an editor's byte-order mark
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return !in.bad();
}

void file_error(const std::string& file, std::string_view text) {
  tp::ier = 1;
  if (text.empty()) macros::gestion_des_erreurs(file);
  else macros::gestion_des_erreurs(file, text);
}

std::string with_separator(std::string_view dir) {
  std::string d = platform::os::native_path(rtrim(dir));
  if (!d.empty() && d.back() != '/') d += '/';
  return d;
}

std::string working_folder() {
  const std::string d = platform::os::native_path(trim(tp::data_directory));
  std::error_code ec;
  return !d.empty() && fs::is_directory(d, ec) ? d : std::string();
}

bool start(const command& c, bool wait) {
  last_status = -1;
  if (tp::log_file)
    main_window::write_log_file(" Start: " + command_line(c) + (c.workdir.empty() ? "" : " in " + c.workdir));
  const auto r = c.empty_input ? realwin::spawn_empty_input(c.program, c.args, c.workdir, wait)
                               : realwin::spawn(c.program, c.args, c.workdir, wait);
  if (!r.started) {
    tp::trash_box = realwin::message_box(" ! The program could not be started: " + c.program +
                                             (r.error.empty() ? std::string() : " (" + r.error + ")"),
                                         "Tarquil", realwin::MB_ICONEXCLAMATION);
    return false;
  }
  if (!wait) return true;
  last_status = r.exit_status;
  if (r.exit_status != 0) {
    tp::trash_box = realwin::message_box(" ! The program " + c.program + " ended with the status " +
                                             std::to_string(r.exit_status) + " !",
                                         "Tarquil", realwin::MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

char kind_of(int entry) {
  if (entry < 1 || entry > tp::version.size()) return ' ';
  const std::string v = trim(tp::version(entry));
  return v.empty() ? ' ' : v[0];
}

int user_entry(int k) { return tp::user_version_slot(k); }

bool get_dos_arguments(int entry, command& cmd, services::argument_area& area) {
  for (std::string& a : area) a.clear();
  int n = entry >= 1 && entry <= tp::nb_dos_arg.size() ? tp::nb_dos_arg(entry) : 0;
  // An INEL data program always asks its two files (kept in the entry until
  // the settings are read again).
  int forced = n;
  argument_filter(cmd.program, 1, forced);
  if (forced != n && entry >= 1 && entry <= tp::nb_dos_arg.size()) {
    n = forced;
    tp::nb_dos_arg(entry) = n;
  }
  n = std::clamp(n, 0, 3);
  tp::click_on_ok = 1;
  if (n == 0) return true;
  // The user programs that take a file's code, not its name.
  bool code_only = false;
  if (entry > tp::n_builtin_programs) {
    const int k = entry - tp::n_builtin_programs;
    if (k >= 1 && k <= tp::user_progr_name.size()) {
      const std::string label = trim(tp::user_progr_name(k));
      code_only = label.rfind("INEL", 0) == 0 || label.rfind("MCMAILLE", 0) == 0;
    }
  }
  services::argument_area chosen;
  std::string folder = trim(tp::data_directory);
  for (int i = 1; i <= n; ++i) {
    int unused = n;
    const realwin::file_filter filter = argument_filter(cmd.program, i, unused);
    const std::string title = "Select argument " + std::to_string(i) + " for " + command_line(command{cmd.program, {}, {}}) + ": ";
    tp::click_on_ok = 0;
    std::string name;
    if (!realwin::get_open_file_name(name, title, folder, filter)) return false;
    std::string bare, dir;
    text_helpers::get_name_directory(name, bare, dir);
    if (code_only) bare = bare.substr(0, bare.find('.'));
    chosen[static_cast<std::size_t>(i - 1)] = bare;
    folder = dir;
    tp::data_directory = dir;
    tp::click_on_ok = 1;
  }
  area = chosen;
  for (int i = 0; i < n; ++i) cmd.args.push_back(area[static_cast<std::size_t>(i)]);
  return true;
}

command execute_dos_progr(const command& cmd) {
  command c = cmd;
  c.workdir = working_folder();
  c.empty_input = true;
  return c;
}

bool start_entry(int entry, command cmd, services::argument_area& area, bool wait) {
  if (kind_of(entry) == 'D') {
    if (services::get_dos_arguments) {
      // A caller's own choice of the argument files.
      tp::click_on_ok = 1;
      if (!services::get_dos_arguments(entry, area) || tp::click_on_ok == 0) return false;
      for (const std::string& a : area)
        if (!trim(a).empty()) cmd.args.push_back(trim(a));
    } else if (!get_dos_arguments(entry, cmd, area)) {
      return false;
    }
    cmd = execute_dos_progr(cmd);
  }
  return start(cmd, wait);
}

void select_exe_file_to_run() {
  std::string name = exe_file;
  if (!realwin::get_open_file_name(name, "Select an EXE file to run:", trim(tp::data_directory),
                                   {{"executable file", "*"}}))
    return;
  exe_file = name;
  std::string bare, dir;
  text_helpers::get_name_directory(name, bare, dir);
  tp::data_directory = dir;
  start(command{rtrim(name), {}, working_folder()}, false);
  if (tp::log_file) {
    main_window::write_log_file("> Select EXE file to run:");
    main_window::write_log_file(rtrim(name));
  }
}

}  // namespace tarquil::launch
