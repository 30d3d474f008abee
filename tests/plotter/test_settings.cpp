// The plotter's settings file: reading of every section, the program table,
// tarquil.dir, the writer's round trip and the safe save.
#include <cmath>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_set.h"
#include "test_files.h"

namespace tp = tarquil::tarquil_params;
namespace ts = tarquil::settings;
namespace fs = std::filesystem;

namespace {

// Works on a scratch folder made for the test, with the settings path pointed into it and the kit
// on its script backend. The settings live in the globals of tarquil_params, so a test prepares
// them, runs the reader or the writer, and looks at the globals or at the lines of the file. A
// test that reads several texts calls init_param between them to drop what the last one left.
class Settings : public ::testing::Test {
 protected:
  // The capacities are set before allocate_arrays, which sizes the tables, and init_param comes
  // after it. The script is installed here without answers; a test that goes through the save's
  // question installs it again with the answers it needs.
  void SetUp() override {
    dir = tarquil_scratch("set_");
    ::unsetenv("TESSIVAL");
    platform::script::install();
    tp::sigma_arrays = false;
    // Fifteen patterns is the limit that the style-line row runs into: its sixteenth line has no
    // place to go. It is also the second dimension expected of sigY once the sigma arrays are
    // switched on.
    tp::MaxCourbes = 15;
    tp::MaxPoints = 100;
    tp::MaxRefl = 50;
    tp::allocate_arrays();
    tp::init_param();
    // read_tarquil_set is given no path; it takes the file named here, so this must point into the
    // scratch folder before a test reads or saves.
    tp::tarquil_file_setup = (dir / "tarquil.set").string();
    tp::nb_user_files = 0;
    // A value that is not the default grey, rgb(192, 192, 192). A test that finds the grey
    // afterwards knows that the reader put it there, and one that finds 7 knows that the reader
    // left the colour alone.
    tp::excluded_region_color = 7;
  }
  // The folder goes last, after the script and the arrays are released, so that the next test
  // starts with no settings file, backup or working-directory file from this one.
  void TearDown() override {
    platform::script::uninstall();
    tp::deallocate_arrays();
    ::unsetenv("TARQUIL");
    fs::remove_all(dir);
  }
  // The settings written by the program's save, as lines.
  std::vector<std::string> save_lines() {
    // A name of its own leaves tarquil.set as it was read. The writer is called directly on a
    // unit, without the question, the backup and the message box of save_tarquil_setup, and
    // "replace" lets a second call in the same test start the file afresh. The unit is closed
    // before the lines are read back.
    const fs::path out = dir / "written.set";
    const int unit = crystlib::units::free_unit();
    EXPECT_EQ(crystlib::units::open_unit(unit, out.string(), "replace"), 0);
    ts::write_tarquil_set(unit);
    crystlib::units::close_unit(unit);
    return read_lines(out);
  }
  // Writes the lines as the settings file and reads them at once. Nothing is reset here: values of
  // an earlier reading that the reader does not touch stay, so callers that need a fresh state
  // call init_param first.
  void read(const std::vector<std::string>& lines) {
    write_lines(dir / "tarquil.set", lines);
    ts::read_tarquil_set(false);
  }
  fs::path dir;
};

// Red is in the lowest byte and blue in the third, the order of a Windows colour value. Plain 255
// is therefore pure red, blue is 255 * 65536 = 16711680, and rgb(166, 202, 240) gives 166 + 51712
// + 15728640 = 15780518. The components are not checked.
int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

}  // namespace

