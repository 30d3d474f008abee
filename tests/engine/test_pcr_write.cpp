// The control-file writer: every file of the reader's corpus read, written
// and read again to the same model (every field), the text of a written file
// written again unchanged, the fields widened or refused so that the reader
// reads back what was written, the rewritten files of two runs against their
// golden texts, the end-of-run choice between the control file and the
// ".new" file, and writes that fail leaving the old file as it was.
#include <gtest/gtest.h>

#include <limits>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/zv_codes.h"
#include "engine/zv_pcr.h"
#include "tests/engine/pcr_model_compare.h"
#include "test_pcr_phase_support.h"

namespace fs = std::filesystem;
namespace tp = engine::tessival_params;
namespace ti = engine::tessival_inout;
namespace su = crystlib::string_utilities;
namespace rp = engine::read_pcr_mod;
namespace mc = pcr_model_compare;

namespace {

fs::path data_dir(const std::string& sub) { return fs::path(TEST_DATA_DIR) / "engine" / sub; }

using pcr_phase_test::slurp;

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

using pcr_phase_test::messages;

// The tests of the writer, each in a scratch directory of its own.
class PcrWrite : public ::testing::Test {
 protected:
  PcrWrite() { ti::L_CYCLIC = 0; }
  ~PcrWrite() override {
    ti::L_CYCLIC = 0;
    tp::T_CHI2 = 0.0f;
  }
  fs::path put(const std::string& name, const std::string& text) const { return scratch_.write(name, text); }
  // Reads a control file as the run does; keep_open leaves unit 1 open for
  // the writer.
  int read(const fs::path& p, bool keep_open = false) { return pcr_phase_test::read_file(p, "data", keep_open); }
  // Reads the text, checks the model, writes it, reads the written text,
  // checks the model again and compares it with the first one.
  void read_write_read(const std::string& t, const std::function<void()>& expect) {
    ASSERT_EQ(read(put("first.pcr", t)), 0) << messages();
    expect();
    const mc::snapshot before = mc::take();
    const auto written = text();
    ASSERT_EQ(read(put("second.pcr", joined(written))), 0) << messages() << joined(written);
    expect();
    const auto diff = mc::differences(before, mc::take());
    EXPECT_TRUE(diff.empty()) << joined(diff) << joined(written);
  }
  std::vector<std::string> text(int iscale = 100, int idif = 100) {
    std::vector<std::string> lines;
    EXPECT_TRUE(rp::detail::pcr_text(iscale, idif, lines)) << messages();
    return lines;
  }
  pcr_phase_test::scratch_dir scratch_{"engine_pcr_write_"};
  const fs::path& dir_ = scratch_.path();
};

std::vector<fs::path> corpus() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(data_dir("pcr")))
    if (e.path().extension() == ".pcr") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

