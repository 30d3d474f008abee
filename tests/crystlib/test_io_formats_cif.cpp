// CIF readers and writers: item readers on small texts, the atom-site loops,
// whole files against gemmi's reading of the same fixtures
// (scripts/gen_cif_reference.py), and the skeleton writers against golden
// files that gemmi parses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_io_formats.h"

using namespace crystlib;
using namespace crystlib::io_formats;
using crystal_types::Cell_Type;
using crystal_types::vec6f;
using crystallographic_symmetry::group_symmetry_type;

namespace {

// getline drops the newline and adds no empty element for a final one, so "a\n" gives one line. A
// carriage return before the newline stays in the line, which is how the cases written with \r
// reach the readers. Empty text gives an empty vector.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

// Binary mode keeps line endings as stored, which the byte-for-byte comparison of the writers'
// output with the golden files depends on. A file that cannot be opened gives an empty string, not
// an exception.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string data_path(const std::string& name) { return std::string(TEST_DATA_DIR) + "/" + name; }

int last_line(const std::vector<std::string>& l) { return static_cast<int>(l.size()); }

// The symbol starts as "junk", so an expected "" proves that read_cif_hm cleared its output when
// it found no symbol, rather than leaving the caller's value alone.
std::string hm_of(const std::string& text) {
  const auto l = split_lines(text);
  int n = 1;
  std::string s = "junk";
  read_cif_hm(l, n, last_line(l), s);
  return s;
}

}  // namespace

// ---------------------------------------------------------------- messages

TEST(CifMessages, TableVerbatim) {
  // The texts are spelled out as literals because callers see them unchanged in err_mess_form.
  // Several later tests compare whole messages, and one uses Mess_Cif_Bad_Group as a prefix that
  // details may follow.
  EXPECT_EQ(Mess_Cif_Atoms, " Error reading atoms");
  EXPECT_EQ(Mess_Cif_Phases, " => Too many phases in this file");
  EXPECT_EQ(Mess_Cif_No_Symmetry, " => No Space Group/No Symmetry information in this file");
  EXPECT_EQ(Mess_Cif_Too_Many_Ops, " => Too many symmetry operators in this file");
  EXPECT_EQ(Mess_Cif_Bad_Group, " => The space group of this file cannot be built:");
}

// ---------------------------------------------------------------- cell, Z, wavelength

TEST(CifItems, CellValuesAndDeviations) {
  // Elements 1 to 3 are the lengths a, b, c and elements 4 to 6 the angles. A case that gives {}
  // for sd expects six zeros.
  struct Case {
    const char* text;
    vec6f cell, sd;
  };
  // A deviation in brackets counts in units of the last digit written: 5.4321(3) means 0.0003,
  // 7.25(12) means 0.12 and 93.25(10) means 0.10. A value without brackets has deviation 0. A
  // missing or unknown length falls back to 1 and an angle to 90.
  const Case cases[] = {
      {"_cell_length_a 5.4321(3)\n_cell_length_b 6\n_cell_length_c 7.25(12)\n_cell_angle_alpha 91.5(2)\n"
       "_cell_angle_beta 92\n_cell_angle_gamma 93.25(10)\n",
       {5.4321f, 6.0f, 7.25f, 91.5f, 92.0f, 93.25f}, {0.0003f, 0.0f, 0.12f, 0.2f, 0.0f, 0.10f}},
      // Missing value, lengths only, capitals, a value on the next line, a comment.
      {"_cell_length_a ?\n_CELL_LENGTH_B 3.1\n_cell_length_c\n 4.0\n", {1, 3.1f, 1, 90, 90, 90}, {}},
      {"_cell_length_a 4.2 # from the powder pattern\n", {4.2f, 1, 1, 90, 90, 90}, {}},
      {"_cell_length_a\t4.5(1)\r\n_cell_angle_gamma\t120\n", {4.5f, 1, 1, 90, 90, 120}, {0.1f, 0, 0, 0, 0, 0}},
      {"", {1, 1, 1, 90, 90, 90}, {}},
  };
  for (const auto& c : cases) {
    const auto l = split_lines(c.text);
    int n = 1;
    // The deviations start at -1, a value no case expects, so a 0 in the result must have been
    // written by read_cif_cell and not merely left over.
    vec6f cell{}, sd{-1, -1, -1, -1, -1, -1};
    read_cif_cell(l, n, last_line(l), cell, &sd);
    for (int k = 1; k <= 6; ++k) {
      EXPECT_FLOAT_EQ(cell(k), c.cell(k)) << c.text << " k=" << k;
      EXPECT_NEAR(sd(k), c.sd(k), 1e-7) << c.text << " k=" << k;
    }
  }
}

// The same variables are read into twice on purpose: the second text must replace the 4 and the
// 1.54056 of the first, so stale values cannot pass for defaults.
TEST(CifItems, ZAndWavelength) {
  auto l = split_lines("_cell_formula_units_Z 4\n_diffrn_radiation_wavelength 1.54056(2)\n");
  int n = 1, z = -1;
  float lambda = 0;
  read_cif_z(l, n, 2, z);
  EXPECT_EQ(z, 4);
  // The start line is passed by reference and comes back as the line where the item was found, so
  // it is set to 1 again before a new search. Otherwise a reader could begin below the item it
  // looks for.
  n = 1;
  read_cif_lambda(l, n, 2, lambda);
  // A wavelength with its deviation is the wavelength, not the default.
  EXPECT_FLOAT_EQ(lambda, 1.54056f);
  // An unknown Z, written as "?", becomes 0. The text has no wavelength item at all, and then the
  // reader supplies 0.71073.
  l = split_lines("_cell_formula_units_Z ?\n");
  n = 1;
  read_cif_z(l, n, 1, z);
  read_cif_lambda(l, n, 1, lambda);
  EXPECT_EQ(z, 0);
  EXPECT_FLOAT_EQ(lambda, 0.71073f);
  // Numbers that no integer holds: Z is not known, the group number names
  // no group (and is never converted out of range).
  for (const char* v : {"1e20", "-4e9", "1e39"}) {
    // 1e20 and -4e9 fit a float but not a 32-bit int, while 1e39 is beyond the float range too, so
    // both the parsing and the conversion to int are exercised. Each value is put in both items of
    // one text.
    l = split_lines(std::string("_cell_formula_units_Z ") + v + "\n_space_group_IT_number " + v + "\n");
    n = 1;
    // Z starts at -1 and the group number at 0, the reverse of the expected 0 and -1, so neither
    // check can pass on an output the reader did not touch.
    z = -1;
    read_cif_z(l, n, 2, z);
    EXPECT_EQ(z, 0) << v;
    int number = 0;
    n = 1;
    read_cif_it_number(l, n, 2, number);
    EXPECT_EQ(number, -1) << v;
  }
}

// ---------------------------------------------------------------- symbols

