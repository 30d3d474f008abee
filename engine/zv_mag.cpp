// Magnetic structure factors of Fourier components and of basis functions,
// and the kernel they share with the helical routine (engine/zvform.cpp).
#include "engine/zv_mag.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_symmetry.h"
#include "engine/dfinou.h"
#include "engine/fscat.h"
#include "engine/fstrfac.h"

namespace engine::zv_mag {

namespace tp = engine::tessival_params;
using cplx = std::complex<float>;
using detail::cvec3;
using detail::mag_call;

namespace {

constexpr float twopi = 6.28318548f;
constexpr float deg = 0.0174532924f;
constexpr float mag_length = 0.2696f;

[[noreturn]] void fail(const std::string& text) {
  tessival_inout::stop_cond(text, 1);
  std::abort();  // stop_cond with a set flag does not return
}

std::string phase_text(int iph) { return " in phase " + std::to_string(iph); }

// A complex 3x3 matrix by its real and imaginary parts (row-major): the sum
// of T exp(i phi) M over the operators of an atom. Products are written out
// so that the loops carry no library complex multiplications.
struct cmat3 {
  float re[9] = {}, im[9] = {};
  cvec3 operator*(const cvec3& v) const {
    cvec3 r;
    for (int i = 0; i < 3; ++i) {
      float x = 0.0f, y = 0.0f;
      for (int k = 0; k < 3; ++k) {
        const float a = re[3 * i + k], b = im[3 * i + k], c = v.a[k].real(), d = v.a[k].imag();
        x += a * c - b * d;
        y += a * d + b * c;
      }
      r.a[i] = cplx(x, y);
    }
    return r;
  }
};

cvec3 scaled(const cvec3& v, cplx f) {
  cvec3 r;
  for (int i = 0; i < 3; ++i) {
    const float a = v.a[i].real(), b = v.a[i].imag();
    r.a[i] = cplx(a * f.real() - b * f.imag(), a * f.imag() + b * f.real());
  }
  return r;
}

cvec3 real_vec(const vec3f& v, cplx f) {
  cvec3 r;
  for (int i = 0; i < 3; ++i) r.a[i] = v.a[i] * f;
  return r;
}

// x[e] += c * m[e] and y[e] += s * m[e] for the nine entries of a matrix:
// two four-wide steps and the last entry, each entry formed by the same
// product and sum as a scalar loop would form it.
using structure_factors_mod::load4;
using structure_factors_mod::store4;
using structure_factors_mod::v4f;
inline void accumulate9(float* x, float* y, float c, float s, const float* m) {
  const v4f vc = {c, c, c, c}, vs = {s, s, s, s};
  const v4f m0 = load4(m), m1 = load4(m + 4);
  store4(x, load4(x) + vc * m0);
  store4(x + 4, load4(x + 4) + vc * m1);
  store4(y, load4(y) + vs * m0);
  store4(y + 4, load4(y + 4) + vs * m1);
  x[8] += c * m[8];
  y[8] += s * m[8];
}

bool refined_any(int j, int from, int to) {
  for (int k = from; k <= to; ++k)
    if (tp::LP(j, k) != 0) return true;
  return false;
}

// Per-atom work of one call, kept between calls so that the loops over
// reflections allocate nothing once the largest phase has been seen.
struct atom_work {
  bool on = false;
  float f0 = 0.0f, f = 0.0f;
  cmat3 W, Wq[3];
  cvec3 S, Z, Zq[3];
  cvec3 K[tp::NBASIS];
};
std::vector<atom_work> work;

atom_work* work_for(int natm) {
  if (static_cast<int>(work.size()) < natm) work.resize(static_cast<size_t>(natm));
  return work.data();
}

// The magnetic matrices of a call, set s and operator g at s * nsym + g
// (from 0), kept in the same way: each call writes the entries it reads, so
// that no call clears room for every set and operator a phase may hold.
// Each matrix is kept by rows (entry 3 r + c), padded to twelve entries so
// that its rows are read four entries at a time.
struct row_matrix {
  float e[12];
};
std::vector<row_matrix> matrices;

row_matrix* matrices_for(int nm, int nsym) {
  const size_t n = static_cast<size_t>(std::max(nm, 0)) * static_cast<size_t>(std::max(nsym, 0));
  if (matrices.size() < n) matrices.resize(n);
  return matrices.data();
}

}  // namespace

vec3f crystal_components(const crystlib::crystal_types::Cell_Type& cell, const vec3f& u) {
  vec3f r;
  for (int i = 1; i <= 3; ++i)
    r(i) = cell.cell(i) * (cell.Orth_Cr_cel(i, 1) * u(1) + cell.Orth_Cr_cel(i, 2) * u(2) + cell.Orth_Cr_cel(i, 3) * u(3));
  return r;
}

vec3f crystal_moment(const crystlib::crystal_types::Cell_Type& cell, float m, float phi, float theta) {
  namespace mg = crystlib::math_gen;
  const float sp = mg::sind_sp(phi), cp = mg::cosd_sp(phi), st = mg::sind_sp(theta), ct = mg::cosd_sp(theta);
  return crystal_components(cell, vec3f{m * cp * st, m * sp * st, m * ct});
}

namespace detail {

void setup(mag_call& mc, int ipat, int iref, int iph, int nsym, int natm, int iat0, int icent, const vec3f& hvec,
           float s2, const int* chir, const mat3i* dom, bool deriv_allowed) {
  if (iph < 1 || iph > tp::NPHT) fail(" => Magnetic structure factor: phase number out of range: " + std::to_string(iph));
  if (nsym < 0 || nsym > tp::N_EQ)
    fail(" => Too many symmetry operators for the magnetic structure factor" + phase_text(iph) + ": " +
         std::to_string(nsym) + " (at most " + std::to_string(tp::N_EQ) + ")");
  if (natm < 0 || iat0 < 0 || iat0 + natm > tp::NATS)
    fail(" => Too many atoms for the magnetic structure factor" + phase_text(iph) + " (at most " +
         std::to_string(tp::NATS) + " in all phases)");
  // The operators are those of the phase's table: a list given with its
  // centring copies keeps fewer than its space group counts.
  nsym = std::min(nsym, tp::MLTG(iph));
  mc.ipat = ipat, mc.iref = iref, mc.iph = iph, mc.nsym = nsym, mc.natm = natm, mc.iat0 = iat0;
  mc.hvec = hvec;
  mc.s2 = s2;
  const int nvk = tp::NVK(iph);
  mc.ihkl = tp::IHKL(iref, ipat);
  if (mc.ihkl < 0 || mc.ihkl > std::min(std::max(nvk, 0), tp::N_EQ))
    fail(" => Propagation vector number " + std::to_string(mc.ihkl) + " of reflection " + std::to_string(iref) +
         " is not one of the" + std::to_string(std::max(nvk, 0)) + " vectors" + phase_text(iph));
  const bool minus_k = tp::GENK(iph) == "Y";
  mc.minus_k = minus_k;
  mc.s = (minus_k && mc.ihkl > nvk / 2) ? 1.0f : -1.0f;
  mc.c = (chir && *chir != 0) ? -1.0f : 1.0f;
  // A general vector (k and -k not equivalent) carries half the moment in
  // each of its two Fourier terms; a fundamental is its own opposite.
  mc.w = 1.0f;
  if (nvk != 0 && (tp::JHELIX(iph) == 1 || (mc.ihkl > 0 && tp::k_equiv_minus_k(mc.ihkl, iph) == 0))) mc.w = 0.5f;
  // The centre of symmetry adds the image at -r, whose component is the
  // conjugate times the centre's time reversal: F + t conj(F) doubles the
  // real part (t = 1) or the imaginary part (t = -1).
  mc.alR = mc.alI = 1.0f;
  mc.wcen = 1.0f;
  if (icent == 2) {
    const int jb = std::abs(tp::JBT(iph));
    const int t = ((jb == 10 || jb == 15) && tp::INV_TEMP(iph, nsym + 1) == -1) ? -1 : 1;
    mc.alR = static_cast<float>(1 + t);
    mc.alI = static_cast<float>(1 - t);
    // The control-file reader puts the centre into the intensity factor of
    // a phase whose operators come from its space-group symbol.
    const int nlat = std::max(tp::Spgr(iph).NumLat, 1);
    if (tp::NLATTI(iph) == 4 * nlat * nlat) mc.wcen = 0.5f;
  }
  mc.N = static_cast<float>(tp::NLATTI(iph));
  const auto& cell = tp::cellp(iph);
  namespace mg = crystlib::math_gen;
  const float ca = mg::cosd_sp(cell.ang(1)), cb = mg::cosd_sp(cell.ang(2)), cg = mg::cosd_sp(cell.ang(3));
  const float G[3][3] = {{1.0f, cg, cb}, {cg, 1.0f, ca}, {cb, ca, 1.0f}};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) mc.G[i][k] = G[i][k];
    mc.q[i] = cell.cell(i + 1) != 0.0f ? hvec(i + 1) / cell.cell(i + 1) : 0.0f;
  }
  // Operators applied to the scattering vector; operator 1 is the identity.
  const structure_factors_mod::rotation_row* const rot = structure_factors_mod::rotation_table();
  for (int g = 1; g <= nsym; ++g) {
    vec3f& H = mc.H[g - 1];
    if (g == 1) {
      H = hvec;
      mc.tau[0] = 0.0f;
      continue;
    }
    const int n = tp::IVEC(iph, g);
    const int m = std::abs(n);
    if (m < 1 || m > 36)
      fail(" => Rotation number " + std::to_string(n) + " of symmetry operator " + std::to_string(g) +
           phase_text(iph) + " is not one of +/-1 to 36");
    const float* R = rot[m + 36];
    const float sg = n < 0 ? -1.0f : 1.0f;
    for (int q = 0; q < 3; ++q) H(q + 1) = sg * (hvec(1) * R[q] + hvec(2) * R[3 + q] + hvec(3) * R[6 + q]);
    mc.tau[g - 1] = hvec(1) * tp::TR(iph, g, 1) + hvec(2) * tp::TR(iph, g, 2) + hvec(3) * tp::TR(iph, g, 3);
  }
  mc.have_dom = false;
  mc.D = mat3f::identity();
  if (dom) {
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k)
        if ((*dom)(i, k) != 0) mc.have_dom = true;
    if (mc.have_dom)
      for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 3; ++k) mc.D(i, k) = static_cast<float>((*dom)(i, k));
  }
  mc.deriv = deriv_allowed && tp::MAXS > 0 && std::abs(tp::ICRYG) < 2;
}

