// Reading MOLE / MOLEX blocks from lines in memory and from a file, and the
// ATOM block of free atoms: defaults, refinement codes, TLS letters, every
// message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "crystlib/otl_molecules.h"
#include "crystlib/units.h"

namespace mc = crystlib::molecular_crystals;
using crystlib::farray;

namespace {

farray<std::string, 1> lines_of(const std::vector<std::string>& v) {
  farray<std::string, 1> a(static_cast<int>(v.size()));
  for (int i = 1; i <= a.size(); ++i) a(i) = v[static_cast<std::size_t>(i - 1)];
  return a;
}

// Reads one block from the lines, starting at line 1; returns the line the
// reader stopped at.
int read_block(const std::vector<std::string>& v, mc::mol_model_type& m, int start = 1) {
  const farray<std::string, 1> a = lines_of(v);
  int n = start;
  mc::read_molecule_in_var(a, n, a.size(), m);
  return n;
}

// A scratch file holding the lines, open on a unit; closed and removed by
// the destructor.
class text_file {
 public:
  explicit text_file(const std::vector<std::string>& v) {
    path_ = std::filesystem::temp_directory_path() /
            ("mol_read_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".txt");
    std::ofstream f(path_);
    for (const std::string& s : v) f << s << '\n';
    f.close();
    unit_ = crystlib::units::free_unit();
    crystlib::units::open_unit(unit_, path_.string(), "old");
  }
  ~text_file() {
    crystlib::units::close_unit(unit_);
    std::filesystem::remove(path_);
  }
  int unit() const { return unit_; }
  std::string next_line() const {
    std::string s;
    return crystlib::units::read_record(unit_, s) == 0 ? s : "<eof>";
  }

 private:
  std::filesystem::path path_;
  int unit_ = 0;
};

TEST(ReadMolecule, MessagesOfTheBlockInMemory) {
  struct Case {
    std::vector<std::string> lines;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"no molecule here", "  ATOM C 0 0 0"}, "Not found Molecule"},
      {{"MOLE 3 water C extra"}, "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found!"},
      {{"  MOLE 0 water C ! no atoms"}, "Error reading the number of atoms in a molecule: MOLE 0 water C"},
      {{"MOLE -3 water C"}, "Error reading the number of atoms in a molecule: MOLE -3 water C"},
      {{"MOLE abc water C"}, "Error reading the number of atoms in a molecule: MOLE abc water C"},
      {{"MOLE 1 water Xyz"}, "Coordinates Type for Molecule Unknown!"},
      {{"MOLE 2 water C", "O1 O 0 0 0"}, "Error reading Molecule information!"},
      {{"MOLEX 1 w C", "0.5 0.5 0.5 0 0 0 E"}, "Error reading the position and angles of the molecule: w"},
      {{"MOLEX 1 w C", "0.5 0.5 x 0 0 0 E ISO"}, "Error reading the position and angles of the molecule: w"},
      {{"MOLEX 1 w C", "0.5 0.5 0.5 0 0 0 E ISO", "1 1 1 0 0"},
       "Error reading the position and angles of the molecule: w"},
      {{"MOLEX 1 w C", "0 0 0 0 0 0 E T", "0 0 0 0 0 0", "1 1 1 0 0"}, "Error reading the tensor T of the molecule: w"},
      {{"MOLEX 1 w C", "0 0 0 0 0 0 E T", "0 0 0 0 0 0", "1 1 1 0 0 0", "1"},
       "Error reading the codes of tensor T of the molecule: w"},
      {{"MOLEX 1 w C", "0 0 0 0 0 0 E XL", "0 0 0 0 0 0", "1 1 1 0 0 0 0"},
       "Error reading the tensor L of the molecule: w"},
      {{"MOLEX 1 w C", "0 0 0 0 0 0 E XL", "0 0 0 0 0 0", "1 1 1 0 0 0", "a"},
       "Error reading the codes of the tensor L of the molecule: w"},
      {{"MOLEX 1 w C", "0 0 0 0 0 0 E XXS", "0 0 0 0 0 0", "1 2 3 4 5 6 7 8"},
       "Error reading the tensor S of the molecule: w"},
      {{"MOLEX 1 w C", "0 0 0 0 0 0 E XXS", "0 0 0 0 0 0", "1 2 3 4 5 6 7 8 9", "1 2 3"},
       "Error reading the code of tensor S of the molecule: w"},
      {{"MOLE 1 w C", "O1 O VARY"}, "Error reading Molecule information (II)!"},
      {{"MOLE 1 w C", "O1 O 1 2 3 4 5 6 7 8 9"}, "Error reading the atoms in the molecule: w"},
      {{"MOLE 1 w C", "O1 O 1 2 3 4 5 6 7 8 9 10 11 12"}, "Error reading the atoms in the molecule: w"},
      {{"MOLE 3 w Z", "C1 C", "C2 C 1.5", "C3 C 1.5 109.5 0.0 1 0 0"},
       "The Z-matrix connectivity is wrong: 1.5 109.5 0.0 1 0 0"},
      {{"MOLE 4 w Z", "C1 C", "C2 C 1.5", "C3 C 1.5 109.5 0 1 2", "C4 C 1.5 109.5 60 4 2 1"},
       "The Z-matrix connectivity is wrong: 1.5 109.5 60 4 2 1"},
      // A negative reference is no atom.
      {{"MOLE 4 w Z", "C1 C", "C2 C 1.5", "C3 C 1.5 109.5 0 1 2", "C4 C 1.5 109.5 60 -1 2 1"},
       "The Z-matrix connectivity is wrong: 1.5 109.5 60 -1 2 1"},
      // A value that is no number: the line quoted (the atom went to the origin).
      {{"MOLE 1 w C", "O1 O 0.2x93 0.5 0.5"}, "Error reading the atoms in the molecule: w: O1 O 0.2x93 0.5 0.5"},
      {{"MOLE 1 w C", "O1 O 0.1 0.5 O.5 0 0 0 0.8 1"},
       "Error reading the atoms in the molecule: w: O1 O 0.1 0.5 O.5 0 0 0 0.8 1"},
      {{"MOLE 1 w C", "O1 O 0 0 0 vary"}, "Error reading the refinement codes of atoms in the molecule: w"},
      {{"MOLE 1 w C", "O1 O 0 0 0 vary", "1 1 1 1"}, "Error reading the refinement codes of atoms in the molecule: w"},
      // The last line of the file cut inside an atom's coordinates (its z
      // went to 0).
      {{"MOLE 2 w F", "O1 O 0.1 0.2 0.3", "O2 O 0.34362 0.33341"},
       "Error reading the atoms in the molecule: w: the file ends inside this atom line: O2 O 0.34362 0.33341"},
      {{"MOLE 1 w C", "O1 O"}, "Error reading the atoms in the molecule: w: the file ends inside this atom line: O1 O"},
  };
  for (const Case& c : cases) {
    mc::mol_model_type m;
    mc::set_err_molec("stale");
    read_block(c.lines, m);
    EXPECT_TRUE(mc::Err_Molec) << c.message;
    EXPECT_EQ(mc::Err_Mess_Molec, c.message);
  }
  // Fewer coordinates are an atom's own where more lines follow, and in a
  // Z-matrix's first atoms.
  for (const std::vector<std::string>& lines : {std::vector<std::string>{"MOLE 1 w C", "O1 O 0.1 0.2", "! end"},
                                                std::vector<std::string>{"MOLE 2 w Z", "C1 C", "C2 C 1.5"}}) {
    mc::mol_model_type m;
    read_block(lines, m);
    EXPECT_FALSE(mc::Err_Molec) << lines[1] << ": " << mc::Err_Mess_Molec;
  }
}

