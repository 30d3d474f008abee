// Phase requests of the control file ("DLIM", "VARY", "FIX") and the symmetry
// step that turns them, the opposite propagation vectors and the site
// symmetry of every atom into codewords.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crystlib/otl_symmetry_build.h"
#include "test_codes_model.h"

namespace tc = engine::tessival_codes;
namespace cs = crystlib::crystallographic_symmetry;
namespace sutil = crystlib::string_utilities;
namespace tp = codes_test::tp;
using tp::A;
using tp::XL;

namespace {

struct atom {
  const char* label;
  int kind;
  float x, y, z;
};

class PhaseRequests : public codes_test::CodesModel {
 protected:
  // One phase of the group symbol with its atoms; automatic numbering on and
  // one code (number 5) elsewhere in the model.
  static void set_phase(const char* group, int laue, const std::vector<atom>& atoms) {
    cs::set_spacegroup(group, tp::Spgr(1));
    ASSERT_FALSE(cs::Err_Symm) << group;
    tp::NUMSPG(1) = laue;
    tp::NATOM(1) = static_cast<int>(atoms.size());
    for (int i = 1; i <= tp::NATOM(1); ++i) {
      const atom& a = atoms[i - 1];
      tp::ATEXT(i) = a.label;
      tp::N_T(i) = a.kind;
      XL(i, 1) = a.x, XL(i, 2) = a.y, XL(i, 3) = a.z;
      XL(i, 4) = 1.0f;
    }
    tp::Automatic = true;
    tp::AGLB(1, 1) = 51.0f;
  }
  static void commands(const std::vector<std::string>& lines) {
    tp::N_CMD(1) = static_cast<int>(lines.size());
    for (int l = 1; l <= tp::N_CMD(1); ++l) tp::CMD_TEXT(l, 1) = lines[l - 1];
  }
  static void run() {
    bool trace = false;
    tc::set_symmetryconstraints(trace);
  }
};

TEST_F(PhaseRequests, OppositePropagationVectors) {
  struct row {
    bool automatic;
    int cry;
    float third;  // codeword of the first vector's z after the call
  };
  for (const row& r : {row{true, 0, 61.0f}, {false, 0, 1.0f}, {true, 3, 61.0f}}) {
    codes_test::reset_model();
    tp::Automatic = r.automatic;
    tp::ICRYG = r.cry;
    tp::AGLB(1, 1) = 51.0f;
    tp::GENK(1) = "Y";
    tp::NVK(1) = 3;
    for (int k = 1; k <= 3; ++k)
      for (int c = 1; c <= 3; ++c) tp::PVK(1, k, c) = 0.1f * k + 0.01f * c;
    tp::AVK(1, 1, 1) = 0.0f, tp::AVK(1, 1, 2) = 21.0f, tp::AVK(1, 1, 3) = 1.0f;
    tp::PHSNM(1) = "Phase DLIM 1 1.25";
    commands({"DLIM 1 0.9"});
    run();
    SCOPED_TRACE(::testing::Message() << "Aut " << r.automatic << " Cry " << r.cry);
    EXPECT_EQ(tp::NVK(1), 6);
    EXPECT_EQ(tp::GENK(1), "Y");
    for (int k = 1; k <= 3; ++k)
      for (int c = 1; c <= 3; ++c) {
        EXPECT_FLOAT_EQ(tp::PVK(1, k + 3, c), -tp::PVK(1, k, c));
        EXPECT_FLOAT_EQ(tp::AVK(1, k + 3, c), -tp::AVK(1, k, c));
      }
    EXPECT_FLOAT_EQ(tp::AVK(1, 1, 3), r.third);
    EXPECT_FLOAT_EQ(tp::AVK(1, 1, 2), 21.0f);
    // The name line's limit always applies, the command line's only with
    // automatic numbering outside a simulated-annealing job.
    EXPECT_FLOAT_EQ(tp::DLIM(1, 1), r.automatic && r.cry != 3 ? 0.9f : 1.25f);
    EXPECT_EQ(sutil::iErr_fmt, 0);
  }
}

TEST_F(PhaseRequests, VaryAndFixOfAtomsAndPhase) {
  set_phase("P -1", 1, {{"Cu", 0, 0.0f, 0.0f, 0.0f}, {"O1", 0, 0.1f, 0.2f, 0.3f}, {"Nb1", 0, 0.3f, 0.1f, 0.2f}});
  commands({"VARY xyz", "vary b", "VARY xyz_O1 b_Nb1", "FIX x_O1", "FIXED xyz_Nb1"});
  run();
  EXPECT_EQ(sutil::iErr_fmt, 0);
  // The atom on the inversion centre keeps no position parameter.
  EXPECT_FLOAT_EQ(A(1, 1), 0.0f);
  EXPECT_FLOAT_EQ(A(1, 2), 0.0f);
  EXPECT_FLOAT_EQ(A(1, 3), 0.0f);
  // O1: x fixed, y and z numbered above the highest code (5) and the three
  // numbers the atom on the centre was given and left unused.
  EXPECT_FLOAT_EQ(A(2, 1), 0.0f);
  EXPECT_FLOAT_EQ(A(2, 2), 91.0f);
  EXPECT_FLOAT_EQ(A(2, 3), 101.0f);
  // Nb1: all three from the phase switch; B only for the atom named in b_.
  EXPECT_FLOAT_EQ(A(3, 1), 111.0f);
  EXPECT_FLOAT_EQ(A(3, 4), 1.0f);
  EXPECT_FLOAT_EQ(A(2, 4), 0.0f);
  EXPECT_FLOAT_EQ(A(1, 4), 0.0f);
}

TEST_F(PhaseRequests, MultipliersAndTheNameLine) {
  struct row {
    const char* name;
    float xcode, bcode;
  };
  for (const row& r : {row{"Phase VARY xyz 0.5 b", 60.5f, 1.0f}, {"Phase VARY xyz b -2", 61.0f, -2.0f},
                       {"Phase FIX xyz VARY b", 0.0f, 0.0f}, {"Phase VARY b FIX xyz", 0.0f, 1.0f},
                       {"Phase vary xyz", 0.0f, 0.0f}}) {
    codes_test::reset_model();
    set_phase("P 1", 1, {{"Fe", 0, 0.1f, 0.2f, 0.3f}});
    tp::PHSNM(1) = r.name;
    run();
    EXPECT_FLOAT_EQ(A(1, 1), r.xcode) << r.name;
    EXPECT_FLOAT_EQ(A(1, 4), r.bcode) << r.name;
  }
}

TEST_F(PhaseRequests, CellOfTheLaueClass) {
  set_phase("P 4/m m m", 5, {});
  tp::N_PATT = 2;
  commands({"VARY cell"});
  tp::APAR(1, 8, 2) = 91.0f;
  run();
  for (int ip = 1; ip <= 2; ++ip) {
    EXPECT_FLOAT_EQ(tp::APAR(1, 6, ip), ip == 1 ? 101.0f : 111.0f);
    EXPECT_FLOAT_EQ(tp::APAR(1, 7, ip), tp::APAR(1, 6, ip));
    EXPECT_FLOAT_EQ(tp::APAR(1, 9, ip), 0.0f);
    EXPECT_FLOAT_EQ(tp::APAR(1, 11, ip), 0.0f);
  }
  EXPECT_FLOAT_EQ(tp::APAR(1, 8, 1), 1.0f);  // numbered later by the renumbering
  EXPECT_FLOAT_EQ(tp::APAR(1, 8, 2), 91.0f);
  EXPECT_EQ(tc::Maximum_Lcode, 11);
  codes_test::reset_model();
  set_phase("P 4/m m m", 5, {});
  commands({"VARY cell", "FIX cell"});
  run();
  for (int s = 6; s <= 11; ++s) EXPECT_FLOAT_EQ(tp::APAR(1, s, 1), 0.0f);
}

TEST_F(PhaseRequests, CoincidentAtomsAndBetasFromB) {
  set_phase("P 4/m m m", 5,
            {{"Fe", 0, 0.0f, 0.0f, 0.25f}, {"Mn", 0, 0.0f, 0.0f, 0.2504f}, {"O1", -2, 0.5f, 0.5f, 0.3f},
             {"O2", -2, 0.5f, 0.5f, 0.3f}});
  crystlib::crystal_types::set_crystal_cell(crystlib::vec3f{4.0f, 4.0f, 6.0f}, crystlib::vec3f{90.f, 90.f, 90.f},
                                            tp::cellp(1), "A");
  A(1, 3) = 1.0f, A(1, 4) = 21.0f;
  A(2, 4) = 31.0f;
  XL(2, 5) = 0.3f;
  A(3, 4) = 41.0f;
  run();
  // Mn follows Fe: its position and B codes, not its occupancy.
  EXPECT_FLOAT_EQ(A(1, 3), 61.0f);
  EXPECT_FLOAT_EQ(A(2, 3), 61.0f);
  EXPECT_FLOAT_EQ(XL(2, 3), 0.25f);
  EXPECT_FLOAT_EQ(A(2, 4), 21.0f);
  EXPECT_FLOAT_EQ(XL(2, 5), 0.3f);
  // O1 becomes anisotropic: B gone, betas from B and tied by the 4/mmm site.
  EXPECT_EQ(tp::N_T(3), 2);
  EXPECT_FLOAT_EQ(XL(3, 4), 0.0f);
  EXPECT_FLOAT_EQ(A(3, 4), 0.0f);
  EXPECT_FLOAT_EQ(XL(3, 13), 1.0f / (4.0f * 16.0f));
  EXPECT_FLOAT_EQ(XL(3, 15), 1.0f / (4.0f * 36.0f));
  EXPECT_FLOAT_EQ(A(3, 13), 41.0f);
  EXPECT_FLOAT_EQ(A(3, 14), 41.0f);
  EXPECT_NE(A(3, 15), 0.0f);
  for (int c = 16; c <= 18; ++c) EXPECT_FLOAT_EQ(A(3, c), 0.0f);
  // O2 is compared with O1 after O1's conversion: kinds differ, so it is
  // converted and constrained on its own, with numbers of its own.
  EXPECT_EQ(tp::N_T(4), 2);
  EXPECT_NE(tc::code_number(A(4, 15)), tc::code_number(A(3, 15)));
}

TEST_F(PhaseRequests, RequestsNamingWhatTheJobDoesNotHaveAreErrors) {
  struct row {
    std::vector<std::string> lines;
    const char* name;
    const char* quoted;  // the line reported
  };
  for (const row& r : {row{{"VARY xyz_O9"}, "Phase", " \"VARY xyz_O9\""},
                       {{"VARY xyz", "FIX  z_Cl"}, "Phase", " \"FIX  z_Cl\""},
                       {{"DLIM 1 0.9 DLIM 3 1.1"}, "Phase", " \"DLIM 1 0.9 DLIM 3 1.1\""},
                       {{}, "Phase DLIM 0 1.5", " \"Phase DLIM 0 1.5\""}}) {
    codes_test::reset_model();
    set_phase("P 1", 1, {{"O1", 0, 0.1f, 0.2f, 0.3f}});
    tp::PHSNM(1) = r.name;
    commands(r.lines);
    run();
    EXPECT_EQ(sutil::iErr_fmt, 100) << r.quoted;
    ASSERT_EQ(sutil::Mess_FindFMT.nlines, 2);
    EXPECT_EQ(sutil::Mess_FindFMT.txt(2), r.quoted);
    EXPECT_EQ(crystlib::math_gen::epsg, crystlib::math_gen::epsg_default);
  }
  // An unreadable limit is only a warning.
  codes_test::reset_model();
  set_phase("P 1", 1, {});
  tp::DLIM(1, 1) = 0.7f;
  tp::PHSNM(1) = "Phase DLIM x";
  run();
  EXPECT_EQ(sutil::iErr_fmt, 0);
  EXPECT_FLOAT_EQ(tp::DLIM(1, 1), 0.7f);
}

TEST_F(PhaseRequests, CapacitiesOfVectorsAndLabelListsAreChecked) {
  // 24 vectors double to 48; 25 would need 50.
  for (int nv : {24, 25}) {
    codes_test::reset_model();
    set_phase("P 1", 1, {});
    tp::GENK(1) = "Y";
    tp::NVK(1) = nv;
    run();
    EXPECT_EQ(sutil::iErr_fmt, nv == 24 ? 0 : 100) << nv;
    EXPECT_EQ(tp::NVK(1), nv == 24 ? 48 : 25);
  }
  // The lists grow over the command lines: 48 labels in one list are
  // taken, 49 are refused.
  for (int n : {48, 49}) {
    codes_test::reset_model();
    set_phase("P 1", 1, {{"O1", 0, 0.1f, 0.2f, 0.3f}});
    std::vector<std::string> lines;
    for (int k = 0; k < n; k += 20) {
      std::string line = "VARY";
      for (int m = k; m < std::min(n, k + 20); ++m) line += " x_O1";
      lines.push_back(line);
    }
    commands(lines);
    run();
    EXPECT_EQ(sutil::iErr_fmt, n == 48 ? 0 : 100) << n;
  }
}

}  // namespace
