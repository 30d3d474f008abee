// The External applications, Tools and Help commands of the older plotter
// through the control hook: the log line of each command, the argument
// vector and folder of what it starts (a recorder under the programs'
// names), the guides, the settings window, the help-files switch and About.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "platform/kit/kit.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_commands.h"
#include "plotter/tqr_main_window.h"
#include "tqr_launch_fixture.h"

namespace ln = tarquil::launch;
namespace fs = std::filesystem;
namespace mw = tarquil::main_window;
namespace cm = tarquil::commands;
using launch_test::Launch;
using launch_test::run;

namespace {

class ExternalCommands : public Launch {
 protected:
  void SetUp() override {
    Launch::SetUp();
    old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The recorders come first on PATH: bare names start them.
    ::setenv("PATH", ((dir / "bin").string() + ":" + old_path).c_str(), 1);
    fs::create_directories(dir / "bin");
    tp::log_file = true;
    tp::scrivel = tp::fglisk = tp::mapelle = "";
    for (int k = 1; k <= 4; ++k) tp::user_file_extension(k) = tp::user_file_type(k) = "";
    for (int k = 1; k <= 12; ++k) tp::user_progr_name(k) = "";
  }
  void TearDown() override {
    ::setenv("PATH", old_path.c_str(), 1);
    tp::log_file = false;
    Launch::TearDown();
  }
  // Runs one command with its answers; every answer is used.
  void command(int id, const std::vector<std::string>& a = {}) {
    answers(a);
    EXPECT_EQ(mw::rw_control(id, tp::main_window), 1) << id;
    EXPECT_EQ(platform::script::answers_left(), 0u) << id;
  }
  // The log-file lines without the blank lines before each "> " line.
  std::vector<std::string> log_lines() {
    std::vector<std::string> out;
    for (const std::string& l : read_lines(dir / "tarquil.log"))
      if (!crystlib::trim(l).empty()) out.push_back(l.substr(1));
    return out;
  }
  bool logged_box(const std::string& text) {
    for (const std::string& l : platform::script::log())
      if (l.rfind("message_box", 0) == 0 && l.find(text) != std::string::npos) return true;
    return false;
  }
  std::string old_path;
};

// Each program start: its log line, the program started, its arguments and
// its folder (data_directory).
TEST_F(ExternalCommands, ProgramStartsLogAndStartTheirArgumentVectors) {
  tp::scrivel = recorder("scrivel").string();
  tp::fglisk = "\"" + recorder("fglisk").string() + "\"";
  tp::mapelle = recorder("mapelle").string() + "   ";
  recorder("xdg-open");
  recorder("gnome-calculator");
  struct row {
    int id;
    const char* log;  // "" : none
    const char* program;
    std::vector<std::string> args;
  } rows[] = {
      {92, " Run Windows Explorer in the current directory", "xdg-open", {dir.string()}},
      {912, "> Run Scrivel program", "scrivel", {}},
      {913, "> Run fglisk program", "fglisk", {}},
      {914, "> Run mapelle program", "mapelle", {}},
      {922, "", "gnome-calculator", {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.id);
    fs::remove(record);
    fs::remove(dir / "tarquil.log");
    command(r.id);
    const std::vector<run> seen = runs(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(fs::path(seen[0].name).filename().string(), r.program);
    EXPECT_EQ(seen[0].args, r.args);
    EXPECT_EQ(fs::canonical(seen[0].cwd), fs::canonical(dir));
    // The command's own line comes first, before the start's command line.
    const std::vector<std::string> l = log_lines();
    if (*r.log) {
      ASSERT_FALSE(l.empty());
      EXPECT_EQ(l.front(), r.log);
    } else {
      for (const std::string& t : l) EXPECT_NE(t.rfind("> ", 0), 0u) << t;
    }
  }
  // Without any calculator on PATH: a message, nothing starts.
  fs::remove(record);
  ::setenv("PATH", (dir / "none").c_str(), 1);
  platform::script::clear_log();
  command(922, {"ok"});
  EXPECT_TRUE(logged_box("No calculator found"));
  EXPECT_TRUE(runs().empty());
}

// The viewer commands 917 to 921 forget the file viewed last: each asks for
// a fresh one (cancelled here, so nothing starts).
TEST_F(ExternalCommands, ViewerCommandsAskAFreshFile) {
  const struct {
    int id;
    ln::scroll_kind field;
    const char* title;
  } rows[] = {{917, ln::SCROLL_PDF, "Select a PDF file:"},
              {918, ln::SCROLL_PS, "Select a POSTSCRIPT file:"},
              {919, ln::SCROLL_BMP, "Select a BITMAP file:"},
              {920, ln::SCROLL_HGL, "Select a HGL file:"},
              {921, ln::SCROLL_CIF, "Select a CIF file:"}};
  ln::file_of(ln::PCR).clear();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    ln::scroll_of(r.field) = (dir / "viewed before").string();
    platform::script::clear_log();
    command(r.id, {"cancel"});
    bool asked = false;
    for (const std::string& l : platform::script::log())
      asked = asked || (l.rfind("file_open", 0) == 0 && l.find(r.title) != std::string::npos);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(crystlib::trim(ln::scroll_of(r.field)).empty());
    EXPECT_TRUE(runs().empty());
  }
}

// The log lines of the user programs (a 16-character caption in full, a
// shorter one without trailing blanks) and of the user file kinds.
TEST_F(ExternalCommands, UserProgramAndFileKindLogLines) {
  tp::user_progr_name(1) = "ABCDEFGHIJKLMNOP";
  tp::user_progr_name(2) = "SHORT           ";
  EXPECT_EQ(cm::user_program_log_line(1), "> Run 1st program defined by the user: ABCDEFGHIJKLMNOP");
  EXPECT_EQ(cm::user_program_log_line(2), "> Run 2nd program defined by the user: SHORT");
  EXPECT_EQ(cm::user_program_log_line(3), "> Run 3rd program defined by the user:");
  EXPECT_EQ(cm::user_program_log_line(12), "> Run 12th program defined by the user:");
  tp::user_file_extension(1) = "*.cfl   ";
  tp::user_file_type(1) = "CFL files   ";
  EXPECT_EQ(cm::user_file_log_line(1), "> Select and edit a *.cfl CFL files");
  // 9312 without the indexer's settings file, 937 with an empty kind and
  // 9912 without a program: the log line, nothing started.
  tp::vantrelix_file_setup.clear();
  command(9312);
  command(938);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"> Edit the VANTRELIX.ini file", "> Select and edit a"}));
  EXPECT_TRUE(runs().empty());
  // 9312 with the file: the editor on it.
  tp::vantrelix_file_setup = (dir / "vantrelix.ini").string();
  command(9312);
  const std::vector<run> seen = runs(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].args, (std::vector<std::string>{(dir / "vantrelix.ini").string()}));
}

