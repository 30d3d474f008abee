// Start-up configuration, the suite environment, the display modes against
// their state table, the state reset and the default preferences.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "plotter_gl_fixture.h"
#include "crystlib/program_stop.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace ini = tarquilgl::tqn_initialize;
namespace fm = tarquilgl::tqn_fieldmenu_defs;
namespace kit = platform::kit;

using TqnInitialize = PlotterGl;

// Searches depth first and accepts only leaf entries: an entry that opens a submenu is passed over
// even if its id matches, and the search goes on inside it. The result points into the vector that
// was passed in, so it must not be kept across a change of the menu.
const kit::menu_entry* find_entry(const std::vector<kit::menu_entry>& m, int id) {
  for (const auto& e : m) {
    if (e.id == id && e.submenu.empty()) return &e;
    if (const auto* s = find_entry(e.submenu, id)) return s;
  }
  return nullptr;
}
// Bit 1 of an entry's state means greyed. An id that is not in the menu records a failure and also
// returns false, so a wrong id cannot slip through an EXPECT_FALSE on this helper.
bool enabled(int id) {
  const kit::menu_entry* e = find_entry(kit::find(pg::main_window)->menu, id);
  EXPECT_NE(e, nullptr) << id;
  return e && !(e->state & 1);
}
// Separators (style 1) become 0, the same mark expected_toolbar uses, so that the two lists
// compare element by element.
std::vector<int> toolbar_ids() {
  std::vector<int> ids;
  for (const auto& b : kit::find(pg::main_window)->toolbar) ids.push_back(b.style == 1 ? 0 : b.id);
  return ids;
}
// A fourth of 0 means there is no second group, and then no separator either. With groups {a, b}
// and {c} the result is {a, b, 0, c}.
std::vector<int> expected_toolbar(int first, int fourth) {
  std::vector<int> ids = fm::toolbar_commands(first);
  if (fourth) {
    ids.push_back(0);
    const std::vector<int> t = fm::toolbar_commands(fourth);
    ids.insert(ids.end(), t.begin(), t.end());
  }
  return ids;
}

// The column numbers follow the order of the columns in menu_states and mode_names. Anything above
// 5 enters the calculation state, with kind 1.
void enter(int column) {
  switch (column) {
    case 0: ini::set_mode_none(); break;
    case 1: ini::set_mode_single(); break;
    case 2: ini::set_mode_multi(); break;
    case 3: ini::set_mode_graph2dcontour(); break;
    case 4: ini::set_mode_graph3d(); break;
    case 5: ini::set_mode_graph3dsurf(); break;
    default: ini::set_mode_calculation(1); break;
  }
}

