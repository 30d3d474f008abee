// The block file of modarix pasted into a magnetic phase of a control file:
// the engine's reader takes it and holds the basis functions the block says.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>


#include "engine/afpd_par.h"
#include "tests/engine/test_pcr_phase_support.h"
#include "tests/engine/test_run_control_support.h"
#include "tests/tools/modarix_support.h"

namespace tp = engine::tessival_params;
namespace mm = modarix::mod_modarix;
namespace un = crystlib::units;
namespace fs = std::filesystem;

namespace {

// The blocks of a block file, each the lines between its two marks.
std::vector<std::string> blocks_of(const std::string& zv_text) {
  std::istringstream zv(zv_text);
  std::vector<std::string> blocks;
  std::string line;
  bool inside = false;
  while (std::getline(zv, line)) {
    if (line.rfind(" ----- Block-of-lines", 0) == 0) {
      blocks.emplace_back();
      inside = true;
    } else if (line.rfind(" ----- End-of-block", 0) == 0) {
      inside = false;
    } else if (inside) {
      blocks.back() += line + "\n";
    }
  }
  return blocks;
}

// The numbers of a block's lines that begin with key (BASR, BASI), a line each.
std::vector<std::vector<float>> rows_of(const std::string& block, const std::string& key) {
  std::vector<std::vector<float>> rows;
  std::istringstream lines(block);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key, 0) == 0) {
      std::istringstream is(line.substr(key.size()));
      std::vector<float> v;
      for (float x; is >> x;) v.push_back(x);
      rows.push_back(v);
    }
  return rows;
}

// The corpus job of a magnetic phase in basis functions, the block pasted
// in place of that phase's symmetry and atom (phase 4).
std::string pasted_into_corpus(const std::string& block) {
  const std::string pcr = pcr_phase_test::slurp(pcr_phase_test::corpus("operators_magnetic_multi.pcr"));
  const std::string old_block =
      "P -1                      Basis functions\n! Nsym   Cen  Laue Ireps N_Bas\n     2     1     1    -1     2\n"
      "! Real(0)-Imaginary(1) indicator for Ci\n  0  1\n!\nSYMM x,y,z\nBASR  1 0 0   0 1 0\nBASI  0 0 0   0 0 1\n"
      "SYMM -x,-y,-z\nBASR -1 0 0   0 -1 0\nBASI  0 0 0   0 0 -1\n!\n"
      "!Atom Typ  Mag Vek    X      Y      Z       Biso   Occ      C1      C2      C3\n"
      "!     C4     C5     C6      C7      C8      C9     MagPh\n"
      "Co1  MCO2  1  1 0.10000 0.20000 0.30000 0.50000 1.00000   1.000   2.000   0.000\n"
      "                0.00    0.00    0.00    0.00    0.00    0.00    0.00    0.00\n"
      "   0.000   0.000   0.000   0.000   0.000   0.000 0.00000\n"
      "    0.00    0.00    0.00    0.00    0.00    0.00    0.00\n";
  return pcr_phase_test::replaced(pcr, old_block, block);
}

}  // namespace

TEST(ModarixEngine, BlockIsReadAsAMagneticPhase) {
  pcr_phase_test::scratch_dir dir("modarix_engine_");
  dir.write("co.opr", "TITLE Co in P-1\nSPGR P -1\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Co MCO2 0.1 0.2 0.3\n");
  const int rc = modarix_test::run_modarix_in(dir.path(), "co");
  ASSERT_EQ(rc, 0);
  // The second representation's block, from the space-group line to the
  // last BASI line.
  const std::vector<std::string> blocks = blocks_of(pcr_phase_test::slurp(dir.path() / "co.zv"));
  ASSERT_GE(blocks.size(), 2u);
  const std::string& block = blocks[1];
  const std::vector<std::vector<float>> basr = rows_of(block, "BASR");
  ASSERT_EQ(basr.size(), 2u);
  ASSERT_EQ(basr[0].size(), 9u);
  const auto file = dir.write("co.pcr", pasted_into_corpus(block));
  ASSERT_EQ(pcr_phase_test::read_file(file), 0) << pcr_phase_test::messages();
  EXPECT_EQ(tp::N_BAS(4), 3);
  EXPECT_EQ(tp::MLTG(4), 2);
  for (int f = 1; f <= 3; ++f) EXPECT_EQ(tp::ICOMPL(f, 4), 0);
  for (int op = 1; op <= 2; ++op)
    for (int f = 1; f <= 3; ++f)
      for (int c = 1; c <= 3; ++c) {
        EXPECT_FLOAT_EQ(tp::BASR(c, f, 1, op), basr[op - 1][3 * (f - 1) + c - 1]) << op << " " << f << " " << c;
        EXPECT_FLOAT_EQ(tp::BASI(c, f, 1, op), 0.0f);
      }
  // The representation odd under -1: the moment of the second atom is the
  // opposite of the first.
  EXPECT_FLOAT_EQ(tp::BASR(1, 1, 1, 2), -1.0f);
}

