// The parse of a format text: nodes, groups, repeats, texts, reversion point
// and plain steps as the walk and the one-pass writers and readers take
// them, and the error of every malformed text, held to what the parser gave
// before its parse was made leaner (the reference kept beside this test).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/fortran_format.h"
#include "fortran_format_reference_parse.h"

namespace ff = crystlib::fortran_format;

namespace {

std::string parse_of(std::string_view fmt) { return ff::detail::describe_parsed(fmt); }

// A small linear congruential generator: the same draws on every machine.
struct draws {
  explicit draws(std::uint64_t seed) : state(seed) {}
  std::uint64_t operator()(std::uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % n;
  }
  std::uint64_t state;
};

}  // namespace

// What a parse gives, worked out by hand: the nodes (code, repeat, w, d, e,
// link), the steps of a plain format (code, w, d, e, node) and the errors.
TEST(FortranFormatParse, ParsedFormsOfTypicalTexts) {
  const struct {
    const char* fmt;
    const char* parse;
  } cases[] = {
      {" * ", "list"},
      {"(I5,2X,F8.3)",
       "revert 0 data | I 1 5 -1 -1 -1 | X 1 2 -1 -1 -1 | F 1 8 3 -1 -1 || 2 data, read in one pass"
       " | I 5 -1 -1 0 | X 2 -1 -1 1 | F 8 3 -1 2"},
      // A group's repeat unrolled into the steps; a doubled quote is one.
      {"(A,2(I3,'x''y'))",
       "revert 1 data | A 1 -1 -1 -1 -1 | ( 2 -1 -1 -1 4 | I 1 3 -1 -1 -1 | ' 1 -1 -1 -1 -1 [x'y]"
       " | ) 1 -1 -1 -1 1 || 3 data | A -1 -1 -1 0 | I 3 -1 -1 2 | ' -1 -1 -1 3 | I 3 -1 -1 2 | ' -1 -1 -1 3"},
      // Outer parentheses optional; blanks and lower case anywhere outside texts.
      {" 3 ( e 1 2 . 4 e 3 , bz ) ",
       "revert 0 data | ( 3 -1 -1 -1 3 | E 1 12 4 3 -1 | BZ 1 -1 -1 -1 -1 | ) 1 -1 -1 -1 0 || 3 data"
       " | E 12 4 3 1 | E 12 4 3 1 | E 12 4 3 1"},
      // A Hollerith text keeps its blanks, commas and parentheses.
      {"(3Ha,),I2)",
       "revert 0 data | ' 1 -1 -1 -1 -1 [a,)] | I 1 2 -1 -1 -1 || 1 data | ' -1 -1 -1 0 | I 2 -1 -1 1"},
      // Not plain: '/', a scale factor, T and sign modes go through the walk.
      {"(/,-2P,T10,SP,G12.4E2,L,3/)",
       "revert 0 data | / 1 -1 -1 -1 -1 | P 1 -2 -1 -1 -1 | T 1 10 -1 -1 -1 | SP 1 -1 -1 -1 -1"
       " | G 1 12 4 2 -1 | L 1 1 -1 -1 -1 | / 3 -1 -1 -1 -1 || not flat"},
      // Reversion to the rightmost group of the top level.
      {"(I2,(F5.1),2(I3))",
       "revert 4 data | I 1 2 -1 -1 -1 | ( 1 -1 -1 -1 3 | F 1 5 1 -1 -1 | ) 1 -1 -1 -1 1 | ( 2 -1 -1 -1 6"
       " | I 1 3 -1 -1 -1 | ) 1 -1 -1 -1 4 || 4 data, read in one pass | I 2 -1 -1 0 | F 5 1 -1 2"
       " | I 3 -1 -1 5 | I 3 -1 -1 5"},
      // Two groups side by side are no outer parentheses.
      {"(I2),(I3)",
       "revert 3 data | ( 1 -1 -1 -1 2 | I 1 2 -1 -1 -1 | ) 1 -1 -1 -1 0 | ( 1 -1 -1 -1 5 | I 1 3 -1 -1 -1"
       " | ) 1 -1 -1 -1 3 || 2 data, read in one pass | I 2 -1 -1 1 | I 3 -1 -1 4"},
      {"(I5", "error: Missing ')' in format"},
      {"(I5))", "error: Unexpected element ')' in format"},
      {"(F8)", "error: Period required in format"},
      {"('abc)", "error: Unterminated character constant in format"},
      {"(2'x')", "error: Repeat count before a character constant in format"},
      {"(E10.3E0)", "error: Positive exponent width required in format"},
      {"(I5.6)", "error: Minimum digits exceed the field width in format"},
      {"(I2000000)", "error: Value too large in format"},
      {"(5Hab)", "error: Hollerith constant past the end of format"},
      {"(I5,2)", "error: Unexpected character ')' in format"},
      {"(Q5)", "error: Unknown edit descriptor 'Q' in format"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_of(c.fmt), c.parse) << c.fmt;
    EXPECT_EQ(reference_format_parse::describe(c.fmt), c.parse) << c.fmt;
  }
}

