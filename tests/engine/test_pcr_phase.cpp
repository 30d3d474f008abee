// The phase blocks of the control file: the bundled two-phase example read
// field by field, and sixteen nuclear phases from triclinic to cubic whose
// operator tables and symmetry constraints after reading are checked
// against a cctbx reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <vector>

#include "crystlib/otl_symmetry.h"
#include "engine/afpd_par.h"
#include "engine/zv_codes.h"
#include "test_pcr_phase_support.h"

namespace tp = engine::tessival_params;
namespace cs = crystlib::crystallographic_symmetry;
using namespace pcr_phase_test;

namespace {

// One read fills the global tables of engine::tessival_params and the checks after it only look at
// them, so the read is an ASSERT: after a refusal there would be nothing worth comparing. Indices
// count from 1. Atoms are numbered through the whole run, not per phase, which is why the single
// Zn atom is number 3, after Si and C.
TEST(PcrPhaseCorpus, TwoPhaseExampleSiliconCarbideAndZinc) {
  ASSERT_EQ(read_file(corpus("sic_zn_example.pcr")), 0) << messages();
  EXPECT_EQ(tp::NPHASE, 2);
  EXPECT_EQ(tp::MAXS, 20);
  EXPECT_EQ(tp::NPROF(1), 7);
  EXPECT_FLOAT_EQ(tp::LAMDA(1, 1), 1.54051f);
  EXPECT_FLOAT_EQ(tp::AGLB(1, 1), 11.0f);

  // 3C-SiC.
  EXPECT_EQ(tp::PHSNM(1), "3C-SiC");
  EXPECT_EQ(tp::N_CMD(1), 0);
  EXPECT_EQ(tp::NATOM(1), 2);
  EXPECT_EQ(tp::JBT(1), 0);
  EXPECT_EQ(tp::ISYM(1), 0);
  EXPECT_EQ(tp::SYMB(1), "F -4 3 m");
  EXPECT_EQ(tp::SYMB_TYP(1), 0);
  EXPECT_EQ(tp::Spgr(1).NumSpg, 216);
  // NUMSPG follows another numbering than Spgr(1).NumSpg: 14 here against the space-group number
  // 216, so one cannot stand in for the other.
  EXPECT_EQ(tp::NUMSPG(1), 14);
  EXPECT_EQ(tp::ICET(1), 1);
  EXPECT_EQ(tp::MLTG(1), 24);
  // NLATTI is the square of FLAT, and FLAT is ICET times the number of lattice points: 1 * 4 = 4
  // for this F lattice, squared 16. Zn gets 2 * 1 = 2, squared 4.
  EXPECT_EQ(tp::NLATTI(1), 16);
  EXPECT_FLOAT_EQ(tp::FLAT(1), 4.0f);
  EXPECT_EQ(tp::JCONTR(1, 1), 1);
  EXPECT_EQ(tp::NPRO(1, 1), 7);
  EXPECT_EQ(tp::IRF(1, 1), 0);
  EXPECT_FLOAT_EQ(tp::PREF(1, 3, 1, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::ATZ(1), 160.384f);
  EXPECT_EQ(tp::ATEXT(1), "Si");
  EXPECT_EQ(tp::NTYP(1), "SI");
  EXPECT_EQ(tp::ATEXT(2), "C");
  EXPECT_FLOAT_EQ(tp::XL(2, 1), 0.25f);
  EXPECT_FLOAT_EQ(tp::XL(2, 3), 0.25f);
  EXPECT_FLOAT_EQ(tp::XL(1, 4), 0.5f);
  EXPECT_FLOAT_EQ(tp::XL(1, 5), 0.04167f);
  EXPECT_FLOAT_EQ(tp::A(1, 4), 111.0f);
  EXPECT_FLOAT_EQ(tp::A(2, 4), 121.0f);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(tp::A(1, c), 0.0f);
  EXPECT_EQ(tp::N_T(1), 0);
  EXPECT_FLOAT_EQ(tp::PAR(1, 1, 1), 0.01f);
  EXPECT_FLOAT_EQ(tp::APAR(1, 1, 1), 51.0f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 3, 1), 0.01f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 4, 1), -0.005f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 5, 1), 0.003f);
  EXPECT_FLOAT_EQ(tp::APAR(1, 5, 1), 81.0f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 16, 1), 0.02f);
  EXPECT_FLOAT_EQ(tp::APAR(1, 16, 1), 91.0f);
  EXPECT_EQ(tp::ISMO(1), 0);
  EXPECT_EQ(tp::ISI(1), 0);
  // The cell: the direct cell kept beside the 1/d^2 coefficients that the
  // cell slots hold after the block.
  for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(tp::SAVEC(1, k, 1), 4.36f);
  for (int k = 4; k <= 6; ++k) EXPECT_FLOAT_EQ(tp::SAVEC(1, k, 1), 90.0f);
  for (int s = 6; s <= 8; ++s) {
    // With right angles the h^2, k^2 and l^2 coefficients are 1/a^2, 1/b^2 and 1/c^2, here about
    // 0.0526 each. The same codeword 101 in all three slots keeps the cell cubic during
    // refinement.
    EXPECT_NEAR(tp::PAR(1, s, 1), 1.0f / (4.36f * 4.36f), 1e-6f);
    EXPECT_FLOAT_EQ(tp::APAR(1, s, 1), 101.0f);
  }
  for (int s = 9; s <= 11; ++s) EXPECT_NEAR(tp::PAR(1, s, 1), 0.0f, 1e-7f);
  EXPECT_TRUE(engine::tessival_codes::cell_done(1));
  EXPECT_NEAR(tp::cellp(1).cell(1), 4.36f, 1e-5f);

  // Zn.
  EXPECT_EQ(tp::PHSNM(2), "Zn");
  EXPECT_EQ(tp::SYMB(2), "P 63/m m c");
  EXPECT_EQ(tp::NUMSPG(2), 12);
  EXPECT_EQ(tp::ICET(2), 2);
  EXPECT_EQ(tp::MLTG(2), 12);
  // The point group has 24 operators; ICET 2 accounts for the inverted half, so 12 are stored. The
  // phase is hexagonal, and each index must fall in entries 25 to 36 of the rotation table.
  for (int j = 1; j <= tp::MLTG(2); ++j) {
    EXPECT_GE(tp::IVEC(2, j), 25) << j;
    EXPECT_LE(tp::IVEC(2, j), 36) << j;
  }
  EXPECT_EQ(tp::NLATTI(2), 4);
  EXPECT_FLOAT_EQ(tp::FLAT(2), 2.0f);
  EXPECT_EQ(tp::ATEXT(3), "Zn");
  EXPECT_FLOAT_EQ(tp::XL(3, 1), 0.33333f);
  EXPECT_FLOAT_EQ(tp::XL(3, 2), 0.66667f);
  EXPECT_FLOAT_EQ(tp::A(3, 4), 201.0f);
  EXPECT_FLOAT_EQ(tp::APAR(2, 1, 1), 131.0f);
  EXPECT_FLOAT_EQ(tp::SAVEC(2, 3, 1), 4.94f);
  EXPECT_FLOAT_EQ(tp::SAVEC(2, 6, 1), 120.0f);
  // In a hexagonal cell 1/d^2 = 4/(3a^2) * (h^2 + hk + k^2) + l^2/c^2, so slots 6, 7 and 11 share
  // this value, about 0.188, while slot 8 depends on c alone and carries its own codeword.
  const float a2 = 4.0f / (3.0f * 2.665f * 2.665f);
  EXPECT_NEAR(tp::PAR(2, 6, 1), a2, 1e-6f);
  EXPECT_NEAR(tp::PAR(2, 7, 1), a2, 1e-6f);
  EXPECT_NEAR(tp::PAR(2, 8, 1), 1.0f / (4.94f * 4.94f), 1e-6f);
  EXPECT_NEAR(tp::PAR(2, 11, 1), a2, 1e-6f);
  // The hk coefficient follows a.
  EXPECT_FLOAT_EQ(tp::APAR(2, 11, 1), 181.0f);
  EXPECT_FLOAT_EQ(tp::APAR(2, 8, 1), 191.0f);
  EXPECT_FLOAT_EQ(tp::APAR(2, 9, 1), 0.0f);
}