// One small settings text per row and what it must give.
TEST_F(Settings, ReadingTable) {
  // The name appears in the failure message through SCOPED_TRACE, the lines become the whole
  // settings file, and the check runs after the reading. The checks take no arguments because the
  // results are globals.
  struct row {
    const char* name;
    std::vector<std::string> lines;
    std::function<void()> check;
  };
  const std::vector<row> rows = {
      {"empty file",
       {},
       [] {
         // The file exists but holds no line, so these are the values the reader gives when no
         // section is found. That differs from a missing file, which leaves some of the earlier
         // values in place.
         EXPECT_FLOAT_EQ(tp::tqr_window.x, 0.1f);
         EXPECT_FLOAT_EQ(tp::tqr_window.height, 0.8f);
         EXPECT_FLOAT_EQ(tp::peak_critere, 0.02f);
         EXPECT_FLOAT_EQ(tp::shoulder_critere, 2.0f);
         EXPECT_FLOAT_EQ(tp::background_critere, 0.05f);
         EXPECT_EQ(tp::set_pattern(4).color, rgb(255, 0, 255));
         EXPECT_EQ(tp::set_pattern(11).color, rgb(0, 0, 255));
         EXPECT_EQ(tp::set_PRF_pattern(4).type, 8);
         EXPECT_EQ(tp::set_ZLF_pattern(5).color, rgb(0, 128, 0));
         EXPECT_EQ(tp::set_MIC_pattern(2).type, 5);
         EXPECT_FLOAT_EQ(tp::alpha2, 1.54433f);
         EXPECT_FALSE(tp::IRF_known);
         EXPECT_FLOAT_EQ(tp::cadre.largeur, 0.7f);
         EXPECT_EQ(tp::frame_line_thickness, 3);
         EXPECT_EQ(tp::minor_Y_tics.length, 3);
         EXPECT_TRUE(tp::grad_auto_X);
         EXPECT_EQ(tp::X_tics_number, 5);
         EXPECT_EQ(tp::back_screen_color, rgb(166, 202, 240));
         EXPECT_EQ(tp::excluded_region_color, rgb(192, 192, 192));
         EXPECT_EQ(tp::tarquil_data_file(9).extension, "*.UXD");
         EXPECT_EQ(tp::prof_fit_file(2).type, "101: Tessival PRF file");
         EXPECT_EQ(tp::my_cmd_line_default_format_prf, 101);
         EXPECT_EQ(tp::nb_user_files, 0);
       }},
      // A threshold its field cannot write back (it was written as
      // asterisks and read back as the default) is the default at once.
      {"thresholds beyond their field",
       {"[PEAK SEARCH DETECTION THRESHOLDS]", " 2.5  300.0", "[BACKGROUND THRESHOLD]", " 1e999"},
       [] {
         // The two peak thresholds stand or fall together: 2.5 alone would fit, but 300.0 beside
         // it sends both back, to 0.02 and 2.0. The background value 1e999 is beyond the range of
         // a float or a double.
         EXPECT_FLOAT_EQ(tp::peak_critere, 0.02f);
         EXPECT_FLOAT_EQ(tp::shoulder_critere, 2.0f);
         EXPECT_FLOAT_EQ(tp::background_critere, 0.05f);
       }},
      // A quoted extension read back halves its quotes at every round trip.
      {"quotes in an extension",
       {"[DATA FILES EXTENSIONS]", "! head", "      11    \"\"\"\"\"\" *.DAT   !  GSAS data"},
       [] { EXPECT_EQ(tp::tarquil_data_file(11).extension, "*.DAT;*.GSS;*.GSA"); }},
      {"a colour number beyond RGB",
       {"[BACKGROUND SCREEN]", "  background screen color: 255", "  background text color: -2147483648",
        "  background plot color: 16777216"},
       [] {
         // The largest colour is rgb(255, 255, 255) = 16777215, so 16777216 is the first number
         // refused and the plot colour stays white. The negative number leaves the text its
         // default blue, while the valid 255 beside them is taken.
         EXPECT_EQ(tp::back_screen_color, 255);
         EXPECT_EQ(tp::back_text_color, rgb(0, 0, 255));
         EXPECT_EQ(tp::back_plot_color, rgb(255, 255, 255));
       }},
      {"a text colour number beyond RGB",
       {"[TEXT COLORS]", "  main title: 2147483647", "  X legend: 255"},
       [] {
         // A refused colour costs only its own line: the title keeps its default 0, and the X
         // legend on the next line is still read.
         EXPECT_EQ(tp::legend_main.color, 0);
         EXPECT_EQ(tp::legend_X.color, 255);
       }},
      // A colour text whose components make no colour (blue 5000) would be
      // written back as "RGB(100,  0,***)": the default stays.
      {"an RGB text beyond a colour",
       {"[TEXT COLORS]", "  main title: RGB(100,0,5000)", "  X legend: RGB(1,2,3)", "[EXCLUDED REGION COLOR]",
        "RGB(100,  0,5000)"},
       [] {
         // Put together without a check, 100 + 5000 * 65536 would be 327680100, which fits an int
         // but is far above 16777215. The components have to be tested, not just the reading of
         // three numbers.
         EXPECT_EQ(tp::legend_main.color, 0);
         EXPECT_EQ(tp::legend_X.color, rgb(1, 2, 3));
         EXPECT_EQ(tp::excluded_region_color, rgb(192, 192, 192));
       }},
      {"a wavelength ratio of 1D999", {"[MY WAVELENGTHS (A)]", "    0.70930  0.71359  0.50000  0.801D999"}, [] {
         // The D exponent is the Fortran form of a double, and 999 overflows it. One such value
         // drops the whole line: the second wavelength is the default 1.54433 although 0.71359 was
         // readable, and CTHM holds no infinity.
         EXPECT_FLOAT_EQ(tp::alpha2, 1.54433f);
         EXPECT_TRUE(std::isfinite(tp::CTHM));
       }},
      {"a resolution parameter of 1D999",
       {"[MY RESOLUTION PARAMETERS (U,V,W,X,Y,Z)]", "    0.0100  0.0000  0.0000  0.0000  0.0000  0.1D999"},
       [] {
         // The first parameter, 0.0100, is readable, yet my_U is 0: an overflowing sixth value
         // refuses all six and leaves the resolution marked as unknown.
         EXPECT_FALSE(tp::IRF_known);
         EXPECT_FLOAT_EQ(tp::my_U, 0.0f);
         EXPECT_FLOAT_EQ(tp::my_Z, 0.0f);
       }},
      {"usable thresholds", {"[PEAK SEARCH DETECTION THRESHOLDS]", " 0.5 99.999", "[BACKGROUND THRESHOLD]", " 0"},
       [] {
         // The accepted side of the limits: 99.999 still fits its field, and a background
         // threshold of exactly 0 is a value, not a sign that none was given.
         EXPECT_FLOAT_EQ(tp::peak_critere, 0.5f);
         EXPECT_FLOAT_EQ(tp::shoulder_critere, 99.999f);
         EXPECT_FLOAT_EQ(tp::background_critere, 0.0f);
       }},
      {"commented header hides the section",
       {"! [GRID]", "[GRID]", " 1 1"},
       [] { EXPECT_FALSE(tp::grille_X); }},
      {"header in lower case is found", {"   [grid]", " 1 2"}, [] {
         // Only the figure 1 switches a grid on, so the 2 leaves the Y grid off. The header is
         // found although it is indented and in small letters.
         EXPECT_TRUE(tp::grille_X);
         EXPECT_FALSE(tp::grille_Y);
       }},
      {"window clamps",
       {"[MAIN WINDOW POSITION AND SIZE]", "  0.9 0.5 0.5 0.7"},
       [] {
         // The window is measured in fractions of the screen. In x, 0.9 + 0.5 = 1.4 passes the
         // edge, and the position goes back to 0.1 with the width kept. In y, 0.5 + 0.7 = 1.2
         // passes it too, but there the position is kept and the height is cut to 1 - 0.5 = 0.5.
         EXPECT_FLOAT_EQ(tp::tqr_window.x, 0.1f);
         EXPECT_FLOAT_EQ(tp::tqr_window.y, 0.5f);
         EXPECT_FLOAT_EQ(tp::tqr_window.width, 0.5f);
         EXPECT_FLOAT_EQ(tp::tqr_window.height, 0.5f);
       }},
      {"window with a position that is no number",
       {"[MAIN WINDOW POSITION AND SIZE]", "  nan 0.5 0.5 0.3"},
       [] {
         // One value that is no number refuses the whole line: y is the default 0.1 and not the
         // 0.5 written, and the width is 0.8. A range test by comparison alone needs care here,
         // since comparisons of order with a NaN are false.
         EXPECT_FLOAT_EQ(tp::tqr_window.x, 0.1f);
         EXPECT_FLOAT_EQ(tp::tqr_window.y, 0.1f);
         EXPECT_FLOAT_EQ(tp::tqr_window.width, 0.8f);
       }},
      {"window of three values", {"[MAIN WINDOW POSITION AND SIZE]", " 0.2 0.2 0.5"}, [] {
         // Four values are needed; with three, none is used, so x is 0.1 and not 0.2.
         EXPECT_FLOAT_EQ(tp::tqr_window.x, 0.1f);
         EXPECT_FLOAT_EQ(tp::tqr_window.width, 0.8f);
       }},
      {"both style-line forms and a blank line ending them",
       {"[PATTERNS PLOT OPTIONS]", "! heading", "  1 255 4 1.5 1 1", "  7 RGB(  0,  0,255)      4      1.5      1  2",
        "", "  3 RGB(255,  0,  0)      4      1.5      1  1"},
       [] {
         // Lines fill the table in the order they stand, and the number at their start does not
         // choose the row: the line numbered 7 is the second one and sets pattern 2. The line
         // after the blank one is not read, so pattern 3 is green and not red.
         EXPECT_EQ(tp::set_pattern(1).color, 255);
         EXPECT_EQ(tp::set_pattern(2).color, rgb(0, 0, 255));
         EXPECT_EQ(tp::set_pattern(2).pen_width, 2);
         EXPECT_EQ(tp::set_pattern(3).color, rgb(0, 128, 0));  // the cycle from row 3
       }},
      {"style lines beyond the store are skipped",
       {"[PATTERNS PLOT OPTIONS]", "!", " 1 1 1 1 1 1", " 2 2 1 1 1 1", " 3 3 1 1 1 1", " 4 4 1 1 1 1", " 5 5 1 1 1 1",
        " 6 6 1 1 1 1", " 7 7 1 1 1 1", " 8 8 1 1 1 1", " 9 9 1 1 1 1", "10 10 1 1 1 1", "11 11 1 1 1 1",
        "12 12 1 1 1 1", "13 13 1 1 1 1", "14 14 1 1 1 1", "15 15 1 1 1 1", "16 16 1 1 1 1"},
       [] { EXPECT_EQ(tp::set_pattern(15).color, 15); }},
      {"two PRF rows then a blank line: all four defaults, switches after",
       {"[PRF PLOT OPTIONS]", "!", "  1 RGB(  0,  0,  9)      4      1.5      0   1",
        "  2 RGB(  0,  0,  9)      4      1.5      0   1", "", "write_Y_negative_graduations=0"},
       [] {
         // The two rows read before the blank line are given up as well: their colour was rgb(0,
         // 0, 9), but row 1 shows the default 255. The PRF styles are taken as a block of four or
         // not at all.
         EXPECT_EQ(tp::set_PRF_pattern(1).color, 255);
         EXPECT_EQ(tp::set_PRF_pattern(4).type, 8);
         EXPECT_FALSE(tp::write_neg_grad);  // looked for in the two lines after the failing blank line
       }},
      {"PRF switches",
       {"[PRF PLOT OPTIONS]", "!", " 1 1 1 1 1 1", " 2 2 1 1 1 1", " 3 3 1 1 1 1", " 4 4 1 1 1 1",
        "write_Y_negative_graduations=0", "write_PRF_filename=0"},
       [] {
         // With the four rows complete, the switches are looked for straight after them. Colours
         // may be plain integers here too, as the 4 of the fourth row shows.
         EXPECT_EQ(tp::set_PRF_pattern(4).color, 4);
         EXPECT_FALSE(tp::write_neg_grad);
         EXPECT_FALSE(tp::legend_PRF_filename.write);
       }},
      {"wavelengths equal", {"[MY WAVELENGTHS (A)]", " 1.5406 1.5406"}, [] { EXPECT_FLOAT_EQ(tp::ratio_I, 1.0f); }},
      {"wavelengths different", {"[MY X-Rays WAVELENGTHS (A)]", " 1.5406 1.5444"},
       [] { EXPECT_FLOAT_EQ(tp::ratio_I, 0.5f); }},
      {"five wavelengths give the defaults", {"[MY WAVELENGTHS (A)]", " 1 2 3 4 5"},
       [] { EXPECT_FLOAT_EQ(tp::alpha1, 1.5406f); }},
      {"resolution of three values",
       {"[MY RESOLUTION PARAMETERS (U,V,W,X,Y,Z)]", "! c", "! c", "  0.1 0.2 0.3"},
       [] {
         // Three values are U, V and W, a form that IRESO marks with -2. The comment lines between
         // the header and the values are passed over.
         EXPECT_EQ(tp::IRESO, -2);
         EXPECT_FLOAT_EQ(tp::my_W, 0.3f);
         EXPECT_TRUE(tp::IRF_known);
       }},
      {"resolution of four values: Z", {"[MY RESOLUTION PARAMETERS]", " 0.1 0.2 0.3 0.4"}, [] {
         // With four values the last one is Z, not X: 0.4 goes to my_Z and my_X stays 0. The order
         // U, V, W, X, Y, Z of the header applies only when all six are given.
         EXPECT_FLOAT_EQ(tp::my_Z, 0.4f);
         EXPECT_FLOAT_EQ(tp::my_X, 0.0f);
       }},
      {"resolution of six zeros is valid", {"[MY RESOLUTION PARAMETERS]", " 0 0 0 0 0 0"}, [] {
         // Whether the resolution is known depends on how many values could be read, not on their
         // size, so six zeros count as a given resolution, here with IRESO 1.
         EXPECT_EQ(tp::IRESO, 1);
         EXPECT_TRUE(tp::IRF_known);
       }},
      {"resolution of two values", {"[MY RESOLUTION PARAMETERS]", " 0.1 0.2"}, [] { EXPECT_FALSE(tp::IRF_known); }},
      {"default format 3", {"[MY DEFAULT FORMAT (1-14)]", "  3"}, [] { EXPECT_EQ(tp::my_default_format, 3); }},
      {"default format 15 resets all three", {"[MY DEFAULT FORMAT (1-14)]", " 15"}, [] {
         // The section accepts 1 to 14. A number outside takes the raw-data default back to 56
         // along with the pattern format.
         EXPECT_EQ(tp::my_default_format, 1);
         EXPECT_EQ(tp::my_raw_data_default_format, 56);
       }},
      {"command-line formats 1 102 52", {"[MY COMMAND LINE DEFAULT FORMATS (.dat, .prf, .uxd)]", "  1 102 52"}, [] {
         // This row and the next show that the last two numbers are told apart by their value and
         // not by their place: 102 goes to the .prf format and 52 to the .uxd format, in whichever
         // order they are written.
         EXPECT_EQ(tp::my_cmd_line_default_format_prf, 102);
         EXPECT_EQ(tp::my_cmd_line_default_format_uxd, 52);
       }},
      {"command-line formats 1 52 102", {"[MY COMMAND LINE DEFAULT FORMATS]", "  2 52 102"}, [] {
         EXPECT_EQ(tp::my_cmd_line_default_format_dat, 2);
         EXPECT_EQ(tp::my_cmd_line_default_format_prf, 102);
         EXPECT_EQ(tp::my_cmd_line_default_format_uxd, 52);
       }},
      {"command-line formats of two values", {"[MY COMMAND LINE DEFAULT FORMATS]", "  3 104"}, [] {
         // Two numbers are enough: the 104 is recognised as a .prf format, and the .uxd format,
         // which was not given, has its default 56.
         EXPECT_EQ(tp::my_cmd_line_default_format_dat, 3);
         EXPECT_EQ(tp::my_cmd_line_default_format_prf, 104);
         EXPECT_EQ(tp::my_cmd_line_default_format_uxd, 56);
       }},
      {"command-line format out of range", {"[MY COMMAND LINE DEFAULT FORMATS]", "  3 52 58"}, [] {
         // The 58 is refused and takes its neighbours with it: the .dat format is the default 1
         // and not the 3 that was written.
         EXPECT_EQ(tp::my_cmd_line_default_format_dat, 1);
         EXPECT_EQ(tp::my_cmd_line_default_format_uxd, 56);
       }},
      {"data-format rows",
       {"[DATA FILES EXTENSIONS]", "!", "     5     *.ABC         ! my own kind", "    15     *.X  ! no",
        "     6     *.DEF         ! ignored"},
       [] {
         // Here the number at the start of a row does choose the entry. Row 15 is no known kind
         // and ends the section, so the row for 6 after it is not taken and keeps "*.DAT". The
         // blanks round a type read from the file are dropped, while the built-in text of entry 1
         // begins with one.
         EXPECT_EQ(tp::tarquil_data_file(5).extension, "*.ABC");
         EXPECT_EQ(tp::tarquil_data_file(5).type, "my own kind");
         EXPECT_EQ(tp::tarquil_data_file(6).extension, "*.DAT");
         EXPECT_EQ(tp::tarquil_data_file(1).type, " X,Y data + INSTRM=10");
       }},
      {"edit files: two entries, count 4",
       {"[EDIT FILES]", "!", "     *.cfl   ! CFL file", "     *.ins   ! SHELX file", "", "[GRID]"},
       [] {
         // The count becomes 4 although only two entries were given; the slots after them are
         // blank. Code that walks the user files must expect empty entries.
         EXPECT_EQ(tp::nb_user_files, 4);
         EXPECT_EQ(tp::user_file_type(2), "SHELX file");
         EXPECT_EQ(tp::user_file_extension(3), "");
       }},
      {"frame features with a 10", {"[FRAME FEATURES]", "  2 2 2 2 2 2 2 2 10"},
       [] { EXPECT_EQ(tp::frame_line_thickness, 3); }},
      {"frame features of five", {"[FRAME FEATURES]", "  2 5 0 6 1"}, [] {
         // Fewer values than the section can hold are accepted. The second one, 5, is the
         // thickness of the major Y tics, and the fifth, 1, is the length of the minor ones.
         EXPECT_EQ(tp::major_Y_tics.thickness, 5);
         EXPECT_EQ(tp::minor_Y_tics.length, 1);
       }},
      {"frame width as written", {"[FRAME WIDTH (0.2-0.8)]", "   0.55"}, [] {
         // The width is stored twice, as the setting that the save writes back and as the width of
         // the frame itself. Both have to change together.
         EXPECT_FLOAT_EQ(tp::frame_width_setting, 0.55f);
         EXPECT_FLOAT_EQ(tp::cadre.largeur, 0.55f);
       }},
      {"frame width out of range", {"[FRAME WIDTH (0.2-0.8)]", "   0.9"},
       [] { EXPECT_FLOAT_EQ(tp::frame_width_setting, 0.7f); }},
      {"graduations after the PRF switch line",
       {"write_Y_negative_graduations=1", "write_PRF_filename=1", "[GRADUATIONS]", "  0  8"},
       [] {
         // A 0 leaves the graduations automatic, and another number fixes their count: X stays
         // automatic and Y gets 8. The PRF switch lines before the header do not disturb the
         // search for it.
         EXPECT_TRUE(tp::grad_auto_X);
         EXPECT_FALSE(tp::grad_auto_Y);
         EXPECT_EQ(tp::grad_Y.nb, 8);
       }},
      {"screen colours: integer, RGB, blank, undecodable",
       {"[BACKGROUND SCREEN]", " screen: 255", " text: RGB(1,2,3)", " plot:   ", " frame: RGB(12,34)"},
       [] {
         // The lines are taken by their order, and the value is what follows the colon. The label
         // is not compared: " screen:" here and "background screen color:" in an earlier row set
         // the same colour. A blank value or an RGB text with two components gives that line's
         // default.
         EXPECT_EQ(tp::back_screen_color, 255);
         EXPECT_EQ(tp::back_text_color, rgb(1, 2, 3));
         EXPECT_EQ(tp::back_plot_color, rgb(255, 255, 255));
         EXPECT_EQ(tp::frame_color, 0);
       }},
      {"text colours", {"[TEXT COLORS]", " main title:  255", " X legend: RGB(0,0,255)", " Y legend:", " X g: RGB(12,34)"},
       [] {
         // The same rules as for the screen colours, applied to the texts: the two lines that give
         // no colour leave 0, which is black, and do not shift the lines around them.
         EXPECT_EQ(tp::legend_main.color, 255);
         EXPECT_EQ(tp::legend_X.color, rgb(0, 0, 255));
         EXPECT_EQ(tp::legend_Y.color, 0);
         EXPECT_EQ(tp::grad_X.color, 0);
       }},
      {"title legend turned falls back",
       {"[LEGENDS POSITIONS AND ROTATION]", "   X legend:      0.500  0.900   0.0", "   Y legend:  bad",
        " main title:     -1.000  0.100  90.0"},
       [] {
         // Each place is judged by itself. The Y line holds no numbers and gets its default turn
         // of 90 degrees. The title's -1.000 refuses its whole line, so its height is the default
         // 0.05 instead of 0.100 and its turn 0 instead of 90.
         EXPECT_FLOAT_EQ(tp::legend_X.position_X, 0.5f);
         EXPECT_FLOAT_EQ(tp::legend_Y.rotation, 90.0f);
         EXPECT_FLOAT_EQ(tp::legend_main.position_Y, 0.05f);
         EXPECT_FLOAT_EQ(tp::legend_main.rotation, 0.0f);
       }},
      {"excluded region colour", {"[EXCLUDED REGION COLOR]", " RGB(  1,  2,  3)"},
       [] { EXPECT_EQ(tp::excluded_region_color, rgb(1, 2, 3)); }},
      // A shift beyond what a pattern may hold, or not finite, keeps 0, as an
      // unreadable one.
      {"shifts beyond their field", {"[SHIFT AND OFFSET]", "shift_x = 1e30", "shift_y = -99999.5", "offset_y=inf"}, [] {
         EXPECT_FLOAT_EQ(tp::shift_x, 0.0f);
         EXPECT_FLOAT_EQ(tp::shift_y, -99999.5f);
         EXPECT_FLOAT_EQ(tp::offset_y, 0.0f);
       }},
      {"shifts, one unreadable", {"[SHIFT AND OFFSET]", "shift_x = 1.5", "SHIFT_Y = abc", "offset_y=2", "x"}, [] {
         // The keys are matched in capitals or small letters. A value that cannot be read leaves
         // its own setting at 0 and does not stop the reading of the lines after it.
         EXPECT_FLOAT_EQ(tp::shift_x, 1.5f);
         EXPECT_FLOAT_EQ(tp::shift_y, 0.0f);
         EXPECT_FLOAT_EQ(tp::offset_y, 2.0f);
       }},
      {"switches", {"[LOG FILE]", " y", "[HELP FILES]", " Y myviewer", "[SIGMA ARRAYS]", "  Y"}, [] {
         // The answer Y may be in either case, and the help line carries the viewer's name after
         // it. The arrays were allocated without sigmas in SetUp, so a second dimension of 15
         // shows that the reading itself brings sigY to the size of the store.
         EXPECT_TRUE(tp::log_file);
         EXPECT_TRUE(tp::help_files);
         EXPECT_EQ(tp::winhelp, "myviewer");
         EXPECT_EQ(tp::sigY.size(2), 15);
       }},
  };
  // The state is set back before each row, so a value left by one row cannot make the next one
  // pass. The colour is put back to 7 by hand after init_param for the same reason as in SetUp.
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    tp::init_param();
    tp::excluded_region_color = 7;
    read(r.lines);
    r.check();
  }
}

