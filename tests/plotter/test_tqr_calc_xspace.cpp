// The abscissa spaces: every conversion routine against numpy's images
// (scripts/gen_tqr_calc_fixtures.py), every chain of the X space menu for
// each data kind with its round trip, regions and zoom kept in order, the
// cancelled wavelength dialog, the helpers, and the wavelength change with
// its ".NWL" file read back by the free-format reader.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_file.h"
#include "tqr_calc_fixture.h"

namespace calc = tarquil::calc;
namespace fs = std::filesystem;

namespace {

// One row of the fixture: the routine's name, the abscissa given to it, its parameter and the
// image expected. The numbers are read as doubles, and only the inputs are narrowed to float
// before the conversion, so the expected image keeps its full precision.
struct image_case {
  std::string routine;
  double x, par, image;
};

// Rows keep the order of the file. A fixture that cannot be opened gives an empty table, which the
// size assertion of the first test turns into a failure.
std::vector<image_case> image_table() {
  std::vector<image_case> out;
  std::ifstream in(fs::path(TEST_DATA_DIR) / "plotter" / "tqr_xspace_images.txt");
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream s(l);
    image_case c;
    s >> c.routine >> c.x >> c.par >> c.image;
    out.push_back(c);
  }
  return out;
}

// The keys are the names used in the fixture's first column. Equal counts together with at() on
// each fixture name force the two sets to match, so a routine added here needs rows there, and the
// reverse.
const std::map<std::string, int (*)()> routines = {
    {"2theta_q", calc::passage_2theta_q},   {"q_2theta", calc::passage_q_2theta},
    {"2theta_d", calc::passage_2theta_d},   {"d_2theta", calc::passage_d_2theta},
    {"d_q_q_d", calc::passage_d_q_q_d},     {"q_s", calc::passage_q_s},
    {"s_q", calc::passage_s_q},             {"s_d_d_s", calc::passage_s_d_d_s},
    {"energy_q", calc::passage_energy_q},   {"q_energy", calc::passage_q_energy},
    {"energy_d_d_energy", calc::passage_energy_d_d_energy},
    {"tof_d", calc::passage_tof_d},         {"d_tof", calc::passage_d_tof},
};

using XSpace = CalcStore;

TEST_F(XSpace, EveryRoutineGivesNumpysImages) {
  const auto table = image_table();
  ASSERT_GT(table.size(), 50u);
  std::map<std::string, std::vector<image_case>> by_routine;
  // Grouping keeps the file order within a routine, so case i can be compared with point i + 1 of
  // the converted pattern.
  for (const auto& c : table) by_routine[c.routine].push_back(c);
  ASSERT_EQ(by_routine.size(), routines.size());
  for (const auto& [name, cases] : by_routine) {
    std::vector<float> x;
    for (const auto& c : cases) x.push_back(static_cast<float>(c.x));
    pattern(1, x);
    // A routine converts the whole pattern in one call, so only the first row's parameter is used:
    // the rows of one routine must share it. It is stored as wavelength and as p1 alike, which
    // spares the loop from knowing which of them a routine reads.
    tp::longueur_d_onde(1) = static_cast<float>(cases[0].par);
    tp::p1(1) = static_cast<float>(cases[0].par);
    tp::coef_p1 = true;
    ASSERT_EQ(routines.at(name)(), 0) << name;
    // The tolerance is absolute up to an image of 1 and relative above it: 2e-6 for 0.5, but 0.04
    // for 20000.
    for (std::size_t i = 0; i < cases.size(); ++i)
      EXPECT_NEAR(tp::X(static_cast<int>(i) + 1, 1), cases[i].image, 2e-6 * std::max(1.0, std::fabs(cases[i].image)))
          << name << " of " << cases[i].x;
  }
  // The values the users quote: 30 degrees at 1.54056 A.
  pattern(1, {30.0f});
  tp::longueur_d_onde(1) = 1.54056f;
  // Q = 4 pi sin(15) / 1.54056 = 2.111191: the sine takes half the 2theta angle.
  calc::passage_2theta_q();
  EXPECT_NEAR(tp::X(1, 1), 2.111191, 1e-6);
  pattern(1, {30.0f, 0.05f});
  calc::passage_2theta_d();
  EXPECT_NEAR(tp::X(1, 1), 2.976133, 1e-6);
  // At 0.05 degrees Bragg's law would give a d of about 1765; the routine stores the mark 99
  // instead.
  EXPECT_EQ(tp::X(2, 1), 99.0f);
}