TEST(CifItems, HermannMauguinSymbol) {
  struct Case {
    const char* text;
    const char* symbol;
  };
  // A quoted value ends at its closing quote, an unquoted one at a comment or the line end, and it
  // may stand on the next line unless that line is another data name. Suffixes that name the
  // default setting are dropped, as in 'R -3 m H' giving "R -3 m". The others are rewritten with a
  // colon, so 'F d -3 m S1' and 'F d -3 m :1' both give "F d -3 m:1".
  const Case cases[] = {
      {"_symmetry_space_group_name_H-M 'P 21/c'", "P 21/c"},
      {"_symmetry_space_group_name_H-M\t'P 21/c'\r", "P 21/c"},
      {"_symmetry_space_group_name_H-M \"P 21/c\"", "P 21/c"},
      {"_symmetry_space_group_name_H-M P 21/c", "P 21/c"},
      {"_symmetry_space_group_name_H-M Pnma   # short form", "Pnma"},
      {"_symmetry_space_group_name_H-M\n  'P 21/c'", "P 21/c"},
      {"_symmetry_space_group_name_H-M ?", ""},
      {"_symmetry_space_group_name_H-M #", ""},
      {"_symmetry_space_group_name_H-M\n_cell_length_a 3", ""},
      {"_cell_length_a 3\n'P 21/c'", ""},
      {"_SYMMETRY_SPACE_GROUP_NAME_H-M 'P 1'", "P 1"},
      // Setting suffixes in the spelling of the settings table.
      {"_symmetry_space_group_name_H-M 'P 4/n b m Z'", "P 4/n b m"},
      {"_symmetry_space_group_name_H-M 'R -3 c R'", "R -3 c:R"},
      {"_symmetry_space_group_name_H-M 'R -3 m H'", "R -3 m"},
      {"_symmetry_space_group_name_H-M 'F d -3 m :1'", "F d -3 m:1"},
      {"_symmetry_space_group_name_H-M 'F d -3 m S1'", "F d -3 m:1"},
      {"_symmetry_space_group_name_H-M 'F d -3 m S'", "F d -3 m"},
      {"_symmetry_space_group_name_H-M 'F d -3 m :2'", "F d -3 m"},
      {"_symmetry_space_group_name_H-M 'R -3 c :H'", "R -3 c"},
      {"_symmetry_space_group_name_H-M 'R 3 :r'", "R 3:R"},
      // The current dictionary's name, also behind an unknown older item.
      {"_space_group_name_H-M_alt 'P 42/m n m'", "P 42/m n m"},
      {"_symmetry_space_group_name_H-M ?\n_space_group_name_H-M_alt 'C 1 2/c 1'", "C 1 2/c 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(hm_of(c.text), c.symbol) << c.text;

  // The found line is returned; a long symbol is cut to the caller's length.
  const auto l = split_lines("data_x\n_cell_length_a 3\n_symmetry_space_group_name_H-M 'P 21 21 21'\n");
  int n = 1;
  std::string s;
  read_cif_hm(l, n, 3, s, 4);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(s, "P 21");
}

TEST(CifItems, HallSymbol) {
  // The older and the current data name are read alike. In the last text the value is unquoted on
  // its own line, and its inner blank belongs to the symbol, so the whole line is taken and not
  // just "-P".
  for (const char* text : {"_symmetry_space_group_name_Hall '-P 2ybc'", "_space_group_name_Hall '-P 2ybc'",
                           "_space_group_name_Hall\n-P 2ybc"}) {
    const auto l = split_lines(text);
    int n = 1;
    std::string s;
    read_cif_hall(l, n, last_line(l), s);
    EXPECT_EQ(s, "-P 2ybc") << text;
  }
  // The double quote is part of Hall notation here. The value is enclosed in single quotes, so the
  // inner double quote must neither end the symbol nor be stripped from it.
  const auto l = split_lines("_symmetry_space_group_name_Hall '-R 3 2\"c'\n");
  int n = 1;
  std::string s;
  read_cif_hall(l, n, 1, s);
  EXPECT_EQ(s, "-R 3 2\"c");
}

// The cases pin down how rows are split: the operator column is found from the header and not from
// its position, quotes are removed, and an id is left out of the result. Blanks inside an operator
// are kept, so "1 x, y, z" gives "x, y, z".
TEST(CifItems, SymmetryOperators) {
  struct Case {
    const char* text;
    std::vector<std::string> ops;
  };
  const Case cases[] = {
      {"loop_\n_symmetry_equiv_pos_as_xyz\n'x, y, z'\n'-x, -y, -z'\n\n_cell_length_a 3", {"x, y, z", "-x, -y, -z"}},
      {"loop_\n_symmetry_equiv_pos_site_id\n_symmetry_equiv_pos_as_xyz\n1 'x, y, z'\n2 '-x, -y, -z'",
       {"x, y, z", "-x, -y, -z"}},
      // The list ends at the next data name or loop_, a blank line between or not.
      {"loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z\n_cell_length_a 3\n'x,y+1/2,z'", {"x,y,z", "-x,-y,-z"}},
      {"loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z\nloop_\n_atom_site_label\nC1", {"x,y,z", "-x,-y,-z"}},
      // Blank lines and comments inside the loop, and a placeholder row.
      {"loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n\n# second\n-x,-y,-z\n?\n", {"x,y,z", "-x,-y,-z"}},
      // Unquoted operators written with blanks, with and without an id.
      {"loop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n1 x, y, z\n2 -x, y+1/2, -z+1/2\n",
       {"x, y, z", "-x, y+1/2, -z+1/2"}},
      {"loop_\n_symmetry_equiv_pos_as_xyz\n x, y, z\n -x, -y, -z\n", {"x, y, z", "-x, -y, -z"}},
      // The operator column first, the id after it.
      {"loop_\n_space_group_symop_operation_xyz\n_space_group_symop_id\n'x,y,z' 1\n'-x,-y,-z' 2\n",
       {"x,y,z", "-x,-y,-z"}},
      // Two rows on one line.
      {"loop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n1 x,y,z 2 -x,-y,-z\n",
       {"x,y,z", "-x,-y,-z"}},
      // One operator on the data-name line (no loop).
      {"_symmetry_equiv_pos_as_xyz 'x,y,z'\n_cell_length_a 3", {"x,y,z"}},
      {"_cell_length_a 3", {}},
  };
  for (const auto& c : cases) {
    const auto l = split_lines(c.text);
    // Eight places are more than any case fills, and all hold "junk" beforehand. The last loop
    // below can then show that read_cif_symm blanks the places it did not use.
    std::vector<std::string> ops(8, "junk");
    int n = 1, n_oper = -1;
    read_cif_symm(l, n, last_line(l), n_oper, ops);
    // A wrong count stops the test here, since comparing the operators one by one would say little
    // once the numbers differ. The start value -1 also shows that the case without operators
    // really sets 0.
    ASSERT_EQ(n_oper, static_cast<int>(c.ops.size())) << c.text;
    for (std::size_t k = 0; k < c.ops.size(); ++k) EXPECT_EQ(ops[k], c.ops[k]) << c.text;
    for (std::size_t k = c.ops.size(); k < ops.size(); ++k) EXPECT_EQ(ops[k], "") << c.text;
  }
}

TEST(CifItems, OperatorsBeyondTheRoomAreCountedNotStored) {
  std::string text = "loop_\n_symmetry_equiv_pos_as_xyz\n";
  // The five operators differ just in their last term, from z+0/6 to z+4/6. The third is
  // x,y,z+2/6, whose first five characters are "x,y,z".
  for (int i = 0; i < 5; ++i) text += "'x,y,z+" + std::to_string(i) + "/6'\n";
  const auto l = split_lines(text);
  std::vector<std::string> ops(3);
  int n = 1, n_oper = 0, listed = 0;
  // The size of the vector is the room for operators, and the argument 5 is the greatest length of
  // each. The count returned in n_oper is that of the stored operators, 3, while the optional last
  // argument receives the number the file lists, 5, so a caller can tell that some were left out.
  read_cif_symm(l, n, last_line(l), n_oper, ops, 5, &listed);
  EXPECT_EQ(n_oper, 3);
  EXPECT_EQ(listed, 5);
  EXPECT_EQ(ops[2], "x,y,z");  // cut to the element length
}

TEST(CifItems, Formula) {
  struct Case {
    const char* value;
    std::vector<std::pair<std::string, float>> elems;
  };
  // An element without a number counts as 1, so 'C12 H10 N2 O' has one O, and fractional counts
  // are kept. Either kind of quote is accepted. The unquoted "C2 H6" and the placeholder "?" both
  // give no elements.
  const Case cases[] = {
      {"'C12 H10 N2 O'", {{"C", 12}, {"H", 10}, {"N", 2}, {"O", 1}}},
      {"'Fe2 O3'", {{"Fe", 2}, {"O", 3}}},
      {"'Cl0.5 Na0.5'", {{"Cl", 0.5f}, {"Na", 0.5f}}},
      {"\"Se Te2\"", {{"Se", 1}, {"Te", 2}}},
      {"C2 H6", {}},
      {"?", {}},
  };
  for (const auto& c : cases) {
    const auto l = split_lines(std::string("_chemical_formula_sum ") + c.value);
    // These arrays are indexed from 1, unlike the vector of expected pairs, hence elems[k - 1]
    // below. Fifteen places are more than the longest formula here needs.
    farray<std::string, 1> sym(15);
    farray<float, 1> cnt(15);
    int n = 1, ne = -1;
    read_cif_cont(l, n, 1, ne, sym, &cnt);
    ASSERT_EQ(ne, static_cast<int>(c.elems.size())) << c.value;
    for (int k = 1; k <= ne; ++k) {
      EXPECT_EQ(sym(k), c.elems[k - 1].first) << c.value;
      EXPECT_FLOAT_EQ(cnt(k), c.elems[k - 1].second) << c.value;
    }
  }
  // The formula on the next line, and no more elements than the room.
  const auto l = split_lines("_chemical_formula_sum\n'C1 H2 N3 O4'\n");
  // The size of sym is the limit: of four elements C, H, N, O the first two are kept and ne is 2,
  // not 4. The counts are an optional argument and are left out in this call.
  farray<std::string, 1> sym(2);
  int n = 1, ne = 0;
  read_cif_cont(l, n, 2, ne, sym);
  EXPECT_EQ(ne, 2);
  EXPECT_EQ(sym(2), "H");
}

TEST(CifItems, Title) {
  struct Case {
    const char* text;
    const char* title;
  };
  // In a text field the title is the text between the two lines that begin with ";", so the
  // apostrophe in 2,2'-bipyridine does not act as a quote. A field that holds just "?" is an empty
  // title, the same as a bare "?".
  const Case cases[] = {
      {"_publ_section_title\n;\nThe crystal structure of corundum\n;", "The crystal structure of corundum"},
      {"_publ_section_title\n; ?\n;", ""},
      {"_publ_section_title 'A quoted title'", "A quoted title"},
      {"_publ_section_title\n'Next-line title'", "Next-line title"},
      {"_publ_section_title\n;\nStructure of 2,2'-bipyridine\n;", "Structure of 2,2'-bipyridine"},
      {"_publ_section_title ?", ""},
      {"_cell_length_a 1\n'not a title'", ""},
  };
  for (const auto& c : cases) {
    const auto l = split_lines(c.text);
    int n = 1;
    std::string t = "junk";
    read_cif_title(l, n, last_line(l), t);
    EXPECT_EQ(t, c.title) << c.text;
  }
}

// ---------------------------------------------------------------- atom sites

namespace {

// Errors stay in the library's shared err_form and err_mess_form, and this helper does not clear
// them. A test that checks them calls init_err_form first. The local count starts at -1, so a 0
// handed back through n_atom was set by read_cif_atom.
atom_module::atom_set_type read_atoms(const std::string& text, int* n_atom = nullptr) {
  const auto l = split_lines(text);
  atom_module::atom_set_type A;
  int n = 1, na = -1;
  read_cif_atom(l, n, last_line(l), na, A);
  if (n_atom) *n_atom = na;
  return A;
}

// Seven columns and two atoms. The text ends with a newline, so a test can append what follows the
// loop directly, starting on a fresh line.
const char* const site_loop =
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
    "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n"
    "Cu1 Cu2+ 0.1(1) 0.2 0.3 0.0127 1.0\nO12 O2- 0.5 0.25 0.125(2) 0.02(1) 0.5(1)\n";

}  // namespace

TEST(CifAtoms, SiteLoop) {
  // The loop must end the same way at a blank line, at another loop_, at a data name and at the
  // end of the text. The error state is cleared on each pass so that one ending cannot hide a
  // failure of another.
  for (const std::string end : {"\n\n", "loop_\n_foo\n", "_cell_length_a 3\n", ""}) {
    init_err_form();
    int na = 0;
    const auto A = read_atoms(std::string(site_loop) + end, &na);
    EXPECT_FALSE(err_form);
    ASSERT_EQ(na, 2);
    ASSERT_EQ(A.natoms, 2);
    const auto& a = A.atom(1);
    EXPECT_EQ(a.Lab, "Cu1");
    EXPECT_EQ(a.ChemSymb, "Cu");
    EXPECT_FLOAT_EQ(a.X(1), 0.1f);
    // Here 0.1(1) has its last digit in the first decimal, so the deviation is as large as the
    // value. For the second atom, 0.125(2) gives 0.002 in the same way.
    EXPECT_FLOAT_EQ(a.X_Std(1), 0.1f);
    EXPECT_FLOAT_EQ(a.Occ, 1.0f);
    EXPECT_FLOAT_EQ(a.Ueq, 0.0127f);
    // The factor 78.95683 is 8 pi^2, which turns U into B: 0.0127 becomes about 1.00275. The
    // deviation of U is scaled by the same factor, as checked for the second atom.
    EXPECT_FLOAT_EQ(a.Biso, 78.95683f * 0.0127f);
    EXPECT_NEAR(a.Biso, 1.00275f, 1e-5);
    EXPECT_EQ(a.Utype, "u_ij");
    EXPECT_EQ(a.ThType, "isotr");
    // read_cif_atom knows no space group, so the multiplicity stays 1 and the occupancy is the one
    // written in the file. Reading a whole file with readn_set_xtal_cif changes both once the
    // group is built.
    EXPECT_EQ(a.Mult, 1);
    const auto& b = A.atom(2);
    EXPECT_EQ(b.ChemSymb, "O");
    EXPECT_FLOAT_EQ(b.X_Std(3), 0.002f);
    EXPECT_FLOAT_EQ(b.Occ, 0.5f);
    EXPECT_FLOAT_EQ(b.Occ_Std, 0.1f);
    EXPECT_FLOAT_EQ(b.Biso_std, 78.95683f * 0.01f);
  }
}

TEST(CifAtoms, ColumnsAndRecords) {
  // No occupancy, no U, no type symbol; a row split over two lines, comment
  // and placeholder lines, unused columns between the known ones, quoted
  // labels and a header written in capitals.
  const auto A = read_atoms(
      "loop_\n_ATOM_SITE_LABEL\n_atom_site_calc_flag\n_atom_site_fract_x\n_atom_site_Fract_y\n_atom_site_fract_z\n"
      "O12 d 0.1 0.2\n 0.3\n# a comment\n? ? ? ? ?\n'Cu1' d 0.5 0.5 0.5\nFe . 0 0 0\nCL2 . 0 0 0.5\n");
  // The header has five columns. "O12 d 0.1 0.2" brings four values and the next line's 0.3
  // completes the row, while the row of five placeholders makes no atom. That leaves O12, Cu1, Fe
  // and CL2.
  ASSERT_EQ(A.natoms, 4);
  // Without a type column the element comes from the letters at the start of the label: O12 gives
  // O and CL2 gives CL. The case of the letters is kept as written, so a caller must not expect
  // "Cl" here.
  const char* symbols[] = {"O", "Cu", "Fe", "CL"};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(A.atom(i).ChemSymb, symbols[i - 1]);
    EXPECT_FLOAT_EQ(A.atom(i).Occ, 1.0f);
    EXPECT_FLOAT_EQ(A.atom(i).Biso, 0.0f);
    EXPECT_FLOAT_EQ(A.atom(i).Ueq, 0.0f);
  }
  EXPECT_FLOAT_EQ(A.atom(1).X(3), 0.3f);
  EXPECT_EQ(A.atom(2).Lab, "Cu1");

  // Known columns past the fifteenth word are read; unknown occupancy is a full
  // site; B iso when the file gives no U.
  std::string text = "loop_\n_atom_site_label\n";
  std::string row = "C1";
  // One label and fifteen unused columns come first, so _atom_site_fract_x is the seventeenth
  // value of the row. The header and the row are built in the same loop to keep their columns in
  // step.
  for (int k = 0; k < 15; ++k) {
    text += "_atom_site_extra_" + std::to_string(k) + "\n";
    row += " x";
  }
  text += "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_occupancy\n"
          "_atom_site_B_iso_or_equiv\n";
  text += row + " 0.11 0.22 0.33 ? 1.5(1)\n";
  const auto B = read_atoms(text);
  ASSERT_EQ(B.natoms, 1);
  EXPECT_FLOAT_EQ(B.atom(1).X(1), 0.11f);
  EXPECT_FLOAT_EQ(B.atom(1).X(3), 0.33f);
  EXPECT_FLOAT_EQ(B.atom(1).Occ, 1.0f);
  EXPECT_FLOAT_EQ(B.atom(1).Biso, 1.5f);
  EXPECT_FLOAT_EQ(B.atom(1).Biso_std, 0.1f);
  // With just B in the file, U is derived from it by the inverse of the factor used elsewhere: 1.5
  // / 78.95683 is about 0.019.
  EXPECT_FLOAT_EQ(B.atom(1).Ueq, 1.5f / 78.95683f);
}

TEST(CifAtoms, AnisotropicLoopByWholeLabel) {
  // Cu12A and Cu12B agree in their first four characters, so a match on a shortened label would
  // give both atoms the same row. Their isotropic values differ as well, which shows which atom is
  // which.
  const std::string sites =
      "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
      "_atom_site_U_iso_or_equiv\nCu12A 0.1 0.1 0.1 0.01\nCu12B 0.2 0.2 0.2 0.02\nO1 0.3 0.3 0.3 0.03\n\n";
  const auto A = read_atoms(sites +
                            "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
                            "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
                            "_atom_site_aniso_U_23\n_atom_site_aniso_type_symbol\n"
                            "Cu12B 0.021(2) 0.022 0.023 0.001 0.002 0.003 Cu\n"
                            "Cu12A 0.011 0.012 0.013 0 0 0 Cu\nXX9 1 1 1 1 1 1 X\n");
  // The anisotropic rows come in the reverse order of the sites, so they must be matched by label
  // and not by position. XX9 names no site and adds no atom, so the count stays 3.
  ASSERT_EQ(A.natoms, 3);
  EXPECT_EQ(A.atom(1).ThType, "aniso");
  EXPECT_FLOAT_EQ(A.atom(1).U(1), 0.011f);
  EXPECT_EQ(A.atom(2).ThType, "aniso");
  EXPECT_FLOAT_EQ(A.atom(2).U(1), 0.021f);
  EXPECT_FLOAT_EQ(A.atom(2).U_std(1), 0.002f);
  // The six terms are kept in the order 11, 22, 33, 12, 13, 23, so element 6 is U_23.
  EXPECT_FLOAT_EQ(A.atom(2).U(6), 0.003f);
  // An anisotropic row takes the place of the isotropic value: Cu12B was given 0.02 in the site
  // loop, yet its Biso is 0. O1 has no row and keeps the B derived from 0.03.
  EXPECT_FLOAT_EQ(A.atom(2).Biso, 0.0f);
  EXPECT_EQ(A.atom(3).ThType, "isotr");
  EXPECT_FLOAT_EQ(A.atom(3).Biso, 78.95683f * 0.03f);

  // B terms are taken as U = B / 8 pi^2; a loop without all six terms is not used.
  const auto B = read_atoms(sites +
                            "loop_\n_atom_site_aniso_label\n_atom_site_aniso_B_11\n_atom_site_aniso_B_22\n"
                            "_atom_site_aniso_B_33\n_atom_site_aniso_B_12\n_atom_site_aniso_B_13\n"
                            "_atom_site_aniso_B_23\nO1 1 2 3 0 0 0\n");
  EXPECT_EQ(B.atom(3).ThType, "aniso");
  EXPECT_FLOAT_EQ(B.atom(3).U(2), 2.0f / 78.95683f);
  const auto C = read_atoms(sites +
                            "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
                            "O1 1 2\n");
  // The loop gives O1 two of the six terms. The reader neither fills the rest with zeros nor
  // reports an error here: the atom stays isotropic.
  EXPECT_EQ(C.atom(3).ThType, "isotr");
}

TEST(CifAtoms, MissingCoordinatesIsAnError) {
  // The three texts lack the z column, the atom items altogether, and any line at all. All are the
  // same error, and C1 with its x and y is not kept as a partial atom.
  for (const char* text : {"loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\nC1 0 0\n",
                           "_cell_length_a 3\n", ""}) {
    init_err_form();
    int na = -1;
    const auto A = read_atoms(text, &na);
    EXPECT_TRUE(err_form) << text;
    EXPECT_EQ(err_mess_form, " Error reading atoms");
    EXPECT_EQ(na, 0);
    EXPECT_EQ(A.natoms, 0);
  }
  // An anisotropic loop first and the geometry loops that mention atom sites
  // do not hide the atom-site loop after them.
  init_err_form();
  // The names in the first two loops contain or resemble _atom_site_label, so the search has to
  // compare whole data names and go on past loops that merely look similar.
  const auto A = read_atoms(
      "loop_\n_geom_bond_atom_site_label_1\n_geom_bond_atom_site_label_2\nC1 C2\n"
      "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\nC1 0.1\n"
      "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nC1 0 0 0\n");
  EXPECT_FALSE(err_form);
  EXPECT_EQ(A.natoms, 1);
}

TEST(CifAtoms, SingleAtomWithoutLoop) {
  // Each item stands on its own line with its value and there is no loop_. The reader treats them
  // as a list of one atom.
  const auto A = read_atoms("_atom_site_label Cu1\n_atom_site_fract_x 0\n_atom_site_fract_y 0.5\n"
                            "_atom_site_fract_z 0.5\n_atom_site_U_iso_or_equiv 0.01\n");
  ASSERT_EQ(A.natoms, 1);
  EXPECT_EQ(A.atom(1).Lab, "Cu1");
  EXPECT_FLOAT_EQ(A.atom(1).X(2), 0.5f);
  EXPECT_FLOAT_EQ(A.atom(1).Ueq, 0.01f);
}

// ---------------------------------------------------------------- whole files

namespace {

// The arrays count from 0, while the library's vectors compared with them count from 1. The u
// values are read because they precede beta on their line, but the comparison uses beta alone, the
// form in which a whole-file read leaves the terms.
struct ref_site {
  std::string label, type;
  float x[3], occ, uiso;
  int mult;
  bool aniso = false;
  float u[6], beta[6];
};
// Cell holds the three lengths and then the three angles, and su their deviations in the same
// order.
struct ref_file {
  float cell[6], su[6];
  int number = 0, order = 0;
  std::vector<ref_site> sites;
};

// Each line starts with a tag. "file" selects the entry to which later lines belong, and "aniso"
// applies to the site read last, so it must come after its "site" line. Lines with other tags are
// ignored. A reference file that cannot be opened gives an empty map.
std::map<std::string, ref_file> load_reference(const char* file = "cif_reference.txt") {
  std::map<std::string, ref_file> out;
  std::ifstream in(data_path(file));
  std::string line, name;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "file") {
      s >> name;
    } else if (tag == "cell") {
      for (float& v : out[name].cell) s >> v;
    } else if (tag == "cell_su") {
      for (float& v : out[name].su) s >> v;
    } else if (tag == "group") {
      s >> out[name].number >> out[name].order;
    } else if (tag == "site") {
      ref_site r;
      s >> r.label >> r.type >> r.x[0] >> r.x[1] >> r.x[2] >> r.occ >> r.uiso >> r.mult;
      out[name].sites.push_back(r);
    } else if (tag == "aniso") {
      ref_site& r = out[name].sites.back();
      std::string lab;
      s >> lab;
      r.aniso = true;
      for (float& v : r.u) s >> v;
      for (float& v : r.beta) s >> v;
    }
  }
  return out;
}

