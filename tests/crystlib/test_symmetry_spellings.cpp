// set_spacegroup on symbols as crystallographers and structure files write
// them: every row of the settings table in every spelling (compact, with the
// setting suffixes, full symbols, screw axes as 2_1 and 2(1), e-glides, the
// Hall symbol after "Hall:"), against the groups cctbx builds from the rows'
// Hall symbols (tests/data/spacegroup_reference.txt) and the short and full
// symbols spglib gives them (tests/data/symmetry_spellings.txt); then the
// texts that must build a named group or fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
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

using symmetry_test::coset;
using symmetry_test::cosets_of;
using symmetry_test::split;

struct table_row {
  int number = 0;
  std::string hm, hall, extra;
  std::set<coset> cosets;
  std::string short_symbol, full_symbol, choice;  // spglib's, empty when it has none
};

std::vector<table_row> load_rows() {
  std::vector<table_row> rows;
  for (const symmetry_test::reference_row& x : symmetry_test::spacegroup_reference()) {
    table_row r;
    r.number = x.number;
    r.hm = x.hm;
    r.hall = x.hall;
    r.cosets = x.cosets;
    rows.push_back(std::move(r));
  }
  std::ifstream sp(std::string(TEST_DATA_DIR) + "/symmetry_spellings.txt");
  for (std::string line; std::getline(sp, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto f = split(line, ';');
    const std::size_t i = std::stoul(f[0]) - 1;
    if (i >= rows.size()) continue;
    rows[i].short_symbol = f[1];
    rows[i].full_symbol = f[2];
    rows[i].choice = f[3];
  }
  for (int i = 1; i <= static_cast<int>(rows.size()); ++i)
    rows[i - 1].extra = symmetry_tables::detail::spgr_info_data[i - 1].Inf_Extra;
  return rows;
}

std::string without_blanks(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}
// Letters after the lattice letter in lower case, as users write them.
std::string user_case(std::string s) {
  for (std::size_t i = 1; i < s.size(); ++i)
    if (s[i] >= 'A' && s[i] <= 'Z' && s[i] != 'H' && s[i] != 'R') s[i] = static_cast<char>(s[i] - 'A' + 'a');
  return s;
}
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
  return s;
}

// The spellings of one row: the table's symbol in the users' case and
// compact, the suffix the table leaves out (":2", ":H", " H"), " R" for ":R",
// spglib's full symbol (screws as 2_1 and 2(1)) and, from the orthorhombic
// groups on, its short symbol (e-glides included), each with the setting
// suffix; the Hall symbol after "Hall:".
std::vector<std::string> spellings_of(const table_row& r) {
  std::vector<std::string> s;
  const std::string hm = user_case(r.hm);
  s.push_back(hm);
  s.push_back(without_blanks(hm));
  s.push_back(without_blanks(r.hm));
  const bool has_colon = r.hm.find(':') != std::string::npos;
  if (!has_colon && (r.extra[0] == '2' || r.extra == "H")) {
    const std::string suffix = ":" + std::string(1, r.extra[0]);
    s.push_back(hm + suffix);
    s.push_back(without_blanks(hm) + suffix);
    if (r.extra == "H") s.push_back(hm + " H");
  }
  if (r.hm.ends_with(":R")) s.push_back(hm.substr(0, hm.size() - 2) + " R");
  std::string suffix;
  if (!r.choice.empty() && std::string("12HR").find(r.choice[0]) != std::string::npos)
    suffix = ":" + std::string(1, r.choice[0]);
  if (!r.full_symbol.empty()) {
    s.push_back(r.full_symbol + suffix);
    std::string paren = r.full_symbol;
    for (char d = '1'; d <= '5'; ++d) paren = replace_all(paren, std::string("_") + d, std::string("(") + d + ")");
    s.push_back(paren + suffix);
  }
  if (!r.short_symbol.empty() && r.number >= 16) s.push_back(r.short_symbol + suffix);
  s.push_back("Hall: " + r.hall);
  return s;
}