namespace {

// Whether atom j (model numbering) contributes to the reflection.
bool admitted(const mag_call& mc, int j) {
  const int nt = tp::N_T(j);
  if (nt == 0 || nt == 2) return false;
  const int vek = tp::IKV(j);
  if (vek == 0 || mc.ihkl == std::abs(vek)) return true;
  if (vek > 0) return false;
  const int partner = mc.minus_k ? tp::NVK(mc.iph) / 2 - vek : 1 - vek;
  return mc.ihkl == partner;
}

}  // namespace

float mag_form(int ipat, int k, float s2) {
  if (k < 1 || k > tp::N_SPE)
    fail(" => Magnetic form factor species " + std::to_string(k) + " of pattern " + std::to_string(ipat) +
         " is not one of 1 to " + std::to_string(tp::N_SPE));
  if (tp::NSCAT(ipat) < 0 && k <= std::abs(tp::NSCAT(ipat))) return look_scatt::sfint(ipat, 2000.0f * std::sqrt(s2), k);
  return tp::AC(1, k, ipat) * std::exp(-tp::AC(2, k, ipat) * s2) + tp::AC(3, k, ipat) * std::exp(-tp::AC(4, k, ipat) * s2) +
         tp::AC(5, k, ipat) * std::exp(-tp::AC(6, k, ipat) * s2) + tp::AC(7, k, ipat);
}

