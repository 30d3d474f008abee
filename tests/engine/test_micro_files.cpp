// The microstructure analysis file and the size and strain direction files:
// layouts as golden texts, apparent sizes and strains against the Scherrer
// and Stokes-Wilson forms, the averages and the direction maps.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/freflect_code.h"
#include "test_micro_support.h"
#include "test_run_control_support.h"

namespace {

using namespace micro_test;
using run_control_test::read_file;
using run_control_test::read_lines;
using run_control_test::scratch_dir;
namespace un = crystlib::units;
namespace fs = std::filesystem;

constexpr float kPi = 3.14159265f;

void expect_golden(const std::string& actual, const std::string& golden) {
  const fs::path path = fs::path(TEST_DATA_DIR) / "engine" / "micro" / golden;
  if (const char* dir = std::getenv("MICRO_GOLDEN_OUT")) run_control_test::write_file(fs::path(dir) / golden, actual);
  EXPECT_EQ(actual, read_file(path)) << golden;
}

class MicroFiles : public MicroModel {
 protected:
  void SetUp() override {
    MicroModel::SetUp();
    engine::tessival_inout::FILENAM = "run";
    engine::tessival_util::DAT_TIM = "Date: 19/12/2026  Time: 07:30:00.000";
    tp::PHSNM(1) = "Tetragonal test phase with a name longer than thirty characters";
    set_phase("P 4/m m m", 4.0f, 4.0f, 6.0f, 90, 90, 90);
  }

  // Reflection i of pattern 1: indices, position, total width and eta,
  // d-spacing, observed and instrumental widths.
  static void set_reflection(int i, int h, int k, int l, float tth, float H, float eta, float HG, float HL, float GGI,
                             float CCI) {
    tp::IREFS(i, 1) = engine::reflections_mod::irefs_pack(1, 1, h, k, l);
    tp::IHKL(i, 1) = 0;
    tp::REFS(i, 2, 1) = tth;
    tp::REFS(i, 1, 1) = H;
    const float s = 2.0f * std::sin(0.5f * tth * kPi / 180.0f) / tp::LAMDA(1, 1);
    tp::REFS(i, 4, 1) = 1.0f / s;
    tp::GAM(i, 1) = eta;
    tp::HALFG(i, 1) = HG;
    tp::HALFL(i, 1) = HL;
    tp::GGI(i, 1) = GGI;
    tp::CCI(i, 1) = CCI;
  }

