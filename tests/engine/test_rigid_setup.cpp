// The per-cycle set-up of rigid-body phases: group placement against
// independent numbers (scipy's ZYZ rotations, cctbx's fractionalisation),
// satellites, groups given by three positions, TLS blocks, Z-matrix
// molecules, the conversion of Uij, the faults that stop the run, two phases
// with groups, and the set-up listing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "crystlib/otl_geom_calc.h"
#include "crystlib/otl_math_3D_vec.h"
#include "crystlib/units.h"
#include "test_rigid_support.h"
#include "test_strfac_support.h"

namespace {

using namespace rigid_test;
namespace gc = crystlib::geom_calculations;

// The model arrays are compared and filled in single precision, while the fixture yields doubles,
// so the narrowing is done here once.
float f(const fixture_line& l, std::size_t i) { return static_cast<float>(l.num(i)); }

// Phase 1 from the fixture's group: C1 opens a standard group (P6 p6), C2..C5
// follow; origin and angles from the fixture.
int fixture_group_phase(float p6 = 1.0f) {
  // The vector handed to set_atom counts from 0 and the columns of XL from 1: p[5] is P6 in XL 6,
  // p[6] and p[7] are THETA and PHI, p[8] to p[10] the internal coordinates, p[11] to p[13] the
  // origin and p[14] CHI.
  const auto g = lines_of("group").at(0);
  set_phase(1, f(g, 0), f(g, 1), f(g, 2), f(g, 3), f(g, 4), f(g, 5));
  const auto o = lines_of("origin").at(0);
  const auto a = lines_of("gangles").at(0);
  const auto m = lines_of("member");
  for (int i = 1; i <= static_cast<int>(m.size()); ++i) {
    const auto& l = m[static_cast<std::size_t>(i - 1)];
    std::vector<float> p = {0, 0, 0, 0.5f, 1.0f, 0, 0, 0, f(l, 1), f(l, 2), f(l, 3)};
    // Only the first atom carries the data of the group. Its vector grows from 11 to 15 values,
    // with the origin and then CHI at the end; the members need just their internal coordinates.
    if (i == 1) {
      p[5] = p6;
      p[6] = f(a, 0), p[7] = f(a, 1);
      p.insert(p.end(), {f(o, 0), f(o, 1), f(o, 2), f(a, 2)});
    }
    set_atom(i, "C" + std::to_string(i), "C", p, static_cast<int>(l.num(0)));
  }
  tp::NATOM(1) = static_cast<int>(m.size());
  return tp::NATOM(1);
}

// Each test gets its own guard for the global model, a scratch listing and an empty summary file
// on unit 8. Cycle 1 is set because some output is written in the first cycle only.
class RigidSetup : public ::testing::Test {
 protected:
  model_guard guard;
  strfac_test::scratch_listing scratch{"rigid_setup"};
  void SetUp() override {
    engine::tessival_inout::FILENAM = "job";
    crystlib::units::open_unit(8, "job.sum", "replace");
    engine::fcal1::ICYCLE = 1;
  }
  // Unit 8 is still open while a test reads the file, so buffered text has to be flushed to disk
  // first or the string would miss it.
  static std::string read(const char* n) {
    crystlib::units::flush_unit(8);
    std::ifstream in(n);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(RigidSetup, StandardGroupIsPlacedAsScipyAndCctbxPlaceIt) {
  // The arguments of rb::first are the pattern, the phase, the number of atoms in that phase and
  // the number of atoms before it. rb::first_nd takes the same list without the pattern.
  const int n = fixture_group_phase();
  rb::first(1, 1, n, 0);
  const auto m = lines_of("member");
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 3; ++c)
      EXPECT_NEAR(tp::XL(i, c), m[static_cast<std::size_t>(i - 1)].num(static_cast<std::size_t>(3 + c)), 3e-6)
          << i << " " << c;
  EXPECT_EQ(rb::ngr_ph(1), 1);
  EXPECT_EQ(rb::first_ph(1), 1);
  // The reduced set-up of the searches places the group in the same way.
  for (int i = 1; i <= n; ++i) tp::XL(i, 1) = tp::XL(i, 2) = tp::XL(i, 3) = 0.0f;
  // The positions have just been zeroed and the group records are reset, so agreement afterwards
  // must come from the work of first_nd and not from what rb::first left behind.
  rb::reset_rigid_body();
  rb::first_nd(1, n, 0);
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 3; ++c)
      EXPECT_NEAR(tp::XL(i, c), m[static_cast<std::size_t>(i - 1)].num(static_cast<std::size_t>(3 + c)), 3e-6);
}

TEST_F(RigidSetup, OrientationMatricesAndTheirDerivatives) {
  const int n = fixture_group_phase();
  for (const auto& r : lines_of("rot")) {
    // A "rot" line gives PHI, THETA, CHI and then the nine matrix elements row by row. In XL,
    // THETA comes before PHI, so the first two numbers change places here.
    tp::XL(1, 8) = f(r, 0), tp::XL(1, 7) = f(r, 1), tp::XL(1, 15) = f(r, 2);
    rb::reset_rigid_body();
    rb::first(1, 1, n, 0);
    const mat3f R = rb::rmat(1);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        EXPECT_NEAR(R(i, j), r.num(3 + static_cast<std::size_t>(3 * (i - 1) + j - 1)), 2e-6) << i << j;
    // The two stored factors must multiply to the full matrix in this order; swapping them would
    // give another rotation.
    const mat3f R12 = crystlib::matmul(rb::rmat1(1), rb::rmat2(1));
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(R12(i, j), R(i, j), 1e-6);
    // Central differences of the rotation in double precision.
    const double h = 1e-4, th = f(r, 1), ph = f(r, 0), ch = f(r, 2);
    // The rotation is built as Rz(PHI) Ry(THETA) Rz(CHI) from its definition, independent of the
    // engine's own formula. In single precision, rounding of about 1e-7 divided by a step of 1e-4
    // would spoil the third decimal of the differences.
    auto rot = [](double p, double t, double c) {
      using M = crystlib::mat3d;
      const M z1 = M::from_rows({std::cos(p), -std::sin(p), 0, std::sin(p), std::cos(p), 0, 0, 0, 1});
      const M y = M::from_rows({std::cos(t), 0, std::sin(t), 0, 1, 0, -std::sin(t), 0, std::cos(t)});
      const M z2 = M::from_rows({std::cos(c), -std::sin(c), 0, std::sin(c), std::cos(c), 0, 0, 0, 1});
      return crystlib::matmul(crystlib::matmul(z1, y), z2);
    };
    // The factor 0.5 / h is 1 / (2h), the divisor of a central difference. Its error grows with
    // the square of h, about 1e-8 here, which is well below the tolerance of 1e-6.
    const auto dth = (rot(ph, th + h, ch) - rot(ph, th - h, ch)) * (0.5 / h);
    const auto dph = (rot(ph + h, th, ch) - rot(ph - h, th, ch)) * (0.5 / h);
    const auto dch = (rot(ph, th, ch + h) - rot(ph, th, ch - h)) * (0.5 / h);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        // This check ties the reference rotation to the engine's matrix first, so that the
        // derivatives below are known to belong to the same convention.
        EXPECT_NEAR(rot(ph, th, ch)(i, j), R(i, j), 2e-6);
        EXPECT_NEAR(rb::drm_th(1)(i, j), dth(i, j), 1e-6);
        EXPECT_NEAR(rb::drm_ph(1)(i, j), dph(i, j), 1e-6);
        EXPECT_NEAR(rb::drm_ch(1)(i, j), dch(i, j), 1e-6);
      }
  }
}

