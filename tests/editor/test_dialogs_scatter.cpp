// The user scattering sets on the script backend: analytical sets of every
// row layout and tabulated form factors written by the dialog, saved and
// read back by the engine's reader; the refusals of both presentations at
// once, a seventeenth set, a sixtieth point and a row of no known layout.
#include "dialogs_support.h"
#include "editor/scrivel_patterns.h"
#include "engine/afpd_par.h"

namespace {

using namespace dialogs_test;
namespace sp = scrivel::scrivel_patterns;

struct Scatter : Dialogs {
  // The scattering-set dialog of pattern p with the answers, closed with `last`.
  static void run(int p, std::vector<std::string> answers, const std::string& last = "ok") {
    answers.insert(answers.begin(), "button 1129");
    if (!last.empty()) answers.push_back(last);
    in_pattern(p, answers);
  }
  static std::string cell(int grid, int c, int r, const std::string& v) {
    return "cell 122 " + std::to_string(grid) + " " + std::to_string(c) + " " + std::to_string(r) + " " + v;
  }
};


TEST_F(Scatter, AnalyticalSetsOfEveryLayoutSavedAndReadBack) {
  ASSERT_TRUE(open_copy(four_file));
  ASSERT_EQ(tp::NSCAT(1), 1);
  // Row 1 (shown with its twelve cells) stays; row 2 Df', Df'' alone; row 3
  // a magnetic form factor of seven coefficients; row 4 a scattering length.
  std::vector<std::string> a = {"answer 122 1186 4", cell(1193, 1, 2, "Fe"), cell(1193, 2, 2, "0.5"),
                                cell(1193, 3, 2, "1.25"), cell(1193, 1, 3, "MN2"), cell(1193, 2, 3, "0.1"),
                                cell(1193, 3, 3, "0.2")};
  const float mag[7] = {0.4220f, 17.684f, 0.5948f, 6.005f, 0.0043f, -0.609f, -0.0219f};
  for (int k = 0; k < 7; ++k) a.push_back(cell(1193, 4 + k, 3, std::to_string(mag[k])));
  a[0] = "answer 122 1186 3";
  run(1, a);
  EXPECT_EQ(shown(122, 1188).text, "1");
  // A scattering length alone, in the neutron pattern 4.
  run(4, {"answer 122 1189 1", "answer 122 1186 1", cell(1193, 1, 1, "Ni"), cell(1193, 2, 1, "1.03")});
  EXPECT_EQ(tp::NSCAT(4), 1);
  EXPECT_EQ(tp::ITY(1, 4), 0);
  EXPECT_EQ(tp::NSCAT(1), 3);
  EXPECT_EQ(tp::ITY(2, 1), 2);
  EXPECT_EQ(tp::ITY(3, 1), 1);
  save_and_reread();
  ASSERT_EQ(tp::NSCAT(1), 3);
  ASSERT_EQ(tp::NSCAT(4), 1);
  EXPECT_EQ(tp::NAM(1, 4), "Ni");
  EXPECT_FLOAT_EQ(tp::DFP(1, 4), 1.03f);
  EXPECT_EQ(tp::NAM(1, 1), "o-2");
  EXPECT_FLOAT_EQ(tp::AC(9, 1, 1), 0.24206f);
  EXPECT_EQ(tp::NAM(2, 1), "Fe");
  EXPECT_EQ(tp::ITY(2, 1), 2);
  EXPECT_FLOAT_EQ(tp::DFPP(2, 1), 1.25f);
  EXPECT_EQ(tp::ITY(3, 1), 1);
  for (int k = 0; k < 7; ++k) EXPECT_FLOAT_EQ(tp::AC(k + 1, 3, 1), mag[k]) << k;
  EXPECT_FLOAT_EQ(tp::DFP(3, 1), 0.1f);
  // Opened again and closed with OK: the same file.
  const std::string before = saved_text();
  run(1, {});
  EXPECT_EQ(saved_text(), before);
  // A row with a symbol and Df'' but no Df': one filled cell, refused; the
  // set keeps its values.
  run(1, {"cell 122 1193 2 2 x", "ok", "ok"}, "");
  EXPECT_TRUE(logged("\"Format is incompatible\""));
  EXPECT_FLOAT_EQ(tp::DFP(2, 1), 0.5f);
}

TEST_F(Scatter, TabulatedSetsSavedAndReadBack) {
  ASSERT_TRUE(open_copy(four_file));
  ASSERT_EQ(tp::NSCAT(4), 0);
  ASSERT_EQ(tp::JOBTYP(4), 1);  // neutron: tables are magnetic form factors
  std::vector<std::string> a = {"answer 122 1192 1", "answer 122 1297 2", cell(1194, 1, 1, "MN3"), cell(1194, 2, 1, "0.1"),
                                cell(1194, 3, 1, "0.0")};
  for (int k = 1; k <= 59; ++k) {
    a.push_back(cell(1194, 4, k, std::to_string(0.01 * (k - 1))));
    a.push_back(cell(1194, 5, k, std::to_string(1.0 - 0.015 * (k - 1))));
  }
  // An empty row, then the second set of three points, ending at the last filled row.
  a.insert(a.end(), {cell(1194, 1, 61, "FE2"), cell(1194, 2, 61, "0.2"), cell(1194, 3, 61, "0.3")});
  for (int k = 0; k < 3; ++k) {
    a.push_back(cell(1194, 4, 61 + k, std::to_string(0.1 * k)));
    a.push_back(cell(1194, 5, 61 + k, std::to_string(0.9 - 0.2 * k)));
  }
  run(4, a);
  EXPECT_EQ(tp::NSCAT(4), -2);
  EXPECT_EQ(tp::NPSC(1, 4), 59);
  EXPECT_EQ(tp::NPSC(2, 4), 3);
  save_and_reread();
  ASSERT_EQ(tp::NSCAT(4), -2);
  EXPECT_EQ(tp::NPSC(1, 4), 59);
  EXPECT_EQ(tp::NPSC(2, 4), 3);
  EXPECT_EQ(tp::ITY(1, 4), 1);
  EXPECT_EQ(tp::NAM(2, 4), "FE2");
  EXPECT_FLOAT_EQ(tp::DFPP(2, 4), 0.3f);
  EXPECT_FLOAT_EQ(tp::STAR(59, 1, 4), 0.58f);
  EXPECT_FLOAT_EQ(tp::AC(59, 1, 4), 1.0f - 0.015f * 58);
  EXPECT_FLOAT_EQ(tp::STAR(3, 2, 4), 0.2f);
  EXPECT_FLOAT_EQ(tp::AC(3, 2, 4), 0.5f);
  // Shown again: the second set starts after the empty row; OK keeps the file.
  const std::string before = saved_text();
  run(4, {});
  EXPECT_EQ(saved_text(), before);
  // A sixtieth point: refused, the dialog stays open.
  run(4, {cell(1194, 4, 60, "0.59"), cell(1194, 5, 60, "0.1"), "ok", "ok"}, "cancel");
  EXPECT_TRUE(logged("holds at most 59 points"));
  EXPECT_EQ(tp::NPSC(1, 4), 59);
}

TEST_F(Scatter, RefusalsOfBothPresentationsAndOfASeventeenthSet) {
  ASSERT_TRUE(open_copy(four_file));
  const std::string before = saved_text();
  // Pattern 1 holds a form factor with coefficients: a table beside it is refused.
  run(1, {"answer 122 1192 1", "answer 122 1297 1", cell(1194, 1, 1, "C"), cell(1194, 2, 1, "0"), cell(1194, 3, 1, "0"),
          cell(1194, 4, 1, "0"), cell(1194, 5, 1, "6"), "ok", "ok"},
      "cancel");
  EXPECT_TRUE(logged("cannot be given together"));
  EXPECT_EQ(tp::NSCAT(1), 1);
  // Seventeen sets: refused.
  run(1, {"answer 122 1186 17", "ok", "ok"}, "cancel");
  EXPECT_TRUE(logged("At most 16 scattering sets"));
  // A tabulated count without a set: refused.
  script::clear_log();
  run(2, {"answer 122 1192 1", "answer 122 1297 1", "ok", "ok"}, "cancel");
  EXPECT_TRUE(logged("\"Input values are incorrect\""));
  EXPECT_EQ(saved_text(), before);
  // Both counts set to 0: no sets.
  run(1, {"answer 122 1186 0"});
  EXPECT_EQ(tp::NSCAT(1), 0);
}

}  // namespace
