// Module maps_calculations: statistics against numpy, the peak search on maps
// made of Gaussians at known positions in P 1, P 21/c and F m -3 m, and the
// resampling against scipy.ndimage (tests/data/fft_reference.txt).
#include <gtest/gtest.h>

#include "tests/crystlib/fft_reference_gen.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/otl_geom_calc.h"
#include "crystlib/otl_maps_calculations.h"
#include "crystlib/otl_symmetry_build.h"

namespace {

using namespace crystlib;
namespace mc = crystlib::maps_calculations;
namespace cs = crystlib::crystallographic_symmetry;
namespace ct = crystlib::crystal_types;

using Gen = fft_reference_gen;

farray<float, 3> gen_map(int n1, int n2, int n3, std::uint64_t seed) {
  Gen g(seed);
  farray<float, 3> r(n1, n2, n3);
  for (auto& v : r) v = static_cast<float>(g.small());
  return r;
}

// Blocks of the reference file of one kind: header fields and value lines.
struct block {
  int n1, n2, n3;
  std::uint64_t seed;
  std::vector<std::vector<double>> rows;
};
std::vector<block> read_blocks(const std::string& kind) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/fft_reference.txt");
  EXPECT_TRUE(in.good());
  std::vector<block> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream h(line);
    std::string k;
    block b;
    int count = 0;
    h >> k >> b.n1 >> b.n2 >> b.n3 >> b.seed >> count;
    for (int i = 0; i < count; ++i) {
      std::getline(in, line);
      std::istringstream r(line);
      std::vector<double> row;
      double v;
      while (r >> v) row.push_back(v);
      b.rows.push_back(row);
    }
    if (k == kind) out.push_back(std::move(b));
  }
  return out;
}

TEST(MapsCalculations, StatisticsMatchNumpy) {
  const auto blocks = read_blocks("stat");
  ASSERT_EQ(blocks.size(), 2u);
  for (const auto& b : blocks) {
    const auto r = gen_map(b.n1, b.n2, b.n3, b.seed);
    float mx = 0, mn = 0, av = 0, sg = 0;
    mc::statistic_map(r, mx, mn, av, sg);
    EXPECT_FALSE(mc::err_maps);
    EXPECT_EQ(mx, *std::max_element(r.begin(), r.end()));
    EXPECT_EQ(mn, *std::min_element(r.begin(), r.end()));
    EXPECT_FLOAT_EQ(av, static_cast<float>(b.rows[0][1]));
    EXPECT_FLOAT_EQ(sg, static_cast<float>(b.rows[0][2]));
  }
  // A million points of the same large offset: single-precision sums would
  // lose the standard deviation.
  farray<float, 3> big(100, 100, 100);
  int n = 0;
  for (auto& v : big) v = 1000.0f + ((n++ % 2) ? 1.0f : -1.0f);
  float mx, mn, av, sg;
  mc::statistic_map(big, mx, mn, av, sg);
  EXPECT_EQ(av, 1000.0f);
  EXPECT_FLOAT_EQ(sg, 1.0f);
}

TEST(MapsCalculations, StatisticsEdgeCases) {
  farray<float, 3> empty(4, 0, 3);
  float mx = 7, mn = 7, av = 7, sg = 7;
  mc::statistic_map(empty, mx, mn, av, sg);
  EXPECT_TRUE(mc::err_maps);
  EXPECT_EQ(mc::err_mess_maps, "Any dimension on Rho is zero");
  EXPECT_EQ(mx, 7.0f);
  EXPECT_EQ(sg, 7.0f);
  farray<float, 3> flat(4, 4, 4);
  flat.fill(2.5f);
  mc::statistic_map(flat, mx, mn, av, sg);
  EXPECT_FALSE(mc::err_maps);
  EXPECT_EQ(mx, 2.5f);
  EXPECT_EQ(mn, 2.5f);
  EXPECT_EQ(av, 2.5f);
  EXPECT_EQ(sg, 0.0f);
}

// ---------------------------------------------------------------- peak search

struct atom_site {
  vec3f x;
  float height;
};

