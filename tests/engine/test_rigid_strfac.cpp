// Structure factors of rigid-body phases: equal to the atom-by-atom structure
// factor of the placed atoms, TLS displacements equal to those of mmtbx,
// every derivative of F2 against central differences, the variant without
// derivatives, the orientation file and the derivative helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/otl_geom_calc.h"
#include "crystlib/otl_math_3D_vec.h"
#include "crystlib/units.h"
#include "engine/fcal1.h"
#include "engine/fstrfac.h"
#include "test_rigid_support.h"
#include "test_strfac_support.h"

namespace {

using namespace rigid_test;
namespace gc = crystlib::geom_calculations;
namespace m3 = crystlib::math_3d;
using strfac_test::fixture_block;

// The fixture file is read on the first call and kept for the whole run, so the returned reference
// stays valid. Blocks without anomalous data are passed over, and a missing block throws, as no
// test could go on without it.
const fixture_block& p21c(int cen) {
  static const auto all = strfac_test::read_fixture();
  for (const auto& b : all)
    if (b.name == "p21c" && b.anomalous && b.cen == cen) return b;
  throw std::runtime_error("no p21c block");
}

// F2 comes back through the last argument; the other results stay in the model. Callers read ASFA,
// BSFA, PHASEN or DERIV right after the call, before another structure factor call replaces them.
float rigid_f2(const fixture_block::refl_t& r, int K = 1) {
  float f2 = 0;
  const vec3f h{static_cast<float>(r.h[0]), static_cast<float>(r.h[1]), static_cast<float>(r.h[2])};
  rb::strmod(1, K, 1, tp::MLTG(1), tp::NATOM(1), 0, tp::ICET(1), h, static_cast<float>(r.stl2), f2);
  return f2;
}
// Reads betas from slots 13-18, so the phase has to be converted by as_free_atoms first. It leaves
// its parts and phase in the same model entries as rigid_f2, whose results must therefore be
// copied beforehand.
float nuclear_f2(const fixture_block::refl_t& r, int K = 1) {
  float f2 = 0;
  const float h[3] = {static_cast<float>(r.h[0]), static_cast<float>(r.h[1]), static_cast<float>(r.h[2])};
  engine::structure_factors_mod::stfac(1, K, 1, tp::MLTG(1), tp::NATOM(1), 0, tp::ICET(1), h,
                                       static_cast<float>(r.stl2), f2);
  return f2;
}

// The atoms of the phase as the nuclear structure factor reads them: betas of
// free atoms moved to slots 13-18, every rigid-body slot cleared.
void as_free_atoms() {
  // num_at comes from the rigid-body module, so this runs after a rigid-body calculation and
  // before the module is reset. Slots 1-5 are kept: the positions the set-up worked out, B and
  // occupancy.
  for (int a = 1; a <= tp::NATOM(1); ++a) {
    // Zeros stand for an atom that belongs to a group: it keeps just its B from slot 4.
    float b[6] = {};
    if (rb::num_at(a) == 0)
      for (int k = 0; k < 6; ++k) b[k] = tp::XL(a, 9 + k);
    // The betas go through b because the source slots 9-14 and the target slots 13-18 overlap in
    // 13 and 14, and this clearing wipes both ranges.
    for (int k = 6; k <= tp::NAT_P; ++k) tp::XL(a, k) = 0.0f;
    for (int k = 0; k < 6; ++k) tp::XL(a, 13 + k) = b[k];
  }
  tp::JBT(1) = 0;
}

// Group atoms a0..a1 described about origin o with the angles (radians):
// internal coordinates of the kind k(a) that place them where they stand.
void describe_group(int a0, int a1, const vec3f& o, float th, float ph, float ch, const std::string& prefix,
                    float p6, std::vector<int> kinds) {
  // The angles go in as phi, theta, chi, while this function takes theta first.
  const mat3f R = gc::matrix_phithechi(ph, th, ch);
  for (int a = a0; a <= a1; ++a) {
    // Inverse of the placing step: the fractional offset from the origin becomes Cartesian, and
    // the transpose undoes the rotation. It needs the cell matrices of phase 1, so set_phase must
    // have run.
    const vec3f X = crystlib::matmul(crystlib::transpose(R), crystlib::matmul(tp::phase_cr_orth(1), frac(a) - o));
    // The kinds repeat along the group: {0, 1, 2} gives the fourth atom kind 0 again, and {1}
    // makes the whole group Cartesian. An empty list would divide by zero here.
    const int kind = kinds[static_cast<std::size_t>(a - a0) % kinds.size()];
    // Kind 1 keeps these Cartesian values; kinds 0 and 2 replace them by spherical or cylindrical
    // ones.
    float q1 = X(1), q2 = X(2), q3 = X(3);
    if (kind == 0) m3::get_spheric_coord_sp(X, q1, q2, q3);
    if (kind == 2) m3::get_cylindr_coord_sp(X, q1, q2, q3);
    // Taken out now because set_atom clears the atom's whole row before filling it.
    const float B = tp::XL(a, 4), occ = tp::XL(a, 5);
    // The fractional coordinates are set to zero, so a correct position later can come only from
    // the set-up and not from what was stored before.
    set_atom(a, prefix + std::to_string(a - a0 + 1), tp::NTYP(a), {0, 0, 0, B, occ, 0, 0, 0, q1, q2, q3}, kind);
    // The first atom carries the description of the group: slot 6 as given, the angles in 7, 8 and
    // 15, the origin in 12-14. This has to follow set_atom, which would clear these slots.
    if (a == a0) {
      tp::XL(a, 6) = p6, tp::XL(a, 7) = th, tp::XL(a, 8) = ph, tp::XL(a, 15) = ch;
      for (int c = 1; c <= 3; ++c) tp::XL(a, 11 + c) = o(c);
    }
  }
}

// The guards are members, so they save the model before SetUp changes it and restore it when the
// test object goes, also after a failed ASSERT. The tests can therefore overwrite the global
// parameter arrays freely.
class RigidStrfac : public ::testing::Test {
 protected:
  strfac_test::model_guard sguard;
  model_guard guard;
  strfac_test::scratch_listing scratch{"rigid_strfac"};
  void SetUp() override {
    engine::tessival_inout::FILENAM = "job";
    engine::fcal1::ICYCLE = 1;
    crystlib::units::open_unit(8, "job.sum", "replace");
  }
  // Phase 1 from the p21c block in a monoclinic cell: atom 1 free, the
  // others one standard group.
  void load(int cen) {
    // The order matters: the block supplies atoms and species, set_phase then puts in the new cell
    // and the rigid-body job type, and describe_group needs both the positions and the cell
    // matrices.
    strfac_test::load_phase(p21c(cen));
    set_phase(1, 5.1f, 6.3f, 7.2f, 90.0f, 104.0f, 90.0f);
    const int n = tp::NATOM(1);
    tp::ATEXT(1) = "Ow";
    // Moves the betas from slots 13-18 to 9-14, where the rigid-body routine expects them for a
    // free atom. Going upwards is essential: slots 13 and 14 are read at k = 0 and 1 and
    // overwritten at k = 4 and 5.
    for (int k = 0; k < 6; ++k) tp::XL(1, 9 + k) = tp::XL(1, 13 + k);
    // Slots 13 and 14 are left out, since they now hold the last two betas.
    for (int k = 15; k <= 18; ++k) tp::XL(1, k) = 0.0f;
    tp::XL(1, 6) = 0.0f;
    // The origin is set a little off atom 2, so the first atom of the group has a radius above
    // zero and well-defined spherical angles.
    describe_group(2, n, frac(2) + vec3f{0.01f, -0.02f, 0.03f}, 0.7f, -1.1f, 0.4f, "G", 1.0f, {0, 1, 2});
  }
};

TEST_F(RigidStrfac, DefaultOfTheCycleIsTheRigidBodyRoutine) {
  // The cycle calls the structure factor through this pointer; without further action it has to be
  // the routine with derivatives.
  EXPECT_EQ(engine::fcal1::links::strmod, &rb::strmod);
}

TEST_F(RigidStrfac, EqualsTheStructureFactorOfThePlacedAtoms) {
  for (int cen : {1, 2})
    for (int irf : {0, 4, 3}) {
      SCOPED_TRACE("cen " + std::to_string(cen) + " irf " + std::to_string(irf));
      // The cycle number does not change between the cases, so without the reset the groups of the
      // previous case would count as already set up.
      rb::reset_rigid_body();
      load(cen);
      tp::IRF(1, 1) = irf;
      tp::JFOU(1) = 1;
      const auto& refl = p21c(cen).refl;
      // The rigid-body results are collected in a first pass, because as_free_atoms destroys the
      // group description they are computed from.
      std::vector<float> f2, as, bs, pa;
      // Irf 3 adds the stored parts of the reflection and keeps them.
      auto stored = [&] {
        // Put back before each call of both routines, so that they start from the same parts.
        if (irf == 3) tp::ASFA(1, 1) = 3.5f, tp::BSFA(1, 1) = -1.25f;
      };
      for (std::size_t i = 0; i < refl.size(); i += 3) {
        stored();
        f2.push_back(rigid_f2(refl[i]));
        as.push_back(tp::ASFA(1, 1)), bs.push_back(tp::BSFA(1, 1)), pa.push_back(tp::PHASEN(1, 1));
      }
      as_free_atoms();
      // The step must match that of the first pass, or j would pair results of different
      // reflections.
      for (std::size_t i = 0, j = 0; i < refl.size(); i += 3, ++j) {
        stored();
        const float want = nuclear_f2(refl[i]);
        // A relative term for strong reflections and a floor for weak ones: F2 = 10000 allows
        // 0.201, F2 = 0 allows 0.001.
        EXPECT_NEAR(f2[j], want, 2e-5 * want + 1e-3) << i;
        // The parts scale with the amplitude, hence the square root: F2 = 10000 allows 2e-5 * 100
        // + 0.001 = 0.003.
        EXPECT_NEAR(as[j], tp::ASFA(1, 1), 2e-5 * std::sqrt(want) + 1e-3);
        EXPECT_NEAR(bs[j], tp::BSFA(1, 1), 2e-5 * std::sqrt(want) + 1e-3);
        if (irf == 3) {
          // Exact equality is meant: the stored part must come through the call untouched, and 3.5
          // has an exact float value.
          EXPECT_EQ(as[j], 3.5f);
        }
        // Near F2 = 0 the phase is ill-defined, as rounding alone can turn it. Comparing cosines
        // lets phases a full turn apart count as equal.
        if (want > 1.0f) {
          EXPECT_NEAR(std::cos(pa[j]), std::cos(tp::PHASEN(1, 1)), 1e-4);
        }
      }
    }
}

// Each atom's scattering factor and isotropic temperature factor are those
// of its own species and B, however the atoms of one call share them (a
// species formed for an earlier atom, a B equal to the atom before's): both
// routines against the nuclear structure factor of the placed atoms, whose
// sums are formed independently. Species 0 scatters with f = 1, f'' = 0.
TEST_F(RigidStrfac, EachAtomTakesItsOwnSpeciesAndTemperatureFactor) {
  struct layout {
    const char* what;
    int species[4];
    float B[4];
  };
  // The orders are chosen to catch a value wrongly carried over from an earlier atom. The pair
  // -0.0f and 0.0f compares equal although the bits differ.
  const layout cases[] = {
      {"one species, B in turn", {2, 2, 2, 2}, {0.5f, 0.9f, 0.5f, 1.3f}},
      {"two species in turn, one B", {2, 4, 2, 4}, {0.7f, 0.7f, 0.7f, 0.7f}},
      {"a species again after another, B kept", {4, 4, 3, 4}, {0.7f, 0.7f, 0.7f, 1.1f}},
      {"a species without factors among them", {1, 0, 1, 0}, {0.4f, 0.4f, -0.0f, 0.0f}},
      {"anomalous scatterers with the B of others", {2, 1, 2, 3}, {0.6f, 0.6f, 1.2f, 1.2f}},
  };
  for (int cen : {1, 2})
    for (const layout& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " cen " + std::to_string(cen));
      rb::reset_rigid_body();
      load(cen);
      // The tables hold four entries per case; another atom count would leave atoms without values
      // or write past the phase.
      ASSERT_EQ(tp::NATOM(1), 4);
      // Changed after load and before the first calculation. Positions do not depend on species or
      // B, so the group description stays valid.
      for (int a = 1; a <= 4; ++a) tp::PTR(a, 1, 1) = c.species[a - 1], tp::XL(a, 4) = c.B[a - 1];
      const auto& refl = p21c(cen).refl;
      std::vector<float> with, without;
      for (std::size_t i = 0; i < refl.size(); i += 4) {
        with.push_back(rigid_f2(refl[i]));
        float f2 = 0;
        const vec3f h{static_cast<float>(refl[i].h[0]), static_cast<float>(refl[i].h[1]), static_cast<float>(refl[i].h[2])};
        rb::strmod_nd(1, 1, 1, tp::MLTG(1), tp::NATOM(1), 0, tp::ICET(1), h, static_cast<float>(refl[i].stl2), f2);
        without.push_back(f2);
      }
      as_free_atoms();
      for (std::size_t i = 0, j = 0; i < refl.size(); i += 4, ++j) {
        const float want = nuclear_f2(refl[i]);
        EXPECT_NEAR(with[j], want, 2e-5 * want + 1e-3) << i;
        EXPECT_NEAR(without[j], want, 2e-5 * want + 1e-3) << i;
      }
    }
}