// 94: the Reset happens before the run, so a cancelled run leaves the plot
// cleared; the control file's name is kept across the Reset.
TEST_F(ExternalCommands, EngineRunResetsFirst) {
  pattern(1, {1, 2, 3}, {4, 5, 6});
  ln::file_of(ln::PCR) = (dir / "kept.pcr").string();
  tp::tessival_getenv = true;
  tp::tessival_dir.clear();
  platform::script::clear_log();
  // The Reset reads the settings again; without TESSIVAL the engine's folder
  // is the configuration folder, so the file dialog comes first.
  command(94, {"cancel"});
  // The control file's name survived the Reset.
  EXPECT_EQ(ln::file_of(ln::PCR), (dir / "kept.pcr").string());
  EXPECT_EQ(tp::Npat, 0);
  EXPECT_EQ(log_lines().front(), "> Run Rietveld Tessival program");
  EXPECT_TRUE(runs().empty());
}

// The guides: in the editor from the docs folder, or "does not exist";
// the PDF guides and the HTML pages with their programs.
TEST_F(ExternalCommands, GuidesOpenTheirPathsOrSaySoWhenMissing) {
  tp::tarquil_path_name = (dir / "tq").string();
  tp::tessival_path_name = (dir / "tv").string();
  fs::create_directories(dir / "tq" / "docs");
  write_lines(dir / "tq" / "docs" / "tarquil.txt", {"guide"});
  tp::system_PDF_reader = recorder("pdf").string();
  tp::system_browser = recorder("browser").string();
  command(1101);
  std::vector<run> seen = runs(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].args, (std::vector<std::string>{(dir / "tq" / "docs" / "tarquil.txt").string()}));
  // The engine's guide is looked for in the engine's folder, then among the
  // suite's run-time data (for this test program the source tree, which has
  // no text form of it): there it is said to be missing.
  fs::create_directories(dir / "tv" / "docs");
  write_lines(dir / "tv" / "docs" / "tessicon.txt", {"guide"});
  fs::remove(record);
  command(1103);
  seen = runs(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].args, (std::vector<std::string>{(dir / "tv" / "docs" / "tessicon.txt").string()}));
  fs::remove(dir / "tv" / "docs" / "tessicon.txt");
  platform::script::clear_log();
  command(1103, {"ok"});
  EXPECT_TRUE(logged_box("docs/tessicon.txt does not exist"));
  EXPECT_EQ(log_lines().back(), "> Edit TESSIVAL user's guide (TESSIVAL.ins file)");
  // ITO's guide comes with ITO, which is not part of the suite.
  platform::script::clear_log();
  command(1109, {"ok"});
  EXPECT_TRUE(logged_box("ITO is not part of the Tessival suite"));
  // Without the desktop's opener (xdg-open, of xdg-utils) the message names it.
  write_lines(dir / "tq" / "docs" / "tarquil.pdf", {"%PDF"});
  const std::string pdf_reader = tp::system_PDF_reader;
  tp::system_PDF_reader = "";
  ::setenv("PATH", (dir / "nothing").c_str(), 1);
  platform::script::clear_log();
  command(1102, {"ok"});
  EXPECT_TRUE(logged_box("could not be started: xdg-open (program not found: xdg-open)"));
  ::setenv("PATH", ((dir / "bin").string() + ":" + old_path).c_str(), 1);
  tp::system_PDF_reader = pdf_reader;
  // A user link: its address reaches the browser without the padding.
  fs::remove(record);
  tp::web_site_address(2) = "https://example.org/page";
  command(1282);
  seen = runs(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(fs::path(seen[0].name).filename().string(), "browser");
  EXPECT_EQ(seen[0].args, (std::vector<std::string>{"https://example.org/page"}));
  // The plotter's own pages are the suite's README, found in its folder.
  write_lines(dir / "tq" / "README.md", {"readme"});
  for (int id : {1123, 1124, 1125}) {
    fs::remove(record);
    command(id);
    seen = runs(1);
    ASSERT_EQ(seen.size(), 1u) << id;
    EXPECT_EQ(seen[0].args, (std::vector<std::string>{(dir / "tq" / "README.md").string()})) << id;
  }
  // The IUCr page by its key.
  fs::remove(record);
  command(1128);
  seen = runs(1);
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_EQ(seen[0].args.size(), 1u);
  EXPECT_NE(seen[0].args[0].find("iucr.org"), std::string::npos);
}