  struct sums {
    double size = 0, strain = 0, size2 = 0, strain2 = 0;
    int n_size = 0, n_strain = 0;
  };
  // The caller's share: counts every reflection, then takes back those that
  // gave no value.
  static void reflection_line(int i, sums& s) {
    int no_size = 0, no_strain = 0;
    ++s.n_size;
    ++s.n_strain;
    ms::micro_structure(1, i, 100.0f + static_cast<float>(i), 98.5f, s.size, s.strain, s.size2, s.strain2, no_size,
                        no_strain);
    if (no_size == 1) --s.n_size;
    if (no_strain == 1) --s.n_strain;
  }
};

TEST_F(MicroFiles, ConstantWavelengthFileOfBroadenedLimitedAndSatelliteReflections) {
  scratch_dir dir("micro_cw");
  // Isotropic size and strain with an anisotropic quartic strain.
  tp::PAR(1, 3, 1) = 0.02f;     // U
  tp::PAR(1, 15, 1) = 0.01f;    // Xpar
  tp::PAR(1, 16, 1) = 0.02f;    // Ypar
  tp::PAR(1, 33, 1) = 0.3f;     // LorStr
  tp::PAR(1, 34, 1) = 0.001f;   // GSize
  tp::ISTR(1) = 1;
  tp::ISMO(1) = 5;
  set_coefficients(18, 4, 0.05f);
  tp::ISI(1) = 25;
  tp::PAR(1, 51, 1) = 0.01f;
  tp::NVK(1) = 1;
  tp::PVK(1, 1, 1) = 0.5f;
  set_reflection(1, 1, 0, 1, 25.0f, 0.21f, 0.42f, 0.17f, 0.09f, 0.0081f, 0.03f);
  set_reflection(2, 2, 1, 1, 48.0f, 0.26f, 0.45f, 0.20f, 0.12f, 0.0121f, 0.04f);
  // Observed widths equal to the instrumental ones: not limited.
  set_reflection(3, 2, 2, 0, 55.0f, 0.14f, 0.3f, 0.11f, 0.05f, 0.0121f, 0.05f);
  // A satellite: real indices with the propagation vector.
  set_reflection(4, 1, 1, 2, 60.0f, 0.30f, 0.5f, 0.22f, 0.14f, 0.0144f, 0.05f);
  tp::IHKL(4, 1) = 1;
  // A satellite whose Lorentzian width lies below the resolution: the
  // limited line with integer indices and the vector number.
  set_reflection(5, 3, 0, 1, 70.0f, 0.30f, 0.5f, 0.22f, 0.049f, 0.0144f, 0.05f);
  tp::IHKL(5, 1) = 1;
  ms::open_micro_file(1, 1);
  ms::micro_comment(1, 1);
  sums s;
  for (int i = 1; i <= 5; ++i) reflection_line(i, s);
  // The sizes and strains come from the model's parameters: only the limited
  // line gives none.
  EXPECT_EQ(s.n_size, 4);
  EXPECT_EQ(s.n_strain, 4);
  ms::micro_summary(s.size, s.strain, s.size2, s.strain2, s.n_size, s.n_strain);
  un::close_unit(ms::micro_unit);
  expect_golden(read_file("run1.mic"), "run_cw.mic");
}

// A satellite's indices (h + k, in F6.2) of -10 or less filled their six
// columns and joined the column before them: each keeps a blank before it,
// with fewer decimals, and reads back as h + k.
TEST_F(MicroFiles, SatelliteIndicesOfMinusTenAndBeyondStandApart) {
  scratch_dir dir("micro_satellite_columns");
  tp::PAR(1, 3, 1) = 0.02f;
  tp::PAR(1, 16, 1) = 0.02f;
  tp::PAR(1, 34, 1) = 0.001f;
  tp::NVK(1) = 1;
  tp::PVK(1, 1, 1) = 0.5f;
  tp::PVK(1, 1, 3) = 0.25f;
  const struct {
    int h, k, l;
  } cases[] = {{-11, -10, -11}, {-1, -12, 0}, {10, 11, -10}, {-120, 2, -3}, {1, 1, 2}};
  int n = 0;
  for (const auto& c : cases) {
    ++n;
    set_reflection(n, c.h, c.k, c.l, 40.0f + 10.0f * n, 0.30f, 0.5f, 0.22f, 0.14f, 0.0144f, 0.05f);
    tp::IHKL(n, 1) = 1;
  }
  ms::open_micro_file(1, 1);
  sums s;
  for (int i = 1; i <= n; ++i) reflection_line(i, s);
  un::close_unit(ms::micro_unit);
  // The rows: nine widths and breadths, size, strain, H1 H2 H3, 2theta,
  // width, eta, Icalc, Iobs, breadth.
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : read_lines("run1.mic")) {
    std::istringstream w(line);
    std::vector<std::string> f;
    for (std::string t; w >> t;) f.push_back(t);
    if (f.size() >= 14 && f[0].find_first_not_of("0123456789.-") == std::string::npos) rows.push_back(f);
  }
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    ASSERT_EQ(rows[r].size(), 20u);
    const float want[3] = {cases[r].h + 0.5f, static_cast<float>(cases[r].k), cases[r].l + 0.25f};
    for (int j = 0; j < 3; ++j) {
      char* end = nullptr;
      const double v = std::strtod(rows[r][11 + j].c_str(), &end);
      EXPECT_EQ(*end, '\0') << rows[r][11 + j];
      EXPECT_NEAR(v, want[j], 0.051) << rows[r][11 + j];
    }
  }
}

