// Module maps_calculations: statistics, peak search and resampling of a
// density map over the unit cell.
#include "crystlib/otl_maps_calculations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/otl_geom_calc.h"

namespace crystlib::maps_calculations {

namespace cs = crystlib::crystallographic_symmetry;

namespace {

void set_error(const std::string& text) {
  err_maps = true;
  err_mess_maps = text.substr(0, Len_Err_Mess_Maps);
}

// A coordinate brought into [0, 1) as c + 10 minus the integer part of c + 10;
// far outside the cell the reduction is completed by a whole period.
float into_cell(float c) {
  float r = c + 10.0f - aint(c + 10.0f);
  if (r < 0.0f || r >= 1.0f) {
    r = c - std::floor(c);
    if (r >= 1.0f) r = 0.0f;
  }
  return r;
}

// Periodic index 1..n of any integer index.
int wrap(int i, int n) { return modulo(i - 1, n) + 1; }

}  // namespace

// ---------------------------------------------------------------- statistics

void statistic_map(const farray<float, 3>& Rho, float& max, float& min, float& average, float& sigma) {
  init_err_maps();
  const std::size_t n = static_cast<std::size_t>(std::max(Rho.size(1), 0)) * std::max(Rho.size(2), 0) *
                        static_cast<std::size_t>(std::max(Rho.size(3), 0));
  if (n == 0) {
    set_error("Any dimension on Rho is zero");
    return;
  }
  float mx = -std::numeric_limits<float>::max();
  float mn = std::numeric_limits<float>::max();
  double sum = 0.0, sum2 = 0.0;
  const float* p = Rho.data();
  for (std::size_t i = 0; i < n; ++i) {
    const float v = p[i];
    mx = v > mx ? v : mx;
    mn = v < mn ? v : mn;
    sum += v;
    sum2 += static_cast<double>(v) * v;
  }
  const double avg = sum / static_cast<double>(n);
  const double var = sum2 / static_cast<double>(n) - avg * avg;
  max = mx;
  min = mn;
  average = static_cast<float>(avg);
  sigma = var > 0.0001 ? static_cast<float>(std::sqrt(var)) : 0.0f;
}

// ---------------------------------------------------------------- peaks

vec3f peak_position(const farray<int, 3>& Nr3D, int i, int j, int k) {
  const int nx = Nr3D.size(1), ny = Nr3D.size(2), nz = Nr3D.size(3);
  // Logarithm of the value at offset (dx, dy, dz), values below 1 as 1.
  auto L = [&](int dx, int dy, int dz) {
    const int v = Nr3D(wrap(i + dx, nx), wrap(j + dy, ny), wrap(k + dz, nz));
    return std::log(static_cast<float>(std::max(v, 1)));
  };
  const float L0 = L(0, 0, 0);
  // Values on the 18 face and edge neighbours, indexed by (dx+1, dy+1, dz+1).
  float v[3][3][3] = {};
  for (int dz = -1; dz <= 1; ++dz)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nzero = (dx == 0) + (dy == 0) + (dz == 0);
        if (nzero >= 1 && !(dx == 0 && dy == 0 && dz == 0)) v[dx + 1][dy + 1][dz + 1] = L(dx, dy, dz);
      }
  auto at = [&](int a, int b, int c) { return v[a + 1][b + 1][c + 1]; };
  // Gradient and curvature along one axis: the offsets along it are the
  // first argument of get (the axis permuted into first place).
  auto grad = [&](auto get) {
    float plus = 0.0f, minus = 0.0f;
    for (int e : {-1, 0, 1})
      for (int f : {-1, 0, 1}) {
        if (e != 0 && f != 0) continue;
        plus += get(1, e, f);
        minus += get(-1, e, f);
      }
    return (plus - minus) / 10.0f;
  };
  auto curv = [&](auto get) {
    const float face_pm = get(1, 0, 0) + get(-1, 0, 0);
    const float edge_pm = get(1, 1, 0) + get(1, -1, 0) + get(1, 0, 1) + get(1, 0, -1) + get(-1, 1, 0) +
                          get(-1, -1, 0) + get(-1, 0, 1) + get(-1, 0, -1);
    const float face_0 = get(0, 1, 0) + get(0, -1, 0) + get(0, 0, 1) + get(0, 0, -1);
    const float edge_0 = get(0, 1, 1) + get(0, 1, -1) + get(0, -1, 1) + get(0, -1, -1);
    return (-10.0f * L0 + face_pm + 5.0f * edge_pm - 6.0f * face_0 - 2.0f * edge_0) / 21.0f;
  };
  auto gx_get = [&](int a, int b, int c) { return at(a, b, c); };
  auto gy_get = [&](int a, int b, int c) { return at(c, a, b); };
  auto gz_get = [&](int a, int b, int c) { return at(b, c, a); };
  const double gx = grad(gx_get), gy = grad(gy_get), gz = grad(gz_get);
  const double hxx = curv(gx_get), hyy = curv(gy_get), hzz = curv(gz_get);
  const double hxy = (at(1, 1, 0) + at(-1, -1, 0) - at(1, -1, 0) - at(-1, 1, 0)) / 4.0f;
  const double hxz = (at(1, 0, 1) + at(-1, 0, -1) - at(1, 0, -1) - at(-1, 0, 1)) / 4.0f;
  const double hyz = (at(0, 1, 1) + at(0, -1, -1) - at(0, 1, -1) - at(0, -1, 1)) / 4.0f;
  // H d = -g by Cramer's rule.
  const double det = hxx * (hyy * hzz - hyz * hyz) - hxy * (hxy * hzz - hyz * hxz) + hxz * (hxy * hyz - hyy * hxz);
  double d[3] = {0.0, 0.0, 0.0};
  if (det != 0.0) {
    const double bx = -gx, by = -gy, bz = -gz;
    d[0] = (bx * (hyy * hzz - hyz * hyz) - hxy * (by * hzz - hyz * bz) + hxz * (by * hyz - hyy * bz)) / det;
    d[1] = (hxx * (by * hzz - hyz * bz) - bx * (hxy * hzz - hyz * hxz) + hxz * (hxy * bz - by * hxz)) / det;
    d[2] = (hxx * (hyy * bz - by * hyz) - hxy * (hxy * bz - by * hxz) + bx * (hxy * hyz - hyy * hxz)) / det;
    for (double c : d) {
      if (!std::isfinite(c) || std::fabs(c) > 1.0) {
        d[0] = d[1] = d[2] = 0.0;
        break;
      }
    }
  }
  const int idx[3] = {i, j, k};
  const int ext[3] = {nx, ny, nz};
  vec3f pos;
  for (int a = 0; a < 3; ++a) {
    float c = static_cast<float>((idx[a] - 1 + d[a]) / ext[a]);
    c = into_cell(c);
    if (std::fabs(c) <= 0.001f) c = 0.0f;
    if (std::fabs(1.0f - c) <= 0.001f) c = 0.0f;
    pos(a + 1) = c;
  }
  return pos;
}

