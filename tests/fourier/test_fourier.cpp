// The Fourier-map program end to end: the P1 example against its golden
// listing, NaCl maps against a direct summation and cctbx's own map
// (tests/data/fourier, written by scripts/gen_fourier_nacl_fixture.py), the
// binary map file read back, maps of a structure with a screw axis against
// the direct synthesis, the input errors, the grid rule, the reflection
// file and the file names.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/units.h"
#include "fourier/four_info.h"
#include "fourier/four_operations.h"
#include "fourier/four_parametros.h"
#include "fourier/fourier_run.h"
#include "tests/crystlib/test_temp.h"

namespace {

namespace fs = std::filesystem;
namespace fp = fourier::four_parametros;

std::string data_dir() { return std::string(TEST_DATA_DIR) + "/fourier"; }

void write_file(const fs::path& p, const std::string& text) {
  std::ofstream o(p);
  o << text;
}
std::string read_file(const fs::path& p) {
  std::ifstream i(p);
  std::stringstream s;
  s << i.rdbuf();
  return s.str();
}
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream s(text);
  std::string l;
  while (std::getline(s, l)) out.push_back(l);
  return out;
}

// A run in a scratch directory of its own, with the clock fixed.
class FourierRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_temp_path(std::string("fourier_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    fourier::four_info::clock = [] { return fourier::four_info::clock_reading{"01/02/2003", "04:05:06"}; };
    fourier::four_info::cpu_clock = [] { return 0.0f; };
  }
  void TearDown() override {
    fs::current_path(old_);
    fourier::four_info::clock = fourier::four_info::wall_clock;
    fourier::four_info::cpu_clock = fourier::four_info::processor_seconds;
    fs::remove_all(dir_);
  }
  int run(const std::string& inp, const std::vector<std::string>& args = {"t.inp"}) {
    write_file("t.inp", inp);
    return fourier::run(args);
  }
  fs::path dir_, old_;
};

// The records of a sequential binary file, checking the framing.
std::vector<std::vector<unsigned char>> records_of(const fs::path& p) {
  const std::string s = read_file(p);
  std::vector<std::vector<unsigned char>> out;
  std::size_t pos = 0;
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + k])) << (8 * k);
    return v;
  };
  while (pos + 8 <= s.size()) {
    const std::uint32_t n = u32(pos);
    EXPECT_LE(pos + 8 + n, s.size());
    EXPECT_EQ(u32(pos + 4 + n), n);
    out.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(pos + 4), s.begin() + static_cast<std::ptrdiff_t>(pos + 4 + n));
    pos += 8 + n;
  }
  EXPECT_EQ(pos, s.size());
  return out;
}
float f32_at(const std::vector<unsigned char>& r, std::size_t k) {
  float v;
  std::memcpy(&v, r.data() + 4 * k, 4);
  return v;
}
int i32_at(const std::vector<unsigned char>& r, std::size_t k) {
  int v;
  std::memcpy(&v, r.data() + 4 * k, 4);
  return v;
}

const char* const P1_input =
    "titl P1 test\ncell 1 1 1 90 90 90\nspgr P 1\nfour fobs\nfile fou t.hkl\nscan 2\nfile bin\nend\n";
const char* const P1_hkl = "  1 0 0 1.0 1.0 0.0\n  0 1 0 1.0 1.0 0.0\n  0 0 1 1.0 1.0 0.0\n";

TEST_F(FourierRun, P1ExampleListingPeaksAndBinaryMap) {
  write_file("t.hkl", P1_hkl);
  ASSERT_EQ(run(P1_input), 0);
  EXPECT_EQ(read_file("t.fout"), read_file(data_dir() + "/p1_golden.fout"));
  const auto pks = lines_of(read_file("t.pks"));
  ASSERT_EQ(pks.size(), 6u);
  EXPECT_EQ(pks[0], "       Number of Peaks =     2");
  EXPECT_EQ(pks[4], "       Pk_1    0.0000    0.0000    0.0000    1.0000    3.0000");
  EXPECT_EQ(pks[5], "       Pk_2    0.5000    0.5000    0.5000    1.0000   -3.0000");
  const auto rec = records_of("t.bin");
  // Title, release, cell, group, atoms (none), settings, map, grid lines,
  // then the merged list of the two peaks.
  const std::vector<std::size_t> head = {80, 5, 228, 68784, 4, 0, 648, 28, 56, 8};
  ASSERT_EQ(rec.size(), head.size() + 64 + 2);
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(rec[i].size(), head[i]) << "record " << i + 1;
  EXPECT_EQ(std::string(rec[1].begin(), rec[1].end()), "04.04");
  EXPECT_EQ(i32_at(rec[8], 0), 8);
  EXPECT_EQ(i32_at(rec[7], 6), 2);  // the number of peaks found
  // rho = cos 2 pi x + cos 2 pi y + cos 2 pi z; record (i, j) holds k = 1..8.
  for (int i = 1; i <= 8; ++i)
    for (int j = 1; j <= 8; ++j) {
      const auto& r = rec[head.size() + static_cast<std::size_t>((i - 1) * 8 + (j - 1))];
      ASSERT_EQ(r.size(), 32u);
      for (int k = 1; k <= 8; ++k) {
        const double e = std::cos(2 * std::numbers::pi * (i - 1) / 8) + std::cos(2 * std::numbers::pi * (j - 1) / 8) +
                         std::cos(2 * std::numbers::pi * (k - 1) / 8);
        ASSERT_NEAR(f32_at(r, static_cast<std::size_t>(k - 1)), e, 2e-6) << i << " " << j << " " << k;
      }
    }
  EXPECT_EQ(i32_at(rec[head.size() + 64], 0), 2);
  EXPECT_EQ(rec[head.size() + 65].size(), 2u * 292u);
  EXPECT_EQ(std::string(rec[head.size() + 65].begin(), rec[head.size() + 65].begin() + 4), "Pk_1");
}

// NaCl: which site a position is (1 Na, 2 Cl, 0 neither) within tol.
int nacl_site(double x, double y, double z, double tol) {
  int parity = 0;
  for (double c : {x, y, z}) {
    const double t = 2 * c;
    if (std::fabs(t - std::round(t)) > 2 * tol) return 0;
    parity += static_cast<int>(std::lround(t)) & 1;
  }
  return parity % 2 == 0 ? 1 : 2;
}

struct peak_line {
  double x, y, z, occ, dens;
};
std::vector<peak_line> read_peaks(const fs::path& p) {
  std::vector<peak_line> out;
  for (const auto& l : lines_of(read_file(p))) {
    if (l.find("Pk_") == std::string::npos) continue;
    std::istringstream s(l.substr(11));
    peak_line q;
    s >> q.x >> q.y >> q.z >> q.occ >> q.dens;
    out.push_back(q);
  }
  return out;
}

std::string nacl_input(const std::string& kind, const std::string& hkl, int n, int scan) {
  std::string s = "titl NaCl\ncell 5.6402 5.6402 5.6402 90 90 90\nspgr F m -3 m\nfour " + kind + "\nfile fou " +
                  data_dir() + "/" + hkl + "\n";
  if (n > 0) s += "grid " + std::to_string(n) + " " + std::to_string(n) + " " + std::to_string(n) + "\n";
  if (scan > 0) s += "scan " + std::to_string(scan) + "\n";
  return s + "file bin\nend\n";
}

// The grid of record group 11.
std::vector<float> map_of(const std::vector<std::vector<unsigned char>>& rec, int n) {
  std::vector<float> rho(static_cast<std::size_t>(n) * n * n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const auto& r = rec[10 + static_cast<std::size_t>((i - 1) * n + (j - 1))];
      for (int k = 1; k <= n; ++k)
        rho[static_cast<std::size_t>((i - 1) + n * (j - 1) + n * n * (k - 1))] = f32_at(r, static_cast<std::size_t>(k - 1));
    }
  return rho;
}

TEST_F(FourierRun, NaclFcMapMatchesDirectSumAndCctbx) {
  std::ifstream ref(data_dir() + "/nacl_reference.txt");
  std::map<int, std::vector<std::array<double, 5>>> rows;
  std::string l;
  while (std::getline(ref, l)) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream s(l);
    int n;
    std::array<double, 5> r;
    s >> n >> r[0] >> r[1] >> r[2] >> r[3] >> r[4];
    rows[n].push_back(r);
  }
  ASSERT_EQ(rows.size(), 2u);
  for (int n : {32, 64}) {
    ASSERT_EQ(run(nacl_input("fcal", "nacl.hkl", n, 4)), 0) << read_file("t.fout");
    const auto rec = records_of("t.bin");
    ASSERT_EQ(i32_at(rec[8], 0), n);
    const auto rho = map_of(rec, n);
    const float top = *std::max_element(rho.begin(), rho.end());
    double sxy = 0, sxx = 0, syy = 0, sx = 0, sy = 0;
    for (const auto& r : rows[n]) {
      const auto idx = static_cast<std::size_t>((r[0] - 1) + n * (r[1] - 1) + n * n * (r[2] - 1));
      EXPECT_NEAR(rho[idx], r[3], 1e-4 * top) << n << ": " << r[0] << " " << r[1] << " " << r[2];
      sx += rho[idx];
      sy += r[4];
      sxx += rho[idx] * rho[idx];
      syy += r[4] * r[4];
      sxy += rho[idx] * r[4];
    }
    const double m = static_cast<double>(rows[n].size());
    const double corr = (sxy - sx * sy / m) / std::sqrt((sxx - sx * sx / m) * (syy - sy * sy / m));
    EXPECT_GT(corr, 0.999) << n;
    // The two strongest peaks: Cl, then Na, each on its site within a grid
    // step, with the occupancy factor of a site of multiplicity 4 in 192.
    const auto pk = read_peaks("t.pks");
    ASSERT_GE(pk.size(), 2u);
    EXPECT_EQ(nacl_site(pk[0].x, pk[0].y, pk[0].z, 1.0 / n), 2);
    EXPECT_EQ(nacl_site(pk[1].x, pk[1].y, pk[1].z, 1.0 / n), 1);
    EXPECT_NEAR(pk[0].occ, 4.0 / 192.0, 1e-4);
    EXPECT_NEAR(pk[1].occ, 4.0 / 192.0, 1e-4);
    EXPECT_GT(pk[0].dens, pk[1].dens);
    EXPECT_GT(pk[1].dens, 0.0);
  }
}

