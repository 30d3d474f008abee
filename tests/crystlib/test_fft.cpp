// Module fft_harm: the transforms against numpy.fft (tests/data/fft_reference.txt,
// written by scripts/gen_fft_reference.py), their edge cases, array sections
// and the convolutions.
#include <gtest/gtest.h>

#include "tests/crystlib/fft_reference_gen.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_fft.h"

namespace {

using namespace crystlib;
using fft_harm::cplx;

using Gen = fft_reference_gen;

// Rebuilds a test input from its seed, so that the reference file needs to hold only the seed and
// the results. The values must come out as they did when the references were computed: one draw
// for the real part, then one for the imaginary part, element by element.
std::vector<cplx> gen_complex(std::size_t n, std::uint64_t seed) {
  Gen g(seed);
  std::vector<cplx> v(n);
  for (auto& c : v) {
    // Two statements fix the order of the draws; as two arguments of one constructor call they
    // could be evaluated in either order, which would swap the parts.
    const int re = g.small();
    const int im = g.small();
    c = cplx(static_cast<float>(re), static_cast<float>(im));
  }
  return v;
}

// Euclidean norm, summed in double so that its own rounding does not count beside the float errors
// it scales in the tolerances. An empty vector gives 0.
double norm2(const std::vector<cplx>& v) {
  double s = 0;
  for (const auto& c : v) s += std::norm(std::complex<double>(c));
  return std::sqrt(s);
}

// One transform of the reference file. The values are pairs of a zero-based position in the result
// and the number expected there; the tests add 1 to the position where they index an farray.
struct ref_case {
  std::string kind;
  int n1, n2, n3;
  std::uint64_t seed;
  std::vector<std::pair<long, std::complex<double>>> values;
};

// A case is a header line (kind, three extents, seed, count) followed by count lines of position,
// real and imaginary part. The value lines of a kind not asked for are read as well and dropped at
// the end, since the next header can only be found after them.
std::vector<ref_case> read_reference(const std::vector<std::string>& kinds) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/fft_reference.txt");
  // ASSERT_TRUE cannot be used in a function that returns a value. A file that does not open gives
  // an empty list, and the callers' ASSERT_EQ on the number of cases then ends the test.
  EXPECT_TRUE(in.good());
  std::vector<ref_case> out;
  std::string line;
  while (std::getline(in, line)) {
    // Blank and comment lines are skipped between cases only; within a case each line counts as a
    // value.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream h(line);
    ref_case c;
    int count = 0;
    h >> c.kind >> c.n1 >> c.n2 >> c.n3 >> c.seed >> count;
    for (int k = 0; k < count; ++k) {
      std::getline(in, line);
      std::istringstream r(line);
      long i;
      double re, im;
      r >> i >> re >> im;
      c.values.push_back({i, {re, im}});
    }
    if (std::find(kinds.begin(), kinds.end(), c.kind) != kinds.end()) out.push_back(std::move(c));
  }
  return out;
}

