// The little group of k and its irreducible representations: group-theoretic
// identities of every representation built, the elements of G_k against
// gemmi's operator lists (tests/data/modarix_gk.txt), and the numerical pins of
// the phase arithmetic and the intertwining matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "tests/tools/modarix_support.h"
#include "tools/modarix/karep_proc.h"

namespace kp = modarix::karep_proc;
namespace un = crystlib::units;
using crystlib::mat3i;
using crystlib::vec3f;
using modarix_test::dmat;

namespace {

struct irrep_case {
  const char* symbol;  // as the input gives it after SPGR
  const char* ktext;   // as in the fixture
  vec3f k;
  bool itc;            // built from the tabulated generators of the symbol
  int nirreps;         // expected count (0: not pinned)
  std::vector<int> dims;  // sorted expected dimensions (empty: not pinned)
};

const std::vector<irrep_case>& cases() {
  static const std::vector<irrep_case> c = {
      {"P n m a", "0 0 0", {0, 0, 0}, true, 8, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"P 1 21/c 1", "0 1/2 0", {0, 0.5f, 0}, false, 1, {2}},
      {"P m -3 m", "0 0 0", {0, 0, 0}, true, 10, {1, 1, 1, 1, 2, 2, 3, 3, 3, 3}},
      {"P 63/m m c", "0 0 0", {0, 0, 0}, true, 12, {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2}},
      {"P n m a", "0.1234 0.2345 0.3456", {0.1234f, 0.2345f, 0.3456f}, true, 1, {1}},
      {"C 1 2/c 1", "1 0 0", {1, 0, 0}, false, 4, {1, 1, 1, 1}},
      {"C 1 2/c 1", "0 0 1/2", {0, 0, 0.5f}, false, 1, {2}},
      {"A m m 2", "0 1/2 1/2", {0, 0.5f, 0.5f}, true, 2, {1, 1}},
      {"I 4/m m m", "1/2 1/2 1/2", {0.5f, 0.5f, 0.5f}, true, 5, {1, 1, 1, 1, 2}},
      {"I 4/m m m", "0 0 1", {0, 0, 1}, true, 10, {1, 1, 1, 1, 1, 1, 1, 1, 2, 2}},
      {"P 42/m n m", "1/2 1/2 0", {0.5f, 0.5f, 0}, true, 0, {}},
      {"P n m a", "1/2 0 0", {0.5f, 0, 0}, true, 2, {2, 2}},
      {"I a -3 d", "0.1 0.2 0.3", {0.1f, 0.2f, 0.3f}, true, 1, {1}},
      {"I a -3 d", "1 1 1", {1, 1, 1}, true, 0, {}},
      {"I a -3 d", "1/2 1/2 1/2", {0.5f, 0.5f, 0.5f}, true, 0, {}},
      {"F d -3 m", "1 0 0", {1, 0, 0}, true, 0, {}},
      {"R -3 m:H", "0 0 3/2", {0, 0, 1.5f}, false, 0, {}},
      {"P 41 21 2", "0 0 1/2", {0, 0, 0.5f}, true, 0, {}},
      {"P -1", "0 0 0", {0, 0, 0}, true, 2, {1, 1}},
      {"P 61 2 2", "0 0 0", {0, 0, 0}, true, 6, {1, 1, 1, 1, 2, 2}},
  };
  return c;
}

// Rotations of G_k per case, as gemmi gives them.
std::map<std::string, std::set<std::vector<int>>> fixture_rotations() {
  std::map<std::string, std::set<std::vector<int>>> out;
  std::ifstream in(modarix_test::data_file("modarix_gk.txt"));
  std::string line, key;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("CASE ", 0) == 0) {
      const auto b1 = line.find('|'), b2 = line.find('|', b1 + 1);
      key = line.substr(5, b1 - 5) + "|" + line.substr(b1 + 1, b2 - b1 - 1);
      out[key];
      continue;
    }
    std::istringstream is(line);
    std::vector<int> r(9);
    for (int& x : r) is >> x;
    out[key].insert(r);
  }
  return out;
}

void run_karep(const irrep_case& c, const std::string& listing) {
  ASSERT_EQ(un::open_unit(2, listing, "replace", "asis", "write"), 0);
  if (c.itc) kp::karep(2, c.k, "GM", c.symbol, false, std::string_view(c.symbol));
  else kp::karep(2, c.k, "GM", c.symbol, false);
  un::close_unit(2);
}

