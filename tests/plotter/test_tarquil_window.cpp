// tarquil's main window through the script backend: the start without
// argument (menus, tool bar, status bar, introduction picture and banner
// against a golden log), the control hook over every identifier, the
// availability rules for each kind of loaded data, the log and the quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "plotter/tqr_write_files.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_set.h"
#include "tarquil_start.h"

namespace tp = tarquil::tarquil_params;
namespace mw = tarquil::main_window;
namespace kit = platform::kit;
namespace fs = std::filesystem;

namespace {

// A settings file that changes the window, the colours of the empty window,
// turns the log and the help files on and names two user programs (one of
// exactly 16 characters) and one web link; no user file kinds.
const std::vector<std::string> settings_lines = {
    "[MAIN WINDOW POSITION AND SIZE]",
    "0.2 0.1 0.6 0.7",
    "[LOG FILE]",
    "yes",
    "[HELP FILES]",
    "yes",
    "[BACKGROUND SCREEN]",
    "screen color : 65280",
    "text color   : 128",
    "plot color   : 16777215",
    "frame color  : 0",
    "[RUN PROGRAMS]",
    "ABCDEFGHIJKLMNOP = /usr/bin/true ! Sixteen characters in its name",
    "SHORT = /usr/bin/false ! A short name",
    "",
    "[WEB SITES]",
    "Crystal site = https://example.org ! crystal site of the tests",
    "",
};

class TarquilWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test_temp_path(std::string("tqw_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "data");
    ::setenv("TARQUIL", dir.c_str(), 1);
    ::unsetenv("TESSIVAL");
    platform::os::set_test_clock(platform::os::date_time{2026, 3, 7, 9, 5, 4, 0});
    reset_tarquil_modules();
  }
  void TearDown() override {
    stop();
    mw::menu_bar.clear();
    platform::os::set_test_clock(std::nullopt);
    ::unsetenv("TARQUIL");
    fs::remove_all(dir);
  }
  // The start-up of the main program without argument; the window is built
  // as for a command-line file, so that the test drives its messages.
  void start(const std::vector<std::string>& settings = settings_lines) {
    write_lines(dir / "tarquil.set", settings);
    start_tarquil((dir / "data").string() + "/");
  }
  // Ends the kit and releases the store, so that a test can start again.
  void stop() { stop_tarquil(); }
  kit::window& main() { return *kit::find(tp::main_window); }
  // Runs a script of events and answers on the open window.
  void run(const std::vector<std::string>& script) {
    platform::script::add_answers(script);
    realwin::process_messages();
    EXPECT_EQ(platform::script::answers_left(), 0u);
  }
  std::vector<std::string> log_file() { return read_lines(dir / "tarquil.log"); }
  fs::path dir;
};

void dump_menu(const std::vector<kit::menu_entry>& menu, int depth, std::vector<std::string>& out) {
  for (const auto& m : menu) {
    std::string l(static_cast<std::size_t>(2 * depth), ' ');
    if (m.state & realwin::MENU_SEPARATOR) {
      out.push_back(l + "----");
      continue;
    }
    l += kit::quote_text(m.caption) + " help " + kit::quote_text(m.help);
    l += m.submenu.empty() ? " id " + std::to_string(m.id) : std::string(" submenu");
    out.push_back(l + " state " + std::to_string(m.state));
    dump_menu(m.submenu, depth + 1, out);
  }
}

std::vector<std::string> dump_toolbar(const std::vector<kit::toolbar_button>& bar) {
  std::vector<std::string> out;
  int n = 0;
  for (const auto& b : bar) {
    std::string l = "button " + std::to_string(++n);
    if (b.style == realwin::TOOLBAR_SEPARATOR) l += " separator";
    else l += " " + kit::quote_text(b.bitmap) + " " + std::to_string(b.picture) + " id " + std::to_string(b.id);
    out.push_back(l + " state " + std::to_string(b.state) + (b.tooltip.empty() ? "" : " " + kit::quote_text(b.tooltip)));
  }
  return out;
}

// Every item of a menu tree (the submenus by caption).
void all_items(const std::vector<kit::menu_entry>& menu, std::vector<const kit::menu_entry*>& out) {
  for (const auto& m : menu) {
    if (m.state & realwin::MENU_SEPARATOR) continue;
    out.push_back(&m);
    all_items(m.submenu, out);
  }
}

int count_shown(const std::vector<kit::toolbar_button>& bar, bool separators) {
  int n = 0;
  for (const auto& b : bar)
    if ((b.style == realwin::TOOLBAR_SEPARATOR) == separators && b.state == realwin::TOOLBAR_ENABLED) ++n;
  return n;
}

}  // namespace

