// Structure files read from disk by the whole-file readers (the three formats
// through one entry point, names, messages, the lines handed back) and the
// molecules of a structure-input file with their XYZ_FRAME placements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "crystlib/otl_io_formats.h"
#include "crystlib/otl_molecules.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/units.h"
#include "io_formats_test_lines.h"

using namespace crystlib;
using namespace crystlib::io_formats;
using namespace io_formats_test;
namespace fs = std::filesystem;
namespace mc = crystlib::molecular_crystals;

namespace {

// The edge lengths are in the unit of the coordinates in the tests. With all angles at 90 degrees,
// a fractional direction and its Cartesian direction agree, so frame results can be checked by
// hand.
Cell_Type cubic_cell(float a) {
  Cell_Type c;
  crystal_types::set_crystal_cell({a, a, a}, {90.0f, 90.0f, 90.0f}, c, "A");
  return c;
}

// `m` is indexed from 1 and `rows` from 0, hence the shift by one. The tolerance is absolute and
// fits entries of size 0 or 1, as the callers pass.
void expect_mat(const mat3f& m, const std::vector<std::vector<float>>& rows) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      EXPECT_NEAR(m(i, j), rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)], 1e-6)
          << "(" << i << "," << j << ")";
}

// The molecules of the lines, read into a crystal of a cubic cell of edge 10.
molcrys_model_type read_molecules(const std::vector<std::string>& text, float edge = 10.0f) {
  molcrys_model_type crys;
  crys.Cell = cubic_cell(edge);
  const farray<std::string, 1> f = lines_of(text);
  // The error state is shared by the whole module and outlasts a call, and the molecule reader
  // does not clear it. Without this reset a failure left by an earlier test would show up here.
  // The tests on an earlier failure therefore call the reader directly instead of through this
  // helper.
  init_err_form();
  readn_set_xtal_ocf_molec(f, f.size(), crys);
  return crys;
}

// The count on the MOLE line must match the three atom lines, because a line placed after this
// block is meant to be read as something new. The name is relied on as well: the frame messages
// end in "water".
const std::vector<std::string> water = {"MOLE 3 water C", "O1 O 0 0 0", "H1 H 0.96 0 0 1 0 0",
                                        "H2 H -0.24 0.93 0 1 2 0"};

// Parts are joined in the order given, and that order matters to the tests, since a frame belongs
// to the block before it. A single line is passed as a part of its own in braces, as in
// `{c.line}`.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> r;
  for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// ---------------------------------------------------------------- molecules of a structure-input file

