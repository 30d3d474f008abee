// Module geom_calculations: the error state, the coordination record and the
// point lists, the elementary angles and distances, and the rotation matrices
// with their orientation angles.
#include "crystlib/otl_geom_calc.h"

#include <climits>
#include <cmath>
#include <new>

#include "crystlib/ftext.h"
#include "crystlib/otl_math_3D.h"
#include "crystlib/otl_math_gen.h"

namespace crystlib::geom_calculations {

namespace {

constexpr double to_rad = 0.017453292519943295;
constexpr double to_deg = 57.29577951308232;

// Euclidean length, accumulated and rounded in 32 bits.
float norm3(const vec3f& v) { return std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3)); }

// The unit text selects degrees when it is given and begins with D or d.
bool in_degrees(std::optional<std::string_view> unit) {
  // The empty test must stand before front(), which is undefined on an empty text; an empty unit
  // therefore means radians, like an absent one.
  return unit && !unit->empty() && (unit->front() == 'D' || unit->front() == 'd');
}

// Angle in radians: degrees are scaled in double and rounded to 32 bits
// before the sine and cosine are taken.
float radians(float ang, std::optional<std::string_view> unit) {
  return in_degrees(unit) ? static_cast<float>(static_cast<double>(ang) * to_rad) : ang;
}

float to_degrees(float ang) { return static_cast<float>(static_cast<double>(ang) * to_deg); }

// Arc cosine of a cosine that rounding may have pushed out of [-1, 1].
float acos_clamped(float c) { return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))); }

// Angle between u and v from their lengths and scalar product.
float angle_from_products(float nu, float nv, float p) {
  // Testing the lengths before the divisions keeps a zero vector from giving 0/0, a NaN that would
  // travel into the angle.
  if (nu < 1.0E-5f || nv < 1.0E-5f) return 0.0f;
  return math_gen::acosd_sp(p / nu / nv);
}

// Integer components become floats before they are multiplied, so large indices cannot overflow an
// int product.
template <class T>
float angle_uv_plain(std::span<const T> u, std::span<const T> v) {
  // The loop below runs over the size of u and would read past the end of a shorter v.
  if (u.size() != v.size()) return 0.0f;
  float su = 0.0f, sv = 0.0f, p = 0.0f;
  for (std::size_t i = 0; i < u.size(); ++i) {
    const float ui = static_cast<float>(u[i]), vi = static_cast<float>(v[i]);
    su += ui * ui;
    sv += vi * vi;
    p += ui * vi;
  }
  return angle_from_products(std::sqrt(su), std::sqrt(sv), p);
}

// u . (G w), (G w)_i the sum over j of G(i, j) w_j; g addressed from 1.
template <class T, class G>
float metric_product(std::span<const T> u, std::span<const T> w, const G& g) {
  // The extent comes from u alone, so w and g must be at least as large; the callers ensure it
  // through metric_fits or through fixed-size arguments.
  const int n = static_cast<int>(u.size());
  float s = 0.0f;
  for (int i = 1; i <= n; ++i) {
    float gw = 0.0f;
    for (int j = 1; j <= n; ++j) gw += g(i, j) * static_cast<float>(w[j - 1]);
    s += static_cast<float>(u[i - 1]) * gw;
  }
  return s;
}

template <class T, class G>
float angle_uv_metric(std::span<const T> u, std::span<const T> v, const G& g) {
  const float nu = std::sqrt(metric_product(u, u, g));
  const float nv = std::sqrt(metric_product(v, v, g));
  return angle_from_products(nu, nv, metric_product(u, v, g));
}

bool metric_fits(std::size_t nu, std::size_t nv, const farray<float, 2>& g) {
  return nu == nv && g.size(1) == static_cast<int>(nu) && g.size(2) == static_cast<int>(nu);
}

// farray addressed from 1 whatever its lower bounds.
struct from_one {
  // Held by reference, so the adaptor must not outlive the matrix; here it lives only for the call
  // it is passed to. With lower bounds 0, (1, 1) reads g(0, 0).
  const farray<float, 2>& g;
  float operator()(int i, int j) const { return g(g.lbound(1) + i - 1, g.lbound(2) + j - 1); }
};

template <class F>
std::vector<float> map_vector(std::span<const float> x, F f) {
  std::vector<float> r(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) r[i] = f(x[i]);
  return r;
}
// The result keeps the bounds of x, so an array indexed 0..4 gives one indexed 0..4 and callers
// can use the same index for both.
template <class F>
farray<float, 1> map_farray(const farray<float, 1>& x, F f) {
  farray<float, 1> r(fb{x.lbound(1), x.ubound(1)});
  for (int i = x.lbound(1); i <= x.ubound(1); ++i) r(i) = f(x(i));
  return r;
}

}  // namespace