TEST_F(FourierRun, NaclObservedDifferenceAndPattersonMaps) {
  // Observed moduli with noise: the peaks stay on the atoms.
  ASSERT_EQ(run(nacl_input("fobs", "nacl_noisy.hkl", 0, 2)), 0);
  auto pk = read_peaks("t.pks");
  ASSERT_EQ(pk.size(), 2u);
  EXPECT_EQ(nacl_site(pk[0].x, pk[0].y, pk[0].z, 1.0 / 32), 2);
  EXPECT_EQ(nacl_site(pk[1].x, pk[1].y, pk[1].z, 1.0 / 32), 1);
  // Fo = Fc: the difference map is zero and has no peak.
  ASSERT_EQ(run(nacl_input("diff", "nacl.hkl", 0, 2)), 0);
  const std::string fout = read_file("t.fout");
  EXPECT_NE(fout.find("Density Max:        0.000     Density Min:        0.000"), std::string::npos);
  EXPECT_EQ(lines_of(read_file("t.pks")).size(), 4u);
  EXPECT_EQ(fout.find("Scan Peaks Information"), std::string::npos);
  // Patterson: the origin peak first, then the Na-Cl vector.
  ASSERT_EQ(run(nacl_input("patt fosq", "nacl.hkl", 0, 2)), 0);
  pk = read_peaks("t.pks");
  ASSERT_EQ(pk.size(), 2u);
  EXPECT_EQ(pk[0].x + pk[0].y + pk[0].z, 0.0);
  EXPECT_EQ(nacl_site(pk[1].x, pk[1].y, pk[1].z, 1.0 / 32), 2);
  EXPECT_NE(read_file("t.fout").find("Type: Patterson (Fo) "), std::string::npos);
}

// A structure in P 41 (quarter translations along the screw axis, no centre
// of symmetry), its structure factors by the textbook sum over the images of
// its atoms, F(h) = sum f exp(2 pi i h.(R x + t)), every reflection of the
// box |h|, |k|, |l| <= 6 given once. The map holds, at each grid point, half
// of the two-sided synthesis (1/V) sum over h != 0 of F(h) exp(-2 pi i h.x):
// for the Fourier map of Fc, and of |F|^2 for the Patterson map, each summed
// here directly; the listing's statistics are those of the summed map, and
// the strongest peak of the Fourier map lies on the heavy atom.
TEST_F(FourierRun, ScrewAxisMapsAgainstTheDirectSynthesis) {
  constexpr double pi = std::numbers::pi;
  const double a = 5.3, c = 9.7, vol = a * a * c;
  struct op {
    int r[3][3];
    double t[3];
  };
  const op ops[4] = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}},
                     {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {0, 0, 0.5}},
                     {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 0, 0.25}},
                     {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {0, 0, 0.75}}};
  struct atom {
    double x[3], z;
  };
  const atom atoms[2] = {{{0.13, 0.27, 0.05}, 26.0}, {{0.41, 0.12, 0.33}, 8.0}};
  constexpr int N = 6, n = 16;
  std::map<std::array<int, 3>, std::complex<double>> F;
  for (int h = -N; h <= N; ++h)
    for (int k = -N; k <= N; ++k)
      for (int l = -N; l <= N; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const double s2 = (h * h + k * k) / (4 * a * a) + l * l / (4 * c * c);  // (sin theta / lambda)^2
        std::complex<double> f = 0;
        for (const atom& at : atoms)
          for (const op& o : ops) {
            double ph = 0;
            for (int i = 0; i < 3; ++i)
              ph += (i == 0 ? h : i == 1 ? k : l) * (o.r[i][0] * at.x[0] + o.r[i][1] * at.x[1] + o.r[i][2] * at.x[2] + o.t[i]);
            f += at.z * std::exp(-4.0 * s2) * std::polar(1.0, 2 * pi * ph);
          }
        F[{h, k, l}] = f;
      }
  std::string hkl;
  for (const auto& [idx, f] : F) {
    if (idx[2] < 0 || (idx[2] == 0 && (idx[0] < 0 || (idx[0] == 0 && idx[1] < 0)))) continue;
    char line[128];
    std::snprintf(line, sizeof line, "%4d%4d%4d %14.6f %14.6f %12.5f\n", idx[0], idx[1], idx[2], std::abs(f), std::abs(f),
                  std::arg(f) * 180 / pi);
    hkl += line;
  }
  write_file("p41.hkl", hkl);
  const auto input = [](const std::string& kind) {
    return "titl P41\ncell 5.3 5.3 9.7 90 90 90\nspgr P 41\nfour " + kind + "\nfile fou p41.hkl\ngrid 16 16 16\nscan 3\nfile bin\nend\n";
  };
  for (const bool patterson : {false, true}) {
    SCOPED_TRACE(patterson ? "Patterson" : "Fourier");
    ASSERT_EQ(run(input(patterson ? "patt fosq" : "fcal")), 0) << read_file("t.fout");
    const auto rho = map_of(records_of("t.bin"), n);
    std::vector<double> want(rho.size());
    double top = 0, sum = 0, sum2 = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) {
          double v = 0;
          for (const auto& [idx, f] : F) {
            const double ph = -2 * pi * (idx[0] * i + idx[1] * j + idx[2] * k) / double(n);
            v += patterson ? std::norm(f) * std::cos(ph) : std::real(f * std::polar(1.0, ph));
          }
          v *= 0.5 / vol;
          want[static_cast<std::size_t>(i + n * j + n * n * k)] = v;
          top = std::max(top, std::fabs(v));
          sum += v;
          sum2 += v * v;
        }
    for (std::size_t p = 0; p < rho.size(); ++p) ASSERT_NEAR(rho[p], want[p], 1e-5 * top) << p;
    const double mean = sum / double(rho.size()), sd = std::sqrt(sum2 / double(rho.size()) - mean * mean);
    const std::string fout = read_file("t.fout");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(fout, m, std::regex(R"(Density Max:\s+(\S+)\s+Density Min:\s+(\S+))")));
    EXPECT_NEAR(std::stod(m[1]), *std::max_element(want.begin(), want.end()), 1e-3 + 1e-5 * top);
    EXPECT_NEAR(std::stod(m[2]), *std::min_element(want.begin(), want.end()), 1e-3 + 1e-5 * top);
    ASSERT_TRUE(std::regex_search(fout, m, std::regex(R"(Average Den:\s+(\S+)\s+Sigma Den:\s+(\S+))")));
    EXPECT_NEAR(std::stod(m[1]), mean, 1e-3 + 1e-5 * top);
    EXPECT_NEAR(std::stod(m[2]), sd, 1e-3 + 1e-4 * sd);
    if (patterson) continue;
    // The strongest peak: an image of the heavy atom, within 0.1 A.
    const auto pk = read_peaks("t.pks");
    ASSERT_FALSE(pk.empty());
    double best = 1e9;
    for (const op& o : ops) {
      double d2 = 0;
      const double p[3] = {pk[0].x, pk[0].y, pk[0].z};
      for (int i = 0; i < 3; ++i) {
        double u = o.r[i][0] * atoms[0].x[0] + o.r[i][1] * atoms[0].x[1] + o.r[i][2] * atoms[0].x[2] + o.t[i] - p[i];
        u -= std::round(u);
        d2 += std::pow(u * (i == 2 ? c : a), 2);
      }
      best = std::min(best, std::sqrt(d2));
    }
    EXPECT_LT(best, 0.1) << pk[0].x << " " << pk[0].y << " " << pk[0].z;
  }
}