// A pattern of each data kind in its raw space, with two excluded regions
// and a zoom window inside it.
void raw_pattern(int kind) {
  // Kind 0 is 2theta, 1 time of flight and 2 energy. Exactly one flag is set, so nothing remains
  // from the kind used before.
  tp::data_2theta = kind == 0;
  tp::data_tof = kind == 1;
  tp::data_energy = kind == 2;
  std::vector<float> x;
  const float lo = kind == 0 ? 10.0f : kind == 1 ? 3000.0f : 12.0f, hi = kind == 0 ? 120.0f : kind == 1 ? 20000.0f : 80.0f;
  // Forty evenly spaced points with both ends included: i = 39 gives hi.
  for (int i = 0; i < 40; ++i) x.push_back(lo + (hi - lo) * static_cast<float>(i) / 39.0f);
  CalcStore::pattern(1, x);
  CalcStore::pattern(2, x);
  tp::longueur_d_onde(1) = 1.54056f;
  // Pattern 2 has the same abscissae as pattern 1 but another wavelength, so equal images in both
  // slots mean that no wavelength was applied.
  tp::longueur_d_onde(2) = 1.2f;
  tp::p1(1) = kind == 1 ? 5000.0f : 30.0f;
  tp::p1(2) = tp::p1(1);
  tp::coef_p1 = kind != 0;
  // With wl set and both wavelengths filled in, the 2theta conversions run without the wavelength
  // dialog; the chain test scripts no answers for one.
  tp::wl = kind == 0;
  tp::nombre_de_regions_exclues = 2;
  // For 2theta, with lo = 10 and hi = 120, the regions are 21 to 32 and 76 to 87, and the zoom
  // runs from 15.5 to 109.
  tp::ALOW(1) = lo + 0.1f * (hi - lo);
  tp::AHIGH(1) = lo + 0.2f * (hi - lo);
  tp::ALOW(2) = lo + 0.6f * (hi - lo);
  tp::AHIGH(2) = lo + 0.7f * (hi - lo);
  tp::zoom_Xmin = lo + 0.05f * (hi - lo);
  tp::zoom_Xmax = lo + 0.9f * (hi - lo);
  tp::Xmini = tp::zoom_Xmin;
  tp::Xmaxi = tp::zoom_Xmax;
  // The abscissae have just been rebuilt in raw units, so the space must be set to match; a value
  // left by an earlier chain would make the next command convert from the wrong space.
  tp::X_space = calc::space_raw;
}

// The raw space has a command of its own; the other targets go through space_command.
void go(int target) {
  if (target == calc::space_raw) calc::raw_space_command();
  else calc::space_command(target);
}

// All 75 combinations run, including those where start equals target or is the raw space itself.
// Each compares two routes from the same raw pattern: straight to the target, and through the
// start space.
TEST_F(XSpace, EveryChainForEachKindAgreesAndRoundTrips) {
  for (int kind = 0; kind < 3; ++kind)
    for (int start = 1; start <= 5; ++start)
      for (int target = 1; target <= 5; ++target) {
        SCOPED_TRACE("kind " + std::to_string(kind) + " from " + std::to_string(start) + " to " +
                     std::to_string(target));
        // The target reached directly from the raw space.
        raw_pattern(kind);
        // Copied before the first conversion, because the commands overwrite the abscissae in
        // place; the return trip is measured against this copy.
        const std::vector<float> raw = xs(1);
        go(target);
        ASSERT_EQ(tp::X_space, target);
        const std::vector<float> direct = xs(1), direct2 = xs(2);
        // The same through the start space.
        raw_pattern(kind);
        go(start);
        ASSERT_EQ(tp::X_space, start);
        go(target);
        ASSERT_EQ(tp::X_space, target);
        EXPECT_EQ(tp::legend_X.text, calc::space_legend(target));
        for (std::size_t i = 0; i < direct.size(); ++i) {
          // The longer route rounds to float more often, hence a relative margin of 3e-6; the
          // added 1e-6 serves values close to zero.
          EXPECT_NEAR(tp::X(static_cast<int>(i) + 1, 1), direct[i], 3e-6 * std::fabs(direct[i]) + 1e-6) << i;
          EXPECT_NEAR(tp::X(static_cast<int>(i) + 1, 2), direct2[i], 3e-6 * std::fabs(direct2[i]) + 1e-6) << i;
        }
        // A conversion that decreases, such as 2theta to d, turns each pair of limits round, so
        // low and high have to be exchanged to stay in order.
        for (int r = 1; r <= 2; ++r) EXPECT_LT(tp::ALOW(r), tp::AHIGH(r)) << r;
        EXPECT_LT(tp::zoom_Xmin, tp::zoom_Xmax);
        EXPECT_EQ(tp::Xmini, tp::zoom_Xmin);
        EXPECT_EQ(tp::Xmaxi, tp::zoom_Xmax);
        // And back to the raw space within 4-byte rounding.
        go(calc::space_raw);
        ASSERT_EQ(tp::X_space, calc::space_raw);
        for (std::size_t i = 0; i < raw.size(); ++i)
          EXPECT_NEAR(tp::X(static_cast<int>(i) + 1, 1), raw[i], 1e-5 * std::fabs(raw[i])) << i;
      }
}