namespace {

vec3f reduced_image(const cs::seitz_op_type& op, const vec3f& x) {
  vec3f y = cs::applyso(op, x);
  for (int a = 1; a <= 3; ++a) y(a) = into_cell(y(a));
  return y;
}

}  // namespace

// The images of the stored peaks, formed once as each peak is stored, and a
// lower bound of the Cartesian length of a fractional step that passes over
// the pairs that are clearly apart without changing any decision.
struct stored_images {
  std::vector<vec3f> images;  // Multip images of peak n at (n-1)*Multip
  double inv_frobenius = 0;   // 1 / |Cr_Orth_cel^-1|_F; 0: no bound, every pair measured
};

namespace {

// |M e| >= |e| / |M^-1|_F for the orthogonalisation matrix M of the cell,
// formed in double from M itself; a singular, non-finite or very ill-conditioned
// M gives no bound.
double length_bound(const crystal_types::Cell_Type& Cell) {
  double m[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = Cell.Cr_Orth_cel(i + 1, j + 1);
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1], c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2],
               c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  if (!std::isfinite(det) || det == 0.0) return 0.0;
  const double c10 = m[0][2] * m[2][1] - m[0][1] * m[2][2], c11 = m[0][0] * m[2][2] - m[0][2] * m[2][0],
               c12 = m[0][1] * m[2][0] - m[0][0] * m[2][1];
  const double c20 = m[0][1] * m[1][2] - m[0][2] * m[1][1], c21 = m[0][2] * m[1][0] - m[0][0] * m[1][2],
               c22 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  const double f2 = (c00 * c00 + c01 * c01 + c02 * c02 + c10 * c10 + c11 * c11 + c12 * c12 + c20 * c20 +
                     c21 * c21 + c22 * c22) /
                    (det * det);
  if (!std::isfinite(f2) || !(f2 > 0.0)) return 0.0;
  // The float distance errs by about 1e-7 of |M| |e|; with a condition
  // number below 1000 that stays far inside the 1 % margin of the bound.
  double n2 = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) n2 += m[i][j] * m[i][j];
  if (!(std::sqrt(n2 * f2) < 1000.0)) return 0.0;
  return 1.0 / std::sqrt(f2);
}

