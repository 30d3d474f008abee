// Module rigid_body: structure factors of rigid-body phases (strmod with the
// derivatives of F2, strmod_nd without) and the TLS and orientation
// derivative helpers.
//
// Placement convention, shared with the set-up: an atom of a group sits at
// x = H X + o (H = HCART, the Cartesian-to-fractional matrix, X its Cartesian
// offset, o the group origin). The fractional gradient g of F2 is therefore
// H^T g in Cartesian terms, and the TLS exponent of an operator's indices h'
// is 2 pi^2 q^T U q with q = H^T h', i.e. 2 pi^2 h'^T (H U H^T) h'.
//
// TLS: U = T + A L A^T + A S + S^T A^T with A v = v x r, r the atom's position
// from the group's centre (its origin when no centre of mass is asked for);
// the trace of S is held at zero through S22 = -S11 - S33.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_math_3D_vec.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fstrfac.h"
#include "engine/zvrgb_internal.h"

namespace engine::rigid_body {

namespace {

namespace ff = crystlib::fortran_format;
using crystlib::math_3d::cross_product;
using crystlib::dot_product;
using crystlib::matmul;
using crystlib::transpose;

constexpr double pi = 3.14159265358979323846;
constexpr double twopi = 2.0 * pi;
constexpr double pi2 = pi * pi;

// What the structure factors need of every atom of a rigid-body phase in the
// current cycle, formed once after the set-up.
struct atom_info {
  int g = 0;        // group of the atom (0 a free atom)
  int gT = 0;       // TLS group whose tensors apply (0 none)
  float mass = 0;   // mass counted in the centre of mass of its group, 0 when none
  int cm = 0;       // group whose centre of mass the atom enters
  vec3f X{};        // internal Cartesian vector of a group atom
  vec3f r{};        // position from the TLS origin (Cartesian)
  mat3f ustar{};    // H U H^T of a TLS atom
  float D[6][3] = {};  // derivatives of its offset (get_der_rbg)
};
// Atoms 0..max_atoms; an entry is built when first reached, so that a run
// without rigid bodies takes no memory for it.
crystlib::farray<atom_info, 1> info(crystlib::fb{0, max_atoms});
// Per group: L and S as matrices, the atoms of the group, the first atom.
std::vector<mat3f> Lmat(group_slots + 1), Smat(group_slots + 1);
std::vector<std::vector<int>> members(group_slots + 1);
std::vector<int> first_atom(group_slots + 1);
// Per Z-matrix atom and internal coordinate: the derivatives of the internal
// Cartesian vectors of every atom of its molecule (index of the molecule's
// atom), from the Z-matrix build.
struct zmat_derivs {
  int i0 = 0, n = 0;
  std::vector<vec3f> d;  // (n atoms) x 3 coordinates x (n atoms)
  std::size_t index(int k, int c, int b) const { return static_cast<std::size_t>(((k - 1) * 3 + (c - 1)) * n + (b - 1)); }
  vec3f& at(int k, int c, int b) { return d[index(k, c, b)]; }
  const vec3f& at(int k, int c, int b) const { return d[index(k, c, b)]; }
};
std::vector<zmat_derivs> zder;

// Per-call sums of one atom over the operators.
struct atom_sums {
  double A, B;
  double sa[9], sb[9];
  double ta[21], tb[21];
  double ra[3], rb[3];
  double w, w2, w0, w02;
};
std::vector<atom_sums> ws;
// Cartesian gradients of F2 per atom of the run: through the phases of the
// structure factor (ep) and through the TLS positions (er).
std::vector<vec3f> ep(static_cast<std::size_t>(max_atoms) + 1), er(static_cast<std::size_t>(max_atoms) + 1);
// Per phase: the last set-up was the full one.
std::vector<bool> set_up_in_full(tp::NPHT + 1);
// Angle gradients a satellite passes to its reference group.
std::vector<double> extra_th(group_slots + 1), extra_ph(group_slots + 1);

mat3f sym_matrix(const crystlib::farray<float, 2>& v, int g, float f = 1.0f) {
  mat3f m;
  m(1, 1) = f * v(1, g), m(2, 2) = f * v(2, g), m(3, 3) = f * v(3, g);
  m(1, 2) = m(2, 1) = f * v(4, g);
  m(1, 3) = m(3, 1) = f * v(5, g);
  m(2, 3) = m(3, 2) = f * v(6, g);
  return m;
}

mat3f s_matrix(int g) {
  mat3f s;
  s(1, 1) = tls_s(1, g), s(2, 2) = tls_s(2, g), s(3, 3) = tls_s(3, g);
  s(1, 2) = tls_s(4, g), s(1, 3) = tls_s(5, g), s(2, 3) = tls_s(6, g);
  s(2, 1) = tls_s(7, g), s(3, 1) = tls_s(8, g), s(3, 2) = tls_s(9, g);
  return s;
}

// A with A v = v x r.
mat3f a_matrix(const vec3f& r) {
  return mat3f::from_rows({0.0f, r(3), -r(2), -r(3), 0.0f, r(1), r(2), -r(1), 0.0f});
}

// The Z-matrix build's derivatives of the molecules of phase ph by central
// differences of the build itself (distances 1.0E-3 A, angles 1.0E-3 rad).
void zmatrix_derivatives(int ph) {
  zder.clear();
  int g0 = 0, m0 = 0;
  detail::groups_before(ph, g0, m0);
  const float step[4] = {0.0f, 1.0e-3f, static_cast<float>(1.0e-3 * 180.0 / pi), static_cast<float>(1.0e-3 * 180.0 / pi)};
  for (int m = m0 + 1; m <= nmol_ph(ph); ++m) {
    zmat_derivs z;
    z.i0 = iatmol(m);
    z.n = natmol(m);
    z.d.assign(static_cast<std::size_t>(9 * z.n * z.n), vec3f{});
    for (int k = 2; k <= z.n; ++k)
      for (int c = 1; c <= 3; ++c) {
        if (tp::LP(z.i0 + k - 1, 8 + c) == 0) continue;
        molecule p = mol_rgb(m), q = mol_rgb(m);
        p.I_coor(c, k) += step[c];
        q.I_coor(c, k) -= step[c];
        zmatrix_to_cartesian(p);
        zmatrix_to_cartesian(q);
        if (Err_Rgb) continue;
        // Turned into the crystal's Cartesian frame by the group's matrix.
        int g = 0;
        for (int gg = g0 + 1; gg <= ngr_ph(ph); ++gg)
          if (first_atom[static_cast<std::size_t>(gg)] == z.i0) g = gg;
        for (int b = 1; b <= z.n; ++b) {
          vec3f v;
          for (int j = 1; j <= 3; ++j) v(j) = (p.I_coor(j, b) - q.I_coor(j, b)) / 2.0e-3f;
          z.at(k, c, b) = g > 0 ? matmul(rmat(g), v) : v;
        }
      }
    zder.push_back(std::move(z));
  }
}

// The per-cycle tables of the atoms of phase ph after its set-up.
void prepare(int ph, int natom, int nprev, bool full) {
  const mat3f H = tp::phase_orth_cr(ph);
  int g0 = 0, m0 = 0;
  detail::groups_before(ph, g0, m0);
  for (int g = g0 + 1; g <= ngr_ph(ph); ++g) {
    members[static_cast<std::size_t>(g)].clear();
    Lmat[static_cast<std::size_t>(g)] = sym_matrix(tls_l, g);
    Smat[static_cast<std::size_t>(g)] = s_matrix(g);
  }
  int g = g0;
  for (int a = nprev + 1; a <= nprev + natom; ++a) {
    atom_info& in = info(a);
    in = atom_info{};
    if (num_at(a) == 1) first_atom[static_cast<std::size_t>(++g)] = a;
    if (num_at(a) == 0 || g == g0) continue;
    in.g = g;
    members[static_cast<std::size_t>(g)].push_back(a);
    crystlib::math_3d::get_cart_from_spher_sp(xsph(a, 1), xsph(a, 2), xsph(a, 3), in.X);
    if (!full) continue;
    get_der_rbg(g, a, in.D);
    const int k = std::abs(ip6(g));
    const int h = k == 2 ? iref(g) : g;
    if (h >= 1 && ipg(h) == 1) {
      std::string sym = tp::NTYP(a).substr(0, 2);
      int ierr = 0;
      get_atomic_mass(sym, in.mass, ierr);
      in.cm = h;
    }
    in.gT = k == 5 ? g : (k == 2 && iref(g) >= 1 && std::abs(ip6(iref(g))) == 5 ? iref(g) : 0);
    if (in.gT == 0) continue;
    const int t = in.gT;
    vec3f r{xcar(a, 1) - gcm(1, t), xcar(a, 2) - gcm(2, t), xcar(a, 3) - gcm(3, t)};
    if (k == 2) r += vec3f{xcar(isat(g), 1), xcar(isat(g), 2), xcar(isat(g), 3)};
    in.r = r;
    const mat3f A = a_matrix(r), S = Smat[static_cast<std::size_t>(t)];
    const mat3f U = sym_matrix(tls_t, t) + matmul(matmul(A, Lmat[static_cast<std::size_t>(t)]), transpose(A)) +
                    matmul(A, S) + transpose(matmul(A, S));
    in.ustar = matmul(matmul(H, U), transpose(H));
  }
  if (full && tp::MAXS > 0 && std::abs(tp::ICRYG) < 2) zmatrix_derivatives(ph);
}

// The set-up of the phase at its first structure-factor call in a cycle.
void setup_phase(int n, int ph, int natom, int nprev, bool full) {
  if (fcal1::ICYCLE != irun_rgb) {
    first_ph.fill(0);
    irun_rgb = fcal1::ICYCLE;
  }
  // The reduced set-up leaves out what the derivatives need: a phase set up
  // that way in this cycle is set up in full at its first call with them.
  const std::size_t p = static_cast<std::size_t>(ph);
  if (first_ph(ph) == 1 && (!full || set_up_in_full[p])) return;
  set_up_in_full[p] = full;
  if (full)
    first(n, ph, natom, nprev);
  else
    first_nd(ph, natom, nprev);
  if (nmol_ph(ph) > 0) init_rgb(ph);
  prepare(ph, natom, nprev, full);
}

// The operators of the phase applied to the indices: h' = h R and h.t.
struct rotated {
  vec3f hp;
  double ht;
};
int rotate_indices(int ph, int nsym, const vec3f& h, rotated* ops) {
  nsym = std::clamp(nsym, 0, tp::N_EQ);
  for (int k = 1; k <= nsym; ++k) {
    const int ref = tp::IVEC(ph, k);
    const int m = std::abs(ref);
    const float sg = ref < 0 ? -1.0f : 1.0f;
    rotated& o = ops[k - 1];
    if (m < 1 || m > 36) {
      o.hp = h;
    } else {
      const auto& R = crystlib::crystallographic_symmetry::Ref_Rotations(m);
      for (int j = 1; j <= 3; ++j) o.hp(j) = sg * (h(1) * R(1, j) + h(2) * R(2, j) + h(3) * R(3, j));
    }
    o.ht = static_cast<double>(h(1)) * tp::TR(ph, k, 1) + static_cast<double>(h(2)) * tp::TR(ph, k, 2) +
           static_cast<double>(h(3)) * tp::TR(ph, k, 3);
  }
  return nsym;
}

// The temperature factor and phase of one atom for one operator: T cos(phi)
// and T sin(phi), T from the betas of a free atom or from U* of a TLS atom.
struct atom_terms {
  double x, y, z;
  double b[6];      // beta11, beta22, beta33, beta12, beta13, beta23 (free atoms)
  bool free;
  const mat3f* ustar;  // TLS atoms
  atom_terms(int a, const atom_info& in) : x(tp::XL(a, 1)), y(tp::XL(a, 2)), z(tp::XL(a, 3)), b{}, free(num_at(a) == 0) {
    if (free)
      for (int k = 0; k < 6; ++k) b[k] = tp::XL(a, 9 + k);
    ustar = !free && in.gT != 0 ? &in.ustar : nullptr;
  }
  void of(const rotated& o, double& c, double& s) const {
    const double h1 = o.hp(1), h2 = o.hp(2), h3 = o.hp(3);
    const double t = h1 * x + h2 * y + h3 * z + o.ht;
    double E = 0;
    if (free) {
      E = b[0] * h1 * h1 + b[1] * h2 * h2 + b[2] * h3 * h3 + 2.0 * (b[3] * h1 * h2 + b[4] * h1 * h3 + b[5] * h2 * h3);
    } else if (ustar) {
      E = 2.0 * pi2 *
          dot_product(crystlib::fvec_cast<double>(o.hp), crystlib::fvec_cast<double>(matmul(*ustar, o.hp)));
    }
    // exp(-0) is exactly 1: an atom without displacements takes no exponential.
    const double T = E == 0.0 ? 1.0 : std::exp(-E);
    c = T * std::cos(twopi * t);
    s = T * std::sin(twopi * t);
  }
};

void orientation_records(int ph, int i, int a, const atom_info& in) {
  const int lun = 139 + ph;
  if (!crystlib::units::is_connected(lun)) return;
  float b[6];
  if (num_at(a) == 0) {
    for (int k = 0; k < 6; ++k) b[k] = tp::XL(a, 9 + k);
  } else {
    const float f = static_cast<float>(2.0 * pi2);
    const mat3f& u = in.ustar;
    b[0] = f * u(1, 1), b[1] = f * u(2, 2), b[2] = f * u(3, 3), b[3] = f * u(1, 2), b[4] = f * u(1, 3),
    b[5] = f * u(2, 3);
  }
  const ff::out_item typ = ff::out_item::text(tp::NTYP(a).substr(0, 2), 2);
  ff::write_unit(lun, "(A,A2,I2,3F8.5/A,A2,I2,1X,6F8.5)",
                 {"ATOM      ", typ, i, tp::XL(a, 1), tp::XL(a, 2), tp::XL(a, 3), "BETA      ", typ, i, b[0], b[1],
                  b[2], b[3], b[4], b[5]});
}

// The weights of the atoms of one structure factor: the scattering factors
// of a species formed at its first atom and taken again for the others, and
// the isotropic temperature factor exp(-s2 B) taken again while the next
// atom has the same B (its bits); each is the value its own call gives.
class atom_weights {
 public:
  atom_weights(int n, int ph, float s2) : n_(n), ph_(ph), s2_(s2) {}
  void of(int a, float& f, float& fpp, double& tiso) {
    const int is = tp::PTR(a, 1, n_);
    if (is >= 1 && is <= tp::N_SPE) {
      const std::uint32_t bit = 1u << (is - 1);
      if (!(have_ & bit)) {
        structure_factors_mod::species_factor(n_, ph_, is, s2_, f_[is - 1], fpp_[is - 1]);
        have_ |= bit;
      }
      f = f_[is - 1], fpp = fpp_[is - 1];
    } else {
      structure_factors_mod::species_factor(n_, ph_, is, s2_, f, fpp);
    }
    const float b = tp::XL(a, 4);
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(b);
    if (!have_b_ || bits != b_bits_) {
      tiso_ = std::exp(-static_cast<double>(s2_) * b);
      b_bits_ = bits, have_b_ = true;
    }
    tiso = tiso_;
  }

