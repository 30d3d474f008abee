// The cycle report of a simulated silicon refinement: the listing blocks of
// every cycle, the summary and the refined-parameter records of the last
// cycle against golden files, the update rule's tables, the convergence
// call, short output, and the stop of a model whose report is not provided.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/fcal1.h"
#include "engine/fexpu.h"
#include "engine/fout_analysis.h"
#include "engine/fout_cycle.h"
#include "engine/frfact.h"
#include "test_cycle_model.h"
#include "test_reports_support.h"

namespace {

using namespace cycle_test;
namespace rc = run_control_test;
namespace cr = engine::cycle_report;

using reports_test::lines_of;

class ReportCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_arrays();
    // The model as a run starts it, as the tear-down leaves it.
    engine::tessival_init::init_val();
    tp::MAXS = 0;
    tp::Optimize = false;  // the control-file reader's item, which the initial values leave
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::make_unique<rc::scratch_dir>(std::string("reports_cycle_") + info->name());
    crystlib::units::open_unit(cr::listing_unit, "si.out", "replace");
    crystlib::units::open_unit(cr::summary_unit, "si.sum", "replace");
    crystlib::units::open_unit(cr::rpa_unit, "si.rpa", "replace");
  }
  void TearDown() override {
    restore_model();
    dir_.reset();
  }

  // The silicon job of the cycle tests with eight refined parameters, one of
  // them (the cell) shared by three slots.
  static void silicon_job(int cycles) {
    pattern_data d = read_fixture(std::string(TEST_DATA_DIR) + "/engine/cycle/si_cuka1.dat");
    size_t keep = 0;
    while (keep < d.counts.size() && d.thmin + d.step * static_cast<float>(keep) <= 100.0f) ++keep;
    d.counts.resize(keep);
    cw_job start;
    start.scale = 2.2e-3f;
    start.a = 5.4324f;
    start.U = 0.0050f;
    start.zero = 0.0f;
    start.b0 = 240.0f;
    set_model(start, d);
    for (int p = 1; p <= tp::NPHT; ++p) tp::SUPPRESS(p) = false;
    tp::PHSNM(1) = "Silicon";
    tp::SYMB(1) = "F d -3 m";
    tp::ATEXT(1) = "Si";
    tp::XL(1, 1) = tp::XL(1, 2) = tp::XL(1, 3) = 0.125f;
    tp::XL(1, 4) = 0.45f;
    tp::XL(1, 5) = 1.0f;
    tp::multipl(1) = 8;
    tp::IRF(1, 1) = 0;
    tp::RELAX(1) = tp::RELAX(2) = tp::RELAX(3) = tp::RELAX(4) = 1.0f;
    refine_phase(1, 1);
    for (int c = 6; c <= 8; ++c) refine_phase(c, 2);
    refine_phase(3, 3);
    refine_phase(5, 4);
    refine_pattern(1, 5);
    refine_pattern(13, 6);
    refine_pattern(14, 7);
    refine_pattern(15, 8);
    const char* names[] = {"Scale", "Cell_A", "U", "W", "Zero", "Bck_0", "Bck_1", "Bck_2"};
    for (int k = 1; k <= 8; ++k) name(k, names[k - 1]);
    tp::MAXS = 8;
    tp::MCYCLE = cycles;
    tp::EPS = 0.05f;
    tp::JCIL = 1;
    // The engine's own corrections and agreement factors, so that the report
    // shows real R-factors (Lorentz-polarisation in the reflection list).
    lk::corrections = lk::corrections_of_model;
    lk::chisq1 = lk::chisq1_of_model;
    tp::RATIO(1, 1) = 1.0f;
    for (int k = 1; k <= tp::Num_refl(1, 1); ++k) {
      const float s2 = start.lambda * start.lambda * table_hkl2(k) / (4.0f * 5.4309f * 5.4309f);
      const float c2t = 1.0f - 2.0f * s2;
      tp::REFS(k, 3, 1) *= (1.0f + c2t * c2t) / (s2 * std::sqrt(1.0f - s2));
    }
    prepare_reflections();
    lk::outptr = cr::outptr;
  }

  // No shifts, and a standard deviation of 0.001 for every parameter.
  static void zero_shifts() {
    for (int n = 1; n <= 8; ++n) {
      tp::VX(n) = 0.0f;
      tp::RJAC(n, n) = 1.0e-6f;
    }
  }

  std::unique_ptr<rc::scratch_dir> dir_;
};

void expect_golden(const std::string& file, const std::string& golden) {
  const auto got = lines_of(file);
  const std::string path = std::string(TEST_DATA_DIR) + "/engine/reports/" + golden;
  if (std::getenv("REPORTS_WRITE_GOLDEN")) {
    std::ofstream out(path);
    for (const auto& s : got) out << s << "\n";
  }
  EXPECT_EQ(got, lines_of(path)) << golden;
}

TEST_F(ReportCycle, SimulatedRefinementMatchesGoldenReport) {
  silicon_job(3);
  int ier = 0;
  rc::console_capture con;
  fc::iter(ier, tp::MAXS);
  ASSERT_EQ(ier, 0) << con.text();
  crystlib::units::close_all();
  expect_golden("si.out", "si_cycles.out");
  expect_golden("si.sum", "si_cycles.sum");
  expect_golden("si.rpa", "si_cycles.rpa");
}

