// The peaks file, the indexing input and the background-points file as
// golden texts, with the dialogs, the overwrite question and write failures
// driven by script lines.
#include <filesystem>
#include <fstream>

#include "plotter_gl/tqn_point_files.h"
#include "plotter_gl_fixture.h"
#include "test_run_control_support.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace pf = tarquilgl::tqn_point_files;

using run_control_test::read_file;
using run_control_test::read_lines;

// Profile 1 supplies the header texts, and the peaks and background points supply the number lines
// of the expected files. A test that changes one of these globals must keep the golden texts in
// step or put the value back before comparing.
class PointFiles : public PlotterGl {
 protected:
  fs::path dir = test_temp_path("plotter_gl_point_files");
  void SetUp() override {
    PlotterGl::SetUp();
    fs::create_directories(dir);
    // The dialogs are registered here so that script lines such as "answer 150 1384 12" can reach
    // one by its number, naming a control and the value to put in it.
    wi::set_resources(pf::point_files_dialogs());
    add_profile(5, 10.0f, 1.0f, [](int i) { return 10.0 * i; });
    pg::ProfileAdd(1).directory = "/data/run";
    pg::ProfileAdd(1).filename = "sample.dat";
    pg::ProfileBas(1).instrument = "Free format";
    pg::ProfileBas(1).title = "Sample title";
    pg::ProfileBas(1).lambda1 = 1.5406f;
    pg::peak_search_type = 1;
    pg::peak_count = 3;
    pg::peak_points[0] = {10.5f, 100.0f, 0.2f};
    pg::peak_points[1] = {12.25f, 2000.5f, 0.15f};
    pg::peak_points[2] = {31.0f, 7.0f, 0.3f};
    pg::back_count = 2;
    pg::back_points[0] = {10.0f, 12.5f};
    pg::back_points[1] = {40.125f, 3.0f};
    // The indexing input carries the time of writing, so the clock is fixed. Day, month, hour,
    // minute and second all have one digit, which makes the blank padding visible.
    platform::os::set_test_clock(platform::os::date_time{2006, 5, 5, 9, 3, 7, 0});
  }
  void TearDown() override {
    // The test clock is dropped here so that the fixed time does not reach later tests.
    platform::os::set_test_clock(std::nullopt);
    fs::remove_all(dir);
    PlotterGl::TearDown();
  }
};

// Each number is right-aligned in fifteen characters with five decimals, so 10.5 has seven blanks
// before it and 2000.5 has five.
const std::vector<std::string> free_golden = {
    "! Data file : /data/run/sample.dat",
    "! Format    : Free format",
    "! peak_position   peak_intensity    peak_background",
    "       10.50000      100.00000        0.20000",
    "       12.25000     2000.50000        0.15000",
    "       31.00000        7.00000        0.30000"};

// Nine header lines come first, then one line per peak with numbers fourteen characters wide, one
// less than in the free format. The title must be passed already cut and the wavelength already
// eight characters wide. The data file name is fixed to sample.dat, so a caller using another name
// replaces element 2.
std::vector<std::string> vantrel_golden(const std::string& title, const std::string& wave) {
  return {"# Input file for VANTRELIX (created by Tarquil)",
          "# created by tarquilgl: 5/ 5/2006 at  9: 3: 7",
          "! DATA FILE: sample.dat",
          "! INSTRM: Free format",
          " " + title,
          "   3   2   1   1   1   1   0   0" + std::string(22, ' ') + "! N,ITYPE,JC,JT,JH,JO,JM,JTR",
          "  25.0  25.0  25.0      0.0   2500.0  90.0 125.0" + std::string(6, ' ') +
              "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX",
          " " + wave + "    0.000    0.000    0.000" + std::string(18, ' ') + "! WAVE,POIMOL,DENS,DELDEN",
          "    0.030   10.000   0   0   1   1" + std::string(20, ' ') +
              "! EPS,FOM, N_IMP, ZERO_search, ZERO_refinement, ISUP",
          "      10.50000     100.00000       0.20000",
          "      12.25000    2000.50000       0.15000",
          "      31.00000       7.00000       0.30000"};
}