// One instruction changed in a valid input: one message each, naming the file
// and the line it refuses (quoted), the error ending.
TEST_F(FourierRun, InputErrorsEndTheRunWithTheirMessage) {
  write_file("t.hkl", P1_hkl);
  write_file("a.atm", "Na 0 0 0\n");
  const std::string base = "cell 1 1 1 90 90 90\nspgr P 1\nfour fobs\nfile fou t.hkl\n";
  // place: where the message says the fault is ("t.inp, line 5" is the
  // added instruction's line, "t.inp" the file as a whole).
  const struct {
    std::string extra;
    std::string place;
    std::string message;
  } table[] = {
      {"cell 1 2 3\n", "t.inp, line 5", "Cell Parameters in Input File: \"cell 1 2 3\""},
      {"f000 1 2 3\n", "t.inp, line 5", "F000 Parameters in Input File"},
      {"endx\n", "t.inp, line 5", "Unknown command name: endx: \"endx\""},
      {"# comment\n", "t.inp, line 5", "Unknown command name: #"},
      {"atom 12 0 0 0\n", "t.inp, line 5", "Name of the atom not found"},
      {"atom Na 0 0\n", "t.inp, line 5", "Coordinates of the atom are wrong"},
      {"four patt\n", "t.inp, line 5", "Patterson type wrong"},
      {"four xxxx\n", "t.inp, line 5", "Fourier Synthesis Type Wrong"},
      {"tran matr 1 0\n", "t.inp, line 5", "In U transformation matrix"},
      {"tran matr\n1 0 0\n0 1\n", "t.inp, line 7", "Invalid format for transformation U matrix: \"0 1\""},
      {"refl sran 0.1\n", "t.inp, line 5", "You must write the values for (Smax-Smin) range"},
      {"refl smax\n", "t.inp, line 5", "Write the value for Smax"},
      {"refl smin 1 2\n", "t.inp, line 5", "Write the value for Smin"},
      {"refl sigm\n", "t.inp, line 5", "Write the value for Sigma"},
      {"refl xxxx 1\n", "t.inp, line 5", "In reflections limits"},
      {"grid 8 8\n", "t.inp, line 5", "In Grid values"},
      {"form hk l\n", "t.inp, line 5", "In the format instructions"},
      {"form\n", "t.inp, line 5", "You are using an incorrect format for reading data..."},
      {"file fou missing.hkl\n", "t.inp, line 5", "Opening the HKL - F's Data File: \"file fou missing.hkl\""},
      {"file fou\n", "t.inp", "You must provide a Reflections File"},
      {"file xxx\n", "t.inp, line 5", "In File Directive..."},
      {"atom Na 0 0 0\nfile atom a.atm\n", "t.inp, line 6", "Atom directive incompatible with atoms file"},
      {"file atom none.atm\n", "t.inp, line 5", "Opening the ATM Data File"},
      {"scan\n", "t.inp, line 5", "You need indicate the number of peaks to found..."},
      {"scan 0\n", "", "Number of peaks to found is zero"},
      {"list xxxx\n", "t.inp, line 5", "In List Directive..."},
      {"list dist 1\n", "t.inp, line 5", "In List Dist values"},
      {"spgr X 9 q\n", "t.inp, line 5", " Not a Hall symbol: \"X 9 Q\" (it begins with no lattice letter"},
      // Bytes of a binary file are quoted as escapes, never raw.
      {std::string("\x01\x02zz\x7f\n"), "t.inp, line 5", "Unknown command name: \\x01\\x02zz: \"\\x01\\x02zz\\x7F\""},
      // Inputs that never end are refused at once: a named pipe, a device,
      // a line longer than any instruction or record.
      {"file fou pipe.hkl\n", "t.inp, line 5", "Opening the HKL - F's Data File pipe.hkl: not a regular file"},
      {"file atom /dev/zero\n", "t.inp, line 5", "Opening the ATM Data File /dev/zero: not a regular file"},
      {std::string(5000, 'x') + "\n", "t.inp, line 5", "a line longer than 4096 characters"},
      {"file fou long.hkl\n", "long.hkl, line 2", "a line longer than 4096 characters"},
  };
  ASSERT_EQ(::mkfifo("pipe.hkl", 0600), 0);
  write_file("long.hkl", "1 0 0 10 0\n" + std::string(1 << 20, '1') + "\n");
  for (const auto& t : table) {
    EXPECT_EQ(run(base + t.extra), 1) << t.extra;
    const std::string fout = read_file("t.fout");
    const std::string at = t.place.empty() ? "" : t.place + ": ";
    EXPECT_NE(fout.find(" **** ERROR: " + at + t.message), std::string::npos) << t.extra << fout;
    EXPECT_NE(fout.find("Fourier Program finished in Error"), std::string::npos) << t.extra;
  }
  // Required instructions: the message names the input file.
  const struct {
    std::string input, message;
  } missing[] = {
      {"spgr P 1\nfour fobs\nfile fou t.hkl\n", "You must provide cell parameters"},
      {"cell 1 1 1 90 90 90\nfour fobs\nfile fou t.hkl\n", "You must provide the symbol of the Space Group"},
      {"cell 1 1 1 90 90 90\nspgr P 1\nfile fou t.hkl\n", "You need give the type of Fourier synthesis"},
      {"cell 1 1 1 90 90 90\nspgr P 1\nfour fobs\n", "You must provide a Reflections File"},
  };
  for (const auto& t : missing) {
    EXPECT_EQ(run(t.input), 1);
    EXPECT_NE(read_file("t.fout").find(" **** ERROR: t.inp: " + t.message), std::string::npos) << t.message;
  }
  // Mixed case keywords and arguments kept: "File Fou T.hkl" opens T.hkl.
  write_file("T.hkl", P1_hkl);
  EXPECT_EQ(run("CELL 1 1 1 90 90 90\nSpgr P 1\nFourier FOBS\nFile Fou T.hkl\nEND\nnonsense\n"), 0);
  // A missing input file: no listing, the message on the screen.
  fs::remove("t.fout");
  EXPECT_EQ(fourier::run({"none.inp"}), 1);
  EXPECT_FALSE(fs::exists("none.fout"));
  // An input that is a named pipe is refused before it is opened.
  ASSERT_EQ(::mkfifo("pipe.inp", 0600), 0);
  EXPECT_EQ(fourier::run({"pipe.inp"}), 1);
  EXPECT_FALSE(fs::exists("pipe.fout"));
}

// Tabs in place of blanks in the instructions (a comment and the lines
// indented by a tab, a tab after each word), between the values of the
// reflection file and between the words of the atoms file: the run reads what
// the files written with blanks give (a tab before "!" or after "cell" was an
// unknown instruction, a reflection line with tabs no reflection).
// Tabs stand for blanks, and a line is read whole: with blanks before them
// the values of the instructions, reflections and atoms run past column 80
// (as values of many digits do), and each is read as written.
TEST_F(FourierRun, TabsAndLongLinesOfTheInputFilesReadAsWritten) {
  const std::string input = "titl NaCl\n! the rock-salt map\ncell 5.6402 5.6402 5.6402 90 90 90\nspgr F m -3 m\n"
                            "four fobs\nfile fou n.hkl\nfile atom n.atm\nlist dist 0.6 3.0\ngrid 16 16 16\nscan 4\n"
                            "file bin\nend\n";
  const std::string hkl = read_file(fs::path(data_dir()) / "nacl.hkl"), atoms = "Na1 0 0 0 1\nCl1 0.5 0.5 0.5 1\n";
  auto outputs = [&](const std::string& inp, const std::string& refl, const std::string& atm) {
    write_file("n.hkl", refl);
    write_file("n.atm", atm);
    EXPECT_EQ(run(inp), 0) << read_file("t.fout");
    return read_file("t.fout") + read_file("t.pks") + read_file("t.bin");
  };
  const std::string expected = outputs(input, hkl, atoms);
  ASSERT_NE(expected.find("Atom Data:  n.atm"), std::string::npos);
  auto tabs = [](const std::string& text, const std::string& lead) {
    std::string out;
    for (const std::string& l : lines_of(text)) {
      out += lead;
      for (const char c : l) out += c == ' ' ? '\t' : c;
      out += '\n';
    }
    return out;
  };
  const std::string body = hkl.substr(hkl.find('\n') + 1), head = hkl.substr(0, hkl.find('\n') + 1);
  for (const std::string& lead : {std::string(), std::string("\t"), std::string(" \t"), std::string(60, ' '),
                                 std::string(100, ' ')}) {
    SCOPED_TRACE("[" + lead + "]");
    EXPECT_EQ(outputs(tabs(input, lead), head + tabs(body, lead), tabs(atoms, lead)), expected);
  }
}

TEST_F(FourierRun, AtomsAndListings) {
  write_file("t.hkl", P1_hkl);
  // Atoms file: occupancies replaced by the site occupancy (0 0 0 in P 21/c:
  // 2 of 4).
  write_file("a.atm", "Na1 0 0 0 0.7\nCl1 0.2 0.3 0.4\n");
  ASSERT_EQ(run("cell 5 6 7 90 100 90\nspgr P 21/c\nfour fobs\nfile atom a.atm\nfile fou t.hkl\nlist atom\n"
                "list dist\nscan 1\n"),
            0);
  EXPECT_EQ(fp::atoms.natoms, 2);
  EXPECT_FLOAT_EQ(fp::atoms.atom(1).Occ, 0.5f);
  EXPECT_FLOAT_EQ(fp::atoms.atom(2).Occ, 1.0f);
  EXPECT_EQ(fp::files_code, 3);
  EXPECT_EQ(fp::list_code, 3);
  const std::string fout = read_file("t.fout");
  for (const char* s : {" !----     Atoms Information", " !----     Atoms List in the Unit Cell",
                        " !----     List of Distance/Angles (Atoms - Peaks)", "   Atom Data:  a.atm"})
    EXPECT_NE(fout.find(s), std::string::npos) << s;
  // "atom" lines after "file atom": the file's atoms replace them.
  ASSERT_EQ(run("cell 5 6 7 90 100 90\nspgr P 21/c\nfour fobs\nfile atom a.atm\natom X1 0.1 0.1 0.1\nfile fou t.hkl\n"),
            0);
  EXPECT_EQ(fp::atoms.natoms, 2);
  EXPECT_EQ(fp::atoms.atom(1).Lab, "Na1");
}