TEST_F(TqnInitialize, EveryDisplayModeSetsItsColumnOfTheStateTable) {
  // Both arrays are indexed by column. The entries of column 6 are never compared, because the
  // calculation state does not choose tool bars.
  const int tool1[7] = {fm::toolbar_none, fm::toolbar_single, fm::toolbar_multi, fm::toolbar_multi,
                        fm::toolbar_multi, fm::toolbar_multi, fm::toolbar_multi};
  // A 0 here means that the mode shows no second group, as for the contour and the two 3D modes.
  const int tool4[7] = {0, fm::toolbar_tools, fm::toolbar_tools, 0, 0, 0, 0};
  for (int c = 0; c < 7; ++c) {
    // From every state into this one, with the opposite menu states first.
    for (int from = 0; from < 7; ++from) {
      // All 49 pairs are run, including a mode entered from itself, because a setter may skip work
      // depending on the mode it finds.
      enter(from);
      for (const fm::menu_state_row& r : fm::menu_states) {
        // A command that must end enabled ('o') is greyed first and one that must end greyed ('g')
        // is enabled first. A setter that forgets a command then fails, instead of passing on what
        // the last mode left.
        if (r.states[c] == 'o') winteracter::wmenusetstate(r.command, 0);
        else if (r.states[c] == 'g') winteracter::wmenusetstate(r.command, 1);
      }
      // Any value but 0 would do; it makes the reset to 0 below visible.
      pg::mouse_mode = 3;
      enter(c);
      EXPECT_EQ(pg::plot_mode, fm::mode_names[c]);
      EXPECT_EQ(pg::mouse_mode, 0);
      // The status vector counts from 0, so this is the fifth field of the bar.
      EXPECT_EQ(kit::find(pg::main_window)->status[4].text, fm::mode_names[c]);
      for (const fm::menu_state_row& r : fm::menu_states) {
        // Other letters in the table promise nothing about the command in this mode, so there is
        // nothing to compare.
        if (r.states[c] != 'o' && r.states[c] != 'g') continue;
        // A tool-bar button only has its state on the bar that shows it.
        bool on = false;
        // The two kinds of control use opposite senses: bit 4 set means an enabled button, while
        // bit 1 set means a greyed menu entry. Both are turned into "on" before the comparison.
        if (fm::toolbar_only(r.command)) {
          const kit::toolbar_button* b = nullptr;
          for (const auto& t : kit::find(pg::main_window)->toolbar)
            if (t.style != 1 && t.id == r.command) b = &t;
          // A button missing from the present bar has no state to read, so its row is skipped
          // rather than counted as greyed.
          if (!b) continue;
          on = (b->state & 4) != 0;
        } else {
          on = enabled(r.command);
        }
        EXPECT_EQ(on, r.states[c] == 'o') << fm::mode_names[c] << " " << r.command;
      }
      // Press and move messages are wanted in every mode but "none", where there is no plot to act
      // on. Release stays off in all seven.
      const int mask = kit::find(pg::main_window)->mouse_mask;
      EXPECT_EQ((mask & 512) != 0, c != 0) << "button pressed in " << fm::mode_names[c];
      EXPECT_EQ((mask & 4096) != 0, c != 0) << "pointer moved";
      EXPECT_EQ(mask & 8192, 0) << "button released";
      // Calculation keeps whatever bars it finds, so its result depends on the mode before it.
      // Single after single and multi after multi are left out as well; the repeated single has
      // its own test below.
      if (c != 6 && !(c == 1 && from == 1) && !(c == 2 && from == 2)) {
        EXPECT_EQ(toolbar_ids(), expected_toolbar(tool1[c], tool4[c])) << fm::mode_names[c] << " from " << from;
      }
    }
  }
}

// With the store empty (at start, after File, Reset) the commands that work
// on the profiles are grey, however they were left by the mode before.
TEST_F(TqnInitialize, AnEmptyStoreGreysTheCommandsOnProfiles) {
  // Single and multi are entered although no profile was added, so whatever they enable has to be
  // taken back by set_mode_none itself.
  for (int from = 1; from <= 2; ++from) {
    enter(from);
    ini::set_mode_none();
    for (int id : {40100, 40123, 40101, 40020, 40090, 40124, 40115, 40102, 40037})
      EXPECT_FALSE(enabled(id)) << "command " << id << " after mode " << fm::mode_names[from];
  }
}

TEST_F(TqnInitialize, SingleTwiceKeepsTheToolBarsAndMultiSwapsThem) {
  ini::set_mode_single();
  // The log is emptied after the first call, so that what it holds below comes from the second
  // call alone.
  platform::script::clear_log();
  ini::set_mode_single();
  // Comparing the ids would not be enough here, since a bar that was rebuilt looks the same. An
  // empty log shows that the second call did not touch it.
  EXPECT_TRUE(log_with("toolbar").empty());
  EXPECT_EQ(toolbar_ids(), expected_toolbar(fm::toolbar_single, fm::toolbar_tools));
  ini::set_mode_multi();
  // Only the first group changes between single and multi; the tools group stays behind its
  // separator.
  EXPECT_EQ(toolbar_ids(), expected_toolbar(fm::toolbar_multi, fm::toolbar_tools));
  ini::set_mode_single();
  EXPECT_EQ(toolbar_ids(), expected_toolbar(fm::toolbar_single, fm::toolbar_tools));
  // The calculation state leaves the tool bars as they are.
  ini::set_mode_calculation(2);
  EXPECT_EQ(toolbar_ids(), expected_toolbar(fm::toolbar_single, fm::toolbar_tools));
}