// ----------------------------------------------------------------- cctbx reference

struct reference_phase {
  std::string symbol;
  bool centric_at_origin = false;
  // The zero vector belongs in this list: its size is taken as the lattice multiplicity, and
  // same_translation matches nothing against an empty list.
  std::vector<std::array<float, 3>> lattice;
  std::vector<std::pair<crystlib::mat3i, std::array<float, 3>>> ops;
  int cell_free = 0;
  std::vector<std::pair<int, int>> atoms;  // free coordinates, free betas
};

// Each line starts with a key. A "phase" line opens a new record and the other keys write into the
// latest one, so it must come before them. Unknown keys are passed over, and a file that cannot be
// opened gives an empty vector, which the size check of the caller catches.
std::vector<reference_phase> read_reference() {
  std::ifstream in(corpus("symmetry_groups_cctbx.txt"));
  std::vector<reference_phase> v;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "phase") {
      int n;
      s >> n;
      v.emplace_back();
      std::getline(s, v.back().symbol);
    } else if (key == "centric_at_origin") {
      int c;
      s >> c;
      v.back().centric_at_origin = c != 0;
    } else if (key == "lattice") {
      int n;
      s >> n;
      for (int k = 0; k < n; ++k) {
        std::array<float, 3> t;
        s >> t[0] >> t[1] >> t[2];
        v.back().lattice.push_back(t);
      }
    } else if (key == "operators") {
      int n;
      s >> n;
      for (int k = 0; k < n; ++k) {
        // The operators stand on the n lines after the key, so they are taken from the file stream
        // itself; the outer loop then goes on behind them. Each line holds nine rotation elements
        // row by row, then the translation.
        std::getline(in, line);
        std::istringstream o(line);
        crystlib::mat3i r{};
        std::array<float, 3> t;
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) o >> r(i, j);
        o >> t[0] >> t[1] >> t[2];
        v.back().ops.emplace_back(r, t);
      }
    } else if (key == "cell_free") {
      s >> v.back().cell_free;
    } else if (key == "atom") {
      int k, x, b;
      s >> k >> x >> b;
      v.back().atoms.emplace_back(x, b);
    }
  }
  return v;
}

