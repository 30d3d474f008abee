// Whole-molecule coordinate conversions: worked examples, round trips
// F<->C, S<->C, Z<->C, every message of the conversions through Cartesian
// coordinates, and the input left intact by a failed conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "crystlib/otl_math_3D.h"
#include "crystlib/otl_molecules.h"

namespace mc = crystlib::molecular_crystals;
using crystlib::mat3f;
using crystlib::vec3f;
using crystlib::crystal_types::Cell_Type;

namespace {

// set_crystal_cell hands the finished cell back through its last argument, so a default record is
// made first and then returned by value.
Cell_Type cell_of(vec3f abc, vec3f ang) {
  Cell_Type c;
  crystlib::crystal_types::set_crystal_cell(abc, ang, c);
  return c;
}
// Built on first use and then shared by reference. With edges of 10 and right angles, a Cartesian
// shift of 1 along an axis is 0.1 in fractional units, so expected values can be worked out by
// hand.
const Cell_Type& cubic10() {
  static const Cell_Type c = cell_of({10, 10, 10}, {90, 90, 90});
  return c;
}
// No angle is 90 degrees and the edges differ, so a transposed cell matrix gives other numbers
// here, which the cubic cell would hide.
const Cell_Type& triclinic() {
  static const Cell_Type c = cell_of({7.3f, 8.1f, 9.4f}, {81.5f, 97.2f, 104.9f});
  return c;
}

// Builds a molecule of the given kind from a list of positions. The placement and the connectivity
// stay as init_molecule leaves them, so a test that needs them calls place or sets ConnSet and
// set_conn afterwards. An empty list gives a molecule with zero atoms, which the failure tests
// rely on.
mc::mol_model_type molecule(std::string_view kind, const std::vector<vec3f>& x) {
  mc::mol_model_type m;
  mc::init_molecule(m, static_cast<int>(x.size()));
  m.MolName = "m";
  m.CoorKind = kind;
  for (int i = 1; i <= m.NumAtoms; ++i) {
    m.AtName(i) = "A" + std::to_string(i);
    m.AtSymb(i) = "C";
    for (int k = 1; k <= 3; ++k) {
      // Atoms are numbered from 1 in the record and from 0 in the vector, hence the shift by one.
      m.I_coor(k, i) = x[static_cast<std::size_t>(i - 1)](k);
      // The code is different for each atom and component, for example 23 for component 3 of atom
      // 2, so a swapped or rescaled entry shows up in expect_codes_kept.
      m.mI_Coor(k, i) = static_cast<float>(10 * i + k);  // codes are never transformed
    }
  }
  return m;
}
// Marks the molecule as placed in the crystal. Without a matrix, EulerMat and EulerSet are left as
// they were, so a conversion has to build the orientation from the angles, which are in degrees.
void place(mc::mol_model_type& m, vec3f centre, const mat3f* euler = nullptr, vec3f angles = {}) {
  m.InCrystal = true;
  m.Centre = centre;
  m.OrientKind = "P";
  m.Angles = angles;
  if (euler) {
    m.EulerMat = *euler;
    m.EulerSet = true;
  }
}
void set_conn(mc::mol_model_type& m, int i, int a, int b, int c) {
  m.Conn(1, i) = a;
  m.Conn(2, i) = b;
  m.Conn(3, i) = c;
}
vec3f col(const mc::mol_model_type& m, int i) { return {m.I_coor(1, i), m.I_coor(2, i), m.I_coor(3, i)}; }
// The tolerance is absolute and applies to the three components alike, whether they hold lengths,
// fractions or degrees, so callers widen it for angles.
void expect_col(const mc::mol_model_type& m, int i, vec3f e, float tol = 2e-6f) {
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(m.I_coor(k, i), e(k), tol) << "atom " << i << " component " << k;
}
void expect_codes_kept(const mc::mol_model_type& m) {
  for (int i = 1; i <= m.NumAtoms; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(m.mI_Coor(k, i), static_cast<float>(10 * i + k));
}
float dist(const vec3f& a, const vec3f& b) {
  const vec3f d = a - b;
  return std::sqrt(crystlib::dot_product(d, d));
}
const mat3f I = mat3f::identity();
// Turns x onto y: the product with (1, 0, 0) is the first column, (0, 1, 0).
const mat3f Rz90 = mat3f::from_rows({0, -1, 0, 1, 0, 0, 0, 0, 1});  // columns (0,1,0), (-1,0,0), (0,0,1)

// ---------------------------------------------------------------- from Cartesian

TEST(CartesianToFractional, PlacementInTheCell) {
  // The error flag and message are shared by all conversions and outlive a test, so they are
  // cleared before a check that no error occurred.
  mc::init_err_molec();
  mc::mol_model_type m = molecule("C", {{1, 0, 0}, {0, 0, 0}});
  // The two orientations disagree on purpose. With the identity, (1, 0, 0) becomes 0.5 + 1/10 =
  // 0.6 along the first axis; with the 90 degree angle, the 0.6 would appear along the second.
  place(m, {0.5f, 0.5f, 0.5f}, &I, {90, 0, 0});  // the stored matrix wins over the angles
  mc::cartesian_to_fractional(m, cubic10());
  ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  EXPECT_EQ(m.CoorKind, "F");
  expect_col(m, 1, {0.6f, 0.5f, 0.5f});
  EXPECT_EQ(col(m, 2), (vec3f{0.5f, 0.5f, 0.5f}));
  expect_codes_kept(m);

  // Matrix built from the angles and kept in the result only.
  mc::mol_model_type in = molecule("C", {{1, 0, 0}});
  place(in, {0.5f, 0.5f, 0.5f}, nullptr, {90, 0, 0});
  mc::mol_model_type out;
  // The output already holds a record of nine atoms, so the conversion has to cope with a target
  // of another size than its input.
  mc::init_molecule(out, 9);
  mc::cartesian_to_fractional(in, cubic10(), &out);
  expect_col(out, 1, {0.5f, 0.6f, 0.5f});
  EXPECT_TRUE(out.EulerSet);
  // Row 2, column 1 is the y component of the turned x axis, which is 1 after a turn of 90
  // degrees.
  EXPECT_NEAR(out.EulerMat(2, 1), 1.0f, 1e-7f);
  EXPECT_FALSE(in.EulerSet);
  EXPECT_EQ(in.CoorKind, "C");
  EXPECT_EQ(in.EulerMat, mat3f{});

  // The second column of Orth_Cr_cel, not its second row.
  const Cell_Type& t = triclinic();
  // If the two elements were equal, the check below could not tell a column from a row.
  ASSERT_NE(t.Orth_Cr_cel(1, 2), t.Orth_Cr_cel(2, 1));
  mc::mol_model_type y = molecule("C", {{0, 1, 0}});
  // With the centre at zero and the identity as orientation, the fractional result is the cell
  // matrix times (0, 1, 0), which is its second column and nothing else.
  place(y, {}, &I);
  mc::cartesian_to_fractional(y, t);
  EXPECT_EQ(col(y, 1), t.Orth_Cr_cel.col(2));
}

TEST(CartesianToSpherical, Examples) {
  struct Case {
    vec3f x, s;
  };
  // Values are radius, polar angle from z and azimuth, in degrees. Directions without a defined
  // azimuth get 0, and the azimuth runs through negative values, so -y gives -90 while -x gives
  // 180. The last point has a polar angle of about 8e-5 degrees and an azimuth of 45 if taken
  // literally; it is expected to count as lying on the z axis, with both angles 0.
  const std::vector<Case> cases = {{{0, 0, 2}, {2, 0, 0}},        {{0, 0, -2}, {2, 180, 0}},
                                   {{1, 1, 0}, {1.414214f, 90, 45}}, {{0, -1, 0}, {1, 90, -90}},
                                   {{-1, 0, 0}, {1, 90, 180}},     {{0, 0, 0}, {0, 0, 0}},
                                   {{0.000001f, 0.000001f, 1}, {1, 0, 0}}};
  std::vector<vec3f> x;
  for (const Case& c : cases) x.push_back(c.x);
  mc::mol_model_type m = molecule("C", x);
  mc::cartesian_to_spherical(m);
  EXPECT_EQ(m.CoorKind, "S");
  for (int i = 1; i <= m.NumAtoms; ++i) expect_col(m, i, cases[static_cast<std::size_t>(i - 1)].s, 3e-5f);
  expect_codes_kept(m);
}

TEST(CartesianToZmatrix, ValuesAndConnectivity) {
  // A chain of unit steps along x, y and z. Atom 4 is then 1 from atom 3, with an angle of 90 at
  // atom 3 and a torsion of -90 about the bond from 3 to 2.
  mc::mol_model_type m = molecule("C", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}});
  m.ConnSet = true;
  // Atom 3 needs two references and atom 4 three. The reference of atom 2 is left out, since the
  // conversion fills it in with atom 1.
  set_conn(m, 3, 2, 1, 0);
  set_conn(m, 4, 3, 2, 1);
  mc::mol_model_type z;
  mc::init_err_molec();
  mc::cartesian_to_zmatrix(m, &z);
  ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  EXPECT_EQ(z.CoorKind, "Z");
  expect_col(z, 1, {0, 0, 0});
  expect_col(z, 2, {1, 0, 0});
  expect_col(z, 3, {1, 90, 0}, 1e-5f);
  expect_col(z, 4, {1, 90, -90}, 1e-5f);
  EXPECT_EQ(z.Conn(1, 2), 1);
  expect_codes_kept(z);
  // Atom 3 is now measured from atom 1: the distance to (1, 1, 0) is the square root of 2 and the
  // angle with atom 2 is 45. The zero second reference is completed to atom 2, the other one of
  // the first two atoms.
  set_conn(m, 3, 1, 0, 0);
  mc::cartesian_to_zmatrix(m, &z);
  expect_col(z, 3, {1.414214f, 45, 0}, 1e-5f);
  EXPECT_EQ(z.Conn(2, 3), 2);

