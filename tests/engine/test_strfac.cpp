// Structure factors of the engine against direct summation in cctbx (the
// committed fixture), their derivatives against central differences, and the
// operator ranges, stored parts, phase angles and scattering-factor kinds.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <complex>
#include <functional>
#include <numbers>
#include <vector>

#include "engine/afpd_par.h"
#include "crystlib/program_stop.h"
#include "engine/fstrfac.h"
#include "test_strfac_support.h"

namespace tp = engine::tessival_params;
namespace sf = engine::structure_factors_mod;
using strfac_test::fixture_block;

namespace {

float compute(const fixture_block::refl_t& r, int ref = 1) {
  const float h[3] = {float(r.h[0]), float(r.h[1]), float(r.h[2])};
  float f2 = 0;
  sf::stfac(1, ref, 1, tp::MLTG(1), tp::NATOM(1), 0, tp::ICET(1), h, float(r.stl2), f2);
  return f2;
}

// Every block of the fixture, powder (Friedel mean) and single-crystal (|F(h)|^2).
TEST(StructureFactor, MatchesDirectSummationForEveryFixtureStructure) {
  strfac_test::model_guard guard;
  const auto blocks = strfac_test::read_fixture();
  ASSERT_EQ(blocks.size(), 10u);
  for (const auto& b : blocks) {
    strfac_test::load_phase(b);
    double fmax = 0;
    for (const auto& r : b.refl) fmax = std::max(fmax, r.f2p);
    for (int single = 0; single <= 1; ++single) {
      tp::IRF(1, 1) = single ? 4 : 0;
      for (const auto& r : b.refl) {
        const double want = single ? r.f2p : 0.5 * (r.f2p + r.f2m);
        const double got = compute(r);
        // Relative 1e-5, with a floor for the reflections that the sum almost
        // cancels, whose single-precision value is limited by the strong ones.
        EXPECT_NEAR(got, want, 1e-5 * want + 2e-7 * fmax)
            << b.name << " anomalous " << b.anomalous << " cen " << b.cen << " single " << single << " h "
            << r.h[0] << " " << r.h[1] << " " << r.h[2];
      }
    }
  }
}

}  // namespace

