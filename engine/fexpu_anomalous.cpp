// Anomalous difference patterns of a resonant pattern against its
// reference.
#include "engine/fexpu_anomalous.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/fortran_format_fit.h"
#include "crystlib/ftext.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fexpu.h"
#include "engine/prfx.h"
#include "engine/peak_shapes.h"
#include "crystlib/otl_random.h"

namespace engine::fexpu::anomalous {

namespace tp = tessival_params;
namespace io = tessival_inout;
namespace ff = crystlib::fortran_format;
using crystlib::rtrim;

// Works in three stages: validate, interpolate into a separate buffer, then overwrite y. Each
// rejection happens before y is touched. The bracket search only moves forward, so the grid must
// not descend and must start at or above x(1); a point without a bracket ends the search for those
// after it.
bool linear_interpol(int n, std::span<const float> x, std::span<float> y, float x0, float step, int m) {
  if (n < 0 || static_cast<size_t>(n) > x.size() || static_cast<size_t>(n) > y.size() || m < 0 ||
      static_cast<size_t>(m) > y.size())
    return false;
  // Equal neighbours pass. The negated form also rejects a NaN abscissa, because a comparison with
  // NaN is false.
  for (int k = 1; k < n; ++k)
    if (!(x[static_cast<size_t>(k - 1)] <= x[static_cast<size_t>(k)])) return false;
  // The results need their own buffer: y is still read for brackets while grid points are being
  // computed. The initial zeros are what unbracketed points keep.
  std::vector<float> w(static_cast<size_t>(std::max(m, n)), 0.0f);
  int j = 1;
  for (int i = 1; i <= m; ++i) {
    // Each abscissa is computed from the index in double precision, not by repeated addition, so
    // rounding does not build up along the grid.
    const double xi = static_cast<double>(x0) + static_cast<double>(i - 1) * step;
    bool found = false;
    // The search resumes at the last bracket itself, not after it, because several grid points may
    // fall between the same two abscissae.
    for (int k = j; k <= n - 1 && !found; ++k) {
      const double a = x[static_cast<size_t>(k - 1)], b = x[static_cast<size_t>(k)];
      if (a <= xi && xi <= b) {
        // For example, from (1, 10) to (3, 20) the point 2 gives 10 + 1 * 10 / 2 = 15.
        const double ya = y[static_cast<size_t>(k - 1)], yb = y[static_cast<size_t>(k)];
        // Two equal abscissae bracketing the point: the value at the first.
        w[static_cast<size_t>(i - 1)] = static_cast<float>(b > a ? ya + (xi - a) * (yb - ya) / (b - a) : ya);
        j = k;
        found = true;
      }
    }
    if (!found) j = n;
  }
  // The whole of y is cleared first, so old samples past m cannot survive when the grid is shorter
  // than the input.
  std::fill(y.begin(), y.end(), 0.0f);
  std::copy(w.begin(), w.begin() + m, y.begin());
  return true;
}

namespace {

// The date line text of the run's clock: day-month-year "  at " h:m:s.
std::string tgf_date_time() {
  // Both texts are padded to the lengths the offsets below assume; substr throws when its start
  // lies past the end of a string.
  std::string d, t;
  tessival_util::fecha(d, t);
  d = crystlib::pad(d, 8);
  t = crystlib::pad(t, 10);
  return d.substr(6, 2) + "-" + d.substr(4, 2) + "-" + d.substr(0, 4) + "  at " + t.substr(0, 2) + ":" +
         t.substr(2, 2) + ":" + t.substr(4, 2);
}

}  // namespace

namespace {

// One plotted curve. The size, colour and style members are complete header records, written as
// they stand, while label is joined to the file label. The point count is taken from v and x is
// read at the same indices, so x needs at least as many elements as v.
struct curve {
  std::string label, title, size, colour, style;
  std::vector<float> x, v;
};

// A plot graphics file: the header lines after the legends, the curves.
std::vector<std::string> tgf_records(const std::vector<std::string>& legends, const std::string& xlegend, float x1,
                                     float x2, float ylo, float yhi, const std::vector<curve>& curves,
                                     const std::string& file_label, const std::string& date_time) {
  std::vector<std::string> r;
  auto put = [&](std::string_view fmt, ff::out_list items) {
    ff::append_records(r, fmt, items);
  };
  r.emplace_back("");
  r.emplace_back("# .TGF (Tarquil Graphics file) created by Tessival:");
  r.push_back("# " + date_time);
  r.emplace_back("#");
  r.emplace_back("# X SPACE:           1  0");
  for (const auto& l : legends) r.push_back("# MAIN LEGEND TEXT:  " + l);
  r.push_back("# X LEGEND TEXT   : " + xlegend);
  r.emplace_back("# Y LEGEND TEXT   : Dif-Intensity (a.u.)");
  // A window value that fills its F14.6 (a million counts and more) would
  // run into the one before it: it is written after a blank, wider.
  auto window = [&](std::string_view label, float a, float b) {
    r.push_back(std::string(label) + ff::apart_fixed(a, 14, 6) + ff::apart_fixed(b, 14, 6) + ff::apart_fixed(a, 14, 6) +
                ff::apart_fixed(b, 14, 6) + ff::write("(2i4)", {1, 1}));
  };
  window("# XMIN XMAX: ", x1, x2);
  window("# YMIN YMAX: ", ylo, yhi);
  for (const char* l :
       {"# X AND Y GRADUATIONS:   6  8  5  5", "# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name):   1  1  1  1",
        "# GRID (X and Y):            0  0", "# FRAME FEATURES:           0.70    3    3    1    4    3",
        "# DRAW ERROR BARRS       :  N", "# MAIN TITLE COLOR       :  RGB(  0,  0,  0)",
        "# X LEGEND COLOR         :  RGB(  0,  0,  0)", "# Y LEGEND COLOR         :  RGB(  0,  0,  0)",
        "# X GRADUATIONS COLOR    :  RGB(  0,  0,  0)", "# Y GRADUATIONS COLOR    :  RGB(  0,  0,  0)",
        "# BACKGROUND SCREEN COLOR:  RGB(240,202,166)", "# BACKGROUND TEXT COLOR  :  RGB(255,  0,  0)",
        "# BACKGROUND PLOT COLOR  :  RGB(255,255,255)", "# PLOT FRAME COLOR       :  RGB(  0,  0,  0)"})
    r.emplace_back(l);
  // The count has a single digit, so the format holds at most nine curves; the callers here pass
  // three and four.
  put("(a,i1,a)", {"# NUMBER OF PATTERNS:            ", static_cast<int>(curves.size()), std::string(10, ' ')});
  for (size_t k = 0; k < curves.size(); ++k) {
    const curve& c = curves[k];
    r.push_back(std::string(129, '#'));
    put("(a,i6)", {"# >>>>>>>> PATTERN #: ", static_cast<int>(k + 1)});
    r.push_back("#        FILE NAME  : " + c.label + file_label);
    r.push_back("#            TITLE  : " + c.title);
    put("(a,i10)", {"#  NUMBER OF POINTS : ", static_cast<int>(c.v.size())});
    r.emplace_back("#            MARKER : 4");
    r.push_back(c.size);
    r.push_back(c.colour);
    r.push_back(c.style);
    r.emplace_back("#         PEN WIDTH : 1");
    r.emplace_back("#        DATA: X Y  ");
    // The abscissa begins its line: only one too wide for F10.6 (times of
    // flight from 1000) is written wider. The value is parted from it.
    for (size_t j = 0; j < c.v.size(); ++j) {
      // An asterisk shows that the number overflowed its field: 250.5 gives the ten characters
      // 250.500000, while 1500.5 would need eleven and goes to the wider form.
      const std::string x = ff::write("(f10.6)", {c.x[j]});
      r.push_back((x.find('*') == std::string::npos ? x : ff::apart_fixed(c.x[j], 10, 6)) +
                  ff::apart_fixed(c.v[j], 14, 6));
    }
  }
  r.emplace_back("# END OF FILE ");
  return r;
}

}  // namespace

// Pattern n is held at index 0 and reference m at index 1. Both are reduced to background-free
// intensities divided by L against sin(theta)/lambda, which lets patterns of different wavelengths
// be subtracted. Then n is scaled to m, both are resampled on one grid, and the differences are
// formed. An empty result means that the abscissae were rejected.
std::vector<std::string> anomalous_difference_records(int n, int m, const std::string& date_time) {
  const int nn = tp::NPTS(n), nm = tp::NPTS(m);
  // The longer pattern sets the size of the arrays and of the grid, since linear_interpol needs
  // room in y for all the grid points it writes.
  const int N = std::max(nn, nm);
  std::vector<float> s[2], y[2], c[2];
  double S[2] = {0.0, 0.0};
  const int pats[2] = {n, m};
  for (int q = 0; q < 2; ++q) {
    const int p = pats[q];
    s[q].assign(static_cast<size_t>(N), 0.0f);
    y[q].assign(static_cast<size_t>(N), 0.0f);
    c[q].assign(static_cast<size_t>(N), 0.0f);
    const double P = tp::RKK(p);
    for (int i = 1; i <= tp::NPTS(p); ++i) {
      // The zero shift is removed before halving the angle and converting it to radians, so s
      // depends on the corrected position.
      const double th = (static_cast<double>(tp::TXV(i, p)) - tp::GLB(1, p)) * 0.5 * 3.14159265358979323846 / 180.0;
      const double u = std::sin(th), w = std::cos(th);
      const double cos2 = 1.0 - 2.0 * u * u;
      // Lorentz-polarisation factor with P as the polarisation weight. At 2theta = 60 degrees and
      // P = 0 it is 0.5 / (0.25 * 0.866), about 2.31.
      const double L = 0.5 * (1.0 - P + P * cos2 * cos2) / (u * u * w);
      const size_t k = static_cast<size_t>(i - 1);
      s[q][k] = static_cast<float>(2.0 * u / tp::LAMDA(1, p));
      y[q][k] = static_cast<float>((tp::Y(i, p) - fcal1::backa(i, p)) / L);
      c[q][k] = static_cast<float>(tp::YC(i, p) / L);
      // Only calculated intensities enter the scale sums, so noise in the observed data does not
      // affect R.
      S[q] += c[q][k];
    }
  }
  // The resonant pattern on the scale of the reference (no scaling when it
  // has no calculated intensity).
  const double R = S[0] != 0.0 ? S[1] / S[0] : 1.0;
  // Observed and calculated values take the same factor, which keeps their mutual agreement
  // unchanged. With sums of 200 for n and 100 for m, R is 0.5.
  for (int i = 0; i < nn; ++i) {
    y[0][static_cast<size_t>(i)] = static_cast<float>(y[0][static_cast<size_t>(i)] * R);
    c[0][static_cast<size_t>(i)] = static_cast<float>(c[0][static_cast<size_t>(i)] * R);
  }
  // The grid covers only the range both patterns share: 0.05 to 0.60 and 0.08 to 0.75 give 0.08 to
  // 0.60. Taking the larger start also meets the requirement of linear_interpol that no grid point
  // precede the first abscissa.
  const float xmin = std::max(nn > 0 ? s[0][0] : 0.0f, nm > 0 ? s[1][0] : 0.0f);
  const float xmax = std::min(nn > 0 ? s[0][static_cast<size_t>(nn - 1)] : 0.0f,
                              nm > 0 ? s[1][static_cast<size_t>(nm - 1)] : 0.0f);
  // N points span N - 1 steps; a single point would otherwise divide by zero.
  const float h = N > 1 ? (xmax - xmin) / static_cast<float>(N - 1) : 0.0f;
  // The true lengths nn and nm are passed, not the vector sizes: the shorter pattern ends in
  // padding zeros that would fail the ascending test.
  const bool ok = linear_interpol(nn, s[0], y[0], xmin, h, N) && linear_interpol(nm, s[1], y[1], xmin, h, N) &&
                  linear_interpol(nn, s[0], c[0], xmin, h, N) && linear_interpol(nm, s[1], c[1], xmin, h, N);
  if (!ok) return {};
  std::vector<float> grid(static_cast<size_t>(N)), dy(static_cast<size_t>(N)), dc(static_cast<size_t>(N)),
      dd(static_cast<size_t>(N));
  float mindy = FLT_MAX, mindd = FLT_MAX, maxdy = -FLT_MAX;
  for (int j = 0; j < N; ++j) {
    const size_t k = static_cast<size_t>(j);
    // Same expression as the grid in linear_interpol, so the abscissa written is the one at which
    // the values were sampled.
    grid[k] = static_cast<float>(static_cast<double>(xmin) + static_cast<double>(j) * h);
    dy[k] = y[0][k] - y[1][k];
    dc[k] = c[0][k] - c[1][k];
    mindy = std::min(mindy, dy[k]);
    maxdy = std::max(maxdy, dy[k]);
    mindd = std::min(mindd, dy[k] - dc[k]);
  }
  // The residual curve is shifted by this offset to separate it from the other two. With a lowest
  // observed difference of -50 it is drawn around -60, and if the lowest residual is -5 the window
  // starts at -65.
  const float o = N > 0 ? 1.2f * mindy : 0.0f;
  // Needs a second pass because the offset depends on the minimum over all the points.
  for (size_t k = 0; k < dd.size(); ++k) dd[k] = dy[k] - dc[k] + o;
  const std::string label = rtrim(io::FILEDAT(n)) + " minus " + rtrim(io::FILEDAT(m));
  std::vector<curve> cv = {
      {" Observed: ", " Delta{Yobs(res)-Yobs(nres)} ", "#              SIZE : 1.0",
       "#          RGBCOLOR : RGB(  0,  0,255)", "#             STYLE : 0", grid, dy},
      {" Calculated: ", " Delta{Ycal(res)-Ycal(nres)}", "#              SIZE : 0.0",
       "#          RGBCOLOR : RGB(  0,  0,  0) ", "#             STYLE : 1", grid, dc},
      {" Difference: ", " Difference {Delta(obs)-Delta(cal)}", "#              SIZE : 0.0",
       "#          RGBCOLOR : RGB(255,  0,  0) ", "#             STYLE : 1", grid, dd}};
  return tgf_records({rtrim(tp::TITLE)}, "SinTheta/Lambda (1/Angtr.)", xmin, xmax, N > 0 ? o + mindd : 0.0f,
                     N > 0 ? maxdy : 0.0f, cv, label, date_time);
}

void anomalous_difference_pattern(int n, int m) {
  const std::vector<std::string> r = anomalous_difference_records(n, m, tgf_date_time());
  // A successful result always holds header records, even for patterns without points, so empty
  // can only mean failure. Returning here leaves the plot file uncreated.
  if (r.empty()) {
    io::stop_cond(" => The anomalous difference pattern of pattern " + std::to_string(n) +
                      " is not written: the 2theta values of a pattern do not ascend",
                  0);
    return;
  }
  // The two numbers are joined without a separator: patterns 1 and 2 give "_12.tgf".
  text_file f(rtrim(io::FILENAM) + "_" + std::to_string(n) + std::to_string(m) + ".tgf");
  for (const auto& l : r) f.text(l);
  f.commit();
}

// ---------------------------------------------------------------- simulated differences

namespace {

// Takes the phase from the part of the code above 2^27. Negative codes carry the phases from 9 on:
// a quotient of 3 is phase 3, -1 is phase 9 and -2 is phase 10.
int phase_of(int code) {
  const int q = code / (1 << 27);
  return q >= 0 ? q : 8 - q;
}

// Gives the upper bound for loops over the reflection list of pattern p, which therefore must hold
// the reflections of the phases in use without gaps.
int reflections_in_use(int p) {
  int r = 0;
  for (int k = 1; k <= tp::NPHASE; ++k)
    if (phase_in_use(k)) r += tp::Num_refl(k, p);
  return r;
}

// Drops a leading "COMM" keyword but keeps the blank after it; only trailing blanks are trimmed.
std::string title_part() {
  const std::string t = crystlib::pad(tp::TITLE, tp::len_TITLE);
  return rtrim(t.compare(0, 4, "COMM") == 0 ? t.substr(4) : t);
}

}  // namespace

namespace {

// The profile of reflection j of phase ph at point i of pattern n, with its
// asymmetry, multiplicity and intensity corrections, without the scale and
// the structure-factor term; the peak state is set as the profile reads it.
double peak_term(int i, int j, int n, int ph) {
  namespace pr = prfx;
  // Shorthand for the profile parameters of this phase in this pattern.
  const auto P = [&](int slot) { return tp::PAR(ph, slot, n); };
  const float P0 = tp::REFS(j, 2, n), H = tp::REFS(j, 1, n);
  pr::tl1 = H;
  bool asym = P0 <= tp::RLIM(n);
  // Here a is the full 2theta in radians and theta is half of it; the sine shift uses the first
  // and the cosine shift the second.
  const float a = P0 * 0.0174533f, theta = a * 0.5f;
  const float ttheta = static_cast<float>(std::tan(theta));
  const int npr = tp::NPRO(ph, n);
  const peak_shapes::peak_shape& shape = peak_shapes::traits(npr);
  // Each family of shapes fills a different set of shared variables in prfx and fcal1. They must
  // be set before profil is called below, since they are not among its arguments.
  if (shape.linear_eta) {
    fcal1::shape_eta(ph, n) = P(17) + P(15) * P0;
    if (shape.split) {
      fcal1::shape_eta_hi(ph, n) = P(49) + P(50) * P0;
      pr::tl2 = tp::HALFL(j, n);
    }
    if (shape.axial_divergence) {
      pr::s_l = tp::SL_I(j, n) + P(41);
      pr::d_l = tp::DL_I(j, n) + P(42);
    }
  } else if (shape.pearson_m) {
    // The exponent varies with inverse powers of the position; at P0 = 50 it is P(17) + 2 P(15) +
    // 4 P(16).
    fcal1::shape_eta(ph, n) = P(17) + 100.0f * P(15) / P0 + 10000.0f * P(16) / (P0 * P0);
    fcal1::prsvii(n);
  } else if (shape.tch_widths) {
    fcal1::shape_eta(ph, n) = tp::GAM(j, n);
    pr::s_l = tp::SL_I(j, n) + P(41);
    pr::d_l = tp::DL_I(j, n) + P(42);
  } else if (shape.time_of_flight) {
    pr::tof_alfa = tp::REFS(j, 5, n);
    pr::tof_beta = tp::REFS(j, 6, n);
    pr::tof_gamma = tp::REFS(j, 1, n);
    pr::tof_eta = tp::GAM(j, n);
    pr::kappa = tp::beta1_i(n) + P(37);
  } else if (shape.tripled) {
    fcal1::shape_eta(ph, n) = P(17);
    pr::dd = 57.29578f * P(41) * ttheta;
    pr::ci = P(15);
    pr::cd = P(42) * ttheta + P(16);
  }
  float shift;
  // The unit decides how the peak is displaced from its stored position. Times of flight also
  // switch the asymmetry correction off.
  if (tp::IXUNIT(n) == 1) {
    const float q = tp::REFS(j, 4, n);
    pr::dspacing = q;
    asym = false;
    // For the two-stage calibration the shift cancels the zero that is added to pos below, leaving
    // the peak at P0.
    shift = peak_shapes::traits(tp::NPROF(n)).tof_two_stage ? -tp::GLB(1, n) : tp::DTT2(n) * q * q + tp::zero_i(n);
  } else if (tp::IXUNIT(n) == 2) {
    const float q = 1.0f / tp::REFS(j, 4, n);
    pr::dspacing = q;
    shift = tp::DTT2(n) * q * q;
  } else {
    // Angular shifts: the sine and cosine terms each add a phase parameter to a pattern parameter,
    // while P(95) is a constant for the phase alone.
    shift = (P(97) + tp::GLB(3, n)) * static_cast<float>(std::sin(a)) +
            (P(96) + tp::GLB(2, n)) * static_cast<float>(std::cos(theta)) + P(95);
  }
  const float pos = P0 + tp::GLB(1, n) + shift;
  const float dx = tp::TXV(i, n) - pos;
  pr::twoth0 = pos;
  pr::delta = dx;
  pr::use_asym = asym;
  // A split profile has its own width on the high side of the peak, and the cutoff must be
  // measured in the width of the side where the point lies.
  const float hw = peak_shapes::traits(npr).split && dx > 0.0f ? tp::HALFL(j, n) : H;
  const float t = hw != 0.0f ? dx * dx / (hw * hw) : 0.0f;
  // Both sides are squares, so no root is needed. A distance of 0.5 with width 0.1 gives t = 25,
  // which is outside a limit of 4 widths (16). A zero width gives t = 0 and is never cut off here.
  if (t > tp::WDT(n) * tp::WDT(n)) return 0.0;
  // The tangent of 2theta has its pole at 90 degrees; the huge value makes the second asymmetry
  // term vanish there.
  const float t2 = std::fabs(P0 - 90.0f) < 1e-5f ? 1e37f : static_cast<float>(std::tan(a));
  float factor = 1.0f;
  if (asym && H != 0.0f) {
    float fa = 0, fb = 0;
    fcal1::fabzp(dx / H, fa, fb);
    const float A = (P(14) * fa + P(35) * fb) / ttheta + (P(36) * fa + P(37) * fb) / t2;
    // The floor keeps the factor positive: A = 0.3 gives 0.7, while A of 1 or more gives 0.0001.
    factor = A < 1.0f ? 1.0f - A : 1e-4f;
  }
  const float v = fcal1::profil(n, npr, t, pos);
  return static_cast<double>(factor) * tp::REFS(j, 3, n) * v * tp::CORR(j, n);
}

}  // namespace

// First maps the reflections of n to those of m, then sums the peaks phase by phase. Positions,
// widths and scale come from n and only the structure factors from m. A reflection without a
// partner in m contributes nothing.
void transform_pattern(int n, int m, std::vector<float>& out) {
  const int np = tp::NPTS(n);
  out.assign(static_cast<size_t>(std::max(np, 0)), 0.0f);
  const int rn = reflections_in_use(n), rm = reflections_in_use(m);
  // The reflection of m matching each reflection of n, searched from five
  // places before the previous match.
  std::vector<int> w(static_cast<size_t>(rn + 1), 0);
  int start = 1;
  for (int i = 1; i <= rn; ++i)
    for (int j = start; j <= rm; ++j)
      if (tp::IREFS(j, m) == tp::IREFS(i, n)) {
        w[static_cast<size_t>(i)] = j;
        // Stepping back allows for small differences of order between the lists: after a match at
        // 12 the next search starts at 7. A partner further back is not found, and a failed search
        // leaves the start where it was.
        start = std::max(1, j - 5);
        break;
      }
  for (int ph = 1; ph <= tp::NPHASE; ++ph) {
    for (int i = 1; i <= np; ++i) {
      const int k = tp::KR(i, n);
      if (k == tp::MaxREFLT) continue;
      // One integer packs the range of reflections reaching this point, first in the remainder and
      // last in the quotient. Were MaxREFLT 1000, 12003 would mean reflections 3 to 12.
      const int first = k % tp::MaxREFLT, last = (k / tp::MaxREFLT) % tp::MaxREFLT;
      fcal1::IR1(n) = first;
      fcal1::IR2(n) = last;
      if (first == 0 || last == 0) continue;
      double sum = 0.0;
      prfx::twotheta = tp::TXV(i, n);
      for (int j = first; j <= last; ++j) {
        const int q = phase_of(tp::IREFS(j, n));
        prfx::iph = q;
        const int wj = j <= rn ? w[static_cast<size_t>(j)] : 0;
        // The range may mix phases, so each pass of the outer loop takes only its own; index 0 in
        // w means no match, as reflections count from 1.
        if (q != ph || wj == 0) continue;
        sum += peak_term(i, j, n, ph) * tp::PAR(ph, 1, n) * tp::FF(wj, m);
      }
      // Adds to what earlier phases left at this point, which is why out is zeroed once at the
      // top.
      out[static_cast<size_t>(i - 1)] = static_cast<float>(out[static_cast<size_t>(i - 1)] + sum);
    }
  }
}

namespace {

// The simulated non-resonant measurement at the points of pattern n: the
// profile file "<code>_<n><m>.prf" of the observed and calculated anomalous
// differences and the plot graphics file "<code>_<n><m>.tgf" of four curves.
std::vector<std::string> simpat_prf_records(int n, int, const std::vector<float>& a1, const std::vector<float>& a2,
                                            const std::vector<float>& a3, const std::vector<float>& a4) {
  std::vector<std::string> r;
  auto put = [&](std::string_view fmt, ff::out_list items) {
    ff::append_records(r, fmt, items);
  };
  const int M = static_cast<int>(a1.size()), nph = tp::NPHASE;
  r.push_back("Anomalous-Difference patterns for : " + title_part());
  put("(a,f9.4)", {"3111   1.0000", tp::GLB(1, n)});
  put("(2f8.3,f8.6,2i8)", {tp::THMAX(n), tp::THMIN(n), tp::STEP(n), 8, tp::IXUNIT(n)});
  put("(i3,i7,5f10.5)", {nph, M, tp::LAMDA(1, n), tp::LAMDA(2, n), tp::GLB(1, n), tp::GLB(2, n), tp::GLB(3, n)});
  std::vector<int> nr, nv;
  for (int k = 1; k <= nph; ++k) {
    // A phase not in use keeps its place with a zero, so the counts stay aligned with the phase
    // numbers.
    nr.push_back(phase_in_use(k) ? tp::Num_refl(k, n) : 0);
    nv.push_back(tp::NVK(k));
  }
  // A record has sixteen fields: up to eight reflection counts, then the vector counts of the same
  // phases. Ten phases give a record of 8 + 8 and a second of 2 + 2.
  const size_t first = std::min<size_t>(8, nr.size());
  std::vector<int> l1(nr.begin(), nr.begin() + static_cast<long>(first));
  l1.insert(l1.end(), nv.begin(), nv.begin() + static_cast<long>(first));
  put("(16i5)", {std::span<const int>(l1)});
  if (nr.size() > 8) {
    std::vector<int> l2(nr.begin() + 8, nr.end());
    l2.insert(l2.end(), nv.begin() + 8, nv.end());
    put("(16i5)", {std::span<const int>(l2)});
  }
  std::vector<float> obs(static_cast<size_t>(M)), cal(static_cast<size_t>(M));
  for (size_t i = 0; i < obs.size(); ++i) {
    obs[i] = a1[i] - a2[i];
    cal[i] = a3[i] - a4[i];
  }
  // The differences in the plotter's columns (8(F7.0,1X)): where F7.3
  // would write asterisks (a difference of 1000 counts and more, or of -100
  // and less), the records take, field by field, the seven-column forms the
  // F7.0 reads give back (fewer decimals, then the digits alone).
  auto put_differences = [&](const std::vector<float>& v) {
    // Remembers where this block begins, so that one overflowing value makes the whole block be
    // removed and written again without touching earlier records.
    const std::size_t at = r.size();
    put("(8(f7.3,1x))", {std::span<const float>(v)});
    bool starred = false;
    for (std::size_t k = at; k < r.size() && !starred; ++k) starred = r[k].find('*') != std::string::npos;
    if (!starred) return;
    r.resize(at);
    for (std::size_t first = 0; first < v.size(); first += 8) {
      std::string record;
      for (std::size_t i = first; i < std::min(v.size(), first + 8); ++i)
        record += (i > first ? " " : "") + ff::fitting_text(v[i], 7, 3);
      r.push_back(record);
    }
  };
  put_differences(obs);
  put_differences(cal);
  const int R = reflections_in_use(n);
  std::vector<int> codes, ivk;
  std::vector<float> pos;
  for (int j = 1; j <= R; ++j) {
    codes.push_back(tp::IREFS(j, n));
    pos.push_back(tp::REFS(j, 2, n));
    ivk.push_back(tp::IHKL(j, n));
  }
  put("(8i10)", {std::span<const int>(codes)});
  put("(10f8.3)", {std::span<const float>(pos)});
  put("(i8)", {tp::NEXCRG(n)});
  for (int j = 1; j <= tp::NEXCRG(n); ++j) put("(2f8.2)", {tp::ALOW(j, n), tp::AHIGH(j, n)});
  int vectors = 0;
  for (int k = 1; k <= nph; ++k)
    if (phase_in_use(k)) vectors += tp::NVK(k);
  if (vectors > 0)
    for (int k = 1; k <= nph; ++k)
      for (int v = 1; v <= tp::NVK(k); ++v) put("(3f10.5)", {tp::PVK(k, v, 1), tp::PVK(k, v, 2), tp::PVK(k, v, 3)});
  put("(24i3)", {std::span<const int>(ivk)});
  return r;
}

}  // namespace

// Compares pattern n with a simulated measurement on the same points. In order, a1 is the net
// observed, a2 the simulated net observed, a3 the calculated and a4 the calculated with the
// structure factors of m. No resampling is needed, since all four share the abscissae of n.
void anomalous_difference_simpat(int n, int m) {
  const int M = tp::NPTS(n);
  std::vector<float> a1(static_cast<size_t>(std::max(M, 0))), a2(a1.size()), a3(a1.size()), a4;
  float largest = -FLT_MAX;
  for (int i = 1; i <= M; ++i) {
    a1[static_cast<size_t>(i - 1)] = tp::Y(i, n) - fcal1::backa(i, n);
    largest = std::max(largest, a1[static_cast<size_t>(i - 1)]);
  }
  // The largest net observed value becomes 100 (no scaling when it is not
  // positive).
  const float f = largest > 0.0f ? 100.0f / largest : 1.0f;
  // Only a1 and a3 are scaled here; a4 must stay in counts until the random draws are done. A
  // largest value of 5000 gives f = 0.02.
  for (int i = 1; i <= M; ++i) {
    a1[static_cast<size_t>(i - 1)] *= f;
    a3[static_cast<size_t>(i - 1)] = f * tp::YC(i, n);
  }
  transform_pattern(n, m, a4);
  const int seed[1] = {0};
  tessival_util::init_ran(seed);
  for (int i = 1; i <= M; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    const float bg = fcal1::backa(i, n);
    // Counting noise belongs to the total intensity, so the background is added for the draw and
    // removed afterwards. A net 80 on a background of 20 gives a mean of 100; a draw of 108 leaves
    // 88.
    const float mean = a4[k] + bg;
    int counts = 0;
    crystlib::random_gener::random_poisson(mean, counts);
    a2[k] = static_cast<float>(counts) - bg;
  }
  // Scaling comes after the draws because Poisson noise depends on the absolute counts: scaling
  // the mean first would change the relative noise.
  for (size_t k = 0; k < a1.size(); ++k) {
    a4[k] *= f;
    a2[k] *= f;
  }
  const std::string base = rtrim(io::FILENAM) + "_" + std::to_string(n) + std::to_string(m);
  {
    // The inner scope ends the life of this file object before the plot file is opened.
    text_file p(base + ".prf");
    for (const auto& l : simpat_prf_records(n, m, a1, a2, a3, a4)) p.text(l);
    p.commit();
  }
  float mind = FLT_MAX, mindd = FLT_MAX, maxd = -FLT_MAX;
  for (size_t k = 0; k < a1.size(); ++k) {
    const float d = a1[k] - a2[k];
    mind = std::min(mind, d);
    maxd = std::max(maxd, d);
    mindd = std::min(mindd, d - (a3[k] - a4[k]));
  }
  const float o = a1.empty() ? 0.0f : 1.2f * mind;
  std::vector<float> x(a1.size()), dd(a1.size());
  for (size_t k = 0; k < a1.size(); ++k) {
    x[k] = tp::TXV(static_cast<int>(k) + 1, n);
    // Unlike in anomalous_difference_records, the shifted curve is the calculated difference
    // itself, not the residual.
    dd[k] = a3[k] - a4[k] + o;
  }
  const std::string label = rtrim(io::FILEDAT(n)) + " minus " + rtrim(io::FILEDAT(m));
  std::vector<curve> cv = {
      {" Observed: ", " Yobs(res) ", "#              SIZE : 1.5", "#          RGBCOLOR : RGB(  0,  0,255)",
       "#             STYLE : 0", x, a1},
      {" Observed: ", " Ycal(res) ", "#              SIZE : 0.0", "#          RGBCOLOR : RGB(  0,  0,255)",
       "#             STYLE : 1", x, a3},
      {" Observed: ", " Ycal(non-res) ", "#              SIZE : 0.0", "#          RGBCOLOR : RGB(  255,  0,0)",
       "#             STYLE : 1", x, a4},
      {" Calculated: ", "  Ycal(res)-Ycal(non-res)", "#              SIZE : 0.0",
       "#          RGBCOLOR : RGB(  0,  0,  0) ", "#             STYLE : 1", x, dd}};
  text_file g(base + ".tgf");
  // Two legend texts are passed here, so the header gets two main legend lines.
  for (const auto& l : tgf_records({rtrim(tp::TITLE), "Anomalous dispersion patterns for : " + title_part()},
                                   "2Theta (degrees)", tp::THMIN(n), tp::THMAX(n), a1.empty() ? 0.0f : o + mindd,
                                   a1.empty() ? 0.0f : maxd, cv, label, tgf_date_time()))
    g.text(l);
  g.commit();
}

}  // namespace engine::fexpu::anomalous
