// The engine on bad input and faults, run as a user runs it (the tessicon
// program started with an argument vector): mutations of the corundum
// example's control file and pattern, a file-size limit standing for a full
// disk, a read-only control file, a second run of a running job, and the
// command lines a careless user types. Every case must end with a message
// and a non-zero status, never with a crash, a non-finite number written back
// or a cut file after a normal end.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <tuple>
#include <regex>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "test_run_control_support.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;

const fs::path example = fs::path(EXAMPLES_DIR) / "al2o3_neutron";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string t;
  for (const auto& l : lines) t += l + "\n";
  return t;
}

// The text with item `item` (counted from 1, blank-separated) of line
// `line` (from 1) replaced by value; the items are set off by two blanks.
std::string mutated_text(const std::string& text, int line, int item, const std::string& value) {
  std::vector<std::string> l = lines_of(text);
  std::istringstream in(l.at(static_cast<std::size_t>(line - 1)));
  std::vector<std::string> items;
  for (std::string w; in >> w;) items.push_back(w);
  items.at(static_cast<std::size_t>(item - 1)) = value;
  std::string t = " ";
  for (const auto& w : items) t += " " + w;
  l[static_cast<std::size_t>(line - 1)] = t;
  return joined(l);
}

// The same on the example's file.
std::string mutated(const std::string& file, int line, int item, const std::string& value) {
  return mutated_text(rc::read_file(example / file), line, item, value);
}

