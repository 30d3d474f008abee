// Symmetry-element symbols, space-group listings, setting changes, groups
// under a change of basis, translation subgroups and multiplication tables.
// Reference data: tests/data/symmetry_list_reference.txt (cctbx, by
// scripts/gen_symmetry_list_reference.py) and the golden listings of
// tests/data/symmetry_list_golden.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/otl_sym_table.h"
#include "crystlib/otl_symmetry_fraction.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_list.h"
#include "crystlib/units.h"

using namespace crystlib;
using namespace crystlib::crystallographic_symmetry;

namespace {

std::vector<std::string> words(const std::string& l) {
  std::istringstream s(l);
  std::vector<std::string> w;
  for (std::string x; s >> x;) w.push_back(x);
  return w;
}

float fraction(const std::string& s) {
  const auto p = s.find('/');
  if (p == std::string::npos) return std::stof(s);
  return std::stof(s.substr(0, p)) / std::stof(s.substr(p + 1));
}

seitz_op_type op_of(std::string_view text) {
  seitz_op_type op;
  read_xsym(text, 1, op.Rot, &op.Tr);
  EXPECT_FALSE(Err_Symm) << text;
  return op;
}

std::string text_of(const seitz_op_type& op) {
  std::string s;
  get_symsymbi(op.Rot, op.Tr, s);
  return s;
}

// Operators compared as sets of texts (each text read and written again, so
// that the two spellings of one operator agree).
std::multiset<std::string> op_set(const group_symmetry_type& g) {
  std::multiset<std::string> s;
  for (int i = 1; i <= g.Multip; ++i) s.insert(text_of(g.SymOp(i)));
  return s;
}
std::set<std::string> text_set(const std::vector<std::string>& texts) {
  std::set<std::string> s;
  for (const std::string& t : texts) s.insert(text_of(op_of(t)));
  return s;
}

struct reference {
  std::map<std::string, group_symmetry_type> groups;
  std::vector<std::vector<std::string>> elems, cbs, bases, mults;
};

// Fills a record from a group block of the reference file, as the library's
// construction lays it out: table fields of the Hall symbol's row, the
// operators and their texts, centring, centre and Wyckoff orbits.
group_symmetry_type record_of(const std::string& hall, const std::vector<std::string>& block) {
  group_symmetry_type g;
  int nlat = 1, nop = 0, norbit = 0;
  for (const std::string& l : block) {
    const auto w = words(l);
    if (w[0] == "fields") {
      g.NumOps = std::stoi(w[1]);
      g.Centred = std::stoi(w[2]);
      g.Centre_coord = vec3f{fraction(w[3]), fraction(w[4]), fraction(w[5])};
      g.NumLat = std::stoi(w[6]);
      g.Num_gen = std::stoi(w[7]);
      g.CrystalSys = w[8];
      g.Multip = std::stoi(w[9]);
    } else if (w[0] == "asu") {
      for (int k = 0; k < 6; ++k) g.R_Asym_Unit(k % 3 + 1, k / 3 + 1) = fraction(w[static_cast<std::size_t>(k + 1)]);
    } else if (w[0] == "latt") {
      ++nlat;
      for (int i = 1; i <= 3; ++i) g.Latt_trans(i, nlat) = fraction(w[static_cast<std::size_t>(i)]);
    } else if (w[0] == "op") {
      g.SymOp(++nop) = op_of(w[1]);
      g.SymopSymb(nop) = text_of(g.SymOp(nop));
    } else if (w[0] == "orbit") {
      site_orbit_type& o = g.Wyckoff.orbit(++norbit);
      o.multp = std::stoi(w[1]);
      o.norb = std::stoi(w[2]);
      for (int k = 1; k <= o.norb; ++k) o.str_orbit(k) = w[static_cast<std::size_t>(k + 2)];
    }
  }
  g.Wyckoff.num_orbit = norbit;
  static const std::string family = "amothhc";
  int sys = 0;
  for (int s = 1; s <= 7; ++s)
    if (g.CrystalSys == Crystal_System_Texts[static_cast<std::size_t>(s - 1)]) sys = s;
  const int row = symmetry_tables::get_spgr_info_row(hall);
  if (row > 0) {
    const auto& r = symmetry_tables::Spgr_Info(row);
    g.NumSpg = r.N;
    g.SPG_Symb = r.HM;
    g.Hall = r.Hall;
    get_laue_str(r.Laue, g.Laue);
    get_pointgroup_str(r.Pg, g.PG);
    g.Info = r.Inf_Extra;
    g.SG_setting = "Generated from Hall symbol";
    g.SPG_lat = std::string(1, hall[hall[0] == '-' ? 1 : 0]);
  } else {
    g.SPG_Symb = "P 1 (Z3)";
    g.Hall = "unknown";
    g.SG_setting = "Non-Conventional (user-given operators)";
    g.SPG_lat = "Z";
    g.Laue = "-1";
    g.PG = "1";
  }
  static const std::string letters = "PABCIRFZ";
  const int latnum = static_cast<int>(letters.find(g.SPG_lat[0])) + 1;
  g.SPG_latsy = std::string(1, family[static_cast<std::size_t>(sys - 1)]) + g.SPG_lat;
  g.Bravais = std::string(Bravais_Texts[static_cast<std::size_t>(latnum - 1)]);
  g.Centre = std::string(Centre_Texts[static_cast<std::size_t>(g.Centred)]);
  if (g.Centred == 0) g.Centre = cut(g.Centre + "  Gen(-1):" + g.SymopSymb(g.NumOps + 1), Len_Centre);
  return g;
}

const reference& ref() {
  static const reference r = [] {
    reference out;
    std::ifstream f(std::string(TEST_DATA_DIR) + "/symmetry_list_reference.txt");
    EXPECT_TRUE(f.good());
    std::string name, hall;
    std::vector<std::string> block;
    for (std::string l; std::getline(f, l);) {
      const auto w = words(l);
      if (w.empty()) continue;
      if (w[0] == "group") {
        name = w[1];
        hall = l.substr(l.find(w[1]) + w[1].size() + 1);
        block.clear();
      } else if (w[0] == "end") {
        out.groups[name] = record_of(hall, block);
      } else if (w[0] == "elem") {
        out.elems.push_back(w);
      } else if (w[0] == "cb") {
        out.cbs.push_back(w);
      } else if (w[0] == "basis") {
        out.bases.push_back(w);
      } else if (w[0] == "mult") {
        out.mults.push_back(w);
      } else {
        block.push_back(l);
      }
    }
    return out;
  }();
  return r;
}

const group_symmetry_type& group(const std::string& name) {
  const auto it = ref().groups.find(name);
  EXPECT_NE(it, ref().groups.end()) << name;
  return it->second;
}

std::string symbol_of(std::string_view text) {
  std::string s;
  symmetry_symbol_xyz(text, s);
  return s;
}

// ---------------------------------------------------------------- symbols

TEST(SymmetrySymbols, WorkedExamplesAndEdgeCases) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"x,y,z", "1"},
      {"x+1/2,y+1/2,z", "t (1/2,1/2,0)"},
      {"-x,-y,-z", "-1 0,0,0"},
      {"-x+1/2,-y,z", "2 1/4,0,z"},
      {"-x,-y,z+1/2", "2 (0,0,1/2) 0,0,z"},
      {"-y,x,z", "4+ 0,0,z"},
      {"z,x,y", "3+ x,x,x"},
      {"-z,-x,-y", "-3+ x,x,x; 0,0,0"},
      {"x,y,-z+1/2", "m x,y,1/4"},
      {"x+1/2,y,-z", "a x,y,0"},
      {"x+1/2,y+1/2,-z", "n (1/2,1/2,0) x,y,0"},
      // Glides d and g keep their vector as computed.
      {"x+1/4,y+3/4,-z", "d (1/4,3/4,0) x,y,0"},
      {"x+1/3,y,-z", "g (1/3,0,0) x,y,0"},
      // The identity test uses the translation given, the text the reduced one.
      {"x+1,y,z", "t (0,0,0)"},
      {"-y,x-y,z+1/3", "3+ (0,0,1/3) 0,0,z"},
      {"y,-x,z+3/4", "4- (0,0,3/4) 0,0,z"},
      {"y,-x,-z", "-4+ 0,0,z; 0,0,0"},
      {"-y,x,-z", "-4- 0,0,z; 0,0,0"},
      {"-x+1/2,y,z", "m 1/4,y,z"},
      {"-y+1/2,-x,z", "d (1/4,-1/4,0) x,-x+1/4,z"},
      {"y,x,-z+1/4", "2 x,x,1/8"},
  };
  for (const auto& [op, symbol] : cases) EXPECT_EQ(symbol_of(op), symbol) << op;
  // A matrix that is no rotation gives a blank symbol; a cut is at the end.
  std::string s = "old";
  symmetry_symbol_str(mat3i::from_rows({2, 0, 0, 0, 1, 0, 0, 0, 1}), vec3f{}, s);
  EXPECT_EQ(s, "");
  symmetry_symbol_op(op_of("-x,-y,z+1/2"), s, 5);
  EXPECT_EQ(s, "2 (0,");
}

