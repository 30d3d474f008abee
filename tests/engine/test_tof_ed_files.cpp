// Files of the end of a run: the structure-drawing file of a phase and the
// contribution of each phase to a pattern.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "test_tof_ed_support.h"

namespace {

using namespace tof_ed_test;
namespace rc = run_control_test;
namespace io = engine::tessival_inout;

// Checks the text files written at the end of a run by reading them back and comparing records
// with hand-set phase and pattern data. Each test runs in its own scratch directory with the file
// name stem "mix", so phase 1 gives mix1.sch or mix1.sub and phase 2 gives mix2.sub. The engine's
// tables are global, so a test fills them before calling a writer, and they are reset before and
// after it.
class TofEdFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_arrays();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::make_unique<rc::scratch_dir>(std::string("tof_ed_files_") + info->name());
    crystlib::units::open_unit(7, "listing.out", "replace");
    engine::tessival_init::init_val();
    io::FILENAM = "mix";
  }
  // The listing unit is closed before its scratch directory is released, and the globals are reset
  // so that the next test does not inherit them.
  void TearDown() override {
    crystlib::units::close_unit(7);
    reset_links();
    engine::tessival_init::init_val();
    io::FILENAM.clear();
    tp::MAXS = 0;
    dir_.reset();
  }
  // Keeps trailing blanks, which the padded records are compared with. A file that cannot be
  // opened gives an empty vector, so callers check the size before indexing.
  static std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> v;
    std::string l;
    while (std::getline(in, l)) v.push_back(l);
    return v;
  }
  std::unique_ptr<rc::scratch_dir> dir_;
};

void set_drawing_phase(int jvi, const std::string& symbol) {
  tp::NPHASE = 1;
  tp::JVIEW(1) = jvi;
  tp::PHSNM(1) = std::string(75, 'a') + "bcdef";
  tp::SYMB(1) = symbol;
  tp::cellp(1).cell = {4.0f, 4.0f, 4.0f};
  tp::cellp(1).ang = {90.0f, 90.0f, 90.0f};
  tp::NATOM(1) = 3;
  const char* labels[3] = {"O1", "Fe12", "OXY"};
  const char* types[3] = {"O", "FE3+", "O"};
  for (int a = 1; a <= 3; ++a) {
    tp::ATEXT(a) = labels[a - 1];
    tp::NTYP(a) = types[a - 1];
    for (int c = 1; c <= 3; ++c) tp::XL(a, c) = 0.125f * static_cast<float>(a + c);
  }
  tp::Spgr(1).NumOps = 1;
  tp::Spgr(1).SymOp(1).Rot = crystlib::mat3i{};
  for (int c = 1; c <= 3; ++c) tp::Spgr(1).SymOp(1).Rot(c, c) = 1;
  tp::Spgr(1).SymOp(1).Tr = {0.0f, 0.0f, 0.0f};
  tp::Spgr(1).SPG_lat = symbol.substr(0, 1);
  tp::ICET(1) = 2;
}

TEST_F(TofEdFiles, DrawingFileSplitsLabelsAfterTheElementOfTheAtomType) {
  set_drawing_phase(-2, "I m -3 m");
  fc::viewdis(1);
  const auto v = lines("mix1.sch");
  ASSERT_EQ(v.size(), 15u);
  EXPECT_EQ(v[0], "TITL " + std::string(70, 'a') + "   I");
  EXPECT_EQ(v[2], "SPGR I m -3 m            ");
  // Four characters are taken but three expected, so this holds only if the record is exactly
  // "END", with nothing after it.
  EXPECT_EQ(v[11].substr(0, 4), "END");
  EXPECT_EQ(v[12].substr(0, 6), "O 1   ");
  EXPECT_EQ(v[13].substr(0, 5), "Fe 12");
  // "OXY" has no digits after its element, and a 1 is expected in the fourth column.
  EXPECT_EQ(v[14].substr(0, 4), "O  1");
}

TEST_F(TofEdFiles, DrawingFileTitleStartsWithAShortPhaseName) {
  // Both layouts: the name at the start of its 70 columns, blanks after it.
  for (const int layout : {1, 2}) {
    set_drawing_phase(layout, "I m -3 m");
    // Must follow the set-up call, which puts the long name back on each pass.
    tp::PHSNM(1) = "Nickel";
    fc::viewdis(1);
    const auto v = lines("mix1.sch");
    ASSERT_FALSE(v.empty()) << layout;
    const std::string title = "TITL Nickel" + std::string(64, ' ');
    EXPECT_EQ(v[0], layout == 1 ? title : title + "   I") << layout;
  }
}

