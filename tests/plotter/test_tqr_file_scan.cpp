// The older plotter's single-crystal scan files (format 57) and their
// browsing: the store sized for the scans, the legends, the scan kinds and
// the monitor normalisation; previous and next in store and series mode, the
// reflexion list and the slide show with its stop button.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_scan.h"
#include "plotter/tqr_ini.h"
#include "test_pattern_files.h"

namespace tp = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;
namespace fs = std::filesystem;

namespace {

const fs::path three_scans = fs::path(TEST_DATA_DIR) / "plotter" / "three_scans.sc";

class ScanFiles : public pattern_file_test {
 protected:
  void SetUp() override {
    pattern_file_test::SetUp();
    tf::command_line_mode = true;
  }
  void TearDown() override {
    pattern_file_test::TearDown();
    tf::another_scan = tf::sc_scan_mode = tf::user_axis_titles = tf::scan_axis_not_2theta = false;
    tf::slide_step = 0;
    tf::slide_done = tf::stop_request = false;
    platform::os::set_test_clock(std::nullopt);
  }
  // One block of a scan file: the FILE line, the count, the kind line, the
  // centre line, then the data lines.
  static std::vector<std::string> block(const std::string& title, int n, const std::string& kind_line,
                                        const std::string& centre, const std::vector<std::string>& data) {
    std::vector<std::string> l = {title, "head", "  " + std::to_string(n), "--", kind_line, "--", "--", centre};
    l.insert(l.end(), data.begin(), data.end());
    return l;
  }
  // A file of count omega scans of two points; scan k has counts 10 k.
  fs::path omega_scans(const std::string& name, int count, int first = 1) {
    std::vector<std::string> l = {"! omega scans"};
    for (int k = first; k < first + count; ++k) {
      const std::string c = std::to_string(10 * k);
      const auto b = block("FILE " + std::to_string(k), 2, "type: 2", "0 0 0 0 " + std::to_string(k) + " 0 0",
                           {"1 100 0 0 " + c, "2 110 0 0 " + c});
      l.insert(l.end(), b.begin(), b.end());
    }
    const fs::path p = dir / name;
    write_lines(p, l);
    return p;
  }
};

TEST_F(ScanFiles, ThreeScansOfTheThreeKinds) {
  dims(5, 200);
  tf::command_line_mode = true;
  ASSERT_TRUE(load(three_scans, 57));
  // Twice the scans and twice the largest declared count.
  EXPECT_EQ(tp::Max_Patterns, 6);
  EXPECT_EQ(tp::MaxPoints, 300);
  EXPECT_TRUE(tf::another_scan);
  EXPECT_TRUE(tf::sc_scan_mode);
  EXPECT_TRUE(tp::sigma_arrays);
  EXPECT_EQ(tf::pattern_index, 3);
  EXPECT_EQ(tf::active_pattern, 1);
  EXPECT_EQ(tp::data_file(1).comment, "#1 (   2   0  -1)");
  EXPECT_EQ(tp::data_file(3).comment, "#3 (   0   0   3)");
  EXPECT_EQ(tp::data_file(2).title.substr(0, 14), "FILE scan2.dat");
  EXPECT_EQ(tp::data_file(3).name, three_scans.string());
  EXPECT_EQ(tf::y_axis_title, "Neutrons count (a.u.)");

  // Scan 1, a Q scan along l, normalised to the mean monitor 2000.
  ASSERT_EQ(tp::nombre_de_points(1), 2);
  EXPECT_FLOAT_EQ(tp::X(1, 1), -1.05f);
  EXPECT_FLOAT_EQ(tp::X(2, 1), -1.0f);  // written without a decimal point
  EXPECT_NEAR(tp::Y(1, 1), 200.0f, 1e-3);
  EXPECT_NEAR(tp::Y(2, 1), 66.6667f, 1e-3);
  EXPECT_NEAR(tp::sigY(1, 1), 20.0f, 1e-4);
  EXPECT_NEAR(tp::sigY(2, 1), 6.66667f, 1e-4);
  // Scan 2, kind 1: X from the first integer; zero counts give sigma 1.
  ASSERT_EQ(tp::nombre_de_points(2), 4);
  EXPECT_FLOAT_EQ(tp::X(3, 2), 10.2f);
  EXPECT_FLOAT_EQ(tp::Y(3, 2), 40.0f);
  EXPECT_FLOAT_EQ(tp::sigY(2, 2), 1.0f);
  // Scan 3 ends after 3 of its 150 points: they are kept, with a warning.
  ASSERT_EQ(tp::nombre_de_points(3), 3);
  EXPECT_FLOAT_EQ(tp::X(2, 3), 15.2f);
  EXPECT_FLOAT_EQ(tp::sigY(3, 3), 6.0f);
  EXPECT_NE(boxes().back().find("3 points read of 150"), std::string::npos);

  // Scan 1 is shown, alone, with its range and title; the last scan read
  // decided the axis (an omega scan).
  EXPECT_EQ(tf::plot_title.substr(0, 14), "FILE scan1.dat");
  EXPECT_TRUE(tp::trace_pattern(1));
  EXPECT_FALSE(tp::trace_pattern(2));
  EXPECT_FALSE(tp::trace_pattern(3));
  EXPECT_EQ(tp::nb_pattern_to_plot, 1);
  EXPECT_FLOAT_EQ(tp::THmin, -1.05f);
  EXPECT_NEAR(tf::THstep, 0.05f, 1e-6);
  EXPECT_EQ(tf::saved_npts, 2);
  EXPECT_NEAR(tp::tmp_Y(1), 200.0f, 1e-3);
  EXPECT_EQ(tf::x_axis_title, " Omega (deg.)");
  EXPECT_EQ(tf::plot_kind, 6);
}

TEST_F(ScanFiles, QDirectionTitlesAndLegends) {
  struct q_case {
    const char* line;
    const char* title;
    float x;
  };
  for (const q_case& c : {q_case{"  1.100  1.000  1.000   100   1000", " Qh (r.l.u.)", 1.1f},
                          q_case{"  1.000  1.050  1.000   100   1000", " Qk (r.l.u.)", 1.05f},
                          q_case{"  1.000  1.000  0.980   100   1000", " Ql (r.l.u.)", 0.98f}}) {
    dims(5, 200);
    tf::command_line_mode = true;
    const fs::path p = dir / "one.sc";
    write_lines(p, block("FILE one", 1, "kind:0", "0 0 0 0 1 1 1", {c.line}));
    ASSERT_TRUE(load(p, 57)) << c.title;
    EXPECT_FALSE(tf::another_scan);  // one scan: the frame's slot, the store kept
    EXPECT_EQ(tp::Max_Patterns, 5);
    EXPECT_EQ(tf::x_axis_title, c.title);
    EXPECT_FLOAT_EQ(tp::X(1, 1), c.x);
    EXPECT_FLOAT_EQ(tp::Y(1, 1), 100.0f);
    EXPECT_EQ(tf::plot_kind, 7);
    EXPECT_FALSE(tp::x_is_2theta);
  }
  const float q12[3] = {2.0f, 0.01f, -1.0f}, q7[3] = {0.49f, -0.5f, 3.0f};
  EXPECT_EQ(tf::scan_legend(12, q12), "#12 (   2   0  -1)");
  EXPECT_EQ(tf::scan_legend(7, q7), "#7 (   0  -1   3)");
  EXPECT_EQ(tf::scan_legend(100000, q7), "");
  // A centre that is not a number, or beyond the field, shows asterisks.
  const float odd[3] = {std::nanf(""), 3.0e9f, -2.4f};
  EXPECT_EQ(tf::scan_legend(2, odd), "#2 (********  -2)");
}

TEST_F(ScanFiles, RefusedScanFiles) {
  struct refusal {
    const char* what;
    std::vector<std::string> lines;
    const char* text;
    int line;  // the line the refusal names (0: none, the fault is in no one line)
  };
  std::vector<refusal> cases = {
      {"no direction", block("FILE a", 1, "kind: 0", "0 0 0 0 1 1 1", {"  1.000  1.005  1.000   100   1000"}),
       "! Problem with Q scan", 9},
      {"no monitor", block("FILE a", 1, "kind: 0", "0 0 0 0 1 1 1", {"  1.200  1.000  1.000   100      0"}),
       "! Problem with monitor value !", 9},
      {"bad data line", block("FILE a", 1, "kind: 1", "0 0 0 0 1 1 1", {"1 2 x 4 5"}), "! Problem !", 9},
      {"unknown kind", block("FILE a", 1, "kind: 3", "0 0 0 0 1 1 1", {"1 2 3 4 5"}), "scan kind 3", 5},
      {"no colon", block("FILE a", 1, "kind 1", "0 0 0 0 1 1 1", {"1 2 3 4 5"}), "=> Erroneous format !", 5},
      {"no count", block("FILE a", 0, "kind: 1", "0 0 0 0 1 1 1", {"1 2 3 4 5"}), "", 3},
      {"no FILE line", {"! comment", "1 2 3 4 5"}, "no line beginning with", 0},
  };
  // The third of three scans breaks after the store was sized for them.
  std::vector<std::string> three;
  for (int k = 1; k <= 3; ++k) {
    const auto b = block("FILE " + std::to_string(k), 1, k == 3 ? "kind 1" : "kind: 1", "0 0 0 0 1 1 1", {"1 2 3 4 5"});
    three.insert(three.end(), b.begin(), b.end());
  }
  cases.push_back({"third of three", three, "=> Erroneous format !", 23});
  for (const refusal& r : cases) {
    dims(5, 200);
    tf::command_line_mode = true;
    std::vector<std::string> l = r.lines;
    if (std::string(r.what) == "no count") l[2] = "  many";
    const fs::path p = dir / "bad.sc";
    write_lines(p, l);
    EXPECT_FALSE(load(p, 57)) << r.what;
    ASSERT_FALSE(boxes().empty()) << r.what;
    if (*r.text) {
      EXPECT_NE(boxes().back().find(r.text), std::string::npos) << r.what << ": " << boxes().back();
    }
    EXPECT_EQ(line_named(), r.line) << r.what << ": " << boxes().back();
    EXPECT_EQ(tf::pattern_index, 0) << r.what;
    EXPECT_EQ(tf::nb_patterns, 0) << r.what;
    EXPECT_FALSE(tf::another_scan) << r.what;
    EXPECT_FALSE(tf::sc_scan_mode) << r.what;
  }
}

TEST_F(ScanFiles, TwoScansKeepTheSlotsAProfileNeeds) {
  dims(5, 10);
  tf::command_line_mode = true;
  ASSERT_TRUE(load(omega_scans("two.sc", 2), 57));
  EXPECT_EQ(tp::Max_Patterns, 5);  // not the 4 of twice the scans
  EXPECT_EQ(tp::MaxPoints, 10);    // nor fewer points than the settings gave
  EXPECT_EQ(tf::pattern_index, 2);
  EXPECT_FLOAT_EQ(tp::Y(1, 2), 20.0f);
}

// Reset after a file of several scans: the next file is read into the
// first slot again, with its own legend and axis titles.
TEST_F(ScanFiles, ResetEndsTheScanFile) {
  ::setenv("TARQUIL", dir.c_str(), 1);
  ASSERT_TRUE(load(three_scans, 57));
  ASSERT_TRUE(tf::another_scan);
  tp::reinitialisation();
  EXPECT_FALSE(tf::another_scan);
  EXPECT_FALSE(tf::sc_scan_mode);
  EXPECT_FALSE(tf::user_axis_titles);
  EXPECT_FALSE(tf::scan_axis_not_2theta);
  tf::command_line_mode = true;
  tf::pattern_index = tp::Npat;
  const fs::path p = dir / "d55.dat";
  write_lines(p, {"FILE", "1", "2", "3", "4", "5", "6", "1234 0 0 0 100", "1244 0 0 0 0"});
  const bool ok = load(p, 55);
  ::unsetenv("TARQUIL");
  ASSERT_TRUE(ok);
  EXPECT_EQ(tf::pattern_index, 1);
  EXPECT_EQ(tf::nb_patterns, 1);
  EXPECT_EQ(tf::active_pattern, 1);
  EXPECT_EQ(tp::data_file(1).comment, "d55.dat");
  EXPECT_FLOAT_EQ(tp::X(1, 1), 12.34f);
}

// ---- Browsing ----

TEST_F(ScanFiles, StoreModeClampsAtBothEnds) {
  ASSERT_TRUE(load(omega_scans("five.sc", 5), 57));
  bool done = false;
  for (const auto& [step, expected] : std::vector<std::pair<int, int>>{{1, 2}, {10, 5}, {1, 5}, {-2, 3}, {-9, 1}, {-1, 1}}) {
    tf::plot_another_hkl(step, done);
    EXPECT_EQ(tf::active_pattern, expected) << step;
    EXPECT_FALSE(done);
    EXPECT_TRUE(tp::trace_pattern(expected));
    EXPECT_EQ(tp::nb_pattern_to_plot, 1);
    EXPECT_EQ(tf::saved_npts, 2);
    EXPECT_FLOAT_EQ(tp::tmp_Y(1), 10.0f * expected);
    EXPECT_EQ(tf::plot_title, "FILE " + std::to_string(expected));
  }
  int shown = 0;
  for (int k = 1; k <= 5; ++k) shown += tp::trace_pattern(k) ? 1 : 0;
  EXPECT_EQ(shown, 1);
}

TEST_F(ScanFiles, SeriesModeReadsTheNumberedNeighbour) {
  for (int k : {9, 10, 99}) {
    char ext[8];
    std::snprintf(ext, sizeof ext, "%03d", k);
    omega_scans(std::string("run.") + ext, 1, k);
  }
  ASSERT_TRUE(load(dir / "run.009", 57));
  EXPECT_FALSE(tf::another_scan);
  bool done = true;
  tf::plot_another_hkl(+1, done);
  EXPECT_FALSE(done);
  EXPECT_EQ(tf::data_file_name, (dir / "run.010").string());
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 100.0f);
  EXPECT_EQ(tf::nb_patterns, 1);
  EXPECT_EQ(tf::pattern_index, 1);
  tf::plot_another_hkl(-1, done);
  EXPECT_FALSE(done);
  EXPECT_EQ(tf::data_file_name, (dir / "run.009").string());
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 90.0f);
  EXPECT_EQ(tf::nb_patterns, 1);

  // 099 has no 100 beside it; 000 - 1 has no three-digit form; an
  // extension that is no number, or a number of more than three digits, has
  // no neighbour: the scan stays.
  omega_scans("run.999", 1, 999);
  for (const std::string& start : {std::string("run.099"), std::string("run.000"), std::string("run.abc"),
                                   std::string("run.1000"), std::string("run.2147483647")}) {
    tf::data_file_name = (dir / start).string();
    tp::Y(1, 1) = -7.0f;
    done = false;
    tf::plot_another_hkl(start == "run.099" || start == "run.2147483647" ? +1 : -1, done);
    EXPECT_TRUE(done) << start;
    EXPECT_EQ(tf::data_file_name, (dir / start).string());
    EXPECT_FLOAT_EQ(tp::Y(1, 1), -7.0f);
  }
}

