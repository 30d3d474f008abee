// The older plotter's profile files: the frame and the engine's block layout,
// read from profile files the refinement engine writes and from small
// hand-made ones that reach the count lines, the limits and the growth of
// the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "platform/script/script.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_prf.h"
#include "test_profile_files.h"
#include "test_run_control_support.h"

namespace tp = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;
namespace ff = crystlib::fortran_format;
namespace fs = std::filesystem;

namespace {

// A block-layout file: npts points from 10 degrees by 0.05, reflections
// given per phase (one per phase at 11 + phase), nvk vectors per phase.
std::vector<std::string> block_file(int npts, const std::vector<int>& ic, const std::vector<int>& nvk,
                                    int nexc = 0) {
  const int nph = static_cast<int>(ic.size());
  std::vector<std::string> l{"Test profile", "3111   1.0000   0.0000"};
  const float step = 0.05f, thmin = 10.0f;
  l.push_back(ff::write("(2F8.3,F8.6,2I8)", {thmin + step * (npts - 1), thmin, step, 8, 0}));
  l.push_back(ff::write("(I3,I7,5F10.5)", {nph, npts, 1.5406f, 1.5444f, 0.0f, 0.0f, 0.0f}));
  std::vector<int> first, second;
  for (int p = 0; p < nph && p < 8; ++p) first.push_back(ic[p]);
  for (int p = 0; p < nph && p < 8; ++p) first.push_back(nvk[p]);
  for (int p = 8; p < nph; ++p) second.push_back(ic[p]);
  for (int p = 8; p < nph; ++p) second.push_back(nvk[p]);
  l.push_back(ff::write("(16I5)", {std::span<const int>(first)}));
  if (nph > 8) l.push_back(ff::write("(16I5)", {std::span<const int>(second)}));
  auto block = [&](const std::string& fmt, auto values) {
    const std::string text = ff::write(fmt, {std::span<const typename decltype(values)::value_type>(values)});
    for (std::size_t b = 0, e; b < text.size(); b = e + 1) {
      e = text.find('\n', b);
      if (e == std::string::npos) e = text.size();
      l.push_back(text.substr(b, e - b));
    }
  };
  std::vector<float> yo(npts), yc(npts);
  for (int i = 0; i < npts; ++i) {
    yo[i] = 100.0f + i;
    yc[i] = 99.5f + i;
  }
  block("(8(F7.2,1X))", yo);
  block("(8(F7.2,1X))", yc);
  // Phase p in the top bits: p for phases 1 to 8, negative codes of p - 8
  // beyond; wavelength 1 and (1 0 2) below.
  std::vector<int> codes;
  std::vector<float> pos;
  int nref = 0;
  const int a = (1 << 24) + (129 << 16) + (128 << 8) + 130;
  for (int p = 1; p <= nph; ++p)
    for (int r = 0; r < ic[p - 1]; ++r, ++nref) {
      codes.push_back(p <= 8 ? p * (1 << 27) + a : -((p - 8) * (1 << 27) + a));
      pos.push_back(11.0f + p + 0.001f * r);
    }
  if (nref > 0) {
    block("(8I10)", codes);
    block("(10F8.3)", pos);
  }
  l.push_back(ff::write("(I8)", {nexc}));
  for (int j = 0; j < nexc; ++j) l.push_back(ff::write("(2F8.2)", {10.0f + j, 10.02f + j}));
  int nk = 0;
  for (int p = 0; p < nph; ++p)
    for (int k = 0; k < nvk[p]; ++k, ++nk) l.push_back(ff::write("(3F10.5)", {0.5f, 0.0f, 0.0f}));
  if (nk > 0) {
    std::vector<int> ind(nref, 1);
    block("(24I3)", ind);
  }
  return l;
}

}  // namespace

TEST(ProfileCodes, DecodedToPhaseWavelengthAndIndices) {
  const int base = 129 * 65536 + 128 * 256 + 130;
  struct row {
    std::int32_t code;
    int phase, lamda;
  } rows[] = {{10 * (1 << 24) + base, 1, 2}, {-(9 * (1 << 24) + base), 9, 1}, {(3 << 27) + (1 << 24) + base, 3, 1}};
  for (const row& r : rows) {
    const tf::reflection_code d = tf::decode_reflection(r.code);
    EXPECT_EQ(d.phase, r.phase) << r.code;
    EXPECT_EQ(d.lamda, r.lamda) << r.code;
    EXPECT_EQ(d.h, 1);
    EXPECT_EQ(d.k, 0);
    EXPECT_EQ(d.l, 2);
    EXPECT_EQ(d.label, "(  1  0  2)");
  }
}

