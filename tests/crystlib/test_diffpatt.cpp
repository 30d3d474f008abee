// The library's observed-pattern readers: every fixture of
// tests/data/diffpatt/cases.tsv (written by scripts/gen_diffpatt_fixtures.py)
// read through read_pattern_one with its mode, against the point count,
// range, chosen points, message and instrument text of its row; then the
// record's allocation and purge, the multi-pattern readers, the background
// operations and the example pattern.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crystlib/otl_diffpatt.h"
#include "crystlib/otl_diffpatt_io.h"
#include "test_temp.h"

namespace dp = crystlib::diffraction_patterns_mod;

namespace {

// TEST_DATA_DIR comes from the build as a macro. The same string replaces @DIR@ in expected
// messages, so it has to be spelled exactly as it is handed to the reader.
const std::string data_dir = std::string(TEST_DATA_DIR) + "/diffpatt";

// Empty fields in the middle are kept, since the callers address columns by position: "a", tab,
// tab, "b" gives three fields with an empty second one. An empty string gives no fields at all,
// not one empty field.
std::vector<std::string> split(const std::string& s, char c) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, c)) out.push_back(cur);
  // getline reports no field after a final separator, so "a" followed by two tabs yields just "a"
  // and "" in the loop, and this adds the third. Without it a table row whose last column is empty
  // would come out one field short and fail the column check.
  if (!s.empty() && s.back() == c) out.emplace_back();
  return out;
}

// The tolerance is relative for values above 1 in size and absolute below: want 2000 allows 0.02,
// want 0.1 allows 0.00001. That leaves room for the patterns storing float while the tables are
// read as double.
void expect_near(double want, float got, const std::string& what) {
  EXPECT_NEAR(got, want, 1e-5 * std::max(1.0, std::abs(want))) << what;
}

// The stream is a temporary, so it is closed and flushed at the end of the statement, and a reader
// may open the file right after the call. An existing file is replaced, which lets tests reuse one
// name for several texts.
void write_text(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p) << text;
}

}  // namespace

// The columns are file, mode, point count, xmin, step, xmax, chosen points, message and instrument
// text. An empty column leaves its check out, except that an empty message means the read must
// succeed.
TEST(DiffPatt, EveryFixtureOfTheTable) {
  std::ifstream in(data_dir + "/cases.tsv");
  ASSERT_TRUE(in) << data_dir;
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    auto f = split(line, '\t');
    // Columns up to f[8] are indexed below, so a short row has to stop the test here.
    ASSERT_GE(f.size(), 9u) << line;
    ++rows;
    const std::string file = data_dir + "/" + f[0];
    SCOPED_TRACE(f[0]);
    dp::diffraction_pattern pat;
    // An empty mode column exercises the call without a mode argument; it is not passed on as an
    // empty keyword.
    if (f[1].empty()) {
      dp::read_pattern_one(file, pat);
    } else {
      dp::read_pattern_one(file, pat, f[1]);
    }
    std::string msg = f[7];
    if (auto p = msg.find("@DIR@"); p != std::string::npos) msg.replace(p, 5, data_dir);
    if (!msg.empty()) {
      EXPECT_TRUE(dp::err_diffpatt);
      // A trailing star asks for a prefix match: a cell of "abc*" compares the first three
      // characters of the message and ignores the rest. The star itself is cut from both sides of
      // the comparison.
      if (msg.back() == '*') {
        EXPECT_EQ(dp::err_diffpatt_mess.substr(0, msg.size() - 1), msg.substr(0, msg.size() - 1));
      } else {
        EXPECT_EQ(dp::err_diffpatt_mess, msg);
      }
      // After a refused read the numeric and instrument columns are not looked at, so filling them
      // in on an error row checks nothing.
      continue;
    }
    // The error flag belongs to the module, not to the pattern, so this also requires that a good
    // read clears what a failing row before it left behind.
    ASSERT_FALSE(dp::err_diffpatt) << dp::err_diffpatt_mess;
    if (!f[2].empty()) {
      EXPECT_EQ(pat.npts, std::stoi(f[2]));
    }
    if (!f[3].empty()) expect_near(std::stod(f[3]), pat.xmin, "xmin");
    if (!f[4].empty()) expect_near(std::stod(f[4]), pat.step, "step");
    if (!f[5].empty()) expect_near(std::stod(f[5]), pat.xmax, "xmax");
    // Chosen points are written as index:y:sigma and joined by semicolons. "3:100:10;5:80:8" asks
    // for y(3) = 100 with sigma(3) = 10, and y(5) = 80 with sigma(5) = 8. Indices count from 1, as
    // the pattern's arrays do.
    if (!f[6].empty())
      for (const auto& p : split(f[6], ';')) {
        auto v = split(p, ':');
        const int i = std::stoi(v[0]);
        // This has to stop the test before y(i) and sigma(i) are indexed past the points that were
        // read.
        ASSERT_LE(i, pat.npts);
        expect_near(std::stod(v[1]), pat.y(i), "y(" + v[0] + ")");
        expect_near(std::stod(v[2]), pat.sigma(i), "sigma(" + v[0] + ")");
      }
    if (!f[8].empty()) {
      EXPECT_EQ(pat.instrument, f[8]);
    }
    // For free format and XYSIGMA the expected variable follows from the last x: above 180 it is
    // TOF, while 180 itself still counts as 2theta. Other modes are left out of this check, and so
    // are patterns without an allocated x.
    if (pat.npts >= 1 && pat.x_allocated && (f[1].empty() || f[1] == "XYSIGMA")) {
      EXPECT_EQ(pat.scattering_variable, pat.x(pat.npts) > 180.0f ? "TOF" : "2theta");
    }
  }
  // An empty or badly shortened table would let the loop pass without testing much, so a minimum
  // number of rows is demanded.
  EXPECT_GT(rows, 40);
}

