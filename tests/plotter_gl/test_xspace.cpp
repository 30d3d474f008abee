// The newer plotter's x spaces: the loading check as its table, the ten
// conversions against reference values in 32-bit arithmetic, point order,
// reflections and excluded regions through chains of conversions, and the
// wavelength and DTT1/DTT2 checks with their dialogs and grids.
#include <cmath>
#include <cstring>
#include <limits>
#include <fstream>
#include <sstream>

#include "engine_prf.h"
#include "plotter_gl/tqn_io_files.h"
#include "plotter_gl/tqn_xspace.h"
#include "plotter_gl_fixture.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace xs = tarquilgl::tqn_xspace;

class XSpace : public PlotterGl {
 protected:
  void SetUp() override {
    PlotterGl::SetUp();
    wi::set_resources(xs::xspace_dialogs());
    pg::xspace_mixed = 0;
  }
  // The menu state the log gave a command last (bit 1 greyed, bit 8 checked).
  static int menu_state(int command) {
    int state = -1;
    const std::string head = "menu " + std::to_string(command) + " state ";
    for (const std::string& l : sc::log())
      if (l.rfind(head, 0) == 0) state = std::atoi(l.c_str() + head.size());
    return state;
  }
};

// A loose profile (not in the store) of the given variable and points.
struct loose {
  pg::typebas b;
  pg::typeadd a;
  loose(std::string_view var, std::vector<float> x, float l1 = 1.5406f, float l2 = 0.0f) {
    const int n = static_cast<int>(x.size());
    crystlib::diffraction_patterns_mod::allocate_diffraction_pattern(b, n);
    b.scattering_variable = std::string(var);
    b.lambda1 = l1;
    b.lambda2 = l2;
    for (int i = 1; i <= n; ++i) {
      b.x(i) = x[i - 1];
      b.y(i) = static_cast<float>(10 * i);
      b.sigma(i) = static_cast<float>(i);
      b.istat(i) = i;
    }
    a.filename = "loose.dat";
  }
};

TEST_F(XSpace, CheckIsTheTableOfPresentSpaceAndFileVariable) {
  const char* CRs = "\r";
  struct row {
    const char* present;
    const char* file;
    int ierr;
    std::string msg;  // "" when converted (msg untouched)
    const char* after;
  };
  const std::string same2 = "It is not possible to merge different scattering variables";
  const std::string perm = "conversion of xspace is not permitted";
  const std::vector<row> rows = {
      {"----", "2theta", 0, "noerror", "2theta"},
      {"----", "TOF", 0, "noerror", "TOF"},
      {"----", "mono", 0, "noerror", "mono"},
      {"2theta", "2theta", 0, "noerror", "2theta"},
      {"2theta", "TOF", 1, "Present space: 2theta, file in TOF," + std::string(CRs) + same2 + " ", "2theta"},
      {"2theta", "mono", 1, "Present Space: 2theta, file type Integrated Intensity," + std::string(CRs) + perm, "2theta"},
      {"TOF", "2theta", 1, "Present space: TOF, file in 2theta," + std::string(CRs) + same2, "TOF"},
      {"TOF", "TOF", 0, "noerror", "TOF"},
      {"TOF", "mono", 1, "Present space: TOF, file type Integrated Intensity," + std::string(CRs) + perm, "TOF"},
      {"mono", "2theta", 1, "Present space: Integrated Intensity, file in 2theta," + std::string(CRs) + perm, "mono"},
      {"mono", "TOF", 1, "Present space: Integrated Intensity, file in TOF," + std::string(CRs) + perm, "mono"},
      {"mono", "mono", 1,
       "Present space: Integrated Intensity, file type Integrated Intensity," + std::string(CRs) +
           "only one profile of type Integrated Intensity can be plotted at same time",
       "mono"},
      {"d-space", "2theta", 0, "", "d-space"},
      {"d-space", "TOF", 0, "", "d-space"},
      {"d-space", "mono", 1,
       "Present space: d-spacing, file type Integrated Intensity," + std::string(CRs) +
           "only a single Integrated Intensity type is allowed at the same time",
       "d-space"},
      {"q-space", "2theta", 0, "", "q-space"},
      {"q-space", "TOF", 0, "", "q-space"},
      {"q-space", "mono", 1,
       "Present space: Q-space, file type Integrated Intensity," + std::string(CRs) +
           "only one profile of type Integrated Intensity is allowed at same time",
       "q-space"},
      {"s-space", "2theta", 0, "", "s-space"},
      {"s-space", "TOF", 0, "", "s-space"},
      {"s-space", "mono", 1,
       "Present space: s-space, file type Integrated Intensity," + std::string(CRs) +
           "only one Integrated Intensity pattern is allowed at the same time",
       "s-space"},
      {"2theta", "energy", 1, "Unknown scattering variable: energy", "2theta"},
      {"----", "d", 1, "Unknown scattering variable: d", "----"},
      {"kev", "2theta", 1, "Tarquil in unknown X-space ", "kev"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.present) + " / " + r.file);
    pg::xspace = r.present;
    const bool tof = std::string_view(r.file) == "TOF";
    loose p(r.file, {10.0f, 20.0f, 30.0f}, tof ? 5000.0f : 1.5406f);
    int ierr = 7;
    std::string msg = "";
    xs::check_xspace(p.b, p.a, ierr, msg);
    EXPECT_EQ(ierr, r.ierr);
    EXPECT_EQ(msg, r.msg);
    EXPECT_EQ(pg::xspace, r.after);
    EXPECT_EQ(p.b.scattering_variable, r.file);  // never changed by a conversion
    const bool converted = r.ierr == 0 && r.msg.empty();
    if (converted) {
      // Accepted into d, Q or s: shown in the present space, x increasing.
      const std::string_view present = r.present;
      const float d10 = tof ? 10.0f / 5000.0f : 1.5406f / (2.0f * std::sin(10.0f * xs::deg2theta_to_radtheta));
      const float expect_first_last = present == "d-space" ? d10 : present == "q-space" ? 6.2832f / d10 : 1.0f / d10;
      EXPECT_LT(p.b.x(1), p.b.x(2));
      EXPECT_LT(p.b.x(2), p.b.x(3));
      const int from10 = p.b.y(1) == 10.0f ? 1 : 3;  // the point read at 10
      EXPECT_EQ(p.b.y(4 - from10), 30.0f);
      EXPECT_FLOAT_EQ(p.b.x(from10), expect_first_last);
    } else {
      EXPECT_FLOAT_EQ(p.b.x(1), 10.0f);
    }
  }
}