float weight0(const mag_call& mc, float ff, int j) {
  return ff * mag_length * std::exp(-tp::XL(j, 4) * mc.s2) * mc.wcen;
}

void reduce_phase_slot(int iat0, int natm, int slot) {
  for (int j = iat0 + 1; j <= iat0 + natm; ++j)
    if (tp::LP(j, slot) != 0) tp::XL(j, slot) -= std::trunc(tp::XL(j, slot));
}

namespace {

// The magnetic matrix of operator g and set m (with the domain matrix) by
// rows into e (twelve entries, the last three 0).
void mag_matrix(const mag_call& mc, const structure_factors_mod::rotation_row* rot, int m, int g, float* e) {
  const int n = tp::MVEC(mc.iph, m, g);
  if (std::abs(n) < 1 || std::abs(n) > 36)
    fail(" => Magnetic matrix number " + std::to_string(n) + " of operator " + std::to_string(g) + " and set " +
         std::to_string(m) + phase_text(mc.iph) + " is not one of +/-1 to 36");
  const float* R = rot[n + 36];
  if (!mc.have_dom) {
    std::memcpy(e, R, 12 * sizeof(float));
    return;
  }
  for (int i = 0; i < 3; ++i)
    for (int k = 1; k <= 3; ++k)
      e[3 * i + k - 1] = R[3 * i] * mc.D(1, k) + R[3 * i + 1] * mc.D(2, k) + R[3 * i + 2] * mc.D(3, k);
  e[9] = e[10] = e[11] = 0.0f;
}

}  // namespace

