// The profile-fitting commands of the Calculations menu and the Points
// selection commands through the control hook: the fit outside the
// 2theta-like spaces, the mouse selection it enters otherwise, the fit from
// a peaks file after a Reset; the checks before the indexers' inputs, the
// copy of the background points and the removal of the points shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/realwin/realwin.h"
#include "plotter/tqr_commands.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_main_window.h"
#include "tqr_calc_fixture.h"

namespace mw = tarquil::main_window;

namespace {

class FitCommands : public CalcStore {
 protected:
  void command(int id, const std::vector<std::string>& a = {}) {
    platform::script::add_answers(a);
    EXPECT_EQ(mw::rw_control(id, tp::main_window), 1) << id;
    EXPECT_EQ(platform::script::answers_left(), 0u) << id;
  }
  bool logged(const std::string& text) {
    for (const std::string& l : platform::script::log())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  void SetUp() override {
    CalcStore::SetUp();
    pattern(1, {20, 20.5f, 21, 21.5f}, {10, 50, 12, 11});
    tp::num_file_on_screen = 1;
    tp::nb_pattern_to_plot = 1;
    tp::data_file(1).name = "sample.dat";
    tp::data_2theta = true;
  }
};

// Outside the spaces 1, 6 and 7 the fit is refused and no mode changes; in
// 2theta it enters the mouse selection with its counts cleared.
TEST_F(FitCommands, ProfileFittingRefusedOutside2ThetaElseMouseSelection) {
  for (int space : {2, 3, 4, 5}) {
    tp::X_space = space;
    platform::script::clear_log();
    command(611, {"ok"});
    EXPECT_TRUE(logged("ZELFIT not available")) << space;
    EXPECT_FALSE(tp::zelfit_calcul);
  }
  tp::X_space = 1;
  tp::BG_num = 3;
  tp::integration = true;
  command(611);
  EXPECT_TRUE(tp::zelfit_calcul);
  EXPECT_FALSE(tp::integration);
  EXPECT_EQ(tp::BG_num, 0);
  EXPECT_EQ(tp::fit_file_name, "sample.dat");
  tp::zelfit_calcul = false;
}

// 613 cancelled at its file dialog leaves the plotter reset and empty.
TEST_F(FitCommands, FitFromPeaksFileCancelledLeavesThePlotterEmpty) {
  command(613, {"cancel"});
  EXPECT_EQ(tp::Npat, 0);
  EXPECT_FALSE(tp::fit_from_pik);
  EXPECT_FALSE(tp::fit_from_CWL_PIK);
}

// 612 after a single-pattern fit: the Reset clears the store, the kept copy
// of the last pattern read comes back in slot 1 under the fit's file name,
// with the wavelengths and the excluded regions; after a zlf plot the name
// and format come from the zlf file's second and third lines.
TEST_F(FitCommands, ReloadDataFileRestoresTheKeptPatternAndTheSetUp) {
  namespace tf = tarquil::tqr_file;
  const std::vector<float> x = {10, 10.5f, 11}, y = {3, 9, 4}, sig = {1, 2, 1};
  for (int i = 1; i <= 3; ++i) {
    tp::tmp_X(i) = x[i - 1];
    tp::tmp_Y(i) = y[i - 1];
    tp::tmp_sigY(i) = sig[i - 1];
  }
  tf::saved_npts = 3;
  tp::fit_file_name = "kept.dat";
  tp::fit_file_format = 4;
  tp::alpha1 = 1.5406f;
  tp::ratio_I = 0.5f;
  tp::nb_angular_ranges = tp::nombre_de_regions_exclues = 1;
  tp::ALOW(1) = 5.0f;
  tp::AHIGH(1) = 8.0f;
  tp::plot_in_excluded_regions = true;
  pattern(2, {1, 2}, {1, 1});
  command(612);
  EXPECT_EQ(tp::Npat, 1);
  EXPECT_EQ(tp::nombre_de_points(1), 3);
  EXPECT_FLOAT_EQ(tp::X(2, 1), 10.5f);
  EXPECT_FLOAT_EQ(tp::Y(2, 1), 9.0f);
  EXPECT_FLOAT_EQ(tp::sigY(2, 1), 2.0f);
  EXPECT_EQ(tp::data_file(1).name, "kept.dat");
  EXPECT_EQ(tp::Num_file_format, 4);
  EXPECT_FLOAT_EQ(tp::alpha1, 1.5406f);
  EXPECT_FLOAT_EQ(tp::ratio_I, 0.5f);
  EXPECT_EQ(tp::nombre_de_regions_exclues, 1);
  EXPECT_FLOAT_EQ(tp::AHIGH(1), 8.0f);
  EXPECT_TRUE(tp::plot_in_excluded_regions);
  // Used again: the same pattern.
  command(612);
  EXPECT_EQ(tp::Npat, 1);
  EXPECT_FLOAT_EQ(tp::X(3, 1), 11.0f);

  write_lines(dir / "fit.zlf", {"Profile fit", "  Data file :  other.dat", "  Format number: 7"});
  tp::zlf_plot = true;
  tp::file_name = (dir / "fit.zlf").string();
  command(612);
  EXPECT_EQ(tp::fit_file_name, "other.dat");
  EXPECT_EQ(tp::fit_file_format, 7);
  EXPECT_EQ(tp::data_file(1).name, "other.dat");
  tp::zlf_plot = false;
}

// ITO and McMaille need 20 peaks (found or selected); McMaille 2theta; no
// peaks at all is refused by every indexer.
TEST_F(FitCommands, IndexerInputsNeedEnoughPeaks) {
  struct row {
    int id, npeak, selected, space;
    const char* message;  // "" : accepted
  } rows[] = {
      {4091, 0, 0, 1, "!No selected peaks !"},
      {4093, 0, 0, 1, "!No selected peaks !"},
      {4093, 19, 0, 1, "!20 selected peaks are necessary to run ITO!"},
      {4093, 20, 0, 1, ""},
      {4093, 3, 20, 1, ""},
      {4094, 19, 0, 1, "!20 selected peaks are necessary to run McMaille!"},
      {4094, 20, 0, 1, ""},
      {4094, 20, 0, 2, "! Data have to be displayed in 2theta!"},
      {4092, 1, 0, 2, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.id) + " " + std::to_string(r.npeak) + " " + std::to_string(r.space));
    tp::npeak = r.npeak;
    tp::selected_points_number = r.selected;
    tp::X_space = r.space;
    platform::script::clear_log();
    if (*r.message) platform::script::add_answers({"ok"});
    EXPECT_EQ(tarquil::commands::indexer_input_ready(r.id), *r.message == 0);
    EXPECT_EQ(platform::script::answers_left(), 0u);
    if (*r.message) {
      EXPECT_TRUE(logged(r.message));
    }
  }
  tp::npeak = tp::selected_points_number = 0;
}

// Through the hook, an accepted indexer input opens that indexer's dialog;
// a refused one opens none.
TEST_F(FitCommands, IndexerInputsOpenTheirDialogs) {
  const struct {
    int id, npeak;
    const char* dialog;
  } rows[] = {
      {4091, 5, "Input parameters for VANTREL"},
      {4092, 5, "Input parameters for MORLIN"},
      {4093, 20, "Input parameters for ITO"},
      {4094, 20, "Input parameters for McMaille"},
  };
  tp::X_space = 1;
  for (const auto& r : rows) {
    tp::npeak = r.npeak;
    platform::script::clear_log();
    command(r.id, {"cancel"});
    EXPECT_TRUE(logged(r.dialog)) << r.id;
    if (r.id < 4093) continue;
    tp::npeak = 19;  // ITO and McMaille refuse: their message, no dialog
    platform::script::clear_log();
    command(r.id, {"ok"});
    EXPECT_FALSE(logged(r.dialog)) << r.id;
  }
  tp::npeak = 0;
}

// 4091 copies background.xy of the data folder to the data file's name with
// "_background.xy"; a name without "." copies nothing.
TEST_F(FitCommands, IndexerInputCopiesTheBackgroundPoints) {
  namespace fs = std::filesystem;
  EXPECT_EQ(tarquil::commands::background_copy_name("sample.dat"), "sample_background.xy");
  EXPECT_EQ(tarquil::commands::background_copy_name("a.b.dat  "), "a.b_background.xy");
  EXPECT_EQ(tarquil::commands::background_copy_name("sample"), "");
  // The extension is looked for in the file's own name, not in its folder's.
  const struct {
    const char *data, *copy;
  } names[] = {
      {"/d/run.2026/sample.dat", "/d/run.2026/sample_background.xy"},
      {"/d/run.2026/scan.1.dat", "/d/run.2026/scan.1_background.xy"},
      {"/d/run.2026/sample", ""},
      {"C:\\data.old\\sample", ""},
      {"C:\\data.old\\my r\xc3\xa9sultat.xy", "C:\\data.old\\my r\xc3\xa9sultat_background.xy"},
  };
  for (const auto& n : names) EXPECT_EQ(tarquil::commands::background_copy_name(n.data), n.copy) << n.data;
  tp::data_directory = dir.string() + "/";
  write_lines(dir / "background.xy", {"  10.0  5.0", "  20.0  6.0"});
  tp::npeak = 5;
  EXPECT_TRUE(tarquil::commands::indexer_input_ready(4091));
  EXPECT_EQ(read_lines(dir / "sample_background.xy"), read_lines(dir / "background.xy"));
  fs::remove(dir / "sample_background.xy");
  tp::data_file(1).name = "sample";
  EXPECT_TRUE(tarquil::commands::indexer_input_ready(4092));
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename().string().find("_background"), std::string::npos);
  // In a folder with a full stop in its name: a name with two dots gets its
  // copy beside it, a name without an extension none (not one named after
  // the folder, run_background.xy).
  fs::create_directories(dir / "run.2026");
  write_lines(dir / "run.2026" / "background.xy", {"  10.0  5.0"});
  tp::data_directory = (dir / "run.2026").string() + "/";
  tp::data_file(1).name = (dir / "run.2026" / "scan.1.dat").string();
  EXPECT_TRUE(tarquil::commands::indexer_input_ready(4091));
  EXPECT_EQ(read_lines(dir / "run.2026" / "scan.1_background.xy"), read_lines(dir / "run.2026" / "background.xy"));
  fs::remove(dir / "run.2026" / "scan.1_background.xy");
  tp::data_file(1).name = (dir / "run.2026" / "sample").string();
  EXPECT_TRUE(tarquil::commands::indexer_input_ready(4091));
  for (const auto& e : fs::directory_iterator(dir / "run.2026"))
    EXPECT_EQ(e.path().filename().string().find("_background"), std::string::npos) << e.path();
  tp::npeak = 0;
}

// 412: the extra pattern of points goes and the counts and modes are
// cleared; with one pattern only the counts and modes.
TEST_F(FitCommands, CancelDisplayOfPointsDropsTheExtraPattern) {
  pattern(2, {20, 21}, {5, 5});
  tp::num_file_on_screen = 2;
  tp::peak_search = true;
  tp::BG_num = 2;
  tp::create_Background = true;
  command(412);
  EXPECT_EQ(tp::Npat, 1);
  EXPECT_EQ(tp::num_file_on_screen, 1);
  EXPECT_FALSE(tp::peak_search);
  EXPECT_EQ(tp::BG_num, 0);
  EXPECT_FALSE(tp::create_Background);
  tp::selected_points_number = 4;
  tp::select_points = true;
  command(412);
  EXPECT_EQ(tp::Npat, 1);
  EXPECT_EQ(tp::selected_points_number, 0);
  EXPECT_FALSE(tp::select_points);
  // Saving without points says so.
  platform::script::clear_log();
  command(406, {"ok"});
  EXPECT_TRUE(logged("!No selected background points !"));
  command(408, {"ok"});
  EXPECT_TRUE(logged("!No selected points !"));
  command(4095, {"ok"});
}

}  // namespace