TEST_F(XSpace, SetXspaceSetsTitlesAndMenu) {
  xs::set_xspace("TOF   ");
  EXPECT_EQ(pg::xspace, "TOF");
  EXPECT_EQ(pg::xaxis_title, "TOF (µsec)");
  EXPECT_EQ(pg::yaxis_title, "Intensity (arb. units)");
  EXPECT_EQ(menu_state(40043) & 8, 8);
  EXPECT_EQ(menu_state(40088) & 1, 0);
  EXPECT_EQ(menu_state(40087) & 1, 1);
  xs::set_xspace("q-space");
  EXPECT_EQ(pg::xaxis_title, "Q (Å-1)");
  EXPECT_EQ(menu_state(40089) & 9, 8);
  EXPECT_EQ(menu_state(40043) & 8, 0);
  EXPECT_EQ(menu_state(40088) & 1, 1);
  xs::set_xspace("mono");
  EXPECT_EQ(pg::xaxis_title, "sin(theta)/lambda");
  EXPECT_EQ(pg::yaxis_title, "Fcalc. - Fobs.");
  for (int c : {40017, 40089, 40081, 40087, 40088}) EXPECT_EQ(menu_state(c) & 1, 1) << c;
  xs::set_xspace("d-space");
  EXPECT_EQ(pg::xaxis_title, "d-spacing (Å)");
  xs::set_xspace("other");  // titles kept
  EXPECT_EQ(pg::xaxis_title, "d-spacing (Å)");
}

// Every conversion of the reference file applied to points, a reflection
// position and (away from the damaged cases) a region limit.
TEST_F(XSpace, ConversionsMatchTheReferenceValues) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/plotter_gl/xspace_conversions.txt");
  ASSERT_TRUE(in.good());
  using conv = void (*)(pg::typebas&, pg::typeadd&);
  const std::map<std::string, conv> by_name = {
      {"2theta_d", xs::convert_prof_from2thetatodspace}, {"d_2theta", xs::convert_prof_fromdspaceto2theta},
      {"d_q", xs::convert_prof_fromdspacetoqspace},      {"d_s", xs::convert_prof_fromdspacetosspace},
      {"s_q", xs::convert_prof_fromsspacetoqspace},      {"q_s", xs::convert_prof_fromqspacetosspace},
      {"tof_d", xs::convert_prof_fromtoftodspace},       {"d_tof", xs::convert_prof_fromdspacetotof}};
  std::string name;
  float p1, p2, v, expect;
  int cases = 0;
  while (in >> name >> p1 >> p2 >> v >> expect) {
    SCOPED_TRACE(name + " " + std::to_string(v));
    loose p("2theta", {v}, p1, p2);
    p.a.nrefl = 1;
    p.a.ReflXpos = farray<float, 1>(1);
    p.a.ReflXpos(1) = v;
    by_name.at(name)(p.b, p.a);
    EXPECT_NEAR(p.b.x(1), expect, 2e-6f * std::fabs(expect));
    EXPECT_NEAR(p.a.ReflXpos(1), expect, 2e-6f * std::fabs(expect));
    EXPECT_EQ(p.b.xmin, p.b.x(1));
    EXPECT_EQ(p.b.xmax, p.b.x(1));
    ++cases;
  }
  EXPECT_GT(cases, 50);
  // The inverse routines undo the forward ones.
  loose q("2theta", {0.5f, 1.0f, 2.0f});
  xs::convert_prof_fromdspacetoqspace(q.b, q.a);
  xs::convert_prof_fromqspacetodspace(q.b, q.a);
  xs::convert_prof_fromdspacetosspace(q.b, q.a);
  xs::convert_prof_fromsspacetodspace(q.b, q.a);
  EXPECT_NEAR(q.b.x(1), 0.5f, 1e-6f);
  EXPECT_NEAR(q.b.x(3), 2.0f, 1e-6f);
}

