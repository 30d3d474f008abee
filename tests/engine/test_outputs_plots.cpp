// The profile-file layouts for spreadsheet programs and IGOR, the pl1/pl2
// exports and the Grace project of a small pattern: golden files, the
// columns read back against the model, the edge cases of each layout, and
// the Grace project accepted by gracebat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "engine/dfinou.h"
#include "engine/fexpu.h"
#include "engine/fexpu_plots.h"
#include "test_cycle_model.h"
#include "test_outputs2_support.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;
namespace io = engine::tessival_inout;
namespace pl = engine::fexpu::plots;
namespace fx = engine::fexpu;
namespace tp = engine::tessival_params;

fs::path golden(const std::string& name) { return fs::path(TEST_DATA_DIR) / "engine" / "outputs2" / name; }

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> v;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep)) v.push_back(cur);
  if (!s.empty() && s.back() == sep) v.emplace_back();
  return v;
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream w(s);
  std::vector<std::string> v;
  for (std::string t; w >> t;) v.push_back(t);
  return v;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Two phases in the small pattern, an excluded region from 13 to 15.
class PlotOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    cycle_test::ensure_arrays();
    // The model as a run starts it, as the tear-down leaves it (a test that
    // reads a control file leaves its phases' propagation vectors).
    engine::tessival_init::init_val();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::make_unique<rc::scratch_dir>(std::string("plots_") + info->name());
    io::FILENAM = "job";
    io::reset_openfile();
    tp::TITLE = "COMM Small pattern";
    tp::N_PATT = 1;
    tp::NPHASE = 2;
    tp::AFFpat(1) = 1;
    tp::JOBTYP(1) = 0;  // an X-ray pattern with observed data
    tp::JCONTR(1, 1) = tp::JCONTR(2, 1) = 1;
    tp::PHSNM(1) = "First phase";
    tp::PHSNM(2) = "Second phase";
    tp::LAMDA(2, 1) = 1.54439f;
    tp::CHI2(1) = 1.25f;
    outputs2_test::small_pattern();
    tp::NEXCRG(1) = 1;
    tp::ALOW(1, 1) = 13.0f;
    tp::AHIGH(1, 1) = 15.0f;
  }
  void TearDown() override {
    cycle_test::reset_links();
    engine::tessival_init::init_val();
    io::FILENAM.clear();
    tp::TITLE.clear();
    dir_.reset();
  }
  static std::vector<std::string> kaleida_lines(int prf, float ymax) {
    tp::PL_PRF(1) = prf;
    fx::text_file f("job.prf");
    pl::kaleida(f, 1, 4, 1, pl::smallest_background(1), ymax);
    return f.lines();
  }
  std::unique_ptr<rc::scratch_dir> dir_;
};

