// The scene file (".tvs"): keyword lines naming the background, cell, box,
// view rotation, space group, atoms, bond rules and an optional magnetic
// block, read into the scene and written from it. Files written by the
// engine are read as it writes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "viewer/wotgl_quaternion.h"

namespace viewer::wotgl_io {

using wotgl_quaternion::quaternion;

inline bool io_error = false;
inline std::string io_message;  // at most 80 characters
// What the last reading could not use (the file itself, magnetic operators
// missing), else empty.
inline std::string read_message;

// Tells whether a file is open in the program's own editor (none when unset);
// the writer refuses to replace such a file.
inline bool (*file_open_in_program)(std::string_view file) = nullptr;

// Reads the scene; with rotation, sets it to the identity and then to each
// view line read; without it, view lines are ignored. A file that cannot be
// opened leaves the scene as it was, with read_message naming the file and
// the reason and false returned; true when the scene is the file's.
bool read_tvs_file(std::string_view file_name, quaternion* rotation = nullptr);
// The scene's lines as the writer writes them.
std::vector<std::string> tvs_lines(const quaternion& rotation);
// Writes the scene under a temporary name renamed into place; a failure sets
// io_error and io_message and leaves any old file as it was.
void write_tvs_file(std::string_view file_name, const quaternion& rotation);

// Whether a cell, written, reads back as itself: lengths from 0.1 to a
// million angstroms, angles above 0 and below 180 degrees that leave the cell
// a volume. The reader takes any other as one that cannot be read.
bool cell_reads_back(const crystlib::vec3f& lengths, const crystlib::vec3f& angles);

// The capacities of one reading: lines beyond them are ignored.
inline constexpr int max_generators = 192, max_k_vectors = 24, max_symm = 192, max_msym = 24, max_coefficients = 24;

}  // namespace viewer::wotgl_io
