// The indexing programs' input files written by tarquil: the dialogs through
// the script backend, the files against goldens, and the dichotomy and
// trial-and-error files read back by the indexers' own readers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "indexing/morlin/morlin_data.h"
#include "indexing/morlin/morlin_input.h"
#include "indexing/vantrelix/vantrelix_front.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "plotter/tqr_index_inputs.h"
#include "plotter/tqr_launch.h"
#include "tarquil_start.h"
#include "tqr_calc_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace tp = tarquil::tarquil_params;
namespace ii = tarquil::index_inputs;
namespace launch = tarquil::launch;
namespace mo = indexing::morlin;

// The ten first lines of NaCl with Cu K-alpha1 (2theta).
const std::vector<float> nacl = {27.366f, 31.705f, 45.450f, 53.872f, 56.476f,
                                 66.231f, 73.070f, 75.293f, 83.992f, 90.414f};

class IndexInputs : public CalcStore {
 protected:
  void SetUp() override {
    CalcStore::SetUp();
    tp::data_directory = dir.string() + "/";
    tp::main_window = 0;
    pattern(1, {10, 20, 30, 40, 50});
    tp::Npat = 1;
    tp::num_file_on_screen = 1;
    tp::data_file(1).name = "C:\\data\\quartz.xy";
    tp::ZV_format(1) = 10;
    tp::longueur_d_onde(1) = 1.5406f;
    tp::X_space = 1;
    tp::data_2theta = true;
    tp::peak_search = false;
    tp::legend_main.text = "Quartz, Cu K-alpha1";
    selected(nacl);
    ii::vantrel_state_set = false;
    ii::ito_zero_shift = ii::mcmaille_zero_shift = 0.0f;
    ii::morlin_spacing_type = 0;
    for (std::size_t k = 0; k < 8; ++k) tp::file_type.names[k].clear();
    platform::os::set_test_clock(platform::os::date_time{2026, 12, 20, 9, 5, 7, 0}, 0);
  }
  void TearDown() override {
    platform::os::set_test_clock(std::nullopt);
    CalcStore::TearDown();
  }
  // Selected points in the slot after the patterns.
  static void selected(const std::vector<float>& x) {
    const int slot = tp::Npat + 1;
    for (std::size_t i = 0; i < x.size(); ++i) tp::X(static_cast<int>(i) + 1, slot) = x[i];
    tp::nombre_de_points(slot) = static_cast<int>(x.size());
    tp::selected_points_number = static_cast<int>(x.size());
  }
  // A peak-search list of n peaks; the store's count may differ.
  static void peak_list(int n, int store_count) {
    tp::position_pic = crystlib::farray<float, 1>(n);
    tp::intensite_pic = crystlib::farray<float, 1>(n);
    tp::background_pic = crystlib::farray<float, 1>(n);
    for (int i = 1; i <= n; ++i) {
      tp::position_pic(i) = 10.0f * i + 0.125f;
      tp::intensite_pic(i) = 1000.0f / i;
      tp::background_pic(i) = 50.0f + i;
    }
    tp::nombre_de_points(tp::Npat) = store_count;
    tp::peak_search = true;
  }
  static void answers(const std::vector<std::string>& a) { platform::script::add_answers(a); }
  std::vector<std::string> file(const std::string& name) const { return read_lines(dir / name); }
};

// ---------------------------------------------------------------- dichotomy indexer

