// Restraints of the least-squares cycle: linear restraints between refined
// parameters, soft distance, angle and moment restraints of the phases, and
// the cycle's variant of the nuclear structure factor.
//
// Every restraint is one observation: a residual obs - cal, a weight
// chi / sigma^2 and the gradient of cal with respect to the refined
// parameters. The gradient is gathered per parameter first (a parameter may
// be named by several terms, or carry the coordinates of both atoms of a
// restraint), then the full outer product enters the upper triangle of RJAC.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_symmetry.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fstrfac.h"

namespace engine::fcal1 {

namespace {

using namespace engine::tessival_params;
namespace io = engine::tessival_inout;
namespace ff = crystlib::fortran_format;

// Serves both ways: cell angles in degrees are divided by it before cos, and acos results are
// multiplied by it.
constexpr double rad_to_deg = 57.295779513082320877;

// The refined parameters of one observation and the derivative of its
// calculated value with respect to each (at most 10 linear terms or the
// coordinates of three atoms).
struct gradient {
  // Entries 0 to n-1 are in use, in order of arrival and not sorted by parameter. add makes no
  // test for room, so one observation may name at most 12 different parameters.
  std::array<int, 12> par{};
  std::array<double, 12> g{};
  int n = 0;
  void add(int p, double v) {
    // A coordinate whose parameter number lies outside 1 to MAXS is not refined here: it still
    // shapes the calculated value but leaves no derivative.
    if (p < 1 || p > MAXS) return;
    // Contributions to the same parameter are summed: derivatives 0.3 and 0.5 for parameter 7
    // become one entry of 0.8.
    for (int i = 0; i < n; ++i)
      if (par[i] == p) {
        g[i] += v;
        return;
      }
    par[n] = p;
    g[n] = v;
    ++n;
  }
};

// One observation of weight w and residual delta in the normal equations.
void add_observation(const gradient& gr, double w, double delta) {
  for (int i = 0; i < gr.n; ++i) {
    const int p = gr.par[i];
    VX(p) = static_cast<float>(VX(p) + w * delta * gr.g[i]);
    for (int j = 0; j < gr.n; ++j) {
      const int q = gr.par[j];
      // The triangle is chosen by parameter number, not by position in the list. With par = {9, 4}
      // the elements (9,9), (4,9) and (4,4) are updated and (9,4) is skipped.
      if (q >= p) RJAC(p, q) = static_cast<float>(RJAC(p, q) + w * gr.g[i] * gr.g[j]);
    }
  }
}

// Cell lengths and the metric of cosines of phase ph.
struct metric {
  // G holds cosines alone and no lengths. Fractional differences must therefore be multiplied by
  // abc before G is applied, while moment components along the axes go in as they are.
  double abc[3];
  double G[3][3];
};
metric phase_metric(int ph) {
  metric m{};
  const auto& c = cellp(ph);
  for (int i = 0; i < 3; ++i) m.abc[i] = c.cell(i + 1);
  const double ca = std::cos(c.ang(1) / rad_to_deg), cb = std::cos(c.ang(2) / rad_to_deg),
               cg = std::cos(c.ang(3) / rad_to_deg);
  m.G[0][0] = m.G[1][1] = m.G[2][2] = 1.0;
  m.G[0][1] = m.G[1][0] = cg;
  m.G[0][2] = m.G[2][0] = cb;
  m.G[1][2] = m.G[2][1] = ca;
  return m;
}

// Call this before distan2 or angle2: image and back look up the rotation by abs(n) and take the
// inversion from its sign, so 0 has no meaning. -36 passes, 0 and 37 do not.
void check_rotation(int n, const char* what, int k, int ph) {
  if (n != 0 && std::abs(n) <= 36) return;
  io::stop_cond(ff::write("(a,a,a,i4,a,i3,a,i0,a)", {" => The rotation number of soft ", what, " constraint", k,
                                                     " of phase", ph, " is ", n, ": it must be 1 to 36 or its negative"}),
                1);
}

// x' = T + s R x for the signed rotation number n.
void image(int n, const float T[3], const float x[3], double out[3]) {
  // The sign acts on the rotated coordinates and not on the translation: n = -5 gives T - R5 x.
  const auto& R = proper_rotation(std::abs(n));
  const double s = n < 0 ? -1.0 : 1.0;
  for (int i = 1; i <= 3; ++i)
    out[i - 1] = T[i - 1] + s * (R(i, 1) * x[0] + R(i, 2) * x[1] + R(i, 3) * x[2]);
}

// v = s R^T u for the signed rotation number n.
void back(int n, const double u[3], float out[3]) {
  // The indices of R are swapped against image because this is the chain rule: the derivative of
  // x' to x is s R, so a gradient with respect to x' returns to x through the transpose. T drops
  // out.
  const auto& R = proper_rotation(std::abs(n));
  const double s = n < 0 ? -1.0 : 1.0;
  for (int j = 1; j <= 3; ++j) out[j - 1] = static_cast<float>(s * (R(1, j) * u[0] + R(2, j) * u[1] + R(3, j) * u[2]));
}

void gmul(const metric& m, const double v[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = m.G[i][0] * v[0] + m.G[i][1] * v[1] + m.G[i][2] * v[2];
}

// With nothing counted the result is zero rather than a division by zero.
float mean_or_zero(double sum, int used) { return used > 0 ? static_cast<float>(sum / used) : 0.0f; }
float rms_or_zero(double sum, int used) { return used > 0 ? static_cast<float>(std::sqrt(sum / used)) : 0.0f; }

// The first two characters of a text, blank-filled.
std::string first_two(const std::string& t) {
  // Padding lets a one-letter label such as "O" match "O " in a longer text. "Fe1" and "Fe2" both
  // reduce to "Fe".
  std::string r = t.substr(0, 2);
  r.resize(2, ' ');
  return r;
}

// The coordinates of an atom: XL(atom, 1..3) are not contiguous, so copy.
std::array<float, 3> position(int atom) { return {XL(atom, 1), XL(atom, 2), XL(atom, 3)}; }

// LP gives the parameter number of a coordinate and A the factor from parameter shift to
// coordinate shift, so A times the coordinate derivative is the derivative to the parameter. scale
// completes derivatives that arrive without a common factor.
void add_atom(gradient& gr, int atom, const float d[3], double scale) {
  for (int j = 1; j <= 3; ++j) gr.add(LP(atom, j), A(atom, j) * d[j - 1] * scale);
}

}  // namespace

const crystlib::fmat<int, 3, 3>& proper_rotation(int m) { return crystlib::crystallographic_symmetry::Ref_Rotations(m); }

void l_restrain(float chi2) {
  sum_lin_res = 0.0f;
  for (int r = 1; r <= NLINC; ++r) {
    const int nt = num_coef(r);
    const std::string name = ff::write("(a,i3,a,a,a)", {" => Linear restraint", r, " (", name_linc(r), ")"});
    // The count is tested before any term is read, and ten terms fit the 12 places of the
    // gradient.
    if (nt < 0 || nt > 10) io::stop_cond(name + ff::write("(a,i0,a)", {" has ", nt, " terms: at most 10"}), 1);
    // Written as a negated comparison so that a NaN is refused as well as zero and negative
    // values.
    if (!(sval_lin(r) > 0.0f))
      io::stop_cond(name + " has a standard deviation of zero or less", 1);
    gradient gr;
    double vcal = 0.0;
    for (int j = 1; j <= nt; ++j) {
      // gradient::add would drop such a number silently, but VALX(p) is read first, so the range
      // must be tested here.
      const int p = lin_para(j, r);
      if (p < 1 || p > MAXS)
        io::stop_cond(name + ff::write("(a,i0,a,i0,a)", {" names parameter ", p, " in term ", j,
                                                         ", which is not a refined parameter"}),
                      1);
      vcal += static_cast<double>(lin_coef(j, r)) * VALX(p);
      gr.add(p, lin_coef(j, r));
    }
    val_linc(r) = static_cast<float>(vcal);
    // With chi2 = 2 and a standard deviation of 0.01 the weight is 20000; a residual of 0.005 then
    // adds 0.5 to the sum.
    const double w = static_cast<double>(chi2) / (static_cast<double>(sval_lin(r)) * sval_lin(r));
    const double delta = static_cast<double>(val_lin(r)) - val_linc(r);
    sum_lin_res = static_cast<float>(sum_lin_res + w * delta * delta);
    add_observation(gr, w, delta);
  }
}

// dd1 and dd2 return d times the derivatives of the distance, that is half the gradient of d
// squared. This avoids a division when d is zero; the caller divides by d. The second atom is
// moved by the restraint's own rotation and translation, with no search for a nearer image.
void distan2(const float x1[3], const float x2[3], float& d, float dd1[3], float dd2[3], int ph, int k) {
  const metric m = phase_metric(ph);
  const int n = ISYMC(ph, k);
  const float T[3] = {TRANSL(1, ph, k), TRANSL(2, ph, k), TRANSL(3, ph, k)};
  double x2p[3], D[3], q[3], u[3];
  image(n, T, x2, x2p);
  for (int i = 0; i < 3; ++i) D[i] = (x1[i] - x2p[i]) * m.abc[i];
  gmul(m, D, q);
  // Rounding could push the sum of a very short vector slightly below zero, which sqrt would turn
  // into NaN.
  d = static_cast<float>(std::sqrt(std::max(0.0, D[0] * q[0] + D[1] * q[1] + D[2] * q[2])));
  for (int i = 0; i < 3; ++i) {
    // Orthogonal axes, a = 10, difference 0.2 along a: D = q = 2, d = 2 and u = 20, so u / d = 10,
    // the cell length, as expected.
    u[i] = m.abc[i] * q[i];
    dd1[i] = static_cast<float>(u[i]);
    // The image of atom 2 enters the difference with a minus sign; back then carries this gradient
    // to the untransformed atom.
    u[i] = -u[i];
  }
  back(n, u, dd2);
}

// The angle is at atom 2. It is returned in degrees, with derivatives in degrees per unit of
// fractional coordinate. Translations 1 to 3 belong to atom 2 and 4 to 6 to atom 3; atom 1 stays
// where it is.
void angle2(const float x1[3], const float x2[3], const float x3[3], float& Aout, float dA1[3], float dA2[3],
            float dA3[3], int ph, int k) {
  const metric m = phase_metric(ph);
  const int n2 = ISYMCA(1, ph, k), n3 = ISYMCA(2, ph, k);
  const float T2[3] = {TRANSLA(1, ph, k), TRANSLA(2, ph, k), TRANSLA(3, ph, k)};
  const float T3[3] = {TRANSLA(4, ph, k), TRANSLA(5, ph, k), TRANSLA(6, ph, k)};
  double x2p[3], x3p[3], V1[3], V2[3], G1[3], G2[3];
  image(n2, T2, x2, x2p);
  image(n3, T3, x3, x3p);
  for (int i = 0; i < 3; ++i) {
    V1[i] = (x1[i] - x2p[i]) * m.abc[i];
    V2[i] = (x3p[i] - x2p[i]) * m.abc[i];
  }
  gmul(m, V1, G1);
  gmul(m, V2, G2);
  const double s11 = V1[0] * G1[0] + V1[1] * G1[1] + V1[2] * G1[2];
  const double s22 = V2[0] * G2[0] + V2[1] * G2[1] + V2[2] * G2[2];
  const double s12 = V1[0] * G2[0] + V1[1] * G2[1] + V1[2] * G2[2];
  const double r = std::sqrt(s11 * s22);
  // Rounding may take the cosine just past 1, where acos gives NaN. If atom 1 or 3 coincides with
  // the vertex, the cosine is set to 1 and the angle reads 0.
  const double c = r > 0.0 ? std::clamp(s12 / r, -1.0, 1.0) : 1.0;
  Aout = static_cast<float>(std::acos(c) * rad_to_deg);
  const double sn = std::sqrt(std::fabs(1.0 - c * c));
  double a1[3] = {0, 0, 0}, a3[3] = {0, 0, 0}, a2[3] = {0, 0, 0};
  // The derivative carries 1 / sin, which diverges at 0 and 180 degrees. There the gradients stay
  // zero, and slack recognises the case by those zeros.
  if (r > 0.0 && sn > 1.0e-6) {
    const double kappa = -rad_to_deg / sn;
    for (int i = 0; i < 3; ++i) {
      // Derivative of the cosine to V1, times that of the angle to the cosine. For V1 = (2,0,0)
      // and V2 = (0,3,0) on orthogonal axes r = 6 and c = 0, so d1 is about -28.6 along the second
      // axis: a step of 0.1 that way closes the angle by 2.86 degrees.
      const double d1 = kappa * (G2[i] / r - c * G1[i] / s11);
      const double d2 = kappa * (G1[i] / r - c * G2[i] / s22);
      a1[i] = m.abc[i] * d1;
      a3[i] = m.abc[i] * d2;
      // Shifting the three positions together leaves the angle unchanged, so the gradients sum to
      // zero. This holds for the transformed positions and must be formed before back.
      a2[i] = -(a1[i] + a3[i]);
    }
  }
  for (int i = 0; i < 3; ++i) dA1[i] = static_cast<float>(a1[i]);
  back(n3, a3, dA3);
  back(n2, a2, dA2);
}

void slack(float chi2) {
  int offset = 0;
  for (int ph = 1; ph <= NPHASE; ++ph) {
    // Atoms are numbered through the phases: with 3 and 5 atoms, phase 2 owns 4 to 8. The offset
    // must advance for every phase, restrained or not.
    const int first_atom = offset + 1, last_atom = offset + NATOM(ph);
    offset = last_atom;
    SUMACD(ph) = RMSD(ph) = SUMANGW(ph) = RMSANG(ph) = SUMACM(ph) = RMSM(ph) = 0.0f;
    sd_used(ph) = sa_used(ph) = sm_used(ph) = 0;

    double chi_sum = 0.0, rms_sum = 0.0;
    const int ndis = std::min(NDIC(ph), NCONST);
    for (int k = 1; k <= ndis; ++k) {
      const int a1 = P_dis(1, ph, k), a2 = P_dis(2, ph, k);
      // An atom number of zero leaves the restraint out of the normal equations and of the
      // statistics alike.
      if (a1 == 0 || a2 == 0) {
        io::mess_cons(ff::write("(a,i3,a)", {" => Warning distance constraint: ", k, " not applied!"}));
        continue;
      }
      check_rotation(ISYMC(ph, k), "distance", k, ph);
      const auto x1 = position(a1), x2 = position(a2);
      float d, dd1[3], dd2[3];
      distan2(x1.data(), x2.data(), d, dd1, dd2, ph, k);
      DIOC(ph, k) = d;
      const double w = static_cast<double>(chi2) / (static_cast<double>(SDIO(ph, k)) * SDIO(ph, k));
      const double delta = static_cast<double>(DIO(ph, k)) - d;
      chi_sum += w * delta * delta;
      rms_sum += delta * delta;
      // Counted before the test for coinciding atoms: such a restraint still enters the chi and
      // rms means, though it gives no shift.
      ++sd_used(ph);
      if (d <= 0.0f) {
        io::mess_cons(ff::write("(a,i3,a)", {" => Warning distance constraint: ", k,
                                             " has coinciding atoms: no derivatives"}));
        continue;
      }
      gradient gr;
      // 1 / d completes the derivatives of distan2. If a1 and a2 are the same atom, related by
      // symmetry, both parts add up in the same parameters.
      add_atom(gr, a1, dd1, 1.0 / d);
      add_atom(gr, a2, dd2, 1.0 / d);
      add_observation(gr, w, delta);
    }
    SUMACD(ph) = mean_or_zero(chi_sum, sd_used(ph));
    RMSD(ph) = rms_or_zero(rms_sum, sd_used(ph));

    chi_sum = rms_sum = 0.0;
    const int nang = std::min(NANGC(ph), NCONST);
    for (int k = 1; k <= nang; ++k) {
      const int a1 = P_ang(1, ph, k), a2 = P_ang(2, ph, k), a3 = P_ang(3, ph, k);
      if (a1 == 0 || a2 == 0 || a3 == 0) {
        io::mess_cons(ff::write("(a,i3,a)", {" => Warning angle constraint: ", k, " not applied!"}));
        continue;
      }
      check_rotation(ISYMCA(1, ph, k), "angle", k, ph);
      check_rotation(ISYMCA(2, ph, k), "angle", k, ph);
      const auto x1 = position(a1), x2 = position(a2), x3 = position(a3);
      float ang, d1[3], d2[3], d3[3];
      angle2(x1.data(), x2.data(), x3.data(), ang, d1, d2, d3, ph, k);
      CANGL(ph, k) = ang;
      const double w = static_cast<double>(chi2) / (static_cast<double>(SCANG(ph, k)) * SCANG(ph, k));
      const double delta = static_cast<double>(ANGL(ph, k)) - ang;
      chi_sum += w * delta * delta;
      rms_sum += delta * delta;
      ++sa_used(ph);
      // The vertex needs no test, its gradient being formed from the other two.
      if (d1[0] == 0.0f && d1[1] == 0.0f && d1[2] == 0.0f && d3[0] == 0.0f && d3[1] == 0.0f && d3[2] == 0.0f) {
        io::mess_cons(ff::write("(a,i3,a)", {" => Warning angle constraint: ", k,
                                             " has collinear or coinciding atoms: no derivatives"}));
        continue;
      }
      gradient gr;
      add_atom(gr, a1, d1, 1.0);
      add_atom(gr, a2, d2, 1.0);
      add_atom(gr, a3, d3, 1.0);
      add_observation(gr, w, delta);
    }
    SUMANGW(ph) = mean_or_zero(chi_sum, sa_used(ph));
    RMSANG(ph) = rms_or_zero(rms_sum, sa_used(ph));

    chi_sum = rms_sum = 0.0;
    const int nmom = std::min(NMAGC(ph), NCONST);
    if (nmom > 0) {
      const metric m = phase_metric(ph);
      const int jbt = JBT(ph);
      // For these values of JBT, XL 6 to 8 are moment components along the cell axes and the
      // modulus must be computed; otherwise XL 6 is compared directly.
      const bool axes = jbt == 1 || jbt == 10 || jbt == 15;
      for (int g = first_atom; g <= last_atom; ++g) {
        if (N_T(g) == 0 || N_T(g) == 2) continue;
        for (int k = 1; k <= nmom; ++k) {
          // One restraint acts on every atom that matches within the phase, and an atom matching
          // several restraints gets one observation from each.
          if (first_two(CMATOM(ph, k)) != first_two(ATEXT(g))) continue;
          const double w = static_cast<double>(chi2) / (static_cast<double>(SSMO(ph, k)) * SSMO(ph, k));
          gradient gr;
          double delta;
          if (axes) {
            const double M[3] = {XL(g, 6), XL(g, 7), XL(g, 8)};
            double P[3];
            // With cos gamma = -0.5 and M = (2,2,0), P = (1,1,0) and the modulus is 2; its
            // derivative to either component is P / mod = 0.5.
            gmul(m, M, P);
            const float mod = static_cast<float>(std::sqrt(std::max(0.0, M[0] * P[0] + M[1] * P[1] + M[2] * P[2])));
            delta = static_cast<double>(SMO(ph, k)) - mod;
            if (mod > 0.0f) {
              for (int j = 1; j <= 3; ++j) gr.add(LP(g, 5 + j), A(g, 5 + j) * P[j - 1] / mod);
            } else {
              // The gradient stays empty, so add_observation changes nothing, but the residual
              // still counts in the sums below.
              io::mess_cons(ff::write("(a,i3,a,a,a)", {" => Warning moment constraint: ", k, " on atom ", ATEXT(g),
                                                       " has a zero moment: no derivatives"}));
            }
          } else {
            delta = static_cast<double>(SMO(ph, k)) - XL(g, 6);
            gr.add(LP(g, 6), A(g, 6));
          }
          chi_sum += w * delta * delta;
          rms_sum += delta * delta;
          ++sm_used(ph);
          add_observation(gr, w, delta);
        }
      }
    }
    SUMACM(ph) = mean_or_zero(chi_sum, sm_used(ph));
    RMSM(ph) = rms_or_zero(rms_sum, sm_used(ph));
  }
}

void stfacc(int n, int k, int ph, int nsym, int nat, int nprev, int icent, const crystlib::fvec<float, 3>& h,
            float s2, float& f2) {
  // The same sums as stfac with the phase factors taken as 1 and the stored
  // partial structure factor of Irf -4 left out (an Irf of +4 keeps the
  // Friedel cross term). The model is restored before returning.
  struct saved {
    // keep must be built before the assignments below, since it copies the values in force. Its
    // destructor puts them back on leaving the function, also when stfac throws.
    int ph, n;
    float flat;
    int latti, irf;
    ~saved() {
      FLAT(ph) = flat;
      NLATTI(ph) = latti;
      IRF(ph, n) = irf;
    }
  } keep{ph, n, FLAT(ph), NLATTI(ph), IRF(ph, n)};
  FLAT(ph) = 1.0f;
  NLATTI(ph) = 1;
  if (IRF(ph, n) == -4) IRF(ph, n) = 4;
  structure_factors_mod::stfac(n, k, ph, nsym, nat, nprev, icent, h.data(), s2, f2);
}

}  // namespace engine::fcal1
