// Fuzz target of the observed-pattern readers and the resolution-file reader.
// The first byte of an input chooses the reader (an instrument code, with
// the data-file extension for the PANalytical files, or a kind of resolution
// file); the rest is the file. Two patterns name the same file, so a reader
// that keeps the file open for the next pattern is exercised too. Besides
// crashes, hangs and out-of-bounds accesses (AddressSanitizer), it checks
// that a pattern that was read holds between 2 and MaxPOINT-1 points, that
// no variance is left at or below 1.0E-5, that no intensity lies beyond the
// range of an intensity, that a table of the resolution file stays within
// its 100 points and that a detector angle it gives lies in its range.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/read_intens.h"
#include "engine/zv_finite.h"
#include "engine/zv_irf.h"

namespace tp = engine::tessival_params;
namespace ti = engine::tessival_inout;
namespace ri = engine::read_intens;
namespace ir = engine::instrumental_resolution;

namespace {

struct choice {
  int code;
  const char* ext;
};
// Instrument codes of the observed patterns (code 13 by its extension).
constexpr choice patterns[] = {{0, ".dat"},  {1, ".dat"},   {2, ".dat"},   {3, ".dat"},     {4, ".dat"},
                               {-4, ".dat"}, {5, ".dat"},   {6, ".dat"},   {7, ".dat"},     {8, ".dat"},
                               {9, ".uxd"},  {10, ".dat"},  {11, ".dat"},  {12, ".gsa"},    {13, ".csv"},
                               {13, ".udf"}, {13, ".jcp"},  {13, ".xrdml"}, {14, ".dat"},   {-14, ".dat"}};
// Resolution-file kinds: IRESO and IXUNIT.
constexpr int irf_kinds[][2] = {{1, 0}, {-1, 0}, {4, 0}, {8, 0}, {5, 1}, {6, 1}};

// The scratch file of this process, removed after every input (a process
// that libFuzzer ends at its time limit runs no exit handlers).
std::string scratch_stem() {
  return (std::filesystem::temp_directory_path() / ("fuzz_patterns_" + std::to_string(::getpid()))).string();
}

void setup_model() {
  static bool done = false;
  if (done) return;
  done = true;
  tp::MaxPOINT = 600;
  tp::MaxREFLT = 20;
  tp::MaxPARAM = 10;
  tp::N_PATT = 2;
  tp::allocate_arrays();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192) return 0;
  setup_model();
  const std::size_t npat = sizeof patterns / sizeof patterns[0];
  const std::size_t nirf = sizeof irf_kinds / sizeof irf_kinds[0];
  const std::size_t sel = data[0] % (npat + nirf);
  const std::string stem = scratch_stem();
  const std::string ext = sel < npat ? patterns[sel].ext : ".irf";
  {
    std::ofstream out(stem + ext, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  ti::file_error = false;
  tp::JCIL = 0;
  for (int n = 1; n <= 2; ++n) {
    tp::LOW_Range(n) = (data[0] & 0x80) ? 1000.0f : 0.0f;
    tp::HIGH_Range(n) = (data[0] & 0x80) ? 20000.0f : 0.0f;
    tp::ISTEP(n) = (data[0] & 0x40) ? 2 : 0;
  }
  if (sel < npat) {
    ri::reset_read_intens();
    for (int n = 1; n <= 2; ++n) {
      ti::FILEDAT(n) = stem;
      ti::EXTDAT(n) = ext;
      tp::INSTR(n) = patterns[sel].code;
    }
    for (int n = 1; n <= 2; ++n) {
      try {
        ri::readint(n);
      } catch (const crystlib::program_stop&) {
        break;
      }
      check(tp::NPTS(n) >= 2 && tp::NPTS(n) <= tp::MaxPOINT - 1);
      for (int i = 1; i <= tp::NPTS(n); ++i) check(std::isnan(tp::VAR(i, n)) || tp::VAR(i, n) > 1.0E-5f);
      for (int i = 1; i <= tp::NPTS(n); ++i)
        check(std::fabs(tp::Y(i, n)) <= engine::finite_input::intensity_range.high);
    }
    ri::reset_read_intens();
  } else {
    ir::reset_irf();
    tp::NPHASE = 1;
    for (int n = 1; n <= 2; ++n) {
      ti::FILERES(n) = stem + ext;
      tp::IRESO(n) = irf_kinds[sel - npat][0];
      tp::IXUNIT(n) = irf_kinds[sel - npat][1];
    }
    for (int n = 1; n <= 2 && !ti::file_error; ++n) {
      ir::read_irf(n);
      check(ir::npoins(n) >= 0 && ir::npoins(n) <= ir::max_irf_points);
      // A bank angle that was read lies in its range.
      if (!ti::file_error && (tp::IRESO(n) == 5 || tp::IRESO(n) == 6))
        check(tp::TOFTET_i(n) > 0.0f && tp::TOFTET_i(n) <= 180.0f);
      ir::apply_irf_cw(n, 1, 1, 45.0f, 0.17f, 0.41f, 0.92f);
      if (ir::npoins(n) > 0) ir::apply_irf_tof(n, 1, 1.5f);
    }
    ir::reset_irf();
  }
  std::error_code ec;
  std::filesystem::remove(stem + ext, ec);
  return 0;
}