namespace {

// N (Phi(alR Re F) + Phi(alI Im F)) with Phi(V) = |V|^2 - (Q.V)^2/|Q|^2; 0 for
// s2 <= 0. gA and gB receive the gradients of Phi at the two parts.
float perp2(const mag_call& mc, const cvec3& F, float gA[3], float gB[3]) {
  for (int i = 0; i < 3; ++i) gA[i] = gB[i] = 0.0f;
  if (!(mc.s2 > 0.0f)) return 0.0f;
  const float p = 0.25f / mc.s2;
  auto phi = [&](const float V[3], float g[3]) {
    float m2 = 0.0f, qv = 0.0f;
    float GV[3];
    for (int i = 0; i < 3; ++i) {
      GV[i] = mc.G[i][0] * V[0] + mc.G[i][1] * V[1] + mc.G[i][2] * V[2];
      m2 += V[i] * GV[i];
      qv += mc.q[i] * V[i];
    }
    for (int i = 0; i < 3; ++i) g[i] = 2.0f * (GV[i] - qv * mc.q[i] * p);
    return m2 - qv * qv * p;
  };
  float A[3], B[3];
  for (int i = 0; i < 3; ++i) A[i] = mc.alR * F.a[i].real(), B[i] = mc.alI * F.a[i].imag();
  return mc.N * (phi(A, gA) + phi(B, gB));
}

}  // namespace

void add_deriv(const mag_call& mc, int j, int slot, const cvec3& dZ, const float gA[3], const float gB[3]) {
  const int code = tp::LP(j, slot);
  if (code <= 0 || code > tp::MAXS) return;
  float d = 0.0f;
  for (int i = 0; i < 3; ++i) d += mc.alR * dZ.a[i].real() * gA[i] + mc.alI * dZ.a[i].imag() * gB[i];
  tp::DERIV(code) += mc.N * d * tp::A(j, slot);
}

