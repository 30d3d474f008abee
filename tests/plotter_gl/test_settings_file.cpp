// The settings file: every field written and read back, its 54 lines, the
// logical pair of line 4, a short file, and failing writes that keep the old
// file byte for byte.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "plotter_gl_fixture.h"
#include "plotter_gl/tqn_io_files.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace io = tarquilgl::tqn_io_files;
namespace ini = tarquilgl::tqn_initialize;
namespace fs = std::filesystem;

// Reads in binary mode, so the comparison with the old contents is byte for byte. A missing file
// gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
std::vector<std::string> lines_of(const fs::path& p) {
  std::vector<std::string> r;
  std::ifstream in(p);
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}
// Replaces whatever the file held, so the loops below can reuse one name. The stream is closed on
// return, before the reader opens the file.
void write_lines(const fs::path& p, const std::vector<std::string>& lines) {
  std::ofstream out(p);
  for (const std::string& l : lines) out << l << "\n";
}

// Points the suite directory at a folder named after the running test, so that a "global" save
// lands there and the tests do not meet in one file.
class TqnSettingsFile : public PlotterGl {
 protected:
  void SetUp() override {
    PlotterGl::SetUp();
    ini::configure_for_os(4);
    pg::program_name = "tarquilgl";
    pg::program_version = "Version: 0.36b";
    pg::program_date = "February - 2006";
    pg::settings_file_name = "tqgraph036.set";
    dir = test_temp_path(std::string("plotter_gl_settings_") +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    pg::preferences.suite_dir = dir.string();
  }
  fs::path dir;
};

// Every field of the record given a value of its own.
void set_every_field() {
  pg::preferences_type& p = pg::preferences;
  p.always_save_context = true;
  p.use_internal_editor = false;
  // Fills the 200 columns of the field, with a last character of its own, so a text cut one short
  // or shifted would not compare equal.
  p.text_editor = std::string(199, 'e') + "E";
  p.web_browser = "firefox --new-window";
  p.pdf_reader = "evince";
  p.cif_viewer = "cif view";
  p.ps_viewer = std::string(200, 'p');
  // One counter runs on through the styles, the integers and the level colours, so that two
  // integers exchanged on the way to the file or back show up.
  int v = 1;
  for (auto& s : p.profile_style) {
    s = {v, v % 5 - 1, v % 5 + 1, v + 1000, v % 8 + 1, v + 2, v % 2 == 0};
    ++v;
  }
  p.title_single = "Single title";
  p.title_multi = std::string(50, 'm');
  int* ints[] = {&p.frame_background, &p.frame_foreground, &p.title_colour, &p.title_position, &p.title_font,
                 &p.title_style, &p.title_size, &p.xlabel_colour, &p.xlabel_position, &p.xlabel_font, &p.xlabel_style,
                 &p.xlabel_size, &p.ylabel_colour, &p.ylabel_position, &p.ylabel_font, &p.ylabel_style,
                 &p.ylabel_size, &p.legend_position, &p.legend_font, &p.legend_style, &p.legend_size,
                 &p.xscale_colour, &p.xscale_format, &p.xscale_font, &p.xscale_style, &p.xscale_size,
                 &p.yscale_colour, &p.yscale_format, &p.yscale_font, &p.yscale_style, &p.yscale_size,
                 &p.ycalc_colour, &p.ycalc_line_style, &p.ycalc_pitch, &p.ycalc_marker_type, &p.ycalc_marker_size,
                 &p.ydiff_colour, &p.ydiff_line_style, &p.ydiff_pitch, &p.ydiff_marker_type, &p.ydiff_marker_size,
                 &p.refl_colour, &p.refl_pitch, &p.exclreg_colour, &p.contour_background, &p.contour_foreground,
                 &p.contour_zmin_colour, &p.contour_zmax_colour, &p.contour_type, &p.contour_levels,
                 &p.contour_granularity, &p.graph3d_background, &p.surf_background, &p.surf_lattice,
                 &p.surf_zmin_colour, &p.surf_zmax_colour, &p.surf_type, &p.qv_background, &p.qv_foreground,
                 &p.qv_exclreg_colour};
  for (int* i : ints) *i = 16777215 - 37 * (v++);
  for (int& c : p.contour_level_colour) c = v++;
  p.refl_live_mode = true;
  p.exclreg_show = false;
  p.exclreg_ignore_sides = true;
  p.exclreg_match_colour = false;
  p.hide_negative = false;
  p.qv_show_exclreg = false;
  p.contour_title = "Contour";
  p.graph3d_title = "3D lines";
  p.surf_title = "Surface";
}

TEST_F(TqnSettingsFile, EveryFieldWrittenAndReadBack) {
  set_every_field();
  const pg::preferences_type written = pg::preferences;
  int flag = -1;
  std::string message;
  io::save_pref_file(flag, message, "global");
  ASSERT_EQ(flag, 0) << message;
  const std::vector<std::string> lines = lines_of(dir / "tqgraph036.set");
  ASSERT_EQ(lines.size(), 54u);
  EXPECT_EQ(lines[0], "<<<<< Preferences setting file >>>>>");
  EXPECT_EQ(lines[1], "tarquilgl Version: 0.36b February - 2006");
  EXPECT_EQ(lines[3], "  T  F");
  EXPECT_EQ(lines[4], dir.string());
  for (int k = 5; k <= 9; ++k) EXPECT_EQ(lines[static_cast<size_t>(k)].size(), 200u) << k + 1;
  EXPECT_EQ(lines[7], "evince" + std::string(194, ' '));
  // The first profile style, made with v = 1: 1 % 5 - 1 = 0, 1 % 5 + 1 = 2, 1 + 1000 = 1001, 1 % 8
  // + 1 = 2, 1 + 2 = 3, and F because 1 is odd.
  EXPECT_EQ(lines[11], "         1         0         2      1001         2         3  F");
  // "Single title" has 12 characters, so the length of 50 comes from padding.
  EXPECT_EQ(lines[24].size(), 50u);
  EXPECT_EQ(lines[42].size(), 200u);
  EXPECT_EQ(lines[52], "  F");

  // Emptied first, so that a value the reader misses cannot match by still being in memory.
  pg::preferences = pg::preferences_type{};
  io::open_pref_file((dir / "tqgraph036.set").string(), flag, message);
  ASSERT_EQ(flag, 0) << message;
  EXPECT_TRUE(pg::preferences == written);
}

TEST_F(TqnSettingsFile, LineFourAndTheSecondExcludedRegionLineWin) {
  ini::preferences_default();
  std::vector<std::string> lines = io::settings_lines();
  lines[3] = "  T  F";
  lines[26] = "         1         2         3  T";
  lines[37] = "         9  F  T  F  T";
  write_lines(dir / "a.set", lines);
  int flag = -1;
  std::string message;
  io::open_pref_file((dir / "a.set").string() + "   ", flag, message);
  ASSERT_EQ(flag, 0);
  EXPECT_TRUE(pg::preferences.always_save_context);
  EXPECT_FALSE(pg::preferences.use_internal_editor);
  EXPECT_EQ(pg::preferences.frame_foreground, 2);
  EXPECT_EQ(pg::preferences.exclreg_colour, 9);  // line 38 is read last
  EXPECT_FALSE(pg::preferences.exclreg_show);
}

TEST_F(TqnSettingsFile, AShortOrBrokenFileNamesItsGroupAndKeepsWhatWasRead) {
  set_every_field();
  const pg::preferences_type written = pg::preferences;
  const std::vector<std::string> full = io::settings_lines();
  struct read_case {
    size_t keep;            // lines kept
    // Must be below keep, since it indexes the lines that were kept.
    int broken;             // 0-based line made unreadable, -1 none
    const char* message;
  };
  const std::vector<read_case> cases = {
      {0, -1, "Error reading line 1 of header"},
      {30, -1, "Error reading graphic 2D preferences values"},
      {54, 3, "Error reading enviroment preferences values"},
      {54, 15, "Error reading setting of profiles data"},
      {54, 36, "Error reading PRF preferences values"},
      {54, 42, "Error reading graphic 2D contour preferences values"},
      {49, -1, "Error reading graphic 3D Surface preferences values"},
      {53, -1, "Error reading QuickView preferences values"},
  };
  for (const read_case& c : cases) {
    std::vector<std::string> lines(full.begin(), full.begin() + static_cast<long>(c.keep));
    if (c.broken >= 0) lines[static_cast<size_t>(c.broken)] = "  X  Y  bad";
    write_lines(dir / "short.set", lines);
    // Each round starts from the defaults, so a value stored by an earlier case cannot satisfy a
    // later check.
    ini::preferences_default();
    pg::preferences.text_editor.clear();
    int flag = 0;
    std::string message;
    io::open_pref_file((dir / "short.set").string(), flag, message);
    EXPECT_EQ(flag, 1) << c.message;
    EXPECT_EQ(message, c.message);
    if (c.keep == 30) {
      // Lines 1 to 30 are stored: the y-label line is, the legend line is not.
      EXPECT_EQ(pg::preferences.text_editor, written.text_editor);
      EXPECT_EQ(pg::preferences.ylabel_size, written.ylabel_size);
      // The filled record held a number above 16 million here, so 10 shows that the default was
      // kept.
      EXPECT_EQ(pg::preferences.legend_size, 10);
    }
  }
  int flag = 0;
  std::string message;
  io::open_pref_file((dir / "none.set").string(), flag, message);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(message, "Unable to read setting file");
}

// A text ending in carriage returns (a file from another system, or a text
// cut at its length just after one) is read without them, so that what was
// read is written back as lines that read again into the same lines.
TEST_F(TqnSettingsFile, ATextEndingInACarriageReturnIsWrittenBackTheSame) {
  struct cr_case {
    size_t line;           // 0-based
    std::string record;    // the line as it stands in the file
    std::string pg::preferences_type::*field;
    std::string value;     // as read
  };
  // The editor, reader and title texts are cut at 200 or 50 characters before their returns go. Of
  // 199 e and two returns, the cut keeps one return, which is then dropped. Of 48 t, a blank, a
  // return and " tail", the cut at 50 leaves the blank and the return at the end, and both go. A
  // return inside the text, as in "a\rb", stays.
  const std::vector<cr_case> cases = {
      {4, "/home/me/suite\r\r", &pg::preferences_type::suite_dir, "/home/me/suite"},
      {4, "/opt/s \r \r\r", &pg::preferences_type::suite_dir, "/opt/s"},
      {5, std::string(199, 'e') + "\r\r", &pg::preferences_type::text_editor, std::string(199, 'e')},
      {7, std::string(199, 'v') + "\rmore", &pg::preferences_type::pdf_reader, std::string(199, 'v')},
      {24, std::string(48, 't') + " \r tail", &pg::preferences_type::title_single, std::string(48, 't')},
      {39, "a\rb\r\r", &pg::preferences_type::contour_title, "a\rb"},
  };
  for (const cr_case& c : cases) {
    ini::preferences_default();
    std::vector<std::string> lines = io::settings_lines();
    lines[c.line] = c.record;
    write_lines(dir / "cr.set", lines);
    int flag = 1;
    std::string message;
    io::open_pref_file((dir / "cr.set").string(), flag, message);
    ASSERT_EQ(flag, 0) << c.line << " " << message;
    EXPECT_EQ(pg::preferences.*c.field, c.value) << c.line;
    // What was read is turned into lines again, saved and read once more. The second set of lines
    // must equal the first, so the text has settled after one pass.
    const std::vector<std::string> written = io::settings_lines();
    write_lines(dir / "cr.set", written);
    ini::preferences_default();
    io::open_pref_file((dir / "cr.set").string(), flag, message);
    ASSERT_EQ(flag, 0) << c.line << " " << message;
    EXPECT_EQ(io::settings_lines(), written) << c.line;
  }
}

TEST_F(TqnSettingsFile, PlacesOfTheLocalAndTheGlobalFile) {
  // The working directory belongs to the whole process, so it is kept here and put back before the
  // rest of the test.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);
  int flag = 1;
  std::string message;
  io::save_pref_file(flag, message, "local");
  EXPECT_EQ(flag, 0);
  // Compared with what the system reports and not with dir, as a symbolic link in the temporary
  // path can make the two spellings differ.
  EXPECT_EQ(pg::current_dir, fs::current_path().string());
  EXPECT_TRUE(fs::exists(dir / "tqgraph036.set"));
  fs::current_path(cwd);
  // Without a suite directory the global file goes to the configuration directory.
  const fs::path config = dir / "config";
  ::setenv("TARQUIL", config.string().c_str(), 1);
  pg::preferences.suite_dir.clear();
  io::save_pref_file(flag, message, "global");
  ::unsetenv("TARQUIL");
  EXPECT_EQ(flag, 0);
  // The test itself never makes this folder, so the save has to create it.
  EXPECT_TRUE(fs::exists(config / "tqgraph036.set"));
}

TEST_F(TqnSettingsFile, AFailedWriteReportsAndKeepsTheOldFile) {
  const std::string old = "old settings\nsecond line\n";
  {
    std::ofstream out(dir / "tqgraph036.set", std::ios::binary);
    out << old;
  }
  int flag = 0;
  std::string message;
  // A file-size limit makes the stream fail part-way through the new file.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  // Only the soft limit is lowered, so it can be raised again without privileges. The five padded
  // texts alone take 5 * 201 = 1005 bytes with their line ends, so the file cannot fit in 1000.
  small.rlim_cur = 1000;
  // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the process,
  // so the signal must be set before this line.
  setrlimit(RLIMIT_FSIZE, &small);
  io::save_pref_file(flag, message, "global");
  // The limit holds for every file the process writes, so it is lifted before the checks, whose
  // output may go to a file, and before the signal gets its default action back.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(message, "Unable to write setting file");
  EXPECT_EQ(slurp(dir / "tqgraph036.set"), old);
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "tqgraph036.set");

  if (::geteuid() == 0) return;  // the superuser writes into a read-only folder
  ::chmod(dir.c_str(), 0555);
  flag = 0;
  message.clear();
  // The old file itself is still writable, so rewriting it in place would succeed here. The
  // expected failure shows that the save needs to make a change in the folder.
  io::save_pref_file(flag, message, "global");
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(message, "Unable to write setting file");
  EXPECT_EQ(slurp(dir / "tqgraph036.set"), old);
}

}  // namespace
}  // namespace plotter_gl_test
