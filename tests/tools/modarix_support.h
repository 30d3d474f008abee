// Shared helpers of the representation-analysis tests: a scratch listing unit,
// the fixture directory, and the matrices of the results as complex numbers.
#pragma once

#include <unistd.h>

#include <complex>
#include <filesystem>
#include <string>

#include "crystlib/units.h"
#include "tools/modarix/karep_proc.h"
#include "tools/modarix/mod_modarix.h"

namespace modarix_test {

// A per-test scratch directory, removed with everything in it at the end of
// the scope.
class scratch_dir {
 public:
  explicit scratch_dir(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / ("modarix_" + std::to_string(::getpid()) + "_" + name)) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~scratch_dir() {
    crystlib::units::close_all();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string data_file(const std::string& name) { return std::string(TEST_DATA_DIR) + "/" + name; }

// Element (r, c) of representation nu at element g of G_k, from the results.
inline std::complex<double> dmat(int r, int c, int nu, int g) {
  namespace kp = modarix::karep_proc;
  const double m = kp::irrep_mod(r, c, nu, g), ph = kp::irrep_phase(r, c, nu, g);
  return std::polar(m, 2.0 * M_PI * ph);
}

// Runs modarix in the directory on one argument, the screen going to
// screen.txt there; returns the exit status.
inline int run_modarix_in(const std::filesystem::path& dir, const std::string& arg) {
  namespace mm = modarix::mod_modarix;
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  crystlib::units::open_unit(77, "screen.txt", "replace", "asis", "write");
  mm::lun_screen = 77;
  const char* argv[] = {"modarix", arg.c_str()};
  const int rc = mm::modarix_main(2, argv);
  mm::lun_screen = 6;
  crystlib::units::close_unit(77);
  std::filesystem::current_path(cwd);
  return rc;
}

}  // namespace modarix_test
