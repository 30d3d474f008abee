// Support of the tests that run whole jobs through tessicon: the chi-square
// of every cycle from the console messages and the final list of refined
// parameters of the listing, those of the run-control support.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "test_run_control_support.h"

namespace job_test {

using run_control_test::cycle_chi2;
using run_control_test::final_parameters;
using run_control_test::value_sd;

// The values a simulated pattern was made with: one name and value a line,
// comment lines beginning with '#'.
inline std::map<std::string, double> true_values(const std::filesystem::path& file) {
  return run_control_test::read_true_values(file);
}

}  // namespace job_test