// The vector counts from 0 and the farray from 1, hence the shift by one.
farray<cplx, 1> to_farray(const std::vector<cplx>& v) {
  farray<cplx, 1> a(static_cast<int>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
  return a;
}

TEST(FftHarm, SfftMatchesNumpyOnEveryLengthTo4096) {
  const auto cases = read_reference({"sfft", "sinv"});
  // Without this count a shortened reference file would let the loop below pass on fewer cases, or
  // on none.
  ASSERT_EQ(cases.size(), 24u);
  for (const auto& c : cases) {
    const bool inv = c.kind == "sinv";
    const auto v = gen_complex(static_cast<std::size_t>(c.n1), c.seed);
    auto a = to_farray(v);
    int status = -1;
    fft_harm::sfft(a, inv ? std::optional<std::string_view>("INV") : std::nullopt, &status);
    EXPECT_EQ(status, 0);
    // The allowed error grows with the number of halving stages, log2(n), and with the size of the
    // input. For n = 1024 forward it is 2 * 1.19e-7 * 10, about 2.4e-6, times the norm; the
    // inverse carries a factor 1/n, so its tolerance is divided by n too.
    const double tol = 2.0 * FLT_EPSILON * std::log2(c.n1) * norm2(v) / (inv ? c.n1 : 1);
    for (const auto& [i, ref] : c.values) {
      EXPECT_NEAR(a(static_cast<int>(i) + 1).real(), ref.real(), tol) << c.kind << " n=" << c.n1 << " j=" << i;
      EXPECT_NEAR(a(static_cast<int>(i) + 1).imag(), ref.imag(), tol) << c.kind << " n=" << c.n1 << " j=" << i;
    }
    // f_fft gives the same numbers and leaves its argument as it was.
    const auto orig = to_farray(v);
    // The comparison with sfft below is exact, not within the tolerance: both entry points must
    // give identical floats.
    const auto b = fft_harm::f_fft(orig, inv ? std::optional<std::string_view>("INV") : std::nullopt);
    ASSERT_EQ(b.size(1), c.n1);
    for (int i = 1; i <= c.n1; ++i) {
      EXPECT_EQ(b(i), a(i));
      EXPECT_EQ(orig(i), v[static_cast<std::size_t>(i - 1)]);
    }
  }
}

TEST(FftHarm, HfftMatchesNumpyOnGrids) {
  const auto cases = read_reference({"hfwd", "hinv"});
  ASSERT_EQ(cases.size(), 6u);
  for (const auto& c : cases) {
    // The cast comes first so that the product is formed in size_t and not in int.
    const std::size_t N = static_cast<std::size_t>(c.n1) * c.n2 * c.n3;
    const auto v = gen_complex(N, c.seed);
    farray<cplx, 3> g(c.n1, c.n2, c.n3);
    // Fills the grid in storage order, the first index running fastest; the reference positions
    // count along the same order through data().
    std::copy(v.begin(), v.end(), g.data());
    int status = -1;
    fft_harm::hfft(g, c.kind == "hfwd" ? 1 : -1, status);
    EXPECT_EQ(status, 0);
    const double tol = 2.0 * FLT_EPSILON * std::log2(static_cast<double>(N)) * norm2(v) /
                       (c.kind == "hinv" ? static_cast<double>(N) : 1.0);
    for (const auto& [i, ref] : c.values) {
      EXPECT_NEAR(g.data()[i].real(), ref.real(), tol) << c.kind << " " << c.n1 << "x" << c.n2 << "x" << c.n3 << " at " << i;
      EXPECT_NEAR(g.data()[i].imag(), ref.imag(), tol) << c.kind << " " << c.n1 << "x" << c.n2 << "x" << c.n3 << " at " << i;
    }
  }
}

// A refusal must be complete: status 1 and not one element changed. Length 1 is refused although
// it is a power of two, and length 0 must pass through without trouble.
TEST(FftHarm, RefusedLengthsLeaveTheDataAsTheyWere) {
  for (int n : {0, 1, 3, 6, 12, 100}) {
    const auto v = gen_complex(static_cast<std::size_t>(n), 77);
    auto a = to_farray(v);
    // Starts at a value that is neither 0 nor 1, so that a call which forgets to set the status is
    // seen.
    int status = -1;
    fft_harm::sfft(a, std::nullopt, &status);
    EXPECT_EQ(status, 1) << n;
    fft_harm::sfft(a, "INV");  // without status: still refused, data untouched
    for (int i = 1; i <= n; ++i) EXPECT_EQ(a(i), v[static_cast<std::size_t>(i - 1)]) << n;
    // f_fft has no status to report through; for a refused length it returns a copy of its input.
    const auto b = fft_harm::f_fft(a);
    ASSERT_EQ(b.size(1), n);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(b(i), v[static_cast<std::size_t>(i - 1)]) << n;
  }
  // 2^21 points: refused before any element is read (a section of stride 0
  // over one element stands for the long vector).
  cplx one(1.0f, 2.0f);
  int status = -1;
  fft_harm::sfft(fsection<cplx, 1>(&one, {1 << 21}, {0}), std::nullopt, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(one, cplx(1.0f, 2.0f));

  // hfft: extents 4, 12 and 2^21 are refused, the grid unchanged.
  std::vector<cplx> buf(16 * 16 * 16);
  for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = cplx(static_cast<float>(i), 1.0f);
  const auto keep = buf;
  // The first three rows put a bad extent in the first, second and third place in turn, next to
  // extents that are accepted; the last has a power of two that is too large.
  const std::array<std::array<int, 3>, 4> bad = {{{4, 8, 8}, {8, 12, 8}, {8, 8, 4}, {16, 16, 1 << 21}}};
  for (const auto& e : bad) {
    // With stride 0 the 2^21 planes all lie on the first 256 elements, so the section stays within
    // buf. The other rows are packed: {8, 12, 8} has strides 1, 8 and 96, and its last element is
    // 767 of 4096.
    const std::ptrdiff_t s3 = e[2] > 16 ? 0 : e[0] * e[1];
    fsection<cplx, 3> g(buf.data(), e, {1, e[0], s3});
    // Option 0 transforms nothing but still checks the extents, so it must report 1 here as the
    // two directions do.
    for (int option : {1, -1, 0}) {
      status = -1;
      fft_harm::hfft(g, option, status);
      EXPECT_EQ(status, 1);
    }
  }
  EXPECT_EQ(buf, keep);
  // option 0: the extents are accepted, the grid unchanged.
  fsection<cplx, 3> g(buf.data(), {16, 16, 16}, {1, 16, 256});
  fft_harm::hfft(g, 0, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(buf, keep);
}

TEST(FftHarm, DirectionTextSelectsTheInverseOnlyForINV) {
  // Trailing blanks are ignored, but case, leading blanks and further letters count. Text that is
  // not recognised selects the forward transform and is not an error.
  const struct {
    std::optional<std::string_view> dir;
    bool inverse;
  } table[] = {{"INV", true},       {"INV   ", true}, {"inv", false}, {"Inv", false},
               {"INVERSE", false}, {" INV", false},  {"", false},    {std::nullopt, false}};
  for (const auto& t : table) {
    farray<cplx, 1> a(2);
    a(1) = cplx(3.0f, 1.0f);
    a(2) = cplx(1.0f, -1.0f);
    fft_harm::sfft(a, t.dir);
    // For two points both directions form the same sum and difference, (3+i)+(1-i) = 4 and
    // (3+i)-(1-i) = 2+2i; only the factor 1/2 of the inverse tells them apart. These values are
    // exact in float, so equality can be asked for.
    const float f = t.inverse ? 0.5f : 1.0f;
    EXPECT_EQ(a(1), cplx(4.0f * f, 0.0f)) << (t.dir ? std::string(*t.dir) : "none");
    EXPECT_EQ(a(2), cplx(2.0f * f, 2.0f * f)) << (t.dir ? std::string(*t.dir) : "none");
  }
}

TEST(FftHarm, ImpulsesAndRoundTrips) {
  const int n = 64;
  farray<cplx, 1> a(n);
  a(1) = 1.0f;
  fft_harm::sfft(a);
  for (int j = 1; j <= n; ++j) EXPECT_EQ(a(j), cplx(1.0f, 0.0f));
  a.fill(0.0f);
  a(2) = 1.0f;
  fft_harm::sfft(a);
  for (int j = 0; j < n; ++j) {
    // The forward sfft has a negative exponent: an impulse one place from the start gives t =
    // -pi/2 at j = 16, that is (0, -1).
    const double t = -2.0 * std::numbers::pi * j / n;
    EXPECT_NEAR(a(j + 1).real(), std::cos(t), 2e-7);
    EXPECT_NEAR(a(j + 1).imag(), std::sin(t), 2e-7);
  }
  // hfft: an impulse at (1, 0, 0) gives exp(+2 pi i j1/N1) everywhere.
  farray<cplx, 3> g(16, 8, 32);
  g(2, 1, 1) = 1.0f;
  int status = -1;
  fft_harm::hfft(g, 1, status);
  ASSERT_EQ(status, 0);
  for (int k = 1; k <= 32; ++k)
    for (int j = 1; j <= 8; ++j)
      for (int i = 1; i <= 16; ++i) {
        // The forward hfft has the opposite sign to sfft: at i = 5, t = +pi/2 and the value is (0,
        // +1). Swapping the signs would conjugate the results.
        const double t = 2.0 * std::numbers::pi * (i - 1) / 16;
        ASSERT_NEAR(g(i, j, k).real(), std::cos(t), 2e-7);
        ASSERT_NEAR(g(i, j, k).imag(), std::sin(t), 2e-7);
      }
  // An impulse at the origin gives all ones; -2 acts as -1.
  g.fill(0.0f);
  g(1, 1, 1) = 1.0f;
  // Option 5 acts as 1. The ones prove the direction, as the inverse would give 1/4096 everywhere.
  fft_harm::hfft(g, 5, status);
  for (const auto& c : g) ASSERT_EQ(c, cplx(1.0f, 0.0f));
  const auto v = gen_complex(16 * 8 * 32, 4242);
  farray<cplx, 3> g1(16, 8, 32), g2(16, 8, 32);
  std::copy(v.begin(), v.end(), g1.data());
  std::copy(v.begin(), v.end(), g2.data());
  fft_harm::hfft(g1, -1, status);
  fft_harm::hfft(g2, -2, status);
  EXPECT_EQ(g1, g2);
  // Round trips.
  fft_harm::hfft(g1, 1, status);
  // The inverse already holds the factor 1/N, so a forward transform after it restores the input
  // with no further scaling.
  for (std::size_t i = 0; i < v.size(); ++i) ASSERT_NEAR(std::abs(g1.data()[i] - v[i]), 0.0, 2e-5);
  // Long vectors (transformed in four steps), a strided section among them.
  farray<cplx, 1> longv(2 * 8192);
  // The section takes the odd places 1, 3, ..., 16383, so ls(2) is longv(3). The even places must
  // stay zero, which shows that nothing is written between the section's elements.
  auto ls = section(longv, fsl{1, 2 * 8192, 2});
  ls(2) = 1.0f;
  fft_harm::sfft(ls);
  for (int j = 0; j < 8192; ++j) {
    const double t = -2.0 * std::numbers::pi * j / 8192;
    ASSERT_NEAR(ls(j + 1).real(), std::cos(t), 2e-7) << j;
    ASSERT_NEAR(ls(j + 1).imag(), std::sin(t), 2e-7) << j;
    ASSERT_EQ(longv(2 * j + 2), cplx(0.0f, 0.0f));
  }
  auto big = to_farray(gen_complex(1 << 16, 98));
  const auto big0 = big;
  // Inverse first here and forward first for the 1024 points below, so both orders are covered.
  fft_harm::sfft(big, "INV");
  fft_harm::sfft(big);
  for (int i = 1; i <= (1 << 16); ++i) ASSERT_NEAR(std::abs(big(i) - big0(i)), 0.0, 2e-5);
  auto b = to_farray(gen_complex(1024, 99));
  const auto b0 = b;
  fft_harm::sfft(b);
  fft_harm::sfft(b, "INV");
  for (int i = 1; i <= 1024; ++i) ASSERT_NEAR(std::abs(b(i) - b0(i)), 0.0, 1e-5);
}

TEST(FftHarm, StridedSectionsAreTransformedInPlace) {
  // Every second element of a vector of 64.
  const auto v = gen_complex(64, 5);
  auto a = to_farray(v);
  auto s = section(a, fsl{2, 64, 2});
  ASSERT_EQ(s.size(1), 32);
  farray<cplx, 1> compact(32);
  // Element 2i of the array, counted from 1, is v[2i-1]; i = 1 takes v[1], which is a(2).
  for (int i = 1; i <= 32; ++i) compact(i) = v[static_cast<std::size_t>(2 * i - 1)];
  fft_harm::sfft(s, "INV");
  fft_harm::sfft(compact, "INV");
  for (int i = 1; i <= 64; ++i) {
    if (i % 2 == 1)
      EXPECT_EQ(a(i), v[static_cast<std::size_t>(i - 1)]);
    else
      EXPECT_EQ(a(i), compact(i / 2));
  }
  // An 8 x 8 x 8 section of a 17 x 10 x 9 array.
  const auto w = gen_complex(17 * 10 * 9, 6);
  farray<cplx, 3> big(17, 10, 9);
  std::copy(w.begin(), w.end(), big.data());
  // Takes 2, 4, ..., 16 of the first index, 3 to 10 of the second and 1 to 8 of the third, so that
  // element (i, j, k) of the section is big(2i, j+2, k).
  auto gs = section(big, fsl{2, 16, 2}, fsl{3, 10, 1}, fsl{1, 8, 1});
  farray<cplx, 3> c(8, 8, 8);
  for (int k = 1; k <= 8; ++k)
    for (int j = 1; j <= 8; ++j)
      for (int i = 1; i <= 8; ++i) c(i, j, k) = big(2 * i, j + 2, k);
  int st1 = -1, st2 = -1;
  fft_harm::hfft(gs, 1, st1);
  fft_harm::hfft(c, 1, st2);
  EXPECT_EQ(st1, 0);
  EXPECT_EQ(st2, 0);
  for (int k = 1; k <= 9; ++k)
    for (int j = 1; j <= 10; ++j)
      for (int i = 1; i <= 17; ++i) {
        const bool inside = i % 2 == 0 && i <= 16 && j >= 3 && k <= 8;
        // Inside the section the strided result must equal the compact one exactly; outside it the
        // input must survive. For example big(4, 5, 2) is compared with c(2, 3, 2), and big(1, 1,
        // 2) with w[170].
        const cplx expect = inside ? c(i / 2, j - 2, k) : w[static_cast<std::size_t>((i - 1) + 17 * (j - 1) + 170 * (k - 1))];
        ASSERT_EQ(big(i, j, k), expect) << i << " " << j << " " << k;
      }
}

// A Gaussian of unit area; pars(2) is its standard deviation.
float gauss(float x, const farray<float, 1>& pars) {
  // The first parameter is not read here; the tests use it to steer the interval of convol_peaks.
  const double s = pars(2);
  return static_cast<float>(std::exp(-0.5 * x * x / (s * s)) / (s * std::sqrt(2.0 * std::numbers::pi)));
}
float zero_fn(float, const farray<float, 1>&) { return 0.0f; }

farray<float, 1> pars(float a, float s) {
  farray<float, 1> p(2);
  p(1) = a;
  p(2) = s;
  return p;
}

TEST(FftHarm, ConvolutionOfTwoGaussians) {
  const float s1 = 0.3f, s2 = 0.4f;
  const auto r = fft_harm::convol(gauss, pars(1.0f, s1), gauss, pars(1.0f, s2), {1024, -5.0f, 5.0f});
  ASSERT_EQ(r.size(1), 1024);
  // The points include both ends of the interval, so 1024 of them make 1023 steps.
  const float step = 10.0f / 1023.0f;
  double area = 0;
  for (float v : r) area += v;
  EXPECT_NEAR(area * step, 1.0, 1e-5);
  // Convolving Gaussians adds their variances: sqrt(0.09 + 0.16) = 0.5.
  const auto expect = pars(1.0f, std::sqrt(s1 * s1 + s2 * s2));
  for (int i = 2; i <= 1024; ++i) {
    const float x = -5.0f + static_cast<float>(i - 1) * step;
    EXPECT_NEAR(r(i), gauss(x, expect), 1e-3) << x;
  }
}

TEST(FftHarm, ConvolPeaksSamplesOnAPowerOfTwoAndInterpolates) {
  const auto fp = pars(0.5f, 0.3f), gp = pars(7.0f, 0.2f);
  // The half-width of the interval is wf times the first parameter of f, 8 * 0.5 = 4, so convol
  // over -4 to 4 must give the same samples.
  const float wf = 8.0f, a = 4.0f;
  // 64 points: the samples themselves, as convol gives them.
  const auto r64 = fft_harm::convol_peaks(gauss, fp, gauss, gp, wf, 64);
  const auto c64 = fft_harm::convol(gauss, fp, gauss, gp, {64, -a, a});
  EXPECT_EQ(r64, c64);
  // The interval depends on f_pars(1) alone.
  EXPECT_EQ(fft_harm::convol_peaks(gauss, fp, gauss, pars(14.0f, 0.2f), wf, 64), r64);
  // 100 points: sampled on 128 and interpolated; the ends are the samples.
  const auto r100 = fft_harm::convol_peaks(gauss, fp, gauss, gp, wf, 100);
  const auto c128 = fft_harm::convol(gauss, fp, gauss, gp, {128, -a, a});
  ASSERT_EQ(r100.size(1), 100);
  EXPECT_EQ(r100(1), c128(1));
  EXPECT_EQ(r100(100), c128(128));
  const auto expect = pars(1.0f, std::sqrt(0.3f * 0.3f + 0.2f * 0.2f));
  for (int i = 1; i <= 100; ++i) {
    // The 100 results are spread evenly from -a to a, both included, whatever number of samples
    // lies behind them.
    const float x = -a + static_cast<float>(i - 1) * 2.0f * a / 99.0f;
    EXPECT_NEAR(r100(i), gauss(x, expect), 1e-2) << x;
  }
  // 2 points.
  const auto r2 = fft_harm::convol_peaks(gauss, fp, gauss, gp, 0.5f, 2);
  ASSERT_EQ(r2.size(1), 2);
  // The interval is -0.25 to 0.25, so the step is 0.5 and the sum times the step is the unit area.
  EXPECT_NEAR((r2(1) + r2(2)) * 0.5f, 1.0, 1e-5);
}

TEST(FftHarm, ConvolutionsRefuseBadLengthsAndZeroAreas) {
  const auto p = pars(1.0f, 0.3f);
  for (int n : {3, 100, 0, -4}) {
    const auto r = fft_harm::convol(gauss, p, gauss, p, {n, -2.0f, 2.0f});
    // A refused positive length still gives an array of that length, filled with zeros; zero and
    // negative lengths give an empty one.
    EXPECT_EQ(r.size(1), n > 0 ? n : 0);
    for (float v : r) EXPECT_EQ(v, 0.0f);
  }
  for (int n : {1, 0}) {
    const auto r = fft_harm::convol_peaks(gauss, p, gauss, p, 5.0f, n);
    for (float v : r) EXPECT_EQ(v, 0.0f);
  }
  // A function that is zero everywhere has no area to normalise by; the result is zeros and not
  // NaN.
  const auto z = fft_harm::convol(zero_fn, p, gauss, p, {64, -2.0f, 2.0f});
  for (float v : z) EXPECT_EQ(v, 0.0f);
  // A first parameter of 0 shrinks the interval to a single point, 5 * 0 = 0 on either side.
  const auto zw = fft_harm::convol_peaks(gauss, pars(0.0f, 0.3f), gauss, p, 5.0f, 64);
  for (float v : zw) EXPECT_EQ(v, 0.0f);
}

}  // namespace
