// The editor's settings file: the lines it understands, the tools, the
// defaults without a file, and what is written back at exit.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "editor/scrivel_par_win.h"
#include "platform/os/os.h"
#include "test_pcr_phase_support.h"

namespace pw = scrivel::scrivel_par_win;

namespace {

// These tests drive the settings reader and writer through the module's shared variables: the
// editor, engine, browser and last-directory texts and the tool list. Each parse replaces what the
// one before left there, so a test checks the variables right after its own call. The first two
// feed lines straight to the parser. The other two go through the file, after TESSIVAL is pointed
// at a scratch folder and before the old value is put back.
TEST(Settings, LinesAsTheReaderTakesThem) {
  struct setting_case {
    std::vector<std::string> lines;
    std::string editor, runzv, browser, lastdir;
  };
  // In the last row "Tessi" is enough to name the engine, while "Tess" followed by a blank is not
  // the same five characters and leaves "short" in place.
  const std::vector<setting_case> cases = {
      {{"  Editor = gedit", "Tessival=tessicon -v", "Browser = firefox", "LastDirectory = /data/x y"},
       "gedit", "tessicon -v", "firefox", "/data/x y"},
      {{"editor = notepad", "Editorial = x"}, "x", "", "", ""},           // case matters; five letters decide
      {{"! Editor = commented", "", "Editor vim"}, "Editor vim", "", "", ""},  // no "=": the whole line
      {{"Tessi = short", "Tess = four letters"}, "", "short", "", ""},
  };
  for (const auto& c : cases) {
    // True means a settings file was found, so a key without a line must come out blank: the
    // second row expects no browser although the first had set firefox.
    pw::parse_settings(c.lines, true);
    EXPECT_EQ(pw::var_editor, c.editor) << c.lines[0];
    EXPECT_EQ(pw::var_runzv, c.runzv) << c.lines[0];
    EXPECT_EQ(pw::var_browser, c.browser) << c.lines[0];
    EXPECT_EQ(pw::var_lastdir, c.lastdir) << c.lines[0];
  }
  pw::parse_settings({}, false);
  EXPECT_EQ(pw::var_runzv, "tessicon");  // no file: the engine's console program
}

TEST(Settings, ToolsUpToTenThenTheReadingEnds) {
  std::vector<std::string> lines = {"Tools Defined = notepad.exe Text= Notepad", "Tools = calc",
                                    "Tools Defined = viewer --big Text= A label longer than twenty", "Tools none"};
  // "Tools none" has no "=" and takes no slot, so t4 is the fourth tool and t10 the tenth. t11 is
  // one too many and ends the reading before t12 and the Editor line.
  for (int i = 4; i <= 12; ++i) lines.push_back("Tools Defined = t" + std::to_string(i));
  lines.push_back("Editor = late");
  pw::parse_settings(lines, true);
  EXPECT_EQ(pw::num_prog, 10);
  EXPECT_EQ(pw::user_tools[0].command, "notepad.exe");
  EXPECT_EQ(pw::user_tools[0].label, "Notepad");
  EXPECT_EQ(pw::user_tools[1].command, "calc");
  EXPECT_EQ(pw::user_tools[1].label, "calc");
  EXPECT_EQ(pw::user_tools[2].command, "viewer --big");
  EXPECT_EQ(pw::user_tools[2].label, "A label longer than");  // cut to 20, trailing blank trimmed
  EXPECT_EQ(pw::user_tools[9].command, "t10");
  EXPECT_EQ(pw::var_editor, "");  // after the eleventh tool nothing is read
}

TEST(Settings, WrittenThenReadGivesTheSameValues) {
  pcr_phase_test::scratch_dir dir("scrivel_settings_");
  // Kept to restore the environment for later tests; an empty text is treated as not set.
  const std::string old_tessival = platform::os::get_env("TESSIVAL");
  ::setenv("TESSIVAL", dir.path().c_str(), 1);
  pw::load_settings();  // no file yet
  EXPECT_EQ(pw::var_runzv, "tessicon");
  EXPECT_EQ(pw::var_system, "UNIX");
  EXPECT_FALSE(pw::var_manual.empty());
  // Page names are appended to this folder directly, so it has to end in a slash.
  EXPECT_EQ(pw::var_manual.back(), '/');

  pw::parse_settings({"Editor = gedit --new-window", "LastDirectory = /tmp", "Browser = lynx",
                      "Tools Defined = my tool \"a b\" Text= Mine"},
                     true);  // no engine line: it stays blank and is written as tessicon
  EXPECT_EQ(pw::var_runzv, "");
  // The save records the directory the program is in, not the /tmp read above, so the expected
  // LastDirectory line is built from this.
  const std::string here = platform::os::current_directory();
  ASSERT_EQ(pw::save_settings(), 0);
  const std::vector<std::string> written = platform::os::read_settings(pw::settings_file);
  const std::vector<std::string> want = {"! External ASCII Editor for Scrivel",
                                         "  Editor = gedit --new-window",
                                         "",
                                         "! Executable Tessival program",
                                         "  Tessival = tessicon",
                                         "",
                                         "! Browser for Linux version",
                                         "  Browser = lynx",
                                         "",
                                         "! Last Directory Worked",
                                         "  LastDirectory = " + here,
                                         "",
                                         "! External Programs",
                                         "  Tools Defined = my tool \"a b\" Text= Mine",
                                         ""};
  EXPECT_EQ(written, want);
  pw::load_settings();
  EXPECT_EQ(pw::var_editor, "gedit --new-window");
  EXPECT_EQ(pw::var_runzv, "tessicon");
  EXPECT_EQ(pw::var_browser, "lynx");
  EXPECT_EQ(pw::var_lastdir, here);
  ASSERT_EQ(pw::num_prog, 1);
  EXPECT_EQ(pw::user_tools[0].command, "my tool \"a b\"");
  EXPECT_EQ(pw::user_tools[0].label, "Mine");
  // Rendering the values just read gives the same lines again, so repeated saves do not drift.
  EXPECT_EQ(pw::settings_lines(), want);

  if (old_tessival.empty()) ::unsetenv("TESSIVAL");
  else ::setenv("TESSIVAL", old_tessival.c_str(), 1);
}

}  // namespace

namespace {

// The pages the main window opens are shipped with the editor.
TEST(Settings, ShippedManualHoldsThePagesTheWindowOpens) {
  pcr_phase_test::scratch_dir dir("scrivel_manual_");  // a configuration folder without a manual
  const std::string old = platform::os::get_env("TESSIVAL");
  ::setenv("TESSIVAL", dir.path().c_str(), 1);
  // With no manual in the scratch folder, the manual path must lead to the shipped one.
  pw::load_settings();
  for (const char* page : {"index.htm", "dialog_main.htm"})
    EXPECT_TRUE(platform::os::file_exists(pw::var_manual + page)) << pw::var_manual << page;
  if (old.empty()) ::unsetenv("TESSIVAL");
  else ::setenv("TESSIVAL", old.c_str(), 1);
}

}  // namespace
