// The instrumental resolution: Brent's root finder on the TCH relations, the
// width split by resolution kind, the integral breadth of a Voigt function
// against scipy, the Caglioti formula, and the reader of resolution files with
// its kind dialog and listing.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "plotter/calc/tqr_irf.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/fit/tof_diffraction.h"
#include "tqr_calc_fixture.h"

namespace calc = tarquil::calc;
namespace cw = tarquil::cw_diffraction_pv;

namespace {

using Resolution = CalcStore;

void write_file(const std::string& name, const std::string& text) { std::ofstream(name) << text; }

}  // namespace

TEST_F(Resolution, BrentOnTheMixingRelation) {
  struct row {
    float eta;
    bool bracketed;
    float root;
  };
  for (const row r : {row{0.0f, true, 0.0f}, row{1.0f, true, 1.0f}, row{0.5f, true, -1.0f}}) {
    cw::eta = r.eta;
    const float q = calc::zbrent(calc::feta, 0.0f, 1.0f, 1.0e-6f);
    EXPECT_TRUE(tp::Lecture_ok) << r.eta;
    if (r.root >= 0.0f) {
      EXPECT_NEAR(q, r.root, 1.0e-6f) << r.eta;
    }
    EXPECT_NEAR(calc::feta(q), 0.0f, 1.0e-5f) << r.eta;
  }
  // Both ends of the same sign: the message, Lecture_ok false, a value anyway.
  platform::script::add_answers({"ok"});
  cw::eta = 1.5f;
  calc::zbrent(calc::feta, 0.0f, 1.0f, 1.0e-6f);
  EXPECT_FALSE(tp::Lecture_ok);
  EXPECT_TRUE(log_has(" Wrong values to apply T.C.H. formulae !!"));
  // The Gaussian width of a total width and a Lorentzian width.
  cw::h = 0.2f;
  cw::hl = 0.05f;
  const float hg = calc::zbrent(calc::fgau, 0.0f, cw::h, 1.0e-6f);
  EXPECT_NEAR(calc::tch_width(hg, 0.05f), 0.2f, 2e-6f);
}

TEST_F(Resolution, WidthSplitByResolutionKind) {
  tp::my_U = 0.01f, tp::my_V = -0.005f, tp::my_W = 0.004f, tp::my_X = 0.02f, tp::my_Y = 0.01f, tp::my_Z = 0.001f;
  const double th = 0.5 * 40.0 * M_PI / 180.0, t = std::tan(th);
  float hg = 0, hl = 0;
  // -2: the modified Caglioti formula, no Lorentzian part.
  tp::IRESO = -2;
  calc::calcul_hg_hl(40.0f, hg, hl);
  EXPECT_NEAR(hg, std::sqrt(0.01 * t * t - 0.005 * t + 0.004 + 0.001 / std::cos(th)), 1e-6);
  EXPECT_EQ(hl, 0.0f);
  // 1: Caglioti Gaussian width, Lorentzian X tan + Y / cos + Z.
  tp::IRESO = 1;
  calc::calcul_hg_hl(40.0f, hg, hl);
  EXPECT_NEAR(hg, std::sqrt(0.01 * t * t - 0.005 * t + 0.004), 1e-6);
  EXPECT_NEAR(hl, 0.02 * t + 0.01 / std::cos(th) + 0.001, 1e-6);
  // -1: the total width split with the instrument's own mixing X + Y 2theta + Z 2theta^2.
  tp::IRESO = -1;
  tp::my_X = 0.3f, tp::my_Y = 0.002f, tp::my_Z = 0.0f;
  cw::h = 7.0f, cw::hl = 8.0f, cw::eta = 0.9f;  // the caller's shared state
  calc::calcul_hg_hl(40.0f, hg, hl);
  const double H = std::sqrt(0.01 * t * t - 0.005 * t + 0.004);
  EXPECT_NEAR(calc::tch_width(hg, hl), H, 1e-5);
  const double q = hl / H, eta = 0.3 + 0.002 * 40.0;
  EXPECT_NEAR(q * (1.36603 - 0.47719 * q + 0.11116 * q * q), eta, 1e-5);
  EXPECT_EQ(cw::h, 7.0f);
  EXPECT_EQ(cw::hl, 8.0f);
  EXPECT_EQ(cw::eta, 0.9f);
  // Negative squares and kinds without a split give their messages.
  struct row {
    int ireso;
    float W;
    const char* message;
  };
  for (const row r : {row{1, -1.0f, "! Square of HG negative: check U,V,W parameters !"},
                      row{-1, -1.0f, "! Square of H negative: check your U,V,W parameters !"},
                      row{3, 0.004f, "IRESO = -2, -1 and 1 only"}}) {
    platform::script::add_answers({"ok"});
    tp::IRESO = r.ireso;
    tp::my_W = r.W;
    calc::calcul_hg_hl(40.0f, hg, hl);
    EXPECT_EQ(hg, -0.1f) << r.ireso;
    EXPECT_TRUE(log_has(r.message)) << r.message;
  }
  // A mixing that no ratio gives: the TCH message.
  platform::script::add_answers({"ok", "ok"});
  tp::IRESO = -1;
  tp::my_W = 0.004f;
  tp::my_X = 1.5f, tp::my_Y = 0.0f;
  calc::calcul_hg_hl(40.0f, hg, hl);
  EXPECT_EQ(hg, -0.1f);
  EXPECT_TRUE(log_has("! Problem to solve the TCH equations !"));
}