TEST_F(RigidStrfac, TlsDisplacementsAreThoseOfMmtbx) {
  strfac_test::load_phase(p21c(1));
  const auto c = lines_of("tlsgroup").at(0);
  auto f = [](const fixture_line& l, std::size_t i) { return static_cast<float>(l.num(i)); };
  set_phase(1, f(c, 0), f(c, 1), f(c, 2), f(c, 3), f(c, 4), f(c, 5));
  const auto o = lines_of("tlsorigin").at(0);
  const auto v = lines_of("tlsvalues").at(0);
  const auto atoms = lines_of("tlsatom");
  const int n = static_cast<int>(atoms.size());
  tp::NATOM(1) = n;
  for (int a = 1; a <= n; ++a) {
    const auto& l = atoms[static_cast<std::size_t>(a - 1)];
    // B is zero and the occupancy one, so the displacements in the rigid-body result come from the
    // TLS values alone. The atoms also share one type and species.
    set_atom(a, "A", tp::NTYP(1), {f(l, 0), f(l, 1), f(l, 2), 0.0f, 1.0f});
    tp::PTR(a, 1, 1) = tp::PTR(1, 1, 1);
  }
  describe_group(1, n, {f(o, 0), f(o, 1), f(o, 2)}, 0.0f, 0.0f, 0.0f, "T", 5.0f, {1});
  // T, L, then S in the slot order S11, S22, S33, S12, S13, S23, S21, S31, S32.
  for (int k = 0; k < 12; ++k) tp::PAR(1, 98 + k, 1) = f(v, static_cast<std::size_t>(k));
  // Maps the slot order to the row-by-row order of the fixture. Slot 113 (k = 3, S12) takes entry
  // 1 of S, which is v[13]; slot 111 (S22) takes entry 4, which is v[16].
  const int order[9] = {0, 4, 8, 1, 2, 5, 3, 6, 7};
  for (int k = 0; k < 9; ++k) tp::PAR(1, 110 + k, 1) = f(v, 12 + static_cast<std::size_t>(order[k]));
  const auto& refl = p21c(1).refl;
  std::vector<float> f2;
  for (const auto& r : refl) f2.push_back(rigid_f2(r));
  for (int a = 1; a <= n; ++a) {
    const auto& l = atoms[static_cast<std::size_t>(a - 1)];
    // describe_group had zeroed these coordinates, so agreement shows that the set-up put the
    // atoms back where the fixture has them.
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(tp::XL(a, k), l.num(static_cast<std::size_t>(k - 1)), 2e-6);
    for (int k = 6; k <= tp::NAT_P; ++k) tp::XL(a, k) = 0.0f;
    // The comparison uses the fixture's betas, not values derived by the rigid-body code, which
    // keeps the two sides independent.
    for (int k = 0; k < 6; ++k) tp::XL(a, 13 + k) = f(l, 3 + static_cast<std::size_t>(k));
  }
  tp::JBT(1) = 0;
  for (std::size_t i = 0; i < refl.size(); ++i) {
    const float want = nuclear_f2(refl[i]);
    EXPECT_NEAR(f2[i], want, 3e-5 * want + 1e-3) << refl[i].h[0] << " " << refl[i].h[1] << " " << refl[i].h[2];
  }
}

