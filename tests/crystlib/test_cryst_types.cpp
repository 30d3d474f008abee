// The crystal cell record of module crystal_types: construction, report,
// conversions, crystal family and derivatives of the frame matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_math_3D.h"
#include "crystlib/units.h"

#include "test_temp.h"

using namespace crystlib;
using namespace crystlib::crystal_types;

namespace {

// The tolerance is absolute and the same for all nine elements, so callers comparing large values
// scale it first, usually by max_abs of the expected matrix. Indices run from 1, and a mismatch is
// reported without ending the test, so several wrong elements show up in one run.
void expect_mat_near(const mat3f& got, const mat3f& want, float tol, const std::string& what = "") {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      EXPECT_NEAR(got(i, j), want(i, j), tol) << what << " element (" << i << "," << j << ")";
}
void expect_vec_near(const vec3f& got, const vec3f& want, float tol, const std::string& what = "") {
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(got(i), want(i), tol) << what << " element " << i;
}

// Largest magnitude in the matrix, used to turn a relative error into an absolute tolerance.
// Scaling by the single element would demand exact equality wherever the expected value is zero. A
// NaN element is passed over, because std::max keeps its first argument when the comparison is
// false.
float max_abs(const mat3f& m) {
  float s = 0.0f;
  for (float x : m.a) s = std::max(s, std::abs(x));
  return s;
}

// Builds a cell that is expected to be good. Without a frame the optional is handed on empty, and
// the tests then find frame "C" in the record. A failure is only recorded and the cell still
// returned, so tests of bad parameters call set_crystal_cell directly.
Cell_Type make_cell(vec3f l, vec3f a, std::optional<std::string_view> frame = std::nullopt) {
  Cell_Type c;
  set_crystal_cell(l, a, c, frame);
  EXPECT_FALSE(Err_Crys) << Err_Mess_Crys;
  return c;
}

// One cell of the reference table written by scripts/gen_cell_reference.py.
struct RefCell {
  std::string name;
  vec3f len, ang;
  // Rows of the table by their leading word, each kept as a flat list of numbers in double and
  // narrowed to float by the accessors below. A missing row or a row that is too short throws from
  // at() instead of giving zeros.
  std::map<std::string, std::vector<double>> v;
  // The nine numbers are taken row by row: k = 5 goes to row 5 / 3 + 1 = 2 and column 5 % 3 + 1 =
  // 3.
  mat3f m(const std::string& key) const {
    const std::vector<double>& x = v.at(key);
    mat3f r;
    for (int k = 0; k < 9; ++k) r(k / 3 + 1, k % 3 + 1) = static_cast<float>(x.at(k));
    return r;
  }
  // Three numbers starting at the zero-based offset first. The "reciprocal" row holds six, so
  // offset 0 gives the lengths and offset 3 the angles.
  vec3f v3(const std::string& key, int first = 0) const {
    const std::vector<double>& x = v.at(key);
    return {float(x.at(first)), float(x.at(first + 1)), float(x.at(first + 2))};
  }
  vec6f v6(const std::string& key) const {
    const std::vector<double>& x = v.at(key);
    vec6f r;
    for (int k = 1; k <= 6; ++k) r(k) = static_cast<float>(x.at(k - 1));
    return r;
  }
};

// The displacement parameters and the reflection indices are given once and applied to all the
// cells of the table.
struct RefTable {
  vec6f u_cif;
  vec3f hkl;
  std::vector<RefCell> cells;
};

// Takes what is left of the line after the key has been read. Reading ends at the first token that
// is not a number as well as at the end of the line, so a stray word shortens the list, and a
// later at() throws if too little is left.
std::vector<double> numbers(std::istringstream& in) {
  std::vector<double> r;
  double x;
  while (in >> x) r.push_back(x);
  return r;
}

// Each line is a key followed by its values. A "cell" line opens a record, lines with other keys
// fill it, and "end" stores it; a block without its "end" never reaches the table.
RefTable read_reference() {
  RefTable t;
  std::ifstream f(std::string(TEST_DATA_DIR) + "/cell_reference.txt");
  // An ASSERT cannot be used in a function that returns a value, so a missing file leads to an
  // empty table here, and the size check of the calling test stops the run.
  EXPECT_TRUE(f.good()) << "missing tests/data/cell_reference.txt";
  std::string line;
  RefCell cur;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "u_cif") {
      const auto x = numbers(in);
      for (int k = 1; k <= 6; ++k) t.u_cif(k) = float(x.at(k - 1));
    } else if (key == "hkl") {
      const auto x = numbers(in);
      t.hkl = {float(x.at(0)), float(x.at(1)), float(x.at(2))};
    } else if (key == "cell") {
      // Starting from an empty record keeps rows of the previous cell from standing in for rows
      // this one lacks.
      cur = RefCell{};
      in >> cur.name;
      // After the name come six numbers: three lengths, then three angles in degrees.
      const auto x = numbers(in);
      cur.len = {float(x.at(0)), float(x.at(1)), float(x.at(2))};
      cur.ang = {float(x.at(3)), float(x.at(4)), float(x.at(5))};
    } else if (key == "end") {
      t.cells.push_back(cur);
    } else {
      cur.v[key] = numbers(in);
    }
  }
  return t;
}

}  // namespace