// A record's F and I fields are the texts of their statements (Fw.d), (Iw),
// widened a column at a time while they overflow: narrow and wide fields
// (the fixed-field writers take 1 to 64 columns, the statement the others),
// no decimal, more decimals than the field or the writers take, values that
// round, overflow, are tiny, huge, of either zero or not finite.
TEST(PcrRecord, FieldsAreTheTextsOfTheirStatements) {
  namespace ff = crystlib::fortran_format;
  const auto statement = [](const std::string& edit, auto v, int w, int d) {
    for (int width = w; width < w + 80; ++width) {
      const std::string fmt = "(" + edit + std::to_string(width) + (edit == "I" ? "" : "." + std::to_string(d)) + ")";
      const std::string t = ff::write(fmt, {v});
      if (t.find_first_not_of('*') != std::string::npos) return t;
    }
    return std::string("(never fits)");
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float reals[] = {0.0f,     -0.0f,   0.5f,      -0.5f,   2.5f,   0.125f,  1.0E-7f, -1.0E-30f, 123456.789f,
                         -99.995f, 1.0E10f, -3.0E30f,  std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::denorm_min(), inf, -inf, std::numeric_limits<float>::quiet_NaN()};
  struct width_case {
    int w, d;
  };
  const width_case widths[] = {{1, 0}, {2, 1}, {5, 0}, {8, 3}, {10, 5}, {6, 6}, {4, 7}, {20, 12}, {20, 13},
                               {63, 4}, {64, 2}, {65, 3}};
  for (const width_case& c : widths) {
    for (float v : reals) {
      SCOPED_TRACE(std::to_string(c.w) + "." + std::to_string(c.d) + " of " + std::to_string(v));
      rp::detail::pcr_record r;
      r.f(v, c.w, c.d);
      EXPECT_EQ(r.str(), statement("F", v, c.w, c.d));
      EXPECT_EQ(r.nonfinite(), !std::isfinite(v));
    }
  }
  const int ints[] = {0, 7, -7, 42, -100, 99999, -99999, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
  for (int w : {1, 2, 3, 5, 11, 64, 65}) {
    for (int v : ints) {
      SCOPED_TRACE("I" + std::to_string(w) + " of " + std::to_string(v));
      rp::detail::pcr_record r;
      r.i(v, w);
      EXPECT_EQ(r.str(), statement("I", v, w, 0));
    }
  }
  // A field that fills its columns after text that ends without a blank is
  // set off by one; a field that starts with a blank, or text that ends
  // with one, takes none.
  rp::detail::pcr_record joined;
  joined.a("ab").f(1.5f, 3, 1).f(2.25f, 5, 2).i(12345, 3).x(1).i(7, 1).a("c").i(42, 4);
  EXPECT_EQ(joined.str(), "ab 1.5 2.25 12345 7c  42");
}

// Every file of the corpus: read, written, read again: the same model; the
// written text written again from the model it gave: the same text.
TEST_F(PcrWrite, CorpusReadsBackToTheSameModelAndText) {
  int checked = 0;
  for (const fs::path& src : corpus()) {
    SCOPED_TRACE(src.filename().string());
    const fs::path first = put(src.filename().string(), slurp(src));
    if (read(first) != 0) {
      ADD_FAILURE() << "the corpus file does not read:\n" << messages();
      continue;
    }
    const mc::snapshot before = mc::take();
    const std::vector<std::string> written = text();
    fs::create_directories(dir_ / "again");
    const fs::path again = put("again/" + src.filename().string(), joined(written));
    ASSERT_EQ(read(again), 0) << messages() << joined(written);
    const mc::snapshot after = mc::take();
    const auto diff = mc::differences(before, after);
    EXPECT_TRUE(diff.empty()) << joined(diff) << "written:\n" << joined(written);
    EXPECT_EQ(joined(text()), joined(written));
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// Writing the same model twice gives the same file: the signs of Nba, Ratio
// and muR come from their flags, and the stored values stay as they are.
TEST_F(PcrWrite, SignsAreWrittenFromTheirFlags) {
  ASSERT_EQ(read(put("x.pcr", slurp(data_dir("pcr") / "xray_cw_single.pcr"))), 0) << messages();
  const auto one = text();
  EXPECT_EQ(joined(text()), joined(one));
  EXPECT_EQ(tp::RATIO(2, 1), 0.5f);
  EXPECT_EQ(tp::TMV(1), 0.2f);
  EXPECT_NE(joined(one).find(" 1.540560 1.544390 -0.5000   40.000  3.0000  0.7998 -0.2000   30.00    0.0000\n"),
            std::string::npos)
      << joined(one);
}

// The form of the file is kept: a single-pattern file stays single-pattern
// (with its "Files" line) whether its title begins with "COMM" or not, and
// a multi-pattern file of one pattern stays multi-pattern.
TEST_F(PcrWrite, TheFormOfTheFileIsKept) {
  const std::string body = slurp(data_dir("pcr") / "tof_single.pcr");
  struct form_case {
    std::string title;
    bool single;
  };
  for (const form_case& c : {form_case{"COMM kept single", true}, form_case{"No COMM at the start", true}}) {
    SCOPED_TRACE(c.title);
    const std::string file = c.title + body.substr(body.find('\n'));
    ASSERT_EQ(read(put("t.pcr", file)), 0) << messages();
    const std::string out = joined(text());
    EXPECT_EQ(out.find("NPATT") == std::string::npos, c.single) << out;
    EXPECT_EQ(out.find("! Files => DAT-file: data,  PCR-file: t\n") != std::string::npos, c.single) << out;
    EXPECT_EQ(out.substr(0, 81), crystlib::pad(c.title, 80) + "\n");
  }
  // One pattern in the multi-pattern form.
  ASSERT_EQ(read(put("m.pcr", slurp(data_dir("pcr") / "four_patterns_multi.pcr"))), 0) << messages();
  tp::N_PATT = 1;
  const std::string out = joined(text());
  EXPECT_NE(out.find("NPATT      1       1 <- Flags for patterns"), std::string::npos) << out;
  EXPECT_EQ(out.find("! Files => DAT-file:"), std::string::npos);
}

// A single-crystal job given in the multi-pattern form with several
// patterns keeps one pattern, which then carries the whole weight: the
// weights are not those shared among the patterns the file named, so that
// the file written reads back to the same weight.
TEST_F(PcrWrite, ASingleCrystalJobOfSeveralPatternsKeepsOneOfTheWholeWeight) {
  const std::string t =
      "Single crystal in the multi-pattern form\n"
      "NPATT     2      1 1 <- Flags for patterns (1:refined, 0: excluded)\n"
      "W_PAT   1.000 1.000\n"
      "!Nph Dum Ias Nre Cry Opt Aut\n"
      "   0   0   0   0   1   0   0\n"
      "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm\n"
      "   0   0   0   0   0   0   3  10   0   0   0   0   0\n"
      "   0   0   0   0   0   0   3  10   0   0   0   0   0\n"
      "!File names of data(patterns) files\n"
      "one.int\n"
      "two.int\n"
      "!\n"
      "!Mat Pcr NLI Rpa Sym Sho\n"
      "   2   0   0   0   0   0\n"
      "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n"
      "   1   1   0   0   0   0   0   0   0   0   0\n"
      "!\n"
      "!NCY  Eps  R_at  R_an  R_pr  R_gl\n"
      "  1  0.00  0.00  0.00  0.00  0.00\n"
      "!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#: 1\n"
      "    21.0000  31.000000    41.0000   0.000   0.000\n"
      "!\n"
      "!\n"
      "       1    !Number of refined parameters\n"
      "! Iscale    Idif   --> Pattern#  1\n"
      "       0       0\n";
  ASSERT_EQ(read(put("first.pcr", t)), 0) << messages();
  EXPECT_EQ(tp::N_PATT, 1);
  EXPECT_EQ(tp::W_pat(1), 1.0f);
  const auto written = text();
  ASSERT_EQ(read(put("second.pcr", joined(written))), 0) << messages() << joined(written);
  EXPECT_EQ(tp::N_PATT, 1);
  EXPECT_EQ(tp::W_pat(1), 1.0f);
  EXPECT_EQ(joined(text()), joined(written));
}

// Values too wide for their fields are written wider, and read back the
// same: each case changes the model after a reading, writes, reads again
// and compares the whole model.
TEST_F(PcrWrite, WideValuesAreWidenedAndReadBack) {
  struct wide_case {
    const char* what;
    const char* file;
    std::function<void()> set;
  };
  const std::vector<wide_case> cases = {
      {"a limit name of 20 characters", "montecarlo_single.pcr", [] { tp::NAMPAR(3) = "A_very_long_name_20c"; }},
      {"a parameter number of four digits on a restraint line", "montecarlo_single.pcr",
       [] { tp::lin_para(1, 1) = 1234; }},
      // Parameter 499 (of at most 500) with a multiplier of 5.25: eight
      // characters in a field of seven.
      {"a codeword with a multiplier of several digits", "xray_cw_single.pcr", [] { tp::AGLB(1, 1) = -4995.25f; }},
      {"a background height beyond its F12.3 field", "neutron_cw_multi.pcr", [] { tp::GLB(13, 1) = 123456789.0f; }},
      {"a negative Bkpos beyond F9.3", "xray_cw_single.pcr", [] { tp::BKPOS(1) = -12345.5f; }},
      {"a number of cycles of four digits", "xray_cw_single.pcr", [] { tp::MCYCLE = 2500; }},
      {"an instrument flag of five digits", "neutron_cw_multi.pcr", [] { tp::JOBTYP(2) = 12345; }},
      {"weights of a third", "neutron_cw_multi.pcr",
       [] {
         tp::W_pat(1) = 1.0f / 3.0f;
         tp::W_pat(2) = 2.0f / 3.0f;
       }},
      {"a recorded chi-square of many digits", "tof_single.pcr", [] { tp::T_CHI2_ini = 1.2345678f; }},
      {"a bank angle below 2 degrees", "tof_single.pcr",
       [] {
         tp::TOFTET(1) = 1.5f;
         tp::GLB(9, 1) = 2.0f * crystlib::math_gen::sind_sp(0.75f);
       }},
      {"MORE set on a time-of-flight line", "tof_single.pcr", [] { tp::IGLMORE(1) = 1; }},
      {"a restraint without coefficients", "montecarlo_single.pcr", [] { tp::num_coef(2) = 0; }},
      {"background profiles without profiles", "four_patterns_multi.pcr", [] {
         tp::NBk_pr(4) = 0;
         tp::GLB(213, 4) = 0.0f;
       }},
      // A negative coefficient fills its whole E12.5 field.
      {"negative background coefficients", "xray_cw_single.pcr",
       [] {
         const float c[6] = {-1234.5f, -0.012345f, -99999.0f, -1.0e-5f, 56.789f, -3.0f};
         for (int k = 0; k < 6; ++k) tp::GLB(13 + k, 1) = c[k];
       }},
      // Points before the coefficients of two entries: each entry keeps its
      // own points.
      {"points of two scattering-factor entries", "xray_cw_single.pcr", [] {
         tp::NSCAT(1) = 2;
         tp::NAM(2, 1) = "fe";
         tp::ITY(2, 1) = 0;
         for (int m = 1; m <= 9; ++m) tp::AC(m, 2, 1) = static_cast<float>(m);
         tp::NPSC(2, 1) = 2;
         tp::POSI(3, 1) = 0.1f;
         tp::SCAT(3, 1) = 20.25f;
         tp::POSI(4, 1) = 0.3f;
         tp::SCAT(4, 1) = -1.5f;
       }}};
  for (const wide_case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(read(put("w.pcr", slurp(data_dir("pcr") / c.file))), 0) << messages();
    c.set();
    const mc::snapshot before = mc::take();
    const auto written = text();
    ASSERT_EQ(read(put("w2.pcr", joined(written))), 0) << messages() << joined(written);
    const auto diff = mc::differences(before, mc::take());
    EXPECT_TRUE(diff.empty()) << joined(diff) << joined(written);
  }
}

// Normalised pattern weights read back bit for bit, and a file written,
// read and written again is the same text: weights of a thousand to one
// sum to one ulp below 1 as floats, and were once scaled again at every
// reading, so that each save changed their last digit.
TEST_F(PcrWrite, NormalisedWeightsReadBackBitForBit) {
  const struct {
    const char* what;
    float w1, w2;
  } rows[] = {
      {"a thousand to one", 1.0f / 1001.0f, 1000.0f * (1.0f / 1001.0f)},
      {"a third and two thirds", 1.0f / 3.0f, 2.0f / 3.0f},
      {"a tenth and nine tenths", 0.1f, 0.9f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(read(put("w.pcr", slurp(data_dir("pcr") / "neutron_cw_multi.pcr"))), 0) << messages();
    tp::W_pat(1) = r.w1;
    tp::W_pat(2) = r.w2;
    const std::string written = joined(text());
    ASSERT_EQ(read(put("w2.pcr", written)), 0) << messages();
    EXPECT_EQ(tp::W_pat(1), r.w1);
    EXPECT_EQ(tp::W_pat(2), r.w2);
    EXPECT_EQ(joined(text()), written);
  }
}

// A magnetic phase whose operator list gives each centring repeat right
// after its operator: the table keeps every second operator, and each kept
// operator keeps its own magnetic matrix, also after writing and reading
// again.
TEST_F(PcrWrite, MatricesStayWithTheirOperatorsWhenRepeatsAreDropped) {
  std::string t = slurp(data_dir("pcr") / "operators_magnetic_multi.pcr");
  // The count line of the phase (I lattice, 8 operators, MagMat 1), then two
  // comment lines and the 8 operators, each with one matrix line.
  std::size_t at = t.find("   8   1   3   1\n");
  ASSERT_NE(at, std::string::npos);
  for (int skip = 0; skip < 3; ++skip) at = t.find('\n', at) + 1;
  std::vector<std::string> lines;
  std::size_t end = at;
  for (int k = 0; k < 16; ++k) {
    const std::size_t nl = t.find('\n', end);
    lines.push_back(t.substr(end, nl + 1 - end));
    end = nl + 1;
  }
  ASSERT_EQ(lines[0].substr(0, 4), "   1");
  std::string reordered;
  for (int op : {0, 4, 1, 5, 2, 6, 3, 7}) reordered += lines[2 * op] + lines[2 * op + 1];
  t.replace(at, end - at, reordered);

  auto expect_table = [] {
    EXPECT_EQ(tp::MLTG(3), 4);
    const int rot[4] = {1, 2, 3, 4};
    const int mag[4] = {-1, 26, 0, 1};
    for (int j = 1; j <= 4; ++j) {
      SCOPED_TRACE(j);
      EXPECT_EQ(std::abs(tp::IVEC(3, j)), rot[j - 1]);
      EXPECT_EQ(tp::MVEC(3, 1, j), mag[j - 1]);
      for (int c = 1; c <= 3; ++c) EXPECT_FLOAT_EQ(tp::TR(3, j, c), 0.0f);
    }
    EXPECT_FLOAT_EQ(tp::PMAG(3, 1, 1), 0.5f);
    EXPECT_FLOAT_EQ(tp::PMAG(3, 1, 2), 0.0f);
  };
  read_write_read(t, expect_table);
}

// The same for basis functions: in a body-centred phase given by basis
// functions, a repeat between two operators is dropped with its functions,
// and the next operator keeps its own.
TEST_F(PcrWrite, BasisFunctionsStayWithTheirOperatorsWhenRepeatsAreDropped) {
  std::string t = slurp(data_dir("pcr") / "operators_magnetic_multi.pcr");
  const std::pair<std::string, std::string> edits[] = {
      {"P -1                      Basis functions", "I -1                      Basis functions"},
      {"     2     1     1    -1     2\n", "     3     1     1    -1     2\n"},
      {"BASI  0 0 0   0 0 1\nSYMM -x,-y,-z\n",
       "BASI  0 0 0   0 0 1\nSYMM x+1/2,y+1/2,z+1/2\nBASR  9 9 9   9 9 9\nBASI  9 9 9   9 9 9\nSYMM -x,-y,-z\n"}};
  for (const auto& [from, to] : edits) {
    const std::size_t at = t.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    t.replace(at, from.size(), to);
  }
  auto expect_table = [] {
    EXPECT_EQ(tp::MLTG(4), 2);
    EXPECT_FLOAT_EQ(tp::BASR(1, 1, 1, 1), 1.0f);
    EXPECT_FLOAT_EQ(tp::BASI(3, 2, 1, 1), 1.0f);
    EXPECT_FLOAT_EQ(tp::BASR(1, 1, 1, 2), -1.0f);
    EXPECT_FLOAT_EQ(tp::BASR(2, 2, 1, 2), -1.0f);
    EXPECT_FLOAT_EQ(tp::BASI(3, 2, 1, 2), -1.0f);
    EXPECT_FLOAT_EQ(tp::BASR(1, 1, 1, 3), 0.0f);
  };
  read_write_read(t, expect_table);
}

// Values that no field can carry so that they read back are refused: no
// text is produced and the message names the value.
TEST_F(PcrWrite, ValuesThatCannotReadBackAreRefused) {
  struct refused_case {
    const char* file;
    std::function<void()> set;
    const char* message;
  };
  const std::vector<refused_case> cases = {
      {"montecarlo_single.pcr", [] { tp::NAMPAR(7) = "two words"; }, "The name of limited parameter 7 'two words' holds a blank"},
      {"montecarlo_single.pcr", [] { tp::name_linc(1).clear(); }, "The identifier of linear restraint 1 '' is empty"},
      {"montecarlo_single.pcr", [] { tp::name_linc(2) = "a b"; }, "The identifier of linear restraint 2 'a b' holds a blank"},
      {"xray_cw_single.pcr", [] { tp::NAM(1, 1) = "A L"; }, "'A L' holds a blank"},
      {"xray_cw_single.pcr", [] { tp::AC(3, 1, 1) = 0.0f; }, "would be read as a point of a table"},
      {"four_patterns_multi.pcr", [] { tp::FILEBKG(2, 1).clear(); }, "The code of a background-profile file '' is empty"},
      {"four_patterns_multi.pcr", [] { ti::FILEDAT(2) = "!bank"; }, "begins with '!'"},
      // Nothing non-finite reaches a control file (a run's next reading
      // would refuse it).
      {"sic_zn_example.pcr", [] { tp::XL(1, 1) = std::numeric_limits<float>::infinity(); }, "is not a finite number"},
      {"xray_cw_single.pcr", [] { tp::GLB(1, 1) = std::numeric_limits<float>::quiet_NaN(); }, "is not a finite number"},
      {"sic_zn_example.pcr", [] { tp::XL(2, 4) = -std::numeric_limits<float>::infinity(); },
       "is not a finite number"},
      {"sic_zn_example.pcr", [] { tp::PAR(1, 1, 1) = std::numeric_limits<float>::quiet_NaN(); },
       "is not a finite number"},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.message);
    ASSERT_EQ(read(put("r.pcr", slurp(data_dir("pcr") / c.file))), 0) << messages();
    c.set();
    std::vector<std::string> lines;
    EXPECT_FALSE(rp::detail::pcr_text(100, 100, lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(su::iErr_fmt, 100);
    EXPECT_NE(messages().find(c.message), std::string::npos) << messages();
  }
}

// The end-of-run choice: the control file is replaced only when the final
// chi-square is strictly below 1.2 times the initial one, or when the job
// asks for it whatever the chi-squares.
TEST_F(PcrWrite, EndOfRunChoiceBetweenControlFileAndNew) {
  EXPECT_TRUE(rp::chi2_allows_rewrite(1.19f, 1.0f));
  EXPECT_FALSE(rp::chi2_allows_rewrite(1.2f, 1.0f));
  EXPECT_FALSE(rp::chi2_allows_rewrite(1.3f, 1.0f));
  EXPECT_FALSE(rp::chi2_allows_rewrite(1.0f, 0.0f));

  struct run_case {
    const char* what;
    const char* file;
    float chi2_final;
    std::function<void()> set;
    bool in_place;
  };
  const std::vector<run_case> cases = {
      {"below 1.2 times", "xray_cw_single.pcr", 4.0f, [] {}, true},
      {"equal to 1.2 times", "xray_cw_single.pcr", 1.2f * 3.4521f, [] {}, false},
      {"above 1.2 times", "xray_cw_single.pcr", 1.3f * 3.4521f, [] {}, false},
      {"above, in sequential mode", "xray_cw_single.pcr", 10.0f, [] { ti::L_CYCLIC = 1; }, true},
      {"above, a simulated-annealing search", "annealing_single.pcr", 10.0f, [] { tp::T_CHI2_ini = 1.0f; }, true},
      {"above, a simulated X-ray pattern", "xray_cw_single.pcr", 10.0f, [] { tp::JOBTYP(1) = 2; }, true},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.what);
    ti::L_CYCLIC = 0;
    const std::string original = slurp(data_dir("pcr") / c.file);
    const fs::path pcr = put("job.pcr", original);
    fs::remove(dir_ / "job.new");
    ASSERT_EQ(read(pcr, true), 0) << messages();
    c.set();
    tp::T_CHI2 = c.chi2_final;
    const fs::path log = dir_ / "console.log";
    ti::LOGFIL = 6;
    ASSERT_EQ(crystlib::units::redirect_standard(6, log.string()), 0);
    int iscale = 100, idif = 100;
    const int status = rp::write_pcr_end_of_run(iscale, idif);
    crystlib::units::redirect_standard(6, "");
    EXPECT_EQ(status, 0) << messages();
    const std::string console = slurp(log);
    if (c.in_place) {
      EXPECT_FALSE(fs::exists(dir_ / "job.new"));
      EXPECT_NE(slurp(pcr), original);
      EXPECT_EQ(console.find("W A R N I N G"), std::string::npos) << console;
    } else {
      EXPECT_EQ(slurp(pcr), original);
      ASSERT_TRUE(fs::exists(dir_ / "job.new"));
      EXPECT_EQ(tp::NXT, 2);
      // The ".new" file reads back with Pcr 2.
      EXPECT_EQ(read(dir_ / "job.new"), 0) << messages();
      EXPECT_EQ(tp::NXT, 2);
      for (const char* line : {" W A R N I N G! ",
                               " Current parameters not saved to the current PCR file: final(Chi2) > 1.2*initial(Chi2) ",
                               " Current parameters are saved in a file of extension NEW "})
        EXPECT_NE(console.find(crystlib::rtrim(line)), std::string::npos) << console;
    }
  }
}

// Writes that fail: the old control file keeps its content, the failure is
// reported, and no temporary is left beside it.
TEST_F(PcrWrite, FailedWritesLeaveTheOldFileAndAreReported) {
  const std::string original = slurp(data_dir("pcr") / "xray_cw_single.pcr");
  int iscale = 100, idif = 100;

  // A control file that may not be written.
  {
    const fs::path pcr = put("ro.pcr", original);
    ASSERT_EQ(read(pcr, true), 0) << messages();
    fs::permissions(pcr, fs::perms::owner_read);
    rp::write_pcr(iscale, idif);
    EXPECT_EQ(su::iErr_fmt, 100);
    EXPECT_NE(messages().find("Error opening file: "), std::string::npos) << messages();
    EXPECT_EQ(slurp(pcr), original);
    fs::permissions(pcr, fs::perms::owner_all);
  }
  // A ".new" file in a directory that does not exist (its place is a file).
  {
    const fs::path pcr = put("job.pcr", original);
    ASSERT_EQ(read(pcr), 0) << messages();
    put("plain", "not a directory\n");
    ti::FILENAM = (dir_ / "plain" / "job").string();
    tp::NXT = 2;
    const fs::path log = dir_ / "console.log";
    ASSERT_EQ(crystlib::units::redirect_standard(6, log.string()), 0);
    EXPECT_EQ(rp::write_pcr_end_of_run(iscale, idif), 100);
    crystlib::units::redirect_standard(6, "");
    // The name is the run's code cut to 112 characters plus ".new", in a
    // message line of its fixed length (a long temporary directory cuts it).
    const std::string expected =
        "Error opening file: " + (dir_ / "plain" / "job").string().substr(0, 112) + ".new";
    EXPECT_EQ(su::Mess_FindFMT.txt(1), expected.substr(0, su::message_line_length));
    EXPECT_NE(slurp(log).find("Error opening file: "), std::string::npos) << slurp(log);
  }
}

// A model the reader would refuse in the file written from it (a value a
// refinement has driven out of the range of its quantity): the control file
// keeps its former content, the new text is kept beside it under a name of
// its own, and the failure names both; the check leaves the model as it was.
namespace {
// A change of the model read, and the line of the reader's refusal of the
// file written from it (empty: the file is taken and replaces the old one).
struct model_change {
  const char* what;
  std::function<void()> change;
  std::string refusal;
};
}  // namespace

TEST_F(PcrWrite, AFileTheReaderWouldRefuseDoesNotReplaceTheControlFile) {
  const std::string original = slurp(fs::path(EXAMPLES_DIR) / "al2o3_neutron" / "al2o3.pcr");
  using row = model_change;
  const row rows[] = {
      {"the model as read", [] {}, ""},
      {"a coordinate of 5000", [] { tp::XL(1, 1) = 5000.0f; },
       "The atom coordinate 5.000000E+03 must lie between -1000 and 1000: file job.pcr.refused"},
      {"a negative scale factor", [] { tp::PAR(1, 1, 1) = -1.0f; }, "The scale factor -1.000000E+00 must lie"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const fs::path pcr = put("job.pcr", original);
    ASSERT_EQ(read(pcr, true), 0) << messages();
    tp::NXT = 1;
    r.change();
    const std::vector<std::string> expected = text();
    const mc::snapshot before = mc::take();
    int iscale = 100, idif = 100;
    rp::write_pcr(iscale, idif);
    EXPECT_TRUE(mc::differences(before, mc::take()).empty()) << joined(mc::differences(before, mc::take()));
    if (r.refusal.empty()) {
      EXPECT_EQ(su::iErr_fmt, 0) << messages();
      EXPECT_EQ(slurp(pcr), joined(expected));
      EXPECT_FALSE(fs::exists(dir_ / "job.pcr.refused"));
    } else {
      EXPECT_EQ(su::iErr_fmt, 100);
      EXPECT_EQ(slurp(pcr), original);
      EXPECT_EQ(slurp(dir_ / "job.pcr.refused"), joined(expected));
      const std::string m = messages();
      EXPECT_NE(m.find("would be refused when read again"), std::string::npos) << m;
      EXPECT_NE(m.find(r.refusal), std::string::npos) << m;
      EXPECT_NE(m.find("It is written to job.pcr.refused beside it; job.pcr keeps its former content"), std::string::npos)
          << m;
      fs::remove(dir_ / "job.pcr.refused");
    }
    crystlib::units::close_unit(1);
  }
}

// The end-of-run rewrite in its two steps: while the new text is read back
// the control file is untouched and no file is made for the check; the next
// console message first waits for the verdict, so that a refusal is told
// before it, and the console routines are the run's own again afterwards.
TEST_F(PcrWrite, TheReadBackEndsBeforeTheNextConsoleMessage) {
  const std::string original = slurp(fs::path(EXAMPLES_DIR) / "al2o3_neutron" / "al2o3.pcr");
  using row = model_change;
  const row rows[] = {
      {"the model as read", [] {}, ""},
      {"a negative scale factor", [] { tp::PAR(1, 1, 1) = -1.0f; }, "The scale factor -1.000000E+00 must lie"},
  };
  const int status_before = ti::end_status;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ti::end_status = 0;
    const fs::path pcr = put("job.pcr", original);
    ASSERT_EQ(read(pcr, true), 0) << messages();
    tp::NXT = 1;
    tp::T_CHI2 = tp::T_CHI2_ini = 1.0f;
    r.change();
    const std::vector<std::string> expected = text();
    const fs::path log = dir_ / "console.log";
    ti::LOGFIL = 6;
    ASSERT_EQ(crystlib::units::redirect_standard(6, log.string()), 0);
    int iscale = 100, idif = 100;
    rp::start_pcr_end_of_run(iscale, idif);
    EXPECT_EQ(slurp(pcr), original);
    EXPECT_FALSE(fs::exists(dir_ / "job.pcr.refused"));
    ti::mess_cons(" The next message");
    EXPECT_EQ(ti::messages.mess_cons, &ti::mess_cons_console);
    const int status = rp::finish_pcr_end_of_run();
    crystlib::units::redirect_standard(6, "");
    const std::string console = slurp(log);
    const std::size_t next = console.find("The next message");
    ASSERT_NE(next, std::string::npos) << console;
    if (r.refusal.empty()) {
      EXPECT_EQ(status, 0) << console;
      EXPECT_EQ(ti::end_status, 0);
      EXPECT_EQ(slurp(pcr), joined(expected));
      EXPECT_FALSE(fs::exists(dir_ / "job.pcr.refused"));
      EXPECT_EQ(console.find("Error"), std::string::npos) << console;
    } else {
      EXPECT_EQ(status, 100);
      EXPECT_EQ(ti::end_status, 1);
      EXPECT_EQ(slurp(pcr), original);
      EXPECT_EQ(slurp(dir_ / "job.pcr.refused"), joined(expected));
      for (const std::string& line : {std::string("Error writing the control file with the current parameters:"),
                                      std::string("would be refused when read again"), r.refusal})
        EXPECT_LT(console.find(line), next) << console;
      fs::remove(dir_ / "job.pcr.refused");
    }
    crystlib::units::close_unit(1);
  }
  ti::end_status = status_before;
}

// The end-of-run rewrite settled with the run's other outputs (the verdict
// waited for while they go to disk): the other outputs are in place either
// way; the control file is replaced when its new text reads back and keeps
// its content when refused, the text then in its ".refused" file and the
// refusal told; no temporary is left. Outside a batch the rewrite ends as
// without settling.
TEST_F(PcrWrite, TheRewriteSettledWithTheOtherOutputsKeepsEveryOutcome) {
  const std::string original = slurp(fs::path(EXAMPLES_DIR) / "al2o3_neutron" / "al2o3.pcr");
  struct row {
    const char* what;
    bool refuse;
    bool in_batch;
  };
  const row rows[] = {
      {"read back, in a batch", false, true},
      {"refused, in a batch", true, true},
      {"read back, no batch", false, false},
      {"refused, no batch", true, false},
  };
  const int status_before = ti::end_status;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ti::end_status = 0;
    const fs::path pcr = put("job.pcr", original);
    const fs::path other = put("job.prf", "old\n");
    ASSERT_EQ(read(pcr, true), 0) << messages();
    tp::NXT = 1;
    tp::T_CHI2 = tp::T_CHI2_ini = 1.0f;
    if (r.refuse) tp::PAR(1, 1, 1) = -1.0f;
    const std::vector<std::string> expected = text();
    int status = 0;
    {
      std::optional<crystlib::units::replacement_batch> batch;
      if (r.in_batch) batch.emplace();
      ASSERT_EQ(crystlib::units::write_file_replacing(other.string(), std::vector<std::string>{"new"}), 0);
      int iscale = 100, idif = 100;
      rp::start_pcr_end_of_run(iscale, idif);
      status = rp::finish_pcr_end_of_run(true);
      EXPECT_EQ(slurp(other), "new\n");
      EXPECT_EQ(crystlib::units::finish_replacements(), 0);
    }
    EXPECT_EQ(slurp(other), "new\n");
    if (r.refuse) {
      EXPECT_EQ(status, 100);
      EXPECT_EQ(ti::end_status, 1);
      EXPECT_EQ(slurp(pcr), original);
      EXPECT_EQ(slurp(dir_ / "job.pcr.refused"), joined(expected));
      EXPECT_NE(messages().find("would be refused when read again"), std::string::npos) << messages();
    } else {
      EXPECT_EQ(status, 0) << messages();
      EXPECT_EQ(ti::end_status, 0);
      EXPECT_EQ(slurp(pcr), joined(expected));
      EXPECT_FALSE(fs::exists(dir_ / "job.pcr.refused"));
    }
    for (const auto& e : fs::directory_iterator(dir_))
      EXPECT_NE(e.path().filename().string()[0], '.') << e.path();  // no temporary left
    fs::remove(dir_ / "job.pcr.refused");
    crystlib::units::close_unit(1);
  }
  ti::end_status = status_before;
}

// A link left under the name the new text is checked by (planted, or from
// an older run) is never written through: the file it names keeps its
// content whether the new text reads back or is refused, and a refused text
// is kept in a file of its own.
TEST_F(PcrWrite, TheCheckedTextIsNeverWrittenThroughALink) {
  const std::string original = slurp(fs::path(EXAMPLES_DIR) / "al2o3_neutron" / "al2o3.pcr");
  const fs::path refused = dir_ / "job.pcr.refused";
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "refused" : "read back");
    const fs::path pcr = put("job.pcr", original);
    const fs::path other = put("other.txt", "kept\n");
    fs::remove(refused);
    fs::create_symlink(other, refused);
    ASSERT_EQ(read(pcr, true), 0) << messages();
    tp::NXT = 1;
    if (refuse) tp::XL(1, 1) = 5000.0f;
    const std::vector<std::string> expected = text();
    int iscale = 100, idif = 100;
    rp::write_pcr(iscale, idif);
    EXPECT_EQ(slurp(other), "kept\n");
    if (refuse) {
      EXPECT_EQ(slurp(pcr), original);
      EXPECT_FALSE(fs::is_symlink(refused));
      EXPECT_EQ(slurp(refused), joined(expected));
    } else {
      EXPECT_EQ(slurp(pcr), joined(expected));
      EXPECT_FALSE(fs::exists(fs::symlink_status(refused)));
    }
    fs::remove(refused);
    crystlib::units::close_unit(1);
  }
}

// A refused text whose file cannot be made (the name with ".refused" is
// longer than a file name may be): the control file keeps its content and
// the failure says that the text was not kept, rather than naming a file
// that is not there.
TEST_F(PcrWrite, ARefusedTextThatCannotBeKeptIsSaidSo) {
  const std::string original = slurp(fs::path(EXAMPLES_DIR) / "al2o3_neutron" / "al2o3.pcr");
  const std::string name = std::string(245, 'j') + ".pcr";  // 249 bytes; 257 with ".refused"
  const fs::path pcr = put(name, original);
  ASSERT_EQ(read(pcr, true), 0) << messages();
  tp::NXT = 1;
  tp::XL(1, 1) = 5000.0f;
  int iscale = 100, idif = 100;
  rp::write_pcr(iscale, idif);
  EXPECT_EQ(su::iErr_fmt, 100);
  EXPECT_EQ(slurp(pcr), original);
  const std::string m = messages();
  EXPECT_NE(m.find("would be refused when read again"), std::string::npos) << m;
  EXPECT_NE(m.find("It could not be kept beside it as "), std::string::npos) << m;
  EXPECT_EQ(m.find("It is written to"), std::string::npos) << m;
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir_))
    if (e.path().filename().string().find(std::string(245, 'j')) != std::string::npos) ++entries;
  EXPECT_EQ(entries, 1);
  crystlib::units::close_unit(1);
}