TEST(SymmetrySymbols, CoordinateTexts) {
  std::string t;
  get_string_resolv(vec3f{0, 0, 0.25f}, vec3f{1, 0.5f, 0}, vec3i{1, 1, 0}, t);
  EXPECT_EQ(t, "2x,x,1/4");
  get_string_resolv(vec3f{0.25f, -0.25f, 0}, vec3f{1, -1, 1}, vec3i{1, 1, 3}, t);
  EXPECT_EQ(t, "x+1/4,-x-1/4,z");
  get_string_resolv(vec3f{0.5f, 0.5f, 0}, vec3f{}, vec3i{}, t);
  EXPECT_EQ(t, "1/2,1/2,0");
  // Halves doubled to unit coefficients keep their signs; a coefficient that
  // is not doubled keeps its own digits beside its constant.
  get_string_resolv(vec3f{0, 0, 0.5f}, vec3f{0.5f, -0.5f, 0}, vec3i{1, 1, 0}, t);
  EXPECT_EQ(t, "x,-x,1/2");
  get_string_resolv(vec3f{0.25f, 0, -0.25f}, vec3f{2, 0, -1}, vec3i{1, 0, 3}, t);
  EXPECT_EQ(t, "2x+1/4,0,-z-1/4");
  // Whole-number coefficients and constants, a negative zero among them.
  const struct {
    vec3f c, k;
    vec3i p;
    const char* text;
  } whole[] = {
      {{1, -1, -0.0f}, {}, {}, "1,-1,0"},
      {{1, -1, -0.0f}, {1, -1, 0}, {1, 2, 0}, "x+1,-y-1,0"},
      {{0, 2, 0}, {-1, 1, -0.0f}, {2, 3, 1}, "-y,z+2,0"},
      // Exact halves and quarters, and values beside them.
      {{0.75f, -0.75f, -0.25f}, {}, {}, "3/4,-3/4,-1/4"},
      {{-0.5f, 0.25f, 0.75f}, {1, 1, -1}, {1, 2, 3}, "x-1/2,y+1/4,-z+3/4"},
      {{1.0f / 3.0f, -2.0f / 3.0f, 0.125f}, {}, {}, "1/3,-2/3,1/8"},
      {{0, 0, 0}, {0.25f, -0.75f, 0}, {1, 2, 0}, "1/4x,-3/4y,0"},
      // A text longer than 30 characters is cut after its blanks are dropped.
      {{11.0f / 24.0f, 13.0f / 24.0f, 17.0f / 24.0f},
       {5.0f / 24.0f, 5.0f / 24.0f, 5.0f / 24.0f},
       {1, 2, 3},
       "5/24x+11/24,5/24y+13/24,5/24z+"},
  };
  for (const auto& w : whole) {
    get_string_resolv(w.c, w.k, w.p, t);
    EXPECT_EQ(t, w.text);
  }
}

