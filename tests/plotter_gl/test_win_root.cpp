// The main program's start-up through the script backend (its log against a
// golden log, the settings file found in the current directory before the
// suite's, no settings file, an unreadable one), and the dispatch of events
// by window: the root window's close request, events of unknown windows,
// the clipboard and the editor windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/winteracter/io_messages_kit.h"
#include "draw_list.h"
#include "platform/os/os.h"
#include "platform/script/script.h"
#include "platform/winteracter/winteracter.h"
#include "plotter_gl/tarquilgl_main.h"
#include "plotter_gl/tqn_commands.h"
#include "plotter_gl/tqn_initialize.h"
#include "plotter_gl/tqn_io_files.h"
#include "plotter_gl/tqn_param_global.h"
#include "plotter_gl/tqn_win_root.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace pg = tarquilgl::tqn_param_global;
namespace tm = tarquilgl::tarquilgl_main;
namespace wr = tarquilgl::tqn_win_root;
namespace cm = tarquilgl::tqn_commands;
namespace io = tarquilgl::tqn_io_files;
namespace wi = winteracter;
namespace sc = platform::script;
namespace fs = std::filesystem;

class StartUp : public ::testing::Test {
 protected:
  fs::path dir, work, suite, config, here;
  void SetUp() override {
    dir = test_temp_path(std::string("plotter_gl_start_") +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    work = dir / "work";
    suite = dir / "suite";
    config = dir / "config";
    for (const fs::path& p : {work, suite, config}) fs::create_directories(p);
    here = fs::current_path();
    fs::current_path(work);
    ::setenv("TESSIVAL", suite.c_str(), 1);
    ::setenv("TARQUIL", config.c_str(), 1);
    pg::preferences = {};
    pg::window_handlers.clear();
    cm::program_ended = false;
    wi::reset_session();
    pg::plot_bitmap = 0;
  }
  void TearDown() override {
    fs::current_path(here);
    ::unsetenv("TESSIVAL");
    ::unsetenv("TARQUIL");
    crystlib::io_messages::forms = {};
    pg::window_handlers.clear();
    wr::editor_window_id = 0;
    sc::uninstall();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void start(const std::vector<std::string>& answers = {}) {
    sc::install(answers);
    pg::preferences = {};
    tm::start_up();
  }
  // A settings file of the current preferences, title_single set to title.
  void write_settings(const fs::path& file, const std::string& title) {
    pg::preferences.title_single = title;
    std::ofstream out(file);
    for (const std::string& l : io::settings_lines()) out << l << "\n";
    pg::preferences = {};
  }
  static std::vector<std::string> log_with(std::string_view text) {
    std::vector<std::string> r;
    for (const std::string& l : sc::log())
      if (l.find(text) != std::string::npos) r.push_back(l);
    return r;
  }
  void event(int kind, int window, int value1 = 0) {
    pg::event_kind = kind;
    pg::event_msg = {};
    pg::event_msg.win = window;
    pg::event_msg.value1 = value1;
    wr::dispatch_event();
  }
};

std::string settings_name() { return "tqgraph036.set"; }

TEST_F(StartUp, GoldenLogOfTheStartWithoutSettingsFile) {
  start({});
  // The log, then the texts of the start screen in the main window.
  std::ostringstream got;
  for (const std::string& l : sc::log()) got << l << "\n";
  for (const drawn& d : read_list(platform::kit::find(pg::main_window)->drawing))
    if (d.kind == platform::kit::op::text) got << "text " << d.colour << " " << d.text << "\n";
  const fs::path golden = fs::path(TEST_DATA_DIR) / "plotter_gl" / "tarquilgl_startup.log";
  std::ifstream in(golden);
  const std::string want((std::istreambuf_iterator<char>(in)), {});
  // TARQUILGL_GOLDEN_OUT=<file> keeps this run's log there for review.
  if (const char* keep = std::getenv("TARQUILGL_GOLDEN_OUT")) std::ofstream(keep) << got.str();
  EXPECT_EQ(got.str(), want);

  const platform::kit::window* w = platform::kit::find(pg::main_window);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title, "tarquilgl Version: 0.36b");
  ASSERT_EQ(w->status.size(), 5u);
  // 4500, 1500, 1500, 1500 and the rest.
  EXPECT_NEAR(w->status[0].portion, 3 * w->status[1].portion, 1e-9);
  EXPECT_NEAR(w->status[1].portion, w->status[2].portion, 1e-9);
  EXPECT_NEAR(w->status[3].portion, w->status[2].portion, 1e-9);
  double sum = 0;
  for (const auto& s : w->status) sum += s.portion;
  EXPECT_NEAR(sum, 1.0, 1e-9);
  EXPECT_EQ(pg::plot_mode, "none");
  EXPECT_EQ(pg::NumProfiles, 0);
  EXPECT_EQ(sc::answers_left(), 0u);
  // No box for a missing settings file: the defaults are written as the
  // suite's settings file, read back at the next start, and the status bar
  // says so.
  EXPECT_TRUE(log_with("message_box").empty());
  const fs::path written = suite / settings_name();
  EXPECT_TRUE(fs::exists(written));
  EXPECT_EQ(w->status[0].text, " Default preferences written: " + settings_name());
  pg::preferences_type defaults = pg::preferences;
  tarquilgl::tqn_initialize::preferences_default();
  EXPECT_TRUE(defaults == pg::preferences);
  // The next start reads them: nothing written, nothing said.
  fs::last_write_time(written, fs::file_time_type::clock::now() - std::chrono::hours(1));
  const auto stamp = fs::last_write_time(written);
  sc::uninstall();
  start({});
  EXPECT_TRUE(log_with("message_box").empty());
  EXPECT_EQ(fs::last_write_time(written), stamp);
  EXPECT_TRUE(defaults == pg::preferences);
  EXPECT_NE(platform::kit::find(pg::main_window)->status[0].text.find("none"), 0u);
}

TEST_F(StartUp, AStartAfterAnotherSessionsBarsSetsOnlyTheButtonsOfItsOwnWindow) {
  // A session that showed the tool bar of the plot's tools (drag and normal
  // cursor are buttons only), then a new session in the same process: its
  // window has none of those buttons, and no state call may look for them
  // (each looked-for button was an error of the kit).
  start({});
  tarquilgl::tqn_initialize::set_mode_single();
  const platform::kit::window* first = platform::kit::find(pg::main_window);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(std::any_of(first->toolbar.begin(), first->toolbar.end(),
                          [](const platform::kit::toolbar_button& b) { return b.id == 40105; }));
  sc::uninstall();
  wi::reset_session();
  pg::window_handlers.clear();
  start({});
  EXPECT_TRUE(log_with("error").empty()) << log_with("error").front();
  // Still set where its bar is shown.
  sc::clear_log();
  tarquilgl::tqn_initialize::set_mode_single();
  tarquilgl::tqn_initialize::set_mode_calculation(0);
  EXPECT_TRUE(log_with("error").empty());
  EXPECT_FALSE(log_with("toolbar 40105 state").empty());
}

TEST_F(StartUp, SettingsFileOfTheCurrentDirectoryBeforeTheSuites) {
  write_settings(work / settings_name(), "LOCAL");
  write_settings(suite / settings_name(), "SUITE");
  start({});
  EXPECT_EQ(pg::preferences.title_single, "LOCAL");
  EXPECT_TRUE(log_with("Loading preferences file").empty());

  fs::remove(work / settings_name());
  sc::uninstall();
  start({});
  EXPECT_EQ(pg::preferences.title_single, "SUITE");

  // Without TESSIVAL the suite directory is the configuration directory
  // ($TARQUIL here), without a warning.
  ::unsetenv("TESSIVAL");
  fs::remove(suite / settings_name());
  write_settings(config / settings_name(), "CONFIG");
  sc::uninstall();
  start({});
  EXPECT_EQ(pg::preferences.title_single, "CONFIG");
  EXPECT_TRUE(log_with("Tessival path not found...").empty());
}

TEST_F(StartUp, UnreadableSettingsFileGivesDefaultsAndKeepsTheEditor) {
  pg::preferences.text_editor = "myeditor --wait";
  pg::preferences.title_single = "HALF READ";
  pg::preferences.title_size = 33;
  std::vector<std::string> lines = io::settings_lines();
  pg::preferences = {};
  // The file breaks off after its first groups.
  ASSERT_GT(lines.size(), 12u);
  lines.resize(lines.size() / 2);
  {
    std::ofstream out(work / settings_name());
    for (const std::string& l : lines) out << l << "\n";
  }
  start({"ok"});  // the box of the broken file
  const auto box = log_with("message_box \"Loading preferences file\" \"ERROR: loading preferences file.\r");
  ASSERT_EQ(box.size(), 1u);
  EXPECT_NE(box[0].find("\rDefault preferences will be used\" style 64"), std::string::npos);
  EXPECT_EQ(pg::preferences.text_editor, "myeditor --wait");
  pg::preferences_type got = pg::preferences;
  tarquilgl::tqn_initialize::preferences_default();
  EXPECT_TRUE(got == pg::preferences);
  EXPECT_NE(got.title_single, "HALF READ");
  EXPECT_NE(got.title_size, 33);
}

TEST_F(StartUp, CloseRequestAnsweredNoKeepsRunningAndTheRecentListUnsaved) {
  start({});
  pg::recent_files[0] = "/data/a.dat";
  const fs::path list = suite / "tarquil.mlf";  // the configuration folder: $TESSIVAL
  sc::add_answers({"no"});
  event(wi::CloseRequest, pg::main_window);
  EXPECT_FALSE(cm::program_ended);
  EXPECT_FALSE(fs::exists(list));
  EXPECT_EQ(log_with("message_box \"Exit\" \"Are you sure?\" style 292 -> 7").size(), 1u);
  // The Exit command asks the same; Yes saves the list and ends.
  sc::add_answers({"yes"});
  event(wi::MenuSelect, pg::main_window, 40005);
  EXPECT_TRUE(cm::program_ended);
  std::ifstream in(list);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "/data/a.dat");
}

