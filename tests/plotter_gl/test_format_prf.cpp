// The profile-file reader on files in the engine's column layout (options +3
// and -3, lines built with the engine's formats and tab separators): header,
// corrected points, reflections with phases, labels and codes, regions; and
// the files it must refuse, with their messages.
#include <cmath>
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

const std::string tab = "\t";

// One reflection row: position, the tick level from which the reader finds the phase, the indices,
// and in v the number of the propagation vector, 0 for none.
struct refl {
  float pos;
  int level, h, k, l, v;
};

// A column-layout file as the engine writes it.
struct prf_writer {
  std::vector<std::string> lines;
  void header(int nph, int np, float l1, float l2, float g1, float g8, float g9, int uni) {
    lines.push_back("Test title");
    lines.push_back(ff::write("(i3,i7,5f12.5,i5)", {nph, np, l1, l2, g1, g8, g9, uni}));
  }
  // The values stand in a fixed order: a reflection count per phase, then a propagation vector
  // count per phase, then the number of excluded regions. With two phases that makes five values,
  // with one phase three.
  void counts(std::vector<int> v) { lines.push_back(ff::write("(17i5)", {std::span<const int>(v)})); }
  // The length depends on the option: 46 characters without the Bragg column (option +3), 52 with
  // it (option -3).
  void heading(bool combined) {
    std::string h = " 2Theta" + tab + "Yobs" + tab + "Ycal" + tab + "Yobs-Ycal" + tab + "Backg";
    if (combined) h += tab + "Bragg";
    lines.push_back(h + tab + "Posr" + tab + "(hkl)" + tab + "K");
  }
  void point(float x, float y, float yc) {
    lines.push_back(ff::write("(f12.4,4(a,f8.2))", {x, tab, y, tab, yc, tab, y - yc, tab, 1.0f}));
  }
  // Option +3 lists reflections on rows of their own after the points. Four blank columns of width
  // 8 stand in for the intensities, so the level comes after the same number of tabs as in a full
  // row.
  void reflection(const refl& r) {
    const std::string empty = tab + std::string(8, ' ');
    lines.push_back(ff::write("(f12.4,5a,i8,a,3i3,a,i3)", {r.pos, empty, empty, empty, empty, tab, r.level,
                                                           tab + "(", r.h, r.k, r.l, ")" + tab, r.v}));
  }
  // Option -3 puts a point and a reflection side by side on one row, so a file has no more
  // reflections than point rows.
  void both(float x, float y, float yc, const refl& r) {
    lines.push_back(ff::write("(f12.4,4(a,f8.2),a,f12.4,a,i8,a,3i3,a,i3)",
                              {x, tab, y, tab, yc, tab, y - yc, tab, 1.0f, tab, r.pos, tab, r.level, tab + "(", r.h,
                               r.k, r.l, ")" + tab, r.v}));
  }
  // Opening the stream empties an existing file, so one name can serve several cases in turn. The
  // stream closes on return, before the reader opens the path.
  std::string save(const fs::path& p) const {
    std::ofstream o(p);
    for (const auto& l : lines) o << l << "\n";
    return p.string();
  }
};

class PrfReader : public PlotterGl {
 protected:
  // A scratch directory of this test, removed afterwards.
  struct scratch {
    fs::path dir = test_temp_path("plotter_gl_prf");
    scratch() { fs::create_directories(dir); }
    ~scratch() { fs::remove_all(dir); }
    const fs::path& path() const { return dir; }
  } dir;
  pg::typebas b;
  pg::typeadd a;
  // Starts at neither 0 nor 1, so a first read that leaves it untouched cannot pass for success or
  // refusal.
  int ierr = 7;
  std::string msg;
  void read(const prf_writer& w, const char* name = "run.prf") {
    fmt::read_format_prf(w.save(dir.path() / name), b, a, ierr, msg);
  }
};

