// Dichotomy searches on the 20-line patterns of known cells at the default
// limits (AMAX = BMAX = CMAX = 25 A, VOLMAX 2500 A^3): one search of the
// system of each cell over the whole volume range.
#include <benchmark/benchmark.h>

#include "crystlib/units.h"
#include "indexing/vantrel/vt04_main.h"
#include "vantrel_fixture.h"

namespace {

using namespace vantrel_test;

void search_case(benchmark::State& state, const char* name, int system) {
  const known_case c = find_case(name);
  crystlib::units::open_unit(8, "/dev/null", "unknown");
  crystlib::units::open_unit(v4::condensed_unit, "/dev/null", "unknown");
  for (auto _ : state) {
    fill_records(c.two_theta, run_options{});
    search(system);
  }
  // The level counts of the last search, from its progress line.
  const auto& lines = indexing::vantrel_mess::progress.lines();
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].find("ITERATION NUMBER") != std::string::npos) state.SetLabel(lines[i + 1]);
  state.counters["solutions"] = v4::solut.n_stored;
  crystlib::units::close_unit(8);
  crystlib::units::close_unit(v4::condensed_unit);
}

}  // namespace

BENCHMARK_CAPTURE(search_case, cubic_nacl, "nacl", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_case, tetragonal_rutile, "rutile", 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_case, hexagonal_zinc, "zinc", 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_case, hexagonal_corundum, "corundum", 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_case, orthorhombic_aragonite, "aragonite", 4)->Unit(benchmark::kMillisecond);
// Searches that find nothing walk their whole parameter range.
BENCHMARK_CAPTURE(search_case, cubic_on_rutile, "rutile", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_case, tetragonal_on_aragonite, "aragonite", 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_case, hexagonal_on_aragonite, "aragonite", 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_case, orthorhombic_on_baddeleyite, "baddeleyite", 4)->Unit(benchmark::kMillisecond);

// Monoclinic searches (passes over widening limits, beta 90 to 125 deg).
BENCHMARK_CAPTURE(search_case, monoclinic_baddeleyite, "baddeleyite", 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_case, monoclinic_synthetic, "mono_synthetic", 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_case, monoclinic_c_centred, "mono_c", 5)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// The same in this process alone (the default shares the search among
// worker processes, whose time the CPU column leaves out).
void search_one_process(benchmark::State& state, const char* name, int system) {
  v4::set_search_workers(1);
  search_case(state, name, system);
  v4::set_search_workers(0);
}

}  // namespace

BENCHMARK_CAPTURE(search_one_process, monoclinic_c_centred_one_process, "mono_c", 5)->Unit(benchmark::kMillisecond);

namespace {

namespace vm = indexing::vt04_main;

// The driver on the lines with the input `given` (its line count set here).
void driver_runs(benchmark::State& state, const std::vector<float>& two_theta, const vm::vantrel_input& given) {
  crystlib::units::open_unit(8, "/dev/null", "unknown");
  crystlib::units::open_unit(v4::condensed_unit, "/dev/null", "unknown");
  for (auto _ : state) {
    v4::init_vantrel04();
    indexing::vantrel_mess::progress.clear();
    vm::vantrel_input in = given;
    in.N = static_cast<int>(two_theta.size());
    vm::set_lines(in, two_theta);
    vm::run_searches(in);
  }
  std::string label;
  const auto& lines = indexing::vantrel_mess::progress.lines();
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].find("ITERATION NUMBER AT EACH DICHOTOMY :") != std::string::npos && i + 2 < lines.size())
      label = lines[i + 2];
  state.SetLabel(label);
  state.counters["solutions"] = v4::solut.n_stored;
  crystlib::units::close_unit(8);
  crystlib::units::close_unit(v4::condensed_unit);
}

// The driver over the given systems on a 20-line pattern.
void driver_case(benchmark::State& state, const char* name, int jc, int jt, int jh, int jo, int jm, int jtr,
                 float volmax = 0) {
  vm::vantrel_input in;
  in.JC = jc, in.JT = jt, in.JH = jh, in.JO = jo, in.JM = jm, in.JTR = jtr;
  in.VOLMAX = volmax;
  driver_runs(state, find_case(name).two_theta, in);
}

}  // namespace

