// Names of the refinable parameters: the builders of every group, the table
// of the refined parameters, the list of all slots and the way back from a
// name to its slot.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/zv_names.h"
#include "test_codes_model.h"

namespace nm = engine::tessival_names_mod;
namespace tp = codes_test::tp;
using codes_test::CodesModel;

namespace {

// These helpers turn the builders' out-parameter into a return value, so a name can stand directly
// in a table. Their argument orders differ: the phase comes last in xl but first in par, propg and
// magdom, and the pattern comes last in glb and par.
std::string glb(int k, int ipat) {
  std::string s;
  nm::get_namepar_glb(k, ipat, s);
  return s;
}
std::string xl(int iat, int j, int iph) {
  std::string s;
  nm::get_namepar_xl(iat, j, iph, s);
  return s;
}
std::string par(int iph, int j, int ipat) {
  std::string s;
  nm::get_namepar_par(iph, j, ipat, s);
  return s;
}
std::string propg(int iph, int ivk, int j) {
  std::string s;
  nm::get_namepar_propg(iph, ivk, j, s);
  return s;
}
std::string magdom(int iph, int j, int idom) {
  std::string s;
  nm::get_name_magdom(iph, j, idom, s);
  return s;
}

class Names : public CodesModel {};

TEST_F(Names, GlobalVectorAndDomainNames) {
  // This must come before the table, because the names are built while rows is initialised. It
  // turns slots 2 and 9 of pattern 2 into Dtt1 and TOF_2Theta, while pattern 1 keeps SyCos and
  // Lambda.
  tp::IXUNIT(2) = 1;
  // The background number is the slot less 13: slot 13 gives Bck_0 and slot 113 gives Bck_100.
  // "Pop_Chir_MagD_24_ph16" would have 21 characters, so the expected name drops an underscore to
  // stay at 20. Slots outside a group's range yield an "unknown" name instead of an error.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {glb(1, 1), "Zero_pat1"},        {glb(2, 1), "SyCos_pat1"},   {glb(2, 2), "Dtt1_pat2"},
      {glb(9, 1), "Lambda_pat1"},      {glb(9, 2), "TOF_2Theta_pat2"}, {glb(12, 1), "Tau_mabs_pat1"},
      {glb(13, 1), "Bck_0_pat1"},      {glb(22, 1), "Bck_9_pat1"},  {glb(23, 12), "Bck_10_pat12"},
      {glb(113, 1), "Bck_100_pat1"},   {glb(0, 50), "GLB_unknown_pat50"},
      {propg(10, 3, 1), "Kx_3_ph10"},  {propg(1, 48, 3), "Kz_48_ph1"}, {propg(10, 3, 4), "PVK_unknown3_ph10"},
      {magdom(1, 1, 2), "Pop_MagD_2_ph1"}, {magdom(1, 2, 2), "Pop_Chir_MagD_2_ph1"},
      {magdom(16, 2, 9), "Pop_Chir_MagD_9_ph16"}, {magdom(16, 2, 24), "Pop_ChirMagD_24_ph16"},
      {magdom(3, 0, 2), "PMagD_unknown2_ph3"},
  };
  for (const auto& [got, want] : rows) EXPECT_EQ(got, want);
}

TEST_F(Names, AtomNamesByPhaseKind) {
  tp::ATEXT(1) = "O1";
  struct row {
    int isym, jhelix, jbt, j;
    const char* name;
  };
  // The same slot changes its name with the phase's settings. Slot 11 is Iz with JHELIX 2, but C6
  // once ISYM is -2 as well, so ISYM decides first. The FF names count from slot 19, hence slot 28
  // is FF10, and slot 0 gives an empty name.
  for (const row& r : {row{0, 0, 0, 1, "X_O1_ph2"}, {0, 0, 0, 4, "Biso_O1_ph2"}, {-2, 0, 1, 6, "C1_O1_ph2"},
                       {0, 2, 1, 8, "HChi_O1_ph2"}, {0, 2, 1, 11, "Iz_O1_ph2"}, {-2, 2, 1, 11, "C6_O1_ph2"},
                       {0, 0, 0, 7, "ThRGB_O1_ph2"}, {0, 0, -10, 9, "Imon_O1_ph2"}, {0, 0, 5, 8, "Mphas_O1_ph2"},
                       {0, 0, 10, 12, "Mphas_O1_ph2"}, {0, 0, 0, 12, "X_RGB_O1_ph2"}, {0, 0, -4, 13, "Y_RGB_O1_ph2"},
                       {-2, 0, 4, 15, "C9_O1_ph2"}, {0, 0, 0, 13, "bet11_O1_ph2"}, {0, 0, 0, 18, "bet23_O1_ph2"},
                       {0, 0, 0, 19, "FF1_O1_ph2"}, {0, 0, 0, 28, "FF10_O1_ph2"}, {0, 0, 0, 0, ""}}) {
    tp::ISYM(2) = r.isym;
    tp::JHELIX(2) = r.jhelix;
    tp::JBT(2) = r.jbt;
    EXPECT_EQ(xl(1, r.j, 2), r.name) << r.isym << " " << r.jhelix << " " << r.jbt << " " << r.j;
  }
  EXPECT_EQ(xl(1, 1, 10), "X_O1_ph10");
}

