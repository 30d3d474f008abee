// SHELX instruction files: the instruction readers and their shared cursor,
// the atom lines and the decoding of SHELX's coded parameters, a real .ins
// file against cctbx's reading of it (tests/data/io_formats_reference.txt,
// from scripts/gen_io_formats_reference.py), and the template writer against
// golden files.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_io_formats.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_build.h"

#include "test_temp.h"
#include "io_formats_test_lines.h"

using namespace crystlib;
using namespace crystlib::io_formats;
namespace cs = crystlib::crystallographic_symmetry;
using namespace io_formats_test;

namespace {

// The atoms of one block of the reference, as their words.
std::vector<std::vector<std::string>> reference_block(const std::string& title,
                                                      std::map<std::string, std::vector<double>>& values) {
  std::vector<std::vector<std::string>> atoms;
  bool in = false;
  for (const std::string& l : read_text(data_path("io_formats_reference.txt"))) {
    if (l.rfind("# ", 0) == 0) {
      in = l.substr(2) == title;
      continue;
    }
    if (!in) continue;
    std::istringstream s(l);
    std::string key;
    s >> key;
    std::vector<std::string> words;
    for (std::string w; s >> w;) words.push_back(w);
    if (key == "atom") {
      atoms.push_back(words);
    } else {
      for (const auto& w : words) values[key].push_back(w == "P" ? 0.0 : std::stod(w));
    }
  }
  return atoms;
}

farray<float, 1> fvars(std::initializer_list<float> v) {
  farray<float, 1> f(10);
  f.fill(1.0f);
  int i = 0;
  for (float x : v) f(++i) = x;
  return f;
}

farray<std::string, 1> symbols(std::initializer_list<const char*> v) {
  farray<std::string, 1> f(15);
  int i = 0;
  for (const char* x : v) f(++i) = x;
  return f;
}

// The whole-file reader on lines, the error state cleared first.
struct shx_crystal {
  Cell_Type cell;
  group_symmetry_type g;
  atom_set_type a;
};
shx_crystal read_shx(const farray<std::string, 1>& f) {
  shx_crystal c;
  init_err_form();
  readn_set_xtal_shx(f, f.size(), c.cell, c.g, c.a);
  return c;
}

Cell_Type cubic(float a) {
  Cell_Type c;
  crystal_types::set_crystal_cell(vec3f{a, a, a}, vec3f{90, 90, 90}, c, "A");
  return c;
}

}  // namespace

// ---------------------------------------------------------------- instruction readers

TEST(IoFormatsShelx, CellAndDeviations) {
  vec6f c, s;
  float wave = -1;
  int z = -1;
  auto f = lines_of({"TITL silicon", "CELL 0.71073 5.431 5.431 5.431 90 90 90", "ZERR 8 0.001 0.001 0.001 0 0 0"});
  int n_ini = 1;
  read_shx_cell(f, n_ini, 3, c, &s, &wave, &z);
  EXPECT_EQ(wave, 0.71073f);
  EXPECT_EQ(c, (vec6f{5.431f, 5.431f, 5.431f, 90, 90, 90}));
  EXPECT_EQ(z, 8);
  EXPECT_EQ(s(1), 0.001f);
  EXPECT_EQ(n_ini, 3);

  // A title or a comment holding "cell" is never the CELL line.
  for (const auto& lines : {std::vector<std::string>{"TITL a cell of Si", "CELL 0.71073 5.431 5.431 5.431 90 90 90"},
                            std::vector<std::string>{"REM CELL 1 2 3 4 90 90 90", "CELL 0.71073 5.431 5.431 5.431 90 90 90"},
                            std::vector<std::string>{"LATT -1 ! CELL 1 2 3 4 90 90 90",
                                                     " cell 0.71073 5.431 5.431 5.431 90 90 90 ! Si"}}) {
    f = lines_of(lines);
    n_ini = 1;
    read_shx_cell(f, n_ini, 2, c, &s, &wave, &z);
    EXPECT_EQ(c, (vec6f{5.431f, 5.431f, 5.431f, 90, 90, 90})) << lines[0];
    EXPECT_EQ(wave, 0.71073f);
    EXPECT_EQ(n_ini, 2);
  }
  // Six numbers, or an unreadable one, are not a cell; no ZERR line gives
  // zeros.
  for (const auto& lines : {std::vector<std::string>{"CELL 0.71073 5.431 5.431 5.431. 90 90 90"},
                            std::vector<std::string>{"CELL 5.431 5.431 5.431 90 90 90"}}) {
    f = lines_of(lines);
    n_ini = 1;
    read_shx_cell(f, n_ini, 2, c, &s, &wave, &z);
    EXPECT_EQ(c, vec6f{});
    EXPECT_EQ(wave, 0.0f);
    EXPECT_EQ(z, 0);
    EXPECT_EQ(s, vec6f{});
  }
  std::string title;
  n_ini = 1;
  read_shx_titl(lines_of({"REM x", "TITL Silicon at 295 K"}), n_ini, 2, title);
  EXPECT_EQ(title, "Silicon at 295 K");
  EXPECT_EQ(n_ini, 2);
}

