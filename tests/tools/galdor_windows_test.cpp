// The windows of the periodic table through the script backend: the table
// window's symbols and grid, the pointer naming elements in the status bar,
// clicks opening the characteristics window (its exact lines for H, C and
// Es), and the quit question.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "tools/galdor/fenetres.h"
#include "tools/galdor/parametres_module.h"
#include "tools/galdor/programme.h"
#include "tools/galdor/tables.h"

namespace script = platform::script;
namespace pm = galdor::parametres_module;
using namespace galdor::fenetres;

namespace {

// The script backend's screen is 1280 x 1024: the table window's drawing
// area is 768 x 461 pixels.
int px(double fx) { return static_cast<int>(fx * 768 + 0.5); }
int py(double fy) { return static_cast<int>(fy * 461 + 0.5); }

struct GaldorWindows : ::testing::Test {
  void SetUp() override {
    pm::fenetre_principale = pm::fenetre_atome = 0;
    pm::status_bar.clear();
    galdor::fill_element_store();
  }
  void TearDown() override { script::uninstall(); }
  // The table window, drawn, on a script of answers.
  static void open_table(const std::vector<std::string>& answers = {}) {
    script::install(answers);
    create_fenetre_principale();
    dessin_tableau();
  }
  static std::vector<std::string> lines(const std::string& prefix) {
    std::vector<std::string> r;
    for (const auto& l : script::log())
      if (l.rfind(prefix, 0) == 0) r.push_back(l);
    return r;
  }
  // The texts of a window's running lines, as the log shows them.
  static std::vector<std::string> window_lines(int w) {
    std::vector<std::string> r;
    const std::string p = "draw " + std::to_string(w) + " text_line \"";
    for (const auto& l : lines(p)) r.push_back(l.substr(p.size(), l.size() - p.size() - 1));
    return r;
  }
  static void mouse(double fx, double fy, int event) { mouse_events_proc(event, px(fx), py(fy), pm::fenetre_principale); }
};

}  // namespace