group_symmetry_type build(std::string_view symbol, std::optional<std::string_view> mode = std::nullopt) {
  group_symmetry_type g;
  set_spacegroup(symbol, g, std::nullopt, std::nullopt, mode);
  return g;
}

}  // namespace

TEST(SpacegroupSpellings, EveryRowInEverySpelling) {
  const auto rows = load_rows();
  ASSERT_EQ(rows.size(), 612u);
  // A spelling shared by several rows (Cmme for C m m a and C m m b, Pm-3 for
  // P m -3 and P m 3) names the first of them.
  std::map<std::string, int> first_row;
  std::vector<std::pair<std::string, int>> all;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const auto sps = spellings_of(rows[i]);
    for (const auto& sp : sps) {
      // An e-glide short symbol names the setting of its full symbol (spglib
      // writes Bbcb for one of the two settings it gives the full B 2/b 2/e 2/b).
      const bool e_short = sp.find('e') != std::string::npos && sp.find('/') == std::string::npos;
      const auto full = std::find_if(sps.begin(), sps.end(), [](const std::string& x) {
        return x.find("2/e") != std::string::npos || x.find("e 2") != std::string::npos;
      });
      if (e_short && full != sps.end() && first_row.count(*full)) first_row.emplace(sp, first_row.at(*full));
      first_row.emplace(sp, i);
      all.emplace_back(sp, i);
    }
  }
  int checked = 0;
  for (const auto& [sp, i] : all) {
    const table_row& want = rows[first_row.at(sp)];
    SCOPED_TRACE("row " + std::to_string(i + 1) + " " + rows[i].hm + " spelled \"" + sp + "\"");
    const group_symmetry_type g = build(sp);
    ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
    EXPECT_EQ(g.NumSpg, want.number);
    EXPECT_EQ(cosets_of(g), want.cosets);
    ++checked;
  }
  // every row has at least its compact forms, its full symbol where spglib has one
  EXPECT_GT(checked, 4 * 612);
}

TEST(SpacegroupSpellings, RhombohedralAxesHaveTheRhombohedralLattice) {
  for (const char* s : {"R 3:R", "R -3 m R", "Hall: P 3*", "R 3 c:R"}) {
    const group_symmetry_type g = build(s);
    ASSERT_FALSE(Err_Symm) << s << ": " << Err_Mess_Symm;
    EXPECT_EQ(g.SPG_latsy, "hR") << s;
  }
  for (const char* s : {"R 3", "R -3 m:H", "P 3", "P 6/m m m"}) {
    const group_symmetry_type g = build(s);
    EXPECT_EQ(g.SPG_latsy, std::string(s)[0] == 'R' ? "hR" : "hP") << s;
  }
}