// A phase with every kind of refined item: a free atom, a TLS group with its
// centre of mass (kinds spherical, Cartesian, cylindrical), a satellite of it
// oriented by two reference atoms, one that follows its angles, and a
// Z-matrix molecule.
struct rich_phase {
  std::vector<std::pair<int, int>> xl_codes;  // (atom, slot)
  std::vector<int> tls_slots;
};

rich_phase build_rich(int cen) {
  strfac_test::load_phase(p21c(cen));
  set_phase(1, 5.1f, 6.3f, 7.2f, 90.0f, 104.0f, 90.0f);
  // Read before the atom helper starts to overwrite the species entries.
  const int s1 = tp::PTR(1, 1, 1), s2 = tp::PTR(2, 1, 1);
  auto atom = [&](int a, const std::string& lab, int sp, std::vector<float> p, int kind) {
    set_atom(a, lab, sp == s1 ? tp::NTYP(1) : tp::NTYP(2), p, kind);
    tp::PTR(a, 1, 1) = sp;
  };
  atom(1, "Ow", s1, {0.11f, 0.23f, 0.37f, 0.6f, 0.9f, 0, 0, 0, 0.004f, 0.006f, 0.003f, 0.001f, -0.0005f, 0.0008f}, 0);
  atom(2, "T1", s2, {0, 0, 0, 0.4f, 1.0f, 5.01f, 0.8f, -0.6f, 0.3f, 0.2f, 0.1f, 0.31f, 0.27f, 0.44f, 0.5f}, 0);
  atom(3, "T2", s1, {0, 0, 0, 0.5f, 0.8f, 0, 0, 0, 1.45f, 1.2f, 0.5f}, 0);
  atom(4, "T3", s2, {0, 0, 0, 0.7f, 1.0f, 0, 0, 0, -0.6f, 1.1f, 0.9f}, 1);
  atom(5, "T4", s1, {0, 0, 0, 0.3f, 1.0f, 0, 0, 0, 1.3f, 2.1f, -0.7f}, 2);
  atom(6, "S1", s1, {0, 0, 0, 0.9f, 1.0f, 2.01f, 0, 0, 0, 0, 0, 0, 0, 0, 0.35f, 3.04f}, 0);
  atom(7, "S2", s2, {0, 0, 0, 1.1f, 0.7f, 0, 0, 0, 1.2f, 0.8f, 1.9f}, 0);
  atom(8, "U1", s2, {0, 0, 0, 0.8f, 1.0f, 2.01f, 0, 0, 0, 0, 0, 0, 0, 0, -0.45f, 5.0f}, 0);
  atom(9, "U2", s1, {0, 0, 0, 0.6f, 1.0f, 0, 0, 0, 1.1f, 1.4f, 0.2f}, 0);
  const float d = static_cast<float>(M_PI / 180.0);
  atom(10, "Z1", s2, {0, 0, 0, 0.5f, 1.0f, 4.0f, 1.1f, 0.6f, 0, 0, 0, 0.62f, 0.58f, 0.13f, -0.4f}, 3);
  // In the Z-matrix atoms slots 6-8 name earlier atoms of the molecule, and slots 9-11 hold
  // distance, angle and torsion. Z2 has just a distance, Z3 a distance and an angle, Z4 all three;
  // the refined slots further down follow the same pattern.
  atom(11, "Z2", s1, {0, 0, 0, 0.5f, 1.0f, 1, 0, 0, 1.5f, 0, 0}, 3);
  atom(12, "Z3", s1, {0, 0, 0, 0.5f, 1.0f, 2, 1, 0, 1.4f, 110.0f * d, 0}, 3);
  atom(13, "Z4", s2, {0, 0, 0, 0.5f, 1.0f, 3, 2, 1, 1.3f, 105.0f * d, 65.0f * d}, 3);
  tp::NATOM(1) = 13;
  // Six T, six L and nine S values in slot order. The zero at index 13 is S22, which is not an
  // independent parameter.
  const float tls[21] = {0.021f, 0.034f, 0.018f, 0.004f, -0.003f, 0.006f, 0.0012f, 0.0031f, 0.0008f, -0.0004f, 0.0002f,
                         0.0005f, 0.0011f, 0.0f, -0.0004f, 0.0002f, 0.0003f, -0.0001f, 0.0005f, 0.0002f, -0.0003f};
  for (int k = 0; k < 21; ++k) tp::PAR(1, 98 + k, 1) = tls[k];
  rich_phase r;
  for (int k : {1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14}) r.xl_codes.push_back({1, k});
  for (int a = 2; a <= 13; ++a)
    for (int k : {4, 5}) r.xl_codes.push_back({a, k});
  // Atoms 6 and 8 are missing because they sit at the origins of their satellites: with zero
  // radius their angles have no effect.
  for (int a : {2, 3, 4, 5, 7, 9})
    for (int k : {9, 10, 11}) r.xl_codes.push_back({a, k});
  for (int a : {2, 10})
    for (int k : {7, 8, 15, 12, 13, 14}) r.xl_codes.push_back({a, k});
  for (int a : {6, 8}) r.xl_codes.push_back({a, 15});
  r.xl_codes.push_back({11, 9});
  r.xl_codes.push_back({12, 9}), r.xl_codes.push_back({12, 10});
  for (int k : {9, 10, 11}) r.xl_codes.push_back({13, k});
  int p = 0;
  for (auto [a, k] : r.xl_codes) {
    // Each item gets a parameter number of its own, so DERIV(p) belongs to one value. The list
    // gives 73 numbers and the TLS slots 21 more, so MAXS becomes 94.
    tp::LP(a, k) = ++p;
    // Every fifth code is negative, for instance p = 5, the occupancy of atom 1, to test that the
    // sign of the code reaches the derivative.
    tp::A(a, k) = (p % 5 == 0) ? -1.0f : 1.0f;
  }
  for (int k = 1; k <= 21; ++k) {
    r.tls_slots.push_back(97 + k);
    tp::LPAR(1, 97 + k, 1) = ++p;
    tp::APAR(1, 97 + k, 1) = 1.0f;
  }
  tp::MAXS = p;
  return r;
}