// The fraction texts given directly for the common values are those the
// general routine forms, for each of those values and for the floats on
// either side of it (which take the general routine).
TEST(SymmetrySymbols, KnownFractionTextsAreTheGeneralOnes) {
  std::vector<float> values{0.0f, -0.0f, 1.0f, -1.0f};
  for (int den : {2, 3, 4, 6, 8, 12, 24})
    for (int num = 1; num < den; ++num) {
      values.push_back(static_cast<float>(num) / static_cast<float>(den));
      values.push_back(-static_cast<float>(num) / static_cast<float>(den));
    }
  for (const float v : values)
    for (const float x : {v, std::nextafter(v, 2.0f), std::nextafter(v, -2.0f)}) {
      SCOPED_TRACE(x);
      std::string general, scratch;
      string_utilities::get_fraction_2dig(x, general);
      const std::string_view known = crystallographic_symmetry::detail::known_fraction_2dig(x);
      if (!known.empty()) {
        EXPECT_EQ(known, general);
      }
      EXPECT_EQ(crystallographic_symmetry::detail::fraction_2dig(x, scratch), general);
    }
}

// Every distinct operator of the 230 standard settings: the kind and order,
// the sense, the screw or glide part and the location agree with cctbx.
TEST(SymmetrySymbols, AgreeWithCctbxOnEveryStandardOperator) {
  ASSERT_GT(ref().elems.size(), 700u);
  for (const auto& w : ref().elems) {
    const std::string& xyz = w[1];
    const int type = std::stoi(w[2]), sense = std::stoi(w[3]);
    const vec3f axis{fraction(w[4]), fraction(w[5]), fraction(w[6])};
    const vec3f intrinsic{fraction(w[7]), fraction(w[8]), fraction(w[9])};
    const vec3f point{fraction(w[10]), fraction(w[11]), fraction(w[12])};
    const std::string s = symbol_of(xyz);
    SCOPED_TRACE(xyz + " -> " + s);
    const seitz_op_type op = op_of(xyz);
    std::string head = s.substr(0, s.find(' '));
    std::string rest = s.find(' ') == std::string::npos ? "" : s.substr(s.find(' ') + 1);
    // Kind and order.
    if (type == 1) {
      EXPECT_TRUE(head == "1" || head == "t");
    } else if (type == -2) {
      EXPECT_NE(std::string("mabcndg").find(head[0]), std::string::npos);
    } else {
      std::string order = head;
      if (!order.empty() && (order.back() == '+' || order.back() == '-')) order.pop_back();
      EXPECT_EQ(order, std::to_string(type));
      if (std::abs(type) >= 3) {
        // The sense is told about the direction of the axis text, cctbx's
        // about its own direction e.
        std::string axis_text = s.substr(s.rfind(' ', type < 0 ? s.find(';') : std::string::npos) + 1);
        if (type < 0) axis_text = s.substr(s.find(' ') + 1, s.find(';') - s.find(' ') - 1);
        mat3i m;
        read_xsym(axis_text, 1, m);
        const vec3f d = matmul(fmat_cast<float>(m), vec3f{1, 1, 1});
        const int s_dir = dot_product(d, axis) > 0 ? sense : -sense;
        EXPECT_EQ(head.back(), s_dir > 0 ? '+' : '-') << axis_text;
      }
    }
    // Screw or glide part: written in brackets, or implied by a, b, c.
    vec3f g{};
    if (!rest.empty() && rest[0] == '(') {
      const auto close = rest.find(')');
      std::string inside = rest.substr(1, close - 1);
      std::replace(inside.begin(), inside.end(), ',', ' ');
      const auto part = words(inside);
      ASSERT_EQ(part.size(), 3u);
      g = vec3f{fraction(part[0]), fraction(part[1]), fraction(part[2])};
      rest = close + 2 <= rest.size() ? rest.substr(close + 2) : std::string();
    } else if (head == "a" || head == "b" || head == "c") {
      g(head[0] - 'a' + 1) = 0.5f;
    }
    if (type != 1) {
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(g(i), intrinsic(i), 1e-5f) << i;
    }
    if (type == 1 || type == -1) continue;
    // Location: the coordinate text (read as a map of the parameters) holds
    // cctbx's point of the element up to a lattice translation.
    if (type < -2) rest = rest.substr(rest.find("; ") + 2);  // the inversion point
    if (type == -3 || type == -4 || type == -6) {
      seitz_op_type loc;
      read_xsym(rest, 1, loc.Rot, &loc.Tr);  // a point: a zero matrix
      for (int i = 1; i <= 3; ++i) {
        const float d = loc.Tr(i) - point(i);
        EXPECT_NEAR(d - std::round(d), 0.0f, 1e-5f) << i;
      }
      continue;
    }
    mat3i m;
    vec3f c;
    read_xsym(rest, 1, m, &c);
    vec3f u{};
    bool seen[4] = {false, false, false, false};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        if (m(i, j) != 0 && !seen[j]) {
          seen[j] = true;
          u(j) = (point(i) - c(i)) / static_cast<float>(m(i, j));
        }
    const vec3f on_element = matmul(fmat_cast<float>(m), u) + c;
    const vec3f fixed = applyso(op, on_element) - g - on_element;
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(fixed(i) - std::round(fixed(i)), 0.0f, 1e-4f) << rest;
    // Same dimension as the element: one free parameter on an axis, two on a plane.
    int nfree = 0;
    for (int j = 1; j <= 3; ++j) nfree += seen[j] ? 1 : 0;
    EXPECT_EQ(nfree, type == -2 ? 2 : 1);
    for (int i = 1; i <= 3; ++i) {
      const float d = on_element(i) - point(i);
      EXPECT_NEAR(d - std::round(d), 0.0f, 1e-4f) << rest;
    }
  }
}

