// tessicon: the console build of the engine. Reads the command line, runs the
// entry and turns a stop into the exit status (0 at the normal end, 1 after a
// fatal condition or an output that could not be written, the console
// included).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "crystlib/process_memory.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/dfxpc.h"

namespace {
// The heap is set up before the static objects of the program take their
// first blocks (a megabyte of tables and the model's arrays), so that those
// come from it too.
[[gnu::constructor(101)]] void settle_heap_first() { crystlib::settle_heap(); }
}  // namespace

int main(int argc, char** argv) {
  namespace t2k = engine::tessival_2k;
  namespace io = engine::tessival_inout;
  for (int i = 1; i < argc; ++i) t2k::program_arguments.emplace_back(argv[i]);
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << "tessicon " << t2k::tessival_version << "\n";
    return 0;
  }
  // A file grown beyond the size limit of the process (ulimit -f) must fail
  // its write, as on a full disk, so that the writer removes its temporary
  // file and the run ends with a message: the signal would kill the process
  // first.
  std::signal(SIGXFSZ, SIG_IGN);
  // The files the run's outputs replace are given back to the disk after the
  // process has ended rather than inside the run's last renames.
  crystlib::units::hold_displaced_files(true);
  int status = 0;
  bool told = false;
  bool stopped = false;
  std::string reason;
  // From here on the first output of a run file that fails stops the run.
  io::watch_outputs();
  try {
    t2k::tessicon();
  } catch (const crystlib::program_stop& stop) {
    stopped = true;
    reason = stop.what();
    status = stop.status();
    told = !io::write_failure_message().empty();
  } catch (const std::exception& e) {
    stopped = true;
    reason = std::string(" => Internal error: ") + e.what();
    status = 1;
  }
  if (stopped) io::fatal_message(reason);
  io::unwatch_outputs();
  // The listing of a stopped run ends with the reason too (a failure to
  // write it is only recorded now, and reported below).
  if (stopped) io::stop_in_listing(reason);
  crystlib::units::close_all();
  // Output still pending when the files were closed may have failed too.
  if (const std::string failed = io::write_failure_message(); !failed.empty()) {
    if (!told) {
      io::LOGFIL = crystlib::units::stdout_unit;
      io::fatal_message(failed);
    }
    status = 1;
  }
  if (status == 0) status = io::end_status;
  // The console is an output too: when it could not be written (a full
  // device, a closed pipe), the run has not told its user what it did.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs(" => Error writing the standard output: the console messages of the run are incomplete\n", stderr);
    if (status == 0) status = 1;
  }
  // The run's files are all closed and its replacements put in place here;
  // what is left for the exit is the release of the model's thousand arrays
  // and tables one by one, which the system does at once when the process
  // ends (half a millisecond of every run). The leak checks of a sanitizer
  // build run at a normal exit, which that build keeps.
#if defined(__SANITIZE_ADDRESS__)
  (void)crystlib::units::finish_replacements();
  (void)crystlib::units::release_displaced_files();
  return status;
#else
  (void)crystlib::units::finish_replacements();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  (void)crystlib::units::release_displaced_files();
  std::_Exit(status);
#endif
}
