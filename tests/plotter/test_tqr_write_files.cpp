// The files tarquil writes from its store: the peak and background-point
// files, the selected points, the XY exports and the resampled
// instrument-code-0 file, as golden texts, read-backs through the plotter's
// own readers and failures that leave the store as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_plot_files.h"
#include "plotter/tqr_write_files.h"
#include "test_pattern_files.h"
#include "tqr_calc_fixture.h"

namespace fo = tarquil::tqr_fout;
namespace tf = tarquil::tqr_file;
namespace fs = std::filesystem;

namespace {

// Most of what the writers read sits in namespace-level variables of tp, tf and fo, which outlive
// a single test. SetUp therefore puts back the ones these tests depend on, so that a mode, a
// pending flag or a remembered file name left by one test can't steer the next. A new test that
// changes another such variable should add its reset here.
class WriteFiles : public pattern_file_test {
 protected:
  void SetUp() override {
    pattern_file_test::SetUp();
    tp::log_on = false;
    // The folder is kept with its closing slash: the sup file's header prints it that way, and a
    // save into another folder replaces it, as the peak test shows with run.1.
    tp::working_directory = dir.string() + "/";
    tf::extra_patterns = 0;
    fo::prn_mode = fo::peaks_found = false;
    fo::background_points_pending = fo::background_mode = false;
    fo::selected_points_pending = fo::selection_mode = false;
    fo::peak_file_name.clear();
    fo::background_file_name.clear();
    fo::pic_file_name.clear();
    fo::calc_file_name.clear();
    fo::multicolumn_file_name.clear();
    tp::X_space = 1;
    tp::data_energy = false;
    tp::Theta_ini = tp::Theta_fin = tp::Theta_step = 0;
    // Dialogs remember their items from one opening to the next. Without this, a box ticked or a
    // range typed in an earlier test would still stand when a later script answers a plain ok.
    tarquil::dialogs::clear_kept_items();
  }
  // Replaces the running script with a new one. The entries of a script are used up in order, one
  // per question, dialog or box: "file" gives a path to a file dialog, "answer * n v" puts v in
  // item n of a dialog, and yes, no, ok and cancel press a button. Tests also count on the log
  // starting afresh here, since they check that a text shown under the previous script is now
  // absent.
  static void answers(const std::vector<std::string>& a) {
    platform::script::uninstall();
    platform::script::install(a);
  }
  // Slot j holds these points; with data set, a pattern read from that file.
  static void slot(int j, const std::vector<float>& x, const std::vector<float>& y) {
    // Vectors count from 0 and the store from 1, so x[0] lands in point 1. The length comes from x
    // alone, so y must hold at least as many values. Points of an earlier, longer pattern stay in
    // the arrays beyond the new count.
    for (std::size_t i = 0; i < x.size(); ++i) {
      tp::X(static_cast<int>(i) + 1, j) = x[i];
      tp::Y(static_cast<int>(i) + 1, j) = y[i];
    }
    tp::nombre_de_points(j) = static_cast<int>(x.size());
  }
  std::string file(const std::string& name) const { return (dir / name).string(); }
  // The one pattern, read from `name` (free format) and shown, in slot 1,
  // the plot over xmin..xmax, its counters averaged.
  void shown_scan(const std::string& name, const std::vector<float>& x, const std::vector<float>& y, float xmin,
                  float xmax) const {
    // One number serves for the current pattern, the number of patterns and the active one, so the
    // writers find a single pattern and no extra slot of picked points.
    tf::pattern_index = tf::nb_patterns = tf::active_pattern = 1;
    tp::data_file(1).name = file(name);
    tp::data_file(1).format = 1;
    slot(1, x, y);
    tp::num_file_on_screen = 1;
    tp::Xmini = xmin, tp::Xmaxi = xmax;
    tp::mean_counters = 1;
  }
  // A place no one can write: a folder that is a plain file.
  std::string unwritable(const std::string& name) const {
    // A path whose parent is a plain file can't be opened whatever the user's rights are, whereas
    // a write-protected folder would not stop an administrator. The call also creates "plain", on
    // which the data file names of the failure test rely.
    write_lines(dir / "plain", {"x"});
    return (dir / "plain" / name).string();
  }
  // Looks through the whole log of the current script for a message box entry holding the text.
  // The match covers the complete entry, title included, so a test can pass the start of an entry,
  // such as message_box "Tarquil", to check which title was used.
  static bool boxed(const std::string& text) {
    for (const std::string& l : platform::script::log())
      if (l.rfind("message_box", 0) == 0 && l.find(text) != std::string::npos) return true;
    return false;
  }
};

// ---------------------------------------------------------------- peaks

TEST_F(WriteFiles, PeakFileAppendsOneBlockASaveAndPrnIsTheBareTable) {
  // The current pattern is 2 while the active one is 1: the header must take its comment from the
  // active pattern, and its trailing blanks must go.
  tf::pattern_index = 2;
  tf::active_pattern = 1;
  tp::data_file(1).comment = "quartz scan  ";
  slot(2, {12.3456789f, 20.0f}, {500, 300});
  tp::position_pic = crystlib::farray<float, 1>(2);
  tp::intensite_pic = crystlib::farray<float, 1>(2);
  tp::background_pic = crystlib::farray<float, 1>(2);
  tp::position_pic(1) = 12.3456789f, tp::intensite_pic(1) = 500, tp::background_pic(1) = 10.5f;
  tp::position_pic(2) = 20, tp::intensite_pic(2) = 300, tp::background_pic(2) = 9;
  // The first name gets .aps added and the second already has it, so both saves land in the same
  // file. The second has to append, which gives the block twice over.
  answers({"file " + file("peaks"), "file " + file("peaks.aps")});
  fo::save_peak_search_results();
  EXPECT_EQ(fo::last_written, file("peaks.aps"));
  EXPECT_EQ(fo::peak_file_name, file("peaks.aps"));
  fo::save_peak_search_results();
  const std::vector<std::string> block = {
      "! data file: quartz scan",
      "! Results of the automatic peaks search:  position   intensity    background",
      "!" + std::string(76, '-'),
      "                12.34568     500.00000      10.50000",
      "                20.00000     300.00000       9.00000"};
  std::vector<std::string> twice = block;
  twice.insert(twice.end(), block.begin(), block.end());
  EXPECT_EQ(read_lines(dir / "peaks.aps"), twice);
  // The position ends at column 24 and the two other values take 14 columns apiece: 24 + 14 + 14 =
  // 52.
  EXPECT_EQ(block[3].size(), 52u);

  // In this mode the three lines of heading are left out and the extension becomes .prn, so the
  // expected table is the block from its fourth line on.
  fo::prn_mode = true;
  answers({"file " + file("table")});
  fo::save_peak_search_results();
  EXPECT_EQ(read_lines(dir / "table.prn"), std::vector<std::string>(block.begin() + 3, block.end()));
  EXPECT_EQ(tf::short_file_name, "table.prn");

  answers({"cancel"});
  fo::save_peak_search_results();
  // The save before this one left a name in last_written, so an empty string shows that a
  // cancelled save clears it and doesn't leave the former name standing.
  EXPECT_EQ(fo::last_written, "");

  // A folder with a full stop: the name still gets its extension.
  fs::create_directories(dir / "run.1");
  answers({"file " + (dir / "run.1" / "table").string()});
  fo::save_peak_search_results();
  EXPECT_EQ(fo::last_written, (dir / "run.1" / "table.prn").string());
  // A finished save also moves the working directory to the folder that was chosen.
  EXPECT_EQ(tp::working_directory, (dir / "run.1").string() + "/");

  // An intensity too wide for F12.5 keeps its digits between its blanks.
  tp::intensite_pic(2) = 12345678.0f;
  answers({"file " + file("big")});
  fo::save_peak_search_results();
  // 12345678.00000 takes 14 characters where the field has 12. The row grows by two and the two
  // blanks before the value stay, so a reader that splits at blanks still finds three columns. The
  // value is below 2^24, so a float holds it exactly.
  EXPECT_EQ(read_lines(dir / "big.prn").back(), "                20.00000  12345678.00000       9.00000");
}

// ---------------------------------------------------------------- background points

TEST_F(WriteFiles, BackgroundFileHasItsHeaderAndTheSaveEndsTheMode) {
  // The picked points sit in slot 2, one past the active pattern. The header must name the data
  // file and format of pattern 1, and the rows must come from slot 2.
  tf::pattern_index = 2;
  tf::active_pattern = 1;
  tp::data_file(1).name = "/data/sample.dat";
  tp::data_file(1).format = 1;
  // The third point's background is too wide for F12.5: written wider.
  slot(2, {10.0f, 35.25f, 40.0f}, {120.5f, 98.0f, 2500000.0f});
  fo::background_points_pending = fo::background_mode = true;
  // Four answers: save the points, the file name, the box that says the file is made, and no to
  // the question that follows the save. The check that no answers are left proves that every one
  // was asked for.
  answers({"yes", "file " + file("back"), "ok", "no"});
  fo::save_background_points();
  const std::vector<std::string> expected = {"! Data file : /data/sample.dat", "! Format:       1",
                                             "! Number of background points:      3",
                                             "! background:  positions   intensity: ", "!" + std::string(38, '-'),
                                             "      10.00000     120.50000", "      35.25000      98.00000",
                                             "      40.00000  2500000.00000"};
  EXPECT_EQ(read_lines(dir / "back.BGR"), expected);
  // An ordinary row is two columns of 14. The last row is one longer, because 2500000.00000 has 13
  // characters and keeps two blanks before it.
  EXPECT_EQ(expected[5].size(), 28u);
  EXPECT_TRUE(boxed(" The back.BGR has been created"));
  // The slot of picked points is given up after the save: the current pattern steps back from 2 to
  // 1 and both flags fall.
  EXPECT_EQ(tf::pattern_index, 1);
  EXPECT_FALSE(fo::background_points_pending);
  EXPECT_FALSE(fo::background_mode);
  EXPECT_EQ(platform::script::answers_left(), 0u);
}

TEST_F(WriteFiles, BackgroundPointsNoDropsThemCancelKeepsThemNothingPendingAsksNothing) {
  tf::pattern_index = 2;
  slot(2, {10.0f}, {1.0f});
  // An empty script, so a question asked here would find no answer; the empty log then shows that
  // none was put.
  answers({});
  fo::save_background_points();  // nothing pending: not even the question
  EXPECT_TRUE(platform::script::log().empty());

  fo::background_points_pending = fo::background_mode = true;
  // Yes to saving, then cancel in the file dialog. The points are still wanted, so the slot and
  // both flags must survive for another try.
  answers({"yes", "cancel"});
  fo::save_background_points();
  EXPECT_EQ(tf::pattern_index, 2);
  EXPECT_TRUE(fo::background_points_pending && fo::background_mode);

  answers({"no"});
  fo::save_background_points();
  EXPECT_EQ(tf::pattern_index, 1);
  EXPECT_FALSE(fo::background_points_pending || fo::background_mode);
  // A directory iterator equals the default one when there is nothing to list, so this checks that
  // none of the three calls left a file behind.
  EXPECT_EQ(fs::directory_iterator(dir), fs::directory_iterator());
}

// ---------------------------------------------------------------- failures

TEST_F(WriteFiles, AFileThatCannotBeWrittenIsReportedAndChangesNothing) {
  // The current pattern is one past the number of patterns, as it is while picked points are held
  // in the extra slot. A completed background or selection save would step it back to 1, so
  // finding 2 after each row shows that the failure left the store alone.
  tf::pattern_index = 2;
  tf::active_pattern = 1;
  tf::nb_patterns = 1;
  // The XY, instrument-code-0, single-scan and zelfit writers ask for no file name and build
  // theirs from the data file's. Placing the data files under the plain file makes those targets
  // impossible to write too.
  tp::data_file(1).name = file("plain") + "/sample.dat";
  tp::data_file(2).name = file("plain") + "/points.dat";
  tp::num_file_on_screen = 1;
  slot(1, {10.0f, 10.02f, 10.04f}, {5, 6, 7});
  slot(2, {10.0f}, {1.0f});
  tp::position_pic = crystlib::farray<float, 1>(1);
  tp::intensite_pic = crystlib::farray<float, 1>(1);
  tp::background_pic = crystlib::farray<float, 1>(1);
  // One writer per row: a label for the trace, the script it needs and the call. The lambdas
  // capture nothing, which is what lets them convert to plain function pointers; a row that needs
  // a local variable would not compile.
  struct row {
    const char* what;
    std::vector<std::string> script;
    void (*run)();
  };
  const std::string target = unwritable("out.txt");
  // Each script ends with the ok that closes the error box. What comes before depends on the
  // writer: "xy" first closes its range dialog, "xyn" ticks a box and then names a file, and
  // "scans" asks for nothing.
  const std::vector<row> rows = {
      {"peaks", {"file " + target, "ok"}, [] { fo::save_peak_search_results(); }},
      {"background", {"yes", "file " + target, "ok"}, [] {
         fo::background_points_pending = fo::background_mode = true;
         fo::save_background_points();
       }},
      {"selection", {"yes", "file " + target, "ok"}, [] {
         fo::selected_points_pending = fo::selection_mode = true;
         fo::save_selected_points();
       }},
      {"sup", {"file " + target, "ok"}, [] { fo::save_as_sup_file(1); }},
      {"xy", {"ok", "ok"}, [] { fo::save_as_xy_file(); }},
      {"xyn", {"answer * 3 1", "ok", "file " + target, "ok"}, [] { fo::save_as_multi_file(); }},
      {"instrm0", {"ok", "ok"}, [] { fo::save_as_instrm_0_file(); }},
      {"scans", {"ok"}, [] { fo::save_as_single_scans(); }},
      {"zelfit", {"ok"}, [] {
         fo::tof_model m;
         // Seven entries are index 0, which the layout doesn't use, and the six global parameters
         // in P(1) to P(6), as in the TOF layout test further down.
         m.P.assign(7, 1.0f);
         m.F.assign(7, 0);
         fo::save_as_zelfit_tof_file(m);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    answers(r.script);
    // The range, the Theta limits and the kept dialog items are set again for each row, so that no
    // row depends on what the writer before it left there.
    tp::Xmini = 10, tp::Xmaxi = 10.04f;
    tp::Theta_ini = tp::Theta_fin = 0;
    tarquil::dialogs::clear_kept_items();
    r.run();
    EXPECT_EQ(fo::last_written, "");
    // The match includes the box's title, so an error text shown under another title would not
    // pass. On a mismatch the last log entry is printed, which tells what was shown instead.
    EXPECT_TRUE(boxed("message_box \"ERROR in file ")) << platform::script::log().back();
    EXPECT_FALSE(boxed("has been created"));
    EXPECT_EQ(tf::pattern_index, 2);
    EXPECT_FALSE(fs::exists(target));
  }
  // The background and selection rows raised these flags themselves. They must still be up after
  // all the failed saves, so that the user can try again with another place.
  EXPECT_TRUE(fo::background_points_pending && fo::background_mode);
  EXPECT_TRUE(fo::selected_points_pending && fo::selection_mode);
}

// ---------------------------------------------------------------- names

// The save dialog asked about the name typed; the extension put after a
// name without one makes another name, and a file that stands there is
// replaced only after a question (calc typed, calc.XY replaced in silence).
// No keeps it and saves nothing; Yes writes. A name typed with its
// extension was the dialog's to ask about; the peak file, which gathers a
// block per save, asks nothing and adds to what stands. The dialogs of the
// plot files (PostScript, bitmap, .TGF ...) take the same rule.
TEST_F(WriteFiles, AnExtensionPutAfterTheNameAsksBeforeAFileIsReplaced) {
  tf::pattern_index = 2;
  tf::active_pattern = 1;
  slot(1, {10.0f, 10.02f}, {5, 6});
  slot(2, {10.0f}, {1.0f});
  tp::position_pic = crystlib::farray<float, 1>(1);
  tp::intensite_pic = crystlib::farray<float, 1>(1);
  tp::background_pic = crystlib::farray<float, 1>(1);
  const std::vector<std::string> former = {"former file"};
  // "typed" goes into the file dialog and "written" is the name expected on disk. "answer" is null
  // where no question may come up, and "kept" says whether the former first line must still head
  // the file afterwards.
  struct row {
    const char* what;
    std::string typed, written;
    const char* answer;  // none where no question is asked
    bool kept;
    void (*run)();
  };
  const std::vector<row> rows = {
      {"sup no", "calc", "calc.XY", "no", true, [] { fo::save_as_sup_file(1); }},
      {"sup yes", "calc", "calc.XY", "yes", false, [] { fo::save_as_sup_file(1); }},
      {"sup as typed", "calc.XY", "calc.XY", nullptr, false, [] { fo::save_as_sup_file(1); }},
      {"peaks gather", "peaks", "peaks.aps", nullptr, true, [] { fo::save_peak_search_results(); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    write_lines(dir / r.written, former);
    // The script is built from the row: the name, then yes or no if the question is due, then ok
    // for the box that reports the file. Rows that keep the former content get no such ok: a
    // refused save makes no file, and the peak save shows no box.
    std::vector<std::string> script = {"file " + file(r.typed)};
    if (r.answer) script.emplace_back(r.answer);
    if (!r.kept) script.emplace_back("ok");  // the box that says the file is made
    answers(script);
    r.run();
    // The question must appear exactly in the rows that bring an answer, so both a missing
    // question and a needless one fail.
    EXPECT_EQ(boxed("The file " + file(r.written) + " already exists."), r.answer != nullptr);
    const std::vector<std::string> now = read_lines(dir / r.written);
    // The first line is enough to tell the cases apart. A replaced file starts with its own
    // header, while a refused save and an appended peak block both leave "former file" on top.
    EXPECT_EQ(!now.empty() && now.front() == former.front(), r.kept);
    // "Kept" covers two outcomes. With an answer it means the save was refused, so no name is
    // recorded; without one, as for the peaks, the file was extended and its name is.
    EXPECT_EQ(fo::last_written, r.kept && r.answer ? "" : file(r.written));
    EXPECT_EQ(platform::script::answers_left(), 0u);
    fs::remove(dir / r.written);
  }
  namespace pf = tarquil::plot_files;
  write_lines(dir / "plot.ps", former);
  for (const char* answer : {"no", "yes"}) {
    SCOPED_TRACE(answer);
    std::string name;
    answers({"file " + file("plot"), answer});
    // ask_save_name settles a name and writes nothing itself, returning true when the caller may
    // go on. That is why plot.ps still holds its former line at the end of the test, even after
    // the yes.
    EXPECT_EQ(pf::ask_save_name(name, "PostScript", "PostScript file", "*.ps", ".ps"), std::string(answer) == "yes");
    EXPECT_TRUE(boxed("The file " + file("plot.ps") + " already exists."));
    if (std::string(answer) == "yes") EXPECT_EQ(name, file("plot.ps"));
  }
  std::string name;
  // No fresh.ps exists, so the added extension must not lead to a question; the script holds no
  // answer for one.
  answers({"file " + file("fresh")});
  EXPECT_TRUE(pf::ask_save_name(name, "PostScript", "PostScript file", "*.ps", ".ps"));
  EXPECT_EQ(name, file("fresh.ps"));
  EXPECT_EQ(read_lines(dir / "plot.ps"), former);
}

// ---------------------------------------------------------------- selected points

TEST_F(WriteFiles, SelectedPointsOf2ThetaDataGiveDQAndSinThetaOverLambda) {
  tf::pattern_index = 2;
  tf::nb_patterns = 1;
  tf::active_pattern = 1;
  // With this wavelength and 2Theta = 30 degrees the expected row can be worked out: d = 1.5406 /
  // (2 sin 15) = 2.97621, Q = 2 pi / d = 2.11114 and sinTheta/lambda = 0.258819 / 1.5406 =
  // 0.16800.
  tp::longueur_d_onde(1) = 1.5406f;
  tp::x_is_2theta = true;
  slot(2, {30.0f}, {250.0f});
  fo::selected_points_pending = fo::selection_mode = true;
  answers({"yes", "file " + file("sel")});
  fo::save_selected_points();
  std::vector<std::string> lines = read_lines(dir / "sel.PIC");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "#");
  EXPECT_EQ(lines[1], "# Wave (A):         1.54060");
  EXPECT_EQ(lines[2], "#");
  // The angstrom sign is the single byte C5, not a two-byte UTF-8 sequence, so it fills one
  // column. The header line is padded with blanks to 128 characters, hence the trim here and the
  // separate check of the length.
  EXPECT_EQ(crystlib::rtrim(lines[3]), "#     2Theta(deg.)        d(\xC5)       Q(\xC5-1)      sinTh/l    intensity");
  EXPECT_EQ(lines[3].size(), 128u);
  EXPECT_EQ(lines[4], "#" + std::string(80, '-'));
  EXPECT_EQ(lines[5], "   1     30.00000      2.97621      2.11114      0.16800    250.00000");
  EXPECT_EQ(tf::pattern_index, 1);
  EXPECT_FALSE(fo::selected_points_pending || fo::selection_mode);

  // No wavelength: the short header, no wavelength lines; appended.
  tp::longueur_d_onde(1) = 0;
  tf::pattern_index = 2;
  // The save before has lowered both flags and just this one is raised again: pending points are
  // enough for a save, whatever the selection mode says.
  fo::selected_points_pending = true;
  answers({"yes", "file " + file("sel.PIC")});
  fo::save_selected_points();
  lines = read_lines(dir / "sel.PIC");
  // The file grows from six lines to nine: a header, a rule and one row, without the three lines
  // about the wavelength. The extension was typed this time and the existing file is extended
  // without a question.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(crystlib::rtrim(lines[6]), "#     2Theta(deg.)   intensity");
  EXPECT_EQ(lines[8], "   1     30.00000    250.00000");

  // Cancel drops the selection without a file; No drops it too.
  for (const char* a : {"cancel", "no"}) {
    tf::pattern_index = 2;
    fo::selected_points_pending = fo::selection_mode = true;
    answers(std::string(a) == "cancel" ? std::vector<std::string>{"yes", "cancel"} : std::vector<std::string>{"no"});
    fo::save_selected_points();
    EXPECT_EQ(tf::pattern_index, 1) << a;
    EXPECT_FALSE(fo::selected_points_pending || fo::selection_mode) << a;
  }
  EXPECT_EQ(read_lines(dir / "sel.PIC").size(), 9u);
}

TEST_F(WriteFiles, SelectedPointConversionsMatchTheOracleInEverySpaceAndKind) {
  const auto oracle = read_oracles("tqr_write_files.txt");
  int cases = 0;
  for (const auto& [key, v] : oracle) {
    // The oracle file also holds the spline data of the resampling test, which this loop passes
    // over.
    if (key.rfind("pic_", 0) != 0) continue;
    ++cases;
    // The key carries its case as single digits, the space at index 4 and the kind at index 6, as
    // in pic_1_2. A number of two digits would shift the positions and be misread.
    const int space = key[4] - '0', kind = key[6] - '0';
    // An entry starts with the abscissa, the intensity, the wavelength and the constant, in that
    // order, while the function takes the last two first. The expected values follow from index 4,
    // which is why the sizes differ by 4.
    const std::vector<float> got = fo::pic_values(space, kind, static_cast<float>(v[2]), static_cast<float>(v[3]),
                                                  static_cast<float>(v[0]), static_cast<float>(v[1]));
    ASSERT_EQ(got.size(), v.size() - 4) << key;
    // The tolerance is relative above 1 and absolute below it: 0.005 for a value of 1000, 0.000005
    // for one of 0.2.
    for (std::size_t k = 0; k < got.size(); ++k)
      EXPECT_NEAR(got[k], v[k + 4], 5e-6 * std::max(1.0, std::fabs(v[k + 4]))) << key << " value " << k;
  }
  // If the keys in the oracle file changed their form, the loop would skip them and compare
  // nothing. The fixed count turns that into a failure.
  EXPECT_EQ(cases, 15);
  // Columns as the headers name them; space 5 names 1/d first.
  EXPECT_EQ(fo::pic_header(5, 1, 1.5f, 0).substr(0, 17), "#          1/d(\xC5)");
  EXPECT_EQ(fo::pic_header(4, 1, 1.5f, 0).size(), 65u);
  EXPECT_EQ(fo::pic_header(1, 2, 0, 5000).size(), 69u);
  EXPECT_EQ(fo::pic_header(1, 3, 0, 0).size(), 30u);
}

TEST_F(WriteFiles, SelectedPointEdgeCases) {
  struct row {
    int space, kind;
    float c, x;
    std::size_t values;
  };
  // Time of flight without its constant: short lines; values that have no
  // conversion leave the abscissa and y.
  const row rows[] = {{1, 2, 0, 9000, 2}, {2, 2, 0, 3, 2}, {3, 2, 0, 2, 2},  {4, 2, 0, 0.25f, 4},
                      {2, 1, 0, 0, 2},    {3, 1, 0, 1e-7f, 2}, {4, 1, 0, 0, 2}, {5, 3, 30, 0, 2}, {1, 1, 0, 0, 2}};
  for (const row& r : rows) {
    const std::vector<float> v = fo::pic_values(r.space, r.kind, 1.5406f, r.c, r.x, 7.0f);
    EXPECT_EQ(v.size(), r.values) << r.space << " " << r.kind << " " << r.x;
    // The intensity stays the last value however many conversions are left out, so a row can be
    // read from its end.
    EXPECT_EQ(v.back(), 7.0f);
    // A zero abscissa must be caught before the division; otherwise an infinity or a NaN would end
    // up in the file.
    for (float f : v) EXPECT_TRUE(std::isfinite(f));
  }
  EXPECT_EQ(fo::pic_values(3, 2, 0, 0, 2.0f, 7.0f), (std::vector<float>{2.0f, 7.0f}));  // space 3 writes d and y
  // A point's number past 999 in the columns it needs, not as asterisks.
  EXPECT_EQ(fo::pic_line(999, {1.0f}), " 999      1.00000");
  EXPECT_EQ(fo::pic_line(1000, {1.0f}), " 1000      1.00000");
  EXPECT_EQ(fo::pic_line(123456, {1.0f}), " 123456      1.00000");
  // The field has 13 columns. 123456.50000 fills 12 and leaves a blank, while 2000000.00000 fills
  // all 13, so the row is widened by one to keep the columns apart.
  EXPECT_EQ(fo::pic_line(3, {123456.5f, 2000000.0f}), "   3 123456.50000 2000000.00000");
}

// ---------------------------------------------------------------- XY exports

TEST_F(WriteFiles, SupFileOfAnEmptyPatternIsItsHeader) {
  // The comment already starts with an exclamation mark and the writer puts its own before it,
  // hence the doubled mark in the expected first line.
  tp::sup_comment = "! difference of 1 and 2";
  tp::nombre_de_points(3) = 0;
  answers({"file " + file("calc"), "ok"});
  fo::save_as_sup_file(3);
  EXPECT_EQ(read_lines(dir / "calc.XY"),
            (std::vector<std::string>{"! ! difference of 1 and 2", "!", "!  Saved as Sup. File in Tarquil",
                                      "!  Saved in Directory:" + dir.string() + "/", "!  File:calc.XY",
                                      "! " + std::string(80, '-')}));
  EXPECT_TRUE(boxed("The calc.XY has been created"));
  slot(3, {1.5f}, {2.25f});
  // calc.XY stands there from the first save. It is typed with its extension, so there is no
  // second question and the script goes straight to the closing ok.
  answers({"file " + file("calc.XY"), "ok"});
  fo::save_as_sup_file(3);
  EXPECT_EQ(read_lines(dir / "calc.XY").back(), "                    1.50000          2.25000");
}

TEST_F(WriteFiles, SupAndMulticolumnFilesKeepValuesTooWideForF15_5) {
  // A scaled or summed pattern can hold values of a billion and more: F15.5
  // turned them into asterisks. They are written wider after a blank and the
  // files read back, value for value, as free-format files.
  const std::vector<float> x = {10.0f, 10.5f, 11.0f};
  // These values are exact as floats, so the written digits can be compared as text and the values
  // read back can equal the originals.
  const std::vector<float> y = {1.0e9f, -2.5e9f, 123.25f};
  slot(3, x, y);
  answers({"file " + file("wide.XY"), "ok"});
  fo::save_as_sup_file(3);
  std::vector<std::string> lines = read_lines(dir / "wide.XY");
  // Six header lines, as in the empty pattern's file, and three rows.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[6], "                   10.00000  1000000000.00000");
  EXPECT_EQ(lines[8], "                   11.00000        123.25000");

  tf::pattern_index = tf::nb_patterns = 1;
  tf::active_pattern = 1;
  tp::data_file(1).name = file("wide.dat");
  slot(1, x, y);
  // The writer leaves out the Y of points outside this axis, so the range is set wide enough to
  // hold the three points.
  tp::first_X = 0, tp::last_X = 100;
  // Items 3 and 4 are the X and Y boxes of pattern 1. Both are needed, or the file read back below
  // would lack a column.
  answers({"answer * 3 1", "answer * 4 1", "ok", "file " + file("wide.XYN"), "ok"});
  fo::save_as_multi_file();
  ASSERT_EQ(fo::last_written, file("wide.XYN"));
  lines = read_lines(dir / "wide.XYN");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "        11.00000       123.25000");

  // Both layouts go through the plotter's own reader as free format. The golden lines show the
  // columns, and this shows that the wider values don't upset a reader that splits at blanks.
  for (const char* name : {"wide.XY", "wide.XYN"}) {
    dims(15, 6000);
    fresh_script();
    ASSERT_TRUE(load(dir / name, 1)) << name;
    ASSERT_EQ(tp::nombre_de_points(1), 3) << name;
    for (int k = 1; k <= 3; ++k) {
      EXPECT_FLOAT_EQ(tp::X(k, 1), x[static_cast<std::size_t>(k - 1)]) << name << k;
      EXPECT_FLOAT_EQ(tp::Y(k, 1), y[static_cast<std::size_t>(k - 1)]) << name << k;
    }
  }
}

TEST_F(WriteFiles, SmallValuesKeepTheirFiguresAndReadBack) {
  // Values of a normalised or calculated pattern far below the layout's
  // decimals (1.5E-07 in F15.5 was 0.00000) keep their figures in the
  // field's columns; ordinary values keep the fixed layout.
  const std::vector<float> x = {10.0f, 10.5f, 11.0f, 11.5f, 12.0f};
  // The values cover both sides of the switch in notation. 1.5e-7 would print as 0.00000 with five
  // decimals and needs an exponent. 0.5 loses nothing in fixed form, and an exact zero must stay
  // 0.00000, not be taken for a small value.
  const std::vector<float> y = {1.5e-7f, -2.25e-5f, 3.0e-4f, 0.5f, 0.0f};
  slot(3, x, y);
  answers({"file " + file("small.XY"), "ok"});
  fo::save_as_sup_file(3);
  std::vector<std::string> lines = read_lines(dir / "small.XY");
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[6], "                   10.00000          1.5e-07");
  EXPECT_EQ(lines[9], "                   11.50000          0.50000");
  EXPECT_EQ(lines[10], "                   12.00000          0.00000");

  tf::pattern_index = tf::nb_patterns = 1;
  tf::active_pattern = 1;
  tp::data_file(1).name = file("small.dat");
  slot(1, x, y);
  tp::first_X = 0, tp::last_X = 100;
  answers({"answer * 3 1", "answer * 4 1", "ok", "file " + file("small.XYN"), "ok"});
  fo::save_as_multi_file();
  ASSERT_EQ(fo::last_written, file("small.XYN"));

  for (const char* name : {"small.XY", "small.XYN"}) {
    dims(15, 6000);
    fresh_script();
    ASSERT_TRUE(load(dir / name, 1)) << name;
    ASSERT_EQ(tp::nombre_de_points(1), 5) << name;
    for (int k = 1; k <= 5; ++k) {
      EXPECT_FLOAT_EQ(tp::X(k, 1), x[static_cast<std::size_t>(k - 1)]) << name << k;
      // An exact comparison, stricter than the one for X: the figures written must be enough to
      // bring back the very same float.
      EXPECT_EQ(tp::Y(k, 1), y[static_cast<std::size_t>(k - 1)]) << name << k;
    }
  }

  // A peak list of tiny intensities: every value between its blanks.
  tf::pattern_index = 2;
  tf::active_pattern = 1;
  slot(2, {12.5f}, {1.0f});
  tp::position_pic = crystlib::farray<float, 1>(1);
  tp::intensite_pic = crystlib::farray<float, 1>(1);
  tp::background_pic = crystlib::farray<float, 1>(1);
  tp::position_pic(1) = 12.5f, tp::intensite_pic(1) = 2.5e-6f, tp::background_pic(1) = -7.0e-9f;
  fo::prn_mode = true;
  answers({"file " + file("tiny")});
  fo::save_peak_search_results();
  lines = read_lines(dir / "tiny.prn");
  ASSERT_EQ(lines.size(), 1u);
  // Extraction splits at blanks, so if two fields touched, the numbers would run together or the
  // line would yield fewer than three. The values are again compared exactly.
  std::istringstream in(lines[0]);
  float p = 0, i = 0, b = 0;
  in >> p >> i >> b;
  EXPECT_EQ(p, 12.5f);
  EXPECT_EQ(i, 2.5e-6f);
  EXPECT_EQ(b, -7.0e-9f);
}

TEST_F(WriteFiles, XyFileHoldsTheRangeWithBothEndsAndReadsBack) {
  tf::pattern_index = tf::nb_patterns = tf::active_pattern = 1;
  tp::data_file(1).name = file("scan.raw.dat");
  std::vector<float> x, y;
  // Point i lies at 5 + 0.02 i with intensity 100 + i, so an intensity tells which point it came
  // from. The angle 10 is i = 250 and gives 350; 20 is i = 750 and gives 850. With both ends that
  // makes 501 points.
  for (int i = 0; i <= 2250; ++i) x.push_back(5.0f + 0.02f * static_cast<float>(i)), y.push_back(100.0f + i);
  slot(1, x, y);
  tp::Xmini = 5, tp::Xmaxi = 50;
  // Items 2 and 4 are the start and the end of the range. The first ok closes the dialog and the
  // second the box that reports the file.
  answers({"answer * 2 10.0", "answer * 4 20.0", "ok", "ok"});
  fo::save_as_xy_file();
  // The last full stop of the data file's name turns into an underscore before .XY is added; the
  // earlier one stays. Scans that differ in their extension alone thus get separate XY files.
  const fs::path out = dir / "scan.raw_dat.XY";
  ASSERT_EQ(fo::last_written, out.string());
  EXPECT_EQ(tf::NPTS_read, 501);
  EXPECT_TRUE(boxed("message_box \"Tarquil\""));
  const std::vector<std::string> lines = read_lines(out);
  ASSERT_EQ(lines.size(), 501u);
  EXPECT_EQ(lines.front(), "    10.0000      350.");
  EXPECT_EQ(lines.back(), "    20.0000      850.");
  // Read back as free format.
  dims(15, 6000);
  fresh_script();
  ASSERT_TRUE(load(out, 1));
  ASSERT_EQ(tp::nombre_de_points(1), 501);
  for (int i = 1; i <= 501; ++i) {
    // X is written with four decimals, so it comes back within the rounding of the last one. The
    // intensities are whole numbers here and lose nothing.
    EXPECT_NEAR(tp::X(i, 1), 10.0f + 0.02f * static_cast<float>(i - 1), 1e-4f);
    EXPECT_FLOAT_EQ(tp::Y(i, 1), 350.0f + static_cast<float>(i - 1));
  }
}

TEST_F(WriteFiles, XyFileNameOfADataFileWithoutFullStop) {
  tf::pattern_index = tf::nb_patterns = tf::active_pattern = 1;
  tp::data_file(1).name = file("scan");
  slot(1, {1, 2}, {3, 4});
  tp::Xmini = 1, tp::Xmaxi = 2;
  answers({"ok", "ok"});
  fo::save_as_xy_file();
  // Without a full stop there is nothing before the underscore, so it comes first and the whole
  // name follows it.
  EXPECT_EQ(fo::last_written, file("_scan.XY"));
  EXPECT_EQ(read_lines(dir / "_scan.XY").size(), 2u);
}

TEST_F(WriteFiles, MulticolumnFileRowsFollowTheLongestPatternAndBlankTheZoomedY) {
  tf::pattern_index = tf::nb_patterns = 2;
  tf::active_pattern = 1;
  tp::data_file(1).name = file("first.dat");
  std::vector<float> x1, y1, x2, y2;
  // The patterns differ in length, step and slope, so a value in the wrong column or row can't
  // pass for the right one.
  for (int i = 1; i <= 1000; ++i) x1.push_back(static_cast<float>(i)), y1.push_back(2.0f * i);
  for (int i = 1; i <= 800; ++i) x2.push_back(0.5f * i), y2.push_back(3.0f * i);
  slot(1, x1, y1);
  slot(2, x2, y2);
  tp::first_X = 0, tp::last_X = 999.5f;  // point 1000 of pattern 1 lies outside the axis
  // X and Y of both patterns.
  answers({"answer * 3 1", "answer * 4 1", "answer * 6 1", "answer * 7 1", "ok", "file " + file("both"), "ok"});
  fo::save_as_multi_file();
  ASSERT_EQ(fo::last_written, file("both.XYN"));
  std::vector<std::string> lines = read_lines(dir / "both.XYN");
  // Two header lines and one row for each of the 1000 points of the longer pattern.
  ASSERT_EQ(lines.size(), 1002u);
  EXPECT_EQ(lines[0], "!           X_ 1            Y_ 1           X_ 2            Y_ 2");
  // The rule has 16 hyphens for each column written: 64 for four columns here, 32 for the two
  // columns of the second file.
  EXPECT_EQ(lines[1], "!" + std::string(64, '-'));
  EXPECT_EQ(lines[2], "         1.00000         2.00000         0.50000         3.00000");
  EXPECT_EQ(lines[801], "       800.00000      1600.00000       400.00000      2400.00000");
  // Pattern 2 has run out after its 800th point, so the row ends after the columns of pattern 1.
  EXPECT_EQ(lines[802], "       801.00000      1602.00000");
  EXPECT_EQ(lines[1001], "      1000.00000");  // its Y is beyond the axis
  EXPECT_EQ(fo::multicolumn_file_name, file("both.XYN"));
  // Pattern 2 alone (the boxes start ticked): one block of 800 rows, 32 hyphens.
  tarquil::dialogs::clear_kept_items();
  answers({"answer * 3 0", "answer * 4 0", "ok", "file " + file("two.XYN"), "ok"});
  fo::save_as_multi_file();
  lines = read_lines(dir / "two.XYN");
  ASSERT_EQ(lines.size(), 802u);
  EXPECT_EQ(lines[1], "!" + std::string(32, '-'));
  EXPECT_EQ(lines[801], "       400.00000      2400.00000");
}

// ---------------------------------------------------------------- resampled file

TEST_F(WriteFiles, InstrumentCode0FileIsTheSplineOnTheGridAndReadsBack) {
  const auto oracle = read_oracles("tqr_write_files.txt");
  const std::vector<double>& ox = oracle.at("spline_x");
  const std::vector<double>& oy = oracle.at("spline_y");
  const std::vector<double>& oc = oracle.at("spline_counts");
  shown_scan("scan.dat", std::vector<float>(ox.begin(), ox.end()), std::vector<float>(oy.begin(), oy.end()), 5, 30);
  // Items 2, 4 and 6 are the start, the end and the step of the new grid.
  answers({"answer * 2 10", "answer * 4 20", "answer * 6 0.03", "ok", "ok"});
  fo::save_as_instrm_0_file();
  const fs::path out = dir / "scan_INSTRM0.dat";
  ASSERT_EQ(fo::last_written, out.string());
  // The step doesn't divide the range: 10 / 0.03 = 333.3, so the grid has 333 whole steps and 334
  // points and ends at 10 + 333 x 0.03 = 19.99. That end, and not the 20 typed, must stand in the
  // file and in save_xmax, or a reader would expect another number of points.
  EXPECT_EQ(tf::NPTS_read, 334);
  EXPECT_NEAR(fo::save_xmax, 19.99f, 1e-4f);
  const std::vector<std::string> lines = read_lines(out);
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "! INSTRM_0 file created by Tarquil:");
  EXPECT_EQ(lines[2].size(), 276u);
  EXPECT_EQ(lines[5], "      10.000000       0.030000      19.990000");
  // Six lines of heading, then ten counts to a line: 33 full lines and one with the last four.
  EXPECT_EQ(lines.size(), 6u + 34u);
  dims(15, 6000);
  fresh_script();
  ASSERT_TRUE(load(out, 2));
  ASSERT_EQ(tp::nombre_de_points(1), 334);
  ASSERT_EQ(oc.size(), 334u);
  for (int k = 1; k <= 334; ++k) {
    EXPECT_NEAR(tp::X(k, 1), 10.0 + 0.03 * (k - 1), 1e-4) << k;
    EXPECT_EQ(tp::Y(k, 1), static_cast<float>(oc[static_cast<std::size_t>(k - 1)])) << k;
  }
}

TEST_F(WriteFiles, InstrumentCode0CountsAreTheNearestIntegersOfTheValues) {
  // On a grid that falls on the points the spline gives the points' own
  // values: each count is written as its nearest integer, halves away from zero.
  struct row {
    // The values on both sides of a half matter most: 2.4 gives 2 and 2.5 gives 3, while 1.9 must
    // give 2, which cutting off the decimals would not do.
    float value;
    int count;
  } rows[] = {{61, 61}, {57, 57}, {69, 69}, {2.4f, 2}, {2.5f, 3}, {1.9f, 2}, {0.4f, 0}, {100.49f, 100}, {0, 0}};
  std::vector<float> x, y;
  for (const row& r : rows) {
    x.push_back(10.0f + 0.5f * static_cast<float>(x.size()));
    y.push_back(r.value);
  }
  shown_scan("counts.dat", x, y, 10, 14);
  answers({"answer * 2 10", "answer * 4 14", "answer * 6 0.5", "ok", "ok"});
  fo::save_as_instrm_0_file();
  const std::vector<std::string> lines = read_lines(dir / "counts_INSTRM0.dat");
  ASSERT_EQ(lines.size(), 7u);
  std::istringstream written(lines[6]);
  for (const row& r : rows) {
    // When the line has run out, the extraction leaves the variable as it was. Starting from -999
    // keeps a missing count from passing as the zero that the last row expects.
    int c = -999;
    written >> c;
    EXPECT_EQ(c, r.count) << r.value;
  }
}

TEST_F(WriteFiles, InstrumentCode0CheckcellLayoutAndZeroCounts) {
  tf::pattern_index = tf::nb_patterns = tf::active_pattern = 1;
  // A name without a full stop leaves no stem, so the output is plain _INSTRM0.dat.
  tp::data_file(1).name = file("zero");
  slot(1, {5.0f, 5.5f, 6.0f}, {0, 0, 0});
  tp::num_file_on_screen = 1;
  tp::Xmini = 5, tp::Xmaxi = 6;
  // Item 8 picks the other layout, in which four empty lines stand before the range line in place
  // of the usual heading. The start and end are not typed, so they come from the plot's limits.
  answers({"answer * 6 0.05", "answer * 8 1", "ok", "ok"});
  fo::save_as_instrm_0_file();
  const std::vector<std::string> lines = read_lines(dir / "_INSTRM0.dat");
  // Four empty lines, the range line and three lines of counts: from 5 to 6 in steps of 0.05 there
  // are 21 points, written as 10, 10 and 1. A pattern of zeros is still written in full.
  ASSERT_EQ(lines.size(), 8u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(lines[static_cast<std::size_t>(k)], "");
  EXPECT_EQ(lines[4], "       5.000000       0.050000       6.000000");
  EXPECT_EQ(lines[5], "       0       0       0       0       0       0       0       0       0       0");
  EXPECT_EQ(lines[7], "       0");
}

TEST_F(WriteFiles, InstrumentCode0CountsThatFillTheirFieldKeepABlankAndReadBack) {
  // Counts of eight digits (or a minus and seven) in I8 would run into the
  // count before them: each keeps a blank before it and all its digits, and
  // the file reads back as format 2, count for count.
  const std::vector<float> counts = {9999999.0f, 12345678.0f, -1234567.0f, 250.0f, 16000000.0f, -999999.0f, 7.0f};
  // The step typed below equals the spacing of the points, so each grid point falls on a data
  // point and the counts come out unchanged by the spline.
  std::vector<float> x;
  for (std::size_t k = 0; k < counts.size(); ++k) x.push_back(5.0f + 0.5f * static_cast<float>(k));
  tf::pattern_index = tf::nb_patterns = tf::active_pattern = 1;
  tp::data_file(1).name = file("big.dat");
  slot(1, x, counts);
  tp::num_file_on_screen = 1;
  tp::Xmini = 5, tp::Xmaxi = 8;
  tp::mean_counters = 1;
  answers({"answer * 6 0.5", "ok", "ok"});
  fo::save_as_instrm_0_file();
  ASSERT_EQ(fo::last_written, file("big_INSTRM0.dat"));
  const std::vector<std::string> lines = read_lines(dir / "big_INSTRM0.dat");
  ASSERT_FALSE(lines.empty());
  // 9999999 and -999999 have seven characters and fit I8 with a blank to spare. 12345678 and
  // -1234567 have eight, so their fields grow by one column.
  EXPECT_EQ(lines.back(), " 9999999 12345678 -1234567     250 16000000 -999999       7");

  dims(15, 6000);
  fresh_script();
  ASSERT_TRUE(load(dir / "big_INSTRM0.dat", 2));
  ASSERT_EQ(tp::nombre_de_points(1), static_cast<int>(counts.size()));
  for (std::size_t k = 0; k < counts.size(); ++k) {
    EXPECT_FLOAT_EQ(tp::X(static_cast<int>(k) + 1, 1), x[k]) << k;
    EXPECT_FLOAT_EQ(tp::Y(static_cast<int>(k) + 1, 1), counts[k]) << k;
  }
}

TEST_F(WriteFiles, InstrumentCode0CountsBeyondAnIntKeepTheirDigitsAndNoNumberIsInvented) {
  // Counts beyond the range of an int are written with all their digits
  // (not wrapped round into other counts) and read back as they were.
  const std::vector<float> counts = {3.0e9f, -4.5e9f, 250.0f, 1.0e12f, 2147483648.0f};
  std::vector<float> x;
  for (std::size_t k = 0; k < counts.size(); ++k) x.push_back(5.0f + 0.5f * static_cast<float>(k));
  shown_scan("huge.dat", x, counts, 5, 7);
  answers({"answer * 6 0.5", "ok", "ok"});
  fo::save_as_instrm_0_file();
  ASSERT_EQ(fo::last_written, file("huge_INSTRM0.dat"));
  const std::vector<std::string> lines = read_lines(dir / "huge_INSTRM0.dat");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), " 3000000000 -4499999744     250 999999995904 2147483648");
  dims(15, 6000);
  fresh_script();
  ASSERT_TRUE(load(dir / "huge_INSTRM0.dat", 2));
  ASSERT_EQ(tp::nombre_de_points(1), static_cast<int>(counts.size()));
  for (std::size_t k = 0; k < counts.size(); ++k) EXPECT_EQ(tp::Y(static_cast<int>(k) + 1, 1), counts[k]) << k;

