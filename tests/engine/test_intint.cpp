// Reflection lists of integrated data: the merging of equivalent reflections
// against cctbx merge_equivalents and on small files built by hand, and the
// integrated-intensity reader on files of each layout.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_cryst_types.h"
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
