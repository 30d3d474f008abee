// Fuzz target of the integrated-intensity reader: each input is the
// integrated-intensity file of phase 1 of a P 1 21/c 1 crystal, read as a
// run reads it. The first byte chooses the kind of data (F^2 of X-rays or
// neutrons, with or without a propagation vector, the weighting scheme); the
// rest is the file. Besides crashes, hangs and out-of-bounds accesses
// (AddressSanitizer), it checks that the reflections read fit their store
// and that every one stored holds a finite intensity within the range of an
// intensity and a finite, positive sigma; then the agreement sums of the
// phase must be finite.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fstrfac_intint.h"
#include "engine/zv_finite.h"

namespace tp = engine::tessival_params;
namespace ti = engine::tessival_inout;

namespace {

// The code of this process's scratch files; the phase's file is <code>1.hkl.
std::string scratch_code() {
  return (std::filesystem::temp_directory_path() / ("fuzz_intint_" + std::to_string(::getpid()))).string();
}

void setup_model() {
  static bool done = false;
  if (done) return;
  done = true;
  tp::MaxPOINT = 200;
  tp::MaxREFLT = 200;
  tp::MaxPARAM = 10;
  tp::N_PATT = 1;
  tp::allocate_arrays();
  tp::NPHASE = 1;
  crystlib::crystallographic_symmetry::set_spacegroup("P 1 21/c 1", tp::Spgr(1));
  crystlib::crystal_types::set_crystal_cell({6, 7, 8}, {90, 100, 90}, tp::cellp(1));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192) return 0;
  setup_model();
  const std::string code = scratch_code();
  const std::string file = code + "1.hkl";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const std::uint8_t sel = data[0];
  ti::FILENAM = code;
  ti::FILEDAT(1) = code;
  ti::file_error = false;
  tp::ICRYG = 1;
  tp::MAXS = 0;
  tp::JTYP(1, 1) = sel & 1;
  tp::NVK(1) = (sel >> 1) & 1;
  tp::IWGT(1) = (sel >> 2) % 3;
  tp::IRF(1, 1) = 4;
  tp::JBT(1) = 0;
  tp::IOT(1) = 0;
  tp::RMUB(1, 1) = 0.0f;
  tp::NOBS(1) = 0;
  tp::Num_refl(1, 1) = 0;
  tp::magnetic_part(1) = 0;
  tp::IEXTINC(1) = 0;
  bool read = true;
  try {
    engine::reflections_mod::read_integ_hkl(1, 1);
  } catch (const crystlib::program_stop&) {
    read = false;
  }
  crystlib::units::close_unit(15);  // the reader's unit, closed on a stop too
  std::error_code ec;
  std::filesystem::remove(file, ec);
  if (!read) return 0;
  check(tp::NOBS(1) >= 1 && tp::NOBS(1) <= tp::MaxREFLT);
  for (int n = 1; n <= tp::NOBS(1); ++n) {
    const int ir = tp::MaxREFLT - n + 1;
    check(std::isfinite(tp::FOBS(ir, 1)) && std::fabs(tp::FOBS(ir, 1)) <= engine::finite_input::intensity_range.high);
    check(std::isfinite(tp::SIGM(ir, 1)) && tp::SIGM(ir, 1) > 0.0f);
  }
  check(std::isfinite(tp::SUMIF(1)) && std::isfinite(tp::SUMIF2(1)) && std::isfinite(tp::SUMIF2W(1)));
  check(std::isfinite(tp::MEANVAR(1)));
  return 0;
}