// Phase 1: main group C1-C3 (P6 1.01: centre of mass), satellite O1-O2 on
// C3 (P6 2.01, SAT 3 with the second reference atom sat2).
int satellite_phase(float sat_code, float p6_main = 1.01f) {
  // THETA and PHI of the satellite on O1 are given as 0 on purpose: the set-up has to replace
  // them, while its CHI of -0.6 is its own and must stay. The last value is the SAT code, which
  // each test chooses.
  set_phase(1, 6.0f, 7.0f, 8.0f, 90.0f, 100.0f, 90.0f);
  set_atom(1, "C1", "C", {0, 0, 0, 1, 1, p6_main, 0.4f, 0.9f, 0, 0, 0, 0.2f, 0.3f, 0.4f, 0.25f});
  set_atom(2, "C2", "C", {0, 0, 0, 1, 1, 0, 0, 0, 1.5f, 1.1f, 0.3f});
  set_atom(3, "C3", "C", {0, 0, 0, 1, 1, 0, 0, 0, 1.4f, 2.0f, -1.0f});
  set_atom(4, "O1", "O", {0, 0, 0, 1, 1, 2.01f, 0, 0, 0, 0, 0, 0, 0, 0, -0.6f, sat_code});
  set_atom(5, "O2", "O", {0, 0, 0, 1, 1, 0, 0, 0, 1.2f, 0.8f, 1.9f});
  tp::NATOM(1) = 5;
  return 5;
}

