// A plot graphics file as the engine writes it (the records of its
// anomalous difference patterns) opens in tarquil: the leading empty line,
// the engine's header and its three curves.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dfinou.h"
#include "engine/fexpu_anomalous.h"
#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_plot.h"
#include "test_cycle_model.h"
#include "test_files.h"

namespace {

namespace an = engine::fexpu::anomalous;
namespace ep = engine::tessival_params;
namespace io = engine::tessival_inout;
namespace tq = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;

// Fills the engine's global arrays with two synthetic patterns, has the engine turn them into
// records, writes those to a temporary file and reads it back through tarquil's own globals. The
// last loop re-parses the same records as an independent check on the loaded points.
TEST(PlotFilesEngine, EngineTgfOpensWithItsCurves) {
  cycle_test::ensure_arrays();
  ep::N_PATT = 2;
  if (ep::N_PATT_allocated < 2) ep::allocate_arrays();
  ep::TITLE = "Resonant test";
  io::FILEDAT(1) = "res";
  io::FILEDAT(2) = "ref";
  for (int p = 1; p <= 2; ++p) {
    ep::NPTS(p) = 41;
    ep::LAMDA(1, p) = 1.5406f;
    ep::RKK(p) = 0.0f;
    ep::GLB(1, p) = 0.0f;
    for (int i = 1; i <= 41; ++i) {
      // Runs from 20.0 to 40.0 in steps of 0.5, so i = 21 lands exactly on the peak centre at
      // 30.0.
      const float x = 20.0f + 0.5f * static_cast<float>(i - 1);
      ep::TXV(i, p) = x;
      ep::BK(i, p) = 5.0f;
      ep::YC(i, p) = (p == 1 ? 2.0f : 1.0f) * 100.0f * std::exp(-(x - 30.0f) * (x - 30.0f));
      // Observed is calculated plus the background of 5, with 3 extra at the first pattern's peak:
      // 208 against 105 there, a difference of 103 where the calculated one is 100.
      ep::Y(i, p) = ep::YC(i, p) + 5.0f + (p == 1 && i == 21 ? 3.0f : 0.0f);
    }
  }
  const std::vector<std::string> records = an::anomalous_difference_records(1, 2, "01-02-2026  at 10:20:30");
  engine::tessival_init::init_val();
  io::FILEDAT.fill("");
  // ASSERT rather than EXPECT, so an empty result ends the test before records[0] is read.
  ASSERT_GT(records.size(), 40u);
  ASSERT_EQ(records[0], "");
  const std::filesystem::path file = test_temp_path("engine_anomalous.tgf");
  write_lines(file, records);

  platform::script::install(std::vector<std::string>(4, "ok"));
  tq::MaxCourbes = 15;
  tq::MaxPoints = 2000;
  tq::allocate_arrays();
  tf::data_file_name = file.string();
  tarquil::tqr_plot::lecture_fichier_tgf();
  EXPECT_TRUE(tq::io_ok);
  EXPECT_TRUE(tq::file_.TGF);
  EXPECT_EQ(tq::Npat, 3);
  EXPECT_EQ(tq::legend_main.text, "Resonant test");
  EXPECT_EQ(tq::legend_X.text, "SinTheta/Lambda (1/Angtr.)");
  EXPECT_EQ(tq::legend_Y.text, "Dif-Intensity (a.u.)");
  EXPECT_EQ(tq::nombre_de_points(1), 41);
  // Red sits in the low byte and blue in the third, hence the shift by 16.
  EXPECT_EQ(tq::pattern(1).color, 255 << 16);  // the observed differences in blue
  EXPECT_EQ(tq::pattern(3).color, 255);  // the difference curve in red
  EXPECT_EQ(tq::pattern(2).style, 1);
  // Each point as the engine wrote it (F10.6, F14.6).
  int block = 0;
  bool data = false;
  int i = 0;
  for (const std::string& s : records) {
    // The two specific headers also start with '#', so they must be tested before the general case
    // that ends a data block.
    if (s.rfind("# >>>>>>>> PATTERN #:", 0) == 0) ++block, data = false;
    else if (s.rfind("#        DATA: X Y", 0) == 0) data = true;
    else if (!s.empty() && s[0] == '#') data = false;
    else if (data && block == 2) {
      ++i;
      // Split by column, not by spaces: ten characters of X, the rest Y.
      EXPECT_FLOAT_EQ(tq::X(i, 2), std::stof(s.substr(0, 10))) << i;
      EXPECT_FLOAT_EQ(tq::Y(i, 2), std::stof(s.substr(10))) << i;
    }
  }
  // Without this count, a changed header text would skip every comparison and still pass.
  EXPECT_EQ(i, 41);
  platform::script::uninstall();
  tq::deallocate_arrays();
  tq::MaxPoints = 50000;
  tq::MaxRefl = 6000;
  std::filesystem::remove(file);
}

}  // namespace