// F2 with the set-up run anew and no derivatives.
float fresh_f2(const fixture_block::refl_t& r) {
  // With MAXS at zero the call leaves DERIV alone, so the analytic values survive the
  // differencing. The new cycle number is what makes the set-up place the groups again with the
  // changed parameter.
  const int maxs = tp::MAXS;
  tp::MAXS = 0;
  ++engine::fcal1::ICYCLE;
  const float v = rigid_f2(r);
  tp::MAXS = maxs;
  return v;
}

TEST_F(RigidStrfac, EveryDerivativeAgreesWithCentralDifferences) {
  for (int cen : {1, 2})
    for (int irf : {0, 4}) {
      rb::reset_rigid_body();
      const rich_phase rp = build_rich(cen);
      tp::IRF(1, 1) = irf;
      const auto& refl = p21c(cen).refl;
      for (std::size_t ir = 2; ir < refl.size(); ir += 11) {
        const auto& r = refl[ir];
        // Starting from zero, a parameter that the routine does not reach shows up as a zero
        // derivative.
        for (int p = 1; p <= tp::MAXS; ++p) tp::DERIV(p) = 0.0f;
        ++engine::fcal1::ICYCLE;
        const float f2 = rigid_f2(r);
        // The value is taken by reference and changed in the model itself; it is put back before
        // the comparison so that the next parameter starts from the same model.
        auto check = [&](float& value, int p, float sign, float delta, const std::string& what) {
          const float keep = value;
          value = keep + delta;
          const double up = fresh_f2(r);
          value = keep - delta;
          const double dn = fresh_f2(r);
          value = keep;
          const double num = sign * (up - dn) / (2.0 * delta);
          // The middle term covers single-precision rounding of F2, which dividing by the step
          // magnifies: F2 = 1000 and a step of 2e-3 allow 1.0 from it.
          EXPECT_NEAR(tp::DERIV(p), num, 3e-3 * std::fabs(num) + 2e-6 * f2 / delta + 1e-3)
              << what << " cen " << cen << " irf " << irf << " h " << r.h[0] << " " << r.h[1] << " " << r.h[2];
        };
        for (auto [a, k] : rp.xl_codes) {
          // Steps fit the size of the values: 2e-4 for coordinates and group origins, 2e-5 for
          // betas, 2e-3 for the rest. Slots 12-14 are betas in atom 1 but the origin in a group's
          // first atom, so slot 13 gives 2e-5 for atom 1 and 2e-4 for atom 2.
          const float delta = k <= 3 || (k >= 12 && k <= 14 && a != 1) ? 2e-4f : (k >= 9 && k <= 14 && a == 1 ? 2e-5f : 2e-3f);
          check(tp::XL(a, k), tp::LP(a, k), tp::A(a, k) < 0 ? -1.0f : 1.0f, delta,
                "atom " + std::to_string(a) + " slot " + std::to_string(k));
        }
        for (int s : rp.tls_slots) check(tp::PAR(1, s, 1), tp::LPAR(1, s, 1), 1.0f, 2e-4f, "TLS slot " + std::to_string(s));
        // S22 follows S11 and S33: its own slot has no derivative.
        EXPECT_EQ(tp::DERIV(tp::LPAR(1, 111, 1)), 0.0f);
      }
    }
}