// ---------------------------------------------------------------- listings

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> v;
  for (std::string l; std::getline(f, l);) v.push_back(l);
  return v;
}

std::map<std::string, std::vector<std::string>> golden() {
  std::map<std::string, std::vector<std::string>> g;
  std::string name;
  for (const std::string& l : read_lines(std::string(TEST_DATA_DIR) + "/symmetry_list_golden.txt")) {
    if (l.rfind("==== ", 0) == 0) name = l.substr(5);
    else g[name].push_back(l);
  }
  return g;
}

template <class F>
std::vector<std::string> listing(F&& write) {
  // One file per test: ctest runs the tests of this file side by side.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("crystlib_symmetry_list_" +
                             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".txt"))
                               .string();
  const int lun = units::free_unit();
  EXPECT_EQ(units::open_unit(lun, path, "replace"), 0);
  write(lun);
  units::close_unit(lun);
  auto lines = read_lines(path);
  std::filesystem::remove(path);
  return lines;
}

TEST(SymmetryListings, GoldenListings) {
  const auto gold = golden();
  std::map<std::string, std::vector<std::string>> got;
  got["P21/c short"] = listing([](int u) { write_spacegroup(group("P21/c"), u); });
  got["I4/m full"] = listing([](int u) { write_spacegroup(group("I4/m"), u, "full"); });
  got["Z3 short"] = listing([](int u) { write_spacegroup(group("Z3"), u); });
  got["Pnnn1 short"] = listing([](int u) { write_spacegroup(group("Pnnn1"), u); });
  got["I4/m wyckoff by size"] = listing([](int u) { write_wyckoff(group("I4/m").Wyckoff, "I 4/m", u, true); });
  got["write_sym"] = listing([](int u) {
    Hexa = false;
    write_sym(u, 3, op_of("-y,x,z+1/4").Rot, op_of("-y,x,z+1/4").Tr, 0.25f, true);
    write_sym(u, 12, op_of("-x,-y,-z").Rot, vec3f{0.5f, 0, 0}, 0.0f, false);
    Hexa = true;
    write_sym(u, 2, op_of("-y,x-y,z").Rot, vec3f{0, 0, 1.0f / 3.0f}, -0.5f, true);
    // A rotation that is not among the hexagonal references.
    write_sym(u, 4, op_of("-y,x,z").Rot, vec3f{}, 0.0f, true);
    EXPECT_TRUE(Err_Symm);
    Hexa = false;
  });
  // CRYSTLIB_WRITE_GOLDEN=1 rewrites the golden file from this build.
  if (std::getenv("CRYSTLIB_WRITE_GOLDEN")) {
    std::ofstream f(std::string(TEST_DATA_DIR) + "/symmetry_list_golden.txt");
    for (const auto& [name, lines] : got) {
      f << "==== " << name << "\n";
      for (const auto& l : lines) f << l << "\n";
    }
  }
  for (const auto& [name, lines] : got) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(gold.count(name));
    EXPECT_EQ(lines, gold.at(name));
  }
}