TEST_F(PlotOutputs, TabLayoutsMatchTheirGoldenFilesAndReadBack) {
  const std::vector<std::string> plus = kaleida_lines(3, 110.0f);
  EXPECT_EQ(joined(plus), rc::read_file(golden("kaleida_3.prf")));
  const std::vector<std::string> minus = kaleida_lines(-3, 110.0f);
  EXPECT_EQ(joined(minus), rc::read_file(golden("kaleida_-3.prf")));
  EXPECT_EQ(tp::PL_PRF(1), -3);  // fewer reflections than points: the layout stays

  // Title without "COMM"; counts; the vector and the region; the heading.
  EXPECT_EQ(plus[0].substr(0, 14), " Small pattern");
  EXPECT_EQ(words(plus[2]), (std::vector<std::string>{"3", "1", "1", "0", "1"}));
  EXPECT_EQ(words(plus[3]), (std::vector<std::string>{"0.50000", "0.00000", "0.00000"}));
  EXPECT_EQ(words(plus[4]), (std::vector<std::string>{"13.00000", "15.00000"}));
  EXPECT_EQ(plus[5], " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK");
  // Point columns against the model: ymax 110 gives three decimals; the
  // difference and background are shifted by a quarter of ymax and of the
  // smallest background; a point in the region has no difference.
  for (int i = 1; i <= 10; ++i) {
    const std::vector<std::string> c = split(plus[static_cast<size_t>(5 + i)], '\t');
    ASSERT_EQ(c.size(), 5u) << i;
    EXPECT_FLOAT_EQ(std::stof(c[0]), tp::TXV(i, 1));
    EXPECT_FLOAT_EQ(std::stof(c[1]), tp::Y(i, 1));
    EXPECT_FLOAT_EQ(std::stof(c[2]), tp::YC(i, 1));
    const bool excluded = i >= 4 && i <= 6;
    EXPECT_NEAR(std::stof(c[3]), (excluded ? 0.0f : tp::Y(i, 1) - tp::YC(i, 1)) - 27.5f, 5e-4f) << i;
    EXPECT_NEAR(std::stof(c[4]), 10.0f - 2.5f, 5e-4f);
  }
  // Reflection rows after the points: position with the zero shift, the
  // marker height of phase 2 one step (int(110/16) = 6) lower, indices.
  const std::vector<std::string> r4 = split(plus[19], '\t');
  ASSERT_EQ(r4.size(), 8u);
  EXPECT_FLOAT_EQ(std::stof(r4[0]), 30.5f);
  EXPECT_EQ(crystlib::trim(r4[5]), "-6");
  EXPECT_EQ(r4[6], "(  3  0  0)");
  EXPECT_EQ(words(split(plus[18], '\t')[6]), (std::vector<std::string>{"(", "2", "0", "0)"}));
  EXPECT_EQ(crystlib::trim(split(plus[18], '\t')[5]), "-54");  // phase 10

  // Prf -3: reflection j on the line of point j, the other points alone.
  EXPECT_EQ(split(minus[6], '\t').size(), 9u);
  EXPECT_EQ(split(minus[9], '\t').size(), 9u);
  EXPECT_EQ(split(minus[10], '\t').size(), 5u);
  EXPECT_EQ(minus.size(), 16u);
}

TEST_F(PlotOutputs, TabLayoutEdgeCases) {
  // More reflections than points: Prf -3 becomes 3 for the rest of the run.
  tp::NPTS(1) = 3;
  const std::vector<std::string> l = kaleida_lines(-3, 110.0f);
  EXPECT_EQ(tp::PL_PRF(1), 3);
  EXPECT_EQ(l[5].find("Bragg"), std::string::npos);
  tp::NPTS(1) = 10;
  // The decimals of the point columns by ymax: the limits take the coarser
  // field.
  const struct {
    float ymax;
    const char* y1;
  } cases[] = {{99.9f, "101.0000"}, {100.0f, "101.000"}, {999.0f, "101.000"}, {1000.0f, "101.00"},
               {10000.0f, "101.0"},  {100000.0f, "101."}};
  for (const auto& c : cases)
    EXPECT_EQ(crystlib::trim(split(kaleida_lines(3, c.ymax)[6], '\t')[1]), c.y1) << c.ymax;
  // Nine phases: two count lines.
  tp::NPHASE = 9;
  const std::vector<std::string> nine = kaleida_lines(3, 110.0f);
  EXPECT_EQ(words(nine[2]).size(), 16u);
  EXPECT_EQ(words(nine[3]).size(), 3u);
}

TEST_F(PlotOutputs, IgorFileMatchesItsGoldenFile) {
  const std::vector<std::string> l = pl::wigor_records(1, 4, 2, "01/02/2026", "10:20:30.4");
  EXPECT_EQ(joined(l), rc::read_file(golden("wigor.prf")));
  // A simulation: no difference wave and a text box of the calculation;
  // region 10 has two-digit names.
  tp::JOBTYP(1) = 2;
  tp::NEXCRG(1) = 10;
  for (int j = 2; j <= 10; ++j) tp::ALOW(j, 1) = tp::AHIGH(j, 1) = 18.0f;
  const std::string sim = joined(pl::wigor_records(1, 4, 2, "01/02/2026", "10:20:30.4"));
  EXPECT_NE(sim.find("WAVES     TwoTheta,       Icalc\n"), std::string::npos);
  EXPECT_EQ(sim.find("Diff"), std::string::npos);
  EXPECT_NE(sim.find("\"File:job   \\rPattern calculation: \\Z09 01/02/2026/ 10:20:30.4"), std::string::npos);
  EXPECT_NE(sim.find("WAVES Excrg10, excl10\n"), std::string::npos);
  EXPECT_NE(sim.find("X Modify rgb(excl10)=(6421,62320,64794)"), std::string::npos);
}