// All distinct images in the cell of x under the group.
std::vector<vec3f> orbit(const cs::group_symmetry_type& g, const vec3f& x) {
  std::vector<vec3f> out;
  for (int m = 1; m <= g.Multip; ++m) {
    vec3f y = cs::applyso(g.SymOp(m), x);
    for (int a = 1; a <= 3; ++a) y(a) -= std::floor(y(a));
    bool seen = false;
    for (const auto& z : out) {
      vec3f d = z - y;
      for (int a = 1; a <= 3; ++a) d(a) -= std::round(d(a));
      if (std::fabs(d(1)) + std::fabs(d(2)) + std::fabs(d(3)) < 1e-5f) seen = true;
    }
    if (!seen) out.push_back(y);
  }
  return out;
}

// A map of Gaussians (standard deviation sigma, in the cell's length unit) at
// every image of every site.
farray<float, 3> gaussian_map(const cs::group_symmetry_type& g, const ct::Cell_Type& cell, vec3i n,
                              const std::vector<atom_site>& sites, double sigma) {
  farray<float, 3> rho(n(1), n(2), n(3));
  std::vector<std::pair<vec3f, float>> centres;
  for (const auto& s : sites)
    for (const auto& y : orbit(g, s.x)) centres.push_back({y, s.height});
  for (int k = 1; k <= n(3); ++k)
    for (int j = 1; j <= n(2); ++j)
      for (int i = 1; i <= n(1); ++i) {
        const double p[3] = {(i - 1.0) / n(1), (j - 1.0) / n(2), (k - 1.0) / n(3)};
        double v = 0;
        for (const auto& [c, h] : centres) {
          double d[3];
          for (int a = 0; a < 3; ++a) {
            d[a] = p[a] - c(a + 1);
            d[a] -= std::round(d[a]);
          }
          double r2 = 0;
          for (int a = 0; a < 3; ++a) {
            double x = 0;
            for (int b = 0; b < 3; ++b) x += cell.Cr_Orth_cel(a + 1, b + 1) * d[b];
            r2 += x * x;
          }
          v += h * std::exp(-0.5 * r2 / (sigma * sigma));
        }
        rho(i, j, k) = static_cast<float>(v);
      }
  return rho;
}
farray<float, 3> gaussian_map(const cs::group_symmetry_type& g, const ct::Cell_Type& cell, int n,
                              const std::vector<atom_site>& sites, double sigma) {
  return gaussian_map(g, cell, vec3i{n, n, n}, sites, sigma);
}

// Fractional distance from p to the nearest lattice copy of some image of x.
double orbit_distance(const cs::group_symmetry_type& g, const vec3f& x, const vec3f& p) {
  double best = 1e9;
  for (const auto& y : orbit(g, x)) {
    double s = 0;
    for (int a = 1; a <= 3; ++a) {
      double d = p(a) - y(a);
      d -= std::round(d);
      s = std::max(s, std::fabs(d));
    }
    best = std::min(best, s);
  }
  return best;
}

struct group_case {
  const char* symbol;
  vec3f cell, angles;
  std::vector<atom_site> sites;
  double sigma;
  vec3i grid{48, 48, 48};
};

