// The whole supercell program on the script backend: the file dialog started
// in the plotter's working directory, the tolerance dialogue of the
// automatic grid answered by typed lines, the listing in the scrolling
// window, the result file, and the working-directory file updated at the end;
// the command-line base name with the plotter's upper-case extension; a
// missing input file; a result file in a folder that cannot be written.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "as_unprivileged.h"
#include "supercell_support.h"

using namespace supercell_test;

namespace {

// The commensurate example with the automatic grid: no ranges, no divisions.
std::vector<std::string> automatic_grid_input() {
  std::vector<std::string> in = fixture("k_half.sat"), out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == "   0 0 0 0 0 0 0 1") {
      out.push_back("   0 0 0 0 0 0 0 0");
      i += 4;  // the ranges and the divisions with their comments
      continue;
    }
    out.push_back(in[i]);
  }
  return out;
}

void write_lines(const fs::path& p, const std::vector<std::string>& lines) {
  std::ofstream o(p);
  for (const auto& l : lines) o << l << "\r\n";  // as the plotter writes them
}

struct ProgramTest : SupercellTest {
  fs::path here = fs::current_path();
  void TearDown() override {
    fs::current_path(here);
    ::unsetenv("TARQUIL");
    SupercellTest::TearDown();
  }
};

}  // namespace

TEST_F(ProgramTest, DialogueOfTheAutomaticGrid) {
  const fs::path dir = test_temp_path("supercell_dialogue");
  fs::create_directories(dir / "plot");
  fs::create_directories(dir / "data");
  write_lines(dir / "data" / "ni.o.sat", automatic_grid_input());
  std::ofstream(dir / "plot" / "tarquil.dir") << "   " << (dir / "data").string() << "\nlast.dat\n   1\n";
  ::setenv("TARQUIL", ((dir / "plot").string() + "/").c_str(), 1);
  platform::script::install({"file " + (dir / "data" / "ni.o.sat").string(), "line y", "line abc", "line Y",
                             "line 0.0222222", "line n", "line"});
  EXPECT_EQ(sv::run({}), 0);
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_EQ(fs::current_path(), dir / "data");

  const auto& log = platform::script::log();
  EXPECT_TRUE(contains(log, "window 1 create main \"Super Cell\" at 0.2 0.04 size 0.6 0.45 style 26624"));
  EXPECT_TRUE(contains(log, "file_open \"Select input Supercell file:\" dir \"" + (dir / "data").string() +
                                "/\" filter \"Input Supercell files\" \"*.sat; *.pic\" -> \"" +
                                (dir / "data" / "ni.o.sat").string() + "\""));
  const auto s = screen();
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(s[1], "   *            PROGRAM SUPERCELL            *");
  EXPECT_EQ(count_prefix(s, " => Do you want to chage the tolerance? (y/n):"), 3);
  EXPECT_EQ(count_prefix(s, " => New tolerance in (1/Angstroms):"), 2);
  EXPECT_TRUE(contains(s, " => Not a positive number: the tolerance is kept"));
  EXPECT_TRUE(contains(s, " => The number of points is        210 for tolerance 0.0222"));
  EXPECT_TRUE(contains(s, " =>  Total number of points in the grid :     210"));
  EXPECT_TRUE(contains(s, "    0.5000    0.0000    0.0000      0.0002"));
  EXPECT_TRUE(contains(s, "                  Total CPU-Time"));
  EXPECT_EQ(s.back(), " ==> Results stored in the ni.sup file");
  EXPECT_TRUE(contains(log, "read_scroll_line 1 -> \"abc\""));

  const auto out = read_lines(dir / "data" / "ni.sup");
  EXPECT_TRUE(contains(out, " => Brillouin Zone divided in       10 steps along a*"));
  EXPECT_TRUE(contains(out, " => Brillouin Zone divided in        9 steps along b*"));
  EXPECT_TRUE(contains(out, " => Brillouin Zone divided in        7 steps along c*"));
  EXPECT_TRUE(contains(out, "     I from    0 to    6  for (Kxmin, Kxmax) = (  0.0000  1.0000)"));
  EXPECT_TRUE(contains(out, " => Title: Orthorhombic cell: satellites of k = (1/2, 0, 0)" + std::string(32, ' ')));
  // The plotter's file: the chosen folder on the first line, the rest kept.
  EXPECT_EQ(read_lines(dir / "plot" / "tarquil.dir"),
            (std::vector<std::string>{(dir / "data").string() + "/", "last.dat", "   1"}));
}