// Every fixture of a reference file read as the independent reader read it.
// number_exact: the group number is compared too (a group built from listed
// operators need not name its table setting).
void check_against_reference(const char* file, std::size_t count, bool number_exact) {
  const auto ref = load_reference(file);
  // The count guards the test against passing with nothing compared: a missing or shortened
  // reference file would otherwise leave the loop below with few entries or none.
  ASSERT_EQ(ref.size(), count);
  for (const auto& [name, r] : ref) {
    SCOPED_TRACE(name);
    const auto l = split_lines(read_file(data_path(name)));
    Cell_Type cell;
    group_symmetry_type spg;
    atom_module::atom_set_type A;
    // This must come before the read. The error state is shared, and readn_set_xtal_cif stops
    // after the cell when an earlier error is still set, so one bad fixture would spoil the next.
    init_err_form();
    readn_set_xtal_cif(l, last_line(l), cell, spg, A);
    ASSERT_FALSE(err_form) << err_mess_form;
    for (int k = 1; k <= 3; ++k) {
      EXPECT_NEAR(cell.cell(k), r.cell[k - 1], 1e-5);
      // Angles follow the lengths in the reference array, so k + 2 runs over the indices 3 to 5 as
      // k goes from 1 to 3.
      EXPECT_NEAR(cell.ang(k), r.cell[k + 2], 1e-4);
      EXPECT_NEAR(cell.cell_std(k), r.su[k - 1], 1e-8);
      EXPECT_NEAR(cell.ang_std(k), r.su[k + 2], 1e-8);
    }
    if (number_exact || spg.NumSpg != 0) {
      EXPECT_EQ(spg.NumSpg, r.number);
    }
    EXPECT_EQ(spg.Multip, r.order);
    ASSERT_EQ(A.natoms, static_cast<int>(r.sites.size()));
    for (int i = 1; i <= A.natoms; ++i) {
      const auto& a = A.atom(i);
      const auto& s = r.sites[static_cast<std::size_t>(i - 1)];
      SCOPED_TRACE(s.label);
      EXPECT_EQ(a.Lab, s.label);
      // The reference type may carry a charge. The second character is taken just when it is a
      // letter, so "Cu2+" gives "Cu" and "O2-" gives "O".
      EXPECT_EQ(a.ChemSymb, s.type.substr(0, s.type.size() > 1 && std::isalpha(s.type[1]) ? 2 : 1));
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(a.X(k), s.x[k - 1], 1e-6);
      EXPECT_EQ(a.Mult, s.mult);
      // After a whole-file read the occupancy is the file's value times the site multiplicity over
      // the order of the group. A full site of multiplicity 2 in a group of order 4 has 0.5.
      EXPECT_NEAR(a.Occ, s.occ * s.mult / r.order, 1e-6);
      if (s.aniso) {
        EXPECT_EQ(a.ThType, "aniso");
        EXPECT_EQ(a.Utype, "beta");
        EXPECT_FLOAT_EQ(a.Biso, 0.0f);
        // Betas vary widely in size, so the tolerance grows with the expected value. The added
        // 1e-10 keeps it above zero for terms that are exactly 0.
        for (int k = 1; k <= 6; ++k) EXPECT_NEAR(a.U(k), s.beta[k - 1], 1e-6 * std::abs(s.beta[k - 1]) + 1e-10);
      } else {
        EXPECT_EQ(a.ThType, "isotr");
        EXPECT_NEAR(a.Biso, 78.95683f * s.uiso, 1e-5);
      }
    }
  }
}

}  // namespace