TEST(MapsCalculations, SearchFindsEachMaximumOnceAtItsPosition) {
  const group_case cases[] = {
      {"P 1", {8.0f, 9.0f, 10.0f}, {80.0f, 95.0f, 105.0f},
       {{{0.1f, 0.2f, 0.3f}, 10.0f}, {{0.62f, 0.71f, 0.35f}, 6.0f}, {{0.37f, 0.83f, 0.77f}, 3.0f}}, 0.25},
      {"P 21/c", {8.0f, 9.0f, 10.0f}, {90.0f, 100.0f, 90.0f},
       {{{0.13f, 0.21f, 0.33f}, 10.0f}, {{0.36f, 0.09f, 0.12f}, 5.0f}}, 0.25},
      {"F m -3 m", {5.6402f, 5.6402f, 5.6402f}, {90.0f, 90.0f, 90.0f},
       {{{0.0f, 0.0f, 0.0f}, 11.0f}, {{0.5f, 0.5f, 0.5f}, 17.0f}, {{0.25f, 0.25f, 0.25f}, 4.0f}}, 0.15},
      // Rutile on the grid the Fourier program picks for it, half as fine
      // along c: Ti on grid points at the cell's corner and centre, O on
      // x,x,0 between grid points, and a general position off the grid.
      {"P 42/m n m", {4.5936f, 4.5936f, 2.9587f}, {90.0f, 90.0f, 90.0f},
       {{{0.0f, 0.0f, 0.0f}, 22.0f}, {{0.30412f, 0.30412f, 0.0f}, 8.0f}, {{0.13f, 0.41f, 0.27f}, 3.0f}}, 0.2,
       {32, 32, 16}},
  };
  for (const auto& c : cases) {
    cs::group_symmetry_type g;
    cs::set_spacegroup(c.symbol, g);
    ASSERT_FALSE(cs::Err_Symm) << c.symbol;
    ct::Cell_Type cell;
    ct::set_crystal_cell(c.cell, c.angles, cell);
    const auto rho = gaussian_map(g, cell, c.grid, c.sites, c.sigma);
    int npeaks = 10;
    farray<float, 2> peaks(5, 10);
    mc::search_peaks(rho, g, cell, npeaks, peaks);
    ASSERT_FALSE(mc::err_maps) << mc::err_mess_maps;
    ASSERT_EQ(npeaks, static_cast<int>(c.sites.size())) << c.symbol;
    // Highest first: the sites sorted by height.
    auto sorted = c.sites;
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.height > b.height; });
    for (int p = 1; p <= npeaks; ++p) {
      const vec3f pos{peaks(1, p), peaks(2, p), peaks(3, p)};
      EXPECT_LT(orbit_distance(g, sorted[p - 1].x, pos), 1e-4) << c.symbol << " peak " << p;
      for (int a = 1; a <= 3; ++a) {
        EXPECT_GE(pos(a), g.R_Asym_Unit(a, 1)) << c.symbol << " peak " << p;
        EXPECT_LE(pos(a), g.R_Asym_Unit(a, 2) + 0.002f) << c.symbol << " peak " << p;
      }
      EXPECT_GT(peaks(4, p), 0.5f * sorted[p - 1].height) << c.symbol;
      EXPECT_EQ(peaks(5, p), 0.0f);
    }
  }
}

class PeakSearchP1 : public ::testing::Test {
 protected:
  void SetUp() override {
    cs::set_spacegroup("P 1", g);
    ct::set_crystal_cell(vec3f{10.0f, 10.0f, 10.0f}, vec3f{90.0f, 90.0f, 90.0f}, cell);
  }
  cs::group_symmetry_type g;
  ct::Cell_Type cell;
};

TEST_F(PeakSearchP1, StopsAtTheNumberWantedInBandOrder) {
  std::vector<atom_site> sites;
  for (int t = 0; t < 10; ++t)
    sites.push_back({{0.05f + 0.09f * t, 0.1f + 0.08f * t, 0.9f - 0.085f * t}, 10.0f - 0.6f * t});
  const auto rho = gaussian_map(g, cell, 32, sites, 0.4);
  int npeaks = 3;
  farray<float, 2> peaks(4, 3);
  mc::search_peaks(rho, g, cell, npeaks, peaks);
  ASSERT_EQ(npeaks, 3);
  for (int p = 1; p <= 3; ++p)
    EXPECT_LT(orbit_distance(g, sites[static_cast<std::size_t>(p - 1)].x, vec3f{peaks(1, p), peaks(2, p), peaks(3, p)}),
              2e-3);
}