TEST_F(IndexInputs, VantrelFileGoldenAndReadBackByTheIndexer) {
  // 10 points: N shows 10; systems cubic only; the editor declined, the run declined.
  tp::ZV_format(1) = 0;
  answers({"answer * 11 1", "answer * 19 10", "answer * 21 10", "answer * 23 10", "answer * 31 500", "ok", "ok", "no",
           "no"});
  ii::dialog_box_vantrel04();
  EXPECT_TRUE(log_has("item 4 kind 15 text \"10\""));
  EXPECT_TRUE(log_has("item 7 kind 11 caption \"2:  2-theta angle in degrees\" state 1"));
  EXPECT_TRUE(log_has("\"quartz.vti04 file has been created\""));
  ASSERT_EQ(tp::click_on_ok, 1);
  EXPECT_EQ(launch::file_of(launch::VTI), (dir / "quartz.vti04").string());
  const std::vector<std::string> lines = file("quartz.vti04");
  expect_golden(lines, "index_quartz.vti04");
  EXPECT_EQ(lines[1], "# created by Tarquil: 20-12-2026  at 09:05:07");
  EXPECT_EQ(lines[5].substr(0, 32), "  10   2   1   0   0   0   0   0");
  EXPECT_EQ(lines[5].find('!'), 54u);
  EXPECT_EQ(lines[8].find('!'), 54u);

  // The indexer reads the file back: the peaks, the code, the wavelength, and it finds NaCl's cubic cell.
  fs::create_directories(dir / "cfg");
  ::setenv("TARQUIL", (dir / "cfg").string().c_str(), 1);
  platform::script::clear_log();
  answers({"yes", "ok", "button 3"});
  EXPECT_EQ(indexing::vantrelix::run({(dir / "quartz.vti04").string()}), 0);
  ::unsetenv("TARQUIL");
  namespace vx = indexing::vantrelix;
  ASSERT_EQ(vx::front.peak_positions.size(), nacl.size());
  for (std::size_t i = 0; i < nacl.size(); ++i) EXPECT_FLOAT_EQ(vx::front.peak_positions[i], nacl[i]);
  EXPECT_EQ(vx::front.instrument_code, 0);
  EXPECT_FLOAT_EQ(vx::front.wavelength, 1.5406f);
  const std::vector<std::string> ucp = file("quartz.ucp");
  ASSERT_GE(ucp.size(), 7u);
  EXPECT_NE(ucp[6].find("Cubic"), std::string::npos) << ucp[6];
}

TEST_F(IndexInputs, VantrelDialogCases) {
  struct case_t {
    const char* what;
    int points;
    std::vector<std::string> typed;
    int click;           // 1: a file
    const char* shown_n;  // the N field on opening
    const char* line6;    // its first 32 columns
    const char* message;
  } cases[] = {
      {"25 points, N 30", 25, {"answer * 4 30"}, 1, "20", "  25   2   1   0   0   0   0   0", nullptr},
      {"no system ticked", 10, {}, 1, "10", "  10   2   1   0   0   0   0   0", nullptr},
      {"impurities -3 of 3", 10, {"answer * 4 3", "answer * 47 -3"}, 0, "10", nullptr,
       "! Number of impurity lines = Number of peaks !"},
      {"unreadable FOM", 10, {"answer * 45 x"}, 0, "10", nullptr, nullptr},
  };
  for (const case_t& c : cases) {
    std::vector<float> pts;
    for (int i = 1; i <= c.points; ++i) pts.push_back(10.0f + 2.5f * i);
    selected(pts);
    fs::remove(dir / "quartz.vti04");
    platform::script::clear_log();
    std::vector<std::string> a = c.typed;
    a.push_back("ok");
    a.push_back("ok");  // the confirmation or the impurity message
    if (c.click) a.insert(a.end(), {"no", "no"});
    if (!c.click && !c.message) a.pop_back();
    answers(a);
    ii::dialog_box_vantrel04();
    EXPECT_EQ(tp::click_on_ok, c.click) << c.what;
    EXPECT_TRUE(log_has(std::string("item 4 kind 15 text \"") + c.shown_n + "\"")) << c.what;
    EXPECT_EQ(platform::script::answers_left(), 0u) << c.what;
    if (c.message) {
      EXPECT_TRUE(log_has(c.message)) << c.what;
    }
    if (!c.click) {
      EXPECT_FALSE(fs::exists(dir / "quartz.vti04")) << c.what;
      continue;
    }
    const auto lines = file("quartz.vti04");
    EXPECT_EQ(lines[5].substr(0, 32), c.line6) << c.what;
    EXPECT_EQ(static_cast<int>(lines.size()), 9 + c.points) << c.what;
  }
  // A blank title, a data file named with a folder and dots, an AMAX too wide, a wavelength of 0.
  tp::data_file(1).name = "C:\\data\\run.a.dat";
  tp::longueur_d_onde(1) = 0.0f;
  platform::script::clear_log();
  answers({"answer * 2 \"\"", "answer * 19 1000", "cancel"});
  ii::dialog_box_vantrel04();
  EXPECT_FLOAT_EQ(tp::longueur_d_onde(1), 1.5406f);  // set as the dialog opened
  EXPECT_TRUE(log_has("item 34 kind 15 text \"1.5406\""));
  answers({"answer * 2 \"\"", "answer * 19 1000", "answer * 34 1.2", "ok", "ok", "no", "no"});
  ii::dialog_box_vantrel04();
  EXPECT_FLOAT_EQ(tp::longueur_d_onde(1), 1.2f);
  const auto lines = file("run.vti04");
  EXPECT_EQ(lines[2], "! DATA FILE: run.a.dat");
  EXPECT_EQ(lines[4], "  VANTREL input parameters:");
  EXPECT_EQ(lines[6].substr(0, 6), " *****");
  EXPECT_EQ(lines[7].substr(0, 9), "  1.20000");
}