TEST(SymmetryListings, LayoutRules) {
  // A P lattice with the full listing: count 0 and one blank line of 100.
  const auto full = listing([](int u) { write_spacegroup(group("P21/c"), u, "full"); });
  const auto it = std::find(full.begin(), full.end(), " => Centring vectors:  0");
  ASSERT_NE(it, full.end());
  EXPECT_EQ(*(it + 1), std::string(100, ' '));
  // The listing leaves the error state as it was.
  Err_Symm = true;
  Err_Mess_Symm = "kept";
  (void)listing([](int u) { write_spacegroup(group("I4/m"), u, "full"); });
  EXPECT_TRUE(Err_Symm);
  EXPECT_EQ(Err_Mess_Symm, "kept");
  init_err_symm();

  // More than 48 operators given whole: every one is listed, none lost.
  group_symmetry_type big = group("Fm-3m");
  big.NumOps = big.Multip;
  const auto lines = listing([&](int u) { write_spacegroup(big, u); });
  int listed = 0;
  for (const auto& l : lines)
    for (std::size_t p = l.find(" => SYMM("); p != std::string::npos; p = l.find(" => SYMM(", p + 1)) ++listed;
  EXPECT_EQ(listed, 192);

  // An operator text reaching column 50 is not covered by its symbol, and a
  // position text longer than 20 characters is not covered by the next one.
  group_symmetry_type g = group("P-1");
  g.SymopSymb(2) = "-x+1/12+1/12,-y+1/12+1/12,-z+1/12+1/12";
  site_orbits_type w;
  w.num_orbit = 1;
  w.orbit(1).multp = 3;
  w.orbit(1).norb = 3;
  w.orbit(1).str_orbit(1) = "x+1/12,-x+y+11/12,z+1/24";
  w.orbit(1).str_orbit(2) = "x,y,z";
  w.orbit(1).str_orbit(3) = "-x+1/12,x-y+11/12,-z+1/24";
  const auto wl = listing([&](int u) { write_wyckoff(w, "P 1", u); });
  ASSERT_EQ(wl.size(), 6u);
  EXPECT_EQ(rtrim(wl[4]), std::string("      3       a              x+1/12,-x+y+11/12,z+1/24 x,y,z") +
                              std::string(10, ' ') + "-x+1/12,x-y+11/12,-z+1/24");
  EXPECT_EQ(wl[4].find("-x+1/12,x-y"), 69u);  // the third at column 70, where it belongs
  const auto gl = listing([&](int u) { write_spacegroup(g, u, "full"); });
  bool found = false;
  for (const auto& l : gl)
    if (l.find("-x+1/12+1/12,-y+1/12+1/12,-z+1/12+1/12 Symbol: -1 ") != std::string::npos) found = true;
  EXPECT_TRUE(found);
}