TEST_F(PointFiles, FreeFormatPeaksAndBackgroundPoints) {
  const fs::path peaks = dir / "peaks.aps";
  // Answers are queued before the call because the save asks for them while it runs. The file does
  // not exist yet, so no overwrite question follows.
  sc::add_answers({"file " + peaks.string()});
  // Starting from -1 shows that the 0 was set by the call. On success the message holds the path
  // written.
  int flag = -1;
  std::string message;
  pf::save_peaks_file("FreeFormat", flag, message);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(message, peaks.string());
  EXPECT_EQ(read_lines(peaks), free_golden);

  const fs::path back = dir / "back.xy";
  sc::add_answers({"file " + back.string()});
  pf::save_background_file(flag, message);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(message, back.string());
  EXPECT_EQ(read_lines(back), (std::vector<std::string>{"! Data file : /data/run/sample.dat", "! Format    : Free format",
                                                      "! Position      Background_value",
                                                      "       10.00000       12.50000",
                                                      "       40.12500        3.00000"}));
}

TEST_F(PointFiles, IndexingInputWithPresetsAndTypedValues) {
  struct row {
    const char* what;
    int peak_type;
    float lambda1;
    std::string filename;
    std::vector<std::string> answers;
    std::string title, wave, proposed;
  };
  const std::string long_title = "A title of forty characters, cut at 30.";
  // Peak types 2 and 3 bring their own wavelength: the last row writes 0.71354 although lambda1 is
  // 1.5406. Type 1 copies lambda1, even when it is 0.
  const std::vector<row> rows = {
      {"Cu doublets: 1.540599 as F8.5", 2, 1.5406f, "sample.dat", {}, "Sample title", " 1.54060", "sample.vti04"},
      {"single peaks without a wavelength", 1, 0.0f, "sample", {}, "Sample title", " 0.00000", "sample.vti04"},
      {"single peaks take lambda1", 1, 0.7093f, "a.b.xy", {}, "Sample title", " 0.70930", "a.b.vti04"},
      {"Mo doublets, a long title typed", 3, 1.5406f, "sample.dat", {"answer 150 1386 \"" + long_title + "\""},
       "A title of forty characters, c", " 0.71354", "sample.vti04"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    pg::peak_search_type = r.peak_type;
    pg::ProfileBas(1).lambda1 = r.lambda1;
    pg::ProfileAdd(1).filename = r.filename;
    // The row's index gives each pass its own file, out0 to out3, so no overwrite question comes
    // up and takes an answer meant for something else.
    const fs::path out = dir / ("out" + std::to_string(&r - rows.data()) + ".vti04");
    std::vector<std::string> answers = r.answers;
    // The order follows the dialogs: typed fields, the ok that closes dialog 150, then the file
    // choice.
    answers.push_back("ok");
    answers.push_back("file " + out.string());
    sc::add_answers(answers);
    sc::clear_log();
    int flag = -1;
    std::string message, written = "old";
    pf::save_peaks_file("VantrelFormat", flag, message, &written);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(message, out.string());
    EXPECT_EQ(written, out.string());
    std::vector<std::string> golden = vantrel_golden(r.title, r.wave);
    // Element 2 is the data file line, the one header line that varies here besides title and
    // wavelength.
    golden[2] = "! DATA FILE: " + r.filename;
    EXPECT_EQ(read_lines(out), golden);
    EXPECT_EQ(pf::vantrel_file_name(r.filename), r.proposed);
  }
  // A name of a deep folder is proposed whole.
  const std::string deep = "/" + std::string(250, 'd') + "/sample";
  // The folder name alone has 250 characters, so a short fixed-length buffer would cut the
  // proposal.
  EXPECT_EQ(pf::vantrel_file_name(deep + ".dat"), deep + ".vti04");
  // Only the file's own extension is replaced: a folder's dot starts none.
  for (const auto& [data, proposed] : std::vector<std::pair<std::string, std::string>>{
           {"/data/run.2026/sample", "/data/run.2026/sample.vti04"},
           {"C:\\data\\run.2026\\sample", "C:\\data\\run.2026\\sample.vti04"},
           {"/data/run.2026/sample.v2.DAT", "/data/run.2026/sample.v2.vti04"}})
    EXPECT_EQ(pf::vantrel_file_name(data), proposed) << data;
  // Typed values reach their fields; d-spacing is the third button.
  sc::add_answers({"answer 150 1023 1", "answer 150 1384 12", "answer 150 1364 1", "answer 150 1360 0",
                   "answer 150 1373 1.2", "answer 150 1381 0", "ok", "file " + (dir / "t.vti04").string()});
  int flag = -1;
  std::string message;
  pf::save_peaks_file("VantrelFormat", flag, message);
  ASSERT_EQ(flag, 0);
  const auto l = read_lines(dir / "t.vti04");
  ASSERT_EQ(l.size(), 12u);
  // Eight fields of four characters. Against the presets 3 2 1 1 1 1 0 0, the third button gives
  // ITYPE 3, JC goes from 1 to 0 and JM from 0 to 1.
  EXPECT_EQ(l[5].substr(0, 32), "   3   3   0   1   1   1   1   0");  // 12 typed, 3 peaks written
  EXPECT_EQ(l[7].substr(0, 9), "  1.20000");
  // The first 18 characters are EPS and FOM, nine each. Of the four integers after them, the
  // third, ZERO_refinement, has gone from its preset 1 to 0.
  EXPECT_EQ(l[8].substr(18, 16), "   0   0   0   1");
}

TEST_F(PointFiles, IndexingInputLineCountIsAtMostThePeaksWritten) {
  // N: the field opens on the peak count, at most 20 (the preset rows write
  // what it showed); a typed value above the peaks written is cut to them.
  struct row {
    int peaks;
    const char* typed;  // nullptr: the preset kept
    int n;
  } rows[] = {{17, nullptr, 17}, {25, nullptr, 20}, {25, "30", 25}, {25, "12", 12}, {3, "20", 3}};
  // With 25 peaks the untouched field gives 20, a typed 30 is cut to 25 and a typed 12 stays 12.
  // With 3 peaks a typed 20 becomes 3.
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.peaks) + " peaks, typed " + (r.typed ? r.typed : "-"));
    pg::peak_count = r.peaks;
    for (int i = 0; i < r.peaks; ++i) pg::peak_points[static_cast<std::size_t>(i)] = {10.0f + i, 100.0f, 0.1f};
    const fs::path out = dir / "n.vti04";
    // The passes share one file name. A file left from the pass before would raise the overwrite
    // question, for which no answer is queued.
    fs::remove(out);
    std::vector<std::string> answers;
    if (r.typed) answers.push_back(std::string("answer 150 1384 ") + r.typed);
    answers.insert(answers.end(), {"ok", "file " + out.string()});
    sc::add_answers(answers);
    int flag = -1;
    std::string message;
    pf::save_peaks_file("VantrelFormat", flag, message);
    ASSERT_EQ(flag, 0) << message;
    const auto l = read_lines(out);
    // N does not shorten the list: 25 peaks give 34 lines even when N is 12.
    ASSERT_EQ(l.size(), 9u + static_cast<std::size_t>(r.peaks));
    EXPECT_EQ(std::stoi(l[5].substr(0, 4)), r.n);
  }
}