namespace {

const fixture_block& block(const std::vector<fixture_block>& all, const std::string& name, bool anomalous, int cen) {
  for (const auto& b : all)
    if (b.name == name && b.anomalous == anomalous && b.cen == cen) return b;
  throw std::runtime_error("no fixture block " + name);
}

// Refines slots 1-5 and 13-18 of every atom of the phase; returns the count.
int refine_all(int natoms) {
  int n = 0;
  for (int j = 1; j <= natoms; ++j)
    for (int k : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) {
      tp::LP(j, k) = ++n;
      tp::A(j, k) = 1.0f;
    }
  tp::MAXS = n;
  return n;
}

float f2_of(const fixture_block::refl_t& r) {
  const int maxs = tp::MAXS;
  tp::MAXS = 0;
  const float v = compute(r);
  tp::MAXS = maxs;
  return v;
}

// Analytic derivatives of |F|^2 against central differences, for the acentric
// and centric descriptions, Friedel mean and single-crystal forms, with f''.
TEST(StructureFactor, DerivativesAgreeWithCentralDifferences) {
  strfac_test::model_guard guard;
  const auto all = strfac_test::read_fixture();
  for (int cen : {1, 2})
    for (int single : {0, 1}) {
      const fixture_block& b = block(all, "p21c", true, cen);
      strfac_test::load_phase(b);
      tp::IRF(1, 1) = single ? 4 : 0;
      const int natoms = static_cast<int>(b.atoms.size());
      const int n = refine_all(natoms);
      for (size_t ir = 0; ir < b.refl.size(); ir += 7) {
        const auto& r = b.refl[ir];
        for (int p = 1; p <= n; ++p) tp::DERIV(p) = 0.0f;
        const float f2 = compute(r);
        for (int j = 1; j <= natoms; ++j)
          for (int k : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) {
            const float delta = k <= 3 ? 2e-4f : (k <= 5 ? 2e-3f : 2e-5f);
            const float keep = tp::XL(j, k);
            tp::XL(j, k) = keep + delta;
            const double up = f2_of(r);
            tp::XL(j, k) = keep - delta;
            const double dn = f2_of(r);
            tp::XL(j, k) = keep;
            const double num = (up - dn) / (2.0 * delta);
            const double an = tp::DERIV(tp::LP(j, k));
            EXPECT_NEAR(an, num, 2e-3 * std::fabs(num) + 2e-3 * f2 / (delta * 10))
                << "cen " << cen << " single " << single << " atom " << j << " slot " << k << " h " << r.h[0]
                << " " << r.h[1] << " " << r.h[2];
          }
      }
    }
}

// |F(h)|^2 of a fixture block summed directly in double precision, with
// coordinate k of atom ja moved by dx: the reference of the position
// derivatives, free of the rounding that single-precision differences carry.
double direct_f2(const fixture_block& b, const int hh[3], double stl2, int ja, int k, double dx) {
  std::complex<double> F = 0;
  for (size_t a = 0; a < b.atoms.size(); ++a) {
    const auto& at = b.atoms[a];
    double x[3] = {at.v[0], at.v[1], at.v[2]};
    if (static_cast<int>(a) + 1 == ja) x[k - 1] += dx;
    const fixture_block::species_t* sp = nullptr;
    for (const auto& c : b.species)
      if (c.label == at.species) sp = &c;
    double f = sp->coef[8] + sp->fp;
    for (int i = 0; i < 4; ++i) f += sp->coef[2 * i] * std::exp(-sp->coef[2 * i + 1] * stl2);
    const std::complex<double> fa = std::complex<double>(f, sp->fpp) * double(at.v[4]) * std::exp(-at.v[3] * stl2);
    std::complex<double> sum = 0;
    for (int inv = 0; inv < (b.cen == 2 ? 2 : 1); ++inv)
      for (const auto& o : b.ops) {
        const double sg = inv ? -1.0 : 1.0;
        double hp[3];
        for (int j = 1; j <= 3; ++j) hp[j - 1] = sg * (hh[0] * o.R(1, j) + hh[1] * o.R(2, j) + hh[2] * o.R(3, j));
        const double ph = 2 * std::numbers::pi *
                          (hp[0] * x[0] + hp[1] * x[1] + hp[2] * x[2] + sg * (hh[0] * o.t[0] + hh[1] * o.t[1] + hh[2] * o.t[2]));
        const double T = std::exp(-(at.v[5] * hp[0] * hp[0] + at.v[6] * hp[1] * hp[1] + at.v[7] * hp[2] * hp[2] +
                                    2 * at.v[8] * hp[0] * hp[1] + 2 * at.v[9] * hp[0] * hp[2] + 2 * at.v[10] * hp[1] * hp[2]));
        sum += T * std::exp(std::complex<double>(0, ph));
      }
    F += fa * sum;
  }
  return std::norm(F);
}

// Position derivatives of x, y and z of every atom of the P 21/c structure,
// single-crystal and Friedel-mean forms, against central differences of the
// double-precision direct sum: relative 1e-3.
TEST(StructureFactor, PositionDerivativesAgainstADoublePrecisionSum) {
  strfac_test::model_guard guard;
  const auto all = strfac_test::read_fixture();
  for (bool anomalous : {false, true})
    for (int cen : {1, 2}) {
      const fixture_block& b = block(all, "p21c", anomalous, cen);
      strfac_test::load_phase(b);
      const int natoms = static_cast<int>(b.atoms.size());
      int n = 0;
      for (int j = 1; j <= natoms; ++j)
        for (int k = 1; k <= 3; ++k) tp::LP(j, k) = ++n, tp::A(j, k) = 1.0f;
      tp::MAXS = n;
      for (int single = 0; single <= 1; ++single) {
        tp::IRF(1, 1) = single ? 4 : 0;
        for (size_t ir = 0; ir < b.refl.size(); ir += 5) {
          const auto& r = b.refl[ir];
          for (int p = 1; p <= n; ++p) tp::DERIV(p) = 0.0f;
          const double f2 = compute(r);
          const int mh[3] = {-r.h[0], -r.h[1], -r.h[2]};
          auto ref = [&](int j, int k, double d) {
            const double fp = direct_f2(b, r.h, r.stl2, j, k, d);
            return single ? fp : 0.5 * (fp + direct_f2(b, mh, r.stl2, j, k, d));
          };
          const double f0 = ref(0, 0, 0.0);
          for (int j = 1; j <= natoms; ++j)
            for (int k = 1; k <= 3; ++k) {
              const double d = 1e-6;
              const double num = (ref(j, k, d) - ref(j, k, -d)) / (2 * d) / f0;
              const double an = tp::DERIV(tp::LP(j, k)) / f2;
              EXPECT_NEAR(an, num, 1e-3 * std::fabs(num) + 1e-3)
                  << "anomalous " << anomalous << " cen " << cen << " single " << single << " atom " << j
                  << " slot " << k << " h " << r.h[0] << " " << r.h[1] << " " << r.h[2];
            }
        }
      }
    }
}

// A negative multiplier subtracts; no derivative work without refined
// parameters or in a global search; a refined occupancy of zero keeps its
// derivative; callers' DERIV is added to, not cleared.
TEST(StructureFactor, DerivativeBookkeeping) {
  strfac_test::model_guard guard;
  const auto all = strfac_test::read_fixture();
  const fixture_block& b = block(all, "p21c", false, 2);
  strfac_test::load_phase(b);
  size_t ir = 0;
  while (b.refl[ir].h[0] == 0 || b.refl[ir].h[1] == 0 || b.refl[ir].h[2] == 0) ++ir;
  const auto& r = b.refl[ir];
  tp::LP(1, 1) = 1, tp::A(1, 1) = 1.0f;
  tp::LP(2, 1) = 2, tp::A(2, 1) = -1.0f;
  tp::LP(3, 5) = 3, tp::A(3, 5) = 1.0f;
  tp::MAXS = 3;
  for (int p = 1; p <= 3; ++p) tp::DERIV(p) = 0.0f;
  compute(r);
  const float d1 = tp::DERIV(1), d2 = tp::DERIV(2), d3 = tp::DERIV(3);
  ASSERT_NE(d1, 0.0f);
  tp::A(2, 1) = 1.0f;
  for (int p = 1; p <= 3; ++p) tp::DERIV(p) = 10.0f;
  compute(r);
  EXPECT_FLOAT_EQ(tp::DERIV(1), 10.0f + d1);
  EXPECT_FLOAT_EQ(tp::DERIV(2), 10.0f - d2);
  EXPECT_FLOAT_EQ(tp::DERIV(3), 10.0f + d3);
  // Occupancy 0: the derivative is that of the occupancy's limit, finite.
  const float occ = tp::XL(3, 5);
  tp::XL(3, 5) = 0.0f;
  tp::DERIV(3) = 0.0f;
  compute(r);
  tp::XL(3, 5) = 1e-3f;
  const double up = f2_of(r);
  tp::XL(3, 5) = -1e-3f;
  const double dn = f2_of(r);
  tp::XL(3, 5) = occ;
  EXPECT_TRUE(std::isfinite(tp::DERIV(3)));
  EXPECT_NEAR(tp::DERIV(3), (up - dn) / 2e-3, 1e-3 * std::fabs((up - dn) / 2e-3) + 1e-3);
  for (int cry : {2, -3}) {
    tp::ICRYG = cry;
    tp::DERIV(1) = 0.0f;
    compute(r);
    EXPECT_EQ(tp::DERIV(1), 0.0f) << cry;
  }
}

// In and Fin select the operators 1, In..Fin; 0 in either takes all.
TEST(StructureFactor, OperatorRangeOfAnAtom) {
  strfac_test::model_guard guard;
  const auto all = strfac_test::read_fixture();
  fixture_block b = block(all, "corundum", false, 2);  // six reduced operators
  ASSERT_EQ(b.ops.size(), 6u);
  b.atoms.resize(1);
  b.atoms[0].v[0] = 0.123f, b.atoms[0].v[1] = 0.271f, b.atoms[0].v[2] = 0.097f;
  struct {
    int in, fin;
    std::vector<int> ops;
  } const cases[] = {{3, 5, {1, 3, 4, 5}}, {1, 2, {1, 2}}, {0, 4, {1, 2, 3, 4, 5, 6}}, {2, 0, {1, 2, 3, 4, 5, 6}},
                     {6, 6, {1, 6}}};
  for (const auto& c : cases) {
    fixture_block sub = b;
    sub.ops.clear();
    for (int k : c.ops) sub.ops.push_back(b.ops[k - 1]);
    strfac_test::load_phase(sub);
    std::vector<float> want;
    for (const auto& r : b.refl) want.push_back(compute(r));
    strfac_test::load_phase(b);
    tp::ISAP(1, 1) = c.in, tp::ISAP(1, 2) = c.fin;
    for (size_t i = 0; i < b.refl.size(); ++i) EXPECT_FLOAT_EQ(compute(b.refl[i]), want[i]) << c.in << " " << c.fin;
  }
}

// Irf 3 adds the stored structure-factor part (leaving it as stored); other
// kinds store m A and m B; a phase without atoms returns the stored |F|^2.
TEST(StructureFactor, StoredPartAndStoredValues) {
  strfac_test::model_guard guard;
  const auto all = strfac_test::read_fixture();
  const fixture_block& b = block(all, "p21c", true, 1);
  strfac_test::load_phase(b);
  const auto& r = b.refl[5];
  compute(r, 3);
  const float a = tp::ASFA(3, 1), bb = tp::BSFA(3, 1);
  EXPECT_NEAR(a * a + bb * bb, r.f2p, 1e-5 * r.f2p + 1e-3);
  for (int irf : {3, -4}) {
    tp::IRF(1, 1) = irf;
    tp::IPOW(1) = 0;
    tp::ASFA(4, 1) = 3.0f, tp::BSFA(4, 1) = -4.0f;
    tp::NATOM(1) = 0;
    EXPECT_FLOAT_EQ(compute(r, 4), 25.0f) << irf;
    tp::NATOM(1) = static_cast<int>(b.atoms.size());
    const float f2 = compute(r, 4);
    EXPECT_FLOAT_EQ(tp::ASFA(4, 1), 3.0f);
    EXPECT_FLOAT_EQ(tp::BSFA(4, 1), -4.0f);
    const float A = a + 3.0f, B = bb - 4.0f;  // m = 1 in this description
    if (irf == -4) {
      EXPECT_NEAR(f2, A * A + B * B, 1e-4 * f2);
    }
  }
}

// |F|^2 and its stored parts are the same bits whether the derivatives are
// formed (every slot refined), left out by the variant that the reflection
// list uses, or not asked for (nothing refined): the list's values and the
// cycle's agree. Every fixture block, powder and single-crystal forms, with
// partial occupancies, and with one atom on a part of the operators (summed
// on its own, outside the group of the others). The variant leaves DERIV as
// it was.
TEST(StructureFactor, ValueWithoutDerivativesIsTheSameBits) {
  strfac_test::model_guard guard;
  const auto all = strfac_test::read_fixture();
  struct values {
    float f2, a, b, psi;
  };
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  for (const auto& original : all)
    for (bool part_of_ops : {false, true})
      for (int single = 0; single <= 1; ++single) {
        fixture_block b = original;
        for (size_t a = 1; a < b.atoms.size(); a += 2) b.atoms[a].v[4] *= 0.7f;
        strfac_test::load_phase(b);
        if (part_of_ops && b.ops.size() > 1) tp::ISAP(1, 1) = 2, tp::ISAP(1, 2) = static_cast<int>(b.ops.size()) - 1;
        tp::IRF(1, 1) = single ? 4 : 0;
        tp::JFOU(1) = 1;
        const int natoms = static_cast<int>(b.atoms.size());
        const int n = refine_all(natoms);
        for (size_t ir = 0; ir < b.refl.size(); ir += 3) {
          const auto& r = b.refl[ir];
          const float h[3] = {float(r.h[0]), float(r.h[1]), float(r.h[2])};
          auto run = [&](int maxs, bool no_derivatives) {
            tp::MAXS = maxs;
            sf::stfac_variant v;
            v.no_derivatives = no_derivatives;
            values out{};
            sf::stfac(1, 2, 1, tp::MLTG(1), natoms, 0, tp::ICET(1), h, float(r.stl2), out.f2, v);
            out.a = tp::ASFA(2, 1), out.b = tp::BSFA(2, 1), out.psi = tp::PHASEN(2, 1);
            return out;
          };
          for (int p = 1; p <= n; ++p) tp::DERIV(p) = 0.0f;
          const values full = run(n, false);
          for (int p = 1; p <= n; ++p) tp::DERIV(p) = static_cast<float>(p);
          const values variant = run(n, true);
          const values plain = run(0, false);
          for (const values& got : {variant, plain}) {
            const auto where = ::testing::Message() << b.name << " anomalous " << b.anomalous << " cen " << b.cen
                                                    << " single " << single << " part " << part_of_ops << " h "
                                                    << r.h[0] << " " << r.h[1] << " " << r.h[2];
            EXPECT_EQ(bits(got.f2), bits(full.f2)) << where;
            EXPECT_EQ(bits(got.a), bits(full.a)) << where;
            EXPECT_EQ(bits(got.b), bits(full.b)) << where;
            EXPECT_EQ(bits(got.psi), bits(full.psi)) << where;
          }
          bool untouched = true;
          for (int p = 1; p <= n; ++p) untouched = untouched && tp::DERIV(p) == static_cast<float>(p);
          EXPECT_TRUE(untouched) << b.name << " h " << r.h[0] << " " << r.h[1] << " " << r.h[2];
        }
      }
}

// The scattering factors that a scope keeps for a reflection row are the
// row's own: |F|^2, its stored parts and every derivative are the same bits
// in a scope (formed, then taken again) as without one, and a change between
// scopes (a species' f', f'' or coefficients, electrons in place of X-rays,
// another sin(theta)/lambda of the rows, user tables of the pattern) gives
// the values formed anew. Anisotropic and isotropic atoms, two atoms of one
// species at different B, one of occupancy 0, a row at sin(theta)/lambda 0,
// anomalous scatterers, and two rows whose numbers share a place of the kept
// table.
TEST(StructureFactor, KeptScatteringFactorsAreTheRowsOwn) {
  strfac_test::model_guard guard;
  const auto all = strfac_test::read_fixture();
  fixture_block b = block(all, "p21c", true, 1);
  fixture_block::atom_t o2 = b.atoms[1];
  o2.label = "O2";
  o2.v[0] += 0.21f, o2.v[1] -= 0.13f, o2.v[2] += 0.07f;
  o2.v[3] = 1.3f;  // isotropic, the other O anisotropic
  o2.v[4] = 0.0f;  // occupancy 0
  for (int m = 5; m < 11; ++m) o2.v[m] = 0.0f;
  b.atoms.push_back(o2);
  strfac_test::load_phase(b);
  tp::IRF(1, 1) = 4;
  const int natoms = static_cast<int>(b.atoms.size());
  const int n = refine_all(natoms);

  struct row {
    int ref;
    float h[3];
    float stl2;
  };
  std::vector<row> rows;
  for (int i = 0; i < 24; ++i) {
    const auto& r = b.refl[static_cast<size_t>(5 * i)];
    rows.push_back({i + 1, {float(r.h[0]), float(r.h[1]), float(r.h[2])}, float(r.stl2)});
  }
  rows.push_back({25, {0.0f, 0.0f, 0.0f}, 0.0f});
  // Rows 1 + 256 and 2 + 256 take the places of rows 1 and 2 in the smallest
  // kept table, with other reflections.
  rows.push_back({257, {rows[10].h[0], rows[10].h[1], rows[10].h[2]}, rows[10].stl2});
  rows.push_back({258, {rows[20].h[0], rows[20].h[1], rows[20].h[2]}, rows[20].stl2});

  struct values {
    float f2, a, b;
    std::vector<float> d;
  };
  auto run = [&] {
    std::vector<values> out;
    for (const row& r : rows) {
      for (int p = 1; p <= n; ++p) tp::DERIV(p) = 0.0f;
      values v;
      sf::stfac(1, r.ref, 1, tp::MLTG(1), natoms, 0, tp::ICET(1), r.h, r.stl2, v.f2);
      v.a = tp::ASFA(r.ref, 1), v.b = tp::BSFA(r.ref, 1);
      for (int p = 1; p <= n; ++p) v.d.push_back(tp::DERIV(p));
      out.push_back(v);
    }
    return out;
  };
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  auto same = [&](const std::vector<values>& got, const std::vector<values>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      const auto where = ::testing::Message() << what << ", row " << rows[i].ref;
      EXPECT_EQ(bits(got[i].f2), bits(want[i].f2)) << where;
      EXPECT_EQ(bits(got[i].a), bits(want[i].a)) << where;
      EXPECT_EQ(bits(got[i].b), bits(want[i].b)) << where;
      for (int p = 0; p < n; ++p)
        EXPECT_EQ(bits(got[i].d[static_cast<size_t>(p)]), bits(want[i].d[static_cast<size_t>(p)]))
            << where << ", parameter " << p + 1;
    }
  };