TEST_F(XSpace, TwoThetaToDAndBackKeepsPointsPairedWithEveryArray) {
  loose p("2theta", {0.0f, 0.0f, 12.0f, 30.0f, 60.0f, 0.0f});
  for (int i = 1; i <= 6; ++i) p.b.ycalc(i) = 100.0f + i;
  xs::convert_prof_from2thetatodspace(p.b, p.a);
  const float d12 = 1.5406f / (2.0f * std::sin(12.0f * xs::deg2theta_to_radtheta));
  const float d60 = 1.5406f / (2.0f * std::sin(60.0f * xs::deg2theta_to_radtheta));
  // Reversed: the trailing zero takes the d of 60 (the last positive before
  // it), the leading zeros the d of 12 (the first positive after them).
  EXPECT_FLOAT_EQ(p.b.x(1), d60);
  EXPECT_FLOAT_EQ(p.b.x(2), d60);
  EXPECT_FLOAT_EQ(p.b.x(4), d12);
  EXPECT_FLOAT_EQ(p.b.x(5), d12);
  EXPECT_FLOAT_EQ(p.b.x(6), d12);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(p.b.y(i), 10.0f * (7 - i));
    EXPECT_EQ(p.b.sigma(i), static_cast<float>(7 - i));
    EXPECT_EQ(p.b.istat(i), 7 - i);
    EXPECT_EQ(p.b.ycalc(i), 107.0f - i);
  }
  EXPECT_FLOAT_EQ(p.b.xmin, d60);
  EXPECT_FLOAT_EQ(p.b.xmax, d12);
  EXPECT_EQ(p.b.ymin, 10.0f);
  EXPECT_EQ(p.b.ymax, 60.0f);

  loose r("2theta", {8.0f, 25.0f, 40.0f, 120.0f});
  xs::convert_prof_from2thetatodspace(r.b, r.a);
  xs::convert_prof_fromdspaceto2theta(r.b, r.a);
  const float want[] = {8.0f, 25.0f, 40.0f, 120.0f};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_NEAR(r.b.x(i), want[i - 1], 2e-3f);
    EXPECT_EQ(r.b.y(i), 10.0f * i);
  }
  // No real angle: lambda/(2d) above 1 goes to 180 degrees.
  loose s("d-space", {0.5f, 3.0f});
  xs::convert_prof_fromdspaceto2theta(s.b, s.a);
  EXPECT_FLOAT_EQ(s.b.x(2), 180.0f);
}