TEST(IoFormatsShelx, LatticeOperatorsContentsFreeVariables) {
  init_err_form();
  const std::pair<const char*, int> latts[] = {{"LATT -7", -7}, {"LATT 4", 4}, {"LATT 1 2", 1}, {"REM", 1}};
  for (const auto& [line, want] : latts) {
    int n_ini = 1, latt = 0;
    read_shx_latt(lines_of({line}), n_ini, 1, latt);
    EXPECT_EQ(latt, want) << line;
  }

  const auto f = lines_of({"LATT 1", "SYMM -X, 1/2+Y, 1/2-Z", "SYMM -X,-Y,-Z", "SYMM X, 1/2-Y, 1/2+Z", "SFAC C H N O",
                           "UNIT 4 8 2 2", "FVAR 1.234 0.6 0.25", "C1 1 0.1 0.2 0.3 11 0.05"});
  int n_ini = 2, n = 0;
  farray<std::string, 1> ops(4);
  read_shx_symm(f, n_ini, 8, n, ops);
  EXPECT_FALSE(err_form);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(ops(1), "-X, 1/2+Y, 1/2-Z");
  EXPECT_EQ(ops(3), "X, 1/2-Y, 1/2+Z");
  EXPECT_EQ(n_ini, 5);

  farray<std::string, 1> sfac(4);
  farray<float, 1> unit(15);
  read_shx_cont(f, n_ini, 8, n, sfac, &unit, 2);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(sfac(1), "C");
  EXPECT_EQ(sfac(4), "O");
  EXPECT_EQ(unit(2), 8.0f);
  EXPECT_EQ(n_ini, 6);

  farray<float, 1> fv(10);
  read_shx_fvar(f, n_ini, 8, n, fv);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(fv(2), 0.6f);
  EXPECT_EQ(fv(4), 1.0f);
  EXPECT_EQ(n_ini, 7);
  EXPECT_FALSE(err_form);

  // No FVAR line: one free variable, 1.0.
  n_ini = 1;
  read_shx_fvar(lines_of({"SFAC C"}), n_ini, 1, n, fv);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(fv(1), 1.0f);
}

// Counts beyond the caller's room: an error with a message, what fits kept.
TEST(IoFormatsShelx, CountsBeyondTheRoom) {
  int n_ini = 1, n = 0;
  farray<std::string, 1> ops(2);
  init_err_form();
  read_shx_symm(lines_of({"SYMM -X,-Y,Z", "SYMM X,-Y,Z", "SYMM -X,Y,Z"}), n_ini, 3, n, ops);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(err_mess_form, " Too many SYMM operators in the SHELX file: room for 2");
  EXPECT_EQ(n, 2);

  farray<std::string, 1> sfac(3);
  n_ini = 1;
  init_err_form();
  read_shx_cont(lines_of({"SFAC C H N O"}), n_ini, 1, n, sfac);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(err_mess_form, " Too many SFAC symbols in the SHELX file: room for 3");
  EXPECT_EQ(n, 3);
  EXPECT_EQ(sfac(3), "N");

  farray<float, 1> fv(10);
  n_ini = 1;
  init_err_form();
  read_shx_fvar(lines_of({"FVAR 1 2 3 4 5 6 7 8 9 10 11 12"}), n_ini, 1, n, fv);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(err_mess_form, " Too many free variables on the FVAR line: room for 10");
  EXPECT_EQ(n, 10);
  EXPECT_EQ(fv(10), 10.0f);
}

// ---------------------------------------------------------------- atom lines