TEST_F(PeakSearchP1, AbsoluteValueFindsTheHoles) {
  const auto rho = gaussian_map(g, cell, 32, {{{0.2f, 0.3f, 0.4f}, 4.0f}, {{0.7f, 0.6f, 0.5f}, -9.0f}}, 0.4);
  int npeaks = 5;
  farray<float, 2> peaks(4, 5);
  mc::search_peaks(rho, g, cell, npeaks, peaks);
  ASSERT_EQ(npeaks, 1);  // holes are not maxima
  EXPECT_LT(orbit_distance(g, {0.2f, 0.3f, 0.4f}, {peaks(1, 1), peaks(2, 1), peaks(3, 1)}), 2e-3);
  npeaks = 5;
  mc::search_peaks(rho, g, cell, npeaks, peaks, true);
  ASSERT_EQ(npeaks, 2);
  EXPECT_LT(orbit_distance(g, {0.7f, 0.6f, 0.5f}, {peaks(1, 1), peaks(2, 1), peaks(3, 1)}), 2e-3);
  EXPECT_LT(peaks(4, 1), -8.0f);
  EXPECT_GT(peaks(4, 2), 3.0f);
}

TEST_F(PeakSearchP1, GridEdgeCases) {
  farray<float, 2> peaks(4, 4);
  int npeaks = 4;
  // Flat and zero maps: no peaks.
  farray<float, 3> rho(8, 8, 8);
  mc::search_peaks(rho, g, cell, npeaks, peaks);
  EXPECT_FALSE(mc::err_maps);
  EXPECT_EQ(npeaks, 0);
  rho.fill(3.0f);
  npeaks = 4;
  mc::search_peaks(rho, g, cell, npeaks, peaks);
  EXPECT_EQ(npeaks, 0);
  // A sharp symmetric maximum on the last plane of x: its own grid position,
  // neighbours taken across the face.
  rho.fill(0.0f);
  rho(8, 3, 1) = 5.0f;
  rho(1, 3, 1) = rho(7, 3, 1) = 1.0f;
  npeaks = 4;
  mc::search_peaks(rho, g, cell, npeaks, peaks);
  ASSERT_EQ(npeaks, 1);
  EXPECT_EQ(peaks(1, 1), 7.0f / 8.0f);
  EXPECT_EQ(peaks(2, 1), 2.0f / 8.0f);
  EXPECT_EQ(peaks(3, 1), 0.0f);
  EXPECT_EQ(peaks(4, 1), 5.0f);
  // Two adjacent equal tops: only the first in increasing index; across the
  // face, the point on the last plane.
  rho.fill(0.0f);
  rho(4, 4, 4) = rho(5, 4, 4) = 2.0f;
  rho(1, 6, 6) = rho(8, 6, 6) = 1.0f;
  npeaks = 4;
  mc::search_peaks(rho, g, cell, npeaks, peaks);
  ASSERT_EQ(npeaks, 2);
  // The quadric moves each towards its twin, from the first point's plane.
  EXPECT_GE(peaks(1, 1), 3.0f / 8.0f);
  EXPECT_LT(peaks(1, 1), 3.5f / 8.0f);
  EXPECT_GE(peaks(1, 2), 7.0f / 8.0f);
  EXPECT_LT(peaks(1, 2), 7.5f / 8.0f);
  // Out of the contract: npeaks below 1, a group without operators.
  npeaks = 0;
  mc::search_peaks(rho, g, cell, npeaks, peaks);
  EXPECT_TRUE(mc::err_maps);
  EXPECT_NE(mc::err_mess_maps.find("npeaks"), std::string::npos);
  EXPECT_EQ(npeaks, 0);
  cs::group_symmetry_type none;
  npeaks = 2;
  mc::search_peaks(rho, none, cell, npeaks, peaks);
  EXPECT_TRUE(mc::err_maps);
  EXPECT_EQ(npeaks, 2);
}

