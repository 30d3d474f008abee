// Smoothing, sums and differences of profiles, and the automatic search of
// peak and background points of the newer plotter: the filters against
// numpy/scipy values, the dialogs driven by script lines, and the search on
// a synthetic pattern with Ka doublets and on the measured SiC + Zn pattern.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_diffpatt.h"
#include "crystlib/otl_math_gen_sort.h"
#include "platform/os/os.h"
#include "plotter_gl/tqn_format_files.h"
#include "plotter_gl/tqn_math.h"
#include "plotter_gl/tqn_search_points.h"
#include "plotter_gl/tqn_tools_dialogs.h"
#include "plotter_gl_fixture.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace tm = tarquilgl::tqn_math;
namespace sp = tarquilgl::search_points;
namespace td = tarquilgl::tqn_dialogs;

const std::string data_dir = std::string(TEST_DATA_DIR) + "/plotter_gl/";

// The blocks of math_reference.txt by name.
std::map<std::string, std::vector<double>> reference() {
  // The file is a run of blocks, each a name, a count and that many numbers, separated by blanks
  // or line ends. Reading stops at the first failed name or count.
  std::map<std::string, std::vector<double>> r;
  std::ifstream in(data_dir + "math_reference.txt");
  std::string name;
  int n = 0;
  while (in >> name >> n) {
    std::vector<double>& v = r[name];
    v.resize(static_cast<size_t>(n));
    for (double& x : v) in >> x;
  }
  return r;
}

std::vector<float> as_float(const std::vector<double>& v) { return {v.begin(), v.end()}; }
// A section is a pointer, a number of points and a stride, here 1. It refers to the vector's own
// storage, so the filters change the vector in place and it must not be resized while the section
// is in use.
tm::section sec(std::vector<float>& v) { return {v.data(), static_cast<int>(v.size()), 1}; }

TEST(MathFilters, FivePointSmoothingIsQuadraticSavitzkyGolay) {
  const auto ref = reference();
  std::vector<float> y = as_float(ref.at("savgol_in"));
  const std::vector<float> in = y;
  tm::smooth_convolution(sec(y), 5, 5);
  const auto& want = ref.at("savgol_out");
  const size_t n = y.size();
  // Two neighbours are needed on either side, so the first two and last two points have no full
  // window and are checked as unchanged below. Writing i + 2 < n avoids an unsigned n - 2 that
  // would wrap for a very short input.
  for (size_t i = 2; i + 2 < n; ++i) EXPECT_NEAR(y[i], want[i], 2e-4 * std::fabs(want[i])) << i;
  EXPECT_EQ(y[0], in[0]);
  EXPECT_EQ(y[1], in[1]);
  EXPECT_EQ(y[n - 2], in[n - 2]);
  EXPECT_EQ(y[n - 1], in[n - 1]);
  // Four points unchanged, five change only the middle one, a constant stays.
  std::vector<float> four = {1, 9, 2, 7};
  tm::smooth_convolution(sec(four), 1, 1);
  EXPECT_EQ(four, (std::vector<float>{1, 9, 2, 7}));
  std::vector<float> five = {1, 9, 2, 7, 3};
  tm::smooth_convolution(sec(five), 1, 1);
  EXPECT_EQ(five[0], 1);
  EXPECT_EQ(five[1], 9);
  // The weights are -3, 12, 17, 12, -3 over 35: (-3 + 108 + 34 + 84 - 9) / 35 = 214 / 35, about
  // 6.114. The neighbours enter with their input values.
  EXPECT_FLOAT_EQ(five[2], (-3 * 1 + 12 * 9 + 17 * 2 + 12 * 7 - 3 * 3) / 35.0f);
  EXPECT_EQ(five[3], 7);
  EXPECT_EQ(five[4], 3);
  // The five weights add up to 35 / 35 = 1, so a constant must pass through without drift.
  std::vector<float> flat(12, 123.25f);
  tm::smooth_convolution(sec(flat), 3, 5);
  for (float v : flat) EXPECT_FLOAT_EQ(v, 123.25f);
  // A strided section (a column of a 6 x 3 grid stored by rows) is smoothed
  // alone; the other columns stay.
  std::vector<float> grid(18);
  for (int i = 0; i < 18; ++i) grid[static_cast<size_t>(i)] = static_cast<float>((i * 7) % 11);
  std::vector<float> col1;
  // Column 1 of the grid lies at the indices 1, 4, 7, 10, 13 and 16. The copy is smoothed as a
  // plain vector and serves as the expected result for the strided run.
  for (int r = 0; r < 6; ++r) col1.push_back(grid[static_cast<size_t>(3 * r + 1)]);
  const std::vector<float> before = grid;
  // Starts one element in and steps by 3 for six points, which ends at index 16, inside the 18
  // values.
  tm::smooth_convolution({grid.data() + 1, 6, 3}, 1, 1);
  tm::smooth_convolution(sec(col1), 1, 1);
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(grid[static_cast<size_t>(3 * r + 1)], col1[static_cast<size_t>(r)]);
    EXPECT_EQ(grid[static_cast<size_t>(3 * r)], before[static_cast<size_t>(3 * r)]);
    EXPECT_EQ(grid[static_cast<size_t>(3 * r + 2)], before[static_cast<size_t>(3 * r + 2)]);
  }
}

TEST(MathFilters, TransformsAgainstNumpy) {
  const auto ref = reference();
  std::vector<float> x = as_float(ref.at("realft_in"));
  const std::vector<float> in = x;
  tm::realft(x.data(), 16, 1);
  const auto& want = ref.at("realft_out");
  for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], want[i], 1e-4) << i;
  tm::realft(x.data(), 16, -1);
  // The pair of transforms is not normalised: forward and back multiplies the data by 8, half of
  // the length 16 passed in. A caller that wants its input back has to divide by that.
  for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], 8.0f * in[i], 1e-4) << i;
  for (const char* sign : {"fourier_plus", "fourier_minus"}) {
    std::vector<float> z = as_float(ref.at("fourier_in"));
    // The sign selects the direction, and each direction has its own reference block, so swapped
    // signs cannot pass.
    tm::fourier(z.data(), 8, std::string(sign) == "fourier_plus" ? 1 : -1);
    const auto& w = ref.at(sign);
    for (size_t i = 0; i < z.size(); ++i) EXPECT_NEAR(z[i], w[i], 1e-4) << sign << " " << i;
  }
}

