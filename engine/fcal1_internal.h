// Working store of the refinement cycle shared by the sources of the cycle:
// the normal matrix of a pattern accumulated as a packed upper triangle with
// contiguous rows, the non-zero entries of each reflection's derivative vector
// by ring slot, and the derivative family of every refined parameter per
// phase. Sized once per cycle; nothing is allocated in the loops over points
// and reflections.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/afpd_par.h"
#include "engine/fcal1.h"

namespace engine::fcal1::detail {

struct cycle_store {
  int nref = 0;                   // refined parameters the store is laid out for
  int nslot = 0;                  // ring slots
  bool session = false;           // a pattern driver is running: sums go to acc and vx
  int pattern = 0;                // the pattern of the session
  std::vector<double> acc, vx;    // packed upper triangle (row j: columns j..nref) and vector
  std::vector<int> row_off;       // offset of row j in acc
  std::vector<int> nz_count;      // per slot: non-zero derivative entries
  std::vector<int> nz_idx;        // per slot: their parameter numbers (nref per slot)
  std::vector<float> nz_val;      // and values
  std::vector<int> point_idx;     // the non-zero entries of the point's derivative vector
  // Derivative family of every refined parameter, per phase and asymmetry
  // switch (index ph * 2 + asym), for the current pattern.
  std::vector<std::vector<std::uint8_t>> family;
};

inline cycle_store store;

// Lays the store out for nref refined parameters and the ring of MaxOVERL.
void prepare_cycle_store(int nref);
// Starts and ends the sums of pattern n (the end adds them to RJAC and VX).
void begin_pattern(int n);
void end_pattern(int n);
// Builds the derivative families of every phase of pattern n.
void build_families(int n);

// Oscillation damping of the shifts vx(0..n-1) against the last recorded ones:
// a shift that reverses the direction of the recorded one without shrinking
// below three quarters of it is halved and not recorded; any other shift is
// kept and recorded.
void damp_shifts(float* vx, float* prev, int n);

// Residual r = Y - background - yc and variance of point i of pattern n for
// the calculated value yc. False when the point carries no weight (no
// counting cells under counting weights, a variance that is zero or not a
// number, a pattern of weight 0): such points are counted and skipped, never
// given an infinite weight.
inline bool weighted_point(int i, int n, float yc, float& r, float& var) {
  namespace tp = engine::tessival_params;
  const float bk = backa(i, n);
  r = tp::Y(i, n) - bk - yc;
  if (tp::IWGT(n) == 1) {
    if (tp::IWW(i, n) == 0) {
      n_pts_zero_var(n) += 1;
      return false;
    }
    tp::VAR(i, n) = var_scale(n) * std::fabs((yc + bk) / static_cast<float>(tp::IWW(i, n)));
  }
  var = tp::VAR(i, n);
  if (!(var > 0.0f) || !std::isfinite(var) || tp::W_pat(n) == 0.0f) {
    n_pts_zero_var(n) += 1;
    return false;
  }
  return true;
}

}  // namespace engine::fcal1::detail
