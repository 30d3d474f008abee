// The cycle's variant of the nuclear structure factor: the direct sums of
// cctbx (the structure-factor fixture) without the phase factors, its
// derivatives against central differences, and the stored partial
// structure factor only for Irf 3.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

#include "engine/afpd_par.h"
#include "engine/fcal1.h"
#include "engine/fstrfac.h"
#include "test_strfac_support.h"

namespace tp = engine::tessival_params;
namespace fc = engine::fcal1;

namespace {

float stfacc_f2(const strfac_test::fixture_block::refl_t& r) {
  float f2 = 0;
  fc::stfacc(1, 1, 1, tp::MLTG(1), tp::NATOM(1), 0, tp::ICET(1),
             crystlib::fvec<float, 3>{float(r.h[0]), float(r.h[1]), float(r.h[2])}, float(r.stl2), f2);
  return f2;
}

// cctbx's |F|^2 of the full cell is M^2 times that of the operators given:
// the routine leaves the factor out, and puts back the phase factors of the
// model when it returns.
TEST(CycleStructureFactor, DirectSumsWithoutThePhaseFactors) {
  strfac_test::model_guard guard;
  const auto blocks = strfac_test::read_fixture();
  for (const auto& b : blocks) {
    strfac_test::load_phase(b);
    const double m2 = double(b.mult) * b.mult;
    double fmax = 0;
    for (const auto& r : b.refl) fmax = std::max(fmax, r.f2p / m2);
    for (int single = 0; single <= 1; ++single) {
      tp::IRF(1, 1) = single ? 4 : 0;
      for (const auto& r : b.refl) {
        const double want = (single ? r.f2p : 0.5 * (r.f2p + r.f2m)) / m2;
        // Relative 1e-5 with a floor for the reflections the sum almost cancels.
        EXPECT_NEAR(stfacc_f2(r), want, 1e-5 * want + 2e-7 * fmax)
            << b.name << " single " << single << " h " << r.h[0] << " " << r.h[1] << " " << r.h[2];
        EXPECT_EQ(tp::FLAT(1), float(b.mult));
        EXPECT_EQ(tp::NLATTI(1), b.mult * b.mult);
        EXPECT_EQ(tp::IRF(1, 1), single ? 4 : 0);
      }
    }
  }
}

TEST(CycleStructureFactor, DerivativesAgreeWithCentralDifferences) {
  strfac_test::model_guard guard;
  const auto blocks = strfac_test::read_fixture();
  for (const auto& b : blocks) {
    if (b.name != "p21c" || !b.anomalous || b.cen != 2) continue;
    strfac_test::load_phase(b);
    int n = 0;
    for (int j = 1; j <= static_cast<int>(b.atoms.size()); ++j)
      for (int k : {1, 2, 3, 4, 5, 13, 16}) tp::LP(j, k) = ++n, tp::A(j, k) = 1.0f;
    for (size_t ir = 0; ir < b.refl.size(); ir += 9) {
      const auto& r = b.refl[ir];
      tp::MAXS = n;
      for (int p = 1; p <= n; ++p) tp::DERIV(p) = 0.0f;
      const float f2 = stfacc_f2(r);
      tp::MAXS = 0;
      for (int j = 1; j <= static_cast<int>(b.atoms.size()); ++j)
        for (int k : {1, 2, 3, 4, 5, 13, 16}) {
          const float d = k <= 3 ? 2e-4f : (k <= 5 ? 2e-3f : 2e-5f);
          const float keep = tp::XL(j, k);
          tp::XL(j, k) = keep + d;
          const double up = stfacc_f2(r);
          tp::XL(j, k) = keep - d;
          const double dn = stfacc_f2(r);
          tp::XL(j, k) = keep;
          const double num = (up - dn) / (2.0 * d);
          EXPECT_NEAR(tp::DERIV(tp::LP(j, k)), num, 2e-3 * std::fabs(num) + 2e-4 * f2 / (d * 10))
              << "atom " << j << " slot " << k;
        }
    }
  }
}

// Irf 3 adds the stored A and B as they are; Irf -4 neither adds nor
// overwrites them here (the single-crystal form is kept).
TEST(CycleStructureFactor, StoredPartOnlyForIrf3) {
  strfac_test::model_guard guard;
  const auto blocks = strfac_test::read_fixture();
  const auto& b = blocks.front();
  strfac_test::load_phase(b);
  const auto& r = b.refl[1];
  tp::IRF(1, 1) = 4;
  const float single = stfacc_f2(r);
  const float a = tp::ASFA(1, 1), bb = tp::BSFA(1, 1);
  tp::IRF(1, 1) = 3;
  tp::ASFA(1, 1) = 2.0f, tp::BSFA(1, 1) = 0.0f;
  const float with = stfacc_f2(r);
  EXPECT_EQ(tp::ASFA(1, 1), 2.0f);
  EXPECT_NEAR(with, (a + 2.0f) * (a + 2.0f) + bb * bb, 1e-4f * with);
  tp::IRF(1, 1) = -4;
  tp::ASFA(1, 1) = 2.0f, tp::BSFA(1, 1) = 1.0f;
  EXPECT_NEAR(stfacc_f2(r), single, 1e-6f * single);
  EXPECT_NEAR(tp::ASFA(1, 1), a, 1e-6f * std::fabs(a) + 1e-7f);
  EXPECT_EQ(tp::IRF(1, 1), -4);
}

}  // namespace