TEST_F(PlotOutputs, IgorMarksStandWhereTheProfileFilePutsThem) {
  // The reflection marks of the IGOR layout and of the profile file's
  // markers agree: with the systematic shifts of a 2theta pattern, and on a
  // time-of-flight scale with its DTT2 term and its instrumental zero.
  auto igor_marks = [] {
    std::vector<float> x;
    const std::vector<std::string> l = pl::wigor_records(1, 4, 2, "01/02/2026", "10:20:30.4");
    bool in_phase = false;
    for (const std::string& line : l) {
      if (line.rfind("WAVES     Phase", 0) == 0) in_phase = true;
      else if (line == "END") in_phase = false;
      else if (in_phase && line != "BEGIN") x.push_back(std::stof(words(line)[0]));
    }
    return x;
  };
  for (const int unit : {0, 1}) {
    tp::IXUNIT(1) = unit;
    tp::GLB(1, 1) = 0.05f;
    tp::GLB(2, 1) = unit == 0 ? 0.2f : 0.0f;
    tp::GLB(3, 1) = unit == 0 ? -0.1f : 0.0f;
    tp::DTT2(1) = unit == 1 ? 3.0f : 0.0f;
    tp::zero_i(1) = unit == 1 ? 1.5f : 0.0f;
    for (int j = 1; j <= 4; ++j) tp::REFS(j, 4, 1) = 1.0f + 0.25f * static_cast<float>(j);
    const std::vector<float> x = igor_marks();
    // Each mark is its reflection's position on the pattern's scale.
    std::vector<float> expected, bare;
    for (int j = 1; j <= 4; ++j) {
      const int q = tp::IREFS(j, 1) / (1 << 27);
      if (q < 1 || q > 2) continue;  // a phase the IGOR file does not show
      const float t = tp::REFS(j, 2, 1), d = tp::REFS(j, 4, 1);
      const float rad = 3.14159265f / 180.0f;
      expected.push_back(unit == 0 ? t + 0.05f + 0.2f * std::cos(t * 0.5f * rad) - 0.1f * std::sin(t * rad)
                                   : t + 3.0f * d * d + 1.5f + 0.05f);
      bare.push_back(t + 0.05f);
    }
    std::vector<float> got = x;
    ASSERT_EQ(got.size(), expected.size()) << unit;
    ASSERT_FALSE(got.empty());
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    std::sort(bare.begin(), bare.end());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i], expected[i], 6e-4f) << unit << " " << i;
      EXPECT_GT(std::fabs(got[i] - bare[i]), 1e-2f) << unit << " " << i;
    }
  }
}

TEST_F(PlotOutputs, ColumnExportsWriteTheirMarkersAndRegions) {
  // A phase-3 reflection and ymax 1000.8: heights -2 x int(62.55) in the
  // integer export, int(-125.1) in the real one.
  tp::IREFS(4, 1) = 3 * (1 << 27) + ((129 * 256) + 126) * 256 + 131;  // (1 -2 3)
  const struct {
    void (*fn)(int, int, float, float);
    const char* phase3;
    const char* excluded_difference;
  } cases[] = {{pl::plot_xvgr, "       30.5000    -124 (  1 -2  3)   0", "-250"},
               {pl::plot_xy, "       30.5000    -125 (  1 -2  3)   0", "-250.2000"}};
  for (const auto& c : cases) {
    c.fn(1, 4, 10.0f, 1000.8f);
    const std::vector<std::string> p2 = rc::read_lines("job.pl2");
    ASSERT_EQ(p2.size(), 4u);
    EXPECT_EQ(p2[3], c.phase3);
    EXPECT_EQ(words(p2[0])[1], "0");  // phase 1 on the axis
    const std::vector<std::string> p1 = rc::read_lines("job.pl1");
    ASSERT_EQ(p1.size(), 10u);  // every point, excluded ones too
    EXPECT_EQ(words(p1[4])[3], c.excluded_difference);  // x 14: no difference, only the offset
    EXPECT_EQ(std::stof(words(p1[4])[1]), 105.0f);
  }

  // picsure: nothing when the largest intensity does not pass the smallest
  // background; otherwise the region's points are zeroed in the model, the
  // curve drops to zero beside the region, reflections inside are left out.
  fs::remove("job.pl1");
  pl::picsure(1, 4, 200.0f, 150.0f);
  EXPECT_FALSE(fs::exists("job.pl1"));
  tp::ICONSTEP(1) = 1;
  pl::picsure(1, 4, 10.0f, 110.0f);
  for (int i = 4; i <= 6; ++i) EXPECT_EQ(tp::Y(i, 1), 0.0f) << i;
  EXPECT_EQ(tp::Y(7, 1), 107.0f);
  const std::vector<std::string> p1 = rc::read_lines("job.pl1");
  ASSERT_EQ(p1.size(), 12u);
  EXPECT_EQ(std::stof(words(p1[3])[0]), 12.0f);  // the extra line at 13 - 1
  EXPECT_EQ(std::stof(words(p1[7])[0]), 16.0f);  // and at 15 + 1
  const std::vector<std::string> p2 = rc::read_lines("job.pl2");
  ASSERT_EQ(p2.size(), 3u);  // 14 lies inside the region
  EXPECT_EQ(words(p2[0])[1], "9");
}

