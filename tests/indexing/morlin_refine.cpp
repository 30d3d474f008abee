// Refinement and judgement of trial cells, figures of merit, cell reduction
// and whole runs through the search loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "indexing/morlin/morlin_input.h"
#include "indexing/morlin/morlin_reduce.h"
#include "indexing/morlin/morlin_refine.h"
#include "indexing/morlin/morlin_triclinic.h"
#include "morlin_test_util.h"

namespace {

namespace mo = indexing::morlin;
using crystlib::farray;
using morlin_test::run_files;

// Splits a fixture into words, skipping empty lines and lines that start with '#'. With an empty
// kind a row keeps all its words; otherwise only rows whose first word is kind are kept and that
// word is dropped, so r[0] in a caller is the word after it. A file that does not open gives an
// empty result, which the tests catch by asserting the row count first.
std::vector<std::vector<std::string>> rows(const std::string& file, const std::string& kind) {
  std::ifstream in(morlin_test::fixture(file));
  std::vector<std::vector<std::string>> r;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ss(line);
    std::vector<std::string> w;
    for (std::string t; ss >> t;) w.push_back(t);
    if (kind.empty()) r.push_back(w);
    else if (w[0] == kind) r.emplace_back(w.begin() + 1, w.end());
  }
  return r;
}
float F(const std::string& s) { return std::stof(s); }

TEST(MorlinLeastSquares, InversionAgainstNumpy) {
  const auto inv = rows("morlin_refine_oracles.txt", "inv");
  ASSERT_EQ(inv.size(), 12u);
  for (const auto& r : inv) {
    const int n = std::stoi(r[0]);
    farray<float, 2> m(6, 6);
    farray<float, 1> rhs(6);
    // p walks along the row: n, the n*n matrix, the right-hand side, the expected inverse, the
    // expected solution. For n = 2 that is 1 + 4 + 2 + 4 + 2 = 13 words, so the loops below must
    // stay in this order.
    std::size_t p = 1;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) m(i, j) = F(r[p++]);
    for (int i = 1; i <= n; ++i) rhs(i) = F(r[p++]);
    int answer = 0;
    // pw84 works in place: m becomes its inverse and rhs the solution, so both are built anew for
    // each row.
    mo::pw84(m, n, rhs, answer);
    EXPECT_EQ(answer, 1);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        const float e = F(r[p++]);
        // The margin grows with the expected value: 2e-4 for an element of 0, 0.02 for one of 99.
        EXPECT_NEAR(m(i, j), e, 2e-4f * (std::fabs(e) + 1.0f)) << n;
      }
    for (int i = 1; i <= n; ++i) {
      const float e = F(r[p++]);
      EXPECT_NEAR(rhs(i), e, 2e-4f * (std::fabs(e) + 1.0f)) << n;
    }
  }
  farray<float, 2> s(6, 6);
  farray<float, 1> rhs(6);
  // The second row is twice the first, so the determinant is 1*4 - 2*2 = 0. answer starts at 1
  // here, so the 0 must be written by the call.
  s(1, 1) = 1, s(1, 2) = 2, s(2, 1) = 2, s(2, 2) = 4;
  int answer = 1;
  mo::pw84(s, 2, rhs, answer);
  EXPECT_EQ(answer, 0);
}

