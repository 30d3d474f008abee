// Results of a tessicon run read back by the tests that run whole jobs: the
// final list of refined parameters of the listing and the chi-square of every
// cycle from the console.
#pragma once

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace job_results {

struct value_sd {
  double value = 0, sd = 0;
};

// The final list of refined parameters of the listing: name, value and
// standard deviation.
inline std::map<std::string, value_sd> final_parameters(const std::string& out) {
  std::map<std::string, value_sd> p;
  const std::regex item(R"(Parameter number\s+\d+ : (\S+)\s+(\S+)\s*\( \+/-\s+(\S+))");
  for (std::sregex_iterator it(out.begin(), out.end(), item), end; it != end; ++it)
    p[(*it)[1]] = {std::stod((*it)[2]), std::stod((*it)[3])};
  return p;
}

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

}  // namespace job_results
