// Keyword-line readers over a file held as its lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crystlib/otl_string_util.h"

using namespace crystlib;
using namespace crystlib::string_utilities;

namespace {
farray<std::string, 1> lines_of(const std::vector<std::string>& v) {
  farray<std::string, 1> f(static_cast<int>(v.size()));
  for (int i = 1; i <= f.size(); ++i) f(i) = v[static_cast<std::size_t>(i - 1)];
  return f;
}

const farray<std::string, 1> file = lines_of({
    "title",
    "",
    "Cell 5.431 5.431 5.431 90 90 90",
    "  SPGR F d -3 m",
    "! cell 1 1 1 comment",
    "newcell 1 2 3",
    "atom Fe1 0.1 0.2 0.3",
    "cellstd 5.4310(2) 5.4310(2) 5.4310(2)",
    "wave 1.54 x 2",
});
}  // namespace

TEST(StringKeys, ReadKeyValue) {
  float v[8];
  int iv[8];
  int n = -1;
  int first = 1;
  read_key_value(file.span(), first, 4, "CELL", v, iv, n);
  EXPECT_FALSE(err_string);
  ASSERT_EQ(n, 6);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(v[0], 5.431f);
  EXPECT_EQ(v[5], 90.0f);
  EXPECT_EQ(iv[0], 5);

  // The comment line is skipped; the key inside another word is found and
  // the whole word dropped.
  first = 4;
  read_key_value(file.span(), first, 100, "cell", v, iv, n);  // last cut to the file
  ASSERT_EQ(n, 3);
  EXPECT_EQ(first, 6);
  EXPECT_EQ(v[2], 3.0f);

  // Numbers with a letter: the error, the numbers before it, first unchanged.
  first = 1;
  read_key_value(file.span(), first, 9, "wave", v, iv, n);
  EXPECT_TRUE(err_string);
  EXPECT_EQ(err_mess_string, "The variable cannot be computed as a number in GETNUM");
  EXPECT_EQ(n, 1);
  EXPECT_EQ(v[0], 1.54f);
  EXPECT_EQ(first, 1);

  // Not found, or an empty range: count 0, arrays zero, first unchanged.
  first = 5;
  read_key_value(file.span(), first, 4, "cell", v, iv, n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_EQ(first, 5);
  read_key_value(file.span(), first, 9, "missing", v, iv, n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(first, 5);

  // More numbers than the arrays hold: bounded, with the error.
  farray<float, 1> small(2);
  farray<int, 1> ismall(2);
  first = 1;
  read_key_value(file, first, 9, "cell", small, ismall, n);
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(err_string);
  EXPECT_EQ(first, 1);
}

TEST(StringKeys, ReadKeyValuest) {
  float v[4], d[4];
  int n = 0;
  int first = 1;
  read_key_valuest(file.span(), first, 9, "cellstd", v, d, n);
  EXPECT_FALSE(err_string);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(first, 8);
  EXPECT_EQ(v[0], 5.431f);
  EXPECT_EQ(d[2], 0.0002f);
  // A hit with no numbers after the keyword is the "Blank line" error.
  const std::vector<std::string> bare = {"cell"};
  first = 1;
  read_key_valuest(bare, first, 1, "cell", v, d, n);
  EXPECT_TRUE(err_string);
  EXPECT_EQ(err_mess_string, "Blank line");
  EXPECT_EQ(first, 1);
}

TEST(StringKeys, ReadKeyStr) {
  std::string s = "old";
  int first = 1;
  read_key_str(file, first, 4, "spgr", s);
  EXPECT_EQ(s, "F d -3 m");  // in the case of the file
  EXPECT_EQ(first, 4);
  first = 1;
  read_key_str(file, first, 9, "nothing", s);
  EXPECT_EQ(s, "");
  EXPECT_EQ(first, 1);
  // The comment line is skipped by read_key_str and found by read_key_strval.
  first = 5;
  read_key_str(file, first, 5, "cell", s);
  EXPECT_EQ(s, "");
  read_key_strval(file, first, 5, "cell", s);
  EXPECT_EQ(s, "1 1 1 comment");
  EXPECT_EQ(first, 5);
}

TEST(StringKeys, ReadKeyStrval) {
  farray<float, 1> v(5);
  farray<int, 1> iv(5);
  int n = -1;
  std::string s;
  int first = 1;
  read_key_strval(file, first, 9, "atom", s, &v, &iv, &n);
  EXPECT_EQ(s, "Fe1");
  ASSERT_EQ(n, 3);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(v(1), 0.1f);
  EXPECT_EQ(v(3), 0.3f);
  // Without the optional numbers: the whole text.
  first = 1;
  read_key_strval(file, first, 9, "atom", s);
  EXPECT_EQ(s, "Fe1 0.1 0.2 0.3");
  first = 1;
  read_key_strval(file, first, 9, "atom", s, &v, nullptr, &n);
  EXPECT_EQ(s, "Fe1 0.1 0.2 0.3");
  // A word and no number: arrays zero, count 0.
  v(1) = 7.0f;
  first = 1;
  read_key_strval(file, first, 9, "title", s, &v, &iv, &n);
  EXPECT_EQ(s, "");
  EXPECT_EQ(n, 0);
  EXPECT_EQ(v(1), 0.0f);
  first = 1;
  read_key_strval(file, first, 9, "spgr", s, &v, &iv, &n);
  EXPECT_EQ(s, "F");
  EXPECT_EQ(n, 0);  // "d" is not a number
  EXPECT_EQ(v(1), 0.0f);
}

// Tabs separate words as blanks do, in every reader: before the keyword,
// after the word that holds it, and between the values.
TEST(StringKeys, TabsAreBlanks) {
  const std::vector<std::string> tabbed = {
      "\tcell\t5.431\t5.431 5.431\t90 90 90",
      "atom\tFe1\t0.1\t0.2\t0.3\t",
      "cellstd\t5.4310(2)\t5.4310(2)",
      "\t! cell 1 1 1",
      "title\tA\ttabbed title",
  };
  float v[8], d[8];
  int iv[8];
  int n = 0;
  int first = 1;
  read_key_value(tabbed, first, 5, "cell", v, iv, n);
  EXPECT_FALSE(err_string);
  ASSERT_EQ(n, 6);
  EXPECT_EQ(v[1], 5.431f);
  EXPECT_EQ(v[5], 90.0f);
  EXPECT_EQ(first, 1);

  std::string s;
  first = 1;
  read_key_strval(tabbed, first, 5, "atom", s, v, iv, n);
  EXPECT_EQ(s, "Fe1");
  ASSERT_EQ(n, 3);
  EXPECT_EQ(v[2], 0.3f);
  EXPECT_EQ(first, 2);

  first = 3;
  read_key_valuest(tabbed, first, 3, "cellstd", v, d, n);
  EXPECT_FALSE(err_string);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(d[1], 0.0002f);

  // A comment indented by a tab is still a comment.
  first = 4;
  read_key_value(tabbed, first, 4, "cell", v, iv, n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(first, 4);

  first = 1;
  read_key_str(tabbed, first, 5, "title", s);
  EXPECT_EQ(s, "A tabbed title");
  EXPECT_EQ(first, 5);
}
