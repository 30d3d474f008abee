// A constant-wavelength refinement set up by hand for the tests of the
// refinement cycle: one nuclear phase in one X-ray pattern, its reflections
// with their squared structure factors from a table, Lorentz-polarisation and
// an overall temperature factor as the intensity corrections, the agreement
// factor as the weighted residual, and a cycle report that applies the
// shifts. The simulated silicon pattern of tests/data/engine/cycle fills it.
#pragma once

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/fcal1.h"
#include "engine/freflect_code.h"
#include "engine/zv_init.h"
#include "test_run_control_support.h"
#include "test_work_arrays.h"

namespace cycle_test {

namespace tp = engine::tessival_params;
namespace fc = engine::fcal1;
namespace lk = engine::fcal1::links;

// Squared structure factors of the reflections, by reflection number.
inline std::vector<float> table_f2;

inline void table_stfac(int /*n*/, int k, int /*ph*/, int, int, int, int, const lk::vec3f&, float, float& f2) {
  f2 = table_f2[static_cast<size_t>(k)];
}

// Lp = (1 + cos^2 2theta) / (sin^2 theta cos theta) times exp(-2 Bov s^2).
inline void lp_corrections(int n, int /*c*/, int k, int ph, float /*q*/, float s2, const lk::vec3f&,
                           const lk::mat3f&, float sin2, float& f2, bool deriv) {
  const float c2t = 1.0f - 2.0f * sin2;
  const float cost = std::sqrt(1.0f - sin2);
  const float K = (1.0f + c2t * c2t) / (sin2 * cost) * std::exp(-2.0f * tp::PAR(ph, 2, n) * s2);
  tp::CORR(k, n) = K;
  f2 *= K;
  if (!deriv) return;
  for (int j = 1; j <= tp::MAXS; ++j) tp::DERIV(j) *= K;
  const int nb = tp::LPAR(ph, 2, n);
  if (nb != 0) tp::DERIV(nb) += -2.0f * s2 * f2;
}

// Weighted residual of the points that take part.
inline float residual(int n, int /*icyc*/, int /*mode*/) {
  double s = 0.0;
  for (int i = 1; i <= tp::NPTS(n); ++i) {
    if (tp::KR(i, n) == tp::MaxREFLT || !(tp::VAR(i, n) > 0.0f)) continue;
    const double r = tp::Y(i, n) - fc::backa(i, n) - tp::YC(i, n);
    s += r * r / tp::VAR(i, n);
  }
  return static_cast<float>(s);
}

// Applies the shifts in VX to every refined item of the model.
inline void apply_shifts(int /*icyc*/, int /*mode*/) {
  for (int n = 1; n <= tp::N_PATT; ++n) {
    for (int ph = 1; ph <= tp::NPHASE; ++ph)
      for (int j = 1; j <= tp::MPAR; ++j)
        if (tp::LPAR(ph, j, n) != 0) tp::PAR(ph, j, n) += tp::APAR(ph, j, n) * tp::VX(tp::LPAR(ph, j, n));
    for (int j = 1; j <= tp::NGL; ++j)
      if (tp::LGLB(j, n) != 0) tp::GLB(j, n) += tp::AGLB(j, n) * tp::VX(tp::LGLB(j, n));
  }
  for (int k = 1; k <= tp::MAXS; ++k) tp::SVALX(k) = std::sqrt(std::fabs(tp::RJAC(k, k)));
}

// h^2 + k^2 + l^2 of reflection k.
inline std::vector<int> table_hkl2_values;
inline float table_hkl2(int k) { return static_cast<float>(table_hkl2_values[static_cast<size_t>(k)]); }

struct reflection {
  int h, k, l, m;
  float f2;
};

struct pattern_data {
  std::vector<reflection> refl;
  float thmin = 0, step = 0;
  std::vector<float> counts;
};

inline pattern_data read_fixture(const std::string& path) {
  pattern_data d;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "reflections") {
      int nr = 0;
      s >> nr;
      for (int r = 0; r < nr && std::getline(in, line); ++r) {
        std::istringstream t(line);
        reflection x{};
        t >> x.h >> x.k >> x.l >> x.m >> x.f2;
        d.refl.push_back(x);
      }
    } else if (key == "points") {
      int np = 0;
      s >> np >> d.thmin >> d.step;
      for (int i = 0; i < np && std::getline(in, line); ++i) d.counts.push_back(std::stof(line));
    }
  }
  return d;
}

