// The stop-request file of a running windowed engine: tessival.tmp in the
// suite's configuration folder ($TESSIVAL first, by the rule every program
// follows), one line holding one of the texts below. The plotter's stop box
// writes it, the windowed engine and the plotter's run-state reader read it;
// every write replaces the file.
#pragma once

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "platform/os/os.h"

namespace stop_request {

inline constexpr std::string_view stop_text = "TESSIVAL STOP REQUIRED";
inline constexpr std::string_view finish_text = "TESSIVAL FINISH REQUIRED";
inline constexpr std::string_view waiting_text = "WAITING COMMAND";
inline constexpr std::string_view normal_end_text = "NORMAL END OF TESSIVAL";

inline std::string path() { return platform::os::config_directory() + "/tessival.tmp"; }

// The file's first line, at most 256 characters, without leading and
// trailing blanks; exists false when there is no file.
inline std::string read_line(const std::string& file, bool& exists) {
  exists = platform::os::file_exists(file);
  if (!exists) return {};
  std::ifstream in(file);
  std::string line;
  if (!std::getline(in, line)) return {};
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return crystlib::trim(line.substr(0, 256));
}

// The run state the plotter reads: 0 no file or "WAITING COMMAND" (a run is
// watched, nothing asked), 1 "NORMAL END OF TESSIVAL", -1 any other text,
// an empty line included. The texts are compared exactly, case included.
inline int run_state(const std::string& file) {
  bool exists = false;
  const std::string line = read_line(file, exists);
  if (!exists || line == waiting_text) return 0;
  return line == normal_end_text ? 1 : -1;
}

// Replaces the file by one holding the text alone; 0 on success.
inline int write(const std::string& file, std::string_view text) {
  const std::vector<std::string> lines{std::string(text)};
  return crystlib::units::write_file_replacing(file, lines);
}

}  // namespace stop_request
