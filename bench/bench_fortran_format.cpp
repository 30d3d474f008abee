// Throughput of formatted output and input: profile-file style records
// written to a unit and parsed back.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/units.h"

namespace ff = crystlib::fortran_format;

// 100000 records of "(F10.4,2F12.2)" into a file on a unit.
static void BM_WriteProfileRecords(benchmark::State& state) {
  const std::string path = (std::filesystem::temp_directory_path() / "bench_fortran_format.prf").string();
  const int u = crystlib::units::free_unit();
  crystlib::units::open_unit(u, path, "replace", "asis", "write");
  for (auto _ : state) {
    for (int i = 0; i < 100000; ++i) {
      const float tth = 10.0f + 0.01f * static_cast<float>(i);
      ff::write_unit(u, "(F10.4,2F12.2)", {tth, 1234.5f + static_cast<float>(i % 977), 98.25f});
    }
    crystlib::units::rewind_unit(u);
  }
  crystlib::units::close_unit(u, "delete");
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_WriteProfileRecords)->Unit(benchmark::kMillisecond);

// The same records built as texts (no file), with E and G forms mixed in.
static void BM_WriteMixed(benchmark::State& state) {
  double x = 0.1;
  for (auto _ : state) {
    x += 1.25e-3;
    benchmark::DoNotOptimize(ff::write("(I6,F10.4,E14.6,G12.5,1X,A)", {7, x, x * 1e5, x, "Fe1"}));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteMixed);

static void BM_ListDirectedWrite(benchmark::State& state) {
  float x = 0.1f;
  for (auto _ : state) {
    x += 1.25e-3f;
    benchmark::DoNotOptimize(ff::write("*", {12, x, static_cast<double>(x), "text"}));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListDirectedWrite);

static void BM_ReadFixedColumns(benchmark::State& state) {
  int n = 0;
  float a = 0, b = 0, c = 0;
  for (auto _ : state) {
    ff::read("    12   10.1234     1234.50       98.25", "(I6,F10.4,2F12.2)", {n, a, b, c});
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadFixedColumns);

// A line of an integrated-intensity list: indices, F2 and sigma, the
// propagation-vector number and three right-justified extra reals.
static void BM_ReadReflectionLine(benchmark::State& state) {
  int h = 0, k = 0, l = 0, ivk = 0;
  float f2 = 0, sig = 0, r[3] = {};
  for (auto _ : state) {
    ff::read("  -7   1   9        109.83         14.38    1  0.0000  0.0000  0.0000", "(3i4,2f14.2,i5,3f8.4)",
             {h, k, l, f2, sig, ivk, r[0], r[1], r[2]});
    benchmark::DoNotOptimize(r[2]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadReflectionLine);

static void BM_ReadListDirected(benchmark::State& state) {
  int n = 0;
  double a = 0, b = 0;
  std::string s;
  for (auto _ : state) {
    ff::read("12 10.1234, 1.5e3 'Fe1'", "*", {n, a, b, s});
    benchmark::DoNotOptimize(b);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadListDirected);

// A profile file's count columns: 8000 values under "(8(f7.3,1x))", one
// statement over the whole column, as the engine writes its .prf file.
static void BM_WriteProfileColumns(benchmark::State& state) {
  std::vector<float> y(8000);
  for (std::size_t i = 0; i < y.size(); ++i) y[i] = 20.0f + static_cast<float>((i * 7919) % 5000) * 0.25f;
  for (auto _ : state) benchmark::DoNotOptimize(ff::write_records("(8(f7.3,1x))", {std::span<const float>(y)}));
  state.SetItemsProcessed(state.iterations() * static_cast<long>(y.size()));
}
BENCHMARK(BM_WriteProfileColumns)->Unit(benchmark::kMicrosecond);

// A tab-separated profile file: 8000 points of x and four counts under
// "(f12.4,4(a,f8.2))", one statement a point, appended to the file's lines.
static void BM_AppendTabRecords(benchmark::State& state) {
  const std::string tab = "\t";
  std::vector<std::string> lines;
  for (auto _ : state) {
    lines.clear();
    for (int i = 0; i < 8000; ++i) {
      const float x = 10.0f + 0.01f * static_cast<float>(i), y = 400.0f + static_cast<float>((i * 37) % 900);
      const std::array<ff::out_item, 9> items{x, tab, y, tab, 0.98f * y, tab, 0.02f * y - 25.0f, tab, 380.5f};
      ff::append_records(lines, "(f12.4,4(a,f8.2))", std::span<const ff::out_item>(items));
    }
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetItemsProcessed(state.iterations() * 8000);
}
BENCHMARK(BM_AppendTabRecords)->Unit(benchmark::kMicrosecond);

// The free-format scanner on the lines of an x, y, sigma data file (blanks,
// three plain reals), each line found, checked, given its format and read.
static void BM_ScanDataLines(benchmark::State& state) {
  std::vector<std::string> lines;
  for (int i = 0; i < 4000; ++i) {
    char t[64];
    std::snprintf(t, sizeof t, "%9.3f  %9.1f  %9.4f", 20.0 + 0.02 * i, 40.0 + (i * 37) % 900, 6.0 + 0.001 * i);
    lines.emplace_back(t);
  }
  namespace su = crystlib::string_utilities;
  std::string fmt;
  for (auto _ : state) {
    su::init_findfmt(0);
    for (std::string line : lines) {
      su::findfmt(0, line, "fff", fmt, 132, 80);
      benchmark::DoNotOptimize(su::findfmt_reals().data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(lines.size()));
}
BENCHMARK(BM_ScanDataLines)->Unit(benchmark::kMicrosecond);

// The scanner reading an x, y, sigma data file from its unit, as the
// pattern readers do: each record taken from the file's text, found,
// checked against the layout of the lines before it and read (8000 lines
// of one layout, the file opened afresh for each pass).
static void BM_ScanDataFileOnUnit(benchmark::State& state) {
  namespace su = crystlib::string_utilities;
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("bench_scan_file_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "points.dat").string();
  constexpr int points = 8000;
  if (std::FILE* f = std::fopen(path.c_str(), "w")) {
    for (int i = 0; i < points; ++i)
      std::fprintf(f, "%9.3f  %9.1f  %9.4f\n", 20.0 + 0.01 * i, 400.0 + (i * 37) % 500, 20.0 + 0.001 * i);
    std::fclose(f);
  }
  std::string line, fmt;
  for (auto _ : state) {
    const int u = crystlib::units::free_unit();
    crystlib::units::open_unit(u, path, "old", "asis", "read");
    su::init_findfmt(0);
    for (;;) {
      su::findfmt(u, line, "fff", fmt, 132, 80);
      if (su::iErr_fmt != 0) break;
      benchmark::DoNotOptimize(su::findfmt_reals().data());
    }
    crystlib::units::close_unit(u);
  }
  fs::remove_all(dir);
  state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_ScanDataFileOnUnit)->Unit(benchmark::kMicrosecond);