// Index of the element of G_k with rotation r; 0 when none.
int element_with(const mat3i& r) {
  for (int g = 1; g <= kp::ng; ++g)
    if (kp::rot_k(g) == r) return g;
  return 0;
}

mat3i mul(const mat3i& a, const mat3i& b) {
  mat3i c;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      int s = 0;
      for (int m = 1; m <= 3; ++m) s += a(i, m) * b(m, j);
      c(i, j) = s;
    }
  return c;
}

}  // namespace

// Every representation of every case: sum of d^2 = |G_k/T|, D(a)D(b) equal to
// D(ab) times the phase k.n of the lattice translation n between the product
// and the listed element, orthogonality of the characters, and G_k itself
// equal to gemmi's.
TEST(ModarixKarep, RepresentationsSatisfyTheGroupIdentities) {
  modarix_test::scratch_dir dir("karep_identities");
  const auto fixture = fixture_rotations();
  for (const auto& c : cases()) {
    SCOPED_TRACE(std::string(c.symbol) + " k = " + c.ktext);
    run_karep(c, dir.file("karep.mdx"));
    const int ng = kp::ng;
    // G_k against gemmi.
    const auto it = fixture.find(std::string(c.symbol) + "|" + c.ktext);
    ASSERT_NE(it, fixture.end());
    std::set<std::vector<int>> mine;
    for (int g = 1; g <= ng; ++g) {
      std::vector<int> r;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r.push_back(kp::rot_k(g)(i, j));
      mine.insert(r);
    }
    EXPECT_EQ(static_cast<int>(mine.size()), ng);
    EXPECT_EQ(mine, it->second);
    // Counts and dimensions.
    int sum_d2 = 0;
    std::vector<int> dims;
    for (int nu = 1; nu <= kp::nirreps; ++nu) {
      sum_d2 += kp::irrep_dim(nu) * kp::irrep_dim(nu);
      dims.push_back(kp::irrep_dim(nu));
    }
    std::sort(dims.begin(), dims.end());
    EXPECT_EQ(sum_d2, ng);
    if (c.nirreps > 0) {
      EXPECT_EQ(kp::nirreps, c.nirreps);
    }
    if (!c.dims.empty()) {
      EXPECT_EQ(dims, c.dims);
    }
    // Products.
    double worst = 0.0;
    for (int a = 1; a <= ng; ++a)
      for (int b = 1; b <= ng; ++b) {
        const mat3i rab = mul(kp::rot_k(a), kp::rot_k(b));
        const int e = element_with(rab);
        ASSERT_NE(e, 0);
        double kn = 0.0;
        for (int i = 1; i <= 3; ++i) {
          double t = kp::tr_k(a)(i) - kp::tr_k(e)(i);
          for (int j = 1; j <= 3; ++j) t += kp::rot_k(a)(i, j) * kp::tr_k(b)(j);
          kn += c.k(i) * t;  // t is a translation of the (centred) lattice
        }
        const std::complex<double> phase = std::polar(1.0, 2.0 * M_PI * kn);
        for (int nu = 1; nu <= kp::nirreps; ++nu) {
          const int d = kp::irrep_dim(nu);
          for (int r = 1; r <= d; ++r)
            for (int s = 1; s <= d; ++s) {
              std::complex<double> ab{};
              for (int x = 1; x <= d; ++x) ab += dmat(r, x, nu, a) * dmat(x, s, nu, b);
              worst = std::max(worst, std::abs(ab - phase * dmat(r, s, nu, e)));
            }
        }
      }
    EXPECT_LT(worst, 2e-4);
    // Orthogonality of the characters.
    for (int i = 1; i <= kp::nirreps; ++i)
      for (int j = 1; j <= kp::nirreps; ++j) {
        std::complex<double> s{};
        for (int g = 1; g <= ng; ++g) {
          std::complex<double> ci{}, cj{};
          for (int r = 1; r <= kp::irrep_dim(i); ++r) ci += dmat(r, r, i, g);
          for (int r = 1; r <= kp::irrep_dim(j); ++r) cj += dmat(r, r, j, g);
          s += std::conj(ci) * cj;
        }
        EXPECT_NEAR(std::abs(s - std::complex<double>(i == j ? ng : 0, 0)), 0.0, 1e-3) << i << " " << j;
      }
    // Names and phases of the elements.
    for (int g = 1; g <= ng; ++g) {
      EXPECT_GE(kp::op_phase(g), 0.0f);
      EXPECT_LT(kp::op_phase(g), 1.0f);
    }
    EXPECT_EQ(kp::opname_k(1), "SYMM_K( 1)");
    EXPECT_EQ(kp::rot_k(1), mat3i::identity());
  }
}

