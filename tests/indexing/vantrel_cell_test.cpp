// Cell conversion, comparison and reduction of the dichotomy indexer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "vantrel_fixture.h"

using namespace vantrel_test;
namespace v4 = indexing::vantrel04;

namespace {

// Fills the engine's shared records from the NaCl lines with default options. Each test below
// calls it first, so none relies on another having run.
void constants() { fill_records(find_case("nacl").two_theta, run_options{}); }

// pasaje on the parameters p(1..n); returns status, fills dir_cell.
int convert(int system, int n, std::initializer_list<float> p, float& flag, int& counter) {
  // rec_par counts from 1. Entries past the end of p keep their earlier values, so p must hold n
  // numbers; flag and counter are passed through for the caller to inspect.
  int i = 1, status = 0;
  for (float x : p) v4::rec.rec_par(i++) = x;
  v4::pasaje(system, n, flag, counter, status);
  return status;
}

}  // namespace

// On failure pasaje returns status 1, sets the flag to -1000 and takes one off the counter; on
// success it leaves both as they were.
TEST(Pasaje, ImpossibleParameterSetsFailAndCountDown) {
  constants();
  struct row {
    int system, n;
    std::initializer_list<float> p;
    int status;
  };
  // A monoclinic angle must lie strictly between 0 and 180. Three triclinic angles must also
  // close: the third lies between the difference and the sum of the other two, as 140 does between
  // 100 - 50 = 50 and 100 + 50 = 150.
  const row rows[] = {
      {5, 4, {0.2f, 0.2f, 0.2f, 180.0f}, 1},  {5, 4, {0.2f, 0.2f, 0.2f, 0.0f}, 1},
      {5, 4, {0.2f, 0.2f, 0.2f, 90.0f}, 0},   {6, 6, {0.2f, 0.2f, 0.2f, 100.0f, 50.0f, 140.0f}, 0},
      {6, 6, {0.2f, 0.2f, 0.2f, 10.0f, 20.0f, 100.0f}, 1},  // 10 + 20 <= 100
      {6, 6, {0.2f, 0.2f, 0.2f, 80.0f, 50.0f, 20.0f}, 1},   // 20 <= |80 - 50|
      {6, 6, {0.2f, 0.2f, 0.2f, 80.0f, 70.0f, 181.0f}, 1},
      {6, 6, {0.2f, 0.2f, 0.2f, 80.0f, -1.0f, 85.0f}, 1},
  };
  for (const auto& r : rows) {
    // The starting values 5 and 3 differ from the failure values -1000 and 2, so an untouched
    // variable can be told from a written one.
    float flag = 5.0f;
    int counter = 3;
    EXPECT_EQ(convert(r.system, r.n, r.p, flag, counter), r.status) << *(r.p.begin() + 3);
    EXPECT_EQ(flag, r.status ? -1000.0f : 5.0f);
    EXPECT_EQ(counter, r.status ? 2 : 3);
  }
  float flag = 0;
  int counter = 0;
  convert(5, 4, {0.2f, 0.2f, 0.2f, 90.0f}, flag, counter);
  EXPECT_FLOAT_EQ(v4::rec.dir_cell(4), 90.0f);
}

TEST(Pasaje, IsItsOwnInverseForEverySystem) {
  constants();
  struct row {
    int system, n;
    std::vector<float> direct;
  };
  // Only the free parameters of each system are listed, so n is 1 for cubic (a), 2 for hexagonal
  // (a, c), 4 for monoclinic (a, b, c, beta).
  const row rows[] = {{1, 1, {5.6402f}},
                      {2, 2, {4.5937f, 2.9587f}},
                      {3, 2, {4.76f, 12.99f}},
                      {4, 3, {4.96f, 7.97f, 5.74f}},
                      {5, 4, {5.1505f, 5.2116f, 5.3173f, 99.23f}},
                      {6, 6, {7.126f, 7.852f, 5.572f, 89.99f, 101.11f, 106.03f}}};
  for (const auto& r : rows) {
    float flag = 0;
    int counter = 0, status = 0;
    for (int i = 1; i <= r.n; ++i) v4::rec.rec_par(i) = r.direct[i - 1];
    v4::pasaje(r.system, r.n, flag, counter, status);
    // The first result becomes the second input. It has to be copied before the next call, which
    // writes dir_cell again.
    for (int i = 1; i <= r.n; ++i) v4::rec.rec_par(i) = v4::rec.dir_cell(i);
    v4::pasaje(r.system, r.n, flag, counter, status);
    ASSERT_EQ(status, 0);
    for (int i = 1; i <= r.n; ++i) EXPECT_NEAR(v4::rec.dir_cell(i), r.direct[i - 1], 2e-4f) << r.system;
  }
  // The hexagonal a* of a = 4.76 is 2/(a sqrt 3).
  float flag = 0;
  int counter = 0;
  // The round trip alone would not notice a missing hexagonal factor, since plain 1/a is its own
  // inverse too. Here a* must be 2 / (4.76 x 1.73205) = 0.24258, not 1/4.76 = 0.21008.
  convert(3, 2, {4.76f, 12.99f}, flag, counter);
  EXPECT_NEAR(v4::rec.dir_cell(1), 2.0 / (4.76 * std::sqrt(3.0)), 1e-6);
}