// ---------------------------------------------------------------- setting changes

std::vector<std::string> tail(const std::vector<std::string>& w, std::size_t from) {
  return std::vector<std::string>(w.begin() + static_cast<std::ptrdiff_t>(from), w.end());
}

TEST(SettingChange, TableConventionsAgreeWithCctbx) {
  struct change {
    std::string group, target;
    std::size_t cb;  // line of the reference
  };
  // Row 48 to ML, row 3 to ML, KO and ZA, row 87 and row 225 to BC (cells
  // of half and a quarter of the volume).
  const std::vector<change> changes = {{"Pnnn2", "ML", 0}, {"P121", "ML", 1}, {"P121", "KO", 2},
                                       {"P121", "ZA", 3},  {"I4/m", "BC", 4}, {"Fm-3m", "BC", 5}};
  for (const change& c : changes) {
    SCOPED_TRACE(c.group + " to " + c.target);
    group_symmetry_type g = group(c.group);
    std::string s1, s2;
    setting_change("it", c.target, g, s1, s2);
    ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
    const auto& w = ref().cbs[c.cb];
    EXPECT_EQ(trim(s1), w[2]);
    EXPECT_EQ(g.SG_setting, "Changed from IT to " + c.target);
    const auto expected = text_set(tail(w, 3));
    const auto got = op_set(g);
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), expected);
    EXPECT_EQ(static_cast<std::size_t>(g.Multip), expected.size());
    for (int i = 1; i <= g.Multip; ++i) EXPECT_EQ(g.SymopSymb(i), text_of(g.SymOp(i)));
  }
  // On a primitive cell the centring is gone: P lattice, half the operators.
  group_symmetry_type g = group("I4/m");
  std::string s1, s2;
  setting_change("IT", "BC", g, s1, s2);
  EXPECT_EQ(g.SPG_lat, "P");
  EXPECT_EQ(g.NumLat, 1);
  EXPECT_EQ(g.Multip, 8);
  EXPECT_EQ(g.SPG_latsy, "tP");
  EXPECT_EQ(trim(s2), "x,y,z");
}

TEST(SettingChange, ThereAndBackGivesTheOperatorsBack) {
  for (const auto& [name, conv] : std::vector<std::pair<std::string, std::string>>{
           {"Pnnn2", "ML"}, {"Pnnn2", "KO"}, {"P121", "ZA"}, {"P21/c", "BC"}, {"I4/m", "BC"}, {"Fm-3m", "BC"}}) {
    SCOPED_TRACE(name + " " + conv);
    const group_symmetry_type g0 = group(name);
    group_symmetry_type g = g0;
    std::string s1, s2;
    setting_change("IT", conv, g, s1, s2);
    ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
    setting_change(conv, "IT", g, s1, s2);
    ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
    EXPECT_EQ(op_set(g), op_set(g0));
    EXPECT_EQ(g.NumLat, g0.NumLat);
    EXPECT_EQ(g.SPG_lat, g0.SPG_lat);
    EXPECT_EQ(g.Centred, g0.Centred);
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(g.Centre_coord(i), g0.Centre_coord(i));
    for (int j = 1; j <= g.NumLat; ++j)
      for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(g.Latt_trans(i, j), g0.Latt_trans(i, j));
  }
  // Between two conventions: ML to KO equals IT to KO.
  group_symmetry_type a = group("P121"), b = group("P121");
  std::string s1, s2;
  setting_change("IT", "ML", a, s1, s2);
  setting_change("ML", "KO", a, s1, s2);
  EXPECT_EQ(trim(s1), "-z,x,-y");
  EXPECT_EQ(trim(s2), "y,-z,-x");
  setting_change("IT", "KO", b, s1, s2);
  EXPECT_EQ(op_set(a), op_set(b));
}