// std::round of a float, inline: halves away from zero, the sign of a zero
// result that of x; beyond 2^23 (already whole), infinities and NaN by
// std::round itself.
inline float round_half_away(float x) {
  if (!(std::fabs(x) < 8388608.0f)) return std::round(x);
  float t = static_cast<float>(static_cast<int>(x));  // toward zero
  const float f = x - t;                               // exact
  if (f >= 0.5f)
    t += 1.0f;
  else if (f <= -0.5f)
    t -= 1.0f;
  return std::copysign(t, x);
}

void store_images(const vec3f& x, const cs::group_symmetry_type& Spg, stored_images& st) {
  for (int m = 1; m <= Spg.Multip; ++m) st.images.push_back(reduced_image(Spg.SymOp(m), x));
}

void peak_list_with(const fvec<float, 4>& Pto, const cs::group_symmetry_type& Spg,
                    const crystal_types::Cell_Type& Cell, int& npk, farray<float, 2>& peaks, stored_images& st) {
  const vec3f x{Pto(1), Pto(2), Pto(3)};
  vec3f rep = x;
  bool found = false;
  for (int m = 1; m <= Spg.Multip && !found; ++m) {
    rep = reduced_image(Spg.SymOp(m), x);
    found = true;
    for (int a = 1; a <= 3; ++a)
      if (!(rep(a) >= Spg.R_Asym_Unit(a, 1) && rep(a) <= Spg.R_Asym_Unit(a, 2) + 0.002f)) found = false;
  }
  // Passed over when the bound of the distance is beyond 0.25 by far more
  // than the rounding of the distance itself.
  const double far2 = st.inv_frobenius > 0.0 ? (0.2525 / st.inv_frobenius) * (0.2525 / st.inv_frobenius) : -1.0;
  const std::size_t total = static_cast<std::size_t>(std::max(npk, 0)) * static_cast<std::size_t>(Spg.Multip);
  for (std::size_t t = 0; t < total; ++t) {
    const vec3f& img = st.images[t];
    vec3f d, y;
    if (far2 >= 0.0) {
      // Axis by axis, leaving as soon as the step so far is too long.
      double e2 = 0;
      bool apart = false;
      for (int a = 1; a <= 3 && !apart; ++a) {
        d(a) = img(a) - rep(a);
        // Points that differ by a lattice translation are one point.
        d(a) -= round_half_away(d(a));
        y(a) = rep(a) + d(a);
        const double e = y(a) - rep(a);
        e2 += e * e;
        apart = e2 > far2;
      }
      if (apart) continue;
    } else {
      d = img - rep;
      for (int a = 1; a <= 3; ++a) d(a) -= round_half_away(d(a));
      y = rep + d;
    }
    if (geom_calculations::distance_fr(rep, y, Cell) <= 0.25f) return;
  }
  ++npk;
  for (int a = 1; a <= 3; ++a) peaks(a, npk) = rep(a);
  peaks(4, npk) = Pto(4);
  store_images(rep, Spg, st);
}

}  // namespace

void peak_list(const fvec<float, 4>& Pto, const cs::group_symmetry_type& Spg, const crystal_types::Cell_Type& Cell,
               int& npk, farray<float, 2>& peaks) {
  stored_images st;
  st.inv_frobenius = length_bound(Cell);
  for (int n = 1; n <= npk; ++n) store_images(vec3f{peaks(1, n), peaks(2, n), peaks(3, n)}, Spg, st);
  peak_list_with(Pto, Spg, Cell, npk, peaks, st);
}

