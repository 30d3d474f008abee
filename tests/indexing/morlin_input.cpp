// Keyword input of the trial-and-error indexer: the keyword reader, the data
// set layout, the conversion to sin^2(theta), the base-line adjustment and
// deletion, the refused data sets and the parameter section.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "indexing/morlin/morlin_input.h"
#include "morlin_test_util.h"

namespace {

namespace mo = indexing::morlin;
using morlin_test::run_files;

struct keyword_case {
  const char* cards;
  int code;
  const char* name;  // keyword checked
  double value;
};

// Reads the keyword section with the real table and returns the code; the
// checked keyword's value through value.
int read_keywords(const std::string& cards, const char* name, double& value) {
  run_files files(cards, "kw");
  std::string table = mo::keyword_table();
  crystlib::farray<int, 1> iv(54);
  crystlib::farray<float, 1> rv(9);
  iv.fill(-777);
  rv.fill(-777.0f);
  int code = 0;
  mo::ffccr(table, iv, rv, mo::first_real_keyword, code, mo::in_unit);
  EXPECT_EQ(table.find('/'), std::string::npos) << "marks of used keywords are turned back";
  // Position of the name in the table.
  int index = 0, k = 0;
  for (std::size_t p = 0; p < table.size(); ++p) {
    if (table[p] != '*') continue;
    ++k;
    const std::size_t e = table.find_first_of("*.", p + 1);
    if (table.compare(p + 1, e - p - 1, name) == 0 && e - p - 1 == std::string(name).size()) index = k;
  }
  EXPECT_GT(index, 0) << name;
  value = index < mo::first_real_keyword ? iv(index) : rv(index - 54);
  return code;
}

TEST(MorlinKeywords, ReaderCases) {
  const std::string col80 = std::string(74, ' ') + "MERIT=" + "\n" + "12,END*\n";  // item split at column 80
  const keyword_case cases[] = {
      {"MERIT=8, NIX=2,\nVOL = 1500.,\nEND*\n", 0, "VOL", 1500.0},
      {"MERIT=8, NIX=2,\nVOL = 1500.,\nEND*\n", 0, "NIX", 2},
      {"VOL=1500.\nEND*\n", 3, "VOL", -777},  // without its comma the item runs on into END
      {"MONO=1 35, END*\n", 0, "MONO", 135},
      {"MERIT=10.7, NIX=3, END*\n", 4, "MERIT", 10},
      {"MERIT=10.7, NIX=3, END*\n", 4, "NIX", 3},  // reading goes on after code 4
      {"VOL=2500, END*\n", 5, "VOL", 2500.0},
      {"MERIT=5, MERIT=6, END*\n", 2, "MERIT", 5},
      {"merit=5, END*\n", 2, "MERIT", -777},
      {"WAVE=1.5E0, END*\n", 3, "WAVE", -777},
      {"VOL=-2500., END*\n", 0, "VOL", -2500.0},
      {"D1=.0003, END*\n", 0, "D1", 0.0003},
      {col80.c_str(), 0, "MERIT", 12},
      {"NIX=4, END* MERIT=99,\n", 0, "MERIT", -777},  // text after the terminator is ignored
      {"NIX=4,,END*\n", 1, "NIX", 4},                 // an empty item
      {"NIX4, END*\n", 1, "NIX", -777},               // an item without "="
      {"=4, END*\n", 1, "NIX", -777},                 // an item without a name
      {"NIX=99999999999, END*\n", 3, "NIX", -777},    // beyond 32 bits
      {"ABCDEFGHIJK=1, END*\n", 1, "NIX", -777},      // name of 11 characters
      {"NIX=1234567890123456, END*\n", 1, "NIX", -777},
      // A tab parts the items as a blank does, before, inside or after one.
      {"MERIT=8,\tNIX=2,\tEND*\n", 0, "NIX", 2},
      {"\tVOL =\t1500.,\nEND*\n", 0, "VOL", 1500.0},
      {"MERIT=8,\tEND*\n", 0, "MERIT", 8},
  };
  for (const auto& c : cases) {
    double v = 0;
    EXPECT_EQ(read_keywords(c.cards, c.name, v), c.code) << c.cards;
    EXPECT_NEAR(v, c.value, 1e-7 * std::max(1.0, std::fabs(c.value))) << c.cards;
  }
}

TEST(MorlinKeywords, EndOfFileInsideTheSectionIsAReadError) {
  double v = 0;
  EXPECT_THROW(read_keywords("MERIT=8,\n", "MERIT", v), crystlib::program_stop);
}

TEST(MorlinKeywords, AtncConversions) {
  struct c_t {
    const char* text;
    int type;
    double value;
  } cases[] = {{"12", 1, 12}, {"-12", 1, -12}, {"", 1, 0}, {"1.25", 2, 1.25}, {"-.5", 2, -0.5},
               {"1-2", 1, -12}, {"1--2", 3, 0},  {"+3", 3, 0},   {"1.2.3", 3, 0}, {"2147483647", 1, 2147483647.0},
               {"2147483648", 3, 0}};
  for (const auto& c : cases) {
    int iv = 0, type = 0;
    float rv = 0;
    mo::atnc(iv, rv, 15, type, c.text);
    EXPECT_EQ(type, c.type) << c.text;
    if (type == 1) {
      EXPECT_EQ(iv, static_cast<int>(c.value)) << c.text;
    } else if (type == 2) {
      EXPECT_FLOAT_EQ(rv, static_cast<float>(c.value)) << c.text;
    }
  }
}

// A data set of observed positions with keywords; runs pwinl.
bool read_set(run_files& f) { return mo::pwinl(f.labels, f.saved); }

TEST(MorlinInput, ChoiceConversions) {
  struct c_t {
    int choice;
    float x, expected;
  } cases[] = {{0, 0.1f, 0.1f},
               {2, 15.0f, 0.0669873f},
               {3, 30.0f, 0.0669873f},
               {4, 3.0f, 0.25f * 1.540598f * 1.540598f / 9.0f},
               {1, 0.11f, 0.25f * 1.540598f * 1.540598f * 0.11f},
               {7, 0.11f, 0.25f * 1.540598f * 1.540598f * 0.11f}};
  for (const auto& c : cases) {
    run_files f("title\n" + std::to_string(c.x) + "\n0\nCHOICE=" + std::to_string(c.choice) + ", IDIV=0, END*\n");
    ASSERT_TRUE(read_set(f));
    EXPECT_NEAR(mo::sin2_obs(1), c.expected, 2e-7f) << c.choice;
  }
}

TEST(MorlinInput, LayoutLabelsAndPointPairs) {
  run_files f(
      "first line\n! INSTRM:  3\nThe title\n0.0100 AB\n0.0200\n0.0300 5 77.5\n0.0350 LBL5 1 2 3\n0.0410 LONGER\n"
      "0.0520\n0\nIDIV=0\n,END*\n");
  ASSERT_TRUE(read_set(f));
  EXPECT_EQ(mo::instrument_code, 3);
  EXPECT_EQ(mo::nlines, 6);
  EXPECT_EQ(f.labels(1), "AB");
  EXPECT_EQ(f.labels(2), "");
  EXPECT_EQ(f.labels(3), "");
  EXPECT_EQ(f.labels(4), "LBL5");
  EXPECT_EQ(f.labels(5), "LONG");
  EXPECT_FLOAT_EQ(mo::peak_positions(3), 0.03f);
  EXPECT_FLOAT_EQ(mo::peak_background(3), 77.5f);
  EXPECT_FLOAT_EQ(mo::peak_background(4), 2.0f);
  EXPECT_EQ(mo::has_background, 0);  // the last accepted line had two fields
  EXPECT_EQ(mo::USE, 6);
  EXPECT_EQ(mo::IQ, 3);
  const auto lst = f.listing();
  ASSERT_GE(lst.size(), 3u);
  EXPECT_EQ(lst[1].substr(0, 9), "The title");
  EXPECT_EQ(lst[2], "        0.010000   AB  ");
}

// The search takes the lines in the order given, by increasing sine
// square: the first line out of that order is said in the listing, the
// condensed file and the window, whatever the unit (a d list must
// decrease); a list in order says nothing.
TEST(MorlinInput, LinesOutOfOrderAreSaid) {
  struct order_case {
    const char* lines;
    int choice;
    const char* said;  // "" for none
  };
  const order_case cases[] = {
      {"27.366\n31.703\n45.447\n53.868\n56.472\n66.226\n", 3, ""},
      {"27.366\n31.703\n53.868\n45.447\n56.472\n66.226\n", 3, " WARNING: LINE 4 (FILE LINE 7) LIES BELOW"},
      {"3.2567\n2.8201\n1.9941\n1.7005\n1.6282\n1.4101\n", 4, ""},
      {"2.8201\n3.2567\n1.9941\n1.7005\n1.6282\n1.4101\n", 4, " WARNING: LINE 2 (FILE LINE 5) LIES BELOW"},
  };
  for (const order_case& c : cases) {
    SCOPED_TRACE(c.lines);
    run_files f(std::string("! DATA FILE: x\n! INSTRM:  0\nt\n") + c.lines + "0\nCHOICE=" +
                std::to_string(c.choice) + ", END*\n");
    ASSERT_TRUE(read_set(f));
    for (const auto& text : {f.listing(), f.condensed()}) {
      int said = 0;
      for (const std::string& l : text)
        if (l.find("WARNING: LINE") != std::string::npos) {
          ++said;
          EXPECT_EQ(l.rfind(c.said, 0), 0u) << l;
        }
      EXPECT_EQ(said, *c.said ? 1 : 0);
    }
  }
}

TEST(MorlinInput, NoInstrumentLineReadsTheTitleFromLineOneAndSetsFollow) {
  run_files f("Set one\n0.011\n0.023\n0.031\n0.047\n0\nIDIV=0, CONTINUE=1, END*\nSet two\n0.015\n0.025\n0.035\n0.045\n0.055\n"
              "-1\nIDIV=0,END*\n");
  ASSERT_TRUE(read_set(f));
  EXPECT_EQ(mo::instrument_code, -99);
  EXPECT_EQ(mo::nlines, 4);
  EXPECT_EQ(mo::CONTINUE, 1);
  ASSERT_TRUE(read_set(f));
  EXPECT_EQ(mo::nlines, 5);
  EXPECT_FLOAT_EQ(mo::sin2_obs(1), 0.015f);
  EXPECT_EQ(mo::CONTINUE, 0);
  EXPECT_EQ(mo::window_lines[2].lines()[3], "Set one");
}

TEST(MorlinInput, WindowLinesNamingDeepFoldersAreKeptWhole) {
  // A line naming a file of a deep folder keeps the whole name; trailing
  // blanks go, a blank line is two blanks.
  mo::window_lines[1].clear();
  const std::string line = "  ==> Working directory:      /" + std::string(300, 'd') + "/";
  mo::mess(1, line + "   ");
  mo::mess(1, "");
  ASSERT_EQ(mo::window_lines[1].lines().size(), 2u);
  EXPECT_EQ(mo::window_lines[1].lines()[0], line);
  EXPECT_EQ(mo::window_lines[1].lines()[1], "  ");
  mo::window_lines[1].clear();
}

TEST(MorlinInput, NegativeVolumeAndDefaults) {
  std::string lines;
  for (int i = 1; i <= 40; ++i) lines += std::to_string(0.003 * i + 0.0007 * i * i / 40) + "\n";
  run_files f("t\n" + lines + "0\nVOL=-2000., MONO=100, MONOSET=2, IDIV=0, END*\n");
  ASSERT_TRUE(read_set(f));
  EXPECT_EQ(mo::MONO, 135);
  EXPECT_EQ(mo::MONOSET, 7);
  EXPECT_FLOAT_EQ(mo::VOL, 1000.0f);
  EXPECT_FLOAT_EQ(mo::vol_given, 2000.0f);
  EXPECT_EQ(mo::vol_pass, 1);
  EXPECT_EQ(mo::vol_mode, 1);
  EXPECT_EQ(mo::USE, 19);
  EXPECT_EQ(mo::IQ, 16);
  bool printed = false;
  for (const auto& s : f.listing())
    if (s.find(" MAX CELL VOLUME=    2000.0") != std::string::npos) printed = true;
  EXPECT_TRUE(printed);
}

TEST(MorlinInput, LineAboveSinSquareLimitCutsTheTestLines) {
  run_files f("t\n0.02\n0.05\n0.07\n0.11\n0.35\n0.4\n0.45\n0\nIDIV=0, USE=6, IQ=5, END*\n");
  ASSERT_TRUE(read_set(f));
  EXPECT_EQ(mo::USE, 4);
  EXPECT_EQ(mo::IQ, 1);
  EXPECT_EQ(mo::isq_limit, 11000 + 60);
  bool printed = false;
  for (const auto& s : f.listing())
    if (s == " NUMBER OF LINES WITH SQ LESS THAN 0.327 NOT EQUAL TO    6") printed = true;
  EXPECT_TRUE(printed);
}

TEST(MorlinInput, RefusedDataSets) {
  std::string many;
  for (int i = 1; i <= 101; ++i) many += std::to_string(0.001 * i) + "\n";
  const std::string six = "0.01\n0.02\n0.03\n0.04\n0.05\n0.06\n0\n";
  const std::string cases[] = {
      "t\n" + many + "0\nIDIV=0, END*\n",
      "t\n" + six + "IDIV=0, USE=21, END*\n",
      "t\n" + six + "IDIV=0, USE=0, END*\n",
      "t\n" + six + "IDIV=0, USE=7, END*\n",
      "t\n0.4\n0.5\n0\nIDIV=0, END*\n",
      "t\n" + six + "IDIV=0, DENS=2.5, MOLW=0., END*\n",
      "t\n" + six + "IDIV=0, DENS=2.5, MOLW=1., VOL=5000., END*\n",
      "t\n" + six + "IDIV=0, TRIC=2, END*\n",
  };
  for (const auto& c : cases) {
    run_files f(c);
    EXPECT_FALSE(read_set(f)) << c.substr(0, 60);
    const auto lst = f.listing();
    ASSERT_FALSE(lst.empty());
    // The refusal names the input file before its reason.
    const std::string head = " **ERROR** " + crystlib::trim(mo::input_file_name) + ": ";
    ASSERT_FALSE(crystlib::trim(mo::input_file_name).empty());
    EXPECT_EQ(lst.back().substr(0, head.size()), head) << lst.back();
    EXPECT_EQ(mo::window_lines[2].lines().back().substr(0, head.size()), head);
  }
}

TEST(MorlinInput, InvalidControlCardStopsTheRun) {
  // The box names where the cards are and, when a line of text (a garbled
  // position) ended the list, that line: the card itself is then no fault.
  // The listing and the condensed window hold the same lines after their
  // three lines of the fault (a binary file gave only those, with no place).
  const struct {
    const char* text;
    const char* box;
  } rows[] = {
      {"t\n0.01\n0.02\n0.03\n0.04\n0\nIDIV=0, BOGUS=1, END*\n",
       " **ERROR** PROGRAM CONTROL CARD INVALID.\n @, line 7: the keyword cards start here and end at line 7"},
      {"t\n0.01\n0.02\n0.0x3\n0.04\n0\nIDIV=0, END*\n",
       " **ERROR** PROGRAM CONTROL CARD INVALID.\n @, line 5: the keyword cards start here and end at line 7\n @, line 4: "
       "the list of positions ended here: \"0.0x3\""},
  };
  for (const auto& r : rows) {
    run_files f(r.text);
    std::string box = r.box;
    for (std::size_t at; (at = box.find('@')) != std::string::npos;) box.replace(at, 1, crystlib::trim(mo::input_file_name));
    try {
      read_set(f);
      ADD_FAILURE() << r.text;
    } catch (const crystlib::program_stop& e) {
      EXPECT_EQ(std::string(e.what()), box);
    }
    std::vector<std::string> tail{" **ERROR** PROGRAM CONTROL CARD INVALID.",
                                  " PROBABLY MISSING COMMA OR DELIMITER KEYWORD", " OR UNIDENTIFIED KEYWORD."};
    std::istringstream places(box.substr(box.find('\n') + 1));
    for (std::string l; std::getline(places, l);) tail.push_back(l);
    for (const auto& shown : {f.listing(), mo::window_lines[2].lines()}) {
      ASSERT_GE(shown.size(), tail.size());
      EXPECT_EQ(std::vector<std::string>(shown.end() - static_cast<std::ptrdiff_t>(tail.size()), shown.end()), tail);
    }
  }
}

TEST(MorlinInput, ReadErrorsNameTheFileLine) {
  run_files f("t\n0.01\n0.02\n");  // the file ends inside the line list
  try {
    read_set(f);
    FAIL();
  } catch (const crystlib::program_stop& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find(" ! ERROR READING THE "), std::string::npos);
    EXPECT_NE(m.find(" FILE AT LINE  4!"), std::string::npos) << m;
  }
  EXPECT_THROW(mo::reading_error("x.dat", 0), crystlib::program_stop);
  EXPECT_EQ(mo::window_lines[1].lines().back(), " ! ERROR OPENING THE x.dat FILE !");
  EXPECT_THROW(mo::reading_error("x.dat", 123), crystlib::program_stop);
  EXPECT_EQ(mo::window_lines[1].lines().back(), " ! ERROR READING THE x.dat FILE AT LINE 123!");
}

