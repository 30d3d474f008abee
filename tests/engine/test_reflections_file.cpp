// The reflection list read from a reflection file, and the peak clusters of
// a profile-matching phase written as integrated intensities.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/freflect.h"
#include "test_reflections_support.h"

namespace {

namespace tp = engine::tessival_params;
namespace rm = engine::reflections_mod;
namespace io = engine::tessival_inout;
using reflections_test::ReflectionModel;
using run_control_test::read_file;
using run_control_test::read_lines;
using run_control_test::write_file;

class ReflectionFile : public ReflectionModel {
 protected:
  void SetUp() override {
    ReflectionModel::SetUp();
    io::reset_openfile();
    io::FILENAM = "job";
    io::file_error = false;
    set_pattern(1, 1.0f, 0.05f, 100.0f, 1.54051f, 0.0f);
    set_phase(1, "F -4 3 m", 4.3596f, 4.3596f, 4.3596f, 90, 90, 90);
    tp::JBT(1) = 0;
  }
  void TearDown() override {
    io::FILENAM.clear();
    io::file_error = false;
    crystlib::units::close_all();
    ReflectionModel::TearDown();
  }
  // The text of the stop that reading the reflection file ends with (empty,
  // and a failure, when the run goes on).
  static std::string stop_message() {
    try {
      rm::reflec(1, tp::MaxREFLT, 1);
    } catch (const crystlib::program_stop& x) {
      return x.what();
    }
    ADD_FAILURE() << "no stop";
    return {};
  }
  static int row_of(int h, int k, int l) {
    for (int i = 1; i <= tp::Num_refl(1, 1); ++i) {
      const auto c = rm::irefs_unpack(tp::IREFS(i, 1));
      if (c.h == h && c.k == k && c.l == l) return i;
    }
    return 0;
  }
};

TEST_F(ReflectionFile, PartialStructureFactorsReadBack) {
  tp::IRF(1, 1) = 3;
  tp::ATZ(1) = 7.0f;
  write_file("job1.hkl",
             "SiC reflections\n"
             "  ATZ: 123.45   model\n"
             "  2 0 0  6  1.0  2.0\n"
             "  1 1 1  8  0.5 -0.25\n"
             "  2 2 0\n"
             "     12  3.0  4.0\n"
             "  9 9 9  1  1.0  1.0\n"
             "  4 0 0  6  5.0  6.0\n");
  rm::reflec(1, tp::MaxREFLT, 1);
  EXPECT_FLOAT_EQ(tp::ATZ(1), 123.45f);
  ASSERT_EQ(tp::Num_refl(1, 1), 4);
  struct {
    int h, k, l, mult;
    float a, b;
  } expected[] = {{1, 1, 1, 8, 0.5f, -0.25f}, {2, 0, 0, 6, 1.0f, 2.0f}, {2, 2, 0, 12, 3.0f, 4.0f}, {4, 0, 0, 6, 5.0f, 6.0f}};
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    const auto c = rm::irefs_unpack(tp::IREFS(i, 1));
    const auto& e = expected[i - 1];
    EXPECT_EQ(c.h * 100 + c.k * 10 + c.l, e.h * 100 + e.k * 10 + e.l) << "rows in order of position";
    EXPECT_EQ(tp::MLT(i, 1), e.mult);
    EXPECT_EQ(tp::ASFA(i, 1), e.a);
    EXPECT_EQ(tp::BSFA(i, 1), e.b);
    EXPECT_EQ(tp::IHKL(i, 1), 0);
  }
  crystlib::units::close_unit(7);
  const std::string text = read_file("listing.out");
  EXPECT_NE(text.find(" => Given Laue symmetry m-3m  Indices are read from file"), std::string::npos) << text;
  EXPECT_NE(text.find(" => The Number of Reflections read for phase     1 and pattern#   1 is:      4"),
            std::string::npos)
      << text;
}

