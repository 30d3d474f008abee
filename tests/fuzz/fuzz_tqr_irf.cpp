// Fuzz target of the older plotter's resolution-file reader: the first byte
// of an input chooses the kind of resolution (IRESO -1, 1, 2, 3, 4, 5 for
// time of flight, 8) and, for time of flight, whether the data hold several
// banks and which one is selected; the rest is the file, read as the menu
// command reads it and listed in its window (the kit on its script
// backend). Before each input the table holds two rows. Besides crashes,
// hangs and sanitizer reports (float-cast overflow included), it checks
// that the table's count stays within its arrays and is kept whole by a
// refused file, that every row and every value read is finite, that a read
// resolution line leaves U, V, W in the constant-wavelength model, and that
// a refusal leaves the resolution as unknown as it was.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_tarquil_store.h"
#include "platform/script/script.h"
#include "plotter/calc/tqr_irf.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/fit/tof_diffraction.h"
#include "plotter/tqr_def.h"

namespace tp = tarquil::tarquil_params;
namespace tc = tarquil::calc;
namespace cw = tarquil::cw_diffraction_pv;
namespace tof = tarquil::tof_diffraction;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192) return 0;
  static bool once = false;
  if (!once) {
    once = true;
    fresh_small_tarquil_store(false);
  }
  static const int kinds[7] = {-1, 1, 2, 3, 4, 5, 8};
  tp::IRESO = kinds[(data[0] & 0x0f) % 7];
  tp::data_tof = tp::IRESO == 5;
  tp::data_2theta = !tp::data_tof;
  tp::multi_bank_file = (data[0] & 0x10) != 0;
  tp::selected_BANK = 1 + ((data[0] >> 5) & 0x07);
  tp::X_IRESO_4 = crystlib::farray<float, 1>(100);
  tp::HG_IRESO_4 = crystlib::farray<float, 1>(100);
  tp::HL_IRESO_4 = crystlib::farray<float, 1>(100);
  tp::npts_IRF = 2;
  tp::X_IRESO_4(1) = 10.0f, tp::HG_IRESO_4(1) = 0.05f, tp::HL_IRESO_4(1) = 0.01f;
  tp::X_IRESO_4(2) = 20.0f, tp::HG_IRESO_4(2) = 0.06f, tp::HL_IRESO_4(2) = 0.02f;
  tp::IRF_known = false;
  tp::Lecture_ok = true;
  const std::string name = (std::filesystem::temp_directory_path() /
                            ("fuzz_tqr_irf_" + std::to_string(::getpid()) + ".irf"))
                               .string();
  write_input_file(name, data, size);
  tp::scroll_name.irf = name;
  platform::script::install(std::vector<std::string>(64, "ok"));
  tc::read_irf_file("yes");
  platform::script::uninstall();
  std::error_code ec;
  std::filesystem::remove(name, ec);

  check(tp::npts_IRF >= 0 && tp::npts_IRF <= tp::X_IRESO_4.size() && tp::npts_IRF <= tp::HG_IRESO_4.size() &&
        tp::npts_IRF <= tp::HL_IRESO_4.size());
  for (int i = 1; i <= tp::npts_IRF; ++i)
    check(std::isfinite(tp::X_IRESO_4(i)) && std::isfinite(tp::HG_IRESO_4(i)) && std::isfinite(tp::HL_IRESO_4(i)));
  for (float v : {tp::alpha1, tp::alpha2, tp::ratio_I, tp::my_U, tp::my_V, tp::my_W, tp::my_X, tp::my_Y, tp::my_Z,
                  tc::asym_param[0], tc::asym_param[1], tc::sig2, tc::sig1, tc::sig0, tc::gamma2, tc::gamma1,
                  tc::gamma0, tc::alfa0, tc::beta0, tc::alfa1, tc::beta1, tof::d_to_tof})
    check(std::isfinite(v));
  // A read that went through knows the resolution (an unreadable WAVE line
  // only clears Lecture_ok); a refused one leaves it unknown, a table as it
  // was.
  if (tp::Lecture_ok) check(tp::IRF_known);
  if (!tp::IRF_known && (tp::IRESO == 4 || tp::IRESO == 8)) check(tp::npts_IRF == 2 && tp::X_IRESO_4(2) == 20.0f);
  if (tp::IRF_known && tp::data_2theta && tp::IRESO != 4 && tp::IRESO != 8)
    check(cw::vs.pv(4) == tp::my_U && cw::vs.pv(5) == tp::my_V && cw::vs.pv(6) == tp::my_W);
  return 0;
}