TEST(IoFormatsShelx, AtomLineShapes) {
  const auto f = lines_of({
      "C1 1 0.1 0.2 0.3",                    // 5 words: occupancy 0, Ueq 0
      "C2 1 10.5 0.2 0.3 10.5",              // fixed x, fixed occupancy
      "O1 4 0.1 0.2 0.3 11.0 0.05",          // isotropic
      "N1 3 0.1 0.2 0.3 11.0 0.02 0.03 =",   // anisotropic over two lines, 2 + 4
      "   0.04 0.001 0.002 0.003",
      "N2 3 0.1 0.2 0.3 11.0 0.02 0.03 0.04 =",  // and 3 + 3
      "   0.001 0.002 0.003",
      "CELL 0.71 5 5 5 90 90 90",            // 8 words
      "UNIT 4 8 2 2",                        // instruction words are never atoms
      "SUMP 1.0 0.001 1.0 2 =",              // nor their continuation lines
      "   1.0 3 1.0 4",
      "FVAR 1.0 0.5 0.5 0.5",
      "REM 1 0.1 0.2 0.3",
      "Q1 1 0.1 0.2 0.3 11.0 0.05 1.23",     // a difference peak
      "Cl123 2 0.1 0.2 0.3 11 0.05",         // label cut to 4
      "O2 4 0.1 0.2 0.3 11.0 0.05 2.71",     // a peak column after U
      "C3 1 0.1 0.2 0.3 11 0.05 0.04 0.03 0.003 0.002 0.001",  // six U on one line
      "C4 1 0.1 0.2 0.3 11 0.05 0.04 0.03 0.003 0.002 0.001 5.5 ! and a peak",
      "END",
      "C5 1 0.1 0.2 0.3 11 0.05",            // after END: not read
  });
  atom_set_type a;
  const farray<float, 1> fv = fvars({1.0f});
  const auto sfac = symbols({"C", "Cl", "N", "O"});
  init_err_form();
  read_shx_atom(f, 1, f.size(), 1, fv, sfac, cubic(10), a);
  ASSERT_FALSE(err_form) << err_mess_form;
  ASSERT_EQ(a.natoms, 9);
  const char* labels[] = {"C1", "C2", "O1", "N1", "N2", "Cl12", "O2", "C3", "C4"};
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(a.atom(i).Lab, labels[i - 1]);
  EXPECT_EQ(a.atom(1).Occ, 0.0f);
  EXPECT_EQ(a.atom(1).Ueq, 0.0f);
  EXPECT_EQ(a.atom(1).Utype, "u_ij");
  EXPECT_EQ(a.atom(2).X(1), 0.5f);
  EXPECT_EQ(a.atom(2).Occ, 0.5f);
  EXPECT_EQ(a.atom(3).ChemSymb, "O");
  EXPECT_EQ(a.atom(3).Occ, 1.0f);
  EXPECT_EQ(a.atom(3).Ueq, 0.05f);
  EXPECT_EQ(a.atom(3).Biso, 0.0f);  // set by the whole-file reader
  for (int i : {4, 5}) {
    EXPECT_EQ(a.atom(i).ThType, "aniso");
    EXPECT_EQ(a.atom(i).U, (vec6f{0.02f, 0.03f, 0.04f, 0.003f, 0.002f, 0.001f}));
    EXPECT_FLOAT_EQ(a.atom(i).Ueq, 0.03f);  // cubic cell: the mean of the diagonal
    EXPECT_FLOAT_EQ(a.atom(i).Biso, 78.95683f * 0.03f);
  }
  EXPECT_EQ(a.atom(6).ChemSymb, "Cl");
  EXPECT_EQ(a.atom(7).Ueq, 0.05f);
  for (int i : {8, 9}) EXPECT_EQ(a.atom(i).U, (vec6f{0.05f, 0.04f, 0.03f, 0.001f, 0.002f, 0.003f}));
}

// Lines that hold an atom but cannot be read are errors naming the line.
TEST(IoFormatsShelx, AtomLinesThatCannotBeRead) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"X1 16 0.1 0.2 0.3"}, " Error in the SHELX atom line 1: SFAC number 16 names no SFAC symbol: X1 16 0.1 0.2 0.3"},
      {{"C0 1 0 0 0", "X2 0 0.1 0.2 0.3"}, " Error in the SHELX atom line 2: SFAC number 0 names no SFAC symbol: X2 0 0.1 0.2 0.3"},
      {{"X3 5 0.1 0.2 0.3"}, " Error in the SHELX atom line 1: SFAC number 5 names no SFAC symbol: X3 5 0.1 0.2 0.3"},
      {{"C4 1 0.1 x 0.3"}, " Error in the SHELX atom line 1: unreadable number x: C4 1 0.1 x 0.3"},
      {{"C4 1 0.1 0.3. 0.3"}, " Error in the SHELX atom line 1: unreadable number 0.3.: C4 1 0.1 0.3. 0.3"},
      {{"PART 1 abc", "C1 1 0 0 0"}, " Error in the SHELX atom line 1: a PART instruction is PART n [sof]: PART 1 abc"},
      {{"PART 1 21 3"}, " Error in the SHELX atom line 1: a PART instruction is PART n [sof]: PART 1 21 3"},
      {{"S1 2 0.1 0.2 0.3 11.0 0.02 0.03 0.04 0.05"},
       " Error in the SHELX atom line 1: neither one U nor six: S1 2 0.1 0.2 0.3 11.0 0.02 0.03 0.04 0.05"},
  };
  for (const auto& [lines, message] : cases) {
    atom_set_type a;
    init_err_form();
    const auto f = lines_of(lines);
    read_shx_atom(f, 1, f.size(), 1, fvars({1.0f}), symbols({"C", "Cl", "N", "O", ""}), cubic(10), a);
    EXPECT_TRUE(err_form) << lines.back();
    EXPECT_EQ(err_mess_form, message);
  }
}