inline int pack_code(int ph, int comp, int h, int k, int l) {
  return engine::reflections_mod::irefs_pack(ph, comp, h, k, l);
}

// The model of a run: the initial values, then one phase of the cubic cell
// a in one constant-wavelength X-ray pattern of np points from thmin in steps
// of step, with the profile npr and a polynomial background.
struct cw_job {
  float a = 5.4309f, scale = 2.0e-3f, U = 0.004f, V = -0.003f, W = 0.0025f, X = 0.02f, Yl = 0.01f, zero = 0.03f,
        B = 0.45f, b0 = 250.0f, b1 = -60.0f, b2 = 40.0f, lambda = 1.54056f, bkpos = 70.0f, wdt = 12.0f;
  int npr = 7;
};

inline void set_model(const cw_job& j, const pattern_data& d) {
  engine::tessival_init::init_val();
  tp::N_PATT = 1;
  tp::NPHASE = 1;
  tp::AFFpat(1) = 1;
  tp::W_pat(1) = 1.0f;
  tp::JOBTYP(1) = 0;
  tp::IXUNIT(1) = 0;
  tp::IWGT(1) = 0;
  tp::NPROF(1) = j.npr;
  tp::NPRO(1, 1) = j.npr;
  tp::JCONTR(1, 1) = 1;
  tp::JBT(1) = 0;
  tp::NATOM(1) = 1;
  tp::LAMDA(1, 1) = j.lambda;
  tp::LAMDA(2, 1) = j.lambda;
  tp::RLIM(1) = 0.0f;
  tp::WDT(1) = j.wdt;
  tp::NBCKGD(1) = 0;
  tp::ISBAC(1) = 1;
  tp::BKPOS(1) = j.bkpos;
  tp::GLB(13, 1) = j.b0;
  tp::GLB(14, 1) = j.b1;
  tp::GLB(15, 1) = j.b2;
  tp::GLB(1, 1) = j.zero;
  tp::PAR(1, 1, 1) = j.scale;
  tp::PAR(1, 2, 1) = j.B;
  tp::PAR(1, 3, 1) = j.U;
  tp::PAR(1, 4, 1) = j.V;
  tp::PAR(1, 5, 1) = j.W;
  for (int c = 6; c <= 8; ++c) tp::PAR(1, c, 1) = 1.0f / (j.a * j.a);
  tp::PAR(1, 15, 1) = j.X;
  tp::PAR(1, 16, 1) = j.Yl;
  tp::PAR(1, 17, 1) = 0.5f;
  const int np = static_cast<int>(d.counts.size());
  tp::NPTS(1) = np;
  tp::THMIN(1) = d.thmin;
  tp::STEP(1) = d.step;
  tp::THMAX(1) = d.thmin + d.step * static_cast<float>(np - 1);
  tp::ICONSTEP(1) = 1;
  for (int i = 1; i <= np; ++i) {
    tp::TXV(i, 1) = d.thmin + d.step * static_cast<float>(i - 1);
    tp::Y(i, 1) = d.counts[static_cast<size_t>(i - 1)];
    tp::VAR(i, 1) = std::max(tp::Y(i, 1), 1.0f);
    tp::IWW(i, 1) = 1;
    tp::BK(i, 1) = 0.0f;
  }
  table_f2.assign(d.refl.size() + 1, 0.0f);
  table_hkl2_values.assign(d.refl.size() + 1, 0);
  tp::Num_refl(1, 1) = static_cast<int>(d.refl.size());
  for (size_t r = 0; r < d.refl.size(); ++r) {
    const int k = static_cast<int>(r) + 1;
    const reflection& x = d.refl[r];
    tp::IREFS(k, 1) = pack_code(1, 1, x.h, x.k, x.l);
    tp::MLT(k, 1) = x.m;
    tp::REFS(k, 3, 1) = static_cast<float>(x.m);
    tp::REFS(k, 5, 1) = 0.0f;  // no Lorentz factor in the intensity factor: the table's corrections hold it
    tp::IHKL(k, 1) = 0;
    tp::SPEC_REF(k, 1) = false;
    table_f2[static_cast<size_t>(k)] = x.f2;
    table_hkl2_values[static_cast<size_t>(k)] = x.h * x.h + x.k * x.k + x.l * x.l;
  }
  lk::stfac = table_stfac;
  lk::corrections = lp_corrections;
  lk::chisq1 = residual;
  lk::outptr = apply_shifts;
  tp::MCYCLE = 1;
  tp::EPS = 0.1f;
  tp::ICRYG = 0;
  tp::IDUM = 0;
  tp::IASG = 0;
  tp::MAXS = 0;
  fc::first_chi2 = 0.0f;
  fc::shift_test_on = 1;
}