TEST_F(ProgramTest, CommandLineBaseNameFindsTheUpperCaseExtension) {
  const fs::path dir = test_temp_path("supercell_command_line");
  fs::create_directories(dir);
  fs::copy_file(fs::path(TEST_DATA_DIR) / "supercell" / "cubic222.sat", dir / "abc.SAT");
  std::ofstream(dir / "tarquil.dir") << "/somewhere\n";
  fs::current_path(dir);
  // The configuration folder holds no working-directory file.
  ::unsetenv("TARQUIL");
  ::setenv("TESSIVAL", (dir / "cfg").c_str(), 1);
  platform::script::install({"line"});
  EXPECT_EQ(sv::run({"abc"}), 0);
  ::unsetenv("TESSIVAL");
  const auto out = read_lines(dir / "abc.sup");
  EXPECT_TRUE(contains(out, " => SOLUTION No:    1 (  2  2  2 )  R_factor:      0.0000"));
  EXPECT_FALSE(contains(platform::script::log(), "file_open"));
  EXPECT_EQ(screen().back(), " ==> Results stored in the abc.sup file");
  // No dialog: the working directory is blank and the file is left alone.
  EXPECT_EQ(read_lines(dir / "tarquil.dir"), (std::vector<std::string>{"/somewhere"}));
}

// A folder deeper than 132 characters, named on the command line with the
// base name and, for the file dialog, in the plotter's working-directory
// file: both are taken whole (a cut name was "File not found" on the command
// line and a folder that does not exist in the dialog).
TEST_F(ProgramTest, DeepFoldersAreTakenWhole) {
  const fs::path root = test_temp_path("supercell_deep");
  fs::path dir = root;
  for (int i = 0; i < 4; ++i) dir /= "a_folder_with_a_rather_long_name_" + std::to_string(i);
  ASSERT_GT(dir.string().size(), 140u);
  fs::create_directories(dir / "plot");
  fs::copy_file(fs::path(TEST_DATA_DIR) / "supercell" / "cubic222.sat", dir / "abc.sat");
  fs::current_path(root);
  ::unsetenv("TARQUIL");
  ::setenv("TESSIVAL", (dir / "cfg").c_str(), 1);
  platform::script::install({"line"});
  EXPECT_EQ(sv::run({(dir / "abc").string()}), 0);
  ::unsetenv("TESSIVAL");
  // The window's line is cut at 132 characters; the result file is where the input is.
  EXPECT_EQ(screen().back(), (" ==> Results stored in the " + (dir / "abc").string() + ".sup file").substr(0, 132));
  EXPECT_TRUE(contains(read_lines(dir / "abc.sup"), " => SOLUTION No:    1 (  2  2  2 )  R_factor:      0.0000"));

  std::ofstream(dir / "plot" / "tarquil.dir") << "   " << dir.string() << "\nlast.dat\n   1\n";
  ::setenv("TARQUIL", ((dir / "plot").string() + "/").c_str(), 1);
  platform::script::install({"file " + (dir / "abc.sat").string(), "line"});
  EXPECT_EQ(sv::run({}), 0);
  EXPECT_TRUE(contains(platform::script::log(), "file_open \"Select input Supercell file:\" dir \"" + dir.string() +
                                                   "/\" filter \"Input Supercell files\" \"*.sat; *.pic\" -> \"" +
                                                   (dir / "abc.sat").string() + "\""));
  EXPECT_EQ(platform::script::answers_left(), 0u);
}

// A base name that holds a blank is taken whole.
TEST_F(ProgramTest, BaseNameWithABlank) {
  const fs::path dir = test_temp_path("supercell_blank");
  fs::create_directories(dir);
  fs::current_path(dir);
  fs::copy_file(fs::path(TEST_DATA_DIR) / "supercell" / "cubic222.sat", dir / "my data.sat");
  platform::script::install({"line"});
  EXPECT_EQ(sv::run({"my", "data"}), 0);
  EXPECT_TRUE(contains(read_lines(dir / "my data.sup"), " => SOLUTION No:    1 (  2  2  2 )  R_factor:      0.0000"));
  EXPECT_EQ(platform::script::answers_left(), 0u);
}