TEST_F(XSpace, SpaceEdgeCases) {
  // Q again in Q space converts nothing and keeps the Q legend.
  raw_pattern(0);
  calc::space_command(calc::space_q);
  const std::vector<float> q = xs(1);
  calc::space_command(calc::space_q);
  // Exact equality is meant: even a harmless recomputation could change the last bit.
  EXPECT_EQ(xs(1), q);
  EXPECT_EQ(tp::legend_X.text, "Q (Å-1)");
  // 1/d -> s halves, s -> 1/d doubles.
  calc::space_command(calc::space_s);
  const std::vector<float> s = xs(1);
  calc::space_command(calc::space_inv_d);
  // A factor of 2 changes only the binary exponent, so halving and doubling lose nothing and can
  // be compared exactly.
  for (std::size_t i = 0; i < s.size(); ++i) EXPECT_EQ(tp::X(static_cast<int>(i) + 1, 1), 2.0f * s[i]);
  calc::space_command(calc::space_s);
  EXPECT_EQ(xs(1), s);
  // 2theta -> d: abscissae decrease, limits stay ordered.
  raw_pattern(0);
  calc::space_command(calc::space_d);
  for (int i = 2; i <= tp::nombre_de_points(1); ++i) EXPECT_LT(tp::X(i, 1), tp::X(i - 1, 1));
  EXPECT_LT(tp::ALOW(1), tp::AHIGH(1));
  // A hidden pattern is not converted; abscissae outside 1..5 are left.
  raw_pattern(0);
  tp::trace_pattern(2) = false;
  const std::vector<float> hidden = xs(2);
  calc::space_command(calc::space_q);
  EXPECT_EQ(xs(2), hidden);
  raw_pattern(0);
  tp::X_space = 6;
  calc::space_command(calc::space_q);
  EXPECT_EQ(tp::X_space, 6);
  // The two patterns start with equal abscissae but different wavelengths, so they would part if
  // the command had converted them.
  EXPECT_EQ(xs(1), xs(2));
  // Zoom limits at zero: d -> 2theta gives 180, d -> Q the mark 99.
  pattern(1, {0.0f, 1.0f});
  tp::nombre_de_regions_exclues = 1;
  tp::ALOW(1) = 0;
  tp::AHIGH(1) = 1;
  tp::zoom_Xmin = 0;
  tp::zoom_Xmax = 2;
  // The region 0 to 1 becomes 99 and 2 pi, the zoom 0 to 2 becomes 99 and pi. Both pairs come out
  // reversed and are exchanged, which puts 99 at the upper end.
  calc::passage_d_q_q_d();
  EXPECT_EQ(tp::X(1, 1), 99.0f);
  EXPECT_EQ(tp::AHIGH(1), 99.0f);
  EXPECT_EQ(tp::zoom_Xmax, 99.0f);
  EXPECT_NEAR(tp::zoom_Xmin, M_PI, 1e-6);
  pattern(1, {0.0f, 1.0f});
  tp::zoom_Xmin = 0;
  tp::zoom_Xmax = 2;
  tp::longueur_d_onde(1) = 1.54056f;
  // With d = 0 there is no finite sine, and the angle is set to 180. The zoom limit 2 gives 2
  // asin(1.54056 / 4), about 45.3 degrees, so here too the limits change places.
  calc::passage_d_2theta();
  EXPECT_EQ(tp::X(1, 1), 180.0f);
  EXPECT_EQ(tp::zoom_Xmax, 180.0f);  // exchanged: the image of 0 is the upper limit
}