// Settings read from a file are written so that they read back the same:
// the file written, read and written again, is the same text.
TEST_F(Settings, WrittenSettingsReadBackTheSame) {
  // The entry "*.abcdef!" takes 9 characters, so with 118 more the line is 127 characters long.
  // The string is declared before the table because its check refers to it by reference.
  const std::string long_type(118, 't');
  struct row {
    const char* name;
    std::vector<std::string> lines;
    std::function<void()> check;
  };
  const std::vector<row> rows = {
      {"an edit-files entry filling its line",
       {"[EDIT FILES]", "!", "*.abcdef!" + long_type},
       [&] {
         // The extension ends at the exclamation mark and the type is the rest. A save that adds
         // blanks round the mark must still leave room for the last characters of the type.
         EXPECT_EQ(tp::user_file_extension(1), "*.abcdef");
         EXPECT_EQ(tp::user_file_type(1), long_type);
       }},
      {"program paths of nothing but quotes",
       {"[RUN PROGRAMS]", " MYTOOL = \"\"  ! my help  !  w", " Tessival = \" \" ! Tessival program ! w"},
       [] {
         // ASSERT_EQ leaves only the lambda it stands in: with a wrong count the slots are not
         // looked at, but the loop still goes on to the save. A user program whose path is nothing
         // but quotes is kept with an empty path, while the built-in one goes back to its default
         // name.
         ASSERT_EQ(tp::nb_user_progr, 1);
         EXPECT_EQ(tp::user_progr_name(1), "MYTOOL");
         EXPECT_EQ(tp::user_progr(1), "");
         EXPECT_EQ(tp::user_progr_help(1), "");
         EXPECT_EQ(tp::Tessival, "tessiwin");
       }},
      // A section's name inside a setting's text is no section line: the
      // lines after it are not read as that section's.
      {"a viewer path naming the web-sites section",
       {"[SYSTEM APPLICATIONS]", "Browser          = /opt/[WEB SITES]/b", "PDFreader        = /usr/bin/evince"},
       [] {
         EXPECT_EQ(tp::system_browser, "/opt/[WEB SITES]/b");
         EXPECT_EQ(tp::system_PDF_reader, "/usr/bin/evince");
         EXPECT_EQ(tp::nb_web_sites, 0);
       }},
      {"a site's comment naming the after-run section",
       {"[WEB SITES]", "Site = https://a.example ! [after tessival run] notes", "", "[AFTER TESSIVAL RUN]",
        "  no_plot_prf  edit_pcr"},
       [] {
         // The count is tested first because the entries after it are meaningful only when a site
         // was read. The header named in the comment is in small letters, a form in which a real
         // header would be found.
         ASSERT_EQ(tp::nb_web_sites, 1);
         EXPECT_EQ(tp::web_site_comment(1), "[after tessival run] notes");
         EXPECT_FALSE(tp::plot_prf);
         EXPECT_TRUE(tp::edit_pcr);
       }},
      // A site's line as the writer makes it is longer than the line it was
      // read from (the name in 16 columns, blanks round "=" and "!"): a
      // comment near the end of a long line keeps its end when saved again.
      {"a long site line whose written form is longer still",
       {"[WEB SITES]", "S=https://a.example/" + std::string(150, 'p') + "!" + std::string(80, 'c') + "END"},
       [] {
         // The line read has 2 + 168 + 1 + 83 = 254 characters. Written with the name in 16
         // columns it takes at least 16 + 1 + 168 + 1 + 83 = 269 before the added blanks, so a
         // line length of 256 in the writer or the reader would lose the END.
         ASSERT_EQ(tp::nb_web_sites, 1);
         EXPECT_EQ(tp::web_site_address(1), "https://a.example/" + std::string(150, 'p'));
         EXPECT_EQ(tp::web_site_comment(1), std::string(80, 'c') + "END");
       }},
      {"a site's address and comment beyond their 256 characters",
       {"[WEB SITES]", "S=" + std::string(257, 'a') + "!" + std::string(257, 'c')},
       [] {
         // The address and the comment are cut separately, each from 257 to 256 characters. The
         // cut text then fits, so the second save changes nothing more.
         ASSERT_EQ(tp::nb_web_sites, 1);
         EXPECT_EQ(tp::web_site_address(1), std::string(256, 'a'));
         EXPECT_EQ(tp::web_site_comment(1), std::string(256, 'c'));
       }},
      // A program's or viewer's line as the writer makes it is longer than
      // a short line it was read from (blanks round "=" and the marks, the
      // viewer's label in 19 columns): texts near the end keep their ends
      // when saved again; texts beyond their 256 characters are cut once.
      {"a user program's long help and kind",
       {"[RUN PROGRAMS]", "MYTOOL=/opt/" + std::string(100, 'p') + "!" + std::string(140, 'h') + "!DOS version"},
       [] {
         // The kind of a user program is stored in the version table, at the place that
         // user_version_slot gives for its number, and not beside its name, path and help.
         ASSERT_EQ(tp::nb_user_progr, 1);
         EXPECT_EQ(tp::user_progr(1), "/opt/" + std::string(100, 'p'));
         EXPECT_EQ(tp::user_progr_help(1), std::string(140, 'h'));
         EXPECT_EQ(tp::version(tp::user_version_slot(1)), "DOS version");
       }},
      {"a user program's texts beyond their 256 characters",
       {"[RUN PROGRAMS]", "MYTOOL=/" + std::string(300, 'p') + "!" + std::string(300, 'h') + "!" + std::string(300, 'k')},
       [] {
         // The slash counts among the 256 characters, which leaves 255 of the 300 letters of the
         // path.
         ASSERT_EQ(tp::nb_user_progr, 1);
         EXPECT_EQ(tp::user_progr(1), "/" + std::string(255, 'p'));
         EXPECT_EQ(tp::user_progr_help(1), std::string(256, 'h'));
       }},
      {"a viewer's long path after a short label",
       {"[SYSTEM APPLICATIONS]", "Browser=/opt/" + std::string(240, 'b')},
       [] { EXPECT_EQ(tp::system_browser, "/opt/" + std::string(240, 'b')); }},
      // Programs and sites are saved before the fonts section: a comment
      // line among them that names it is passed over, not taken as a
      // program or a site whose saved line would hide the fonts.
      {"comment lines among programs and sites naming the fonts section",
       {"[TEXT FONTS]    Typeface               point     italic  underline  strikeout       bold",
        " main title   :  Arial                     16          T          F          F          T", "",
        "[RUN PROGRAMS]", "#TEXT FONTS = /bin/true ! help ! w", "MYTOOL = /bin/true ! help ! w", "",
        "[WEB SITES]", "# text fonts = https://a.example", "Site = https://b.example ! notes"},
       [] {
         ASSERT_EQ(tp::nb_user_progr, 1);
         EXPECT_EQ(tp::user_progr_name(1), "MYTOOL");
         ASSERT_EQ(tp::nb_web_sites, 1);
         EXPECT_EQ(tp::web_site_name(1), "Site");
         EXPECT_EQ(realwin::get_font_data(tp::legend_main.font).face, "Arial");
       }},
      // Carriage returns after a text are line ends the record reader drops
      // one at a time: they are no part of the text.
      {"texts ending in carriage returns",
       {"[DATA FILES EXTENSIONS]", "!", "       5     *.ABC   ! my kind\r\r\r",
        "[EDIT FILES]", "!", "     *.log   !my log\r\r"},
       [] {
         EXPECT_EQ(tp::tarquil_data_file(5).type, "my kind");
         EXPECT_EQ(tp::user_file_type(1), "my log");
       }},
      // Edit-file entries are saved before the fonts and the grid: an entry
      // whose line reads as a comment (no extension, or one beginning with
      // "#") or as a section header (an extension beginning with "[") is
      // left blank, and hides no section when the settings are read again.
      {"edit-file entries naming later sections",
       {"[TEXT FONTS]    Typeface               point     italic  underline  strikeout       bold",
        " main title   :  Arial                     16          T          F          F          T", "[GRID]",
        " 1 0", "[EDIT FILES]", "!", "  ! my TEXT FONTS notes", "[GRID]  ! grid notes", "#x ! [TEXT FONTS]",
        "*.log ! my log"},
       [] {
         // The three refused entries stay in the count as blank slots instead of being closed up,
         // so the fourth keeps its number. The font and the grid are checked as well because they
         // are what such an entry would disturb after a save.
         EXPECT_EQ(tp::nb_user_files, 4);
         for (int k = 1; k <= 3; ++k) EXPECT_EQ(tp::user_file_extension(k) + tp::user_file_type(k), "") << k;
         EXPECT_EQ(tp::user_file_extension(4), "*.log");
         EXPECT_EQ(tp::user_file_type(4), "my log");
         EXPECT_EQ(realwin::get_font_data(tp::legend_main.font).face, "Arial");
         EXPECT_TRUE(tp::grille_X);
         EXPECT_FALSE(tp::grille_Y);
       }},
      {"a user program named as the grid section",
       {"[RUN PROGRAMS]", " [GRID] = /bin/true ! help ! w", "", "[GRID]", " 1 0"},
       [] {
         // The line begins like a header but goes on with "=", which makes it an entry of the
         // program section. The real header further down is the one that sets the grid.
         EXPECT_EQ(tp::nb_user_progr, 1);
         EXPECT_TRUE(tp::grille_X);
         EXPECT_FALSE(tp::grille_Y);
       }},
      // Values too large for their fixed fields are written in an exponent
      // form, not as asterisks that read back as the defaults.
      {"wavelengths and resolution parameters beyond their fields",
       {"[MY WAVELENGTHS (A)]", "  12345.678 -250.5 0.5 0", "", "[MY RESOLUTION PARAMETERS (U,V,W,X,Y,Z)]",
        "  1234.5 -0.02 0.01 -123.25 0 99999"},
       [] {
         // Read from free text, a wavelength may have any width; the fixed field matters only on
         // the way out. These checks run again on the saved text, so they also hold the written
         // form to a float's precision.
         EXPECT_FLOAT_EQ(tp::alpha1, 12345.678f);
         EXPECT_FLOAT_EQ(tp::alpha2, -250.5f);
         EXPECT_FLOAT_EQ(tp::ratio_I, 0.5f);
         EXPECT_FLOAT_EQ(tp::my_U, 1234.5f);
         EXPECT_FLOAT_EQ(tp::my_X, -123.25f);
         EXPECT_FLOAT_EQ(tp::my_Z, 99999.0f);
       }},
      {"a legend place beyond its field",
       {"[LEGENDS POSITIONS AND ROTATION]", "   X legend:       0.550  02920   0.0", "   Y legend:  0.1 0.2 -180"},
       [] {
         // The 02920 reads as 2920, no place on the page, and it takes the valid 0.550 with it: X
         // gets the defaults 0.6 and 0.92. For Y it is the turn of -180 that refuses the line, and
         // the place 0.1 0.2 is dropped too.
         EXPECT_FLOAT_EQ(tp::legend_X.position_X, 0.6f);
         EXPECT_FLOAT_EQ(tp::legend_X.position_Y, 0.92f);
         EXPECT_FLOAT_EQ(tp::legend_Y.position_X, 0.05f);
         EXPECT_FLOAT_EQ(tp::legend_Y.rotation, 90.0f);
       }},
  };
  // The check runs twice, on the values from the row's own lines and on those from the saved text.
  // The last comparison asks for a fixed point: saving what was read from a save gives the same
  // lines, so settings do not drift from one save to the next.
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    tp::init_param();
    read(r.lines);
    r.check();
    const std::vector<std::string> first = save_lines();
    read(first);
    r.check();
    EXPECT_EQ(save_lines(), first);
  }
}