// ------------------------------------------------------------ Grace

std::string line_after(const std::vector<std::string>& l, const std::string& head) {
  for (const auto& s : l)
    if (s.rfind(head, 0) == 0) return s.substr(head.size());
  return "<none>";
}

TEST_F(PlotOutputs, GraceTicksFormatsAndSets) {
  const std::vector<std::string> l = pl::agr_records(1, 4, 110.0f, 10, "    Date: 01/02/2026  Time: 10:20:30.456");
  EXPECT_EQ(line_after(l, "@timestamp def  "), "\"    Date: 01/02/2026  Time: 10:20:30.456\" ");
  EXPECT_EQ(line_after(l, "@    title "), "\"  Small pattern \" ");
  EXPECT_EQ(crystlib::trim(line_after(l, "@    world ymin ")), "-27.50");
  EXPECT_EQ(crystlib::trim(line_after(l, "@    yaxis  tick major")), "100");
  // Sets s0 to s2 skip the region's points; markers skip positions inside it.
  size_t s0 = 0, s3 = 0;
  for (size_t i = 0; i < l.size(); ++i) {
    if (l[i] == "@target G0.S0") s0 = i;
    if (l[i] == "@target G0.S3") s3 = i;
  }
  ASSERT_GT(s0, 0u);
  EXPECT_EQ(l[s0 + 2], "    10.00000    101.0000");
  EXPECT_EQ(l[s0 + 2 + 3], "    16.00000    107.0000");
  EXPECT_EQ(l.size() - s3 - 2, 3u);
  EXPECT_EQ(l[s3 + 2], "    12.50000         0");

  // Ticks: they double while ten or more intervals fit.
  const struct {
    int uni;
    float x1, x2, ymax, dmin_shift;
    const char* xtick;
    const char* ytick;
  } cases[] = {{1, 1000.0f, 21000.0f, 110.0f, 0.0f, "4000", "100"}, {0, 10.0f, 19.0f, 5000.0f, 250.0f, "10", "1000"},
               {0, 10.0f, 19.0f, 999.9f, 0.0f, "10", "200"}};
  for (const auto& c : cases) {
    tp::IXUNIT(1) = c.uni;
    tp::TXV(1, 1) = c.x1;
    tp::TXV(10, 1) = c.x2;
    // ymax 5000: the offset difference curve reaches -1250 - 250 = -1500.
    tp::Y(2, 1) = tp::YC(2, 1) - c.dmin_shift;
    const std::vector<std::string> g = pl::agr_records(1, 4, c.ymax, 10, "x");
    EXPECT_EQ(crystlib::trim(line_after(g, "@    xaxis  tick major")), c.xtick) << c.x2;
    EXPECT_EQ(crystlib::trim(line_after(g, "@    yaxis  tick major")), c.ytick) << c.ymax;
  }
}

TEST_F(PlotOutputs, GraceAcceptsTheProject) {
  if (std::system("command -v gracebat >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "gracebat (Debian package grace) is not installed";
  pl::plot_agr(1, 4, 110.0f, 10);
  ASSERT_TRUE(fs::exists("job.agr"));
  const int rc =
      std::system("gracebat job.agr -hardcopy -hdevice PostScript -printfile job.ps >grace.log 2>&1 </dev/null");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(rc::read_file("grace.log"), "");  // gracebat reports every line it cannot take
  EXPECT_TRUE(fs::exists("job.ps"));
  EXPECT_GT(fs::file_size("job.ps"), 1000u);
}

}  // namespace