// A control file in a directory that is not writable: the write is
// reported and the old file stays as it was.
TEST_F(PcrWrite, WriteIntoALockedDirectoryLeavesTheOldFile) {
  const std::string original = slurp(data_dir("pcr") / "xray_cw_single.pcr");
  int iscale = 100, idif = 100;
  {
    const fs::path sub = dir_ / "locked";
    fs::create_directories(sub);
    const fs::path pcr = sub / "job.pcr";
    std::ofstream(pcr, std::ios::binary) << original;
    ASSERT_EQ(read(pcr, true), 0) << messages();
    fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() == 0) {
      fs::permissions(sub, fs::perms::owner_all);
      GTEST_SKIP() << "the superuser writes into any directory";
    }
    tp::T_CHI2 = 1.0f;
    const fs::path log = dir_ / "console.log";
    ASSERT_EQ(crystlib::units::redirect_standard(6, log.string()), 0);
    EXPECT_EQ(rp::write_pcr_end_of_run(iscale, idif), 100);
    crystlib::units::redirect_standard(6, "");
    fs::permissions(sub, fs::perms::owner_all);
    EXPECT_EQ(slurp(pcr), original);
    EXPECT_NE(slurp(log).find("Error opening file: "), std::string::npos) << slurp(log);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(sub)) ++entries;
    EXPECT_EQ(entries, 1);
  }
}

