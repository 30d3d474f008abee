#include "viewer/wotgl_glbond.h"

#include <cmath>

#include "viewer/wotgl_metrix.h"

namespace viewer::wotgl_glbond {

namespace mx = viewer::wotgl_metrix;
using crystlib::vec3f;

namespace {

// The bonds of one pair; `same` when A and B are one entry of the atom list,
// so that position p of A is tried against the positions q <= p only.
void pair_bonds(const gl_atom& A, const gl_atom& B, bool same, float dmin, float dmax, const float m[9],
                std::vector<float>& out) {
  const int a = static_cast<int>(A.xf_eq.size()), b = static_cast<int>(B.xf_eq.size());
  for (int p = 0; p < a; ++p) {
    const float ax = A.xf_eq[p](1), ay = A.xf_eq[p](2), az = A.xf_eq[p](3);
    for (int tx = -1; tx <= 1; ++tx)
      for (int ty = -1; ty <= 1; ++ty)
        for (int tz = -1; tz <= 1; ++tz) {
          const int qn = same ? p + 1 : b;
          for (int q = 0; q < qn; ++q) {
            const vec3f& bq = B.xf_eq[q];
            const float vx = ax - bq(1) - tx, vy = ay - bq(2) - ty, vz = az - bq(3) - tz;
            const float cx = m[0] * vx + m[3] * vy + m[6] * vz;
            const float cy = m[1] * vx + m[4] * vy + m[7] * vz;
            const float cz = m[2] * vx + m[5] * vy + m[8] * vz;
            const float d = std::sqrt(cx * cx + cy * cy + cz * cz);
            if (d >= dmin && d <= dmax && d > 0.01f) {
              out.insert(out.end(), {ax, ay, az, bq(1) + tx, bq(2) + ty, bq(3) + tz});
            }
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
  out.reserve(same_kind ? n1 * (n1 + 1) / 2 : n1 * n2);
  for (std::size_t i = 0; i < n1; ++i) {
    const std::size_t jn = same_kind ? i + 1 : n2;
    for (std::size_t j = 0; j < jn; ++j) {
      gl_bond& g = out.emplace_back();
      g.color1 = color ? *color : list1[i].color;
      g.color2 = color ? *color : list2[j].color;
      pair_bonds(list1[i], list2[j], same_kind && i == j, dmin, dmax, m, g.xf);
    }
  }
  return out;
}

}  // namespace viewer::wotgl_glbond