TEST(IoFormatsShelx, OccupancyCodesAndFixedCoordinates) {
  struct row {
    float code;
    float occ;
  };
  // Free variables 1.0 and 0.6.
  const row rows[] = {{11.0f, 1.0f},  {10.5f, 0.5f},    {0.7f, 0.7f},   {-0.7f, -0.7f},
                      {10.0f, 10.0f}, {21.0f, 0.6f},    {20.5f, 0.3f},  {-21.0f, 0.4f},
                      {-15.0f, -15.0f}};
  std::vector<std::string> v;
  for (const row& r : rows) {
    std::ostringstream s;
    s << "C1 1 10.25 9.75 0.5 " << r.code;
    v.push_back(s.str());
  }
  atom_set_type a;
  read_shx_atom(lines_of(v), 1, static_cast<int>(v.size()), 2, fvars({1.0f, 0.6f}), symbols({"C"}), cubic(5), a);
  ASSERT_EQ(a.natoms, static_cast<int>(std::size(rows)));
  for (int i = 1; i <= a.natoms; ++i) {
    SCOPED_TRACE(rows[i - 1].code);
    EXPECT_FLOAT_EQ(a.atom(i).Occ, rows[i - 1].occ);
    EXPECT_EQ(a.atom(i).X, (vec3f{0.25f, -0.25f, 0.5f}));
  }
  // A code naming a free variable the FVAR lines do not give.
  for (const char* line : {"C1 1 0 0 0 31.0", "C1 1 0 0 0 -31.0", "C1 1 0 0 0 30.0"}) {
    init_err_form();
    read_shx_atom(lines_of({line}), 1, 1, 2, fvars({1.0f, 0.6f}), symbols({"C"}), cubic(5), a);
    EXPECT_TRUE(err_form) << line;
    EXPECT_NE(err_mess_form.find("names free variable 3, but the FVAR lines give 2"), std::string::npos)
        << err_mess_form;
  }
  // Codes too large for any free-variable number, up to ones no float holds.
  for (const char* line : {"C1 1 0 0 0 1.0e12", "C1 1 0 0 0 -4.0e20", "C1 1 0 0 0 2.0e61"}) {
    init_err_form();
    read_shx_atom(lines_of({line}), 1, 1, 2, fvars({1.0f, 0.6f}), symbols({"C"}), cubic(5), a);
    EXPECT_TRUE(err_form) << line;
    EXPECT_NE(err_mess_form.find("names no free variable of the FVAR lines, which give 2"), std::string::npos)
        << err_mess_form;
  }
}

TEST(IoFormatsShelx, RidingHydrogens) {
  const auto f = lines_of({
      "H0 2 0.1 0.2 0.3 11 -1.2",   // first atom: no parent
      "C1 1 0.1 0.2 0.3 11 0.05",
      "H1 2 0.1 0.2 0.3 11 -1.2",
      "H2 2 0.1 0.2 0.3 11 -1.5",   // hydrogen atoms are passed over in the search
      "H3 2 0.1 0.2 0.3 11 -6.0",   // outside 0.5..5: as read
      "H4 2 0.1 0.2 0.3 11 -0.4",
      "N1 3 0.1 0.2 0.3 11 0.02 0.02 =",
      "   0.05 0 0 0",
      "H5 2 0.1 0.2 0.3 11 -1.5",   // on an anisotropic parent: its Ueq
      "H6 2 0.1 0.2 0.3 11 -0.5",
  });
  atom_set_type a;
  read_shx_atom(f, 1, f.size(), 1, fvars({1.0f}), symbols({"C", "H", "N"}), cubic(8), a);
  ASSERT_EQ(a.natoms, 9);
  EXPECT_EQ(a.atom(1).Ueq, -1.2f);
  EXPECT_EQ(a.atom(1).Biso, 0.0f);
  EXPECT_FLOAT_EQ(a.atom(3).Ueq, 0.06f);
  EXPECT_FLOAT_EQ(a.atom(3).Biso, 78.95683f * 0.06f);
  EXPECT_FLOAT_EQ(a.atom(4).Ueq, 0.075f);
  EXPECT_EQ(a.atom(5).Ueq, -6.0f);
  EXPECT_EQ(a.atom(6).Ueq, -0.4f);
  EXPECT_FLOAT_EQ(a.atom(8).Ueq, 1.5f * 0.03f);
  EXPECT_FLOAT_EQ(a.atom(9).Ueq, 0.5f * 0.03f);
}

// ---------------------------------------------------------------- whole file

// The urea file (free variable, riding hydrogens, atoms on special
// positions, SUMP and UNIT lines that look like atoms) against cctbx.
// Two real-shaped files against iotbx's reading: urea (free variables,
// riding hydrogens) and a disordered site (PART n sof: the sof, a value or
// a free-variable code, replaces the code of every atom up to the next PART,
// so the two parts get 0.7 and 0.3).
TEST(IoFormatsShelx, FilesAgainstReference) {
  for (const char* name : {"io_formats_urea.ins", "io_formats_disorder.ins"}) {
    SCOPED_TRACE(name);
    std::map<std::string, std::vector<double>> ref;
    const auto atoms = reference_block(name, ref);
    const auto f = lines_of(read_text(data_path(name)));
    auto [cell, g, a] = read_shx(f);
    ASSERT_FALSE(err_form) << err_mess_form;
    EXPECT_FALSE(warning_form) << warn_mess_form;
    for (int k = 1; k <= 3; ++k) {
      EXPECT_FLOAT_EQ(cell.cell(k), ref["cell"][k - 1]);
      EXPECT_FLOAT_EQ(cell.ang(k), ref["cell"][k + 2]);
      EXPECT_FLOAT_EQ(cell.cell_std(k), ref["cell_std"][k - 1]);
      EXPECT_FLOAT_EQ(cell.ang_std(k), ref["cell_std"][k + 2]);
      EXPECT_NEAR(cell.rcell(k), ref["rcell"][k - 1], 2e-7);
    }
    EXPECT_NEAR(cell.CellVol, ref["volume"][0], 2e-3);
    EXPECT_EQ(g.Multip, ref["group"][0]);
    EXPECT_EQ(g.NumOps, ref["group"][1]);
    EXPECT_EQ(g.Centred, ref["group"][2]);
    EXPECT_EQ(g.SPG_lat, "P");
    ASSERT_EQ(a.natoms, static_cast<int>(atoms.size()));
    for (int i = 1; i <= a.natoms; ++i) {
      expect_reference_atom(a.atom(i), atoms[static_cast<std::size_t>(i - 1)]);
    }
  }
}