// ---------------------------------------------------------------- error state

void init_err_geom() {
  err_geom = false;
  err_mess_geom.clear();
}

// ---------------------------------------------------------------- angles, norms, distances

float angle_dihedral_uvw(const vec3f& u, const vec3f& v, const vec3f& w) {
  // a and b are the normals of the planes (u, v) and (v, w). Their cross product equals v times
  // the triple product u . (v x w), so s is |v|^2 times that triple product and carries its sign,
  // while the angle between a and b gives the size. For u, v, w along x, y, z: a = z, b = x, s =
  // 1, c = 0, result -90.
  const vec3f a = math_3d::cross_product_sp(u, v);
  const vec3f b = math_3d::cross_product_sp(v, w);
  const float s = dot_product(v, math_3d::cross_product_sp(a, b));
  const float na = norm3(a), nb = norm3(b);
  if (na < 1.0E-5f || nb < 1.0E-5f) return 0.0f;
  const float c = dot_product(a, b) / na / nb;
  const float sigma = s >= 0.0f ? 1.0f : -1.0f;
  return -sigma * math_gen::acosd_sp(c);
}

float angle_dihedral_ijkn(const vec3f& ri, const vec3f& rj, const vec3f& rk, const vec3f& rn) {
  // Each bond vector runs from one atom to the next along the chain; reversing only one of them
  // would change the angle.
  return angle_dihedral_uvw(rj - ri, rk - rj, rn - rk);
}

float angle_modn(float x) {
  constexpr double pi = 3.141592653589793, twopi = 6.283185307179586, sixpi = 18.84955592153876;
  // Three whole turns are added because trunc rounds towards zero and acts as a floor only on
  // non-negative values. For x = 4: t = 22.85, three turns come off, y = 4 exceeds pi and becomes
  // -2.283.
  const double t = static_cast<double>(x) + sixpi;
  double y = t - twopi * std::trunc(t / twopi);
  if (y > pi) y -= twopi;
  return static_cast<float>(y);
}
std::vector<float> angle_modv(std::span<const float> x) { return map_vector(x, angle_modn); }
farray<float, 1> angle_modv(const farray<float, 1>& x) { return map_farray(x, angle_modn); }

float coord_modn(float x) {
  // The shift by 10 makes trunc act as a floor for slightly negative coordinates: -0.25 gives
  // 9.75, then 0.75. The sum is rounded to 32 bits, so -1.0E-8 becomes exactly 10 and gives 0, not
  // a value just below 1.
  const float t = x + 10.0f;
  return t - std::trunc(t);
}
std::vector<float> coord_modv(std::span<const float> x) { return map_vector(x, coord_modn); }
farray<float, 1> coord_modv(const farray<float, 1>& x) { return map_farray(x, coord_modn); }

float angle_uvi(std::span<const int> u, std::span<const int> v) { return angle_uv_plain(u, v); }
float angle_uvr(std::span<const float> u, std::span<const float> v) { return angle_uv_plain(u, v); }
float angle_uvi(std::span<const int> u, std::span<const int> v, const farray<float, 2>& g) {
  if (!metric_fits(u.size(), v.size(), g)) return 0.0f;
  return angle_uv_metric(u, v, from_one{g});
}
float angle_uvr(std::span<const float> u, std::span<const float> v, const farray<float, 2>& g) {
  // The sizes are checked before metric_product addresses g; the overloads with vec3f and mat3f
  // have fixed sizes and go without the check.
  if (!metric_fits(u.size(), v.size(), g)) return 0.0f;
  return angle_uv_metric(u, v, from_one{g});
}
float angle_uvi(const vec3i& u, const vec3i& v, const mat3f& g) { return angle_uv_metric(u.span(), v.span(), g); }
float angle_uvr(const vec3f& u, const vec3f& v, const mat3f& g) { return angle_uv_metric(u.span(), v.span(), g); }

float distance_fr(const vec3f& x0, const vec3f& x1, const Cell_Type& cell) {
  return norm3(matmul(cell.Cr_Orth_cel, x1 - x0));
}

float distance_sc(const vec3f& u, const vec3f& v, std::optional<std::string_view> kind) {
  const char k = (kind && !kind->empty()) ? kind->front() : 'C';
  if (k == 'C' || k == 'c') return norm3(v - u);
  // Both points are turned Cartesian before subtracting, as differences of angles are not lengths.
  // Points (2, 90, 0) and (2, 90, 90) become (2, 0, 0) and (0, 2, 0), a distance of 2.828.
  if (k == 'S' || k == 's') {
    auto cart = [](const vec3f& p) {
      const float st = math_gen::sind_sp(p(2)), ct = math_gen::cosd_sp(p(2));
      return vec3f{p(1) * math_gen::cosd_sp(p(3)) * st, p(1) * math_gen::sind_sp(p(3)) * st, p(1) * ct};
    };
    return norm3(cart(v) - cart(u));
  }
  set_err_geom(" => Unknown kind of coordinates in Distance_SC: " + std::string(1, k));
  return 0.0f;
}