TEST_F(TqnInitialize, CalculationKindsEnableTheirCommandsOnly) {
  // Each case pairs a calculation kind with the commands it leaves enabled. Kinds 4 and 7 have
  // empty lists: all of calc_commands must then be grey.
  const std::vector<std::pair<int, std::vector<int>>> cases = {
      {0, {40096, 40138}},
      {1, {40099, 40146, 40150}},
      {2, {40097, 40092, 40147, 40093, 40094}},
      {3, {40139, 40159, 40148, 40144, 40145, 40002}},
      {4, {}},
      {7, {}},
  };
  for (const auto& [kind, on] : cases) {
    // Every command starts enabled, so those missing from the kind's list have to be greyed by the
    // call and cannot be grey by chance.
    for (int c : fm::calc_commands) winteracter::wmenusetstate(c, 1);
    ini::set_mode_calculation(kind);
    EXPECT_EQ(pg::plot_mode, "calculation");
    EXPECT_EQ(pg::calc_mode, kind);
    for (int c : fm::calc_commands)
      EXPECT_EQ(enabled(c), std::find(on.begin(), on.end(), c) != on.end()) << "kind " << kind << " command " << c;
    EXPECT_TRUE(enabled(40010));  // the two "Save peaks" are never greyed
    EXPECT_TRUE(enabled(40098));
    EXPECT_FALSE(enabled(40125));  // Graph 3D Surface greyed like the other graph commands
  }
  // The "none" state leaves peak detection's and background's "Enable" on.
  ini::set_mode_none();
  // The last kind in the loop was 7, which greyed both commands, so set_mode_none must have
  // switched them on again.
  EXPECT_TRUE(enabled(40096));
  EXPECT_TRUE(enabled(40138));
  EXPECT_FALSE(enabled(40097));
}

TEST_F(TqnInitialize, ResetEmptiesTheStoreAndClosesTheWindows) {
  // Two profiles are added so that the reset is seen in a slot beyond the first.
  add_profile(10, 0.0f, 1.0f, [](int i) { return i; });
  add_profile(10, 0.0f, 1.0f, [](int i) { return i; });
  // From here on each value is moved away from the one expected after the reset. A value already
  // at its default would prove nothing.
  pg::profile_shown(2) = 0;
  pg::prf_loaded = 1;
  pg::prf_slot = 2;
  pg::show_target = 1;
  pg::show_ycalc = 0;
  pg::hklgen_count = 4;
  pg::shift_step_x = 2.0f;
  pg::preferences.qv_show_exclreg = false;
  kit::form hkl, refl;
  // The ids must match the ones passed to wdialogload and find_form below.
  hkl.id = 156;
  hkl.title = "HKL";
  refl.id = 128;
  refl.title = "Reflections";
  winteracter::set_resources({hkl, refl});
  winteracter::wdialogload(156);
  winteracter::wdialogload(128);
  // The dialogs are loaded directly here, so the flags that tell the program they are open have to
  // be set by hand.
  pg::hkl_window_open = pg::refl_window_open = true;
  winteracter::wmenucheck(fm::cmd_view_target, 1);
  winteracter::wstatusbarstring(3, "x = 1");
  // The two calls are checked as a pair; the assertions do not tell which of them resets what.
  ini::init_val();
  ini::set_mode_none();
  EXPECT_EQ(pg::NumProfiles, 0);
  EXPECT_EQ(pg::ProfileBas(1).npts, 0);
  EXPECT_FALSE(pg::ProfileBas(2).x.allocated());
  // ASSERT stops at the first wrong slot, which avoids one failure message for each slot of a
  // large store.
  for (int k = 1; k <= pg::max_profiles; ++k) ASSERT_EQ(pg::profile_shown(k), 1);
  EXPECT_EQ(pg::prf_loaded, 0);
  EXPECT_EQ(pg::prf_slot, 0);
  EXPECT_EQ(pg::show_ycalc, 1);
  EXPECT_EQ(pg::show_target, 0);
  EXPECT_EQ(pg::hklgen_count, 0);
  EXPECT_EQ(pg::shift_step_x, 0.0f);
  EXPECT_TRUE(pg::preferences.qv_show_exclreg);
  EXPECT_FALSE(pg::hkl_window_open);
  EXPECT_FALSE(pg::refl_window_open);
  EXPECT_EQ(kit::find_form(156), nullptr);
  EXPECT_EQ(kit::find_form(128), nullptr);
  // Bit 8 of the entry's state is the check mark that wmenucheck set above.
  EXPECT_EQ(find_entry(kit::find(pg::main_window)->menu, fm::cmd_view_target)->state & 8, 0);
  // Field 3 of wstatusbarstring is index 2 here, since the call counts from 1 and the vector from
  // 0.
  EXPECT_EQ(kit::find(pg::main_window)->status[2].text, "");
  // Four dashes stand for "no x-space yet", the state in which the first file loaded decides the
  // space.
  EXPECT_EQ(pg::xspace, "----");
}