// The count check agrees with the items themselves: blanks, tabs, commas and
// carriage returns separate, runs of them count once, and none at either end
// makes an item.
TEST(DiffPatt, HasItemsAgreesWithItemsOf) {
  // The richest text holds four items, so with n running from 0 to 5 each text is asked for at
  // least one count it meets and one it does not. "12.5,,100" has two items: n = 2 must be true
  // and n = 3 false.
  const std::string_view texts[] = {"", "   ", "12.5", "  12.5  ", "12.5 100", "12.5,,100", "12.5\t100\r",
                                    ",12.5,", " \t, \r", "1 2 3", "1,2\t3 4"};
  for (std::string_view t : texts)
    for (std::size_t n = 0; n <= 5; ++n)
      EXPECT_EQ(crystlib::diffraction_patterns_mod::detail::has_items(t, n),
                crystlib::diffraction_patterns_mod::detail::items_of(t).size() >= n)
          << "'" << t << "' n=" << n;
}

// The order of the reads matters: one pattern, and later q, is passed to several reads in turn, so
// the checks also show which fields a read overwrites and which survive a failure.
TEST(DiffPatt, DispatchTextsAndFlags) {
  dp::diffraction_pattern pat;
  dp::read_pattern_one(data_dir + "/free_tof.dat", pat);
  ASSERT_FALSE(dp::err_diffpatt) << dp::err_diffpatt_mess;
  EXPECT_EQ(pat.scattering_variable, "TOF");
  EXPECT_EQ(pat.radiation_kind, "unknown");
  EXPECT_TRUE(pat.constant_step);
  EXPECT_EQ(pat.filename, data_dir + "/free_tof.dat");

  // The mode is matched without regard to case. This read fails, yet the kind, variable and
  // instrument texts of its mode are already set in the pattern, unlike the failing XYSIGMA read
  // further down.
  dp::read_pattern_one(data_dir + "/gsas_short.gsa", pat, "gsas");
  EXPECT_TRUE(dp::err_diffpatt);
  EXPECT_EQ(pat.radiation_kind, "neutrons_tof");
  EXPECT_EQ(pat.scattering_variable, "TOF");
  // The text is the format's code right-aligned in three columns, then two blanks, a dash, a blank
  // and the mode as the caller typed it. Code 6 with "hres3" therefore starts with two blanks, and
  // lower case is kept.
  EXPECT_EQ(pat.instrument, " 12  - gsas");

  // A failed XY-sigma read keeps the texts it had.
  dp::diffraction_pattern q;
  // A marker value that no reader writes, so an overwritten text would show.
  q.instrument = "before";
  dp::read_pattern_one(data_dir + "/xys_one.dat", q, "XYSIGMA");
  EXPECT_TRUE(dp::err_diffpatt);
  EXPECT_EQ(q.instrument, "before");

  // Keyword compared as a whole word: SOCABIM2 is free format.
  dp::read_pattern_one(data_dir + "/uxd_tab.uxd", q, "SOCABIM2");
  EXPECT_TRUE(dp::err_diffpatt);

  dp::read_pattern_one(data_dir + "/code6.dat", q, "hres3");
  ASSERT_FALSE(dp::err_diffpatt) << dp::err_diffpatt_mess;
  EXPECT_EQ(q.instrument, "  6  - hres3");
  EXPECT_EQ(q.radiation_kind, "neutrons_cw");
  EXPECT_FLOAT_EQ(q.monitor, 1000.0f);

  // One temperature in the heading is expected in both the sample and the setpoint field.
  dp::read_pattern_one(data_dir + "/xys_inter.dat", q, "XYSIGMA");
  ASSERT_FALSE(dp::err_diffpatt);
  EXPECT_TRUE(q.constant_step);
  EXPECT_FLOAT_EQ(q.sample_temperature, 295.5f);
  EXPECT_FLOAT_EQ(q.setpoint_temperature, 295.5f);
  EXPECT_NEAR(q.x(50), 10.98f, 1e-5);

  dp::read_pattern_one(data_dir + "/pan.csv", q, "PANALYTICAL");
  ASSERT_FALSE(dp::err_diffpatt);
  // The leading comma belongs to the expected title, so a reader that trimmed it would fail here.
  EXPECT_EQ(q.title, ",Sample A");
  EXPECT_FLOAT_EQ(q.lambda1, 1.54060f);
  EXPECT_FLOAT_EQ(q.lambda2, 1.54443f);
  EXPECT_FLOAT_EQ(q.lambda_ratio, 0.5f);
  EXPECT_FLOAT_EQ(q.x(2), 10.02f);

  // Every keyword of the table is at most 6 characters and selects its code.
  for (const auto& k : dp::instrument_keywords) EXPECT_LE(std::string(k.keyword).size(), 6u) << k.keyword;
}

