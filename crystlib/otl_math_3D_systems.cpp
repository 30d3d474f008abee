// Small integer linear systems of module math_3d. Each solver reduces its
// case by hand to smaller ones (zero rows and columns dropped, proportional
// rows merged, one variable eliminated) and maps the pieces back; the integer
// reductions use truncating division, exact for the rotation parts of the
// operators of the standard space-group settings.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "crystlib/otl_math_3D.h"

namespace crystlib::math_3d {

namespace {

void fail(const char* mess) {
  err_math_3d = true;
  err_mess_math_3d = mess;
}

template <int N>
void start(fvec<float, N>& ts, fvec<float, N>& cf, fvec<int, N>& ip) {
  ts = fvec<float, N>::filled(0.0f);
  cf = fvec<float, N>::filled(1.0f);
  ip = fvec<int, N>::filled(0);
  init_err_math3d();
}

// Copies a two-variable sub-result to the variables a < b of the caller,
// renumbering its parameters 1 and 2 into a and b.
template <int N>
void map_back(const fvec<float, 2>& ts2, const fvec<float, 2>& cf2, const fvec<int, 2>& ip2, int a, int b,
              fvec<float, N>& ts, fvec<float, N>& cf, fvec<int, N>& ip) {
  const int var[2] = {a, b};
  for (int k = 1; k <= 2; ++k) {
    ts(var[k - 1]) = ts2(k);
    cf(var[k - 1]) = cf2(k);
    ip(var[k - 1]) = ip2(k) == 0 ? 0 : var[ip2(k) - 1];
  }
}

// A variable fixed at value v.
template <int N>
void fix(int k, float v, fvec<float, N>& ts, fvec<float, N>& cf, fvec<int, N>& ip) {
  ts(k) = v;
  cf(k) = 0.0f;
  ip(k) = 0;
}

// A variable on the line parametrised by x: ts + c x.
void on_x_line(int k, float ts_k, float c, vec3f& ts, vec3f& cf, vec3i& ip) {
  ts(k) = ts_k;
  cf(k) = c;
  ip(k) = 1;
}

// The other two of the variables 1, 2, 3, in increasing order.
void others(int k, int& a, int& b) {
  a = k == 1 ? 2 : 1;
  b = k == 3 ? 2 : 3;
}

}  // namespace

void resolv_sist_1x2(const fvec<int, 2>& w, float t, fvec<float, 2>& ts, fvec<float, 2>& cf, fvec<int, 2>& ip) {
  start(ts, cf, ip);
  if (w(1) == 0 && w(2) == 0) {
    if (std::abs(t) < eps_math_3d) {
      ip = {1, 2};
    } else {
      fail("Inconsistent solution (1x2)");
    }
  } else if (w(1) == 0) {
    fix(2, t / float(w(2)), ts, cf, ip);
    ip(1) = 1;
  } else if (w(2) == 0) {
    fix(1, t / float(w(1)), ts, cf, ip);
    ip(2) = 2;
  } else {
    ip = {1, 1};
    ts(2) = t / float(w(2));
    cf(2) = -float(w(1)) / float(w(2));
  }
}

void resolv_sist_1x3(const fvec<int, 3>& w, float t, fvec<float, 3>& ts, fvec<float, 3>& cf, fvec<int, 3>& ip) {
  start(ts, cf, ip);
  int nzero = 0;
  for (int k = 1; k <= 3; ++k) nzero += w(k) == 0;
  switch (nzero) {
    case 3:
      if (std::abs(t) < eps_math_3d) {
        ip = {1, 2, 3};
      } else {
        fail("Inconsistent solution (1 x 3)");
      }
      break;
    case 2:
      for (int k = 1; k <= 3; ++k) {
        if (w(k) != 0) {
          fix(k, t / float(w(k)), ts, cf, ip);
        } else {
          ip(k) = k;
        }
      }
      break;
    case 1: {
      int k = 1;
      while (w(k) != 0) ++k;
      int a, b;
      others(k, a, b);
      fvec<float, 2> ts2, cf2;
      fvec<int, 2> ip2;
      resolv_sist_1x2(fvec<int, 2>{w(a), w(b)}, t, ts2, cf2, ip2);
      map_back(ts2, cf2, ip2, a, b, ts, cf, ip);
      ip(k) = k;
      break;
    }
    default:
      fail("Inconsistent case ax+by+cz=t (1x3)");
  }
}

void resolv_sist_2x2(const fmat<int, 2, 2>& w, const fvec<float, 2>& t, fvec<float, 2>& ts, fvec<float, 2>& cf,
                     fvec<int, 2>& ip) {
  start(ts, cf, ip);
  const int d = w(1, 1) * w(2, 2) - w(2, 1) * w(1, 2);
  if (d != 0) {
    ts(1) = (t(1) * float(w(2, 2)) - t(2) * float(w(1, 2))) / float(d);
    ts(2) = (t(2) * float(w(1, 1)) - t(1) * float(w(2, 1))) / float(d);
    cf = {0.0f, 0.0f};
    return;
  }
  const bool zero_row[2] = {w(1, 1) == 0 && w(1, 2) == 0, w(2, 1) == 0 && w(2, 2) == 0};
  if (zero_row[0] && zero_row[1]) {
    if (std::abs(t(1)) <= eps_math_3d && std::abs(t(2)) <= eps_math_3d) {
      ip = {1, 2};
    } else {
      fail("Inconsistent solution (2x2)");
    }
    return;
  }
  if (zero_row[0] || zero_row[1]) {
    const int r = zero_row[0] ? 2 : 1;
    resolv_sist_1x2(fvec<int, 2>{w(r, 1), w(r, 2)}, t(r), ts, cf, ip);
    return;
  }
  const bool zero_col[2] = {w(1, 1) == 0 && w(2, 1) == 0, w(1, 2) == 0 && w(2, 2) == 0};
  if (!zero_col[0] && !zero_col[1]) {
    // Proportional rows: the first one stands for both.
    resolv_sist_1x2(fvec<int, 2>{w(1, 1), w(1, 2)}, t(1), ts, cf, ip);
    return;
  }
  const int c = zero_col[0] ? 2 : 1;
  const int o = 3 - c;
  fix(c, w(1, c) != 0 ? t(1) / float(w(1, c)) : t(2) / float(w(2, c)), ts, cf, ip);
  ip(o) = o;
}

void resolv_sist_2x3(const fmat<int, 2, 3>& w, const fvec<float, 2>& t, fvec<float, 3>& ts, fvec<float, 3>& cf,
                     fvec<int, 3>& ip) {
  start(ts, cf, ip);
  int nzc = 0, zc = 0, nzc_col = 0;
  for (int k = 1; k <= 3; ++k) {
    if (w(1, k) == 0 && w(2, k) == 0) {
      ++nzc;
      zc = k;
    } else {
      nzc_col = k;
    }
  }
  if (nzc == 3) {
    if (std::abs(t(1)) <= eps_math_3d && std::abs(t(2)) <= eps_math_3d) {
      ip = {1, 2, 3};
    } else {
      fail("Inconsistent solution in (2x3)");
    }
    return;
  }
  if (nzc == 2) {
    const int c = nzc_col;
    for (int k = 1; k <= 3; ++k) ip(k) = k;
    fix(c, w(1, c) != 0 ? t(1) / float(w(1, c)) : t(2) / float(w(2, c)), ts, cf, ip);
    return;
  }
  if (nzc == 1) {
    int a, b;
    others(zc, a, b);
    fvec<float, 2> ts2, cf2;
    fvec<int, 2> ip2;
    resolv_sist_2x2(fmat<int, 2, 2>::from_rows({w(1, a), w(1, b), w(2, a), w(2, b)}), t, ts2, cf2, ip2);
    map_back(ts2, cf2, ip2, a, b, ts, cf, ip);
    ip(zc) = zc;
    return;
  }

  // No zero column.
  const bool zero_row1 = w(1, 1) == 0 && w(1, 2) == 0 && w(1, 3) == 0;
  const bool zero_row2 = w(2, 1) == 0 && w(2, 2) == 0 && w(2, 3) == 0;
  if (zero_row1 || zero_row2) {
    const int r = w(1, 1) != 0 ? 1 : 2;
    resolv_sist_1x3(fvec<int, 3>{w(r, 1), w(r, 2), w(r, 3)}, t(r), ts, cf, ip);
    return;
  }
  // Rows m1, m2 with right-hand sides t1, t2, row 1 holding at least as many
  // zeros as row 2.
  int m[3][4] = {};  // m[i][k], i = 1, 2; k = 1, 2, 3
  float tt[3] = {};
  int nz[3] = {0, 0, 0};
  for (int i = 1; i <= 2; ++i) {
    tt[i] = t(i);
    for (int k = 1; k <= 3; ++k) {
      m[i][k] = w(i, k);
      nz[i] += m[i][k] == 0;
    }
  }
  if (nz[2] > nz[1]) {
    for (int k = 1; k <= 3; ++k) std::swap(m[1][k], m[2][k]);
    std::swap(tt[1], tt[2]);
    std::swap(nz[1], nz[2]);
  }
  const float t1 = tt[1], t2 = tt[2];
  auto zero_at = [&](int i) {
    for (int k = 1; k <= 3; ++k)
      if (m[i][k] == 0) return k;
    return 0;
  };

  if (nz[1] == 0) {
    // Two full rows: row 1 alone, which the one-equation solver refuses.
    resolv_sist_1x3(fvec<int, 3>{m[1][1], m[1][2], m[1][3]}, t1, ts, cf, ip);
    return;
  }
  fvec<float, 2> ts2, cf2;
  fvec<int, 2> ip2;
  if (nz[1] == 2) {
    int k = 1;
    while (m[1][k] == 0) ++k;
    const float uk = t1 / float(m[1][k]);
    int a, b;
    others(k, a, b);
    resolv_sist_1x2(fvec<int, 2>{m[2][a], m[2][b]}, t2 - float(m[2][k]) * uk, ts2, cf2, ip2);
    map_back(ts2, cf2, ip2, a, b, ts, cf, ip);
    fix(k, uk, ts, cf, ip);
    return;
  }

  const int p = zero_at(1);
  if (nz[2] == 0) {
    // Row 1 links the two variables other than p: eliminate one of them.
    const float m11 = float(m[1][1]), m12 = float(m[1][2]), m13 = float(m[1][3]);
    const float m21 = float(m[2][1]), m22 = float(m[2][2]), m23 = float(m[2][3]);
    if (p == 1) {
      const float T = t2 - t1 * m23 / m13;
      resolv_sist_1x2(fvec<int, 2>{m[2][1], m[2][2] - (m[1][2] * m[2][3]) / m[1][3]}, T, ts2, cf2, ip2);
      map_back(ts2, cf2, ip2, 1, 2, ts, cf, ip);
      if (ip2(1) == 0) {
        // x fixed, y free: z follows y along row 1.
        ts(3) = t1 / m13 - (m12 / m13) * ts(2);
        cf(3) = -(m12 / m13) * cf(2);
        ip(3) = ip(2);
      } else {
        const float D = m22 - m12 * m23 / m13;
        ip = {1, 1, 1};
        ts(1) = 0.0f;
        cf(1) = 1.0f;
        ts(2) = T / D;
        cf(2) = -(m21 / D);
        ts(3) = t1 / m13 - (m12 / m13) * ts(2);
        cf(3) = -(m12 / m13) * cf(2);
      }
    } else if (p == 2) {
      const float T = t2 - t1 * m23 / m13;
      resolv_sist_1x2(fvec<int, 2>{m[2][1] - (m[1][1] * m[2][3]) / m[1][3], m[2][2]}, T, ts2, cf2, ip2);
      map_back(ts2, cf2, ip2, 1, 2, ts, cf, ip);
      if (ip2(1) == 0) {
        fix(3, t1 / m13 - ts(1) * m11 / m13, ts, cf, ip);
      } else {
        ip = {1, 1, 1};
        ts(1) = 0.0f;
        cf(1) = 1.0f;
        ts(2) = T / m22;
        cf(2) = ((m23 * m11) / m13 - m21) / m22;
        ts(3) = t1 / m13;
        cf(3) = -(m11 / m13);
      }
    } else {
      const float T = t2 - t1 * m22 / m12;
      resolv_sist_1x2(fvec<int, 2>{m[2][1] - (m[2][2] * m[1][1]) / m[1][2], m[2][3]}, T, ts2, cf2, ip2);
      map_back(ts2, cf2, ip2, 1, 3, ts, cf, ip);
      if (ip2(1) == 0) {
        fix(2, t1 / m12 - ts(1) * m11 / m12, ts, cf, ip);
      } else {
        ip = {1, 1, 1};
        ts(1) = 0.0f;
        cf(1) = 1.0f;
        ts(2) = t1 / m12;
        cf(2) = -(m11 / m12);
        ts(3) = T / m23;
        cf(3) = ((m22 * m11) / m12 - m21) / m23;
      }
    }
    return;
  }

  // One zero in each row, at p in row 1 and q in row 2; r is shared. Row 1
  // links q and r, row 2 links p and r. Eliminating u(r):
  // (m1q div m1r) u(q) - (m2p div m2r) u(p) = t1/m1r - t2/m2r.
  const int q = zero_at(2);
  const int r = 6 - p - q;
  const int cq = m[1][q] / m[1][r];
  const int cp = -(m[2][p] / m[2][r]);
  const float T = t1 / float(m[1][r]) - t2 / float(m[2][r]);
  const int lo = std::min(p, q), hi = std::max(p, q);
  auto coef = [&](int k) { return k == p ? cp : cq; };
  resolv_sist_1x2(fvec<int, 2>{coef(lo), coef(hi)}, T, ts2, cf2, ip2);
  map_back(ts2, cf2, ip2, lo, hi, ts, cf, ip);
  // Row of a variable k (p in row 2, q in row 1), and u(r) from it.
  auto row_of = [&](int k) { return k == p ? 2 : 1; };
  auto r_from = [&](int k) {
    const int i = row_of(k);
    return tt[i] / float(m[i][r]) - ts(k) * float(m[i][k]) / float(m[i][r]);
  };
  if (ip(lo) == 0) {
    fix(r, r_from(lo), ts, cf, ip);
  } else if (ip(hi) == 0) {
    fix(r, r_from(hi), ts, cf, ip);
  } else {
    // A line, re-expressed with x as its parameter. First the variables that
    // share a row with x alone (the row whose zero is at the third variable),
    // then the remaining one from the reduced equation; where its reduced
    // coefficient is zero (inexact quotients), from its own row, with u(r)
    // already on the line.
    on_x_line(1, 0.0f, 1.0f, ts, cf, ip);
    auto x_row = [&](int k) {
      const int third = 6 - 1 - k;
      return p == third ? 1 : q == third ? 2 : 0;
    };
    for (int k = 2; k <= 3; ++k) {
      const int i = x_row(k);
      if (i != 0) on_x_line(k, tt[i] / float(m[i][k]), -(float(m[i][1]) / float(m[i][k])), ts, cf, ip);
    }
    for (int k = 2; k <= 3; ++k) {
      if (x_row(k) != 0) continue;
      const int c = coef(k), c1 = coef(1);
      if (c != 0) {
        on_x_line(k, T / float(c), -(float(c1) / float(c)), ts, cf, ip);
      } else {
        const int ik = row_of(k);
        const float a = float(m[ik][k]), br = float(m[ik][r]);
        on_x_line(k, tt[ik] / a - (br / a) * ts(r), -(br / a) * cf(r), ts, cf, ip);
      }
    }
  }
}

void resolv_sist_3x3(const mat3i& w, const vec3f& t, vec3f& ts, vec3f& cf, vec3i& ip) {
  start(ts, cf, ip);
  const int d = determ_a_i(w);
  if (d != 0) {
    const mat3f wr = fmat_cast<float>(w);
    for (int k = 1; k <= 3; ++k) {
      mat3f wk = wr;
      for (int i = 1; i <= 3; ++i) wk(i, k) = t(i);
      ts(k) = determ_a_r(wk) / float(d);
    }
    cf = vec3f::filled(0.0f);
    return;
  }
  auto row = [](const mat3i& m, int i) { return fvec<int, 3>{m(i, 1), m(i, 2), m(i, 3)}; };
  auto rows2 = [&](const mat3i& m, int i, int j) {
    return fmat<int, 2, 3>::from_rows({m(i, 1), m(i, 2), m(i, 3), m(j, 1), m(j, 2), m(j, 3)});
  };
  int nzr = 0;
  bool zero_row[4] = {false, false, false, false};
  for (int i = 1; i <= 3; ++i) {
    zero_row[i] = w(i, 1) == 0 && w(i, 2) == 0 && w(i, 3) == 0;
    nzr += zero_row[i];
  }
  if (nzr == 3) {
    if (std::abs(t(1)) < eps_math_3d && std::abs(t(2)) < eps_math_3d && std::abs(t(3)) < eps_math_3d) {
      ip = {1, 2, 3};
    } else {
      fail("Inconsistent system (3 x 3)");
    }
    return;
  }
  if (nzr == 2) {
    int i = 1;
    while (zero_row[i]) ++i;
    resolv_sist_1x3(row(w, i), t(i), ts, cf, ip);
    return;
  }
  if (nzr == 1) {
    int i = 1, j = 2;
    if (zero_row[1]) i = 3;
    if (zero_row[2]) j = 3;
    if (i > j) std::swap(i, j);
    resolv_sist_2x3(rows2(w, i, j), fvec<float, 2>{t(i), t(j)}, ts, cf, ip);
    return;
  }

  // Merge rows that are integer multiples of each other.
  mat3i wm = w;
  vec3f tm = t;
  const int pairs[3][2] = {{1, 2}, {1, 3}, {2, 3}};
  for (const auto& pr : pairs) {
    const int i = pr[0], j = pr[1];
    for (int c = 1; c <= 3; ++c) {
      auto multiple = [&](int f, int from, int to) {  // f * row(from) == row(to)
        if (f == 0) return false;
        for (int k = 1; k <= 3; ++k)
          if (f * wm(from, k) != wm(to, k)) return false;
        return true;
      };
      auto copy_row = [&](int from, int to) {
        for (int k = 1; k <= 3; ++k) wm(to, k) = wm(from, k);
        tm(to) = tm(from);
      };
      if (std::abs(wm(j, c)) < std::abs(wm(i, c))) {
        const int f = wm(j, c) != 0 ? wm(i, c) / wm(j, c) : 0;
        if (multiple(f, j, i)) {
          copy_row(j, i);
          break;
        }
      } else {
        const int f = wm(i, c) != 0 ? wm(j, c) / wm(i, c) : 0;
        if (multiple(f, i, j)) {
          copy_row(i, j);
          break;
        }
      }
    }
  }
  const bool eq12 = row(wm, 1) == row(wm, 2), eq23 = row(wm, 2) == row(wm, 3);
  if (eq12 && eq23) {
    resolv_sist_1x3(row(wm, 1), tm(1), ts, cf, ip);
  } else if (eq12) {
    resolv_sist_2x3(rows2(wm, 2, 3), fvec<float, 2>{tm(2), tm(3)}, ts, cf, ip);
  } else {
    resolv_sist_2x3(rows2(wm, 1, 2), fvec<float, 2>{tm(1), tm(2)}, ts, cf, ip);
  }
}

}  // namespace crystlib::math_3d
