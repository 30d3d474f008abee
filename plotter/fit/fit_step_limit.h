// The step limit of the single-peak fits (the trial steps of marquardt_fit):
// for a peak model whose widths rest on quantities that must stay above zero
// (the Gaussian variance of a time-of-flight peak), a trial step that would
// carry one of them from above zero to zero or below is shortened, the whole
// step along its direction, so that the quantity falls to half its value
// instead, as least-squares codes damp a parameter that must stay positive.
#pragma once

#include <algorithm>
#include <vector>

#include "crystlib/farray.h"

namespace tarquil::fit_step_limit {

using crystlib::farray;

// quantities(values, q) fills q with the quantities at the n packed values.
// They move almost linearly along a step (a peak's position bends them a
// little): the step is shortened to take each to half its value on that
// line, and halved again while the shortened step still leaves one below a
// quarter of its value; after 30 halvings nothing moves.
template <class Quantities>
void shorten(const farray<float, 1>& a, farray<float, 1>& trial, int n, Quantities&& quantities) {
  std::vector<double> before, after;
  quantities(a, before);
  quantities(trial, after);
  double t = 1.0;
  for (std::size_t p = 0; p < before.size(); ++p)
    if (before[p] > 0.0 && after[p] <= 0.0) t = std::min(t, 0.5 * before[p] / (before[p] - after[p]));
  if (t == 1.0) return;
  std::vector<double> full(static_cast<std::size_t>(n));
  for (int j = 1; j <= n; ++j) full[static_cast<std::size_t>(j - 1)] = trial(j);
  for (int halvings = 0; halvings < 30; ++halvings, t *= 0.5) {
    for (int j = 1; j <= n; ++j) trial(j) = float(double(a(j)) + t * (full[static_cast<std::size_t>(j - 1)] - a(j)));
    quantities(trial, after);
    bool kept = true;
    for (std::size_t p = 0; p < before.size(); ++p)
      if (before[p] > 0.0 && after[p] < 0.25 * before[p]) kept = false;
    if (kept) return;
  }
  for (int j = 1; j <= n; ++j) trial(j) = a(j);
}

}  // namespace tarquil::fit_step_limit
