// Data files as text editors and other programs leave them: a byte-order
// mark before the first line, and the separators of a GSAS BANK line; a
// GSAS data line that cannot be read in its layout is named as such, and a
// free-format BANK line written without its columns is refused with them;
// a refused value names its own line; the calculated profile of a phase
// that a run writes reads back as free-format data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crystlib/fortran_format.h"
#include "test_patterns_support.h"

namespace {

using namespace patterns_test;

const std::string bom = "\xEF\xBB\xBF";

// The points of pattern 1 as read.
struct points {
  int npts = 0, iconstep = 0;
  std::vector<float> x, y, v;
};

points read_points_of(const std::string& text, int code, const std::string& ext, std::string& stop) {
  pattern_scratch s("text_bom");
  stop = read_text(text, code, ext).stop;
  points p;
  if (!stop.empty()) return p;
  p.npts = tp::NPTS(1);
  p.iconstep = tp::ICONSTEP(1);
  for (int i = 1; i <= p.npts; ++i) {
    p.x.push_back(tp::TXV(i, 1));
    p.y.push_back(tp::Y(i, 1));
    p.v.push_back(tp::VAR(i, 1));
  }
  return p;
}

// A file saved with a UTF-8 byte-order mark reads as the same file without
// it: the mark would otherwise hide the first line's numbers (a range line
// taken for a comment, the next line for the range) or its keyword (an
// XYDATA heading whose INTER line is then a comment, a BANK or _2THETA= line
// not found).
TEST(PatternText, ByteOrderMarkBeforeTheFirstLineIsNoPartOfIt) {
  struct row {
    const char* what;
    std::string text;
    int code;
    std::string ext;
    int npts;
  } rows[] = {
      {"free format, range line first", "20.0 0.02 20.1\n1 2 3\n4 5 6\n7 8 9\n10 11 12\n", 0, ".dat", 6},
      {"free format, comment first", "! counts\n20.0 0.02 20.1\n1 2 3 4 5 6\n", 0, ".dat", 6},
      {"x y sigma with XYDATA and INTER", "XYDATA\nINTER 1.0 2.0 0 0.02\nh\nh\nh\nh\n10.0 100 10\n10.02 200 20\n"
       "10.04 300 3\n", 10, ".dat", 3},
      {"cells and counts, range line first", "10.0 0.5 11.5\n 1   100 2 200.5 1  1E+3 1 1.5D2\n", 1, ".dat", 4},
      {"GSAS, BANK on line 1", "BANK 1 4 1 CONST 1000.0 5.0 0 0 STD\n 1   100 2 200.5 1  1E+3 1 1.5D2\n", 12, ".gsa",
       4},
      {"UXD, _2THETA= on line 1", "_2THETA=5\n_STEPSIZE=0.5\n_COUNTS\n10 20 30\n", 9, ".uxd", 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::string plain_stop, marked_stop;
    const points plain = read_points_of(r.text, r.code, r.ext, plain_stop);
    const points marked = read_points_of(bom + r.text, r.code, r.ext, marked_stop);
    ASSERT_EQ(plain_stop, "");
    ASSERT_EQ(marked_stop, "");
    ASSERT_EQ(plain.npts, r.npts);
    EXPECT_EQ(marked.npts, plain.npts);
    EXPECT_EQ(marked.iconstep, plain.iconstep);
    EXPECT_EQ(marked.x, plain.x);
    EXPECT_EQ(marked.y, plain.y);
    EXPECT_EQ(marked.v, plain.v);
  }
  // The mark alone is no pattern.
  expect_refusals({{"a mark and blanks", bom + "  \n\n", " No observed points in the intensity file",
                    " => Data file pat.dat holds no points"}},
                  0, ".dat");
}

TEST(PatternText, GsasBankLineItemsSeparatedByTabs) {
  pattern_scratch s("text_gsas_tabs");
  ASSERT_EQ(read_text("title\nBANK\t1\t4\t1\tCONST\t1000.0\t5.0\t0\t0\tSTD\n 1   100 2 200.5 1  1E+3 1 1.5D2\n", 12,
                      ".gsa")
                .stop,
            "");
  EXPECT_EQ(tp::NPTS(1), 4);
  EXPECT_FLOAT_EQ(tp::THMIN(1), 10.0f);
  EXPECT_FLOAT_EQ(tp::STEP(1), 0.05f);
  EXPECT_EQ(tp::IWW(2, 1), 2);
  EXPECT_FLOAT_EQ(tp::Y(4, 1), 150.0f);
}

// A data line of a bank that its layout cannot read is named with the
// layout, not taken for the end of a short bank at the BANK line; the next
// bank's BANK line still ends a bank.
TEST(PatternText, GsasDataLineThatCannotBeReadIsNamed) {
  expect_refusals(
      {
          {"STD, a bad field on line 4",
           "title\nBANK 1 12 2 CONST 1000.0 5.0 0 0 STD\n 1   100 1   100 1   100 1   100 1   100 1   100 1   100 1   100"
           " 1   100 1   100\n 1   100 1 1.x5D2\n",
           " Error on Intensity file, check your instr parameter!",
           " => A data line of the bank cannot be read in its layout (10(i2,f6.0))"},
          {"STD, the line named", "title\nBANK 1 12 2 CONST 1000.0 5.0 0 0 STD\n 1   100 1   100 1   100 1   100 1   100 1"
           "   100 1   100 1   100 1   100 1   100\n 1   100 1 1.x5D2\n",
           " Error on Intensity file, check your instr parameter!", " => Data file pat.gsa, line 4"},
          {"ESD, a word", "title\nBANK 1 2 1 CONST 1000.0 5.0 0 0 ESD\n   100.0    10.0   abc      14.0\n",
           " Error on Intensity file, check your instr parameter!",
           " => A data line of the bank cannot be read in its layout (10f8.0)"},
          {"STD, the next BANK line", "title\nBANK 1 4 1 CONST 1000.0 5.0 0 0 STD\n 1   100 1   100\nBANK 2 4 1 CONST"
           " 1000.0 5.0 0 0 STD\n",
           " The data file ends before the points its BANK line declares",
           " => The BANK line declares 4 points, the data file holds 2 of them"},
      },
      12, ".gsa");
}

// The BANK line of free-format data is read from fixed columns: the same
// numbers written one after the other are refused with the columns they
// need, and the line laid out in them reads.
TEST(PatternText, FreeFormatBankLineNeedsItsColumns) {
  expect_refusals({{"the start and the step right after the count", "BANK 1 4 20.0 0.02\n1 2 3 4\n",
                    " Error on Intensity file, check your instr parameter!",
                    " => A BANK line holds the bank and the number of points in columns 5 to 41,"}},
                  0, ".dat");
  pattern_scratch s("text_free_bank");
  ASSERT_EQ(read_text("BANK 1 4" + std::string(38, ' ') + "20.0 0.02\n1 2 3 4\n", 0).stop, "");
  EXPECT_EQ(tp::NPTS(1), 4);
  EXPECT_FLOAT_EQ(tp::THMIN(1), 20.0f);
  EXPECT_FLOAT_EQ(tp::STEP(1), 0.02f);
  EXPECT_FLOAT_EQ(tp::Y(4, 1), 4.0f);
}

// A value refused after reading names the line that holds it, in the
// layouts whose values are first read into a store of their own (the
// variable-time pairs, the one-point lines of the multi-scan file, the lines
// of cells and counts before their end marker) and in those that give the
// standard deviations on lines of their own.
TEST(PatternText, RefusedValueNamesItsOwnLine) {
  const std::string out_of_range = " An intensity of the data file lies outside its range";
  // Ten fields of a line, the eighth (counted from 1) given as text.
  auto fields = [](const char* fmt, float first, const std::string& eighth) {
    std::string l;
    for (int k = 0; k < 10; ++k)
      l += k == 7 ? eighth : crystlib::fortran_format::write(fmt, {first + static_cast<float>(k)});
    return l + "\n";
  };
  const std::string pairs = fields("(' 1',f6.0)", 50, " 1  50."), bad_pairs = fields("(' 1',f6.0)", 50, " 12.0e10");
  expect_refusals(
      {
          {"variable time, a count", "h\nh\nh\nh\n10 1 12\n   1.0     100.0   1.0     2.0e9   1.0     300.0\n", out_of_range,
           " => Data file pat.dat, line 6", 11},
          {"intensities then deviations, a deviation",
           "10 1 12\n     100     200     300\n    10.0 2.0e+09    17.0\n", out_of_range, " => Data file pat.dat, line 3",
           4},
          {"intensities then deviations, an intensity",
           "10 1 12\n     100 2.0e+10     300\n    10.0    14.0    17.0\n", out_of_range, " => Data file pat.dat, line 2",
           4},
          {"blocks of intensities and of deviations, a deviation",
           "h1\nh2\n10 1 29\n" + fields("(f8.0)", 100, "    107.") + fields("(f8.0)", 200, "    207.") +
               fields("(f8.0)", 10, "     17.") + fields("(f8.0)", 20, " 2.0e+09"),
           out_of_range, " => Data file pat.dat, line 7", 8},
          {"multi-scan, one point a line", "OCT85 title\n       11000000.       0.0\n"
           "    10.0     1.0    12.0     1.0     0.0     0.0\n" + std::string(24, ' ') + "    100       1\n" +
               std::string(24, ' ') + "   2000       1\n" + std::string(24, ' ') + "    100       1\n",
           out_of_range, " => Data file pat.dat, line 5", -4},
          {"cells and counts up to the marker", "title\n" + std::string(16, ' ') + "   1.000\n  10.000\n     100     100\n" +
               pairs + bad_pairs + pairs + " 0-1000.\n",
           out_of_range, " => Data file pat.dat, line 6", 6},
      },
      0, ".dat");
}

// The calculated profile a run writes for a phase (Ipr 2: first x, step and
// last x, then the counts ten to a line) is a free-format data file: read
// back as one, it gives the points and the counts it prints, at the x its
// range gives them, one count for every step of its range. A calculation at
// the scales 1e4 and 1e9 (counts of ten million and more, beyond a 32-bit
// integer) keeps each count apart and whole: in I8 they ran together
// (992045510095611) or wrapped round to negative counts among asterisks.
// (Counts beyond the 1e9 an intensity of a data file may have are checked
// word by word only: the engine refuses them as data.)
TEST(PatternText, PhaseProfileOfARunReadsBackAsFreeFormatData) {
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    const char* job;       // the first line of the job (Job 2: calculation only)
    const char* scale1;    // the scale lines of the two phases
    const char* scale2;
    double top;            // the largest count reaches it
  } cases[] = {
      {"refined", "   0   7   2   9", " 0.10000E-01   0.00000", " 0.50000E-02   0.00000", 100.0},
      {"large scales", "   2   7   2   9", " 0.10000E+04   0.00000", " 0.10000E+09   0.00000", 3.0e9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pattern_scratch s(std::string("text_sub_readback_") + (c.top > 1.0e6 ? "large" : "refined"), 1, 5000);
    for (const char* f : {"sic_zn.pcr", "sic_zn.dat"})
      fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / f, f, fs::copy_options::overwrite_existing);
    {
      std::ifstream in("sic_zn.pcr");
      std::stringstream all;
      all << in.rdbuf();
      std::string pcr = all.str();
      // One cycle, and Ipr 2 on the output line.
      const std::string cycle = "\n 20  0.10", output = "\n   0   0   1   0   1   0   0   0   0   1  10";
      ASSERT_NE(pcr.find(cycle), std::string::npos);
      ASSERT_NE(pcr.find(output), std::string::npos);
      pcr.replace(pcr.find(cycle), cycle.size(), "\n  1  0.10");
      pcr.replace(pcr.find(output), output.size(), "\n   2   0   1   0   1   0   0   0   0   1  10");
      const std::string job = "\n   0   7   2   9";
      ASSERT_NE(pcr.find(job), std::string::npos);
      pcr.replace(pcr.find(job), job.size(), std::string("\n") + c.job);
      for (const auto& [from, to] : {std::pair<std::string, std::string>{" 0.10000E-01   0.00000", c.scale1},
                                     std::pair<std::string, std::string>{" 0.50000E-02   0.00000", c.scale2}}) {
        ASSERT_NE(pcr.find(from), std::string::npos) << from;
        pcr.replace(pcr.find(from), from.size(), to);
      }
      write_file("sic_zn.pcr", pcr);
    }
    ASSERT_EQ(run_control_test::run_tessicon({"sic_zn"}, "console.txt"), 0);
    double top = 0.0;
    for (const char* sub : {"sic_zn1", "sic_zn2"}) {
      double file_top = 0.0;
      SCOPED_TRACE(sub);
      std::ifstream in(std::string(sub) + ".sub");
      ASSERT_TRUE(in.good());
      std::string head;
      std::getline(in, head);
      float first = 0, step = 0, last = 0;
      ASSERT_EQ(std::sscanf(head.c_str(), "%f %f %f", &first, &step, &last), 3) << head;
      std::vector<float> counts;
      for (std::string w; in >> w;) {
        char* end = nullptr;
        counts.push_back(std::strtof(w.c_str(), &end));
        ASSERT_EQ(*end, '\0') << w;
        ASSERT_GE(counts.back(), 0.0f) << w;
        file_top = std::max(file_top, static_cast<double>(counts.back()));
      }
      top = std::max(top, file_top);
      ASSERT_EQ(counts.size(), static_cast<std::size_t>(std::lround((last - first) / step)) + 1);
      if (file_top > 1.0e9) continue;
      name_pattern(1, sub, ".sub", 0);
      const outcome r = read_pattern(1);
      ASSERT_EQ(r.stop, "");
      ASSERT_EQ(tp::NPTS(1), static_cast<int>(counts.size()));
      EXPECT_EQ(tp::THMIN(1), first);
      EXPECT_EQ(tp::STEP(1), step);
      EXPECT_EQ(tp::THMAX(1), last);
      for (int i = 1; i <= tp::NPTS(1); ++i) {
        ASSERT_EQ(tp::Y(i, 1), counts[static_cast<std::size_t>(i - 1)]) << i;
        ASSERT_EQ(tp::TXV(i, 1), first + static_cast<float>(i - 1) * step) << i;
      }
    }
    EXPECT_GT(top, c.top);
  }
}

}  // namespace