TEST(SettingChange, CentreAndCentringFollow) {
  // Pnnn origin choice 2 (centre at the origin) to ML: the centre moves to
  // the ML origin shift and the text shows the inversion operator.
  group_symmetry_type g = group("Pnnn2");
  std::string s1, s2;
  setting_change("IT", "ML", g, s1, s2);
  EXPECT_EQ(g.Centred, 0);
  EXPECT_FLOAT_EQ(g.Centre_coord(1), 0.75f);
  EXPECT_EQ(g.Centre, "Centric (-1 not at origin)  Gen(-1):" + g.SymopSymb(g.NumOps + 1));
  EXPECT_EQ(g.SymopSymb(g.NumOps + 1), "-x+1/2,-y+1/2,-z+1/2");
}

TEST(SettingChange, ErrorsAndDegenerateCodes) {
  std::string s1 = "x", s2 = "y";
  group_symmetry_type g = group("P21/c");
  setting_change(" ", "ML", g, s1, s2);
  EXPECT_TRUE(Err_Symm);
  EXPECT_EQ(Err_Mess_Symm, " Blank Option");
  EXPECT_EQ(s1, "");
  EXPECT_EQ(g.SG_setting, "Generated from Hall symbol");

  group_symmetry_type none;
  setting_change("IT", "ML", none, s1, s2);
  EXPECT_EQ(Err_Mess_Symm, " Space Group Not Defined...");

  g = group("P21/c");
  setting_change("ko", "ko", g, s1, s2);
  EXPECT_FALSE(Err_Symm);
  EXPECT_EQ(g.SG_setting, "Changed from KO to KO");
  EXPECT_EQ(op_set(g), op_set(group("P21/c")));
  EXPECT_EQ(s1 + s2, "");

  g = group("P21/c");
  setting_change("IT", "QQ", g, s1, s2);
  EXPECT_TRUE(Err_Symm);
  EXPECT_EQ(Err_Mess_Symm, "Inversion Matrix Failed");
  EXPECT_EQ(g.SG_setting, "Changed from IT to QQ");
  EXPECT_EQ(op_set(g), op_set(group("P21/c")));

  // An unknown source: rotations stay, translations on the grid of 24ths.
  g = group("P21/c");
  g.SymOp(2).Tr(2) = 0.5001f;
  setting_change("XX", "ML", g, s1, s2);
  EXPECT_FALSE(Err_Symm);
  EXPECT_EQ(s1, "");
  EXPECT_EQ(s2, "x,y,z");
  EXPECT_EQ(g.SymOp(2).Tr(2), 0.5f);
  EXPECT_EQ(g.SymopSymb(2), "-x,y+1/2,-z+1/2");
}

TEST(SettingChange, InverseOfAnOperator) {
  mat3i r;
  vec3f t;
  const seitz_op_type op = op_of("-y+1/4,x-y+1/2,z+1/3");
  inverse_symm(op.Rot, op.Tr, r, t);
  EXPECT_FALSE(Err_Symm);
  const seitz_op_type back = product_symop(seitz_op_type{r, t}, op);
  EXPECT_EQ(back.Rot, mat3i::identity());
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(back.Tr(i), 0.0f, 1e-6f);
  inverse_symm(mat3i{}, vec3f{1, 1, 1}, r, t);
  EXPECT_TRUE(Err_Symm);
  EXPECT_EQ(Err_Mess_Symm, "Inversion Matrix Failed");
  EXPECT_EQ(r, mat3i{});
  EXPECT_EQ(t, vec3f{});
}

// ---------------------------------------------------------------- multiplication table

TEST(MultiplicationTable, AgreesWithCctbxProducts) {
  for (const auto& w : ref().mults) {
    SCOPED_TRACE(w[1]);
    const int n = std::stoi(w[2]);
    farray<int, 2> table(n, n);
    init_err_symm();
    set_spg_mult_table(group(w[1]), table);
    ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        EXPECT_EQ(table(i, j), std::stoi(w[static_cast<std::size_t>(3 + (i - 1) * n + (j - 1))])) << i << "," << j;
    // The identity first: row 1 and column 1 list 1..n.
    for (int k = 1; k <= n; ++k) {
      EXPECT_EQ(table(1, k), k);
      EXPECT_EQ(table(k, 1), k);
    }
  }
}

