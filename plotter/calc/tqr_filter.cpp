// The derived curves of the one displayed pattern: its first derivative
// through the spline, the seven-point smoothing and the low-pass Fourier
// filter, each into the computed curve; and the two transforms of the
// filter (the real-data transform and the complex one, exp(+2 pi i)).
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_math.h"

namespace tarquil::calc {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;

namespace {


// The displayed pattern, or 0 with a message when it has fewer than nmin
// points or there is no room for the computed curve.
int source_with(int nmin, std::string_view what) {
  // The three routines call this before they write to slot Npat + 1, so a refusal leaves an
  // earlier computed curve as it was. The computed curve itself cannot be the source.
  const int s = tp::num_file_on_screen;
  if (s < 1 || s > tp::Npat) {
    tp::trash_box = realwin::message_box("! No data on screen!", "Calculations");
    return 0;
  }
  if (tp::Npat + 1 > tp::MaxCourbes) {
    tp::trash_box = realwin::message_box(" No room for a computed curve (" + std::to_string(tp::MaxCourbes) +
                                             " patterns at most)", "Calculations", realwin::MB_ICONEXCLAMATION);
    return 0;
  }
  if (tp::nombre_de_points(s) < nmin) {
    tp::trash_box = realwin::message_box(" The " + std::string(what) + " needs " + std::to_string(nmin) +
                                             " points at least!", "Calculations", realwin::MB_ICONEXCLAMATION);
    return 0;
  }
  return s;
}

}  // namespace

// Works on copies and stores n - 1 points in slot Npat + 1; the source pattern is not changed.
int calcul_derivative() {
  const int s = source_with(3, "derivative");
  if (s == 0) return 0;
  const int n = tp::nombre_de_points(s), c = tp::Npat + 1;
  // Decreasing abscissae (d space) are differentiated in increasing order.
  const bool decreasing = tp::X(n, s) < tp::X(1, s);
  farray<float, 1> x(n), y(n), y2(n), d(n);
  for (int k = 1; k <= n; ++k) {
    const int from = decreasing ? n + 1 - k : k;
    x(k) = tp::X(from, s);
    y(k) = tp::Y(from, s);
  }
  math::derivee_seconde(x, y, n, y2);
  math::derivee_premiere(x, y, n - 1, d, y2);
  for (int i = 1; i <= n - 1; ++i) {
    // Back in the pattern's order: point k of the increasing copy is point
    // n + 1 - k of the pattern.
    const int k = decreasing ? n - i : i;
    // In decreasing order with n = 5, i = 1 takes k = 4, which is the pattern's point 2. The curve
    // therefore lacks the pattern's first point there, and its last point when the abscissae
    // increase.
    tp::X(i, c) = x(k);
    tp::Y(i, c) = d(k);
  }
  tp::nombre_de_points(c) = n - 1;
  tp::data_file(c).title = "derivative_curve";
  // The displayed patterns run to Npat + sup, so this brings the new curve into the plot.
  tp::sup = 1;
  tp::sup_comment = computed_curve_comment("! " + slot_legend(s) + " derivative_curve");
  log_line("          " + crystlib::trim(tp::sup_comment));
  return 1;
}

// A cancelled dialog or zero iterations returns 0 before the pattern is looked at. A refused
// pattern also clears click_on_ok, so a caller testing that flag sees no accepted command.
int calcul_smoothing() {
  dialog_box_enter_integer("iterations", tp::nb_iter);
  if (!tp::click_on_ok || tp::nb_iter == 0) return 0;
  const int s = source_with(6, "smoothing");
  if (s == 0) {
    tp::click_on_ok = 0;
    return 0;
  }
  const int n = tp::nombre_de_points(s), c = tp::Npat + 1;
  farray<float, 1> y(n);
  // The smoothing overwrites its array, so it gets a copy and the source pattern stays intact.
  for (int k = 1; k <= n; ++k) y(k) = tp::Y(k, s);
  math::smoothing_proc(y, n, tp::nb_iter);
  for (int k = 1; k <= n; ++k) {
    tp::X(k, c) = tp::X(k, s);
    tp::Y(k, c) = y(k);
  }
  tp::nombre_de_points(c) = n;
  tp::data_file(c).title = "smoothed_curve";
  tp::sup = 1;
  tp::sup_comment = "! " + slot_legend(s) + " smoothed_curve with " +
                    ff::write("(I2)", {tp::nb_iter}) + " iterations:";
  log_line("          " + crystlib::trim(tp::sup_comment));
  return 1;
}

int calcul_fourier_filtering() {
  dialog_box_enter_integer("points in window", fourier_window);
  if (!tp::click_on_ok || fourier_window == 0) return 0;
  const int s = source_with(1, "Fourier filtering");
  if (s == 0) {
    tp::click_on_ok = 0;
    return 0;
  }
  const int n = tp::nombre_de_points(s), c = tp::Npat + 1;
  // The 4 n values hold the pattern followed by zeros. smooft transforms only the first half of
  // its power of two M, so it is told 2 n points: that half then covers the n intensities and at
  // least fourier_window zeros.
  farray<float, 1> w(4 * n);
  for (int k = 1; k <= 4 * n; ++k) w(k) = k <= n ? tp::Y(k, s) : 0.0f;
  if (!smooft(w, 2 * n, static_cast<float>(fourier_window), 4 * n)) {
    tp::click_on_ok = 0;
    return 0;
  }
  for (int k = 1; k <= n; ++k) {
    tp::X(k, c) = tp::X(k, s);
    // The scaling by 1 / l in smooft and the factor l / 2 of the inverse transform leave half the
    // intensity, which the 2 restores.
    tp::Y(k, c) = 2.0f * w(k);
  }
  tp::nombre_de_points(c) = n;
  tp::data_file(c).title = "Fourier_smoothed_curve";
  tp::sup = 1;
  tp::sup_comment = "! " + slot_legend(s) + " smoothed_curve with a window of " +
                    ff::write("(I2)", {fourier_window}) + " points";
  log_line("          " + crystlib::trim(tp::sup_comment));
  return 1;
}

bool smooft(farray<float, 1>& y, int n, float pts, int nmax) {
  long m = 2;
  // A pattern of 100 points with a window of 5 arrives as n = 200: need is 210, m is 256, and the
  // 128 transformed values hold the pattern and 28 zeros. The zeros keep the two ends of the
  // pattern from smoothing into each other, since the transform is periodic. With a window of 30,
  // need is 260 and m = 512 exceeds nmax = 400, so it is refused with y untouched.
  const long need = static_cast<long>(static_cast<float>(n) + 2.0f * pts);
  while (m < need) m *= 2;
  if (m > nmax) {
    tp::trash_box = realwin::message_box(" M is too big! ....m = " + ff::write("(I6)", {static_cast<int>(m)}) +
                                             "  Maximun: " + ff::write("(I6)", {nmax}),
                                         "Fourier Filtering:");
    return false;
  }
  const int mm = static_cast<int>(m), l = mm / 2;
  const double c = (static_cast<double>(pts) / mm) * (static_cast<double>(pts) / mm);
  for (int k = n + 1; k <= mm; ++k) y(k) = 0.0f;
  float* data = &y(1);
  realft(data, l, 1);
  data[0] /= static_cast<float>(l);
  double f = 1.0;
  for (int j = 1; j <= l - 1; ++j) {
    // The factor falls as a parabola and reaches zero at j = M / pts; from then on f stays zero
    // and the coefficients are cleared. With M = 256 and pts = 5, j = 51 still passes a little and
    // j = 52 gives zero.
    if (std::fabs(f) > 1.0e-8) {
      f = (1.0 - c * static_cast<double>(j) * j) / l;
      if (f <= 0) f = 0;
      data[2 * j] = static_cast<float>(f * data[2 * j]);
      data[2 * j + 1] = static_cast<float>(f * data[2 * j + 1]);
    } else {
      data[2 * j] = data[2 * j + 1] = 0.0f;
    }
  }
  // data[1] holds the real coefficient of the highest frequency, packed beside the zero frequency,
  // so the loop above does not reach it. Its factor is zero from pts = 2 upwards.
  double f2 = (1.0 - 0.25 * static_cast<double>(pts) * pts) / l;
  if (f2 <= 0) f2 = 0;
  data[1] = static_cast<float>(f2 * data[1]);
  realft(data, l, -1);
  return true;
}

// nn must be a power of two: the values are first put in bit-reversed order, then combined in
// passes of doubling length.
void fourier(float* d, int nn, int isign) {
  float* data = d - 1;  // 1-based as the butterflies are written
  const long n = 2L * nn;
  long j = 1;
  for (long i = 1; i < n; i += 2) {
    // j is the bit-reversed partner of i, and the test swaps each pair once; a second swap would
    // undo the first. For nn = 4 only complex points 2 and 3 change places, at i = 3.
    if (j > i) {
      std::swap(data[j], data[i]);
      std::swap(data[j + 1], data[i + 1]);
    }
    long m = nn;
    while (m >= 2 && j > m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
  long mmax = 2;
  // mmax is the distance in floats between the two halves of a butterfly; it doubles each pass
  // until it reaches n.
  while (n > mmax) {
    const long istep = mmax << 1;
    const double theta = isign * (6.28318530717959 / static_cast<double>(mmax));
    double wtemp = std::sin(0.5 * theta);
    // wpr equals cos(theta) - 1, written with the half angle so that small angles lose no digits.
    const double wpr = -2.0 * wtemp * wtemp, wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (long m = 1; m < mmax; m += 2) {
      for (long i = m; i <= n; i += istep) {
        const long k = i + mmax;
        const float tempr = static_cast<float>(wr * data[k] - wi * data[k + 1]);
        const float tempi = static_cast<float>(wr * data[k + 1] + wi * data[k]);
        data[k] = data[i] - tempr;
        data[k + 1] = data[i + 1] - tempi;
        data[i] += tempr;
        data[i + 1] += tempi;
      }
      // wtemp keeps the old wr, which the next line still needs for wi.
      wr = (wtemp = wr) * wpr - wi * wpi + wr;
      wi = wi * wpr + wtemp * wpi + wi;
    }
    mmax = istep;
  }
}

// Treats the n reals as n / 2 complex values. Forward, the complex transform runs first and the
// loop then separates the real spectrum; backward, the loop rebuilds the complex spectrum before
// the transform.
void realft(float* d, int n, int isign) {
  float* data = d - 1;
  const float c1 = 0.5f;
  float c2 = 0;
  double theta = 3.141592653589793 / static_cast<double>(n >> 1);
  if (isign == 1) {
    c2 = -0.5f;
    fourier(d, n >> 1, 1);
  } else {
    c2 = 0.5f;
    theta = -theta;
  }
  double wtemp = std::sin(0.5 * theta);
  const double wpr = -2.0 * wtemp * wtemp, wpi = std::sin(theta);
  double wr = 1.0 + wpr, wi = wpi;
  const long np3 = n + 3;
  for (long i = 2; i <= (n >> 2); ++i) {
    // Each coefficient is handled with its mirror: for n = 8, i = 2 pairs data[3], data[4] with
    // data[7], data[8]. The middle one, data[5] and data[6], comes out unchanged and needs no
    // step.
    const long i1 = i + i - 1, i2 = 1 + i1, i3 = np3 - i2, i4 = 1 + i3;
    // All four values are read into h1 and h2 before any is overwritten, as the pair is replaced
    // in place.
    const float h1r = c1 * (data[i1] + data[i3]);
    const float h1i = c1 * (data[i2] - data[i4]);
    const float h2r = -c2 * (data[i2] + data[i4]);
    const float h2i = c2 * (data[i1] - data[i3]);
    data[i1] = static_cast<float>(h1r + wr * h2r - wi * h2i);
    data[i2] = static_cast<float>(h1i + wr * h2i + wi * h2r);
    data[i3] = static_cast<float>(h1r - wr * h2r + wi * h2i);
    data[i4] = static_cast<float>(-h1i + wr * h2i + wi * h2r);
    wr = (wtemp = wr) * wpr - wi * wpi + wr;
    wi = wi * wpr + wtemp * wpi + wi;
  }
  if (isign == 1) {
    // The zero and highest frequencies have no imaginary part, so both fit in the first two
    // places.
    const float h1r = data[1];
    data[1] = h1r + data[2];
    data[2] = h1r - data[2];
  } else {
    const float h1r = data[1];
    data[1] = c1 * (h1r + data[2]);
    data[2] = c1 * (h1r - data[2]);
    fourier(d, n >> 1, -1);
  }
}

}  // namespace tarquil::calc
