#include "viewer/wotgl_glbond.h"

#include "crystlib/otl_string_util_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "viewer/wotgl_metrix.h"

namespace viewer::wotgl_glbond {

namespace mx = viewer::wotgl_metrix;
using crystlib::vec3f;

namespace {

constexpr int block = 4;  // positions per step of the distance loop; the arrays are padded to a multiple

// The positions of the second list, contiguous by coordinate (first atom
// first, each atom's positions in order), with the atom each belongs to.
struct positions {
  std::vector<float> x, y, z;
  std::vector<int> atom, first;  // first[j]: index of atom j's first position; first[n] the count
};

positions gather(const std::vector<gl_atom>& list) {
  positions P;
  for (std::size_t j = 0; j < list.size(); ++j) {
    P.first.push_back(static_cast<int>(P.x.size()));
    for (const vec3f& v : list[j].xf_eq) {
      P.x.push_back(v(1));
      P.y.push_back(v(2));
      P.z.push_back(v(3));
      P.atom.push_back(static_cast<int>(j));
    }
  }
  P.first.push_back(static_cast<int>(P.x.size()));
  // Padding far away, never within a window.
  const std::size_t padded = (P.x.size() + block - 1) / block * block;
  P.x.resize(padded, 1e6f);
  P.y.resize(padded, 1e6f);
  P.z.resize(padded, 1e6f);
  return P;
}

// Squared distances from one position (ax, ay, az) to the positions
// [0, n) of P moved by the translation t, into d2, a block of positions at
// a time. Each is |cr_orth v|^2 with v = a - b - t formed first and the
// matrix product taken column by column, as a single distance is. Returns
// whether any lies in [lo2, hi2].
bool squared_distances(float ax, float ay, float az, const positions& P, int n, float tx, float ty, float tz,
                       const float m[9], float lo2, float hi2, float* d2) {
  // One block of positions per vector operation (GCC's vector extension:
  // the lanes follow IEEE arithmetic as the scalar expressions do).
  using vf = float __attribute__((vector_size(4 * block)));
  using vi = int __attribute__((vector_size(4 * block)));
  const vf m0 = vf{} + m[0], m1 = vf{} + m[1], m2 = vf{} + m[2], m3 = vf{} + m[3], m4 = vf{} + m[4],
           m5 = vf{} + m[5], m6 = vf{} + m[6], m7 = vf{} + m[7], m8 = vf{} + m[8];
  const vf vax = vf{} + ax, vay = vf{} + ay, vaz = vf{} + az, vtx = vf{} + tx, vty = vf{} + ty, vtz = vf{} + tz;
  const vf vlo = vf{} + lo2, vhi = vf{} + hi2;
  vi any{};
  for (int q = 0; q < n; q += block) {
    vf bx, by, bz;
    std::memcpy(&bx, P.x.data() + q, sizeof bx);
    std::memcpy(&by, P.y.data() + q, sizeof by);
    std::memcpy(&bz, P.z.data() + q, sizeof bz);
    const vf vx = vax - bx - vtx, vy = vay - by - vty, vz = vaz - bz - vtz;
    const vf cx = m0 * vx + m3 * vy + m6 * vz;
    const vf cy = m1 * vx + m4 * vy + m7 * vz;
    const vf cz = m2 * vx + m5 * vy + m8 * vz;
    const vf r = cx * cx + cy * cy + cz * cz;
    std::memcpy(d2 + q, &r, sizeof r);
    any |= (r <= vhi) & (r >= vlo);
  }
  for (int k = 0; k < block; ++k)
    if (any[k]) return true;
  return false;
}

// The positions of P in a grid of bins over the cell, each bin at least as
// wide as a bond of the window can reach on its axis, so that the bonds of a
// position lie in the bins around it. Usable when every position lies in the
// cell [0, 1) and the reach is less than half the cell on each axis.
struct grid {
  int n[3] = {1, 1, 1};
  double reach[3] = {0, 0, 0};
  std::vector<int> start;  // bin b holds index[start[b] .. start[b + 1])
  std::vector<int> index;  // positions in increasing order within each bin
  bool usable = false;

  int bin(int a, float u) const { return std::clamp(static_cast<int>(std::floor(u * n[a])), 0, n[a] - 1); }

