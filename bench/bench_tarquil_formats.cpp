// The older plotter's readers of the larger vendor and multi-bank files,
// through the reading frame: an XRDML file of 10^5 intensities on one line
// and a GSAS file of 20 FXYE banks of 5000 points.
// On the development machine xylib's xyconv converts the same XRDML file
// (xyconv -s -t xrdml big.xrdml out.xy, reading and writing) in about 80 ms;
// this read takes about 18 ms, the 20 banks about 55 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"

namespace {

namespace tq = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;

std::filesystem::path scratch(const char* ext) {
  return std::filesystem::temp_directory_path() / ("bench_tarquil_" + std::to_string(::getpid()) + ext);
}

void read_file(benchmark::State& state, const std::filesystem::path& file, int format, int patterns, int points) {
  platform::script::install();
  tq::MaxCourbes = patterns;
  tq::MaxPoints = points;
  tq::allocate_arrays();
  for (auto _ : state) {
    tf::pattern_index = tf::nb_patterns = tf::active_pattern = 0;
    tf::command_line_mode = true;
    tf::gsas_abscissa_kind = 0;
    tf::data_file_name = file.string();
    tf::numero_format = format;
    tf::lecture_fichier();
    if (!tq::io_ok) state.SkipWithError("the file was not read");
    benchmark::DoNotOptimize(tq::nombre_de_points(1));
  }
  tq::deallocate_arrays();
  platform::script::uninstall();
  std::filesystem::remove(file);
}

}  // namespace

static void BM_read_xrdml_1e5(benchmark::State& state) {
  const auto file = scratch(".xrdml");
  {
    std::ofstream out(file);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<positions axis=\"2Theta\" unit=\"deg\">\n"
        << "<startPosition>5.00</startPosition>\n<endPosition>105.00</endPosition>\n</positions>\n"
        << "<intensities unit=\"counts\">";
    for (int i = 0; i < 100000; ++i) out << (i ? " " : "") << 100 + (i * 37) % 4000;
    out << "</intensities>\n";
  }
  read_file(state, file, 13, 5, 100000);
}
BENCHMARK(BM_read_xrdml_1e5)->Unit(benchmark::kMillisecond);

static void BM_read_gsas_20_banks(benchmark::State& state) {
  const auto file = scratch(".gsa");
  {
    std::ofstream out(file);
    out << "twenty banks\n";
    for (int b = 1; b <= 20; ++b) {
      out << "BANK " << b << " 5000 5000 CONST 20000 2 0 0 FXYE\n";
      for (int i = 0; i < 5000; ++i) out << 20000 + 2 * i << ' ' << 100 + (i * 37 + b) % 4000 << ' ' << 10.5 << '\n';
    }
  }
  read_file(state, file, 11, 22, 5000);
}
BENCHMARK(BM_read_gsas_20_banks)->Unit(benchmark::kMillisecond);