TEST_F(ScanFiles, TheListPicksAScanByItsLegend) {
  ASSERT_TRUE(load(omega_scans("many.sc", 14), 57));
  EXPECT_EQ(tp::data_file(12).comment, "#12 (  12   0   0)");
  fresh_script({"answer * 2 #12 (  12   0   0)", "ok"});
  tf::select_hkl_reflexion();
  EXPECT_TRUE(tf::dialog_ok);
  EXPECT_EQ(tf::active_pattern, 12);
  EXPECT_TRUE(tp::trace_pattern(12));
  bool listed = false;
  for (const std::string& l : platform::script::log()) listed |= l.find("Select reflexion to plot:") != std::string::npos;
  EXPECT_TRUE(listed);
  // Cancel keeps the scan shown.
  fresh_script({"cancel"});
  tf::select_hkl_reflexion();
  EXPECT_FALSE(tf::dialog_ok);
  EXPECT_EQ(tf::active_pattern, 12);
}

// The slide show waits with the kit's clock held still: each scripted timer
// event moves it on by a second, so the show steps once per timer event.
class SlideShow : public ScanFiles {
 protected:
  void SetUp() override {
    ScanFiles::SetUp();
    platform::os::set_test_clock(std::nullopt, ticks);
    realwin::set_timer(100, [this] { platform::os::set_test_clock(std::nullopt, ticks += 101); });
  }
  void TearDown() override {
    realwin::set_timer(0, {});
    ScanFiles::TearDown();
  }
  // Only these answers and events, so that the show's use of them is seen.
  static void only(const std::vector<std::string>& script) {
    platform::script::uninstall();
    platform::script::install(script);
  }
  static bool logged(const std::string& text) {
    for (const std::string& l : platform::script::log())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::int64_t ticks = 1000;
};

TEST_F(SlideShow, SeriesStepsOnTimerEventsUntilTheLastFile) {
  // Scans of four files that end early: each read shows one warning.
  for (int k = 1; k <= 4; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "run.%03d", k);
    write_lines(dir / name, block("FILE " + std::to_string(k), 3, "type: 2", "0 0 0 0 1 0 0",
                                  {"1 100 0 0 " + std::to_string(k), "2 110 0 0 1"}));
  }
  ASSERT_TRUE(load(dir / "run.001", 57));
  only({"ok", "timer", "ok", "timer", "ok", "timer"});
  tf::hklrama("forward");
  EXPECT_TRUE(tf::slide_done);
  EXPECT_FALSE(tf::stop_request);
  EXPECT_EQ(tf::data_file_name, (dir / "run.004").string());
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 4.0f);
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_TRUE(logged("Stop HKLrama"));
  EXPECT_EQ(tf::slide_window, 0);

  // Back from 004: the stop button ends the show after two steps.
  only({"ok", "timer", "ok", "button 1", "timer"});
  tf::hklrama("rewind");
  EXPECT_TRUE(tf::stop_request);
  EXPECT_EQ(tf::data_file_name, (dir / "run.002").string());
  EXPECT_EQ(tf::slide_window, 0);
  EXPECT_EQ(platform::script::answers_left(), 0u);
}

