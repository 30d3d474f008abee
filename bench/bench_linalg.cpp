// Matrix inversion through LU factors and the symmetric eigen solver (with
// eigenvectors) of math_gen at the orders of refinement normal matrices,
// next to Eigen's equivalents in 32-bit reals where its headers are present.
#include <benchmark/benchmark.h>

#include <random>

#include "crystlib/otl_math_gen.h"

#if __has_include(<eigen3/Eigen/Dense>)
// Set only when the header is found, so the Eigen half of the benchmarks compiles away on a
// machine without it and the rest still builds.
#define HAVE_EIGEN 1
#include <eigen3/Eigen/Dense>
#endif

using namespace crystlib;

namespace {

// A normal matrix J^T J of a least-squares problem of order n (symmetric,
// positive definite, parameters of different scales), scaled to a diagonal of
// 4.
farray<float, 2> normal_matrix(int n) {
  // The fixed seed gives the same matrix on each call with the same n, so the math_gen and Eigen
  // benchmarks of one order work on identical input.
  std::mt19937 gen(12345);
  std::normal_distribution<double> g(0.0, 1.0);
  // Twice as many rows as columns gives J full column rank, barring a freak draw, which is what
  // makes J^T J positive definite.
  const int m = 2 * n;
  // Stored by columns: element (r, c) sits at r + c * m, so each dot product below runs over
  // contiguous memory.
  std::vector<double> j(std::size_t(m) * n);
  for (int c = 0; c < n; ++c) {
    // Columns 0 to 6 get the factors 0.5, 10.5, 20.5 and so on up to 60.5, then the pattern
    // repeats.
    const double scale = 0.5 + 10.0 * (c % 7);
    for (int r = 0; r < m; ++r) j[r + std::size_t(c) * m] = scale * g(gen);
  }
  std::vector<double> a(std::size_t(n) * n, 0.0);
  // Only the upper triangle is summed; each value is written to both mirrored places, so the
  // matrix is exactly symmetric.
  for (int c = 0; c < n; ++c)
    for (int r = 0; r <= c; ++r) {
      double s = 0;
      for (int k = 0; k < m; ++k) s += j[k + std::size_t(r) * m] * j[k + std::size_t(c) * m];
      a[r + std::size_t(c) * n] = a[c + std::size_t(r) * n] = s;
    }
  farray<float, 2> out(n, n);
  // Each element is divided by the square root of the product of its two diagonal elements, found
  // at r * (n + 1) and c * (n + 1), and multiplied by 4. With r = c this gives 4; elsewhere the
  // magnitude stays within 4, up to rounding. Sums are kept in double and narrowed to float only
  // here.
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r)
      out(r + 1, c + 1) = float(4.0 * a[r + std::size_t(c) * n] / std::sqrt(a[r * (n + 1)] * a[c * (std::size_t(n) + 1)]));
  return out;
}

void BM_invert_matrix(benchmark::State& state) {
  const int n = int(state.range(0));
  const farray<float, 2> a = normal_matrix(n);
  farray<float, 2> b(n, n);
  bool singular = false;
  for (auto _ : state) {
    math_gen::invert_matrix(a, b, singular);
    benchmark::DoNotOptimize(b.data());
  }
  // Checked after the loop to keep the test out of the timing; the flag seen is that of the last
  // pass.
  if (singular) state.SkipWithError("singular");
}
BENCHMARK(BM_invert_matrix)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_diagonalize_symm(benchmark::State& state) {
  const int n = int(state.range(0));
  const farray<float, 2> a = normal_matrix(n);
  farray<float, 1> ev(n);
  farray<float, 2> v(n, n);
  for (auto _ : state) {
    // Passing &v asks for the eigenvectors too; BM_diagonalize_symm_values leaves the argument out
    // to time the eigenvalues alone.
    math_gen::diagonalize_symm(a, n, ev, &v);
    benchmark::DoNotOptimize(v.data());
  }
  if (math_gen::err_math_gen) state.SkipWithError("no convergence");
}
BENCHMARK(BM_diagonalize_symm)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_diagonalize_symm_values(benchmark::State& state) {
  const int n = int(state.range(0));
  const farray<float, 2> a = normal_matrix(n);
  farray<float, 1> ev(n);
  for (auto _ : state) {
    math_gen::diagonalize_symm(a, n, ev);
    benchmark::DoNotOptimize(ev.data());
  }
}
BENCHMARK(BM_diagonalize_symm_values)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

#ifdef HAVE_EIGEN
// Returns an owning copy rather than the Map, because callers pass a temporary farray that is gone
// once the statement ends.
Eigen::MatrixXf to_eigen(const farray<float, 2>& a) {
  return Eigen::Map<const Eigen::MatrixXf>(a.data(), a.size(1), a.size(2));
}

void BM_Eigen_inverse(benchmark::State& state) {
  const int n = int(state.range(0));
  const Eigen::MatrixXf a = to_eigen(normal_matrix(n));
  Eigen::MatrixXf b(n, n);
  for (auto _ : state) {
    b = a.partialPivLu().inverse();
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_Eigen_inverse)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_Eigen_selfadjoint(benchmark::State& state) {
  const int n = int(state.range(0));
  const Eigen::MatrixXf a = to_eigen(normal_matrix(n));
  // Constructing the solver with n sets aside its storage before the loop, so compute is timed
  // without that allocation.
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXf> solver(n);
  for (auto _ : state) {
    solver.compute(a, Eigen::ComputeEigenvectors);
    benchmark::DoNotOptimize(solver.eigenvectors().data());
  }
}
BENCHMARK(BM_Eigen_selfadjoint)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_Eigen_selfadjoint_values(benchmark::State& state) {
  const int n = int(state.range(0));
  const Eigen::MatrixXf a = to_eigen(normal_matrix(n));
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXf> solver(n);
  for (auto _ : state) {
    solver.compute(a, Eigen::EigenvaluesOnly);
    benchmark::DoNotOptimize(solver.eigenvalues().data());
  }
}
BENCHMARK(BM_Eigen_selfadjoint_values)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
