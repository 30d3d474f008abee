// Symmetry operators of module crystallographic_symmetry: the space-group
// record and module state, operator texts, reference rotations, lattice
// symbols and the services on operators.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/otl_symmetry.h"

using namespace crystlib;
using namespace crystlib::crystallographic_symmetry;
using crystlib::string_utilities::pack_string;

namespace {

mat3i rows(std::initializer_list<int> v) { return mat3i::from_rows(v); }

std::vector<std::string> fixture_lines(const std::string& name) {
  std::ifstream f(std::string(TEST_DATA_DIR) + "/" + name);
  EXPECT_TRUE(f.good()) << name;
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);)
    if (!l.empty()) lines.push_back(l);
  return lines;
}

std::string xyz_of(const mat3i& r, const vec3f& t = {}) {
  std::string s;
  get_symsymbi(r, t, s);
  return s;
}

seitz_op_type op_of(std::string_view text) {
  seitz_op_type op;
  read_xsym(text, 1, op.Rot, &op.Tr);
  EXPECT_FALSE(Err_Symm) << text << ": " << Err_Mess_Symm;
  return op;
}

TEST(SymmetryRecord, DefaultsBeforeAnyBuilding) {
  const group_symmetry_type g;
  EXPECT_EQ(g.NumSpg, 0);
  EXPECT_EQ(g.SPG_Symb, "unknown");
  EXPECT_EQ(g.Hall, "unknown");
  EXPECT_EQ(g.CrystalSys, "unknown");
  EXPECT_EQ(g.Laue, "?");
  EXPECT_EQ(g.PG, "?");
  EXPECT_EQ(g.Info, "?");
  EXPECT_EQ(g.SG_setting, "?");
  EXPECT_FALSE(g.Hexa);
  EXPECT_EQ(g.SPG_lat, "?");
  EXPECT_EQ(g.SPG_latsy, "?");
  EXPECT_EQ(g.NumLat, 0);
  for (float t : g.Latt_trans.a) EXPECT_EQ(t, 0.0f);
  EXPECT_EQ(g.Bravais, "?");
  EXPECT_EQ(g.Centre, "?");
  EXPECT_EQ(g.Centred, -1);
  EXPECT_EQ(g.Centre_coord, vec3f{});
  EXPECT_EQ(g.NumOps, 0);
  EXPECT_EQ(g.Multip, 0);
  EXPECT_EQ(g.Num_gen, 0);
  for (int k = 1; k <= Max_SymOps; ++k) {
    EXPECT_EQ(g.SymOp(k).Rot, mat3i{});
    EXPECT_EQ(g.SymOp(k).Tr, vec3f{});
    EXPECT_EQ(g.SymopSymb(k), "?");
  }
  EXPECT_EQ(g.Wyckoff.num_orbit, 0);
  EXPECT_EQ(g.Wyckoff.orbit(Max_Orbits).norb, 0);
  EXPECT_EQ(g.Wyckoff.orbit(1).str_orbit(Max_Orbit_Pos), "");
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(g.R_Asym_Unit(i, 1), 0.0f);
    EXPECT_EQ(g.R_Asym_Unit(i, 2), 1.0f);
  }
}

TEST(SymmetryRecord, ErrorStateAndSharedNames) {
  set_err_symm(" " + std::string(200, 'e') + "   ");
  EXPECT_TRUE(Err_Symm);
  EXPECT_EQ(Err_Mess_Symm.size(), 150u);
  EXPECT_EQ(Err_Mess_Symm[0], ' ');
  init_err_symm();
  EXPECT_FALSE(Err_Symm);
  EXPECT_EQ(Err_Mess_Symm, "");
  // The hexagonal-axes flag and the current lattice are one state under two names.
  Hexa = true;
  EXPECT_TRUE(hexagonal_axes);
  hexagonal_axes = false;
  EXPECT_FALSE(Hexa);
  Nlat = 2;
  Ltr(1, 2) = 0.5f;
  EXPECT_EQ(lattice_translations.count, 2);
  EXPECT_EQ(lattice_translations.vectors(1, 2), 0.5f);
  Nlat = 0;
  Ltr = {};
}


// ---------------------------------------------------------------- reference rotations

TEST(ReferenceRotations, SearchFindsEveryReferenceAndItsNegative) {
  for (int m = 1; m <= 36; ++m) {
    const mat3i r = Ref_Rotations(m);
    int first = m;
    for (int k = 1; k < m; ++k)
      if (Ref_Rotations(k) == r) first = std::min(first, k);
    EXPECT_EQ(searchop(r, 1, 36), first) << m;
    EXPECT_EQ(searchop(-r, 1, 36), -first) << m;
    EXPECT_FALSE(Err_Symm);
    const int lo = m <= 24 ? 1 : 25, hi = m <= 24 ? 24 : 36;
    EXPECT_EQ(searchop(r, lo, hi), m);
    int isl = 0;
    searchop(-r, lo, hi, isl);
    EXPECT_EQ(isl, -m);
  }
  // The four rotations common to both holohedries keep their cubic numbers.
  for (auto [hex, cub] : {std::pair{25, 1}, {28, 2}, {31, 13}, {34, 14}}) {
    EXPECT_EQ(Ref_Rotations(hex), Ref_Rotations(cub));
    EXPECT_EQ(searchop(Ref_Rotations(hex), 1, 36), cub);
  }
}

