// Magnetisation-density maps: the hydrogen-like radial function, the map's
// integral (the atoms' populations), its space-group symmetry, the atoms
// listed, the grid rules and the binary map file read back record by record.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "engine/fexpu.h"
#include "engine/magdens.h"
#include "test_flipr_support.h"
#include "test_strfac_support.h"

namespace {

using namespace flipr_test;
namespace md = engine::magdens_mod;
constexpr double pi = 3.14159265358979323846;
constexpr double a0 = 1.0 / 1.88972604;

TEST(MagnetisationDensity, HydrogenLikeRadialFunctionInAngstromUnits) {
  for (double r : {0.1, 0.5, 1.3, 3.0}) {
    const double Z = 2.2, x = Z * r / a0;
    EXPECT_NEAR(md::hydrogen(1, 2, Z, r), std::pow(Z / a0, 1.5) * x * std::exp(-x / 2) / (2 * std::sqrt(6.0)), 1e-9) << r;
  }
  // 3p changes sign at rho = 2 Z r / (3 a0) = 4; 3d has no node.
  const double Z = 1.5, r4 = 6 * a0 / Z;
  EXPECT_GT(md::hydrogen(1, 3, Z, 0.99 * r4), 0.0);
  EXPECT_LT(md::hydrogen(1, 3, Z, 1.01 * r4), 0.0);
  for (double r = 0.05; r < 10; r += 0.5) EXPECT_GT(md::hydrogen(2, 3, Z, r), 0.0);
  EXPECT_EQ(md::hydrogen(2, 2, Z, 1.0), 0.0);
  // Normalised over r in angstroms.
  const double n = simpson([](double r) { return std::pow(md::hydrogen(3, 4, 2.0, r) * r, 2); }, 40.0);
  EXPECT_NEAR(n, 1.0, 1e-6);
}

// Sum over the cell (indices 1..n-1) times the volume of a grid cell.
double cell_integral(const md::density_grid& g) {
  double s = 0.0;
  for (int k = 1; k < g.n[2]; ++k)
    for (int j = 1; j < g.n[1]; ++j)
      for (int i = 1; i < g.n[0]; ++i) s += g.at(i, j, k);
  return s * tp::cellp(1).CellVol / (double(g.n[0] - 1) * (g.n[1] - 1) * (g.n[2] - 1));
}

md::density_grid grid(int n) {
  md::density_grid g;
  g.n[0] = g.n[1] = g.n[2] = n;
  g.rho.assign(size_t(n) * n * n, 0.0f);
  return g;
}

void dipo_atom(int j, const vec3f& x, float occ) {
  set_atom(j, "DIPO", x, j, {-2});
  tp::XL(j, 19) = occ, tp::XL(j, 20) = 0.3f, tp::XL(j, 21) = 0.5f, tp::XL(j, 22) = 40.0f, tp::XL(j, 23) = 0.8f;
  tp::XL(j, 24) = -20.0f, tp::XL(j, 25) = 3.5f;
}

TEST(MagnetisationDensity, MapIntegralIsThePopulationOfEveryImage) {
  model_guard g;
  // A small cell: the density reaches beyond half a cell, and an atom near a
  // corner is split over the cell's faces.
  struct c {
    std::string group;
    int images;
  };
  for (const c& t : {c{"P 1", 1}, c{"P 2/m", 4}, c{"I 4", 8}}) {
    set_phase({3.2f, 3.2f, 3.6f}, {90, 90, 90}, t.group);
    dipo_atom(1, {0.97f, 0.05f, 0.9f}, 0.8f);
    tp::XL(1, 5) = 0.5f;  // site occupancy
    auto gr = grid(33);
    md::add_dipo(1, 1, gr);
    EXPECT_NEAR(cell_integral(gr), t.images * 0.8 * 0.5, 2e-3) << t.group;
    // The multipole model: only the spherical terms carry density.
    set_atom(2, "MULT", {0.2f, 0.3f, 0.4f}, 2, {2, 3, 2, 2, 2, 2});
    tp::XL(2, 19) = 0.6f, tp::XL(2, 20) = 7.0f, tp::XL(2, 21) = 0.2f, tp::XL(2, 22) = 8.0f;
    tp::XL(2, 24) = 0.3f, tp::XL(2, 26) = 7.5f, tp::XL(2, 29) = -0.2f, tp::XL(2, 32) = 7.0f;
    auto gm = grid(33);
    md::add_mult(1, 2, gm);
    EXPECT_NEAR(cell_integral(gm), t.images * std::sqrt(4 * pi) * (0.6 + 0.2), 3e-3) << t.group;
  }
}

TEST(MagnetisationDensity, MapHasTheSymmetryOfTheSpaceGroup) {
  model_guard g;
  set_phase({6, 6, 5}, {90, 90, 90}, "P 4");
  dipo_atom(1, {0.11f, 0.27f, 0.33f}, 1.0f);
  const float c30 = std::cos(0.5236f), s30 = std::sin(0.5236f);
  tp::den_nlm(1).mat(2, 2) = c30, tp::den_nlm(1).mat(2, 3) = -s30, tp::den_nlm(1).mat(3, 2) = s30, tp::den_nlm(1).mat(3, 3) = c30;
  const int n = 33, m = n - 1;
  auto gr = grid(n);
  md::add_dipo(1, 1, gr);
  double peak = 0.0;
  for (float v : gr.rho) peak = std::max(peak, double(v));
  ASSERT_GT(peak, 0.0);
  // (x, y, z) -> (-y, x, z) maps grid point (i, j, k) to (m - j + 1 mod m, i, k).
  for (int k = 1; k < n; ++k)
    for (int j = 1; j < n; ++j)
      for (int i = 1; i < n; ++i) {
        const int i2 = (m - (j - 1)) % m + 1;
        ASSERT_NEAR(gr.at(i2, i, k), gr.at(i, j, k), 1e-4 * peak) << i << " " << j << " " << k;
      }
}

struct map_file {
  std::vector<std::string> rec;
  size_t bytes = 0;
  explicit map_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    bytes = s.size();
    size_t p = 0;
    while (p + 4 <= s.size()) {
      int32_t a, b;
      std::memcpy(&a, s.data() + p, 4);
      EXPECT_LE(p + 8 + size_t(a), s.size());
      if (p + 8 + size_t(a) > s.size()) break;
      std::memcpy(&b, s.data() + p + 4 + a, 4);
      EXPECT_EQ(a, b);
      rec.push_back(s.substr(p + 4, size_t(a)));
      p += 8 + size_t(a);
    }
  }
  float r4(size_t r, size_t off) const {
    float v;
    std::memcpy(&v, rec[r].data() + off, 4);
    return v;
  }
  int32_t i4(size_t r, size_t off) const {
    int32_t v;
    std::memcpy(&v, rec[r].data() + off, 4);
    return v;
  }
};

