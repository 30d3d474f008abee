// Reflection lists of integrated data: the merging of equivalent reflections
// against cctbx merge_equivalents and on small files built by hand, and the
// integrated-intensity reader on files of each layout.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/program_stop.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fstrfac_intint.h"
#include "test_strfac_support.h"

namespace tp = engine::tessival_params;
namespace rm = engine::reflections_mod;
namespace un = crystlib::units;

namespace {

using hkl = std::tuple<int, int, int>;

// The phase's group and cell, the run code, Friedel's law on; restored after.
class Merge : public ::testing::Test {
 protected:
  void SetUp() override {
    group_ = tp::Spgr(1), cell_ = tp::cellp(1), job_ = tp::JOBTYP(1);
    code_ = engine::tessival_inout::FILENAM;
    engine::tessival_inout::FILENAM = "job";
    tp::JOBTYP(1) = 1;
    rm::merge_friedel = true;
  }
  void TearDown() override {
    tp::Spgr(1) = group_, tp::cellp(1) = cell_, tp::JOBTYP(1) = job_;
    engine::tessival_inout::FILENAM = code_;
    rm::merge_friedel = true;
  }
  void phase(const std::string& symbol, crystlib::vec3f abc, crystlib::vec3f ang) {
    crystlib::crystallographic_symmetry::set_spacegroup(symbol, tp::Spgr(1));
    crystlib::crystal_types::set_crystal_cell(abc, ang, tp::cellp(1));
  }
  // Merges the file text; returns the rewritten file's lines.
  std::vector<std::string> merge(const std::string& text) {
    std::ofstream("fourier.hkl") << text;
    const int lun = un::free_unit();
    un::open_unit(lun, "fourier.hkl", "old");
    rm::merge_reflections(lun, 1);
    un::close_unit(lun);
    std::vector<std::string> out;
    std::ifstream in("fourier.hkl");
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  static std::string listing() {
    std::ifstream in("job.mrg");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  crystlib::crystallographic_symmetry::group_symmetry_type group_;
  crystlib::crystal_types::Cell_Type cell_;
  int job_ = 0;
  std::string code_;
};

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Merged values and R_int of two groups against cctbx.
TEST_F(Merge, AgreesWithMergeEquivalents) {
  for (const char* name : {"p4m", "p21c"}) {
    strfac_test::scratch_listing files(std::string("merge_") + name);
    const std::string dir = std::string(TEST_DATA_DIR) + "/engine/strfac/";
    std::ifstream ex(dir + "merge_" + name + "_expected.txt");
    std::map<hkl, std::pair<int, double>> groups;
    std::map<hkl, hkl> asu;
    double r_int = 0;
    std::string symbol;
    crystlib::vec3f abc{}, ang{};
    for (std::string line; std::getline(ex, line);) {
      std::istringstream s(line);
      std::string key;
      s >> key;
      if (key == "symbol") {
        std::getline(s, symbol);
      } else if (key == "cell") {
        s >> abc(1) >> abc(2) >> abc(3) >> ang(1) >> ang(2) >> ang(3);
      } else if (key == "group") {
        int h, k, l, c;
        double v;
        s >> h >> k >> l >> c >> v;
        groups[{h, k, l}] = {c, v};
      } else if (key == "r_int") {
        s >> r_int;
      } else if (key == "obs") {
        int h, k, l, a, b, c;
        s >> h >> k >> l >> a >> b >> c;
        asu[{h, k, l}] = {a, b, c};
      }
    }
    phase(symbol.substr(1), abc, ang);
    const auto out = merge(read_text(dir + "merge_" + name + ".hkl"));
    ASSERT_EQ(out.size(), groups.size()) << name;
    for (const auto& line : out) {
      int h, k, l;
      float m, fc, ph;
      ASSERT_EQ(crystlib::fortran_format::read(line, "(3i4,2f14.8,f12.4)", {h, k, l, m, fc, ph}).iostat, 0);
      ASSERT_TRUE(asu.count({h, k, l})) << line;
      const auto& g = groups.at(asu.at({h, k, l}));
      EXPECT_NEAR(m, g.second, 2e-5 * g.second) << name << " " << line;
    }
    const std::string lst = listing();
    const auto pos = lst.find(" => R-internal for equivalent reflections (%): ");
    ASSERT_NE(pos, std::string::npos);
    EXPECT_NEAR(std::stod(lst.substr(pos + 47, 6)), 100.0 * r_int, 0.006) << name;
    EXPECT_NE(lst.find(" => Number of valid independent   reflections: " +
                       crystlib::fortran_format::write("(i6)", {int(groups.size())})),
              std::string::npos);
  }
}

std::string fline(int h, int k, int l, float fc, float ph, float fo, float s, float stl) {
  return crystlib::fortran_format::write("(3i4,5f14.6)", {h, k, l, fc, ph, fo, s, stl}) + "\n";
}

// Hand-made files: a lone reflection keeps its value and sigma; two
// neighbouring equivalents; a non-equivalent one between two members adds its
// sigma to the group's mean sigma and counts in its divisor; the window of
// 1e-5; Friedel mates of X-ray data merged only through a rotation.
TEST_F(Merge, GroupsBuiltByHand) {
  strfac_test::scratch_listing files("merge_hand");
  phase("P 1 2 1", {5, 6, 7}, {90, 100, 90});
  // (1,2,3) ~ (-1,2,-3) under the two-fold; (1,2,3) ~ (-1,-2,-3) by Friedel.
  const std::string text = fline(1, 2, 3, 9, 0.5f, 100, 2, 0.3f) + fline(3, 0, 0, 9, 0, 50, 5, 0.3f) +
                           fline(-1, 2, -3, 9, 0, 110, 4, 0.3f) + fline(0, 0, 1, 7, 0, 30, 3, 0.1f) +
                           fline(-1, -2, -3, 9, 0, 104, 2, 0.300009f);
  const auto out = merge(text);
  ASSERT_EQ(out.size(), 3u);
  // Sorted: (0 0 1) alone; then the 0.3 group (1 2 3),(3 0 0),(-1 2 -3),(-1 -2 -3).
  EXPECT_EQ(out[0].substr(0, 12), "   0   0   1");
  EXPECT_NEAR(std::stod(out[0].substr(12, 14)), 30.0, 1e-6);
  const double w1 = 1 / 4.0, w2 = 1 / 16.0, w3 = 1 / 4.0, W = w1 + w2 + w3;
  const double M = (w1 * 100 + w2 * 110 + w3 * 104) / W;
  EXPECT_EQ(out[1].substr(0, 12), "   1   2   3");
  EXPECT_NEAR(std::stod(out[1].substr(12, 14)), M, 1e-4);
  EXPECT_NEAR(std::stod(out[1].substr(26, 14)), 9.0, 1e-6);  // Fcalc of the first member
  EXPECT_EQ(out[2].substr(0, 12), "   3   0   0");
  const std::string lst = listing();
  // Group sigma: the sum of sigma over positions 2..5 (all four) over Fin - Ini = 3.
  EXPECT_NE(lst.find(crystlib::fortran_format::write("(a,3i4,3i6,2f12.3)",
                                                     {"   =>", 1, 2, 3, 3, 2, 5, float(M), float((2 + 5 + 4 + 2) / 3.0)})),
            std::string::npos)
      << lst;
  EXPECT_NE(lst.find(" => Number of equivalent          reflections:      3"), std::string::npos);
  // X-ray data: (-1 -2 -3) is no longer equivalent, and stays off afterwards.
  tp::JOBTYP(1) = 0;
  EXPECT_EQ(merge(text).size(), 4u);
  tp::JOBTYP(1) = 1;
  EXPECT_EQ(merge(text).size(), 4u);
}

// No group of two: R-factors 0.00; an empty file; a sigma of zero is taken
// as 0.001 instead of an infinite weight.
TEST_F(Merge, EdgeCases) {
  strfac_test::scratch_listing files("merge_edges");
  phase("P -1", {5, 6, 7}, {90, 90, 90});
  auto out = merge(fline(1, 0, 0, 1, 0, 10, 1, 0.1f) + fline(0, 1, 0, 1, 0, 12, 0, 0.09f));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NE(listing().find(" => R-internal for equivalent reflections (%):   0.00"), std::string::npos);
  EXPECT_NE(listing().find("       0.001"), std::string::npos);
  out = merge("");
  EXPECT_TRUE(out.empty());
  EXPECT_NE(listing().find(" => Average sigfob  equivalent reflections   :   0.00"), std::string::npos);
}

}  // namespace

namespace {

// Phase 1 of pattern 1 read from the integrated-intensity file job1.hkl.
class IntReader : public ::testing::Test {
 protected:
  void SetUp() override {
    group_ = tp::Spgr(1), cell_ = tp::cellp(1);
    code_ = engine::tessival_inout::FILENAM;
    engine::tessival_inout::FILENAM = "job";
    saved_ = {tp::JTYP(1, 1), tp::NVK(1), tp::IRF(1, 1), tp::IWGT(1), tp::JBT(1), tp::MaxREFLT, tp::IOT(1),
              tp::NOBS(1), tp::Num_refl(1, 1)};
    rmub_ = tp::RMUB(1, 1);
    extra_ = {tp::magnetic_part(1), tp::IEXTINC(1)};
    extra_f_ = {tp::RMUC(1, 1), tp::chi2_intens(1)};
    pvk_ = tp::PVK;
    // The reflections are read with no refined parameters, as a control
    // file without codewords gives them.
    maxs_ = tp::MAXS;
    tp::MAXS = 0;
    tp::magnetic_part(1) = 0, tp::IEXTINC(1) = 0, tp::RMUC(1, 1) = 0.0f, tp::chi2_intens(1) = 0.0f;
    crystlib::crystallographic_symmetry::set_spacegroup("P 1 21/c 1", tp::Spgr(1));
    crystlib::crystal_types::set_crystal_cell({6, 7, 8}, {90, 100, 90}, tp::cellp(1));
    tp::JTYP(1, 1) = 1, tp::NVK(1) = 0, tp::IRF(1, 1) = 4, tp::IWGT(1) = 0, tp::JBT(1) = 0, tp::IOT(1) = 0;
    tp::RMUB(1, 1) = 0.0f, tp::NOBS(1) = 0, tp::Num_refl(1, 1) = 0;
  }
  void TearDown() override {
    tp::Spgr(1) = group_, tp::cellp(1) = cell_;
    engine::tessival_inout::FILENAM = code_;
    tp::JTYP(1, 1) = saved_[0], tp::NVK(1) = saved_[1], tp::IRF(1, 1) = saved_[2], tp::IWGT(1) = saved_[3];
    tp::JBT(1) = saved_[4], tp::MaxREFLT = saved_[5], tp::IOT(1) = saved_[6], tp::NOBS(1) = saved_[7];
    tp::Num_refl(1, 1) = saved_[8];
    tp::RMUB(1, 1) = rmub_;
    tp::magnetic_part(1) = extra_[0], tp::IEXTINC(1) = extra_[1];
    tp::RMUC(1, 1) = extra_f_[0], tp::chi2_intens(1) = extra_f_[1];
    tp::PVK = pvk_;
    tp::MAXS = maxs_;
    tp::sprof = tp::sprof_type{};
    engine::tessival_inout::file_error = false;
  }
  void read(const std::string& text) {
    std::ofstream("job1.hkl") << text;
    rm::read_integ_hkl(1, 1);
  }
  // Reads the committed fixture file of that name as the phase's file.
  void read_fixture(const std::string& name) { read(read_text(std::string(TEST_DATA_DIR) + "/engine/intread/" + name)); }
  static int pos(int n) { return std::max(1, tp::MaxREFLT - n + 1); }
  strfac_test::model_guard guard_;
  strfac_test::scratch_listing files_{"intread"};
  std::vector<int> extra_;
  std::vector<float> extra_f_;
  int maxs_ = 0;
  tp::rarray<3> pvk_;
  crystlib::crystallographic_symmetry::group_symmetry_type group_;
  crystlib::crystal_types::Cell_Type cell_;
  std::string code_;
  std::vector<int> saved_;
  float rmub_ = 0;
};

// |F|^2 of a single crystal: lines before the format skipped, domains, a zero
// sigma, an absent reflection, the end at 0 0 0, storage from the top, the
// text after the numeric columns.
TEST_F(IntReader, SquaredStructureFactorsOfASingleCrystal) {
  read("A test crystal\n! comment\n\n  (3i4,2f10.2,i4,3f8.3)\n"
       "  0.7  0  0  1.0  1.0  0  0  0\n"
       "   1   2   3    100.00      5.00   0   0.100   0.200   0.300 first\n"
       "   2   0   2     50.00      2.00  30   0.000   0.000   0.000\n"
       "   0   1   0     10.00      1.00   1   0.000   0.000   0.000\n"
       "!  1   1   1     10.00      1.00   1   0.000   0.000   0.000\n"
       "   0   0   0      0.00      0.00   0   0.000   0.000   0.000\n"
       "   3   3   3     10.00      1.00   1   0.000   0.000   0.000\n");
  EXPECT_EQ(tp::NOBS(1), 3);
  const int p1 = pos(1), p2 = pos(2), p3 = pos(3);
  EXPECT_EQ(tp::FOBS(p1, 1), 100.0f);
  EXPECT_EQ(tp::SIGM(p1, 1), 5.0f);
  EXPECT_EQ(tp::ICOD(p1, 1), 1);
  EXPECT_EQ(tp::ICOD(p2, 1), 1);  // domain 30 taken as 1
  EXPECT_FLOAT_EQ(tp::SIGM(p2, 1), 2.0f);
  EXPECT_EQ(tp::ICOD(p3, 1), 0);  // 0 1 0 absent in P 21/c
  EXPECT_NE(files_.listing().find(" -> Reflection: (   0   1   0)  of domain   1 is forbidden (excluded)"),
            std::string::npos)
      << files_.listing();
  EXPECT_FLOAT_EQ(tp::REFS(p1, 1, 1), 0.1f);
  EXPECT_FLOAT_EQ(tp::REFS(p1, 3, 1), 0.3f);
  EXPECT_FLOAT_EQ(tp::REFS(p1, 4, 1),
                  crystlib::reflections_utilities::hs_r(crystlib::vec3f{1, 2, 3}, tp::cellp(1)));
  EXPECT_EQ(tp::extraSXinfo(p1, 1), " first");
  // The code: phase 1, component 1, indices 1 2 3.
  const int a = tp::IREFS(p1, 1);
  EXPECT_EQ(a / (1 << 27), 1);
  EXPECT_EQ(((a / 65536) % 256) - 128, 1);
  EXPECT_EQ(((a / 256) % 256) - 128, 2);
  EXPECT_EQ((a % 256) - 128, 3);
  EXPECT_EQ(tp::NOBSERV(1), 2);
  EXPECT_EQ(tp::IWW(p1, 1), 0);  // no lambda/2 contribution
  // A lambda/2 fraction: the companion 2h of a present reflection contributes.
  tp::PAR(1, 35, 1) = 0.01f;
  read("half wavelength\n(3i4,2f10.2,i4,3f8.3)\n 0.7 0 0 1.0 1.0 0 0 0\n"
       "   1   2   3    100.00      5.00   2   0.000   0.000   0.000\n");
  EXPECT_EQ(tp::IWW(pos(1), 1), 2);
  tp::PAR(1, 35, 1) = 0.0f;
}

// |F| converted to squares; unit weights with the mean variance.
TEST_F(IntReader, ConvertedModuliAndUnitWeights) {
  read("moduli\n(3i4,2f10.2,i4,3f8.3)\n 0.7 1 0 1.0 1.0 0 0 0\n"
       "   1   2   3      3.00      0.50   1   0.000   0.000   0.000\n");
  EXPECT_FLOAT_EQ(tp::FOBS(pos(1), 1), 9.0f);
  EXPECT_FLOAT_EQ(tp::SIGM(pos(1), 1), 3.0f);
  // A modulus of zero: sigma(F^2) is sigma(F)^2, not 2 F sigma(F) = 0, and
  // the sums of the phase stay finite.
  read("zero modulus\n(3i4,2f10.2,i4,3f8.3)\n 0.7 1 0 1.0 1.0 0 0 0\n"
       "   1   2   3      0.00      0.50   1   0.000   0.000   0.000\n"
       "   2   1   1      3.00      0.50   1   0.000   0.000   0.000\n");
  EXPECT_FLOAT_EQ(tp::FOBS(pos(1), 1), 0.0f);
  EXPECT_FLOAT_EQ(tp::SIGM(pos(1), 1), 0.25f);
  EXPECT_FLOAT_EQ(tp::SIGM(pos(2), 1), 3.0f);
  EXPECT_TRUE(std::isfinite(tp::SUMIF2W(1)));
  tp::IWGT(1) = 1;
  tp::RMUB(1, 1) = 3.0f;
  read("unit weights\n(3i4,2f10.2,i4,3f8.3)\n 0.7 0 0 1.0 1.0 0 0 0\n"
       "   1   2   3    100.00     10.00   1   0.000   0.000   0.000\n"
       "   2   1   1    400.00     20.00   1   0.000   0.000   0.000\n");
  EXPECT_FLOAT_EQ(tp::MEANVAR(1), 250.0f);
  EXPECT_FLOAT_EQ(tp::SUMIF2W(1), 680.0f);
}

// A format with too few real fields gets f8.0 fields appended, with the
// warnings; a format the interpreter cannot read stops naming its line; a
// file without reflections stops.
TEST_F(IntReader, FormatRulesAndStops) {
  read("short format\n(3i4,2f10.2,i4,f8.3)\n 0.7 0 0 1.0 1.0 0 0 0\n"
       "   1   2   3    100.00      5.00   1   0.100   0.200   0.300\n");
  EXPECT_NE(files_.console().find(" WARNING: For integrated intensity data the program expect to read 3 final real numbers"),
            std::string::npos);
  EXPECT_NE(files_.console().find(" WARNING: The format has been changed accordingly to: (3i4,2f10.2,i4,f8.3,2f8.0)"),
            std::string::npos)
      << files_.console();
  EXPECT_FLOAT_EQ(tp::REFS(pos(1), 1, 1), 0.1f);
  try {
    read("bad format\nline two\n (3i4,2q10.2)\n 0.7 0 0 1.0 1.0 0 0 0\n");
    FAIL();
  } catch (const crystlib::program_stop& e) {
    EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
  }
  try {
    read("no format\n 0.7 0 0 1.0 1.0 0 0 0\n");
    FAIL();
  } catch (const crystlib::program_stop& e) {
    EXPECT_EQ(std::string(e.what()), "Error reading the format item in the integrated intensity file");
  }
  try {
    read("empty\n(3i4,2f10.2,i4,3f8.3)\n 0.7 0 0 1.0 1.0 0 0 0\n   0   0   0\n");
    FAIL();
  } catch (const crystlib::program_stop& e) {
    EXPECT_EQ(std::string(e.what()), " Zero reflections!! ");
    EXPECT_NE(files_.console().find(" => Integrated intensity file job1.hkl\n"), std::string::npos) << files_.console();
  }
  // An observation's weight is 1/sigma^2: a sigma of zero or below, or a
  // value that is not a finite number, is refused with the reflection.
  struct bad_row {
    const char* line;
    const char* stop;
  };
  for (const bad_row& b : {bad_row{"   2   0   2     50.00      0.00  30", " Intensity data with a sigma <= 0"},
                           {"   2   0   2     50.00     -1.00   1", " Intensity data with a sigma <= 0"},
                           {"   2   0   2       NaN      1.00   1",
                            " Intensity data with a value that is not a finite number"},
                           {"   2   0   2    1.0e39      1.00   1",
                            " Intensity data with a value that is not a finite number"}}) {
    SCOPED_TRACE(b.line);
    try {
      read(std::string("sigma\n(3i4,2f10.2,i4)\n 0.7 0 0 1.0 1.0 0 0 0\n") + b.line + "\n");
      ADD_FAILURE() << "no stop";
    } catch (const crystlib::program_stop& e) {
      EXPECT_EQ(std::string(e.what()), b.stop);
      EXPECT_NE(files_.console().find(" => Reflection (   2   0   2) of the integrated intensity file"),
                std::string::npos)
          << files_.console();
      EXPECT_NE(files_.console().find("Integrated intensity file job1.hkl, line 4\n"), std::string::npos)
          << files_.console();
    }
  }
  // A finite value beyond the range of an intensity, on either side, is
  // refused with the file's line.
  for (const bad_row& b : {bad_row{"   2   0   2   2.0e+10      1.00   1", "The intensity 2.000000E+10 must lie between"},
                           {"   2   0   2  -2.0e+10      1.00   1", "The intensity -2.000000E+10 must lie between"},
                           {"   2   0   2     50.00   2.0e+10   1",
                            "The standard deviation of an intensity 2.000000E+10 must lie between 0 and 1.0E+09"}}) {
    SCOPED_TRACE(b.line);
    try {
      read(std::string("range\n(3i4,2f10.2,i4)\n 0.7 0 0 1.0 1.0 0 0 0\n   1   1   0     20.00      1.00   1\n") +
           b.line + "\n");
      ADD_FAILURE() << "no stop";
    } catch (const crystlib::program_stop& e) {
      EXPECT_EQ(std::string(e.what()), " Intensity data beyond the range of an intensity");
      EXPECT_NE(files_.console().find(b.stop), std::string::npos) << files_.console();
      EXPECT_NE(files_.console().find("job1.hkl, line 5"), std::string::npos) << files_.console();
    }
  }
  // The bounds themselves are within the range.
  read("range\n(3i4,2f10.2,i4)\n 0.7 0 0 1.0 1.0 0 0 0\n   1   1   0   1.0e+09   1.0e+09   1\n"
       "   2   0   2  -1.0e+09      1.00   1\n");
  EXPECT_EQ(tp::NOBS(1), 2);
  try {
    read("moduli range\n(3i4,2f10.2,i4)\n 0.7 1 0 1.0 1.0 0 0 0\n   1   1   0   40000.0      1.00   1\n");
    ADD_FAILURE() << "no stop";
  } catch (const crystlib::program_stop& e) {
    EXPECT_NE(files_.console().find("The structure-factor modulus 4.000000E+04 must lie between -3.2E+04 and 3.2E+04"),
              std::string::npos)
        << files_.console();
  }
  // The store of a reflection's domain is a point array: it must reach every
  // place of the reflection store.
  const int points = tp::MaxPOINT;
  tp::MaxPOINT = tp::MaxREFLT - 1;
  try {
    read("store\n(3i4,2f10.2,i4,3f8.3)\n 0.7 0 0 1.0 1.0 0 0 0\n   1   2   3    100.00      5.00   1   0.0 0.0 0.0\n");
    ADD_FAILURE() << "no stop";
  } catch (const crystlib::program_stop& e) {
    EXPECT_NE(std::string(e.what()).find("Integrated intensities need MaxPOINT"), std::string::npos) << e.what();
  }
  tp::MaxPOINT = points;
  tp::MaxREFLT = 1;
  EXPECT_THROW(read("store\n(3i4,2f10.2,i4,3f8.3)\n 0.7 0 0 1.0 1.0 0 0 0\n"
                    "   1   2   3    100.00      5.00   1   0.0 0.0 0.0\n   2   2   3    100.00      5.00   1   0.0 0.0 0.0\n"),
               crystlib::program_stop);
}

// Flipping ratios with an orientation matrix: GAM = 1 - v3^2/|v|^2 for
// v = UB h; the structure-factor columns of the file.
TEST_F(IntReader, FlippingRatiosWithOrientationMatrix) {
  read("flipping ratios\n(3i4,2f10.4,i4,5f8.3)\n 0.84 2 0 0.0 0.0 1 0 0\n"
       " 0.0 0.0 0.2\n 0.0 0.1 0.0\n 0.15 0.0 0.0\n"
       "   0   0   2    1.2000    0.0100   1   0.100   0.200   0.300   0.000   0.000\n"
       "   1   1   0    0.9000    0.0100   1   0.100   0.200   0.300   0.000   0.000\n");
  EXPECT_EQ(tp::IPOW(1), 0);
  EXPECT_FLOAT_EQ(tp::polarp, 1.0f);  // below 1e-5 taken as 1
  // h = 0 0 2: v = (0.4, 0, 0), v3 = 0: GAM = 1; h = 1 1 0: v = (0, 0.1, 0.15).
  EXPECT_FLOAT_EQ(tp::GAM(pos(1), 1), 1.0f);
  EXPECT_NEAR(tp::GAM(pos(2), 1), 1.0f - 0.0225f / (0.01f + 0.0225f), 1e-6);
  EXPECT_FLOAT_EQ(tp::REFS(pos(1), 2, 1), 0.2f);
  EXPECT_FLOAT_EQ(tp::SUMIF2(1), 0.2f + 0.1f);
}

// Powder clusters of X-ray data: the Lorentz-polarisation factor times the
// multiplicity; time-of-flight clusters carry 1.
TEST_F(IntReader, PowderClusters) {
  tp::JTYP(1, 1) = 0;
  read("clusters\n(3i4,2f10.2,i4,3f8.3)\n 1.5406 0 2 0.0 0.0 0 0 0\n 1.0 0.0 0.0\n"
       "   1   2   3    100.00      5.00   1   0.000   0.000   0.000\n");
  const float s = crystlib::reflections_utilities::hs_r(crystlib::vec3f{1, 2, 3}, tp::cellp(1)) * 1.5406f;
  const double s2 = double(s) * s, c = std::sqrt(1 - s2), c2t = (1 - 2 * s2) * (1 - 2 * s2);
  const int mlt = crystlib::reflections_utilities::hkl_multi(crystlib::vec3i{1, 2, 3}, tp::Spgr(1), true);
  EXPECT_EQ(tp::MLT(pos(1), 1), mlt);
  EXPECT_NEAR(tp::REFS(pos(1), 1, 1), (1 + c2t) / (2 * s2 * c) * mlt, 1e-4 * tp::REFS(pos(1), 1, 1));
  tp::JTYP(1, 1) = -1;
  read("tof clusters\n(3i4,2f10.2,i4,3f8.3)\n 0.5 0 -2 0.0 0.0 0 0 0\n"
       "   1   2   3    100.00      5.00   1   0.000   0.000   0.000\n");
  EXPECT_EQ(tp::REFS(pos(1), 1, 1), 1.0f);
}

// One fixture file per case: the magnetic part keeps forbidden reflections,
// the Becker-Coppens angular functions of the file's extinction code and of
// the time-of-flight data, the nuclear and magnetic sums of converted moduli
// with and without the chi-square weighting, and the k-vector given by its
// components alone.
TEST_F(IntReader, LayoutsOfTheFixtureFiles) {
  const auto& cell = tp::cellp(1);
  const float V = cell.CellVol;
  auto stl = [&](float h, float k, float l) {
    return crystlib::reflections_utilities::hs_r(crystlib::vec3f{h, k, l}, cell);
  };
  struct extinction_case {
    float a, b;  // expected REFS 2 and 3
  };
  struct fixture_case {
    const char* file;
    std::function<void()> setup;
    std::function<void()> check;
  };
  // Extinction terms of a constant-wavelength reflection of the file's code.
  auto cw_terms = [&](int code) {
    const double lam = 0.7;
    for (int n = 1; n <= 2; ++n) {
      const float hk[2][3] = {{1, 2, 3}, {2, 1, 4}};
      const double th = std::asin(lam * stl(hk[n - 1][0], hk[n - 1][1], hk[n - 1][2]));
      const double c = std::fabs(std::cos(2 * th));
      const double a = code == 1 ? 0.58 + 0.48 * c + 0.24 * c * c : 0.025 + 0.285 * c;
      const double b = code == 1 ? 0.02 - 0.025 * c : (c > 0 ? 0.15 - 0.2 * (0.75 - c) * (0.75 - c) : -0.45 * c);
      EXPECT_NEAR(tp::REFS(pos(n), 1, 1), 2000 * lam * lam * lam / (std::sin(2 * th) * V * V), 1e-5 * tp::REFS(pos(n), 1, 1));
      EXPECT_NEAR(tp::REFS(pos(n), 2, 1), a, 1e-6) << code;
      EXPECT_NEAR(tp::REFS(pos(n), 3, 1), b, 1e-6) << code;
    }
  };
  // Time-of-flight single crystal at 2theta_h = 60 degrees: cos 2theta = 0.5.
  auto tof_terms = [&](extinction_case e) {
    const double lh = 1.1, s = std::sin(30 * M_PI / 180);
    EXPECT_FLOAT_EQ(tp::REFS(pos(1), 5, 1), 1.1f);
    EXPECT_FLOAT_EQ(tp::REFS(pos(1), 6, 1), 1.5f);
    EXPECT_NEAR(tp::REFS(pos(1), 1, 1), 1000 * 0.2 * std::pow(lh, 4) / (double(V) * V * s * s),
                1e-5 * tp::REFS(pos(1), 1, 1));
    EXPECT_NEAR(tp::REFS(pos(1), 2, 1), e.a, 1e-6);
    EXPECT_NEAR(tp::REFS(pos(1), 3, 1), e.b, 1e-6);
  };
  auto one_vector = [] {
    tp::NVK(1) = 1;
    tp::PVK(1, 1, 1) = 0, tp::PVK(1, 1, 2) = 0, tp::PVK(1, 1, 3) = 0.5f;
  };
  auto moduli = [&](float chi) {
    EXPECT_EQ(tp::NOBS(1), 3);  // 0 0 0 with vector 1 is a satellite; 0 0 0 0 ends the list
    EXPECT_FLOAT_EQ(tp::FOBS(pos(1), 1), 9.0f);
    EXPECT_FLOAT_EQ(tp::SIGM(pos(2), 1), 2.0f);
    EXPECT_EQ(tp::IHKL(pos(2), 1), 1);
    EXPECT_EQ(tp::ICOD(pos(3), 1), 1);
    EXPECT_FLOAT_EQ(tp::SUMIF(1), 7.0f);
    EXPECT_FLOAT_EQ(tp::SUMIF_F(1), 3.0f);
    EXPECT_FLOAT_EQ(tp::SUMIF_S(1), 4.0f);
    EXPECT_FLOAT_EQ(tp::SUMIF2(1), 17.0f);
    EXPECT_FLOAT_EQ(tp::SUMIF2_F(1), 9.0f);
    EXPECT_FLOAT_EQ(tp::SUMIF2_S(1), 8.0f);
    EXPECT_FLOAT_EQ(tp::SUMIF2W(1), 17.0f / chi);
    EXPECT_FLOAT_EQ(tp::SUMIF2W_F(1), 9.0f / chi);
    EXPECT_FLOAT_EQ(tp::SUMIF2W_S(1), 8.0f / chi);
    EXPECT_EQ(tp::NOBSERV_F(1), 1);
    EXPECT_EQ(tp::NOBSERV_S(1), 2);
  };
  const fixture_case cases[] = {
      {"magnetic_part.int", [] { tp::JBT(1) = 10, tp::magnetic_part(1) = 1; },
       [&] {
         EXPECT_EQ(tp::ICOD(pos(1), 1), 1);
         EXPECT_EQ(tp::ICOD(pos(2), 1), -2);  // 0 1 0 forbidden in P 21/c, kept as -domain
         EXPECT_EQ(files_.listing().find("is forbidden"), std::string::npos);
       }},
      {"ext_gauss.int", [] {}, [&] { cw_terms(1); }},
      {"ext_lorentz.int", [] {}, [&] { cw_terms(2); }},
      {"tof_single.int", [] { tp::JTYP(1, 1) = -1, tp::IEXTINC(1) = 2; },
       [&] {
         tof_terms({0.58f + 0.24f + 0.06f, 0.02f - 0.0125f});
         EXPECT_NE(files_.listing().find(" -> Extinction correction of type: Becker-Coppens Gaussian  "),
                   std::string::npos);
       }},
      {"tof_single.int", [] { tp::JTYP(1, 1) = -1, tp::IEXTINC(1) = 3; },
       [&] { tof_terms({0.025f + 0.1425f, 0.15f - 0.2f * 0.0625f}); }},
      {"tof_single.int", [] { tp::JTYP(1, 1) = -1, tp::IEXTINC(1) = 1; },
       [&] { tof_terms({0.0f, 0.0f}); }},  // no Becker-Coppens model: the columns stay empty
      {"moduli_kvec.int", one_vector, [&] { moduli(1.0f); }},
      {"moduli_kvec.int", [&] { one_vector(), tp::RMUC(1, 1) = 1.0f, tp::chi2_intens(1) = 4.0f; },
       [&] { moduli(4.0f); }},
      {"moduli_kvec.int", [&] { one_vector(), tp::RMUC(1, 1) = 0.5f, tp::chi2_intens(1) = 4.0f; },
       [&] { moduli(1.0f); }},  // the phase does not ask for the weighting
      {"moduli_kvec.int", [&] { one_vector(), tp::RMUC(1, 1) = 1.0f, tp::chi2_intens(1) = 0.05f; },
       [&] { moduli(1.0f); }},  // no chi-square yet
      {"kvec_free.int", one_vector,
       [&] {
         EXPECT_EQ(tp::NOBS(1), 1);
         EXPECT_NE(files_.listing().find(" Difference between read and supplied K-vectors:   1"), std::string::npos)
             << files_.listing();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    tp::JTYP(1, 1) = 1, tp::NVK(1) = 0, tp::JBT(1) = 0, tp::magnetic_part(1) = 0, tp::IEXTINC(1) = 0;
    tp::RMUC(1, 1) = 0.0f, tp::chi2_intens(1) = 0.0f;
    for (int n = 1; n <= 3; ++n)
      for (int k = 1; k <= 6; ++k) tp::REFS(pos(n), k, 1) = 0.0f;
    c.setup();
    read_fixture(c.file);
    c.check();
  }
  one_vector();
  try {
    read_fixture("kvec_bad.int");
    FAIL();
  } catch (const crystlib::program_stop& e) {
    EXPECT_EQ(std::string(e.what()), " Error reading the k-vectors!! ");
    EXPECT_NE(files_.console().find("Integrated intensity file job1.hkl, line 5"), std::string::npos) << files_.console();
  }
}

// The cluster-profile file of a global search: counts, positions in the
// store and values over several lines; a cluster whose last reflection comes
// before its first stops; the reader of the phase's file calls it for a
// pattern with Ipr -1 in an annealing job.
TEST_F(IntReader, ClusterProfiles) {
  const std::string dir = std::string(TEST_DATA_DIR) + "/engine/intread/";
  std::ofstream("job.spr") << read_text(dir + "profiles.spr");
  rm::read_profile_type(1);
  ASSERT_EQ(tp::sprof.nprof, 2);
  EXPECT_EQ(tp::sprof.m, 1);
  EXPECT_FLOAT_EQ(tp::sprof.sum_a, 0.5f);
  const auto& p1 = tp::sprof.prf(1);
  const auto& p2 = tp::sprof.prf(2);
  EXPECT_EQ(p1.nval, 3);
  EXPECT_EQ(p1.ir_first, tp::MaxREFLT);
  EXPECT_EQ(p1.ir_last, tp::MaxREFLT - 2);
  EXPECT_FLOAT_EQ(p1.e, 0.4f);
  EXPECT_FLOAT_EQ(p1.d, 0.1f);
  ASSERT_EQ(p1.omegap.size(), 3);
  EXPECT_FLOAT_EQ(p1.omegap(3), 3.75f);
  EXPECT_EQ(p2.nval, 9);
  EXPECT_EQ(p2.ir_first, tp::MaxREFLT - 3);
  ASSERT_EQ(p2.omegap.size(), 9);
  EXPECT_FLOAT_EQ(p2.omegap(8), 0.8f);
  EXPECT_FLOAT_EQ(p2.omegap(9), 0.9f);
  std::ofstream("job.spr") << read_text(dir + "profiles_bad.spr");
  try {
    rm::read_profile_type(1);
    FAIL();
  } catch (const crystlib::program_stop& e) {
    EXPECT_NE(std::string(e.what()).find("profile 1 has reflections 5 to 3"), std::string::npos) << e.what();
  }
  EXPECT_EQ(tp::sprof.nprof, 0);
  // A value that is not a finite number, in a record or among the values,
  // stops with its line.
  const std::string good = read_text(dir + "profiles.spr");
  const struct {
    std::string from, to, why;
  } bad[] = {
      {" 2 9 4 12 0.7 1.1", " 2 9 4 12 0.7 nan", "line 7: the record of profile 2 holds a value"},
      {"      0.9000", "         inf", "line 9: the values of profile 2 hold a value"},
      {"      2.5000", "     -1.e39", "line 6: the values of profile 1 hold a value"},
  };
  for (const auto& b : bad) {
    std::string text = good;
    text.replace(text.find(b.from), b.from.size(), b.to);
    std::ofstream("job.spr") << text;
    try {
      rm::read_profile_type(1);
      ADD_FAILURE() << b.to;
    } catch (const crystlib::program_stop& e) {
      EXPECT_NE(std::string(e.what()).find("job.spr, " + b.why + " that is not a finite number"), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(tp::sprof.nprof, 0);
  }
  std::filesystem::remove("job.spr");
  EXPECT_THROW(rm::read_profile_type(1), crystlib::program_stop);
  // Through the phase's reader.
  std::ofstream("job.spr") << read_text(dir + "profiles.spr");
  tp::IOT(1) = -1, tp::ICRYG = 3;
  read_fixture("ext_gauss.int");
  EXPECT_EQ(tp::sprof.nprof, 2);
}

}  // namespace

namespace {

// Reflections generated for a single-crystal calculation.
class SxGenera : public ::testing::Test {
 protected:
  void SetUp() override {
    group_ = tp::Spgr(2), cell_ = tp::cellp(2);
    saved_f_ = {tp::R_LAMBDA(2), tp::THMIN(1), tp::THMAX(1), tp::DLIM(2, 1)};
    saved_i_ = {tp::NVK(2), tp::ISYM(2), tp::IRF(2, 1), tp::NOBS(1)};
    pvk_ = tp::PVK;
    genk_ = tp::GENK(2);
    crystlib::crystallographic_symmetry::set_spacegroup("P 1 21/c 1", tp::Spgr(2));
    crystlib::crystal_types::set_crystal_cell({6, 7, 8}, {90, 100, 90}, tp::cellp(2));
    tp::R_LAMBDA(2) = 1.0f, tp::THMIN(1) = 5.0f, tp::THMAX(1) = 40.0f, tp::DLIM(2, 1) = 0.0f;
    tp::NVK(2) = 0, tp::ISYM(2) = 0, tp::IRF(2, 1) = 0, tp::GENK(2) = "";
    tp::NOBS(1) = 0;  // phase 2's rows start at the top
  }
  void TearDown() override {
    tp::Spgr(2) = group_, tp::cellp(2) = cell_;
    tp::R_LAMBDA(2) = saved_f_[0], tp::THMIN(1) = saved_f_[1], tp::THMAX(1) = saved_f_[2], tp::DLIM(2, 1) = saved_f_[3];
    tp::NVK(2) = saved_i_[0], tp::ISYM(2) = saved_i_[1], tp::IRF(2, 1) = saved_i_[2], tp::NOBS(1) = saved_i_[3];
    tp::PVK = pvk_;
    tp::GENK(2) = genk_;
  }
  static int pos(int n) { return std::max(1, tp::MaxREFLT - n + 1); }
  strfac_test::model_guard guard_;
  strfac_test::scratch_listing files_{"sxgen"};
  crystlib::crystallographic_symmetry::group_symmetry_type group_;
  crystlib::crystal_types::Cell_Type cell_;
  std::vector<float> saved_f_;
  std::vector<int> saved_i_;
  tp::rarray<3> pvk_;
  std::string genk_;
};

TEST_F(SxGenera, PrimaryListInTwoThetaOrderAtTheTop) {
  rm::sx_genera(tp::MaxREFLT, 2, nullptr);
  const int n = tp::Num_refl(2, 1);
  crystlib::farray<crystlib::reflections_utilities::hkl_ref_type, 1> ref(5000);
  int count = 0;
  const float smin = std::sin(2.5f * float(M_PI) / 180) / 1.0f, smax = std::sin(20.0f * float(M_PI) / 180);
  crystlib::reflections_utilities::hkl_gen(tp::cellp(2), tp::Spgr(2), true, smin, smax, count, ref);
  ASSERT_EQ(n, count);
  for (int i = 1; i <= n; ++i) {
    const int p = pos(i);
    EXPECT_EQ(tp::ICOD(p, 1), 1);
    EXPECT_FLOAT_EQ(tp::SIGM(p, 1), 0.1f);
    EXPECT_EQ(tp::GAM(p, 1), 1.0f);
    EXPECT_EQ(tp::IHKL(p, 1), 0);
    EXPECT_NEAR(tp::REFS(p, 2, 1), 2 * std::asin(tp::REFS(p, 4, 1)) * 180 / M_PI, 1e-3);
    if (i > 1) {
      EXPECT_GE(tp::REFS(p, 2, 1), tp::REFS(pos(i - 1), 2, 1));
    }
    // Phase 2 in the code.
    EXPECT_EQ(tp::IREFS(p, 1) / (1 << 27), 2);
  }
  EXPECT_EQ(tp::NOBS(2), n);
  // A user minimum d of 1 A caps sin(theta)/lambda at 0.5.
  tp::THMAX(1) = 120.0f;
  tp::DLIM(2, 1) = 1.0f;
  rm::sx_genera(tp::MaxREFLT, 2, nullptr);
  EXPECT_LE(tp::REFS(pos(tp::Num_refl(2, 1)), 4, 1), 0.5f + 1e-6f);
  // An orientation matrix gives the field factor.
  const float ub[3][3] = {{0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}};
  rm::sx_genera(tp::MaxREFLT, 2, ub);
  bool some = false;
  for (int i = 1; i <= tp::Num_refl(2, 1); ++i) some = some || tp::GAM(pos(i), 1) < 1.0f;
  EXPECT_TRUE(some);
}

TEST_F(SxGenera, SatellitesOfAPropagationVector) {
  tp::NVK(2) = 1;
  tp::PVK(2, 1, 1) = 0, tp::PVK(2, 1, 2) = 0, tp::PVK(2, 1, 3) = 0.5f;
  rm::sx_genera(tp::MaxREFLT, 2, nullptr);
  const int n = tp::Num_refl(2, 1);
  bool pure = false;
  int satellites = 0;
  for (int i = 1; i <= n; ++i) {
    const int p = pos(i);
    if (tp::IHKL(p, 1) > 0) ++satellites;
    if (tp::IREFS(p, 1) % (1 << 24) == 128 + 256 * 128 + 65536 * 128 && tp::IHKL(p, 1) == 1) {
      pure = true;
      EXPECT_EQ(tp::MLT(p, 1), 2);
    }
  }
  EXPECT_TRUE(pure);
  EXPECT_GT(satellites, 0);
  // With Irf -1 only satellites are stored.
  tp::IRF(2, 1) = -1;
  rm::sx_genera(tp::MaxREFLT, 2, nullptr);
  for (int i = 1; i <= tp::Num_refl(2, 1); ++i) EXPECT_GT(tp::IHKL(pos(i), 1), 0);
}

}  // namespace