TEST_F(ReportCycle, UpdateRuleFillsTheTablesFromThePositiveFirstOccurrence) {
  silicon_job(3);
  // Parameter 2 drives the three cell slots; give it a shift and a variance.
  for (int n = 1; n <= 8; ++n) {
    tp::VX(n) = 0.0f;
    tp::RJAC(n, n) = 0.0f;
  }
  struct occurrence {
    float value, f;
    float expect_value, expect_sigma;
  };
  const occurrence occ[] = {{1.0f, -1.0f, 0.9f, 0.04f}, {2.0f, 0.5f, 2.05f, 0.02f}, {3.0f, 1.0f, 3.1f, 0.04f}};
  tp::VX(2) = 0.1f;
  tp::RJAC(2, 2) = 0.0016f;
  std::vector<int> done(9, 0);
  cr::row_report row;
  int count = 0;
  for (int i = 0; i < 3; ++i) {
    float v = occ[i].value;
    cr::update_quantity(v, 2, occ[i].f, 1.0f, i + 1, row, count, done);
    EXPECT_FLOAT_EQ(v, occ[i].expect_value);
    EXPECT_FLOAT_EQ(row.sigma[i + 1], occ[i].expect_sigma);
  }
  // The first positive multiplier (0.5) registered the parameter.
  EXPECT_FLOAT_EQ(tp::VALX(2), 2.05f);
  EXPECT_FLOAT_EQ(tp::DVX(2), 0.05f);
  EXPECT_FLOAT_EQ(tp::SVALX(2), 0.02f);
  // A deviation of 1 or more is reported as it is, as SVALX keeps it.
  tp::RJAC(3, 3) = 4.0f;
  float v = 0.0f;
  cr::update_quantity(v, 3, 1.0f, 1.0f, 5, row, count, done);
  EXPECT_FLOAT_EQ(row.sigma[5], 2.0f);
  EXPECT_FLOAT_EQ(tp::SVALX(3), 2.0f);
  // An unrefined quantity keeps its value and shows zeros.
  v = 7.0f;
  cr::update_quantity(v, 0, 1.0f, 1.0f, 6, row, count, done);
  EXPECT_FLOAT_EQ(v, 7.0f);
  EXPECT_EQ(row.shift[6], 0.0f);
  EXPECT_EQ(row.sigma[6], 0.0f);
}

TEST_F(ReportCycle, ConvergenceCallAndShortOutput) {
  silicon_job(5);
  tp::ISHOR = 1;
  zero_shifts();
  rc::console_capture con;
  cr::outptr(1, 0);  // not the last cycle, short output: nothing written
  crystlib::units::flush_unit(cr::listing_unit);
  EXPECT_TRUE(lines_of("si.out").empty());
  cr::outptr(2, 123);
  crystlib::units::close_all();
  const auto out = lines_of("si.out");
  ASSERT_GE(out.size(), 5u);
  EXPECT_EQ(out[2], " => CYCLE No.:    2");
  EXPECT_EQ(out[3], " =>  Convergence reached at this CYCLE !!!!");
  EXPECT_EQ(out[4], " =>  Parameter shifts set to zero");
  const auto s = lines_of("si.sum");
  ASSERT_GE(s.size(), 6u);
  EXPECT_EQ(s[1], " ==> RESULTS OF REFINEMENT:");
  EXPECT_EQ(s[4], " => No. of fitted parameters:    8");
  const auto r = lines_of("si.rpa");
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r[0].substr(0, 13), "PHAS1 Silicon");
  EXPECT_NE(con.text().find(" Convergence reached at this CYCLE !!!!: CYCLE No."), std::string::npos);
}

TEST_F(ReportCycle, PhaseNumbersFromTenTakeTwoColumns) {
  silicon_job(1);
  // Move the silicon phase to number 12, after eleven suppressed phases.
  tp::NPHASE = 12;
  for (int p = 1; p <= 11; ++p) {
    tp::SUPPRESS(p) = true;
    tp::NATOM(p) = 0;
  }
  tp::SUPPRESS(12) = false;
  tp::NATOM(12) = 1;
  tp::PHSNM(12) = "Silicon";
  tp::SYMB(12) = "F d -3 m";
  tp::JCONTR(12, 1) = 1;
  tp::JCONTR(1, 1) = 0;
  for (int j = 1; j <= tp::MPAR; ++j) {
    tp::PAR(12, j, 1) = tp::PAR(1, j, 1);
    tp::LPAR(12, j, 1) = tp::LPAR(1, j, 1);
    tp::APAR(12, j, 1) = tp::APAR(1, j, 1);
  }
  zero_shifts();
  rc::console_capture con;
  cr::outptr(1, 0);
  crystlib::units::close_all();
  const auto r = lines_of("si.rpa");
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r[0].substr(0, 14), "PHAS12 Silicon");
}