// The phase of the map-file tests: job "sample", P 2/m, a dipole atom first.
void dipole_sample() {
  engine::tessival_inout::FILENAM = "sample";
  set_phase({6.25f, 8.0f, 12.5f}, {90, 90, 90}, "P 2/m");
  dipo_atom(1, {0.1f, 0.2f, 0.3f}, 1.0f);
}

TEST(MagnetisationDensityFile, RecordsOfATwoAtomMapReadBack) {
  model_guard g;
  strfac_test::scratch_listing dir("magdens_file");
  dipole_sample();
  set_atom(2, "MPOL", {0.5f, 0.5f, 0.5f});  // listed, no density
  set_atom(3, "Fe", {0.2f, 0.2f, 0.2f});    // not listed
  tp::NATOM(1) = 3;
  const std::string name = md::densmap(1, 0, 3, crystlib::fvec<int, 3>{32, 32, 32});
  EXPECT_EQ(name, "sample_dens_1.bin");
  map_file f(name);
  ASSERT_EQ(f.rec.size(), 1034u);
  EXPECT_EQ(f.bytes, 209769u);
  EXPECT_EQ(f.rec[0].substr(0, 26), " Magnetization Density map");
  EXPECT_EQ(f.rec[1], "03.20");
  EXPECT_EQ(f.rec[2].size(), 228u);
  EXPECT_NEAR(f.r4(2, 4), 8.0f, 0.0f);
  EXPECT_EQ(f.rec[3].substr(0, 20), crystlib::cut(tp::Spgr(1).SPG_Symb, 20) + std::string(20 - crystlib::cut(tp::Spgr(1).SPG_Symb, 20).size(), ' '));
  EXPECT_EQ(f.i4(3, 20 + 456), tp::Spgr(1).Multip);
  EXPECT_EQ(f.i4(4, 0), 2);
  EXPECT_EQ(f.rec[5].size(), 2u * 292u);
  EXPECT_EQ(f.rec[5].substr(0, 4), "At1 ");
  EXPECT_NEAR(f.r4(5, 292 + 28), 0.5f, 0.0f);  // x of the MPOL atom
  // Grid, real statistics, map records.
  EXPECT_EQ(f.i4(8, 0), 32);
  std::vector<float> v;
  for (size_t r = 10; r < f.rec.size(); ++r)
    for (size_t k = 0; k < 32; ++k) v.push_back(f.r4(r, 4 * k));
  auto at = [&](int i, int j, int k) { return v[size_t((i - 1) * 32 * 32 + (j - 1) * 32 + (k - 1))]; };
  double mn = 1e30, mx = -1e30, s = 0, s2 = 0;
  int cnt = 0;
  for (int i = 1; i < 32; ++i)
    for (int j = 1; j < 32; ++j)
      for (int k = 1; k < 32; ++k) {
        const double x = at(i, j, k);
        mn = std::min(mn, x), mx = std::max(mx, x), s += x, s2 += x * x, ++cnt;
      }
  EXPECT_FLOAT_EQ(f.r4(8, 12), float(mn));
  EXPECT_FLOAT_EQ(f.r4(8, 16), float(mx));
  EXPECT_GT(mx, 0.0);
  EXPECT_NEAR(f.r4(9, 0), s / cnt, 1e-6 * mx);
  EXPECT_NEAR(f.r4(9, 4), std::sqrt(s2 / cnt - (s / cnt) * (s / cnt)), 1e-5 * mx);
  for (int a = 1; a <= 32; ++a)
    for (int b = 1; b <= 32; ++b) {
      ASSERT_EQ(at(32, a, b), at(1, a, b));
      ASSERT_EQ(at(a, 32, b), at(a, 1, b));
      ASSERT_EQ(at(a, b, 32), at(a, b, 1));
    }
}

