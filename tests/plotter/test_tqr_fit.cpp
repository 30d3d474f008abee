// The single-peak fits of tarquil: a fit input file run against scipy's fit
// of the same pattern, the result files and their read-back, repeated fits,
// the parameter dialogs, the result window and the final plot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/fit/tof_diffraction.h"
#include "plotter/fit/tqr_fit.h"
#include "plotter/fit/tqr_fit_run.h"
#include "plotter/tqr_file_prf.h"
#include "plotter/tqr_plot.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_write_files.h"
#include "tqr_calc_fixture.h"
#include "tqr_fit_test_helpers.h"

namespace fs = std::filesystem;
namespace cw = tarquil::cw_diffraction_pv;
namespace tof = tarquil::tof_diffraction;
namespace fit = tarquil::fit;

namespace {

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

  // That fit input file with some of its lines (0-based) replaced.
  fs::path edited_job_file(const std::string& name, const std::vector<std::pair<std::size_t, std::string>>& edits) {
    auto lines = read_file(job_file(name));
    for (const auto& [k, text] : edits) lines[k] = text;
    write_file(dir / name, lines);
    return dir / name;
  }

  void run_job(const fs::path& job, bool& abort) {
    platform::script::add_answers({"file " + job.string(), "file " + data.string(), "ok"});
    tp::fit_from_pik = true;
    fit::cwl_profile_fitting_start(abort);
  }

  static std::vector<float> xs_of(int j) { return xs(j); }
  static std::vector<float> ys_of(int j) { return ys(j); }
  std::map<std::string, std::vector<double>> oracle;
  fs::path data;
};

TEST_F(FitRun, ResultFilesStayBesideADataFileDeepInFolders) {
  // The result files are named from the whole path of the data file, however
  // long its folders are.
  const fs::path deep = dir / std::string(60, 'f') / std::string(60, 'g');
  fs::create_directories(deep);
  data = deep / "two_peaks.dat";
  load();
  bool abort = false;
  run_job(job_file("two.pik"), abort);
  ASSERT_FALSE(abort);
  for (const char* suffix : {"_PF.new", "_PF.ZLF", "_PF.REF", "_PF.RST", "_PF.OUT"})
    EXPECT_TRUE(fs::exists((deep / "two_peaks").string() + suffix)) << suffix;
}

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

  check_golden(files_golden(base, {"_PF.new", "_PF.ZLF", "_PF.REF", "_PF.RST", "_PF.OUT"}), "fit_cwl_files.txt");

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