// A phase whose file gives each reflection its own shift factor (Sol 1):
// the value stays with its reflection when the rows are ordered by position,
// for both wavelength components of a reflection and whatever the order of
// the file.
TEST_F(ReflectionFile, OwnShiftFactorsStayWithTheirReflections) {
  tp::IRF(1, 1) = 1;
  tp::JSOL(1) = 1;
  tp::LAMDA(2, 1) = 1.54433f;
  struct {
    int h, k, l;
    float factor;
  } file[] = {{4, 0, 0, 0.4f}, {1, 1, 1, 0.1f}, {3, 1, 1, 0.3f}, {2, 0, 0, 0.2f}, {2, 2, 0, 0.22f}};
  std::string text = "own shifts\nline two\n";
  for (const auto& f : file)
    text += " " + std::to_string(f.h) + " " + std::to_string(f.k) + " " + std::to_string(f.l) + " 6 " +
            std::to_string(f.factor) + "\n";
  write_file("job1.hkl", text);
  rm::reflec(1, tp::MaxREFLT, 1);
  ASSERT_EQ(tp::Num_refl(1, 1), 10);
  int second = 0;
  for (int i = 1; i <= 10; ++i) {
    SCOPED_TRACE(i);
    const auto c = rm::irefs_unpack(tp::IREFS(i, 1));
    if (i > 1) {
      EXPECT_LE(tp::REFS(i - 1, 2, 1), tp::REFS(i, 2, 1));
    }
    second += c.w == 2;
    const auto* f = std::find_if(std::begin(file), std::end(file),
                                 [&](const auto& e) { return e.h == c.h && e.k == c.k && e.l == c.l; });
    ASSERT_NE(f, std::end(file)) << c.h << c.k << c.l;
    EXPECT_FLOAT_EQ(tp::PHASEN(i, 1), f->factor) << c.h << c.k << c.l << " component " << c.w;
  }
  EXPECT_EQ(second, 5);
}

TEST_F(ReflectionFile, IntensityFactorOfTheFileTimesTheLorentzFactor) {
  tp::IRF(1, 1) = 2;
  write_file("job1.hkl", "t\nno atz here\n 1 1 1 8 2.5\n 2 2 2 8 0.5\n");
  rm::reflec(1, tp::MaxREFLT, 1);
  ASSERT_EQ(tp::Num_refl(1, 1), 2);
  const float bs[] = {2.5f, 0.5f};
  for (int i = 1; i <= 2; ++i) {
    const float s2 = tp::REFS(i, 4, 1), s = std::sqrt(s2), c = std::sqrt(1 - s2);
    float lp = 0;
    rm::lpabs(1, 1, s2, s, c, tp::REFS(i, 2, 1), lp);
    EXPECT_FLOAT_EQ(tp::REFS(i, 3, 1), lp * bs[i - 1]) << i;
  }
}

TEST_F(ReflectionFile, SatellitesOfAMagneticPhase) {
  tp::IRF(1, 1) = 1;
  tp::JBT(1) = 1;
  tp::NVK(1) = 1;
  tp::PVK(1, 1, 3) = 0.5f;
  const std::string head = "magnetic\nline two\n Number of propagation vectors:  1\n skipped\n 1 0.0 0.0 0.5\n skipped\n";
  write_file("job1.hkl", head + " 1 1 1 1 8\n 0 0 2 0 6\n 1 1 1 0 8\n");
  rm::reflec(1, tp::MaxREFLT, 1);
  ASSERT_EQ(tp::Num_refl(1, 1), 3);
  int sat = 0;
  for (int i = 1; i <= 3; ++i) sat += tp::IHKL(i, 1);
  EXPECT_EQ(sat, 1);
  // The satellite (1,1,1)+k lies above (1,1,1).
  const int r = row_of(1, 1, 1);
  EXPECT_GT(r, 0);

  struct {
    std::string text, message;
  } errors[] = {
      {"m\nl\n Number of propagation vectors:  2\n", "Wrong number of k-vectors"},
      {head + " 1 1 1 3 8\n", "names propagation vector 3"},
      {"m\n", "ends inside its header"},
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.message);
    write_file("job1.hkl", e.text);
    const std::string stop = stop_message();
    EXPECT_NE(stop.find(e.message), std::string::npos) << stop;
  }
}

// A record the run cannot use stops it with the reflection named: a
// negative multiplicity (a negative intensity), a value that is not a finite
// number (1e39 in single precision) or one beyond the range of an intensity.
TEST_F(ReflectionFile, UnusableRecordsStopTheRun) {
  struct {
    int irf;
    std::string record, message;
  } cases[] = {
      {1, " 1 1 1 -8\n", "gives reflection (1,1,1) the multiplicity -8: a multiplicity cannot be negative"},
      {2, " 2 0 0 -6 2.5\n", "gives reflection (2,0,0) the multiplicity -6"},
      {2, " 1 1 1 8 1e39\n", "a value of reflection (1,1,1) is not a finite number within its range"},
      {3, " 2 2 0 12 nan 1.0\n", "a value of reflection (2,2,0) is not a finite number"},
      {3, " 2 2 0 12 1.0 -2e9\n", "a value of reflection (2,2,0) is not a finite number"},
  };
  for (const auto& e : cases) {
    SCOPED_TRACE(e.record);
    tp::IRF(1, 1) = e.irf;
    write_file("job1.hkl", "t\nl\n 1 1 1 8 1.0 1.0\n" + e.record);
    const std::string stop = stop_message();
    EXPECT_NE(stop.find(e.message), std::string::npos) << stop;
  }
  // The header's ATZ the same way; the phase's stays.
  for (const char* atz : {"nan", "1e39", "-5", "2e9"}) {
    SCOPED_TRACE(atz);
    tp::ATZ(1) = 7.0f;
    write_file("job1.hkl", std::string("t\n ATZ: ") + atz + "\n 1 1 1 8 1.0 1.0\n");
    const std::string stop = stop_message();
    EXPECT_NE(stop.find("its ATZ is not a finite number within its range"), std::string::npos) << stop;
    EXPECT_FLOAT_EQ(tp::ATZ(1), 7.0f);
  }
  // A multiplicity of nothing and values at the range's ends are read.
  tp::IRF(1, 1) = 3;
  write_file("job1.hkl", "t\nl\n 1 1 1 0 1e9 -1e9\n");
  rm::reflec(1, tp::MaxREFLT, 1);
  EXPECT_EQ(tp::Num_refl(1, 1), 1);
}