  struct change {
    const char* what;
    std::function<void()> apply;
  };
  const std::vector<change> changes = {
      {"as loaded", [] {}},
      {"nothing changed", [] {}},
      {"f' of Fe", [] { tp::DFP(2, 1) += 0.5f; }},
      {"f'' of O", [] { tp::DFPP(4, 1) *= 2.0f; }},
      {"a Gaussian width of C", [] { tp::AC(2, 1, 1) *= 1.1f; }},
      {"the constant term of N", [] { tp::AC(9, 3, 1) += 1.0f; }},
      {"electrons", [] {
         tp::JTYP(1, 1) = 4;
         const float z[4] = {6.0f, 26.0f, 7.0f, 8.0f};
         for (int k = 1; k <= 4; ++k) tp::AC(11, k, 1) = z[k - 1];
       }},
      {"the atomic number of Fe, electrons", [] { tp::AC(11, 2, 1) = 25.0f; }},
      {"X-rays again", [] { tp::JTYP(1, 1) = 0; }},
      {"another sin(theta)/lambda of the rows", [&] {
         for (row& r : rows) r.stl2 *= 1.01f;
       }},
      {"user tables of the pattern", [] {
         tp::NSCAT(1) = -4;
         for (int k = 1; k <= 4; ++k) {
           tp::NPSC(k, 1) = 3;
           const float xs[] = {0.0f, 500.0f, 1500.0f}, ys[] = {10.0f + k, 6.0f + k, 1.0f + k};
           for (int i = 0; i < 3; ++i) tp::STAR(i + 1, k, 1) = xs[i], tp::AC(i + 1, k, 1) = ys[i];
         }
       }},
      {"another table value", [] { tp::AC(2, 3, 1) += 0.25f; }},
      {"a table abscissa", [] { tp::STAR(2, 3, 1) = 700.0f; }},
  };
  for (const change& c : changes) {
    c.apply();
    const std::vector<values> direct = run();
    {
      const sf::species_factor_scope scope(1, static_cast<int>(rows.size()));
      same(run(), direct, std::string(c.what) + ", first in a scope");
      same(run(), direct, std::string(c.what) + ", again in the scope");
      {
        const sf::species_factor_scope inner(1, static_cast<int>(rows.size()));
        same(run(), direct, std::string(c.what) + ", in a scope within it");
      }
      same(run(), direct, std::string(c.what) + ", after the scope within it");
    }
    {
      // A scope of another pattern keeps nothing for pattern 1.
      const sf::species_factor_scope other(2, static_cast<int>(rows.size()));
      same(run(), direct, std::string(c.what) + ", in a scope of another pattern");
    }
  }
}

