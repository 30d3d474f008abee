// Symmetry operators of module crystallographic_symmetry: the space-group
// record and module state, operator texts, reference rotations, lattice
// symbols and the services on operators.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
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

// Takes the nine entries row by row, so {0,-1,0, 1,-1,0, 0,0,1} is the matrix of "-y,x-y,z". Each
// row holds the x, y and z coefficients of one component of the operator text.
mat3i rows(std::initializer_list<int> v) { return mat3i::from_rows(v); }

// Returns the non-blank lines, so blank lines in a fixture affect neither the size checks nor the
// position arithmetic of the callers. A file that cannot be opened records a failure and yields an
// empty list rather than stopping, which is why callers check the size or a running count.
std::vector<std::string> fixture_lines(const std::string& name) {
  std::ifstream f(std::string(TEST_DATA_DIR) + "/" + name);
  EXPECT_TRUE(f.good()) << name;
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);)
    if (!l.empty()) lines.push_back(l);
  return lines;
}

// Goes through the integer writer, with a zero translation unless one is given. Tests pair it with
// op_of to take a text to an operator and back.
std::string xyz_of(const mat3i& r, const vec3f& t = {}) {
  std::string s;
  get_symsymbi(r, t, s);
  return s;
}

// A text that does not parse marks the test failed but still returns an operator, so the caller
// runs on with whatever was read. A successful read also leaves Err_Symm false, so calling this
// between an expected failure and its check would wipe the flag.
seitz_op_type op_of(std::string_view text) {
  seitz_op_type op;
  read_xsym(text, 1, op.Rot, &op.Tr);
  EXPECT_FALSE(Err_Symm) << text << ": " << Err_Mess_Symm;
  return op;
}

// An unbuilt record can be told from a built one by its sentinels: Centred is -1, as 0 is a real
// value for a centre away from the origin, and NumLat is 0, while a built primitive group has 1.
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
  // Walks the full capacity rather than NumOps, which is 0 here, so a slot left uninitialised
  // anywhere in the fixed operator arrays shows up.
  for (int k = 1; k <= Max_SymOps; ++k) {
    EXPECT_EQ(g.SymOp(k).Rot, mat3i{});
    EXPECT_EQ(g.SymOp(k).Tr, vec3f{});
    EXPECT_EQ(g.SymopSymb(k), "?");
  }
  EXPECT_EQ(g.Wyckoff.num_orbit, 0);
  EXPECT_EQ(g.Wyckoff.orbit(Max_Orbits).norb, 0);
  EXPECT_EQ(g.Wyckoff.orbit(1).str_orbit(Max_Orbit_Pos), "");
  // Column 1 holds the lower and column 2 the upper bounds, so the default asymmetric unit runs
  // from 0 to 1 on each axis, which is the whole cell.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(g.R_Asym_Unit(i, 1), 0.0f);
    EXPECT_EQ(g.R_Asym_Unit(i, 2), 1.0f);
  }
}

TEST(SymmetryRecord, ErrorStateAndSharedNames) {
  // The text is 1 + 200 + 3 = 204 characters long and must come back cut to 150. The leading blank
  // has to survive, because the library's own messages begin with one and other tests compare them
  // exactly.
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
  // These are globals shared by the tests of one process, so the lattice is put back to empty
  // before the next test can read it.
  Nlat = 0;
  Ltr = {};
}


// ---------------------------------------------------------------- reference rotations

TEST(ReferenceRotations, SearchFindsEveryReferenceAndItsNegative) {
  for (int m = 1; m <= 36; ++m) {
    const mat3i r = Ref_Rotations(m);
    // Finds the lowest number that holds the same rotation, since a search over 1 to 36 reports
    // the first match. For m = 25 the loop meets number 1 and expects 1; for a rotation without an
    // earlier twin, first stays m.
    int first = m;
    for (int k = 1; k < m; ++k)
      if (Ref_Rotations(k) == r) first = std::min(first, k);
    EXPECT_EQ(searchop(r, 1, 36), first) << m;
    EXPECT_EQ(searchop(-r, 1, 36), -first) << m;
    EXPECT_FALSE(Err_Symm);
    // Searching inside one family (1 to 24 cubic, 25 to 36 hexagonal) gives the rotation its own
    // number even when the other family has it too: number 28 is found as 28 here but as 2 over
    // the full range.
    const int lo = m <= 24 ? 1 : 25, hi = m <= 24 ? 24 : 36;
    EXPECT_EQ(searchop(r, lo, hi), m);
    // The form with an output argument must report the same signed number: a negative result means
    // that the negated matrix is the reference.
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
    // The fixture has two lines per rotation, 36 x 2 = 72, and the first line of each pair holds
    // the reference itself. Rotation m = 3 is therefore read from index 4.
    std::istringstream in(lines[static_cast<std::size_t>(2 * (m - 1))]);
    std::string tag, xyz;
    in >> tag >> xyz;
    EXPECT_EQ(op_of(xyz).Rot, Ref_Rotations(m)) << m << " " << xyz;
  }
}