namespace {

// Runs the engine on a scratch copy of a job (its control file and every
// data file of its folder) with fields of the output flags line (Prf is
// field 9, Rpa field 11, from 0) set as given; the run's folder.
fs::path engine_job(const fs::path& dir, const fs::path& source, const std::string& job, const std::string& tag,
                    const std::vector<std::pair<std::size_t, int>>& flags) {
  const fs::path run = dir / tag;
  fs::create_directories(run);
  std::vector<std::string> pcr = read_lines(source / (job + ".pcr"));
  for (std::size_t i = 0; i + 1 < pcr.size(); ++i)
    if (pcr[i].rfind("!Ipr Ppl", 0) == 0) {
      std::istringstream in(pcr[i + 1]);
      std::vector<int> v;
      for (int x; in >> x;) v.push_back(x);
      for (const auto& [k, value] : flags) v[k] = value;
      std::string line;
      for (int x : v) line += ff::write("(I4)", {x});
      pcr[i + 1] = line;
    }
  write_lines(run / (job + ".pcr"), pcr);
  for (const auto& e : fs::directory_iterator(source)) {
    const std::string ext = e.path().extension().string();
    if (ext == ".dat" || ext == ".irf" || ext == ".int") fs::copy_file(e.path(), run / e.path().filename());
  }
  const fs::path here = fs::current_path();
  fs::current_path(run);
  const int rc = run_control_test::run_tessicon({job}, (run / "run.log").string());
  fs::current_path(here);
  EXPECT_EQ(rc, 0) << tag;
  return run;
}

const fs::path example_dir = fs::path(TEST_DATA_DIR).parent_path().parent_path() / "examples" / "sic_zn";

// The example run with the profile-file layout prf (the Prf field); the
// profile file written.
fs::path engine_profile(const fs::path& dir, int prf) {
  return engine_job(dir, example_dir, "sic_zn", "prf" + std::to_string(prf + 10), {{9, prf}}) / "sic_zn.prf";
}

struct slots {
  std::vector<float> x, yo, yc, pos;
  std::vector<int> phase;
  std::vector<std::string> hkl;
};
// The angular correction of the header constants at x.
float shift_at(float x) {
  float s = 0;
  tarquil::calc::decalage_angulaire(x, s);
  return s;
}

slots taken() {
  slots s;
  for (int i = 1; i <= tp::nombre_de_points(1); ++i) {
    s.x.push_back(tp::X(i, 1));
    s.yo.push_back(tp::Y(i, 1));
    s.yc.push_back(tp::Y(i, 2));
  }
  for (int r = 1; r <= tp::nombre_de_points(4); ++r) {
    s.pos.push_back(tp::X(r, 4));
    s.phase.push_back(tp::num_phase(r));
    s.hkl.push_back(tp::hkl(r));
  }
  return s;
}

}  // namespace