  // Connectivity computed on the input, kept there with ConnSet.
  mc::mol_model_type w = molecule("C", {{0, 0, 0}, {0.96f, 0, 0}, {-0.24f, 0.93f, 0}});
  mc::cartesian_to_zmatrix(w, &z);
  ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  EXPECT_TRUE(w.ConnSet);
  EXPECT_EQ(w.CoorKind, "C");
  EXPECT_EQ(w.Conn(1, 3), 1);
  EXPECT_TRUE(z.ConnSet);
}

TEST(CartesianToZmatrix, PlacedMoleculeKeepsItsCrystalPositions) {
  mc::init_err_molec();
  // Frame of the first three atoms turned by 90 degrees about z.
  mc::mol_model_type m = molecule("C", {{0, 0, 0}, {0, 1, 0}, {-1, 1, 0}});
  place(m, {0.5f, 0.5f, 0.5f}, &I);
  m.ConnSet = true;
  set_conn(m, 3, 2, 1, 0);
  mc::mol_model_type z;
  mc::cartesian_to_zmatrix(m, &z);
  ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(z.EulerMat(i, j), Rz90(i, j), 1e-7f);
  expect_col(z, 1, {0, 0, 0});
  // The turn is expected in the third angle, whereas the test of cartesian_to_fractional obtains a
  // turn of x onto y from 90 in the first.
  EXPECT_NEAR(z.Angles(3), 90.0f, 1e-4f);
  EXPECT_EQ(z.Centre, m.Centre);

  // Atom 1 away from the origin: the centre moves with a cell, fails without.
  for (const mat3f* E : {&I, &Rz90}) {
    mc::mol_model_type a = molecule("C", {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2.5f, 1.3f, 0.7f}});
    place(a, {0.5f, 0.5f, 0.5f}, E);
    mc::mol_model_type f_before;
    // Taken before the Z-matrix is made, as the reference for the positions recovered from it.
    mc::cartesian_to_fractional(a, cubic10(), &f_before);
    mc::init_err_molec();
    mc::cartesian_to_zmatrix(a, &z, cubic10());
    ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
    EXPECT_NEAR(z.Centre(1), E == &I ? 0.6f : 0.5f, 1e-6f);
    EXPECT_NEAR(z.Centre(2), E == &I ? 0.5f : 0.6f, 1e-6f);
    // Back through Cartesian: every fractional position as before.
    mc::mol_model_type f_after;
    // This step uses the new centre and orientation stored in z, so it fails to reproduce the
    // positions if either of them was not adjusted to the new frame.
    mc::zmatrix_to_fractional(z, cubic10(), &f_after);
    ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
    for (int i = 1; i <= 4; ++i) expect_col(f_after, i, col(f_before, i), 2e-6f);

    // Moving the centre means turning a Cartesian shift into fractional units, which needs the
    // cell. The record a is still Cartesian because the first result went to z.
    mc::cartesian_to_zmatrix(a, &z);
    EXPECT_EQ(mc::Err_Mess_Molec, "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided");
    // Clears the error expected just above, which could otherwise still be set when the free
    // molecule is checked after the loop.
    mc::init_err_molec();
  }
  // Not placed: no cell needed, nothing of the placement touched.
  mc::mol_model_type n = molecule("C", {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}});
  n.Centre = {0.1f, 0.2f, 0.3f};
  mc::cartesian_to_zmatrix(n, &z);
  EXPECT_FALSE(mc::Err_Molec);
  EXPECT_EQ(z.Centre, n.Centre);
  EXPECT_EQ(z.EulerMat, mat3f{});
}