TEST_F(GaldorWindows, TableWindowHasTheSymbolsTheGridAndTheStatusBar) {
  open_table();
  EXPECT_EQ(lines("window "), (std::vector<std::string>{"window 1 create main \"Periodic table\" at 0.2 0.01 size 0.6 0.45 style 0"}));
  EXPECT_EQ(lines("capture_mouse_events"), (std::vector<std::string>{"capture_mouse_events 1 4608"}));
  const auto& w = platform::kit::get(pm::fenetre_principale, "test");
  ASSERT_EQ(w.status.size(), 3u);
  EXPECT_EQ(w.status[0].kind, 7);
  EXPECT_EQ(w.status[1].kind, 4);
  EXPECT_EQ(w.status[2].kind, 12);
  EXPECT_EQ(w.status[2].text, " ");
  EXPECT_DOUBLE_EQ(w.status[2].portion, 0.7);
  // 103 symbols, each at its anchor, in the bold Times font.
  const auto texts = lines("draw 1 text ");
  ASSERT_EQ(texts.size(), 103u);
  EXPECT_EQ(texts[0], "draw 1 text 0.05 0.1 \"H\"");
  EXPECT_EQ(texts[1], "draw 1 text 0.9 0.1 \"He\"");
  EXPECT_EQ(texts[56], "draw 1 text 0.15 0.6 \"La\"");
  EXPECT_EQ(texts[57], "draw 1 text 0.25 0.8 \"Ce\"");
  EXPECT_EQ(texts[102], "draw 1 text 0.9 0.9 \"Lw\"");
  EXPECT_EQ(lines("draw 1 font"), (std::vector<std::string>{"draw 1 font \"Times new Roman\" 14 bold"}));
  // The grid: 2 + 1 + 1 + 8 + 5 + 2 vertical edges above row 8, 15 in rows 8
  // and 9, and 1 + 2 + 4 + 1 + 1 + 2 + 3 horizontal ones.
  const auto segments = lines("draw 1 line ");
  ASSERT_EQ(segments.size(), 19u + 15u + 14u);
  EXPECT_EQ(segments.front(), "draw 1 line 0.04 0.08 0.04 0.78");
  EXPECT_EQ(segments[1], "draw 1 line 0.09 0.08 0.09 0.78");
  EXPECT_EQ(segments[18], "draw 1 line 0.94 0.08 0.94 0.68");
  EXPECT_EQ(segments[22], "draw 1 line 0.04 0.38 0.94 0.38");
  EXPECT_EQ(segments.back(), "draw 1 line 0.94 0.78 0.94 0.98");
  // Every edge of every element's box is drawn: each box side lies on a segment.
  auto covered = [&](double x1, double y1, double x2, double y2) {
    for (const auto& s : segments) {
      double a, b, c, d;
      std::sscanf(s.c_str(), "draw 1 line %lf %lf %lf %lf", &a, &b, &c, &d);
      const double e = 1e-5;
      if (std::abs(a - c) < e && std::abs(x1 - x2) < e && std::abs(a - x1) < e && b <= y1 + e && d >= y2 - e) return true;
      if (std::abs(b - d) < e && std::abs(y1 - y2) < e && std::abs(b - y1) < e && a <= x1 + e && c >= x2 - e) return true;
    }
    return false;
  };
  for (int i = 1; i <= 103; ++i) {
    const double x0 = 0.04 + 0.05 * (pm::atomic(i).pos_X - 1), y0 = 0.08 + 0.1 * (pm::atomic(i).pos_Y - 1);
    EXPECT_TRUE(covered(x0, y0, x0, y0 + 0.1)) << i;
    EXPECT_TRUE(covered(x0 + 0.05, y0, x0 + 0.05, y0 + 0.1)) << i;
    EXPECT_TRUE(covered(x0, y0, x0 + 0.05, y0)) << i;
    EXPECT_TRUE(covered(x0, y0 + 0.1, x0 + 0.05, y0 + 0.1)) << i;
  }
}

TEST_F(GaldorWindows, ClicksOpenTheElementUnderThePointer) {
  open_table();
  struct row {
    double fx, fy;
    int element;  // 0: nothing opens
  };
  const row rows[] = {
      {0.16, 0.60, 57},   // 0.01 right of lanthanum's anchor
      {0.26, 0.80, 58},   // the first box of row 8: cerium
      {0.06, 0.10, 1},    {0.91, 0.10, 2},   {0.91, 0.90, 103},
      {0.50, 0.10, 0},    // between hydrogen and helium
      {0.40, 0.30, 0},    // above the transition metals
      {0.10, 0.80, 0},    // empty columns of row 8
      {0.16, 0.64, 0},    // lower part of lanthanum's box
  };
  for (const row& r : rows) {
    script::clear_log();
    const int before = pm::fenetre_atome;
    mouse(r.fx, r.fy, realwin::EVENT_LBUTTON_CLICK);
    if (r.element == 0) {
      EXPECT_EQ(pm::fenetre_atome, before) << r.fx << " " << r.fy;
      EXPECT_TRUE(script::log().empty());
      continue;
    }
    ASSERT_NE(pm::fenetre_atome, before) << r.element;
    const auto got = window_lines(pm::fenetre_atome);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[1], "          => " + pm::atomic(r.element).symbole + " " + pm::atomic(r.element).nom);
    // The new window replaces the last one.
    if (before) {
      EXPECT_FALSE(realwin::window_exists(before));
    }
  }
  // The same element twice: one window with the same content.
  mouse(0.16, 0.60, realwin::EVENT_LBUTTON_CLICK);
  const int first = pm::fenetre_atome;
  const auto content = window_lines(first);
  script::clear_log();
  mouse(0.16, 0.60, realwin::EVENT_LBUTTON_CLICK);
  EXPECT_FALSE(realwin::window_exists(first));
  EXPECT_EQ(window_lines(pm::fenetre_atome), content);
  EXPECT_EQ(lines("window "), (std::vector<std::string>{"window " + std::to_string(first) + " destroy",
                                                        "window " + std::to_string(pm::fenetre_atome) +
                                                            " create \"\" at 0.2 0.46 size 0.6 0.5 style 0"}));
  // A window the user has closed is not closed again.
  realwin::destroy_window(pm::fenetre_atome);
  script::clear_log();
  mouse(0.06, 0.10, realwin::EVENT_LBUTTON_CLICK);
  EXPECT_EQ(lines("window ").size(), 1u);
}