// The engine's own profile file of the example: four slots, the legends,
// the abscissae from the header and reflections of both phases in range.
TEST_F(ProfileFiles, EngineBlockLayoutOfTheExample) {
  const fs::path prf = engine_profile(dir, 1);
  ASSERT_TRUE(fs::exists(prf));
  ASSERT_TRUE(load_prf(prf));
  EXPECT_EQ(tf::pattern_index, 4);
  EXPECT_EQ(tf::nb_patterns, 4);
  EXPECT_EQ(tp::data_file(1).comment, "Yobs");
  EXPECT_EQ(tp::data_file(2).comment, "Ycalc");
  EXPECT_EQ(tp::data_file(3).comment, "Yobs-Ycalc");
  EXPECT_EQ(tp::data_file(4).comment, "Bragg_position");
  EXPECT_EQ(tf::x_axis_title, "2 Theta (deg.)");
  EXPECT_TRUE(tf::rietveld_mode);
  EXPECT_TRUE(tp::prof_fit_type.prf);
  EXPECT_TRUE(tf::prf_file_time.valid);
  const int n = tp::nombre_de_points(1);
  EXPECT_EQ(n, 4001);
  // The abscissae from the header's first angle and step, less the angular
  // correction of its zero and displacement constants.
  EXPECT_NE(tp::GLB1, 0.0f);
  EXPECT_NEAR(tp::X(1, 1), 20.0f - shift_at(20.0f), 1e-4);
  EXPECT_NEAR(tp::X(n, 1), 100.0f - shift_at(100.0f), 1e-3);
  EXPECT_EQ(tp::X(n, 3), tp::X(n, 1));
  EXPECT_NEAR(tf::plot_xmax, tp::X(n, 1), 1e-6);
  EXPECT_EQ(tp::NPHASE, 2);
  EXPECT_NEAR(tp::longueur_d_onde(4), 1.54051f, 1e-5);
  const int nref = tp::nombre_de_points(4);
  ASSERT_GT(nref, 10);
  bool phase[3] = {};
  for (int r = 1; r <= nref; ++r) {
    ASSERT_GE(tp::num_phase(r), 1);
    ASSERT_LE(tp::num_phase(r), 2);
    phase[tp::num_phase(r)] = true;
    EXPECT_GT(tp::X(r, 4), 19.0f);
    EXPECT_LT(tp::X(r, 4), 110.0f);
    EXPECT_EQ(tp::hkl(r).size(), 64u);
    EXPECT_EQ(tp::hkl(r)[0], '(');
  }
  EXPECT_TRUE(phase[1] && phase[2]);
  double sum = 0;
  for (int i = 1; i <= n; ++i) sum += tp::Y(i, 1);
  EXPECT_GT(sum, 0.0);

  // The column layouts of the same run: the same points and reflections, the
  // phases recovered from the mark heights.
  const slots block = taken();
  for (int prf : {3, -3}) {
    dims(15, 6000);
    fresh_script();
    const fs::path file = engine_profile(dir, prf);
    ASSERT_TRUE(load_prf(file)) << prf;
    EXPECT_EQ(tf::pattern_index, 4);
    const slots c = taken();
    ASSERT_EQ(c.x.size(), block.x.size()) << prf;
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      ASSERT_NEAR(c.x[i], block.x[i], 2e-4) << prf << " " << i;
      ASSERT_NEAR(c.yo[i], block.yo[i], 1e-4f * std::abs(block.yo[i]) + 0.01f) << prf << " " << i;
      ASSERT_NEAR(c.yc[i], block.yc[i], 1e-4f * std::abs(block.yc[i]) + 0.01f) << prf << " " << i;
    }
    ASSERT_EQ(c.pos.size(), block.pos.size()) << prf;
    for (std::size_t r = 0; r < c.pos.size(); ++r) {
      // The column layout writes the positions with the engine's
      // displacement and transparency corrections, the block layout without.
      ASSERT_NEAR(c.pos[r], block.pos[r], 0.03) << prf << " " << r;
      ASSERT_EQ(c.phase[r], block.phase[r]) << prf << " " << r;
      ASSERT_EQ(c.hkl[r], block.hkl[r]) << prf << " " << r;
    }
  }
}

