// Font and legend lines of the settings file and the two plot files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_font.h"
#include "plotter/tqr_ini.h"
#include "test_files.h"

namespace tp = tarquil::tarquil_params;
namespace fo = tarquil::fonts;
namespace un = crystlib::units;

namespace {

// The block write_text_fonts writes for a kind.
std::vector<std::string> block(std::string_view kind) {
  const std::string path = test_temp_path("fonts_" + std::string(kind) + ".txt").string();
  const int u = un::free_unit();
  // EXPECT rather than ASSERT, because an ASSERT macro returns without a value and this function
  // returns a vector.
  EXPECT_EQ(un::open_unit(u, path, "replace"), 0);
  EXPECT_EQ(fo::write_text_fonts(u, kind), 0);
  un::close_unit(u);
  return read_lines(path);
}

// Sets the fonts and legends anew before each test. They are globals, so a test that changes one,
// as the first does with legend_X, does not affect the next.
class Fonts : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::script::install();
    tp::init_font();
    tp::legend_main.font = realwin::select_font(realwin::font_data{
        .face = "Arial", .size = 18, .bold = true, .italic = false, .angle = 0, .underline = true});
    tp::legend_X.text = "2 Theta (deg.)";
  }
  // Runs even when an ASSERT has ended the test body early.
  void TearDown() override { platform::script::uninstall(); }
};

// The order of the arguments matters: a is the font read back and must have angle 0, while the
// angle of b is not looked at.
bool same_font(int a, int b) {
  const realwin::font_data fa = realwin::get_font_data(a), fb = realwin::get_font_data(b);
  return fa.face == fb.face && fa.size == fb.size && fa.bold == fb.bold && fa.italic == fb.italic &&
         fa.underline == fb.underline && fa.strikeout == fb.strikeout && fa.angle == 0;
}

}  // namespace

TEST_F(Fonts, BlocksOfTheThreeKindsAgainstGoldenTexts) {
  struct row {
    const char* kind;
    const char* golden;
    std::size_t fonts, heading, width;
  };
  const row rows[] = {{"set", "fonts_set.txt", 8, 2, 89}, {"tgf", "fonts_tgf.txt", 7, 1, 90},
                      {"tqr", "fonts_tqr.txt", 7, 1, 89}};
  for (const row& r : rows) {
    const std::vector<std::string> got = block(r.kind);
    EXPECT_EQ(got, read_lines(std::string(TEST_DATA_DIR) + "/plotter/" + r.golden)) << r.kind;
    // A wrong count ends the test here, before the fixed [2] indexes below. For "set" the total is
    // 2 + 8 = 10 lines.
    ASSERT_EQ(got.size(), r.heading + r.fonts) << r.kind;
    for (std::size_t k = r.heading; k < got.size(); ++k) {
      EXPECT_EQ(got[k].size(), r.width) << r.kind << ": " << got[k];
      // The typeface starts two characters after the colon.
      EXPECT_NE(got[k][got[k].find(':') + 3], ' ') << got[k];
    }
  }
  // The tgf X legend is drawn in Symbol while it reads "2 Theta (deg.)".
  EXPECT_EQ(block("tgf")[2].substr(18, 6), "Symbol");
  // Index 2 is the second font line after the single heading. The typeface begins at column 17
  // here and at 18 in a tgf line, which is one character wider (90 against 89).
  EXPECT_EQ(block("tqr")[2].substr(17, 15), "Times New Roman");
  // Only the text changes, not the font, so the typeface written to the tgf block follows from the
  // text.
  tp::legend_X.text = "d-spacing (A)";
  EXPECT_EQ(block("tgf")[2].substr(18, 15), "Times New Roman");
}

