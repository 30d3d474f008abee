// The molecule converter end to end: its file names, its dialogue, the
// refusals and skipped molecules with their messages, the two-molecule file
// whose blocks the engine's control-file reader reads back and places where
// the crystal file has the atoms, and the frame and Cartesian coordinates of a
// triclinic molecule against gemmi (tests/data/tools/zettrin, written by
// scripts/gen_zettrin_fixture.py).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/fcal1.h"
#include "engine/zvrgb.h"
#include "tests/tools/zettrin_support.h"
#include "tests/engine/test_pcr_phase_support.h"
#include "tests/engine/test_rigid_support.h"
#include "tools/zettrin/mol_param.h"

namespace {

namespace fs = std::filesystem;
using tools_test::lines_of;
using tools_test::numbers_of;
using tools_test::slurp;
namespace mp = zettrin::mol_param;
namespace un = crystlib::units;
namespace tp = engine::tessival_params;
namespace rb = engine::rigid_body;

fs::path data(const std::string& name) { return fs::path(TEST_DATA_DIR) / "tools" / "zettrin" / name; }


// A run in a scratch directory of its own, with the screen (and the keyboard,
// when answers are given) on files there.
class Zettrin : public tools_test::console_run {
 protected:
  int run(const std::vector<std::string>& args, const std::string* answers = nullptr) {
    return run_program(zettrin::mol_param::run, args, answers ? *answers : std::string());
  }
  void copy(const std::string& name, const std::string& as) { fs::copy_file(data(name), dir_ / as); }
};

TEST(ZettrinNames, InputAndOutputNamesFromTheArguments) {
  struct row {
    std::vector<std::string> args;
    const char* in;
    const char* out;
    bool err;
  };
  const row rows[] = {
      {{"mol"}, "mol.ocf", "mol.tpcr", false},
      {{"mol.dat"}, "mol.dat", "mol.tpcr", false},
      {{"mol", "out.txt"}, "mol.ocf", "out.tpcr", false},
      {{"mol", "out"}, "mol.ocf", "out.tpcr", false},
      // The "." tests look at the file's own name: a full stop in a folder's
      // name is not an extension (the output stays in that folder).
      {{"d.v/mol"}, "d.v/mol.ocf", "d.v/mol.tpcr", false},
      {{"d.v/mol.txt", "e.w/out put"}, "d.v/mol.txt", "e.w/out put.tpcr", false},
      {{"d.v\\mol", "e.w\\out.x"}, "d.v\\mol.ocf", "e.w\\out.tpcr", false},
      {{"X.tpcr", "X.tpcr"}, "X.tpcr", "X.tpcr", false},
      {{"a", "b", "c"}, "", "", true},
      {{"  "}, "", "", true},
  };
  for (const row& r : rows) {
    mp::getinfo_command(r.args);
    EXPECT_EQ(mp::err_command, r.err) << r.args[0];
    if (r.err) continue;
    EXPECT_EQ(mp::infile, r.in) << r.args[0];
    EXPECT_EQ(mp::outfile, r.out) << r.args[0];
  }
}

TEST_F(Zettrin, DialogueAsksBothNamesBeforeLookingAtThem) {
  copy("two_molecules.ocf", "two.ocf");
  std::string answers = "two\n\n";
  ASSERT_EQ(run({}, &answers), 0) << screen;
  EXPECT_EQ(screen.rfind(" =>  Input Data File (.ocf ):  => Output Data File (.tpcr): ", 0), 0u) << screen;
  EXPECT_TRUE(fs::exists("two.tpcr"));
  // An empty first answer still leads to the second question, then to the stop.
  answers = "\nout\n";
  EXPECT_EQ(run({}, &answers), 1);
  EXPECT_NE(screen.find(" => Output Data File (.tpcr): "), std::string::npos);
  EXPECT_NE(screen.find("  => No molecule is loaded!... program interrupted!"), std::string::npos) << screen;
  EXPECT_FALSE(fs::exists("out.tpcr"));
}

TEST_F(Zettrin, RefusalsLeaveEarlierFilesAsTheyWere) {
  copy("two_molecules.ocf", "X.tpcr");
  const std::string before = slurp("X.tpcr");
  EXPECT_EQ(run({"X.tpcr", "X.tpcr"}), 1);
  EXPECT_NE(screen.find(" => The output file would replace the input file: X.tpcr"), std::string::npos) << screen;
  EXPECT_EQ(slurp("X.tpcr"), before);

  EXPECT_EQ(run({"missing"}), 1);
  EXPECT_NE(screen.find(" => Error opening the file: missing.ocf"), std::string::npos) << screen;
  // A named pipe would give lines without end: refused before it is opened.
  ASSERT_EQ(::mkfifo("pipe.ocf", 0600), 0);
  EXPECT_EQ(run({"pipe"}), 1);
  EXPECT_NE(screen.find(" => Error opening the file: pipe.ocf: not a regular file"), std::string::npos) << screen;

  // A crystal file without molecules: the earlier output stays, no temporary is left.
  std::ofstream("empty.ocf") << "CELL 5 5 5 90 90 90\n";
  std::ofstream("empty.tpcr") << "old\n";
  EXPECT_EQ(run({"empty"}), 1);
  EXPECT_NE(screen.find("  => No molecule is loaded!... program interrupted! (empty.ocf)"), std::string::npos);
  EXPECT_EQ(slurp("empty.tpcr"), "old\n");
  for (const auto& e : fs::directory_iterator(".")) EXPECT_NE(e.path().extension(), ".part");

  // A crystal file cut inside the last atom's coordinates, with and without
  // its last line end: refused, not converted with z = 0.
  for (const char* end : {"", "\n"}) {
    std::ofstream("cut.ocf") << "CELL 5 6 7 90 90 90\nMOLE 3 m F\nA1 C 0.1 0.1 0.1\nA2 C 0.2 0.1 0.1\nA3 C 0.1 0.2" << end;
    EXPECT_EQ(run({"cut"}), 1) << screen;
    EXPECT_NE(screen.find(" => Molecule #1 not read: Error reading the atoms in the molecule: m: the file ends inside "
                          "this atom line: A3 C 0.1 0.2 (cut.ocf)"),
              std::string::npos)
        << screen;
  }

  // A count above the atoms written: the frame line after them is not taken
  // for the last atom (the molecule would lose its frame, with an atom
  // "XYZ_Fr" of species 0.25), whatever the kind of coordinates.
  for (const char* kind : {"F", "Z"}) {
    std::ofstream("count.ocf") << "CELL 10 10 10 90 90 90\nMOLE 4 w " << kind
                               << "\nO1 O 0.25 0.25 0.25\nH1 H 0.35 0.25 0.25 1 0 0\nH2 H 0.25 0.35 0.25 1 2 0\n"
                                  "XYZ_Frame  0.25 0.25 0.35  0.35 0.25 0.25  0.25 0.25 0.25\n";
    std::ofstream("count.tpcr") << "old\n";
    EXPECT_EQ(run({"count"}), 1) << kind << "\n" << screen;
    EXPECT_NE(screen.find(" => Molecule #1 not read: Error reading the atoms in the molecule: w: 4 atoms are announced, "
                          "the block ends after 3: XYZ_Frame  0.25 0.25 0.35  0.35 0.25 0.25  0.25 0.25 0.25 (count.ocf)"),
              std::string::npos)
        << kind << "\n" << screen;
    EXPECT_EQ(slurp("count.tpcr"), "old\n") << kind;
  }
}

// A code of several full stops names its crystal file without the ".ocf":
// the run reads it and writes the blocks beside it under the same name. A
// file that stands under the name as typed is read as it is.
TEST_F(Zettrin, ACodeOfSeveralFullStopsFindsItsCrystalFile) {
  const struct {
    const char* file;  // the crystal file that stands in the folder
    const char* arg;
    const char* out;
  } rows[] = {
      {"ba.so.4.ocf", "ba.so.4", "ba.so.4.tpcr"},
      {"run v1.2.ocf", "run v1.2", "run v1.2.tpcr"},
      {"UP.OCF", "UP.OCF", "UP.tpcr"},
      {"mol.dat", "mol.dat", "mol.tpcr"},
  };
  for (const auto& r : rows) {
    copy("two_molecules.ocf", r.file);
    EXPECT_EQ(run({r.arg}), 0) << r.arg << "\n" << screen;
    EXPECT_NE(screen.find(std::string("see output file: ") + r.out), std::string::npos) << r.arg << "\n" << screen;
    EXPECT_TRUE(fs::is_regular_file(r.out)) << r.arg;
    EXPECT_EQ(slurp(r.file), slurp(data("two_molecules.ocf").string())) << r.arg;
  }
  // Neither the name nor the name with ".ocf": the message names the name typed.
  EXPECT_EQ(run({"no.such.4"}), 1);
  EXPECT_NE(screen.find(" => Error opening the file: no.such.4"), std::string::npos) << screen;
}

// A name is held in 150 characters. One that fits is used whole; a longer
// one, given or made by the program (the extension it adds), is refused with
// the limit named: cut, the input would be another file and the output would
// lose the end of its extension (mol.tpc) or of its folder.
TEST_F(Zettrin, NamesLongerThanTheirLimitAreRefusedNotCut) {
  const std::string folder = std::string(100, 'd');
  fs::create_directory(folder);
  // folder/ + stem + ".ocf" or ".tpcr": the stem that makes 150 and 151.
  const std::string in150 = folder + "/" + std::string(150 - 101 - 4, 'm');
  const std::string out150 = folder + "/" + std::string(150 - 101 - 5, 'o');
  copy("two_molecules.ocf", in150 + ".ocf");
  copy("two_molecules.ocf", in150 + "m.ocf");
  struct row {
    std::vector<std::string> args;
    const char* refusal;  // nullptr: the run converts and writes
    std::string written;
  };
  const row rows[] = {
      {{in150, out150}, nullptr, out150 + ".tpcr"},
      {{in150 + "m", out150}, " => The name of the crystal file is longer than 150 characters: ", ""},
      {{in150, out150 + "o"}, " => The name of the output file is longer than 150 characters: ", ""},
      // The output named after the input: mol.ocf of 150 gives mol.tpcr of 151.
      {{in150}, " => The name of the output file is longer than 150 characters: ", ""},
  };
  for (const row& r : rows) {
    const int rc = run(r.args);
    std::vector<std::string> outputs;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() != ".ocf") outputs.push_back(e.path().string());
    if (!r.refusal) {
      EXPECT_EQ(rc, 0) << screen;
      EXPECT_EQ(outputs, std::vector<std::string>{r.written}) << screen;
      fs::remove(r.written);
      continue;
    }
    EXPECT_EQ(rc, 1) << r.args[0];
    EXPECT_NE(screen.find(r.refusal), std::string::npos) << screen;
    EXPECT_NE(errors.find(r.refusal), std::string::npos) << errors;
    EXPECT_TRUE(outputs.empty()) << outputs.front();
  }
}