TEST_F(IndexInputs, PeakSearchSourceWritesThreeValuesAndTheSmallerCount) {
  peak_list(4, 6);  // the store says 6, the list holds 4
  const ii::peak_source p = ii::current_peaks();
  EXPECT_TRUE(p.three);
  EXPECT_EQ(p.count(), 4);
  tp::nombre_de_points(tp::Npat) = 3;
  EXPECT_EQ(ii::current_peaks().count(), 3);
  ii::vantrel_dialog_state s;
  s.N = 3;
  const auto v = ii::vantrel_lines(s, "t", "a.xy", 0, {2026, 1, 2, 3, 4, 5, 0}, ii::current_peaks());
  EXPECT_EQ(v[1], "# created by Tarquil: 02-01-2026  at 03:04:05");
  EXPECT_EQ(v[8].substr(30, 4), "   1");  // ISUP
  EXPECT_EQ(v[9], "      10.12500    1000.00000      51.00000");
  const auto m = ii::mcmaille_lines("t", 1.5406f, 0.0f, ii::current_peaks());
  EXPECT_EQ(m[4], "      10.12500    1000.00000");
  const auto i = ii::ito_lines("t", 1.5406f, 0.0f, ii::current_peaks());
  EXPECT_EQ(i[3], "  10.12500");

  // An intensity too wide for F12.5 keeps its digits and its blanks, and the
  // indexers' free-format read of a peak line gives the three values back.
  tp::intensite_pic(2) = 12345678.0f;
  tp::background_pic(2) = -1234567.5f;
  const auto big = ii::vantrel_lines(s, "t", "a.xy", 0, {2026, 1, 2, 3, 4, 5, 0}, ii::current_peaks());
  EXPECT_EQ(big[10], "      20.12500  12345678.00000  -1234567.50000");
  EXPECT_EQ(ii::mcmaille_lines("t", 1.5406f, 0.0f, ii::current_peaks())[5], "      20.12500  12345678.00000");
  float x = 0, y = 0, b = 0;
  ASSERT_EQ(crystlib::fortran_format::read(big[10], "*", {x, y, b}).iostat, 0) << big[10];
  EXPECT_FLOAT_EQ(x, 20.125f);
  EXPECT_FLOAT_EQ(y, 12345678.0f);
  EXPECT_FLOAT_EQ(b, -1234567.5f);
}

