// The control-file reader: the corpus of control files under
// tests/data/engine/pcr/ read field by field, the same files with Windows
// line ends, tabs and no final newline, the errors of the global block with
// their line numbers, and the rules of the header and closing lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/instrument_codes.h"
#include "engine/zv_pcr.h"
#include "test_pcr_phase_support.h"
#include "test_work_arrays.h"

namespace fs = std::filesystem;
namespace tp = engine::tessival_params;
namespace ti = engine::tessival_inout;
namespace su = crystlib::string_utilities;
using engine::read_pcr_mod::read_pcr;

namespace {

using pcr_phase_test::corpus;
using pcr_phase_test::messages;
using pcr_phase_test::read_file;
using pcr_phase_test::slurp;

// Scratch directory of one test, removed with everything in it.
struct scratch_dir : pcr_phase_test::scratch_dir {
  scratch_dir() : pcr_phase_test::scratch_dir("engine_pcr_") {}
};

// A picture of the model as the global block fills it, to compare two
// readings.
std::vector<std::string> model_picture() {
  std::vector<std::string> v;
  auto add = [&](const std::string& name, double x) {
    std::ostringstream o;
    o << name << "=" << x;
    v.push_back(o.str());
  };
  v.push_back(tp::TITLE);
  add("N_PATT", tp::N_PATT);
  add("S_format", tp::S_format);
  add("NPHASE", tp::NPHASE);
  add("MAXS", tp::MAXS);
  add("MCYCLE", tp::MCYCLE);
  add("EPS", tp::EPS);
  add("chi2", tp::T_CHI2_ini);
  add("ICRYG", tp::ICRYG);
  add("NRELL", tp::NRELL);
  add("NLINC", tp::NLINC);
  add("Automatic", tp::Automatic);
  add("Optimize", tp::Optimize);
  for (int k = 1; k <= 4; ++k) add("RELAX", tp::RELAX(k));
  for (int i = 1; i <= tp::N_PATT; ++i) {
    v.push_back(ti::FILEDAT(i) + "|" + ti::EXTDAT(i));
    for (int x : {tp::JOBTYP(i), tp::NPROF(i), tp::NBCKGD(i), tp::ISBAC(i), tp::NEXCRG(i), tp::NSCAT(i),
                  tp::IXUNIT(i), tp::INSTR(i), tp::IABSCOR(i), tp::IUVW(i), tp::IGLMORE(i), tp::NBk_pr(i),
                  tp::AFFpat(i), tp::PL_PRF(i), tp::LST2(i)})
      add("i", x);
    for (float x : {tp::W_pat(i), tp::THMIN(i), tp::STEP(i), tp::THMAX(i), tp::t1_lim(i), tp::t2_lim(i),
                    tp::LAMDA(1, i), tp::LAMDA(2, i), tp::RATIO(2, i), tp::WDT(i), tp::TMV(i), tp::BKPOS(i),
                    tp::TOFTET(i), tp::DTT1(i), tp::FWINDOW(i)})
      add("f", x);
    for (int k = 1; k <= tp::NGL; ++k) {
      add("GLB", tp::GLB(k, i));
      add("AGLB", tp::AGLB(k, i));
    }
    for (int j = 1; j <= tp::NBCKGD(i) && j <= tp::IBACP; ++j) add("POS", tp::POS(j, i));
    for (int j = 1; j <= tp::NEXCRG(i); ++j) {
      add("ALOW", tp::ALOW(j, i));
      add("AHIGH", tp::AHIGH(j, i));
    }
    for (int k = 1; k <= std::abs(tp::NSCAT(i)); ++k) {
      v.push_back(tp::NAM(k, i));
      add("DFP", tp::DFP(k, i));
      add("ITY", tp::ITY(k, i));
      for (int m = 1; m <= 9; ++m) add("AC", tp::AC(m, k, i));
    }
  }
  return v;
}

const char* const corpus_files[] = {"xray_cw_single.pcr", "neutron_cw_multi.pcr", "tof_single.pcr",
                                    "four_patterns_multi.pcr", "montecarlo_single.pcr", "annealing_single.pcr",
                                    "single_crystal.pcr"};

// ---------------------------------------------------------------- the corpus

TEST(PcrCorpus, XrayConstantWavelengthSinglePattern) {
  ASSERT_EQ(read_file(corpus("xray_cw_single.pcr")), 0) << messages();
  EXPECT_EQ(tp::TITLE, "COMM Corundum-like test job, X-ray, constant wavelength");
  EXPECT_FLOAT_EQ(tp::T_CHI2_ini, 3.4521f);
  EXPECT_TRUE(tp::S_format);
  EXPECT_EQ(tp::N_PATT, 1);
  EXPECT_EQ(ti::FILEDAT(1), "data");
  // Job line.
  EXPECT_EQ(tp::JOBTYP(1), 0);
  EXPECT_EQ(tp::NPROF(1), 7);
  EXPECT_EQ(tp::NPHASE, 1);  // Nph 0 is one phase
  EXPECT_EQ(tp::NBCKGD(1), 0);
  EXPECT_EQ(tp::ISBAC(1), 1);
  EXPECT_EQ(tp::NEXCRG(1), 2);
  EXPECT_EQ(tp::NSCAT(1), 1);
  EXPECT_FALSE(tp::Optimize);
  EXPECT_TRUE(tp::Automatic);
  // Output flags.
  EXPECT_EQ(tp::IPC(1), 1);
  EXPECT_EQ(tp::NXT, 1);
  EXPECT_EQ(tp::LST2(1), 4);
  EXPECT_EQ(tp::PL_PRF(1), 3);
  EXPECT_EQ(tp::INSTR(1), 10);
  EXPECT_EQ(tp::JCIL, 1);
  EXPECT_EQ(tp::JSY, 1);
  // Instrument line: negative Ratio and muR, Wdt below 3.
  EXPECT_FLOAT_EQ(tp::LAMDA(1, 1), 1.54056f);
  EXPECT_FLOAT_EQ(tp::LAMDA(2, 1), 1.54439f);
  EXPECT_FLOAT_EQ(tp::RATIO(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::RATIO(2, 1), 0.5f);
  EXPECT_EQ(tp::IUVW(1), 1);
  EXPECT_FLOAT_EQ(tp::BKPOS(1), 40.0f);
  EXPECT_FLOAT_EQ(tp::WDT(1), 3.0f);
  EXPECT_FLOAT_EQ(tp::CTHM(1), 0.7998f);
  EXPECT_FLOAT_EQ(tp::TMV(1), 0.2f);
  EXPECT_EQ(tp::IABSCOR(1), 4);
  EXPECT_FLOAT_EQ(tp::RLIM(1), 30.0f);
  // Refinement control and range.
  EXPECT_EQ(tp::MCYCLE, 10);
  EXPECT_FLOAT_EQ(tp::EPS, 0.1f);
  EXPECT_FLOAT_EQ(tp::RELAX(3), 0.9f);
  EXPECT_FLOAT_EQ(tp::RELAX(4), 0.8f);
  EXPECT_FLOAT_EQ(tp::THMIN(1), 10.0f);
  EXPECT_FLOAT_EQ(tp::STEP(1), 0.02f);
  EXPECT_FLOAT_EQ(tp::THMAX(1), 120.0f);
  // Excluded regions.
  EXPECT_FLOAT_EQ(tp::ALOW(1, 1), 0.0f);
  EXPECT_FLOAT_EQ(tp::AHIGH(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(tp::ALOW(2, 1), 118.0f);
  EXPECT_FLOAT_EQ(tp::AHIGH(2, 1), 180.0f);
  // An X-ray entry of kind 0: name in lower case, two points, then the
  // coefficient line.
  EXPECT_EQ(tp::NAM(1, 1), "al+3");
  EXPECT_FLOAT_EQ(tp::DFP(1, 1), 0.2f);
  EXPECT_FLOAT_EQ(tp::DFPP(1, 1), 0.25f);
  EXPECT_EQ(tp::ITY(1, 1), 0);
  EXPECT_FLOAT_EQ(tp::POSI(1, 1), 0.0f);
  EXPECT_FLOAT_EQ(tp::SCAT(1, 1), 13.0f);
  EXPECT_FLOAT_EQ(tp::POSI(2, 1), 0.5f);
  EXPECT_FLOAT_EQ(tp::SCAT(2, 1), 6.5f);
  EXPECT_FLOAT_EQ(tp::AC(1, 1, 1), 4.17448f);
  EXPECT_FLOAT_EQ(tp::AC(3, 1, 1), 3.3876f);
  EXPECT_FLOAT_EQ(tp::AC(9, 1, 1), 0.70679f);
  // Second half: refined parameters, zero line, polynomial background.
  EXPECT_EQ(tp::MAXS, 3);
  EXPECT_FLOAT_EQ(tp::GLB(1, 1), -0.0123f);
  EXPECT_FLOAT_EQ(tp::AGLB(1, 1), 11.0f);
  EXPECT_FLOAT_EQ(tp::GLB(9, 1), 1.54056f);
  EXPECT_EQ(tp::IGLMORE(1), 0);
  EXPECT_FLOAT_EQ(tp::GLB(13, 1), 120.5f);
  EXPECT_FLOAT_EQ(tp::GLB(14, 1), -1.23f);
  EXPECT_FLOAT_EQ(tp::GLB(15, 1), 0.456f);
  EXPECT_FLOAT_EQ(tp::AGLB(13, 1), 21.0f);
  EXPECT_FLOAT_EQ(tp::AGLB(14, 1), 31.0f);
  // Plotting range 5 to 130 on a pattern of 10 to 120.
  EXPECT_FLOAT_EQ(tp::t1_lim(1), 10.0f);
  EXPECT_FLOAT_EQ(tp::t2_lim(1), 120.0f);
}

TEST(PcrCorpus, NeutronTwoPatternsWithPointBackgrounds) {
  ASSERT_EQ(read_file(corpus("neutron_cw_multi.pcr")), 0) << messages();
  EXPECT_FALSE(tp::S_format);
  EXPECT_EQ(tp::N_PATT, 2);
  EXPECT_EQ(tp::AFFpat(1), 1);
  EXPECT_EQ(tp::AFFpat(2), 1);
  EXPECT_FLOAT_EQ(tp::W_pat(1), 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(tp::W_pat(2), 1.0f / 3.0f);
  EXPECT_TRUE(tp::Optimize);
  EXPECT_FALSE(tp::Automatic);
  EXPECT_EQ(tp::ANM(1), -1);
  EXPECT_EQ(tp::ANM(2), 1);
  EXPECT_EQ(tp::IWGT(2), 2);
  EXPECT_EQ(tp::ISTEP(2), 1);
  // Data files, one of them after a comment line.
  EXPECT_EQ(ti::FILEDAT(1), "d1a_pattern");
  EXPECT_EQ(ti::EXTDAT(1), ".dat");
  EXPECT_EQ(ti::FILEDAT(2), "d2b");
  EXPECT_EQ(ti::EXTDAT(2), ".b.dat");
  EXPECT_EQ(tp::JCIL, 2);
  EXPECT_EQ(tp::IOT(2), 2);
  EXPECT_EQ(tp::IANALY(2), 1);
  EXPECT_EQ(tp::INSTR(1), 6);
  // muR 0.3 with Ilo 0 and muR 0.1 with Ilo 2.
  EXPECT_EQ(tp::IABSCOR(1), 2);
  EXPECT_EQ(tp::IABSCOR(2), 1);
  EXPECT_EQ(tp::MCYCLE, 15);
  EXPECT_FLOAT_EQ(tp::THMIN(2), 10.0f);
  EXPECT_FLOAT_EQ(tp::STEP(2), 0.1f);
  // Five interpolation points with a refined one (codeword 21), then five
  // spline points.
  EXPECT_EQ(tp::NBCKGD(1), 5);
  EXPECT_EQ(tp::ISBAC(1), 1);
  EXPECT_FLOAT_EQ(tp::POS(3, 1), 80.0f);
  EXPECT_FLOAT_EQ(tp::GLB(15, 1), 190.0f);
  EXPECT_FLOAT_EQ(tp::AGLB(14, 1), 0.3f);
  EXPECT_FLOAT_EQ(tp::AGLB(15, 1), 21.0f);
  EXPECT_TRUE(tp::brefint(1));
  EXPECT_EQ(tp::NBCKGD(2), 5);
  EXPECT_EQ(tp::ISBAC(2), -1);
  EXPECT_FLOAT_EQ(tp::POS(5, 2), 150.0f);
  EXPECT_FLOAT_EQ(tp::GLB(17, 2), 111.0f);
  EXPECT_FLOAT_EQ(tp::AGLB(17, 2), 0.0f);
  EXPECT_FALSE(tp::brefint(2));
  EXPECT_FLOAT_EQ(tp::AHIGH(1, 1), 5.0f);
  // A tabulated neutron entry: three points, the -100 line not kept.
  EXPECT_EQ(tp::NAM(1, 1), "V");
  EXPECT_FLOAT_EQ(tp::DFP(1, 1), -0.03824f);
  EXPECT_EQ(tp::ITY(1, 1), 1);
  EXPECT_EQ(tp::NPSC(1, 1), 3);
  EXPECT_FLOAT_EQ(tp::STAR(3, 1, 1), 0.2f);
  EXPECT_FLOAT_EQ(tp::AC(3, 1, 1), 9.5f);
  EXPECT_EQ(tp::MAXS, 0);
  EXPECT_FLOAT_EQ(tp::GLB(1, 2), 0.05f);
  EXPECT_FLOAT_EQ(tp::GLB(9, 2), 1.227f);
  // Plotting ranges: 0 and 0 give the whole range; 20 to 140 is kept.
  EXPECT_FLOAT_EQ(tp::t1_lim(1), 5.0f);
  EXPECT_FLOAT_EQ(tp::t2_lim(1), 155.0f);
  EXPECT_FLOAT_EQ(tp::t1_lim(2), 20.0f);
  EXPECT_FLOAT_EQ(tp::t2_lim(2), 140.0f);
}

TEST(PcrCorpus, TimeOfFlightSinglePattern) {
  ASSERT_EQ(read_file(corpus("tof_single.pcr")), 0) << messages();
  EXPECT_EQ(tp::JOBTYP(1), -1);
  EXPECT_EQ(tp::NPROF(1), 10);
  EXPECT_EQ(tp::IXUNIT(1), 1);
  EXPECT_EQ(tp::PL_PRF(1), 3);  // Prf 1 of a time-of-flight pattern
  EXPECT_FLOAT_EQ(tp::BKPOS(1), 5000.0f);
  EXPECT_FLOAT_EQ(tp::WDT(1), 8.0f);
  EXPECT_EQ(tp::IABSCOR(1), 3);
  EXPECT_FLOAT_EQ(tp::LAMDA(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::RATIO(2, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::THMIN(1), 2000.0f);
  EXPECT_FLOAT_EQ(tp::STEP(1), 5.0f);
  EXPECT_FLOAT_EQ(tp::THMAX(1), 19000.0f);
  EXPECT_EQ(tp::MAXS, 2);
  EXPECT_FLOAT_EQ(tp::GLB(1, 1), -3.5f);
  EXPECT_FLOAT_EQ(tp::AGLB(2, 1), 21.0f);
  EXPECT_FLOAT_EQ(tp::DTT1(1), 7450.12f);
  EXPECT_FLOAT_EQ(tp::DTT2(1), -3.2f);
  // Bank at 150 degrees: stored as 2 sin(75).
  EXPECT_FLOAT_EQ(tp::TOFTET(1), 150.0f);
  EXPECT_NEAR(tp::GLB(9, 1), 1.93185f, 1e-5f);
  EXPECT_FLOAT_EQ(tp::AGLB(9, 1), 0.0f);
  EXPECT_EQ(tp::IGLMORE(1), 0);
  // Npr 10: the two lines of slots 4 to 8.
  EXPECT_FLOAT_EQ(tp::GLB(5, 1), 7400.0f);
  EXPECT_FLOAT_EQ(tp::GLB(8, 1), 10.0f);
  EXPECT_FLOAT_EQ(tp::DTT1t(1), 7400.0f);
  EXPECT_FLOAT_EQ(tp::DTT2t(1), -2.0f);
  // Nba -3: twelve coefficients.
  EXPECT_EQ(tp::NBCKGD(1), 3);
  EXPECT_EQ(tp::ISBAC(1), -1);
  EXPECT_FLOAT_EQ(tp::GLB(13, 1), 150.0f);
  EXPECT_FLOAT_EQ(tp::GLB(19, 1), 0.1f);
  EXPECT_FLOAT_EQ(tp::GLB(24, 1), 0.6f);
}

TEST(PcrCorpus, FourPatternsOfEveryScatteringVariable) {
  ASSERT_EQ(read_file(corpus("four_patterns_multi.pcr")), 0) << messages();
  EXPECT_EQ(tp::N_PATT, 4);
  EXPECT_EQ(tp::AFFpat(4), 0);
  // Only the three refined patterns count in the sum of the weights.
  for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(tp::W_pat(i), 1.0f / 3.0f) << i;
  EXPECT_EQ(ti::FILEDAT(1), "xray_part");
  EXPECT_EQ(ti::EXTDAT(1), ".xy");
  EXPECT_EQ(ti::FILEDAT(2), "bank1");
  EXPECT_EQ(ti::EXTDAT(2), "");
  EXPECT_EQ(tp::MAT, 1);
  EXPECT_EQ(tp::ISHOR, 1);
  EXPECT_EQ(tp::INSTR(2), 12);
  // Pattern 1: X-ray, MORE 3 with microabsorption and two background
  // profiles with their file codes; Nba -1 with the additional terms.
  EXPECT_EQ(tp::NAM(1, 1), "o-2");
  EXPECT_FLOAT_EQ(tp::AC(2, 1, 1), 16.5151f);
  EXPECT_EQ(tp::IGLMORE(1), 3);
  EXPECT_FLOAT_EQ(tp::GLB(10, 1), 0.5f);
  EXPECT_FLOAT_EQ(tp::AGLB(10, 1), 41.0f);
  EXPECT_FLOAT_EQ(tp::GLB(12, 1), 0.2f);
  EXPECT_EQ(tp::NBk_pr(1), 2);
  EXPECT_FLOAT_EQ(tp::GLB(213, 1), 0.5f);
  EXPECT_FLOAT_EQ(tp::GLB(214, 1), 0.75f);
  EXPECT_FLOAT_EQ(tp::AGLB(213, 1), 51.0f);
  EXPECT_EQ(tp::FILEBKG(1, 1), "bkgA");
  EXPECT_EQ(tp::FILEBKG(2, 1), "bkgB");
  EXPECT_EQ(tp::NBCKGD(1), 1);
  EXPECT_EQ(tp::ISBAC(1), -1);
  EXPECT_FLOAT_EQ(tp::GLB(13, 1), 100.0f);
  EXPECT_FLOAT_EQ(tp::AGLB(14, 1), 21.0f);
  EXPECT_FLOAT_EQ(tp::GLB(25, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::GLB(30, 1), 6.0f);
  // The zero terms 31..36 become 1, the 0.5 stays.
  EXPECT_FLOAT_EQ(tp::GLB(31, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::GLB(32, 1), 0.5f);
  EXPECT_FLOAT_EQ(tp::GLB(36, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::THMIN(1), 5.0f);
  EXPECT_FLOAT_EQ(tp::ALPSD(1), 12.5f);
  EXPECT_FLOAT_EQ(tp::SENT0(1), 3.0f);
  // Pattern 2: time of flight, Npr 5 taken as 9, bank given as 2 sin(theta),
  // Fourier filtering.
  EXPECT_EQ(tp::NPROF(2), 9);
  EXPECT_EQ(tp::PL_PRF(2), 3);
  EXPECT_FLOAT_EQ(tp::GLB(9, 2), 1.9319f);
  EXPECT_NEAR(tp::TOFTET(2), 150.0f, 2e-2f);
  EXPECT_FLOAT_EQ(tp::DTT1(2), 7000.0f);
  EXPECT_EQ(tp::NBCKGD(2), 2);
  EXPECT_EQ(tp::ISBAC(2), -1);
  EXPECT_FLOAT_EQ(tp::FWINDOW(2), 20.0f);
  EXPECT_FLOAT_EQ(tp::THMAX(2), 18000.0f);
  // Pattern 3: energy dispersive, StE1 from the bank angle of 10 degrees;
  // Nba 1 with a first coefficient of 0 taken as 1.
  EXPECT_EQ(tp::IXUNIT(3), 2);
  EXPECT_EQ(tp::IABSCOR(3), 1);
  EXPECT_FLOAT_EQ(tp::TOFTET(3), 10.0f);
  EXPECT_NEAR(tp::DTT1(3), 71.128f, 1e-3f);
  EXPECT_FLOAT_EQ(tp::GLB(2, 3), tp::DTT1(3));
  EXPECT_EQ(tp::NBCKGD(3), 1);
  EXPECT_EQ(tp::ISBAC(3), 1);
  EXPECT_FLOAT_EQ(tp::GLB(13, 3), 1.0f);
  EXPECT_FLOAT_EQ(tp::THMAX(3), 60.0f);
  // Pattern 4: excluded neutron pattern, one background profile without file
  // codes, Nba -4.
  EXPECT_EQ(tp::IGLMORE(4), 2);
  EXPECT_EQ(tp::NBk_pr(4), 1);
  EXPECT_FLOAT_EQ(tp::GLB(213, 4), 0.25f);
  EXPECT_EQ(tp::FILEBKG(1, 4), "");
  EXPECT_EQ(tp::NBCKGD(4), 4);
  EXPECT_EQ(tp::ISBAC(4), -1);
  EXPECT_FLOAT_EQ(tp::GLB(13, 4), 50.0f);
  EXPECT_FLOAT_EQ(tp::GLB(24, 4), 11.0f);
  EXPECT_EQ(tp::MAXS, 4);
}

TEST(PcrCorpus, MonteCarloSearchWithLimitsAndRestraints) {
  ASSERT_EQ(read_file(corpus("montecarlo_single.pcr")), 0) << messages();
  EXPECT_EQ(tp::ICRYG, 2);
  // Output options of a search.
  EXPECT_EQ(tp::IPL(1), 0);
  EXPECT_EQ(tp::IPC(1), 1);
  EXPECT_EQ(tp::LST1(1), 0);
  EXPECT_EQ(tp::LST2(1), 5);
  EXPECT_EQ(tp::LST3(1), 0);
  EXPECT_EQ(tp::JLKH(1), 0);
  EXPECT_EQ(tp::IANALY(1), 0);
  EXPECT_EQ(tp::MAT, 0);
  EXPECT_EQ(tp::ISHOR, 0);
  EXPECT_FLOAT_EQ(tp::RATIO(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::RATIO(2, 1), 0.0f);
  // Limits of parameters 3 and 7: the search refines 7 parameters.
  EXPECT_EQ(tp::NRELL, 2);
  EXPECT_EQ(tp::MAXS, 7);
  EXPECT_EQ(tp::ILI(1), 3);
  EXPECT_EQ(tp::ILI(2), 7);
  EXPECT_FLOAT_EQ(tp::VLIM1(3), 0.1f);
  EXPECT_FLOAT_EQ(tp::VLIM2(3), 0.4f);
  EXPECT_FLOAT_EQ(tp::VLIM1(7), -0.25f);
  EXPECT_EQ(tp::NUMPAR(3), 1);
  EXPECT_EQ(tp::NUMPAR(7), 1);
  EXPECT_EQ(tp::NUMPAR(5), 0);
  EXPECT_EQ(tp::NAMPAR(3), "X_O1_ph1");
  // A name longer than 8 characters is kept whole.
  EXPECT_EQ(tp::NAMPAR(7), "Occupancy_Fe1_ph1");
  EXPECT_EQ(tp::NCONFG, 5000);
  EXPECT_EQ(tp::NSOLU, 3);
  EXPECT_EQ(tp::NSELR, 80);
  EXPECT_EQ(tp::NSCALEF, 1);
  // Two linear restraints.
  EXPECT_EQ(tp::NLINC, 2);
  EXPECT_EQ(tp::name_linc(1), "Occ_sum");
  EXPECT_EQ(tp::num_coef(1), 2);
  EXPECT_FLOAT_EQ(tp::val_lin(1), 1.0f);
  EXPECT_FLOAT_EQ(tp::sval_lin(1), 0.01f);
  EXPECT_FLOAT_EQ(tp::lin_coef(2, 1), 1.0f);
  EXPECT_EQ(tp::lin_para(2, 1), 7);
  EXPECT_EQ(tp::name_linc(2), "Pos_eq");
  EXPECT_FLOAT_EQ(tp::lin_coef(1, 2), -1.0f);
  EXPECT_EQ(tp::lin_para(1, 2), 3);
}

TEST(PcrCorpus, SimulatedAnnealingSettings) {
  ASSERT_EQ(read_file(corpus("annealing_single.pcr")), 0) << messages();
  EXPECT_EQ(tp::ICRYG, 3);
  EXPECT_EQ(tp::Y.size(2), 2);
  EXPECT_EQ(tp::NRELL, 3);
  EXPECT_EQ(tp::MAXS, 7);  // limits of parameters 3, 7 and 5
  EXPECT_FLOAT_EQ(tp::steppar(1), 0.05f);
  EXPECT_FLOAT_EQ(tp::steppar(3), 0.02f);
  EXPECT_EQ(tp::bound_cond(2), 1);
  EXPECT_EQ(tp::bound_cond(3), 0);
  EXPECT_FLOAT_EQ(tp::T_ini, 20.0f);
  EXPECT_FLOAT_EQ(tp::ANNEAL, 0.9f);
  EXPECT_FLOAT_EQ(tp::ACCEPT, 0.01f);
  EXPECT_EQ(tp::NUM_TEMPS, 90);
  EXPECT_EQ(tp::NUM_therm, 500);
  EXPECT_EQ(tp::initconfig, 0);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(tp::seed_sa(k), 123457) << k;
  EXPECT_EQ(tp::NCONFG, 60);
  EXPECT_EQ(tp::NSELR, 120);
  EXPECT_EQ(tp::nalgor, 0);
  EXPECT_EQ(tp::ISWAP, 0);
  EXPECT_EQ(tp::MCOMPL, 0);
}

TEST(PcrCorpus, SingleCrystalSettings) {
  ASSERT_EQ(read_file(corpus("single_crystal.pcr")), 0) << messages();
  EXPECT_EQ(tp::ICRYG, 4);
  EXPECT_EQ(tp::JOBTYP(1), 3);  // neutron Job 1 of a single-crystal job
  EXPECT_EQ(tp::IDUM, 0);
  EXPECT_EQ(tp::NPHASE, 1);
  EXPECT_EQ(tp::MAXS, 0);
  EXPECT_EQ(tp::NRELL, 0);
  EXPECT_EQ(tp::MCYCLE, 4);
  EXPECT_FLOAT_EQ(tp::R_LAMBDA(1), 0.83f);
  EXPECT_EQ(tp::ITYPDATA(1), 1);
  EXPECT_EQ(tp::IPOW(1), 0);
  EXPECT_FLOAT_EQ(tp::polarp, 0.95f);
  EXPECT_FLOAT_EQ(tp::polarm, -0.9f);
  EXPECT_TRUE(tp::Ub_given(1));
  EXPECT_FLOAT_EQ(tp::UB_MAT(1, 1, 1), 0.1f);
  EXPECT_FLOAT_EQ(tp::UB_MAT(1, 3, 1), -0.003f);
  EXPECT_FLOAT_EQ(tp::UB_MAT(2, 1, 1), -0.01f);
  EXPECT_FLOAT_EQ(tp::UB_MAT(3, 3, 1), 0.125f);
}

// Windows line ends, tabs between items, trailing blanks and a missing final
// newline read every corpus file to the same model as the plain file.
TEST(PcrCorpus, LineEndsTabsAndTrailingBlanksReadLikeThePlainFile) {
  scratch_dir dir;
  struct variant {
    const char* name;
    std::function<std::string(const std::string&)> change;
  };
  auto per_line = [](const std::string& text, const std::function<std::string(const std::string&)>& f) {
    std::string out, line;
    std::istringstream in(text);
    while (std::getline(in, line)) out += f(line) + "\n";
    return out;
  };
  const variant variants[] = {
      {"crlf", [&](const std::string& t) { return per_line(t, [](const std::string& l) { return l + "\r"; }); }},
      {"no_final_newline", [](const std::string& t) { return t.substr(0, t.size() - 1); }},
      {"tabs",
       [&](const std::string& t) {
         return per_line(t, [](const std::string& l) {
           if (!l.empty() && l[0] == '!') return l;
           std::string r;
           for (std::size_t i = 0; i < l.size(); ++i) {
             // A run of blanks between items becomes one tab.
             if (l[i] == ' ' && i > 0 && l[i - 1] != ' ' && i + 1 < l.size() && l[i + 1] == ' ') {
               r += '\t';
               while (i + 1 < l.size() && l[i + 1] == ' ') ++i;
             } else {
               r += l[i];
             }
           }
           return r;
         });
       }},
      {"trailing_blanks",
       [&](const std::string& t) { return per_line(t, [](const std::string& l) { return l + "    "; }); }},
      // An editor's byte-order mark before the title line.
      {"byte_order_mark", [](const std::string& t) { return "\xEF\xBB\xBF" + t; }},
  };
  for (const char* file : corpus_files) {
    ASSERT_EQ(read_file(corpus(file)), 0) << file << "\n" << messages();
    const auto plain = model_picture();
    const std::string text = slurp(corpus(file));
    for (const auto& v : variants) {
      const fs::path p = dir.write(std::string(v.name) + "_" + file, v.change(text));
      ASSERT_EQ(read_file(p), 0) << file << " " << v.name << "\n" << messages();
      const auto changed = model_picture();
      ASSERT_EQ(changed.size(), plain.size()) << file << " " << v.name;
      for (std::size_t k = 0; k < plain.size(); ++k)
        ASSERT_EQ(changed[k], plain[k]) << file << " " << v.name << " item " << k;
    }
  }
}

// ---------------------------------------------------------------- errors

// A short single-pattern file; its lines are changed by the error cases.
const char* const small_file =
    "COMM small job\n"                                                         // 1
    "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"  // 2
    "   0   7   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"  // 3
    "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"  // 4
    "   0   0   1   0   1   0   0   0   0   1  10   0   0   0   0   0   0\n"  // 5
    "! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz\n"  // 6
    " 1.540560 1.544390   0.5000   40.000  8.0000  0.0000  0.0000   30.00    0.0000\n"  // 7
    "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n"  // 8
    " 10  0.10  1.00  1.00  1.00  1.00    10.0000   0.020000   120.0000   0.000   0.000\n"  // 9
    "       2    !Number of refined parameters\n"  // 10
    "  0.00000    0.00  0.00000    0.00  0.00000    0.00 1.540560    0.00   0\n"  // 11
    "  120.50     -1.2300      0.45600      0.0000      0.0000      0.0000\n"  // 12
    "    21.000      31.000       0.000       0.000       0.000       0.000\n";  // 13

// The title keeps its 80 bytes, cut between the letters of a UTF-8 text: a
// letter across the 80th byte is left out whole (its first byte was kept, a
// broken character in the listing and in every file the title heads).
TEST(PcrCorpus, TitleIsCutBetweenLetters) {
  scratch_dir dir;
  const std::string start = "COMM " + std::string(74, 'x');  // 79 bytes
  for (const std::string& letter : {std::string("\xC3\xA9"), std::string("\xE2\x82\xAC")}) {
    std::string text = small_file;
    text.replace(0, text.find('\n'), start + letter + "yz");
    ASSERT_EQ(read_file(dir.write("title.pcr", text)), 0) << messages();
    EXPECT_EQ(tp::TITLE, start);
  }
  std::string text = small_file;
  text.replace(0, text.find('\n'), "COMM " + std::string(73, 'x') + "\xC3\xA9z");
  ASSERT_EQ(read_file(dir.write("title.pcr", text)), 0) << messages();
  EXPECT_EQ(tp::TITLE, "COMM " + std::string(73, 'x') + "\xC3\xA9");
}

std::string replace_line(const std::string& text, int n, const std::string& by) {
  std::istringstream in(text);
  std::string out, line;
  for (int k = 1; std::getline(in, line); ++k) out += (k == n ? by : line) + "\n";
  return out;
}

std::string job_line(const std::string& nba, const std::string& nex, const std::string& nsc = "0",
                     const std::string& nph = "0") {
  auto f = [](const std::string& s) { return std::string(4 - std::min<std::size_t>(4, s.size()), ' ') + s; };
  return f("0") + f("7") + f(nph) + f(nba) + f(nex) + f(nsc) + "   0   0   0   0   0   0   0   0   0   0   0   0   0";
}

struct error_case {
  const char* name;
  std::string text;
  int code;
  int line;                // line number named by the message
  const char* message;     // a text of the first message line
  std::string quoted;      // a text of the quoted line (empty: none checked)
};

// Reads each case from a scratch file: the error code, the file's name, the
// line number, the first message line and the quoted line.
template <std::size_t N>
void expect_errors(const error_case (&cases)[N]) {
  scratch_dir dir;
  // The capacity errors are those of a run without a dimension file.
  test_work_arrays::standard_dimensions();
  for (const auto& c : cases) {
    const fs::path p = dir.write("case.pcr", c.text);
    EXPECT_EQ(read_file(p), c.code) << c.name << "\n" << messages();
    const std::string m = messages();
    EXPECT_NE(m.find(p.filename().string()), std::string::npos) << c.name << "\n" << m;
    char at[64];
    std::snprintf(at, sizeof at, "at line: %4d", c.line);
    EXPECT_NE(m.find(at), std::string::npos) << c.name << "\n" << m;
    EXPECT_NE(su::Mess_FindFMT.txt(1).find(c.message), std::string::npos) << c.name << "\n" << m;
    if (!c.quoted.empty()) {
      EXPECT_NE(m.find(c.quoted), std::string::npos) << c.name << "\n" << m;
    }
    EXPECT_LE(su::Mess_FindFMT.nlines, 5);
  }
}

TEST(PcrErrors, EachErrorNamesTheFileTheLineNumberAndTheLine) {
  const std::string f = small_file;
  const error_case cases[] = {
      {"empty file", "", -2, 1, "Error reading the *.PCR at the first line", ""},
      {"header without end", "title\n! only\n! comments\n", 100, 3, "within its header lines", ""},
      // At the end of the file the line reader names the missing line.
      {"truncated after the job line", f.substr(0, f.find("!Ipr")), -1, 4, "End of file", ""},
      {"letter in a number", replace_line(f, 3, "   0   7   x   0"), 7, 3, "", "   0   7   x   0"},
      {"real where an integer stands", replace_line(f, 5, "   0   0   1.5"), 3, 5, "", "1.5"},
      {"201 background points", replace_line(f, 3, job_line("201", "0")), 100, 3,
       "Number of backg. points/pattern: 201", job_line("201", "0")},
      {"-201 spline points", replace_line(f, 3, job_line("-201", "0")), 100, 3,
       "Number of backg. points/pattern: 201", ""},
      {"31 excluded regions", replace_line(f, 3, job_line("0", "31")), 100, 3,
       "Number of excl. regions/pattern:   31", ""},
      {"17 scattering-factor entries", replace_line(f, 3, job_line("0", "0", "17")), 100, 3,
       "Number of additional scattering factors", ""},
      {"-17 scattering-factor entries", replace_line(f, 3, job_line("0", "0", "-17")), 100, 3,
       "Number of additional scattering factors", ""},
      {"17 phases", replace_line(f, 3, job_line("0", "0", "0", "17")), 100, 3, "Number of phases", ""},
      {"negative number of phases", replace_line(f, 3, job_line("0", "0", "0", "-1")), 100, 3, "cannot be negative",
       ""},
      {"31 linear restraints", replace_line(f, 5, "   0   0   1   0   1   0   0   0  31   1  10"), 100, 5,
       "Number of linear restraints", ""},
      {"unknown instrument code", replace_line(f, 5, "   0   0   1   0   1   0   0   0   0   1  99"), 100, 5,
       "Unknown instrument code (Ins) of pattern   1:    99", "99"},
      {"unknown peak shape",
       replace_line(f, 3, "   0  14   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0"), 100, 3,
       "Unknown peak shape (Npr) of pattern   1:    14", ""},
      {"too many refined parameters", replace_line(f, 10, "     501"), 100, 10, "Number of refined parameters", ""},
      {"negative number of refined parameters", replace_line(f, 10, "      -1"), 100, 10,
       "The number of refined parameters cannot be negative: -1", "      -1"},
      {"truncated background", f.substr(0, f.rfind("    21.000")), -1, 13, "End of file", ""},
      {"phase block ending after its name", replace_line(f, 3, job_line("0", "0", "0", "1")) + "Phase one\n", 100,
       14, "Error reading the command lines of Phase:   1", ""},
  };
  expect_errors(cases);
}

// Every instrument code of the engine's table passes the control file's check,
// and the refusal of any other code lists the table's codes (a code added to
// the table changes the last line's text, and only that).
TEST(PcrErrors, EveryInstrumentCodeOfTheTableIsAccepted) {
  scratch_dir dir;
  test_work_arrays::standard_dimensions();
  for (const auto& row : engine::instrument_codes::all()) {
    char line[80];
    std::snprintf(line, sizeof line, "   0   0   1   0   1   0   0   0   0   1 %3d", row.code);
    EXPECT_EQ(read_file(dir.write("code.pcr", replace_line(small_file, 5, line))), 0) << row.code << messages();
    EXPECT_EQ(tp::INSTR(1), row.code);
    EXPECT_NE(row.read, nullptr) << row.code;
  }
  EXPECT_EQ(read_file(dir.write("code.pcr", replace_line(small_file, 5, "   0   0   1   0   1   0   0   0   0   1  99"))),
            100);
  const std::string allowed = engine::instrument_codes::allowed_text();
  EXPECT_NE(messages().find("Known codes: " + allowed), std::string::npos) << messages();
  // Today's table reads as the refusal has always put it.
  EXPECT_EQ(allowed, "0 to 14, -4, -11 and -14");
}

// Counts beyond their store in the later blocks: the message gives the count
// and the limit, and nothing is stored past the end.
TEST(PcrErrors, CountsBeyondTheirStoreAreRefused) {
  const std::string f = small_file;
  std::string points;
  for (int k = 1; k <= 60; ++k) points += "  0.1 1.0 0.0\n";
  const std::string coef = "  1 1 2 2 3 3 4 4 5\n";
  const std::string with_entry = replace_line(f, 3, job_line("0", "0", "1"));
  auto after_range = [&](const std::string& text, const std::string& lines) {
    const std::size_t at = text.find("       2    !Number");
    return text.substr(0, at) + lines + text.substr(at);
  };
  std::string table;
  for (int k = 1; k <= 60; ++k) table += "  0.1 1.0\n";
  const std::string with_table = replace_line(f, 3, job_line("0", "0", "-1"));
  // The points of all coefficient entries of a pattern share one list.
  const std::string half = points.substr(0, points.size() / 2);
  const std::string two_entries = replace_line(f, 3, job_line("0", "0", "2"));
  const std::string more2 = replace_line(f, 11, "  0.0 0.0 0.0 0.0 0.0 0.0 1.54 0.0 2");
  const error_case cases[] = {
      {"60 points in one entry", after_range(with_entry, "Fe    0.0 0.0 1\n" + points + coef), 100, 70,
       "Too many scattering factor entries", ""},
      {"30 points in each of two entries",
       after_range(two_entries, "Fe    0.0 0.0 1\n" + half + coef + "Co    0.0 0.0 1\n" + half + coef), 100, 72,
       "Too many scattering factor entries", ""},
      {"60 pairs in one table", after_range(with_table, "Fe    0.0 0.0 1\n" + table + "  -100.0\n"), 100, 70,
       "Too many scattering factor entries", ""},
      {"11 background profiles", replace_line(more2, 12, "  11  1 1 1 1 1 1 1 1 1 1 1"), 100, 12,
       "Too many profiles contributing to background of pattern#   1", "11"},
  };
  expect_errors(cases);
}

// The largest counts the stores hold are read in full.
TEST(PcrErrors, TheLargestCountsAreAccepted) {
  scratch_dir dir;
  std::string points, regions;
  for (int j = 1; j <= 200; ++j) points += "  " + std::to_string(j) + ".0 100.0 0.0\n";
  for (int j = 1; j <= 30; ++j) regions += "  " + std::to_string(2 * j) + ".0 " + std::to_string(2 * j + 1) + ".0\n";
  std::string text = replace_line(small_file, 3, job_line("200", "30"));
  const std::size_t at = text.find("       2    !Number");
  text = text.substr(0, at) + points + regions + text.substr(at);
  // With Nba 200 no coefficient lines follow the zero line.
  text = text.substr(0, text.find("  120.50"));
  ASSERT_EQ(read_file(dir.write("big.pcr", text)), 0) << messages();
  EXPECT_EQ(tp::NBCKGD(1), 200);
  EXPECT_FLOAT_EQ(tp::POS(200, 1), 200.0f);
  EXPECT_FLOAT_EQ(tp::GLB(212, 1), 100.0f);
  EXPECT_EQ(tp::NEXCRG(1), 30);
  EXPECT_FLOAT_EQ(tp::ALOW(30, 1), 60.0f);
  EXPECT_FLOAT_EQ(tp::AHIGH(30, 1), 61.0f);
}

TEST(PcrErrors, ResolutionFileStopsTheReadingWithItsName) {
  scratch_dir dir;
  std::string text = replace_line(small_file, 3,
                                  "   0   7   0   0   0   0   0   0   0   0   0   1   0   0   0   0   0   0   0");
  text = replace_line(text, 4, "!  Resolution file for Pattern#   1\n  inst.irf\n" +
                                   std::string("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana"));
  read_file(dir.write("res.pcr", text));
  EXPECT_TRUE(ti::file_error);
  EXPECT_EQ(ti::FILERES(1), "inst.irf");
  EXPECT_NE(ti::file_error_mess.find("inst.irf"), std::string::npos) << ti::file_error_mess;
  EXPECT_NE(ti::file_error_mess.find("pattern  1"), std::string::npos) << ti::file_error_mess;
  // A missing name line is an error of the control file.
  text = replace_line(small_file, 3, "   0   7   0   0   0   0   0   0   0   0   0   1   0   0   0   0   0   0   0");
  const std::size_t cut = text.find("!Ipr");
  EXPECT_EQ(read_file(dir.write("res2.pcr", text.substr(0, cut))), 100);
  EXPECT_NE(su::Mess_FindFMT.txt(1).find(" Error reading the name of resolution file of pattern   1"),
            std::string::npos)
      << messages();
}

// The instrument line of a constant-wavelength pattern: values kept in a
// sign, the smallest Wdt, the absorption kind from muR and the geometry.
TEST(PcrCorpus, InstrumentLineRules) {
  struct instrument_case {
    const char* ilo;
    const char* line;
    float ratio, wdt, mur;
    int iuvw, iabscor;
  };
  const instrument_case cases[] = {
      // With muR 0 the absorption kind keeps its initial value 2. (The line
      // holds all nine items: one cut short is refused.)
      {"0", " 1.5406 1.5444 0.0 0.0 0.0 0.0 0.0 0.0 0.0", 0.0f, 3.0f, 0.0f, 0, 2},
      {"0", " 1.5406 1.5444 -0.5 40.0 2.0 0.8 -0.2 30.0 0.0", 0.5f, 3.0f, 0.2f, 1, 4},
      {"0", " 1.5406 1.5444 0.5 40.0 9.0 0.8 0.00005 30.0 0.0", 0.5f, 9.0f, 0.00005f, 0, 2},
      {"0", " 1.5406 1.5444 0.5 40.0 9.0 0.8 0.5 30.0 0.0", 0.5f, 9.0f, 0.5f, 0, 2},
      {"2", " 1.5406 1.5444 0.5 40.0 9.0 0.8 0.5 30.0 0.0", 0.5f, 9.0f, 0.5f, 0, 1},
      {"2", " 1.5406 1.5444 0.5 40.0 9.0 0.8 -0.5 30.0 0.0", 0.5f, 9.0f, 0.5f, 0, 4},
  };
  scratch_dir dir;
  for (const auto& c : cases) {
    std::string job = job_line("0", "0");
    job.replace(39, 1, c.ilo);  // Ilo, the tenth item
    const std::string text = replace_line(replace_line(small_file, 3, job), 7, c.line);
    ASSERT_EQ(read_file(dir.write("i.pcr", text)), 0) << c.line << "\n" << messages();
    EXPECT_EQ(tp::ILOR(1), std::stoi(c.ilo));
    EXPECT_FLOAT_EQ(tp::RATIO(1, 1), 1.0f) << c.line;
    EXPECT_FLOAT_EQ(tp::RATIO(2, 1), c.ratio) << c.line;
    EXPECT_EQ(tp::IUVW(1), c.iuvw) << c.line;
    EXPECT_FLOAT_EQ(tp::WDT(1), c.wdt) << c.line;
    EXPECT_FLOAT_EQ(tp::TMV(1), c.mur) << c.line;
    EXPECT_EQ(tp::IABSCOR(1), c.iabscor) << c.ilo << c.line;
  }
}

// The last value of a time-of-flight zero line: 2theta in degrees above 2,
// else 2 sin(theta).
TEST(PcrCorpus, DetectorBankOfATimeOfFlightPattern) {
  struct bank_case {
    const char* value;
    float twotheta, two_sin;
  };
  const bank_case cases[] = {{"150.0", 150.0f, 1.9318516f}, {"2.0", 180.0f, 2.0f}, {"2.5", 2.5f, 0.043631f}};
  scratch_dir dir;
  const std::string text = slurp(corpus("tof_single.pcr"));
  const std::string bank = "   150.000";
  const std::size_t at = text.find(bank);
  ASSERT_NE(at, std::string::npos);
  for (const auto& c : cases) {
    std::string t = text;
    t.replace(at, bank.size(), std::string("   ") + c.value);
    ASSERT_EQ(read_file(dir.write("b.pcr", t)), 0) << messages();
    EXPECT_NEAR(tp::TOFTET(1), c.twotheta, 1e-3f) << c.value;
    EXPECT_NEAR(tp::GLB(9, 1), c.two_sin, 1e-5f) << c.value;
  }
}

// Entries of additional scattering factors: which lines follow an entry line
// and where a point table ends.
TEST(PcrCorpus, ScatteringFactorEntries) {
  scratch_dir dir;
  auto with_entries = [](const std::string& job, const std::string& entries) {
    std::string text = replace_line(small_file, 3, job);
    const std::size_t at = text.find("       2    !Number");
    return text.substr(0, at) + entries + text.substr(at);
  };
  // X-ray pattern, coefficient form: a kind-0 entry whose third coefficient
  // is 0.3 is a coefficient line, not a point; a kind-2 entry has no line; a
  // later entry's points follow those of the earlier entries in the list,
  // each entry's count in NPSC.
  const std::string xray = with_entries(job_line("0", "0", "3"),
                                        "Cu    0.1 0.2 0\n"
                                        "  0.9 9.9\n"
                                        "  1.0 2.0 0.3 4.0 5.0 6.0 7.0 8.0 9.0\n"
                                        "Zn    0.3 0.4 2\n"
                                        "Ga    0.5 0.6 1\n"
                                        "  0.0 31.0\n"
                                        "  0.2 25.0 0.0\n"
                                        "  2.0 3.0 4.0 5.0 6.0 7.0 8.0 9.0 10.0\n");
  ASSERT_EQ(read_file(dir.write("x.pcr", xray)), 0) << messages();
  EXPECT_EQ(tp::NAM(1, 1), "cu");
  EXPECT_FLOAT_EQ(tp::AC(3, 1, 1), 0.3f);
  EXPECT_FLOAT_EQ(tp::AC(9, 1, 1), 9.0f);
  EXPECT_EQ(tp::NAM(2, 1), "Zn");
  EXPECT_EQ(tp::ITY(2, 1), 2);
  EXPECT_EQ(tp::NAM(3, 1), "Ga");
  EXPECT_FLOAT_EQ(tp::AC(1, 3, 1), 2.0f);
  EXPECT_FLOAT_EQ(tp::POSI(1, 1), 0.9f);
  EXPECT_FLOAT_EQ(tp::SCAT(1, 1), 9.9f);
  EXPECT_FLOAT_EQ(tp::POSI(2, 1), 0.0f);
  EXPECT_FLOAT_EQ(tp::SCAT(2, 1), 31.0f);
  EXPECT_FLOAT_EQ(tp::POSI(3, 1), 0.2f);
  EXPECT_FLOAT_EQ(tp::SCAT(3, 1), 25.0f);
  EXPECT_EQ(tp::NPSC(1, 1), 1);
  EXPECT_EQ(tp::NPSC(2, 1), 0);
  EXPECT_EQ(tp::NPSC(3, 1), 2);
  EXPECT_EQ(tp::MAXS, 2);
  // Neutron pattern, table form: a kind-0 entry is a scattering length with
  // no further line and keeps its name; a table ends at -100 (to 0.0001).
  const std::string neutron =
      with_entries("   1   7   0   0   0  -2   0   0   0   0   0   0   0   0   0   0   0   0   0",
                   "Ni    1.03 0.0 0\n"
                   "Mn    0.0 0.0 1\n"
                   "  0.0 5.0\n"
                   "  0.1 4.0\n"
                   "  -100.00005\n");
  ASSERT_EQ(read_file(dir.write("n.pcr", neutron)), 0) << messages();
  EXPECT_EQ(tp::NAM(1, 1), "Ni");
  EXPECT_FLOAT_EQ(tp::DFP(1, 1), 1.03f);
  EXPECT_EQ(tp::NPSC(2, 1), 2);
  EXPECT_FLOAT_EQ(tp::STAR(2, 2, 1), 0.1f);
  EXPECT_FLOAT_EQ(tp::AC(2, 2, 1), 4.0f);
  EXPECT_EQ(tp::MAXS, 2);
}

// ---------------------------------------------------------------- header rules

const char* const two_patterns_tail =
    "!Nph Dum Ias Nre Cry Opt Aut\n"
    "   0   0   0   0   0   0   0\n"
    "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm\n"
    "   0   7   0   0   0   0   0   0   0   0   0   0   0\n"
    "   0   7   0   0   0   0   0   0   0   0   0   0   0\n"
    "!File names of data(patterns) files\n"
    "first.dat\n"
    "..\\runs.2024/second\n"
    "!Mat Pcr NLI Rpa Sym Sho\n"
    "   0   1   0   0   0   0\n"
    "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n"
    "   0   0   1   0   0   0   1  10   0   0   0\n"
    "   0   0   1   0   0   0   1  10   0   0   0\n"
    " 1.54056 1.54439 0.5 40.0 8.0 0.0 0.0 30.0 0.0\n"
    " 1.54056 1.54439 0.5 40.0 8.0 0.0 0.0 30.0 0.0\n"
    " 10 0.1 1.0 1.0 1.0 1.0\n"
    " 10.0 0.02 120.0 0.0 0.0\n"
    " 15.0 0.02 110.0 0.0 0.0\n"
    "   0\n"
    " 0.0 0.0 0.0 0.0 0.0 0.0 1.54056 0.0 0\n"
    " 100 0 0 0 0 0\n"
    " 0 0 0 0 0 0\n"
    " 0.0 0.0 0.0 0.0 0.0 0.0 1.54056 0.0 0\n"
    " 100 0 0 0 0 0\n"
    " 0 0 0 0 0 0\n";

TEST(PcrHeader, PatternFlagsAndWeights) {
  struct weight_case {
    const char* npatt_line;
    const char* wpat_line;
    int flag1, flag2;
    float w1, w2;
  };
  const weight_case cases[] = {
      // As the writer writes it.
      {"NPATT     2      1 0 <- Flags", "W_PAT   1.000 1.000", 1, 0, 1.0f, 1.0f},
      {"npatt     2      1 1", "W_PAT   2.000 1.000", 1, 1, 2.0f / 3.0f, 1.0f / 3.0f},
      // Flags before column 15 are not read: both patterns refined.
      {"NPATT 2 1 0", "W_PAT 1 1", 1, 1, 0.5f, 0.5f},
      // Fewer weights than patterns: every weight 1, then normalised.
      {"NPATT     2      1 1", "W_PAT   3.000", 1, 1, 0.5f, 0.5f},
      // Every pattern excluded: the weights stay as read.
      {"NPATT     2      0 0", "W_PAT   2.000 1.000", 0, 0, 2.0f, 1.0f},
      // The weight line is taken whole, even a comment line.
      {"NPATT     2      1 1", "! comment", 1, 1, 0.5f, 0.5f},
  };
  scratch_dir dir;
  for (const auto& c : cases) {
    const std::string text = std::string("title\n") + c.npatt_line + "\n" + c.wpat_line + "\n" + two_patterns_tail;
    ASSERT_EQ(read_file(dir.write("w.pcr", text)), 0) << c.npatt_line << "\n" << messages();
    EXPECT_EQ(tp::N_PATT, 2);
    EXPECT_FALSE(tp::S_format);
    EXPECT_EQ(tp::AFFpat(1), c.flag1) << c.npatt_line;
    EXPECT_EQ(tp::AFFpat(2), c.flag2) << c.npatt_line;
    EXPECT_FLOAT_EQ(tp::W_pat(1), c.w1) << c.npatt_line << " / " << c.wpat_line;
    EXPECT_FLOAT_EQ(tp::W_pat(2), c.w2) << c.npatt_line << " / " << c.wpat_line;
    EXPECT_EQ(ti::FILEDAT(1), "first");
    EXPECT_EQ(ti::EXTDAT(1), ".dat");
    // A dot in a directory does not split the name.
    EXPECT_EQ(ti::FILEDAT(2), "..\\runs.2024/second");
    EXPECT_EQ(ti::EXTDAT(2), "");
    EXPECT_FLOAT_EQ(tp::THMIN(2), 15.0f);
  }
}

TEST(PcrHeader, OnlyNpattInUpperOrLowerCaseStartsTheMultiPatternForm) {
  const error_case cases[] = {
      {"mixed case", std::string("title\nNpatt     2      1 1\nW_PAT 1 1\n") + two_patterns_tail, 7, 2, "", "Npatt"},
      // A blank line ends the header: the NPATT line is then a job line.
      {"blank line first", std::string("title\n\nNPATT     2      1 1\nW_PAT 1 1\n") + two_patterns_tail, 7, 3, "",
       "NPATT"},
      {"51 patterns", "title\nNPATT    51      1\n", 100, 2, "Number of patterns:", "NPATT"},
      {"no pattern", "title\nNPATT     0\n", 100, 2, "at least 1", ""},
      {"no count", "title\nNPATT  two\n", 100, 2, "number of patterns cannot be read", ""},
      {"no weight line", "title\nNPATT     2      1 1\n", 100, 2, "W_PAT", ""},
      // A flag is 1 or 0: the largest integer once overflowed the count of
      // refined patterns, and a 3 counted three.
      {"flag of the largest integer", "title\nNPATT     2      1 2147483647\nW_PAT 1 1\n", 100, 2,
       "must be 1 (pattern refined) or 0 (excluded): 2147483647", "NPATT"},
      {"flag of 3", "title\nNPATT     2      3 0\nW_PAT 1 1\n", 100, 2, "must be 1 (pattern refined) or 0", "NPATT"},
      {"negative flag", "title\nNPATT     2      1 -1\nW_PAT 1 1\n", 100, 2, "or 0 (excluded): -1", "NPATT"},
  };
  expect_errors(cases);
}

TEST(PcrHeader, ChiSquareLineAndCommentLines) {
  scratch_dir dir;
  // The last chi-square line wins; an unreadable one is ignored; "#" lines
  // and blank lines are skipped by the data lines.
  std::string text = small_file;
  text = replace_line(text, 2,
                      "! Current global Chi2 (Bragg contrib.) =      7.5\n"
                      "   ! Current global Chi2 (Bragg contrib.) =      bad\n"
                      "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
                      "# a remark\n");
  ASSERT_EQ(read_file(dir.write("c.pcr", text)), 0) << messages();
  EXPECT_FLOAT_EQ(tp::T_CHI2_ini, 7.5f);
  EXPECT_EQ(tp::MAXS, 2);
  EXPECT_FLOAT_EQ(tp::GLB(14, 1), -1.23f);
}

TEST(PcrHeader, DataFileOfTheSinglePatternFormIsAskedFor) {
  scratch_dir dir;
  const fs::path pcr = dir.write("ask.pcr", small_file);
  struct ask_case {
    const char* answer;
    const char* name;
    const char* ext;
  };
  const ask_case cases[] = {{"mydata.uxd\n", "mydata", ".uxd"}, {"\n", "", ""}, {"plain\n", "plain", ""}};
  for (const auto& c : cases) {
    const fs::path in = dir.write("answer.txt", c.answer);
    const fs::path out = dir.path() / "console.txt";
    ASSERT_EQ(crystlib::units::redirect_standard(5, in.string()), 0);
    ASSERT_EQ(crystlib::units::redirect_standard(6, out.string()), 0);
    read_file(pcr, "");
    crystlib::units::redirect_standard(6, "");
    crystlib::units::redirect_standard(5, "");
    EXPECT_EQ(su::iErr_fmt, 0) << messages();
    const std::string expected = *c.name ? c.name : ti::FILENAM;
    EXPECT_EQ(ti::FILEDAT(1), expected);
    EXPECT_EQ(ti::EXTDAT(1), c.ext);
    const std::string console = slurp(out);
    EXPECT_NE(console.find("==> Give the name of data file (yy for yy.dat)"), std::string::npos) << console;
    EXPECT_NE(console.find("(<cr> =" + ti::FILENAM + "):"), std::string::npos) << console;
  }
}

TEST(PcrHeader, SequentialModeTakesTheRunsDataFileAndForcesOutputs) {
  scratch_dir dir;
  ti::L_CYCLIC = 1;
  const int rc = read_file(corpus("neutron_cw_multi.pcr"), "seq_0001");
  ti::L_CYCLIC = 0;
  ASSERT_EQ(rc, 0) << messages();
  EXPECT_EQ(ti::FILEDAT(1), "seq_0001");
  EXPECT_EQ(ti::FILEDAT(2), "seq_0001");
  EXPECT_EQ(tp::JCIL, 2);  // 2 is kept, 0 and -1 become -2
  EXPECT_EQ(tp::JSY, 0);
  EXPECT_EQ(tp::IOT(2), 0);
  EXPECT_EQ(tp::IANALY(2), 0);
  EXPECT_EQ(tp::NXT, 1);
  EXPECT_EQ(tp::ISHOR, 1);
  EXPECT_EQ(tp::MAT, 0);
}

// ---------------------------------------------------------------- closing block

TEST(PcrClosing, RestraintLinesThatDoNotReadLeaveTheJobWithoutRestraints) {
  scratch_dir dir;
  std::string text = slurp(corpus("montecarlo_single.pcr"));
  const std::size_t at = text.find("Pos_eq");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(read_file(dir.write("r.pcr", text.substr(0, at) + "Pos_eq    x.5  0.25  0.001\n")), 0) << messages();
  EXPECT_EQ(tp::NLINC, 0);
  EXPECT_EQ(tp::num_coef(1), 2);  // what was read stays
  // A file that ends before its restraints reads the same way.
  ASSERT_EQ(read_file(dir.write("r2.pcr", text.substr(0, text.find("!  Set of")))), 0) << messages();
  EXPECT_EQ(tp::NLINC, 0);
  // More coefficients than a restraint holds is an error.
  std::string eleven = text.substr(0, text.find("Occ_sum")) + "Occ_sum  11  1.0  0.01\n";
  EXPECT_EQ(read_file(dir.write("r3.pcr", eleven)), 100);
  EXPECT_NE(su::Mess_FindFMT.txt(1).find("coefficients of a linear restraint"), std::string::npos) << messages();
}

TEST(PcrClosing, LimitLinesOutsideTheParameterStoreAreRefused) {
  scratch_dir dir;
  const std::string text = slurp(corpus("montecarlo_single.pcr"));
  const std::size_t at = text.find("   7     -0.2500");
  for (const char* bad : {"   0   0.1 0.2 0.0 0 name\n", "   501   0.1 0.2 0.0 0 name\n"}) {
    const std::string t = text.substr(0, at) + bad;
    EXPECT_EQ(read_file(dir.write("l.pcr", t)), 100) << bad;
    EXPECT_NE(messages().find("at line:   14"), std::string::npos) << messages();
  }
  // Var-Real/Imag beyond the 12 coefficients a search switches.
  std::string sa = slurp(corpus("annealing_single.pcr"));
  sa = sa.substr(0, sa.rfind("       0       0")) + "       0      13\n";
  EXPECT_EQ(read_file(dir.write("s.pcr", sa)), 100);
  EXPECT_NE(su::Mess_FindFMT.txt(1).find("real/imaginary"), std::string::npos) << messages();
}

}  // namespace