TEST_F(Zettrin, MoleculesThatCannotBeConvertedAreNamedAndSkipped) {
  struct row {
    const char* what;
    std::string ocf;
    const char* message;
  };
  const std::string atoms3 =
      "A1 C 0.1 0.1 0.1\nA2 C 0.2 0.1 0.1\nA3 C 0.1 0.2 0.1\n";
  const row rows[] = {
      {"frame without a cell", "MOLE 3 m F\n" + atoms3 + "XYZ_Frame 0.2 0.1 0.1 0.1 0.2 0.1 0.1 0.1 0.1\n",
       " => Molecule #1 has an XYZ_Frame line but no cell was given: it is skipped (bad.ocf)"},
      {"collinear frame", "CELL 5 6 7 90 90 90\nMOLE 3 m F\n" + atoms3 + "XYZ_Frame 0.3 0.1 0.1 0.2 0.1 0.1 0.1 0.1 0.1\n",
       " => Molecule #1 skipped: the three points of its XYZ_Frame line coincide or lie on one line (bad.ocf)"},
      {"Cartesian molecule without frame in a cell", "CELL 5 6 7 90 90 90\nMOLE 3 m C\n" + atoms3,
       " => Molecule #1 skipped: Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates "
       "(bad.ocf)"},
      {"Z-matrix of two atoms without cell", "MOLE 2 m Z\nA1 C 0 0 0\nA2 C 1.5 0 0 1 0 0\nMOLE 3 m F\n" + atoms3,
       " => Molecule #2 skipped: Error in Zmatrix_to_Spherical"},
  };
  for (const row& r : rows) {
    std::ofstream("bad.ocf") << r.ocf;
    EXPECT_EQ(run({"bad"}), 0) << r.what;
    EXPECT_NE(screen.find(r.message), std::string::npos) << r.what << "\n" << screen;
    // A file without a cell is named as the one that lacks it.
    if (r.ocf.find("CELL") == std::string::npos) {
      EXPECT_NE(screen.find(" => No cell given! ... program interrupted! (bad.ocf)"), std::string::npos) << r.what;
    }
    const std::string out = slurp("bad.tpcr");
    // Nothing of a skipped molecule is listed or written as a block.
    EXPECT_EQ(out.find(" => OUTPUT MOLECULE #"), std::string::npos) << r.what;
    EXPECT_EQ(out.find("!Atom Typ"), std::string::npos) << r.what;
  }
}

