// Molecule records: reset, sizing and value semantics; the module error state.
#include <gtest/gtest.h>

#include <cmath>

#include "crystlib/otl_molecules.h"

namespace mc = crystlib::molecular_crystals;

namespace {

// Every array of the record has the given atom extent (or none when n = 0).
void expect_extent(const mc::mol_model_type& m, int n) {
  // A count of 0 stands for arrays that are not allocated at all, which is more than having size
  // 0; two arrays are asked for this directly.
  const bool sized = n > 0;
  EXPECT_EQ(m.AtName.allocated(), sized);
  EXPECT_EQ(m.Conn.allocated(), sized);
  EXPECT_EQ(m.AtName.size(), n);
  EXPECT_EQ(m.AtSymb.size(), n);
  EXPECT_EQ(m.AtZ.size(), n);
  // size() counts all elements, so the factors are the entries per atom: 2 in Ptr, 3 in the
  // coordinate arrays and Conn, 10 in the neighbour arrays INb and Tb.
  EXPECT_EQ(m.Ptr.size(), 2 * n);
  EXPECT_EQ(m.I_coor.size(), 3 * n);
  EXPECT_EQ(m.mI_Coor.size(), 3 * n);
  EXPECT_EQ(m.lI_coor.size(), 3 * n);
  EXPECT_EQ(m.biso.size(), n);
  EXPECT_EQ(m.mbiso.size(), n);
  EXPECT_EQ(m.lbiso.size(), n);
  EXPECT_EQ(m.occ.size(), n);
  EXPECT_EQ(m.mocc.size(), n);
  EXPECT_EQ(m.locc.size(), n);
  EXPECT_EQ(m.Nb.size(), n);
  EXPECT_EQ(m.INb.size(), 10 * n);
  EXPECT_EQ(m.Tb.size(), 10 * n);
  EXPECT_EQ(m.Conn.size(), 3 * n);
  // The totals cannot tell 3 x n from n x 3, so the extents are checked one by one: the atom is
  // the second index.
  if (sized) {
    EXPECT_EQ(m.I_coor.size(1), 3);
    EXPECT_EQ(m.I_coor.size(2), n);
    EXPECT_EQ(m.INb.size(1), 10);
  }
}

// Gives fields of different kinds (text, flags, vectors, matrices, per-atom arrays) values other
// than their defaults, so that anything a reset leaves behind shows up.
mc::mol_model_type filled_molecule() {
  mc::mol_model_type m;
  mc::init_molecule(m, 5);
  m.MolName = "benzene";
  m.InCrystal = m.EulerSet = m.ConnSet = true;
  m.OrientKind = "E";
  m.CoorKind = "C";
  m.TLSKind = "TLS";
  m.Centre = {0.5f, 0.5f, 0.5f};
  m.lAngles = {1, 2, 3};
  m.STensor(1, 2) = 4.0f;
  m.EulerMat = crystlib::mat3f::identity();
  for (int i = 1; i <= 5; ++i) {
    m.AtName(i) = "C" + std::to_string(i);
    m.occ(i) = 1.0f;
    m.Conn(1, i) = i - 1;
  }
  return m;
}

TEST(MoleculeRecord, ResetWithoutCountEmptiesEverything) {
  // A missing count, 0 and a negative count must all lead to the same empty record.
  for (std::optional<int> n : {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{-2}}) {
    mc::mol_model_type m = filled_molecule();
    mc::init_molecule(m, n);
    EXPECT_EQ(m.NumAtoms, 0);
    expect_extent(m, 0);
    EXPECT_EQ(m.MolName, "");
    EXPECT_FALSE(m.InCrystal || m.EulerSet || m.ConnSet);
    // The joined string is empty only if all three parts are, so one comparison covers them.
    EXPECT_EQ(m.OrientKind + m.CoorKind + m.TLSKind, "");
    EXPECT_EQ(m.Centre, crystlib::vec3f{});
    EXPECT_EQ(m.lAngles, crystlib::vec3i{});
    EXPECT_EQ(m.STensor, crystlib::mat3f{});
    EXPECT_EQ(m.EulerMat, crystlib::mat3f{});
  }
}

TEST(MoleculeRecord, SizedRecordHoldsBlanksAndZeros) {
  mc::mol_model_type m = filled_molecule();
  // The record already holds five filled atoms. Sizing it to 3 must not keep the first three of
  // them, which the loop below checks.
  mc::init_molecule(m, 3);
  EXPECT_EQ(m.NumAtoms, 3);
  expect_extent(m, 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(m.AtName(i), "");
    EXPECT_EQ(m.AtSymb(i), "");
    EXPECT_EQ(m.biso(i), 0.0f);
    EXPECT_EQ(m.occ(i), 0.0f);  // not 1
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(m.I_coor(k, i), 0.0f);
      EXPECT_EQ(m.mI_Coor(k, i), 0.0f);
      EXPECT_EQ(m.Conn(k, i), 0);
    }
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(m.INb(k, i) + m.Tb(k, i), 0);
  }
  EXPECT_EQ(m.EulerMat, crystlib::mat3f{});  // the zero matrix, not the identity
  EXPECT_EQ(m.MolName, "");