// The IGOR layout of the same run: the points to its printed digits, and per
// phase the reflection positions of the block layout shifted by the zero.
TEST_F(ProfileFiles, EngineIgorLayoutOfTheExample) {
  ASSERT_TRUE(load_prf(engine_profile(dir, 1)));
  const slots block = taken();
  const float zero = tf::prf_glb1;
  dims(15, 6000);
  fresh_script();
  ASSERT_TRUE(load_prf(engine_profile(dir, 2)));
  EXPECT_EQ(tf::pattern_index, 4);
  EXPECT_EQ(tp::data_file(4).comment, "Bragg_position");
  EXPECT_EQ(tp::NPHASE, 2);
  const slots w = taken();
  ASSERT_EQ(w.x.size(), block.x.size());
  // The IGOR layout gives the measured abscissae, without the correction.
  for (std::size_t i = 0; i < w.x.size(); ++i) {
    ASSERT_NEAR(w.x[i] - shift_at(w.x[i]), block.x[i], 6e-4) << i;
    ASSERT_NEAR(w.yo[i], block.yo[i], 1e-4f * std::abs(block.yo[i]) + 0.006f) << i;
    ASSERT_NEAR(w.yc[i], block.yc[i], 1e-4f * std::abs(block.yc[i]) + 0.006f) << i;
  }
  ASSERT_EQ(w.pos.size(), block.pos.size());
  for (int p = 1; p <= 2; ++p) {
    std::vector<float> a, b;
    for (std::size_t r = 0; r < w.pos.size(); ++r) {
      if (w.phase[r] == p) a.push_back(w.pos[r]);
      if (block.phase[r] == p) b.push_back(block.pos[r] + zero);
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    ASSERT_EQ(a.size(), b.size()) << p;
    for (std::size_t r = 0; r < a.size(); ++r) EXPECT_NEAR(a[r], b[r], 1.1e-3) << p << " " << r;
  }
}

// Phases from the heights of the marks.
TEST_F(ProfileFiles, PhasesFromMarkHeights) {
  struct row {
    std::vector<float> heights;
    int phases;
    std::vector<int> expected;
  } rows[] = {{{-50, -80, -50, -80}, 2, {1, 2, 1, 2}},
              {{-80, -50, -80}, 2, {2, 1, 2}},
              {{-50, -50, -50}, 2, {1, 1, 1}},
              {{-50, -50.05f, -50}, 2, {2, 2, 2}}};
  for (const row& r : rows) {
    for (std::size_t j = 0; j < r.heights.size(); ++j) {
      tp::Y(static_cast<int>(j) + 1, 4) = r.heights[j];
      tp::num_phase(static_cast<int>(j) + 1) = 0;
    }
    tf::phases_from_heights(static_cast<int>(r.heights.size()), r.phases);
    for (std::size_t j = 0; j < r.expected.size(); ++j)
      EXPECT_EQ(tp::num_phase(static_cast<int>(j) + 1), r.expected[j]) << r.heights[1] << " " << j;
  }
}

// Count lines of 3, 8 and 10 phases, all in 5-column fields, and the
// propagation vectors with their indicators.
TEST_F(ProfileFiles, CountLinesAndVectors) {
  struct row {
    int phases, vectors;
  } rows[] = {{3, 0}, {8, 1}, {10, 2}};
  for (const row& r : rows) {
    dims(15, 6000);
    std::vector<int> ic(r.phases, 2), nvk(r.phases, r.vectors);
    const fs::path f = dir / ("p" + std::to_string(r.phases) + ".prf");
    write_lines(f, block_file(40, ic, nvk, 2));
    ASSERT_TRUE(load_prf(f)) << r.phases;
    EXPECT_EQ(tp::NPHASE, r.phases);
    ASSERT_EQ(tp::nombre_de_points(4), 2 * r.phases);
    for (int p = 1; p <= r.phases; ++p) {
      EXPECT_EQ(tp::num_phase(2 * p - 1), p) << r.phases << " " << p;
      EXPECT_NEAR(tp::X(2 * p, 4), 11.0f + p + 0.001f, 1e-4);
      if (r.vectors > 0) {
        EXPECT_EQ(tp::vecteur_k(p, r.vectors).substr(0, 2), "[ ");
      }
    }
    EXPECT_EQ(tp::I_vect_K(1), r.vectors > 0 ? 1 : 0);
    EXPECT_EQ(tp::n_excluded_regions, 2);
    EXPECT_NEAR(tp::AHIGH(2), 11.02f, 1e-4);
    EXPECT_EQ(tp::nombre_de_points(1), 40);
    EXPECT_NEAR(tp::Y(40, 2), 99.5f + 39, 1e-3);
    EXPECT_NEAR(tp::X(40, 1), 10.0f + 0.05f * 39, 1e-4);
    EXPECT_EQ(tf::pattern_index, 4);
  }
}

// The column layout's counts line: a count beyond what any file holds (an
// infinite one included, or one an integer cannot hold) is an erroneous
// format, as a negative or fractional one is; it never becomes an integer.
TEST_F(ProfileFiles, ColumnLayoutCountsBeyondAnyFileAreRefused) {
  for (const char* counts :
       {"3 3 111111111111111111111111111111111111111111111111 0 2", "3 3 0 0 1e39", "2e9 2e9 0 0 0", "3 3 0 0 -1",
        "3 3 0.5 0 0"}) {
    dims(15, 6000);
    fresh_script();
    const fs::path f = dir / "counts.prf";
    write_lines(f, {"Two phases", "  2    200     1.50060     1.54060     0.00000     0.00000     0.00000    0", counts});
    EXPECT_FALSE(load_prf(f)) << counts;
    EXPECT_TRUE(boxed("! Erroneous format !")) << counts;
  }
}

TEST_F(ProfileFiles, LimitsAreRefusedAndCountersTakenBack) {
  struct row {
    std::vector<std::string> lines;
    const char* text;
    int line;  // the line the box holding text names
  } rows[] = {
      {block_file(10, std::vector<int>(17, 1), std::vector<int>(17, 0)), "More than 16 phases", 4},
      {block_file(10, {1}, {65}), "More than 64 propagation vectors", 5},
      {block_file(10, {1}, {0}, 101), "More than 100 excluded regions", 12},
      {{"title", "3111", "bad line here"}, "Error reading: THMAX,THMIN,STEP,IVERS", 3},
      {{"title", "a column layout"}, "PRF file (IPL2=+/- 3)", 2},
  };
  std::vector<row> all(std::begin(rows), std::end(rows));
  // A block file cut inside the observed points, before the reflection codes,
  // before their positions, or with a calculated line that cannot be read:
  // refused (the missing values were drawn as zeros).
  const std::vector<std::string> whole = block_file(10, {1}, {0});
  const char* short_text = "the file holds fewer than its 10 points and 1 reflections";
  for (std::size_t keep : {6u, 9u, 10u})
    all.push_back({{whole.begin(), whole.begin() + keep}, short_text, static_cast<int>(keep)});
  std::vector<std::string> damaged = whole;
  damaged[7] = "  99.50 100.50 garbage";
  all.push_back({damaged, short_text, 8});
  for (const row& r : all) {
    dims(15, 6000);
    fresh_script();
    const fs::path f = dir / "bad.prf";
    write_lines(f, r.lines);
    EXPECT_FALSE(load_prf(f)) << r.text;
    EXPECT_TRUE(boxed(r.text)) << r.text;
    EXPECT_TRUE(boxed("Problem reading the data file: erronueous format ?")) << r.text;
    EXPECT_EQ(line_named(r.text), r.line) << r.text << ": " << ::testing::PrintToString(boxes());
    EXPECT_EQ(tf::pattern_index, 0) << r.text;
    EXPECT_EQ(tf::nb_patterns, 0) << r.text;
  }
  dims(3, 6000);
  fresh_script();
  write_lines(dir / "ok.prf", block_file(10, {1}, {0}));
  EXPECT_FALSE(load_prf(dir / "ok.prf"));
  EXPECT_TRUE(boxed("!! Max_Patterns has to be greater than 4 in Tarquil.set !!"));
  dims(4, 6000);
  EXPECT_TRUE(load_prf(dir / "ok.prf"));
}

// More points or reflections than the store holds: the store grows and keeps
// what it held, the deviations and working arrays with it.
TEST_F(ProfileFiles, GrowingTheStoreKeepsWhatItHolds) {
  dims(6, 100);
  tp::X(100, 6) = 7.0f;
  tp::Y(100, 6) = 8.0f;
  tp::sigY(100, 1) = 9.0f;
  write_lines(dir / "big.prf", block_file(250, {300}, {0}));
  ASSERT_TRUE(load_prf(dir / "big.prf"));
  EXPECT_EQ(tp::MaxPoints, 300);
  EXPECT_GE(tp::MaxRefl, 300);
  EXPECT_EQ(tp::X.size(1), 300);
  EXPECT_EQ(tp::sigY.size(1), 300);
  EXPECT_EQ(tp::tmp_X.size(1), 300);
  EXPECT_EQ(tp::X(100, 6), 7.0f);
  EXPECT_EQ(tp::Y(100, 6), 8.0f);
  EXPECT_EQ(tp::sigY(100, 1), 9.0f);
  EXPECT_EQ(tp::nombre_de_points(1), 250);
  EXPECT_EQ(tp::nombre_de_points(4), 300);
  EXPECT_NEAR(tp::X(300, 4), 12.299f, 1e-3);
}

// The folder's profile files for browsing, and a rewritten file noticed by
// its time.
TEST_F(ProfileFiles, BrowsingAndFollowUp) {
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  tf::command_line_mode = false;
  struct row {
    int files;
    bool browse;
  } rows[] = {{0, false}, {1, false}, {3, true}};
  for (const row& r : rows) {
    for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
    for (int k = 0; k < r.files; ++k) write_lines(dir / ("f" + std::to_string(k) + ".prf"), block_file(10, {1}, {0}));
    tf::prf_browse = false;
    tf::current_prf_file = 0;
    tf::data_file_name = "f1.prf";
    tf::dir_prf_files();
    EXPECT_EQ(tf::n_prf_files, r.files);
    EXPECT_EQ(tf::prf_browse, r.browse);
    if (r.browse) {
      EXPECT_EQ(tf::current_prf_file, 2);
    }
  }
  dims(15, 6000);
  fresh_script();
  ASSERT_TRUE(load_prf(dir / "f0.prf"));
  EXPECT_FALSE(tf::profile_file_changed());
  fs::last_write_time(dir / "f0.prf", fs::last_write_time(dir / "f0.prf") + std::chrono::seconds(5));
  EXPECT_TRUE(tf::profile_file_changed());
  EXPECT_FALSE(tf::profile_file_changed());
  fs::current_path(here);
}

// Single-crystal files in the three plot types, sorted or not, and a
// cancelled plot-type dialog.
TEST_F(ProfileFiles, SingleCrystalPlotTypes) {
  const std::vector<std::string> rows{
      "Single crystal", " Sinthet/lamb  F2obs  F2calc",
      ff::write("(F12.5,4F12.2,3I4)", {0.30f, 30.0f, 31.0f, 1.0f, 0.0f, 1, 0, 0}),
      ff::write("(F12.5,4F12.2,3I4)", {0.10f, 10.0f, 11.0f, 1.0f, 0.0f, 1, 1, 0}),
      ff::write("(F12.5,4F12.2,3I4)", {0.20f, 20.0f, 21.0f, 1.0f, 0.0f, 1, 1, 1})};
  write_lines(dir / "xtal.prf", rows);
  struct row {
    std::vector<std::string> answers;
    int slots;
    std::vector<float> x;
    std::vector<float> y;
    const char* legend;
    const char* label;
  } cases[] = {
      {{"answer * 2 1", "ok"}, 3, {0.30f, 0.10f, 0.20f}, {30, 10, 20}, "F2obs", "(  1  0  0)"},
      {{"answer * 2 1", "answer * 4 1", "ok"}, 3, {0.10f, 0.20f, 0.30f}, {10, 20, 30}, "F2obs", "(  1  1  0)"},
      {{"answer * 3 1", "answer * 4 0", "ok"}, 3, {1, 2, 3}, {30, 10, 20}, "R+/-_obs", "(  1  0  0)"},
      {{"answer * 1 1", "ok"}, 1, {30, 10, 20}, {31, 11, 21}, "F2calc", "(  1  0  0)"},
  };
  for (const row& c : cases) {
    dims(15, 6000);
    tp::nombre_de_points(2) = 77;
    tf::sc_f2calc_only = tf::sc_f2_data = tf::sc_flipping = tf::sc_sort = false;
    fresh_script(c.answers);
    ASSERT_TRUE(load_prf(dir / "xtal.prf")) << c.legend;
    EXPECT_EQ(tf::pattern_index, c.slots) << c.legend;
    EXPECT_EQ(tp::data_file(1).comment, c.legend);
    EXPECT_EQ(tp::nombre_de_points(1), 3);
    EXPECT_EQ(tp::nombre_de_points(2), c.slots == 1 ? 77 : 3);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(tp::X(i, 1), c.x[i - 1], 1e-5) << c.legend << " " << i;
      EXPECT_NEAR(tp::Y(i, 1), c.y[i - 1], 1e-5) << c.legend << " " << i;
    }
    EXPECT_EQ(tp::hkl(1).substr(0, 11), c.label) << c.legend;
  }
  dims(15, 6000);
  tf::pattern_index = tf::nb_patterns = 0;
  fresh_script({"cancel"});
  EXPECT_FALSE(load_prf(dir / "xtal.prf"));
  EXPECT_EQ(tf::pattern_index, 0);
  EXPECT_FALSE(tf::sc_prf);
}

