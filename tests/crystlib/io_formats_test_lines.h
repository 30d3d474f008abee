// Structure files for the tests of the io_formats readers: lines given in
// the test, or read from a fixture of tests/data/ (line ends CR LF or LF).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/otl_atom_mod.h"

namespace io_formats_test {

inline crystlib::farray<std::string, 1> lines_of(const std::vector<std::string>& v) {
  crystlib::farray<std::string, 1> f(static_cast<int>(v.size()));
  for (int i = 1; i <= f.size(); ++i) f(i) = v[static_cast<std::size_t>(i - 1)];
  return f;
}

inline std::string data_path(const std::string& name) { return std::string(TEST_DATA_DIR) + "/" + name; }

inline std::vector<std::string> read_text(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    v.push_back(l);
  }
  return v;
}

// An atom against its row of tests/data/io_formats_reference.txt: label,
// symbol, x y z, occupancy, multiplicity, Biso, Ueq, kind of terms and the
// six terms (betas for "beta").
inline void expect_reference_atom(const crystlib::atom_module::atom_type& at, const std::vector<std::string>& w) {
  SCOPED_TRACE(w[0]);
  EXPECT_EQ(at.Lab, w[0]);
  EXPECT_EQ(at.ChemSymb, w[1]);
  for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(at.X(k), std::stof(w[1 + k]));
  EXPECT_FLOAT_EQ(at.Occ, std::stof(w[5]));
  EXPECT_EQ(at.Mult, std::stoi(w[6]));
  EXPECT_NEAR(at.Biso, std::stod(w[7]), 2e-6);
  EXPECT_NEAR(at.Ueq, std::stod(w[8]), 1e-7);
  EXPECT_EQ(at.Utype, w[9]);
  EXPECT_EQ(at.ThType, w[9] == "beta" ? "aniso" : "isotr");
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(at.U(k), std::stod(w[9 + k]), 1e-8 + 2e-6 * std::abs(std::stod(w[9 + k])));
}

}  // namespace io_formats_test
