// Module tqn_math of the newer plotter: the smoothing of loaded profiles (the
// five-point quadratic filter and the Fourier low-pass filter with its two
// transforms), the sum, average and difference of profiles on the same x
// points, and the automatic filling of the peak table and the background
// point table from the first profile over the visible x range.
#pragma once

#include <cstddef>
#include <string>

#include "crystlib/farray.h"
#include "plotter_gl/tqn_param_global.h"

namespace tarquilgl::tqn_math {

// Dialog numbers and their controls.
inline constexpr int dlg_difference = 139, dlg_smoothing = 140, dlg_summation = 141, dlg_peak_detect = 148,
                     dlg_background_detect = 149;
inline constexpr int ctl_smooth_label = 1329, ctl_smooth_points = 1282, ctl_apply_group = 1001,
                     ctl_first_profile = 1020, ctl_all_profiles = 1021, ctl_smooth_new = 1330;
inline constexpr int ctl_sum_grid = 1331, ctl_sum_select_all = 1332, ctl_sum_deselect_all = 1333,
                     ctl_sum_label = 1338;
inline constexpr int ctl_diff_a = 1226, ctl_diff_b = 1227;
inline constexpr int ctl_peak_threshold = 1356, ctl_shoulder_threshold = 1357, ctl_bkg_threshold = 1358,
                     ctl_iterations = 1359, ctl_peak_type = 1020;  // 1020 to 1023, group 1001

// A run of n values spaced by stride in memory, numbered from 1: a whole
// profile, or one row or column of a grid of values.
struct section {
  float* data = nullptr;
  int n = 0;
  std::ptrdiff_t stride = 1;
  float& operator()(int i) const { return data[static_cast<std::ptrdiff_t>(i - 1) * stride]; }
};
inline section whole(crystlib::farray<float, 1>& a) { return {a.size() ? &a(1) : nullptr, static_cast<int>(a.size()), 1}; }

// ---- The numerical filters ----
// Five-point quadratic smoothing of points 3 to n - 2, each from the input
// values; the two first and two last points keep theirs (fewer than five
// points: nothing changes). order and width do not change the filter.
void smooth_convolution(section values, int order, int width);
// Fourier low-pass smoothing of values(1..n) with a window of pts points:
// components of a period shorter than pts/2 points are removed; the first and
// the last point keep their values. values must hold n elements.
void smooft(section values, int n, float pts);
// The transform of n real values (n a power of two, at least 2) through the
// complex transform of n/2: isign +1 forward (zero frequency in data[0], the
// frequency n/2 in data[1], then the real and imaginary parts of frequencies
// 1 to n/2 - 1), -1 inverse; forward then inverse gives n/2 times the input.
void realft(float* data, int n, int isign);
// Complex transform, radix 2, of nn values (nn a power of two) held as
// (real, imaginary) pairs: the sum of d(k) exp(isign 2 pi i jk/nn), unscaled.
void fourier(float* data, int nn, int isign);

// ---- The tools (each one run of its dialog) ----
// Dialog 140 with "Select order polynomial" or "No. points for Fourier
// window": the first or every profile smoothed in place or into a new one.
void smooth_polynomial();
void smooth_fourier();
// The simple peak finder: peaks of the profile between x_lo and x_hi
// appended to the peak table (not cleared, not sorted).
void peak_autodetect(const tqn_param_global::typebas& profile, float x_lo, float x_hi, int& ierr,
                     std::string& message);

// Runs one menu command of these tools as the root window does; false for a
// command that is not one of them.
bool math_command(int command);

}  // namespace tarquilgl::tqn_math