TEST_F(Names, ProfileNamesByMode) {
  struct row {
    int irf, ndom, ixunit, npro, ishif, iph, j, ipat;
    const char* name;
  };
  // With IRF 4 the high slots count from 14: slot 20 gives 6 and slot 38 gives 24, with the stem
  // Dom_x or Scale chosen by N_domains. From slot 100 the names recur every three slots: 350 is
  // 101 + 3 * 83, so its index is 2 + 83 = 85. "DHG2_ref85_ph16_pat50" would take 21 characters,
  // hence the form without the first underscore; an unknown slot too long for 20 characters loses
  // its phase and pattern altogether.
  for (const row& r : {row{0, 0, 0, 11, 0, 3, 3, 1, "Uleft_ph3_pat1"}, {0, 0, 0, 7, 0, 3, 3, 1, "U_ph3_pat1"},
                       {4, 4, 0, 0, 0, 1, 1, 1, "Scale_ph1_pat1"}, {4, 4, 0, 0, 0, 1, 2, 1, "Dom_x1_ph1_pat1"},
                       {4, 4, 0, 0, 0, 1, 3, 1, "Dom_x2_ph1_pat1"}, {4, 0, 0, 0, 0, 1, 1, 1, "Scale1_ph1_pat1"},
                       {4, 0, 0, 0, 0, 1, 3, 1, "Scale3_ph1_pat1"}, {4, 0, 1, 0, 0, 1, 35, 1, "Beta0_ph1_pat1"},
                       {4, 0, 0, 0, 0, 1, 40, 1, ""}, {4, 3, 0, 0, 0, 1, 20, 1, "Dom_x6_ph1_pat1"},
                       {4, 0, 0, 0, 0, 1, 38, 1, "Scale24_ph1_pat1"}, {0, 0, 0, 0, 100, 1, 84, 1, "D4_Shf15_ph1_pat1"},
                       {0, 0, 0, 0, -100, 1, 64, 1, "D2_Shf1_ph1_pat1"}, {0, 0, 0, 0, 0, 1, 84, 1, "Shf21_ph1_pat1"},
                       {0, 0, 0, 0, 0, 1, 64, 1, "Shf1_ph1_pat1"}, {0, 0, 0, 0, 0, 1, 101, 1, "DHG2_ref2_ph1_pat1"},
                       {0, 0, 0, 0, 0, 1, 100, 1, "Shft_ref1_ph1_pat1"}, {0, 0, 0, 0, 0, 12, 1, 1, "Scale_ph12_pat1"},
                       {0, 0, 0, 0, 0, 1, 85, 1, "PO_MDol_1_ph1_pat1"}, {0, 0, 0, 0, 0, 1, 94, 1, "PO_Frac_5_ph1_pat1"},
                       {0, 0, 0, 0, 0, 1, 96, 1, "phSyCos_ph1_pat1"}, {0, 0, 1, 0, 0, 1, 17, 1, "ExtTOF_ph1_pat1"},
                       {0, 0, 0, 5, 0, 1, 17, 1, "EtaPV_ph1_pat1"}, {0, 0, 0, 6, 0, 1, 17, 1, "MPears_ph1_pat1"},
                       {0, 0, 0, 7, 0, 1, 17, 1, ""}, {0, 0, 2, 7, 0, 1, 3, 1, "U_ph1_pat1"}, {0, 0, 2, 7, 0, 1, 14, 1, "Asym1_ph1_pat1"},
                       {0, 0, 2, 7, 0, 1, 5, 1, "W_ph1_pat1"}, {0, 0, 2, 7, 0, 1, 16, 1, "Ypar_ph1_pat1"},
                       {0, 0, 2, 5, 0, 1, 17, 1, "EtaPV_ph1_pat1"},
                       {0, 0, 0, 12, 0, 1, 41, 1, "SL_asym_ph1_pat1"}, {0, 0, 1, 12, 0, 1, 41, 1, "TOF_Abs1_ph1_pat1"},
                       {0, 0, 1, 0, 0, 1, 51, 1, "Z0_ph1_pat1"}, {0, 0, 0, 0, 0, 1, 9, 1, "Cell_D_ph1_pat1"},
                       {0, 0, 0, 0, 0, 1, 59, 1, "Size9_ph1_pat1"}, {0, 0, 0, 0, 0, 1, 0, 1, "PAR_unknown_ph1_pat1"},
                       {0, 0, 0, 0, 0, 3, 1, 12, "Scale_ph3_pat12"}, {0, 0, 0, 0, 0, 16, 350, 50, "DHG2ref85_ph16_pat50"},
                       {0, 0, 0, 0, 0, 16, 349, 50, "Shftref84_ph16_pat50"},
                       {0, 0, 0, 0, 0, 16, 0, 50, "PAR_unknown ..?"}}) {
    // Each row starts from a fresh model, since the rows set different phases and patterns and a
    // mode left by one row would change the names of the next.
    codes_test::reset_model(50, 16);
    tp::IRF(r.iph, r.ipat) = r.irf;
    tp::N_domains(r.iph) = r.ndom;
    tp::IXUNIT(r.ipat) = r.ixunit;
    tp::NPRO(r.iph, r.ipat) = r.npro;
    tp::ISHIF(r.iph) = r.ishif;
    EXPECT_EQ(par(r.iph, r.j, r.ipat), r.name);
  }
  // The last row touched only phase 16 and pattern 50, so phase 1 is still in its reset state
  // here. With IFURT set, slot 98 takes its stem from NAMEF.
  tp::IFURT(1) = 2;
  tp::NAMEF(1, 1) = "MyTerm";
  EXPECT_EQ(par(1, 98, 1), "MyTerm_ph1_pat1");
}