// Phase angles in [0, 2 pi): A < 0 with B = 0 gives pi, A > 0 with B < 0 the
// fourth quadrant, |F| below the threshold 0; written only when asked.
TEST(StructureFactor, PhaseAngle) {
  strfac_test::model_guard guard;
  const auto all = strfac_test::read_fixture();
  fixture_block b = block(all, "NaCl", false, 2);
  b.atoms.resize(1);  // Na at the origin: A = m f e^(-B s2), B from f''
  struct {
    float fp, fpp;
    double lo, hi;
  } const cases[] = {{-20.0f, 0.0f, M_PI - 1e-6, M_PI + 1e-6},
                     {0.0f, -2.0f, 1.5 * M_PI, 2 * M_PI},
                     {0.0f, 2.0f, 0.0, 0.5 * M_PI},
                     {-20.0f, 2.0f, 0.5 * M_PI, M_PI}};
  for (const auto& c : cases) {
    b.species[1].fp = b.species[0].fp = c.fp;
    b.species[1].fpp = b.species[0].fpp = c.fpp;
    strfac_test::load_phase(b);
    tp::JFOU(1) = 1;
    tp::PHASEN(2, 1) = -1.0f;
    compute(b.refl[2], 2);
    EXPECT_GT(tp::PHASEN(2, 1), c.lo) << c.fp << " " << c.fpp;
    EXPECT_LT(tp::PHASEN(2, 1), c.hi) << c.fp << " " << c.fpp;
  }
  tp::JFOU(1) = 0;
  tp::PHASEN(2, 1) = -1.0f;
  compute(b.refl[2], 2);
  EXPECT_EQ(tp::PHASEN(2, 1), -1.0f);
  tp::JCIL = -1;
  tp::NATOM(1) = 0;
  compute(b.refl[2], 2);
  EXPECT_EQ(tp::PHASEN(2, 1), 0.0f);
}