// The engine's profile file of the SiC + Zn job in each of its layouts,
// loaded as the File menu loads it and shown in d, Q and s, converted after
// loading or on loading into a plot already in that space: every point keeps
// its observed and calculated intensity together, so the peaks of the two
// curves fall at the same place (Zn 101 at d = 2.09 A) and the difference
// curve is the file's.
TEST_F(XSpace, EngineProfileFilesKeepTheirCurvesPairedInEverySpace) {
    namespace io = tarquilgl::tqn_io_files;
  const fs::path dir = test_temp_path("plotter_gl_xspace_prf");
  const auto load = [](const fs::path& file, const char* space) {
    pg::NumProfiles = 0;
    pg::prf_loaded = pg::prf_slot = 0;
    xs::set_xspace(space);
    io::open_prf_file(file.string());
  };
  for (int prf : {1, 3, -3}) {
    SCOPED_TRACE("Prf " + std::to_string(prf));
    const fs::path file = engine_sic_zn_prf(dir / ("prf" + std::to_string(prf)), prf);
    ASSERT_FALSE(file.empty());
    load(file, "2theta");
    ASSERT_EQ(pg::NumProfiles, 1);
    const pg::typebas read = pg::ProfileBas(1);
    const pg::typeadd refl = pg::ProfileAdd(1);
    const int n = read.npts;
    ASSERT_GT(n, 1000);
    int zn101 = 0;
    for (int k = 1; k <= refl.nrefl; ++k)
      if (refl.ReflIndiceText(k) == " (  1  0  1) ph: 2") zn101 = k;
    ASSERT_GT(zn101, 0);
    for (const char* space : {"d-space", "q-space", "s-space"}) {
      for (bool on_loading : {false, true}) {
        SCOPED_TRACE(std::string(space) + (on_loading ? " on loading" : " after loading"));
        if (on_loading) {
          load(file, space);
        } else {
          load(file, "2theta");
          int ierr = 1;
          std::string msg;
          xs::convert_allxspaceto(space, ierr, msg);
          ASSERT_EQ(ierr, 0) << msg;
        }
        ASSERT_EQ(pg::NumProfiles, 1);
        const pg::typebas& b = pg::ProfileBas(1);
        ASSERT_EQ(b.npts, n);
        const auto image = [&](float two_theta) {
          const float d = read.lambda1 / (2.0f * std::sin(two_theta * xs::deg2theta_to_radtheta));
          const std::string_view s = space;
          return s == "d-space" ? d : s == "q-space" ? 6.2832f / d : 1.0f / d;
        };
        // d decreases with 2theta, Q and s increase: point i is the file's
        // point n + 1 - i in d and point i in Q and s, with both intensities.
        const bool reversed = std::string_view(space) == "d-space";
        for (int i = 1; i <= n; ++i) {
          const int j = reversed ? n + 1 - i : i;
          ASSERT_NEAR(b.x(i), image(read.x(j)), 2e-5f * image(read.x(j))) << i;
          ASSERT_EQ(b.y(i), read.y(j)) << i;
          ASSERT_EQ(b.ycalc(i), read.ycalc(j)) << i;
        }
        // The Zn 101 peak: observed and calculated maxima at the same point,
        // beside the reflection's tick.
        const float tick = pg::ProfileAdd(1).ReflXpos(zn101);
        EXPECT_NEAR(tick, image(refl.ReflXpos(zn101)), 1e-4f * tick);
        int obs = 0, calc = 0;
        for (int i = 1; i <= n; ++i) {
          if (std::fabs(b.x(i) - tick) > 0.01f * tick) continue;
          if (obs == 0 || b.y(i) > b.y(obs)) obs = i;
          if (calc == 0 || b.ycalc(i) > b.ycalc(calc)) calc = i;
        }
        ASSERT_GT(obs, 0);
        EXPECT_LE(std::abs(obs - calc), 1);
        EXPECT_NEAR(b.x(calc), tick, 0.002f * tick);
        if (reversed) {
          EXPECT_NEAR(b.x(calc), 2.09f, 0.01f);
        }
      }
    }
  }
}

TEST_F(XSpace, RegionsStayOrderedAndDamagedOnesAreRemoved) {
  loose p("2theta", {5.0f, 50.0f});
  p.a.nexcl = 3;
  p.a.excl_min = {0.0f, 10.0f, 30.0f};
  p.a.excl_max = {4.0f, 20.0f, -1.0f};
  p.a.filename = "si.dat";
  sc::add_answers({"ok", "ok", "ok"});
  xs::convert_prof_from2thetatodspace(p.b, p.a);
  ASSERT_EQ(p.a.nexcl, 1);
  const float d10 = 1.5406f / (2.0f * std::sin(10.0f * xs::deg2theta_to_radtheta));
  const float d20 = 1.5406f / (2.0f * std::sin(20.0f * xs::deg2theta_to_radtheta));
  EXPECT_FLOAT_EQ(p.a.excl_min[0], d20);
  EXPECT_FLOAT_EQ(p.a.excl_max[0], d10);
  EXPECT_EQ(log_with("The excluded region No.   3 of\rsi.dat contains an invalid value.\rThis excluded region "
                     "will be deleted")
                .size(),
            1u);
  EXPECT_EQ(log_with("The excluded region No.   1 of").size(), 1u);
  xs::convert_prof_fromdspacetoqspace(p.b, p.a);
  EXPECT_FLOAT_EQ(p.a.excl_min[0], 6.2832f / d10);
  EXPECT_FLOAT_EQ(p.a.excl_max[0], 6.2832f / d20);
  EXPECT_LT(p.a.excl_min[0], p.a.excl_max[0]);
  xs::convert_prof_fromqspacetosspace(p.b, p.a);
  EXPECT_LT(p.a.excl_min[0], p.a.excl_max[0]);

  loose t("TOF", {1000.0f, 2000.0f}, 5000.0f, 0.0f);
  t.a.nexcl = 2;
  t.a.excl_min = {1200.0f, 0.0f};
  t.a.excl_max = {1500.0f, 900.0f};
  xs::convert_prof_fromtoftodspace(t.b, t.a);
  ASSERT_EQ(t.a.nexcl, 1);
  EXPECT_FLOAT_EQ(t.a.excl_min[0], 0.24f);
  EXPECT_FLOAT_EQ(t.a.excl_max[0], 0.3f);
  EXPECT_FLOAT_EQ(t.b.x(1), 0.2f);  // TOF -> d keeps the order
  EXPECT_EQ(sc::answers_left(), 0u);
}

