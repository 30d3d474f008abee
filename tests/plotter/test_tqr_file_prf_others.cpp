// The older plotter's profile files in every layout: one simulated two-phase
// pattern written by scripts/gen_tqr_profile_fixtures.py in the engine's
// block, column and IGOR layouts, as JANA2000, RIETAN2000, DEBVIN, CIF and
// single-peak fit (zlf) files, each read into the store and compared with the
// values the script wrote; then the errors and limits of those readers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_prf.h"
#include "test_profile_files.h"

namespace tp = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;
namespace ff = crystlib::fortran_format;
namespace fs = std::filesystem;

namespace {

const fs::path profiles = fs::path(TEST_DATA_DIR) / "plotter" / "profiles";

struct expected_values {
  struct point {
    float x, yo, yc, bg;
  };
  struct reflection {
    float pos;
    int phase;
    int h, k, l;
    // The label in index fields of width columns.
    std::string label(int width) const {
      return "(" + ff::write("(3I" + std::to_string(width) + ")", {h, k, l}) + ")";
    }
  };
  struct row {
    float s, fo, fc;
    std::string label;
  };
  std::vector<point> points;
  std::vector<reflection> refl;
  std::vector<std::pair<float, float>> regions;
  std::vector<tf::profile_parameter_type> peaks;
  std::vector<float> peak_pos;
  std::vector<row> sorted, unsorted;
};

const expected_values& expected() {
  static const expected_values e = [] {
    expected_values v;
    std::ifstream in(profiles / "expected.txt");
    auto label = [](std::string s) {
      for (char& c : s)
        if (c == '_') c = ' ';
      return s;
    };
    for (std::string line; std::getline(in, line);) {
      std::istringstream s(line);
      std::string k;
      s >> k;
      if (k == "P") {
        expected_values::point p{};
        s >> p.x >> p.yo >> p.yc >> p.bg;
        v.points.push_back(p);
      } else if (k == "R") {
        expected_values::reflection r{};
        std::string text;
        s >> r.pos >> r.phase >> text;
        for (char& c : text)
          if (c == '_' || c == '(' || c == ')') c = ' ';
        std::istringstream(text) >> r.h >> r.k >> r.l;
        v.refl.push_back(r);
      } else if (k == "E") {
        float a, b;
        s >> a >> b;
        v.regions.emplace_back(a, b);
      } else if (k == "F") {
        tf::profile_parameter_type p;
        float pos;
        s >> pos >> p.intensity >> p.fwhm >> p.eta;
        v.peaks.push_back(p);
        v.peak_pos.push_back(pos);
      } else if (k == "S" || k == "U") {
        expected_values::row r;
        s >> r.s >> r.fo >> r.fc >> r.label;
        r.label = label(r.label);
        (k == "S" ? v.sorted : v.unsorted).push_back(r);
      }
    }
    return v;
  }();
  return e;
}

class OtherProfiles : public ProfileFiles {};

// What a layout gives: the slots it fills and the reflection details it
// carries.
struct layout_case {
  const char* file;
  int format;
  int slots;            // pattern_index after the load
  int points;           // points of slots 1 to 3
  int labels;           // width of the (h k l) fields of the labels; 0: none
  bool regions;         // excluded regions come with the file
  bool background;      // slot 4 is the background (DEBVIN)
  float pos_tolerance;  // of the reflection positions
};

}  // namespace