// A site of twelve basis functions, the most a phase of the engine holds (a
// representation of dimension 2 held six times on a general position): its
// twelve real-or-imaginary indicators stand on the one line the engine reads
// (nine to a line put three on a line of their own, which the engine read as
// the first operator, "Blank operator field", and the block could not be
// pasted), and the engine holds every function of every operator.
TEST(ModarixEngine, BlockOfTwelveFunctionsIsRead) {
  pcr_phase_test::scratch_dir dir("modarix_twelve_");
  dir.write("gp.opr", "TITLE general position\nSPGR P 42/m n m\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Co MCO2 0.1 0.2 0.3\n");
  ASSERT_EQ(modarix_test::run_modarix_in(dir.path(), "gp"), 0);
  std::string block;
  for (const std::string& b : blocks_of(pcr_phase_test::slurp(dir.path() / "gp.zv")))
    if (b.find("\n    16     1     1    -1    12\n") != std::string::npos) block = b;
  ASSERT_FALSE(block.empty()) << pcr_phase_test::slurp(dir.path() / "gp.zv");
  EXPECT_NE(block.find("indicator for Ci\n  0  0  0  0  0  0  0  0  0  0  0  0\nSYMM x,y,z"), std::string::npos)
      << block;
  // The real parts of every operator's functions, as the block writes them.
  const std::vector<std::vector<float>> basr = rows_of(block, "BASR");
  ASSERT_EQ(basr.size(), 16u);
  const auto file = dir.write("gp.pcr", pasted_into_corpus(block));
  ASSERT_EQ(pcr_phase_test::read_file(file), 0) << pcr_phase_test::messages();
  EXPECT_EQ(tp::N_BAS(4), 12);
  EXPECT_EQ(tp::MLTG(4), 16);
  for (int f = 1; f <= 12; ++f) EXPECT_EQ(tp::ICOMPL(f, 4), 0) << f;
  for (int op = 1; op <= 16; ++op) {
    ASSERT_EQ(basr[op - 1].size(), 36u) << op;
    for (int f = 1; f <= 12; ++f)
      for (int c = 1; c <= 3; ++c)
        EXPECT_FLOAT_EQ(tp::BASR(c, f, 1, op), basr[op - 1][3 * (f - 1) + c - 1]) << op << " " << f << " " << c;
  }
}

// A site of a group of hexagonal axes: the block gives the group's Laue class
// (12, 6/mmm, for P 63/m m c), so that the engine finds the rotations of
// order 3 and 6 of its operators in the hexagonal table; with the Laue class
// 1 it refused the block at the first of them ("has no rotation of the
// phase's crystal family"). The engine holds the real and imaginary parts of
// every function on every operator.
TEST(ModarixEngine, BlockOfAHexagonalGroupIsRead) {
  pcr_phase_test::scratch_dir dir("modarix_hexagonal_");
  dir.write("hx.opr", "TITLE general position\nSPGR P 63/m m c\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Co MCO2 0.1 0.2 0.3\n");
  ASSERT_EQ(modarix_test::run_modarix_in(dir.path(), "hx"), 0);
  std::string block;
  for (const std::string& b : blocks_of(pcr_phase_test::slurp(dir.path() / "hx.zv")))
    if (b.find("\n    12     1    12    -1     6\n") != std::string::npos) block = b;
  ASSERT_FALSE(block.empty()) << pcr_phase_test::slurp(dir.path() / "hx.zv");
  const std::vector<std::vector<float>> parts[2] = {rows_of(block, "BASR"), rows_of(block, "BASI")};
  ASSERT_EQ(parts[0].size(), 12u);
  ASSERT_EQ(parts[1].size(), 12u);
  const auto file = dir.write("hx.pcr", pasted_into_corpus(block));
  ASSERT_EQ(pcr_phase_test::read_file(file), 0) << pcr_phase_test::messages();
  EXPECT_EQ(tp::N_BAS(4), 6);
  EXPECT_EQ(tp::MLTG(4), 12);
  EXPECT_EQ(tp::NUMSPG(4), 12);
  for (int op = 1; op <= 12; ++op)
    for (int p = 0; p < 2; ++p) {
      ASSERT_EQ(parts[p][op - 1].size(), 18u) << op;
      for (int f = 1; f <= 6; ++f)
        for (int c = 1; c <= 3; ++c)
          EXPECT_FLOAT_EQ(p == 0 ? tp::BASR(c, f, 1, op) : tp::BASI(c, f, 1, op), parts[p][op - 1][3 * (f - 1) + c - 1])
              << op << " " << f << " " << c << " " << p;
    }
}

