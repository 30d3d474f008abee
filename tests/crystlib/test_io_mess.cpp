// Module io_messages, console form: the exact lines written for errors,
// information, messages, scroll text and the pause.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "crystlib/otl_io_mess.h"
#include "crystlib/units.h"

using namespace crystlib;
using namespace crystlib::io_messages;
namespace fs = std::filesystem;

namespace {

// Reads in binary so that line ends are compared byte for byte; a file that cannot be opened gives
// an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Captures what the module writes on the standard output (and on unit 12).
struct IoMess : ::testing::Test {
  // The process id in the three names keeps test processes running at the same time from sharing
  // files.
  fs::path out = fs::temp_directory_path() / ("io_mess_out_" + std::to_string(::getpid()) + ".txt");
  fs::path u12 = fs::temp_directory_path() / ("io_mess_u12_" + std::to_string(::getpid()) + ".txt");
  fs::path in = fs::temp_directory_path() / ("io_mess_in_" + std::to_string(::getpid()) + ".txt");
  void SetUp() override {
    ASSERT_EQ(units::redirect_standard(units::stdout_unit, out.string()), 0);
    ASSERT_EQ(units::open_unit(12, u12.string(), "replace", "asis", "write"), 0);
  }
  // Ends the capture and returns the standard output and unit 12.
  std::pair<std::string, std::string> captured() {
    // Both units are released before the files are read, so that text still held in a buffer is
    // not missed.
    units::redirect_standard(units::stdout_unit, "");
    units::close_unit(12);
    return {slurp(out), slurp(u12)};
  }
  // Repeats the release because a test stopped by a failed assertion never reaches captured().
  // Removing a file that was never created, as with the input file in most tests, is no error.
  void TearDown() override {
    units::redirect_standard(units::stdout_unit, "");
    units::redirect_standard(units::stdin_unit, "");
    units::close_unit(12);
    fs::remove(out);
    fs::remove(u12);
    fs::remove(in);
  }
};

}  // namespace

TEST_F(IoMess, ErrorMessageWritesFourLines) {
  const std::string text = "Cell parameters bad ";  // 20 characters, trailing blank kept
  error_message(text);
  error_message("on unit 12", 12);
  const auto [so, f12] = captured();
  EXPECT_EQ(so, " ****\n **** ERROR: Cell parameters bad \n ****\n  \n");
  // The prefix has 13 characters and the text 20, so 33 shows that the trailing blank counts.
  EXPECT_EQ(std::string(" **** ERROR: ").size() + text.size(), 33u);
  EXPECT_EQ(f12, " ****\n **** ERROR: on unit 12\n ****\n  \n");
}

TEST_F(IoMess, InfoMessageGoesToStandardOutputWhenAWindowIsGiven) {
  info_message("Phase 1 read ");
  info_message("to unit 12", 12);
  // With the third argument present, the line goes to standard output although unit 12 is also
  // passed.
  info_message("to the console", 12, 0);
  const auto [so, f12] = captured();
  EXPECT_EQ(so, "  Phase 1 read \n  to the console\n");
  EXPECT_EQ(f12, "  to unit 12\n");
}

TEST_F(IoMess, PrintMessAndScrollText) {
  print_mess("    ");
  print_mess("");
  print_mess("=> Already marked   ");
  print_mess(" = second character  ");
  print_mess("Refinement ended   ");
  print_mess("x");
  print_mess(" leading blank");
  write_scroll_text("  Rwp = 12.3    ");
  const auto [so, f12] = captured();
  // An equals sign as first or second character suppresses the " =>" mark; a leading blank alone
  // does not, hence " => leading blank". Trailing blanks are cut, and blank or empty text gives a
  // line of two blanks.
  EXPECT_EQ(so,
            "  \n  \n=> Already marked\n = second character\n =>Refinement ended\n =>x\n => leading blank\n"
            "  Rwp = 12.3\n");
  EXPECT_TRUE(f12.empty());
}

TEST_F(IoMess, WaitWritesABlankLineAndThePromptThenReadsOneLine) {
  { std::ofstream(in) << "yes please\ny\nnext line\n"; }
  ASSERT_EQ(units::redirect_standard(units::stdin_unit, in.string()), 0);
  wait();
  wait(" Press <enter> to continue  ");
  info_message("after");
  // Each pause consumed exactly one whole line.
  std::string rest;
  EXPECT_EQ(units::read_record(units::stdin_unit, rest), 0);
  EXPECT_EQ(rest, "next line");
  // Input at its end: the pause ends without complaint.
  wait();
  const auto [so, f12] = captured();
  // The prompt ends without a newline, so its two trailing blanks and the two that info_message
  // puts first make the four before "after".
  EXPECT_EQ(so, " \n \n Press <enter> to continue    after\n \n");
}
