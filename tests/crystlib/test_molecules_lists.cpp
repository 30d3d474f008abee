// Listings of molecules against a gfortran golden file, molecules turned into
// atom lists, empirical formulas with weights from python3-periodictable, and
// Z-matrices built as Open Babel builds them (torsions negated: the library's
// sign is opposite to IUPAC's).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "crystlib/otl_chem_scatt.h"
#include "crystlib/otl_math_3D.h"
#include "crystlib/otl_molecules.h"
#include "crystlib/units.h"

#include "test_temp.h"

namespace mc = crystlib::molecular_crystals;
using crystlib::vec3f;
using crystlib::atom_module::atom_set_type;

namespace {

// Copies the whole file into a string. A file that cannot be opened comes back as an empty string,
// not as an error, so callers have to check for that themselves.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs the writer on a scratch unit and returns what it printed.
template <class F>
std::string printed(F&& write) {
  const std::filesystem::path p = test_temp_path("mol_listing.txt");
  const int u = crystlib::units::free_unit();
  crystlib::units::open_unit(u, p.string(), "replace");
  write(u);
  // The unit is closed before the file is read back, so that everything written to it has reached
  // the file.
  crystlib::units::close_unit(u);
  std::string s = slurp(p);
  std::filesystem::remove(p);
  return s;
}

// Builds the molecule shared by the listing and atom-list tests. The kind is stored as given, so a
// test can pass "c" or the unknown "Q"; the coordinate numbers stay the same for every kind. With
// placed set, the molecule also gets a position, tensors, an Euler matrix and refinement codes.
mc::mol_model_type three_atoms(std::string_view kind, bool placed) {
  mc::mol_model_type m;
  mc::init_molecule(m, 3);
  m.MolName = placed ? "placed" : "free";
  m.CoorKind = kind;
  const char* names[] = {"C1", "O12345", "Du"};
  const char* symbs[] = {"C", "O", "DU"};
  const vec3f x[] = {{0, 0, 0}, {1.2345f, -0.5f, 2.0f}, {-1.0f, 1.0f, 0.25f}};
  // One row per atom, holding its references to earlier atoms; 0 means none. Atom 3 refers to atom
  // 2 and then to atom 1.
  const int cn[3][3] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}};
  const float b[] = {0.5f, 1.25f, 3.0f}, o[] = {1.0f, 0.5f, 1.0f};
  for (int i = 1; i <= 3; ++i) {
    m.AtName(i) = names[i - 1];
    m.AtSymb(i) = symbs[i - 1];
    for (int k = 1; k <= 3; ++k) {
      // The plain C arrays count from 0, while vec3f and the library's arrays count from 1; hence
      // i - 1 next to a bare k. The component index comes first in I_coor and Conn, the atom
      // second.
      m.I_coor(k, i) = x[i - 1](k);
      m.Conn(k, i) = cn[i - 1][k - 1];
    }
    m.biso(i) = b[i - 1];
    m.occ(i) = o[i - 1];
  }
  if (placed) {
    m.InCrystal = true;
    m.OrientKind = "P";
    // Each letter has its own position: T first, L second, S third. The blank holds the place of
    // L.
    m.TLSKind = "T S";
    m.Centre = {0.25f, 0.5f, 0.125f};
    m.mCentre = {1, 0, 0};
    m.Angles = {10, 20, -30};
    m.TTensor = {0.01f, 0.02f, 0.03f, 0, 0, 0.001f};
    m.mTTensor(1) = 21;
    m.LTensor(1) = 5;  // not printed: no L in the kind
    m.STensor = crystlib::mat3f::from_rows({1, 2, 3, 4, 5, 6, 7, 8, 9});
    m.mSTensor(2, 3) = 31;
    // Set by hand, not worked out from Angles. Its first row and first column are both (1, 0, 0),
    // so a rotation leaves x unchanged; the position check in CrystalToAtomList depends on this.
    m.EulerMat = crystlib::mat3f::from_rows({1, 0, 0, 0, 0, 1, 0, -1, 0});
    m.EulerSet = true;
    m.mI_Coor(1, 2) = 11;
    m.mocc(3) = 0.00002f;
  }
  return m;
}