TEST_F(Zettrin, TenMoleculesAreReadAndTheBlocksAfterThemAreNamed) {
  // The blocks past the tenth are left out with a message that counts them
  // and quotes the first (they were dropped without a word); ten blocks
  // leave nothing out and say nothing.
  const struct {
    int blocks;
    std::string message;
  } cases[] = {
      {10, ""},
      {11, " => Only the first 10 molecules are read: 1 molecule block after them is left out, from: MOLE 3 m11 F "
           "(many.ocf)"},
      {13, " => Only the first 10 molecules are read: 3 molecule blocks after them are left out, from: mole 3 m11 F "
           "(many.ocf)"},
  };
  for (const auto& c : cases) {
    std::string ocf = "CELL 5 6 7 90 90 90\n";
    for (int k = 1; k <= c.blocks; ++k)
      ocf += std::string(c.blocks == 13 && k > 10 ? "  mole" : "MOLE") + " 3 m" + std::to_string(k) +
             " F\nA1 C 0.1 0.1 0.1\nA2 C 0.3 0.1 0.1\nA3 C 0.1 0.3 0.1\n";
    std::ofstream("many.ocf") << ocf;
    ASSERT_EQ(run({"many"}), 0) << screen;
    EXPECT_NE(screen.find(" => Number of molecules read: 10"), std::string::npos) << screen;
    EXPECT_NE(screen.find("        Name of molecule #10: m10"), std::string::npos);
    EXPECT_EQ(screen.find("Name of molecule #11"), std::string::npos) << screen;
    EXPECT_EQ(slurp("many.tpcr").find("m11"), std::string::npos);
    if (c.message.empty())
      EXPECT_EQ(screen.find("Only the first"), std::string::npos) << screen;
    else
      EXPECT_NE(screen.find(c.message + "\n"), std::string::npos) << screen;
  }
}

