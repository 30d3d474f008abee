// The single-peak fits of tarquil: a fit input file run against scipy's fit
// of the same pattern, the result files and their read-back, repeated fits,
// the parameter dialogs, the result window and the final plot.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/fit/tof_diffraction.h"
#include "plotter/fit/tqr_fit.h"
#include "plotter/fit/tqr_fit_run.h"
#include "plotter/tqr_file_prf.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "tqr_calc_fixture.h"

namespace fs = std::filesystem;
namespace cw = tarquil::cw_diffraction_pv;
namespace tof = tarquil::tof_diffraction;
namespace fit = tarquil::fit;

namespace {

std::vector<std::string> read_file(const fs::path& p) {
  std::vector<std::string> out;
  std::ifstream in(p);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

void write_file(const fs::path& p, const std::vector<std::string>& lines) {
  std::ofstream out(p);
  for (const std::string& l : lines) out << l << "\n";
}

int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) ++n;
  return n;
}

// The reading state of the profile readers at its start.
void tqr_file_reset() {
  namespace tf = tarquil::tqr_file;
  tf::pattern_index = tf::nb_patterns = tf::active_pattern = 0;
  tf::buffer_mode = tf::user_axis_titles = tf::another_scan = tf::sc_scan_mode = false;
  tf::command_line_mode = true;
  tf::rietveld_mode = false;
  tp::prof_fit_type = {};
}

float fit_sigma(int i) { return fit::point_sigma(i, 1); }

// The free parameters of the oracle, in its order.
const int free_slots[8] = {6, 8, 10, 11, 12, 13, 16, 17};

class FitRun : public CalcStore {
 protected:
  void SetUp() override {
    CalcStore::SetUp();
    oracle = read_oracles("fit_two_peaks.txt");
    cw::vs = {};
    cw::c = {};
    cw::asymmetry_switch = false;
    cw::jobtyp = 0;
    cw::n_ba = 0;
    fit::previous_rst_lines = fit::previous_irf_lines = 0;
    tp::zelfit_again = false;
    tp::X_space = 1;
    tp::alpha1 = 1.540560f;
    tp::alpha2 = 1.544390f;
    tp::data_2theta = true;
    tp::nb_angular_ranges = 0;
    data = dir / "two_peaks.dat";
  }
  void TearDown() override {
    crystlib::units::close_all();
    CalcStore::TearDown();
  }

  // The oracle's pattern as pattern 1 on screen.
  void load(const char* ykey = "y") {
    const auto& x = oracle.at("x");
    const auto& y = oracle.at(ykey);
    std::vector<float> xs(x.begin(), x.end()), ys(y.begin(), y.end());
    pattern(1, xs, ys);
    tp::num_file_on_screen = 1;
    tp::data_file(1).name = data.string();
    tp::data_file(1).format = 1;
    tp::data_file(1).comment = "two peaks";
    tp::data_file(1).title = "synthetic two peaks";
  }

  // A fit input file of the oracle's start.
  fs::path job_file(const std::string& name, int icyc = 30, int jobtyp = 1) {
    const auto& s = oracle.at("start");
    const fs::path p = dir / name;
    write_file(p, {"Two peaks with K-alpha2",
                   "! Ang_init Ang_fin Nbac Npeak Ncyc Inte Inst Jobt Cont Weight Corr Constr Percent IRF",
                   "30.0 36.0 2 2 " + std::to_string(icyc) + " 1 10 " + std::to_string(jobtyp) + " 0 0 50 0 0 0",
                   "1.540560 1.544390", "0.5 0", "0 0", "0 0", "0 0", "0 0", std::to_string(s[0]) + " 1", "0 0",
                   std::to_string(s[1]) + " 1", "0 0", "30.0 " + std::to_string(s[2]) + " 1",
                   "36.0 " + std::to_string(s[3]) + " 1",
                   std::to_string(s[4]) + " " + std::to_string(s[5]) + " 0 0 1 1 0 0",
                   std::to_string(s[6]) + " " + std::to_string(s[7]) + " 0 0 1 1 0 0"});
    return p;
  }

  void run_job(const fs::path& job, bool& abort) {
    platform::script::add_answers({"file " + job.string(), "file " + data.string(), "ok"});
    tp::fit_from_pik = true;
    fit::cwl_profile_fitting_start(abort);
  }

  std::map<std::string, std::vector<double>> oracle;
  fs::path data;
};

