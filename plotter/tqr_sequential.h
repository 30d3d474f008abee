// Sequential runs of the engine from the plotter: one control file refined
// against a numbered series of data files ("tessicon cyc ..."), with the
// backup and restore of the control file, the naming of the series and the
// gathering of the per-run reflection lists into one list file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "plotter/tqr_launch.h"

namespace tarquil::sequential {

// The run parameters; they persist between commands (first and last are
// reset to 1 and 2 at each start).
struct run_parameters {
  std::string data_code, extension = ".dat";
  int first = 1, last = 2;
  char save_prf = 'n', save_hkl = 'n', save_mic = 'n', save_dis = 'n';
  char plot_sequence = 'y';
  int plot_reflections = 0;
};
inline run_parameters params;
inline std::string hkl_suffix;  // "_N.hkl" of the per-run reflection lists
inline std::string cyclic_hkl_list_file;
// The engine reads at most this many characters of its command line.
inline constexpr std::size_t engine_line_length = 256;

// The digit count of n (1 to 99,999,999), else 9.
int forma(int n);

// How the numbers of the series appear in the names.
struct naming {
  bool found = false, padded = false;
  int width = 0;       // zero-padded width
  std::string tried;   // the last name looked for (for the message)
};
// Finds the naming from the smallest number's file in `folder`.
naming naming_mode(const std::string& folder, const std::string& code, const std::string& ext, int nmin);
// The name of member n; empty when n has more digits than the padded width
// (such a member counts as missing).
std::string member_name(const std::string& code, int n, const std::string& ext, const naming& m);
// The numbers of the series in run order.
std::vector<int> series(int first, int last);

// The code and extension from the text typed ("scan.xy": scan and .xy; no
// ".": the text and ".dat"; the extension cut at 10 characters).
void split_code(std::string_view text, std::string& code, std::string& ext);
// The engine's start: [engine, "cyc", base, code + ext, first, last, the four
// answers] in `folder`; false (no command) when the words after the program
// pass the engine's 256 characters.
bool engine_command(const std::string& base, const run_parameters& p, const std::string& folder,
                    launch::command& c);

// The modal run-parameter dialog "Cyclic mode of Tessival:"; click_on_ok 1
// when accepted. `control` is the control-file name, read and written.
bool get_zvcyc_arguments(std::string& control, run_parameters& p);
// Menu 95: the whole sequential run.
void run_zv_cyc();

}  // namespace tarquil::sequential

// ---- The sequential result file (".SEQ") ----
namespace tarquil::sequential {

// One refined quantity against the run.
struct seq_series {
  std::string legend;
  std::vector<float> y, sigma;
  bool error_bars = true;
};
// The X values of the runs loaded last: their order numbers and their
// external parameters (the choice dialog switches between them).
inline std::vector<int> seq_order;
inline std::vector<float> seq_external;
struct seq_result {
  std::vector<int> file_numbers;  // one a run
  std::vector<float> external;    // the external parameter of each run
  std::vector<seq_series> series;
};
// Reads the lines of a result file; false with the message to show when the
// file is refused, and *line (when given) the line at fault counted from 1
// (0 when the fault is in no one line). An unreadable value of a record
// gives 0 with sigma 0; blocks of another count keep their place by the
// keywords.
bool parse_seq(const std::vector<std::string>& lines, int max_runs, seq_result& r, std::string& message,
               std::size_t* line = nullptr);
// Loads the file named by file_type SEQ into the store, one pattern a series
// (the store grows when it holds too few patterns), and offers the choice of
// the curves when there are at most 80.
void lecture_seq_file();
// Menu 96: asks for a result file and reads it.
void plot_seq();
// The choice of the curves, the X axis and its legend; true on OK (Npat 0 on
// Cancel).
bool dialog_box_select_files_seq();

}  // namespace tarquil::sequential

// ---- Following one reflection through the gathered list file ----
namespace tarquil::sequential {

// Set once a following curve has been built (the command hook sends the
// previous/next-reflection commands 2013 and 2014 here while it is set).
inline bool following_curve = false;
// Menu 97: chooses a gathered list file and reads it.
void select_zvcyc_hkl_file();
// Reads the labels of the first run (at most MaxRefl), shows the choice and
// builds the curve; quiet on a file that does not read. False when the list
// is refused: the labels, the count and the choice shown then stay.
bool lecture_zvcyc_hkl_list();
// The choice of the reflection and of the quantity; click_on_ok 1 on OK.
// Then builds the curve: false when it does not build.
bool hkl_list_dialog_box();
// Builds pattern 1: the followed reflection's intensity (with its sigma) or
// position against the run. A reading that stops early keeps the previous
// curve; more runs than MaxPoints build nothing.
bool read_zvcyc_hkl_file();
// Menus 2013 (-1) and 2014 (+1): the previous or next reflection.
void plot_following_hkl(int step);

}  // namespace tarquil::sequential