// 1120 shows the settings file in a window; without it, a message. 1121
// toggles the help files with its log line, also with logging off. 1129
// shows the About box.
TEST_F(ExternalCommands, SettingsHelpFilesAndAbout) {
  tp::tarquil_file_setup = (dir / "tarquil.set").string();
  write_lines(dir / "tarquil.set", {"[DIMENSIONS OF ARRAYS]", "15"});
  platform::script::clear_log();
  command(1120);
  ASSERT_NE(cm::tarquil_set_window, 0);
  EXPECT_TRUE(realwin::window_exists(cm::tarquil_set_window));
  int shown = 0;
  for (const std::string& l : platform::script::log())
    if (l.find("[DIMENSIONS OF ARRAYS]") != std::string::npos) ++shown;
  EXPECT_GE(shown, 1);
  realwin::destroy_window(cm::tarquil_set_window);
  cm::tarquil_set_window = 0;
  tp::tarquil_file_setup = (dir / "none.set").string();
  platform::script::clear_log();
  command(1120, {"ok"});
  EXPECT_TRUE(logged_box("none.set does not exist"));
  EXPECT_EQ(cm::tarquil_set_window, 0);
  // Editing a settings file that does not exist says so and how to make
  // one; no editor is started.
  platform::script::clear_log();
  command(9311, {"ok"});
  EXPECT_TRUE(logged_box("The settings file " + (dir / "none.set").string() +
                         " does not exist yet: File > Save settings writes it."));
  for (const std::string& l : platform::script::log()) EXPECT_EQ(l.rfind("spawn", 0), std::string::npos) << l;

  fs::remove(dir / "tarquil.log");
  tp::help_files = false;
  command(1121);
  EXPECT_TRUE(tp::help_files);
  command(1121);
  EXPECT_FALSE(tp::help_files);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"> Display Help Files in windows",
                                                   "> Don't display Help Files in windows"}));
  tp::log_file = false;
  command(1121);
  EXPECT_TRUE(tp::help_files);
  EXPECT_EQ(log_lines().size(), 2u);

  platform::script::clear_log();
  command(1129, {"ok"});
  EXPECT_TRUE(logged_box("About Tarquil"));
  EXPECT_NE(cm::about_text().find("Tarquil"), std::string::npos);
}