TEST(IoFormatsShelx, CentringFromLatt) {
  struct row {
    std::vector<std::string> lines;
    int multip, centred;
    const char* lat;
  };
  const row rows[] = {
      {{"CELL 1 5 5 5 90 90 90", "LATT -1", "SFAC C"}, 1, 1, "P"},
      {{"CELL 1 5 5 5 90 90 90", "SFAC C"}, 2, 2, "P"},  // no LATT line: centrosymmetric primitive
      {{"CELL 1 5 5 5 90 90 90", "LATT 4", "SFAC C"}, 8, 2, "F"},
      {{"CELL 1 5 5 5 90 90 90", "LATT -5", "SFAC C"}, 2, 1, "A"},
      {{"CELL 1 5 5 5 90 90 90", "LATT -3", "SFAC C"}, 3, 1, "R"},
      {{"CELL 1 5 5 5 90 90 90", "LATT 2", "SYMM -X,-Y,Z", "SFAC C"}, 8, 2, "I"},
      // A SYMM line above the LATT line is passed by the cursor.
      {{"CELL 1 5 5 5 90 90 90", "SYMM -X,-Y,Z", "LATT -1", "SFAC C"}, 1, 1, "P"},
      // A comment holding "symm" is no SYMM line.
      {{"CELL 1 5 5 5 90 90 120", "LATT -1 !P, non centrosymmetric", "SYMM -Y,X-Y,Z+1/3", "SYMM -X+Y,-X,Z+2/3",
        "SYMM Y,X,-Z", "SYMM X-Y,-Y,-Z+2/3", "SYMM -X,-X+Y,-Z+1/3", "SFAC C"},
       6, 1, "P"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.lines.back());
    const auto f = lines_of(r.lines);
    auto [cell, g, a] = read_shx(f);
    EXPECT_FALSE(err_form) << err_mess_form;
    EXPECT_EQ(g.Multip, r.multip);
    EXPECT_EQ(g.Centred, r.centred);
    EXPECT_EQ(g.SPG_lat, r.lat);
    EXPECT_EQ(a.natoms, 0);
  }
}

TEST(IoFormatsShelx, WholeFileConventionsAndFailures) {
  // An atom on the inversion centre of P-1: multiplicity 1; its site
  // occupancy 0.5 as written is the library's occupancy already.
  const auto f = lines_of({"CELL 1 5 6 7 90 100 90", "SFAC Fe O", "UNIT 1 2", "Fe1 1 0 0 0 10.5 0.01",
                           "O1 2 0.2 0.3 0.4 11 0.02"});
  auto [cell, g, a] = read_shx(f);
  ASSERT_FALSE(err_form);
  ASSERT_EQ(a.natoms, 2);  // the UNIT line is no atom
  EXPECT_EQ(a.atom(1).Mult, 1);
  EXPECT_EQ(a.atom(1).Occ, 0.5f);
  EXPECT_FLOAT_EQ(a.atom(1).Biso, 78.95683f * 0.01f);
  EXPECT_EQ(a.atom(2).Mult, 2);
  EXPECT_EQ(a.atom(2).Occ, 1.0f);

  // The error state set on entry: the atoms are left as read.
  set_err_form("earlier failure");
  readn_set_xtal_shx(f, f.size(), cell, g, a);
  EXPECT_EQ(a.atom(2).Mult, 1);
  EXPECT_EQ(a.atom(2).Biso, 0.0f);

  // Operators that build no group are reported, and no atom is converted.
  const auto bad = lines_of({"CELL 1 5 6 7 90 100 90", "LATT -1", "SYMM X,Y", "SFAC C", "C1 1 0 0 0 11 0.02"});
  init_err_form();
  readn_set_xtal_shx(bad, bad.size(), cell, g, a);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(err_mess_form.rfind(" Space group not built from the SHELX operators:", 0), 0u) << err_mess_form;
  ASSERT_EQ(a.natoms, 1);
  EXPECT_EQ(a.atom(1).Biso, 0.0f);

  // More SYMM lines than the generator list holds.
  std::vector<std::string> many = {"CELL 1 5 6 7 90 100 90"};
  for (int i = 0; i < 192; ++i) many.push_back("SYMM -X,-Y,Z");
  const auto m = lines_of(many);
  init_err_form();
  readn_set_xtal_shx(m, m.size(), cell, g, a);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(err_mess_form, " Too many SYMM operators in the SHELX file: room for 192 with the LATT generators");
}

// ---------------------------------------------------------------- template writer

