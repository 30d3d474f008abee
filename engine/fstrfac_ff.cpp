// Form factors of atoms described by a form-factor kind: spherical shell,
// refinable anomalous terms, uniform and graded spheres, the oriented
// objects (cylinder, parallelepiped, ellipsoid of revolution) and the
// aspherical density on spherical harmonics; the magnetic kinds scatter as 1
// in a nuclear structure factor.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>

#include "crystlib/farray.h"
#include "crystlib/fortran_format.h"
#include "crystlib/otl_math_gen_functions.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_spher_harm.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fscat.h"
#include "engine/fstrfac.h"

namespace engine::structure_factors_mod {

using namespace engine::tessival_params;
using engine::tessival_inout::stop_cond;
namespace ffv = engine::form_fac_var;
namespace ff = crystlib::fortran_format;

namespace {

constexpr double fourpi_d = 12.566370614359172954;
constexpr double pi_d = 3.14159265358979323846;
constexpr double twopi_d = 6.28318530717958647692;
constexpr int listing_unit = 7;

// g1 = 3(sin x - x cos x)/x^3 and its derivative; the series below 0.01
// avoids the cancellation of the closed form.
void sphere1(double x, double& g, double& dg) {
  if (std::fabs(x) < 1.0e-2) {
    const double x2 = x * x;
    g = 1.0 - x2 / 10.0 + x2 * x2 / 280.0;
    dg = -x / 5.0 + x * x2 / 70.0;
    return;
  }
  const double s = std::sin(x), c = std::cos(x);
  g = 3.0 * (s - x * c) / (x * x * x);
  dg = 3.0 * s / (x * x) - 3.0 * g / x;
}

// g2 = 60(2x + x cos x - 3 sin x)/x^5 and its derivative.
void sphere2(double x, double& g, double& dg) {
  if (std::fabs(x) < 5.0e-2) {
    const double x2 = x * x;
    g = 1.0 - x2 / 21.0;
    dg = -2.0 * x / 21.0;
    return;
  }
  const double s = std::sin(x), c = std::cos(x);
  const double x5 = x * x * x * x * x;
  const double num = 2.0 * x + x * c - 3.0 * s;
  g = 60.0 * num / x5;
  dg = 60.0 * (2.0 - 2.0 * c - x * s) / x5 - 5.0 * g / x;
}

// sin x / x and its derivative.
void sinc(double x, double& g, double& dg) {
  if (std::fabs(x) < 1.0e-3) {
    g = 1.0 - x * x / 6.0;
    dg = -x / 3.0;
    return;
  }
  g = std::sin(x) / x;
  dg = (std::cos(x) - g) / x;
}


// ------------------------------------------------------------ oriented objects

// Rotation of the Cartesian scattering vector from the angles a = Phi,
// b = Th., c = Chi, and its derivatives with respect to each angle.
void rotation(double a, double b, double c, double M[3][3], double dM[3][3][3]) {
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
               sc = std::sin(c);
  M[0][0] = cc * ca * cb - sc * sa, M[1][0] = -sc * ca * cb - cc * sa, M[2][0] = ca * sb;
  M[0][1] = sc * ca + cc * sa * cb, M[1][1] = cc * ca - sc * sa * cb, M[2][1] = sa * sb;
  M[0][2] = -sb * cc, M[1][2] = sb * sc, M[2][2] = cb;
  double(*d)[3] = dM[0];  // Phi
  d[0][0] = -cc * sa * cb - sc * ca, d[1][0] = sc * sa * cb - cc * ca, d[2][0] = -sa * sb;
  d[0][1] = -sc * sa + cc * ca * cb, d[1][1] = -cc * sa - sc * ca * cb, d[2][1] = ca * sb;
  d[0][2] = 0.0, d[1][2] = 0.0, d[2][2] = 0.0;
  d = dM[1];  // Th.
  d[0][0] = -cc * ca * sb, d[1][0] = sc * ca * sb, d[2][0] = ca * cb;
  d[0][1] = -cc * sa * sb, d[1][1] = sc * sa * sb, d[2][1] = sa * cb;
  d[0][2] = -cb * cc, d[1][2] = cb * sc, d[2][2] = -sb;
  d = dM[2];  // Chi
  d[0][0] = -sc * ca * cb - cc * sa, d[1][0] = -cc * ca * cb + sc * sa, d[2][0] = 0.0;
  d[0][1] = cc * ca - sc * sa * cb, d[1][1] = -sc * ca - cc * sa * cb, d[2][1] = 0.0;
  d[0][2] = sb * sc, d[1][2] = sb * cc, d[2][2] = 0.0;
}

std::string fw(const char* f, float v) { return ff::write(f, {v}); }

// The listing of an object at its set-up.
void list_object(int j, const ffv::object_record& o) {
  auto out = [](const std::string& t) { crystlib::units::write_record(listing_unit, t); };
  out("");
  out(std::string(33, ' ') + "Form factor option");
  out("");
  out(std::string(15, ' ') + "Oriented objects: cylinder, parallelepiped, ellipsoid of revolution");
  out(std::string(15, ' ') + std::string(52, '='));
  out("");
  out("");
  out(ff::write("(a,a4,4x,3f8.5)", {" ==> ", ATEXT(j), XL(j, 1), XL(j, 2), XL(j, 3)}));
  auto f = [](double v) { return static_cast<float>(v); };
  const std::string angles = "       Th.=" + fw("(f6.3)", f(o.ang[1])) + "   Phi=" + fw("(f6.3)", f(o.ang[0])) +
                             "   Chi=" + fw("(f6.3)", f(o.ang[2]));
  switch (o.kind) {
    case 3:
      out("       R1=" + fw("(f6.3)", f(o.dim[0])) + "   R2=" + fw("(f6.3)", f(o.dim[1])) + "   R3=" +
          fw("(f6.3)", f(o.dim[2])) + "   Exc.=" + fw("(f7.3)", f(o.dim[3])));
      out(angles);
      out("       D.sh1.=" + fw("(f8.3)", f(o.w[0])) + "   D.sh2=" + fw("(f8.3)", f(o.w[1])) + "   D.sh3=" +
          fw("(f8.3)", f(o.w[2])));
      return;
    case 4:
      out("       Rint.=" + fw("(f7.3)", f(o.dim[0])) + "   Rext.=" + fw("(f7.3)", f(o.dim[1])) + "   Height=" +
          fw("(f7.3)", f(o.dim[2])));
      out(angles);
      out("       D.Sh1=" + fw("(f8.3)", f(o.w[0])) + "   D.sh2=" + fw("(f8.3)", f(o.w[1])));
      return;
    default:
      out("       XL1=" + fw("(f6.3)", f(o.dim[0])) + "   YL1=" + fw("(f6.3)", f(o.dim[1])) + "   ZL1=" +
          fw("(f6.3)", f(o.dim[2])));
      out("       XL2=" + fw("(f6.3)", f(o.dim[3])) + "   YL2=" + fw("(f6.3)", f(o.dim[4])) + "   ZL2=" +
          fw("(f6.3)", f(o.dim[5])));
      out(angles);
      out("       D.Sh1=" + fw("(f8.3)", f(o.w[0])) + "   D.sh2=" + fw("(f8.3)", f(o.w[1])));
      return;
  }
}

// The object record of atom j for the current cycle: set up at its first
// call of the cycle.
const ffv::object_record& object_of(int j, int kind) {
  if (ffv::cycle != engine::fcal1::ICYCLE) {
    for (auto& o : ffv::objects) o.set = false;
    ffv::cycle = engine::fcal1::ICYCLE;
  }
  if (j < 1 || j > ffv::max_objects) {
    engine::tessival_inout::mess_cons(ff::write("(a,i3)", {" => Number of objects greater than the maximum:",
                                                           ffv::max_objects}));
    stop_cond(" Too many form factors", 1);
    std::abort();
  }
  ffv::object_record& o = ffv::objects(j);
  if (o.set && o.kind == kind) return o;
  if (kind == 6) {
    // A torus has no form factor in this system; a silent zero would pass
    // for a result.
    stop_cond(" The form factor of kind TORE is not defined: describe atom " + ATEXT(j) +
                  " as CYLI, PARA or ELLI",
              1);
    std::abort();
  }
  o = ffv::object_record{};
  o.set = true;
  o.kind = kind;
  for (int k = 0; k < 3; ++k) o.ang[k] = XL(j, 26 + k);
  const int ndim = kind == 2 ? 6 : (kind == 3 ? 4 : 3);
  for (int k = 0; k < ndim; ++k) o.dim[k] = XL(j, 19 + k);
  const int nw = kind == 3 ? 3 : 2;
  for (int k = 0; k < nw; ++k) o.w[k] = XL(j, 29 + k);
  rotation(o.ang[0], o.ang[1], o.ang[2], o.M, o.dM);
  list_object(j, o);
  return o;
}

// Gradient of an object's value: dimensions, weights and the three
// components of the rotated scattering vector.
struct object_grad {
  double dim[6] = {}, w[3] = {}, q[3] = {};
};

// J1(x)/x and its derivative, the series below 1e-3.
void j1_over_x(double x, double& g, double& dg) {
  if (std::fabs(x) < 1.0e-3) {
    const double x2 = x * x;
    g = 0.5 - x2 / 16.0;
    dg = -x / 8.0 + x * x2 / 96.0;
    return;
  }
  const double j0 = crystlib::math_gen::bessj0(static_cast<float>(x));
  const double j1 = crystlib::math_gen::bessj1(static_cast<float>(x));
  g = j1 / x;
  dg = (x * j0 - 2.0 * j1) / (x * x);
}

// Cylinder of half-height H with an inner and an outer radius, axis along
// the rotated z: (1/pi) G(qz) sum_k D_k J(R_k, rho), G = sin(2 pi H qz)/(2 qz),
// J = R J1(2 pi R rho)/rho (the value of a full cylinder of one weight is
// pi R^2 H times the normalised cylinder factor); G and J take their limits
// pi H and pi R^2 on the axis and in the plane of the base.
double cylinder(const ffv::object_record& o, const double q[3], object_grad* g) {
  const double H = o.dim[2], qz = q[2];
  const double rho2 = q[0] * q[0] + q[1] * q[1], rho = std::sqrt(rho2);
  double sg, dsg;
  sinc(twopi_d * H * qz, sg, dsg);
  const double G = pi_d * H * sg;
  double sumJ = 0.0, sumJq = 0.0;  // sum of D J and of D (dJ/d rho)/rho
  for (int k = 0; k < 2; ++k) {
    const double R = o.dim[k], D = o.w[k];
    const double b = twopi_d * R;
    double jg, djg;
    j1_over_x(b * rho, jg, djg);
    const double J = b * R * jg;  // = R J1(b rho)/rho
    sumJ += D * J;
    // (dJ/d rho)/rho = b^3 R jg'(x)/x, with its limit -b^3 R/8 at x = 0.
    const double x = b * rho;
    const double ratio = std::fabs(x) < 1.0e-3 ? -1.0 / 8.0 + x * x / 96.0 : djg / x;
    sumJq += D * b * b * b * R * ratio;
    if (g) {
      g->w[k] = G * J / pi_d;
      // dJ/dR = 2 b jg + b x djg (J = b R jg with b = 2 pi R).
      g->dim[k] = G * D * (2.0 * b * jg + b * x * djg) / pi_d;
    }
  }
  if (g) {
    g->dim[2] = std::cos(twopi_d * H * qz) * sumJ;  // dG/dH = pi cos(2 pi H qz)
    const double dGdq = pi_d * H * dsg * twopi_d * H;
    g->q[2] = dGdq * sumJ / pi_d;
    g->q[0] = G * sumJq * q[0] / pi_d;
    g->q[1] = G * sumJq * q[1] / pi_d;
  }
  return G * sumJ / pi_d;
}

// Two boxes of half-edges X, Y, Z along the rotated axes:
// P = 8 prod sin(2 pi q_i L_i)/(2 pi q_i), each factor L_i on its plane.
double parallelepiped(const ffv::object_record& o, const double q[3], object_grad* g) {
  double fr = 0.0;
  for (int b = 0; b < 2; ++b) {
    const double* L = o.dim + 3 * b;
    double f[3], dfL[3], dfq[3];
    for (int i = 0; i < 3; ++i) {
      double sg, dsg;
      sinc(twopi_d * q[i] * L[i], sg, dsg);
      f[i] = L[i] * sg;
      dfL[i] = std::cos(twopi_d * q[i] * L[i]);
      dfq[i] = L[i] * dsg * twopi_d * L[i];
    }
    const double P = 8.0 * f[0] * f[1] * f[2];
    fr += o.w[b] * P;
    if (g) {
      g->w[b] = P;
      for (int i = 0; i < 3; ++i) {
        const double rest = 8.0 * f[(i + 1) % 3] * f[(i + 2) % 3] * o.w[b];
        g->dim[3 * b + i] = rest * dfL[i];
        g->q[i] += rest * dfq[i];
      }
    }
  }
  return fr;
}

// Ellipsoid of revolution, axial ratio e along the rotated z, three shells:
// (4 pi/3) e sum_k D_k R_k^3 E(2 pi R_k w), w = sqrt(e^2 qz^2 + qx^2 + qy^2),
// E the sphere factor 3(sin x - x cos x)/x^3.
double ellipsoid(const ffv::object_record& o, const double q[3], object_grad* g) {
  const double e = o.dim[3];
  const double w = std::sqrt(e * e * q[2] * q[2] + q[0] * q[0] + q[1] * q[1]);
  const double c = fourpi_d / 3.0;
  double fr = 0.0, sde = 0.0, sdw = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double R = o.dim[k], D = o.w[k], R3 = R * R * R;
    double E, dE;
    sphere1(twopi_d * R * w, E, dE);
    fr += c * e * D * R3 * E;
    if (g) {
      g->w[k] = c * e * R3 * E;
      g->dim[k] = c * e * D * (3.0 * R * R * E + R3 * dE * twopi_d * w);
    }
    sde += D * R3 * E;
    sdw += D * R3 * dE * twopi_d * R;  // d/dw of sum D R^3 E
  }
  if (g) {
    const double dw_de = w > 0.0 ? e * q[2] * q[2] / w : 0.0;
    g->dim[3] = c * (sde + e * sdw * dw_de);
    if (w > 0.0) {
      g->q[0] = c * e * sdw * q[0] / w;
      g->q[1] = c * e * sdw * q[1] / w;
      g->q[2] = c * e * sdw * e * e * q[2] / w;
    }
  }
  return fr;
}

// Value of the object atom j (kind 2, 3, 4 or 6) for the rotated indices hp,
// with the derivatives of the refined slots.
float object_factor(int iph, int j, int kind, const float hp[3], float* dfr, bool refined) {
  const ffv::object_record& o = object_of(j, kind);
  const auto& B = phase_orth_cr_t(iph);
  double qc[3], ql[3];
  for (int i = 0; i < 3; ++i) qc[i] = B(i + 1, 1) * hp[0] + B(i + 1, 2) * hp[1] + B(i + 1, 3) * hp[2];
  for (int i = 0; i < 3; ++i) ql[i] = o.M[i][0] * qc[0] + o.M[i][1] * qc[1] + o.M[i][2] * qc[2];
  object_grad gr;
  object_grad* g = dfr && refined ? &gr : nullptr;
  double fr = 0.0;
  if (kind == 4)
    fr = cylinder(o, ql, g);
  else if (kind == 2)
    fr = parallelepiped(o, ql, g);
  else
    fr = ellipsoid(o, ql, g);
  if (!g) return static_cast<float>(fr);
  auto put = [&](int k, double v) {
    if (LP(j, k) != 0) dfr[k - 1] = static_cast<float>(v);
  };
  const int ndim = kind == 2 ? 6 : (kind == 3 ? 4 : 3);
  for (int k = 0; k < ndim; ++k) put(19 + k, gr.dim[k]);
  for (int k = 0; k < (kind == 3 ? 3 : 2); ++k) put(29 + k, gr.w[k]);
  for (int a = 0; a < 3; ++a) {
    double v = 0.0;
    for (int i = 0; i < 3; ++i)
      v += gr.q[i] * (o.dM[a][i][0] * qc[0] + o.dM[a][i][1] * qc[1] + o.dM[a][i][2] * qc[2]);
    put(26 + a, v);
  }
  return static_cast<float>(fr);
}

}  // namespace

