// The suite installed by cmake --install into a scratch prefix: the fifteen
// programs in <prefix>/bin and nothing else, the run-time data under
// <prefix>/share/tessival; and, from the installed tree and from the
// build's bin/ folder alike with no PATH set, the older plotter starts the
// editor and the windowed engine beside it and the Fourier program in a
// terminal in place of mapelle, says fglisk is outside the suite, and the
// editor opens the help pages of its own tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "suite_trees.h"
#include "test_temp.h"

namespace fs = std::filesystem;
using namespace suite_test;

namespace {

TEST(SuiteInstall, FifteenProgramsAndTheirRunTimeData) {
  const fs::path prefix = test_temp_path("suite_install_prefix");
  std::string why;
  ASSERT_TRUE(install_into(prefix, why)) << why;
  std::set<std::string> found;
  for (const auto& e : fs::directory_iterator(prefix / "bin")) {
    found.insert(e.path().filename().string());
    EXPECT_TRUE(e.is_regular_file()) << e.path();
    EXPECT_EQ(::access(e.path().c_str(), X_OK), 0) << e.path();
  }
  // The programs, and no test or benchmark program among them.
  EXPECT_EQ(found, std::set<std::string>(programs().begin(), programs().end()));
  // Every file of docs/ (help pages, the older plotter's guide, pictures).
  const fs::path docs = fs::path(SOURCE_DIR) / "docs";
  const fs::path data = prefix / "share" / "tessival" / "docs";
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(docs)) {
    if (!e.is_regular_file()) continue;
    ++files;
    const fs::path copy = data / fs::relative(e.path(), docs);
    ASSERT_TRUE(fs::is_regular_file(copy)) << copy;
    EXPECT_EQ(fs::file_size(copy), e.file_size()) << copy;
  }
  EXPECT_GT(files, 0);
  EXPECT_TRUE(fs::is_regular_file(data / "tarquil.ins"));
  EXPECT_TRUE(fs::is_regular_file(data / "scrivel_htman" / "index.htm"));
  EXPECT_TRUE(fs::is_regular_file(prefix / "share" / "tessival" / "README.md"));
  // The bundled examples, each folder whole, for a user to copy.
  const fs::path examples = prefix / "share" / "tessival" / "examples";
  int example_files = 0;
  for (const auto& e : fs::recursive_directory_iterator(EXAMPLES_DIR)) {
    if (!e.is_regular_file()) continue;
    ++example_files;
    const fs::path copy = examples / fs::relative(e.path(), EXAMPLES_DIR);
    ASSERT_TRUE(fs::is_regular_file(copy)) << copy;
    EXPECT_EQ(slurp(copy), slurp(e.path())) << copy;
  }
  EXPECT_GT(example_files, 0);
}

// Each of the fifteen programs, installed, on the bundled inputs it is shown
// with (copied from the installed examples), from a folder outside the build
// and the source tree, with no PATH:
// the console ones end well and write their files, the windowed ones on the
// headless backend take a user's answers and do the same. The table holds
// every program of the suite but the editor and the plotters, whose
// installed runs are the other tests of this file.
TEST(SuiteInstall, EveryProgramRunsInstalledOnItsExample) {
  const fs::path root = test_temp_path("suite_install_examples");
  std::string why;
  ASSERT_TRUE(install_into(root / "prefix", why)) << why;
  std::set<std::string> ran;
  for (const example_run& e : example_runs()) {
    SCOPED_TRACE(e.program);
    EXPECT_EQ(run_example(root / "run", root / "prefix" / "bin", e, true, "",
                          root / "prefix" / "share" / "tessival" / "examples"),
              "");
    ran.insert(e.program);
  }
  for (const char* p : {"scrivel", "tarquil", "tarquilgl"}) ran.insert(p);
  EXPECT_EQ(ran, std::set<std::string>(programs().begin(), programs().end()));
}

struct tree {
  const char* name;
  fs::path bin;   // the programs
  fs::path data;  // where their run-time data are found
};

