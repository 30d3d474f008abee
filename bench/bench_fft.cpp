// The library's Fourier transforms and peak search: hfft (inverse, single
// precision) on 64^3 and 128^3 grids, beside FFTW's single-precision plans
// (estimate and measured) when the build found FFTW; sfft at 2^20; the peak
// search for 100 peaks on a 128^3 map. numpy's figures on the same machine come
// from scripts/bench_numpy_fft.py.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <vector>

#include "crystlib/otl_fft.h"
#include "crystlib/otl_maps_calculations.h"
#include "crystlib/otl_symmetry_build.h"

#ifdef HAVE_FFTW3F
#include <fftw3.h>
#endif

namespace {

using namespace crystlib;
using fft_harm::cplx;

// Draws from a linear congruential generator with a fixed seed, so hfft, sfft and FFTW all start
// from the same repeatable data. The product wraps modulo 2^32, which is defined for unsigned
// integers. Real parts are whole numbers from -8 to 8 (a remainder of 0 to 16, less 8), imaginary
// parts from -6 to 6.
void fill(cplx* p, std::size_t n) {
  std::uint32_t s = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    s = s * 1103515245u + 12345u;
    p[i] = cplx(static_cast<float>((s >> 16) % 17) - 8.0f, static_cast<float>((s >> 8) % 13) - 6.0f);
  }
}

void BM_hfft_inverse(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  farray<cplx, 3> g(n, n, n);
  fill(g.data(), static_cast<std::size_t>(g.size()));
  int status = 0;
  for (auto _ : st) {
    fft_harm::hfft(g, -1, status);
    benchmark::DoNotOptimize(g.data());
  }
}
BENCHMARK(BM_hfft_inverse)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

#ifdef HAVE_FFTW3F
void fftw_run(benchmark::State& st, unsigned flags) {
  const int n = static_cast<int>(st.range(0));
  // The cast on the first factor makes the whole product size_t: 128 * 128 * 128 = 2097152 points.
  const std::size_t N = static_cast<std::size_t>(n) * n * n;
  fftwf_complex* a = fftwf_alloc_complex(N);
  // In place, as a is both input and output. The plan has to come before fill, because planning
  // with FFTW_MEASURE runs trial transforms that overwrite the array.
  fftwf_plan p = fftwf_plan_dft_3d(n, n, n, a, a, FFTW_FORWARD, flags);
  // fftwf_complex is a pair of floats, real part first, the same layout as a single-precision
  // std::complex.
  fill(reinterpret_cast<cplx*>(a), N);
  for (auto _ : st) {
    fftwf_execute(p);
    benchmark::DoNotOptimize(a);
  }
  fftwf_destroy_plan(p);
  fftwf_free(a);
}
// FFTW_ESTIMATE picks a plan by heuristics, while FFTW_MEASURE times candidates. Either way
// planning is done before the timed loop, so only execution is compared.
void BM_fftwf_estimate(benchmark::State& st) { fftw_run(st, FFTW_ESTIMATE); }
void BM_fftwf_measure(benchmark::State& st) { fftw_run(st, FFTW_MEASURE); }
BENCHMARK(BM_fftwf_estimate)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fftwf_measure)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);
#endif

void BM_sfft_1M(benchmark::State& st) {
  farray<cplx, 1> v(1 << 20);
  fill(v.data(), static_cast<std::size_t>(v.size()));
  for (auto _ : st) {
    fft_harm::sfft(v);
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_sfft_1M)->Unit(benchmark::kMillisecond);

// 100 Gaussian peaks on a 128^3 map in P 1.
void BM_search_peaks_128(benchmark::State& st) {
  const int n = 128;
  crystallographic_symmetry::group_symmetry_type g;
  crystallographic_symmetry::set_spacegroup("P 1", g);
  crystal_types::Cell_Type cell;
  crystal_types::set_crystal_cell(vec3f{20.0f, 20.0f, 20.0f}, vec3f{90.0f, 90.0f, 90.0f}, cell);
  farray<float, 3> rho(n, n, n);
  std::uint32_t s = 777;
  for (int p = 0; p < 120; ++p) {
    s = s * 1103515245u + 12345u;
    // After a shift of 8 or more the value is below 2^24, so the cast to int cannot go negative
    // and each centre lies in 0 to 127.
    const int ci = static_cast<int>(s >> 8) % n, cj = static_cast<int>(s >> 12) % n, ck = static_cast<int>(s >> 16) % n;
    // Heights run from 1.0 to 10.9 in steps of 0.1.
    const float h = 1.0f + static_cast<float>((s >> 4) % 100) / 10.0f;
    // Each peak covers 9 points along every axis and wraps round the cell: centre 1 with offset -4
    // gives (1 - 4 + 128) % 128 = 125, element 126 counted from 1. Overlapping peaks add up.
    for (int dk = -4; dk <= 4; ++dk)
      for (int dj = -4; dj <= 4; ++dj)
        for (int di = -4; di <= 4; ++di)
          rho((ci + di + n) % n + 1, (cj + dj + n) % n + 1, (ck + dk + n) % n + 1) +=
              h * std::exp(-0.5f * static_cast<float>(di * di + dj * dj + dk * dk) / 2.0f);
  }
  farray<float, 2> peaks(5, 100);
  for (auto _ : st) {
    // Set again for every pass, since search_peaks takes the count as a variable it can change.
    int np = 100;
    maps_calculations::search_peaks(rho, g, cell, np, peaks);
    benchmark::DoNotOptimize(peaks.data());
  }
}
BENCHMARK(BM_search_peaks_128)->Unit(benchmark::kMillisecond);

}  // namespace
