// Fuzz target of the engine's readers of a pattern's side files, each read as
// a run reads it into a pattern of 40 points: the variance-correction file
// (.wgt), the background file (.bac, one value a point or pairs of x and
// background), an additional background profile, the data file read again
// for the counting-time rescale of the calculated profile, the intensity-
// correction file (.cor, a table of points or a function) with the
// correction of the profile it may ask for, and the numerical profile
// (.shp), and the cluster-profile file of a global search over powder
// clusters (.spr). The first byte chooses the file and its kind; the rest is
// the file. Besides crashes, hangs and sanitizer reports (float-cast overflow
// included), it checks that a reader either stops the run with a message or
// leaves only finite values in what it fills: variances, background,
// background profiles, calculated profile, correction table, numerical
// profile and cluster profiles; and that the listing holds no non-finite
// number.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fexpu.h"
#include "engine/fstrfac_intint.h"
#include "engine/fwrite_out.h"
#include "fuzz_check.h"
#include "fuzz_outputs.h"

namespace tp = engine::tessival_params;
namespace ti = engine::tessival_inout;
namespace wo = engine::write_out_mod;
namespace un = crystlib::units;

namespace {

constexpr int npts = 40;

void setup_model() {
  static bool done = false;
  if (done) return;
  done = true;
  tp::MaxPOINT = 200;
  tp::MaxREFLT = 20;
  tp::MaxPARAM = 10;
  tp::N_PATT = 1;
  tp::allocate_arrays();
}

// A pattern of 40 points from 10 degrees (or 1000 microseconds) in even
// steps, 100 counts each.
void pattern(bool tof) {
  tp::N_PATT = 1;
  tp::NPHASE = 1;
  tp::NPTS(1) = npts;
  tp::IXUNIT(1) = tof ? 1 : 0;
  tp::ICONSTEP(1) = 1;
  tp::THMIN(1) = tof ? 1000.0f : 10.0f;
  tp::STEP(1) = tof ? 20.0f : 0.5f;
  tp::THMAX(1) = tp::THMIN(1) + (npts - 1) * tp::STEP(1);
  tp::LAMDA(1, 1) = 1.5406f;
  tp::DTT1(1) = 5000.0f;
  tp::GLB(1, 1) = 0.0f;
  for (int i = 1; i <= npts; ++i) {
    tp::TXV(i, 1) = tp::THMIN(1) + (i - 1) * tp::STEP(1);
    tp::Y(i, 1) = 100.0f;
    tp::VAR(i, 1) = 100.0f;
    tp::YC(i, 1) = 90.0f;
    tp::BK(i, 1) = 0.0f;
  }
  for (int s = 13; s <= 36; ++s) tp::GLB(s, 1) = 0.0f;
  tp::NBCKGD(1) = 0;
  tp::ISBAC(1) = 0;
  tp::IGLMORE(1) = 0;
  tp::NBk_pr(1) = 0;
  tp::FILEBKG(1, 1) = "";
  tp::ICORR(1) = 0;
  tp::NPCORR(1) = 0;
  tp::ITYCORR(1) = 0;
  tp::ITYFUNC(1) = 0;
  for (int k = 1; k <= tp::NPRC; ++k) tp::CORRV(k, 1) = tp::CORRP(k, 1) = 0.0f;
  tp::INSTR(1) = 0;
}

bool finite_points(const float* first, int count, int stride = 1) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(first[i * stride])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192) return 0;
  setup_model();
  const std::uint8_t sel = data[0];
  const int kind = (sel & 0x7f) % 9;
  const bool tof = (sel & 0x80) != 0;
  pattern(tof);
  const std::string code = fuzz_outputs::scratch("fuzz_pattern_files", "");
  static const char* const ext[] = {".wgt", ".bac", ".bac", "_1.bac", ".dat", ".cor", ".cor", ".shp", ".spr"};
  const std::string file = code + ext[kind];
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << input;
  }
  const std::string listing = code + ".out";
  un::open_unit(7, listing, "replace", "rewind", "write");
  un::open_unit(8, code + ".sum", "replace", "rewind", "write");
  un::open_unit(34, code + ".con", "replace", "rewind", "write");
  ti::LOGFIL = 34;  // the console messages, to a scratch file
  ti::FILENAM = code;
  ti::FILEDAT(1) = code;
  ti::EXTDAT(1) = ".dat";
  ti::file_error = false;
  wo::shp_read = false;
  bool read = true;
  try {
    switch (kind) {
      case 0:
        tp::IWGT(1) = 3;
        engine::variances::corr_variances(1, npts);
        break;
      case 1:
      case 2:
        tp::NBCKGD(1) = 1;
        tp::ISBAC(1) = 1;
        wo::bkg_from_file(1) = true;
        tp::ICONSTEP(1) = kind == 1 ? 1 : 0;
        wo::initial_background();
        break;
      case 3:
        tp::IGLMORE(1) = 2;
        tp::NBk_pr(1) = 1;
        wo::initial_background();
        break;
      case 4:
        tp::INSTR(1) = -11;
        engine::fexpu::counting_time_rescale(1);
        break;
      case 5:
      case 6:
        tp::ICORR(1) = kind == 5 ? 1 : 2;
        wo::read_intensity_corrections(1);
        if (tp::ICORR(1) == 2 && tp::ITYCORR(1) == 2) wo::corr_prof(1);
        break;
      case 7:
        wo::read_numerical_profile();
        break;
      case 8:
        engine::reflections_mod::read_profile_type(1);
        break;
    }
  } catch (const crystlib::program_stop&) {
    read = false;
  }
  for (int u : {7, 8, 34, 12, 24, 25, 43, 4, 99}) un::close_unit(u);
  ti::LOGFIL = 6;
  // The listing only: a refusal on the console names the value refused.
  const std::string text = fuzz_outputs::slurp(listing);
  std::error_code ec;
  for (const char* e : {".out", ".sum", ".con", "_test_var.xy", "_test_var2.xy"}) std::filesystem::remove(code + e, ec);
  std::filesystem::remove(file, ec);
  check(!fuzz_outputs::non_finite(text, input));
  if (!read) return 0;
  check(finite_points(&tp::Y(1, 1), npts) && finite_points(&tp::VAR(1, 1), npts));
  check(finite_points(&tp::YC(1, 1), npts) && finite_points(&tp::BK(1, 1), npts));
  if (kind == 3) check(finite_points(&tp::BK_pr(1, 1, 1), npts));
  if (kind == 5 || kind == 6) {
    check(tp::NPCORR(1) >= 0 && tp::NPCORR(1) <= tp::NPRC);
    check(finite_points(&tp::CORRV(1, 1), tp::NPCORR(1)) && finite_points(&tp::CORRP(1, 1), tp::NPCORR(1)));
  }
  if (kind == 8) {
    check(tp::sprof.nprof >= 0 && tp::sprof.nprof <= tp::MaxREFLT && std::isfinite(tp::sprof.sum_a));
    for (int p = 1; p <= tp::sprof.nprof; ++p) {
      const tp::prf_type& q = tp::sprof.prf(p);
      check(std::isfinite(q.a) && std::isfinite(q.b) && std::isfinite(q.c) && std::isfinite(q.d) && std::isfinite(q.e));
      check(q.nval >= 0 && q.nval <= tp::MaxREFLT && q.ir_first >= 1 && q.ir_last >= 1);
      check(q.nval == 0 || finite_points(&q.omegap(1), q.nval));
    }
  }
  if (kind == 7) {
    check(tp::NP8 >= 0 && tp::NP8 <= tp::NPR && tp::NUPR >= 0 && tp::NUPR <= tp::INPR);
    check(finite_points(&tp::ANPR(1), tp::NUPR));
    for (int i = 1; i <= tp::NP8; ++i) {
      check(std::isfinite(tp::X_8(i)));
      for (int j = 1; j <= tp::NUPR; ++j) check(std::isfinite(tp::P_8(i, j)) && std::isfinite(tp::PP_8(i, j)));
    }
  }
  return 0;
}