TEST(SuiteInstall, ProgramsFindEachOtherAndTheirDataInBothTrees) {
  const fs::path root = test_temp_path("suite_install_trees");
  std::string why;
  ASSERT_TRUE(install_into(root / "prefix", why)) << why;
  const tree trees[] = {{"installed", root / "prefix" / "bin", root / "prefix" / "share" / "tessival"},
                        {"build", BIN_DIR, fs::path(BIN_DIR).parent_path() / "share" / "tessival"}};
  for (const tree& t : trees) {
    SCOPED_TRACE(t.name);
    const fs::path dir = root / t.name;
    fs::create_directories(dir);
    // The older plotter: Run Scrivel, Run fglisk (its message), Run mapelle,
    // then Exit.
    const auto r = run_program(dir, t.bin / "tarquil", {}, dir, "menu 912\nmenu 913\nok\nmenu 914\nmenu 16385\nyes\n",
                               true);
    ASSERT_TRUE(r.status.started) << r.status.error;
    EXPECT_EQ(r.status.exit_status, 0) << r.log;
    EXPECT_TRUE(started_line(r.log, "scrivel")) << r.log;
    EXPECT_NE(r.log.find("\"The program fglisk is not part of the Tessival suite. It is looked for as [RUN PROGRAMS] "
                         "of tarquil.set names it"),
              std::string::npos)
        << r.log;
    const std::string fourier = (t.bin / "fourier").string();
    EXPECT_TRUE(started_line(r.log, (dir / "terminal").string())) << r.log;
    // The editor ran (its child script closes it) and fourier ran in the
    // terminal, both found beside tarquil.
    EXPECT_TRUE(wait_for_texts(dir / "child.log", {"window 1 create main \"Editor of PCR Files\""}))
        << slurp(dir / "child.log");
    EXPECT_TRUE(wait_for_texts(dir / "terminal.record", {"run " + fourier + "\n", "end " + fourier + "\n"}))
        << slurp(dir / "terminal.record");

    // Run Tessival: the windowed engine beside tarquil refines the job
    // chosen in the file dialog and is waited for; its child script
    // declines another run and closes its end box.
    const fs::path job = dir / "job";
    fs::create_directories(job);
    for (const char* f : {"sic_zn.pcr", "sic_zn.dat"}) fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / f, job / f);
    const auto w = run_program(dir, t.bin / "tarquil", {}, job,
                               "menu 94\nfile " + (job / "sic_zn.pcr").string() + "\nmenu 16385\nyes\n", true,
                               "button 4\nbutton 4\nok\n");
    ASSERT_TRUE(w.status.started) << w.status.error;
    EXPECT_EQ(w.status.exit_status, 0) << w.log;
    EXPECT_NE(w.log.find("spawn \"tessiwin\" args [\"sic_zn\",\"sic_zn\"] dir \"" + job.string() +
                         "/\" wait 1 input empty -> started exit 0"),
              std::string::npos)
        << w.log;
    EXPECT_TRUE(fs::exists(job / "sic_zn.out"));
    EXPECT_NE(slurp(dir / "child.log").find("\"NORMAL END OF TESSIVAL\""), std::string::npos);

    // The editor's manual: the help pages of its own tree.
    const auto e = run_program(dir, t.bin / "scrivel", {}, dir, "menu 40020\nquit\n", true);
    ASSERT_TRUE(e.status.started) << e.status.error;
    EXPECT_EQ(e.status.exit_status, 0) << e.log;
    EXPECT_NE(e.log.find("help \"" + (t.data / "docs" / "scrivel_htman" / "index.htm").string() + "\""),
              std::string::npos)
        << e.log;
  }
}