// ------------------------------------------------------------- reference table

TEST(CrystalCell, AgreesWithReferenceForEveryCrystalSystem) {
  const RefTable t = read_reference();
  // Fatal on purpose: with an empty or truncated table the loop below would pass while checking
  // few cells or none.
  ASSERT_EQ(t.cells.size(), 9u);
  // Expected family, symbol and system, in the order get_cryst_family returns them. Family and
  // system differ for the rhombohedral cell, which is of the hexagonal family but the trigonal
  // system. A table cell whose name is not listed here throws at the lookup.
  const std::map<std::string, std::vector<std::string>> family = {
      {"cubic", {"Cubic", "c", "Cubic"}},
      {"tetragonal", {"Tetragonal", "t", "Tetragonal"}},
      {"orthorhombic", {"Orthorhombic", "o", "Orthorhombic"}},
      {"hexagonal", {"Hexagonal", "h", "Hexagonal"}},
      {"rhombohedral", {"Hexagonal", "h", "Trigonal"}},
      {"monoclinic_b", {"Monoclinic", "m", "Monoclinic"}},
      {"monoclinic_c", {"Monoclinic", "m", "Monoclinic"}},
      {"triclinic", {"Triclinic", "a", "Triclinic"}},
      {"triclinic_obtuse", {"Triclinic", "a", "Triclinic"}},
  };
  for (const RefCell& r : t.cells) {
    SCOPED_TRACE(r.name);
    const Cell_Type ca = make_cell(r.len, r.ang, "A");
    const Cell_Type cc = make_cell(r.len, r.ang);
    EXPECT_EQ(ca.CartType, "A");
    EXPECT_EQ(cc.CartType, "C");

    // Volumes, reciprocal cell and metric tensors: the same in both frames.
    for (const Cell_Type* c : {&ca, &cc}) {
      const double vol = r.v.at("volume").at(0);
      // Single precision resolves about 1.2e-7 of a value, so a relative 2e-6 leaves room for some
      // rounding steps in the calculation but not for a wrong formula.
      EXPECT_NEAR(c->CellVol, vol, 2e-6 * vol);
      EXPECT_NEAR(c->RCellVol, 1.0 / vol, 2e-6 / vol);
      const vec3f rl = r.v3("reciprocal"), ra = r.v3("reciprocal", 3);
      for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(c->rcell(i), rl(i), 2e-6f * rl(i));
        EXPECT_NEAR(c->rang(i), ra(i), 1e-4f);
      }
      const mat3f gd = r.m("metric"), gr = r.m("reciprocal_metric");
      expect_mat_near(c->GD, gd, 2e-6f * max_abs(gd), "GD");
      expect_mat_near(c->GR, gr, 4e-6f * max_abs(gr), "GR");
      // The reciprocal metric is the inverse of the direct one, so this ties the two tensors to
      // each other apart from the reference numbers.
      expect_mat_near(matmul(c->GD, c->GR), mat3f::identity(), 2e-6f, "GD GR");
      expect_mat_near(matmul(c->Orth_Cr_cel, c->Cr_Orth_cel), mat3f::identity(), 1e-6f, "inverse");
      // The columns of the matrix are the cell axes in Cartesian coordinates, so its determinant
      // is the cell volume. The positive sign also shows that the frame is right-handed.
      EXPECT_NEAR(math_3d::determ_a_r(c->Cr_Orth_cel), c->CellVol, 2e-6f * c->CellVol);
      // The frame matrix reproduces the metric: M^T M = GD.
      expect_mat_near(matmul(transpose(c->Cr_Orth_cel), c->Cr_Orth_cel), gd, 2e-6f * max_abs(gd), "M^T M");
      EXPECT_NEAR(u_equiv(*c, t.u_cif), r.v.at("u_iso").at(0), 1e-7);
    }

    // Frame A is the x // a frame of the reference.
    const mat3f orth = r.m("orthogonalization"), frac = r.m("fractionalization");
    expect_mat_near(ca.Cr_Orth_cel, orth, 2e-6f * max_abs(orth), "Cr_Orth_cel");
    expect_mat_near(ca.Orth_Cr_cel, frac, 4e-6f * max_abs(frac), "Orth_Cr_cel");
    const vec3f rv = r.v3("reciprocal_vector");
    expect_vec_near(cart_vector("R", t.hkl, ca), rv, 4e-6f, "reciprocal vector");

    // Frame C: z along c, y in the bc-plane, so the matrix is lower
    // triangular with a positive diagonal and its last column (0, 0, c).
    const mat3f& m = cc.Cr_Orth_cel;
    // Exact comparison: these elements have to be true zeros, not small remainders of a cosine,
    // and the c length below has to arrive without rounding.
    EXPECT_EQ(m(1, 2), 0.0f);
    EXPECT_EQ(m(1, 3), 0.0f);
    EXPECT_EQ(m(2, 3), 0.0f);
    EXPECT_EQ(m(3, 3), r.len(3));
    EXPECT_GT(m(1, 1), 0.0f);
    EXPECT_GT(m(2, 2), 0.0f);
    // A reciprocal vector has the same length in every frame.
    const vec3f rc = cart_vector("r", t.hkl, cc);
    EXPECT_NEAR(std::sqrt(dot_product(rc, rc)), std::sqrt(dot_product(rv, rv)), 4e-6f);

    // Displacement parameters.
    const vec6f beta = r.v6("beta"), b = r.v6("b");
    // Each conversion is compared with the table by itself and in both directions, since a round
    // trip alone would hide an error that cancels. The conversions between U and B take no cell
    // because they differ by the constant factor 8 pi^2; those with beta need the reciprocal
    // lengths.
    const vec6f u_beta = convert_u_betas(t.u_cif, cc), b_beta = convert_b_betas(b, cc);
    const vec6f beta_u = convert_betas_u(beta, cc), beta_b = convert_betas_b(beta, cc);
    const vec6f u_b = convert_u_b(t.u_cif), b_u = convert_b_u(b);
    for (int k = 1; k <= 6; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(u_beta(k), beta(k), 4e-6f * std::abs(beta(k)));
      EXPECT_NEAR(b_beta(k), beta(k), 4e-6f * std::abs(beta(k)));
      EXPECT_NEAR(beta_u(k), t.u_cif(k), 4e-6f * std::abs(t.u_cif(k)));
      EXPECT_NEAR(beta_b(k), b(k), 4e-6f * std::abs(b(k)));
      EXPECT_NEAR(u_b(k), b(k), 1e-6f * std::abs(b(k)));
      EXPECT_NEAR(b_u(k), t.u_cif(k), 1e-6f * std::abs(t.u_cif(k)));
    }

    std::string fam, sym, sys;
    // get_cryst_family does not clear the error state itself, so it is cleared here for the check
    // below to speak of this call alone.
    init_err_crys();
    get_cryst_family(cc, fam, sym, sys);
    EXPECT_FALSE(Err_Crys);
    EXPECT_EQ((std::vector<std::string>{fam, sym, sys}), family.at(r.name));
  }
}