TEST(CifWholeFile, FixturesAgainstGemmi) { check_against_reference("cif_reference.txt", 4, true); }

// Layouts other programs write: a symbol whose table setting is not that of
// the listed operators, dotted data names, the anisotropic loop first.
TEST(CifWholeFile, OtherProgramsLayoutsAgainstCctbx) {
  check_against_reference("structfile_reference.txt", 5, false);
}

namespace {

// A monoclinic cell with C1 at a general position and O1 at the origin, and deliberately no
// symmetry and no data_ line. It ends with a newline, and tests append the symmetry or fault they
// need: a data name or loop_ put there closes the atom loop.
const char* const small_block =
    "_cell_length_a 4\n_cell_length_b 5\n_cell_length_c 6\n_cell_angle_alpha 90\n_cell_angle_beta 100\n"
    "_cell_angle_gamma 90\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
    "_atom_site_occupancy\nC1 0.1 0.2 0.3 1.0\nO1 0 0 0 1.0\n";

struct read_result {
  Cell_Type cell;
  group_symmetry_type spg;
  atom_module::atom_set_type A;
};

// The error state is cleared before the read and left as the read set it, so callers check
// err_form straight afterwards. Without a phase number the first block that holds a structure is
// read.
read_result read_whole(const std::string& text, std::optional<int> iphase = std::nullopt) {
  read_result r;
  r.spg.NumSpg = 999;  // marks a group left untouched
  const auto l = split_lines(text);
  init_err_form();
  readn_set_xtal_cif(l, last_line(l), r.cell, r.spg, r.A, iphase);
  return r;
}

}  // namespace