TEST_F(RigidSetup, SatelliteSitsOnItsReferenceAtomAndFollowsItsGroup) {
  // P6 2.01 names group 1 as the reference, and SAT 3.0 names atom 3 without a second atom.
  rb::first(1, 1, satellite_phase(3.0f), 0);
  EXPECT_EQ(rb::iref(2), 1);
  EXPECT_EQ(rb::isat(2), 3);
  // Origin at C3, angles of group 1, its own CHI.
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(rb::gorig(c, 2), tp::XL(3, c));
  EXPECT_EQ(tp::XL(4, 7), tp::XL(1, 7));
  EXPECT_EQ(tp::XL(4, 8), tp::XL(1, 8));
  // The function takes PHI, THETA, CHI, here in radians because no "D" is passed. PHI and THETA
  // are those of group 1 and CHI is the satellite's.
  const mat3f R = gc::matrix_phithechi(0.9f, 0.4f, -0.6f);
  vec3f x;
  crystlib::math_3d::get_cart_from_spher_sp(1.2f, 0.8f, 1.9f, x);
  const vec3f expect = frac(3) + crystlib::matmul(tp::phase_orth_cr(1), crystlib::matmul(R, x));
  for (int c = 1; c <= 3; ++c) EXPECT_NEAR(tp::XL(5, c), expect(c), 2e-6);
  // The centre of mass of group 1 counts the satellite's atoms, all in the
  // frame of group 1's origin.
  vec3f sum{};
  float mass = 0;
  for (int a = 1; a <= 5; ++a) {
    // The expected mass is 3 x 12.01 + 2 x 16.0 = 68.03, so leaving out the satellite would give
    // 36.03 and fail at once.
    const float m = a <= 3 ? 12.01f : 16.0f;
    const vec3f d = crystlib::matmul(tp::phase_cr_orth(1), frac(a) - vec3f{0.2f, 0.3f, 0.4f});
    sum += m * d;
    mass += m;
  }
  EXPECT_FLOAT_EQ(rb::gmass(1), mass);
  for (int c = 1; c <= 3; ++c) EXPECT_NEAR(rb::gcm(c, 1), sum(c) / mass, 2e-5);
  // With C2 as second reference atom THETA, PHI are the polar angles of C2->C3.
  rb::reset_rigid_body();
  // SAT 3.02 packs two atoms: the whole part 3 is the atom the satellite sits on and the
  // hundredths, 02, are the second reference. The vector measured below runs from atom 2 to atom
  // 3; the other way round, the angles would describe the opposite direction.
  rb::first(1, 1, satellite_phase(3.02f), 0);
  EXPECT_EQ(rb::isat2(2), 2);
  float r = 0, t = 0, p = 0;
  crystlib::math_3d::get_spheric_coord_sp(crystlib::matmul(tp::phase_cr_orth(1), frac(3) - frac(2)), r, t, p);
  EXPECT_FLOAT_EQ(tp::XL(4, 7), t);
  EXPECT_FLOAT_EQ(tp::XL(4, 8), p);
}

TEST_F(RigidSetup, GroupFromThreePositionsKeepsThemAndBecomesStandard) {
  set_phase(1, 5.5f, 6.5f, 7.5f, 95.0f, 92.0f, 99.0f);
  const vec3f p1{0.31f, 0.22f, 0.15f}, p2{0.12f, 0.44f, 0.27f}, p3{0.2f, 0.25f, 0.3f};
  set_atom(1, "N1", "N", {p1(1), p1(2), p1(3), 1, 1, -3.0f, 0, 0, p2(1), p2(2), p2(3), p3(1), p3(2), p3(3)}, 1);
  set_atom(2, "N2", "N", {p2(1), p2(2), p2(3), 1, 1}, 1);
  set_atom(3, "N3", "N", {0.05f, 0.1f, 0.42f, 1, 1}, 1);
  tp::NATOM(1) = 3;
  // N3 is not one of the three defining positions, so its place is recorded before the set-up. It
  // tests that the other members are carried over into the new frame as well.
  const vec3f x3 = frac(3);
  // The first pass turns the three positions into an origin and angles and rewrites P6 from -3 to
  // -1, keeping the sign. The second pass then finds a standard group, and the atoms must not
  // move. Clearing first_ph makes the set-up run again.
  for (int cycle = 1; cycle <= 2; ++cycle) {
    rb::first_ph(1) = 0;
    rb::first(1, 1, 3, 0);
    EXPECT_EQ(tp::XL(1, 6), -1.0f);
    for (int c = 1; c <= 3; ++c) {
      EXPECT_NEAR(tp::XL(1, c), p1(c), 2e-6) << cycle;
      EXPECT_NEAR(tp::XL(2, c), p2(c), 2e-6) << cycle;
      EXPECT_NEAR(tp::XL(3, c), x3(c), 2e-6) << cycle;
    }
    // The internal coordinates are spherical from the first set-up on.
    EXPECT_EQ(tp::IMAGR(3), 0);
  }
}

