// Options every console program answers: see the header.
#include "crystlib/command_options.h"

#include <algorithm>
#include <charconv>
#include <iostream>

namespace crystlib::command_options {

namespace {

// A word such as -1 or -0.5 is a value (a negative setting), not an option.
bool is_number(std::string_view w) {
  double v = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  // The whole word must be read: -0.5 passes, while -1x stops at the x and counts as an option, as
  // does a value out of double's range such as -1e999.
  return ec == std::errc() && end == w.data() + w.size();
}

void write_usage(std::ostream& os, const program_usage& u) {
  for (std::string_view line : u.usage) os << line << '\n';
}

}  // namespace

bool is_help(std::string_view word) { return word == "-h" || word == "--help"; }

std::optional<int> answer(const std::vector<std::string>& args, const program_usage& u, std::ostream& out,
                          std::ostream& err) {
  // Help is sought among all the words before anything else, so "--bad --help" prints the usage
  // and gives 0, not 2.
  if (std::any_of(args.begin(), args.end(), [](const std::string& a) { return is_help(a); })) {
    write_usage(out, u);
    return 0;
  }
  if (std::find(args.begin(), args.end(), "--version") != args.end()) {
    out << u.program << ' ' << suite_version << '\n';
    return 0;
  }
  for (const std::string& a : args) {
    // A lone "-" or an empty word is left to the program as an argument.
    if (a.size() < 2 || a[0] != '-' || is_number(a)) continue;
    // The whole word must match: with "--out" listed, "--out=x" is still refused.
    if (std::find(u.own_options.begin(), u.own_options.end(), a) != u.own_options.end()) continue;
    err << " => Unknown option of the command line: " << a << '\n';
    write_usage(err, u);
    return 2;
  }
  return std::nullopt;
}

std::optional<int> answer(int argc, const char* const* argv, const program_usage& u) {
  // Skips the program's name, so argc must be at least 1.
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::optional<int> status = answer(args, u, std::cout, std::cerr);
  // cout is buffered; flushing here gets the text out however the caller then ends the run.
  std::cout.flush();
  return status;
}

}  // namespace crystlib::command_options
