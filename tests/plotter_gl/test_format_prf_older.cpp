// The profile-file reader on the older fixed-column layout (lines built with
// the engine's formats, and the counts line in both its widths) and on the
// integrated-intensity layout.
#include <filesystem>
#include <fstream>

#include "crystlib/fortran_format.h"
#include "plotter_gl/tqn_format_files.h"
#include "plotter_gl_fixture.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace fmt = tarquilgl::tqn_format_files;
namespace ff = crystlib::fortran_format;

// Writes small profile files as text, reads each back through read_format_prf and checks the
// resulting profile, reflections and error text. The fixture owns a scratch directory, removed
// after each test, and keeps one b, a, ierr and msg across calls of read, so a second read in a
// test also shows that values of the first are replaced. older() builds the lines of a whole file
// in the order the reader takes them, while refusals and the integrated-intensity layout are
// spelled out line by line. Expected line numbers in messages therefore depend on how many records
// older() writes.
class PrfOlder : public PlotterGl {
 protected:
  fs::path dir = test_temp_path("plotter_gl_prf_older");
  pg::typebas b;
  pg::typeadd a;
  // Starts at a value no test expects, so a first read that left ierr untouched would fail the
  // check for 0 or 1.
  int ierr = 7;
  std::string msg;
  void SetUp() override {
    PlotterGl::SetUp();
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    PlotterGl::TearDown();
  }
  void read(const std::vector<std::string>& lines) {
    const fs::path p = dir / "old.prf";
    {
      // The inner block closes the stream, which flushes it before the reader opens the same path.
      // Opening truncates, so nothing of an earlier read in the test stays in the file.
      std::ofstream o(p);
      for (const auto& l : lines) o << l << "\n";
    }
    fmt::read_format_prf(p.string(), b, a, ierr, msg);
  }
};

// The older layout with npts points of intensity 50 + i, the given counts
// line(s), reflections (code, position, vector number) and regions.
std::vector<std::string> older(float thmin, float step, float glb1, int nph, std::vector<std::string> counts,
                               std::vector<int> codes, std::vector<float> pos, std::vector<int> ivk,
                               std::vector<std::array<float, 3>> vk, std::vector<std::array<float, 2>> regions) {
  const int np = 10;
  // Four header lines come first. The third holds the last position, the first and the step: 10
  // points span 9 steps, so 10.0 and 0.05 give 10.45.
  std::vector<std::string> l = {"Older layout", ff::write("(a,f9.4)", {"3111   1.0000", 0.0f}),
                                ff::write("(2f8.3,f8.6,2i8)", {thmin + 9 * step, thmin, step, 8, 0}),
                                ff::write("(i3,i7,5f10.5)", {nph, np, 1.5406f, 1.5444f, glb1, 0.0f, 0.0f})};
  // The counts go in as finished lines, so a caller chooses their field widths and may split them
  // over two lines.
  for (auto& c : counts) l.push_back(c);
  std::vector<float> y(np), yc(np);
  // The calculated curve lies 1 below the observed one, so a minimum of 50 rather than 49 shows
  // that the observed points set it.
  for (int i = 0; i < np; ++i) y[i] = 50.0f + i, yc[i] = 49.0f + i;
  for (const auto& r : ff::write_records("(8(f7.2,1x))", {std::span<const float>(y)})) l.push_back(r);
  for (const auto& r : ff::write_records("(8(f7.2,1x))", {std::span<const float>(yc)})) l.push_back(r);
  // An empty list still takes one blank record here, as it does for the positions, and that counts
  // in the line numbers of later messages.
  for (const auto& r : ff::write_records("(8i10)", {std::span<const int>(codes)})) l.push_back(r);
  for (const auto& r : ff::write_records("(10f8.3)", {std::span<const float>(pos)})) l.push_back(r);
  // The number of regions is written even when it is 0. The vectors follow the regions, and the
  // vector number of each reflection comes last.
  l.push_back(ff::write("(i8)", {static_cast<int>(regions.size())}));
  for (auto& r : regions) l.push_back(ff::write("(2f8.2)", {r[0], r[1]}));
  for (auto& v : vk) l.push_back(ff::write("(3f10.5)", {v[0], v[1], v[2]}));
  for (const auto& r : ff::write_records("(24i3)", {std::span<const int>(ivk)})) l.push_back(r);
  return l;
}