// Every layout of the same simulated pattern fills the slots with the same
// values: observed and calculated intensities, reflection positions, phases
// and labels, excluded regions; the difference curve and the mark heights
// follow from them.
TEST_F(OtherProfiles, EveryLayoutGivesTheSameSlots) {
  const expected_values& e = expected();
  ASSERT_EQ(e.points.size(), 200u);
  const layout_case cases[] = {
      {"sim_block.prf", 101, 4, 200, 3, true, false, 1e-4f},
      {"sim_columns_blocks.prf", 101, 4, 200, 3, true, false, 1e-4f},
      {"sim_columns_combined.prf", 101, 4, 200, 3, true, false, 1e-4f},
      {"sim_igor.prf", 101, 4, 200, 0, true, false, 1e-4f},
      {"sim_rietan.pat", 103, 4, 200, 3, true, false, 1e-4f},
      {"sim_jana.prf", 102, 4, 200, 3, true, false, 1e-4f},
      {"sim_debvin.gra", 104, 4, 200, 0, false, true, 0},
      {"sim_cif_profile.cif", 105, 4, 200, 4, false, false, 2e-3f},
  };
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.file);
    dims(15, 6000);
    fresh_script();
    ASSERT_TRUE(load_profile(profiles / c.file, c.format));
    EXPECT_EQ(tf::pattern_index, c.slots);
    EXPECT_EQ(tp::data_file(1).comment, "Yobs");
    EXPECT_EQ(tp::data_file(3).comment, "Yobs-Ycalc");
    EXPECT_EQ(tp::data_file(4).comment, c.background ? "Background_points" : "Bragg_position");
    EXPECT_EQ(tf::x_axis_title, "2 Theta (deg.)");
    ASSERT_EQ(tp::nombre_de_points(1), c.points);
    EXPECT_EQ(tp::nombre_de_points(2), c.points);
    EXPECT_EQ(tp::nombre_de_points(3), c.points);
    EXPECT_FLOAT_EQ(tf::plot_xmin, 10.0f);
    EXPECT_NEAR(tf::plot_xmax, 29.9f, 1e-4);
    for (int i = 1; i <= c.points; ++i) {
      const expected_values::point& p = e.points[static_cast<std::size_t>(i - 1)];
      ASSERT_NEAR(tp::X(i, 1), p.x, 1e-4) << i;
      ASSERT_EQ(tp::X(i, 2), tp::X(i, 1)) << i;
      ASSERT_EQ(tp::X(i, 3), tp::X(i, 1)) << i;
      ASSERT_NEAR(tp::Y(i, 1), p.yo, 1e-3) << i;
      ASSERT_NEAR(tp::Y(i, 2), p.yc, 1e-3) << i;
      ASSERT_NEAR(tp::Y(i, 3) - tp::decalage_difference, p.yo - p.yc, 2e-3) << i;
    }
    if (c.background) {
      ASSERT_EQ(tp::nombre_de_points(4), c.points);
      for (int i = 1; i <= c.points; ++i) ASSERT_NEAR(tp::Y(i, 4), e.points[i - 1].bg, 1e-3) << i;
      continue;
    }
    ASSERT_EQ(tp::nombre_de_points(4), static_cast<int>(e.refl.size()));
    EXPECT_EQ(tp::NPHASE, 2);
    for (int r = 1; r <= tp::nombre_de_points(4); ++r) {
      const expected_values::reflection& x = e.refl[static_cast<std::size_t>(r - 1)];
      EXPECT_NEAR(tp::X(r, 4), x.pos, c.pos_tolerance) << r;
      EXPECT_EQ(tp::num_phase(r), x.phase) << r;
      EXPECT_EQ(crystlib::rtrim(tp::hkl(r)), c.labels ? x.label(c.labels) : "(  ?  ?  ?)") << r;
      // The marks of phase 2 stand below those of phase 1.
      if (r > 1 && tp::num_phase(r) == 2 && tp::num_phase(r - 1) == 1) {
        EXPECT_LT(tp::Y(r, 4), tp::Y(r - 1, 4));
      }
    }
    if (c.regions) {
      ASSERT_EQ(tp::n_excluded_regions, 2);
      for (int j = 1; j <= 2; ++j) {
        EXPECT_NEAR(tp::ALOW(j), e.regions[j - 1].first, 1e-4) << j;
        EXPECT_NEAR(tp::AHIGH(j), e.regions[j - 1].second, 1e-4) << j;
      }
    }
  }
}

