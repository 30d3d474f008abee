// The command line of the six console programs: -h and --help print the
// usage and end with status 0, --version prints the program and the suite's
// version, an unknown option is refused with the usage (status 1 or 2); none
// of these writes a file in the folder it runs in, and none waits for an
// answer on its standard input.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "crystlib/command_options.h"
#include "test_temp.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct outcome {
  int status = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs bin/program with the arguments in dir, its input empty and its two
// outputs caught in files outside dir.
outcome run(const fs::path& dir, const fs::path& outputs, const std::string& program,
            const std::vector<std::string>& args) {
  const std::string exe = (fs::path(BIN_DIR) / program).string();
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string out = (outputs / "out").string(), err = (outputs / "err").string();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
  fs::current_path(here);
  posix_spawn_file_actions_destroy(&fa);
  outcome o;
  if (started != 0) return o;
  int ws = 0;
  waitpid(pid, &ws, 0);
  o.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  o.out = slurp(out);
  o.err = slurp(err);
  return o;
}

const std::vector<std::string> console_programs = {"tessicon", "fourier", "modarix", "zettrin", "olmira", "pindrel"};

TEST(CommandLine, HelpVersionAndUnknownOptionsOfEveryConsoleProgram) {
  const fs::path root = test_temp_path("command_line");
  const fs::path dir = root / "run", outputs = root / "outputs";
  fs::create_directories(dir);
  fs::create_directories(outputs);
  struct row {
    std::vector<std::string> args;
    bool refused;  // an unknown option: the usage with status 1 or 2
    bool version;  // the version line on the standard output
  };
  const std::vector<row> rows = {
      {{"--help"}, false, false},   {{"-h"}, false, false},         {{"--version"}, false, true},
      {{"--bogus"}, true, false},   {{"-x"}, true, false},          {{"job", "--frobnicate"}, true, false},
  };
  for (const std::string& p : console_programs) {
    for (const row& r : rows) {
      SCOPED_TRACE(p + " " + r.args[0] + (r.args.size() > 1 ? " " + r.args[1] : ""));
      const outcome o = run(dir, outputs, p, r.args);
      if (r.version) {
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, p + " " + std::string(crystlib::command_options::suite_version) + "\n");
      } else if (r.refused) {
        EXPECT_TRUE(o.status == 1 || o.status == 2) << o.status;
        EXPECT_NE((o.out + o.err).find("Usage: " + p), std::string::npos) << o.out << o.err;
        EXPECT_NE((o.out + o.err).find("Unknown option"), std::string::npos) << o.out << o.err;
      } else {
        EXPECT_EQ(o.status, 0);
        EXPECT_NE(o.out.find("Usage: " + p), std::string::npos) << o.out << o.err;
        EXPECT_EQ(o.err, "");
      }
      // Nothing written: no listing, log or output named after an argument.
      EXPECT_TRUE(fs::is_empty(dir)) << fs::directory_iterator(dir)->path();
      for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    }
  }
}

// A negative number is a value, not an option: pindrel takes the settings
// of its command line (here a threshold of -1, which its own check refuses
// with its own message rather than as an unknown option).
TEST(CommandLine, ANegativeNumberIsNotAnOption) {
  const fs::path root = test_temp_path("command_line_number");
  fs::create_directories(root / "run");
  fs::create_directories(root / "outputs");
  const outcome o = run(root / "run", root / "outputs", "pindrel", {"nothere", "C", "n", "90", "3", "-1"});
  EXPECT_EQ((o.out + o.err).find("Unknown option"), std::string::npos) << o.out << o.err;
}

}  // namespace