// The start without argument: the kit's log (window, introduction picture in
// the colours of the settings, status bar), the menus, the powder tool bar
// and the log file with its banner first.
TEST_F(TarquilWindow, StartWithoutArgumentMatchesItsGoldenLog) {
  start();
  std::vector<std::string> lines = platform::script::log();
  lines.push_back("background " + std::to_string(main().background));
  dump_menu(main().menu, 0, lines);
  for (const auto& l : dump_toolbar(main().toolbar)) lines.push_back(l);
  for (const auto& l : log_file()) lines.push_back("log|" + l);
  expect_golden(lines, "tarquil_start.log");

  EXPECT_EQ(main().menu.size(), 11u);
  EXPECT_EQ(main().background, realwin::rgb(0, 255, 0));
  // The powder tool bar: 48 records, 23 buttons and 8 separators shown.
  EXPECT_EQ(main().toolbar.size(), 48u);
  EXPECT_EQ(count_shown(main().toolbar, false), 23);
  EXPECT_EQ(count_shown(main().toolbar, true), 8);
  // The single-crystal tool bar: 19 records, every one shown.
  std::vector<int> ids;
  for (const auto& b : mw::single_crystal_toolbar) {
    ids.push_back(b.style == realwin::TOOLBAR_SEPARATOR ? 0 : b.id);
    EXPECT_EQ(b.state, realwin::TOOLBAR_ENABLED);
  }
  EXPECT_EQ(ids, (std::vector<int>{101, 117, 0, 118, 0, 201, 202, 208, 209, 0, 611, 0, 2013, 2014, 0, 91, 92, 115, 16385}));
  EXPECT_EQ(mw::single_crystal_toolbar[10].tooltip, "Profile peaks fitting");
  EXPECT_EQ(mw::single_crystal_toolbar[15].bitmap, "DOS");
  EXPECT_EQ(mw::nb_status_in_status_bar, 6);
  // Every bitmap of both tool bars and the icon are the program's own 16 x 16 pictures.
  for (const auto* bar : {&mw::powder_toolbar, &mw::single_crystal_toolbar})
    for (const auto& b : *bar) {
      if (b.style == realwin::TOOLBAR_SEPARATOR || b.bitmap == "std") continue;
      const kit::picture* p = kit::find_picture(kit::picture_handle(b.bitmap));
      ASSERT_NE(p, nullptr) << b.bitmap;
      EXPECT_EQ(p->pixels.size(), 256u) << b.bitmap;
    }
  EXPECT_EQ(kit::find_picture(main().icon)->pixels.size(), 256u);
  // The banner is the first text of the log.
  const auto log = log_file();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[2], "        ******************************************");
}

