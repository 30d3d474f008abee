// The reflection and Fourier files read by words: every column of a row
// stands apart from the next, so that a reader finds as many numbers as the
// heading names, also where a value fills its field: a flight time past
// 10000 microseconds (a backscattering bank), intensities of a million
// counts and more (Hkl 1), the F^2 of a profile-matching phase in the F
// columns of the Fourier list (Fou -1: 10^4 and more in F10.4). A value
// that filled its columns ran into the one before it (34.8611600229.4).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "test_run_control_support.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;

std::vector<std::string> words(const std::string& l) {
  std::istringstream w(l);
  std::vector<std::string> f;
  for (std::string t; w >> t;) f.push_back(t);
  return f;
}

bool whole_integer(const std::string& t) {
  char* end = nullptr;
  std::strtol(t.c_str(), &end, 10);
  return !t.empty() && *end == '\0';
}

bool whole_number(const std::string& t) {
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  return !t.empty() && *end == '\0';
}

// The rows of a file (lines whose first word is an integer: headings begin
// with a letter, a '>' or a '(', the wavelength line of Hkl 4 with a real)
// each hold `columns` numbers; the count of rows and the largest value, and
// (when asked) the lowest of the words from `first` to `first` + 2 (a row's
// indices).
void check_rows(const std::string& file, size_t columns, int& rows, double& largest, int* lowest = nullptr,
                size_t first = 0) {
  rows = 0;
  largest = 0.0;
  if (lowest) *lowest = 0;
  for (const std::string& row : rc::read_lines(file)) {
    const std::vector<std::string> w = words(row);
    if (w.empty() || !whole_integer(w[0])) continue;
    ++rows;
    ASSERT_EQ(w.size(), columns) << file << ": " << row;
    for (const std::string& t : w) {
      ASSERT_TRUE(whole_number(t)) << t << " in " << file << ": " << row;
      largest = std::max(largest, std::fabs(std::strtod(t.c_str(), nullptr)));
    }
    if (lowest)
      for (size_t i = first; i < first + 3; ++i) *lowest = std::min(*lowest, std::atoi(w[i].c_str()));
  }
}

// Replaces the one place of `from` in the file by `to`.
void edit(const std::string& file, const std::string& from, const std::string& to) {
  std::string t = rc::read_file(file);
  const size_t at = t.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << file;
  t.replace(at, from.size(), to);
  rc::write_file(file, t);
}

// The output line of a pattern with Hkl and Fou (and Prf) set.
std::string output_flags(int hkl, int fou, int prf = 0) {
  char flags[128];
  std::snprintf(flags, sizeof flags, "   0   0   1   0   1   0   0   0   0%4d  10   1   1%4d%4d   0   0", prf, hkl,
                fou);
  return flags;
}

TEST(OutputsHklColumns, RowsKeepEveryColumnApart) {
  const fs::path data = fs::path(TEST_DATA_DIR) / "engine";
  const struct {
    const char* dir;
    const char* code;
    int hkl, fou;
    size_t hkl_columns, fou_columns;
    double beyond;  // a value of the rows reaches it
    bool one_cycle;
  } cases[] = {
      // Backscattering times of flight (18700 to 79200 microseconds).
      {"tof_cycle_job", "pbso4_tof", 1, 0, 11, 0, 1.0e4, true},
      {"tof_cycle_job", "pbso4_tof", 2, 0, 9, 0, 1.0e4, true},
      {"tof_cycle_job", "pbso4_tof", -2, 0, 5, 0, 0.0, true},
      {"tof_cycle_job", "pbso4_tof", 3, 0, 9, 0, 1.0e4, true},
      {"tof_cycle_job", "pbso4_tof", 4, 0, 6, 0, 0.0, true},
      {"tof_cycle_job", "pbso4_tof", 5, 0, 9, 0, 1.0e4, true},
      // Intensities of more than a million counts.
      {"tof_job", "al2o3_tof", 1, 0, 11, 0, 1.0e6, true},
      // F^2 of a profile-matching phase in the Fourier list.
      {"lebail_job", "lebail", 0, -1, 0, 7, 1.0e4, false},
      {"lebail_job", "lebail", 0, 1, 0, 7, 0.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " Hkl " + std::to_string(c.hkl) + " Fou " + std::to_string(c.fou));
    rc::scratch_dir dir(rc::test_scratch_name("cols_") + "_" + c.code + "_" + std::to_string(c.hkl + 10) + "_" +
                        std::to_string(c.fou + 10));
    for (const char* ext : {".pcr", ".dat"}) fs::copy_file(data / c.dir / (std::string(c.code) + ext), std::string(c.code) + ext);
    // The output line with Hkl and Fou set; one cycle where it is enough.
    const std::string pcr = std::string(c.code) + ".pcr";
    std::vector<std::string> lines = rc::read_lines(pcr);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      if (lines[i].rfind("!Ipr Ppl Ioc Mat Pcr", 0) == 0) {
        char flags[128];
        std::snprintf(flags, sizeof flags, "   0   0   1   0   0   0   0   0   0   0  10   0   0%4d%4d   0   0", c.hkl,
                      c.fou);
        lines[i + 1] = flags;
      }
      if (c.one_cycle && lines[i].rfind("!NCY", 0) == 0) lines[i + 1].replace(0, 3, "  1");
    }
    {
      std::ofstream out(pcr, std::ios::binary);
      for (const auto& s : lines) out << s << '\n';
    }
    ASSERT_EQ(rc::run_tessicon({c.code}, "run.log"), 0) << rc::read_file("run.log");
    int rows = 0;
    double largest = 0.0;
    if (c.hkl != 0) check_rows(std::string(c.code) + ".hkl", c.hkl_columns, rows, largest);
    if (c.fou != 0) check_rows(std::string(c.code) + ".fou", c.fou_columns, rows, largest);
    EXPECT_GT(rows, 100);
    EXPECT_GE(largest, c.beyond);
  }
}