namespace {

// A partial structure factor Fp read from a file is a contribution to F(h),
// its complex conjugate to F(-h): the powder value is the mean of
// |F(h) + Fp|^2 and |F(-h) + Fp*|^2, with F(h) and F(-h) the single-crystal
// values of the same atoms; the derivatives follow it.
TEST(CycleStructureFactor, StoredPartInTheFriedelMean) {
  strfac_test::model_guard guard;
  const auto blocks = strfac_test::read_fixture();
  for (const auto& b : blocks) {
    if (b.name != "p21c" || !b.anomalous || b.cen != 1) continue;
    strfac_test::load_phase(b);
    const float Ap = 1.5f, Bp = -2.5f;
    for (size_t ir = 0; ir < b.refl.size(); ir += 11) {
      auto r = b.refl[ir];
      tp::IRF(1, 1) = 4;
      stfacc_f2(r);
      const std::complex<double> Fh(tp::ASFA(1, 1), tp::BSFA(1, 1));
      for (int& h : r.h) h = -h;
      stfacc_f2(r);
      const std::complex<double> Fmh(tp::ASFA(1, 1), tp::BSFA(1, 1));
      for (int& h : r.h) h = -h;
      const std::complex<double> Fp(Ap, Bp);
      const double want = 0.5 * (std::norm(Fh + Fp) + std::norm(Fmh + std::conj(Fp)));
      tp::IRF(1, 1) = 3;
      tp::ASFA(1, 1) = Ap, tp::BSFA(1, 1) = Bp;
      EXPECT_NEAR(stfacc_f2(r), want, 1e-5 * want) << r.h[0] << " " << r.h[1] << " " << r.h[2];
      // Derivatives of the positions with the stored part in.
      int n = 0;
      for (int j = 1; j <= 2; ++j)
        for (int k = 1; k <= 3; ++k) tp::LP(j, k) = ++n, tp::A(j, k) = 1.0f;
      tp::MAXS = n;
      for (int p = 1; p <= n; ++p) tp::DERIV(p) = 0.0f;
      stfacc_f2(r);
      tp::MAXS = 0;
      for (int j = 1; j <= 2; ++j)
        for (int k = 1; k <= 3; ++k) {
          const float keep = tp::XL(j, k);
          tp::XL(j, k) = keep + 5e-4f;
          const double up = stfacc_f2(r);
          tp::XL(j, k) = keep - 5e-4f;
          const double dn = stfacc_f2(r);
          tp::XL(j, k) = keep;
          const double num = (up - dn) / 1e-3;
          EXPECT_NEAR(tp::DERIV(tp::LP(j, k)), num, 1e-2 * std::fabs(num) + 1e-3 * want) << j << " " << k;
        }
      for (int j = 1; j <= 2; ++j)
        for (int k = 1; k <= 3; ++k) tp::LP(j, k) = 0;
    }
  }
}

}  // namespace