// A refusal names the file and the line the reflection begins on (or the
// last line of a file that ends too soon).
TEST_F(ReflectionFile, RefusalsNameTheFileAndTheLine) {
  struct {
    int irf;
    float a;  // the cubic cell
    std::string text, where, message;
    int nvk = 0;
  } cases[] = {
      {1, 4.3596f, "t\nl\n 1 1 1 8\n\n 2 0 0 -6\n", " => Reflection file job1.hkl, line 5\n",
       "The reflection file job1.hkl of phase 1 gives reflection (2,0,0) the multiplicity -6"},
      // A reflection over two lines, after a blank one.
      {3, 4.3596f, "t\nl\n 1 1 1 8 1.0 1.0\n\n 2 2 0\n 12 nan 1.0\n", " => Reflection file job1.hkl, line 5\n",
       "The reflection file job1.hkl of phase 1: a value of reflection (2,2,0) is not a finite number"},
      {1, 4.3596f, "t\n", " => Reflection file job1.hkl: the file ends after line 1\n",
       "The reflection file job1.hkl of phase 1 ends inside its header"},
      // A cell large enough to reach an index the reflection list cannot hold.
      {1, 400.0f, "t\nl\n 1 1 1 8\n 200 0 0 6\n", " => Reflection file job1.hkl, line 4\n",
       "The reflection file job1.hkl of phase 1 gives reflection (200,0,0): an index outside -128..127"},
      // A magnetic phase of one vector: the count line is shown.
      {1, 4.3596f, "m\nl\n Number of propagation vectors:  2\n",
       " => Header:  Number of propagation vectors:  2\n => Reflection file job1.hkl, line 3\n",
       " Wrong number of k-vectors!! ", 1},
  };
  for (const auto& e : cases) {
    SCOPED_TRACE(e.message);
    crystlib::units::redirect_standard(6, "console.txt");
    set_phase(1, "F -4 3 m", e.a, e.a, e.a, 90, 90, 90);
    tp::IRF(1, 1) = e.irf;
    tp::JBT(1) = e.nvk != 0 ? 1 : 0;
    tp::NVK(1) = e.nvk;
    write_file("job1.hkl", e.text);
    const std::string stop = stop_message();
    EXPECT_NE(stop.find(e.message), std::string::npos) << stop;
    crystlib::units::flush_unit(6);
    crystlib::units::redirect_standard(6, "");
    const std::string console = read_file("console.txt");
    EXPECT_NE(console.find(e.where), std::string::npos) << console;
    std::filesystem::remove("console.txt");
  }
}

// A row that does not read ends the list; the console names its line and
// the lines left after it (the reflections after it were lost unseen). The
// end of the file, blank lines after the last row included, says nothing.
TEST_F(ReflectionFile, ARowThatDoesNotReadIsNamed) {
  struct {
    std::string text;
    int read;
    const char* where;  // nullptr: no warning
  } cases[] = {
      {"t\nl\n 1 1 1 8\n 2 0 0 6\n\n\n", 2, nullptr},
      {"t\nl\n 1 1 1 8\n   2-100   0   6\n 2 2 0 12\n 3 1 1 24\n", 1,
       " => Warning! Reflection file job1.hkl, line 4 does not read as a reflection:    2-100   0   6\n"
       " => The list of phase 1 ends before it (2 more lines not read)\n"},
      {"t\nl\n 1 1 1 8\n 2 0 0 6\nEND\n", 2,
       " => Warning! Reflection file job1.hkl, line 5 does not read as a reflection: END\n"
       " => The list of phase 1 ends before it (0 more lines not read)\n"},
  };
  for (const auto& e : cases) {
    SCOPED_TRACE(e.text);
    crystlib::units::redirect_standard(6, "console.txt");
    tp::IRF(1, 1) = 1;
    write_file("job1.hkl", e.text);
    rm::reflec(1, tp::MaxREFLT, 1);
    crystlib::units::flush_unit(6);
    crystlib::units::redirect_standard(6, "");
    const std::string console = read_file("console.txt");
    std::filesystem::remove("console.txt");
    EXPECT_GT(tp::Num_refl(1, 1), 0);
    EXPECT_EQ(row_of(2, 0, 0) != 0, e.read == 2);
    if (e.where) {
      EXPECT_NE(console.find(e.where), std::string::npos) << console;
    } else {
      EXPECT_EQ(console.find("Warning!"), std::string::npos) << console;
    }
  }
}

