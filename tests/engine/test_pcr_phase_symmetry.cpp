// Phases whose symmetry the control file gives as operator lists: operator
// texts, numeric operators with magnetic matrices, basis functions of
// irreducible representations, in the multi-pattern form with phases that
// contribute to some of the patterns only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "crystlib/ftext.h"
#include "crystlib/otl_symmetry.h"
#include "engine/afpd_par.h"
#include "engine/zv_pcr.h"
#include "test_pcr_phase_support.h"

namespace tp = engine::tessival_params;
using namespace pcr_phase_test;

namespace {

TEST(PcrPhaseOperators, OperatorListsMagneticMatricesAndBasisFunctions) {
  ASSERT_EQ(read_file(corpus("operators_magnetic_multi.pcr")), 0) << messages();
  ASSERT_EQ(tp::NPHASE, 4);

  // Phase 1: operator texts, both patterns.
  EXPECT_EQ(tp::ISYM(1), -1);
  EXPECT_EQ(tp::SYMB_TYP(1), 2);
  EXPECT_EQ(tp::SYMB(1), "P 1 21/c 1");
  EXPECT_EQ(tp::MLTG(1), 4);
  EXPECT_EQ(tp::NUMSPG(1), 2);
  EXPECT_EQ(tp::ICET(1), 1);
  EXPECT_EQ(tp::NLATTI(1), 1);
  EXPECT_EQ(tp::NLINES_TEXT(1), 4);
  EXPECT_EQ(tp::PAGE_TEXT(1, 2), "SYMM -x,y+1/2,-z+1/2");
  EXPECT_EQ(tp::Spgr(1).Multip, 4);
  EXPECT_FLOAT_EQ(tp::TR(1, 2, 2), 0.5f);
  EXPECT_FLOAT_EQ(tp::TR(1, 2, 3), 0.5f);
  EXPECT_EQ(tp::JCONTR(1, 1), 1);
  EXPECT_EQ(tp::JCONTR(1, 2), 1);
  // Defaults of the per-pattern lines: a zero direction becomes (0 0 1), a
  // zero Brindley coefficient 1, Npr 0 the pattern's Npr.
  EXPECT_FLOAT_EQ(tp::PREF(1, 3, 1, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::PREF(1, 1, 1, 2), 1.0f);
  EXPECT_FLOAT_EQ(tp::PREF(1, 3, 1, 2), 0.0f);
  EXPECT_FLOAT_EQ(tp::BRINL(1, 2), 1.0f);
  EXPECT_EQ(tp::NPRO(1, 1), 5);
  EXPECT_EQ(tp::NPRO(1, 2), 7);
  EXPECT_EQ(tp::JTYP(1, 1), 1);
  EXPECT_EQ(tp::ATM_INFO(1), "# on the centre");
  EXPECT_EQ(tp::N_T(2), 2);
  EXPECT_FLOAT_EQ(tp::XL(2, 13), 0.002f);
  EXPECT_FLOAT_EQ(tp::XL(2, 17), -0.0002f);
  // The cell note comes from the first pattern; the second block's eight
  // values after the cell (Npr 7) land in S_L and D_L.
  EXPECT_EQ(tp::CEL_INFO(1), "# first pattern note");
  EXPECT_FLOAT_EQ(tp::SAVEC(1, 5, 2), 101.0f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 41, 2), 0.01f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 42, 2), 0.02f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 1, 2), 2.0f);

  // Phase 2: numeric operators of a centred lattice, no magnetic matrices:
  // every operator is kept.
  EXPECT_EQ(tp::JCONTR(2, 1), 0);
  EXPECT_EQ(tp::JCONTR(2, 2), 1);
  EXPECT_EQ(tp::MLTG(2), 8);
  EXPECT_EQ(tp::NLATTI(2), 4);
  EXPECT_FLOAT_EQ(tp::FLAT(2), 2.0f);
  EXPECT_EQ(tp::IVEC(2, 2), 2);
  EXPECT_FLOAT_EQ(tp::TR(2, 5, 1), 0.5f);
  EXPECT_FLOAT_EQ(tp::PAR(2, 1, 2), 3.0f);
  EXPECT_FLOAT_EQ(tp::SAVEC(2, 3, 2), 6.0f);

  // Phase 3: a magnetic phase drops the centring repeats; its matrices are
  // found among all 36 rotations.
  EXPECT_EQ(tp::NMAGR(3), 1);
  EXPECT_EQ(tp::MLTG(3), 4);
  EXPECT_EQ(tp::NLATTI(3), 4);
  EXPECT_FLOAT_EQ(tp::FLAT(3), 2.0f);
  EXPECT_EQ(tp::MVEC(3, 1, 1), -1);
  EXPECT_FLOAT_EQ(tp::PMAG(3, 1, 1), 0.5f);
  EXPECT_EQ(tp::MVEC(3, 1, 2), 26);
  // A matrix that is none of the rotations is reported and keeps no entry.
  EXPECT_EQ(tp::MVEC(3, 1, 3), 0);
  EXPECT_EQ(tp::MVEC(3, 1, 4), 1);
  EXPECT_EQ(tp::NMAGC(3), 1);
  EXPECT_EQ(tp::NANGC(3), 0);
  EXPECT_TRUE(tp::SLCONS);
  const int fe = 2 + 1 + 1;
  EXPECT_EQ(tp::ATEXT(fe), "Fe1");
  EXPECT_EQ(tp::N_T(fe), 1);
  EXPECT_EQ(tp::IMAGR(fe), 1);
  EXPECT_EQ(tp::IKV(fe), 0);
  EXPECT_EQ(tp::MAG_MOD(3, 1, 2), 1);
  EXPECT_FLOAT_EQ(tp::XL(fe, 6), 2.0f);
  EXPECT_FLOAT_EQ(tp::XL(fe, 8), 3.0f);
  EXPECT_FLOAT_EQ(tp::A(fe, 6), 11.0f);
  EXPECT_FLOAT_EQ(tp::A(fe, 8), 21.0f);
  EXPECT_FLOAT_EQ(tp::XL(fe, 11), 15.0f);
  EXPECT_FLOAT_EQ(tp::XL(fe, 13), 0.001f);
  EXPECT_FLOAT_EQ(tp::XL(fe, 15), 0.003f);
  EXPECT_FLOAT_EQ(tp::XL(fe, 12), 0.25f);
  EXPECT_EQ(tp::NVK(3), 1);
  EXPECT_EQ(tp::GENK(3), "N");
  EXPECT_FLOAT_EQ(tp::PVK(3, 1, 3), 0.3f);
  EXPECT_FLOAT_EQ(tp::AVK(3, 1, 3), 31.0f);
  // k and -k are not equivalent: the chiral fractions of both patterns.
  EXPECT_TRUE(tp::CHIRAL(3));
  EXPECT_FLOAT_EQ(tp::PAR(3, 39, 1), 0.4f);
  EXPECT_FLOAT_EQ(tp::PAR(3, 39, 2), 0.6f);
  EXPECT_FLOAT_EQ(tp::APAR(3, 39, 2), 41.0f);
  EXPECT_EQ(tp::IRF(3, 1), -1);
  EXPECT_EQ(tp::IRF(3, 2), -1);
  EXPECT_EQ(tp::CMATOM(3, 1), "Fe");
  EXPECT_FLOAT_EQ(tp::SMO(3, 1), 4.0f);
  EXPECT_FLOAT_EQ(tp::SSMO(3, 1), 0.1f);

  // Phase 4: basis functions with imaginary parts.
  EXPECT_EQ(tp::NMAGR(4), -1);
  EXPECT_EQ(tp::N_BAS(4), 2);
  EXPECT_EQ(tp::N_IREPS, 1);
  EXPECT_EQ(tp::ICOMPL(1, 4), 0);
  EXPECT_EQ(tp::ICOMPL(2, 4), 1);
  EXPECT_EQ(tp::MLTG(4), 2);
  EXPECT_EQ(tp::NLINES_TEXT(4), 6);
  EXPECT_EQ(tp::PAGE_TEXT(4, 3), "BASI  0 0 0   0 0 1");
  EXPECT_FLOAT_EQ(tp::BASR(1, 1, 1, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::BASR(2, 2, 1, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::BASI(3, 2, 1, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::BASR(1, 1, 1, 2), -1.0f);
  EXPECT_FLOAT_EQ(tp::BASI(3, 2, 1, 2), -1.0f);
  // A vector equivalent to its opposite carries no chiral lines.
  EXPECT_FALSE(tp::CHIRAL(4));
  EXPECT_FLOAT_EQ(tp::PVK(4, 1, 1), 0.5f);
}

}  // namespace

namespace {

// The space-group line of the second phase of the example (Zn) written in
// other spellings: the group built is the same.
// A centric phase given by its operators without the centre: its space
// group holds their images by the centre too (multiplicities, Laue class),
// while the structure factors sum the operators given and the rewritten
// block lists them alone, so the file reads back to the same phase.
TEST(PcrPhaseOperators, ACentricListWithoutTheCentreGivesTheWholeGroup) {
  scratch_dir dir;
  const std::string text =
      replaced(slurp(corpus("operators_magnetic_multi.pcr")),
               "   4   1   2   0\n!\nSYMM x,y,z\nSYMM -x,y+1/2,-z+1/2\nSYMM -x,-y,-z\nSYMM x,-y+1/2,z+1/2\n",
               "   2   2   2   0\n!\nSYMM x,y,z\nSYMM -x,y+1/2,-z+1/2\n");
  const fs::path pcr = dir.path() / "centric.pcr";
  std::ofstream(pcr) << text;
  ASSERT_EQ(read_file(pcr), 0) << messages();
  const auto& G = tp::Spgr(1);
  EXPECT_EQ(tp::MLTG(1), 2);
  EXPECT_EQ(tp::ICET(1), 2);
  EXPECT_EQ(tp::N_GIVEN_OPS(1), 2);
  EXPECT_EQ(G.Multip, 4);
  EXPECT_EQ(G.Centred, 2);
  EXPECT_EQ(crystlib::rtrim(G.Laue), "2/m");
  EXPECT_EQ(crystlib::rtrim(G.PG), "2/m");
  // Orbits: the general position has four images, the origin two.
  struct site {
    crystlib::vec3f x;
    int mult;
  };
  for (const site& s : {site{{0.21f, 0.33f, 0.41f}, 4}, site{{0.0f, 0.0f, 0.0f}, 2}}) {
    int mult = 0;
    crystlib::farray<float, 2> orb(3, crystlib::crystallographic_symmetry::Max_SymOps);
    crystlib::crystallographic_symmetry::get_orbit(s.x, G, mult, orb);
    EXPECT_EQ(mult, s.mult);
  }
  // The block written lists the two operators given, with the centre flag.
  engine::read_pcr_mod::detail::pcr_writer out;
  engine::read_pcr_mod::detail::write_phase_block(out, 1);
  int symm = 0;
  bool counts = false;
  for (const std::string& l : out.lines) {
    symm += l.rfind("SYMM", 0) == 0;
    counts = counts || l == "   2   2   2   0";
  }
  EXPECT_EQ(symm, 2);
  EXPECT_TRUE(counts);
  // Given whole, with the centre listed, the list is kept as it stands.
  ASSERT_EQ(read_file(corpus("operators_magnetic_multi.pcr")), 0) << messages();
  EXPECT_EQ(tp::Spgr(1).Multip, 4);
  EXPECT_EQ(tp::N_GIVEN_OPS(1), 4);
  EXPECT_EQ(crystlib::rtrim(tp::Spgr(1).Laue), "2/m");
  EXPECT_EQ(tp::Spgr(2).Multip, 8);  // the centring repeats listed
  EXPECT_EQ(crystlib::rtrim(tp::Spgr(2).Laue), "mmm");
}

TEST(PcrPhaseOperators, SpaceGroupLineSpellings) {
  const std::string zn_symbol = "P 63/m m c               <--Space group symbol";
  const struct {
    const char* line;
    const char* symb;
    int symb_typ;
  } cases[] = {
      {"P  63/m   m c <- comment after the symbol", "P 63/m m c", 0},
      {"hall -P 6c 2c", "-P 6c 2c", 1},
      {"HALL -P 6c 2c            <--Space group symbol", "-P 6c 2c", 1},
      {"194", "194", 0},
      {"P63/mmc", "P63/mmc", 0},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    const std::string text = replaced(slurp(corpus("sic_zn_example.pcr")), zn_symbol, c.line);
    ASSERT_EQ(read_file(dir.write("zn.pcr", text)), 0) << c.line << "\n" << messages();
    EXPECT_EQ(tp::SYMB(2), c.symb) << c.line;
    EXPECT_EQ(tp::SYMB_TYP(2), c.symb_typ) << c.line;
    EXPECT_EQ(tp::Spgr(2).NumSpg, 194) << c.line;
    EXPECT_EQ(tp::MLTG(2), 12) << c.line;
    EXPECT_EQ(tp::ICET(2), 2) << c.line;
  }
  // Generators: the group is built from them; the operator table holds the
  // lines as read.
  scratch_dir dir;
  std::string text = replaced(slurp(corpus("sic_zn_example.pcr")), zn_symbol,
                              "P                    gen. list\n   3   1  12   0\n"
                              "GEN  x-y,x,z+1/2\nGEN  -x,-y,-z\nGEN  y,x,-z");
  text = replaced(text, "   1   0   0 0.0 0.0 1.0   0   0   0", "   1   0   0 0.0 0.0 1.0   0   0  -1");
  ASSERT_EQ(read_file(dir.write("gen.pcr", text)), 0) << messages();
  EXPECT_EQ(tp::SYMB_TYP(2), 2);
  EXPECT_EQ(tp::NLINES_TEXT(2), 3);
  EXPECT_EQ(tp::Spgr(2).Multip, 24);
  EXPECT_EQ(tp::MLTG(2), 3);
  EXPECT_EQ(tp::NUMSPG(2), 12);
  for (int j = 1; j <= 3; ++j) EXPECT_GE(std::abs(tp::IVEC(2, j)), 25) << j;
}

}  // namespace
