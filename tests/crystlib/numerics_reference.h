// Helpers of the numerics tests: numbered arrays from literal lists, and the
// reader of the reference files under tests/data/numerics/ (one record per
// line: a key followed by its values; "case" opens a new case).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/farray.h"

namespace numerics_test {

template <class T>
crystlib::farray<T, 1> vec(std::initializer_list<T> v) {
  crystlib::farray<T, 1> r(static_cast<int>(v.size()));
  int i = 1;
  for (const T& x : v) r(i++) = x;
  return r;
}

// Matrix from its rows.
template <class T>
crystlib::farray<T, 2> mat(std::initializer_list<std::initializer_list<T>> rows) {
  const int m = static_cast<int>(rows.size());
  const int n = m ? static_cast<int>(rows.begin()->size()) : 0;
  crystlib::farray<T, 2> r(m, n);
  int i = 1;
  for (const auto& row : rows) {
    int j = 1;
    for (const T& x : row) r(i, j++) = x;
    ++i;
  }
  return r;
}

struct reference_case {
  std::vector<std::string> head;  // the words after "case"
  std::map<std::string, std::vector<double>> values;
};

// Reads every case of a reference file; fails the test when it is missing.
inline std::vector<reference_case> read_reference(const std::string& file) {
  std::vector<reference_case> cases;
  std::ifstream in(std::string(TEST_DATA_DIR) + "/numerics/" + file);
  EXPECT_TRUE(in.good()) << "missing reference file " << file;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string key;
    ls >> key;
    if (key == "case") {
      cases.emplace_back();
      std::string w;
      while (ls >> w) cases.back().head.push_back(w);
    } else if (!cases.empty()) {
      std::vector<double>& v = cases.back().values[key];
      std::string w;
      while (ls >> w) v.push_back(std::stod(w));
    }
  }
  return cases;
}

}  // namespace numerics_test