  // A value that is not a finite number (a calculation's result) is no
  // count: nothing is written, and a file that stood there is kept.
  for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
    SCOPED_TRACE(bad);
    write_lines(dir / "odd_INSTRM0.dat", {"kept"});
    shown_scan("odd.dat", {5.0f, 5.5f, 6.0f}, {10.0f, bad, 12.0f}, 5, 6);
    answers({"answer * 6 0.5", "ok", "ok"});
    fo::save_as_instrm_0_file();
    EXPECT_EQ(fo::last_written, "");
    EXPECT_TRUE(boxed("is not a finite number: nothing has been saved"));
    EXPECT_EQ(read_lines(dir / "odd_INSTRM0.dat"), std::vector<std::string>{"kept"});
  }
}

// ---------------------------------------------------------------- single scans

TEST_F(WriteFiles, SingleScansReadBackThroughTheirBufferList) {
  // Twelve patterns take the numbering past 9. The names carry no leading zeros, so the list has
  // to follow the order of the scans, not that of the alphabet, in which set_s10 comes before
  // set_s2.
  tf::pattern_index = tf::nb_patterns = 12;
  tf::active_pattern = 1;
  tp::data_file(1).name = file("set.uxd");
  tp::scroll_name.raw = "set.uxd";
  tf::scan_date = "2026-12-19";
  tf::plot_title = "quartz";
  tp::longueur_d_onde(1) = 1.5406f;
  // The third scan gets a negative point to pin down the error column, which is the root of the
  // absolute value: -4 gives 2.0000 and not a NaN.
  for (int k = 1; k <= 12; ++k)
    slot(k, {10.0f, 10.5f, 11.0f}, {100.0f * k, k == 3 ? -4.0f : 25.0f, 0.0f});
  answers({"ok"});
  fo::save_as_single_scans();
  ASSERT_EQ(fo::last_written, file("set_scans.buf"));
  EXPECT_TRUE(boxed("message_box \"Tarquil\""));
  EXPECT_TRUE(boxed("  12 individual scan files have been created (INSTRM10 format)."));
  const std::vector<std::string> list = read_lines(dir / "set_scans.buf");
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list[0], "set_s1.dat");
  EXPECT_EQ(list[11], "set_s12.dat");
  const std::vector<std::string> s3 = read_lines(dir / "set_s3.dat");
  // Seven header lines and three points, so index 8 is the second point.
  ASSERT_EQ(s3.size(), 10u);
  EXPECT_EQ(s3[0], "! file created from: set.uxd");
  EXPECT_EQ(s3[5], "! WAVE (A):             1.54060");
  EXPECT_EQ(s3[8], "    10.5000   -4.0000    2.0000");

  dims(15, 6000);
  fresh_script();
  tf::data_file_name = file("set_scans.buf");
  // Reads the list named in data_file_name and fills the number of patterns and their file names.
  // The scans themselves are loaded afterwards, one by one.
  tf::lecture_fichier_tampon();
  ASSERT_TRUE(tp::io_ok);
  ASSERT_EQ(tf::nb_patterns, 12);
  // The names are copied out before dims is called again, so the loads below don't depend on what
  // the store still holds after it.
  std::vector<std::string> names;
  for (int k = 1; k <= 12; ++k) names.push_back(tp::data_file(k).name);
  dims(15, 6000);
  for (int k = 1; k <= 12; ++k) {
    ASSERT_TRUE(load(names[static_cast<std::size_t>(k - 1)], 1)) << k;
    ASSERT_EQ(tp::nombre_de_points(k), 3) << k;
    EXPECT_FLOAT_EQ(tp::Y(1, k), 100.0f * k);
    EXPECT_FLOAT_EQ(tp::Y(2, k), k == 3 ? -4.0f : 25.0f);
    EXPECT_FLOAT_EQ(tp::X(3, k), 11.0f);
  }
}

