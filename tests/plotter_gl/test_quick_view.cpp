// The quick view's model: the scan of a folder of 60 profile files, the
// "Attention" text, the page label, the rubber-band zoom and the display
// modes that allow the copy into the main window.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine_prf.h"
#include "plotter_gl/tqn_commands.h"
#include "plotter_gl/tqn_quick_view.h"
#include "plotter_gl/tqn_win_root.h"
#include "plotter_gl_fixture.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace qv = tarquilgl::tqn_win_qvprf;

class QuickView : public PlotterGl {
 protected:
  void SetUp() override {
    PlotterGl::SetUp();
    dir = test_temp_path(std::string("plotter_gl_qv_") +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
    PlotterGl::TearDown();
  }
  fs::path dir;
};

TEST_F(QuickView, ScanListsTheFirstFiftyAndNamesTheUnreadable) {
  const fs::path good = fs::path(TEST_DATA_DIR) / "engine" / "outputs" / "si_refined.prf";
  // Written in reverse name order: the listing order must not matter.
  for (int i = 59; i >= 0; --i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%02d.prf", i);
    if (i == 3 || i == 10 || i == 55) {
      std::ofstream(dir / name) << "not a profile file\n";
    } else {
      fs::copy_file(good, dir / name);
    }
  }
  std::ofstream(dir / "notes.txt") << "x\n";
  std::vector<std::string> files, bad;
  int total = 0;
  qv::scan_directory(dir.string(), files, bad, total);
  EXPECT_EQ(total, 60);
  ASSERT_EQ(files.size(), 48u);
  EXPECT_EQ(files.front(), "p00.prf");
  EXPECT_EQ(files.back(), "p49.prf");
  EXPECT_EQ(bad, (std::vector<std::string>{(dir / "p03.prf").string(), (dir / "p10.prf").string()}));
  const std::string t = qv::attention_text(bad);
  // The names in turn, the text cut at 250 characters (as a deep temporary folder makes it).
  EXPECT_EQ(t, ("\rUnkown format files:\r" + bad[0] + "\r" + bad[1]).substr(0, 250));
  EXPECT_LE(qv::attention_text(std::vector<std::string>(30, bad[0])).size(), 250u);

  // One readable file.
  fs::path one = dir / "one";
  fs::create_directories(one);
  fs::copy_file(good, one / "only.prf");
  qv::scan_directory(one.string(), files, bad, total);
  EXPECT_EQ(files, (std::vector<std::string>{"only.prf"}));
  EXPECT_TRUE(bad.empty());
  EXPECT_EQ(qv::page_label(1, 1), "( 1 / 1 )");
  EXPECT_EQ(qv::page_label(12, 48), "( 12 / 48 )");
}

TEST_F(QuickView, ZoomAndCopyRules) {
  const std::array<float, 4> shown{10.0f, 20.0f, -5.0f, 100.0f};
  EXPECT_EQ(qv::zoom_range(12.0f, 50.0f, 12.015f, 10.0f, shown), shown);
  EXPECT_EQ(qv::zoom_range(15.0f, 50.0f, 12.0f, 10.0f, shown), (std::array<float, 4>{12.0f, 15.0f, 10.0f, 50.0f}));
  pg::typebas p;
  p.xmin = 5.0f, p.xmax = 50.0f, p.ymin = 100.0f, p.ymax = 600.0f;
  EXPECT_EQ(qv::full_range(p), (std::array<float, 4>{5.0f, 50.0f, 0.0f, 625.0f}));
  for (const char* m : {"single", "multi", "none"}) EXPECT_TRUE(qv::copy_allowed(m)) << m;
  for (const char* m : {"graph2dcontour", "graph3d", "graph3dsurf", "calculation"}) EXPECT_FALSE(qv::copy_allowed(m)) << m;
}

// "Quick View PRF" of the File menu reaches the window through the root
// window's dispatch; its item is greyed while the window is open.
TEST_F(QuickView, FileMenuItemOpensTheWindowAndIsGreyedWhileOpen) {
  namespace kit = platform::kit;
  namespace wr = tarquilgl::tqn_win_root;
  wi::set_resources(qv::quick_view_dialogs());
  qv::qv = qv::qv_state{};
  pg::quickview_active = 0;
  kit::find(pg::main_window)->menu = tarquilgl::tqn_commands::main_menu();
  auto item = []() -> const kit::menu_entry* {
    for (const kit::menu_entry& e : kit::find(pg::main_window)->menu.at(0).submenu)
      if (e.id == qv::cmd_quick_view) return &e;
    return nullptr;
  };
  ASSERT_NE(item(), nullptr);
  EXPECT_EQ(item()->caption, "Quick View PRF");
  EXPECT_EQ(item()->state & 1, 0);
  wr::register_root_handlers();
  auto menu_select = [](int window, int command) {
    pg::event_kind = wi::MenuSelect;
    pg::event_msg = {};
    pg::event_msg.win = window;
    pg::event_msg.value1 = command;
    wr::dispatch_event();
  };
  menu_select(pg::main_window, qv::cmd_quick_view);
  EXPECT_EQ(pg::quickview_active, 1);
  ASSERT_NE(kit::find(pg::qvprf_window_id), nullptr);
  EXPECT_EQ(kit::find(pg::qvprf_window_id)->title, qv::qv_window_title);
  EXPECT_EQ(item()->state & 1, 1);
  menu_select(pg::qvprf_window_id, qv::cmd_qv_close);
  EXPECT_EQ(pg::quickview_active, 0);
  EXPECT_EQ(item()->state & 1, 0);
  pg::unregister_window_handler(wr::root_window_key);
  pg::unregister_window_handler(pg::refl_dialog);
}

// The child window driven through its handler, as the main loop hands it the
// messages of its window.
class QuickViewWindow : public QuickView {
 protected:
  void SetUp() override {
    QuickView::SetUp();
    wi::set_resources(qv::quick_view_dialogs());
    qv::qv = qv::qv_state{};
    pg::quickview_active = 0;
    qv::quickview_prf();
  }
  void TearDown() override {
    if (pg::quickview_active) qv::qv_close(false);
    QuickView::TearDown();
  }
  static void event(int kind, int value1 = 0, int x = 0, int y = 0) {
    pg::event_kind = kind;
    pg::event_msg = {};
    pg::event_msg.win = pg::qvprf_window_id;
    pg::event_msg.value1 = value1;
    pg::event_msg.x = x;
    pg::event_msg.y = y;
    pg::window_handlers.at(qv::qv_window_key)();
  }
  static void command(int id) { event(wi::MenuSelect, id); }
  // Chooses the folder through the directory chooser.
  // then answers the message boxes that follow with these lines.
  static void choose(const fs::path& folder, const std::vector<std::string>& then = {}) {
    platform::script::add_answers({"file " + folder.string()});
    platform::script::add_answers(then);
    command(qv::cmd_qv_directory);
  }
  static std::string status(int part) {
    const platform::kit::window* w = platform::kit::find(pg::qvprf_window_id);
    return w && static_cast<int>(w->status.size()) >= part ? w->status[static_cast<size_t>(part - 1)].text : "?";
  }
  static void pixel_size(int& w, int& h) {
    platform::kit::client_size(*platform::kit::find(pg::qvprf_window_id), w, h);
  }
  // Copies si_refined.prf n times into the folder as a.prf, b.prf, ...
  void fill(int n) {
    const fs::path good = fs::path(TEST_DATA_DIR) / "engine" / "outputs" / "si_refined.prf";
    for (int i = 0; i < n; ++i) fs::copy_file(good, dir / (std::string(1, static_cast<char>('a' + i)) + ".prf"));
  }
};

TEST_F(QuickViewWindow, OpensRegisteredAndClosesUnregistered) {
  EXPECT_EQ(pg::quickview_active, 1);
  ASSERT_EQ(pg::window_handlers.count(qv::qv_window_key), 1u);
  const platform::kit::window* w = platform::kit::find(pg::qvprf_window_id);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title, qv::qv_window_title);
  EXPECT_EQ(w->status.size(), 2u);
  EXPECT_FALSE(qv::qvw.previous_on || qv::qvw.next_on || qv::qvw.copy_on);
  EXPECT_NE(pg::qvprf_bitmap, 0);
  command(qv::cmd_qv_close);
  EXPECT_EQ(pg::quickview_active, 0);
  EXPECT_EQ(pg::window_handlers.count(qv::qv_window_key), 0u);
  EXPECT_EQ(platform::kit::find(pg::qvprf_window_id), nullptr);
}