// The characteristics window keeps its place where the table gets its share
// of the screen. On a lower screen the table keeps its least size (its
// frame, seen on an 800 x 600 screen, ends 368 pixels down, plus a title bar
// above the next window): the window opens below it, on the screen (a
// window is kept 40 pixels above the screen's foot), and where the room
// below is too small it keeps a quarter of the screen at the screen's foot.
TEST(GaldorPlace, TheCharacteristicsWindowOpensBelowTheTableAndOnTheScreen) {
  struct place_case {
    int screen_h;
    bool kept;        // 0.46 and 0.5, as on a screen that holds the table's share
    bool below;       // starts below the table's frame and the title bar above it
  };
  for (const place_case c : {place_case{1024, true, true}, place_case{768, true, true}, place_case{600, false, true},
                             place_case{480, false, false}}) {
    const place p = place_caracteristiques(c.screen_h);
    const double h = c.screen_h;
    if (c.kept) {
      EXPECT_DOUBLE_EQ(p.top, 0.46) << c.screen_h;
      EXPECT_DOUBLE_EQ(p.height, 0.5) << c.screen_h;
      continue;
    }
    EXPECT_LE((p.top + p.height) * h, h - 40 + 1e-9) << c.screen_h;
    EXPECT_GE(p.height, 0.25 - 1e-12) << c.screen_h;
    EXPECT_EQ(p.top * h >= 368 + 27, c.below) << c.screen_h << " top " << p.top * h;
    // Without room below it stands at the foot: as little over the table as it can be.
    if (!c.below) EXPECT_NEAR((p.top + p.height) * h, h - 40, 1e-9) << c.screen_h;
  }
}

TEST_F(GaldorWindows, PointerNamesTheElementInTheStatusBar) {
  open_table();
  auto status = [] { return platform::kit::get(pm::fenetre_principale, "test").status[2].text; };
  mouse(0.16, 0.62, realwin::EVENT_MOUSEMOVE);  // lower part of lanthanum's box: named, not opened
  EXPECT_EQ(status(), "Lanthane");
  EXPECT_EQ(pm::fenetre_atome, 0);
  EXPECT_EQ(lines("status 1 3"), (std::vector<std::string>{"status 1 3 kind 12 portion 0.7 \"Lanthane\""}));
  mouse(0.50, 0.10, realwin::EVENT_MOUSEMOVE);  // an empty place keeps the last name
  EXPECT_EQ(status(), "Lanthane");
  mouse(0.91, 0.91, realwin::EVENT_MOUSEMOVE);
  EXPECT_EQ(status(), "Lawrencium");
  mouse(0.91, 0.91, realwin::EVENT_RBUTTON_CLICK);  // not an event the table takes
  EXPECT_EQ(pm::fenetre_atome, 0);
}

