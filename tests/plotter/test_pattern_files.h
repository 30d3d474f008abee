// The fixture of the plotter's pattern-file tests: a scratch folder per
// test, the kit on its script backend with an OK for every message box, a
// small store, loading a file by format number and the script log's
// message boxes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "tarquil_start.h"
#include "test_files.h"

// The kit on its script: the answers given, then an OK for each message box
// the readers show.
inline void fresh_script(const std::vector<std::string>& answers = {}) {
  platform::script::uninstall();
  std::vector<std::string> a = answers;
  a.insert(a.end(), 64, "ok");
  platform::script::install(a);
}

class pattern_file_test : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test_temp_path(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    reset_tarquil_modules();
    fresh_script();
    dims(15, 6000);
  }
  void TearDown() override {
    platform::script::uninstall();
    tarquil::tarquil_params::deallocate_arrays();
    tarquil::tarquil_params::MaxCourbes = 15;
    tarquil::tarquil_params::MaxPoints = 50000;
    tarquil::tarquil_params::MaxRefl = 6000;
    tarquil::tarquil_params::sigma_arrays = false;
    tarquil::tqr_file::command_line_mode = false;
  }
  // A store of this size, empty, with the reading state at its start.
  static void dims(int patterns, int points) {
    namespace tp = tarquil::tarquil_params;
    namespace tf = tarquil::tqr_file;
    tp::deallocate_arrays();
    tp::MaxCourbes = patterns;
    tp::MaxPoints = points;
    tp::MaxRefl = 6000;
    tp::allocate_arrays();
    tf::pattern_index = tf::nb_patterns = tf::active_pattern = 0;
    tf::buffer_mode = tf::command_line_mode = tf::user_axis_titles = tf::another_scan = tf::sc_scan_mode = false;
    tf::plot_title.clear();
    tp::x_is_tof = false;
    tp::x_is_2theta = true;
    tp::alpha1 = 1.5406f;
  }
  static bool load(const std::filesystem::path& file, int format) {
    tarquil::tqr_file::data_file_name = file.string();
    tarquil::tqr_file::numero_format = format;
    tarquil::tqr_file::lecture_fichier();
    return tarquil::tarquil_params::io_ok;
  }
  static std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const std::string& l : platform::script::log())
      if (l.rfind("message_box", 0) == 0) out.push_back(l);
    return out;
  }
  // The line named by the caption of the last message box whose line holds
  // text (the caption is the first quoted item of the script's line: "...,
  // line N"); 0 when that caption names no line, -1 when no box holds text.
  static int line_named(std::string_view text = "") {
    const std::vector<std::string> all = boxes();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      const std::string& l = *it;
      if (l.find(text) == std::string::npos) continue;
      std::size_t end = l.find('"') + 1;
      while (end < l.size() && (l[end] != '"' || l[end - 1] == '\\')) ++end;
      const std::string caption = l.substr(0, end);
      const std::size_t at = caption.rfind(", line ");
      return at == std::string::npos ? 0 : std::stoi(caption.substr(at + 7));
    }
    return -1;
  }
  std::filesystem::path dir;
};
