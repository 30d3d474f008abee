// The preferences dialog's model: what "Apply" and "Exit" keep, saving
// before "Apply", the contour levels and granularity, Palette A, the opening
// page, the colour links of the profile rows, the "MONO" rule and the
// loading of a local file that names other program paths.
#include <filesystem>
#include <fstream>

#include "plotter_gl/tqn_io_files.h"
#include "plotter_gl/tqn_preferences.h"
#include "plotter_gl_fixture.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace tp = tarquilgl::tqn_preferences;
namespace io = tarquilgl::tqn_io_files;
namespace fs = std::filesystem;

// Red sits in the low byte, green in the next, blue in the third: rgb(1, 2, 3) is 1 + 512 + 196608
// = 197121. Nothing is masked, so each part must stay within 0 to 255 or it spills into its
// neighbour.
constexpr int rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

class Preferences : public PlotterGl {
 protected:
  void SetUp() override {
    PlotterGl::SetUp();
    tarquilgl::tqn_initialize::configure_for_os(4);
    pg::settings_file_name = "tqgraph036.set";
    // The directory carries the running test's name, so tests of this fixture that run side by
    // side do not delete each other's files.
    dir = test_temp_path(std::string("plotter_gl_prefs_") +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    pg::preferences.suite_dir = dir.string();
  }
  void TearDown() override {
    // With an error code remove_all reports a file system failure instead of throwing, so the base
    // class's TearDown still runs.
    std::error_code ec;
    fs::remove_all(dir, ec);
    PlotterGl::TearDown();
  }
  fs::path dir;
};

TEST_F(Preferences, ExitWithoutApplyKeepsAllButTheEnvironmentBoxes) {
  pg::preferences_type& p = pg::preferences;
  // A copy, not a reference: p is the live global, and the comparisons below need its state from
  // before the session.
  const pg::preferences_type before = p;
  tp::pref_session s = tp::open_session(p);
  s.controls.title_single = "edited";
  s.controls.text_editor = "/usr/bin/other";
  // Rows count from 1 here and from 0 in the array, so row 3 is checked below as profile_style[2].
  tp::set_line_colour(s, 3, rgb(1, 2, 3));
  s.working.qv_background = rgb(9, 9, 9);
  // These two setters take p besides the session and write to it at once; the edits above touch
  // only s. That is why just these two survive without apply.
  tp::set_always_save_context(s, p, !before.always_save_context);
  tp::set_use_internal_editor(s, p, !before.use_internal_editor);
  // "Exit": the session is dropped.
  pg::preferences_type expect = before;
  // The whole structure is compared, so an edit that leaked from the session into any compared
  // field would fail the test, not only the ones named here.
  expect.always_save_context = !before.always_save_context;
  expect.use_internal_editor = !before.use_internal_editor;
  EXPECT_EQ(p, expect);

  // "Apply": each group from where the dialog holds it.
  tp::apply(s, p);
  // Titles and paths come from s.controls, colours from s.working; apply has to collect from both.
  EXPECT_EQ(p.title_single, "edited");
  EXPECT_EQ(p.text_editor, "/usr/bin/other");
  EXPECT_EQ(p.profile_style[2].line_colour, rgb(1, 2, 3));
  EXPECT_EQ(p.qv_background, rgb(9, 9, 9));
  EXPECT_EQ(p.always_save_context, !before.always_save_context);
}

TEST_F(Preferences, SavingBeforeApplyWritesTheOldColour) {
  pg::preferences_type& p = pg::preferences;
  const int old = p.frame_background;
  tp::pref_session s = tp::open_session(p);
  s.working.frame_background = rgb(1, 1, 1);
  int flag = 1;
  std::string msg;
  io::save_pref_file(flag, msg, "global");
  ASSERT_EQ(flag, 0) << msg;
  // A third colour, neither the old one nor the edited one, so the final check can pass only if
  // the reload really took the value from the file.
  p.frame_background = rgb(7, 7, 7);
  io::open_pref_file(io::pref_file_path("global"), flag, msg);
  ASSERT_EQ(flag, 0) << msg;
  EXPECT_EQ(p.frame_background, old);
}

TEST_F(Preferences, ContourLevelsGranularityAndPaletteA) {
  pg::preferences_type& p = pg::preferences;
  // "# Levels" 2 shows 3 and becomes 3; granularity 7 becomes 4.
  p.contour_granularity = 2;
  // The two fields differ in kind: contour_levels is the number of levels in use, while
  // contour_granularity holds the "# Levels" choice. Opening the session corrects the latter in p
  // itself, not just in the session.
  p.contour_levels = 7;
  tp::pref_session s = tp::open_session(p);
  EXPECT_EQ(p.contour_granularity, 3);
  EXPECT_EQ(s.controls.contour_granularity, 3);
  EXPECT_EQ(s.working.contour_levels, 4);
  for (int level = 1; level <= 20; ++level) {
    EXPECT_EQ(tp::level_usable(level, 4), level <= 4) << level;
    if (level > 4) {
      EXPECT_EQ(tp::level_swatch(s, level), tp::grey_level_colour);
    }
  }
  // Copied before the palette is applied, to show that a four-level palette writes indices 0 to 3
  // and leaves 4 to 19 as they were.
  const auto before = s.working.contour_level_colour;
  tp::distrcolorpalettea(s, 4);
  EXPECT_EQ(s.working.contour_level_colour[0], rgb(255, 255, 0));
  EXPECT_EQ(s.working.contour_level_colour[3], rgb(255, 0, 0));
  for (int i = 4; i < 20; ++i) EXPECT_EQ(s.working.contour_level_colour[static_cast<size_t>(i)], before[static_cast<size_t>(i)]);

  struct row {
    int g;
    std::vector<std::pair<int, int>> probes;  // level, colour
  };
  // Probe levels count from 1, so level 8 is read at index 7. Red need not be last only: with 20
  // levels both 16 and 20 are red.
  const std::vector<row> rows = {
      {8, {{1, rgb(255, 255, 192)}, {5, rgb(0, 128, 128)}, {8, rgb(255, 0, 0)}}},
      {12, {{1, rgb(255, 255, 255)}, {7, rgb(0, 192, 64)}, {10, rgb(64, 0, 192)}, {12, rgb(255, 0, 0)}}},
      {16, {{8, rgb(0, 128, 128)}, {9, rgb(200, 193, 255)}, {14, rgb(255, 0, 137)}, {16, rgb(255, 0, 0)}}},
      {20, {{2, rgb(255, 255, 162)}, {16, rgb(255, 0, 0)}, {17, rgb(170, 0, 153)}, {20, rgb(255, 0, 0)}}},
  };
  for (const row& r : rows) {
    EXPECT_EQ(tp::palette_a(r.g).size(), static_cast<size_t>(r.g));
    for (auto [level, colour] : r.probes) EXPECT_EQ(tp::palette_a(r.g)[static_cast<size_t>(level - 1)], colour) << r.g;
  }
  // A count without a palette gives an empty list, so check the size before indexing.
  EXPECT_TRUE(tp::palette_a(6).empty());
  // The argument is a choice, not a count: choice 3 gives 12 levels.
  tp::set_granularity(s, 3);
  EXPECT_EQ(s.working.contour_levels, 12);
  EXPECT_TRUE(tp::level_usable(12, 12));
  EXPECT_FALSE(tp::level_usable(13, 12));
  tp::apply(s, p);
  EXPECT_EQ(p.contour_levels, 12);
}

TEST_F(Preferences, OpeningPageAndUsableLists) {
  struct row {
    const char* mode;
    bool prf, qv;
    int page;
    bool profiles;
  };
  // The last row repeats "graph3d" with the quick-view flag set, and that flag wins over the
  // mode's own page. Whether the profile pages are usable depends on the mode alone.
  const row rows[] = {
      {"none", false, false, tp::page_environment, true},   {"single", false, false, tp::page_graphic2d, true},
      {"multi", true, false, tp::page_prf, true},           {"graph2dcontour", false, false, tp::page_contour, false},
      {"graph3d", false, false, tp::page_graphic3d, false}, {"graph3dsurf", false, false, tp::page_graphic3dsurf, false},
      {"calculation", false, false, tp::page_environment, true}, {"graph3d", false, true, tp::page_quickview, false},
  };
  for (const row& r : rows) {
    EXPECT_EQ(tp::opening_page(r.mode, r.prf, r.qv), r.page) << r.mode;
    EXPECT_EQ(tp::profile_pages_usable(r.mode), r.profiles) << r.mode;
  }
  EXPECT_FALSE(tp::prf_line_lists_usable("MONO"));
  // Trailing blanks must not defeat the match.
  EXPECT_FALSE(tp::prf_line_lists_usable("MONO  "));
  EXPECT_TRUE(tp::prf_line_lists_usable("PRF"));
}

TEST_F(Preferences, MatchedRowsFollowTheirLineColour) {
  tp::pref_session s = tp::open_session(pg::preferences);
  tp::set_match(s, 2, false);
  tp::set_line_colour(s, 2, rgb(10, 0, 0));
  EXPECT_NE(s.working.profile_style[1].marker_colour, rgb(10, 0, 0));
  // Matching copies the line colour at once, without waiting for the next colour change.
  tp::set_match(s, 2, true);
  EXPECT_EQ(s.working.profile_style[1].marker_colour, rgb(10, 0, 0));
  tp::set_line_colour(s, 2, rgb(20, 0, 0));
  EXPECT_EQ(s.working.profile_style[1].marker_colour, rgb(20, 0, 0));
  // "Same color" of the marker column leaves matched rows alone.
  tp::set_match(s, 5, false);
  tp::same_marker_colour(s, rgb(0, 0, 99));
  EXPECT_EQ(s.working.profile_style[1].marker_colour, rgb(20, 0, 0));
  EXPECT_EQ(s.working.profile_style[4].marker_colour, rgb(0, 0, 99));
  // Setting every line colour carries the marker along only in matched rows: row 2 follows, row 5
  // keeps its own.
  tp::same_line_colour(s, rgb(0, 99, 0));
  EXPECT_EQ(s.working.profile_style[1].marker_colour, rgb(0, 99, 0));
  EXPECT_EQ(s.working.profile_style[4].marker_colour, rgb(0, 0, 99));
  // The excluded-region colour follows the frame's foreground when matched.
  s.controls.exclreg_match_colour = true;
  tp::set_frame_foreground(s, rgb(5, 6, 7));
  EXPECT_EQ(s.working.exclreg_colour, rgb(5, 6, 7));
  // Unmatching freezes the last colour taken over, so the region stays at 5, 6, 7.
  s.controls.exclreg_match_colour = false;
  tp::set_frame_foreground(s, rgb(8, 8, 8));
  EXPECT_EQ(s.working.exclreg_colour, rgb(5, 6, 7));
}

TEST_F(Preferences, LocalFileSetsDisplayPreferencesOnly) {
  pg::preferences_type& p = pg::preferences;
  const std::string local = (dir / "local.set").string();
  int err = 0;
  std::string msg, info;
  // No file: nothing changes.
  const pg::preferences_type before = p;
  tp::load_local(local, err, msg, info);
  EXPECT_EQ(err, 1);
  EXPECT_EQ(msg, "ERROR: Local preferences file not found");
  EXPECT_EQ(p, before);

  // A file with other program paths and another title.
  p.text_editor = "/opt/elsewhere/editor";
  p.pdf_reader = "/opt/elsewhere/pdf";
  p.title_multi = "From the local file";
  int flag = 1;
  io::save_pref_file(flag, msg, "global");
  ASSERT_EQ(flag, 0) << msg;
  // The file just saved becomes the local one, so it holds the foreign paths as well as the title.
  fs::rename(io::pref_file_path("global"), local);
  // Back to the starting values, so the new title can come only from the file and the old paths
  // only from p.
  p = before;
  tp::load_local(local, err, msg, info);
  EXPECT_EQ(err, 0) << msg;
  EXPECT_EQ(p.title_multi, "From the local file");
  EXPECT_EQ(p.text_editor, before.text_editor);
  EXPECT_EQ(p.pdf_reader, before.pdf_reader);
  EXPECT_EQ(p.suite_dir, before.suite_dir);
  EXPECT_FALSE(info.empty());

  // An unreadable file: the defaults, with the paths kept.
  { std::ofstream(local) << "not a preferences file\n"; }
  // Both values differ from the earlier ones: the path must survive the failed load, while the
  // title must fall back to its default.
  p.text_editor = "/usr/bin/mine";
  p.title_multi = "changed";
  tp::load_local(local, err, msg, info);
  EXPECT_EQ(err, 1);
  // rfind with position 0 tests for a prefix; more text follows the carriage return.
  EXPECT_EQ(msg.rfind("ERROR: Reading local preferences file.\r", 0), 0u);
  EXPECT_NE(msg.find("The preferences default will be restore"), std::string::npos);
  EXPECT_EQ(p.text_editor, "/usr/bin/mine");
  EXPECT_EQ(p.title_multi, "Plot multi file");
}

}  // namespace
}  // namespace plotter_gl_test
