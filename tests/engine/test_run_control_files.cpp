// The files of a run by code, the message routines, the stop and the error
// channel.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "crystlib/uniform_source.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "test_run_control_support.h"

namespace io = engine::tessival_inout;
namespace un = crystlib::units;
using namespace run_control_test;

namespace {

// Calls the file and message routines directly, with no run around them. The code is always job,
// so a file name in a table can be read as job plus what the routine added.
class RunFiles : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    // openfile leaves its unit connected. Without this, is_connected could be true because of an
    // earlier row, and a code that opened nothing would pass.
    un::close_all();
    io::reset_openfile();
    io::file_error = false;
    io::file_error_mess.clear();
    io::FILENAM = "job";
    io::FILEDAT.fill("");
    io::EXTDAT.fill("");
    io::FILERES.fill("");
    io::ishkl = 0;
    io::LOGFIL = 6;
  }
};

// Files created (or replaced) by their code: name and unit, with per-pattern
// naming off and on.
TEST_F(RunFiles, WrittenFilesByCodePatternAndPhase) {
  // The code given to openfile, not the unit, chooses the file: code 7 writes on unit 9. A phase
  // of -2 adds its number after the pattern, so pattern 3 gives job_32.prf, while -1 adds nothing.
  // For code 17 the pattern argument selects the extension: 0 gives .ins, 2 gives .inp.
  struct row {
    int code, ipat, iph;
    const char* off;  // name with one pattern
    const char* on;   // name with per-pattern naming
    int unit;
  };
  const row rows[] = {
      {3, 3, 1, "job.sym", "job.sym", 3},
      {7, 3, 1, "job.fou", "job_3.fou", 9},
      {8, 3, 1, "job.hkl", "job_3.hkl", 10},
      {10, 3, 2, "job2.hkl", "job2_3.hkl", 16},
      {11, 3, 1, "job.prf", "job_3.prf", 17},
      {11, 3, -1, "job.prf", "job_3.prf", 17},
      {11, 3, -2, "job2.prf", "job_32.prf", 17},
      {11, 12, -16, "job16.prf", "job_1216.prf", 17},
      {11, 0, 1, "job.prf", "job_.prf", 17},
      {14, 3, 1, "job.sim", "job.sim", 14},
      {15, 3, 4, "job4.sch", "job4.sch", 18},
      {16, 3, 1, "job.new", "job.new", 19},
      {17, 0, 1, "job.ins", "job.ins", 21},
      {17, 2, 1, "job.inp", "job.inp", 21},
      {18, 3, 5, "job5.atm", "job5.atm", 22},
      {19, 3, 5, "job5.sub", "job5_3.sub", 23},
      {22, 1, 2, "job2_cltr.int", "job2_cltr.int", 26},
      {22, 3, 2, "job2_cltr.int", "job2_3_cltr.int", 26},
      {24, 3, 2, "job2.mic", "job2_3.mic", 29},
      {-12, 3, 1, "job.bac", "job_3.bac", 12},
  };
  for (bool naming : {false, true}) {
    for (const row& r : rows) {
      SCOPED_TRACE(std::to_string(r.code) + " " + std::to_string(r.ipat) + " " + std::to_string(r.iph));
      scratch_dir dir("codes");
      reset();
      // Code 1000 switches per-pattern naming on. It has to come after reset and before the file
      // is opened, since the name is built during that call.
      if (naming) io::openfile(1000, 0, 0);
      io::openfile(r.code, r.ipat, r.iph);
      const std::string expected = naming ? r.on : r.off;
      EXPECT_FALSE(io::file_error) << io::file_error_mess;
      EXPECT_EQ(io::NAMEFIL, expected);
      EXPECT_TRUE(un::is_connected(r.unit));
      EXPECT_TRUE(fs::exists(expected));
    }
  }
}