TEST(MorlinCells, AgainstUctbx) {
  const auto c = rows("morlin_refine_oracles.txt", "cell");
  ASSERT_EQ(c.size(), 7u);
  for (const auto& r : c) {
    const int system = std::stoi(r[0]);
    float w[6];
    // Words 1 to 6 of a row are the coefficients given to pw83, words 7 to 12 the expected a, b, c
    // and the three angles.
    for (int i = 0; i < 6; ++i) w[i] = F(r[1 + i]);
    float a = 0, b = 0, cc = 0, al = 0, be = 0, ga = 0, v = 0;
    int ok = 0;
    mo::pw83(w[0], w[1], w[2], w[3], w[4], w[5], 1.540598f, system, a, b, cc, al, be, ga, 25.0f, 2000.0f, ok, v);
    ASSERT_EQ(ok, 1);
    // Free parameters of the quadratic form by system code: cubic 1, tetragonal (2) and hexagonal
    // (4) 2, orthorhombic (3) 3, monoclinic (5) 4, any other code 6.
    const int n_par = system == 1 ? 1 : (system == 2 || system == 4) ? 2 : system == 3 ? 3 : system == 5 ? 4 : 6;
    farray<float, 2> minv(6, 6), dm(6, 6);
    float sa, sb, sc, sal, sbe, sga, vol;
    // Giving n_par for both counts leaves n - n_par = 0 degrees of freedom; the deviations must
    // then come out as zero, not as the result of a division by zero.
    mo::pw52(n_par, n_par, system, 0.0f, 1.540598f, minv, dm, a, b, cc, al, be, ga, sa, sb, sc, sal, sbe, sga, vol);
    const float got[6] = {a, b, cc, al, be, ga};
    for (int i = 0; i < 6; ++i) {
      // An angle within 0.0005 of a right angle in cosine is exactly 90.
      float e = F(r[7 + i]);
      // The fixture holds the unrounded angle, so the expected value is snapped here: 89.98 has a
      // cosine of 0.00035 and becomes 90, while 89.9 has 0.00175 and stays.
      if (i >= 3 && std::fabs(std::cos(e * 0.0174533f)) < 0.0005f) e = 90.0f;
      EXPECT_NEAR(got[i], e, i < 3 ? 2e-4f : 2e-3f) << "system " << system << " " << i;
    }
    EXPECT_EQ(sa + sb + sc + sal + sbe + sga, 0.0f);  // n_single = n_par
    if (system == 4) {
      // 0.8660254 is sin(120 degrees), the factor between a*a*c and the volume of a hexagonal
      // cell.
      EXPECT_NEAR(vol, a * a * cc * 0.8660254f, 1e-3f);
    }
  }
}

TEST(MorlinCells, StandardDeviationsAgainstFiniteDifferences) {
  // Orthorhombic: sigma(a) = sqrt(M^-1(1,1)) * s * |da/dA| with da/dA from
  // a = lambda / (2 sqrt(A)), checked against the derivative matrix path.
  farray<float, 2> minv(6, 6), dm(6, 6);
  minv(1, 1) = 4.0e3f, minv(2, 2) = 9.0e3f, minv(3, 3) = 1.6e4f;
  const float A = 0.0241052f, lam = 1.540598f;
  float a = lam / (2 * std::sqrt(A)), b = 7.96, c = 5.74, al = 0, be = 0, ga = 0, sa, sb, sc, sal, sbe, sga, v;
  // dm has to be filled for this cell before pw52 takes it together with minv.
  mo::pw62(a, b, c, be, dm, 3);
  const float ssq = 4e-10f;
  mo::pw52(3, 13, 3, ssq, lam, minv, dm, a, b, c, al, be, ga, sa, sb, sc, sal, sbe, sga, v);
  // 13 lines and 3 parameters leave 10 degrees of freedom, so s = sqrt(4e-10 / 10), about 6.3e-6.
  const double s = std::sqrt(ssq / 10.0);
  const double h = 1e-6;
  // A central difference in double, since h is a double. The two values of a differ by only about
  // 2e-4 in 4.96; in float the rounding of that difference would be larger than the 1e-3 relative
  // margin below.
  const double dadA = (lam / (2 * std::sqrt(A + h)) - lam / (2 * std::sqrt(A - h))) / (2 * h);
  EXPECT_NEAR(sa, std::sqrt(4.0e3) * s * std::fabs(dadA), 1e-3 * sa);
}