// ---------------------------------------------------------------- rotations

mat3f matrix_rx(float ang, std::optional<std::string_view> unit) {
  const float a = radians(ang, unit), c = std::cos(a), s = std::sin(a);
  return mat3f::from_rows({1.0f, 0.0f, 0.0f, 0.0f, c, -s, 0.0f, s, c});
}
mat3f matrix_ry(float ang, std::optional<std::string_view> unit) {
  const float a = radians(ang, unit), c = std::cos(a), s = std::sin(a);
  return mat3f::from_rows({c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c});
}
// The three matrices turn column vectors counter-clockwise about their axis: Rz(90 degrees) takes
// x to y, Rx takes y to z and Ry takes z to x, hence the opposite place of the minus sign in Ry.
mat3f matrix_rz(float ang, std::optional<std::string_view> unit) {
  const float a = radians(ang, unit), c = std::cos(a), s = std::sin(a);
  return mat3f::from_rows({c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f});
}

// The product is written out element by element. get_phithechi reads the angles back from the
// third column and third row, so a change of sign or order here must be made there too.
mat3f matrix_phithechi(float phi, float theta, float chi, std::optional<std::string_view> unit) {
  const float p = radians(phi, unit), t = radians(theta, unit), h = radians(chi, unit);
  const float cp = std::cos(p), sp = std::sin(p), ct = std::cos(t), st = std::sin(t);
  const float cc = std::cos(h), sc = std::sin(h);
  return mat3f::from_rows({cp * ct * cc - sp * sc, -cp * ct * sc - sp * cc, cp * st,
                           sp * ct * cc + cp * sc, -sp * ct * sc + cp * cc, sp * st,
                           -st * cc, st * sc, ct});
}

void get_phithechi(const mat3f& m, float& phi, float& theta, float& chi, std::optional<std::string_view> unit) {
  const mat3f r = matmul(transpose(m), m) - mat3f::identity();
  float sum = 0.0f;
  for (float e : r.a) sum += std::fabs(e);
  if (sum > 5.0E-5f) {
    set_err_geom(" Error in Get_PhiTheChi ... the input matrix is not orthogonal!");
    return;
  }
  float p, t, c;
  // Near theta = 0 or pi the sine of theta vanishes, and with it the four elements the general
  // branch passes to atan2; phi is then fixed at 0.
  if (std::fabs(1.0f - m(3, 3)) < 1.0E-5f) {
    p = 0.0f;
    t = 0.0f;
    c = acos_clamped(m(1, 1));
  } else if (std::fabs(m(3, 3) + 1.0f) < 1.0E-5f) {
    p = 0.0f;
    t = 3.1415927f;
    c = acos_clamped(-m(1, 1));
  } else {
    // Theta lies strictly between 0 and pi here, so its sine is positive and cancels in both atan2
    // calls without changing the quadrant. For phi = 30 and theta = 60 degrees, m(1,3) = 0.75 and
    // m(2,3) = 0.433, which gives 30 degrees back.
    t = acos_clamped(m(3, 3));
    p = std::atan2(m(2, 3), m(1, 3));
    c = std::atan2(m(3, 2), -m(3, 1));
  }
  if (in_degrees(unit)) {
    p = to_degrees(p);
    t = to_degrees(t);
    c = to_degrees(c);
  }
  phi = p;
  theta = t;
  chi = c;
}

void get_euler_from_fract(const vec3f& r1, const vec3f& r2, const vec3f& r3, const mat3f& cr_orth, float& phi,
                          float& theta, float& chi, mat3f* eum, std::optional<std::string_view> unit) {
  // Three points that coincide or lie on one line define no frame: that is
  // an error, not a matrix of NaN.
  auto degenerate = [&]() {
    set_err_geom(" => The three points of Get_Euler_From_Fract define no frame");
    phi = theta = chi = 0.0f;
    if (eum) *eum = mat3f{};
  };
  vec3f e1 = matmul(cr_orth, r1 - r3);
  vec3f u = matmul(cr_orth, r2 - r3);
  const float n1 = norm3(e1), nu = norm3(u);
  // The negated comparisons also catch a NaN length, which a plain "less than" test would let
  // through.
  if (!(n1 > 1.0E-6f) || !(nu > 1.0E-6f)) return degenerate();
  e1 = e1 / n1;
  u = u / nu;
  vec3f e3 = math_3d::cross_product_sp(e1, u);
  // Both vectors have unit length by now, so n3 is the sine of the angle between them and the
  // limit does not depend on the size of the molecule.
  const float n3 = norm3(e3);
  if (!(n3 > 1.0E-6f)) return degenerate();
  e3 = e3 / n3;
  // e3 and e1 are perpendicular unit vectors, so e2 needs no normalising.
  const vec3f e2 = math_3d::cross_product_sp(e3, e1);
  mat3f em;
  for (int i = 1; i <= 3; ++i) {
    // The order (y, z, x) is a cyclic one and keeps the determinant at +1. With x as third column,
    // theta and phi are the polar angles of the molecular x axis. For a Cartesian frame with r3 at
    // the origin, r1 = (1,0,0) and r2 = (1,1,0), this gives phi 0, theta 90, chi 90 degrees.
    em(i, 1) = e2(i);
    em(i, 2) = e3(i);
    em(i, 3) = e1(i);
  }
  if (eum) *eum = em;
  get_phithechi(em, phi, theta, chi, unit);
}