TEST_F(RunFiles, ListingAndSummaryAndAppendedFiles) {
  scratch_dir dir("listing");
  // One code opens two files here, the listing on unit 7 and the summary on unit 8.
  io::openfile(2, 1, 1);
  EXPECT_TRUE(un::is_connected(7));
  EXPECT_TRUE(un::is_connected(8));
  EXPECT_TRUE(fs::exists("job.out"));
  EXPECT_TRUE(fs::exists("job.sum"));
  // Codes 4 and 9 create their file, then append run after run.
  for (auto [code, unit, name] : {std::tuple{4, 2, "job.rpa"}, {9, 11, "job.sav"}}) {
    io::openfile(code, 1, 1);
    un::write_record(unit, "first");
    un::close_unit(unit);
    // The second opening finds the file already there and must go on behind "first". A replacement
    // would leave only "second".
    io::openfile(code, 1, 1);
    un::write_record(unit, "second");
    un::close_unit(unit);
    EXPECT_EQ(read_file(name), "first\nsecond\n") << name;
  }
}

TEST_F(RunFiles, ReadFilesAndTheirAlternatives) {
  scratch_dir dir("read");
  io::FILEDAT(1) = "d1";
  io::FILEDAT(2) = "d2";
  // Control file from ".pcr", or from ".new" with code -1.
  io::openfile(1, 1, 1);
  // A file that cannot be opened does not stop the program at this level. openfile sets the flag
  // and the message, and the caller decides what follows.
  EXPECT_TRUE(io::file_error);
  EXPECT_EQ(io::file_error_mess, " => Error opening file: job.pcr Unit: 1");
  reset();
  write_file("job.new", "x\n");
  io::openfile(-1, 1, 1);
  EXPECT_FALSE(io::file_error);
  EXPECT_EQ(io::NAMEFIL, "job.new");
  // Background: code name first, then the data name.
  reset();
  io::FILEDAT(1) = "d1";
  io::openfile(12, 1, 1);
  EXPECT_EQ(io::file_error_mess, " => Error opening a BAC-file: job.bac   - or - d1.bac");
  reset();
  io::FILEDAT(1) = "d1";
  write_file("d1.bac", "b\n");
  io::openfile(12, 1, 1);
  EXPECT_FALSE(io::file_error);
  EXPECT_EQ(io::NAMEFIL, "d1.bac");
  write_file("job.bac", "b\n");
  // Both background files exist now, and the one named after the code wins over d1.bac, which the
  // call before had taken.
  io::openfile(12, 1, 1);
  EXPECT_EQ(io::NAMEFIL, "job.bac");
  // Numerical peak shapes fall back to global.shp, intensity corrections to
  // cor + suffix + .cor.
  reset();
  io::openfile(20, 1, 1);
  // Neither job.shp nor the general file exists. The message names the last one tried, global.shp.
  EXPECT_EQ(io::file_error_mess, " => Error opening file: global.shp Unit:24");
  reset();
  write_file("global.shp", "s\n");
  io::openfile(20, 1, 1);
  EXPECT_FALSE(io::file_error);
  EXPECT_EQ(io::NAMEFIL, "global.shp");
  reset();
  // With per-pattern naming on, the general correction file carries the pattern too: pattern 2
  // looks for cor_2.cor.
  io::openfile(1000, 0, 0);
  write_file("cor_2.cor", "c\n");
  io::openfile(21, 2, 1);
  EXPECT_FALSE(io::file_error);
  EXPECT_EQ(io::NAMEFIL, "cor_2.cor");
  // Resolution file, its name unchanged; Windows separators accepted.
  reset();
  write_file("irf/inst.irf", "r\n");
  io::FILERES(1) = "irf\\inst.irf";
  io::openfile(13, 1, 1);
  EXPECT_FALSE(io::file_error);
  io::FILERES(2) = "irf/none.irf";
  io::openfile(13, 2, 1);
  EXPECT_EQ(io::file_error_mess, "Error opening Instrumental Resolution File: irf/none.irf");
}

