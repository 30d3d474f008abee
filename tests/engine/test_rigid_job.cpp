// A rigid-body job end to end through the tessicon program
// (tests/data/engine/rigid_job, made by scripts/gen_rigid_job_fixture.py
// with cctbx): barium sulfate in P 21/c with the sulfate a rigid tetrahedron
// placed by its origin and three orientation angles, measured with
// constant-wavelength neutrons; the group is given once by the Cartesian
// coordinates of its atoms and once as a Z-matrix molecule. At the true model the engine places the
// group atoms where the simulation put them and calculates the simulated
// pattern; from a displaced start the refinement of origin, angles, group B,
// the free barium atom, scale, zero, background and a monoclinic cell comes
// back to the true values within their deviations, keeps the group rigid in
// the refined cell, and rewrites a control file that a second run reads
// back at the minimum; with the group in spherical coordinates its S-O
// distance is refined as well, as a TLS group its T.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_run_control_support.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;

using vec3 = std::array<double, 3>;
using mat3 = std::array<vec3, 3>;

fs::path fixture(const std::string& name) { return fs::path(TEST_DATA_DIR) / "engine" / "rigid_job" / name; }

void copy_job(const fs::path& dir, const std::string& pcr) {
  for (const std::string& f : {pcr + ".pcr", std::string("rigid.dat")}) fs::copy_file(fixture(f), dir / f);
}

// The jobs: the control file of the refinement, that of the true model
// (none: the job shares the Cartesian group's), the true values, and the
// column of the group's own frame in rigid_frames.txt. The group is given by
// the Cartesian coordinates of its atoms, by spherical ones (distance, polar
// angle, azimuth in degrees) with the S-O distance refined too, or as a
// Z-matrix molecule; the Cartesian job also as phase 2 of a job whose phase
// 1 (silicon of scale 0) adds nothing to the pattern, with the group a
// TLS group whose isotropic T takes the place of the group B, and with
// three of the O atoms a satellite group attached at the S atom, which
// follows the main group's THETA and PHI (no single frame: frame -1).
struct job {
  const char* code;
  const char* true_model;
  const char* values;
  int frame;
};
constexpr job jobs[] = {{"rigid", "rigid_true", "true_values.txt", 0},
                        {"rigid_s", nullptr, "rigid_s_true_values.txt", 0},
                        {"rigid_2ph", nullptr, "rigid_2ph_true_values.txt", 0},
                        {"rigid_tls", nullptr, "rigid_tls_true_values.txt", 0},
                        {"rigid_sat", nullptr, "true_values.txt", -1},
                        {"rigid_z", "rigid_z_true", "rigid_z_true_values.txt", 1}};

// The group atoms in the group's own Cartesian frame (A).
std::map<std::string, vec3> group_frame_atoms(int column) {
  std::map<std::string, vec3> out;
  std::ifstream in(fixture("rigid_frames.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::string label;
    std::array<double, 6> v{};
    w >> label;
    for (double& x : v) w >> x;
    out[label] = {v[3 * column], v[3 * column + 1], v[3 * column + 2]};
  }
  return out;
}

struct truth {
  double value = 0;
  std::string name;  // in the listing's final list of refined parameters
};

// The "key value listing-name" lines of the true-value file.
std::map<std::string, truth> true_values(const std::string& file) {
  std::map<std::string, truth> v;
  std::ifstream in(fixture(file));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::string key;
    truth t;
    w >> key >> t.value >> t.name;
    v[key] = t;
  }
  return v;
}

// The console's chi-square of every cycle (two decimals) and the Bragg
// contribution's (four decimals).
std::vector<double> console_values(const std::string& log, const std::string& re_text) {
  std::vector<double> out;
  const std::regex re(re_text);
  for (std::sregex_iterator it(log.begin(), log.end(), re), end; it != end; ++it) out.push_back(std::stod((*it)[1]));
  return out;
}
std::vector<double> cycle_chi2(const std::string& log) {
  return console_values(log, R"(=> R-Factors:.*Chi2:\s*(\S+))");
}
std::vector<double> bragg_chi2(const std::string& log) {
  return console_values(log, R"(Global user-weigthed Chi2 \(Bragg contrib\.\):\s*(\S+))");
}

