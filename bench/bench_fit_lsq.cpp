// The single-peak fit to convergence: three pseudo-Voigt peaks (SiC 111 and
// the two zinc lines) and a straight background, 14 free parameters, on the
// 351 points from 33 to 40 degrees of the bundled SiC + Zn pattern (fityk's
// SiC_Zn.dat). Without asymmetry, and with it for the time per cycle.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_optimization_lsq.h"
#include "crystlib/units.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/fit/tof_diffraction.h"

namespace cw = tarquil::cw_diffraction_pv;
namespace tof = tarquil::tof_diffraction;
namespace lsq = crystlib::optimization_lsq;
using crystlib::farray;

namespace {

// One pattern in four arrays of equal length, indexed from 1: positions, observed values, weights,
// and room for the calculated profile that the fit receives.
struct window {
  farray<float, 1> x, y, w, yc;
};

window read_window() {
  std::ifstream in(std::string(EXAMPLES_DIR) + "/sic_zn/sic_zn.dat");
  std::string line;
  std::vector<float> xs, ys;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    float x, y, sig;
    // A line that does not begin with three numbers, such as a heading or a blank line, is passed
    // over. The third number only has to be present: its value is not kept, and the weights come
    // from the counts.
    if (!(s >> x >> y >> sig)) continue;
    if (x >= 33.0f && x <= 40.0f) {
      xs.push_back(x);
      ys.push_back(y);
    }
  }
  window r;
  const int n = int(xs.size());
  r.x = farray<float, 1>(n);
  r.y = farray<float, 1>(n);
  r.w = farray<float, 1>(n);
  r.yc = farray<float, 1>(n);
  for (int i = 1; i <= n; ++i) {
    r.x(i) = xs[i - 1];
    r.y(i) = ys[i - 1];
    // Weight 1/y, the inverse variance of a counted intensity. The floor of 1 keeps a zero count
    // from dividing by zero: y = 0 gives weight 1, y = 400 gives 0.0025.
    r.w(i) = 1.0f / std::max(ys[i - 1], 1.0f);
  }
  return r;
}

// Puts the whole model back to its start. The parameters, codes and conditions are globals of the
// model's namespace that a fit changes in place, so this has to run before each fit or the next
// one would begin from refined values.
void start_model(const window& d, bool asym) {
  cw::jobtyp = 2;
  cw::rla = 1.0f;
  cw::n_ba = 2;
  cw::bac_pos(1) = d.x(1);
  cw::bac_pos(2) = d.x(d.x.size());
  cw::set_nampar(2, 3);
  // 23 parameters: nine shared by the peaks, the two background values at 10 and 11, then four for
  // each of the three peaks.
  cw::vs.np = 9 + 2 + 12;
  for (int i = 1; i <= cw::vs.np; ++i) {
    cw::vs.pv(i) = 0.0f;
    cw::vs.code(i) = 0;
  }
  cw::vs.pv(2) = asym ? 0.02f : 0.0f;
  cw::vs.pv(3) = asym ? 0.02f : 0.0f;
  cw::asymmetry_switch = asym;
  cw::vs.pv(6) = 0.04f;  // W: H = 0.2
  cw::vs.pv(8) = 0.5f;
  cw::vs.pv(10) = 40.0f;
  cw::vs.pv(11) = 50.0f;
  const float pos[3] = {35.7f, 36.42f, 38.95f}, inten[3] = {60.0f, 70.0f, 45.0f};
  for (int j = 0; j < 3; ++j) {
    // First parameter of peak j: 12, 16 and 20, so the last peak ends at 23, which is np.
    const int b = 12 + 4 * j;
    cw::vs.pv(b) = pos[j];
    cw::vs.pv(b + 1) = inten[j];
    cw::vs.pv(b + 2) = 0.1f;
    cw::vs.pv(b + 3) = 0.0f;
  }
  // Frees parameters 10 to 23, the 14 of background and peaks. The nine shared ones, among them
  // the width and the asymmetry values, keep code 0 and stay fixed.
  for (int i = 10; i <= cw::vs.np; ++i) cw::vs.code(i) = 1;
  cw::c = lsq::fit_conditions{};
  cw::c.icyc = 50;
  cw::c.corrmax = 100;
}