TEST_F(TqnInitialize, ConfigurationOfTheSystemAndTheSettingsFileName) {
  ini::init_configure();
  EXPECT_EQ(pg::os_kind, 4);
  EXPECT_EQ(pg::dir_sep, "/");
  EXPECT_EQ(pg::end_of_line, "\r\n");
  EXPECT_EQ(pg::settings_file_name, "tqgraph036.set");
  EXPECT_EQ(pg::recent_list_name, "tarquil.mlf");
  // The web-site item opens the suite's README wherever the user is.
  EXPECT_EQ(pg::home_page_url, platform::os::data_path("README.md"));
  EXPECT_TRUE(fs::path(pg::home_page_url).is_absolute());
  // A dash marks a free entry of the recent list.
  EXPECT_EQ(pg::recent_files[4], "-");
  EXPECT_EQ(pg::engine_program, "tessicon");
  EXPECT_EQ(pg::viewer_program, "vistrelle");
  EXPECT_EQ(pg::indexing_program, "vantrelix");
  EXPECT_EQ(pg::console_program, "x-terminal-emulator");
  EXPECT_EQ(pg::start_dir, fs::current_path().string());
  // Choosing the system explicitly lets the backslash settings be tested on any host.
  ini::configure_for_os(6);
  EXPECT_EQ(pg::dir_sep, "\\");
  EXPECT_EQ(pg::preferences.text_editor, "notepad.exe");
  // The unknown system shows a message before it stops, so the answer has to be waiting before the
  // call.
  platform::script::install({"ok"});
  EXPECT_THROW(ini::configure_for_os(5), crystlib::program_stop);
  EXPECT_EQ(log_with("\"Fault: Unknown Operating System\"").size(), 1u);
  // Goes back to system 4, because the calls above changed settings held in the shared pg state.
  ini::configure_for_os(4);
}