TEST_F(RigidStrfac, NoDerivativesWithoutRefinedParametersOrInSearches) {
  build_rich(1);
  const auto& r = p21c(1).refl[5];
  // A non-zero marker reveals any write, including one that merely clears the array.
  for (int p = 1; p <= tp::MAXS; ++p) tp::DERIV(p) = 7.0f;
  // MAXS is still above zero here, so it is the search job alone that must suppress the
  // derivatives.
  tp::ICRYG = 2;
  rigid_f2(r);
  for (int p = 1; p <= tp::MAXS; ++p) EXPECT_EQ(tp::DERIV(p), 7.0f);
}

TEST_F(RigidStrfac, WithoutDerivativesEqualsWithExceptForTls) {
  load(1);
  const auto& refl = p21c(1).refl;
  for (std::size_t i = 0; i < refl.size(); i += 5) {
    const float a = rigid_f2(refl[i]);
    // Copied at once, because strmod_nd writes the same entry.
    const float as = tp::ASFA(1, 1);
    float b = 0;
    const vec3f h{static_cast<float>(refl[i].h[0]), static_cast<float>(refl[i].h[1]), static_cast<float>(refl[i].h[2])};
    rb::strmod_nd(1, 1, 1, tp::MLTG(1), tp::NATOM(1), 0, tp::ICET(1), h, static_cast<float>(refl[i].stl2), b);
    EXPECT_NEAR(a, b, 1e-6 * a + 1e-5);
    EXPECT_NEAR(as, tp::ASFA(1, 1), 1e-5 * std::fabs(as) + 1e-5);
  }
  // With TLS the group atoms of the searches keep only their B.
  rb::reset_rigid_body();
  build_rich(1);
  tp::MAXS = 0;
  const float a = rigid_f2(refl[4]);
  float b = 0;
  const vec3f h{static_cast<float>(refl[4].h[0]), static_cast<float>(refl[4].h[1]), static_cast<float>(refl[4].h[2])};
  // Both calls fall in the same cycle; without the reset strmod_nd would find the full set-up of
  // strmod instead of making its own reduced one.
  rb::reset_rigid_body();
  rb::strmod_nd(1, 1, 1, tp::MLTG(1), tp::NATOM(1), 0, tp::ICET(1), h, static_cast<float>(refl[4].stl2), b);
  // The two must differ by more than 0.1 percent; a smaller gap would mean that the TLS part was
  // not left out.
  EXPECT_GT(std::fabs(a - b), 1e-3f * a);
}