void search_peaks(const farray<float, 3>& Rho, const cs::group_symmetry_type& Spg, const crystal_types::Cell_Type& Cell,
                  int& npeaks, farray<float, 2>& peaks, std::optional<bool> absolute) {
  init_err_maps();
  peaks.fill(0.0f);
  if (npeaks < 1) {
    set_error("search_peaks: the number of peaks wanted (npeaks) must be at least 1");
    return;
  }
  if (Spg.Multip < 1) {
    set_error("search_peaks: the space group (Spg) has no operators");
    return;
  }
  if (peaks.size(1) < 4 || peaks.size(2) < npeaks) {
    set_error("search_peaks: the peak array (peaks) needs 4 rows and npeaks columns");
    return;
  }
  const int nx = std::max(Rho.size(1), 0), ny = std::max(Rho.size(2), 0), nz = std::max(Rho.size(3), 0);
  const int wanted = npeaks;
  int count = 0;
  const std::size_t n = static_cast<std::size_t>(nx) * ny * static_cast<std::size_t>(nz);
  float rmax = -std::numeric_limits<float>::max(), rmin = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < n; ++i) {
    rmax = std::max(rmax, Rho.data()[i]);
    rmin = std::min(rmin, Rho.data()[i]);
  }
  const float top = n == 0 ? 0.0f : std::max(rmax, std::fabs(rmin));
  if (!(top > 0.0f) || !std::isfinite(top)) {
    npeaks = 0;
    return;
  }
  const float scale = 1000.0f / top;
  farray<int, 3> Nr3D;
  try {
    Nr3D.allocate(nx, ny, nz);
  } catch (const std::bad_alloc&) {
    set_error("Problems allocating memory for Nr3D");
    return;
  }
  const bool absv = absolute.value_or(false);
  for (std::size_t i = 0; i < n; ++i) {
    const float p = Rho.data()[i] * scale;
    const int v = nint(p);
    Nr3D.data()[i] = absv ? std::abs(v) : v;
  }

  // The search box of the asymmetric unit along one axis.
  auto box = [](float lo, float hi, int np, int& first, int& last) {
    first = nint(lo * static_cast<float>(np)) + (lo >= 0.0f ? 1 : 0);
    last = std::min(nint(hi * static_cast<float>(np)) + 1, np);
  };
  int i0, i1, j0, j1, k0, k1;
  box(Spg.R_Asym_Unit(1, 1), Spg.R_Asym_Unit(1, 2), nx, i0, i1);
  box(Spg.R_Asym_Unit(2, 1), Spg.R_Asym_Unit(2, 2), ny, j0, j1);
  box(Spg.R_Asym_Unit(3, 1), Spg.R_Asym_Unit(3, 2), nz, k0, k1);

  // One scan collects every maximum with a positive scaled value; each is
  // first offered in the band of 10 units just below its value, the highest
  // band first and in scan order within a band (later offers of a maximum
  // repeat a stored or refused point and change nothing).
  struct candidate {
    int band, i, j, k;
  };
  std::vector<candidate> cands;
  for (int kb = k0; kb <= k1; ++kb) {
    const int k = wrap(kb, nz), km = wrap(k - 1, nz), kp = wrap(k + 1, nz);
    for (int jb = j0; jb <= j1; ++jb) {
      const int j = wrap(jb, ny), jm = wrap(j - 1, ny), jp = wrap(j + 1, ny);
      for (int ib = i0; ib <= i1; ++ib) {
        const int i = wrap(ib, nx);
        const int v = Nr3D(i, j, k);
        if (v <= 0) continue;
        const int im = wrap(i - 1, nx), ip = wrap(i + 1, nx);
        // Strictly above the neighbours that come first in storage order,
        // at least equal to the later ones.
        if (!(v > Nr3D(im, j, k) && v > Nr3D(im, jm, k) && v > Nr3D(i, jm, k) && v > Nr3D(ip, jm, k) &&
              v > Nr3D(i, j, km) && v > Nr3D(im, j, km) && v > Nr3D(ip, j, km) && v > Nr3D(i, jm, km) &&
              v > Nr3D(i, jp, km)))
          continue;
        if (!(v >= Nr3D(ip, j, k) && v >= Nr3D(im, jp, k) && v >= Nr3D(i, jp, k) && v >= Nr3D(ip, jp, k) &&
              v >= Nr3D(i, j, kp) && v >= Nr3D(im, j, kp) && v >= Nr3D(ip, j, kp) && v >= Nr3D(i, jm, kp) &&
              v >= Nr3D(i, jp, kp)))
          continue;
        cands.push_back({(std::min(v, 1001) - 1) / 10, i, j, k});
      }
    }
  }
  std::stable_sort(cands.begin(), cands.end(), [](const candidate& a, const candidate& b) { return a.band > b.band; });
  stored_images st;
  st.inv_frobenius = length_bound(Cell);
  for (const candidate& c : cands) {
    const vec3f pos = peak_position(Nr3D, c.i, c.j, c.k);
    const fvec<float, 4> pto{pos(1), pos(2), pos(3), Rho(c.i, c.j, c.k)};
    peak_list_with(pto, Spg, Cell, count, peaks, st);
    if (count == wanted) break;
  }
  npeaks = count;
}