TEST(DiffPatt, AllocationAndPurge) {
  dp::diffraction_pattern pat;
  dp::init_err_diffpatt();
  // A dimension of zero is refused through the module's flag and message, and the record stays
  // unallocated.
  dp::allocate_diffraction_pattern(pat, 0);
  EXPECT_TRUE(dp::err_diffpatt);
  EXPECT_EQ(dp::err_diffpatt_mess, " Attempt to allocate Diffraction_Pattern with 0-dimension");
  EXPECT_FALSE(pat.x_allocated);
  // Clears the flag set by the refusal, so that the later ASSERT speaks for the two valid
  // allocations.
  dp::init_err_diffpatt();
  dp::allocate_diffraction_pattern(pat, 5);
  pat.y(3) = 7.0f;
  // Allocating a record that already holds five points must replace its arrays, not extend them:
  // the 7 put in y(3) has to be gone, and all nine points start with y = 0 and istat = 1.
  dp::allocate_diffraction_pattern(pat, 9);
  ASSERT_FALSE(dp::err_diffpatt);
  EXPECT_EQ(pat.y.size(), 9u);
  EXPECT_EQ(pat.istat.size(), 9u);
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(pat.y(i), 0.0f);
    EXPECT_EQ(pat.istat(i), 1);
  }
  // The purge keyword is also accepted in lower case. This one drops the calculated, background
  // and status arrays together with their has_ flags and keeps sigma.
  dp::purge_diffraction_pattern(pat, "datas");
  EXPECT_TRUE(pat.sigma_allocated);
  EXPECT_FALSE(pat.ycalc_allocated || pat.bgr_allocated || pat.istat_allocated);
  EXPECT_FALSE(pat.has_ycalc || pat.has_bgr);
  dp::purge_diffraction_pattern(pat, "DATA2");
  EXPECT_TRUE(pat.sigma_allocated);
  // PRF goes further and drops sigma, leaving x and y. It runs twice because purging arrays that
  // are already gone must do no harm.
  dp::purge_diffraction_pattern(pat, "PRF");
  dp::purge_diffraction_pattern(pat, "PRF");
  EXPECT_FALSE(pat.sigma_allocated);
  EXPECT_TRUE(pat.x_allocated && pat.y_allocated);
}