TEST(MorlinInput, BlankOrNonNumericLineEndsTheList) {
  for (const char* end : {"\n", "abc\n"}) {
    run_files f(std::string("t\n0.011\n0.023\n0.031\n0.047\n") + end + "IDIV=0, END*\n");
    ASSERT_TRUE(read_set(f));
    EXPECT_EQ(mo::nlines, 4);
  }
}

// Base-line sets: the higher-order adjustment and the deletions.
struct pdiv_result {
  int n, deleted;
  std::vector<float> s;
  std::vector<std::string> report;
};
pdiv_result run_pdiv(std::vector<float> v, int idiv) {
  run_files f("", "pdiv");
  crystlib::farray<float, 1> s(100);
  for (std::size_t i = 0; i < v.size(); ++i) {
    s(static_cast<int>(i) + 1) = v[i];
    f.labels(static_cast<int>(i) + 1) = "L" + std::to_string(i + 1);
  }
  int n = static_cast<int>(v.size()), use = 19, iq = 16, del = -1;
  mo::pdiv(s, f.labels, n, 0.0002f, 0.05f, 0.0004f, idiv, 6, mo::out_unit, use, iq, mo::condensed_unit, del, f.saved);
  pdiv_result r{n, del, {}, f.listing()};
  for (int i = 1; i <= n; ++i) r.s.push_back(s(i));
  if (del > 0) {
    EXPECT_EQ(use, std::min(n, 19));
    EXPECT_EQ(iq, use - 3);
  } else {
    EXPECT_EQ(use, 19);
    EXPECT_EQ(iq, 16);
  }
  return r;
}