TEST(Pasaje, FailureInTheAllLinesPassWritesTheDivergenceLine) {
  constants();
  listing_files files("pasaje");
  // This switch is shared state: it makes the failing conversion write to the listing, and it is
  // put back to 0 afterwards so that later tests do not inherit it.
  v4::rec.all_lines_pass = 1;
  float flag = 0;
  int counter = 1;
  convert(5, 4, {0.2f, 0.2f, 0.2f, 0.0f}, flag, counter);
  v4::rec.all_lines_pass = 0;
  EXPECT_EQ(files.listing(), " Divergence of the program. Calculation Stopped for this solution!\n");
}

// Arguments within about 1e-4 of one are snapped, on the inner side as well: 0.99995 gives exactly
// 0, although its true arc cosine is about 0.01 rad. At 1.001 the excess is no longer taken for
// rounding and the result is NaN.
TEST(Acosr, RoundsArgumentsJustBeyondOne) {
  constants();
  EXPECT_EQ(v4::acosr(-1.00005f), v4::vpi.pi_value);
  EXPECT_EQ(v4::acosr(0.99995f), 0.0f);
  EXPECT_EQ(v4::acosr(1.00009f), 0.0f);
  EXPECT_FLOAT_EQ(v4::acosr(0.5f), std::acos(0.5f));
  EXPECT_TRUE(std::isnan(v4::acosr(1.001f)));
}

TEST(CmpCel, SameCellWhateverTheOrderOfItsAxes) {
  constants();
  struct row {
    float c1[6], c2[6];
    int same;
  };
  // Each angle travels with the axis it faces: when a = 5 (alpha 91) and b = 6 (beta 100) are
  // exchanged, the angles become 100, 91. Where two lengths agree within the tolerance, either
  // pairing of them may match, and the angles decide.
  const row rows[] = {
      {{5, 6, 7, 90, 100, 90}, {5, 6, 7, 90, 100, 90}, 1},
      {{5, 6, 7, 91, 100, 92}, {6, 5, 7, 100, 91, 92}, 1},           // a, b exchanged with their angles
      {{5, 6, 7, 91, 100, 92}, {7, 5, 6, 92, 91, 100}, 1},           // rotated
      {{5, 6, 7, 90, 100, 90}, {5.029f, 6, 7, 90, 100.14f, 90}, 1},  // within 0.03 A and 0.15 deg
      {{5, 6, 7, 90, 100, 90}, {5.031f, 6, 7, 90, 100, 90}, 0},
      {{5, 6, 7, 90, 100, 90}, {5, 6, 7, 90, 100.16f, 90}, 0},
      {{5, 5.01f, 7, 91, 93, 95}, {5.01f, 5, 7, 93, 91, 95}, 1},  // a ~ b, pairs crosswise
      {{5, 7, 7.01f, 91, 93, 95}, {5, 7.01f, 7, 91, 95, 93}, 1},  // b ~ c, pairs crosswise
      {{5, 5, 5, 80, 85, 95}, {5, 5, 5, 95, 80, 85}, 1},          // three equal lengths, any order of angles
      {{5, 5, 5, 80, 85, 95}, {5, 5, 5, 95, 80, 86}, 0},
  };
  for (const auto& r : rows) {
    // Starts at neither 0 nor 1, so a call that leaves the result unset fails the row.
    int same = -1;
    float x[12];
    std::copy(r.c1, r.c1 + 6, x);
    std::copy(r.c2, r.c2 + 6, x + 6);
    v4::cmp_cel(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], x[9], x[10], x[11], same);
    EXPECT_EQ(same, r.same) << r.c1[0] << " " << r.c2[0] << " " << r.c2[4];
  }
}

namespace {

struct reduced {
  float a, b, c, al, be, ga, v;
};

// Gathers the seven output arguments of reduimai into one value; they start at zero.
reduced reduce(float a, float b, float c, float al, float be, float ga) {
  reduced r{};
  v4::reduimai(a, b, c, al, be, ga, r.a, r.b, r.c, r.al, r.be, r.ga, r.v);
  return r;
}

}  // namespace

