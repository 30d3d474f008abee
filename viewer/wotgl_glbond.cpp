#include "viewer/wotgl_glbond.h"

#include <algorithm>
#include <cmath>

#include "viewer/wotgl_metrix.h"

namespace viewer::wotgl_glbond {

namespace mx = viewer::wotgl_metrix;
using crystlib::vec3f;

namespace {

// The bonds of one pair; `same` when A and B are one entry of the atom list,
// so that position p of A is tried against the positions q <= p only.
// Each distance is |cr_orth (a - b - t)| with v = a - b - t formed first, as
// written; the products of the cell matrix with each component of v take only
// three values per axis (t = -1, 0, 1), so they are formed once per (p, q),
// and the square root is taken only near the window.
void pair_bonds(const gl_atom& A, const gl_atom& B, bool same, float dmin, float dmax, const float m[9],
                std::vector<float>& scratch, std::vector<float>& out) {
  const int a = static_cast<int>(A.xf_eq.size()), b = static_cast<int>(B.xf_eq.size());
  const float hi2 = dmax * dmax * 1.0001f + 1e-30f;
  const float lo = std::max(dmin, 0.0f) * 0.9999f, lo2 = lo * lo;
  scratch.resize(static_cast<std::size_t>(b) * 27);
  for (int p = 0; p < a; ++p) {
    const float ax = A.xf_eq[p](1), ay = A.xf_eq[p](2), az = A.xf_eq[p](3);
    const int qn = same ? p + 1 : b;
    // Per q and per value of t on each axis: the three products of that
    // component of v with its column of the matrix.
    for (int q = 0; q < qn; ++q) {
      const vec3f& bq = B.xf_eq[q];
      float* s = &scratch[static_cast<std::size_t>(q) * 27];
      for (int t = 0; t < 3; ++t) {
        const float vx = ax - bq(1) - float(t - 1), vy = ay - bq(2) - float(t - 1), vz = az - bq(3) - float(t - 1);
        s[3 * t] = m[0] * vx, s[3 * t + 1] = m[1] * vx, s[3 * t + 2] = m[2] * vx;
        s[9 + 3 * t] = m[3] * vy, s[9 + 3 * t + 1] = m[4] * vy, s[9 + 3 * t + 2] = m[5] * vy;
        s[18 + 3 * t] = m[6] * vz, s[18 + 3 * t + 1] = m[7] * vz, s[18 + 3 * t + 2] = m[8] * vz;
      }
    }
    for (int tx = 0; tx < 3; ++tx)
      for (int ty = 0; ty < 3; ++ty)
        for (int tz = 0; tz < 3; ++tz)
          for (int q = 0; q < qn; ++q) {
            const float* s = &scratch[static_cast<std::size_t>(q) * 27];
            const float cx = s[3 * tx] + s[9 + 3 * ty] + s[18 + 3 * tz];
            const float cy = s[3 * tx + 1] + s[9 + 3 * ty + 1] + s[18 + 3 * tz + 1];
            const float cz = s[3 * tx + 2] + s[9 + 3 * ty + 2] + s[18 + 3 * tz + 2];
            const float d2 = cx * cx + cy * cy + cz * cz;
            if (d2 > hi2 || d2 < lo2) continue;
            const float d = std::sqrt(d2);
            if (d >= dmin && d <= dmax && d > 0.01f) {
              const vec3f& bq = B.xf_eq[q];
              out.insert(out.end(), {ax, ay, az, bq(1) + float(tx - 1), bq(2) + float(ty - 1), bq(3) + float(tz - 1)});
            }
          }
  }
}

}  // namespace

std::vector<gl_bond> new_gl_bonds(const std::vector<gl_atom>& list1, const std::vector<gl_atom>& list2, float dmin,
                                  float dmax, bool by_symbol, std::optional<std::array<float, 4>> color) {
  std::vector<gl_bond> out;
  if (list1.empty() || list2.empty()) return out;
  const bool same_kind = by_symbol ? list1[0].symbol == list2[0].symbol : list1[0].label == list2[0].label;
  // The cell matrix column by column; without a cell distances are fractional.
  float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (mx::current_cell)
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) m[3 * (j - 1) + i - 1] = mx::current_cell->cr_orth(i, j);
  const std::size_t n1 = list1.size(), n2 = list2.size();
  std::vector<float> scratch;
  out.reserve(same_kind ? n1 * (n1 + 1) / 2 : n1 * n2);
  for (std::size_t i = 0; i < n1; ++i) {
    const std::size_t jn = same_kind ? i + 1 : n2;
    for (std::size_t j = 0; j < jn; ++j) {
      gl_bond& g = out.emplace_back();
      g.color1 = color ? *color : list1[i].color;
      g.color2 = color ? *color : list2[j].color;
      pair_bonds(list1[i], list2[j], same_kind && i == j, dmin, dmax, m, scratch, g.xf);
    }
  }
  return out;
}

}  // namespace viewer::wotgl_glbond