TEST(DiffPatt, MultiBankTimeOfFlight) {
  const auto dir = test_temp_path("diffpatt_mb");
  std::filesystem::create_directories(dir);
  // Bank 1 runs from x = 1000 in steps of 10 with y from 50 and a deviation of 0; bank 2 runs from
  // 2000 in steps of 20 with y from 0 and a deviation of 2. The fac_y line sets the intensity
  // factor to 1. The second point of bank 2 then has sigma = (2 * 1)^2 = 4, so sigma holds a
  // variance.
  std::string text = "two banks\nfac_y 1\nBANK 1\n";
  for (int k = 0; k < 100; ++k) text += std::to_string(1000 + 10 * k) + " " + std::to_string(50 + k) + " 0\n";
  text += "BANK 2\n";
  for (int k = 0; k < 100; ++k) text += std::to_string(2000 + 20 * k) + " " + std::to_string(k) + " 2\n";
  write_text(dir / "mb.dat", text);
  // Three patterns are allocated for a file of two banks, so the later request for three fails on
  // the file's content and not on the size of the array.
  crystlib::farray<dp::diffraction_pattern, 1> pats(3);
  dp::read_pattern_mult((dir / "mb.dat").string(), pats, 2, "mbtof");
  ASSERT_FALSE(dp::err_diffpatt) << dp::err_diffpatt_mess;
  EXPECT_EQ(pats(1).npts, 100);
  EXPECT_EQ(pats(2).npts, 100);
  EXPECT_FLOAT_EQ(pats(1).y(1), 50.0f);
  EXPECT_FLOAT_EQ(pats(1).sigma(1), 50.0f);  // no deviations in bank 1: sigma = y
  EXPECT_FLOAT_EQ(pats(2).xmin, 2000.0f);
  EXPECT_FLOAT_EQ(pats(2).y(1), 0.1f);  // intensity 0 raised, sigma = factor
  EXPECT_FLOAT_EQ(pats(2).sigma(1), 1.0f);
  EXPECT_FLOAT_EQ(pats(2).sigma(2), 4.0f);
  EXPECT_FLOAT_EQ(pats(2).step, 20.0f);
  EXPECT_EQ(pats(2).title, "two banks");
  EXPECT_EQ(pats(1).instrument, " 14  - mbtof");
  EXPECT_EQ(pats(1).scattering_variable, "TOF");

  dp::read_pattern_mult((dir / "mb.dat").string(), pats, 3, "MBTOF");
  EXPECT_TRUE(dp::err_diffpatt);
  EXPECT_EQ(dp::err_diffpatt_mess, " Error in Intensity file, wrong number of patterns !");
  dp::read_pattern_mult((dir / "mb.dat").string(), pats, 1, "OTHER");
  EXPECT_EQ(dp::err_diffpatt_mess, "Invalid Mode");

  // The default factor 1000, RALF binning, a blank line ending the points.
  write_text(dir / "ralf.dat", "t\nBANK 1 RALF\n100 1 0.001\n110 1 0.001\n130 1 0.001\n\n9 9 9\nBANK 2\n5 5 5\n6 5 5\n");
  dp::read_pattern_mult((dir / "ralf.dat").string(), pats, 2, "MBTOF");
  ASSERT_FALSE(dp::err_diffpatt) << dp::err_diffpatt_mess;
  // Under RALF the three x values act as bin edges, so they give two points, with each intensity
  // divided by the distance to the next x: 10, then 20. The "9 9 9" line after the blank line must
  // not be counted.
  EXPECT_EQ(pats(1).npts, 2);
  EXPECT_FLOAT_EQ(pats(1).y(1), 100.0f);  // 1000 / 10
  EXPECT_FLOAT_EQ(pats(1).y(2), 50.0f);   // 1000 / 20
  EXPECT_FLOAT_EQ(pats(1).sigma(1), 1.0f / 100.0f);  // 1.0 * 1000^2 / 10^2 ... (1000*0.001)^2=1 / 100

  // Successive GSAS banks.
  std::string g = "gsas two banks\n";
  for (int b = 1; b <= 2; ++b) {
    // The bank header states 10 points on one record, with the start and step in hundredths of a
    // degree: bank 2 starts at 2000, which must read back as 20.0.
    g += "BANK " + std::to_string(b) + " 10 1 CONST " + std::to_string(1000 * b) + " 5 0 0 STD\n";
    // Each point takes eight characters, a two-column counter and a six-column intensity, so ten
    // of them fill one 80-column record. Changing the number of blanks would shift all the fields
    // after it.
    for (int k = 0; k < 10; ++k) g += " 1" + std::string(5, ' ') + std::to_string(b);
    g += "\n";
  }
  write_text(dir / "two.gsa", g);
  dp::read_pattern_mult((dir / "two.gsa").string(), pats, 2, "GSAS");
  ASSERT_FALSE(dp::err_diffpatt) << dp::err_diffpatt_mess;
  EXPECT_FLOAT_EQ(pats(2).xmin, 20.0f);
  EXPECT_FLOAT_EQ(pats(2).y(10), 2.0f);
  dp::read_pattern_mult((dir / "two.gsa").string(), pats, 3, "GSAS");
  EXPECT_TRUE(dp::err_diffpatt);
}