// The menu entries that the settings fill.
TEST_F(TarquilWindow, EntriesFromTheSettings) {
  start();
  // Help files on: "Help Files (ON/OFF)" starts checked.
  EXPECT_EQ(realwin::menu_item_state(1121), realwin::MENU_CHECKED);
  std::vector<const kit::menu_entry*> items;
  all_items(main().menu, items);
  auto by_id = [&](int id) -> const kit::menu_entry* {
    for (auto* m : items)
      if (m->submenu.empty() && m->id == id) return m;
    return nullptr;
  };
  // Four user file kinds, none in the settings: four empty entries between
  // "*.&SAT file" and the separator, sending 937, 938, 939 and 9310.
  const kit::menu_entry* edit = nullptr;
  for (auto* m : items)
    if (m->caption == "Edit a file") edit = m;
  ASSERT_NE(edit, nullptr);
  ASSERT_GE(edit->submenu.size(), 12u);
  EXPECT_EQ(edit->submenu[6].caption, "*.&SAT file");
  const int kinds[] = {937, 938, 939, 9310};
  for (int k = 0; k < 4; ++k) {
    const kit::menu_entry& e = edit->submenu[static_cast<std::size_t>(7 + k)];
    EXPECT_EQ(e.caption, "");
    EXPECT_EQ(e.help, "Edit ");
    EXPECT_EQ(e.id, kinds[k]);
    // A kind without a pattern edits nothing.
    run({"menu " + std::to_string(kinds[k])});
  }
  EXPECT_TRUE(edit->submenu[11].state & realwin::MENU_SEPARATOR);
  // User programs: a 16-character name in full, a shorter one without
  // trailing blanks; twelve entries whatever the settings name.
  ASSERT_NE(by_id(9901), nullptr);
  EXPECT_EQ(by_id(9901)->caption, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(by_id(9901)->help, "Sixteen characters in its name");
  EXPECT_EQ(by_id(9902)->caption, "SHORT");
  ASSERT_NE(by_id(9912), nullptr);
  EXPECT_EQ(by_id(9912)->caption, "");
  // Web links: five entries.
  EXPECT_EQ(by_id(1281)->caption, "Crystal site");
  EXPECT_EQ(by_id(1281)->help, "Link to the crystal site of the tests");
  ASSERT_NE(by_id(1285), nullptr);
  EXPECT_EQ(by_id(1285)->help, "Link to the ");
  // The engine's name in the help text and the tool tip.
  const std::string run_engine = "Run " + crystlib::rtrim(tp::Tessival) + " Rietveld program";
  EXPECT_EQ(by_id(94)->help, run_engine);
  EXPECT_EQ(main().toolbar[28].tooltip, run_engine);
}

// The hook over identifiers 1 to 20000: the 239 handled ones reach their
// branch, the kit's own (bit 16384) go back to the kit, every other one gives
// the "default" box.
TEST_F(TarquilWindow, ControlHookOverEveryIdentifier) {
  start();
  struct range {
    int first, last;
    const char* branch;
  };
  // The hook's table, gaps spelled out.
  const range handled[] = {
      {101, 103, "file_open"},     {105, 111, "file_open"},     {1041, 1044, "file_open"},
      {112, 112, "file_save"},     {115, 118, "file_save"},     {1131, 1134, "file_save"},
      {1141, 1142, "file_save"},   {1191, 1193, "file_save"},   {201, 204, "plot"},
      {206, 214, "plot"},          {2051, 2055, "plot"},        {2001, 2017, "toolbar"},
      {2020, 2020, "toolbar"},     {2031, 2033, "toolbar"},     {302, 308, "options"},
      {3011, 3013, "options"},     {3081, 3084, "options"},     {401, 408, "points"},
      {410, 412, "points"},        {4091, 4095, "points"},      {501, 511, "x_space"},
      {601, 605, "calculation"},   {607, 620, "calculation"},   {6061, 6062, "calculation"},
      {701, 705, "rietveld_text"}, {800, 806, "rietveld_text"}, {809, 809, "rietveld_text"},
      {8071, 8076, "rietveld_text"}, {8081, 8087, "rietveld_text"}, {91, 99, "external"},
      {910, 922, "external"},      {931, 939, "external"},      {9310, 9313, "external"},
      {9901, 9912, "external"},    {1001, 1004, "tools_help"},  {1101, 1125, "tools_help"},
      {1127, 1129, "tools_help"},  {1281, 1285, "tools_help"},
  };
  auto expected_branch = [&](int id) -> std::string {
    for (const range& r : handled)
      if (id >= r.first && id <= r.last) return r.branch;
    return "";
  };
  int branches = 0, defaults = 0, kit_own = 0;
  for (int id = 1; id <= 20000; ++id) {
    const std::string want = expected_branch(id);
    // Every branch is built: its routing is checked here, not run (each
    // has its own tests).
    if (!want.empty()) {
      ++branches;
      EXPECT_EQ(mw::command_branch(id), want) << id;
      continue;
    }
    const bool own = (id & 16384) != 0;
    if (!own) platform::script::add_answers({"ok"});
    const int r = mw::rw_control(id, tp::main_window);
    ASSERT_EQ(platform::script::answers_left(), 0u) << id;
    if (own) {
      ++kit_own;
      EXPECT_EQ(r, 0) << id;
    } else {
      ++defaults;
      EXPECT_EQ(r, 1) << id;
    }
  }
  EXPECT_EQ(branches, 239);
  EXPECT_EQ(kit_own, 20000 - 16384 + 1);
  EXPECT_EQ(defaults, 20000 - 239 - kit_own);
  for (int gap : {100, 104, 113, 114, 205, 409, 606, 807, 808, 923, 930, 1126, 1130, 1135, 1140, 2018, 2019, 8077, 8080})
    EXPECT_EQ(mw::command_branch(gap), "") << gap;
}

// The default box and its two log lines, with logging on only.
TEST_F(TarquilWindow, DefaultBranchLogsOnlyWithLoggingOn) {
  for (bool logging : {true, false}) {
    start();
    tp::log_file = logging;
    const std::size_t before = log_file().size();
    platform::script::clear_log();
    for (int id : {205, 409, 606}) {
      platform::script::add_answers({"ok"});
      EXPECT_EQ(mw::rw_control(id, tp::main_window), 1);
    }
    int boxes = 0;
    for (const auto& l : platform::script::log())
      if (l == "message_box \"default\" \"Command not yet implemented\" style 0 -> 1") ++boxes;
    EXPECT_EQ(boxes, 3);
    const auto after = log_file();
    if (logging) {
      ASSERT_EQ(after.size(), before + 6);
      EXPECT_EQ(after[before], " => WARNING: Command not yet implemented !");
      EXPECT_EQ(after[before + 1], " ");
    } else {
      EXPECT_EQ(after.size(), before);
    }
    stop();
  }
}

// Exit (16385) goes back to the kit, which closes the main window through
// the close procedure: the quit question, no "not yet implemented" box.
TEST_F(TarquilWindow, ExitReachesTheQuitQuestionThroughTheKit) {
  start();
  platform::script::clear_log();
  run({"menu 16385", "no"});
  ASSERT_TRUE(realwin::window_exists(tp::main_window));
  run({"menu 16385", "yes"});
  EXPECT_FALSE(realwin::window_exists(tp::main_window));
  const std::vector<std::string> want = {
      "command 16385", "close 1",
      "message_box \"Tarquil\" \"Do you really want to quit Tarquil?\" style 36 -> 7",
      "command 16385", "close 1",
      "message_box \"Tarquil\" \"Do you really want to quit Tarquil?\" style 36 -> 6"};
  const auto& log = platform::script::log();
  ASSERT_GE(log.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(log[i], want[i]);
  for (const auto& l : log) EXPECT_EQ(l.find("not yet implemented"), std::string::npos) << l;
}

// The quit: No changes and logs nothing; Yes writes tarquil.dir (one line
// without a data file, three with one, the format in I4), removes the two
// scratch files only, and offers to save pending background points.
TEST_F(TarquilWindow, QuitCases) {
  start();
  const fs::path tdir = dir / "tarquil.dir";
  fs::remove(tdir);
  const auto log_before = log_file();
  platform::script::add_answers({"no"});
  EXPECT_EQ(mw::shutdown_check(tp::main_window), 0);
  EXPECT_EQ(tp::click_on_ok, 0);
  EXPECT_EQ(log_file(), log_before);
  EXPECT_FALSE(fs::exists(tdir));

  // Yes without a data file: one line.
  for (const char* f : {"bragg.hkl", "info.hkl", "bragg.hkl.keep"}) write_lines(dir / "data" / f, {"1 0 0"});
  platform::script::add_answers({"yes"});
  EXPECT_EQ(mw::shutdown_check(tp::main_window), 1);
  EXPECT_EQ(read_lines(tdir), std::vector<std::string>{(dir / "data").string() + "/"});
  EXPECT_FALSE(fs::exists(dir / "data" / "bragg.hkl"));
  EXPECT_FALSE(fs::exists(dir / "data" / "info.hkl"));
  EXPECT_TRUE(fs::exists(dir / "data" / "bragg.hkl.keep"));
  const auto log = log_file();
  ASSERT_GE(log.size(), log_before.size() + 4);
  EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
            (std::vector<std::string>{" ", " > Quit Tarquil", "  Date: 07/03/2026     Time: 09:05:04", " "}));

  // Yes with a data file opened: three lines, the folder of the file first.
  tp::scroll_name.selected = (dir / "other" / "sample.dat").string();
  tp::Num_file_format = 12;
  tp::Npat = 1;
  platform::script::add_answers({"yes"});
  EXPECT_EQ(mw::shutdown_check(tp::main_window), 1);
  EXPECT_TRUE(fs::exists(dir / "last.tgf"));  // a pattern: the last plot is saved
  tp::Npat = 0;
  EXPECT_EQ(read_lines(tdir),
            (std::vector<std::string>{(dir / "other").string() + "/", "sample.dat", "  12"}));
  // ... and it reads back to the same folder, file and format.
  tp::data_directory.clear();
  tp::scroll_name.selected.clear();
  tarquil::settings::read_tarquil_set_suite(0, false);
  EXPECT_EQ(tp::data_directory, (dir / "other").string() + "/");
  EXPECT_EQ(tp::scroll_name.selected, "sample.dat");
  EXPECT_EQ(tp::Num_file_format, 12);
  // A folder and a file name of more than 132 characters read back whole.
  const fs::path deep = dir / std::string(140, 'd');
  const std::string long_name = std::string(140, 's') + ".dat";
  tp::scroll_name.selected = (deep / long_name).string();
  tp::Npat = 1;
  platform::script::add_answers({"yes"});
  EXPECT_EQ(mw::shutdown_check(tp::main_window), 1);
  tp::Npat = 0;
  tp::data_directory.clear();
  tp::scroll_name.selected.clear();
  tarquil::settings::read_tarquil_set_suite(0, false);
  EXPECT_EQ(tp::data_directory, deep.string() + "/");
  EXPECT_EQ(tp::scroll_name.selected, long_name);

  // Background points and selected points: their saves are offered first.
  tp::BG_num = 3;
  tp::selected_points_number = 2;
  tarquil::tqr_fout::background_points_pending = tarquil::tqr_fout::selected_points_pending = true;
  platform::script::clear_log();
  platform::script::add_answers({"yes", "no", "no"});
  EXPECT_EQ(mw::shutdown_check(tp::main_window), 1);
  EXPECT_EQ(platform::script::answers_left(), 0u);
  int boxes = 0;
  for (const auto& l : platform::script::log())
    if (l.find("Save background points ?") != std::string::npos || l.find("Save selected points ?") != std::string::npos)
      ++boxes;
  EXPECT_EQ(boxes, 2);
  tarquil::tqr_fout::background_points_pending = tarquil::tqr_fout::selected_points_pending = false;
  // Another window closes without the question.
  platform::script::add_answers({});
  tp::BG_num = tp::selected_points_number = 0;
  EXPECT_EQ(mw::shutdown_check(tp::main_window + 100), 1);
}

// The log: a ">" text is preceded by an empty line in the file and the
// window, a blank text is one empty line, and the file is reopened for every
// line (never held open).
TEST_F(TarquilWindow, LogFileAndWindow) {
  start();
  fs::remove(dir / "tarquil.log");
  tp::log_file_window = 0;
  platform::script::clear_log();
  mw::write_log_file("> Open a data file:");
  mw::write_log_file("   ");
  mw::write_log_file("plain text   ");
  EXPECT_EQ(read_lines(dir / "tarquil.log"),
            (std::vector<std::string>{" ", " > Open a data file:", " ", " plain text"}));
  const kit::window* w = kit::find(tp::log_file_window);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title, "Log file:");
  EXPECT_EQ(w->lines, (std::vector<std::string>{" ", "> Open a data file:", " ", "plain text"}));
  EXPECT_NEAR(w->left, 0.55, 1e-9);
  EXPECT_NEAR(w->top, 0.05, 1e-9);
  EXPECT_NEAR(w->width, 0.40, 1e-9);
  EXPECT_NEAR(w->height, 0.35, 1e-9);
  // Removed between two lines: the next line starts a new file.
  fs::remove(dir / "tarquil.log");
  mw::write_log_file("again");
  EXPECT_EQ(read_lines(dir / "tarquil.log"), std::vector<std::string>{" again"});
  // A log window the user closed is opened again by the next line.
  realwin::destroy_window(tp::log_file_window);
  mw::write_log_file("after close");
  EXPECT_TRUE(realwin::window_exists(tp::log_file_window));
}