TEST_F(MicroFiles, AFailedOpenStopsTheRun) {
  scratch_dir dir("micro_open");
  engine::tessival_inout::FILENAM = "missing_dir/run";
  EXPECT_THROW(ms::open_micro_file(1, 1), crystlib::program_stop);
  EXPECT_FALSE(un::is_connected(ms::micro_unit));
}

TEST_F(MicroFiles, ApparentSizeAndStrainFollowScherrerAndStokesWilson) {
  // Only the Lorentzian size term Y: H = Y / cos(theta), eta = 1, so the
  // apparent size is 360 lambda / (pi^2 Y) for every reflection; only the
  // Lorentzian strain term X: H = X tan(theta), and the maximum strain
  // 1/2 beta d is pi^2 X / 1440 (times 10^4) for every reflection.
  scratch_dir dir("micro_scherrer");
  ASSERT_EQ(un::open_unit(ms::micro_unit, "run.mic", "replace"), 0);
  const float lam = tp::LAMDA(1, 1);
  struct row {
    float X, Y;
  };
  for (const row& r : {row{0.0f, 0.05f}, row{0.04f, 0.0f}}) {
    tp::PAR(1, 15, 1) = r.X;
    tp::PAR(1, 16, 1) = r.Y;
    sums s;
    for (int i = 1; i <= 2; ++i) {
      set_reflection(i, i, 0, 0, 30.0f * static_cast<float>(i), 0.2f, 0.5f, 0.15f, 0.1f, 0.01f, 0.02f);
      reflection_line(i, s);
    }
    if (r.Y > 0.0f) {
      const float size = 360.0f * lam / (kPi * kPi * r.Y);
      EXPECT_EQ(s.n_size, 2);
      EXPECT_EQ(s.n_strain, 0);
      EXPECT_NEAR(s.size / 2.0f, size, 1e-3f * size);
      EXPECT_NEAR(s.size2 / 2.0f, size * size, 2e-3f * size * size);
    } else {
      const float expect = 2.0f * kPi * kPi / 1440.0f * r.X * 1.0e4f;
      EXPECT_EQ(s.n_size, 0);
      EXPECT_EQ(s.n_strain, 2);
      EXPECT_NEAR(s.strain, expect, 1e-3f * expect);
    }
  }
  un::close_unit(ms::micro_unit);
}

// An isotropic sample: every reflection gives the same apparent size and
// strain, so the spread over directions of the summary is nil (the root of a
// difference of two means near 1e6, which single-precision sums leave at
// about 1 angstrom).
TEST_F(MicroFiles, IsotropicSizeAndStrainHaveNoSpread) {
  scratch_dir dir("micro_isotropic");
  ASSERT_EQ(un::open_unit(ms::micro_unit, "run.mic", "replace"), 0);
  tp::PAR(1, 3, 1) = 0.05f;    // U
  tp::PAR(1, 15, 1) = 0.03f;   // Xpar
  tp::PAR(1, 16, 1) = 0.061f;  // Ypar
  sums s;
  for (int i = 1; i <= 60; ++i) {
    const float tth = 20.0f + 2.0f * static_cast<float>(i);
    const float t = std::tan(0.5f * tth * kPi / 180.0f), c = std::cos(0.5f * tth * kPi / 180.0f);
    // Observed widths: the instrument's plus the sample's.
    const float HG = std::sqrt(0.05f * t * t + 0.01f), HL = 0.03f * t + 0.061f / c + 0.02f;
    set_reflection(i, 1 + i % 3, i % 2, 2 + i % 5, tth, 0.4f, 0.5f, HG, HL, 0.01f, 0.02f);
    reflection_line(i, s);
  }
  ASSERT_EQ(s.n_size, 60);
  ASSERT_EQ(s.n_strain, 60);
  ms::micro_summary(s.size, s.strain, s.size2, s.strain2, s.n_size, s.n_strain);
  un::close_unit(ms::micro_unit);
  const std::string text = read_file("run.mic");
  EXPECT_NE(text.find("(anisotropy):    "), std::string::npos) << text;
  EXPECT_NE(text.find(" (     0.00)"), std::string::npos) << text;
  EXPECT_NE(text.find(" (   0.0000)"), std::string::npos) << text;
}