// Translations equal up to a lattice translation of the reference.
bool same_translation(const std::array<float, 3>& t1, const std::array<float, 3>& t2,
                      const std::vector<std::array<float, 3>>& lattice) {
  for (const auto& l : lattice) {
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
      // A whole-number rest also counts as equal. For example t1 = 0, t2 = 0.5 and l = 0.5 give d
      // = -1, which is its own rounding and passes.
      const float d = t1[k] - t2[k] - l[k];
      if (std::fabs(d - std::round(d)) > 1e-3f) ok = false;
    }
    if (ok) return true;
  }
  return false;
}

// Independent parameters of a set of codewords after the symmetry step:
// each number counts once, and each codeword still without a number (a bare
// multiplier) is a parameter of its own.
int free_parameters(const std::vector<float>& codes) {
  std::set<int> numbers;
  int unnumbered = 0;
  for (float c : codes) {
    // A codeword of zero means the value is fixed, so it adds no parameter.
    if (std::fabs(c) < 1e-3f) continue;
    // The set holds numbers, not codewords: two values tied to one parameter with different
    // multipliers still count once.
    const int n = engine::tessival_codes::code_number(c);
    if (n == 0)
      ++unnumbered;
    else
      numbers.insert(n);
  }
  return unnumbered + static_cast<int>(numbers.size());
}