namespace {

// A whole SHELX file read from its lines, the error state cleared first.
struct shx_read {
  Cell_Type cell;
  group_symmetry_type g;
  atom_set_type a;
};
shx_read read_shx_lines(const std::vector<std::string>& lines) {
  shx_read r;
  const auto f = lines_of(lines);
  init_err_form();
  readn_set_xtal_shx(f, f.size(), r.cell, r.g, r.a);
  return r;
}

std::string su_upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

group_symmetry_type group(const char* s) {
  group_symmetry_type g;
  cs::set_spacegroup(s, g);
  EXPECT_FALSE(cs::Err_Symm) << s;
  return g;
}

std::filesystem::path scratch(const std::string& name) {
  const auto dir = test_temp_path("shelx_tests");
  std::filesystem::create_directories(dir);
  return dir / name;
}

atom_set_type three_atoms() {
  atom_set_type a;
  atom_module::allocate_atom_list(3, a);
  a.atom(1).Lab = "Si1";
  a.atom(1).ChemSymb = "Si";
  a.atom(1).Biso = 0.5f;
  a.atom(1).X = vec3f{0.125f, 0.125f, 0.125f};
  a.atom(1).Occ = 0.04166667f;
  a.atom(2).Lab = "Oxygen";
  a.atom(2).ChemSymb = "O";
  a.atom(2).Ueq = 0.0125f;
  a.atom(2).X = vec3f{0.5f, -0.25f, 0.0f};
  a.atom(2).Occ = 0.5f;
  a.atom(3).Lab = "Na1";
  a.atom(3).ChemSymb = "Na";
  a.atom(3).Biso = 1.25f;
  a.atom(3).X = vec3f{0.33333f, 0.66667f, 0.9f};
  a.atom(3).Occ = 1.0f;
  return a;
}

}  // namespace

// The three job blocks and the bare template against golden files.
TEST(IoFormatsShelx, TemplateGoldenFiles) {
  Cell_Type cell;
  crystal_types::set_crystal_cell(vec3f{5.431f, 5.431f, 5.431f}, vec3f{90, 90, 90}, cell, "A",
                                  vec3f{0.0002f, 0.0002f, 0.0002f}, vec3f{0, 0, 0});
  const auto a = three_atoms();
  const group_symmetry_type g = group("F d -3 m");
  for (int code : {0, 1, 2, 3}) {
    SCOPED_TRACE(code);
    const auto path = scratch("template_" + std::to_string(code) + ".ins");
    write_shx_template(path.string(), code, "Silicon, diamond structure   ", 1.54056f, 8, cell, g, a);
    ASSERT_FALSE(err_form) << err_mess_form;
    EXPECT_EQ(read_text(path.string()), read_text(data_path("io_formats_shx_template_" + std::to_string(code) + ".ins")));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp~"));
  }
}

TEST(IoFormatsShelx, TemplateLatticeNumbers) {
  Cell_Type cell = cubic(5.0f);
  const atom_set_type a;
  const std::pair<const char*, const char*> rows[] = {
      {"F m -3 m", "LATT  4"}, {"F -4 3 m", "LATT -4"}, {"C 1 2 1", "LATT -7"},
      {"P 1", "LATT -1"},      {"I 41/a m d", "LATT  2"}, {"R -3 c", "LATT  3"}};
  const auto path = scratch("latt.ins");
  for (const auto& [symbol, latt] : rows) {
    SCOPED_TRACE(symbol);
    const group_symmetry_type g = group(symbol);
    write_shx_template(path.string(), 0, "t", 0.71073f, 1, cell, g, a);
    ASSERT_FALSE(err_form);
    const auto text = read_text(path.string());
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text[3], latt);
    int nsymm = 0;
    for (const auto& l : text) nsymm += l.rfind("SYMM ", 0) == 0;
    EXPECT_EQ(nsymm, g.NumOps - 1);
    EXPECT_EQ(text.back(), "END ");
  }
}

// A written template reads back into the same cell and group; with its SFAC
// line and SFAC numbers filled in, into the same atoms.
TEST(IoFormatsShelx, TemplateReadsBack) {
  Cell_Type cell;
  crystal_types::set_crystal_cell(vec3f{7.1f, 8.2f, 9.3f}, vec3f{90, 101.5f, 90}, cell, "A",
                                  vec3f{0.001f, 0.002f, 0.003f}, vec3f{0, 0.05f, 0});
  const group_symmetry_type g = group("P 21/c");
  atom_set_type a = three_atoms();
  a.atom(1).Occ = 0.5f;  // on an inversion centre
  a.atom(1).X = vec3f{0.5f, 0.0f, 0.5f};
  const auto path = scratch("back.ins");
  write_shx_template(path.string(), 2, "monoclinic", 0.71073f, 4, cell, g, a);
  ASSERT_FALSE(err_form);
  const auto f = lines_of(read_text(path.string()));
  Cell_Type c2;
  group_symmetry_type g2;
  atom_set_type a2;
  init_err_form();
  readn_set_xtal_shx(f, f.size(), c2, g2, a2);
  ASSERT_FALSE(err_form) << err_mess_form;
  EXPECT_EQ(c2.cell, cell.cell);
  EXPECT_EQ(c2.ang, cell.ang);
  EXPECT_EQ(c2.cell_std, cell.cell_std);
  EXPECT_TRUE(cs::spgr_equal(g, g2));
  ASSERT_EQ(a2.natoms, 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(a2.atom(i).Lab, cut(a.atom(i).Lab, 4));
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(a2.atom(i).X(k), a.atom(i).X(k), 5e-6);
    EXPECT_NEAR(a2.atom(i).Occ, a.atom(i).Occ, 5e-6);
    EXPECT_EQ(a2.atom(i).ChemSymb, a.atom(i).ChemSymb);
    const float u = a.atom(i).Ueq > 0.0f ? a.atom(i).Ueq : a.atom(i).Biso / 78.95683f;
    EXPECT_NEAR(a2.atom(i).Ueq, u, 5e-6);
  }
  EXPECT_EQ(a2.atom(1).Mult, 2);
}