TEST_F(XSpace, ChecksOfWavelengthAndDtt) {
  struct row {
    float l1, l2;
    bool tof;
    int ierr;
    const char* msg;
  };
  const row rows[] = {
      {1.54f, 0.0f, false, 0, "keep"},
      {0.0f, 0.0f, false, 1, "lambda<=0 - Value incorrect for f.dat\rOperation cancelled."},
      {-1.0f, 0.0f, false, 1, "lambda<=0 - Value incorrect for f.dat\rOperation cancelled."},
      {0.0f, 3.0f, true, 0, "keep"},  // DTT1 0 with a quadratic term
      {0.0f, 0.0f, true, 1, "dtt1 = 0 and dtt2 = 0 - Value incorrect for f.dat\rOperation cancelled."},
      {-2.0f, 1.0f, true, 1, "vtt1 < 0 - Value incorrect for f.dat\rOperation cancelled."},
  };
  for (const row& r : rows) {
    loose p(r.tof ? "TOF" : "2theta", {10.0f}, r.l1, r.l2);
    p.a.filename = "f.dat   ";
    int ierr = 9;
    std::string msg = "keep";
    (r.tof ? xs::check_onedtt1dtt2 : xs::check_onelambda)(p.b, p.a, ierr, msg);
    EXPECT_EQ(ierr, r.ierr) << r.l1 << " " << r.tof;
    EXPECT_EQ(msg, r.msg);
  }
  // Nothing positive to convert: refused by the wavelength check.
  loose z("2theta", {0.0f, -1.0f});
  int ierr = 0;
  std::string msg;
  xs::check_onelambda(z.b, z.a, ierr, msg);
  EXPECT_EQ(ierr, 1);
}

TEST_F(XSpace, LoadingIntoDAsksForAMissingWavelength) {
  pg::xspace = "d-space";
  loose p("2theta", {10.0f, 20.0f}, 0.0f);
  p.a.filename = "cu.dat";
  sc::add_answers({"answer * 1314 1.5406", "ok"});
  int ierr = 1;
  std::string msg;
  xs::check_xspace(p.b, p.a, ierr, msg);
  EXPECT_EQ(ierr, 0);
  EXPECT_FLOAT_EQ(p.b.lambda1, 1.5406f);
  EXPECT_LT(p.b.x(1), 10.0f);

  loose c("2theta", {10.0f, 20.0f}, 0.0f);
  sc::add_answers({"cancel"});
  xs::check_xspace(c.b, c.a, ierr, msg);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(msg, "Load profile cancelled");
  EXPECT_EQ(c.b.x(1), 10.0f);

  loose t("TOF", {1000.0f, 2000.0f}, -1.0f);
  sc::add_answers({"answer * 1316 -3", "ok"});  // still invalid
  xs::check_xspace(t.b, t.a, ierr, msg);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(msg, "vtt1 < 0 - Value incorrect for loose.dat\rOperation cancelled.");
  EXPECT_EQ(sc::answers_left(), 0u);
}

TEST_F(XSpace, ConvertAllThroughTheGrids) {
  add_profile(3, 10.0f, 5.0f, [](int i) { return i; });
  add_profile(3, 12.0f, 5.0f, [](int i) { return i; });
  pg::ProfileBas(1).lambda1 = 0.0f;
  pg::ProfileBas(2).lambda1 = 1.0f;
  pg::xspace = "2theta";
  // Cancel: nothing converted.
  sc::add_answers({"button 2"});
  int ierr = 0;
  std::string msg;
  xs::convert_allxspaceto("d-space", ierr, msg);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(msg, "Conversion of xspace cancelled");
  EXPECT_EQ(pg::ProfileBas(2).x(1), 12.0f);
  EXPECT_EQ(pg::xspace, "2theta");
  // Row 1 left at 0: listed, nothing converted, the typed values kept.
  sc::add_answers({"cell * 1305 2 2 2.0", "button 1"});
  xs::convert_allxspaceto("d-space", ierr, msg);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(msg, "Invalid value of wavelength found in:\rfile1.dat\r");
  EXPECT_EQ(pg::ProfileBas(2).lambda1, 2.0f);
  EXPECT_EQ(pg::ProfileBas(2).x(1), 12.0f);
  // Set all then OK: both converted into Q.
  sc::add_answers({"answer * 1327 1.5406", "button 1328", "button 1"});
  xs::convert_allxspaceto("q-space", ierr, msg);
  ASSERT_EQ(ierr, 0) << msg;
  EXPECT_EQ(pg::xspace, "q-space");
  EXPECT_FLOAT_EQ(pg::ProfileBas(1).lambda1, 1.5406f);
  EXPECT_FLOAT_EQ(pg::ProfileBas(2).lambda1, 1.5406f);
  EXPECT_LT(pg::ProfileBas(1).x(1), pg::ProfileBas(1).x(3));
  // Back to 2theta through d: the first points again.
  xs::convert_allxspaceto("2theta", ierr, msg);
  ASSERT_EQ(ierr, 0);
  EXPECT_NEAR(pg::ProfileBas(1).x(1), 10.0f, 2e-3f);
  EXPECT_NEAR(pg::ProfileBas(2).x(3), 22.0f, 2e-3f);
  EXPECT_EQ(sc::answers_left(), 0u);

  // Change ddt1/dtt2 with Cancel keeps the values; with Set all stores both.
  int cancelled = 0;
  sc::add_answers({"answer * 1306 9000", "button 1328", "button 2"});
  xs::change_alldtt1dtt2(cancelled);
  EXPECT_EQ(cancelled, 1);
  EXPECT_FLOAT_EQ(pg::ProfileBas(1).lambda1, 1.5406f);
  sc::add_answers({"answer * 1306 9000", "answer * 1307 -1.5", "button 1328", "button 1"});
  xs::change_alldtt1dtt2(cancelled);
  EXPECT_EQ(cancelled, 0);
  EXPECT_FLOAT_EQ(pg::ProfileBas(2).lambda1, 9000.0f);
  EXPECT_FLOAT_EQ(pg::ProfileBas(2).lambda2, -1.5f);
}