  // Sizing anew gives the new extent only.
  mc::init_molecule(m, 7);
  expect_extent(m, 7);
}

TEST(MoleculeRecord, CopiesAreIndependent) {
  mc::mol_model_type a = filled_molecule();
  mc::mol_model_type b;
  // b gets another size first, so the assignment has to replace its arrays of 2 atoms by arrays of
  // 5.
  mc::init_molecule(b, 2);
  b = a;
  expect_extent(b, 5);
  // If the two records shared storage, these writes to b would show up in a.
  b.AtName(1) = "X";
  b.I_coor(2, 3) = 9.0f;
  EXPECT_EQ(a.AtName(1), "C1");
  EXPECT_EQ(a.I_coor(2, 3), 0.0f);
  // filled_molecule stores i - 1 in Conn(1, i), hence 4 for atom 5.
  EXPECT_EQ(b.Conn(1, 5), 4);
}

TEST(MoleculeRecord, ErrorStateResetAndMessageLimit) {
  // The message is cut to 256 characters, here from 300, and trailing blanks are dropped, as the
  // next message shows.
  mc::set_err_molec(std::string(300, 'x'));
  EXPECT_TRUE(mc::Err_Molec);
  EXPECT_EQ(mc::Err_Mess_Molec.size(), 256u);
  mc::set_err_molec("Not found Molecule   ");
  EXPECT_EQ(mc::Err_Mess_Molec, "Not found Molecule");
  mc::init_err_molec();
  EXPECT_FALSE(mc::Err_Molec);
  EXPECT_EQ(mc::Err_Mess_Molec, "");
}

}  // namespace

// ---------------------------------------------------------------- orientation matrix

namespace {

using crystlib::mat3f;
using crystlib::vec3f;

// The expected matrix is listed row by row, so a literal in a test reads like the matrix on paper.
void expect_rows(const mat3f& m, std::initializer_list<float> rows, float tol = 1.0e-6f) {
  const mat3f e = mat3f::from_rows(rows);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m(i, j), e(i, j), tol) << "element " << i << "," << j;
}

void expect_vec(const vec3f& v, const vec3f& e, float tol = 2.0e-6f) {
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(v(k), e(k), tol) << "component " << k;
}