TEST_F(WriteFiles, SingleScansOfNamesWithBlanksCommasAndQuotesReadBackThroughTheirList) {
  // The buffer reader ends a name at a blank or a comma unless it is quoted:
  // the list names every scan so that each one reads back from its own file.
  struct row {
    const char* uxd;
    const char* line;  // the list's first line
    const char* scan;  // the first scan's file
  } rows[] = {
      {"my scans.uxd", "\"my scans_s1.dat\"", "my scans_s1.dat"},
      {"run,2.uxd", "\"run,2_s1.dat\"", "run,2_s1.dat"},
      {"'quoted.uxd", "\"'quoted_s1.dat\"", "'quoted_s1.dat"},
      {"it's \"x\" \xc3\xa9.v1.UXD", "'it's \"x\" \xc3\xa9.v1_s1.dat'", "it's \"x\" \xc3\xa9.v1_s1.dat"},
      {"plain.uxd", "plain_s1.dat", "plain_s1.dat"},
  };
  for (const row& r : rows) {
    dims(15, 6000);
    fresh_script();
    tf::pattern_index = tf::nb_patterns = 2;
    tf::active_pattern = 1;
    tp::data_file(1).name = file(r.uxd);
    tp::scroll_name.raw = r.uxd;
    tp::longueur_d_onde(1) = 1.5406f;
    for (int k = 1; k <= 2; ++k) slot(k, {10.0f, 10.5f}, {100.0f * k, 7.0f});
    answers({"ok"});
    fo::save_as_single_scans();
    ASSERT_FALSE(fo::last_written.empty()) << r.uxd;
    const std::vector<std::string> list = read_lines(fo::last_written);
    ASSERT_EQ(list.size(), 2u) << r.uxd;
    EXPECT_EQ(list[0], r.line) << r.uxd;
    ASSERT_TRUE(std::filesystem::exists(dir / r.scan)) << r.uxd;

    dims(15, 6000);
    fresh_script();
    tf::data_file_name = fo::last_written;
    tf::lecture_fichier_tampon();
    ASSERT_TRUE(tp::io_ok) << r.uxd;
    ASSERT_EQ(tf::nb_patterns, 2) << r.uxd;
    const std::string first = tp::data_file(1).name, second = tp::data_file(2).name;
    // The list holds bare names, and the reader puts the list's own folder before them.
    EXPECT_EQ(first, file(r.scan)) << r.uxd;
    dims(15, 6000);
    ASSERT_TRUE(load(first, 1)) << r.uxd;
    ASSERT_TRUE(load(second, 1)) << r.uxd;
    // The first intensities differ, 100 and 200, so two list entries that led to the same file
    // would be noticed.
    EXPECT_FLOAT_EQ(tp::Y(1, 1), 100.0f) << r.uxd;
    EXPECT_FLOAT_EQ(tp::Y(1, 2), 200.0f) << r.uxd;
  }
}

