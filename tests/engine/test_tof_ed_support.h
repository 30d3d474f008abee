// A time-of-flight or energy-dispersive pattern set up by hand for the tests
// of the cycle's sums: one cubic phase of cell 4 A with six reflections in
// profile matching (their F^2 given) and a polynomial background.
#pragma once

#include <cmath>
#include <vector>

#include "engine/fcal1.h"
#include "test_cycle_model.h"

namespace tof_ed_test {

using namespace cycle_test;

// One refined parameter: the items it moves (phase item j > 0, pattern item
// -j) and its step for the differences.
struct param {
  std::vector<int> items;
  float step;
};

struct tof_ed_case {
  const char* name;
  int geometry;  // 1 time of flight, 2 energy
  int npr;
  std::vector<param> params;
  // An interpolated background of four points, and an excluded region
  // that jumps over the second interval.
  bool interpolated = false;
  // A time-of-flight sig0 in place of 30 (0: keep it): -45 makes the Gaussian
  // variance of the reflections below d = 1.5 A negative, so that it is held.
  float sig0 = 0.0f;
};

inline float& item_ref(int it) { return it > 0 ? tp::PAR(1, it, 1) : tp::GLB(-it, 1); }

// The pattern of the case: its geometry and profile, the phase items and
// the points (every reflection reaches every point).
inline void set_pattern(const tof_ed_case& c) {
  engine::tessival_init::init_val();
  tp::N_PATT = 1;
  tp::NPHASE = 1;
  tp::AFFpat(1) = 1;
  tp::W_pat(1) = 1.0f;
  tp::JOBTYP(1) = 0;
  tp::IXUNIT(1) = c.geometry;
  tp::IWGT(1) = 0;
  tp::NPROF(1) = c.npr;
  tp::NPRO(1, 1) = c.npr;
  tp::JCONTR(1, 1) = 1;
  tp::JBT(1) = 2;
  tp::NATOM(1) = 0;
  tp::WDT(1) = 40.0f;
  tp::NBCKGD(1) = 0;
  tp::ISBAC(1) = 1;
  tp::IABSCOR(1) = 0;
  tp::NORI(1) = 0;
  tp::PAR(1, 1, 1) = 0.8f;
  tp::PAR(1, 2, 1) = 0.3f;
  for (int j = 6; j <= 8; ++j) tp::PAR(1, j, 1) = 1.0f / 16.0f;
  float x0, step;
  int np;
  if (c.geometry == 1) {
    tp::BKPOS(1) = 10000.0f;
    tp::GLB(13, 1) = 20.0f;
    tp::GLB(14, 1) = 5.0f;
    tp::GLB(1, 1) = 3.0f;
    tp::GLB(2, 1) = 10.0f;
    tp::DTT1_i(1) = 4990.0f;
    tp::GLB(3, 1) = 2.0f;
    tp::GLB(9, 1) = 2.0f * std::sin(0.5f * 150.0f * 0.017453292f);
    tp::PAR(1, 4, 1) = 20.0f;
    tp::PAR(1, 5, 1) = c.sig0 != 0.0f ? c.sig0 : 30.0f;
    tp::PAR(1, 47, 1) = 3.0f;
    tp::PAR(1, 48, 1) = 2.0f;
    tp::PAR(1, 14, 1) = 0.05f;
    tp::PAR(1, 36, 1) = 0.2f;
    tp::PAR(1, 35, 1) = 0.03f;
    tp::PAR(1, 37, 1) = 0.01f;
    if (c.npr == 10) {
      tp::GLB(4, 1) = 5.0f;
      tp::GLB(5, 1) = 4980.0f;
      tp::GLB(6, 1) = 3.0f;
      tp::GLB(7, 1) = 0.45f;
      tp::GLB(8, 1) = 6.0f;
      tp::PAR(1, 14, 1) = 20.0f;
      tp::PAR(1, 36, 1) = 2.0f;
      tp::PAR(1, 35, 1) = 30.0f;
      tp::PAR(1, 37, 1) = 3.0f;
      tp::PAR(1, 60, 1) = 15.0f;
      tp::PAR(1, 62, 1) = 1.0f;
      tp::PAR(1, 61, 1) = 40.0f;
      tp::PAR(1, 63, 1) = 2.0f;
    }
    if (c.npr == 13) {
      tp::PAR(1, 14, 1) = 0.5f;
      tp::PAR(1, 36, 1) = 0.1f;
      tp::PAR(1, 35, 1) = 25.0f;
      tp::PAR(1, 37, 1) = 0.0f;
      tp::beta1_i(1) = 40.0f;
    }
    x0 = 6800.0f;
    step = 10.0f;
    np = 800;
  } else {
    tp::BKPOS(1) = 15.0f;
    tp::GLB(13, 1) = 20.0f;
    tp::GLB(14, 1) = 5.0f;
    tp::GLB(1, 1) = 0.02f;
    tp::GLB(2, 1) = 0.0f;
    tp::DTT1_i(1) = 20.0f;
    tp::GLB(3, 1) = 0.01f;
    tp::PAR(1, 3, 1) = 1.0e-4f;
    tp::PAR(1, 4, 1) = 1.0e-3f;
    tp::PAR(1, 5, 1) = 0.02f;
    tp::PAR(1, 15, 1) = 0.004f;
    tp::PAR(1, 16, 1) = 0.03f;
    tp::PAR(1, 17, 1) = 0.4f;
    x0 = 6.0f;
    step = 0.025f;
    np = 560;
  }
  tp::NPTS(1) = np;
  tp::THMIN(1) = x0;
  tp::STEP(1) = step;
  tp::THMAX(1) = x0 + step * static_cast<float>(np - 1);
  tp::ICONSTEP(1) = 1;
  const int hkl[6][3] = {{1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 2, 0}};
  const int nref = 6;
  for (int k = 1; k <= nref; ++k) {
    tp::IREFS(k, 1) = pack_code(1, 1, hkl[k - 1][0], hkl[k - 1][1], hkl[k - 1][2]);
    tp::REFS(k, 3, 1) = 1000.0f * static_cast<float>(k);
    tp::FF(k, 1) = 10.0f + 3.0f * static_cast<float>(k);
    tp::IHKL(k, 1) = 0;
    tp::SPEC_REF(k, 1) = false;
  }
  tp::Num_refl(1, 1) = nref;
  if (c.interpolated) {
    tp::brefint(1) = true;
    tp::NBCKGD(1) = 4;
    const float xb[4] = {7000.0f, 9000.0f, 9500.0f, 16000.0f}, hb[4] = {20.0f, 35.0f, 28.0f, 40.0f};
    for (int j = 1; j <= 4; ++j) {
      tp::POS(j, 1) = xb[j - 1];
      tp::GLB(12 + j, 1) = hb[j - 1];
    }
  }
  for (int i = 1; i <= np; ++i) {
    tp::TXV(i, 1) = x0 + step * static_cast<float>(i - 1);
    tp::KR(i, 1) = 1 + nref * tp::MaxREFLT;
    if (c.interpolated && tp::TXV(i, 1) > 8900.0f && tp::TXV(i, 1) < 9700.0f) tp::KR(i, 1) = tp::MaxREFLT;
    tp::Y(i, 1) = 100.0f;
    tp::VAR(i, 1) = 50.0f + static_cast<float>(i % 7);
    tp::IWW(i, 1) = 1;
  }
}

// The calibration in force after a change of its refined items.
inline void update_calibration() {
  tp::DTT1(1) = tp::DTT1_i(1) + tp::GLB(2, 1);
  tp::DTT2(1) = tp::DTT2_i(1) + tp::GLB(3, 1);
  tp::DTT1t(1) = tp::DTT1t_i(1) + tp::GLB(5, 1);
  tp::DTT2t(1) = tp::DTT2t_i(1) + tp::GLB(6, 1);
}

// Reflections then points, as the pattern driver does; returns YC + background.
inline std::vector<double> calculated(int geometry, bool with_derivs, std::vector<std::vector<double>>* deriv) {
  update_calibration();
  fc::calc_background(1);
  int hg = 0, hl = 0;
  for (int k = 1; k <= tp::Num_refl(1, 1); ++k) {
    if (geometry == 1) {
      fc::calcul_tof(k, 1, hg, hl);
    } else {
      fc::calcul_en(k, 1, hg, hl);
    }
  }
  std::vector<double> y(static_cast<size_t>(tp::NPTS(1)) + 1, 0.0);
  for (int i = 1; i <= tp::NPTS(1); ++i) {
    // An excluded point is skipped by the sums, as the pattern driver does.
    if (tp::KR(i, 1) == tp::MaxREFLT) continue;
    fc::IR1(1) = 1;
    fc::IR2(1) = tp::Num_refl(1, 1);
    if (geometry == 1) {
      fc::summat_tof(i, 1, tp::TXV(i, 1));
    } else {
      fc::summat_en(i, 1, tp::TXV(i, 1));
    }
    y[static_cast<size_t>(i)] = static_cast<double>(tp::YC(i, 1)) + fc::backa(i, 1);
    if (with_derivs)
      for (int n = 1; n <= tp::MAXS; ++n) (*deriv)[static_cast<size_t>(n)][static_cast<size_t>(i)] = tp::DERIV(n);
  }
  return y;
}

}  // namespace tof_ed_test
