// The shared text helpers and the plotter's macros that use its state.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_macr.h"
#include "test_files.h"

namespace th = text_helpers;
namespace tp = tarquil::tarquil_params;
namespace mc = tarquil::macros;

namespace {

// Each test runs between install() and uninstall(), so a box is answered from the queue filled by
// add_answers and leaves a line in the log that the test can check. The plotter's own state is
// global and outlives a test, which is why the two file records are reset here.
class ScriptKit : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::script::install();
    // The kind of the last file read decides whether items are looked at.
    tp::file_ = {};
    tp::PAN_file = {};
  }
  void TearDown() override { platform::script::uninstall(); }
  // Compares whole lines, so a change in title, text, style or returned answer makes the lookup
  // fail, not only a wrong message.
  static bool logged(const std::string& line) {
    for (const std::string& l : platform::script::log())
      if (l == line) return true;
    return false;
  }
};


}  // namespace

TEST_F(ScriptKit, ColumnCountsAndTheNanWarning) {
  struct row {
    const char* line;
    int count;
    bool ok;
  };
  // A quoted title counts as one column whatever blanks it holds: five words in quotes plus two
  // numbers give 3. With no blank after the closing quote, 10.0 stays joined to the title, leaving
  // 2. The blank line gives 1 and is told apart only by the false flag.
  const row rows[] = {
      {"10.0 125.5 3.2", 3, true},
      {"     10.0 125.5 3.2   ", 3, true},
      {"\"Run 12 at 300 K\" 10.0 125.5", 3, true},   // a quoted title and two numbers
      {"\"Run 12\"10.0 125.5", 2, true},               // no blank after the quote
      {"   ", 1, false},                               // blank line
      {"10.0,125.5,3.2", 1, true},                     // commas do not separate columns
      {"10.0\t125.5", 1, true},                        // nor do tabs
  };
  for (const row& r : rows) {
    int count = -1;
    // Starting from the opposite of the expected flag proves that the call writes it in both
    // directions.
    tp::Lecture_ok = !r.ok;
    mc::nombre_de_colonnes(r.line, count);
    EXPECT_EQ(count, r.count) << r.line;
    EXPECT_EQ(tp::Lecture_ok, r.ok) << r.line;
  }
  EXPECT_TRUE(platform::script::log().empty());

  // The second item -NaN: the warning names it in two columns.
  platform::script::add_answers({"ok"});
  int count = 0;
  tp::Lecture_ok = true;
  mc::nombre_de_colonnes("12.5 -NaN 3.0", count);
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(tp::Lecture_ok);
  EXPECT_TRUE(logged("message_box \"WARNING:\" \" ==> Error reading: string  2 is -NaN !!\" style 0 -> 1"))
      << platform::script::log().back();

  // While an XRDML file is read the items are not looked at.
  tp::PAN_file.XRDML = true;
  // No answer is queued here and the flag starts false, so the call must count 3 columns without
  // turning the flag true.
  tp::Lecture_ok = false;
  mc::nombre_de_colonnes("12.5 -NaN 3.0", count);
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(tp::Lecture_ok);
  tp::PAN_file.XRDML = false;
}

TEST(TextHelpers, DecimalsFormatsAndFieldTexts) {
  struct decimals_row {
    float value;
    int max;
    int decimals;
  };
  // The limit changes the answer for values that a float cannot hold exactly. 1.05f is really
  // about 1.04999995: with a limit of 8 the result is the limit itself, while with 3 it is 2.
  // 2.9999998f with 3 also gives the limit, not 0.
  const decimals_row d[] = {{1.25f, 8, 2},  {3.0f, 8, 0},      {0.1f, 8, 1},  {1.05f, 8, 8},
                            {1.05f, 3, 2},  {2.9999998f, 3, 3}, {-3.25f, 8, 2}};
  for (const decimals_row& r : d) {
    int n = -1;
    th::determ_format(r.value, n, r.max);
    EXPECT_EQ(n, r.decimals) << r.value << " with " << r.max;
  }
  struct format_row {
    float value;
    int decimals;
    const char* format;
  };
  // The width is the exact number of characters, counting sign, point and leading zero: -3.25 with
  // 2 decimals takes 5, hence F5.2, and 0.5 with 1 takes 3. No decimals selects the integer form,
  // even for 1.0e10 with its 11 digits.
  const format_row f[] = {{12345.0f, 0, "(I5)"},    {-7.0f, 0, "(I2)"},       {1.0e10f, 0, "(I11)"},
                          {-3.25f, 2, "(F5.2)"},    {0.5f, 1, "(F3.1)"},      {123456.5f, 1, "(F8.1)"}};
  for (const format_row& r : f) {
    std::string fmt;
    th::format_ecriture(r.value, r.decimals, fmt);
    EXPECT_EQ(fmt, r.format) << r.value;
  }
  struct text_row {
    float value;
    const char* text;
  };
  // 1.05f must come out as "1.05" although determ_format gives 8 decimals for it with a limit of
  // 8, so float noise must not reach the text. 0.123456789f keeps the eight decimals that a float
  // can carry.
  const text_row t[] = {{2.0f, "2"}, {-3.25f, "-3.25"}, {12345.0f, "12345"}, {0.5f, "0.5"}, {1.25f, "1.25"},
                        {0.1f, "0.1"}, {1.05f, "1.05"}, {1.5406f, "1.5406"}, {0.123456789f, "0.12345679"},
                        {-2.2f, "-2.2"}, {-0.75f, "-0.75"}};
  for (const text_row& r : t) {
    std::string text;
    th::transf_variable_text_formate(r.value, text);
    EXPECT_EQ(text, r.text) << r.value;
  }
}