TEST_F(XSpace, CancelledWavelengthChangesNothing) {
  raw_pattern(0);
  // Set after raw_pattern, which fills in a wavelength and sets wl; with both cleared, the
  // conversion has to ask.
  tp::longueur_d_onde(1) = 0;
  tp::wl = false;
  tp::legend_X.text = "2 Theta (deg.)";
  const std::vector<float> before = xs(1);
  platform::script::add_answers({"cancel"});
  calc::space_command(calc::space_s);  // a chain of two steps
  // One answer serves the whole two-step chain: the cancel ends it at the first step, with no
  // second dialog and no stop in an intermediate space.
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_EQ(xs(1), before);
  EXPECT_EQ(tp::X_space, 1);
  EXPECT_EQ(tp::legend_X.text, "2 Theta (deg.)");
  EXPECT_FALSE(tp::wl);
  EXPECT_TRUE(log_has("Enter wavelength (Å)"));
  // A value at 0.1 or below is refused as well; an accepted one converts.
  platform::script::add_answers({"answer * 2 0.1", "ok"});
  calc::space_command(calc::space_q);
  EXPECT_EQ(tp::X_space, 1);
  platform::script::add_answers({"answer * 2 1.54056", "ok"});
  calc::space_command(calc::space_q);
  EXPECT_EQ(tp::X_space, 2);
  EXPECT_EQ(tp::longueur_d_onde(1), 1.54056f);
  EXPECT_EQ(tp::legend_X.text, "Q (Å-1)");
}

TEST_F(XSpace, Helpers) {
  // The angle is 2 asin(s) in degrees and keeps the sign of s; a sine above 1 is held at 180
  // rather than giving a NaN.
  struct {
    float s, two_theta;
  } bragg[] = {{0.0f, 0.0f}, {0.5f, 60.0f}, {-0.5f, -60.0f}, {1.0f, 180.0f}, {1.5f, 180.0f}};
  for (const auto& c : bragg) {
    // Starts at a value no row expects, so an output left unwritten is noticed even for s = 0.
    float t = -1;
    calc::bragg_get_2theta(c.s, t);
    EXPECT_NEAR(t, c.two_theta, 2e-5) << c.s;
  }
  float x = 0, d = 0;
  tp::GLB1 = 10;
  tp::GLB8 = 5000;
  tp::GLB9 = 0;
  // With GLB9 = 0 the relation is linear: x = 10010 - 10 = 10000 and d = 10000 / 5000 = 2.
  calc::calcul_tof(10010, x, d);
  EXPECT_FLOAT_EQ(d, 2.0f);
  EXPECT_FLOAT_EQ(x, 10000.0f);
  // A time below the offset GLB1 gives 0 for both outputs, not a negative d.
  calc::calcul_tof(0.05f, x, d);
  EXPECT_EQ(d, 0.0f);
  EXPECT_EQ(x, 0.0f);
  tp::GLB9 = 5000;  // a = 2e-4: the quadratic root
  // The time is 30010, so 5000 d^2 + 5000 d = 30000, with the roots 2 and -3; the positive one is
  // wanted.
  calc::calcul_tof(10 + 5000 * 2 + 5000 * 4, x, d);
  EXPECT_NEAR(d, 2.0f, 1e-5);
  // multiplication_x: every abscissa, region and the zoom, no reordering.
  pattern(1, {1, 2});
  tp::nombre_de_regions_exclues = 1;
  tp::ALOW(1) = 1;
  tp::AHIGH(1) = 2;
  tp::zoom_Xmin = 1;
  tp::zoom_Xmax = 3;
  // The negative factor reverses the limits: the region 1 to 2 becomes -2 to -4 and stays that
  // way. Putting limits in order is left to the code that calls this.
  calc::multiplication_x(-2.0f);
  EXPECT_EQ(xs(1), (std::vector<float>{-2, -4}));
  EXPECT_EQ(tp::ALOW(1), -2.0f);
  EXPECT_EQ(tp::zoom_Xmax, -6.0f);
  EXPECT_EQ(tp::Xmaxi, -6.0f);
}