// The starting model saved by the file writers ("old_zelfit_CWL.pik", with
// the model numbered from P(2)) is a fit input file: the fit reader takes it
// back with its values in their slots, and the job ends on scipy's minimum.
TEST_F(FitRun, SavedStartingModelIsReadBackByTheFit) {
  load();
  namespace fo = tarquil::tqr_fout;
  const auto& s = oracle.at("start");
  tarquil::tqr_file::pattern_index = 1;
  tp::ZV_Format(1) = 10;
  tarquil::tqr_file::short_file_name = "two_peaks.dat";
  fo::cwl_model m;
  m.P.assign(21, 0.0f);
  m.F.assign(21, 0);
  m.P[2] = 0.5f;
  m.P[7] = float(s[0]), m.F[7] = 1;
  m.P[9] = float(s[1]), m.F[9] = 1;
  m.P[11] = float(s[2]), m.P[12] = float(s[3]), m.F[11] = m.F[12] = 1;
  m.P[13] = float(s[4]), m.P[14] = float(s[5]), m.F[13] = m.F[14] = 1;
  m.P[17] = float(s[6]), m.P[18] = float(s[7]), m.F[17] = m.F[18] = 1;
  m.range_start = 30, m.range_end = 36, m.lambda1 = 1.540560f, m.lambda2 = 1.544390f, m.cycles = 30, m.npeak = 2;
  ASSERT_TRUE(fo::save_as_zelfit_cwl_file(m));
  ASSERT_EQ(fo::last_written, (dir / "old_zelfit_CWL.pik").string());
  bool abort = false;
  run_job(dir / "old_zelfit_CWL.pik", abort);
  ASSERT_FALSE(abort);
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_EQ(cw::title, "TITLE: two_peaks.dat");
  EXPECT_EQ(cw::n_ba, 2);
  EXPECT_EQ(cw::jobtyp, 1);
  EXPECT_EQ(cw::itype, 10);
  EXPECT_EQ(cw::c.icyc, 30);
  EXPECT_EQ(cw::rla1, 1.540560f);
  EXPECT_EQ(cw::rla2, 1.544390f);
  EXPECT_EQ(cw::vs.pv(1), 0.5f);
  EXPECT_EQ(cw::vs.code(1), 0);
  EXPECT_EQ(cw::c.npvar, 8);
  // The starting model as the listing gives it.
  std::vector<std::string> out = read_file(dir / "two_peaks_PF.OUT");
  std::vector<float> bg, peaks;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i].rfind("      Scatt. Variable", 0) == 0)
      for (std::size_t k = 1; k <= 2; ++k) bg.push_back(std::stof(out[i + k].substr(18, 18)));
    if (out[i].rfind("      Position      Intensity", 0) == 0 && peaks.empty())
      for (std::size_t k = 2; k <= 3; ++k) {
        peaks.push_back(std::stof(out[i + k].substr(0, 14)));
        peaks.push_back(std::stof(out[i + k].substr(14, 14)));
      }
  }
  ASSERT_EQ(bg.size(), 2u);
  ASSERT_EQ(peaks.size(), 4u);
  EXPECT_NEAR(bg[0], s[2], 1e-3);
  EXPECT_NEAR(bg[1], s[3], 1e-3);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(peaks[static_cast<std::size_t>(k)], s[static_cast<std::size_t>(4 + k)], 1e-2) << k;
  ASSERT_TRUE(cw::c.reached);
  const auto& sol = oracle.at("solution");
  const auto& sig = oracle.at("sigma");
  for (int j = 0; j < 8; ++j) EXPECT_NEAR(cw::vs.pv(free_slots[j]), sol[j], 0.2 * sig[j]) << cw::vs.nampar(free_slots[j]);
}

// A file split into column patterns: the column on screen is the one fitted,
// and it becomes the only pattern.
TEST_F(FitRun, ColumnOnScreenOfAMultiColumnFileIsFitted) {
  load();
  std::vector<float> xs = xs_of(1), ys = ys_of(1);
  pattern(2, xs, ys);
  pattern(1, xs, std::vector<float>(xs.size(), 5.0f));
  tp::num_file_on_screen = 2;
  tp::data_file(2) = tp::data_file(1);
  tarquil::tqr_file::column_patterns = true;
  bool abort = false;
  run_job(job_file("two.pik"), abort);
  tarquil::tqr_file::column_patterns = false;
  ASSERT_FALSE(abort);
  EXPECT_EQ(tp::Npat, 1);
  EXPECT_EQ(tp::Y(1, 1), ys[0]);
  EXPECT_NEAR(cw::vs.pv(13), oracle.at("solution")[5], 0.2 * oracle.at("sigma")[5]);
}

