// The atom coordinates file of a phase: symmetry images of the atoms without
// duplicates, the operator range of an atom, the completion by inversion,
// the change of setting, and the file read back by its own reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/program_stop.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fout_atoms.h"
#include "engine/zv_init.h"
#include "test_reports_support.h"
#include "test_run_control_support.h"

namespace {

namespace tp = engine::tessival_params;
namespace io = engine::tessival_inout;
namespace ac = engine::atom_coords;
namespace rc = run_control_test;
namespace cs = crystlib::crystallographic_symmetry;
using reports_test::lines_of;

class AtomFile : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::tessival_init::init_val();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::make_unique<rc::scratch_dir>(std::string("reports_atoms_") + info->name());
    io::FILENAM = "job";
    phase(2, "P 1 21/c 1", 2);
    tp::NATOM(1) = 1;  // an atom of an earlier phase, before the offset
    tp::NATOM(2) = 2;
    atom(2, "Ni1", 0.0f, 0.0f, 0.0f);
    atom(3, "O1", 0.25f, 0.1f, 0.3f);
    tp::JDIST(2) = 1;
  }
  void TearDown() override {
    engine::tessival_init::init_val();
    dir_.reset();
  }
  static void phase(int p, const char* symbol, int cen) {
    tp::SYMB(p) = symbol;
    cs::set_spacegroup(tp::SYMB(p), tp::Spgr(p));
    ASSERT_FALSE(cs::Err_Symm);
    tp::ICET(p) = cen;
    tp::JBT(p) = 0;
    crystlib::crystal_types::set_crystal_cell({5.1f, 6.2f, 7.3f}, {90.0f, 101.5f, 90.0f}, tp::cellp(p), "A");
    for (int i = 1; i <= 3; ++i) {
      tp::T_cell(p, i) = 0.0f;
      for (int j = 1; j <= 3; ++j) tp::Rot_cell(p, i, j) = i == j ? 1.0f : 0.0f;
    }
  }
  static void atom(int i, const char* label, float x, float y, float z) {
    tp::ATEXT(i) = label;
    tp::NTYP(i) = label;
    tp::XL(i, 1) = x;
    tp::XL(i, 2) = y;
    tp::XL(i, 3) = z;
    tp::XL(i, 4) = 0.5f;
    tp::XL(i, 5) = 1.0f;
    tp::ISAP(i, 1) = tp::ISAP(i, 2) = 0;
  }
  std::unique_ptr<rc::scratch_dir> dir_;
};

TEST_F(AtomFile, GeneralAndSpecialPositionsReadBack) {
  ac::atomcor(2, 1);
  const std::vector<std::string> expect = {
      "TITLE  Atom coordinates of phase no:  2",
      "CELL    5.100000   6.200000   7.300000  90.000000 101.500000  90.000000",
      "SPGR P 1 21/c 1          ",
      "Ni1_1     0.00000 0.00000 0.00000",
      "Ni1_2     0.00000 0.50000 0.50000",
      "O1_1      0.25000 0.10000 0.30000",
      "O1_2      0.75000 0.60000 0.20000",
      "O1_3      0.75000 0.90000 0.70000",
      "O1_4      0.25000 0.40000 0.80000",
  };
  EXPECT_EQ(lines_of("job2.atm"), expect);
  ac::atm_file f;
  std::string msg;
  ASSERT_TRUE(ac::read_atm("job2.atm", f, msg)) << msg;
  EXPECT_EQ(f.phase, 2);
  EXPECT_FLOAT_EQ(f.cell[4], 101.5f);
  EXPECT_EQ(f.spgr, "P 1 21/c 1");
  ASSERT_EQ(f.positions.size(), 6u);
  EXPECT_EQ(f.positions[3].name, "O1_2");
  EXPECT_FLOAT_EQ(f.positions[3].x[1], 0.6f);
}