// Times complete fits from the same start, then makes one more fit outside the loop with its
// listing kept in lines. The counters cycles, chi2 and reached describe that last fit.
void fit(benchmark::State& state, bool asym) {
  window d = read_window();
  // Whatever the fit writes to unit 61 goes to the null device, so no disk file enters the timing.
  crystlib::units::open_unit(61, "/dev/null", "unknown");
  int cycles = 0, runs = 0;
  float chi2 = 0.0f;
  for (auto _ : state) {
    // Inside the timed loop on purpose: without it every pass after the first would start at the
    // solution. Its small cost is part of the figure.
    start_model(d, asym);
    lsq::init_err_lsq();
    lsq::marquardt_fit(cw::sum_pv_peaks, d.x, d.y, d.w, d.yc, d.x.size(), cw::c, cw::vs, 61, chi2);
    benchmark::DoNotOptimize(chi2);
    ++runs;
  }
  // Cycles of one run, counted once outside the timing.
  start_model(d, asym);
  farray<std::string, 1> lines(60);
  lsq::marquardt_fit(cw::sum_pv_peaks, d.x, d.y, d.w, d.yc, d.x.size(), cw::c, cw::vs, 61, chi2, &lines);
  // rfind with position 0 matches only at the start of a line, so the phrase further along a line
  // is not counted.
  for (int i = 1; i <= lines.size(); ++i)
    if (lines(i).rfind(" => Cycle No.:", 0) == 0) ++cycles;
  crystlib::units::close_unit(61);
  state.counters["cycles"] = cycles;
  state.counters["chi2"] = chi2;
  state.counters["reached"] = cw::c.reached ? 1 : 0;
}

// The time-of-flight fit: two back-to-back exponential peaks with a
// pseudo-Voigt (eta 0.3) on 501 points from 9000 to 11000 microseconds,
// computed by the model itself; 8 free parameters from a shifted start.
void tof_start(bool truth) {
  // Loads one of two parameter sets into the model's globals: the true values, which generate the
  // pattern, or the shifted start of the fit.
  tof::n_ba = 2;
  tof::bac_pos(1) = 9000.0f;
  tof::bac_pos(2) = 11000.0f;
  tof::d_to_tof = 5000.0f;
  tof::set_nampar(2, 2);
  // 20 parameters: six shared by the peaks, two background values at 7 and 8, then six for each
  // peak, starting at 9 and 15.
  tof::vs.np = 20;
  const float t[20] = {0.05f, 0.02f, 40.0f, 30.0f, 20.0f, 0.3f, 80.0f, 60.0f, 9800.0f, 50000.0f,
                       0.0f,  0.0f,  0.0f,  0.0f,  10300.0f, 30000.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  // Differs from t at exactly the eight entries freed below (1, 5, 7, 8, 9, 10, 15 and 16). An
  // entry changed here but left fixed would keep the fit from getting back to t.
  const float s[20] = {0.04f, 0.02f, 40.0f, 30.0f, 30.0f, 0.3f, 70.0f, 70.0f, 9805.0f, 45000.0f,
                       0.0f,  0.0f,  0.0f,  0.0f,  10296.0f, 33000.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 1; i <= 20; ++i) {
    tof::vs.pv(i) = truth ? t[i - 1] : s[i - 1];
    tof::vs.code(i) = 0;
  }
  // The pattern is computed with every value fixed.
  if (!truth)
    for (int i : {1, 5, 7, 8, 9, 10, 15, 16}) tof::vs.code(i) = 1;
  tof::c = lsq::fit_conditions{};
  tof::c.icyc = 50;
  tof::c.corrmax = 100;
}

void tof_fit(benchmark::State& state) {
  window d;
  d.x = farray<float, 1>(501);
  d.y = farray<float, 1>(501);
  d.w = farray<float, 1>(501);
  d.yc = farray<float, 1>(501);
  // The true values must be loaded before the loop below, which evaluates the model at each point
  // to make the observed pattern. No noise is added.
  tof_start(true);
  farray<float, 1> a(1);
  for (int i = 1; i <= 501; ++i) {
    // Steps of 4: point 1 is at 9000 and point 501 at 9000 + 4 * 500 = 11000, the same ends as the
    // background positions.
    d.x(i) = 9000.0f + 4.0f * float(i - 1);
    tof::sum_jorgensen_vondreele_peaks(i, d.x(i), d.y(i), a, nullptr);
    d.w(i) = 1.0f / std::max(d.y(i), 1.0f);
  }
  crystlib::units::open_unit(61, "/dev/null", "unknown");
  float chi2 = 0.0f;
  for (auto _ : state) {
    tof_start(false);
    lsq::init_err_lsq();
    lsq::marquardt_fit(tof::sum_jorgensen_vondreele_peaks, d.x, d.y, d.w, d.yc, d.x.size(), tof::c, tof::vs, 61,
                       chi2);
    benchmark::DoNotOptimize(chi2);
  }
  crystlib::units::close_unit(61);
  // Read from the globals as the last timed fit left them; alpha can be held against the true
  // 0.05.
  state.counters["reached"] = tof::c.reached ? 1 : 0;
  state.counters["alpha"] = tof::vs.pv(1);
}

}  // namespace

static void BM_cw_fit_three_peaks(benchmark::State& state) { fit(state, false); }
static void BM_cw_fit_three_peaks_asymmetric(benchmark::State& state) { fit(state, true); }
BENCHMARK(BM_cw_fit_three_peaks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cw_fit_three_peaks_asymmetric)->Unit(benchmark::kMillisecond);
static void BM_tof_fit_two_peaks(benchmark::State& state) { tof_fit(state); }
BENCHMARK(BM_tof_fit_two_peaks)->Unit(benchmark::kMillisecond);