// ------------------------------------------------------------- construction

TEST(CrystalCell, CubicCellInBothFrames) {
  // With three right angles the two frames coincide, so one set of values serves both: 5 on the
  // diagonal of the frame matrix, 0.2 in its inverse, 25 and 0.04 in the metrics, and 1 / 125 =
  // 0.008 for the reciprocal volume.
  for (const char* frame : {"A", "C"}) {
    const Cell_Type c = make_cell({5, 5, 5}, {90, 90, 90}, frame);
    EXPECT_FLOAT_EQ(c.CellVol, 125.0f);
    EXPECT_FLOAT_EQ(c.RCellVol, 0.008f);
    expect_vec_near(c.rcell, {0.2f, 0.2f, 0.2f}, 1e-7f);
    expect_vec_near(c.rang, {90, 90, 90}, 1e-5f);
    expect_mat_near(c.GD, 25.0f * mat3f::identity(), 1e-5f);
    expect_mat_near(c.GR, 0.04f * mat3f::identity(), 1e-8f);
    expect_mat_near(c.Cr_Orth_cel, 5.0f * mat3f::identity(), 1e-6f);
    expect_mat_near(c.Orth_Cr_cel, 0.2f * mat3f::identity(), 1e-7f);
  }
}

TEST(CrystalCell, AnglesDeviationsAndFrameLetter) {
  // Angles below 1.0E-5 (zero and negative included) stand for 90; 1.0E-5
  // itself is kept (and then cannot close a cell).
  Cell_Type c = make_cell({4, 5, 6}, {0, 90, -3});
  EXPECT_EQ(c.ang, (vec3f{90, 90, 90}));
  EXPECT_FLOAT_EQ(c.CellVol, 120.0f);
  // This cell fails, which make_cell would report as an error; here the only question is whether
  // the angle is stored unchanged.
  set_crystal_cell({4, 5, 6}, {1.0e-5f, 90, 90}, c);
  EXPECT_EQ(c.ang(1), 1.0e-5f);

  // Deviations are kept only when both are given.
  set_crystal_cell({4, 5, 6}, {90, 90, 90}, c, std::nullopt, vec3f{0.1f, 0.2f, 0.3f}, vec3f{0.4f, 0.5f, 0.6f});
  EXPECT_EQ(c.cell_std, (vec3f{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(c.ang_std, (vec3f{0.4f, 0.5f, 0.6f}));
  // The same record is used again, so the zeros show that the deviations of the call before are
  // wiped and not left over.
  set_crystal_cell({4, 5, 6}, {90, 90, 90}, c, std::nullopt, vec3f{0.1f, 0.2f, 0.3f});
  EXPECT_EQ(c.cell_std, vec3f{});
  EXPECT_EQ(c.ang_std, vec3f{});
  set_crystal_cell({4, 5, 6}, {90, 90, 90}, c, "C", std::nullopt, vec3f{0.4f, 0.5f, 0.6f});
  EXPECT_EQ(c.ang_std, vec3f{});

  // The frame letter is kept as given; only "A" and "a" select frame A.
  const Cell_Type hex_a = make_cell({3, 3, 5}, {90, 90, 120}, "a");
  EXPECT_EQ(hex_a.CartType, "a");
  expect_vec_near(hex_a.rang, {90, 90, 60}, 1e-4f);
  // Row 1 holds the x components of the axes. With x along a these are 3, 3 cos(120) = -1.5 and 5
  // cos(90) = 0.
  expect_vec_near(hex_a.Cr_Orth_cel.row(1), {3, -1.5f, 0}, 1e-6f);
  const Cell_Type hex_x = make_cell({3, 3, 5}, {90, 90, 120}, "X");
  EXPECT_EQ(hex_x.CartType, "X");
  const Cell_Type hex_c = make_cell({3, 3, 5}, {90, 90, 120});
  EXPECT_EQ(hex_x.Cr_Orth_cel, hex_c.Cr_Orth_cel);
  EXPECT_NE(hex_a.Cr_Orth_cel, hex_c.Cr_Orth_cel);
}

TEST(CrystalCell, BadCellParametersFail) {
  struct Case {
    const char* what;
    vec3f len, ang;
  };
  // Three angles close a cell only if each is smaller than the sum of the other two and all add up
  // to less than 360. So 30 + 30 < 90 fails, 40 + 60 < 100.0001 fails, and three times 120 leaves
  // the axes flat in one plane.
  const Case cases[] = {
      {"zero length", {0, 5, 6}, {90, 90, 90}},
      {"angles that cannot close a cell", {4, 5, 6}, {30, 30, 90}},
      {"one angle the sum of the others", {4, 5, 6}, {40, 60, 100.0001f}},
      {"angles summing to 360", {4, 5, 6}, {120, 120, 120}},
      {"straight angle", {4, 5, 6}, {90, 90, 180}},
      {"angle 1.0E-5 kept as given", {4, 5, 6}, {1.0e-5f, 90, 90}},
      {"not a number", {4, std::nanf(""), 6}, {90, 90, 90}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (const char* frame : {"A", "C"}) {
      Cell_Type c;
      // Reset before each call, so that the flag seen below was raised by this cell and not by the
      // one before.
      Err_Crys = false;
      set_crystal_cell(k.len, k.ang, c, frame);
      EXPECT_TRUE(Err_Crys);
      EXPECT_EQ(Err_Mess_Crys, " Bad cell parameters");
      for (float x : c.Cr_Orth_cel.a) EXPECT_FALSE(std::isnan(x));
      // A rejected cell leaves zero metrics in a fresh record, not half-computed ones.
      EXPECT_EQ(c.GD, mat3f{});
      EXPECT_EQ(c.GR, mat3f{});
    }
  }
  // A later good cell clears the state.
  Cell_Type c;
  set_crystal_cell({4, 5, 6}, {90, 90, 90}, c);
  EXPECT_FALSE(Err_Crys);
  EXPECT_EQ(Err_Mess_Crys, "");
}

TEST(CrystalCell, HelpersOfTheConstructor) {
  vec3f ar, angr;
  float v, vr;
  // For the hexagonal cell the volume is 45 sqrt(3) / 2 = 38.97, a* is 2 / (3 sqrt(3)) = 0.385, c*
  // is 1 / 5, and the angle of 120 becomes 60 in the reciprocal cell.
  recip({3, 3, 5}, {90, 90, 120}, ar, angr, v, vr);
  EXPECT_NEAR(v, 3 * 3 * 5 * std::sqrt(3.0f) / 2, 1e-4f);
  EXPECT_FLOAT_EQ(vr, 1.0f / v);
  EXPECT_NEAR(ar(1), 2.0f / (3 * std::sqrt(3.0f)), 1e-7f);
  EXPECT_NEAR(ar(3), 0.2f, 1e-7f);
  expect_vec_near(angr, {90, 90, 60}, 1e-4f);
  // Off-diagonal elements are products of two lengths and the cosine between them: 2 * 3 *
  // cos(120) = -3 and 3 * 4 * cos(60) = 6, while the right angle gives 0.
  const mat3f g = metrics({2, 3, 4}, {60, 90, 120});
  expect_mat_near(g, mat3f::from_rows({4, -3, 0, -3, 9, 6, 0, 6, 16}), 1e-5f);
}

// ------------------------------------------------------------- conversions

TEST(CellConversions, CartesianVectors) {
  const Cell_Type c = make_cell({4, 4, 4}, {90, 90, 90});
  expect_vec_near(cart_vector("D", {1, 0, 0}, c), {4, 0, 0}, 1e-6f);
  expect_vec_near(cart_vector("r", {1, 0, 0}, c), {0.25f, 0, 0}, 1e-7f);
  expect_vec_near(cart_u_vector("r", {2, 0, 0}, c), {1, 0, 0}, 1e-7f);
  // A null vector has no direction; it comes back as zero instead of NaN from a division by its
  // length.
  EXPECT_EQ(cart_u_vector("d", {0, 0, 0}, c), vec3f{});
  // A kind that is neither direct nor reciprocal gives the zero vector.
  EXPECT_EQ(cart_vector("x", {1, 2, 3}, c), vec3f{});
  EXPECT_EQ(cart_vector("", {1, 2, 3}, c), vec3f{});

  // Monoclinic cell: the reciprocal vector (0 0 1) is normal to a and b.
  const Cell_Type m = make_cell({5, 6, 7}, {90, 110, 90});
  const vec3f n = cart_u_vector("R", {0, 0, 1}, m);
  EXPECT_NEAR(dot_product(n, m.Cr_Orth_cel.col(1)), 0.0f, 1e-6f);
  EXPECT_NEAR(dot_product(n, m.Cr_Orth_cel.col(2)), 0.0f, 1e-6f);
  EXPECT_NEAR(dot_product(n, n), 1.0f, 1e-6f);
  // |h*| = 1/d: d(001) = c sin(beta).
  const vec3f h = cart_vector("r", {0, 0, 1}, m);
  EXPECT_NEAR(1.0f / std::sqrt(dot_product(h, h)), 7.0f * std::sin(110.0f * 3.14159265f / 180), 1e-5f);
}

TEST(CellConversions, DisplacementParameters) {
  const vec6f b8 = vec6f::filled(78.9568352f);  // 8 pi^2
  const vec6f u = convert_b_u(b8);
  for (float x : u) EXPECT_NEAR(x, 1.0f, 1e-6f);
  for (float x : convert_u_b(u)) EXPECT_NEAR(x, 78.9568352f, 1e-4f);
  const Cell_Type c = make_cell({5.1f, 6.3f, 7.4f}, {81.2f, 97.5f, 104.3f});
  const vec6f b{1.2f, 0.8f, 2.1f, 0.1f, -0.3f, 0.2f};
  const vec6f back = convert_betas_b(convert_b_betas(b, c), c);
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(back(k), b(k), 1e-6f * 4);
  const vec6f ub = convert_betas_u(convert_u_betas(u, c), c);
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(ub(k), u(k), 1e-6f);

  const Cell_Type o = make_cell({4, 5, 6}, {90, 90, 90});
  // With orthogonal axes the equivalent value is the mean of the diagonal terms: (0.01 + 0.02 +
  // 0.03) / 3 = 0.02.
  EXPECT_NEAR(u_equiv(o, {0.01f, 0.02f, 0.03f, 0, 0, 0}), 0.02f, 1e-8f);
}

TEST(CellConversions, RotationMatrices) {
  expect_mat_near(rot_matrix({0, 0, 1}, 90), mat3f::from_rows({0, -1, 0, 1, 0, 0, 0, 0, 1}), 1e-7f);
  // A null axis stands for z, with exactly the same matrix, hence the zero tolerance. The next
  // check shows that the length of the axis does not matter.
  expect_mat_near(rot_matrix({0, 0, 0}, 90), rot_matrix({0, 0, 1}, 90), 0.0f);
  expect_mat_near(rot_matrix({0, 0, 3}, 90), rot_matrix({0, 0, 1}, 90), 1e-7f);
  // Three-fold axis along the body diagonal permutes the Cartesian axes.
  expect_mat_near(rot_matrix({1, 1, 1}, 120), mat3f::from_rows({0, 0, 1, 1, 0, 0, 0, 1, 0}), 1e-6f);

  // With a cell the axis is on the crystal axes: in frame C, c is along z; in
  // a hexagonal cell a three-fold rotation about c takes a to b.
  const Cell_Type mono = make_cell({5, 6, 7}, {80, 100, 95});
  expect_mat_near(rot_matrix({0, 0, 1}, 37, mono), rot_matrix({0, 0, 1}, 37), 1e-7f);
  const Cell_Type hex = make_cell({3, 3, 5}, {90, 90, 120}, "A");
  const mat3f r = rot_matrix({0, 0, 1}, 120, hex);
  expect_vec_near(matmul(r, hex.Cr_Orth_cel.col(1)), hex.Cr_Orth_cel.col(2), 1e-6f);
  // Rotation about a axis b of the monoclinic frame fixes b.
  const mat3f rb = rot_matrix({0, 1, 0}, 63, mono);
  expect_vec_near(matmul(rb, mono.Cr_Orth_cel.col(2)), mono.Cr_Orth_cel.col(2), 1e-5f);
  expect_mat_near(matmul(transpose(rb), rb), mat3f::identity(), 1e-6f);
}

TEST(CellConversions, ChangeOfSetting) {
  const Cell_Type c = make_cell({4, 4, 4}, {90, 90, 90}, "A");
  // Read by rows the new axes are a + b and b - a, each 4 sqrt(2) = 5.656854 long and at right
  // angles; the determinant 2 doubles the volume. Read by columns they are a - b and a + b, with
  // the same lengths and angles, so one set of values fits every kind in the list.
  const mat3f m = mat3f::from_rows({1, 1, 0, -1, 1, 0, 0, 0, 1});
  for (const char* kind : {"", "IT", "it", "xx"}) {
    SCOPED_TRACE(kind);
    Cell_Type n;
    change_setting_cell(c, m, n, kind);
    EXPECT_FALSE(Err_Crys);
    expect_vec_near(n.cell, {5.656854f, 5.656854f, 4}, 1e-5f);
    expect_vec_near(n.ang, {90, 90, 90}, 1e-4f);
    // The source cell is in frame A, yet the new cell comes out in frame C.
    EXPECT_EQ(n.CartType, "C");
    EXPECT_NEAR(n.CellVol, 2 * c.CellVol, 1e-3f);
  }
  // Rows against columns: a' = a + b, b' = b, c' = c in rows; with kind "IT"
  // the same matrix's columns give a' = a, b' = a + b.
  const Cell_Type o = make_cell({3, 4, 5}, {90, 90, 90});
  const mat3f p = mat3f::from_rows({1, 1, 0, 0, 1, 0, 0, 0, 1});
  Cell_Type rows, cols;
  change_setting_cell(o, p, rows);
  change_setting_cell(o, p, cols, "IT");
  expect_vec_near(rows.cell, {5, 4, 5}, 1e-5f);
  // The product of a + b with b is 4 * 4 = 16, and 16 / (5 * 4) = 4/5, about 36.87 degrees. By
  // columns it is 9 / (3 * 5) = 3/5, about 53.13 degrees.
  EXPECT_NEAR(rows.ang(3), std::acos(4.0f / 5.0f) * 57.29578f, 1e-4f);  // angle between a+b and b
  expect_vec_near(cols.cell, {3, 5, 5}, 1e-5f);
  EXPECT_NEAR(cols.ang(3), std::acos(3.0f / 5.0f) * 57.29578f, 1e-4f);  // between a and a+b
  // A singular matrix makes two axes parallel: their zero angle must not be
  // taken for an unset right angle.
  Cell_Type bad;
  change_setting_cell(o, mat3f::from_rows({1, 0, 0, 1, 0, 0, 0, 0, 1}), bad);
  EXPECT_TRUE(Err_Crys);
  EXPECT_EQ(Err_Mess_Crys, " Bad cell parameters");
  // By columns the third new axis is null, so here the cell fails through a zero length, not
  // through parallel axes.
  change_setting_cell(o, mat3f::from_rows({1, 0, 0, 0, 1, 0, 1, 1, 0}), bad, "IT");
  EXPECT_TRUE(Err_Crys);
  // A small but regular matrix is accepted: c halved.
  Cell_Type n;
  change_setting_cell(o, mat3f::from_rows({1, 0, 0, 0, 1, 0, 0, 0, 0.5f}), n);
  EXPECT_FALSE(Err_Crys);
  EXPECT_NEAR(n.cell(3), 2.5f, 1e-6f);
  init_err_crys();
}

TEST(CellConversions, CrystalFamily) {
  struct Case {
    vec3f len, ang;
    const char *family, *symbol, *system;
  };
  const Case cases[] = {
      {{3, 3, 5}, {90, 90, 120}, "Hexagonal", "h", "Hexagonal"},
      {{5, 5, 5}, {70, 70, 70}, "Hexagonal", "h", "Trigonal"},
      {{4, 4, 4}, {90, 90, 90}, "Cubic", "c", "Cubic"},
      {{4, 4, 5}, {90, 90, 90}, "Tetragonal", "t", "Tetragonal"},
      {{3, 4, 5}, {90, 90, 90}, "Orthorhombic", "o", "Orthorhombic"},
      {{3, 4, 5}, {90, 100, 90}, "Monoclinic", "m", "Monoclinic"},
      {{3, 4, 5}, {90, 90, 100}, "Monoclinic", "m", "Monoclinic"},
      {{3, 4, 5}, {100, 90, 90}, "Monoclinic", "m", "Monoclinic"},
      {{3, 4, 4}, {80, 95, 100}, "Triclinic", "a", "Triclinic"},
      // Lengths equal by chance do not raise the symmetry of a triclinic cell.
      {{3, 3, 4}, {80, 95, 100}, "Triclinic", "a", "Triclinic"},
      {{4, 4, 4}, {80, 95, 100}, "Triclinic", "a", "Triclinic"},
      // Two equal oblique angles are not monoclinic.
      {{3, 4, 5}, {100, 100, 90}, "Triclinic", "a", "Triclinic"},
      {{3, 4, 5}, {100, 100, 100}, "Triclinic", "a", "Triclinic"},
      // Unique axes other than c.
      {{4, 5, 4}, {90, 90, 90}, "Tetragonal", "t", "Tetragonal"},
      {{5, 4, 4}, {90, 90, 90}, "Tetragonal", "t", "Tetragonal"},
      {{3, 5, 3}, {90, 120, 90}, "Hexagonal", "h", "Hexagonal"},
      // 120 degrees between unequal axes is monoclinic.
      {{3, 4, 5}, {90, 90, 120}, "Monoclinic", "m", "Monoclinic"},
      // Within the tolerance of 1.0E-4.
      {{4, 4.00005f, 3.99995f}, {90.00005f, 89.99995f, 90}, "Cubic", "c", "Cubic"},
      {{4, 4.0003f, 4}, {90, 90, 90}, "Tetragonal", "t", "Tetragonal"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.len(1) << " " << k.len(2) << " " << k.len(3) << " / " << k.ang(1) << " "
                                    << k.ang(2) << " " << k.ang(3));
    const Cell_Type c = make_cell(k.len, k.ang);
    // Filled beforehand so that a text the function failed to set would show up as "x".
    std::string fam = "x", sym = "x", sys = "x";
    init_err_crys();
    get_cryst_family(c, fam, sym, sys);
    EXPECT_FALSE(Err_Crys);
    EXPECT_EQ(fam, k.family);
    EXPECT_EQ(sym, k.symbol);
    EXPECT_EQ(sys, k.system);
  }

  // A record that holds no cell fails; the texts are left empty and the state
  // is not cleared on entry.
  Cell_Type none;
  std::string fam = "x", sym = "x", sys = "x";
  get_cryst_family(none, fam, sym, sys);
  EXPECT_TRUE(Err_Crys);
  EXPECT_EQ(Err_Mess_Crys, " Error obtaining Crystal Familiy");
  EXPECT_EQ(fam + sym + sys, "");
  const Cell_Type cubic = make_cell({4, 4, 4}, {90, 90, 90});
  // Raised by hand after the cell is built, because a successful set_crystal_cell clears the flag.
  Err_Crys = true;
  get_cryst_family(cubic, fam, sym, sys);
  EXPECT_TRUE(Err_Crys);  // not cleared by get_cryst_family
  EXPECT_EQ(fam, "Cubic");
  init_err_crys();
}

// ------------------------------------------------------------- derivatives

TEST(CellDerivatives, OrthogonalCell) {
  const Cell_Type c = make_cell({3, 4, 5}, {90, 90, 90});
  // Passed in without a size; the function gives it the shape 3 x 3 x 6. The last index is the
  // cell parameter: 1 to 3 for the lengths, 4 to 6 for the angles.
  farray<float, 3> d;
  get_deriv_orth_cell(c, d);
  ASSERT_EQ(d.size(1), 3);
  ASSERT_EQ(d.size(3), 6);
  EXPECT_NEAR(d(1, 1, 1), 1, 1e-6f);
  EXPECT_NEAR(d(2, 2, 2), 1, 1e-6f);
  EXPECT_NEAR(d(3, 3, 3), 1, 1e-6f);
  // In frame C the y component of a varies as 3 cos(gamma) here, with derivative -3 sin(90) = -3.
  // The value is per radian; per degree it would be about -0.052.
  EXPECT_NEAR(d(2, 1, 6), -3, 1e-6f);
  EXPECT_NEAR(d(3, 1, 5), -3, 1e-6f);
  EXPECT_NEAR(d(3, 2, 4), -4, 1e-6f);
  // The record was built in frame C, so these values show that the frame argument decides. Now b
  // and c lean on the earlier axes, and the terms move above the diagonal with -4 and -5.
  get_deriv_orth_cell(c, d, "a");
  EXPECT_NEAR(d(1, 1, 1), 1, 1e-6f);
  EXPECT_NEAR(d(2, 2, 2), 1, 1e-6f);
  EXPECT_NEAR(d(3, 3, 3), 1, 1e-6f);
  EXPECT_NEAR(d(1, 2, 6), -4, 1e-6f);
  EXPECT_NEAR(d(1, 3, 5), -5, 1e-6f);
  EXPECT_NEAR(d(2, 3, 4), -5, 1e-6f);
}

TEST(CellDerivatives, AgreeWithCentralDifferences) {
  // Derivatives of the frame matrix against central differences of the
  // matrix itself, for general cells in both frames (steps: 1.0E-2 in the
  // lengths, 0.05 degree in the angles, per radian).
  const vec3f lens[] = {{5.1f, 6.3f, 7.4f}, {10.2f, 11.7f, 13.3f}, {8.56f, 12.96f, 7.21f}};
  const vec3f angs[] = {{81.2f, 97.5f, 104.3f}, {112.4f, 95.7f, 118.9f}, {90, 116.1f, 90}};
  for (int n = 0; n < 3; ++n)
    for (const char* frame : {"A", "C"}) {
      SCOPED_TRACE(testing::Message() << "cell " << n << " frame " << frame);
      const Cell_Type c = make_cell(lens[n], angs[n], frame);
      farray<float, 3> d(3, 3, 6);
      d.fill(99.0f);  // everything is overwritten
      get_deriv_orth_cell(c, d, frame);
      for (int k = 1; k <= 6; ++k) {
        vec3f lp = c.cell, lm = c.cell, ap = c.ang, am = c.ang;
        float step;
        // One parameter is moved at a time: k = 2 shifts the second length, k = 5 the second
        // angle.
        if (k <= 3) {
          step = 1.0e-2f;
          lp(k) += step;
          lm(k) -= step;
        } else {
          step = 0.05f;
          ap(k - 3) += step;
          am(k - 3) -= step;
        }
        mat3f mp, mm;
        get_cryst_orthog_matrix(lp, ap, mp, frame);
        get_cryst_orthog_matrix(lm, am, mm, frame);
        // Full distance between the two points. For an angle it is 0.1 degree, or 0.001745 radian.
        // Rounding of about 1e-6 in the float matrices becomes roughly 6e-4 after the division, so
        // a much smaller step would exceed the tolerance of 2e-3.
        const double h = k <= 3 ? 2.0 * step : 2.0 * step * 3.14159265358979 / 180.0;
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(d(i, j, k), (mp(i, j) - mm(i, j)) / h, 2e-3) << "(" << i << "," << j << "," << k << ")";
      }
    }
}

// ------------------------------------------------------------- report

namespace {

// A file that cannot be opened gives an empty list, which the size checks of the tests catch.
// Trailing blanks stay in the lines, since the report is compared exactly.
std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> r;
  std::string s;
  while (std::getline(f, s)) r.push_back(s);
  return r;
}

// The report of a cell written to a file unit, line by line.
std::vector<std::string> report_of(const Cell_Type& c, const std::string& name) {
  const std::string path = test_temp_path(name).string();
  const int unit = units::free_unit();
  EXPECT_EQ(units::open_unit(unit, path, "replace"), 0);
  write_crystal_cell(c, unit);
  // Closed before reading, so that the whole report is in the file when read_lines opens it.
  units::close_unit(unit);
  std::vector<std::string> r = read_lines(path);
  std::filesystem::remove(path);
  return r;
}

}  // namespace

TEST(CrystalCellReport, MatchesGoldenText) {
  // Numbers from cctbx, layout as the report is defined: trailing blanks of
  // the frame lines included.
  const std::vector<std::string> golden = read_lines(std::string(TEST_DATA_DIR) + "/cell_report_triclinic.txt");
  ASSERT_EQ(golden.size(), 30u);
  const Cell_Type c = make_cell({4.3f, 4.43f, 5.54f}, {84.4f, 98.9f, 100.1f});
  const std::vector<std::string> got = report_of(c, "crystlib_cell_report.txt");
  // Fatal, because the loop below indexes both lists up to the golden size.
  ASSERT_EQ(got.size(), golden.size());
  for (std::size_t i = 0; i < golden.size(); ++i) EXPECT_EQ(got[i], golden[i]) << "line " << i + 1;
}

TEST(CrystalCellReport, FrameLineFollowsTheFrameLetter) {
  const std::vector<std::string> a = report_of(make_cell({3, 3, 5}, {90, 90, 120}, "a"), "crystlib_cell_a.txt");
  ASSERT_EQ(a.size(), 30u);
  EXPECT_EQ(a[23], " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   ");
  // cos(90) is not exactly 0 in degree trigonometry: the inverse holds a tiny
  // negative value there, printed as gfortran prints it.
  EXPECT_EQ(a[27], "      3.0000     -1.5000      0.0000          0.333333    0.192450   -0.000000");
  // An unknown letter is kept in the record but computed as frame C, and the report has to
  // describe the frame really used.
  const std::vector<std::string> x = report_of(make_cell({3, 3, 5}, {90, 90, 120}, "X"), "crystlib_cell_x.txt");
  ASSERT_EQ(x.size(), 30u);
  EXPECT_EQ(x[23], " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   ");
}

TEST(CrystalCellReport, StandardOutputWhenNoUnit) {
  const std::string path = test_temp_path("cell_stdout.txt").string();
  // Unit 6 stays redirected until the second call. Nothing between the two calls is a fatal check,
  // so a failed expectation cannot leave the test with the output still going to the file.
  ASSERT_EQ(units::redirect_standard(6, path), 0);
  write_crystal_cell(make_cell({5, 5, 5}, {90, 90, 90}));
  units::redirect_standard(6, "");
  const std::vector<std::string> r = read_lines(path);
  std::filesystem::remove(path);
  ASSERT_EQ(r.size(), 30u);
  EXPECT_EQ(r[6], "         a =       5.0000      b =       5.0000      c =       5.0000");
  EXPECT_EQ(r[8], "                        Direct Cell Volume =     125.0000");
}