// A calculation at the scales 1e5 and 1e10 (Job 2), silicon at a thousand
// times its occupancy, gives intensities of 10^10 and more and F^2 of 10^9:
// the reflection files of the calculated layouts keep every column apart
// and hold no asterisks (Hkl 1 wrote the intensity's F13.2 and Hkl 3 its
// F16.4 as asterisks, Hkl 5 its F^2 in F14.5; the F^2 of Hkl -2 filled
// F15.4 and ran into the width before it).
TEST(OutputsHklColumns, CalculatedRowsOfLargeScales) {
  const fs::path sic = fs::path(EXAMPLES_DIR) / "sic_zn";
  const struct {
    int hkl;
    size_t columns;
  } cases[] = {{1, 9}, {3, 9}, {-2, 5}, {5, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE("Hkl " + std::to_string(c.hkl));
    rc::scratch_dir dir(rc::test_scratch_name("scale_") + "_" + std::to_string(c.hkl + 10));
    for (const char* ext : {".pcr", ".dat"}) fs::copy_file(sic / (std::string("sic_zn") + ext), std::string("sic_zn") + ext);
    edit("sic_zn.pcr", "   0   0   1   0   1   0   0   0   0   1  10   1   1   0   0   0   0", output_flags(c.hkl, 0, 1));
    edit("sic_zn.pcr", "\n   0   7   2   9", "\n   2   7   2   9");
    edit("sic_zn.pcr", " 20  0.10", "  1  0.10");
    edit("sic_zn.pcr", " 0.10000E-01   0.00000", " 0.10000E+05   0.00000");
    edit("sic_zn.pcr", " 0.50000E-02   0.00000", " 0.10000E+10   0.00000");
    edit("sic_zn.pcr", "Si   SI      0.00000  0.00000  0.00000  0.50000   0.04167",
         "Si   SI      0.00000  0.00000  0.00000  0.50000  41.67000");
    ASSERT_EQ(rc::run_tessicon({"sic_zn"}, "run.log"), 0) << rc::read_file("run.log");
    EXPECT_EQ(rc::read_file("sic_zn.hkl").find('*'), std::string::npos);
    int rows = 0;
    double largest = 0.0;
    check_rows("sic_zn.hkl", c.columns, rows, largest);
    EXPECT_GT(rows, 10);
    EXPECT_GT(largest, 1.0e9);
  }
}

// A phase with a long axis (b = 37 A in P -1, at 0.5 A) has reflections
// whose k runs to -100 and beyond, which fill an I4 field: every row of the
// reflection and Fourier files still parts them from the index before
// ("   1-100   0" was one word for a reader of the row), and the reflection
// file of a profile-matching phase reads back whole as the engine's own
// reflection list (the list ended silently at the first such row).
TEST(OutputsHklColumns, IndicesOfALongAxisStayApart) {
  const fs::path sic = fs::path(EXAMPLES_DIR) / "sic_zn";
  const std::string long_axis = "   0.900000  37.000000   0.900000  91.000000  92.000000  93.000000";
  const struct {
    int hkl, fou;
    size_t hkl_columns, fou_columns, index_at;  // index_at: the word of h in the Hkl rows
  } cases[] = {
      {1, 3, 11, 7, 1},  // code, h k l, ... / h k l A B fo s
      {2, 4, 9, 6, 0},
      {-2, 0, 5, 0, 0},
      {3, 0, 9, 0, 0},
      {5, 0, 9, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("Hkl " + std::to_string(c.hkl) + " Fou " + std::to_string(c.fou));
    rc::scratch_dir dir(rc::test_scratch_name("long_") + "_" + std::to_string(c.hkl + 10));
    for (const char* ext : {".pcr", ".dat"}) fs::copy_file(sic / (std::string("sic_zn") + ext), std::string("sic_zn") + ext);
    edit("sic_zn.pcr", "   0   0   1   0   1   0   0   0   0   1  10   1   1   0   0   0   0", output_flags(c.hkl, c.fou, 1));
    edit("sic_zn.pcr", " 1.540510 1.540510", " 0.500000 0.500000");
    edit("sic_zn.pcr", " 20  0.10", "  1  0.10");
    edit("sic_zn.pcr", "P 63/m m c              ", "P -1                    ");
    edit("sic_zn.pcr", "   2.665000   2.665000   4.940000  90.000000  90.000000 120.000000", long_axis);
    ASSERT_EQ(rc::run_tessicon({"sic_zn"}, "run.log"), 0) << rc::read_file("run.log");
    int rows = 0, lowest = 0;
    double largest = 0.0;
    check_rows("sic_zn.hkl", c.hkl_columns, rows, largest, &lowest, c.index_at);
    EXPECT_LE(lowest, -100);
    if (c.fou != 0) {
      check_rows("sic_zn.fou", c.fou_columns, rows, largest, &lowest);
      EXPECT_LE(lowest, -100);
    }
  }

  // The first phase with the long axis and Fou 3: fourier reads its input
  // and every reflection of the phase's list (it stopped at the first row
  // whose indices ran together).
  {
    rc::scratch_dir dir(rc::test_scratch_name("long_fourier_"));
    for (const char* ext : {".pcr", ".dat"}) fs::copy_file(sic / (std::string("sic_zn") + ext), std::string("sic_zn") + ext);
    edit("sic_zn.pcr", "   0   0   1   0   1   0   0   0   0   1  10   1   1   0   0   0   0", output_flags(0, 3, 1));
    edit("sic_zn.pcr", " 1.540510 1.540510", " 0.500000 0.500000");
    edit("sic_zn.pcr", " 20  0.10", "  1  0.10");
    edit("sic_zn.pcr", "F -4 3 m                ", "P -1                    ");
    edit("sic_zn.pcr", "   4.360000   4.360000   4.360000  90.000000  90.000000  90.000000", long_axis);
    ASSERT_EQ(rc::run_tessicon({"sic_zn"}, "run.log"), 0) << rc::read_file("run.log");
    // The rows of the first phase, up to the second phase's line.
    int first_phase = 0, phases = 0;
    for (const std::string& row : rc::read_lines("sic_zn.fou")) {
      if (row.find("Phase no.:") != std::string::npos) ++phases;
      else if (phases == 1 && words(row).size() == 7) ++first_phase;
    }
    ASSERT_GT(first_phase, 1000);
    std::vector<std::string> all{FOURIER_PATH, "sic_zn"};
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "fourier.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << rc::read_file("sic_zn.fout");
    std::smatch m;
    const std::string fout = rc::read_file("sic_zn.fout");
    ASSERT_TRUE(std::regex_search(fout, m, std::regex(R"(Reflections used:\s+(\d+))"))) << fout;
    EXPECT_EQ(std::stoi(m[1]), first_phase);
  }

  // The extracted intensities of a profile-matching phase, then the same
  // phase taking them as its reflection list (Irf 1).
  rc::scratch_dir dir(rc::test_scratch_name("long_lebail_"));
  const fs::path lebail = fs::path(TEST_DATA_DIR) / "engine" / "lebail_job";
  for (const char* ext : {".pcr", ".dat"}) fs::copy_file(lebail / (std::string("lebail") + ext), std::string("lebail") + ext);
  edit("lebail.pcr", " 1.540600 1.540600", " 0.500000 0.500000");
  edit("lebail.pcr", " 100  0.01", "   1  0.01");
  edit("lebail.pcr", "P 4/m m m               ", "P -1                    ");
  edit("lebail.pcr", "   6.000000   6.000000   7.300000  90.000000  90.000000  90.000000", long_axis);
  fs::copy_file("lebail.pcr", "first.pcr");
  ASSERT_EQ(rc::run_tessicon({"lebail"}, "run.log"), 0) << rc::read_file("run.log");
  int rows = 0, lowest = 0;
  double largest = 0.0;
  // The rows under the file's two heading lines.
  {
    std::vector<std::string> lines = rc::read_lines("lebail1.hkl");
    ASSERT_GT(lines.size(), 2u);
    std::ofstream out("rows.txt");
    for (size_t i = 2; i < lines.size(); ++i) out << lines[i] << '\n';
  }
  check_rows("rows.txt", 8, rows, largest, &lowest);
  EXPECT_LE(lowest, -100);
  ASSERT_GT(rows, 1000);
  fs::copy_file("lebail1.hkl", "lebail.hkl");
  fs::copy_file("first.pcr", "lebail.pcr", fs::copy_options::overwrite_existing);
  edit("lebail.pcr", "   0   0   0 0.0 0.0 1.0   2   0   0", "   0   0   0 0.0 0.0 1.0   2   1   0");
  ASSERT_EQ(rc::run_tessicon({"lebail"}, "run2.log"), 0) << rc::read_file("run2.log");
  std::smatch m;
  const std::string out = rc::read_file("lebail.out");
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(The Number of Reflections read for phase\s+1 and pattern#\s+1 is:\s+(\d+))")));
  EXPECT_EQ(std::stoi(m[1]), rows);
}

// The rows of a single-crystal profile file as the plotter reads them, by
// columns (F12.5,4F12.2,3I4): the count of rows, whether the reflection hkl
// is among them, and the largest calculated intensity.
void read_crystal_prf(const std::string& file, int& read, const std::array<int, 3>& hkl, bool& found, float& top) {
  read = 0;
  found = false;
  top = 0.0f;
  for (const std::string& row : rc::read_lines(file)) {
    float s = 0, fo = 0, fc = 0, a = 0, b = 0;
    int h = 0, k = 0, l = 0;
    if (row.size() < 72 || words(row).empty() || !whole_number(words(row)[0])) continue;
    ASSERT_EQ(row.find('*'), std::string::npos) << row;
    ASSERT_EQ(crystlib::fortran_format::read(row, "(F12.5,4F12.2,3I4)", {s, fo, fc, a, b, h, k, l}).iostat, 0) << row;
    ++read;
    found = found || (h == hkl[0] && k == hkl[1] && l == hkl[2]);
    top = std::max(top, fc);
  }
}

// The Fourier lists of a single-crystal job (Fou 1, 3, 4) are read by words
// and its profile file by the plotter's columns: a reflection of k = -110
// keeps a blank before it in the lists, and the intensities of a calculation
// at the scale 1e9 (10^12 and more) are written in their columns, not as
// asterisks.
TEST(OutputsHklColumns, SingleCrystalListsOfEdgeValues) {
  const fs::path xtal = fs::path(TEST_DATA_DIR) / "engine" / "xtal_job";
  const struct {
    int fou;
    size_t columns;
  } cases[] = {{1, 7}, {3, 7}, {4, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE("Fou " + std::to_string(c.fou));
    rc::scratch_dir dir(rc::test_scratch_name("xtal_edges_") + "_" + std::to_string(c.fou));
    for (const char* ext : {".pcr", ".int"}) fs::copy_file(xtal / (std::string("xtal") + ext), std::string("xtal") + ext);
    char flags[128];
    std::snprintf(flags, sizeof flags, "   0   0   1   0   1   0   0   0   0   1   0   0   0   0%4d   0   0", c.fou);
    edit("xtal.pcr", "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0", flags);
    edit("xtal.pcr", " 20  0.01", "  1  0.01");
    edit("xtal.int", "   2   7   2        459.98", "   2-110   2        459.98");
    ASSERT_EQ(rc::run_tessicon({"xtal"}, "run.log"), 0) << rc::read_file("run.log");
    int rows = 0, lowest = 0;
    double largest = 0.0;
    check_rows("xtal.fou", c.columns, rows, largest, &lowest);
    EXPECT_LE(lowest, -110);
    EXPECT_GT(rows, 700);
    int read = 0;
    bool found = false;
    float top = 0.0f;
    read_crystal_prf("xtal.prf", read, {2, -110, 2}, found, top);
    EXPECT_GT(read, 700);
    EXPECT_TRUE(found);
  }

  rc::scratch_dir dir(rc::test_scratch_name("xtal_edges_calc_"));
  fs::copy_file(xtal / "xtal.int", "xtal.int");
  fs::copy_file(xtal / "xtal_calc.pcr", "xtal_calc.pcr");
  edit("xtal_calc.pcr", "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0",
       "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   3   0   0");
  edit("xtal_calc.pcr", "  1.0000E+00  0.0000E+00", "  1.0000E+09  0.0000E+00");
  ASSERT_EQ(rc::run_tessicon({"xtal_calc"}, "run.log"), 0) << rc::read_file("run.log");
  int read = 0;
  bool found = false;
  float top = 0.0f;
  read_crystal_prf("xtal_calc.prf", read, {1, 0, 0}, found, top);
  EXPECT_GT(read, 100);
  EXPECT_TRUE(found);
  EXPECT_GT(top, 1.0e12f);
}

// The reflection loop of the powder CIF is read by words (CIF readers) and
// by columns (the plotter, (3I4,2I3,2X,A1,2X,2F14.4,F8.2,F10.5)): a phase
// whose F^2 reach 10^9 (silicon at a thousand times its occupancy) keeps a
// blank before each F^2 in the same columns, where F14.4 ran the calculated
// one into the observed one (570877.4375972076032.0000) or filled it with
// asterisks.
TEST(OutputsHklColumns, PowderCifReflectionLoopOfLargeF2) {
  rc::scratch_dir dir(rc::test_scratch_name("cif_f2_"));
  const fs::path sic = fs::path(EXAMPLES_DIR) / "sic_zn";
  for (const char* ext : {".pcr", ".dat"}) fs::copy_file(sic / (std::string("sic_zn") + ext), std::string("sic_zn") + ext);
  edit("sic_zn.pcr", "   0   0   1   0   1   0   0   0   0   1  10   1   1   0   0   0   0",
       "   0   0   1   0   1   0   0   0   0   1  10  -1   1   0   0   0   0");
  edit("sic_zn.pcr", " 20  0.10", "  1  0.10");
  edit("sic_zn.pcr", "Si   SI      0.00000  0.00000  0.00000  0.50000   0.04167",
       "Si   SI      0.00000  0.00000  0.00000  0.50000  41.67000");
  ASSERT_EQ(rc::run_tessicon({"sic_zn", "sic_zn"}, "run.log"), 0) << rc::read_file("run.log");
  const std::vector<std::string> lines = rc::read_lines("sic_zn_prof.cif");
  size_t i = 0;
  while (i < lines.size() && lines[i].find("_refln_d_spacing") == std::string::npos) ++i;
  ASSERT_LT(i, lines.size());
  int rows = 0;
  float top = 0.0f;
  for (++i; i < lines.size() && !words(lines[i]).empty(); ++i) {
    const std::string& row = lines[i];
    const std::vector<std::string> w = words(row);
    ASSERT_EQ(w.size(), 10u) << row;
    int h = 0, k = 0, l = 0, mult = 0, phase = 0;
    float f1 = 0, f2 = 0, psi = 0, d = 0;
    std::string status;
    ASSERT_EQ(crystlib::fortran_format::read(row, "(3I4,2I3,2X,A1,2X,2F14.4,F8.2,F10.5)",
                                             {h, k, l, mult, phase, status, f1, f2, psi, d})
                  .iostat,
              0)
        << row;
    EXPECT_EQ(status, "o") << row;
    EXPECT_EQ(f1, std::stof(w[6])) << row;
    EXPECT_EQ(f2, std::stof(w[7])) << row;
    top = std::max(top, f2);
    ++rows;
  }
  EXPECT_GT(rows, 10);
  EXPECT_GT(top, 1.0e9f);
}

}  // namespace

namespace {

// The reflection loop of the powder CIF of a phase with a long axis at a
// short wavelength: indices of -100 and below after the first of a row are
// written after a blank of their own, so that a reader of words finds the
// ten values of every row (they ran into the index before: "   1-100   2").
TEST(OutputsHklColumns, PowderCifReflectionLoopOfALongAxis) {
  rc::scratch_dir dir(rc::test_scratch_name("cif_long_"));
  const fs::path sic = fs::path(EXAMPLES_DIR) / "sic_zn";
  for (const char* ext : {".pcr", ".dat"}) fs::copy_file(sic / (std::string("sic_zn") + ext), std::string("sic_zn") + ext);
  edit("sic_zn.pcr", "   0   0   1   0   1   0   0   0   0   1  10   1   1   0   0   0   0",
       "   0   0   1   0   1   0   0   0   0   1  10  -1   1   0   0   0   0");
  edit("sic_zn.pcr", " 1.540510 1.540510", " 0.500000 0.500000");
  edit("sic_zn.pcr", " 20  0.10", "  1  0.10");
  edit("sic_zn.pcr", "P 63/m m c              ", "P -1                    ");
  edit("sic_zn.pcr", "   2.665000   2.665000   4.940000  90.000000  90.000000 120.000000",
       "   0.900000  37.000000   0.900000  91.000000  92.000000  93.000000");
  ASSERT_EQ(rc::run_tessicon({"sic_zn", "sic_zn"}, "run.log"), 0) << rc::read_file("run.log");
  const std::vector<std::string> lines = rc::read_lines("sic_zn_prof.cif");
  size_t i = 0;
  while (i < lines.size() && lines[i].find("_refln_d_spacing") == std::string::npos) ++i;
  ASSERT_LT(i, lines.size());
  int rows = 0, lowest = 0;
  for (++i; i < lines.size() && !words(lines[i]).empty(); ++i) {
    const std::vector<std::string> w = words(lines[i]);
    ASSERT_EQ(w.size(), 10u) << lines[i];
    for (size_t j = 0; j < w.size(); ++j) {
      if (j == 5) continue;  // the status letter
      ASSERT_TRUE(j < 5 ? whole_integer(w[j]) : whole_number(w[j])) << w[j] << " in " << lines[i];
    }
    for (size_t j = 0; j < 3; ++j) lowest = std::min(lowest, std::atoi(w[j].c_str()));
    ++rows;
  }
  EXPECT_GT(rows, 1000);
  EXPECT_LE(lowest, -100);
}

}  // namespace

namespace {

// The heading of a profile-matching phase's list of extracted intensities
// gives the count, the run's number and its sample value, which the plotter
// takes as the x of a sequence (a temperature, a time, a field): a value that
// fills its eight columns keeps a blank before it with fewer decimals (it ran
// into the run's number: "       112345.67"), one beyond them is no longer
// asterisks; one that fits is written as before.
TEST(OutputsHklColumns, SampleValueOfTheListHeadingStandsApart) {
  const fs::path lebail = fs::path(TEST_DATA_DIR) / "engine" / "lebail_job";
  const struct {
    const char* temp;
    const char* field;  // the value's columns, 17 to 24
    float value;
  } cases[] = {
      {"300.0", "  300.00", 300.0f},
      {"12345.67", " 12345.7", 12345.7f},
      {"-123.45", " -123.45", -123.45f},
      {"-1234.567", " -1234.6", -1234.6f},
      {"123456.78", " 123457.", 123457.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.temp);
    rc::scratch_dir dir(rc::test_scratch_name("temp_") + "_" + std::to_string(&c - cases));
    for (const char* ext : {".pcr", ".dat"}) fs::copy_file(lebail / (std::string("lebail") + ext), std::string("lebail") + ext);
    edit("lebail.dat", "gen_lebail_job_fixture.py\n!\n", std::string("gen_lebail_job_fixture.py\nTEMP ") + c.temp + "\n");
    edit("lebail.pcr", " 100  0.01", "   1  0.01");
    ASSERT_EQ(rc::run_tessicon({"lebail"}, "run.log"), 0) << rc::read_file("run.log");
    const std::vector<std::string> lines = rc::read_lines("lebail1.hkl");
    ASSERT_GT(lines.size(), 2u);
    const std::string& heading = lines[1];
    ASSERT_GT(heading.size(), 24u) << heading;
    EXPECT_EQ(heading.substr(16, 8), c.field) << heading;
    const std::vector<std::string> w = words(heading);
    ASSERT_GE(w.size(), 4u) << heading;
    EXPECT_TRUE(whole_integer(w[0]) && whole_integer(w[1])) << heading;
    EXPECT_FLOAT_EQ(std::stof(w[2]), c.value) << heading;
    EXPECT_EQ(w[3], "SPGr:") << heading;
  }
}

}  // namespace