// Each input is named after the active pattern's data file, whatever the
// pattern's title (a plain .xy file has none, a scan its heading), and the
// DATA FILE line names that file without its folder.
TEST_F(IndexInputs, InputsAreNamedAfterTheDataFileNotTheTitle) {
  struct row {
    const char* what;
    std::function<void()> write;
    const char* file;
    std::size_t data_line;  // the "! DATA FILE:" line, or npos
  } rows[] = {
      {"vantrel", [] { ii::dialog_box_vantrel04(); }, "scan.vti04", 2},
      {"ito", [] { ii::dialog_box_ito(); }, "scan.ito", std::string::npos},
      {"morlin", [] { ii::dialog_box_morlin(); }, "scan.2.inp", 0},
      {"mcmaille", [] { ii::dialog_box_mcmaille(); }, "scan.2_mcmy.dat", std::string::npos},
  };
  const std::vector<std::vector<std::string>> answers_of = {
      {"ok", "ok", "no", "no"}, {"ok", "ok"}, {"ok", "ok", "no", "no"}, {"ok", "ok"}};
  for (const char* title : {"", "Quartz, two hours"}) {
    tp::data_file(1).name = "/home/user/scans/scan.2.xy";
    tp::data_file(1).title = title;
    for (std::size_t k = 0; k < std::size(rows); ++k) {
      const row& r = rows[k];
      SCOPED_TRACE(std::string(r.what) + " title \"" + title + "\"");
      for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
      answers(answers_of[k]);
      r.write();
      EXPECT_EQ(platform::script::answers_left(), 0u);
      ASSERT_TRUE(fs::exists(dir / r.file));
      for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();  // no nameless ".vti04"
      if (r.data_line != std::string::npos) {
        EXPECT_EQ(file(r.file)[r.data_line], "! DATA FILE: scan.2.xy");
      }
    }
  }
}

// ---------------------------------------------------------------- ITO

TEST_F(IndexInputs, ItoFileGoldenAndEdges) {
  selected({12.3456f, 20.5f, 31.25f});
  answers({"answer * 7 0.02", "ok", "ok"});
  ii::dialog_box_ito();
  const auto lines = file("quartz.ito");
  expect_golden(lines, "index_quartz.ito");
  EXPECT_EQ(lines[1], "00 4 0 0 0 3.00 4.50   1.54060 000 3 6 6 6 0");
  EXPECT_EQ(lines[2], "   0.02000   4.00000  14.00000   0.00000");
  EXPECT_EQ(launch::file_of(launch::ITO), (dir / "quartz.ito").string());
  EXPECT_FLOAT_EQ(ii::ito_zero_shift, 0.02f);
  // No wavelength (time of flight): line 2 is "9"; a blank title; the remembered zero shift shown.
  tp::longueur_d_onde(1) = 0.0f;
  platform::script::clear_log();
  answers({"answer * 2 \"\"", "ok", "ok"});
  ii::dialog_box_ito();
  EXPECT_TRUE(log_has("item 7 kind 15 text \"0.02\""));
  const auto tof = file("quartz.ito");
  EXPECT_EQ(tof[0], "NAME=  ITO input parameters:");
  EXPECT_EQ(tof[1], "9");
  EXPECT_EQ(tof.size(), lines.size());
  // Cancel and an unreadable field write nothing.
  fs::remove(dir / "quartz.ito");
  answers({"cancel"});
  ii::dialog_box_ito();
  answers({"answer * 5 abc", "ok"});
  ii::dialog_box_ito();
  EXPECT_FALSE(fs::exists(dir / "quartz.ito"));
}

// ---------------------------------------------------------------- trial-and-error indexer

TEST_F(IndexInputs, MorlinFileGoldenAndReadBackByTheKeywordReader) {
  tp::data_file(1).name = "C:\\data\\run.1.dat";
  answers({"ok", "ok", "no", "no"});
  ii::dialog_box_morlin();
  ASSERT_EQ(tp::click_on_ok, 1);
  EXPECT_EQ(ii::morlin_spacing_type, 3);
  const auto lines = file("run.1.inp");
  expect_golden(lines, "index_run1.inp");
  EXPECT_EQ(lines[0], "! DATA FILE: run.1.dat");
  EXPECT_EQ(lines[13], " ");
  EXPECT_EQ(lines[14], "  CHOICE=3,");
  EXPECT_EQ(lines[15], "  WAVE= 1.54060,");
  EXPECT_EQ(lines[16], "  MONO=125.00,");
  EXPECT_EQ(lines[17], "  VOL=  1500.,");
  EXPECT_EQ(lines[18], "  CEM=  20.,");
  EXPECT_EQ(lines[19], "  MERIT=  10.,");
  EXPECT_EQ(lines[20], "  END*");

  // Read back by the indexer's data-set reader.
  namespace un = crystlib::units;
  mo::reset_run_data();
  mo::input_file_name = (dir / "run.1.inp").string();
  un::open_unit(mo::in_unit, (dir / "run.1.inp").string(), "old", "asis", "read");
  un::open_unit(mo::out_unit, (dir / "run.1.out").string(), "replace");
  un::open_unit(mo::condensed_unit, (dir / "run.1.cnd").string(), "replace");
  mo::label_list labels{mo::max_obs_lines}, saved{mo::max_obs_lines};
  const bool read = mo::pwinl(labels, saved);
  un::close_unit(mo::in_unit);
  un::close_unit(mo::out_unit);
  un::close_unit(mo::condensed_unit);
  ASSERT_TRUE(read);
  EXPECT_EQ(mo::instrument_code, 10);
  // All ten lines read (the reader then drops the higher orders 222 and 400).
  EXPECT_EQ(mo::nlines, 8);
  EXPECT_EQ(mo::CHOICE, 3);
  EXPECT_FLOAT_EQ(mo::WAVE, 1.5406f);
  EXPECT_EQ(mo::MONO, 125);
  EXPECT_FLOAT_EQ(mo::VOL, 1500.0f);
  EXPECT_FLOAT_EQ(mo::CEM, 20.0f);
  EXPECT_EQ(mo::MERIT, 10);
  for (int i = 1; i <= 10; ++i) EXPECT_NEAR(mo::peak_positions(i), nacl[static_cast<std::size_t>(i - 1)], 1e-4f);
}