// The command for fit input files: the reset store, the job, then the
// result file on screen in place of the data.
TEST_F(FitRun, FileCommandShowsTheResultFile) {
  load();
  tarquil::tqr_file::command_line_mode = true;
  tp::fit_from_pik = true;
  platform::script::add_answers({"file " + job_file("two.pik").string(), "file " + data.string(), "ok"});
  const int before = redraws;
  fit::cwl_zelfit_procedure();
  tarquil::tqr_file::command_line_mode = false;
  EXPECT_EQ(platform::script::answers_left(), 0u);
  ASSERT_TRUE(tp::io_ok);
  EXPECT_EQ(tp::file_name, (dir / "two_peaks_PF.ZLF").string());
  EXPECT_EQ(tp::nombre_de_points(1), 301);
  EXPECT_EQ(tp::nombre_de_points(5), 2) << "the peaks of the result";
  EXPECT_EQ(redraws, before + 1);
  // A cancelled choice of the input file ends the command and the search's peaks.
  tp::peak_search = true;
  tp::npeak = 2;
  platform::script::add_answers({"cancel"});
  fit::cwl_zelfit_procedure();
  EXPECT_FALSE(tp::peak_search);
  EXPECT_EQ(redraws, before + 1);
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
      // 4 x npeak beyond the integers: still too many, and no peak line read.
      {"a peak count past the integers", "30.0 36.0 2 1073741824 30 1 10 1 0 0 50 0 0 0", "Too many parameters"},
      {"negative cycles", "30.0 36.0 2 2 -5 1 10 1 0 0 50 0 0 0", "number of cycles must lie between 0 and 999"},
      {"too many cycles", "30.0 36.0 2 2 1000 1 10 1 0 0 50 0 0 0", "number of cycles must lie between 0 and 999"},
  };
  for (const job_case& k : cases) {
    platform::script::clear_log();
    edited_job_file("bad.pik", {{2, k.job_line}});
    platform::script::add_answers({"file " + (dir / "bad.pik").string(), "file " + data.string(), "ok"});
    bool abort = false;
    tp::fit_from_pik = true;
    fit::cwl_profile_fitting_start(abort);
    EXPECT_TRUE(abort) << k.what;
    EXPECT_TRUE(log_has(k.message)) << k.what;
    EXPECT_EQ(platform::script::answers_left(), 0u) << k.what;
  }
  // No observation in the window.
  edited_job_file("empty.pik", {{2, "50.0 56.0 2 2 30 1 10 1 0 0 50 0 0 0"}, {13, "50.0 110 1"}, {14, "56.0 90 1"}});
  platform::script::add_answers({"file " + (dir / "empty.pik").string(), "file " + data.string(), "ok"});
  bool abort = false;
  fit::cwl_profile_fitting_start(abort);
  EXPECT_TRUE(abort);
  EXPECT_FALSE(fs::exists(dir / "two_peaks_PF.ZLF"));
}

// A fit input file cut short, in its background lines or in its peak lines,
// is refused as a wrong format.
TEST_F(FitRun, AFileCutShortIsAWrongFormatAndClosesItsUnit) {
  load();
  for (std::size_t keep : {14u, 16u})  // one of two background lines; one of two peak lines
    expect_refused_as_wrong_format(dir, read_file(job_file("cut.pik")), keep, dir / "two_peaks_PF.OUT",
                                   [&](const fs::path& job, bool& abort) { run_job(job, abort); });
}

// A value that is no finite number, in the wavelengths, a global, a
// background or a peak line, is refused as a wrong format before any fit:
// no result file is written. In the job line it is the job line's message.
TEST_F(FitRun, NonFiniteValuesAreAWrongFormatAndNoFitRuns) {
  load();
  struct bad_line {
    std::size_t line;  // 0-based line of the job file
    const char* text;
  };
  const bad_line rows[] = {{3, "1.540560 NaN"}, {3, "inf 1.544390"}, {9, "Infinity 1"}, {13, "30.0 nan 1"},
                           {15, "32.0 -Inf 0 0 1 1 0 0"}};
  for (const bad_line& r : rows) {
    SCOPED_TRACE(r.text);
    edited_job_file("bad.pik", {{r.line, r.text}});
    platform::script::clear_log();
    // The data-file dialog is not reached when the job line is refused.
    bool abort = false;
    run_job(dir / "bad.pik", abort);
    EXPECT_TRUE(log_has("Wrong PIK file format"));
    EXPECT_FALSE(fs::exists(dir / "two_peaks_PF.OUT"));
    EXPECT_FALSE(fs::exists(dir / "two_peaks_PF.ZLF"));
    EXPECT_EQ(platform::script::answers_left(), 0u);
  }
  edited_job_file("bad.pik", {{2, "NaN 36.0 2 2 30 1 10 1 0 0 50 0 0 0"}});
  platform::script::clear_log();
  platform::script::add_answers({"file " + (dir / "bad.pik").string(), "ok"});
  bool abort = false;
  tp::fit_from_pik = true;
  fit::cwl_profile_fitting_start(abort);
  EXPECT_TRUE(log_has("read ain, afin ...: unknown format"));
  EXPECT_FALSE(fs::exists(dir / "two_peaks_PF.OUT"));
  EXPECT_EQ(platform::script::answers_left(), 0u);
  // A negative peak count in a job whose wavelengths do not read leaves no
  // negative count behind.
  edited_job_file("bad.pik", {{2, "30.0 36.0 2 -2 30 1 10 1 0 0 50 0 0 0"}, {3, "1.540560 NaN"}});
  run_job(dir / "bad.pik", abort);
  EXPECT_TRUE(log_has("Wrong PIK file format"));
  EXPECT_EQ(tp::npeak, 0);
}