// One search with its expected signed number, and optionally the two labels for the same rotation.
// A null label marks a case that checks the number alone.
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
    // Cases over 1 to 36 span both numberings, so they have no single label table to be checked
    // against and stop at the number.
    if (!c.label) continue;
    // get_symel and get_symkov take no range; they pick the cubic or hexagonal family from this
    // global. It has to match the range just searched, or the labels would come from the other
    // table.
    Hexa = c.lo == 25;
    std::string lab, kov;
    get_symel(r, lab);
    EXPECT_EQ(lab, c.label) << c.rot;
    get_symkov(r, kov);
    // The second text is the first label padded to 14 columns, then an arrow and the short code,
    // so "  1" becomes a 14-column field followed by " ->  h1".
    EXPECT_EQ(kov, pad(c.label, 14) + " -> " + c.kov) << c.rot;
  }
  Hexa = false;
  EXPECT_EQ(Mag_Rot_Texts(mag_rot_entry(searchop(op_of("-x+y,-x,-z").Rot, 25, 36))), "(-Mx+My,-Mx   ,-Mz)");
  // Entries 1 to 48 belong to the cubic rotations and their negatives, and the hexagonal ones
  // follow. Rotation 30 is the sixth hexagonal one, its negative comes after the twelve positive
  // ones, so the entry is 48 + 12 + 6 = 66.
  EXPECT_EQ(mag_rot_entry(-30), 66);

  // A threefold turn about z in hexagonal axes is not in the cubic family. The end of the message
  // depends on the range searched: exactly 1 to 24 names one group, exactly 25 to 36 the other,
  // and any different range names both.
  EXPECT_EQ(searchop(op_of("-y,x-y,z").Rot, 1, 24), 0);
  EXPECT_TRUE(Err_Symm);
  EXPECT_EQ(Err_Mess_Symm, miss + "P m -3 m");
  // The identity is number 1, just outside this range, so a partial range fails even for a
  // rotation the family contains. The same holds below for number 28 searched from 29.
  EXPECT_EQ(searchop(op_of("x,y,z").Rot, 2, 24), 0);
  EXPECT_EQ(Err_Mess_Symm, miss + "P m -3 m or P 6/m m m");
  EXPECT_EQ(searchop(op_of("-x,-y,z").Rot, 29, 36), 0);
  EXPECT_EQ(Err_Mess_Symm, miss + "P m -3 m or P 6/m m m");
  // A shear has determinant 1 like a proper rotation but equals no reference or its negative, so
  // it must be refused by the comparison itself.
  mat3i two = mat3i::identity();
  two(1, 2) = 2;
  EXPECT_EQ(searchop(two, 1, 36), 0);
  EXPECT_EQ(Err_Mess_Symm, miss + "P m -3 m or P 6/m m m");
  // Follows several failed searches on purpose: a search that succeeds must clear the flag they
  // left set.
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
  // Drops the parentheses and the blanks, then splits at the commas. The location must have three
  // components, as comp has three slots: "(-x, 0, x)" becomes "-x", "0" and "x".
  const std::string inner = pack_string(loc.substr(1, loc.size() - 2));
  std::vector<std::string> comp(3);
  int k = 0;
  for (char c : inner) {
    if (c == ',') ++k;
    else comp[static_cast<std::size_t>(k)] += c;
  }
  // Takes one free parameter at a time and collects its coefficient in each component. In "( x, y,
  // 0)" x gives (1,0,0), y gives (0,1,0), and z occurs nowhere, so it adds no direction.
  for (char param : {'x', 'y', 'z'}) {
    vec3i d;
    bool used = false;
    for (int i = 0; i < 3; ++i) {
      const std::string& s = comp[static_cast<std::size_t>(i)];
      const auto at = s.find(param);
      if (at == std::string::npos) continue;
      used = true;
      int coef = 1;
      // What stands before the letter is the coefficient: nothing means 1, "-" means -1 and "2"
      // means 2. The sign is taken off first because a bare "-" leaves nothing for stoi to read,
      // which would throw. Components hold at most one parameter and no constants.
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

// "(-Mx+My,-Mx   ,-Mz)" as the operator text "-x+y,-x,-z".
std::string moment_as_xyz(std::string_view mag) {
  std::string t = pack_string(mag.substr(1, mag.size() - 2));
  // Deletes one M per pass and ends when find reports none left. The blanks that pad the
  // components are already gone, so the result can be given straight to op_of.
  for (std::size_t at; (at = t.find('M')) != std::string::npos;) t.erase(at, 1);
  return t;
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
  // Compares one label with the reference entry of the same matrix: first the kind and order, then
  // the directions fixed, then the sense. The fatal assertions leave this lambda alone, so the
  // loops below go on to the next rotation.
  auto check = [&](const mat3i& r, std::string_view label, const std::string& what) {
    const info* in = nullptr;
    // There is no early exit, so the last equal matrix counts. Rotations shared by the cubic and
    // hexagonal lists occur twice in the fixture. The pointer stays valid because ref is not
    // changed after it has been filled.
    for (const auto& [m, i] : ref)
      if (m == r) in = &i;
    ASSERT_NE(in, nullptr) << what;
    // The first three columns hold the symbol, right-justified, and the location starts at the
    // fifth. "-6+ ( 0, 0, z)" splits into "-6+" and "( 0, 0, z)", and the symbol then into order
    // -6 and sense +1.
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
    // The identity and the inversion have neither axis nor plane. Their labels must end after the
    // symbol, and returning here keeps the code below from cutting a location out of a
    // three-character text.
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
      // Turning an axis round also reverses the sense of the rotation about it. If label and
      // reference state the same sense, the product is 1 and the directions must be equal; if the
      // senses differ, it is -1 and the label must point the opposite way.
      const bool same = d == in->ev * (sense * in->sense);
      EXPECT_TRUE(same) << what << " " << label << " sense " << in->sense;
    }
  };
  for (int k = 1; k <= 48; ++k) {
    // Labels 25 to 48 are the negatives of rotations 1 to 24. For k = 25 the matrix is minus
    // reference 1, the search returns -1, and elem_index_cub must turn that back into 25.
    const int m = k <= 24 ? k : k - 24;
    const mat3i r = k <= 24 ? Ref_Rotations(m) : mat3i(-Ref_Rotations(m));
    EXPECT_EQ(elem_index_cub(searchop(r, 1, 24)), k);
    check(r, Elem_Labels_Cub(k), "cubic " + std::to_string(k));
    // The magnetic text writes the same rotation on the moment components.
    EXPECT_EQ(op_of(moment_as_xyz(Mag_Rot_Texts(k))).Rot, r) << Mag_Rot_Texts(k);
  }
  for (int k = 1; k <= 24; ++k) {
    // The same layout with twelve rotations starting at reference 25: k = 13 gives m = 25 with the
    // sign reversed, the search returns -25, and elem_index_hex must give 13. The magnetic text
    // for it is entry 48 + 13 = 61.
    const int m = 24 + (k <= 12 ? k : k - 12);
    const mat3i r = k <= 12 ? Ref_Rotations(m) : mat3i(-Ref_Rotations(m));
    EXPECT_EQ(elem_index_hex(searchop(r, 25, 36)), k);
    check(r, Elem_Labels_Hex(k), "hexagonal " + std::to_string(k));
    EXPECT_EQ(op_of(moment_as_xyz(Mag_Rot_Texts(48 + k))).Rot, r) << Mag_Rot_Texts(48 + k);
  }
}


// ---------------------------------------------------------------- operator texts

struct ReadCase {
  const char* text;
  int start;
  mat3i rot;
  vec3f tr;
};

TEST(OperatorTexts, ReadsTheGrammar) {
  const mat3i id = mat3i::identity();
  const mat3i m2y = rows({-1, 0, 0, 0, 1, 0, 0, 0, -1});
  const ReadCase cases[] = {
      {"x,y,z", 1, id, {}},
      {"X,Y,Z", 1, id, {}},
      {"-x+1/2,y,z", 1, rows({-1, 0, 0, 0, 1, 0, 0, 0, 1}), {0.5f, 0, 0}},
      {"1/2-x,y,z", 1, rows({-1, 0, 0, 0, 1, 0, 0, 0, 1}), {0.5f, 0, 0}},
      {"0.5-x,y,z", 1, rows({-1, 0, 0, 0, 1, 0, 0, 0, 1}), {0.5f, 0, 0}},
      {"-x+y+.5,y,z", 1, rows({-1, 1, 0, 0, 1, 0, 0, 0, 1}), {0.5f, 0, 0}},
      {"SYMM -x,y+1/2,-z", 6, m2y, {0, 0.5f, 0}},
      {"x,y,-z+3/4", 1, rows({1, 0, 0, 0, 1, 0, 0, 0, -1}), {0, 0, 0.75f}},
      {"x-1/3,y,z", 1, id, {-1.0f / 3.0f, 0, 0}},
      {"-y,x-y,z+1/3", 1, rows({0, -1, 0, 1, -1, 0, 0, 0, 1}), {0, 0, 1.0f / 3.0f}},
      {"x+1,y,z", 1, id, {1, 0, 0}},
      {"2 x,y,z", 1, id, {2, 0, 0}},
      {"x,y,z,t", 1, id, {}},
      {"x,y,z*junk", 1, id, {}},
      {" x , y , z ", 1, id, {}},
      // Denominators of more than one digit are one number.
      {"x+1/12,y-5/24,z+11/12", 1, id, {1.0f / 12.0f, -5.0f / 24.0f, 11.0f / 12.0f}},
      // A digit coefficient after a constant does not take the constant's sign.
      {"1/2-2x+y,x,z", 1, rows({-2, 1, 0, 1, 0, 0, 0, 0, 1}), {0.5f, 0, 0}},
      // Several constants in one component add up.
      {"x+1/2+1/4,y,z", 1, id, {0.75f, 0, 0}},
  };
  for (const auto& c : cases) {
    mat3i r;
    // Preset to a value no case expects, so a component the reader fails to write, such as the
    // zero translation of "x,y,z", is noticed.
    vec3f t{9, 9, 9};
    read_xsym(c.text, c.start, r, &t);
    EXPECT_FALSE(Err_Symm) << c.text << ": " << Err_Mess_Symm;
    EXPECT_EQ(r, c.rot) << c.text;
    EXPECT_EQ(t, c.tr) << c.text;
  }
  // Without a translation only the rotation is read.
  mat3i r;
  // The translation argument is an optional pointer. Leaving it out must still accept a text with
  // a constant, whose 1/3 is then dropped.
  read_xsym("-y,x-y,z+1/3", 1, r);
  EXPECT_EQ(r, rows({0, -1, 0, 1, -1, 0, 0, 0, 1}));
}

TEST(OperatorTexts, ReadErrors) {
  // The wording separates two kinds of bad rotation. A determinant of 0, as in "x,x,z", gets the
  // short message, while a determinant other than 0, 1 or -1 is reported with its value:
  // "x+y,x-y,z" gives -1 - 1 = -2. The full texts are compared, so rewording a message in the
  // library breaks this table.
  const std::pair<const char*, std::string> cases[] = {
      {"x,y", " Blank operator field"},
      {"x,,z", " Blank operator field"},
      {"", " Blank operator field"},
      {"x,x,z", " The above operator is wrong: x,x,z"},
      {"x,y,q", " Invalid character... q in Sym. Op."},
      {"x,y,z+1/", " Invalid character... / in Sym. Op."},
      {"x/2,y,z", " Invalid character... / in Sym. Op."},
      {"x,y,z+1/2/3", " Invalid character... / in Sym. Op."},
      {"x,y+0.2.5,z", " Invalid character... . in Sym. Op."},
      {"x,y,z+1/0", " Zero denominator in Sym. Op."},
      // Rotations of determinant other than +1 or -1 are no symmetry.
      {"3x,y,z", " The rotation of the operator has determinant 3, not +1 or -1: 3x,y,z"},
      {"2x,y,z", " The rotation of the operator has determinant 2, not +1 or -1: 2x,y,z"},
      {"x+y,x-y,z", " The rotation of the operator has determinant -2, not +1 or -1: x+y,x-y,z"},
      // A translation too large for single precision.
      {"x,y+44444444444444444444444444444444444444444444444444,z",
       " Translation out of range in the operator: x,y+44444444444444444444444444444444444444444444444444,z"},
      // Fifteen digits: a float, but one that has lost its twelfths.
      {"-y,x444444444444444,-z", " Translation out of range in the operator: -y,x444444444444444,-z"},
      {"x,y,z-1000.5", " Translation out of range in the operator: x,y,z-1000.5"},
  };
  for (const auto& [text, mess] : cases) {
    mat3i r;
    vec3f t;
    read_xsym(text, 1, r, &t);
    EXPECT_TRUE(Err_Symm) << text;
    EXPECT_EQ(Err_Mess_Symm, mess) << text;
  }
  mat3i r;
  read_xsym("x,y,z", 7, r);  // start beyond the text
  EXPECT_EQ(Err_Mess_Symm, " Blank operator field");
  // A good read after a failed one must clear the error, as callers test Err_Symm right after each
  // read.
  read_xsym("x,y,z", 1, r);
  EXPECT_FALSE(Err_Symm);
}

TEST(OperatorTexts, MagneticOperators) {
  // The fourth field is a number that goes with the rotation. Left out, it gives 0 and an error;
  // given as letters, it gives 0 without one.
  struct Case { const char* text; mat3i rot; float value; const char* mess; };
  const mat3i id = mat3i::identity();
  const Case cases[] = {
      {"MSYM  u,v,w,0.0", id, 0.0f, ""},
      {"-u,v,-w,1", rows({-1, 0, 0, 0, 1, 0, 0, 0, -1}), 1.0f, ""},
      {"U,V,W,-1", id, -1.0f, ""},
      {"dsym  -v,u,w,  2.5", rows({0, -1, 0, 1, 0, 0, 0, 0, 1}), 2.5f, ""},
      {"   u,v,w,-1", id, -1.0f, ""},
      {"u,v,w,abc", id, 0.0f, ""},
      {"u,v,w", id, 0.0f, " Blank operator field u,v,w"},
      {"mx,my,mz,1", mat3i{}, 1.0f, " Invalid character... m in Sym. Op."},
      {"u,u,w,1", rows({1, 0, 0, 1, 0, 0, 0, 0, 1}), 1.0f, " The above operator is wrong u,u,w,1"},
      {"u+v,u-v,w,1", rows({1, 1, 0, 1, -1, 0, 0, 0, 1}), 1.0f,
       " The rotation of the operator has determinant -2, not +1 or -1: u+v,u-v,w,1"},
  };
  for (const auto& c : cases) {
    mat3i r;
    float v = 7.0f;
    read_msymm(c.text, r, v);
    EXPECT_EQ(Err_Mess_Symm, c.mess) << c.text;
    EXPECT_EQ(Err_Symm, *c.mess != '\0') << c.text;
    // The rotation is compared when there is no error or when the message begins " The", since
    // those errors are raised on a matrix already read. After a blank field or an invalid
    // character its contents are not part of the contract tested here. For an empty message the
    // first test settles it and the second character is not looked at.
    if (*c.mess == '\0' || c.mess[1] == 'T') {
      EXPECT_EQ(r, c.rot) << c.text;
    }
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(OperatorTexts, IntegerWriterAndRoundTrips) {
  // Pins the limits of the integer writer's constants: 0.0001 is small enough to be left out, 0.3
  // still finds a fraction outside the 24ths, and 0.0123 finds none and shows the star marker
  // instead of a rounded value.
  const std::pair<vec3f, const char*> translations[] = {
      {{0.5f, 0.5f, 0.5f}, "x+1/2,y+1/2,z+1/2"},
      {{1, 0, 0}, "x+1,y,z"},
      {{0.0001f, 0, 0}, "x,y,z"},
      {{-0.25f, 1.0f / 12.0f, 5.0f / 24.0f}, "x-1/4,y+1/12,z+5/24"},
      {{0.0123f, 0, 0}, "x***/**,y,z"},
      {{0.3f, 0, 0}, "x+3/10,y,z"},
  };
  for (const auto& [t, want] : translations) EXPECT_EQ(xyz_of(mat3i::identity(), t), want);
  EXPECT_EQ(xyz_of(rows({-1, 0, 0, 0, 1, 0, 0, 0, -1}), {0, 0.5f, 0}), "-x,y+1/2,-z");
  EXPECT_EQ(xyz_of(rows({1, 0, 2, 0, -2, 0, 0, 0, 3})), "x+2z,-2y,3z");
  // A row whose first term is not in the first column, or that is a
  // translation alone, starts without a plus sign.
  struct row_case { mat3i r; vec3f t; const char* want; };
  const row_case rows_cases[] = {
      {rows({0, 1, 0, 0, 0, 0, 1, 0, 0}), {0, 0.5f, 0}, "y,1/2,x"},
      {rows({0, 0, -2, 0, 3, 0, -1, 0, 1}), {0, 0, -0.5f}, "-2z,3y,-x+z-1/2"},
      {rows({1, 0, 0, 0, 0, 0, 0, 0, 1}), {0, 1, 0}, "x,1,z"},
      // The widest row: coefficients too wide for their one or two columns
      // and a constant beyond two digits show stars; a constant that is not
      // finite is left out.
      {rows({12, -10, -9, 0, 0, 0, -1, 1, 2}), {-23.0f / 24.0f, std::nanf(""), 150.0f}, "*x**y-9z-23/24,,-x+y+2z+**"},
  };
  for (const auto& [r, t, want] : rows_cases) EXPECT_EQ(xyz_of(r, t), want) << want;
  // Every text the writer produces reads back to the same operator, and reads
  // of these texts write back to their normal form.
  const std::pair<const char*, const char*> texts[] = {
      {"-y,x-y,z+1/3", "-y,x-y,z+1/3"},   {"x+1,y,z", "x+1,y,z"},
      {"1/2-x,y,z", "-x+1/2,y,z"},        {"y-x,-x,z+2/3", "-x+y,-x,z+2/3"},
      {"-z+3/4,-y+1/4,x+1/12", "-z+3/4,-y+1/4,x+1/12"},
      {"x-y,x,z+5/6", "x-y,x,z+5/6"},     {"-x+7/24,-y-1/8,-z+23/24", "-x+7/24,-y-1/8,-z+23/24"},
  };
  for (const auto& [in, norm] : texts) {
    const seitz_op_type a = op_of(in);
    // The writer's normal form puts x, y and z in that order and the constant last, so "1/2-x"
    // comes out as "-x+1/2" and "y-x" as "-x+y". The operator read from it must equal the first
    // one, even though the texts differ.
    const std::string out = xyz_of(a.Rot, a.Tr);
    EXPECT_EQ(out, norm) << in;
    const seitz_op_type b = op_of(out);
    EXPECT_EQ(b, a) << in;
  }
}

TEST(OperatorTexts, RealWriter) {
  // The list m refers to its nine values without owning them. They live as long as the cases
  // array, so a Case must not be copied out to outlive it. The expected texts put a numerator
  // before the letter and a denominator after it: 2/3 of x is "2x/3".
  struct Case { std::initializer_list<float> m; vec3f t; const char* want; };
  const Case cases[] = {
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {}, "x,y,z"},
      {{0.5f, 0.5f, 0, -0.5f, 0.5f, 0, 0, 0, 1}, {}, "x/2+y/2,-x/2+y/2,z"},
      {{1, 0, 0, 0, 0, 0, 0, 0, 1}, {}, "x,0,z"},
      {{1, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0.5f, 0}, "x,1/2,z"},
      {{-1, 1, 0, 0, -1, 0, 0, 0, 1}, {0.5f, -0.25f, 1}, "-x+y+1/2,-y-1/4,z+1"},
      {{2.0f / 3.0f, -1.5f, 0, 2, 0, 0, 0, 0, -1}, {}, "2x/3-3y/2,2x,-z"},
      {{0.123f, 0, 0, 0, 1, 0, 0, 0, 1}, {}, "**x/*,y,z"},
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1.0f / 12.0f, 0, 0}, "x+1/12,y,z"},
      // Coefficients within 0.0002 of a unit are written by their sign alone.
      {{0.99995f, -1.00005f, 0, 0, -0.9999f, 1.0001f, 0, 0, 1}, {}, "x-y,-y+z,z"},
      // A constant within 0.0002 of zero is left out of a row with a
      // coefficient; a row without one writes its constant whatever it is,
      // and a constant that is not finite (or no fraction of 24ths) shows
      // the marker.
      {{1, 0, 0, 0, 0, 0, 0, 0, -1}, {std::nanf(""), 0.0001f, -0.0001f}, "x***/**,***/**,-z"},
      {{0, 0, 0, 0, -1, 0, 0, 0, 0}, {0.0001f, -0.5f, 0}, "***/**,-y-1/2,0"},
      {{-1, 0, 0, 0, 0, 2, 0, 0, 0}, {-1.0f / 3.0f, 0, std::numeric_limits<float>::infinity()}, "-x-1/3,2z,***/**"},
  };
  for (const auto& c : cases) {
    std::string s;
    get_symsymbr(mat3f::from_rows(c.m), c.t, s);
    EXPECT_EQ(s, c.want);
  }
}