// ---------------------------------------------------------------- records: life cycle

int coordination_capacity(int n, int m, float dmax) {
  // The limits are tested in double, before any int arithmetic that could overflow; the negated
  // test also refuses a NaN dmax. For n = 10, m = 24, dmax = 4 the cube is 1000 against 240, so
  // the capacity is 1000; dmax = 600 gives 3.4E9 and -1.
  const double cube = std::pow(2.5 * static_cast<double>(dmax), 3);
  const double nm = static_cast<double>(n) * static_cast<double>(m);
  if (!(cube < 2147483648.0) || nm > static_cast<double>(INT_MAX)) return -1;
  // (2.5 dmax)^3 in 32 bits, as the record's capacity rule states.
  const float c = 2.5f * dmax;
  return std::max(n * m, static_cast<int>(c * c * c));
}

void allocate_coordination_type(int n, int m, float dmax, int& capacity) {
  // The old record goes first, so a refused request leaves no stale neighbours, and this call is
  // also what clears Failed.
  deallocate_coordination_type();
  capacity = 0;
  const int maxc = coordination_capacity(n, m, dmax);
  if (maxc < 0) {
    set_err_geom(" => Distance limit too large for the coordination record");
    return;
  }
  const int na = std::max(n, 0);
  try {
    coord_info.Coord_Num.allocate(na);
    coord_info.N_Cooatm.allocate(na, maxc);
    coord_info.N_Sym.allocate(na, maxc);
    coord_info.Dist.allocate(na, maxc);
    coord_info.S_Dist.allocate(na, maxc);
    coord_info.Tr_coo.allocate(3, na, maxc);
  } catch (const std::bad_alloc&) {
    // Some of the six arrays may already exist when memory runs out; releasing all of them keeps
    // the record from being half made.
    deallocate_coordination_type();
    set_err_geom(" => Not enough memory for the coordination record");
    return;
  }
  // The counts are set only once all the arrays exist, so they never announce room that is not
  // there.
  coord_info.Natoms = n;
  coord_info.Max_Coor = maxc;
  capacity = maxc;
}

void deallocate_coordination_type() {
  coord_info.Coord_Num.deallocate();
  coord_info.N_Cooatm.deallocate();
  coord_info.N_Sym.deallocate();
  coord_info.Dist.deallocate();
  coord_info.S_Dist.deallocate();
  coord_info.Tr_coo.deallocate();
  coord_info.Natoms = 0;
  coord_info.Max_Coor = 0;
  coord_info.Failed = false;
}

void allocate_point_list(int n, labelled_points_type& pl, int& ier) {
  ier = 0;
  if (n <= 0) {
    ier = 1;
    return;
  }
  // Arrays are made in a new list first, so a failure leaves the list as it was.
  labelled_points_type np;
  try {
    // An array with enough room keeps its extent, so a list made for 50 points still has room for
    // 50 after a request for 20; each array is judged on its own.
    np.nam = (pl.nam.allocated() && pl.nam.size() >= n) ? pl.nam : farray<std::string, 1>(n);
    np.p = (pl.p.allocated() && pl.p.size() >= n) ? pl.p : farray<int, 1>(n);
    np.x = (pl.x.allocated() && pl.x.size(2) >= n && pl.x.size(1) == 3) ? pl.x : farray<float, 2>(3, n);
  } catch (const std::bad_alloc&) {
    ier = 1;
    return;
  }
  // The fills also wipe what a reused array carried over from the previous points.
  np.nam.fill(std::string());
  np.p.fill(0);
  np.x.fill(0.0f);
  np.npts = 0;
  pl = std::move(np);
}

void deallocate_point_list(labelled_points_type& pl) {
  pl.nam.deallocate();
  pl.p.deallocate();
  pl.x.deallocate();
}

}  // namespace crystlib::geom_calculations