TEST(MorlinLines, WalksAndEquivalences) {
  // Hexagonal (7 0 l) and (5 3 l) are one line; the second is not stored.
  mo::indexed_line_store s;
  // v is both input and answer: it comes back negative for a line that is new and stays positive
  // for a repeat. It is therefore set to 49 again before the next call.
  float v = 49.0f;
  mo::pw53(v, s, 7, 0, 1, 4);
  EXPECT_LT(v, 0.0f);
  // The caller raises the count; only then does (7 0 1) stand in the store for the next call to
  // compare with.
  ++s.n_stored;
  v = 49.0f;
  // h*h + h*k + k*k is 49 for both (7 0) and (5 3): 25 + 15 + 9. Two such hexagonal lines coincide
  // for any cell, so the stored line stays single-indexed.
  mo::pw53(v, s, 5, 3, 1, 4);
  EXPECT_GT(v, 0.0f);
  EXPECT_EQ(s.line_single(1), 1);
  int repeat = 0;
  mo::pw80(49.0f, s, 5, 3, 1, 4, repeat);
  EXPECT_EQ(repeat, 1);
  // Orthorhombic (3 0 0) and (0 3 0) with one value: not single-indexed.
  v = 9.0f;
  mo::pw53(v, s, 3, 0, 0, 3);
  // The rejected (5 3 1) did not raise the count, so (3 0 0) has taken slot 2, the one checked
  // below.
  ++s.n_stored;
  v = 9.0f;
  mo::pw53(v, s, 0, 3, 0, 3);
  EXPECT_EQ(s.line_single(2), 0);
  // A tetragonal walk with h_max = 0 starts at (0 0 1); a cubic walk with
  // all bounds 0 gives nothing.
  int h = 0, k = 0, l = 0, more = 0;
  float q = 0;
  mo::pw50(1, 1, 0, 0, 0, 0, 2, 0, 0, 2, h, k, l, q, more);
  EXPECT_EQ(more, 1);
  EXPECT_EQ(l, 1);
  // The walk continues from the h, k, l it is handed, so they go back to zero before another one
  // starts.
  h = k = l = 0;
  mo::pw50(1, 0, 0, 0, 0, 0, 1, 0, 0, 0, h, k, l, q, more);
  EXPECT_EQ(more, 0);
  // Monoclinic walk order for k = 0, l = 1: 0, 1, -1, 2, -2.
  std::vector<int> hs;
  // Seeding the walk at h = 0 means that the first call already reports the next index, 1. That is
  // why 0 stands last in the expected list: after -2, h starts over.
  h = k = 0, l = 1;
  for (int i = 0; i < 5; ++i) {
    mo::pw50(1, 1, 1, 0, 0, 0, 5, 2, 0, 1, h, k, l, q, more);
    hs.push_back(h);
  }
  EXPECT_EQ(hs, (std::vector<int>{1, -1, 2, -2, 0}));
  // A calculated value within tolerance of two lines matches the lower one.
  farray<float, 1> obs(100);
  obs(1) = 0.1000f, obs(2) = 0.1003f;
  float qo = 0;
  int found = 0;
  // 0.10025 is above the 0.05 limit, so the wider tolerance of 0.0004 applies. The distances are
  // 0.00025 and 0.00005; the first line in the list wins, although the second is nearer.
  mo::pw51(0.10025f, obs, 2, 0.05f, 0.0002f, 0.0004f, qo, found);
  EXPECT_EQ(found, 1);
  EXPECT_FLOAT_EQ(qo, 0.1000f);
}