 private:
  int n_, ph_;
  float s2_;
  std::uint32_t have_ = 0;
  float f_[tp::N_SPE], fpp_[tp::N_SPE];
  bool have_b_ = false;
  std::uint32_t b_bits_ = 0;
  double tiso_ = 0.0;
};

// The sums of the phase and the squared structure factor, shared by both
// routines: stored parts, ASFA/BSFA, the Bijvoet term and SFMULT2.
struct phase_sums {
  double Ap = 0, Bp = 0, App = 0, Bpp = 0;
};

float finish(int n, int K, int ph, phase_sums& s, bool phase_angle, bool& bijvoet) {
  const float m = tp::FLAT(ph);
  const int irf = tp::IRF(ph, n);
  if (irf == 3 || irf == -4) {
    if (m != 0.0f) {
      s.Ap += tp::ASFA(K, n) / m;
      s.Bp += tp::BSFA(K, n) / m;
    }
  } else {
    tp::ASFA(K, n) = static_cast<float>((s.Ap - s.Bpp) * m);
    tp::BSFA(K, n) = static_cast<float>((s.Bp + s.App) * m);
  }
  double f2 = s.Ap * s.Ap + s.Bp * s.Bp + s.App * s.App + s.Bpp * s.Bpp;
  const double bij = 2.0 * (s.Bp * s.App - s.Ap * s.Bpp);
  if (phase_angle && tp::JFOU(n) != 0) {
    const double q = f2 + bij;
    double sn = std::fabs(q) >= 1.0e-5 ? (s.Bp + s.App) / std::sqrt(std::fabs(q)) : 0.0;
    sn = std::clamp(sn, -1.0, 1.0);
    double psi = q > 0.0 ? std::asin(sn) : 0.0;
    if (s.Ap < s.Bpp) psi = pi - psi;
    if (psi < 0.0) psi += twopi;
    tp::PHASEN(K, n) = static_cast<float>(psi);
  }
  bijvoet = std::abs(irf) == 4 && std::abs(tp::IPOW(ph)) < 2;
  if (bijvoet) f2 += bij;
  return static_cast<float>(f2 * tp::NLATTI(ph));
}

// d(log T)/dr of a TLS atom for the rotated indices: -4 pi^2 q x (L w + S q),
// w = r x q.
vec3f tls_position_derivative(const vec3f& q, const vec3f& r, int t) {
  const vec3f w = cross_product(r, q);
  const vec3f y = matmul(Lmat[static_cast<std::size_t>(t)], w) + matmul(Smat[static_cast<std::size_t>(t)], q);
  return cross_product(q, y) * static_cast<float>(-4.0 * pi2);
}

}  // namespace

// ---------------------------------------------------------------- derivative helpers

void get_tls_derivatives(const vec3f& h, const mat3f& M, float x, float y, float z, float dE[21]) {
  const vec3f q = matmul(transpose(M), h);
  const vec3f r{x, y, z};
  const vec3f w = cross_product(r, q);
  const double P = pi2;
  const double q1 = q(1), q2 = q(2), q3 = q(3), w1 = w(1), w2 = w(2), w3 = w(3);
  const double v[21] = {-2 * P * q1 * q1, -2 * P * q2 * q2, -2 * P * q3 * q3, -4 * P * q1 * q2, -4 * P * q1 * q3,
                        -4 * P * q2 * q3, -2 * P * w1 * w1, -2 * P * w2 * w2, -2 * P * w3 * w3, -4 * P * w1 * w2,
                        -4 * P * w1 * w3, -4 * P * w2 * w3, -4 * P * (w1 * q1 - w2 * q2), 0.0,
                        -4 * P * (w3 * q3 - w2 * q2), -4 * P * w1 * q2, -4 * P * w1 * q3, -4 * P * w2 * q3,
                        -4 * P * w2 * q1, -4 * P * w3 * q1, -4 * P * w3 * q2};
  for (int k = 0; k < 21; ++k) dE[k] = static_cast<float>(v[k]);
}

void get_der_rbg(int g, int iat, float D[6][3]) {
  vec3f X;
  crystlib::math_3d::get_cart_from_spher_sp(xsph(iat, 1), xsph(iat, 2), xsph(iat, 3), X);
  const vec3f dt = matmul(drm_th(g), X), dp = matmul(drm_ph(g), X), dc = matmul(drm_ch(g), X);
  mat3f J{};
  const float r = xsph(iat, 1), t = xsph(iat, 2), p = xsph(iat, 3);
  switch (tp::IMAGR(iat)) {
    case 1:
      J = mat3f::identity();
      break;
    case 2: {
      const float rc = tp::XL(iat, 9), pc = tp::XL(iat, 10);
      J = mat3f::from_rows({std::cos(pc), std::sin(pc), 0.0f, -rc * std::sin(pc), rc * std::cos(pc), 0.0f, 0, 0, 1});
      break;
    }
    default:
      J = mat3f::from_rows({std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t),
                            r * std::cos(t) * std::cos(p), r * std::cos(t) * std::sin(p), -r * std::sin(t),
                            -r * std::sin(t) * std::sin(p), r * std::sin(t) * std::cos(p), 0.0f});
      break;
  }
  for (int c = 1; c <= 3; ++c) {
    D[0][c - 1] = dt(c), D[1][c - 1] = dp(c), D[2][c - 1] = dc(c);
    for (int k = 1; k <= 3; ++k) {
      float s = 0;
      for (int m = 1; m <= 3; ++m) s += rmat(g)(c, m) * J(k, m);
      D[2 + k][c - 1] = s;
    }
  }
}