TEST(MathFilters, FourierSmoothingKeepsEndsAndCutsShortPeriods) {
  // A bump that is zero at both ends: N = 1 changes it by less than the
  // factor 0.9375 allows; the ends stay.
  const int n = 200;
  std::vector<float> bump(n), y(n);
  // The maximum is 1003 at point 100, and with a width of 12 points the bump has died away to the
  // offset 3 at both ends.
  for (int i = 0; i < n; ++i) bump[static_cast<size_t>(i)] = 1000.0f * std::exp(-0.5f * std::pow((i - 100) / 12.0f, 2.0f)) + 3.0f;
  y = bump;
  tm::smooft(sec(y), n, 1.0f);
  EXPECT_EQ(y[0], bump[0]);
  EXPECT_EQ(y[n - 1], bump[n - 1]);
  // 0.0625 is 1 - 0.9375, so the allowed change is about 62.7 counts at any point. The line below
  // is much stricter at the maximum.
  for (int i = 1; i < n - 1; ++i) EXPECT_NEAR(y[static_cast<size_t>(i)], bump[static_cast<size_t>(i)], 0.0625f * 1003.0f) << i;
  EXPECT_NEAR(y[100], bump[100], 1.0f);  // a smooth bump has no short periods to lose
  // N = 20: an oscillation of period 6 points, tapered to zero at the ends,
  // vanishes; one of period 40 stays.
  std::vector<float> fast(n), slow(n);
  for (int i = 0; i < n; ++i) {
    // The squared sine is zero at the first and at the last point, so neither oscillation starts
    // or stops with a jump that would itself contain short periods.
    const float taper = std::pow(std::sin(3.14159265f * static_cast<float>(i) / (n - 1)), 2.0f);
    fast[static_cast<size_t>(i)] = 100.0f * taper * std::sin(2 * 3.14159265f * i / 6.0f);
    slow[static_cast<size_t>(i)] = 100.0f * taper * std::sin(2 * 3.14159265f * i / 40.0f);
  }
  const std::vector<float> slow_in = slow;
  tm::smooft(sec(fast), n, 20.0f);
  tm::smooft(sec(slow), n, 20.0f);
  // Twenty points are left out on each side, the length of the smoothing window, so that end
  // effects do not enter the limit of 2 out of an amplitude of 100.
  for (int i = 20; i < n - 20; ++i) EXPECT_LT(std::fabs(fast[static_cast<size_t>(i)]), 2.0f) << i;
  // Point 50 is 1.25 periods into the slow wave, a crest. A positive product means that the sign
  // survived, so the wave is neither inverted nor shifted by half a period.
  EXPECT_GT(slow[50] * slow_in[50], 0.0f);
  // Point 90, after 2.25 periods, is a crest too. The filter may weaken a period of 40 with N =
  // 20, so half the height is allowed as loss.
  EXPECT_NEAR(std::fabs(slow[90]), std::fabs(slow_in[90]), 0.5f * std::fabs(slow_in[90]));
  // Two points: nothing to change.
  std::vector<float> two = {5, 8};
  tm::smooft(sec(two), 2, 3.0f);
  EXPECT_EQ(two, (std::vector<float>{5, 8}));
}

TEST(MathFilters, SplineWithChordSlopesAgainstScipy) {
  const auto ref = reference();
  const auto xs = as_float(ref.at("spline_x")), ys = as_float(ref.at("spline_y"));
  const int n = static_cast<int>(xs.size());
  farray<float, 1> x(n), y(n), d2(n);
  // farray counts from 1 and the reference vectors from 0, hence the shift by one.
  for (int i = 1; i <= n; ++i) x(i) = xs[static_cast<size_t>(i - 1)], y(i) = ys[static_cast<size_t>(i - 1)];
  // The second derivatives have to be computed before any interpolation, because splint takes them
  // as input along with the points.
  crystlib::math_gen::second_derivative(x, y, n, d2);
  const auto& at = ref.at("spline_at");
  const auto& val = ref.at("spline_val");
  for (size_t k = 0; k < at.size(); ++k) {
    float v = 0;
    crystlib::math_gen::splint(x, y, d2, n, static_cast<float>(at[k]), v);
    EXPECT_NEAR(v, val[k], 1e-4) << at[k];
  }
}

// ---- The tool dialogs ----

class MathTools : public PlotterGl {
 protected:
  fs::path dir = test_temp_path("plotter_gl_math_tools");
  fs::path here;
  void SetUp() override {
    PlotterGl::SetUp();
    wi::set_resources(td::tools_dialogs());
    fs::create_directories(dir);
    here = fs::current_path();
    // The search writes peak.aps and background.xy under bare names, so they land in the working
    // directory; from here they go into the scratch folder and vanish with it.
    fs::current_path(dir);
    sp::peak_threshold = 0.02f;
    sp::shoulder_threshold = 2.0f;
    sp::bkg_threshold = 0.05f;
    sp::iterations = 3;
    sp::peak_type = 1;
  }
  void TearDown() override {
    fs::current_path(here);
    fs::remove_all(dir);
    PlotterGl::TearDown();
  }
  // Copies the points out of the profile, so the result can be kept and compared after the profile
  // has been smoothed in place. It relies on y being stored contiguously from index 1.
  static std::vector<float> ys(int k) {
    const pg::typebas& b = pg::ProfileBas(k);
    return {&b.y(1), &b.y(1) + b.npts};
  }
  // Profiles of 8 points at 10, 11, ... with intensities from f(i, k).
  static void profiles(const std::vector<std::string>& kinds) {
    for (const std::string& kind : kinds) {
      // The number of the coming profile is taken before it is added and captured by value, so
      // each profile gets its own intensities. Point 1 of profile 1, for example, is 10 + (37 +
      // 11) % 17 = 24.
      const int k = pg::NumProfiles + 1;
      add_profile(8, 10.0f, 1.0f, [k](int i) { return 10.0 * k + ((i * 37 + k * 11) % 17); }, kind);
    }
  }
  // Gives null when the dialog is not loaded, so a caller has to load it before using the field.
  static const platform::kit::form_field* field_of(int dialog, int id) {
    auto* f = platform::kit::find_form(dialog);
    return f ? f->field(id) : nullptr;
  }
};

