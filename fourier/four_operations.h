// Module four_operations: the steps of a run of the Fourier-map program that
// read the command line, open and close its files, read the keyword input
// file and the data files, and write the binary map file. Every step clears
// err_four on entry and sets it after writing its message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fourier::four_operations {

// A fatal error of the run: the message in the listing once it is open (and
// then on the terminal's error stream too), on the screen before; sets
// err_four.
void report_error(std::string_view text);

// Defaults of the data module, atom list allocated for max_atoms atoms.
void init_var();
// Frees the map and the peaks.
void deallocating_array();

// The file names from the arguments (input and optional listing), or asked
// for on the screen when there are none.
void getinfo_command(const std::vector<std::string>& args);
// Opens the input file and the listing (written under a temporary name and
// put in place by close_files).
void open_files();
// Closes every file still open; the listing is renamed into place.
void close_files();

// Reads the keyword input file to "end" or its end.
void load_data();
// Checks the input, reads the atoms and reflection files, fixes the grid.
void testing_data();

// The binary map file.
void generate_filebin();

// <base> of a file name: the path up to and including the first "." of its
// file-name part (the directory kept); the whole name and a "." when the
// file-name part holds none.
std::string name_base(const std::string& file);
// A grid count raised to the smallest power of two 2^k, 3 <= k <= 20, not
// below it; a count above 2^20 is kept.
int round_grid(int count);
// The automatic count of an axis of length a (angstroms) whose largest index
// is H: about four points per angstrom, more than 2 H.
int auto_grid(float a, int H);

}  // namespace fourier::four_operations
