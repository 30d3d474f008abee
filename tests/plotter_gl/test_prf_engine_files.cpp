// The profile-file reader on files the engine's own writer produced: the
// engine's tests pin these files to the writer's output, so reading them
// back checks the reader against the writer (points, reflections, phases,
// vectors, regions), not against a copy of its layout.
#include <filesystem>

#include "plotter_gl/tqn_format_files.h"
#include "plotter_gl_fixture.h"
#include "test_prf_support.h"

namespace plotter_gl_test {
namespace {

namespace fmt = tarquilgl::tqn_format_files;

fs::path engine_file(const std::string& dir, const std::string& name) {
  return fs::path(TEST_DATA_DIR) / "engine" / dir / name;
}

struct read_back {
  pg::typebas b;
  pg::typeadd a;
  int ierr = 1;
  std::string msg;
  explicit read_back(const fs::path& p) { fmt::read_format_prf(p.string(), b, a, ierr, msg); }
};

// The small two-phase pattern of the engine's plot-output tests, written in
// the column layout with option +3 and with option -3 (reflections on the
// rows of the points): ten points from 10 to 19 degrees with a zero shift of
// 0.5, observed 101 to 110, calculated 99, a vector on the second
// reflection, the region from 13 to 15. The engine marks the third
// reflection with the tick level of a tenth phase, which this file does not
// have: the nearest level, the second phase's, takes it.
TEST(PrfEngineFiles, ColumnLayoutsOfTheEngineReadBackAsItsModel) {
  for (const char* name : {"kaleida_3.prf", "kaleida_-3.prf"}) {
    SCOPED_TRACE(name);
    read_back r(engine_file("outputs2", name));
    ASSERT_EQ(r.ierr, 0) << r.msg;
    EXPECT_EQ(r.b.title, " Small pattern");
    EXPECT_EQ(r.b.scattering_variable, "2theta");
    EXPECT_FLOAT_EQ(r.b.lambda1, 1.54056f);
    EXPECT_FLOAT_EQ(r.b.lambda2, 1.54439f);
    ASSERT_EQ(r.b.npts, 10);
    for (int i = 1; i <= 10; ++i) {
      EXPECT_FLOAT_EQ(r.b.x(i), 9.0f + static_cast<float>(i) - 0.5f) << i;
      EXPECT_FLOAT_EQ(r.b.y(i), 100.0f + static_cast<float>(i)) << i;
      EXPECT_FLOAT_EQ(r.b.ycalc(i), 99.0f) << i;
    }
    EXPECT_EQ(r.a.nphase, 2);
    ASSERT_EQ(r.a.nrefl, 4);
    const float pos[] = {12.5f, 14.5f, 17.1f, 30.5f};
    const int phase[] = {1, 1, 2, 2};
    const int hkl[][3] = {{1, 1, 1}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    for (int k = 1; k <= 4; ++k) {
      const size_t j = static_cast<size_t>(k - 1);
      EXPECT_FLOAT_EQ(r.a.ReflXpos(k), pos[j]) << k;  // stored as read
      EXPECT_EQ(r.a.ReflNPhase(k), phase[j]) << k;
      EXPECT_EQ(r.a.ReflCode(k), fmt::refl_code(phase[j], hkl[j][0], hkl[j][1], hkl[j][2])) << k;
    }
    EXPECT_EQ(r.a.ReflPropagV(2), 1);
    EXPECT_EQ(r.a.ReflPropagV(1), 0);
    ASSERT_EQ(r.a.nexcl, 1);
    EXPECT_FLOAT_EQ(r.a.excl_min[0], 12.5f);
    EXPECT_FLOAT_EQ(r.a.excl_max[0], 14.5f);
  }
}

// The refined silicon pattern in the older fixed-column layout, read by the
// plotter's reader and by the engine tests' own reader of that layout: the
// same points (x shifted by the file's zero, 0.03), reflection codes and
// positions.
TEST(PrfEngineFiles, OlderLayoutOfTheEngineAgreesWithTheEngineTestsReader) {
  const fs::path p = engine_file("outputs", "si_refined.prf");
  read_back r(p);
  ASSERT_EQ(r.ierr, 0) << r.msg;
  const prf_test::prf_file f = prf_test::read_prf(p);
  ASSERT_EQ(r.b.npts, f.npts);
  for (int i = 1; i <= f.npts; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    EXPECT_FLOAT_EQ(r.b.y(i), f.yobs[k]) << i;
    EXPECT_FLOAT_EQ(r.b.ycalc(i), f.ycal[k]) << i;
  }
  const float zero = 0.03f;
  EXPECT_NEAR(r.b.x(1), f.thmin - zero, 1e-4f);
  EXPECT_NEAR(r.b.x(f.npts), f.thmin + static_cast<float>(f.npts - 1) * f.step - zero, 1e-3f);
  EXPECT_EQ(r.a.nphase, f.nphase);
  ASSERT_EQ(r.a.nrefl, static_cast<int>(f.codes.size()));
  for (int k = 1; k <= r.a.nrefl; ++k) {
    const size_t j = static_cast<size_t>(k - 1);
    EXPECT_EQ(r.a.ReflCode(k), f.codes[j]) << k;
    EXPECT_NEAR(r.a.ReflXpos(k), f.pos[j], 1e-4f) << k;
    EXPECT_EQ(r.a.ReflNPhase(k), 1) << k;
  }
}

}  // namespace
}  // namespace plotter_gl_test
