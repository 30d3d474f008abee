// Fuzz target of the settings files a user may edit by hand: the older
// plotter's tarquil.set (its array dimensions, then every section of the
// settings) and the indexers' vantrelix.ini / morlinix.ini (window place and
// size, the files to create). The first byte chooses the file; the rest is
// the file. Besides crashes, hangs and sanitizer reports (float-cast
// overflow included), it checks that the dimensions are positive, that the
// window lies within the screen, that the settings written back from
// what was read hold no non-finite number, and that they read back into the
// same settings (written again, the same text).
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "fuzz_check.h"
#include "fuzz_outputs.h"
#include "indexing/vantrelix/vantrelix_front.h"
#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_set.h"

namespace tp = tarquil::tarquil_params;
namespace vx = indexing::vantrelix;
namespace un = crystlib::units;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192) return 0;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string file = fuzz_outputs::scratch("fuzz_settings", (data[0] & 1) ? ".ini" : ".set");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << input;
  }
  platform::script::install(std::vector<std::string>(64, "ok"));
  std::string written;
  if ((data[0] & 1) == 0) {
    tp::tarquil_path_name.clear();  // no tarquil.dir after the settings
    tp::tarquil_file_setup = file;
    tp::get_dimensions_arrays();
    check(tp::MaxCourbes >= 5 && tp::MaxPoints > 0 && tp::MaxRefl > 0);
    // A small store, whatever the file asks for: the settings fill its
    // per-pattern features.
    tp::deallocate_arrays();
    tp::MaxCourbes = 15;
    tp::MaxPoints = 100;
    tp::MaxRefl = 50;
    tp::allocate_arrays();
    const std::string out = fuzz_outputs::scratch("fuzz_settings", ".out");
    // The settings read from a file and written to out, as the text written.
    auto read_and_write = [&](const std::string& from) {
      tp::init_param();
      tp::tarquil_file_setup = from;
      tarquil::settings::read_tarquil_set(false);
      const int unit = un::free_unit();
      if (un::open_unit(unit, out, "replace") == 0) {
        tarquil::settings::write_tarquil_set(unit);
        un::close_unit(unit);
      }
      return fuzz_outputs::slurp(out);
    };
    written = read_and_write(file);
    // What was written reads back into the same settings.
    const std::string again = read_and_write(out);
    if (again != written) fuzz_outputs::report_first_difference(fuzz_outputs::lines_of(written), fuzz_outputs::lines_of(again));
    check(again == written);
    std::error_code ec;
    std::filesystem::remove(out, ec);
  } else {
    auto read = [](const std::string& from) {
      vx::front = vx::front_data{};
      vx::front.setting_path = from;
      vx::lecture_winvantrel_ini();
      return vx::front.settings;
    };
    const vx::settings_record s = read(file);
    for (float v : {s.x_pos, s.y_pos, s.width, s.height}) check(std::isfinite(v) && v >= 0.0f && v <= 1.0f);
    check(s.x_pos + s.width <= 1.0f + 1.0e-6f && s.y_pos + s.height <= 1.0f + 1.0e-6f);
    for (const std::string& l : vx::setting_lines(s)) written += l + "\n";
    // What was written reads back into the same settings.
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << written;
    }
    std::string again;
    for (const std::string& l : vx::setting_lines(read(file))) again += l + "\n";
    if (again != written) fuzz_outputs::report_first_difference(fuzz_outputs::lines_of(written), fuzz_outputs::lines_of(again));
    check(again == written);
  }
  platform::script::uninstall();
  std::error_code ec;
  std::filesystem::remove(file, ec);
  check(!fuzz_outputs::non_finite(written, input));
  return 0;
}
