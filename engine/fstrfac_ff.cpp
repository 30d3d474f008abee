// Form factors of atoms described by a form-factor kind: spherical shell,
// refinable anomalous terms, uniform and graded spheres; the magnetic kinds
// scatter as 1 in a nuclear structure factor.
#include <cmath>
#include <cstdlib>

#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fscat.h"
#include "engine/fstrfac.h"

namespace engine::structure_factors_mod {

using namespace engine::tessival_params;
using engine::tessival_inout::stop_cond;

namespace {

constexpr double fourpi_d = 12.566370614359172954;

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

}  // namespace

void form_factor(int pat, int iph, int is, int j, float stl2, const float hp[3], float& fr, float& fi, float* dfr,
                 float* dfi) {
  (void)hp;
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
      stop_cond(" Form factors of oriented objects (PARA, ELLI, CYLI, TORE) are not available in this version", 1);
      return;
    default:
      return;
  }
}

void spher_ffactor(int pat, int iph, int is, int j, float stl2, const float hp[3], float& fr, float& fi, float* dfr,
                   float* dfi) {
  (void)pat, (void)iph, (void)is, (void)j, (void)stl2, (void)hp, (void)dfr, (void)dfi;
  fr = 1.0f;
  fi = 0.0f;
  stop_cond(" Aspherical form factors (SASH) are not available in this version", 1);
}

}  // namespace engine::structure_factors_mod