TEST_F(MathTools, SmoothingDialogRuns) {
  struct row {
    const char* what;
    int command;
    std::string plot_mode;
    std::vector<std::string> kinds;
    std::vector<std::string> answers;
    int profiles_after;
    // Holds one entry for each profile present after the run, including a new one, so its length
    // has to equal profiles_after.
    std::vector<bool> changed;  // profiles whose y changed
    std::string message;        // one shown message, "" none
  };
  // A row with a message has a second ok, which closes the box. In a run over all profiles an
  // unsuitable one is skipped with a message and the others are still smoothed; when it is the
  // chosen profile itself, nothing changes.
  const std::vector<row> rows = {
      {"polynomial into a new profile", 40090, "multi", {"DATA", "DATA"}, {"ok"}, 3, {false, false, true}, ""},
      {"polynomial in place", 40090, "multi", {"DATA", "DATA"}, {"answer 140 1330 0", "ok"}, 2, {true, false}, ""},
      {"polynomial over all, one profile file", 40090, "multi", {"DATA", "PRF", "SUMM"},
       {"answer 140 1021 1", "ok", "ok"}, 3, {true, false, true}, "Profile file2.dat\ris of PRF type. It will be ignored"},
      {"Fourier over all, a sum refused", 40020, "multi", {"SMOO", "SUMM"}, {"answer 140 1021 1", "ok", "ok"}, 2,
       {true, false}, "Profile file2.dat\ris not of DATA type. It will be ignored"},
      {"Fourier on a profile file", 40020, "multi", {"PRF", "DATA"}, {"ok", "ok"}, 2, {false, false},
       "Operation not permitted over this profile type"},
      {"Fourier with 25 points", 40020, "multi", {"DATA"}, {"answer 140 1282 25", "ok", "ok"}, 1, {false},
       "Incorrect value of parameter"},
      {"single mode applies to the first profile", 40020, "single", {"DATA", "DATA"},
       {"answer 140 1282 3", "ok"}, 3, {false, false, true}, ""},
      {"cancelled", 40090, "multi", {"DATA"}, {"cancel"}, 1, {false}, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tarquilgl::tqn_initialize::init_val();
    profiles(r.kinds);
    pg::plot_mode = r.plot_mode;
    std::vector<std::vector<float>> before;
    // The snapshot must be taken before the command, since smoothing in place overwrites the
    // points.
    for (int k = 1; k <= pg::NumProfiles; ++k) before.push_back(ys(k));
    sc::clear_log();
    sc::add_answers(r.answers);
    td::tools_command(r.command);
    EXPECT_EQ(sc::answers_left(), 0u);
    ASSERT_EQ(pg::NumProfiles, r.profiles_after);
    for (int k = 1; k <= pg::NumProfiles; ++k) {
      // A profile that did not exist before has no earlier state, so it is compared with profile
      // 1, the source of the copy in these rows. A difference then means that the copy was really
      // smoothed.
      const std::vector<float>& base = k <= static_cast<int>(before.size()) ? before[static_cast<size_t>(k - 1)] : before[0];
      EXPECT_EQ(ys(k) != base, r.changed[static_cast<size_t>(k - 1)]) << k;
    }
    if (!r.message.empty()) {
      EXPECT_EQ(log_with(r.message).size(), 1u);
    } else {
      EXPECT_TRUE(log_with("Error Message").empty());
    }
  }
  // The new profile: kind, file name, title; the source unchanged.
  tarquilgl::tqn_initialize::init_val();
  profiles({"DATA"});
  pg::ProfileAdd(1).filename = std::string(70, 'n');
  sc::add_answers({"ok"});
  td::tools_command(40090);
  ASSERT_EQ(pg::NumProfiles, 2);
  EXPECT_EQ(pg::ProfileAdd(2).source_kind, "SMOO");
  EXPECT_EQ(pg::ProfileAdd(2).filename, "<smoothing>");
  // The title is cut at 80 characters: the words in front take 21, which leaves 59 of the 70
  // letters of the name.
  EXPECT_EQ(pg::ProfileBas(2).title, "Smoothing Polynom of " + std::string(59, 'n'));
  EXPECT_EQ(pg::ProfileBas(2).title.size(), 80u);
  EXPECT_EQ(pg::ProfileAdd(1).filename, std::string(70, 'n'));
  // The expected points come from calling the filter directly on the untouched source, which ties
  // the dialog to the same filter and the same arguments, 5 and 5.
  std::vector<float> expect = ys(1);
  tm::smooth_convolution(sec(expect), 5, 5);
  EXPECT_EQ(ys(2), expect);
  EXPECT_EQ(pg::plot_mode, "multi");
}

TEST_F(MathTools, SmoothingDialogFieldStates) {
  profiles({"DATA", "DATA"});
  pg::plot_mode = "multi";
  // "All profiles" greys the check box, "First profile" brings it back; the
  // polynomial filter's number field is greyed, the number field ranges 1 to 20.
  wi::wdialogload(tm::dlg_smoothing);
  EXPECT_EQ(field_of(tm::dlg_smoothing, tm::ctl_smooth_points)->imax, 20);
  wi::wdialogunload(tm::dlg_smoothing);
  sc::add_answers({"answer 140 1021 1", "answer 140 1330 0"});
  // Answering a greyed field throws out of the dialog loop and leaves the dialog loaded, which is
  // why it is unloaded by hand before the next attempt.
  EXPECT_THROW(tm::smooth_fourier(), platform::kit::script_error);  // the box cannot be edited
  wi::wdialogunload(tm::dlg_smoothing);
  sc::add_answers({"answer 140 1282 7"});
  EXPECT_THROW(tm::smooth_polynomial(), platform::kit::script_error);  // nor the number
  wi::wdialogunload(tm::dlg_smoothing);
  pg::plot_mode = "single";
  sc::add_answers({"answer 140 1021 1"});
  EXPECT_THROW(tm::smooth_fourier(), platform::kit::script_error);  // greyed in single mode
  wi::wdialogunload(tm::dlg_smoothing);
  // Going back to the first profile must enable the check box again, otherwise the third answer
  // would throw as it did above.
  sc::add_answers({"answer 140 1021 1", "answer 140 1020 1", "answer 140 1330 0", "ok"});
  pg::plot_mode = "multi";
  tm::smooth_fourier();
  EXPECT_EQ(pg::NumProfiles, 2);  // in place
  EXPECT_EQ(sc::answers_left(), 0u);
}

TEST_F(MathTools, StoreFullRefusesNewProfiles) {
  profiles({"DATA", "DATA"});
  pg::plot_mode = "multi";
  while (pg::NumProfiles < pg::max_profiles) tarquilgl::tqn_oper_profiles::copy_typebas(pg::ProfileBas(1), pg::ProfileBas(++pg::NumProfiles));
  // Copying the typebas part does not cover the typeadd record, so the kind and name of each
  // filler profile are set here.
  for (int k = 3; k <= pg::max_profiles; ++k) pg::ProfileAdd(k) = pg::ProfileAdd(1);
  const std::string full = "The maximum number of profiles has been attained!";
  sc::add_answers({"ok", "ok"});
  td::tools_command(40090);
  EXPECT_EQ(log_with(full).size(), 1u);
  // Button 1332 ticks the profiles in the list, so the sum has enough operands and the full store
  // is what stops it.
  sc::add_answers({"button 1332", "ok", "ok"});
  td::tools_command(40100);
  // The log is not cleared between the three commands, so the count of the same message rises from
  // 1 to 3.
  EXPECT_EQ(log_with(full).size(), 2u);
  sc::add_answers({"ok", "ok"});
  td::tools_command(40101);
  EXPECT_EQ(log_with(full).size(), 3u);
  EXPECT_EQ(pg::NumProfiles, pg::max_profiles);
  EXPECT_EQ(sc::answers_left(), 0u);
}

TEST_F(MathTools, SumAverageAndDifference) {
  struct row {
    const char* what;
    int command;
    std::vector<std::string> answers;
    std::string message;          // "" success
    std::vector<float> y;         // the new profile's y
    std::string kind, title, name;
  };
  // Profiles: 1 and 2 and 4 on the same points, 3 a profile file, 5 with one
  // x moved, 6 with fewer points.
  const std::vector<row> rows = {
      {"sum of 2 and 4 in list order", 40100, {"cell 141 1331 4 2 1", "cell 141 1331 4 4 1", "ok"}, "",
       {}, "SUMM", "Summation of profiles", "<summation>"},
      {"average of all that can be ticked", 40123, {"button 1332", "cell 141 1331 4 5 0", "cell 141 1331 4 6 0", "ok"},
       "", {}, "AVER", "Average of profiles", "<Average>"},
      {"nothing ticked", 40100, {"button 1332", "button 1333", "ok"}, "ERROR: No profile selected to make sum/average",
       {}, "", "", ""},
      {"one ticked", 40100, {"cell 141 1331 4 1 1", "ok"}, "ERROR: Only one profile selected to make sum/average",
       {}, "", "", ""},
      {"counts differ", 40100, {"cell 141 1331 4 1 1", "cell 141 1331 4 6 1", "ok"},
       "ERROR: The X step size of selected profiles are not equal", {}, "", "", ""},
      {"one x moved", 40123, {"cell 141 1331 4 1 1", "cell 141 1331 4 5 1", "ok"},
       "ERROR: The points of selected profiles are at different positions", {}, "", "", ""},
      {"the counts are checked before any x", 40100,
       {"cell 141 1331 4 1 1", "cell 141 1331 4 5 1", "cell 141 1331 4 6 1", "ok"},
       "ERROR: The X step size of selected profiles are not equal", {}, "", "", ""},
      {"sum cancelled", 40100, {"button 1332", "cancel"}, "Cancelled", {}, "", "", ""},
      {"difference of 2 and 1", 40101, {"answer 139 1226 2", "answer 139 1227 1", "ok"}, "", {}, "DIFF",
       "Difference of profiles: file2.dat - file1.dat", "<difference>"},
      {"difference with a profile file", 40101, {"answer 139 1227 3", "ok"},
       "Difference operation in PRF file is not permitted", {}, "", "", ""},
      {"difference of unequal sizes", 40101, {"answer 139 1227 6", "ok"}, "Size of selected profiles must be the same",
       {}, "", "", ""},
      {"difference of moved points", 40101, {"answer 139 1226 5", "ok"}, "X arrays of each profiles are diferents", {},
       "", "", ""},
      {"difference cancelled", 40101, {"cancel"}, "Cancelled", {}, "", "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tarquilgl::tqn_initialize::init_val();
    profiles({"DATA", "SMOO", "PRF", "DATA", "DATA"});
    // A shift of 0.001 in one position is enough to count as a different grid. The number of
    // points stays 8, so this reaches the check of positions and not the check of counts.
    pg::ProfileBas(5).x(4) += 0.001f;
    add_profile(7, 10.0f, 1.0f, [](int i) { return i; });
    sc::clear_log();
    sc::add_answers(r.answers);
    // A refusal shows a box that needs one more answer. Cancelling shows none, and an extra answer
    // there would be left over.
    if (!r.message.empty() && r.message != "Cancelled") sc::add_answers({"ok"});  // the message box
    td::tools_command(r.command);
    EXPECT_EQ(sc::answers_left(), 0u);
    if (!r.message.empty()) {
      // A refused or cancelled operation must not leave an empty seventh profile behind.
      EXPECT_EQ(pg::NumProfiles, 6);
      if (r.message != "Cancelled") { EXPECT_EQ(log_with(r.message).size(), 1u); }
      else EXPECT_TRUE(log_with("Error Message").empty());
      continue;
    }
    ASSERT_EQ(pg::NumProfiles, 7);
    const pg::typebas& b = pg::ProfileBas(7);
    std::vector<float> want(8);
    for (int i = 1; i <= 8; ++i) {
      const float y1 = pg::ProfileBas(1).y(i), y2 = pg::ProfileBas(2).y(i), y4 = pg::ProfileBas(4).y(i);
      if (r.command == 40100) want[static_cast<size_t>(i - 1)] = y2 + y4;
      // The points are compared for exact equality, so the arithmetic has to be done in the same
      // order: the sum is built in float from left to right, then multiplied by a third in
      // extended precision and rounded to float once.
      if (r.command == 40123)
        want[static_cast<size_t>(i - 1)] = static_cast<float>(static_cast<long double>((y1 + y2) + y4) * (1.0L / 3));
      if (r.command == 40101) want[static_cast<size_t>(i - 1)] = y2 - y1;
    }
    EXPECT_EQ(ys(7), want);
    EXPECT_EQ(b.ymin, *std::min_element(want.begin(), want.end()));
    EXPECT_EQ(b.ymax, *std::max_element(want.begin(), want.end()));
    EXPECT_EQ(pg::ProfileAdd(7).source_kind, r.kind);
    EXPECT_EQ(b.title, r.title);
    EXPECT_EQ(pg::ProfileAdd(7).filename, r.name);
    // The base profile's x and sigma come along unchanged.
    const int base = r.command == 40123 ? 1 : 2;
    for (int i = 1; i <= 8; ++i) {
      EXPECT_EQ(b.x(i), pg::ProfileBas(base).x(i));
      EXPECT_EQ(b.sigma(i), pg::ProfileBas(base).sigma(i));
    }
  }
  // A profile minus itself: zeros; the profile-file row cannot be ticked.
  tarquilgl::tqn_initialize::init_val();
  profiles({"DATA", "PRF"});
  sc::add_answers({"answer 139 1226 1", "answer 139 1227 1", "ok"});
  td::tools_command(40101);
  ASSERT_EQ(pg::NumProfiles, 3);
  EXPECT_EQ(ys(3), std::vector<float>(8, 0.0f));
  EXPECT_EQ(pg::ProfileBas(3).ymin, 0.0f);
  EXPECT_EQ(pg::ProfileBas(3).ymax, 0.0f);
  sc::add_answers({"cell 141 1331 4 2 1"});
  // The row of a profile file is locked in the list, so the script's attempt to tick it throws and
  // the dialog has to be unloaded by hand.
  EXPECT_THROW(td::tools_command(40100), platform::kit::script_error);
  wi::wdialogunload(tm::dlg_summation);
  // A long name of A pushes out B's.
  tarquilgl::tqn_initialize::init_val();
  profiles({"DATA", "DATA"});
  pg::ProfileAdd(1).filename = std::string(54, 'a');
  sc::add_answers({"answer 139 1227 2", "ok"});
  td::tools_command(40101);
  // The title ends at 80 characters: 24 for the words in front, 54 for the first name and 2 for
  // the blank and the minus sign, so nothing of the second name fits.
  EXPECT_EQ(pg::ProfileBas(3).title, "Difference of profiles: " + std::string(54, 'a') + " -");
}

// ---- The point search ----

// Profile 1 from a two-column file.
void load_xy(const std::string& file, int slot = 0) {
  std::ifstream in(file);
  std::vector<float> x, y;
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines, lines starting with an exclamation mark and titles that start with a letter
    // carry no data. A line without two leading numbers is dropped by the extraction below.
    if (line.empty() || line[0] == '!' || std::isalpha(static_cast<unsigned char>(line[0]))) continue;
    std::istringstream s(line);
    float a = 0, b = 0;
    if (s >> a >> b) x.push_back(a), y.push_back(b);
  }
  // The profile is created with zeros just to get the right size; positions and intensities are
  // filled in afterwards.
  const int k = slot ? slot : add_profile(static_cast<int>(x.size()), 0.0f, 0.0f, [](int) { return 0.0; });
  pg::typebas& p = pg::ProfileBas(k);
  for (int i = 1; i <= p.npts; ++i) p.x(i) = x[static_cast<size_t>(i - 1)], p.y(i) = y[static_cast<size_t>(i - 1)];
  // The limits must follow the positions just loaded, as the profile was created with start and
  // step 0. This takes the file to be in increasing order.
  p.xmin = p.x(1);
  p.xmax = p.x(p.npts);
  // The name and the instrument text reappear in the two header lines of the result files, which
  // the tests compare literally.
  p.filename = file;
  p.instrument = "10 XYSIGMA";
}

std::vector<std::pair<float, float>> synthetic_positions() {
  std::ifstream in(data_dir + "search_synthetic_peaks.txt");
  std::vector<std::pair<float, float>> r;
  float a = 0, b = 0;
  while (in >> a >> b) r.emplace_back(a, b);
  return r;
}

bool found_near(const sp::pkb_set& pkb, float x, float tol) {
  for (int i = 0; i < pkb.count; ++i)
    if (std::fabs(pkb.x[static_cast<size_t>(i)] - x) <= tol) return true;
  return false;
}

// A missing file gives an empty list, so a check of the number of lines also fails when nothing
// was written.
std::vector<std::string> lines_of(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> r;
  std::string l;
  while (std::getline(in, l)) r.push_back(l);
  return r;
}

TEST_F(MathTools, PeakSearchOnSyntheticDoublets) {
  load_xy(data_dir + "search_synthetic.xy");
  const pg::typebas& p = pg::ProfileBas(1);
  const auto truth = synthetic_positions();
  // Type 1 keeps both members of each doublet, type 2 drops the second one. The eight pairs
  // therefore give 16 peaks or 8.
  for (int type : {1, 2}) {
    SCOPED_TRACE(type);
    sp::peak_type = type;
    sp::pkb_set pkb;
    // A blank mode asks for peaks; the word "background" asks for background points instead.
    sp::automatic_pkb_search(p, 50.0f, 140.0f, " ", pkb);
    ASSERT_FALSE(sp::err_points) << sp::err_mess_points;
    for (const auto& [ka1, ka2] : truth) {
      EXPECT_TRUE(found_near(pkb, ka1, 0.02f)) << ka1;
      // The comparison works both ways: the second member must be found with type 1 and must be
      // absent with type 2.
      EXPECT_EQ(found_near(pkb, ka2, 0.02f), type == 1) << ka2;
    }
    EXPECT_EQ(pkb.count, type == 1 ? 16 : 8);
    // Sorted, each with its interpolated background under it.
    for (int i = 1; i < pkb.count; ++i) EXPECT_LT(pkb.x[static_cast<size_t>(i - 1)], pkb.x[static_cast<size_t>(i)]);
    for (int i = 0; i < pkb.count; ++i) {
      const float x = pkb.x[static_cast<size_t>(i)];
      // The pattern's background falls by one count per unit of x, from 300 at 50; at 74 it is
      // 276. The wide margin leaves room for interpolation between noisy background points.
      EXPECT_NEAR(pkb.bkg[static_cast<size_t>(i)], 300.0f - (x - 50.0f), 45.0f) << x;
    }
    // peak.aps: the two header lines, the column line and 3F15.5 per peak;
    // no background file.
    const auto lines = lines_of("peak.aps");
    ASSERT_EQ(lines.size(), static_cast<size_t>(pkb.count + 3));
    EXPECT_EQ(lines[0], "! Data file: " + data_dir + "search_synthetic.xy");
    EXPECT_EQ(lines[1], "! Format:    10 XYSIGMA");
    EXPECT_EQ(lines[2], "! peak_position   peak_intensity   background");
    for (int i = 0; i < pkb.count; ++i)
      EXPECT_EQ(lines[static_cast<size_t>(i + 3)],
                crystlib::fortran_format::write("(3F15.5)", {pkb.x[static_cast<size_t>(i)], pkb.y[static_cast<size_t>(i)],
                                                              pkb.bkg[static_cast<size_t>(i)]}));
    // Three fields of 15 columns give 45 characters.
    EXPECT_EQ(lines[3].size(), 45u);
    EXPECT_FALSE(fs::exists("background.xy"));
    // Removed so that the second round reads the file of its own search and not the one from the
    // first.
    fs::remove("peak.aps");
  }
  // A time-of-flight pattern has no Ka pair: nothing is dropped.
  pg::xspace = "TOF";
  sp::peak_type = 2;
  sp::pkb_set pkb;
  sp::automatic_pkb_search(p, 50.0f, 140.0f, " ", pkb);
  // The type is still the one that dropped eight peaks above, so the full 16 come from the change
  // of the x space.
  EXPECT_EQ(pkb.count, 16);
}

TEST_F(MathTools, PeakSearchOnTheMeasuredSicZnPattern) {
  // The engine refines the example; its profile file gives the pattern, the
  // calculated curve and the reflection positions of both phases.
  const fs::path ex = fs::path(EXAMPLES_DIR) / "sic_zn";
  fs::copy_file(ex / "sic_zn.pcr", dir / "sic_zn.pcr");
  fs::copy_file(ex / "sic_zn.dat", dir / "sic_zn.dat");
  const auto run = platform::os::spawn(TESSICON_PATH, {"sic_zn", "sic_zn"}, dir.string(), true);
  ASSERT_TRUE(run.started);
  ASSERT_EQ(run.exit_status, 0);
  const int k = tarquilgl::tqn_oper_profiles::append_profile();
  // Starts at 1, so the check for 0 passes only if the reader has set it.
  int ierr = 1;
  std::string m;
  tarquilgl::tqn_format_files::read_format_prf((dir / "sic_zn.prf").string(), pg::ProfileBas(k), pg::ProfileAdd(k), ierr, m);
  ASSERT_EQ(ierr, 0) << m;
  const pg::typebas& p = pg::ProfileBas(k);
  const pg::typeadd& a = pg::ProfileAdd(k);
  sp::pkb_set pkb;
  sp::automatic_pkb_search(p, 20.0f, 100.0f, " ", pkb);
  ASSERT_FALSE(sp::err_points) << sp::err_mess_points;
  // The strong reflections: the calculated curve at their position above 10%
  // of its largest value, no other reflection within 0.3 degrees.
  float top = 0;
  for (int i = 1; i <= p.npts; ++i) top = std::max(top, p.ycalc(i));
  std::map<int, int> strong;  // phase: reflections checked
  for (int r = 1; r <= a.nrefl; ++r) {
    const float x = a.ReflXpos(r);
    // A plain scan for the measured point nearest to the reflection; the calculated curve is known
    // at the points, not at the reflection position itself.
    int best = 1;
    for (int i = 1; i <= p.npts; ++i)
      if (std::fabs(p.x(i) - x) < std::fabs(p.x(best) - x)) best = i;
    // A reflection with a neighbour closer than 0.3 may merge with it into one maximum, so its own
    // position cannot be demanded of the search.
    bool alone = true;
    for (int o = 1; o <= a.nrefl; ++o)
      if (o != r && std::fabs(a.ReflXpos(o) - x) < 0.3f) alone = false;
    if (p.ycalc(best) < 0.1f * top || !alone) continue;
    ++strong[a.ReflNPhase(r)];
    EXPECT_TRUE(found_near(pkb, x, 0.1f)) << "phase " << a.ReflNPhase(r) << " at " << x;
  }
  // Without these counts the loop could skip every reflection and the test would pass without
  // having checked one.
  EXPECT_GE(strong[1], 1);  // SiC
  EXPECT_GE(strong[2], 5);  // Zn
}

TEST_F(MathTools, BackgroundSearchAndFailures) {
  load_xy(data_dir + "search_synthetic.xy");
  const pg::typebas& p = pg::ProfileBas(1);
  sp::pkb_set pkb;
  sp::automatic_pkb_search(p, 60.0f, 100.0f, "background", pkb);
  ASSERT_FALSE(sp::err_points) << sp::err_mess_points;
  ASSERT_GE(pkb.count, 2);
  // The number of points is bounded by the square root of the number of pattern points in the
  // range: for 2001 that is 44.7, cut to 44.
  EXPECT_LE(pkb.count, static_cast<int>(std::sqrt(2001.0f)));
  for (int i = 0; i < pkb.count; ++i) {
    const float x = pkb.x[static_cast<size_t>(i)];
    EXPECT_GE(x, 60.0f);
    EXPECT_LE(x, 100.0f);
    // On the background (its lowest counts), off the peaks.
    EXPECT_NEAR(pkb.y[static_cast<size_t>(i)], 300.0f - (x - 50.0f) - 10.0f, 40.0f) << x;
    if (i) {
      EXPECT_GT(x, pkb.x[static_cast<size_t>(i - 1)]);
    }
  }
  const auto lines = lines_of("background.xy");
  ASSERT_EQ(lines.size(), static_cast<size_t>(pkb.count + 3));
  EXPECT_EQ(lines[2], "! position      background_value");
  EXPECT_EQ(lines[3], crystlib::fortran_format::write("(2F15.5)", {pkb.x[0], pkb.y[0]}));
  EXPECT_EQ(lines[3].size(), 30u);
  EXPECT_FALSE(fs::exists("peak.aps"));
  EXPECT_TRUE(sp::background_X.allocated());
  // Failures leave the result as it was; the next search starts clean.
  const sp::pkb_set kept = pkb;
  struct row {
    float lo, hi;
    const char* mode;
    std::string message;
  };
  // The first two rows have a window of 0.05, too narrow for enough background points, once in
  // each mode. In the third the lower limit lies above the upper one, so no point can be inside.
  // The peak search needs the background first and fails with the same message.
  const std::vector<row> rows = {
      {60.0f, 60.05f, "background", " The number of determined background points is too low, peak search impossible!"},
      {60.0f, 60.05f, " ", " The number of determined background points is too low, peak search impossible!"},
      {500.0f, 40.0f, " ", " The number of determined background points is too low, peak search impossible!"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.lo);
    sp::automatic_pkb_search(p, r.lo, r.hi, r.mode, pkb);
    EXPECT_TRUE(sp::err_points);
    EXPECT_EQ(sp::err_mess_points, r.message);
    EXPECT_EQ(pkb.x, kept.x);
    EXPECT_EQ(pkb.count, kept.count);
  }
  // The only peak stands before the first background point: its background
  // is -1, the intensity check drops it and the search has found nothing.
  fs::remove("peak.aps");
  // The peak sits at the third of 200 points, so close to the start that no background point can
  // come before it.
  const int k = add_profile(200, 10.0f, 0.1f, [](int i) { return 100.0 + 1000.0 * std::exp(-0.5 * (i - 3) * (i - 3)); });
  sp::automatic_pkb_search(pg::ProfileBas(k), 0.0f, 100.0f, " ", pkb);
  EXPECT_TRUE(sp::err_points);
  EXPECT_EQ(sp::err_mess_points, " ! No peak detected !");
  EXPECT_EQ(pkb.count, kept.count);
  EXPECT_FALSE(fs::exists("peak.aps"));
  // A successful search has to clear the error flag that the failed one left set.
  sp::automatic_pkb_search(p, 60.0f, 100.0f, "background", pkb);
  EXPECT_FALSE(sp::err_points);
  // A write that fails is reported: a directory stands where the file goes.
  fs::remove("peak.aps");
  fs::create_directory("peak.aps");
  sp::automatic_pkb_search(p, 50.0f, 140.0f, " ", pkb);
  EXPECT_TRUE(sp::err_points);
  // The message has to name the file, so the user can tell which of the two could not be written.
  EXPECT_NE(sp::err_mess_points.find("'peak.aps'"), std::string::npos);
  EXPECT_EQ(pkb.count, kept.count);
  fs::remove("peak.aps");
}

// The two result files: golden lines of a known point list, and the files of
// a search read back by the plotter's x-y-sigma reader ("Open pattern file",
// XYSIGMA) to the values the search returned.
TEST_F(MathTools, ResultFilesAreGoldenAndReadBack) {
  pg::typebas pattern;
  pattern.filename = "sample.dat";
  pattern.instrument = "10 XYSIGMA";
  // The writers take the points from these module arrays and just the count from the argument, so
  // the arrays have to be allocated and filled for at least that many points first.
  sp::background_X.allocate(2);
  sp::background_Y.allocate(2);
  sp::background_X(1) = 60.125f, sp::background_Y(1) = 251.5f;
  sp::background_X(2) = 101.0f, sp::background_Y(2) = 1234.56787f;
  ASSERT_TRUE(sp::write_background_file(pattern, 2));
  EXPECT_EQ(lines_of("background.xy"),
            (std::vector<std::string>{"! Data file: sample.dat", "! Format:    10 XYSIGMA",
                                      "! position      background_value", "       60.12500      251.50000",
                                      "      101.00000     1234.56787"}));
  sp::peak_position.allocate(1);
  sp::peak_intensity.allocate(1);
  sp::peak_background.allocate(1);
  // A background of -1 is the value given to a peak with no background point before it; the writer
  // must put it out like any other number.
  sp::peak_position(1) = 74.03125f, sp::peak_intensity(1) = 1500.25f, sp::peak_background(1) = -1.0f;
  ASSERT_TRUE(sp::write_peak_file(pattern, 1));
  EXPECT_EQ(lines_of("peak.aps"),
            (std::vector<std::string>{"! Data file: sample.dat", "! Format:    10 XYSIGMA",
                                      "! peak_position   peak_intensity   background",
                                      "       74.03125     1500.25000       -1.00000"}));
  fs::remove("background.xy");
  fs::remove("peak.aps");

  load_xy(data_dir + "search_synthetic.xy");
  namespace dp = crystlib::diffraction_patterns_mod;
  for (const char* mode : {"background", " "}) {
    SCOPED_TRACE(mode);
    sp::pkb_set pkb;
    sp::automatic_pkb_search(pg::ProfileBas(1), 50.0f, 140.0f, mode, pkb);
    ASSERT_FALSE(sp::err_points) << sp::err_mess_points;
    const bool peaks = std::string(mode) == " ";
    pg::typebas back;
    // The reader reports through a global flag, which is reset so that an earlier error is not
    // taken for one of this file.
    dp::init_err_diffpatt();
    dp::read_pattern_one(peaks ? "peak.aps" : "background.xy", back, "XYSIGMA");
    ASSERT_FALSE(dp::err_diffpatt) << dp::err_diffpatt_mess;
    ASSERT_EQ(back.npts, pkb.count);
    for (int i = 1; i <= pkb.count; ++i) {
      const size_t j = static_cast<size_t>(i - 1);
      // The file keeps five decimals, so a value read back can differ from the one in memory by
      // rounding; 1e-4 allows for that and for single precision.
      EXPECT_NEAR(back.x(i), pkb.x[j], 1e-4) << i;
      EXPECT_NEAR(back.y(i), pkb.y[j], 1e-4) << i;
      // The third column of the peak file is read as the sigma, squared.
      if (peaks) { EXPECT_NEAR(std::sqrt(back.sigma(i)), pkb.bkg[j], 1e-4 * pkb.bkg[j]) << i; }
    }
  }
}

// A value of a search beyond the F15.5 of its result file (asterisks), or
// filling it (run into the value before), would not read back: the search
// says so and writes no file, and a file that stood there is kept.
TEST_F(MathTools, ResultFilesRefuseValuesThatDoNotReadBack) {
  pg::typebas pattern;
  pattern.filename = "sample.dat";
  pattern.instrument = "10 XYSIGMA";
  // F15.5 leaves nine places before the decimal point, sign included. 2.0e10 needs 17 characters
  // and 4.0e9 needs 16, so both turn into asterisks; 123456792.00000 and -12345678.00000 take
  // exactly 15, which leaves no blank in front. Either way the columns could not be told apart on
  // reading.
  const struct {
    const char* what;
    bool peaks;
    float x, y;
    const char* message;
  } rows[] = {
      {"a background position beyond", false, 2.0e10f, 251.5f,
       "A value does not fit its field: ***************      251.50000"},
      {"a background value filling", false, 60.125f, 123456792.0f,
       "A value does not fit its field: 60.12500123456792.00000"},
      {"a peak intensity beyond", true, 74.03125f, 4.0e9f,
       "A value does not fit its field: 74.03125***************       -1.00000"},
      {"a peak intensity filling", true, 74.03125f, -12345678.0f,
       "A value does not fit its field: 74.03125-12345678.00000       -1.00000"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const char* file = r.peaks ? "peak.aps" : "background.xy";
    std::ofstream(file) << "kept\n";
    // The writers are called directly here, without the search that resets the error state, so it
    // is cleared by hand for each row.
    sp::err_points = false;
    sp::err_mess_points.clear();
    bool written = true;
    if (r.peaks) {
      sp::peak_position.allocate(1);
      sp::peak_intensity.allocate(1);
      sp::peak_background.allocate(1);
      sp::peak_position(1) = r.x, sp::peak_intensity(1) = r.y, sp::peak_background(1) = -1.0f;
      written = sp::write_peak_file(pattern, 1);
    } else {
      sp::background_X.allocate(1);
      sp::background_Y.allocate(1);
      sp::background_X(1) = r.x, sp::background_Y(1) = r.y;
      written = sp::write_background_file(pattern, 1);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(sp::err_points);
    EXPECT_EQ(sp::err_mess_points, r.message);
    // The values must be checked before the file is opened for writing, since opening it would
    // already have emptied the old contents.
    EXPECT_EQ(lines_of(file), std::vector<std::string>{"kept"});
    fs::remove(file);
  }
}

TEST_F(MathTools, SortByIncreasingOrderCarriesCompanions) {
  farray<float, 1> a(5), b(5), c(5);
  const float av[] = {3, 1, 2, 1, 0}, bv[] = {30, 10, 20, 11, 0};
  // The second companion is the negative of the first, so a row that was exchanged in one array
  // but not in the other shows at once.
  for (int i = 1; i <= 5; ++i) a(i) = av[i - 1], b(i) = bv[i - 1], c(i) = -bv[i - 1];
  sp::sort_by_increasing_order(a, b, 5, &c);
  std::vector<float> A, B, C;
  for (int i = 1; i <= 5; ++i) A.push_back(a(i)), B.push_back(b(i)), C.push_back(c(i));
  EXPECT_EQ(A, (std::vector<float>{0, 1, 1, 2, 3}));
  // The sort is not stable: of the two keys 1, the one with 10 stood first in the input and comes
  // out after the one with 11. The companions must stay with their own key in any case.
  EXPECT_EQ(B, (std::vector<float>{0, 11, 10, 20, 30}));  // the exchange sort's order of equal keys
  EXPECT_EQ(C, (std::vector<float>{0, -11, -10, -20, -30}));
  // Without a third array the sort must still work, and the count of 3 restricts it to the first
  // three elements.
  sp::sort_by_increasing_order(b, a, 3);
  EXPECT_EQ(b(1), 0);
}

TEST_F(MathTools, DetectionDialogsFillTheTables) {
  load_xy(data_dir + "search_synthetic.xy");
  add_profile(10, 50.0f, 1.0f, [](int i) { return i; });  // profile 2 is never searched
  // The dialog passes the plotted range to the search, so these two values set the window: the
  // pattern has peaks outside 70 to 95 that must not get into the table.
  pg::xplot_min = 70.0f;
  pg::xplot_max = 95.0f;
  pg::plot_mode = "single";
  // OK with new settings: the visible range only.
  sc::add_answers({"answer 148 1357 2.5", "answer 148 1359 4", "ok"});
  td::tools_command(40092);
  EXPECT_FLOAT_EQ(sp::shoulder_threshold, 2.5f);
  EXPECT_EQ(sp::iterations, 4);
  ASSERT_GT(pg::peak_count, 0);
  for (int i = 0; i < pg::peak_count; ++i) {
    EXPECT_GT(pg::peak_points[static_cast<size_t>(i)].x, 70.0f);
    EXPECT_LT(pg::peak_points[static_cast<size_t>(i)].x, 95.0f);
  }
  EXPECT_TRUE(found_near({pg::peak_count, {pg::peak_points[0].x}, {}, {}}, 74.0f, 0.02f));
  const int table = pg::peak_count;
  const float first = pg::peak_points[0].x;
  // Cancel keeps the settings and the table.
  sc::add_answers({"answer 148 1356 0.5", "answer 148 1021 1", "cancel"});
  td::tools_command(40092);
  EXPECT_FLOAT_EQ(sp::peak_threshold, 0.02f);
  EXPECT_EQ(sp::peak_type, 1);
  EXPECT_EQ(pg::peak_count, table);
  EXPECT_EQ(pg::peak_points[0].x, first);
  // A stored type outside 1 to 4 opens on "Single peaks"; the doublet types
  // come back from the radio group.
  sp::peak_type = 5;
  sc::add_answers({"ok"});
  td::tools_command(40092);
  EXPECT_EQ(sp::peak_type, 1);
  sc::add_answers({"answer 148 1022 1", "ok"});
  // The three radio buttons used here run from 1020, so 1022 is the third and stores type 3.
  td::tools_command(40092);
  EXPECT_EQ(sp::peak_type, 3);
  // Background detection twice: the table is replaced, not appended to.
  sc::add_answers({"answer 149 1358 0.08", "ok"});
  td::tools_command(40159);
  EXPECT_FLOAT_EQ(sp::bkg_threshold, 0.08f);
  const int nb = pg::back_count;
  ASSERT_GE(nb, 2);
  sc::add_answers({"ok"});
  td::tools_command(40159);
  // The same search on the same range must give the same count; appending would have doubled it.
  EXPECT_EQ(pg::back_count, nb);
  // A failed search shows the search's message and keeps the table.
  const int table3 = pg::peak_count;
  const float first3 = pg::peak_points[0].x;
  EXPECT_LT(table3, table);  // the Mo ratio is within 0.005 of the Cu one
  // A window of 51 to 53 holds too few background points, which is the way to make the search fail
  // from within the dialog.
  pg::xplot_min = 51.0f;
  pg::xplot_max = 53.0f;
  sc::clear_log();
  sc::add_answers({"ok", "ok"});
  td::tools_command(40092);
  EXPECT_EQ(log_with(" The number of determined background points is too low, peak search impossible!").size(), 1u);
  EXPECT_EQ(pg::peak_count, table3);
  EXPECT_EQ(pg::peak_points[0].x, first3);
  EXPECT_EQ(sc::answers_left(), 0u);
}

TEST_F(MathTools, MorePeaksThanTheTableHolds) {
  // 250 separate peaks on a flat background.
  add_profile(250 * 40, 10.0f, 0.01f, [](int i) {
    // Each peak has a cell of 40 points with its maximum at offset 20 and a width of 2 points, so
    // neighbouring peaks are well apart. The 10000 points of step 0.01 cover 10 to 110, the range
    // plotted below.
    const int c = (i - 1) % 40;
    return 100.0 + 1000.0 * std::exp(-0.5 * std::pow((c - 20) / 2.0, 2.0));
  });
  pg::xplot_min = 10.0f;
  pg::xplot_max = 110.0f;
  // Three entries and a marker value stand in the table beforehand. The search finds more peaks
  // than the table's 200 places, and the refusal has to leave the old contents alone instead of
  // storing a part of the new ones.
  pg::peak_count = 3;
  pg::peak_points[0].x = 42.0f;
  sc::clear_log();
  sc::add_answers({"ok", "ok"});
  td::tools_command(40092);
  EXPECT_EQ(log_with("Max num. peaks").size(), 1u);
  EXPECT_EQ(pg::peak_count, 3);
  EXPECT_EQ(pg::peak_points[0].x, 42.0f);
  EXPECT_EQ(sc::answers_left(), 0u);
}

TEST_F(MathTools, SimplePeakFinder) {
  struct row {
    const char* what;
    int n;
    float lo, hi;
    int peak_at;  // 0 flat
    std::string message;
    int found;
  };
  // The positions equal the point numbers, so 10 to 18 covers nine points, one short of the ten
  // required, while 100 to 200 lies wholly behind the last point at 30.
  const std::vector<row> rows = {
      {"nine points in range", 30, 10.0f, 18.0f, 15, "Number of points < 10", 0},
      {"range beyond the profile", 30, 100.0f, 200.0f, 15, "Zone of peak detection out of range", 0},
      {"flat", 30, 0.0f, 100.0f, 0, "", 0},
      {"one maximum", 30, 0.0f, 100.0f, 15, "", 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tarquilgl::tqn_initialize::init_val();
    // The finder adds to the table, so it is emptied to make the count of this row its own.
    pg::peak_count = 0;
    const int at = r.peak_at;
    add_profile(r.n, 1.0f, 1.0f, [at](int i) { return at ? 50.0 + 5000.0 * std::exp(-0.5 * std::pow((i - at) / 3.0, 2.0)) : 50.0; });
    int ierr = -1;
    std::string m;
    tm::peak_autodetect(pg::ProfileBas(1), r.lo, r.hi, ierr, m);
    EXPECT_EQ(m, r.message);
    // The status follows the message: 0 goes with an empty text, as in the flat profile, where
    // finding no peak is not an error.
    EXPECT_EQ(ierr, r.message.empty() ? 0 : 1);
    EXPECT_EQ(pg::peak_count, r.found);
    if (r.found) {
      const float x = pg::peak_points[0].x;
      // The finder reports a position on the grid and may place the maximum one step late, so 15
      // and 16 both count for a peak at 15.
      EXPECT_TRUE(x == static_cast<float>(at) || x == static_cast<float>(at + 1)) << x;
    }
  }
  // The table is appended to, and at 200 entries the finder stops.
  pg::peak_count = pg::max_peak_points;
  int ierr = 0;
  std::string m;
  tm::peak_autodetect(pg::ProfileBas(1), 0.0f, 100.0f, ierr, m);
  EXPECT_EQ(m, "Max num. peaks");
  EXPECT_EQ(pg::peak_count, pg::max_peak_points);
}

}  // namespace
}  // namespace plotter_gl_test