// A map whose amplitudes are not columns of the reflection file would be zero
// everywhere (a missing column reads as 0): refused at the "four" line; a
// missing phase column is no fault (the phases are 0, or come from A and B).
TEST_F(FourierRun, MapWithoutItsAmplitudeColumnsIsRefused) {
  write_file("t.hkl", " 1 0 0 3 4 10 2\n 0 1 0 0 4 10 2\n 0 0 1 1 -1 10 2\n");
  const struct {
    std::string four, form;
    std::string message;  // empty: the run ends well, with a map that is not zero
  } table[] = {
      {"four aabb", "", "this map needs the columns a and b of the reflection file, which are not among the columns"},
      {"four user", "", "this map needs the columns a and b"},
      {"four aabb", "form h k l a b", ""},
      {"four fcal", "form h k l fo ph", "this map needs the column fc (or a and b) of the reflection file, which the form"},
      {"four fcal", "form h k l a b", ""},
      {"four patt fcsq", "form h k l fo", "this map needs the column fc (or a and b)"},
      {"four diff", "form h k l fc ph", "this map needs the column fo"},
      {"four diff", "form h k l fo ph", "this map needs the column fc (or a and b)"},
      {"four diff", "form h k l a b fo", ""},
      {"four fobs", "form h k l fc ph", "this map needs the column fo"},
      {"four fobs", "form h k l fo", ""},
      {"four patt fosq", "form h k l si fo", ""},
  };
  for (const auto& c : table) {
    const std::string input = "cell 4 4 4 90 90 90\nspgr P 1\n" + c.four + "\n" + (c.form.empty() ? "" : c.form + "\n") +
                              "file fou t.hkl\n";
    const std::string fout_of = c.four + " / " + c.form;
    if (c.message.empty()) {
      EXPECT_EQ(run(input), 0) << fout_of;
      EXPECT_GT(fp::rho_max - fp::rho_min, 0.1f) << fout_of;
      continue;
    }
    EXPECT_EQ(run(input), 1) << fout_of;
    const std::string fout = read_file("t.fout");
    EXPECT_NE(fout.find(" **** ERROR: t.inp, line 3: " + c.message), std::string::npos) << fout_of << fout;
    EXPECT_NE(fout.find("\"" + c.four + "\""), std::string::npos) << fout_of;
  }
}

TEST_F(FourierRun, ReflectionFileRules) {
  // Three short lines anywhere are skipped; A and B give Fc and the phase;
  // negative phases fold into [0, 360); 0 0 0 ends the list.
  write_file("r.hkl",
             "A title\n h k l A B Fo\n\n 1 0 0 3 4 10\n 0 1 0 0 4 10\n 0 0 1 1 -1 10\n 0 0 0 0 0 0\n 2 0 0 1 1 1\n");
  ASSERT_EQ(run("cell 4 4 4 90 90 90\nspgr P 1\nfour aabb\nform h k l a b fo\nfile fou r.hkl\n"), 0);
  ASSERT_EQ(fp::nref, 3);
  EXPECT_FLOAT_EQ(fp::reflections(1).fc, 5.0f);
  EXPECT_NEAR(fp::reflections(1).ph, 53.13, 0.01);
  EXPECT_FLOAT_EQ(fp::reflections(2).fc, 4.0f);
  EXPECT_FLOAT_EQ(fp::reflections(2).ph, 0.0f);
  EXPECT_FLOAT_EQ(fp::reflections(3).ph, 315.0f);
  // A fourth short line is an error.
  write_file("s.hkl", "t1\nt2\n 1 0 0 1 1 0\nt3\nt4\n");
  EXPECT_EQ(run("cell 4 4 4 90 90 90\nspgr P 1\nfour fobs\nfile fou s.hkl\n"), 1);
  EXPECT_NE(read_file("t.fout").find("In the Reflections File..."), std::string::npos);
  // Phases -90 and 360; a "Phase" line from the sixth line on ends the list;
  // a "refl smin" alone keeps smax at the data's own limit.
  write_file("p.hkl", " 1 0 0 1 1 -90\n 0 1 0 1 1 360\n 0 0 1 1 1 0\n 1 1 0 1 1 0\n 1 0 1 1 1 0\nPhase 0 0 0 0 0\n 2 0 0 1 1 0\n");
  ASSERT_EQ(run("cell 4 4 4 90 90 90\nspgr P 1\nfour fobs\nrefl smin 0.01\nfile fou p.hkl\n"), 0);
  EXPECT_EQ(fp::nref, 5);
  EXPECT_FLOAT_EQ(fp::reflections(1).ph, 270.0f);
  EXPECT_FLOAT_EQ(fp::reflections(2).ph, 0.0f);
  EXPECT_EQ(fp::nref_used, 5);
  EXPECT_NEAR(fp::smax, std::sqrt(2.0f) / 8.0f, 1e-6);
  // "refl sran" cut to the data.
  ASSERT_EQ(run("cell 4 4 4 90 90 90\nspgr P 1\nfour fobs\nrefl sran 0.5 0.13\nfile fou p.hkl\n"), 0);
  EXPECT_FLOAT_EQ(fp::smin, 0.13f);
  EXPECT_NEAR(fp::smax, std::sqrt(2.0f) / 8.0f, 1e-6);
  EXPECT_EQ(fp::nref_used, 2);  // s of (1 1 0) and (1 0 1); 0.125 of the others lies below
  // A file of no reflection (empty, headings only, or 0 0 0 first) gives no
  // map: refused, naming the file (an all-zero map was written).
  for (const char* text : {"", "t1\nt2\n", " 0 0 0 0 0 0\n 1 0 0 1 1 0\n"}) {
    write_file("e.hkl", text);
    fs::remove("t.bin");
    EXPECT_EQ(run("cell 4 4 4 90 90 90\nspgr P 1\nfour fobs\nfile fou e.hkl\nfile bin\n"), 1) << text;
    EXPECT_NE(read_file("t.fout").find(" **** ERROR: e.hkl: the reflection file holds no reflection"), std::string::npos)
        << text;
    EXPECT_FALSE(fs::exists("t.bin")) << text;
  }
  // A last line that holds fewer values than the reflections before it is a
  // record cut short (its missing phase read as 0), and a reflection whose
  // index is no number was passed over as a heading: both refused with their
  // line. Fewer values elsewhere, a whole last record without its newline
  // and headings read.
  const std::string two = " 1 0 0 1 1 90\n 0 1 0 1 1 0\n";
  struct cut_row {
    std::string text;
    const char* refusal;  // nullptr: read
    int nref;
  } cuts[] = {
      {two + " 0 0 1 1 1", "c.hkl, line 3: the last line holds 5 of the 6 values of the reflections before it: the file is "
                           "cut short: \" 0 0 1 1 1\"", 0},
      {two + " 0 0 1 1 1\n", "c.hkl, line 3: the last line holds 5 of the 6 values", 0},
      {two + " 0 0", "c.hkl, line 3: the last line holds 2 of the 6 values", 0},
      {two + " 0 0 1 1 1 0", nullptr, 3},
      {" 1 0 0 1 1\n 0 1 0 1 1 0\n 0 0 1 1 1 0\n", nullptr, 3},
      {two + "end of data\n", nullptr, 2},
      {two + " 1.2x3 0 1 1 1 0\n 1 1 0 1 1 0\n", "c.hkl, line 3: a value of the reflection is not a number", 0},
      {two + " NaN 0 1 1 1 0\n", "c.hkl, line 3: a value of the reflection is not a number", 0},
      {"h k l Fo Fc phase\n" + two + "h k l Fo Fc 0\n", nullptr, 2},
  };
  for (const cut_row& c : cuts) {
    write_file("c.hkl", c.text);
    if (c.refusal == nullptr) {
      EXPECT_EQ(run("cell 4 4 4 90 90 90\nspgr P 1\nfour fobs\nfile fou c.hkl\n"), 0) << c.text;
      EXPECT_EQ(fp::nref, c.nref) << c.text;
      continue;
    }
    fs::remove("t.bin");
    EXPECT_EQ(run("cell 4 4 4 90 90 90\nspgr P 1\nfour fobs\nfile fou c.hkl\nfile bin\n"), 1) << c.text;
    EXPECT_NE(read_file("t.fout").find(std::string(" **** ERROR: ") + c.refusal), std::string::npos) << c.text;
    EXPECT_FALSE(fs::exists("t.bin")) << c.text;
  }
}

