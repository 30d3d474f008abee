// Checks on the files a user names: the reason a name cannot serve as an
// input (never an exception), the bounded line reader, and the advice for an
// output that cannot be created.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "crystlib/otl_file_checks.h"
#include "crystlib/units.h"
#include "test_temp.h"

namespace {

namespace fs = std::filesystem;
namespace fc = crystlib::file_checks;

// Gives each test an empty folder of its own to fill, and removes it afterwards even when the test
// has taken away its write permission.
class FileChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test_temp_path("file_checks");
    // Clears what an interrupted run may have left, so that old files cannot change a result.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    // The permissions must come back before the removal, since entries cannot be deleted from a
    // folder that is not writable. The error_code overloads keep a failure here from throwing out
    // of the teardown.
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

TEST_F(FileChecks, WhyANameCannotServeAsAnInput) {
  std::ofstream(dir / "plain.dat") << "1 2 3\n";
  fs::create_symlink("plain.dat", dir / "link.dat");
  // A link to itself can never be resolved, which makes the system report too many levels.
  fs::create_symlink("loop.dat", dir / "loop.dat");
  fs::create_directory(dir / "folder.dat");
  // Opening a pipe for reading normally waits for a writer, so a check that simply opened the name
  // would hang this test.
  ASSERT_EQ(::mkfifo((dir / "pipe.dat").c_str(), 0600), 0);
  const struct {
    std::string name;
    std::string problem;
  } rows[] = {
      {(dir / "plain.dat").string(), ""},
      {(dir / "link.dat").string(), ""},
      {(dir / "absent.dat").string(), "not found"},
      {(dir / "plain.dat" / "below").string(), "not found"},
      {(dir / "folder.dat").string(), "a folder, not a file"},
      {(dir / "pipe.dat").string(), "not a regular file (a named pipe, a device or a socket)"},
      {"/dev/zero", "not a regular file (a named pipe, a device or a socket)"},
      {(dir / "loop.dat").string(), "Too many levels of symbolic links"},
      {(dir / (std::string(5000, 'x') + ".dat")).string(), "File name too long"},
  };
  for (const auto& r : rows) {
    // One of the names is over 5000 characters long; the trace shows only its start.
    SCOPED_TRACE(r.name.substr(0, 200));
    EXPECT_EQ(fc::input_file_problem(r.name), r.problem);
    // The text set beforehand shows whether exists_checked clears the reason when it has none to
    // give.
    std::string why = "left over";
    const bool there = fc::exists_checked(r.name, &why);
    // True for a usable file, for the pipe and the device, and for the folder, whose problem is
    // the one starting with 'a': they exist although they cannot serve as input. The empty case is
    // tested first, before the first character is looked at.
    EXPECT_EQ(there, r.problem.empty() || r.problem.rfind("not a regular", 0) == 0 || r.problem[0] == 'a');
    // Only a failure of the lookup itself gives a reason. A name that is merely absent returns
    // false with an empty text, so a caller can tell the two apart.
    EXPECT_EQ(why, r.problem == "Too many levels of symbolic links" || r.problem == "File name too long" ? r.problem
                                                                                                        : "");
  }
}

TEST_F(FileChecks, LinesReadWithABound) {
  // The bound is 8 characters, not counting the line end. A line end closes a line and does not
  // open another, so "12345678\n\n" gives two lines, the second empty, and an empty text gives
  // none.
  const struct {
    std::string text;
    std::vector<std::string> lines;  // the lines read before the end or the refusal
    bool too_long;                   // the reading ends on a line too long
  } rows[] = {
      {"abc\r\ndefgh\nlast", {"abc", "defgh", "last"}, false},
      {"12345678\n\n", {"12345678", ""}, false},  // exactly the bound
      {"12345678\r\n", {"12345678"}, false},      // the CR is not counted
      {"12345678\r", {"12345678"}, false},
      {"ok\n123456789\nnever", {"ok"}, true},
      {std::string(1 << 20, 'x'), {}, true},
      {"", {}, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text.substr(0, 40));
    std::istringstream in(r.text);
    std::vector<std::string> got;
    std::string line;
    fc::line_status st;
    while ((st = fc::read_line_bounded(in, line, 8)) == fc::line_status::ok) got.push_back(line);
    EXPECT_EQ(got, r.lines);
    EXPECT_EQ(st == fc::line_status::too_long, r.too_long);
    if (r.too_long) {
      // On a refusal the line holds just the bound, even for the row of 2^20 characters: the
      // reader does not gather the whole line first.
      EXPECT_EQ(line.size(), 8u);
    }
  }
}

// The unit table's bounded read: a record too long is refused at once and
// the file stays before it, so that a reader can still take it whole.
TEST_F(FileChecks, UnitRecordsReadWithABound) {
  namespace un = crystlib::units;
  // Records of 2, 8, 9 and 4 characters: two end in CR-LF, the third is one past the bound, and
  // the last has no line end.
  std::ofstream(dir / "r.txt", std::ios::binary) << "ab\r\n12345678\r\n123456789\nlast";
  const int u = un::free_unit();
  ASSERT_EQ(un::open_unit(u, (dir / "r.txt").string(), "old", "rewind", "read"), 0);
  std::string line;
  EXPECT_EQ(un::read_record_bounded(u, line, 8), un::iostat_ok);
  EXPECT_EQ(line, "ab");
  EXPECT_EQ(un::read_record_bounded(u, line, 8), un::iostat_ok);
  EXPECT_EQ(line, "12345678");
  EXPECT_EQ(un::read_record_bounded(u, line, 8), un::iostat_record_too_long);
  EXPECT_EQ(line, "12345678");
  // The same answer a second time shows that the refusal did not move the file; the unbounded read
  // that follows then gets all nine characters.
  EXPECT_EQ(un::read_record_bounded(u, line, 8), un::iostat_record_too_long);
  EXPECT_EQ(un::read_record(u, line), un::iostat_ok);
  EXPECT_EQ(line, "123456789");
  EXPECT_EQ(un::read_record_bounded(u, line, 8), un::iostat_ok);
  EXPECT_EQ(line, "last");
  // Stepping back must also work over a last record without a line end.
  EXPECT_EQ(un::backspace_unit(u), un::iostat_ok);
  EXPECT_EQ(un::read_record_bounded(u, line, 8), un::iostat_ok);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(un::read_record_bounded(u, line, 8), un::iostat_end);
  un::close_unit(u);
}

// Outputs the system refuses whoever runs: the advice says why, where the
// system's "cannot open file" names no reason.
TEST_F(FileChecks, AdviceNamesTooLongNamesAndMissingFolders) {
  // A regular file, which the last row uses as if it were a folder.
  std::ofstream(dir / "plain") << "x\n";
  const std::string d = dir.string();
  struct row {
    std::string file, advice;
  };
  // The name is checked before the path: 4200 letters break both limits, and the advice speaks of
  // the name. In the row of slashes the name is the single letter x, so only the path is too long:
  // the folder's length plus 4200 slashes and one letter.
  const row rows[] = {
      {d + "/" + std::string(255, 'n'), ""},  // the longest name: nothing to say
      {d + "/" + std::string(256, 'n'), " (the file name is 256 bytes long: a name holds at most 255)"},
      {d + "/" + std::string(4200, 'p'), " (the file name is 4200 bytes long: a name holds at most 255)"},
      {d + std::string(2100, '/') + std::string(2100, '/') + "x",
       " (the path is " + std::to_string(d.size() + 4201) + " bytes long: a path holds at most 4095)"},
      {d + "/missing/out.lst", " (the folder " + d + "/missing does not exist)"},
      {d + "/plain/out.lst", " (" + d + "/plain is not a folder)"},
  };
  for (const row& r : rows) EXPECT_EQ(fc::output_advice(r.file), r.advice) << r.file.substr(0, 80);
}

TEST_F(FileChecks, AdviceForAnOutputThatCannotBeCreated) {
  EXPECT_EQ(fc::output_advice((dir / "out.lst").string()), "");
  // Permission bits do not stop the superuser, so the refusals below would not occur. The check
  // above needs no permissions and runs for everyone.
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes every folder";
  std::ofstream(dir / "locked.lst") << "x\n";
  fs::permissions(dir / "locked.lst", fs::perms::owner_read);
  EXPECT_EQ(fc::output_advice((dir / "locked.lst").string()),
            " (the file " + (dir / "locked.lst").string() + " is read-only: make it writable or run in another folder)");
  // The folder can still be read and searched but takes no new entries. This has to come after
  // locked.lst is created in it; TearDown gives the permission back.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(fc::output_advice((dir / "out.lst").string()),
            " (the folder " + dir.string() + " cannot be written: run in a folder you may write)");
}

}  // namespace