// A hand-made IGOR file: time-of-flight heading, a region given high limit
// first, a two-digit phase heading read by its first digit, a heading
// without BEGIN and no command line at the end.
TEST_F(ProfileFiles, IgorSections) {
  write_lines(dir / "w.prf", {"IGOR", "WAVES     TOF,       Iobs,   Icalc,  Diff", "BEGIN", "1000.0 10 9 1",
                              "1010.0 12 11 1", "1020.0 14 13 1", "END", "WAVES     Phase12, tik1", "1005.0 -3",
                              "END", "WAVES Excrg1, excl1", "BEGIN", "1015.0 -5", "1012.0 -5", "END"});
  ASSERT_TRUE(load_prf(dir / "w.prf"));
  EXPECT_TRUE(boxed("! Erroneous format!"));
  EXPECT_TRUE(tp::x_is_tof);
  EXPECT_EQ(tf::x_axis_title, "t.o.f. (microsec.)");
  EXPECT_EQ(tp::nombre_de_points(1), 3);
  EXPECT_EQ(tp::nombre_de_points(4), 1);
  EXPECT_EQ(tp::num_phase(1), 1);
  EXPECT_NEAR(tp::X(1, 4), 1005.0f, 1e-3);
  EXPECT_EQ(tp::n_excluded_regions, 1);
  EXPECT_NEAR(tp::ALOW(1), 1012.0f, 1e-3);
  EXPECT_NEAR(tp::AHIGH(1), 1015.0f, 1e-3);
  EXPECT_NEAR(tp::Y(3, 2), 13.0f, 1e-5);
  tp::x_is_tof = false;
}