TEST_F(SlideShow, StoreModeRunsUntilTheButtonAndStopChangesNothing) {
  ASSERT_TRUE(load(omega_scans("five.sc", 5), 57));
  only({"timer", "button 1", "timer"});
  tf::hklrama("forward");
  EXPECT_TRUE(tf::stop_request);
  EXPECT_EQ(tf::active_pattern, 2);
  EXPECT_EQ(tf::slide_step, 1);
  EXPECT_EQ(tf::slide_window, 0);
  EXPECT_TRUE(logged("press \"HKLrama\" 1"));

  platform::script::clear_log();
  tf::hklrama("stop");
  EXPECT_EQ(tf::slide_step, 0);
  EXPECT_EQ(tf::active_pattern, 2);
  EXPECT_FALSE(logged("Stop HKLrama"));

  // The stop command, given while the show waits, ends it.
  realwin::set_timer(100, [this] {
    platform::os::set_test_clock(std::nullopt, ticks += 101);
    tf::hklrama("stop");
  });
  only({"timer"});
  tf::hklrama("forward");
  EXPECT_TRUE(tf::stop_request);
  EXPECT_EQ(tf::slide_step, 0);
  EXPECT_EQ(tf::active_pattern, 3);
  EXPECT_EQ(tf::slide_window, 0);
}

}  // namespace