TEST(DiffPatt, Background) {
  const auto dir = test_temp_path("diffpatt_bg");
  std::filesystem::create_directories(dir);
  dp::diffraction_pattern pat;
  dp::allocate_diffraction_pattern(pat, 110);
  pat.xmin = 10.0f;
  pat.step = 1.0f;
  pat.constant_step = true;
  // x equals 9 + i, so the grid runs from 10 to 119 and reaches past both ends of the background
  // points at 20 and 100. Index 41 is x = 50 and index 91 is x = 100.
  for (int i = 1; i <= 110; ++i) pat.x(i) = 9.0f + static_cast<float>(i);
  pat.xmax = pat.x(110);
  write_text(dir / "bg.int", "! header 1\n! header 2\n20 100\n60 120\n100 110\n");
  dp::read_background_file((dir / "bg.int").string(), "int", pat);
  ASSERT_FALSE(dp::err_diffpatt) << dp::err_diffpatt_mess;
  for (int i = 1; i <= 110; ++i) {
    const float x = pat.x(i);
    // Straight lines join the background points: (120 - 100) / 40 = 0.5 per unit from 20 to 60,
    // then (110 - 120) / 40 = -0.25 up to 100. Outside the points the nearest one's value is held,
    // so x = 10 gives 100 and x = 119 gives 110.
    const float want = x <= 20 ? 100.0f : x <= 60 ? 100.0f + (x - 20) * 0.5f : x <= 100 ? 120.0f - (x - 60) * 0.25f : 110.0f;
    EXPECT_NEAR(pat.bgr(i), want, 1e-4) << x;
  }
  // The first number of each line is a polynomial coefficient. The expected values fit 10 + 5 * (x
  // / 50 - 1), which is 10 at x = 50 and 15 at x = 100.
  write_text(dir / "bg.pol", "h1\nh2\n10 0\n5 0\n");
  dp::read_background_file((dir / "bg.pol").string(), "POL", pat);
  ASSERT_FALSE(dp::err_diffpatt);
  EXPECT_NEAR(pat.bgr(41), 10.0f, 1e-5);  // x = 50
  EXPECT_NEAR(pat.bgr(91), 15.0f, 1e-5);  // x = 100
  // An unknown mode must leave the background as the last good read made it, so one value is
  // remembered for comparison.
  const float before = pat.bgr(5);
  dp::read_background_file((dir / "bg.pol").string(), "ABC", pat);
  EXPECT_EQ(dp::err_diffpatt_mess, " Not a valid mode");
  EXPECT_EQ(pat.bgr(5), before);
  // Two points closer than 1.0E-4: a flat segment at the first one's value.
  write_text(dir / "bg2.int", "! h\n! h\n10 50\n30 70\n30.00005 90\n200 90\n");
  dp::read_background_file((dir / "bg2.int").string(), "INT", pat);
  ASSERT_FALSE(dp::err_diffpatt);
  EXPECT_NEAR(pat.bgr(21), 70.0f, 1e-3);  // x = 30
  // Header lines without "!" are counted: only the points read are used.
  write_text(dir / "bg3.int", "h\nh\n10 5\n200 5\n");
  dp::read_background_file((dir / "bg3.int").string(), "INT", pat);
  ASSERT_FALSE(dp::err_diffpatt);
  EXPECT_FLOAT_EQ(pat.bgr(50), 5.0f);
  write_text(dir / "bad.int", "! h\n! h\n10 x\n");
  dp::read_background_file((dir / "bad.int").string(), "INT", pat);
  EXPECT_EQ(dp::err_diffpatt_mess, " Error reading background file!");
  dp::read_background_file((dir / "none.int").string(), "INT", pat);
  // The module's message holds 150 characters (a deep folder is cut).
  EXPECT_EQ(dp::err_diffpatt_mess, (" The file " + (dir / "none.int").string() + " doesn't exist").substr(0, 150));
}