TEST(CartesianToZmatrix, Failures) {
  const std::string who = "Error in Cartesian_to_Zmatrix: ";
  struct Case {
    std::function<mc::mol_model_type()> make;
    std::string message;
  };
  // A valid chain of five atoms. The cases below spoil one reference of atom 5 at a time, so the
  // failure can come from that entry alone. The name C5 differs from the default A5, which shows
  // that the message takes the atom's name from the record.
  auto chain = [] {
    mc::mol_model_type m = molecule("C", {{0, 0, 0}, {1.5f, 0, 0}, {2, 1.4f, 0}, {3.5f, 1.4f, 0.2f}, {4, 2.8f, 0}});
    m.ConnSet = true;
    set_conn(m, 3, 2, 1, 0);
    set_conn(m, 4, 3, 2, 1);
    set_conn(m, 5, 4, 3, 2);
    m.AtName(5) = "C5";
    return m;
  };
  // The order of the checks matters for the first cases: a single atom of kind F is reported for
  // its kind and not for the number of atoms, and an empty molecule has its own message before the
  // one asking for three atoms. The kind is compared with its case, so a small c is refused.
  const std::vector<Case> cases = {
      {[] { return molecule("F", {{0, 0, 0}}); }, who + "the input molecule is not in Cartesian coordinates"},
      {[] { return molecule("c", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}); },
       who + "the input molecule is not in Cartesian coordinates"},
      {[] { return molecule("C", {}); }, who + "Not atoms are defined"},
      {[] { return molecule("C", {{0, 0, 0}, {1, 0, 0}}); }, who + "You need at least three atoms"},
      {[chain] {
         mc::mol_model_type m = chain();
         // A zero is completed for atom 3, as tested above, but from atom 4 on the references have
         // to be given in full.
         m.Conn(2, 5) = 0;
         return m;
       },
       who + "the connectivity is wrong for atom: C5"},
      {[chain] {
         mc::mol_model_type m = chain();
         // A Z-matrix is built up atom by atom, so a reference must have a lower number than the
         // atom it places; here atom 5 refers to itself.
         m.Conn(1, 5) = 5;  // not an earlier atom
         return m;
       },
       who + "the connectivity is wrong for atom: C5"},
      {[chain] {
         mc::mol_model_type m = chain();
         m.Conn(3, 5) = -2;
         return m;
       },
       who + "the connectivity is wrong for atom: C5"},
      {[chain] {
         mc::mol_model_type m = chain();
         // The references become 4, 3, 4. A torsion needs three different atoms.
         m.Conn(3, 5) = 4;  // repeated
         return m;
       },
       who + "the connectivity is wrong for atom: C5"},
      {[] {
         // Atoms 1 and 2 coincide, so the first axis of the frame has no direction.
         mc::mol_model_type m = molecule("C", {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}});
         m.ConnSet = true;
         return m;
       },
       who + "the first three atoms do not define a frame"},
      {[] {
         // A line fixes one axis and leaves the turn about it open, so no orientation matrix can
         // be derived for a placed molecule. Atom 1 is at the origin, which keeps the message
         // about the missing cell out of the way.
         mc::mol_model_type m = molecule("C", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
         m.ConnSet = true;
         place(m, {}, &I);
         return m;
       },
       who + "the first three atoms lie on one line: the orientation is undefined"},
  };
  for (const Case& c : cases) {
    mc::mol_model_type m = c.make();
    const mc::mol_model_type in = m;
    // The output starts with one atom, so the checks below prove that a failure empties it and
    // does not merely leave it alone.
    mc::mol_model_type out = molecule("C", {{1, 1, 1}});
    mc::init_err_molec();
    mc::cartesian_to_zmatrix(m, &out);
    EXPECT_EQ(mc::Err_Mess_Molec, c.message);
    EXPECT_FALSE(out.I_coor.allocated());
    EXPECT_EQ(out.NumAtoms, 0);
    EXPECT_EQ(m.I_coor, in.I_coor);
    EXPECT_EQ(m.CoorKind, in.CoorKind);
  }
  // Two fragments: the input stays renumbered and without a connectivity.
  mc::mol_model_type f = molecule("C", {{0, 0, 0}, {10, 0, 0}, {1, 0, 0}, {11, 0.5f, 0}});
  mc::cartesian_to_zmatrix(f);
  EXPECT_EQ(mc::Err_Mess_Molec, who + "the connectivity is wrong");
  EXPECT_FALSE(f.ConnSet);
  EXPECT_EQ(f.AtName(2), "A3");
  EXPECT_EQ(f.CoorKind, "C");
}