TEST_F(ReportCycle, LinearRestraintEquationsAtFullLength) {
  silicon_job(1);
  zero_shifts();
  // Restraint 1 with nine terms, restraint 2 with ten (longer than 256
  // characters) and a zero sigma, whose deviation prints as 0. The terms
  // show the values before the cycle's shift (the starting scale 0.0022).
  tp::NLINC = 2;
  for (int e = 1; e <= 2; ++e) {
    tp::name_linc(e) = e == 1 ? "sum9" : "sum10";
    tp::num_coef(e) = 8 + e;
    for (int t = 1; t <= 8 + e; ++t) {
      tp::lin_coef(t, e) = 1.0f;
      tp::lin_para(t, e) = 1 + (t - 1) % 8;
    }
    tp::val_lin(e) = 1.0f;
    tp::val_linc(e) = 0.5f;
    tp::sval_lin(e) = e == 1 ? 0.25f : 0.0f;
  }
  tp::sum_lin_res = 2.0f;
  tp::t_s2 = 4.0f;
  rc::console_capture con;
  cr::outptr(1, 0);
  tp::NLINC = 0;
  crystlib::units::close_all();
  const auto out = lines_of("si.out");
  std::vector<std::string> eq, ident;
  for (const auto& s : out) {
    if (s.rfind("    - Equation#", 0) == 0) eq.push_back(s);
    if (s.rfind("    Indentifier: ", 0) == 0) ident.push_back(s);
  }
  ASSERT_EQ(eq.size(), 2u);
  EXPECT_EQ(eq[0].size(), 253u);
  EXPECT_EQ(eq[1].size(), 275u);
  EXPECT_EQ(eq[0].substr(0, 42), "    - Equation# 1 ->    1.00000*   0.00220");
  EXPECT_EQ(eq[0].substr(eq[0].size() - 35), " =    0.50000        Obs:   1.00000");
  ASSERT_EQ(ident.size(), 2u);
  EXPECT_EQ(ident[0], "    Indentifier: sum9             1.00000   0.50000     2.00000");
  EXPECT_EQ(ident[1], "    Indentifier: sum10            1.00000   0.50000     0.00000");
  bool sums = false;
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i] == " => Sum Restraints(linear):") {
      sums = true;
      EXPECT_EQ(out[i + 2], "    LR= Chi2*Sum{W(Vobs-Vcal)**2} =    2.00    ");
    }
  EXPECT_TRUE(sums);
}

}  // namespace

namespace {

TEST_F(ReportCycle, DistanceAndAngleConstraintBlocks) {
  silicon_job(1);
  zero_shifts();
  tp::NDIC(1) = 2;
  tp::CATOD(1, 1, 1) = "Si";
  tp::CATOD(2, 1, 1) = "Si";
  tp::DIO(1, 1) = 2.35f;
  tp::DIOC(1, 1) = 2.3517f;
  tp::SDIO(1, 1) = 0.01f;
  tp::CATOD(1, 1, 2) = "Si";
  tp::CATOD(2, 1, 2) = "O1";
  tp::DIO(1, 2) = 1.6f;
  tp::DIOC(1, 2) = 1.5f;
  tp::SDIO(1, 2) = 0.0f;  // no sigma: its deviation prints as 0
  tp::SUMACD(1) = 0.5f;
  tp::RMSD(1) = 0.0707f;
  tp::NANGC(1) = 1;
  tp::CATOA(1, 1, 1) = "Si";
  tp::CATOA(2, 1, 1) = "Si";
  tp::CATOA(3, 1, 1) = "Si";
  tp::ANGL(1, 1) = 109.47f;
  tp::CANGL(1, 1) = 109.5f;
  tp::SCANG(1, 1) = 0.5f;
  tp::SUMANGW(1) = 0.25f;
  tp::RMSANG(1) = 0.03f;
  rc::console_capture con;
  cr::outptr(1, 0);  // the last cycle: the summary too
  tp::NDIC(1) = tp::NANGC(1) = 0;
  crystlib::units::close_all();
  const auto out = lines_of("si.out");
  auto find = [&](const std::vector<std::string>& v, const std::string& s) {
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] == s) return static_cast<int>(i);
    return -1;
  };
  const int d = find(out, " => Distance constraints:      Dobs     Dcalc  diff/sigma");
  ASSERT_GE(d, 0);
  EXPECT_EQ(out[static_cast<size_t>(d) + 2], "    (Si   - Si  ):          2.35000   2.35170    -0.17002");
  EXPECT_EQ(out[static_cast<size_t>(d) + 3], "    (Si   - O1  ):          1.60000   1.50000     0.00000");
  EXPECT_GE(find(out, "   Rms=Sqrt{Sum[Dobs-Dcal]**2/  2}=    0.0707"), 0);
  const int a = find(out, " => Angle constraints:            Ang_obs   Ang_calc  diff/sigma    ");
  ASSERT_GE(a, 0);
  EXPECT_EQ(out[static_cast<size_t>(a) + 2], "    (Si   - Si   - Si  ):        109.47000 109.50000    -0.06000");
  const auto s = lines_of("si.sum");
  EXPECT_GE(find(s, " => Slack Constraints(dist):"), 0);
  EXPECT_GE(find(s, "   Rms=Sqrt{Sum[Angobs-Angcal]**2/  1}=    0.0300"), 0);
}

}  // namespace