// Two runs end and rewrite their control files, compared with the golden
// rewritten files: the codewords held decoded during the run are written as
// codewords again, the refined values replace the read ones and the header
// records the final chi-square. The first run improves its chi-square and
// rewrites the single-pattern file in place; the second ends above 1.2 times
// its initial chi-square and writes the ".new" file with Pcr 2.
TEST_F(PcrWrite, RewrittenFilesOfTwoRunsMatchTheGoldenFiles) {
  struct run_case {
    const char* source;
    const char* golden;
    float chi2_final;
    std::function<void()> refine;
    const char* written;
  };
  const std::vector<run_case> runs = {
      {"xray_cw_single.pcr", "xray_cw_refined.pcr", 2.875f,
       [] {
         tp::GLB(1, 1) = -0.014563f;    // zero shift
         tp::GLB(13, 1) = 118.77734f;   // background coefficients
         tp::GLB(14, 1) = -1.1046875f;
       },
       "job.pcr"},
      {"four_patterns_multi.pcr", "four_patterns_refined.new", 20.0f,
       [] {
         tp::GLB(10, 1) = 0.47125f;     // microabsorption P0
         tp::GLB(213, 1) = 0.53125f;    // first background profile
         tp::GLB(13, 1) = 101.5f;
         tp::GLB(14, 1) = 2.25f;
       },
       "job.new"},
  };
  for (const run_case& r : runs) {
    SCOPED_TRACE(r.golden);
    const std::string original = slurp(data_dir("pcr") / r.source);
    const fs::path pcr = put("job.pcr", original);
    fs::remove(dir_ / "job.new");
    ASSERT_EQ(read(pcr, true), 0) << messages();
    engine::tessival_codes::mod_codes();
    ASSERT_EQ(su::iErr_fmt, 0) << messages();
    ASSERT_TRUE(tp::code_splitted);
    r.refine();
    tp::T_CHI2 = r.chi2_final;
    const fs::path log = dir_ / "console.log";
    ASSERT_EQ(crystlib::units::redirect_standard(6, log.string()), 0);
    int iscale = 100, idif = 100;
    const int status = rp::write_pcr_end_of_run(iscale, idif);
    crystlib::units::redirect_standard(6, "");
    ASSERT_EQ(status, 0) << messages();
    EXPECT_FALSE(tp::code_splitted);
    const std::string got = slurp(dir_ / r.written);
    EXPECT_EQ(got, slurp(data_dir("pcr_write") / r.golden));
    if (const char* out = std::getenv("PCR_WRITE_GOLDEN_DIR")) std::ofstream(fs::path(out) / r.golden) << got;
    if (std::string(r.written) == "job.new") {
      EXPECT_EQ(slurp(pcr), original);
    }
  }
}