// The scratch folder holds no tarquil.set here. An empty file would set the colour to the default
// grey and the count of user files to 0; with no file at all these values stay as they were, while
// the ten built-in programs are still set up.
TEST_F(Settings, MissingFileKeepsTheFourValuesOfTheStart) {
  tp::excluded_region_color = 7;
  tp::write_neg_grad = false;
  tp::nb_user_files = 2;
  ts::read_tarquil_set(false);
  EXPECT_EQ(tp::excluded_region_color, 7);
  EXPECT_FALSE(tp::write_neg_grad);
  EXPECT_EQ(tp::nb_user_files, 2);
  EXPECT_EQ(tp::nb_progs, 10);
}

TEST_F(Settings, Programs) {
  // No section: the ten programs in their order with their kinds.
  read({});
  EXPECT_EQ(tp::nb_progs, 10);
  // Each num_ variable holds the slot of its program, counted from 1. Paths have variables of
  // their own, but the kinds are found through this slot, so the order matters wherever version()
  // is used.
  const int* nums[10] = {&tp::num_tessival, &tp::num_zv_console, &tp::num_edit,    &tp::num_vantrel,
                         &tp::num_supercell, &tp::num_morlin,    &tp::num_ito,     &tp::num_scrivel,
                         &tp::num_fglisk,   &tp::num_mapelle};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(*nums[k], k + 1);
  EXPECT_EQ(tp::version(2), "DOS version");
  EXPECT_EQ(tp::version(7), "Windows version");
  EXPECT_EQ(tp::ito, "sarpel");
  EXPECT_EQ(tp::my_editor, "notepad");

  // The lines cover quotes with a blank inside, an .exe ending with an argument, a shortcut, short
  // and long forms of the kind, a repeated key, a key without a path and a name that merely begins
  // with a built-in key.
  std::vector<std::string> lines = {"[RUN PROGRAMS]",
                                    " Tessival = \"/opt/Tess Dir/TessiWin\"    ! Tessival program    !  Windows",
                                    "     Edit = /usr/bin/Gedit.exe -s   ! editor  !  w",
                                    "   Vantrel = /x/vantrel.lnk   ! v  !  DOS version (2)",
                                    "  morlin = /x/morlin  ! m  !  DOS (2)",
                                    " tessival = /y/again  ! repeated  !  w",
                                    " ITO = ",
                                    " ITOPLUS = /x/Itoplus  ! Tessival run  !  DOS (1)"};
  // ITOPLUS is the first user program and these eleven, USER2 to USER12, fill the table of twelve.
  // USER13 finds no room and is dropped, which the count of 12 below confirms.
  for (int k = 2; k <= 12; ++k) lines.push_back(" USER" + std::to_string(k) + " = /u/p" + std::to_string(k) + " ! h");
  lines.push_back(" USER13 = /u/p13 ! h");
  lines.push_back("! a comment line ends the section");
  lines.push_back(" SUPERCELL = /x/sc ! s ! w");
  read(lines);
  // The first line for a key wins: the later "tessival = /y/again" changes nothing, although its
  // key differs only in capitals.
  EXPECT_EQ(tp::Tessival, "/opt/Tess Dir/TessiWin");  // quotes removed, capitals kept
  EXPECT_EQ(tp::version(tp::num_tessival), "Windows version");
  // The ending .exe and the argument behind it are removed, so "/usr/bin/Gedit.exe -s" leaves only
  // the path, with its capital letter.
  EXPECT_EQ(tp::my_editor, "/usr/bin/Gedit");
  EXPECT_EQ(tp::vantrel, "vantrelix");  // a shortcut gives the default, in a later slot
  EXPECT_GT(tp::num_vantrel, tp::num_morlin);
  // The file says "DOS (2)", and the reader turns that into the full text. The number in brackets
  // is what nb_dos_arg gives back.
  EXPECT_EQ(tp::version(tp::num_morlin), "DOS version (2)");
  EXPECT_EQ(tp::nb_dos_arg(tp::num_morlin), 2);
  EXPECT_EQ(tp::ito, "sarpel");  // ITOPLUS is a user program
  // The comment line has ended the section, so the path /x/sc after it is not read and the default
  // name remains.
  EXPECT_EQ(tp::supercell, "supercell");
  EXPECT_EQ(tp::nb_progs, 10);
  EXPECT_EQ(tp::num_mapelle, 10);  // lines without a usable path take no slot of their own
  ASSERT_EQ(tp::nb_user_progr, 12);
  EXPECT_EQ(tp::user_progr_name(1), "ITOPLUS");
  EXPECT_EQ(tp::user_progr(1), "/x/Itoplus");
  // The help text "Tessival run" marks a user program as one that belongs to Tessival. It is read
  // from the line's second part, not from the name.
  EXPECT_TRUE(tp::tessival_progr(1));
  EXPECT_EQ(tp::version(tp::user_version_slot(1)), "DOS version (1)");
  EXPECT_EQ(tp::user_progr_help(2), "h");
  EXPECT_EQ(tp::user_progr(12), "/u/p12");
  // Every slot is its own: the tenth built-in program keeps its kind.
  EXPECT_EQ(tp::version(10), "Windows version");
}