// The triclinic search alone (level counts 1 to 8 in the label).
BENCHMARK_CAPTURE(driver_case, triclinic_kyanite, "kyanite", 0, 0, 0, 0, 0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(driver_case, triclinic_synthetic, "tric_synthetic", 0, 0, 0, 0, 0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(driver_case, triclinic_chalcanthite, "chalcanthite", 0, 0, 0, 0, 0, 1)->Unit(benchmark::kMillisecond);
// The same pattern with the volume range cut to 1000 A^3: the window around
// the volume estimate and the shells below it are scanned before the cell.
BENCHMARK_CAPTURE(driver_case, triclinic_chalcanthite_volmax_1000, "chalcanthite", 0, 0, 0, 0, 0, 1, 1000.0f)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
namespace {

// The triclinic search alone on a given number of worker processes (1: this
// process alone), in wall time. On chalcanthite one first-level box near the
// end of the walk holds nearly all the work: its worker shares it with
// helper processes.
void triclinic_on_workers(benchmark::State& state, const char* name, int workers) {
  v4::set_search_workers(workers);
  driver_case(state, name, 0, 0, 0, 0, 0, 1);
  v4::set_search_workers(0);
}

}  // namespace

BENCHMARK_CAPTURE(triclinic_on_workers, chalcanthite_one_process, "chalcanthite", 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(triclinic_on_workers, chalcanthite_two_workers, "chalcanthite", 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(triclinic_on_workers, chalcanthite_four_workers, "chalcanthite", 4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// A pattern whose work is spread over many first-level boxes, in several
// phases (each a new set of worker processes).
BENCHMARK_CAPTURE(triclinic_on_workers, tric_synthetic_one_process, "tric_synthetic", 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(triclinic_on_workers, tric_synthetic_two_workers, "tric_synthetic", 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(triclinic_on_workers, tric_synthetic_four_workers, "tric_synthetic", 4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
namespace {

// A simulated pattern of a hydrated copper sulfate (triclinic, a 6.12,
// b 10.72, c 5.96 A, alpha 97.6, beta 107.2, gamma 77.3 deg, Cu K-alpha1):
// its first 19 lines (reflections closer than 0.03 deg merged into one line,
// 0.01 deg of noise) and one line of an impurity at 23.400 deg, searched as
// a user would: EPS 0.03, one impurity line allowed (N_IMP 1), VOLMAX
// 1000 A^3, the triclinic system alone.
const std::vector<float> sulfate_with_impurity = {8.459f,  15.416f, 15.599f, 16.111f, 16.986f, 17.199f, 18.316f,
                                                  18.695f, 18.787f, 19.000f, 20.699f, 22.196f, 22.271f, 22.403f,
                                                  23.400f, 23.954f, 24.891f, 25.157f, 25.601f, 25.726f};

void triclinic_with_impurity(benchmark::State& state, int workers) {
  v4::set_search_workers(workers);
  vm::vantrel_input in;
  in.JTR = 1;
  in.AMAX = in.BMAX = in.CMAX = 25.0f;
  in.VOLMAX = 1000.0f;
  in.WAVE = 1.540598f;
  in.EPS = 0.03f;
  in.FOM = 10.0f;
  in.N_IMP = 1;
  driver_runs(state, sulfate_with_impurity, in);
  v4::set_search_workers(0);
}

}  // namespace

// In this process alone, and shared among two and four worker processes.
BENCHMARK_CAPTURE(triclinic_with_impurity, sulfate_impurity_volmax_1000_one_process, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(triclinic_with_impurity, sulfate_impurity_volmax_1000_two_workers, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(triclinic_with_impurity, sulfate_impurity_volmax_1000_four_workers, 4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
// The whole driver from the cubic to the monoclinic system on each pattern.
BENCHMARK_CAPTURE(driver_case, to_mono_nacl, "nacl", 1, 1, 1, 1, 1, 0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(driver_case, to_mono_rutile, "rutile", 1, 1, 1, 1, 1, 0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(driver_case, to_mono_zinc, "zinc", 1, 1, 1, 1, 1, 0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(driver_case, to_mono_corundum, "corundum", 1, 1, 1, 1, 1, 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(driver_case, to_mono_aragonite, "aragonite", 1, 1, 1, 1, 1, 0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(driver_case, to_mono_baddeleyite, "baddeleyite", 1, 1, 1, 1, 1, 0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(driver_case, to_mono_mono_synthetic, "mono_synthetic", 1, 1, 1, 1, 1, 0)->Unit(benchmark::kMillisecond)->Iterations(1);
// Every system, triclinic included, on the triclinic patterns.
BENCHMARK_CAPTURE(driver_case, all_chalcanthite_volmax_1000, "chalcanthite", 1, 1, 1, 1, 1, 1, 1000.0f)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(driver_case, all_kyanite, "kyanite", 1, 1, 1, 1, 1, 1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(driver_case, all_tric_synthetic, "tric_synthetic", 1, 1, 1, 1, 1, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

namespace {

// The same with the monoclinic search in this process alone (the default
// shares it among worker processes, whose time the CPU column leaves out).
void driver_one_process(benchmark::State& state, const char* name, int jc, int jt, int jh, int jo, int jm, int jtr) {
  v4::set_search_workers(1);
  driver_case(state, name, jc, jt, jh, jo, jm, jtr);
  v4::set_search_workers(0);
}

}  // namespace

BENCHMARK_CAPTURE(driver_one_process, all_tric_synthetic_one_process, "tric_synthetic", 1, 1, 1, 1, 1, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(driver_one_process, to_mono_corundum_one_process, "corundum", 1, 1, 1, 1, 1, 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