// Seventeen phase sections, one more than the store's phases: the file is
// refused with the phase limit's message instead of counting past it.
TEST_F(ProfileFiles, IgorPhasesBeyondTheStoreAreRefused) {
  std::vector<std::string> lines = {"IGOR", "WAVES     TwoTheta,       Iobs,   Icalc,  Diff", "BEGIN", "10.0 10 9 1",
                                    "10.1 12 11 1", "END"};
  for (int p = 1; p <= tp::n_phases_max + 1; ++p)
    for (const std::string& l : {std::string("WAVES     Phase1, tik1"), std::string("BEGIN"), std::string("10.05 -3"),
                                 std::string("END")})
      lines.push_back(l);
  write_lines(dir / "w.prf", lines);
  EXPECT_FALSE(load_prf(dir / "w.prf"));
  EXPECT_TRUE(boxed("! More than " + std::to_string(tp::n_phases_max) + " phases in the profile file !"));
  EXPECT_EQ(tf::pattern_index, 0);
}

namespace {

// The one profile file a run wrote in its folder.
fs::path written_profile(const fs::path& run) {
  for (const auto& e : fs::directory_iterator(run))
    if (e.path().extension() == ".prf") return e.path();
  return {};
}

// Slots 1 and 2 and the reflections of two readings agree to the printed
// digits (y_tol: half a unit of the last digit of the shorter fields).
void same_slots(const slots& a, const slots& b, float x_tol, float pos_tol, const std::string& what,
                float y_tol = 0.01f) {
  ASSERT_EQ(a.x.size(), b.x.size()) << what;
  for (std::size_t i = 0; i < a.x.size(); ++i) {
    ASSERT_NEAR(a.x[i], b.x[i], x_tol) << what << " " << i;
    ASSERT_NEAR(a.yo[i], b.yo[i], 1e-4f * std::abs(b.yo[i]) + y_tol) << what << " " << i;
    ASSERT_NEAR(a.yc[i], b.yc[i], 1e-4f * std::abs(b.yc[i]) + y_tol) << what << " " << i;
  }
  ASSERT_EQ(a.pos.size(), b.pos.size()) << what;
  for (std::size_t r = 0; r < a.pos.size(); ++r) {
    ASSERT_NEAR(a.pos[r], b.pos[r], pos_tol) << what << " " << r;
    ASSERT_EQ(a.phase[r], b.phase[r]) << what << " " << r;
  }
}

}  // namespace