TEST(ReferenceRotations, ReferenceTextsAgreeWithCctbx) {
  const auto lines = fixture_lines("symmetry_rotations.txt");
  ASSERT_EQ(lines.size(), 72u);
  for (int m = 1; m <= 36; ++m) {
    std::istringstream in(lines[static_cast<std::size_t>(2 * (m - 1))]);
    std::string tag, xyz;
    in >> tag >> xyz;
    EXPECT_EQ(op_of(xyz).Rot, Ref_Rotations(m)) << m << " " << xyz;
  }
}

struct SearchCase {
  const char* rot;
  int lo, hi, result;
  const char* label;  // with Hexa = (lo == 25)
  const char* kov;
};

TEST(ReferenceRotations, SearchResultsLabelsAndMessages) {
  const std::string miss = " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group ";
  const SearchCase cases[] = {
      {"x,y,z", 1, 36, 1, nullptr, nullptr},
      {"x,y,z", 1, 24, 1, "  1", " h1"},
      {"x,y,z", 25, 36, 25, "  1", " h1"},
      {"-x,-y,-z", 1, 24, -1, " -1", "h25"},
      {"-x,-y,-z", 25, 36, -25, " -1", "h13"},
      {"x,y,-z", 1, 24, -2, "  m ( x, y, 0)", "h28"},
      {"y,x,-z", 1, 36, 13, nullptr, nullptr},
      {"-y,x-y,z", 25, 36, 26, " 3+ ( 0, 0, z)", " h3"},
      {"-x+y,-x,-z", 25, 36, -30, "-6+ ( 0, 0, z)", "h14"},
      {"-y,-x,-z", 25, 36, 34, "  2 ( x,-x, 0)", " h8"},
      {"-x,-y,z", 1, 24, 2, "  2 ( 0, 0, z)", " h4"},
      {"-z,-y,-x", 1, 24, 24, "  2 (-x, 0, x)", "h21"},
  };
  for (const auto& c : cases) {
    const mat3i r = op_of(c.rot).Rot;
    EXPECT_EQ(searchop(r, c.lo, c.hi), c.result) << c.rot;
    if (!c.label) continue;
    Hexa = c.lo == 25;
    std::string lab, kov;
    get_symel(r, lab);
    EXPECT_EQ(lab, c.label) << c.rot;
    get_symkov(r, kov);
    EXPECT_EQ(kov, pad(c.label, 14) + " -> " + c.kov) << c.rot;
  }
  Hexa = false;
  EXPECT_EQ(Mag_Rot_Texts(mag_rot_entry(searchop(op_of("-x+y,-x,-z").Rot, 25, 36))), "(-Mx+My,-Mx   ,-Mz)");
  EXPECT_EQ(mag_rot_entry(-30), 66);

  EXPECT_EQ(searchop(op_of("-y,x-y,z").Rot, 1, 24), 0);
  EXPECT_TRUE(Err_Symm);
  EXPECT_EQ(Err_Mess_Symm, miss + "P m -3 m");
  EXPECT_EQ(searchop(op_of("x,y,z").Rot, 2, 24), 0);
  EXPECT_EQ(Err_Mess_Symm, miss + "P m -3 m or P 6/m m m");
  EXPECT_EQ(searchop(op_of("-x,-y,z").Rot, 29, 36), 0);
  EXPECT_EQ(Err_Mess_Symm, miss + "P m -3 m or P 6/m m m");
  mat3i two = mat3i::identity();
  two(1, 2) = 2;
  EXPECT_EQ(searchop(two, 1, 36), 0);
  EXPECT_EQ(Err_Mess_Symm, miss + "P m -3 m or P 6/m m m");
  EXPECT_EQ(searchop(op_of("-x,-y,z").Rot, 25, 36), 28);
  EXPECT_FALSE(Err_Symm);
  // An unknown rotation has a blank label; the search reports why.
  std::string lab = "old";
  get_symel(two, lab);
  EXPECT_EQ(lab, "");
  EXPECT_TRUE(Err_Symm);
  Hexa = true;
  get_symkov(op_of("z,x,y").Rot, lab);
  EXPECT_EQ(lab, "");
  EXPECT_EQ(Err_Mess_Symm, miss + "P 6/m m m");
  Hexa = false;
}

