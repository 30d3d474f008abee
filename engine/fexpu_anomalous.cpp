// Anomalous difference patterns of a resonant pattern against its
// reference.
#include "engine/fexpu_anomalous.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fexpu.h"

namespace engine::fexpu::anomalous {

namespace tp = tessival_params;
namespace io = tessival_inout;
namespace ff = crystlib::fortran_format;
using crystlib::rtrim;

bool linear_interpol(int n, std::span<const float> x, std::span<float> y, float x0, float step, int m) {
  if (n < 0 || static_cast<size_t>(n) > x.size() || static_cast<size_t>(n) > y.size() || m < 0 ||
      static_cast<size_t>(m) > y.size())
    return false;
  for (int k = 1; k < n; ++k)
    if (!(x[static_cast<size_t>(k - 1)] <= x[static_cast<size_t>(k)])) return false;
  std::vector<float> w(static_cast<size_t>(std::max(m, n)), 0.0f);
  int j = 1;
  for (int i = 1; i <= m; ++i) {
    const double xi = static_cast<double>(x0) + static_cast<double>(i - 1) * step;
    bool found = false;
    for (int k = j; k <= n - 1 && !found; ++k) {
      const double a = x[static_cast<size_t>(k - 1)], b = x[static_cast<size_t>(k)];
      if (a <= xi && xi <= b) {
        const double ya = y[static_cast<size_t>(k - 1)], yb = y[static_cast<size_t>(k)];
        // Two equal abscissae bracketing the point: the value at the first.
        w[static_cast<size_t>(i - 1)] = static_cast<float>(b > a ? ya + (xi - a) * (yb - ya) / (b - a) : ya);
        j = k;
        found = true;
      }
    }
    if (!found) j = n;
  }
  std::fill(y.begin(), y.end(), 0.0f);
  std::copy(w.begin(), w.begin() + m, y.begin());
  return true;
}

std::string tgf_date_time() {
  std::string d, t;
  tessival_util::fecha(d, t);
  d = crystlib::pad(d, 8);
  t = crystlib::pad(t, 10);
  return d.substr(6, 2) + "-" + d.substr(4, 2) + "-" + d.substr(0, 4) + "  at " + t.substr(0, 2) + ":" +
         t.substr(2, 2) + ":" + t.substr(4, 2);
}

namespace {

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
    for (auto& s : ff::write_records(fmt, items)) r.push_back(std::move(s));
  };
  r.emplace_back("");
  r.emplace_back("# .TGF (Tarquil Graphics file) created by Tessival:");
  r.push_back("# " + date_time);
  r.emplace_back("#");
  r.emplace_back("# X SPACE:           1  0");
  for (const auto& l : legends) r.push_back("# MAIN LEGEND TEXT:  " + l);
  r.push_back("# X LEGEND TEXT   : " + xlegend);
  r.emplace_back("# Y LEGEND TEXT   : Dif-Intensity (a.u.)");
  put("(a,4f14.6,2i4)", {"# XMIN XMAX: ", x1, x2, x1, x2, 1, 1});
  put("(a,4f14.6,2i4)", {"# YMIN YMAX: ", ylo, yhi, ylo, yhi, 1, 1});
  for (const char* l :
       {"# X AND Y GRADUATIONS:   6  8  5  5", "# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name):   1  1  1  1",
        "# GRID (X and Y):            0  0", "# FRAME FEATURES:           0.70    3    3    1    4    3",
        "# DRAW ERROR BARRS       :  N", "# MAIN TITLE COLOR       :  RGB(  0,  0,  0)",
        "# X LEGEND COLOR         :  RGB(  0,  0,  0)", "# Y LEGEND COLOR         :  RGB(  0,  0,  0)",
        "# X GRADUATIONS COLOR    :  RGB(  0,  0,  0)", "# Y GRADUATIONS COLOR    :  RGB(  0,  0,  0)",
        "# BACKGROUND SCREEN COLOR:  RGB(240,202,166)", "# BACKGROUND TEXT COLOR  :  RGB(255,  0,  0)",
        "# BACKGROUND PLOT COLOR  :  RGB(255,255,255)", "# PLOT FRAME COLOR       :  RGB(  0,  0,  0)"})
    r.emplace_back(l);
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
    for (size_t j = 0; j < c.v.size(); ++j) put("(f10.6,f14.6)", {c.x[j], c.v[j]});
  }
  r.emplace_back("# END OF FILE ");
  return r;
}

}  // namespace

