// The windowed engine's routines one by one: the message routines (main
// window, message boxes, a file as console unit), the library's message
// module, the graduation and label formats of the live plot, and the split
// of a path into name and directory.
#include <gtest/gtest.h>

#include "crystlib/otl_io_mess.h"
#include "platform/realwin/realwin.h"
#include "windowed_support.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;
namespace wt = windowed_test;
namespace win = engine::windowed;
namespace io = engine::tessival_inout;

// The script backend with a main window, and the windowed forms installed.
struct windowed_kit {
  // The script backend is installed before the main window is created, so the window belongs to
  // that backend and gets the number 1 seen in the "scroll 1" lines. The log is cleared last: the
  // window's own creation lines would otherwise precede the messages and break the exact
  // comparisons of the whole log.
  explicit windowed_kit(const std::vector<std::string>& answers = {}) {
    win::install();
    platform::script::install(answers);
    win::zv_tqgraph_params::main_window = realwin::create_main_window({.title = "main"});
    platform::script::clear_log();
  }
  // The main window handle and LOGFIL are globals that outlive the fixture, so they are put back
  // to 0 and 6 here; a later test would otherwise write to a window or a unit that is gone.
  ~windowed_kit() {
    platform::script::uninstall();
    win::restore_console();
    win::zv_tqgraph_params::main_window = 0;
    io::LOGFIL = 6;
  }
  const std::vector<std::string>& log() const { return platform::script::log(); }
};

// The text decides the prefix: mess_cons leaves a line alone when its mark starts at the first or
// second character, and otherwise puts " =>" before it and drops trailing blanks.
TEST(WindowedMessages, LinesGoToTheMainWindowOrToTheConsoleFile) {
  windowed_kit kit;
  io::mess_cons("");
  io::mess_cons("=> starts with its mark");
  io::mess_cons(" ==> second character");
  io::mess_cons(" Writing results   ");
  // The last argument picks the numbers printed: 1 the integer, 2 the real, 3 both joined by
  // "and", 5 neither. A real of 1.5 comes out with three decimals, while 123456 changes to the
  // exponent form 0.1235E+06.
  io::message_cons(" Chi2:", 0, 1.5f, 2);
  io::message_cons(" Chi2:", 0, 123456.0f, 2);
  io::message_cons("=Cycle", 7, 0.0f, 1);
  io::message_cons(" pair", 3, 0.25f, 3);
  io::message_cons(" text only", 3, 0.25f, 5);
  const std::vector<std::string> expect = {
      "scroll 1 \"\"",
      "scroll 1 \"=> starts with its mark\"",
      "scroll 1 \" ==> second character\"",
      "scroll 1 \" => Writing results\"",
      "scroll 1 \" => Chi2:   1.500\"",
      "scroll 1 \" => Chi2:  0.1235E+06\"",
      "scroll 1 \"   =Cycle       7\"",
      "scroll 1 \" => pair       3and   0.2500\"",
      "scroll 1 \" => text only\""};
  EXPECT_EQ(kit.log(), expect);

  rc::scratch_dir dir("win_messages");
  crystlib::units::open_unit(34, "console.log", "replace");
  io::LOGFIL = 34;
  // Emptied after the switch to unit 34, so that an empty log afterwards proves that neither
  // message also reached the window.
  platform::script::clear_log();
  io::mess_cons(" into the file");
  io::message_cons(" Chi2:", 0, 1.5f, 2);
  crystlib::units::close_unit(34);
  // Back to 6 once unit 34 is closed, so that no later message goes to a closed unit.
  io::LOGFIL = 6;
  EXPECT_TRUE(kit.log().empty());
  EXPECT_EQ(rc::read_lines("console.log"), (std::vector<std::string>{" => into the file", " => Chi2:   1.500"}));
}