TEST_F(AtomFile, OperatorRangeOfAnAtom) {
  struct range_case {
    int in, fin;
    std::vector<std::string> o1;  // the records of O1
  } cases[] = {
      {3, 4, {"O1_1      0.25000 0.10000 0.30000", "O1_2      0.75000 0.90000 0.70000", "O1_3      0.25000 0.40000 0.80000"}},
      {2, 2, {"O1_1      0.25000 0.10000 0.30000", "O1_2      0.75000 0.60000 0.20000"}},
      {4, 3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.in) + " " + std::to_string(c.fin));
    tp::ISAP(3, 1) = c.in;
    tp::ISAP(3, 2) = c.fin;
    const auto r = ac::atomcor_records(2, 1);
    const std::vector<std::string> o1(r.begin() + 5, r.end());
    EXPECT_EQ(o1, c.o1);
  }
}

TEST_F(AtomFile, SettingChangeAndCompletion) {
  // Doubled a axis, origin moved by a/2 (old cell); the transposed lines
  // (Jdi -2) give the same diagonal matrix.
  for (int jdi : {2, -2}) {
    SCOPED_TRACE(jdi);
    tp::JDIST(2) = jdi;
    tp::Rot_cell(2, 1, 1) = 2.0f;
    tp::T_cell(2, 1) = 0.5f;
    tp::NATOM(2) = 1;
    const auto r = ac::atomcor_records(2, 1);
    // (x - 0.5) / 2 brought into the cell: 0.75 and 0.75 for Ni at 0 and its
    // image; the inversion adds the opposite, 0.25.
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[3], "Ni1_1     0.75000 0.00000 0.00000");
    EXPECT_EQ(r[4], "Ni1_2     0.75000 0.50000 0.50000");
    EXPECT_EQ(r[5], "Ni1_3     0.25000 0.00000 0.00000");
    EXPECT_EQ(r[6], "Ni1_4     0.25000 0.50000 0.50000");
  }
}

TEST_F(AtomFile, CentredImagesAppearOnce) {
  phase(2, "C 1 2/m 1", 2);
  atom(3, "O1", 0.25f, 0.0f, 0.3f);  // on the mirror: 4 images in the C cell
  // The orbit is listed without the images of the centring translation; the
  // completion (Jdi 2) adds them after the operator images.
  for (int jdi : {1, 2}) {
    tp::JDIST(2) = jdi;
    const auto r = ac::atomcor_records(2, 1);
    std::vector<std::string> o1;
    for (const auto& s : r)
      if (s.rfind("O1_", 0) == 0) o1.push_back(s);
    ASSERT_EQ(o1.size(), jdi == 1 ? 2u : 4u);
    EXPECT_EQ(o1[0], "O1_1      0.25000 0.00000 0.30000");
    EXPECT_EQ(o1[1], "O1_2      0.75000 0.00000 0.70000");
    if (jdi == 2) {
      EXPECT_EQ(o1[2], "O1_3      0.75000 0.50000 0.30000");
      EXPECT_EQ(o1[3], "O1_4      0.25000 0.50000 0.70000");
    }
  }
}

TEST_F(AtomFile, ReaderRejectsForeignRecords) {
  rc::write_file("bad.atm", "TITLE  Atom coordinates of phase no:  1\nO1_1     0.2500x 0.10000 0.30000\n");
  ac::atm_file f;
  std::string msg;
  EXPECT_FALSE(ac::read_atm("bad.atm", f, msg));
  EXPECT_NE(msg.find("line 2"), std::string::npos) << msg;
  EXPECT_FALSE(ac::read_atm("none.atm", f, msg));
}