// Both listings go to one unit, so the golden file holds the placed fractional molecule followed
// by the free Cartesian one.
TEST(MoleculeListing, MatchesTheGoldenFile) {
  const std::string golden = slurp(std::filesystem::path(TEST_DATA_DIR) / "molecule_listing_golden.txt");
  ASSERT_FALSE(golden.empty());
  const std::string out = printed([](int u) {
    mc::write_molecule(three_atoms("F", true), u);
    mc::write_molecule(three_atoms("C", false), u);
  });
  EXPECT_EQ(out, golden);
  // Lower-case kind letters print the same.
  EXPECT_EQ(printed([](int u) { mc::write_molecule(three_atoms("c", false), u); }),
            printed([](int u) { mc::write_molecule(three_atoms("C", false), u); }));
}

// Checks the parts of the listing that depend on the kind letters, including the parts that must
// be absent. TTensor and STensor are still filled here, so an empty TLSKind alone has to suppress
// the tensors.
TEST(MoleculeListing, KindsCentreAndOrientation) {
  mc::mol_model_type z = three_atoms("Z", true);
  z.OrientKind = "E";
  z.TLSKind = "";
  const std::string out = printed([&](int u) { mc::write_molecule(z, u); });
  EXPECT_NE(out.find("Type of Molecular description: Z-MATRIX\n"), std::string::npos);
  EXPECT_NE(out.find("   Orientation EULER angles (alp,bet,gam): "), std::string::npos);
  EXPECT_NE(out.find("Bond-Angle Torsion-Ang"), std::string::npos);
  EXPECT_EQ(out.find("Geometrical centre"), std::string::npos);
  EXPECT_EQ(out.find("tensor"), std::string::npos);
  EXPECT_NE(out.find("Euler Matrix of molecule ( placed ):"), std::string::npos);

  // Two Cartesian atoms: the centre, with and without the DU atom.
  mc::mol_model_type d;
  mc::init_molecule(d, 2);
  d.MolName = "d";
  d.CoorKind = "C";
  // Atom 1 stays at the origin, so the centre is (0 + 2) / 2 = 1 along x.
  d.I_coor(1, 2) = 2.0f;
  EXPECT_NE(printed([&](int u) { mc::write_molecule(d, u); }).find("( d ):   1.00000   0.00000   0.00000"),
            std::string::npos);
  // As a DU atom, atom 2 no longer counts towards the centre of a free molecule; only atom 1 is
  // left, and x drops to 0.
  d.AtSymb(2) = "DU";
  EXPECT_NE(printed([&](int u) { mc::write_molecule(d, u); }).find("( d ):   0.00000   0.00000   0.00000"),
            std::string::npos);
  // For a molecule in a crystal the DU atom counts again, and the centre returns to 1.
  d.InCrystal = true;
  EXPECT_NE(printed([&](int u) { mc::write_molecule(d, u); }).find("( d ):   1.00000   0.00000   0.00000"),
            std::string::npos);
  mc::mol_model_type x = three_atoms("Q", false);
  EXPECT_NE(printed([&](int u) { mc::write_molecule(x, u); }).find("UNKNOWN \n"), std::string::npos);
  // No atoms: the centre shows the origin.
  mc::mol_model_type e;
  e.CoorKind = "C";
  EXPECT_NE(printed([&](int u) { mc::write_molecule(e, u); }).find("(  ):   0.00000   0.00000   0.00000"),
            std::string::npos);
}