float fourier_sum(mag_call& mc, const fourier_moments& mom, const float* ffs, int magph_slot) {
  const int nm = tp::NMAGR(mc.iph);
  if (nm > tp::NMAGM)
    fail(" => Too many magnetic matrix sets" + phase_text(mc.iph) + ": " + std::to_string(nm) + " (at most " +
         std::to_string(tp::NMAGM) + ")");
  row_matrix* M = matrices_for(nm, mc.nsym);
  const structure_factors_mod::rotation_row* const rot = structure_factors_mod::rotation_table();
  for (int m = 1; m <= nm; ++m)
    for (int g = 1; g <= mc.nsym; ++g) mag_matrix(mc, rot, m, g, M[(m - 1) * mc.nsym + g - 1].e);

  atom_work* aw = work_for(mc.natm);
  form_cache form{mc.ipat, mc.s2};
  cvec3 F;
  for (int i = 1; i <= mc.natm; ++i) {
    const int j = mc.iat0 + i;
    atom_work& a = aw[i - 1];
    a.on = admitted(mc, j);
    if (!a.on) continue;
    const int m = tp::IMAGR(j);
    if (m < 1 || m > nm)
      fail(" => Magnetic matrix set " + std::to_string(m) + " of atom " + tp::ATEXT(j) + phase_text(mc.iph) +
           " is not one of 1 to " + std::to_string(nm));
    const double x[3] = {tp::XL(j, 1), tp::XL(j, 2), tp::XL(j, 3)};
    const float b11 = tp::XL(j, 13), b22 = tp::XL(j, 14), b33 = tp::XL(j, 15);
    const float b12 = tp::XL(j, 16), b13 = tp::XL(j, 17), b23 = tp::XL(j, 18);
    const bool aniso = b11 != 0.0f || b22 != 0.0f || b33 != 0.0f || b12 != 0.0f || b13 != 0.0f || b23 != 0.0f;
    const bool dpos = mc.deriv && refined_any(j, 1, 3);
    const double mp = tp::XL(j, magph_slot);
    a.W = cmat3{};
    // The position parts are read only for an atom whose positions are refined.
    if (dpos)
      for (auto& w : a.Wq) w = cmat3{};
    for (int g = 1; g <= mc.nsym; ++g) {
      const vec3f& H = mc.H[g - 1];
      const double t = H(1) * x[0] + H(2) * x[1] + H(3) * x[2] + mc.tau[g - 1] +
                       mc.s * (mp + tp::PMAG(mc.iph, m, g));
      float T = 1.0f;
      if (aniso)
        T = std::exp(-(b11 * H(1) * H(1) + b22 * H(2) * H(2) + b33 * H(3) * H(3) + 2.0f * b12 * H(1) * H(2) +
                       2.0f * b13 * H(1) * H(3) + 2.0f * b23 * H(2) * H(3)));
      const float arg = twopi * static_cast<float>(t - std::floor(t));
      const float ec = T * std::cos(arg), es = T * std::sin(arg);
      const float* Mr = M[(m - 1) * mc.nsym + g - 1].e;
      accumulate9(a.W.re, a.W.im, ec, es, Mr);
      if (dpos) {
        // d/dx_q of exp(i phi) = 2 pi i H_q exp(i phi).
        for (int q = 0; q < 3; ++q) {
          const float hq = twopi * H(q + 1), qc = -hq * es, qs = hq * ec;
          accumulate9(a.Wq[q].re, a.Wq[q].im, qc, qs, Mr);
        }
      }
    }
    const float ff = ffs ? ffs[i - 1] : form(tp::PTR(j, 2, mc.ipat));
    a.f0 = weight0(mc, ff, j);
    a.f = a.f0 * tp::XL(j, 5);
    a.S = mom.S(i);
    a.Z = scaled(a.W * a.S, a.f);
    F += a.Z;
  }
  float gA[3], gB[3];
  const float fm2 = perp2(mc, F, gA, gB);
  if (!mc.deriv || !(mc.s2 > 0.0f)) return fm2;

  for (int i = 1; i <= mc.natm; ++i) {
    const atom_work& a = aw[i - 1];
    if (!a.on) continue;
    const int j = mc.iat0 + i;
    for (int q = 1; q <= 3; ++q)
      if (tp::LP(j, q) != 0) add_deriv(mc, j, q, scaled(a.Wq[q - 1] * a.S, a.f), gA, gB);
    if (tp::LP(j, 4) != 0) add_deriv(mc, j, 4, scaled(a.Z, -mc.s2), gA, gB);
    if (tp::LP(j, 5) != 0) add_deriv(mc, j, 5, scaled(a.W * a.S, a.f0), gA, gB);
    for (int k = 6; k <= 12; ++k) {
      if (tp::LP(j, k) == 0) continue;
      if (k == magph_slot) {
        add_deriv(mc, j, k, scaled(a.Z, cplx(0.0f, twopi * mc.s)), gA, gB);
        continue;
      }
      cvec3 d;
      if (mom.dS(i, k, d)) add_deriv(mc, j, k, scaled(a.W * d, a.f), gA, gB);
    }
  }
  return fm2;
}

}  // namespace detail