TEST_F(StartUp, EventsOfOtherWindowsAndOtherKindsDoNothing) {
  start({});
  sc::clear_log();
  pg::xplot_min = 1.0f;
  // Reset, Exit and a close request sent to windows without a handler.
  for (int window : {999, 40, 41, 157, 0}) {
    event(wi::MenuSelect, window, 40019);
    event(wi::MenuSelect, window, 40005);
    event(wi::CloseRequest, window);
  }
  // Key presses and mouse events of the root window in mode "none".
  event(wi::KeyDown, pg::main_window, 'a');
  event(wi::MouseButDown, pg::main_window, 1);
  event(wi::MenuSelect, pg::main_window, 40140);  // a row without action
  EXPECT_TRUE(sc::log().empty());
  EXPECT_FALSE(cm::program_ended);
}

TEST_F(StartUp, ClipboardAndEditorWindows) {
  start({});
  // The clipboard as the reflection search opens it.
  pg::refl_window_open = true;
  wi::wdialogload(pg::refl_dialog);
  wi::wdialogputstring(1264, "(1 1 1)");
  wi::wdialogshow(200, 100, 0, wi::Modeless);
  event(wi::PushButtonMsg, pg::refl_dialog, 1266);
  std::string text;
  wi::wdialogselect(pg::refl_dialog);
  wi::wdialoggetstring(1264, text);
  EXPECT_EQ(text, " ");
  EXPECT_TRUE(pg::refl_window_open);
  event(wi::PushButtonMsg, pg::refl_dialog, 1267);
  EXPECT_FALSE(pg::refl_window_open);
  EXPECT_EQ(platform::kit::find_form(pg::refl_dialog), nullptr);
  // Opened again, then closed by its close box (Cancel): it can open once more.
  pg::refl_window_open = true;
  wi::wdialogload(pg::refl_dialog);
  wi::wdialogshow(200, 100, 0, wi::Modeless);
  event(wi::PushButtonMsg, pg::refl_dialog, wi::IDCANCEL);
  EXPECT_FALSE(pg::refl_window_open);
  EXPECT_EQ(platform::kit::find_form(pg::refl_dialog), nullptr);

  // The internal editor on the control file; its close request closes it.
  const fs::path pcr = work / "job.pcr";
  std::ofstream(pcr) << "title\nline 2\n";
  pg::pcr_file = pcr.string();
  pg::preferences.use_internal_editor = true;
  event(wi::MenuSelect, pg::main_window, 40104);
  ASSERT_NE(wr::editor_window_id, 0);
  const int editor = wr::editor_window_id;
  EXPECT_EQ(platform::kit::find(editor)->title, "Tarquil text editor");
  EXPECT_EQ(log_with("edit_file " + std::to_string(editor) + " \"" + pcr.string() + "\" lines 2").size(), 1u);
  event(wi::PushButtonMsg, editor, 1);  // not its Cancel
  EXPECT_NE(platform::kit::find(editor), nullptr);
  event(wi::CloseRequest, editor);
  EXPECT_EQ(platform::kit::find(editor), nullptr);
  EXPECT_EQ(wr::editor_window_id, 0);
  // The empty editor of 40107, closed by its Cancel button.
  event(wi::MenuSelect, pg::main_window, 40107);
  ASSERT_NE(wr::editor_window_id, 0);
  const int second = wr::editor_window_id;
  event(wi::PushButtonMsg, second, 2);
  EXPECT_EQ(platform::kit::find(second), nullptr);
}

TEST_F(StartUp, StartToolBarShowsPicturesAndTips) {
  start({});
  const platform::kit::window* w = platform::kit::find(pg::main_window);
  ASSERT_NE(w, nullptr);
  std::map<int, const platform::kit::toolbar_button*> by_id;
  for (const auto& b : w->toolbar) {
    if (b.style == 1) continue;
    by_id[b.id] = &b;
    if (b.bitmap == "std") continue;
    const platform::kit::picture* p = platform::kit::find_picture(platform::kit::picture_handle(b.bitmap));
    EXPECT_EQ(p->pixels.size(), 256u) << b.id << " " << b.bitmap;
  }
  ASSERT_EQ(by_id.size(), 22u);
  EXPECT_EQ(by_id[40014]->tooltip, "Open pattern file (*.dat)");
  EXPECT_EQ(by_id[40104]->tooltip, "Edit a PCR file");
  EXPECT_EQ(by_id[40160]->tooltip, "Run Vantrel-2004");
  EXPECT_EQ(by_id[40160]->bitmap, "vantrel");
  EXPECT_EQ(by_id[40122]->bitmap, "std");
  EXPECT_EQ(by_id[40122]->picture, 15);
}

}  // namespace
}  // namespace plotter_gl_test