TEST_F(PointFiles, DateTextKeepsLeadingBlanks) {
  // The returned text ends in a blank, and one-digit parts are padded with a blank, not a zero.
  EXPECT_EQ(pf::vantrel_date({2006, 5, 5, 9, 3, 7, 0}), " 5/ 5/2006 at  9: 3: 7 ");
  EXPECT_EQ(pf::vantrel_date({2026, 12, 20, 23, 59, 58, 0}), "20/12/2026 at 23:59:58 ");
}

TEST_F(PointFiles, RefusalsAndFailures) {
  const fs::path existing = dir / "keep.aps";
  { std::ofstream(existing, std::ios::binary) << "old contents\r\nline 2"; }
  // These are the contents before any save. Each row compares the file with them, so a refused
  // save that had already emptied it would show.
  const std::string before = read_file(existing);
  // The parent folder is not created, so opening the file must fail, and the save must not make
  // the folder itself.
  const fs::path missing_dir = dir / "no such folder" / "p.aps";
  struct row {
    const char* what;
    std::string format;
    int peaks, backs;
    bool background;
    std::vector<std::string> answers;
    std::string message;
  };
  // The answers show how far a save gets. An empty list means it is refused before any dialog, and
  // a lone "ok" that it stops between dialog 150 and the file choice. In F6.1, 1000.0 takes all
  // six characters and touches the 25.0 before it; in F8.5, 100.00000 needs nine and turns into
  // asterisks.
  const std::vector<row> rows = {
      {"no peaks", "FreeFormat", 0, 2, false, {}, "No peaks has been selected"},
      {"no background points", "", 3, 0, true, {}, "No background points has been selected"},
      {"file dialog cancelled", "FreeFormat", 3, 2, false, {"cancel"}, "Cancelled"},
      {"dialog 150 cancelled", "VantrelFormat", 3, 2, false, {"cancel"}, "Cancelled"},
      {"No to overwrite", "FreeFormat", 3, 2, false, {"file " + existing.string(), "no"}, "Cancelled"},
      {"No to overwrite, background", "", 3, 2, true, {"file " + existing.string(), "no"}, "Cancelled"},
      {"unwritable folder", "FreeFormat", 3, 2, false, {"file " + missing_dir.string()},
       "Unable to write peaks data file!"},
      {"unwritable folder, background", "", 3, 2, true, {"file " + missing_dir.string()},
       "Unable to write background points data file!"},
      {"unknown format", "Other", 3, 2, false, {}, "File format unknow!"},
      // A value wider than its field would be written as asterisks, one
      // that fills it runs into the value before it; the indexer could read
      // neither: refused before the file is chosen.
      {"BMAX filling its F6.1", "VantrelFormat", 3, 2, false, {"answer 150 1367 1000", "ok"},
       "A value does not fit its field: 25.01000.0  25.0      0.0   2500.0  90.0 125.0"},
      {"WAVE beyond F8.5", "VantrelFormat", 3, 2, false, {"answer 150 1373 100", "ok"},
       "A value does not fit its field: ********    0.000    0.000    0.000"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Setting the count to 0 is enough to empty a list; the points themselves stay in the array.
    pg::peak_count = r.peaks;
    pg::back_count = r.backs;
    sc::add_answers(r.answers);
    int flag = -1;
    // The "old" text must be gone after a failure, so that a caller cannot take an earlier path
    // for a file just written.
    std::string message, written = "old";
    if (r.background) {
      pf::save_background_file(flag, message);
    } else {
      pf::save_peaks_file(r.format, flag, message, &written);
    }
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(message, r.message);
    if (!r.background) {
      EXPECT_EQ(written, "");
    }
    // None left means that each dialog and question expected by the row did appear.
    EXPECT_EQ(sc::answers_left(), 0u);
    EXPECT_EQ(read_file(existing), before);
    EXPECT_FALSE(fs::exists(missing_dir));
    EXPECT_FALSE(fs::exists(dir / "no such folder"));
  }
  // A peak position beyond the free format's F15.5.
  pg::peak_count = 3;
  // With five decimals 2.0e10 needs 17 characters, two more than the field, so fifteen asterisks
  // come out.
  pg::peak_points[1].x = 2.0e10f;
  int wide_flag = -1;
  std::string wide_message;
  pf::save_peaks_file("FreeFormat", wide_flag, wide_message);
  EXPECT_EQ(wide_flag, 1);
  // Only the start of the message is compared, because the peak's other columns follow the
  // asterisks.
  EXPECT_EQ(wide_message.rfind("A value does not fit its field: ***************", 0), 0u) << wide_message;
  EXPECT_EQ(sc::answers_left(), 0u);
  // The last save of this test is compared with free_golden, which needs the original position.
  pg::peak_points[1].x = 12.25f;
  // Background points beyond the F15.5 of their file, or filling it (the
  // value runs into the position before it): refused before the file is
  // chosen, as the peaks are.
  const struct {
    const char* what;
    pg::xy_point point;
    const char* message;
  } wide_backs[] = {
      {"a position beyond", {2.0e10f, 12.5f}, "A value does not fit its field: ***************       12.50000"},
      {"a value beyond", {10.0f, -3.0e9f}, "A value does not fit its field: 10.00000***************"},
      {"a value filling", {10.0f, 123456792.0f}, "A value does not fit its field: 10.00000123456792.00000"},
  };
  pg::back_count = 2;
  // A float holds 123456792 exactly, and with its decimals it is 15 characters long, so it fills
  // the field without overflowing and leaves no blank after 10.00000.
  for (const auto& w : wide_backs) {
    SCOPED_TRACE(w.what);
    const pg::xy_point kept = pg::back_points[0];
    pg::back_points[0] = w.point;
    int back_flag = -1;
    std::string back_message;
    pf::save_background_file(back_flag, back_message);
    // The point is put back before the checks, so the next pass starts from the fixture's values
    // whatever they report.
    pg::back_points[0] = kept;
    EXPECT_EQ(back_flag, 1);
    EXPECT_EQ(back_message, w.message);
    EXPECT_EQ(sc::answers_left(), 0u);
  }
  // Yes replaces the file.
  sc::add_answers({"file " + existing.string(), "yes"});
  int flag = -1;
  std::string message;
  pf::save_peaks_file("FreeFormat", flag, message);
  EXPECT_EQ(flag, 0);
  // Comparing all the lines also shows that nothing of the old contents is left behind.
  EXPECT_EQ(read_lines(existing), free_golden);
}

}  // namespace
}  // namespace plotter_gl_test