TEST(MoleculeListing, FreeAtomsAndCrystal) {
  mc::molcrys_model_type mx;
  crystlib::crystal_types::set_crystal_cell({5, 6, 7}, {90, 90, 90}, mx.Cell);
  crystlib::crystallographic_symmetry::set_spacegroup("P 1 21/c 1", mx.SpaceGroup);
  mx.NumFree = 1;
  mx.Atm.allocate(1);
  mx.Atm(1).Lab = "Fe1";
  mx.Atm(1).ChemSymb = "Fe";
  mx.Atm(1).X = {0.1f, 0.2f, 0.3f};
  mx.Atm(1).Occ = 0.5f;
  mx.Atm(1).Biso = 1.25f;
  const std::string free = printed([&](int u) { mc::write_free_atoms(mx.Atm, 1, u); });
  EXPECT_EQ(free,
            " \n => Number of Free Atoms:    1\n \n"
            "     Atom      Chem        x/a        y/b        z/c       Occ     Biso\n"
            "    " + std::string(68, '=') + "\n"
            "    Fe1        Fe        0.1000     0.2000     0.3000     0.5000     1.2500\n");
  const std::string all = printed([&](int u) { mc::write_molecular_crystal(mx, u); });
  // rfind with position 0 can match only at the start, so this tests that the listing begins with
  // the heading.
  EXPECT_EQ(all.rfind("\n\n      Molecular Crystal Information  \n", 0), 0u);
  EXPECT_NE(all.find(free), std::string::npos);
  // Atm still holds one atom: the count NumFree, not the size of the array, decides whether the
  // section is printed.
  mx.NumFree = 0;
  const std::string none = printed([&](int u) { mc::write_molecular_crystal(mx, u); });
  EXPECT_EQ(none.find("Free Atoms"), std::string::npos);
  EXPECT_EQ(none.substr(none.size() - 3), "\n \n");  // ends after the space group
}

// ---------------------------------------------------------------- atom lists