// ---------------------------------------------------------------- Fourier components

namespace {

// Rebuilds the moment vectors of a phase given by Fourier components.
void prepare_fourier(int iph, int iat0, int natm) {
  if (tp::mag_prep(iph) == 1) return;
  detail::reduce_phase_slot(iat0, natm, 12);
  const auto& cell = tp::cellp(iph);
  const bool spherical = tp::JBT(iph) <= 0;
  for (int j = iat0 + 1; j <= iat0 + natm; ++j) {
    if (!spherical) {
      mom_R(j) = vec3f{tp::XL(j, 6), tp::XL(j, 7), tp::XL(j, 8)};
      mom_I(j) = vec3f{tp::XL(j, 9), tp::XL(j, 10), tp::XL(j, 11)};
      continue;
    }
    for (int part = 0; part < 2; ++part) {
      const int s0 = part == 0 ? 6 : 9;
      const float m = tp::XL(j, s0), ph = tp::XL(j, s0 + 1), th = tp::XL(j, s0 + 2);
      (part == 0 ? mom_R(j) : mom_I(j)) = crystal_moment(cell, m, ph, th);
      // Derivatives per unit modulus and per degree.
      namespace mg = crystlib::math_gen;
      const float sp = mg::sind_sp(ph), cp = mg::cosd_sp(ph), st = mg::sind_sp(th), ct = mg::cosd_sp(th);
      mom_d(3 * part + 1, j) = crystal_components(cell, vec3f{cp * st, sp * st, ct});
      mom_d(3 * part + 2, j) = crystal_components(cell, vec3f{-m * deg * sp * st, m * deg * cp * st, 0.0f});
      mom_d(3 * part + 3, j) = crystal_components(cell, vec3f{m * deg * cp * ct, m * deg * sp * ct, -m * deg * st});
    }
  }
  tp::mag_prep(iph) = 1;
}

struct fourier_components final : detail::fourier_moments {
  const mag_call& mc;
  bool spherical;
  fourier_components(const mag_call& m, bool sph) : mc(m), spherical(sph) {}
  cplx g() const { return cplx(0.0f, -mc.w * mc.c * mc.s); }  // factor of the imaginary component
  cvec3 S(int i) const override {
    const int j = mc.iat0 + i;
    cvec3 r = real_vec(mom_R(j), mc.w);
    r += real_vec(mom_I(j), g());
    return r;
  }
  bool dS(int i, int slot, cvec3& out) const override {
    const int j = mc.iat0 + i;
    if (slot < 6 || slot > 11) return false;
    const int k = slot - 5;  // 1..6
    const cplx f = k <= 3 ? cplx(mc.w, 0.0f) : g();
    if (spherical) {
      out = real_vec(mom_d(k, j), f);
    } else {
      out = cvec3{};
      out.a[(k - 1) % 3] = f;
    }
    return true;
  }
};

void fourier_call(int ipat, int iref, int iph, int nsym, int natm, int iat0, int icent, const vec3f& hvec, float s2,
                  float& fm2, const int* chir, const mat3i* dom, const float* ffs) {
  mag_call mc;
  detail::setup(mc, ipat, iref, iph, nsym, natm, iat0, icent, hvec, s2, chir, dom, ffs == nullptr);
  prepare_fourier(iph, iat0, natm);
  fourier_components mom(mc, tp::JBT(iph) <= 0);
  fm2 = detail::fourier_sum(mc, mom, ffs, 12);
}

// The caller's form-factor table of the searches: Y(natm*(irefmax-iref)+i, 2).
const float* table_of(int irefmax, int iref, int natm) {
  const long long first = static_cast<long long>(natm) * (irefmax - iref) + 1;
  if (natm > 0 && (first < 1 || first + natm - 1 > tp::Y.size(1) || tp::Y.size(2) < 2))
    fail(" => Number of atoms x Reflections too big!");
  return natm > 0 ? &tp::Y(static_cast<int>(first), 2) : nullptr;
}

}  // namespace

