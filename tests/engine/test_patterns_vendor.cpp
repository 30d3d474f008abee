// Observed patterns in the formats another program also reads: the points of
// each fixture under tests/data/engine/patterns/ agree with the points
// Debian's xylib (xyconv) read from the same file (scripts/
// gen_pattern_fixtures.py); then the vendor files' own rules: PANalytical
// csv, udf, xrdml and jcp, and Socabim UXD.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "test_patterns_support.h"

namespace {

using namespace patterns_test;
namespace ff = crystlib::fortran_format;
namespace fs = std::filesystem;

// TEST_DATA_DIR is a macro that must be defined at compile time; the fixtures are read from the
// data directory it names, not from the working directory.
fs::path fixture(const std::string& name) { return fs::path(TEST_DATA_DIR) / "engine" / "patterns" / name; }

// Turns a stored float into text with six decimals, so it can be compared with the reference
// columns as strings. 10.01f holds about 10.0100002 and still gives "10.010000". The buffer is
// large enough for every finite float: the longest takes a sign, 39 digits, the point and six
// decimals, 47 characters and the terminator.
std::string six_decimals(float v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6f", static_cast<double>(v));
  return b;
}

// The rows of an xyconv output that have an x.
std::vector<std::vector<std::string>> reference_rows(const fs::path& p) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& line : read_lines(p)) {
    // A line of blanks alone passes this test, but it yields no columns and is dropped further
    // down.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::vector<std::string> cols;
    for (std::string c; in >> c;) cols.push_back(c);
    // A row whose x is the exact text "nan" is left out, so that row k of the result stays paired
    // with point k of the pattern.
    if (!cols.empty() && cols[0] != "nan") rows.push_back(cols);
  }
  return rows;
}

// Reads the fixtures through read_pattern and compares them with the xyconv output kept beside
// them. The reference name is the whole file name plus ".xy": scan.udf is checked against
// scan.udf.xy, and xysigma.xy against xysigma.xy.xy.
TEST(PatternXylib, EveryFixtureReadsThePointsXylibReads) {
  struct row {
    const char* stem;
    const char* ext;
    int code;
    // True where the reference has a third column holding the standard deviation; c[2] is read
    // only then.
    bool sigma;
  } rows[] = {
      {"free_format", ".dat", 0, false}, {"counts", ".uxd", 9, false}, {"cps", ".uxd", 9, false},
      {"scan", ".udf", 13, false},       {"scan", ".xrdml", 13, false}, {"scan", ".csv", 13, false},
      {"xysigma", ".xy", 10, true},
  };
  for (const auto& rw : rows) {
    pattern_scratch s("xylib");
    const std::string name = std::string(rw.stem) + rw.ext;
    // The path goes in without its extension, which is passed apart. Three rows share the stem
    // "scan" and the code 13, so the extension alone tells those files apart.
    name_pattern(1, fixture(rw.stem).string(), rw.ext, rw.code);
    auto r = read_pattern(1);
    ASSERT_EQ(r.stop, "") << name;
    auto ref = reference_rows(fixture(name + ".xy"));
    // The counts must agree before the loop, since the point number indexes ref. A failed ASSERT
    // also leaves the test, so the fixtures after it are not tried.
    ASSERT_EQ(tp::NPTS(1), static_cast<int>(ref.size())) << name;
    for (int i = 1; i <= tp::NPTS(1); ++i) {
      // The pattern arrays count from 1 and the rows from 0: point 1 is ref[0].
      const auto& c = ref[static_cast<std::size_t>(i - 1)];
      EXPECT_EQ(six_decimals(tp::TXV(i, 1)), c[0]) << name << " point " << i;
      EXPECT_EQ(six_decimals(tp::Y(i, 1)), c[1]) << name << " point " << i;
      if (rw.sigma) {
        const float sg = std::stof(c[2]);
        // An exact comparison, unlike the text ones above: the stored variance must be the float
        // square of the deviation read as a float, with no rounding allowed between them.
        EXPECT_EQ(tp::VAR(i, 1), sg * sg) << name << " point " << i;
      }
    }
  }
}

