// Operating-system services: confined wildcard deletion, copies, file times,
// extension case, program starting and Windows names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <pwd.h>
#include <unistd.h>

#include "platform/os/os.h"
#include "test_temp.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// An output stream does not make folders, so the parent comes first; without it the file would
// silently not appear. The stream is a temporary, closed at the end of its statement, so the text
// is on disk before the caller's next step. An existing file is overwritten.
void touch(const fs::path& p, const std::string& text = "x") {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// The stream-buffer iterator keeps blanks and line ends, which the exact comparisons below need. A
// file that cannot be opened reads as an empty string, so comparing with a text that is not empty
// also shows that the file is there.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Os, WildcardDeleteStaysInItsFolder) {
  const fs::path root = test_temp_path("os_delete");
  const fs::path dir = root / "work";
  touch(root / "up.tmp");            // one folder up
  touch(dir / "sub" / "below.tmp");  // one folder below
  touch(dir / "a.tmp");
  touch(dir / "b.TMP.tmp");
  touch(dir / "keep.dat");
  fs::create_directories(dir / "folder.tmp");  // a folder that matches
  // The link matches the pattern but points outside the folder. Because up.tmp must still exist
  // after the deletion, the link has to be removed as a name and not followed.
  fs::create_symlink(root / "up.tmp", dir / "link.tmp");

  std::vector<std::string> failed;
  // Windows separators and a drive letter are taken as this system's names.
  const std::string pattern = "C:" + dir.string() + "\\*.tmp";
  // Four names in the folder match, but folder.tmp is a directory: it is passed over, not counted,
  // and not reported in the list of failures either.
  EXPECT_EQ(os::delete_file(pattern, &failed), 3);  // a.tmp, b.TMP.tmp and the link itself
  EXPECT_TRUE(failed.empty());
  EXPECT_TRUE(fs::exists(root / "up.tmp"));
  EXPECT_TRUE(fs::exists(dir / "sub" / "below.tmp"));
  EXPECT_TRUE(fs::exists(dir / "keep.dat"));
  EXPECT_TRUE(fs::is_directory(dir / "folder.tmp"));
  EXPECT_FALSE(fs::exists(dir / "a.tmp"));
  // A name without wildcard deletes that one file, never a folder.
  EXPECT_EQ(os::delete_file((dir / "keep.dat").string()), 1);
  EXPECT_EQ(os::delete_file((dir / "folder.tmp").string()), 0);
  EXPECT_EQ(os::delete_file((dir / "none*.x").string()), 0);
}

TEST(Os, CopyWithAndWithoutOverwrite) {
  const fs::path dir = test_temp_path("os_copy");
  touch(dir / "from.txt", "new");
  touch(dir / "to.txt", "old");
  std::string err;
  // With overwriting off, an existing target is refused, and the old text read back shows that it
  // was not truncated before the refusal.
  EXPECT_FALSE(os::copy_file((dir / "from.txt").string(), (dir / "to.txt").string(), false, &err));
  EXPECT_NE(err.find("exists"), std::string::npos);
  EXPECT_EQ(slurp(dir / "to.txt"), "old");
  EXPECT_TRUE(os::copy_file((dir / "from.txt").string(), (dir / "to.txt").string(), true));
  EXPECT_EQ(slurp(dir / "to.txt"), "new");
  // Overwriting is on here, so the missing source is the only reason left to fail. The message
  // string is used again and must be replaced: it still holds the text from the first refusal.
  EXPECT_FALSE(os::copy_file((dir / "missing.txt").string(), (dir / "x.txt").string(), true, &err));
  EXPECT_NE(err.find("no such file"), std::string::npos);
}

