// Shared frame of the fuzz targets of the console companion programs: each
// process works in a scratch directory of its own (removed at exit), the
// screen and the error stream of the units go nowhere, and the files a run
// wrote are checked for values no reader should have let through.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "crystlib/units.h"
#include "fuzz_check.h"

namespace fuzz_tool {

// While alive, the current directory is the scratch directory of the
// process (made once, removed at exit), emptied on entry, and the standard
// units go nowhere; the directory the fuzzer runs in (where it reads its
// corpus) is given back at the end.
class scratch {
 public:
  explicit scratch(const char* name) : old_(std::filesystem::current_path()) {
    namespace fs = std::filesystem;
    static std::string dir;
    if (dir.empty()) {
      dir = (fs::temp_directory_path() / (std::string("fuzz_") + name + "_" + std::to_string(::getpid()))).string();
      fs::create_directories(dir);
      std::atexit([] {
        std::error_code ec;
        fs::remove_all(dir, ec);
      });
    }
    fs::current_path(dir);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
    crystlib::units::close_all();
    crystlib::units::redirect_standard(crystlib::units::stdout_unit, "/dev/null");
    crystlib::units::redirect_standard(crystlib::units::stderr_unit, "/dev/null");
    crystlib::units::redirect_standard(crystlib::units::stdin_unit, "/dev/null");
  }
  ~scratch() {
    crystlib::units::close_all();
    std::filesystem::current_path(old_);
  }
  scratch(const scratch&) = delete;
  scratch& operator=(const scratch&) = delete;

 private:
  std::filesystem::path old_;
};

inline void write(const std::string& name, std::string_view text) {
  std::ofstream(name, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::string read(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A line a run wrote as numbers holds no word of a non-finite value and no
// field of asterisks (a number too wide for its field).
inline void numbers_usable(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '(' || line[i] == ')' || line[i] == ',')) ++i;
    std::size_t j = i;
    while (j < line.size() && !(line[j] == ' ' || line[j] == '(' || line[j] == ')' || line[j] == ',')) ++j;
    const std::string_view w = line.substr(i, j - i);
    i = j;
    if (w.empty()) continue;
    check(w.find("NaN") == std::string_view::npos);
    check(w.find("Infinity") == std::string_view::npos);
    check(w.find_first_not_of('*') != std::string_view::npos || w.size() < 2);
  }
}

// numbers_usable on every line of a file that begins with one of the
// prefixes (all lines when none is given).
inline void file_numbers_usable(const std::string& name, std::initializer_list<std::string_view> prefixes = {}) {
  std::istringstream in(read(name));
  for (std::string l; std::getline(in, l);) {
    bool take = prefixes.size() == 0;
    for (std::string_view p : prefixes) take = take || l.rfind(p, 0) == 0;
    if (take) numbers_usable(l);
  }
}

// The fuzz input split at its first form feed: the first part and the rest
// (the whole input and nothing when it holds none).
inline std::pair<std::string_view, std::string_view> split(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t ff = all.find('\f');
  if (ff == std::string_view::npos) return {all, {}};
  return {all.substr(0, ff), all.substr(ff + 1)};
}

}  // namespace fuzz_tool