TEST_F(FourierRun, GridRule) {
  namespace fo = fourier::four_operations;
  for (auto [in, out] : {std::pair{30, 32}, {8, 8}, {5, 8}, {33, 64}, {1 << 20, 1 << 20}, {(1 << 20) + 1, (1 << 20) + 1}})
    EXPECT_EQ(fo::round_grid(in), out) << in;
  EXPECT_EQ(fo::auto_grid(10.0f, 6), 40);
  EXPECT_EQ(fo::round_grid(fo::auto_grid(10.0f, 6)), 64);
  EXPECT_EQ(fo::auto_grid(2.0f, 10), 21);
  // A given grid kept when above 2 H, else the automatic grid with the message.
  write_file("g.hkl", " 10 0 0 1 1 0\n 0 3 0 1 1 0\n 0 0 1 1 1 0\n");
  ASSERT_EQ(run("cell 4 4 4 90 90 90\nspgr P 1\nfour fobs\nfile fou g.hkl\ngrid 30 30 30\n"), 0);
  EXPECT_EQ(fp::nx, 32);
  ASSERT_EQ(run("cell 4 4 4 90 90 90\nspgr P 1\nfour fobs\nfile fou g.hkl\ngrid 16 16 16\n"), 0);
  EXPECT_NE(read_file("t.fout").find("  Modifying your Grid dimensions: Grid > 2 H max"), std::string::npos);
  EXPECT_EQ(fp::nx, 32);  // 21 rounded
  EXPECT_EQ(fp::ny, 16);
  EXPECT_EQ(fp::nz, 16);
  // A count the transform cannot take is refused.
  ASSERT_EQ(run("cell 4 4 4 90 90 90\nspgr P 1\nfour fobs\nfile fou g.hkl\ngrid 2000000 30 30\n"), 1);
  EXPECT_NE(read_file("t.fout").find("Allocating memory for RHO array"), std::string::npos);
  // A given count above 2^20 along one axis, kept unrounded, is refused with
  // the capacity and the grid line, also when the whole map would hold fewer
  // points than a map may (the transform refused it with no reason and no
  // line).
  const struct {
    std::string lines, refusal;
  } too_large[] = {
      {"cell 4 4 4 90 90 90\ngrid 1048577 30 30\n",
       "t.inp, line 2: Allocating memory for RHO array: a grid of 1048577 x 32 x 32 points is beyond the 1048576 "
       "points along an axis that a map may hold: \"grid 1048577 30 30\""},
  };
  for (const auto& c : too_large) {
    ASSERT_EQ(run(c.lines + "spgr P 1\nfour fobs\nfile fou g.hkl\n"), 1) << c.lines;
    EXPECT_NE(read_file("t.fout").find(" **** ERROR: " + c.refusal), std::string::npos) << read_file("t.fout");
  }
}

TEST_F(FourierRun, FileNames) {
  namespace fo = fourier::four_operations;
  EXPECT_EQ(fo::name_base("run.inp"), "run.");
  EXPECT_EQ(fo::name_base("a.b.inp"), "a.b.");  // the extension alone goes
  EXPECT_EQ(fo::name_base("../maps/run.inp"), "../maps/run.");
  EXPECT_EQ(fo::name_base("..\\maps\\run.inp"), "..\\maps\\run.");
  const struct {
    std::vector<std::string> args;
    std::string inp, out, pks, bin;
  } table[] = {
      {{"run"}, "run.inp", "run.fout", "run.pks", "run.bin"},
      {{"data.txt", "out"}, "data.txt", "out.fout", "data.pks", "data.bin"},
      {{"data.txt", "out.lst"}, "data.txt", "out.lst", "data.pks", "data.bin"},
      {{"../maps/run.inp"}, "../maps/run.inp", "../maps/run.fout", "../maps/run.pks", "../maps/run.bin"},
  };
  for (const auto& t : table) {
    fo::init_var();
    fo::getinfo_command(t.args);
    EXPECT_EQ(fp::err_four, 0);
    EXPECT_EQ(fp::file_inp, t.inp);
    EXPECT_EQ(fp::file_out, t.out);
    EXPECT_EQ(fp::file_pks, t.pks);
    EXPECT_EQ(fp::file_bin, t.bin);
  }
  fo::init_var();
  fo::getinfo_command({"a", "b", "c"});
  EXPECT_EQ(fp::err_four, 1);
  fo::init_var();
  fo::getinfo_command({""});
  EXPECT_EQ(fp::err_four, 1);
  // Outputs beside the input in another directory; a binary name without "."
  // gets ".bin".
  fs::create_directories("maps");
  write_file("maps/t.hkl", P1_hkl);
  write_file("maps/run.inp", "cell 1 1 1 90 90 90\nspgr P 1\nfour fobs\nfile fou maps/t.hkl\nscan 1\nfile bin mymap\n");
  EXPECT_EQ(fourier::run({"maps/run.inp"}), 0);
  EXPECT_TRUE(fs::exists("maps/run.fout"));
  EXPECT_TRUE(fs::exists("maps/run.pks"));
  EXPECT_TRUE(fs::exists("mymap.bin"));
  // ".bin" is added when the map's own name has no extension: a full stop in
  // a folder's name is none (run.2026/mymap was written without one).
  fs::create_directories("run.2026/v1.2");
  const struct {
    std::string given, written;
  } bins[] = {
      {"run.2026/mymap", "run.2026/mymap.bin"},
      {"run.2026/v1.2/mymap", "run.2026/v1.2/mymap.bin"},
      {"run.2026/my.map", "run.2026/my.map"},
      {"run.2026/scan.1.map", "run.2026/scan.1.map"},
      {"\"run.2026/my map\"", "run.2026/my map.bin"},
  };
  for (const auto& b : bins) {
    write_file("maps/run.inp", "cell 1 1 1 90 90 90\nspgr P 1\nfour fobs\nfile fou maps/t.hkl\nscan 1\nfile bin " +
                                   b.given + "\n");
    EXPECT_EQ(fourier::run({"maps/run.inp"}), 0) << b.given;
    EXPECT_EQ(fp::file_bin, b.written);
    EXPECT_TRUE(fs::is_regular_file(b.written)) << b.given;
  }
  EXPECT_FALSE(fs::exists("run.2026/mymap"));
  // Names with blanks and letters beyond ASCII: the rest of the line when
  // only it names a file, or the text between double quotes (the first word
  // alone was taken: "Opening the HKL - F's Data File").
  write_file("maps/my r\xc3\xa9" "flexions.hkl", P1_hkl);
  for (const char* file_line : {"file fou maps/my r\xc3\xa9" "flexions.hkl", "file fou \"maps/my r\xc3\xa9" "flexions.hkl\"  ",
                                "file fou maps/t.hkl\nfile bin \"my map\""}) {
    write_file("maps/run.inp", std::string("cell 1 1 1 90 90 90\nspgr P 1\nfour fobs\nscan 1\n") + file_line + "\n");
    EXPECT_EQ(fourier::run({"maps/run.inp"}), 0) << file_line << read_file("maps/run.fout");
  }
  EXPECT_TRUE(fs::exists("my map.bin"));
  // An output that would replace an input is refused.
  write_file("maps/run.inp", "cell 1 1 1 90 90 90\nspgr P 1\nfour fobs\nfile fou maps/t.hkl\nfile bin maps/t.hkl\n");
  EXPECT_EQ(fourier::run({"maps/run.inp"}), 1);
  EXPECT_EQ(read_file("maps/t.hkl"), P1_hkl);
}

// The reflection file named with the folder the engine was started with
// ("f s/t.hkl") is found when fourier runs inside that folder, and a bare name
// is found when it runs from another folder: a name that does not hold from
// the working folder is looked for beside the input file. A file that is in
// neither place still ends the run with its message.
TEST_F(FourierRun, ReflectionFileFoundBesideTheInput) {
  const struct {
    const char* folder;  // of the input and of the reflection file
    const char* named;   // as the input's file line names it
    const char* run_in;  // the folder fourier is started in
    int status;
  } table[] = {
      {"maps", "maps/t.hkl", "maps", 0},
      {"f s", "f s/t.hkl", "f s", 0},
      {"maps", "t.hkl", ".", 0},
      {"f s", "t.hkl", ".", 0},
      {"maps", "T.HKL", ".", 0},
      {"maps", "other/t.hkl", "maps", 0},
      {"maps", "none.hkl", ".", 1},
      {"maps", "maps/none.hkl", "maps", 1},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(std::string(t.named) + " from " + t.run_in);
    fs::create_directories(t.folder);
    write_file(fs::path(t.folder) / "t.hkl", P1_hkl);
    write_file(fs::path(t.folder) / "run.inp",
               std::string("cell 1 1 1 90 90 90\nspgr P 1\nfour fobs\nfile fou ") + t.named + "\nend\n");
    fs::current_path(t.run_in);
    const fs::path inp = std::string(t.run_in) == "." ? fs::path(t.folder) / "run.inp" : fs::path("run.inp");
    const int status = fourier::run({inp.string()});
    const std::string listing = read_file(inp.parent_path() / "run.fout");
    fs::current_path(dir_);
    EXPECT_EQ(status, t.status) << listing;
    if (t.status == 0) {
      EXPECT_NE(listing.find("Reflections used:        3"), std::string::npos) << listing;
    }
    fs::remove_all(t.folder);
  }
}