// ---------------------------------------------------------------- from a name back to its slot

void expect_indices(const std::string& name, std::array<int, 6> want) {
  crystlib::farray<int, 1> idx(6);
  // Starting from -1 shows that the call itself reports success; an untouched ier would fail the
  // check.
  int ier = -1;
  nm::get_indices_from_name(name, idx, ier);
  EXPECT_EQ(ier, 0) << name;
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(idx(k), want[k - 1]) << name << " index " << k;
}

TEST_F(Names, EveryProfileAndGlobalSlotComesBack) {
  // The first argument is the number of patterns and the second the number of phases; the loops
  // below reach pattern 50 and phase 12.
  codes_test::reset_model(50, 16);
  struct context {
    int irf, ndom, ixunit, npro, ishif, ifurt;
  };
  const std::vector<context> contexts = {{0, 0, 0, 7, 0, 0},  {0, 0, 0, 11, 100, 0}, {0, 0, 0, 5, 0, 0},
                                         {0, 0, 1, 12, 0, 0}, {0, 0, 2, 6, 0, 0},    {4, 0, 0, 0, 0, 0},
                                         {4, 3, 1, 0, 0, 0},  {4, 3, 0, 0, 0, 0},    {0, 0, 0, 12, -150, 3}};
  tp::NAMEF(12, 1) = "Ux1", tp::NAMEF(12, 2) = "Ux2", tp::NAMEF(12, 3) = "Ux3";
  for (const context& c : contexts)
    for (int iph : {1, 12})
      for (int ipat : {1, 12, 50}) {
        tp::IRF(iph, ipat) = c.irf;
        tp::N_domains(iph) = c.ndom;
        tp::IXUNIT(ipat) = c.ixunit;
        tp::NPRO(iph, ipat) = c.npro;
        tp::ISHIF(iph) = c.ishif;
        // Only phase 12 has entries in NAMEF, so the other phase must keep IFURT at 0.
        tp::IFURT(iph) = iph == 12 ? c.ifurt : 0;
        // The set is made anew for each combination, because one name may belong to different
        // slots under different settings. Within one combination a repeated name could not lead
        // back to a single slot.
        std::set<std::string> seen;
        for (int j = 1; j <= tp::MPAR; ++j) {
          const std::string name = par(iph, j, ipat);
          // A slot unused in this mode has either no name or an empty stem, which leaves a name
          // beginning with "_ph". Such slots have no way back and are skipped.
          if (name.empty() || name.rfind("_ph", 0) == 0) continue;
          EXPECT_LE(name.size(), 20u) << name;
          // A question mark betrays the fallback "PAR_unknown ..?", and an asterisk a number too
          // wide for its field.
          EXPECT_EQ(name.find_first_of("?*"), std::string::npos) << name;
          EXPECT_TRUE(seen.insert(name).second) << "name used twice: " << name;
          expect_indices(name, {3, j, 0, 0, iph, ipat});
        }
        // Stops at the first combination that fails, so that one broken slot is not reported again
        // for the rest of the 54 combinations.
        if (::testing::Test::HasFailure()) return;
      }
  // Both units are tried because they rename global slots such as 2 and 9; patterns 9 and 10
  // straddle the change from one digit to two.
  for (int ix : {0, 1})
    for (int ipat : {1, 9, 10, 50}) {
      tp::IXUNIT(ipat) = ix;
      for (int k = 1; k <= tp::NGL; ++k) expect_indices(glb(k, ipat), {1, k, 0, 0, 0, ipat});
    }
}

