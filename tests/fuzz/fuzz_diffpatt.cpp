// Fuzz target of the library's observed-pattern readers. The first byte of
// an input chooses the mode keyword (and the file extension for the
// PANalytical files, the multi-pattern reader for the multi-bank and GSAS
// rows, or a background file); the rest is the file. Besides crashes, hangs
// and out-of-bounds accesses (AddressSanitizer), it checks that a pattern
// read without error keeps npts within its arrays and that a failure always
// comes with a message.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "crystlib/otl_diffpatt.h"
#include "crystlib/units.h"

namespace dp = crystlib::diffraction_patterns_mod;

namespace {

struct choice {
  const char* mode;
  const char* ext;
  int kind;  // 0 one pattern, 1 several, 2 background INT, 3 background POL
};
constexpr choice choices[] = {
    {"DEFAULT", ".dat", 0}, {"XYSIGMA", ".dat", 0}, {"TIMEVARIABLE", ".dat", 0}, {"OLDTA", ".dat", 0},
    {"MDET", ".dat", 0},    {"ALTSIG", ".dat", 0},  {"HDRMON", ".dat", 0},       {"HRES", ".dat", 0},
    {"CSIG", ".dat", 0},    {"GSAS", ".gsa", 0},    {"SOCABIM", ".uxd", 0},      {"PANALYTICAL", ".csv", 0},
    {"PANALYTICAL", ".udf", 0}, {"PANALYTICAL", ".jcp", 0}, {"PANALYTICAL", ".xrdml", 0},
    {"MBTOF", ".dat", 1},   {"GSAS", ".gsa", 1},    {"XYSIGMA", ".dat", 1},      {"", ".bgr", 2},
    {"", ".bgr", 3}};
constexpr int nchoices = sizeof(choices) / sizeof(choices[0]);

void check_pattern(const dp::diffraction_pattern& p) {
  if (dp::err_diffpatt) {
    check(!dp::err_diffpatt_mess.empty() && dp::err_diffpatt_mess.size() <= 150);
    return;
  }
  if (p.x_allocated) check(p.npts <= static_cast<int>(p.x.size()) && p.npts <= static_cast<int>(p.y.size()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const choice& c = choices[data[0] % nchoices];
  const std::string file =
      (std::filesystem::temp_directory_path() / ("fuzz_diffpatt_" + std::to_string(::getpid()) + c.ext)).string();
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  if (c.kind == 0) {
    dp::diffraction_pattern p;
    dp::read_pattern_one(file, p, c.mode);
    check_pattern(p);
  } else if (c.kind == 1) {
    crystlib::farray<dp::diffraction_pattern, 1> pats(3);
    dp::read_pattern_mult(file, pats, 1 + (size % 3), c.mode);
    for (int n = 1; n <= 3; ++n) check_pattern(pats(n));
  } else {
    dp::diffraction_pattern p;
    dp::allocate_diffraction_pattern(p, 50);
    for (int i = 1; i <= 50; ++i) p.x(i) = 10.0f + static_cast<float>(i);
    p.xmin = p.x(1);
    p.xmax = p.x(50);
    p.step = 1.0f;
    p.constant_step = (size % 2) == 0;
    dp::read_background_file(file, c.kind == 2 ? "INT" : "POL", p);
  }
  crystlib::units::close_all();
  std::filesystem::remove(file);
  return 0;
}