// File lines past the 80 columns of the other instructions: the reflection
// file the engine names after a long job, a file in a deep folder, a quoted
// name with blanks and a long binary file's name are read whole (the line was
// cut at 80 columns, and the reflection file could not be opened).
TEST_F(FourierRun, FileLinesLongerThanEightyColumnsNameTheirFilesWhole) {
  const std::string job = "anglesite_lead_sulfate_refinement_with_a_rather_long_job_name_for_tests";
  const std::string deep = "maps/" + std::string(40, 'd') + "/" + std::string(40, 'e');
  fs::create_directories(deep);
  write_file(job + ".fou", P1_hkl);
  write_file(deep + "/t.hkl", P1_hkl);
  write_file("a long name with blanks for the reflections of the job " + std::string(30, 'x') + ".hkl", P1_hkl);
  const struct {
    std::string file_lines, bin;
  } cases[] = {
      {"File  fou " + job + ".fou", ""},
      {"file fou " + deep + "/t.hkl", ""},
      {"file fou \"a long name with blanks for the reflections of the job " + std::string(30, 'x') + ".hkl\"", ""},
      {"file fou " + job + ".fou\nfile bin " + deep + "/" + job, deep + "/" + job + ".bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file_lines);
    write_file("run.inp", "cell 1 1 1 90 90 90\nspgr P 1\nfour fobs\nscan 1\n" + c.file_lines + "\n");
    EXPECT_EQ(fourier::run({"run.inp"}), 0) << read_file("run.fout");
    if (!c.bin.empty()) {
      EXPECT_TRUE(fs::exists(c.bin));
    }
  }
}

// What a run wrote on the terminal's error stream (unit 0), caught in a file
// of the run's directory while alive.
class stderr_capture {
 public:
  stderr_capture() { crystlib::units::redirect_standard(crystlib::units::stderr_unit, "stderr.txt"); }
  ~stderr_capture() { release(); }
  std::string text() {
    release();
    return read_file("stderr.txt");
  }

 private:
  void release() {
    if (done_) return;
    done_ = true;
    crystlib::units::redirect_standard(crystlib::units::stderr_unit, "");
  }
  bool done_ = false;
};

// The listing named on the command line like the reflection or the atoms
// file the keyword file names: refused, and the file keeps its bytes (the
// listing, renamed into place at the end, replaced the reflections).
TEST_F(FourierRun, AListingNamedLikeAnInputIsRefused) {
  fs::create_directories("maps");
  write_file("maps/t.hkl", P1_hkl);
  write_file("maps/t.atm", "Na 0 0 0 1\n");
  for (const char* listing : {"maps/t.hkl", "maps/t.atm"}) {
    SCOPED_TRACE(listing);
    write_file("maps/run.inp", "cell 1 1 1 90 90 90\nspgr P 1\nfour fobs\nfile fou maps/t.hkl\nfile atom maps/t.atm\n");
    stderr_capture err;
    EXPECT_EQ(fourier::run({"maps/run.inp", listing}), 1);
    EXPECT_NE(err.text().find(std::string("The listing ") + listing + " would replace " + listing), std::string::npos);
    EXPECT_EQ(read_file("maps/t.hkl"), P1_hkl);
    EXPECT_EQ(read_file("maps/t.atm"), "Na 0 0 0 1\n");
    EXPECT_FALSE(fs::exists(std::string(listing) + ".part"));
  }
}

// A listing whose name is a folder: refused before the run, without the map
// files written beside it; and a listing that cannot be put in place at the
// end (a folder of its name made during the run) fails the run, which no
// longer ends with status 0 and no listing.
TEST_F(FourierRun, AListingThatCannotBeWrittenFailsTheRun) {
  namespace un = crystlib::units;
  // The run's screen, read back and removed.
  auto screen_of = [](auto&& step) {
    un::redirect_standard(un::stdout_unit, "screen.txt");
    step();
    un::redirect_standard(un::stdout_unit, "");
    const std::string text = read_file("screen.txt");
    fs::remove("screen.txt");
    return text;
  };
  write_file("t.hkl", P1_hkl);
  fs::create_directory("t.fout");
  int rc = 0;
  std::string screen = screen_of([&] { rc = run(P1_input); });
  EXPECT_EQ(rc, 1);
  EXPECT_NE(screen.find("Opening the Output File: t.fout: a folder, not a file"), std::string::npos) << screen;
  EXPECT_TRUE(fs::is_directory("t.fout"));
  for (const char* f : {"t.pks", "t.bin", "t.fout.part"}) EXPECT_FALSE(fs::exists(f)) << f;
  fs::remove("t.fout");

  namespace fo = fourier::four_operations;
  screen = screen_of([] {
    fo::init_var();
    fo::getinfo_command({"t.inp"});
    fo::open_files();
    ASSERT_EQ(fp::err_four, 0);
    fs::create_directory("t.fout");
    fo::close_files();
  });
  EXPECT_EQ(fp::err_four, 1);
  EXPECT_NE(screen.find("Writing the listing t.fout"), std::string::npos) << screen;
  for (const auto& e : fs::directory_iterator(".")) EXPECT_NE(e.path().extension(), ".part") << e.path();
}

// Files of the longest name a folder takes (255 bytes): the listing, written
// under a temporary name first, is written like the peaks and the map; a
// listing one byte longer is refused with the limit named.
TEST_F(FourierRun, OutputsOfTheLongestNameAreWritten) {
  write_file("t.hkl", P1_hkl);
  const std::string stem(250, 'g');  // stem.fout: 255 bytes
  write_file(stem + ".inp", P1_input);
  EXPECT_EQ(fourier::run({stem}), 0);
  for (const char* ext : {".fout", ".pks", ".bin"}) EXPECT_TRUE(fs::is_regular_file(stem + ext)) << ext;
  EXPECT_NE(read_file(stem + ".fout").find("P1 test"), std::string::npos);
  for (const auto& e : fs::directory_iterator(".")) EXPECT_NE(e.path().extension(), ".part") << e.path();

  fs::rename(stem + ".inp", stem + "g.inp");
  crystlib::units::redirect_standard(crystlib::units::stdout_unit, "screen.txt");
  EXPECT_EQ(fourier::run({stem + "g.inp"}), 1);
  crystlib::units::redirect_standard(crystlib::units::stdout_unit, "");
  const std::string screen = read_file("screen.txt");
  fs::remove("screen.txt");
  EXPECT_NE(screen.find("Opening the Output File: " + stem + "g.fout (the file name is 256 bytes long: a name holds "
                        "at most 255)"),
            std::string::npos)
      << screen;
  for (const auto& e : fs::directory_iterator("."))
    EXPECT_TRUE(e.path().filename() == stem + ".fout" || e.path().extension() != ".fout") << e.path();
}

// A value that cannot be used is refused where it is read, with the file, the
// line and the line itself, in the listing and on the error stream; the run
// ends with status 1 and the listing holds no map.
TEST_F(FourierRun, UnusableValuesAreRefusedWhereTheyAreRead) {
  const std::string head = "cell 4 4 4 90 90 90\nspgr P 1\nfour fobs\nfile fou t.hkl\n";
  const struct {
    const char* name;
    std::string inp, hkl;
    std::string message;
  } table[] = {
      {"index below an int", head, " 1 0 0 1 1 0\n 0 1 0 1 1 0\n 0 0 -2147483649 1 1 0\n 0 0 1 1 1 0\n",
       "t.hkl, line 3: a reflection index must be a finite number from -999 to 999: \" 0 0 -2147483649 1 1 0\""},
      {"index far beyond any grid", head, " 1 0 0 1 1 0\n 0 1 0 1 1 0\n 0 0 999999999 1 1 0\n",
       "t.hkl, line 3: a reflection index must be a finite number from -999 to 999: \" 0 0 999999999 1 1 0\""},
      // Its value is zero, the whole part written before the exponent is not.
      {"index whose value and whole part differ", head, " 1 0 0 1 1 0\n 0 1 7385858466e-451 1 1 0\n",
       "t.hkl, line 2: a reflection index must be a finite number from -999 to 999: \" 0 1 7385858466e-451 1 1 0\""},
      {"structure factor beyond a float", head, " 1 0 0 1 1 0\n 0 1 0 -1e308 1 0\n",
       "t.hkl, line 2: a structure factor (Fo, Fc, sigma, A or B) must be a finite number from -1e+06 to 1e+06"},
      {"phase beyond a turn of turns", head, " 1 0 0 1 1 0\n 0 1 0 1 1 1e9\n",
       "t.hkl, line 2: a phase (degrees) must be a finite number from -3600 to 3600"},
      {"infinite phase", head, " 1 0 0 1 1 0\n 0 1 0 1 1 inf\n",
       "t.hkl, line 2: a value of the reflection is not a number: \" 0 1 0 1 1 inf\""},
      {"cell beyond a float's volume", "cell 1e38 4 4 90 90 90\nspgr P 1\nfour fobs\nfile fou t.hkl\n", P1_hkl,
       "t.inp, line 1: the cell length a must be a finite number from 0.1 to 5000: \"cell 1e38 4 4 90 90 90\""},
      {"flat cell", "titl x\ncell 4 4 4 90 90 180\nspgr P 1\nfour fobs\nfile fou t.hkl\n", P1_hkl,
       "t.inp, line 2: the cell angle gamma must be a finite number above 0 and below 180 degrees"},
      {"F000 beyond its field", head + "f000 1e7\n", P1_hkl,
       "t.inp, line 5: F000 must be a finite number from -999999 to 999999: \"f000 1e7\""},
      {"peaks beyond a count", head + "scan 999999999\n", P1_hkl,
       "t.inp, line 5: the number of peaks must be a finite number from -10000 to 10000"},
      {"atom beyond the cell", head + "atom Na 1e30 0 0\n", P1_hkl,
       "t.inp, line 5: the coordinates and occupancy of an atom must be finite numbers within -1e+06 and 1e+06 (1e30)"},
      {"grid of the largest index",
       "cell 4 4 4 90 90 90\nspgr P 1\nfour fobs\nfile fou t.hkl\n", " 999 0 0 1 1 0\n 0 999 0 1 1 0\n 0 0 999 1 1 0\n",
       "Allocating memory for RHO array: a grid of 2048 x 2048 x 2048 points is beyond the 134217728 points a map may "
       "hold; t.hkl, line 1: the reflection of the largest index: \" 999 0 0 1 1 0\""},
      // A grid given in the input and kept: its line is named, not a
      // reflection of the file.
      {"grid of the input", head + "grid 1000 1000 1000\n", P1_hkl,
       "t.inp, line 5: Allocating memory for RHO array: a grid of 1024 x 1024 x 1024 points is beyond the 134217728 "
       "points a map may hold: \"grid 1000 1000 1000\""},
      {"densities beyond the listing", "cell 0.1 0.1 0.1 90 90 90\nspgr P 1\nfour fobs\nfile fou t.hkl\n",
       " 1 0 0 999999 1 0\n 0 1 0 999999 1 0\n 0 0 1 999999 1 0\n",
       "The densities of the map are beyond what the listing can hold (|rho| < 1.0E8)"},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.name);
    write_file("t.hkl", t.hkl);
    std::string err;
    {
      stderr_capture cap;
      EXPECT_EQ(run(t.inp), 1);
      err = cap.text();
    }
    const std::string fout = read_file("t.fout");
    EXPECT_NE(fout.find(" **** ERROR: " + t.message), std::string::npos) << fout;
    EXPECT_NE(err.find(" **** ERROR: " + t.message), std::string::npos) << err;
    EXPECT_EQ(fout.find("Density Max"), std::string::npos);
    fs::remove("stderr.txt");
  }
  // The arithmetic of reflections on indices at the limits of an int is
  // defined: a value, never a crash (readers refuse such indices first).
  crystlib::crystallographic_symmetry::group_symmetry_type g;
  crystlib::crystallographic_symmetry::set_spacegroup("P m -3 m", g);
  crystlib::crystal_types::Cell_Type c;
  crystlib::crystal_types::set_crystal_cell(crystlib::vec3f{4, 4, 4}, crystlib::vec3f{90, 90, 90}, c);
  const crystlib::vec3i big{-2147483647 - 1, 2147483647, 3};
  EXPECT_GT(crystlib::reflections_utilities::hkl_multi(big, g, false), 0);
  EXPECT_GT(crystlib::reflections_utilities::hs_i(big, c), 1.0e8f);
}