namespace {

TEST_F(ReportCycle, AxialMagneticMomentsAndDomains) {
  silicon_job(1);
  zero_shifts();
  // A magnetic phase of two atoms: Mx refined (parameter 8 taken over), the
  // second with a zero moment; two domains without chirality.
  tp::JBT(1) = 1;
  tp::NATOM(1) = 2;
  tp::ATEXT(2) = "Fe2";
  for (int i = 1; i <= 2; ++i) {
    tp::N_T(i) = 1;
    for (int s = 6; s <= 12; ++s) {
      tp::XL(i, s) = 0.0f;
      tp::LP(i, s) = 0;
      tp::A(i, s) = 0.0f;
    }
  }
  tp::XL(1, 6) = 2.0f;
  tp::LP(1, 6) = 8;
  tp::A(1, 6) = 1.0f;
  tp::LGLB(15, 1) = 0;  // parameter 8 now drives the moment only
  tp::VX(8) = 0.5f;
  tp::RJAC(8, 8) = 0.0004f;
  tp::XL(1, 12) = 1.3f;
  tp::LP(1, 12) = 7;
  tp::A(1, 12) = 1.0f;
  tp::LGLB(14, 1) = 0;
  tp::MagDom_set(1) = 1;
  auto& d = tp::MagDom(1);
  d.nd = 2;
  d.chir = false;
  d.pop(1, 1) = 0.6f;
  d.pop(1, 2) = 0.1f;
  d.lpop(1, 1) = d.lpop(1, 2) = 0.0f;
  rc::console_capture con;
  cr::outptr(1, 0);
  tp::MagDom_set(1) = 0;
  crystlib::units::close_all();
  EXPECT_FLOAT_EQ(tp::XL(1, 6), 2.5f);
  EXPECT_NEAR(tp::XL(1, 12), 0.3f, 1e-6);  // 1.3 turns kept within one turn
  EXPECT_FLOAT_EQ(d.pop(1, 2), 0.4f);      // the last population completes 1
  EXPECT_NE(con.text().find(" Something is going wrong in magnetic moment!"), std::string::npos);
  const auto s = lines_of("si.sum");
  auto find = [&](const std::string& t) {
    for (const auto& x : s)
      if (x == t) return true;
    return false;
  };
  EXPECT_TRUE(find("  Name   Mx    sMx    My    sMy    Mz    sMz       M    sM     MPhas   sMPhas"));
  EXPECT_TRUE(find(" Si     2.500( 20)   0.000(  0)   0.000(  0)    2.5000( 200)    0.3000(  10)"));
  EXPECT_TRUE(find(" Fe2    0.000(  0)   0.000(  0)   0.000(  0)    0.0000(   0)    0.0000(   0)"));
  EXPECT_TRUE(find("      Domain # 2 Pop:     0.40000     0.00000"));
  const auto r = lines_of("si.rpa");
  bool momr = false;
  for (const auto& x : r) momr = momr || x == "MOMR Si     2.50000   0.00000   0.00000   2.50000   0.30000";
  EXPECT_TRUE(momr);
}

}  // namespace

namespace {

TEST_F(ReportCycle, PhaseShiftsAndMultiAxialPreferredOrientation) {
  silicon_job(1);
  zero_shifts();
  tp::ph_shift(1, 1) = 1;
  tp::PAR(1, 95, 1) = 0.012f;
  tp::NORI(1) = 2;
  tp::Naxes(1, 1) = 3;
  const float r[3] = {1.1f, 0.9f, 3.5f}, f[3] = {0.6f, 0.6f, 0.3f};
  for (int i = 1; i <= 3; ++i) {
    tp::PREF(1, 1, i, 1) = static_cast<float>(i == 1);
    tp::PREF(1, 2, i, 1) = static_cast<float>(i == 2);
    tp::PREF(1, 3, i, 1) = static_cast<float>(i == 3);
    tp::PAR(1, 83 + 2 * i, 1) = r[i - 1];
    tp::PAR(1, 84 + 2 * i, 1) = f[i - 1];
  }
  rc::console_capture con;
  cr::outptr(1, 0);
  tp::ph_shift(1, 1) = 0;
  tp::NORI(1) = 0;
  tp::Naxes(1, 1) = 0;
  crystlib::units::close_all();
  // The third r (3.5) lies outside 0..3 but is not refined: it loses no
  // shift; the derived third fraction -0.2 resets all three to 1/3.
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(tp::PAR(1, 84 + 2 * i, 1), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(tp::APAR(1, 89, 1), 0.0f);
  const std::string text = con.text();
  EXPECT_NE(text.find("Inconsistent Multi-axial MD fraction parameters"), std::string::npos);
  EXPECT_NE(text.find("March-Dollase parameter diverging"), std::string::npos);
  const auto s = lines_of("si.sum");
  std::vector<std::string> md;
  bool ps = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == "       Zero_Ph:       0.012000      0.000000") ps = true;
    if (s[i] == "     Pref-hkl         March-Dollase(r)          Fraction  ")
      md.assign(s.begin() + static_cast<long>(i) + 1, s.begin() + static_cast<long>(i) + 4);
  }
  EXPECT_TRUE(ps);
  const std::vector<std::string> expect = {
      "  1.00  0.00  0.00      1.1000   0.0000      0.6000   0.0000",
      "  0.00  1.00  0.00      0.9000   0.0000      0.6000   0.0000",
      "  0.00  0.00  1.00      3.5000   0.0000     -0.2000   0.0000",
  };
  EXPECT_EQ(md, expect);
}

}  // namespace