TEST(ReadMolecule, LinePositionAfterTheCall) {
  mc::mol_model_type m;
  // Lines run out in the middle of the atoms: n_ini = n_end + 1.
  EXPECT_EQ(read_block({"x", "MOLE 3 w C", "A A 0 0 0", "B B 1 0 0"}, m), 5);
  EXPECT_EQ(mc::Err_Mess_Molec, "Error reading Molecule information!");
  EXPECT_EQ(m.NumAtoms, 0);  // refused before anything is sized for it
  // A failure is reported at its line.
  EXPECT_EQ(read_block({"MOLE 2 w C", "A A 0 0 0", "B B 1 2 3 4 5 6 7 8 9", "C C"}, m), 3);
  // No header at all.
  EXPECT_EQ(read_block({"a", "b"}, m), 3);

  // Two blocks in sequence: the second call starts on the last line of the
  // first block.
  const farray<std::string, 1> a = lines_of({"title", "MOLE 2 first C", "A A 0 0 0", "B B 1 0 0 vary", "0.1 0 0",
                                             "! comment", "molecule 1 second f", "C C 0.5 0.5 0.5"});
  int n = 1;
  mc::read_molecule_in_var(a, n, a.size(), m);
  EXPECT_FALSE(mc::Err_Molec);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(m.MolName, "first");
  mc::read_molecule_in_var(a, n, a.size(), m);
  EXPECT_FALSE(mc::Err_Molec);
  EXPECT_EQ(n, 8);
  EXPECT_EQ(m.MolName, "second");
  EXPECT_EQ(m.CoorKind, "F");
  EXPECT_FALSE(m.InCrystal);  // MOLECULE is a plain MOLE header
  // n_end bounds the search: the second block is out of reach.
  n = 5;
  mc::read_molecule_in_var(a, n, 6, m);
  EXPECT_EQ(mc::Err_Mess_Molec, "Not found Molecule");
  EXPECT_EQ(n, 7);
}