// Refined parameter number np for the phase item j (multiplier 1).
inline void refine_phase(int j, int np) {
  tp::LPAR(1, j, 1) = np;
  tp::APAR(1, j, 1) = 1.0f;
}
inline void refine_pattern(int j, int np) {
  tp::LGLB(j, 1) = np;
  tp::AGLB(j, 1) = 1.0f;
}
inline void name(int np, const std::string& s) { tp::NAMPAR(np) = s; }

// The eleven refined parameters of the silicon cycle (the test's recovery and
// the cycle's benchmark): scale, cell, U, V, W, zero, overall B, three
// background terms and the mixing X, numbered 1 to 11 with their names.
inline void refine_silicon_eleven() {
  refine_phase(1, 1);
  for (int c = 6; c <= 8; ++c) refine_phase(c, 2);
  refine_phase(3, 3);
  refine_phase(4, 4);
  refine_phase(5, 5);
  refine_pattern(1, 6);
  refine_phase(2, 7);
  refine_pattern(13, 8);
  refine_pattern(14, 9);
  refine_pattern(15, 10);
  refine_phase(15, 11);
  const char* names[] = {"Scale", "Cell_A", "U", "V", "W", "Zero", "Bover", "Bck_0", "Bck_1", "Bck_2", "X"};
  for (int k = 1; k <= 11; ++k) name(k, names[k - 1]);
  tp::MAXS = 11;
}

// Widths and positions of the reflections before the first cycle, as the
// reflection generator leaves them.
inline void prepare_reflections() {
  const int keep = tp::MAXS;
  tp::MAXS = 0;
  int hg = 0, hl = 0;
  for (int k = 1; k <= tp::Num_refl(1, 1); ++k) fc::calcul(k, 1, hg, hl);
  tp::MAXS = keep;
}

// The model's work arrays for the tests (standard dimensions), allocated once.
// The work arrays at the standard run dimensions (another test may have left
// them allocated at smaller ones).
inline void ensure_arrays() {
  if (!tp::arrays_allocated || tp::N_PATT_allocated < 1 || !test_work_arrays::at_standard_dimensions()) {
    if (tp::arrays_allocated) test_work_arrays::release();
    test_work_arrays::standard_dimensions();
    if (tp::N_PATT < 1) tp::N_PATT = 1;
    tp::allocate_arrays();
  }
}

// Restores the links to the engine's own defaults.
inline void reset_links() {
  lk::stfac = lk::stfac_of_model;
  lk::corrections = lk::corrections_of_model;
  lk::chisq1 = lk::chisq1_of_model;
  lk::outptr = engine::cycle_report::outptr;
  lk::plot_patterns = lk::plot_patterns_console;
  lk::tessival_stop = lk::tessival_stop_console;
}

// Where a cycle test runs: the work arrays at the standard dimensions and a
// scratch directory of its own, current, with the listing open on unit 7.
inline std::unique_ptr<run_control_test::scratch_dir> open_cycle_scratch(const std::string& name) {
  ensure_arrays();
  auto dir = std::make_unique<run_control_test::scratch_dir>(name);
  crystlib::units::open_unit(7, "listing.out", "replace");
  return dir;
}

// The links and the model as the engine starts them, no parameter refined.
inline void restore_model() {
  reset_links();
  engine::tessival_init::init_val();
  tp::MAXS = 0;
}

}  // namespace cycle_test