TEST(CifWholeFile, SymmetrySources) {
  struct Case {
    std::string symmetry;
    int number, multip;
  };
  // These are the four operators of P 21/c. Given without a symbol, they lead to a group of order
  // 4 whose number is not checked, because such a group need not be identified with a table entry.
  const std::string ops = "loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'-x,y+1/2,-z+1/2'\n'-x,-y,-z'\n"
                          "'x,-y+1/2,z+1/2'\n";
  // The order tells the settings apart where the number does not: R -3 c has 36 operators on
  // hexagonal axes, with threefold centring, and 12 on rhombohedral ones. In the first case 14 and
  // 4 show that the Hall symbol, which alone would give 15 and 8, was not used.
  const Case cases[] = {
      // The Hermann-Mauguin symbol wins over the Hall symbol.
      {"_symmetry_space_group_name_H-M 'P 21/c'\n_symmetry_space_group_name_Hall '-C 2yc'\n", 14, 4},
      {"_symmetry_space_group_name_Hall '-C 2yc'\n", 15, 8},
      {"_space_group_name_Hall '-C 2yc'\n", 15, 8},
      {ops, 0, 4},
      // A compact symbol is the tabulated one, not a Hall symbol.
      {"_symmetry_space_group_name_H-M 'P21/c'\n", 14, 4},
      {"_symmetry_space_group_name_H-M Pnma\n", 62, 8},
      {"_symmetry_space_group_name_H-M 'R -3 c :H'\n", 167, 36},
      {"_symmetry_space_group_name_H-M 'R -3 c :R'\n", 167, 12},
      // A symbol that cannot be built gives way to the operators.
      {"_symmetry_space_group_name_H-M 'Q 9'\n" + ops, 0, 4},
      // Only the number of the current dictionary.
      {"_space_group_IT_number 2\n", 2, 2},
  };
  for (const auto& c : cases) {
    const auto r = read_whole(std::string(small_block) + c.symmetry);
    ASSERT_FALSE(err_form) << c.symmetry << err_mess_form;
    // A 0 in the table means that the number is not compared. The order is checked for each case.
    if (c.number) {
      EXPECT_EQ(r.spg.NumSpg, c.number) << c.symmetry;
    }
    EXPECT_EQ(r.spg.Multip, c.multip) << c.symmetry;
  }
}

TEST(CifWholeFile, OccupanciesMultiplicitiesAndBetas) {
  const auto r = read_whole(std::string(small_block) +
                            "_symmetry_space_group_name_H-M 'P 21/c'\n"
                            "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
                            "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
                            "_atom_site_aniso_U_23\nO1 0.01 0.02 0.03 0 0.001 0\n");
  ASSERT_FALSE(err_form) << err_mess_form;
  ASSERT_EQ(r.A.natoms, 2);
  // C1 lies at a general position, so its multiplicity is the full 4 and its occupancy 4/4 = 1. O1
  // lies on the inversion centre at the origin, with multiplicity 2 and occupancy 2/4 = 0.5.
  EXPECT_EQ(r.A.atom(1).Mult, 4);
  EXPECT_FLOAT_EQ(r.A.atom(1).Occ, 1.0f);
  EXPECT_EQ(r.A.atom(2).Mult, 2);
  EXPECT_FLOAT_EQ(r.A.atom(2).Occ, 0.5f);
  EXPECT_EQ(r.A.atom(2).Utype, "beta");
  // The expected betas are computed with the cell that was read, because the conversion from U
  // depends on it. The terms are given in the order 11, 22, 33, 12, 13, 23.
  const vec6f beta = crystal_types::convert_u_betas(vec6f{0.01f, 0.02f, 0.03f, 0, 0.001f, 0}, r.cell);
  for (int k = 1; k <= 6; ++k) EXPECT_FLOAT_EQ(r.A.atom(2).U(k), beta(k));
  EXPECT_EQ(r.cell.CartType, "A");
}

