// The store of the calculation tests: a small store with start values, the
// kit on its script, a scratch folder as working directory, and helpers that
// fill patterns and read the script log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/script/script.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/calc/tqr_irf.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_ini.h"
#include "test_files.h"

namespace tp = tarquil::tarquil_params;

// The oracle values of a fixture file of tests/data/plotter: one key and its
// numbers a line, "#" lines and empty lines skipped.
inline std::map<std::string, std::vector<double>> read_oracles(const char* name) {
  std::map<std::string, std::vector<double>> out;
  std::ifstream in(std::filesystem::path(TEST_DATA_DIR) / "plotter" / name);
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream s(l);
    std::string key;
    s >> key;
    for (double v; s >> v;) out[key].push_back(v);
  }
  return out;
}

class CalcStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test_temp_path(std::string("tqc_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    platform::script::install();
    tp::MaxCourbes = 8;
    tp::MaxPoints = 2048;
    tp::sigma_arrays = false;
    tp::allocate_arrays();
    tp::allocate_tmp_arrays();
    tp::init_param();
    // Files the commands write (the integration results) go in the data folder.
    tp::data_directory = dir.string();
    // The ranges the resolution tables keep between runs start as at start-up.
    tarquil::calc::fwhm_range = tarquil::calc::irf_range = {};
    // No resolution function is known before a test gives one.
    tp::my_U = tp::my_V = tp::my_W = tp::my_X = tp::my_Y = tp::my_Z = 0;
    tp::IRESO = 0;
    tp::IRF_known = false;
    // Nor are the resolution files of a fit asked for.
    tp::create_IRF_file = tp::create_IPC_file = false;
    redraws = 0;
    tarquil::calc::redraw = [] { ++redraws; };
  }
  void TearDown() override {
    platform::script::uninstall();
    tp::deallocate_arrays();
    tp::MaxCourbes = 15;
    tp::MaxPoints = 50000;
    tp::MaxRefl = 6000;
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(dir);
  }

 public:
  // Pattern j with these points, displayed; Npat grows to j.
  static void pattern(int j, const std::vector<float>& x, const std::vector<float>& y = {}) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      tp::X(static_cast<int>(i) + 1, j) = x[i];
      tp::Y(static_cast<int>(i) + 1, j) = y.empty() ? 1.0f : y[i];
    }
    tp::nombre_de_points(j) = static_cast<int>(x.size());
    tp::trace_pattern(j) = true;
    if (tp::Npat < j) tp::Npat = j;
  }
  static std::vector<float> xs(int j) {
    std::vector<float> v;
    for (int i = 1; i <= tp::nombre_de_points(j); ++i) v.push_back(tp::X(i, j));
    return v;
  }
  static std::vector<float> ys(int j) {
    std::vector<float> v;
    for (int i = 1; i <= tp::nombre_de_points(j); ++i) v.push_back(tp::Y(i, j));
    return v;
  }
  // The log lines of the script backend that begin with this word.
  static std::vector<std::string> logged(const std::string& word) {
    std::vector<std::string> out;
    for (const std::string& l : platform::script::log())
      if (l.rfind(word, 0) == 0) out.push_back(l);
    return out;
  }
  static bool log_has(const std::string& text) {
    for (const std::string& l : platform::script::log())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::filesystem::path dir, old_cwd;
  static inline int redraws = 0;
};