// The single-peak fit's result: five slots, the peaks' positions at the
// marks' height and their parameters; without peaks slot 5 is empty.
TEST_F(OtherProfiles, ProfileFitResultFile) {
  const expected_values& e = expected();
  for (int m : {3, 0}) {
    SCOPED_TRACE(m);
    dims(15, 6000);
    fresh_script();
    ASSERT_TRUE(load_profile(profiles / ("sim_zlf_m" + std::to_string(m) + ".zlf"), 100));
    EXPECT_EQ(tf::pattern_index, 5);
    EXPECT_EQ(tp::data_file(4).comment, "Background_points");
    EXPECT_EQ(tp::data_file(5).comment, "Bragg_position");
    EXPECT_EQ(crystlib::rtrim(tf::plot_title), " => TITLE: Simulated two-phase pattern");
    EXPECT_EQ(tf::NPTS_read, 200);
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(tp::nombre_de_points(j), 200);
    for (int i = 1; i <= 200; ++i) {
      ASSERT_NEAR(tp::X(i, 4), e.points[i - 1].x, 1e-4);
      ASSERT_NEAR(tp::Y(i, 1), e.points[i - 1].yo, 1e-3);
      ASSERT_NEAR(tp::Y(i, 4), e.points[i - 1].bg, 1e-3);
    }
    ASSERT_EQ(tp::nombre_de_points(5), m);
    ASSERT_EQ(tf::Profile_parameter.size(1), m);
    for (int i = 1; i <= m; ++i) {
      EXPECT_NEAR(tp::X(i, 5), e.peak_pos[i - 1], 1e-4);
      EXPECT_FLOAT_EQ(tp::Y(i, 5), -40.0f);
      EXPECT_NEAR(tf::Profile_parameter(i).intensity, e.peaks[i - 1].intensity, 1e-3);
      EXPECT_NEAR(tf::Profile_parameter(i).fwhm, e.peaks[i - 1].fwhm, 1e-6);
      EXPECT_NEAR(tf::Profile_parameter(i).eta, e.peaks[i - 1].eta, 1e-6);
    }
  }
}

// The single-crystal file of the script, sorted by sin(theta)/lambda and as
// flipping ratios against the reflection number.
TEST_F(OtherProfiles, SingleCrystalRowsSortedAndAsFlippingRatios) {
  const expected_values& e = expected();
  struct row {
    std::vector<std::string> answers;
    const std::vector<expected_values::row>* rows;
    bool numbered;
  } cases[] = {{{"answer * 2 1", "answer * 4 1", "ok"}, &e.sorted, false},
               {{"answer * 3 1", "answer * 4 0", "ok"}, &e.unsorted, true}};
  for (const row& c : cases) {
    SCOPED_TRACE(c.numbered);
    dims(15, 6000);
    tf::sc_f2calc_only = tf::sc_f2_data = tf::sc_flipping = tf::sc_sort = false;
    fresh_script(c.answers);
    ASSERT_TRUE(load_profile(profiles / "sim_xtal.prf", 101));
    EXPECT_EQ(tf::pattern_index, 3);
    ASSERT_EQ(tp::nombre_de_points(1), static_cast<int>(c.rows->size()));
    for (int i = 1; i <= tp::nombre_de_points(1); ++i) {
      const expected_values::row& r = (*c.rows)[static_cast<std::size_t>(i - 1)];
      EXPECT_NEAR(tp::X(i, 1), c.numbered ? static_cast<float>(i) : r.s, 1e-5) << i;
      EXPECT_NEAR(tp::Y(i, 1), r.fo, 1e-3) << i;
      EXPECT_NEAR(tp::Y(i, 2), r.fc, 1e-3) << i;
      EXPECT_EQ(tp::hkl(i).substr(0, 11), r.label) << i;
    }
  }
}

namespace {

std::vector<std::string> zlf_lines(const std::string& points_line, const std::string& peaks_line, int rows,
                                   int peak_rows) {
  std::vector<std::string> l{" => TITLE: t", " => Data file name: a.dat", " => Instrm        :   10",
                             " => Lambda(1&2)   :  1.54060  1.54430", points_line, peaks_line, "    2Theta ..."};
  for (int i = 0; i < rows; ++i) {
    std::string r = ff::write("(F10.4,4F10.2)", {10.0f + 0.1f * i, 100.0f + i, 99.0f, 1.0f, 50.0f});
    if (i < peak_rows) r += ff::write("(F10.4,F10.2,1X,F10.2,A)", {11.0f + i, -40.0f, 500.0f, "    2150  0.5000"});
    l.push_back(r);
  }
  return l;
}

}  // namespace