  grid(const positions& P, int count, const float m[9], float dmax) {
    // |v_a| <= |row a of the inverse matrix| |M v|: the reach of dmax on each axis.
    const double a = m[0], b = m[3], c = m[6], d = m[1], e = m[4], f = m[7], g = m[2], h = m[5], k = m[8];
    const double det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    if (!(std::fabs(det) > 0) || !(dmax >= 0)) return;
    const double inv[3][3] = {{(e * k - f * h) / det, (c * h - b * k) / det, (b * f - c * e) / det},
                              {(f * g - d * k) / det, (a * k - c * g) / det, (c * d - a * f) / det},
                              {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}};
    for (int ax = 0; ax < 3; ++ax) {
      const double row = std::sqrt(inv[ax][0] * inv[ax][0] + inv[ax][1] * inv[ax][1] + inv[ax][2] * inv[ax][2]);
      reach[ax] = dmax * row * 1.001 + 1e-5;
      if (!(reach[ax] < 0.5)) return;
      n[ax] = std::clamp(static_cast<int>(1.0 / reach[ax]), 1, 64);
    }
    for (int q = 0; q < count; ++q)
      if (!(P.x[q] >= 0.0f && P.x[q] < 1.0f && P.y[q] >= 0.0f && P.y[q] < 1.0f && P.z[q] >= 0.0f && P.z[q] < 1.0f))
        return;
    const int bins = n[0] * n[1] * n[2];
    std::vector<int> of(static_cast<std::size_t>(count));
    start.assign(static_cast<std::size_t>(bins) + 1, 0);
    for (int q = 0; q < count; ++q) {
      of[q] = (bin(0, P.x[q]) * n[1] + bin(1, P.y[q])) * n[2] + bin(2, P.z[q]);
      ++start[static_cast<std::size_t>(of[q]) + 1];
    }
    for (int b2 = 0; b2 < bins; ++b2) start[b2 + 1] += start[b2];
    index.resize(static_cast<std::size_t>(count));
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int q = 0; q < count; ++q) index[static_cast<std::size_t>(fill[of[q]]++)] = q;
    usable = true;
  }

  // The bins on axis a that hold the points within reach of u (the reach
  // carries a margin well above the rounding of u and of the bin bounds);
  // false when no point of the cell is within reach.
  bool range(int a, double u, int& lo, int& hi) const {
    if (u + reach[a] < 0.0 || u - reach[a] >= 1.0) return false;
    lo = std::max(0, static_cast<int>(std::floor((u - reach[a]) * n[a])));
    hi = std::min(n[a] - 1, static_cast<int>(std::floor((u + reach[a]) * n[a])));
    return true;
  }
};

struct hit {
  int t, q;
};

}  // namespace