TEST_F(PeakSearchP1, PositionRefinementRules) {
  // A Gaussian off the grid point is refined exactly (the quadric fits its
  // logarithm); a refined coordinate within 0.001 of 1 is stored as 0.
  farray<int, 3> nr(16, 16, 16);
  auto fill = [&](double cx, double cy, double cz) {
    for (int k = 1; k <= 16; ++k)
      for (int j = 1; j <= 16; ++j)
        for (int i = 1; i <= 16; ++i) {
          auto d = [](double a, double c) {
            double t = a - c;
            t -= 16.0 * std::round(t / 16.0);
            return t;
          };
          const double r2 = d(i - 1, cx) * d(i - 1, cx) + 0.7 * d(j - 1, cy) * d(j - 1, cy) + d(k - 1, cz) * d(k - 1, cz);
          nr(i, j, k) = nint(1.0e6 * std::exp(-0.5 * r2));
        }
  };
  fill(5.3, 7.8, 2.1);
  vec3f p = mc::peak_position(nr, 6, 9, 3);
  EXPECT_NEAR(p(1), 5.3 / 16, 1e-5);
  EXPECT_NEAR(p(2), 7.8 / 16, 1e-5);
  EXPECT_NEAR(p(3), 2.1 / 16, 1e-5);
  fill(15.995, 0.0, 0.0);  // 0.99969 of the cell
  p = mc::peak_position(nr, 16, 1, 1);
  EXPECT_EQ(p(1), 0.0f);
  // A flat neighbourhood (zero determinant): the grid point itself.
  nr.fill(7);
  p = mc::peak_position(nr, 3, 4, 5);
  EXPECT_EQ(p(1), 2.0f / 16);
  EXPECT_EQ(p(2), 3.0f / 16);
  EXPECT_EQ(p(3), 4.0f / 16);
}

TEST_F(PeakSearchP1, PeakListMergesCopiesAcrossCellFaces) {
  farray<float, 2> peaks(4, 4);
  int count = 0;
  mc::peak_list({0.002f, 0.5f, 0.5f, 3.0f}, g, cell, count, peaks);
  mc::peak_list({0.998f, 0.5f, 0.5f, 2.0f}, g, cell, count, peaks);
  EXPECT_EQ(count, 1);
  mc::peak_list({0.5f, 0.5f, 0.53f, 2.0f}, g, cell, count, peaks);  // 0.3 from the first: kept
  EXPECT_EQ(count, 2);
  // In P 21/c a symmetry copy is one peak; the first one found is kept.
  cs::group_symmetry_type p21c;
  cs::set_spacegroup("P 21/c", p21c);
  count = 0;
  const vec3f x{0.13f, 0.21f, 0.33f};
  mc::peak_list({x(1), x(2), x(3), 1.0f}, p21c, cell, count, peaks);
  const vec3f first{peaks(1, 1), peaks(2, 1), peaks(3, 1)};
  for (int m = 1; m <= p21c.Multip; ++m) {
    const vec3f y = cs::applyso(p21c.SymOp(m), x);
    mc::peak_list({y(1), y(2), y(3), 1.0f}, p21c, cell, count, peaks);
  }
  EXPECT_EQ(count, 1);
  EXPECT_EQ(peaks(1, 1), first(1));
}

