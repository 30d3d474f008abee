// exp(z)E1(z) against a 40-digit reference over the arguments the
// time-of-flight Lorentzian terms meet: real parts -60 to 60, imaginary parts
// 1e-6 to 50, either side of every switch between the power series and the
// continued fraction, and the negative real axis just above the cut.
#include <gtest/gtest.h>

#include <complex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_Profile_TOF.h"

using crystlib::tof_profiles::expi_e1;

namespace {

struct ref_row {
  std::complex<double> z, value;
};

std::vector<ref_row> reference() {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/expi_e1_reference.txt");
  EXPECT_TRUE(in.good());
  std::vector<ref_row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream is(line);
    double a, b, c, d;
    if (is >> a >> b >> c >> d) rows.push_back({{a, b}, {c, d}});
  }
  return rows;
}

}  // namespace

TEST(ScaledExponentialIntegral, MatchesTheHighPrecisionReferenceOverTheProfileArguments) {
  const auto rows = reference();
  ASSERT_GT(rows.size(), 300u);
  // Relative error of the complex value.
  constexpr double kBound = 3.0E-7;
  for (const ref_row& r : rows) {
    const std::complex<double> v = expi_e1(r.z);
    EXPECT_LE(std::abs(v - r.value), kBound * std::abs(r.value)) << "z=" << r.z << " got " << v << " want " << r.value;
  }
}