TEST(IoFormatsShelx, TemplateFailuresAreReported) {
  const Cell_Type cell = cubic(5.0f);
  const atom_set_type a;
  // Inversion centre away from the origin: no LATT number expresses it; the
  // file standing there is left alone.
  const auto path = scratch("nnn.ins");
  {
    std::ofstream(path) << "old\n";
  }
  const group_symmetry_type g = group("P 2 2 -1n");
  ASSERT_EQ(g.Centred, 0);
  write_shx_template(path.string(), 2, "Pnnn origin 1", 0.71073f, 1, cell, g, a);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(err_mess_form.rfind(" ERROR: Origin not at -1", 0), 0u);
  EXPECT_EQ(read_text(path.string()), std::vector<std::string>{"old"});

  // A directory that does not exist.
  write_shx_template((scratch("") / "no_such_dir" / "x.ins").string(), 0, "t", 1.0f, 1, cell, group("P 1"), a);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(err_mess_form.rfind(" Error opening the SHELX file:", 0), 0u) << err_mess_form;

  // A good write clears the state.
  write_shx_template(path.string(), 0, "t", 1.0f, 1, cell, group("P 1"), a);
  EXPECT_FALSE(err_form);
  EXPECT_EQ(read_text(path.string()).front(), "TITL t");
}

// cctbx takes the templates the library writes (scripts/gen_structfile_reference.py
// judged the golden files the writer is compared with above); the PATT and
// TREF templates once the one structure-solution line that it does not know
// is left out.
TEST(IoFormatsShelx, TemplatesAcceptedByCctbx) {
  std::map<std::string, std::string> verdict;
  for (const auto& l : read_text(data_path("shx_template_cctbx.txt"))) {
    std::istringstream s(l);
    std::string file, word;
    s >> file >> word;
    if (word == "without_job_line") s >> word;
    verdict[file + (l.find("without_job_line") != std::string::npos ? " bare" : "")] = word;
  }
  EXPECT_EQ(verdict["io_formats_shx_template_2.ins"], "accepted");
  EXPECT_EQ(verdict["io_formats_shx_template_3.ins"], "accepted");
  EXPECT_EQ(verdict["io_formats_shx_template_0.ins bare"], "accepted");
  EXPECT_EQ(verdict["io_formats_shx_template_1.ins bare"], "accepted");
}

// A file as a refinement program writes it: anisotropic atoms split 3 + 3
// and 2 + 4, a peak column, two FVAR lines, comments holding "symm".
TEST(IoFormatsShelx, RefinementLayoutAgainstCctbx) {
  std::vector<std::string> ref = read_text(data_path("shx_reference.txt"));
  const auto [cell, g, a] = read_shx_lines(read_text(data_path("shx_shelxl_layout.res")));
  ASSERT_FALSE(err_form) << err_mess_form;
  int order = 0, i = 0;
  for (const auto& l : ref) {
    std::istringstream s(l);
    std::string tag;
    s >> tag;
    if (tag == "cell") {
      float v[6];
      for (float& x : v) s >> x;
      for (int k = 1; k <= 3; ++k) {
        EXPECT_FLOAT_EQ(cell.cell(k), v[k - 1]);
        EXPECT_FLOAT_EQ(cell.ang(k), v[k + 2]);
      }
    } else if (tag == "group") {
      int number = 0;
      s >> number >> order;
      EXPECT_EQ(g.Multip, order);
    } else if (tag == "site") {
      ASSERT_LT(i, a.natoms);
      const atom_type& at = a.atom(++i);
      std::string label, type;
      float x[3], occ, uiso;
      int mult;
      s >> label >> type >> x[0] >> x[1] >> x[2] >> occ >> uiso >> mult;
      SCOPED_TRACE(label);
      EXPECT_EQ(su_upper(at.Lab), label);
      EXPECT_EQ(at.ChemSymb, type);
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(at.X(k), x[k - 1], 1e-6);
      EXPECT_EQ(at.Mult, mult);
      EXPECT_NEAR(at.Occ, occ * mult / order, 1e-6);
      EXPECT_NEAR(at.Ueq, uiso, 1e-6);
    } else if (tag == "aniso") {
      const atom_type& at = a.atom(i);
      std::string label;
      float u[6], beta[6];
      s >> label;
      for (float& v : u) s >> v;
      for (float& v : beta) s >> v;
      EXPECT_EQ(at.ThType, "aniso");
      for (int k = 1; k <= 6; ++k) EXPECT_NEAR(at.U(k), beta[k - 1], 1e-6 * std::abs(beta[k - 1]) + 1e-9) << label;
    }
  }
  EXPECT_EQ(i, a.natoms);
  EXPECT_EQ(a.natoms, 3);
}

