// The derivative, the smoothing and the Fourier filter of the displayed
// pattern against numpy and scipy (scripts/gen_tqr_calc_fixtures.py), the
// two transforms with the exp(+2 pi i) sign, the spike and the sizes the
// rules need, through the Calculations menu with scripted dialogs.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_main_window.h"
#include "tqr_calc_fixture.h"

namespace calc = tarquil::calc;
namespace fs = std::filesystem;

namespace {

std::map<std::string, std::vector<double>> oracles() { return read_oracles("tqr_filters.txt"); }

std::vector<float> floats(const std::vector<double>& v) { return {v.begin(), v.end()}; }

using Filters = CalcStore;

// One displayed pattern ready for the commands.
void one_pattern(const std::vector<float>& x, const std::vector<float>& y) {
  CalcStore::pattern(1, x, y);
  tp::num_file_on_screen = 1;
  tp::nb_pattern_to_plot = 1;
  tp::sup_file = true;
  tp::data_file(1).title = "obs";
}

std::vector<float> index_axis(std::size_t n) {
  std::vector<float> x;
  for (std::size_t i = 0; i < n; ++i) x.push_back(static_cast<float>(i + 1));
  return x;
}

TEST_F(Filters, TransformsAgainstNumpy) {
  auto o = oracles();
  std::vector<float> r = floats(o["realft_in"]);
  calc::realft(r.data(), 16, 1);
  for (std::size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(r[i], o["realft_out"][i], 2e-5) << i;
  calc::realft(r.data(), 16, -1);  // back, times n / 2
  for (std::size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(r[i], 8 * o["realft_in"][i], 2e-5) << i;
  for (int sign : {1, -1}) {
    std::vector<float> z = floats(o["fourier_in"]);
    calc::fourier(z.data(), 8, sign);
    const auto& want = o[sign == 1 ? "fourier_plus" : "fourier_minus"];
    for (std::size_t i = 0; i < z.size(); ++i) EXPECT_NEAR(z[i], want[i], 2e-5) << sign << " " << i;
  }
}

TEST_F(Filters, SmoothingAgainstNumpyConvolve) {
  auto o = oracles();
  struct {
    const char* passes;
    const char* key;
  } cases[] = {{"1", "smooth_1"}, {"3", "smooth_3"}};
  for (const auto& c : cases) {
    tp::Npat = tp::sup = 0;
    one_pattern(index_axis(o["smooth_in"].size()), floats(o["smooth_in"]));
    platform::script::add_answers({std::string("answer * 2 ") + c.passes, "ok"});
    tarquil::main_window::rw_control(6061);
    EXPECT_EQ(platform::script::answers_left(), 0u);
    ASSERT_EQ(tp::sup, 1);
    EXPECT_EQ(tp::data_file(2).title, "smoothed_curve");
    const std::vector<float> y = ys(2);
    ASSERT_EQ(y.size(), o[c.key].size());
    for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], o[c.key][i], 2e-4) << c.passes << " " << i;
    EXPECT_EQ(tp::sup_comment, std::string("! obs smoothed_curve with  ") + c.passes + " iterations:");
  }
  // A spike: 10/32, 5/32, 1/32 at distances 1, 2, 3 and 0 at its place.
  tp::Npat = tp::sup = 0;
  std::vector<float> spike(15, 0.0f);
  spike[7] = 32;
  one_pattern(index_axis(15), spike);
  platform::script::add_answers({"answer * 2 1", "ok"});
  tarquil::main_window::rw_control(6061);
  EXPECT_EQ(ys(2), (std::vector<float>{0, 0, 0, 0, 1, 5, 10, 0, 10, 5, 1, 0, 0, 0, 0}));
  // A constant stays constant; 150 iterations become 100 (two asterisks).
  tp::Npat = tp::sup = 0;
  one_pattern(index_axis(7), std::vector<float>(7, 3.0f));
  platform::script::add_answers({"answer * 2 150", "ok"});
  tarquil::main_window::rw_control(6061);
  EXPECT_EQ(tp::nb_iter, 100);
  for (float v : ys(2)) EXPECT_NEAR(v, 3.0f, 1e-5);
  EXPECT_EQ(tp::sup_comment, "! obs smoothed_curve with ** iterations:");
  // Five points: a message and no curve; 0 iterations or Cancel: nothing.
  const struct {
    std::vector<std::string> answers;
    int points;
    bool message;
  } refused[] = {{{"answer * 2 2", "ok", "ok"}, 5, true}, {{"answer * 2 0", "ok"}, 9, false}, {{"cancel"}, 9, false},
                 {{"answer * 2 x", "ok"}, 9, false}};
  for (const auto& r : refused) {
    tp::Npat = tp::sup = 0;
    one_pattern(index_axis(static_cast<std::size_t>(r.points)), std::vector<float>(static_cast<std::size_t>(r.points), 1));
    platform::script::clear_log();
    platform::script::add_answers(r.answers);
    tarquil::main_window::rw_control(6061);
    EXPECT_EQ(platform::script::answers_left(), 0u);
    EXPECT_EQ(tp::sup, 0);
    EXPECT_EQ(log_has("needs 6 points at least"), r.message);
  }
}

TEST_F(Filters, FourierFilterAgainstItsClosedForm) {
  auto o = oracles();
  one_pattern(index_axis(o["filter_in"].size()), floats(o["filter_in"]));
  platform::script::add_answers({"answer * 2 5", "ok"});
  tarquil::main_window::rw_control(6062);
  ASSERT_EQ(tp::sup, 1);
  EXPECT_EQ(tp::data_file(2).title, "Fourier_smoothed_curve");
  EXPECT_EQ(tp::sup_comment, "! obs smoothed_curve with a window of  5 points");
  const std::vector<float> y = ys(2);
  for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], o["filter_out"][i], 2e-3) << i;
  EXPECT_EQ(calc::fourier_window, 5);
  // 1000 points: a window of 25 is too wide, 24 gives L = 1024.
  tp::Npat = tp::sup = 0;
  std::vector<float> flat(1000, 7.0f);
  one_pattern(index_axis(1000), flat);
  platform::script::clear_log();
  platform::script::add_answers({"answer * 2 25", "ok", "ok"});
  tarquil::main_window::rw_control(6062);
  EXPECT_EQ(tp::sup, 0);
  EXPECT_TRUE(log_has(" M is too big! ....m =   4096  Maximun:   4000"));
  crystlib::farray<float, 1> w(4000);
  for (int k = 1; k <= 4000; ++k) w(k) = k <= 1000 ? 7.0f : 0.0f;
  ASSERT_TRUE(calc::smooft(w, 2000, 24, 4000));
  // L = 1024: the padded constant comes back at its place, halved.
  EXPECT_NEAR(w(500), 3.5f, 1e-3);
}