// ---------------------------------------------------------------- resampling

namespace {

// Cell index m+1 of coordinate x along an axis of n points: the first m with
// |x - m/n| <= 0.0001 or m/n < x <= (m+1)/n; n+1 when none qualifies.
int cell_of(float x, int n) {
  const float fn = static_cast<float>(n);
  int m = static_cast<int>(std::floor(x * fn)) - 1 - static_cast<int>(std::ceil(0.0001f * fn));
  m = std::max(m, 0);
  for (; m < n; ++m) {
    const float x1 = static_cast<float>(m) / fn, x2 = static_cast<float>(m + 1) / fn;
    if (std::fabs(x - x1) <= 0.0001f || (x1 < x && x <= x2)) return m + 1;
  }
  return n + 1;
}

}  // namespace

void load_extendedmap(const farray<float, 3>& Rho, const vec3i& ngrid, const fvec<float, 6>& limits,
                      farray<float, 3>& Extmap) {
  const int nx = ngrid(1), ny = ngrid(2), nz = ngrid(3);
  if (nx < 1 || ny < 1 || nz < 1) return;
  if (Rho.size(1) < nx || Rho.size(2) < ny || Rho.size(3) < nz) return;
  if (Extmap.size(1) < nx + 1 || Extmap.size(2) < ny + 1 || Extmap.size(3) < nz + 1) return;
  const float xmin = limits(1), xmax = limits(2), ymin = limits(3), ymax = limits(4), zmin = limits(5),
              zmax = limits(6);
  const float sx = std::fabs(xmax - xmin) / static_cast<float>(nx);
  const float sy = std::fabs(ymax - ymin) / static_cast<float>(ny);
  const float sz = std::fabs(zmax - zmin) / static_cast<float>(nz);
  auto near = [](float a, float b) { return std::fabs(a - b) <= 0.0001f; };
  if (near(xmin, 0.0f) && near(xmax, 1.0f) && near(ymin, 0.0f) && near(ymax, 1.0f) && near(zmin, 0.0f) &&
      near(zmax, 1.0f)) {
    for (int k = 1; k <= nz + 1; ++k)
      for (int j = 1; j <= ny + 1; ++j)
        for (int i = 1; i <= nx + 1; ++i)
          Extmap(i, j, k) = Rho(i <= nx ? i : 1, j <= ny ? j : 1, k <= nz ? k : 1);
    return;
  }
  // Coordinate into [0, 1] by one period, completed for points further out.
  auto reduce = [](float c) {
    if (std::fabs(c) <= 0.0001f) return 0.0f;
    if (std::fabs(c - 1.0f) <= 0.0001f) return 1.0f;
    if (c < 0.0f) c += 1.0f;
    if (c > 1.0f) c -= 1.0f;
    if (c < 0.0f || c > 1.0f) c -= std::floor(c);
    return c;
  };
  // Lower and upper corner and the fraction along one axis.
  struct axis {
    int lo, hi;
    float t;
  };
  auto locate = [](float c, int n) {
    const int a = cell_of(c, n);
    axis r;
    r.lo = a % (n + 1);
    if (r.lo == 0) r.lo = 1;
    r.hi = (a + 1) % (n + 1);
    if (r.hi == 0) r.hi = 1;
    r.t = (c - static_cast<float>(r.lo - 1) / static_cast<float>(n)) * static_cast<float>(n);
    if (std::fabs(r.t) <= 0.0001f) r.t = 0.0f;
    return r;
  };
  for (int k = 1; k <= nz + 1; ++k) {
    const axis az = locate(reduce(zmin + static_cast<float>(k - 1) * sz), nz);
    for (int j = 1; j <= ny + 1; ++j) {
      const axis ay = locate(reduce(ymin + static_cast<float>(j - 1) * sy), ny);
      for (int i = 1; i <= nx + 1; ++i) {
        const axis ax = locate(reduce(xmin + static_cast<float>(i - 1) * sx), nx);
        const float tx = ax.t, ty = ay.t, tz = az.t;
        Extmap(i, j, k) = Rho(ax.lo, ay.lo, az.lo) * (1 - tx) * (1 - ty) * (1 - tz) +
                          Rho(ax.hi, ay.lo, az.lo) * tx * (1 - ty) * (1 - tz) +
                          Rho(ax.lo, ay.hi, az.lo) * (1 - tx) * ty * (1 - tz) +
                          Rho(ax.hi, ay.hi, az.lo) * tx * ty * (1 - tz) +
                          Rho(ax.lo, ay.lo, az.hi) * (1 - tx) * (1 - ty) * tz +
                          Rho(ax.hi, ay.lo, az.hi) * tx * (1 - ty) * tz +
                          Rho(ax.lo, ay.hi, az.hi) * (1 - tx) * ty * tz + Rho(ax.hi, ay.hi, az.hi) * tx * ty * tz;
      }
    }
  }
}

