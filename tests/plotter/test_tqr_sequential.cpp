// Sequential runs of the engine from tarquil: the naming of the series, the
// engine's argument vector, the gathered reflection lists and the whole run
// with a recorder standing for the engine.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/script/script.h"
#include "plotter/tqr_launch.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_sequential.h"
#include "tarquil_start.h"
#include "tqr_calc_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace tp = tarquil::tarquil_params;
namespace sq = tarquil::sequential;
namespace ln = tarquil::launch;

class Sequential : public CalcStore {
 protected:
  void SetUp() override {
    CalcStore::SetUp();
    record = dir / "record.txt";
    ::setenv("RECORD_FILE", record.c_str(), 1);
    for (const char* v : {"RECORD_WRITE", "RECORD_TEXT", "RECORD_COPY", "RECORD_STATUS"}) ::unsetenv(v);
    tp::tessival_getenv = false;
    tp::tessival_dir.clear();
    tp::data_directory = dir.string();
    tp::log_file = false;
    fs::create_directories(dir / "bin");
    fs::create_symlink(RECORD_LAUNCH, dir / "bin" / "tessicon");
    tp::Tessival = (dir / "bin" / "tessicon").string();
    sq::params = sq::run_parameters{};
    sq::hkl_suffix.clear();
    for (std::size_t k = 0; k < 8; ++k) tp::file_type.names[k].clear();
  }
  void TearDown() override {
    for (const char* v : {"RECORD_FILE", "RECORD_WRITE", "RECORD_TEXT", "RECORD_COPY", "RECORD_STATUS"})
      ::unsetenv(v);
    CalcStore::TearDown();
  }
  void touch(const std::string& name, const std::string& text = "x\n") const {
    std::ofstream(dir / name) << text;
  }
  // The arguments of the recorded start(s).
  std::vector<std::string> args() const {
    std::vector<std::string> out;
    for (const std::string& l : read_lines(record))
      if (l.rfind("arg ", 0) == 0) out.push_back(l.substr(4));
    return out;
  }
  static void answers(const std::vector<std::string>& a) { platform::script::add_answers(a); }
  fs::path record;
};

TEST_F(Sequential, NamingAndCommandLineCases) {
  struct case_t {
    const char* what;
    std::vector<const char*> files;
    const char* typed;
    int first, last;
    bool found, padded;
    int width;
    std::vector<std::string> members;  // in run order ("" for no name)
  } cases[] = {
      {"first 5 last 3", {"d5.dat", "d4.dat", "d3.dat"}, "d", 5, 3, true, false, 0, {"d5.dat", "d4.dat", "d3.dat"}},
      {"padded w = 4", {"run0001.dat", "run0002.dat"}, "run", 1, 2, true, true, 4, {"run0001.dat", "run0002.dat"}},
      {"scan.xy", {"scan1.xy"}, "scan.xy", 1, 1, true, false, 0, {"scan1.xy"}},
      {"w = 2 and number 100", {"t99.dat"}, "t", 99, 100, true, false, 0, {"t99.dat", "t100.dat"}},
      {"padded w = 2, 100 has no name", {"p09.dat"}, "p", 9, 100, true, true, 2, {}},
      {"nothing", {}, "none", 1, 2, false, false, 0, {}},
  };
  for (const case_t& c : cases) {
    for (const char* f : c.files) touch(f);
    std::string code, ext;
    sq::split_code(c.typed, code, ext);
    const sq::naming m = sq::naming_mode(dir.string(), code, ext, std::min(c.first, c.last));
    EXPECT_EQ(m.found, c.found) << c.what;
    EXPECT_EQ(m.padded, c.padded) << c.what;
    EXPECT_EQ(m.width, c.width) << c.what;
    std::vector<std::string> names;
    for (int n : sq::series(c.first, c.last)) names.push_back(sq::member_name(code, n, ext, m));
    if (!c.members.empty()) {
      EXPECT_EQ(names, c.members) << c.what;
    }
    for (const char* f : c.files) fs::remove(dir / f);
  }
  // The zero-padded width 2 has no name for 100: it counts as missing.
  const sq::naming two{true, true, 2, ""};
  EXPECT_EQ(sq::member_name("p", 100, ".dat", two), "");
  EXPECT_EQ(sq::member_name("p", 7, ".dat", two), "p07.dat");
  // The extension is cut at 10 characters, its "." counted; no "." gives .dat.
  std::string code, ext;
  sq::split_code("  scan.abcdefghijkl", code, ext);
  EXPECT_EQ(code, "scan");
  EXPECT_EQ(ext, ".abcdefghi");
  sq::split_code("scan", code, ext);
  EXPECT_EQ(ext, ".dat");
  EXPECT_EQ(sq::forma(1), 1);
  EXPECT_EQ(sq::forma(99999999), 8);
  EXPECT_EQ(sq::forma(0), 9);
  EXPECT_EQ(sq::forma(100000000), 9);
  // The engine's words; a line past 256 characters is refused.
  sq::run_parameters p;
  p.data_code = "data";
  p.first = 1;
  p.last = 10;
  p.save_hkl = 'y';
  ln::command cmd;
  ASSERT_TRUE(sq::engine_command("abc", p, dir.string(), cmd));
  EXPECT_EQ(cmd.args, (std::vector<std::string>{"cyc", "abc", "data.dat", "1", "10", "n", "y", "n", "n"}));
  EXPECT_EQ(cmd.workdir, dir.string());
  EXPECT_TRUE(cmd.empty_input);
  p.data_code = std::string(240, 'x');
  EXPECT_FALSE(sq::engine_command("abc", p, dir.string(), cmd));
}