// Electron scattering by the Mott-Bethe formula with its limit at the origin;
// a table species interpolated at R* = 2000 sin(theta)/lambda plus f'.
TEST(StructureFactor, ElectronAndTableSpecies) {
  strfac_test::model_guard guard;
  const auto all = strfac_test::read_fixture();
  strfac_test::load_phase(block(all, "Si", false, 1));
  tp::JTYP(1, 1) = 4;
  tp::AC(11, 1, 1) = 14.0f;
  float sab = 0, f0 = tp::AC(9, 1, 1);
  for (int i = 0; i < 4; ++i) sab += tp::AC(2 * i + 1, 1, 1) * tp::AC(2 * i + 2, 1, 1), f0 += tp::AC(2 * i + 1, 1, 1);
  for (float s2 : {0.0f, 1e-9f, 0.01f, 0.25f}) {
    float f = 0, fpp = 0;
    sf::species_factor(1, 1, 1, s2, f, fpp);
    float fx = tp::AC(9, 1, 1);
    for (int i = 0; i < 4; ++i) fx += tp::AC(2 * i + 1, 1, 1) * std::exp(-tp::AC(2 * i + 2, 1, 1) * s2);
    const double want = s2 > 1e-6f ? 0.023934 * (14.0 - fx) / s2 : 0.023934 * (sab + (14.0 - f0) / std::max(s2, 1e-30f) * (s2 > 0));
    EXPECT_NEAR(f, want, 2e-3 * std::fabs(want)) << s2;
    EXPECT_TRUE(std::isfinite(f));
  }
  // A table species: no conversion, the interpolated value plus f'.
  tp::NSCAT(1) = -1;
  tp::NPSC(1, 1) = 3;
  const float xs[] = {0.0f, 500.0f, 1000.0f}, ys[] = {14.0f, 8.0f, 4.0f};
  for (int i = 0; i < 3; ++i) tp::STAR(i + 1, 1, 1) = xs[i], tp::AC(i + 1, 1, 1) = ys[i];
  tp::DFP(1, 1) = 0.5f;
  float f = 0, fpp = 0;
  sf::species_factor(1, 1, 1, 0.0625f, f, fpp);  // R* = 500
  EXPECT_FLOAT_EQ(f, 8.5f);
  sf::species_factor(1, 1, 1, 0.140625f, f, fpp);  // R* = 750
  EXPECT_FLOAT_EQ(f, 6.5f);
}

