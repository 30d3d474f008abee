// Reader of tests/data/fit/lsq_cases.txt (written by scripts/gen_lsq_fixture.py):
// weighted least-squares problems with scipy's Levenberg-Marquardt solution.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/farray.h"

// x, y and w run in parallel, one element per data point; start, solution and sigma come from the
// labelled lines after the points.
struct lsq_case {
  std::string name;
  std::vector<float> x, y, w;
  std::vector<double> start, solution, sigma;
  double chi2 = 0.0;
  crystlib::farray<float, 1> fx() const { return to_farray(x); }
  crystlib::farray<float, 1> fy() const { return to_farray(y); }
  crystlib::farray<float, 1> fw() const { return to_farray(w); }
  static crystlib::farray<float, 1> to_farray(const std::vector<float>& v) {
    crystlib::farray<float, 1> a(static_cast<int>(v.size()));
    // farray counts from 1 and the vector from 0, so v[0] goes to a(1).
    for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
    return a;
  }
};

inline lsq_case read_lsq_case(const std::string& wanted) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/fit/lsq_cases.txt");
  std::string line;
  lsq_case c;
  auto numbers = [](std::istringstream& s) {
    std::vector<double> v;
    double d;
    while (s >> d) v.push_back(d);
    return v;
  };
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key != "case") continue;
    int n = 0, np = 0;
    s >> c.name >> n >> np;
    // The rows of a case passed over need no counting: their first word is not "case", so the test
    // on key drops them.
    if (c.name != wanted) continue;
    for (int i = 0; i < n; ++i) {
      std::getline(in, line);
      std::istringstream p(line);
      float x, y, w;
      p >> x >> y >> w;
      c.x.push_back(x);
      c.y.push_back(y);
      c.w.push_back(w);
    }
    // The four result lines are told apart by their key, so their order among themselves is free.
    for (int k = 0; k < 4; ++k) {
      std::getline(in, line);
      std::istringstream p(line);
      p >> key;
      if (key == "start") c.start = numbers(p);
      if (key == "solution") c.solution = numbers(p);
      if (key == "sigma") c.sigma = numbers(p);
      if (key == "chi2") p >> c.chi2;
    }
    return c;
  }
  // Reached when the name or the file is not found. c may hold the name of another case by now, so
  // an empty case is returned instead.
  return {};
}
