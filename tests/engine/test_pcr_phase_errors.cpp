// Errors of the phase blocks of the control file: each names the file, the
// line and what is wrong, and stops the reading; counts beyond their stores
// are refused before anything is stored.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/afpd_par.h"
#include "test_pcr_phase_support.h"

namespace tp = engine::tessival_params;
namespace su = crystlib::string_utilities;
using namespace pcr_phase_test;

namespace {

// This text and the constants below are search patterns for lines of sic_zn_example.pcr, so they
// have to match that file character by character, column spacing included. Changing the layout of
// the example means changing them as well.
const std::string flags_line =
    "   2   0   0 0.0 0.0 1.0   0   0   0   0   0        160.384   0   7   0";
const std::string symbol_line = "F -4 3 m                 <--Space group symbol";
// Ends with its newline so that text added behind it starts on a line of its own; first_atom does
// the same, and its replacements must end with one too.
const std::string after_cell_codes = "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
const std::string first_atom = "Si   SI      0.00000  0.00000  0.00000  0.50000   0.04167   0   0   0    0  \n";

// The first flag line of phase 1 with the given fields.
std::string flags(int nat, int dis, int ang, int jbt, int isy, int furth = 0, int nvk = 0, int more = 0) {
  // The format repeats the columns of flags_line: flags(2, 0, 0, 0, 0) gives exactly that text, so
  // a case differs from the good file only in the fields it names. The fields left as literals,
  // such as the peak shape 7, need a handwritten flag line to be varied.
  char b[160];
  std::snprintf(b, sizeof b, "%4d%4d%4d 0.0 0.0 1.0%4d   0%4d   0%4d        160.384%4d   7%4d", nat, dis, ang, jbt,
                isy, furth, nvk, more);
  return b;
}

// Phase 1 of the example with its flag line, its symmetry lines and the
// lines added at the end of its first profile block.
std::string example(const std::string& flag, const std::string& symmetry = symbol_line,
                    const std::string& block_end = "", const std::string& after_name = "") {
  // Each argument may hold several lines, and every added line pushes the later ones down, which
  // the expected line numbers have to take into account. The replacements search the text as
  // already changed, so an inserted piece must not contain a pattern that is looked for
  // afterwards.
  std::string t = slurp(corpus("sic_zn_example.pcr"));
  t = replaced(t, "3C-SiC\n", "3C-SiC\n" + after_name);
  t = replaced(t, flags_line, flag);
  t = replaced(t, symbol_line, symmetry);
  // The first occurrence closes the profile block of phase 1.
  return replaced(t, after_cell_codes, after_cell_codes + block_end);
}

// One altered control file and the outcome it must give: the return value of read_file, the
// reported line and a piece of the message. The message is searched as a substring, so a case may
// quote just the part that matters.
struct error_case {
  const char* name;
  std::string text;
  int code;
  int line;  // 0: not checked
  const char* message;
};

// Builds a command block to stand directly after the phase name. With end false the block is left
// open, so the reader takes the rest of the file for commands until it runs out of lines.
std::string commands(int n, bool end = true) {
  std::string s = "COMMANDS\n";
  // Numbered texts let a test tell which line landed in which store, as with "NOTE 20" in entry
  // 20.
  for (int i = 1; i <= n; ++i) s += "NOTE " + std::to_string(i) + "\n";
  return end ? s + "END COMMANDS\n" : s;
}

TEST(PcrPhaseErrors, EachErrorNamesTheLineAndStopsTheReading) {
  // A last flag of 1 announces a further flag line, so the cases using this append one after a
  // newline. That pushes everything below it down by one line.
  const std::string more1 = flags(2, 0, 0, 0, 0, 0, 0, 1);
  const error_case cases[] = {
      {"unknown space group", example(flags_line, "F -4 3 q                 <--Space group symbol"), 100, 30,
       "cannot be built from the symbol \"F -4 3 q\""},
      {"unreadable space-group line", example(flags_line, "F -4 3 m_wrong_item"), 100, 30, ""},
      {"21 command lines", example(flags_line, symbol_line, "", commands(21)), 100, 48,
       "Too many command lines for Phase:   1 # limited to:  20"},
      {"command block without its end", example(flags_line, symbol_line, "", commands(1, false)), 100, 0,
       "End of the control file within the command lines of Phase:   1"},
      {"unreadable supercell order", example(flags_line, symbol_line, "", "COMMANDS\nLAYER_A x\nEND\n"), 100, 27,
       "Error reading the order of the supercell in layered structure. Phase:   1"},
      {"unreadable domain population", example(flags_line, symbol_line, "", "COMMANDS\nMAGDOM -u,-v,-w,0.0 : x\nEND\n"),
       100, 27, "Error reading population of magnetic domains. Phase:   1"},
      {"atoms beyond the store", example(flags(831, 0, 0, 0, 0)), 100, 28, "Number of atoms of all phases:"},
      {"unknown peak shape of the phase",
       example("   2   0   0 0.0 0.0 1.0   0   0   0   0   0        160.384   0  14   0"), 100, 28,
       "Unknown peak shape (Npr) of phase   1 in pattern   1:    14"},
      {"distance constraints beyond the store", example(flags(2, 501, 0, 0, 0)), 100, 28,
       "Number of distance constraints:"},
      {"propagation vectors beyond the store", example(flags(2, 0, 0, 0, 0, 0, 49)), 100, 28,
       "Number of propagation vectors:"},
      {"opposite vectors beyond the store", example(flags(2, 0, 0, 0, 0, 0, -25)), 100, 28,
       "Number of propagation vectors:       50"},
      {"more than 24 operators", example(flags(2, 0, 0, 0, -1), "F                    operators\n  25   1  14   0"),
       100, 31, "must be 1 to 24"},
      // A flag squared into the lattice count: one far beyond 2 overflowed it.
      {"a centrosymmetry flag of 327671",
       example(flags(2, 0, 0, 0, -1), "P                    operators\n   1 327671   1   0"), 100, 31,
       "The centrosymmetry flag Cen of a phase must be 1 or 2. Phase:   1"},
      {"a negative centrosymmetry flag", example(flags(2, 0, 0, 0, -1), "P                    operators\n   1  -1   1   0"),
       100, 31, "must be 1 or 2"},
      {"unreadable operator text",
       example(flags(2, 0, 0, 0, -1), "P                    operators\n   1   1   1   0\nSYMM x,y,q"), 100, 32,
       "Error reading symmetry operator  1 of phase  1"},
      {"operator of the wrong family",
       example(flags(2, 0, 0, 0, 1), "P                    operators\n   1   1   1   0\n"
                                     "   0  -1   0 0.0   1  -1   0 0.0   0   0   1 0.0"),
       100, 32, "has no rotation of the phase's crystal family"},
      {"nine magnetic matrices", example(flags(2, 0, 0, 1, 1), "P                    operators\n   1   1   1   9"),
       100, 31, "Too many magnetic rotation matrices in phase  1"},
      {"ten representations", example(flags(2, 0, 0, 1, -2), "P                    basis\n   1   1   1  10   1\n  0"),
       100, 31, "Too many irreducible representations. Phase:   1"},
      {"thirteen basis functions",
       example(flags(2, 0, 0, 1, -2), "P                    basis\n   1   1   1   1  13"), 100, 31,
       "Number of basis functions:       13"},
      {"rigid-body member before its group",
       replaced(example(flags(2, 0, 0, 4, 0)), first_atom, "Si2  SI  0 0 0 0.5 1.0 0 0 0 0\n"), 100, 32,
       "stands before the first atom of its group"},
      {"seven displacement modes",
       replaced(example(flags(2, 0, 0, 15, 0)), first_atom, "Si1  SI  1 1 0 0 0 0.5 1.0 0 7\n"), 100, 32,
       "Number of displacement modes of an atom:        7"},
      // A moment on a propagation vector the phase does not have added to no
      // reflection: the run went on with the atom's moment left out.
      {"moment on a vector beyond the phase's two",
       replaced(example(flags(2, 0, 0, 10, 0, 0, 2)), first_atom, "Si1  SI  1 3 0 0 0 0.5 1.0 0 0\n"), 100, 32,
       "The propagation vector of atom Si1  must be 0 to 2"},
      {"moment on a second vector of a phase without vectors",
       replaced(example(flags(2, 0, 0, 15, 0)), first_atom, "Si1  SI  1 2 0 0 0 0.5 1.0 0 0\n"), 100, 32,
       "The propagation vector of atom Si1  must be 0 to 1"},
      {"unknown kind of spherical harmonics",
       replaced(example(flags_line), first_atom,
                "Si   SASH 0 0 0 0.5 1.0 0 0 4 0\n0 0 0 0 0\n" + std::string("0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n") +
                    "0 0 0 0 0 0 0\n0 0 0 0 0 0 0\nabcd 1 0 0 0 0 0 0 0 0 0\n"),
       100, 38, "Error in the type of SASH! allowed types: ylmp or klj !"},
      {"six preferred-orientation axes",
       replaced(example(flags_line, symbol_line, "     6\n"), "   0   7   2   0   0   0   0   0",
                "   0   7   2   0   0   0   2   0"),
       -2, 49, "Maximum 5 preferred orientation directions"},
      {"eleven shift conditions",
       example(more1 + "\n   0   0   0   1   0   0  1.0 0 0 0 0 0 0 0", symbol_line,
               "  0.0 0.0 0.0 -11\n  0 0 0\n"),
       100, 51, "Too many shift conditions!"},
      {"85 special reflections",
       example(more1 + "\n   0   0   0   0   0   0  1.0 0 0 0 0 85 0 0"), 100, 0,
       "Number of special reflections of a pattern:       85"},
      {"special reflections over the further parameters",
       example(flags(2, 0, 0, 0, 0, 1, 0, 1) + "\n   0   0   0   0   0   0  1.0 0 0 0 0 1 0 0", symbol_line,
               "T1 0.5 0.0\n"),
       100, 0, "would take the slots of its further parameters"},
      {"special reflection index beyond the reflection list",
       example(more1 + "\n   0   0   0   0   0   0  1.0 0 0 0 0 1 0 0", symbol_line,
               " 200   0   0   0  0.1 0.0  0.1 0.0  0.1 0.0\n"),
       100, 50, "The indices of special reflection 1 of phase  1 must lie within -128..127"},
      {"size-line index beyond the reflection list",
       replaced(slurp(corpus("profile_models_single.pcr")),
                "  0  0  1          0      0      0      0      0     0.21000     0.000",
                "  0  0 -129        0      0      0      0      0     0.21000     0.000"),
       100, 138, "The reflection indices of size line 1 of phase  2 must lie within -128..127"},
      {"refined fraction of the last twin domain",
       replaced(slurp(corpus("profile_models_single.pcr")), "     0.100000    0.400000\n         0.00        0.00\n",
                "     0.100000    0.400000\n         0.00       31.00\n"),
       100, 340, "The fraction of the last twin domain is 1 minus the others and cannot be refined. Phase:   8"},
      {"phase name missing", slurp(corpus("sic_zn_example.pcr")).substr(0, slurp(corpus("sic_zn_example.pcr")).find("3C-SiC\n")),
       100, 0, "Error reading the phase name in PCR file. Phase:   1"},
  };
  for (const auto& c : cases) {
    // Created inside the loop, so each case writes its control file into a directory object of its
    // own.
    scratch_dir dir;
    const fs::path p = dir.write("case.pcr", c.text);
    // EXPECT rather than ASSERT, with the case name in the output, so that one failing case does
    // not keep the later ones from running.
    EXPECT_EQ(read_file(p), c.code) << c.name << "\n" << messages();
    const std::string m = messages();
    EXPECT_NE(m.find("case.pcr"), std::string::npos) << c.name << "\n" << m;
    if (c.line > 0) {
      char at[64];
      std::snprintf(at, sizeof at, "at line: %4d", c.line);
      EXPECT_NE(m.find(at), std::string::npos) << c.name << "\n" << m;
    }
    EXPECT_NE(m.find(c.message), std::string::npos) << c.name << "\n" << m;
  }
}

// Constraint lines: the operator number must be one of the phase's, every
// label an atom of the phase; a line the reader refuses stops the reading.
TEST(PcrPhaseErrors, ConstraintLinesAreCheckedOneByOne) {
  // The heading of phase 2 marks where phase 1 ends. Each case puts its constraint lines in front
  // of it and then restores the heading, so the second phase stays intact.
  const std::string tail =
      "!-------------------------------------------------------------------------------\n!  Data for PHASE number:   2";
  // dis and ang go into the flag line as the numbers of distance and angle constraints, and the
  // reader expects that many lines, so they must agree with what lines supplies. The codes differ
  // with the kind of failure: 100 for a label or operator that is read but not accepted, 7 and 10
  // for fields that cannot be read.
  const struct {
    const char* name;
    int dis, ang;
    std::string lines;
    int code;
    const char* message;
  } cases[] = {
      {"distance naming no atom", 1, 0, "! Soft distance constraints:\nSi   Xx     1 0 0 0 1.9 0.01\n", 100,
       "The atom \"Xx\" of soft distance constraint   1 is not an atom of phase  1"},
      {"operator 0", 1, 0, "Si   C      0 0 0 0 1.9 0.01\n", 100, "must be 1 to 24 or its negative"},
      {"operator beyond the group", 1, 0, "Si   C     25 0 0 0 1.9 0.01\n", 100, "must be 1 to 24 or its negative"},
      {"unreadable operator", 1, 0, "Si   C      x 0 0 0 1.9 0.01\n", 7, ""},
      {"label longer than its field", 1, 0, "Si   Carbon 1 0 0 0 1.9 0.01\n", 10, ""},
      {"angle naming no third atom", 0, 1, "Si   C    Q9     1   1 0 0 0 0 0 0 109.5 1.0\n", 100,
       "The atom \"Q9\" of soft angle constraint   1"},
      {"case kept in labels", 1, 0, "si   C      1 0 0 0 1.9 0.01\n", 100, "The atom \"si\""},
  };
  for (const auto& c : cases) {
    const std::string text = replaced(example(flags(2, c.dis, c.ang, 0, 0)), tail, c.lines + tail);
    scratch_dir dir;
    EXPECT_EQ(read_file(dir.write("case.pcr", text)), c.code) << c.name << "\n" << messages();
    EXPECT_NE(messages().find(c.message), std::string::npos) << c.name << "\n" << messages();
    // The constraint lines close phase 1: its line 49 (50 after a comment).
    const bool commented = c.lines[0] == '!';
    EXPECT_NE(messages().find(commented ? "at line:   50" : "at line:   49"), std::string::npos) << c.name;
  }
  // The same lines with known labels and operators are read.
  const std::string good = replaced(example(flags(2, 1, 1, 0, 0)), tail,
                                    "Si   C     -3 0.5 0.5 0 1.9 0\nC    Si   C      1   2 0 0 0 0 0 0 109.5 0.001\n" +
                                        tail);
  // The counterpart of the refused cases: it shows that they fail because of their one wrong field
  // and not because of where the lines were inserted.
  scratch_dir dir;
  ASSERT_EQ(read_file(dir.write("good.pcr", good)), 0) << messages();
  // Labels are resolved to atom numbers, Si to 1 and C to 2. The distance Si-C is therefore stored
  // as 1, 2 and the angle C-Si-C starts and ends with 2.
  EXPECT_EQ(tp::P_dis(1, 1, 1), 1);
  EXPECT_EQ(tp::P_dis(2, 1, 1), 2);
  // A negative operator is valid as long as its size lies within 1 to 24, and it is stored with
  // its sign.
  EXPECT_EQ(tp::ISYMC(1, 1), -3);
  // A sigma of 0 in the file is raised to 1.0e-5, whereas the angle's sigma of 0.001 below is kept
  // as given.
  EXPECT_FLOAT_EQ(tp::SDIO(1, 1), 1.0e-5f);
  EXPECT_EQ(tp::P_ang(1, 1, 1), 2);
  EXPECT_EQ(tp::P_ang(3, 1, 1), 2);
  EXPECT_FLOAT_EQ(tp::SCANG(1, 1), 0.001f);
}

// Twenty command lines fit; the reading goes on after them.
TEST(PcrPhaseErrors, TwentyCommandLinesAreAccepted) {
  // The largest block that is accepted; one more line gives the error of the "21 command lines"
  // case, so the two tests together pin the limit at exactly 20.
  scratch_dir dir;
  ASSERT_EQ(read_file(dir.write("cmd.pcr", example(flags_line, symbol_line, "", commands(20)))), 0) << messages();
  // Only the lines between COMMANDS and END COMMANDS count, so the block of 22 lines gives 20.
  EXPECT_EQ(tp::N_CMD(1), 20);
  EXPECT_EQ(tp::CMD_TEXT(20, 1), "NOTE 20");
  // The atom count of Zn, which comes out right only if the reader left the block at its end line
  // and found its place again for the rest of phase 1 and for phase 2.
  EXPECT_EQ(tp::NATOM(2), 1);
}

}  // namespace