TEST(Os, FileTimesAndListing) {
  const fs::path dir = test_temp_path("os_times");
  touch(dir / "b.dat");
  touch(dir / "a.dat");
  touch(dir / "c.txt");
  // Two days back keeps this time well apart from the moment the file was made, so a result taken
  // from the current time would not pass.
  const auto t = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(dir / "a.dat", t);
  os::file_times ft;
  ASSERT_TRUE(os::get_file_times((dir / "a.dat").string(), ft));
  // The file clock may count from another epoch than the system clock. The time is converted first
  // and then cut to whole seconds, the unit and epoch in which last_write is compared.
  const auto expect = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::file_clock::to_sys(t).time_since_epoch())
                          .count();
  EXPECT_EQ(ft.last_write, expect);
  EXPECT_GT(ft.creation, 0);
  EXPECT_FALSE(os::get_file_times((dir / "none").string(), ft));
  // The files were made in the order b, a, and the list must come back sorted, as bare names
  // without their folder; c.txt does not match.
  EXPECT_EQ(os::list_directory((dir / "*.dat").string()), (std::vector<std::string>{"a.dat", "b.dat"}));
}

TEST(Os, ExtensionFoundWhateverItsCase) {
  const fs::path dir = test_temp_path("os_case");
  touch(dir / "run1.PRF");
  touch(dir / "Run1.prf");  // another stem: not a match for run1
  // The stem must agree in case while the extension need not, and the result carries the spelling
  // on disk: asking for ".prf" gives "run1.PRF". The two files differ in case alone, so the test
  // needs a file system that tells case apart.
  EXPECT_EQ(os::find_with_extension((dir / "run1").string(), ".prf"), (dir / "run1.PRF").string());
  EXPECT_EQ(os::find_with_extension((dir / "run1").string(), ".PRF"), (dir / "run1.PRF").string());
  EXPECT_EQ(os::find_with_extension((dir / "run2").string(), ".prf"), "");
}

TEST(Os, ProgramsStartFromArgumentVectors) {
  const fs::path dir = test_temp_path("os_spawn");
  fs::create_directories(dir);
  // Missing program: reported, nothing started.
  auto r = os::spawn("no-such-program-of-the-suite", {});
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.error.find("not found"), std::string::npos);
  // Exit status 3, in the working directory given, with words that a shell would split or expand.
  int idles = 0;
  // The output file is read straight after this call, so the call has to wait for the program to
  // end. The helper's first word is its exit status and the second its output file; the others
  // must arrive unchanged, with "a b" still one word and "$HOME;*" not expanded.
  r = os::spawn(EXIT_HELPER, {"3", (dir / "out.txt").string(), "a b", "$HOME;*"}, dir.string(), true,
                [&] { ++idles; });
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_status, 3);
  // The folder is made canonical because a process sees its working directory with symbolic links
  // resolved, and the temporary path may contain some.
  EXPECT_EQ(slurp(dir / "out.txt"), fs::canonical(dir).string() + "\na b\n$HOME;*\n");
  // A working directory that does not exist is a failure to start.
  r = os::spawn(EXIT_HELPER, {"0"}, (dir / "nowhere").string(), true);
  EXPECT_FALSE(r.started);
}

TEST(Os, NamesFromWindows) {
  struct row {
    const char* in;
    const char* out;
    bool warned;
  };
  // Dropping a drive letter gives a warning; turning separators round or trimming blanks at the
  // end does not. "d:run.pcr" has no separator after the drive, so it stays a relative name.
  const row rows[] = {
      {"C:\\data\\run1.dat", "/data/run1.dat", true},
      {"d:run.pcr", "run.pcr", true},
      {"sub\\dir/file.x  ", "sub/dir/file.x", false},
      {"plain", "plain", false},
  };
  for (const row& r : rows) {
    // A new string for each row keeps a warning from one name from counting for the next.
    std::string warn;
    EXPECT_EQ(os::native_path(r.in, &warn), r.out) << r.in;
    EXPECT_EQ(!warn.empty(), r.warned) << r.in;
  }
  struct wrow {
    const char* pattern;
    const char* name;
    bool ic, match;
  };
  // A "?" takes exactly one character, so "a?c" refuses "ac", while "*" also takes none. For
  // "*x*y" on "axxbxy" the stars can take "a" and "xbx". The dot is an ordinary character: "*.dat"
  // does not match "dat".
  const wrow wild[] = {
      {"*.tmp", "a.tmp", false, true},   {"*.tmp", "a.TMP", false, false}, {"*.tmp", "a.TMP", true, true},
      {"a?c*", "abcdef", false, true},   {"a?c", "ac", false, false},      {"*", "", false, true},
      {"*x*y", "axxbxy", false, true},   {"*.dat", "dat", false, false},
  };
  for (const wrow& w : wild) EXPECT_EQ(os::wildcard_match(w.pattern, w.name, w.ic), w.match) << w.pattern << " " << w.name;
}