// A user program's name keeps the 16 characters the menu shows: one longer
// than the 13 columns of the name field is written whole (it was cut, and
// read back as another name), so that a file written from what was read reads
// back with the same names and writes the same lines.
TEST_F(Settings, UserProgramNamesReadAsWritten) {
  // The first name is cut after its sixteenth character: "X GRADUATI" is 10, the four blanks make
  // 14, and "LO" completes it. The second has exactly 16 and stays whole.
  read({"[RUN PROGRAMS]", " X GRADUATI    LONG = /u/x ! h ! w", " A VERY LONG NAME = /u/long ! h", "SHORT = /u/s ! h"});
  ASSERT_EQ(tp::nb_user_progr, 3);
  EXPECT_EQ(tp::user_progr_name(1), "X GRADUATI    LO");
  EXPECT_EQ(tp::user_progr_name(2), "A VERY LONG NAME");
  const std::vector<std::string> first = save_lines();
  read(first);
  EXPECT_EQ(tp::user_progr_name(1), "X GRADUATI    LO");
  EXPECT_EQ(tp::user_progr_name(2), "A VERY LONG NAME");
  EXPECT_EQ(save_lines(), first);
}

// A name whose first 16 characters are a built-in program's key names that
// program: taken as a user program, it was written back under the key and
// read as the built-in one (the file changed at its second save).
TEST_F(Settings, NameCutToABuiltInKeyNamesTheBuiltInProgram) {
  // The star and the x stand beyond the sixteenth character, so what is left of the names is
  // Vantrel and Morlin followed by blanks. The cut has to come before the comparison with the
  // built-in keys.
  read({"[RUN PROGRAMS]", "      Vantrel                   * = /u/v ! Vantrel", " Morlin          x = /u/m ! h ! DOS version",
        " MyTool = /u/t ! h"});
  EXPECT_EQ(tp::vantrel, "/u/v");
  EXPECT_EQ(tp::morlin, "/u/m");
  ASSERT_EQ(tp::nb_user_progr, 1);
  EXPECT_EQ(tp::user_progr_name(1), "MYTOOL");
  const std::vector<std::string> first = save_lines();
  read(first);
  EXPECT_EQ(tp::vantrel, "/u/v");
  EXPECT_EQ(tp::nb_user_progr, 1);
  EXPECT_EQ(save_lines(), first);
}