TEST_F(XSpace, OpeningAFileInQSpaceAndAFailedRead) {
  raw_pattern(0);
  const std::vector<float> raw = xs(1);
  calc::space_command(calc::space_q);
  const std::vector<float> q = xs(1);
  calc::before_reading_in_space();
  for (std::size_t i = 0; i < raw.size(); ++i) EXPECT_NEAR(tp::X(static_cast<int>(i) + 1, 1), raw[i], 1e-4);
  // Only the abscissae return to raw units; X_space still names Q, which tells the second call
  // where to go back to.
  EXPECT_EQ(tp::X_space, calc::space_q);
  // false stands for a failed read: the patterns already loaded must still return to Q with their
  // legend.
  calc::after_reading_in_space(false);
  for (std::size_t i = 0; i < q.size(); ++i) EXPECT_NEAR(tp::X(static_cast<int>(i) + 1, 1), q[i], 1e-5);
  EXPECT_EQ(tp::legend_X.text, "Q (Å-1)");
}

TEST_F(XSpace, WavelengthChangeWritesTheNwlFile) {
  fs::create_directories(dir / "a.b");
  const fs::path data = dir / "a.b" / "pattern";  // a dot in the folder only
  pattern(1, {20.0f, 60.0f, 100.0f, 140.0f}, {10, 20, 30, 40});
  tp::data_file(1).name = data.string();
  tp::num_file_on_screen = 1;
  tp::longueur_d_onde(1) = 1.54056f;
  // The first two answers fill in and accept the wavelength dialog; the last one closes the
  // message that follows.
  platform::script::add_answers({"answer * 2 2.0", "ok", "ok"});
  calc::change_wave_length();
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_FALSE(tp::change_wl);
  EXPECT_TRUE(log_has("Enter new wavelength (Å)"));
  const fs::path nwl = dir / "a.b" / "pattern.NWL";
  ASSERT_TRUE(fs::exists(nwl));
  // The result is added as a second pattern. For 140 degrees the new sine is 2 / 1.54056 * sin(70)
  // = 1.22, so the point goes; for 100 degrees it is 0.9945, which still gives 167.98.
  ASSERT_EQ(tp::Npat, 2);
  // The longer wavelength drops the point whose new sine reaches 1.
  EXPECT_EQ(tp::nombre_de_points(2), 3);
  EXPECT_EQ(tp::data_file(2).title, "new_wave_length");
  EXPECT_EQ(tp::nb_pattern_to_plot, 2);
  EXPECT_TRUE(log_has("pattern.NWL has been created "));
  const std::vector<std::string> lines = read_lines(nwl);
  const std::vector<std::string> golden = {
      "! Powder Diffraction Pattern calculated from : " + data.string(),
      "! Old wavelength:    1.54056",
      "! New wavelength:    2.00000",
      "       26.05693       10.00000",  // numpy: 2 asin(2 / 1.54056 sin(x / 2))
      "       80.94976       20.00000",
      "      167.97743       30.00000",
  };
  EXPECT_EQ(lines, golden);
  // The free-format reader takes it back.
  const std::vector<float> x2 = xs(2), y2 = ys(2);
  // The store is emptied and the reader's counters return to zero so that the file lands in slot
  // 1; x2 and y2 had to be copied before this.
  tp::deallocate_arrays();
  tp::allocate_arrays();
  tarquil::tqr_file::pattern_index = tarquil::tqr_file::nb_patterns = tarquil::tqr_file::active_pattern = 0;
  tarquil::tqr_file::data_file_name = nwl.string();
  tarquil::tqr_file::numero_format = 1;
  platform::script::add_answers(std::vector<std::string>(8, "ok"));
  tarquil::tqr_file::lecture_fichier();
  ASSERT_TRUE(tp::io_ok);
  ASSERT_EQ(tp::nombre_de_points(1), 3);
  for (int i = 1; i <= 3; ++i) {
    // The file holds five decimals, so the values read back agree only to about that rounding.
    EXPECT_NEAR(tp::X(i, 1), x2[static_cast<std::size_t>(i - 1)], 1e-5);
    EXPECT_NEAR(tp::Y(i, 1), y2[static_cast<std::size_t>(i - 1)], 1e-5);
  }
}