// The listing of a general k shows one generator, the identity, and a single
// element; the representation is the trivial one.
TEST(ModarixKarep, GeneralVectorGivesTheTrivialGroup) {
  modarix_test::scratch_dir dir("karep_general");
  run_karep({"P n m a", "", {0.1234f, 0.2345f, 0.3456f}, true, 0, {}}, dir.file("g.mdx"));
  EXPECT_EQ(kp::ng, 1);
  EXPECT_EQ(kp::nirreps, 1);
  EXPECT_EQ(kp::irrep_dim(1), 1);
  EXPECT_FLOAT_EQ(kp::irrep_mod(1, 1, 1, 1), 1.0f);
  EXPECT_FLOAT_EQ(kp::irrep_phase(1, 1, 1, 1), 0.0f);
  std::ifstream in(dir.file("g.mdx"));
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  EXPECT_NE(text.find(" The little group can be generated from the following elements: "), std::string::npos);
  EXPECT_NE(text.find("  => GENk(1): x,y,z"), std::string::npos);
  EXPECT_NE(text.find("  Operator of Gk Number( 1): x,y,z\n"), std::string::npos);
  EXPECT_EQ(text.find("  Operator of Gk Number( 2)"), std::string::npos);
  EXPECT_NE(text.find(" => The lattice symbol is oP"), std::string::npos);
  EXPECT_NE(text.find("     0.12340     0.23450     0.34560"), std::string::npos);
}

// A group of order 2 at k = 0 gives D(g) = 1 then -1; when g^2 is a lattice
// translation on which k puts half a turn the values are i and -i.
TEST(ModarixKarep, OrderTwoRootsComeInOrder) {
  modarix_test::scratch_dir dir("karep_roots");
  run_karep({"P 1 21 1", "", {0, 0, 0}, false, 0, {}}, dir.file("a.mdx"));
  ASSERT_EQ(kp::ng, 2);
  EXPECT_NEAR(std::abs(dmat(1, 1, 1, 2) - 1.0), 0.0, 1e-6);
  EXPECT_NEAR(std::abs(dmat(1, 1, 2, 2) + 1.0), 0.0, 1e-6);
  run_karep({"P 1 21 1", "", {0, 0.5f, 0}, false, 0, {}}, dir.file("b.mdx"));
  ASSERT_EQ(kp::ng, 2);
  EXPECT_NEAR(std::abs(dmat(1, 1, 1, 2) - std::complex<double>(0, 1)), 0.0, 1e-6);
  EXPECT_NEAR(std::abs(dmat(1, 1, 2, 2) - std::complex<double>(0, -1)), 0.0, 1e-6);
  // Order 3 at k = 0: 1, exp(2 pi i/3), exp(4 pi i/3).
  run_karep({"P 3", "", {0, 0, 0}, true, 0, {}}, dir.file("c.mdx"));
  ASSERT_EQ(kp::ng, 3);
  EXPECT_NEAR(kp::irrep_phase(1, 1, 1, 2), 0.0f, 1e-6);
  EXPECT_NEAR(kp::irrep_phase(1, 1, 2, 2), 1.0f / 3.0f, 1e-6);
  EXPECT_NEAR(kp::irrep_phase(1, 1, 3, 2), 2.0f / 3.0f, 1e-6);
}

TEST(ModarixKarep, UnknownGroupStopsWithTheMessage) {
  modarix_test::scratch_dir dir("karep_unknown");
  ASSERT_EQ(un::open_unit(2, dir.file("u.mdx"), "replace", "asis", "write"), 0);
  try {
    kp::karep(2, {0, 0, 0}, "GM", "Q 9 9", false);
    FAIL() << "no stop";
  } catch (const crystlib::program_stop& e) {
    EXPECT_EQ(std::string(e.what()),
              " => Generators of the Space group: Q 9 9 not determined!\n => Please provide the generators in a XX.in "
              "file\n => Give the group by its generators: a GEN line in place of SPGR");
  }
}