TEST(TextHelpers, DisplayRangeMadeValid) {
  // These limits are shared state that test_min_max reads, so they must be set before the calls
  // below.
  tp::Xmini = -50;
  tp::Xmaxi = 50;
  tp::Ymini = 0;
  tp::Ymaxi = 1000;
  struct row {
    float a, b, want_a, want_b;
  };
  // An equal pair is widened: zero becomes -1..1, other values are scaled by 0.95 and 1.05, so 10
  // gives 9.5 and 10.5. The same scaling of -10 gives -9.5 first and -10.5 second. A range wholly
  // outside the data is replaced by the full -50..50, and one inside it is kept.
  const row rows[] = {{0, 0, -1, 1},
                      {10, 10, 9.5f, 10.5f},
                      {-10, -10, -9.5f, -10.5f},  // the pair ends up reversed
                      {-90, -60, -50, 50},        // wholly below the data
                      {60, 70, -50, 50},          // wholly above
                      {-5, 20, -5, 20}};
  for (const row& r : rows) {
    // The y pair lies inside 0..1000, so it must come back unchanged whatever happens to x.
    float a = r.a, b = r.b, ya = 100, yb = 200;
    mc::test_min_max(a, b, ya, yb);
    EXPECT_FLOAT_EQ(a, r.want_a) << r.a << " " << r.b;
    EXPECT_FLOAT_EQ(b, r.want_b) << r.a << " " << r.b;
    EXPECT_EQ(ya, 100);
    EXPECT_EQ(yb, 200);
  }
  float a = 1, b = 2, ya = 2000, yb = 3000;  // the y pair is checked against Ymini..Ymaxi
  mc::test_min_max(a, b, ya, yb);
  EXPECT_EQ(ya, 0);
  EXPECT_EQ(yb, 1000);
}

TEST(TextHelpers, PathsCharactersAndExtensions) {
  struct split_row {
    const char* path;
    const char* name;
    const char* dir;
  };
  // The cut falls after the last separator of either kind, and the directory keeps that separator:
  // "a/b\\c.xy" splits behind the backslash.
  const split_row s[] = {{"C:\\data\\run1.dat", "run1.dat", "C:\\data\\"},
                         {"/home/u/data/run1.dat", "run1.dat", "/home/u/data/"},
                         {"run1.dat", "run1.dat", ""},
                         {"C:\\data\\", "", "C:\\data\\"},
                         {"a/b\\c.xy", "c.xy", "a/b\\"}};
  for (const split_row& r : s) {
    // Filled beforehand so that an empty name or directory has to be written, not just left alone.
    std::string name = "x", dir = "x";
    th::get_name_directory(r.path, name, dir);
    EXPECT_EQ(name, r.name) << r.path;
    EXPECT_EQ(dir, r.dir) << r.path;
  }
  std::string q = "\"C:\\Program Files\\editor.exe\" \"x\"";
  th::without_car(q, '"');
  EXPECT_EQ(q, "C:\\Program Files\\editor.exe x");
  std::string three = "\"a\"b\"";
  th::without_car(three, '"');
  EXPECT_EQ(three, "ab");

  struct ext_row {
    const char* name;
    const char* ext;
    const char* result;
  };
  // Any dot in the whole path counts as an extension, so the one in the directory "v1.2" is enough
  // to keep ".PIC" from being added.
  const ext_row e[] = {{"peaks", ".PIC", "peaks.PIC"},
                       {"peaks.dat", ".PIC", "peaks.dat"},
                       {"/data/v1.2/peaks", ".PIC", "/data/v1.2/peaks"}};
  for (const ext_row& r : e) {
    std::string n = r.name;
    th::test_extension(n, r.ext);
    EXPECT_EQ(n, r.result);
  }
  // Only leading characters go: the first call leaves "> # TEXT", the second also drops the blank
  // behind the ">", and the inner "#" survives.
  std::string hashes = "#> # TEXT";
  th::remove_character_left('#', hashes);
  th::remove_character_left('>', hashes);
  EXPECT_EQ(hashes, "# TEXT");
  std::string t;
  th::chaine_caractere(-42, t);
  EXPECT_EQ(t, "-42");
  th::verif_logical_item(true, t);
  EXPECT_EQ(t, "T");
  th::verif_logical_item(false, t);
  EXPECT_EQ(t, "F");
  std::string mixed = "Tarquil 2k";
  th::upper_case(mixed);
  EXPECT_EQ(mixed, "TARQUIL 2K");
  th::lower_case(mixed);
  EXPECT_EQ(mixed, "tarquil 2k");
}