TEST_F(XSpace, ConvertAllRefusals) {
  add_profile(2, 10.0f, 5.0f, [](int i) { return i; });
  pg::ProfileBas(1).lambda1 = 1.5f;
  struct row {
    const char* current;
    const char* target;
    int mixed;
    std::string msg;
  };
  const std::vector<row> rows = {
      {"2theta", "2theta ", 0, "Same xspace..."},
      {"d-space", "2theta", 1,
       "Profiles with diferent scat_var were loaded.\rUnable to converter xspace to scar_var of origin."},
      {"d-space", "TOF", 1,
       "Profiles with diferent scat_var were loaded.\rUnable to converter xspace to scar_var of origin."},
      {"TOF", "2theta", 0, "Fault in Tarquil: Impossible to convert TOF -> 2theta"},
      {"2theta", "TOF", 0, "Fault in Tarquil: Impossible to convert 2theta -> TOF"},
      {"mono", "2theta", 0, "Conversion not possible"},
      {"mono", "d-space", 0, "Conversion not possible"},
      {"mono", "s-space", 0, "Conversion not posible"},
      {"----", "d-space", 0, "Tarquil in unknown xspace : ----"},
      {"----", "q-space", 0, "Tarquil in unknown xspace  : ----"},
      {"----", "2theta", 0, "Tarquil in unknown xspace : ----"},
      {"2theta", "energy", 0, "Unknown Xspace target"},
  };
  for (const row& r : rows) {
    pg::xspace = r.current;
    pg::xspace_mixed = r.mixed;
    int ierr = 0;
    std::string msg;
    xs::convert_allxspaceto(r.target, ierr, msg);
    EXPECT_EQ(ierr, 1) << r.current << " -> " << r.target;
    EXPECT_EQ(msg, r.msg);
    EXPECT_EQ(pg::xspace, r.current);
    EXPECT_EQ(pg::ProfileBas(1).x(1), 10.0f);
  }
}

}  // namespace
}  // namespace plotter_gl_test