TEST(EulerMatrix, PolarAndEulerConventions) {
  mat3f m;
  mc::set_euler_matrix("P", 0, 0, 0, m);
  expect_rows(m, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  mc::set_euler_matrix("E", 0, 0, 0, m);
  expect_rows(m, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  // Under "P" this turns the z axis onto x: m * (0, 0, 1) = (1, 0, 0).
  mc::set_euler_matrix("P", 0, 90, 0, m);
  expect_rows(m, {0, 0, 1, 0, 1, 0, -1, 0, 0});
  // With the same three angles, "E" leaves the x axis in place and turns z onto y: m * (0, 0, 1) =
  // (0, 1, 0).
  mc::set_euler_matrix("E", 0, 90, 0, m);
  expect_rows(m, {1, 0, 0, 0, 0, 1, 0, -1, 0});
  mc::set_euler_matrix("P", 90, 0, 0, m);
  expect_rows(m, {0, -1, 0, 1, 0, 0, 0, 0, 1});
  // Only an upper-case E shifts the angles.
  mc::set_euler_matrix("e", 0, 90, 0, m);
  expect_rows(m, {0, 0, 1, 0, 1, 0, -1, 0, 0});
}

// ---------------------------------------------------------------- Z-matrix kernels

TEST(ZMatrixKernels, PlacementExamples) {
  // A is the origin, B lies along +x and C is on the +y side. A triple z holds the distance from
  // A, the angle at A towards B, and the torsion about A-B counted from C, both in degrees.
  const vec3f A{0, 0, 0}, B{1, 0, 0}, C{1, 1, 0};
  struct Case {
    vec3f z;
    vec3f x;
  };
  // Torsion 0 puts the atom on the side of C, and 90 puts it on +z. With angle 120 the position is
  // (cos 120, sin 120, 0) = (-0.5, 0.866, 0). At angle 180 the sine is 0, so the torsion 37 has no
  // effect. Torsions repeat after 360: 270 acts as -90 and 450 as 90.
  const Case cases[] = {
      {{1.5f, 90, 0}, {0, 1.5f, 0}},     {{1.5f, 90, 180}, {0, -1.5f, 0}},   {{1.5f, 90, 90}, {0, 0, 1.5f}},
      {{1.5f, 90, -90}, {0, 0, -1.5f}},  {{1, 120, 0}, {-0.5f, 0.866025f, 0}}, {{1, 180, 37}, {-1, 0, 0}},
      {{1, 90, 270}, {0, 0, -1}},        {{1, 90, -270}, {0, 0, 1}},         {{1, 90, 450}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    vec3f x;
    ASSERT_TRUE(mc::get_cartesian_from_z(c.z, x, A, B, C));
    expect_vec(x, c.x);
  }
  // Only the directions of B - A and C - B matter.
  vec3f x1, x2;
  ASSERT_TRUE(mc::get_cartesian_from_z({1.3f, 104, 63}, x1, A, B, C));
  // Here B - A = (4, 0, 0) and C - B = (0, 0.25, 0): other lengths, but the same directions as
  // before.
  ASSERT_TRUE(mc::get_cartesian_from_z({1.3f, 104, 63}, x2, A, {4, 0, 0}, {4, 0.25f, 0}));
  expect_vec(x1, x2);
}

TEST(ZMatrixKernels, UndefinedFrameIsRefused) {
  // x starts with a marker value, so the last check shows that a refused call does not write to
  // its result.
  const vec3f keep{7, 7, 7};
  vec3f x = keep;
  EXPECT_FALSE(mc::get_cartesian_from_z({1, 90, 0}, x, {0, 0, 0}, {0, 0, 0}, {1, 1, 0}));  // B at A
  EXPECT_FALSE(mc::get_cartesian_from_z({1, 90, 0}, x, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}));  // collinear
  EXPECT_FALSE(mc::get_cartesian_from_z({1, 90, 0}, x, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}));  // C at B
  EXPECT_EQ(x, keep);
}

TEST(ZMatrixKernels, ValuesFromPositions) {
  const vec3f A{0, 0, 0}, B{1, 0, 0}, C{1, 1, 0};
  vec3f z;
  mc::get_z_from_cartesian(z, {0, 0, 1.5f}, A, B, C);
  expect_vec(z, {1.5f, 90, 90}, 1.0e-5f);
  mc::get_z_from_cartesian(z, {0, -1.5f, 0}, A, B, C);
  EXPECT_EQ(z(3), 180.0f);  // never -180
  expect_vec(z, {1.5f, 90, 180}, 1.0e-5f);
  mc::get_z_from_cartesian(z, {0, 1.5f, 0}, A, B, C);
  expect_vec(z, {1.5f, 90, 0}, 1.0e-5f);
  mc::get_z_from_cartesian(z, {2, 0, 0}, A, B, C);  // on the line A-B
  EXPECT_EQ(z(2), 0.0f);
  EXPECT_EQ(z(3), 0.0f);
  mc::get_z_from_cartesian(z, A, A, B, C);  // X at A: finite values
  EXPECT_EQ(z(1), 0.0f);
  EXPECT_EQ(z(2), 0.0f);

  // Torsions close to -180: within 0.001 delivered as +180, beyond kept
  // (the arc cosine of single precision resolves about 0.02 degrees there).
  for (float t : {-179.9995f, -179.9f}) {
    vec3f x;
    const double r = t * 0.017453292519943295;
    // A point at unit distance from A in the plane x = 0, perpendicular to A-B. Its y part points
    // to the side of C, so its torsion is exactly t.
    x = {0.0f, static_cast<float>(std::cos(r)), static_cast<float>(std::sin(r))};
    mc::get_z_from_cartesian(z, x, A, B, C);
    // -179.9 must come back with its sign, while -179.9995 lies within 0.001 of -180 and takes the
    // else branch.
    if (t > -179.999f)
      EXPECT_NEAR(z(3), t, 2.0e-3f);
    else
      EXPECT_EQ(z(3), 180.0f);
  }
}

TEST(ZMatrixKernels, InverseOverAGridOfValues) {
  // A frame in general position, so that no axis or plane coincides with a coordinate axis and
  // hides a wrong term.
  const vec3f A{0.3f, -0.2f, 0.1f}, B{1.4f, 0.2f, -0.3f}, C{1.9f, 1.5f, 0.4f};
  // The angles run from 15 to 165 and so avoid 0 and 180, where the torsion is undefined. Torsions
  // start at -165, since -180 would repeat 180.
  for (float d : {0.9f, 1.54f, 2.2f})
    for (float th = 15; th < 180; th += 15)
      for (float ph = -165; ph <= 180; ph += 15) {
        vec3f x, z;
        ASSERT_TRUE(mc::get_cartesian_from_z({d, th, ph}, x, A, B, C));
        mc::get_z_from_cartesian(z, x, A, B, C);
        EXPECT_NEAR(z(1), d, 2.0e-5f);
        EXPECT_NEAR(z(2), th, 5.0e-3f);
        // Torsions come from an arc cosine of single precision: about 0.02
        // degrees near 0 and 180, far better elsewhere.
        const float dphi = std::remainder(z(3) - ph, 360.0f);
        // The remainder compares the torsions on the circle: -179.99 against 180 gives 0.01 and
        // not 359.99. On this grid the bound 0.2 gives the wide tolerance to 0 and 180 alone,
        // since sin 15 is already 0.26.
        EXPECT_NEAR(dphi, 0.0f, std::fabs(std::sin(ph * 0.0174533f)) > 0.2f ? 2.0e-3f : 3.0e-2f)
            << d << " " << th << " " << ph;
        vec3f back;
        ASSERT_TRUE(mc::get_cartesian_from_z(z, back, A, B, C));
        // The tolerance allows for the torsion error: 0.02 degrees at the distance 2.2 moves the
        // atom by up to about 8e-4.
        expect_vec(back, x, 1.0e-3f);
      }
}

}  // namespace