TEST_F(QuickViewWindow, OneFileLeavesPreviousAndNextOff) {
  fill(1);
  choose(dir);
  EXPECT_TRUE(qv::qvw.loaded);
  EXPECT_FALSE(qv::qvw.previous_on);
  EXPECT_FALSE(qv::qvw.next_on);
  EXPECT_TRUE(qv::qvw.copy_on);
  EXPECT_EQ(status(2), "( 1 / 1 )");
  EXPECT_EQ(status(1), (dir / "a.prf").string());
  EXPECT_EQ(qv::qv.view, qv::qv.full);
  EXPECT_LT(qv::qv.full[0], qv::qv.full[1]);
  // Next is off: the command changes nothing.
  command(qv::cmd_qv_next);
  EXPECT_EQ(qv::qv.index, 1);
  EXPECT_EQ(platform::script::answers_left(), 0u);
}

// The engine's profile files, in the compact and the column layouts: the
// view draws the observed, the calculated and the difference curve, each in
// its colour, besides the frame and the scales.
TEST_F(QuickViewWindow, DrawsTheCurvesOfTheEnginesProfileFiles) {
  pg::preferences_type& p = pg::preferences;
  const int observed = 0x102030, calculated = 0x405060, difference = 0x708090;
  p.profile_style[0].line_colour = observed;
  p.profile_style[0].line_style = 0;
  p.ycalc_colour = calculated;
  p.ycalc_line_style = 0;
  p.ydiff_colour = difference;
  p.ydiff_line_style = 0;
  for (int prf : {1, 3, -3}) {
    SCOPED_TRACE("Prf " + std::to_string(prf));
    const fs::path run = dir / ("run" + std::to_string(prf));
    const fs::path file = engine_sic_zn_prf(run, prf);
    ASSERT_FALSE(file.empty());
    const fs::path shown = dir / ("shown" + std::to_string(prf));
    fs::create_directories(shown);
    fs::copy_file(file, shown / "sic_zn.prf");
    choose(shown);
    ASSERT_TRUE(qv::qvw.loaded);
    const std::vector<drawn> list = read_list(platform::kit::find(pg::qvprf_window_id)->drawing);
    for (int colour : {observed, calculated, difference})
      EXPECT_FALSE(of_kind(list, platform::kit::op::line, colour).empty()) << std::hex << colour;
  }
}

