// The older plotter's microstructure files: the engine's microstructure file
// (from the engine's own job, run by the first test that needs it), the intrinsic-profile
// file, the Williamson-Hall and size-strain plot files, the conversions
// between the two plots and the saving of a set as a plot file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_micro.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_main_window.h"
#include "platform/os/os.h"
#include "platform/script/script.h"
#include "test_pattern_files.h"

namespace tp = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;
namespace fs = std::filesystem;

namespace {

// The engine's microstructure job (tests/data/engine/micro_job at the true
// values), run once in a scratch folder of this process; its microstructure
// file micro1.mic.
const fs::path& engine_mic() {
  static const fs::path mic = [] {
    const fs::path src = fs::path(TEST_DATA_DIR) / "engine" / "micro_job";
    const fs::path out = test_temp_path("micro_job");
    fs::create_directories(out);
    fs::copy_file(src / "micro.dat", out / "micro.dat");
    fs::copy_file(src / "micro.irf", out / "micro.irf");
    fs::copy_file(src / "micro_true.pcr", out / "micro.pcr");
    const auto run = platform::os::spawn_empty_input(TESSICON_PROGRAM, {"micro", "micro"}, out.string(), true);
    EXPECT_TRUE(run.started) << run.error;
    EXPECT_EQ(run.exit_status, 0) << "the engine's microstructure job";
    return out / "micro1.mic";
  }();
  return mic;
}

class MicroPlotFiles : public pattern_file_test {
 protected:
  void SetUp() override {
    pattern_file_test::SetUp();
    tf::command_line_mode = true;
    tp::init_param();  // the plot titles
    tp::whp_plot = true;
    tp::ass_plot = false;
  }
  void TearDown() override {
    tp::whp_plot = tp::ass_plot = false;
    tf::mic_hkl_labels = false;
    tf::mic_labels_pattern = 0;
    pattern_file_test::TearDown();
  }
  bool read(const fs::path& p, int format) {
    tf::data_file_name = p.string();
    tf::numero_format = format;
    tf::lecture_mic_file();
    return tp::io_ok;
  }
  fs::path file(const std::string& name, const std::vector<std::string>& lines) {
    write_lines(dir / name, lines);
    return dir / name;
  }
  static std::string label(int i) { return crystlib::rtrim(tp::hkl(i)); }
  // Pattern 1 saved through the save dialog as saved; the file's lines.
  static std::vector<std::string> save_set(const fs::path& saved) {
    fresh_script({"file " + saved.string()});
    tf::active_pattern = 1;
    tf::save_as_mic_file();
    return read_lines(saved);
  }
  // A reflexion line of the engine's microstructure file.
  static std::string mic_line(float s, float beta, int h, int k, int l) {
    char b[200];
    std::snprintf(b, sizeof b,
                  "%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.2f%10.4f%6d%6d%6d  %8.4f%8.4f%8.4f%10.2f%10.2f%10.4f",
                  s, 0.1, 0.1, 0.1, 0.1, 0.5, 0.5, beta, 0.9, 500.0, 1.5, h, k, l, 30.0, 0.2, 0.5, 10.0, 11.0, 1.0);
    return b;
  }
};

TEST_F(MicroPlotFiles, ThePlotsConvertIntoEachOther) {
  float x = 0.5f, y = 2.0f;
  ASSERT_TRUE(tf::whp_to_ass(x, y));
  EXPECT_FLOAT_EQ(x, 8.0f);
  EXPECT_FLOAT_EQ(y, 16.0f);
  ASSERT_TRUE(tf::ass_to_whp(x, y));
  EXPECT_FLOAT_EQ(x, 0.5f);
  EXPECT_FLOAT_EQ(y, 2.0f);

  // The loaded set with the axis titles; a zero abscissa stays and is counted.
  ASSERT_TRUE(read(file("set.whp", {"! data file: x", "  0.5  2.0", "  0.0  3.0", "  0.25  1.0"}), 202));
  EXPECT_EQ(tf::x_axis_title, "d* (A-1)");
  tf::change_from_whp_to_ass();
  EXPECT_FLOAT_EQ(tp::X(1, 1), 8.0f);
  EXPECT_FLOAT_EQ(tp::Y(2, 1), 3.0f);
  EXPECT_FLOAT_EQ(tp::X(3, 1), 16.0f);
  EXPECT_FLOAT_EQ(tp::Y(3, 1), 16.0f);
  EXPECT_EQ(tf::x_axis_title, "beta* / d*2 (A)");
  EXPECT_EQ(tf::y_axis_title, "(beta* / d*)2");
  EXPECT_NE(boxes().back().find("1 point(s) with a zero abscissa"), std::string::npos);
  tf::change_from_ass_to_whp();
  EXPECT_FLOAT_EQ(tp::X(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(tp::Y(3, 1), 1.0f);
  EXPECT_EQ(tf::y_axis_title, "Beta* x1000 (A-1)");
}

// The X space menu's 507 and 509 turn the shown plot and set its kind, the
// calculated curve going; 510 asks for the file to save the set in.
TEST_F(MicroPlotFiles, TheMenuTurnsAndSavesThePlot) {
  ASSERT_TRUE(read(file("set.whp", {"! data file: x", "  0.5  2.0", "  0.25  1.0"}), 202));
  tp::sup = 1;
  EXPECT_EQ(tarquil::main_window::rw_control(509, tp::main_window), 1);
  EXPECT_FLOAT_EQ(tp::X(1, 1), 8.0f);
  EXPECT_TRUE(tp::mic_plot);
  EXPECT_TRUE(tp::ASS_plot);
  EXPECT_FALSE(tp::WHP_plot);
  EXPECT_EQ(tp::sup, 0);
  EXPECT_EQ(tarquil::main_window::rw_control(507, tp::main_window), 1);
  EXPECT_FLOAT_EQ(tp::X(1, 1), 0.5f);
  EXPECT_TRUE(tp::WHP_plot);
  EXPECT_FALSE(tp::ASS_plot);
  fresh_script({"cancel"});
  EXPECT_EQ(tarquil::main_window::rw_control(508, tp::main_window), 1);
  EXPECT_EQ(platform::script::answers_left(), 64u);
  bool asked = false;
  for (const std::string& l : platform::script::log())
    asked = asked || (l.rfind("file_save", 0) == 0 &&
                      l.find("Save data as a file for a Williamson Hall plot") != std::string::npos);
  EXPECT_TRUE(asked);
}

// The engine's file against an independent reading of its columns: s = 1/d
// is the first, beta the eighth, h k l the twelfth to the fourteenth.
TEST_F(MicroPlotFiles, TheEnginesMicrostructureFile) {
  ASSERT_TRUE(fs::exists(engine_mic())) << engine_mic();
  struct point {
    float s, beta;
    int h, k, l;
  };
  std::vector<point> expected;
  {
    bool data = false;
    for (const std::string& l : read_lines(engine_mic())) {
      const std::string t = crystlib::rtrim(l);
      if (t.find("<- Resolution limited") != std::string::npos) continue;
      if (!data && (t.empty() || t.find_first_not_of(' ') == std::string::npos || t[t.find_first_not_of(' ')] == '!'))
        continue;
      data = true;
      std::istringstream in(t);
      std::vector<std::string> w;
      for (std::string s; in >> s;) w.push_back(s);
      if (w.size() < 20) break;
      expected.push_back({std::stof(w[0]), std::stof(w[7]), std::stoi(w[11]), std::stoi(w[12]), std::stoi(w[13])});
    }
  }
  ASSERT_GE(expected.size(), 5u);
  ASSERT_TRUE(read(engine_mic(), 201));
  ASSERT_EQ(tp::nombre_de_points(1), static_cast<int>(expected.size()));
  EXPECT_TRUE(tf::mic_hkl_labels);
  EXPECT_EQ(tf::mic_labels_pattern, 1);
  EXPECT_EQ(tp::data_file(1).comment, "micro1.mic");
  EXPECT_EQ(tf::x_axis_title, "d* (A-1)");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    EXPECT_FLOAT_EQ(tp::X(n, 1), expected[i].s) << n;
    EXPECT_FLOAT_EQ(tp::Y(n, 1), expected[i].beta) << n;
    EXPECT_EQ(tf::hkl_h(n), expected[i].h);
    EXPECT_EQ(tf::hkl_l(n), expected[i].l);
    char b[32];
    std::snprintf(b, sizeof b, "(%3d%3d%3d)", expected[i].h, expected[i].k, expected[i].l);
    EXPECT_EQ(label(n), b);
  }

  // Read for the size-strain plot, the points come converted.
  dims(15, 6000);
  tf::command_line_mode = true;
  tp::init_param();
  tp::ass_plot = true;
  ASSERT_TRUE(read(engine_mic(), 201));
  const point& p = expected.front();
  EXPECT_FLOAT_EQ(tp::X(1, 1), p.beta / (p.s * p.s));
  EXPECT_FLOAT_EQ(tp::Y(1, 1), (p.beta / p.s) * (p.beta / p.s));
  EXPECT_EQ(tf::x_axis_title, "beta* / d*2 (A)");
}

TEST_F(MicroPlotFiles, EngineLayoutEdges) {
  // A resolution-limited reflexion has a line of its own and no breadth; a
  // blank line ends the list; more lines than MaxPoints are dropped.
  const std::vector<std::string> lines = {"! head",
                                          mic_line(0.2f, 1.5f, 1, 0, 2),
                                          "  0.2500  0.1000  0.1200  0.0100  0.0200 -0.0044  0.0100     1     0     4     0 <- Resolution limited",
                                          mic_line(0.3f, 2.5f, -1, 0, 2),
                                          "",
                                          "  Average apparent size   and standard deviation (anisotropy):    500.00 (    0.00)"};
  ASSERT_TRUE(read(file("run.mic", lines), 201));
  ASSERT_EQ(tp::nombre_de_points(1), 2);
  EXPECT_FLOAT_EQ(tp::X(2, 1), 0.3f);
  EXPECT_FLOAT_EQ(tp::Y(2, 1), 2.5f);
  EXPECT_EQ(label(2), "( -1  0  2)");

  dims(15, 1);
  tf::command_line_mode = true;
  ASSERT_TRUE(read(file("run.mic", lines), 201));
  EXPECT_EQ(tp::nombre_de_points(1), 1);
  EXPECT_NE(boxes().back().find("Increase MaxPoints"), std::string::npos);

  dims(15, 100);
  tf::command_line_mode = true;
  EXPECT_FALSE(read(file("bad.mic", {mic_line(0.2f, 1.5f, 1, 0, 2), "    0.3x00    0.1000"}), 201));
  EXPECT_NE(boxes().back().find("!! Erroneous FPMIC format !!"), std::string::npos);
  EXPECT_EQ(tf::nb_patterns, 0);
  EXPECT_EQ(tf::pattern_index, 0);
}

TEST_F(MicroPlotFiles, ASavedLabelledSetReadsBack) {
  ASSERT_TRUE(read(file("three.mic", {"! engine", mic_line(0.2f, 1.5f, 1, 1, 0), mic_line(0.35f, 2.25f, 2, -1, 3),
                                      mic_line(0.4125f, 3.125f, -4, 0, -12)}),
                   201));
  ASSERT_EQ(tp::nombre_de_points(1), 3);
  const fs::path saved = dir / "three.whp";
  const std::vector<std::string> text = save_set(saved);
  ASSERT_EQ(text.size(), 6u);
  EXPECT_EQ(text[0], "! data file: three.mic");
  EXPECT_EQ(text[1], "! beta_star (A-1) = f[d_star(A-1)]");
  EXPECT_EQ(text[2], "!" + std::string(64, '-'));
  EXPECT_EQ(text[4], "       0.35000       2.25000       2  -1   3");

  std::vector<float> x, y;
  std::vector<std::string> labels;
  for (int i = 1; i <= 3; ++i) {
    x.push_back(tp::X(i, 1));
    y.push_back(tp::Y(i, 1));
    labels.push_back(label(i));
  }
  dims(15, 6000);
  tf::command_line_mode = true;
  tp::init_param();
  ASSERT_TRUE(read(saved, 202));
  ASSERT_EQ(tp::nombre_de_points(1), 3);
  EXPECT_TRUE(tf::mic_hkl_labels);
  EXPECT_EQ(tp::data_file(1).comment, "three.whp");
  EXPECT_EQ(tf::x_axis_title, "d* (A-1)");
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(tp::X(i, 1), x[static_cast<std::size_t>(i - 1)]);
    EXPECT_FLOAT_EQ(tp::Y(i, 1), y[static_cast<std::size_t>(i - 1)]);
    EXPECT_EQ(label(i), labels[static_cast<std::size_t>(i - 1)]);
  }
  EXPECT_EQ(label(3), "( -4  0 -12)");

  // A plot file of 3 fields a line is refused; one of 2 has no labels.
  EXPECT_FALSE(read(file("bad.whp", {"! x", "  0.5  2.0  7"}), 202));
  EXPECT_NE(boxes().back().find("!! Erroneous format !!"), std::string::npos);
  ASSERT_TRUE(read(file("plain.ass", {"! x", "  8.0  16.0", "  4.0  1.0"}), 203));
  EXPECT_FALSE(tf::mic_hkl_labels);
  EXPECT_EQ(tf::x_axis_title, "beta* / d*2 (A)");
  EXPECT_EQ(tf::nb_patterns, 2);
}

// Points beyond the 5 decimals of the layout (large, or too small for
// them) and indices beyond its 3 columns are written so that they read back.
TEST_F(MicroPlotFiles, ASavedSetOfWideValuesReadsBack) {
  ASSERT_TRUE(read(file("wide.whp", {"! x", "  2500000.0  0.00004  1000 -100 5", "  0.5  2.0  1 1 0",
                                     "  -123456.75  0  -99 999 0"}),
                   202));
  EXPECT_EQ(label(1), "( 1000 -100  5)");
  const fs::path saved = dir / "wide_saved.whp";
  const std::vector<std::string> text = save_set(saved);
  ASSERT_EQ(text.size(), 6u);
  EXPECT_EQ(text[3], "       2500000         4e-05      1000  -100   5");
  EXPECT_EQ(text[5], "    -123456.75       0.00000     -99 999   0");
  EXPECT_EQ(text[4], "       0.50000       2.00000       1   1   0");
  std::vector<float> x, y;
  for (int i = 1; i <= 3; ++i) {
    x.push_back(tp::X(i, 1));
    y.push_back(tp::Y(i, 1));
  }
  dims(15, 6000);
  tf::command_line_mode = true;
  ASSERT_TRUE(read(saved, 202));
  ASSERT_EQ(tp::nombre_de_points(1), 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(tp::X(i, 1), x[static_cast<std::size_t>(i - 1)]) << i;
    EXPECT_FLOAT_EQ(tp::Y(i, 1), y[static_cast<std::size_t>(i - 1)]) << i;
  }
  EXPECT_EQ(tf::hkl_h(1), 1000);
  EXPECT_EQ(tf::hkl_k(1), -100);
  EXPECT_EQ(tf::hkl_k(3), 999);
  EXPECT_EQ(label(3), "(-99 999  0)");
}

// Indices that are not whole numbers within range, and files without a
// point, are refused; the slot is given back.
TEST_F(MicroPlotFiles, UnreadableIndicesAndEmptyFilesAreRefused) {
  struct refusal {
    const char* name;
    int format;
    std::vector<std::string> lines;
    const char* text;
    int line;  // the line the refusal names
  };
  const std::vector<refusal> cases = {
      {"nan.whp", 202, {"! x", "  0.5  2.0  nan 1 0"}, "", 2},
      {"huge.whp", 202, {"! x", "  0.5  2.0  1 1 0", "  0.6  2.0  1e12 1 0"}, "", 3},
      {"inf.mic", 201, {mic_line(0.2f, 1.5f, 1, 0, 2), mic_line(0.3f, 1.5f, 1, 0, 2).replace(110, 6, "   inf")},
       "!! Erroneous FPMIC format !!", 2},
      {"empty.mic", 201, {"! nothing but a head"}, "No data point", 1},
      {"zero.mic", 201, {mic_line(0.0f, 1.5f, 1, 0, 2)}, "No data point", 1},
      {"columns.whp", 202, {"! x", "! y", "  0.5  2.0  1"}, "Erroneous format", 3},
  };
  for (const refusal& r : cases) {
    dims(15, 100);
    tf::command_line_mode = true;
    EXPECT_FALSE(read(file(r.name, r.lines), r.format)) << r.name;
    EXPECT_EQ(tf::nb_patterns, 0) << r.name;
    EXPECT_EQ(tf::pattern_index, 0) << r.name;
    ASSERT_FALSE(boxes().empty()) << r.name;
    if (*r.text) {
      EXPECT_NE(boxes().back().find(r.text), std::string::npos) << r.name << ": " << boxes().back();
    }
    EXPECT_EQ(line_named(), r.line) << r.name << ": " << boxes().back();
  }
}

TEST_F(MicroPlotFiles, IntrinsicProfileFilesWithAndWithoutIndices) {
  // 19 values: position, d*, 12 widths, Beta* (the fifteenth), 4 more.
  auto values = [](float pos, float d, float beta) {
    std::string l = std::to_string(pos) + " " + std::to_string(d);
    for (int k = 0; k < 12; ++k) l += " 0.1";
    l += " " + std::to_string(beta) + " 1 2 3 4";
    return l;
  };
  ASSERT_TRUE(read(file("fit.ipc", {"! profile fit", values(30.0f, 0.25f, 1.25f) + " 1 0 4", values(40.0f, 0.33f, 2.0f) + " 1 1 3"}),
                   204));
  EXPECT_TRUE(tf::mic_hkl_labels);
  ASSERT_EQ(tp::nombre_de_points(1), 2);
  EXPECT_FLOAT_EQ(tp::X(1, 1), 0.25f);  // d*, not the position
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 1.25f);
  EXPECT_EQ(label(2), "(  1  1  3)");