// A site whose operators, one for each of its atoms, are no group: MnF2's
// Mn for an incommensurate vector along c (the identity and the fourfold
// screw, whose square is not among them) and a site of the garnet group off
// its general position. The engine reads such a block as it stands (it
// refused it as "not a group"), with every operator's functions.
TEST(ModarixEngine, BlockOfASiteWhoseOperatorsAreNoGroupIsRead) {
  const struct {
    const char* name;
    const char* opr;
    int operators;
  } table[] = {
      {"MnF2, k = (0 0 0.3)", "TITLE MnF2\nSPGR P 42/m n m\nKVEC 0 0 0.3\nBASIR AXI\nATOM Mn MMN2 0 0 0\n", 2},
      {"I a -3 d, 16b-like site", "TITLE site\nSPGR I a -3 d\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Fe MFE3 0.125 0 0.25\n", 12},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.name);
    pcr_phase_test::scratch_dir dir("modarix_no_group_");
    dir.write("s.opr", c.opr);
    ASSERT_EQ(modarix_test::run_modarix_in(dir.path(), "s"), 0);
    const std::vector<std::string> blocks = blocks_of(pcr_phase_test::slurp(dir.path() / "s.zv"));
    ASSERT_FALSE(blocks.empty());
    const std::string& block = blocks.front();
    const std::vector<std::vector<float>> parts[2] = {rows_of(block, "BASR"), rows_of(block, "BASI")};
    ASSERT_EQ(parts[0].size(), static_cast<size_t>(c.operators)) << block;
    const auto file = dir.write("s.pcr", pasted_into_corpus(block));
    ASSERT_EQ(pcr_phase_test::read_file(file), 0) << pcr_phase_test::messages();
    EXPECT_EQ(tp::MLTG(4), c.operators);
    const int nbas = tp::N_BAS(4);
    for (int op = 1; op <= c.operators; ++op)
      for (int p = 0; p < 2; ++p) {
        ASSERT_EQ(parts[p][op - 1].size(), static_cast<size_t>(3 * nbas)) << op;
        for (int f = 1; f <= nbas; ++f)
          for (int k = 1; k <= 3; ++k)
            EXPECT_FLOAT_EQ(p == 0 ? tp::BASR(k, f, 1, op) : tp::BASI(k, f, 1, op), parts[p][op - 1][3 * (f - 1) + k - 1])
                << op << " " << f << " " << k << " " << p;
      }
  }
}