TEST_F(Settings, ViewersWebSitesAfterRun) {
  // The blank lines end their sections. BMPviewer stands under another header and must not reach
  // the viewers, and the fifth web site is one more than the four that are kept.
  read({"[SYSTEM APPLICATIONS]", "Browser          = /usr/bin/Firefox", "pdfreader = /usr/bin/Evince", "",
        "[WEB SITES]", "Site A = https://a.example/X ! first", "Site B = https://b.example", "S3 = c ! 3", "S4 = d ! 4",
        "S5 = e ! 5", "", "[AFTER TESSIVAL RUN]", "  edit_new  no_plot_prf  draw_tvs", "",
        "[OTHER]", "BMPviewer = /late/override"});
  EXPECT_EQ(tp::system_browser, "/usr/bin/Firefox");
  EXPECT_EQ(tp::system_PDF_reader, "/usr/bin/Evince");
  EXPECT_EQ(tp::system_BMP_viewer, "");
  EXPECT_EQ(tp::nb_web_sites, 4);
  EXPECT_EQ(tp::web_site_name(1), "Site A");
  EXPECT_EQ(tp::web_site_address(1), "https://a.example/X");
  EXPECT_EQ(tp::web_site_comment(1), "first");
  EXPECT_EQ(tp::web_site_comment(2), "");
  EXPECT_EQ(tp::web_site_address(4), "d");
  // Each word switches one action, and the prefix no_ switches it off. An action that is not
  // named, such as edit_pcr here, stays off.
  EXPECT_TRUE(tp::edit_new);
  EXPECT_FALSE(tp::plot_prf);
  EXPECT_TRUE(tp::draw_tvs);
  EXPECT_FALSE(tp::edit_pcr);
}

// The file tarquil.dir holds the data folder, the last file and its format number, a line each.
// The format decides which of the four remembered names the file becomes.
TEST_F(Settings, WorkingDirectoryFile) {
  struct row {
    std::vector<std::string> lines;
    int def, raw, rietveld;
    const char *pattern, *raw_name, *rietveld_name, *tgf_name;
  };
  // Format 56 is remembered as raw data, 101 as a profile file and -1 as a .tgf file, none of
  // which changes the default formats. Format 4 names a pattern and becomes the default. With
  // "word" the name is kept and the format stays 1; with an empty name the 4 is ignored too.
  const row rows[] = {{{"/data/"}, 1, 56, 101, "", "", "", ""},
                      {{"/data/", "a.uxd", "  56"}, 1, 56, 101, "", "a.uxd", "", ""},
                      {{"/data/", "b.prf", " 101"}, 1, 56, 101, "", "", "b.prf", ""},
                      {{"/data/", "c.tgf", "  -1"}, 1, 56, 101, "", "", "", "c.tgf"},
                      {{"/data/", "d.dat", "   4"}, 4, 56, 101, "d.dat", "", "", ""},
                      {{"/data/", "e.dat", "word"}, 1, 56, 101, "e.dat", "", "", ""},
                      {{"/data/", "", "   4"}, 1, 56, 101, "", "", "", ""}};
  for (const row& r : rows) {
    // A row has either one line or three, so the size is tested before the second and third are
    // used for the message.
    SCOPED_TRACE(r.lines.size() > 1 ? r.lines[1] + r.lines[2] : "one line");
    tp::init_param();
    write_lines(dir / "tarquil.dir", r.lines);
    // tarquil.dir is written first because this one reading takes in both files. The settings ask
    // for format 1, yet the row with format 4 ends with 4: the working-directory file has the last
    // word.
    read({"[MY DEFAULT FORMAT (1-14)]", "  1"});
    EXPECT_EQ(tp::data_directory, "/data/");
    EXPECT_EQ(tp::my_default_format, r.def);
    EXPECT_EQ(tp::scroll_name.selected, r.pattern);
    EXPECT_EQ(tp::scroll_name.raw, r.raw_name);
    EXPECT_EQ(tp::scroll_name.rietveld, r.rietveld_name);
    EXPECT_EQ(tp::scroll_name.tgf, r.tgf_name);
  }
  EXPECT_EQ(tp::my_raw_data_default_format, 56);
}