TEST_F(MicroFiles, TimeOfFlightHeaderSummariesAndClosedUnit) {
  scratch_dir dir("micro_tof");
  sums s;
  set_reflection(1, 1, 0, 1, 25.0f, 0.21f, 0.42f, 0.17f, 0.09f, 0.0081f, 0.03f);
  // Nothing is written when the file of the phase is not open.
  ms::micro_comment(1, 1);
  reflection_line(1, s);
  ms::micro_summary(1.0f, 1.0f, 1.0f, 1.0f, 1, 1);
  EXPECT_FALSE(un::is_connected(ms::micro_unit));
  // Time of flight: the one-line header; a reflection within the resolution
  // writes its limited line, the others nothing, and the counters still count.
  tp::IXUNIT(1) = 1;
  tp::sig2_i(1) = 0.0f;
  tp::sig1_i(1) = 0.0f;
  tp::sig0_i(1) = 4.0f;
  tp::gamma0_i(1) = 0.5f;
  ASSERT_EQ(un::open_unit(ms::micro_unit, "run.mic", "replace"), 0);
  ms::micro_comment(1, 1);
  s = sums{};
  set_reflection(1, 1, 0, 1, 25.0f, 0.21f, 0.42f, 9.0f, 0.7f, 0.0f, 0.0f);  // broadened
  set_reflection(2, 2, 0, 1, 25.0f, 0.21f, 0.42f, 9.0f, 0.3f, 0.0f, 0.0f);  // HL < 0
  reflection_line(1, s);
  reflection_line(2, s);
  EXPECT_EQ(s.n_size, 1);
  EXPECT_EQ(s.n_strain, 1);
  ms::micro_summary(s.size, s.strain, s.size2, s.strain2, s.n_size, s.n_strain);
  // And the summary of a phase without any contribution.
  ms::micro_summary(0.0f, 0.0f, 0.0f, 0.0f, 0, 0);
  un::close_unit(ms::micro_unit);
  expect_golden(read_file("run.mic"), "run_tof.mic");
}

// The last map handed to the binary picture, with its name and label.
struct picture {
  static inline std::vector<float> values;
  static inline std::string name, label;
  static void take(int, const crystlib::farray<float, 2>& map, const std::string& n, const std::string& l) {
    values.assign(map.begin(), map.end());
    name = n;
    label = l;
  }
};

class MicroDirections : public MicroFiles {
 protected:
  void SetUp() override {
    MicroFiles::SetUp();
    saved_ = ms::crea_filebin;
    ms::crea_filebin = picture::take;
  }
  void TearDown() override {
    ms::crea_filebin = saved_;
    MicroFiles::TearDown();
  }

 private:
  ms::crea_filebin_routine saved_ = nullptr;
};

TEST_F(MicroDirections, IsotropicPhaseGivesOneValueEverywhereAndAMapOfOnes) {
  scratch_dir dir("micro_dir_iso");
  tp::PAR(1, 16, 1) = 0.05f;  // Ypar
  tp::PAR(1, 15, 1) = 0.02f;  // Xpar
  tp::LPAR(1, 16, 1) = 3;
  tp::SVALX(3) = 0.004f;
  tp::NAMPAR(3) = "Y-Lorentz_ph1";
  ms::gen_sizef(1, 1);
  ASSERT_TRUE(fs::exists("run_size_1.siz"));
  EXPECT_EQ(picture::label, "size");
  EXPECT_EQ(picture::name.size(), 256u);
  EXPECT_EQ(picture::name.substr(0, 10), "run_size_1");
  const std::vector<std::string> lines = read_lines("run_size_1.siz");
  ASSERT_EQ(lines.size(), 21u + 91u * 361u);
  const float size = 360.0f * tp::LAMDA(1, 1) / (kPi * kPi * 0.05f);
  for (std::size_t i = 21; i < lines.size(); i += 997) EXPECT_NEAR(std::stof(lines[i].substr(16, 10)), size, 0.01f);
  ASSERT_EQ(picture::values.size(), 91u * 361u);
  for (float v : picture::values) ASSERT_FLOAT_EQ(v, 1.0f);
  ms::gen_strainf(1, 1);
  ASSERT_TRUE(fs::exists("run_strain_1.str"));
  EXPECT_EQ(picture::label, "strain");
  for (float v : picture::values) ASSERT_FLOAT_EQ(v, 1.0f);
  // Without any broadening the strain map stays 0.
  tp::PAR(1, 15, 1) = 0.0f;
  ms::gen_strainf(1, 1);
  for (float v : picture::values) ASSERT_EQ(v, 0.0f);
}