TEST(PatternXylib, VariancesOfTheFixturesFollowTheirFormat) {
  {
    pattern_scratch s("xylib_cps");
    name_pattern(1, fixture("cps").string(), ".uxd", 9);
    ASSERT_EQ(read_pattern(1).stop, "");
    // Counts per second with a step time of 2 s: the variance is Y/2, and
    // 1.0 for a zero count.
    EXPECT_FLOAT_EQ(tp::VAR(1, 1), tp::Y(1, 1) / 2.0f);
    EXPECT_FLOAT_EQ(tp::Y(4, 1), 0.0f);
    EXPECT_FLOAT_EQ(tp::VAR(4, 1), 1.0f);
  }
  {
    pattern_scratch s("xylib_xrdml");
    name_pattern(1, fixture("scan").string(), ".xrdml", 13);
    ASSERT_EQ(read_pattern(1).stop, "");
    EXPECT_FLOAT_EQ(tp::VAR(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(tp::VAR(2, 1), tp::Y(2, 1));
    // The x values here come from a start, an end and a number of intensities, so the step is
    // constant and the flag is 1. The csv and jcp tests expect 0.
    EXPECT_EQ(tp::ICONSTEP(1), 1);
    EXPECT_FLOAT_EQ(tp::STEP(1), 0.25f);
  }
}

// ---------------------------------------------------------------- csv

const char* const csv_head =
    "[Measurement conditions]\nTitle 1,Sample B\nK-Alpha1 wavelength,1.54060\nData angle range,10.0100,10.0400\n"
    "Scan step size,0.0100\nNo. of points,4\n[Scan points]\nAngle,Intensity\n";

TEST(PatternVendor, CsvPointsTitleAndEndOfData) {
  pattern_scratch s("csv");
  // The rows separate x and intensity in three ways: a comma, a comma between blanks, and a blank
  // alone. The third row has a zero intensity, for which the variance is expected to be 1.0 and
  // not the count itself.
  auto r = read_text(std::string(csv_head) + "10.01,150\n10.02 , 160\n10.03 0.0\n10.04,170\n", 13, ".csv");
  ASSERT_EQ(r.stop, "");
  EXPECT_EQ(tp::NPTS(1), 4);
  EXPECT_EQ(tp::ICONSTEP(1), 0);
  EXPECT_FLOAT_EQ(tp::TXV(1, 1), 10.01f);
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 150.0f);
  EXPECT_FLOAT_EQ(tp::VAR(1, 1), 150.0f);
  EXPECT_FLOAT_EQ(tp::TXV(3, 1), 10.03f);
  EXPECT_FLOAT_EQ(tp::Y(3, 1), 0.0f);
  EXPECT_FLOAT_EQ(tp::VAR(3, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::THMIN(1), 10.01f);
  EXPECT_FLOAT_EQ(tp::STEP(1), 0.01f);
  auto l = s.listing();
  // The title is what follows the keyword "Title 1" in the heading, so the comma of the csv line
  // stays in front of it.
  EXPECT_TRUE(has_line(l, " -> Title of data file: ,Sample B"));
  EXPECT_TRUE(has_line(l, " -> K-Alpha1 wavelength:    1.54060"));
  EXPECT_TRUE(has_line(l, "      Extension:  .csv  "));

  pattern_scratch s2("csv_cut");
  // A line that cannot be read ends the data and is not a point.
  ASSERT_EQ(read_text(std::string(csv_head) + "10.01,150\n10.02,160\n10.03,170\nend of data\n", 13, ".csv").stop,
            "");
  // The heading declares four points, but only the three that were read are counted.
  EXPECT_EQ(tp::NPTS(1), 3);

  pattern_scratch s3("csv_nostep");
  // Clears the step first, so that a value held from before cannot stand in for the one the
  // heading lacks.
  tp::STEP(1) = 0.0f;
  ASSERT_EQ(read_text("[Scan points]\nAngle,Intensity\n10.0,1\n10.5,2\n11.5,3\n", 13, ".csv").stop,
            " No observed points in the intensity file");
  pattern_scratch s4("csv_nostep2");
  tp::STEP(1) = 0.0f;
  // This text differs from the refused one just above only by its "No. of points" line. Without a
  // step size, that declared count is what lets the same three points be read.
  ASSERT_EQ(read_text("No. of points,3\n[Scan points]\nAngle,Intensity\n10.0,1\n10.5,2\n11.5,3\n", 13, ".csv").stop,
            "");
  // The x values 10.0, 10.5 and 11.5 give (11.5 - 10.0) / 2 = 0.75, which is neither of the two
  // real steps.
  EXPECT_FLOAT_EQ(tp::STEP(1), 0.75f);  // no step in the heading: the mean step
}

TEST(PatternVendor, CsvRefusals) {
  expect_refusals({
      {"no [Scan points]", "Title 1,x\nNo. of points,4\n", " Program interrupted",
       " Error reading a profile CSV-DATA file: end of file!"},
      {"end after the titles", std::string(csv_head), " No observed points in the intensity file", ""},
      {"x going back", std::string(csv_head) + "10.01,1\n10.03,1\n10.02,1\n10.04,1\n",
       " The x values of the intensity file do not increase", "line 11"},
      {"more points than the arrays", "No. of points,5000\n[Scan points]\nA,I\n", " Too many points", ""},
      // A line that does not read as a point with points after it: those
      // points would be lost unseen (a closing text line is not refused).
      {"a bad line among the points", std::string(csv_head) + "10.01,150\n10.02,1x60\n10.03,170\n10.04,180\n",
       " Program interrupted", "a data line does not read as a point: 10.02,1x60"},
      {"the bad line named", std::string(csv_head) + "10.01,150\n10.02,160\n\n10.03;170\n10.04,180\n",
       " Program interrupted", "pat.CSV, line 12"},
  }, 13, ".CSV", 1000);
}

// ---------------------------------------------------------------- udf

std::string udf_file(const std::string& range_and_step, int npts) {
  // The caller passes the range and step lines as one text, because their order matters to the
  // reader and one test swaps them.
  std::string d = "SampleIdent,Sample5 ,/\nLabdaAlpha1, 1.54056 ,/\n" + range_and_step + "RawScan\n";
  for (int i = 0; i < npts; i += 8) {
    // The last record may be short: 3501 points make 437 records of eight and one of five.
    const int k = std::min(8, npts - i);
    std::vector<ff::out_item> items;
    // The intensity equals the point's own number, so a lost or shifted value shows at once as
    // Y(i) differing from i.
    for (int j = 0; j < k; ++j) items.emplace_back(static_cast<float>(i + j + 1));
    // The colon ends the format once the items run out, so no comma follows the last value; the
    // slash added after it closes the record.
    d += ff::write("(" + std::to_string(k) + "(f8.0,:,','))", items) + "/\n";
  }
  return d;
}

TEST(PatternVendor, UdfPointsFromTheRangeAndTheStep) {
  {
    pattern_scratch s("udf", 1, 4000);
    // The file states no number of points. It follows from the range and the step: (80 - 10) /
    // 0.020 + 1 = 3501.
    ASSERT_EQ(read_text(udf_file("DataAngleRange, 10.0000, 80.0000,/\nScanStepSize, 0.020,/\n", 3501), 13, ".udf")
                  .stop,
              "");
    EXPECT_EQ(tp::NPTS(1), 3501);
    // Point 3496 is the last of the full records and 3501 the last of the short one, so both kinds
    // of record end are checked.
    EXPECT_FLOAT_EQ(tp::Y(3496, 1), 3496.0f);
    EXPECT_FLOAT_EQ(tp::Y(3501, 1), 3501.0f);
    EXPECT_FLOAT_EQ(tp::TXV(3501, 1), 10.0f + 3500.0f * 0.02f);
    EXPECT_TRUE(has_line(s.listing(), " -> No. of points:  3501"));
  }
  {
    // A step line before the range line counts the points from the range
    // the pattern held before.
    pattern_scratch s("udf_order");
    // The held range gives (1 - 0) / 0.250 + 1 = 5 points, as many as the file has. The file's own
    // range would ask for (80 - 10) / 0.250 + 1 = 281. The range line is still taken afterwards,
    // hence THMIN of 10.
    tp::THMIN(1) = 0.0f;
    tp::THMAX(1) = 1.0f;
    ASSERT_EQ(read_text(udf_file("ScanStepSize, 0.250,/\nDataAngleRange, 10.0000, 80.0000,/\n", 5), 13, ".UDF")
                  .stop,
              "");
    EXPECT_EQ(tp::NPTS(1), 5);
    EXPECT_FLOAT_EQ(tp::THMIN(1), 10.0f);
  }
  {
    pattern_scratch s("udf_eof");
    // The text ends before a RawScan line, so the search for the data meets the end of the file.
    auto r = read_text("SampleIdent,x ,/\n", 13, ".udf");
    EXPECT_EQ(r.stop, " Program interrupted");
    EXPECT_TRUE(has_line(r.console, " Error reading a profile UDF-DATA file: end of file!"));
  }
}

// ---------------------------------------------------------------- xrdml

std::string xrdml_file(const std::string& intensities, const char* start = "<startPosition>20</startPosition>") {
  // The intensities come with their tags from the caller, and the start line can be replaced, so a
  // test can leave out or spoil one element while the rest stays valid. The end is fixed at 21.0.
  return std::string("<xrdMeasurement>\n<positions axis=\"2Theta\" unit=\"deg\">\n") + start +
         "\n<endPosition>21.0</endPosition>\n</positions>\n" + intensities + "\n</xrdMeasurement>\n";
}

TEST(PatternVendor, XrdmlCountsTheIntensitiesForTheStep) {
  {
    pattern_scratch s("xrdml");
    ASSERT_EQ(read_text(xrdml_file("<intensities unit=\"counts\">   12     15   20  </intensities>"), 13, ".xrdml")
                  .stop,
              "");
    EXPECT_EQ(tp::NPTS(1), 3);
    // The step is the range over the intervals: (21.0 - 20) / (3 - 1) = 0.5. Several blanks
    // between two intensities separate them only once, or the count and the step would be wrong.
    EXPECT_FLOAT_EQ(tp::STEP(1), 0.5f);
    EXPECT_FLOAT_EQ(tp::Y(3, 1), 20.0f);
    EXPECT_FLOAT_EQ(tp::TXV(3, 1), 21.0f);
  }
  {
    // Intensities running over several lines are read up to the closing tag.
    pattern_scratch s("xrdml_lines");
    // The values start on the line of the opening tag and end on that of the closing one. Five of
    // them give 1 / 4 = 0.25. The upper-case extension leads to the same reader.
    ASSERT_EQ(read_text(xrdml_file("<intensities unit=\"counts\">1 2\n3 4\n5</intensities>"), 13, ".XRDML").stop, "");
    EXPECT_EQ(tp::NPTS(1), 5);
    EXPECT_FLOAT_EQ(tp::STEP(1), 0.25f);
  }
  // A single intensity leaves no interval to divide the range by. The rows without a tag show the
  // order of the search: positions, start, end, intensities; "no start" lacks the end as well, yet
  // the start is the one named. In the last row the step would be (21 - 30) / (2 - 1) = -9, which
  // is refused as not positive.
  expect_refusals({
      {"one intensity", xrdml_file("<intensities unit=\"counts\">12</intensities>"),
       " No observed points in the intensity file", ""},
      {"no positions", "<a>\n<b>\n", " Program interrupted", " Error reading a profile XRDML-DATA file: end of file!"},
      {"no start", "<positions axis=\"2Theta\" unit=\"deg\">\n</positions>\n", " Program interrupted",
       "<startPosition> string not found!"},
      {"no end", "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>1</startPosition>\n", " Program interrupted",
       "<endPosition> string not found!"},
      {"no counts", xrdml_file("<counts unit=\"counts\">1 2</counts>"), " Program interrupted",
       "<intensities unit=\"counts\"> string not found!"},
      {"bad intensity", xrdml_file("<intensities unit=\"counts\">1 x 3</intensities>"), " Program interrupted",
       "error reading the intensities"},
      {"end below start", xrdml_file("<intensities unit=\"counts\">1 2</intensities>", "<startPosition>30</startPosition>"),
       " Error on Intensity file, check your instr parameter!", "not positive"},
  }, 13, ".xrdml");
}

// ---------------------------------------------------------------- jcp

std::string jcp_file(int npts, const char* lastx = "## LASTX= 12.5") {
  // The whole LASTX line is a parameter, so a test can change its spelling as well as its value.
  std::string d = "## TITLE= jcp pattern\n## FIRSTX= 10.0\n" + std::string(lastx) +
                  "\n## DELTAX= 0.25\n## NPOINTS= " + std::to_string(npts) + "\n## XYDATA= X++<Y..Y>\n";
  for (int i = 1; i <= npts; i += 5) {
    // A row opens with the x of its first point only: the second row starts at point 6, so its x
    // is 10.0 + 0.25 * 5 = 11.25. Up to five intensities follow, each 100 times its point number.
    std::vector<ff::out_item> items{10.0f + 0.25f * static_cast<float>(i - 1)};
    for (int k = 0; k < std::min(5, npts - i + 1); ++k) items.emplace_back(static_cast<float>(100 * (i + k)));
    d += ff::write("(f9.3,1x,5f11.3)", items) + "\n";
  }
  return d + "## END=\n";
}

TEST(PatternVendor, JcpKeepsTheDeclaredPoints) {
  // The three counts end the block differently: 11 leaves one value in the last row, 10 fills it,
  // and 7 leaves two.
  for (int npts : {11, 10, 7}) {
    pattern_scratch s("jcp");
    // A value the file cannot produce, so the 12.5 expected below must come from the LASTX line.
    tp::THMAX(1) = -1.0f;
    ASSERT_EQ(read_text(jcp_file(npts), 13, ".jcp").stop, "") << npts;
    EXPECT_EQ(tp::NPTS(1), npts);
    EXPECT_EQ(tp::ICONSTEP(1), 0);
    // THMAX keeps the declared end even when the points stop earlier: seven points reach only 10.0
    // + 0.25 * 6 = 11.5.
    EXPECT_FLOAT_EQ(tp::THMAX(1), 12.5f);
    EXPECT_FLOAT_EQ(tp::Y(npts, 1), static_cast<float>(100 * npts));
    EXPECT_FLOAT_EQ(tp::TXV(npts, 1), 10.0f + 0.25f * static_cast<float>(npts - 1));
    EXPECT_FLOAT_EQ(tp::VAR(3, 1), 300.0f);
  }
  {
    pattern_scratch s("jcp_lastx");
    tp::THMAX(1) = -1.0f;
    // The line without its blank is passed over and not refused, so the file reads normally and
    // THMAX keeps the value set above.
    ASSERT_EQ(read_text(jcp_file(5, "## LASTX=12.5"), 13, ".JCP").stop, "");
    EXPECT_FLOAT_EQ(tp::THMAX(1), -1.0f);  // "## LASTX=" needs its blank
  }
  {
    // A count given again after the data block (beyond the store, or below
    // the points read) leaves the points the block read.
    for (const char* again : {"## NPOINTS= 100000", "## NPOINTS= 2", "## NPOINTS= -3"}) {
      pattern_scratch s("jcp_npoints_after");
      std::string text = jcp_file(7);
      // Puts the second count after the data rows and before the closing line, which jcp_file
      // writes last.
      text.insert(text.find("## END="), std::string(again) + "\n");
      ASSERT_EQ(read_text(text, 13, ".jcp").stop, "") << again;
      EXPECT_EQ(tp::NPTS(1), 7) << again;
      // The variance of the last point is checked too, since a count of 2 taken up here could
      // leave the points after it without one.
      EXPECT_FLOAT_EQ(tp::VAR(7, 1), 700.0f) << again;
    }
  }
  {
    pattern_scratch s("jcp_eof");
    auto r = read_text("## TITLE= x\n## NPOINTS= 5\n", 13, ".jcp");
    EXPECT_EQ(r.stop, " Program interrupted");
    EXPECT_TRUE(has_line(r.console, " Error reading a profile JCP-DATA file: end of file!"));
  }
  {
    pattern_scratch s("jcp_nodata");
    // With a closing line but no data block the refusal is about missing points; the text above,
    // which has no closing line, runs into the end of the file instead.
    EXPECT_EQ(read_text("## NPOINTS= 5\n## END=\n", 13, ".jcp").stop, " No observed points in the intensity file");
  }
}

TEST(PatternVendor, UnknownPanalyticalExtensionIsRefused) {
  pattern_scratch s("pan_ext");
  auto r = read_text("<xml/>\n", 13, ".Xml");
  EXPECT_EQ(r.stop, " Invalid extension of a PANalytical data file");
  // The message quotes the extension in the letter case it was given.
  EXPECT_TRUE(has_line(r.console, "\".Xml\" is none of them"));
}

// ---------------------------------------------------------------- uxd

TEST(PatternVendor, UxdLayoutsSeparatorsAndVariances) {
  // The rows differ in layout, but each must come out with x starting at 5 and a step of 0.5, so
  // one formula below checks the x values of them all.
  struct row {
    const char* what;
    std::string text;
    std::vector<float> y;
    // Left empty where the row is about layout or the start only; the variances are then not
    // compared.
    std::vector<float> var;
  } rows[] = {
      {"counts per second, 2theta column", "_2THETA=5\n_STEPSIZE=0.5\n_STEPTIME=2.0\n_2THETACPS\n5.0 50.0\n5.5 0.0\n6.0 8\n",
       {50, 0, 8}, {25, 1, 4}},
      // The comma then separates within a field: "10,5" reads as 10.
      {"';' chosen over ','", "_2THETA=5\n_STEPSIZE=0.5\n_COUNTS\n10,5;20;30\n40;50;60\n", {10, 20, 30, 40, 50, 60},
       {10, 20, 30, 40, 50, 60}},
      {"tab", "_2THETA=5\n_STEPSIZE=0.5\n_COUNTS\n10\t20\n30\t40\n", {10, 20, 30, 40}, {10, 20, 30, 40}},
      {"one separator a line", "_2THETA=5\n_STEPSIZE=0.5\n_COUNTS\n10,20\n30,40\n", {10, 20, 30, 40},
       {10, 20, 30, 40}},
      {"2theta and a separator", "_2THETA=5\n_STEPSIZE=0.5\n_2THETACOUNTS\n5.0;7\n5.5;9\n; next scan\n", {7, 9},
       {7, 9}},
      {"blanks, eight a line, a comment after", "_2THETA=5\n_STEPSIZE=0.5\n_COUNTS\n1 2 3 4 5 6 7 8\n9 10 11 12 13 14 15 16\n; end\n",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {}},
      // The first 2theta: _2THETA= first, the scan's _START= without it.
      {"_START= alone", "_START=5\n_STEPSIZE=0.5\n_COUNTS\n1 2\n", {1, 2}, {}},
      {"_2THETA= before _START=", "_START=9\n_2THETA=5\n_STEPSIZE=0.5\n_COUNTS\n1 2\n", {1, 2}, {}},
      {"unreadable _2THETA=, _START=", "_2THETA=five\n_START=5\n_STEPSIZE=0.5\n_COUNTS\n1 2\n", {1, 2}, {}},
  };
  for (const auto& rw : rows) {
    pattern_scratch s("uxd");
    tp::THMIN(1) = 0.0f;  // no start left from the row before
    auto r = read_text(rw.text, 9, ".uxd");
    ASSERT_EQ(r.stop, "") << rw.what;
    ASSERT_EQ(tp::NPTS(1), static_cast<int>(rw.y.size())) << rw.what;
    for (int i = 1; i <= tp::NPTS(1); ++i) {
      EXPECT_FLOAT_EQ(tp::Y(i, 1), rw.y[static_cast<std::size_t>(i - 1)]) << rw.what << " " << i;
      if (!rw.var.empty()) {
        // For the counts per second, with a step time of 2 s, the expected variance is half the
        // intensity: 50 gives 25 and 8 gives 4, while the zero gives 1. For plain counts it is the
        // count itself.
        EXPECT_FLOAT_EQ(tp::VAR(i, 1), rw.var[static_cast<std::size_t>(i - 1)]) << rw.what;
      }
      EXPECT_FLOAT_EQ(tp::TXV(i, 1), 5.0f + 0.5f * static_cast<float>(i - 1));
    }
    EXPECT_FLOAT_EQ(tp::THMAX(1), 5.0f + 0.5f * static_cast<float>(tp::NPTS(1) - 1));
  }
}

TEST(PatternVendor, UxdRefusals) {
  // The store is set to 1000, and the message names 999 as the most points it can take. The 5000
  // comes from _STEPCOUNT alone, as that file holds only two values. A missing step is refused
  // with the general intensity message, not with the UXD one.
  expect_refusals({
      {"no data keyword", "_2THETA=5\n", " Error on Socabim UXD Intensity file, check your instr parameter! ", ""},
      {"nothing after the keyword", "_2THETA=5\n_STEPSIZE=1\n_COUNTS\n",
       " Error on Socabim UXD Intensity file, check your instr parameter! ", ""},
      {"counts per second without a step time", "_2THETA=5\n_STEPSIZE=1\n_CPS\n1 2 3\n",
       " Error on Socabim UXD Intensity file, check your instr parameter! ", "needs a positive _STEPTIME"},
      {"step count above the arrays", "_STEPCOUNT=5000\n_COUNTS\n1 2\n", " Too many points",
       "Program can handle  999 points,  5000 points were input"},
      {"no step", "_2THETA=5\n_COUNTS\n1 2 3\n", " Error on Intensity file, check your instr parameter!", ""},
      {"no first 2theta", "_STEPSIZE=1\n_COUNTS\n1 2 3\n", " Error on Socabim UXD Intensity file, check your instr parameter! ",
       "needs its first 2theta: a _2THETA= or _START= line"},
  }, 9, ".uxd", 1000);
}

// A data line of a UXD file that does not read as numbers stops the run
// naming it and its line: the points after it are not dropped unseen. A ';'
// comment or the '_' heading of the next scan still ends the data.
TEST(PatternVendor, UxdDataLineThatDoesNotReadIsNamed) {
  const std::string head = "_2THETA=5\n_STEPSIZE=0.5\n_STEPCOUNT=6\n";
  struct row {
    const char* what;
    std::string data;
    int line;  // the line named; 0: the file reads
    int npts;
  } rows[] = {
      {"a letter in a count", "_COUNTS\n1 2 3\n4 5x 6\n", 6, 0},
      {"a word line among the counts", "_COUNTS\n1 2 3\nlost\n4 5 6\n", 6, 0},
      {"a field between semicolons", "_COUNTS\n1;2;3\n4;;6\n", 6, 0},
      {"a 2theta line without its count", "_2THETACOUNTS\n5.0 1\n5.5\n6.0 3\n", 6, 0},
      {"a comment after the counts", "_COUNTS\n1 2 3\n4 5 6\n; end of scan\n", 0, 6},
      {"the next scan's heading", "_COUNTS\n1 2 3\n4 5 6\n_2THETA=9\n", 0, 6},
  };
  for (const row& rw : rows) {
    SCOPED_TRACE(rw.what);
    pattern_scratch s("uxd_line");
    const outcome r = read_text(head + rw.data, 9, ".uxd");
    if (rw.line == 0) {
      ASSERT_EQ(r.stop, "");
      EXPECT_EQ(tp::NPTS(1), rw.npts);
      // The checks below are for refused files only.
      continue;
    }
    EXPECT_EQ(r.stop, " Error on Socabim UXD Intensity file, check your instr parameter! ");
    EXPECT_TRUE(has_line(r.console, " => A data line of the UXD file does not read as numbers: "));
    EXPECT_TRUE(has_line(r.console, "pat.uxd, line " + std::to_string(rw.line)));
  }
}

// A UXD file of fewer points than its _STEPCOUNT reads the points it has,
// and the console says how many of how many (a file cut short); as many
// points, or a file without the count, says nothing.
TEST(PatternVendor, UxdShortOfItsStepCountSaysSo) {
  struct row {
    const char* what;
    std::string head;
    int npts;
    bool warned;
  } rows[] = {
      {"four of six", "_2THETA=5\n_STEPSIZE=0.5\n_STEPCOUNT=6\n", 4, true},
      {"four of four", "_2THETA=5\n_STEPSIZE=0.5\n_STEPCOUNT=4\n", 4, false},
      {"no count", "_2THETA=5\n_STEPSIZE=0.5\n", 4, false},
  };
  for (const row& rw : rows) {
    SCOPED_TRACE(rw.what);
    pattern_scratch s("uxd_short");
    const outcome r = read_text(rw.head + "_COUNTS\n1 2 3\n4\n", 9, ".uxd");
    ASSERT_EQ(r.stop, "");
    EXPECT_EQ(tp::NPTS(1), rw.npts);
    // The end follows the points read, not the declared count: 5 + 0.5 * 3 = 6.5, where six points
    // would give 7.5.
    EXPECT_FLOAT_EQ(tp::THMAX(1), 6.5f);
    EXPECT_EQ(has_line(r.console, " => Warning! The UXD file gives 4 points of the 6 of its _STEPCOUNT: the file may be cut short"),
              rw.warned);
  }
}

// An item is a run of characters between blanks, and blanks at either end add nothing. A tab does
// not separate, so "1\t2" is one item. Empty and blank lines also give 1, so a result of 1 does
// not tell a caller that the line holds anything.
TEST(PatternVendor, ItemsOfALineAreCountedAtBlanks) {
  struct row {
    const char* line;
    int count;
  } rows[] = {{"   1.0    2.0     3.0  ", 3}, {"", 1}, {"     ", 1}, {"1\t2", 1}, {"a", 1}, {"a b", 2}};
  for (const auto& rw : rows) {
    // Starts at a count no row expects, so a call that leaves it unset fails the test.
    int c = -1;
    ri::nombre_de_colonnes(rw.line, c, 132);
    EXPECT_EQ(c, rw.count) << "[" << rw.line << "]";
  }
}

}  // namespace
