// The parts of a file's name that the programs look at: where the extension
// of the file's own name starts. A path may come with either separator (the
// programs take Windows names too), and a full stop in a folder's name
// (run.2026/map) never starts an extension.
#pragma once

#include <cstddef>
#include <string_view>

namespace crystlib::file_names {

// The position in path of the first full stop of the file's own name (the
// text after the last of the separators, '/' and '\' unless others are
// given), or npos when that name has none: "x.v2.dat" gives 1,
// "run.2026/x" npos, ".profile" 0. The engine also ends a name at ':' (a
// drive, C:job) and passes "/\\:".
std::size_t name_extension_dot(std::string_view path, std::string_view separators = "/\\");

}  // namespace crystlib::file_names