TEST_F(Resolution, VoigtBreadthAgainstScipyAndTheCagliotiFormula) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/fit/voigt_breadth.txt");
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    float bg, bl;
    double expect;
    s >> bg >> bl >> expect;
    float beta = 0;
    calc::calcul_beta(bg, bl, beta);
    // The formula approximates the Voigt function to within 1 %.
    EXPECT_NEAR(beta, expect, 1e-2 * expect) << line;
    ++rows;
  }
  EXPECT_EQ(rows, 7);
  float beta = 0;
  calc::calcul_beta(0.1f, 0.0f, beta);
  EXPECT_FLOAT_EQ(beta, 0.1f);

  for (int i = 1; i <= 9; ++i) cw::vs.pv(i) = 0.0f;
  cw::vs.pv(6) = 0.01f;
  float fwhm = 0;
  for (const float tt : {10.0f, 90.0f, 150.0f}) {
    calc::caglioti_formula(tt, fwhm);
    EXPECT_NEAR(fwhm, 0.1f, 1e-7f) << tt;
  }
  platform::script::add_answers({"ok"});
  cw::vs.pv(6) = -0.01f;
  calc::caglioti_formula(10.0f, fwhm);
  EXPECT_EQ(fwhm, -0.1f);
  EXPECT_TRUE(log_has("! Square of FWHM negative: check your U,V,W,Z parameters !"));
}

