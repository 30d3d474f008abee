// The fixture of the plotter's profile-file tests: the pattern-file fixture
// with the profile state at its start, the command-line mode (no reading
// box, no folder listing), loading a file through the profile-file frame and
// the message boxes shown.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_prf.h"
#include "test_pattern_files.h"

class ProfileFiles : public pattern_file_test {
 protected:
  void SetUp() override {
    namespace tp = tarquil::tarquil_params;
    namespace tf = tarquil::tqr_file;
    pattern_file_test::SetUp();
    tf::rietveld_mode = false;
    tp::prof_fit_type = {};
    tf::prf_browse = false;
    tf::prf_file_time = {};
    tf::command_line_mode = true;
    tp::GLB1 = tp::GLB8 = tp::GLB9 = 0;
    tp::zoom = false;
  }
  static bool load_profile(const std::filesystem::path& file, int format) {
    tarquil::tqr_file::data_file_name = file.string();
    tarquil::tqr_file::numero_format = format;
    tarquil::tqr_file::lecture_rietveld_file();
    return tarquil::tarquil_params::io_ok;
  }
  static bool load_prf(const std::filesystem::path& file) { return load_profile(file, 101); }
  static bool boxed(std::string_view text) {
    for (const std::string& l : boxes())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};