TEST_F(RigidSetup, TlsBlocksAreReadInTurnWithTheTraceOfSHeldAtZero) {
  set_phase(1, 6.0f, 6.0f, 6.0f, 90.0f, 90.0f, 90.0f);
  set_atom(1, "C1", "C", {0, 0, 0, 1, 1, 5.0f, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f});
  set_atom(2, "C2", "C", {0, 0, 0, 1, 1, 0, 0, 0, 1.4f, 1.0f, 0.0f});
  set_atom(3, "O1", "O", {0, 0, 0, 1, 1, 5.0f, 0, 0, 0, 0, 0, 0.1f, 0.1f, 0.1f});
  tp::NATOM(1) = 3;
  // Each slot holds a thousandth of its own number, so a value read from a wrong slot names the
  // slot it came from. A block has 21 values, 6 for T, 6 for L and 9 for S: group 1 fills 98 to
  // 118 and group 2 fills 119 to 139.
  for (int k = 98; k <= 139; ++k) tp::PAR(1, k, 2) = 0.001f * static_cast<float>(k);
  rb::first(2, 1, 3, 0);
  EXPECT_EQ(rb::tls_patt(1), 2);
  EXPECT_FLOAT_EQ(rb::tls_t(1, 1), 0.098f);
  EXPECT_FLOAT_EQ(rb::tls_l(6, 1), 0.109f);
  EXPECT_FLOAT_EQ(rb::tls_t(1, 2), 0.119f);
  // S22 (slots 111 and 132) is -S11 - S33.
  EXPECT_FLOAT_EQ(tp::PAR(1, 111, 2), -0.110f - 0.112f);
  // S22 is written back to the parameter slot as well as to the tensor: for group 1 it becomes
  // -0.110 - 0.112 = -0.222 instead of the 0.111 put there, which brings the trace to zero.
  EXPECT_FLOAT_EQ(rb::tls_s(2, 1), -0.110f - 0.112f);
  EXPECT_FLOAT_EQ(rb::tls_s(2, 2), -0.131f - 0.133f);
  EXPECT_FLOAT_EQ(rb::tls_s(9, 2), 0.139f);
  EXPECT_EQ(rb::itls(1), 1);
  // Thirteen TLS groups need more than the 350 slots.
  for (int g = 1; g <= 13; ++g) set_atom(g, "C" + std::string(1, static_cast<char>('a' + g)) + "1", "C", {0, 0, 0, 1, 1, 5.0f});
  // Twelve blocks of 21 starting at slot 98 end at slot 349, which still fits; the thirteenth
  // would run to 370.
  tp::NATOM(1) = 13;
  rb::reset_rigid_body();
  EXPECT_EQ(stop_text([] { rb::first(2, 1, 13, 0); }), "Dimension out of range with TLS option");
}

