// The options every console program of the suite answers before it takes its
// arguments as file names and settings: -h and --help print the usage,
// --version the program's name and the suite's version (both end the run
// with status 0 and write no file); any other word that starts with '-' and
// is neither a number nor one of the program's own options is refused with a
// message and the usage on the error output (status 2).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace crystlib::command_options {

// The version of the suite that --version prints.
inline constexpr std::string_view suite_version = "0.1.0";

struct program_usage {
  std::string_view program;                  // the program's name, first word of the --version line
  std::vector<std::string_view> usage;       // the usage lines, printed as they stand
  std::vector<std::string_view> own_options;  // words starting with '-' that the program reads itself
};

// True for -h and --help.
bool is_help(std::string_view word);
// Looks at the arguments (without the program's name): the exit status when
// an option above ends the run, nothing when the run goes on.
std::optional<int> answer(const std::vector<std::string>& args, const program_usage& u, std::ostream& out,
                          std::ostream& err);
// The same for the arguments of main, on the standard output and error.
std::optional<int> answer(int argc, const char* const* argv, const program_usage& u);

}  // namespace crystlib::command_options