TEST(OcfMolecules, FramesPlaceTheMoleculeTheyFollow) {
  // `angles` holds the expected angles in degrees. `rows` holds the expected matrix, whose columns
  // are the x, y and z axes of the frame.
  struct frame_case {
    std::string line;
    vec3f angles;
    std::vector<std::vector<float>> rows;
  };
  // The nine numbers are a point on z, a point on x and the origin. In the second case z = (1,0,0)
  // and x = (0,1,0), so y = z × x = (0,0,1); written as columns x, y, z this gives the rows 0 0 1,
  // 1 0 0, 0 1 0. In the third case subtracting the origin leaves (0,0,0.1) and (0.1,0,0), which
  // is the identity again. The second line also covers lower case, leading blanks, commas and a
  // trailing comment.
  const std::vector<frame_case> cases = {
      {"XYZ_FRAME 0 0 1  1 0 0  0 0 0", {0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"  xyz_frame 1,0,0, 0,1,0, 0,0,0  ! z along a", {0, 90, 90}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
      {"XYZ_FRAME 0.5 0.5 0.6  0.6 0.5 0.5  0.5 0.5 0.5", {0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
  };
  for (const frame_case& c : cases) {
    SCOPED_TRACE(c.line);
    // The CELL line between the frame and the second block shows that unrelated lines are passed
    // over and that the search for molecules continues after a frame.
    const molcrys_model_type m = read_molecules(join({water, {c.line}, {"CELL 10 10 10 90 90 90"}, water}));
    ASSERT_FALSE(err_form) << err_mess_form;
    ASSERT_EQ(m.NumMol, 2);
    ASSERT_EQ(m.Mol.size(), 2);
    const mol_model_type& m1 = m.Mol(1);
    EXPECT_TRUE(m1.EulerSet);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(m1.Angles(k), c.angles(k), 1e-4);
    expect_mat(m1.EulerMat, c.rows);
    // The centre is the frame's origin, the third point.
    const float o = c.line.find("0.5 0.5 0.5") != std::string::npos ? 0.5f : 0.0f;
    for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(m1.Centre(k), o);
    // Placing a molecule by a frame does not mark it as being in the crystal. For MOLE blocks that
    // flag is set later, by `readn_set_xtal_structure_molcr`.
    EXPECT_FALSE(m1.InCrystal);
    // The second block has no frame of its own.
    EXPECT_FALSE(m.Mol(2).EulerSet);
    EXPECT_EQ(m.Mol(2).Centre, vec3f{});
    EXPECT_EQ(m.Mol(2).NumAtoms, 3);
  }
}

TEST(OcfMolecules, FrameOfMolexBlockReplacesItsPlacement) {
  // The block brings its own centre (0.1, 0.2, 0.3) and angles (10, 20, 30), and the two frames
  // differ, so the result tells which source was used: the first frame gives angles (0, 90, 90),
  // the second would give (0, 0, 0), and both move the centre to the origin.
  const std::vector<std::string> text = {"MOLEX 1 ion F",    "0.1 0.2 0.3 10 20 30 E ISO", "1 1 1 0 0 0",
                                         "Cu1 Cu 0 0 0",     "XYZ_FRAME 1 0 0 0 1 0 0 0 0",
                                         "XYZ_FRAME 0 0 1 1 0 0 0 0 0"};
  const molcrys_model_type m = read_molecules(text);
  ASSERT_FALSE(err_form) << err_mess_form;
  ASSERT_EQ(m.NumMol, 1);
  const mol_model_type& x = m.Mol(1);
  EXPECT_TRUE(x.InCrystal);  // from the MOLEX block, not changed by the frame
  EXPECT_EQ(x.OrientKind, "E");
  EXPECT_EQ(x.Centre, vec3f{});
  // The first frame line after the block counts; the second is passed over.
  EXPECT_NEAR(x.Angles(1), 0.0f, 1e-4);
  EXPECT_NEAR(x.Angles(2), 90.0f, 1e-4);
  EXPECT_NEAR(x.Angles(3), 90.0f, 1e-4);
  // Euler angles: the matrix is set_euler_matrix of "E", not the frame's own.
  mat3f eu;
  mc::set_euler_matrix("E", x.Angles(1), x.Angles(2), x.Angles(3), eu);
  // The comparison is exact because both matrices come from the same function with the same
  // arguments. The frame's own matrix would hold 1 at (1,3), as its z axis lies along a, so the
  // next check tells the two apart.
  EXPECT_EQ(x.EulerMat, eu);
  EXPECT_NE(x.EulerMat(1, 3), 1.0f);
}

TEST(OcfMolecules, OnlyTheKeywordAtTheStartOfALineOpensAMolecule) {
  // Decoys surround one real block: the keyword inside a title, after a comment sign, within an
  // ATOM line and in a trailing remark. "MOLECULES" and "Mole1" do stand first on their lines but
  // are longer words, so a plain prefix test on MOLE would wrongly open a block there.
  const std::vector<std::string> text = join({{"TITLE MOLECULE of water in a cell", "! MOLE 3 comment C",
                                               "MOLECULES ARE LISTED BELOW", "ATOM MOLE1 O 0.1 0.2 0.3"},
                                              water,
                                              {"CELL 10 10 10 90 90 90 ! MOLE remark", "   Mole1 C 0 0 0"}});
  const molcrys_model_type m = read_molecules(text);
  EXPECT_FALSE(err_form) << err_mess_form;
  EXPECT_EQ(m.NumMol, 1);
  EXPECT_EQ(m.Mol.size(), 1);
  EXPECT_EQ(m.Mol(1).MolName, "water");
}

TEST(OcfMolecules, XyzFrameBeforeItsBlockIsNotUsed) {
  const molcrys_model_type m = read_molecules(join({{"XYZ_FRAME 1 0 0 0 1 0 0 0 0"}, water}));
  EXPECT_FALSE(err_form);
  ASSERT_EQ(m.NumMol, 1);
  EXPECT_FALSE(m.Mol(1).EulerSet);
}

TEST(OcfMolecules, BadFramesAreReportedAndTheReadingGoesOn) {
  // An `edge` of zero stands for a crystal whose cell is never set, not for a cell of zero length.
  struct bad_frame {
    std::string line;
    std::string_view mess;
    float edge;
  };
  // The first four lines fail as text: six numbers, a longer keyword, a tenth number and a
  // trailing word. The other three read well but define no axes. With z at (0,0,1) and the x point
  // at (0,0,2) the cross product is zero, and a first point on the origin gives z no length.
  const std::vector<bad_frame> cases = {
      {"XYZ_FRAME 0 0 1 1 0 0", Mess_Frame_Unreadable, 10.0f},
      {"XYZ_FRAMES 0 0 1 1 0 0 0 0 0", Mess_Frame_Unreadable, 10.0f},
      {"XYZ_FRAME 0 0 1 1 0 0 0 0 0 5", Mess_Frame_Unreadable, 10.0f},
      {"XYZ_FRAME 0 0 1 1 0 0 0 0 0 x", Mess_Frame_Unreadable, 10.0f},
      {"XYZ_FRAME 0 0 1 0 0 2 0 0 0", Mess_Frame_Undefined, 10.0f},  // collinear
      {"XYZ_FRAME 0 0 0 1 0 0 0 0 0", Mess_Frame_Undefined, 10.0f},  // first point at the origin
      {"XYZ_FRAME 0 0 1 1 0 0 0 0 0", Mess_Frame_Undefined, 0.0f},   // no cell
  };
  for (const bad_frame& c : cases) {
    SCOPED_TRACE(c.line);
    molcrys_model_type m;
    // `read_molecules` would set a cell, so this case calls the reader itself on a crystal left as
    // constructed.
    if (c.edge == 0.0f) {
      const farray<std::string, 1> f = lines_of(join({water, {c.line}, water}));
      init_err_form();
      readn_set_xtal_ocf_molec(f, f.size(), m);
    } else {
      m = read_molecules(join({water, {c.line}, water}), c.edge);
    }
    EXPECT_TRUE(err_form);
    EXPECT_EQ(err_mess_form, std::string(c.mess) + "water");
    // The second block is still read after the bad frame, so `err_form` alone does not mean that
    // molecules are missing.
    ASSERT_EQ(m.NumMol, 2);
    EXPECT_FALSE(m.Mol(1).EulerSet);
    EXPECT_EQ(m.Mol(1).Angles, vec3f{});
    // Normalising a zero-length axis would leave NaN in the matrix. The finite diagonal shows that
    // a rejected frame writes nothing of the kind.
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(std::isfinite(m.Mol(1).EulerMat(k, k)));
  }
}

TEST(OcfMolecules, FailedBlockEndsTheReadingWithItsMessageCut) {
  // The name is long enough to push the message over its limit. The fixed text takes 49 characters
  // and "MOLE abc " another 9, so a message cut at 150 keeps 92 of the 120 letters.
  const std::string name(120, 'n');
  const std::vector<std::string> text = join({water, {"MOLE abc " + name + " C", "O1 O 0 0 0"}, water});
  const molcrys_model_type m = read_molecules(text);
  EXPECT_TRUE(err_form);
  const std::string full = "Error reading the number of atoms in a molecule: MOLE abc " + name + " C";
  EXPECT_EQ(err_mess_form, full.substr(0, 150));
  // `NumMol` counts the complete molecules only, while the array has one more element for the
  // failed block. Loops over molecules must therefore run to `NumMol`, not to `Mol.size()`.
  EXPECT_EQ(m.NumMol, 1);
  // The failed block follows the complete ones; the third is not read.
  EXPECT_EQ(m.Mol.size(), 2);
  EXPECT_EQ(m.Mol(1).NumAtoms, 3);
}

TEST(OcfMolecules, AtomCountsAreCheckedAgainstTheLinesLeft) {
  {
    // The count still fits a 32-bit int, so it reads as a number and has to be refused by
    // comparison with the single line left. The zero `NumAtoms` below shows that the molecule was
    // not sized by the count.
    const molcrys_model_type m = read_molecules(join({water, {"MOLE 2000000000 big C", "C1 C 0 0 0"}}));
    EXPECT_TRUE(err_form);
    EXPECT_EQ(err_mess_form, std::string(Mess_Mole_Too_Many_Atoms) + "MOLE 2000000000 big C");
    EXPECT_EQ(m.NumMol, 1);
    EXPECT_EQ(m.Mol.size(), 2);
    EXPECT_EQ(m.Mol(2).NumAtoms, 0);
  }
  {
    // As many lines as atoms, but a comment among them: the block reader
    // runs out of lines.
    const molcrys_model_type m = read_molecules({"MOLE 2 pair C", "C1 C 0 0 0", "! end"});
    // Two lines follow the header for two atoms, so the check on the count passes and the failure
    // comes from the block reader instead, with its own message.
    EXPECT_TRUE(err_form);
    EXPECT_EQ(err_mess_form, "Error reading Molecule information!");
    EXPECT_EQ(m.NumMol, 0);
  }
}

TEST(OcfMolecules, NoMoleculeLeavesCrystalAndStateAlone) {
  molcrys_model_type m;
  // A value the reader would not produce from these lines, so finding it unchanged shows that the
  // crystal is left alone when no block is found.
  m.NumMol = 7;
  const farray<std::string, 1> f = lines_of({"CELL 10 10 10 90 90 90", "TITLE a MOLECULE", "! MOLE 1 x C"});
  set_err_form("earlier failure");
  readn_set_xtal_ocf_molec(f, f.size(), m);
  EXPECT_EQ(m.NumMol, 7);
  EXPECT_FALSE(m.Mol.allocated());
  EXPECT_TRUE(err_form);
  EXPECT_EQ(err_mess_form, "earlier failure");
}

TEST(OcfMolecules, EarlierFailureSurvivesMoleculesReadWell) {
  molcrys_model_type m;
  m.Cell = cubic_cell(10.0f);
  const farray<std::string, 1> f = lines_of(water);
  // The failure stands for one left by the cell reader. The molecule reader must neither clear it
  // on entry nor on success, because `readn_set_xtal_structure_molcr` has to report the first
  // failure.
  set_err_form(" Bad Cell Parameters...");
  readn_set_xtal_ocf_molec(f, f.size(), m);
  EXPECT_EQ(m.NumMol, 1);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(err_mess_form, " Bad Cell Parameters...");
}

// ---------------------------------------------------------------- whole-file readers

// A directory of its own for the files of one test.
class StructureFiles : public ::testing::Test {
 protected:
  // The process number keeps test programs running at the same time apart, and the counter does so
  // for the tests within one process. Tests may therefore reuse file names freely.
  void SetUp() override {
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("io_formats_files_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::create_directories(dir_);
  }
  // The overload with an error code does not throw on a failed removal, so cleaning up cannot turn
  // a passed test into a failed one.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string write(const std::string& name, const std::string& text) const {
    const fs::path p = dir_ / name;
    // Binary mode keeps "\r\n" as given. The stream is a temporary and closes at the end of this
    // statement, so the file is complete before its path is returned.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::string write_lines(const std::string& name, const std::vector<std::string>& lines) const {
    std::string t;
    for (const std::string& l : lines) t += l + "\n";
    return write(name, t);
  }
  std::string copy_fixture(const std::string& fixture, const std::string& name) const {
    const fs::path p = dir_ / name;
    fs::copy_file(data_path(fixture), p, fs::copy_options::overwrite_existing);
    return p.string();
  }
  fs::path dir_;
};

// In P m -3 m the atom at the origin has multiplicity 1, and the one at (0.1, 0.2, 0.3) lies in a
// general position with 48. Tests rely on both numbers and on the count of five lines.
const std::vector<std::string> simple_ocf = {
    "TITLE simple cubic test",
    "CELL 5.43 5.43 5.43 90 90 90",
    "SPGR P m -3 m",
    "ATOM Si1 Si 0 0 0 0.5 1.0",
    "ATOM O1 O 0.1 0.2 0.3 0.7 1.0"};

// Values are compared exactly, since both lists come from the same lines through the same format
// reader. The assertion on the counts leaves this helper before a shorter list is indexed past its
// end, but it does not stop the calling test.
void expect_same_atoms(const atom_set_type& a, const atom_set_type& b) {
  ASSERT_EQ(a.natoms, b.natoms);
  for (int i = 1; i <= a.natoms; ++i) {
    SCOPED_TRACE(a.atom(i).Lab);
    EXPECT_EQ(a.atom(i).Lab, b.atom(i).Lab);
    EXPECT_EQ(a.atom(i).X, b.atom(i).X);
    EXPECT_EQ(a.atom(i).Occ, b.atom(i).Occ);
    EXPECT_EQ(a.atom(i).Mult, b.atom(i).Mult);
    EXPECT_EQ(a.atom(i).Biso, b.atom(i).Biso);
    EXPECT_EQ(a.atom(i).U, b.atom(i).U);
    EXPECT_EQ(a.atom(i).Utype, b.atom(i).Utype);
  }
}

// Each fixture, read from disk with each spelling of its mode, gives what its
// format reader gives on the same lines, and the lines themselves.
TEST_F(StructureFiles, ModeChoosesTheFormatReader) {
  struct format_case {
    std::string fixture;
    std::vector<std::optional<std::string>> modes;
    std::optional<int> phase;
  };
  // A mode is judged by its first three letters, in either case: "cifx" selects CIF, while "ci",
  // "xyz" and no mode fall to the keyword format. The phase given with the SHELX file has no
  // effect, as the direct call below takes none.
  const std::vector<format_case> cases = {
      {"cif_corundum.cif", {"cif", "CIF", "Cif", "cifx"}, std::nullopt},
      {"cif_monoclinic_aniso.cif", {"cif"}, 1},
      {"io_formats_urea.ins", {"shx", "SHX"}, 3},
      {"io_formats_oxides.ocf", {std::nullopt, "OCF", "ocf", "ci", "xyz"}, std::nullopt},
      {"io_formats_oxides.ocf", {std::nullopt}, 2},
  };
  for (const format_case& c : cases) {
    const std::string path = copy_fixture(c.fixture, c.fixture);
    const std::vector<std::string> text = read_text(path);
    const farray<std::string, 1> f = lines_of(text);
    for (const std::optional<std::string>& mode : c.modes) {
      SCOPED_TRACE(c.fixture + " mode " + mode.value_or("(none)"));
      Cell_Type want_cell;
      group_symmetry_type want_spg;
      atom_set_type want_atoms;
      init_err_form();
      // `substr` accepts a mode shorter than three letters, so "ci" stays "ci" and matches neither
      // format name.
      const std::string sel = mode ? string_utilities::l_case(mode->substr(0, 3)) : "";
      if (sel == "cif")
        readn_set_xtal_cif(f.span(), f.size(), want_cell, want_spg, want_atoms, c.phase);
      else if (sel == "shx")
        readn_set_xtal_shx(f, f.size(), want_cell, want_spg, want_atoms);
      else
        readn_set_xtal_ocf(f, f.size(), want_cell, want_spg, want_atoms, c.phase);
      ASSERT_FALSE(err_form) << err_mess_form;

      Cell_Type cell;
      group_symmetry_type spg;
      atom_set_type atoms;
      file_lines_type lines;
      // Unlike the molecule reader, the whole-file reader starts by clearing the error state, so a
      // leftover failure must not survive a good read. The trailing blanks added to the path must
      // be dropped too.
      set_err_form("stale");
      readn_set_xtal_structure_split(path + "   ", cell, spg, atoms,
                                     mode ? std::optional<std::string_view>(*mode) : std::nullopt, c.phase, nullptr,
                                     &lines);
      ASSERT_FALSE(err_form) << err_mess_form;
      EXPECT_EQ(cell.cell, want_cell.cell);
      EXPECT_EQ(cell.ang, want_cell.ang);
      EXPECT_EQ(cell.cell_std, want_cell.cell_std);
      EXPECT_EQ(spg.NumSpg, want_spg.NumSpg);
      EXPECT_EQ(spg.Multip, want_spg.Multip);
      // Two empty results would also be equal, so these two checks make sure that something was
      // actually read.
      EXPECT_GT(spg.Multip, 0);
      EXPECT_GT(atoms.natoms, 0);
      expect_same_atoms(atoms, want_atoms);
      ASSERT_EQ(lines.nlines, static_cast<int>(text.size()));
      ASSERT_EQ(lines.line.size(), lines.nlines);
      for (int i = 1; i <= lines.nlines; ++i) EXPECT_EQ(lines.line(i), text[static_cast<std::size_t>(i - 1)]);
    }
  }
}

TEST_F(StructureFiles, CorundumFromDiskMatchesItsReference) {
  const std::string path = copy_fixture("cif_corundum.cif", "corundum.cif");
  Cell_Type cell;
  group_symmetry_type spg;
  atom_set_type atoms;
  readn_set_xtal_structure_split(path, cell, spg, atoms, "CIF");
  ASSERT_FALSE(err_form) << err_mess_form;
  EXPECT_FLOAT_EQ(cell.cell(1), 4.7602f);
  EXPECT_FLOAT_EQ(cell.cell(3), 12.9933f);
  EXPECT_FLOAT_EQ(cell.ang(3), 120.0f);
  EXPECT_EQ(spg.NumSpg, 167);
  EXPECT_EQ(spg.Multip, 36);
  ASSERT_EQ(atoms.natoms, 2);
  // The multiplicities 12 and 18 stand in the ratio 2:3 of Al2O3, counted in the hexagonal cell
  // with its 36 operators.
  EXPECT_EQ(atoms.atom(1).Mult, 12);
  EXPECT_EQ(atoms.atom(2).Mult, 18);
}

TEST_F(StructureFiles, JobInformationOfTheStructureInputFile) {
  const std::string path = copy_fixture("io_formats_oxides.ocf", "oxides.ocf");
  Cell_Type cell;
  group_symmetry_type spg;
  atom_set_type atoms;
  job_header_type job;
  // A value left over from an earlier use, to show that the job block is filled afresh rather than
  // added to.
  job.Num_Cmd = 99;
  readn_set_xtal_structure_split(path, cell, spg, atoms, std::nullopt, 2, &job);
  ASSERT_FALSE(err_form) << err_mess_form;
  EXPECT_EQ(spg.NumSpg, 136);
  EXPECT_EQ(job.Num_Patterns, 1);  // the PATT_ lines stand before phase 2
  EXPECT_EQ(job.Num_Phases, 1);
  EXPECT_EQ(job.Num_Cmd, 0);
  // A CIF or SHELX file fills no job information, and old arrays are gone.
  job.Num_Cmd = 99;
  const std::string cif = copy_fixture("cif_corundum.cif", "c.cif");
  readn_set_xtal_structure_split(cif, cell, spg, atoms, "cif", std::nullopt, &job);
  EXPECT_EQ(job.Num_Cmd, 0);
  EXPECT_FALSE(job.Patt_typ.allocated());
}

TEST_F(StructureFiles, MissingOrEmptyFileContainsNothing) {
  const std::string empty = write("empty.ocf", "");
  const std::string missing = (dir_ / "missing.ocf").string();
  // An empty file, a missing one, a name with trailing blanks and a directory all end in the same
  // message, so a caller cannot tell them apart by it.
  for (const std::string& name : {empty, missing, empty + "  ", dir_.string()}) {
    SCOPED_TRACE(name);
    Cell_Type cell = cubic_cell(3.0f);
    group_symmetry_type spg;
    spg.NumSpg = 77;
    atom_set_type atoms;
    // The atom list and the lines are filled beforehand to show the difference in treatment: both
    // are released on this failure, whereas the cell and the space group keep their old values.
    atom_module::allocate_atom_list(2, atoms);
    file_lines_type lines;
    lines.nlines = 1;
    lines.line = lines_of({"old"});
    readn_set_xtal_structure_split(name, cell, spg, atoms, std::nullopt, std::nullopt, nullptr, &lines);
    EXPECT_TRUE(err_form);
    // The name cut to 141 characters and the message to 150 (a deep temporary folder reaches both).
    EXPECT_EQ(err_mess_form, ("The file " + rtrim(name).substr(0, 141) + " contains nothing").substr(0, 150));
    EXPECT_EQ(cell.cell(1), 3.0f);
    EXPECT_EQ(spg.NumSpg, 77);
    EXPECT_EQ(atoms.natoms, 0);
    EXPECT_FALSE(atoms.atom.allocated());
    EXPECT_EQ(lines.nlines, 0);
    EXPECT_FALSE(lines.line.allocated());
  }
}

TEST(WholeFileMessages, LongNamesAreCut) {
  struct name_case {
    std::size_t length;
    std::string tail;
  };
  // "The file " takes 9 characters and " contains nothing" 17. A name of 124 thus gives exactly
  // 150; one of 130 leaves room for 11 characters of the tail; from 141 on the name fills the
  // message and nothing of the tail remains.
  const std::vector<name_case> cases = {
      {124, " contains nothing"}, {130, " contains n"}, {141, ""}, {200, ""}};
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.length);
    // The folder part is 31 characters long, so the filling brings the name to the wanted length.
    // The assertion below catches a change of the prefix that forgets this number.
    const std::string name = "/nonexistent_dir_of_io_formats/" + std::string(c.length - 31, 'x');
    ASSERT_EQ(name.size(), c.length);
    Cell_Type cell;
    group_symmetry_type spg;
    atom_set_type atoms;
    readn_set_xtal_structure_split(name, cell, spg, atoms);
    EXPECT_TRUE(err_form);
    EXPECT_EQ(err_mess_form, "The file " + name.substr(0, 141) + c.tail);
    EXPECT_LE(err_mess_form.size(), 150u);
  }
}

TEST_F(StructureFiles, NamesWithBackslashesOrAnotherCaseOfExtension) {
  const std::string path = write_lines("Phase.OCF", simple_ocf);
  std::string back = path;
  std::replace(back.begin(), back.end(), '/', '\\');
  const std::string stem = (dir_ / "Phase").string();
  // The file on disk is "Phase.OCF". The second name has every slash turned into a backslash, and
  // the last two differ from the file only in the case of the extension.
  for (const std::string& name : {path, back, stem + ".ocf", stem + ".Ocf"}) {
    SCOPED_TRACE(name);
    Cell_Type cell;
    group_symmetry_type spg;
    atom_set_type atoms;
    readn_set_xtal_structure_split(name, cell, spg, atoms, "OCF");
    ASSERT_FALSE(err_form) << err_mess_form;
    EXPECT_EQ(spg.NumSpg, 221);
    ASSERT_EQ(atoms.natoms, 2);
    EXPECT_EQ(atoms.atom(1).Mult, 1);
    EXPECT_EQ(atoms.atom(2).Mult, 48);
  }
  // The stem must still match exactly, and so must the extension's letters.
  for (const std::string& name : {(dir_ / "phase.ocf").string(), stem + ".oc", stem}) {
    // "phase.ocf" differs from the file in its stem, so this check presumes a file system that
    // distinguishes case.
    Cell_Type cell;
    group_symmetry_type spg;
    atom_set_type atoms;
    readn_set_xtal_structure_split(name, cell, spg, atoms);
    EXPECT_TRUE(err_form) << name;
  }
}

TEST_F(StructureFiles, LinesAreHandedBackWholeAndAlsoWhenTheFormatFails) {
  // The title has 6 + 190 + 4 = 200 characters. The file has no CELL line, so the format reader
  // fails although the file itself was read, and the lines must be handed back all the same.
  const std::string long_title = "TITLE " + std::string(190, 'w') + " end";
  const std::string path = write("nocell.ocf", long_title + "\r\nSPGR P 1\r\nATOM C1 C 0 0 0\r\n");
  Cell_Type cell;
  group_symmetry_type spg;
  atom_set_type atoms;
  file_lines_type lines;
  readn_set_xtal_structure_split(path, cell, spg, atoms, std::nullopt, std::nullopt, nullptr, &lines);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(err_mess_form, " Bad Cell Parameters...");
  ASSERT_EQ(lines.nlines, 3);
  EXPECT_EQ(lines.line(1), long_title);  // not cut at 132 columns, no CR
  EXPECT_EQ(lines.line(3), "ATOM C1 C 0 0 0");
}

TEST_F(StructureFiles, FileOpenOnAUnitIsReadWholeAndLeftOpen) {
  const std::string path = write_lines("open.ocf", simple_ocf);
  const int unit = units::free_unit();
  ASSERT_EQ(units::open_unit(unit, path, "old", "rewind", "read"), 0);
  std::string first;
  // Reading one record leaves the unit positioned after the title. Five lines in the result then
  // show that the reader takes the file from its start and not from where the unit stood.
  ASSERT_EQ(units::read_record(unit, first), 0);
  Cell_Type cell;
  group_symmetry_type spg;
  atom_set_type atoms;
  file_lines_type lines;
  readn_set_xtal_structure_split(path, cell, spg, atoms, std::nullopt, std::nullopt, nullptr, &lines);
  EXPECT_FALSE(err_form) << err_mess_form;
  EXPECT_EQ(lines.nlines, 5);
  EXPECT_TRUE(units::is_connected(unit));
  // The unit belongs to this test, which opened it, and the reader leaves it connected, so it has
  // to be closed here before the folder is removed.
  units::close_unit(unit);
}

// ---------------------------------------------------------------- molecular crystals

const std::vector<std::string> molecular_ocf = join({{"TITLE ice with two molecules", "CELL 7.5 7.5 7.5 90 90 90",
                                                      "SPGR P m -3 m", "ATOM Na1 Na 0 0 0 0.5 1.0",
                                                      "ATOM Cl1 Cl 0.5 0.5 0.5 0.6 1.0"},
                                                     water,
                                                     {"XYZ_FRAME 0 0 1 1 0 0 0.25 0.25 0.25"},
                                                     water});

TEST_F(StructureFiles, MolecularCrystalOfAStructureInputFile) {
  const std::string path = write_lines("ice.ocf", molecular_ocf);
  molcrys_model_type m;
  // Both counts are set to wrong values first, so that the 2 and 2 found below must come from the
  // file.
  m.NumFree = 5;
  m.NumMol = 9;
  file_lines_type lines;
  readn_set_xtal_structure_molcr(path, m, std::nullopt, std::nullopt, nullptr, &lines);
  ASSERT_FALSE(err_form) << err_mess_form;
  EXPECT_EQ(lines.nlines, static_cast<int>(molecular_ocf.size()));
  EXPECT_EQ(m.SpaceGroup.NumSpg, 221);
  ASSERT_EQ(m.NumFree, 2);
  ASSERT_EQ(m.Atm.size(), 2);
  EXPECT_EQ(m.Atm(1).Lab, "Na1");
  EXPECT_EQ(m.Atm(1).Mult, 1);
  EXPECT_EQ(m.Atm(2).Lab, "Cl1");
  ASSERT_EQ(m.NumMol, 2);
  // A MOLE block leaves this flag false, so true here shows the extra step of the crystal reader
  // after the molecules are read. It needs a cell without zero lengths, and it applies with or
  // without a frame.
  EXPECT_TRUE(m.Mol(1).InCrystal);
  EXPECT_TRUE(m.Mol(2).InCrystal);
  EXPECT_TRUE(m.Mol(1).EulerSet);
  EXPECT_FLOAT_EQ(m.Mol(1).Centre(1), 0.25f);
  EXPECT_FALSE(m.Mol(2).EulerSet);
}

TEST_F(StructureFiles, MolecularCrystalWithoutAtomsOrWithAZeroCellLength) {
  {
    std::vector<std::string> t = molecular_ocf;
    // The end of the range is exclusive: elements 3 and 4 go, after the title, the cell and the
    // group at 0 to 2.
    t.erase(t.begin() + 3, t.begin() + 5);  // the two ATOM lines
    const std::string path = write_lines("noatoms.ocf", t);
    molcrys_model_type m;
    readn_set_xtal_structure_molcr(path, m);
    ASSERT_FALSE(err_form) << err_mess_form;
    EXPECT_EQ(m.NumFree, 0);
    EXPECT_FALSE(m.Atm.allocated());
    EXPECT_EQ(m.NumMol, 2);
  }
  {
    // One zero cell length is enough to skip the step that marks the molecules as being in the
    // crystal. The two kinds of block start from different flags, so the test shows that neither
    // is changed, and no error is raised.
    const std::vector<std::string> t = join({{"CELL 0 7.5 7.5 90 90 90", "SPGR P 1"},
                                             water,
                                             {"MOLEX 1 ion F", "0.1 0.2 0.3 10 20 30 P ISO", "0 0 0 0 0 0",
                                              "Cu1 Cu 0 0 0"}});
    const std::string path = write_lines("zerocell.ocf", t);
    molcrys_model_type m;
    readn_set_xtal_structure_molcr(path, m);
    ASSERT_FALSE(err_form) << err_mess_form;
    ASSERT_EQ(m.NumMol, 2);
    EXPECT_FALSE(m.Mol(1).InCrystal);  // as the MOLE block left it
    EXPECT_TRUE(m.Mol(2).InCrystal);   // as the MOLEX block left it
  }
}

TEST_F(StructureFiles, MolecularCrystalKeepsTheFirstFailure) {
  std::vector<std::string> t = molecular_ocf;
  t.erase(t.begin() + 2);  // the SPGR line
  const std::string path = write_lines("nospgr.ocf", t);
  molcrys_model_type m;
  m.NumFree = 4;
  readn_set_xtal_structure_molcr(path, m);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(err_mess_form, " Problems reading the Space Group symbol/number");
  // The molecules are read all the same; the free atoms are not stored.
  EXPECT_EQ(m.NumMol, 2);
  // The cell is good here, so it is the failed space group that keeps the molecules from being
  // marked. The old free-atom count of 4 must not survive either.
  EXPECT_FALSE(m.Mol(1).InCrystal);
  EXPECT_EQ(m.NumFree, 0);
  EXPECT_FALSE(m.Atm.allocated());
}

TEST_F(StructureFiles, MolecularCrystalOfACifOrShelxFile) {
  const std::string cif = copy_fixture("cif_corundum.cif", "corundum.cif");
  molcrys_model_type m;
  readn_set_xtal_structure_molcr(cif, m, "cif");
  ASSERT_FALSE(err_form) << err_mess_form;
  EXPECT_EQ(m.SpaceGroup.NumSpg, 167);
  EXPECT_EQ(m.NumFree, 2);
  EXPECT_EQ(m.Atm(2).Mult, 18);
  EXPECT_EQ(m.NumMol, 0);
  EXPECT_FALSE(m.Mol.allocated());

  const std::string ins = copy_fixture("io_formats_urea.ins", "urea.ins");
  // The same crystal is used again without a reset, so the five atoms must replace the two of the
  // CIF file.
  readn_set_xtal_structure_molcr(ins, m, "shx", 4);
  ASSERT_FALSE(err_form) << err_mess_form;
  EXPECT_EQ(m.NumFree, 5);
  EXPECT_EQ(m.Atm(1).Lab, "C1");

  // A file that cannot be read also empties the free atoms of the previous successful call, so old
  // atoms cannot be mistaken for new ones.
  readn_set_xtal_structure_molcr((dir_ / "none.cif").string(), m, "cif");
  EXPECT_TRUE(err_form);
  EXPECT_EQ(m.NumFree, 0);
  EXPECT_FALSE(m.Atm.allocated());
}

}  // namespace
