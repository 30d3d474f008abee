// Checks on the files a user names as inputs, made without an exception
// escaping: a name that is a loop of symbolic links, longer than the system
// allows, a folder, a named pipe or a device is reported with the reason, so
// that a program refuses it naming the file instead of aborting or reading
// an input that never ends. Lines are read with a bound, so that a line
// longer than any a format holds is refused at once.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

namespace crystlib::file_checks {

// Why the file cannot serve as an input: "" for a regular file (or a
// symbolic link to one), else "not found", "a folder, not a file", "not a
// regular file (a named pipe, a device or a socket)" or the system's reason
// ("Too many levels of symbolic links", "File name too long").
std::string input_file_problem(std::string_view file);

// Whether the name exists, the system's reason in *why when it cannot tell
// (a loop of links, a name too long); never throws.
bool exists_checked(std::string_view file, std::string* why = nullptr);

// What to do about an output that cannot be created: a file name or path
// longer than the system holds (" (the file name is N bytes long: a name
// holds at most 255)"), a folder that is missing or is a file (" (the folder
// <dir> does not exist)", " (<dir> is not a folder)"), a folder that cannot
// be written (a read-only folder, a read-only file in the way): " (the
// folder <dir> cannot be written: run in a folder you may write)" or " (the
// file <file> is read-only: ...)"; "" when none explains it.
std::string output_advice(std::string_view file);

// One line of a text stream, its line end and a trailing CR dropped. At most
// max_length characters are taken: a longer line gives too_long at once with
// the first max_length characters in line and the stream left inside it.
enum class line_status { ok, end, too_long };
line_status read_line_bounded(std::istream& in, std::string& line, std::size_t max_length);

}  // namespace crystlib::file_checks