TEST(MorlinBaseLines, AdjustmentAndDeletion) {
  // Line 2 is the second order of line 1.
  auto r = run_pdiv({0.0100f, 0.0401f, 0.0500f, 0.0610f, 0.0730f, 0.0850f, 0.0970f, 0.1090f}, 1);
  EXPECT_EQ(r.deleted, 1);
  EXPECT_EQ(r.n, 7);
  EXPECT_FLOAT_EQ(r.s[0], 0.0401f / 4);
  ASSERT_EQ(r.report.size(), 4u);
  EXPECT_EQ(r.report[0], " LINE NUMBER=  2 SHOULD NOT BE INCLUDED IN THE MORLIN");
  EXPECT_EQ(r.report[1], " BASE LINE SETS. SINE SQUARE THETA FOR THIS LINE =  4");
  EXPECT_EQ(r.report[2], " TIMES SINE SQUARE THETA FOR LINE NUMBER =  1");
  EXPECT_EQ(r.report[3], " LINE NUMBER=  2 WILL BE SKIPPED IN THE TRIAL PHASE.");
  EXPECT_FLOAT_EQ(mo::sin2_saved(2), 0.0401f);
  EXPECT_EQ(mo::nlines_saved, 8);

  // Line 9 is the second order of line 1 (only the adjustment sees it).
  const std::vector<float> nine = {0.01004f, 0.013f, 0.017f, 0.021f, 0.026f, 0.031f, 0.035f, 0.038f, 0.0400f};
  EXPECT_FLOAT_EQ(run_pdiv(nine, 1).s[0], 0.0100f);
  auto r0 = run_pdiv(nine, 0);
  EXPECT_FLOAT_EQ(r0.s[0], 0.01004f);
  EXPECT_EQ(r0.deleted, 0);
  EXPECT_EQ(r0.n, 9);

  // Two deletions: the second prints its number as counted before any.
  auto r2 = run_pdiv({0.0100f, 0.0150f, 0.0400f, 0.0550f, 0.0600f, 0.0700f, 0.0800f, 0.0930f, 0.1f}, 0);
  EXPECT_EQ(r2.deleted, 2);
  ASSERT_EQ(r2.report.size(), 8u);
  EXPECT_EQ(r2.report[0], " LINE NUMBER=  3 SHOULD NOT BE INCLUDED IN THE MORLIN");
  EXPECT_EQ(r2.report[4], " LINE NUMBER=  5 SHOULD NOT BE INCLUDED IN THE MORLIN");  // 0.0600 = 4 x 0.0150

  // At most seven lines: one deletion ends the scan.
  auto r3 = run_pdiv({0.0100f, 0.0150f, 0.0400f, 0.0600f, 0.0700f}, 0);
  EXPECT_EQ(r3.deleted, 1);
  EXPECT_EQ(r3.n, 4);
}

}  // namespace