TEST_F(Fonts, FontLinesReadBack) {
  // Written, then read back: same face, size and flags, escapement 0.
  const std::vector<std::string> set = block("set");
  // Listed in the order of the lines in the set block: entry k is compared with line k + 2, past
  // the two heading lines.
  const int fonts[] = {tp::legend_main.font, tp::legend_X.font,        tp::legend_Y.font,       tp::grad_X.font,
                       tp::grad_Y.font,      tp::legend_filename.font, tp::indices_hkl.font,    tp::dialog_box_font};
  for (std::size_t k = 0; k < 8; ++k) {
    int f = 0;
    fo::read_font_params(set[k + 2], f);
    EXPECT_TRUE(same_font(f, fonts[k])) << set[k + 2];
  }
  // The font itself is at 90 although its line reads back at 0: the angle does not survive the
  // round trip.
  EXPECT_EQ(realwin::get_font_data(tp::indices_hkl.font).angle, 90);

  struct row {
    std::string line;
    bool changes;
    bool italic, underline, strikeout, bold;
  };
  const std::string label = " main title   :  ", face = "Courier New" + std::string(9, ' ') + std::string(5, ' ') + "  9";  // A20, 5X, I3
  // The flags stand in the order italic, underline, strikeout, bold. In the second row a lowercase
  // t leaves italic false, so only a capital T sets a flag. In the last row "abc" falls in the
  // size columns (11 + 14 = 25 = 20 + 5), and the whole line is refused despite its good face and
  // flags.
  const std::vector<row> rows = {
      {label + face + "          T          F          F          T", true, true, false, false, true},
      {label + face + "          t          T          T          f", true, false, true, true, false},
      {label, false, false, false, false, false},
      {" main title   :      ", false, false, false, false, false},
      {label + "Courier New" + std::string(14, ' ') + "abc          T          F          F          T", false, false, false, false,
       false},
  };
  for (const row& r : rows) {
    // Starts from a known font, so a refused line shows as an unchanged number.
    int f = tp::grad_X.font;
    fo::read_font_params(r.line, f);
    if (!r.changes) {
      EXPECT_EQ(f, tp::grad_X.font) << r.line;
      continue;
    }
    const realwin::font_data d = realwin::get_font_data(f);
    // The blanks that pad the name to 20 columns are not part of the face.
    EXPECT_EQ(d.face, "Courier New") << r.line;
    EXPECT_EQ(d.size, 9);
    EXPECT_EQ(d.italic, r.italic) << r.line;
    EXPECT_EQ(d.underline, r.underline) << r.line;
    EXPECT_EQ(d.strikeout, r.strikeout) << r.line;
    EXPECT_EQ(d.bold, r.bold) << r.line;
  }
}

// A legend line is taken only when its values fit the fields it is written
// in (F6.3, F6.3, F5.1): any other would be written back as asterisks.
TEST_F(Fonts, LegendValuesBeyondTheirFieldsAreRefused) {
  // 99.999 and -9.999 just fill six characters and 999.9 fills five. 100.0 would need seven as
  // 100.000, and -180 six as -180.0. 02920 has no decimal point and reads as 2920.
  const struct {
    const char* line;
    bool taken;
  } cases[] = {
      {"   X legend:      0.600  0.920   0.0", true},  {" main title:     -1.000  0.050   0.0", true},
      {"   Y legend:     99.999 -9.999 999.9", true},   {"   X legend:       0.550  02920   0.0", false},
      {"   X legend:     100.0 0.5 0", false},          {"   X legend:     -10.0 0.5 0", false},
      {"   Y legend:     0.05 0.5 -180", false},        {"   Y legend:     0.05 0.5 1000", false},
      {"   X legend:     inf 0.5 0", false},            {"   X legend:     0.5 nan 0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const int u = open_lines("legend.set", {c.line});
    float x = 0, y = 0, r = 0;
    // Starts true, so a refusal must come from the call clearing it.
    bool found = true;
    fo::read_legende_positions(u, x, y, r, found);
    un::close_unit(u);
    EXPECT_EQ(found, c.taken);
  }
}

// Each call takes the next line of the same unit, so the calls must follow the order of the lines;
// the fifth finds none left.
TEST_F(Fonts, LegendLines) {
  const int u = open_lines("legends.set", {"   X legend:      0.600  0.920   0.0", "   Y legend:     ",
                                           " main title:      0.100  0.050", "files names:     0.7 x 0"});
  float x = -1, y = -1, r = -1;
  bool found = true;
  fo::read_legende_positions(u, x, y, r, found);
  EXPECT_TRUE(found);
  EXPECT_FLOAT_EQ(x, 0.6f);
  EXPECT_FLOAT_EQ(y, 0.92f);
  EXPECT_FLOAT_EQ(r, 0.0f);
  // 5 appears in none of the lines, so a value written by mistake would show.
  x = y = r = 5;
  fo::read_legende_positions(u, x, y, r, found);  // blank after the colon: nothing changes
  EXPECT_TRUE(found);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(r, 5);
  fo::read_legende_positions(u, x, y, r, found);  // two numbers only
  EXPECT_FALSE(found);
  // Set again because the last call left it false, which would let the next check pass whatever
  // the reader did.
  found = true;
  fo::read_legende_positions(u, x, y, r, found);  // a word among the numbers
  EXPECT_FALSE(found);
  found = true;
  fo::read_legende_positions(u, x, y, r, found);  // the end of the file
  EXPECT_FALSE(found);
  un::close_unit(u);
}
