// The files vantrelix makes from its solutions: the profile-matching control
// file of every instrument kind (golden, and read back by the engine's
// control-file reader), the background points, the CRY files, the cell
// summary and the EXPO input file, and the names of the solutions' files.
#include <gtest/gtest.h>

#include "crystlib/fortran_format.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/test_pcr_phase_support.h"
#include "indexing/common/pcr_pm.h"
#include "indexing/vantrel/vantrel04.h"
#include "indexing/vantrel/vt04_main.h"
#include "vantrelix_fixture.h"

using namespace vantrelix_test;
namespace vx = indexing::vantrelix;
namespace pm = indexing::pcr_module;
namespace ff = crystlib::fortran_format;
namespace tp = engine::tessival_params;

namespace {

// The first row of six numbers supplies the U, V and W that the irf cases expect (0.15, -0.3,
// 0.25). The second row is all 9.0, so taking the wrong row would fail those checks.
const char* irf_text =
    "Resolution of a test diffractometer\n"
    "! comment\n"
    "JOBT  neutrons\n"
    "WAVE  1.5940 1.5940 0.0\n"
    "THRG  5.0 0.05 160.0\n"
    "CTHM  0.0\n"
    "GEOM  psd 0.35\n"
    "PROF  0  0.0 0.0 0.0\n"
    "ASYM  0.1 0.02 25.0\n"
    "\n"
    "  0.150  -0.300  0.250  0.000  0.010  0.0\n"
    "  9.0 9.0 9.0 9.0 9.0 9.0\n";

pm::pcr_record solution() {
  pm::pcr_record p;
  const float cell[6] = {5.6400f, 6.1230f, 7.0010f, 90.0f, 104.25f, 90.0f};
  for (int k = 0; k < 6; ++k) p.cell[k] = cell[k];
  p.Zero = -0.0123f;
  pm::laue_class("Monocl.", p.laue_symbol);
  // The highest peak, 60, is deliberately not the last entry: the second excluded region is
  // expected to start at 65, so the limit has to come from the largest position and not from the
  // end of the list.
  p.peak_positions = {10.0f, 22.5f, 60.0f, 35.0f};
  p.wavelength = 1.5406f;
  p.instrument_code = 0;
  // These three values reach the control file only in the xray_user case below; the other cases
  // expect U, V and W from the irf file or from the chosen instrument.
  p.user_U = 0.01f, p.user_V = -0.02f, p.user_W = 0.03f;
  return p;
}

}  // namespace