// decmpl: 0, -1, i, -i and a small number below the real axis.
TEST(ModarixKarep, DecmplPins) {
  struct row {
    std::complex<float> c;
    float mod, phase;
  };
  const row rows[] = {
      {{0, 0}, 0, 0}, {{-1, 0}, 1, 12}, {{0, 1}, 1, 6}, {{0, -1}, 1, 18}, {{1, 0}, 1, 0}, {{0, -0.04f}, 0.04f, 18},
  };
  for (const auto& r : rows) {
    float m = -1, p = -1;
    kp::decmpl(r.c, m, p);
    EXPECT_NEAR(m, r.mod, 1e-6) << r.c;
    EXPECT_NEAR(p, r.phase, 1e-4) << r.c;
  }
}

// expon: phases of the translation difference in 24ths, in [0, 24), values
// within 1e-4 below 24 taken as 0.
TEST(ModarixKarep, ExponPins) {
  kp::elem a = kp::identity_elem(), b = kp::identity_elem();
  a(2, 4) = 12;  // 1/2 along b
  EXPECT_FLOAT_EQ(kp::expon({0, 0.5f, 0}, a, b), 6.0f);
  EXPECT_FLOAT_EQ(kp::expon({0, -0.5f, 0}, a, b), 18.0f);
  a(2, 4) = 48;  // two periods
  EXPECT_FLOAT_EQ(kp::expon({0, 0.5f, 0}, a, b), 0.0f);
  a(2, 4) = 1;
  EXPECT_FLOAT_EQ(kp::expon({0, 23.99999f, 0}, a, b), 0.0f);
}

// The intertwiner of a representation with itself: the identity spans the
// solutions and the null vector's -1 at its free variable gives U = -I. A
// system of full rank stops the run with its message.
TEST(ModarixKarep, IntertwiningMatrix) {
  kp::rep1.allocate(6, 6, 12, 48, 2);
  kp::rep2.allocate(6, 6, 12, 48, 2);
  // Representation 1 at elements 2 (sigma_z) and 3 (sigma_x).
  kp::rep1(1, 1, 1, 2, 1) = 1;
  kp::rep1(2, 2, 1, 2, 1) = 1;
  kp::rep2(2, 2, 1, 2, 1) = 12;
  kp::rep1(1, 2, 1, 3, 1) = 1;
  kp::rep1(2, 1, 1, 3, 1) = 1;
  crystlib::fvec<int, 8> genpos{1, 2, 3};
  kp::step_tables t;
  t.iconj[2][2] = 2;
  t.iconj[2][3] = 3;
  crystlib::fmat<float, 3, 3> um, up;
  int r0 = 0, c0 = 0;
  float theta = -1;
  kp::unitrn(2, 2, 1, genpos, t, 1, um, up, r0, c0, theta, 2);
  EXPECT_NEAR(um(1, 1), 1, 1e-6);
  EXPECT_NEAR(um(2, 2), 1, 1e-6);
  EXPECT_NEAR(up(1, 1), 12, 1e-4);
  EXPECT_NEAR(up(2, 2), 12, 1e-4);
  EXPECT_NEAR(um(1, 2), 0, 1e-6);
  EXPECT_NEAR(um(2, 1), 0, 1e-6);
  EXPECT_EQ(r0, 1);
  EXPECT_EQ(c0, 1);
  EXPECT_NEAR(theta, 0, 1e-4);  // U^2 = I
  // Both conjugated generators the identity, the generators sigma_z and
  // -sigma_z: U = sigma_z U and U = -sigma_z U leave only U = 0.
  kp::rep1(1, 1, 1, 4, 1) = 1;
  kp::rep1(2, 2, 1, 4, 1) = 1;
  kp::rep1(1, 1, 1, 5, 1) = 1;
  kp::rep1(2, 2, 1, 5, 1) = 1;
  t.iconj[2][2] = 4;
  t.iconj[2][3] = 5;
  kp::rep1(1, 2, 1, 3, 1) = 0;
  kp::rep1(2, 1, 1, 3, 1) = 0;
  kp::rep1(1, 1, 1, 3, 1) = 1;
  kp::rep1(2, 2, 1, 3, 1) = 1;
  kp::rep2(1, 1, 1, 3, 1) = 12;  // Y_2 = -sigma_z
  try {
    kp::unitrn(2, 2, 1, genpos, t, 1, um, up, r0, c0, theta, 2);
    FAIL() << "no stop";
  } catch (const crystlib::program_stop& e) {
    EXPECT_EQ(std::string(e.what()),
              " => No intertwining matrix: the system of a self-conjugate representation has full rank");
  }
  kp::rep1.deallocate();
  kp::rep2.deallocate();
}