TEST(OperatorTexts, SymmetryCodes) {
  struct Case { int n; vec3f t; const char* code; };
  // Each digit after the point is 5 plus the cell translation on that axis: (1,0,0) gives 655 and
  // (-1,0,1) gives 456. The digits are left out for no translation, and operator 1 without one has
  // an empty code. A digit above 9 shows a star, as 5 + 6 = 11 does, and 0.4 counts as 0.
  const Case cases[] = {
      {1, {}, ""},           {1, {1, 0, 0}, "_1.655"}, {12, {}, "_12"},
      {0, {1, 0, 0}, ""},    {2, {-1, 0, 1}, "_2.456"}, {7, {}, "_7"},
      {999, {-5, 4, 0.4f}, "_999.095"}, {3, {6, 0, 0}, "_3.*55"},
  };
  for (const auto& c : cases) {
    std::string code = "old";
    write_symtrans_code(c.n, c.t, code);
    EXPECT_EQ(code, c.code) << c.n;
  }
  // The reader inverts the writer over the translations -5..4.
  for (int n : {1, 2, 47, 192, 999})
    for (int a = -5; a <= 4; ++a)
      for (int b : {-5, 0, 4})
        for (int c : {-3, 0, 2}) {
          const vec3f t{float(a), float(b), float(c)};
          std::string code;
          write_symtrans_code(n, t, code);
          // The presets lie outside what the loops produce, so an output the reader leaves alone
          // fails the comparison. The loops stop at -5 and 4 because those give the digits 0 and
          // 9, the last that fit in one column.
          int m = -1;
          vec3f back{9, 9, 9};
          read_symtrans_code(code, m, back);
          EXPECT_EQ(m, n) << code;
          EXPECT_EQ(back, t) << code;
        }
  int n = -1;
  vec3f t{9, 9, 9};
  // A blank text is the code of operator 1 without translation, the empty text the writer gives
  // for it. A code that cannot be read returns number 0 instead, and one bad digit is enough to
  // bring the whole translation back to zero.
  read_symtrans_code("   ", n, t);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(t, vec3f{});
  read_symtrans_code("_x1.555", n, t);
  EXPECT_EQ(n, 0);
  read_symtrans_code("_4.5a5", n, t);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(t, vec3f{});
}