TEST_F(Zettrin, ABlockInLowerCaseAfterAFramelessMoleculeIsReadWithItsFrame) {
  // The reader takes a block header in any case; the scan for a frame passed
  // over a lower-case one after a molecule without frame, losing it and
  // giving its frame to the molecule before.
  for (const char* header : {"MOLE", "mole", "  Mole", "molex"}) {
    std::string second = std::string(header) + " 3 b F\n";
    if (std::string(header) == "molex") second += " 0.5 0.5 0.5 0 0 0 E 0\n 0 0 0 0 0 0\n";
    std::ofstream("t.ocf") << "CELL 5 6 7 90 90 90\n"
                              "MOLE 3 a F\nA1 C 0.1 0.1 0.1\nA2 C 0.3 0.1 0.1\nA3 C 0.1 0.3 0.1\n"
                           << second
                           << "B1 N 0.6 0.6 0.6\nB2 N 0.8 0.6 0.6\nB3 N 0.6 0.8 0.6\n"
                              "XYZ_Frame 0.8 0.6 0.6  0.6 0.8 0.6  0.6 0.6 0.6\n";
    ASSERT_EQ(run({"t"}), 0) << header << screen;
    EXPECT_NE(screen.find(" => Number of molecules read:  2"), std::string::npos) << header << screen;
    EXPECT_NE(screen.find("        Name of molecule # 2: b"), std::string::npos) << header;
    EXPECT_FALSE(mp::frame_given(1)) << header;
    EXPECT_TRUE(mp::frame_given(2)) << header;
  }
}

TEST_F(Zettrin, AnAtomLinePastTheCountOfItsBlockIsNamed) {
  // A block announcing one atom fewer than its lines: the last atom line
  // was passed over without a word. Lines of other shapes between a block
  // and its frame are passed over quietly as before.
  const struct {
    std::string line;
    bool named;
  } cases[] = {
      {"A4 C 0.3 0.3 0.3", true},
      {"\tA4\tC\t0.3 0.3 0.3 1 2 3 0.5 1.0 VARY", true},
      {"A4 C 0.3 0.3 0.3 ! the fourth", true},
      {"Atom O1 0.3 0.3 0.3 0.5 1.0", false},
      {"Spgr P 1", false},
      {"! A4 C 0.3 0.3 0.3", false},
      {"A4 C 0.3 0.3", false},
  };
  for (const auto& c : cases) {
    std::ofstream("t.ocf") << "CELL 5 6 7 90 90 90\nMOLE 3 a F\nA1 C 0.1 0.1 0.1\nA2 C 0.3 0.1 0.1\nA3 C 0.1 0.3 0.1\n"
                           << c.line << "\nXYZ_Frame 0.3 0.1 0.1  0.1 0.3 0.1  0.1 0.1 0.1\n";
    ASSERT_EQ(run({"t"}), 0) << c.line << screen;
    EXPECT_TRUE(mp::frame_given(1)) << c.line;
    const std::string message = " => Molecule #1 (a, 3 atoms): a line after its atoms is not read: ";
    if (c.named) {
      std::string shown = c.line;
      std::replace(shown.begin(), shown.end(), '\t', ' ');
      shown = shown.substr(shown.find_first_not_of(' '));
      EXPECT_NE(screen.find(message + shown + " (t.ocf)\n"), std::string::npos) << screen;
    } else {
      EXPECT_EQ(screen.find("is not read"), std::string::npos) << c.line << screen;
    }
  }
}

TEST_F(Zettrin, AFrameLineThatCannotBeReadIsNamed) {
  // The molecule is left without a frame, as before, but the screen said
  // only that no frame had been given.
  const struct {
    std::string frame;
    bool read;
  } cases[] = {
      {"XYZ_Frame 0.3 0.1 0.1  0.1 0.3 0.1  0.1 0.1 0.1", true},
      {"XYZ_Frame 0.3 0.1 0.1  0.1 0.3", false},
      {"XYZ_Frame 0.3 0.1 0.1  0.1 0.3 0.1  0.1 0.1 x", false},
      {"XYZ_Frame", false},
  };
  for (const auto& c : cases) {
    std::ofstream("t.ocf") << "CELL 5 6 7 90 90 90\nMOLE 3 a F\nA1 C 0.1 0.1 0.1\nA2 C 0.3 0.1 0.1\nA3 C 0.1 0.3 0.1\n"
                           << c.frame << "\n";
    ASSERT_EQ(run({"t"}), 0) << c.frame << screen;
    EXPECT_EQ(mp::frame_given(1), c.read) << c.frame;
    const std::string message = " => Molecule #1 (a): its XYZ_Frame line is not read (nine numbers, three points, are "
                                "needed): " + c.frame + " (t.ocf)\n";
    EXPECT_EQ(screen.find(message) != std::string::npos, !c.read) << screen;
  }
}