// Texts users write, with the table row they name.
TEST(SpacegroupSpellings, EverydaySpellingsNameTheirGroup) {
  const std::pair<const char*, const char*> cases[] = {
      {"Fd-3m:2", "F D -3 M"},     {"Fd-3:2", "F D -3"},        {"R32:H", "R 3 2"},
      {"R -3 2/m:R", "R -3 M:R"},  {"R-3m:H", "R -3 M"},        {"Pn-3n:2", "P N -3 N"},
      {"P 4_2/n:2", "P 42/N"},     {"P 2/m 2/m 2/m", "P M M M"}, {"P2(1)/c", "P 21/C"},
      {"Cmce", "C M C A"},         {"Cmme", "C M M A"},         {"Ccce", "C C C A"},
      {"Ccce:1", "C C C A:1"},     {"Aem2", "A B M 2"},         {"Aea2", "A B A 2"},
      {"Pnnn:2", "P N N N"},       {"R3:H", "R 3"},             {"R -3 m H", "R -3 M"},
      {"P2(1)2(1)2(1)", "P 21 21 21"}, {"P 31 2 (x,y,z+1/3)", "P 31 1 2"}, {"P 31 2 (0 0 4)", "P 31 1 2"},
      {"P 32 2 (x,y,z+1/6)", "P 32 1 2"}, {"P 61 2 (x,y,z+5/12)", "P 61 2 2"}, {"P 61 2 (0 0 -1)", "P 61 2 2"}, {"P 65 2 (x,y,z+1/12)", "P 65 2 2"},
      {"P 62 2 (x,y,z+1/3)", "P 62 2 2"}, {"P 64 2 (x,y,z+1/6)", "P 64 2 2"}, {"-P 2ybc (x,y,z)", "P 1 21/C 1"},
      {"B b m b", "B A M B"},      {"B\tb m b", "B A M B"},     {"B A M B", "B A M B"},
      {"P 1 21/c 1", "P 1 21/C 1"}, {"Hall: -P 2ybc", "P 1 21/C 1"}, {"hall:-p 2ybc", "P 1 21/C 1"},
      {" 62 ", "P N M A"},         {"F 41/d -3 2/m", "F D -3 M"}, {"P 42/n 21/c 2/m:1", "P 42/N C M:1"},
      {"P 6_3/m 2/m 2/c", "P 63/M M C"}, {"P -3 1 2/m", "P -3 1 M"}, {"I 41/a -3 2/d", "I A -3 D"},
  };
  for (const auto& [text, hm] : cases) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    const group_symmetry_type g = build(text);
    ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
    const group_symmetry_type want = build(hm);
    ASSERT_FALSE(Err_Symm) << hm << ": " << Err_Mess_Symm;
    EXPECT_EQ(g.NumSpg, want.NumSpg);
    EXPECT_EQ(g.Multip, want.Multip);
    EXPECT_EQ(cosets_of(g), cosets_of(want));
  }
}