// ---------------------------------------------------------------- to Cartesian

TEST(FractionalToCartesian, PlacedAndFreeMolecules) {
  mc::mol_model_type m = molecule("F", {{0.6f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}});
  place(m, {0.5f, 0.5f, 0.5f}, &I);
  // A message planted in advance shows whether the conversion resets the error state or leaves it
  // as it was.
  mc::set_err_molec("stale");
  mc::fractional_to_cartesian(m, cubic10());
  EXPECT_EQ(mc::Err_Mess_Molec, "stale");  // kept on the placed branch
  EXPECT_EQ(m.CoorKind, "C");
  expect_col(m, 1, {1, 0, 0});
  expect_col(m, 2, {0, 0, 0});
  expect_codes_kept(m);

  // Round trip F -> C -> F with an orientation built from angles.
  const Cell_Type& t = triclinic();
  mc::mol_model_type f = molecule("F", {{0.31f, 0.12f, 0.77f}, {0.45f, 0.2f, 0.69f}, {0.28f, 0.3f, 0.81f}});
  // No matrix is given, so the first step builds one from the angles and stores it in c. The way
  // back then uses that stored matrix.
  place(f, {0.35f, 0.2f, 0.75f}, nullptr, {33, 71, -120});
  mc::mol_model_type c, back;
  mc::init_err_molec();
  mc::fractional_to_cartesian(f, t, &c);
  EXPECT_FALSE(f.EulerSet);
  EXPECT_TRUE(c.EulerSet);
  mc::cartesian_to_fractional(c, t, &back);
  ASSERT_FALSE(mc::Err_Molec);
  for (int i = 1; i <= 3; ++i) expect_col(back, i, col(f, i), 2e-6f);

  // Without placement: the standard frame of atoms 1, 2, 3, distances kept,
  // the placement fields untouched; an earlier error is cleared.
  mc::mol_model_type u = f;
  // Without placement the conversion has no centre or orientation to use and derives a frame from
  // the atoms themselves.
  u.InCrystal = false;
  u.EulerSet = false;
  mc::set_err_molec("stale");
  mc::fractional_to_cartesian(u, t, &c);
  EXPECT_FALSE(mc::Err_Molec);
  // Atom 1 is the origin, atom 2 lies on the x axis and atom 3 in the xy plane. The positive y of
  // atom 3 settles which of the two possible directions is taken.
  EXPECT_EQ(col(c, 1), (vec3f{}));
  EXPECT_NEAR(c.I_coor(2, 2), 0.0f, 1e-6f);
  EXPECT_NEAR(c.I_coor(3, 3), 0.0f, 1e-6f);
  EXPECT_GT(c.I_coor(2, 3), 0.0f);
  EXPECT_FALSE(c.EulerSet);
  EXPECT_EQ(c.Angles, u.Angles);
  // The expected distance comes straight from the fractional difference and the cell matrix,
  // independently of the conversion under test.
  const float d13 = crystlib::math_3d::veclength(t.Cr_Orth_cel, col(f, 3) - col(f, 1));
  EXPECT_NEAR(dist(col(c, 3), col(c, 1)), d13, 2e-6f);

  // A free molecule of two atoms has no frame.
  mc::mol_model_type two = molecule("F", {{0.1f, 0.1f, 0.1f}, {0.2f, 0.1f, 0.1f}});
  mc::fractional_to_cartesian(two, t);
  EXPECT_EQ(mc::Err_Mess_Molec, "Error in Fix_Orient_Cartesian: at least three atoms are needed to define the frame");
  EXPECT_EQ(two.CoorKind, "F");
}