TEST(OperatorTexts, ProductOfTexts) {
  // The halves add up to 1, which the default reduces into the cell as 0; passing false keeps the
  // whole translation.
  EXPECT_EQ(sym_prod_st("x+1/2,y,z", "x+1/2,y,z"), "x,y,z");
  EXPECT_EQ(sym_prod_st("x+1/2,y,z", "x+1/2,y,z", false), "x+1,y,z");
  EXPECT_EQ(sym_prod_st("-y,x-y,z+1/3", "-y,x-y,z+1/3"), "-x+y,-x,z+2/3");
  EXPECT_FALSE(Err_Symm);
  sym_prod_st("x,y,q", "x,y,z");
  EXPECT_TRUE(Err_Symm);
  EXPECT_EQ(Err_Mess_Symm, " Invalid character... q in Sym. Op.");
}

// Every operator of the 530 tabulated settings of cctbx: read to the same
// matrix and translation, signed order as cctbx, and both writers give texts
// that read back to it.
TEST(OperatorTexts, AllTabulatedOperators) {
  const auto lines = fixture_lines("symmetry_operators.txt");
  ASSERT_GT(lines.size(), 1000u);
  for (const auto& l : lines) {
    std::istringstream in(l);
    std::string xyz;
    mat3i r;
    int t[3], den, order;
    in >> xyz;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) in >> r(i, j);
    in >> t[0] >> t[1] >> t[2] >> den >> order;
    // A line holds the text, nine rotation entries row by row, three numerators, their common
    // denominator and the signed order. The quotients are formed in single precision so that they
    // can be compared directly with those read from the text.
    const vec3f tr{float(t[0]) / float(den), float(t[1]) / float(den), float(t[2]) / float(den)};
    const seitz_op_type op = op_of(xyz);
    EXPECT_EQ(op.Rot, r) << xyz;
    EXPECT_EQ(op.Tr, tr) << xyz;
    EXPECT_EQ(axes_rotation(op.Rot), order) << xyz;
    const std::string wi = xyz_of(op.Rot, op.Tr);
    EXPECT_EQ(op_of(wi), op) << xyz << " -> " << wi;
    std::string wr;
    get_symsymbr(fmat_cast<float>(op.Rot), op.Tr, wr);
    EXPECT_EQ(op_of(wr), op) << xyz << " -> " << wr;
  }
}