void load_section(const farray<float, 3>& Rho, const vec3i& ngrid, int imap, int nlayer, const fvec<float, 4>& limits,
                  const fvec<int, 2>& np, farray<float, 2>& section) {
  section.fill(0.0f);
  const int nx = ngrid(1), ny = ngrid(2), nz = ngrid(3);
  if (imap < 1 || imap > 3 || nlayer < 0 || np(1) < 2 || np(2) < 2) return;
  if (nx < 1 || ny < 1 || nz < 1) return;
  if (Rho.size(1) < nx || Rho.size(2) < ny || Rho.size(3) < nz) return;
  if (section.size(1) < np(1) || section.size(2) < np(2)) return;
  const int nu = imap == 1 ? nx : imap == 2 ? ny : nz;
  const int nv = imap == 1 ? ny : imap == 2 ? nz : nx;
  const int npp = imap == 1 ? nz : imap == 2 ? nx : ny;
  int p = nlayer % (npp + 1);
  if (p == 0) p = 1;
  const float umin = limits(1), vmin = limits(2), umax = limits(3), vmax = limits(4);
  const float su = (umax - umin) / static_cast<float>(np(1) - 1);
  const float sv = (vmax - vmin) / static_cast<float>(np(2) - 1);
  auto value = [&](int a, int b) {
    switch (imap) {
      case 1: return Rho(a, b, p);
      case 2: return Rho(p, a, b);
      default: return Rho(b, p, a);
    }
  };
  // The cell of a coordinate along an axis of n points: lower and upper
  // index and the fraction within it. A coordinate that rounding places above
  // the last cell falls in the last cell.
  struct cellpos {
    int lo, hi;
    float t;
  };
  auto locate = [](float c, int n) {
    const float step = 1.0f / static_cast<float>(n);
    int a = cell_of(c, n);
    if (a > n) a = n;
    // Bounds as the section's own 4-byte values.
    const float x1 = static_cast<float>(a - 1) * step;
    const float x2 = x1 + step;
    cellpos r;
    r.lo = a;
    r.hi = a + 1 == n + 1 ? 1 : a + 1;
    r.t = (c - x1) / (x2 - x1);
    return r;
  };
  for (int i = 1; i <= np(1); ++i) {
    const cellpos cu = locate(into_cell(umin + static_cast<float>(i - 1) * su), nu);
    for (int j = 1; j <= np(2); ++j) {
      const cellpos cv = locate(into_cell(vmin + static_cast<float>(j - 1) * sv), nv);
      const float w1 = value(cu.lo, cv.lo), w2 = value(cu.hi, cv.lo), w3 = value(cu.lo, cv.hi),
                  w4 = value(cu.hi, cv.hi);
      const float t = cu.t, s = cv.t;
      section(i, j) = w1 + (w2 - w1) * t + (w3 - w1) * s + (w1 - w2 - w3 + w4) * t * s;
    }
  }
}

}  // namespace crystlib::maps_calculations
