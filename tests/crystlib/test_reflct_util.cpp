// Reflections of module reflections_utilities: arithmetic of single
// reflections, the asymmetric unit, generation and lists, and the reflection
// conditions, against references from cctbx (tests/data/reflct_reference.txt,
// written by scripts/gen_reflct_reference.py) and golden listings.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <unistd.h>

#include "crystlib/fnum.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/units.h"

using namespace crystlib;
using namespace crystlib::reflections_utilities;
using crystlib::crystallographic_symmetry::Max_SymOps;

namespace {

// One group of the reference file with its cell and the cctbx results.
struct ref_group {
  std::string name;
  group_symmetry_type g;
  Cell_Type cell;
  float smax = 0.0f;
  int count = 0;
  int summult = 0;
  std::vector<std::pair<vec3i, int>> uniq;
  std::string absent;     // box -4..4
  std::vector<int> mult;  // box -3..3
};

const std::vector<ref_group>& groups() {
  static const std::vector<ref_group> all = [] {
    std::vector<ref_group> v;
    std::ifstream f(std::string(TEST_DATA_DIR) + "/reflct_reference.txt");
    EXPECT_TRUE(f.good());
    ref_group cur;
    float cellv[6] = {};
    int nop = 0, nltr = 1;
    for (std::string line; std::getline(f, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream is(line);
      std::string tag;
      is >> tag;
      group_symmetry_type& g = cur.g;
      if (tag == "group") {
        cur = ref_group{};
        cur.name = line.substr(6);
        nop = 0;
        nltr = 1;
      } else if (tag == "rec") {
        int hexa;
        is >> g.NumSpg >> g.Centred >> g.NumOps >> g.NumLat >> g.Multip >> hexa;
        g.Hexa = hexa != 0;
      } else if (tag == "txt") {
        std::string field;
        is >> field;
        std::string value = line.size() > 5 + field.size() ? line.substr(5 + field.size()) : "";
        if (field == "SPG_Symb") g.SPG_Symb = value;
        if (field == "CrystalSys") g.CrystalSys = value;
        if (field == "Laue") g.Laue = value;
        if (field == "Info") g.Info = value;
        if (field == "SPG_lat") g.SPG_lat = value;
        if (field == "SPG_latsy") g.SPG_latsy = value;
      } else if (tag == "centre") {
        is >> g.Centre_coord(1) >> g.Centre_coord(2) >> g.Centre_coord(3);
      } else if (tag == "ltr") {
        ++nltr;
        is >> g.Latt_trans(1, nltr) >> g.Latt_trans(2, nltr) >> g.Latt_trans(3, nltr);
      } else if (tag == "op") {
        seitz_op_type& op = g.SymOp(++nop);
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) is >> op.Rot(i, j);
        is >> op.Tr(1) >> op.Tr(2) >> op.Tr(3);
      } else if (tag == "cell") {
        for (float& c : cellv) is >> c;
        crystal_types::set_crystal_cell(vec3f{cellv[0], cellv[1], cellv[2]}, vec3f{cellv[3], cellv[4], cellv[5]},
                                        cur.cell);
      } else if (tag == "smax") {
        is >> cur.smax;
      } else if (tag == "count") {
        std::string t2;
        is >> cur.count >> t2 >> cur.summult;
      } else if (tag == "uniq") {
        vec3i h;
        int m;
        is >> h(1) >> h(2) >> h(3) >> m;
        cur.uniq.push_back({h, m});
      } else if (tag == "absent") {
        is >> cur.absent;
      } else if (tag == "mult") {
        for (int m; is >> m;) cur.mult.push_back(m);
      } else if (tag == "end") {
        v.push_back(cur);
      }
    }
    return v;
  }();
  return all;
}

const ref_group& group(std::string_view name) {
  for (const ref_group& r : groups())
    if (r.name == name) return r;
  ADD_FAILURE() << "no group " << name;
  return groups().front();
}

vec3i neg(const vec3i& h) { return vec3i{-h(1), -h(2), -h(3)}; }

// Canonical key of the set of reflections equivalent to h under the Laue
// group (all operators with both signs): the smallest member.
std::array<int, 3> laue_key(const vec3i& h, const group_symmetry_type& g) {
  std::array<int, 3> best{h(1), h(2), h(3)};
  for (int i = 1; i <= g.Multip; ++i) {
    const vec3i k = hr_i(h, g.SymOp(i));
    best = std::min(best, std::array<int, 3>{k(1), k(2), k(3)});
    best = std::min(best, std::array<int, 3>{-k(1), -k(2), -k(3)});
  }
  return best;
}

std::vector<hkl_ref_type> gen(const ref_group& r, bool friedel, float s1, float s2, int cap = 100000,
                              bool* full = nullptr, const group_symmetry_type* g = nullptr) {
  farray<hkl_ref_type, 1> out(cap);
  int n = -1;
  hkl_gen(r.cell, g ? *g : r.g, friedel, s1, s2, n, out, full);
  return std::vector<hkl_ref_type>(out.begin(), out.begin() + n);
}

std::vector<hkl_ref_type> uni(const ref_group& r, bool friedel, float s1, float s2, std::string_view code,
                              int cap = 100000, bool* full = nullptr) {
  farray<hkl_ref_type, 1> out(cap);
  int n = -1;
  hkl_uni_reflect(r.cell, r.g, friedel, s1, s2, code, n, out, full);
  return std::vector<hkl_ref_type>(out.begin(), out.begin() + n);
}

bool lex_less(const vec3i& a, const vec3i& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

// Output of a routine written to a unit, as lines.
template <class F>
std::vector<std::string> captured(F write) {
  // One file per test process: ctest runs the tests side by side.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("crystlib_reflct_" + std::to_string(::getpid()) + ".txt")).string();
  const int unit = 77;
  EXPECT_EQ(units::open_unit(unit, path, "replace"), 0);
  write(unit);
  units::close_unit(unit);
  std::ifstream f(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  std::filesystem::remove(path);
  return lines;
}

std::vector<std::string> golden(const std::string& name) {
  std::ifstream f(std::string(TEST_DATA_DIR) + "/" + name);
  EXPECT_TRUE(f.good()) << name;
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;
}

}  // namespace

// ---------------------------------------------------------------- reflection arithmetic

TEST(ReflectionArithmetic, EqualityAndProducts) {
  EXPECT_TRUE(hkl_equalr(vec3f{1.0f, 2.0f, 3.0f}, vec3f{1.00005f, 2.0f, 3.0f}));
  EXPECT_FALSE(hkl_equalr(vec3f{1.0f, 2.0f, 3.0f}, vec3f{1.0002f, 2.0f, 3.0f}));
  EXPECT_TRUE(hkl_equali(vec3i{1, -2, 3}, vec3i{1, -2, 3}));
  EXPECT_FALSE(hkl_equali(vec3i{1, -2, 3}, vec3i{1, 2, 3}));
  // h Rot as a row vector: with the three-fold -y,x-y,z the reflection
  // (1,0,0) goes to (0,-1,0) and (0,1,0) to (1,-1,0).
  seitz_op_type op;
  op.Rot = mat3i::from_rows({0, -1, 0, 1, -1, 0, 0, 0, 1});
  EXPECT_EQ(hr_i(vec3i{1, 0, 0}, op), (vec3i{0, -1, 0}));
  EXPECT_EQ(hr_i(vec3i{0, 1, 0}, op), (vec3i{1, -1, 0}));
  EXPECT_EQ(hr_r(vec3f{0.5f, 1.0f, 2.0f}, op), (vec3f{1.0f, -1.5f, 2.0f}));
  vec3i k;
  float ph;
  op.Rot = mat3i::from_rows({1, 0, 0, 0, 1, 0, 0, 0, 1});
  op.Tr = vec3f{0.5f, 0.0f, 0.0f};
  hkl_rpi(vec3i{1, 0, 0}, 30.0f, op, k, ph);
  EXPECT_FLOAT_EQ(ph, 210.0f);
  op.Tr = vec3f{0.5f, 0.0f, 0.0f};
  hkl_rpi(vec3i{21, 0, 0}, 0.0f, op, k, ph);  // h.Tr = 10.5
  EXPECT_FLOAT_EQ(ph, -180.0f);
  vec3f kr;
  hkl_rpr(vec3f{1.0f, 0.0f, 0.0f}, 30.0f, op, kr, ph);
  EXPECT_FLOAT_EQ(ph, 210.0f);
}

TEST(ReflectionArithmetic, AbsencesOfScrewAxisAndCentring) {
  const group_symmetry_type& p21 = group("P 1 21 1").g;
  for (const vec3i& h : {vec3i{0, 1, 0}, vec3i{0, 3, 0}, vec3i{0, -1, 0}}) EXPECT_TRUE(hkl_absenti(h, p21));
  for (const vec3i& h : {vec3i{0, 2, 0}, vec3i{1, 1, 0}, vec3i{0, 1, 1}, vec3i{0, 0, 0}})
    EXPECT_FALSE(hkl_absenti(h, p21));
  EXPECT_TRUE(hkl_absentr(vec3f{0.0f, 1.00002f, 0.0f}, p21));
  EXPECT_FALSE(hkl_absentr(vec3f{0.0f, 2.0f, 0.0f}, p21));
  const group_symmetry_type& i4 = group("I 4/m m m").g;
  EXPECT_TRUE(hkl_absenti(vec3i{1, 0, 0}, i4));
  EXPECT_FALSE(hkl_absenti(vec3i{1, 1, 0}, i4));
}

// The rule of absence in its plainest form: an operator that leaves h in
// place while giving it a phase h.Tr away from a whole number (the phase
// rounded through a float as the engine has always rounded it).
template <class T>
bool absent_by_rule(const fvec<T, 3>& h, const group_symmetry_type& g) {
  for (int i = 1; i <= g.Multip; ++i) {
    const seitz_op_type& op = g.SymOp(i);
    bool fixed = true;
    for (int j = 1; j <= 3; ++j) {
      if constexpr (std::is_integral_v<T>) {
        const long long v = static_cast<long long>(h(1)) * op.Rot(1, j) + static_cast<long long>(h(2)) * op.Rot(2, j) +
                            static_cast<long long>(h(3)) * op.Rot(3, j);
        fixed = fixed && static_cast<T>(v) == h(j);
      } else {
        const T v = h(1) * op.Rot(1, j) + h(2) * op.Rot(2, j) + h(3) * op.Rot(3, j);
        fixed = fixed && std::abs(v - h(j)) <= eps_ref;
      }
    }
    if (!fixed) continue;
    const double p = static_cast<double>(h(1)) * op.Tr(1) + static_cast<double>(h(2)) * op.Tr(2) +
                     static_cast<double>(h(3)) * op.Tr(3);
    if (std::abs(p - crystlib::nint(static_cast<float>(p))) > eps_ref) return true;
  }
  return false;
}

// Operators without translation are passed over; every other one, whole
// translations too, is still tested: the reference groups (every centring,
// glide planes and screw axes) over indices small, large and near the ends
// of an int, reals near whole numbers, and groups built by hand whose
// identity carries a translation or whose whole translation decides.
TEST(ReflectionArithmetic, AbsencesAgreeWithTheRuleForLargeAndOddIndices) {
  const int big[] = {0, 1, -1, 2, 3, 6, 12, 1 << 24, (1 << 24) + 1, (1 << 25) + 3, 2147483647,
                     -2147483647 - 1, 1073741825};
  int absent = 0, present = 0;
  for (const ref_group& r : groups()) {
    SCOPED_TRACE(r.name);
    for (int a : big)
      for (int b : big)
        for (int c : {0, 1, 2, 3, 4, 2147483647, -1073741825}) {
          for (const vec3i& h : {vec3i{a, b, c}, vec3i{c, a, b}, vec3i{b, c, a}}) {
            const bool want = absent_by_rule(h, r.g);
            ASSERT_EQ(hkl_absenti(h, r.g), want) << h(1) << " " << h(2) << " " << h(3);
            (want ? absent : present) += 1;
          }
        }
    for (float x : {0.0f, 1.0f, 0.99995f, 1.00002f, 1.5f, 3.0f, -2.0f, 16777216.0f})
      for (float y : {0.0f, 1.0f, 2.00003f, 5.0f})
        for (const vec3f& h : {vec3f{x, y, 0.0f}, vec3f{0.0f, x, y}, vec3f{y, 0.0f, x}, vec3f{x, x, y}})
          ASSERT_EQ(hkl_absentr(h, r.g), absent_by_rule(h, r.g)) << h(1) << " " << h(2) << " " << h(3);
  }
  EXPECT_GT(absent, 0);
  EXPECT_GT(present, 0);

  // By hand: the identity with a translation (1/2,0,0) makes every odd h
  // absent; a whole translation (1,0,0) leaves small h present but, the
  // phase being rounded through a float, not h = 2^25 + 1.
  group_symmetry_type g;
  g.Multip = g.NumOps = 2;
  g.SymOp(1).Rot = mat3i::from_rows({1, 0, 0, 0, 1, 0, 0, 0, 1});
  g.SymOp(2).Rot = mat3i::from_rows({-1, 0, 0, 0, -1, 0, 0, 0, -1});
  g.SymOp(1).Tr = vec3f{0.5f, 0.0f, 0.0f};
  EXPECT_TRUE(hkl_absenti(vec3i{1, 2, 3}, g));
  EXPECT_FALSE(hkl_absenti(vec3i{2, 2, 3}, g));
  EXPECT_TRUE(hkl_absentr(vec3f{1.0f, 0.0f, 0.0f}, g));
  g.SymOp(1).Tr = vec3f{1.0f, 0.0f, 0.0f};
  EXPECT_FALSE(hkl_absenti(vec3i{7, 0, 0}, g));
  EXPECT_TRUE(hkl_absenti(vec3i{(1 << 25) + 1, 0, 0}, g));
  EXPECT_EQ(hkl_absenti(vec3i{(1 << 25) + 1, 0, 0}, g), absent_by_rule(vec3i{(1 << 25) + 1, 0, 0}, g));
  // The inversion (fixing only 0 0 0) with a translation of -0.0 or 0 gives nothing.
  g.SymOp(1).Tr = vec3f{-0.0f, 0.0f, -0.0f};
  g.SymOp(2).Tr = vec3f{0.0f, -0.0f, 0.0f};
  EXPECT_FALSE(hkl_absenti(vec3i{0, 0, 0}, g));
  EXPECT_FALSE(hkl_absenti(vec3i{3, 0, 0}, g));
  g.SymOp(2).Tr = vec3f{0.5f, 0.0f, 0.0f};
  EXPECT_FALSE(hkl_absenti(vec3i{0, 0, 0}, g));
}

TEST(ReflectionArithmetic, MultiplicityAndEquivalence) {
  const group_symmetry_type& p21 = group("P 1 21 1").g;  // point group 2, unique axis b
  struct row { vec3i h; int m, mf; };
  for (const row& r : {row{{1, 2, 3}, 2, 4}, row{{1, 0, 3}, 1, 2}, row{{0, 2, 0}, 1, 2}, row{{0, 0, 0}, 1, 2}}) {
    EXPECT_EQ(hkl_multi(r.h, p21, false), r.m) << r.h(1) << r.h(2) << r.h(3);
    EXPECT_EQ(hkl_multi(r.h, p21, true), r.mf);
    EXPECT_EQ(hkl_multr(vec3f{float(r.h(1)), float(r.h(2)), float(r.h(3))}, p21, true), r.mf);
    int mul;
    farray<int, 2> list;
    hkl_equiv_listi(r.h, p21, false, mul, list);
    EXPECT_EQ(mul, r.m);
    hkl_equiv_listi(r.h, p21, true, mul, list);
    EXPECT_EQ(mul, r.mf);
  }
  int mul;
  farray<int, 2> list;
  hkl_equiv_listi(vec3i{1, 2, 3}, p21, false, mul, list);
  EXPECT_EQ(list(1, 2), -1);
  EXPECT_EQ(list(2, 2), 2);
  EXPECT_EQ(list(3, 2), -3);
  const vec3i g{1, 2, 3};
  EXPECT_EQ(hkl_multi(g, group("F m -3 m").g, false), 48);
  EXPECT_EQ(hkl_multi(g, group("P 4 3 2").g, false), 24);
  EXPECT_EQ(hkl_multi(g, group("P 4 3 2").g, true), 48);
  EXPECT_EQ(hkl_multi(g, group("P -1").g, false), 2);
  hkl_equiv_listi(g, group("P -1").g, false, mul, list);
  EXPECT_EQ(mul, 2);
  EXPECT_EQ((vec3i{list(1, 2), list(2, 2), list(3, 2)}), (vec3i{-1, -2, -3}));
  farray<float, 2> listr;
  hkl_equiv_listr(vec3f{1.0f, 2.0f, 3.0f}, group("P 4 3 2").g, true, mul, listr);
  EXPECT_EQ(mul, 48);

  // A centre of symmetry away from the origin is still a centre: both origin
  // choices give the same multiplicities and find -h equivalent without
  // Friedel's law.
  const group_symmetry_type& o1 = group("I 41/a :1").g;
  const group_symmetry_type& o2 = group("I 41/a :2").g;
  ASSERT_EQ(o1.Centred, 0);
  ASSERT_EQ(o2.Centred, 2);
  for (int h = -3; h <= 3; ++h)
    for (int k = -3; k <= 3; ++k)
      for (int l = -3; l <= 3; ++l) {
        const vec3i x{h, k, l};
        EXPECT_EQ(hkl_multi(x, o1, false), hkl_multi(x, o2, false));
        EXPECT_TRUE(hkl_equivi(x, neg(x), o1));
        EXPECT_TRUE(hkl_equivi(x, neg(x), o2));
      }
  // An acentric group needs Friedel's law for -h.
  EXPECT_FALSE(hkl_equivi(g, neg(g), group("P 4 3 2").g));
  EXPECT_TRUE(hkl_equivi(g, neg(g), group("P 4 3 2").g, true));
  EXPECT_TRUE(hkl_equivi(g, vec3i{3, 1, 2}, group("P 4 3 2").g));
  EXPECT_TRUE(hkl_equivr(vec3f{1, 2, 3}, vec3f{3.00001f, 1, 2}, group("P 4 3 2").g));
}

// The images formed once answer as hkl_equivr for every group of the
// reference, with and without Friedel's law: the images themselves, their
// opposites, indices off by less and by more than eps_ref, real indices, a
// reflection of another orbit and a NaN index.
TEST(ReflectionArithmetic, ImagesFormedOnceAnswerAsEquivalence) {
  const float nan = std::nanf("");
  const std::vector<vec3f> hs = {{0, 0, 0}, {1, 0, 0}, {1, 2, 3}, {-2, 1, 4}, {3, 3, 0}, {2.5f, 0.25f, -1}};
  const std::vector<vec3f> offsets = {{0, 0, 0}, {5e-5f, 0, 0}, {0, -5e-5f, 5e-5f}, {2e-4f, 0, 0},
                                      {0, 0, -2e-4f}, {0.5f, 0, 0}, {nan, 0, 0}};
  const std::optional<bool> friedels[] = {std::nullopt, false, true};
  int agreed_true = 0;
  for (const ref_group& r : groups()) {
    SCOPED_TRACE(r.name);
    for (const std::optional<bool>& fr : friedels)
      for (const vec3f& h : hs) {
        const equiv_images_r images(h, r.g, fr);
        std::vector<vec3f> ks = {vec3f{4, 1, 2}, vec3f{nan, nan, nan}};
        for (int i = 1; i <= r.g.Multip; ++i) {
          const vec3f k = hr(h, r.g.SymOp(i));
          for (const vec3f& d : offsets) {
            ks.push_back(vec3f{k(1) + d(1), k(2) + d(2), k(3) + d(3)});
            ks.push_back(vec3f{-k(1) + d(1), -k(2) + d(2), -k(3) + d(3)});
          }
        }
        for (const vec3f& k : ks) {
          const bool want = hkl_equivr(h, k, r.g, fr);
          ASSERT_EQ(images.contains(k), want) << "h " << h(1) << " " << h(2) << " " << h(3) << " k " << k(1) << " "
                                             << k(2) << " " << k(3) << " friedel " << fr.value_or(false);
          agreed_true += want;
        }
      }
  }
  // The table reaches both answers.
  EXPECT_GT(agreed_true, 0);
  // One set reset to another reflection forgets the first.
  const group_symmetry_type& g = group("P 4 3 2").g;
  equiv_images_r images(vec3f{1, 2, 3}, g, true);
  EXPECT_TRUE(images.contains(vec3f{-3, -1, -2}));
  images.reset(vec3f{1, 1, 0}, g, false);
  EXPECT_FALSE(images.contains(vec3f{3, 1, 2}));
  EXPECT_TRUE(images.contains(vec3f{0, -1, 1}));
}

// Every group of the reference: absences over -4..4 and Laue multiplicities
// over -3..3 as cctbx gives them.
TEST(ReflectionArithmetic, AbsencesAndMultiplicitiesOfAllReferenceGroups) {
  for (const ref_group& r : groups()) {
    SCOPED_TRACE(r.name);
    const bool centric = r.g.Centred != 1;
    int i = 0;
    for (int h = -4; h <= 4; ++h)
      for (int k = -4; k <= 4; ++k)
        for (int l = -4; l <= 4; ++l, ++i)
          EXPECT_EQ(hkl_absenti(vec3i{h, k, l}, r.g), r.absent[i] == '1') << h << " " << k << " " << l;
    i = 0;
    for (int h = -3; h <= 3; ++h)
      for (int k = -3; k <= 3; ++k)
        for (int l = -3; l <= 3; ++l, ++i) {
          if (h == 0 && k == 0 && l == 0) continue;
          const vec3i x{h, k, l};
          EXPECT_EQ(hkl_multi(x, r.g, true), r.mult[i]) << h << " " << k << " " << l;
          EXPECT_EQ(hkl_multi(x, r.g, false), centric ? r.mult[i] : r.mult[i] / 2) << h << " " << k << " " << l;
        }
  }
}

TEST(ReflectionArithmetic, SinThetaLambdaUnitVectorAndCountEstimate) {
  const ref_group& r = group("P 1");
  const vec3i h{1, -2, 3};
  // 1/(2d) from the reciprocal metric, integer and real twins alike.
  const mat3f& G = r.cell.GR;
  const double q = G(1, 1) + 4.0 * G(2, 2) + 9.0 * G(3, 3) - 4.0 * G(1, 2) + 6.0 * G(1, 3) - 12.0 * G(2, 3);
  EXPECT_NEAR(hs_i(h, r.cell), 0.5 * std::sqrt(q), 1e-6);
  EXPECT_EQ(hs_i(h, r.cell), hs_r(vec3f{1.0f, -2.0f, 3.0f}, r.cell));
  EXPECT_EQ(hs_i(vec3i{0, 0, 0}, r.cell), 0.0f);
  // The unit vector is the Cartesian reciprocal vector scaled to length 1.
  const vec3f u = unit_cart_hkli(h, r.cell);
  const vec3f c = crystal_types::cart_u_vector("r", vec3f{1.0f, -2.0f, 3.0f}, r.cell);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(u(i), c(i), 2e-6);
  EXPECT_NEAR(u(1) * u(1) + u(2) * u(2) + u(3) * u(3), 1.0f, 1e-6);
  EXPECT_EQ(unit_cart_hkli(vec3i{0, 0, 0}, r.cell), vec3f{});
  EXPECT_EQ(unit_cart_hklr(vec3f{0, 0, 0}, r.cell), vec3f{});
  // 8.4 s^3 (4 pi / 3) V, truncated; a multiplicity of 0 or 1 divides by 1.
  const int n = get_maxnumref(0.5f, 1000.0f);
  EXPECT_EQ(n, static_cast<int>(static_cast<double>(8.0f * 1.05f * 0.125f) * 4.0 * M_PI * 1000.0 / 3.0));
  EXPECT_EQ(n, 4398);
  EXPECT_EQ(get_maxnumref(0.5f, 1000.0f, std::nullopt, 1), n);
  EXPECT_EQ(get_maxnumref(0.5f, 1000.0f, std::nullopt, 0), n);
  EXPECT_EQ(get_maxnumref(0.5f, 1000.0f, std::nullopt, 48), n / 48);
  EXPECT_EQ(get_maxnumref(0.5f, 1000.0f, 0.3f), static_cast<int>((8.4f * 0.125f - 8.0f * (0.3f * 0.3f * 0.3f)) *
                                                                  4.0 * M_PI * 1000.0 / 3.0));
  EXPECT_LE(get_maxnumref(0.3f, 1000.0f, 0.5f), 0);
  EXPECT_EQ(get_maxnumref(1.0e6f, 1.0e6f), INT_MAX);
}

// ---------------------------------------------------------------- asymmetric unit

TEST(AsymmetricUnit, RulesOfTheClasses) {
  struct row { vec3i (*f)(const vec3i&); vec3i h, r; };
  auto mb = [](const vec3i& h) { return asu_hkl_monoclinic(h); };
  auto mc = [](const vec3i& h) { return asu_hkl_monoclinic(h, "c"); };
  auto t4 = [](const vec3i& h) { return asu_hkl_tetragonal(h, "4/m"); };
  auto h6 = [](const vec3i& h) { return asu_hkl_hexagonal(h, " 6/M"); };
  auto t3 = [](const vec3i& h) { return asu_hkl_trigonal(h, "-3"); };
  auto t3m = [](const vec3i& h) { return asu_hkl_trigonal(h, "-3m"); };
  auto t31m = [](const vec3i& h) { return asu_hkl_trigonal(h, "-31m"); };
  auto c3 = [](const vec3i& h) { return asu_hkl_cubic(h, "m-3"); };
  auto c3m = [](const vec3i& h) { return asu_hkl_cubic(h, "m-3m"); };
  const vec3i z{};
  const row rows[] = {
      {asu_hkl_triclinic, {0, -1, 0}, {0, 1, 0}},   {asu_hkl_triclinic, {-1, 2, 0}, {1, -2, 0}},
      {asu_hkl_triclinic, {1, 2, -3}, {-1, -2, 3}}, {asu_hkl_triclinic, {0, 0, -2}, {0, 0, 2}},
      {asu_hkl_triclinic, {0, 0, 0}, z},            {mb, {1, -2, 0}, z},
      {mb, {1, 2, 0}, {1, 2, 0}},                   {mb, {-2, 0, -1}, {2, 0, 1}},
      {mc, {1, 0, 2}, {1, 0, 2}},                   {mc, {-1, 0, 2}, z},
      {asu_hkl_orthorhombic, {-1, -2, -3}, {1, 2, 3}}, {asu_hkl_orthorhombic, {1, -2, 3}, z},
      {t4, {0, 1, 2}, {0, 1, 2}},                   {t4, {1, 0, 2}, z},
      {h6, {0, 1, 2}, {0, 1, 2}},                   {h6, {1, 0, 2}, z},
      {t3, {0, 0, -1}, {0, 0, 1}},                  {t3, {1, 0, 0}, {1, 0, 0}},
      {t3, {1, -1, 0}, z},                          {t3, {2, -1, 1}, {2, -1, 1}},
      {t3m, {2, 1, 0}, {2, 1, 0}},                  {t3m, {1, 2, 0}, z},
      {t3m, {0, 5, 1}, {0, 5, 1}},                  {t3m, {5, 0, -1}, {5, 0, -1}},
      {t31m, {2, 1, -3}, {2, 1, -3}},               {t31m, {2, 0, -1}, z},
      {t31m, {1, 2, 3}, z},                         {c3, {3, 2, 1}, {3, 2, 1}},
      {c3, {2, 3, 1}, {2, 3, 1}},                   {c3, {2, 1, 1}, {2, 1, 1}},
      {c3, {1, 1, 1}, {1, 1, 1}},                   {c3, {1, 2, 2}, z},
      {c3m, {-3, -2, -1}, {3, 2, 1}},               {c3m, {1, 2, 3}, z},
      {c3m, {0, 0, 0}, z},
  };
  for (const row& r : rows) EXPECT_EQ(r.f(r.h), r.r) << r.h(1) << " " << r.h(2) << " " << r.h(3);
  // Symbols the tests do not know, and a letter that is no axis.
  EXPECT_EQ(asu_hkl_tetragonal(vec3i{1, 0, 0}, "  "), z);
  EXPECT_EQ(asu_hkl_cubic(vec3i{1, 0, 0}, "m-3x"), vec3i{});
  EXPECT_EQ(asu_hkl_monoclinic(vec3i{1, 0, 0}, "d"), z);
  EXPECT_EQ(asu_hkl_monoclinic(vec3i{1, 2, 0}, " "), (vec3i{1, 2, 0}));
  EXPECT_EQ(asu_hkl_trigonal(vec3i{2, 1, 1}, "-3 R"), (vec3i{2, 1, 1}));
}

// In every reference group the generator's box holds exactly one accepted
// member of each set of equivalents, and the accepted member of a set is
// accepted with its sign (asu_hkl returns it unchanged).
TEST(AsymmetricUnit, OneMemberOfEverySetInTheBoxOfEveryGroup) {
  for (const ref_group& r : groups()) {
    SCOPED_TRACE(r.name);
    std::map<std::array<int, 3>, int> members;
    for (const hkl_ref_type& x : gen(r, true, 0.0f, r.smax)) ++members[laue_key(x.H, r.g)];
    for (const auto& [key, n] : members) EXPECT_EQ(n, 1);
    // Every set met in the sphere has its member; null and its own results.
    for (int h = -4; h <= 4; ++h)
      for (int k = -4; k <= 4; ++k)
        for (int l = -4; l <= 4; ++l) {
          const vec3i x{h, k, l};
          const vec3i a = asu_hkl(x, r.g);
          EXPECT_TRUE(a == x || a == neg(x) || a == vec3i{});
          if (a != vec3i{}) {
            EXPECT_EQ(asu_hkl(a, r.g), a);
            const vec3i e = get_hequiv_asu(x, r.g);
            EXPECT_EQ(asu_hkl(e, r.g), e);
            EXPECT_EQ(laue_key(e, r.g), laue_key(x, r.g));
          }
        }
    EXPECT_EQ(get_hequiv_asu(vec3i{}, r.g), vec3i{});
  }
}

TEST(AsymmetricUnit, ClassSelection) {
  // A leading blank or a minus sign before the axis letter of Info.
  group_symmetry_type g = group("P 1 1 21/m").g;
  const vec3i x{-1, 0, 2};  // rejected with unique axis c
  const vec3i withc = asu_hkl_monoclinic(x, "c");
  for (const char* info : {" c1", "-c1", "c"}) {
    g.Info = info;
    EXPECT_EQ(asu_hkl(x, g), withc) << info;
    EXPECT_EQ(gen(group("P 1 1 21/m"), true, 0.0f, group("P 1 1 21/m").smax, 100000, nullptr, &g).size(), 194u) << info;
  }
  g.Info = "  ";
  EXPECT_EQ(asu_hkl(vec3i{1, -2, 0}, g), vec3i{});  // unique axis b
  // NumSpg 0: the class comes from the Laue symbol the library writes, and
  // gives the same reflections as the tabulated group.
  for (const ref_group& r : groups()) {
    SCOPED_TRACE(r.name);
    group_symmetry_type g0 = r.g;
    g0.NumSpg = 0;
    g0.Info = "";
    EXPECT_EQ(gen(r, true, 0.0f, r.smax, 100000, nullptr, &g0).size(), static_cast<std::size_t>(r.count));
  }
  group_symmetry_type g0 = group("P -3 m 1").g;
  g0.NumSpg = 0;
  for (const char* laue : {"-3m1", "-3m", "-3m1 "}) {
    g0.Laue = laue;
    EXPECT_EQ(asu_hkl(vec3i{2, 1, 0}, g0), (vec3i{2, 1, 0})) << laue;
  }
  g0.Laue = "-x";
  EXPECT_EQ(asu_hkl(vec3i{2, 1, 0}, g0), vec3i{});
  init_err_refl();
  int n = -1;
  farray<hkl_ref_type, 1> out(10);
  hkl_gen(group("P -3 m 1").cell, g0, true, 0.0f, 0.5f, n, out);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(err_refl);
  // Rhombohedral axes get their own rules, hexagonal axes the -3 rule.
  EXPECT_EQ(asu_hkl(vec3i{2, 1, 1}, group("R -3 :R").g), (vec3i{2, 1, 1}));
  EXPECT_EQ(asu_hkl(vec3i{1, 2, 1}, group("R -3 :R").g), vec3i{});
  EXPECT_EQ(asu_hkl(vec3i{1, 1, 2}, group("R -3 :R").g), vec3i{});
  EXPECT_EQ(asu_hkl(vec3i{2, 1, 1}, group("R -3 c :R").g), (vec3i{2, 1, 1}));
  EXPECT_EQ(asu_hkl(vec3i{1, 2, 1}, group("R -3 c :R").g), vec3i{});
  init_err_refl();
}

TEST(AsymmetricUnit, WriteAsu) {
  group_symmetry_type g = group("F m -3 m").g;
  g.Laue = "m-3m";
  init_err_refl();
  auto lines = captured([&](int u) { write_asu(g, u); });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " => Reciprocal Asymmetric Unit ");
  const std::string rule = "hkl: h >=0, k >=0, l >=0 with h >=k  and k >=l";
  EXPECT_EQ(lines[1], "    [m-3m ]  " + rule + std::string(110 - rule.size(), ' '));
  EXPECT_EQ(lines[1].size(), 123u);
  EXPECT_FALSE(err_refl);
  g = group("P 1 1 21/m").g;
  g.Info = "-c1";
  lines = captured([&](int u) { write_asu(g, u); });
  EXPECT_EQ(rtrim(lines[1]), "    [2/m  ]  hkl: k >=0, l >=0   h0l: h >=0");
  g.NumSpg = 0;
  g.Laue = "-31m";
  lines = captured([&](int u) { write_asu(g, u); });
  EXPECT_EQ(rtrim(lines[1]), "    [-31m ]  hkl: h >=0, h >=k >0   and  h0l: h >=0, l >=0");
  g.Laue = "3m";
  lines = captured([&](int u) { write_asu(g, u); });
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(err_refl);
  EXPECT_EQ(err_mess_refl, " SpaceGroup Laue Wrong");
  init_err_refl();
  EXPECT_FALSE(err_refl);
}

// ---------------------------------------------------------------- generation

// The unique reflections of every reference group against cctbx's
// build_set: the same number, the same sets, the same multiplicities.
TEST(ReflectionGeneration, PowderListsOfAllReferenceGroups) {
  for (const ref_group& r : groups()) {
    SCOPED_TRACE(r.name);
    init_err_refl();
    bool full = true;
    const auto list = gen(r, true, 0.0f, r.smax, 100000, &full);
    EXPECT_FALSE(full);
    EXPECT_FALSE(err_refl);
    ASSERT_EQ(static_cast<int>(list.size()), r.count);
    int sum = 0;
    std::set<std::array<int, 3>> ours, theirs;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const hkl_ref_type& x = list[i];
      sum += x.Mult;
      EXPECT_EQ(asu_hkl(x.H, r.g), x.H);
      EXPECT_FALSE(hkl_absenti(x.H, r.g));
      EXPECT_EQ(x.S, hs_i(x.H, r.cell));
      EXPECT_EQ(x.Mult, hkl_multi(x.H, r.g, true));
      if (i > 0) {
        EXPECT_TRUE(lex_less(list[i - 1].H, x.H));
      }
      ours.insert(laue_key(x.H, r.g));
    }
    EXPECT_EQ(sum, r.summult);
    std::map<std::array<int, 3>, int> mult_of;
    for (const auto& [h, m] : r.uniq) {
      theirs.insert(laue_key(h, r.g));
      mult_of[laue_key(h, r.g)] = m;
    }
    EXPECT_EQ(ours, theirs);
    for (const hkl_ref_type& x : list) EXPECT_EQ(x.Mult, mult_of[laue_key(x.H, r.g)]);
    // Without Friedel's law an acentric group halves the multiplicities.
    const auto nofr = gen(r, false, r.smax, 0.0f);
    ASSERT_EQ(nofr.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
      EXPECT_EQ(nofr[i].Mult, r.g.Centred == 1 ? list[i].Mult / 2 : list[i].Mult);
    // The single-crystal list holds every member of every set.
    farray<hkl_ref_type, 1> sx(20000);
    int n = 0;
    hkl_gen_sxtal(r.cell, r.g, r.smax, n, sx, &full);
    EXPECT_EQ(n, r.summult);
    EXPECT_FALSE(full);
  }
}

TEST(ReflectionGeneration, SortedUniqueListsAndDSpacings) {
  for (const char* name : {"P 1", "C 1 2/c 1", "P 21/b 1 1", "R -3 :R", "P 63/m m c", "I a -3 d"}) {
    SCOPED_TRACE(name);
    const ref_group& r = group(name);
    auto a = gen(r, false, 0.1f, 0.4f);
    const auto b = uni(r, false, 0.4f, 0.1f, "s");
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 1; i < b.size(); ++i) EXPECT_LE(b[i - 1].S, b[i].S);
    auto by_h = [](const hkl_ref_type& x, const hkl_ref_type& y) { return lex_less(x.H, y.H); };
    auto bs = b;
    std::sort(bs.begin(), bs.end(), by_h);
    std::sort(a.begin(), a.end(), by_h);
    EXPECT_EQ(a, bs);
    // The same window as d-spacings 1.25 .. 5 angstrom.
    EXPECT_EQ(uni(r, false, 1.25f, 5.0f, "R"), uni(r, false, 0.1f, 0.4f, "s"));
    // The entries with structure factors keep their other fields; the list
    // zeroes them.
    farray<hkl_entry_type, 1> e(b.size() + 2);
    for (hkl_entry_type& x : e) x.Fo = 7.0f;
    int n;
    hkl_uni_reflection(r.cell, r.g, false, 0.1f, 0.4f, "s", n, e);
    ASSERT_EQ(n, static_cast<int>(b.size()));
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(e(i).H, b[i - 1].H);
      EXPECT_EQ(e(i).S, b[i - 1].S);
      EXPECT_EQ(e(i).Fo, 7.0f);
    }
    EXPECT_EQ(e(n + 1).S, 0.0f);
    hkl_set_type list;
    hkl_uni_refllist(r.cell, r.g, false, 0.1f, 0.4f, "s", 100000, list);
    ASSERT_EQ(list.NRef, n);
    ASSERT_EQ(list.Ref.size(), n);
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(list.Ref(i).H, b[i - 1].H);
      EXPECT_EQ(list.Ref(i).Mult, b[i - 1].Mult);
      EXPECT_EQ(list.Ref(i).Fo, 0.0f);
    }
  }
  // "R" with 2 and 1 angstrom is the window 0.25 .. 0.5.
  const ref_group& r = group("P n m a");
  EXPECT_EQ(uni(r, true, 2.0f, 1.0f, "R"), uni(r, true, 0.25f, 0.5f, "s"));
  // Nothing in the window: an empty list.
  hkl_set_type list;
  init_reflist(list, 3);
  hkl_uni_refllist(r.cell, r.g, true, 0.001f, 0.002f, "s", 100, list);
  EXPECT_EQ(list.NRef, 0);
  EXPECT_EQ(list.Ref.size(), 0);
  // d-spacings must be positive.
  init_err_refl();
  EXPECT_TRUE(uni(r, true, 0.0f, 1.0f, "r").empty());
  EXPECT_TRUE(err_refl);
  init_err_refl();
}