// ---------------------------------------------------------------- lattices

TEST(LatticeSymbols, LettersAndTheirTranslations) {
  const float h = 0.5f, t1 = 0.33333334f, t2 = 0.6666667f;
  struct Case { const char* symb; const char* type; int inlat; std::vector<vec3f> tr; };
  // The lattice letter is the first one after blanks and a minus sign, in either case, and the
  // rest of the symbol is ignored. tr lists the centring vectors without the zero translation,
  // which latsym stores as well.
  const Case cases[] = {
      {"-P 1", "P", 1, {}},
      {"P 21/c", "P", 1, {}},
      {"  a b a 2", "A", 2, {{0, h, h}}},
      {"B", "B", 3, {{h, 0, h}}},
      {"c 2/c", "C", 4, {{h, h, 0}}},
      {"-I 4", "I", 5, {{h, h, h}}},
      {"R -3", "R", 6, {{t2, t1, t1}, {t1, t2, t2}}},
      {"F m -3 m", "F", 7, {{h, h, 0}, {h, 0, h}, {0, h, h}}},
      {"f d d 2", "F", 7, {{h, h, 0}, {h, 0, h}, {0, h, h}}},
  };
  for (const auto& c : cases) {
    latsym("Q");  // a failing call first: each call starts afresh
    latsym(c.symb);
    EXPECT_FALSE(Err_Symm) << c.symb;
    EXPECT_EQ(Lat_type, c.type) << c.symb;
    EXPECT_EQ(Inlat, c.inlat) << c.symb;
    // Column 1 is the zero translation, hence the added 1, and centring vector k sits in column k
    // while it has index k - 2 in the table. The check is fatal because the loop below indexes tr
    // by Nlat.
    ASSERT_EQ(Nlat, int(c.tr.size()) + 1) << c.symb;
    EXPECT_EQ(Ltr.col(1), vec3f{});
    for (int k = 2; k <= Nlat; ++k) EXPECT_EQ(Ltr.col(k), c.tr[std::size_t(k - 2)]) << c.symb << " " << k;
  }
  // A P after an F leaves the old columns, which nobody reads.
  latsym("F");
  latsym("P");
  EXPECT_EQ(Nlat, 1);
  EXPECT_EQ(Ltr.col(4), (vec3f{0, h, h}));
}