TEST_F(IndexInputs, MorlinEdges) {
  // A blank title, beta 0, cell edge 0, merit 0, wavelength 0, a volume too wide; d-spacing plot.
  tp::X_space = 3;
  tp::data_file(1).name = "C:\\data\\scan";
  answers({"answer * 2 \"\"", "answer * 9 1000000", "answer * 11 0", "answer * 13 0", "answer * 16 0",
           "answer * 21 0", "ok", "ok", "no", "no"});
  ii::dialog_box_morlin();
  EXPECT_TRUE(log_has("item 6 kind 11 caption \"3:  d-spacing in angstroms\" state 1"));
  const auto lines = file("scan.inp");
  EXPECT_EQ(lines[2], "  MORLIN input parameters:");
  EXPECT_EQ(lines[lines.size() - 5], "  CHOICE=4,");
  EXPECT_EQ(lines[lines.size() - 4], "  WAVE= 1.54060,");
  EXPECT_EQ(lines[lines.size() - 3], "  VOL=*******,");
  EXPECT_EQ(lines[lines.size() - 2], "  CEM=  20.,");
  EXPECT_EQ(lines.back(), "  END*");
  EXPECT_FLOAT_EQ(tp::longueur_d_onde(1), 1.540598f);
  // In Q nothing is preselected and the remembered type stays.
  tp::X_space = 2;
  platform::script::clear_log();
  answers({"ok", "ok", "no", "no"});
  ii::dialog_box_morlin();
  EXPECT_EQ(file("scan.inp")[file("scan.inp").size() - 7], "  CHOICE=4,");
  // An unreadable zero shift ends without a file.
  fs::remove(dir / "scan.inp");
  answers({"answer * 18 \"\"", "ok"});
  ii::dialog_box_morlin();
  EXPECT_EQ(tp::click_on_ok, 0);
  EXPECT_FALSE(fs::exists(dir / "scan.inp"));
}

// ---------------------------------------------------------------- McMaille

TEST_F(IndexInputs, McMailleFileGoldenAndEdges) {
  tp::data_file(1).name = "C:\\data\\sample.xy";
  selected({12.3456f, 20.5f});
  answers({"answer * 7 0.01", "ok", "ok"});
  ii::dialog_box_mcmaille();
  const auto lines = file("sample_mcmy.dat");
  expect_golden(lines, "index_sample_mcmy.dat");
  EXPECT_EQ(lines[2], "  1.540600   0.010  3");
  EXPECT_EQ(lines[4], "  12.34560   100.0");
  EXPECT_EQ(launch::file_of(launch::MCMY), (dir / "sample_mcmy.dat").string());
  // The zero shift is offered again; a wavelength 0 is written 1.54056; a blank title.
  platform::script::clear_log();
  answers({"answer * 2 \"\"", "answer * 5 0", "ok", "ok"});
  ii::dialog_box_mcmaille();
  EXPECT_TRUE(log_has("item 7 kind 15 text \"0.01\""));
  const auto again = file("sample_mcmy.dat");
  EXPECT_EQ(again[0], " McMaille input parameters:");
  EXPECT_EQ(again[2], "  1.540560   0.010  3");
  EXPECT_FLOAT_EQ(tp::longueur_d_onde(1), 1.54056f);
}