TEST(ReadMolecule, AtomLinesDefaultsAndCodes) {
  mc::mol_model_type m;
  read_block({"mole 6 AVeryLongMoleculeNameOf25 cartesian",
              "Label8ch Symb5 ",                       // label and symbol only
              "O2 O 1.0 2.0 3.0 word 4 5 6",           // a word ends the numbers
              "! a comment line between atoms",
              "",                                      // a blank line is an atom
              "H1 H 0.1 0.2 0.3 0 0 0 1.25 0.5 VARY",  // eight numbers and codes
              "  1 0 0 2 3 ! five codes",
              "H2 H 0.1 0.2 0.3 Vary",
              "0.5 0.25 -1"},
             m);
  // Five atom lines were given for six atoms: the reader ran out of lines.
  EXPECT_EQ(mc::Err_Mess_Molec, "Error reading Molecule information!");

  read_block({"mole 5 AVeryLongMoleculeNameOf25 cartesian", "Label8ch Symb5 ", "O2 O 1.0 2.0 3.0 word 4 5 6",
              "! a comment line between atoms", "", "H1 H 0.1 0.2 0.3 0 0 0 1.25 0.5 VARY", "  1 0 0 2 3 ! five codes",
              "H2 H 0.1 0.2 0.3 Vary", "0.5 0.25 -1"},
             m);
  ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  EXPECT_EQ(m.MolName, "AVeryLongMoleculeNam");  // 20 characters
  EXPECT_EQ(m.CoorKind, "C");
  EXPECT_EQ(m.NumAtoms, 5);
  EXPECT_EQ(m.AtName(1), "Label8");
  EXPECT_EQ(m.AtSymb(1), "Symb");
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(m.I_coor(k, 1), 0.0f);
    EXPECT_EQ(m.Conn(k, 1), 0);
  }
  EXPECT_EQ(m.biso(1), 0.5f);
  EXPECT_EQ(m.occ(1), 1.0f);
  EXPECT_EQ(m.I_coor(3, 2), 3.0f);
  EXPECT_EQ(m.Conn(1, 2), 0);
  EXPECT_EQ(m.biso(2), 0.5f);
  EXPECT_EQ(m.AtName(3), "");  // the blank line
  EXPECT_EQ(m.AtSymb(3), "");
  EXPECT_EQ(m.biso(4), 1.25f);
  EXPECT_EQ(m.occ(4), 0.5f);
  EXPECT_EQ(m.mI_Coor(1, 4), 1.0f);
  EXPECT_EQ(m.mbiso(4), 2.0f);
  EXPECT_EQ(m.mocc(4), 3.0f);
  EXPECT_EQ(m.mI_Coor(3, 5), -1.0f);
  EXPECT_EQ(m.mbiso(5), 0.0f);  // three codes only
  EXPECT_EQ(m.mI_Coor(1, 2), 0.0f);
  // Cartesian atoms 3 to 5 have no references: the connectivity is not usable.
  EXPECT_FALSE(m.ConnSet);
  EXPECT_FALSE(m.InCrystal);
  EXPECT_FALSE(m.EulerSet);
  EXPECT_EQ(m.OrientKind, "");
  EXPECT_EQ(m.TLSKind, "");
}