void form_factor(int pat, int iph, int is, int j, float stl2, const float hp[3], float& fr, float& fi, float* dfr,
                 float* dfi) {
  if (dfr)
    for (int k = 0; k < NAT_P; ++k) dfr[k] = 0.0f;
  if (dfi)
    for (int k = 0; k < NAT_P; ++k) dfi[k] = 0.0f;
  fr = 1.0f;
  fi = 0.0f;
  const int kind = look_scatt::object_kind(NTYP(j));
  const bool refined = MAXS > 0 && std::abs(ICRYG) < 2;
  auto put = [&](float* d, int k, double v, bool allowed) {
    if (d && allowed && LP(j, k) != 0) d[k - 1] = static_cast<float>(v);
  };
  const int k0 = std::abs(is);
  float fx = 1.0f, fxx = 0.0f;  // associated species' factor and f''
  if (k0 >= 1 && k0 <= N_SPE) species_factor(pat, iph, k0, stl2, fx, fxx);
  const double Q = fourpi_d * std::sqrt(static_cast<double>(stl2));
  const double Rr = XL(j, 19), Nn = XL(j, 20);
  switch (kind) {
    case 1: {  // SPHS: spherical shell of radius R, N electrons (or lengths)
      double g, dg;
      sinc(Q * Rr, g, dg);
      fr = static_cast<float>(fx * Nn * g);
      fi = fxx;
      put(dfr, 19, fx * Nn * Q * dg, refined);
      put(dfr, 20, fx * g, refined);
      return;
    }
    case 8: {  // ANOM: f' and f'' refined directly
      float fa = 0.0f;
      if (k0 >= 1 && k0 <= N_SPE) {
        fa = AC(9, k0, pat);
        for (int i = 0; i < 4; ++i) fa += AC(2 * i + 1, k0, pat) * std::exp(-AC(2 * i + 2, k0, pat) * stl2);
      }
      fr = fa + XL(j, 19);
      fi = XL(j, 20);
      put(dfr, 19, 1.0, refined);
      put(dfi, 20, 1.0, refined);
      return;
    }
    case 7: {  // SPHE: uniform (n = 1) or graded (n = 2) sphere
      const int n = static_cast<int>(XL(j, 21));
      double g = 1.0, dg = 0.0;
      if (n == 1)
        sphere1(Q * Rr, g, dg);
      else if (n == 2)
        sphere2(Q * Rr, g, dg);
      else
        return;
      fr = static_cast<float>(Nn * g);
      put(dfr, 20, g, true);
      put(dfr, 19, Nn * Q * dg, true);
      return;
    }
    case 9: case 10: case 11: case 12: case 13: case 14: case 15:
      return;  // magnetic kinds: no nuclear form factor
    case 2: case 3: case 4: case 6:
      fr = object_factor(iph, j, kind, hp, dfr, refined);
      return;
    default:
      return;
  }
}