TEST(LatticeSymbols, CentringVectorsOfZAndErrors) {
  // Centring vectors come as a flat run of three numbers each, so these six values are two
  // vectors. With the zero translation in front, Nlat becomes 3.
  const float v[] = {0.5f, 0.5f, 0, 0, 0, 0.5f};
  latsym("Z", 2, std::span<const float>(v));
  EXPECT_FALSE(Err_Symm);
  EXPECT_EQ(Lat_type, "Z");
  EXPECT_EQ(Inlat, 8);
  EXPECT_EQ(Nlat, 3);
  EXPECT_EQ(Ltr.col(2), (vec3f{0.5f, 0.5f, 0}));
  EXPECT_EQ(Ltr.col(3), (vec3f{0, 0, 0.5f}));
  latsym("Z", 0, std::span<const float>());
  EXPECT_FALSE(Err_Symm);
  EXPECT_EQ(Nlat, 1);

  latsym("P");
  // The percent sign is a placeholder that count_mess replaces in a copy with the count passed.
  // The three counts refused below break different parts of the rule: -1 is negative, 3 exceeds
  // the two vectors in v, and 15 is above 11 although 15 vectors are supplied.
  const std::string bad_count =
      "Unconventional Lattice Symbol Z: the count of centring vectors (%) must be 0 to 11 and not above the vectors given";
  auto count_mess = [&](int n) {
    std::string m = bad_count;
    return m.replace(m.find('%'), 1, std::to_string(n));
  };
  std::vector<float> many(3 * 15, 0.25f);
  struct Case { const char* symb; std::optional<int> n; std::optional<std::span<const float>> vec; std::string type, mess; };
  const Case cases[] = {
      {"Z", std::nullopt, std::nullopt, "Z", "Unconventional Lattice Symbol Z needs centring vectors"},
      {"z", 2, std::nullopt, "z", "Unconventional Lattice Symbol Z needs centring vectors"},
      {"Z", std::nullopt, std::span<const float>(v), "Z", "Unconventional Lattice Symbol Z needs centring vectors"},
      {"Z", -1, std::span<const float>(v), "Z", count_mess(-1)},
      {"Z", 3, std::span<const float>(v), "Z", count_mess(3)},
      {"Z", 15, std::span<const float>(many), "Z", count_mess(15)},
      {"Q", std::nullopt, std::nullopt, "Q", "Wrong Lattice Symbol Q"},
      {" - ", std::nullopt, std::nullopt, "", "Wrong Lattice Symbol"},
  };
  for (const auto& c : cases) {
    // A value latsym does not produce here, used to show that a refused symbol leaves Inlat alone.
    // Lat_type does change, to the letter as it was typed, so after an error the two need not
    // describe the same lattice.
    Inlat = 77;
    latsym(c.symb, c.n, c.vec);
    EXPECT_TRUE(Err_Symm) << c.symb;
    EXPECT_EQ(Err_Mess_Symm, c.mess) << c.symb;
    EXPECT_EQ(Lat_type, c.type) << c.symb;
    EXPECT_EQ(Nlat, 1) << c.symb;
    EXPECT_EQ(Inlat, 77) << c.symb;
  }
  latsym("P");
}

TEST(LatticeSymbols, ConventionalLetterOfCentringVectors) {
  const float t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
  const std::pair<std::vector<float>, const char*> cases[] = {
      {{}, "P"},
      {{0.5f, 0.5f, 0}, "C"},
      {{0, 0.5f, 0.5f}, "A"},
      {{0.5f, 0, 0.5f}, "B"},
      {{0.5f, 0.5f, 0, 0, 0.5f, 0.5f}, "F"},
      {{t2, t1, t1, t1, t2, t2}, "R"},
      {{t2, t1, t1, 0.5f, 0.5f, 0.5f}, "R"},
      {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0}, "I"},
      {{0.49f, 0.51f, 0}, "C"},
      {{0.5f, -0.5f, 0}, "P"},
      {{1, 0.5f, 0.5f}, "P"},
  };
  for (const auto& [v, want] : cases) {
    std::string lat = "?";
    max_conv_lattice_type(int(v.size() / 3), v, lat);
    EXPECT_EQ(lat, want);
  }
  std::string lat;
  const float c[] = {0.5f, 0.5f, 0};
  max_conv_lattice_type(5, c, lat);  // a count beyond the vectors given reads only those
  EXPECT_EQ(lat, "C");
}


// ---------------------------------------------------------------- operators

TEST(SymmetryOperators, AxisOrders) {
  // The order carries the sign of the determinant, so a mirror is -2 and the inversion -1. The
  // trace gives the size: "x-y,x,z" has trace 1 + 0 + 1 = 2 and determinant 1, a sixfold axis.
  const std::pair<const char*, int> cases[] = {
      {"x,y,z", 1}, {"-x,-y,-z", -1}, {"x,y,-z", -2}, {"-y,x,z", 4}, {"z,x,y", 3}, {"x-y,x,z", 6},
      {"-x,-y,z", 2}, {"-z,-x,-y", -3}, {"y,-x,-z", -4}, {"-x+y,-x,-z", -6},
  };
  for (const auto& [t, order] : cases) EXPECT_EQ(axes_rotation(op_of(t).Rot), order) << t;
  EXPECT_EQ(axes_rotation(rows({2, 0, 0, 0, 1, 0, 0, 0, 1})), 0);
  EXPECT_EQ(axes_rotation(rows({1, 1, 0, 0, 1, 0, 0, 0, 1})), 1);  // trace and determinant alone decide
}