// M20 and F20 of the true forms against the published definitions.
TEST(MorlinMerit, AgainstPublishedDefinitions) {
  const auto m = rows("morlin_refine_oracles.txt", "merit");
  ASSERT_EQ(m.size(), 7u);
  for (const auto& r : m) {
    // This must come before the assignments to the mo:: variables, because the constructor calls
    // reset_run_data. A new object for each row also gives each row its own listing.
    run_files f("", "merit");
    mo::system_stage = std::stoi(r[1]);
    const int N = std::stoi(r[2]);
    // Row layout: name, system, N, six form coefficients, count of calculated lines, M, F, then
    // the observed lines from word 12 on. Hence the 12 taken off the row size and the offset 11 +
    // i for the 1-based sin2_obs.
    for (int i = 0; i < 6; ++i) mo::qform(i + 1) = F(r[3 + i]);
    const int ncalc = std::stoi(r[9]), M = std::stoi(r[10]);
    const double Fexp = std::stod(r[11]);
    mo::nlines = static_cast<int>(r.size()) - 12;
    for (int i = 1; i <= mo::nlines; ++i) mo::sin2_obs(i) = F(r[11 + i]);
    mo::ls_cycles = 0;
    mo::merit_limits lim;
    // set_index_bounds fills lim and returns the limit that generate_lines needs; p56w then judges
    // the lines collected in store. The three calls depend on this order.
    const float q_limit = mo::set_index_bounds(lim);
    if (N < 20) lim.q20 = 0.0f;
    mo::indexed_line_store store;
    mo::generate_lines(store, lim, q_limit);
    if (N == 20) EXPECT_EQ(lim.n_calc20, ncalc) << r[0];
    else EXPECT_EQ(lim.n_calc, ncalc) << r[0];
    int m20 = 0, nun = 0, pf = 0;
    mo::p56w(store, f.labels, lim, 0, 1, m20, nun, pf);
    if (std::getenv("MORLIN_DUMP")) for (const auto& s : f.listing()) std::printf("%s\n", s.c_str());
    std::string mline, fline;
    for (const auto& s : f.listing()) {
      // Only the first matching line is kept. With N = 20 the tag must name 20 lines, otherwise
      // any " M(" line will do. " M( 20)=" is 8 characters long, so the value is read from column
      // 8.
      if (s.rfind(N == 20 ? " M( 20)=" : " M(", 0) == 0 && mline.empty()) mline = s;
      // The length test comes before s[6], which keeps the index in range, and it also covers the
      // five-character value read from column 7.
      if (s.rfind(" F", 0) == 0 && s.size() > 12 && s[6] == '=' && fline.empty()) fline = s;
    }
    ASSERT_FALSE(mline.empty()) << r[0];
    EXPECT_EQ(std::stoi(mline.substr(8, 4)), M) << r[0] << ": " << mline;
    EXPECT_EQ(m20, M) << r[0];
    const double Fgot = std::stod(fline.substr(7, 5));
    // One per cent plus one unit: an expected F of 50 may be off by 1.5.
    EXPECT_NEAR(Fgot, Fexp, 0.01 * Fexp + 1.0) << r[0] << ": " << fline;
    EXPECT_EQ(nun, 0);
  }
}

// Reduction.
mo::metric6 metric_of(const float* c) {
  mo::metric6 g;
  g.aa = c[0] * c[0], g.bb = c[1] * c[1], g.cc = c[2] * c[2];
  // alpha lies between b and c, beta between a and c, gamma between a and b. With a = b = 5 and
  // gamma = 120 degrees, ab is 25 * -0.5 = -12.5.
  g.bc = c[1] * c[2] * std::cos(0.0174533f * c[3]);
  g.ac = c[0] * c[2] * std::cos(0.0174533f * c[4]);
  g.ab = c[0] * c[1] * std::cos(0.0174533f * c[5]);
  return g;
}

TEST(MorlinReduction, RandomCellsReduceToTheNiggliCell) {
  run_files f("", "red");
  const auto c = rows("morlin_niggli.txt", "");
  ASSERT_EQ(c.size(), 200u);
  for (const auto& r : c) {
    float in[6], ni[6];
    // Each row holds the random cell in words 0 to 5 and its Niggli cell in words 6 to 11.
    for (int i = 0; i < 6; ++i) in[i] = F(r[i]), ni[i] = F(r[6 + i]);
    mo::metric6 g = metric_of(in), red;
    int type = 0, found = 0;
    mo::trans(g, type);
    mo::nycell(g, red, 0.05f, type, found, mo::out_unit);
    EXPECT_EQ(found, 1) << r[0] << " " << r[1] << " " << r[2] << " " << r[3] << " " << r[4] << " " << r[5];
    // The failure is already recorded above; without a reduced cell there is nothing to compare,
    // and the remaining rows still run.
    if (found == 0) continue;
    // These steps pass red and type on from one to the next, and EveryFixtureGivesItsCell repeats
    // the same sequence, so a change of order belongs in both places.
    mo::scond(red, 0.05f, type);
    mo::trans(red, type);
    mo::ordna(red);
    mo::scond(red, 0.05f, type);
    float o[6];
    mo::cell(red, o[0], o[1], o[2], o[3], o[4], o[5], 57.295757f, 0);
    // Lengths are held to 0.2 per cent, 0.02 for an axis of 10; angles to a fixed 0.05 degrees.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(o[i], ni[i], 2e-3f * ni[i]) << r[0] << " " << i;
    for (int i = 3; i < 6; ++i)
      EXPECT_NEAR(o[i], ni[i], 0.05f) << r[0] << " " << r[1] << " " << r[2] << " " << r[3] << " " << r[4] << " " << r[5] << " got " << o[0] << " " << o[1] << " " << o[2] << " " << o[3] << " " << o[4] << " " << o[5];
  }
}