// A magnetic atom on an inversion centre of P 1 21/c 1 with one propagation
// vector: each new position carries the moment turned by its operator's
// rotation code (times its sign; code 0 zeroes it) and the phase of the
// vector, the moment phase and the operator's phase.
TEST_F(AtomFile, MagneticAtomRecordsAgainstGolden) {
  tp::JBT(2) = 1;
  tp::ICET(2) = 1;
  tp::NVK(2) = 1;
  tp::PVK(2, 1, 1) = 0.5f;
  tp::NATOM(2) = 1;
  atom(2, "Ni1", 0.1f, 0.2f, 0.3f);
  tp::N_T(2) = 1;
  tp::IMAGR(2) = 1;
  tp::IKV(2) = 1;
  const float m[7] = {1.0f, 2.0f, 3.0f, 0.5f, 0.0f, 0.0f, 0.25f};
  for (int c = 6; c <= 12; ++c) tp::XL(2, c) = m[c - 6];
  tp::LP(2, 6) = 4;
  tp::A(2, 6) = 1.0f;
  const int codes[4] = {1, -2, 26, 0};
  for (int j = 1; j <= 4; ++j) {
    tp::MVEC(2, 1, j) = codes[j - 1];
    tp::PMAG(2, 1, j) = 0.1f * static_cast<float>(j);
  }
  ac::atomcor(2, 1);
  const auto got = lines_of("job2.atm");
  const std::string golden = std::string(TEST_DATA_DIR) + "/engine/reports/magnetic_p21c.atm";
  if (std::getenv("REPORTS_WRITE_GOLDEN")) {
    std::ofstream out(golden);
    for (const auto& x : got) out << x << "\n";
  }
  EXPECT_EQ(got, lines_of(golden));
  // The keyword variant of the same atom: ATOM and MK_P per position.
  tp::JDIST(2) = -1;
  const auto kw = ac::atomcor_records(2, 1);
  ASSERT_GE(kw.size(), 10u);
  EXPECT_EQ(kw[6], "ATOM Ni1    0.10000  0.20000  0.30000  0.50000  1.00000     Ni1 ");
  EXPECT_EQ(kw[7], "MK_P   1     1.000    2.000    3.000    0.500    0.000    0.000  0.35000");
}

// A centrosymmetric magnetic phase given by its non-centric operators: the
// inverted operators join the list with the rotation codes of their
// originals, and the inverted images are listed with their moments.
TEST_F(AtomFile, CentrosymmetricMagneticPhaseDoublesItsOperators) {
  phase(2, "P 1 21 1", 2);
  tp::JBT(2) = 1;
  tp::NATOM(2) = 1;
  atom(2, "Co1", 0.1f, 0.2f, 0.3f);
  tp::N_T(2) = 1;
  tp::IMAGR(2) = 1;
  tp::XL(2, 8) = 1.5f;
  tp::MVEC(2, 1, 1) = 1;
  tp::MVEC(2, 1, 2) = -3;
  const int ns0 = tp::Spgr(2).Multip;
  ASSERT_EQ(ns0, 2);
  const auto r = ac::atomcor_records(2, 1);
  EXPECT_EQ(tp::Spgr(2).Multip, 4);
  for (int a = 1; a <= 3; ++a) {
    EXPECT_FLOAT_EQ(tp::Spgr(2).SymOp(3 + 1).Tr(a), -tp::Spgr(2).SymOp(2).Tr(a));
    for (int b = 1; b <= 3; ++b) EXPECT_EQ(tp::Spgr(2).SymOp(3).Rot(a, b), -tp::Spgr(2).SymOp(1).Rot(a, b));
  }
  EXPECT_EQ(tp::MVEC(2, 1, 3), 1);
  EXPECT_EQ(tp::MVEC(2, 1, 4), -3);
  // Four positions of four records each; the inverted image of the identity
  // keeps the moment (code 1), that of the screw axis turns it by -(-x,y,-z):
  // both keep Mz.
  std::vector<std::string> first;
  for (const auto& x : r)
    if (x.rfind("Co1 ", 0) == 0) first.push_back(x);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[2].substr(16, 24), " 0.90000 0.80000 0.70000");
  for (size_t p : {2u, 3u})
    for (int c = 0; c < 3; ++c)
      EXPECT_FLOAT_EQ(std::stof(first[p].substr(56 + 8 * static_cast<size_t>(c), 8)), c == 2 ? 1.5f : 0.0f) << p;
}

