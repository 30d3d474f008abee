// Support of the tests that run whole jobs through tessicon: the chi-square
// of every cycle from the console messages, with the final list of refined
// parameters of the listing.
#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_run_control_support.h"

namespace job_test {

// The final list of refined parameters and its entries are those of the
// run-control support.
using run_control_test::final_parameters;
using run_control_test::value_sd;

// Chi-square of every cycle, in order, from the console messages.
inline std::vector<double> cycle_chi2(const std::string& log) {
  std::vector<double> out;
  const std::regex re(R"(=> R-Factors:.*Chi2:\s*(\S+))");
  std::istringstream in(log);
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_search(line, m, re)) out.push_back(std::stod(m[1]));
  return out;
}

}  // namespace job_test
