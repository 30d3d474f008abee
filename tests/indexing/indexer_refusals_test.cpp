// Values the indexers cannot use, refused where they are read: each mutation
// of a valid input (one or two lines replaced) ends the run with status 1, a
// message box naming the file and the line with the line quoted, the same
// text in the listing, and nothing non-finite in the files of the run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

#include "indexing/morlinix/morlinix_front.h"
#include "vantrelix_fixture.h"

namespace {

namespace fs = std::filesystem;
using vantrelix_test::scratch;
using vantrelix_test::slurp;

struct mutation {
  const char* name;
  std::vector<std::pair<int, std::string>> lines;  // 1-based line number, its new text
  int line;                                        // the line the message names
  const char* reason;                              // a part of the message
};

std::string mutated(const std::string& text, const mutation& m) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  for (const auto& [n, t] : m.lines) lines.at(n - 1) = t;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// A non-finite number or a field of asterisks in the text written before the
// refusal (the refusal quotes the input line as it stands).
bool non_finite_in(const std::string& text) {
  const std::string written = text.substr(0, text.find(" ! ERROR READING"));
  for (const char* bad : {"NaN", "nan", "Inf", "inf", "*****"})
    if (written.find(bad) != std::string::npos) return true;
  return false;
}

// The message box of the run, or "" without one.
std::string box_of(const std::vector<std::string>& log) {
  for (const std::string& l : log)
    if (l.rfind("message_box", 0) == 0) return l;
  return {};
}

void expect_refusal(const mutation& m, int status, const std::vector<std::string>& log, const std::string& listing,
                    const std::string& file) {
  EXPECT_EQ(status, 1);
  const std::string box = box_of(log);
  std::string quoted;
  for (const auto& [n, t] : m.lines)
    if (n == m.line) quoted = t.substr(t.find_first_not_of(' '));
  const std::string where = file + " FILE AT LINE " + std::to_string(m.line) + ":";
  for (const std::string& text : {box, listing}) {
    EXPECT_NE(text.find(where), std::string::npos) << text;
    EXPECT_NE(text.find(m.reason), std::string::npos) << text;
    EXPECT_NE(text.find(quoted), std::string::npos) << text;
  }
  EXPECT_FALSE(non_finite_in(listing)) << listing;
}

}  // namespace