namespace {

TEST_F(ReportCycle, SeveralScaleFactorsAndTwinDomains) {
  struct scale_case {
    int domains;
    const char* listing_line;  // a line the listing must hold
    std::vector<std::string> summary;  // consecutive summary lines
  } cases[] = {
      {3, " => Domain Fraction  (  3):         0.200000        0.000000",
       {" => Domain fraction (  1):          0.500000        0.000000",
        " => Domain fraction (  2):          0.300000        0.000000",
        " => Domain fraction (  3):          0.200000        0.000000"}},
      {0, " => Scale factors ( 7:12): ", {" ==> OVERALL PARAMETERS:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domains);
    silicon_job(1);
    crystlib::units::open_unit(cr::listing_unit, "si.out", "replace");
    crystlib::units::open_unit(cr::summary_unit, "si.sum", "replace");
    for (int n = 1; n <= 8; ++n) {
      tp::VX(n) = 0.0f;
      tp::RJAC(n, n) = 1.0e-6f;
    }
    tp::IRF(1, 1) = 4;
    tp::Optimize = true;  // no Bragg R-factors: they need the integrated-intensity report
    tp::N_domains(1) = c.domains;
    tp::NUM_SCALE(1) = 7;
    tp::PAR(1, 2, 1) = 0.5f;
    tp::PAR(1, 3, 1) = 0.3f;
    tp::LPAR(1, 3, 1) = 0;  // slot 3 holds a fraction here, not U
    tp::PAR(1, 34, 1) = c.domains == 0 ? -0.5f : 0.0f;  // scale factor 20
    rc::console_capture con;
    cr::outptr(1, 0);
    tp::IRF(1, 1) = 0;
    tp::Optimize = false;
    tp::N_domains(1) = 0;
    crystlib::units::close_all();
    const auto out = lines_of("si.out");
    EXPECT_NE(std::find(out.begin(), out.end(), c.listing_line), out.end());
    const auto s = lines_of("si.sum");
    auto at = std::search(s.begin(), s.end(), c.summary.begin(), c.summary.end());
    EXPECT_NE(at, s.end());
    if (c.domains == 0) {
      EXPECT_FLOAT_EQ(tp::PAR(1, 34, 1), 1.0e-10f);
      EXPECT_NE(con.text().find(" WARNING, Negative Scale factor number:"), std::string::npos);
      EXPECT_NE(std::find(out.begin(), out.end(), " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2"),
                out.end());
    }
  }
}

}  // namespace

namespace {

TEST_F(ReportCycle, ShiftStrainSizeAndTlsBlocks) {
  silicon_job(1);
  zero_shifts();
  tp::ISTR(1) = 3;
  tp::JSOL(1) = 1;
  tp::ISHIF(1) = -2;
  const int cond[2][5] = {{1, 0, 0, 2, 0}, {0, 1, 1, 2, 1}};
  for (int i = 1; i <= 2; ++i)
    for (int c = 1; c <= 5; ++c) tp::SHFT(c, i, 1) = cond[i - 1][c - 1];
  tp::PAR(1, 65, 1) = -0.02f;
  tp::IFURT(1) = 2;
  tp::NAMEF(1, 1) = "L11";
  tp::NAMEF(1, 2) = "T22";
  tp::PAR(1, 99, 1) = 0.25f;
  for (int j = 18; j <= 27; ++j) tp::PAR(1, j, 1) = 0.1f * static_cast<float>(j - 17);
  for (int j = 51; j <= 56; ++j) tp::PAR(1, j, 1) = static_cast<float>(j - 50);
  rc::console_capture con;
  cr::outptr(1, 0);
  tp::ISTR(1) = 0;
  tp::JSOL(1) = 0;
  tp::ISHIF(1) = 0;
  tp::IFURT(1) = 0;
  tp::Nref_sp(1, 1) = 0;
  crystlib::units::close_all();
  const auto out = lines_of("si.out");
  const auto s = lines_of("si.sum");
  const auto r = lines_of("si.rpa");
  auto has = [](const std::vector<std::string>& v, const std::string& t) {
    return std::find(v.begin(), v.end(), t) != v.end();
  };
  // M3 and M7: no strain lines of the main blocks.
  EXPECT_FALSE(has(out, " => Strain parameters: "));
  EXPECT_FALSE(has(s, " => Strain parameters    :    0.00000   0.00000"));
  EXPECT_TRUE(has(out, " => Generalized strain parameters:"));
  EXPECT_TRUE(has(out, "     0.10    0.00    0.00     0.20    0.00    0.00     0.30    0.00    0.00     0.40    0.00    "
                       "0.00     0.50    0.00    0.00"));
  EXPECT_TRUE(has(s, "   0.60000   0.70000   0.80000   0.90000   1.00000"));
  EXPECT_TRUE(has(s, " => Generalized size parameters ==>"));
  EXPECT_TRUE(has(s, "    1.0000    2.0000    3.0000    4.0000    5.0000    6.0000"));
  // The records: STRA alone, no SIZE, two GSTR pairs.
  const auto stra = std::find(r.begin(), r.end(), "STRA ");
  ASSERT_NE(stra, r.end());
  EXPECT_EQ(*(stra + 1), "GSTR    0.10000   0.20000   0.30000   0.40000   0.50000");
  EXPECT_EQ((stra + 2)->substr(0, 5), "SIGM ");
  EXPECT_EQ(*(stra + 3), "GSTR    0.60000   0.70000   0.80000   0.90000   1.00000");
  EXPECT_FALSE(has(r, "SIZE    0.0000   0.0000   0.0000   0.0000"));
  // The hkl-dependent shifts with their conditions.
  EXPECT_TRUE(has(out, "     0H +   1K +   1L =   2n +/-   1   Shift-param:    -0.02000     0.00000     0.00000"));
  EXPECT_TRUE(has(s, "     0H +   1K +   1L =   2n +/-   1   Shift-param:    -0.02000     0.00000"));
  // The TLS parameters by their names.
  EXPECT_TRUE(has(out, " T22            0.250000      0.000000      0.000000"));
  EXPECT_TRUE(has(s, "     T22            0.250000      0.000000"));
  EXPECT_TRUE(has(r, "T22            0.250000      0.000000"));
}

}  // namespace

namespace {

// The analysis of the refined silicon pattern, called as the end of the run
// calls it: the total calculated profile (background included) in YC, and
// the phase columns of the reflection tables.
TEST_F(ReportCycle, AnalysisOfTheRefinedPatternMatchesGoldenSummary) {
  silicon_job(3);
  int ier = 0;
  rc::console_capture con;
  fc::iter(ier, tp::MAXS);
  ASSERT_EQ(ier, 0) << con.text();
  crystlib::units::close_all();
  for (int i = 1; i <= tp::NPTS(1); ++i) tp::YC(i, 1) += fc::backa(i, 1);
  tp::IANALY(1) = 1;
  tp::MLTG(1) = 48;
  crystlib::units::open_unit(cr::summary_unit, "an.sum", "replace");
  crystlib::units::open_unit(cr::rpa_unit, "an.rpa", "replace");
  engine::fexpu::rfactor_tables t;
  t.chi(1, 1) = 35.2f;
  t.rb(1, 1) = 3.1f;
  t.rf(1, 1) = 2.4f;
  t.sio(1, 1) = 9.0e5f;
  engine::refinement_analysis::summarize_tables(1, t);
  crystlib::units::close_all();
  EXPECT_FLOAT_EQ(t.sio(1, 1), 1.0f);
  expect_golden("an.sum", "si_analysis.sum");
  expect_golden("an.rpa", "si_analysis.rpa");
}

}  // namespace

namespace {

// The atom blocks of rigid groups, displacement waves and form factors: one
// cycle of the silicon job whose phase is made of two atoms of each kind,
// listing and summary against golden files.
TEST_F(ReportCycle, RigidGroupWaveAndFormFactorBlocks) {
  struct block_case {
    const char* name;
    void (*set)();
  } cases[] = {
      {"rigid",
       [] {
         tp::JBT(1) = 4;
         tp::IANIS(1) = 1;
         // The first group holds its angles in radians (P6 indicator 1).
         tp::IKV(1) = 1;
         tp::IMAGR(1) = 0;
         const float g1[] = {0.5f, 1.0f, 1.5f, 0.3f, 0.6f, 0.1f, 0.2f, 0.3f, 0.25f};
         const float g2[] = {0.1f, 0.2f, 1.2f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f};
         for (int c = 7; c <= 15; ++c) {
           tp::XL(1, c) = g1[c - 7];
           tp::XL(2, c) = g2[c - 7];
         }
         tp::IKV(2) = 0;
         tp::IMAGR(2) = 0;
         for (int c : {7, 10, 15}) {
           tp::LP(1, c) = 1;
           tp::A(1, c) = 1.0f;
         }
         tp::LP(2, 9) = 1;
         tp::A(2, 9) = -0.5f;
       }},
      {"waves",
       [] {
         tp::JBT(1) = 15;
         tp::NDEPR(1) = 1;
         tp::nk(1) = 2;
         tp::nk(2) = 0;
         for (int c = 19; c <= 32; ++c) tp::XL(1, c) = 0.01f * static_cast<float>(c - 18);
         tp::LP(1, 19) = 1;
         tp::A(1, 19) = 1.0f;
         tp::LP(1, 27) = 1;
         tp::A(1, 27) = -1.0f;
       }},
      {"form_factors",
       [] {
         tp::IANIS(1) = 3;
         tp::N_T(1) = 4;
         tp::NTYP(1) = "MULT";
         tp::N_T(2) = 5;
         tp::NTYP(2) = "DIPO";
         for (int c = 13; c <= 50; ++c) {
           tp::XL(1, c) = 0.001f * static_cast<float>(c);
           tp::XL(2, c) = 0.002f * static_cast<float>(c);
         }
         tp::LP(1, 21) = 1;
         tp::A(1, 21) = 1.0f;
         tp::LP(2, 19) = 1;
         tp::A(2, 19) = 2.0f;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    silicon_job(1);
    zero_shifts();
    tp::VX(1) = 0.001f;
    tp::RJAC(1, 1) = 4.0e-6f;
    tp::NATOM(1) = 2;
    tp::ATEXT(2) = "Si2";
    for (int k = 1; k <= 5; ++k) tp::XL(2, k) = tp::XL(1, k);
    tp::multipl(2) = 8;
    c.set();
    // No agreement factors from an earlier run of the cycle.
    engine::rfactors_mod::rfac(1) = {};
    fc::global_chi2 = 0.0f;
    crystlib::units::open_unit(cr::listing_unit, "b.out", "replace");
    crystlib::units::open_unit(cr::summary_unit, "b.sum", "replace");
    rc::console_capture con;
    cr::outptr(1, 0);
    crystlib::units::close_all();
    expect_golden("b.out", std::string("blocks_") + c.name + ".out");
    expect_golden("b.sum", std::string("blocks_") + c.name + ".sum");
    for (int a = 1; a <= 2; ++a)
      for (int k = 6; k <= tp::NAT_P; ++k) {
        tp::XL(a, k) = 0.0f;
        tp::LP(a, k) = 0;
        tp::A(a, k) = 0.0f;
      }
    tp::N_T(1) = tp::N_T(2) = 0;
    tp::nk(1) = 0;
    tp::NDEPR(1) = 0;
  }
}

// A phase with both anisotropic atoms (N_t 2) and form-factor atoms (N_t 4)
// keeps the decoder's kind 3; the betas of its anisotropic atom move too.
TEST_F(ReportCycle, AnisotropicBetasOfAPhaseWithFormFactorAtomsMove) {
  silicon_job(1);
  zero_shifts();
  tp::VX(1) = 0.001f;
  tp::RJAC(1, 1) = 4.0e-6f;
  tp::NATOM(1) = 2;
  tp::ATEXT(2) = "Si2";
  for (int k = 1; k <= 5; ++k) tp::XL(2, k) = tp::XL(1, k);
  tp::multipl(2) = 8;
  tp::IANIS(1) = 3;
  tp::N_T(1) = 2;
  tp::N_T(2) = 4;
  tp::NTYP(2) = "MULT";
  tp::XL(1, 13) = 0.004f;
  tp::LP(1, 13) = 1;
  tp::A(1, 13) = 1.0f;
  engine::rfactors_mod::rfac(1) = {};
  fc::global_chi2 = 0.0f;
  crystlib::units::open_unit(cr::listing_unit, "b.out", "replace");
  crystlib::units::open_unit(cr::summary_unit, "b.sum", "replace");
  {
    rc::console_capture con;
    cr::outptr(1, 0);
  }
  crystlib::units::close_all();
  EXPECT_NEAR(tp::XL(1, 13), 0.004f + 0.001f * tp::RELAX(2), 1e-7f);
  tp::XL(1, 13) = 0.0f;
  tp::LP(1, 13) = 0;
  tp::A(1, 13) = 0.0f;
  tp::N_T(1) = tp::N_T(2) = 0;
  tp::IANIS(1) = 0;
}

}  // namespace

namespace {

// The blocks of the microstructure models on the listing, the summary and
// the refined-parameter file against golden files, three combinations of
// shift, strain and size models, the first with two special reflections.
TEST_F(ReportCycle, MicrostructureModelBlocks) {
  struct model_case {
    const char* name;
    int mods, str, strain_model, size_model, special;
  } cases[] = {
      // Laue-class shifts of 2/m (b unique), additional strain and the mixing
      // parameter, two hkl-dependent sizes.
      {"micro_a", 102, 0, 13, -2, 2},
      // Shifts of -1, S_HKL strain of model 1, quadratic-form size.
      {"micro_b", 101, 1, 1, 30, 0},
      // Shifts of m3, S_HKL strain of model 2 with generalized size,
      // spherical-harmonics size.
      {"micro_c", 113, 3, 2, 15, 0},
  };
  if (!tp::hkl_sp.allocated()) tp::hkl_sp.allocate(4, 84, tp::NPHT, tp::NPATT);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    silicon_job(1);
    zero_shifts();
    engine::rfactors_mod::rfac(1) = {};
    fc::global_chi2 = 0.0f;
    tp::VX(3) = 0.0002f;  // U: a shift in the listing
    tp::JSOL(1) = 1;
    tp::ISHIF(1) = c.mods;
    tp::ISTR(1) = c.str;
    tp::ISMO(1) = c.strain_model;
    tp::ISI(1) = c.size_model;
    tp::Nref_sp(1, 1) = c.special;
    for (int j = 18; j <= 84; ++j)
      if (j < 34 || j > 50) tp::PAR(1, j, 1) = 0.01f * static_cast<float>(j);
    const int cond[2][5] = {{1, 1, 0, 2, 0}, {0, 0, 1, 3, 1}};
    for (int i = 1; i <= 2; ++i)
      for (int e = 1; e <= 5; ++e) tp::SIZT(e, i, 1) = cond[i - 1][e - 1];
    for (int r = 1; r <= c.special; ++r) {
      for (int e = 1; e <= 3; ++e) tp::hkl_sp(e, r, 1, 1) = r + e - 1;
      tp::hkl_sp(4, r, 1, 1) = 0;
      for (int j = 95 + 3 * r; j <= 97 + 3 * r; ++j) tp::PAR(1, j, 1) = 0.001f * static_cast<float>(j);
    }
    // The strain slot 18 and a size slot refined with the U parameter.
    tp::LPAR(1, 18, 1) = 3;
    tp::APAR(1, 18, 1) = 1.0f;
    tp::LPAR(1, 52, 1) = 3;
    tp::APAR(1, 52, 1) = 0.5f;
    crystlib::units::open_unit(cr::listing_unit, "m.out", "replace");
    crystlib::units::open_unit(cr::summary_unit, "m.sum", "replace");
    crystlib::units::open_unit(cr::rpa_unit, "m.rpa", "replace");
    rc::console_capture con;
    cr::outptr(1, 0);
    crystlib::units::close_all();
    expect_golden("m.out", std::string(c.name) + ".out");
    expect_golden("m.sum", std::string(c.name) + ".sum");
    expect_golden("m.rpa", std::string(c.name) + ".rpa");
    tp::JSOL(1) = tp::ISHIF(1) = tp::ISTR(1) = tp::ISMO(1) = tp::ISI(1) = 0;
    tp::Nref_sp(1, 1) = 0;
    for (int j = 18; j <= 110; ++j) {
      tp::PAR(1, j, 1) = 0.0f;
      tp::LPAR(1, j, 1) = 0;
    }
  }
}

}  // namespace

namespace {

// A magnetic phase of two atoms of the silicon job: the first with refined
// slots 6 to 12, the second unrefined.
void magnetic_phase(int jbt) {
  tp::JBT(1) = jbt;
  crystlib::crystal_types::set_crystal_cell({5.4309f, 5.4309f, 5.4309f}, {90.0f, 90.0f, 90.0f}, tp::cellp(1), "A");
  tp::NATOM(1) = 2;
  tp::ATEXT(2) = "Fe2";
  tp::multipl(2) = 8;
  for (int i = 1; i <= 2; ++i) {
    tp::N_T(i) = 1;
    for (int k = 1; k <= 5; ++k) tp::XL(2, k) = tp::XL(1, k);
    for (int s = 6; s <= 15; ++s) {
      tp::XL(i, s) = 0.5f * static_cast<float>(s - 5) + 0.1f * static_cast<float>(i);
      tp::LP(i, s) = 0;
      tp::A(i, s) = 0.0f;
    }
  }
  tp::LP(1, 6) = 1;
  tp::A(1, 6) = 1.0f;
  tp::LP(1, 8) = 3;
  tp::A(1, 8) = -1.0f;
}

void clear_magnetic_phase() {
  for (int i = 1; i <= 2; ++i) {
    tp::N_T(i) = 0;
    for (int s = 6; s <= 15; ++s) {
      tp::XL(i, s) = 0.0f;
      tp::LP(i, s) = 0;
      tp::A(i, s) = 0.0f;
    }
  }
  tp::JHELIX(1) = tp::ISYM(1) = tp::N_BAS(1) = tp::JMOM(1) = tp::IANIS(1) = 0;
  tp::sm_used(1) = 0;
}

// The magnetic descriptions other than axial components: listing, summary
// and refined-parameter file against golden files.
TEST_F(ReportCycle, MagneticDescriptionBlocks) {
  struct description_case {
    const char* name;
    void (*set)();
  } cases[] = {
      // Spherical components with an imaginary part and soft moment constraints.
      {"mag_spherical",
       [] {
         magnetic_phase(-1);
         tp::IANIS(1) = 2;
         tp::XL(1, 7) = 370.0f;  // wrapped to 10 after its shift
         tp::LP(1, 7) = 2;
         tp::A(1, 7) = 1.0f;
         tp::JMOM(1) = 1;
         tp::sm_used(1) = 2;
         tp::SUMACM(1) = 0.5f;
         tp::RMSM(1) = 0.125f;
         tp::t_s2 = 400.0f;
         fc::global_chi2 = 2.0f;
       }},
      {"mag_helix",
       [] {
         magnetic_phase(-1);
         tp::JHELIX(1) = 2;
         tp::XL(1, 7) = 0.00005f;  // a modulus below 0.0001
       }},
      {"mag_basis",
       [] {
         magnetic_phase(1);
         tp::ISYM(1) = -2;
         tp::N_BAS(1) = 10;
         for (int j = 1; j <= 10; ++j) tp::ICOMPL(j, 1) = j % 2;
       }},
      {"mag_user", [] { magnetic_phase(5); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    silicon_job(1);
    zero_shifts();
    tp::VX(1) = 0.001f;
    tp::RJAC(1, 1) = 4.0e-6f;
    engine::rfactors_mod::rfac(1) = {};
    fc::global_chi2 = 0.0f;
    c.set();
    crystlib::units::open_unit(cr::listing_unit, "g.out", "replace");
    crystlib::units::open_unit(cr::summary_unit, "g.sum", "replace");
    crystlib::units::open_unit(cr::rpa_unit, "g.rpa", "replace");
    rc::console_capture con;
    cr::outptr(1, 0);
    crystlib::units::close_all();
    expect_golden("g.out", std::string(c.name) + ".out");
    expect_golden("g.sum", std::string(c.name) + ".sum");
    expect_golden("g.rpa", std::string(c.name) + ".rpa");
    clear_magnetic_phase();
    tp::t_s2 = 0.0f;
  }
}

// The crystal-axis components of spherical moments and their deviations
// against the Jacobian propagation of scripts/gen_engine_reports_fixture.py.
TEST_F(ReportCycle, SphericalMomentComponentsAgainstIndependentPropagation) {
  int cases = 0;
  for (const std::string& line : lines_of(std::string(TEST_DATA_DIR) + "/engine/reports/spherical_moments.txt")) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    float cell[6], sph[3], cv[6], m[3], sd[3];
    for (float& v : cell) in >> v;
    for (float& v : sph) in >> v;
    for (float& v : cv) in >> v;
    for (float& v : m) in >> v;
    for (float& v : sd) in >> v;
    SCOPED_TRACE(line);
    ++cases;
    silicon_job(1);
    zero_shifts();
    magnetic_phase(-1);
    for (int s = 6; s <= 8; ++s) {
      tp::XL(1, s) = sph[s - 6];
      tp::LP(1, s) = s - 5;
      tp::A(1, s) = 1.0f;
    }
    const int idx[3][3] = {{0, 3, 4}, {3, 1, 5}, {4, 5, 2}};
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) tp::RJAC(k + 1, l + 1) = cv[idx[k][l]];
    crystlib::crystal_types::set_crystal_cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, tp::cellp(1),
                                              "A");
    crystlib::units::open_unit(cr::summary_unit, "c.sum", "replace");
    rc::console_capture con;
    cr::outptr(1, 0);
    crystlib::units::close_all();
    const auto s = lines_of("c.sum");
    size_t at = 0;
    while (at < s.size() && s[at] != " ==> MAGNETIC MOMENT PARAMETERS:") ++at;
    while (at < s.size() && s[at].rfind(" Si   ", 0) != 0) ++at;
    ASSERT_LT(at + 1, s.size());
    const std::string& row = s[at + 1];
    ASSERT_GE(row.size(), 56u);
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(std::stod(row.substr(6 + 17 * static_cast<size_t>(j), 8)), m[j], 1.5e-3) << j;
      EXPECT_NEAR(std::stod(row.substr(15 + 17 * static_cast<size_t>(j), 6)), sd[j], 1.5e-3) << j;
    }
    clear_magnetic_phase();
  }
  EXPECT_EQ(cases, 3);
}

}  // namespace