// The cyclic-mode runs: their log line, then the sequential routine's file
// dialog (cancelled here); 95 resets first, without keeping the control
// file's name (94 keeps it).
TEST_F(ExternalCommands, CyclicRunsOpenTheirFileDialogs) {
  const struct {
    int id;
    const char* log;
    const char* dialog;
  } rows[] = {
      {96, "> Display refined parameters during Tessival cyclic mode", "Select cyclic Tessival output file"},
      {97, "> Display hkl features from cyclic refinement with Tessival", "Select cyclic hkl file"},
      {95, "> Run Tessival (console version) in cyclic mode", "Select Tessival input file"},
  };
  for (const auto& r : rows) {
    ln::file_of(ln::PCR) = "kept.pcr";
    platform::script::clear_log();
    // Without TESSIVAL the engine's folder is the configuration folder: 95
    // asks for its file at once too.
    answers({"cancel"});
    EXPECT_EQ(mw::rw_control(r.id, tp::main_window), 1) << r.id;
    EXPECT_EQ(platform::script::answers_left(), 0u) << r.id;
    bool asked = false;
    for (const std::string& l : platform::script::log())
      asked = asked || (l.rfind("file_open", 0) == 0 && l.find(r.dialog) != std::string::npos);
    EXPECT_TRUE(asked) << r.id;
    EXPECT_EQ(log_lines().back(), r.log);
    EXPECT_EQ(crystlib::trim(ln::file_of(ln::PCR)), r.id == 95 ? "" : "kept.pcr") << r.id;
    EXPECT_TRUE(runs().empty()) << r.id;
  }
}

// The Rietveld plot and Text toggles: each flips its flag and redraws; the
// log lines of 704 and 705 name the state before the change, those of 803
// and 806 the state set.
class TextCommands : public ExternalCommands {};

TEST_F(TextCommands, TogglesFlipAndLog) {
  tp::plot_equiF2_line = true;  // its start value
  tp::plot_in_excluded_regions = false;
  tp::write_file_names = true;
  tp::write_neg_grad = true;
  tp::plot_zero_difference = false;
  for (int id : {705, 705, 704, 702, 702, 803, 803, 806}) command(id);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{
                             "> Plot the y = x line", "> Don't plot the y = x line",
                             "> Don't plot in excluded regions", "> Plot an horizontal line as Yobs-Ycalc = 0",
                             "> Plot an horizontal line as Yobs-Ycalc = 0", "> Don't write files names on screen",
                             "> Write files names on screen", "> Don't write Y negative graduations"}));
  EXPECT_TRUE(tp::plot_equiF2_line);
  EXPECT_TRUE(tp::plot_in_excluded_regions);
  EXPECT_FALSE(tp::plot_zero_difference);
  EXPECT_TRUE(tp::write_file_names);
  EXPECT_FALSE(tp::write_neg_grad);
}

// Colours: a choice is stored and logged with its number in 9 columns; a
// cancel changes nothing and logs the short line. Fonts: a choice is stored
// with the text's rotation (8082 also sets modif_font); a cancel changes
// nothing and logs nothing.
TEST_F(TextCommands, ColoursAndFonts) {
  tp::legend_main.color = 5;
  command(8071, {"colour 1 2 0"});
  EXPECT_EQ(tp::legend_main.color, realwin::rgb(1, 2, 0));
  command(8074, {"cancel"});
  tp::grad_X.color = 7;
  command(8074, {"cancel"});
  EXPECT_EQ(tp::grad_X.color, 7);
  char number[16];
  std::snprintf(number, sizeof number, "%9d", realwin::rgb(1, 2, 0));
  const std::vector<std::string> l = log_lines();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], std::string(" > Select main legend color: ") + number);
  EXPECT_EQ(l[1], "> Select X graduations color");

  tp::legend_Y.rotation = 90.0f;
  tp::legend_X.font = 3;
  tp::modif_font = false;
  command(8082, {"cancel"});
  EXPECT_EQ(tp::legend_X.font, 3);
  EXPECT_FALSE(tp::modif_font);
  command(8082, {"font Courier 12"});
  EXPECT_EQ(platform::kit::font(tp::legend_X.font).face, "Courier");
  EXPECT_TRUE(tp::modif_font);
  command(8083, {"font Times 14 bold"});
  EXPECT_DOUBLE_EQ(platform::kit::font(tp::legend_Y.font).angle, 90.0);
  EXPECT_EQ(platform::kit::font(tp::legend_Y.font).face, "Times");
  EXPECT_EQ(log_lines().size(), 3u);  // 8082 and 8083 log nothing
  command(8086, {"font Arial 10"});
  ASSERT_EQ(log_lines().size(), 4u);
  EXPECT_EQ(log_lines().back().rfind(" > Select file name font: ", 0), 0u);
}

