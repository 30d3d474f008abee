// Displacively modulated phases: the commensurate cell multiples, the
// displacement of an atom by its waves, and the structure factor against a
// direct sum over the atoms of the supercell, with its derivatives against
// central differences, the inverted partner of a centrosymmetric phase and
// the stored parts.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "engine/afpd_par.h"
#include "engine/fcal1.h"
#include "engine/fstrfac.h"
#include "test_restraints_support.h"

namespace tp = engine::tessival_params;
namespace fc = engine::fcal1;

namespace {

struct op_def {
  int rot;  // signed rotation number
  float t[3];
  int dep;  // signed number of its displacement matrix
  float dph;
};

// Phase 1, Jbt 15, in an orthorhombic cell: vectors (1/2, 0, 0) and
// (0, 1/3, 0), two atoms of two species with three waves between them.
void mod_phase(const std::vector<op_def>& ops, int icent) {
  fc::mod_stfac_reset();
  tp::NPHASE = 1;
  tp::JBT(1) = 15;
  tp::ICET(1) = icent;
  tp::MLTG(1) = static_cast<int>(ops.size());
  restraints_test::set_cell(1, 5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f);
  tp::NDEPR(1) = 1;
  for (size_t k = 0; k < ops.size(); ++k) {
    const int o = static_cast<int>(k) + 1;
    tp::IVEC(1, o) = ops[k].rot;
    for (int i = 1; i <= 3; ++i) tp::TR(1, o, i) = ops[k].t[i - 1];
    tp::DVEC(1, 1, o) = ops[k].dep;
    tp::PDEP(1, 1, o) = ops[k].dph;
  }
  tp::NVK(1) = 2;
  tp::GENK(1) = "N";
  const float k1[3] = {0.5f, 0, 0}, k2[3] = {0, 1.0f / 3.0f, 0};
  for (int i = 1; i <= 3; ++i) tp::PVK(1, 1, i) = k1[i - 1], tp::PVK(1, 2, i) = k2[i - 1];
  tp::MAG_MOD(1, 1, 2) = tp::MAG_MOD(1, 2, 2) = 0;
  tp::magph_done(1) = 0;
  // Species: Gaussian coefficients, f' and f''.
  const float coef[2][9] = {{6.0f, 3.0f, 4.0f, 20.0f, 2.0f, 0.5f, 1.0f, 60.0f, 0.8f},
                            {3.0f, 12.0f, 2.5f, 4.0f, 1.5f, 0.3f, 0.5f, 30.0f, 0.2f}};
  tp::NSCAT(1) = 0;
  for (int s = 1; s <= 2; ++s) {
    for (int m = 1; m <= tp::N_FORM; ++m) tp::AC(m, s, 1) = 0.0f;
    for (int m = 1; m <= 9; ++m) tp::AC(m, s, 1) = coef[s - 1][m - 1];
    tp::NPSC(s, 1) = 0;
    tp::DFP(s, 1) = s == 1 ? 0.2f : -0.1f;
    tp::DFPP(s, 1) = s == 1 ? 0.4f : 0.1f;
  }
  tp::NATOM(1) = 2;
  const float base[2][5] = {{0.1f, 0.2f, 0.3f, 0.5f, 1.0f}, {0.35f, 0.15f, 0.7f, 0.8f, 0.7f}};
  for (int a = 1; a <= 2; ++a) {
    for (int m = 1; m <= tp::NAT_P; ++m) tp::XL(a, m) = 0.0f, tp::LP(a, m) = 0, tp::A(a, m) = 0.0f;
    for (int m = 1; m <= 5; ++m) tp::XL(a, m) = base[a - 1][m - 1];
    tp::PTR(a, 1, 1) = a;
    tp::N_T(a) = 2;
    tp::ISAP(a, 1) = tp::ISAP(a, 2) = 0;
    tp::ATEXT(a) = a == 1 ? "Mo1" : "O1";
  }
  tp::XL(1, 13) = 0.004f, tp::XL(1, 14) = 0.003f, tp::XL(1, 15) = 0.002f, tp::XL(1, 16) = 0.0005f;
  // Waves: C (3), S (3), P; matrix set and vector.
  const float w[3][7] = {{0.05f, 0.02f, 0.0f, 0.0f, 0.03f, 0.01f, 0.1f},
                         {0.0f, 0.04f, 0.02f, 0.03f, 0.0f, 0.0f, 0.25f},
                         {0.02f, 0.0f, 0.03f, 0.01f, 0.02f, 0.0f, 0.0f}};
  tp::nk(1) = 2, tp::nk(2) = 1;
  for (int m = 0; m < 7; ++m) tp::XL(1, 19 + m) = w[0][m], tp::XL(1, 26 + m) = w[1][m], tp::XL(2, 19 + m) = w[2][m];
  tp::IDEPR(1, 1) = tp::IDEPR(1, 2) = tp::IDEPR(2, 1) = 1;
  tp::IDKV(1, 1) = 1, tp::IDKV(1, 2) = 2, tp::IDKV(2, 1) = 2;
  tp::JTYP(1, 1) = 0;
  tp::IRF(1, 1) = 0;
  tp::IPOW(1) = 0;
  tp::JFOU(1) = 0;
  tp::MAXS = 0;
  tp::ICRYG = 0;
}

const std::vector<op_def> two_ops = {{1, {0, 0, 0}, 1, 0.0f}, {2, {0.5f, 0, 0.5f}, 2, 0.1f}};

float s2_of(const float h[3]) {
  const auto& c = tp::cellp(1).cell;
  return 0.25f * (h[0] * h[0] / (c(1) * c(1)) + h[1] * h[1] / (c(2) * c(2)) + h[2] * h[2] / (c(3) * c(3)));
}

float mod_f2(const float h[3], int icent) {
  float f2 = 0;
  fc::mod_stfac(1, 1, 1, tp::MLTG(1), tp::NATOM(1), 0, icent, crystlib::fvec<float, 3>{h[0], h[1], h[2]}, s2_of(h), f2);
  return f2;
}

// The Friedel mean of |F(H)|^2 and |F(-H)|^2 summed directly over every
// atom of the supercell: each copy at R x + t + L + u(operator, L), u from
// the atom's waves, divided by the number of cells; f + i f'' per species.
double direct_f2(const float h[3], const std::vector<op_def>& ops, const int M[3]) {
  const int N = M[0] * M[1] * M[2];
  std::complex<double> Fp = 0, Fm = 0;
  const float s2 = s2_of(h);
  for (int a = 1; a <= tp::NATOM(1); ++a) {
    float f, fpp;
    engine::structure_factors_mod::species_factor(1, 1, tp::PTR(a, 1, 1), s2, f, fpp);
    const double t = std::exp(-tp::XL(a, 4) * s2) * tp::XL(a, 5) / N;
    const std::complex<double> sc(f * t, fpp * t);
    for (size_t k = 0; k < ops.size(); ++k) {
      const auto& R = fc::proper_rotation(std::abs(ops[k].rot));
      const double sg = ops[k].rot < 0 ? -1.0 : 1.0;
      double hk[3];
      for (int j = 1; j <= 3; ++j) hk[j - 1] = sg * (h[0] * R(1, j) + h[1] * R(2, j) + h[2] * R(3, j));
      const double T = std::exp(-(tp::XL(a, 13) * hk[0] * hk[0] + tp::XL(a, 14) * hk[1] * hk[1] +
                                  tp::XL(a, 15) * hk[2] * hk[2] + 2 * tp::XL(a, 16) * hk[0] * hk[1] +
                                  2 * tp::XL(a, 17) * hk[0] * hk[2] + 2 * tp::XL(a, 18) * hk[1] * hk[2]));
      for (int l1 = 0; l1 < M[0]; ++l1)
        for (int l2 = 0; l2 < M[1]; ++l2)
          for (int l3 = 0; l3 < M[2]; ++l3) {
            float u[3];
            fc::determ_displacement(u, 1, a, static_cast<int>(k) + 1, l1, l2, l3);
            const int L[3] = {l1, l2, l3};
            double ph = 0;
            for (int i = 1; i <= 3; ++i) {
              double xi = 0;
              for (int j = 1; j <= 3; ++j) xi += sg * R(i, j) * tp::XL(a, j);
              ph += h[i - 1] * (xi + ops[k].t[i - 1] + L[i - 1] + u[i - 1]);
            }
            const double arg = 2 * M_PI * ph;
            Fp += sc * T * std::complex<double>(std::cos(arg), std::sin(arg));
            Fm += sc * T * std::complex<double>(std::cos(arg), -std::sin(arg));
          }
    }
  }
  return 0.5 * (std::norm(Fp) + std::norm(Fm));
}

const float reflections[][3] = {{1, 0, 0},    {1.5f, 0, 0}, {0.5f, 1.0f / 3, 1}, {2, -1.0f / 3, 1},
                                {1, 2.0f / 3, 2}, {0, 1, 1},  {2.5f, 1, 0},        {-1, 1.0f / 3, 3}};

TEST(ModulatedStructure, MatchesTheDirectSumOverTheSupercell) {
  restraints_test::model_guard guard;
  mod_phase(two_ops, 1);
  int M[3];
  fc::determ_multiple_cell(1, 2, M);
  ASSERT_EQ(M[0] * 10 + M[1] + M[2] * 100, 100 + 20 + 3);
  for (const auto& h : reflections) {
    const double want = direct_f2(h, two_ops, M);
    EXPECT_NEAR(mod_f2(h, 1), want, 1e-5 * want + 1e-6) << h[0] << " " << h[1] << " " << h[2];
  }
  // A wave without a displacement-matrix set is idle: as if its amplitudes were 0.
  for (const auto& h : reflections) {
    tp::IDEPR(2, 1) = 0;
    const float idle = mod_f2(h, 1);
    tp::IDEPR(2, 1) = 1;
    float keep[6];
    for (int m = 0; m < 6; ++m) keep[m] = tp::XL(2, 19 + m), tp::XL(2, 19 + m) = 0.0f;
    EXPECT_NEAR(idle, mod_f2(h, 1), 1e-6f * (1 + idle)) << h[0] << " " << h[1] << " " << h[2];
    for (int m = 0; m < 6; ++m) tp::XL(2, 19 + m) = keep[m];
  }
}

// The inverted partner of a centrosymmetric phase (icent 2) is the copy by
// -R, -t and the displacement matrix -D with the same wave phase: the same
// phase with those operators written out (icent 1) gives the same F^2.
TEST(ModulatedStructure, CentrosymmetricPartnerEqualsExplicitInversion) {
  restraints_test::model_guard guard;
  std::vector<op_def> four = two_ops;
  for (const op_def& o : two_ops) four.push_back({-o.rot, {-o.t[0], -o.t[1], -o.t[2]}, -o.dep, o.dph});
  int M[3] = {2, 3, 1};
  for (const auto& h : reflections) {
    mod_phase(four, 1);
    const double want = mod_f2(h, 1);
    const double direct = direct_f2(h, four, M) / 4.0;  // icent 2 divides by 2: F^2 by 4
    mod_phase(two_ops, 2);
    const double got = mod_f2(h, 2);
    EXPECT_NEAR(got, want / 4.0, 1e-5 * want + 1e-6) << h[0] << " " << h[1] << " " << h[2];
    EXPECT_NEAR(got, direct, 1e-5 * want + 1e-6) << h[0] << " " << h[1] << " " << h[2];
  }
}

// With every amplitude zero the satellites vanish and the main reflections
// are those of the average structure (stfac with the phase factors at 1).
TEST(ModulatedStructure, ZeroAmplitudesGiveTheAverageStructure) {
  restraints_test::model_guard guard;
  mod_phase(two_ops, 1);
  for (int a = 1; a <= 2; ++a)
    for (int m = 19; m <= 32; ++m)
      if ((m - 19) % 7 != 6) tp::XL(a, m) = 0.0f;
  tp::FLAT(1) = 1.0f;
  tp::NLATTI(1) = 1;
  for (const auto& h : reflections) {
    const bool main = std::fabs(h[0] - std::round(h[0])) < 1e-4f && std::fabs(h[1] - std::round(h[1])) < 1e-4f;
    const float f2 = mod_f2(h, 1);
    if (!main) {
      EXPECT_NEAR(f2, 0.0f, 1e-6f) << h[0] << " " << h[1] << " " << h[2];
      continue;
    }
    float ref = 0;
    engine::structure_factors_mod::stfac(1, 1, 1, 2, 2, 0, 1, h, s2_of(h), ref);
    EXPECT_NEAR(f2, ref, 1e-5f * ref) << h[0] << " " << h[1] << " " << h[2];
  }
}

// Derivatives of F^2 with respect to positions, Biso, occupancy, betas and
// every wave parameter, against central differences: acentric and centric,
// Friedel mean and the single-crystal form with its cross term.
TEST(ModulatedStructure, DerivativesAgreeWithCentralDifferences) {
  restraints_test::model_guard guard;
  const std::vector<int> slots = {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
  for (int icent : {1, 2})
    for (int irf : {0, 4}) {
      mod_phase(two_ops, icent);
      tp::IRF(1, 1) = irf;
      int n = 0;
      for (int a = 1; a <= 2; ++a)
        for (int s : slots) {
          if (s > 18 + 7 * tp::nk(a)) continue;
          tp::LP(a, s) = ++n;
          tp::A(a, s) = (n % 5 == 0) ? -1.0f : 1.0f;
        }
      for (const auto& h : reflections) {
        tp::MAXS = n;
        for (int p = 1; p <= n; ++p) tp::DERIV(p) = 0.0f;
        const float f2 = mod_f2(h, icent);
        tp::MAXS = 0;
        for (int a = 1; a <= 2; ++a)
          for (int s : slots) {
            const int p = tp::LP(a, s);
            if (p == 0) continue;
            const float delta = s >= 13 && s <= 18 ? 2e-4f : 1e-3f;
            const float keep = tp::XL(a, s);
            tp::XL(a, s) = keep + delta;
            const double up = mod_f2(h, icent);
            tp::XL(a, s) = keep - delta;
            const double dn = mod_f2(h, icent);
            tp::XL(a, s) = keep;
            const double num = (up - dn) / (2.0 * delta) * (tp::A(a, s) < 0 ? -1 : 1);
            EXPECT_NEAR(tp::DERIV(p), num, 3e-3 * std::fabs(num) + 2e-4 * (1 + f2))
                << "icent " << icent << " irf " << irf << " atom " << a << " slot " << s << " h " << h[0] << " "
                << h[1] << " " << h[2];
          }
      }
    }
}

TEST(ModulatedStructure, StoredPartsPhaseAndSlot12) {
  restraints_test::model_guard guard;
  mod_phase(two_ops, 1);
  const float h[3] = {0.5f, 1.0f / 3, 1};
  const float plain = mod_f2(h, 1);
  const float a = tp::ASFA(1, 1), b = tp::BSFA(1, 1);
  // Irf 3 adds the stored part and keeps it.
  tp::IRF(1, 1) = 3;
  tp::ASFA(1, 1) = 1.5f, tp::BSFA(1, 1) = -0.5f;
  const float with = mod_f2(h, 1);
  EXPECT_EQ(tp::ASFA(1, 1), 1.5f);
  EXPECT_EQ(tp::BSFA(1, 1), -0.5f);
  EXPECT_GT(std::fabs(with - plain), 1e-3f);
  // The phase of the structure factor, in [0, 2 pi), of A and B as stored.
  tp::IRF(1, 1) = 0;
  tp::JFOU(1) = 1;
  mod_f2(h, 1);
  EXPECT_NEAR(tp::ASFA(1, 1), a, 1e-6f);
  EXPECT_NEAR(tp::BSFA(1, 1), b, 1e-6f);
  const float phase = tp::PHASEN(1, 1);
  EXPECT_GE(phase, 0.0f);
  EXPECT_LT(phase, 6.2832f);
  EXPECT_NEAR(std::cos(phase) * std::hypot(a, b), a, 1e-4f);
  EXPECT_NEAR(std::sin(phase) * std::hypot(a, b), b, 1e-4f);
  // The first call of a run takes a refined slot 12 modulo 1, once.
  mod_phase(two_ops, 1);
  tp::XL(1, 12) = 2.75f, tp::LP(1, 12) = 1;
  tp::XL(2, 12) = 2.75f;
  mod_f2(h, 1);
  EXPECT_FLOAT_EQ(tp::XL(1, 12), 0.75f);
  EXPECT_FLOAT_EQ(tp::XL(2, 12), 2.75f);
  tp::XL(1, 12) = 1.5f;
  mod_f2(h, 1);
  EXPECT_FLOAT_EQ(tp::XL(1, 12), 1.5f);
}

TEST(ModulatedStructure, RefusesWavesAndOperatorsOutsideThePhase) {
  restraints_test::model_guard guard;
  struct row {
    const char* what;
    void (*spoil)();
    const char* message;
  };
  const row rows[] = {
      {"vector beyond the phase", [] { tp::IDKV(1, 2) = 3; }, "names propagation vector 3"},
      {"matrix set beyond the phase", [] { tp::IDEPR(2, 1) = 2; }, "names displacement matrix set 2"},
      {"displacement matrix number", [] { tp::DVEC(1, 1, 2) = 40; }, "rotation number 40"},
      {"operator rotation number", [] { tp::IVEC(1, 2) = 0; }, "rotation number 0"},
      {"too many waves", [] { tp::nk(2) = 7; }, "at most 6"},
  };
  const float h[3] = {1, 0, 0};
  for (const row& c : rows) {
    mod_phase(two_ops, 1);
    c.spoil();
    try {
      mod_f2(h, 1);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const crystlib::program_stop& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

// ------------------------------------------------------------ cell multiples and displacements

TEST(CommensurateCell, MultiplesOfTheComponents) {
  restraints_test::model_guard guard;
  struct row {
    float kappa;
    int q;
  };
  const row rows[] = {{0.5f, 2},     {1.0f / 3, 3}, {0.333f, 3}, {2.0f / 3, 3}, {1.5f, 2}, {0.1234f, 49},
                      {0.0004f, 715}, {0.0f, 1},     {2.0f, 1},   {-0.25f, 4}};
  fc::mod_stfac_reset();
  tp::MAG_MOD(1, 1, 2) = 0;
  for (const row& c : rows) {
    tp::PVK(1, 1, 1) = c.kappa, tp::PVK(1, 1, 2) = 0, tp::PVK(1, 1, 3) = 0;
    int M[3];
    fc::determ_multiple_cell(1, 1, M);
    EXPECT_EQ(M[0], c.q) << c.kappa;
    EXPECT_EQ(M[1], 1);
  }
  struct vecs {
    float k1[3], k2[3];
    int mag1;
    int M[3];
  };
  const vecs cases[] = {{{0.5f, 0, 0}, {0, 1.0f / 3, 0.25f}, 0, {2, 3, 4}},
                        {{0.5f, 0, 0}, {1.0f / 3, 0, 0}, 0, {6, 1, 1}},
                        {{0.5f, 0.5f, 0}, {0, 1.0f / 3, 0}, 1, {1, 3, 1}}};
  for (const vecs& c : cases) {
    for (int i = 1; i <= 3; ++i) tp::PVK(1, 1, i) = c.k1[i - 1], tp::PVK(1, 2, i) = c.k2[i - 1];
    tp::MAG_MOD(1, 1, 2) = c.mag1;
    int M[3];
    fc::determ_multiple_cell(1, 2, M);
    EXPECT_EQ(M[0], c.M[0]);
    EXPECT_EQ(M[1], c.M[1]);
    EXPECT_EQ(M[2], c.M[2]);
  }
  tp::MAG_MOD(1, 1, 2) = 0;
  int M[3];
  fc::determ_multiple_cell(1, 0, M);
  EXPECT_EQ(M[0] + M[1] + M[2], 3);
  // No fraction fits, and a supercell beyond the cap: the run stops.
  for (const auto& k : {std::vector<float>{137.3f, 0, 0}, std::vector<float>{0.1234f, 0.0004f, 0}}) {
    for (int i = 1; i <= 3; ++i) tp::PVK(1, 1, i) = k[i - 1];
    EXPECT_THROW(fc::determ_multiple_cell(1, 1, M), crystlib::program_stop) << k[0];
  }
}

TEST(CommensurateCell, DisplacementOfAnAtom) {
  restraints_test::model_guard guard;
  mod_phase(two_ops, 1);
  // Operator 1 at the origin: u = sum_n (C_n cos 2 pi P_n + S_n sin 2 pi P_n) / (a, b, c).
  float u[3];
  fc::determ_displacement(u, 1, 1, 1, 0, 0, 0);
  const double abc[3] = {5, 6, 7};
  for (int j = 0; j < 3; ++j) {
    double want = 0;
    for (int w = 0; w < 2; ++w) {
      const int s = 19 + 7 * w;
      const double P = 2 * M_PI * tp::XL(1, s + 6);
      want += (tp::XL(1, s + j) * std::cos(P) + tp::XL(1, s + 3 + j) * std::sin(P)) / abc[j];
    }
    EXPECT_NEAR(u[j], want, 1e-7) << j;
  }
  // Operator 2 in cell (1, 2, 0): matrix 2 (-x, -y, z), phase 0.1 + k.L.
  fc::determ_displacement(u, 1, 2, 2, 1, 2, 0);
  const double th = 2 * M_PI * (2.0 / 3 + 0.1);
  const double want[3] = {-(0.02 * std::cos(th) + 0.01 * std::sin(th)) / 5, -(0.02 * std::sin(th)) / 6,
                          0.03 * std::cos(th) / 7};
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(u[j], want[j], 1e-6) << j;
  // No waves, no displacement.
  tp::nk(2) = 0;
  fc::determ_displacement(u, 1, 2, 2, 1, 2, 0);
  EXPECT_EQ(u[0] == 0.0f && u[1] == 0.0f && u[2] == 0.0f, true);
}

}  // namespace