TEST_F(ProgramTest, MissingInputFileStops) {
  const fs::path dir = test_temp_path("supercell_missing");
  fs::create_directories(dir);
  fs::current_path(dir);
  for (const auto& answers : std::vector<std::vector<std::string>>{{"cancel", "line"}, {"line"}}) {
    platform::script::install(answers);
    EXPECT_EQ(sv::run(answers.size() == 1 ? std::vector<std::string>{"nothing"} : std::vector<std::string>{}), 1);
    // The file looked for is named (none when the dialog was cancelled).
    EXPECT_EQ(screen().back(),
              std::string(" => Warning! ... File not found!") + (answers.size() == 1 ? " nothing.sat" : ""));
    EXPECT_EQ(platform::script::answers_left(), 0u);
  }
  EXPECT_TRUE(fs::is_empty(dir));
}

// A bad input stops before the search with its message and writes no result
// file: an empty, binary or folder input left an empty abc.sup in place of
// the result of an earlier run.
TEST_F(ProgramTest, BadInputLeavesTheResultFileOfAnEarlierRun) {
  const fs::path dir = test_temp_path("supercell_bad_input");
  fs::create_directories(dir);
  fs::current_path(dir);
  const struct {
    const char* name;
    const char* message;  // the last line of the window begins with it
  } rows[] = {
      {"empty", " => abc.sat: Error reading the title of the input file: the file is empty"},
      {"binary", " => abc.sat, line 2: Error reading NOBS, Nsol, Idat, Ind & Kvt: "},
      {"folder", " => abc.sat is a folder, not a file"},
      // Inputs that never end or cannot be reached are refused at once.
      {"pipe", " => abc.sat cannot be read: not a regular file"},
      {"loop", " => abc.sat cannot be read: Too many levels of symbolic links"},
      {"endless line", " => abc.sat, line 2: a line longer than 65536 characters"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::error_code ec;
    fs::remove_all(dir / "abc.sat", ec);
    const std::string name = r.name;
    if (name == "folder") {
      fs::create_directory(dir / "abc.sat");
    } else if (name == "pipe") {
      ASSERT_EQ(::mkfifo((dir / "abc.sat").c_str(), 0600), 0);
    } else if (name == "loop") {
      fs::create_symlink("abc.sat", dir / "abc.sat");
    } else if (name == "endless line") {
      std::ofstream(dir / "abc.sat") << "title\n" << std::string(1 << 20, '1') << "\n";
    } else {
      std::ofstream(dir / "abc.sat", std::ios::binary) << (name == "empty" ? "" : "t\n\x01\x02\x7f\n");
    }
    std::ofstream(dir / "abc.sup") << "earlier\n";
    platform::script::install({"line"});
    EXPECT_EQ(sv::run({"abc"}), 1);
    EXPECT_EQ(screen().back().rfind(r.message, 0), 0u) << screen().back();
    EXPECT_EQ(read_lines(dir / "abc.sup"), (std::vector<std::string>{"earlier"}));
  }
}

// A result file in a folder the user may not write: the message names the
// file and says what to do on a line of its own, and no result is said to be
// stored. The run is in a child that is not the superuser.
TEST_F(ProgramTest, ResultFileInAReadOnlyFolderSaysWhatToDo) {
  const fs::path dir = test_temp_path("supercell_read_only");
  fs::create_directories(dir);
  fs::copy_file(fs::path(TEST_DATA_DIR) / "supercell" / "cubic222.sat", dir / "abc.sat");
  fs::current_path(dir);
  ::unsetenv("TARQUIL");
  ::setenv("TESSIVAL", (dir / "cfg").c_str(), 1);
  const struct {
    std::string base;    // on the command line
    std::string folder;  // as the advice names it
  } rows[] = {{"abc", "."}, {(dir / "abc").string(), dir.string()}};
  fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.base);
    const std::string shown = run_as_unprivileged([&] {
      platform::script::install({"line"});
      const int status = sv::run({r.base});
      std::string out = "status " + std::to_string(status) + "\n";
      for (const std::string& l : screen()) out += l + "\n";
      return out;
    });
    EXPECT_NE(shown.find("\n => Error writing the file " + r.base + ".sup ("), std::string::npos) << shown;
    EXPECT_NE(shown.find("\n    (the folder " + r.folder + " cannot be written: run in a folder you may write)\n"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("Results stored"), std::string::npos) << shown;
  }
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
  ::unsetenv("TESSIVAL");
  EXPECT_FALSE(fs::exists(dir / "abc.sup"));
}