TEST(SphericalToCartesian, ExamplesAndRoundTrip) {
  // A zero radius gives the origin whatever the angles are, and on the z axis the azimuth has no
  // effect. A negative radius is accepted and points the opposite way, so (-1, 90, 0) becomes (-1,
  // 0, 0).
  mc::mol_model_type s = molecule("S", {{0, 37, 80}, {2, 0, 123}, {1.5f, 90, 0}, {1.5f, 90, 90}, {2, 180, 45},
                                        {-1, 90, 0}, {1.2f, 61.3f, -143.7f}});
  mc::mol_model_type c;
  mc::spherical_to_cartesian(s, &c);
  EXPECT_EQ(c.CoorKind, "C");
  EXPECT_EQ(s.CoorKind, "S");
  expect_col(c, 1, {0, 0, 0});
  EXPECT_EQ(col(c, 2), (vec3f{0, 0, 2}));
  expect_col(c, 3, {1.5f, 0, 0}, 1e-6f);
  expect_col(c, 4, {0, 1.5f, 0}, 1e-6f);
  expect_col(c, 5, {0, 0, -2}, 1e-6f);
  expect_col(c, 6, {-1, 0, 0}, 1e-6f);
  expect_codes_kept(c);
  mc::mol_model_type back;
  mc::cartesian_to_spherical(c, &back);
  // Atom 7 is compared because its spherical values are unique. Others cannot come back as given:
  // (-1, 90, 0), for instance, returns as (1, 90, 180).
  expect_col(back, 7, col(s, 7), 3e-5f);
}

TEST(ZmatrixToCartesian, PlacementOfTheAtoms) {
  mc::init_err_molec();
  // The nines stand where a value has no meaning: all of atom 1, the angle and torsion of atom 2
  // and the torsion of atom 3. They must not reach the positions.
  mc::mol_model_type z = molecule("Z", {{9, 9, 9}, {1.5f, 9, 9}, {1, 90, 9}});
  // The first reference, atom 1, is kept, so atom 3 lies 1 from the origin at 90 degrees to atom
  // 2, that is at (0, 1, 0). The second reference can then only be atom 2, and the 7 is replaced
  // by it.
  set_conn(z, 3, 1, 7, 7);
  mc::zmatrix_to_cartesian(z);
  ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  expect_col(z, 1, {0, 0, 0});
  expect_col(z, 2, {1.5f, 0, 0});
  expect_col(z, 3, {0, 1, 0}, 1e-6f);
  EXPECT_EQ(z.Conn(1, 1) + z.Conn(2, 1) + z.Conn(3, 1), 0);
  EXPECT_EQ(z.Conn(1, 2), 1);
  EXPECT_EQ(z.Conn(2, 3), 2);

  // A first reference of 0 or 3 is no usable choice for atom 3 and falls back to atom 2. From (1,
  // 0, 0), an angle of 120 with the direction to atom 1 gives x = 1 + 0.5 and y = sin 120 = 0.866.
  for (int first : {2, 0, 3}) {
    mc::mol_model_type t = molecule("Z", {{0, 0, 0}, {1, 0, 0}, {1, 120, 0}});
    set_conn(t, 3, first, 1, 0);
    mc::zmatrix_to_cartesian(t);
    expect_col(t, 3, {1.5f, 0.866025f, 0}, 1e-6f);
    EXPECT_EQ(t.Conn(1, 3), 2);
    EXPECT_EQ(t.Conn(2, 3), 1);
  }

  // Fourth atom: torsions 0, 180, 90 and 270 (placed as -90).
  const std::vector<std::pair<float, vec3f>> torsions = {
      {0, {0, 1, 0}}, {180, {2, 1, 0}}, {90, {1, 1, -1}}, {-90, {1, 1, 1}}, {270, {1, 1, 1}}};
  for (const auto& [t4, x4] : torsions) {
    mc::mol_model_type f = molecule("Z", {{0, 0, 0}, {1, 0, 0}, {1, 90, 0}, {1, 90, t4}});
    set_conn(f, 3, 2, 1, 0);
    set_conn(f, 4, 3, 2, 1);
    mc::zmatrix_to_cartesian(f);
    expect_col(f, 3, {1, 1, 0}, 1e-6f);
    expect_col(f, 4, x4, 1e-6f);
  }

  // One or two atoms: the atoms present are placed.
  mc::mol_model_type d = molecule("Z", {{5, 5, 5}, {1.1f, 3, 3}});
  mc::zmatrix_to_cartesian(d);
  EXPECT_FALSE(mc::Err_Molec);
  expect_col(d, 2, {1.1f, 0, 0});
}

