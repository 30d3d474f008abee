// The line-printer point table and character plot of a pattern: the pages of
// the table for several numbers of points, the columns of the plot symbols.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fexpu_lp.h"
#include "test_cycle_model.h"

namespace {

namespace lp = engine::fexpu::lineprinter;
namespace tp = engine::tessival_params;

class LinePrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    cycle_test::ensure_arrays();
    tp::IXUNIT(1) = 0;
    tp::TITLE = "Line printer";
  }
  void TearDown() override { engine::tessival_init::init_val(); }
  static void points(int np) {
    tp::NPTS(1) = np;
    for (int i = 1; i <= np; ++i) {
      tp::TXV(i, 1) = 10.0f + 0.01f * static_cast<float>(i);
      tp::Y(i, 1) = static_cast<float>(i);
      tp::YC(i, 1) = 0.0f;
      tp::VAR(i, 1) = 1.0f;
    }
  }
};

TEST_F(LinePrinter, PagesOfThePointTable) {
  const struct {
    int npts;
    size_t lines;
    int groups_first, groups_second;  // groups on the first and second line of the last page
  } cases[] = {{240, 62, 4, 4}, {241, 62 + 62, 1, 0}, {300, 62 + 62, 1, 1}, {59, 62, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.npts);
    points(c.npts);
    const std::vector<std::string> r = lp::lp_pattern_records(1);
    ASSERT_EQ(r.size(), c.lines);
    const size_t last_first = c.npts % 240 == 0 ? 1 : r.size() - 60;
    EXPECT_EQ(r[last_first].size(), 32u * static_cast<size_t>(c.groups_first));
    EXPECT_EQ(r[last_first + 1].size(), 32u * static_cast<size_t>(c.groups_second));
    EXPECT_EQ(r[last_first - 1].substr(0, 8), "1 2THETA");
  }
  // Points run down the columns: line 1 holds points 1, 61, 121, 181.
  points(240);
  const std::vector<std::string> r = lp::lp_pattern_records(1);
  EXPECT_EQ(r[1], "  10.010      1.      0.      1.  10.610     61.      0.      1.  11.210    121.      0.      1."
                  "  11.810    181.      0.      1.");
  tp::IXUNIT(1) = 2;
  points(241);
  const std::vector<std::string> e = lp::lp_pattern_records(1);
  EXPECT_EQ(e[0].substr(0, 8), "1 Energy");
  EXPECT_EQ(e[r.size() + 1].substr(0, 8), "1 Energy");
  EXPECT_EQ(e[r.size() + 2], "     12.    241.      0.      1.");
}

TEST_F(LinePrinter, SymbolsOfTheCharacterPlot) {
  int s = 0, d = 0;
  points(12);
  const struct {
    float y, yc;
    const char* cols;  // columns 1..5, 59..63 and 118..120 of the plot
  } cases[] = {
      {0.0f, 0.0f, "0-0     *     ."},      // observed and calculated at column 2, difference at 61
      {-10.0f, 0.0f, "0-0     *     ."},     // -10 / 50 truncates to 0: the same columns
      {1.0e6f, 0.0f, ".-      .    0*"},    // beyond the scale: "0+" in 119-120, then the difference over "+"
      {75.0f, 75.0f, ".0-0    *     ."},     // observed equal to calculated: "-" over "+"
      {0.0f, 3000.0f, "0*0     .-    ."}};   // difference -3000 / 50 + 61 = 1, kept at column 2
  for (size_t k = 0; k < 5; ++k) {
    tp::Y(2 + static_cast<int>(k), 1) = cases[k].y;
    tp::YC(2 + static_cast<int>(k), 1) = cases[k].yc;
  }
  const std::vector<std::string> r = lp::lp_plot_records(1, s, d);
  EXPECT_EQ(s, 50);  // a factor of 0 is 50 for the caller too
  EXPECT_EQ(d, 50);
  ASSERT_EQ(r.size(), 4u + 12u);
  EXPECT_EQ(r[0], "1" + std::string(30, ' ') + crystlib::pad("Line printer", 80));
  EXPECT_EQ(r[2].substr(0, 21), "        500      1000");
  EXPECT_EQ(r[3].substr(0, 21), "      -2500     -2000");
  for (size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    const std::string& l = r[5 + k];
    ASSERT_EQ(l.size(), 121u);
    const std::string got = l.substr(1, 5) + " " + l.substr(59, 5) + " " + l.substr(118, 3);
    EXPECT_EQ(got, cases[k].cols);
  }
  // Every tenth point carries its x in columns 114 to 119.
  EXPECT_EQ(r[4].substr(114, 6), " 10.01");
  EXPECT_EQ(r[14].substr(114, 6), " 10.11");
}

}  // namespace