// Peaks offered one at a time against the rule measured pair by pair: a
// point is a new peak unless some image of a stored peak, moved by a lattice
// translation, lies within 0.25 of its representative. Random points and
// points 0.2499 and 0.2501 from a stored peak along each axis, in cells from
// cubic to oblique and nearly flat (where no bound of the distance helps).
TEST(MapsCalculations, PeakListKeepsThePeaksThePairRuleKeeps) {
  auto into = [](float c) {
    float r = c + 10.0f - aint(c + 10.0f);
    if (r < 0.0f || r >= 1.0f) {
      r = c - std::floor(c);
      if (r >= 1.0f) r = 0.0f;
    }
    return r;
  };
  auto image = [&](const cs::seitz_op_type& op, const vec3f& x) {
    vec3f y = cs::applyso(op, x);
    for (int a = 1; a <= 3; ++a) y(a) = into(y(a));
    return y;
  };
  struct cell_case {
    vec3f abc, ang;
    const char* group;
  };
  const cell_case cases[] = {
      {{10, 10, 10}, {90, 90, 90}, "P 1"},
      {{10, 10, 10}, {90, 90, 90}, "F m -3 m"},
      {{5, 7, 30}, {50, 70, 110}, "P -1"},
      {{6.1f, 12.3f, 15.2f}, {90, 104.5f, 90}, "P 1 21/c 1"},
      {{3.1f, 3.1f, 40}, {90, 90, 120}, "P 63/m m c"},
      {{10, 10, 10}, {60, 60, 119.99f}, "P -1"},
  };
  for (const cell_case& c : cases) {
    SCOPED_TRACE(c.group);
    cs::group_symmetry_type g;
    cs::set_spacegroup(c.group, g);
    ct::Cell_Type cell;
    ct::set_crystal_cell(c.abc, c.ang, cell);
    std::vector<vec3f> points;
    std::uint32_t seed = 12345;
    auto uniform = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<float>((seed >> 8) % 100000) / 100000.0f;
    };
    for (int t = 0; t < 300; ++t) points.push_back({uniform(), uniform(), uniform()});
    const vec3f p0 = points.front();
    for (int a = 1; a <= 3; ++a)
      for (float dist : {0.2499f, 0.2501f, -0.2499f, -0.2501f}) {
        vec3f q = p0;
        const float axis = c.abc(a);
        q(a) += dist / axis;
        points.push_back(q);
      }
    farray<float, 2> peaks(4, static_cast<int>(points.size()));
    int count = 0, kept = 0, merged = 0;
    for (const vec3f& x : points) {
      // The representative as the search forms it.
      vec3f rep = x;
      bool found = false;
      for (int m = 1; m <= g.Multip && !found; ++m) {
        rep = image(g.SymOp(m), x);
        found = true;
        for (int a = 1; a <= 3; ++a)
          if (!(rep(a) >= g.R_Asym_Unit(a, 1) && rep(a) <= g.R_Asym_Unit(a, 2) + 0.002f)) found = false;
      }
      bool near = false;
      for (int n = 1; n <= count && !near; ++n)
        for (int m = 1; m <= g.Multip && !near; ++m) {
          vec3f d = image(g.SymOp(m), vec3f{peaks(1, n), peaks(2, n), peaks(3, n)}) - rep;
          for (int a = 1; a <= 3; ++a) d(a) -= std::round(d(a));
          near = geom_calculations::distance_fr(rep, rep + d, cell) <= 0.25f;
        }
      const int before = count;
      mc::peak_list({x(1), x(2), x(3), 1.0f}, g, cell, count, peaks);
      ASSERT_EQ(count, near ? before : before + 1) << x(1) << " " << x(2) << " " << x(3);
      if (!near) {
        EXPECT_EQ(peaks(1, count), rep(1));
        EXPECT_EQ(peaks(2, count), rep(2));
        EXPECT_EQ(peaks(3, count), rep(3));
      }
      (near ? merged : kept) += 1;
    }
    EXPECT_GT(kept, 1);
    EXPECT_GT(merged, 0);
  }
}

// ---------------------------------------------------------------- resampling

TEST(MapsCalculations, ExtendedMapInterpolatesAsScipy) {
  for (const auto& b : read_blocks("interp")) {
    const auto r = gen_map(b.n1, b.n2, b.n3, b.seed);
    const vec3i ng{b.n1, b.n2, b.n3};
    farray<float, 3> ext(b.n1 + 1, b.n2 + 1, b.n3 + 1);
    for (const auto& row : b.rows) {
      const float x = static_cast<float>(row[0]), y = static_cast<float>(row[1]), z = static_cast<float>(row[2]);
      // The first point of the box is the point asked for.
      mc::load_extendedmap(r, ng, {x, x + 0.5f, y, y + 0.5f, z, z + 0.5f}, ext);
      EXPECT_NEAR(ext(1, 1, 1), row[3], 2e-5) << x << " " << y << " " << z;
    }
  }
}