TEST_F(Zettrin, AMolexPlacementTheFrameReplacesIsNamed) {
  // The frame places the blocks; a MOLEX centre or orientation of its own
  // was dropped without a word, and the blocks stood elsewhere than the
  // user had written.
  const struct {
    std::string head, placement;
    bool named;
  } cases[] = {
      {"MOLEX 3 Water Z", " 0.25 0.25 0.25  0.0 0.0 0.0 E 0\n 0 0 0 0 0 0\n", false},
      {"MOLEX 3 Water Z", " 0.5 0.25 0.25  0.0 0.0 0.0 E 0\n 0 0 0 0 0 0\n", true},
      {"MOLEX 3 Water Z", " 0.25 0.25 0.25  30.0 0.0 0.0 E 0\n 0 0 0 0 0 0\n", true},
      {"MOLE 3 Water Z", "", false},
  };
  for (const auto& c : cases) {
    std::ofstream("w.ocf") << "CELL 10 10 10 90 90 90\nSpgr P 1\n" << c.head << "\n" << c.placement
                           << "OW O 0.0 0.0 0.0 0 0 0 1.0 1.0\nHW1 H 0.9572 0.0 0.0 1 0 0 2.0 1.0\n"
                              "HW2 H 0.9572 104.52 0.0 1 2 0 2.0 1.0\n"
                              "XYZ_Frame 0.25 0.25 0.35  0.35 0.25 0.25  0.25 0.25 0.25\n";
    ASSERT_EQ(run({"w"}), 0) << c.placement << screen;
    const std::string message =
        " => Molecule #1 (Water): the centre and angles of its MOLEX block are replaced by its XYZ_Frame line "
        "(centre at its third point,  0.25000  0.25000  0.25000) (w.ocf)\n";
    EXPECT_EQ(screen.find(message) != std::string::npos, c.named) << c.placement << screen;
    // Wherever the MOLEX line put it, the oxygen of the blocks is at the frame's centre.
    const std::string out = slurp("w.tpcr");
    EXPECT_NE(out.find("\nOW   O       0.25000  0.25000  0.25000"), std::string::npos) << c.placement;
  }
}

// The lines after the second comment line of block b (1 spherical, 2
// Cartesian, 3 Z-matrix) of molecule m, up to the next empty line.
std::vector<std::string> block_lines(const std::vector<std::string>& out, int m, int b) {
  std::vector<std::string> v;
  int mol = 0, blk = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i].rfind(" => OUTPUT MOLECULE #", 0) == 0) ++mol, blk = 0;
    if (out[i].rfind("!Atom Typ", 0) == 0 && mol == m && ++blk == b) {
      for (std::size_t j = i + 2; j < out.size() && !out[j].empty(); ++j) v.push_back(out[j]);
      return v;
    }
  }
  return v;
}