TEST(ReadMolecule, ConnectivityFlagAndZMatrixReferences) {
  mc::mol_model_type m;
  read_block({"MOLE 2 d C", "A A 0 0 0", "B B 1 0 0"}, m);
  EXPECT_TRUE(m.ConnSet);  // one or two atoms need no references
  read_block({"MOLE 3 t C", "A A 0 0 0", "B B 1 0 0 1", "C C 0 1 0 2 1"}, m);
  EXPECT_TRUE(m.ConnSet);
  read_block({"MOLE 3 t C", "A A 0 0 0", "B B 1 0 0 1", "C C 0 1 0 1 0"}, m);
  EXPECT_FALSE(mc::Err_Molec);
  EXPECT_FALSE(m.ConnSet);
  read_block({"MOLE 2 t S", "A A 0 0 0 -1", "B B 1 0 0"}, m);
  EXPECT_FALSE(m.ConnSet);  // a negative reference

  read_block({"MOLE 4 z z", "C1 C", "C2 C 1.54", "C3 C 1.54 109.47 0 2.9 1", "C4 C 1.54 109.47 -60 3 2 1 2.0 1.0"},
             m);
  ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  EXPECT_EQ(m.CoorKind, "Z");
  EXPECT_TRUE(m.ConnSet);
  EXPECT_EQ(m.Conn(1, 2), 1);  // atom 2 without references is bonded to atom 1
  EXPECT_EQ(m.Conn(1, 3), 2);  // the integer part
  EXPECT_EQ(m.Conn(2, 3), 1);
  EXPECT_EQ(m.Conn(3, 4), 1);
  EXPECT_EQ(m.I_coor(3, 4), -60.0f);
}

// A reference is the integer part of its word; a word whose value lies
// further from that part (an exponent) names no atom: the Z-matrix is refused
// with its line, and other coordinates lose their connectivity.
TEST(ReadMolecule, ReferencesWhoseValueIsNotTheirIntegerPart) {
  struct Case {
    const char* ref;  // first reference of atom 4
    int conn;         // the reference kept, or 0 when refused
  };
  const Case cases[] = {
      {"3", 3},     {"3.0", 3},  {"2.9", 2},   {"3E0", 3},   {"2.99999999", 2},         {"1E3", 0},
      {"3E-1", 0},  {"2.5E1", 0}, {"20E-1", 0}, {"99999999999", 0},     {"7385858466e-451", 0},
  };
  for (const Case& c : cases) {
    const std::string atom4 = std::string("C4 C 1.54 109.47 -60 ") + c.ref + " 2 1";
    mc::mol_model_type m;
    read_block({"MOLE 4 z z", "C1 C", "C2 C 1.54", "C3 C 1.54 109.47 0 2 1", atom4}, m);
    if (c.conn > 0) {
      ASSERT_FALSE(mc::Err_Molec) << c.ref << ": " << mc::Err_Mess_Molec;
      EXPECT_TRUE(m.ConnSet) << c.ref;
      EXPECT_EQ(m.Conn(1, 4), c.conn) << c.ref;
    } else {
      EXPECT_TRUE(mc::Err_Molec) << c.ref;
      EXPECT_EQ(mc::Err_Mess_Molec,
                "The Z-matrix connectivity is wrong: 1.54 109.47 -60 " + std::string(c.ref) + " 2 1");
    }
    // The same references under Cartesian coordinates: read, with the
    // connectivity set only when every reference names an earlier atom.
    const std::string cart4 = std::string("D D 1 1 0 ") + c.ref + " 2 1";
    read_block({"MOLE 4 c C", "A A 0 0 0", "B B 1 0 0 1", "C C 0 1 0 2 1", cart4}, m);
    ASSERT_FALSE(mc::Err_Molec) << c.ref << ": " << mc::Err_Mess_Molec;
    EXPECT_EQ(m.ConnSet, c.conn > 0) << c.ref;
  }
}

