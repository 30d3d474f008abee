// Magnetic form-factor models of flipping-ratio refinements: the spherical
// mixture of tabulated <jl> (MPOL), the orbital models (DIPO, QUAD, HXAP, and
// the sp hybrid DISP), the multipole expansion (MULT) and the dispatcher.
//
// An orbital psi = sum_k c_k exp(i phi_k) R_k(r) Y_k(r^) has the density
// sum_kk' c_k c_k' cos(phi_k - phi_k') R_k R_k' Y_k Y_k', whose transform is
// sum_kk' c_k c_k' cos(phi_k - phi_k') T_kk'(u) with
//   T_kk'(u) = 4 pi sum_LM i^L <j_L>_kk' G(L, M; k, k') Y_LM(u),
// <j_L>_kk' the radial integral of R_k R_k' and G the Gaunt coefficients of
// the real harmonics. The amplitudes are normalised before use, so the
// transform at u = 0 is the population Occ.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_io_mess.h"
#include "crystlib/otl_spher_harm.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/flipr.h"
#include "engine/flipr_internal.h"

namespace engine::flipr_mod {

using namespace engine::tessival_params;
using engine::tessival_inout::stop_cond;
namespace sh = crystlib::spherical_harmonics;

namespace {

constexpr double pi_d = 3.14159265358979323846;
constexpr double fourpi = 4.0 * pi_d;
constexpr double deg = pi_d / 180.0;

// ------------------------------------------------------------ Gaunt coefficients

// Real harmonics of degree 0..6 at the nodes of a product rule (16 Gauss-
// Legendre nodes in cos(theta) times 32 equal steps in phi), exact for the
// products of three harmonics of total degree up to 31.
struct sphere_rule {
  static constexpr int nt = 16, np = 32, lmax = 6;
  std::vector<double> w;                     // weight of each node
  std::vector<std::array<double, 49>> y;     // y[node][l*l + l + m]
  sphere_rule() {
    double x[nt], wx[nt];
    for (int i = 0; i < nt; ++i) {  // Newton on P_16 from the Chebyshev guesses
      double z = std::cos(pi_d * (i + 0.75) / (nt + 0.5)), dp = 1.0;
      for (int it = 0; it < 100; ++it) {
        double p0 = 1.0, p1 = z;
        for (int n = 2; n <= nt; ++n) {
          const double p2 = ((2 * n - 1) * z * p1 - (n - 1) * p0) / n;
          p0 = p1;
          p1 = p2;
        }
        dp = nt * (z * p1 - p0) / (z * z - 1.0);
        const double dz = p1 / dp;
        z -= dz;
        if (std::fabs(dz) < 1e-15) break;
      }
      x[i] = z;
      wx[i] = 2.0 / ((1.0 - z * z) * dp * dp);
    }
    for (int i = 0; i < nt; ++i)
      for (int j = 0; j < np; ++j) {
        const double ph = 2.0 * pi_d * j / np, st = std::sqrt(1.0 - x[i] * x[i]);
        const vec3f u{float(st * std::cos(ph)), float(st * std::sin(ph)), float(x[i])};
        std::array<double, 49> v{};
        for (int l = 0; l <= lmax; ++l)
          for (int m = -l; m <= l; ++m) v[l * l + l + m] = sh::real_spher_harm_ucvec(l, std::abs(m), m >= 0 ? 1 : -1, u);
        y.push_back(v);
        w.push_back(wx[i] * 2.0 * pi_d / np);
      }
  }
};

const sphere_rule& rule() {
  static const sphere_rule r;
  return r;
}

}  // namespace

double gaunt(int L, int M, int l1, int m1, int l2, int m2) {
  const sphere_rule& r = rule();
  const int a = L * L + L + M, b = l1 * l1 + l1 + m1, c = l2 * l2 + l2 + m2;
  double s = 0.0;
  for (size_t i = 0; i < r.w.size(); ++i) s += r.w[i] * r.y[i][a] * r.y[i][b] * r.y[i][c];
  return std::fabs(s) < 1e-9 ? 0.0 : s;
}

namespace {

// ------------------------------------------------------------ orbital models

// One orbital kind: its functions (degree, signed order, radial part 0 or 1),
// the slots of amplitudes and phases (0: no phase), the exponent slot of each
// radial part, and the non-zero Gaunt terms of each pair k <= k'.
struct orbital_kind {
  int nf = 0, nrad = 1;
  int l[8] = {}, m[8] = {}, rad[8] = {}, amp[8] = {}, phase[8] = {};
  int zslot[2] = {};
  int last_slot = 0;
  struct term {
    int k1, k2, L, M;
    double G;
  };
  std::vector<term> terms;
  void build_terms() {
    for (int k1 = 0; k1 < nf; ++k1)
      for (int k2 = k1; k2 < nf; ++k2)
        for (int L = std::abs(l[k1] - l[k2]); L <= l[k1] + l[k2]; ++L)
          for (int M = -L; M <= L; ++M)
            if (const double G = gaunt(L, M, l[k1], m[k1], l[k2], m[k2]); G != 0.0)
              terms.push_back({k1, k2, L, M, G});
  }
};

// Orbital of degree lo, functions in the order M = lo, -lo, lo-1, ..., 1, -1,
// 0; amplitude 1 in slot 20, then amplitude and phase pairs; Zeff last.
orbital_kind single_orbital(int lo) {
  orbital_kind o;
  o.nf = 2 * lo + 1;
  int k = 0;
  for (int mm = lo; mm >= 1; --mm) {
    o.m[k++] = mm;
    o.m[k++] = -mm;
  }
  o.m[k] = 0;
  for (int j = 0; j < o.nf; ++j) {
    o.l[j] = lo;
    o.amp[j] = j == 0 ? 20 : 21 + 2 * (j - 1);
    o.phase[j] = j == 0 ? 0 : 22 + 2 * (j - 1);
  }
  o.zslot[0] = 19 + 2 * o.nf;
  o.last_slot = o.zslot[0];
  o.build_terms();
  return o;
}

// sp hybrid: p functions Y11c, Y11s, Y10 (radial part 0) and Y00 (radial
// part 1), amplitudes 20, 21, 23, 25, phases -, 22, 24, 26, Zeff(p) 27 and
// Zeff(s) 28.
orbital_kind sp_hybrid() {
  orbital_kind o;
  o.nf = 4;
  o.nrad = 2;
  const int ls[4] = {1, 1, 1, 0}, ms[4] = {1, -1, 0, 0}, amps[4] = {20, 21, 23, 25}, phs[4] = {0, 22, 24, 26};
  for (int j = 0; j < 4; ++j) o.l[j] = ls[j], o.m[j] = ms[j], o.amp[j] = amps[j], o.phase[j] = phs[j], o.rad[j] = j == 3;
  o.zslot[0] = 27;
  o.zslot[1] = 28;
  o.last_slot = 28;
  o.build_terms();
  return o;
}

const orbital_kind& kind_dipo() {
  static const orbital_kind k = single_orbital(1);
  return k;
}
const orbital_kind& kind_quad() {
  static const orbital_kind k = single_orbital(2);
  return k;
}
const orbital_kind& kind_hxap() {
  static const orbital_kind k = single_orbital(3);
  return k;
}
const orbital_kind& kind_disp() {
  static const orbital_kind k = sp_hybrid();
  return k;
}

// Radial integrals of one atom at one s2, by pair of radial parts (0: 00,
// 1: 11, 2: 10) and degree L, with their derivatives with respect to the
// exponent of radial part 0 and 1. Kept per atom: the operators of a
// reflection reuse them.
struct radial_table {
  bool valid = false;
  float s2 = -1.0f, z0 = 0.0f, z1 = 0.0f;
  int n0 = 0, n1 = 0, family = 0, iff = 0, ipat = 0, lo = -1;
  double v[3][7] = {}, d0[3][7] = {}, d1[3][7] = {};
};
// Atoms 0..NATS; an entry is built when first reached, so that a run without
// orbital models takes no memory for it.
crystlib::farray<radial_table, 1> radial_cache(crystlib::fb{0, NATS});
std::vector<char> zero_norm_told(NATS + 1, 0);

// Radial families: 1 Slater-type, 2 hydrogen-like, 3 tabulated.
enum { slater = 1, hydrogen = 2, tabulated = 3 };

const radial_table& radial_integrals(int ipat, int iatom, float s2, const orbital_kind& o, int family, int n0, int n1,
                                     float z0, float z1) {
  radial_table& t = radial_cache(iatom);
  const int iff = std::abs(PTR(iatom, 2, ipat));
  if (t.valid && t.s2 == s2 && t.z0 == z0 && t.z1 == z1 && t.n0 == n0 && t.n1 == n1 && t.family == family &&
      t.iff == iff && t.ipat == ipat && t.lo == o.l[0])
    return t;
  t = radial_table{};
  t.valid = true, t.s2 = s2, t.z0 = z0, t.z1 = z1, t.n0 = n0, t.n1 = n1, t.family = family, t.iff = iff, t.ipat = ipat;
  t.lo = o.l[0];
  const double k = 4.0 * pi_d * std::sqrt(double(s2));
  const int lo = o.l[0];
  if (family == tabulated) {
    float rj[4], drj[4];
    irj_itb(ipat, iff, s2, rj, drj, lo + 1);
    for (int i = 0; i <= lo; ++i) t.v[0][2 * i] = rj[i];
    return t;
  }
  radial_fn f[2];
  for (int r = 0; r < o.nrad; ++r) {
    const int n = r == 0 ? n0 : n1;
    const double z = r == 0 ? z0 : z1;
    const int lr = r == 0 ? lo : 0;
    if (family == slater) {
      check_slater(z);
      f[r] = slater_fn(n, z);
    } else {
      check_hydrogen(n, lr, z);
      f[r] = hydrogen_fn(n, lr, z);
    }
  }
  for (int L = 0; L <= 2 * lo; L += 2) {
    double v, da, db;
    product_integral(f[0], f[0], L, k, v, da, db);
    t.v[0][L] = v, t.d0[0][L] = da + db;
  }
  if (o.nrad == 2) {
    double v, da, db;
    product_integral(f[1], f[1], 0, k, v, da, db);
    t.v[1][0] = v, t.d1[1][0] = da + db;
    product_integral(f[1], f[0], 1, k, v, da, db);
    t.v[2][1] = v, t.d1[2][1] = da, t.d0[2][1] = db;
  }
  return t;
}

void clear64(float* d) {
  if (d)
    for (int j = 0; j < NAT_P; ++j) d[j] = 0.0f;
}

void zero_norm(int iatom, float& f_re, float& f_im, float* der_re, float* der_im) {
  f_re = f_im = 0.0f;
  clear64(der_re);
  clear64(der_im);
  if (iatom >= 0 && iatom <= NATS && !zero_norm_told[size_t(iatom)]) {
    zero_norm_told[size_t(iatom)] = 1;
    crystlib::io_messages::error_message("Zero norm of an orbital, nothing is calculated (atom " +
                                         crystlib::rtrim(ATEXT(iatom)) + ")");
  }
}

// Harmonics of degree 0..lmax at u; all but Y00 are 0 when u is not a unit
// vector (the numerics library's rule).
void harmonics_at(int lmax, const vec3f& u, double* Y) {
  const double x = u(1), y = u(2), z = u(3);
  real_harmonics(lmax, x, y, z, Y);
  if (std::fabs(x * x + y * y + z * z - 1.0) > 3.0e-5)
    for (int i = 1; i < (lmax + 1) * (lmax + 1); ++i) Y[i] = 0.0;
}

// Reduces a phase slot into (-360, 360) in place, sign kept.
void reduce_phase(int iatom, int slot) {
  float& p = XL(iatom, slot);
  p = p - 360.0f * std::trunc(p / 360.0f);
}

// The orbital model of kind o for the atom, with radial family and numbers.
void orbital_ffactor(int ipat, int iatom, float s2, const vec3f& u, const orbital_kind& o, int family, int n0, int n1,
                     float& f_re, float& f_im, float* der_re, float* der_im) {
  f_re = f_im = 0.0f;
  const bool want = der_re && der_im;
  for (int j = 0; j < o.nf; ++j)
    if (o.phase[j]) reduce_phase(iatom, o.phase[j]);
  double norm2 = 0.0;
  for (int j = 0; j < o.nf; ++j) norm2 += double(XL(iatom, o.amp[j])) * XL(iatom, o.amp[j]);
  const double N = std::sqrt(norm2);
  if (N <= 1.0e-5) {
    zero_norm(iatom, f_re, f_im, want ? der_re : nullptr, want ? der_im : nullptr);
    return;
  }
  double c[8], ph[8];
  for (int j = 0; j < o.nf; ++j) {
    c[j] = XL(iatom, o.amp[j]) / N;
    ph[j] = o.phase[j] ? XL(iatom, o.phase[j]) * deg : 0.0;
  }
  const float z0 = XL(iatom, o.zslot[0]), z1 = o.nrad == 2 ? XL(iatom, o.zslot[1]) : 0.0f;
  const radial_table& R = radial_integrals(ipat, iatom, s2, o, family, n0, n1, z0, z1);

  // Harmonics of the density at u.
  double Y[49];
  harmonics_at(2 * o.l[0], u, Y);

  // T_kk' (real and imaginary) and its derivatives by exponent.
  double Tr[8][8] = {}, Ti[8][8] = {}, Dr[2][8][8] = {}, Di[2][8][8] = {};
  for (const auto& t : o.terms) {
    const int type = o.rad[t.k1] == o.rad[t.k2] ? o.rad[t.k1] : 2;
    const double a = fourpi * t.G * Y[t.L * t.L + t.L + t.M];
    const double sg = (t.L % 4 == 2 || t.L % 4 == 3) ? -1.0 : 1.0;
    const bool imag = t.L % 2 == 1;
    const double v = sg * a * R.v[type][t.L], d0 = sg * a * R.d0[type][t.L], d1 = sg * a * R.d1[type][t.L];
    (imag ? Ti : Tr)[t.k1][t.k2] += v;
    (imag ? Di : Dr)[0][t.k1][t.k2] += d0;
    (imag ? Di : Dr)[1][t.k1][t.k2] += d1;
  }
  for (int a = 0; a < o.nf; ++a)
    for (int b = 0; b < a; ++b) {
      Tr[a][b] = Tr[b][a], Ti[a][b] = Ti[b][a];
      for (int r = 0; r < 2; ++r) Dr[r][a][b] = Dr[r][b][a], Di[r][a][b] = Di[r][b][a];
    }
  double sr = 0.0, si = 0.0, zr[2] = {}, zi[2] = {};
  for (int a = 0; a < o.nf; ++a)
    for (int b = 0; b < o.nf; ++b) {
      const double w = c[a] * c[b] * std::cos(ph[a] - ph[b]);
      sr += w * Tr[a][b], si += w * Ti[a][b];
      for (int r = 0; r < 2; ++r) zr[r] += w * Dr[r][a][b], zi[r] += w * Di[r][a][b];
    }
  const double occ = XL(iatom, 19);
  f_re = static_cast<float>(occ * sr);
  f_im = static_cast<float>(occ * si);
  if (!want) return;
  der_re[18] = static_cast<float>(sr);
  der_im[18] = static_cast<float>(si);
  for (int r = 0; r < o.nrad; ++r) {
    der_re[o.zslot[r] - 1] = static_cast<float>(occ * zr[r]);
    der_im[o.zslot[r] - 1] = static_cast<float>(occ * zi[r]);
  }
  double gr[8], gi[8];
  for (int a = 0; a < o.nf; ++a) {
    double ar = 0.0, ai = 0.0, pr = 0.0, pi = 0.0;
    for (int b = 0; b < o.nf; ++b) {
      const double cw = 2.0 * c[b] * std::cos(ph[a] - ph[b]), sw = -2.0 * c[a] * c[b] * std::sin(ph[a] - ph[b]);
      ar += cw * Tr[a][b], ai += cw * Ti[a][b];
      pr += sw * Tr[a][b], pi += sw * Ti[a][b];
    }
    gr[a] = occ * ar, gi[a] = occ * ai;
    if (o.phase[a]) {
      der_re[o.phase[a] - 1] = static_cast<float>(occ * pr * deg);
      der_im[o.phase[a] - 1] = static_cast<float>(occ * pi * deg);
    }
  }
  // From the normalised amplitudes to the stored ones: (I - c c^T)/N.
  double cgr = 0.0, cgi = 0.0;
  for (int a = 0; a < o.nf; ++a) cgr += c[a] * gr[a], cgi += c[a] * gi[a];
  for (int a = 0; a < o.nf; ++a) {
    der_re[o.amp[a] - 1] = static_cast<float>((gr[a] - c[a] * cgr) / N);
    der_im[o.amp[a] - 1] = static_cast<float>((gi[a] - c[a] * cgi) / N);
  }
}

// Radial family of an orbital of degree lo from its record number n.
int family_of(int n, int lo) { return n < 0 ? slater : n <= lo ? tabulated : hydrogen; }

int record_word(int iatom, int w) {
  const int r = sp_pointers(iatom);
  if (r < 1 || r > N_SETS) stop_cond(" No orbital form-factor record for atom " + crystlib::rtrim(ATEXT(iatom)), 1);
  return den_nlm(r).nl(w);
}

void single(int ipat, int iatom, float s2, const vec3f& u, const orbital_kind& o, float& f_re, float& f_im,
            float* der_re, float* der_im) {
  const int n = record_word(iatom, 1);
  orbital_ffactor(ipat, iatom, s2, u, o, family_of(n, o.l[0]), std::abs(n), 0, f_re, f_im, der_re, der_im);
}

const std::string& kind_of(int iatom) { return NTYP(iatom); }

}  // namespace

void dipo_ffactor(int ipat, int iatom, float s2, const vec3f& u, float& f_re, float& f_im, float* der_re,
                  float* der_im) {
  single(ipat, iatom, s2, u, kind_dipo(), f_re, f_im, der_re, der_im);
}
void quad_ffactor(int ipat, int iatom, float s2, const vec3f& u, float& f_re, float& f_im, float* der_re,
                  float* der_im) {
  single(ipat, iatom, s2, u, kind_quad(), f_re, f_im, der_re, der_im);
}
void hxap_ffactor(int ipat, int iatom, float s2, const vec3f& u, float& f_re, float& f_im, float* der_re,
                  float* der_im) {
  single(ipat, iatom, s2, u, kind_hxap(), f_re, f_im, der_re, der_im);
}

void disp_ffactor(int iatom, float s2, const vec3f& u, float& f_re, float& f_im, float* der_re, float* der_im) {
  const int np = record_word(iatom, 1), ns = std::abs(record_word(iatom, 2));
  if (np == 0 || np == 1)
    stop_cond(" The sp hybrid of atom " + crystlib::rtrim(ATEXT(iatom)) +
                  " needs a Slater-type (negative) or hydrogen-like (2 or more) p function: np = " +
                  std::to_string(np),
              1);
  orbital_ffactor(1, iatom, s2, u, kind_disp(), np < 0 ? slater : hydrogen, std::abs(np), ns, f_re, f_im, der_re,
                  der_im);
}

double mult_norm(int n, double zeta) { return std::exp((n + 3) * std::log(zeta) - lfact(n + 2)); }

bool mult_term_active(int iatom, float zed, int n) {
  if (!(zed > 0.0f)) return false;
  if (n < 0)
    stop_cond(" Negative power of a multipole radial density of atom " + crystlib::rtrim(ATEXT(iatom)) + ": " +
                  std::to_string(n),
              1);
  return true;
}

void mult_ffactor(int iatom, float s2, const vec3f& u, float& f_re, float& f_im, float* der_re, float* der_im) {
  const bool want = der_re && der_im;
  if (want)
    for (int j = 19; j <= 50; ++j) der_re[j - 1] = der_im[j - 1] = 0.0f;
  const double k = 4.0 * pi_d * std::sqrt(double(s2));
  double fr = 0.0, fi = 0.0;
  // Terms: record word, exponent slot, first coefficient slot, order l.
  struct term {
    int word, zslot, first, l;
  };
  static constexpr term terms[6] = {{1, 20, 19, 0}, {2, 22, 21, 0}, {3, 26, 23, 1},
                                    {4, 32, 27, 2}, {5, 40, 33, 3}, {6, 50, 41, 4}};
  double Y[25];
  harmonics_at(4, u, Y);
  for (const term& t : terms) {
    const int n = record_word(iatom, t.word);
    const float zed = XL(iatom, t.zslot);
    if (!mult_term_active(iatom, zed, n)) continue;
    const double Nz = mult_norm(n, zed);
    const double j = Nz * int_slater_bessel(n, t.l, zed, k);
    const double dj = (n + 3) / double(zed) * j - Nz * int_slater_bessel(n + 1, t.l, zed, k);
    // i^l: +1, +i, -1, -i, +1.
    const double sg = (t.l % 4 == 2 || t.l % 4 == 3) ? -1.0 : 1.0;
    const bool imag = t.l % 2 == 1;
    double S = 0.0;
    for (int m = -t.l; m <= t.l; ++m) {
      const int slot = t.first + t.l + m;
      const double y = Y[t.l * t.l + t.l + m];
      S += XL(iatom, slot) * y;
      if (want) (imag ? der_im : der_re)[slot - 1] += static_cast<float>(fourpi * sg * y * j);
    }
    (imag ? fi : fr) += sg * S * j;
    if (want) (imag ? der_im : der_re)[t.zslot - 1] += static_cast<float>(fourpi * sg * S * dj);
  }
  f_re = static_cast<float>(fourpi * fr);
  f_im = static_cast<float>(fourpi * fi);
}

void mpol_ffactor(int ipat, int iff, int iatom, float s2, float& f_re, float& f_im, float* der_re, float* der_im) {
  clear64(der_re);
  clear64(der_im);
  int need = 0;
  for (int i = 0; i < 4; ++i)
    if (XL(iatom, 19 + i) != 0.0f || LP(iatom, 19 + i) != 0) need = i + 1;
  float g[4] = {}, dg[4];
  irj_itb(ipat, iff, s2, g, dg, need);
  double f = 0.0;
  for (int i = 0; i < 4; ++i) {
    f += double(XL(iatom, 19 + i)) * g[i];
    if (der_re && LP(iatom, 19 + i) != 0) der_re[18 + i] = mag_length * g[i];
  }
  f_re = static_cast<float>(mag_length * f);
  f_im = 0.0f;
}

void mag_ffactor(int ipat, int iatom, float s2, const vec3f& u, float& f_re, float& f_im, float* der_re,
                 float* der_im) {
  clear64(der_re);
  clear64(der_im);
  float* dr = der_re && der_im ? der_re : nullptr;
  float* di = der_re && der_im ? der_im : nullptr;
  const std::string& t = kind_of(iatom);
  f_re = f_im = 0.0f;
  if (t == "DIPO") dipo_ffactor(ipat, iatom, s2, u, f_re, f_im, dr, di);
  else if (t == "QUAD") quad_ffactor(ipat, iatom, s2, u, f_re, f_im, dr, di);
  else if (t == "HXAP") hxap_ffactor(ipat, iatom, s2, u, f_re, f_im, dr, di);
  else if (t == "DISP") disp_ffactor(iatom, s2, u, f_re, f_im, dr, di);
  else if (t == "MULT") mult_ffactor(iatom, s2, u, f_re, f_im, dr, di);
  else if (t == "OCTU")
    stop_cond(" The form-factor kind OCTU of atom " + crystlib::rtrim(ATEXT(iatom)) + " has no model", 1);
  for (int j = 19; j <= NAT_P; ++j)
    if (LP(iatom, j) == 0) {
      if (der_re) der_re[j - 1] = 0.0f;
      if (der_im) der_im[j - 1] = 0.0f;
    }
  f_re *= mag_length;
  f_im *= mag_length;
  for (int j = 0; j < NAT_P; ++j) {
    if (der_re) der_re[j] *= mag_length;
    if (der_im) der_im[j] *= mag_length;
  }
}

void reset_warnings() {
  std::fill(zero_norm_told.begin(), zero_norm_told.end(), 0);
  radial_cache.zero_fill();  // every entry invalid (radial_table{}) again
  reset_itb_warnings();
}

}  // namespace engine::flipr_mod