TEST_F(Zettrin, TwoFramedMoleculesGiveBlocksTheEngineReadsAndPlacesBack) {
  copy("two_molecules.ocf", "two.ocf");
  ASSERT_EQ(run({"two"}), 0) << screen;
  EXPECT_NE(screen.find(" => Number of molecules read:  2"), std::string::npos);
  EXPECT_NE(screen.find("        Name of molecule # 2: Ammonia"), std::string::npos);
  EXPECT_NE(screen.find(" => Program finished ... see output file: two.tpcr"), std::string::npos);
  const auto out = lines_of(slurp("two.tpcr"));
  const std::string pcr = slurp(fs::path(TEST_DATA_DIR) / "engine" / "rigid_job" / "rigid_z.pcr");

  // Line A and line C of every atom are 86 columns wide.
  for (int m = 1; m <= 2; ++m)
    for (int b = 1; b <= 3; ++b) {
      const auto v = block_lines(out, m, b);
      ASSERT_EQ(v.size(), m == 1 ? 20u : 16u) << m << " " << b;
      EXPECT_EQ(v[0].size(), 86u) << v[0];
      EXPECT_EQ(v[2].size(), 86u) << v[2];
      for (std::size_t a = 4; a < v.size(); a += 4) EXPECT_EQ(v[a].size(), 86u) << v[a];
    }

  rigid_test::model_guard guard;
  un::open_unit(8, "job.sum", "replace");
  engine::tessival_inout::FILENAM = "job";
  const int kinds[3] = {0, 1, 3};
  for (int m = 1; m <= 2; ++m)
    for (int b = 1; b <= 3; ++b) {
      SCOPED_TRACE("molecule " + std::to_string(m) + ", block " + std::to_string(b));
      const auto v = block_lines(out, m, b);
      const int n = static_cast<int>(v.size() / 4);
      // The control file of the BaSO4 job with the block as its only atoms.
      std::string text = pcr_phase_test::replaced(pcr, "\n   6   0   0 0.0", "\n" + std::string(3, ' ') +
                                                                            std::to_string(n) + "   0   0 0.0");
      const std::size_t from = text.find("\nBa   BA");
      const std::size_t to = text.find("\n!-------> Profile");
      ASSERT_NE(from, std::string::npos);
      std::string atoms;
      for (const auto& l : v) atoms += "\n" + l;
      text.replace(from, to - from, atoms);
      std::ofstream("blk.pcr") << text;
      ASSERT_EQ(pcr_phase_test::read_file(dir_ / "blk.pcr"), 0) << pcr_phase_test::messages();
      ASSERT_EQ(tp::NATOM(1), n);

      // The run holds the angles in radians from its first listing on.
      const float d2r = static_cast<float>(M_PI / 180.0);
      for (int j : {7, 8, 15}) tp::XL(1, j) *= d2r;
      for (int i = 1; i <= n; ++i)
        if (kinds[b - 1] != 1) tp::XL(i, 10) *= d2r, tp::XL(i, 11) *= d2r;
      rigid_test::set_phase(1, 7.655f, 9.256f, 6.026f, 90.0f, 104.05f, 90.0f);
      engine::fcal1::ICYCLE = rb::irun_rgb = 1;
      rb::first_ph(1) = 0;
      rb::first(1, 1, n, 0);
      rb::init_rgb(1);
      const auto& cr = tp::cellp(1).Cr_Orth_cel;
      for (int i = 1; i <= n; ++i) {
        const std::string& a = v[static_cast<std::size_t>(4 * (i - 1))];
        EXPECT_EQ(tp::IMAGR(i), kinds[b - 1]);
        // Where the atom stands in the crystal: the x, y, z columns of its line.
        const auto x = numbers_of(a.substr(11, 27));
        ASSERT_EQ(x.size(), 3u) << a;
        const crystlib::vec3f d{tp::XL(i, 1) - static_cast<float>(x[0]), tp::XL(i, 2) - static_cast<float>(x[1]),
                                tp::XL(i, 3) - static_cast<float>(x[2])};
        const crystlib::vec3f dc = crystlib::matmul(cr, d);
        // yc and zc of the Cartesian block carry three decimals.
        EXPECT_LT(std::sqrt(dc(1) * dc(1) + dc(2) * dc(2) + dc(3) * dc(3)), b == 2 ? 8.0e-4 : 1.0e-4) << a;
      }
    }
  un::close_unit(8);
  // The sulfate's columns are the crystal file's own positions.
  const auto s = block_lines(out, 1, 2);
  EXPECT_EQ(s[4].substr(0, 38), "SO2  O       0.25931  0.56754  0.15534");
  EXPECT_EQ(s[16].substr(0, 38), "SO5  O       0.34362  0.33341  0.32150");
}

TEST_F(Zettrin, TriclinicFrameAndCartesianCoordinatesAsGemmiGives) {
  copy("triclinic.ocf", "tri.ocf");
  ASSERT_EQ(run({"tri"}), 0) << screen;
  const auto out = lines_of(slurp("tri.tpcr"));
  std::vector<std::vector<double>> orth, frame;
  std::map<std::string, std::vector<double>> cart;
  for (const auto& l : lines_of(slurp(data("triclinic_gemmi.txt")))) {
    std::istringstream w(l);
    std::string key;
    w >> key;
    if (key == "orth") orth.push_back(numbers_of(l.substr(5)));
    if (key == "frame") frame.push_back(numbers_of(l.substr(6)));
    if (key == "cart") {
      std::string label;
      w >> label;
      cart[label] = numbers_of(l.substr(6 + label.size()));
    }
  }
  ASSERT_EQ(orth.size(), 3u);
  std::size_t head = 0;
  while (head < out.size() && out[head].rfind(" => Euler Matrix (get_euler_from_fract)", 0) != 0) ++head;
  ASSERT_LT(head + 3, out.size());
  EXPECT_EQ(out[head].size(), 118u);
  for (int r = 0; r < 3; ++r) {
    const std::string& row = out[head + 1 + static_cast<std::size_t>(r)];
    ASSERT_EQ(row.size(), 120u);
    const auto f = numbers_of(row.substr(10, 30));
    const auto o = numbers_of(row.substr(90, 30));
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(f[c], frame[r][c], 6e-6) << r << c;
      EXPECT_NEAR(o[c], orth[r][c], 6e-6) << r << c;
    }
  }
  // The Cartesian block: xc, yc and zc all as F9.5, as the engine writes its
  // own Cartesian rigid bodies (yc and zc once lost two decimals as F9.3).
  const auto v = block_lines(out, 1, 2);
  ASSERT_EQ(v.size(), 20u);
  for (std::size_t a = 0; a < v.size(); a += 4) {
    const std::string label = v[a].substr(0, 4).substr(0, v[a].find(' '));
    const std::string fields = v[a + 2].substr(2, 27);
    const auto c = numbers_of(fields);
    ASSERT_EQ(c.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(fields[static_cast<std::size_t>(9 * k + 3)], '.') << label << " " << fields;
      EXPECT_NEAR(c[static_cast<std::size_t>(k)], cart.at(label)[static_cast<std::size_t>(k)], 2e-5) << label << k;
    }
  }
}