TEST(ReadMolecule, PlacementAndTensors) {
  mc::mol_model_type m;
  read_block({"Molex 1 placed F", "0.25 0.5 0.75 10 20 30 xyz TLS", "1 0 0 0 1 0", "1 2 3 4 5 6", "0 0 0 1 1 1",
              "7 8 9 10 11 12", "1 1 1 0 0 0", "1 2 3 4 5 6 7 8 9", "9 8 7 6 5 4 3 2 1", "C1 C 0.1 0.2 0.3"},
             m);
  ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  EXPECT_TRUE(m.InCrystal);
  EXPECT_TRUE(m.EulerSet);
  EXPECT_EQ(m.OrientKind, "P");  // any letter but E
  EXPECT_EQ(m.TLSKind, "TLS");
  EXPECT_EQ(m.Centre, (crystlib::vec3f{0.25f, 0.5f, 0.75f}));
  EXPECT_EQ(m.Angles, (crystlib::vec3f{10, 20, 30}));
  EXPECT_EQ(m.mCentre, (crystlib::vec3f{1, 0, 0}));
  EXPECT_EQ(m.mAngles, (crystlib::vec3f{0, 1, 0}));
  EXPECT_EQ(m.TTensor(6), 6.0f);
  EXPECT_EQ(m.mTTensor(4), 1.0f);
  EXPECT_EQ(m.LTensor(1), 7.0f);
  EXPECT_EQ(m.STensor(1, 2), 2.0f);  // row by row
  EXPECT_EQ(m.STensor(2, 1), 4.0f);
  EXPECT_EQ(m.mSTensor(3, 3), 1.0f);
  crystlib::mat3f e;
  mc::set_euler_matrix("P", 10, 20, 30, e);
  EXPECT_EQ(m.EulerMat, e);
  EXPECT_EQ(m.I_coor(2, 1), 0.2f);

  // Each TLS letter counts in its own position only.
  struct Case {
    std::string word;
    std::vector<std::string> tensor_lines;
    bool t, l, s;
  };
  const std::vector<Case> cases = {
      {"T", {"1 1 1 0 0 0", "0 0 0 0 0 0"}, true, false, false},
      {"nl", {"2 2 2 0 0 0", "0 0 0 0 0 0"}, false, true, false},
      {"TxS", {"1 1 1 0 0 0", "0 0 0 0 0 0", "1 0 0 0 1 0 0 0 1", "0 0 0 0 0 0 0 0 0"}, true, false, true},
      {"ISO", {}, false, false, false},
      {"STL", {}, false, false, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = {"MOLEX 1 p C", "0 0 0 0 0 0 E " + c.word, "0 0 0 0 0 0"};
    lines.insert(lines.end(), c.tensor_lines.begin(), c.tensor_lines.end());
    lines.push_back("C1 C 0 0 0");
    read_block(lines, m);
    ASSERT_FALSE(mc::Err_Molec) << c.word << ": " << mc::Err_Mess_Molec;
    EXPECT_EQ(m.OrientKind, "E");
    EXPECT_EQ(m.AtName(1), "C1") << c.word;
    EXPECT_EQ(m.TTensor(1) != 0.0f, c.t) << c.word;
    EXPECT_EQ(m.LTensor(1) != 0.0f, c.l) << c.word;
    EXPECT_EQ(m.STensor(1, 1) != 0.0f, c.s) << c.word;
  }
}

TEST(ReadMolecule, FromAFile) {
  text_file f({"title line", "MOLE 2 first C", "A A 0 0 0", "B B 1 0 0", "XYZ_FRAME 1 2 3", "MOLEX 1 second C",
               "0 0 0 0 0 0 P ISO", "0 0 0 0 0 0", "C C 0 0 0", "after"});
  mc::mol_model_type m;
  mc::read_molecule_in_file(f.unit(), m);
  ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  EXPECT_EQ(m.MolName, "first");
  EXPECT_EQ(f.next_line(), "XYZ_FRAME 1 2 3");  // the input stands after the block
  mc::read_molecule_in_file(f.unit(), m);
  ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  EXPECT_EQ(m.MolName, "second");
  EXPECT_TRUE(m.InCrystal);
  mc::read_molecule_in_file(f.unit(), m);
  EXPECT_EQ(mc::Err_Mess_Molec, "Molecule not found in file!");

  text_file g({"MOLE 2 bad"});
  mc::read_molecule_in_file(g.unit(), m);
  EXPECT_EQ(mc::Err_Mess_Molec,
            "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file!");
}

// ---------------------------------------------------------------- free atoms

// Tabs between the words of a block stand for blanks, in memory and in a
// file: the header, the placement and its tensor, the atoms and their codes
// read as the block written with blanks (a tab hid the header: "not found").
TEST(ReadMolecule, TabsBetweenWordsReadAsBlanks) {
  const std::vector<std::string> plain = {"MOLEX 2 water C", "0.25 0.5 0.75 10 20 30 E T", "1 0 0 0 1 0",
                                          "1 2 3 4 5 6", "0 0 0 1 1 1", "O1 O 0.1 0.2 0.3 0 0 0 1.5 0.9 VARY",
                                          "1 1 1 0 0", "H1 H -0.5 0.25 1.25"};
  auto with_tabs = [](const std::vector<std::string>& v, const std::string& before) {
    std::vector<std::string> out;
    for (std::string l : v) {
      for (char& c : l)
        if (c == ' ') c = '\t';
      out.push_back(before + l);
    }
    return out;
  };
  auto same = [](const mc::mol_model_type& a, const mc::mol_model_type& b) {
    EXPECT_EQ(a.NumAtoms, b.NumAtoms);
    EXPECT_EQ(a.MolName, b.MolName);
    EXPECT_EQ(a.CoorKind, b.CoorKind);
    EXPECT_EQ(a.Centre, b.Centre);
    EXPECT_EQ(a.Angles, b.Angles);
    EXPECT_EQ(a.TLSKind, b.TLSKind);
    EXPECT_EQ(a.TTensor, b.TTensor);
    EXPECT_EQ(a.mTTensor, b.mTTensor);
    for (int i = 1; i <= std::min(a.NumAtoms, b.NumAtoms); ++i) {
      EXPECT_EQ(a.AtName(i), b.AtName(i));
      EXPECT_EQ(a.AtSymb(i), b.AtSymb(i));
      for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(a.I_coor(k, i), b.I_coor(k, i));
        EXPECT_EQ(a.mI_Coor(k, i), b.mI_Coor(k, i));
      }
      EXPECT_EQ(a.biso(i), b.biso(i));
      EXPECT_EQ(a.occ(i), b.occ(i));
    }
  };
  mc::mol_model_type expected;
  read_block(plain, expected);
  ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  ASSERT_EQ(expected.NumAtoms, 2);
  ASSERT_EQ(expected.mI_Coor(1, 1), 1.0f);
  for (const std::string before : {"", "\t", " \t "}) {
    SCOPED_TRACE("before the words: [" + before + "]");
    const std::vector<std::string> tabs = with_tabs(plain, before);
    mc::mol_model_type in_memory, in_file;
    read_block(tabs, in_memory);
    EXPECT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
    same(in_memory, expected);
    text_file f(tabs);
    mc::read_molecule_in_file(f.unit(), in_file);
    EXPECT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
    same(in_file, expected);
  }
}