TEST(ReflectionGeneration, FullArraysKeepTheLowestSinThetaLambda) {
  const ref_group& r = group("P 1 21 1");
  const auto all = uni(r, true, 0.0f, 0.45f, "s");
  std::vector<float> lowest;
  for (std::size_t i = 0; i < 40; ++i) lowest.push_back(all[i].S);
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    init_err_refl();
    bool full = false;
    const auto cut = which == 0 ? gen(r, true, 0.0f, 0.45f, 40, &full) : uni(r, true, 0.0f, 0.45f, "s", 40, &full);
    ASSERT_EQ(cut.size(), 40u);
    EXPECT_TRUE(full);
    EXPECT_TRUE(err_refl);
    EXPECT_NE(err_mess_refl.find(std::to_string(all.size())), std::string::npos) << err_mess_refl;
    std::vector<float> s;
    for (const hkl_ref_type& x : cut) s.push_back(x.S);
    std::sort(s.begin(), s.end());
    EXPECT_EQ(s, lowest);
    for (std::size_t i = 1; i < cut.size(); ++i) {
      if (which == 0) {
        EXPECT_TRUE(lex_less(cut[i - 1].H, cut[i].H));  // enumeration order
      } else {
        EXPECT_LE(cut[i - 1].S, cut[i].S);
      }
    }
  }
  // No room at all; the single-crystal list and the list record alike.
  bool full = false;
  EXPECT_TRUE(gen(r, true, 0.0f, 0.45f, 0, &full).empty());
  EXPECT_TRUE(full);
  farray<hkl_ref_type, 1> sx(5);
  sx(5).Mult = -9;
  int n;
  hkl_gen_sxtal(r.cell, r.g, 0.45f, n, sx, &full);
  EXPECT_EQ(n, 5);
  EXPECT_TRUE(full);
  for (const hkl_ref_type& x : sx) EXPECT_LE(x.S, lowest[2]);
  hkl_set_type list;
  hkl_uni_refllist(r.cell, r.g, true, 0.0f, 0.45f, "s", 7, list, &full);
  EXPECT_EQ(list.NRef, 7);
  EXPECT_TRUE(full);
  hkl_uni_refllist(r.cell, r.g, true, 0.0f, 0.45f, "s", 1000, list, &full);
  EXPECT_FALSE(full);
  // Limits that cannot be used are refused, not enumerated.
  init_err_refl();
  EXPECT_TRUE(gen(r, true, 0.0f, 1.0e9f).empty());
  EXPECT_TRUE(err_refl);
  init_err_refl();
  EXPECT_TRUE(gen(r, true, 0.0f, NAN).empty());
  EXPECT_TRUE(err_refl);
  init_err_refl();
}

