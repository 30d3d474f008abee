// The Fourier-map program on a 128^3 map from 10^5 reflections in F m -3 m
// (192 operators): the placement of the coefficients, the transform, and the
// whole run (reading the files, synthesis, search of 100 peaks, listing,
// peaks file and binary map).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "crystlib/otl_fft.h"
#include "crystlib/otl_maps_calculations.h"
#include "crystlib/otl_symmetry_build.h"
#include "fourier/four_fft.h"
#include "fourier/four_operations.h"
#include "fourier/four_parametros.h"
#include "fourier/fourier_run.h"

namespace {

namespace fp = fourier::four_parametros;
using cplx = std::complex<float>;

// Advances the caller's state and returns its upper 24 bits. The low bits of such a generator
// repeat after short cycles (the lowest merely alternates), and a value below 2^24 converts to int
// without turning negative.
std::uint32_t next(std::uint32_t& s) {
  s = s * 1103515245u + 12345u;
  return s >> 8;
}

// Builds the shared state that the placement and search benchmarks use, from a fixed seed so both
// see the same reflections. init_var opens the sequence and init_load_fft closes it, once cell,
// group, grid, reflections and limits are all set.
void setup_state() {
  fourier::four_operations::init_var();
  crystlib::crystal_types::set_crystal_cell(crystlib::vec3f{30.0f, 30.0f, 30.0f}, crystlib::vec3f{90.0f, 90.0f, 90.0f},
                                            fp::cell);
  crystlib::crystallographic_symmetry::set_spacegroup("F m -3 m", fp::spg);
  fp::nx = fp::ny = fp::nz = 128;
  fp::reflections.allocate(fp::max_ref);
  std::uint32_t s = 99;
  fp::nref = fp::max_ref;
  for (int r = 1; r <= fp::nref; ++r) {
    auto& x = fp::reflections(r);
    // h and k run from -63 to 63 and l from 0 to 63, inside the half-width of 64 of the 128-point
    // grid.
    x.h = static_cast<int>(next(s) % 127) - 63;
    x.k = static_cast<int>(next(s) % 127) - 63;
    x.l = static_cast<int>(next(s) % 64);
    x.fo = x.fc = 1.0f + static_cast<float>(next(s) % 100);
    x.ph = static_cast<float>(next(s) % 360);
    x.w = 1.0f;
    x.s = 0.1f;
  }
  fp::smin = 0.0f;
  fp::smax = 1.0f;
  fourier::four_fft::init_load_fft();
}

void BM_placement_128_Fm3m(benchmark::State& st) {
  setup_state();
  crystlib::farray<cplx, 3> aa(128, 128, 128);
  for (auto _ : st) {
    // Density is the Fourier sum divided by the cell volume, here 30^3 = 27000.
    fourier::four_fft::place_coefficients(aa, 1.0f / fp::cell.CellVol);
    benchmark::DoNotOptimize(aa.data());
  }
}
BENCHMARK(BM_placement_128_Fm3m)->Unit(benchmark::kMillisecond);

void BM_transform_128(benchmark::State& st) {
  crystlib::farray<cplx, 3> aa(128, 128, 128);
  int status = 0;
  for (auto _ : st) {
    crystlib::fft_harm::hfft(aa, -1, status);
    benchmark::DoNotOptimize(aa.data());
  }
}
BENCHMARK(BM_transform_128)->Unit(benchmark::kMillisecond);

// The search of 400 peaks of the 128^3 map of the reflections above: each
// maximum offered is compared with every symmetry image of the peaks kept.
void BM_peak_search_400_Fm3m(benchmark::State& st) {
  setup_state();
  crystlib::farray<cplx, 3> aa(128, 128, 128);
  // The map is made once, before the timing: coefficients placed, transformed in place, and the
  // real part copied out for the search.
  fourier::four_fft::place_coefficients(aa, 1.0f / fp::cell.CellVol);
  int status = 0;
  crystlib::fft_harm::hfft(aa, -1, status);
  crystlib::farray<float, 3> rho(128, 128, 128);
  // One running index serves both arrays, which works because they have the same shape and storage
  // order.
  for (std::size_t i = 0; i < rho.size(); ++i) rho.data()[i] = aa.data()[i].real();
  crystlib::farray<float, 2> peaks(4, 400);
  int found = 0;
  for (auto _ : st) {
    // Goes in as the number of peaks wanted and comes back as the number found, so it is set again
    // for each pass.
    int npeaks = 400;
    crystlib::maps_calculations::search_peaks(rho, fp::spg, fp::cell, npeaks, peaks);
    found = npeaks;
    benchmark::DoNotOptimize(peaks.data());
  }
  st.counters["peaks"] = found;
}
BENCHMARK(BM_peak_search_400_Fm3m)->Unit(benchmark::kMillisecond);

void BM_whole_run_128_Fm3m(benchmark::State& st) {
  namespace fs = std::filesystem;
  // The process number in the name keeps two runs at the same time from sharing a directory.
  const fs::path dir = fs::temp_directory_path() / ("bench_fourier_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    // Both streams live only in this block. Their destructors flush and close the files at its
    // end, before fourier::run reads them.
    std::ofstream h(dir / "big.hkl");
    std::uint32_t s = 99;
    for (int r = 0; r < 100000; ++r) {
      const int hh = static_cast<int>(next(s) % 127) - 63, kk = static_cast<int>(next(s) % 127) - 63;
      // l runs from 1 to 63, so neither 0 0 0 nor both members of a Friedel pair can be written.
      const int ll = 1 + static_cast<int>(next(s) % 63);
      const float f = 1.0f + static_cast<float>(next(s) % 100);
      h << hh << ' ' << kk << ' ' << ll << ' ' << f << ' ' << f << ' ' << (next(s) % 360) << '\n';
    }
    std::ofstream i(dir / "big.inp");
    i << "titl benchmark\ncell 30 30 30 90 90 90\nspgr F m -3 m\nfour fobs\nfile fou " << (dir / "big.hkl").string()
      << "\ngrid 128 128 128\nscan 100\nfile bin\nend\n";
  }
  const std::string inp = (dir / "big.inp").string();
  for (auto _ : st) benchmark::DoNotOptimize(fourier::run({inp}));
  fs::remove_all(dir);
}
// A fixed count of three passes replaces the library's own choice of how often to repeat.
BENCHMARK(BM_whole_run_128_Fm3m)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