void spher_ffactor(int pat, int iph, int is, int j, float stl2, const float hp[3], float& fr, float& fi, float* dfr,
                   float* dfi) {
  if (dfr)
    for (int k = 0; k < NAT_P; ++k) dfr[k] = 0.0f;
  if (dfi)
    for (int k = 0; k < NAT_P; ++k) dfi[k] = 0.0f;
  fr = 1.0f;
  fi = 0.0f;
  const int set = sp_pointers(j);
  if (set < 1 || set > N_SETS || set > n_spher) {
    stop_cond(" The spherical-harmonics set of atom " + ATEXT(j) + " is not defined", 1);
    return;
  }
  const ylmp_set_type& hs = sa_ylmp(set);
  const int nterms = std::clamp(hs.ncoef, 0, std::min(hs.lmp.ubound(2), NAT_P - 20));
  const bool ylm = hs.typ == "ylmp";
  const int k0 = std::abs(is);
  float fx = 1.0f, fxx = 0.0f;
  if (k0 >= 1 && k0 <= N_SPE) species_factor(pat, iph, k0, stl2, fx, fxx);
  const double Q = fourpi_d * std::sqrt(static_cast<double>(stl2));
  const double R = XL(j, 19), N = XL(j, 20);
  const double x = Q * R;
  const crystlib::vec3f u = crystlib::reflections_utilities::unit_cart_hklr({hp[0], hp[1], hp[2]}, cellp(iph));
  int lmax = 0;
  for (int k = 1; k <= nterms; ++k) lmax = std::max(lmax, hs.lmp(1, k));
  // Spherical Bessel functions of every order of the set at x.
  crystlib::farray<double, 1> sj(crystlib::fb{0, std::max(lmax, 1)}), dj(crystlib::fb{0, std::max(lmax, 1)});
  int nm = 0;
  crystlib::spherical_harmonics::sphjn(lmax, x, nm, sj, dj);
  // f0 without N, so that the derivative in N needs no division.
  const std::complex<double> f1 = std::complex<double>(fx, fxx) * std::sqrt(fourpi_d);
  std::complex<double> S = 0.0, Sp = 0.0;
  const bool refined = MAXS > 0 && std::abs(ICRYG) < 2;
  for (int k = 1; k <= nterms; ++k) {
    const int l = hs.lmp(1, k), m = hs.lmp(2, k), p = hs.lmp(3, k);
    const double Y = ylm ? crystlib::spherical_harmonics::real_spher_harm_ucvec(l, m, p, u)
                         : crystlib::spherical_harmonics::cubic_harm_ucvec(l, m, u);
    static const std::complex<double> il[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const std::complex<double> t = il[((l % 4) + 4) % 4] * Y;
    const double jl = l >= 0 && l <= nm ? sj(l) : 0.0, djl = l >= 0 && l <= nm ? dj(l) : 0.0;
    const double c = XL(j, 20 + k);
    S += c * t * jl;
    Sp += c * t * djl;
    if (refined && LP(j, 20 + k) != 0) {
      const std::complex<double> d = f1 * N * t * jl;
      if (dfr) dfr[20 + k - 1] = static_cast<float>(d.real());
      if (dfi) dfi[20 + k - 1] = static_cast<float>(d.imag());
    }
  }
  const std::complex<double> F = f1 * N * S;
  fr = static_cast<float>(F.real());
  fi = static_cast<float>(F.imag());
  if (!refined) return;
  if (LP(j, 19) != 0) {
    const std::complex<double> d = Q * f1 * N * Sp;
    if (dfr) dfr[18] = static_cast<float>(d.real());
    if (dfi) dfi[18] = static_cast<float>(d.imag());
  }
  if (LP(j, 20) != 0) {
    const std::complex<double> d = f1 * S;
    if (dfr) dfr[19] = static_cast<float>(d.real());
    if (dfi) dfi[19] = static_cast<float>(d.imag());
  }
}

}  // namespace engine::structure_factors_mod