// The lines of a phase block that the corpus does not hold: anisotropic
// shift, size and strain models, a soft angle constraint with a sigma of
// three decimals, Pr values of two decimals, a propagation vector used with
// its opposite. Each case changes the two-phase job after reading, writes
// it, and reads it back: the values set are read back, and a second writing
// gives the same text and the same model.
TEST_F(PcrWrite, PhaseLinesReadBackTheValuesWritten) {
  struct phase_case {
    const char* what;
    std::function<void()> set;
    std::vector<int> slots;  // profile slots of phase 1, pattern 1, given values
  };
  // Values of four decimals, which every field of these lines carries.
  auto value = [](int s) { return 0.5f + static_cast<float>(s) / 16.0f; };
  const std::vector<phase_case> cases = {
      {"shift axis", [] { tp::IMORE(1) = 1; tp::JSOL(1) = 1; tp::ISHIF(1) = 1; tp::PSH(1, 1) = 0.5f; }, {38, 39, 40}},
      {"selective shifts", [] { tp::IMORE(1) = 1; tp::JSOL(1) = 1; tp::ISHIF(1) = -3; tp::SHFT(2, 3, 1) = 4; }, {64, 65, 66}},
      {"shift coefficients of the triclinic class", [] { tp::IMORE(1) = 1; tp::JSOL(1) = 1; tp::ISHIF(1) = 101; },
       {64, 65, 66, 67, 68, 69, 70, 74, 75, 79, 80, 84}},
      {"shift coefficients of 2/m with c unique", [] { tp::IMORE(1) = 1; tp::JSOL(1) = 1; tp::ISHIF(1) = -102; }, {64, 67, 70, 78}},
      {"shift coefficients of m3m", [] { tp::IMORE(1) = 1; tp::JSOL(1) = 1; tp::ISHIF(1) = 114; }, {64, 70, 71}},
      {"platelet vector", [] { tp::ISI(1) = -1; tp::PSZ(1, 3) = 1.0f; }, {}},
      {"selective size", [] { tp::ISI(1) = -3; tp::cod_hkl(1, 2, 1) = 1; tp::SIZT(4, 3, 1) = 2; }, {51, 52, 53}},
      {"spherical-harmonic size 15", [] { tp::ISI(1) = 15; }, {51, 52, 53, 54, 55, 56, 57, 58, 59}},
      {"spherical-harmonic size 17", [] { tp::ISI(1) = 17; }, {51, 52, 53, 54, 55}},
      {"spherical-harmonic size 21", [] { tp::ISI(1) = 21; }, {51, 56, 57, 58}},
      {"generalised size", [] { tp::ISI(1) = 30; }, {51, 52, 53, 54, 55, 56}},
      {"axial strain vector", [] { tp::ISMO(1) = 7; tp::PST(1, 1) = 1.0f; }, {33}},
      {"five additional strain parameters", [] { tp::ISMO(1) = 9; }, {21, 22, 23, 24, 25, 33}},
      {"twelve general strain parameters", [] { tp::ISTR(1) = 1; }, {21, 26, 27, 32, 33}},
      {"quartic strain of the triclinic class", [] { tp::ISTR(1) = 1; tp::ISMO(1) = 1; },
       {18, 22, 23, 27, 28, 32, 33}},
      {"quartic strain 2 with six-decimal codewords", [] { tp::ISTR(1) = 1; tp::ISMO(1) = 2; }, {18, 22, 23, 26}},
      {"quartic strain with generalised size", [] { tp::ISTR(1) = -1; tp::ISMO(1) = 3; }, {18, 23, 51, 56}},
      {"harmonic strain 1", [] { tp::ISTR(1) = 4; tp::ISMO(1) = 1; }, {18, 22, 23, 27}},
      {"harmonic strain 5", [] { tp::ISTR(1) = 4; tp::ISMO(1) = 5; }, {18, 21, 22, 25}},
      {"harmonic strain 13", [] { tp::ISTR(1) = 4; tp::ISMO(1) = 13; }, {18, 22}},
      {"generalised size and additional strain", [] { tp::ISTR(1) = 3; }, {21, 32, 51, 56, 33}},
      {"size model 2 of Str 2", [] { tp::ISTR(1) = 2; }, {51, 56}},
      {"soft angle constraint with a sigma of three decimals",
       [] {
         tp::NANGC(1) = 1;
         tp::CATOA(1, 1, 1) = "Si";
         tp::CATOA(2, 1, 1) = "C";
         tp::CATOA(3, 1, 1) = "Si";
         tp::ISYMCA(1, 1, 1) = 1;
         tp::ISYMCA(2, 1, 1) = 2;
         tp::TRANSLA(4, 1, 1) = 0.5f;
         tp::ANGL(1, 1) = 109.47f;
         tp::SCANG(1, 1) = 0.125f;
       },
       {}},
      {"soft distance constraint", [] {
         tp::NDIC(1) = 1;
         tp::CATOD(1, 1, 1) = "Si";
         tp::CATOD(2, 1, 1) = "C";
         tp::ISYMC(1, 1) = -2;
         tp::DIO(1, 1) = 1.888f;
         tp::SDIO(1, 1) = 0.002f;
       },
       {}},
      {"Pr values of two decimals", [] { tp::PREF(1, 1, 1, 1) = 0.25f; }, {}},
      {"propagation vectors with their opposites", [] {
         tp::GENK(2) = "Y";
         tp::NVK(2) = 2;
         tp::PVK(2, 1, 3) = 0.5f;
         tp::PVK(2, 2, 3) = -0.5f;
       },
       {}},
      {"a further parameter", [] {
         tp::IFURT(1) = 1;
         tp::NAMEF(1, 1) = "T11";
       },
       {98}},
      {"special reflections", [] { tp::Nref_sp(1, 1) = 1; tp::IMORE(1) = 1; }, {}},
      {"bond-valence lines", [] {
         tp::IMORE(1) = 1;
         tp::JDIST(1) = 3;
         tp::dis_max(1) = 3.2f;
         tp::ang_max(1) = 2.5f;
         tp::bvs(1) = "BVS";
         tp::N_cations(1) = 1;
         tp::N_anions(1) = 1;
         tp::cations(1, 1) = "SI+4";
         tp::anions(1, 1) = "C-4";
         tp::tolerance(1) = 20.0f;
       },
       {}},
      {"bond-valence distances without a request", [] {
         tp::IMORE(1) = 1;
         tp::JDIST(1) = 4;
         tp::dis_max(1) = 3.0f;
         tp::bvs(1).clear();
       },
       {}},
      {"a cell transformation", [] {
         tp::IMORE(1) = 1;
         tp::JDIST(1) = -2;
         tp::Rot_cell(1, 1, 2) = 1.0f;
         tp::T_cell(1, 3) = 0.5f;
       },
       {}},
  };
  for (const phase_case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(read(put("p.pcr", slurp(data_dir("pcr") / "sic_zn_example.pcr"))), 0) << messages();
    c.set();
    for (int s : c.slots) {
      tp::PAR(1, s, 1) = value(s);
      tp::APAR(1, s, 1) = 10.0f * static_cast<float>(s) + 1.0f;
    }
    if (tp::Nref_sp(1, 1) > 0) {
      tp::hkl_sp.allocate(4, 84, tp::NPHT, tp::NPATT);
      tp::hkl_sp(1, 1, 1, 1) = 1;
      tp::hkl_sp(3, 1, 1, 1) = 3;
      tp::PAR(1, 100, 1) = 0.125f;
    }
    const auto first = text();
    ASSERT_FALSE(first.empty());
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
    ASSERT_EQ(read(put("a/p.pcr", joined(first))), 0) << messages() << joined(first);
    for (int s : c.slots) {
      EXPECT_EQ(tp::PAR(1, s, 1), value(s)) << "slot " << s << "\n" << joined(first);
      EXPECT_EQ(tp::APAR(1, s, 1), 10.0f * static_cast<float>(s) + 1.0f) << "slot " << s;
    }
    const mc::snapshot a = mc::take();
    const auto second = text();
    EXPECT_TRUE(second == first) << joined(second);
    ASSERT_EQ(read(put("b/p.pcr", joined(second))), 0) << messages();
    const auto diff = mc::differences(a, mc::take());
    EXPECT_TRUE(diff.empty()) << joined(diff) << joined(second);
  }
}