// The engine's time-of-flight job in the column layouts: the abscissae by
// the header's calibration, the same points and reflections in both.
TEST_F(ProfileFiles, EngineTimeOfFlightColumnLayouts) {
  const fs::path source = fs::path(TEST_DATA_DIR) / "engine" / "tof_job";
  std::vector<slots> read;
  for (int prf : {3, -3}) {
    dims(15, 6000);
    fresh_script();
    const fs::path run = engine_job(dir, source, "al2o3_tof", "tof" + std::to_string(prf + 10), {{9, prf}});
    ASSERT_TRUE(load_prf(run / "al2o3_tof.prf")) << prf;
    EXPECT_TRUE(tp::x_is_tof) << prf;
    EXPECT_EQ(tf::x_axis_title, "t.o.f. (microsec.)");
    EXPECT_EQ(tf::pattern_index, 4);
    EXPECT_GT(tp::nombre_de_points(1), 1000);
    EXPECT_GT(tp::nombre_de_points(4), 10);
    EXPECT_FLOAT_EQ(tp::p1(1), tf::prf_glb8);
    EXPECT_GT(tp::X(1, 1), 4000.0f);
    for (int r = 1; r <= tp::nombre_de_points(4); ++r) ASSERT_EQ(tp::num_phase(r), 1) << r;
    read.push_back(taken());
  }
  same_slots(read[1], read[0], 1e-3f, 1e-3f, "tof");
  // The IGOR layout of the run gives the times of flight as measured; the
  // calibration of the column layout's header turns them into its abscissae.
  dims(15, 6000);
  fresh_script();
  ASSERT_TRUE(load_prf(engine_job(dir, source, "al2o3_tof", "tof12", {{9, 2}}) / "al2o3_tof.prf"));
  EXPECT_TRUE(tp::x_is_tof);
  slots w = taken();
  // The IGOR marks stand on the same scale as its points, the quadratic term
  // of the calibration included, as the column layout's marks do.
  for (float& x : w.x) x = tf::profile_tof(x);
  for (float& x : w.pos) x = tf::profile_tof(x);
  // The column layout prints one decimal fewer than the IGOR layout.
  same_slots(w, read[0], 2e-3f, 5e-3f, "igor", 0.051f);
}

// The engine's single-crystal job: its profile file in the plot type
// "Intensity = f(sinTheta/lambda) plot", sorted.
TEST_F(ProfileFiles, EngineSingleCrystalJob) {
  const fs::path source = fs::path(TEST_DATA_DIR) / "engine" / "xtal_job";
  const fs::path file = written_profile(engine_job(dir, source, "xtal", "xtal", {{9, 1}}));
  ASSERT_FALSE(file.empty());
  fresh_script({"answer * 2 1", "answer * 4 1", "ok"});
  ASSERT_TRUE(load_prf(file));
  EXPECT_TRUE(tf::sc_prf);
  EXPECT_EQ(tf::pattern_index, 3);
  EXPECT_EQ(tp::data_file(1).comment, "F2obs");
  EXPECT_EQ(tf::x_axis_title, "sin Theta / lambda (Å-1)");
  const int n = tp::nombre_de_points(1);
  ASSERT_GT(n, 20);
  double obs = 0, calc = 0;
  for (int i = 1; i <= n; ++i) {
    ASSERT_GT(tp::X(i, 1), 0.0f) << i;
    ASSERT_LT(tp::X(i, 1), 2.0f) << i;
    if (i > 1) {
      ASSERT_LE(tp::X(i - 1, 1), tp::X(i, 1)) << i;
    }
    obs += tp::Y(i, 1);
    calc += tp::Y(i, 2);
    ASSERT_EQ(tp::hkl(i)[0], '(');
  }
  // A refined model: observed and calculated sums agree to a few per cent.
  EXPECT_NEAR(obs / calc, 1.0, 0.05);
}