// Directions of the location of a label: "( x,2x, 0)" gives one direction
// (1,2,0); a plane "( x, y, 0)" gives two, one per free parameter.
std::vector<vec3i> label_directions(std::string_view loc) {
  std::vector<vec3i> dirs;
  const std::string inner = pack_string(loc.substr(1, loc.size() - 2));
  std::vector<std::string> comp(3);
  int k = 0;
  for (char c : inner) {
    if (c == ',') ++k;
    else comp[static_cast<std::size_t>(k)] += c;
  }
  for (char param : {'x', 'y', 'z'}) {
    vec3i d;
    bool used = false;
    for (int i = 0; i < 3; ++i) {
      const std::string& s = comp[static_cast<std::size_t>(i)];
      const auto at = s.find(param);
      if (at == std::string::npos) continue;
      used = true;
      int coef = 1;
      std::string pre = s.substr(0, at);
      if (!pre.empty() && pre[0] == '-') {
        coef = -1;
        pre.erase(0, 1);
      }
      if (!pre.empty()) coef *= std::stoi(pre);
      d(i + 1) = coef;
    }
    if (used) dirs.push_back(d);
  }
  return dirs;
}

TEST(ReferenceRotations, LabelsMatchTheirRotations) {
  // cctbx's rotation type, sense and axis of every signed reference rotation.
  struct info { int type, sense; vec3i ev; };
  std::vector<std::pair<mat3i, info>> ref;
  for (const auto& l : fixture_lines("symmetry_rotations.txt")) {
    std::istringstream in(l);
    std::string tag, xyz;
    info i;
    in >> tag >> xyz >> i.type >> i.sense >> i.ev(1) >> i.ev(2) >> i.ev(3);
    ref.push_back({op_of(xyz).Rot, i});
  }
  auto check = [&](const mat3i& r, std::string_view label, const std::string& what) {
    const info* in = nullptr;
    for (const auto& [m, i] : ref)
      if (m == r) in = &i;
    ASSERT_NE(in, nullptr) << what;
    const std::string sym = trim(label.substr(0, 3));
    int type = 0, sense = 0;
    if (sym == "1") type = 1;
    else if (sym == "-1") type = -1;
    else if (sym == "m") type = -2;
    else if (sym == "2") type = 2;
    else {
      type = std::stoi(sym.substr(0, sym.size() - 1));
      sense = sym.back() == '+' ? 1 : -1;
    }
    EXPECT_EQ(type, in->type) << what << " " << label;
    EXPECT_EQ(axes_rotation(r), type) << what;
    if (std::abs(type) == 1) {
      EXPECT_EQ(label.size(), 3u) << what;
      return;
    }
    // Every direction of the location is fixed by the rotation (by minus the
    // rotation for the roto-inversions).
    const mat3i proper = type < 0 && type != -2 ? mat3i(-r) : r;
    const auto dirs = label_directions(label.substr(4));
    ASSERT_EQ(dirs.size(), type == -2 ? 2u : 1u) << what << " " << label;
    for (const vec3i& d : dirs) EXPECT_EQ(matmul(proper, d), d) << what << " " << label;
    if (std::abs(type) >= 3) {
      const vec3i d = dirs[0];
      const bool same = d == in->ev * (sense * in->sense);
      EXPECT_TRUE(same) << what << " " << label << " sense " << in->sense;
    }
  };
  for (int k = 1; k <= 48; ++k) {
    const int m = k <= 24 ? k : k - 24;
    const mat3i r = k <= 24 ? Ref_Rotations(m) : mat3i(-Ref_Rotations(m));
    EXPECT_EQ(elem_index_cub(searchop(r, 1, 24)), k);
    check(r, Elem_Labels_Cub(k), "cubic " + std::to_string(k));
    // The magnetic text writes the same rotation on the moment components.
    std::string mag(Mag_Rot_Texts(k));
    for (auto [from, to] : {std::pair{"Mx", "x"}, {"My", "y"}, {"Mz", "z"}})
      for (std::size_t at; (at = mag.find(from)) != std::string::npos;) mag.replace(at, 2, to);
    EXPECT_EQ(op_of(mag.substr(1, mag.size() - 2)).Rot, r) << Mag_Rot_Texts(k);
  }
  for (int k = 1; k <= 24; ++k) {
    const int m = 24 + (k <= 12 ? k : k - 12);
    const mat3i r = k <= 12 ? Ref_Rotations(m) : mat3i(-Ref_Rotations(m));
    EXPECT_EQ(elem_index_hex(searchop(r, 25, 36)), k);
    check(r, Elem_Labels_Hex(k), "hexagonal " + std::to_string(k));
    std::string mag(Mag_Rot_Texts(48 + k));
    for (auto [from, to] : {std::pair{"Mx", "x"}, {"My", "y"}, {"Mz", "z"}})
      for (std::size_t at; (at = mag.find(from)) != std::string::npos;) mag.replace(at, 2, to);
    EXPECT_EQ(op_of(pack_string(mag.substr(1, mag.size() - 2))).Rot, r) << Mag_Rot_Texts(48 + k);
  }
}

}  // namespace