TEST(DiffPatt, ExamplePattern) {
  dp::diffraction_pattern pat;
  dp::read_pattern_one(std::string(TEST_DATA_DIR) + "/../../examples/sic_zn/sic_zn.dat", pat, "XYSIGMA");
  ASSERT_FALSE(dp::err_diffpatt) << dp::err_diffpatt_mess;
  // 4001 points from 20 to 100 are 4000 steps of 0.02.
  EXPECT_EQ(pat.npts, 4001);
  EXPECT_NEAR(pat.xmin, 20.0f, 1e-4);
  EXPECT_NEAR(pat.xmax, 100.0f, 1e-3);
}

// The columns xylib's xyconv wrote for the fixtures both read
// (scripts/gen_diffpatt_xylib.py): x and y agree to 1e-5 relative.
TEST(DiffPatt, AgreesWithXylib) {
  std::ifstream in(data_dir + "/xylib/xylib.tsv");
  ASSERT_TRUE(in);
  std::string line;
  int files = 0;
  while (std::getline(in, line)) {
    auto f = split(line, '\t');
    // Passes over blank or short lines; the first two fields are the fixture's name and the mode
    // to read it with.
    if (f.size() < 3) continue;
    SCOPED_TRACE(f[0]);
    dp::diffraction_pattern pat;
    dp::read_pattern_one(data_dir + "/" + f[0], pat, f[1]);
    ASSERT_FALSE(dp::err_diffpatt) << dp::err_diffpatt_mess;
    std::ifstream cols(data_dir + "/xylib/" + f[0] + ".xy");
    std::string row;
    int i = 0;
    while (std::getline(cols, row)) {
      auto v = split(row, '\t');
      ++i;
      ASSERT_LE(i, pat.npts);
      expect_near(std::stod(v[0]), pat.x(i), "x");
      expect_near(std::stod(v[1]), pat.y(i), "y");
    }
    // The loop stops if xylib has more points than the pattern; this catches the opposite case,
    // where the pattern has points xylib did not write.
    EXPECT_EQ(i, pat.npts);
    ++files;
  }
  EXPECT_EQ(files, 5);
}