TEST_F(ReflectionFile, MissingFileStopsTheRun) {
  tp::IRF(1, 1) = 1;
  try {
    rm::reflec(1, tp::MaxREFLT, 1);
    FAIL() << "no stop";
  } catch (const crystlib::program_stop& e) {
    EXPECT_NE(std::string(e.what()).find(" => Error opening a (hkl)-file: "), std::string::npos) << e.what();
  }
}

class Clusters : public ReflectionFile {
 protected:
  // Entries k = 1..n on rows k with positions x, FWHM 0.1, intensities i and
  // deviations 0.5.
  static void entries(const std::vector<float>& x, const std::vector<float>& in) {
    tp::Num_refl(1, 1) = static_cast<int>(x.size());
    for (size_t k = 1; k <= x.size(); ++k) {
      const int r = static_cast<int>(k);
      tp::IREFS(r, 1) = rm::irefs_pack(1, 1, r, 0, 0);
      tp::REFS(r, 1, 1) = 0.1f;
      tp::REFS(r, 2, 1) = x[k - 1];
      tp::FOBS(r, 1) = in[k - 1];
      tp::SIGM(r, 1) = 0.5f;
      tp::PHASEN(r, 1) = static_cast<float>(r);
      tp::MLT(r, 1) = 6;
    }
  }
  // h of the reflection lines of the cluster file, and their I column.
  static void lines(std::vector<int>& h, std::vector<float>& in) {
    const auto all = read_lines("job1_cltr.int");
    for (size_t i = 2; i < all.size(); ++i) {
      if (all[i].size() < 80) continue;  // the header
      h.push_back(std::stoi(all[i].substr(0, 4)));
      in.push_back(std::stof(all[i].substr(12, 16)));
    }
  }
};

TEST_F(Clusters, NeighboursCloserThanTheirWidthsAreGrouped) {
  tp::PHSNM(1) = "SiC test phase";
  tp::JBT(1) = 2;
  tp::JTYP(1, 1) = 0;
  entries({10.0f, 10.05f, 11.0f}, {100.0f, 50.0f, 20.0f});
  rm::intensity_clusters(3, 1, 1);
  const auto all = read_lines("job1_cltr.int");
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[0], "! Phase No:   1 SiC test phase                  Overlapped reflections re-grouped ");
  EXPECT_EQ(all[1], "(3i4,2f16.5,i4,3f14.4)        ");
  EXPECT_EQ(all[2], "  1.54051   0   2    0.0000");
  EXPECT_EQ(all[3], "    0.8000    0.0000");
  EXPECT_EQ(all[4], "   1   0   0        -1.00000         0.50000   1        0.0000        0.0000       10.0000");
  EXPECT_EQ(all[5], "   2   0   0       150.00000         0.70711   1        0.0000        0.0000       10.0500");
  EXPECT_EQ(all[6], "   3   0   0        20.00000         0.50000   1        0.0000        0.0000       11.0000");
}

TEST_F(Clusters, TimeOfFlightClustersAreWrittenDownwardsWithTheirSumsLast) {
  tp::IXUNIT(1) = 1;
  entries({1.0f, 1.05f, 3.0f, 5.0f, 5.05f, 5.1f}, {10, 20, 30, 40, 50, 60});
  rm::intensity_clusters(6, 1, 1);
  std::vector<int> h;
  std::vector<float> in;
  lines(h, in);
  EXPECT_EQ(h, (std::vector<int>{5, 4, 6, 3, 1, 2}));
  EXPECT_EQ(in, (std::vector<float>{-1, -1, 150, 30, -1, 30}));
}

TEST_F(Clusters, OneEntryAndNoEntry) {
  entries({10.0f}, {0.0f});
  tp::SIGM(1, 1) = 0.0f;
  rm::intensity_clusters(1, 1, 1);
  std::vector<int> h;
  std::vector<float> in;
  lines(h, in);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(tp::SIGM(1, 1), 1.0f) << "a zero intensity with a zero deviation gets the deviation 1";
  rm::intensity_clusters(0, 1, 1);
  EXPECT_EQ(read_lines("job1_cltr.int").size(), 3u) << "the header alone";
}

}  // namespace