// The form-factor kinds: values at their limits, derivatives against central
// differences, the magnetic kinds scattering as 1, the objects not built.
TEST(StructureFactor, FormFactorKinds) {
  strfac_test::model_guard guard;
  const auto all = strfac_test::read_fixture();
  strfac_test::load_phase(block(all, "Si", true, 1));
  tp::MAXS = 3;
  const int j = 1;
  tp::PTR(j, 1, 1) = -1;
  for (int k : {19, 20, 21}) tp::LP(j, k) = k - 18, tp::A(j, k) = 1.0f;
  const float hp[3] = {1, 2, 3};
  struct {
    const char* kind;
    float p19, p20, p21;
  } const cases[] = {{"SPHS", 1.3f, 2.0f, 0}, {"SPHE", 1.1f, 3.0f, 1.9f}, {"SPHE", 0.8f, 2.5f, 2.0f},
                     {"ANOM", 0.3f, 0.7f, 0}};
  for (const auto& c : cases)
    for (float s2 : {0.0f, 0.04f, 0.3f}) {
      tp::NTYP(j) = c.kind;
      tp::XL(j, 19) = c.p19, tp::XL(j, 20) = c.p20, tp::XL(j, 21) = c.p21;
      float fr, fi, dfr[64], dfi[64];
      sf::form_factor(1, 1, -1, j, s2, hp, fr, fi, dfr, dfi);
      EXPECT_TRUE(std::isfinite(fr)) << c.kind;
      if (s2 == 0.0f && std::string(c.kind) == "SPHE") {
        EXPECT_NEAR(fr, c.p20, 1e-5) << c.kind;
      }
      for (int k : {19, 20}) {
        const float keep = tp::XL(j, k);
        float up, dn, ui, di;
        tp::XL(j, k) = keep + 1e-3f;
        sf::form_factor(1, 1, -1, j, s2, hp, up, ui);
        tp::XL(j, k) = keep - 1e-3f;
        sf::form_factor(1, 1, -1, j, s2, hp, dn, di);
        tp::XL(j, k) = keep;
        EXPECT_NEAR(dfr[k - 1], (up - dn) / 2e-3, 2e-2 * std::fabs((up - dn) / 2e-3) + 2e-3) << c.kind << k << s2;
        EXPECT_NEAR(dfi[k - 1], (ui - di) / 2e-3, 2e-3) << c.kind << k << s2;
      }
    }
  // Slot 21 = 3: not a sphere model, scatters as 1; magnetic kinds as 1.
  for (const char* kind : {"SPHE", "MPOL", "MULT"}) {
    tp::NTYP(j) = kind;
    tp::XL(j, 21) = 3.0f;
    float fr, fi;
    sf::form_factor(1, 1, -1, j, 0.1f, hp, fr, fi);
    EXPECT_EQ(fr, 1.0f) << kind;
    EXPECT_EQ(fi, 0.0f) << kind;
  }
  // A torus has no form factor: it stops rather than scatter as nothing.
  tp::NTYP(j) = "TORE";
  float fr, fi;
  EXPECT_THROW(sf::form_factor(1, 1, -1, j, 0.1f, hp, fr, fi), crystlib::program_stop);
}

}  // namespace