TEST(PcrPhaseSymmetry, OperatorTablesAndConstraintsAgreeWithCctbx) {
  const auto ref = read_reference();
  ASSERT_EQ(ref.size(), 16u);
  ASSERT_EQ(read_file(corpus("symmetry_groups.pcr")), 0) << messages();
  ASSERT_EQ(tp::NPHASE, 16);
  // Runs on across the phases and is never reset, since A is indexed by the atom's number in the
  // run while r.atoms is indexed within its phase.
  int atom = 0;
  for (int p = 1; p <= 16; ++p) {
    const reference_phase& r = ref[static_cast<std::size_t>(p - 1)];
    SCOPED_TRACE("phase " + std::to_string(p) + " " + r.symbol + " (" + tp::SYMB(p) + ")");
    EXPECT_EQ(tp::ICET(p), r.centric_at_origin ? 2 : 1);
    const int nlat = static_cast<int>(r.lattice.size());
    EXPECT_FLOAT_EQ(tp::FLAT(p), static_cast<float>(tp::ICET(p) * nlat));
    EXPECT_EQ(tp::NLATTI(p), tp::ICET(p) * nlat * tp::ICET(p) * nlat);
    ASSERT_EQ(tp::MLTG(p), static_cast<int>(r.ops.size()));
    // Marks reference operators already matched. With equal counts and each one usable only once,
    // finding a partner for every stored operator proves that both lists hold the same set;
    // without the marks a repeated operator would go unnoticed.
    std::vector<bool> used(r.ops.size(), false);
    for (int j = 1; j <= tp::MLTG(p); ++j) {
      const int iv = tp::IVEC(p, j);
      ASSERT_NE(iv, 0);
      // The size of IVEC picks the rotation and its sign tells whether the rotation is combined
      // with inversion, so a negative index needs the matrix negated before comparing.
      crystlib::mat3i rot = cs::Ref_Rotations(std::abs(iv));
      if (iv < 0)
        for (int a = 1; a <= 3; ++a)
          for (int b = 1; b <= 3; ++b) rot(a, b) = -rot(a, b);
      const std::array<float, 3> t{tp::TR(p, j, 1), tp::TR(p, j, 2), tp::TR(p, j, 3)};
      bool found = false;
      for (std::size_t k = 0; k < r.ops.size() && !found; ++k) {
        if (used[k] || !(r.ops[k].first == rot) || !same_translation(t, r.ops[k].second, r.lattice)) continue;
        used[k] = true;
        found = true;
      }
      EXPECT_TRUE(found) << "operator " << j << " (" << iv << ") is not one of the group's or is repeated";
    }
    // Cell and atoms after the symmetry constraints.
    std::vector<float> cell;
    // Slots 6 to 11 are the six 1/d^2 coefficients. A cubic cell has one codeword in three of them
    // and zeros in the rest, which counts as a single free parameter.
    for (int s = 6; s <= 11; ++s) cell.push_back(tp::APAR(p, s, 1));
    EXPECT_EQ(free_parameters(cell), r.cell_free);
    ASSERT_EQ(tp::NATOM(p), static_cast<int>(r.atoms.size()));
    for (int k = 1; k <= tp::NATOM(p); ++k) {
      ++atom;
      SCOPED_TRACE("atom " + std::to_string(k));
      EXPECT_EQ(free_parameters({tp::A(atom, 1), tp::A(atom, 2), tp::A(atom, 3)}), r.atoms[k - 1].first);
      std::vector<float> b;
      for (int c = 13; c <= 18; ++c) b.push_back(tp::A(atom, c));
      EXPECT_EQ(free_parameters(b), r.atoms[k - 1].second);
    }
  }
  // The Hall symbol of the last phase names the group of the fourth.
  EXPECT_EQ(tp::SYMB_TYP(16), 1);
  // The symbol stays as written in the file, in Hall notation, while the space-group number is
  // still resolved to 62.
  EXPECT_EQ(tp::SYMB(16), "-P 2ac 2n");
  EXPECT_EQ(tp::Spgr(16).NumSpg, 62);
}

}  // namespace