TEST(AtomLists, MoleculeToAtomList) {
  mc::mol_model_type f = three_atoms("F", true);
  f.AtSymb(1) = "Fe";
  f.AtZ(1) = 26;
  f.mbiso(2) = 7;
  // A copy taken before the call, compared further down to show that the conversion leaves its
  // input unchanged.
  const mc::mol_model_type in = f;
  atom_set_type A;
  mc::init_err_molec();
  mc::molec_to_atomlist(f, A);
  ASSERT_FALSE(mc::Err_Molec);
  ASSERT_EQ(A.natoms, 3);
  EXPECT_EQ(A.atom(1).Lab, "C1");
  EXPECT_EQ(A.atom(1).ChemSymb, "Fe");
  EXPECT_EQ(A.atom(1).SfacSymb, "Fe");
  EXPECT_EQ(A.atom(1).Z, 26);
  EXPECT_EQ(A.atom(2).X, (vec3f{1.2345f, -0.5f, 2.0f}));
  EXPECT_EQ(A.atom(2).MX(1), 11.0f);
  EXPECT_EQ(A.atom(2).Biso, 1.25f);
  EXPECT_EQ(A.atom(2).MBiso, 7.0f);
  EXPECT_EQ(A.atom(2).Occ, 0.5f);
  // The symbol "DU" is rewritten as "Du". The dummy atom stays in the list, although the centre of
  // a free molecule leaves it out.
  EXPECT_EQ(A.atom(3).ChemSymb, "Du");
  EXPECT_EQ(A.atom(3).Mult, 1);
  EXPECT_TRUE(A.atom(3).Active);
  EXPECT_EQ(A.atom(3).ThType, "isotr");
  EXPECT_EQ(A.atom(3).Utype, "none");

  // Cartesian to fractional without a cell.
  mc::mol_model_type c = three_atoms("C", true);
  mc::molec_to_atomlist(c, A, "F");
  EXPECT_EQ(mc::Err_Mess_Molec, "You need the Cell_Type on this routine");
  // A held three atoms from the call before, so this shows that a failure empties the list instead
  // of leaving the old atoms in it.
  EXPECT_EQ(A.natoms, 0);
  // Cartesian to spherical needs no cell; "f" is no kind: coordinates copied.
  mc::init_err_molec();
  // With z = 0 atom 2 lies in the xy plane, so its angle from the z axis, the second spherical
  // coordinate, must be 90 degrees.
  c.I_coor(3, 2) = 0.0f;
  mc::molec_to_atomlist(c, A, " S");
  EXPECT_NEAR(A.atom(2).X(2), 90.0f, 1e-4f);
  mc::molec_to_atomlist(c, A, "f");
  EXPECT_EQ(A.atom(2).X, (vec3f{1.2345f, -0.5f, 0}));
  EXPECT_EQ(f.I_coor, in.I_coor);
  EXPECT_EQ(f.CoorKind, "F");
  // A failing conversion gives an empty list, an earlier error notwithstanding.
  mc::set_err_molec("an earlier failure");
  mc::molec_to_atomlist(c, A, "S");
  EXPECT_EQ(A.natoms, 3);
  EXPECT_EQ(mc::Err_Mess_Molec, "an earlier failure");
  mc::init_err_molec();
  // A cell is now passed, so the failure comes from the missing crystal placement and not from the
  // missing cell.
  c.InCrystal = false;
  crystlib::crystal_types::Cell_Type cell;
  crystlib::crystal_types::set_crystal_cell({10, 10, 10}, {90, 90, 90}, cell);
  mc::molec_to_atomlist(c, A, "F", cell);
  EXPECT_EQ(mc::Err_Mess_Molec, "Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
  EXPECT_EQ(A.natoms, 0);
}

// The list holds the free atoms first, then the placed molecules in order: atoms 1-2 are free, 3-5
// come from Mol(1), 6-8 from Mol(3) and 9-12 from Mol(4).
TEST(AtomLists, CrystalToAtomList) {
  mc::molcrys_model_type mx;
  crystlib::crystal_types::set_crystal_cell({10, 10, 10}, {90, 90, 90}, mx.Cell);
  mx.NumFree = 2;
  mx.Atm.allocate(2);
  mx.Atm(1).Lab = "Na1";
  mx.Atm(2).Lab = "Cl1";
  mx.NumMol = 4;
  mx.Mol.allocate(4);
  mx.Mol(1) = three_atoms("F", true);
  mx.Mol(2) = three_atoms("F", false);  // not placed: skipped
  mx.Mol(3) = three_atoms("C", true);
  mc::init_molecule(mx.Mol(4), 4);  // four placed atoms at the origin
  mx.Mol(4).InCrystal = true;
  mx.Mol(4).CoorKind = "F";
  atom_set_type A;
  mc::init_err_molec();
  mc::molcrys_to_atomlist(mx, A);
  ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  ASSERT_EQ(A.natoms, 2 + 3 + 3 + 4);
  EXPECT_EQ(A.atom(2).Lab, "Cl1");
  EXPECT_EQ(A.atom(3).Lab, "C1");
  EXPECT_EQ(A.atom(6).Lab, "C1");
  // The Cartesian molecule is placed: atom 2 at centre + x / 10 (Euler matrix applied).
  EXPECT_NEAR(A.atom(7).X(1), 0.25f + 0.12345f, 1e-6f);

  // A failing molecule stops the list there: no phantom atoms after it.
  mc::mol_model_type bad;
  mc::init_molecule(bad, 4);
  bad.CoorKind = "Z";
  bad.InCrystal = true;  // atom 4 has no references: no Cartesian form
  mx.Mol(3) = bad;
  mc::molcrys_to_atomlist(mx, A);
  EXPECT_EQ(mc::Err_Mess_Molec, "Error in Zmatrix_to_Fractional: Intermediate procedure fail (I)!");
  // Two free atoms and the three of Mol(1). Mol(4) converts by itself, but it comes after the
  // failing molecule and is not reached.
  EXPECT_EQ(A.natoms, 2 + 3);
}

// ---------------------------------------------------------------- formulas

std::map<std::string, float> reference_weights() {
  // Each data line holds a formula and its weight; blank lines and lines starting with # are
  // skipped. A missing file gives an empty map, which the size check in FormulasAndWeights
  // catches.
  std::ifstream f(std::filesystem::path(TEST_DATA_DIR) / "molecule_formula_weights.txt");
  std::map<std::string, float> w;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string name;
    float v;
    s >> name >> v;
    w[name] = v;
  }
  return w;
}

mc::mol_model_type of_symbols(const std::vector<std::string>& symbols) {
  mc::mol_model_type m;
  mc::init_molecule(m, static_cast<int>(symbols.size()));
  for (int i = 1; i <= m.NumAtoms; ++i) m.AtSymb(i) = symbols[static_cast<std::size_t>(i - 1)];
  return m;
}