// A peak held at 2theta 0 has no d-spacing: its line of the result list
// shows 0 there, not an infinite one.
TEST_F(FitRun, APeakAtZeroHasNoDSpacingInTheResultList) {
  load();
  edited_job_file("zero.pik", {{16, "0.0 100.0 0 0 0 0 0 0"}});
  bool abort = false;
  run_job(dir / "zero.pik", abort);
  ASSERT_FALSE(abort);
  const auto rst = read_file(dir / "two_peaks_PF.RST");
  ASSERT_GE(rst.size(), 2u);
  EXPECT_EQ(rst.back().substr(0, 36), "    0.000000    0.000000     0.00000") << rst.back();
  EXPECT_EQ(rst[rst.size() - 2].find("Infinity"), std::string::npos);
}

TEST_F(FitRun, ResultListUsesTheWavelengthOfTheFitInput) {
  // The input gives 1.54051 A while the plot holds 1.54056 A: the result
  // list, the listing and the window state the input's, and each d-spacing
  // is lambda / (2 sin theta) with it.
  load();
  edited_job_file("wave.pik", {{3, "1.540510 1.544330"}});
  bool abort = false;
  run_job(dir / "wave.pik", abort);
  ASSERT_FALSE(abort);
  const auto rst = read_file(dir / "two_peaks_PF.RST");
  ASSERT_EQ(rst.size(), 8u);
  EXPECT_EQ(rst[2], "!    wave (A):  1.54051");
  for (std::size_t k = 6; k < 8; ++k) {
    std::istringstream row(rst[k]);
    double pos = 0, spos = 0, d = 0;
    row >> pos >> spos >> d;
    EXPECT_NEAR(d, 1.54051 / (2.0 * std::sin(pos / 2.0 * std::acos(-1.0) / 180.0)), 1.5e-5) << rst[k];
  }
  const auto out = read_file(dir / "two_peaks_PF.OUT");
  EXPECT_EQ(count_prefix(out, " => Wave (A)               :      1.540510      1.544330"), 1);
  EXPECT_NEAR(tp::alpha1, 1.54056f, 1e-6f);  // the plot keeps its own
}