// The Help items of the windowed programs, each with the document it opens
// (the older plotter's web-site items open the suite's README):
// from the installed tree (in a plain prefix and in one with blanks whose
// documents' paths are longer than 256 characters) and from the build,
// every one exists in that tree's run-time data and reaches the desktop's
// opener (a stand-in on PATH that notes its arguments) with that whole path,
// the editor's through its help viewer; the editor's dialog pages exist in
// every tree.
TEST(SuiteInstall, EveryHelpItemOpensAShippedDocumentInBothTrees) {
  const fs::path root = test_temp_path("suite_install_help");
  const fs::path deep = deep_prefix(root);
  std::string why;
  ASSERT_TRUE(install_into(root / "prefix", why)) << why;
  ASSERT_TRUE(install_into(deep, why)) << why;
  const tree trees[] = {{"installed", root / "prefix" / "bin", root / "prefix" / "share" / "tessival"},
                        {"installed_deep", deep / "bin", deep / "share" / "tessival"},
                        {"build", BIN_DIR, fs::path(BIN_DIR).parent_path() / "share" / "tessival"}};
  struct item {
    const char* program;
    int command;
    const char* document;  // under docs/ (the suite's README beside it)
  };
  const item items[] = {
      {"tarquil", 1101, "tarquil.txt"},      {"tarquil", 1102, "tarquil.pdf"},     {"tarquil", 1103, "tessicon.txt"},
      {"tarquil", 1104, "tessicon.pdf"},     {"tarquil", 1105, "tessicon.html"},   {"tarquil", 1106, "tessicon.pdf"},
      {"tarquil", 1107, "vantrelix.txt"},    {"tarquil", 1108, "morlinix.txt"},    {"tarquil", 1110, "supercell.txt"},
      {"tarquil", 1111, "vistrelle.pdf"},    {"tarquil", 1112, "modarix.txt"},     {"tarquil", 1113, "modarix.html"},
      {"tarquil", 1114, "olmira.txt"},       {"tarquil", 1115, "olmira.html"},     {"tarquil", 1116, "news.txt"},
      {"tarquil", 1117, "news.html"},        {"tarquil", 1118, "news.txt"},        {"tarquil", 1119, "news.html"},
      {"tarquil", 1122, "tarquil.html"},     {"tarquil", 1123, "../README.md"},     {"tarquilgl", 40082, "tessicon.txt"},
      {"tarquilgl", 40085, "tessicon.pdf"},  {"tarquilgl", 40084, "tessicon.html"}, {"tarquilgl", 40086, "vistrelle.pdf"},
      {"tarquilgl", 40121, "news.txt"},      {"tarquilgl", 40156, "news.html"},     {"tarquilgl", 40076, "news.html"},
      {"tarquilgl", 40130, "../README.md"},
      {"scrivel", 40020, "scrivel_htman/index.htm"},
  };
  const char* const pages[] = {
      "dialog_constraints.htm",      "dialog_general.htm",          "dialog_main.htm",
      "dialog_output.htm",           "dialog_outputgeneral.htm",    "dialog_outputpattern.htm",
      "dialog_outputphase.htm",      "dialog_patbackground.htm",    "dialog_patdatafile.htm",
      "dialog_patexcludereg.htm",    "dialog_patgeometry.htm",      "dialog_patscatterform.htm",
      "dialog_patterns.htm",         "dialog_phapatcontrib.htm",    "dialog_phases.htm",
      "dialog_phasymmetry.htm",      "dialog_refinement.htm",       "dialog_refpatbackground.htm",
      "dialog_refpatinstrum.htm",    "dialog_refpatinstrum2.htm",   "dialog_refpatmicroabs.htm",
      "dialog_refphaatm1.htm",       "dialog_refphaatm2.htm",       "dialog_refphaatm3.htm",
      "dialog_refphaatm4.htm",       "dialog_refphaatm5.htm",       "dialog_refphaatm6.htm",
      "dialog_refphapatfurther.htm", "dialog_refphapatintensities.htm", "dialog_refphapatmicrostruct.htm",
      "dialog_refphapatprofile.htm", "dialog_refphapatprofiletof.htm", "dialog_refphapatshifts.htm",
      "dialog_refphapropvec.htm",    "dialog_restraints.htm",       "dialog_simann.htm",
      "dialog_template.htm",
  };
  for (const tree& t : trees) {
    SCOPED_TRACE(t.name);
    for (const char* page : pages)
      EXPECT_TRUE(fs::is_regular_file(t.data / "docs" / "scrivel_htman" / page)) << page;
    const fs::path dir = root / t.name;
    fs::create_directories(dir / "empty");
    // The desktop's opener: notes each document it is asked to open.
    const fs::path record = dir / "opened.txt";
    std::ofstream(dir / "empty" / "xdg-open") << "#!/bin/sh\necho \"$*\" >> \"" << record.string() << "\"\n";
    fs::permissions(dir / "empty" / "xdg-open", fs::perms::owner_all);
    // The user's editor is the opener too, so the text guides reach it.
    scoped_env no_editor({{"VISUAL", ""}, {"EDITOR", ""}});
    std::map<std::string, std::string> scripts;
    std::vector<std::string> expected;
    for (const item& i : items) {
      const fs::path doc = (t.data / "docs" / i.document).lexically_normal();
      EXPECT_TRUE(fs::is_regular_file(doc)) << doc;
      EXPECT_GT(fs::is_regular_file(doc) ? fs::file_size(doc) : 0, 0u) << doc;
      scripts[i.program] += "menu " + std::to_string(i.command) + "\n";
      if (std::string(i.program) != "scrivel") expected.push_back(doc.string() + "\n");
    }
    scripts["tarquil"] += "menu 16385\nyes\n";
    // The newer plotter's first start writes its default preferences (a status-bar text, no box).
    scripts["tarquilgl"] += "quit\nyes\n";
    scripts["scrivel"] += "quit\n";
    for (const auto& [program, script] : scripts) {
      SCOPED_TRACE(program);
      const auto r = run_program(dir, t.bin / program, {}, dir, script, true);
      ASSERT_TRUE(r.status.started) << r.status.error;
      EXPECT_EQ(r.status.exit_status, 0) << r.log;
      for (const char* missing : {"does not exist", "doesn't exist", "not installed", "could not be started"})
        EXPECT_EQ(r.log.find(missing), std::string::npos) << missing << "\n" << r.log;
      // The editor's help viewer is the kit's: its log names the page.
      if (program == "scrivel") {
        EXPECT_NE(r.log.find("help \"" + (t.data / "docs" / "scrivel_htman" / "index.htm").string() + "\""),
                  std::string::npos)
            << r.log;
      }
    }
    EXPECT_TRUE(wait_for_texts(record, expected)) << slurp(record);
    // Every document is named by its whole path: a bare name would be looked
    // for in the folder the user happens to be in.
    std::istringstream opened(slurp(record));
    for (std::string line; std::getline(opened, line);) EXPECT_TRUE(fs::path(line).is_absolute()) << line;
  }
}