TEST(CifWholeFile, DataBlocks) {
  // The length a identifies the block in the checks below. The line after it holds two items, b
  // and c, so each block also tests that a second data name on a line is found.
  auto block = [](const std::string& name, float a) {
    return "data_" + name + "\n_cell_length_a " + std::to_string(a) +
           "\n_cell_length_b 5 _cell_length_c 6\n_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90"
           "\n_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
           "_atom_site_fract_y\n_atom_site_fract_z\nC1 0 0 0\n";
  };
  // data_global holds a title and no structure, so it is not counted: block 1 is "one" with a = 3
  // and block 2 is "two" with a = 4.
  const std::string two = "data_global\n_publ_section_title 'x'\n" + block("one", 3) + block("two", 4);
  EXPECT_FLOAT_EQ(read_whole(two).cell.cell(1), 3.0f);
  EXPECT_FLOAT_EQ(read_whole(two, 1).cell.cell(1), 3.0f);
  EXPECT_FLOAT_EQ(read_whole(two, 2).cell.cell(1), 4.0f);
  // No data_ line: the whole file is one block.
  const std::string bare = block("x", 5).substr(7);
  EXPECT_FLOAT_EQ(read_whole(bare).cell.cell(1), 5.0f);
  EXPECT_FALSE(err_form);
  // A block number outside the blocks found reads nothing of them.
  for (int k : {0, 3, 21, -5, 1000}) {
    const auto r = read_whole(two, k);
    EXPECT_TRUE(err_form) << k;
    EXPECT_EQ(r.A.natoms, 0);
  }
  // Any block is read whatever the number of blocks in the file.
  std::string many;
  // Block i has a = i, so the length read back names the block. With 30 blocks, the numbers 20, 21
  // and 30 would expose a fixed limit on the table of blocks.
  for (int i = 1; i <= 30; ++i) many += block("b" + std::to_string(i), static_cast<float>(i));
  for (int k : {1, 20, 21, 30}) {
    EXPECT_FLOAT_EQ(read_whole(many, k).cell.cell(1), static_cast<float>(k));
    EXPECT_FALSE(err_form) << err_mess_form;
  }
  const auto r = read_whole(many, 31);
  EXPECT_EQ(err_mess_form, " => No data block 31 in this file: it holds 30");
  // 999 is the mark read_whole puts in the group beforehand. Finding it again shows that a failed
  // choice of block changed neither the group nor the atoms.
  EXPECT_EQ(r.spg.NumSpg, 999);
  EXPECT_EQ(r.A.natoms, 0);
}

TEST(CifWholeFile, Failures) {
  // No atom loop: no group, even with a symbol.
  auto r = read_whole(std::string(small_block).substr(0, std::string(small_block).find("loop_")) +
                      "_symmetry_space_group_name_H-M 'P 1'\n");
  EXPECT_EQ(err_mess_form, " Error reading atoms");
  // The atoms are read before the group is built, so a failure there leaves the mark 999 in place
  // although a valid symbol is present. The cell has already been filled by then and keeps its
  // value.
  EXPECT_EQ(r.spg.NumSpg, 999);
  EXPECT_FLOAT_EQ(r.cell.cell(1), 4.0f);
  // No symmetry: the atoms as written.
  r = read_whole(small_block);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(err_mess_form, " => No Space Group/No Symmetry information in this file");
  EXPECT_EQ(r.spg.NumSpg, 999);
  ASSERT_EQ(r.A.natoms, 2);
  // With no group there is nothing to derive a multiplicity from, so the atoms are returned with
  // multiplicity 1 and the occupancies of the file, although the error is set.
  EXPECT_EQ(r.A.atom(2).Mult, 1);
  EXPECT_FLOAT_EQ(r.A.atom(2).Occ, 1.0f);
  // A group that no source builds is reported; no occupancy is divided by it.
  r = read_whole(std::string(small_block) + "_symmetry_space_group_name_H-M 'Q 9'\n");
  EXPECT_TRUE(err_form);
  // rfind with position 0 tests whether the message begins with the fixed text. What follows is
  // the detail of the failure, and the whole message stays within 150 characters.
  EXPECT_EQ(err_mess_form.rfind(std::string(Mess_Cif_Bad_Group), 0), 0u) << err_mess_form;
  EXPECT_LE(err_mess_form.size(), 150u);
  ASSERT_EQ(r.A.natoms, 2);
  EXPECT_FLOAT_EQ(r.A.atom(2).Occ, 1.0f);
  // More operators than the reader holds.
  std::string ops = "loop_\n_symmetry_equiv_pos_as_xyz\n";
  // The largest space groups have 192 operators, so 193 is one too many. The rows are all the same
  // because just their number matters.
  for (int i = 0; i < 193; ++i) ops += "'x,y,z'\n";
  read_whole(std::string(small_block) + ops);
  EXPECT_EQ(err_mess_form, " => Too many symmetry operators in this file");
  // A state already set stops the reader after the cell.
  const auto l = split_lines(std::string(small_block) + "_symmetry_space_group_name_H-M 'P 1'\n");
  // This calls the reader directly, since read_whole would clear the state first. The earlier
  // message must survive, so that the first failure is the one reported, and no atoms are read.
  set_err_form("earlier");
  read_result q;
  readn_set_xtal_cif(l, last_line(l), q.cell, q.spg, q.A);
  EXPECT_EQ(err_mess_form, "earlier");
  EXPECT_EQ(q.A.natoms, 0);
}