namespace {

// A state with every section filled.
void fill_state() {
  // Fills the globals with values that can be told from the defaults, such as a window at 0.15
  // instead of 0.1, so that a setting lost on the way shows up. The caller must have run the
  // reader before, since the slot in num_tessival is used as an index.
  tp::tqr_window = {0.15f, 0.2f, 0.6f, 0.7f};
  tp::log_file = true;
  tp::help_files = true;
  tp::sigma_arrays = true;
  tp::shift_x = 1.25f;
  tp::offset_y = -3.5f;
  tp::peak_critere = 0.03f;
  tp::shoulder_critere = 2.5f;
  tp::background_critere = 0.07f;
  tp::Tessival = "/opt/Tess/tessiwin";
  tp::version(tp::num_tessival) = "DOS version (3)";
  tp::my_editor = "/usr/bin/vi";
  tp::nb_user_progr = 2;
  tp::user_progr_name(1) = "A VERY LONG NAME";
  tp::user_progr(1) = "/u/long";
  tp::user_progr_help(1) = "Tessival run";
  tp::version(tp::user_version_slot(1)) = "DOS version (1)";
  tp::user_progr_name(2) = "SHORT";
  tp::user_progr(2) = "/u/Short";
  tp::user_progr_help(2) = "help text";
  tp::version(tp::user_version_slot(2)) = "Windows version";
  tp::system_browser = "/usr/bin/firefox";
  tp::system_CIF_viewer = "/usr/bin/Vesta";
  tp::nb_web_sites = 2;
  tp::web_site_name(1) = "Home";
  tp::web_site_address(1) = "https://home.example";
  tp::web_site_comment(1) = "our site";
  tp::web_site_name(2) = "Other";
  tp::web_site_address(2) = "https://other.example";
  tp::web_site_comment(2) = "";
  tp::plot_prf = false;
  tp::edit_pcr = true;
  tp::draw_tvs = true;
  tp::nb_user_files = 4;
  tp::user_file_extension(1) = "*.cfl";
  tp::user_file_type(1) = "CFL file";
  // These counts belong to the patterns in use, not to the settings file. The round-trip test has
  // to set them again before its second save, because init_param runs in between.
  tp::Npat = 2;
  tp::sup = 1;
  // The styles go into pattern, the table in use, while the reader fills set_pattern. The
  // round-trip test finds them there afterwards, which shows that the save writes the styles in
  // use.
  tp::pattern(1) = {255, 4, 1.5f, 1, 1};
  tp::pattern(2) = {65536 * 255, 5, 2.0f, 0, 2};
  tp::pattern(3) = {256 * 128, 6, 2.5f, 1, 3};
  tp::PRF_pattern(2).pen_width = 3;
  tp::ZLF_pattern(5).size = 3.5f;
  tp::write_neg_grad = false;
  tp::grille_X = true;
  tp::grad_auto_Y = false;
  tp::grad_Y.nb = 8;
  tp::legend_main.color = 255;
  tp::indices_hkl.color = 65536 * 255;
  tp::legend_X.font = realwin::select_font("Arial", 13, false, true);
  tp::legend_X.position_X = 0.55f;
  tp::legend_filename.rotation = 45;
  tp::frame_width_setting = 0.65f;
  tp::frame_line_thickness = 2;
  tp::minor_Y_tics.length = 7;
  tp::alpha1 = 0.7093f;
  tp::alpha2 = 0.71359f;
  tp::ratio_I = 0.5f;
  tp::CTHM = 0.8f;
  tp::my_U = 0.01f;
  tp::my_Z = 0.002f;
  tp::create_IPC_file = true;
  tp::tarquil_data_file(3).extension = "*.ONE;*.TWO;*.THREE;*.FOUR;*.FIVE;*.SIX";
  tp::tarquil_data_file(5).type = "my synchrotron";
  tp::my_default_format = 9;
  tp::my_cmd_line_default_format_dat = 2;
  tp::my_cmd_line_default_format_prf = 103;
  tp::my_cmd_line_default_format_uxd = 52;
  tp::back_plot_color = 12345;
  tp::excluded_region_color = 65536 * 200 + 100;
}

// Goes through the whole save, with "yes" for its question and "ok" for the box that reports the
// result, unlike save_lines, which calls only the writer. The backup is therefore made too when an
// old file is there.
std::vector<std::string> save_and_read_back(const fs::path& file) {
  platform::script::install({"yes", "ok"});
  EXPECT_TRUE(ts::save_tarquil_setup());
  return read_lines(file);
}

}  // namespace

// Shifts and offsets of patterns of large counts: F12.5 holds 150000.25
// (which the reader used to drop) but turns a million into asterisks; both
// are written with their digits and read back.
TEST_F(Settings, LargeShiftsAndOffsetsReadBack) {
  ts::read_tarquil_set(false);
  tp::definition_couleurs();
  // In F12.5 the first value, 150000.25000, fills the twelve columns exactly. The others do not
  // fit: -123456.50000 already needs thirteen because of its sign.
  const float values[] = {150000.25f, -2.5e6f, 1.0e9f, -123456.5f};
  tp::shift_x = values[0], tp::shift_y = values[1], tp::offset_x = values[2], tp::offset_y = values[3];
  const std::vector<std::string> lines = save_and_read_back(dir / "tarquil.set");
  int written = 0;
  for (const std::string& l : lines)
    if (l.rfind("shift_", 0) == 0 || l.rfind("offset_", 0) == 0) {
      // Counting the lines keeps the search for asterisks from passing when no line was found at
      // all.
      ++written;
      EXPECT_EQ(l.find('*'), std::string::npos) << l;
    }
  EXPECT_EQ(written, 4);
  // Clears the four values, so that what is compared below can only have come from the file.
  tp::init_param();
  ts::read_tarquil_set(false);
  EXPECT_FLOAT_EQ(tp::shift_x, values[0]);
  EXPECT_FLOAT_EQ(tp::shift_y, values[1]);
  EXPECT_FLOAT_EQ(tp::offset_x, values[2]);
  EXPECT_FLOAT_EQ(tp::offset_y, values[3]);
}

// Follows one state through save, reading and a second save. The values are compared one by one to
// name the setting that fails, and the whole text is then compared with the first save and with
// the stored reference file, which also covers layout and the settings not listed here.
TEST_F(Settings, RoundTripIsByteIdenticalAndMatchesTheGoldenFile) {
  ts::read_tarquil_set(false);
  tp::definition_couleurs();
  fill_state();
  const fs::path file = dir / "tarquil.set";
  const std::vector<std::string> first = save_and_read_back(file);
  EXPECT_FALSE(fs::exists(dir / "tarquil.bak"));  // no old file: no backup

  // Read back: every written value.
  tp::init_param();
  ts::read_tarquil_set(false);
  tp::definition_couleurs();
  EXPECT_FLOAT_EQ(tp::tqr_window.y, 0.2f);
  EXPECT_TRUE(tp::log_file && tp::help_files && tp::sigma_arrays && tp::create_IPC_file);
  EXPECT_FLOAT_EQ(tp::offset_y, -3.5f);
  EXPECT_EQ(tp::Tessival, "/opt/Tess/tessiwin");
  EXPECT_EQ(tp::version(tp::num_tessival), "DOS version (3)");
  EXPECT_EQ(tp::user_progr_name(1), "A VERY LONG NAME");  // longer than its 13 columns: whole
  EXPECT_EQ(tp::user_progr(2), "/u/Short");
  EXPECT_EQ(tp::system_CIF_viewer, "/usr/bin/Vesta");
  EXPECT_EQ(tp::web_site_address(2), "https://other.example");
  EXPECT_TRUE(tp::edit_pcr);
  EXPECT_FALSE(tp::plot_prf);
  EXPECT_EQ(tp::set_pattern(2).color, 65536 * 255);
  EXPECT_EQ(tp::set_pattern(3).pen_width, 3);
  EXPECT_EQ(tp::set_PRF_pattern(2).pen_width, 3);
  EXPECT_FLOAT_EQ(tp::set_ZLF_pattern(5).size, 3.5f);
  EXPECT_FALSE(tp::write_neg_grad);
  EXPECT_TRUE(tp::grille_X);
  EXPECT_EQ(tp::grad_Y.nb, 8);
  EXPECT_EQ(tp::indices_hkl.color, 65536 * 255);
  EXPECT_EQ(realwin::get_font_data(tp::legend_X.font).face, "Arial");
  EXPECT_FLOAT_EQ(tp::legend_X.position_X, 0.55f);
  EXPECT_FLOAT_EQ(tp::legend_filename.rotation, 45.0f);
  EXPECT_FLOAT_EQ(tp::frame_width_setting, 0.65f);
  EXPECT_EQ(tp::minor_Y_tics.length, 7);
  EXPECT_FLOAT_EQ(tp::alpha2, 0.71359f);
  EXPECT_FLOAT_EQ(tp::CTHM, 0.8f);
  EXPECT_FLOAT_EQ(tp::my_Z, 0.002f);
  EXPECT_EQ(tp::tarquil_data_file(5).type, "my synchrotron");
  EXPECT_EQ(tp::tarquil_data_file(1).type, " X,Y data + INSTRM=10");
  EXPECT_EQ(tp::my_default_format, 9);
  EXPECT_EQ(tp::my_cmd_line_default_format_prf, 103);
  EXPECT_EQ(tp::my_cmd_line_default_format_uxd, 52);
  EXPECT_EQ(tp::back_plot_color, 12345);
  EXPECT_EQ(tp::excluded_region_color, 65536 * 200 + 100);

  // Saved again from what was read: the same bytes, and the reviewed file.
  tp::Npat = 2;
  tp::sup = 1;
  const std::vector<std::string> second = save_and_read_back(file);
  // The first comparison shows that nothing changes by being read and saved. The second shows that
  // the backup made by this save holds the file as it was before it.
  EXPECT_EQ(first, second);
  EXPECT_EQ(read_lines(dir / "tarquil.bak"), first);
  EXPECT_EQ(first, read_lines(fs::path(TEST_DATA_DIR) / "plotter" / "tarquil_golden.set"));
  bool saw_style = false, saw_blue = false;
  for (const std::string& l : first) {
    if (l.starts_with("  2 RGB(")) {
      // A style line has a fixed width of 59 characters, with the components of the colour in
      // three columns each. The two flags make sure that such a line and the padded blue were
      // really met in the loop.
      EXPECT_EQ(l.size(), 59u);
      saw_style = true;
    }
    saw_blue = saw_blue || l.find("RGB(  0,  0,255)") != std::string::npos;
  }
  EXPECT_TRUE(saw_style && saw_blue);
}

