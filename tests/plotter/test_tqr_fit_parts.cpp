// The pieces of tarquil's single-peak fits around the run: the parameter
// dialogs and their outcomes, the result window and its component block, the
// final plot with a small store, and the time-of-flight run from a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "plotter/calc/tqr_irf.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/fit/tof_diffraction.h"
#include "plotter/fit/tqr_fit.h"
#include "plotter/fit/tqr_fit_run.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_prf.h"
#include "plotter/tqr_plot.h"
#include "platform/realwin/realwin.h"
#include "tqr_calc_fixture.h"
#include "tqr_fit_test_helpers.h"

namespace fs = std::filesystem;
namespace cw = tarquil::cw_diffraction_pv;
namespace tof = tarquil::tof_diffraction;
namespace fit = tarquil::fit;
using crystlib::farray;

namespace {

// The items of the last dialog of that title in the script log.
int dialog_items(const std::string& title) {
  int n = -1;
  for (const std::string& l : platform::script::log()) {
    if (l.rfind("dialog \"" + title + "\" shown", 0) == 0) {
      n = 0;
      continue;
    }
    if (n >= 0 && l.rfind("  item ", 0) == 0) ++n;
    else if (n > 0) break;
  }
  return n;
}

// The lines written to a scrolling window, as the script log holds them.
std::vector<std::string> window_lines(int win) {
  std::vector<std::string> out;
  const std::string head = "scroll " + std::to_string(win) + " \"";
  for (const std::string& l : platform::script::log()) {
    if (l.rfind(head, 0) != 0) continue;
    std::string t;
    for (std::size_t i = head.size(); i + 1 < l.size(); ++i) {
      if (l[i] == '\\' && i + 2 < l.size()) ++i;
      t += l[i];
    }
    out.push_back(t);
  }
  return out;
}

class FitParts : public CalcStore {
 protected:
  void SetUp() override {
    CalcStore::SetUp();
    cw::vs = {};
    cw::c = {};
    tof::vs = {};
    tof::c = {};
    cw::asymmetry_switch = false;
    tp::zelfit_again = false;
    tp::X_space = 1;
    tp::alpha1 = 1.540560f;
    tp::alpha2 = 1.544390f;
    tp::ratio_I = 0.5f;
    tp::IRESO = 0;
    tp::IRF_known = false;
    tp::create_IRF_file = tp::create_IPC_file = false;
    tp::zelfit_text_window = tp::zelfit_chi2_window = 0;
  }
  void TearDown() override {
    crystlib::units::close_all();
    CalcStore::TearDown();
  }
  // The names of a result-window run on the data file <base>.dat of the
  // scratch folder, the pattern on screen titled title.
  void component_run_names(const std::string& base, const std::string& title) {
    tp::scroll_name.irf = "inst.irf";
    tp::fit_file_name = (dir / (base + ".dat")).string();
    tp::fichier_reduit = base + ".dat";
    cw::filecode = (dir / base).string();
    tp::data_file(1).comment = title;
    tp::num_file_on_screen = 1;
    tp::Npat = 1;
  }
  // The result window of a four-point fit of the model, with its files
  // <base>_PF.REF and <base>_PF.IPC in the scratch folder.
  void four_point_result_window(const std::string& base) {
    fit::open_result_file(fit::ref_file, (dir / (base + "_PF.REF")).string(), {}, 0);
    fit::open_result_file(fit::ipc_file, (dir / (base + "_PF.IPC")).string(), {}, 0);
    farray<float, 1> yo(4), yc(4), w(4);
    for (int i = 1; i <= 4; ++i) yo(i) = 100.0f, yc(i) = 99.0f, w(i) = 0.01f;
    platform::script::add_answers({"ok"});
    cw::c.npvar = 6;
    fit::cwl_zlf_output_window(1.0f, 4, yo, yc, w);
    fit::close_result_files();
  }
  // A model of npk peaks in 30..36, two background points.
  static void cw_model(int npk) {
    cw::n_ba = 2;
    tp::npeak = npk;
    cw::npeakx = npk;
    cw::ain = 30.0f;
    cw::afin = 36.0f;
    cw::bac_pos(1) = 30.0f;
    cw::bac_pos(2) = 36.0f;
    cw::vs.np = 11 + 4 * npk;
    cw::vs.pv(10) = 100.0f;
    cw::vs.pv(11) = 80.0f;
    for (int k = 1; k <= npk; ++k) {
      const int p = 12 + 4 * (k - 1);
      cw::vs.pv(p) = 31.0f + 1.5f * float(k - 1);
      cw::vs.pv(p + 1) = 500.0f * float(k);
      cw::vs.pv(p + 2) = 0.1f;
    }
  }
};

// ---------------------------------------------------------------- dialogs

const char* const cw_title = "Starting parameters for CWL data profile fitting procedure";
const char* const tof_title = "Starting parameters for TOF data profile fitting procedure";

TEST_F(FitParts, ConstantWavelengthDialogOutcomes) {
  // Items with two peaks: the peak rows from 47, cycles 66, buttons 67 to 70,
  // keep boxes 71 and 72, radio buttons 73 to 75.
  struct dialog_case {
    const char* what;
    std::vector<std::string> answers;
    bool add, load, calcul;
    int npeak;
  };
  const std::vector<dialog_case> cases = {
      {"OK", {"answer * 66 150", "answer * 37 0", "ok"}, false, false, true, 2},
      {"Cancel", {"cancel"}, false, false, false, 2},
      {"Load IRF file", {"button 70", "cancel"}, false, true, false, 2},
      {"Add peak(s)", {"button 69"}, true, false, true, 2},
      {"one keep box cleared", {"answer * 71 0", "answer * 59 2.5", "ok"}, false, false, true, 1},
      {"no keep box", {"answer * 71 0", "answer * 72 0", "ok"}, false, false, true, 2},
      {"blank ratio", {"answer * 10 \"\"", "ok"}, false, false, true, 2},
      {"peak on the window end", {"answer * 48 30", "ok"}, false, false, true, 1},
      {"unreadable field", {"answer * 4 abc", "ok", "ok"}, true, true, true, 2},
      {"U, V, Z, X boxes", {"answer * 26 1", "answer * 29 1", "answer * 35 1", "answer * 41 1", "ok"}, false, false,
       true, 2},
  };
  for (const dialog_case& k : cases) {
    platform::script::clear_log();
    cw::vs = {};
    cw::c = {};
    cw_model(2);
    cw::vs.pv(8) = 0.0f;
    cw::vs.pv(7) = 0.3f;
    tp::add_peaks = tp::load_irf_file = tp::zelfit_calcul = true;
    tp::zelfit_selected_point = 6;
    platform::script::add_answers(k.answers);
    tp::nb_item = 10 * tp::npeak + 55;
    fit::cwl_dialog_box_zelfit_parameters();
    EXPECT_EQ(platform::script::answers_left(), 0u) << k.what;
    EXPECT_EQ(dialog_items(cw_title), 75) << k.what;
    EXPECT_EQ(tp::add_peaks, k.add) << k.what;
    EXPECT_EQ(tp::load_irf_file, k.load) << k.what;
    EXPECT_EQ(tp::zelfit_calcul, k.calcul) << k.what;
    EXPECT_EQ(tp::npeak, k.npeak) << k.what;
    // The preparation defaults stand whatever the outcome.
    EXPECT_EQ(cw::vs.pv(7), 0.0f) << k.what;
    EXPECT_EQ(cw::vs.code(4) + cw::vs.code(5) + cw::vs.code(7) + cw::vs.code(9), 0) << k.what;
    const std::string w = k.what;
    if (w == "OK") {
      EXPECT_EQ(cw::c.icyc, 99);
      EXPECT_FLOAT_EQ(cw::vs.pv(8), 2.0e-4f) << "Eta0 entered as 0";
      EXPECT_EQ(cw::jobtyp, 1);
      EXPECT_NEAR(cw::rla, 1.544390f / 1.540560f, 1e-6);
      EXPECT_EQ(cw::vs.code(10) + cw::vs.code(11), 2);
      EXPECT_EQ(cw::vs.code(12) + cw::vs.code(13), 2);
      EXPECT_EQ(cw::vs.code(14), 0) << "FWHM shift of one of two peaks";
      EXPECT_EQ(cw::vs.code(6), 1) << "W starts checked with several peaks and IRESO 0";
    } else if (w == "Cancel") {
      EXPECT_FLOAT_EQ(cw::vs.pv(8), 1.0e-4f) << "shown as 1.0e-4 and kept";
      EXPECT_EQ(cw::c.icyc, 30);
    } else if (w == "one keep box cleared") {
      EXPECT_FLOAT_EQ(cw::vs.pv(12), 32.5f) << "the second peak moves to slot 1";
      EXPECT_FLOAT_EQ(cw::vs.pv(13), 2.5f);
      EXPECT_EQ(tp::zelfit_selected_point, 4);
    } else if (w == "blank ratio") {
      EXPECT_EQ(cw::jobtyp, 2);
      EXPECT_EQ(cw::rla, 1.0f);
    } else if (w == "unreadable field") {
      EXPECT_TRUE(log_has("Xmax")) << "the field is named";
      EXPECT_TRUE(fit::reopen_dialog);
      EXPECT_FLOAT_EQ(cw::ain, 30.0f);
    } else if (w == "peak on the window end") {
      EXPECT_FLOAT_EQ(cw::vs.pv(12), 32.5f);
    }
  }
}

TEST_F(FitParts, DialogRepacksAFileModelToItsEndBackgroundPoints) {
  cw::n_ba = 4;
  tp::npeak = 1;
  cw::vs.np = 9 + 4 + 4;
  cw::ain = 30.0f;
  cw::afin = 36.0f;
  const float bac[4] = {30, 32, 34, 36};
  for (int i = 1; i <= 4; ++i) {
    cw::bac_pos(i) = bac[i - 1];
    cw::vs.pv(9 + i) = 100.0f + float(i);
  }
  cw::vs.pv(14) = 33.0f;
  cw::vs.pv(15) = 700.0f;
  cw::vs.code(15) = 1;
  tp::zelfit_again = true;
  platform::script::add_answers({"cancel"});
  fit::cwl_dialog_box_zelfit_parameters();
  EXPECT_EQ(cw::n_ba, 2);
  EXPECT_EQ(cw::vs.pv(11), 104.0f);
  EXPECT_EQ(cw::bac_pos(2), 36.0f);
  EXPECT_EQ(cw::vs.pv(12), 33.0f);
  EXPECT_EQ(cw::vs.pv(13), 700.0f);
  EXPECT_EQ(cw::vs.code(13), 1);
}

TEST_F(FitParts, TimeOfFlightDialogOutcomes) {
  // Items with one peak: 37 fixed, the peak row 38 to 50, cycles 52, buttons
  // 53 to 56, keep box 57.
  struct dialog_case {
    const char* what;
    float coefficient;
    std::vector<std::string> answers;
    bool calcul, lecture;
  };
  const std::vector<dialog_case> cases = {
      {"OK", 5000.0f, {"answer * 21 1", "ok"}, true, true},
      {"zero coefficient", 5000.0f, {"answer * 6 0", "ok", "ok"}, false, false},
      {"blank coefficient", 0.0f, {"answer * 6 \"\"", "ok", "ok"}, false, false},
      {"Cancel", 5000.0f, {"cancel"}, false, true},
  };
  for (const dialog_case& k : cases) {
    platform::script::clear_log();
    tof::vs = {};
    tof::n_ba = 2;
    tof::ain = 9000.0f;
    tof::afin = 11000.0f;
    tof::d_to_tof = k.coefficient;
    tof::vs.pv(9) = 10000.0f;
    tof::vs.pv(10) = 900.0f;
    tp::npeak = 1;
    tarquil::calc::alfa0 = 0.01f;
    tarquil::calc::alfa1 = 0.1f;
    tp::nb_item = 14 + 43;
    platform::script::add_answers(k.answers);
    fit::tof_dialog_box_zelfit_parameters();
    EXPECT_EQ(platform::script::answers_left(), 0u) << k.what;
    EXPECT_EQ(dialog_items(tof_title), 57) << k.what;
    EXPECT_EQ(tp::zelfit_calcul, k.calcul) << k.what;
    EXPECT_EQ(tp::Lecture_ok, k.lecture) << k.what;
    const std::string w = k.what;
    if (w == "OK") {
      EXPECT_EQ(tof::vs.code(3), 1) << "Sig-2 box read";
      EXPECT_EQ(tof::vs.code(9) + tof::vs.code(10), 2);
      EXPECT_NEAR(tof::vs.pv(1), 0.1f / 2.0f + 0.01f, 1e-6) << "alpha at the window centre, d = 2";
    }
    if (w == "blank coefficient") {
      EXPECT_EQ(tof::vs.pv(1), 0.0f) << "no coefficient: alpha shown unchanged";
    }
    if (!k.lecture) {
      EXPECT_TRUE(log_has("d to TOF coefficient must absolutely be entered")) << k.what;
    }
  }
  // A window not yet chosen (both limits at zero): the global values are
  // shown as they stand, not as NaN or infinity from a centre at d = 0.
  tof::vs = {};
  tof::n_ba = 2;
  tof::ain = tof::afin = 0.0f;
  tof::d_to_tof = 5000.0f;
  tp::npeak = 1;
  platform::script::add_answers({"cancel"});
  fit::tof_dialog_box_zelfit_parameters();
  for (int j = 1; j <= 6; ++j) EXPECT_EQ(tof::vs.pv(j), 0.0f) << "global value " << j;
}

// ---------------------------------------------------------------- result window

// One pass of the model with derivatives, as the end of a fit leaves it.
void evaluate_model() {
  farray<float, 1> a(cw::max_parameters), der(cw::max_parameters);
  int j = 0;
  for (int k = 1; k <= cw::vs.np; ++k)
    if (cw::vs.code(k) != 0) a(++j) = cw::vs.pv(k);
  float y = 0;
  cw::sum_pv_peaks(1, cw::ain, y, a, &der);
}

TEST_F(FitParts, ResultWindowWithComponentBlocks) {
  for (int ireso : {1, 4}) {
    platform::script::clear_log();
    tp::zelfit_text_window = 0;
    cw::vs = {};
    cw::jobtyp = 2;
    cw_model(3);
    cw::vs.pv(6) = 0.01f;
    cw::vs.pv(8) = 0.4f;
    for (int i = 1; i <= cw::vs.np; ++i) cw::vs.code(i) = 1;
    cw::vs.code(1) = cw::vs.code(2) = cw::vs.code(3) = cw::vs.code(7) = cw::vs.code(9) = 0;
    cw::vs.pv(12 + 4 * 2 + 3) = 0.8f;  // third peak: eta above 1, not a Voigt profile
    cw::vs.pv(14) = -0.05f;            // first peak narrower than the instrument (IRESO 1)
    cw::vs.pv(18) = 0.3f;
    for (int i = 1; i <= cw::vs.np; ++i) cw::vs.spv(i) = 0.001f * float(i);
    evaluate_model();
    tp::IRF_known = true;
    tp::create_IPC_file = true;
    tp::IRESO = ireso;
    component_run_names("win", "window");
    if (ireso == 1) {
      // A large instrumental width on the first peak: no sample width.
      tp::my_U = 0.0f;
      tp::my_V = 0.0f;
      tp::my_W = 0.0256f;
      tp::my_X = 0.0f;
      tp::my_Y = 0.02f;
      tp::my_Z = 0.0f;
    } else {
      tp::npts_IRF = 3;
      tp::X_IRESO_4 = farray<float, 1>(3);
      tp::HG_IRESO_4 = farray<float, 1>(3);
      tp::HL_IRESO_4 = farray<float, 1>(3);
      const float xs[3] = {20, 40, 60}, hg[3] = {0.04f, 0.05f, 0.06f}, hl[3] = {0.01f, 0.012f, 0.014f};
      for (int i = 1; i <= 3; ++i) {
        tp::X_IRESO_4(i) = xs[i - 1];
        tp::HG_IRESO_4(i) = hg[i - 1];
        tp::HL_IRESO_4(i) = hl[i - 1];
      }
    }
    fit::open_result_file(fit::ref_file, (dir / "win_PF.REF").string(), {}, 0);
    fit::open_result_file(fit::ipc_file, (dir / "win_PF.IPC").string(), {}, 0);
    const int n = 4;
    farray<float, 1> yo(n), yc(n), w(n);
    for (int i = 1; i <= n; ++i) {
      yo(i) = 100.0f + float(i);
      yc(i) = 100.0f + 0.9f * float(i);
      w(i) = 0.01f;
    }
    platform::script::add_answers({"ok"});
    cw::c.npvar = 6;
    fit::cwl_zlf_output_window(1.25f, n, yo, yc, w);
    fit::close_result_files();
    EXPECT_EQ(platform::script::answers_left(), 0u);
    auto lines = window_lines(tp::zelfit_text_window);
    // The scratch folder stands as <dir> in the golden text.
    for (std::string& l : lines)
      for (std::size_t at; (at = l.find(dir.string())) != std::string::npos;) l.replace(at, dir.string().size(), "<dir>");
    check_golden(lines, ireso == 1 ? "fit_window_ireso1.txt" : "fit_window_ireso4.txt");
    const auto ipc = read_file(dir / "win_PF.IPC");
    EXPECT_GE(ipc.size(), 25u);
    EXPECT_TRUE(log_has("win_PF.IPC FILE has been created"));
  }
}

// The intrinsic components of the fitted peaks against the formulas they
// stand for, computed here in double precision from each peak's total FWHM H
// and mixing eta: the Thompson-Cox-Hastings split of (H, eta) into HG and HL
// (solved by bisection), the instrument's HGi^2 = U tan^2 + V tan + W and
// HLi = X tan + Y/cos + Z taken off, the sample's integral breadths in
// 1/A (beta = b cos(theta) / lambda, b in radians of 2theta), the Voigt
// breadth exp(-k^2)/erfc(k) times betaG with k = betaL/(sqrt(pi) betaG), the
// Scherrer size 1/beta* and the maximum strain beta*/(2 d*). The listed breadth
// follows de Keijser's approximation of the Voigt breadth, within 1.1 % of the
// exact one. The averages go over the peaks that gave a size: a peak
// narrower than the instrument in its Gaussian or in its Lorentzian part has
// none.
TEST_F(FitParts, IntrinsicComponentsAgreeWithTheirFormulas) {
  cw::vs = {};
  cw::jobtyp = 2;
  constexpr int peaks = 6;
  const float pos[peaks] = {25.0f, 48.0f, 60.0f, 75.0f, 110.0f, 90.0f};
  const float dfwhm[peaks] = {0.05f, 0.12f, -0.09f, 0.0f, 0.03f, 0.1f};
  const float deta[peaks] = {0.1f, 0.3f, 0.0f, 0.0f, 0.3f, -0.29f};
  cw::n_ba = 2;
  tp::npeak = cw::npeakx = peaks;
  cw::ain = 20.0f;
  cw::afin = 120.0f;
  cw::bac_pos(1) = 20.0f;
  cw::bac_pos(2) = 120.0f;
  cw::vs.np = 11 + 4 * peaks;
  cw::vs.pv(4) = 0.02f;  // U
  cw::vs.pv(6) = 0.01f;  // W
  cw::vs.pv(8) = 0.3f;   // Eta0
  cw::vs.pv(10) = 100.0f;
  cw::vs.pv(11) = 80.0f;
  for (int k = 1; k <= peaks; ++k) {
    const int p = 12 + 4 * (k - 1);
    cw::vs.pv(p) = pos[k - 1];
    cw::vs.pv(p + 1) = 1000.0f;
    cw::vs.pv(p + 2) = dfwhm[k - 1];
    cw::vs.pv(p + 3) = deta[k - 1];
  }
  for (int i = 1; i <= cw::vs.np; ++i) cw::vs.code(i) = 1, cw::vs.spv(i) = 0.001f;
  evaluate_model();
  tp::IRF_known = true;
  tp::create_IPC_file = true;
  tp::IRESO = 1;
  const double U = 0.004, V = -0.002, W = 0.003, X = 0.01, Y = 0.005, Z = 0.002;
  tp::my_U = float(U), tp::my_V = float(V), tp::my_W = float(W);
  tp::my_X = float(X), tp::my_Y = float(Y), tp::my_Z = float(Z);
  component_run_names("known", "known");
  four_point_result_window("known");

  // Root of f in [lo, hi] by bisection (f(lo) and f(hi) of opposite signs).
  const auto root = [](auto f, double lo, double hi) {
    const bool up = f(hi) > f(lo);
    for (int i = 0; i < 200; ++i) {
      const double m = 0.5 * (lo + hi);
      ((f(m) > 0) == up ? hi : lo) = m;
    }
    return 0.5 * (lo + hi);
  };
  const auto tch = [](double g, double l) {
    return std::pow(std::pow(g, 5) + 2.69269 * std::pow(g, 4) * l + 2.42843 * std::pow(g, 3) * l * l +
                        4.47163 * g * g * std::pow(l, 3) + 0.07842 * g * std::pow(l, 4) + std::pow(l, 5),
                    0.2);
  };
  const double lambda = tp::alpha1, rad = M_PI / 180.0, gauss = 0.5 * std::sqrt(M_PI / std::log(2.0));
  struct ref_line {
    double hgo, hgi, hg, hlo, hli, hl, beta, size, strain;
  };
  std::vector<ref_line> want;
  std::vector<bool> sized;
  for (int k = 1; k <= peaks; ++k) {
    const double h = cw::fwhm1(k), eta = cw::eta1(k), th = 0.5 * pos[k - 1] * rad;
    ASSERT_GT(h, 0.0);
    ASSERT_TRUE(eta > 0.0 && eta < 1.0) << k;
    const double q = root([&](double r) { return r * (1.36603 - 0.47719 * r + 0.11116 * r * r) - eta; }, 0.0, 1.0);
    ref_line r{};
    r.hlo = q * h;
    r.hgo = root([&](double g) { return tch(g, r.hlo) - h; }, 0.0, h);
    const double t = std::tan(th);
    r.hgi = std::sqrt(U * t * t + V * t + W);
    r.hli = X * t + Y / std::cos(th) + Z;
    sized.push_back(r.hgo > r.hgi && r.hlo > r.hli);
    if (!sized.back()) {
      want.push_back(r);
      continue;
    }
    r.hg = std::sqrt(r.hgo * r.hgo - r.hgi * r.hgi);
    r.hl = r.hlo - r.hli;
    const double to_recip = std::cos(th) * rad / lambda;  // degrees of 2theta to 1/A
    const double bg = gauss * r.hg * to_recip, bl = 0.5 * M_PI * r.hl * to_recip;
    const double kk = bl / (std::sqrt(M_PI) * bg);
    r.beta = bg * std::exp(-kk * kk) / std::erfc(kk);
    r.size = 1.0 / r.beta;
    r.strain = 0.5 * r.beta / (2.0 * std::sin(th) / lambda);
    want.push_back(r);
  }
  // Peak 3 is narrower than the instrument, peak 6 only in its Lorentzian
  // part: no size.
  EXPECT_EQ(std::count(sized.begin(), sized.end(), true), 4);
  EXPECT_FALSE(sized[2]);
  EXPECT_FALSE(sized[5]);
  EXPECT_GT(want[5].hgo, want[5].hgi);

  std::vector<std::vector<double>> got;
  double avg_size = 0, avg_strain = 0;
  int negative = 0, lorentzian_negative = 0;
  for (const std::string& l : read_file(dir / "known_PF.IPC")) {
    if (l.find("HG_sample negative") != std::string::npos) ++negative;
    if (l.find("HL_sample negative") != std::string::npos) {
      ++lorentzian_negative;
      EXPECT_NEAR(std::stod(l), pos[5], 1e-4);
    }
    std::smatch m;
    if (std::regex_search(l, m, std::regex(R"(Average apparent size and standard deviation \(anisotropy\):\s+(\S+))")))
      avg_size = std::stod(m[1]);
    if (std::regex_search(l, m, std::regex(R"(Average max strain and standard deviation \(anisotropy\)   :\s+(\S+))")))
      avg_strain = std::stod(m[1]);
    if (l.empty() || l[0] == '!' || l.find("<<<") != std::string::npos || l.find(">>") != std::string::npos) continue;
    std::istringstream in(l);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    ASSERT_EQ(v.size(), 19u) << l;
    got.push_back(v);
  }
  EXPECT_EQ(negative, 1);
  EXPECT_EQ(lorentzian_negative, 1);
  ASSERT_EQ(got.size(), 4u);
  double sum_size = 0, sum_strain = 0;
  std::size_t g = 0;
  for (int k = 1; k <= peaks; ++k) {
    if (!sized[static_cast<std::size_t>(k - 1)]) continue;
    SCOPED_TRACE(k);
    const auto& v = got[g++];
    const auto& r = want[static_cast<std::size_t>(k - 1)];
    EXPECT_NEAR(v[0], pos[k - 1], 1e-4);
    EXPECT_NEAR(v[1], 2.0 * std::sin(0.5 * pos[k - 1] * rad) / lambda, 1e-4);
    const double widths[6] = {r.hgo, r.hgi, r.hg, r.hlo, r.hli, r.hl};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(v[2 + i], widths[i], 2e-4) << "width " << i;
    // Breadths x 1000; the size in A, the strain in units of 10^-3.
    EXPECT_NEAR(v[14], 1000.0 * r.beta, 0.011 * 1000.0 * r.beta);
    EXPECT_NEAR(v[17], r.size, 0.011 * r.size);
    EXPECT_NEAR(v[18], 1000.0 * r.strain, 0.011 * 1000.0 * r.strain);
    sum_size += v[17];
    sum_strain += v[18];
  }
  EXPECT_NEAR(avg_size, sum_size / 4.0, 0.01);
  EXPECT_NEAR(avg_strain, sum_strain / 4.0, 1e-4);
}

// A peak exactly as broad as the instrument in one part or both: the
// instrument is built from the first peak's own Gaussian and Lorentzian
// widths (U = V = X = Y = 0, W = HGo^2, Z = HLo), so the sample's width of
// that part is exactly 0. With no Gaussian part the Voigt breadth is the
// Lorentzian one (it was NaN); with neither, the peak has no finite size
// (99999) and stays out of the averages, which are the second peak's. The
// file holds numbers only, as the plotter reads it back.
TEST_F(FitParts, IntrinsicComponentsOfAPeakAsBroadAsTheInstrument) {
  struct edge_case {
    const char* name;
    bool gauss_equal, lorentz_equal;
  };
  const edge_case cases[] = {
      {"Gaussian equal", true, false},
      {"Lorentzian equal", false, true},
      {"both equal", true, true},
  };
  for (const edge_case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::script::clear_log();
    tp::zelfit_text_window = 0;
    cw::vs = {};
    cw::jobtyp = 2;
    cw_model(2);
    cw::vs.pv(6) = 0.01f;  // W
    cw::vs.pv(8) = 0.4f;   // Eta0
    cw::vs.pv(18) = 0.2f;  // the second peak broader
    for (int i = 1; i <= cw::vs.np; ++i) cw::vs.code(i) = 1, cw::vs.spv(i) = 0.001f;
    evaluate_model();
    // The first peak's split as the block makes it.
    tp::Lecture_ok = true;
    cw::h = cw::fwhm1(1);
    cw::eta = cw::eta1(1);
    const float hlo = tarquil::calc::zbrent(tarquil::calc::feta, 0.0f, 1.0f, 1.0e-6f) * cw::fwhm1(1);
    cw::hl = hlo;
    const float hgo = tarquil::calc::zbrent(tarquil::calc::fgau, 0.0f, cw::fwhm1(1), 1.0e-6f);
    ASSERT_TRUE(tp::Lecture_ok);
    ASSERT_GT(hgo, 0.0f);
    ASSERT_GT(hlo, 0.0f);
    tp::IRF_known = true;
    tp::create_IPC_file = true;
    tp::IRESO = 1;
    tp::my_U = tp::my_V = tp::my_X = tp::my_Y = 0.0f;
    tp::my_W = c.gauss_equal ? hgo * hgo : 0.25f * hgo * hgo;
    tp::my_Z = c.lorentz_equal ? hlo : 0.5f * hlo;
    float hgi = 0, hli = 0;
    tarquil::calc::calcul_hg_hl(cw::vs.pv(12), hgi, hli);
    ASSERT_EQ(hgi == hgo, c.gauss_equal);
    ASSERT_EQ(hli == hlo, c.lorentz_equal);
    component_run_names("edge", "edge");
    fs::remove(dir / "edge_PF.REF");
    fs::remove(dir / "edge_PF.IPC");
    four_point_result_window("edge");

    std::vector<std::vector<double>> peaks;
    double avg_size = -1;
    for (const std::string& l : read_file(dir / "edge_PF.IPC")) {
      std::string lower = l;
      for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(lower.find("nan"), std::string::npos) << l;
      EXPECT_EQ(lower.find("inf"), std::string::npos) << l;
      std::smatch m;
      if (std::regex_search(l, m, std::regex(R"(Average apparent size and standard deviation \(anisotropy\):\s+(\S+))")))
        avg_size = std::stod(m[1]);
      if (l.empty() || l[0] == '!' || l.find("<<<") != std::string::npos || l.find(">>") != std::string::npos) continue;
      std::istringstream in(l);
      std::vector<double> v;
      for (double x; in >> x;) v.push_back(x);
      ASSERT_EQ(v.size(), 19u) << l;
      peaks.push_back(v);
    }
    for (const std::string& l : window_lines(tp::zelfit_text_window)) {
      EXPECT_EQ(l.find("NaN"), std::string::npos) << l;
      EXPECT_EQ(l.find("Inf"), std::string::npos) << l;
    }
    ASSERT_EQ(peaks.size(), 2u);
    const auto& v = peaks[0];
    // Columns: 4 HG, 7 HL, 10 betaG*, 13 betaL*, 14 beta*.
    if (c.gauss_equal) {
      EXPECT_EQ(v[4], 0.0);
      EXPECT_EQ(v[10], 0.0);
      EXPECT_EQ(v[14], v[13]) << "beta* is betaL*";
    }
    if (c.lorentz_equal) {
      EXPECT_EQ(v[7], 0.0);
      EXPECT_EQ(v[13], 0.0);
      EXPECT_EQ(v[14], v[10]) << "beta* is betaG*";
    }
    if (c.gauss_equal && c.lorentz_equal) {
      EXPECT_EQ(v[14], 0.0);
      EXPECT_EQ(v[17], 99999.0);
      EXPECT_EQ(v[18], 0.0);
      EXPECT_NEAR(avg_size, peaks[1][17], 0.011);
    } else {
      EXPECT_GT(v[14], 0.0);
      EXPECT_NEAR(v[17], 1000.0 / v[14], 1e-3 * v[17]);
      EXPECT_NEAR(avg_size, 0.5 * (v[17] + peaks[1][17]), 0.011);
    }
  }
}

// ---------------------------------------------------------------- final plot

TEST_F(FitParts, FinalPlotFillsTheStoreWithinItsCapacity) {
  struct plot_case {
    int max_patterns, npeak;
    bool abort;
    std::vector<std::string> legends;
  };
  const std::vector<plot_case> cases = {
      {8, 3, false, {"Yobs", "peak_1.xy", "peak_2.xy", "peak_3.xy", "tqr_fit.cal", "Yobs-Ycalc", "peaks positions"}},
      {8, 1, false, {"Yobs", "tqr_fit.cal", "Yobs-Ycalc", "peaks positions"}},
      {8, 3, true, {"Yobs", "peak_1.xy", "peak_2.xy", "peak_3.xy", "peaks positions"}},
      {7, 3, false, {"Yobs", "tqr_fit.cal", "Yobs-Ycalc", "peaks positions"}},
      {4, 3, false, {"Yobs", "tqr_fit.cal", "Yobs-Ycalc"}},
      {3, 2, false, {"Yobs", "tqr_fit.cal"}},
  };
  for (const plot_case& k : cases) {
    tp::deallocate_arrays();
    tp::MaxCourbes = k.max_patterns;
    tp::allocate_arrays();
    tp::data_directory = dir.string() + "/";
    cw_model(k.npeak);
    write_file(dir / "peak_7.xy", {"old"});
    write_file(dir / "peak_x.xy", {"other"});
    const int n = 50;
    farray<float, 1> x(n), yo(n), yc(n);
    farray<float, 2> sub(n, k.npeak);
    for (int i = 1; i <= n; ++i) {
      x(i) = 30.0f + 0.12f * float(i - 1);
      yo(i) = 100.0f + float(i);
      yc(i) = 99.0f + float(i);
      for (int j = 1; j <= k.npeak; ++j) sub(i, j) = float(j);
    }
    tp::data_file(1).comment = "pattern";
    tp::num_file_on_screen = 1;
    fit::cwl_fit_final_plot(x, yo, yc, &sub, n, k.abort);
    std::vector<std::string> legends;
    for (int p = 1; p <= tp::Npat; ++p) legends.push_back(tp::data_file(p).comment);
    EXPECT_EQ(legends, k.legends) << k.max_patterns << " " << k.npeak;
    EXPECT_EQ(tp::nb_pattern_to_plot, tp::Npat);
    EXPECT_EQ(tp::pattern(1).color, 255);
    EXPECT_TRUE(fs::exists(dir / "tqr_fit.dom"));
    EXPECT_TRUE(fs::exists(dir / "peak_x.xy")) << "only peak_<digits>.xy files go";
    if (k.legends.size() > 4 && k.npeak == 3) {
      EXPECT_FALSE(fs::exists(dir / "peak_7.xy"));
    }
    if (k.legends.back() == "peaks positions") {
      const auto peaks = read_file(dir / "peaks.xy");
      ASSERT_EQ(peaks.size(), 2u + k.npeak);
      EXPECT_EQ(peaks[1], "! peaks position");
    }
  }
  // The file of the calculated curve: its title, its count line, a point a line.
  const auto cal = read_file(dir / "tqr_fit.cal");
  ASSERT_EQ(cal.size(), 52u);
  EXPECT_EQ(cal[0].rfind("! TITLE: pattern", 0), 0u);
  EXPECT_EQ(cal[0].size(), 9u + 256u);
  EXPECT_EQ(cal[1], "! Calculated profile with  2 peaks");
  EXPECT_EQ(cal[2], "      30.00000     100.00000");
}

// A peak on the window's end gets neither a sub-profile nor a marker; peak 10
// is numbered with two digits.
TEST_F(FitParts, FinalPlotLeavesPeaksOnTheWindowEnds) {
  tp::deallocate_arrays();
  tp::MaxCourbes = 20;
  tp::allocate_arrays();
  tp::data_directory = dir.string() + "/";
  cw_model(10);
  cw::vs.pv(12) = 30.0f;  // on ain
  for (int k = 2; k <= 10; ++k) cw::vs.pv(12 + 4 * (k - 1)) = 30.2f + 0.5f * float(k - 1);
  const int n = 60;
  farray<float, 1> x(n), yo(n), yc(n);
  farray<float, 2> sub(n, 10);
  for (int i = 1; i <= n; ++i) {
    x(i) = 30.0f + 0.1f * float(i - 1);
    yo(i) = yc(i) = 10.0f;
  }
  fit::cwl_fit_final_plot(x, yo, yc, &sub, n, false);
  EXPECT_FALSE(fs::exists(dir / "peak_1.xy"));
  EXPECT_TRUE(fs::exists(dir / "peak_10.xy"));
  EXPECT_EQ(read_file(dir / "peak_10.xy")[1], "! Peak: 10");
  EXPECT_EQ(read_file(dir / "peaks.xy").size(), 2u + 9u);
  EXPECT_EQ(tp::nombre_de_points(tp::Npat), 9);
}

// ---------------------------------------------------------------- time of flight

// The noise-free window of the time-of-flight tests: two peaks computed by
// the model itself from tof_truth (every value fixed), 501 points from 9000
// to 11000 microseconds, shown as pattern 1 read from the file data; the
// model is left holding the truth.
const float tof_truth[20] = {0.05f, 0.02f, 40.0f, 30.0f, 20.0f, 0.0f, 80.0f, 60.0f, 9800.0f, 50000.0f,
                             0.0f,  0.0f,  0.0f,  0.0f,  10300.0f, 30000.0f, 0.0f, 0.0f, 0.0f, 0.0f};
// Runs a time-of-flight job file on the data file, answering its two file
// dialogs and the convergence message.
void run_tof_job(const fs::path& job, const fs::path& data, bool& abort) {
  platform::script::add_answers({"file " + job.string(), "file " + data.string(), "ok"});
  tp::fit_from_pik = true;
  fit::tof_profile_fitting_start(abort);
}

void tof_truth_pattern(const fs::path& data, std::vector<float>& xs, std::vector<float>& ys,
                       const float* truth = tof_truth) {
  tof::n_ba = 2;
  tof::bac_pos(1) = 9000.0f;
  tof::bac_pos(2) = 11000.0f;
  tof::d_to_tof = 5000.0f;
  tof::set_nampar(2, 2);
  tof::vs.np = 20;
  for (int i = 1; i <= 20; ++i) {
    tof::vs.pv(i) = truth[i - 1];
    tof::vs.code(i) = 0;
  }
  farray<float, 1> a(1);
  for (int i = 1; i <= 501; ++i) {
    const float t = 9000.0f + 4.0f * float(i - 1);
    float y = 0;
    tof::sum_jorgensen_vondreele_peaks(i, t, y, a, nullptr);
    xs.push_back(t);
    ys.push_back(y);
  }
  CalcStore::pattern(1, xs, ys);
  tp::num_file_on_screen = 1;
  tp::data_file(1).name = data.string();
  tp::data_file(1).format = 1;
  tp::data_file(1).comment = "tof window";
}

// The fit input file of the two peaks: the window, d to TOF, the six global
// parameters, two background points and two peaks near the truth.
std::vector<std::string> tof_job_lines() {
  return {"TITLE: two TOF peaks",
          "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent ",
          "9000.0 11000.0 2 2 40 10 1 0 0 50 0 0", "5000.0", "0.05 0", "0.02 0", "40 0", "30 0", "20 0",
          "0 0", "9000 70 1", "11000 70 1", "9805 45000 0 0 0 0 1 1 0 0 0 0",
          "10296 33000 0 0 0 0 1 1 0 0 0 0"};
}

// The same file cut short, in its background lines or in its peak lines, is
// refused as a wrong format.
TEST_F(FitParts, ATimeOfFlightFileCutShortIsAWrongFormatAndClosesItsUnit) {
  std::vector<float> xs, ys;
  const fs::path data = dir / "tof_two.dat";
  tof_truth_pattern(data, xs, ys);
  for (std::size_t keep : {11u, 13u})  // one of two background lines; one of two peak lines
    expect_refused_as_wrong_format(dir, tof_job_lines(), keep, dir / "tof_two_PF.OUT",
                                   [&](const fs::path& job, bool& abort) { run_tof_job(job, data, abort); });
}

// The truth window shown from the data file, the job file of lines written
// to job and run on it to convergence.
void fit_truth_window(const fs::path& data, const fs::path& job, const std::vector<std::string>& lines,
                      std::vector<float>& xs, std::vector<float>& ys, const float* truth = tof_truth) {
  tof_truth_pattern(data, xs, ys, truth);
  write_file(job, lines);
  bool abort = false;
  run_tof_job(job, data, abort);
  ASSERT_FALSE(abort);
  EXPECT_TRUE(tof::c.reached);
  EXPECT_EQ(platform::script::answers_left(), 0u);
}

// The same with the truth's rise and decay both set to rate: truth receives
// the model's values.
void fit_truth_with_rates(float rate, const fs::path& data, const fs::path& job, const std::vector<std::string>& lines,
                          std::vector<float>& xs, std::vector<float>& ys, float (&truth)[20]) {
  std::copy(tof_truth, tof_truth + 20, truth);
  truth[0] = truth[1] = rate;
  fit_truth_window(data, job, lines, xs, ys, truth);
}

TEST_F(FitParts, TimeOfFlightFileJobRecoversItsPeaksAndReadsBack) {
  std::vector<float> xs, ys;
  const fs::path data = dir / "tof_two.dat";
  ASSERT_NO_FATAL_FAILURE(fit_truth_window(data, dir / "tof.pik", tof_job_lines(), xs, ys));
  const float* truth = tof_truth;
  bool abort = false;
  for (int i : {7, 8, 9, 10, 15, 16}) EXPECT_NEAR(tof::vs.pv(i), truth[i - 1], 1e-3 * truth[i - 1]) << i;
  const std::string base = (dir / "tof_two").string();
  for (const char* s : {"_PF.new", "_TOF.prf", "_PF.REF", "_PF.OUT"}) EXPECT_TRUE(fs::exists(base + s)) << s;
  EXPECT_FALSE(fs::exists(base + "_PF.RST"));
  const auto prf = read_file(base + "_TOF.prf");
  ASSERT_EQ(prf.size(), 4u + 501u);
  EXPECT_EQ(prf[0], "TITLE: tof_two.dat");
  EXPECT_EQ(prf[3], " T.O.F.\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK");
  check_golden(files_golden(base, {"_PF.new", "_TOF.prf", "_PF.REF", "_PF.OUT"}), "fit_tof_files.txt");
  // The profile file read back by the engine profile reader.
  namespace tf = tarquil::tqr_file;
  tf::pattern_index = tf::nb_patterns = tf::active_pattern = 0;
  tf::command_line_mode = true;
  tf::rietveld_mode = false;
  tp::prof_fit_type = {};
  tp::data_tof = true;
  tf::data_file_name = base + "_TOF.prf";
  tf::numero_format = 101;
  tf::lecture_rietveld_file();
  ASSERT_TRUE(tp::io_ok);
  EXPECT_EQ(tp::nombre_de_points(1), 501);
  EXPECT_NEAR(tp::X(1, 1), 9000.0f, 1e-3f);

  // The new starting file runs the same job again.
  const std::vector<float> fitted(tof::vs.pv.begin(), tof::vs.pv.begin() + 20);
  tp::Npat = 0;
  pattern(1, xs, ys);
  platform::script::add_answers({"file " + base + "_PF.new", "file " + data.string(), "ok"});
  fit::tof_profile_fitting_start(abort);
  ASSERT_FALSE(abort);
  for (int i = 1; i <= 20; ++i) EXPECT_NEAR(tof::vs.pv(i), fitted[i - 1], 1e-4 * std::fabs(fitted[i - 1]) + 1e-6) << i;
}

// The two-peak window of the model itself fitted from a start well away from
// it: positions a third of a width off on either side, intensities 30 % off,
// the background 20 counts off, and the Gaussian width (Sig-0), the rise and
// the decay free with them. Every value comes back: the positions to a
// hundredth of the width, the intensities and the shape to a per cent.
TEST_F(FitParts, TimeOfFlightFitRecoversItsOwnProfileFromAFarStart) {
  std::vector<float> xs, ys;
  ASSERT_NO_FATAL_FAILURE(fit_truth_window(
      dir / "tof_far.dat", dir / "tof_far.pik",
      {"TITLE: two TOF peaks from afar", "9000.0 11000.0 2 2 60 10 1 0 0 50 0 0", "5000.0", "0.04 1", "0.025 1",
       "40 0", "30 0", "60 1", "0 0", "9000 100 1", "11000 40 1", "9780 65000 0 0 0 0 1 1 0 0 0 0",
       "10320 21000 0 0 0 0 1 1 0 0 0 0"},
      xs, ys));
  const float* truth = tof_truth;
  for (int i : {9, 15}) {
    const double d = truth[i - 1] / 5000.0;
    const double fwhm = std::sqrt(8.0 * std::log(2.0) * (40.0 * d * d * d * d + 30.0 * d * d + 20.0));
    EXPECT_NEAR(tof::vs.pv(i), truth[i - 1], 0.01 * fwhm) << tof::vs.nampar(i);
  }
  for (int i : {1, 2, 5, 7, 8, 10, 16}) EXPECT_NEAR(tof::vs.pv(i), truth[i - 1], 0.01 * truth[i - 1]) << tof::vs.nampar(i);
}

// Peaks with hardly any exponential tails (rise and decay 0.5 per
// microsecond under a Gaussian of some 27 microseconds), fitted from the long
// tails of the far start with the rise, the decay and Sig-0 free: the first
// steps trade the tails' width for Sig-0, which a full step would carry far
// below zero. The fit keeps every peak's variance positive and ends on the
// model's own shape, not on the mirrored one of a negative variance.
TEST_F(FitParts, TimeOfFlightFitOfTailLessPeaksKeepsTheirVariancePositive) {
  float truth[20];
  std::vector<float> xs, ys;
  ASSERT_NO_FATAL_FAILURE(fit_truth_with_rates(
      0.5f, dir / "tof_tailless.dat", dir / "tof_tailless.pik",
      {"TITLE: two TOF peaks without tails", "9000.0 11000.0 2 2 60 10 1 0 0 50 0 0", "5000.0", "0.05 1",
       "0.02 1", "40 0", "30 0", "20 1", "0 0", "9000 80 1", "11000 60 1", "9800 50000 0 0 0 0 1 1 0 0 0 0",
       "10300 30000 0 0 0 0 1 1 0 0 0 0"},
      xs, ys, truth));
  for (int i : {1, 2, 5, 7, 8, 9, 10, 15, 16})
    EXPECT_NEAR(tof::vs.pv(i), truth[i - 1], 1e-3 * truth[i - 1]) << tof::vs.nampar(i);
}

// Peaks with rise and decay of 5 per microsecond at a variance near 725 us^2
// are Gaussians to the eye: the model gives them their Gaussian height (not
// zero), and the fit from shifted positions, intensities, background and
// width comes back to the model.
TEST_F(FitParts, TimeOfFlightFitOfSharpPeaksRecoversTheModel) {
  float truth[20];
  std::vector<float> xs, ys;
  ASSERT_NO_FATAL_FAILURE(fit_truth_with_rates(
      5.0f, dir / "tof_sharp.dat", dir / "tof_sharp.pik",
      {"TITLE: two sharp TOF peaks", "9000.0 11000.0 2 2 60 10 1 0 0 50 0 0", "5000.0", "5.0 0", "5.0 0",
       "40 0", "30 0", "26 1", "0 0", "9000 70 1", "11000 70 1", "9805 45000 0 0 0 0 1 1 0 0 0 0",
       "10296 33000 0 0 0 0 1 1 0 0 0 0"},
      xs, ys, truth));
  // At the first peak (point 201, t = 9800): background 72 and the
  // intensity over sqrt(2 pi variance), variance 40 d^4 + 30 d^2 + 20.
  const double d = 9800.0 / 5000.0, variance = 40.0 * d * d * d * d + 30.0 * d * d + 20.0;
  ASSERT_EQ(xs[200], 9800.0f);
  EXPECT_NEAR(ys[200], 72.0 + 50000.0 / std::sqrt(2.0 * 3.141592653589793 * variance), 0.01 * ys[200]);
  for (int i : {5, 7, 8, 9, 10, 15, 16})
    EXPECT_NEAR(tof::vs.pv(i), truth[i - 1], 1e-3 * truth[i - 1]) << tof::vs.nampar(i);
}

// The agreement line that follows the R-factor heading in a result window.
std::vector<float> agreement_values() {
  bool next = false;
  for (const std::string& l : platform::script::log()) {
    if (l.rfind("scroll ", 0) != 0) continue;
    if (next) {
      std::istringstream s(l.substr(l.find('"') + 1));
      std::vector<float> v;
      for (float x; s >> x;) v.push_back(x);
      return v;
    }
    next = l.find("Rp(%)    Rwp(%)     Rexp(%)       Chi2") != std::string::npos;
  }
  return {};
}

// A noisy two-peak window fitted from a job file ends on scipy's least-squares
// minimum of the closed-form shape (scripts/gen_tqr_fit_tof_fixture.py):
// values within a fifth of scipy's deviations, deviations within 2 %, the
// same chi-square, and the truth within three deviations.
TEST_F(FitParts, TimeOfFlightFileJobAgreesWithScipy) {
  const auto ora = read_oracles("fit_tof_two_peaks.txt");
  const auto& x = ora.at("x");
  const auto& y = ora.at("y");
  pattern(1, std::vector<float>(x.begin(), x.end()), std::vector<float>(y.begin(), y.end()));
  tp::num_file_on_screen = 1;
  const fs::path data = dir / "tof_noisy.dat";
  tp::data_file(1).name = data.string();
  tp::data_file(1).format = 1;
  const auto& s = ora.at("start");
  auto v = [](double d) { return std::to_string(d); };
  const fs::path job = dir / "tof_noisy.pik";
  write_file(job, {"TITLE: two noisy TOF peaks", "9000.0 11000.0 2 2 60 10 1 0 0 50 0 0", "5000.0",
                   v(s[0]) + " 1", "0.02 0", "4.0 0", "10.0 0", v(s[1]) + " 1", "0 0", "9000 " + v(s[2]) + " 1",
                   "11000 " + v(s[3]) + " 1", v(s[4]) + " " + v(s[5]) + " 0 0 0 0 1 1 0 0 0 0",
                   v(s[6]) + " " + v(s[7]) + " 0 0 0 0 1 1 0 0 0 0"});
  bool abort = false;
  run_tof_job(job, data, abort);
  ASSERT_FALSE(abort);
  EXPECT_TRUE(tof::c.reached);
  EXPECT_EQ(platform::script::answers_left(), 0u);
  const int slots[8] = {1, 5, 7, 8, 9, 10, 15, 16};
  const auto& sol = ora.at("solution");
  const auto& sig = ora.at("sigma");
  for (int j = 0; j < 8; ++j) {
    const int i = slots[j];
    EXPECT_NEAR(tof::vs.pv(i), sol[j], 0.2 * sig[j]) << tof::vs.nampar(i);
    EXPECT_NEAR(tof::vs.spv(i), sig[j], 0.02 * sig[j]) << tof::vs.nampar(i);
    EXPECT_NEAR(tof::vs.pv(i), ora.at("truth")[j], 3.0 * sig[j]) << tof::vs.nampar(i);
  }
  const std::vector<float> r = agreement_values();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_NEAR(r[3], ora.at("chi2")[0], 1e-3 * ora.at("chi2")[0]);
}

// The mouse route of time of flight: two background points and one click a
// peak, the resolution file of kind 5 asked for, the clicked heights turned
// into integrated intensities with the resolution's width at each peak's own
// d-spacing, the dialog, the fit and the final plot.
TEST_F(FitParts, TimeOfFlightMouseSelectionFitsTheWindow) {
  namespace pl = tarquil::tqr_plot;
  // The pattern of the file-job test, noise-free.
  std::vector<float> xs, ys;
  const fs::path data = dir / "tof_mouse.dat";
  tof_truth_pattern(data, xs, ys);
  const float* truth = tof_truth;
  auto y_at = [&](float t) { return ys[static_cast<std::size_t>(std::lround((t - 9000.0f) / 4.0f))]; };
  tof::vs = {};
  tof::d_to_tof = 0.0f;
  tp::data_tof = true;
  tp::data_2theta = false;
  tp::X_space = 2;
  tp::fit_from_pik = tp::peak_search = false;
  tp::data_directory = dir.string() + "/";
  tp::fit_file_name = data.string();  // as the fit command sets it
  // The frame: 1000 x 1000 pixels, 9000 to 11000 across, 0 to 2000 up.
  pl::pixels_w = pl::pixels_h = 1000;
  pl::frame_left = pl::frame_top = 0.0;
  pl::frame_right = pl::frame_bottom = 1.0;
  tp::first_X = 9000.0f;
  tp::last_X = 11000.0f;
  tp::first_y = 0.0f;
  tp::last_y = 2000.0f;
  auto click = [](int event, float t, float y) {
    fit::tof_zelfit_proc(event, static_cast<int>(std::lround((t - 9000.0f) / 2.0f)),
                         static_cast<int>(std::lround((1.0f - y / 2000.0f) * 1000.0f)), 1);
  };
  auto select = [&] {
    tp::zelfit_calcul = true;
    tp::zelfit_again = false;
    tp::npeak = 0;
    tp::zelfit_selected_point = 0;
    click(realwin::EVENT_LBUTTON_CLICK, 9000.0f, y_at(9000.0f));
    click(realwin::EVENT_LBUTTON_CLICK, 11000.0f, y_at(11000.0f));
    click(realwin::EVENT_LBUTTON_CLICK, 9800.0f, y_at(9800.0f));
    click(realwin::EVENT_LBUTTON_CLICK, 10300.0f, y_at(10300.0f));
  };

  // Cancelling the choice of the resolution file ends the selection without a fit.
  tp::scroll_name.irf.clear();
  select();
  EXPECT_EQ(tp::npeak, 2);
  platform::script::add_answers({"cancel"});
  click(realwin::EVENT_RBUTTON_CLICK, 10000.0f, 100.0f);
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_TRUE(log_has("Select an IRF file (IRESO=5):"));
  EXPECT_FALSE(tp::zelfit_calcul);
  EXPECT_FALSE(fs::exists(dir / "tof_mouse_PF.OUT"));

  select();
  EXPECT_EQ(tp::zelfit_selected_point, 4);
  EXPECT_EQ(tof::vs.pv(9), 9800.0f);
  const float height[2] = {tof::vs.pv(10), tof::vs.pv(16)};
  const float position[2] = {tof::vs.pv(9), tof::vs.pv(15)};
  EXPECT_NEAR(height[0], y_at(9800.0f) - (0.6f * y_at(9000.0f) + 0.4f * y_at(11000.0f)), 4.0f) << "the height above the background line";
  // Chosen from the scratch folder: the file dialog moves the working folder
  // to the chosen file's.
  const std::string irf = (dir / "bank.irf").string();
  fs::copy_file(fs::path(TEST_DATA_DIR) / "plotter" / "fit_tof_bank.irf", irf);
  platform::script::add_answers({"file " + irf, "ok", "ok"});
  click(realwin::EVENT_RBUTTON_CLICK, 10000.0f, 100.0f);
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_EQ(tp::IRESO, 5);
  EXPECT_TRUE(tof::c.reached);
  EXPECT_TRUE(tp::zelfit_again);
  EXPECT_FALSE(tp::zelfit_calcul);
  for (int i : {1, 2, 3, 4, 5}) EXPECT_NEAR(tof::vs.pv(i), truth[i - 1], 1e-6f * truth[i - 1]) << "from the file " << i;
  for (int i : {7, 8, 9, 10, 15, 16}) EXPECT_NEAR(tof::vs.pv(i), truth[i - 1], 1e-3 * truth[i - 1]) << i;
  // The starting intensities of the listing: height times the FWHM of the
  // resolution at the peak's d.
  std::vector<float> start;
  bool peaks = false;
  for (const std::string& l : read_file(dir / "tof_mouse_PF.OUT")) {
    if (l.rfind("    Position       Intensity", 0) == 0) peaks = true;
    else if (peaks && l.size() > 28 && start.size() < 2) start.push_back(std::stof(l.substr(14, 14)));
  }
  ASSERT_EQ(start.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    const double d = position[k] / 5000.0;
    const double fwhm = std::sqrt(8.0 * std::log(2.0) * (40.0 * d * d * d * d + 30.0 * d * d + 20.0));
    EXPECT_NEAR(start[static_cast<std::size_t>(k)], height[k] * fwhm, 0.01 * height[k] * fwhm) << k;
  }
  // The final plot: observed, calculated, difference and the peak marks.
  EXPECT_EQ(tp::data_file(tp::Npat).comment, "peaks positions");
  EXPECT_EQ(tp::nombre_de_points(tp::Npat), 2);
  for (const char* s : {"_PF.new", "_TOF.prf", "_PF.REF", "_PF.OUT"})
    EXPECT_TRUE(fs::exists(dir / (std::string("tof_mouse") + s))) << s;
}

// Intensities beyond the integers leave the row of the peak marks at 0 in
// the profile file instead of an undefined conversion.
TEST_F(FitParts, TimeOfFlightProfileFileTakesHugeIntensities) {
  tof::n_ba = 2;
  tof::bac_pos(1) = 9000.0f;
  tof::bac_pos(2) = 9004.0f;
  tof::npeakx = 1;
  tof::vs.np = 14;
  tof::vs.pv(9) = 9002.0f;
  tof::filecode = (dir / "huge").string();
  farray<float, 1> x(2), y(2), yc(2);
  x(1) = 9000.0f;
  x(2) = 9004.0f;
  y(1) = 3.0e38f;
  y(2) = -3.0e38f;
  fit::tof_output_files(2, x, y, yc);
  const auto prf = read_file(dir / "huge_TOF.prf");
  ASSERT_EQ(prf.size(), 6u);
  EXPECT_NE(prf[4].find("\t       0\t"), std::string::npos) << prf[4];
}

// A peak that ran off to 3e38 microseconds has a d whose square overflows:
// its variance, the values formed from it and every value beyond a field are
// asterisks in the result list, never "Infinity" or "NaN"; the other peak's
// row is as it was.
TEST_F(FitParts, TimeOfFlightResultRowOfAPeakGoneOffHoldsNoNaN) {
  std::vector<float> xs, ys;
  tof_truth_pattern(dir / "tof_two.dat", xs, ys);
  tof::npeakx = 2;
  tof::vs.pv(9) = 3.0e38f;
  tp::fichier_reduit = "tof_two.dat";
  fit::open_result_file(fit::ref_file, (dir / "off_PF.REF").string(), {}, 0);
  farray<float, 1> yo(4), yc(4), w(4);
  for (int i = 1; i <= 4; ++i) yo(i) = 100.0f, yc(i) = 99.0f, w(i) = 0.01f;
  platform::script::add_answers({"ok"});
  fit::tof_zlf_output_window(1.0f, 4, yo, yc, w);
  fit::close_result_files();
  const auto ref = read_file(dir / "off_PF.REF");
  ASSERT_GE(ref.size(), 7u);
  const std::string& off = ref[ref.size() - 4];
  EXPECT_EQ(off.find("NaN"), std::string::npos) << off;
  EXPECT_EQ(off.find("Inf"), std::string::npos) << off;
  EXPECT_EQ(off.substr(42, 14), std::string(14, '*')) << off;  // the variance
  EXPECT_EQ(ref[ref.size() - 2].substr(0, 28), "    10300.0000        2.0600") << ref[ref.size() - 2];
}

// Time-of-flight jobs on the truth window whose values no fit can take:
// - a background point of 1e38 refined with the widths: the squares sum
//   beyond the largest float, and a step to a width that is no finite number
//   (the model passes over such a peak) is refused, never kept in the new
//   input file;
// - no cycles from widths of 0: the model at the start is no finite number
//   at a peak on a point, and the job stops with the fit's message and
//   writes no profile.
TEST_F(FitParts, TimeOfFlightValuesThatNoFitCanTakeAreNeverKept) {
  struct job {
    const char* what;
    std::vector<std::pair<std::size_t, std::string>> edits;  // 0-based lines of the job file
    bool stops;  // with the fit's message
  };
  const job rows[] = {{"background of 1e38", {{8, "10000 1"}, {9, "0.2 1"}, {11, "11000 1.09e38 1"}}, false},
                      {"no cycles",
                       {{2, "9000.0 11000.0 2 2 0 10 1 0 0 50 0 0"},
                        {6, "0 0"},
                        {7, "0 0"},
                        {8, "0 1"},
                        {12, "9804 45000 0 0 0 0 1 1 0 0 0 0"}},
                       true}};
  for (const job& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<float> xs, ys;
    const fs::path data = dir / "tof_two.dat";
    tof_truth_pattern(data, xs, ys);
    for (const char* f : {"tof_two_PF.new", "tof_two_TOF.prf"}) fs::remove(dir / f);
    std::vector<std::string> lines = tof_job_lines();
    for (const auto& [k, text] : r.edits) lines[k] = text;
    write_file(dir / "odd.pik", lines);
    platform::script::clear_log();
    platform::script::add_answers({"file " + (dir / "odd.pik").string(), "file " + data.string(), "ok"});
    tp::fit_from_pik = true;
    bool abort = false;
    fit::tof_profile_fitting_start(abort);
    // (The first may stop there too, at a sum beyond the largest float.)
    if (r.stops) EXPECT_TRUE(log_has("The model gives a value that is no finite number"));
    for (int k = 1; k <= tof::vs.np; ++k) EXPECT_TRUE(std::isfinite(tof::vs.pv(k))) << k;
    for (const char* f : {"tof_two_PF.new", "tof_two_TOF.prf"}) {
      if (r.stops) EXPECT_FALSE(fs::exists(dir / f)) << f;
      if (!fs::exists(dir / f)) continue;
      for (const std::string& l : read_file(dir / f)) EXPECT_EQ(l.find("NaN"), std::string::npos) << f << ": " << l;
    }
  }
}

TEST_F(FitParts, TimeOfFlightJobWithTooManyBackgroundPointsIsRefused) {
  std::vector<float> xs, ys;
  for (int i = 0; i <= 500; ++i) {
    xs.push_back(9000.0f + 4.0f * float(i));
    ys.push_back(50.0f);
  }
  pattern(1, xs, ys);
  tp::num_file_on_screen = 1;
  tp::data_file(1).name = (dir / "flat.dat").string();
  for (int nbac : {60, 61}) {
    platform::script::clear_log();
    std::vector<std::string> lines = {"TITLE: bg", std::to_string(9000.0) + " 11000.0 " + std::to_string(nbac) +
                                                     " 0 10 10 3 0 0 50 0 0",
                                      "5000.0"};
    for (int i = 0; i < 6; ++i) lines.push_back("0 0");
    for (int i = 1; i <= nbac; ++i) lines.push_back(std::to_string(9000 + 2000 * (i - 1) / (nbac - 1)) + " 50 1");
    write_file(dir / "bg.pik", lines);
    platform::script::add_answers({"file " + (dir / "bg.pik").string(), "ok"});
    bool abort = false;
    tp::fit_file_name = (dir / "flat.dat").string();
    fit::tof_profile_fitting_start(abort);
    EXPECT_EQ(platform::script::answers_left(), 0u) << nbac;
    EXPECT_EQ(log_has("too many background parameters"), nbac == 61) << nbac;
  }
}

}  // namespace