// A cone phase (Jbt 5) with the cone axis along c: every operator repeats the
// atom, whose moment is split into the rotating part (real and imaginary)
// and the cone component along the axis.
TEST_F(AtomFile, ConePhaseKeywordRecords) {
  phase(2, "P 1 21/c 1", 1);
  crystlib::crystal_types::set_crystal_cell({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, tp::cellp(2), "A");
  tp::JBT(2) = 5;
  tp::IRF(2, 1) = 0;
  tp::JDIST(2) = -1;
  tp::NVK(2) = 1;
  tp::PVK(2, 1, 3) = 0.3f;
  tp::NATOM(2) = 1;
  atom(2, "Mn1", 0.1f, 0.2f, 0.5f);
  tp::N_T(2) = 1;
  tp::IKV(2) = 1;
  tp::XL(2, 6) = 2.0f;   // moment
  tp::XL(2, 7) = 30.0f;  // cone half-angle
  tp::XL(2, 8) = 0.2f;   // phase
  tp::XL(2, 9) = 0.0f;   // axis azimuth and polar angle: along c
  tp::XL(2, 10) = 0.0f;
  tp::XL(2, 12) = 0.05f;
  const auto r = ac::atomcor_records(2, 1);
  const std::vector<std::string> expect = {
      "TITLE  Atom coordinates of phase no:  2",
      "CELL    5.000000   5.000000   5.000000  90.000000  90.000000  90.000000",
      "SPGR P 1 21/c 1          ",
      "JBTV   1",
      "VECK   2",
      "Vk_1   0.00000  0.00000  0.00000",
      "Vk_2   0.00000  0.00000  0.30000",
      "ATOM Mn1    0.10000  0.20000  0.50000  0.50000  1.00000     Mn1 ",
      // m0 = 2 cos 30 along c (the components across the axis are zero,
      // negative in single precision); phase 0.05 - 0.3 x 0.5 + 0.2.
      "MK_P   1    -0.000   -0.000    1.732    0.000    0.000    0.000  0.00000",
      "MK_P   2     1.000    0.000    0.000   -0.000    1.000    0.000  0.10000",
  };
  EXPECT_EQ(r, expect);
}

// A modulated phase (Jbt 15, Jdi 2) in the doubled cell of its vector
// (0.5, 0, 0): the two cells of the one operator are both listed, in the
// setting of the doubled cell, with their cell indices.
TEST_F(AtomFile, ModulatedPhaseInItsMultipleCell) {
  phase(2, "P 1", 1);
  tp::JBT(2) = 15;
  tp::JDIST(2) = 2;
  tp::NVK(2) = 1;
  tp::PVK(2, 1, 1) = 0.5f;
  tp::Rot_cell(2, 1, 1) = 2.0f;
  tp::NATOM(2) = 1;
  atom(2, "Fe1", 0.1f, 0.2f, 0.3f);
  tp::N_T(2) = 1;
  tp::nk(2) = 0;
  const auto r = ac::atomcor_records(2, 1);
  const std::vector<std::string> expect = {
      "TITLE  Atom coordinates of phase no:  2",
      "CELL    5.100000   6.200000   7.300000  90.000000 101.500000  90.000000",
      "SPGR P 1                 ",
      "JBTV   1",
      "VECK   1",
      "Vk_1   0.50000  0.00000  0.00000    MAG            ",
      "M_CEL   2   1   1",
      "CELL_T   2.0   0.0   0.0   0.000",
      "CELL_T   0.0   1.0   0.0   0.000",
      "CELL_T   0.0   0.0   1.0   0.000",
      "Fe1  Fe1   0  0  0.05000 0.20000 0.30000 0.50000 1.00000    0    0      0.10000   0.20000   0.30000 0.0 0.0 0.0",
      "                    0.00    0.00    0.00    0.00    0.00                0.00000   0.00000   0.00000",
      "Fe1  Fe1   0  0  0.55000 0.20000 0.30000 0.50000 1.00000    0    0      0.10000   0.20000   0.30000 1.0 0.0 0.0",
      "                    0.00    0.00    0.00    0.00    0.00                0.00000   0.00000   0.00000",
  };
  EXPECT_EQ(r, expect);
}

}  // namespace