TEST(Os, SettingsLiveInTheConfigurationFolder) {
  const fs::path dir = test_temp_path("os_config");
  ::setenv("TESSIVAL", dir.string().c_str(), 1);
  EXPECT_EQ(os::config_directory(), dir.string());
  // A result of 0 means that the settings were written; reading them back gives the same lines in
  // the same order.
  EXPECT_EQ(os::write_settings("plot.ini", {"a=1", "b=2"}), 0);
  EXPECT_EQ(os::read_settings("plot.ini"), (std::vector<std::string>{"a=1", "b=2"}));
  ::unsetenv("TESSIVAL");
}

TEST(Os, OneRuleForTheConfigurationFolderOfEveryProgram) {
  // The program's own variable, then TESSIVAL, TARQUIL, XDG_CONFIG_HOME and
  // HOME, then the account's home in the password database: the first that
  // is set (and not blank) names the folder, which is made when missing.
  const fs::path root = test_temp_path("os_config_rule");
  const std::string own = (root / "own").string(), tes = (root / "tes").string(), tar = (root / "tar").string(),
                    xdg = (root / "xdg").string(), home = (root / "home").string();
  const std::string old_home = os::get_env("HOME"), old_xdg = os::get_env("XDG_CONFIG_HOME");
  // The record belongs to the C library and a later lookup may overwrite it, so the home folder is
  // copied into a path before the rows run.
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_TRUE(account && account->pw_dir && account->pw_dir[0] == '/');
  const fs::path account_config = fs::path(account->pw_dir) / ".config";
  const std::string account_folder = (account_config / "tessival").string();
  // The account's folders this test makes are removed at its end.
  const bool had_config = fs::exists(account_config), had_folder = fs::exists(account_folder);
  struct row {
    const char* variable;  // the program's variable
    std::string own_value, tessival, tarquil, xdg_home;
    std::string folder;
    const char* home_value = nullptr;  // HOME when not the test's home ("" unset)
  };
  // The program's own variable comes first even when it is TARQUIL, so that row gives tar although
  // TESSIVAL is set as well. The suite's variables name the folder itself, with a slash at the end
  // dropped; XDG_CONFIG_HOME gets "/tessival" added, and a home folder "/.config/tessival".
  const std::vector<row> rows = {
      {"VANTRELIX_TEST_DIR", own, tes, tar, xdg, own},
      {"VANTRELIX_TEST_DIR", "", tes, tar, xdg, tes},
      {"VANTRELIX_TEST_DIR", "", "", tar, xdg, tar},
      {"TARQUIL", "", tes, tar, xdg, tar},
      {"TARQUIL", "", tes, "", xdg, tes},
      {"TESSIVAL", "", "", tar, xdg, tar},
      {"TESSIVAL", "", "", "", xdg, xdg + "/tessival"},
      {"TARQUIL", "", "", "", "", home + "/.config/tessival"},
      {"TESSIVAL", "", tes + "/", "", "", tes},
      // A blank value names no folder: the rule goes on (no folder "   ").
      {"TESSIVAL", "", "   ", tar, xdg, tar},
      {"VANTRELIX_TEST_DIR", " ", "  ", "", xdg, xdg + "/tessival"},
      {"TESSIVAL", "", "", "", "  ", home + "/.config/tessival"},
      // Without HOME (or with a blank one) the account's home is asked for,
      // not a ".config" under the current folder.
      {"TARQUIL", "", "", "", "", account_folder, ""},
      {"VANTRELIX_TEST_DIR", "", "", "", " ", account_folder, "  "},
      {"TESSIVAL", "", "", "", xdg, xdg + "/tessival", ""},
  };
  // An empty value removes the variable, while one of blanks is really set, so the rows can test
  // unset and blank separately.
  auto put = [](const char* v, const std::string& value) {
    if (value.empty()) ::unsetenv(v);
    else ::setenv(v, value.c_str(), 1);
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.variable) + " -> " + r.folder);
    put("HOME", r.home_value ? r.home_value : home);
    put("TESSIVAL", r.tessival);
    put("TARQUIL", r.tarquil);
    put("XDG_CONFIG_HOME", r.xdg_home);
    // For TESSIVAL and TARQUIL the value is already in place from its own column. Putting the
    // empty own_value here would unset it again.
    if (std::string(r.variable) != "TESSIVAL" && std::string(r.variable) != "TARQUIL") put(r.variable, r.own_value);
    EXPECT_EQ(os::config_directory(r.variable), r.folder);
    EXPECT_TRUE(fs::is_directory(r.folder));
    if (std::string(r.variable) == "TESSIVAL") { EXPECT_EQ(os::config_directory(), r.folder); }
    ::unsetenv("VANTRELIX_TEST_DIR");
  }
  for (const char* v : {"TESSIVAL", "TARQUIL"}) ::unsetenv(v);
  put("HOME", old_home);
  put("XDG_CONFIG_HOME", old_xdg);
  std::error_code ec;
  // The inner folder goes first, since remove takes only an empty directory. If something else has
  // been put into either folder, the call fails into ec and the contents stay.
  if (!had_folder) fs::remove(account_folder, ec);
  if (!had_config) fs::remove(account_config, ec);
}

