// The block file of modarix pasted into a magnetic phase of a control file:
// the engine's reader takes it and holds the basis functions the block says.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/afpd_par.h"
#include "tests/engine/test_pcr_phase_support.h"
#include "tests/tools/modarix_support.h"

namespace tp = engine::tessival_params;
namespace mm = modarix::mod_modarix;
namespace un = crystlib::units;

TEST(ModarixEngine, BlockIsReadAsAMagneticPhase) {
  pcr_phase_test::scratch_dir dir("modarix_engine_");
  dir.write("co.opr", "TITLE Co in P-1\nSPGR P -1\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Co MCO2 0.1 0.2 0.3\n");
  const int rc = modarix_test::run_modarix_in(dir.path(), "co");
  ASSERT_EQ(rc, 0);
  // The lines of the second representation's block, from the space-group
  // line to the last BASI line.
  std::istringstream zv(pcr_phase_test::slurp(dir.path() / "co.zv"));
  std::string line, block;
  int nblock = 0;
  bool inside = false;
  std::vector<std::vector<float>> basr;
  while (std::getline(zv, line)) {
    if (line.rfind(" ----- Block-of-lines", 0) == 0) {
      ++nblock;
      inside = nblock == 2;
      continue;
    }
    if (line.rfind(" ----- End-of-block", 0) == 0) inside = false;
    if (!inside) continue;
    block += line + "\n";
    if (line.rfind("BASR", 0) == 0) {
      std::istringstream is(line.substr(4));
      std::vector<float> v;
      for (float x; is >> x;) v.push_back(x);
      basr.push_back(v);
    }
  }
  ASSERT_EQ(basr.size(), 2u);
  ASSERT_EQ(basr[0].size(), 9u);
  std::string pcr = pcr_phase_test::slurp(pcr_phase_test::corpus("operators_magnetic_multi.pcr"));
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
  pcr = pcr_phase_test::replaced(pcr, old_block, block);
  const auto file = dir.write("co.pcr", pcr);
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