// A reduced set that is no group (two operators of P 4 3 2) is counted image
// by image; the generator's multiplicities are still those of hkl_multi.
TEST(ReflectionGeneration, MultiplicitiesOfAnOperatorSetThatIsNoGroup) {
  const ref_group& r = group("P 4 3 2");
  group_symmetry_type g = r.g;
  g.NumOps = g.Multip = 2;
  g.SymOp(2) = r.g.SymOp(5);  // a three-fold alone
  g.NumSpg = 0;
  g.Laue = "-1";
  const auto list = gen(r, false, 0.0f, 0.4f, 100000, nullptr, &g);
  ASSERT_FALSE(list.empty());
  for (const hkl_ref_type& x : list) EXPECT_EQ(x.Mult, hkl_multi(x.H, g, false));
}

// Reduced sets of rotations that a few products show to be no group, and
// groups beside them (with and without Friedel's law, which pairs each
// rotation with its negative): the generator's multiplicities are those of
// hkl_multi whichever way the set is counted.
TEST(ReflectionGeneration, MultiplicitiesOfSetsThatAreAlmostGroups) {
  const ref_group& r = group("P 4 3 2");
  const std::vector<std::vector<const char*>> sets = {
      // A four-fold and a two-fold across it, without their products.
      {"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z", "x,-y,-z"},
      // The three two-folds and a four-fold about one of them.
      {"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "-y,x,z"},
      // A three-fold with its square, and a two-fold the products leave.
      {"x,y,z", "z,x,y", "y,z,x", "-x,-y,z"},
      // The identity missing: the products of a group of two without it.
      {"-x,-y,z", "-x,y,-z", "x,-y,-z"},
      // Groups: the four-fold's, and the three-fold's with its two-folds.
      {"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"},
      {"x,y,z", "z,x,y", "y,z,x", "-y,-x,-z", "-x,-z,-y", "-z,-y,-x"},
  };
  for (const auto& ops : sets) {
    SCOPED_TRACE(ops[1]);
    group_symmetry_type g = r.g;
    g.NumOps = g.Multip = static_cast<int>(ops.size());
    for (int i = 1; i <= g.NumOps; ++i) {
      crystallographic_symmetry::read_xsym(ops[static_cast<std::size_t>(i - 1)], 1, g.SymOp(i).Rot, &g.SymOp(i).Tr);
      ASSERT_FALSE(crystallographic_symmetry::Err_Symm);
    }
    g.NumSpg = 0;
    g.Laue = "-1";
    for (const bool friedel : {false, true}) {
      const auto list = gen(r, friedel, 0.0f, 0.4f, 100000, nullptr, &g);
      ASSERT_FALSE(list.empty());
      for (const hkl_ref_type& x : list) EXPECT_EQ(x.Mult, hkl_multi(x.H, g, friedel)) << x.H(1) << x.H(2) << x.H(3);
    }
  }
}

TEST(ReflectionGeneration, BoundsOfTheEnumeration) {
  // P1 lists both (1,0,0) and (-1,0,0) in the single-crystal list.
  const ref_group& p1 = group("P 1");
  farray<hkl_ref_type, 1> sx(1000);
  int n;
  hkl_gen_sxtal(p1.cell, p1.g, 0.2f, n, sx);
  int found = 0;
  for (int i = 1; i <= n; ++i) {
    if (sx(i).H == vec3i{1, 0, 0} || sx(i).H == vec3i{-1, 0, 0}) ++found;
    EXPECT_EQ(sx(i).Mult, 1);
  }
  EXPECT_EQ(found, 2);
  // Unique axis a: h from 0, k from -kmax.
  const auto a = gen(group("P 21/b 1 1"), true, 0.0f, 0.45f);
  int kmin = 0, hmin = 0;
  for (const hkl_ref_type& x : a) {
    kmin = std::min(kmin, x.H(2));
    hmin = std::min(hmin, x.H(1));
  }
  EXPECT_EQ(hmin, 0);
  EXPECT_LT(kmin, 0);
  // -31m needs negative l, which its box holds.
  int lmin = 0;
  for (const hkl_ref_type& x : gen(group("P 31 1 2"), true, 0.0f, 0.45f)) lmin = std::min(lmin, x.H(3));
  EXPECT_LT(lmin, 0);
}

// ---------------------------------------------------------------- reflection lists

TEST(ReflectionLists, InitReflist) {
  hkl_set_type l;
  init_reflist(l);
  EXPECT_EQ(l.NRef, 0);
  EXPECT_FALSE(l.Ref.allocated());
  init_reflist(l, -3);
  EXPECT_EQ(l.NRef, -3);
  EXPECT_FALSE(l.Ref.allocated());
  init_reflist(l, 5);
  ASSERT_EQ(l.Ref.size(), 5);
  for (const hkl_entry_type& e : l.Ref) EXPECT_EQ(e, hkl_entry_type{});
  init_reflist(l, 0);
  EXPECT_EQ(l.NRef, 0);
  EXPECT_FALSE(l.Ref.allocated());
}

TEST(ReflectionLists, WriteReflistInfo) {
  hkl_set_type l;
  init_reflist(l, 3);
  l.Ref(1) = hkl_entry_type{{1, 0, 2}, 4, 10.0f, 9.0f, 0.5f, 0.12345f};
  l.Ref(2) = hkl_entry_type{{-3, 11, 0}, 12, 12.5f, 10.25f, 0.25f, 0.5f};
  l.Ref(3) = hkl_entry_type{{2, -1, -7}, 2, 1.0e6f, 3.0f, 1.0f, 0.75f};
  EXPECT_EQ(captured([&](int u) { write_reflist_info(l, u, "NUC"); }), golden("reflct_reflist_golden.txt"));
  const auto x = captured([&](int u) { write_reflist_info(l, u); });
  EXPECT_EQ(x[0], "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
  EXPECT_EQ(x[1], "    =================================================");
  for (const char* mode : {"Nuc", "xray"}) {
    const auto y = captured([&](int u) { write_reflist_info(l, u, mode); });
    EXPECT_EQ(y[0], "");
    EXPECT_EQ(y[1], "");
    EXPECT_EQ(y[2], x[0]);
  }
  // An empty list: extremes that fit no field.
  hkl_set_type e;
  const auto z = captured([&](int u) { write_reflist_info(e, u); });
  ASSERT_EQ(z.size(), 11u);
  EXPECT_EQ(z[7], " => Number of Reflections:      0");
  EXPECT_EQ(z[8], " => H_max: ****    K_max: ****    L_max: ****");
  EXPECT_EQ(z[9], " => H_min: ****    K_min: ****    L_min: ****");
  EXPECT_EQ(z[10], " ");
}

// ---------------------------------------------------------------- reflection conditions

namespace {

// The condition numbers printed in each of the three sections.
std::array<std::vector<int>, 3> conditions_of(const group_symmetry_type& g) {
  std::array<std::vector<int>, 3> out;
  int section = -1;
  for (const std::string& l : captured([&](int u) { search_extinctions(g, u); })) {
    if (l.find(">>>") != std::string::npos && l.find("=====") == std::string::npos) ++section;
    if (l.rfind("     #", 0) == 0) {
      EXPECT_EQ(l.size(), 90u);
      out[section].push_back(std::stoi(l.substr(6, 2)));
    }
  }
  EXPECT_EQ(section, 2);
  return out;
}

std::vector<int> range(int a, int b) {
  std::vector<int> v;
  for (int i = a; i <= b; ++i) v.push_back(i);
  return v;
}

}  // namespace

TEST(ReflectionConditions, TablesOfGroups) {
  using V = std::vector<int>;
  struct row { const char* name; V integral, zonal, serial; };
  const row rows[] = {
      {"P 1", {}, {}, {}},
      {"C 1 2/c 1", {1}, {7, 11, 12, 13, 17}, {40, 44, 48}},
      {"P n m a", {}, {9, 15}, {40, 44, 48}},
      {"I 4/m m m", {4}, {9, 13, 17, 25, 26, 27, 28, 30}, {40, 44, 49}},
      {"F m -3 m", {1, 2, 3, 5}, {7, 8, 9, 11, 12, 13, 15, 16, 17}, {40, 41, 44, 45, 48, 49}},
      {"R -3 :H", {6}, {}, {53, 54}},
      {"R -3 :H|-x,-y,z", {}, {}, {53, 54}},
      {"P 63/m m c", {}, {22, 23, 24, 25}, {52}},  // the three zones are equivalent
      {"P 61 2 2", {}, {}, range(52, 58)},
      {"P 1 21 1", {}, {}, {44}},
      {"P 42 21 2", {}, {}, {40, 44, 49}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto c = conditions_of(group(r.name).g);
    EXPECT_EQ(c[0], r.integral);
    EXPECT_EQ(c[1], r.zonal);
    EXPECT_EQ(c[2], r.serial);
  }
  // Without a unit nothing is written, and the table stays as filled.
  EXPECT_TRUE(ref_cond_loaded);
  const auto before = Hkl_Ref_Conditions;
  EXPECT_TRUE(captured([&](int) {
                integral_conditions(group("F m -3 m").g);
                glide_planes_conditions(group("F m -3 m").g);
                screw_axis_conditions(group("F m -3 m").g);
              }).empty());
  EXPECT_EQ(Hkl_Ref_Conditions, before);
  EXPECT_EQ(Hkl_Ref_Conditions(28), Hkl_Ref_Conditions(25));
  EXPECT_EQ(Hkl_Ref_Conditions(40), "(h 0 0)      h=2n : screw axis // [100] with  a/2 translation (21)");
}

TEST(ReflectionConditions, GoldenListingOfATriclinicGroup) {
  const auto first = captured([&](int u) { search_extinctions(group("P 1").g, u); });
  EXPECT_EQ(first, golden("reflct_conditions_p1.txt"));
  EXPECT_EQ(captured([&](int u) { search_extinctions(group("P 1").g, u); }), first);
  const auto f = captured([&](int u) { search_extinctions(group("F m -3 m").g, u); });
  ASSERT_GT(f.size(), 4u);
  EXPECT_EQ(f[4], "     # 1: " + pad(Hkl_Ref_Conditions(1), 80));
}

// The groups as set_spacegroup builds them from their symbols give the same
// reflections, multiplicities and absences as the cctbx operator lists.
TEST(ReflectionGeneration, GroupsBuiltBySetSpacegroup) {
  for (const ref_group& r : groups()) {
    if (r.name.find('|') != std::string::npos) continue;  // a setting no table holds
    SCOPED_TRACE(r.name);
    std::string sym = r.name;
    // The tables write origin choice 1 and rhombohedral axes as ":1" and ":R";
    // origin choice 2 and hexagonal axes are their default settings.
    if (const auto p = sym.find(" :"); p != std::string::npos) {
      sym.erase(p, 1);
      if (sym.ends_with(":2") || sym.ends_with(":H")) sym.resize(sym.size() - 2);
    }
    group_symmetry_type g;
    crystallographic_symmetry::set_spacegroup(sym, g);
    ASSERT_FALSE(crystallographic_symmetry::Err_Symm) << crystallographic_symmetry::Err_Mess_Symm;
    EXPECT_EQ(g.Centred, r.g.Centred);
    const auto list = gen(r, true, 0.0f, r.smax, 100000, nullptr, &g);
    EXPECT_EQ(static_cast<int>(list.size()), r.count) << g.Laue << "|" << g.Info << "|" << g.NumSpg;
    int sum = 0;
    for (const hkl_ref_type& x : list) sum += x.Mult;
    EXPECT_EQ(sum, r.summult);
    int i = 0;
    for (int h = -4; h <= 4; ++h)
      for (int k = -4; k <= 4; ++k)
        for (int l = -4; l <= 4; ++l, ++i) EXPECT_EQ(hkl_absenti(vec3i{h, k, l}, g), r.absent[i] == '1');
  }
}

// Reflections exactly on the limit (tests/data/reflct_boundary_cctbx.txt,
// from cctbx by scripts/gen_reflct_boundary.py): all reflections of equal d
// get the same verdict, and those on the limit are kept.
TEST(ReflectionGeneration, ReflectionsOnTheLimitAsCctbxKeepsThem) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/reflct_boundary_cctbx.txt");
  ASSERT_TRUE(in.good());
  group_symmetry_type p1;
  crystallographic_symmetry::set_spacegroup("P 1", p1);
  ASSERT_FALSE(crystallographic_symmetry::Err_Symm);
  int cases = 0;
  std::string tag;
  std::array<float, 6> c{};
  float smax = 0;
  std::set<std::array<int, 3>> want;
  for (std::string line; std::getline(in, line);) {
    std::istringstream is(line);
    is >> tag;
    if (tag == "case") {
      for (float& x : c) is >> x;
      is >> smax;
      want.clear();
    } else if (tag == "hkl") {
      std::array<int, 3> h{};
      is >> h[0] >> h[1] >> h[2];
      want.insert(h);
    } else if (tag == "end") {
      ++cases;
      SCOPED_TRACE(line + " case " + std::to_string(cases));
      Cell_Type cell;
      crystal_types::set_crystal_cell(vec3f{c[0], c[1], c[2]}, vec3f{c[3], c[4], c[5]}, cell);
      farray<hkl_ref_type, 1> sx(static_cast<int>(want.size()) + 100);
      int n = 0;
      hkl_gen_sxtal(cell, p1, smax, n, sx);
      std::set<std::array<int, 3>> got;
      for (int i = 1; i <= n; ++i) got.insert({sx(i).H(1), sx(i).H(2), sx(i).H(3)});
      EXPECT_EQ(got, want);
      // The powder list of the same window keeps the same reflections of
      // the cubic cell, on the limit or not: 7 0 0 with 6 3 2.
      if (c[0] == 5.0f && c[2] == 5.0f) {
        group_symmetry_type m3m;
        crystallographic_symmetry::set_spacegroup("P m -3 m", m3m);
        farray<hkl_ref_type, 1> pw(1000);
        int np = 0;
        hkl_gen(cell, m3m, true, 0.0f, smax, np, pw);
        std::set<std::array<int, 3>> kept;
        for (int i = 1; i <= np; ++i) kept.insert({pw(i).H(1), pw(i).H(2), pw(i).H(3)});
        EXPECT_EQ(kept.count({7, 0, 0}), 1u);
        EXPECT_EQ(kept.count({6, 3, 2}), 1u);
      }
    }
  }
  EXPECT_EQ(cases, 4);
}