// The distance section lists the angles between every pair of neighbours of
// an atom: a distance limit that takes in a whole sphere of cells, or a flat
// cell that packs thousands of images within it, made listings of terabytes
// that filled the disk. Such a run is refused before the listing's body is
// written, with the limit and the neighbours found; a listing within bounds
// is written as always; an atom with more neighbours than the coordination
// record holds ends the listing where it stops, and says so.
TEST_F(FourierRun, DistanceListingsBeyondWhatAListingHoldsAreRefused) {
  write_file("t.hkl", " 1 0 0 10 9 0\n 0 1 0 8 7 90\n 0 0 1 6 5 180\n 1 1 0 4 3 270\n 1 1 1 2 2 45\n");
  write_file("a.atm", "Na 0 0 0\nCl 0.5 0.5 0.5 1\n");
  const std::string tail = "four fcal\nform h k l fo fc ph\nfile fou t.hkl\nfile atom a.atm\nscan 4\nend\n";
  const struct {
    const char* name;
    std::string inp, limit;
  } refused[] = {
      {"flat cell", "cell 5.64 5.64 5.64 90 20 90\nspgr F m -3 m\nlIst dist 22 3\n" + tail, "22.0000"},
      {"sound cell, a sphere of many cells", "cell 5.64 5.64 5.64 90 90 90\nspgr F m -3 m\nlist dist 1 30\n" + tail,
       "30.0000"},
  };
  for (const auto& t : refused) {
    SCOPED_TRACE(t.name);
    std::string err;
    {
      stderr_capture cap;
      EXPECT_EQ(run(t.inp), 1);
      err = cap.text();
    }
    const std::string message = " **** ERROR: List Dist: the distances and angles up to " + t.limit +
                                " angstrom would take more than the 1 GB a listing may hold (at least ";
    const std::string fout = read_file("t.fout");
    EXPECT_LT(fout.size(), 10000u);
    EXPECT_NE(fout.find(message), std::string::npos) << fout;
    EXPECT_NE(fout.find(" neighbours around "), std::string::npos) << fout;
    EXPECT_NE(fout.find("): give a smaller largest distance"), std::string::npos) << fout;
    EXPECT_NE(err.find(message), std::string::npos) << err;
    EXPECT_EQ(fout.find("Distances less than"), std::string::npos);
    EXPECT_NE(fout.find("Fourier Program finished in Error"), std::string::npos);
    fs::remove("stderr.txt");
  }
  // Within bounds: the distances and angles are listed.
  ASSERT_EQ(run("cell 5.64 5.64 5.64 90 90 90\nspgr F m -3 m\nlist dist 0.5 3.5\n" + tail), 0);
  std::string fout = read_file("t.fout");
  EXPECT_NE(fout.find("    Distances less than  3.5000  to atom: Na     0.0000  0.0000  0.0000"), std::string::npos);
  EXPECT_NE(fout.find("   -  Angles around atom: Cl     0.5000  0.5000  0.5000"), std::string::npos);
  EXPECT_EQ(fout.find("ERROR"), std::string::npos);
  // Two edges of 0.1 angstrom: the atom has more images within 2.5 angstrom
  // than the record's 244 places; its distances stop at the last one, and
  // the listing says so.
  ASSERT_EQ(run("cell 0.1 0.1 8 90 90 90\nspgr P 1\nfour fobs\nform h k l fo fc ph\nfile fou t.hkl\natom Na 0 0 0\n"
                "list dist\nend\n"),
            0);
  fout = read_file("t.fout");
  const std::vector<std::string> lines = lines_of(fout);
  const auto at = std::find(lines.begin(), lines.end(),
                            " => Too many distances around atom: Na: the listing stops there (at most 244 distances an atom)");
  ASSERT_NE(at, lines.end()) << fout;
  ASSERT_NE(at, lines.begin());
  EXPECT_EQ((at - 1)->rfind("    1   1   1  (Na   )-(Na   ):", 0), 0u) << *(at - 1);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("    1   1   1  (Na   )-(Na   ):", 0) == 0; }),
            244);
  EXPECT_EQ(fout.find("Angles around atom"), std::string::npos);
}

// A map strong enough that its densities or its peaks are too wide for their
// fixed fields (a negative density needs the sign's column too) is listed in
// the exponent form of the same width: every value readable, none lost to
// asterisks. The P1 example's map cos 2 pi x + cos 2 pi y + cos 2 pi z, its
// coefficients Fo / V.
TEST_F(FourierRun, StrongMapsAreListedInFieldsThatHoldThem) {
  const struct {
    const char* name;
    const char* cell;
    double fo, top;
  } table[] = {
      {"peaks beyond F10.4", "1 1 1", 9.0e5, 2.7e6},
      {"negative densities beyond F12.3", "0.1 1 1", 9.0e5, 2.7e7},
      {"the largest map kept", "0.1 0.1 1", 3.0e5, 9.0e7},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.name);
    std::ostringstream hkl;
    hkl << "  1 0 0 " << t.fo << " 1 0\n  0 1 0 " << t.fo << " 1 0\n  0 0 1 " << t.fo << " 1 0\n";
    write_file("t.hkl", hkl.str());
    ASSERT_EQ(run(std::string("titl strong\ncell ") + t.cell + " 90 90 90\nspgr P 1\nfour fobs\nfile fou t.hkl\n" +
                  "scan 2\nfile bin\nend\n"),
              0);
    const std::string fout = read_file("t.fout");
    for (const auto& l : lines_of(fout)) {
      if (l.find("Den") != std::string::npos || l.find("Pk_") != std::string::npos) {
        EXPECT_EQ(l.find("**"), std::string::npos) << l;
      }
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_search(fout, m, std::regex(R"(Density Max:\s+(\S+)\s+Density Min:\s+(\S+))")));
    EXPECT_NEAR(std::stod(m[1]), t.top, 1e-5 * t.top);
    EXPECT_NEAR(std::stod(m[2]), -t.top, 1e-5 * t.top);
    const auto pk = read_peaks("t.pks");
    ASSERT_EQ(pk.size(), 2u);
    EXPECT_NEAR(pk[0].dens, t.top, 1e-3 * t.top);
    EXPECT_NEAR(pk[1].dens, -t.top, 1e-3 * t.top);
    EXPECT_EQ(read_file("t.pks").find("**"), std::string::npos);
  }
}

// A peak whose density fills all ten columns of its field (a Patterson
// origin of 10000 or more, a hole of -1000 or less) keeps a blank between it
// and the occupancy, with fewer decimals or in the exponent form, so that a
// reader splitting the peak lines at blanks finds six items and the density
// itself. The map of the P1 example, cos 2 pi x + cos 2 pi y + cos 2 pi z
// times 3 Fo, has its peak at the origin and its hole at (1/2 1/2 1/2).
TEST_F(FourierRun, PeakDensitiesStandApartFromTheOccupancy) {
  const struct {
    const char* name;
    double top;
  } table[] = {
      {"a hole filling F10.4", 1500.0},
      {"a peak and a hole filling F10.4", 24000.0},
      {"the largest peak of F10.4", 99990.0},
      {"peak and hole beyond F10.4", 2.5e6},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.name);
    std::ostringstream hkl;
    const double fo = t.top / 3.0;
    hkl << "  1 0 0 " << fo << " 1 0\n  0 1 0 " << fo << " 1 0\n  0 0 1 " << fo << " 1 0\n";
    write_file("t.hkl", hkl.str());
    ASSERT_EQ(run("titl strong\ncell 1 1 1 90 90 90\nspgr P 1\nfour fobs\nfile fou t.hkl\nscan 2\nend\n"), 0);
    const std::string pks = read_file("t.pks");
    const std::string fout = read_file("t.fout");
    std::vector<double> dens;
    for (const std::string* text : {&pks, &fout}) {
      for (const auto& l : lines_of(*text)) {
        if (l.find("Pk_") == std::string::npos) continue;
        std::istringstream s(l);
        std::vector<std::string> items;
        for (std::string w; s >> w;) items.push_back(w);
        ASSERT_EQ(items.size(), 6u) << l;
        EXPECT_EQ(l.size(), 61u) << l;
        if (text == &pks) dens.push_back(std::stod(items[5]));
      }
    }
    ASSERT_EQ(dens.size(), 2u);
    EXPECT_NEAR(dens[0], t.top, 1e-5 * t.top);
    EXPECT_NEAR(dens[1], -t.top, 1e-3 * t.top);
  }
}

