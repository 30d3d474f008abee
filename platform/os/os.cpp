// Operating-system services on std::filesystem and POSIX (see os.h).
#include "platform/os/os.h"
#include "platform/os/command_words.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <thread>

#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/units.h"

// Gives the program its file, process, settings and clock services on Linux. File names pass
// through native_path before they reach the system. Starting a program runs from map_program,
// which swaps Windows names for local ones, through find_program, which yields an executable path,
// to posix_spawn with this process's environment. Settings are read and written in a folder chosen
// from environment variables, with a fallback under the user's home. State shared between calls is
// the environment, the current folder and the two test clock values, which replace the real clocks
// while they are set.
extern char** environ;

namespace platform::os {

namespace fs = std::filesystem;

// The library does the conversion first, then a leading letter and colon are cut, because POSIX
// has no drives: "C:/data/x" gives "/data/x" and "C:x" gives "x". The warning is written just when
// something was cut, so a caller must clear the string itself beforehand.
std::string native_path(std::string_view name, std::string* warning) {
  std::string r = crystlib::units::native_path(name);
  if (r.size() >= 2 && r[1] == ':' && std::isalpha(static_cast<unsigned char>(r[0]))) {
    if (warning) *warning = "drive letter " + r.substr(0, 2) + " dropped from " + r;
    r.erase(0, 2);
  }
  return r;
}

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 127 can have.
char fold(char c, bool ignore_case) {
  return ignore_case ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
}

}  // namespace

bool wildcard_match(std::string_view p, std::string_view s, bool ignore_case) {
  // Iterative match with one back-track point for the last "*".
  size_t i = 0, j = 0, star = std::string_view::npos, mark = 0;
  while (j < s.size()) {
    if (i < p.size() && (p[i] == '?' || fold(p[i], ignore_case) == fold(s[j], ignore_case))) {
      ++i;
      ++j;
    } else if (i < p.size() && p[i] == '*') {
      // Remembers where the star stands and which character of s comes next, and first tries the
      // star as matching nothing.
      star = i++;
      mark = j;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching resumes after it. With
      // "a*c" and "abcc" the star takes "b", then "c" matches too early with one character left,
      // so the star takes "bc" and the final "c" ends the match.
      i = star + 1;
      j = ++mark;
    } else {
      return false;
    }
  }
  while (i < p.size() && p[i] == '*') ++i;
  // Once s is used up the pattern must be too, apart from trailing stars: "ab*" matches "ab", but
  // "ab?" does not.
  return i == p.size();
}

// The error_code overload keeps a missing or unreadable path from throwing; it simply gives false.
// Links are followed, so a link to a regular file counts.
bool file_exists(std::string_view name) {
  std::error_code ec;
  return fs::is_regular_file(native_path(name), ec);
}

bool directory_exists(std::string_view name) {
  std::error_code ec;
  return fs::is_directory(native_path(name), ec);
}