// With the help texts on, the two dialogs show their indexer's guide beside
// them: the dichotomy dialog closes it on Cancel and once the file is
// written (an unreadable field leaves it open), the trial-and-error dialog
// on every way out. A missing guide is said; without TARQUIL nothing shows.
TEST_F(IndexInputs, IndexerGuidesBesideTheDialogs) {
  tp::help_files = true;
  tp::tarquil_path_name = (dir / "tq").string();
  fs::create_directories(dir / "tq" / "docs");
  write_lines(dir / "tq" / "docs" / "vantrelix.txt", {"VANTRELIX GUIDE", "line 2"});
  const auto shown = [](const std::string& title) {
    for (const std::string& l : platform::script::log())
      if (l.find(" create ") != std::string::npos && l.find(title) != std::string::npos) return true;
    return false;
  };
  answers({"cancel"});
  ii::dialog_box_vantrel04();
  EXPECT_TRUE(shown("Vantrelix user's guide: " + (dir / "tq" / "docs" / "vantrelix.txt").string()));
  EXPECT_TRUE(log_has("VANTRELIX GUIDE"));
  EXPECT_EQ(launch::WinVANT_ins_window, 0);
  answers({"answer * 45 x", "ok"});
  ii::dialog_box_vantrel04();
  EXPECT_NE(launch::WinVANT_ins_window, 0);
  const int open = launch::WinVANT_ins_window;
  answers({"ok", "ok", "no", "no"});
  ii::dialog_box_vantrel04();  // the earlier window is replaced, then closed with the file written
  EXPECT_FALSE(realwin::window_exists(open));
  EXPECT_EQ(launch::WinVANT_ins_window, 0);
  EXPECT_TRUE(fs::exists(dir / "quartz.vti04"));
  // The trial-and-error guide is missing: said, no window.
  platform::script::clear_log();
  answers({"ok", "answer * 18 \"\"", "ok"});
  ii::dialog_box_morlin();
  EXPECT_TRUE(log_has("docs/morlinix.txt does not exist "));
  EXPECT_EQ(launch::MORLIN_ins_window, 0);
  write_lines(dir / "tq" / "docs" / "morlinix.txt", {"MORLINIX GUIDE"});
  for (const std::vector<std::string>& a : {std::vector<std::string>{"answer * 18 \"\"", "ok"},
                                            std::vector<std::string>{"cancel"},
                                            std::vector<std::string>{"ok", "ok", "no", "no"}}) {
    platform::script::clear_log();
    answers(a);
    ii::dialog_box_morlin();
    EXPECT_TRUE(shown("Morlinix user's guide: ")) << a[0];
    EXPECT_EQ(launch::MORLIN_ins_window, 0) << a[0];
    EXPECT_EQ(platform::script::answers_left(), 0u) << a[0];
  }
  // No TARQUIL folder: the guide of the suite's run-time data, which this
  // test program reads from the source tree, where no text form is kept.
  tp::tarquil_path_name.clear();
  platform::script::clear_log();
  answers({"ok", "cancel"});
  ii::dialog_box_morlin();
  EXPECT_TRUE(log_has("docs/morlinix.txt does not exist "));
  EXPECT_FALSE(shown("user's guide"));
  tp::help_files = false;
  EXPECT_EQ(platform::script::answers_left(), 0u);
}

TEST_F(IndexInputs, UnwritableFolderIsReportedAndSkipsTheQuestions) {
  tp::data_directory = (dir / "missing" / "deeper").string() + "/";
  answers({"ok", "ok"});
  ii::dialog_box_morlin();
  EXPECT_EQ(tp::click_on_ok, 0);
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_FALSE(log_has("Edit MORLINIX input file ?"));
  EXPECT_TRUE(launch::file_of(launch::MORLIN).empty());
}

}  // namespace