TEST(MultiplicationTable, CompleteListAndSmallTable) {
  const group_symmetry_type& f = group("Fm-3m");
  farray<int, 2> table(192, 192);
  init_err_symm();
  set_spg_mult_table(f, table, true);
  ASSERT_FALSE(Err_Symm) << Err_Mess_Symm;
  for (int k = 1; k <= 192; ++k) {
    EXPECT_EQ(table(1, k), k);
    EXPECT_EQ(table(k, 1), k);
  }
  // Every row of a group table is a permutation.
  for (int i = 1; i <= 192; i += 37) {
    std::set<int> row;
    for (int j = 1; j <= 192; ++j) row.insert(table(i, j));
    EXPECT_EQ(row.size(), 192u);
  }
  farray<int, 2> small(4, 4);
  set_spg_mult_table(group("I4/m"), small);
  EXPECT_TRUE(Err_Symm);
  // A product found nowhere (an operator list that is not a group).
  group_symmetry_type g = group("P21/c");
  g.SymOp(2).Tr(2) = 0.25f;
  farray<int, 2> t4(4, 4);
  set_spg_mult_table(g, t4);
  EXPECT_TRUE(Err_Symm);
  EXPECT_EQ(Err_Mess_Symm, " Problems constructing the multiplication Table of the space group: P 1 21/C 1");
}

// ---------------------------------------------------------------- groups built from generators
TEST(SimilarTransformation, IdentityAndDoubledCell) {
  const group_symmetry_type& g = group("P4/mmm");
  group_symmetry_type n;
  similar_transf_sg(mat3f::identity(), vec3f{}, g, n, "IT");
  for (const auto& w : ref().bases) {
    SCOPED_TRACE(w[2]);
    mat3f p = w[2] == "a,b,c" ? mat3f::identity() : mat3f::from_rows({1, 1, 0, -1, 1, 0, 0, 0, 1});
    similar_transf_sg(p, vec3f{}, g, n, "IT");
    const auto expected = text_set(tail(w, 6));
    const auto got = op_set(n);
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), expected);
  }
  // Determinant 2 on a primitive group: a C-centred cell.
  similar_transf_sg(mat3f::from_rows({1, 1, 0, -1, 1, 0, 0, 0, 1}), vec3f{}, g, n, "IT");
  EXPECT_EQ(n.SPG_lat, "C");
  // The imposed letter goes into the symbol.
  similar_transf_sg(mat3f::from_rows({1, 1, 0, -1, 1, 0, 0, 0, 1}), vec3f{}, g, n, "IT", "C");
  EXPECT_EQ(n.SPG_Symb, "From(P4/MMM) Lat:C");
}

TEST(SimilarTransformation, SingularMatrixLeavesTheNewGroup) {
  group_symmetry_type n;
  n.SPG_Symb = "untouched";
  similar_transf_sg(mat3f{}, vec3f{}, group("P-1"), n);
  EXPECT_TRUE(Err_Symm);
  EXPECT_EQ(Err_Mess_Symm, "Inversion Matrix Failed on: similar_SG");
  EXPECT_EQ(n.SPG_Symb, "untouched");
}

TEST(TranslationSubgroups, PMinusOneAndCapacity) {
  const group_symmetry_type& g = group("P-1");
  std::vector<group_symmetry_type> sub(4);
  int n = -1;
  get_t_subgroups(g, sub, n);
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(spgr_equal(sub[0], g));
  std::vector<group_symmetry_type> none;
  get_t_subgroups(g, none, n);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(Err_Symm);
  // Every subgroup of a centred group keeps its centring.
  std::vector<group_symmetry_type> isub(40);
  get_t_subgroups(group("I4/m"), isub, n);
  EXPECT_GT(n, 1);
  for (int k = 0; k < n; ++k) EXPECT_EQ(isub[static_cast<std::size_t>(k)].NumLat, 2);
}

}  // namespace

// A supercell whose centring translations exceed the room of a group is
// refused before any group is built.
TEST(SimilarTransformation, TooManyCentringTranslations) {
  crystlib::crystallographic_symmetry::group_symmetry_type p1, out;
  crystlib::crystallographic_symmetry::set_spacegroup("P 1", p1);
  ASSERT_FALSE(crystlib::crystallographic_symmetry::Err_Symm);
  const crystlib::mat3f big = crystlib::mat3f::from_rows({4, 0, 0, 0, 4, 0, 0, 0, 4});
  crystlib::crystallographic_symmetry::similar_transf_sg(big, crystlib::vec3f{}, p1, out);
  EXPECT_TRUE(crystlib::crystallographic_symmetry::Err_Symm);
  EXPECT_EQ(crystlib::crystallographic_symmetry::Err_Mess_Symm,
            " More than 48 centring translations in the new cell: similar_SG");
}