TEST_F(WriteFiles, LargeValuesKeepTheirColumnsInTheXyAndSingleScanFiles) {
  // A count that fills its field (10000 and more in F10.4, a time of flight of
  // 100000 us in F10.4) keeps a blank before it and all its digits, so that
  // the free-format reader finds every column; values that fit keep the
  // layout's own columns.
  struct row {
    float x, y;
  } rows[] = {{10.0f, 9999.0f}, {10.5f, 10000.0f}, {11.0f, 123456.25f}, {11.5f, -12345.25f}, {123456.75f, 250.0f}};
  std::vector<float> x, y;
  for (const row& r : rows) x.push_back(r.x), y.push_back(r.y);

  tf::pattern_index = tf::nb_patterns = 1;
  tf::active_pattern = 1;
  tp::data_file(1).name = file("big.uxd");
  tp::scroll_name.raw = "big.uxd";
  tp::longueur_d_onde(1) = 1.5406f;
  slot(1, x, y);
  answers({"ok"});
  fo::save_as_single_scans();
  const std::vector<std::string> scan = read_lines(dir / "big_s1.dat");
  ASSERT_EQ(scan.size(), 12u);
  EXPECT_EQ(scan[7], "    10.0000 9999.0000   99.9950");
  // The row grows by one column where the count would have touched the X before it. The third
  // value is the root of the count, here 100.
  EXPECT_EQ(scan[8], "    10.5000 10000.0000  100.0000");
  EXPECT_EQ(scan[9], "    11.0000 123456.2500  351.3634");

  // The new extension is what makes the XY file big_dat.XY, as the extension becomes part of that
  // name.
  tp::data_file(1).name = file("big.dat");
  tp::Xmini = 0, tp::Xmaxi = 200000;
  answers({"answer * 2 0", "answer * 4 200000", "ok", "ok"});
  fo::save_as_xy_file();
  ASSERT_EQ(fo::last_written, file("big_dat.XY"));
  const std::vector<std::string> xy = read_lines(dir / "big_dat.XY");
  ASSERT_EQ(xy.size(), 5u);
  EXPECT_EQ(xy[0], "    10.0000     9999.");
  EXPECT_EQ(xy[4], " 123456.7500      250.");

  for (const char* name : {"big_s1.dat", "big_dat.XY"}) {
    dims(15, 6000);
    fresh_script();
    ASSERT_TRUE(load(dir / name, 1)) << name;
    ASSERT_EQ(tp::nombre_de_points(1), 5) << name;
    const bool scans = std::string(name) == "big_s1.dat";
    for (int i = 1; i <= 5; ++i) {
      const row& r = rows[i - 1];
      EXPECT_FLOAT_EQ(tp::X(i, 1), r.x) << name << " " << i;
      // The XY file writes no decimals of the intensity.
      EXPECT_FLOAT_EQ(tp::Y(i, 1), scans ? r.y : std::round(r.y)) << name << " " << i;
    }
  }
}