TEST(Reduimai, CasesOfTheReducedSetting) {
  constants();
  struct row {
    float in[6];
    float out[6];
    float tol_angle;
  };
  // Beta 79.5 becomes 180 - 79.5 = 100.5, the obtuse monoclinic choice. In the fifth row reversing
  // a turns beta and gamma into 84.6 and 76.1 and leaves alpha alone. In the last, b is replaced
  // by b - c, of length sqrt(81 + 30.25 - 99 cos 70) = 8.797, and the old beta of 80 becomes gamma
  // between the two shortest axes.
  const row rows[] = {
      {{4, 4, 4, 90, 90, 90}, {4, 4, 4, 90, 90, 90}, 0.01f},
      {{5, 6, 7, 90, 100.5f, 90}, {5, 6, 7, 90, 100.5f, 90}, 0.01f},
      {{5, 6, 7, 90, 79.5f, 90}, {5, 6, 7, 90, 100.5f, 90}, 0.01f},
      {{5, 7, 6, 90, 100.5f, 90}, {5, 7, 6, 90, 100.5f, 90}, 0.01f},
      {{6.1f, 7.3f, 8.2f, 81.2f, 95.4f, 103.9f}, {6.1f, 7.3f, 8.2f, 81.2f, 84.6f, 76.1f}, 0.01f},
      {{5, 9, 5.5f, 70, 80, 85}, {5, 5.5f, 8.797f, 74.02f, 88.89f, 80}, 0.02f},
  };
  for (const auto& r : rows) {
    const reduced x = reduce(r.in[0], r.in[1], r.in[2], r.in[3], r.in[4], r.in[5]);
    const float got[6] = {x.a, x.b, x.c, x.al, x.be, x.ga};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], r.out[i], 2e-3f) << r.in[0] << " " << r.in[4] << " axis " << i;
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(got[i], r.out[i], r.tol_angle) << r.in[0] << " angle " << i;
  }
  EXPECT_NEAR(reduce(4, 4, 4, 90, 90, 90).v, 64.0f, 1e-3f);
}

TEST(Reduimai, EqualAxesAtRightAnglesComeFirst) {
  constants();
  // a ~ c at right angles: the equal axes are put first, steps 8 and 9 skipped.
  const reduced x = reduce(5.0f, 7.0f, 5.01f, 90.0f, 90.05f, 90.0f);
  EXPECT_NEAR(x.a, 5.0f, 1e-4f);
  EXPECT_NEAR(x.b, 5.01f, 1e-4f);
  EXPECT_NEAR(x.c, 7.0f, 1e-4f);
  // Reordering the axes must not change the volume, 175.35 A**3; the 0.05 deg in beta is far below
  // the tolerance.
  EXPECT_NEAR(x.v, 5.0f * 7.0f * 5.01f, 0.01f);
}

TEST(Reduimai, AngleExactlyAtTheToleranceIsNeitherRightNorOblique) {
  constants();
  // beta 0.15 deg from 90 is neither ~90 nor != 90: no monoclinic rule moves
  // it, and the cell keeps the order of its shortest vectors.
  const reduced x = reduce(5.0f, 6.0f, 7.0f, 90.0f, 90.15f, 90.0f);
  EXPECT_NEAR(x.a, 5.0f, 1e-4f);
  EXPECT_NEAR(x.b, 6.0f, 1e-4f);
  EXPECT_NEAR(x.c, 7.0f, 1e-4f);
}

TEST(Reduimai, RandomCellsGiveTheirNiggliCell) {
  constants();
  std::ifstream in(std::string(TEST_DATA_DIR) + "/indexing/vantrel_reduction.txt");
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    float c[12];
    // Each line holds the input cell in its first six numbers and the expected Niggli cell in the
    // last six.
    for (float& x : c) s >> x;
    const reduced r = reduce(c[0], c[1], c[2], c[3], c[4], c[5]);
    float got[3] = {r.a, r.b, r.c}, want[3] = {c[6], c[7], c[8]};
    // Both length lists are sorted because the reduced setting may order its axes differently from
    // the Niggli cell.
    std::sort(got, got + 3);
    std::sort(want, want + 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 2e-3f * want[i]) << line;
    // Angles: all acute or all obtuse, as the Niggli cell; compared as the
    // multiset of |cos|.
    const float rad = 3.14159265f / 180.0f;
    // An angle and its supplement have the same |cos|, so 76.1 and 103.9 compare equal, at 0.240.
    float cg[3] = {std::fabs(std::cos(r.al * rad)), std::fabs(std::cos(r.be * rad)), std::fabs(std::cos(r.ga * rad))};
    float cw[3] = {std::fabs(std::cos(c[9] * rad)), std::fabs(std::cos(c[10] * rad)), std::fabs(std::cos(c[11] * rad))};
    std::sort(cg, cg + 3);
    std::sort(cw, cw + 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(cg[i], cw[i], 2e-3f) << line;
    // The |cos| comparison loses the sign, so the angle type is checked here. Exactly 90 counts as
    // obtuse, which lets a cell with three right angles pass.
    const bool acute = r.al < 90 && r.be < 90 && r.ga < 90, obtuse = r.al >= 90 && r.be >= 90 && r.ga >= 90;
    EXPECT_TRUE(acute || obtuse) << line;
    ++n;
  }
  // Without this count an absent or shortened data file would pass with few or no cells compared.
  EXPECT_EQ(n, 200);
}
