// The console engine's entry: the command line (or the prompts), the choice
// between a single run and sequential mode, the log file, the banner, and the
// loop that lets an interactive user run the same job again or another one.
// Sequential mode refines one control file against a numbered series of data
// files.
#pragma once

#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "crystlib/command_options.h"

namespace engine::tessival_2k {

// This project's version, shown in the banners and by "tessicon --version".
inline constexpr std::string_view tessival_version = crystlib::command_options::suite_version;

// The program's arguments (without the program name), as main received them.
inline std::vector<std::string> program_arguments;

// The arguments joined by single blanks, each argument holding a blank
// wrapped in double quotes, cut at max_length (256 for the engine). command
// and length are optional outputs.
void get_command(std::string* command, int* length = nullptr, int max_length = 256);
// The eight banner lines through mess_cons.
void header();
// The boxed title line of the banners (66 characters).
std::string title_line();

// The tokens of the command line: the code of the files, the data-file name
// (empty when not given) and the rest, which names the log file. A token with
// blanks stands between double quotes; a missing closing quote gives an empty
// token.
struct command_line {
  std::string code, data, log;
};
command_line split_command(std::string_view command);
// Takes the next token off the front of rest.
std::string next_token(std::string& rest);
// Position of the dot that starts the extension of a file name: the first dot
// of its last path component (npos when there is none), so that directories
// with dots keep their names. The engine's path components end at '/', '\'
// and also at a drive's ':' (C:job.pcr).
std::size_t name_dot(std::string_view path);
// The code of the files from the control file's name as given: the name up
// to that dot (job and job.pcr give job), but a dot that does not start the
// control file's extension stays in the code: job.v2.pcr gives job.v2, and
// so does job.v2 when job.v2.pcr (in any case) is there.
std::string code_of_files(std::string_view name);

// The usage line that "tessicon -h" (or "--help") prints, and the line on
// the log file's name that follows it.
inline constexpr std::string_view usage_line =
    " Usage: tessicon [code[.pcr] [data-file [log-file]]]  |  tessicon cyc code data-code first last "
    "[switches [start]]  |  tessicon --version";
inline constexpr std::string_view usage_log_line =
    "        The log file is log-file.log for a name without an extension, log-file itself for a name with one.";
// The name of the log file from the third argument: a name whose last
// component has an extension is taken as it is, a bare name gets ".log".
std::string log_file_name(std::string_view log);

// Bounds of the code of the files: the file name (without directories) and the
// whole path. A name of 255 characters is the most a file system takes; a run
// file adds up to 16 characters (phase and pattern numbers, extension) and its
// temporary name 8 more.
inline constexpr std::size_t max_code_component = 255 - 16 - 8;
inline constexpr std::size_t max_code_path = 512 - 16 - 8;
// Stops the run when a code is longer than these bounds.
void check_code_length(std::string_view code);

// The main program of tessicon. Returns at the normal end; a stop throws
// crystlib::program_stop.
void tessicon();

}  // namespace engine::tessival_2k

namespace engine {

// Sequential mode: text is the command line after "cyc" (blank when the mode
// was chosen at the prompt, which then asks for everything).
void zv_cyc(std::string_view text);
// The integer format "(a,iK)" for n of K decimal digits (1 <= n <= 99999999),
// with K in *ndig when given; any other n changes nothing.
void forma(int n, std::string& fmt, int* ndig = nullptr);
// The data-file name of number k in a series: the stem and k, zero-padded to
// width digits when width > 0, else in its natural width.
std::string series_name(std::string_view stem, int k, int width);
// The result files of a run of sequential mode that are kept under names
// made from the data file's stem (source, destination): the profile file,
// then for each phase the reflection files, then the microstructure, strain
// and size files, then the distance listings, as the four flags ask.
std::vector<std::pair<std::string, std::string>> kept_files(std::string_view code, std::string_view stem, int nphase,
                                                            bool prf, bool hkl, bool mic, bool dis);
// The console build draws nothing: says so for the cycle and returns 0.
int plot_patterns(int icycle);
// The console build has no stop-request file: returns 0.
int tessival_stop();

}  // namespace engine