void get_der_rbg_old(float theta, float phi, float chi, float rho, float theta_a, float phi_a, float D[6][3]) {
  const double th = theta, ph = phi, ta = theta_a, psi = static_cast<double>(phi_a) + chi, r = rho;
  const double ct = std::cos(th), st = std::sin(th), cp = std::cos(ph), sp = std::sin(ph);
  const double cta = std::cos(ta), sta = std::sin(ta), cs = std::cos(psi), ss = std::sin(psi);
  // Y = rho (cp (ct sta cs + st cta) - sp sta ss, sp (ct sta cs + st cta) + cp sta ss, ct cta - st sta cs)
  const double u = ct * sta * cs + st * cta;
  const double Y[3] = {cp * u - sp * sta * ss, sp * u + cp * sta * ss, ct * cta - st * sta * cs};
  const double du_t = -st * sta * cs + ct * cta, du_ta = ct * cta * cs - st * sta, du_psi = -ct * sta * ss;
  const double dth[3] = {cp * du_t, sp * du_t, -st * cta - ct * sta * cs};
  const double dph[3] = {-sp * u - cp * sta * ss, cp * u - sp * sta * ss, 0.0};
  const double dps[3] = {cp * du_psi - sp * sta * cs, sp * du_psi + cp * sta * cs, st * sta * ss};
  const double dta[3] = {cp * du_ta - sp * cta * ss, sp * du_ta + cp * cta * ss, -ct * sta - st * cta * cs};
  for (int c = 0; c < 3; ++c) {
    D[0][c] = static_cast<float>(r * dth[c]);
    D[1][c] = static_cast<float>(r * dph[c]);
    D[2][c] = static_cast<float>(r * dps[c]);
    D[3][c] = static_cast<float>(Y[c]);
    D[4][c] = static_cast<float>(r * dta[c]);
    D[5][c] = static_cast<float>(r * dps[c]);
  }
}

