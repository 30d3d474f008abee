// Module string_utilities, first half: case, words, sets of texts, free units
// and the lines of text files.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "crystlib/otl_string_util.h"
#include "crystlib/units.h"

using namespace crystlib;
using namespace crystlib::string_utilities;
namespace fs = std::filesystem;

namespace {
const std::string crlf_file = std::string(TEST_DATA_DIR) + "/three_lines_crlf.txt";

// A file name of this test process alone (helpers may run tests side by side).
fs::path temp_file(const std::string& stem) {
  return fs::temp_directory_path() / (stem + "_" + std::to_string(::getpid()) + ".txt");
}

std::string with_backslashes(std::string s) {
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}
}  // namespace

TEST(StringText, CaseConversionTouchesOnlyAsciiLetters) {
  const std::string fe = std::string("Fe3+ ") + static_cast<char>(0xE9) + "z";
  EXPECT_EQ(u_case(fe), std::string("FE3+ ") + static_cast<char>(0xE9) + "Z");
  EXPECT_EQ(l_case("P 21/C"), "p 21/c");
  EXPECT_EQ(l_case(std::string(1, static_cast<char>(0xC9))), std::string(1, static_cast<char>(0xC9)));
  std::string s = "x,y+1/2,-Z";
  ucase(s);
  EXPECT_EQ(s, "X,Y+1/2,-Z");
  lcase(s);
  EXPECT_EQ(s, "x,y+1/2,-z");
  EXPECT_EQ(u_case("[`{@"), "[`{@");  // neighbours of the letter ranges
}

TEST(StringText, PackStringRemovesSpacesOnly) {
  EXPECT_EQ(pack_string("  a b "), "ab");
  EXPECT_EQ(pack_string("a b  c"), "abc");
  EXPECT_EQ(pack_string("a\tb"), "a\tb");
  EXPECT_EQ(pack_string("    "), "");
}

TEST(StringText, CutstCutsTheFirstWord) {
  struct Case {
    std::string text, word, rest;
  };
  const Case cases[] = {
      {"   cell 5.43  5.43", "cell", "5.43  5.43"},
      {"x", "x", ""},
      {"wholeword", "wholeword", ""},
      {"a\tb c", "a\tb", "c"},  // a tab does not separate words
      {"one    ", "one", ""},
      {"  one   two  ", "one", "two"},
  };
  for (const Case& c : cases) {
    std::string text = c.text, word = "junk";
    int restlen = -1, wordlen = -1;
    cutst(text, &restlen, &word, &wordlen);
    EXPECT_EQ(word, c.word) << c.text;
    EXPECT_EQ(wordlen, static_cast<int>(c.word.size())) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
    EXPECT_EQ(restlen, static_cast<int>(c.rest.size())) << c.text;
  }
  std::string blank = "     ", word = "junk";
  int restlen = -1, wordlen = -1;
  cutst(blank, &restlen, &word, &wordlen);
  EXPECT_EQ(blank, "");
  EXPECT_EQ(word, "");
  EXPECT_EQ(restlen, 0);
  EXPECT_EQ(wordlen, 0);
  // A word longer than the receiving length is cut; its length is the full one.
  std::string text = "Occupancy 0.5";
  cutst(text, &restlen, &word, &wordlen, 4);
  EXPECT_EQ(word, "Occu");
  EXPECT_EQ(wordlen, 9);
  EXPECT_EQ(text, "0.5");
  // Optional outputs may be left out.
  cutst(text);
  EXPECT_EQ(text, "");
}

TEST(StringText, GetwordSplitsAndChecksTheCapacity) {
  std::array<std::string, 5> five;
  int count = -1;
  err_string = true;
  getword("  one   two     three ", five, count);
  EXPECT_FALSE(err_string);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(five[0], "one");
  EXPECT_EQ(five[1], "two");
  EXPECT_EQ(five[2], "three");

  // More words than room: the words that fit, a count that stays inside.
  farray<std::string, 1> two(2);
  getword("one two three", two, count);
  EXPECT_TRUE(err_string);
  EXPECT_EQ(err_mess_string, "Dimension of DIRE exceeded");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(two(1), "one");
  EXPECT_EQ(two(2), "two");

  // Words cut to the element length; elements beyond the count keep their values.
  getword("Uranium Fe", five, count, 3);
  EXPECT_FALSE(err_string);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(five[0], "Ura");
  EXPECT_EQ(five[1], "Fe");
  EXPECT_EQ(five[2], "three");
  getword("   ", five, count);
  EXPECT_EQ(count, 0);
  std::span<std::string> none;
  getword("a", none, count);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(err_string);
}