TEST_F(GaldorWindows, CharacteristicsOfHydrogenCarbonAndEinsteinium) {
  const std::string u = "          ";
  const std::string neutron = u + "Neutron data: (Neutron News, vol.3, no.3, 1992, p.26-37)";
  const std::string mac = u + ". Mass Attenuation Coefficient (Int. Tab. Cryst. vol.C, 1995, p.200-206:)";
  const std::string tics = u + ". Total interaction cross sections (Int. Tab. Cryst. vol.C, 1995, p.193-199:)";
  const std::vector<std::string> hydrogen = {
      " ",
      u + "=> H Hydrogene",
      "",
      u + "Atomic number:  Z =   1",
      u + "Atomic weight:  A =   1.0079 g",
      u + "Atomic density: d =   0.0899 g/L",
      u + "Electronic configuration: 1s1",
      u + "Atomic radius (A):        0.78",
      "",
      neutron,
      u + ". coherent scattering length:               -0.3739 10-12 cm",
      u + ". coherent scattering cross-section:         1.7568 barns",
      u + ". incoherent scattering cross-section:      80.2600 barns",
      u + ". absorption cross-section (v=2200 m/s):     0.3326 barns",
      "",
      u + "X-Rays data:",
      mac,
      u + "  - for Mo Ka:        0.373 cm2/g",
      u + "  - for Cu Ka:        0.391 cm2/g",
      u + "  - for Co Ka:        0.397 cm2/g",
      tics,
      u + "  - for Mo Ka:          0.624 barns",
      u + "  - for Cu Ka:          0.655 barns",
      u + "  - for Co Ka:          0.664 barns",
      " ",
      u + "=> D Deuterium",
      "",
      neutron,
      u + ". coherent scattering length:                0.6671 10-12 cm",
      u + ". coherent scattering cross-section:         5.5923 barns",
      u + ". incoherent scattering cross-section:       2.0500 barns",
      u + ". absorption cross-section (v=2200 m/s):     0.0005 barns",
      "",
  };
  const std::vector<std::string> carbon = {
      " ",
      u + "=> C Carbone",
      "",
      u + "Atomic number:  Z =   6",
      u + "Atomic weight:  A =  12.0110 g",
      u + "Atomic density: d =   2.2000 g/cm3",
      u + "Electronic configuration: 1s2 2s2 2p2",
      u + "Atomic radius (A):        0.65",
      "",
      neutron,
      u + ". coherent scattering length:                0.6646 10-12 cm",
      u + ". coherent scattering cross-section:         5.5505 barns",
      u + ". incoherent scattering cross-section:   unknown",  // 0.001 is not above the threshold
      u + ". absorption cross-section (v=2200 m/s):     0.0035 barns",
      "",
      u + "X-Rays data:",
      mac,
      u + "  - for Mo Ka:        0.576 cm2/g",
      u + "  - for Cu Ka:        4.510 cm2/g",
      u + "  - for Co Ka:        7.070 cm2/g",
      tics,
      u + "  - for Mo Ka:         11.500 barns",
      u + "  - for Cu Ka:         89.900 barns",
      u + "  - for Co Ka:        141.000 barns",
  };
  const std::vector<std::string> einsteinium = {
      " ",
      u + "=> Es Einsteinium",
      "",
      u + "Atomic number:  Z =  99",
      u + "Atomic weight:  A = 252.0800 g",
      u + "Atomic density: d =   0.0000 g/cm3",
      u + "Electronic configuration: [Rn] 5f11 6d0 7s2",
      u + "Atomic radius (A):        0.00",
      "",
      neutron,
      u + ". coherent scattering length:            unknown",
      u + ". incoherent scattering cross-section:   unknown",
      u + ". absorption cross-section (v=2200 m/s): unknown",
      "",
      u + "X-Rays data:",
      mac,
      u + "  - for Mo Ka:     unknown",
      u + "  - for Cu Ka:     unknown",
      u + "  - for Co Ka:     unknown",
      tics,
      u + "  - for Mo Ka:     unknown",
      u + "  - for Cu Ka:     unknown",
      u + "  - for Co Ka:     unknown",
  };
  for (const auto& [z, expect] : std::vector<std::pair<int, std::vector<std::string>>>{{1, hydrogen}, {6, carbon}, {99, einsteinium}}) {
    open_table();
    script::clear_log();
    affichage_caracteristiques(z);
    EXPECT_EQ(window_lines(pm::fenetre_atome), expect) << z;
    // The name lines are red, the rest black.
    const auto colours = lines("draw " + std::to_string(pm::fenetre_atome) + " text_colour");
    EXPECT_EQ(colours.front(), "draw 2 text_colour rgb(255,0,0)");
    EXPECT_EQ(colours[1], "draw 2 text_colour rgb(0,0,0)");
    EXPECT_EQ(colours.size(), z == 1 ? 4u : 2u);
    script::uninstall();
  }
  // The lines' own lengths: the one-blank lines keep their blank, the others are trimmed.
  const auto l = lignes_caracteristiques(1);
  EXPECT_EQ(l[0].longueur, 1);
  EXPECT_EQ(l[2].longueur, 0);
  // The widest values fill their fields: californium's 196000 barns in F10.3.
  EXPECT_EQ(lignes_caracteristiques(98).back().texte, u + "  - for Co Ka:     196000.000 barns");
}