// 801 picks the dialog by the plot kind; with none, nothing opens. On a
// microstructure plot NPHASE is 0 afterwards.
TEST_F(TextCommands, ReflexionTextDialogByPlotKind) {
  tp::zlf_plot = tp::peak_search = tp::reflexion_file = tp::profile_file_plot = tp::mic_plot = false;
  command(801);  // no answer is used: no dialog
  tp::mic_plot = true;
  tp::hkl_indices = false;
  command(801, {"cancel"});
  EXPECT_EQ(tp::NPHASE, 0);
  tp::hkl_indices = true;
  command(801, {"cancel"});
  EXPECT_EQ(tp::NPHASE, 0);
  EXPECT_EQ(tp::nb_item, 6);
  tp::mic_plot = false;
}

// 701 lists the Bragg reflexions of the profile file (slot 4) with their
// phases and indices; a second 701 replaces the window. 802 lists the
// positions, writes them to reflections_positions.lst in the data folder and
// says so; it refuses single-crystal, Rietan2000 and Jana2000 data, and
// both say so when there is no list.
TEST_F(TextCommands, ReflexionListWindows) {
  tp::prf_plot = tp::profile_file_plot = true;
  tp::data_single_crystal = tp::prof_fit_type.rietan = tp::prof_fit_type.jana = false;
  const float pos[3] = {21.5f, 30.25f, 44.125f};
  const char* labels[3] = {"(  1  0  0)", "(  1  1  0)", "(  2  0  0)"};
  for (int i = 1; i <= 3; ++i) {
    tp::X(i, 4) = pos[i - 1];
    tp::hkl(i) = labels[i - 1];
    tp::num_phase(i) = i == 3 ? 2 : 1;
  }
  tp::nombre_de_points(4) = 3;
  command(701);
  ASSERT_TRUE(realwin::window_exists(tp::liste_hkl_window));
  const int first = tp::liste_hkl_window;
  command(701);
  if (first != tp::liste_hkl_window) { EXPECT_FALSE(realwin::window_exists(first)); }
  const auto& hkl = platform::kit::find(tp::liste_hkl_window)->lines;
  ASSERT_EQ(hkl.size(), 4u);
  EXPECT_EQ(hkl[1], "    1     21.5000      1  (  1  0  0)");
  EXPECT_EQ(hkl[3], "    3     44.1250      2  (  2  0  0)");

  platform::script::clear_log();
  command(802, {"ok"});
  ASSERT_TRUE(realwin::window_exists(tp::reflexions_list_window));
  const std::vector<std::string> expected = {"     21.5000  (  1  0  0)", "     30.2500  (  1  1  0)",
                                             "     44.1250  (  2  0  0)"};
  EXPECT_EQ(platform::kit::find(tp::reflexions_list_window)->lines, expected);
  EXPECT_EQ(read_lines(dir / "reflections_positions.lst"), expected);
  EXPECT_TRUE(logged_box("reflections_positions.lst"));

  for (bool* kind : {&tp::data_single_crystal, &tp::prof_fit_type.rietan, &tp::prof_fit_type.jana}) {
    fs::remove(dir / "reflections_positions.lst");
    *kind = true;
    platform::script::clear_log();
    command(802, {"ok"});
    EXPECT_TRUE(logged_box("not available"));
    EXPECT_FALSE(fs::exists(dir / "reflections_positions.lst"));
    *kind = false;
  }
  tp::nombre_de_points(4) = 0;
  platform::script::clear_log();
  command(701, {"ok"});
  command(802, {"ok"});
  EXPECT_TRUE(logged_box("No Bragg reflexion list"));
  EXPECT_TRUE(logged_box("No reflexion positions"));
  EXPECT_FALSE(fs::exists(dir / "reflections_positions.lst"));
  const std::vector<std::string> l = log_lines();
  EXPECT_EQ(std::count(l.begin(), l.end(), "> Display the Bragg reflexions"), 3);
  tp::prf_plot = tp::profile_file_plot = false;
}

}  // namespace