namespace plotter_gl_test {
namespace {

// Profiles long enough for the eight- and four-at-a-time sweeps, of every
// length modulo 16 (so that each sweep and the one-by-one rest meet in the
// middle), with angles <= 0 and angles past 180 degrees inside them: each
// point equals the conversion of that point alone with the correctly
// rounded sine and arcsine, reversed, paired with each of its other arrays.
TEST_F(XSpace, LongProfilesConvertPointByPointInOneSweep) {
  const float lambda = 1.5406f;
  // Past 180 degrees (2theta/2 above 1.5708) the library's sine.
  const auto d_of = [&](float tt) {
    const float t = tt * xs::deg2theta_to_radtheta;
    return lambda / (2.0f * (t <= 1.5708f ? static_cast<float>(std::sin(static_cast<double>(t))) : std::sin(t)));
  };
  const auto tt_of = [&](float d) {
    const float s = lambda / (2.0f * d);
    return s > 1.0f ? 180.0f : static_cast<float>(std::asin(static_cast<double>(s))) * xs::radtheta_to_deg2theta;
  };
  for (int n = 37; n <= 52; ++n) {
    SCOPED_TRACE(n);
    std::vector<float> x;
    for (int i = 0; i < n; ++i) x.push_back(-2.0f + 5.3f * static_cast<float>(i));
    x[5] = 0.0f;   // inside the sweeps: takes the d of the point after it
    x[20] = 0.0f;
    loose p("2theta", x);
    // Every per-point array goes with its point through both sweeps.
    p.b.ycalc_allocated = true;
    for (int i = 1; i <= n; ++i) p.b.ycalc(i) = 0.5f * static_cast<float>(i), p.b.bgr(i) = 0.25f * static_cast<float>(i);
    const auto paired = [&](bool reversed) {
      for (int i = 1; i <= n; ++i) {
        const int k = reversed ? n - i + 1 : i;
        ASSERT_EQ(p.b.sigma(i), static_cast<float>(k)) << i;
        ASSERT_EQ(p.b.istat(i), k) << i;
        ASSERT_EQ(p.b.ycalc(i), 0.5f * static_cast<float>(k)) << i;
        ASSERT_EQ(p.b.bgr(i), 0.25f * static_cast<float>(k)) << i;
      }
    };
    xs::convert_prof_from2thetatodspace(p.b, p.a);
    paired(true);
    // Expected, in the original order: a point <= 0 takes the d after it.
    std::vector<float> d(static_cast<size_t>(n));
    for (int i = n - 1; i >= 0; --i) {
      const size_t k = static_cast<size_t>(i);
      d[k] = x[k] > 0.0f ? d_of(x[k]) : d[k + 1];
    }
    float lo = d[0], hi = d[0];
    for (int i = 1; i <= n; ++i) {
      const size_t k = static_cast<size_t>(n - i);
      ASSERT_EQ(p.b.x(i), d[k]) << i;
      EXPECT_EQ(p.b.y(i), 10.0f * static_cast<float>(n - i + 1)) << i;
      EXPECT_EQ(p.b.istat(i), n - i + 1) << i;
      lo = std::min(lo, d[k]);
      hi = std::max(hi, d[k]);
    }
    EXPECT_EQ(p.b.xmin, lo);
    EXPECT_EQ(p.b.xmax, hi);
    std::vector<float> back;
    for (int i = 1; i <= n; ++i) back.push_back(tt_of(p.b.x(i)));
    xs::convert_prof_fromdspaceto2theta(p.b, p.a);
    for (int i = 1; i <= n; ++i) ASSERT_EQ(p.b.x(i), back[static_cast<size_t>(n - i)]) << i;
    EXPECT_EQ(p.b.y(1), 10.0f);
    EXPECT_EQ(p.b.ymin, 10.0f);
    EXPECT_EQ(p.b.ymax, 10.0f * static_cast<float>(n));
    paired(false);
  }
}

// Many long profiles, enough for the points of the store to be shared among
// threads: every profile converted with the rest is, to the bit, that
// profile converted alone (points, extremes, reflections and regions),
// through chains of one and two steps, and the messages of the damaged
// regions come in the order of the slots.
TEST_F(XSpace, ConvertAllOfManyLongProfilesIsEachConvertedAlone) {
  const int count = 12, n = 20000;
  for (int k = 1; k <= count; ++k) {
    add_profile(n, 4.0f + 0.5f * static_cast<float>(k), 0.0075f, [k](int i) { return (i * 37 + k * 11) % 1000; });
    pg::typebas& b = pg::ProfileBas(k);
    b.lambda1 = 1.5406f + 0.01f * static_cast<float>(k);
    for (int i = 1; i <= n; ++i) b.istat(i) = i + k;
    pg::typeadd& a = pg::ProfileAdd(k);
    a.nrefl = 3;
    a.ReflXpos = farray<float, 1>(3);
    for (int r = 1; r <= 3; ++r) a.ReflXpos(r) = 20.0f * static_cast<float>(r) + static_cast<float>(k);
    a.nexcl = 2;
    a.excl_min = {10.0f, k % 5 == 2 ? 0.0f : 40.0f};  // slots 2, 7 and 12: one region damaged
    a.excl_max = {12.0f, 45.0f};
  }
  pg::ProfileBas(3).x(7) = 0.0f;  // a point without d: its neighbour's
  std::vector<pg::typebas> bas;
  std::vector<pg::typeadd> add;
  for (int k = 1; k <= count; ++k) bas.push_back(pg::ProfileBas(k)), add.push_back(pg::ProfileAdd(k));
  const auto same = [&](const char* step) {
    for (int k = 1; k <= count; ++k) {
      SCOPED_TRACE(std::string(step) + " slot " + std::to_string(k));
      const pg::typebas& got = pg::ProfileBas(k);
      const pg::typebas& want = bas[static_cast<size_t>(k - 1)];
      ASSERT_EQ(std::memcmp(&got.x(1), &want.x(1), sizeof(float) * n), 0);
      ASSERT_EQ(std::memcmp(&got.y(1), &want.y(1), sizeof(float) * n), 0);
      ASSERT_EQ(std::memcmp(&got.sigma(1), &want.sigma(1), sizeof(float) * n), 0);
      ASSERT_EQ(std::memcmp(&got.istat(1), &want.istat(1), sizeof(int) * n), 0);
      EXPECT_EQ(got.xmin, want.xmin);
      EXPECT_EQ(got.xmax, want.xmax);
      EXPECT_EQ(got.ymin, want.ymin);
      EXPECT_EQ(got.ymax, want.ymax);
      const pg::typeadd& ga = pg::ProfileAdd(k);
      const pg::typeadd& wa = add[static_cast<size_t>(k - 1)];
      for (int r = 1; r <= 3; ++r) EXPECT_EQ(ga.ReflXpos(r), wa.ReflXpos(r));
      ASSERT_EQ(ga.nexcl, wa.nexcl);
      for (int e = 0; e < ga.nexcl; ++e) {
        EXPECT_EQ(ga.excl_min[static_cast<size_t>(e)], wa.excl_min[static_cast<size_t>(e)]);
        EXPECT_EQ(ga.excl_max[static_cast<size_t>(e)], wa.excl_max[static_cast<size_t>(e)]);
      }
    }
  };
  sc::add_answers(std::vector<std::string>(6, "ok"));
  for (int k = 0; k < count; ++k) xs::convert_prof_from2thetatodspace(bas[static_cast<size_t>(k)], add[static_cast<size_t>(k)]);
  sc::clear_log();
  sc::add_answers(std::vector<std::string>(3, "ok"));
  int ierr = 1;
  std::string msg;
  xs::convert_allxspaceto("d-space", ierr, msg);
  ASSERT_EQ(ierr, 0) << msg;
  same("2theta to d");
  const auto damaged = log_with("The excluded region No.");
  ASSERT_EQ(damaged.size(), 3u);
  EXPECT_NE(damaged[0].find("file2.dat"), std::string::npos);
  EXPECT_NE(damaged[1].find("file7.dat"), std::string::npos);
  EXPECT_NE(damaged[2].find("file12.dat"), std::string::npos);
  xs::convert_allxspaceto("q-space", ierr, msg);
  ASSERT_EQ(ierr, 0) << msg;
  for (int k = 0; k < count; ++k) xs::convert_prof_fromdspacetoqspace(bas[static_cast<size_t>(k)], add[static_cast<size_t>(k)]);
  same("d to Q");
  xs::convert_allxspaceto("2theta", ierr, msg);
  ASSERT_EQ(ierr, 0) << msg;
  for (int k = 0; k < count; ++k) {
    xs::convert_prof_fromqspacetodspace(bas[static_cast<size_t>(k)], add[static_cast<size_t>(k)]);
    xs::convert_prof_fromdspaceto2theta(bas[static_cast<size_t>(k)], add[static_cast<size_t>(k)]);
  }
  same("Q to 2theta through d");
}

// The same lengths between d and Q or s (a division a point, with zeros
// and negative values inside): each point is the division of that point
// alone, reversed, its extremes and its other arrays with it.
TEST_F(XSpace, LongProfilesBetweenDAndQOrSConvertPointByPoint) {
  const struct {
    const char* name;
    void (*convert)(pg::typebas&, pg::typeadd&);
    float c;
  } rows[] = {{"d to Q", xs::convert_prof_fromdspacetoqspace, xs::two_pi},
              {"Q to d", xs::convert_prof_fromqspacetodspace, xs::two_pi},
              {"d to s", xs::convert_prof_fromdspacetosspace, 1.0f},
              {"s to d", xs::convert_prof_fromsspacetodspace, 1.0f}};
  for (const auto& row : rows)
    for (int n = 37; n <= 52; ++n) {
      SCOPED_TRACE(std::string(row.name) + " n " + std::to_string(n));
      std::vector<float> x;
      for (int i = 0; i < n; ++i) x.push_back(0.37f + 0.113f * static_cast<float>(i));
      x[6] = 0.0f;
      x[21] = -0.5f;
      loose p("2theta", x);
      p.b.ycalc_allocated = true;
      for (int i = 1; i <= n; ++i) p.b.ycalc(i) = 0.5f * static_cast<float>(i), p.b.bgr(i) = 0.25f * static_cast<float>(i);
      row.convert(p.b, p.a);
      float lo = std::numeric_limits<float>::max(), hi = -lo;
      for (int i = 1; i <= n; ++i) {
        const int k = n - i + 1;
        const float want = row.c / x[static_cast<size_t>(k - 1)];
        ASSERT_EQ(p.b.x(i), want) << i;
        ASSERT_EQ(p.b.y(i), 10.0f * static_cast<float>(k)) << i;
        ASSERT_EQ(p.b.sigma(i), static_cast<float>(k)) << i;
        ASSERT_EQ(p.b.istat(i), k) << i;
        ASSERT_EQ(p.b.ycalc(i), 0.5f * static_cast<float>(k)) << i;
        ASSERT_EQ(p.b.bgr(i), 0.25f * static_cast<float>(k)) << i;
        lo = std::min(lo, want);
        hi = std::max(hi, want);
      }
      EXPECT_EQ(p.b.xmin, lo);
      EXPECT_EQ(p.b.xmax, hi);
      EXPECT_EQ(p.b.ymin, 10.0f);
      EXPECT_EQ(p.b.ymax, 10.0f * static_cast<float>(n));
    }
}

}  // namespace
}  // namespace plotter_gl_test