// The strong absorbers have a complex coherent length b; their coherent
// cross-section is 4 pi |b|^2, not 4 pi times the square of the real part
// (Gd showed 5.3 barns for 29.3). Every element with a complex length
// (tests/data/galdor_complex_lengths.tsv, written by
// scripts/gen_galdor_tables.py) against the cross-section the tables give.
TEST_F(GaldorWindows, CoherentCrossSectionOfTheComplexLengths) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/galdor_complex_lengths.tsv");
  ASSERT_TRUE(in);
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    int z = 0;
    std::string symbol;
    double re = 0, im = 0, tabulated = 0;
    ASSERT_TRUE(f >> z >> symbol >> re >> im >> tabulated) << line;
    ++rows;
    SCOPED_TRACE(symbol);
    const auto l = lignes_caracteristiques(z);
    auto value = [&](const std::string& label) {
      for (const ligne& x : l)
        if (x.texte.find(label) != std::string::npos) return std::stod(x.texte.substr(x.texte.find(label) + label.size()));
      ADD_FAILURE() << "no line " << label;
      return 0.0;
    };
    // The length shown stays the real part.
    EXPECT_NEAR(value(". coherent scattering length:"), re, 5e-5);
    const double sigma = value(". coherent scattering cross-section:");
    // |b|^2 of the table's complex length, to the window's four decimals.
    EXPECT_NEAR(sigma, 4 * M_PI * (re * re + im * im), 2e-4);
    // The tabulated cross-section, to its three figures; Eu's published
    // cross-section (6.57) and its published length (6.75 barns) differ by 2.7 %.
    EXPECT_NEAR(sigma, tabulated, symbol == "Eu" ? 0.03 * tabulated : 0.006 * tabulated);
  }
  EXPECT_GT(rows, 0);
}

TEST_F(GaldorWindows, QuitAsksAndNoKeepsTheProgramRunning) {
  // The whole program: a click opens hydrogen, quit is refused, then
  // confirmed, which also closes the characteristics window.
  script::install({"mouse main " + std::to_string(px(0.06)) + " " + std::to_string(py(0.1)) + " left", "close main", "no",
                   "quit", "yes"});
  galdor::run();
  std::vector<std::string> asked = lines("message_box");
  EXPECT_EQ(asked, (std::vector<std::string>{
                       "message_box \"\" \"Do you really want to quit GALDOR?\" style 36 -> 7",
                       "message_box \"\" \"Do you really want to quit GALDOR?\" style 36 -> 6"}));
  EXPECT_EQ(lines("window "), (std::vector<std::string>{
                                  "window 1 create main \"Periodic table\" at 0.2 0.01 size 0.6 0.45 style 0",
                                  "window 2 create \"\" at 0.2 0.46 size 0.6 0.5 style 0", "window 1 destroy",
                                  "window 2 destroy"}));
  EXPECT_FALSE(realwin::window_exists(pm::fenetre_principale));
  EXPECT_EQ(script::answers_left(), 0u);
  // The close question is asked of the table window only.
  EXPECT_EQ(shutdown_check(pm::fenetre_principale + 1), 1);
}