// Each of the five calls that open a box uses up one "ok".
TEST(WindowedMessages, StopsAndErrorsAreShownInTheirBoxOnly) {
  windowed_kit kit({"ok", "ok", "ok", "ok", "ok"});
  io::stop_cond(" Warning: check the widths", 0);  // the run goes on
  // A second argument of 1 shows the box and then throws program_stop; with 0, as above, the call
  // returns.
  EXPECT_THROW(io::stop_cond(" Singular Matrix!! ", 1), crystlib::program_stop);
  crystlib::io_messages::error_message("no orbital");
  rc::scratch_dir dir("win_errors");
  crystlib::units::open_unit(40, "listing.txt", "replace");
  // With a unit given, the error goes both to its box and, framed by asterisks, to that unit.
  crystlib::io_messages::error_message("zero norm", 40);
  crystlib::io_messages::info_message("information");
  crystlib::units::close_unit(40);
  const std::vector<std::string> expect = {
      "message_box \"Stop/Warning Box\" \" Warning: check the widths\" style 0 -> 1",
      "message_box \"Stop/Warning Box\" \" Singular Matrix!!\" style 0 -> 1",
      "message_box \"Stop/Warning Box\" \"Error: no orbital\" style 0 -> 1",
      "message_box \"Stop/Warning Box\" \"Error: zero norm\" style 0 -> 1",
      "message_box \"Info Message\" \"information\" style 0 -> 1"};
  EXPECT_EQ(kit.log(), expect);
  EXPECT_EQ(rc::read_lines("listing.txt"),
            (std::vector<std::string>{" ***", " *** ERROR: zero norm", " ***", "  "}));
  // The text window of the library is created at the first line only.
  platform::script::clear_log();
  // The main window is number 1, so the library's text window becomes number 2, and the second
  // line reuses it.
  crystlib::io_messages::write_scroll_text("first");
  crystlib::io_messages::write_scroll_text("second");
  EXPECT_EQ(wt::count_containing(kit.log(), "create \"Scroll Text Window\""), 1);
  EXPECT_TRUE(wt::has_line(kit.log(), "scroll 2 \"second\""));
}

// In each case the end equals origin + divisions * step, and the range encloses vmin and vmax. The
// origin need not be a multiple of the step: -250..1100 with step 200 starts at -300, and 7
// divisions reach 1100.
TEST(LivePlot, GraduationsAndLabels) {
  const struct {
    float vmin, vmax, step;
    int divisions;
    float origin, end;
  } cases[] = {{0, 97, 10, 10, 0, 100}, {0.013f, 0.087f, 0.01f, 8, 0.01f, 0.09f}, {20, 100, 8, 10, 20, 100},
               {-250, 1100, 200, 7, -300, 1100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.vmin) + ".." + std::to_string(c.vmax));
    float step = 0, origin = 0, end = 0;
    int div = 0;
    win::graduations_automatiques(c.vmin, c.vmax, step, div, origin, end);
    EXPECT_FLOAT_EQ(step, c.step);
    EXPECT_EQ(div, c.divisions);
    EXPECT_FLOAT_EQ(origin, c.origin);
    EXPECT_FLOAT_EQ(end, c.end);
  }
  // Every label of an axis gets the decimals of the one that needs most.
  int decimals = 0;
  for (float v : {0.0f, 2.5f, 5.0f, 7.5f, 10.0f}) decimals = std::max(decimals, win::determ_format(v));
  EXPECT_EQ(decimals, 1);
  EXPECT_EQ(win::format_ecriture(0.0f, 1), "0.0");
  EXPECT_EQ(win::format_ecriture(10.0f, 1), "10.0");
  EXPECT_EQ(win::format_ecriture(1100.0f, 0), "1100");
  EXPECT_EQ(win::determ_format(0.04f), 2);
  float a = 5, b = 5;  // a flat pattern
  // Both bounds are changed in place: 5..5 becomes 4..6, which gives the axis a length to scale
  // by.
  win::test_min_max(a, b);
  EXPECT_FLOAT_EQ(a, 4);
  EXPECT_FLOAT_EQ(b, 6);
}

// The directory keeps its closing separator, slash or backslash, so directory and name joined give
// the path again without its trailing blanks; a bare name has an empty directory.
TEST(WindowedEntry, NameAndDirectoryOfAPath) {
  const struct {
    const char* path;
    const char* name;
    const char* dir;
  } cases[] = {{"sic_zn.pcr", "sic_zn.pcr", ""},
               {"/data/run/sic_zn.pcr  ", "sic_zn.pcr", "/data/run/"},
               {"C:\\data\\ab.dat", "ab.dat", "C:\\data\\"}};
  for (const auto& c : cases) {
    std::string name, dir;
    win::get_name_directory(c.path, name, dir);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(dir, c.dir);
  }
}

}  // namespace