// Every edit descriptor, nested groups, repeats, quoted texts with doubled
// quotes, Hollerith texts, blanks in odd places and malformed texts of
// every kind parse as the reference parses them: the same nodes, steps and
// messages.
TEST(FortranFormatParse, TextsParseAsTheReferenceParses) {
  std::vector<std::string> texts = {
      "*", " *", "**", "", "()", " ( ) ", "(())", "(3())", "(1000(1000(BN)),I2)", "(300I2)", "(200(I2,X))",
      "(I3,100(2X,I3))", "(Iw)", "(I5.3)", "(B8.8,O3,Z4.2)", "(F0.3,F10.0,E12.4,E12.0,EN12.3,ES11.2E3)",
      "(D24.16,D10.3E2,G0,G12.4,G12.4E3,G0.5)", "(A,A10,L,L3,L0)", "(A0)", "(E0.3)", "(EN0.2)", "(G0E2)",
      "(X,3X,T5,TL2,TR3,T0)", "(TL)", "(T)", "(2T5)", "(TR0)", "(/,3/,:,$,\\)", "(SP,SS,S,2S)", "(BN,BZ,2BN)",
      "(DC,DP,RN,RZ,RU,RD,RC,RP)", "(RX)", "(2DC)", "(1P,-2P,+3P,0P,P)", "(-I5)", "(+)", "(-)", "(1PE12.4)",
      "(1P,E12.4)", "(-1PF8.3)", "('It''s',\"say \"\"hi\"\"\",'''''')", "('',\"\")", "('a,b/(c):d\"')",
      "('ab'')", "('''", "(\"ab)", "(I2,'x''y)", "(1H',I2, I2)", "(3Ha'b,I2 ,I2)", "(2H\" ,I2,\t I2)",
      "(0Hx)", "(Hx)", "(4Hab)c)", "(2X 3Ha)c)", "4Habcd", "(1H)", "(1H))", "( i 2 , 1 x , i2 ) ",
      "(I 1 0)", "(F 8 . 3)", "(E12.4 E 3)", "(I2 I3)", "(I2'x'I3)", "(I2/I3)", "(2(I2)3(I3))", "(0(I2))",
      "(0I2)", "(0X)", "(0/)", "(I5.)", "(F8.)", "(F.3)", "(A.3)", "(L.2)", "(I5,,,I3)", "(,I3,)", "(I3,)",
      "((I2)", "(I2))", ")(", "(I2))(", "((((((I2))))))", "(2(3(4(I2,1X),/),:))", "8(F7.3,1X)", "(8(F7.3,1X)",
      "(T29,A,2X,A,3F12.5,3I4,2F12.5)", "(1X,A4,2X,F8.5,F8.5,1X)", "(A,I4,A)", "(/,' => Zero-point: ',2F10.4)",
      "(A,/,1(5X,3G12.6))", "(a,g9.3,26x,f8.4)", "(#)", "(I2,#)", "(I2,\x01)", std::string("(I2,\0,I3)", 10),
      std::string("I2\0", 3), "(I2\t,\tI3)", "\t(I2)\t", "(i2,a3,f5.2,e9.2,es9.2,en9.2,d9.2,g9.2,l2,z3,o3,b3)",
      "(I1048576)", "(I1048577)", "(1048576X)", "(I2,2147483648X)", "(T1048576)", "(E12.4E1048576)",
  };
  auto nested = [](int n) {
    return std::string(static_cast<std::size_t>(n), '(') + "I3" + std::string(static_cast<std::size_t>(n), ')');
  };
  for (int n : {99, 100, 101, 102, 500}) texts.push_back(nested(n));
  for (const std::string& t : texts) EXPECT_EQ(parse_of(t), reference_format_parse::describe(t)) << t;

  // Random texts of format pieces and single characters: a wide mix of
  // sound and malformed ones, in every order.
  static const char* const pieces[] = {"(", ")", ",", "/", ":", "'", "\"", "''", " ", "\t", "I", "F", "E",
                                       "EN", "ES", "D", "G", "A", "L", "B", "O", "Z", "X", "T", "TL", "TR",
                                       "P", "S", "SP", "SS", "BN", "BZ", "H", "h", "DC", "RN", ".", "$", "\\",
                                       "-", "+", "0", "1", "2", "3", "12", "7", "i", "f", "a", "x", "e", "q"};
  draws next(20270103);
  int sound = 0;
  for (int k = 0; k < 20000; ++k) {
    std::string t;
    const std::uint64_t len = 1 + next(14);
    for (std::uint64_t j = 0; j < len; ++j) t += pieces[next(std::size(pieces))];
    if (next(2)) t = "(" + t + ")";
    const std::string ref = reference_format_parse::describe(t);
    sound += ref.compare(0, 6, "error:") != 0;
    ASSERT_EQ(parse_of(t), ref) << "text [" << t << "]";
  }
  // Enough of the texts parse for the sound paths to be held too.
  EXPECT_GT(sound, 1000);
}

// A text given as a view cut from a longer buffer is parsed as the same
// text standing alone: nothing past the view is read, also where an
// unexpected end of the list is named in the message.
TEST(FortranFormatParse, AViewIsParsedAsTheSameTextStandingAlone) {
  for (const char* t : {"(I5,2", "(2", "(I2,", "(3H", "('ab", "(I5,2)", "I5,2 ", "(F8.3"}) {
    const std::string alone = t;
    const std::string buffer = alone + "Q5)";
    const std::string_view view(buffer.data(), alone.size());
    EXPECT_EQ(parse_of(view), parse_of(alone)) << t;
    EXPECT_EQ(ff::check_format(view).message, ff::check_format(alone).message) << t;
  }
  // The end of the text named as a character ends the message there.
  EXPECT_EQ(ff::check_format("(I5,2").message, "Unexpected character '");
}