void calmag(int ipat, int iref, int iph, int nsym, int natm, int iat0, int icent, const vec3f& hvec, float s2,
            float& fm2, const int* chir, const mat3i* dom) {
  fourier_call(ipat, iref, iph, nsym, natm, iat0, icent, hvec, s2, fm2, chir, dom, nullptr);
}

void calmag_nd(int ipat, int irefmax, int iref, int iph, int nsym, int natm, int iat0, int icent, const vec3f& hvec,
               float s2, float& fm2, const int* chir, const mat3i* dom) {
  static const float none = 0.0f;
  const float* t = table_of(irefmax, iref, natm);
  fourier_call(ipat, iref, iph, nsym, natm, iat0, icent, hvec, s2, fm2, chir, dom, t ? t : &none);
}

void calmag_link(int n, int k, int ph, int nsym, int nat, int nprev, int icent, const vec3f& h, float s2, float& f2) {
  calmag(n, k, ph, nsym, nat, nprev, icent, h, s2, f2);
}

// ---------------------------------------------------------------- basis functions

namespace {

void bas_call(int ipat, int iref, int iph, int nsym, int natm, int iat0, int icent, const vec3f& hvec, float s2,
              float& fm2, const int* chir, const mat3i* dom, const float* ffs) {
  mag_call mc;
  detail::setup(mc, ipat, iref, iph, nsym, natm, iat0, icent, hvec, s2, chir, dom, ffs == nullptr);
  if (tp::mag_prep(iph) != 3) {
    detail::reduce_phase_slot(iat0, natm, 12);
    tp::mag_prep(iph) = 3;
  }
  const int nbas = tp::N_BAS(iph);
  if (nbas < 0 || nbas > tp::NBASIS)
    fail(" => Too many basis functions" + phase_text(iph) + ": " + std::to_string(nbas) + " (at most " +
         std::to_string(tp::NBASIS) + ")");
  // The blocks of a phase follow those of the earlier basis-function phases,
  // as the control-file reader stores them.
  int koff = 0;
  for (int p = 1; p < iph; ++p)
    if (tp::ISYM(p) == -2) koff += std::abs(tp::NMAGR(p));
  const int nblk = std::abs(tp::NMAGR(iph));
  // Coefficient slots of basis functions 1 to 9; functions 10 to 12 have no
  // slot and a coefficient of 0.
  static constexpr int coef_slot[tp::NBASIS] = {6, 7, 8, 9, 10, 11, 13, 14, 15, 0, 0, 0};
  const float r = mc.c;
  cplx eta[tp::NBASIS];
  for (int n = 1; n <= nbas; ++n) {
    const float u = tp::ICOMPL(n, iph) != 0 ? 1.0f : 0.0f;
    eta[n - 1] = cplx(1.0f - u, -mc.s * u);
  }

  atom_work* aw = work_for(natm);
  detail::form_cache form{ipat, s2};
  cvec3 F;
  for (int i = 1; i <= natm; ++i) {
    const int j = iat0 + i;
    atom_work& a = aw[i - 1];
    a.on = detail::admitted(mc, j);
    if (!a.on) continue;
    const int blk = koff + tp::IMAGR(j);
    if (tp::IMAGR(j) < 1 || tp::IMAGR(j) > nblk || blk > tp::NIREPS)
      fail(" => Block of basis functions " + std::to_string(tp::IMAGR(j)) + " of atom " + tp::ATEXT(j) +
           phase_text(iph) + " is not one of the phase's " + std::to_string(nblk) + " blocks (at most " +
           std::to_string(tp::NIREPS) + " in all phases)");
    float cn[tp::NBASIS] = {};
    for (int n = 1; n <= nbas; ++n) cn[n - 1] = coef_slot[n - 1] ? mc.w * tp::XL(j, coef_slot[n - 1]) : 0.0f;
    const bool dpos = mc.deriv && refined_any(j, 1, 3);
    const double x[3] = {tp::XL(j, 1), tp::XL(j, 2), tp::XL(j, 3)};
    const double mp = tp::XL(j, 12);
    a.Z = cvec3{};
    for (auto& z : a.Zq) z = cvec3{};
    for (int n = 0; n < nbas; ++n) a.K[n] = cvec3{};
    for (int g = 1; g <= nsym; ++g) {
      const vec3f& H = mc.H[g - 1];
      const double t = mc.s * mp + mc.tau[g - 1] + x[0] * H(1) + x[1] * H(2) + x[2] * H(3);
      const double arg = 6.283185307179586 * (t - std::floor(t));
      const cplx e(static_cast<float>(std::cos(arg)), static_cast<float>(std::sin(arg)));
      cvec3 Sg;
      for (int n = 1; n <= nbas; ++n) {
        cvec3 B;
        for (int q = 1; q <= 3; ++q)
          B(q) = cplx(tp::BASR(q, n, blk, g), -r * mc.s * tp::BASI(q, n, blk, g));
        if (mc.have_dom) {
          cvec3 DB;
          for (int q = 1; q <= 3; ++q) DB(q) = mc.D(q, 1) * B(1) + mc.D(q, 2) * B(2) + mc.D(q, 3) * B(3);
          B = DB;
        }
        Sg += scaled(B, eta[n - 1] * cn[n - 1]);
        if (mc.deriv) a.K[n - 1] += scaled(B, eta[n - 1] * e);
      }
      const cvec3 SP = scaled(Sg, e);
      a.Z += SP;
      if (dpos)
        for (int q = 0; q < 3; ++q) a.Zq[q] += scaled(SP, cplx(0.0f, twopi * H(q + 1)));
    }
    const float ff = ffs ? ffs[i - 1] : form(tp::PTR(j, 2, ipat));
    a.f0 = detail::weight0(mc, ff, j);
    a.f = a.f0 * tp::XL(j, 5);
    F += scaled(a.Z, a.f);
  }
  float gA[3], gB[3];
  fm2 = detail::perp2(mc, F, gA, gB);
  if (!mc.deriv || !(s2 > 0.0f)) return;
  for (int i = 1; i <= natm; ++i) {
    const atom_work& a = aw[i - 1];
    if (!a.on) continue;
    const int j = iat0 + i;
    for (int q = 1; q <= 3; ++q)
      if (tp::LP(j, q) != 0) detail::add_deriv(mc, j, q, scaled(a.Zq[q - 1], a.f), gA, gB);
    if (tp::LP(j, 4) != 0) detail::add_deriv(mc, j, 4, scaled(a.Z, -s2 * a.f), gA, gB);
    if (tp::LP(j, 5) != 0) detail::add_deriv(mc, j, 5, scaled(a.Z, a.f0), gA, gB);
    if (tp::LP(j, 12) != 0) detail::add_deriv(mc, j, 12, scaled(a.Z, cplx(0.0f, twopi * mc.s * a.f)), gA, gB);
    for (int n = 1; n <= nbas; ++n) {
      const int k = coef_slot[n - 1];
      if (k != 0 && tp::LP(j, k) != 0) detail::add_deriv(mc, j, k, scaled(a.K[n - 1], mc.w * a.f), gA, gB);
    }
  }
}

}  // namespace

void calmag_bas(int ipat, int iref, int iph, int nsym, int natm, int iat0, int icent, const vec3f& hvec, float s2,
                float& fm2, const int* chir, const mat3i* dom) {
  bas_call(ipat, iref, iph, nsym, natm, iat0, icent, hvec, s2, fm2, chir, dom, nullptr);
}

void calmag_basnd(int ipat, int irefmax, int iref, int iph, int nsym, int natm, int iat0, int icent,
                  const vec3f& hvec, float s2, float& fm2, const int* chir, const mat3i* dom) {
  static const float none = 0.0f;
  const float* t = table_of(irefmax, iref, natm);
  bas_call(ipat, iref, iph, nsym, natm, iat0, icent, hvec, s2, fm2, chir, dom, t ? t : &none);
}

void calmag_bas_link(int n, int k, int ph, int nsym, int nat, int nprev, int icent, const vec3f& h, float s2,
                     float& f2) {
  calmag_bas(n, k, ph, nsym, nat, nprev, icent, h, s2, f2);
}

}  // namespace engine::zv_mag