TEST_F(PrfOlder, TwoPhasesWithAVectorCodesAndCorrection) {
  std::vector<int> codes(155), ivk(155, 0);
  std::vector<float> pos(155);
  for (int i = 0; i < 155; ++i) {
    // Matches the counts 120 and 35. Index 130 gets phase 2 and l = 130 % 3 = 1, which is the (1 1
    // 1) expected of reflection 131, as the accessors count from 1.
    codes[i] = i < 120 ? fmt::refl_code(1, i % 5, 0, 1) : fmt::refl_code(2, 1, 1, i % 3);
    pos[i] = 10.0f + 0.01f * i;
  }
  // A literal in place of refl_code, so the decoding is also checked against a fixed number. It
  // replaces the loop's (0 0 1) with the (0 0 0) expected below.
  codes[0] = 159416448;
  ivk[130] = 1;
  read(older(10.0f, 0.05f, 0.1f, 2, {ff::write("(16i5)", {120, 35, 0, 1})}, codes, pos, ivk, {{0.5f, 0.0f, 0.5f}},
             {{0.0f, 10.2f}}));
  ASSERT_EQ(ierr, 0) << msg;
  EXPECT_EQ(b.npts, 10);
  // The zero correction glb1 is subtracted from the points: 10.0 - 0.1 = 9.9. xmin keeps the
  // uncorrected 10.0.
  EXPECT_FLOAT_EQ(b.x(1), 9.9f);
  EXPECT_FLOAT_EQ(b.xmin, 10.0f);
  EXPECT_EQ(b.scattering_variable, "2theta");
  EXPECT_FLOAT_EQ(b.y(10), 59.0f);
  EXPECT_FLOAT_EQ(b.ymax, 59.0f);
  EXPECT_FLOAT_EQ(b.ymin, 50.0f);
  ASSERT_EQ(a.nrefl, 155);
  EXPECT_EQ(a.Vk.size(1), 3);
  EXPECT_EQ(a.Vk.size(2), 1);
  EXPECT_EQ(a.Vk.size(3), 2);
  EXPECT_EQ(a.ReflNPhase(1), 1);
  EXPECT_EQ(a.ReflIndiceText(1), " (  0  0  0) ph: 1");
  EXPECT_EQ(a.ReflNPhase(155), 2);
  EXPECT_EQ(a.ReflPropagV(131), 1);
  EXPECT_EQ(a.ReflNPhase(131), 2);
  EXPECT_EQ(a.ReflIndiceText(131), " (  1  1  1) ph: 2, nvk[ 0.5000 0.0000 0.5000]");
  // Reflection positions are not corrected, unlike the excluded region below, whose end moves from
  // 10.2 to 10.1.
  EXPECT_FLOAT_EQ(a.ReflXpos(2), 10.01f);
  ASSERT_EQ(a.nexcl, 1);
  EXPECT_FLOAT_EQ(a.excl_max[0], 10.1f);
  // A corrected first point above 180 makes the profile time of flight.
  read(older(180.6f, 1.0f, 0.1f, 1, {ff::write("(16i5)", {0, 0})}, {}, {}, {}, {}, {}));
  ASSERT_EQ(ierr, 0) << msg;
  EXPECT_EQ(b.scattering_variable, "TOF");
  EXPECT_EQ(a.nrefl, 0);
}

TEST_F(PrfOlder, CountsLinesOfSixAndTenPhases) {
  // Six phases, the last four counts in I3 fields, and as the engine writes them.
  for (const std::string& line : {ff::write("(8i5,4i3)", {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}),
                                  ff::write("(16i5)", {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0})}) {
    read(older(10.0f, 0.05f, 0.0f, 6, {line}, {fmt::refl_code(1, 0, 0, 0), fmt::refl_code(2, 0, 0, 0),
                                                fmt::refl_code(3, 0, 0, 0), fmt::refl_code(4, 0, 0, 0),
                                                fmt::refl_code(5, 0, 0, 0), fmt::refl_code(6, 1, 0, 0)},
               {11, 12, 13, 14, 15, 16}, {}, {}, {}));
    ASSERT_EQ(ierr, 0) << msg;
    EXPECT_EQ(a.nrefl, 6);
    EXPECT_EQ(a.ReflNPhase(6), 6);
  }
  // Ten phases take two lines: eight reflection counts and eight vector counts for phases 1 to 8,
  // then 2 and 3 reflections and 0 and 1 vectors for phases 9 and 10. That makes 8 + 2 + 3 = 13
  // reflections.
  std::vector<std::string> ten = {ff::write("(16i5)", {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}),
                                  ff::write("(16i5)", {2, 3, 0, 1})};
  std::vector<int> codes(13, fmt::refl_code(1, 0, 0, 0));
  // Codes of phases above 8 are negative. Index 12 is the last reflection of phase 10, and index 8
  // the first of phase 9.
  codes[12] = -268435457;  // q = -2: phase 10
  codes[8] = -268435455;   // q = -1: phase 9, indices (127, 127, 127)
  read(older(10.0f, 0.05f, 0.0f, 10, ten, codes, std::vector<float>(13, 12.0f), std::vector<int>(13, 0),
             {{0.1f, 0.2f, 0.3f}}, {}));
  ASSERT_EQ(ierr, 0) << msg;
  EXPECT_EQ(a.nrefl, 13);
  EXPECT_EQ(a.Nvk(10), 1);
  EXPECT_EQ(a.ReflNPhase(13), 10);
  EXPECT_EQ(a.ReflNPhase(9), 9);
  EXPECT_EQ(a.ReflIndiceText(9), " (127127127) ph: 9");
  EXPECT_FLOAT_EQ(a.Vk(3, 1, 10), 0.3f);
}