TEST(MapsCalculations, ExtendedMapEdgeCases) {
  const auto r = gen_map(8, 6, 4, 31);
  const vec3i ng{8, 6, 4};
  farray<float, 3> ext(9, 7, 5);
  // The whole cell (a bound within 0.0001 of 1 counts as 1): a copy with the
  // first planes repeated on the far faces.
  for (float top : {1.0f, 0.99995f}) {
    mc::load_extendedmap(r, ng, {0.0f, top, 0.0f, 1.0f, 0.0f, 1.0f}, ext);
    for (int k = 1; k <= 5; ++k)
      for (int j = 1; j <= 7; ++j)
        for (int i = 1; i <= 9; ++i) ASSERT_EQ(ext(i, j, k), r(i <= 8 ? i : 1, j <= 6 ? j : 1, k <= 4 ? k : 1));
  }
  // Shifted by one step along x: grid values, the x index moved by one.
  mc::load_extendedmap(r, ng, {0.125f, 1.125f, 0.0f, 1.0f, 0.0f, 1.0f}, ext);
  for (int k = 1; k <= 5; ++k)
    for (int j = 1; j <= 7; ++j)
      for (int i = 1; i <= 9; ++i)
        ASSERT_NEAR(ext(i, j, k), r(modulo(i, 8) + 1, j <= 6 ? j : 1, k <= 4 ? k : 1), 1e-5) << i << " " << j << " " << k;
  // Halfway between two grid points: their mean.
  mc::load_extendedmap(r, ng, {0.0625f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f}, ext);
  EXPECT_FLOAT_EQ(ext(1, 1, 1), 0.5f * (r(1, 1, 1) + r(2, 1, 1)));
  // An output too small or a bad grid: nothing written.
  farray<float, 3> small(8, 7, 5);
  small.fill(9.0f);
  mc::load_extendedmap(r, ng, {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}, small);
  for (float v : small) ASSERT_EQ(v, 9.0f);
}

TEST(MapsCalculations, SectionsInterpolateAsScipy) {
  for (const auto& b : read_blocks("sect")) {
    const auto r = gen_map(b.n1, b.n2, b.n3, b.seed);
    const vec3i ng{b.n1, b.n2, b.n3};
    farray<float, 2> sec(3, 3);
    for (const auto& row : b.rows) {
      const int code = static_cast<int>(row[0]), layer = static_cast<int>(row[1]);
      const float u = static_cast<float>(row[2]), v = static_cast<float>(row[3]);
      mc::load_section(r, ng, code, layer, {u, v, u + 0.5f, v + 0.5f}, {2, 2}, sec);
      EXPECT_NEAR(sec(1, 1), row[4], 2e-5) << code << " " << layer << " " << u << " " << v;
      EXPECT_EQ(sec(3, 3), 0.0f);
    }
  }
}

TEST(MapsCalculations, SectionEdgeCases) {
  const auto r = gen_map(8, 6, 4, 47);
  const vec3i ng{8, 6, 4};
  farray<float, 2> sec(9, 7), sec0(9, 7);
  // The plane z = 0 of the grid, its last row and column repeating the first.
  mc::load_section(r, ng, 1, 1, {0.0f, 0.0f, 1.0f, 1.0f}, {9, 7}, sec);
  for (int j = 1; j <= 7; ++j)
    for (int i = 1; i <= 9; ++i) ASSERT_NEAR(sec(i, j), r(i <= 8 ? i : 1, j <= 6 ? j : 1, 1), 1e-4) << i << " " << j;
  mc::load_section(r, ng, 1, 0, {0.0f, 0.0f, 1.0f, 1.0f}, {9, 7}, sec0);
  EXPECT_EQ(sec0, sec);
  // Limits beyond the cell repeat periodically.
  farray<float, 2> wide(5, 5);
  mc::load_section(r, ng, 2, 3, {-0.5f, -0.5f, 1.5f, 1.5f}, {5, 5}, wide);
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(wide(i, j), wide(i + 2, j), 1e-5);
  // Out of the contract: the section stays zero.
  for (auto [code, layer, nu] : {std::tuple{0, 1, 3}, {4, 1, 3}, {1, -1, 3}, {1, 1, 1}}) {
    sec.fill(5.0f);
    mc::load_section(r, ng, code, layer, {0.0f, 0.0f, 1.0f, 1.0f}, {nu, 3}, sec);
    for (float v : sec) ASSERT_EQ(v, 0.0f) << code << " " << layer << " " << nu;
  }
}

}  // namespace