TEST(ReadFreeAtoms, BlockDefaultsAndCodes) {
  text_file f({"anything before", "  atoms 6", "Label8ch Fe2+ 0.1 0.2", "O1 O 0.1 0.2 0.3", "O2 O 0.1 0.2 0.3 1.5",
               "O3 O 0.1 0.2 0.3 1.5 0.5 vary", "! a comment", "1 0 0 2 3", "O4 O 0.5 0.5 0.5 VARY 7 7",
               "0.5 0.5 0.5", "O5 O 0.5 0.5 0.5 1 1 9 9"});
  farray<crystlib::atom_module::atom_type, 1> atm(8);
  atm(1).MBiso = 4.0f;  // fields not read keep their values
  int n = -1;
  mc::read_free_atoms(f.unit(), atm, n);
  ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  EXPECT_EQ(n, 6);
  EXPECT_EQ(atm(1).Lab, "Label8");
  EXPECT_EQ(atm(1).ChemSymb, "Fe");
  EXPECT_EQ(atm(1).X, (crystlib::vec3f{}));  // two numbers only: dropped
  EXPECT_EQ(atm(1).Biso, 0.0f);
  EXPECT_EQ(atm(1).Occ, 1.0f);
  EXPECT_EQ(atm(1).MBiso, 4.0f);
  EXPECT_EQ(atm(2).X(3), 0.3f);
  EXPECT_EQ(atm(2).Occ, 1.0f);
  EXPECT_EQ(atm(3).Biso, 1.5f);
  EXPECT_EQ(atm(3).Occ, 1.0f);
  EXPECT_EQ(atm(4).Occ, 0.5f);
  EXPECT_EQ(atm(4).MX, (crystlib::vec3f{1, 0, 0}));
  EXPECT_EQ(atm(4).MBiso, 2.0f);
  EXPECT_EQ(atm(4).MOcc, 3.0f);
  EXPECT_EQ(atm(5).Biso, 0.0f);  // VARY ends the numbers
  EXPECT_EQ(atm(5).MX(2), 0.5f);
  EXPECT_EQ(atm(6).Occ, 1.0f);  // more than five numbers: the first five
  EXPECT_EQ(atm(6).Biso, 1.0f);
}

