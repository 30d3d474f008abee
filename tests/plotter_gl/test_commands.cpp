// The root window's command table through the script backend: the programs
// and documents each number starts (argument vector, folder, waiting), the
// modes and profiles the plot commands leave, the x-space commands, the copy
// of a profile, the silent cancels of the tools, and Run Tessival refused by
// the x-space check.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "crystlib/fortran_format.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "plotter_gl/tarquilgl_main.h"
#include "plotter_gl/tqn_commands.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_mouse.h"
#include "plotter_gl/tqn_tools_dialogs.h"
#include "plotter_gl/tqn_win_root.h"
#include "plotter_gl_fixture.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace cm = tarquilgl::tqn_commands;
namespace td = tarquilgl::tqn_dialogs;
namespace ti = tarquilgl::tqn_initialize;
namespace kit = platform::kit;
namespace gr = tarquilgl::tqn_graphics;

class Commands : public PlotterGl {
 protected:
  fs::path dir, suite, here;
  void SetUp() override {
    PlotterGl::SetUp();
    wi::set_resources(tarquilgl::tarquilgl_main::all_dialogs());
    dir = test_temp_path(std::string("plotter_gl_cmd_") +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    suite = dir / "suite";
    fs::create_directories(suite / "docs");
    here = fs::current_path();
    fs::current_path(dir);
    ti::configure_for_os(4);
    pg::preferences.suite_dir = suite.string();
    pg::preferences.use_internal_editor = false;
    pg::pcr_file.clear();
    pg::home_page_url = "README.md";
    // The suite's programs: executables in the suite directory.
    for (const char* p : {"scrivel", "vistrelle", "fglisk", "gmodarix", "mapelle", "vantrelix"}) {
      std::ofstream(suite / p) << "#!/bin/sh\n";
      ::chmod((suite / p).c_str(), 0755);
    }
    cm::program_ended = false;
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& l : sc::log())
        if (l.rfind("menu", 0) != 0 && l.rfind("toolbar", 0) != 0) std::printf("LOG %s\n", l.c_str());
    td::engine_launcher = nullptr;
    td::uniform_profiles = false;
    fs::current_path(here);
    std::error_code ec;
    fs::remove_all(dir, ec);
    PlotterGl::TearDown();
  }
  // The spawn line of the kit's log for argv started in the folder.
  static std::string spawn_line(const std::vector<std::string>& argv, const std::string& folder, bool wait) {
    std::string l = "spawn " + kit::quote_text(argv[0]) + " args [";
    for (size_t i = 1; i < argv.size(); ++i) l += (i > 1 ? " " : "") + kit::quote_text(argv[i]);
    return l + "] dir " + kit::quote_text(folder) + " wait " + (wait ? "1" : "0");
  }
  std::vector<std::string> spawns() { return log_with("spawn "); }
};

TEST_F(Commands, OneTableOfNumbersWithTheMenuBuiltFromIt) {
  std::set<int> seen;
  for (const cm::command_row& r : cm::command_table()) EXPECT_TRUE(seen.insert(r.number).second) << r.number;
  // Rows without an action stay so; unknown numbers have none.
  for (int n : {40140, 40079, 40080, 40112, 40143, 40153, 40155, 12345}) EXPECT_FALSE(cm::run_command(n)) << n;
  // Every command the display modes set and every tool-bar button has its row.
  for (const auto& r : tarquilgl::tqn_fieldmenu_defs::menu_states) EXPECT_NE(cm::find_command(r.command), nullptr) << r.command;
  for (int bar = 30101; bar <= 30104; ++bar)
    for (int id : tarquilgl::tqn_fieldmenu_defs::toolbar_commands(bar))
      if (id != 0) { EXPECT_NE(cm::find_command(id), nullptr) << id; }
  // The menu bar: the nine menus, the File menu's items in order.
  const auto bar = cm::main_menu();
  std::vector<std::string> names;
  for (const auto& m : bar) names.push_back(m.caption);
  EXPECT_EQ(names, (std::vector<std::string>{"&File", "&Plot", "P&rofiles", "&Options", "&X space", "&Calculations",
                                             "&Ext. Applications", "&Tools", "&Help"}));
  ASSERT_GE(bar[0].submenu.size(), 15u);
  // The Help items without an action are greyed and say why in their help line.
  const auto& help = bar.back().submenu;
  for (int n : {40076, 40079, 40080}) {
    const auto it = std::find_if(help.begin(), help.end(), [n](const kit::menu_entry& e) { return e.id == n; });
    ASSERT_NE(it, help.end()) << n;
    EXPECT_EQ(it->state & 1, 1) << n;
    EXPECT_EQ(it->help.rfind("Not available: ", 0), 0u) << n;
  }
  EXPECT_EQ(bar[0].submenu[1].id, 40016);
  EXPECT_EQ(bar[0].submenu[1].help, "Select a PRF file");
  EXPECT_EQ(bar[0].submenu[9].caption, "1. <Empty>");
  EXPECT_EQ(bar[7].submenu[1].id, 40140);
  EXPECT_EQ(bar[7].submenu[1].state, 1);
  // Save peaks sits under Peak detection in Calculations.
  const auto& calc = bar[5].submenu;
  bool save_peaks = false;
  for (const auto& m : calc)
    if (m.caption == "Peak detection")
      for (const auto& s : m.submenu)
        if (s.caption == "Save peaks") save_peaks = s.submenu.size() == 2 && s.submenu[1].id == 40098;
  EXPECT_TRUE(save_peaks);
}

