// The plotter's readers of formats 1 to 6 against the refinement engine's
// readers of the same instrument codes (10, 0, 1, 3, 4, 5) on the same
// fixtures: the same abscissae, intensities and standard deviations (the
// engine keeps variances).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "test_patterns_support.h"

namespace tq = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;
namespace fs = std::filesystem;

TEST(PatternFilesEngine, SameValuesAsTheEngineReaders) {
  const fs::path data = fs::path(TEST_DATA_DIR) / "plotter";
  struct row {
    const char* file;
    int format, code;
    const char* ext;
  } rows[] = {{"two_columns.xy", 1, 10, ".xy"}, {"three_columns.xye", 1, 10, ".xye"}, {"code0.dat", 2, 0, ".dat"},
              {"code1.dat", 3, 1, ".dat"},      {"code3.dat", 4, 3, ".dat"},          {"code4.dat", 5, 4, ".dat"},
              {"code5.dat", 6, 5, ".dat"}};
  for (const row& r : rows) {
    platform::script::install(std::vector<std::string>(16, "ok"));
    tq::MaxCourbes = 15;
    tq::MaxPoints = 2000;
    tq::allocate_arrays();
    tf::pattern_index = tf::nb_patterns = tf::active_pattern = 0;
    tq::x_is_tof = false;
    tf::data_file_name = (data / r.file).string();
    tf::numero_format = r.format;
    tf::lecture_fichier();
    ASSERT_TRUE(tq::io_ok) << r.file;
    const int n = tq::nombre_de_points(1);
    std::vector<float> x(n), y(n), s(n);
    for (int i = 1; i <= n; ++i) {
      x[i - 1] = tq::X(i, 1);
      y[i - 1] = tq::Y(i, 1);
      s[i - 1] = tq::sigY(i, 1);
    }
    platform::script::uninstall();
    tq::deallocate_arrays();
    tq::MaxPoints = 50000;
    tq::MaxRefl = 6000;

    // The engine is given the data without the plotter's comment lines
    // (REMARK and blank lines are the plotter's own comments).
    std::ifstream in(data / r.file);
    std::stringstream text;
    if (r.code == 10) text << "XYDATA\nh2\nh3\nh4\nh5\nh6\n";  // the engine's six header lines
    bool head = true;
    std::string previous;
    for (std::string l; std::getline(in, l);) {
      const std::size_t b = l.find_first_not_of(' ');
      const bool comment = b == std::string::npos || l[b] == '!' || l[b] == '#' ||
                           l.compare(b, 3, "REM") == 0 || l.compare(b, 3, "rem") == 0;
      if (head && comment) continue;
      head = false;
      // The engine refuses a repeated abscissa that the plotter skips.
      const std::string first = l.substr(0, l.find(' '));
      if (r.code == 10 && first == previous) continue;
      previous = first;
      text << l << '\n';
    }
    patterns_test::pattern_scratch scratch(std::string("oracle_") + std::to_string(r.format) + "_" + std::to_string(r.code));
    const auto out = patterns_test::read_text(text.str(), r.code, r.ext);
    ASSERT_EQ(out.stop, "") << r.file;
    namespace ep = engine::tessival_params;
    ASSERT_EQ(ep::NPTS(1), n) << r.file;
    for (int i = 1; i <= n; ++i) {
      ASSERT_NEAR(ep::TXV(i, 1), x[i - 1], 1e-4) << r.file << " " << i;
      ASSERT_FLOAT_EQ(ep::Y(i, 1), y[i - 1]) << r.file << " " << i;
      // Code 5 with monitors M1 = 2 M2: both scale the variances by M1 / M2.
      ASSERT_NEAR(std::sqrt(ep::VAR(i, 1)), s[i - 1], 1e-4f * s[i - 1]) << r.file << " " << i;
    }
  }
}

// The counts lines the plotter's resampled instrument-0 file writes: a
// count of ten digits keeps a blank before it and reads in the engine's
// code 0 as the same count; one beyond two billion, written with all its
// digits, is refused by the engine's intensity range instead of being taken
// as another count.
TEST(PatternFilesEngine, EngineReadsTheWideCountsOfTheResampledFile) {
  struct row {
    const char* counts;
    std::vector<float> read;  // empty: refused
  } rows[] = {{" 999999999 -99999999     250  12345678", {999999999.0f, -99999999.0f, 250.0f, 12345678.0f}},
              {" 5000000000     250     251     252", {}}};
  namespace ep = engine::tessival_params;
  for (const row& r : rows) {
    SCOPED_TRACE(r.counts);
    const std::string text = std::string("      5.000000       0.500000       6.500000\n") + r.counts + "\n";
    patterns_test::pattern_scratch scratch("oracle_wide_code0");
    const auto out = patterns_test::read_text(text, 0, ".dat");
    if (r.read.empty()) {
      EXPECT_EQ(out.stop, " An intensity of the data file lies outside its range");
      continue;
    }
    ASSERT_EQ(out.stop, "");
    ASSERT_EQ(ep::NPTS(1), 4);
    for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(ep::Y(i, 1), r.read[static_cast<std::size_t>(i - 1)]) << i;
  }
}