TEST_F(FitRun, FileJobAgreesWithScipyAndWritesItsFiles) {
  load();
  bool abort = false;
  run_job(job_file("two.pik"), abort);
  ASSERT_FALSE(abort);
  ASSERT_TRUE(cw::c.reached);
  EXPECT_EQ(platform::script::answers_left(), 0u);
  const auto& sol = oracle.at("solution");
  const auto& sig = oracle.at("sigma");
  for (int j = 0; j < 8; ++j) {
    const int i = free_slots[j];
    EXPECT_NEAR(cw::vs.pv(i), sol[j], 0.2 * sig[j]) << cw::vs.nampar(i);
    EXPECT_NEAR(cw::vs.spv(i), sig[j], 0.02 * sig[j]) << cw::vs.nampar(i);
    // The truth of the synthetic pattern within three deviations.
    EXPECT_NEAR(cw::vs.pv(i), oracle.at("truth")[j], 3.0 * sig[j]) << cw::vs.nampar(i);
  }
  EXPECT_EQ(cw::ain, 30.0f);
  EXPECT_EQ(cw::afin, 36.0f);
  EXPECT_EQ(tp::nb_angular_ranges, 1);

  const std::string base = (dir / "two_peaks").string();
  for (const char* suffix : {"_PF.new", "_PF.ZLF", "_PF.REF", "_PF.RST", "_PF.OUT"})
    EXPECT_TRUE(fs::exists(base + suffix)) << suffix;
  EXPECT_FALSE(fs::exists(base + "_PF.IRF"));
  const auto newf = read_file(base + "_PF.new");
  ASSERT_GE(newf.size(), 21u);
  EXPECT_EQ(newf[0], " => TITLE: two_peaks.dat");
  EXPECT_EQ(newf[2], "   30.0000   36.0000     2     2    30     1    10     1     0     0    50      0        0     0");
  EXPECT_EQ(newf[3], "    1.540560    1.544390  <=  Lambda1 & Lambda2");
  EXPECT_EQ(newf[5], "        0.500000     0      <= Kalph2/Kalph1 ratio      &  Flag ");
  EXPECT_EQ(newf[6].substr(16), "     0      <= Asymmetry parameter(S_L) &    \"  ");
  EXPECT_EQ(newf.back().rfind("!  Chi2 = ", 0), 0u);
  const auto ref = read_file(base + "_PF.REF");
  EXPECT_EQ(count_prefix(ref, " => TITLE: "), 1);
  EXPECT_EQ(ref.size(), 5u);
  const auto rst = read_file(base + "_PF.RST");
  ASSERT_EQ(rst.size(), 6u + 2u);
  EXPECT_EQ(rst[0], "! Tarquil profile fitting results:");
  EXPECT_EQ(rst[1], "!   data file: two_peaks.dat");
  EXPECT_EQ(rst[2], "!    wave (A):  1.54056");
  const auto out = read_file(base + "_PF.OUT");
  EXPECT_EQ(count_prefix(out, "                  tarquil single-peak profile fitting"), 1);
  EXPECT_EQ(count_prefix(out, " => Total number of refined parameters:    8"), 1);
  // The listing of the least squares follows the preamble.
  EXPECT_GE(count_prefix(out, " => Marquardt Least Squares Fitting for "), 1);

  // The profile file read back by the profile-fit reader.
  tqr_file_reset();
  tarquil::tqr_file::data_file_name = base + "_PF.ZLF";
  tarquil::tqr_file::numero_format = 100;
  tarquil::tqr_file::lecture_rietveld_file();
  ASSERT_TRUE(tp::io_ok);
  EXPECT_EQ(tp::nombre_de_points(1), 301);
  EXPECT_NEAR(tp::X(301, 1), 36.0f, 1e-4f);
  EXPECT_EQ(tp::nombre_de_points(5), 2);
  EXPECT_NEAR(tp::X(1, 5), sol[4], 1e-3);
  EXPECT_NEAR(tp::X(2, 5), sol[6], 1e-3);
}

// The new starting file runs the same model again: read back, it gives the
// job it was written from, and the fit stays where it was.
TEST_F(FitRun, NewStartingFileReadsBackAsTheSameJob) {
  load();
  bool abort = false;
  run_job(job_file("two.pik"), abort);
  ASSERT_TRUE(cw::c.reached);
  const std::vector<float> fitted(cw::vs.pv.begin(), cw::vs.pv.begin() + 19);
  const std::string newf = (dir / "two_peaks_PF.new").string();
  const auto before = read_file(newf);
  // Nothing beside it named .pik is touched.
  write_file(dir / "two_peaks_PF.pik", {"kept"});
  cw::vs.pv = 0.0f;
  run_job(newf, abort);
  ASSERT_FALSE(abort);
  EXPECT_TRUE(cw::c.reached);
  EXPECT_EQ(read_file(dir / "two_peaks_PF.pik"), std::vector<std::string>{"kept"});
  for (int i = 1; i <= 19; ++i) EXPECT_NEAR(cw::vs.pv(i), fitted[i - 1], 2e-4 * std::fabs(fitted[i - 1]) + 1e-6) << i;
  const auto after = read_file(newf);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t k = 0; k + 1 < after.size(); ++k) EXPECT_EQ(after[k].substr(0, 10), before[k].substr(0, 10)) << k;
}