TEST(EmpiricalFormula, FormulasAndWeights) {
  const auto ref = reference_weights();
  ASSERT_EQ(ref.size(), 5u);
  struct Case {
    std::vector<std::string> symbols;
    std::string formula;
  };
  std::vector<std::string> glucose;
  // Each round adds two hydrogens (one in lower case), one carbon and one oxygen, so six rounds
  // give H12C6O6.
  for (int i = 0; i < 6; ++i) glucose.insert(glucose.end(), {"H", "h", "C", "O"});
  // The elements do not come out in order of first appearance: H, D, C gives H4C1D2, with D behind
  // C. Letter case, charges and DU atoms do not affect the counts.
  const std::vector<Case> cases = {
      {glucose, "H12C6O6"},
      {{"Cl", "fe", "CL"}, "Cl2Fe1"},
      {{"H", "D", "C", "H", "D", "H", "H"}, "H4C1D2"},
      {{"C", "C", "ZE", "C", "C", "Ze", "C", "C", "DU"}, "C6Ze2"},
      {{"O2-", "Fe3+"}, "O1Fe1"},
  };
  for (const Case& c : cases) {
    std::string formula;
    // Starts at an impossible value, so a weight that was never written cannot match the
    // reference.
    float weight = -1;
    mc::empiric_formula_molec(of_symbols(c.symbols), formula, &weight);
    EXPECT_EQ(formula, c.formula);
    // Formulas without an entry in the reference file are checked by their text only.
    if (ref.count(c.formula)) {
      EXPECT_NEAR(weight, ref.at(c.formula), 2e-4f * ref.at(c.formula)) << c.formula;
    }
  }
  // Cut to the formula's length.
  std::vector<std::string> s;
  for (int i = 0; i < 12; ++i) s.push_back("H");
  for (int i = 0; i < 6; ++i) s.insert(s.end(), {"C", "O"});
  s.insert(s.end(), {"N", "N", "S"});
  std::string formula;
  float weight = 0;
  // The full text "H12C6N2O6S1" has 11 characters, so a length of 10 drops the last "1". The
  // weight still covers every atom.
  mc::empiric_formula_molec(of_symbols(s), formula, &weight, 10);
  EXPECT_EQ(formula, "H12C6N2O6S");
  EXPECT_NEAR(weight, ref.at("H12C6N2O6S1"), 2e-4f * weight);
  // Nothing to count.
  mc::empiric_formula_molec(of_symbols({"Xx", "DU"}), formula, &weight);
  EXPECT_EQ(formula, "");
  EXPECT_EQ(weight, 0.0f);
  mc::empiric_formula_molec(mc::mol_model_type{}, formula, &weight);
  EXPECT_EQ(formula, "");
}

TEST(EmpiricalFormula, AtomListsAndCrystals) {
  atom_set_type A;
  crystlib::atom_module::allocate_atom_list(3, A);
  A.atom(1).ChemSymb = "Fe";
  A.atom(2).ChemSymb = "Cl";
  A.atom(3).ChemSymb = " C";  // a leading blank is no element here
  std::string formula;
  mc::empiric_formula_fatom(A, formula);
  EXPECT_EQ(formula, "Cl1Fe1");

  mc::molcrys_model_type mx;
  mx.NumFree = 1;
  mx.Atm.allocate(1);
  mx.Atm(1).ChemSymb = "Cl";
  mx.NumMol = 1;
  mx.Mol.allocate(1);
  // Unlike the molecule formula above, which counts "O2-" as oxygen, the crystal formula drops it.
  // What remains is Cl from the free atom, and Fe and cl from the molecule: Cl2Fe1.
  mx.Mol(1) = of_symbols({"O2-", "Fe", "cl"});  // "O2" as it stands is no element
  mc::empiric_formula_molcrys(mx, formula);
  EXPECT_EQ(formula, "Cl2Fe1");
  mc::empiric_formula_molcrys(mc::molcrys_model_type{}, formula);
  EXPECT_EQ(formula, "");

  // The element table that other code holds stays; an absent one stays absent.
  namespace sct = crystlib::scattering_chemical_tables;
  // Chem_Info is shared state. A table loaded before the call must still be there afterwards,
  // while one that was not loaded must not be left behind.
  sct::set_chem_info();
  mc::empiric_formula_fatom(A, formula);
  EXPECT_TRUE(sct::Chem_Info.allocated());
  sct::remove_chem_info();
  mc::empiric_formula_fatom(A, formula);
  EXPECT_FALSE(sct::Chem_Info.allocated());
}

// ---------------------------------------------------------------- Z-matrices and Open Babel