// The main program: a file that cannot be read gives the reader's box and
// then the empty window; a readable one is shown in the window the reader's
// start builds, and closing it ends the program without a second window.
TEST_F(TarquilWindow, MainProgramWithAndWithoutAReadableFile) {
  write_lines(dir / "tarquil.set", settings_lines);
  const fs::path data = dir / "data" / "scan.dat";
  fs::copy_file(fs::path(TEST_DATA_DIR) / "plotter" / "code0.dat", data);
  struct row {
    std::vector<std::string> arguments;
    std::vector<std::string> answers;
    const char* first_box;  // the box shown before the window, or ""
    bool command_line;
  };
  const std::vector<row> rows = {
      {{}, {"menu 16385", "yes"}, "", false},
      {{(dir / "data" / "none.dat").string()}, {"ok", "menu 16385", "yes"}, "WARNING:", false},
      {{data.string(), "2"}, {"menu 16385", "yes"}, "", true},
  };
  for (const row& r : rows) {
    reset_tarquil_modules();
    platform::script::install(r.answers);
    EXPECT_EQ(mw::tarquil_main(r.arguments), 0);
    EXPECT_EQ(platform::script::answers_left(), 0u);
    const auto& log = platform::script::log();
    int windows = 0;
    std::size_t first_window = log.size(), first_box = log.size();
    for (std::size_t i = 0; i < log.size(); ++i) {
      if (log[i].find(" create main ") != std::string::npos) {
        ++windows;
        first_window = std::min(first_window, i);
      }
      if (log[i].rfind("message_box \"" + std::string(r.first_box) + "\"", 0) == 0) first_box = std::min(first_box, i);
    }
    EXPECT_EQ(windows, 1) << r.arguments.size();
    if (*r.first_box) {
      EXPECT_LT(first_box, first_window);
    }
    EXPECT_EQ(tp::run_Tarquil_by_command_line, r.command_line);
    // A shown file is drawn into the main window.
    if (r.command_line) {
      EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("draw ", 0) == 0; }),
                log.end());
    }
    EXPECT_FALSE(realwin::window_exists(tp::main_window));
    stop();
  }
}