TEST_F(XSpace, WavelengthChangeOfAnNwlFileKeepsItAndWideCountsKeepTheirColumns) {
  // A pattern converted once, opened again and converted again: its own file
  // stands as it was and the new one is <name>_new.NWL. Counts that fill or
  // pass F15.5 keep a blank before them and read back.
  const fs::path data = dir / "scan v1.NWL";
  const std::vector<std::string> held = {"! held", "20.0 10.0", "60.0 20.0"};
  struct row {
    const char* name;  // the data file's name as loaded
    const char* written;
  } rows[] = {{"scan v1.NWL", "scan v1_new.NWL"}, {"./scan v1.NWL", "./scan v1_new.NWL"}, {"scan v1.xy", "scan v1.NWL"}};
  // The first two rows name the held file itself, the second through a path with ".." in it, so
  // comparing the names as text would not show that it is the same file. In the third row the .xy
  // name leads to "scan v1.NWL", and the held file is replaced.
  for (const row& r : rows) {
    // Written afresh on each pass.
    write_lines(data, held);
    tp::Npat = 0;
    pattern(1, {20.0f, 60.0f}, {123456789.0f, -12345678.0f});
    const std::string name = r.name[0] == '.' ? (dir / ".." / dir.filename() / (r.name + 2)).string()
                                              : (dir / r.name).string();
    tp::data_file(1).name = name;
    tp::num_file_on_screen = 1;
    tp::longueur_d_onde(1) = 1.54056f;
    platform::script::add_answers({"answer * 2 1.0", "ok", "ok"});
    calc::change_wave_length();
    ASSERT_EQ(tp::Npat, 2) << r.name;
    const fs::path out = fs::path(name).parent_path() / fs::path(r.written).filename();
    EXPECT_EQ(tp::data_file(2).name, out.string()) << r.name;
    // Skipped for the .xy row, whose output is the held file.
    if (out != data) EXPECT_EQ(read_lines(data), held) << r.name;
    const std::vector<std::string> lines = read_lines(out);
    ASSERT_EQ(lines.size(), 5u) << r.name;
    // 123456789 becomes 123456792 as a float, and with five decimals it takes all 15 columns.
    // Without the extra blank it would run into the angle and the reader would see a single
    // number.
    EXPECT_EQ(lines[3], "       12.94399 123456792.00000") << r.name;  // 2 asin(sin(x / 2) / 1.54056)
    EXPECT_EQ(lines[4], "       37.87751 -12345678.00000") << r.name;
    const std::vector<float> x2 = xs(2), y2 = ys(2);
    tp::deallocate_arrays();
    tp::allocate_arrays();
    tarquil::tqr_file::pattern_index = tarquil::tqr_file::nb_patterns = tarquil::tqr_file::active_pattern = 0;
    tarquil::tqr_file::data_file_name = out.string();
    tarquil::tqr_file::numero_format = 1;
    tarquil::tqr_file::lecture_fichier();
    ASSERT_TRUE(tp::io_ok) << r.name;
    ASSERT_EQ(tp::nombre_de_points(1), 2) << r.name;
    // Exact, unlike the abscissae: both counts are whole numbers that a float holds and the file
    // writes out in full.
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(tp::Y(i, 1), y2[static_cast<std::size_t>(i - 1)]) << r.name;
    if (out != data) fs::remove(out);
  }
}

TEST_F(XSpace, WavelengthChangeCancelledOrUnwritable) {
  pattern(1, {20.0f, 60.0f}, {1, 2});
  tp::data_file(1).name = (dir / "none" / "p.dat").string();  // a folder that does not exist
  tp::num_file_on_screen = 1;
  tp::longueur_d_onde(1) = 1.54056f;
  platform::script::add_answers({"cancel"});
  calc::change_wave_length();
  EXPECT_EQ(tp::Npat, 1);
  platform::script::add_answers({"answer * 2 1.0", "ok", "ok"});
  calc::change_wave_length();
  // The wavelength was accepted, but as the file cannot be written no second pattern is added
  // either.
  EXPECT_EQ(tp::Npat, 1);
  EXPECT_TRUE(log_has("Cannot write " + (dir / "none" / "p.NWL").string()));
}

}  // namespace