namespace {

// Atoms described as point-like shells (kind SPHS, radius 0, one unit)
// scatter as their species: the object path of the sum gives the fixture's
// |F|^2, and its position and shell derivatives agree with central
// differences.
TEST(StructureFactor, ObjectAtomsThroughTheFormFactorPath) {
  strfac_test::model_guard guard;
  const auto all = strfac_test::read_fixture();
  for (int cen : {1, 2}) {
    const fixture_block& b = block(all, "p21c", true, cen);
    strfac_test::load_phase(b);
    const int natoms = static_cast<int>(b.atoms.size());
    for (int j = 1; j <= natoms; ++j) {
      tp::PTR(j, 1, 1) = -tp::PTR(j, 1, 1);
      tp::NTYP(j) = "SPHS";
      tp::XL(j, 19) = 0.0f, tp::XL(j, 20) = 1.0f;
    }
    double fmax = 0;
    for (const auto& r : b.refl) fmax = std::max(fmax, r.f2p);
    for (int single = 0; single <= 1; ++single) {
      tp::IRF(1, 1) = single ? 4 : 0;
      for (const auto& r : b.refl) {
        const double want = single ? r.f2p : 0.5 * (r.f2p + r.f2m);
        EXPECT_NEAR(compute(r), want, 1e-5 * want + 2e-7 * fmax) << cen << single;
      }
    }
    // Derivatives of x of atom 1 and of the shell's scale of atom 2.
    tp::N_T(2) = 2;
    tp::LP(1, 1) = 1, tp::A(1, 1) = 1.0f;
    tp::LP(2, 20) = 2, tp::A(2, 20) = 1.0f;
    tp::MAXS = 2;
    for (size_t ir = 3; ir < b.refl.size(); ir += 11) {
      const auto& r = b.refl[ir];
      tp::DERIV(1) = tp::DERIV(2) = 0.0f;
      const float f2 = compute(r);
      const std::pair<int, int> slots[] = {{1, 1}, {2, 20}};
      for (int q = 0; q < 2; ++q) {
        const auto [j, k] = slots[q];
        const float keep = tp::XL(j, k), d = k == 1 ? 2e-4f : 2e-3f;
        tp::XL(j, k) = keep + d;
        const double up = f2_of(r);
        tp::XL(j, k) = keep - d;
        const double dn = f2_of(r);
        tp::XL(j, k) = keep;
        EXPECT_NEAR(tp::DERIV(q + 1), (up - dn) / (2 * d), 2e-3 * std::fabs((up - dn) / (2 * d)) + 2e-3 * f2 / (d * 10))
            << "cen " << cen << " slot " << k;
      }
    }
  }
}

}  // namespace

