// The two trees the suite's programs run from in these tests: the build's
// bin/ folder and a copy installed by cmake --install into a scratch prefix.
// A program is run with an environment of the test's own: the configuration
// folder in the scratch folder and a PATH that holds no program of the suite,
// so that a program it starts is found beside it or not at all.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/os/os.h"

namespace suite_test {

namespace fs = std::filesystem;

inline const std::vector<std::string>& programs() {
  static const std::vector<std::string> p = {"tessicon", "tessiwin", "scrivel", "tarquil",   "tarquilgl",
                                             "vistrelle", "vantrelix", "morlinix", "fourier", "modarix",
                                             "zettrin",  "pindrel",   "olmira",   "supercell", "galdor"};
  return p;
}

// The suite as cmake --install lays it out, installed once for this build in
// a folder of the build (cmake copies only what changed since the last
// install). The caller holds the install lock.
inline bool install_shared_tree(const fs::path& tree, std::string& why) {
  const auto r = platform::os::spawn(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", tree.string()}, {}, true);
  if (!r.started) why = r.error;
  else if (r.exit_status != 0) why = "cmake --install ended with the status " + std::to_string(r.exit_status);
  return r.started && r.exit_status == 0;
}

// The install of this build into prefix; the reason in why on failure. The
// tree is laid out by cmake --install in the build's folder (under a lock, so
// that test processes running at once take turns) and given to each prefix as a copy
// whose programs are hard links: the programs are by far the largest files
// (a sanitizer build's are 1.6 GB in all) and no test writes into one, while
// the run-time data, which a test may change, are copied whole. A prefix on
// another file system gets copies of the programs too.
inline bool install_into(const fs::path& prefix, std::string& why) {
  const fs::path tree = fs::path(BUILD_DIR) / "suite_install_tree";
  const std::string lock_name = tree.string() + ".lock";
  const int lock = ::open(lock_name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0) {
    why = "the install lock " + lock_name + " cannot be opened";
    return false;
  }
  while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  bool ok = install_shared_tree(tree, why);
  // What this install put there, as cmake lists it: a file left in the tree
  // by an earlier build's install is not given to the prefix.
  std::ifstream manifest(fs::path(BUILD_DIR) / "install_manifest.txt");
  if (ok && !manifest) {
    why = "cmake --install left no install_manifest.txt in " + std::string(BUILD_DIR);
    ok = false;
  }
  for (std::string line; ok && std::getline(manifest, line);) {
    if (line.empty()) continue;
    std::error_code ec;
    const fs::path from(line), rel = fs::relative(from, tree, ec);
    const fs::path to = prefix / rel;
    if (!ec) fs::create_directories(to.parent_path(), ec);
    if (!ec && *rel.begin() == "bin") {
      fs::create_hard_link(from, to, ec);
      if (ec) {
        ec.clear();
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
      }
    } else if (!ec) {
      fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) {
      why = "the installed " + rel.string() + " cannot be placed in " + prefix.string() + ": " + ec.message();
      ok = false;
    }
  }
  ::close(lock);
  return ok;
}

// A prefix as a user may choose one: folder names with blanks, and deep
// enough that the path of every installed document is longer than 256
// characters (a length some fields of the programs hold).
inline fs::path deep_prefix(const fs::path& root) {
  const fs::path base = root / "opt with blanks";
  const std::size_t fill = base.string().size() < 230 ? 230 - base.string().size() : 8;
  std::string folder;
  while (folder.size() < fill) folder += "a long folder ";
  folder.resize(std::min<std::size_t>(fill, 200));
  while (folder.back() == ' ') folder.pop_back();
  return base / folder / "tessival 1.0";
}

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets the variables for one run (an empty value unsets one) and puts the
// old values back when it goes.
class scoped_env {
 public:
  explicit scoped_env(const std::vector<std::pair<std::string, std::string>>& vars) {
    for (const auto& [name, value] : vars) {
      const char* old = std::getenv(name.c_str());
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      if (value.empty()) ::unsetenv(name.c_str());
      else ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~scoped_env() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The variables of a run in the scratch folder `dir`: configuration folders
// (TESSIVAL, TARQUIL, XDG_CONFIG_HOME, HOME) in dir/cfg, Qt's runtime folder
// in dir/runtime, PATH an empty folder, the kit's script and log in dir, the
// programs started by the program run the child script and append to
// dir/child.log, and console programs run in dir/terminal.
inline std::vector<std::pair<std::string, std::string>> run_environment(const fs::path& dir, bool script_backend,
                                                                        const std::string& child_script) {
  for (const char* d : {"cfg", "runtime", "empty"}) fs::create_directories(dir / d);
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  std::ofstream(dir / "child.script") << child_script;
  // A terminal emulator that runs the command after its option in place and
  // notes it, then its end.
  std::ofstream(dir / "terminal") << "#!/bin/sh\n"
                                  << "shift\n"
                                  << "echo \"run $*\" >> \"$0.record\"\n"
                                  << "\"$@\" < /dev/null > /dev/null 2>&1\n"
                                  << "echo \"end $1\" >> \"$0.record\"\n";
  fs::permissions(dir / "terminal", fs::perms::owner_all);
  const std::string cfg = (dir / "cfg").string();
  return {{"TESSIVAL_KIT", script_backend ? "script" : ""},
          {"TESSIVAL_KIT_SCRIPT", (dir / "run.script").string()},
          {"TESSIVAL_KIT_LOG", (dir / "run.log").string()},
          {"TESSIVAL_KIT_CHILD_SCRIPT", (dir / "child.script").string()},
          {"TESSIVAL_KIT_CHILD_LOG", (dir / "child.log").string()},
          {"TESSIVAL", cfg},
          {"TARQUIL", cfg},
          {"XDG_CONFIG_HOME", cfg},
          {"HOME", cfg},
          {"XDG_RUNTIME_DIR", (dir / "runtime").string()},
          {"TERMINAL", (dir / "terminal").string()},
          {"PATH", (dir / "empty").string()}};
}

struct run_result {
  platform::os::spawn_result status;
  std::string log;  // the kit log of the run
};

// Runs program (a path) with args in workdir on the script text, with the
// environment of run_environment, and waits for its end. The programs it
// starts follow child_script (by default they close at once).
// The variables of `changed` are set (or, empty, unset) after those of
// run_environment.
inline run_result run_program(const fs::path& dir, const fs::path& program, const std::vector<std::string>& args,
                              const fs::path& workdir, const std::string& script, bool script_backend,
                              const std::string& child_script = "quit\n",
                              const std::vector<std::pair<std::string, std::string>>& changed = {}) {
  fs::remove(dir / "run.log");
  std::ofstream(dir / "run.script") << script;
  run_result r;
  {
    std::vector<std::pair<std::string, std::string>> vars = run_environment(dir, script_backend, child_script);
    vars.insert(vars.end(), changed.begin(), changed.end());
    scoped_env env(vars);
    r.status = platform::os::spawn(program.string(), args, workdir.string(), true);
  }
  r.log = slurp(dir / "run.log");
  return r;
}

// Waits until the file holds every one of the texts (the programs started
// without waiting end in their own time); false when a minute goes by first.
inline bool wait_for_texts(const fs::path& file, const std::vector<std::string>& texts) {
  for (int i = 0; i < 600; ++i) {
    const std::string all = slurp(file);
    bool every = true;
    for (const std::string& t : texts) every = every && all.find(t) != std::string::npos;
    if (every) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// One program of the suite run on the bundled inputs it is shown with: the
// folder its inputs are copied from (relative to the source tree; runs that
// name the same folder share one copy, in this order, so the viewer finds
// the scene the engine wrote), its arguments, the kit's answers of a user
// (a windowed program's window is screenshot first on the Qt backend), and
// files the run must leave there.
struct example_run {
  const char* program;
  const char* folder;
  std::vector<std::string> args;
  std::string answers;  // empty: a console program, run with an empty input
  std::vector<std::string> outputs;
};

inline const std::vector<example_run>& example_runs() {
  static const std::vector<example_run> runs = {
      {"tessicon", "examples/sic_zn", {"sic_zn", "sic_zn"}, "", {"sic_zn.out", "sic_zn.sum", "sic_zn.prf", "sic_zn1.tvs"}},
      {"tessiwin", "examples/sic_zn", {"sic_zn_live", "sic_zn.dat"}, "button 4\nbutton 4\nok\n",
       {"sic_zn_live.out", "sic_zn_live.prf"}},
      {"vistrelle", "examples/sic_zn", {"sic_zn1.tvs"}, "quit\n", {}},
      {"fourier", "examples/fourier", {"nacl"}, "", {"nacl.fout", "nacl.pks", "nacl.bin"}},
      {"modarix", "examples/modarix", {"mnf2"}, "", {"mnf2.mdx", "mnf2.zv"}},
      {"zettrin", "examples/zettrin", {"baso4"}, "", {"baso4.tpcr"}},
      {"pindrel", "examples/pindrel", {"-f", "pnma"}, "", {"pnma.spg"}},
      {"olmira", "examples/olmira", {"p21"}, "", {"p21_merged.out", "p21_merged.int"}},
      {"vantrelix", "examples/nacl_indexing", {"nacl.vti"}, "yes\nok\nbutton 3\n",
       {"nacl.ind", "nacl.ucp", "nacl_1.pcr", "nacl_1.cry", "nacl_vantrel_cell.sum"}},
      {"morlinix", "examples/nacl_trial", {"nacl.INP"}, "yes\nok\nok\nok\nok\nbutton 3\n",
       {"nacl.out", "nacl.cnd", "nacl_morlin.pcr", "nacl_morlin.cry", "nacl_morlin_cell.sum"}},
      {"supercell", "examples/supercell", {"k_half"}, "line\n", {"k_half.sup"}},
      {"galdor", "", {}, "quit\nyes\n", {}},
  };
  return runs;
}

// Runs one of example_runs from the programs of bin in dir/work/<folder
// name>, copying its inputs there first unless an earlier run did (a folder
// of examples/ from `examples`, as a user copies it from an installed
// share/tessival/examples); a windowed program follows `first` and then the
// answers, a console one gets an empty input. Empty why when the run ended
// with the status 0 and left its files; else what went wrong, with the kit
// log.
inline std::string run_example(const fs::path& dir, const fs::path& bin, const example_run& e, bool script_backend,
                               const std::string& first = "", const fs::path& examples = EXAMPLES_DIR) {
  const std::string folder = *e.folder ? fs::path(e.folder).filename().string() : "galdor";
  const fs::path work = dir / "work" / folder;
  if (!fs::exists(work)) {
    fs::create_directories(work);
    const fs::path from = fs::path(e.folder).parent_path() == "examples" ? examples / folder
                                                                          : fs::path(SOURCE_DIR) / e.folder;
    if (*e.folder) fs::copy(from, work, fs::copy_options::recursive);
  }
  run_result r;
  if (e.answers.empty()) {
    fs::remove(dir / "run.log");
    std::ofstream(dir / "run.script") << "";
    scoped_env env(run_environment(dir, script_backend, "quit\n"));
    r.status = platform::os::spawn_empty_input((bin / e.program).string(), e.args, work.string(), true);
  } else {
    r = run_program(dir, bin / e.program, e.args, work, first + e.answers, script_backend);
  }
  std::string why;
  if (!r.status.started) why = "not started: " + r.status.error;
  else if (r.status.exit_status != 0) why = "ended with the status " + std::to_string(r.status.exit_status);
  for (const std::string& f : e.outputs)
    if (!fs::is_regular_file(work / f)) why += " no " + f + ";";
  return why.empty() ? why : std::string(e.program) + ": " + why + "\n" + r.log;
}

// The kit-log line of a start through the second windowing kit (realwin).
inline bool started_line(const std::string& log, const std::string& program) {
  size_t at = 0;
  while ((at = log.find("spawn \"" + program + "\"", at)) != std::string::npos) {
    const size_t end = log.find('\n', at);
    if (log.substr(at, end - at).find("-> started") != std::string::npos) return true;
    at = end;
  }
  return false;
}

}  // namespace suite_test