// The count lines of the zlf file, the fixed fields with implied decimals,
// and a file with more peaks than points.
TEST_F(OtherProfiles, ProfileFitCountsAndFields) {
  struct row {
    const char* what;
    std::vector<std::string> lines;
    bool ok;
    const char* box;
    int points, marks;
  } rows[] = {
      {"peak count without a colon", zlf_lines(" => Numb.of.points: 3", "        2", 3, 2), true, nullptr, 3, 2},
      {"any text before the colon", zlf_lines("anything at all:    3", " => peaks: 1", 3, 1), true, nullptr, 3, 1},
      {"more peaks than points", zlf_lines(" => n: 2", " => m: 3", 2, 2), true, nullptr, 2, 2},
      {"point count without a colon", zlf_lines("    3", " => m: 1", 3, 1), false, "! Erroneous format !", 0, 0},
      {"negative point count", zlf_lines(" => n: -3", " => m: 1", 3, 1), false, "number of points", 0, 0},
      {"point count not an integer", zlf_lines(" => n: 2.5", " => m: 1", 3, 1), false, "number of points", 0, 0},
      {"peak count missing", zlf_lines(" => n: 3", " => m:", 3, 1), false, "number of peaks", 0, 0},
      {"no data line", zlf_lines(" => n: 3", " => m: 0", 0, 0), false, "No data point", 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    dims(15, 6000);
    fresh_script();
    write_lines(dir / "f.zlf", r.lines);
    ASSERT_EQ(load_profile(dir / "f.zlf", 100), r.ok);
    if (r.box) {
      EXPECT_TRUE(boxed(r.box));
      EXPECT_EQ(tf::pattern_index, 0);
      continue;
    }
    EXPECT_EQ(tp::nombre_de_points(1), r.points);
    EXPECT_EQ(tp::nombre_de_points(5), r.marks);
    // 2150 without a decimal point in an F8.4 field reads 0.2150.
    EXPECT_NEAR(tf::Profile_parameter(1).fwhm, 0.2150f, 1e-6);
    EXPECT_NEAR(tf::Profile_parameter(1).eta, 0.5f, 1e-6);
    EXPECT_NEAR(tp::X(1, 5), 11.0f, 1e-4);
  }
}

// JANA2000: excluded regions from runs of zero observed values, the
// threshold itself kept, a file without its end lines, and the limits.
TEST_F(OtherProfiles, Jana2000RegionsAndEnds) {
  auto point = [](float x, float y) { return ff::write("(F10.4,2F15.6)", {x, y, 1.0f}); };
  auto file = [&](const std::vector<float>& obs, bool ends) {
    std::vector<std::string> l{"   1   0",
                               ff::write("(3I4,F5.1,I4,F10.4,F10.1,F15.1)", {1, 0, 0, 1.0f, 1, 10.05f, 0.0f, 0.0f})};
    // Without its end lines the reflection block runs to the end of the file.
    if (!ends) return l;
    l.push_back(" 999");
    for (std::size_t i = 0; i < obs.size(); ++i) l.push_back(point(10.0f + 0.1f * static_cast<float>(i), obs[i]));
    l.push_back("  999.0000");
    return l;
  };
  struct row {
    std::vector<float> obs;
    bool ends;
    std::vector<std::pair<float, float>> regions;
    int refl;
  } rows[] = {
      {{5, 0, 0, 7, 0}, true, {{10.1f, 10.2f}, {10.4f, 10.4f}}, 1},
      {{5, 1.0e-6f, -2, 7, 8}, true, {{10.2f, 10.2f}}, 1},
      {{0, 0, 3, 4}, true, {{10.0f, 10.1f}}, 1},
      {{}, false, {}, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.obs.size());
    dims(15, 6000);
    fresh_script();
    write_lines(dir / "j.prf", file(r.obs, r.ends));
    const bool ok = load_profile(dir / "j.prf", 102);
    EXPECT_EQ(tp::nombre_de_points(4), r.refl);
    if (!r.ends) {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(boxed("No data point"));
      continue;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(tp::nombre_de_points(1), static_cast<int>(r.obs.size()));
    ASSERT_EQ(tp::n_excluded_regions, static_cast<int>(r.regions.size()));
    for (std::size_t j = 0; j < r.regions.size(); ++j) {
      EXPECT_NEAR(tp::ALOW(static_cast<int>(j) + 1), r.regions[j].first, 1e-4) << j;
      EXPECT_NEAR(tp::AHIGH(static_cast<int>(j) + 1), r.regions[j].second, 1e-4) << j;
    }
  }
  // 101 runs of zeros: refused, naming the limit.
  std::vector<float> obs;
  for (int k = 0; k < 101; ++k) obs.insert(obs.end(), {0.0f, 5.0f});
  dims(15, 6000);
  fresh_script();
  write_lines(dir / "j.prf", file(obs, true));
  EXPECT_FALSE(load_profile(dir / "j.prf", 102));
  EXPECT_TRUE(boxed("More than 100 excluded regions"));
  EXPECT_EQ(tf::pattern_index, 0);
  // A phase count beyond the limit, one too large for any integer among
  // them: refused as too many phases.
  for (const char* count : {"   300   0", "   1e39   0", "   3333333333333333333333333333333333333333333333333   0"}) {
    SCOPED_TRACE(count);
    std::vector<std::string> l = file({5, 6}, true);
    l[0] = count;
    dims(15, 6000);
    fresh_script();
    write_lines(dir / "j.prf", l);
    EXPECT_FALSE(load_profile(dir / "j.prf", 102));
    EXPECT_TRUE(boxed("phases in the profile file"));
  }
}

// DEBVIN: a file of exactly MaxPoints lines is read whole, a longer one is
// cut there with the warning, a one-point file is refused.
TEST_F(OtherProfiles, DebvinPointLimits) {
  struct row {
    int lines;
    bool ok, warned;
    int kept;
  } rows[] = {{50, true, false, 50}, {51, true, true, 50}, {1, false, false, 1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.lines);
    dims(15, 50);
    fresh_script();
    std::vector<std::string> l;
    for (int i = 0; i < r.lines; ++i) l.push_back(std::to_string(10 + i) + ", 5 4 3");
    write_lines(dir / "d.gra", l);
    EXPECT_EQ(load_profile(dir / "d.gra", 104), r.ok);
    EXPECT_EQ(boxed("Increase MaxPoints"), r.warned);
    EXPECT_EQ(tp::nombre_de_points(4), r.kept);
    if (!r.ok) {
      EXPECT_TRUE(boxed("! Erroneous format: NPTS = 1 !"));
    } else {
      EXPECT_FLOAT_EQ(tp::Y(r.kept, 4), 3.0f);
    }
  }
}

// RIETAN2000: a line of no section ends the read as a failure.
TEST_F(OtherProfiles, RietanUnknownLineFails) {
  write_lines(dir / "r.pat", {"WAVES/O twoth, yobs, ycal, delta, bg", "BEGIN", "10 1 1 0 0", "11 2 2 0 0", "END",
                              "something else", "X end"});
  EXPECT_FALSE(load_profile(dir / "r.pat", 103));
  EXPECT_TRUE(boxed("Problem reading the data file: erronueous format ?"));
  EXPECT_EQ(line_named("Problem reading the data file"), 6);  // the unknown line
  EXPECT_EQ(tf::pattern_index, 0);
}

// CIF profiles: a value with its uncertainty, the title's first word, real
// indices, a missing wavelength, a file without its block name, a profile
// without reflections.
TEST_F(OtherProfiles, CifProfileCases) {
  const std::string refl_int = ff::write("(3I4,2I3,A,2F14.4,F8.2,F10.5)", {1, 0, 2, 6, 1, "  o  ", 1.0f, 1.0f, 0.0f, 2.5f});
  const std::string refl_real =
      ff::write("(3F7.2,2I3,A,2F14.4,F8.2,F10.5)", {1.5f, 0.0f, 0.0f, 2, 3, "  o  ", 1.0f, 1.0f, 0.0f, 2.0f});
  auto cif = [&](bool block, bool wavelength_first, bool reflections) {
    std::vector<std::string> l{"data_x"};
    if (block) l.push_back("  _pd_block_id   first second");
    if (wavelength_first) l.push_back("_diffrn_radiation_wavelength  1.5000");
    l.insert(l.end(), {"loop_", "_pd_proc_point_id", "_pd_proc_2theta_corrected", "_pd_proc_intensity_total",
                       "_pd_calc_intensity_total", "_pd_proc_intensity_bkg_calc", "",
                       "    12   25.300  1532(41)  1498.7  10.0", "    13   25.400  1540  1500.5  10.0",
                       "_pd_proc_number_of_points      2", ""});
    if (reflections) l.insert(l.end(), {"loop_", "      _refln_d_spacing", refl_int, refl_real, ""});
    if (!wavelength_first) l.push_back("_diffrn_radiation_wavelength  1.5000");
    return l;
  };
  struct row {
    const char* what;
    std::vector<std::string> lines;
    bool ok;
    const char* box;
    int slots, refl;
  } rows[] = {
      {"whole", cif(true, true, true), true, nullptr, 4, 2},
      {"no reflection loop", cif(true, true, false), true, nullptr, 3, 0},
      {"wavelength after the reflections", cif(true, false, true), false, "Wavelength is missing in the CIF file.", 0,
       0},
      {"no block name", cif(false, true, true), false, "No profile data included in the CIF file !!", 0, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    dims(15, 6000);
    fresh_script();
    write_lines(dir / "p.cif", r.lines);
    ASSERT_EQ(load_profile(dir / "p.cif", 105), r.ok);
    EXPECT_EQ(tf::pattern_index, r.slots);
    if (r.box) {
      EXPECT_TRUE(boxed(r.box));
    }
    EXPECT_EQ(tp::nombre_de_points(1), 2);
    EXPECT_NEAR(tp::X(1, 1), 25.3f, 1e-5);
    EXPECT_NEAR(tp::Y(1, 1), 1532.0f, 1e-3);
    EXPECT_NEAR(tp::Y(1, 2), 1498.7f, 1e-3);
    EXPECT_NEAR(tp::Y(2, 2), 1500.5f, 1e-3);
    if (!r.ok) continue;
    EXPECT_EQ(crystlib::rtrim(tf::plot_title), "first");
    EXPECT_EQ(tp::nombre_de_points(4), r.refl);
    EXPECT_EQ(tp::NPHASE, r.refl ? 3 : 0);
    if (r.refl == 0) continue;
    EXPECT_EQ(crystlib::rtrim(tp::hkl(1)), "(   1   0   2)");
    EXPECT_EQ(crystlib::rtrim(tp::hkl(2)), "(   1.50   0.00   0.00)");
    EXPECT_EQ(tp::num_phase(2), 3);
    // 2theta = 2 asin(lambda / 2d)
    EXPECT_NEAR(tp::X(1, 4), 2.0 * std::asin(1.5 / 5.0) * 180.0 / M_PI, 1e-3);
    EXPECT_NEAR(tp::X(2, 4), 2.0 * std::asin(1.5 / 4.0) * 180.0 / M_PI, 1e-3);
  }
}

// The reflection loop of the engine's powder CIF with its indices at their
// edges: an index after the first that fills its columns is written after a
// blank of its own (the rest of the row one column on), a satellite's index
// with fewer decimals in its columns, and a row of a file written before
// that blank (the indices run together) is read in the loop's columns. The
// label keeps the indices apart; phase and position come from the row.
TEST_F(OtherProfiles, CifReflectionRowsAtTheirEdges) {
  const std::string tail = "  o  ";
  const struct {
    std::string row;
    const char* label;
    int phase;
    float d;
  } cases[] = {
      {ff::write("(i4,1x,i4,i4,2i3,a,2f14.4,f8.2,f10.5)", {1, -100, 2, 6, 1, tail, 1.0f, 2.0f, 0.0f, 2.5f}),
       "(   1 -100   2)", 1, 2.5f},
      {ff::write("(i4,i4,1x,i4,2i3,a,2f14.4,f8.2,f10.5)", {-3, 0, 1000, 2, 2, tail, 1.0f, 2.0f, 0.0f, 3.0f}),
       "(  -3   0 1000)", 2, 3.0f},
      {ff::write("(3i4,2i3,a,2f14.4,f8.2,f10.5)", {1, -100, 2, 6, 3, tail, 1.0f, 2.0f, 0.0f, 4.0f}),
       "(   1 -100   2)", 3, 4.0f},
      {ff::write("(f7.2,f7.1,f7.2,2i3,a,2f14.4,f8.2,f10.5)",
                 {1.5f, -100.3f, 0.0f, 2, 1, tail, 1.0f, 2.0f, 0.0f, 2.0f}),
       "(   1.50 -100.30   0.00)", 1, 2.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    dims(15, 6000);
    fresh_script();
    write_lines(dir / "p.cif", {"data_x", "  _pd_block_id   first", "_diffrn_radiation_wavelength  1.5000", "loop_",
                                "_pd_proc_point_id", "_pd_proc_2theta_corrected", "_pd_proc_intensity_total",
                                "_pd_calc_intensity_total", "_pd_proc_intensity_bkg_calc", "",
                                "    12   25.300  1532(41)  1498.7  10.0", "    13   25.400  1540  1500.5  10.0",
                                "_pd_proc_number_of_points      2", "", "loop_", "      _refln_d_spacing", c.row, ""});
    ASSERT_TRUE(load_profile(dir / "p.cif", 105));
    ASSERT_EQ(tp::nombre_de_points(4), 1);
    EXPECT_EQ(crystlib::rtrim(tp::hkl(1)), c.label);
    EXPECT_EQ(tp::num_phase(1), c.phase);
    EXPECT_NEAR(tp::X(1, 4), 2.0 * std::asin(1.5 / (2.0 * c.d)) * 180.0 / M_PI, 1e-3);
  }
}

// The header constants correct the abscissae through the plot's
// calculations: the angular correction of the block layout, the
// time-of-flight calibration of the column layout.
TEST_F(OtherProfiles, HeaderConstantsCorrectTheAbscissae) {
  std::vector<std::string> l = read_lines(profiles / "sim_block.prf");
  l[3] = ff::write("(I3,I7,5F10.5)", {2, 200, 1.5406f, 1.5406f, 0.05f, 0.0f, 0.0f});
  write_lines(dir / "z.prf", l);
  ASSERT_TRUE(load_profile(dir / "z.prf", 101));
  EXPECT_FLOAT_EQ(tf::prf_glb1, 0.05f);
  EXPECT_FLOAT_EQ(tp::GLB1, 0.05f);
  EXPECT_NEAR(tp::X(1, 1), 9.95f, 1e-5);
  EXPECT_NEAR(tp::ALOW(1), 10.05f, 1e-5);
  EXPECT_NEAR(tp::X(1, 4), 14.2f, 1e-5);  // positions kept as read

  // Time of flight: TOF = GLB1 + GLB8 d + GLB9 d^2 gives the abscissa GLB8 d.
  l = read_lines(profiles / "sim_columns_blocks.prf");
  l[1] = ff::write("(I3,I7,5F12.5,I5)", {2, 200, 0.0f, 0.0f, 10.0f, 5000.0f, 0.0f, 1});
  write_lines(dir / "t.prf", l);
  dims(15, 6000);
  ASSERT_TRUE(load_profile(dir / "t.prf", 101));
  EXPECT_TRUE(tp::x_is_tof);
  EXPECT_NEAR(tp::X(1, 1), 0.0f, 1e-4);       // 10 - 10
  EXPECT_NEAR(tp::X(200, 1), 19.9f, 1e-4);
  EXPECT_NEAR(tp::X(1, 4), 4.2f, 1e-4);       // 14.2 - 10
  EXPECT_FLOAT_EQ(tp::p1(1), 5000.0f);
  tp::x_is_tof = false;
  tp::GLB1 = tp::GLB8 = 0;
}

// More than 16 distinct heights of reflection marks are refused.
TEST_F(OtherProfiles, SeventeenMarkHeightsRefused) {
  for (int j = 1; j <= 17; ++j) tp::Y(j, 4) = -10.0f * static_cast<float>(j);
  EXPECT_FALSE(tf::phases_from_heights(17, 2));
  EXPECT_TRUE(boxed("More than 16 distinct heights"));
  for (int j = 1; j <= 16; ++j) tp::Y(j, 4) = -10.0f * static_cast<float>(j);
  EXPECT_TRUE(tf::phases_from_heights(16, 2));
}
