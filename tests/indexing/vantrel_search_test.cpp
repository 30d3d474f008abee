// The searches of the cubic to orthorhombic systems on line lists of known
// cells: the cell is found, refined within its standard deviations, and a
// system of higher symmetry than the true one finds nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "vantrel_fixture.h"

using namespace vantrel_test;
namespace v4 = indexing::vantrel04;

namespace {

struct search_case {
  const char* name;
  int system;
  int n_imp;
  int zero_refine;
};
// Printed by name (the test framework would otherwise print the bytes,
// padding among them).
void PrintTo(const search_case& c, std::ostream* os) { *os << c.name; }

// The largest standard deviation of a length of each listed solution, in the
// order of the store.
std::vector<float> length_sigmas(const std::string& listing) {
  std::vector<float> out;
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t p = line.find("STANDARD DEVIATIONS :");
    if (p == std::string::npos) continue;
    std::istringstream v(line.substr(p + 21));
    float x, m = 0;
    for (int i = 0; i < 3 && v >> x; ++i) m = std::max(m, x);
    out.push_back(m);
  }
  return out;
}

// The stored solution k matches the true cell (lengths in ascending order for
// the orthorhombic system, the Niggli cell for monoclinic ones) within three
// standard deviations plus 0.002 A.
bool matches(int k, const known_case& c, float sigma) {
  double want[3] = {c.cell[0], c.cell[1], c.cell[2]};
  float got[3] = {v4::solut.sol_a(k), v4::solut.sol_b(k), v4::solut.sol_c(k)};
  if (c.system >= 4) {
    if (c.system >= 5) std::copy(c.niggli, c.niggli + 3, want);
    std::sort(want, want + 3);
    std::sort(got, got + 3);
  }
  const float tol = 3.0f * sigma + 0.002f;
  return std::fabs(got[0] - want[0]) < tol && std::fabs(got[1] - want[1]) < tol && std::fabs(got[2] - want[2]) < tol;
}

}  // namespace

class SearchKnownCells : public ::testing::TestWithParam<search_case> {};

TEST_P(SearchKnownCells, FindsTheTrueCell) {
  const auto& p = GetParam();
  const known_case c = find_case(p.name);
  ASSERT_FALSE(c.two_theta.empty()) << p.name;
  listing_files files(p.name);
  run_options o;
  o.n_imp = p.n_imp;
  o.zero_refine = p.zero_refine;
  fill_records(c.two_theta, o);
  search(p.system);
  const std::string listing = files.listing();
  ASSERT_GT(v4::solut.n_stored, 0) << listing;
  const std::vector<float> sigma = length_sigmas(listing);
  ASSERT_EQ(static_cast<int>(sigma.size()), v4::solut.n_stored);
  bool found = false;
  for (int k = 1; k <= v4::solut.n_stored; ++k)
    if (v4::solut.sol_system(k) == p.system && matches(k, c, sigma[k - 1])) found = true;
  EXPECT_TRUE(found) << listing;
}