TEST_F(Names, EveryAtomAndVectorSlotComesBack) {
  codes_test::reset_model(1, 16);
  // Labels that hold one another, and phases of every naming column.
  const std::vector<std::string> labels = {"O1", "O11", "X", "Ox", "Fe", "Fe2", "RGB", "Y"};
  const std::vector<std::array<int, 3>> kinds = {{0, 0, 0}, {-2, 0, 1}, {0, 2, 1}, {0, 0, 1},
                                                 {0, 0, -1}, {0, 0, 5}, {0, 0, 4}, {0, 0, 10}};
  // Atoms are numbered through all phases, not within each one. With eight labels per phase,
  // "X_O1_ph1" leads to atom 1 and "X_O1_ph2" to atom 9, so the phase in the name decides between
  // equal labels.
  int iat = 0;
  for (int iph = 1; iph <= 16; ++iph) {
    const auto& k = kinds[(iph - 1) % kinds.size()];
    tp::ISYM(iph) = k[0], tp::JHELIX(iph) = k[1], tp::JBT(iph) = k[2];
    tp::NATOM(iph) = static_cast<int>(labels.size());
    for (const auto& l : labels) tp::ATEXT(++iat) = l;
  }
  iat = 0;
  for (int iph = 1; iph <= 16; ++iph) {
    std::set<std::string> seen;
    for (int a = 1; a <= tp::NATOM(iph); ++a) {
      ++iat;
      for (int j = 1; j <= tp::NAT_P; ++j) {
        const std::string name = xl(iat, j, iph);
        EXPECT_TRUE(seen.insert(name).second) << "name used twice: " << name;
        expect_indices(name, {2, j, iat, 0, iph, 0});
      }
    }
    for (int v = 1; v <= tp::N_EQ; ++v)
      for (int c = 1; c <= 3; ++c) expect_indices(propg(iph, v, c), {4, c, 0, v, iph, 0});
    if (::testing::Test::HasFailure()) return;
  }
}

TEST_F(Names, NamesThatAreNoSlotAreRefused) {
  tp::ATEXT(1) = "O1";
  tp::NATOM(1) = 1;
  for (const char* name : {"", "Zero", "Zero_patx", "Nothing_pat1", "X_O2_ph1", "X_O1_ph", "Kx__ph1", "Kx_99_ph1",
                           "U_ph1_pat", "U_phx_pat1", "Bck_999_pat1", "X_O1_ph17", "Zero_PAT1"}) {
    crystlib::farray<int, 1> idx(6);
    // Both outputs start with the opposite of what is expected, so a refusal must set the error
    // flag and also clear the indices.
    idx(1) = 9;
    int ier = 0;
    nm::get_indices_from_name(name, idx, ier);
    EXPECT_EQ(ier, 1) << name;
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(idx(k), 0) << name;
  }
  // The letter case of the stem does not matter; that of "_pat" and "_ph" does.
  expect_indices("ZERO_pat1", {1, 1, 0, 0, 0, 1});
  expect_indices("bIsO_O1_ph1", {2, 4, 1, 0, 1, 0});
}

// ---------------------------------------------------------------- the table of refined parameters