TEST(SymmetryOperators, ComparisonAndLatticeTranslations) {
  const seitz_op_type id = op_of("x,y,z");
  auto shifted = [&](float dz) {
    seitz_op_type o = id;
    o.Tr(3) = dz;
    return o;
  };
  // The tolerance on a translation lies between 0.00015 and 0.0003. equal_symop does not take off
  // whole cells, so a shift of 1 makes a different operator; equiv_symop accepts it because it
  // asks whether the difference is a translation of the given lattice. A NaN counts as equal, so a
  // comparison does not reveal one.
  EXPECT_TRUE(equal_symop(shifted(0.00015f), id));
  EXPECT_FALSE(equal_symop(shifted(0.0003f), id));
  EXPECT_FALSE(equal_symop(shifted(1.0f), id));
  EXPECT_TRUE(equiv_symop(shifted(1.0f), id, "P"));
  EXPECT_TRUE(equal_symop(shifted(std::nanf("")), id));
  EXPECT_FALSE(equal_symop(op_of("-x,y,z"), id));
  EXPECT_TRUE(equiv_symop(op_of("x+1/2,y+1/2,z"), id, "C"));
  EXPECT_FALSE(equiv_symop(op_of("x+1/2,y+1/2,z"), id, "P"));
  EXPECT_FALSE(equiv_symop(op_of("-x+1,y,z"), id, "P"));

  const seitz_op_type list[] = {id, op_of("-x,-y,z"), op_of("x+1/2,y,z")};
  // The count limits how much of the list is searched: the second entry is found with 3 but not
  // with 1. Whole-cell shifts are not reduced, so "x+1,y,z" is new beside the identity, and
  // translations must be brought into the cell first if such copies are to be dropped.
  EXPECT_FALSE(is_new_op(op_of("-x,-y,z"), 3, list));
  EXPECT_TRUE(is_new_op(op_of("-x,-y,z"), 1, list));
  EXPECT_TRUE(is_new_op(id, 0, list));
  EXPECT_TRUE(is_new_op(op_of("x+1,y,z"), 3, list));
  EXPECT_TRUE(is_new_op(op_of("x,y,-z"), 99, list));  // a count beyond the list reads only the list

  struct Case { vec3f v; const char* lat; bool want; };
  // A vector belongs to the lattice if it is whole or becomes whole after taking off a centring
  // vector: (1.5,0.5,2) less (0.5,0.5,0) is (1,0,2). For R the vector must match as a set, so
  // (1/3,2/3,1/3) fails. Unknown letters and an empty one accept whole translations alone.
  const Case cases[] = {
      {{0.5f, 0.5f, 0}, "C", true},  {{0.5f, 0.5f, 0}, "c", true},   {{0.5f, 0.5f, 0}, "A", false},
      {{1.5f, 0.5f, 2}, "C", true},  {{0.5f, 0.5f, 0.5f}, "F", false}, {{0.5f, 0.5f, 0.5f}, "I", true},
      {{2.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}, "R", true}, {{1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f}, "r", true},
      {{1.0f / 3.0f, 2.0f / 3.0f, 1.0f / 3.0f}, "R", false}, {{0, 0, 3}, "Q", true}, {{0, 0, 3}, "", true},
      {{0.5f, 0, 0}, "z", false},    {{0, -0.5f, 1.5f}, "F", true},    {{0.5f, 0, 0.5f}, "P", false},
      {{0.5f, 0, -0.5f}, "b", true}, {{-1, 0.5f, 0.5f}, "A", true},
  };
  for (const auto& c : cases) EXPECT_EQ(lattice_trans(c.v, c.lat), c.want) << c.lat << " " << c.v(1) << c.v(2) << c.v(3);
  // Z reads the translations of the current lattice.
  const float zv[] = {0.5f, 0, 0, 0, 0.25f, 0.25f};
  latsym("Z", 2, std::span<const float>(zv));
  EXPECT_TRUE(lattice_trans({0.5f, 0, 0}, "Z"));
  EXPECT_TRUE(lattice_trans({0, 1.25f, 0.25f}, "Z"));
  // This is the sum of the two stored vectors. It is refused because the stored translations are
  // tried one at a time, so a Z list has to hold its sums itself. Unlike the other letters, a
  // lower-case z does not stand for the capital.
  EXPECT_FALSE(lattice_trans({0.5f, 0.25f, 0.25f}, "Z"));
  EXPECT_FALSE(lattice_trans({0.5f, 0, 0}, "z"));
  // The answer for "Z" follows the most recent latsym call, so the same vector that belonged a
  // moment ago no longer does.
  latsym("P");
  EXPECT_FALSE(lattice_trans({0.5f, 0, 0}, "Z"));
}

// A whole-cell translation is told as math_gen::zbelongv tells it, at the
// tolerance, at the halves, beside the largest integers and beyond them, and
// for infinities and NaN, with the tolerance as given and changed.
TEST(SymmetryOperators, WholeCellTranslationsAsTheNumericsTellThem) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  std::vector<float> values{0.0f, -0.0f, 1.0f, -3.0f, 1.0E-5f, -1.0E-5f, 1.1E-5f, 0.5f, -0.5f, 2.5f, -2.5f,
                            8388607.5f, 16777216.0f, 2147483520.0f, 2147483648.0f, -2147483648.0f,
                            4294967296.0f, 1.0E30f, -1.0E30f, inf, -inf, nan};
  // Puts values at the tolerance, just past it, just under a half and at a half on both sides of
  // each base, with the neighbouring floats. At 123456 adjacent floats are 1/128 apart, so the
  // small offsets vanish and the base itself is tested.
  for (const float base : {0.0f, 1.0f, -7.0f, 0.5f, 123456.0f})
    for (const float d : {1.0E-5f, 1.1E-5f, 0.49999997f, 0.5f})
      for (const float x : {base + d, base - d})
        values.insert(values.end(), {x, std::nextafter(x, inf), std::nextafter(x, -inf)});
  for (const float eps : {math_gen::epsg_default, 0.01f}) {
    math_gen::set_epsg(eps);
    for (const float a : values) {
      // The value sits in the first component of one vector and the third of the other, so a
      // shortcut that judged by a single component would be caught.
      const vec3f v{a, 0.0f, 0.0f}, w{1.0f, 2.0f, a};
      EXPECT_EQ(lattice_trans(v, "P"), math_gen::zbelongv(v)) << a << " " << eps;
      EXPECT_EQ(lattice_trans(w, "P"), math_gen::zbelongv(w)) << a << " " << eps;
    }
  }
  // The tolerance is global to the numerics and would otherwise stay at 0.01 for the tests that
  // run after this one.
  math_gen::set_epsg_default();
}