TEST(MorlinReduction, TheFortyFourFormsAgainstSpglib) {
  const auto c = rows("morlin_forms.txt", "");
  ASSERT_EQ(c.size(), 44u);
  // Lattice points per conventional cell, from the centring letter, the second character of the
  // lattice symbol. A letter not named here counts as 1, as for a primitive cell.
  auto det_of_letter = [](char l) { return l == 'F' ? 4 : l == 'R' ? 3 : (l == 'C' || l == 'I') ? 2 : 1; };
  for (const auto& r : c) {
    const int n = std::stoi(r[0]);
    mo::metric6 g;
    // The row lists the products in the order aa, bb, cc, bc, ac, ab.
    g.aa = F(r[1]), g.bb = F(r[2]), g.cc = F(r[3]), g.bc = F(r[4]), g.ac = F(r[5]), g.ab = F(r[6]);
    int type = 0;
    mo::trans(g, type);
    int form = 0, code = 0;
    mo::form(g, type, form, code, 0.05f);
    EXPECT_EQ(form, n);
    EXPECT_EQ(code, std::stoi(r[7])) << "form " << n << " lattice " << r[8];
    // The form's matrix makes the conventional cell: its volume is the
    // reduced one times the centring multiplicity.
    const auto& m = mo::reduced_form_matrix(n);
    const int d = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                  m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // The sign of the determinant only tells whether the axes change hand, so the absolute value
    // is compared: an F lattice needs 4.
    EXPECT_EQ(std::abs(d), det_of_letter(r[8][1])) << "form " << n;
  }
}

// Whole runs.
std::map<std::string, std::vector<float>> niggli_of_fixtures() {
  std::map<std::string, std::vector<float>> m;
  for (const auto& r : rows("morlin_cells.txt", "")) {
    std::vector<float> v;
    // A row is a name followed by 18 numbers; words 13 to 18, the last six, are the Niggli cell.
    for (int i = 13; i < 19; ++i) v.push_back(F(r[i]));
    m[r[0]] = v;
  }
  return m;
}