// A single answer is enough: after "no" the save returns false without touching the old file or
// making a backup.
TEST_F(Settings, AnswerNoWritesNothing) {
  write_lines(dir / "tarquil.set", {"old"});
  platform::script::install({"no"});
  EXPECT_FALSE(ts::save_tarquil_setup());
  EXPECT_EQ(read_lines(dir / "tarquil.set"), std::vector<std::string>{"old"});
  EXPECT_FALSE(fs::exists(dir / "tarquil.bak"));
}

namespace {
// Looks through the script's log, where the message boxes are recorded with their text. The tests
// also use it the other way round, to show that success was not reported.
bool log_has(std::string_view text) {
  for (const std::string& l : platform::script::log())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// The settings saved (the save confirmed, its box answered) while the
// process may write no file larger than `bytes`: the write stops there, its
// signal ignored so that the writer sees the failure. Whether it saved.
bool save_with_file_size_limit(rlim_t bytes) {
  // By default this signal ends the process when a write passes the limit. Ignored, it lets the
  // write fail with an error that the program can handle. It has to be ignored before the limit is
  // lowered, and it gets its default action back only after the limit is lifted.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without special rights.
  small.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &small);
  platform::script::install({"yes", "ok"});
  // The result is kept and returned instead of tested here, so the limit is gone before the tests
  // write or compare anything else.
  const bool saved = ts::save_tarquil_setup();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_DFL);
  return saved;
}
}  // namespace

TEST_F(Settings, FailedSaveKeepsTheOldFileWithAMessage) {
  ts::read_tarquil_set(false);
  tp::definition_couleurs();
  write_lines(dir / "tarquil.set", {"old settings"});
  write_lines(dir / "tarquil.bak", {"old backup"});

  // A file-size limit makes the write of the new file fail part-way.
  EXPECT_FALSE(save_with_file_size_limit(1000));
  EXPECT_TRUE(log_has("cannot be written"));
  EXPECT_FALSE(log_has("has been saved"));
  EXPECT_EQ(read_lines(dir / "tarquil.set"), std::vector<std::string>{"old settings"});
  EXPECT_EQ(read_lines(dir / "tarquil.bak"), std::vector<std::string>{"old backup"});
  // No third name may be left in the folder, such as a half-written new file.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_TRUE(e.path().filename() == "tarquil.set" || e.path().filename() == "tarquil.bak") << e.path();

  // A backup that cannot be made stops the save before anything is written.
  fs::remove(dir / "tarquil.bak");
  // A folder under the backup's name cannot be overwritten by a file, which makes the backup fail
  // without any limit on size.
  fs::create_directory(dir / "tarquil.bak");
  platform::script::install({"yes", "ok"});
  EXPECT_FALSE(ts::save_tarquil_setup());
  EXPECT_TRUE(log_has("tarquil.bak cannot be written"));
  EXPECT_FALSE(log_has("has been saved"));
  EXPECT_EQ(read_lines(dir / "tarquil.set"), std::vector<std::string>{"old settings"});
}

TEST_F(Settings, BackupThatFailsPartWayLeavesNoPartialBackup) {
  ts::read_tarquil_set(false);
  tp::definition_couleurs();
  // An old file larger than the file-size limit, the new one smaller, and
  // no earlier backup: the backup's write fails part-way.
  const std::vector<std::string> old_lines(600, "old settings line");
  write_lines(dir / "tarquil.set", old_lines);
  EXPECT_FALSE(save_with_file_size_limit(8000));
  EXPECT_TRUE(log_has("tarquil.bak cannot be written"));
  EXPECT_EQ(read_lines(dir / "tarquil.set"), old_lines);
  // A cut-off tarquil.bak would look like a good backup to the user, so after the failure only the
  // untouched settings file may remain.
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "tarquil.set") << e.path();
}

TEST_F(Settings, ReadOnlyFileInAWritableFolderIsRefused) {
  ts::read_tarquil_set(false);
  tp::definition_couleurs();
  write_lines(dir / "tarquil.set", {"old settings"});
  // On POSIX systems, replacing a file by renaming another over it needs write permission on the
  // folder, not on the file. A save made that way would succeed here, so the file's own permission
  // has to be looked at.
  fs::permissions(dir / "tarquil.set", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  platform::script::install({"yes", "ok"});
  EXPECT_FALSE(ts::save_tarquil_setup());
  EXPECT_TRUE(log_has("tarquil.set is read-only: the settings are not saved"));
  EXPECT_FALSE(log_has("has been saved"));
  // Makes the file writable again for its owner before the folder is cleared.
  fs::permissions(dir / "tarquil.set", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(read_lines(dir / "tarquil.set"), std::vector<std::string>{"old settings"});
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "tarquil.set") << e.path();
}

TEST_F(Settings, ReadOnlyFolderKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into a read-only folder";
  write_lines(dir / "tarquil.set", {"old settings"});
  // Read and execute permission are kept, so the files inside can still be listed and opened; only
  // creating, renaming and removing are refused.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  platform::script::install({"yes", "ok"});
  EXPECT_FALSE(ts::save_tarquil_setup());
  // Write permission comes back before the checks, so that TearDown can remove the folder even
  // when one of them fails.
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_FALSE(log_has("has been saved"));
  EXPECT_EQ(read_lines(dir / "tarquil.set"), std::vector<std::string>{"old settings"});
}

TEST_F(Settings, ResetReadsTheSettingsAgain) {
  write_lines(dir / "tarquil.set", {"[GRID]", " 1 1", "[PATTERNS PLOT OPTIONS]", "!", " 1 77 4 1.5 1 1"});
  tp::grille_X = false;
  // The grid was switched off by hand above and is on again afterwards, so the reset takes its
  // values from the file and not only from the built-in defaults.
  tp::reinitialisation();
  EXPECT_TRUE(tp::grille_X);
  EXPECT_EQ(tp::pattern(1).color, 77);  // the styles are copied after the reading
}

// Random bytes, and the golden file's sections shuffled, cut and mixed with
// noise: every reading ends, and leaves the tables within their capacities.
TEST_F(Settings, DamagedFilesNeverCrashOrHang) {
  const std::vector<std::string> golden = read_lines(fs::path(TEST_DATA_DIR) / "plotter" / "tarquil_golden.set");
  // Without lines there would be no sections, and the remainder by sections.size() further down
  // would divide by zero.
  ASSERT_FALSE(golden.empty());
  std::vector<std::vector<std::string>> sections;
  for (const std::string& l : golden) {
    // A header opens a new group. The second condition opens one for lines that come before the
    // first header, so that back() has something to refer to.
    if (l.starts_with("[") || sections.empty()) sections.emplace_back();
    sections.back().push_back(l);
  }
  // The start value is fixed, so a failing run can be repeated with the same bytes. The unsigned
  // product wraps modulo 2 to the power 32, which is defined, and the low eight bits are dropped
  // because in such a generator they repeat after short cycles.
  std::uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int run = 0; run < 300; ++run) {
    std::vector<std::string> lines;
    // One run in three is a single string of up to 2999 arbitrary bytes, line ends and zero bytes
    // possibly among them: 100 of the 300 runs. The others put up to 39 sections together, repeats
    // allowed.
    if (run % 3 == 0) {
      std::string bytes;
      for (int k = 0, n = static_cast<int>(next() % 3000); k < n; ++k) bytes.push_back(static_cast<char>(next() % 256));
      lines.push_back(bytes);
    } else {
      for (int k = 0, n = static_cast<int>(next() % 40); k < n; ++k) {
        const std::vector<std::string>& s = sections[next() % sections.size()];
        for (std::size_t j = 0; j < s.size(); ++j) {
          std::string l = s[j];
          // The test for an empty line guards the remainder by its size. The cut below uses size +
          // 1 instead, so it is defined for an empty line and may also keep the whole one. About
          // one line in five is then left out.
          if (next() % 7 == 0 && !l.empty()) l[next() % l.size()] = static_cast<char>(next() % 256);
          if (next() % 11 == 0) l = l.substr(0, next() % (l.size() + 1));
          if (next() % 5 != 0) lines.push_back(l);
        }
      }
    }
    tp::init_param();
    read(lines);
    // These counts are used as upper bounds when the tables are walked, so none may pass the
    // capacity, however many entries the noise holds. For web sites the bound is one less than
    // n_web_sites, in line with the four sites kept of five.
    ASSERT_LE(tp::nb_progs, tp::n_builtin_programs);
    ASSERT_LE(tp::nb_user_progr, tp::n_user_programs);
    ASSERT_LE(tp::nb_web_sites, tp::n_web_sites - 1);
    ASSERT_LE(tp::nb_user_files, tp::n_user_files);
    // Damaged rows may replace an extension but not empty it; an entry without a usable one must
    // still have its default. The entries count from 1.
    for (int k = 1; k <= tp::n_data_kinds; ++k) ASSERT_FALSE(tp::tarquil_data_file(k).extension.empty());
  }
}