TEST_F(RigidStrfac, AReducedSetupIsCompletedForTheDerivatives) {
  build_rich(1);
  const auto& r = p21c(1).refl[6];
  for (int p = 1; p <= tp::MAXS; ++p) tp::DERIV(p) = 0.0f;
  rigid_f2(r);
  std::vector<float> want(static_cast<std::size_t>(tp::MAXS) + 1);
  for (int p = 1; p <= tp::MAXS; ++p) want[static_cast<std::size_t>(p)] = tp::DERIV(p), tp::DERIV(p) = 0.0f;
  // The new cycle lets strmod_nd make the reduced set-up first. The following rigid_f2 is in the
  // same cycle and has to notice what the derivatives still lack.
  ++engine::fcal1::ICYCLE;
  float f2 = 0;
  const vec3f h{static_cast<float>(r.h[0]), static_cast<float>(r.h[1]), static_cast<float>(r.h[2])};
  rb::strmod_nd(1, 1, 1, tp::MLTG(1), tp::NATOM(1), 0, tp::ICET(1), h, static_cast<float>(r.stl2), f2);
  rigid_f2(r);
  for (int p = 1; p <= tp::MAXS; ++p) EXPECT_NEAR(tp::DERIV(p), want[static_cast<std::size_t>(p)], 1e-4f * std::fabs(want[static_cast<std::size_t>(p)]) + 1e-3f) << p;
}

