// The launch items of the editor and the newer plotter in real windows (the
// Qt backend under Xvfb, where the programs really start), run from the
// build's bin/ folder and from a copy installed into a scratch prefix, with
// no PATH to help: the editor's Tools > Tessival runs the engine beside it
// and offers to read the rewritten file, its Modarix and Mapelle items run
// modarix and fourier in the terminal emulator; the plotter starts the
// editor, the viewer and the indexer beside it, modarix and fourier in the
// terminal, and says fglisk is outside the suite. An engine that is not
// there is said so, and nothing is asked afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qt/qt_render.h"
#include "suite_trees.h"
#include "test_temp.h"

namespace fs = std::filesystem;
using namespace suite_test;

namespace {

// The kit log holds the start of program with those arguments, and it started.
bool started(const std::string& log, const std::string& program, const std::string& args) {
  const std::string line = "spawn \"" + program + "\" args [" + args + "]";
  const size_t at = log.find(line);
  if (at == std::string::npos) return false;
  const std::string rest = log.substr(at, log.find('\n', at) - at);
  return rest.find("-> started") != std::string::npos;
}

struct tree {
  const char* name;
  fs::path bin;
};

void editor_items(const fs::path& dir, const fs::path& bin) {
  const fs::path job = dir / "job";
  fs::create_directories(job);
  const fs::path src = fs::path(EXAMPLES_DIR) / "sic_zn";
  for (const char* f : {"sic_zn.pcr", "sic_zn.dat"}) fs::copy_file(src / f, job / f);
  const auto r = run_program(dir, bin / "scrivel", {"job/sic_zn.pcr"}, dir,
                             "menu 40013\nyes\nmenu 40039\nmenu 40102\nquit\n", false);
  ASSERT_TRUE(r.status.started) << r.status.error;
  EXPECT_EQ(r.status.exit_status, 0) << r.log;
  EXPECT_TRUE(started(r.log, "tessicon", "\"sic_zn\"")) << r.log;
  EXPECT_NE(r.log.find("Re-load PCR File?"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("Error Message"), std::string::npos) << r.log;
  EXPECT_TRUE(fs::exists(job / "sic_zn.out"));
  const std::string terminal = (dir / "terminal").string();
  const std::string modarix = (bin / "modarix").string(), fourier = (bin / "fourier").string();
  EXPECT_TRUE(started(r.log, terminal, "\"-e\" \"" + modarix + "\"")) << r.log;
  EXPECT_TRUE(started(r.log, terminal, "\"-e\" \"" + fourier + "\"")) << r.log;
  EXPECT_TRUE(wait_for_texts(dir / "terminal.record",
                             {"run " + modarix + "\n", "end " + modarix + "\n", "run " + fourier + "\n",
                              "end " + fourier + "\n"}))
      << slurp(dir / "terminal.record");
}

void plotter_items(const fs::path& dir, const fs::path& bin) {
  fs::create_directories(dir);
  fs::copy_file(fs::path(EXAMPLES_DIR) / "nacl_indexing" / "nacl.vti", dir / "nacl.vti");
  // The first start writes the default preferences (a status-bar text, no box).
  const std::string script = "menu 40117\n"                            // Run Scrivel
                             "menu 40108\n"                            // Run Vistrelle
                             "menu 40160\nfile " + (dir / "nacl.vti").string() + "\n"  // Run Vantrel-2004
                             "menu 40142\n"                            // Run Modarix
                             "menu 40134\n"                            // Run mapelle
                             "menu 40129\nok\n"                        // Run fglisk
                             "menu 40005\nyes\n";
  const auto r = run_program(dir, bin / "tarquilgl", {}, dir, script, false);
  ASSERT_TRUE(r.status.started) << r.status.error;
  EXPECT_EQ(r.status.exit_status, 0) << r.log;
  EXPECT_TRUE(started(r.log, (bin / "scrivel").string(), "")) << r.log;
  EXPECT_TRUE(started(r.log, (bin / "vistrelle").string(), "")) << r.log;
  EXPECT_TRUE(started(r.log, (bin / "vantrelix").string(), "\"" + (dir / "nacl.vti").string() + "\"")) << r.log;
  const std::string terminal = (dir / "terminal").string();
  const std::string modarix = (bin / "modarix").string(), fourier = (bin / "fourier").string();
  EXPECT_TRUE(started(r.log, terminal, "\"-e\" \"" + modarix + "\"")) << r.log;
  EXPECT_TRUE(started(r.log, terminal, "\"-e\" \"" + fourier + "\"")) << r.log;
  EXPECT_NE(r.log.find("The program fglisk is not part of the Tessival suite."), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("could not be started"), std::string::npos) << r.log;
  // The windowed programs opened their windows and closed them by their
  // child script; the console programs ran in the terminal.
  EXPECT_TRUE(wait_for_texts(dir / "child.log", {"\"Editor of PCR Files\"", "\"Vistrelle Ver-1.0\"", "\"VANTREL04\""}))
      << slurp(dir / "child.log");
  EXPECT_TRUE(wait_for_texts(dir / "terminal.record",
                             {"end " + modarix + "\n", "end " + fourier + "\n"}))
      << slurp(dir / "terminal.record");
}

// The installed tree twice: in a plain prefix and in one with blanks, deeper
// than 256 characters.
TEST(SuiteLaunch, EditorAndPlotterStartTheSuitesProgramsFromBothTrees) {
  const fs::path root = test_temp_path("suite_launch");
  const fs::path deep = deep_prefix(root);
  std::string why;
  ASSERT_TRUE(install_into(root / "prefix", why)) << why;
  ASSERT_TRUE(install_into(deep, why)) << why;
  const tree trees[] = {{"installed", root / "prefix" / "bin"}, {"installed_deep", deep / "bin"}, {"build", BIN_DIR}};
  for (const tree& t : trees) {
    SCOPED_TRACE(t.name);
    editor_items(root / t.name / "editor", t.bin);
    plotter_items(root / t.name / "plotter", t.bin);
  }
}

TEST(SuiteLaunch, AnEngineThatCannotStartIsSaidAndNothingIsAskedAfterwards) {
  const fs::path root = test_temp_path("suite_launch_no_engine");
  std::string why;
  ASSERT_TRUE(install_into(root / "prefix", why)) << why;
  const fs::path bin = root / "prefix" / "bin";
  fs::remove(bin / "tessicon");
  const fs::path dir = root / "run", job = dir / "job";
  fs::create_directories(job);
  const fs::path src = fs::path(EXAMPLES_DIR) / "sic_zn";
  for (const char* f : {"sic_zn.pcr", "sic_zn.dat"}) fs::copy_file(src / f, job / f);
  const auto r = run_program(dir, bin / "scrivel", {(job / "sic_zn").string()}, dir, "menu 40013\nok\nquit\n", false);
  ASSERT_TRUE(r.status.started) << r.status.error;
  EXPECT_EQ(r.status.exit_status, 0) << r.log;
  EXPECT_NE(r.log.find("The program tessicon could not be started: it was found neither beside the editor nor on "
                       "PATH"),
            std::string::npos)
      << r.log;
  EXPECT_EQ(r.log.find("Re-load PCR File?"), std::string::npos) << r.log;
}

// The editor's manual in a real window: the desktop's opener (a stand-in on
// PATH that notes its arguments) gets the installed index page; without an
// opener the message says which program is missing, and of which package.
TEST(SuiteLaunch, TheEditorsManualGoesToTheOpenerOrSaysWhichProgramIsMissing) {
  const fs::path root = test_temp_path("suite_launch_manual");
  std::string why;
  ASSERT_TRUE(install_into(root / "prefix", why)) << why;
  const fs::path bin = root / "prefix" / "bin";
  const fs::path index = root / "prefix" / "share" / "tessival" / "docs" / "scrivel_htman" / "index.htm";
  const fs::path dir = root / "run";
  fs::create_directories(dir / "empty");
  auto r = run_program(dir, bin / "scrivel", {}, dir, "menu 40020\nok\nquit\n", false);
  ASSERT_TRUE(r.status.started) << r.status.error;
  EXPECT_EQ(r.status.exit_status, 0) << r.log;
  EXPECT_NE(r.log.find("The help file " + index.string() +
                       " could not be opened: program not found: xdg-open (xdg-open comes with the package "
                       "xdg-utils)"),
            std::string::npos)
      << r.log;
  const fs::path record = dir / "opened.txt";
  std::ofstream(dir / "empty" / "xdg-open") << "#!/bin/sh\necho \"$*\" >> \"" << record.string() << "\"\n";
  fs::permissions(dir / "empty" / "xdg-open", fs::perms::owner_all);
  r = run_program(dir, bin / "scrivel", {}, dir, "menu 40020\nquit\n", false);
  ASSERT_TRUE(r.status.started) << r.status.error;
  EXPECT_EQ(r.status.exit_status, 0) << r.log;
  EXPECT_TRUE(wait_for_texts(record, {index.string() + "\n"})) << slurp(record) << r.log;
}

// The installed programs on their examples in real windows, from a folder
// outside the build and the source tree with no PATH: each windowed one
// shows its main window (a screenshot of it, not one colour) and, on a
// user's answers, ends well and writes its files; the console ones run
// between them as they do for a user (the viewer shows the engine's scene).
TEST(SuiteLaunch, EveryProgramRunsInstalledOnItsExampleInARealWindow) {
  const fs::path root = test_temp_path("suite_launch_examples");
  std::string why;
  ASSERT_TRUE(install_into(root / "prefix", why)) << why;
  for (const example_run& e : example_runs()) {
    SCOPED_TRACE(e.program);
    const fs::path png = root / (std::string(e.program) + ".png");
    const bool windowed = !e.answers.empty();
    EXPECT_EQ(run_example(root / "run", root / "prefix" / "bin", e, false,
                          windowed ? "screenshot main " + png.string() + "\n" : "",
                          root / "prefix" / "share" / "tessival" / "examples"),
              "");
    if (!windowed) continue;
    int w = 0, h = 0, colours = 0;
    ASSERT_TRUE(platform::qt::png_summary(png.string(), w, h, colours)) << png;
    EXPECT_GT(w, 100);
    EXPECT_GT(h, 100);
    EXPECT_GT(colours, 1);
  }
}

}  // namespace