TEST_F(Sequential, WholeRunKeepsCaseGathersTheListsAndRestoresTheControlFile) {
  touch("Test.PCR", "original\n");
  touch("Test.seq", "old result\n");
  for (const char* f : {"run0001.dat", "run0002.dat", "run0003.dat"}) touch(f);
  touch("run0001_1.hkl", "  1  0  0  10.0   \n  1  1  0  20.0\n");
  touch("run0003_1.hkl", "  1  0  0  11.0\n");
  // The engine changes the control file and leaves its result.
  ::setenv("RECORD_WRITE", (dir / "Test.PCR").c_str(), 1);
  ::setenv("RECORD_TEXT", "refined", 1);
  answers({"ok",  // no TESSIVAL variable
           "file " + (dir / "Test.PCR").string(), "answer * 4 run", "answer * 6 1", "answer * 8 3", "answer * 10 1",
           "ok"});
  sq::run_zv_cyc();
  EXPECT_EQ(args(), (std::vector<std::string>{"cyc", "Test", "run.dat", "1", "3", "n", "y", "n", "n"}));
  EXPECT_EQ(read_lines(record).back(), "stdin empty");  // the engine's prompt returns at once
  EXPECT_FALSE(fs::exists(dir / "Test.seq"));
  EXPECT_EQ(read_lines(dir / "Test.PCR"), (std::vector<std::string>{"original"}));
  EXPECT_EQ(read_lines(dir / "Test_final.pcr"), (std::vector<std::string>{"refined"}));
  EXPECT_EQ(read_lines(dir / "Test_save.pcr"), (std::vector<std::string>{"original"}));
  EXPECT_EQ(sq::hkl_suffix, "_1.hkl");
  EXPECT_EQ(sq::cyclic_hkl_list_file, (dir / "run_zvcyc.hkl").string());
  EXPECT_EQ(read_lines(dir / "run_zvcyc.hkl"),
            (std::vector<std::string>{"# Cyclic Tessival: ", "# Number of data files:     3", "#",
                                      "#  PCR file: Test.PCR", "#  DAT file: run0001.dat",
                                      "#  HKL file: run0001_1.hkl", "  1  0  0  10.0", "  1  1  0  20.0",
                                      "#  PCR file: Test.PCR", "#  DAT file: run0003.dat",
                                      "#  HKL file: run0003_1.hkl", "  1  0  0  11.0"}));
}

TEST_F(Sequential, CancelKeepsTheOldResultAndRefusalsStartNothing) {
  touch("ctl.pcr", "original\n");
  touch("ctl.SEQ", "old result\n");
  answers({"ok", "file " + (dir / "ctl.pcr").string(), "cancel"});
  sq::run_zv_cyc();
  EXPECT_TRUE(fs::exists(dir / "ctl.SEQ"));
  EXPECT_FALSE(fs::exists(dir / "ctl_save.pcr"));
  EXPECT_FALSE(fs::exists(record));
  // No data file of the series: the naming message, no start.
  platform::script::clear_log();
  answers({"ok", "file " + (dir / "ctl.pcr").string(), "answer * 4 abc", "ok", "ok", "ok"});
  sq::run_zv_cyc();
  EXPECT_TRUE(log_has("! Illegal format for names of data files! -> abc01.dat"));
  EXPECT_TRUE(log_has(" Initial Datafile -> abc1.dat"));
  EXPECT_FALSE(fs::exists(record));
  // An empty data code and a file that is not a control file.
  platform::script::clear_log();
  answers({"ok", "file " + (dir / "ctl.pcr").string(), "ok", "ok"});
  sq::run_zv_cyc();
  EXPECT_TRUE(log_has(" ! Please fill the data file code !"));
  // Numbers outside 1 to 9999.
  for (const char* typed : {"answer * 6 0", "answer * 8 10000"}) {
    platform::script::clear_log();
    answers({"ok", "file " + (dir / "ctl.pcr").string(), "answer * 4 abc", typed, "ok", "ok"});
    sq::run_zv_cyc();
    EXPECT_TRUE(log_has(" ! The first and last numbers go from 1 to 9999 !")) << typed;
  }
  touch("notes.txt");
  answers({"ok", "file " + (dir / "notes.txt").string(), "ok"});
  sq::run_zv_cyc();
  EXPECT_TRUE(log_has("Incorrect Tessival input file !"));
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_FALSE(fs::exists(record));
}

}  // namespace