// ---------------------------------------------------------------- structure factors

void strmod_nd(int n, int K, int ph, int nsym, int natom, int nprev, int icent, const vec3f& h, float s2,
               float& F2) {
  setup_phase(n, ph, natom, nprev, false);
  rotated ops[tp::N_EQ];
  nsym = rotate_indices(ph, nsym, h, ops);
  natom = std::clamp(natom, 0, max_atoms - nprev);
  const bool acentric = icent == 1;
  phase_sums s;
  // The searches sum betas of free atoms only: no TLS for group atoms.
  const atom_info plain{};
  atom_weights weights(n, ph, s2);
  for (int i = 1; i <= natom; ++i) {
    const int a = nprev + i;
    const atom_terms at(a, plain);
    double A = 0, B = 0;
    for (int k = 0; k < nsym; ++k) {
      double c = 0, sn = 0;
      at.of(ops[k], c, sn);
      A += c;
      if (acentric) B += sn;
    }
    float f = 1, fpp = 0;
    double tiso = 0;
    weights.of(a, f, fpp, tiso);
    const double w = tiso * f * tp::XL(a, 5), w2 = tiso * fpp * tp::XL(a, 5);
    s.Ap += w * A, s.App += w2 * A, s.Bp += w * B, s.Bpp += w2 * B;
  }
  bool bij = false;
  F2 = finish(n, K, ph, s, false, bij);
}