// "Help Files (ON/OFF)": two commands bring back the first state and its
// check mark, with logging on or off.
TEST_F(TarquilWindow, HelpFilesSwitchTogglesItsCheckMark) {
  start();
  for (bool logging : {true, false}) {
    tp::log_file = logging;
    const bool first = tp::help_files;
    EXPECT_EQ((realwin::menu_item_state(1121) & realwin::MENU_CHECKED) != 0, first);
    run({"menu 1121"});
    EXPECT_EQ(tp::help_files, !first);
    EXPECT_EQ((realwin::menu_item_state(1121) & realwin::MENU_CHECKED) != 0, !first);
    run({"menu 1121"});
    EXPECT_EQ(tp::help_files, first);
    EXPECT_EQ((realwin::menu_item_state(1121) & realwin::MENU_CHECKED) != 0, first);
  }
  tp::log_file = false;
}

// Before any data is loaded the grayed items cannot be chosen (nor the items
// of the grayed submenu "Save &as ..."); the items the tables leave enabled
// can, and so can a grayed item's command from a shown tool-bar button
// (Focus and Zoom); Profile fitting, whose button starts hidden, cannot.
TEST_F(TarquilWindow, GrayedItemsCannotBeChosenBeforeData) {
  start();
  for (int id : {108, 109, 111, 112, 1131, 1141, 1191, 203, 2051, 302, 3011, 401, 4091, 4095, 501, 601, 611, 6061, 701, 803,
                 8071}) {
    platform::script::clear_log();
    run({"menu " + std::to_string(id)});
    EXPECT_EQ(platform::script::log().front(), "command " + std::to_string(id) + " refused: grayed");
  }
  // The File and Plot commands that can be chosen run (their own tests follow them further).
  struct chosen {
    int id;
    std::vector<std::string> answers;
  };
  for (const chosen& c : {chosen{101, {"cancel"}}, chosen{1044, {"cancel"}}, chosen{110, {"cancel"}},
                          chosen{115, {}}, chosen{201, {"ok"}}}) {
    platform::script::clear_log();
    std::vector<std::string> script = {"menu " + std::to_string(c.id)};
    script.insert(script.end(), c.answers.begin(), c.answers.end());
    run(script);
    EXPECT_EQ(platform::script::log().front(), "command " + std::to_string(c.id)) << c.id;
  }
  // The fits from a peaks file, External, Tools and Help items are enabled
  // from the start.
  for (const chosen& c : {chosen{613, {"cancel"}}, chosen{937, {}}, chosen{1121, {}}, chosen{1121, {}},
                          chosen{1129, {"ok"}}}) {
    platform::script::clear_log();
    std::vector<std::string> script = {"menu " + std::to_string(c.id)};
    script.insert(script.end(), c.answers.begin(), c.answers.end());
    run(script);
    EXPECT_EQ(platform::script::log().front(), "command " + std::to_string(c.id)) << c.id;
  }
}