TEST_F(Resolution, ConstantWavelengthFileAndWaveLines) {
  struct row {
    const char* wave;
    float a1, a2, ratio;
    bool wave_read;
  };
  for (const row r : {row{"WAVE 1.5406 1.5406", 1.5406f, 1.5406f, 1.0f, true},
                      row{"WAVE 1.5406 1.5444", 1.5406f, 1.5444f, 0.5f, true},
                      row{"WAVE 1.5406 1.5444 0.48", 1.5406f, 1.5444f, 0.48f, true},
                      row{"WAVE 1.5406", 1.5406f, 1.5406f, 1.0f, true},
                      row{"WAVE 1.1 1.2 0.3 0.4", 9.0f, 9.0f, 9.0f, false}}) {
    tp::alpha1 = tp::alpha2 = tp::ratio_I = 9.0f;
    write_file("cw.irf", std::string("Title\n! comment\n") + r.wave +
                             "\nASYM 0.02 0.015\nJOBT X-rays\n0.0040 -0.0050 0.0060 0 0 0\n9 9 9 9 9 9\n");
    tp::scroll_name.irf = "cw.irf";
    tp::IRESO = 1;
    tp::data_tof = false;
    tp::data_2theta = true;
    tp::IRF_known = false;
    cw::vs.code(4) = 1;
    calc::read_irf_file("no");
    EXPECT_FLOAT_EQ(tp::alpha1, r.a1) << r.wave;
    EXPECT_FLOAT_EQ(tp::alpha2, r.a2) << r.wave;
    EXPECT_FLOAT_EQ(tp::ratio_I, r.ratio) << r.wave;
    EXPECT_EQ(calc::WAVE_logical, r.wave_read) << r.wave;
    EXPECT_FLOAT_EQ(tp::my_U, 0.004f);
    EXPECT_FLOAT_EQ(tp::my_V, -0.005f);
    EXPECT_FLOAT_EQ(tp::my_W, 0.006f) << "the line after the resolution line is not read";
    EXPECT_FLOAT_EQ(cw::vs.pv(2), 0.02f);
    EXPECT_FLOAT_EQ(cw::vs.pv(6), 0.006f);
    EXPECT_EQ(cw::vs.code(4), 0) << "the global parameters are not refined";
    EXPECT_EQ(calc::JOBT_string, " X-rays");
    EXPECT_TRUE(tp::IRF_known);
  }
  // An unreadable resolution line and a missing file: the message, nothing known.
  for (const char* text : std::initializer_list<const char*>{"Title\n0.004 x 0.006 0 0 0\n", nullptr}) {
    if (text) write_file("bad.irf", text);
    tp::scroll_name.irf = text ? "bad.irf" : "gone.irf";
    tp::IRF_known = false;
    platform::script::add_answers({"ok"});
    calc::read_irf_file("no");
    EXPECT_FALSE(tp::Lecture_ok);
    EXPECT_FALSE(tp::IRF_known);
    EXPECT_TRUE(log_has(std::string("Problem reading ") + (text ? "bad.irf" : "gone.irf") + " file "));
  }
}

TEST_F(Resolution, TablesOfWidthsAndTheListing) {
  write_file("tab.irf", "Title\n! widths\n2\n10.0 0.05 0.01\n20.0 0.06 0.02\n");
  write_file("wave.irf", "Title\nWAVE 1.5406 1.5444 0.5\n2\n10.0 0.05 0.01\n20.0 0.06 0.02\n");
  for (const char* name : {"tab.irf", "wave.irf"}) {
    tp::scroll_name.irf = name;
    tp::IRESO = 4;
    tp::alpha1 = 0.0f;
    calc::read_irf_file("yes");
    EXPECT_EQ(tp::npts_IRF, 2) << name;
    EXPECT_FLOAT_EQ(tp::X_IRESO_4(2), 20.0f);
    EXPECT_FLOAT_EQ(tp::HG_IRESO_4(2), 0.06f);
    EXPECT_FLOAT_EQ(tp::HL_IRESO_4(1), 0.01f);
    EXPECT_FLOAT_EQ(tp::alpha1, std::string(name) == "wave.irf" ? 1.5406f : 0.0f) << name;
  }
  EXPECT_TRUE(log_has(" => The resolution function is IRESOL:   4"));
  EXPECT_TRUE(log_has("     20.0000      0.060000       0.020000"));
  // A table longer than 100 rows is kept whole.
  std::string big = "Title\n150\n";
  for (int i = 1; i <= 150; ++i) big += std::to_string(i) + " 0.05 0.01\n";
  write_file("big.irf", big);
  tp::scroll_name.irf = "big.irf";
  calc::read_irf_file("no");
  EXPECT_EQ(tp::npts_IRF, 150);
  EXPECT_FLOAT_EQ(tp::X_IRESO_4(150), 150.0f);
  // Rows that run short and a count that does not read.
  struct row {
    const char* text;
    const char* message;
  };
  for (const row r : {row{"Title\n3\n10 0.05 0.01\n20 0.06\n", "Problem reading values of HG,HL in short.irf file "},
                      row{"Title\nmany\n", "Problem reading number of points in short.irf file "}}) {
    write_file("short.irf", r.text);
    tp::scroll_name.irf = "short.irf";
    platform::script::add_answers({"ok"});
    calc::read_irf_file("no");
    EXPECT_FALSE(tp::Lecture_ok);
    EXPECT_TRUE(log_has(r.message)) << r.message;
    // The table read before is kept whole.
    EXPECT_EQ(tp::npts_IRF, 150) << r.message;
    EXPECT_FLOAT_EQ(tp::X_IRESO_4(150), 150.0f) << r.message;
  }
  // A count far beyond the rows given is refused as rows that run short,
  // without room made for it.
  write_file("huge.irf", "Title\n2000000000\n10 0.05 0.01\n20 0.06 0.02\n");
  tp::scroll_name.irf = "huge.irf";
  platform::script::add_answers({"ok"});
  calc::read_irf_file("no");
  EXPECT_FALSE(tp::Lecture_ok);
  EXPECT_TRUE(log_has("Problem reading values of HG,HL in huge.irf file "));
  EXPECT_EQ(tp::npts_IRF, 150);
  EXPECT_LT(tp::X_IRESO_4.size(), 1000);
}