TEST_F(Names, RefinedParametersTakeTheNameOfTheirFirstSlot) {
  codes_test::reset_model(1, 2);
  tp::NATOM(1) = 1, tp::NATOM(2) = 1;
  tp::ATEXT(1) = "Fe", tp::ATEXT(2) = "O1";
  tp::NVK(2) = 1;
  // The same codes are stored in both forms, as whole codewords and as a separate number and
  // multiplier, and must give the same table. The second pass overwrites every cell the first one
  // wrote.
  for (bool split : {false, true}) {
    codes_test::clear_array(tp::NAMPAR);
    // No code carries number 7, so this entry shows that numbers without a slot are left alone and
    // not blanked.
    tp::NAMPAR(7) = "kept";
    tp::code_splitted = split;
    // Number 2 on x of Fe and y of O1; 3 on z of O1 and the zero; 4 on a
    // vector; a code below 10 names nothing; 9 lies beyond the table.
    auto code = [&](float& cell, int& number, float c) {
      // The tens of the code's absolute value give the parameter number: 21 gives 2 and -35.5
      // gives 3. When splitting, the number has to be found first, because the multiplier is
      // computed from it.
      if (split) {
        number = engine::tessival_codes::code_number(c);
        cell = engine::tessival_codes::code_multiplier(c, number);
      } else {
        cell = c;
      }
    };
    code(tp::A(1, 1), tp::LP(1, 1), 21.0f);
    code(tp::A(2, 2), tp::LP(2, 2), 21.0f);
    code(tp::A(2, 3), tp::LP(2, 3), -35.5f);
    code(tp::AGLB(1, 1), tp::LGLB(1, 1), 31.0f);
    code(tp::AVK(2, 1, 2), tp::LVK(2, 1, 2), 41.0f);
    code(tp::APAR(1, 1, 1), tp::LPAR(1, 1, 1), 5.0f);
    code(tp::APAR(2, 1, 1), tp::LPAR(2, 1, 1), 91.0f);
    code(tp::AGLB(13, 1), tp::LGLB(13, 1), 11.0f);
    nm::get_nampar(8);
    SCOPED_TRACE(split ? "split" : "codewords");
    EXPECT_EQ(tp::NAMPAR(1), "Bck_0_pat1");
    EXPECT_EQ(tp::NAMPAR(2), "X_Fe_ph1");
    // Number 3 sits on an atom slot and on a global slot; the atom's name wins, although the
    // global code was written later.
    EXPECT_EQ(tp::NAMPAR(3), "Z_O1_ph2");
    EXPECT_EQ(tp::NAMPAR(4), "Ky_1_ph2");
    EXPECT_EQ(tp::NAMPAR(5), "");
    EXPECT_EQ(tp::NAMPAR(7), "kept");
    EXPECT_EQ(tp::NAMPAR(8), "");
  }
}

TEST_F(Names, TheListOfAllSlots) {
  codes_test::reset_model(2, 1);
  // With 0, pattern 1 lists its 12 leading global slots and six background terms, which is why
  // entry 18 is Bck_5. With -7, pattern 2 lists only the leading 12.
  tp::NBCKGD(1) = 0, tp::NBCKGD(2) = -7;
  tp::NATOM(1) = 2;
  // N_T decides how many slots an atom lists: 5 for the first atom, and 18 for the second, up to
  // bet23.
  tp::N_T(1) = 0, tp::N_T(2) = 2;
  tp::ATEXT(1) = "Si", tp::ATEXT(2) = "O";
  tp::NVK(1) = 2;
  int count = -1;
  nm::get_namelist(count);
  // 18 + 12 global slots, 5 + 18 atom slots, 6 vector components, 2 x 350
  // profile slots.
  EXPECT_EQ(count, 18 + 12 + 5 + 18 + 6 + 700);
  // The checked positions are the group borders: 18 + 12 = 30 ends the globals, 30 + 5 + 18 = 53
  // ends the atoms, and after six vector components the profile slots begin at 60.
  EXPECT_EQ(nm::name_list(1), "Zero_pat1");
  EXPECT_EQ(nm::name_list(18), "Bck_5_pat1");
  EXPECT_EQ(nm::name_list(30), "Tau_mabs_pat2");
  EXPECT_EQ(nm::name_list(31), "X_Si_ph1");
  EXPECT_EQ(nm::name_list(53), "bet23_O_ph1");
  EXPECT_EQ(nm::name_list(54), "Kx_1_ph1");
  EXPECT_EQ(nm::name_list(60), "Scale_ph1_pat1");
  // A single-crystal job lists the atoms and the first 19 profile slots.
  tp::ICRYG = 1;
  nm::get_namelist(count);
  EXPECT_EQ(count, 5 + 18 + 19);
  EXPECT_EQ(nm::name_list(count), "Strain2_ph1_pat1");
}

}  // namespace