// A fit of the peak search's starting model says, in its listing and its
// result window, which parameters stayed at their preset values and over
// which range it fitted; a fit from an input file says nothing of the kind.
TEST_F(FitRun, PeakSearchFitNamesTheHeldParametersAndItsRange) {
  load();
  bool abort = false;
  run_job(job_file("two.pik"), abort);
  ASSERT_FALSE(abort);
  auto has = [](const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_FALSE(has(read_file(dir / "two_peaks_PF.OUT"), "held at their preset values"));
  // The same model run as the peak search runs it: this one refines W, Eta0,
  // the background, the positions and the intensities, and holds the rest.
  tp::peak_search = true;
  tp::fit_from_pik = false;
  tp::zelfit_again = true;
  tp::first_X = 32.0f;
  tp::last_X = 34.0f;
  platform::script::clear_log();
  platform::script::add_answers({"ok"});
  fit::cwl_profile_fitting(abort);
  tp::peak_search = false;
  ASSERT_FALSE(abort);
  const std::vector<std::string> expected = {
      " => Fit of the peak search: parameters held at their preset values (not refined):",
      "Ka2/Ka1-ratio =   0.50000;",
      "U-Caglioti =   0.00000;",
      "    the width shifts (D-Gamma) of all 2 peaks",
      "    the shape shifts (D-Eta) of all 2 peaks",
      " => Range fitted: 30.0000 to 36.0000, the whole range of the peak search (the plot showed 32.0000 to "
      "34.0000)"};
  const auto out = read_file(dir / "two_peaks_PF.OUT");
  std::vector<std::string> shown;
  const std::string head = "scroll " + std::to_string(tp::zelfit_text_window) + " \"";
  for (const std::string& l : platform::script::log())
    if (l.rfind(head, 0) == 0) shown.push_back(l);
  for (const std::string& e : expected) {
    EXPECT_TRUE(has(out, e)) << e;
    EXPECT_TRUE(has(shown, e)) << e;
  }
  for (const char* refined : {"W-Caglioti =", "Eta0-PV =", "the values of", "the positions of", "the intensities of"})
    EXPECT_FALSE(has(out, refined)) << refined;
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

// Fits of two sharp peaks at 32 and 34 (on a flat 100, at 30, 30.1, ...
// 35.9) from a file whose second peak lies far below the pattern with a huge
// mixing shift. The result list and the window never hold "Infinity" or
// "NaN":
// - a shift of 9e19 is a finite model, but its profile overflows at the
//   peaks' positions: the heights, and the breadth formed from one, are
//   asterisks;
// - Eta0 and X refined, a shift of 9e24: a step that takes a mixing past
//   the largest float is refused (the clamped mixing gave finite values at
//   the points, and the result list showed the refused step's -Infinity);
// - Eta0 and the shift at 3e38: the mixing overflows at the start, and the
//   fit stops with its message and no result.
TEST_F(FitRun, PeakShapesThatOverflowGiveAsterisksOrStopTheFit) {
  load();
  std::vector<float> xs, ys;
  for (int i = 0; i < 60; ++i) {
    const float t = 30.0f + 0.1f * static_cast<float>(i);
    xs.push_back(t);
    ys.push_back(100.0f + 900.0f * std::exp(-(t - 32.0f) * (t - 32.0f) / 0.02f) +
                 500.0f * std::exp(-(t - 34.0f) * (t - 34.0f) / 0.03f));
  }
  pattern(1, xs, ys);
  struct row {
    const char* eta0_x[2];
    const char* far_peak;
    bool stops;
    const char* answer;  // to "Continue ?" after the two cycles, or to the box that ends the fit
  };
  const row rows_of[] = {
      {{"0 1", "0.35 1"}, "17.00 200.0 0 92233720368547758070 1 1 0 0", false, "no"},
      {{"1.0 1", "5.35 1"}, "17.00 200.0 0 9232767233720368547758070 1 1 0 0", false, "ok"},
      {{"3.0E38 0", "0 0"}, "17.00 200.0 0 3.0E38 1 1 0 0", true, "ok"},
  };
  for (const row& r : rows_of) {
    SCOPED_TRACE(r.far_peak);
    for (const char* f : {"tqr_PF.REF", "tqr_PF.ZLF", "tqr_PF.OUT", "tqr_PF.RST"}) fs::remove(dir / f);
    write_file(dir / "far.pik",
               {"Two peaks, one far out",
                "! Ang_init Ang_fin Nbac Npeak Ncyc Inte Inst Jobt Cont Weight Corr Constr Percent IRF",
                "30.0 35.9 2 2 2 10 1 10 0 1 0 50 0 0 0", "1.540560 0.544390", "0.5 0", "0.10 0", "0.2147483648 0",
                "0 0", "0 0", "0 0", "5.0144 1", r.eta0_x[0], r.eta0_x[1], "0 100.0 1", "25.9 100.0 1",
                "32.00 300.2 0 0 1 1 0 0", r.far_peak});
    platform::script::clear_log();
    platform::script::add_answers({"file " + (dir / "far.pik").string(), r.answer});
    tp::fit_from_pik = true;
    bool abort = false;
    fit::cwl_profile_fitting_start(abort);
    std::vector<std::string> written = platform::script::log();
    bool told = false;
    for (const std::string& l : written)
      told = told || l.find("The model gives a value that is no finite number") != std::string::npos;
    EXPECT_EQ(told, r.stops);
    EXPECT_EQ(abort, r.stops);
    std::vector<std::string> rows;
    for (const char* f : {"tqr_PF.REF", "tqr_PF.ZLF", "tqr_PF.OUT", "tqr_PF.RST"}) {
      if (!fs::exists(dir / f)) continue;
      for (const std::string& l : read_file(dir / f)) {
        written.push_back(l);
        if (f == std::string("tqr_PF.REF") && l.size() > 12 && l[0] != '!' && l.rfind(" => ", 0) != 0)
          rows.push_back(l);
      }
    }
    EXPECT_EQ(rows.size(), r.stops ? 0u : 2u);
    for (const std::string& l : written) {
      EXPECT_EQ(l.find("Inf"), std::string::npos) << l;
      EXPECT_EQ(l.find("NaN"), std::string::npos) << l;
    }
  }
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

// The 33-40 degree window of the SiC + Zn pattern of the examples (fityk's
// sample) from a fit input file: three pseudo-Voigt peaks with their own
// widths and mixings, against cfityk's fit of the same window.
TEST_F(FitRun, SiCZnWindowAgreesWithFityk) {
  const auto ora = read_oracles("fit_sic_zn_fityk.txt");
  std::ifstream in(fs::path(TEST_DATA_DIR) / ".." / ".." / "examples" / "sic_zn" / "sic_zn.dat");
  std::vector<float> xs, ys;
  for (std::string l; std::getline(in, l);) {
    std::istringstream s(l);
    float x = 0, y = 0, e = 0;
    if (!(s >> x >> y >> e)) continue;
    if (x >= 30.0f && x <= 45.0f) {
      xs.push_back(x);
      ys.push_back(y);
    }
  }
  ASSERT_GT(xs.size(), 700u);
  pattern(1, xs, ys);
  tp::num_file_on_screen = 1;
  data = dir / "sic_zn.dat";
  tp::data_file(1).name = data.string();
  tp::data_file(1).format = 1;
  const fs::path job = dir / "sic_zn.pik";
  write_file(job, {"SiC + Zn, 33-40 degrees", "33.0 40.0 2 3 50 1 10 2 0 0 50 0 0 0", "1.54051 0", "0 0", "0 0",
                   "0 0", "0 0", "0 0", "0 0", "0 0", "0 0", "0 0", "33.0 30 1", "40.0 40 1",
                   "35.65 150 0.5 0.8 1 1 1 1", "36.45 150 0.4 0.8 1 1 1 1", "38.93 100 0.3 0.8 1 1 1 1"});
  bool abort = false;
  run_job(job, abort);
  ASSERT_FALSE(abort);
  EXPECT_TRUE(cw::c.reached);
  EXPECT_EQ(platform::script::answers_left(), 0u);
  for (int k = 1; k <= 3; ++k) {
    const auto& f = ora.at("peak" + std::to_string(k));
    const int p = 12 + 4 * (k - 1);
    EXPECT_NEAR(cw::vs.pv(p), f[0], 2.0 * cw::vs.spv(p)) << "position " << k;
    EXPECT_NEAR(cw::vs.pv(p + 1), f[1], 2.0 * cw::vs.spv(p + 1)) << "area " << k;
    EXPECT_NEAR(cw::vs.pv(p + 2), f[2], 2.0 * cw::vs.spv(p + 2)) << "width " << k;
    EXPECT_NEAR(cw::vs.pv(p + 3), f[3], 2.0 * cw::vs.spv(p + 3)) << "mixing " << k;
    // The single-precision fit lands on fityk's minimum well within that.
    EXPECT_NEAR(cw::vs.pv(p), f[0], 2e-4) << "position " << k;
  }
  EXPECT_NEAR(cw::vs.pv(10), ora.at("background")[0], 2.0 * cw::vs.spv(10));
  EXPECT_NEAR(cw::vs.pv(11), ora.at("background")[1], 2.0 * cw::vs.spv(11));
  EXPECT_EQ(cw::ain, 33.0f);
  EXPECT_EQ(cw::afin, 40.0f);
}

// The plot frame of the mouse tests: 1000 x 1000 pixels, 30 to 36 degrees
// across, 0 to 5000 counts up.
void mouse_frame() {
  namespace pl = tarquil::tqr_plot;
  pl::pixels_w = pl::pixels_h = 1000;
  pl::frame_left = pl::frame_top = 0.0;
  pl::frame_right = pl::frame_bottom = 1.0;
  tp::first_X = 30.0f;
  tp::last_X = 36.0f;
  tp::first_y = 0.0f;
  tp::last_y = 5000.0f;
}
void click(int event, float x, float y) {
  const int px = static_cast<int>(std::lround((x - 30.0f) / 6.0f * 1000.0f));
  const int py = static_cast<int>(std::lround((1.0f - y / 5000.0f) * 1000.0f));
  fit::cwl_zelfit_proc(event, px, py, 1);
}

// The mouse route: two background points, a top and a half-height click per
// peak, the right click, no resolution file, the dialog, the fit and the
// final plot; it ends on scipy's minimum as the file route does.
TEST_F(FitRun, MouseSelectionFitsTheWindow) {
  load();
  mouse_frame();
  tp::ratio_I = 0.5f;
  tp::zelfit_calcul = true;
  tp::npeak = 0;
  tp::zelfit_selected_point = 0;
  tp::scroll_name.irf.clear();
  tp::file_name = data.string();
  tp::fit_file_name = data.string();
  tp::fit_from_pik = false;
  tp::data_directory = dir.string() + "/";
  const auto& y = oracle.at("y");
  auto y_at = [&](float x) { return static_cast<float>(y[static_cast<std::size_t>(std::lround((x - 30.0f) / 0.02f))]); };
  click(realwin::EVENT_LBUTTON_CLICK, 29.0f, 100.0f);  // outside the frame: nothing
  EXPECT_EQ(tp::zelfit_selected_point, 0);
  click(realwin::EVENT_LBUTTON_CLICK, 30.0f, y_at(30.0f));
  click(realwin::EVENT_LBUTTON_CLICK, 36.0f, y_at(36.0f));
  for (float pos : {32.0f, 33.6f}) {
    click(realwin::EVENT_LBUTTON_CLICK, pos, y_at(pos));
    click(realwin::EVENT_LBUTTON_CLICK, pos + 0.06f, 0.5f * y_at(pos));
  }
  EXPECT_EQ(tp::npeak, 2);
  EXPECT_EQ(tp::zelfit_selected_point, 6);
  platform::script::add_answers({"cancel", "answer * 66 40", "ok", "ok"});
  click(realwin::EVENT_RBUTTON_CLICK, 33.0f, 100.0f);
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_TRUE(cw::c.reached);
  EXPECT_TRUE(tp::zelfit_again);
  EXPECT_FALSE(tp::zelfit_calcul);
  const auto& sol = oracle.at("solution");
  const auto& sig = oracle.at("sigma");
  for (int j = 0; j < 8; ++j) EXPECT_NEAR(cw::vs.pv(free_slots[j]), sol[j], 0.2 * sig[j]) << j;
  // The final plot: observed, two sub-profiles, calculated, difference, marks.
  EXPECT_EQ(tp::Npat, 6);
  EXPECT_EQ(tp::data_file(6).comment, "peaks positions");
  EXPECT_TRUE(fs::exists(dir / "peak_2.xy"));
  // The model started from the clicks: W the square of the mean clicked
  // width, the width shifts 0, the intensities heights times widths.
  int w_lines = 0;
  for (const std::string& l : read_file(dir / "two_peaks_PF.OUT")) {
    if (l.rfind(" => Parameter  W", 0) == 0) {
      EXPECT_NEAR(std::stof(l.substr(28, 14)), 0.0144f, 1e-5f);
      ++w_lines;
    }
  }
  EXPECT_EQ(w_lines, 1);
}

TEST_F(FitRun, MouseSelectionRefusesASixteenthPeak) {
  load();
  mouse_frame();
  tp::zelfit_calcul = true;
  tp::npeak = 0;
  tp::zelfit_selected_point = 0;
  click(realwin::EVENT_LBUTTON_CLICK, 30.0f, 100.0f);
  click(realwin::EVENT_LBUTTON_CLICK, 36.0f, 100.0f);
  for (int k = 0; k < 15; ++k) {
    click(realwin::EVENT_LBUTTON_CLICK, 30.2f + 0.3f * float(k), 1000.0f);
    click(realwin::EVENT_LBUTTON_CLICK, 30.25f + 0.3f * float(k), 500.0f);
  }
  EXPECT_EQ(tp::npeak, 15);
  platform::script::add_answers({"ok"});
  click(realwin::EVENT_LBUTTON_CLICK, 35.5f, 1000.0f);
  EXPECT_TRUE(log_has("!! Maximum peaks number = 15 !!"));
  EXPECT_EQ(tp::zelfit_selected_point, 32);
  // A right click with no peak ends the selection without a fit.
  tp::npeak = 0;
  click(realwin::EVENT_RBUTTON_CLICK, 33.0f, 100.0f);
  EXPECT_FALSE(tp::zelfit_calcul);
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