// Each case is checked twice: byte for byte against a golden file, then by value after the
// engine's own reader has parsed it. A deliberate change of the control file's text therefore
// needs new golden files, and the second half shows whether the engine still understands the
// result.
TEST(VantrelixFiles, ControlFilesOfEveryInstrumentReadByTheEngine) {
  scratch dir("pcr");
  indexing::irf_module::irf_record irf;
  irf.file_name = dir.write("d.irf", irf_text).string();
  ASSERT_TRUE(indexing::irf_module::read_irf_file(irf));
  struct pcr_case {
    const char* name;
    // Together these select the resolution values: choice -1 takes them from the irf record,
    // choice 3 with radiation 0 takes the user's, and the other pairs used here give values of
    // their own.
    int radiation, choice;
    bool background;
    int job, npr;
    float u, v, w;
  };
  // Both irf cases pass radiation 0 and still expect job 1, because the irf file says neutrons and
  // that wins over the argument. Without an irf file, radiation 0 gives job 0 with profile 5, and
  // radiation 1 gives job 1 with profile 0.
  const pcr_case cases[] = {
      {"irf_background", 0, -1, true, 1, 0, 0.15f, -0.3f, 0.25f},
      {"irf", 0, -1, false, 1, 0, 0.15f, -0.3f, 0.25f},
      {"xray_background", 0, 1, true, 0, 5, 0.008f, -0.008f, 0.009f},
      {"xray_user", 0, 3, false, 0, 5, 0.01f, -0.02f, 0.03f},
      {"neutron_background", 1, 1, true, 1, 0, 0.113f, -0.208f, 0.223f},
      {"neutron", 1, 4, false, 1, 0, 0.086f, -0.229f, 0.254f},
  };
  for (const pcr_case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh record per case keeps the background points of one case out of the next, which may
    // expect none.
    pm::pcr_record p = solution();
    if (c.background) {
      p.background_x = {5.0f, 40.0f, 80.0f};
      p.background_y = {120.5f, 80.25f, 60.0f};
      p.background = true;
    }
    const fs::path file = dir / (std::string(c.name) + ".pcr");
    ASSERT_EQ(pm::fichier_pcr_pm(file.string(), c.radiation, c.choice, "vantrel", p, irf), 0);
    // This does not stop the case on a mismatch, so the engine's reading below is still reported
    // and tells a change of layout from a change of meaning.
    EXPECT_EQ(slurp(file),
              slurp(fs::path(TEST_DATA_DIR) / "indexing" / "vantrelix_pcr" / (std::string(c.name) + ".pcr")));
    const std::vector<std::string> l = lines_of(file);
    ASSERT_EQ(l.size(), c.background ? 50u : 49u);
    // The reader fills the engine's global tables, which the checks below look at. Going on after
    // a failed read could compare values that an earlier case left there.
    ASSERT_EQ(pcr_phase_test::read_file(file), 0) << pcr_phase_test::messages();
    EXPECT_EQ(tp::JOBTYP(1), c.job);
    EXPECT_EQ(tp::NPROF(1), c.npr);
    // The engine's tables count from 1 and the record's cell from 0. Floats near 104.25 lie about
    // 7.6e-6 apart, so the tolerance allows a difference of one step.
    for (int k = 1; k <= 6; ++k) EXPECT_NEAR(tp::SAVEC(1, k, 1), p.cell[k - 1], 1e-5f) << k;
    EXPECT_FLOAT_EQ(tp::PAR(1, 3, 1), c.u);
    EXPECT_FLOAT_EQ(tp::PAR(1, 4, 1), c.v);
    EXPECT_FLOAT_EQ(tp::PAR(1, 5, 1), c.w);
    // The peaks run from 10 to 60, which leaves 0 to 5 and 65 to 180 excluded.
    ASSERT_EQ(tp::NEXCRG(1), 2);
    EXPECT_FLOAT_EQ(tp::ALOW(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(tp::AHIGH(1, 1), 5.0f);
    EXPECT_FLOAT_EQ(tp::ALOW(2, 1), 65.0f);
    EXPECT_FLOAT_EQ(tp::AHIGH(2, 1), 180.0f);
    EXPECT_EQ(tp::NBCKGD(1), c.background ? 3 : 0);
  }
}

// The limits of the excluded regions do not simply follow the peaks. First peaks at 10 and at 20
// both end the low region at 5, while one at 3 brings it down to 0.1. At the high end 60 gives 65,
// but 150 gives 164.7, and 170 gives 179.9, which still lies below the fixed end of 180.
TEST(VantrelixFiles, ExcludedRegionsAndFieldEdges) {
  struct region_case {
    std::vector<float> peaks;
    float high1, low2;
  };
  for (const region_case& c : {region_case{{10.0f, 60.0f}, 5.0f, 65.0f}, region_case{{3.0f, 150.0f}, 0.1f, 164.7f},
                               region_case{{20.0f, 170.0f}, 5.0f, 179.9f}}) {
    pm::pcr_record p;
    p.peak_positions = c.peaks;
    pm::excluded_regions(p);
    EXPECT_FLOAT_EQ(p.excluded_low[0], 0.0f);
    EXPECT_NEAR(p.excluded_high[0], c.high1, 1e-4f);
    EXPECT_NEAR(p.excluded_low[1], c.low2, 1e-4f);
    EXPECT_FLOAT_EQ(p.excluded_high[1], 180.0f);
  }
  pm::pcr_record p = solution();
  // The instrument is set before the lines are made, since the scale line checked below is the one
  // written for neutrons. The irf record is left empty because choice 1 does not take its values
  // from it.
  pm::set_instrument(p, 1, 1, {});
  const std::vector<std::string> l = pm::pcr_lines(p, false, "vantrel");
  // Returns the first line that begins with head, or an empty string when there is none. An empty
  // result fails the scale comparison, and makes substr(60, 5) throw std::out_of_range, so a lost
  // line cannot pass unnoticed.
  auto after = [&](const std::string& head) {
    const auto it = std::find_if(l.begin(), l.end(), [&](const std::string& x) { return x.rfind(head, 0) == 0; });
    return it == l.end() ? std::string() : *it;
  };
  // G10.5 writes 1.0 as six characters followed by four blanks, and the next eight columns hold
  // 0.00, which makes the 18 characters compared.
  EXPECT_EQ(after("1.0000").substr(0, 18), "1.0000        0.00");  // G10.5 of a neutron scale
  // The byte EB is the Latin-1 form of an e with diaeresis. Written in UTF-8 it would take two
  // bytes, and this slice of five bytes would no longer match. The blank after it also ends the
  // hexadecimal escape.
  EXPECT_EQ(after("! >>> WARNING: The following").substr(60, 5), "Lau\xEB ");
  EXPECT_EQ(pm::pcr_lines(p, false, "morlin")[0], "COMM MORLIN solution (Automatic generated PCR file)");
  std::string symbol = "keep";
  // For this class the symbol is left as it was, so a caller keeps whatever it held before the
  // call.
  pm::laue_class("Rhomb.", symbol);
  EXPECT_EQ(symbol, "keep");
}

TEST(VantrelixFiles, SolutionsGiveTheirFilesByNumber) {
  scratch dir("cry");
  // The base name ends at the first dot of the file name, so "my.sample" gives "my". The number
  // follows without padding, as 12 and 100 show below.
  EXPECT_EQ(vx::solution_file_name("/data/my.sample", 1, ".pcr"), "/data/my_1.pcr");
  EXPECT_EQ(vx::solution_file_name("/data/sample", 12, ".cry"), "/data/sample_12.cry");
  EXPECT_EQ(vx::solution_file_name("/data/sample", 100, "_expo.in"), "/data/sample_100_expo.in");
  // Condensed results of 100 solutions: cubic, then 99 triclinic ones.
  std::string ucp = " VANTREL CONDENSED RESULTS: \n   . input  file: s.vti\n   . output file: s.ind\n   . INSTRM:  0\n"
                    "    a(A)    b(A)    c(A)    alfa\n" + std::string(125, '-') + "\n";
  // The columns are the six cell values, the system, the volume, the zero shift, two figures of
  // merit, the number of lines and a last count. The summary takes its first field from the 10
  // near the end.
  ucp += "  5.6400  5.6400  5.6400  90.000  90.000  90.000    Cubic        179.41      -0.0120      751.4      226.7"
         "      10       0\n";
  for (int i = 2; i <= 100; ++i)
    ucp += "  5.1000  6.2000  7.3000  91.000  92.000  93.000    Tricl.       230.00       0.0000       20.0       "
           "15.0      20       1\n";
  const fs::path base = dir / "s";
  dir.write("s.ucp", ucp);
  platform::script::install();
  // The front data is a global shared by all these tests; without the reset, settings or points
  // left by an earlier test could change this run.
  vx::front = vx::front_data{};
  vx::creation_fichiers_cry(base.string());
  EXPECT_EQ(lines_of(dir / "s_1.cry"),
            (std::vector<std::string>{"Vantrel04 solution: 1 (Automatic generated CRY file)", "CUBI", "PM3M",
                                      "    5.6400    5.6400    5.6400   90.0000   90.0000   90.0000"}));
  EXPECT_EQ(lines_of(dir / "s_12.cry"),
            (std::vector<std::string>{"Vantrel04 solution: 12 (Automatic generated CRY file)", "TRIC", "P-1",
                                      "    5.1000    6.2000    7.3000   91.0000   92.0000   93.0000"}));
  EXPECT_TRUE(fs::exists(dir / "s_100.cry"));
  EXPECT_TRUE(fs::exists(dir / "s_99.cry"));
  const std::vector<std::string> sum = lines_of(dir / "s_vantrel_cell.sum");
  ASSERT_EQ(sum.size(), 100u);
  // The zero shift -0.0120 is cut to two decimals, and the date and time are those of the clock
  // fixed by the scratch fixture.
  EXPECT_EQ(sum[0], "10   -0.01    179.410  1.00 P   VANTRELXC 19/12/26 10:20:30          5.6400   5.6400   5.6400  "
                    "90.000  90.000  90.000");
  EXPECT_EQ(sum[99].substr(0, 2), "20");
  // A condensed file that is not there ends the run through the error box.
  platform::script::install({"ok"});
  EXPECT_THROW(vx::read_condensed((dir / "none").string()), crystlib::program_stop);
}

namespace {

// A summary line read back: its fifteen fields in free format (the date and
// time as texts), as another program takes them.
struct summary_values {
  double count = 0, first = 0, volume = 0, one = 0;
  std::string p, program, date, time;
  double cell[6] = {};
};
summary_values read_summary(const std::string& line) {
  std::istringstream in(line);
  summary_values v;
  in >> v.count >> v.first >> v.volume >> v.one >> v.p >> v.program >> v.date >> v.time;
  for (double& c : v.cell) in >> c;
  // A field that is not a number, such as "**", sets the fail state and every later extraction
  // fails with it. Asking for the end after skipping blanks also catches a line with a field too
  // many.
  EXPECT_TRUE(in && (in >> std::ws).eof()) << line;
  return v;
}

}  // namespace

// The summary's first field counts the solution's lines, up to 150 in a run:
// counts of three digits are written whole (two columns held "**"), taking a
// blank of the zero shift's field, so every later field keeps its columns.
TEST(VantrelixFiles, SummaryCountsOfAHundredLinesAndMoreReadBack) {
  scratch dir("sum_count");
  struct count_case {
    int n;
    float zero;
  };
  // The counts cover one to four digits, and -99.99 is the widest zero shift, so 150 with -99.99
  // fills all ten leading columns. The first case is the reference the other lines are compared
  // with.
  const count_case cases[] = {{8, -0.012f}, {99, 0.0f}, {100, -0.012f}, {150, 1.5f}, {150, -99.99f}, {1234, 0.25f}};
  std::string ucp = " VANTREL CONDENSED RESULTS: \n   . input  file: s.vti\n   . output file: s.ind\n   . INSTRM:  0\n"
                    "    a(A)    b(A)    c(A)    alfa\n" + std::string(125, '-') + "\n";
  for (const count_case& c : cases)
    ucp += ff::write("(A,F9.4,A,I8,A)", {"  5.1000  6.2000  7.3000  91.000  92.000  93.000    Tricl.       230.00   ",
                                         c.zero, "       20.0       15.0", c.n, "       1"}) + "\n";
  dir.write("s.ucp", ucp);
  platform::script::install();
  vx::front = vx::front_data{};
  vx::creation_fichiers_cry((dir / "s").string());
  platform::script::uninstall();
  const std::vector<std::string> sum = lines_of(dir / "s_vantrel_cell.sum");
  ASSERT_EQ(sum.size(), std::size(cases));
  for (std::size_t i = 0; i < sum.size(); ++i) {
    SCOPED_TRACE(sum[i]);
    const summary_values v = read_summary(sum[i]);
    EXPECT_EQ(v.count, cases[i].n);
    // The summary keeps two decimals of the zero shift: -0.012 reads back as -0.01, which is 0.002
    // off and inside half a unit of the last digit.
    EXPECT_NEAR(v.first, cases[i].zero, 0.005);
    EXPECT_EQ(v.volume, 230.0);
    EXPECT_EQ(v.program, "VANTRELXC");
    const double cell[6] = {5.1, 6.2, 7.3, 91.0, 92.0, 93.0};
    // Exact comparison works because the printed decimals and the literals are the same numbers,
    // and so convert to the same doubles.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(v.cell[k], cell[k]);
    // From the volume on, the line of every count is the same, column for column.
    EXPECT_EQ(sum[i].substr(10), sum[0].substr(10));
    EXPECT_EQ(sum[i].size(), sum[0].size());
  }
  EXPECT_EQ(sum[0].substr(0, 10), " 8   -0.01");
  EXPECT_EQ(sum[1].substr(0, 10), "99    0.00");
  EXPECT_EQ(sum[2].substr(0, 10), "100  -0.01");
  EXPECT_EQ(sum[4].substr(0, 10), "150 -99.99");
  EXPECT_EQ(sum[5].substr(0, 10), "1234  0.25");
}

TEST(VantrelixFiles, ExpoInputFile) {
  scratch dir("expo");
  vx::front = vx::front_data{};
  vx::front.wavelength = 1.594f;
  pm::laue_class("Orthorh.", vx::front.pcr.laue_symbol);
  const float cell[6] = {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f};
  for (int k = 0; k < 6; ++k) vx::front.pcr.cell[k] = cell[k];
  // The empty space group shows the Laue symbol; the fields left empty
  // take their defaults.
  platform::script::install({"ok", "cancel"});
  const fs::path name = dir / "s_1_expo.in";
  // The scripted answers are used in order: this call takes "ok" and the second one "cancel", so
  // the two calls cannot be swapped.
  vx::create_expo_input_file(name.string(), 1);
  EXPECT_TRUE(vx::front.expo_accepted);
  EXPECT_EQ(lines_of(name),
            (std::vector<std::string>{"%struct  expo structure", "%job     expo structure", "%init", "%data",
                                      "   cont  C4 O6 H9 N1", "   wave   1.594000",
                                      "   cell     5.000000   6.000000   7.000000  90.000000  90.000000  90.000000",
                                      "   space P M M M", "   ref2  expo.hkl", "%continue"}));
  // The written file alone would not show what the user saw, so the log is searched for the symbol
  // as the text of a dialog item.
  bool shown = false;
  for (const std::string& l : platform::script::log()) shown = shown || l == "  item 4 kind 15 text \"P M M M\"";
  EXPECT_TRUE(shown);
  // Cancel: no file for that solution.
  vx::create_expo_input_file((dir / "s_2_expo.in").string(), 1);
  // The first call left this flag true, so the check shows that a cancelled box clears it again.
  EXPECT_FALSE(vx::front.expo_accepted);
  EXPECT_FALSE(fs::exists(dir / "s_2_expo.in"));
}

TEST(VantrelixFiles, BackgroundPoints) {
  scratch dir("bkg");
  vx::front = vx::front_data{};
  const fs::path base = dir / "b";
  // Comments and lines without two numbers are no points.
  dir.write("b_background.xy", "! background\n# 2theta  y\n 10.0 120.0\n\nabc\n 20.0, 110.5\n");
  vx::get_background_points(base.string());
  EXPECT_TRUE(vx::front.pcr.background);
  // The second point is written "20.0, 110.5", so a comma between the two numbers is accepted as
  // well as blanks.
  EXPECT_EQ(vx::front.pcr.background_x, (std::vector<float>{10.0f, 20.0f}));
  EXPECT_EQ(vx::front.pcr.background_y, (std::vector<float>{120.0f, 110.5f}));
  // Only comments: no points.
  vx::front = vx::front_data{};
  dir.write("b_background.xy", "! nothing\n");
  vx::get_background_points(base.string());
  EXPECT_FALSE(vx::front.pcr.background);
  // More than 500 points: the error box names the file.
  std::string many;
  // 501 is the first count above the limit.
  for (int i = 0; i < 501; ++i) many += std::to_string(i) + " 1.0\n";
  dir.write("b_background.xy", many);
  platform::script::install({"ok"});
  EXPECT_THROW(vx::get_background_points(base.string()), crystlib::program_stop);
  bool named = false;
  for (const std::string& l : platform::script::log())
    named = named || l.find("b_background.xy FILE AT LINE") != std::string::npos;
  EXPECT_TRUE(named);
  // A point the control file cannot hold (not finite, or beyond its F13.3
  // fields) is refused with its line, not written as NaN or asterisks.
  for (const char* point : {"20.0 NaN", "Infinity 5.0", "1.0E30 5.0", "20.0 -2.0E8"}) {
    SCOPED_TRACE(point);
    vx::front = vx::front_data{};
    dir.write("b_background.xy", std::string("! points\n10.0 120.0\n") + point + "\n");
    platform::script::install({"ok"});
    try {
      vx::get_background_points(base.string());
      ADD_FAILURE() << "taken";
    } catch (const crystlib::program_stop& e) {
      EXPECT_NE(std::string(e.what()).find("b_background.xy FILE AT LINE  3! (a background point is not a finite"),
                std::string::npos)
          << e.what();
    }
    // The good point read before the bad one does not turn the background on: the file is refused
    // as a whole.
    EXPECT_FALSE(vx::front.pcr.background);
  }
}

// Every row spoils one value of an otherwise acceptable solution, so the reason in the message can
// be tied to that value. NaN and Infinity are among them because they need refusing just as plain
// numbers out of range do.
TEST(VantrelixFiles, CondensedSolutionsOutsideTheirFieldsAreRefused) {
  scratch dir("ucp");
  const std::string head = " VANTREL CONDENSED RESULTS: \n   . input  file: s.vti\n   . output file: s.ind\n"
                           "   . INSTRM:  0\n    a(A)    b(A)    c(A)    alfa\n" + std::string(125, '-') + "\n";
  const std::string good = "  5.6400  5.6400  5.6400  90.000  90.000  90.000    Cubic        179.41      -0.0120"
                           "      751.4      226.7      10       0\n";
  struct row {
    const char* line;
    const char* why;
  };
  const row rows[] = {
      {"  NaN  5.6400  5.6400  90.000  90.000  90.000    Cubic   179.41  -0.0120  751.4  226.7  10  0",
       "(a cell length is not between 0 and 1000 A)"},
      {"  5.0E30  5.6400  5.6400  90.000  90.000  90.000    Cubic   179.41  -0.0120  751.4  226.7  10  0",
       "(a cell length is not between 0 and 1000 A)"},
      {"  -5.64  5.6400  5.6400  90.000  90.000  90.000    Cubic   179.41  -0.0120  751.4  226.7  10  0",
       "(a cell length is not between 0 and 1000 A)"},
      {"  5.64  5.6400  5.6400  90.000  900.000  90.000    Cubic   179.41  -0.0120  751.4  226.7  10  0",
       "(a cell angle is not between 0 and 180 degrees)"},
      {"  5.64  5.6400  5.6400  90.000  90.000  90.000    Cubic   Infinity  -0.0120  751.4  226.7  10  0",
       "(the volume is not between 0 and 1.0E7 A3)"},
      {"  5.64  5.6400  5.6400  90.000  90.000  90.000    Cubic   2.0E7  -0.0120  751.4  226.7  10  0",
       "(the volume is not between 0 and 1.0E7 A3)"},
      {"  5.64  5.6400  5.6400  90.000  90.000  90.000    Cubic   179.41  1.0E9  751.4  226.7  10  0",
       "(the zero shift is not between -100 and 100 degrees)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    dir.write("s.ucp", head + good + r.line + "\n");
    platform::script::install({"ok"});
    try {
      vx::read_condensed((dir / "s").string());
      ADD_FAILURE() << "taken";
    } catch (const crystlib::program_stop& e) {
      EXPECT_NE(std::string(e.what()).find("s.ucp FILE AT LINE  8! " + std::string(r.why)), std::string::npos)
          << e.what();
    }
  }
  // The solution the indexer writes reads as before.
  dir.write("s.ucp", head + good);
  // The same header and solution are accepted once the spoiled row is gone, so the refusals above
  // came from that row.
  const std::vector<vx::solution_line> read = vx::read_condensed((dir / "s").string());
  ASSERT_EQ(read.size(), 1u);
  EXPECT_FLOAT_EQ(read[0].cell[0], 5.64f);
  EXPECT_FLOAT_EQ(read[0].zero_shift, -0.012f);
  EXPECT_EQ(read[0].n, 10);
}

// A byte-order mark an editor wrote before the first line is no text: the
// peak list (its comment line, the free line, or the title when neither
// instrument line is given) and the background points read as without it.
TEST(VantrelixFiles, ByteOrderMarkBeforeTheFirstLineIsNoText) {
  scratch dir("bom");
  namespace v4 = indexing::vantrel04;
  namespace un = crystlib::units;
  const std::string bom = "\xEF\xBB\xBF";
  const std::string nacl = nacl_input();
  // Starting at the title drops the two lines that begin with "!", which gives the list without
  // instrument lines.
  const std::string body = nacl.substr(nacl.find("NaCl,"));
  // What a peak list gives: its values, the instrument, the listing and
  // the condensed results it starts.
  auto peak_list = [&](const std::string& text) {
    // Every call uses the same file names, so paths written to the outputs cannot make two results
    // differ.
    const fs::path input = dir.write("p.vti", text);
    platform::script::install(std::vector<std::string>(8, "ok"));
    vx::front = vx::front_data{};
    v4::init_vantrel04();
    un::open_unit(v4::dsd.listing_unit, (dir / "p.ind").string(), "replace");
    un::open_unit(v4::condensed_unit, (dir / "p.ucp").string(), "replace");
    indexing::vt04_main::vantrel_input in;
    std::string stop;
    // A stop is caught and kept as part of the result: the units below still get closed, and a
    // list that fails only with the mark shows up as a difference.
    try {
      vx::read_peak_list(input.string(), in);
    } catch (const crystlib::program_stop& e) {
      stop = e.what();
    }
    // Both units are closed before their files are read back, so that the text is complete on
    // disk.
    un::close_unit(v4::condensed_unit);
    un::close_unit(v4::dsd.listing_unit);
    platform::script::uninstall();
    std::ostringstream o;
    o << stop << '|' << vx::front.instrument_code << '|' << in.N << ' ' << in.ITYPE << ' ' << in.AMAX << ' '
      << in.VOLMAX << ' ' << in.WAVE << ' ' << in.EPS << ' ' << in.FOM << '|' << slurp(dir / "p.ind") << '|'
      << slurp(dir / "p.ucp");
    return o.str();
  };
  const struct {
    const char* name;
    std::string text;
  } lists[] = {
      {"free and instrument lines", nacl},
      {"a comment line first", "# made by hand\n" + nacl},
      {"the title first", body},
  };
  for (const auto& c : lists) {
    SCOPED_TRACE(c.name);
    const std::string plain = peak_list(c.text);
    EXPECT_EQ(plain.find(bom), std::string::npos);
    // One string holds the stop text, the values read and both files, so a single comparison
    // covers them all.
    EXPECT_EQ(peak_list(bom + c.text), plain);
  }
  // The background points: the first point is kept.
  for (const std::string& mark : {std::string(), bom}) {
    // The mark itself would be invisible in a failure message, so its length, 0 or 3, is shown.
    SCOPED_TRACE(mark.size());
    vx::front = vx::front_data{};
    dir.write("b_background.xy", mark + " 10.0 120.0\n 20.0 110.5\n");
    vx::get_background_points((dir / "b").string());
    EXPECT_EQ(vx::front.pcr.background_x, (std::vector<float>{10.0f, 20.0f}));
    EXPECT_EQ(vx::front.pcr.background_y, (std::vector<float>{120.0f, 110.5f}));
  }
}

// The control file of a solution takes the cell with the digits of the
// condensed line: read into floats, a = 100.0001 was written 100.000099 and
// gamma = 98.001 was 98.000999 in the engine's cell line.
TEST(VantrelixFiles, ControlFileKeepsTheDigitsOfTheCondensedCell) {
  scratch dir("pcr_digits");
  dir.write("s.ucp", " VANTREL CONDENSED RESULTS: \n a\n b\n   . INSTRM:  0\n h\n -\n"
                     "100.0001  6.1000  5.2000  77.000 103.123  98.001    Tricl.      3000.00       0.0000"
                     "     2373.1     4402.4      20       0\n");
  vx::front = vx::front_data{};
  // With the question already answered, the single "ok" scripted below goes to the diffractometer
  // box. The check that no answers are left confirms that exactly one was asked for.
  vx::front.settings.pcr_answered = true;
  vx::front.settings.create_PCR_input_file = true;
  platform::script::install({"ok"});
  vx::creation_fichiers_pcr((dir / "s").string());
  EXPECT_EQ(platform::script::answers_left(), 0u);
  platform::script::uninstall();
  const std::vector<std::string> pcr = lines_of(dir / "s_1.pcr");
  // The cell stands on the line after this heading. The heading must be found before the next
  // position is looked at, since stepping past the end of the list is not allowed.
  const auto head = std::find_if(pcr.begin(), pcr.end(), [](const std::string& l) { return l.rfind("!     a ", 0) == 0; });
  ASSERT_NE(head, pcr.end());
  ASSERT_NE(head + 1, pcr.end());
  std::istringstream in(*(head + 1));
  std::vector<std::string> values;
  for (std::string v; in >> v;) values.push_back(v);
  // The values are compared as text because the fault lies in the last printed digit: 100.000099
  // for 100.0001 would pass a tolerance fit for floats. The comparison also requires exactly six
  // values on the line.
  EXPECT_EQ(values, (std::vector<std::string>{"100.000100", "6.100000", "5.200000", "77.000000", "103.123000", "98.001000"}));
}