TEST_F(Resolution, TimeOfFlightBanks) {
  write_file("tof.irf",
             "Title\nD2TOF 5000.5\nSIGMA 10 20 30\nGAMMA 1 2 3\nALFBE 0.1 0.2 0.3 0.4\nEND\n"
             "SIGMA 40 50 60\nEND\n");
  tp::scroll_name.irf = "tof.irf";
  tp::IRESO = 5;
  tp::data_tof = true;
  tp::data_2theta = false;
  tp::multi_bank_file = true;
  tp::selected_BANK = 2;
  calc::read_irf_file("yes");
  EXPECT_FLOAT_EQ(calc::sig2, 40.0f) << "the second bank's values";
  EXPECT_FLOAT_EQ(tarquil::tof_diffraction::vs.pv(5), 60.0f);
  EXPECT_FLOAT_EQ(tarquil::tof_diffraction::d_to_tof, 5000.5f);
  EXPECT_FLOAT_EQ(calc::alfa1, 0.3f);
  EXPECT_TRUE(log_has("        Sig2          Sig1          Sig0"));
  tp::selected_BANK = 3;
  tp::IRF_known = false;
  platform::script::add_answers({"ok"});
  calc::read_irf_file("no");
  EXPECT_TRUE(log_has("! NO IRF defined for the BANK #3 in the tof.irf IRF file !"));
  EXPECT_FALSE(tp::IRF_known);
  tp::multi_bank_file = false;
}

TEST_F(Resolution, KindDialog) {
  // Cancel: IRESO 0 and nothing chosen; OK on the TOF button.
  platform::script::add_answers({"cancel"});
  tp::IRESO = 3;
  calc::select_ireso_value();
  EXPECT_EQ(tp::IRESO, 0);
  EXPECT_EQ(tp::click_on_ok, 0);
  platform::script::add_answers({"answer * 6 1", "ok"});
  calc::select_ireso_value();
  EXPECT_EQ(tp::IRESO, 5);
  EXPECT_TRUE(tp::data_tof);
  EXPECT_FALSE(tp::data_2theta);
  EXPECT_EQ(tp::click_on_ok, 1);
  // The whole command: the file, the kind, the reading and its listing.
  write_file("cw.irf", "Title\n0.004 -0.005 0.006 0 0 0\n");
  platform::script::add_answers({"file " + (dir / "cw.irf").string(), "answer * 2 1", "ok"});
  calc::select_irf_file();
  EXPECT_EQ(tp::IRESO, 1);
  EXPECT_FLOAT_EQ(tp::my_W, 0.006f);
  EXPECT_TRUE(log_has("   HG**2 = UINS tan2(q) + VINS*tan(q) + WINS"));
}