TEST_F(RigidStrfac, OrientationFileOnceAndSetupOncePerCycle) {
  build_rich(1);
  const auto& r = p21c(1).refl[3];
  rigid_f2(r);
  // The unit must be closed by now, so that the file read next is complete.
  EXPECT_FALSE(crystlib::units::is_connected(140));
  std::ifstream in("job1.ort");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // The free atom and the eight atoms of the TLS group and its satellites.
  ASSERT_EQ(lines.size(), 18u);
  // Two lines per atom, ATOM then BETA, give 18 for nine atoms; the four Z-matrix atoms are not
  // among them.
  EXPECT_EQ(lines[0].substr(0, 14), "ATOM      " + tp::NTYP(1).substr(0, 2) + " 1");
  EXPECT_EQ(lines[1].substr(0, 10), "BETA      ");
  // Within a cycle the groups stay where the set-up put them.
  const vec3f before = frac(3);
  // Shifts the group origin along x. Atom 3 must ignore this until the cycle number changes, then
  // move by the same 0.1 because the orientation is unchanged.
  tp::XL(2, 12) += 0.1f;
  rigid_f2(r);
  EXPECT_EQ(frac(3), before);
  ++engine::fcal1::ICYCLE;
  rigid_f2(r);
  EXPECT_NEAR(tp::XL(3, 1), before(1) + 0.1f, 1e-6);
}