// The example's CIF powder profile (the run with its CIF output on) read as
// format 105 gives the points and reflections of its block layout.
TEST_F(ProfileFiles, EngineCifPowderProfileMatchesTheBlockLayout) {
  const fs::path run = engine_job(dir, example_dir, "sic_zn", "cif", {{9, 1}, {11, -1}});
  ASSERT_TRUE(load_prf(run / "sic_zn.prf"));
  const slots block = taken();
  const float zero = tf::prf_glb1;
  dims(15, 6000);
  fresh_script();
  tf::data_file_name = (run / "sic_zn_prof.cif").string();
  tf::numero_format = 105;
  tf::lecture_rietveld_file();
  ASSERT_TRUE(tp::io_ok);
  EXPECT_TRUE(tp::prof_fit_type.cif);
  EXPECT_FALSE(tp::prof_fit_type.prf);
  EXPECT_EQ(tf::pattern_index, 4);
  EXPECT_EQ(tp::NPHASE, 2);
  EXPECT_NEAR(tp::longueur_d_onde(1), 1.5405f, 1e-3);
  const slots cif = taken();
  // Excluded points are not in the CIF file: each CIF point is matched with
  // the block layout's point at its abscissa.
  ASSERT_GT(cif.x.size(), block.x.size() / 2);
  std::size_t j = 0;
  for (std::size_t i = 0; i < cif.x.size(); ++i) {
    while (j < block.x.size() && block.x[j] < cif.x[i] - 0.005f) ++j;
    ASSERT_LT(j, block.x.size()) << i;
    ASSERT_NEAR(block.x[j], cif.x[i], 2e-3) << i;
    ASSERT_NEAR(cif.yo[i], block.yo[j], 1e-4f * std::abs(block.yo[j]) + 0.51f) << i;
    ASSERT_NEAR(cif.yc[i], block.yc[j], 1e-4f * std::abs(block.yc[j]) + 0.01f) << i;
  }
  // The reflections from their d-spacings: the block layout's positions
  // (neither carries the zero shift).
  EXPECT_NE(zero, 0.0f);
  ASSERT_EQ(cif.pos.size(), block.pos.size());
  for (std::size_t r = 0; r < cif.pos.size(); ++r) {
    ASSERT_NEAR(cif.pos[r], block.pos[r], 2e-3) << r;
    ASSERT_EQ(cif.phase[r], block.phase[r]) << r;
  }
}

// The intensity blocks read every field as the fixed-field reader does:
// plain decimals (many of them, of every width and sign), blanks inside a
// number, exponents, empty fields and short lines.
TEST_F(ProfileFiles, IntensityFieldsReadLikeTheFixedFieldReader) {
  std::vector<std::string> lines;
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int l = 0; l < 250; ++l) {
    std::string line;
    for (int j = 0; j < 8; ++j) {
      const int digits = static_cast<int>(next() % 6) + 1, decimals = static_cast<int>(next() % 3);
      std::string v = std::to_string(next() % 1000000);
      v = v.substr(0, std::min<std::size_t>(v.size(), static_cast<std::size_t>(digits)));
      if (decimals > 0) v.insert(v.size() > 1 ? v.size() - 1 : 0, ".");
      if (next() % 4 == 0) v = "-" + v;
      line += std::string(7 - std::min<std::size_t>(7, v.size()), ' ') + v.substr(0, 7) + " ";
    }
    lines.push_back(line);
  }
  lines.insert(lines.end(), {"  1 2.5  1.5e2   -0.5               9999999 .5      -.25    ", "   3.   7"});
  const int npts = 8 * static_cast<int>(lines.size()) - 6;
  std::vector<std::string> l = block_file(npts, {1}, {0});
  // The observed block starts on line 6; put the lines there.
  for (std::size_t k = 0; k < lines.size(); ++k) l[5 + k] = lines[k];
  write_lines(dir / "fields.prf", l);
  ASSERT_TRUE(load_prf(dir / "fields.prf"));
  ASSERT_EQ(tp::nombre_de_points(1), npts);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    float v[8] = {};
    ff::read(lines[k], "(8(F7.0,1X))", {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
    for (int j = 0; j < 8 && static_cast<int>(8 * k) + j < npts; ++j)
      ASSERT_EQ(tp::Y(static_cast<int>(8 * k) + j + 1, 1), v[j]) << lines[k] << " " << j;
  }
}