TEST_F(Commands, ProgramsAndDocumentsAsArgumentVectors) {
  const std::string cwd = platform::os::current_directory();
  const std::string s = suite.string() + "/";
  const std::string job = (dir / "job.pcr").string();
  std::ofstream(dir / "job.pcr") << "t\n";
  std::ofstream(dir / "job.ocf") << "t\n";
  std::ofstream(dir / "job1.tvs") << "t\n";
  const std::string blank = (dir / "my run.pcr").string();
  // The documents of the Help menu in the suite folder's docs/.
  for (const char* d : {"tessicon.txt", "tessicon.pdf", "tessicon.html", "vistrelle.pdf", "news.txt", "news.html"})
    std::ofstream(suite / "docs" / d) << "guide\n";
  struct row {
    const char* what;
    int command;
    std::string pcr;
    std::vector<std::string> answers;
    std::vector<std::string> argv;
    bool wait;
  };
  const std::vector<row> rows = {
      {"Scrivel on the control file", 40117, job, {}, {s + "scrivel", job}, false},
      {"a file with a blank passed whole", 40117, blank, {}, {s + "scrivel", blank}, false},
      {"Scrivel without control file", 40117, "", {}, {s + "scrivel"}, false},
      {"fglisk with its companion", 40129, job, {}, {s + "fglisk", (dir / "job.ocf").string()}, false},
      {"mapelle: companion missing", 40134, job, {}, {s + "mapelle"}, false},
      {"Vistrelle: 1.tvs companion", 40108, job, {}, {s + "vistrelle", (dir / "job1.tvs").string()}, false},
      {"Vistrelle: blank pcr_file", 40108, "", {}, {s + "vistrelle"}, false},
      {"Vistrelle: pcr_file without extension", 40108, (dir / "job").string(), {}, {s + "vistrelle"}, false},
      {"Modarix takes no file", 40142, job, {}, {s + "gmodarix"}, false},
      {"indexing on a chosen file", 40160, "", {"file " + (dir / "a b.vti04").string()},
       {s + "vantrelix", (dir / "a b.vti04").string()}, false},
      {"console", 40128, "", {}, {"x-terminal-emulator"}, false},
      {"explorer", 40132, "", {}, {"xdg-open"}, false},
      {"outside editor on the control file", 40104, blank, {}, {"my editor", "--wait", blank}, false},
      {"outside editor, empty", 40107, "", {}, {"my editor", "--wait"}, false},
      {"user's guide in the editor", 40082, "", {}, {"my editor", "--wait", s + "docs/tessicon.txt"}, false},
      {"manual as PDF", 40085, "", {}, {"xdg-open", s + "docs/tessicon.pdf"}, false},
      {"manual as HTML", 40084, "", {}, {"xdg-open", s + "docs/tessicon.html"}, false},
      {"viewer's guide", 40086, "", {}, {"xdg-open", s + "docs/vistrelle.pdf"}, false},
      {"news in the editor", 40121, "", {}, {"my editor", "--wait", s + "docs/news.txt"}, false},
      {"news as HTML", 40156, "", {}, {"xdg-open", s + "docs/news.html"}, false},
      {"the plotter's news", 40076, "", {}, {"xdg-open", s + "docs/news.html"}, false},
      {"web site", 40130, "", {}, {"xdg-open", "README.md"}, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    pg::pcr_file = r.pcr;
    pg::preferences.text_editor = "\"my editor\" --wait";
    sc::clear_log();
    sc::add_answers(r.answers);
    EXPECT_TRUE(cm::run_command(r.command));
    EXPECT_EQ(spawns(), (std::vector<std::string>{spawn_line(r.argv, cwd, r.wait)}));
    EXPECT_EQ(sc::answers_left(), 0u);
    EXPECT_TRUE(log_with("Error Message").empty());
  }
  // A guide missing from the suite folder is taken from the suite's run-time
  // data (for this test program, the source tree's docs/); one found in
  // neither is a message that names it, and nothing starts.
  fs::remove(suite / "docs" / "tessicon.html");
  sc::clear_log();
  cm::run_command(40084);
  EXPECT_EQ(spawns(), (std::vector<std::string>{spawn_line({"xdg-open", platform::os::data_path("docs/tessicon.html")},
                                                           cwd, false)}));
  EXPECT_FALSE(platform::os::data_path("docs/tessicon.html").empty());
  fs::remove(suite / "docs" / "tessicon.pdf");
  sc::clear_log();
  sc::add_answers({"ok"});
  cm::run_command(40085);
  EXPECT_TRUE(spawns().empty());
  EXPECT_FALSE(log_with("The document docs/tessicon.pdf is not installed").empty());
  // The cancelled file dialog of 40160 starts nothing.
  sc::clear_log();
  sc::add_answers({"cancel"});
  cm::run_command(40160);
  EXPECT_TRUE(spawns().empty());
  // A suite program that is nowhere is started by its name.
  fs::remove(suite / "vistrelle");
  pg::pcr_file = job;
  sc::clear_log();
  cm::run_command(40108);
  EXPECT_EQ(spawns(), (std::vector<std::string>{spawn_line({"vistrelle", (dir / "job1.tvs").string()}, cwd, false)}));
  // The programs outside the suite, when they are nowhere: modarix and
  // fourier (on a scratch PATH) run in the terminal emulator in place of
  // gmodarix and mapelle, with the same file; fglisk is said to be outside
  // the suite, with where it is looked for.
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  for (const char* p : {"modarix", "fourier", "term"}) {
    std::ofstream(bin / p) << "#!/bin/sh\n";
    ::chmod((bin / p).c_str(), 0755);
  }
  std::ofstream(dir / "job.inp") << "t\n";
  const std::string old_path = platform::os::get_env("PATH");
  ::setenv("PATH", bin.c_str(), 1);
  ::setenv("TERMINAL", "term", 1);
  for (const char* p : {"gmodarix", "mapelle", "fglisk"}) fs::remove(suite / p);
  pg::pcr_file = job;
  struct outside_row {
    int command;
    std::vector<std::string> argv;  // empty: the error box
  };
  const outside_row outside[] = {
      {40142, {"term", "-e", (bin / "modarix").string()}},
      {40134, {"term", "-e", (bin / "fourier").string(), (dir / "job.inp").string()}},
      {40129, {}},
  };
  for (const outside_row& r : outside) {
    SCOPED_TRACE(r.command);
    sc::clear_log();
    if (r.argv.empty()) sc::add_answers({"ok"});
    cm::run_command(r.command);
    if (r.argv.empty()) {
      EXPECT_TRUE(spawns().empty());
      EXPECT_EQ(log_with("\"Error Message\" \"The program fglisk is not part of the Tessival suite. It is looked for "
                         "in the suite directory (Path Tessival in the preferences)")
                    .size(),
                1u);
    } else {
      EXPECT_EQ(spawns(), (std::vector<std::string>{spawn_line(r.argv, cwd, false)}));
    }
    EXPECT_EQ(sc::answers_left(), 0u);
  }
  ::setenv("PATH", old_path.c_str(), 1);
  ::unsetenv("TERMINAL");
  // A program text left blank is an error box.
  pg::console_program.clear();
  sc::clear_log();
  sc::add_answers({"ok"});
  cm::run_command(40128);
  EXPECT_TRUE(spawns().empty());
  EXPECT_EQ(log_with("\"Error Message\" \"No program is set for this command\"").size(), 1u);
}

TEST_F(Commands, IndexingAfterTheVantrelPeaksFileAboutAndReset) {
  add_profile(50, 10.0f, 0.1f, [](int i) { return 100 + i; });
  gr::plot_remake();
  pg::peak_count = 2;
  pg::peak_points[0] = {11.0f, 120.0f, 0.1f};
  pg::peak_points[1] = {13.0f, 140.0f, 0.1f};
  const fs::path out = dir / "my peaks.vti04";
  // The peaks file written, the question answered Yes: the indexing program
  // on the written file, waited for.
  sc::clear_log();
  sc::add_answers({"ok", "file " + out.string(), "yes"});
  cm::run_command(40098);
  EXPECT_TRUE(fs::exists(out));
  EXPECT_EQ(log_with("message_box \"Running VANTREL04\" \"Do you want to run VANTREL04?\" style 276 -> 6").size(), 1u);
  EXPECT_EQ(spawns(), (std::vector<std::string>{spawn_line({(suite / "vantrelix").string(), out.string()},
                                                           platform::os::current_directory(), true)}));
  // No starts nothing.
  sc::clear_log();
  sc::add_answers({"ok", "file " + out.string(), "yes", "no"});  // the overwrite question, then No
  cm::run_command(40098);
  EXPECT_TRUE(spawns().empty());
  EXPECT_EQ(sc::answers_left(), 0u);

  // About: the drawn icon in its picture field, removed afterwards.
  pg::program_name = "tarquilgl";
  pg::program_version = "Version: 0.36b";
  pg::program_date = "February - 2006";
  sc::clear_log();
  sc::add_answers({"ok"});
  cm::run_command(40018);
  const auto picture = log_with("picture 103 1288 ");
  ASSERT_EQ(picture.size(), 1u);
  const std::string icon = picture[0].substr(picture[0].find('"') + 1, picture[0].rfind('"') - picture[0].find('"') - 1);
  EXPECT_NE(icon.find("2001"), std::string::npos);
  EXPECT_FALSE(fs::exists(icon));
  EXPECT_EQ(log_with("dialog 103 closed -> 1").size(), 1u);

  // Reset: the store emptied, mode "none", the start screen.
  cm::run_command(40019);
  EXPECT_EQ(pg::NumProfiles, 0);
  EXPECT_EQ(pg::plot_mode, "none");
  EXPECT_TRUE(has_text(window_list(), "tarquilgl"));
}

TEST_F(Commands, SplittingProgramTextsAndCompanions) {
  EXPECT_EQ(cm::program_words("  \"C:/My Tools/ed.exe\"  -n  \"two words\" "),
            (std::vector<std::string>{"C:/My Tools/ed.exe", "-n", "two words"}));
  EXPECT_EQ(cm::program_words("ed \"\""), (std::vector<std::string>{"ed", ""}));
  EXPECT_TRUE(cm::program_words("   ").empty());
  // A point in a folder name is no extension; ; and $() stay plain text.
  fs::create_directories(dir / "v1.2");
  std::ofstream(dir / "v1.2" / "job;$(x).inp") << "t\n";
  pg::pcr_file = (dir / "v1.2" / "job").string();
  EXPECT_EQ(cm::companion_file(".inp"), "");
  pg::pcr_file = (dir / "v1.2" / "job;$(x).pcr").string();
  EXPECT_EQ(cm::companion_file(".inp"), (dir / "v1.2" / "job;$(x).inp").string());
  EXPECT_EQ(cm::command_with_file({"p"}, "  "), (std::vector<std::string>{"p"}));
}

TEST_F(Commands, PlotCommandsModesAndViewAngles) {
  for (int k = 0; k < 12; ++k) add_profile(50, 10.0f, 0.1f, [k](int i) { return 100 + k + (i % 7); });
  gr::plot_remake();
  ASSERT_EQ(pg::plot_mode, "multi");
  pg::view_rotation = 45.0f;
  pg::view_elevation = 5.0f;
  cm::run_command(40028);
  EXPECT_EQ(pg::plot_mode, "graph3d");
  EXPECT_EQ(pg::view_rotation, 0.0f);
  EXPECT_EQ(pg::view_elevation, 22.0f);
  EXPECT_EQ(log_with("status " + std::to_string(pg::main_window) + " 3 \" Rotation :     0.00\"").size(), 1u);
  EXPECT_EQ(log_with("status " + std::to_string(pg::main_window) + " 4 \" Elevation :    22.00\"").size(), 1u);
  pg::view_rotation = 90.0f;
  cm::run_command(40125);
  EXPECT_EQ(pg::plot_mode, "graph3dsurf");
  EXPECT_EQ(pg::view_rotation, 0.0f);
  cm::run_command(40027);
  EXPECT_EQ(pg::plot_mode, "multi");
  pg::contour_first = 1;
  pg::contour_last = pg::NumProfiles;
  cm::run_command(40031);
  EXPECT_EQ(pg::plot_mode, "graph2dcontour");
  // The model view after the z matrix: its menu replaces the root menu
  // until its Exit, then the mode is back.
  sc::add_answers({"menu 40041"});
  cm::run_command(40022);
  EXPECT_GE(pg::zmatrix_x.size(), 10u);
  EXPECT_EQ(pg::plot_mode, "graph2dcontour");
  // Too few profiles for the z matrix: its message after "ERROR: ", mode kept.
  ti::init_val();
  for (int k = 0; k < 2; ++k) add_profile(50, 10.0f, 0.1f, [](int i) { return i; });
  gr::plot_remake();
  sc::clear_log();
  sc::add_answers({"ok"});
  cm::run_command(40125);
  EXPECT_EQ(pg::plot_mode, "multi");
  EXPECT_EQ(log_with("\"Error Message\" \"ERROR: ").size(), 1u);
  // Navigation: all left keeps the width, contract widens by 5 % each side.
  pg::xplot_min = 12.0f;
  pg::xplot_max = 13.0f;
  cm::run_command(40133);
  EXPECT_FLOAT_EQ(pg::xplot_min, pg::xdata_min);
  EXPECT_FLOAT_EQ(pg::xplot_max - pg::xplot_min, 1.0f);
  cm::run_command(40136);
  EXPECT_FLOAT_EQ(pg::xplot_max - pg::xplot_min, 1.1f);
}

TEST_F(Commands, CopyProfileTakesSlotOneAndItsFileName) {
  add_profile(10, 1.0f, 1.0f, [](int i) { return i; });
  add_profile(10, 1.0f, 1.0f, [](int i) { return 2 * i; });
  pg::ProfileAdd(1).filename = "first.dat";
  pg::ProfileBas(1).title = "the title of slot one";
  pg::profile_shown(1) = 0;
  cm::run_command(40102);
  ASSERT_EQ(pg::NumProfiles, 3);
  EXPECT_EQ(pg::ProfileBas(3).title, "Copy of first.dat");
  EXPECT_EQ(pg::ProfileAdd(3).source_kind, "COPY");
  EXPECT_EQ(pg::ProfileBas(3).y(10), 10.0f);
  // A long file name: the title keeps 80 characters.
  pg::ProfileAdd(1).filename = std::string(100, 'f');
  cm::run_command(40102);
  EXPECT_EQ(pg::ProfileBas(4).title.size(), 80u);
  // With 2000 profiles nothing changes but the message.
  pg::NumProfiles = pg::max_profiles;
  sc::clear_log();
  sc::add_answers({"ok"});
  cm::run_command(40102);
  EXPECT_EQ(pg::NumProfiles, pg::max_profiles);
  EXPECT_EQ(log_with("\"Error Message\" \"The maximum number of profiles has been attained!\"").size(), 1u);
  pg::NumProfiles = 4;
}

TEST_F(Commands, XSpaceCommandsWithMixedVariables) {
  add_profile(20, 10.0f, 1.0f, [](int i) { return i; });
  pg::ProfileBas(1).lambda1 = pg::ProfileBas(1).lambda2 = 1.54f;
  gr::plot_remake();
  pg::xspace_mixed = 1;
  for (int c : {40042, 40043}) {
    sc::clear_log();
    sc::add_answers({"ok"});
    cm::run_command(c);
    EXPECT_EQ(log_with("\"Error Message\" \"Profiles with diferent scat_var were loaded.\rUnable to converter "
                       "xspace to scar_var of origin.\"")
                  .size(),
              1u);
    EXPECT_EQ(pg::xspace, "2theta");
  }
  // d-space has no such check.
  pg::xspace_mixed = 1;
  sc::clear_log();
  cm::run_command(40017);
  EXPECT_EQ(pg::xspace, "d-space");
  EXPECT_TRUE(log_with("scat_var").empty());
  pg::xspace_mixed = 0;
  cm::run_command(40042);
  EXPECT_EQ(pg::xspace, "2theta");
  EXPECT_NEAR(pg::ProfileBas(1).x(1), 10.0f, 1e-2);
}

TEST_F(Commands, CancelledToolsAreSilent) {
  for (int k = 0; k < 3; ++k) {
    add_profile(200, 10.0f, 0.1f, [k](int i) { return 100 + 50 * (i % 40 == 0) + k; });
    pg::ProfileBas(k + 1).monitor = 1000.0f;
  }
  td::uniform_profiles = true;
  gr::plot_remake();
  for (int c : {40141, 40026, 40100, 40101}) {
    SCOPED_TRACE(c);
    sc::clear_log();
    sc::add_answers({"cancel"});
    cm::run_command(c);
    EXPECT_TRUE(log_with("Error Message").empty());
    EXPECT_EQ(pg::NumProfiles, 3);
  }
  ti::set_mode_single();
  for (int c : {40092, 40159}) {
    SCOPED_TRACE(c);
    sc::clear_log();
    sc::add_answers({"cancel"});
    cm::run_command(c);
    EXPECT_TRUE(log_with("Error Message").empty());
  }
}

TEST_F(Commands, CalculationModesAndTheirSwitches) {
  add_profile(50, 10.0f, 0.1f, [](int i) { return i; });
  gr::plot_remake();
  cm::run_command(40096);
  EXPECT_EQ(pg::plot_mode, "calculation");
  EXPECT_EQ(pg::calc_mode, 2);
  cm::run_command(40093);
  EXPECT_EQ(tarquilgl::tqn_mousebehavior::peak_insert, 1);
  EXPECT_EQ(tarquilgl::tqn_mousebehavior::peak_delete, 0);
  cm::run_command(40094);
  EXPECT_EQ(tarquilgl::tqn_mousebehavior::peak_insert, 0);
  EXPECT_EQ(tarquilgl::tqn_mousebehavior::peak_delete, 1);
  pg::peak_count = 3;
  cm::run_command(40147);
  EXPECT_EQ(pg::peak_count, 0);
  cm::run_command(40097);
  EXPECT_EQ(pg::plot_mode, "single");
  EXPECT_EQ(pg::calc_mode, 0);
  cm::run_command(40138);
  EXPECT_EQ(pg::calc_mode, 3);
  cm::run_command(40139);
  EXPECT_EQ(pg::plot_mode, "single");
  cm::run_command(40105);
  EXPECT_EQ(pg::mouse_mode, 1);
  cm::run_command(40113);
  EXPECT_EQ(pg::mouse_mode, 0);
  cm::run_command(40110);
  EXPECT_EQ(pg::mouse_mode, 2);
}

TEST_F(Commands, RunTessivalRefusedByTheXSpaceCheckLeavesModeNone) {
  add_profile(10, 1.0f, 1.0f, [](int i) { return i; });
  const fs::path pcr = dir / "job.pcr";
  std::ofstream(pcr) << "t\n";
  std::ofstream(dir / "job.dat") << "t\n";
  pg::engine_program = "tessicon";
  pg::preferences.suite_dir.clear();
  td::engine_launcher = [](const std::vector<std::string>&, const std::string& d) {
    namespace ff = crystlib::fortran_format;
    std::ofstream o(fs::path(d) / "job.prf");
    o << "Title job\n"
      << ff::write("(i3,i7,5f12.5,i5)", {1, 2, 1.54f, 1.54f, 0.0f, 0.0f, 0.0f, 0}) << "\n"
      << ff::write("(17i5)", {0, 0, 0}) << "\n"
      << " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
    const std::string t = "\t";
    for (int i = 0; i < 2; ++i) o << ff::write("(f12.4,4(a,f8.2))", {10.0f + i, t, 100.0f, t, 90.0f, t, 0.0f, t, 0.0f}) << "\n";
    // The x space the check meets is one it does not know.
    pg::xspace = "unknown";
    return 0;
  };
  sc::clear_log();
  sc::add_answers({"file " + pcr.string(), "ok"});
  cm::run_command(40135);
  EXPECT_EQ(pg::plot_mode, "none");
  EXPECT_EQ(pg::prf_loaded, 0);
  EXPECT_EQ(log_with("\"Error Message\" \"Tarquil in unknown X-space\"").size(), 1u);
  EXPECT_EQ(sc::answers_left(), 0u);
}

}  // namespace
}  // namespace plotter_gl_test