TEST(SymmetryOperators, Products) {
  const seitz_op_type a = op_of("x+1/2,y,z");
  // sym_prod brings the sum 1/2 + 1/2 = 1 back into the cell unless told not to, while
  // product_symop keeps it. The fixture lines below hold both forms of each product for that
  // reason.
  EXPECT_EQ(sym_prod(a, a).Tr, vec3f{});
  EXPECT_EQ(sym_prod(a, a, false).Tr, (vec3f{1, 0, 0}));
  EXPECT_EQ(product_symop(a, a).Tr, (vec3f{1, 0, 0}));
  // The expected components are written as the same float sums instead of rounded decimals, since
  // the comparison is direct and 0.1f - 0.4f need not equal -0.3f.
  EXPECT_EQ(applyso(op_of("-y,x-y,z+1/3"), {0.1f, 0.4f, 0.9f}), (vec3f{-0.4f, 0.1f - 0.4f, 0.9f + 1.0f / 3.0f}));
  // Products of operators of every group against cctbx's a*b and its
  // translation taken into the cell.
  int n = 0;
  for (const auto& l : fixture_lines("symmetry_groups.txt")) {
    if (l.rfind("prod ", 0) != 0) continue;
    std::istringstream in(l.substr(5));
    std::string x1, x2, p, pr;
    in >> x1 >> x2 >> p >> pr;
    const seitz_op_type o1 = op_of(x1), o2 = op_of(x2);
    const seitz_op_type want = op_of(p), want_red = op_of(pr);
    EXPECT_TRUE(equal_symop(product_symop(o1, o2), want)) << l;
    EXPECT_TRUE(equal_symop(sym_prod(o1, o2, false), want)) << l;
    EXPECT_TRUE(equal_symop(sym_prod(o1, o2), want_red)) << l;
    ++n;
  }
  // Guards against a fixture without product lines, for which the loop would check nothing and
  // still pass.
  EXPECT_GT(n, 800);
}

// One group of the fixture: its full operator list and one point of each
// Wyckoff position with the multiplicity cctbx gives it.
struct RefGroup {
  // The record is filled in part: number, lattice, counts and operators. The rest keeps its
  // defaults, Centred among them, so functions that need those fields cannot be tested with it.
  // Entries of sites and letters with the same index describe the same position.
  group_symmetry_type g;
  std::vector<std::pair<vec3f, int>> sites;
  std::vector<std::string> letters;
};

std::vector<RefGroup> reference_groups() {
  std::vector<RefGroup> out;
  for (const auto& l : fixture_lines("symmetry_groups.txt")) {
    std::istringstream in(l);
    std::string tag;
    in >> tag;
    if (tag == "group") {
      RefGroup r;
      int num, order, nltr;
      std::string lat;
      in >> num >> order >> nltr >> lat;
      r.g.NumSpg = num;
      r.g.Multip = order;
      r.g.NumLat = nltr;
      r.g.SPG_lat = lat;
      // Counts up as the "op" lines arrive. Such a line, like a "site" line, belongs to the latest
      // "group" line, so a group has to come before them or out.back() would be called on an empty
      // list.
      r.g.NumOps = 0;
      out.push_back(std::move(r));
    } else if (tag == "op") {
      std::string xyz;
      in >> xyz;
      group_symmetry_type& g = out.back().g;
      ++g.NumOps;
      g.SymOp(g.NumOps) = op_of(xyz);
      g.SymopSymb(g.NumOps) = xyz;
    } else if (tag == "site") {
      std::string letter;
      int m;
      vec3f x;
      in >> letter >> m >> x(1) >> x(2) >> x(3);
      out.back().sites.push_back({x, m});
      out.back().letters.push_back(letter);
    }
  }
  return out;
}

TEST(SymmetryOperators, MultiplicityOfEveryWyckoffPosition) {
  const auto groups = reference_groups();
  ASSERT_EQ(groups.size(), 230u);
  int sites = 0;
  for (const auto& r : groups) {
    // The fixture lists each operator, so NumOps equals the full order here, whereas a record
    // built by the library may list part of them and derive the others from centre and centring.
    // The loop relies on the full list for its multiplicities.
    ASSERT_EQ(r.g.NumOps, r.g.Multip) << r.g.NumSpg;
    EXPECT_EQ(r.g.SymOp(1), op_of("x,y,z"));
    for (std::size_t k = 0; k < r.sites.size(); ++k) {
      const auto& [x, m] = r.sites[k];
      EXPECT_EQ(get_multip_pos(x, r.g), m) << r.g.NumSpg << " " << r.letters[k];
      // The occupancy factor is the multiplicity over the order of the group: 1/8 = 0.125 for the
      // origin of the group with eight operators checked below.
      EXPECT_EQ(get_occ_site(x, r.g), float(m) / float(r.g.Multip)) << r.g.NumSpg << " " << r.letters[k];
      // The same point moved by whole cell edges has the same multiplicity.
      EXPECT_EQ(get_multip_pos(x + vec3f{1, -2, 3}, r.g), m) << r.g.NumSpg << " " << r.letters[k];
      ++sites;
    }
  }
  EXPECT_GT(sites, 1700);
  // Pmmm: a general position, the origin.
  const group_symmetry_type& pmmm = groups[46].g;
  ASSERT_EQ(pmmm.NumSpg, 47);
  EXPECT_EQ(get_multip_pos({0.1f, 0.2f, 0.3f}, pmmm), 8);
  EXPECT_EQ(get_multip_pos({0, 0, 0}, pmmm), 1);
  EXPECT_EQ(get_occ_site({0, 0, 0}, pmmm), 0.125f);
  // A group without operators.
  const group_symmetry_type empty;
  // With no operators both answers are 0. The occupancy in particular must not come out as the NaN
  // of 0 / 0.
  EXPECT_EQ(get_multip_pos({0.1f, 0.2f, 0.3f}, empty), 0);
  EXPECT_EQ(get_occ_site({0.1f, 0.2f, 0.3f}, empty), 0.0f);
}

TEST(SymmetryOperators, EqualGroups) {
  const auto groups = reference_groups();
  const group_symmetry_type& p21c = groups[13].g;
  EXPECT_TRUE(spgr_equal(p21c, p21c));
  group_symmetry_type shuffled = p21c;
  // Swaps two texts and leaves the matrices where they were. The groups still count as equal, so
  // the order of the texts does not matter, and the changed text further down makes them differ
  // although the matrices are still the same.
  std::swap(shuffled.SymopSymb(2), shuffled.SymopSymb(4));
  EXPECT_TRUE(spgr_equal(p21c, shuffled));
  shuffled.SymopSymb(3) = "x,y,z+1/2";
  EXPECT_FALSE(spgr_equal(p21c, shuffled));
  EXPECT_FALSE(spgr_equal(p21c, groups[14].g));
  // Two unbuilt records are identical field by field and still not equal groups, so a default
  // record cannot pass for a match.
  EXPECT_FALSE(spgr_equal(group_symmetry_type{}, group_symmetry_type{}));
}

}  // namespace