TEST_F(PrfReader, TwoThetaTwoPhasesRegionsOptionPlus3) {
  prf_writer w;
  const float g1 = 0.05f, g8 = 0.02f, g9 = -0.01f;
  w.header(2, 4, 1.5406f, 1.5444f, g1, g8, g9, 0);
  // Two reflections for phase 1 and one for phase 2, no propagation vectors, two excluded regions;
  // hence the two region lines that follow, ahead of the heading.
  w.counts({2, 1, 0, 0, 2});
  w.lines.push_back(ff::write("(2f14.5)", {0.0f, 5.0f}));
  w.lines.push_back(ff::write("(2f14.5)", {100.0f, 180.0f}));
  w.heading(false);
  const float xs[] = {10.0f, 10.02f, 10.04f, 10.06f};
  const float ys[] = {100.0f, 1000.0f, 400.0f, 90.0f};
  for (int i = 0; i < 4; ++i) w.point(xs[i], ys[i], ys[i] * 0.9f);
  // ymax 1000: tick step 62, phase 2 at -62.
  const refl rs[] = {{10.01f, 0, 1, 1, 1, 0}, {10.03f, 0, 2, 0, 0, 0}, {10.05f, -62, -1, 2, 0, 0}};
  for (const refl& r : rs) w.reflection(r);
  read(w);
  ASSERT_EQ(ierr, 0) << msg;
  EXPECT_EQ(b.title, "Test title");
  EXPECT_EQ(b.scattering_variable, "2theta");
  EXPECT_FLOAT_EQ(b.lambda1, 1.5406f);
  EXPECT_FLOAT_EQ(b.lambda2, 1.5444f);
  // An assertion that ends the test here, so the loop does not ask for points that were not
  // stored.
  ASSERT_EQ(b.npts, 4);
  for (int i = 1; i <= 4; ++i) {
    const float x = xs[i - 1];
    EXPECT_FLOAT_EQ(b.x(i), x - fmt::ancla_angular(x, g1, g8, g9));
    EXPECT_FLOAT_EQ(b.y(i), ys[i - 1]);
    // The f8.2 column rounds to two decimals, so a value read back may be off by up to 0.005.
    EXPECT_NEAR(b.ycalc(i), ys[i - 1] * 0.9f, 0.005f);
  }
  EXPECT_EQ(b.xmin, b.x(1));
  EXPECT_EQ(b.ymax, 1000.0f);
  // The minimum covers the calculated curve too: the last point has 90 observed but 90 * 0.9 = 81
  // calculated.
  EXPECT_NEAR(b.ymin, 81.0f, 0.005f);
  EXPECT_EQ(a.source_kind, "PRF");
  EXPECT_EQ(a.filename, "run.prf");
  EXPECT_EQ(a.directory, dir.path().string());
  EXPECT_EQ(a.nphase, 2);
  ASSERT_EQ(a.nrefl, 3);
  EXPECT_EQ(a.ReflNPhase(1), 1);
  EXPECT_EQ(a.ReflNPhase(3), 2);
  EXPECT_FLOAT_EQ(a.ReflXpos(2), 10.03f);  // positions as written
  EXPECT_EQ(a.ReflIndiceText(1), " (  1  1  1) ph: 1");
  EXPECT_EQ(a.ReflIndiceText(3), " ( -1  2  0) ph: 2");
  EXPECT_EQ(a.ReflCode(2), fmt::refl_code(1, 2, 0, 0));
  EXPECT_EQ(a.ReflCode(3), fmt::refl_code(2, -1, 2, 0));
  ASSERT_EQ(a.nexcl, 2);
  // The region limits get the same angular correction as the points. These arrays count from 0, so
  // [1] is the second region, while x(i) and the Refl accessors count from 1.
  EXPECT_FLOAT_EQ(a.excl_min[1], 100.0f - fmt::ancla_angular(100.0f, g1, g8, g9));
  EXPECT_FLOAT_EQ(a.excl_max[1], 180.0f - fmt::ancla_angular(180.0f, g1, g8, g9));
}