TEST(ZmatrixToCartesian, Failures) {
  const std::string who = "Error in Zmatrix_to_Cartesian: ";
  // Atoms 1 to 4 are valid and the arguments are the references of atom 5, so a failure occurs
  // after four atoms could already have been placed.
  auto five = [](int a, int b, int c) {
    mc::mol_model_type m = molecule("Z", {{0, 0, 0}, {1, 0, 0}, {1, 90, 0}, {1, 90, 60}, {1.2f, 100, -60}});
    set_conn(m, 3, 2, 1, 0);
    set_conn(m, 4, 3, 2, 1);
    set_conn(m, 5, a, b, c);
    m.AtName(5) = "H5";
    return m;
  };
  struct Case {
    mc::mol_model_type m;
    std::string message;
  };
  // The angle of 180 puts atoms 1 to 3 at x = 0, 1 and 2. They are the references of atom 4, and a
  // torsion about that line is undefined.
  mc::mol_model_type collinear = molecule("Z", {{0, 0, 0}, {1, 0, 0}, {1, 180, 0}, {1, 90, 0}});
  set_conn(collinear, 3, 2, 1, 0);
  set_conn(collinear, 4, 3, 2, 1);
  collinear.AtName(4) = "X4";
  // The repeated reference 4, 4, 1 is reported as atoms on one line, while cartesian_to_zmatrix
  // reports a repetition as wrong connectivity.
  std::vector<Case> cases = {
      {molecule("z", {{0, 0, 0}}), who + "the input molecule is not a Z-matrix"},
      {molecule("C", {{0, 0, 0}}), who + "the input molecule is not a Z-matrix"},
      {molecule("Z", {}), who + "Not atoms are defined"},
      {five(4, 3, 0), who + "the connectivity is wrong for atom: H5"},
      {five(5, 3, 1), who + "the connectivity is wrong for atom: H5"},
      {five(6, 3, 1), who + "the connectivity is wrong for atom: H5"},
      {five(4, -1, 1), who + "the connectivity is wrong for atom: H5"},
      {five(4, 4, 1), who + "the reference atoms lie on one line for atom: H5"},
      {collinear, who + "the reference atoms lie on one line for atom: X4"},
  };
  for (Case& c : cases) {
    const mc::mol_model_type in = c.m;
    mc::init_err_molec();
    mc::zmatrix_to_cartesian(c.m);
    EXPECT_EQ(mc::Err_Mess_Molec, c.message);
    // The conversion is done in place here, so positions found before the failing atom must not
    // have been written to the record.
    EXPECT_EQ(c.m.I_coor, in.I_coor);  // nothing stored
    EXPECT_EQ(c.m.CoorKind, in.CoorKind);
    EXPECT_EQ(c.m.Conn, in.Conn);
  }
}

TEST(ZmatrixRoundTrip, CartesianToZmatrixAndBack) {
  // A non-planar molecule, connectivity found from distances.
  const std::vector<vec3f> x = {{0.0f, 0.0f, 0.0f},      {1.529f, 0.0f, 0.0f},    {2.042f, 1.437f, 0.0f},
                                {1.51f, 2.21f, 1.21f},   {-0.37f, -1.02f, 0.05f}, {-0.38f, 0.53f, 0.88f},
                                {2.01f, 3.55f, 1.17f},   {1.9f, -0.53f, -0.88f}};
  mc::mol_model_type c = molecule("C", x);
  mc::mol_model_type z, back;
  mc::init_err_molec();
  // The molecule is not placed and needs no cell, so nullopt fills that argument to reach the two
  // values after it.
  mc::cartesian_to_zmatrix(c, &z, std::nullopt, 0.6f, 1.8f);
  ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  mc::zmatrix_to_cartesian(z, &back);
  ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  // The result lies in the standard frame, so distances between pairs are compared instead of
  // positions. The reference is c and not x, because the search for the connectivity may renumber
  // its input.
  for (int i = 1; i <= c.NumAtoms; ++i)
    for (int j = i + 1; j <= c.NumAtoms; ++j) EXPECT_NEAR(dist(col(back, i), col(back, j)), dist(col(c, i), col(c, j)), 2e-3f);
  // The chiral sense is kept: the triple product of the bonds at atom 2.
  auto chir = [](const mc::mol_model_type& m) {
    return crystlib::math_3d::determ_v_r(col(m, 1) - col(m, 2), col(m, 3) - col(m, 2), col(m, 8) - col(m, 2));
  };
  EXPECT_NEAR(chir(back), chir(c), 1e-3f);
}

// ---------------------------------------------------------------- through Cartesian