TEST(IndexerRefusals, MorlinixInputValues) {
  const std::string base = slurp(fs::path(TEST_DATA_DIR) / ".." / ".." / "examples" / "nacl_trial" / "nacl.INP");
  // Line 6 is the third observed line, line 15 the keyword card.
  const mutation cases[] = {
      {"inf_position", {{6, "    Inf"}}, 6, "THE LINE POSITION IS NOT A FINITE NUMBER"},
      {"nan_position", {{6, "    NaN"}}, 6, "THE LINE POSITION IS NOT A FINITE NUMBER"},
      {"huge_position", {{6, "    1d300"}}, 6, "THE LINE POSITION IS NOT A FINITE NUMBER"},
      {"d_below_half_lambda", {{6, "    0.5"}, {15, "CHOICE=4, END*"}}, 6, "GIVES SIN**2(THETA) = 2.37"},
      {"angle_of_180_degrees", {{6, "    180."}}, 6, "GIVES SIN**2(THETA) = 1, OUTSIDE (0, 1)"},
      // Beyond the half turn the sine square lies in (0, 1) again: refused all
      // the same (1e30 and 200 degrees were searched).
      {"angle_beyond_180_degrees", {{6, "    200."}}, 6, "THE LINE POSITION 200 IS AN ANGLE BEYOND 180 DEGREES"},
      {"finite_huge_position", {{6, "    1e30"}}, 6, "THE LINE POSITION IS ABOVE 1000000"},
      // An angle of 8.4e-5 degrees: d = 1.05e6 angstroms, beyond any cell.
      {"spacing_beyond_any_cell", {{6, "    8.399e-05"}}, 6, "THE LINE POSITION GIVES D = 1.05"},
      {"d_beyond_any_cell", {{6, "    2000."}, {15, "CHOICE=4, END*"}}, 6, "GIVES D = 2000 ANGSTROMS, BEYOND 1000"},
      {"theta_beyond_90_degrees", {{6, "    95."}, {15, "CHOICE=2, END*"}}, 6,
       "THE LINE POSITION 95 IS AN ANGLE BEYOND 90 DEGREES"},
      {"no_wavelength", {{15, "CHOICE=3, WAVE=0., END*"}}, 15, "WAVE=0. IS OUTSIDE 0.001 TO 100"},
      {"huge_edge", {{15, "CHOICE=3, CEM=999999999999., END*"}}, 15, "CEM=999999999999. IS OUTSIDE"},
      {"zero_volume", {{15, "CHOICE=3, VOL=0., END*"}}, 15, "VOL=0. IS OUTSIDE -1e+06 TO 1e+06 (AND NOT 0)"},
      {"huge_index_limit", {{15, "CHOICE=3, OH1=2000000000, END*"}}, 15, "OH1=2000000000 IS OUTSIDE 0 TO 30"},
      {"huge_tolerance", {{15, "CHOICE=3, D1=5., END*"}}, 15, "D1=5. IS OUTSIDE 0 TO 1"},
      {"base_line_beyond_the_list", {{15, "CHOICE=3, SELECT=101, END*"}}, 15, "SELECT=101 IS OUTSIDE 0 TO 100"},
  };
  for (const mutation& m : cases) {
    SCOPED_TRACE(m.name);
    scratch dir("morlinix_refusal_" + std::to_string(&m - cases));
    const fs::path input = dir.write("m.INP", mutated(base, m));
    platform::script::install({"ok", "button 3"});
    int status = -1;
    try {
      status = indexing::morlinix::run(input.string());
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    const std::vector<std::string> log = platform::script::log();
    EXPECT_EQ(platform::script::answers_left(), 0u);
    platform::script::uninstall();
    expect_refusal(m, status, log, slurp(dir / "m.out"), "m.INP");
    EXPECT_FALSE(non_finite_in(slurp(dir / "m.cnd")));
    EXPECT_FALSE(fs::exists(dir / "m_morlin.pcr"));
  }
}

TEST(IndexerRefusals, VantrelixInputValues) {
  const std::string base = vantrelix_test::nacl_input();
  // Lines 5 to 7 hold the limits, the instrument and the error line; the
  // peak lines start at line 8.
  const mutation cases[] = {
      {"huge_a_max", {{5, "1d300 25. 25. 0. 2500. 0. 0."}}, 5, "AMAX = inf is outside 0 to 200"},
      {"nan_volume", {{5, "25. 25. 25. NaN 2500. 0. 0."}}, 5, "VOLMIN = nan is outside 0 to 1e+06"},
      {"volume_too_big", {{5, "25. 25. 25. 0. 1e38 0. 0."}}, 5, "VOLMAX = 1e+38 is outside 0 to 1e+06"},
      {"negative_wavelength", {{6, "-1.5 0. 0. 0."}}, 6, "WAVE = -1.5 is outside 0 to 100"},
      {"nan_eps", {{7, "NaN 10."}}, 7, "EPS = nan is outside 0 to 1"},
      {"nan_zero", {{7, "0.03 10. 0 NaN 0"}}, 7, "ZERO = nan is outside"},
      {"huge_n_imp", {{7, "0.03 10. 2147483647 0 0"}}, 7, "N_IMP = 2147483647 is outside -150 to 150"},
      {"nan_position", {{10, "NaN"}}, 10, "the line position nan has no Bragg angle"},
      {"angle_beyond_180", {{10, "181."}}, 10, "the line position 181 has no Bragg angle"},
      {"d_beyond_the_scale", {{4, "10 3 1 0 0 0 0 0"}, {10, "2147483648"}}, 10, "gives d = 2.14748e+09 A"},
      {"tiny_angle", {{10, "1e-9"}}, 10, "outside 0.22 to 10000 A"},
  };
  for (const mutation& m : cases) {
    SCOPED_TRACE(m.name);
    scratch dir("refusal_" + std::to_string(&m - cases));
    const fs::path input = dir.write("in.vti", mutated(base, m));
    std::vector<std::string> log;
    const int status = vantrelix_test::run({input.string()}, {"ok", "button 3"}, &log);
    expect_refusal(m, status, log, slurp(dir / "in.ind"), "in.vti");
    EXPECT_FALSE(non_finite_in(slurp(dir / "in.ucp")));
    EXPECT_FALSE(fs::exists(dir / "in_1.pcr"));
  }
}

// A settings file that is there but cannot be read (a loop of links, a
// folder path longer than the system allows, a named pipe) is named with the
// reason and the defaults are used: neither program aborts or waits on it.
TEST(IndexerRefusals, SettingsFileThatCannotBeRead) {
  struct settings_case {
    const char* name;
    bool morlinix;
    int kind;  // 0 a loop of links, 1 a folder path too long, 2 a named pipe
    const char* reason;
  };
  const settings_case cases[] = {
      {"vantrelix_loop", false, 0, "Too many levels of symbolic links"},
      {"vantrelix_long_folder", false, 1, "File name too long"},
      {"vantrelix_pipe", false, 2, "not a regular file"},
      {"morlinix_loop", true, 0, "Too many levels of symbolic links"},
      {"morlinix_long_folder", true, 1, "File name too long"},
  };
  for (const settings_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch dir(std::string("settings_") + c.name);
    const fs::path ini = dir / "cfg" / (c.morlinix ? "morlinix.ini" : "vantrelix.ini");
    std::string folder = (dir / "cfg").string();
    if (c.kind == 0) fs::create_symlink(ini.filename(), ini);
    if (c.kind == 1) {
      folder += "/" + std::string(5000, 'x');
      ::setenv("TARQUIL", folder.c_str(), 1);
    }
    if (c.kind == 2) {
      ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
    }
    platform::script::install({"ok"});
    try {
      if (c.morlinix)
        indexing::morlinix::get_setting_file_name();
      else
        indexing::vantrelix::get_setting_file_name();
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    const std::string box = box_of(platform::script::log());
    EXPECT_EQ(platform::script::answers_left(), 0u);
    platform::script::uninstall();
    EXPECT_NE(box.find("The settings file " + folder + "/" + ini.filename().string()), std::string::npos) << box;
    EXPECT_NE(box.find(c.reason), std::string::npos) << box;
    EXPECT_EQ(indexing::vantrelix::front.settings.x_pos, 0.15f);
  }
}

// An input named like an output of the run is refused before any output is
// opened, naming both, and stays as it was.
TEST(IndexerRefusals, InputNamedLikeAnOutput) {
  struct named_case {
    const char* input;
    bool morlinix;
  };
  const named_case cases[] = {
      {"nacl.ind", false},
      {"nacl.ucp", false},
      {"nacl.out", true},
      {"nacl.cnd", true},
  };
  for (const named_case& c : cases) {
    SCOPED_TRACE(c.input);
    scratch dir(std::string("named_") + c.input);
    const std::string text =
        c.morlinix ? slurp(fs::path(TEST_DATA_DIR) / ".." / ".." / "examples" / "nacl_trial" / "nacl.INP")
                   : std::string(vantrelix_test::nacl_input());
    const fs::path input = dir.write(c.input, text);
    platform::script::install({"ok", "button 3"});
    int status = -1;
    try {
      status = c.morlinix ? indexing::morlinix::run(input.string()) : indexing::vantrelix::run({input.string()});
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    const std::string box = box_of(platform::script::log());
    EXPECT_EQ(platform::script::answers_left(), 0u);
    platform::script::uninstall();
    EXPECT_EQ(status, 1);
    EXPECT_NE(box.find("WOULD REPLACE THE INPUT FILE " + input.string()), std::string::npos) << box;
    EXPECT_NE(box.find("THE OUTPUT FILE " + input.string()), std::string::npos) << box;
    EXPECT_EQ(slurp(input), text);
  }
}

// An input that never ends is refused at once: a named pipe before it is
// opened, a line longer than any of the input's as soon as it is met.
TEST(IndexerRefusals, VantrelixInputThatNeverEnds) {
  struct endless_case {
    const char* name;
    const char* reason;
  };
  const endless_case cases[] = {
      {"pipe", " FILE ! (not a regular file (a named pipe, a device or a socket))"},
      {"long_line", " FILE AT LINE  8! (A LINE LONGER THAN 4096 CHARACTERS)"},
  };
  for (const endless_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch dir(std::string("endless_") + c.name);
    const fs::path input = dir / "in.vti";
    if (std::string(c.name) == "pipe") {
      ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
    } else {
      std::string text = vantrelix_test::nacl_input();
      text.insert(text.find("27.366"), std::string(1 << 20, '2') + "\n");
      dir.write("in.vti", text);
    }
    std::vector<std::string> log;
    EXPECT_EQ(vantrelix_test::run({input.string()}, {"ok", "button 3"}, &log), 1);
    const std::string box = box_of(log);
    EXPECT_NE(box.find(input.string() + c.reason), std::string::npos) << box;
  }
  // morlinix held the open of a named pipe until a writer came.
  scratch dir("endless_morlinix");
  const fs::path input = dir / "in.INP";
  ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
  platform::script::install({"ok", "button 3"});
  EXPECT_EQ(indexing::morlinix::run(input.string()), 1);
  const std::string box = box_of(platform::script::log());
  platform::script::uninstall();
  EXPECT_NE(box.find("ERROR OPENING MORLIN INPUT FILE: " + input.string() + ": not a regular file"), std::string::npos)
      << box;
}