TEST_F(PrfReader, TofMagneticPhaseOptionMinus3) {
  prf_writer w;
  // The final 1 selects time of flight, where the test above has 0 for 2theta. The wavelengths are
  // written as 0 because lambda1 and lambda2 are then taken from g8 and g9.
  w.header(1, 3, 0.0f, 0.0f, 12.5f, 7476.9f, -2.3f, 1);
  w.counts({4, 1, 0});  // four reflections, only three rows to carry them
  w.lines.push_back(ff::write("(3f10.5)", {0.5f, 0.0f, 0.25f}));
  w.heading(true);
  w.both(5000.0f, 10.0f, 9.0f, {5001.0f, 0, 1, 0, 0, 1});
  w.both(5010.0f, 20.0f, 19.0f, {5011.0f, 0, 0, 1, 1, 0});
  w.both(5020.0f, 30.0f, 29.0f, {5021.0f, 0, 1, 1, 1, 1});
  read(w);
  ASSERT_EQ(ierr, 0) << msg;
  EXPECT_EQ(b.scattering_variable, "TOF");
  EXPECT_FLOAT_EQ(b.lambda1, 7476.9f);
  EXPECT_FLOAT_EQ(b.lambda2, -2.3f);
  EXPECT_FLOAT_EQ(b.x(1), 5000.0f - 12.5f);  // TOF: glb1 alone
  EXPECT_FLOAT_EQ(b.x(3), 5020.0f - 12.5f);
  ASSERT_EQ(a.nrefl, 3);
  EXPECT_EQ(a.Nvk(1), 1);
  // The first index of Vk is the component: 0.5 and 0.25 are the first and third numbers of the
  // vector line.
  EXPECT_FLOAT_EQ(a.Vk(1, 1, 1), 0.5f);
  EXPECT_FLOAT_EQ(a.Vk(3, 1, 1), 0.25f);
  EXPECT_EQ(a.ReflPropagV(1), 1);
  // Only a reflection whose last column names a vector gets the nvk part; the second one, with 0
  // there, ends after its phase.
  EXPECT_EQ(a.ReflIndiceText(1), " (  1  0  0) ph: 1, nvk[ 0.5000 0.0000 0.2500]");
  EXPECT_EQ(a.ReflIndiceText(2), " (  0  1  1) ph: 1");
  EXPECT_FLOAT_EQ(a.ReflXpos(3), 5021.0f);
}

TEST_F(PrfReader, CodesLabelsAndAngularCorrection) {
  EXPECT_EQ(fmt::refl_code(1, 0, 0, 0), 159416448);
  // The first argument runs from -1 to -8, and the code must stay negative even with indices of
  // mixed sign.
  for (int p = 9; p <= 16; ++p) EXPECT_LT(fmt::refl_code(8 - p, 3, -2, 1), 0) << p;
  const std::string lab = fmt::refl_label(-1, 2, 0, 12, 0, nullptr);
  EXPECT_EQ(lab.substr(3, 2), "-1");
  EXPECT_EQ(lab.substr(7, 1), "2");
  // Indices take three characters each from position 2, and the phase takes two from position 16,
  // so 12 follows the colon without a blank.
  EXPECT_EQ(lab.substr(10, 1), "0");
  EXPECT_EQ(lab.substr(16, 2), "12");
  // At 180 the g8 term adds nothing, which leaves g1 = 0.01. With the last argument true, as in
  // the next check, g1 alone is returned at any angle given.
  EXPECT_NEAR(fmt::ancla_angular(180.0f, 0.01f, 0.02f, 0.0f), 0.01f, 1e-6f);
  EXPECT_EQ(fmt::ancla_angular(55.0f, 0.01f, 0.02f, 0.3f, true), 0.01f);
  // Counts the gaps between numbers and ignores leading blanks: three numbers give 2, a single one
  // gives 0.
  EXPECT_EQ(fmt::number_columns("   1 2 3"), 2);
  EXPECT_EQ(fmt::number_columns("7"), 0);
  EXPECT_EQ(fmt::number_columns("   "), 0);
}