TEST_F(TqnInitialize, SuiteEnvironmentFromTessivalAndItsWorkingDirectoryFile) {
  const fs::path suite = test_temp_path("plotter_gl_suite");
  fs::create_directories(suite);
  // One row holds the environment to set up and the values expected from it.
  struct env_case {
    std::string tessival;              // "" unset
    std::vector<std::string> dir_file;  // empty: no tessival.dir
    std::string suite_dir, pcr_file;
    int warnings;
  };
  // The path has no trailing separator. The first row adds one and still expects this form, so the
  // code under test must strip it.
  const std::string s = suite.string();
  // The first line of tessival.dir is a folder, the second a file name. A bare name is joined to
  // the folder: "C:\\work\\" and "job.pcr" give "C:\\work\\job.pcr". A name that already holds a
  // separator of either kind is kept as it stands, and without a second line the result is empty.
  const std::vector<env_case> cases = {
      {s + "/", {"C:\\work\\", "job.pcr"}, s, "C:\\work\\job.pcr", 0},
      {s, {"C:\\work\\", "D:\\x\\y.pcr"}, s, "D:\\x\\y.pcr", 0},
      {s, {"/home/user/", "sub/job.pcr"}, s, "sub/job.pcr", 0},
      {s, {"/home/user/"}, s, "", 0},
      {s, {}, s, "", 0},
      // Without TESSIVAL the configuration folder of the one rule (here
      // $TARQUIL) is the suite's folder, with its tessival.dir, and no warning.
      {"", {"/home/user/", "sub/job.pcr"}, s, "sub/job.pcr", 0},
      {"", {}, s, "", 0},
      // A TESSIVAL naming no folder warns and leaves the suite folder blank.
      {s + "/missing", {}, "", "", 1},
  };
  ::setenv("TARQUIL", s.c_str(), 1);
  ini::configure_for_os(4);
  for (const env_case& c : cases) {
    if (c.tessival.empty()) ::unsetenv("TESSIVAL");
    else ::setenv("TESSIVAL", c.tessival.c_str(), 1);
    // Removed in every round, so that a row without the file does not read the one written for the
    // row before.
    fs::remove(suite / "tessival.dir");
    if (!c.dir_file.empty()) {
      std::ofstream out(suite / "tessival.dir");
      for (const std::string& l : c.dir_file) out << l << "\n";
    }
    // An answer is made ready for every row, although only the last one opens the warning box.
    platform::script::install({"ok"});
    pg::preferences.suite_dir.clear();
    // A leftover value shows that an empty pcr_file was cleared by the call and not merely never
    // set.
    pg::pcr_file = "old";
    ini::init_tessivalenv();
    EXPECT_EQ(pg::preferences.suite_dir, c.suite_dir) << c.tessival;
    EXPECT_EQ(pg::pcr_file, c.pcr_file) << c.tessival;
    EXPECT_TRUE(pg::data_file.empty());
    EXPECT_EQ(log_with("message_box \"Warning\" \"Tessival path not found...\"").size(),
              static_cast<size_t>(c.warnings));
  }
  ::unsetenv("TESSIVAL");
  ::unsetenv("TARQUIL");
}

TEST_F(TqnInitialize, DefaultPreferencesRepeatTheColoursAndKeepTheEnvironment) {
  // The first three values describe the user's environment and must survive. The next two are
  // ordinary preferences and must go back to their defaults.
  pg::preferences.text_editor = "my-editor";
  pg::preferences.web_browser = "my-browser";
  pg::preferences.suite_dir = "/opt/suite";
  pg::preferences.use_internal_editor = false;
  pg::preferences.title_multi = "changed";
  ini::preferences_default();
  const auto& st = pg::preferences.profile_style;
  // The style index is (profile - 1) % 12, so profile 13 gives 12 % 12 = 0, the style of profile
  // 1.
  EXPECT_EQ(st[12 % 12].line_colour, kit::rgb(255, 0, 0));  // profile 13 like profile 1
  EXPECT_EQ(st[13 % 12].line_colour, kit::rgb(0, 0, 255));  // profile 14 like profile 2
  EXPECT_EQ(st[11].line_colour, kit::rgb(0, 255, 255));
  EXPECT_EQ(st[4].marker_colour, st[4].line_colour);
  EXPECT_EQ(pg::preferences.text_editor, "my-editor");
  EXPECT_EQ(pg::preferences.web_browser, "my-browser");
  EXPECT_EQ(pg::preferences.suite_dir, "/opt/suite");
  EXPECT_TRUE(pg::preferences.use_internal_editor);
  EXPECT_EQ(pg::preferences.title_multi, "Plot multi file");
  EXPECT_EQ(pg::preferences.contour_level_colour[19], kit::rgb(255, 0, 0));
  EXPECT_EQ(pg::preferences.frame_background, kit::rgb(150, 200, 150));
}

}  // namespace
}  // namespace plotter_gl_test
