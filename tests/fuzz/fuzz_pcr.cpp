// Fuzz target of the control-file reader: each input is written as a control
// file and read through read_pcr as a run reads it (unit 1, the data file
// named). Besides crashes, hangs and out-of-bounds accesses (AddressSanitizer),
// it checks that every count the reader stored stays within its store and
// that the message record keeps to its five lines of 132 characters, and
// that a refusal names the file and the line it stopped at. A file
// that reads is then given the code treatment a run gives it: every stored
// value must be finite and every parameter number within 0..MaxPARAM.
#include <unistd.h>

#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/zv_codes.h"
#include "engine/zv_pcr.h"

namespace tp = engine::tessival_params;
namespace ti = engine::tessival_inout;
namespace su = crystlib::string_utilities;

namespace {

// The scratch control file of this process, removed when the run ends.
const std::string& scratch_file() {
  static const std::string name = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove(std::filesystem::temp_directory_path() /
                                  ("fuzz_pcr_" + std::to_string(::getpid()) + ".pcr"),
                              ec);
    });
    return (std::filesystem::temp_directory_path() / ("fuzz_pcr_" + std::to_string(::getpid()) + ".pcr")).string();
  }();
  return name;
}
// The code treatment of a file that read: values finite, numbers in range.
void check_codes() {
  int natoms = 0;
  for (int p = 1; p <= tp::NPHASE; ++p) natoms += tp::NATOM(p);
  if (natoms > tp::NATS) return;
  engine::tessival_codes::mod_codes();
  const bool decoded = su::iErr_fmt == 0;
  auto number_ok = [&](int n) { return !decoded || (n >= 0 && n <= tp::MaxPARAM); };
  for (int i = 1; i <= natoms; ++i)
    for (int c = 1; c <= tp::NAT_P; ++c) {
      check(std::isfinite(tp::XL(i, c)));
      check(number_ok(tp::LP(i, c)));
    }
  for (int i = 1; i <= tp::N_PATT; ++i) {
    for (int p = 1; p <= tp::NPHASE; ++p)
      for (int j = 1; j <= tp::MPAR; ++j) {
        check(std::isfinite(tp::PAR(p, j, i)));
        check(number_ok(tp::LPAR(p, j, i)));
      }
    for (int k = 1; k <= tp::NGL; ++k) {
      check(std::isfinite(tp::GLB(k, i)));
      check(number_ok(tp::LGLB(k, i)));
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  // Small work arrays, sized once: the reader only sizes them and has them
  // cleared, and the run dimensions are then not read again.
  static const bool sized = [] {
    tp::MaxPOINT = 100;
    tp::MaxREFLT = 100;
    tp::MaxPARAM = 50;
    tp::MaxOVERL = 10;
    tp::N_PATT = 1;
    tp::allocate_arrays();
    return true;
  }();
  (void)sized;
  {
    std::ofstream out(scratch_file(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ti::FILENAM = "fuzz";
  ti::FILEDAT(1) = "fuzz";
  ti::L_CYCLIC = 0;
  ti::file_error = false;
  if (crystlib::units::open_unit(1, scratch_file(), "old", "asis", "read") != 0) return 0;
  try {
    engine::read_pcr_mod::read_pcr();
  } catch (const crystlib::program_stop&) {
  }
  crystlib::units::close_unit(1);
  // libFuzzer may end the process without running exit handlers: the scratch
  // file goes after every input.
  std::error_code ec;
  std::filesystem::remove(scratch_file(), ec);

  check(su::Mess_FindFMT.nlines >= 0 && su::Mess_FindFMT.nlines <= 5);
  for (int i = 1; i <= 5; ++i) check(su::Mess_FindFMT.txt(i).size() <= su::message_line_length);
  check(tp::N_PATT >= 1 && tp::N_PATT <= tp::NPATT);
  // A refusal names the file and the line it stopped at.
  if (su::iErr_fmt != 0) {
    const std::string file = std::filesystem::path(scratch_file()).filename().string();
    bool named = false;
    for (int i = 1; i <= su::Mess_FindFMT.nlines; ++i) {
      const std::string& t = su::Mess_FindFMT.txt(i);
      named = named || (t.find(" line") != std::string::npos && t.find(file) != std::string::npos);
    }
    if (!named)
      for (int i = 1; i <= su::Mess_FindFMT.nlines; ++i) std::fprintf(stderr, "%s\n", su::Mess_FindFMT.txt(i).c_str());
    check(named);
  }
  if (su::iErr_fmt == 0 && !ti::file_error) {
    check(tp::NPHASE >= 1 && tp::NPHASE <= tp::NPHT);
    check(tp::NLINC <= tp::N_LINC);
    check(tp::MAXS <= tp::MaxPARAM);
    for (int i = 1; i <= tp::N_PATT; ++i) {
      check(tp::NBCKGD(i) >= 0 && tp::NBCKGD(i) <= tp::IBACP);
      check(tp::NEXCRG(i) <= tp::IEXCL);
      check(tp::NBk_pr(i) >= 0 && tp::NBk_pr(i) <= 10);
      check(std::abs(tp::NSCAT(i)) <= tp::N_SPE);
    }
    check_codes();
  }
  return 0;
}