// The torsions of the Z-matrix block keep the sign the engine reads back
// (the placement test above), which is the opposite of the IUPAC sign: every
// torsion X-N1-N2-N3 of three molecules, one the mirror image of another,
// against gemmi's (tests/data/tools/zettrin/torsions_gemmi.txt, written by
// scripts/gen_zettrin_fixture.py), and the output's heading says so.
TEST_F(Zettrin, TorsionsAreTheNegativeOfGemmisAndTheHeadingSaysSo) {
  copy("torsions.ocf", "tors.ocf");
  ASSERT_EQ(run({"tors"}), 0) << screen;
  const auto out = lines_of(slurp("tors.tpcr"));
  const std::string said =
      "  Torsion angles X-N1-N2-N3 (Z-matrix): positive when, seen along N1->N2, the bond N1-X";
  const auto at = std::find(out.begin(), out.end(), said);
  ASSERT_NE(at, out.end());
  EXPECT_EQ(at[1], "  turns anticlockwise onto N2-N3: the opposite sign to the IUPAC convention");
  EXPECT_LT(at - out.begin(), 6);  // in the heading, before the cell listing

  std::map<std::string, double> gemmi;
  for (const auto& l : lines_of(slurp(data("torsions_gemmi.txt")))) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream w(l);
    std::string m, x, a, b, c;
    double t = 0;
    w >> m >> x >> a >> b >> c >> t;
    gemmi[m + " " + x + " " + a + " " + b + " " + c] = t;
  }
  bool positive = false, negative = false;
  for (int m = 1; m <= 3; ++m) {
    const auto v = block_lines(out, m, 3);
    ASSERT_EQ(v.size(), m == 1 ? 20u : 28u) << m;
    auto name = [&](int i) {
      const std::string n = v[static_cast<std::size_t>(4 * (i - 1))].substr(0, 4);
      return n.substr(0, n.find(' '));
    };
    for (std::size_t a = 12; a < v.size(); a += 4) {
      const auto conn = numbers_of(v[a].substr(64, 12));
      ASSERT_EQ(conn.size(), 3u) << v[a];
      const std::string key = std::to_string(m) + " " + name(static_cast<int>(a / 4 + 1)) + " " +
                              name(static_cast<int>(conn[0])) + " " + name(static_cast<int>(conn[1])) + " " +
                              name(static_cast<int>(conn[2]));
      ASSERT_EQ(gemmi.count(key), 1u) << key;
      const double ours = numbers_of(v[a + 2].substr(0, 29)).at(2);
      // The same angle with the other sign (two angles near 180 may also
      // differ by a whole turn).
      const double d = std::remainder(ours + gemmi[key], 360.0);
      EXPECT_NEAR(d, 0.0, 2e-3) << key << ": " << ours << " against gemmi " << gemmi[key];
      (ours > 0 ? positive : negative) = true;
    }
  }
  EXPECT_TRUE(positive && negative);
}