TEST(ReadFreeAtoms, Messages) {
  farray<crystlib::atom_module::atom_type, 1> atm(3);
  int n = 0;
  struct Case {
    std::vector<std::string> lines;
    std::string message;
    int n;
  };
  const std::vector<Case> cases = {
      {{"nothing", "here"}, "Atoms Information not found in file!", 0},
      {{"ATOM"}, "Number of Free atoms not found in file!", 0},
      {{"ATOM 2 3"}, "Number of Free atoms not found in file!", 0},
      {{"ATOM 3", "A A 0 0 0", "B B 0 0 0"}, "Free atoms Information was incomplete", 3},
      {{"ATOM 1", "A A 0 0 0 VARY", "! only comments"}, "Error reading the refinement codes of free atoms", 1},
      {{"ATOM 1", "A A 0 0 0 VARY", "1 1 1 1"}, "Error reading the refinement codes of free atoms", 1},
      {{"ATOM 4"}, "Number of Free atoms larger than the atom array: 4", 4},
      {{"ATOM -5", "A A 0 0 0"}, "The number of free atoms is negative: -5", 0},
      // A count whose value is not its integer part.
      {{"ATOM 1E3", "A A 0 0 0"}, "The number of free atoms must be written as an integer: 1E3", 0},
      {{"ATOM 2.5", "A A 0 0 0", "B B 0 0 0"}, "The number of free atoms must be written as an integer: 2.5", 0},
      {{"ATOM 7385858466e-451"}, "The number of free atoms must be written as an integer: 7385858466e-451", 0},
      {{"ATOM 99999999999"}, "The number of free atoms must be written as an integer: 99999999999", 0},
      {{"ATOM 20E-1", "A A 0 0 0", "B B 0 0 0"}, "The number of free atoms must be written as an integer: 20E-1", 0},
  };
  for (const Case& c : cases) {
    text_file f(c.lines);
    mc::read_free_atoms(f.unit(), atm, n);
    EXPECT_TRUE(mc::Err_Molec);
    EXPECT_EQ(mc::Err_Mess_Molec, c.message);
    EXPECT_EQ(n, c.n);
  }
  // A count of 0 reads nothing and is no error.
  text_file f({"ATOM 0", "A A 0 0 0"});
  mc::read_free_atoms(f.unit(), atm, n);
  EXPECT_FALSE(mc::Err_Molec);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(f.next_line(), "A A 0 0 0");
  // A count written with a zero decimal or a zero exponent is that count.
  for (const char* count : {"ATOM 2.0", "ATOM 2E0", "ATOM 2.E0"}) {
    text_file g({count, "A A 0 0 0", "B B 0 0 0", "C C 0 0 0"});
    mc::read_free_atoms(g.unit(), atm, n);
    EXPECT_FALSE(mc::Err_Molec) << count << ": " << mc::Err_Mess_Molec;
    EXPECT_EQ(n, 2) << count;
    EXPECT_EQ(g.next_line(), "C C 0 0 0") << count;
  }
}

}  // namespace

namespace {

// A header whose atom count far exceeds the lines after it is refused before
// a molecule is sized for it, from memory and from a file alike.
TEST(ReadMolecule, AtomCountBoundByTheLinesThatFollow) {
  const std::vector<std::string> block{"MOLE 20000000 m C", "C1 C 0 0 0", "C2 C 1 0 0"};
  mc::mol_model_type m;
  EXPECT_EQ(read_block(block, m), 4);
  EXPECT_TRUE(mc::Err_Molec);
  EXPECT_EQ(mc::Err_Mess_Molec, "Error reading Molecule information!");
  EXPECT_EQ(m.NumAtoms, 0);

  text_file f(block);
  mc::read_molecule_in_file(f.unit(), m);
  EXPECT_TRUE(mc::Err_Molec);
  EXPECT_EQ(m.NumAtoms, 0);
  // A count the lines can hold is still read.
  text_file g({"MOLE 2 m C", "C1 C 0 0 0", "C2 C 1 0 0"});
  mc::read_molecule_in_file(g.unit(), m);
  EXPECT_FALSE(mc::Err_Molec);
  EXPECT_EQ(m.NumAtoms, 2);
}

}  // namespace