TEST(Os, ConsoleProgramsInATerminalAndTheProgramsOutsideTheSuite) {
  const fs::path bin = test_temp_path("os_terminal");
  fs::create_directories(bin);
  // Empty scripts with execute permission are enough, as the test looks at the command built and
  // does not run it. With PATH set to this folder alone, emulators installed on the machine cannot
  // change the result.
  for (const char* p : {"modarix", "xterm", "gnome-terminal", "kitty"}) {
    touch(bin / p, "#!/bin/sh\n");
    fs::permissions(bin / p, fs::perms::owner_all);
  }
  const std::string old_path = os::get_env("PATH"), old_terminal = os::get_env("TERMINAL");
  ::setenv("PATH", bin.c_str(), 1);
  const std::string modarix = (bin / "modarix").string();
  struct row {
    const char* terminal;
    std::vector<std::string> args;
    std::vector<std::string> argv;  // empty: not started
  };
  // $TERMINAL is split into words, so its option comes before the part that starts the program.
  // That part differs: gnome-terminal takes "--", the others "-e". The argument "a b" stays one
  // word.
  const std::vector<row> rows = {
      {"kitty --single-instance", {"a b"}, {"kitty", "--single-instance", "-e", modarix, "a b"}},
      {"gnome-terminal", {}, {"gnome-terminal", "--", modarix}},
      {"", {}, {"xterm", "-e", modarix}},                   // the first emulator found on PATH
      {"no-such-terminal", {"x"}, {"xterm", "-e", modarix, "x"}},  // a $TERMINAL that is not there
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.terminal);
    ::setenv("TERMINAL", r.terminal, 1);
    std::string why;
    EXPECT_EQ(os::terminal_command("modarix", r.args, &why), r.argv);
    EXPECT_TRUE(why.empty()) << why;
  }
  std::string why;
  EXPECT_TRUE(os::terminal_command("fourier", {}, &why).empty());
  EXPECT_EQ(why, "program not found: fourier");
  // With the emulators gone but modarix still there, the failure can only come from the missing
  // terminal, not from a missing program.
  fs::remove(bin / "xterm");
  fs::remove(bin / "gnome-terminal");
  fs::remove(bin / "kitty");
  ::unsetenv("TERMINAL");
  EXPECT_TRUE(os::terminal_command("modarix", {}, &why).empty());
  EXPECT_NE(why.find("no terminal emulator found to run modarix"), std::string::npos) << why;
  ::setenv("PATH", old_path.c_str(), 1);
  if (!old_terminal.empty()) ::setenv("TERMINAL", old_terminal.c_str(), 1);

  struct stand_in {
    const char* program;
    std::optional<std::string> console;
  };
  // The lookup ignores case, a Windows folder and ".exe". A program without an entry gives no
  // value, which the optional keeps apart from an empty string.
  const stand_in stand_ins[] = {{"gmodarix", "modarix"}, {"GMODARIX.EXE", "modarix"}, {"C:\\bin\\mapelle.exe", "fourier"},
                                {"fglisk", ""},          {"scrivel", std::nullopt},  {"modarix", std::nullopt}};
  for (const stand_in& r : stand_ins) EXPECT_EQ(os::stand_in_for(r.program), r.console) << r.program;
}