TEST(ConversionsThroughCartesian, MessagesOfEveryMember) {
  const Cell_Type& cell = cubic10();
  using conv = std::function<void(mc::mol_model_type&, mc::mol_model_type*)>;
  // One row per conversion: the kind it accepts, a call with an optional second record, and the
  // expected messages. Where no failing molecule for the second step is given, fail_2 stays empty.
  struct Member {
    std::string kind;
    conv run;
    std::string kind_mess, atom_mess, fail_2;
    std::function<mc::mol_model_type()> failing_step_2;  // a molecule on which step II fails
  };
  // Atom 1 lies at (1, 0, 0) in a placed molecule. The first step succeeds, and the second then
  // asks for a cell, which this call does not pass.
  auto placed_S_atom1_off = [] {
    mc::mol_model_type m = molecule("S", {{1, 90, 0}, {2, 90, 0}, {2, 90, 30}});
    m.ConnSet = true;
    set_conn(m, 3, 2, 1, 0);
    place(m, {0.5f, 0.5f, 0.5f}, &I);
    return m;
  };
  // The wording differs between conversions, so the messages are written out in full. The
  // molecules for step II pass the first step and fail the second: those going to fractional
  // coordinates are not placed, which that last step requires.
  const std::vector<Member> members = {
      {"F", [&](auto& m, auto* n) { mc::fractional_to_spherical(m, cell, n); },
       "Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates",
       "Error in Fractional_to_Spherical: No atoms are defined", "", {}},
      {"F", [&](auto& m, auto* n) { mc::fractional_to_zmatrix(m, cell, n); },
       "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates",
       "Error in Fractional_to_Zmatrix: No atoms are defined",
       "Error in Fractional_to_Zmatrix: Intermediate procedure fail (II)!",
       [] {
         // Two atoms are too few for a Z-matrix. The molecule has to be placed, because a free one
         // of two atoms would already fail in the first step.
         mc::mol_model_type m = molecule("F", {{0.5f, 0.5f, 0.5f}, {0.6f, 0.5f, 0.5f}});
         place(m, {0.5f, 0.5f, 0.5f}, &I);
         return m;
       }},
      {"S", [&](auto& m, auto* n) { mc::spherical_to_fractional(m, cell, n); },
       "Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates",
       "Error in Spherical_to_Fractional: No atoms are defined",
       "Error in Spherical_to_Fractional: Intermediate procedure fail (II)!",
       [] { return molecule("S", {{1, 90, 0}}); }},
      {"S", [](auto& m, auto* n) { mc::spherical_to_zmatrix(m, n); },
       "Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates",
       "Error in Spherical_to_ZMatrix: No atoms are defined",
       "Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!", placed_S_atom1_off},
      {"Z", [&](auto& m, auto* n) { mc::zmatrix_to_fractional(m, cell, n); },
       "Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates",
       "Error in Zmatrix_to_Fractional: No atoms found",
       "Error in Zmatrix_to_Fractional: Intermediate procedure fail (II)!",
       [] { return molecule("Z", {{0, 0, 0}, {1.5f, 0, 0}}); }},
      {"Z", [](auto& m, auto* n) { mc::zmatrix_to_spherical(m, n); },
       "Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates",
       "Error in Zmatrix_to_Spherical: No atoms are defined", "", {}},
  };
  for (const Member& mb : members) {
    // Tries the accepted letter in lower case, an empty kind, and C, which is the kind of the
    // intermediate step but not a valid start.
    for (const std::string& bad : {std::string(1, static_cast<char>(std::tolower(mb.kind[0]))), std::string(""), std::string("C")}) {
      mc::mol_model_type m = molecule(bad, {{0, 0, 0}});
      mc::mol_model_type out = molecule("C", {{1, 1, 1}});
      mc::init_err_molec();
      mb.run(m, &out);
      EXPECT_EQ(mc::Err_Mess_Molec, mb.kind_mess);
      EXPECT_EQ(m.CoorKind, bad);
      EXPECT_EQ(out.NumAtoms, 0);
      EXPECT_FALSE(out.I_coor.allocated());
    }
    mc::mol_model_type empty = molecule(mb.kind, {});
    mc::init_err_molec();
    // A null second record asks for conversion in place.
    mb.run(empty, nullptr);
    EXPECT_EQ(mc::Err_Mess_Molec, mb.atom_mess);
    // An empty std::function tests as false, which skips the rows without a failing second step.
    if (!mb.failing_step_2) continue;
    // A failing step stores nothing, in place or not.
    for (bool second : {false, true}) {
      // A new molecule is made for both rounds, so the second does not depend on what the first
      // did to its input.
      mc::mol_model_type m = mb.failing_step_2();
      const mc::mol_model_type in = m;
      mc::mol_model_type out;
      mc::init_err_molec();
      mb.run(m, second ? &out : nullptr);
      EXPECT_EQ(mc::Err_Mess_Molec, mb.fail_2);
      EXPECT_EQ(m.I_coor, in.I_coor);
      EXPECT_EQ(m.CoorKind, in.CoorKind);
      EXPECT_FALSE(out.I_coor.allocated());
    }
  }
  // Step I fails: a fractional molecule of two atoms without placement.
  mc::mol_model_type f2 = molecule("F", {{0.1f, 0.1f, 0.1f}, {0.2f, 0.1f, 0.1f}});
  mc::fractional_to_spherical(f2, cell);
  EXPECT_EQ(mc::Err_Mess_Molec, "Error in Fractional_to_Spherical: Intermediate procedure fail (I)!");
  mc::fractional_to_zmatrix(f2, cell);
  EXPECT_EQ(mc::Err_Mess_Molec, "Error in Fractional_to_Zmatrix: Intermediate procedure fail (I)!");
  // Atom 4 has been given no references, so it cannot be placed and the first step fails. The
  // missing ones of atoms 2 and 3 would be completed.
  mc::mol_model_type zbad = molecule("Z", {{0, 0, 0}, {1, 0, 0}, {1, 90, 0}, {1, 90, 0}});
  for (auto run : std::vector<std::function<void(mc::mol_model_type&)>>{
           [](auto& m) { mc::zmatrix_to_spherical(m); }, [&](auto& m) { mc::zmatrix_to_fractional(m, cell); }}) {
    run(zbad);
    EXPECT_NE(mc::Err_Mess_Molec.find("Intermediate procedure fail (I)!"), std::string::npos) << mc::Err_Mess_Molec;
    EXPECT_EQ(zbad.CoorKind, "Z");
  }
}