TEST_F(RigidSetup, FaultyGroupsStopTheRun) {
  // The faulty model is kept as a function and not as data, because it has to be written into the
  // global arrays after the reset in the loop. The stop text is compared in full, leading blanks
  // included.
  struct row {
    const char* what;
    std::function<void()> make;
    const char* stop;
  };
  // Writes a two-atom phase that is valid when P6 is 1 and the second atom is a C2 of type C. A
  // row then changes one thing, so the stop can be traced to it.
  auto two = [](float p6a, const char* lab2, const char* typ2) {
    set_phase(1, 6.0f, 6.0f, 6.0f, 90.0f, 90.0f, 90.0f);
    set_atom(1, "C1", "C", {0, 0, 0, 1, 1, p6a});
    set_atom(2, lab2, typ2, {0, 0, 0, 1, 1, 0, 0, 0, 1.0f, 0.5f, 0.5f});
    tp::NATOM(1) = 2;
  };
  const std::vector<row> rows = {
      {"unknown kind", [&] { two(6.0f, "C2", "C"); }, " abs(P6) must be equal to: 1, 2, 3, 4 OR 5"},
      {"label prefix", [&] { two(1.0f, "O2", "O"); }, "  Atoms in a group must have the same label"},
      {"mass of an unknown type", [&] { two(1.01f, "C2", "Xx"); }, " Problem with IPG=1 option"},
      {"satellite of a later group",
       [&] {
         satellite_phase(3.0f);
         tp::XL(4, 6) = 2.03f;  // reference group 3 does not exist
       },
       " Satellite group without ref. group"},
      {"SAT atom outside its group", [&] { satellite_phase(5.0f); }, " Satellite group without ref. group"},
      {"second reference atom outside the group", [&] { satellite_phase(3.05f); }, " Satellite group without ref. group"},
      {"coincident reference atoms", [&] { satellite_phase(3.03f); }, " The two reference atoms of the satellite group No 2 coincide"},
      {"reference group after the satellite",
       [&] {
         satellite_phase(3.0f);
         // Satellite first (label number 1 of prefix O), main group after.
         set_atom(1, "O1", "O", {0, 0, 0, 1, 1, 2.02f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4.0f});
         // The fifth atom left by satellite_phase is still in the arrays but no longer counts,
         // since NATOM is lowered to 4 below.
         set_atom(2, "O2", "O", {0, 0, 0, 1, 1, 0, 0, 0, 1.0f, 1.0f, 1.0f});
         set_atom(3, "C1", "C", {0, 0, 0, 1, 1, 1.0f});
         set_atom(4, "C2", "C", {0, 0, 0, 1, 1, 0, 0, 0, 1.0f, 1.0f, 1.0f});
         tp::NATOM(1) = 4;
       },
       "Put Main Group before its satellites"},
      {"three positions on one line",
       [&] {
         // The points (0.1, 0.1, 0.1), (0.2, 0.2, 0.2) and (0.3, 0.3, 0.3) are distinct but lie on
         // the cell diagonal, so they fix one direction and leave the turn about it open.
         two(3.0f, "C2", "C");
         set_atom(1, "C1", "C", {0.1f, 0.1f, 0.1f, 1, 1, 3.0f, 0, 0, 0.2f, 0.2f, 0.2f, 0.3f, 0.3f, 0.3f});
       },
       " The three positions of the rigid-body group No 1 define no frame"},
      {"free atom with a bad Uij flag",
       [&] {
         // A label without a number, such as O, stands for a free atom outside the group. The
         // value 1 in XL 15 asks for the conversion of Uij; the 2 given here is refused.
         two(1.0f, "C2", "C");
         set_atom(2, "O", "O", {0, 0, 0, 1, 1, 0, 0, 0, 0.01f, 0.01f, 0.01f, 0, 0, 0, 2.0f});
       },
       "Parameter xl(iat,15) is 1 (Uij)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rb::reset_rigid_body();
    r.make();
    EXPECT_EQ(stop_text([] { rb::first(1, 1, tp::NATOM(1), 0); }), r.stop);
  }
  // A member of a group before any first atom of the phase (phase 2 starts
  // with C2 after phase 1's group C1-C2).
  rb::reset_rigid_body();
  two(1.0f, "C2", "C");
  set_phase(2, 6.0f, 6.0f, 6.0f, 90.0f, 90.0f, 90.0f);
  set_atom(3, "C2", "C", {0, 0, 0, 1, 1});
  tp::NATOM(2) = 1;
  // Phase 2 has one atom and starts after the two atoms of phase 1. Its C2 must not be joined to
  // the C group of phase 1, even though prefix and number would continue it.
  EXPECT_EQ(stop_text([] { rb::first(1, 2, 1, 2); }), " Rigid-body atom C2 comes before the first atom of its group");
  // The atom capacity counts the atoms of the phases before.
  EXPECT_EQ(stop_text([] { rb::first(1, 2, 30, tp::NATS - 10); }), " Number of atoms greater than the maximum:830");
  // A 90th group.
  set_phase(1, 6.0f, 6.0f, 6.0f, 90.0f, 90.0f, 90.0f);
  // A label with number 1 opens a new group even if its prefix is the same as before, so ninety
  // atoms called C1 make ninety groups.
  for (int a = 1; a <= 90; ++a) set_atom(a, "C1", "C", {0, 0, 0, 1, 1, 1.0f});
  tp::NATOM(1) = 90;
  rb::reset_rigid_body();
  EXPECT_EQ(stop_text([] { rb::first_nd(1, 90, 0); }), "  Number of groups greater than maximum:  90");
}

TEST_F(RigidSetup, PackedCodesGiveKindAndOption) {
  // P6 0 is a standard group stored as 1.0; -5.01 a verbose TLS group with
  // the centre of mass; 2.03 the satellite of group 3 (run numbering).
  set_phase(1, 6.0f, 6.0f, 6.0f, 90.0f, 90.0f, 90.0f);
  // Groups are numbered as they open: A1 is 1, B1 is 2, C1 with C2 is 3 and D1 is 4. The satellite
  // D1 sits on atom 4, which belongs to group 3 and so agrees with its code 2.03.
  set_atom(1, "A1", "C", {0, 0, 0, 1, 1, 0.0f});
  set_atom(2, "B1", "C", {0, 0, 0, 1, 1, -5.01f});
  set_atom(3, "C1", "C", {0, 0, 0, 1, 1, 1.0f});
  set_atom(4, "C2", "C", {0, 0, 0, 1, 1, 0, 0, 0, 1.0f, 1.0f, 1.0f});
  set_atom(5, "D1", "C", {0, 0, 0, 1, 1, 2.03f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4.0f});
  tp::NATOM(1) = 5;
  rb::first(1, 1, 5, 0);
  EXPECT_EQ(tp::XL(1, 6), 1.0f);
  EXPECT_EQ(rb::ip6(1), 1);
  // The whole part of P6 keeps its sign as the kind, and the hundredths become the option without
  // the sign: -5.01 splits into -5 and 1. For a satellite the hundredths give the reference group
  // instead, as 2.03 gives 3.
  EXPECT_EQ(rb::ip6(2), -5);
  EXPECT_EQ(rb::ipg(2), 1);
  EXPECT_EQ(rb::ip6(4), 2);
  EXPECT_EQ(rb::iref(4), 3);
  EXPECT_EQ(rb::verbose_rgb, 1);
  // In searches the sign of P6 is dropped.
  rb::reset_rigid_body();
  // ICRYG has to be set before first_nd runs, as the dropping of the sign depends on it. The
  // option in the hundredths is kept: -5.01 becomes 5.01, not 5.
  tp::ICRYG = 3;
  rb::first_nd(1, 5, 0);
  EXPECT_FLOAT_EQ(tp::XL(2, 6), 5.01f);
}

TEST_F(RigidSetup, TwoPhasesKeepTheirGroupsInEitherOrder) {
  const int n1 = fixture_group_phase();
  set_atom(n1 + 1, "O1", "O", {0, 0, 0, 1, 1, 1.0f, 0.1f, 0.2f, 0, 0, 0, 0.7f, 0.7f, 0.7f, 0.3f});
  set_atom(n1 + 2, "O2", "O", {0, 0, 0, 1, 1, 0, 0, 0, 1.0f, 0.5f, 0.5f});
  tp::NATOM(1) = n1 + 2;
  // The second phase gets a hexagonal cell that differs from the first, so atoms placed with the
  // wrong phase's matrices would miss their expected positions.
  set_phase(2, 5.0f, 5.0f, 9.0f, 90.0f, 90.0f, 120.0f);
  const int off = n1 + 2;
  set_atom(off + 1, "S1", "S", {0, 0, 0, 1, 1, 1.0f, 0.3f, 0.1f, 0, 0, 0, 0.25f, 0.5f, 0.75f});
  set_atom(off + 2, "S2", "S", {0, 0, 0, 1, 1, 0, 0, 0, 2.0f, 1.0f, 1.0f});
  tp::NATOM(2) = 2;
  // Phase 2 first: its group is number 3 all the same.
  rb::first(1, 2, 2, off);
  // Phase 1 holds two groups, the fixture's C atoms and O1-O2, and these are counted ahead even
  // though their phase has not been set up yet. Setting up phase 1 afterwards must not overwrite
  // the record of group 3.
  EXPECT_EQ(rb::ngr_ph(2), 3);
  rb::first(1, 1, n1 + 2, 0);
  EXPECT_EQ(rb::ngr_ph(1), 2);
  EXPECT_EQ(rb::chem_gr(3), "S");
  EXPECT_FLOAT_EQ(rb::gorig(1, 3), 0.25f);
  EXPECT_FLOAT_EQ(rb::gorig(1, 2), 0.7f);
  const auto m = lines_of("member");
  // The fixture's group is checked once more, because the set-up of phase 2 ran before it.
  EXPECT_NEAR(tp::XL(2, 1), m[1].num(4), 3e-6);
  // The atoms of phase 2 were placed in its own cell.
  vec3f x;
  crystlib::math_3d::get_cart_from_spher_sp(2.0f, 1.0f, 1.0f, x);
  const vec3f e = vec3f{0.25f, 0.5f, 0.75f} +
                  crystlib::matmul(tp::phase_orth_cr(2), crystlib::matmul(gc::matrix_phithechi(0.1f, 0.3f, 0.0f), x));
  for (int c = 1; c <= 3; ++c) EXPECT_NEAR(tp::XL(off + 2, c), e(c), 2e-6);
}

TEST_F(RigidSetup, FreeAtomUijBecomeBetasAsCctbxGives) {
  // The "uij" line holds the cell in numbers 0 to 5, the six Uij in 6 to 11 and the expected betas
  // in 12 to 17. Both sets of six occupy XL 9 to 14, one replacing the other.
  const auto u = lines_of("uij").at(0);
  set_phase(1, f(u, 0), f(u, 1), f(u, 2), f(u, 3), f(u, 4), f(u, 5));
  set_atom(1, "O", "O", {0.1f, 0.2f, 0.3f, 1, 1, 0, 0, 0, f(u, 6), f(u, 7), f(u, 8), f(u, 9), f(u, 10), f(u, 11), 1.0f});
  tp::NATOM(1) = 1;
  tp::Uij_flag = 0;
  // Resetting XL 15 to 0 after the conversion keeps the second pass from converting the betas
  // again, while Uij_flag stays at 1 to record that the input was Uij.
  for (int cycle = 1; cycle <= 2; ++cycle) {
    rb::first_ph(1) = 0;
    rb::first(1, 1, 1, 0);
    for (int k = 1; k <= 6; ++k) EXPECT_NEAR(tp::XL(1, 8 + k), u.num(11 + static_cast<std::size_t>(k)), 2e-8) << k;
    EXPECT_EQ(tp::XL(1, 15), 0.0f);
    EXPECT_EQ(tp::Uij_flag, 1);
  }
}

TEST_F(RigidSetup, TlsPrincipalAxesAreThoseOfNumpy) {
  const auto t = lines_of("tls").at(0);
  crystlib::fvec<float, 6> T, L;
  // The line has T in numbers 0 to 5 and L in 6 to 11, which is why the second index is 5 + i with
  // i starting at 1.
  for (int i = 1; i <= 6; ++i) T(i) = f(t, static_cast<std::size_t>(i - 1)), L(i) = f(t, static_cast<std::size_t>(5 + i));
  rb::diag_tl("C", T, L, 7, 7, 8, 1, 1);
  std::istringstream in(scratch.listing());
  std::vector<std::vector<double>> rows;
  for (std::string line; std::getline(in, line);)
    if (line.find("   ----") != std::string::npos) {
      // A line with a result reads as the eigenvalue, a dash, and the three components of its
      // axis. The T-tensor gives the first three such lines and the L-tensor the next three.
      std::istringstream s(line);
      double v, x, y, z;
      std::string dash;
      s >> v >> dash >> x >> y >> z;
      rows.push_back({v, x, y, z});
    }
  ASSERT_EQ(rows.size(), 6u);
  // The order of the eigenvalues may differ from that of the fixture, so each one is searched
  // among the three rows of its tensor. The tolerance is relative above 1 and absolute below it.
  auto check = [&](const std::string& key, std::size_t first) {
    for (const auto& e : lines_of(key)) {
      bool found = false;
      for (std::size_t r = first; r < first + 3; ++r) {
        if (std::fabs(rows[r][0] - e.num(0)) > 2e-4 * std::max(1.0, e.num(0))) continue;
        const double dot = rows[r][1] * e.num(1) + rows[r][2] * e.num(2) + rows[r][3] * e.num(3);
        // An eigenvector is defined up to its sign, so the absolute value of the dot product is
        // compared: 1 means that the two unit vectors lie along the same line.
        EXPECT_NEAR(std::fabs(dot), 1.0, 1e-4) << key;
        found = true;
      }
      EXPECT_TRUE(found) << key << " " << e.num(0);
    }
  };
  check("teig", 0);
  check("leig", 3);
  const std::string sum = read("job.sum");
  EXPECT_NE(sum.find(" => TL-tensors of RBG defined for the refined phase(s) below:"), std::string::npos);
  EXPECT_NE(sum.find(" => Diagonalization of L-tensor(degrees**2) of RBG no. 7(C )"), std::string::npos);
  // Later cycles write the listing only.
  crystlib::units::close_unit(8);
  // Opening with "replace" empties the file, so text found after the next call can only come from
  // that call. The 2 in place of the 1 before makes it a later cycle.
  crystlib::units::open_unit(8, "job.sum", "replace");
  rb::diag_tl("C", T, L, 7, 7, 8, 2, 1);
  EXPECT_EQ(read("job.sum"), "");
}

TEST_F(RigidSetup, ZmatrixMoleculeIsPlacedFromItsFirstAtom) {
  const auto atoms = lines_of("atom");
  set_phase(1, 7.1f, 8.3f, 9.6f, 81.0f, 97.5f, 104.0f);
  const float d2r = static_cast<float>(M_PI / 180.0);
  const float phi = 0.6f, theta = 1.1f, chi = -0.4f;
  const vec3f centre{0.3f, 0.45f, 0.2f};
  const int n = static_cast<int>(atoms.size());
  for (int i = 1; i <= n; ++i) {
    const auto& l = atoms[static_cast<std::size_t>(i - 1)];
    // XL 6 to 8 hold the three references of an atom and XL 9 to 11 its distance, angle and
    // torsion. The engine takes these angles in radians, while the fixture has them in degrees.
    std::vector<float> p = {0, 0, 0, 1.5f, 1, f(l, 4), f(l, 5), f(l, 6), f(l, 1), f(l, 2) * d2r, f(l, 3) * d2r};
    if (i == 1) {
      // The first atom has no references, so its three places serve for P6 = 4, THETA and PHI. The
      // set-up must not take that 4 for a reference to atom 4, which the check of Conn(1, 1) below
      // confirms.
      p[5] = 4.0f, p[6] = theta, p[7] = phi;
      p.insert(p.end(), {centre(1), centre(2), centre(3), chi});
    }
    set_atom(i, "C" + std::to_string(i), "C", p, 3);
  }
  tp::NATOM(1) = n;
  for (int cycle = 1; cycle <= 2; ++cycle) {
    engine::fcal1::ICYCLE = rb::irun_rgb = cycle;
    rb::first_ph(1) = 0;
    rb::first(1, 1, n, 0);
    ASSERT_EQ(rb::nmol_ph(1), 1);
    EXPECT_EQ(rb::natmol(1), n);
    // init_rgb comes after rb::first, since it needs the molecule that rb::first has recorded; the
    // positions are checked once both have run.
    rb::init_rgb(1);
    const mat3f E = gc::matrix_phithechi(phi, theta, chi);
    for (int i = 1; i <= n; ++i) {
      const auto& l = atoms[static_cast<std::size_t>(i - 1)];
      const vec3f x{f(l, 7), f(l, 8), f(l, 9)};
      const vec3f e = centre + crystlib::matmul(tp::phase_orth_cr(1), crystlib::matmul(E, x));
      for (int c = 1; c <= 3; ++c) EXPECT_NEAR(tp::XL(i, c), e(c), 3e-6) << i << " " << c;
    }
    // The record keeps the Z-matrix; the first atom has no references.
    EXPECT_EQ(rb::mol_rgb(1).desc, "ZISO");
    EXPECT_EQ(rb::mol_rgb(1).name, "RGB_C");
    EXPECT_EQ(rb::mol_rgb(1).Conn(1, 1), 0);
    // Three listings of the molecule in the first cycle only.
    const std::string out = scratch.listing();
    std::size_t count = 0;
    for (std::size_t p = out.find("MOLECULE of name"); p != std::string::npos; p = out.find("MOLECULE of name", p + 1))
      ++count;
    // The count is taken over the whole listing, so it has to be 3 after the first cycle and still
    // 3 after the second.
    EXPECT_EQ(count, 3u) << cycle;
  }
}

TEST_F(RigidSetup, SetupListingOfVerboseGroups) {
  // A verbose standard group with the centre of mass, a verbose satellite
  // with two reference atoms, a verbose TLS group and a verbose free atom
  // given with Uij.
  set_phase(1, 6.0f, 7.0f, 8.0f, 90.0f, 100.0f, 90.0f);
  set_atom(1, "C1", "C", {0, 0, 0, 1.1f, 1, -1.01f, 0.4f, 0.9f, 0, 0, 0, 0.2f, 0.3f, 0.4f, 0.25f});
  set_atom(2, "C2", "C", {0, 0, 0, 1.2f, 1, 0, 0, 0, 1.5f, 1.1f, 0.3f});
  set_atom(3, "C3", "C", {0, 0, 0, 1.3f, 1, 0, 0, 0, 1.4f, 2.0f, -1.0f});
  set_atom(4, "O1", "O", {0, 0, 0, 2.1f, 1, -2.01f, 0, 0, 0, 0, 0, 0, 0, 0, -0.6f, 3.02f});
  set_atom(5, "O2", "O", {0, 0, 0, 2.2f, 1, 0, 0, 0, 1.2f, 0.8f, 1.9f});
  set_atom(6, "N1", "N", {0, 0, 0, 0.9f, 1, -5.0f, 1.2f, -0.3f, 0, 0, 0, 0.6f, 0.6f, 0.1f, 0.7f});
  set_atom(7, "N2", "N", {0, 0, 0, 0.8f, 1, 0, 0, 0, 1.3f, 0.5f, 2.5f});
  set_atom(8, "Ow", "O", {0.5f, 0.1f, 0.9f, 1.5f, 1, -1.0f, 0, 0, 0.012f, 0.018f, 0.009f, 0.002f, -0.003f, 0.001f, 1.0f});
  tp::NATOM(1) = 8;
  // The values follow the order T, L, S. The zero at index 13 falls on slot 111, which is S22, and
  // is replaced by -0.0011 + 0.0004 = -0.0007 in the set-up.
  const float tls[21] = {0.021f, 0.034f, 0.018f, 0.004f, -0.003f, 0.006f, 0.0012f, 0.0031f, 0.0008f, -0.0004f, 0.0002f,
                         0.0005f, 0.0011f, 0.0f, -0.0004f, 0.0002f, 0.0003f, -0.0001f, 0.0005f, 0.0002f, -0.0003f};
  for (int k = 0; k < 21; ++k) tp::PAR(1, 98 + k, 1) = tls[k];
  rb::first(1, 1, 8, 0);
  // The listing is compared with the stored text character by character, so a deliberate change of
  // layout needs that file renewed along with it.
  std::ifstream in(std::string(TEST_DATA_DIR) + "/engine/rigid/setup_listing.out");
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(scratch.listing(), golden.str());
  EXPECT_NE(scratch.console().find("Rigid-body-constraints / TLS option  Version 2.0 (January 2005)"),
            std::string::npos);
  // The name of this extra file starts with the "job" that SetUp puts in FILENAM.
  EXPECT_TRUE(crystlib::units::file_exists("job1.ort"));
}

TEST_F(RigidSetup, QuietGroupsListOnlyTheBannerAndTheirMasses) {
  // Phase 1: a quiet standard group and a quiet group from three positions
  // with the centre of mass; phase 2: a verbose group; phase 1 again.
  set_phase(1, 5.5f, 6.5f, 7.5f, 95.0f, 92.0f, 99.0f);
  set_atom(1, "A1", "C", {0, 0, 0, 1, 1, 1.0f, 0.2f, 0.3f, 0, 0, 0, 0.1f, 0.1f, 0.1f});
  set_atom(2, "A2", "C", {0, 0, 0, 1, 1, 0, 0, 0, 1.2f, 0.5f, 0.5f});
  // P6 3.01 combines the three positions with the centre of mass. The group has two nitrogen
  // atoms, hence the mass of 28.0, which is listed although the group is quiet.
  set_atom(3, "N1", "N", {0.31f, 0.22f, 0.15f, 1, 1, 3.01f, 0, 0, 0.12f, 0.44f, 0.27f, 0.2f, 0.25f, 0.3f}, 1);
  set_atom(4, "N2", "N", {0.12f, 0.44f, 0.27f, 1, 1}, 1);
  tp::NATOM(1) = 4;
  set_phase(2, 5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f);
  set_atom(5, "B1", "O", {0, 0, 0, 1, 1, -1.0f, 0.1f, 0.1f, 0, 0, 0, 0.5f, 0.5f, 0.5f});
  tp::NATOM(2) = 1;
  rb::first(1, 1, 4, 0);
  const std::string banner = scratch.listing();
  EXPECT_EQ(banner.find("Phase"), std::string::npos);
  EXPECT_NE(banner.find(" => Mass of RBG no.:  2 is     28.0 atomic units\n"), std::string::npos);
  EXPECT_NE(banner.find(" => Fractional coordinates of the Center of Mass:"), std::string::npos);
  EXPECT_EQ(banner.find("Standard option"), std::string::npos);
  rb::first(1, 2, 1, 4);
  // Phase 1 is set up a second time, now after a verbose group has been met. Its heading, absent
  // from the first listing, is expected this time although its own groups are still quiet.
  rb::first_ph(1) = 0;
  rb::first(1, 1, 4, 0);
  const std::string all = scratch.listing();
  EXPECT_NE(all.find(" ==========> Phase  2\n"), std::string::npos);
  EXPECT_NE(all.find(" ==========> Phase  1\n"), std::string::npos);
  // Equal first and last positions mean that the banner was not printed again by the later
  // set-ups.
  EXPECT_EQ(all.find("Rigid-body-constraints"), all.rfind("Rigid-body-constraints"));
}

}  // namespace
