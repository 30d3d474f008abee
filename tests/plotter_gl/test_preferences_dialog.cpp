// The preferences dialog driven by script lines: what "Exit" keeps, what
// "Apply" takes from the working copy and from the controls, the choosers of
// the program paths, the contour page, saving and loading a local file.
#include <filesystem>
#include <functional>

#include "plotter_gl/tqn_io_files.h"
#include "plotter_gl/tqn_preferences.h"
#include "plotter_gl_fixture.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace tp = tarquilgl::tqn_preferences;
namespace fs = std::filesystem;
namespace sc = platform::script;
using platform::kit::rgb;

class PreferencesDialog : public PlotterGl {
 protected:
  void SetUp() override {
    PlotterGl::SetUp();
    wi::set_resources(tp::preferences_dialogs());
    dir = test_temp_path(std::string("plotter_gl_prefdlg_") +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    old_cwd = fs::current_path();
    fs::current_path(dir);
    pg::preferences.suite_dir = dir.string();
    pg::dir_sep = "/";
    pg::settings_file_name = "tqgraph036.set";
  }
  void TearDown() override {
    fs::current_path(old_cwd);
    std::error_code ec;
    fs::remove_all(dir, ec);
    PlotterGl::TearDown();
  }
  // Runs the dialog over these script lines; "Exit" closes it.
  static void run(std::vector<std::string> lines) {
    lines.push_back("button 2");
    sc::add_answers(lines);
    tp::change_preferences();
    EXPECT_EQ(sc::answers_left(), 0u);
  }
  fs::path dir, old_cwd;
};

TEST_F(PreferencesDialog, ExitWithoutApplyKeepsAllButTheEnvironmentBoxes) {
  const pg::preferences_type before = pg::preferences;
  run({"button 1071", "colour 1 2 3", "answer 118 1235 1", "answer 118 1236 0", "answer 118 1232 /elsewhere",
       "answer 111 1088 33", "answer 116 1114 0", "answer 125 1442 1"});
  pg::preferences_type expect = before;
  expect.always_save_context = true;
  expect.use_internal_editor = false;
  EXPECT_TRUE(pg::preferences == expect);
}

TEST_F(PreferencesDialog, ApplyTakesTheWorkingCopyAndTheControls) {
  const pg::preferences_type before = pg::preferences;
  run({"button 1071", "colour 1 2 3",            // quick-view background
       "button 1187", "colour 10 20 30",         // row 1 line colour, matched: marker too
       "answer 116 1117 0", "button 1192", "colour 40 50 60",  // row 2 unmatched, then the marker column
       "answer 118 1232 /new/suite", "answer 111 1088 33", "answer 111 1301 My title",
       "answer 117 1397 0", "answer 125 1281 5", "button 1"});
  const pg::preferences_type& p = pg::preferences;
  EXPECT_EQ(p.qv_background, rgb(1, 2, 3));
  EXPECT_EQ(p.profile_style[0].line_colour, rgb(10, 20, 30));
  EXPECT_EQ(p.profile_style[0].marker_colour, rgb(10, 20, 30));
  EXPECT_FALSE(p.profile_style[1].match_colour);
  EXPECT_EQ(p.profile_style[1].marker_colour, rgb(40, 50, 60));
  EXPECT_EQ(p.profile_style[2].marker_colour, before.profile_style[2].marker_colour);
  EXPECT_EQ(p.suite_dir, "/new/suite");
  EXPECT_EQ(p.title_size, 33);
  EXPECT_EQ(p.title_single, "My title");
  EXPECT_FALSE(p.hide_negative);
  EXPECT_EQ(p.contour_type, 5);
  EXPECT_EQ(p.qv_foreground, before.qv_foreground);
  EXPECT_EQ(p.title_colour, before.title_colour);
}

TEST_F(PreferencesDialog, ProgramChoosersAndTheirTitles) {
  run({"button 1388", "file /usr/bin/pdfview", "button 1390", "file /usr/bin/cifview", "button 1392",
       "file /usr/bin/psview", "button 1237", "file /opt/suite", "button 1"});
  EXPECT_EQ(pg::preferences.pdf_reader, "/usr/bin/pdfview");
  EXPECT_EQ(pg::preferences.cif_viewer, "/usr/bin/cifview");
  EXPECT_EQ(pg::preferences.ps_viewer, "/usr/bin/psview");
  EXPECT_EQ(pg::preferences.suite_dir, "/opt/suite");
  for (const char* t : {"Select PDF reader program", "Select CIF viewer program", "Select PS viewer program",
                        "Select Tessival Directory"})
    EXPECT_FALSE(log_with(t).empty()) << t;
  // A confirmed choice is the preference at once, without "Apply"; a
  // cancelled one changes nothing.
  run({"button 1239", "file /usr/bin/browse", "button 1388", "cancel"});
  EXPECT_EQ(pg::preferences.web_browser, "/usr/bin/browse");
  EXPECT_EQ(pg::preferences.pdf_reader, "/usr/bin/pdfview");
}

TEST_F(PreferencesDialog, ContourPage) {
  // "# Levels" 2 becomes 3 at once; granularity 4 greys levels 5 to 20 and
  // Palette A fills only levels 1 to 4.
  pg::preferences.contour_granularity = 2;
  pg::preferences.contour_levels = 4;
  const auto before = pg::preferences.contour_level_colour;
  run({"button 1506", "button 1"});
  EXPECT_EQ(pg::preferences.contour_granularity, 3);
  const auto& c = pg::preferences.contour_level_colour;
  EXPECT_EQ(c[0], rgb(255, 255, 0));
  EXPECT_EQ(c[3], rgb(255, 0, 0));
  for (size_t i = 4; i < 20; ++i) EXPECT_EQ(c[i], before[i]) << i;
  for (int level = 5; level <= 20; ++level)
    EXPECT_EQ(tp::level_swatch(tp::dialog_session(), level), tp::grey_level_colour) << level;
}

TEST_F(PreferencesDialog, SaveBeforeApplyWritesTheOldColour) {
  const int old = pg::preferences.qv_background;
  run({"button 1071", "colour 1 2 3", "button 1076"});
  pg::preferences.qv_background = rgb(9, 9, 9);
  int flag = 1;
  std::string msg;
  tarquilgl::tqn_io_files::open_pref_file(tarquilgl::tqn_io_files::pref_file_path("global"), flag, msg);
  ASSERT_EQ(flag, 0) << msg;
  EXPECT_EQ(pg::preferences.qv_background, old);
}

TEST_F(PreferencesDialog, LoadLocalKeepsTheProgramPaths) {
  // No local file: a warning, nothing changed.
  const pg::preferences_type before = pg::preferences;
  run({"button 1393", "ok"});
  EXPECT_FALSE(log_with("ERROR: Local preferences file not found").empty());
  EXPECT_TRUE(pg::preferences == before);
  // A local file with other paths and another quick-view colour.
  pg::preferences.pdf_reader = "/other/reader";
  pg::preferences.qv_foreground = rgb(7, 8, 9);
  int flag = 1;
  std::string msg;
  tarquilgl::tqn_io_files::save_pref_file(flag, msg, "local");
  ASSERT_EQ(flag, 0) << msg;
  pg::preferences = before;
  run({"button 1393", "ok"});
  EXPECT_EQ(pg::preferences.qv_foreground, rgb(7, 8, 9));
  EXPECT_EQ(pg::preferences.pdf_reader, before.pdf_reader);
  EXPECT_FALSE(log_with("current ones are kept").empty());
}

TEST_F(PreferencesDialog, DisabledControlsRefuseInput) {
  // Each line must be refused by the kit because the dialog disabled its
  // control; the line after it shows the neighbour that stays usable.
  struct row {
    const char* what;
    std::function<void()> setup;
    std::string refused, accepted;
  };
  const std::vector<row> rows = {
      {"granularity 4: level 5", [] { pg::preferences.contour_levels = 4; }, "button 1468", "button 1467"},
      {"matched row: its marker colour", [] {}, "button 1199", "button 1187"},
      {"internal editor: the editor path", [] {}, "answer 118 1233 /bin/ed", "answer 118 1234 /bin/web"},
      {"MONO profile: the Ycalc line style",
       [] {
         const int k = add_profile(3, 10.0f, 1.0f, [](int i) { return i; }, "MONO");
         pg::prf_loaded = 1;
         pg::prf_slot = k;
       },
       "answer 117 1243 2", "answer 117 1244 3"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const pg::preferences_type keep = pg::preferences;
    r.setup();
    const bool button = r.accepted.rfind("button", 0) == 0;
    run(button ? std::vector<std::string>{r.accepted, "cancel"} : std::vector<std::string>{r.accepted});
    sc::add_answers({r.refused});
    EXPECT_THROW(tp::change_preferences(), platform::kit::script_error);
    pg::preferences = keep;
  }
}

}  // namespace
}  // namespace plotter_gl_test
