// Console messages, the fatal stop, the error channel and the files of a run
// (module tessival_inout), and the clock, date and random seeding of a run
// (module tessival_util).
//
// The engine's convention: a routine that meets a fatal condition either calls
// stop_cond with its message and a set flag, or sets file_error and
// file_error_mess and returns, leaving its caller to call
// stop_cond(file_error_mess, 1).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/farray.h"
#include "engine/afpd_par.h"

namespace engine::tessival_inout {

// Error flag of the run and its message (text 512).
inline bool file_error = false;
inline std::string file_error_mess;
// Message unit: 6 the console, 34 the log file.
inline int LOGFIL = 6;
// 1 in sequential mode, 0 for ordinary runs.
inline int L_CYCLIC = 0;
// The code of the files (text 512): the control file is FILENAM + ".pcr".
inline std::string FILENAM;
// Per pattern: data-file name without extension (text 512), its extension
// with the dot (text 6, blank until known), resolution-file name (text 512).
inline crystlib::farray<std::string, 1> FILEDAT(tessival_params::NPATT);
inline crystlib::farray<std::string, 1> EXTDAT(tessival_params::NPATT);
inline crystlib::farray<std::string, 1> FILERES(tessival_params::NPATT);
// The full name of the file last tried (text 512).
inline std::string NAMEFIL;
// 0 when the reflection list of a phase came from the file named after the
// code, 1 when an alternative name was used.
inline int ishkl = 0;

inline constexpr int len_file = 512;
inline constexpr int len_EXTDAT = 6;
inline constexpr int log_unit = 34;

// A data file's name as given, split into the name (FILEDAT) and its
// extension (EXTDAT, the "." kept): at the first full stop of the file's own
// name (a folder's full stop is not one: run.1.dat gives run and .1.dat), or
// at its last when the extension from the first would not fit in len_EXTDAT
// characters (data.v2.dat gives data.v2 and .dat). The two together always
// name the file given: the extension is not cut, and one still longer than
// len_EXTDAT is for the caller to refuse with data_extension_too_long's
// message (cut, it would name another file).
struct data_file_name {
  std::string name, extension;
};
data_file_name split_data_file(std::string_view text);
std::string data_extension_too_long(std::string_view text);
// split_data_file, the run stopped with data_extension_too_long's message
// when the extension does not fit.
data_file_name data_file_fitting(std::string_view text);
// The name of an existing regular file: the name itself, or one of its folder
// and stem whose extension differs only by case (job.PCR for job.pcr); empty
// when there is none.
std::string existing_file(const std::string& name);

// The message routines that every engine routine calls. They go through the
// table of the build's forms below: the console forms unless a program
// installs its own at start (the windowed program sends them to its main
// window and its message boxes).
// Reads one line from the keyboard (always the keyboard, also when a log file
// is the message unit) into text; false at end of input.
bool read_cons(std::string& text);
// Writes one message line on LOGFIL: a blank text as two blanks; a text whose
// first or second character is "=" unchanged; any other text after " =>".
void mess_cons(std::string_view text);
// A message line with an integer (kind 1), a real (kind 2), both (kind 3) or
// neither (any other kind), after a three-character prefix.
void message_cons(std::string_view text, int ival, float rval, int kind);
// Writes text as a warning (flag 0) and returns, or (flag not 0) stops the run
// by throwing crystlib::program_stop with the text, which the program's main
// writes on the message unit before it closes the units and exits.
void stop_cond(std::string_view text, int flag);
// The message of a fatal stop: on LOGFIL through mess_cons and, when LOGFIL
// is a log file, on the standard error as well, so that a run that fails is
// never silent on the console.
void fatal_message(std::string_view text);
// The reason of a stop as the last lines of the run's listing (unit 7) while
// it is open: a blank line, then each text as the message unit shows it, so
// that a listing read after the run (the console of a run started from
// another program is gone) says why the run ended.
void stop_in_listing(std::span<const std::string> texts);
void stop_in_listing(std::string_view text);

// The line that mess_cons writes for a text, and the three-character prefix
// of a message_cons line (" =>", or blanks when the text begins with "=").
std::string mess_cons_line(std::string_view text);
std::string message_cons_prefix(std::string_view text);
// The console forms.
bool read_cons_console(std::string& text);
void mess_cons_console(std::string_view text);
void message_cons_console(std::string_view text, int ival, float rval, int kind);
void stop_cond_console(std::string_view text, int flag);
struct message_routines {
  bool (*read_cons)(std::string& text) = read_cons_console;
  void (*mess_cons)(std::string_view text) = mess_cons_console;
  void (*message_cons)(std::string_view text, int ival, float rval, int kind) = message_cons_console;
  void (*stop_cond)(std::string_view text, int flag) = stop_cond_console;
};
inline message_routines messages;

// Records the failed opening of NAMEFIL on the unit.
void stop_err(int unit);
// Opens the file of a run given by its code for pattern ipat and phase iph;
// on failure file_error is set with file_error_mess. Never stops.
void openfile(int code, int ipat, int iph);
// Per-pattern naming of the run files: off at start, switched on by code 1000.
bool per_pattern_naming();
// Back to the state of process start (per-pattern naming off, the reflection
// list named after the code); each run starts with it.
void reset_openfile();

// Exit status owed by a run that otherwise ran to its end: 1 when one of its
// outputs (the rewritten control file) could not be written.
inline int end_status = 0;

// Output checks of a run: from watch_outputs on, the first write, flush or
// close of a run file that fails stops the run (stop_cond) with "Error
// writing the file: X"; unwatch_outputs ends it (before the units are closed
// at the program's end, which must not throw), and write_failure_message is
// the message owed for a failure found since, empty when none.
// While the outputs are watched, a file the run reads (its data files and
// resolution files) is never opened for writing: the run stops naming both
// files, and a data file is refused as well when the run has written it.
void watch_outputs();
void unwatch_outputs();

// A file the control file names for the run to read: the data file of a
// pattern (its name and extension as the file gives them) or its resolution
// file (the whole name).
struct named_input {
  bool resolution = false;
  std::string name, extension;
};
// Before the first output of the run is opened: stops the run (naming the
// file and the output) when one of the files is named like an output of the
// job, and keeps the others from being written over by any output.
void check_named_inputs(const std::vector<named_input>& files);

// Stops the run when the log file named on the command line is the data
// file of pattern 1, the control file, or named like an output of the job.
void check_log_name(const std::string& log);
std::string write_failure_message();

// The lock of a job: an advisory lock held for the whole run on the file
// "<code>.lock" beside the control file, so that a second run of the same
// job in the same directory is refused while the first one runs (its listing
// is neither interleaved nor replaced). The system releases the lock when
// the process ends, so a file left by a run that was killed or crashed does
// not block the next run, which takes it over. The file is removed when the
// object goes, on a normal end and on a stop alike; a run refused never
// removes the lock of another.
class job_lock {
 public:
  // Takes the lock of the code (FILENAM); stops the run when another run
  // holds it or it cannot be created.
  explicit job_lock(const std::string& code);
  ~job_lock();
  job_lock(const job_lock&) = delete;
  job_lock& operator=(const job_lock&) = delete;

 private:
  std::string name_;
  int fd_ = -1;
};

}  // namespace engine::tessival_inout

namespace engine::tessival_util {

// Clock counts at the start and the end of the run, counts per second.
inline long long Itick1 = 0, Itick2 = 0, count_rate = 0;
// The last date-and-time line (text 70) and values: year, month, day, minutes
// from UTC, hour, minute, second, millisecond.
inline std::string DAT_TIM;
inline crystlib::farray<int, 1> NUM_datim(8);

// Seeds the random generator: a first element 0 takes the generator's fixed
// default seed (runs repeat); otherwise the array is the seed.
void init_ran(std::span<const int> seed);
// k = 1 records the start of the clock; k = 2 writes the elapsed time on the
// message unit and on units 7 and 8.
void ggtim(int k);
// The current date (8 digits, CCYYMMDD) and time (hhmmss.sss); fills NUM_datim
// and composes DAT_TIM.
void fecha(std::string& date, std::string& time);

}  // namespace engine::tessival_util