  // 21 fields: no indices, 19 values a point (the list runs on).
  dims(15, 6000);
  tf::command_line_mode = true;
  ASSERT_TRUE(read(file("fit21.ipc", {values(30.0f, 0.25f, 1.25f) + " 9 9", values(40.0f, 0.5f, 3.0f)}), 204));
  EXPECT_FALSE(tf::mic_hkl_labels);
  EXPECT_EQ(tf::mic_labels_pattern, 0);
  EXPECT_FLOAT_EQ(tp::X(1, 1), 0.25f);

  dims(15, 6000);
  tf::command_line_mode = true;
  EXPECT_FALSE(read(file("bad.ipc", {values(30.0f, 0.25f, 1.25f), "30 x"}), 204));
  EXPECT_NE(boxes().back().find("!! Erroneous IPC format !!"), std::string::npos);
  EXPECT_FALSE(read(dir / "missing.ipc", 204));
  EXPECT_NE(boxes().back().find("! ERROR OPENING THE "), std::string::npos);
}

TEST_F(MicroPlotFiles, TheCommandLineShowsAPlotFileAsAWilliamsonHallPlot) {
  const fs::path p = file("cmd.ass", {"! x", "  8.0  16.0  1  1  0"});
  tp::whp_plot = false;
  tp::ass_plot = true;
  tf::ligne_commande({p.string()});
  ASSERT_TRUE(tp::io_ok);
  EXPECT_EQ(tf::numero_format, 203);
  EXPECT_TRUE(tp::whp_plot);
  EXPECT_FALSE(tp::ass_plot);
  EXPECT_TRUE(tf::mic_mode);
  EXPECT_EQ(tf::nb_patterns, 1);
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 16.0f);
  EXPECT_EQ(label(1), "(  1  1  0)");
  EXPECT_EQ(tf::x_axis_title, "beta* / d*2 (A)");  // the file's own plot
  tf::mic_mode = false;
}

}  // namespace
