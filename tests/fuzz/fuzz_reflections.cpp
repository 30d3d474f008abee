// Fuzz target of the reader of a phase's reflection file: each input is the
// reflection file of phase 1 (a P 1 21/c 1 crystal) in a constant-wavelength
// X-ray pattern, read as a run reads it. The first byte chooses the kind of
// list (indices and multiplicities, intensity factors, or partial structure
// factors, each also in its negative form), the kind of phase (structure,
// magnetic, profile matching with constant scale or intensities), whether
// the phase has a propagation vector and whether the list carries phases;
// the rest is the file. Besides crashes, hangs and sanitizer reports
// (float-cast overflow included), it checks that the rows read fit the list,
// are ordered by position and hold finite values.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/freflect.h"
#include "engine/zv_init.h"
#include "fuzz_check.h"
#include "fuzz_tool_run.h"

namespace tp = engine::tessival_params;
namespace io = engine::tessival_inout;

namespace {

void setup_model() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::tessival_init::init_val();
  tp::MaxPOINT = 400;
  tp::MaxREFLT = 400;
  tp::N_PATT = 1;
  tp::NPHASE = 1;
  tp::allocate_arrays();
  engine::tessival_init::init_val();
  // The pattern: 10 to 80 degrees by 0.2, Cu K-alpha 1 and 2.
  tp::IXUNIT(1) = 0;
  tp::THMIN(1) = 10.0f;
  tp::STEP(1) = 0.2f;
  tp::THMAX(1) = 80.0f;
  tp::LAMDA(1, 1) = 1.54056f;
  tp::LAMDA(2, 1) = 1.54439f;
  tp::RATIO(1, 1) = 1.0f;
  tp::RATIO(2, 1) = 0.5f;
  tp::WDT(1) = 8.0f;
  tp::CTHM(1) = 0.8f;
  for (int w = 1; w <= 2; ++w) {
    tp::U(w, 1) = 0.01f;
    tp::VV(w, 1) = -0.005f;
    tp::W(w, 1) = 0.01f;
  }
  tp::NPTS(1) = 351;
  tp::ICONSTEP(1) = 1;
  for (int i = 1; i <= tp::NPTS(1); ++i) {
    tp::TXV(i, 1) = 10.0f + 0.2f * static_cast<float>(i - 1);
    tp::Y(i, 1) = 100.0f;
    tp::BK(i, 1) = 10.0f;
  }
  // The phase.
  tp::SYMB(1) = "P 1 21/c 1";
  crystlib::crystallographic_symmetry::set_spacegroup("P 1 21/c 1", tp::Spgr(1));
  crystlib::crystal_types::set_crystal_cell({6, 7, 8}, {90, 100, 90}, tp::cellp(1));
  const float cell[6] = {6, 7, 8, 90, 100, 90};
  for (int j = 0; j < 6; ++j) tp::PAR(1, 6 + j, 1) = cell[j];
  tp::PAR(1, 1, 1) = 1.0f;
  tp::NATOM(1) = 1;
  tp::JCONTR(1, 1) = 1;
  tp::NPRO(1, 1) = 5;
  tp::PVK(1, 1, 3) = 0.5f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192) return 0;
  setup_model();
  fuzz_tool::scratch here("reflections");
  fuzz_tool::write("job1.hkl", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  crystlib::units::open_unit(7, "listing.out", "replace", "asis", "write");
  const std::uint8_t sel = data[0];
  static constexpr int jbts[8] = {0, 1, 2, 3, -2, -3, 0, 2};
  io::reset_openfile();
  io::FILENAM = "job";
  io::file_error = false;
  tp::IRF(1, 1) = (1 + sel % 3) * ((sel >> 2) & 1 ? -1 : 1);
  tp::JBT(1) = jbts[(sel >> 3) & 7];
  tp::NVK(1) = (sel >> 6) & 1;
  tp::JSOL(1) = (sel >> 7) & 1;
  tp::Num_refl(1, 1) = 0;
  tp::ATZ(1) = 1.0f;
  try {
    engine::reflections_mod::reflec(1, tp::MaxREFLT, 1);
  } catch (const crystlib::program_stop&) {
    return 0;
  }
  const int n = tp::Num_refl(1, 1);
  check(n >= 0 && n <= tp::MaxREFLT);
  check(std::isfinite(tp::ATZ(1)));
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= 4; ++k) check(std::isfinite(tp::REFS(i, k, 1)));
    check(i == 1 || tp::REFS(i - 1, 2, 1) <= tp::REFS(i, 2, 1));
    for (float v : {tp::FF(i, 1), tp::ASFA(i, 1), tp::BSFA(i, 1), tp::PHASEN(i, 1)}) check(std::isfinite(v));
    check(tp::MLT(i, 1) >= 0);
  }
  return 0;
}