struct ob_molecule {
  std::string name;
  mc::mol_model_type z;
  // Cartesian positions counted from 0: the position of atom i is xyz[i - 1].
  std::vector<vec3f> xyz;
};

// Reads blocks made of a header line (a word, the name, the atom count) and one line per atom.
// Blank lines and # lines are skipped between blocks only; within a block each line is taken as an
// atom.
std::vector<ob_molecule> openbabel_reference() {
  std::ifstream f(std::filesystem::path(TEST_DATA_DIR) / "molecule_zmatrix_openbabel.txt");
  std::vector<ob_molecule> out;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string word;
    int n = 0;
    // The first word of the header is read and then overwritten by the name.
    s >> word >> word >> n;
    ob_molecule m;
    m.name = word;
    mc::init_molecule(m.z, n);
    m.z.CoorKind = "Z";
    for (int i = 1; i <= n; ++i) {
      std::getline(f, line);
      std::istringstream a(line);
      vec3f x;
      // Fields are read by position: symbol, three pairs of reference and value, then x, y, z. The
      // first atoms therefore need placeholders for the references they lack.
      a >> m.z.AtSymb(i) >> m.z.Conn(1, i) >> m.z.I_coor(1, i) >> m.z.Conn(2, i) >> m.z.I_coor(2, i) >>
          m.z.Conn(3, i) >> m.z.I_coor(3, i) >> x(1) >> x(2) >> x(3);
      m.xyz.push_back(x);
    }
    out.push_back(m);
  }
  return out;
}

TEST(ZmatrixOpenBabel, DistancesAnglesAndHandedness) {
  const auto ref = openbabel_reference();
  ASSERT_EQ(ref.size(), 2u);
  for (const ob_molecule& r : ref) {
    mc::mol_model_type c;
    mc::init_err_molec();
    // A working copy, so that r.z remains the reference for the values read back at the end.
    mc::mol_model_type z = r.z;
    mc::zmatrix_to_cartesian(z, &c);
    ASSERT_FALSE(mc::Err_Molec) << r.name << ": " << mc::Err_Mess_Molec;
    auto x = [&](int i) { return vec3f{c.I_coor(1, i), c.I_coor(2, i), c.I_coor(3, i)}; };
    auto y = [&](int i) { return r.xyz[static_cast<std::size_t>(i - 1)]; };
    const int n = c.NumAtoms;
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j) {
        // Distances do not depend on where the molecule sits or how it is turned, so the two
        // frames need not agree. They are also equal for mirror images, which is why the signed
        // volumes are compared as well.
        const vec3f a = x(i) - x(j), b = y(i) - y(j);
        EXPECT_NEAR(std::sqrt(crystlib::dot_product(a, a)), std::sqrt(crystlib::dot_product(b, b)), 2e-5f)
            << r.name << " " << i << "-" << j;
      }
    // Signed volumes on atoms 1, 2, 3 and every other atom: same handedness.
    for (int k = 4; k <= n; ++k)
      EXPECT_NEAR(crystlib::math_3d::determ_v_r(x(2) - x(1), x(3) - x(1), x(k) - x(1)),
                  crystlib::math_3d::determ_v_r(y(2) - y(1), y(3) - y(1), y(k) - y(1)), 5e-5f)
          << r.name << " atom " << k;
    // And the Z-matrix read back from the Cartesian positions.
    c.ConnSet = true;
    mc::mol_model_type back;
    mc::cartesian_to_zmatrix(c, &back);
    ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
    // Atom 1 has no internal coordinates, atom 2 only a distance, atom 3 also an angle, and a
    // torsion exists from atom 4 on.
    for (int i = 2; i <= n; ++i) {
      EXPECT_NEAR(back.I_coor(1, i), r.z.I_coor(1, i), 2e-5f);
      if (i >= 3) {
        EXPECT_NEAR(back.I_coor(2, i), r.z.I_coor(2, i), 2e-3f);
      }
      if (i >= 4) {
        // Torsions repeat every 360 degrees. For 179.995 against -179.995 the plain difference is
        // 359.99, but remainder brings it to -0.01, within the tolerance.
        EXPECT_NEAR(std::remainder(back.I_coor(3, i) - r.z.I_coor(3, i), 360.0f), 0.0f, 2e-2f);
      }
    }
  }
}

}  // namespace