// ---------------------------------------------------------------- zelfit peak files

TEST_F(WriteFiles, ZelfitCwlFileGivesTheModelAndTheModeInTheFitLayout) {
  tf::pattern_index = 1;
  tp::ZV_Format(1) = 0;
  tp::data_file(1).name = file("cw.dat");
  tf::short_file_name = "cw.dat";
  fo::cwl_model m;
  // Index 0 is not used, which leaves P(1) to P(12) for the global parameters and the two
  // backgrounds, then four per peak: position, intensity, width shift and eta shift. Two peaks
  // need 12 + 2 x 4 = 20, plus index 0. F holds the refinement flag of the same index.
  m.P.assign(21, 0.0f);
  m.F.assign(21, 0);
  m.P[2] = 0.5f, m.P[3] = 0.01f, m.P[4] = 0.02f, m.P[7] = 0.01f, m.P[9] = 0.3f, m.P[11] = 100, m.P[12] = 110;
  m.F[3] = 1, m.F[11] = m.F[12] = 1;
  m.P[13] = 30, m.P[14] = 1000, m.P[15] = 0.02f, m.F[13] = m.F[14] = 1;
  m.P[17] = 31, m.P[18] = 500, m.P[19] = 0.04f, m.F[17] = 1;
  m.range_start = 29, m.range_end = 32, m.lambda1 = 1.5406f, m.lambda2 = 1.5444f, m.cycles = 10, m.npeak = 2;
  // No answers: a successful save runs without a dialog or a box, and the file goes to the data
  // file's folder under a fixed name.
  answers({});
  ASSERT_TRUE(fo::save_as_zelfit_cwl_file(m));
  EXPECT_EQ(fo::last_written, file("old_zelfit_CWL.pik"));
  const std::vector<std::string> lines = read_lines(dir / "old_zelfit_CWL.pik");
  // The layout of the fit's starting files (the fit reads it back): two
  // background points at the range ends, the model's slot k being P(k + 1).
  const std::vector<std::string> expected = {
      "TITLE: cw.dat",
      "! Ang_init   Ang_fin  Nbac Npeak  Ncyc  Inte  Inst  Jobt  Cont Weight Corr Constr  Percent   IRF",
      "   29.0000   32.0000     2     2    10     1     0     1     0     0     0      0        0     0",
      "    1.540600    1.544400  <=  Lambda1 & Lambda2",
      "!  Global Profile Parameters:",
      "        0.500000     0      <= Kalph2/Kalph1 ratio      &  Flag ",
      "        0.010000     1      <= Asymmetry parameter(S_L) &    \"  ",
      "        0.020000     0      <= Asymmetry parameter(D_L) &    \"  ",
      "        0.000000     0      <= Parameter  U             &    \"  ",
      "        0.000000     0      <= Parameter  V             &    \"  ",
      "        0.010000     0      <= Parameter  W             &    \"  ",
      "        0.000000     0      <= Parameter  Z             &    \"  ",
      "        0.300000     0      <= Parameter Eta0           &    \"  ",
      "        0.000000     0      <= Parameter  X             &    \"  ",
      "!  Background Parameters:",
      "!    2Theta/TOF/Energy   Background    Flag",
      "       29.0000      100.0000     1",
      "       32.0000      110.0000     1",
      "!  Reflection Parameters:",
      "!       2Theta     Intensity    Shift-FWHM     Shift-Eta    Flags ",
      "     30.000000       1000.00      0.020000      0.000000  1  1  0  0",
      "     31.000000        500.00      0.040000      0.000000  1  0  0  0",
      "!  Chi2 =   0.000000E+00"};
  EXPECT_EQ(lines, expected);
  m.lambda2 = 0;  // one wavelength
  // Columns 50 to 55 are the Jobt field. It turns from 1 to 2 when the second wavelength is zero.
  EXPECT_EQ(fo::zelfit_cwl_lines(m)[2].substr(50, 6), "     2");
  // Three peaks would need 12 + 3 x 4 entries after index 0, 25 in all, and the vectors hold 21.
  // The save must refuse before it touches the file, so the earlier content is compared again.
  m.npeak = 3;  // more peaks than the vectors hold
  answers({"ok"});
  EXPECT_FALSE(fo::save_as_zelfit_cwl_file(m));
  EXPECT_EQ(read_lines(dir / "old_zelfit_CWL.pik"), expected);
}