TEST(MagnetisationDensityFile, GridRulesAndAPhaseWithoutDensityAtoms) {
  model_guard g;
  strfac_test::scratch_listing dir("magdens_grid");
  engine::tessival_inout::FILENAM = "sample";
  int n[3];
  set_phase({6.25f, 8.0f, 12.5f}, {90, 90, 90});
  md::default_grid(1, n);
  EXPECT_EQ(n[0], 32);
  EXPECT_EQ(n[1], 40);
  EXPECT_EQ(n[2], 61);
  set_phase({12.2f, 6.4f, 20.0f}, {90, 90, 90});
  md::default_grid(1, n);
  EXPECT_EQ(n[0], 60);
  EXPECT_EQ(n[1], 32);
  EXPECT_EQ(n[2], 61);
  set_atom(1, "OCTU", {0.1f, 0.1f, 0.1f});
  map_file f(md::densmap(1, 0, 1, crystlib::fvec<int, 3>{10, 10, 10}));
  ASSERT_EQ(f.rec.size(), 10u + 100u);
  EXPECT_EQ(f.i4(4, 0), 1);
  set_atom(1, "Fe", {0.1f, 0.1f, 0.1f});
  map_file e(md::densmap(1, 0, 1, crystlib::fvec<int, 3>{10, 10, 10}));
  EXPECT_EQ(e.i4(4, 0), 0);
  EXPECT_EQ(e.rec[5].size(), 0u);
  EXPECT_EQ(e.r4(8, 16), 0.0f);
  for (auto bad : {crystlib::fvec<int, 3>{1, 10, 10}, crystlib::fvec<int, 3>{10, 10, 0}})
    EXPECT_THROW(md::densmap(1, 0, 1, bad), crystlib::program_stop);
  // The end of the run writes the map of a phase on its computed grid.
  tp::NATOM(1) = 1;
  engine::fexpu::later::densmap(1);
  map_file d("sample_dens_1.bin");
  ASSERT_EQ(d.rec.size(), 10u + 60u * 32u);
  EXPECT_EQ(d.i4(8, 0), 60);
  EXPECT_EQ(d.i4(8, 8), 61);
}

TEST(MagnetisationDensityFile, AFullDiskStopsTheRunAndKeepsTheOldMap) {
  model_guard g;
  strfac_test::scratch_listing dir("magdens_full");
  dipole_sample();
  tp::NATOM(1) = 1;
  const std::string name = md::densmap(1, 0, 1, crystlib::fvec<int, 3>{10, 10, 10});
  auto whole = [](const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  const std::string old = whole(name);
  ASSERT_FALSE(old.empty());
  // A file-size limit below the 32-cube map makes its writes fail, as a
  // full disk does: the run stops naming the file, the old map stands.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{50000, 50000};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    try {
      md::densmap(1, 0, 1, crystlib::fvec<int, 3>{32, 32, 32});
    } catch (const crystlib::program_stop& e) {
      ::_exit(std::string(e.what()) == " => Error writing the file: sample_dens_1.bin (write)" ? 3 : 4);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(whole(name), old);
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

}  // namespace
