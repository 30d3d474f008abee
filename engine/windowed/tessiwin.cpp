// tessiwin: the windowed build of the engine. Installs the windowed message
// routines and cycle hooks, runs the entry and turns a stop into the exit
// status (0 at the normal end, 1 after a fatal condition, 2 when a script of
// answers ran out).
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/dfxpc.h"
#include "engine/windowed/windowed.h"
#include "crystlib/command_options.h"
#include "platform/realwin/realwin.h"

namespace {

namespace t2k = engine::tessival_2k;

// The engine's usage line told for tessiwin: its own name, and no log file
// (its messages go to its window).
std::string usage() {
  std::string u(t2k::usage_line);
  for (std::size_t at; (at = u.find(" [log-file]")) != std::string::npos;) u.erase(at, 11);
  for (std::size_t at; (at = u.find("tessicon")) != std::string::npos;) u.replace(at, 8, "tessiwin");
  return u;
}

// The options of the command line, answered as tessicon answers them and
// before any window opens: -h or --help alone prints the usage (status 0); any
// other word that starts with '-' is refused with the usage (status 1), as is
// -h among other arguments, and so is a third argument (a run takes the code
// and the data file; a log file, tessicon's third, has no place here: the
// messages go to the window). The sequential mode takes its arguments itself.
// Nothing when the run goes on.
std::optional<int> answer_options(const std::vector<std::string>& args) {
  if (args.size() == 1 && crystlib::command_options::is_help(args[0])) {
    std::printf("%s\n", usage().c_str());
    return 0;
  }
  if (!args.empty() && engine::windowed::is_cyc_code(args[0])) return std::nullopt;
  for (const std::string& a : args) {
    if (a.size() < 2 || a[0] != '-') continue;
    std::fprintf(stderr, "%s\n => Unknown option of the command line: %s\n", usage().c_str(), a.substr(0, 80).c_str());
    return 1;
  }
  if (args.size() > 2) {
    std::fprintf(stderr, "%s\n => Too many arguments: a run takes the code and the data file; the third is %s\n",
                 usage().c_str(), args[2].substr(0, 80).c_str());
    return 1;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) t2k::program_arguments.emplace_back(argv[i]);
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("tessiwin %s\n", std::string(t2k::tessival_version).c_str());
    return 0;
  }
  if (const std::optional<int> status = answer_options(t2k::program_arguments)) return *status;
  namespace io = engine::tessival_inout;
  engine::windowed::install();
  int status = 0;
  std::string reason;  // of a stop, for the listing
  // As in tessicon, the first output of a run file that fails stops the run.
  io::watch_outputs();
  try {
    realwin::initialize_realwin();
    engine::windowed::tessiwin();
  } catch (const platform::kit::script_error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 2;
  } catch (const crystlib::program_stop& stop) {
    // The message has been shown in its box.
    reason = stop.what();
    status = stop.status();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tessiwin: internal error: %s\n", e.what());
    reason = std::string(" => Internal error: ") + e.what();
    try {
      realwin::message_box(std::string("Internal error: ") + e.what(), "Stop/Warning Box");
    } catch (...) {
    }
    status = 1;
  }
  io::unwatch_outputs();
  // The listing of a stopped run ends with the reason, as in tessicon.
  if (!reason.empty()) io::stop_in_listing(reason);
  crystlib::units::close_all();
  // Output still pending when the files were closed may have failed too.
  if (const std::string failed = io::write_failure_message(); !failed.empty()) {
    std::fprintf(stderr, "%s\n", failed.c_str());
    status = 1;
  }
  if (status == 0) status = io::end_status;
  return status;
}