// Files are found whatever the case of their names; the names keep the case
// typed. Started without arguments, an empty answer says which name was
// missing, and the banner is shown once.
TEST_F(FourierRun, FileNamesWhateverTheirCaseAndEmptyAnswers) {
  write_file("arag.hkl", P1_hkl);
  write_file("na.atm", "Na 0 0 0\n");
  write_file("Job.Inp", "cell 1 1 1 90 90 90\nspgr P 1\nfour fobs\nfile fou Arag.HKL\nfile atom NA.ATM\n");
  ASSERT_EQ(fourier::run({"job.inp"}), 0) << read_file("job.fout");
  EXPECT_EQ(fp::nref, 3);
  EXPECT_EQ(fp::atoms.natoms, 1);
  EXPECT_TRUE(fs::exists("job.fout"));
  for (const char* answers : {"", "job.inp\n"}) {
    SCOPED_TRACE(answers);
    write_file("keys.txt", answers);
    crystlib::units::redirect_standard(crystlib::units::stdin_unit, "keys.txt");
    crystlib::units::redirect_standard(crystlib::units::stdout_unit, "screen.txt");
    const int status = fourier::run({});
    crystlib::units::redirect_standard(crystlib::units::stdout_unit, "");
    crystlib::units::redirect_standard(crystlib::units::stdin_unit, "");
    EXPECT_EQ(status, 1);
    const std::string screen = read_file("screen.txt");
    EXPECT_NE(screen.find(*answers ? "No listing file given: the name of the listing file (.out) is needed"
                                   : "No input file given: the name of the input file (.inp) is needed"),
              std::string::npos)
        << screen;
    std::size_t banners = 0;
    for (std::size_t at = screen.find("FOURIER MAPS CALCULATION PROGRAM"); at != std::string::npos;
         at = screen.find("FOURIER MAPS CALCULATION PROGRAM", at + 1))
      ++banners;
    EXPECT_EQ(banners, 1u);
    EXPECT_NE(screen.find("Fourier Program finished in Error"), std::string::npos);
  }
  // A listing that cannot be created (a folder that does not exist, or one
  // the user cannot write into) is named: the message said only "Opening the
  // Output File".
  crystlib::units::redirect_standard(crystlib::units::stdout_unit, "screen.txt");
  const int status = fourier::run({"job.inp", "no_such_folder/out"});
  crystlib::units::redirect_standard(crystlib::units::stdout_unit, "");
  EXPECT_EQ(status, 1);
  EXPECT_NE(read_file("screen.txt").find("ERROR: Opening the Output File: no_such_folder/out.fout"), std::string::npos)
      << read_file("screen.txt");
}

TEST_F(FourierRun, AnInputNameOfSeveralFullStopsFindsItsFile) {
  // A name whose last word looks like an extension is taken as typed when
  // that file stands, else with ".inp" (run.2026.05 was looked for as it
  // stood, and not found). The outputs are named after the input without
  // its extension: cut at the first full stop, run.v1.inp and run.v2.inp
  // wrote the same run.fout, run.pks and run.bin.
  write_file("t.hkl", P1_hkl);
  const std::string job = "cell 1 1 1 90 90 90\nspgr P 1\nfour fobs\nfile fou t.hkl\nscan 1\n";
  fs::create_directories("d i.r/run.v2");
  const struct {
    std::string file, typed, input, listing;
  } cases[] = {
      {"run.2026.05.inp", "run.2026.05", "run.2026.05.inp", "run.2026.05.fout"},
      {"d i.r/it's \xc3\xbc.a.b.inp", "d i.r/it's \xc3\xbc.a.b", "d i.r/it's \xc3\xbc.a.b.inp",
       "d i.r/it's \xc3\xbc.a.b.fout"},
      {"Big.Job.INP", "big.job", "Big.Job.INP", "big.job.fout"},
      {"run.v1.inp", "run.v1", "run.v1.inp", "run.v1.fout"},
      {"run.v2.inp", "run.v2", "run.v2.inp", "run.v2.fout"},
      {"d i.r/run.v2.inp", "d i.r/run.v2", "d i.r/run.v2.inp", "d i.r/run.v2.fout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    write_file(c.file, job);
    ASSERT_EQ(fourier::run({c.typed}), 0) << read_file(c.listing);
    EXPECT_EQ(fp::file_inp, c.input);
    EXPECT_TRUE(fs::is_regular_file(c.listing));
    EXPECT_EQ(read_file(c.file), job);
  }
  // Each run's peaks stand beside its own input: neither replaced the other's.
  EXPECT_TRUE(fs::is_regular_file("run.v1.pks"));
  EXPECT_TRUE(fs::is_regular_file("run.v2.pks"));
  EXPECT_FALSE(fs::exists("run.pks"));
  // A file under the name as typed is the input, though one with ".inp"
  // stands beside it.
  write_file("job.v1", job);
  write_file("job.v1.inp", "garbage\n");
  ASSERT_EQ(fourier::run({"job.v1"}), 0) << read_file("job.fout");
  EXPECT_EQ(fp::file_inp, "job.v1");
}

TEST_F(FourierRun, FullSpaceGroupSymbolsNameTheirGroup) {
  // The symbol is read whole, up to the 20 characters it is kept in: cut at
  // 12 a full symbol named another group (F 41/d -3 2/m gave F d -3, number
  // 203) or none, and a longer Hall symbol another setting or none.
  write_file("t.hkl", P1_hkl);
  const struct {
    std::string symbol;
    int number;
    std::string hall;
  } cases[] = {
      {"F 41/d -3 2/m", 227, "-F 4vw 2vw 3"},
      {"P 21/n 21/m 21/a", 62, "-P 2ac 2n"},
      {"P 63/m 2/m 2/c", 194, "-P 6c 2c"},
      {"P 61 2 (0 0 -1)", 178, "P 61 2 (0 0 -1)"},
      {"P n m a", 62, "-P 2ac 2n"},
      {"F d -3 m:1", 227, "F 4d 2 3 -1d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    ASSERT_EQ(run("cell 8 9 10 90 90 90\nspgr " + c.symbol + "   \nfour fobs\nfile fou t.hkl\nfile bin\n"), 0)
        << read_file("t.fout");
    EXPECT_EQ(fp::spg.NumSpg, c.number);
    EXPECT_EQ(crystlib::rtrim(fp::spg.Hall), c.hall);
    // The binary map keeps the symbol as given, upper-cased, in its 20
    // characters.
    std::string given = c.symbol;
    for (char& ch : given) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    given.resize(20, ' ');
    const auto rec = records_of("t.bin");
    ASSERT_GT(rec.size(), 3u);
    EXPECT_EQ(std::string(rec[3].begin(), rec[3].begin() + 20), given);
  }
  ASSERT_EQ(run("cell 8 9 10 90 90 90\nspgr P 21/n 21/m 21/a 1 2 3\nfour fobs\nfile fou t.hkl\n"), 1);
  EXPECT_NE(read_file("t.fout").find(" **** ERROR: t.inp, line 2: a space-group symbol holds at most 20 characters: "
                                     "\"spgr P 21/n 21/m 21/a 1 2 3\""),
            std::string::npos)
      << read_file("t.fout");
}

TEST_F(FourierRun, ABinaryMapNamedLikeThePeaksFileIsRefused) {
  // The map, written last, replaced the peaks the run had just written and
  // the run ended well. Refused before anything is computed, however the
  // name reaches the peaks file; a peaks file of an earlier run stays. A
  // map of that name without a peak search is what was asked for.
  fs::create_directories("maps");
  write_file("maps/t.hkl", P1_hkl);
  const std::string job = "cell 1 1 1 90 90 90\nspgr P 1\nfour fobs\nfile fou maps/t.hkl\n";
  write_file("maps/run.inp", job + "scan 1\n");
  ASSERT_EQ(fourier::run({"maps/run"}), 0);
  const std::string peaks = read_file("maps/run.pks");
  for (const char* name : {"maps/run.pks", "./maps/run.pks", "maps/../maps/run.pks"}) {
    SCOPED_TRACE(name);
    write_file("maps/run.inp", job + "scan 1\nfile bin " + name + "\n");
    EXPECT_EQ(fourier::run({"maps/run"}), 1);
    EXPECT_NE(read_file("maps/run.fout").find(std::string(" **** ERROR: The output file ") + name +
                                              " would replace the peaks file maps/run.pks"),
              std::string::npos)
        << read_file("maps/run.fout");
    EXPECT_EQ(read_file("maps/run.pks"), peaks);
  }
  write_file("maps/run.inp", job + "file bin maps/run.pks\n");
  EXPECT_EQ(fourier::run({"maps/run"}), 0);
  EXPECT_EQ(records_of("maps/run.pks").at(0).size(), 80u);
}

}  // namespace