// The float rotations the structure factors apply to the indices: each signed
// rotation is the library's integer matrix times the sign, by rows, with its
// padding and the row of n = 0 all zero, and a reflection turned by it is the
// same bits as the integer matrix applied entry by entry.
TEST(StructureFactor, RotationTableIsTheSignedReferenceRotations) {
  const sf::rotation_row* rot = sf::rotation_table();
  for (int k = 0; k < 12; ++k) EXPECT_EQ(std::bit_cast<std::uint32_t>(rot[36][k]), 0u) << "n = 0, entry " << k;
  const float hs[][3] = {{1.0f, -2.0f, 3.0f}, {0.5f, 0.25f, -7.75f}, {-3.0f, 0.0f, 1.0e-3f}};
  for (int n = -36; n <= 36; ++n) {
    if (n == 0) continue;
    const auto& R = crystlib::crystallographic_symmetry::Ref_Rotations(std::abs(n));
    const float sg = n < 0 ? -1.0f : 1.0f;
    const float* e = rot[n + 36];
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        EXPECT_EQ(e[3 * (i - 1) + (j - 1)], sg * static_cast<float>(R(i, j))) << "n = " << n << " (" << i << "," << j << ")";
    for (int k = 9; k < 12; ++k) EXPECT_EQ(std::bit_cast<std::uint32_t>(e[k]), 0u) << "n = " << n << ", entry " << k;
    const float* u = rot[std::abs(n) + 36];
    for (const auto& h : hs)
      for (int j = 1; j <= 3; ++j) {
        const float want = sg * (h[0] * R(1, j) + h[1] * R(2, j) + h[2] * R(3, j));
        const float got = sg * (h[0] * u[j - 1] + h[1] * u[3 + j - 1] + h[2] * u[6 + j - 1]);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want)) << "n = " << n << ", j = " << j;
      }
  }
}