TEST(TextHelpers, ColourTextsBothWays) {
  struct row {
    const char* text;
    bool ok;
    int colour;
  };
  // The colour is red + 256 * green + 65536 * blue, so 1,2,3 gives 197121. Components are not held
  // to 0..255: the last row is accepted because -2147418113 still fits an int, whereas 255192 *
  // 65536 does not. A rejected text leaves the colour at -5.
  const row rows[] = {{"RGB(255,  0,128)", true, 255 + 128 * 65536},
                      {"COLOR(255,0,128)", true, 255 + 128 * 65536},  // the letters are not looked at
                      {"RGB(  1,  2,  3)", true, 1 + 2 * 256 + 3 * 65536},
                      {"RGB(12,34)", false, -5},                        // a missing component
                      {"RGB(1,x,3)", false, -5},
                      {"255", false, -5},
                      {"RGB(0,0,255192)", false, -5},  // beyond an integer
                      {"RGB(-1,0,-32767)", true, -1 - 32767 * 65536}};
  for (const row& r : rows) {
    int colour = -5;
    bool ok = !r.ok;
    th::decode_rgb_color(r.text, colour, ok);
    EXPECT_EQ(ok, r.ok) << r.text;
    EXPECT_EQ(colour, r.colour) << r.text;
  }
  std::string text;
  // Components are padded with blanks to three characters, and the decoder accepts that padding,
  // so the text can be read back to the same number.
  th::get_rgb_color(255 + 64 * 65536, text);
  EXPECT_EQ(text, "RGB(255,  0, 64)");
  th::get_rgb_color(255 + 128 * 65536, text);
  EXPECT_EQ(text, "RGB(255,  0,128)");
  int back = 0;
  bool ok = false;
  th::decode_rgb_color(text, back, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(back, 255 + 128 * 65536);
}

TEST(TextHelpers, SectionSearchAndCommentSkipping) {
  {
    // The search ignores case and leading blanks. It lowers the caller's key in place and returns
    // the matching line trimmed and lowered.
    const int u = open_lines("recherche.set", {"[MAIN WINDOW]", "   [Sigma Arrays]", "  1"});
    std::string key = "SIGMA ARRAYS", line;
    bool found = false;
    mc::recherche(u, key, found, line);
    EXPECT_TRUE(found);
    EXPECT_EQ(key, "sigma arrays");
    EXPECT_EQ(line, "[sigma arrays]");
    std::string next;
    // The unit is left just after the matching line, so the caller can go on reading the section's
    // data from there.
    EXPECT_EQ(crystlib::units::read_record(u, next), 0);
    EXPECT_EQ(next, "  1");
    crystlib::units::close_unit(u);
  }
  {
    // A commented line holding the key ends the search: not found.
    const int u = open_lines("recherche2.set", {"! [DIMENSIONS OF ARRAYS] are below", "[DIMENSIONS OF ARRAYS]"});
    std::string key = "DIMENSIONS OF ARRAYS", line;
    // Starts true so that a failed search has to clear it.
    bool found = true;
    mc::recherche(u, key, found, line);
    EXPECT_FALSE(found);
    // An indexer's rule may let "#" lines through.
    crystlib::units::rewind_unit(u);
    key = "DIMENSIONS";
    th::recherche(u, key, found, line, "!");
    EXPECT_FALSE(found);
    crystlib::units::close_unit(u);
    // With "!" as the only comment mark, a "#" line is ordinary text and can match. Reading then
    // resumes at "x", and the next read returns a negative status.
    const int v = open_lines("recherche3.set", {"# dimensions", "x"});
    th::recherche(v, key, found, line, "!");
    EXPECT_TRUE(found);
    std::string rest;
    EXPECT_EQ(th::get_texte(v, rest), 0);
    EXPECT_EQ(rest, "x");
    EXPECT_LT(th::get_texte(v, rest), 0);  // the end of the file is reported
    crystlib::units::close_unit(v);
  }
  {
    // Comment lines are skipped even when indented, and the data line loses its blanks on both
    // sides.
    const int u = open_lines("texte.txt", {"! comment", "   ! another", "  data line  "});
    std::string line;
    EXPECT_EQ(th::get_texte(u, line), 0);
    EXPECT_EQ(line, "data line");
    crystlib::units::close_unit(u);
  }
}

TEST_F(ScriptKit, ErrorReportsByStatus) {
  // A negative status is the end of the file, not an error: the flag is set to true and no box
  // appears.
  tp::ier = -1;
  tp::Lecture_ok = false;
  mc::gestion_des_erreurs("run1.dat", "Unexpected end");
  EXPECT_TRUE(tp::Lecture_ok);
  EXPECT_TRUE(platform::script::log().empty());

  // One answer for each of the two boxes raised below.
  platform::script::add_answers({"ok", "ok"});
  tp::ier = 5;
  mc::gestion_des_erreurs("run1.dat  ", "Error reading the step  ");
  EXPECT_FALSE(tp::Lecture_ok);
  EXPECT_TRUE(logged("message_box \"ERROR in file run1.dat\" \"Error reading the step\" style 0 -> 1"));
  tp::Lecture_ok = true;
  // Without a message the file name becomes the title and a fixed text fills the box. The status
  // is still 5 from above.
  mc::gestion_des_erreurs("run2.dat");
  EXPECT_FALSE(tp::Lecture_ok);
  EXPECT_TRUE(logged("message_box \"run2.dat\" \"! Problem !\" style 0 -> 1"));

  // With logging on, the report goes to the log file as well.
  const std::string log = test_temp_path("tarquil.log").string();
  // The name is set before logging is switched on, because the report is written to the file it
  // names.
  tp::log_file_name = log;
  tp::log_file = true;
  platform::script::add_answers({"ok"});
  mc::gestion_des_erreurs("run3.dat", "Bad header");
  tp::log_file = false;
  std::ifstream in(log);
  std::string l1, l2;
  std::getline(in, l1);
  std::getline(in, l2);
  // Each log line is written after one blank; an empty one as one blank.
  EXPECT_EQ(l1, "  => ERROR in file run3.dat : Bad header");
  EXPECT_EQ(l2, " ");
  // The status is global, so it is cleared for whatever runs next.
  tp::ier = 0;
}

TEST(TextHelpers, FirstPointBeyondAValue) {
  // The array sizes come from these limits, so they are set before allocate_arrays.
  tp::MaxCourbes = 5;
  tp::MaxPoints = 4;
  tp::MaxRefl = 1;
  tp::allocate_arrays();
  tp::num_file_on_screen = 2;
  tp::nombre_de_points(2) = 3;
  // Indices start at 1. X becomes 10, 20, 30, 40, one value more than the 3 points declared for
  // pattern 2.
  for (int j = 1; j <= 4; ++j) tp::X(j, 2) = 10.0f * static_cast<float>(j);
  int index = -7;
  // 20 is the first value above 15, hence index 2. For 35 only 40 would do, but it is outside the
  // 3 points, so the index keeps its old value.
  mc::determine_indice(15.0f, index);
  EXPECT_EQ(index, 2);
  index = -7;
  mc::determine_indice(35.0f, index);  // point 4 lies beyond the pattern's 3 points
  EXPECT_EQ(index, -7);
  tp::deallocate_arrays();
}

TEST_F(ScriptKit, WaitLetsAButtonAct) {
  // The slide show's stop button: pressed while the plotter waits.
  platform::script::add_answers({"button 1"});
  std::vector<realwin::dialog_item> items;
  realwin::set_dialog_item(items, 1, realwin::DLG_PUSH, "Stop");
  int stops = 0;
  // The callback holds a reference to stops, which must therefore outlive the box.
  items[0].callback = [&](int, std::vector<realwin::dialog_item>&, int) {
    ++stops;
    return 1;
  };
  realwin::dialog_box(items, "Slide show", 0, 0.4, 0.01, 0, 0, 0, true);
  // The count of 1 means the queued press reaches the callback once, and is not repeated during
  // the wait.
  th::wait(0.05f);
  EXPECT_EQ(stops, 1);
}