TEST(Os, RunTimeDataOfTheSourceTreeForAProgramOutsideAnInstall) {
  // A test program lives in the build tree: no share/tessival beside it.
  EXPECT_TRUE(fs::is_directory(fs::path(os::data_directory()) / "docs"));
  EXPECT_FALSE(os::data_path("docs/scrivel_htman/index.htm").empty());
  EXPECT_TRUE(os::data_path("docs/no such document.htm").empty());
}

TEST(Os, ClocksCanBeFixed) {
  os::set_test_clock(os::date_time{2006, 10, 3, 14, 5, 9, 12}, 4711);
  EXPECT_EQ(os::local_date_time().year, 2006);
  EXPECT_EQ(os::local_date_time().minute, 5);
  EXPECT_EQ(os::timer_hundredths(), 4711);
  // The fixed clock is shared by the whole process, so it is released here before the real timer
  // is read. Two readings may fall in the same hundredth, hence "not less" below.
  os::set_test_clock(std::nullopt);
  const auto t1 = os::timer_hundredths();
  EXPECT_GE(os::timer_hundredths(), t1);
  EXPECT_GE(os::processor_time(), 0.0);
}

TEST(Os, WindowsProgramsAreMappedOnce) {
  ::setenv("VISUAL", "emacs  -nw", 1);
  ::setenv("EDITOR", "vi", 1);
  struct row {
    const char* name;
    std::vector<std::string> words;
  };
  // VISUAL is preferred to EDITOR, and its two blanks separate words without making an empty one.
  // Names lose ".exe" in either case; a name with a folder keeps it in this system's form, without
  // the drive.
  const row rows[] = {
      {"notepad.exe", {"emacs", "-nw"}}, {"NOTEPAD", {"emacs", "-nw"}},   {"hh.exe", {"xdg-open"}},
      {"explorer", {"xdg-open"}},        {"tessiwin.exe", {"tessiwin"}}, {"C:\\bin\\ito13.EXE", {"/bin/ito13"}},
  };
  for (const row& r : rows) EXPECT_EQ(os::map_program(r.name), r.words) << r.name;
  ::unsetenv("VISUAL");
  // Each variable removed moves the choice one step on: first to EDITOR, then to the desktop's
  // opener.
  EXPECT_EQ(os::editor_words(), (std::vector<std::string>{"vi"}));
  ::unsetenv("EDITOR");
  EXPECT_EQ(os::text_editor(), "xdg-open");
  // The suite's programs are found beside the running one first.
  EXPECT_EQ(os::find_program("platform_exit_helper"), std::filesystem::path(EXIT_HELPER).string());
  // Status 4 can only come from the helper itself, so this shows that spawn also maps the Windows
  // name before it looks for the program.
  auto r = os::spawn("platform_exit_helper.exe", {"4"}, {}, true);
  EXPECT_EQ(r.exit_status, 4);
}
