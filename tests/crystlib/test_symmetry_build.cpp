// set_spacegroup: the ways of naming a group, the completion of the record,
// and every tabulated setting against the groups cctbx builds from their Hall
// symbols (tests/data/spacegroup_reference.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/otl_sym_table.h"
#include "crystlib/otl_symmetry.h"
#include "test_symmetry_cosets.h"

using namespace crystlib;
using namespace crystlib::crystallographic_symmetry;

namespace {

using symmetry_test::cosets_of;

group_symmetry_type build(std::string_view symbol, std::optional<std::string_view> mode = std::nullopt,
                          std::optional<std::string_view> use_hall = std::nullopt) {
  group_symmetry_type g;
  set_spacegroup(symbol, g, std::nullopt, std::nullopt, mode, use_hall);
  return g;
}

}  // namespace

// The Wyckoff positions of a group are the same whether the Wyckoff table is
// filled or not (a build does not fill it), and a filled table that a caller
// changed is the one used.
TEST(SetSpacegroup, WyckoffPositionsWithTheTableFilledOrNot) {
  auto orbits = [](const group_symmetry_type& g) {
    std::vector<std::string> o;
    for (int k = 1; k <= g.Wyckoff.num_orbit; ++k) {
      o.push_back(std::to_string(g.Wyckoff.orbit(k).multp));
      for (int i = 1; i <= g.Wyckoff.orbit(k).norb; ++i) o.push_back(g.Wyckoff.orbit(k).str_orbit(i));
    }
    return o;
  };
  struct sample {
    const char* symbol;
    const char* mode;
  };
  const sample samples[] = {{"P m -3 m", nullptr}, {"F d -3 m", nullptr}, {"P 21/c", nullptr},
                            {"-P 2ac 2n", "HAL"}, {"R -3 c", nullptr}};
  for (const sample& s : samples) {
    SCOPED_TRACE(s.symbol);
    const auto mode = s.mode ? std::optional<std::string_view>(s.mode) : std::nullopt;
    symmetry_tables::remove_wyckoff_info();
    const group_symmetry_type bare = build(s.symbol, mode);
    ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
    EXPECT_FALSE(symmetry_tables::Wyckoff_Info.allocated());
    EXPECT_GT(bare.Wyckoff.num_orbit, 0);
    symmetry_tables::set_wyckoff_info();
    EXPECT_EQ(orbits(build(s.symbol, mode)), orbits(bare));
  }
  const int w = symmetry_tables::get_wyckoff_row("P m -3 m");
  ASSERT_GT(w, 0);
  symmetry_tables::Wyckoff_Info(w).Norbit = 1;
  EXPECT_EQ(build("P m -3 m").Wyckoff.num_orbit, 1);
  symmetry_tables::set_wyckoff_info();
  EXPECT_GT(build("P m -3 m").Wyckoff.num_orbit, 1);
}

// The build without Wyckoff positions gives the record of the full build but
// for its empty orbit list, and leaves the same error state, for tabulated
// symbols, numbers, Hall symbols, an untabulated monoclinic cell and texts
// that fail.
TEST(SetSpacegroup, OperatorsOnlyBuildIsTheFullBuildWithoutWyckoffPositions) {
  struct sample {
    const char* symbol;
    bool builds;
  };
  const sample samples[] = {{"P m m m", true},    {"P 63 m c", true},         {"F d -3 m", true},
                            {"I 41/a m d", true}, {"R -3 c", true},           {"P -1", true},
                            {"62", true},         {"Hall: -P 2ac 2n", true},  {"C 1 1 2", true},
                            {"X 9 z", false},     {"231", false},             {"", false}};
  for (const sample& s : samples) {
    SCOPED_TRACE(s.symbol);
    set_err_symm(" stale message");
    group_symmetry_type full;
    set_spacegroup(s.symbol, full);
    const bool full_err = Err_Symm;
    const std::string full_mess = Err_Mess_Symm;
    set_err_symm(" stale message");
    group_symmetry_type ops;
    ops.Wyckoff.num_orbit = 5;  // replaced by the build
    set_spacegroup_operators(s.symbol, ops);
    EXPECT_EQ(Err_Symm, full_err);
    EXPECT_EQ(Err_Mess_Symm, full_mess);
    EXPECT_EQ(full_err, !s.builds) << full_mess;
    if (s.builds && std::string_view(s.symbol) != "C 1 1 2") {
      EXPECT_GT(full.Wyckoff.num_orbit, 0);
    }
    EXPECT_EQ(ops.Wyckoff, site_orbits_type{});
    EXPECT_EQ(ops.NumSpg, full.NumSpg);
    for (auto [a, b] : {std::pair{&ops.SPG_Symb, &full.SPG_Symb}, {&ops.Hall, &full.Hall}, {&ops.CrystalSys, &full.CrystalSys},
                        {&ops.Laue, &full.Laue}, {&ops.PG, &full.PG}, {&ops.Info, &full.Info},
                        {&ops.SG_setting, &full.SG_setting}, {&ops.SPG_lat, &full.SPG_lat},
                        {&ops.SPG_latsy, &full.SPG_latsy}, {&ops.Bravais, &full.Bravais}, {&ops.Centre, &full.Centre}})
      EXPECT_EQ(*a, *b);
    EXPECT_EQ(ops.Hexa, full.Hexa);
    EXPECT_EQ(ops.NumLat, full.NumLat);
    EXPECT_EQ(ops.Latt_trans.a, full.Latt_trans.a);
    EXPECT_EQ(ops.Centred, full.Centred);
    EXPECT_EQ(ops.Centre_coord.a, full.Centre_coord.a);
    EXPECT_EQ(ops.NumOps, full.NumOps);
    EXPECT_EQ(ops.Multip, full.Multip);
    EXPECT_EQ(ops.Num_gen, full.Num_gen);
    EXPECT_EQ(ops.SymOp.a, full.SymOp.a);
    EXPECT_EQ(ops.SymopSymb.a, full.SymopSymb.a);
    EXPECT_EQ(ops.R_Asym_Unit.a, full.R_Asym_Unit.a);
  }
  init_err_symm();
}