TEST(StringText, EqualSetsText) {
  const std::vector<std::string> l1 = {"x,y,z", "-x,-y,-z"};
  const std::vector<std::string> l2 = {"-x,-y,-z", "x,y,z   "};
  EXPECT_TRUE(equal_sets_text(l1, 2, l2, 2));
  EXPECT_FALSE(equal_sets_text(l1, 2, l2, 1));
  EXPECT_TRUE(equal_sets_text(l1, 0, l2, 0));
  EXPECT_FALSE(equal_sets_text(std::vector<std::string>{"X,Y,Z"}, 1, l1, 1));  // case kept
  // One-directional test: (a, a) is found in (a, b).
  const std::vector<std::string> aa = {"a", "a"}, ab = {"a", "b"};
  EXPECT_TRUE(equal_sets_text(aa, 2, ab, 2));
  EXPECT_FALSE(equal_sets_text(ab, 2, aa, 2));
  // Only the first counts take part; a count past the list is not read.
  EXPECT_TRUE(equal_sets_text(ab, 1, aa, 1));
  EXPECT_FALSE(equal_sets_text(ab, 3, aa, 3));
  farray<std::string, 1> f1(2), f2(2);
  f1(1) = "a"; f1(2) = "b"; f2(1) = "b"; f2(2) = "a";
  EXPECT_TRUE(equal_sets_text(f1, 2, f2, 2));
}

TEST(StringText, GetLogunitProbesFromOne) {
  const fs::path tmp = temp_file("logunit_probe");
  { std::ofstream(tmp) << "x\n"; }
  int unit = 0;
  get_logunit(unit);
  EXPECT_EQ(unit, 1);
  for (int k = 1; k <= 4; ++k) ASSERT_EQ(units::open_unit(k, tmp.string(), "old", "rewind", "read"), 0);
  get_logunit(unit);
  EXPECT_EQ(unit, 7);  // 5 and 6 are the standard input and output
  for (int k = 7; k <= units::max_unit; ++k)
    ASSERT_EQ(units::open_unit(k, tmp.string(), "old", "rewind", "read"), 0) << k;
  get_logunit(unit);
  EXPECT_EQ(unit, -1);
  units::close_unit(300);
  get_logunit(unit);
  EXPECT_EQ(unit, 300);
  for (int k = 1; k <= units::max_unit; ++k) units::close_unit(k);
  fs::remove(tmp);
}

TEST(StringText, NumberLinesCountsAndLeavesAnOpenFileRewound) {
  int n = -1;
  number_lines(std::string(TEST_DATA_DIR) + "/no_such_file.txt", n);
  EXPECT_EQ(n, 0);
  number_lines(crlf_file, n);
  EXPECT_EQ(n, 3);
  number_lines(with_backslashes(crlf_file), n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(units::unit_of_file(crlf_file), 0);  // closed again

  // Already open and partly read on unit 40: counted there, left open at its start.
  ASSERT_EQ(units::open_unit(40, crlf_file, "old", "rewind", "read"), 0);
  std::string rec;
  units::read_record(40, rec);
  units::read_record(40, rec);
  number_lines(crlf_file, n);
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(units::is_connected(40));
  ASSERT_EQ(units::read_record(40, rec), 0);
  EXPECT_EQ(rec, "first line   ");
  units::close_unit(40);

  const fs::path empty = temp_file("number_lines_empty");
  { std::ofstream e(empty); }
  number_lines(empty.string(), n);
  EXPECT_EQ(n, 0);
  fs::remove(empty);
}

TEST(StringText, ReadingLines) {
  farray<std::string, 1> lines(4);
  lines.fill("kept");
  err_string = false;
  reading_lines(std::string(TEST_DATA_DIR) + "/no_such_file.txt", 3, lines);
  EXPECT_TRUE(err_string);
  EXPECT_EQ(err_mess_string, "Not exist the file");
  EXPECT_EQ(lines(1), "kept");

  reading_lines(with_backslashes(crlf_file), 3, lines, 20);
  EXPECT_FALSE(err_string);
  EXPECT_EQ(lines(1), "first line");  // line end and trailing blanks dropped
  EXPECT_EQ(lines(2), "  second line");
  EXPECT_EQ(lines(3), "third line is longer");  // cut to 20 characters
  EXPECT_EQ(lines(4), "kept");
  EXPECT_EQ(units::unit_of_file(crlf_file), 0);

  // Asking for more lines than the array holds reads those that fit.
  farray<std::string, 1> two(2);
  reading_lines(crlf_file, 3, two);
  EXPECT_TRUE(err_string);
  EXPECT_EQ(two(2), "  second line");
  // Asking for more lines than the file holds reads those it has.
  lines.fill("kept");
  reading_lines(crlf_file, 4, lines);
  EXPECT_TRUE(err_string);
  EXPECT_EQ(lines(3), "third line is longer than twenty characters");
  EXPECT_EQ(lines(4), "kept");
}
