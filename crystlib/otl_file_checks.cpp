// Checks on the files a user names as inputs (see otl_file_checks.h).
#include "crystlib/otl_file_checks.h"

#include <filesystem>
#include <string>
#include <system_error>

#include <climits>
#include <unistd.h>

#include "crystlib/units.h"

namespace crystlib::file_checks {

namespace fs = std::filesystem;

std::string input_file_problem(std::string_view file) {
  const fs::path p(units::native_path(file));
  std::error_code ec;
  const fs::file_status st = fs::status(p, ec);
  if (st.type() == fs::file_type::not_found) return "not found";
  if (ec) return ec.message();
  if (st.type() == fs::file_type::directory) return "a folder, not a file";
  if (st.type() != fs::file_type::regular) return "not a regular file (a named pipe, a device or a socket)";
  return {};
}

bool exists_checked(std::string_view file, std::string* why) {
  std::error_code ec;
  const fs::file_status st = fs::status(fs::path(units::native_path(file)), ec);
  if (why) why->clear();
  if (st.type() == fs::file_type::not_found) return false;
  if (ec) {
    if (why) *why = ec.message();
    return false;
  }
  return fs::exists(st);
}

namespace {
// The longest file name and path the system takes (bytes, the final zero
// not counted).
constexpr std::size_t max_name_bytes = NAME_MAX;
constexpr std::size_t max_path_bytes = PATH_MAX - 1;
}  // namespace

std::string output_advice(std::string_view file) {
  const fs::path p(units::native_path(file));
  fs::path dir = p.parent_path();
  if (dir.empty()) dir = ".";
  // A name longer than the system holds, or a folder that is not there:
  // the system's own words for these ("cannot open file") do not say which.
  if (const std::size_t own = p.filename().string().size(); own > max_name_bytes)
    return " (the file name is " + std::to_string(own) + " bytes long: a name holds at most " +
           std::to_string(max_name_bytes) + ")";
  if (p.string().size() > max_path_bytes)
    return " (the path is " + std::to_string(p.string().size()) + " bytes long: a path holds at most " +
           std::to_string(max_path_bytes) + ")";
  std::error_code ec;
  if (const fs::file_status st = fs::status(dir, ec); st.type() == fs::file_type::not_found)
    return " (the folder " + dir.string() + " does not exist)";
  else if (!ec && st.type() != fs::file_type::directory)
    return " (" + dir.string() + " is not a folder)";
  if (fs::exists(p, ec) && ::access(p.c_str(), W_OK) != 0)
    return " (the file " + p.string() + " is read-only: make it writable or run in another folder)";
  if (fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK) != 0)
    return " (the folder " + dir.string() + " cannot be written: run in a folder you may write)";
  return {};
}

line_status read_line_bounded(std::istream& in, std::string& line, std::size_t max_length) {
  line.clear();
  std::streambuf* buf = in.rdbuf();
  if (!buf || !in.good()) return line_status::end;
  bool any = false;
  for (;;) {
    const int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(any ? std::ios::eofbit : (std::ios::eofbit | std::ios::failbit));
      if (!any) return line_status::end;
      break;
    }
    any = true;
    if (c == '\n') break;
    if (line.size() >= max_length) {
      // A CR before the line end is not part of the line.
      if (c == '\r' && (buf->sgetc() == '\n' || buf->sgetc() == std::char_traits<char>::eof())) {
        buf->sbumpc();
        break;
      }
      return line_status::too_long;
    }
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line_status::ok;
}

}  // namespace crystlib::file_checks