TEST_F(PrfOlder, OlderLayoutRefusals) {
  const std::vector<std::string> head = {"T", "3111"};
  struct row {
    std::vector<std::string> extra;
    // Compared whole, so the wording, the quoted line with its blanks and the bare file name,
    // though read passes a full path, are all fixed here.
    std::string msg;
  };
  // Each names the file and the line refused, quoted, or where the file ends.
  const std::vector<row> rows = {
      {{"abc"}, "old.prf, line 3: ERROR: thmax,thmin,ste,ivers: \"abc\""},
      {{" 20.000 10.000 0.05000       8", "  x"},
       "old.prf, line 4: ERROR: nphases,npts,lambda1,lambda2,glb1,glb8,glb9: \"  x\""},
      {{" 20.000 10.000 0.05000       8", ff::write("(i3,i7,5f10.5)", {17, 5, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f})},
       "old.prf, line 4: ERROR: more than 16 phases: \" 17      5   1.00000   1.00000   0.00000   0.00000   0.00000\""},
      {{" 20.000 10.000 0.05000       8", ff::write("(i3,i7,5f10.5)", {1, 0, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f})},
       "old.prf, line 4: ERROR: npts <= 0: \"  1      0   1.00000   1.00000   0.00000   0.00000   0.00000\""},
      {{" 20.000 10.000 0.05000       8", ff::write("(i3,i7,5f10.5)", {1, 9999999, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}), "1"},
       "old.prf: ERROR: npts = 9999999 exceeds the lines of the file: the file ends after line 5"},
      {{" 20.000 10.000 0.05000       8", ff::write("(i3,i7,5f10.5)", {1, 2, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}), "abc",
        "", "", "", "", ""},
       "old.prf, line 5: ERROR: reading nphases <= 8: \"abc\""},
      {{" 20.000 10.000 0.05000       8", ff::write("(i3,i7,5f10.5)", {1, 2, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}),
        ff::write("(16i5)", {99999, 0}), "", "", "", "", "", ""},
       "old.prf: ERROR: the counts exceed the lines of the file: the file ends after line 11"},
  };
  for (const row& r : rows) {
    std::vector<std::string> lines = head;
    lines.insert(lines.end(), r.extra.begin(), r.extra.end());
    read(lines);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(msg, r.msg);
  }
  // A code of a phase the file does not have.
  read(older(10.0f, 0.05f, 0.0f, 1, {ff::write("(16i5)", {1, 0})}, {fmt::refl_code(5, 0, 0, 0)}, {12.0f}, {}, {}, {}));
  EXPECT_EQ(msg, "old.prf, line 10: ERROR: loading reflection codes: \" 696287360\"");
  // Eleven excluded regions.
  std::vector<std::array<float, 2>> regions(11, {1.0f, 2.0f});
  read(older(10.0f, 0.05f, 0.0f, 1, {ff::write("(16i5)", {0, 0})}, {}, {}, {}, {}, regions));
  EXPECT_EQ(msg, "old.prf, line 12: ERROR: more than 10 excluded regions: \"      11\"");
}

TEST_F(PrfOlder, IntegratedIntensityLayout) {
  // Mixes blanks and commas as separators, an empty line between reflections and positions out of
  // order; the three reflections keep the order of the file.
  read({"Single crystal", " Sin(theta)/lambda  Fobs  Fcalc", "0.10 12.0 11.0 1.0 0.0 1 0 0", "",
        "0.25, 30.5, 31.0, 1.0, 0.0, -1, 2, 0", "0.05 3 4 1 0 0 0 1"});
  ASSERT_EQ(ierr, 0) << msg;
  EXPECT_EQ(b.scattering_variable, "mono");
  EXPECT_EQ(a.source_kind, "MONO");
  ASSERT_EQ(b.npts, 3);
  ASSERT_EQ(a.nrefl, 3);
  EXPECT_FLOAT_EQ(a.ReflXpos(2), 0.25f);
  EXPECT_EQ(a.ReflIndiceText(2), " ( -1  2  0) ph: 1");
  EXPECT_EQ(a.ReflCode(3), fmt::refl_code(1, 0, 0, 1));
  EXPECT_FLOAT_EQ(b.xmin, 0.05f);
  EXPECT_FLOAT_EQ(b.xmax, 0.25f);
  // The maximum is a calculated value, 31.0 against 30.5 observed, and the minimum an observed
  // one, 3 against 4, so the range covers both columns.
  EXPECT_FLOAT_EQ(b.ymax, 31.0f);
  EXPECT_FLOAT_EQ(b.ymin, 3.0f);
  read({"Single crystal", " Sin(theta)/lambda", "0.10 12.0 11.0 1.0 0.0 1 0 0", "0.2 x"});
  EXPECT_EQ(ierr, 1);
  // The number after "reflection line" is also that of the line in the file; the refused line is
  // the second reflection.
  EXPECT_EQ(msg, "old.prf, line 4: ERROR: reading reflection line 4: \"0.2 x\"");
  read({"Empty", " Sin(theta)/lambda"});
  // A header without reflections is no error, but the profile is left empty and is not marked as
  // "mono", even though the earlier reads used the same b and a.
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(b.npts, 0);
  EXPECT_EQ(b.scattering_variable, "");
  EXPECT_EQ(a.source_kind, "PRF");
}

}  // namespace
}  // namespace plotter_gl_test
