// The library's pattern readers against the engine's: every fixture of
// tests/data/diffpatt/cases.tsv that the library reads, of an instrument code
// the engine also reads, goes through engine::read_intens in a minimal job and
// through read_pattern_one; point count, x, y and variance agree point for
// point, except where the library's layout makes a difference on purpose,
// listed with its reason in the table below.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "crystlib/otl_diffpatt.h"
#include "test_patterns_support.h"

namespace {

using namespace patterns_test;
namespace dp = crystlib::diffraction_patterns_mod;

const std::string data_dir = std::string(TEST_DATA_DIR) + "/diffpatt";

// The engine's instrument code of a mode keyword.
int engine_code(const std::string& mode) {
  static const std::map<std::string, int> codes = {
      {"", 0},          {"DEFAULT", 0},      {"OLDTA", 1},         {"MDET", 3},  {"ALTSIG", 4},
      {"HDRMON", 5},    {"HRES", 6},         {"CSIG", 8},          {"SOCABIM", 9}, {"socabim", 9},
      {"XYSIGMA", 10},  {"xysigma", 10},     {"TIMEVARIABLE", 11}, {"GSAS", 12}, {"PANALYTICAL", 13}};
  auto it = codes.find(mode);
  return it == codes.end() ? -1 : it->second;
}

// Fixtures the two readers read differently on purpose: the reason.
const std::map<std::string, std::string> differences = {
    {"xys_zeros.dat", "XY-sigma: the library floors y at 1.0E-6 and ends at 0 0 0 from the 11th point on"},
    {"xys_mixed.dat", "XY-sigma: the library takes the first line of numbers as data (no six-line heading)"},
    {"xys_two.dat", "XY-sigma: the library takes the first line of numbers as data (no six-line heading)"},
    {"xys_three.dat", "XY-sigma: the library takes the first line of numbers as data (no six-line heading)"},
    {"xys_inter_small.dat", "XY-sigma: a resampling step too fine for the arrays keeps the points read"},
    {"timevar.dat", "variable time: the library's variance is the normalised count"},
    {"code3.dat", "code 3: the library's multi-detector header layout"},
    {"code8_nosig.dat", "code 8: the standard deviations are optional in the library"},
    {"code8_cut.dat", "code 8: the library keeps counts without standard deviations"},
};

std::vector<std::string> split(const std::string& s, char c) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, c)) out.push_back(cur);
  return out;
}

std::string slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(DiffPattAgreement, LibraryAndEngineReadTheSamePoints) {
  std::ifstream in(data_dir + "/cases.tsv");
  ASSERT_TRUE(in);
  std::string line;
  int compared = 0;
  while (std::getline(in, line)) {
    auto f = split(line, '\t');
    if (f.size() < 8 || !f[7].empty()) continue;  // only files the library reads
    const int code = engine_code(f[1]);
    if (code < 0) continue;
    SCOPED_TRACE(f[0]);
    const auto dot = f[0].rfind('.');
    const std::string ext = f[0].substr(dot);
    pattern_scratch s("diffpatt_" + f[0]);
    const auto r = read_text(slurp(data_dir + "/" + f[0]), code, ext);
    dp::diffraction_pattern pat;
    dp::read_pattern_one("pat" + ext, pat, f[1].empty() ? "DEFAULT" : f[1]);
    ASSERT_FALSE(dp::err_diffpatt) << dp::err_diffpatt_mess;
    bool same = r.stop.empty() && tp::NPTS(1) == pat.npts;
    for (int i = 1; same && i <= pat.npts; ++i) {
      auto near = [](float a, float b) { return std::abs(a - b) <= 1e-5f * std::max(1.0f, std::abs(a)); };
      same = near(tp::TXV(i, 1), pat.x(i)) && near(tp::Y(i, 1), pat.y(i)) && near(tp::VAR(i, 1), pat.sigma(i));
    }
    const bool expected_same = differences.find(f[0]) == differences.end();
    EXPECT_EQ(same, expected_same) << (r.stop.empty() ? "" : "engine: " + r.stop) << " engine npts "
                                   << tp::NPTS(1) << ", library npts " << pat.npts;
    ++compared;
  }
  EXPECT_GT(compared, 20);
}