TEST_F(QuickViewWindow, PagesThroughTheFiles) {
  fill(3);
  choose(dir);
  EXPECT_TRUE(qv::qvw.next_on);
  command(qv::cmd_qv_next);
  EXPECT_EQ(status(2), "( 2 / 3 )");
  EXPECT_TRUE(qv::qvw.previous_on && qv::qvw.next_on);
  command(qv::cmd_qv_next);
  EXPECT_EQ(status(2), "( 3 / 3 )");
  EXPECT_TRUE(qv::qvw.previous_on);
  EXPECT_FALSE(qv::qvw.next_on);
  command(qv::cmd_qv_previous);
  EXPECT_EQ(qv::qv.index, 2);
}

TEST_F(QuickViewWindow, FolderMessages) {
  // No profile file at all.
  choose(dir, {"ok"});
  EXPECT_FALSE(log_with("No PRF file in the selected directory").empty());
  EXPECT_FALSE(qv::qvw.loaded);
  // Only unreadable ones: the "Attention" box names them, then the error.
  std::ofstream(dir / "bad.prf") << "not a profile file\n";
  choose(dir, {"ok", "ok"});
  EXPECT_FALSE(log_with("\"Attention\"").empty());
  EXPECT_FALSE(log_with("No valid PRF file in the selected directory").empty());
  EXPECT_FALSE(qv::qvw.loaded || qv::qvw.copy_on);
  // A cancelled chooser changes nothing.
  platform::script::add_answers({"cancel"});
  command(qv::cmd_qv_directory);
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_EQ(pg::NumProfiles, 0);
}