void copy_example() {
  for (const char* f : {"al2o3.pcr", "al2o3.dat"}) fs::copy_file(example / f, f, fs::copy_options::overwrite_existing);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// No item of a control file reads as Inf or NaN.
bool all_finite(const std::string& pcr) {
  std::istringstream in(pcr);
  for (std::string w; in >> w;) {
    std::string u;
    for (char c : w) u += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (u == "nan" || u == "inf" || u == "+inf" || u == "-inf" || u == "infinity" || u == "-infinity") return false;
  }
  return true;
}

TEST(BadInput, ControlFileMutationsAreRefusedWithTheFileAndTheLine) {
  struct row {
    const char* what;
    int line, item;
    std::string value;
    std::string message;  // in the console output
    std::string where;    // the line named, empty when the message names only the file
  };
  const std::string at = " => Please check your input file at line: ";
  const std::string not_finite = "is not a finite number or is out of the range of its field";
  const row rows[] = {
      {"scale codeword beyond any int", 39, 1, "99999999999", "Error in a code:   1.0000E+11", "39"},
      {"background codeword above MaxPARAM", 21, 2, "99999.0", "Error in a code:     99999.00", "21"},
      {"cell codeword 1e308", 45, 1, "1e308", "item 1 " + not_finite, "45"},
      {"cell codeword 3.5e38", 45, 3, "3.5e38", "item 3 " + not_finite, "45"},
      {"position codeword -1e30", 33, 3, "-1e30", "Error in a code:  -1.0000E+30", "33"},
      {"cell length 1d300", 44, 1, "1d300", "item 1 " + not_finite, "44"},
      {"Thmax 1e39", 13, 9, "1e39", "item 9 " + not_finite, "13"},
      {"scale Inf", 38, 1, "Inf", "FindFMT", "38"},
      {"Biso NaN", 32, 6, "NaN", "FindFMT", "32"},
      {"Nat of 40 digits", 28, 1, "1" + std::string(39, '0'), "FindFMT", "28"},
      {"negative cell length", 44, 1, "-4.76", "The cell lengths of phase  1 must be above zero", "44"},
      {"zero cell length", 44, 3, "0.0", "The cell lengths of phase  1 must be above zero", "44"},
      {"gamma 180", 44, 6, "180", "must lie strictly between 0 and 180 degrees", "44"},
      {"alpha 0", 44, 4, "0", "must lie strictly between 0 and 180 degrees", "44"},
      {"singular metric", 44, 4, "150", "give no cell (a singular metric)", "44"},
      {"unit Uni 7", 4, 16, "7", "The unit of the pattern (Uni) must be 0 (2-theta), 1 (time of flight) or 2", "4"},
      {"unit Uni -1", 4, 16, "-1", "The unit of the pattern (Uni) must be", "4"},
      {"peak window Wdt 1e30", 10, 5, "1e30", "The range of a peak (Wdt) is at most 200.0 full widths", "10"},
      // The one integer whose negation no integer holds.
      {"Nba of -2147483648", 4, 4, "-2147483648", "item 4 " + not_finite, "4"},
      {"Nsc of -2147483648", 4, 6, "-2147483648", "item 6 " + not_finite, "4"},
      {"Jbt of -2147483648", 28, 7, "-2147483648", "item 7 " + not_finite, "28"},
      {"refined parameters -2147483648", 15, 1, "-2147483648", "item 1 " + not_finite, "15"},
      // Each vector with its opposite: a count no eight columns hold.
      {"Nvk of -1073741825", 28, 13, "-1073741825", "  Number of propagation vectors:  2147483650", "28"},
      {"Nvk of 49", 28, 13, "49", "  Number of propagation vectors:       49", "28"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rc::scratch_dir dir("bad_pcr");
    copy_example();
    const std::string text = mutated("al2o3.pcr", r.line, r.item, r.value);
    rc::write_file("al2o3.pcr", text);
    EXPECT_EQ(rc::run_tessicon({"al2o3"}, "console.txt"), 1);
    const std::string out = rc::read_file("console.txt");
    EXPECT_TRUE(has(out, r.message)) << out;
    if (!r.where.empty()) {
      EXPECT_TRUE(has(out, at + std::string(4 - r.where.size(), ' ') + r.where + " ! File: al2o3.pcr")) << out;
    } else {
      EXPECT_TRUE(has(out, "! File: al2o3.pcr")) << out;
    }
    // The control file is left exactly as it was, and the lock is gone.
    EXPECT_EQ(rc::read_file("al2o3.pcr"), text);
    EXPECT_FALSE(fs::exists("al2o3.new"));
    EXPECT_FALSE(fs::exists("al2o3.lock"));
  }
}

// A refusal beyond line 9999 of the control file (here after ten thousand
// comment lines) writes the line number whole.
TEST(BadInput, ALineNumberOfFiveDigitsIsWrittenWhole) {
  rc::scratch_dir dir("long_pcr");
  copy_example();
  std::vector<std::string> l = lines_of(mutated("al2o3.pcr", 44, 1, "-4.76"));
  l.insert(l.begin() + 43, 10000, "! a comment line");
  rc::write_file("al2o3.pcr", joined(l));
  EXPECT_EQ(rc::run_tessicon({"al2o3"}, "console.txt"), 1);
  const std::string out = rc::read_file("console.txt");
  EXPECT_TRUE(has(out, "The cell lengths of phase  1 must be above zero")) << out;
  EXPECT_TRUE(has(out, " => Please check your input file at line: 10044 ! File: al2o3.pcr")) << out;
}

TEST(BadInput, HugeValuesReachTheStructureFactorKernelsWithoutOverflow) {
  // A Biso of -1e30 makes the temperature factor overflow: the refinement
  // stops with a message and status 1, and the control file is left as it
  // was. (A coordinate far beyond a cell is refused where it is read.)
  struct row {
    const char* what;
    int line, item;
    const char* value;
    int status;
  };
  for (const row& r : {row{"Biso of Al -1e30", 32, 6, "-1e30", 1},
                       // A peak window far wider than the pattern: its ends
                       // are no point indices an integer holds.
                       row{"X of 1e6", 41, 4, "1e6", 1}}) {
    SCOPED_TRACE(r.what);
    rc::scratch_dir dir("kernels");
    copy_example();
    const std::string text = mutated("al2o3.pcr", r.line, r.item, r.value);
    rc::write_file("al2o3.pcr", text);
    EXPECT_EQ(rc::run_tessicon({"al2o3"}, "console.txt"), r.status) << rc::read_file("console.txt");
    const std::string pcr = rc::read_file("al2o3.pcr");
    EXPECT_TRUE(all_finite(pcr)) << pcr;
    if (r.status != 0) {
      EXPECT_EQ(pcr, text);
    }
  }
}

TEST(BadInput, PatternMutationsAreRefusedWithTheDataFile) {
  // Mutations of the 11th point (2-theta, counts, sigma) of al2o3.dat.
  struct row {
    const char* what;
    std::string data;  // the data file's text
    std::string message;
  };
  const std::string dat = rc::read_file(example / "al2o3.dat");
  std::vector<std::string> l = lines_of(dat);
  std::size_t first = 0;
  while (first < l.size() && (l[first].empty() || l[first][0] == '!' || l[first].rfind("XYDATA", 0) == 0)) ++first;
  auto with_point = [&](const std::string& point) {
    std::vector<std::string> m = l;
    m[first + 10] = point;
    return joined(m);
  };
  std::istringstream p11(l[first + 10]);
  std::string x;
  p11 >> x;
  const row rows[] = {
      {"counts NaN", with_point(x + "  nan  1.0"), "Data file al2o3.dat, line " + std::to_string(first + 11)},
      {"counts Inf", with_point(x + "  -Inf  1.0"), "Data file al2o3.dat, line " + std::to_string(first + 11)},
      {"sigma beyond single precision", with_point(x + "  10.0  1e39"), "holds a value that is not a finite number"},
      {"counts 1d300", with_point(x + "  1d300  1.0"), "holds a value that is not a finite number"},
      {"only the heading lines", joined(std::vector<std::string>(l.begin(), l.begin() + first)),
       "Data file al2o3.dat, line " + std::to_string(first)},
      {"empty file", "", "Data file al2o3.dat holds no points"},
      {"blank lines only", "\n  \n\r\n", "Data file al2o3.dat holds no points"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rc::scratch_dir dir("bad_dat");
    copy_example();
    rc::write_file("al2o3.dat", r.data);
    const std::string pcr = rc::read_file("al2o3.pcr");
    EXPECT_EQ(rc::run_tessicon({"al2o3"}, "console.txt"), 1);
    const std::string out = rc::read_file("console.txt");
    EXPECT_TRUE(has(out, r.message)) << out;
    EXPECT_EQ(rc::read_file("al2o3.pcr"), pcr);
    EXPECT_FALSE(fs::exists("al2o3.lock"));
  }
}

// The jobs the range mutations start from: the files copied into the scratch
// directory (the first is the control file) and the command line.
struct range_job {
  fs::path dir;
  std::vector<std::string> files;
  std::vector<std::string> args;
};

const range_job al2o3_job{example, {"al2o3.pcr", "al2o3.dat"}, {"al2o3"}};
const range_job tof_irf_job{fs::path(TEST_DATA_DIR) / "engine" / "tof_job",
                            {"al2o3_irf.pcr", "bank.irf", "al2o3_tof.dat"},
                            {"al2o3_irf", "al2o3_tof.dat"}};
const range_job tof_bank_job{fs::path(TEST_DATA_DIR) / "engine" / "tof_job",
                             {"al2o3_code14.pcr", "al2o3_bank.dat"},
                             {"al2o3_code14", "al2o3_bank.dat"}};
const range_job xtal_job{fs::path(TEST_DATA_DIR) / "engine" / "xtal_job", {"xtal.pcr", "xtal.int"}, {"xtal"}};
const range_job ed_job{fs::path(TEST_DATA_DIR) / "engine" / "ed_job", {"caf2_ed.pcr", "caf2_ed.dat"}, {"caf2_ed"}};
const range_job rigid_job{fs::path(TEST_DATA_DIR) / "engine" / "rigid_job", {"rigid.pcr", "rigid.dat"}, {"rigid"}};
const range_job magnetic_job{fs::path(TEST_DATA_DIR) / "engine" / "mag_job",
                             {"true_p1.pcr", "lamno3_job.dat"},
                             {"true_p1", "lamno3_job.dat"}};
const range_job micro_job{fs::path(TEST_DATA_DIR) / "engine" / "micro_job", {"micro.pcr", "micro.irf", "micro.dat"},
                          {"micro", "micro"}};

TEST(BadInput, ValuesBeyondTheRangeOfTheirQuantityAreRefusedWhereTheyAreRead) {
  // Each row changes one file of a valid job: item `item` of line `line`
  // becomes value (item 0: the whole line becomes value; item -1: the file
  // is cut after `line` lines). A refusal (status 1) names the file and the
  // line and quotes the line; the values a real job can have run on (status
  // 0).
  struct row {
    const char* what;
    const range_job* job;
    std::string file;
    int line, item;
    std::string value;
    int status;
    std::string message;  // in the console output
    std::string where;    // the place named, for refusals
  };
  const std::string xtal_line10 = "  -9   1   4      1.0E+38          75.63    1  0.0000  0.0000  0.0000";
  const row rows[] = {
      // The control file: profile lines, background, atoms, scale.
      {"U of 1e38", &al2o3_job, "al2o3.pcr", 41, 1, "1e38", 1,
       "The profile parameter 1.000000E+38 must lie between -1.0E+06 and 1.0E+06", "file al2o3.pcr, line 41"},
      {"W of 99999999999", &al2o3_job, "al2o3.pcr", 41, 3, "99999999999", 1,
       "The profile parameter 1.000000E+11 must lie", "file al2o3.pcr, line 41"},
      {"zero shift of 1e38", &al2o3_job, "al2o3.pcr", 18, 1, "1e38", 1, "The profile parameter 1.000000E+38",
       "file al2o3.pcr, line 18"},
      {"scale of 2147483648", &al2o3_job, "al2o3.pcr", 38, 1, "2147483648", 1,
       "The scale factor 2.147484E+09 must lie between 0 and 1.0E+09", "file al2o3.pcr, line 38"},
      {"a negative scale factor", &al2o3_job, "al2o3.pcr", 38, 1, "-1", 1,
       "The scale factor -1.000000E+00 must lie between 0 and 1.0E+09", "file al2o3.pcr, line 38"},
      // Rigid bodies: a member's coordinate in its group's frame, a group's
      // origin.
      {"a rigid-body distance of 2147483648", &rigid_job, "rigid.pcr", 43, 1, "2147483648", 1,
       "The atom coordinate 2.147484E+09 must lie between -1000 and 1000", "file rigid.pcr, line 43"},
      {"a rigid-body origin of -1e30", &rigid_job, "rigid.pcr", 39, 4, "-1e30", 1,
       "The atom coordinate -1.000000E+30", "file rigid.pcr, line 39"},
      {"a rigid-body group indicator of 2147483647", &rigid_job, "rigid.pcr", 33, 8, "2147483647", 1,
       "The group value of a rigid-body atom 2.147484E+09 must lie between -1000 and 1000", "file rigid.pcr, line 33"},
      // A magnetic atom's moment: real and imaginary components.
      {"a moment component of 2147483647", &magnetic_job, "true_p1.pcr", 66, 11, "2147483647", 1,
       "The magnetic moment component 2.147484E+09 must lie between -1000 and 1000", "file true_p1.pcr, line 66"},
      {"an imaginary moment component of -1e30", &magnetic_job, "true_p1.pcr", 68, 2, "-1e30", 1,
       "The magnetic moment component -1.000000E+30", "file true_p1.pcr, line 68"},
      {"a moment of 7 Bohr magnetons", &magnetic_job, "true_p1.pcr", 66, 12, "7.0", 0, "Normal end", ""},
      {"coordinate of 1e38", &al2o3_job, "al2o3.pcr", 32, 3, "1e38", 1,
       "The atom coordinate 1.000000E+38 must lie between -1000 and 1000", "file al2o3.pcr, line 32"},
      {"coordinate of 3e38", &al2o3_job, "al2o3.pcr", 34, 5, "-3e38", 1, "The atom coordinate -3.000000E+38",
       "file al2o3.pcr, line 34"},
      {"background of 2147483648", &al2o3_job, "al2o3.pcr", 20, 1, "2147483648", 1,
       "The background intensity 2.147484E+09 must lie between -1.0E+09 and 1.0E+09", "file al2o3.pcr, line 20"},
      {"a coordinate outside the cell is a real position", &al2o3_job, "al2o3.pcr", 34, 3, "1.31", 0, "Normal end",
       ""},
      // A time-of-flight job with its resolution file.
      {"a negative background term", &tof_irf_job, "al2o3_irf.pcr", 21, 2, "-120.0", 0, "Normal end", ""},
      {"TWOTH -0", &tof_irf_job, "bank.irf", 5, 0, "TWOTH -0", 1,
       "The detector angle 2theta -0.000000E+00 must lie above 0.01 and at most 180", "file bank.irf, line 5"},
      {"TWOTH 1e-45", &tof_irf_job, "bank.irf", 5, 0, "TWOTH 1e-45", 1,
       "The detector angle 2theta 1.401298E-45 must lie above 0.01 and at most 180", "file bank.irf, line 5"},
      {"a negative detector angle", &tof_irf_job, "bank.irf", 5, 0, "TWOTH -145.0", 1,
       "The detector angle 2theta -1.450000E+02", "file bank.irf, line 5"},
      {"alpha0 of 2147483648", &tof_irf_job, "bank.irf", 8, 0, "ALFBE 2147483648 0.03 0.6 0.005", 1,
       "The rise or decay constant 2.147484E+09 must lie between -1000 and 1000", "file bank.irf, line 8"},
      {"sig2 of 1e38", &tof_irf_job, "bank.irf", 6, 0, "SIGMA 1e38 40.0 4.0", 1, "The profile parameter 1.000000E+38",
       "file bank.irf, line 6"},
      {"a time-of-flight range of 99999999999", &tof_irf_job, "bank.irf", 3, 0, "TOFRG 4500.0 4.0 99999999999", 1,
       "The profile parameter 1.000000E+11", "file bank.irf, line 3"},
      // The peak-window line of a time-of-flight job with its first item
      // lost: Wdt would read as 0, which would calculate no peak (Rp -100).
      {"a time-of-flight line one item short", &tof_irf_job, "al2o3_irf.pcr", 11, 0, "   20.0000     0", 1,
       "The line holds 2 items where 3 are expected", "at line:   11 ! File: al2o3_irf.pcr"},
      {"a peak window of no width", &tof_irf_job, "al2o3_irf.pcr", 11, 2, "0.0", 1,
       "The range of a peak (Wdt) must be above 0 full widths at half maximum", "at line:   11 ! File: al2o3_irf.pcr"},
      // A constant-wavelength resolution file.
      {"a NaN second wavelength", &micro_job, "micro.irf", 3, 0, "WAVE 1.5750 NaN 0.0", 1,
       "the WAVE line must hold 3 finite numbers", "resolution file micro.irf, line 3"},
      {"a zero wavelength", &micro_job, "micro.irf", 3, 0, "WAVE 0.0 1.5750 0.0", 1,
       "The wavelength 0.000000E+00 must lie above 0 and at most 100", "file micro.irf, line 3"},
      {"U of 1e38 in the resolution file", &micro_job, "micro.irf", 5, 0, "1e38 -0.09 0.08 0.0 0.015 0.0", 1,
       "The profile parameter 1.000000E+38", "file micro.irf, line 5"},
      {"X of 1e6 in the resolution file", &micro_job, "micro.irf", 5, 0, "0.045 -0.09 0.08 1e6 0.015 0.0", 1,
       "The Lorentzian width term 1.000000E+06 must lie between -100 and 100", "file micro.irf, line 5"},
      {"Y of -1e6 in the resolution file", &micro_job, "micro.irf", 5, 0, "0.045 -0.09 0.08 0.0 -1e6 0.0", 1,
       "The Lorentzian width term -1.000000E+06", "file micro.irf, line 5"},
      // Data files.
      {"an intensity of 1e38", &al2o3_job, "al2o3.dat", 120, 2, "1e38", 1,
       "The intensity 1.000000E+38 must lie between -1.0E+09 and 1.0E+09", "file al2o3.dat, line 120"},
      {"an intensity of 99999999999", &al2o3_job, "al2o3.dat", 200, 2, "99999999999", 1,
       "The intensity 1.000000E+11", "file al2o3.dat, line 200"},
      {"a sigma of 1e10", &al2o3_job, "al2o3.dat", 200, 3, "1e10", 1,
       "The standard deviation of an intensity 1.000000E+10 must lie between 0 and 1.0E+09",
       "file al2o3.dat, line 200"},
      {"a negative intensity after a subtraction", &al2o3_job, "al2o3.dat", 200, 2, "-120.0", 0, "Normal end", ""},
      {"a zero bank angle in the control file", &tof_bank_job, "al2o3_code14.pcr", 18, 7, "0.0", 1,
       "The detector angle 2theta 0.000000E+00 must lie above 0", "file al2o3_code14.pcr, line 18"},
      {"a bank cut to 996 of its 3467 points", &tof_bank_job, "al2o3_bank.dat", 1000, -1, "", 1,
       "The BANK line declares 3467 points, the data file holds 996 of them", "Data file al2o3_bank.dat, line 1000"},
      // A negative number of refined parameters, in each kind of job.
      {"-1 refined parameters, constant wavelength", &al2o3_job, "al2o3.pcr", 15, 1, "-1", 1,
       "The number of refined parameters cannot be negative: -1", "at line:   15 ! File: al2o3.pcr"},
      {"-1 refined parameters, time of flight", &tof_irf_job, "al2o3_irf.pcr", 16, 1, "-1", 1,
       "The number of refined parameters cannot be negative: -1", "at line:   16 ! File: al2o3_irf.pcr"},
      {"-1 refined parameters, energy dispersive", &ed_job, "caf2_ed.pcr", 15, 1, "-1", 1,
       "The number of refined parameters cannot be negative: -1", "at line:   15 ! File: caf2_ed.pcr"},
      // Integrated intensities.
      {"an F2 of 1e38", &xtal_job, "xtal.int", 10, 0, xtal_line10, 1,
       "The intensity 1.000000E+38 must lie between -1.0E+09 and 1.0E+09", "file xtal.int, line 10"},
      {"22 parameters on 3 reflections", &xtal_job, "xtal.int", 6, -1, "", 1,
       "The refinement has     3 observations for   22 refined parameters", ""},
      // A token written twice moves the fields of one line out of their
      // columns: the line no longer fits the format, and the 685 reflections
      // after it would be lost unseen.
      {"a reflection line shifted by a duplicated token", &xtal_job, "xtal.int", 40, 0,
       "  -2  -2   7   2        230.98         21.57    1  0.0000  0.0000  0.0000", 1,
       "the line does not fit the format (3i4,2f14.2,i5,3f8.4), and reflection lines follow it",
       "Integrated intensity file xtal.int, line 40"},
      {"a last line that does not fit ends the list", &xtal_job, "xtal.int", 725, 0, "end of the reflections", 0,
       "Normal end", ""},
      // Refusals before the reflections and of a reflection the engine
      // cannot hold name the file and the line.
      {"an index of 200", &xtal_job, "xtal.int", 10, 0,
       " 200   1   4       2240.19         75.63    1  0.0000  0.0000  0.0000", 1,
       "an index of reflection 200 1 4 lies outside -127..127", "Integrated intensity file xtal.int, line 10"},
      {"a word in the header line", &xtal_job, "xtal.int", 3, 0, " 0.71073  x  0  0.00  0.00  0  0  0", 1,
       " Error reading the header line of the integrated intensity file", "Integrated intensity file xtal.int, line 3"},
      {"a format the engine cannot read", &xtal_job, "xtal.int", 2, 0, "(3i4,2q14.2)", 1,
       "Error in the format of the integrated intensity file, line 2", "Integrated intensity file xtal.int, line 2"},
      {"a file without its format line", &xtal_job, "xtal.int", 1, -1, "", 1,
       "Error reading the format item in the integrated intensity file",
       "Integrated intensity file xtal.int: the file ends after line 1"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rc::scratch_dir dir("ranges");
    for (const auto& f : r.job->files) fs::copy_file(r.job->dir / f, f);
    const std::string text = rc::read_file(r.file);
    std::string changed;
    if (r.item > 0) {
      changed = mutated_text(text, r.line, r.item, r.value);
    } else {
      std::vector<std::string> l = lines_of(text);
      if (r.item == 0) {
        l.at(static_cast<std::size_t>(r.line - 1)) = r.value;
      } else {
        l.resize(static_cast<std::size_t>(r.line));
      }
      changed = joined(l);
    }
    rc::write_file(r.file, changed);
    const std::string pcr = rc::read_file(r.job->files[0]);
    EXPECT_EQ(rc::run_tessicon(r.job->args, "console.txt"), r.status) << rc::read_file("console.txt");
    const std::string out = rc::read_file("console.txt");
    EXPECT_TRUE(has(out, r.message)) << out;
    if (r.status != 0) {
      EXPECT_TRUE(has(out, r.where)) << out;
      EXPECT_FALSE(has(out, "Normal end")) << out;
      // Refused before the refinement: the control file is as it was.
      EXPECT_EQ(rc::read_file(r.job->files[0]), pcr);
    }
    EXPECT_FALSE(fs::exists(fs::path(r.job->args[0]).replace_extension(".lock")));
    for (const auto& e : fs::directory_iterator(".")) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  }
}

TEST(BadInput, AControlFileLineShortOfItsLayoutIsRefusedWithTheFileTheLineAndTheCount) {
  // Each row drops the last `drop` items of one line of a valid control
  // file. The line reader would read the missing items as zeros (a codes
  // line one short leaves the occupancy unrefined, a values line shifts the
  // next lines' meaning); the line is refused, naming the file, the line and
  // the count its layout gives. Lines whose layout ends in an optional item
  // read without it.
  struct row {
    const char* what;
    const range_job* job;
    int line, drop;
    std::string message;  // empty: the job runs
  };
  const row rows[] = {
      {"the instrument line", &al2o3_job, 10, 1, "The line holds 8 items where 9 are expected"},
      {"the zero-shift line without its last pair and MORE, as the indexers write it", &al2o3_job, 18, 3, ""},
      {"the zero-shift line", &al2o3_job, 18, 4, "The line holds 5 items where 6 are expected"},
      {"the background line with its first coefficient alone, as the indexers write it", &al2o3_job, 20, 5, ""},
      {"an atom line", &al2o3_job, 32, 1, "The line holds 10 items where 11 are expected"},
      {"an atom's codes line", &al2o3_job, 33, 1, "The line holds 4 items where 5 are expected"},
      {"the scale line without its strain model", &al2o3_job, 38, 1, ""},
      {"the scale line", &al2o3_job, 38, 2, "The line holds 5 items where 6 are expected"},
      {"the scale codes line", &al2o3_job, 39, 1, "The line holds 5 items where 6 are expected"},
      {"the width line", &al2o3_job, 41, 2, "The line holds 6 items where 7 are expected"},
      {"the width codes line", &al2o3_job, 42, 1, "The line holds 6 items where 7 are expected"},
      {"the cell line", &al2o3_job, 44, 1, "The line holds 5 items where 6 are expected"},
      {"the cell codes line", &al2o3_job, 45, 1, "The line holds 5 items where 6 are expected"},
      {"the asymmetry line without S_L and D_L", &al2o3_job, 47, 2, ""},
      {"the asymmetry line", &al2o3_job, 47, 3, "The line holds 5 items where 6 are expected"},
      {"the asymmetry codes line", &al2o3_job, 48, 3, "The line holds 5 items where 6 are expected"},
      {"a time-of-flight zero-shift line", &tof_irf_job, 19, 2, "The line holds 5 items where 6 are expected"},
      {"a rigid group's first atom", &rigid_job, 37, 1, "The line holds 10 items where 11 are expected"},
      {"a rigid group's first codes line", &rigid_job, 38, 1, "The line holds 7 items where 8 are expected"},
      {"a rigid group's line", &rigid_job, 39, 1, "The line holds 9 items where 10 are expected"},
      {"a rigid group's codes line", &rigid_job, 40, 1, "The line holds 6 items where 7 are expected"},
      {"a free atom's group line", &rigid_job, 35, 1, "The line holds 5 items where 6 are expected"},
      {"a group member's codes line", &rigid_job, 42, 1, "The line holds 4 items where 5 are expected"},
      {"a group member's internal coordinates", &rigid_job, 43, 1, "The line holds 2 items where 3 are expected"},
      {"a group member's internal codes", &rigid_job, 44, 1, "The line holds 2 items where 3 are expected"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rc::scratch_dir dir("short_line");
    for (const auto& f : r.job->files) fs::copy_file(r.job->dir / f, f);
    const std::string pcr_name = r.job->files[0];
    std::vector<std::string> l = lines_of(rc::read_file(pcr_name));
    std::istringstream in(l.at(static_cast<std::size_t>(r.line - 1)));
    std::vector<std::string> items;
    for (std::string w; in >> w;) items.push_back(w);
    ASSERT_GT(items.size(), static_cast<std::size_t>(r.drop));
    items.resize(items.size() - static_cast<std::size_t>(r.drop));
    std::string cut;
    for (const auto& w : items) cut += (cut.empty() ? "" : "  ") + w;
    l[static_cast<std::size_t>(r.line - 1)] = (l[static_cast<std::size_t>(r.line - 1)][0] == ' ' ? "  " : "") + cut;
    const std::string pcr = joined(l);
    rc::write_file(pcr_name, pcr);
    const int status = rc::run_tessicon(r.job->args, "console.txt");
    const std::string out = rc::read_file("console.txt");
    if (r.message.empty()) {
      EXPECT_EQ(status, 0) << out;
      continue;
    }
    EXPECT_EQ(status, 1) << out;
    EXPECT_TRUE(has(out, r.message)) << out;
    const std::string line_text = std::to_string(r.line);
    EXPECT_TRUE(has(out, "at line: " + std::string(4 - line_text.size(), ' ') + line_text + " ! File: " + pcr_name))
        << out;
    EXPECT_FALSE(has(out, "Normal end")) << out;
    EXPECT_EQ(rc::read_file(pcr_name), pcr);
  }
}

TEST(BadInput, ValuesBeyondTheColumnsOfTheirFieldsAreWrittenInFull) {
  // The time-of-flight job's background origin (10000 over F8.3), scale
  // (over F14.9) and strongest intensities (over F11.1), and a refinement
  // that diverges (the O of the micro job refining x and z: its B grows
  // beyond its columns), a monochromator term of 123456 over F8.4: every
  // output keeps the value readable in the same or a wider field, never a
  // field of asterisks (the banner lines of the listing are asterisks
  // alone).
  struct row {
    const char* what;
    const range_job* job;
    int line;  // 0: the job as it stands
    std::string value;
  };
  const row rows[] = {
      {"the time-of-flight job", &tof_bank_job, 0, ""},
      {"a refinement that diverges", &micro_job, 39, "  61.00  0.00  71.00  0.00  0.00"},
      {"a monochromator term beyond its field", &al2o3_job, 10,
       " 1.594000 1.594000  0.0000   80.000 20.0000  123456.0  0.0000    0.00    0.0000"},
  };
  const std::regex banner(R"(^[ *]*$)");
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rc::scratch_dir dir("wide_values");
    for (const auto& f : r.job->files) fs::copy_file(r.job->dir / f, f);
    if (r.line > 0) {
      std::vector<std::string> l = lines_of(rc::read_file(r.job->files[0]));
      l.at(static_cast<std::size_t>(r.line - 1)) = r.value;
      rc::write_file(r.job->files[0], joined(l));
    }
    ASSERT_EQ(rc::run_tessicon(r.job->args, "console.txt"), 0) << rc::read_file("console.txt");
    for (const char* ext : {".out", ".sum", ".rpa", ".prf"}) {
      const fs::path file = fs::path(r.job->args[0]).replace_extension(ext);
      ASSERT_TRUE(fs::exists(file)) << file;
      for (const std::string& l : lines_of(rc::read_file(file))) {
        if (!std::regex_match(l, banner)) {
          EXPECT_FALSE(has(l, "***")) << file << ": " << l;
        }
      }
    }
    // The scale of the .rpa file reads back as the number it is.
    for (const std::string& l : lines_of(rc::read_file(fs::path(r.job->args[0]).replace_extension(".rpa")))) {
      if (l.rfind("SCAL ", 0) == 0) {
        EXPECT_GT(std::stod(l.substr(5, 14)), 0.0) << l;
      }
    }
  }
}

// A control file that numbers its codes itself (Aut 0) refines only the
// numbers up to its "Number of refined parameters": the console and the
// listing name each coded value above it, which keeps its starting value.
TEST(BadInput, CodesAboveTheNumberOfRefinedParametersAreNamed) {
  const std::string head = "above the Number of refined parameters";
  struct row {
    const char* what;
    std::string count, aut;
    std::vector<std::string> said;  // empty: no warning
  } rows[] = {
      {"two codes above 13", "13", "0",
       {"2 coded parameters lie above the Number of refined parameters (13) and are NOT refined (Aut 0):",
        "    Parameter number   14 -> Cell_A_ph1_pat1", "    Parameter number   15 -> Cell_C_ph1_pat1",
        "    Give 15 as the Number of refined parameters, or Aut 1 to number the codes"}},
      {"one code above 14", "14", "0",
       {"1 coded parameter lies above the Number of refined parameters (14)",
        "    Parameter number   15 -> Cell_C_ph1_pat1"}},
      {"the count of the codes", "15", "0", {}},
      {"automatic numbering", "13", "1", {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rc::scratch_dir dir("codes_above");
    copy_example();
    rc::write_file("al2o3.pcr", mutated_text(mutated("al2o3.pcr", 15, 1, r.count), 4, 19, r.aut));
    EXPECT_EQ(rc::run_tessicon({"al2o3"}, "console.txt"), 0) << rc::read_file("console.txt");
    const std::string out = rc::read_file("console.txt"), listing = rc::read_file("al2o3.out");
    EXPECT_EQ(has(out, head), !r.said.empty()) << out;
    for (const std::string& m : r.said) {
      EXPECT_TRUE(has(out, m)) << m << "\n" << out;
      EXPECT_TRUE(has(listing, m)) << m;
    }
  }
}

// A calculation whose data hold no reflection of the phase (corundum from
// 10 to 20 degrees, its first line at 26.5): the R-factors are said to be
// undefined on the console, in the listing, the summary and the .rpa file,
// and no file holds NaN or a field of asterisks.
TEST(BadInput, RFactorsOfAPhaseWithoutReflectionsAreUndefined) {
  rc::scratch_dir dir("no_reflection");
  copy_example();
  std::vector<std::string> kept;
  for (const std::string& l : lines_of(rc::read_file("al2o3.dat"))) {
    std::istringstream w(l);
    double x = 0;
    if (!(w >> x) || x <= 20.0) kept.push_back(l);
  }
  rc::write_file("al2o3.dat", joined(kept));
  rc::write_file("al2o3.pcr", mutated("al2o3.pcr", 15, 1, "0"));
  EXPECT_EQ(rc::run_tessicon({"al2o3"}, "console.txt"), 0) << rc::read_file("console.txt");
  const struct {
    const char* file;
    std::string said;
  } rows[] = {{"console.txt", " =>    Bragg R-factor:   undefined (no observed reflection)"},
              {"console.txt", " =>    RF-factor     :   undefined (no observed reflection)"},
              {"al2o3.out", " =>    RF-factor     :   undefined (no observed reflection)"},
              {"al2o3.sum", " => Bragg R-factor: undefined   Vol:"},
              {"al2o3.sum", " => Rf-factor=undefined "},
              {"al2o3.rpa", "BRAG1undefinedundefined "}};
  for (const auto& r : rows) EXPECT_TRUE(has(rc::read_file(r.file), r.said)) << r.file << ": " << r.said;
  const std::regex bad(R"(\bNaN\b|\bnan\b|\bInf\b|[0-9.]\*{3,}|\*{3,}[0-9.])");
  for (const char* f : {"console.txt", "al2o3.out", "al2o3.sum", "al2o3.rpa", "al2o3.pcr"})
    EXPECT_FALSE(std::regex_search(rc::read_file(f), bad)) << f;
}

TEST(BadInput, ReflectionIndicesOfTheIntegerLimitAreRefused) {
  // An integrated-intensity file whose format gives the indices twelve
  // columns: an index of -2147483648 (whose magnitude no integer holds) is
  // refused like any index beyond 127.
  rc::scratch_dir dir("xtal_indices");
  for (const char* f : {"xtal.pcr", "xtal.int"}) fs::copy_file(xtal_job.dir / f, f);
  std::vector<std::string> l = lines_of(rc::read_file("xtal.int"));
  l.at(1) = "(3i12,2f14.2,i5,3f8.4)";
  for (std::size_t i = 3; i < l.size(); ++i) {
    if (crystlib::trim(l[i]).empty()) continue;
    std::string wide;
    for (int c = 0; c < 3; ++c) {
      const std::string index = crystlib::trim(l[i].substr(static_cast<std::size_t>(4 * c), 4));
      wide += std::string(12 - index.size(), ' ') + index;
    }
    l[i] = wide + l[i].substr(12);
  }
  const std::string limit = "-2147483648";
  l.at(3) = std::string(12 - limit.size(), ' ') + limit + l.at(3).substr(12);
  rc::write_file("xtal.int", joined(l));
  EXPECT_EQ(rc::run_tessicon({"xtal"}, "console.txt"), 1);
  EXPECT_TRUE(has(rc::read_file("console.txt"), "Reflection indices beyond 127 in the integrated intensity file"))
      << rc::read_file("console.txt");
  EXPECT_TRUE(has(rc::read_file("console.txt"), "Integrated intensity file xtal.int, line 4: an index of reflection"))
      << rc::read_file("console.txt");
}

// Ins 0: a BANK line whose count the data do not hold, or a count at the
// integer limits (it must be refused before it enters the pattern's range).
TEST(BadInput, AFreeFormatBankShorterThanItsCountIsRefused) {
  const struct {
    const char* count;
    const char* said;
  } rows[] = {
      {"40", "The data file ends before the 40 points its range declares"},
      {"-2147483648", "The pattern would hold 0 point(s): at least two are needed"},
      {"2147483647", "Program can handle69999 points,  2147483647 points were input"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.count);
    rc::scratch_dir dir("bank");
    copy_example();
    rc::write_file("al2o3.pcr", mutated("al2o3.pcr", 7, 11, "0"));
    std::string bank = std::string("BANK 1 ") + r.count;
    bank.resize(46, ' ');
    rc::write_file("al2o3.dat", bank + " 10.0 0.05\n1 2 3 4 5\n");
    EXPECT_EQ(rc::run_tessicon({"al2o3"}, "console.txt"), 1);
    const std::string out = rc::read_file("console.txt");
    EXPECT_TRUE(has(out, r.said)) << out;
    EXPECT_TRUE(has(out, "Data file al2o3.dat")) << out;
  }
}

// A data file that ends before the control file's range is run, and the
// listing and the screen say where the data end; a refined background point
// beyond them is named before the singular matrix it causes stops the run.
TEST(BadInput, ADataFileCutShortIsSaidSo) {
  const fs::path sic_zn = fs::path(EXAMPLES_DIR) / "sic_zn";
  struct row {
    const char* what;
    fs::path dir;
    std::string code;
    std::size_t lines;  // lines of the data file kept; 0: the whole file
    int status;
    std::vector<std::string> said;
  } rows[] = {
      {"whole sic_zn", sic_zn, "sic_zn", 0, 0, {}},
      {"sic_zn cut at 59.86", sic_zn, "sic_zn", 2000, 1,
       {"W A R N I N G: the data of pattern  1 end at     59.8600, before the end of the control file's range:    "
        "100.0000",
        "the data file sic_zn.dat may be cut short",
        "Background point   7 at     65.1900 lies beyond the data: its refined height has no observation",
        "Background point   9 at     98.9800 lies beyond the data", "Singular matrix!!, problem with", "Bck_7_pat1"}},
      {"al2o3 cut at 80, polynomial background", example, "al2o3", 1407, 0,
       {"W A R N I N G: the data of pattern  1 end at     80.0000, before the end of the control file's range:    "
        "150.0000"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rc::scratch_dir dir("cut_dat");
    for (const char* ext : {".pcr", ".dat"})
      fs::copy_file(r.dir / (r.code + ext), r.code + ext, fs::copy_options::overwrite_existing);
    if (r.lines > 0) {
      std::vector<std::string> l = lines_of(rc::read_file(r.code + ".dat"));
      l.resize(r.lines);
      rc::write_file(r.code + ".dat", joined(l));
    }
    EXPECT_EQ(rc::run_tessicon({r.code}, "console.txt"), r.status);
    const std::string out = rc::read_file("console.txt"), listing = rc::read_file(r.code + ".out");
    for (const std::string& m : r.said) {
      EXPECT_TRUE(has(out, m)) << m << "\n" << out;
      EXPECT_TRUE(has(listing, m)) << m;
    }
    if (r.said.empty()) {
      EXPECT_FALSE(has(out, "W A R N I N G: the data")) << out;
    }
  }
}

TEST(BadInput, ADataFileThatCannotBeOpenedSaysWhy) {
  rc::scratch_dir dir("data_open");
  copy_example();
  fs::remove("al2o3.dat");
  EXPECT_EQ(rc::run_tessicon({"al2o3"}, "console.txt"), 1);
  EXPECT_TRUE(has(rc::read_file("console.txt"), "al2o3.dat: no such file")) << rc::read_file("console.txt");
  fs::create_directory("al2o3.dat");
  EXPECT_EQ(rc::run_tessicon({"al2o3"}, "console.txt"), 1);
  EXPECT_TRUE(has(rc::read_file("console.txt"), "al2o3.dat: it is a directory")) << rc::read_file("console.txt");
  EXPECT_FALSE(fs::exists("al2o3.lock"));
}

// Runs tessicon with a limit on the size of every file it writes, SIGXFSZ
// ignored or left to its default action (as a shell's ulimit -f leaves it),
// so that a write beyond the limit fails as on a full disk. The console goes
// to a pipe, which the limit does not touch.
int run_with_file_limit(const std::vector<std::string>& args, rlim_t limit, bool ignore_signal, std::string& console) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  std::vector<std::string> all{TESSICON_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    std::signal(SIGXFSZ, ignore_signal ? SIG_IGN : SIG_DFL);
    rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) console.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BadInput, AFullDiskEndsWithAMessageAndStatusOne) {
  // The full run writes a listing of about 68 kB; limits below it cut the
  // listing, the profile file or the summary at different points. A shell's
  // ulimit -f leaves the signal of the limit at its default action, which
  // would kill the run in the middle of writing a temporary file.
  struct limit_case {
    rlim_t limit;
    bool ignored;
  };
  for (const limit_case& c : {limit_case{2000, true}, limit_case{20000, true}, limit_case{50000, true},
                              limit_case{2000, false}, limit_case{40000, false}, limit_case{50000, false}}) {
    const rlim_t limit = c.limit;
    const bool ignored = c.ignored;
    SCOPED_TRACE(limit);
    SCOPED_TRACE(ignored ? "SIGXFSZ ignored" : "SIGXFSZ at its default");
    rc::scratch_dir dir("full_disk");
    copy_example();
    const std::string pcr = rc::read_file("al2o3.pcr");
    std::string console;
    EXPECT_EQ(run_with_file_limit({"al2o3"}, limit, ignored, console), 1) << console;
    EXPECT_TRUE(has(console, " => Error writing the file: al2o3.")) << console;
    EXPECT_FALSE(has(console, "Normal end")) << console;
    // The control file is intact (the rewrite, if it came that far, goes to a
    // temporary that is removed when it fails).
    EXPECT_EQ(rc::read_file("al2o3.pcr"), pcr);
    EXPECT_FALSE(fs::exists("al2o3.lock"));
    for (const auto& e : fs::directory_iterator(".")) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  }
}

TEST(BadInput, AReadOnlyControlFile) {
  rc::scratch_dir dir("read_only");
  copy_example();
  // Pcr 0: the file is only read, and the run ends normally.
  rc::write_file("al2o3.pcr", mutated("al2o3.pcr", 7, 5, "0"));
  const std::string pcr = rc::read_file("al2o3.pcr");
  fs::permissions("al2o3.pcr", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(rc::run_tessicon({"al2o3"}, "console.txt"), 0) << rc::read_file("console.txt");
  // Pcr 1: the rewrite is refused; the run says why and ends with status 1.
  fs::permissions("al2o3.pcr", fs::perms::owner_write, fs::perm_options::add);
  rc::write_file("al2o3.pcr", mutated("al2o3.pcr", 7, 5, "1"));
  const std::string pcr1 = rc::read_file("al2o3.pcr");
  fs::permissions("al2o3.pcr", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(rc::run_tessicon({"al2o3"}, "console.txt"), 1);
  const std::string out = rc::read_file("console.txt");
  // The superuser may write any file: the refusal comes from the mode.
  EXPECT_TRUE(has(out, "read-only")) << out;
  EXPECT_EQ(rc::read_file("al2o3.pcr"), pcr1);
  EXPECT_TRUE(all_finite(pcr1));
  (void)pcr;
}

// Starts a run of the job al2o3 that refines for many cycles without a
// convergence test and waits until it holds its lock (its process number is
// in the lock file); the run is then held still. Returns its process number,
// 0 when it ended first.
pid_t long_run_holding_its_lock(const std::string& console) {
  rc::write_file("al2o3.pcr", mutated_text(mutated("al2o3.pcr", 13, 1, "30"), 13, 2, "0.0"));
  const pid_t run = rc::spawn_tessicon({"al2o3"}, console);
  if (run <= 0) return 0;
  const std::string pid = std::to_string(run) + "\n";
  int status = 0;
  for (int i = 0; i < 40000; ++i) {
    if (rc::read_file("al2o3.lock") == pid) {
      ::kill(run, SIGSTOP);
      return run;
    }
    if (::waitpid(run, &status, WNOHANG) == run) return 0;
    ::usleep(250);
  }
  return 0;
}

TEST(BadInput, ALockFileWithoutALiveRunDoesNotBlock) {
  // A run that was killed or crashed leaves its lock file behind, whatever
  // it holds; the next run takes it over, runs and takes it away.
  struct row {
    const char* what;
    std::string left;  // the lock file's text, for a file made by hand
    bool killed_run;   // the file is left by a run killed while it held it
  };
  const row rows[] = {
      {"the number of a process that has ended", "12345\n", false},
      {"an empty file", "", false},
      {"a run killed while it held the lock", "", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rc::scratch_dir dir("stale_lock");
    copy_example();
    if (r.killed_run) {
      const pid_t run = long_run_holding_its_lock("killed.txt");
      ASSERT_GT(run, 0) << rc::read_file("killed.txt");
      ::kill(run, SIGKILL);
      int status = 0;
      ::waitpid(run, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status));
      copy_example();
    } else {
      rc::write_file("al2o3.lock", r.left);
    }
    ASSERT_TRUE(fs::exists("al2o3.lock"));
    EXPECT_EQ(rc::run_tessicon({"al2o3"}, "console.txt"), 0) << rc::read_file("console.txt");
    EXPECT_TRUE(has(rc::read_file("console.txt"), "Normal end")) << rc::read_file("console.txt");
    EXPECT_FALSE(fs::exists("al2o3.lock"));
    EXPECT_TRUE(all_finite(rc::read_file("al2o3.pcr")));
  }
}

TEST(BadInput, TwoLiveRunsOfOneJob) {
  rc::scratch_dir dir("two_runs");
  copy_example();
  // The first run is caught holding its lock and held still while a second
  // run of the same job is started beside it.
  const pid_t first = long_run_holding_its_lock("first.txt");
  ASSERT_GT(first, 0) << rc::read_file("first.txt");
  const std::string listing = rc::read_file("al2o3.out");
  const int second_status = rc::run_tessicon({"al2o3"}, "second.txt");
  const bool lock_kept = rc::read_file("al2o3.lock") == std::to_string(first) + "\n";
  const bool listing_kept = rc::read_file("al2o3.out") == listing;
  // The first run goes on to its normal end, its listing its own.
  EXPECT_EQ(::kill(first, SIGCONT), 0);
  EXPECT_EQ(rc::wait_tessicon(first), 0) << rc::read_file("first.txt");
  EXPECT_EQ(second_status, 1);
  const std::string second = rc::read_file("second.txt");
  EXPECT_TRUE(has(second, "The job al2o3 is running already in this directory (lock file al2o3.lock): process " +
                              std::to_string(first) + " holds it"))
      << second;
  EXPECT_TRUE(lock_kept);
  EXPECT_TRUE(listing_kept);
  EXPECT_FALSE(fs::exists("al2o3.lock"));
  EXPECT_FALSE(has(rc::read_file("al2o3.out"), "running already"));
  EXPECT_TRUE(all_finite(rc::read_file("al2o3.pcr")));
}

TEST(BadInput, AConsoleThatCannotBeWrittenEndsWithStatusOne) {
  // Standard output on a full device: the run's files are written, but its
  // user has not been told; the end says so on standard error.
  rc::scratch_dir dir("full_console");
  copy_example();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string prog = TESSICON_PATH, code = "al2o3";
  char* argv[] = {prog.data(), code.data(), nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const int full = ::open("/dev/full", O_WRONLY);
    ::dup2(full, 1);
    ::dup2(fds[1], 2);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string err;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) err.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;
  EXPECT_TRUE(has(err, "Error writing the standard output")) << err;
  EXPECT_TRUE(has(rc::read_file("al2o3.out"), "Run finished at:"));
  EXPECT_FALSE(fs::exists("al2o3.lock"));
}

TEST(BadInput, AnInputNamedLikeAnOutputIsNeverWrittenOver) {
  // The data of the example under another name (and a log argument): a
  // name of an output of the job is refused before anything is written; a
  // link that makes an output the data file is refused when that output is
  // opened. The input keeps its bytes in every case.
  struct row {
    const char* what;
    std::string input;              // the data copied under this name
    std::vector<std::string> args;  // the command line
    std::string message;
    std::string link = {};  // a symbolic link made to the input
    bool nothing_written = true;
  };
  const std::string refused = " => The data file ";
  const row rows[] = {
      {"the summary", "al2o3.sum", {"al2o3", "al2o3.sum"},
       refused + "al2o3.sum is named like its output file al2o3.sum (job al2o3)"},
      {"the listing", "al2o3.out", {"al2o3", "al2o3.out"}, refused + "al2o3.out is named like its output file"},
      {"the profile file", "al2o3.prf", {"al2o3", "al2o3.prf"}, refused + "al2o3.prf is named like its output file"},
      {"the file of new values", "al2o3.new", {"al2o3", "al2o3.new"}, refused + "al2o3.new is named like"},
      {"the control file", "al2o3.pcr", {"al2o3", "al2o3.pcr"}, refused + "al2o3.pcr is named like its control file"},
      {"the listing through ./", "al2o3.out", {"al2o3", "./al2o3.out"}, refused + "./al2o3.out is named like"},
      {"a phase's per-phase file", "al2o3_1.sub", {"al2o3", "al2o3_1.sub"}, refused + "al2o3_1.sub is named like"},
      {"a profile file that is a link to the data", "mine.dat", {"al2o3", "mine"},
       " => The output file al2o3.prf would replace the data file mine.dat that the run reads", "al2o3.prf", false},
      {"a log argument that is the data file", "al2o3.dat", {"al2o3", "al2o3", "al2o3.dat"},
       " => The log file al2o3.dat would be written into the data file al2o3.dat of the run"},
      {"a log argument that is the control file", "al2o3.dat", {"al2o3", "al2o3", "al2o3.pcr"},
       " => The log file al2o3.pcr would be written into the control file al2o3.pcr of the run"},
      {"a log argument named like the listing", "al2o3.dat", {"al2o3", "al2o3", "al2o3.out"},
       " => The log file al2o3.out would be written into the output file al2o3.out of the run"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rc::scratch_dir dir("input_as_output");
    copy_example();
    const std::string data = rc::read_file("al2o3.dat"), pcr = rc::read_file("al2o3.pcr");
    if (r.input != "al2o3.dat") fs::rename("al2o3.dat", r.input);
    if (r.input == "al2o3.pcr") rc::write_file("al2o3.pcr", data);
    if (!r.link.empty()) fs::create_symlink(r.input, r.link);
    EXPECT_EQ(rc::run_tessicon(r.args, "console.txt"), 1);
    const std::string out = rc::read_file("console.txt");
    EXPECT_TRUE(has(out, r.message)) << out;
    EXPECT_EQ(rc::read_file(r.input), data);
    if (r.nothing_written) {
      if (r.input != "al2o3.pcr") {
        EXPECT_EQ(rc::read_file("al2o3.pcr"), pcr);
      }
      for (const char* f : {"al2o3.out", "al2o3.sum", "al2o3.prf"})
        if (r.input != f) {
          EXPECT_FALSE(fs::exists(f)) << f;
        }
    }
    EXPECT_FALSE(fs::exists("al2o3.lock"));
  }
}

TEST(BadInput, AnInputNamedInTheControlFileIsNeverWrittenOver) {
  // The data and resolution files a control file names (the joint X-ray and
  // neutron job, and the example with a resolution file): one named like an
  // output of the job is refused before the listing is opened, one that an
  // output links to is refused when that output is opened; its bytes stay.
  struct row {
    const char* what;
    std::string job;                                  // "joint" or the example's "al2o3"
    std::vector<std::pair<std::string, std::string>> lines;  // control-file line replaced, by its text
    std::string input;                                // the file that must keep its bytes
    std::string message;
    std::string link = {};  // an output made a link to the input
  };
  const fs::path joint = fs::path(TEST_DATA_DIR) / "engine" / "joint_job";
  const std::string irf_line = "   1   7   0   0   0   0   0   0   1   0   0   0   0";
  const row rows[] = {
      {"pattern 2's data named like the summary", "joint", {{"neutron.dat", "joint.sum"}}, "joint.sum",
       " => The data file joint.sum is named like its output file joint.sum (job joint)"},
      {"pattern 1's data named like the listing", "joint", {{"xray.dat", "joint.out"}}, "joint.out",
       " => The data file joint.out is named like its output file joint.out (job joint)"},
      {"pattern 2's data named like its profile file", "joint", {{"neutron.dat", "joint_2.prf"}}, "joint_2.prf",
       " => The data file joint_2.prf is named like its output file joint_2.prf (job joint)"},
      {"pattern 2's resolution file named like the summary", "joint",
       {{"   1   7   0   0   0   0   0   0   0   0   0   0   0", irf_line}, {"neutron.dat", "neutron.dat\njoint.sum"}},
       "joint.sum", " => The resolution file joint.sum is named like its output file joint.sum (job joint)"},
      {"the listing a link to pattern 2's data", "joint", {}, "neutron.dat",
       " => The output file joint.out would replace the data file neutron.dat that the run reads", "joint.out"},
      {"a single pattern's resolution file named like the summary", "al2o3", {}, "al2o3.sum",
       " => The resolution file al2o3.sum is named like its output file al2o3.sum (job al2o3)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rc::scratch_dir dir("named_input_as_output");
    std::string pcr;
    if (r.job == "joint") {
      for (const char* f : {"xray.dat", "neutron.dat", "joint.pcr"}) fs::copy_file(joint / f, f);
      pcr = rc::read_file("joint.pcr");
      for (const auto& [from, to] : r.lines) {
        const std::size_t at = pcr.find(from + "\n");
        ASSERT_NE(at, std::string::npos) << from;
        pcr.replace(at, from.size(), to);
      }
      // The file renamed as the control file now names it.
      if (r.lines.size() == 1) fs::rename(r.lines[0].first, r.input);
    } else {
      copy_example();
      std::vector<std::string> l = lines_of(mutated("al2o3.pcr", 4, 12, "1"));
      l.insert(l.begin() + 4, r.input);
      pcr = joined(l);
    }
    rc::write_file(r.job + ".pcr", pcr);
    if (!fs::exists(r.input)) rc::write_file(r.input, "a resolution file\n");
    if (!r.link.empty()) fs::create_symlink(r.input, r.link);
    const std::string kept = rc::read_file(r.input);
    EXPECT_EQ(rc::run_tessicon({r.job}, "console.txt"), 1);
    const std::string out = rc::read_file("console.txt");
    EXPECT_TRUE(has(out, r.message)) << out;
    // (Compared whole; a difference is not printed, the files are long.)
    EXPECT_TRUE(rc::read_file(r.input) == kept) << r.input << " was changed";
    EXPECT_TRUE(rc::read_file(r.job + ".pcr") == pcr) << "the control file was changed";
    if (r.link.empty())
      for (const std::string& f : {r.job + ".out", r.job + ".sum", r.job + "_1.prf", r.job + "_2.prf"})
        if (f != r.input) {
          EXPECT_FALSE(fs::exists(f)) << f;
        }
    EXPECT_FALSE(fs::exists(r.job + ".lock"));
  }
}

TEST(BadInput, OutputsThatCannotBeWrittenSayWhatToDo) {
  // A read-only folder, and a read-only listing in a folder that may be
  // written: the refusal names the file and says what to do. The superuser
  // writes anything, so the run is made by an unprivileged user then.
  struct row {
    const char* what;
    fs::perms folder;
    std::string message;
  };
  const fs::perms rx = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  const row rows[] = {
      {"a read-only folder", rx,
       " => The lock file al2o3.lock cannot be created: Permission denied (the folder . cannot be written: run in a "
       "folder you may write)"},
      {"a read-only listing", fs::perms::all,
       " => Error opening file: al2o3.out Unit: 7 (the file al2o3.out is read-only: make it writable or run in "
       "another folder)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rc::scratch_dir dir("output_advice");
    fs::create_directory("job");
    for (const char* f : {"al2o3.pcr", "al2o3.dat"}) fs::copy_file(example / f, fs::path("job") / f);
    rc::write_file("job/al2o3.out", "an earlier listing\n");
    fs::permissions("job/al2o3.out", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string pcr = rc::read_file("job/al2o3.pcr");
    fs::permissions("job", r.folder);
    std::string prog = TESSICON_PATH, code = "al2o3";
    char* argv[] = {prog.data(), code.data(), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int out = ::open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(out, 2);
      const int in = ::open("/dev/null", O_RDONLY);
      ::dup2(in, 0);
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
      if (::chdir("job") != 0) ::_exit(125);
      ::execv(argv[0], argv);
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    fs::permissions("job", fs::perms::owner_all, fs::perm_options::add);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string out = rc::read_file("console.txt");
    EXPECT_TRUE(has(out, r.message)) << out;
    EXPECT_EQ(rc::read_file("job/al2o3.out"), "an earlier listing\n");
    EXPECT_EQ(rc::read_file("job/al2o3.pcr"), pcr);
    EXPECT_FALSE(fs::exists("job/al2o3.lock"));
  }
}

TEST(BadInput, CommandLines) {
  struct row {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string message;
    std::string made = {};     // a directory made before the run
    std::string present = {};  // a file the run must leave
    std::string absent = {};   // a file the run must not make
    std::string job = {};      // the example copied to this code (control and data file)
  };
  const std::string long_code(250, 'c');
  const row rows[] = {
      {"help", {"-h"}, 0, " Usage: tessicon [code[.pcr] [data-file [log-file]]]"},
      {"long help", {"--help"}, 0, " Usage: tessicon"},
      {"empty argument", {""}, 1, "An argument of the command line is empty"},
      {"empty data-file argument", {"al2o3", ""}, 1, "An argument of the command line is empty"},
      {"a code of 250 characters", {long_code}, 1, "The code of the files is too long"},
      // With a log file named the fatal message still reaches the console.
      {"missing control file with a log", {"nojob", "nojob", "run"}, 1, "Error opening file: nojob.pcr"},
      {"sequential mode, no member", {"cyc", "al2o3", "zz", "1", "3"}, 1, "Abnormal end"},
      {"sequential mode, huge range, one member", {"cyc", "al2o3", "al", "1", "2000000000"}, 0,
       "Number of processed files:     1"},
      {"help says how the log file is named", {"--help"}, 0, "log-file.log for a name without an extension"},
      {"an unknown option after the files", {"al2o3", "al2o3", "--verbose"}, 1,
       " => Unknown option of the command line: --verbose", "", "", "--verbose.log"},
      {"an unknown option alone", {"-v"}, 1, " => Unknown option of the command line: -v"},
      {"help among other arguments", {"al2o3", "-h"}, 1, " => Unknown option of the command line: -h"},
      {"the usage comes with a refusal", {"al2o3", "--verbose"}, 1, " Usage: tessicon [code[.pcr]"},
      {"a fourth argument", {"al2o3", "al2o3", "run", "extra"}, 1,
       " => Too many arguments: a run takes the code, the data file and the log file; the fourth is extra", "", "",
       "run.log"},
      {"a bare log name gets .log", {"al2o3", "al2o3", "run"}, 0, "Tessival log-output in file: run.log", "",
       "run.log", "run"},
      {"a log name with an extension is taken as it is", {"al2o3", "al2o3", "run.txt"}, 0,
       "Tessival log-output in file: run.txt", "", "run.txt", "run.txt.log"},
      {"a log name that is a directory", {"al2o3", "al2o3", "logs"}, 1,
       " => The log file logs.log cannot be opened: it is a directory", "logs.log", "", "al2o3.out"},
      // Every argument beginning with "-" is an option, "--" too: a job whose
      // name begins with "-" is named with its folder, as the guide says.
      {"-- is an option as well", {"--", "-al"}, 1, " => Unknown option of the command line: --", "", "", "-al.out",
       "-al"},
      {"a code beginning with - named with its folder", {"./-al", "./-al"}, 0, "PCR  File  : ./-al", "", "-al.out", "",
       "-al"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rc::scratch_dir dir("command_line");
    copy_example();
    fs::copy_file("al2o3.dat", "al7.dat");
    if (!r.made.empty()) fs::create_directory(r.made);
    if (!r.job.empty()) {
      fs::copy_file("al2o3.pcr", r.job + ".pcr");
      fs::copy_file("al2o3.dat", r.job + ".dat");
    }
    EXPECT_EQ(rc::run_tessicon(r.args, "console.txt"), r.status);
    const std::string out = rc::read_file("console.txt");
    EXPECT_TRUE(has(out, r.message)) << out;
    if (!r.present.empty()) {
      EXPECT_TRUE(fs::is_regular_file(r.present)) << r.present;
    }
    if (!r.absent.empty()) {
      EXPECT_FALSE(fs::exists(r.absent)) << r.absent;
    }
    for (const auto& e : fs::directory_iterator("."))
      EXPECT_NE(e.path().extension(), ".lock") << e.path();
  }
}

// A run that stops ends its listing with the reason, as the message unit
// shows it: read after the run (its console gone when another program
// started it), the listing says why it ended. Each row spoils the example so
// that the run stops at another place: the control-file reader, the data
// file (missing, empty, unreadable), a value out of range, the normal
// matrix, the cycles.
TEST(BadInput, AStoppedRunEndsItsListingWithTheReason) {
  struct row {
    const char* what;
    std::function<void()> spoil;
    std::string first;  // the first line of the reason on the message unit
    std::string last;   // the stop's own line, the listing's last
    std::vector<std::string> args = {"al2o3"};
    std::string messages = "console.txt";  // where the message unit writes
  };
  auto pcr = [](std::vector<std::tuple<int, int, std::string>> items) {
    return [items] {
      std::string text = rc::read_file(example / "al2o3.pcr");
      for (const auto& [line, item, value] : items) text = mutated_text(text, line, item, value);
      rc::write_file("al2o3.pcr", text);
    };
  };
  auto dat_point = [](const std::string& point) {
    return [point] {
      std::vector<std::string> l = lines_of(rc::read_file(example / "al2o3.dat"));
      l.at(59) = point;
      rc::write_file("al2o3.dat", joined(l));
    };
  };
  const row rows[] = {
      {"a bad control-file line", pcr({{44, 1, "-4.76"}}), " => Error reading the PCR file:", " => Program interrupted"},
      {"a value out of its range", pcr({{4, 16, "7"}}), " => Error reading the PCR file:", " => Program interrupted"},
      {"a bad line with a log file", pcr({{44, 1, "-4.76"}}), " => Error reading the PCR file:",
       " => Program interrupted", {"al2o3", "al2o3", "run"}, "run.log"},
      {"a missing data file", [] { fs::remove("al2o3.dat"); }, " ==> Error opening file CODEFIL.DAT",
       " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=al2o3 Unit: 4 (al2o3.dat: no such "
       "file)"},
      {"a data file that is a directory", [] { fs::remove("al2o3.dat"), fs::create_directory("al2o3.dat"); },
       " ==> Error opening file CODEFIL.DAT", ""},
      {"an empty data file", [] { rc::write_file("al2o3.dat", ""); }, " => Data file al2o3.dat holds no points",
       " => No observed points in the intensity file"},
      {"an unreadable data line", dat_point("   12.650  nan  1.0"), " => Error reading a profile DATA file:",
       " => Program interrupted"},
      {"a refined parameter without effect", pcr({{15, 1, "16"}, {39, 2, "161.00"}}), " => Singular Matrix!!",
       " => Singular Matrix!!"},
      {"a refinement that diverges", pcr({{4, 8, "2"}, {13, 2, "0.0001"}}), " => STOP because of divergence",
       " => STOP because of divergence"},
  };
  auto non_blank = [](const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.find_first_not_of(' ') != std::string::npos) out.push_back(crystlib::rtrim(l));
    return out;
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rc::scratch_dir dir("stop_listing");
    copy_example();
    r.spoil();
    EXPECT_EQ(rc::run_tessicon(r.args, "console.txt"), 1);
    const std::vector<std::string> shown = non_blank(lines_of(rc::read_file(r.messages)));
    ASSERT_TRUE(fs::is_regular_file("al2o3.out"));
    const std::vector<std::string> listing = lines_of(rc::read_file("al2o3.out"));
    // The reason: the lines from its first one to the end of the messages.
    auto from = std::find_if(shown.rbegin(), shown.rend(), [&](const std::string& l) { return has(l, r.first); });
    ASSERT_NE(from, shown.rend()) << joined(shown);
    const std::vector<std::string> reason(from.base() - 1, shown.end());
    if (!r.last.empty()) {
      EXPECT_EQ(reason.back(), r.last);
    }
    // The listing ends with them (set off by blank lines from what it held).
    ASSERT_FALSE(listing.empty());
    EXPECT_EQ(listing.back(), reason.back());
    const std::vector<std::string> tail = non_blank(listing);
    ASSERT_GE(tail.size(), reason.size());
    EXPECT_EQ(std::vector<std::string>(tail.end() - static_cast<std::ptrdiff_t>(reason.size()), tail.end()), reason)
        << joined(listing);
  }
}

}  // namespace