TEST(SetSpacegroup, EveryTabulatedSettingBySymbolAndByHallSymbol) {
  const auto& rows = symmetry_test::spacegroup_reference();
  ASSERT_EQ(rows.size(), 612u);
  for (const auto& r : rows) {
    SCOPED_TRACE("row " + std::to_string(r.row) + " " + r.hm + " = " + r.hall);
    for (int by_hall = 0; by_hall <= 1; ++by_hall) {
      group_symmetry_type g = by_hall ? build(r.hall, "HAL") : build(r.hm);
      ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
      EXPECT_EQ(g.NumSpg, r.number);
      EXPECT_EQ(g.Multip, r.order);
      EXPECT_EQ(g.Multip, static_cast<int>(g.NumOps * std::max(g.NumLat, 1) * (g.Centred == 1 ? 1 : 2)));
      EXPECT_EQ(cosets_of(g), r.cosets);
      EXPECT_NE(g.Laue, "?");
      EXPECT_NE(g.PG, "?");
      EXPECT_NE(g.CrystalSys, "unknown");
      // The special positions of the setting, in letter order: every setting
      // that has a row in the Wyckoff table gets all of its orbits.
      const int w = symmetry_tables::wyckoff_row_of_setting(r.row);
      EXPECT_EQ(g.Wyckoff.num_orbit, w > 0 ? symmetry_tables::detail::wyckoff_info_data[w - 1].Norbit : 0);
      ASSERT_LE(g.Wyckoff.num_orbit, static_cast<int>(r.special.size()));
      for (int k = 1; k <= g.Wyckoff.num_orbit; ++k) EXPECT_EQ(g.Wyckoff.orbit(k).multp, r.special[k - 1]) << k;
    }
  }
}

// A row of the settings table that a caller changed is built and checked
// like any other symbol: a Hall symbol that gives no group is an error,
// whether the row is named by its number or by that Hall symbol.
TEST(SetSpacegroup, ARowAChangedTableGivesIsCheckedToBeAGroup) {
  symmetry_tables::set_spgr_info();
  int row = 0;
  for (int i = 1; i <= symmetry_tables::num_spgr_info && row == 0; ++i)
    if (symmetry_tables::Spgr_Info(i).N == 168) row = i;
  ASSERT_GT(row, 0);
  symmetry_tables::Spgr_Info(row).Hall = "I 6";
  for (const char* text : {"168", "I 6"}) {
    SCOPED_TRACE(text);
    const group_symmetry_type g = build(text);
    EXPECT_TRUE(Err_Symm);
    EXPECT_NE(Err_Mess_Symm.find("are not a group"), std::string::npos) << Err_Mess_Symm;
    EXPECT_EQ(g.Multip, 0);
  }
  symmetry_tables::remove_spgr_info();
  const group_symmetry_type p6 = build("168");
  EXPECT_FALSE(Err_Symm) << Err_Mess_Symm;
  EXPECT_EQ(p6.Multip, 6);
}

