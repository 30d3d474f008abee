// Fuzz target of the newer plotter's raw-data scan reader (a bank of 20 or
// 50 detectors: twelve header lines, then per point the bank's 2theta, one
// count per detector and a temperature): any bytes as the scan, loaded after
// a number of profiles the first byte chooses, so that the store's last slot
// is met. Besides crashes, hangs and out-of-bounds accesses, it checks that a
// scan that was loaded adds 20 or 50 profiles within the store, each with the
// points its count says, and that every loaded value and extremum is finite
// (the plot's scales and the x-space conversions are made from them), and
// that a scan that was refused leaves the store's count as it was, with a
// message.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "plotter_gl/tqn_format_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 65536) return 0;
  namespace pg = tarquilgl::tqn_param_global;
  const std::string file = "/tmp/fuzz_rawdata_" + std::to_string(::getpid()) + ".raw";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  const int before = (data[0] & 0x80) ? pg::max_profiles - (data[0] & 0x3f) : (data[0] & 0x3f);
  int n = before, ndet = 0;
  bool err = true;
  std::string msg;
  tarquilgl::tqn_format_files::read_format_rawdata_instr(file, ndet, n, err, msg);
  std::remove(file.c_str());
  if (err) {
    check(n == before && !msg.empty());
    return 0;
  }
  check((ndet == 20 || ndet == 50) && n == before + ndet && n <= pg::max_profiles);
  check(std::isfinite(tarquilgl::tqn_format_files::rawdata_lambda));
  for (int k = before + 1; k <= n; ++k) {
    const pg::typebas& b = pg::ProfileBas(k);
    check(b.npts >= 0 && static_cast<int>(b.x.size()) == b.npts && static_cast<int>(b.y.size()) == b.npts);
    for (int i = 1; i <= b.npts; ++i) check(std::isfinite(b.x(i)) && std::isfinite(b.y(i)));
    if (b.npts > 0) check(std::isfinite(b.xmin) && std::isfinite(b.xmax) && std::isfinite(b.ymin) && std::isfinite(b.ymax));
    check(std::isfinite(b.sample_temperature));
  }
  return 0;
}