// Faults of the file's structure: an unterminated text field, a loop with
// names and no values, an atom marked anisotropic without its row. Each is
// an error naming the field, the loop or the atom, never a reading that
// quietly drops what it could not find.
TEST(CifWholeFile, StructuralFaultsNameTheLoopOrTheAtom) {
  const std::string p1 = "_symmetry_space_group_name_H-M 'P 1'\n";
  // The column _atom_site_adp_type marks C1 as Uani and O1 as Uiso. C1 therefore needs a row in an
  // anisotropic loop, and this block alone has none.
  const std::string adp_block =
      "_cell_length_a 4\n_cell_length_b 5\n_cell_length_c 6\n_cell_angle_alpha 90\n_cell_angle_beta 100\n"
      "_cell_angle_gamma 90\n" + p1 +
      "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
      "_atom_site_adp_type\n_atom_site_U_iso_or_equiv\nC1 0.1 0.2 0.3 Uani 0.01\nO1 0 0 0 Uiso 0.02\n";
  // A header without rows. With a row for C1 appended the file is whole, with a row for O1 the
  // mark on C1 is still unmet, and with nothing appended the loop itself is at fault.
  const std::string aniso_c1 =
      "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n"
      "_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n";
  struct row {
    std::string text;
    const char* message;  // "" for a file read whole
  };
  const row rows[] = {
      {std::string(small_block) + p1 + "_publ_section_comment\n;\n_cell_length_a 9.999\n;\n", ""},
      {std::string(small_block) + p1 + "_publ_section_comment\n;\n_cell_length_a 9.999\n",
       " => The text field opened by \";\" at line 17 has no line beginning with \";\" to close it"},
      {std::string(small_block) + p1 + "loop_\n_symmetry_equiv_pos_as_xyz\nloop_\n_atom_type_symbol\nC\n",
       " => The loop of _symmetry_equiv_pos_as_xyz has data names and no values"},
      {std::string(small_block) + p1 + "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n",
       " => The loop of _atom_site_aniso_label has data names and no values"},
      {std::string(small_block) + p1 + "loop_\n_atom_type_symbol\n;\nC\n;\n", ""},
      {adp_block, " Error reading atoms: atom C1 is marked Uani but has no row of six anisotropic terms"},
      {adp_block + aniso_c1 + "O1 0.01 0.01 0.01 0 0 0\n",
       " Error reading atoms: atom C1 is marked Uani but has no row of six anisotropic terms"},
      {adp_block + aniso_c1 + "C1 0.01 0.02 0.03 0 0.001 0\n", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    const auto got = read_whole(r.text);
    EXPECT_EQ(err_mess_form, r.message);
    // An empty message stands for a file read whole. In the other cases the atoms must be absent
    // too, even where the fault lies in a loop that has nothing to do with the atom sites.
    if (*r.message == '\0') {
      EXPECT_FLOAT_EQ(got.cell.cell(1), 4.0f);
      EXPECT_EQ(got.A.natoms, 2);
    } else {
      EXPECT_EQ(got.A.natoms, 0);
    }
  }
  // The atom reader called on its own names an anisotropic loop without rows.
  const auto l = split_lines(std::string(small_block) + aniso_c1 + "loop_\n_atom_type_symbol\nC\n");
  int n = 1, n_atom = 0;
  atom_module::atom_set_type A;
  init_err_form();
  read_cif_atom(l, n, last_line(l), n_atom, A);
  EXPECT_EQ(err_mess_form, " Error reading atoms: the loop of _atom_site_aniso_label has no rows");
  EXPECT_EQ(n_atom, 0);
}

// ---------------------------------------------------------------- writers

namespace {

// The process id keeps test programs that run at the same time apart. Within one process the path
// is the same for each test, so the tests that use it remove it at their end, and a count of its
// files can start from nothing.
std::filesystem::path scratch_dir() {
  auto d = std::filesystem::temp_directory_path() / ("cif_writers_" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  return d;
}

}  // namespace

TEST(CifWriters, GoldenFilesThatGemmiParses) {
  const auto dir = scratch_dir();
  struct Case {
    const char* golden;
    int kind;
    const char* block;
  };
  // The kinds are 0 for a single crystal, 1 for powder and 2 for neither. An empty block name is
  // written as "data_?", and the trailing blanks of "my_phase  " are dropped.
  const Case cases[] = {{"cif_template_single.cif", 0, ""},
                        {"cif_template_powder.cif", 1, "my_phase  "},
                        {"cif_template_other.cif", 2, ""}};
  init_err_form();
  for (const auto& c : cases) {
    const auto path = (dir / c.golden).string();
    write_cif_template(path, c.kind, c.block);
    ASSERT_FALSE(err_form) << err_mess_form;
    // The files are compared byte for byte, so a changed blank or line ending in the writer counts
    // as a difference and needs new golden files.
    EXPECT_EQ(read_file(path), read_file(data_path(c.golden))) << c.golden;
  }
  const auto prof = (dir / "cif_powder_profile.cif").string();
  write_cif_powder_profile(prof, 5);
  EXPECT_EQ(read_file(prof), read_file(data_path("cif_powder_profile.cif")));

  // gemmi's verdict on each golden file.
  const auto verdict = split_lines(read_file(data_path("cif_template_gemmi.txt")));
  // There is one line of verdict for each golden file, three templates and the profile. Index 1 is
  // the powder template, whose blocks are global and my_phase.
  ASSERT_EQ(verdict.size(), 4u);
  for (const auto& v : verdict) EXPECT_NE(v.find(" parsed blocks="), std::string::npos) << v;
  EXPECT_NE(verdict[1].find("blocks=global,my_phase "), std::string::npos);

  // The variants differ where they should.
  const std::string single = read_file(data_path("cif_template_single.cif"));
  const std::string powder = read_file(data_path("cif_template_powder.cif"));
  const std::string other = read_file(data_path("cif_template_other.cif"));
  EXPECT_NE(single.find("\n# 6. CRYSTAL DATA\n"), std::string::npos);
  EXPECT_NE(powder.find("\n# 6. POWDER SPECIMEN AND CRYSTAL DATA\n"), std::string::npos);
  // The third kind has no section 6 at all, while the other two differ in its heading. Likewise
  // the _pd_ items belong to the powder kind alone.
  EXPECT_EQ(other.find("# 6."), std::string::npos);
  EXPECT_NE(single.find("\ndata_?\n"), std::string::npos);
  EXPECT_NE(powder.find("\ndata_my_phase\n"), std::string::npos);
  EXPECT_EQ(single.find("_pd_"), std::string::npos);
  EXPECT_EQ(other.find("_pd_"), std::string::npos);
  EXPECT_EQ(other.find("_diffrn_reflns_number"), std::string::npos);
  EXPECT_NE(single.find("\n_cell_length_a                       ?\n"), std::string::npos);
  EXPECT_NE(powder.find("\n_pd_spec_size_axial               ?       # perpendicular to \n"
                        "                                          # equatorial plane\n"),
            std::string::npos);
  for (const std::string* t : {&single, &powder, &other}) {
    const auto l = split_lines(*t);
    EXPECT_EQ(l.back(), "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
    EXPECT_EQ(l[l.size() - 2].size(), 78u);
    EXPECT_EQ(l[0], std::string(78, '#'));
  }
  std::filesystem::remove_all(dir);
}

TEST(CifWriters, ProfileBlockNumber) {
  const auto dir = scratch_dir();
  const auto path = (dir / "p.cif").string();
  struct Case {
    int num;
    const char* line;
  };
  // The number is right-aligned in a field of three characters. 999 and -99 just fill it, while
  // 1000 and -100 need four and are replaced by ***, with no error set. Zero means no number and
  // is written as "?".
  const Case cases[] = {{0, "_pd_block_id      ?"},
                        {5, "_pd_block_id         5"},
                        {-99, "_pd_block_id       -99"},
                        {999, "_pd_block_id       999"},
                        {1000, "_pd_block_id       ***"},
                        {-100, "_pd_block_id       ***"}};
  for (const auto& c : cases) {
    init_err_form();
    write_cif_powder_profile(path, c.num);
    ASSERT_FALSE(err_form);
    // Index 2 is the third line of the profile file, where the block id stands.
    EXPECT_EQ(split_lines(read_file(path))[2], c.line);
  }
  std::filesystem::remove_all(dir);
}

TEST(CifWriters, FilesReplacedAndFailuresReported) {
  const auto dir = scratch_dir();
  const auto path = (dir / "t.cif").string();
  {
    // The old content is far longer than a template, so remains of it would show if the writer did
    // not replace the whole file. The stream is a temporary that closes at the end of the
    // statement, before the writer opens the same path.
    std::ofstream(path) << "an older and much longer file\n" << std::string(20000, 'x') << "\n";
  }
  init_err_form();
  write_cif_template(path, 0, "abc");
  const std::string first = read_file(path);
  // Writing twice over the same path must give identical text, which shows that the second call
  // replaces the file instead of appending to it.
  write_cif_template(path, 0, "abc");
  EXPECT_FALSE(err_form);
  EXPECT_EQ(read_file(path), first);
  EXPECT_EQ(first.find("older"), std::string::npos);
  // No temporary file is left beside it.
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  EXPECT_EQ(n, 1);

  // A directory that does not exist, and a name that is a directory.
  for (const auto& bad : {(dir / "no_such_dir" / "t.cif").string(), dir.string()}) {
    init_err_form();
    write_cif_template(bad, 1, "");
    EXPECT_TRUE(err_form) << bad;
    EXPECT_NE(err_mess_form.find("CIF file"), std::string::npos);
    // The state is cleared between the two writers. Otherwise the error of the first would make
    // the check on the second pass whatever it did.
    init_err_form();
    write_cif_powder_profile(bad, 1);
    EXPECT_TRUE(err_form) << bad;
  }
  // One of the bad names was this directory itself. A writer that replaces its target must not
  // remove or overwrite it.
  EXPECT_TRUE(std::filesystem::is_directory(dir));

  // The template read back: data_global is passed over, the structure block
  // is block 1, whose cell is still to be filled in.
  const auto l = split_lines(first);
  read_result r;
  init_err_form();
  readn_set_xtal_cif(l, last_line(l), r.cell, r.spg, r.A);
  EXPECT_EQ(err_mess_form, " => The cell item _cell_length_a is missing or not a number");
  EXPECT_EQ(r.A.natoms, 0);
  std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------- faults that must not pass in silence

TEST(CifWholeFile, ImpossibleOrMissingValuesAreErrorsNamingTheItem) {
  const std::string good = small_block;
  // Replaces the first match in a copy of the valid block and adds the P 1 symbol, so each case
  // has just the fault named. The text to replace must occur: with no match, replace would throw
  // std::out_of_range after the failed check.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    const auto p = t.find(from);
    EXPECT_NE(p, std::string::npos) << from;
    return t.replace(p, from.size(), to) + "_symmetry_space_group_name_H-M 'P 1'\n";
  };
  struct Case {
    std::string text, message;
  };
  const std::string sites = "_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                            "_atom_site_occupancy\n";
  // 1e40 is too large for a float and so is called not finite, while 2e4 is finite but too long
  // for a cell. Three angles of 150 are each possible, but their sum of 450 exceeds 360 and they
  // enclose no volume. For coordinates "0.3." is refused as a whole, not read as 0.3.
  const Case cases[] = {
      {with("_cell_angle_gamma 90\n", ""), " => The cell item _cell_angle_gamma is missing or not a number"},
      {with("_cell_length_a 4", "_cell_length_a ?"), " => The cell item _cell_length_a is missing or not a number"},
      {with("_cell_length_b 5", "_cell_length_b nan"), " => The cell item _cell_length_b is missing or not a number"},
      {with("_cell_length_a 4", "_cell_length_a 0"), " => The cell item _cell_length_a is not a length of a cell"},
      {with("_cell_length_a 4", "_cell_length_a -4"), " => The cell item _cell_length_a is not a length of a cell"},
      {with("_cell_length_c 6", "_cell_length_c 1e40"), " => The cell item _cell_length_c is not a finite number"},
      {with("_cell_length_c 6", "_cell_length_c 2e4"), " => The cell item _cell_length_c is not a length of a cell"},
      {with("_cell_angle_beta 100", "_cell_angle_beta 200"), " => The cell item _cell_angle_beta is not an angle of a cell"},
      {with("_cell_angle_alpha 90\n_cell_angle_beta 100\n_cell_angle_gamma 90",
            "_cell_angle_alpha 150\n_cell_angle_beta 150\n_cell_angle_gamma 150"),
       " => The cell angles _cell_angle_alpha, _cell_angle_beta, _cell_angle_gamma make no cell"},
      {with("C1 0.1 0.2 0.3 1.0", "C1 0.1 ? 0.3 1.0"),
       " Error reading atoms: _atom_site_fract_y of atom C1 is not a number: ?"},
      {with("O1 0 0 0 1.0", "O1 0 0 . 1.0"), " Error reading atoms: _atom_site_fract_z of atom O1 is not a number: ."},
      {with("C1 0.1 0.2 0.3 1.0", "C1 0.1 0.2 0.3. 1.0"),
       " Error reading atoms: _atom_site_fract_z of atom C1 is not a number: 0.3."},
      {with("C1 0.1 0.2 0.3 1.0\nO1 0 0 0 1.0\n", ""), " Error reading atoms: the loop of _atom_site_label has no rows"},
      {with("O1 0 0 0 1.0\n", "O1 0 0\n"),
       " Error reading atoms: the loop of _atom_site_label ends in a row of 3 values, not 5"},
      // A header that lost a name: the rows no longer fit its columns.
      {with(sites, sites.substr(0, sites.size() - 21)),
       " Error reading atoms: _atom_site_fract_x of atom 1.0 is not a number: O1"},
  };
  for (const auto& c : cases) {
    const auto r = read_whole(c.text);
    EXPECT_TRUE(err_form) << c.text;
    EXPECT_EQ(err_mess_form, c.message) << c.text;
    // No part of the structure is kept after such a fault: there are no atoms, and the group still
    // holds the mark 999 of read_whole, so a caller cannot go on with half a result.
    EXPECT_EQ(r.A.natoms, 0) << c.text;
    EXPECT_EQ(r.spg.NumSpg, 999) << c.text;
  }
  // A loop of operators cut short.
  const auto r = read_whole(good + "loop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n1 x,y,z\n2 -x,-y,-z\n3\n");
  EXPECT_EQ(err_mess_form, " => The loop of the symmetry operators ends in a row cut short (1 values)");
  EXPECT_EQ(r.A.natoms, 0);
}

// A file cut at any word of its last loop either reads as the rows it still
// holds whole or is an error: a row cut short is never padded with zeros.
TEST(CifWholeFile, FileCutInItsLastLoop) {
  const std::string text = read_file(data_path("cif_aniso_first.cif"));
  const auto full = read_whole(text);
  ASSERT_FALSE(err_form) << err_mess_form;
  // The last match of this text is the first row of the final loop, here the atom sites, since the
  // anisotropic loop comes first in this file. Cuts start from there, so the cell, the symmetry
  // and the header stay whole.
  const std::size_t loop_start = text.rfind("Cu1 Cu");
  int cuts = 0;
  for (std::size_t p = loop_start; p < text.size(); ++p) {
    if (text[p] != ' ' && text[p] != '\n') continue;
    const std::string part = text.substr(0, p);
    // Counts the complete rows before the cut. The character at p is not part of the text, so when
    // the cut is at a row's end that row is whole but its newline is not counted, hence the + 1
    // below. A cut at the end of the second row sees one newline and expects two atoms.
    const int whole_rows = static_cast<int>(std::count(part.begin() + static_cast<std::ptrdiff_t>(loop_start),
                                                       part.end(), '\n'));
    const bool at_row_end = text[p] == '\n';
    const auto r = read_whole(part);
    ++cuts;
    if (at_row_end) {
      ASSERT_FALSE(err_form) << part << err_mess_form;
      ASSERT_EQ(r.A.natoms, whole_rows + 1);
      // Coordinates are compared exactly, not within a tolerance, because the same text is parsed
      // both times.
      for (int i = 1; i <= r.A.natoms; ++i) EXPECT_EQ(r.A.atom(i).X, full.A.atom(i).X);
    } else {
      EXPECT_TRUE(err_form) << part;
      EXPECT_NE(err_mess_form.find("ends in a row of"), std::string::npos) << err_mess_form;
      EXPECT_EQ(r.A.natoms, 0);
    }
  }
  // Shows that the loop found places to cut. With a loop_start past the last blank the test would
  // otherwise pass without reading anything.
  EXPECT_GT(cuts, 10);
}

TEST(CifWholeFile, ChargesAndTheWarningOfASymbolThatIsNotTheOperators) {
  // the warning is the caller's to show: the library prints nothing
  testing::internal::CaptureStdout();
  auto r = read_whole(read_file(data_path("cif_anatase_ops_origin1.cif")));
  // Taking the captured text also ends the capture, so it comes before the ASSERT that could leave
  // the test and keep standard output redirected.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_FALSE(err_form) << err_mess_form;
  // A warning has its own flag and message beside those of errors. The read counts as a success,
  // with atoms and group in place, and the caller has to look at warning_form to learn of the
  // conflict.
  EXPECT_TRUE(warning_form);
  EXPECT_EQ(warn_mess_form,
            " => The symmetry operators of this file are not those of its space-group symbol I 41/a m d: the group is "
            "built from the operators");
  ASSERT_EQ(r.A.natoms, 2);
  EXPECT_FLOAT_EQ(r.A.atom(1).Charge, 4.0f);
  EXPECT_FLOAT_EQ(r.A.atom(2).Charge, -2.0f);
  // Operators that agree with the symbol: the table's group, no warning.
  r = read_whole(read_file(data_path("cif_cctbx_written.cif")));
  ASSERT_FALSE(err_form) << err_mess_form;
  EXPECT_EQ(r.spg.NumSpg, 14);
  // The read before this one left a warning, so the empty message also shows that a new read does
  // not carry the old one over.
  EXPECT_TRUE(warn_mess_form.empty()) << warn_mess_form;

  // Charges of the atom-type table, for type symbols that carry none; a type
  // symbol's own charge wins.
  const std::string typed = std::string(small_block) + "_symmetry_space_group_name_H-M 'P 1'\n";
  // The type column is inserted after the label in both the header and the rows, which must stay
  // in step. 17 is the length of "_atom_site_label" with its newline. C carries no charge in its
  // symbol, while O2- does.
  std::string t = typed;
  t.replace(t.find("_atom_site_label\n"), 17, "_atom_site_label\n_atom_site_type_symbol\n");
  t.replace(t.find("C1 0.1"), 2, "C1 C");
  t.replace(t.find("O1 0 0"), 2, "O1 O2-");
  // The table gives O2- a charge of -1, at odds with the symbol, so the expected -2 can come just
  // from the symbol. The 4 of C can come just from the table.
  t += "loop_\n_atom_type_symbol\n_atom_type_oxidation_number\nC 4\nO2- -1\n";
  r = read_whole(t);
  ASSERT_FALSE(err_form) << err_mess_form;
  EXPECT_FLOAT_EQ(r.A.atom(1).Charge, 4.0f);
  EXPECT_FLOAT_EQ(r.A.atom(2).Charge, -2.0f);
}