TEST_F(Zettrin, FramelessMoleculeIsListedWithoutHeaderOrBlock) {
  // The sulfate with its frame, then again without one.
  const std::string full = slurp(data("two_molecules.ocf"));
  const std::size_t mole = full.find("MOLE 5"), frame = full.find("XYZ_Frame");
  const std::string ocf = full.substr(0, full.find("MOLE 4")) + full.substr(mole, frame - mole);
  std::ofstream("t.ocf") << ocf;
  ASSERT_EQ(run({"t"}), 0) << screen;
  EXPECT_NE(screen.find(" => No XYZ_Frame instruction has been given for molecule #           2"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find(" => Transformation to Z-matrix of molecule #           2"), std::string::npos);
  const std::string out = slurp("t.tpcr");
  EXPECT_NE(out.find(" => OUTPUT MOLECULE # 1"), std::string::npos);
  EXPECT_EQ(out.find(" => OUTPUT MOLECULE # 2"), std::string::npos);
  EXPECT_EQ(out.find(" => INPUT MOLECULE # 2"), std::string::npos);
  // Three listings of the second molecule: fractional copy, Cartesian, Z-matrix.
  const std::size_t after = out.rfind("KIND");
  ASSERT_NE(after, std::string::npos);
  const std::string tail = out.substr(after);
  EXPECT_NE(tail.find("Type of Molecular description: FRACTIONAL COORDINATES"), std::string::npos);
  EXPECT_NE(tail.find("Type of Molecular description: CARTESIAN COORDINATES"), std::string::npos);
  EXPECT_NE(tail.find("Type of Molecular description: Z-MATRIX"), std::string::npos);
  EXPECT_EQ(tail.find("!Atom Typ"), std::string::npos);
}

// Tabs between the words of the crystal file's lines, or before them, stand
// for blanks: the molecules, their frames and the cell are those of the file
// written with blanks (a tab once hid the MOLE line, so that no molecule was
// read), with Windows line ends as well.
TEST_F(Zettrin, TabsBetweenFieldsReadAsBlanks) {
  const std::string plain = slurp(data("two_molecules.ocf"));
  auto convert = [&](const std::string& text) {
    std::ofstream("t.ocf", std::ios::binary) << text;
    const int rc = run({"t"});
    EXPECT_EQ(rc, 0) << screen;
    const std::string out = slurp("t.tpcr");
    fs::remove("t.tpcr");
    return out;
  };
  const std::string expected = convert(plain);
  ASSERT_NE(expected.find(" => OUTPUT MOLECULE # 2"), std::string::npos);
  auto each_line = [&](auto edit) {
    std::string out;
    for (const std::string& l : lines_of(plain)) out += edit(l) + "\n";
    return out;
  };
  auto tabs_for_runs = [](const std::string& l) {
    std::string t;
    for (std::size_t i = 0; i < l.size(); ++i)
      if (l[i] != ' ') t += l[i];
      else if (t.empty() || t.back() != '\t') t += '\t';
    return t;
  };
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a tab for every run of blanks", each_line(tabs_for_runs)},
      {"a tab and a blank before every line", each_line([](const std::string& l) { return "\t " + l; })},
      {"tabs and Windows line ends",
       each_line([&](const std::string& l) { return tabs_for_runs(l) + "\r"; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(convert(c.text), expected) << screen;
  }
}

// A value of the crystal file that cannot be used is refused before anything
// is converted, with the file, the line number and the line, on the screen
// and the error stream; the run ends with status 1 and writes no blocks
// (a 1e308 coordinate or a 1e38 cell once wrote Infinity or asterisks into
// them).
TEST_F(Zettrin, UnusableValuesAreRefusedWithTheirLine) {
  const std::string two = slurp(data("two_molecules.ocf"));
  auto with = [&](const std::string& from, const std::string& to) {
    std::string t = two;
    const std::size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  const struct {
    const char* what;
    std::string ocf;
    std::string message;
  } rows[] = {
      {"cell beyond a float's volume", with("CELL   7.655", "CELL   1e38"),
       " => bad.ocf, line 2: the cell length a must be a finite number from 0.1 to 5000: \"CELL   1e38  9.256  6.026  "
       "90.0 104.05  90.0\""},
      {"flat cell", with("90.0 104.05  90.0", "90.0 180  90.0"),
       " => bad.ocf, line 2: the cell angle beta must be a finite number above 0 and below 180 degrees"},
      {"cell the builder refuses", with("90.0 104.05  90.0", "60.0 60.0  170.0"),
       " => bad.ocf, line 2: the cell cannot be used ("},
      {"coordinate beyond a float", with("SO1  S   0.19380", "SO1  S   1e308"),
       " => bad.ocf, line 5: the numbers of a crystal file must be finite numbers within -10000 and 10000 (1e308): "
       "\"SO1  S   1e308  0.42100  0.18740  0 0 0  0.8  1.0\""},
      {"word of two points the reader takes as 1.23e40", with("SO1  S   0.19380", "SO1  S   1.2.3e40"),
       " => bad.ocf, line 5: the numbers of a crystal file must be finite numbers within -10000 and 10000 (1.2.3e40)"},
      {"coordinate not a number", with("SO1  S   0.19380", "SO1  S   NaN"),
       " => bad.ocf, line 5: the numbers of a crystal file must be finite numbers within -10000 and 10000 (NaN)"},
      {"count of atoms", with("MOLE 5 Sulfate F", "MOLE 999999999 Sulfate F"),
       " => bad.ocf, line 4: the numbers of a crystal file must be finite numbers within -10000 and 10000 (999999999)"},
      // An atom named TITL is an atom line, not a title: its occupancy of
      // 1.1e9990 once reached the blocks as Infinity.
      {"atom named like a title", with("NH1  N   0.0000  0.0000  0.0000   0 0 0  1.2  1.0",
                                       "TITL N   0.0700  0.0000  0.0000   0 0 0  1.1  1.1e9990"),
       " => bad.ocf, line 12: the numbers of a crystal file must be finite numbers within -10000 and 10000 "
       "(1.1e9990)"},
      {"frame point", with("XYZ_Frame  0.25931", "XYZ_Frame  Inf"),
       " => bad.ocf, line 10: the numbers of a crystal file must be finite numbers within -10000 and 10000 (Inf)"},
      // A line longer than any record is refused at once, not read whole.
      {"endless line", with("XYZ_Frame  0.25931", std::string(1 << 20, '1')),
       " => bad.ocf, line 10: a line longer than 4096 characters"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::ofstream("bad.ocf") << r.ocf;
    EXPECT_EQ(run({"bad"}), 1);
    EXPECT_NE(screen.find(r.message), std::string::npos) << screen;
    EXPECT_NE(errors.find(r.message), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists("bad.tpcr"));
  }
}

}  // namespace
