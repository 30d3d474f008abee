// The plotter's dialogs through the script backend: the format lists, the
// search, integer and choice questions, the X-space and constant dialogs,
// the pattern, section and detector lists, the save ranges and columns, the
// reflexion-text, microstructure and fit-point dialogs, the diffractometer
// and resolution dialogs, and the program-start services.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "crystlib/ftext.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/tqr_dialogs.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_micro.h"
#include "plotter/tqr_services.h"
#include "plotter/tqr_set.h"
#include "plotter/tqr_window.h"
#include "tools/stop_request/stop_request.h"
#include "tqr_calc_fixture.h"

namespace dl = tarquil::dialogs;
namespace calc = tarquil::calc;
namespace sv = tarquil::services;
namespace tw = tarquil::tqr_window_services;
namespace pv = tarquil::cw_diffraction_pv;
namespace fs = std::filesystem;

namespace {

// Fixture shared by these tests: it adds to the store of CalcStore a log file in the test's
// folder, forgotten dialog choices and cleared peak-shape parameters. A test feeds a script of
// answers, calls one dialog, then checks the program's globals and the dialog as last shown.
class Dialogs : public CalcStore {
 protected:
  // The base goes first, since the log path below is built from its folder. The dialogs keep their
  // items from one showing to the next, so without the clearing a test would open on the choices
  // of the test before it.
  void SetUp() override {
    CalcStore::SetUp();
    dl::clear_kept_items();
    tp::log_file_name = (dir / "tarquil.log").string();
    // Zeroes the value and the code of each parameter from U to Z in one chained assignment, so
    // the U, V and W checked later can only come from the dialog under test.
    for (int k = pv::par_u; k <= pv::par_z; ++k) pv::vs.pv(k) = pv::vs.code(k) = 0;
  }
  // Adds to the queue of scripted answers. Two calls in a row therefore make one longer script,
  // which some tests use to append the OK of a message box.
  static void answers(const std::vector<std::string>& a) { platform::script::add_answers(a); }
  static std::vector<std::string> log_lines() { return read_lines(tp::log_file_name); }
  // n patterns of three points each, named p<i>.dat.
  static void patterns(int n) {
    for (int i = 1; i <= n; ++i) {
      pattern(i, {10, 11, 12});
      tp::data_file(i).name = "p" + std::to_string(i) + ".dat";
    }
  }
  // Item k of the dialog shown last, counted from 1 as in the "answer * k value" scripts. There is
  // no range check: k must lie between 1 and the number of items.
  static const realwin::dialog_item& shown_item(int k) { return dl::last_shown.items[static_cast<std::size_t>(k - 1)]; }
};

// ---------------------------------------------------------------- format lists

TEST_F(Dialogs, FormatListsSetTheFormatAndTheFilter) {
  // The settings are read again with no set-up file named, so the remembered formats do not depend
  // on a test that ran before.
  tp::tarquil_file_setup.clear();
  tarquil::settings::read_tarquil_set(false);
  // With help on, the format list would also open its part of the user's guide, which
  // UsersGuideText covers.
  tp::help_files = false;
  using fn = void (*)(std::array<std::string, 2>&);
  // The item number in the scripts is the entry number plus 2: entry 9 is item 11, entry 4 is item
  // 6, entry 2 is item 4. An empty description or pattern means that text is not compared.
  struct row {
    const char* what;
    fn dialog;
    std::vector<std::string> script;
    int format;
    std::string description, pattern;
    int* remembered;
    int remembered_value;
  } rows[] = {
      {"data entry 9", dl::dialog_box_format, {"answer * 11 1", "ok"}, 9, " INSTRM=9: RX (Socabim)", "*.UXD",
       &tp::my_default_format, 9},
      {"raw entry 4", dl::dialog_box_format_raw_data, {"answer * 6 1", "ok"}, 54, "", "", &tp::my_raw_data_default_format,
       54},
      {"profile entry 2", dl::select_rietveld_format, {"answer * 4 1", "ok"}, 101, "101: Tessival PRF file", "*.PRF",
       &tp::my_rietveld_default_format, 101},
  };
  for (const row& r : rows) {
    // Both globals are reset for each row, so a value left by the row before cannot satisfy the
    // checks.
    tp::Num_file_format = 0;
    tp::prf_plot = false;
    std::array<std::string, 2> filter;
    answers(r.script);
    r.dialog(filter);
    EXPECT_EQ(tp::Num_file_format, r.format) << r.what;
    if (!r.description.empty()) {
      EXPECT_EQ(filter[0], r.description) << r.what;
    }
    if (!r.pattern.empty()) {
      EXPECT_EQ(filter[1], r.pattern) << r.what;
    }
    // Holds for every row, including the raw-data one whose exact description is not compared.
    EXPECT_FALSE(filter[0].empty()) << r.what;
    EXPECT_EQ(*r.remembered, r.remembered_value) << r.what;
    // Cancel afterwards: no format, the remembered choice kept, and the
    // dialog shows the last choice again.
    answers({"cancel"});
    r.dialog(filter);
    EXPECT_EQ(tp::Num_file_format, 0) << r.what;
    EXPECT_EQ(*r.remembered, r.remembered_value) << r.what;
  }
  // Only the last row, the profile list, can have set this, because each row starts by clearing
  // it. The cancel that followed did not take it back.
  EXPECT_TRUE(tp::prf_plot);
  EXPECT_EQ(tp::click_on_ok, 0);
  EXPECT_EQ(dl::last_shown.title, "      Format of Rietveld data file");
  EXPECT_EQ(shown_item(4).state, 1);
  // The data list: 14 buttons 11 units apart from y 31, OK 22 below the last.
  std::array<std::string, 2> filter;
  answers({"cancel"});
  dl::dialog_box_format(filter);
  EXPECT_EQ(dl::last_shown.width, 130);
  // The buttons are items 3 to 16, so the fourteenth stands 13 steps down, at 31 + 143 = 174, and
  // OK, item 17, at 196.
  EXPECT_EQ(shown_item(16).y, 31 + 11 * 13);
  EXPECT_EQ(shown_item(17).y, 31 + 11 * 13 + 22);
  // Item 11 is the entry 9 taken in the first row of the table; it is still ticked although two
  // cancels came after it.
  EXPECT_EQ(shown_item(11).state, 1);
}

TEST_F(Dialogs, ReaderQuestionsOpenOnTheirFirstAnswer) {
  int cps = 0;
  answers({"answer * 2 1", "ok"});
  tw::dialog_box_cps(cps);
  EXPECT_EQ(cps, 1);
  EXPECT_EQ(tp::click_on_ok, 1);
  // OK alone gives 0 although the run before chose the second answer: this question does not
  // reopen on the last choice, unlike the format lists above.
  answers({"ok"});
  tw::dialog_box_cps(cps);
  EXPECT_EQ(cps, 0);
  bool norm = true;
  answers({"answer * 2 1", "ok"});
  tw::instrm11_data_type(norm);
  EXPECT_FALSE(norm);
  // Cancel leaves the caller's variable untouched, so norm is still false from the run before.
  answers({"cancel"});
  tw::instrm11_data_type(norm);
  EXPECT_FALSE(norm);
  EXPECT_EQ(tp::click_on_ok, 0);
  EXPECT_EQ(dl::last_shown.width, 150);
  EXPECT_EQ(dl::last_shown.height, 70);
}

// A time-of-flight GSAS bank over constant-wavelength data is refused; alone it is taken.
TEST_F(Dialogs, GsasKindsAreNotMixed) {
  tp::log_file = true;
  // At index 2 an earlier pattern is already there, so its kind of data counts; at index 1,
  // further down, there is nothing to clash with.
  tarquil::tqr_file::pattern_index = 2;
  tp::data_tof = false;
  tp::io_ok = true;
  // The second "ok" answers the message box of the refusal.
  answers({"answer * 2 1", "ok", "ok"});
  tw::dialog_box_2theta_tof();
  EXPECT_FALSE(tp::io_ok);
  EXPECT_FALSE(tp::data_tof);
  EXPECT_TRUE(log_has("! Time of flight data cannot be mixed with constant wavelength data !"));
  const auto lines = log_lines();
  // Stops the test here if the log is too short, since the next line indexes from its end and
  // would otherwise read outside the vector.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "  => ! Time of flight data cannot be mixed with constant wavelength data !");
  tarquil::tqr_file::pattern_index = 1;
  tp::io_ok = true;
  // The refused choice was kept too: OK alone now selects time of flight.
  answers({"ok"});  // the choice of the last time is shown again
  tw::dialog_box_2theta_tof();
  EXPECT_TRUE(tp::io_ok);
  EXPECT_TRUE(tp::data_tof);
  // This index is a program global that the fixture's own set-up code does not touch, so the test
  // puts it back itself.
  tarquil::tqr_file::pattern_index = 0;
}

// ---------------------------------------------------------------- search and integer questions

TEST_F(Dialogs, PeakThresholds) {
  pattern(1, {10, 11});
  tp::num_file_on_screen = 1;
  tp::longueur_d_onde(1) = 1.5406f;
  tp::peak_critere = 0.5f;
  // The rows run in order and build on each other. Items 2, 4 and 6 are the thresholds, 8 to 10
  // select modes 2 to 4, and 12 is the iteration count. Blank thresholds give the defaults, and
  // counts of 12 or -1 fall back to 3 while 10 is accepted. In the last row the peak threshold
  // 0.07 is stored before the unreadable "x" stops the reading, so the count and mode stay at 10
  // and 2.
  struct row {
    std::vector<std::string> script;
    int click, iterations, mode;
    float peak, wavelength;
  } rows[] = {
      {{"answer * 2 ", "answer * 4 ", "answer * 6 ", "ok"}, 1, 3, 1, 0.02f, 1.5406f},
      {{"answer * 12 12", "answer * 10 1", "ok"}, 1, 3, 4, 0.02f, 1.79278f},
      {{"answer * 12 -1", "answer * 9 1", "ok"}, 1, 3, 3, 0.02f, 0.71354f},
      {{"answer * 12 10", "answer * 8 1", "ok"}, 1, 10, 2, 0.02f, 0.0f},
      {{"answer * 2 0.07", "answer * 4 x", "ok"}, 0, 10, 2, 0.07f, 0.0f},
  };
  for (const row& r : rows) {
    answers(r.script);
    dl::dialog_box_peak_thresholds();
    EXPECT_EQ(tp::click_on_ok, r.click);
    EXPECT_EQ(tp::nb_iter, r.iterations);
    EXPECT_EQ(tp::peak_search_jobtyp, r.mode);
    EXPECT_FLOAT_EQ(tp::peak_critere, r.peak);
    EXPECT_FLOAT_EQ(tp::longueur_d_onde(1), r.wavelength);
  }
  // Still the default from the first row: the unreadable "x" typed for it in the last row did not
  // overwrite it.
  EXPECT_FLOAT_EQ(tp::shoulder_critere, 2.0f);
  EXPECT_FLOAT_EQ(tp::background_critere, 0.05f);
  // Each search names itself in its title, not the program's default one.
  EXPECT_EQ(dl::last_shown.title, "Automatic peak search:");
  EXPECT_EQ(dl::last_shown.items.size(), 15u);
  // The background dialog has its own fields.
  answers({"answer * 2 ", "answer * 4 7", "ok"});
  // Here item 4 is the iteration count, not a threshold as in the peak dialog: the blank item 2
  // gives 0.05 and the 7 goes to nb_iter.
  dl::dialog_box_background_threshold();
  EXPECT_EQ(dl::last_shown.title, "Automatic background search:");
  EXPECT_EQ(tp::click_on_ok, 1);
  EXPECT_FLOAT_EQ(tp::background_critere, 0.05f);
  EXPECT_EQ(tp::nb_iter, 7);
}

TEST_F(Dialogs, EnterInteger) {
  // Numbers outside the range are pulled to its nearest end: 15 becomes 10, -1 becomes 0, 2000
  // becomes 1000. A start value of 50 is pulled to 10 even when the dialog is cancelled. A blank
  // field counts as 0 and is accepted, while "ab" keeps the old value and reports no OK.
  struct row {
    const char* keyword;
    int start;
    std::vector<std::string> script;
    int value, click;
    const char* prompt;
    const char* title = "Excluded regions:";  // the command asking
  } rows[] = {
      {"excluded regions", 2, {"answer * 2 15", "ok"}, 10, 1, "Number of excluded regions (<10):"},
      {"excluded regions", 2, {"answer * 2 10", "ok"}, 10, 1, "Number of excluded regions (<10):"},
      {"excluded regions", 2, {"answer * 2 -1", "ok"}, 0, 1, "Number of excluded regions (<10):"},
      {"excluded regions", 50, {"cancel"}, 10, 0, "Number of excluded regions (<10):"},
      {"iterations", 4, {"answer * 2 ", "ok"}, 0, 1, "Number of iterations for smoothing procedure:",
       "Conventional Smoothing:"},
      {"iterations", 4, {"answer * 2 ab", "ok"}, 4, 0, "Number of iterations for smoothing procedure:",
       "Conventional Smoothing:"},
      {"points in window", 5, {"answer * 2 2000", "ok"}, 1000, 1, "Number of points in window for Fourier filtering:",
       "Fourier Filtering:"},
  };
  for (const row& r : rows) {
    int v = r.start;
    answers(r.script);
    calc::dialog_box_enter_integer(r.keyword, v);
    EXPECT_EQ(v, r.value) << r.keyword << " " << r.script[0];
    EXPECT_EQ(tp::click_on_ok, r.click) << r.keyword << " " << r.script[0];
    EXPECT_EQ(shown_item(1).caption, r.prompt);
    EXPECT_EQ(dl::last_shown.title, r.title) << r.keyword;
  }
}

TEST_F(Dialogs, OrientationKeepsTheFirstChoice) {
  tp::orientation_paysage = true;
  answers({"answer * 2 1", "ok"});
  dl::orientation_box();
  EXPECT_FALSE(tp::orientation_paysage);
  // The second export opens with the first choice.
  tp::orientation_paysage = true;
  // OK without an answer: the kept item wins over the flag just set to true, so the flag comes
  // back false. Code that sets the flag beforehand cannot steer this dialog once it has been
  // answered.
  answers({"ok"});
  dl::orientation_box();
  EXPECT_FALSE(tp::orientation_paysage);
  EXPECT_EQ(shown_item(2).state, 1);
  EXPECT_EQ(dl::last_shown.title, "      Orientation");
}

// ---------------------------------------------------------------- X space, wavelength, coefficient

TEST_F(Dialogs, XSpaceWavelengthAndCoefficient) {
  patterns(2);
  tp::num_file_on_screen = 1;
  // Item 3 is energy. Picking it sets the axis legend and one of the three data flags, and the
  // other two must end up off.
  answers({"answer * 3 1", "ok"});
  calc::dialog_box_x_space();
  EXPECT_EQ(tp::legend_X.text, "Energy (Kev)");
  EXPECT_TRUE(tp::data_energy);
  EXPECT_FALSE(tp::data_2theta || tp::data_tof);
  answers({"ok"});
  calc::dialog_box_x_space();
  EXPECT_TRUE(tp::data_energy);

  // The limit is exclusive: 0.1 is refused and 0.1001 is taken. Cancel, a blank and "x" are
  // refused as well. A refusal keeps the wavelength already stored, which is why the expected
  // value carries over from row to row.
  struct row {
    std::vector<std::string> script;
    bool known;
    float stored;
  } rows[] = {{{"answer * 2 1.5406", "ok"}, true, 1.5406f}, {{"answer * 2 0.1", "ok"}, false, 1.5406f},
              {{"answer * 2 0.1001", "ok"}, true, 0.1001f}, {{"cancel"}, false, 0.1001f},
              {{"answer * 2 ", "ok"}, false, 0.1001f},      {{"answer * 2 x", "ok"}, false, 0.1001f}};
  for (const row& r : rows) {
    // Set to true before each row, so a refusal has to clear it rather than just leave it alone.
    tp::wl = true;
    answers(r.script);
    calc::select_longueurdonde(2);
    EXPECT_EQ(tp::wl, r.known) << r.script[0];
    EXPECT_EQ(tp::click_on_ok, r.known ? 1 : 0) << r.script[0];
    EXPECT_FLOAT_EQ(tp::longueur_d_onde(2), r.stored) << r.script[0];
  }
  EXPECT_EQ(shown_item(1).caption, " 2- p2.dat");
  EXPECT_EQ(dl::last_shown.title, " Enter wavelength (Å): ");
  tp::change_wl = true;
  // With both flags on, the caption is the profile title without its trailing blanks, in place of
  // the pattern's number and file name.
  tp::prf_plot = tp::ZV_Xtal = true;
  tp::PRF_reduit = "Profile title   ";
  answers({"cancel"});
  calc::select_longueurdonde(2);
  EXPECT_EQ(dl::last_shown.title, " Enter new wavelength (Å): ");
  EXPECT_EQ(shown_item(1).caption, "Profile title");

  tp::data_energy = false;
  tp::data_tof = true;
  answers({"answer * 2 -5", "ok"});
  // The number is stored even though coef_p1 ends up false, so p1 on its own does not tell whether
  // the coefficient can be used; the flag has to be tested.
  calc::coefficient_passage(1);
  EXPECT_FLOAT_EQ(tp::p1(1), -5.0f);
  EXPECT_FALSE(tp::coef_p1);
  tp::data_tof = false;
  answers({"answer * 2 7.5", "ok"});
  calc::coefficient_passage(1);
  EXPECT_TRUE(tp::coef_p1);
  EXPECT_EQ(dl::last_shown.title, "Enter p1 coefficient: t.o.f. = p1 . d(Å):");
}

// ---------------------------------------------------------------- pattern, section, detector lists

TEST_F(Dialogs, PatternList) {
  // The limit has to be raised before the allocation, which sizes the pattern arrays from it; the
  // 25 patterns are loaded only after that.
  tp::MaxCourbes = 30;
  tp::allocate_arrays();
  patterns(25);
  // One tick box for each of the 25 patterns, plus OK and Cancel. The dialog compares this count
  // with what it needs before it opens.
  tp::nb_item = 27;
  answers({"answer * 1 0", "answer * 2 0", "ok"});
  dl::new_dialog_box_select_files();
  EXPECT_EQ(dl::last_shown.width, 400);
  EXPECT_EQ(dl::last_shown.title, "Select files to plot -");
  // A column holds 20 boxes: the twentieth stands at 11 + 209 = 220, and the next starts a second
  // column at x 200, back at y 11. OK follows 20 below the last box.
  EXPECT_EQ(shown_item(20).x, 10);
  EXPECT_EQ(shown_item(20).y, 11 + 11 * 19);
  EXPECT_EQ(shown_item(21).x, 200);
  EXPECT_EQ(shown_item(21).y, 11);
  EXPECT_EQ(shown_item(26).y, shown_item(25).y + 20);
  EXPECT_EQ(shown_item(3).caption, " 3- p3.dat");
  // Patterns 1 and 2 were unticked, so 25 - 2 = 23 remain and the first one still ticked, number
  // 3, becomes the one on screen and gives its name to the Y legend.
  EXPECT_EQ(tp::nb_pattern_to_plot, 23);
  EXPECT_EQ(tp::num_file_on_screen, 3);
  EXPECT_EQ(tp::legend_Y.text, "p3.dat");
  EXPECT_TRUE(tp::select_files);
  EXPECT_FALSE(tp::trace_pattern(1));
  // Cancel: every loaded pattern counts; OK with nothing ticked counts none.
  answers({"cancel"});
  dl::new_dialog_box_select_files();
  EXPECT_EQ(tp::nb_pattern_to_plot, 25);
  EXPECT_FALSE(tp::select_files);
  std::vector<std::string> none;
  for (int i = 1; i <= 25; ++i) none.push_back("answer * " + std::to_string(i) + " 0");
  none.push_back("ok");
  answers(none);
  dl::new_dialog_box_select_files();
  EXPECT_EQ(tp::nb_pattern_to_plot, 0);
  // With nothing ticked there is no first pattern to move to, so the one on screen stays as it
  // was.
  EXPECT_EQ(tp::num_file_on_screen, 3);
  // Too few items reserved: the message, no dialog.
  tp::nb_item = 5;
  // This "ok" is for the message box, as the dialog itself is not opened.
  answers({"ok"});
  dl::new_dialog_box_select_files();
  EXPECT_TRUE(log_has(">> Allocation problem: dialog_item !"));
}

TEST_F(Dialogs, SectionsAndDetectors) {
  tp::MaxCourbes = 70;
  tp::allocate_arrays();
  // A section is ten patterns: section 2 starts at pattern 11, section 3 at 21, and seven sections
  // fill the 70 patterns allocated. The legend lists a partial choice and is empty when all are
  // taken. A not_traced of 0 means there is no pattern to check.
  struct row {
    std::vector<int> sections;
    std::string legend;
    int first_traced, not_traced;
  } rows[] = {{{2, 5}, "Sections no: 2,5", 11, 21},
              {{1, 2, 3, 4, 5, 6, 7}, "", 1, 0},
              {{3}, "Section no:  3", 21, 11}};
  for (const row& r : rows) {
    std::vector<std::string> s;
    // Every box is answered, on or off, so a row does not depend on the ticks left by the row
    // before.
    for (int k = 1; k <= 7; ++k) {
      const bool on = std::find(r.sections.begin(), r.sections.end(), k) != r.sections.end();
      s.push_back("answer * " + std::to_string(k) + (on ? " 1" : " 0"));
    }
    s.push_back("ok");
    answers(s);
    dl::dialog_box_select_sections();
    EXPECT_EQ(tp::legend_main.text, r.legend);
    EXPECT_EQ(tp::nb_section_to_plot, static_cast<int>(r.sections.size()));
    EXPECT_TRUE(tp::trace_pattern(r.first_traced));
    if (r.not_traced) {
      EXPECT_FALSE(tp::trace_pattern(r.not_traced));
    }
  }
  // The last row chose section 3 alone, which decides the detectors listed next: item 1 is counter
  // 21, and unticking item 2 drops pattern 22 and leaves nine.
  EXPECT_EQ(tp::num_section_to_plot, 3);
  answers({"answer * 2 0", "ok"});
  dl::dialog_box_select_detecteurs();
  EXPECT_EQ(shown_item(1).caption, "counter 21");
  EXPECT_EQ(tp::nb_pattern_to_plot, 9);
  EXPECT_FALSE(tp::trace_pattern(22));
  answers({"cancel"});
  dl::dialog_box_select_detecteurs();
  // Cancel differs from the pattern list: the count drops to 0 instead of going back to all, while
  // pattern 21 stays marked as traced.
  EXPECT_EQ(tp::nb_pattern_to_plot, 0);
  EXPECT_TRUE(tp::trace_pattern(21));
}

// ---------------------------------------------------------------- save ranges and columns

TEST_F(Dialogs, FreeFormatRange) {
  std::vector<float> x;
  for (int i = 0; i <= 100; ++i) x.push_back(10.0f + 0.1f * i);
  pattern(1, x);
  tp::num_file_on_screen = 1;
  tp::Xmini = 10.0f;
  tp::Xmaxi = 20.0f;
  // The pattern runs from 10 to 20 in steps of 0.1. An end one step outside, 9.9 or 20.1, is
  // accepted; two steps outside, 9.8 or 20.2, is refused with a message. A blank step reads as 0
  // and gets the message about the step, whereas an unreadable one is refused silently.
  struct row {
    const char *lo, *hi, *step;
    int click;
    const char* message;
  } rows[] = {
      {"9.9", "20.1", "0.1", 1, nullptr},
      {"9.8", "20", "0.1", 0, " !! 2theta_min < 10.000000 !!"},
      {"10", "20.2", "0.1", 0, " !! 2theta_max > 20.000000 !!"},
      {"15", "12", "0.1", 0, "!! 2theta_min > 2theta_max !!"},
      {"10", "20", "", 0, "!! Step in 2theta <= 0 !!"},
      {"10", "20", "x", 0, nullptr},
  };
  for (const row& r : rows) {
    // Otherwise a message logged by an earlier row could satisfy the check of this one.
    platform::script::clear_log();
    answers({std::string("answer * 2 ") + r.lo, std::string("answer * 4 ") + r.hi, std::string("answer * 6 ") + r.step,
             "answer * 8 1", "ok"});
    // Only a row that raises a message needs the extra "ok"; queued for the others, it would be
    // left over and answer the next row's dialog too early.
    if (r.message) answers({"ok"});
    // Starts at 1 so that the 0 expected after an accepted run shows that the dialog wrote it.
    int layout = 1;
    dl::dialog_box_2theta_limits(layout);
    EXPECT_EQ(tp::click_on_ok, r.click) << r.lo;
    if (r.message) {
      EXPECT_TRUE(log_has(r.message)) << r.message;
    }
    if (r.click) {
      EXPECT_EQ(layout, 0);
    }
  }
  EXPECT_EQ(shown_item(1).caption, "2theta_min (   10.000000 deg.) :");
  // The rejected text stays in the field for the user to correct.
  EXPECT_EQ(shown_item(6).text, "x");
  // The X,Y dialog starts from the last values; its end may lie beyond the data.
  answers({"answer * 2 9.9", "answer * 4 25", "ok", "ok"});
  dl::dialog_box_2theta_limits_xy();
  EXPECT_EQ(tp::click_on_ok, 0);
  EXPECT_TRUE(log_has(" !! 2theta_min < 10.0000 !!"));
  // Only the start is typed again. The end of 25 comes from the refused run, so a refusal does not
  // lose what was entered.
  answers({"answer * 2 12", "ok"});
  dl::dialog_box_2theta_limits_xy();
  EXPECT_EQ(tp::click_on_ok, 1);
  EXPECT_FLOAT_EQ(tp::Theta_fin, 25.0f);
  EXPECT_EQ(crystlib::trim(shown_item(4).text), "25.0000");
}

// The X,Y range dialog offers the data's limits rounded outward: OK on what
// it offers is accepted and keeps every point, for the limits of a pattern
// in each space of each kind of data, and for limits whose nearest text of
// four decimals lies inside them.
TEST_F(Dialogs, XYRangeOfferedIsAcceptedInEverySpace) {
  // Runs the dialog with OK alone on the current Xmini and Xmaxi and checks the range it hands
  // back. SCOPED_TRACE adds the label to each failure, since the many cases share these lines.
  const auto offered = [&](const std::string& what) {
    SCOPED_TRACE(what);
    // Zeros make the dialog offer the data's limits; other values would be taken as the last range
    // entered and shown instead.
    tp::Theta_ini = tp::Theta_fin = 0.0f;
    platform::script::clear_log();
    answers({"ok"});
    dl::dialog_box_2theta_limits_xy();
    EXPECT_EQ(tp::click_on_ok, 1);
    EXPECT_FALSE(log_has("!! 2theta_min"));
    EXPECT_LE(tp::Theta_ini, tp::Xmini);
    EXPECT_GE(tp::Theta_fin, tp::Xmaxi);
    // Rounding outward may widen the range by little more than one unit of the fourth decimal. The
    // bound grows with the value because near 12345 neighbouring floats are already about 0.001
    // apart, so a fixed 0.0002 could not be met there.
    EXPECT_LT(tp::Xmini - tp::Theta_ini, 2e-4f * std::max(1.0f, std::fabs(tp::Xmini)));
    EXPECT_LT(tp::Theta_fin - tp::Xmaxi, 2e-4f * std::max(1.0f, std::fabs(tp::Xmaxi)));
  };
  // With 2000 points the 2theta pattern ends near 54.58, the time of flight near 27679 and the
  // energy near 38.73, so the texts cover numbers of quite different lengths.
  const struct {
    const char* kind;
    float lo, step;
  } kinds[] = {{"2theta", 20.00123f, 0.0173f}, {"TOF", 3000.00042f, 12.34567f}, {"energy", 12.00007f, 0.01337f}};
  for (int k = 0; k < 3; ++k)
    for (int space = calc::space_raw; space <= calc::space_inv_d; ++space) {
      // Energy data are tried only in the raw, Q and d spaces.
      if (k == 2 && space != calc::space_raw && space != calc::space_q && space != calc::space_d) continue;
      tp::data_2theta = k == 0;
      tp::data_tof = k == 1;
      tp::data_energy = k == 2;
      std::vector<float> x;
      for (int i = 0; i < 2000; ++i) x.push_back(kinds[k].lo + kinds[k].step * static_cast<float>(i));
      pattern(1, x);
      tp::longueur_d_onde(1) = 1.54056f;
      tp::p1(1) = k == 1 ? 5000.0f : 30.0f;
      tp::coef_p1 = k != 0;
      tp::wl = k == 0;
      // The pattern was just loaded with raw values, but the turn before left X_space at its
      // target. Without this reset the conversion would start from the wrong space.
      tp::X_space = calc::space_raw;
      ASSERT_TRUE(calc::convert_raw_to_space(space));
      // The extremes are searched for because a conversion can reverse the order: d falls as
      // 2theta rises, so the first point is not always the smallest. The pointer range relies on
      // the points of pattern 1 lying side by side in memory.
      tp::Xmini = *std::min_element(&tp::X(1, 1), &tp::X(1, 1) + x.size());
      tp::Xmaxi = *std::max_element(&tp::X(1, 1), &tp::X(1, 1) + x.size());
      offered(std::string(kinds[k].kind) + " in space " + std::to_string(space) + " from " +
              std::to_string(tp::Xmini) + " to " + std::to_string(tp::Xmaxi));
    }
  // Limits picked for their rounding: 5.43214 is nearest to 5.4321, which would cut off the last
  // point, so 5.4322 has to be offered. Likewise -0.00004 is nearest to zero, above the limit, and
  // needs -0.0001. The pair 10 and 20 is exact already.
  for (const auto& [lo, hi] : std::vector<std::pair<float, float>>{
           {2.25224f, 5.43214f}, {0.00004f, 0.99996f}, {-0.00004f, 12345.12341f}, {10.0f, 20.0f}}) {
    tp::Xmini = lo;
    tp::Xmaxi = hi;
    offered(std::to_string(lo) + " to " + std::to_string(hi));
  }
  // The limit as offered is the bound: one unit of the last decimal below it
  // is refused.
  tp::Xmini = 2.25224f;
  tp::Xmaxi = 5.43214f;
  tp::Theta_ini = tp::Theta_fin = 0.0f;
  answers({"answer * 2 2.2521", "ok", "ok"});
  dl::dialog_box_2theta_limits_xy();
  EXPECT_EQ(tp::click_on_ok, 0);
  EXPECT_TRUE(log_has(" !! 2theta_min < 2.2522 !!"));
  EXPECT_EQ(shown_item(1).caption, "2theta_min (    2.2522 deg.) : ");
  EXPECT_EQ(shown_item(3).caption, "2theta_max (    5.4322 deg.) : ");
}

TEST_F(Dialogs, ColumnsToSave) {
  patterns(2);
  tp::nb_item = 9;
  std::vector<int> xs, ys;
  // Items 3 and 4 are the X boxes of the two patterns, 6 and 7 their Y boxes. With all four off
  // nothing is left to save; the second "ok" closes the message about it.
  answers({"answer * 3 0", "answer * 4 0", "answer * 6 0", "answer * 7 0", "ok", "ok"});
  dl::save_colonnes_dialog_box(xs, ys);
  EXPECT_EQ(tp::click_on_ok, 0);
  EXPECT_TRUE(log_has("! No selected column !"));
  // The ticks are kept while the item count stays: one Y box is enough.
  answers({"answer * 7 1", "ok"});
  dl::save_colonnes_dialog_box(xs, ys);
  EXPECT_EQ(tp::click_on_ok, 1);
  // The results are one flag per pattern, not a list of pattern numbers: {0, 1} means the Y column
  // of pattern 2 alone.
  EXPECT_EQ(xs, (std::vector<int>{0, 0}));
  EXPECT_EQ(ys, (std::vector<int>{0, 1}));
  EXPECT_EQ(dl::last_shown.width, 200);
}

// ---------------------------------------------------------------- reflexion texts, microstructure, fit points

TEST_F(Dialogs, PerPhaseReflexionText) {
  // Three items per phase and three more: 6 for one phase, 12 for three. Each extra phase moves
  // the button down by 10, from 50 to 70 for two more.
  struct row {
    int phases;
    std::size_t items;
    double button_y;
  } rows[] = {{1, 6, 50}, {3, 12, 70}};
  for (const row& r : rows) {
    tp::NPHASE = r.phases;
    tp::nb_item = 3 * r.phases + 3;
    // Set again for each row, because the row before ended with the index flag of phase 1 off.
    for (int i = 1; i <= r.phases; ++i) tp::write_indices_reflexion(i) = tp::write_position_reflexion(i) = true;
    answers({"answer * 3 0", "ok"});
    dl::reflexion_text_dialog_box3();
    EXPECT_EQ(dl::last_shown.items.size(), r.items);
    EXPECT_EQ(shown_item(static_cast<int>(r.items) - 1).y, r.button_y);
    EXPECT_FALSE(tp::write_indices_reflexion(1));
    // Labels stay on as long as some phase still shows its indices. With one phase, unticking item
    // 3 removes the last of them; with three, phases 2 and 3 remain.
    EXPECT_EQ(tp::display_reflexion_labels, r.phases > 1);
    EXPECT_TRUE(tp::write_position);
    // This dialog leaves 0 even after OK, so a caller cannot use the flag to tell whether it was
    // accepted.
    EXPECT_EQ(tp::click_on_ok, 0);
  }
  // The same count again: the items as left, not the flags.
  tp::write_indices_reflexion(1) = true;
  answers({"ok"});
  dl::reflexion_text_dialog_box3();
  EXPECT_FALSE(tp::write_indices_reflexion(1));
}

TEST_F(Dialogs, MicrostructureKindsAreNotMixed) {
  answers({"ok"});
  dl::zvmic_dialog_box();
  EXPECT_TRUE(tp::WHP_plot);
  EXPECT_EQ(tp::click_on_ok, 1);
  // Item 2 asks for the ASS kind while a WHP plot is there. The second "ok" closes the message,
  // and the flags of the existing plot must come through unchanged.
  answers({"answer * 2 1", "ok", "ok"});
  dl::zvmic_dialog_box();
  EXPECT_TRUE(log_has("WHP and ASS plots can not be mixed: please Reset !!"));
  EXPECT_TRUE(tp::WHP_plot);
  EXPECT_FALSE(tp::ASS_plot);
  EXPECT_EQ(tp::click_on_ok, 0);
}

TEST_F(Dialogs, FitPoints) {
  std::vector<float> x(25, 1.0f);
  pattern(1, x);
  tp::num_file_on_screen = 1;
  // The trailing blanks test the trimming: the caption below ends right after the bracket.
  tp::hkl(3) = "(1 1 0)   ";
  tarquil::tqr_file::mic_hkl_labels = true;
  tarquil::tqr_file::mic_labels_pattern = 1;
  // The test allocates this array itself, for the largest number of points, because the dialog
  // writes one flag per point into it.
  tp::fit_point = crystlib::farray<bool, 1>(tp::MaxPoints);
  answers({"answer * 3 0", "ok"});
  calc::fit_points_dialog_box();
  EXPECT_EQ(dl::last_shown.width, 300);
  EXPECT_EQ(shown_item(3).caption, "  3: (1 1 0)");
  // As in the pattern list, 20 boxes make a column: point 21 opens the second one at x 110, and OK
  // stands below the last box of that column.
  EXPECT_EQ(shown_item(21).x, 110);
  EXPECT_EQ(shown_item(26).y, shown_item(25).y + 15);
  EXPECT_EQ(shown_item(26).x, 110);
  EXPECT_FALSE(tp::fit_point(3));
  EXPECT_TRUE(tp::fit_point(4));
  answers({"answer * 3 0", "cancel"});
  calc::fit_points_dialog_box();
  // Cancel does more than drop the new untick: point 3, excluded by the OK before, is included
  // again.
  EXPECT_TRUE(tp::fit_point(3));
  int answer = 0;
  answers({"yes"});
  calc::fit_all_points_dialog_box(answer);
  EXPECT_EQ(answer, 1);
  answers({"no"});
  calc::fit_all_points_dialog_box(answer);
  EXPECT_EQ(answer, 0);
  // These label globals outlive the test, so they are switched off for whatever runs next.
  tarquil::tqr_file::mic_hkl_labels = false;
  tarquil::tqr_file::mic_labels_pattern = 0;
}

// ---------------------------------------------------------------- instrument and resolution

TEST_F(Dialogs, Diffractometer) {
  pattern(1, {10, 11});
  tp::num_file_on_screen = 1;
  tp::log_file = true;
  answers({"answer * 3 1", "ok"});
  dl::dialog_box_diffractometer();
  EXPECT_FLOAT_EQ(pv::vs.pv(pv::par_u), 0.016f);
  EXPECT_FLOAT_EQ(pv::vs.pv(pv::par_v), -0.01f);
  EXPECT_FLOAT_EQ(pv::vs.pv(pv::par_w), 0.008f);
  EXPECT_EQ(tp::my_diffracto(1), 2);
  auto lines = log_lines();
  // The log ends with a block of several lines, read here from its end; the length is checked
  // first so that the index cannot go below zero.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[lines.size() - 5], "  => diffractometer:   INEL CPS120 (U=0.016; V=-0.01; W=0.008)");
  EXPECT_EQ(lines[lines.size() - 3], "                  U:   0.01600");
  EXPECT_EQ(dl::diffractometer_label(4).size(), 64u);
  // Preset 8 with blank fields: W 0.05; then preset 8 cancelled: no diffractometer, no log.
  answers({"answer * 12 1", "ok", "answer * 4 ", "answer * 6 ", "answer * 8 ", "answer * 10 ", "ok"});
  dl::dialog_box_diffractometer();
  EXPECT_EQ(tp::my_diffracto(1), 8);
  EXPECT_FLOAT_EQ(pv::vs.pv(pv::par_u), 0.0f);
  EXPECT_FLOAT_EQ(pv::vs.pv(pv::par_w), 0.05f);
  EXPECT_FLOAT_EQ(tp::my_W, 0.05f);
  const std::size_t before = log_lines().size();
  // The list reopens on the preset taken last, so "ok" alone leads to its fields again, and the
  // cancel there drops the whole choice, not just the new values.
  answers({"ok", "cancel"});
  dl::dialog_box_diffractometer();
  EXPECT_EQ(tp::my_diffracto(1), 0);
  EXPECT_EQ(dl::last_diffractometer, 0);
  EXPECT_EQ(log_lines().size(), before);
}

TEST_F(Dialogs, ResolutionRanges) {
  // A start below 0 becomes 0 and an end above 179 becomes 179. Blank fields give the full range,
  // and so does 30 to 30.5, a range too narrow to be used.
  struct row {
    const char *lo, *hi;
    float want_lo, want_hi;
  } rows[] = {{"30", "30.5", 0, 179}, {"-200", "120", 0, 120}, {"20", "200", 20, 179}, {"", "", 0, 179}};
  for (const row& r : rows) {
    // Start values that appear in none of the expected results, so a range the dialog failed to
    // write would show.
    float lo = 5, hi = 100;
    answers({std::string("answer * 12 ") + r.lo, std::string("answer * 14 ") + r.hi, "ok"});
    dl::dialog_box_caglioti_params(lo, hi);
    EXPECT_EQ(tp::click_on_ok, 1);
    EXPECT_FLOAT_EQ(lo, r.want_lo) << r.lo;
    EXPECT_FLOAT_EQ(hi, r.want_hi) << r.hi;
  }
  // A blank Y: U, V, W, X stored, nothing else.
  float lo = 10, hi = 90;
  // A marker: it must still be 9 after the blank Y has stopped the dialog.
  tp::my_Z = 9;
  answers({"answer * 5 0.1", "answer * 7 0.2", "answer * 9 0.3", "answer * 11 0.4", "answer * 13 ", "ok"});
  dl::dialog_box_irf_hg_hl(lo, hi);
  EXPECT_EQ(tp::click_on_ok, 0);
  EXPECT_FLOAT_EQ(tp::my_X, 0.4f);
  EXPECT_FLOAT_EQ(tp::my_Z, 9);
  // Only Y is answered this time; the other fields still hold what was typed before the failed OK.
  answers({"answer * 13 0.5", "ok"});
  dl::dialog_box_irf_hg_hl(lo, hi);
  EXPECT_EQ(tp::click_on_ok, 1);
  EXPECT_FLOAT_EQ(tp::my_Y, 0.5f);
  // No range was entered in this dialog, so the caller's limits come back as they went in.
  EXPECT_FLOAT_EQ(lo, 10);
  EXPECT_FLOAT_EQ(hi, 90);
}

// ---------------------------------------------------------------- program starts

TEST_F(Dialogs, ProgramStartsFromArgumentVectors) {
  // Blanks in both the folder and the program name: a start that went through a command line split
  // at blanks would fail here.
  const fs::path bin = dir / "my tools";
  fs::create_directories(bin);
  const fs::path prog = bin / "show args";
  write_lines(prog, {"#!/bin/sh", "exit 0"});
  // The file needs the execute permission, or the start itself would be refused.
  fs::permissions(prog, fs::perms::owner_all);
  tp::version(3) = "Windows version";
  tp::version(4) = "DOS version (2)";
  fs::create_directories(dir / "data");
  tp::data_directory = (dir / "data").string();
  sv::argument_area area;
  // A windowed program starts in the data folder too.
  sv::execute(3, prog.string() + "   ", area, "my file.dat ");
  EXPECT_TRUE(logged("spawn").back().find("args [\"my file.dat\"] dir \"" + tp::data_directory + "\"") !=
              std::string::npos)
      << logged("spawn").back();
  sv::execute(3, prog.string(), area);
  // Without a file name the list is empty, rather than holding one blank argument.
  EXPECT_TRUE(logged("spawn").back().find("args []") != std::string::npos);
  // A command-line program: its chosen files follow, in the data folder.
  sv::get_dos_arguments = [](int, sv::argument_area& a) {
    a = {"a.dat", "b out.txt", ""};
    return true;
  };
  sv::execute(4, prog.string(), area, "in.dat");
  EXPECT_TRUE(logged("spawn").back().find("args [\"in.dat\",\"a.dat\",\"b out.txt\"] dir \"" + tp::data_directory) !=
              std::string::npos)
      << logged("spawn").back();
  const std::size_t spawns = logged("spawn").size();
  // An answer of false abandons the start: the number of spawns must stay the same.
  sv::get_dos_arguments = [](int, sv::argument_area&) { return false; };
  sv::execute(4, prog.string(), area, "in.dat");
  EXPECT_EQ(logged("spawn").size(), spawns);
  // The hook is a global and would outlive this test, so one that simply agrees is left in place.
  sv::get_dos_arguments = [](int, sv::argument_area&) { return true; };
  EXPECT_FALSE(fs::exists(dir / "tqr_temp.bat"));
  // A program that does not start: a message naming it.
  answers({"ok"});
  sv::execute(3, (dir / "none").string(), area);
  EXPECT_TRUE(log_has("The program could not be started: " + (dir / "none").string()));
  // The editor of the settings gets the file as one argument.
  tp::my_editor = prog.string();
  tp::num_edit = 3;
  sv::edition_fichier("notes of run.txt");
  EXPECT_TRUE(logged("spawn").back().find("args [\"notes of run.txt\"]") != std::string::npos);
}

TEST_F(Dialogs, SelectionCurveAndPlotWindow) {
  int n = 0;
  // Called before this test loads a pattern: n goes from 0 to 1 and no extra curve is counted in
  // sup.
  sv::create_selected_hkl_file(1, n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(tp::sup, 0);
  pattern(1, {10, 11, 12}, {5, 6, 7});
  tp::num_file_on_screen = 1;
  tp::MIC_pattern(1).type = 4;
  sv::create_selected_hkl_file(3, n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(tp::sup, 1);
  // Point 3 of pattern 1, at (12, 7), is copied into the selection curve, which is pattern 2. As
  // the second selected point it takes slot 2; the curve has its own colour but the type of its
  // source.
  EXPECT_FLOAT_EQ(tp::X(2, 2), 12);
  EXPECT_FLOAT_EQ(tp::Y(2, 2), 7);
  EXPECT_EQ(tp::MIC_pattern(2).color, 255);
  EXPECT_EQ(tp::MIC_pattern(2).type, 4);
  // Four different numbers, so that limits copied to the wrong field would show.
  tp::Xmini = 1, tp::Xmaxi = 2, tp::Ymini = 3, tp::Ymaxi = 4;
  tp::zoom = true;
  tp::grad_auto_X = false;
  sv::init_grad();
  EXPECT_FLOAT_EQ(tp::zoom_Xmax, 2);
  EXPECT_FLOAT_EQ(tp::zoom_Ymin, 3);
  EXPECT_FALSE(tp::zoom);
  EXPECT_TRUE(tp::grad_auto_X && tp::auto_Ymax);
}

TEST_F(Dialogs, UsersGuideText) {
  fs::create_directories(dir / "docs");
  write_lines(dir / "docs" / "tarquil.ins",
              {"intro", "  the data files format:", "  1: X,Y", "  2: free", "1.2  open a file", "end"});
  ::setenv("TARQUIL", dir.c_str(), 1);
  // Shows the guide from the first heading up to the second, without the line of the second. The
  // headings match the beginning of a line, and the indent in front of the first does not matter.
  sv::tarquil_ins_text("the data files format:", "1.2  open ");
  EXPECT_NE(tp::Tarquil_ins_window, 0);
  EXPECT_TRUE(log_has("2: free"));
  EXPECT_FALSE(log_has("1.2  open a file"));
  // The data-format list shows its part of the guide and closes it after.
  platform::script::clear_log();
  tp::help_files = true;
  std::array<std::string, 2> filter;
  answers({"cancel"});
  dl::dialog_box_format(filter);
  ::unsetenv("TARQUIL");
  EXPECT_TRUE(log_has("1: X,Y"));
  // The guide window lasts only as long as the list: its handle is back to 0 even after a cancel.
  EXPECT_EQ(tp::Tarquil_ins_window, 0);
  // The guide of the project holds every heading the dialogs look for.
  const std::vector<std::string> guide = read_lines(fs::path(TEST_DATA_DIR).parent_path().parent_path() / "docs" /
                                                    "tarquil.ins");
  // A heading changed in the guide must be changed in the dialogs and here too. Only the beginning
  // of a trimmed line is compared, so the text after these words may differ.
  for (const char* heading : {"the data files format:", "the raw data files format:", "1.2  open ",
                              "4.1 Automatic peak search", "4.4 Select background", "6.9 Profile fitting",
                              "6.10 Reload"}) {
    bool found = false;
    for (const std::string& l : guide) found = found || crystlib::trim(l).rfind(heading, 0) == 0;
    EXPECT_TRUE(found) << heading;
  }
}

}  // namespace

// ---------------------------------------------------------------- stop-request file and run boxes

namespace {

TEST_F(Dialogs, StopRequestFileTexts) {
  const std::string file = (dir / "tessival.tmp").string();
  // 0 means go on, -1 stop, 1 ended normally. Blanks around the text are ignored but case matters:
  // a file whose text is not recognised, even an empty line, counts as a request to stop, while an
  // absent file does not.
  struct row {
    const char* what;
    std::vector<std::string> lines;  // none: no file
    int state;
  } rows[] = {{"absent", {}, 0},
              {"stop", {"TESSIVAL STOP REQUIRED"}, -1},
              {"finish", {"TESSIVAL FINISH REQUIRED"}, -1},
              {"waiting", {"WAITING COMMAND"}, 0},
              {"normal end", {"NORMAL END OF TESSIVAL"}, 1},
              {"leading blanks", {"   NORMAL END OF TESSIVAL  "}, 1},
              {"lower case", {"normal end of tessival"}, -1},
              {"empty line", {""}, -1}};
  for (const row& r : rows) {
    // Needed for the "absent" row and so that no row reads the text of another.
    fs::remove(file);
    if (!r.lines.empty()) write_lines(file, r.lines);
    EXPECT_EQ(stop_request::run_state(file), r.state) << r.what;
  }
  // In the suite's configuration folder: $TESSIVAL first; a blank one is
  // taken as unset, and the rule of every program goes on ($TARQUIL here).
  ::setenv("TESSIVAL", dir.c_str(), 1);
  EXPECT_EQ(stop_request::path(), file);
  ::setenv("TESSIVAL", "  ", 1);
  // Kept so that the variable can be put back below; an empty value is treated as unset and
  // removed again.
  const std::string old_tarquil = platform::os::get_env("TARQUIL");
  ::setenv("TARQUIL", (dir / "tarquil").c_str(), 1);
  EXPECT_EQ(stop_request::path(), (dir / "tarquil" / "tessival.tmp").string());
  if (old_tarquil.empty()) ::unsetenv("TARQUIL");
  else ::setenv("TARQUIL", old_tarquil.c_str(), 1);
  ::unsetenv("TESSIVAL");
}

TEST_F(Dialogs, RunBoxesWriteThePollTheFileAndCloseWithTheEngine) {
  ::setenv("TESSIVAL", dir.c_str(), 1);
  const fs::path file = dir / "tessival.tmp";
  // A short interval keeps the polling loop from slowing the test; the usual 0.2 is put back at
  // the end.
  sv::run_poll_seconds = 0.01f;
  int polls = 0;
  sv::engine_running = [&] { return ++polls < 3; };  // the fake engine ends after two reads
  sv::stop_refinement_dialog_box();
  // The engine ended by itself, so the file still holds the waiting text and no stop request.
  EXPECT_EQ(read_lines(file), (std::vector<std::string>{"WAITING COMMAND"}));
  EXPECT_TRUE(logged("dialog \"Stop Tessival refinement ?\" shown modeless").size() == 1u);
  EXPECT_EQ(sv::stop_owner, 0);
  // The counter starts again so that the second box also sees the engine running for two reads and
  // ended at the third.
  polls = 0;
  sv::waiting_box();
  EXPECT_TRUE(log_has("\"Press button to continue\""));
  EXPECT_EQ(sv::waiting_owner, 0);
  EXPECT_GE(polls, 3);
  // The stop button: the request is written and both boxes close.
  sv::engine_running = [] { return true; };
  answers({"button 1"});
  sv::stop_refinement_dialog_box();
  EXPECT_EQ(read_lines(file), (std::vector<std::string>{"TESSIVAL STOP REQUIRED"}));
  EXPECT_EQ(sv::stop_owner, 0);
  // The button press was consumed, which shows that the box closed because of it.
  EXPECT_EQ(platform::script::answers_left(), 0u);
  sv::engine_running = [] { return true; };
  sv::run_poll_seconds = 0.2f;
  ::unsetenv("TESSIVAL");
}

TEST_F(Dialogs, ReadingBoxByMode) {
  tp::file_name = "scan.dat  ";
  // The mode is matched as a whole: the shortened "rea" does not count as "read the data" and gets
  // the general text.
  const std::pair<const char*, const char*> rows[] = {{"read the data", "Tarquil is reading the data"},
                                                      {"process", "Processing data for plot. Please wait ..."},
                                                      {"rea", "Reading and process the data"}};
  for (const auto& [mode, text] : rows) {
    // Without this the file name logged for an earlier mode would satisfy the second check.
    platform::script::clear_log();
    tw::create_reading_data_box(mode);
    EXPECT_TRUE(log_has(text)) << mode;
    EXPECT_TRUE(log_has("scan.dat:")) << mode;
  }
  // One call is enough after three boxes were created in turn; the handle must be 0 afterwards.
  tw::destroy_reading_data_box();
  EXPECT_EQ(tp::reading_data_box, 0);
}

}  // namespace

// The labels loaded with a microstructure set caption that set's points
// only: a second set without labels shows the bare numbers, and no set owns
// them once labels are off.
TEST_F(Dialogs, FitPointsCaptionTheLabelsOfTheirOwnSet) {
  namespace tf = tarquil::tqr_file;
  std::vector<float> x(4, 1.0f);
  pattern(1, x);
  pattern(2, x);
  tp::hkl(2) = "(2 0 0)";
  tf::mic_hkl_labels = true;
  tf::mic_labels_pattern = 1;
  tp::fit_point = crystlib::farray<bool, 1>(tp::MaxPoints);
  // The owner stays pattern 1 throughout. Row 2 looks at another pattern with labels on, row 3 at
  // the owner with labels off; both must give the bare number, so the two conditions are tested
  // separately.
  const struct {
    bool labels;
    int on_screen;
    const char* caption;
  } rows[] = {{true, 1, "  2: (2 0 0)"}, {true, 2, "  2: "}, {false, 1, "  2: "}};
  for (const auto& r : rows) {
    tf::mic_hkl_labels = r.labels;
    tp::num_file_on_screen = r.on_screen;
    answers({"ok"});
    calc::fit_points_dialog_box();
    EXPECT_EQ(shown_item(2).caption, r.caption) << r.on_screen << r.labels;
  }
  tf::mic_hkl_labels = false;
  tf::mic_labels_pattern = 0;
}