// Files that give no structure are errors, never an empty success.
TEST(IoFormatsShelx, FilesWithoutACellOrSymbolsAreErrors) {
  const std::vector<std::string> good = {"CELL 0.71 5 6 7 90 100 90", "SFAC C O", "C1 1 0.1 0.2 0.3 11 0.02"};
  auto without = [&](std::size_t k, const std::string& put = "") {
    std::vector<std::string> v = good;
    if (put.empty())
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(k));
    else
      v[k] = put;
    return v;
  };
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {without(0), " No CELL instruction in the SHELX file"},
      {without(0, "REM CELL 0.71 5 6 7 90 100 90"), " No CELL instruction in the SHELX file"},
      {without(0, "CELL 5 6 7 90 100 90"), " The CELL instruction of the SHELX file is not a wavelength and six numbers: 5 6 7 90 100 90"},
      {without(0, "CELL 0.71 5 6 7.0.1 90 100 90"), " The CELL instruction of the SHELX file is not a wavelength and six numbers: 0.71 5 6 7.0.1 90 100 90"},
      {without(0, "CELL 0.71 5 0 7 90 100 90"), " The CELL instruction of the SHELX file makes no cell: 0.71 5 0 7 90 100 90"},
      {without(0, "CELL 0.71 5 6 7 150 150 150"), " The CELL instruction of the SHELX file makes no cell: 0.71 5 6 7 150 150 150"},
      {without(1), " No SFAC instruction with element symbols in the SHELX file"},
      {without(2, "C1 3 0.1 0.2 0.3 11 0.02"),
       " Error in the SHELX atom line 3: SFAC number 3 names no SFAC symbol: C1 3 0.1 0.2 0.3 11 0.02"},
      {without(2, "C1 1 0.1 0.2 0.3. 11 0.02"),
       " Error in the SHELX atom line 3: unreadable number 0.3.: C1 1 0.1 0.2 0.3. 11 0.02"},
      {{"\x01\x7f\xfe garbage", "\xff\xfe\x00 7 1 2"}, " No CELL instruction in the SHELX file"},
  };
  for (const auto& [lines, message] : cases) {
    read_shx_lines(lines);
    EXPECT_TRUE(err_form) << lines.front();
    EXPECT_EQ(err_mess_form, message);
  }
  // The whole file again: it reads.
  EXPECT_EQ(read_shx_lines(good).a.natoms, 1);
  EXPECT_FALSE(err_form) << err_mess_form;
}

// A file without END, or cut inside an atom line, is read as far as it goes
// with a warning naming its last line; read by name, the same file is an
// error. Nothing is printed by the library.
TEST(IoFormatsShelx, TruncatedFilesAreFlagged) {
  const std::vector<std::string> urea = read_text(data_path("io_formats_urea.ins"));
  const auto upto = [&](const std::string& last) {
    std::vector<std::string> v;
    for (const auto& l : urea) {
      if (l.rfind(last, 0) == 0) {
        v.push_back(l);
        return v;
      }
      v.push_back(l);
    }
    ADD_FAILURE() << last;
    return v;
  };
  struct row {
    std::vector<std::string> lines;
    int atoms;          // the atoms read
    const char* where;  // the warning's beginning, "" for a whole file
  };
  std::vector<std::string> cut_mid = upto("N1 ");
  cut_mid.back() = cut_mid.back().substr(0, 30);  // "N1    3    0.145900    0.64590"
  const row rows[] = {
      {urea, 5, ""},
      {upto("HKLF"), 5, " The SHELX file is cut short without END (last line 31: \"HKLF 4\")"},
      {upto("N1 "), 2, " The SHELX file is cut short inside an atom line (last line 25: \"N1    3"},
      {cut_mid, 2, " The SHELX file is cut short without END (last line 25: \"N1    3    0.145900    0.64590\")"},
      {upto("O1 "), 1, " The SHELX file is cut short inside an atom line (last line 23: \"O1    4"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.lines.back());
    const auto f = lines_of(r.lines);
    testing::internal::CaptureStdout();
    auto [cell, g, a] = read_shx(f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(err_form) << err_mess_form;
    EXPECT_EQ(a.natoms, r.atoms);
    EXPECT_EQ(g.Multip, 8);
    EXPECT_EQ(truncated_form, *r.where != '\0');
    EXPECT_EQ(warning_form, *r.where != '\0');
    EXPECT_EQ(warn_mess_form.rfind(r.where, 0), 0u) << warn_mess_form;

    // Read by name, a file cut short is an error with the same message.
    const auto path = scratch("cut.ins");
    {
      std::ofstream out(path);
      for (const auto& l : r.lines) out << l << "\n";
    }
    readn_set_xtal_structure_split(path.string(), cell, g, a, "SHX");
    EXPECT_EQ(err_form, *r.where != '\0');
    if (*r.where) {
      EXPECT_EQ(err_mess_form, warn_mess_form);
    }
    std::filesystem::remove(path);
  }
}

// Text quoted from a file into a message has its control bytes escaped.
TEST(IoFormatsShelx, ControlBytesOfTheFileAreEscapedInMessages) {
  read_shx(lines_of({"CELL 1 5 6 7 90 100 \x1b[2J", "SFAC C", "C1 1 0 0 0 11 0.01", "END"}));
  ASSERT_TRUE(err_form);
  EXPECT_NE(err_mess_form.find("100 \\x1B[2J"), std::string::npos) << err_mess_form;
  EXPECT_EQ(err_mess_form.find('\x1b'), std::string::npos);
}