// The five heading lines after "XYDATA" are kept; when the last of them
// read as points of the data the read says so in its warning, naming the
// file and the first such line. xylib's text reader reads every point of
// the fixture.
TEST(DiffPatt, XydataHeadingThatTakesInPointsIsReported) {
  const std::string fixture = std::string(TEST_DATA_DIR) + "/plotter/xydata_one_comment.xy";
  dp::diffraction_pattern pat;
  dp::read_pattern_one(fixture, pat, "XYSIGMA");
  ASSERT_FALSE(dp::err_diffpatt) << dp::err_diffpatt_mess;
  EXPECT_EQ(dp::warn_diffpatt_mess,
            "6 lines of " + fixture + " were taken as its heading, but line 3 reads as a data point");
  std::ifstream ref(fixture + ".xyconv");
  std::vector<std::pair<double, double>> points;
  for (std::string row; std::getline(ref, row);)
    if (!row.empty() && row[0] != '#') {
      auto v = split(row, '\t');
      points.emplace_back(std::stod(v[0]), std::stod(v[1]));
    }
  ASSERT_EQ(points.size(), 12u);
  ASSERT_EQ(pat.npts, 8);
  for (int i = 1; i <= 8; ++i) {
    // The pattern's first point is the fifth of the reference: i = 1 takes points[4], because i
    // counts from 1, points from 0, and four points went into the heading.
    expect_near(points[static_cast<std::size_t>(i + 3)].first, pat.x(i), "x");
    expect_near(points[static_cast<std::size_t>(i + 3)].second, pat.y(i), "y");
  }

  const auto dir = test_temp_path("diffpatt_xydata_heading");
  std::filesystem::create_directories(dir);
  std::string points12;
  for (int i = 0; i < 12; ++i) points12 += std::to_string(20 + i) + " " + std::to_string(100 + i) + " 10\n";
  struct row {
    const char* what;
    std::string text;
    int npts;
    const char* notice;  // nullptr: no warning
  } rows[] = {
      {"full heading", "XYDATA\nINTER 1.0 1.0 0 0\nTEMP 295\na\nb\nc\n" + points12, 12, nullptr},
      {"two points in it", "XYDATA\ntitle\n! note\nc\n5 50 7\n6 60 7\n" + points12, 12,
       "6 lines of <f> were taken as its heading, but line 5 reads as a data point"},
      {"two-number lines over three columns", "XYDATA\ntitle\nb\nc\n5 50\n6 60\n" + points12, 12,
       nullptr},
      {"a point before a text line", "XYDATA\ntitle\n5 50 7\nc\nd\ne\n" + points12, 12, nullptr},
      {"no keyword", "5 50 7\n" + points12, 13, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const auto f = dir / "h.dat";
    write_text(f, r.text);
    dp::diffraction_pattern q;
    dp::read_pattern_one(f.string(), q, "XYSIGMA");
    ASSERT_FALSE(dp::err_diffpatt) << dp::err_diffpatt_mess;
    EXPECT_EQ(q.npts, r.npts);
    std::string want = r.notice ? r.notice : "";
    // The expected text holds <f> where the path goes, since the temporary folder is known only at
    // run time.
    if (r.notice) want.replace(want.find("<f>"), 3, f.string());
    EXPECT_EQ(dp::warn_diffpatt_mess, want);
  }
  // The next read starts without the warning.
  dp::read_pattern_one(data_dir + "/xys_inter.dat", pat, "XYSIGMA");
  EXPECT_TRUE(dp::warn_diffpatt_mess.empty());
}

// Counts a header claims beyond what the file can hold are refused before
// anything is allocated, and every fixture cut short reads to a message or
// to a pattern within its arrays.
// A free-format file's BANK line gives the count of points: a count that
// cannot stand (at most 10, down to the 32-bit minimum, whose "count - 1"
// overflows) is refused with the reader's message; 11 points read.
TEST(DiffPatt, FreeFormatBankCounts) {
  const auto dir = test_temp_path("diffpatt_bank_count");
  std::filesystem::create_directories(dir);
  const std::string data = "1 2 3 4 5 6 7 8 9 10 11 12\n";
  for (const char* count : {"-2147483648", "-1", "0", "10", "11"}) {
    SCOPED_TRACE(count);
    char head[128];
    // The count is padded to 11 columns, exactly the width of -2147483648, and 27 blanks follow
    // the 12. The start and step thus stay in the same columns whichever count is written.
    std::snprintf(head, sizeof head, "BANK    1  %-11s 12%27s5.0000      0.2500\n", count, "");
    write_text(dir / "b.dat", head + data);
    dp::diffraction_pattern pat;
    dp::read_pattern_one((dir / "b.dat").string(), pat, "DEFAULT");
    if (std::string(count) == "11") {
      ASSERT_FALSE(dp::err_diffpatt) << dp::err_diffpatt_mess;
      EXPECT_EQ(pat.npts, 11);
      // Eleven points span ten steps: 5 + 10 * 0.25 = 7.5.
      EXPECT_FLOAT_EQ(pat.xmax, 5.0f + 10 * 0.25f);
    } else {
      EXPECT_TRUE(dp::err_diffpatt);
      EXPECT_EQ(dp::err_diffpatt_mess, " Error in Intensity file, check your instr parameter!");
    }
  }
}

TEST(DiffPatt, HugeCountsAndTruncatedFiles) {
  const auto dir = test_temp_path("diffpatt_bad");
  std::filesystem::create_directories(dir);
  struct claim {
    const char* file;
    const char* mode;
    const char* text;
  };
  // Each text announces about a thousand million points over a few bytes of data. Some state the
  // count outright; the others imply it through the range and step, as 1000 / 0.000001 does.
  const claim claims[] = {
      {"h.csv", "PANALYTICAL", "No. of points,1000000000\n[Scan points]\nA,I\n1,2\n"},
      {"h.uxd", "SOCABIM", "_STEPCOUNT=1000000000\n_COUNTS\n1 2 3\n"},
      {"h.jcp", "PANALYTICAL", "t\n## NPOINTS= 1000000000\n## XYDATA= X++<Y..Y>\n1 2\n"},
      {"h.udf", "PANALYTICAL", "t\nDataAngleRange, 0.0, 1000.0,/\nScanStepSize, 0.000001,/\nRawScan\n1\n"},
      {"h.dat", "TIMEVARIABLE", "t\n2\n3\n4\n0 0.000001 1000\n  1.0     10.\n"},
      {"h1.dat", "OLDTA", "0 0.000001 1000\n 1   10.\n"},
      {"h4.dat", "ALTSIG", "0 0.000001 1000\n 1   10.\n"},
      {"h8.dat", "CSIG", "t\nt\n0 0.000001 1000\n 1   10.\n"},
  };
  for (const auto& c : claims) {
    SCOPED_TRACE(c.file);
    write_text(dir / c.file, c.text);
    dp::diffraction_pattern pat;
    dp::read_pattern_one((dir / c.file).string(), pat, c.mode);
    EXPECT_TRUE(dp::err_diffpatt);
    EXPECT_NE(dp::err_diffpatt_mess.find("is more than the file can hold"), std::string::npos)
        << dp::err_diffpatt_mess;
    // The message alone would not show when the count was checked; an unallocated y shows that the
    // refusal came before any memory was asked for.
    EXPECT_FALSE(pat.y_allocated);
  }
  // Every fixture cut at a third and at two thirds of its length.
  std::ifstream in(data_dir + "/cases.tsv");
  std::string line;
  while (std::getline(in, line)) {
    auto f = split(line, '\t');
    if (f.size() < 2) continue;
    std::ifstream src(data_dir + "/" + f[0], std::ios::binary);
    // The table may name files that cannot be opened, for rows that expect a message; there is
    // nothing to cut in those.
    if (!src) continue;
    std::ostringstream all;
    all << src.rdbuf();
    const std::string text = all.str();
    // The cuts fall at byte offsets, wherever that lands: a file of 900 bytes is tried with its
    // first 300 and its first 600, so a line or a number may be split in two.
    for (std::size_t cut : {text.size() / 3, 2 * text.size() / 3}) {
      SCOPED_TRACE(f[0] + " cut at " + std::to_string(cut));
      const auto p = dir / f[0];
      write_text(p, text.substr(0, cut));
      dp::diffraction_pattern pat;
      dp::read_pattern_one(p.string(), pat, f[1].empty() ? "DEFAULT" : f[1]);
      // Either outcome is accepted, since a shortened file can still be a valid shorter one. What
      // must hold is that a refusal carries a message and that an accepted pattern has at least
      // one point and no more than its y array holds.
      if (dp::err_diffpatt) {
        EXPECT_FALSE(dp::err_diffpatt_mess.empty());
      } else {
        ASSERT_TRUE(pat.y_allocated);
        EXPECT_GE(pat.npts, 1);
        EXPECT_LE(pat.npts, static_cast<int>(pat.y.size()));
      }
    }
  }
}