TEST_F(QuickViewWindow, RubberBandZoomsOnlyWideDrags) {
  fill(1);
  choose(dir);
  int w = 0, h = 0;
  pixel_size(w, h);
  const std::array<float, 4> full = qv::qv.full;
  // A drag with no width in x: no zoom.
  event(wi::MouseButDown, 1, w * 4 / 10, h / 2);
  event(wi::MouseMove, 0, w * 4 / 10, h * 6 / 10);
  event(wi::MouseButUp, 1, w * 4 / 10, h * 6 / 10);
  EXPECT_EQ(qv::qv.view, full);
  EXPECT_FALSE(qv::qvw.band);
  // A wide drag, from right to left: the sorted rectangle.
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(qv::qv_data_position(w * 6 / 10, h * 3 / 10, x1, y1));
  ASSERT_TRUE(qv::qv_data_position(w * 3 / 10, h * 7 / 10, x2, y2));
  event(wi::MouseButDown, 1, w * 6 / 10, h * 3 / 10);
  event(wi::MouseMove, 0, w * 5 / 10, h / 2);
  EXPECT_TRUE(qv::qvw.band);
  EXPECT_EQ(status(1).rfind("X= ", 0), 0u);
  event(wi::MouseButUp, 1, w * 3 / 10, h * 7 / 10);
  EXPECT_EQ(qv::qv.view, (std::array<float, 4>{x2, x1, y2, y1}));
  // Outside the frame the read-out is blank; the right button shows all.
  event(wi::MouseMove, 0, 1, 1);
  EXPECT_EQ(status(1), " ");
  event(wi::MouseButDown, 2, w / 2, h / 2);
  EXPECT_EQ(qv::qv.view, full);
  // A view of counts in the tens of billions: the read-out keeps the digits
  // that its F12.1 field cannot hold.
  qv::qv.view = {full[0], full[1], 4.0e10f, 9.0e10f};
  event(wi::MouseMove, 0, w / 2, h / 2);
  ASSERT_EQ(status(2).rfind("Y= ", 0), 0u) << status(2);
  EXPECT_EQ(status(2).find('*'), std::string::npos) << status(2);
  EXPECT_NEAR(std::stod(status(2).substr(3)), 6.5e10, 1.0e10);
}

TEST_F(QuickViewWindow, CopyIntoTheMainStore) {
  fill(1);
  choose(dir);
  // Refused in a 3-D mode: the store stays empty.
  pg::plot_mode = "graph3d";
  platform::script::add_answers({"ok"});
  command(qv::cmd_qv_copy);
  EXPECT_FALSE(log_with("Unable to add profile to main").empty());
  EXPECT_EQ(pg::NumProfiles, 0);
  // The first copy goes into a new slot without a question.
  pg::plot_mode = "none";
  command(qv::cmd_qv_copy);
  ASSERT_EQ(pg::NumProfiles, 1);
  EXPECT_EQ(pg::prf_loaded, 1);
  EXPECT_EQ(pg::prf_slot, 1);
  EXPECT_EQ(pg::ProfileBas(1).npts, qv::qv.profile.npts);
  EXPECT_TRUE(log_with("Do you want overwrite").empty());
  // A second copy asks before overwriting: "no" keeps the slot, "yes" replaces it.
  pg::ProfileBas(1).title = "edited";
  platform::script::add_answers({"no"});
  command(qv::cmd_qv_copy);
  EXPECT_EQ(log_with("Do you want overwrite this profile?").size(), 1u);
  EXPECT_EQ(pg::ProfileBas(1).title, "edited");
  platform::script::add_answers({"yes"});
  command(qv::cmd_qv_copy);
  EXPECT_EQ(pg::NumProfiles, 1);
  EXPECT_EQ(pg::ProfileBas(1).title, qv::qv.profile.title);
  EXPECT_EQ(platform::script::answers_left(), 0u);
}

}  // namespace
}  // namespace plotter_gl_test