struct run_result {
  std::vector<std::string> listing, condensed;
};
// The lines are copied out before f goes out of scope, as its destructor closes the units and
// removes the scratch directory. Results kept in mo:: variables, such as solution_found, are read
// by the tests afterwards, so they must be read before another run_files resets the run data.
run_result run(const std::string& text, const std::string& tag) {
  run_files f(text, tag);
  mo::run_data_sets(f.labels, f.saved);
  return {f.listing(), f.condensed()};
}
std::string file_text(const std::string& name) {
  std::ifstream in(morlin_test::fixture(name));
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(MorlinRuns, EveryFixtureGivesItsCell) {
  const auto niggli = niggli_of_fixtures();
  for (const char* name : {"nacl", "rutile", "zinc", "corundum", "aragonite", "baddeleyite", "kyanite"}) {
    const auto res = run(file_text(std::string("morlin_") + name + ".dat"), name);
    ASSERT_EQ(mo::solution_found, 1) << name;
    // The refined cell of the confirmation pass, reduced here as the
    // listing's own reduction does for monoclinic and triclinic solutions.
    float cellp[6] = {}, sig[6] = {};
    int seen = 0;
    for (std::size_t i = 0; i < res.condensed.size(); ++i) {
      const std::string& s = res.condensed[i];
      for (int k = 0; k < 3; ++k) {
        const char* tag = k == 0 ? "   A =" : k == 1 ? "   B =" : "   C =";
        if (s.rfind(tag, 0) == 0) {
          // Fixed columns: axis at 6, its deviation at 16, the angle at 37, its deviation at 47,
          // each 10 wide. Later A, B and C lines overwrite earlier ones, so the last printed cell
          // remains.
          cellp[k] = std::stof(s.substr(6, 10)), sig[k] = std::stof(s.substr(16, 10));
          cellp[3 + k] = std::stof(s.substr(37, 10)), sig[3 + k] = std::stof(s.substr(47, 10));
          ++seen;
        }
      }
    }
    // Three lines make one full cell; there may be more, since several passes can print one.
    ASSERT_GE(seen, 3) << name;
    mo::metric6 g = metric_of(cellp), red;
    int type = 0, found = 0;
    mo::trans(g, type);
    // nycell is handed the listing unit, which was closed when run() returned; this object opens
    // it again.
    run_files scratch("", "scr");
    mo::nycell(g, red, 0.05f, type, found, mo::out_unit);
    mo::scond(red, 0.05f, type);
    mo::trans(red, type);
    mo::ordna(red);
    mo::scond(red, 0.05f, type);
    float o[6];
    mo::cell(red, o[0], o[1], o[2], o[3], o[4], o[5], 57.295757f, 0);
    const auto& e = niggli.at(name);
    // The margin follows the printed deviation: 0.002 gives 0.006 + 0.001, while a deviation of 0
    // still leaves 0.002.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(o[i], e[i], std::max(3.0f * sig[i], 1e-3f) + 1e-3f) << name << " " << i;
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(o[i], e[i], std::max(3.0f * sig[i], 0.01f) + 0.01f) << name << " " << i;
  }
}

TEST(MorlinRuns, NaclListingGolden) {
  const auto res = run(file_text("morlin_nacl.dat"), "nacl_golden");
  std::ifstream in(morlin_test::fixture("morlin_nacl_listing.txt"));
  std::vector<std::string> golden;
  for (std::string s; std::getline(in, s);) golden.push_back(s);
  EXPECT_EQ(res.listing, golden);
}

TEST(MorlinRuns, NegativeVolumeAndContinue) {
  // Rutile with a negative volume: every system below monoclinic twice, the
  // tetragonal solution found in the second tetragonal pass or the first.
  std::string rut = file_text("morlin_rutile.dat");
  // Nine characters are replaced, the length of "CHOICE=3,". If the fixture lacks that text, find
  // returns npos and replace throws.
  rut.replace(rut.find("CHOICE=3,"), 9, "CHOICE=3, VOL=-400.,");
  auto res = run(rut, "negvol");
  int tetragonal_headers = 0;
  for (const auto& s : res.listing)
    if (s.rfind(" ** TETRAGONAL TEST", 0) == 0) ++tetragonal_headers;
  EXPECT_GE(tetragonal_headers, 1);
  int cubic_headers = 0;
  for (const auto& s : res.listing)
    if (s.rfind(" ** CUBIC TEST", 0) == 0) ++cubic_headers;
  EXPECT_EQ(cubic_headers, 2);  // half the volume, then the full volume
  // Two data sets in one file.
  std::string two = file_text("morlin_nacl.dat");
  two.replace(two.find("CHOICE=3,"), 9, "CHOICE=3, CONTINUE=1,");
  two += file_text("morlin_rutile.dat");
  res = run(two, "continue");
  int solutions = 0;
  for (const auto& s : res.condensed)
    if (s == " END OF INDEXING CALCULATIONS") ++solutions;
  EXPECT_EQ(solutions, 2);
}

TEST(MorlinTriclinic, Generators) {
  farray<float, 1> s(100), q(5), qp(5);
  // Line i has the value i, so the values in q read directly as line numbers.
  for (int i = 1; i <= 9; ++i) s(i) = static_cast<float>(i);
  float q1 = 0;
  int state = 0;
  std::vector<std::vector<int>> sets;
  for (;;) {
    mo::lines(s, q1, q, state, qp);
    // State 0 both starts the generator and reports its end, so the test must come before q is
    // used.
    if (state == 0) break;
    std::vector<int> v;
    for (int i = 1; i <= 5; ++i) v.push_back(static_cast<int>(q(i)));
    sets.push_back(v);
  }
  EXPECT_EQ(sets, (std::vector<std::vector<int>>{{2, 3, 4, 5, 6}, {2, 3, 4, 5, 7}, {2, 3, 4, 5, 8}, {2, 3, 4, 6, 7},
                                                  {2, 3, 4, 6, 8}, {2, 3, 5, 6, 8}, {2, 3, 5, 6, 7}, {2, 3, 4, 5, 9},
                                                  {2, 3, 5, 7, 8}}));
  farray<float, 2> m(6, 6);
  farray<float, 1> rhs(6);
  farray<int, 1> as(5);
  int st = 0, n = 0;
  bool distinct = true, second = false;
  std::vector<int> after12;
  for (;;) {
    mo::amb(m, rhs, q, st, q1, as);
    if (st == 0) break;
    ++n;
    // A first line assigned to candidate 2 counts as a failure, just like two lines sharing a
    // candidate.
    if (as(1) == 2) distinct = false;
    for (int i = 1; i <= 5; ++i)
      for (int j = i + 1; j <= 5; ++j)
        if (as(i) == as(j)) distinct = false;
    // Checked before the flag is set below, so the assignment recorded is the one after (1 2 3 4
    // 12). There the fifth place has run out: the fourth moves on to 5 and the fifth restarts at
    // 4, the lowest number still free.
    if (second) {
      for (int i = 1; i <= 5; ++i) after12.push_back(as(i));
      second = false;
    }
    if (as(1) == 1 && as(2) == 2 && as(3) == 3 && as(4) == 4 && as(5) == 12) second = true;
  }
  EXPECT_EQ(n, 9072);
  EXPECT_TRUE(distinct);
  EXPECT_EQ(after12, (std::vector<int>{1, 2, 3, 5, 4}));
  // matmul with unchanged lines gives the previous solution.
  farray<float, 2> inv(6, 6);
  farray<float, 1> rc(5);
  // With q equal to qp there is no change to apply, and the fifth unknown is 2 * 5 = 10.
  for (int i = 1; i <= 5; ++i) inv(i, i) = 2.0f, rc(i) = static_cast<float>(i), q(i) = qp(i) = 1.0f;
  float x[5];
  mo::matmul(inv, q, qp, rc, x[0], x[1], x[2], x[3], x[4]);
  EXPECT_FLOAT_EQ(x[4], 10.0f);
  // The layer generator: T6 has 21 triples, S9 39, S10 47.
  auto size = [](int ht, int kt, int lt, int l0, int ss) {
    int more = 0, h = 0, k = 0, l = 0, c = 0;
    for (;;) {
      mo::gthkl(ht, kt, lt, l0, ss, more, h, k, l);
      if (more == 0) break;
      ++c;
    }
    return c;
  };
  EXPECT_EQ(size(2, 2, 1, 0, 6), 21);
  EXPECT_EQ(size(2, 2, 1, 0, 9), 25);
  EXPECT_EQ(size(3, 3, 1, 1, 9), 39);
  EXPECT_EQ(size(3, 3, 1, 1, 10), 47);
}

}  // namespace