TEST_F(TofEdFiles, DrawingFileCentringRecordsByLattice) {
  struct row {
    const char* symbol;
    std::vector<std::string> dupl;
  };
  // The first record is common to all rows; the others are the centring shifts: none for P, one
  // for I, two for R and three for F.
  const std::vector<row> rows = {
      {"P m -3 m", {"DUPL  1-X,1-Y,1-Z"}},
      {"I m -3 m", {"DUPL  1-X,1-Y,1-Z", "DUPL 1/2+X, 1/2+Y, 1/2+Z"}},
      {"R -3 m", {"DUPL  1-X,1-Y,1-Z", "DUPL 1/3+X, 2/3+Y, 2/3+Z", "DUPL 2/3+X, 1/3+Y, 1/3+Z"}},
      {"F m -3 m",
       {"DUPL  1-X,1-Y,1-Z", "DUPL X, 1/2+Y, 1/2+Z    ", "DUPL 1/2+X, Y, 1/2+Z    ", "DUPL 1/2+X, 1/2+Y, Z    "}},
  };
  for (const row& r : rows) {
    set_drawing_phase(1, r.symbol);
    fc::viewdis(1);
    const auto v = lines("mix1.sch");
    ASSERT_GE(v.size(), 7u + r.dupl.size() + 3u) << r.symbol;
    EXPECT_EQ(v[0], "TITL " + std::string(70, 'a')) << r.symbol;
    EXPECT_EQ(v[3].substr(0, 10), "ATOM O1   ") << r.symbol;
    EXPECT_EQ(v[6].substr(0, 5), "SYMM ") << r.symbol;
    for (size_t t = 0; t < r.dupl.size(); ++t) EXPECT_EQ(v[7 + t], r.dupl[t]) << r.symbol;
    // The box record moves with the number of centring records: index 8 for P, 11 for F.
    EXPECT_EQ(v[7 + r.dupl.size()], "BOX    0.05  0.05  0.05") << r.symbol;
    EXPECT_EQ(v.back(), "END") << r.symbol;
  }
}

// Two phases share the six reflections of a time-of-flight pattern; their
// files add up to the calculated pattern, which stays as it was.
TEST_F(TofEdFiles, PhaseContributionsAddUpToTheCalculatedPattern) {
  for (int geometry : {1, 2}) {
    tof_ed_case c{"two", geometry, geometry == 1 ? 9 : 7, {}};
    set_pattern(c);
    tp::NPHASE = 2;
    // Phase 2 starts as a copy of phase 1; item 1 is then changed from 0.8 to 2.5, which the copy
    // would overwrite if it came later.
    for (int j = 1; j <= tp::MPAR; ++j) tp::PAR(2, j, 1) = tp::PAR(1, j, 1);
    tp::PAR(2, 1, 1) = 2.5f;
    tp::JCONTR(2, 1) = 1;
    tp::NPRO(2, 1) = c.npr;
    tp::JBT(2) = 2;
    // Reflections 2, 4 and 6 pass to phase 2 with their indices kept; 1, 3 and 5 stay with phase
    // 1.
    for (int k = 2; k <= 6; k += 2) {
      const auto q = engine::reflections_mod::irefs_unpack(tp::IREFS(k, 1));
      tp::IREFS(k, 1) = pack_code(2, 1, q.h, q.k, q.l);
    }
    tp::IOT(1) = 2;
    (void)calculated(geometry, false, nullptr);
    // Taken before the files are written, so that a change of the pattern by the writer shows up
    // below. Slot 0 is unused because points count from 1.
    std::vector<float> yc(static_cast<size_t>(tp::NPTS(1)) + 1);
    for (int i = 1; i <= tp::NPTS(1); ++i) yc[static_cast<size_t>(i)] = tp::YC(i, 1);
    fc::sub_profile(1, 1);
    fc::sub_profile(1, 2);
    std::vector<long> sum(static_cast<size_t>(tp::NPTS(1)) + 1, 0);
    for (const char* f : {"mix1.sub", "mix2.sub"}) {
      const auto v = lines(f);
      // One header, then ten values a line, rounded up: 800 points give 81 lines and 560 give 57.
      ASSERT_EQ(v.size(), 1u + static_cast<size_t>((tp::NPTS(1) + 9) / 10)) << f;
      EXPECT_NE(v[0].find("   ! Phase No: "), std::string::npos);
      int i = 1;
      for (size_t l = 1; l < v.size(); ++l) {
        std::istringstream s(v[l]);
        long x;
        while (s >> x) sum[static_cast<size_t>(i++)] += x;
      }
    }
    double top = 0.0;
    for (int i = 1; i <= tp::NPTS(1); ++i) {
      EXPECT_EQ(tp::YC(i, 1), yc[static_cast<size_t>(i)]);
      // Two integers, each within a half of its real value, can miss the total by 1; the other
      // 0.01 is a margin.
      EXPECT_NEAR(static_cast<double>(sum[static_cast<size_t>(i)]), yc[static_cast<size_t>(i)], 1.01) << i;
      top = std::max(top, static_cast<double>(yc[static_cast<size_t>(i)]));
    }
    // Without this, a pattern of zeros would pass the sums.
    EXPECT_GT(top, 100.0);
  }
}

}  // namespace