TEST_F(FitRun, NoiseFreePatternConvergesAndIsWritten) {
  load("clean");
  bool abort = false;
  run_job(job_file("clean.pik", 40), abort);
  EXPECT_FALSE(abort);
  EXPECT_TRUE(fs::exists(dir / "two_peaks_PF.ZLF"));
  const auto& t = oracle.at("truth");
  for (int j = 0; j < 8; ++j) EXPECT_NEAR(cw::vs.pv(free_slots[j]), t[j], 1e-3 * std::fabs(t[j]) + 1e-5) << j;
}

// A fit that cannot start (one background point, more than 500 parameters,
// no point in the window) is refused with a message and leaves no result.
TEST_F(FitRun, RefusedJobsAbortWithAMessage) {
  load();
  struct job_case {
    const char* what;
    std::string job_line;
    const char* message;
  };
  const std::vector<job_case> cases = {
      {"one background point", "30.0 36.0 1 2 30 1 10 1 0 0 50 0 0 0", "two background points"},
      {"too many parameters", "30.0 36.0 2 123 30 1 10 1 0 0 50 0 0 0", "Too many parameters"},
  };
  for (const job_case& k : cases) {
    platform::script::clear_log();
    auto lines = read_file(job_file("bad.pik"));
    lines[2] = k.job_line;
    write_file(dir / "bad.pik", lines);
    platform::script::add_answers({"file " + (dir / "bad.pik").string(), "file " + data.string(), "ok"});
    bool abort = false;
    tp::fit_from_pik = true;
    fit::cwl_profile_fitting_start(abort);
    EXPECT_TRUE(abort) << k.what;
    EXPECT_TRUE(log_has(k.message)) << k.what;
    EXPECT_EQ(platform::script::answers_left(), 0u) << k.what;
  }
  // No observation in the window.
  auto lines = read_file(job_file("empty.pik"));
  lines[2] = "50.0 56.0 2 2 30 1 10 1 0 0 50 0 0 0";
  lines[13] = "50.0 110 1";
  lines[14] = "56.0 90 1";
  write_file(dir / "empty.pik", lines);
  platform::script::add_answers({"file " + (dir / "empty.pik").string(), "file " + data.string(), "ok"});
  bool abort = false;
  fit::cwl_profile_fitting_start(abort);
  EXPECT_TRUE(abort);
  EXPECT_FALSE(fs::exists(dir / "two_peaks_PF.ZLF"));
}

TEST_F(FitRun, RepeatedFitKeepsOneLinePerPeakInTheResultList) {
  load();
  bool abort = false;
  tp::create_IRF_file = false;
  run_job(job_file("two.pik"), abort);
  ASSERT_TRUE(cw::c.reached);
  tp::zelfit_again = true;
  tp::fit_from_pik = false;
  platform::script::add_answers({"ok"});
  fit::cwl_profile_fitting(abort);
  ASSERT_FALSE(abort);
  const auto ref = read_file(dir / "two_peaks_PF.REF");
  EXPECT_EQ(count_prefix(ref, " => TITLE: "), 2);
  const auto rst = read_file(dir / "two_peaks_PF.RST");
  EXPECT_EQ(rst.size(), 8u);
  EXPECT_EQ(count_prefix(rst, "!   data file:"), 1);
}

// A point whose standard deviation is 0 weighs as a counted point.
TEST_F(FitRun, ZeroSigmaPointTakesTheCountingWeight) {
  tp::sigma_arrays = true;
  tp::allocate_arrays();
  load();
  tp::sigma(1) = true;
  for (int i = 1; i <= tp::nombre_de_points(1); ++i) tp::sigY(i, 1) = std::sqrt(tp::Y(i, 1));
  tp::sigY(5, 1) = 0.0f;
  EXPECT_FLOAT_EQ(fit_sigma(5), std::sqrt(tp::Y(5, 1)));
  tp::Y(6, 1) = 0.0f;
  tp::sigY(6, 1) = 0.0f;
  EXPECT_FLOAT_EQ(fit_sigma(6), 1.0f);
  bool abort = false;
  run_job(job_file("two.pik"), abort);
  EXPECT_FALSE(abort);
  EXPECT_TRUE(std::isfinite(cw::vs.spv(6)));
}

TEST(FitNames, BaseNameIsCutAtTheLastDotOfTheFileName) {
  struct name_case {
    const char* file;
    const char* base;
  };
  for (const name_case& k : std::vector<name_case>{{"data/run.dat", "data/run"},
                                                    {"my.folder/run", "tqr"},
                                                    {"my.folder/run.x.dat", "my.folder/run.x"},
                                                    {"C:\\d.e\\f", "tqr"},
                                                    {"plain", "tqr"}})
    EXPECT_EQ(fit::fit_base_name(k.file, "tqr"), k.base) << k.file;
}

}  // namespace