// The calculated column of a profile file of one phase without excluded
// regions: observed, then calculated counts, from the line after the
// reflection counts on.
std::vector<double> calculated_profile(const fs::path& p, double& thmin, double& step) {
  const std::vector<std::string> lines = rc::read_lines(p);
  EXPECT_GE(lines.size(), 6u);
  if (lines.size() < 6) return {};
  // The range line runs its fields together: they are taken by column.
  std::istringstream counts(lines[3]);
  thmin = std::stod(lines[2].substr(8, 8));
  step = std::stod(lines[2].substr(16, 8));
  int nphase = 0, npts = 0;
  counts >> nphase >> npts;
  std::vector<double> v;
  for (size_t at = 5; at < lines.size() && static_cast<int>(v.size()) < 2 * npts; ++at) {
    std::istringstream w(lines[at]);
    for (double x; w >> x;) v.push_back(x);
  }
  EXPECT_EQ(static_cast<int>(v.size()), 2 * npts);
  return std::vector<double>(v.begin() + npts, v.end());
}

// The simulation's noiseless pattern, by 2theta in thousandths of a degree.
std::map<long, double> simulated_profile() {
  std::map<long, double> y;
  std::ifstream in(fixture("rigid_calc.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    double x = 0, c = 0;
    w >> x >> c;
    y[std::lround(x * 1000)] = c;
  }
  return y;
}

// x, y, z of every atom line of the rigid-body phase of a control file
// (label first, type second, three coordinates).
std::map<std::string, vec3> atom_positions(const std::string& pcr) {
  std::map<std::string, vec3> p;
  const std::regex re(R"((?:^|\n)(Ba|SO\d) +\S+ +(\S+) +(\S+) +(\S+))");
  for (std::sregex_iterator it(pcr.begin(), pcr.end(), re), end; it != end; ++it)
    p[(*it)[1]] = {std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])};
  return p;
}

// The cell of the last phase (the rigid-body one).
std::array<double, 6> cell_of(const std::string& pcr) {
  const std::regex re(R"(#Cell Info\s*\n((?:\s*\S+){6}))");
  std::string last;
  for (std::sregex_iterator it(pcr.begin(), pcr.end(), re), end; it != end; ++it) last = (*it)[1];
  EXPECT_FALSE(last.empty()) << pcr;
  std::istringstream w(last);
  std::array<double, 6> c{};
  for (double& x : c) w >> x;
  return c;
}

// The group's origin (fractional), THETA, PHI and CHI (degrees) from the
// first atom's lines of a control file.
struct group_frame {
  vec3 origin{};
  double theta = 0, phi = 0, chi = 0;
};

group_frame frame_of(const std::string& pcr) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(
      pcr, m, std::regex(R"(\nSO1 +S +(?:\S+ +){6}(\S+) +(\S+) +\S+[^\n]*\n[^\n]*\n +(?:\S+ +){3}(\S+) +(\S+) +(\S+) +(\S+))")))
      << pcr;
  group_frame g;
  g.theta = std::stod(m[1]);
  g.phi = std::stod(m[2]);
  g.origin = {std::stod(m[3]), std::stod(m[4]), std::stod(m[5])};
  g.chi = std::stod(m[6]);
  return g;
}