TEST_F(Filters, DerivativeAgainstScipySpline) {
  auto o = oracles();
  one_pattern(floats(o["deriv_x"]), floats(o["deriv_y"]));
  tarquil::main_window::rw_control(605);
  ASSERT_EQ(tp::sup, 1);
  EXPECT_EQ(tp::data_file(2).title, "derivative_curve");
  const std::vector<float> d = ys(2);
  ASSERT_EQ(d.size(), o["deriv_d"].size());
  for (std::size_t i = 0; i < d.size(); ++i) EXPECT_NEAR(d[i], o["deriv_d"][i], 2e-4) << i;
  std::vector<float> x1 = xs(1);
  x1.pop_back();
  EXPECT_EQ(xs(2), x1);
  EXPECT_EQ(redraws, 1);
  // A line gives its slope at all N - 1 points, in increasing and in
  // decreasing order of the abscissae.
  for (bool decreasing : {false, true}) {
    tp::Npat = tp::sup = 0;
    std::vector<float> x, y;
    for (int i = 0; i < 9; ++i) {
      const float xi = decreasing ? 10.0f - static_cast<float>(i) * 0.5f : 1.0f + static_cast<float>(i) * 0.5f;
      x.push_back(xi);
      y.push_back(3.0f * xi - 2.0f);
    }
    one_pattern(x, y);
    tarquil::main_window::rw_control(605);
    ASSERT_EQ(tp::nombre_de_points(2), 8);
    for (float v : ys(2)) EXPECT_NEAR(v, 3.0f, 1e-4) << decreasing;
    const std::vector<float> xd = xs(2);
    for (std::size_t i = 1; i < xd.size(); ++i) EXPECT_EQ(xd[i] < xd[i - 1], decreasing);
  }
  // Two points: a message and no curve; two displayed patterns: nothing.
  tp::Npat = tp::sup = 0;
  one_pattern({1, 2}, {1, 2});
  platform::script::add_answers({"ok"});
  tarquil::main_window::rw_control(605);
  EXPECT_EQ(tp::sup, 0);
  EXPECT_TRUE(log_has("needs 3 points at least"));
}

}  // namespace