namespace {

TEST(MorlinRuns, NoSolutionEndsWithTheDifferenceAnalysis) {
  // Lines of no lattice: every stage fails, the monoclinic end lists the
  // difference table (USE = 12: 78 values, 20 rows) and the run stops.
  const char* lines[] = {"0.01131", "0.01917", "0.02773", "0.03391", "0.04457", "0.05326",
                         "0.06047", "0.07129", "0.08233", "0.09013", "0.10369", "0.11511"};
  std::string text = "no lattice\n";
  for (const char* l : lines) text += std::string(l) + "\n";
  // The 0 closes the line list and END* the parameters.
  text += "0\nIDIV=0, END*\n";
  const auto res = run(text, "nosol");
  EXPECT_EQ(mo::solution_found, 0);
  std::size_t table = 0;
  for (std::size_t i = 0; i < res.listing.size(); ++i)
    if (res.listing[i] == "   NR MULT. DIFF.TABLE") table = i;
  // 0 stands for "not found", so the header may not be the first line of the listing.
  ASSERT_GT(table, 0u);
  EXPECT_EQ(res.listing[table + 1].substr(0, 5), "    1");
  EXPECT_EQ(res.listing[table + 20].substr(0, 5), "   20");
  EXPECT_EQ(res.listing[table + 21], "  NO SOLUTION ACCEPTED.....THINK! ");
  EXPECT_EQ(res.listing[table + 22], " TEST FINISHED");
  bool think = false;
  for (const auto& s : res.condensed) think = think || s == "  NO SOLUTION ACCEPTED.....THINK! ";
  EXPECT_TRUE(think);
}

}  // namespace