mat3 mul(const mat3& a, const mat3& b) {
  mat3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

// Where the group puts an atom of internal Cartesian coordinates X:
// x = H (R X) + origin, R = Rz(PHI) Ry(THETA) Rz(CHI), H the inverse of the
// cell's fractional-to-Cartesian matrix with x along a and y in the
// ab-plane (an upper triangle, solved by back substitution).
vec3 place(const std::array<double, 6>& cell, const group_frame& g, const vec3& X) {
  const double d2r = 3.14159265358979323846 / 180.0;
  auto rz = [](double a) { return mat3{vec3{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}; };
  auto ry = [](double a) { return mat3{vec3{std::cos(a), 0, std::sin(a)}, {0, 1, 0}, {-std::sin(a), 0, std::cos(a)}}; };
  const mat3 R = mul(mul(rz(g.phi * d2r), ry(g.theta * d2r)), rz(g.chi * d2r));
  vec3 y{};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) y[i] += R[i][k] * X[k];
  const double a = cell[0], b = cell[1], c = cell[2];
  const double ca = std::cos(cell[3] * d2r), cb = std::cos(cell[4] * d2r), cg = std::cos(cell[5] * d2r);
  const double sb = std::sin(cell[4] * d2r), sg = std::sin(cell[5] * d2r);
  const double cas = (cb * cg - ca) / (sb * sg), sas = std::sqrt(1 - cas * cas);
  const mat3 M{vec3{a, b * cg, c * cb}, {0, b * sg, -c * sb * cas}, {0, 0, c * sb * sas}};
  vec3 f{};
  f[2] = y[2] / M[2][2];
  f[1] = (y[1] - M[1][2] * f[2]) / M[1][1];
  f[0] = (y[0] - M[0][1] * f[1] - M[0][2] * f[2]) / M[0][0];
  for (int i = 0; i < 3; ++i) f[i] += g.origin[i];
  return f;
}

// Every group atom of a control file sits where the file's origin, angles
// and cell place the atoms of the group's own frame.
void expect_group_placed_by_its_file(const std::string& pcr, const std::map<std::string, vec3>& internal,
                                     double tol) {
  const auto at = atom_positions(pcr);
  const auto cell = cell_of(pcr);
  const group_frame g = frame_of(pcr);
  ASSERT_EQ(internal.size(), 5u);
  for (const auto& [label, X] : internal) {
    ASSERT_TRUE(at.count(label)) << label << "\n" << pcr;
    const vec3 want = place(cell, g, X);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(at.at(label)[c], want[c], tol) << label << " coordinate " << c + 1;
  }
}

// The calculated pattern of a profile file is the simulation's noiseless
// pattern, point by point to 0.1 % and on average to 1e-4.
void expect_true_pattern(const fs::path& prf, const std::map<long, double>& want) {
  double thmin = 0, step = 0;
  const std::vector<double> ycalc = calculated_profile(prf, thmin, step);
  ASSERT_EQ(ycalc.size(), want.size());
  double sum2 = 0;
  for (size_t i = 0; i < ycalc.size(); ++i) {
    const long key = std::lround((thmin + step * static_cast<double>(i)) * 1000);
    ASSERT_TRUE(want.count(key)) << key;
    const double w = want.at(key), r = (ycalc[i] - w) / w;
    EXPECT_LT(std::fabs(r), 1e-3) << "2theta " << key / 1000.0 << ": " << ycalc[i] << " against " << w;
    sum2 += r * r;
  }
  EXPECT_LT(std::sqrt(sum2 / static_cast<double>(ycalc.size())), 1e-4);
}

// At the true model (nothing refined, the group atoms written at 0, 0, 0)
// the engine places the group atoms where the simulation placed them and
// its calculated pattern is the simulated one.
TEST(RigidJob, TrueModelGivesTheSimulatedPatternAndPlacement) {
  std::map<std::string, vec3> sim;
  {
    std::ifstream in(fixture("rigid_atoms.txt"));
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream w(line);
      std::string label;
      vec3 x{};
      w >> label >> x[0] >> x[1] >> x[2];
      sim[label] = x;
    }
  }
  ASSERT_EQ(sim.size(), 5u);
  const std::map<long, double> want = simulated_profile();
  for (const job& J : jobs) {
    if (!J.true_model) continue;
    SCOPED_TRACE(J.true_model);
    const std::string code = J.true_model;
    rc::scratch_dir dir("rigid_job_" + code);
    copy_job(dir.path(), code);
    ASSERT_EQ(rc::run_tessicon({code, "rigid"}, "run.log"), 0) << rc::read_file("run.log");
    const auto placed = atom_positions(rc::read_file(code + ".pcr"));
    for (const auto& [label, x] : sim) {
      ASSERT_TRUE(placed.count(label)) << label;
      // The file's five decimals; the Z-matrix's angles have three.
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(placed.at(label)[c], x[c], 2e-5) << label << " coordinate " << c + 1;
    }
    expect_true_pattern(code + ".prf", want);
  }
}
// The refinement from the displaced start: convergence at chi-square 1 (the
// counts' own Poisson deviations), every refined value within three
// deviations of the true one, the group rigid in the refined cell, and the
// rewritten control file read back by a second run that starts at the
// minimum. The start lies close to the true orientation, so the angles
// stay in the same one of the tetrahedron's twelve equivalent orientations
// and are compared directly.
TEST(RigidJob, RefinementReturnsToTheTrueStructure) {
  for (const job& J : jobs) {
    SCOPED_TRACE(J.code);
    const std::string code = J.code;
    rc::scratch_dir dir("rigid_job_refine_" + code);
    copy_job(dir.path(), code);
    ASSERT_EQ(rc::run_tessicon({code, "rigid"}, "run.log"), 0) << rc::read_file("run.log");
    const std::string log = rc::read_file("run.log");
    EXPECT_NE(log.find("Convergence reached at this CYCLE"), std::string::npos) << log;
    const std::vector<double> chi2 = cycle_chi2(log), bragg = bragg_chi2(log);
    ASSERT_GE(chi2.size(), 3u) << log;
    ASSERT_FALSE(bragg.empty()) << log;
    EXPECT_GT(chi2.front(), 3.0 * chi2.back());
    EXPECT_NEAR(chi2.back(), 1.0, 0.1);

    const auto refined = rc::final_parameters(rc::read_file(code + ".out"));
    const auto want = true_values(J.values);
    const double r2d = 180.0 / 3.14159265358979323846;
    for (const auto& [key, t] : want) {
      const auto it = refined.find(t.name);
      ASSERT_NE(it, refined.end()) << t.name;
      rc::value_sd r = it->second;
      // The list gives the group's angles as the run holds them, in radians.
      if (key == "THETA" || key == "PHI" || key == "CHI") r = {r.value * r2d, r.sd * r2d};
      EXPECT_GT(r.sd, 0.0) << key;
      EXPECT_LE(std::fabs(r.value - t.value), 3.0 * r.sd + 1e-5 * (1.0 + std::fabs(t.value)))
          << key << ": " << r.value << " +- " << r.sd << " against " << t.value;
    }
    EXPECT_EQ(refined.size(), want.size());

    // The rewritten file: the group atoms where its origin, angles (in
    // degrees, as read) and refined cell put them. A group placed with the
    // starting cell is 4e-4 off.
    const std::string pcr = rc::read_file(code + ".pcr");
    EXPECT_NE(pcr, rc::read_file(fixture(code + ".pcr")));
    if (J.frame >= 0) expect_group_placed_by_its_file(pcr, group_frame_atoms(J.frame), 5e-5);
    const group_frame g = frame_of(pcr);
    EXPECT_NEAR(g.theta, want.at("THETA").value, 1.0);
    EXPECT_NEAR(g.chi, want.at("CHI").value, 1.0);

    // A second run starts where the first one ended.
    ASSERT_EQ(rc::run_tessicon({code, "rigid"}, "again.log"), 0) << rc::read_file("again.log");
    const std::string again = rc::read_file("again.log");
    const std::vector<double> chi2b = cycle_chi2(again), braggb = bragg_chi2(again);
    ASSERT_FALSE(chi2b.empty());
    ASSERT_FALSE(braggb.empty());
    EXPECT_NEAR(chi2b.front(), chi2.back(), 0.006);
    EXPECT_NEAR(braggb.front(), bragg.back(), 2e-3 * bragg.back());
    const auto second = rc::final_parameters(rc::read_file(code + ".out"));
    ASSERT_EQ(second.size(), refined.size());
    for (const auto& [name, r] : refined)
      EXPECT_LE(std::fabs(second.at(name).value - r.value), 0.1 * r.sd + 1e-6) << name;
  }
}

}  // namespace