TEST(RigidDerivativeHelpers, RotationDerivativesOfBothFormsAgree) {
  model_guard guard;
  strfac_test::scratch_listing s("rigid_helpers");
  engine::tessival_inout::FILENAM = "job";
  set_phase(1, 5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f);
  set_atom(1, "C1", "C", {0, 0, 0, 1, 1, 1.0f, 0.7f, -1.2f, 1.3f, 0.9f, 2.2f, 0, 0, 0, 0.35f}, 0);
  set_atom(2, "C2", "C", {0, 0, 0, 1, 1, 0, 0, 0, 0.4f, -0.8f, 1.1f}, 1);
  tp::NATOM(1) = 2;
  tp::ICRYG = 0;
  // The set-up comes first: get_der_rbg looks up the group by atom number, whereas get_der_rbg_old
  // gets its angles and spherical coordinates as arguments.
  rb::first(1, 1, 2, 0);
  float D[6][3], E[6][3];
  rb::get_der_rbg(1, 1, D);
  rb::get_der_rbg_old(0.7f, -1.2f, 0.35f, 1.3f, 0.9f, 2.2f, E);
  for (int k = 0; k < 6; ++k)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(D[k][c], E[k][c], 1e-5) << k << c;
  // A Cartesian atom: rows 4-6 are the transpose of the orientation matrix.
  rb::get_der_rbg(1, 2, D);
  // The position is R * X plus the origin, so its derivative by internal coordinate k is column k
  // of R.
  for (int k = 1; k <= 3; ++k)
    for (int c = 1; c <= 3; ++c) EXPECT_FLOAT_EQ(D[2 + k][c - 1], rb::rmat(1)(c, k));
  // rho = 0: only row 4, the unit vector.
  rb::get_der_rbg_old(0.7f, -1.2f, 0.35f, 0.0f, 0.9f, 2.2f, E);
  // The derivatives by the angles carry the factor rho and vanish with it; the one by rho itself
  // does not.
  for (int k : {0, 1, 2, 4, 5})
    for (int c = 0; c < 3; ++c) EXPECT_EQ(E[k][c], 0.0f);
  EXPECT_NEAR(E[3][0] * E[3][0] + E[3][1] * E[3][1] + E[3][2] * E[3][2], 1.0f, 1e-6);
  // TLS slots: r = 0 leaves only T; h = 0 leaves nothing.
  float dE[21];
  const mat3f M = mat3f::from_rows({0.2f, 0.01f, 0.03f, 0, 0.15f, -0.02f, 0, 0, 0.11f});
  rb::get_tls_derivatives({1, -2, 3}, M, 0, 0, 0, dE);
  for (int k = 0; k < 6; ++k) EXPECT_NE(dE[k], 0.0f);
  // L enters with the square of the position and S linearly, so both drop out at the origin.
  for (int k = 6; k < 21; ++k) EXPECT_EQ(dE[k], 0.0f);
  rb::get_tls_derivatives({0, 0, 0}, M, 1, 2, 3, dE);
  for (float v : dE) EXPECT_EQ(v, 0.0f);
}

}  // namespace