TEST_F(MicroDirections, HeadersAndFirstDirectionsOfAnAnisotropicPhase) {
  scratch_dir dir("micro_dir_aniso");
  tp::PAR(1, 3, 1) = 0.01f;
  tp::PAR(1, 15, 1) = 0.02f;
  tp::PAR(1, 33, 1) = 0.2f;
  tp::PAR(1, 16, 1) = 0.03f;
  tp::PAR(1, 34, 1) = -0.002f;  // a negative Gaussian size term still gives a finite width
  tp::ISTR(1) = 1;
  tp::ISMO(1) = 5;
  set_coefficients(18, 4, 0.05f);
  tp::ISI(1) = 1;
  tp::PSZ(1, 3) = 1.0f;
  tp::PSZ(1, 4) = tp::PAR(1, 8, 1);
  tp::PAR(1, 51, 1) = 0.04f;
  const int refined[] = {3, 18, 19, 34, 51};
  for (int j = 0; j < 5; ++j) {
    tp::LPAR(1, refined[j], 1) = j + 1;
    tp::SVALX(j + 1) = 0.001f * static_cast<float>(j + 1);
    tp::NAMPAR(j + 1) = "Par_" + std::to_string(refined[j]);
  }
  ms::gen_strainf(1, 1);
  ms::gen_sizef(1, 1);
  // Header, the 361 lines of theta = 0 (one direction) and the first lines
  // of theta = 1.
  for (const char* f : {"run_strain_1.str", "run_size_1.siz"}) {
    const std::vector<std::string> lines = read_lines(f);
    const std::size_t header = std::string(f).find("strain") != std::string::npos ? 28 : 21;
    std::string text;
    for (std::size_t i = 0; i < header + 3; ++i) text += lines[i] + "\n";
    for (std::size_t i = header + 361; i < header + 364; ++i) text += lines[i] + "\n";
    for (std::size_t i = header + 1; i < header + 361; ++i)
      EXPECT_EQ(lines[i].substr(16, 20), lines[header].substr(16, 20)) << f << " " << i;
    expect_golden(text, std::string(f) + ".head");
  }
  for (float v : picture::values) {
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
  }
}

TEST_F(MicroDirections, FileNamesCarryThePhaseNumber) {
  scratch_dir dir("micro_dir_names");
  for (int iph : {9, 10}) {
    tp::NPHASE = iph;
    crystlib::crystal_types::set_crystal_cell({4, 4, 6}, {90, 90, 90}, tp::cellp(iph));
    tp::PAR(iph, 16, 1) = 0.05f;
    tp::PAR(iph, 15, 1) = 0.05f;
    ms::gen_strainf(iph, 1);
    ms::gen_sizef(iph, 1);
    const std::string n = std::to_string(iph);
    EXPECT_TRUE(fs::exists("run_strain_" + n + ".str"));
    EXPECT_TRUE(fs::exists("run_size_" + n + ".siz"));
  }
  // Without the binary picture the run stops with a message.
  ms::crea_filebin = ms::crea_filebin_missing;
  EXPECT_THROW(ms::gen_sizef(9, 1), crystlib::program_stop);
}

}  // namespace
