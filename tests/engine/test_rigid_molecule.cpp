// The rigid-body module's molecule record, its label and mass helpers, the
// Z-matrix and Cartesian conversions, the connectivity from bonds and the
// placement of a molecule in a cell, against independent numbers (numpy,
// scipy, cctbx) and hand-made cases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_geom_calc.h"
#include "crystlib/units.h"
#include "test_rigid_support.h"
#include "test_strfac_support.h"

namespace {

using namespace rigid_test;

// The fixture's Z-matrix molecule, as read from the control file.
rb::molecule fixture_zmatrix() {
  // Each "atom" line is read by position: word 0 is the label, numbers 1 to 3 are distance, angle
  // and torsion, 4 to 6 are the three references, and 7 to 9 the Cartesian result that
  // expected_cartesian takes. Atoms count from 1 in the record but from 0 in the vector, hence the
  // i - 1.
  const auto atoms = lines_of("atom");
  rb::molecule m;
  rb::init_molecule(m, static_cast<int>(atoms.size()));
  m.name = "RGB_C";
  m.desc = "ZISO";
  m.has_conn = 1;
  for (int i = 1; i <= m.natoms; ++i) {
    const auto& l = atoms[static_cast<std::size_t>(i - 1)];
    m.AtName(i) = l.words[0];
    // The symbol is the first letter of the label, which serves for one-letter elements; a label
    // such as Fe1 would come out as F.
    m.AtSymb(i) = l.words[0].substr(0, 1);
    for (int c = 1; c <= 3; ++c) {
      m.I_coor(c, i) = static_cast<float>(l.num(static_cast<std::size_t>(c)));
      m.Conn(c, i) = static_cast<int>(l.num(static_cast<std::size_t>(3 + c)));
    }
  }
  return m;
}
// Takes the atom's number counted from 1, as the molecule record does, and returns columns 7 to 9
// of the same fixture line that supplied its Z-matrix row.
vec3f expected_cartesian(int i) {
  const fixture_line l = lines_of("atom")[static_cast<std::size_t>(i - 1)];
  return {static_cast<float>(l.num(7)), static_cast<float>(l.num(8)), static_cast<float>(l.num(9))};
}
vec3f at(const rb::molecule& m, int i) { return {m.I_coor(1, i), m.I_coor(2, i), m.I_coor(3, i)}; }

// Four atoms at 1 A: atom 3 at angle t3 on atom n3, atom 4 at angle t4 with
// references r1, r2, r3 (torsion 0).
rb::molecule four_atoms(float t3, int n3, float t4, int r1, int r2, int r3) {
  // Atom 2 gets a distance but no reference; the conversions in the torsion test succeed without
  // one. The torsion of atom 4 is not set here, so a test that wants another value writes
  // I_coor(3, 4) itself.
  rb::molecule m;
  rb::init_molecule(m, 4);
  // In a Z-matrix record, row 1 of I_coor is the distance, row 2 the angle and row 3 the torsion,
  // both angles in degrees. The same rows hold x, y and z once the molecule is converted.
  m.I_coor(1, 2) = m.I_coor(1, 3) = m.I_coor(1, 4) = 1.0f;
  m.I_coor(2, 3) = t3, m.Conn(1, 3) = n3;
  m.I_coor(2, 4) = t4;
  m.Conn(1, 4) = r1, m.Conn(2, 4) = r2, m.Conn(3, 4) = r3;
  return m;
}

// The scratch listing must exist before the write to unit 7, because the text is read back through
// it. A new one for each call keeps the listings of the loop below apart, so a heading found
// belongs to the description under test.
std::string listing_of(const rb::molecule& m) {
  strfac_test::scratch_listing s("rigid_molecule");
  rb::write_molecule(m, 7);
  return s.listing();
}

// ---------------------------------------------------------------- the record and its listing

TEST(RigidMolecule, ListingShowsTheTensorsAndHeadingsOfItsDescription) {
  rb::molecule m;
  rb::init_molecule(m, 2);
  m.name = "BENZ";
  m.AtName(1) = "C1", m.AtSymb(1) = "C";
  m.AtName(2) = "Z1", m.AtSymb(2) = "ZE";
  m.I_coor(1, 1) = 1.0f, m.I_coor(2, 1) = 2.0f, m.I_coor(3, 1) = 3.0f;
  // Atom 2 lies far from atom 1 so that counting it would show: the centre of both would be (5.0,
  // 5.5, 6.0), while atom 1 alone gives (1, 2, 3).
  m.I_coor(1, 2) = 9.0f, m.I_coor(2, 2) = 9.0f, m.I_coor(3, 2) = 9.0f;
  m.Conn(1, 2) = 1;
  m.biso(1) = 0.5f, m.occ(1) = 1.0f;
  m.orient = {90.0f, 45.0f, 0.0f};
  m.euler(1, 1) = m.euler(2, 2) = m.euler(3, 3) = 1.0f;
  // The first letter of the description, in either case, picks the kind of coordinates, and the
  // letters after it switch on tensors by position. ZISO has an S in third place and lists no
  // S-tensor, and the leading s of "sT" is not taken for one either. The centre is expected for
  // Cartesian and fractional coordinates.
  struct row {
    const char* desc;
    const char* kind;
    bool t, l, s, centre;
  };
  for (const row& r : {row{"ZISO", "Z-MATRIX", false, false, false, false},
                       row{"CTLS", "CARTESIAN COORDINATES", true, true, true, true},
                       row{"c   ", "CARTESIAN COORDINATES", false, false, false, true},
                       row{"f L ", "FRACTIONAL COORDINATES", false, true, false, true},
                       row{"sT  ", "SPHERICAL COORDINATES", true, false, false, false},
                       row{"Q   ", "UNKNOWN ", false, false, false, false}}) {
    SCOPED_TRACE(r.desc);
    m.desc = r.desc;
    const std::string out = listing_of(m);
    EXPECT_NE(out.find(std::string("Type of Molecular description: ") + r.kind + "\n"), std::string::npos);
    EXPECT_EQ(out.find("T-tensor") != std::string::npos, r.t);
    EXPECT_EQ(out.find("L-tensor") != std::string::npos, r.l);
    EXPECT_EQ(out.find("(S31,S32,S33)") != std::string::npos, r.s);
    // The atom of species ZE takes no part in the geometric centre.
    EXPECT_EQ(out.find("  => Geometrical centre of molecule ( BENZ ):   1.00000   2.00000   3.00000\n") !=
                  std::string::npos,
              r.centre);
  }
  // The loop leaves the description at "Q", so it is set back before the whole listing is
  // compared. That comparison also fixes column widths and the conversion of the angles, such as
  // 45 degrees to 0.78540 radians.
  m.desc = "ZISO";
  const std::string expected =
      "\n\n =>  MOLECULE of name :  BENZ\n"
      "            Type of Molecular description: Z-MATRIX\n"
      "                          Number of atoms:   2\n"
      "         Fractional coordinates of centre:     0.00000    0.00000    0.00000\n"
      "   Orientation POLAR angles (PHI,THE,CHI):    90.00000   45.00000    0.00000 (radians:  1.57080  0.78540  "
      "0.00000)\n"
      "                            Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ \n"
      "                            C1      C        1.00000     2.00000     3.00000   0   0   0     0.50000     "
      "1.00000\n"
      "                            Z1      ZE       9.00000     9.00000     9.00000   1   0   0     0.00000     "
      "0.00000\n"
      "\n  => Euler Matrix of molecule ( BENZ ):\n"
      "                               1.00000   0.00000   0.00000\n"
      "                               0.00000   1.00000   0.00000\n"
      "                               0.00000   0.00000   1.00000\n";
  EXPECT_EQ(listing_of(m), expected);
}

TEST(RigidMolecule, AllocationReplacesOldArraysAndAnEmptyRecordListsNoAtoms) {
  // Values are put where they would survive a resize that kept old contents: atom 2 exists both
  // before and after the change from three atoms to two, yet its name and reference must come back
  // empty and zero.
  rb::molecule m;
  rb::init_molecule(m, 3);
  m.AtName(2) = "XX";
  m.I_coor(3, 3) = 7.0f;
  m.Conn(1, 2) = 4;
  rb::allocate_molecule(m, 2);
  EXPECT_EQ(m.natoms, 2);
  EXPECT_EQ(m.AtName(2), "");
  EXPECT_EQ(m.I_coor(3, 2), 0.0f);
  EXPECT_EQ(m.Conn(1, 2), 0);
  // Zero atoms is a valid size. The description is then four blanks, and the table is headed with
  // the general Coor1 instead of the distance and angle names used for a Z-matrix.
  rb::init_molecule(m, 0);
  EXPECT_EQ(m.natoms, 0);
  EXPECT_EQ(m.I_coor.size(), 0u);
  EXPECT_EQ(m.desc, "    ");
  const std::string out = listing_of(m);
  EXPECT_NE(out.find("Number of atoms:   0"), std::string::npos);
  EXPECT_NE(out.find("Atom    Type      Coor1"), std::string::npos);
  EXPECT_EQ(out.find("Geometrical centre"), std::string::npos);
}

// ---------------------------------------------------------------- helpers

TEST(RigidHelpers, LabelsSplitIntoPrefixAndNumber) {
  // The prefix is the leading letters cut to two, so ABC3 gives AB, but the number is still found
  // behind all of them. Digits followed by a letter are no number: C1A gives C and 0. A label
  // starting with a digit has an empty prefix, and trailing blanks do not count.
  struct row {
    const char* label;
    const char* prefix;
    int num;
  };
  for (const row& r : {row{"C12", "C", 12}, row{"Fe1", "Fe", 1}, row{"ABC3", "AB", 3}, row{"O", "O", 0},
                       row{"1", "", 1}, row{"1C", "", 0}, row{"Ow", "Ow", 0}, row{"C1A", "C", 0}, row{"H10 ", "H", 10}}) {
    std::string p;
    // The start value of -1 tells a number of 0 that the call wrote from one it never touched.
    int n = -1;
    rb::get_info(r.label, p, n);
    EXPECT_EQ(p, r.prefix) << r.label;
    EXPECT_EQ(n, r.num) << r.label;
  }
}

TEST(RigidHelpers, AtomicMassesAreFoundInUpperCase) {
  // The symbol is both input and output: it is turned to upper case in place for the lookup. The
  // error code starts at 5 so that the 0 of a successful lookup must have been written.
  std::string s = "fe";
  float m = -1.0f;
  int ierr = 5;
  rb::get_atomic_mass(s, m, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_FLOAT_EQ(m, 55.85f);
  EXPECT_EQ(s, "FE");
  s = "c";
  rb::get_atomic_mass(s, m, ierr);
  EXPECT_FLOAT_EQ(m, 12.01f);
  // An element that is not found sets the error code to 1 and leaves the mass as the caller had
  // it, so callers have to look at the code before using the mass.
  s = "Xe";
  m = -1.0f;
  rb::get_atomic_mass(s, m, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(m, -1.0f);
}

// ---------------------------------------------------------------- Z-matrix and Cartesian

TEST(RigidZmatrix, BuildsTheFixtureMoleculeAndMeasuresItBack) {
  // Both conversions work in place, overwriting I_coor and the first letter of the description.
  // The copy z keeps the original distances and angles for the comparison after the way back.
  rb::molecule m = fixture_zmatrix();
  const rb::molecule z = m;
  rb::zmatrix_to_cartesian(m);
  ASSERT_FALSE(rb::Err_Rgb) << rb::Err_Mess_Rgb;
  EXPECT_EQ(m.desc, "CISO");
  for (int i = 1; i <= m.natoms; ++i)
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(m.I_coor(c, i), expected_cartesian(i)(c), 2e-5) << i << " " << c;
  // Atom 3 refers to atom 2: its references become (2, 1, 0).
  EXPECT_EQ(m.Conn(1, 3), 2);
  EXPECT_EQ(m.Conn(2, 3), 1);
  crystlib::crystal_types::Cell_Type cell;
  // A cubic cell with orthogonal axes is enough here, since the molecule is already in the frame
  // that a Z-matrix builds and needs no new centre or orientation.
  crystlib::crystal_types::set_crystal_cell(vec3f{10, 10, 10}, vec3f{90, 90, 90}, cell, "A");
  rb::cartesian_to_zmatrix(m, cell);
  ASSERT_FALSE(rb::Err_Rgb) << rb::Err_Mess_Rgb;
  EXPECT_EQ(m.desc, "ZISO");
  // Atom 2 has only a distance and atom 3 a distance and an angle to compare; torsions begin with
  // atom 4. The tolerances for angles are wider because they are in degrees.
  EXPECT_NEAR(m.I_coor(1, 2), z.I_coor(1, 2), 1e-5);
  EXPECT_NEAR(m.I_coor(1, 3), z.I_coor(1, 3), 1e-5);
  EXPECT_NEAR(m.I_coor(2, 3), z.I_coor(2, 3), 1e-3);
  for (int i = 4; i <= m.natoms; ++i) {
    EXPECT_NEAR(m.I_coor(1, i), z.I_coor(1, i), 1e-5) << i;
    EXPECT_NEAR(m.I_coor(2, i), z.I_coor(2, i), 2e-3) << i;
    EXPECT_NEAR(m.I_coor(3, i), z.I_coor(3, i), 2e-3) << i;
  }
  // The frame of the built molecule is its own: centre and orientation stay.
  EXPECT_EQ(m.xcentre, z.xcentre);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m.euler(i, j), i == j ? 1.0f : 0.0f, 1e-6);
}

TEST(RigidZmatrix, TorsionSignsAndTheSmallMolecules) {
  // Torsions +90 and -90 place atom 4 on the two sides of the plane 1-2-3,
  // +90 on the side of (N2 - N1) x (N3 - N2).
  const rb::molecule m = four_atoms(90.0f, 1, 90.0f, 1, 2, 3);
  for (float tau : {90.0f, -90.0f}) {
    // The conversion overwrites its argument, so each torsion starts from a fresh copy of the
    // Z-matrix. Atom 4 is 1 A from atom 1 at right angles to atom 2, which leaves (0, 0, 1) and
    // (0, 0, -1) as its two places.
    rb::molecule w = m;
    w.I_coor(3, 4) = tau;
    rb::zmatrix_to_cartesian(w);
    ASSERT_FALSE(rb::Err_Rgb);
    // N1 = atom 1 at 0, N2 = atom 2 on +x, N3 = atom 3 on +y: (N2 - N1) x (N3 - N2) = +z.
    EXPECT_NEAR(w.I_coor(3, 4), tau > 0 ? 1.0f : -1.0f, 1e-6);
    vec3f z;
    // The arguments after the result are the atom itself and then its references N1, N2 and N3 in
    // that order. A different order would measure another angle and torsion.
    rb::get_z_from_cartesian(z, at(w, 4), at(w, 1), at(w, 2), at(w, 3));
    EXPECT_NEAR(z(3), tau, 1e-4);
  }
  // -180 is reported as 180.
  vec3f z;
  // The atom at y = -1 and N3 at y = +1 lie in one plane on opposite sides of the axis N1-N2. This
  // is the trans position, where rounding alone could decide between -180 and 180.
  rb::get_z_from_cartesian(z, {0, -1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0});
  EXPECT_FLOAT_EQ(z(3), 180.0f);
  // Three atoms: atom 3 on atom 1, its torsion ignored.
  rb::molecule t;
  rb::init_molecule(t, 3);
  // With 2.0 A and 30 degrees at atom 1, atom 3 falls at (1.732, 1.0, 0). The torsion of 77 must
  // leave no trace in z, and the second reference, not given, is filled in with the remaining atom
  // 2.
  t.I_coor(1, 2) = 1.5f;
  t.I_coor(1, 3) = 2.0f, t.I_coor(2, 3) = 30.0f, t.I_coor(3, 3) = 77.0f, t.Conn(1, 3) = 1;
  rb::zmatrix_to_cartesian(t);
  ASSERT_FALSE(rb::Err_Rgb);
  EXPECT_NEAR(t.I_coor(1, 3), 2.0f * std::cos(30.0 * M_PI / 180), 1e-6);
  EXPECT_NEAR(t.I_coor(2, 3), 1.0f, 1e-6);
  EXPECT_EQ(t.I_coor(3, 3), 0.0f);
  EXPECT_EQ(t.Conn(2, 3), 2);
}

TEST(RigidZmatrix, BadReferencesSetTheErrorAndConvertNothing) {
  // Here ref is the row of Conn to spoil, atom its column and value the bad reference. From atom 4
  // on, all three references must name atoms that come earlier, because atoms are placed in order.
  struct row {
    const char* what;
    int atom, ref, value;
  };
  for (const row& r : {row{"zero reference", 4, 3, 0}, row{"later atom", 4, 1, 6}, row{"itself", 5, 2, 5}}) {
    SCOPED_TRACE(r.what);
    rb::molecule m = fixture_zmatrix();
    m.Conn(r.ref, r.atom) = r.value;
    // The copy is taken after the reference is spoiled. Coordinates are compared exactly, so a
    // conversion that stopped halfway and left some atoms changed would be caught.
    const rb::molecule before = m;
    rb::zmatrix_to_cartesian(m);
    EXPECT_TRUE(rb::Err_Rgb);
    EXPECT_NE(rb::Err_Mess_Rgb.find("connectivity is wrong for atom: " + before.AtName(r.atom)), std::string::npos);
    EXPECT_EQ(m.desc, "ZISO");
    for (int i = 1; i <= m.natoms; ++i)
      for (int c = 1; c <= 3; ++c) EXPECT_EQ(m.I_coor(c, i), before.I_coor(c, i));
  }
  // References on one line define no frame; a good call afterwards clears
  // the error.
  rb::molecule m = four_atoms(180.0f, 2, 100.0f, 3, 2, 1);
  // Atoms 1, 2 and 3 come out at x = 0, 1 and 2 on one line, so the references 3, 2, 1 of atom 4
  // span no plane from which to count a torsion. The numbering itself is valid; only the geometry
  // fails.
  rb::zmatrix_to_cartesian(m);
  EXPECT_TRUE(rb::Err_Rgb);
  EXPECT_EQ(m.desc[0], ' ');
  rb::molecule good = fixture_zmatrix();
  rb::zmatrix_to_cartesian(good);
  EXPECT_FALSE(rb::Err_Rgb);
  EXPECT_EQ(rb::Err_Mess_Rgb, "");
}

TEST(RigidZmatrix, CartesianToZmatrixKeepsEveryFractionalPosition) {
  // The fixture molecule moved off the origin and turned, placed by a
  // centre and an orientation in an oblique cell.
  rb::molecule m = fixture_zmatrix();
  rb::zmatrix_to_cartesian(m);
  const mat3f turn = crystlib::geom_calculations::matrix_phithechi(40.0f, 70.0f, -20.0f, "D");
  for (int i = 1; i <= m.natoms; ++i) {
    const vec3f x = crystlib::matmul(turn, at(m, i)) + vec3f{0.7f, -1.1f, 2.3f};
    for (int c = 1; c <= 3; ++c) m.I_coor(c, i) = x(c);
  }
  // Without given references, the conversion to a Z-matrix has to find them from the bonds, and it
  // sets has_conn to 1 when it has done so.
  m.has_conn = 0;
  m.xcentre = {0.3f, 0.1f, 0.6f};
  m.euler = crystlib::geom_calculations::matrix_phithechi(-15.0f, 33.0f, 120.0f, "D");
  m.has_euler = 1;
  crystlib::crystal_types::Cell_Type cell;
  crystlib::crystal_types::set_crystal_cell(vec3f{7.1f, 8.3f, 9.6f}, vec3f{81, 97.5f, 104}, cell, "A");
  rb::molecule before = m;
  // Cartesian coordinates cannot be compared directly, since the Z-matrix puts atom 1 at the
  // origin and turns the axes. The centre and Euler matrix must take up that change, so the
  // fractional positions are the quantity that stays the same.
  rb::cartesian_to_fractional(before, cell);
  rb::cartesian_to_zmatrix(m, cell);
  ASSERT_FALSE(rb::Err_Rgb) << rb::Err_Mess_Rgb;
  EXPECT_EQ(m.has_conn, 1);
  rb::molecule after = m;
  rb::zmatrix_to_cartesian(after);
  ASSERT_FALSE(rb::Err_Rgb) << rb::Err_Mess_Rgb;
  rb::cartesian_to_fractional(after, cell);
  for (int i = 1; i <= m.natoms; ++i)
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(after.I_coor(c, i), before.I_coor(c, i), 2e-5) << i << " " << c;
  // The orientation angles describe the new matrix.
  const mat3f e = crystlib::geom_calculations::matrix_phithechi(m.orient(1), m.orient(2), m.orient(3), "D");
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(e(i, j), m.euler(i, j), 1e-5);
}

TEST(RigidZmatrix, ConnectivityRefusedOrIncompleteLeavesTheCoordinates) {
  crystlib::crystal_types::Cell_Type cell;
  crystlib::crystal_types::set_crystal_cell(vec3f{10, 10, 10}, vec3f{90, 90, 90}, cell, "A");
  // Atom 3 lies 5 A from both others: no bond, the connectivity fails.
  rb::molecule m;
  rb::init_molecule(m, 3);
  m.desc = "C   ";
  // Atoms 1 and 2 are 1.2 A apart and do bond, so the failure comes from atom 3 alone, 5.0 A and
  // 5.14 A away against an upper bound of 3.0 A.
  m.I_coor(1, 2) = 1.2f;
  m.I_coor(2, 3) = 5.0f;
  const rb::molecule before = m;
  rb::cartesian_to_zmatrix(m, cell);
  EXPECT_TRUE(rb::Err_Rgb);
  EXPECT_EQ(rb::Err_Mess_Rgb, "Error in Cartesian_to_Zmatrix: the connectivity is wrong");
  EXPECT_EQ(m.has_conn, 0);
  EXPECT_EQ(m.desc, "C   ");
  EXPECT_EQ(m.I_coor(2, 3), 5.0f);
  // Given references with a zero for atom 4.
  rb::molecule n = fixture_zmatrix();
  rb::zmatrix_to_cartesian(n);
  // The fixture sets has_conn to 1, so these references are used as given and not derived again.
  // The zero must therefore be reported, with the label of the atom in the message.
  n.Conn(2, 4) = 0;
  rb::cartesian_to_zmatrix(n, cell);
  EXPECT_TRUE(rb::Err_Rgb);
  EXPECT_NE(rb::Err_Mess_Rgb.find("for atom: O4"), std::string::npos);
  EXPECT_EQ(n.desc[0], 'C');
}

// ---------------------------------------------------------------- connectivity

TEST(RigidConnectivity, ReferencesFollowTheBonds) {
  // Builds a Cartesian molecule and connects it with the default bounds, naming the atoms C1, C2
  // and so on if no labels are passed. The error flag is global and is cleared first, so what a
  // check reads after the call comes from this molecule.
  auto chain = [](std::vector<vec3f> x, std::vector<std::string> names = {}) {
    rb::molecule m;
    rb::init_molecule(m, static_cast<int>(x.size()));
    for (int i = 1; i <= m.natoms; ++i) {
      for (int c = 1; c <= 3; ++c) m.I_coor(c, i) = x[static_cast<std::size_t>(i - 1)](c);
      m.AtName(i) = names.empty() ? "C" + std::to_string(i) : names[static_cast<std::size_t>(i - 1)];
    }
    rb::Err_Rgb = false;
    rb::create_connectivity_cartesian(m);
    return m;
  };
  auto refs = [](const rb::molecule& m, int i) { return std::vector<int>{m.Conn(1, i), m.Conn(2, i), m.Conn(3, i)}; };
  // Bonds 1-2, 2-3, 3-4 only (a zigzag with 1.5 A bonds, others > 3 A).
  rb::molecule c = chain({{0, 0, 0}, {1.5f, 0, 0}, {2.25f, 1.3f, 0}, {3.75f, 1.3f, 0}});
  // With the default 3.0 A both 1-3 (2.6 A) and 2-4 are bonds too; keep the
  // chain with a tighter upper bound.
  rb::create_connectivity_cartesian(c, std::nullopt, 2.0f);
  // The references of atom 4 run back along the chain: 3 is bonded to 4, 2 to 3 and 1 to 2. The
  // empty option in the call keeps the default lower bound while the upper one is tightened to 2.0
  // A.
  EXPECT_FALSE(rb::Err_Rgb);
  EXPECT_EQ(refs(c, 1), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(refs(c, 2), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(refs(c, 3), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(refs(c, 4), (std::vector<int>{3, 2, 1}));
  // Equal distances take the lower number; bounds are inclusive.
  rb::molecule e = chain({{0, 0, 0}, {2, 0, 0}, {1, 1, 0}});
  // Atom 3 at (1, 1, 0) is 1.414 A from both atom 1 and atom 2, so the tie decides.
  EXPECT_EQ(e.Conn(1, 3), 1);
  rb::molecule b = chain({{0, 0, 0}, {0.6f, 0, 0}});
  EXPECT_EQ(b.Conn(1, 2), 1);
  EXPECT_FALSE(rb::Err_Rgb);
  // Two atoms labelled H are never bonded; H and H1 are.
  rb::molecule h = chain({{0, 0, 0}, {0.8f, 0, 0}}, {"H", " H"});
  // The distance of 0.8 A is within the bounds, so the refusal is due to the labels. The second
  // one has a leading blank, which does not make it different from H.
  EXPECT_TRUE(rb::Err_Rgb);
  EXPECT_EQ(rb::Err_Mess_Rgb, "Error in Connectivity: Some Index are zeros");
  rb::molecule h1 = chain({{0, 0, 0}, {0.8f, 0, 0}}, {"H", "H1"});
  EXPECT_FALSE(rb::Err_Rgb);
  // Closer than 0.6 A or beyond 3.0 A: no bond.
  chain({{0, 0, 0}, {0.5f, 0, 0}});
  EXPECT_TRUE(rb::Err_Rgb);
  chain({{0, 0, 0}, {3.01f, 0, 0}});
  EXPECT_TRUE(rb::Err_Rgb);
  // A single atom needs no reference, so its zeros are not an error.
  rb::molecule one = chain({{1, 2, 3}});
  EXPECT_FALSE(rb::Err_Rgb);
  EXPECT_EQ(refs(one, 1), (std::vector<int>{0, 0, 0}));
}

// ---------------------------------------------------------------- placement in a cell

TEST(RigidPlacement, MoleculeToFractionalMatchesCctbx) {
  // The "place" line holds the six cell constants. Each "point" line has the Cartesian coordinates
  // in numbers 0 to 2 and the expected fractional ones in 3 to 5.
  const auto p = lines_of("place").at(0);
  const auto ctr = lines_of("centre").at(0);
  const auto ang = lines_of("angles").at(0);
  const auto pts = lines_of("point");
  crystlib::crystal_types::Cell_Type cell;
  auto f = [](const fixture_line& l, std::size_t i) { return static_cast<float>(l.num(i)); };
  crystlib::crystal_types::set_crystal_cell(vec3f{f(p, 0), f(p, 1), f(p, 2)}, vec3f{f(p, 3), f(p, 4), f(p, 5)}, cell,
                                            "A");
  rb::molecule m;
  rb::init_molecule(m, static_cast<int>(pts.size()));
  m.desc = "CISO";
  m.xcentre = {f(ctr, 0), f(ctr, 1), f(ctr, 2)};
  m.euler = crystlib::geom_calculations::matrix_phithechi(f(ang, 0), f(ang, 1), f(ang, 2), "D");
  for (int i = 1; i <= m.natoms; ++i)
    for (int c = 1; c <= 3; ++c) m.I_coor(c, i) = f(pts[static_cast<std::size_t>(i - 1)], static_cast<std::size_t>(c - 1));
  rb::cartesian_to_fractional(m, cell);
  // Only the first letter of the description follows the change of coordinates; the rest is kept.
  EXPECT_EQ(m.desc, "FISO");
  EXPECT_EQ(m.has_euler, 1);
  for (int i = 1; i <= m.natoms; ++i)
    for (int c = 1; c <= 3; ++c)
      EXPECT_NEAR(m.I_coor(c, i), pts[static_cast<std::size_t>(i - 1)].num(static_cast<std::size_t>(2 + c)), 2e-6)
          << i << " " << c;
  // Atom at the internal origin sits exactly at the centre.
  EXPECT_EQ(at(m, 1), m.xcentre);
}

}  // namespace