TEST_F(PrfReader, BadFilesAreRefusedWithTheirMessages) {
  const auto base = [](int nph, int np, std::vector<int> counts) {
    prf_writer w;
    w.header(nph, np, 1.54f, 1.54f, 0, 0, 0, 0);
    w.counts(std::move(counts));
    return w;
  };
  struct row {
    const char* name;
    prf_writer w;
    std::string msg;
  };
  prf_writer igor;
  igor.lines = {"IGOR data", "x"};
  prf_writer cols;
  cols.lines = {"title", "1 2 3"};
  prf_writer heading47 = base(1, 1, {0, 0, 0});
  // One character longer than the plain heading and five shorter than the one with Bragg, so it
  // matches neither option.
  heading47.lines.push_back(std::string(47, 'h'));
  heading47.point(1.0f, 1.0f, 1.0f);
  prf_writer zero = base(1, 0, {0, 0, 0});
  prf_writer bad_point = base(1, 2, {0, 0, 0});
  bad_point.heading(false);
  bad_point.lines.push_back("  abc");
  // A second row keeps the two promised points within the file's length, so the refusal comes from
  // the text "abc" and not from the count.
  bad_point.lines.push_back("  1.0");
  std::vector<int> seventeen(35, 0);
  // One reflection too few is accepted in the time-of-flight test; 99999 promised by a file of
  // five lines is refused.
  prf_writer refl_heavy = base(1, 1, {99999, 0, 0});
  refl_heavy.heading(false);
  refl_heavy.point(1.0f, 1.0f, 1.0f);
  // Each names the file and the line refused, quoted, or where the file
  // ends; the heading's message quotes its line itself.
  const std::string line2 = " 17      5     1.54000     1.54000     0.00000     0.00000     0.00000    0";
  // Must match the header format column by column (i3, i7, five f12.5, i5), since the message
  // quotes the line unchanged.
  const std::string zero2 = "  1      0     1.54000     1.54000     0.00000     0.00000     0.00000    0";
  const std::vector<row> rows = {
      {"igor", igor, "bad.prf, line 1: ERROR: file type IGOR: \"IGOR data\""},
      {"cols", cols, "bad.prf, line 2: Error in number of columns: \"1 2 3\""},
      {"phases", base(17, 5, seventeen), "bad.prf, line 2: ERROR: more than 16 phases: \"" + line2 + "\""},
      {"regions", base(1, 1, {0, 0, 11}), "bad.prf, line 3: ERROR: more than 10 excluded regions: \"    0    0   11\""},
      {"points", base(1, 999999, {0, 0, 0}),
       "bad.prf: ERROR: npts = 999999 exceeds the lines of the file: the file ends after line 3"},
      {"zero", zero, "bad.prf, line 2: ERROR Format Special: npts <= 0: \"" + zero2 + "\""},
      {"heading", heading47,
       std::string("bad.prf, line 4: Error! Prf is not => Prf=+3 or Prf=-3!\rLine read: ") + std::string(47, 'h')},
      {"refl", refl_heavy, "bad.prf: ERROR: the counts exceed the lines of the file: the file ends after line 5"},
      {"point", bad_point, "bad.prf, line 5: Error reading profile for Prf=+3: \"  abc\""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    read(r.w, "bad.prf");
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(msg, r.msg);
  }
  fmt::read_format_prf((dir.path() / "none.prf").string(), b, a, ierr, msg);
  EXPECT_EQ(msg, "ERROR 00: File not found");
  EXPECT_EQ(b.npts, 0);
}

TEST_F(PrfReader, UnmatchedTickLevelTakesTheNearestPhase) {
  prf_writer w;
  w.header(3, 2, 1.54f, 1.54f, 0, 0, 0, 0);
  // One reflection per phase is promised, yet the rows below resolve to phases 3, 1 and 3: the
  // level decides, not these counts.
  w.counts({1, 1, 1, 0, 0, 0, 0});
  w.heading(false);
  w.point(10.0f, 1000.0f, 990.0f);
  w.point(10.1f, 10.0f, 9.0f);
  // Levels 0, -62, -124: -100 is nearest -124, -31 ties 0 and -62.
  for (const refl& r : {refl{10.0f, -100, 1, 0, 0, 0}, refl{10.0f, -31, 0, 1, 0, 0}, refl{10.0f, -124, 0, 0, 1, 0}})
    w.reflection(r);
  read(w);
  ASSERT_EQ(ierr, 0) << msg;
  EXPECT_EQ(a.ReflNPhase(1), 3);
  // Level -31 lies 31 from both 0 and -62; the tie goes to the lower phase number.
  EXPECT_EQ(a.ReflNPhase(2), 1);
  EXPECT_EQ(a.ReflNPhase(3), 3);
}

TEST_F(PrfReader, IntensityBeyondTheRealsStillReads) {
  // "1.0E+39" overflows a real: the tick-level step is then held at a bound
  // and every reflection still gets a phase of the file.
  prf_writer w;
  w.header(2, 2, 1.54f, 1.54f, 0, 0, 0, 0);
  w.counts({1, 1, 0, 0, 0});
  w.heading(true);
  w.both(10.0f, 10.0f, 9.0f, {10.0f, 0, 1, 0, 0, 0});
  w.both(10.1f, 20.0f, 19.0f, {10.1f, -62, 0, 1, 0, 0});
  // Index 4 is the first data row, after title, header, counts and heading. Characters 0 to 11
  // hold x and 12 the tab, so Yobs starts at 13; eight characters replace eight and the later
  // columns stay in place.
  w.lines[4].replace(13, 8, "1.0E+39 ");
  read(w);
  ASSERT_EQ(ierr, 0) << msg;
  EXPECT_TRUE(std::isinf(b.y(1)));
  ASSERT_EQ(a.nrefl, 2);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_GE(a.ReflNPhase(i), 1);
    EXPECT_LE(a.ReflNPhase(i), 2);
  }
}

}  // namespace
}  // namespace plotter_gl_test