INSTANTIATE_TEST_SUITE_P(Cells, SearchKnownCells,
                         ::testing::Values(search_case{"nacl", 1, 0, 0}, search_case{"nacl_zero", 1, 0, 1},
                                           search_case{"nacl_impurity", 1, 1, 0}, search_case{"rutile", 2, 0, 0},
                                           search_case{"rutile_zero", 2, 0, 1}, search_case{"zinc", 3, 0, 0},
                                           search_case{"corundum", 3, 0, 0}, search_case{"aragonite", 4, 0, 0},
                                           search_case{"aragonite_impurity", 4, 1, 0},
                                           search_case{"baddeleyite", 5, 0, 0},
                                           search_case{"mono_synthetic", 5, 0, 0}, search_case{"mono_c", 5, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// M(N) and F(N) of every solution of the searches against the published
// definitions (scripts/check_vantrel_fom.py), to the printed digit.
TEST(FiguresOfMerit, AgreeWithThePublishedDefinitions) {
  struct run {
    const char* name;
    int system, n_imp, zero_refine;
  };
  const run runs[] = {{"nacl", 1, 0, 0},   {"nacl_zero", 1, 0, 1},  {"nacl_impurity", 1, 1, 0},
                      {"rutile", 2, 0, 0}, {"rutile_zero", 2, 0, 1}, {"zinc", 3, 0, 0},
                      {"corundum", 3, 0, 0}, {"aragonite", 4, 0, 0}, {"aragonite_impurity", 4, 1, 0}};
  struct solution {
    std::string name;
    int system;
    float par[3];
    float z2t;
    std::string m, f;
  };
  std::vector<solution> got;
  for (const auto& r : runs) {
    const known_case c = find_case(r.name);
    listing_files files(r.name);
    run_options o;
    o.n_imp = r.n_imp;
    o.zero_refine = r.zero_refine;
    fill_records(c.two_theta, o);
    indexing::vantrel_mess::progress.connect([&](const std::string& line) {
      const std::size_t p = line.find("CELL VOLUME");
      if (p == std::string::npos) return;
      solution s{r.name, r.system, {}, 0, "", ""};
      const int n = r.system == 1 ? 1 : r.system <= 3 ? 2 : 3;
      for (int i = 1; i <= n; ++i) s.par[i - 1] = v4::rec.rec_par(i);
      s.z2t = r.zero_refine ? 2.0f * v4::dsd.rad_to_deg * v4::rec.rec_par(n + 1) : 0.0f;
      const std::size_t mp = line.find(")=", line.find("M(")), fp = line.find(")=", line.find("F("));
      s.m = line.substr(mp + 2, 6);
      s.f = line.substr(fp + 2, 6);
      got.push_back(s);
    });
    search(r.system);
    indexing::vantrel_mess::progress.connect(nullptr);
  }
  const std::string dir = std::string(TEST_DATA_DIR) + "/indexing/";
  if (std::getenv("VANTREL_WRITE_FOM_CELLS")) {
    std::ofstream out(dir + "vantrel_fom_cells.txt");
    for (const auto& s : got) {
      char buf[256];
      std::snprintf(buf, sizeof buf, "%s %d %d %.9g %.9g %.9g %.9g\n", s.name.c_str(),
                    static_cast<int>(find_case(s.name).two_theta.size()), s.system, s.par[0], s.par[1], s.par[2],
                    s.z2t);
      out << buf;
    }
  }
  std::ifstream cells(dir + "vantrel_fom_cells.txt"), expected(dir + "vantrel_fom_expected.txt");
  std::string line;
  std::vector<std::string> want;
  while (std::getline(expected, line))
    if (!line.empty() && line[0] != '#') want.push_back(line);
  ASSERT_EQ(want.size(), got.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    std::getline(cells, line);
    std::istringstream cs(line);
    std::string name;
    int n = 0, system = 0;
    float par[3], z;
    cs >> name >> n >> system >> par[0] >> par[1] >> par[2] >> z;
    EXPECT_EQ(name, got[i].name);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(par[k], got[i].par[k], 1e-7f) << name;
    EXPECT_NEAR(z, got[i].z2t, 1e-6f) << name;
    std::istringstream ws(want[i]);
    std::string wname, wm, wf;
    ws >> wname >> wm >> wf;
    auto trim = [](std::string s) { return s.substr(s.find_first_not_of(' ')); };
    EXPECT_EQ(trim(got[i].m), wm) << name;
    EXPECT_EQ(trim(got[i].f), wf) << name;
  }
}

TEST(SearchKnownCells, HigherSymmetryThanTheTrueOneFindsNothing) {
  struct row {
    const char* name;
    int system;
  };
  for (const row& r : {row{"rutile", 1}, row{"aragonite", 2}, row{"aragonite", 3}, row{"baddeleyite", 4}}) {
    listing_files files("higher");
    fill_records(find_case(r.name).two_theta, run_options{});
    search(r.system);
    const std::string listing = files.listing();
    EXPECT_EQ(v4::solut.n_stored, 0) << r.name << " " << r.system << "\n" << listing;
    EXPECT_EQ(v4::dsd.vol_max, 2500.0f);
    EXPECT_NE(listing.find("ITERATION NUMBER AT EACH DICHOTOMY LEVEL :"), std::string::npos);
  }
}

// The candidate store: a copy is its own (writing it leaves the source as it
// was), a move carries the candidates over, and a run's records made anew
// read zero everywhere, also at the places a search wrote.
TEST(CandidateStore, CopiesMovesAndResets) {
  struct place {
    int j, n, level;
  };
  const place places[] = {{1, 1, 1}, {2, 7, 3}, {v4::max_lines, v4::max_cand, v4::max_levels}};
  v4::cand_index a;
  for (const place& p : places) {
    EXPECT_EQ(a(p.j, p.n, p.level), 0);
    a(p.j, p.n, p.level) = 100 * p.j + p.n;
  }
  v4::cand_index b(a);
  for (const place& p : places) b(p.j, p.n, p.level) += 1;
  v4::cand_index c(std::move(b));
  for (const place& p : places) {
    EXPECT_EQ(a(p.j, p.n, p.level), 100 * p.j + p.n);
    EXPECT_EQ(c(p.j, p.n, p.level), 100 * p.j + p.n + 1);
  }
  a = c;
  c = v4::cand_index{};
  for (const place& p : places) {
    EXPECT_EQ(a(p.j, p.n, p.level), 100 * p.j + p.n + 1);
    EXPECT_EQ(c(p.j, p.n, p.level), 0);
  }

  // A cubic search writes the first lines' candidates at every level.
  fill_records(find_case("nacl").two_theta, run_options{});
  crystlib::units::open_unit(8, "/dev/null", "unknown");
  crystlib::units::open_unit(v4::condensed_unit, "/dev/null", "unknown");
  search(1);
  crystlib::units::close_unit(8);
  crystlib::units::close_unit(v4::condensed_unit);
  ASSERT_GT(v4::baf.n_cand(1, 1), 0);
  v4::init_vantrel04();
  for (int level = 1; level <= v4::max_levels; ++level)
    for (int n = 1; n <= v4::max_cand; ++n)
      ASSERT_TRUE(v4::baf.cand_h(1, n, level) == 0 && v4::baf.cand_k(1, n, level) == 0 &&
                  v4::baf.cand_l(1, n, level) == 0)
          << n << " " << level;
}