// Texts that no route builds: an error that names the text, never a group.
TEST(SpacegroupSpellings, WrongTextsFailWithTheirText) {
  struct bad_case {
    const char* text;
    const char* mode;
    const char* message;  // the beginning of Err_Mess_Symm
  };
  const bad_case cases[] = {
      {"P 2/q", nullptr, " Not a Hall symbol: \"P 2/Q\""},
      {"P21/cjunk", nullptr, " Not a Hall symbol: \"P21/CJUNK\""},
      {"C 2 2 2xa", nullptr, " The operators built from \"C 2 2 2xa\" are not a group"},
      {"C 2 2 2a", nullptr, " Not a Hall symbol: \"C 2 2 2A\" (the 2 of matrix symbol 3 has no implied axis"},
      {"1e2", nullptr, " Number of Space Group out of limits: \"1e2\" (expected an integer 1 to 230)"},
      {"14.5", nullptr, " Number of Space Group out of limits: \"14.5\" (expected an integer 1 to 230)"},
      {"14.5", "ITC", " Number of Space Group out of limits: \"14.5\" (expected an integer 1 to 230)"},
      {"P 2\xe2\x82\x81/c", nullptr, " Space-group symbol \"P 2\xe2\x82\x81/c\" holds characters that no symbol uses"},
      // a control byte read from a file is shown escaped
      {"P 2\x1b[2J", nullptr, " Space-group symbol \"P 2\\x1B[2J\" holds characters that no symbol uses"},
      {"", nullptr, " No space-group symbol given (expected a Hermann-Mauguin symbol"},
      {"   ", "HMS", " No space-group symbol given (expected a Hermann-Mauguin symbol"},
      {"Hall:", nullptr, " Not a Hall symbol: \"\" (the text is empty)"},
      {"P n m a      2", nullptr, " Not a Hall symbol: \"P N M A      2\""},
      {"I a -3 d     -1", nullptr, " Not a Hall symbol: \"I A -3 D     -1\""},
      {"P n m a      2", "HMS", " There are more than three direction symbols in \"P n m a      2\""},
      {"B 2/q", nullptr, " Not a Hall symbol: \"B 2/Q\""},
      {"B 1 2/b 1", "HMS", " The glide plane B is normal to its own translation in \"B 1 2/b 1\""},
      {"P 1 21/a 1", "HMS", ""},  // valid: the control row of this table
      {"I 6", nullptr, " The operators built from \"I 6\" are not a group"},
      {"R 4", nullptr, " The operators built from \"R 4\" are not a group"},
      {"-P 61", nullptr, " The operators built from \"-P 61\" are not a group"},
      {"I 3", nullptr, " The operators built from \"I 3\" are not a group"},
      {"F 6", nullptr, " The operators built from \"F 6\" are not a group"},
      // the generators of a whole symbol only, never of one that begins with the text
      {"I A", "ITC", " Problems in SpaceGroup: I A => the HM symbol or the number is incorrect"},
      {"231", "ITC", " Number of Space Group out of limits: \"231\" (expected an integer 1 to 230)"},
      {"X 9 9", nullptr,
       " Not a Hall symbol: \"X 9 9\" (it begins with no lattice letter P, A, B, C, I, R or F) => \"X 9 9\" is no "
       "tabulated symbol, number or Hall symbol"},
      {"P 4/n:3", nullptr, " Not a Hall symbol: \"P 4/N:3\""},
      {"P 4/n:3", "HMS", " Space-group symbol \"P 4/n:3\" names a setting that is not tabulated"},
      {"P 31 2 (y,x,z)", nullptr, " Not a Hall symbol: \"P 31 2 (Y,X,Z)\" (a change of basis other than a shift"},
      {"P 31 2 (0 0 1/3)", nullptr, " Not a Hall symbol: \"P 31 2 (0 0 1/3)\""},
      {"P 2 2 (0 0 1) x", nullptr, " Not a Hall symbol: \"P 2 2 (0 0 1) X\""},
      {"P 2xx", nullptr, " Not a Hall symbol: \"P 2XX\""},
      // no rotation before the plane of a full symbol: once read as "P 1 c 1"
      {"P 1 1-3/c 1", nullptr, " Not a Hall symbol: \"P 1 1-3/C 1\" (character - in a matrix symbol)"},
      {"P 1 1D-31021/c 1", nullptr, " Not a Hall symbol: \"P 1 1D-31021/C 1\""},
      {"P 4aa", nullptr, " Not a Hall symbol: \"P 4AA\" (translation letter A repeated)"},
      {"P 34", nullptr, " Not a Hall symbol: \"P 34\" (screw digit 4 after the order 3)"},
      {"Hall: P2", nullptr, " Not a Hall symbol: \"P2\" (a blank must follow the lattice letter)"},
      {"-P", nullptr, " Not a Hall symbol: \"-P\" (a matrix symbol must follow the lattice letter)"},
      {"P 2 -1ab c", nullptr, " Not a Hall symbol: \"P 2 -1AB C\" (the -1 part must be the last matrix symbol"},
      {"P 21/c                 x", nullptr, " Not a Hall symbol: \"P 21/C                 X\""},
      {"P 21/c                 x", "HMS", " Space-group symbol \"P 21/c                 x\" longer than 20 characters"},
      {"P 21/c                                   x", nullptr, " Space-group symbol \"P 21/c                                   x\" longer than 40 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"" + (c.mode ? std::string(" mode ") + c.mode : ""));
    group_symmetry_type g;
    set_spacegroup(c.text, g, std::nullopt, std::nullopt,
                   c.mode ? std::optional<std::string_view>(c.mode) : std::nullopt);
    if (*c.message == '\0') {
      EXPECT_FALSE(Err_Symm) << Err_Mess_Symm;
      continue;
    }
    EXPECT_TRUE(Err_Symm);
    EXPECT_EQ(Err_Mess_Symm.rfind(c.message, 0), 0u) << Err_Mess_Symm;
    EXPECT_EQ(g.Multip, 0);
  }
}

// Operator texts that are no symmetry operators are refused where they are
// read, in every mode that reads them; an open list is refused after the build.
TEST(SpacegroupSpellings, OperatorTextsThatAreNoGroup) {
  struct ops_case {
    std::vector<std::string> ops;
    const char* mode;
    const char* message;
  };
  const ops_case cases[] = {
      {{"3x,y,z"}, "GEN", " The rotation of the operator has determinant 3, not +1 or -1: 3x,y,z"},
      {{"x,y,z", "3x,y,z"}, "FIX", " The rotation of the operator has determinant 3, not +1 or -1: 3x,y,z"},
      {{"x,y+44444444444444444444444444444444444444444444444444,z"}, "GEN",
       " Translation out of range in the operator"},
      // A generator list with a translation past the integer twelfths.
      {{"y,-x,-z", "-y,x444444444444444,-z", "x,-y,-z"}, "GEN", " Translation out of range in the operator"},
      {{"x,y,z", "-x,-y,z"}, "FIX", ""},
      {{"x+y,y,z"}, "GEN", " The rotation of the operator is of no crystallographic order => operator 1: x+y,y,z"},
      {{"x,y,z", "-y,x-y,z", "-x+y,-x,z"}, "FIX", ""},
      {{"-x+y,-x,-z"}, "GEN", ""},
      {{"x,y,z", "-y,x,z"}, "FIX", " The operators built from the operator texts are not a group"},
      {{"x,y,z", "-x,y+1/2,-z", "x,y+1/3,z"}, "FIX", " The operators built from the operator texts are not a group"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ops.back() + " mode " + c.mode);
    group_symmetry_type g;
    set_spacegroup("", g, c.ops, static_cast<int>(c.ops.size()), c.mode);
    if (*c.message == '\0') {
      EXPECT_FALSE(Err_Symm) << Err_Mess_Symm;
      continue;
    }
    EXPECT_TRUE(Err_Symm);
    EXPECT_NE(Err_Mess_Symm.find(c.message), std::string::npos) << Err_Mess_Symm;
  }
}

// The full list keeps the order of the texts and writes every translation
// reduced into [0,1).
TEST(SpacegroupSpellings, FullListReducesTranslations) {
  const std::vector<std::string> ops = {"x,y,z", "-x,y+3/2,-z+1/2", "-x+2,-y-1,-z-1", "x-1,-y+5/2,z+1/2"};
  group_symmetry_type g;
  set_spacegroup("", g, ops, 4, "FIX");
  ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
  ASSERT_EQ(g.Multip, 4);
  EXPECT_EQ(g.SymopSymb(2), "-x,y+1/2,-z+1/2");
  EXPECT_EQ(g.SymopSymb(3), "-x,-y,-z");
  EXPECT_EQ(g.SymopSymb(4), "x,-y+1/2,z+1/2");
}

// Symbols that are neither rows nor Hall symbols of the settings table, as
// gemmi and cctbx read them (tests/data/symmetry_symbol_rows.txt): short
// monoclinic symbols of untabulated cells, "H" for the rhombohedral lattice
// on hexagonal axes, full monoclinic symbols of other cells, and Hall
// symbols by Hall's implied axes. Each group operator by operator; a symbol
// no peer reads is refused with a message for the user, never a group.
TEST(SpacegroupSpellings, SymbolsAsThePeersReadThem) {
  std::ifstream f(std::string(TEST_DATA_DIR) + "/symmetry_symbol_rows.txt");
  ASSERT_TRUE(f.good());
  int rows = 0;
  for (std::string line; std::getline(f, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto fld = split(line, ';');
    ASSERT_EQ(fld.size(), 4u) << line;
    SCOPED_TRACE("\"" + fld[0] + "\"");
    ++rows;
    const group_symmetry_type g = build(fld[0]);
    if (std::stoi(fld[1]) < 0) {
      EXPECT_TRUE(Err_Symm);
      EXPECT_EQ(g.Multip, 0);
      EXPECT_EQ(Err_Mess_Symm.find("IBRAVL"), std::string::npos) << Err_Mess_Symm;
      EXPECT_EQ(Err_Mess_Symm.find("Dimension of Table"), std::string::npos) << Err_Mess_Symm;
      continue;
    }
    ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
    EXPECT_EQ(g.Multip, std::stoi(fld[2]));
    EXPECT_EQ(cosets_of(g), symmetry_test::cosets_from_text(fld[3]));
    if (g.NumSpg != 0) {
      EXPECT_EQ(g.NumSpg, std::stoi(fld[1]));
    }
  }
  EXPECT_GT(rows, 15);
}
