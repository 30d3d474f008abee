// Fuzz target of the older plotter's reader of the engine's sequential
// result file (".SEQ"): any bytes as the file's lines (each cut to 256
// characters, as the plotter reads them), turned into one series per
// refined quantity with a point per run. Besides crashes, hangs and
// sanitizer reports, it checks that a file taken gives every series one
// value and one deviation per run, all finite, runs within the points asked
// for, and that a refused file leaves no series and says why.
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_sequential.h"

namespace sq = tarquil::sequential;
namespace tp = tarquil::tarquil_params;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192) return 0;
  // The first byte: the phase count of the last profile file (the legends
  // of a single phase are named from the file).
  tp::NPHASE = data[0] % 3;
  std::vector<std::string> lines;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, 256));
  constexpr int max_runs = 40;
  sq::seq_result r;
  std::string message;
  const bool ok = sq::parse_seq(lines, max_runs, r, message);
  if (!ok) {
    check(!message.empty() && r.series.empty() && r.file_numbers.empty());
    return 0;
  }
  const std::size_t runs = r.file_numbers.size();
  check(runs <= static_cast<std::size_t>(max_runs) && r.external.size() == runs && !r.series.empty());
  for (float x : r.external) check(std::isfinite(x));
  for (const sq::seq_series& s : r.series) {
    check(s.y.size() == runs && s.sigma.size() == runs);
    for (std::size_t k = 0; k < runs; ++k) check(std::isfinite(s.y[k]) && std::isfinite(s.sigma[k]));
  }
  return 0;
}