std::vector<std::string> anomalous_difference_records(int n, int m, const std::string& date_time) {
  const int nn = tp::NPTS(n), nm = tp::NPTS(m);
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
      const double th = (static_cast<double>(tp::TXV(i, p)) - tp::GLB(1, p)) * 0.5 * 3.14159265358979323846 / 180.0;
      const double u = std::sin(th), w = std::cos(th);
      const double cos2 = 1.0 - 2.0 * u * u;
      const double L = 0.5 * (1.0 - P + P * cos2 * cos2) / (u * u * w);
      const size_t k = static_cast<size_t>(i - 1);
      s[q][k] = static_cast<float>(2.0 * u / tp::LAMDA(1, p));
      y[q][k] = static_cast<float>((tp::Y(i, p) - fcal1::backa(i, p)) / L);
      c[q][k] = static_cast<float>(tp::YC(i, p) / L);
      S[q] += c[q][k];
    }
  }
  // The resonant pattern on the scale of the reference (no scaling when it
  // has no calculated intensity).
  const double R = S[0] != 0.0 ? S[1] / S[0] : 1.0;
  for (int i = 0; i < nn; ++i) {
    y[0][static_cast<size_t>(i)] = static_cast<float>(y[0][static_cast<size_t>(i)] * R);
    c[0][static_cast<size_t>(i)] = static_cast<float>(c[0][static_cast<size_t>(i)] * R);
  }
  const float xmin = std::max(nn > 0 ? s[0][0] : 0.0f, nm > 0 ? s[1][0] : 0.0f);
  const float xmax = std::min(nn > 0 ? s[0][static_cast<size_t>(nn - 1)] : 0.0f,
                              nm > 0 ? s[1][static_cast<size_t>(nm - 1)] : 0.0f);
  const float h = N > 1 ? (xmax - xmin) / static_cast<float>(N - 1) : 0.0f;
  const bool ok = linear_interpol(nn, s[0], y[0], xmin, h, N) && linear_interpol(nm, s[1], y[1], xmin, h, N) &&
                  linear_interpol(nn, s[0], c[0], xmin, h, N) && linear_interpol(nm, s[1], c[1], xmin, h, N);
  if (!ok) return {};
  std::vector<float> grid(static_cast<size_t>(N)), dy(static_cast<size_t>(N)), dc(static_cast<size_t>(N)),
      dd(static_cast<size_t>(N));
  float mindy = FLT_MAX, mindd = FLT_MAX, maxdy = -FLT_MAX;
  for (int j = 0; j < N; ++j) {
    const size_t k = static_cast<size_t>(j);
    grid[k] = static_cast<float>(static_cast<double>(xmin) + static_cast<double>(j) * h);
    dy[k] = y[0][k] - y[1][k];
    dc[k] = c[0][k] - c[1][k];
    mindy = std::min(mindy, dy[k]);
    maxdy = std::max(maxdy, dy[k]);
    mindd = std::min(mindd, dy[k] - dc[k]);
  }
  const float o = N > 0 ? 1.2f * mindy : 0.0f;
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
  if (r.empty()) {
    io::stop_cond(" => The anomalous difference pattern of pattern " + std::to_string(n) +
                      " is not written: the 2theta values of a pattern do not ascend",
                  0);
    return;
  }
  text_file f(rtrim(io::FILENAM) + "_" + std::to_string(n) + std::to_string(m) + ".tgf");
  for (const auto& l : r) f.text(l);
  f.commit();
}

}  // namespace engine::fexpu::anomalous