TEST_F(WriteFiles, ZelfitTofFileHasItsBlocks) {
  tf::pattern_index = 1;
  tp::ZV_Format(1) = 9;
  tf::short_file_name = "bank1.dat";
  tp::data_file(1).name = file("bank1.dat");
  fo::tof_model m;
  m.nbac = 2, m.npeak = 3;
  // Index 0, six global parameters, one entry for each of the two backgrounds and six for each of
  // the three peaks: 1 + 6 + 2 + 18 = 27.
  m.P.assign(6 + 2 + 18 + 1, 0.0f);
  m.F.assign(m.P.size(), 0);
  // Each value gives away its index: P(k) is k / 2 and the flag is 1 for odd k. So 0.5 is P(1),
  // the first background 3.5 is P(7), and the first peak runs from 4.5 to 7.0, P(9) to P(14), with
  // flags 1 0 1 0 1 0.
  for (std::size_t k = 1; k < m.P.size(); ++k) m.P[k] = 0.5f * static_cast<float>(k), m.F[k] = static_cast<int>(k % 2);
  m.bac_tof = {5000, 9000};
  m.tof_init = 5000, m.tof_fin = 9000, m.percent = 2.5f, m.d_to_tof = 5000.123f, m.ncyc = 5, m.jobt = 1, m.weight = 1;
  const std::vector<std::string> lines = fo::zelfit_tof_lines(m);
  // Fifteen lines don't depend on the model's size; to these come one per background point and one
  // per peak.
  ASSERT_EQ(lines.size(), 15u + 2u + 3u);
  EXPECT_EQ(lines[1].size(), 95u);
  EXPECT_EQ(lines[2], "      5000.0000      9000.0000     2     3     5     9     1     0     1     0     0     3");
  // The coefficient is a float, and the nearest one to 5000.123 prints as 5000.123047 with six
  // decimals.
  EXPECT_EQ(lines[3], "   5000.123047  <=  d to T.O.F. coefficient");
  EXPECT_EQ(lines[5], "        0.5000     1      <= Global-Alpha &  Flag  ");
  EXPECT_EQ(lines[13], "     5000.0000        3.5000     1");
  EXPECT_EQ(lines[17], "        4.5000        5.0000        5.5000        6.0000        6.5000        7.0000   1 0 1 0 1 0");
  answers({});
  ASSERT_TRUE(fo::save_as_zelfit_tof_file(m));
  // The file must hold just what zelfit_tof_lines returned, so the checks on single lines above
  // hold for the saved file as well.
  EXPECT_EQ(read_lines(fs::path(fo::last_written)), lines);
  EXPECT_EQ(fs::path(fo::last_written).filename(), "old_zelfit_TOF.pik");
}

}  // namespace