// Rules of the phase block that change what is written: a refined domain
// population rewrites its MAGDOM line after the ":" and leaves the others
// as read; the last domain fraction is what the others leave; rigid-body
// angles held in radians during a run are written in degrees, as read; a
// profile-matching phase written in the multi-pattern form takes Irf 2.
TEST_F(PcrWrite, PhaseBlockRulesOfTheWriter) {
  {
    SCOPED_TRACE("MAGDOM");
    ASSERT_EQ(read(put("m.pcr", slurp(data_dir("pcr") / "atom_kinds_single.pcr"))), 0) << messages();
    const int set = tp::MagDom_set(2);
    ASSERT_GT(set, 0);
    tp::MagDom(set).pop(1, 1) = 0.55f;
    const std::string out = joined(text());
    EXPECT_NE(out.find("\nMAGDOM -u,-v,-w,0.0 :   0.55000    0.00\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nMAGDOM u,v,w,0.5 : 0.3 0.7 11.0 0.0\n"), std::string::npos) << out;
    ASSERT_EQ(read(put("m2.pcr", out)), 0) << messages();
    EXPECT_EQ(tp::MagDom(set).pop(1, 1), 0.55f);
  }
  {
    SCOPED_TRACE("domain fractions");
    ASSERT_EQ(read(put("d.pcr", slurp(data_dir("pcr") / "profile_models_single.pcr"))), 0) << messages();
    ASSERT_EQ(tp::N_domains(8), 7);
    tp::PAR(8, 2, 1) = 0.05f;
    const auto out = text();
    ASSERT_EQ(read(put("d2.pcr", joined(out))), 0) << messages();
    EXPECT_FLOAT_EQ(tp::PAR(8, 2, 1), 0.05f);
    EXPECT_FLOAT_EQ(tp::PAR(8, 21, 1), 0.45f) << joined(out);
  }
  {
    SCOPED_TRACE("rigid-body angles");
    ASSERT_EQ(read(put("r.pcr", slurp(data_dir("pcr") / "atom_kinds_single.pcr"))), 0) << messages();
    const mc::snapshot degrees = mc::take();
    // As the first listing of a run leaves them.
    constexpr float rad = 0.017453292519943295f;
    for (int a = 1; a <= tp::NATOM(1); ++a) {
      if (tp::IKV(a) <= 0) continue;
      const int kind = tp::IMAGR(a);
      if (kind == 0 || kind == 3) {
        tp::XL(a, 10) *= rad;
        tp::XL(a, 11) *= rad;
      } else if (kind == 2) {
        tp::XL(a, 10) *= rad;
      }
      if (rp::is_first(tp::ATEXT(a))) {
        tp::XL(a, 7) *= rad;
        tp::XL(a, 8) *= rad;
        tp::XL(a, 15) *= rad;
      }
    }
    rp::rigid_angles_in_radians = true;
    const auto out = text();
    EXPECT_FALSE(rp::rigid_angles_in_radians);
    ASSERT_EQ(read(put("r2.pcr", joined(out))), 0) << messages();
    const auto diff = mc::differences(degrees, mc::take());
    EXPECT_TRUE(diff.empty()) << joined(diff) << joined(out);
  }
  {
    SCOPED_TRACE("layered phase");
    ASSERT_EQ(read(put("l.pcr", slurp(data_dir("pcr") / "sic_zn_example.pcr"))), 0) << messages();
    tp::N_CMD(1) = 1;
    tp::CMD_TEXT(1, 1) = "LAYER_C 2";
    tp::LAYERT(1) = 3;
    tp::LAY_subcell(1) = 2;
    const auto out = text();
    // z of C at 0.25 stands in the file in angstrom: 0.25 c.
    EXPECT_NE(joined(out).find("C    C       0.25000  0.25000  1.09000"), std::string::npos) << joined(out);
    ASSERT_EQ(read(put("l2.pcr", joined(out))), 0) << messages();
    EXPECT_EQ(tp::LAYERT(1), 3);
    EXPECT_NEAR(tp::XL(2, 3), 0.25f, 1.0e-6f);
  }
  {
    SCOPED_TRACE("profile matching in the multi-pattern form");
    ASSERT_EQ(read(put("p.pcr", slurp(data_dir("pcr") / "sic_zn_example.pcr"))), 0) << messages();
    tp::S_format = false;
    tp::JBT(2) = -2;
    tp::IRF(2, 1) = 0;
    const auto out = text();
    EXPECT_EQ(tp::IRF(2, 1), 2);
    ASSERT_EQ(read(put("p2.pcr", joined(out))), 0) << messages() << joined(out);
    EXPECT_EQ(tp::IRF(2, 1), 2);
    EXPECT_EQ(tp::JBT(2), -2);
    EXPECT_FALSE(tp::S_format);
  }
}

// The step and boundary condition of a limit line serve only a search, but a
// least-squares or Monte Carlo run that rewrites the file keeps them for the
// next search.
TEST_F(PcrWrite, LimitStepsAndBoundaryConditionsOutliveARunThatIsNoSearch) {
  std::string t = slurp(data_dir("pcr") / "montecarlo_single.pcr");
  const std::string line = "      0.0000   0  X_O1_ph1";
  const auto at = t.find(line);
  ASSERT_NE(at, std::string::npos);
  t.replace(at, line.size(), "      0.0500   1  X_O1_ph1");
  read_write_read(t, [] {
    EXPECT_FLOAT_EQ(tp::steppar(1), 0.05f);
    EXPECT_EQ(tp::bound_cond(1), 1);
    EXPECT_FLOAT_EQ(tp::steppar(2), 0.0f);
  });
  EXPECT_NE(joined(text()).find("   3      0.1000      0.4000      0.0500   1  X_O1_ph1 "), std::string::npos)
      << joined(text());
}