TEST(ConversionsThroughCartesian, ResultsAndAnEarlierError) {
  const Cell_Type& cell = triclinic();
  mc::mol_model_type f = molecule("F", {{0.31f, 0.12f, 0.77f}, {0.45f, 0.2f, 0.69f}, {0.28f, 0.3f, 0.81f}, {0.4f, 0.35f, 0.6f}});
  place(f, {0.35f, 0.2f, 0.75f}, nullptr, {33, 71, -120});
  const mc::mol_model_type in = f;
  // An earlier failure neither fails a valid conversion nor gets lost.
  mc::set_err_molec("an earlier failure");
  mc::mol_model_type s, z, fs, fz;
  mc::fractional_to_spherical(f, cell, &s);
  EXPECT_EQ(mc::Err_Mess_Molec, "an earlier failure");
  EXPECT_EQ(s.CoorKind, "S");
  mc::fractional_to_zmatrix(f, cell, &z);
  EXPECT_EQ(mc::Err_Mess_Molec, "an earlier failure");
  EXPECT_EQ(z.CoorKind, "Z");
  EXPECT_TRUE(z.ConnSet);
  // This differs from a direct call of cartesian_to_zmatrix, which leaves the connectivity it
  // finds on its input.
  EXPECT_FALSE(f.ConnSet);  // the input, given a second record, keeps its state
  EXPECT_EQ(f.I_coor, in.I_coor);
  mc::spherical_to_fractional(s, cell, &fs);
  mc::zmatrix_to_fractional(z, cell, &fz);
  EXPECT_TRUE(mc::Err_Molec);
  // Comparing atom by atom works because the search for the connectivity keeps the order of these
  // four atoms.
  for (int i = 1; i <= 4; ++i) {
    expect_col(fs, i, col(f, i), 3e-6f);
    expect_col(fz, i, col(f, i), 3e-6f);
  }
  mc::mol_model_type zs, sz;
  mc::zmatrix_to_spherical(z, &zs);
  mc::spherical_to_zmatrix(zs, &sz, cell);
  // The columns hold a distance and two angles in degrees, gathered over two conversions, so the
  // tolerance is much wider than for fractions.
  for (int i = 1; i <= 4; ++i) expect_col(sz, i, col(z, i), 5e-3f);
  // In place: the record itself is converted.
  mc::fractional_to_spherical(f, cell);
  EXPECT_EQ(f.CoorKind, "S");
  // Both ways run the same calculation, so the values must agree exactly and not just within a
  // tolerance.
  EXPECT_EQ(f.I_coor, s.I_coor);

  // Spherical placed molecule with its first atom at the origin needs no cell.
  mc::mol_model_type p = molecule("S", {{0, 0, 0}, {1.5f, 90, 0}, {1.5f, 90, 100}});
  p.ConnSet = true;
  set_conn(p, 3, 1, 2, 0);
  place(p, {0.5f, 0.5f, 0.5f}, &I);
  mc::init_err_molec();
  mc::spherical_to_zmatrix(p, &z);
  EXPECT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  p.InCrystal = false;
  // This is the radius of atom 1, which moves it to (0, 0, 1). Being off the origin would call for
  // a cell if the molecule were still placed.
  p.I_coor(1, 1) = 1.0f;
  mc::spherical_to_zmatrix(p, &z);
  EXPECT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
}

TEST(ConversionsThroughCartesian, ZmatrixToFractionalWithoutPlacementStoresNothing) {
  // A valid Z-matrix of three atoms, so the first step succeeds and the second fails for want of a
  // placement. The Cartesian values in between must not be left in z.
  mc::mol_model_type z = molecule("Z", {{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 109.5f, 0}});
  set_conn(z, 3, 2, 1, 0);
  const mc::mol_model_type in = z;
  // Both rounds use the same z, so the second one also depends on the failed conversion in place
  // having left it a Z-matrix.
  for (bool second : {false, true}) {
    mc::mol_model_type out;
    mc::init_err_molec();
    mc::zmatrix_to_fractional(z, cubic10(), second ? &out : nullptr);
    EXPECT_EQ(mc::Err_Mess_Molec, "Error in Zmatrix_to_Fractional: Intermediate procedure fail (II)!");
    EXPECT_EQ(z.CoorKind, "Z");
    EXPECT_EQ(z.I_coor, in.I_coor);
    EXPECT_FALSE(out.I_coor.allocated());
  }
}

}  // namespace
