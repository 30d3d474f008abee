// The indexing input written by the newer plotter, read back by the
// dichotomy indexer itself: a whole vantrelix run on the file gives back the
// peak positions, the wavelength and the instrument code of the first
// profile, and indexes the peaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_diffpatt.h"
#include "indexing/vantrelix/vantrelix_front.h"
#include "plotter_gl/tqn_oper_profiles.h"
#include "plotter_gl/tqn_point_files.h"
#include "plotter_gl_fixture.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace pf = tarquilgl::tqn_point_files;
namespace vx = indexing::vantrelix;

std::vector<std::string> read_lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> r;
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}

// The first ten lines of NaCl with Cu K-alpha1 (2theta).
const std::vector<float> nacl = {27.366f, 31.705f, 45.450f, 53.872f, 56.476f,
                                 66.231f, 73.070f, 75.293f, 83.992f, 90.414f};

class PointFilesIndexer : public PlotterGl {
 protected:
  fs::path dir = test_temp_path("plotter_gl_point_files_indexer");
  void SetUp() override {
    PlotterGl::SetUp();
    fs::remove_all(dir);
    fs::create_directories(dir / "cfg");
    wi::set_resources(pf::point_files_dialogs());
    platform::os::set_test_clock(platform::os::date_time{2026, 12, 20, 7, 5, 9, 0});
  }
  void TearDown() override {
    ::unsetenv("TARQUIL");
    platform::os::set_test_clock(std::nullopt);
    fs::remove_all(dir);
    PlotterGl::TearDown();
  }
  // Slot 1 read from an X, Y, sigma file by the library's reader, so that it
  // carries the instrument text of that layout (code 10).
  void load_xysigma() {
    const fs::path data = dir / "nacl.xy";
    {
      std::ofstream out(data);
      out << "# NaCl scan\n";
      for (int i = 0; i < 200; ++i) out << 20.0 + 0.4 * i << " " << 100 + i % 7 << " 10\n";
    }
    const int k = tarquilgl::tqn_oper_profiles::append_profile();
    crystlib::diffraction_patterns_mod::read_pattern_one(data.string(), pg::ProfileBas(k), "XYSIGMA");
    ASSERT_EQ(crystlib::diffraction_patterns_mod::err_diffpatt, 0);
    pg::ProfileAdd(k).directory = dir.string();
    pg::ProfileAdd(k).filename = "nacl.xy";
  }
  // Writes the indexing input of NaCl's peaks (N typed as 10, or the
  // dialog's own), checks its instrument line, runs the indexer on it and
  // checks what it read and found.
  void run_and_read_back(const std::string& line4, int code, bool type_n = true);
};

TEST_F(PointFilesIndexer, IndexerReadsBackPeaksWavelengthAndInstrument) {
  load_xysigma();
  ASSERT_EQ(pg::ProfileBas(1).instrument.substr(0, 3), " 10");
  run_and_read_back("! INSTRM: 10  - XYSIGMA", 10);
}

// A first profile from a profile file carries no instrument text: the
// indexer reads a blank code as 0 and runs.
TEST_F(PointFilesIndexer, BlankInstrumentReadsAsZero) {
  load_xysigma();
  pg::ProfileBas(1).instrument.clear();
  run_and_read_back("! INSTRM:", 0);
}

// Ten peaks and the N the dialog opens with: the indexer takes them all.
TEST_F(PointFilesIndexer, PresetLineCountRunsTheIndexer) {
  load_xysigma();
  run_and_read_back("! INSTRM: 10  - XYSIGMA", 10, false);
}

void PointFilesIndexer::run_and_read_back(const std::string& line4, int code, bool type_n) {
  pg::peak_search_type = 2;  // Cu K-alpha doublets: the preset 1.540599
  pg::peak_count = static_cast<int>(nacl.size());
  for (size_t i = 0; i < nacl.size(); ++i) pg::peak_points[i] = {nacl[i], 1000.0f / (i + 1), 0.1f};
  // Ten lines, the cubic system only.
  const fs::path out = dir / "nacl.vti04";
  if (type_n) sc::add_answers({"answer 150 1384 10"});
  sc::add_answers({"answer 150 1361 0", "answer 150 1362 0", "answer 150 1363 0", "ok", "file " + out.string()});
  int flag = -1;
  std::string message, written;
  pf::save_peaks_file("VantrelFormat", flag, message, &written);
  ASSERT_EQ(flag, 0) << message;
  ASSERT_EQ(written, out.string());
  const std::vector<std::string> lines = read_lines(out);
  ASSERT_EQ(lines.size(), 9u + nacl.size());
  EXPECT_EQ(crystlib::rtrim(lines[3]), line4);
  EXPECT_EQ(lines[5].substr(0, 4), "  10");

  ::setenv("TARQUIL", (dir / "cfg").string().c_str(), 1);
  sc::clear_log();
  // The control-file question, the diffractometer, the end box.
  sc::add_answers({"yes", "ok", "button 3"});
  ASSERT_EQ(vx::run({out.string()}), 0);
  ASSERT_EQ(vx::front.peak_positions.size(), nacl.size());
  for (size_t i = 0; i < nacl.size(); ++i) EXPECT_NEAR(vx::front.peak_positions[i], nacl[i], 1e-5f);
  EXPECT_EQ(vx::front.instrument_code, code);
  EXPECT_FLOAT_EQ(vx::front.wavelength, 1.5406f);
  const std::vector<std::string> ucp = read_lines(dir / "nacl.ucp");
  ASSERT_GE(ucp.size(), 7u);
  EXPECT_EQ(ucp[3], crystlib::fortran_format::write("(A,I3)", {"   . INSTRM:", code}));
  EXPECT_NE(ucp[6].find("Cubic"), std::string::npos) << ucp[6];
}

}  // namespace
}  // namespace plotter_gl_test