TEST(SetSpacegroup, NumbersSymbolsAndModes) {
  group_symmetry_type g = build("14");
  ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
  EXPECT_EQ(g.NumSpg, 14);
  EXPECT_EQ(g.SPG_Symb, "P 1 21/C 1");
  EXPECT_EQ(g.Hall, "-P 2ybc");
  EXPECT_EQ(g.SG_setting, "Generated from Hall symbol");
  EXPECT_EQ(g.Multip, 4);
  EXPECT_EQ(g.Centred, 2);

  for (const char* bad : {"231", "0"}) {
    build(bad);
    EXPECT_TRUE(Err_Symm) << bad;
    EXPECT_EQ(Err_Mess_Symm, " Number of Space Group out of limits") << bad;
  }

  g = build("14", "ITC");
  ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
  EXPECT_EQ(g.SG_setting, "Generated from explicit IT generators");
  EXPECT_EQ(g.Multip, 4);

  g = build("p 21/c");
  ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
  EXPECT_EQ(g.SPG_Symb, "P 21/C");
  EXPECT_EQ(g.SG_setting, "IT (Generated from Hermann-Mauguin symbol)");
  EXPECT_EQ(g.Num_gen, 1);

  g = build("P 21/c", std::nullopt, "yes");
  EXPECT_EQ(g.SG_setting, "Generated from Hall symbol");
  EXPECT_EQ(g.Hall, "-P 2ybc");

  g = build("P 4/n b m");
  EXPECT_EQ(g.SG_setting, "Generated from Hall symbol");
  g = build("P 4/n b m", "HMS");
  EXPECT_EQ(g.SG_setting, "IT (Generated from Hermann-Mauguin symbol)");

  g = build("R -3 M:R", "HMS");
  ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
  EXPECT_EQ(g.SG_setting, "Generated from Hall symbol");
  EXPECT_EQ(g.NumSpg, 166);

  g = build("-P 2ybc");
  EXPECT_EQ(g.NumSpg, 14);

  // The suffixes of origin choice 2 and of hexagonal axes name the rows the
  // table writes without them.
  for (const auto& [sym, row_sym] : {std::pair{"I 41/a:2", "I 41/a"}, std::pair{"R -3 m:H", "R -3 m"}}) {
    g = build(sym);
    ASSERT_FALSE(Err_Symm) << sym << ": " << Err_Mess_Symm;
    const group_symmetry_type ref = build(row_sym);
    EXPECT_EQ(g.NumSpg, ref.NumSpg) << sym;
    EXPECT_EQ(cosets_of(g), cosets_of(ref)) << sym;
  }
  for (const char* m : {"hal", " HALL"}) {
    g = build("-P 2ybc", m);
    EXPECT_FALSE(Err_Symm) << m;
    EXPECT_EQ(g.Multip, 4) << m;
  }

  // F -4 d 2 gives other operators from its symbol: it is built from its Hall symbol.
  g = build("F -4 d 2");
  ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
  EXPECT_EQ(g.NumSpg, 122);
  EXPECT_EQ(g.SG_setting, "Generated from Hall symbol");

  // A symbol not in the table, built by the Hermann-Mauguin rules.
  g = build("C 1 21/c 1", "HMS");
  ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
  EXPECT_EQ(g.NumSpg, 0);
  EXPECT_EQ(g.SPG_Symb, "C 1 21/c 1");
  EXPECT_EQ(g.Num_gen, 0);
  EXPECT_EQ(g.Multip, 8);
  EXPECT_NE(g.Laue, "?");
  // A full symbol names its tabulated setting in that mode too.
  g = build("P 2/m 2/m 2/n", "HMS");
  ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
  EXPECT_EQ(g.NumSpg, 59);

  // Compact spellings of structure files name their tabulated settings.
  for (const auto& [compact, full] : {std::pair{"P21/c", "P 21/c"}, std::pair{"Pnma", "P n m a"},
                                      std::pair{"P2_1/c", "P 21/c"}, std::pair{"Fd-3m", "F d -3 m"}}) {
    g = build(compact);
    ASSERT_FALSE(Err_Symm) << compact << ": " << Err_Mess_Symm;
    const group_symmetry_type ref = build(full);
    EXPECT_EQ(g.NumSpg, ref.NumSpg) << compact;
    EXPECT_EQ(cosets_of(g), cosets_of(ref)) << compact;
  }

  // A text that is no symbol at all fails with a message.
  build("P 21/c ! comment");
  EXPECT_TRUE(Err_Symm);
  EXPECT_FALSE(Err_Mess_Symm.empty());

  build("P 21/c", "XYZ");
  EXPECT_EQ(Err_Mess_Symm, " Problems in SpaceGroup");
}

