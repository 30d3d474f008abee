// Support of the tests that run whole jobs through tessicon: the chi-square
// of every cycle from the console messages and the final list of refined
// parameters of the listing, those of the run-control support.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "test_run_control_support.h"

namespace job_test {

using run_control_test::cycle_chi2;
using run_control_test::final_parameters;
using run_control_test::value_sd;

// The values a simulated pattern was made with: one name and value a line,
// comment lines beginning with '#'.
inline std::map<std::string, double> true_values(const std::filesystem::path& file) {
  std::map<std::string, double> truth;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::string key;
    double v = 0;
    w >> key >> v;
    truth[key] = v;
  }
  return truth;
}

}  // namespace job_test