bool copy_file(std::string_view from, std::string_view to, bool overwrite, std::string* error) {
  std::error_code ec;
  const fs::path src = native_path(from), dst = native_path(to);
  if (!fs::is_regular_file(src, ec)) {
    if (error) *error = "no such file: " + src.string();
    return false;
  }
  if (!overwrite && fs::exists(dst, ec)) {
    if (error) *error = "file exists: " + dst.string();
    return false;
  }
  // With copy_options::none the copy itself fails on an existing target, so a file that appears
  // after the check above is still not overwritten.
  fs::copy_file(src, dst, overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none, ec);
  if (ec) {
    if (error) *error = "cannot copy " + src.string() + " to " + dst.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// Follows POSIX rename: an existing target file is replaced without a question, and a move to
// another file system fails rather than turning into a copy.
bool rename_file(std::string_view from, std::string_view to, std::string* error) {
  std::error_code ec;
  fs::rename(native_path(from), native_path(to), ec);
  if (ec && error) *error = ec.message();
  return !ec;
}

namespace {

// The folder and the last component of a pattern.
std::pair<fs::path, std::string> split_pattern(std::string_view pattern) {
  fs::path p = native_path(pattern);
  fs::path dir = p.parent_path();
  // A bare pattern such as "*.txt" has no parent path, and an empty path cannot be opened as a
  // folder, so the current folder is named explicitly.
  if (dir.empty()) dir = ".";
  return {dir, p.filename().string()};
}

// Shared by delete_file and list_directory. The whole list is built before it is returned, so
// deleting the files cannot disturb a running directory iteration. A folder that cannot be opened
// gives an empty list.
std::vector<fs::path> matching_files(std::string_view pattern) {
  auto [dir, leaf] = split_pattern(pattern);
  std::vector<fs::path> r;
  std::error_code ec;
  // A leaf without wildcards is looked up directly, without reading the folder.
  if (leaf.find_first_of("*?") == std::string::npos) {
    if (fs::is_regular_file(dir / leaf, ec)) r.push_back(dir / leaf);
    return r;
  }
  // increment sets ec afresh before the condition reads it, so an entry whose type cannot be read
  // is skipped, while a failure to advance ends the loop.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Regular files of this one folder only: no recursion, no folders. A
    // symbolic link to a file counts as a file of the folder; deleting it
    // deletes the link, never what it points to.
    if (!it->is_regular_file(ec)) continue;
    if (wildcard_match(leaf, it->path().filename().string())) r.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(r.begin(), r.end());
  return r;
}

}  // namespace

// Returns the number of files really removed. A pattern without matches gives 0 and adds nothing
// to failed, so the two cases can be told apart by that list.
int delete_file(std::string_view pattern, std::vector<std::string>* failed) {
  int n = 0;
  for (const fs::path& f : matching_files(pattern)) {
    std::error_code ec;
    // remove returns false without an error when the file has vanished since it was listed; such a
    // file goes into failed by name alone, with no message.
    if (fs::remove(f, ec) && !ec) {
      ++n;
    } else if (failed) {
      failed->push_back(f.string() + (ec ? ": " + ec.message() : std::string()));
    }
  }
  return n;
}

std::vector<std::string> list_directory(std::string_view pattern) {
  std::vector<std::string> r;
  for (const fs::path& f : matching_files(pattern)) r.push_back(f.filename().string());
  return r;
}

// Times are whole seconds since the Unix epoch. On failure the function returns before touching
// times, so the caller's old values stay.
bool get_file_times(std::string_view name, file_times& times) {
  const std::string p = native_path(name);
  struct statx sx {};
  if (::statx(AT_FDCWD, p.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  times.last_access = sx.stx_atime.tv_sec;
  times.last_write = sx.stx_mtime.tv_sec;
  // Not every file system records a birth time; the returned mask tells whether it was filled in.
  // Otherwise the time of the last status change stands in, which may be later than the real
  // creation.
  times.creation = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
  return true;
}

// Tries the exact spelling first and searches the folder only if that fails. For stem "run" and
// ext ".dat", "run.DAT" is found but "Run.dat" is not. An empty result means no match.
std::string find_with_extension(std::string_view stem, std::string_view ext) {
  const std::string exact = native_path(std::string(stem) + std::string(ext));
  std::error_code ec;
  if (fs::is_regular_file(exact, ec)) return exact;
  fs::path p(exact);
  fs::path dir = p.parent_path();
  const std::string want = p.filename().string();
  std::vector<std::string> found;
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string leaf = it->path().filename().string();
    // The stem is matched as written; only the extension's case is free.
    if (leaf.size() == want.size() && leaf.compare(0, want.size() - ext.size(), want, 0, want.size() - ext.size()) == 0 &&
        wildcard_match(want.substr(want.size() - ext.size()), leaf.substr(leaf.size() - ext.size()), true))
      found.push_back(leaf);
  }
  if (found.empty()) return {};
  // Several spellings may exist side by side; byte order puts capitals first, so "run.DAT" wins
  // over "run.Dat" on every call.
  std::sort(found.begin(), found.end());
  return (dir / found.front()).string();
}

std::string current_directory() {
  std::error_code ec;
  return fs::current_path(ec).string();
}

// The current folder belongs to the whole process, so relative names used by other threads change
// meaning as well.
bool set_current_directory(std::string_view dir) {
  std::error_code ec;
  const std::string d = native_path(dir);
  if (d.empty()) return false;
  fs::current_path(d, ec);
  return !ec;
}

// An unset variable and one set to nothing look the same to the caller.
std::string get_env(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  return v ? std::string(v) : std::string();
}

namespace {

// The folder of the running program.
std::string program_directory() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

// Returns the path to start, or an empty string. A name with a slash is tested as it stands and
// not searched for; a bare name is looked for beside the running program first, then along PATH,
// so the suite's own programs win over others of the same name.
std::string find_program(std::string_view name) {
  std::error_code ec;
  const std::string n = native_path(name);
  if (n.find('/') != std::string::npos) return ::access(n.c_str(), X_OK) == 0 ? n : std::string();
  auto usable = [&](const fs::path& p) { return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0; };
  const std::string here = program_directory();
  if (!here.empty() && usable(fs::path(here) / n)) return (fs::path(here) / n).string();
  const std::string path = get_env("PATH");
  size_t start = 0;
  // The "<=" lets an empty last entry count: "/bin:" gives "/bin" and then "", which is taken as
  // the current folder, as is the single empty entry of an unset PATH.
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    fs::path dir = path.substr(start, end - start);
    if (dir.empty()) dir = ".";
    if (usable(dir / n)) return (dir / n).string();
    start = end + 1;
  }
  return {};
}

// Turns a program name into the words that start it, with at least one word in the result, since
// spawn_program takes front() unchecked. "C:/WINDOWS/Notepad.EXE" has the key "notepad" and gives
// the user's editor; an unlisted "Tool.exe" gives "Tool", its case kept.
std::vector<std::string> map_program(std::string_view program) {
  std::string name = native_path(program);
  const std::string leaf = std::filesystem::path(name).filename().string();
  std::string key = crystlib::string_utilities::l_case(leaf);
  if (key.size() > 4 && key.compare(key.size() - 4, 4, ".exe") == 0) {
    key.resize(key.size() - 4);
    // The leaf is the end of name, so cutting four characters from both removes the same
    // extension.
    name.resize(name.size() - 4);
  }
  // The Windows programs that the suite starts by name.
  static const char* const editors[] = {"notepad", "wordpad", "write"};
  static const char* const viewers[] = {"explorer", "iexplore", "hh", "winhlp32", "start"};
  for (const char* e : editors)
    if (key == e) return editor_words();
  for (const char* v : viewers)
    if (key == v) return {"xdg-open"};
  return {name};
}

// VISUAL is asked before EDITOR, and a value of blanks alone falls through to the next. Quotes are
// not treated specially here, unlike in command_words.
std::vector<std::string> editor_words() {
  for (const char* v : {"VISUAL", "EDITOR"}) {
    // The variable may carry options ("emacs -nw"): its words, never a shell line.
    std::vector<std::string> words;
    std::string e = get_env(v), cur;
    // The added blank ends the last word, so no extra push is needed after the loop.
    for (char c : e + " ") {
      if (c == ' ' || c == '\t') {
        if (!cur.empty()) words.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!words.empty()) return words;
  }
  return {"xdg-open"};
}

namespace {
// Common core of spawn and spawn_empty_input. Options that come from the mapping go before the
// caller's arguments: with EDITOR="emacs -nw", "notepad" and "a.txt" become emacs, "-nw", "a.txt".
// No shell is involved, so blanks and special characters in an argument reach the program
// unchanged.
spawn_result spawn_program(std::string_view program, const std::vector<std::string>& args_in,
                           std::string_view workdir, bool wait, const std::function<void()>& idle, bool empty_input) {
  spawn_result r;
  std::vector<std::string> mapped = map_program(program);
  std::vector<std::string> args(mapped.begin() + 1, mapped.end());
  args.insert(args.end(), args_in.begin(), args_in.end());
  const std::string exe = find_program(mapped.front());
  if (exe.empty()) {
    r.error = "program not found: " + std::string(program);
    return r;
  }
  std::vector<std::string> argv_s;
  argv_s.push_back(exe);
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of argv_s, so that vector must neither change nor go away
  // until posix_spawn has returned.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string dir = native_path(workdir);
  // The folder change takes place in the child; the caller's own current folder stays as it is.
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  if (empty_input) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    // posix_spawn returns the error number itself, so the message is built from rc and not from
    // errno.
    r.error = "cannot start " + exe + ": " + std::strerror(rc);
    return r;
  }
  r.started = true;
  // Without waiting, the result says that the program started, and its exit status is not passed
  // on.
  if (!wait) {
    // Reaped in the background so that it leaves no zombie behind.
    std::thread([pid] {
      int st = 0;
      ::waitpid(pid, &st, 0);
    }).detach();
    return r;
  }
  int status = 0;
  for (;;) {
    // With an idle callback the wait must not block: waitpid returns 0 while the child runs, idle
    // is called, and the loop sleeps 20 ms before asking again. Without one, waitpid blocks until
    // the child ends.
    pid_t w = ::waitpid(pid, &status, idle ? WNOHANG : 0);
    if (w == pid) break;
    // A signal may interrupt the wait, which is no failure, so EINTR goes round again. Other
    // errors return with started still true, because the program did start.
    if (w < 0 && errno != EINTR) {
      r.error = std::strerror(errno);
      return r;
    }
    if (idle && w == 0) {
      idle();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (WIFEXITED(status)) {
    r.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // The shell's convention for a child ended by a signal: signal 9 gives 137.
    r.exit_status = 128 + WTERMSIG(status);
  }
  return r;
}
}  // namespace

// Keeps a file name with a leading dash from being read as an option: "-x.txt" becomes "./-x.txt".
// A lone "-" is left alone, as many programs take it for standard input or output.
std::string file_argument(std::string_view name) {
  if (name.size() > 1 && name.front() == '-') return "./" + std::string(name);
  return std::string(name);
}

spawn_result spawn(std::string_view program, const std::vector<std::string>& args, std::string_view workdir,
                   bool wait, const std::function<void()>& idle) {
  return spawn_program(program, args, workdir, wait, idle, false);
}

spawn_result spawn_empty_input(std::string_view program, const std::vector<std::string>& args,
                               std::string_view workdir, bool wait, const std::function<void()>& idle) {
  return spawn_program(program, args, workdir, wait, idle, true);
}

// Builds the words but starts nothing; the caller passes them on. An empty result means failure,
// with the reason in error when that is given.
std::vector<std::string> terminal_command(std::string_view program, const std::vector<std::string>& args,
                                          std::string* error) {
  const std::string exe = find_program(program);
  if (exe.empty()) {
    if (error) *error = "program not found: " + std::string(program);
    return {};
  }
  // $TERMINAL may carry options of its own ("kitty --single-instance").
  std::vector<std::string> words = command_words(get_env("TERMINAL"));
  // A TERMINAL that is unset or names a program that cannot be found is dropped together with its
  // options, and the first installed terminal of the list is used.
  if (words.empty() || find_program(words.front()).empty()) {
    words.clear();
    for (const char* t : {"x-terminal-emulator", "xterm", "gnome-terminal", "konsole", "xfce4-terminal", "lxterminal",
                          "mate-terminal", "kitty", "alacritty", "foot"})
      if (!find_program(t).empty()) {
        words = {t};
        break;
      }
  }
  if (words.empty()) {
    if (error)
      *error = "no terminal emulator found to run " + std::string(program) +
               " in (set TERMINAL, or install xterm or x-terminal-emulator)";
    return {};
  }
  // gnome-terminal takes the command after "--", the others after "-e".
  words.push_back(fs::path(words.front()).filename() == "gnome-terminal" ? "--" : "-e");
  words.push_back(exe);
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

// The name is compared without folder, case or ".exe", so "GModarix.exe" gives "modarix". A name
// outside the table gives nullopt.
std::optional<std::string> stand_in_for(std::string_view program) {
  static const char* const table[][2] = {{"gmodarix", "modarix"}, {"mapelle", "fourier"}, {"fglisk", ""}};
  std::string key = crystlib::string_utilities::l_case(fs::path(native_path(program)).filename().string());
  if (key.size() > 4 && key.compare(key.size() - 4, 4, ".exe") == 0) key.resize(key.size() - 4);
  for (const auto& row : table)
    if (key == row[0]) return std::string(row[1]);
  return std::nullopt;
}

std::string outside_program_message(std::string_view program, std::string_view where_set) {
  return "The program " + std::string(program) + " is not part of the Tessival suite. It is looked for " +
         std::string(where_set) + ".";
}

std::string data_directory() {
  std::error_code ec;
  const std::string here = program_directory();
  // The data lie beside the program's folder: a program in /usr/bin looks in /usr/share/tessival.
  const fs::path installed = fs::path(here).parent_path() / "share" / "tessival";
  if (!here.empty() && fs::is_directory(installed, ec)) return installed.lexically_normal().string();
#if defined(TESSIVAL_SOURCE_DIR) && defined(TESSIVAL_BUILD_DIR)
  // A program of the build tree without the laid-out data (a test program)
  // reads the source tree's; an installed copy whose data are missing says
  // that a document does not exist rather than reach back into the sources.
  const fs::path rel = fs::path(here).lexically_relative(TESSIVAL_BUILD_DIR);
  // A relative path that starts with ".." lies outside the build tree. With build folder /b, a
  // program in /b/tests gives "tests" and reads the sources, while one in /usr/bin gives
  // "../usr/bin" and does not.
  if (here.empty() || (!rel.empty() && *rel.begin() != "..")) return TESSIVAL_SOURCE_DIR;
  return installed.lexically_normal().string();
#else
  return here;
#endif
}

// Returns an empty string when the file does not exist, so the caller needs no check of its own.
std::string data_path(std::string_view relative) {
  std::error_code ec;
  const fs::path p = fs::path(data_directory()) / native_path(relative);
  return fs::exists(p, ec) ? p.string() : std::string();
}

// Gives the program alone, without the options its variable may carry. front() is valid because
// editor_words returns at least one word.
std::string text_editor() { return editor_words().front(); }

spawn_result open_document(std::string_view file_or_url) {
  return spawn("xdg-open", {native_path(file_or_url)});
}

namespace {

// The account's home folder: HOME when it is set (and not blank), else the
// one the password database gives the user; empty when neither does.
std::string home_folder() {
  std::string home = crystlib::trim(get_env("HOME"));
  if (!home.empty()) return home;
  // getpwuid_r stores the strings of the entry in this buffer, so pw_dir must be copied into home
  // before the buffer goes. A user without an entry gives return value 0 with found still null,
  // hence the separate test.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    home = found->pw_dir;
  return home;
}

// The folder named by the first of the variables that is set, else the
// desktop's configuration folder of the suite; created when missing.
std::string config_folder(std::initializer_list<const char*> variables) {
  fs::path dir;
  for (const char* v : variables) {
    // A blank value names no folder (it is taken as unset).
    std::string e = crystlib::trim(get_env(v));
    if (!e.empty()) {
      dir = native_path(e);
      break;
    }
  }
  if (dir.empty()) {
    // A blank XDG_CONFIG_HOME is unset too: the folder is then ~/.config's
    // (relative to the current folder only when no home is known at all).
    std::string xdg = crystlib::trim(get_env("XDG_CONFIG_HOME"));
    dir = xdg.empty() ? fs::path(home_folder()) / ".config" / "tessival" : fs::path(xdg) / "tessival";
  }
  std::error_code ec;
  // Creates missing parents too. A failure is not reported here; the path is returned all the
  // same, and the later opening of a file in it fails.
  fs::create_directories(dir, ec);
  std::string d = dir.string();
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}
}  // namespace

std::string config_directory() { return config_folder({"TESSIVAL", "TARQUIL"}); }

// The given variable takes precedence over the two common ones. The copy in v supplies the
// terminating zero that getenv needs and a string_view may lack, and it outlives the call.
std::string config_directory(std::string_view variable) {
  const std::string v(variable);
  return config_folder({v.c_str(), "TESSIVAL", "TARQUIL"});
}

// A missing or unreadable file gives an empty list, the same as an empty file. The lines come
// without their newlines.
std::vector<std::string> read_settings(std::string_view file) {
  std::vector<std::string> lines;
  std::ifstream in(fs::path(config_directory()) / native_path(file));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

int write_settings(std::string_view file, const std::vector<std::string>& lines) {
  const std::string path = (fs::path(config_directory()) / native_path(file)).string();
  return crystlib::units::write_file_replacing(path, lines);
}

namespace {
std::optional<date_time> test_now;
std::optional<std::int64_t> test_ticks;
}  // namespace

// Both values are replaced on each call, so passing nullopt for one returns that clock to real
// time.
void set_test_clock(std::optional<date_time> now, std::optional<std::int64_t> ticks) {
  test_now = now;
  test_ticks = ticks;
}

date_time local_date_time() {
  if (test_now) return *test_now;
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  ::localtime_r(&ts.tv_sec, &tm);
  // tm counts years from 1900 and months from 0, hence the additions. The last field is hundredths
  // of a second: 987654321 ns gives 98, cut and not rounded, so it stays within 0 to 99.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
          static_cast<int>(ts.tv_nsec / 10000000)};
}

// Uses the monotonic clock, which setting the system time does not move. Its starting point is
// arbitrary, so differences between two calls are what count: 12 s and 340000000 ns give 1234.
std::int64_t timer_hundredths() {
  if (test_ticks) return *test_ticks;
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 100 + ts.tv_nsec / 10000000;
}

// Processor seconds used by all threads of this process together; time spent sleeping or waiting
// does not count.
double processor_time() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Creates the file, empty, as well as naming it, so no other process can take the name in between.
// The caller has to delete it. An empty result means failure.
std::string unique_temp_file(std::string_view prefix, std::string_view suffix, std::string* error) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  std::string pattern = (dir / (std::string(prefix) + "XXXXXX" + std::string(suffix))).string();
  // mkstemps overwrites the six X in place, so pattern holds the final name afterwards. It needs
  // the suffix length to find them, since they do not stand at the end.
  const int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return {};
  }
  ::close(fd);
  return pattern;
}

std::vector<std::string> command_words(std::string_view text) {
  std::vector<std::string> words;
  std::string w;
  // any records that a word has begun even if it has no characters yet, which is how "" yields an
  // empty word while a run of blanks yields none.
  bool quoted = false, any = false;
  for (char c : text) {
    // A quote switches grouping without ending the word, so x"y z" is the single word "xy z".
    // There is no escape for a quote, and an unclosed one groups up to the end of the text.
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) words.push_back(w);
      w.clear();
      any = false;
    } else {
      w += c;
      any = true;
    }
  }
  if (any) words.push_back(w);
  return words;
}

}  // namespace platform::os