TEST(SetSpacegroup, OperatorTextsAndFullLists) {
  const std::vector<std::string> p21c = {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"};
  group_symmetry_type g;
  set_spacegroup("", g, p21c, 4, "FIX");
  ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
  EXPECT_EQ(g.NumOps, 4);
  EXPECT_EQ(g.Multip, 4);
  EXPECT_EQ(g.Num_gen, 3);
  EXPECT_EQ(g.SPG_Symb, "unknown");
  EXPECT_EQ(g.NumSpg, 0);
  EXPECT_EQ(g.Wyckoff.num_orbit, 0);
  // The Laue class and point group come from the reduced set of a full list
  // laid out as the built groups are (reduced set, images by the centre,
  // copies by the centring translations); the list itself is kept.
  EXPECT_EQ(g.Laue, "2/m");
  EXPECT_EQ(g.PG, "2/m");
  {
    const group_symmetry_type c2m = build("C 1 2/m 1");
    ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
    std::vector<std::string> texts(c2m.SymopSymb.begin(), c2m.SymopSymb.begin() + c2m.Multip);
    group_symmetry_type f;
    set_spacegroup("", f, texts, c2m.Multip, "FIX");
    ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
    EXPECT_EQ(f.Multip, 8);
    EXPECT_EQ(f.Laue, "2/m");
    EXPECT_EQ(f.PG, "2/m");
    EXPECT_EQ(f.SymopSymb(2), c2m.SymopSymb(2));
  }

  const std::vector<std::string> gens = {"-x,y+1/2,-z+1/2", "-x,-y,-z"};
  set_spacegroup("", g, gens, 2, "GEN");
  ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
  EXPECT_EQ(g.Multip, 4);
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.SG_setting, "Non-Conventional (user-given operators)");

  set_spacegroup("", g, std::nullopt, std::nullopt, "FIX");
  EXPECT_EQ(Err_Mess_Symm, " Generators should be provided if FIX option is Used");
  set_spacegroup("", g, std::nullopt, std::nullopt, "GEN");
  EXPECT_EQ(Err_Mess_Symm, " Generators should be provided in GEN calling Set_SpaceGroup");

  // A malformed operator text stops the build with a message naming it.
  const std::vector<std::string> bad = {"x,y,z", "x,y,q"};
  set_spacegroup("", g, bad, 2, "GEN");
  EXPECT_TRUE(Err_Symm);
  EXPECT_NE(Err_Mess_Symm.find("x,y,q"), std::string::npos) << Err_Mess_Symm;

  // More texts than the builder takes, or than the caller gave, are refused.
  std::vector<std::string> many(193, "x,y,z");
  set_spacegroup("", g, many, 193, "GEN");
  EXPECT_TRUE(Err_Symm);
  set_spacegroup("", g, p21c, 5, "GEN");
  EXPECT_TRUE(Err_Symm);

  // The 192 operators of F m -3 m as a full list from a structure file.
  group_symmetry_type fm3m = build("F m -3 m");
  ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
  ASSERT_EQ(fm3m.Multip, 192);
  std::vector<std::string> texts(fm3m.SymopSymb.begin(), fm3m.SymopSymb.begin() + 192);
  set_spacegroup("", g, texts, 192, "GEN");
  ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
  EXPECT_EQ(g.Multip, 192);
  EXPECT_EQ(cosets_of(g), cosets_of(fm3m));
}

TEST(SetSpacegroup, CompletionOfACentredCentricGroup) {
  group_symmetry_type g = build("F m -3 m");
  ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
  EXPECT_EQ(g.Multip, 8 * g.NumOps);
  EXPECT_EQ(g.SymOp(g.NumOps + 1).Rot, -g.SymOp(1).Rot);
  EXPECT_EQ(g.NumLat, 4);
  EXPECT_EQ(g.SPG_lat, "F");

  // Inversion centre off the origin: the centre text names the inversion.
  g = build("P N N N:1");
  ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
  EXPECT_EQ(g.Centred, 0);
  EXPECT_NE(g.Centre.find("Gen(-1):"), std::string::npos) << g.Centre;
  EXPECT_GT(g.Wyckoff.num_orbit, 0);
  // Every operator text reads back to its operator.
  for (int k = 1; k <= g.Multip; ++k) {
    mat3i r;
    vec3f t;
    read_xsym(g.SymopSymb(k), 1, r, &t);
    EXPECT_EQ(r, g.SymOp(k).Rot) << g.SymopSymb(k);
  }
}