// The block pasted as it stands in place of a magnetic phase's symmetry and
// atoms gives that phase's model: MnF2 with the moments along c, opposite on
// the two Mn atoms (the representation whose functions are (0 0 1) and
// (0 0 -1)), refined by the engine to the chi2 of the control file written
// by hand. Only the moment and Biso, which the user gives, are set in the
// pasted atom row.
TEST(ModarixEngine, PastedBlockRefinesLikeTheControlFileItReplaces) {
  pcr_phase_test::scratch_dir dir("modarix_paste_");
  dir.write("mnf2.opr", "TITLE MnF2\nSPGR P 42/m n m\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Mn MMN2 0 0 0\n");
  ASSERT_EQ(modarix_test::run_modarix_in(dir.path(), "mnf2"), 0);
  // The block of the antiferromagnet along c.
  std::string block;
  for (const std::string& b : blocks_of(pcr_phase_test::slurp(dir.path() / "mnf2.zv")))
    if (b.find("BASR   0  0  1\nBASI   0  0  0\nSYMM -x+1/2,y+1/2,-z+1/2") != std::string::npos &&
        b.find("BASR   0  0 -1\n") != std::string::npos)
      block = b;
  ASSERT_FALSE(block.empty()) << pcr_phase_test::slurp(dir.path() / "mnf2.zv");
  // The occupancy of the block's symmetry, as written.
  const std::string row = "Mn_1 MMN2  1  0  0.00000 0.00000 0.00000 0.00000 1.00000   0.000";
  ASSERT_NE(block.find(row), std::string::npos) << block;
  block.replace(block.find(row), row.size(), "Mn_1 MMN2  1  0  0.00000 0.00000 0.00000 0.35000 1.00000   4.600");

  const fs::path data = fs::path(TEST_DATA_DIR) / "engine" / "mag_job";
  const std::string original = pcr_phase_test::slurp(data / "true_bas.pcr");
  const std::size_t from = original.find("P 4/m m m                 Basis functions\n");
  const std::size_t mn = original.find("Mn   MMN2", from);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(mn, std::string::npos);
  // The Mn row is four lines.
  std::size_t to = mn;
  for (int k = 0; k < 4; ++k) to = original.find('\n', to) + 1;
  const std::string pasted = original.substr(0, from) + block + original.substr(to);

  auto chi2_of = [&](const std::string& job, const std::string& pcr) {
    dir.write(job + ".pcr", pcr);
    fs::copy_file(data / "mnf2.dat", dir.path() / (job + ".dat"), fs::copy_options::overwrite_existing);
    const auto cwd = fs::current_path();
    fs::current_path(dir.path());
    const int status = run_control_test::run_tessicon({job, job}, job + ".log");
    const std::string log = pcr_phase_test::slurp(dir.path() / (job + ".log"));
    fs::current_path(cwd);
    EXPECT_EQ(status, 0) << log;
    const auto chi2 = run_control_test::cycle_chi2(log);
    EXPECT_FALSE(chi2.empty()) << log;
    return chi2.empty() ? -1.0 : chi2.back();
  };
  const double by_hand = chi2_of("byhand", original);
  const double from_block = chi2_of("pasted", pasted);
  EXPECT_NEAR(by_hand, 1.0, 0.1);
  EXPECT_NEAR(from_block, by_hand, 0.005) << pasted;
}

// The coordinates of the block's atom row are those of the ATOM line, read
// back by the engine to their last digit: a negative one stays apart from the
// one before it (F8.5 filled its columns, "0.20000-0.10000", and the engine
// stopped at the row), one of seven decimals keeps them all (0.1234567 was
// written 0.12346), and -0 is written 0.
TEST(ModarixEngine, AtomRowGivesTheCoordinatesBackToTheEngine) {
  const struct {
    const char* xyz;
    float x, y, z;
  } table[] = {
      {"0.1 0.2 0.3", 0.1f, 0.2f, 0.3f},
      {"0.2 -0.1 -0.35", 0.2f, -0.1f, -0.35f},
      {"0.1234567 2.5E-01 -0.0", 0.1234567f, 0.25f, 0.0f},
      {"-0.123456789 0.33333 1.5", -0.123456789f, 0.33333f, 1.5f},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.xyz);
    pcr_phase_test::scratch_dir dir("modarix_row_");
    dir.write("co.opr", std::string("TITLE Co in P-1\nSPGR P -1\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Co MCO2 ") + c.xyz + "\n");
    ASSERT_EQ(modarix_test::run_modarix_in(dir.path(), "co"), 0);
    const std::vector<std::string> blocks = blocks_of(pcr_phase_test::slurp(dir.path() / "co.zv"));
    ASSERT_GE(blocks.size(), 2u);
    const std::string& block = blocks[1];
    const std::size_t row = block.find("\nCo_1 MCO2  1  0 ");
    ASSERT_NE(row, std::string::npos) << block;
    // The first line of the row: no two numbers run together.
    std::istringstream is(block.substr(row + 1, block.find('\n', row + 1) - row - 1));
    std::string label, type;
    int mag = 0, vek = 0;
    float x = 9, y = 9, z = 9, biso = 9, occ = 0;
    ASSERT_TRUE(is >> label >> type >> mag >> vek >> x >> y >> z >> biso >> occ) << block;
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(z, c.z);
    if (c.z == 0.0f) EXPECT_FALSE(std::signbit(z));
    EXPECT_EQ(occ, 1.0f);
    const auto file = dir.write("co.pcr", pasted_into_corpus(block));
    ASSERT_EQ(pcr_phase_test::read_file(file), 0) << pcr_phase_test::messages() << block;
    int first = 1;
    for (int p = 1; p < 4; ++p) first += tp::NATOM(p);
    EXPECT_EQ(tp::XL(first, 1), c.x);
    EXPECT_EQ(tp::XL(first, 2), c.y);
    EXPECT_EQ(tp::XL(first, 3), c.z);
  }
}