void strmod(int n, int K, int ph, int nsym, int natom, int nprev, int icent, const vec3f& h, float s2, float& F2) {
  setup_phase(n, ph, natom, nprev, true);
  const bool want = tp::MAXS > 0 && std::abs(tp::ICRYG) < 2;
  rotated ops[tp::N_EQ];
  nsym = rotate_indices(ph, nsym, h, ops);
  natom = std::clamp(natom, 0, max_atoms - nprev);
  if (static_cast<int>(ws.size()) < natom + 1) ws.resize(static_cast<std::size_t>(natom) + 1);
  const bool acentric = icent == 1;
  const mat3f H = tp::phase_orth_cr(ph), Ht = transpose(H);
  const bool records = ort_done == 0;
  phase_sums s;
  atom_weights weights(n, ph, s2);
  for (int i = 1; i <= natom; ++i) {
    const int a = nprev + i;
    const atom_info& in = info(a);
    atom_sums& S = ws[static_cast<std::size_t>(i)];
    const bool free = num_at(a) == 0;
    const bool tls = !free && in.gT != 0;
    // The TLS sums are cleared (and read) only for the atoms of a TLS group.
    S.A = S.B = 0.0;
    std::fill(std::begin(S.sa), std::end(S.sa), 0.0), std::fill(std::begin(S.sb), std::end(S.sb), 0.0);
    std::fill(std::begin(S.ra), std::end(S.ra), 0.0), std::fill(std::begin(S.rb), std::end(S.rb), 0.0);
    if (tls) std::fill(std::begin(S.ta), std::end(S.ta), 0.0), std::fill(std::begin(S.tb), std::end(S.tb), 0.0);
    const atom_terms at(a, in);
    for (int k = 0; k < nsym; ++k) {
      const vec3f& q = ops[k].hp;
      const double h1 = q(1), h2 = q(2), h3 = q(3);
      double c = 0, sn = 0;
      at.of(ops[k], c, sn);
      S.A += c;
      if (acentric) S.B += sn;
      if (!want) continue;
      const double hh[3] = {h1, h2, h3};
      for (int j = 0; j < 3; ++j) {
        S.sa[j] += sn * hh[j];
        if (acentric) S.sb[j] += c * hh[j];
      }
      if (free) {
        const double g6[6] = {h1 * h1, h2 * h2, h3 * h3, h1 * h2, h1 * h3, h2 * h3};
        for (int j = 0; j < 6; ++j) {
          S.sa[3 + j] += c * g6[j];
          if (acentric) S.sb[3 + j] += sn * g6[j];
        }
      } else if (tls) {
        float dE[21];
        get_tls_derivatives(q, H, in.r(1), in.r(2), in.r(3), dE);
        const vec3f dr = tls_position_derivative(matmul(Ht, q), in.r, in.gT);
        for (int j = 0; j < 21; ++j) {
          S.ta[j] += c * dE[j];
          if (acentric) S.tb[j] += sn * dE[j];
        }
        for (int j = 0; j < 3; ++j) {
          S.ra[j] += c * dr(j + 1);
          if (acentric) S.rb[j] += sn * dr(j + 1);
        }
      }
    }
    if (records && (free || tls)) orientation_records(ph, i, a, in);
    float f = 1, fpp = 0;
    double tiso = 0;
    weights.of(a, f, fpp, tiso);
    S.w0 = tiso * f, S.w02 = tiso * fpp;
    S.w = S.w0 * tp::XL(a, 5), S.w2 = S.w02 * tp::XL(a, 5);
    s.Ap += S.w * S.A, s.App += S.w2 * S.A, s.Bp += S.w * S.B, s.Bpp += S.w2 * S.B;
  }
  if (records) {
    crystlib::units::close_unit(139 + ph);
    ort_done = 1;
  }
  bool bij = false;
  F2 = finish(n, K, ph, s, true, bij);
  if (!want) return;

  // ------------------------------------------------------------ derivatives
  const double M2 = tp::NLATTI(ph);
  const double be = bij ? 1.0 : 0.0;
  const double cAp = 2 * s.Ap - 2 * be * s.Bpp, cBp = 2 * s.Bp + 2 * be * s.App;
  const double cApp = 2 * s.App + 2 * be * s.Bp, cBpp = 2 * s.Bpp - 2 * be * s.Ap;
  auto add = [&](int p, float mul, double d) {
    if (p <= 0 || p > tp::MAXS) return;
    tp::DERIV(p) += static_cast<float>((mul < 0.0f ? -d : d) * M2);
  };
  auto add_xl = [&](int a, int k, double d) { add(tp::LP(a, k), tp::A(a, k), d); };
  const int col = tls_patt(ph) >= 1 ? tls_patt(ph) : n;
  for (int i = 1; i <= natom; ++i) {
    const int a = nprev + i;
    const atom_sums& S = ws[static_cast<std::size_t>(i)];
    const atom_info& in = info(a);
    const double ga = cAp * S.w + cApp * S.w2, gb = cBp * S.w + cBpp * S.w2;
    const double dB = -s2 * (ga * S.A + gb * S.B);
    const double dO = (cAp * S.w0 + cApp * S.w02) * S.A + (cBp * S.w0 + cBpp * S.w02) * S.B;
    add_xl(a, 4, dB);
    add_xl(a, 5, dO);
    vec3f G;
    for (int k = 1; k <= 3; ++k) G(k) = static_cast<float>(twopi * (-ga * S.sa[k - 1] + gb * S.sb[k - 1]));
    if (num_at(a) == 0) {
      for (int k = 1; k <= 3; ++k) add_xl(a, k, G(k));
      for (int m = 1; m <= 6; ++m) add_xl(a, 8 + m, -(ga * S.sa[2 + m] + gb * S.sb[2 + m]) * (m > 3 ? 2.0 : 1.0));
      continue;
    }
    ep[static_cast<std::size_t>(a)] = matmul(Ht, G);
    er[static_cast<std::size_t>(a)] = {};
    if (in.gT != 0) {
      for (int k = 0; k < 3; ++k) er[static_cast<std::size_t>(a)](k + 1) = static_cast<float>(ga * S.ra[k] + gb * S.rb[k]);
      for (int k = 1; k <= 21; ++k) {
        const int slot = tls0(in.gT) + k;
        if (slot > tp::MPAR) break;
        add(tp::LPAR(ph, slot, col), tp::APAR(ph, slot, col), ga * S.ta[k - 1] + gb * S.tb[k - 1]);
      }
    }
  }

  // The groups, satellites first (they come after their reference groups),
  // so that what a satellite passes to its anchor atoms reaches the group
  // that carries them.
  int g0 = 0, m0 = 0;
  detail::groups_before(ph, g0, m0);
  const int g1 = ngr_ph(ph);
  // Moving the centre of mass with the atoms: each atom of a centre takes its
  // share of the TLS-position gradient of the whole centre.
  for (int g = g0 + 1; g <= g1; ++g) {
    vec3f tot{};
    float mass = 0;
    for (int gg = g; gg <= g1; ++gg)
      for (int a : members[static_cast<std::size_t>(gg)])
        if (info(a).cm == g) {
          tot += er[static_cast<std::size_t>(a)];
          mass += info(a).mass;
        }
    if (!(mass > 0.0f)) continue;
    for (int gg = g; gg <= g1; ++gg)
      for (int a : members[static_cast<std::size_t>(gg)])
        if (info(a).cm == g)
          er[static_cast<std::size_t>(a)] -= tot * (info(a).mass / mass);
  }
  std::fill(extra_th.begin(), extra_th.end(), 0.0);
  std::fill(extra_ph.begin(), extra_ph.end(), 0.0);
  const mat3f crT = transpose(tp::phase_cr_orth(ph));
  for (int g = g1; g > g0; --g) {
    const auto& list = members[static_cast<std::size_t>(g)];
    const int f = first_atom[static_cast<std::size_t>(g)];
    const int kind = std::abs(ip6(g));
    double th = 0, phs = 0, ch = 0;
    vec3f sp{}, sr{};
    for (int a : list) {
      const vec3f e = ep[static_cast<std::size_t>(a)] + er[static_cast<std::size_t>(a)];
      const float(&D)[6][3] = info(a).D;
      auto dot = [&](int row) {
        return static_cast<double>(D[row][0]) * e(1) + static_cast<double>(D[row][1]) * e(2) +
               static_cast<double>(D[row][2]) * e(3);
      };
      th += dot(0), phs += dot(1), ch += dot(2);
      sp += ep[static_cast<std::size_t>(a)];
      sr += er[static_cast<std::size_t>(a)];
      if (kind == 4) {
        for (const zmat_derivs& z : zder) {
          if (a < z.i0 || a >= z.i0 + z.n) continue;
          const int k = a - z.i0 + 1;
          for (int c = 1; c <= 3; ++c) {
            if (tp::LP(a, 8 + c) == 0) continue;
            double d = 0;
            for (int b = 1; b <= z.n; ++b) {
              const int ab = z.i0 + b - 1;
              const vec3f e2 = ep[static_cast<std::size_t>(ab)] + er[static_cast<std::size_t>(ab)];
              d += dot_product(z.at(k, c, b), e2);
            }
            add_xl(a, 8 + c, d);
          }
        }
      } else {
        for (int c = 1; c <= 3; ++c) add_xl(a, 8 + c, dot(2 + c));
      }
    }
    if (kind == 2) {
      // The satellite's own CHI; its THETA, PHI follow the reference group
      // (or the direction between two of its atoms), its origin the anchor.
      add_xl(f, 15, ch);
      const int ja = isat(g), jb = isat2(g), gs = iref(g);
      ep[static_cast<std::size_t>(ja)] += sp;
      er[static_cast<std::size_t>(ja)] += sr;
      if (jb == 0) {
        extra_th[static_cast<std::size_t>(gs)] += th;
        extra_ph[static_cast<std::size_t>(gs)] += phs;
      } else {
        const vec3f v{xcar(ja, 1) - xcar(jb, 1), xcar(ja, 2) - xcar(jb, 2), xcar(ja, 3) - xcar(jb, 3)};
        const double rho2 = dot_product(v, v), rxy2 = static_cast<double>(v(1)) * v(1) + static_cast<double>(v(2)) * v(2);
        const double rxy = std::sqrt(rxy2);
        if (rxy > 1.0e-12) {
          const double dth[3] = {v(1) * v(3) / (rho2 * rxy), v(2) * v(3) / (rho2 * rxy), -rxy / rho2};
          const double dph[3] = {-v(2) / rxy2, v(1) / rxy2, 0.0};
          vec3f gv;
          for (int c = 0; c < 3; ++c) gv(c + 1) = static_cast<float>(th * dth[c] + phs * dph[c]);
          er[static_cast<std::size_t>(ja)] += gv;
          er[static_cast<std::size_t>(jb)] -= gv;
        }
      }
      continue;
    }
    th += extra_th[static_cast<std::size_t>(g)];
    phs += extra_ph[static_cast<std::size_t>(g)];
    add_xl(f, 7, th);
    add_xl(f, 8, phs);
    add_xl(f, 15, ch);
    const vec3f o = matmul(crT, sp);
    for (int c = 1; c <= 3; ++c) add_xl(f, 11 + c, o(c));
  }
}

}  // namespace engine::rigid_body