TEST_F(RunFiles, DataFileExtensionsAreProbedInOrder) {
  // An extension already given is tried first, which is why .new beats .uxd in the fourth row.
  // After that a fixed order decides, with .dat before .uxd and .acq before .csv and .jcp. The
  // extension that opened is written back to EXTDAT.
  struct row {
    std::vector<std::string> present;
    std::string given;  // EXTDAT(1) before the call
    std::string found;  // EXTDAT(1) after, "" when nothing opens
  };
  const row rows[] = {
      {{"run.xrdml"}, "", ".xrdml"},
      {{"run.csv", "run.acq", "run.jcp"}, "", ".acq"},
      {{"run.dat", "run.uxd"}, "", ".dat"},
      {{"run.uxd", "run.new"}, ".new", ".new"},
      {{"run.udf"}, ".new", ".udf"},
      {{"run.DAT"}, "", ".dat"},  // found whatever the case of the extension
      {{}, "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.present.empty() ? "none" : r.present[0]);
    scratch_dir dir("probe");
    reset();
    for (const auto& f : r.present) write_file(f, "1 2 3\n");
    io::FILEDAT(1) = "run";
    io::EXTDAT(1) = r.given;
    io::openfile(5, 1, 1);
    if (r.found.empty()) {
      EXPECT_TRUE(io::file_error);
      EXPECT_EQ(io::file_error_mess,
                " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=run Unit: 4 (run" +
                    std::string(r.given.empty() ? ".dat" : r.given) + ": no such file)");
    } else {
      EXPECT_FALSE(io::file_error) << io::file_error_mess;
      EXPECT_EQ(io::EXTDAT(1), r.found);
      EXPECT_TRUE(un::is_connected(4));
    }
  }
}

TEST_F(RunFiles, ReflectionFileSearchOrder) {
  // Each row leaves out the file that won the row before, so the four rows together prove the
  // whole order. ishkl stays 0 only when the code's own .hkl file is found and becomes 1 for each
  // of the alternatives.
  struct row {
    std::vector<std::string> present;
    std::string opened;
    int ishkl;
  };
  const row rows[] = {
      {{"job2.hkl", "d1.int", "hkl2.hkl", "job2.int"}, "job2.hkl", 0},
      {{"d1.int", "hkl2.hkl", "job2.int"}, "d1.int", 1},
      {{"hkl2.hkl", "job2.int"}, "hkl2.hkl", 1},
      {{"job2.int"}, "job2.int", 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.opened);
    scratch_dir dir("hkl");
    reset();
    for (const auto& f : r.present) write_file(f, "h\n");
    io::FILEDAT(1) = "d1";
    io::openfile(6, 1, 2);
    EXPECT_FALSE(io::file_error);
    EXPECT_EQ(io::NAMEFIL, r.opened);
    EXPECT_EQ(io::ishkl, r.ishkl);
  }
  scratch_dir dir("hkl_none");
  reset();
  io::FILEDAT(1) = "d1";
  io::openfile(6, 1, 2);
  EXPECT_EQ(io::file_error_mess, " => Error opening a (hkl)-file: job2.hkl,hkl2.hkl,d1.int Unit:15");
}

TEST_F(RunFiles, IllegalCodesOpenNothing) {
  scratch_dir dir("illegal");
  // Numbers on both sides of the valid codes and one between them, 23. Of the negative codes, -1
  // and -12 do exist, so the sign alone does not make a code illegal.
  for (int code : {0, 23, -2, -13, 25, 999}) {
    reset();
    io::openfile(code, 1, 1);
    EXPECT_TRUE(io::file_error) << code;
    EXPECT_EQ(io::file_error_mess, " => Illegal option nopf:" + std::to_string(code));
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// ------------------------------------------------------------ messages

TEST_F(RunFiles, MessageLines) {
  scratch_dir dir("messages");
  console_capture console;
  io::mess_cons("");
  io::mess_cons("     ");
  io::mess_cons(" => Reading control file *.PCR ...");
  io::mess_cons("=> starts with the sign   ");
  io::mess_cons(" Program interrupted");
  io::mess_cons("  two blanks");
  io::mess_cons("Letter");
  // The last argument picks the numbers that follow the text: 1 the integer, 2 the real, 3 both
  // joined by "and". With another value, such as 9, only the text is written, without its trailing
  // blanks.
  io::message_cons(" Number of cycles:", 12, 0.0f, 1);
  io::message_cons(" => Chi2:", 0, 3.14159f, 2);
  io::message_cons(" Both:", 7, -2.5f, 3);
  io::message_cons(" Text only   ", 7, 1.0f, 9);
  // Reals that F16.4 cannot hold: in ES16.4, and undefined for a NaN.
  io::message_cons(" => Chi2:", 0, 1.9595e13f, 2);
  io::message_cons(" => Chi2:", 0, -2.0e10f, 2);
  io::message_cons(" => RF:", 0, std::numeric_limits<float>::quiet_NaN(), 2);
  io::message_cons(" Both:", 7, std::numeric_limits<float>::infinity(), 3);
  // With the flag at 0 the routine only writes the text and returns; with 1 it throws, as the next
  // test shows.
  io::stop_cond("A warning", 0);
  const std::vector<std::string> expected = {
      "  ",
      "  ",
      " => Reading control file *.PCR ...",
      "=> starts with the sign",
      " => Program interrupted",
      " =>  two blanks",
      " =>Letter",
      " => Number of cycles:      12",
      "    => Chi2:          3.1416",
      " => Both:       7and          -2.5000",
      " => Text only",
      "    => Chi2:      1.9595E+13",
      "    => Chi2:     -2.0000E+10",
      "    => RF:       undefined",
      " => Both:       7and        undefined",
      " =>A warning",
  };
  EXPECT_EQ(console.lines(), expected);
}

TEST_F(RunFiles, StopWithTheFlagThrowsTheStop) {
  try {
    io::stop_cond(" STOP because of divergence", 1);
    FAIL() << "no stop";
  } catch (const crystlib::program_stop& stop) {
    EXPECT_STREQ(stop.what(), " STOP because of divergence");
    EXPECT_EQ(stop.status(), 1);
  }
  // The blanks at the end are dropped from the message and the one inside the name is kept.
  // stop_err only records the error and does not throw.
  io::NAMEFIL = "data/scan one.dat   ";
  io::stop_err(4);
  EXPECT_TRUE(io::file_error);
  EXPECT_EQ(io::file_error_mess, " => Error opening file: data/scan one.dat Unit: 4");
}

TEST(RunClock, DateTimeLineAndElapsedTime) {
  namespace tu = engine::tessival_util;
  std::string date, time;
  tu::fecha(date, time);
  // The date is yyyymmdd and the time hhmmss.sss, so the point stands at index 6. The pieces cut
  // out below rely on these two lengths, hence the assertions.
  ASSERT_EQ(date.size(), 8u);
  ASSERT_EQ(time.size(), 10u);
  EXPECT_EQ(time[6], '.');
  EXPECT_EQ(tu::DAT_TIM, "    Date: " + date.substr(6, 2) + "/" + date.substr(4, 2) + "/" + date.substr(0, 4) +
                             "  Time: " + time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 6));
  EXPECT_EQ(tu::NUM_datim(1), std::stoi(date.substr(0, 4)));
  EXPECT_EQ(tu::NUM_datim(5), std::stoi(time.substr(0, 2)));

  scratch_dir dir("clock");
  console_capture console;
  // Calls 1 and 2 together write four lines, two blank ones and the time in seconds and in
  // minutes. The exact count shows that call 3 adds none.
  tu::ggtim(1);
  tu::ggtim(2);
  tu::ggtim(3);  // nothing
  const std::vector<std::string> lines = console.lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "  ");
  EXPECT_EQ(lines[1], "  ");
  EXPECT_EQ(lines[2].substr(0, 26), " =>              CPU Time:");
  EXPECT_EQ(lines[2].substr(lines[2].size() - 8), " seconds");
  EXPECT_EQ(lines[3].substr(lines[3].size() - 8), " minutes");
}

TEST(RunRandom, FixedDefaultSeedRepeats) {
  namespace tu = engine::tessival_util;
  // A first element of 0 asks for the fixed default seed, whatever stands in the second. Both
  // arrays must therefore give the same first draw.
  const int zero[] = {0, 77};
  tu::init_ran(zero);
  float a = crystlib::uniform_source::draw();
  const int other[] = {0, 12345};  // the rest of the array is ignored
  tu::init_ran(other);
  EXPECT_EQ(crystlib::uniform_source::draw(), a);
  const int seed[] = {11, 22};
  tu::init_ran(seed);
  float b = crystlib::uniform_source::draw();
  tu::init_ran(seed);
  EXPECT_EQ(crystlib::uniform_source::draw(), b);
  // Guards against a generator that ignores its seed: the repeat checks above would pass with that
  // as well.
  EXPECT_NE(a, b);
}

}  // namespace