// For each atom i of the first list and each of its positions p, the
// distances to every candidate position of the second list at each of the 27
// translations (tx outermost): the candidates are the positions of the atoms
// j that pair with i (j <= i for one kind), and of atom i itself only those
// q <= p. A bond found for atom j goes to the record of the pair (i, j), so
// each record keeps the order p, t, q.
std::vector<gl_bond> new_gl_bonds(const std::vector<gl_atom>& list1, const std::vector<gl_atom>& list2, float dmin,
                                  float dmax, bool by_symbol, std::optional<std::array<float, 4>> color) {
  std::vector<gl_bond> out;
  if (list1.empty() || list2.empty()) return out;
  const bool same_kind = by_symbol ? crystlib::string_utilities::u_case(list1[0].symbol) ==
                                          crystlib::string_utilities::u_case(list2[0].symbol)
                                    : list1[0].label == list2[0].label;
  // The cell matrix column by column; without a cell distances are fractional.
  float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (mx::current_cell)
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) m[3 * (j - 1) + i - 1] = mx::current_cell->cr_orth(i, j);
  const std::size_t n1 = list1.size(), n2 = list2.size();
  out.resize(same_kind ? n1 * (n1 + 1) / 2 : n1 * n2);
  for (std::size_t i = 0; i < n1; ++i) {
    const std::size_t jn = same_kind ? i + 1 : n2;
    const std::size_t base = same_kind ? i * (i + 1) / 2 : i * n2;
    for (std::size_t j = 0; j < jn; ++j) {
      out[base + j].color1 = color ? *color : list1[i].color;
      out[base + j].color2 = color ? *color : list2[j].color;
    }
  }
  const positions P = gather(list2);
  // Squares of the window, a little wide, pick the few distances whose root is compared exactly.
  const float hi2 = dmax * dmax * 1.0001f + 1e-30f;
  const float lo = std::max(dmin, 0.0f) * 0.9999f, lo2 = lo * lo;
  std::vector<float> d2(P.x.size());
  // Where the window reaches only a part of the cell, the candidates of each
  // position are taken from the bins around it, each distance computed as
  // the loop below computes it; the bonds of one position are then put in
  // the order of that loop (translation, then position).
  const grid G(P, P.first[n2], m, dmax);
  std::vector<hit> hits;
  for (std::size_t i = 0; i < n1; ++i) {
    const gl_atom& A = list1[i];
    const std::size_t base = same_kind ? i * (i + 1) / 2 : i * n2;
    for (std::size_t p = 0; p < A.xf_eq.size(); ++p) {
      const float ax = A.xf_eq[p](1), ay = A.xf_eq[p](2), az = A.xf_eq[p](3);
      const int n = same_kind ? P.first[i] + static_cast<int>(p) + 1 : P.first[n2];
      if (G.usable) {
        hits.clear();
        for (int tx = -1; tx <= 1; ++tx)
          for (int ty = -1; ty <= 1; ++ty)
            for (int tz = -1; tz <= 1; ++tz) {
              int lo[3], hi[3];
              if (!G.range(0, double(ax) - tx, lo[0], hi[0]) || !G.range(1, double(ay) - ty, lo[1], hi[1]) ||
                  !G.range(2, double(az) - tz, lo[2], hi[2]))
                continue;
              const int t = (tx + 1) * 9 + (ty + 1) * 3 + (tz + 1);
              for (int bx = lo[0]; bx <= hi[0]; ++bx)
                for (int by = lo[1]; by <= hi[1]; ++by)
                  for (int bz = lo[2]; bz <= hi[2]; ++bz) {
                    const int b = (bx * G.n[1] + by) * G.n[2] + bz;
                    for (int e = G.start[b]; e < G.start[b + 1]; ++e) {
                      const int q = G.index[e];
                      if (q >= n) continue;
                      const float vx = ax - P.x[q] - float(tx), vy = ay - P.y[q] - float(ty),
                                  vz = az - P.z[q] - float(tz);
                      const float cx = m[0] * vx + m[3] * vy + m[6] * vz;
                      const float cy = m[1] * vx + m[4] * vy + m[7] * vz;
                      const float cz = m[2] * vx + m[5] * vy + m[8] * vz;
                      const float r2 = cx * cx + cy * cy + cz * cz;
                      if (r2 > hi2 || r2 < lo2) continue;
                      const float d = std::sqrt(r2);
                      if (d >= dmin && d <= dmax && d > 0.01f) hits.push_back({t, q});
                    }
                  }
            }
        std::sort(hits.begin(), hits.end(), [](const hit& u, const hit& v) { return u.t != v.t ? u.t < v.t : u.q < v.q; });
        for (const hit& h : hits) {
          const int q = h.q;
          const float tx = float(h.t / 9 - 1), ty = float(h.t / 3 % 3 - 1), tz = float(h.t % 3 - 1);
          auto& xf = out[base + static_cast<std::size_t>(P.atom[q])].xf;
          xf.insert(xf.end(), {ax, ay, az, P.x[q] + tx, P.y[q] + ty, P.z[q] + tz});
        }
        continue;
      }
      for (int tx = -1; tx <= 1; ++tx)
        for (int ty = -1; ty <= 1; ++ty)
          for (int tz = -1; tz <= 1; ++tz) {
            if (!squared_distances(ax, ay, az, P, n, float(tx), float(ty), float(tz), m, lo2, hi2, d2.data()))
              continue;
            for (int q = 0; q < n; ++q) {
              if (d2[q] > hi2 || d2[q] < lo2) continue;
              const float d = std::sqrt(d2[q]);
              if (d >= dmin && d <= dmax && d > 0.01f)
                out[base + static_cast<std::size_t>(P.atom[q])].xf.insert(
                    out[base + static_cast<std::size_t>(P.atom[q])].xf.end(),
                    {ax, ay, az, P.x[q] + float(tx), P.y[q] + float(ty), P.z[q] + float(tz)});
            }
          }
    }
  }
  return out;
}

}  // namespace viewer::wotgl_glbond