// A user's plain desktop environment: no TESSIVAL or TARQUIL variable, the
// configuration folder ~/.config/tessival. From a prefix with blanks, the
// older plotter's Run Tessival starts the windowed engine beside it without
// a word about the variable, the engine notes its job in its working-directory
// file of that folder, and the plotter replots the profile file the run wrote
// (before, it said that no TESSIVAL variable was defined and that the profile
// file could not be displayed).
TEST(SuiteInstall, ThePlotterReplotsAnEngineRunInAPlainEnvironment) {
  const fs::path root = test_temp_path("suite_install_plain");
  const fs::path prefix = deep_prefix(root);
  std::string why;
  ASSERT_TRUE(install_into(prefix, why)) << why;
  const fs::path dir = root / "run", job = dir / "job with blanks";
  fs::create_directories(job);
  for (const char* f : {"sic_zn.pcr", "sic_zn.dat"})
    fs::copy_file(prefix / "share" / "tessival" / "examples" / "sic_zn" / f, job / f);
  const auto r = run_program(dir, prefix / "bin" / "tarquil", {}, job,
                             "menu 94\nfile " + (job / "sic_zn.pcr").string() + "\nmenu 16385\nyes\n", true,
                             "button 4\nbutton 4\nok\n",
                             {{"TESSIVAL", ""}, {"TARQUIL", ""}, {"XDG_CONFIG_HOME", ""}});
  ASSERT_TRUE(r.status.started) << r.status.error;
  EXPECT_EQ(r.status.exit_status, 0) << r.log;
  EXPECT_EQ(r.log.find("No TESSIVAL environment variable"), std::string::npos) << r.log;
  const size_t ran = r.log.find("spawn \"tessiwin\" args [\"sic_zn\",\"sic_zn\"] dir \"" + job.string() +
                                "/\" wait 1 input empty -> started exit 0");
  ASSERT_NE(ran, std::string::npos) << r.log;
  EXPECT_NE(r.log.find("text 0.7 0.25 \"sic_zn.prf\"", ran), std::string::npos) << r.log.substr(ran);
  // The engine's working-directory file, where the plotter reads the job back.
  EXPECT_NE(slurp(dir / "cfg" / ".config" / "tessival" / "tessival.dir").find("\nsic_zn\n"), std::string::npos);
}

// An installed copy whose run-time data were removed: its Help items say
// that the document does not exist and never open the source tree's copy
// (the build's own programs and tests read the source tree; an installed one
// must not reach back into it).
TEST(SuiteInstall, AnInstalledCopyWithoutItsDataNeverReadsTheSourceTree) {
  const fs::path root = test_temp_path("suite_install_no_data");
  std::string why;
  ASSERT_TRUE(install_into(root / "prefix", why)) << why;
  fs::remove_all(root / "prefix" / "share");
  const fs::path dir = root / "run";
  fs::create_directories(dir / "empty");
  const fs::path record = dir / "opened.txt";
  std::ofstream(dir / "empty" / "xdg-open") << "#!/bin/sh\necho \"$*\" >> \"" << record.string() << "\"\n";
  fs::permissions(dir / "empty" / "xdg-open", fs::perms::owner_all);
  // tessicon.html, a page of the source tree's docs/.
  const auto r = run_program(dir, root / "prefix" / "bin" / "tarquil", {}, dir, "menu 1105\nok\nmenu 16385\nyes\n", true);
  ASSERT_TRUE(r.status.started) << r.status.error;
  EXPECT_EQ(r.status.exit_status, 0) << r.log;
  EXPECT_NE(r.log.find("docs/tessicon.html doesn't exist !"), std::string::npos) << r.log;
  const auto e = run_program(dir, root / "prefix" / "bin" / "scrivel", {}, dir, "menu 40020\nok\nquit\n", true);
  ASSERT_TRUE(e.status.started) << e.status.error;
  EXPECT_EQ(e.status.exit_status, 0) << e.log;
  for (const std::string& log : {r.log, e.log, slurp(record)}) EXPECT_EQ(log.find(SOURCE_DIR), std::string::npos) << log;
}

}  // namespace