namespace {

// A result block as the engine writes it: one phase, the parameters given.
std::string seq_block(int run, float t, float chi, const std::vector<std::pair<std::string, float>>& params,
                      const char* fraction = "  0.25000000      0.10000000E-01") {
  std::string s = "NEW_REFINEMENT       ctl\nNUMPAR     " + std::to_string(params.size()) +
                  "\nN_PATT     1\nNPHASE     1\nPARVAL     1  " + std::to_string(t) + "     " + std::to_string(run) +
                  "\nGLOBAL_CHI_2 " + std::to_string(chi) + "\n";
  s += "     1         R_Bragg(%):     4.5000000         3.2500000\n";
  s += "     1   Unit_Cell_Volume:     160.25000        0.25000000E-01\n";
  s += std::string("     1    Weight_Fraction:") + fraction + "\n";
  int k = 0;
  for (const auto& [name, v] : params)
    s += "     " + std::to_string(++k) + std::string(20 - name.size(), ' ') + name + "  " + std::to_string(v) +
         "  0.5E-03\n";
  return s;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t nl = text.find('\n', at);
    out.push_back(text.substr(at, nl - at));
    at = nl == std::string::npos ? text.size() : nl + 1;
  }
  return out;
}

}  // namespace

TEST_F(Sequential, ResultFileCases) {
  const std::string two = seq_block(1, 10.0f, 1.5f, {{"Scale_ph1", 2.0f}, {"Cell_A_ph1", 4.36f}}) +
                          seq_block(2, 20.0f, 1.25f, {{"Scale_ph1", 2.5f}, {"Cell_A_ph1", 4.37f}});
  struct case_t {
    const char* what;
    std::string text;
    bool ok;
    const char* message;
    int series;
    const char* at;  // the text of the line the refusal names ("": none)
  } cases[] = {
      {"two runs, one phase, two parameters", two, true, "", 7, ""},
      {"one run", seq_block(1, 10.0f, 1.5f, {{"Scale_ph1", 2.0f}}), false, "Unknown number of refined parameters !!",
       0, ""},
      {"PARVAL before the first run", "PARVAL 1 3.0 1\n" + two, false, "Invalid PARVAL line !", 0, "PARVAL 1 3.0 1"},
      {"unreadable NPHASE", "NPHASE  x\n" + two, false, "Invalid NPHASE line !", 0, "NPHASE  x"},
      {"more phases than the block holds", "NPHASE 1000000000\n" + two.substr(two.find("PARVAL")), false,
       "Invalid NPHASE line !", 0, "NPHASE 1000000000"},
      {"no phase count", "GLOBAL_CHI_2 1.0\n 1 a 1 2\nNEW_REFINEMENT\nGLOBAL_CHI_2 2.0\n 1 a 1 2\n", false,
       "Number of phase not defined !!", 0, ""},
      {"a chi-square beyond a real", two.substr(0, two.rfind("GLOBAL_CHI_2")) + "GLOBAL_CHI_2 1e999\n", false,
       "Invalid GLOBAL_CHI_2 line !", 0, "GLOBAL_CHI_2 1e999"},
      {"a chi-square of digits without end",
       two.substr(0, two.rfind("GLOBAL_CHI_2")) + "GLOBAL_CHI_2" + std::string(60, '2') + " 1.5\n", false,
       "Invalid GLOBAL_CHI_2 line !", 0, "GLOBAL_CHI_22"},
      {"an external parameter that is no number", two.substr(0, two.rfind("PARVAL")) + "PARVAL 2 nan\n", false,
       "Invalid PARVAL line !", 0, "PARVAL 2 nan"},
  };
  for (const case_t& c : cases) {
    sq::seq_result r;
    std::string message;
    std::size_t line = 99;
    EXPECT_EQ(sq::parse_seq(split_lines(c.text), 100, r, message, &line), c.ok) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
    EXPECT_EQ(static_cast<int>(r.series.size()), c.series) << c.what;
    // The line counted as an editor does: the lines before the one at fault, plus one.
    const std::size_t expected =
        *c.at ? 1 + static_cast<std::size_t>(std::count(c.text.begin(), c.text.begin() + c.text.find(c.at), '\n')) : 0;
    EXPECT_EQ(line, expected) << c.what;
  }
  sq::seq_result r;
  std::string message;
  tp::NPHASE = 0;
  ASSERT_TRUE(sq::parse_seq(split_lines(two), 100, r, message));
  std::vector<std::string> legends;
  for (const auto& s : r.series) legends.push_back(s.legend);
  EXPECT_EQ(legends, (std::vector<std::string>{"GLOBAL_CHI_2", "RB_1 (%)", "RF_1 (%)", "Unit_Cell_Volume_1",
                                               "Weight_Fraction_1", "Scale_ph1", "Cell_A_ph1"}));
  EXPECT_EQ(r.series[0].y, (std::vector<float>{1.5f, 1.25f}));
  EXPECT_EQ(r.series[2].y, (std::vector<float>{3.25f, 3.25f}));
  EXPECT_FLOAT_EQ(r.series[3].sigma[0], 0.025f);
  EXPECT_FLOAT_EQ(r.series[6].y[1], 4.37f);
  EXPECT_EQ(r.external, (std::vector<float>{10.0f, 20.0f}));
  // More runs than a pattern holds: the second NEW_REFINEMENT line is named.
  std::size_t line = 0;
  EXPECT_FALSE(sq::parse_seq(split_lines(two), 1, r, message, &line));
  const auto second_run = two.begin() + static_cast<std::ptrdiff_t>(two.rfind("NEW_REFINEMENT"));
  EXPECT_EQ(line, 1 + static_cast<std::size_t>(std::count(two.begin(), second_run, '\n')));
  // "undefined" gives 0 with sigma 0, the block stays aligned; a block with
  // one more parameter keeps its first ones in place.
  const std::string odd = seq_block(1, 0.0f, 1.5f, {{"Scale_ph1", 2.0f}}, "  undefined  undefined") +
                          seq_block(2, 0.0f, 1.75f, {{"Scale_ph1", 3.0f}, {"Extra", 9.0f}}) +
                          seq_block(3, 0.0f, 1.25f, {{"Scale_ph1", 4.0f}});
  ASSERT_TRUE(sq::parse_seq(split_lines(odd), 100, r, message)) << message;
  ASSERT_EQ(r.series.size(), 6u);
  EXPECT_EQ(r.series[4].y[0], 0.0f);
  EXPECT_EQ(r.series[4].sigma[0], 0.0f);
  EXPECT_EQ(r.series[5].y, (std::vector<float>{2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(r.series[0].y, (std::vector<float>{1.5f, 1.75f, 1.25f}));
  // A record value beyond a real, or no number, is one that cannot be read.
  for (const char* fraction : {"  0.25  1e999", "  inf  0.01", "  0.25  -nan"}) {
    const std::string text = seq_block(1, 0.0f, 1.5f, {{"Scale_ph1", 2.0f}}, fraction) +
                             seq_block(2, 0.0f, 1.75f, {{"Scale_ph1", 3.0f}});
    ASSERT_TRUE(sq::parse_seq(split_lines(text), 100, r, message)) << fraction;
    EXPECT_EQ(r.series[4].y[0], 0.0f) << fraction;
    EXPECT_EQ(r.series[4].sigma[0], 0.0f) << fraction;
  }
}

TEST_F(Sequential, ResultFileLoadsTheStoreAndTheChoice) {
  // All external parameters 0: file order is preselected; three series chosen.
  std::string text;
  for (int k = 1; k <= 3; ++k) text += seq_block(k, 0.0f, 1.0f + k, {{"Scale_ph1", 1.0f * k}, {"Zero", 0.01f * k}});
  touch("res.SEQ", text);
  ln::file_of(ln::SEQ) = (dir / "res.SEQ").string();
  tp::legend_X.text.clear();
  answers({"answer * 1 1", "answer * 6 1", "ok"});
  sq::lecture_seq_file();
  EXPECT_TRUE(tp::Lecture_ok);
  EXPECT_EQ(tp::Npat, 7);
  EXPECT_TRUE(log_has("item 8 kind 11 caption \"File order\" state 1"));
  EXPECT_TRUE(tp::SEQ_file_order);
  EXPECT_EQ(tp::nombre_de_points(6), 3);
  EXPECT_FLOAT_EQ(tp::X(3, 6), 3.0f);
  EXPECT_FLOAT_EQ(tp::Y(2, 6), 2.0f);
  EXPECT_TRUE(tp::trace_pattern(1));
  EXPECT_FALSE(tp::trace_pattern(2));
  EXPECT_EQ(tp::nb_pattern_to_plot, 2);
  EXPECT_EQ(tp::num_file_on_screen, 1);
  EXPECT_EQ(tp::legend_X.text, "File order");
  EXPECT_TRUE(tp::sigma_arrays);
  // 81 series grow the store and show nothing; cancel leaves no pattern.
  std::vector<std::pair<std::string, float>> many;
  for (int k = 1; k <= 76; ++k) many.push_back({"P" + std::to_string(k), 1.0f * k});
  touch("big.SEQ", seq_block(1, 1.0f, 1.0f, many) + seq_block(2, 2.0f, 1.0f, many));
  ln::file_of(ln::SEQ) = (dir / "big.SEQ").string();
  platform::script::clear_log();
  sq::lecture_seq_file();
  EXPECT_EQ(tp::Npat, 81);
  EXPECT_GE(tp::MaxCourbes, 81);
  EXPECT_FALSE(log_has("Select files to plot -"));
  EXPECT_FLOAT_EQ(tp::X(2, 81), 2.0f);
  ln::file_of(ln::SEQ) = (dir / "res.SEQ").string();
  answers({"cancel"});
  sq::lecture_seq_file();
  EXPECT_EQ(tp::Npat, 0);
  EXPECT_EQ(platform::script::answers_left(), 0u);
}

namespace {

// One run's reflection list as the engine writes it: h, k, l (and m when
// the list has vectors) in 4 columns each, the multiplicity (5), the
// intensity and its sigma (15 each), the position and the d-spacing (1 blank
// and 12 each).
std::string hkl_run(float x, const std::vector<std::vector<float>>& refl, int nvk = 0) {
  std::string s = " Pattern#  1 Phase No.:  1 test\n" + std::to_string(refl.size()) + "  0  " + std::to_string(x) + "\n";
  if (nvk) {
    s += " Number of propagation vectors: " + std::to_string(nvk) + "\n";
    for (int k = 1; k <= nvk; ++k) s += "  " + std::to_string(k) + "  0.50000   0.00000   0.00000\n";
  }
  for (const auto& r : refl) {
    char line[128];
    if (nvk)
      std::snprintf(line, sizeof line, "%4d%4d%4d%4d%5d%15.3f%15.3f %12.4f %12.4f", static_cast<int>(r[0]),
                    static_cast<int>(r[1]), static_cast<int>(r[2]), static_cast<int>(r[3]), 1, r[4], r[5], r[6], 1.5);
    else
      std::snprintf(line, sizeof line, "%4d%4d%4d%5d%15.3f%15.3f %12.4f %12.4f", static_cast<int>(r[0]),
                    static_cast<int>(r[1]), static_cast<int>(r[2]), 1, r[4], r[5], r[6], 1.5);
    s += line;
    s += "\n";
  }
  return s;
}
std::string gathered(const std::vector<std::string>& runs) {
  std::string s = "# Cyclic Tessival: \n# Number of data files: " + std::to_string(runs.size()) + "\n#\n";
  int k = 0;
  for (const std::string& r : runs) {
    ++k;
    s += "#  PCR file: ctl.pcr\n#  DAT file: run" + std::to_string(k) + ".dat\n#  HKL file: run" + std::to_string(k) +
         "_1.hkl\n" + r;
  }
  return s;
}

}  // namespace

TEST_F(Sequential, FollowingOneReflection) {
  const std::vector<std::vector<float>> r1 = {{1, 0, 0, 0, 100.0f, 2.0f, 21.5f}, {1, 1, 0, 0, 50.0f, 1.5f, 30.25f}};
  const std::vector<std::vector<float>> r2 = {{1, 0, 0, 0, 120.0f, 2.5f, 21.75f}, {1, 1, 0, 0, 40.0f, 1.0f, 30.5f}};
  touch("run_zvcyc.hkl", gathered({hkl_run(10.0f, r1), hkl_run(20.0f, r2)}));
  sq::cyclic_hkl_list_file = (dir / "run_zvcyc.hkl").string();
  tp::ZVCYC = {};
  answers({"ok"});
  sq::lecture_zvcyc_hkl_list();
  EXPECT_EQ(tp::ZVCYC.nb_reflections, 2);
  EXPECT_EQ(tp::hkl(2), "(   1   1   0)");
  EXPECT_EQ(tp::ZVCYC.selected_reflection, 1);
  EXPECT_EQ(tp::ZVCYC.mode, "intensity");
  EXPECT_TRUE(sq::following_curve);
  EXPECT_EQ(tp::Npat, 1);
  EXPECT_FLOAT_EQ(tp::X(2, 1), 20.0f);
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 100.0f);
  EXPECT_FLOAT_EQ(tp::sigY(2, 1), 2.5f);
  EXPECT_TRUE(tp::trace_sigma);
  EXPECT_EQ(tp::legend_Y.text, "Intensity (arb. units)");
  EXPECT_EQ(tp::legend_main.text, "(   1   0   0)");
  // Stepping: the next reflection, then no further at the last one.
  sq::plot_following_hkl(1);
  EXPECT_FLOAT_EQ(tp::Y(2, 1), 40.0f);
  sq::plot_following_hkl(1);
  EXPECT_EQ(tp::ZVCYC.selected_reflection, 2);
  sq::plot_following_hkl(-1);
  sq::plot_following_hkl(-1);
  EXPECT_EQ(tp::ZVCYC.selected_reflection, 1);
  // The tool-bar buttons step the same way while the curve is shown.
  tarquil::main_window::rw_control(2014, tp::main_window);
  EXPECT_EQ(tp::ZVCYC.selected_reflection, 2);
  EXPECT_FLOAT_EQ(tp::Y(2, 1), 40.0f);
  tarquil::main_window::rw_control(2013, tp::main_window);
  EXPECT_EQ(tp::ZVCYC.selected_reflection, 1);
  EXPECT_FLOAT_EQ(tp::Y(2, 1), 120.0f);
  // The position, no error bars; cancel keeps the choices and rebuilds.
  tp::ZVCYC.selected_reflection = 2;
  answers({"answer * 4 1", "ok"});
  sq::hkl_list_dialog_box();
  EXPECT_EQ(tp::ZVCYC.mode, "position");
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 30.25f);
  EXPECT_FALSE(tp::trace_sigma);
  answers({"cancel"});
  sq::hkl_list_dialog_box();
  EXPECT_EQ(tp::ZVCYC.mode, "position");
  EXPECT_EQ(tp::click_on_ok, 0);
  // The same X for every run: file order; vectors give labels with m.
  const std::vector<std::vector<float>> v = {{1, 0, 0, 1, 10.0f, 1.0f, 12.0f}, {0, 0, 1, 0, 5.0f, 1.0f, 14.0f}};
  touch("vk_zvcyc.hkl", gathered({hkl_run(5.0f, v, 1), hkl_run(5.0f, v, 1), hkl_run(5.0f, v, 1)}));
  sq::cyclic_hkl_list_file = (dir / "vk_zvcyc.hkl").string();
  tp::ZVCYC = {};
  answers({"ok"});
  sq::lecture_zvcyc_hkl_list();
  EXPECT_EQ(tp::hkl(1), "(   1   0   0   1)");
  EXPECT_EQ(tp::hkl(2), "(   0   0   1)");
  EXPECT_FLOAT_EQ(tp::X(3, 1), 3.0f);
  EXPECT_EQ(tp::legend_X.text, "file order");
  EXPECT_EQ(tp::legend_main.text, "(   1   0   0  \\ k#1)");
  // A cut file keeps the previous curve.
  touch("cut_zvcyc.hkl", gathered({hkl_run(1.0f, r1)}).substr(0, 150));
  sq::cyclic_hkl_list_file = (dir / "cut_zvcyc.hkl").string();
  EXPECT_FALSE(sq::read_zvcyc_hkl_file());
  EXPECT_EQ(tp::nombre_de_points(1), 3);
  EXPECT_EQ(platform::script::answers_left(), 0u);
}

// A list whose curve does not build (a run it announces is missing, or a
// run without the chosen reflection) is refused whole: the labels
// and the count of the list shown stay, and so does the curve.
TEST_F(Sequential, RefusedListKeepsTheLabelsShown) {
  const std::vector<std::vector<float>> r1 = {{1, 0, 0, 0, 100.0f, 2.0f, 21.5f}, {1, 1, 0, 0, 50.0f, 1.5f, 30.25f}};
  const std::vector<std::vector<float>> other = {{2, 2, 0, 0, 10.0f, 1.0f, 40.0f}, {3, 1, 1, 0, 5.0f, 1.0f, 45.0f}};
  touch("good_zvcyc.hkl", gathered({hkl_run(10.0f, r1), hkl_run(20.0f, r1)}));
  sq::cyclic_hkl_list_file = (dir / "good_zvcyc.hkl").string();
  tp::ZVCYC = {};
  answers({"ok"});
  sq::lecture_zvcyc_hkl_list();
  ASSERT_EQ(tp::ZVCYC.nb_reflections, 2);
  ASSERT_EQ(tp::nombre_de_points(1), 2);
  std::string missing_run = gathered({hkl_run(10.0f, other), hkl_run(20.0f, other)});
  missing_run.replace(missing_run.find("files: 2"), 8, "files: 3");
  const std::string short_run = gathered({hkl_run(10.0f, other), hkl_run(20.0f, {})});
  for (const std::string& text : {missing_run, short_run}) {
    touch("bad_zvcyc.hkl", text);
    sq::cyclic_hkl_list_file = (dir / "bad_zvcyc.hkl").string();
    answers({"ok"});
    sq::lecture_zvcyc_hkl_list();
    EXPECT_EQ(tp::hkl(1), "(   1   0   0)");
    EXPECT_EQ(tp::hkl(2), "(   1   1   0)");
    EXPECT_EQ(tp::ZVCYC.nb_reflections, 2);
    EXPECT_EQ(tp::ZVCYC.selected_reflection, 1);
    EXPECT_EQ(tp::nombre_de_points(1), 2);
    EXPECT_FLOAT_EQ(tp::Y(1, 1), 100.0f);
    EXPECT_EQ(platform::script::answers_left(), 0u);
  }
}

// The rows of the lists as the engine writes them, with the indices at
// their edges: an index after the first of -100 and below or 1000 and above
// gets a blank of its own (the rest of the row one column on), rows of a
// list without vectors have three indices, and a row of a list written
// before that blank (the indices run together) is read in its columns. The
// label keeps every index apart; the curve has the row's intensity, sigma
// and position.
TEST_F(Sequential, FollowingReadsEveryRowTheEngineWrites) {
  const struct {
    const char* row;
    int nvk;
    const char* label;
    float intensity, sigma, position;
  } cases[] = {
      {"   1   1   0    2        100.000          2.000      21.5000       3.1000", 0, "(   1   1   0)", 100.0f, 2.0f,
       21.5f},
      {"   1 -100   2   12       1234.500         12.300      45.1234       1.2345", 0, "(   1 -100   2)", 1234.5f,
       12.3f, 45.1234f},
      {"  -3   0 1000    2      98765.250          0.500     110.5000       0.7000", 0, "(  -3   0 1000)", 98765.25f,
       0.5f, 110.5f},
      {"-100   5 -999    4          7.000          1.000      99.9000       0.9000", 0, "(-100   5 -999)", 7.0f, 1.0f,
       99.9f},
      {"   0 -120   3   2    1         55.000          4.000      12.2500       8.5000", 1, "(   0 -120   3   2)",
       55.0f, 4.0f, 12.25f},
      {"   1-100   2   12       1234.500         12.300      45.1234       1.2345", 0, "(   1 -100   2)", 1234.5f,
       12.3f, 45.1234f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    std::string run = " Pattern#  1 Phase No:   1 test\n       1       0    5.00  SPGr: P -1\n";
    if (c.nvk) run += " Number of propagation vectors:  1\n  1     0.50000   0.00000   0.00000\n";
    run += std::string(c.row) + "\n";
    touch("edge_zvcyc.hkl", gathered({run, run}));
    sq::cyclic_hkl_list_file = (dir / "edge_zvcyc.hkl").string();
    for (const bool position : {false, true}) {
      tp::ZVCYC = {};
      answers(position ? std::vector<std::string>{"answer * 4 1", "ok"} : std::vector<std::string>{"ok"});
      ASSERT_TRUE(sq::lecture_zvcyc_hkl_list());
      EXPECT_EQ(tp::ZVCYC.nb_reflections, 1);
      EXPECT_EQ(tp::hkl(1), c.label);
      EXPECT_EQ(tp::nombre_de_points(1), 2);
      EXPECT_FLOAT_EQ(tp::Y(2, 1), position ? c.position : c.intensity);
      EXPECT_FLOAT_EQ(tp::sigY(2, 1), position ? 0.0f : c.sigma);
      EXPECT_EQ(platform::script::answers_left(), 0u);
      // The title of a satellite: its indices, then its vector number.
      if (c.nvk) EXPECT_EQ(tp::legend_main.text, "(   0 -120   3  \\ k#2)");
    }
  }
}

// After the run: the engine's result file is read and its curves offered;
// with "Plot HKL features" the gathered list is read and one reflection
// followed. A run that leaves no result file offers nothing.
TEST_F(Sequential, WholeRunPlotsItsResultOrFollowsAReflection) {
  touch("ctl.pcr", "original\n");
  for (const char* f : {"s1.dat", "s2.dat"}) touch(f);
  touch("made.txt", seq_block(1, 10.0f, 1.5f, {{"Scale_ph1", 2.0f}, {"Cell_A_ph1", 4.36f}}) +
                        seq_block(2, 20.0f, 1.25f, {{"Scale_ph1", 2.5f}, {"Cell_A_ph1", 4.37f}}));
  // The engine writes its result with a lower-case extension.
  ::setenv("RECORD_COPY", ((dir / "made.txt").string() + "|" + (dir / "ctl.seq").string()).c_str(), 1);
  answers({"ok", "file " + (dir / "ctl.pcr").string(), "answer * 4 s", "answer * 8 2", "ok",  // run
           "answer * 1 1", "answer * 6 1", "ok"});  // the choice of the curves: two of seven
  sq::run_zv_cyc();
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_TRUE(log_has("Select files to plot -"));
  EXPECT_EQ(ln::file_of(ln::SEQ), (dir / "ctl.seq").string());
  EXPECT_EQ(tp::Npat, 7);
  EXPECT_EQ(tp::nb_pattern_to_plot, 2);
  EXPECT_FLOAT_EQ(tp::Y(2, 1), 1.25f);
  EXPECT_FLOAT_EQ(tp::X(2, 1), 20.0f);
  // Reflection lists kept and followed.
  ::unsetenv("RECORD_COPY");
  fs::remove(dir / "ctl.seq");
  const std::vector<std::vector<float>> r1 = {{1, 0, 0, 0, 100.0f, 2.0f, 21.5f}, {1, 1, 0, 0, 50.0f, 1.5f, 30.25f}};
  const std::vector<std::vector<float>> r2 = {{1, 0, 0, 0, 120.0f, 2.5f, 21.75f}, {1, 1, 0, 0, 40.0f, 1.0f, 30.5f}};
  touch("s1_1.hkl", hkl_run(10.0f, r1));
  touch("s2_1.hkl", hkl_run(20.0f, r2));
  platform::script::clear_log();
  tp::ZVCYC = {};
  answers({"ok", "file " + (dir / "ctl.pcr").string(), "answer * 4 s", "answer * 8 2", "answer * 10 1",
           "answer * 14 1", "ok",  // run: keep the lists, follow a reflection
           "ok"});                 // the first reflection, its intensity
  sq::run_zv_cyc();
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_TRUE(log_has("Select reflexion to plot:"));
  EXPECT_FALSE(log_has("Select files to plot -"));
  EXPECT_TRUE(sq::following_curve);
  EXPECT_EQ(tp::Npat, 1);
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 100.0f);
  EXPECT_FLOAT_EQ(tp::Y(2, 1), 120.0f);
  // No result file: no choice is offered.
  platform::script::clear_log();
  answers({"ok", "file " + (dir / "ctl.pcr").string(), "answer * 4 s", "answer * 8 2", "ok"});
  sq::run_zv_cyc();
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_FALSE(log_has("Select files to plot -"));
  // A failed run is reported and restored; what it left is not plotted.
  ::setenv("RECORD_COPY", ((dir / "made.txt").string() + "|" + (dir / "ctl.seq").string()).c_str(), 1);
  ::setenv("RECORD_WRITE", (dir / "ctl.pcr").c_str(), 1);
  ::setenv("RECORD_TEXT", "broken", 1);
  ::setenv("RECORD_STATUS", "4", 1);
  platform::script::clear_log();
  answers({"ok", "file " + (dir / "ctl.pcr").string(), "answer * 4 s", "answer * 8 2", "ok", "ok"});
  sq::run_zv_cyc();
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_TRUE(log_has("ended with the status 4"));
  EXPECT_FALSE(log_has("Select files to plot -"));
  EXPECT_EQ(read_lines(dir / "ctl.pcr"), (std::vector<std::string>{"original"}));
}
