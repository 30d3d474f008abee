// Each stage of the trial search on line lists of known cells: the stage of
// the true system keeps a trial cell whose quadratic form is the true one
// within D1; and the parameter section of the listing for the NaCl input.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "indexing/morlin/morlin_input.h"
#include "indexing/morlin/morlin_trial.h"
#include "morlin_test_util.h"

namespace {

namespace mo = indexing::morlin;
using morlin_test::run_files;

// The true quadratic forms (h2 k2 l2 hl hk kl) of the fixtures.
std::map<std::string, std::vector<double>> true_forms() {
  std::ifstream in(morlin_test::fixture("morlin_cells.txt"));
  std::map<std::string, std::vector<double>> m;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ss(line);
    std::string name;
    ss >> name;
    std::vector<double> v(18);
    for (double& x : v) ss >> x;
    m[name] = std::vector<double>(v.begin() + 6, v.begin() + 12);
  }
  return m;
}

struct stage_case {
  const char* name;
  int system;
  std::vector<double> words;  // expected leading words of a kept cell
};

// True when some kept cell's leading words equal the expected ones within D1.
bool kept(const std::vector<double>& words) {
  for (int j = 1; j <= mo::cells_left; ++j) {
    bool same = true;
    for (std::size_t w = 0; w < words.size(); ++w)
      if (std::fabs(mo::trial_cells(static_cast<int>(w) + 1, j) - words[w]) > mo::D1) same = false;
    if (same) return true;
  }
  return false;
}

TEST(MorlinStages, TrueSystemKeepsTheTrueCell) {
  auto f = true_forms();
  const auto& nacl = f["nacl"];
  const auto& rut = f["rutile"];
  const auto& zn = f["zinc"];
  const auto& cor = f["corundum"];
  const auto& ara = f["aragonite"];
  const auto& bad = f["baddeleyite"];
  const stage_case cases[] = {
      {"nacl", 1, {nacl[0], nacl[0], nacl[0]}},
      {"rutile", 2, {rut[0], rut[2]}},
      {"zinc", 4, {zn[0], zn[2]}},
      {"corundum", 4, {cor[0], cor[2]}},
      {"aragonite", 3, {ara[0], ara[2], ara[1]}},
      {"baddeleyite", 5, {std::max(bad[0], bad[2]), bad[1], std::min(bad[0], bad[2]), bad[3]}},
  };
  for (const auto& c : cases) {
    auto files = run_files::from_fixture(std::string("morlin_") + c.name + ".dat");
    ASSERT_TRUE(mo::pwinl(files.labels, files.saved)) << c.name;
    mo::system_stage = c.system;
    bool found = false;
    // The monoclinic test runs over several calls: (020)-search, dominant
    // zone, then one base-line set per call.
    for (int call = 0; call < 12 && !found; ++call) {
      mo::treob();
      found = kept(c.words);
      EXPECT_EQ(mo::MRESONE, mo::cells_left);
      if (c.system != 5 || (mo::MONOGAM == 0 && mo::base_set <= 0)) break;
    }
    EXPECT_TRUE(found) << c.name << " kept " << mo::cells_left << " cells, first "
                       << mo::trial_cells(1, 1) << " " << mo::trial_cells(2, 1) << " " << mo::trial_cells(3, 1)
                       << " " << mo::trial_cells(4, 1);
  }
}

TEST(MorlinStages, NaclParameterSection) {
  auto files = run_files::from_fixture("morlin_nacl.dat");
  ASSERT_TRUE(mo::pwinl(files.labels, files.saved));
  const auto lst = files.listing();
  std::ifstream in(morlin_test::fixture("morlin_nacl_parameters.txt"));
  std::vector<std::string> golden;
  for (std::string s; std::getline(in, s);) golden.push_back(s);
  EXPECT_EQ(lst, golden);
  const auto& w2 = mo::window_lines[2].lines();
  std::ifstream in2(morlin_test::fixture("morlin_nacl_window2.txt"));
  std::vector<std::string> golden2;
  for (std::string s; std::getline(in2, s);) golden2.push_back(s);
  EXPECT_EQ(w2, golden2);
  EXPECT_EQ(files.condensed(), golden);
}

}  // namespace
