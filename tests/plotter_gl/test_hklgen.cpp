// The hkl generation window's model: tick positions against cctbx in every x
// space, the coupling of the cell parameters by crystal system, the slider
// factors and labels, the intensities at ticks beyond the profile and the
// messages of the configuration and of the generation.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crystlib/otl_diffpatt.h"
#include "plotter_gl/tqn_hklgen.h"

namespace {

namespace hg = tarquilgl::tqn_win_hklgen;
namespace pg = tarquilgl::tqn_param_global;

// Exercises the hkl generation at two levels: the model functions on plain hklgen_model values,
// then the window through queued dialog answers and messages passed to its handler. In the model
// tests check_spgr, or a direct assignment, supplies the crystal system that generate and the
// sliders depend on. Expected tick positions come from a text file, and the other expected values
// are written in tables. The window tests work on the global model and the pg state, which the
// fixture resets before each test. Refusals are checked by their message and, in many cases, by
// what must stay unchanged.
struct ref_case {
  std::string name, space, spgr;
  float xmin = 0, xmax = 0, l1 = 0, l2 = 0;
  std::array<float, 6> cell{};
  std::vector<double> s, x;
};

// Each case is a "case " line with the limits, wavelengths, cell and reflection count, then a
// space group line, then that many lines of h k l s x. Text between cases is skipped. A file that
// cannot be opened gives an empty list, not an error.
std::vector<ref_case> reference() {
  std::vector<ref_case> out;
  std::ifstream in(std::string(TEST_DATA_DIR) + "/plotter_gl/hklgen_positions.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("case ", 0) != 0) continue;
    std::istringstream is(line.substr(5));
    ref_case c;
    int n = 0;
    is >> c.name >> c.space >> c.xmin >> c.xmax >> c.l1 >> c.l2;
    for (float& v : c.cell) is >> v;
    is >> n;
    std::getline(in, line);
    // The rest of the line is taken whole because a symbol such as "P 63/m m c" contains blanks.
    // The first five characters are a prefix, and substr throws on a shorter line.
    c.spgr = line.substr(5);
    // Consumes exactly n lines, so the outer loop resumes at the next case; a wrong count in the
    // file would shift everything after it.
    for (int i = 0; i < n; ++i) {
      std::getline(in, line);
      std::istringstream r(line);
      int h, k, l;
      double s, x;
      r >> h >> k >> l >> s >> x;
      c.s.push_back(s);
      c.x.push_back(x);
    }
    out.push_back(c);
  }
  return out;
}

// A profile 1 of n points over x0..x1 with y = 100 + i.
pg::typebas profile(float l1, float l2, int n = 0, float x0 = 0, float x1 = 0) {
  // With n = 0 no points are allocated, enough for tests that need just the wavelengths. Otherwise
  // n must be at least 2, since the step divides by n - 1. For 101 points over 30 to 40 the step
  // is 0.1, and y runs from 101 to 201.
  pg::typebas p;
  p.lambda1 = l1;
  p.lambda2 = l2;
  if (n > 0) {
    crystlib::diffraction_patterns_mod::allocate_diffraction_pattern(p, n);
    for (int i = 1; i <= n; ++i) {
      p.x(i) = x0 + (x1 - x0) * static_cast<float>(i - 1) / static_cast<float>(n - 1);
      p.y(i) = 100.0f + static_cast<float>(i);
    }
  }
  return p;
}

TEST(HklGen, PositionsMatchCctbxInEveryXSpace) {
  const std::vector<ref_case> cases = reference();
  // Guards against a missing or shortened reference file, with which the loop would check little
  // or nothing and still pass.
  ASSERT_EQ(cases.size(), 7u);
  for (const ref_case& c : cases) {
    SCOPED_TRACE(c.name);
    hg::hklgen_model m;
    int err = 1;
    std::string msg;
    hg::check_spgr(c.spgr, m.crystal_system, err, msg);
    ASSERT_EQ(err, 0) << msg;
    m.spgr = c.spgr;
    m.cell = c.cell;
    std::vector<pg::hklgen_entry> list;
    hg::generate(m, c.space, c.xmin, c.xmax, profile(c.l1, c.l2), list, err, msg);
    ASSERT_EQ(err, 0) << msg;
    // The lists are compared index by index, so the generation must give the reflections in the
    // order of the reference, and equal sizes keep the indexing in range.
    ASSERT_EQ(list.size(), c.x.size());
    // 0.001 degrees in 2theta; the other spaces to the same relative measure.
    for (size_t i = 0; i < list.size(); ++i) {
      // Relative outside 2theta, as the size of x depends on the space: at x = 5000 the allowance
      // is 0.1.
      const double tol = c.space == "2theta" ? 1e-3 : 2e-5 * std::fabs(c.x[i]);
      EXPECT_NEAR(list[i].x, c.x[i], tol) << i << " " << list[i].label;
      EXPECT_FALSE(list[i].label.empty());
    }
  }
}

TEST(HklGen, CrystalSystemFixesTheOtherParameters) {
  struct row {
    const char* system;
    std::array<float, 6> expect;
    std::array<bool, 6> free;
  };
  // Six different values, so any copied or fixed parameter shows. In the tetragonal row b = 4
  // becomes a = 3 and the angles become 90.
  const std::array<float, 6> held{3.0f, 4.0f, 6.0f, 80.0f, 100.0f, 70.0f};
  // The rhombohedral row equals the hexagonal one: the cell is held on hexagonal axes, with gamma
  // at 120.
  const row rows[] = {
      {"Triclinic", {3, 4, 6, 80, 100, 70}, {1, 1, 1, 1, 1, 1}},
      {"Monoclinic", {3, 4, 6, 90, 100, 90}, {1, 1, 1, 0, 1, 0}},
      {"Orthorhombic", {3, 4, 6, 90, 90, 90}, {1, 1, 1, 0, 0, 0}},
      {"Tetragonal", {3, 3, 6, 90, 90, 90}, {1, 0, 1, 0, 0, 0}},
      {"Rhombohedral", {3, 3, 6, 90, 90, 120}, {1, 0, 1, 0, 0, 0}},
      {"Hexagonal", {3, 3, 6, 90, 90, 120}, {1, 0, 1, 0, 0, 0}},
      {"Cubic", {3, 3, 3, 90, 90, 90}, {1, 0, 0, 0, 0, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.system);
    std::array<float, 6> c = held;
    // Works in place, hence the fresh copy of the held values for each row.
    hg::apply_crystal_system(r.system, c);
    EXPECT_EQ(c, r.expect);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(hg::is_free(r.system, k), r.free[k]) << k;
  }
  EXPECT_FALSE(hg::is_free("unknown", 0));

  // The generation uses the system's cell whatever the fields held.
  hg::hklgen_model m;
  int err = 1;
  std::string msg;
  hg::check_spgr("P 63/m m c", m.crystal_system, err, msg);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(m.crystal_system, "Hexagonal");
  m.spgr = "P 63/m m c";
  m.cell = held;
  std::vector<pg::hklgen_entry> list;
  hg::generate(m, "2theta", 10.0f, 120.0f, profile(1.540598f, 0.0f), list, err, msg);
  ASSERT_EQ(err, 0) << msg;
  // The coupled cell is written back to the model: b goes from 4 to 3 and the angles from 80, 100,
  // 70 to 90, 90, 120.
  EXPECT_EQ(m.cell, (std::array<float, 6>{3, 3, 6, 90, 90, 120}));
}

TEST(HklGen, SlidersScaleTheBaseAndMoveCoupledParameters) {
  // The factor is the scale expected at the slider's end, +40, and the label is the same change as
  // a percentage.
  struct row {
    int k;
    bool fine;
    float factor;
    const char* label;
  };
  // The factor is 1 + position / step. Coarse sliders give 1 + 40 / 200 = 1.2, a fine length 1 +
  // 40 / 10000 = 1.004, and a fine angle 1 + 40 / 2000 = 1.02.
  const row rows[] = {{0, false, 1.2f, "20%"}, {3, false, 1.2f, "20%"}, {1, true, 1.004f, "0.4%"},
                      {4, true, 1.02f, "2%"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.k);
    hg::hklgen_model m;
    m.crystal_system = "Triclinic";
    m.cell = {5, 6, 7, 80, 95, 100};
    hg::init_values(m);
    hg::set_fine(m, r.k, r.fine);
    ASSERT_TRUE(hg::move_slider(m, r.k, 40));
    EXPECT_FLOAT_EQ(m.cell[r.k], r.factor * m.base[r.k]);
    // Positions scale the base, not the current value. After +40 a move to -40 gives 0.8 of the
    // base; scaling the moved value would give 0.96.
    ASSERT_TRUE(hg::move_slider(m, r.k, -40));
    EXPECT_FLOAT_EQ(m.cell[r.k], (2.0f - r.factor) * m.base[r.k]);
    EXPECT_EQ(hg::range_label(r.k, r.fine, '+'), std::string("+") + r.label);
    EXPECT_EQ(hg::range_label(r.k, r.fine, '-'), std::string("-") + r.label);
  }

  // Toggling fine takes the current value as the new base.
  hg::hklgen_model m;
  m.crystal_system = "Cubic";
  hg::init_values(m);
  ASSERT_TRUE(hg::move_slider(m, 0, 20));
  // Position 20 on the coarse scale is a factor of 1.1, so 5.5 comes from a base of 5.
  EXPECT_FLOAT_EQ(m.cell[0], 5.5f);
  hg::set_fine(m, 0, true);
  EXPECT_FLOAT_EQ(m.base[0], 5.5f);
  EXPECT_FLOAT_EQ(m.step[0], 10000.0f);
  // Cubic: a drags b and c; sliders of fixed parameters do nothing.
  std::vector<int> coupled;
  ASSERT_TRUE(hg::move_slider(m, 0, 40, &coupled));
  // Lists the indices of the parameters dragged along, counted from 0 and without the moved one,
  // so a caller can update their sliders too.
  EXPECT_EQ(coupled, (std::vector<int>{1, 2}));
  EXPECT_FLOAT_EQ(m.cell[1], m.cell[0]);
  EXPECT_FLOAT_EQ(m.cell[2], m.cell[0]);
  const std::array<float, 6> before = m.cell;
  // In a cubic cell c and gamma are fixed, so the call reports false and the cell stays as it was.
  EXPECT_FALSE(hg::move_slider(m, 2, 10));
  EXPECT_FALSE(hg::move_slider(m, 5, 10));
  EXPECT_EQ(m.cell, before);
  // Hexagonal: a drags b only; positions beyond the slider are clamped.
  m.crystal_system = "Hexagonal";
  // Goes back to the coarse step as well: a was fine before, yet the full move below scales by
  // 1.2.
  hg::init_values(m);
  ASSERT_TRUE(hg::move_slider(m, 0, 90, &coupled));
  // The same vector held {1, 2} from the cubic move, so each successful move must replace its
  // content rather than append.
  EXPECT_EQ(coupled, (std::vector<int>{1}));
  EXPECT_FLOAT_EQ(m.cell[0], 1.2f * m.base[0]);
}

TEST(HklGen, TicksBeyondTheProfileTakeTheNearestEnd) {
  hg::hklgen_model m;
  int err = 1;
  std::string msg;
  hg::check_spgr("P m -3 m", m.crystal_system, err, msg);
  ASSERT_EQ(err, 0);
  m.spgr = "P m -3 m";
  // Profile over 30..40 degrees; ticks from 10 to 120.
  const pg::typebas p = profile(1.540598f, 0.0f, 101, 30.0f, 40.0f);
  std::vector<pg::hklgen_entry> list;
  hg::generate(m, "2theta", 10.0f, 120.0f, p, list, err, msg);
  ASSERT_EQ(err, 0) << msg;
  ASSERT_FALSE(list.empty());
  for (const pg::hklgen_entry& e : list) {
    if (e.x < 30.0f) {
      EXPECT_FLOAT_EQ(e.y, 101.0f) << e.label;
    }
    if (e.x > 40.0f) {
      EXPECT_FLOAT_EQ(e.y, 201.0f) << e.label;
    }
    // A margin of one grid step keeps the strict comparisons away from the two end values.
    if (e.x > 30.1f && e.x < 39.9f) {
      EXPECT_GT(e.y, 101.0f);
      EXPECT_LT(e.y, 201.0f);
    }
  }
  // In a primitive cubic cell 1 0 0 has the largest spacing, hence the smallest angle, and heads
  // the list.
  EXPECT_EQ(list.front().label, "1 0 0");
}

TEST(HklGen, MessagesOfConfigurationAndGeneration) {
  int err = 0;
  std::string msg, sys;
  // A field of blanks counts as empty.
  hg::check_spgr("   ", sys, err, msg);
  EXPECT_EQ(err, 1);
  EXPECT_EQ(msg, "Empty SPGR field");
  hg::check_spgr("Q x y z", sys, err, msg);
  EXPECT_EQ(err, 1);
  EXPECT_EQ(msg, "Bad SPGR, unknow CrystalSys");

  struct inst {
    const char* space;
    float w, d1, d2;
    const char* msg;
  };
  // Each space looks at its own constants: the TOF and d-space rows pass with a zero wavelength. A
  // zero dtt1 is accepted once dtt2 is 2.
  const inst insts[] = {
      {"2theta", 0.0f, 0, 0, "Bad wavelength"},
      {"2theta", 1.54f, 0, 0, ""},
      {"TOF", 0, 0.0f, 0.0f, "Error: if dtt2=0 then dtt1 must be > 0"},
      {"TOF", 0, -1.0f, 0.0f, "Error: if dtt2=0 then dtt1 must be > 0"},
      {"TOF", 0, 0.0f, 2.0f, ""},
      {"d-space", 0, 0, 0, ""},
      {"mono", 0, 0, 0, "xspace not permitted for this operation"},
  };
  for (const inst& i : insts) {
    hg::check_instrument(i.space, i.w, i.d1, i.d2, err, msg);
    EXPECT_EQ(msg, i.msg) << i.space;
    EXPECT_EQ(err, msg.empty() ? 0 : 1);
  }

  struct gen {
    const char* space;
    float xmin, xmax;
    std::array<float, 6> cell;
    const char* msg;
  };
  // In the fourth row 0.5 and 1.0 multiply to 0.5, far above 0.0001, so the product tested is of
  // values derived from the limits, not of the degrees themselves.
  const gen gens[] = {
      {"2theta", 0.0f, 100.0f, {5, 5, 5, 90, 90, 90}, "Bad window limits"},
      {"2theta", -5.0f, 100.0f, {5, 5, 5, 90, 90, 90}, "Bad window limits"},
      {"d-space", 1.0f, 0.0f, {5, 5, 5, 90, 90, 90}, "Bad window limits"},
      {"2theta", 0.5f, 1.0f, {5, 5, 5, 90, 90, 90}, "Error liminf*limsup < 0.0001"},
      {"2theta", 10.0f, 100.0f, {-5, 5, 5, 90, 90, 90}, "Wrong cell parameters"},
      {"mono", 10.0f, 100.0f, {5, 5, 5, 90, 90, 90}, "xspace not permited"},
  };
  for (const gen& g : gens) {
    SCOPED_TRACE(g.msg);
    hg::hklgen_model m;
    m.spgr = "P m -3 m";
    m.crystal_system = "Cubic";
    m.cell = g.cell;
    // Three placeholder entries stand for an earlier result; a refused generation has to leave
    // them in place.
    std::vector<pg::hklgen_entry> list(3);
    hg::generate(m, g.space, g.xmin, g.xmax, profile(1.54f, 0.0f), list, err, msg);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(msg, g.msg);
    EXPECT_EQ(list.size(), 3u);
  }
  // A wavelength typed a thousand times too small: refused at once, the list
  // kept, instead of counting some 10^9 reflections.
  hg::hklgen_model m;
  m.spgr = "P m -3 m";
  m.crystal_system = "Cubic";
  std::vector<pg::hklgen_entry> list(3);
  hg::generate(m, "2theta", 10.0f, 120.0f, profile(0.00154f, 0.0f), list, err, msg);
  EXPECT_EQ(err, 1);
  EXPECT_EQ(msg, "Too many reflections: more than 2000000");
  EXPECT_EQ(list.size(), 3u);
}

}  // namespace

// ---- The window, driven by script lines and messages ----
#include "plotter_gl_fixture.h"

namespace plotter_gl_test {
namespace {

namespace hg = tarquilgl::tqn_win_hklgen;

// Resets the global model and flags that outlive a test, and offers messages without a real event
// loop.
class HklGenWindow : public PlotterGl {
 protected:
  void SetUp() override {
    PlotterGl::SetUp();
    wi::set_resources(hg::hklgen_dialogs());
    hg::hklgen = hg::hklgen_model{};
    hg::hklgen_generating = false;
    pg::hkl_window_open = false;
  }
  void TearDown() override {
    // A test may end with the window open, as the last refusal test does. Closing goes through the
    // handler, so the flag is checked first: once the window is closed its handler is gone and
    // send would throw.
    if (pg::hkl_window_open) send(wi::PushButtonMsg, hg::ctl_close);
    PlotterGl::TearDown();
  }
  static void send(int kind, int value1) {
    pg::event_kind = kind;
    // Clears what the previous message left before the new fields are set.
    pg::event_msg = {};
    pg::event_msg.win = hg::dlg_hklgen;
    pg::event_msg.value1 = value1;
    // Runs the handler directly, so its effects can be checked as soon as send returns; at()
    // throws if the window has no handler registered.
    pg::window_handlers.at(hg::dlg_hklgen)();
  }
  // Profile 1 over 10..120 degrees at the given wavelength, drawn at full range.
  static void profile_2theta(float lambda) {
    // 1101 points in steps of 0.1 end at 10 + 1100 * 0.1 = 120, the drawn limit set below.
    add_profile(1101, 10.0f, 0.1f, [](int i) { return 100.0 + i; });
    pg::ProfileBas(1).lambda1 = pg::ProfileBas(1).lambda2 = lambda;
    pg::xplot_min = 10.0f;
    pg::xplot_max = 120.0f;
  }
};

TEST_F(HklGenWindow, OpensGeneratesAndFollowsTheSliders) {
  profile_2theta(1.54f);
  // Answers are queued before the command because the dialog takes them while it runs. The typed
  // wavelength replaces the profile's 1.54.
  sc::add_answers({"answer 157 1424 P 63/m m c", "answer 157 1421 1.540598", "ok"});
  hg::open_hklgen();
  ASSERT_TRUE(pg::hkl_window_open);
  EXPECT_FLOAT_EQ(pg::ProfileBas(1).lambda1, 1.540598f);
  EXPECT_EQ(hg::hklgen.spgr, "P 63/m m c");
  EXPECT_EQ(hg::hklgen.crystal_system, "Hexagonal");
  EXPECT_EQ(pg::calc_mode, 4);
  // Edit mode: b and the angles are read-only, a and c editable.
  EXPECT_EQ(wi::winfodialogfield(hg::ctl_edit[1], wi::FieldStateInfo), wi::ReadOnly);
  EXPECT_EQ(wi::winfodialogfield(hg::ctl_edit[2], wi::FieldStateInfo), wi::Enabled);
  EXPECT_EQ(wi::winfodialogfield(hg::ctl_stop, wi::FieldStateInfo), wi::Disabled);

  // The command again while the window is open runs only the configuration;
  // the window names the group accepted.
  sc::add_answers({"answer 157 1424 P 63 m c", "ok"});
  hg::open_hklgen();
  EXPECT_TRUE(pg::hkl_window_open);
  EXPECT_EQ(pg::calc_mode, 4);
  // An empty queue shows that the configuration dialog did run and took its answers.
  EXPECT_EQ(sc::answers_left(), 0u);
  EXPECT_EQ(hg::hklgen.spgr, "P 63 m c");
  std::string shown;
  wi::wdialogselect(hg::dlg_hklgen);
  wi::wdialoggetstring(hg::ctl_spgr_text, shown);
  EXPECT_EQ(shown, "P 63 m c");
  wi::wdialoggetstring(hg::ctl_system_text, shown);
  EXPECT_EQ(shown, "Hexagonal");

  wi::wdialogselect(hg::dlg_hklgen);
  wi::wdialogputreal(hg::ctl_edit[0], 2.665);
  wi::wdialogputreal(hg::ctl_edit[1], 7.0);  // ignored: b follows a
  wi::wdialogputreal(hg::ctl_edit[2], 4.94);
  // Start reads the edit fields into the model and then applies the crystal system, which is how
  // the 7.0 typed for b ends as 2.665.
  send(wi::PushButtonMsg, hg::ctl_start);
  ASSERT_TRUE(hg::hklgen_generating);
  EXPECT_EQ(pg::hklgen_count, static_cast<int>(pg::hklgen_list.size()));
  EXPECT_GT(pg::hklgen_count, 5);
  EXPECT_FLOAT_EQ(hg::hklgen.cell[1], 2.665f);
  EXPECT_FLOAT_EQ(hg::hklgen.cell[5], 120.0f);
  EXPECT_EQ(wi::winfodialogfield(hg::ctl_slider[0], wi::FieldStateInfo), wi::Enabled);
  EXPECT_EQ(wi::winfodialogfield(hg::ctl_slider[1], wi::FieldStateInfo), wi::ReadOnly);
  const float first = pg::hklgen_list.front().x;

  // a's slider at +40: a and b 1.2 times larger, ticks lower in 2theta.
  wi::wdialogputtrackbar(hg::ctl_slider[0], 40);
  // The message carries just the field's number, so the handler takes the position from the
  // trackbar, which must be set first.
  send(wi::FieldChanged, hg::ctl_slider[0]);
  EXPECT_FLOAT_EQ(hg::hklgen.cell[0], 1.2f * 2.665f);
  EXPECT_FLOAT_EQ(hg::hklgen.cell[1], hg::hklgen.cell[0]);
  int pos = 0;
  wi::wdialoggettrackbar(hg::ctl_slider[1], pos);
  // The slider of a coupled parameter follows, although the user cannot move it.
  EXPECT_EQ(pos, 40);
  // Longer axes mean larger spacings, and by Bragg's law smaller angles.
  EXPECT_LT(pg::hklgen_list.front().x, first);
  // Fine on for c: labels and base change, its slider back to 0.
  wi::wdialogputtrackbar(hg::ctl_slider[2], 20);
  send(wi::FieldChanged, hg::ctl_slider[2]);
  wi::wdialogputcheckbox(hg::ctl_fine[2], 1);
  send(wi::FieldChanged, hg::ctl_fine[2]);
  // Position 20 had made c 1.1 times 4.94; switching to fine takes that as the new base, so the
  // slider can return to 0 without changing c.
  EXPECT_FLOAT_EQ(hg::hklgen.base[2], 1.1f * 4.94f);
  std::string label;
  wi::wdialoggetstring(hg::ctl_label_right[2], label);
  EXPECT_EQ(label, "+0.4%");
  wi::wdialoggettrackbar(hg::ctl_slider[2], pos);
  EXPECT_EQ(pos, 0);

  // Stop ends the generation but leaves the window open; close then removes the handler and sets
  // the calculation mode back to 0.
  send(wi::PushButtonMsg, hg::ctl_stop);
  EXPECT_FALSE(hg::hklgen_generating);
  send(wi::PushButtonMsg, hg::ctl_close);
  EXPECT_FALSE(pg::hkl_window_open);
  EXPECT_EQ(pg::window_handlers.count(hg::dlg_hklgen), 0u);
  EXPECT_EQ(pg::calc_mode, 0);
}

TEST_F(HklGenWindow, RefusalsOfTheConfiguration) {
  // No profile: refused before any dialog.
  sc::add_answers({"ok"});
  hg::open_hklgen();
  EXPECT_FALSE(pg::hkl_window_open);
  EXPECT_EQ(log_with("No profile loaded").size(), 1u);

  profile_2theta(1.54f);
  // The answers run in the order of use: the fields, the ok of the configuration, then the ok of
  // the error box. An answer with no text empties its field.
  struct row {
    std::vector<std::string> answers;
    const char* shown;
  };
  const std::vector<row> rows = {
      {{"answer 157 1424 P 63/m m c", "answer 157 1421 0", "ok", "ok"}, "Bad wavelength"},
      {{"answer 157 1424", "ok", "ok"}, "Empty SPGR field"},
      {{"answer 157 1424 X 9 9", "ok", "ok"}, "Bad SPGR, unknow CrystalSys"},
      {{"cancel"}, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.shown);
    sc::clear_log();
    sc::add_answers(r.answers);
    const float lambda = pg::ProfileBas(1).lambda1;
    hg::open_hklgen();
    EXPECT_FALSE(pg::hkl_window_open);
    // The 0 typed in the first row must not reach the profile: values are stored after the checks
    // pass.
    EXPECT_FLOAT_EQ(pg::ProfileBas(1).lambda1, lambda);
    if (*r.shown) {
      EXPECT_EQ(log_with(r.shown).size(), 1u);
    }
    EXPECT_EQ(log_with("Cancelled").size(), 0u);
  }

  // TOF: a zero dtt2 needs a positive dtt1.
  pg::xspace = "TOF";
  pg::ProfileBas(1).scattering_variable = "TOF";
  sc::clear_log();
  sc::add_answers({"answer 157 1422 0", "answer 157 1435 0", "ok", "ok"});
  hg::open_hklgen();
  EXPECT_FALSE(pg::hkl_window_open);
  EXPECT_EQ(log_with("Error: if dtt2=0 then dtt1 must be > 0").size(), 1u);
  // d-space: the constants are shown, never changed.
  pg::xspace = "d-space";
  // A value that is easy to recognise; accepting the configuration must leave it as it is.
  pg::ProfileBas(1).lambda1 = 7000.0f;
  sc::add_answers({"answer 157 1424 P m -3 m", "ok"});
  hg::open_hklgen();
  EXPECT_TRUE(pg::hkl_window_open);
  EXPECT_FLOAT_EQ(pg::ProfileBas(1).lambda1, 7000.0f);
}

}  // namespace
}  // namespace plotter_gl_test