// A byte-order mark an editor wrote before the first line is no text: the
// input file's title and the plotter's working directory read as without it.
TEST_F(ProgramTest, ByteOrderMarkBeforeTheFirstLineIsNoText) {
  const fs::path dir = test_temp_path("supercell_bom");
  const std::string bom = "\xEF\xBB\xBF";
  std::ifstream f(fs::path(TEST_DATA_DIR) / "supercell" / "cubic222.sat", std::ios::binary);
  const std::string input(std::istreambuf_iterator<char>(f), {});
  // The result file, the file dialog and the working-directory file a run gives.
  auto run_with = [&](const std::string& mark) {
    fs::current_path(here);
    fs::remove_all(dir);
    fs::create_directories(dir / "plot");
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "abc.sat", std::ios::binary) << mark << input;
    std::ofstream(dir / "plot" / "tarquil.dir", std::ios::binary) << mark << (dir / "data").string() << "\nlast.dat\n";
    ::setenv("TARQUIL", (dir / "plot").c_str(), 1);
    platform::script::install({"file " + (dir / "data" / "abc.sat").string(), "line"});
    EXPECT_EQ(sv::run({}), 0);
    std::vector<std::string> got = read_lines(dir / "data" / "abc.sup");
    for (const std::string& l : platform::script::log())
      if (l.rfind("file_open", 0) == 0) got.push_back(l);
    for (const std::string& l : read_lines(dir / "plot" / "tarquil.dir")) got.push_back(l);
    return got;
  };
  const std::vector<std::string> plain = run_with("");
  ASSERT_TRUE(contains(plain, " => SOLUTION No:    1 (  2  2  2 )  R_factor:      0.0000"));
  for (const std::string& l : plain) EXPECT_EQ(l.find(bom), std::string::npos) << l;
  EXPECT_EQ(run_with(bom), plain);
  fs::current_path(here);
  fs::remove_all(dir);
}

// The file chosen in the dialog names the result file beside it: its name up
// to the first dot, where a dot that begins the name (a hidden file's) is
// part of it (".s.sat" gave ".sup", the same for every such input).
TEST_F(ProgramTest, ChosenFileNamesTheResultFile) {
  const fs::path dir = test_temp_path("supercell_chosen_names");
  struct name_case {
    std::string input, result;
  };
  const name_case cases[] = {
      {".s.sat", ".s.sup"},
      {"my run's \u00fc.sat", "my run's \u00fc.sup"},
      {"RUN.SAT", "RUN.sup"},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.input);
    fs::current_path(here);
    fs::remove_all(dir);
    fs::create_directories(dir / "a b.c");
    fs::copy_file(fs::path(TEST_DATA_DIR) / "supercell" / "cubic222.sat", dir / "a b.c" / c.input);
    fs::current_path(dir);
    platform::script::install({"file " + (dir / "a b.c" / c.input).string(), "line"});
    EXPECT_EQ(sv::run({}), 0);
    EXPECT_EQ(platform::script::answers_left(), 0u);
    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(dir / "a b.c")) made.push_back(e.path().filename().string());
    std::sort(made.begin(), made.end());
    std::vector<std::string> wanted = {c.input, c.result};
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(made, wanted);
    EXPECT_TRUE(contains(read_lines(dir / "a b.c" / c.result), " => SOLUTION No:    1 (  2  2  2 )  R_factor:      0.0000"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);  // nothing beside the folder
  }
  fs::current_path(here);
  fs::remove_all(dir);
}
