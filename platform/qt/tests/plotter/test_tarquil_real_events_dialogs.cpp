// tarquil's look dialogs, run in this process on the Qt backend on the
// engine's profile file of the bundled example and driven as a user drives
// them: the command chosen from the menu bar with clicks, the dialog's
// opening values read from its fields, values typed (good, out of range, a
// word), scroll bars and boxes clicked, OK, Cancel or Enter pressed, and a
// warning answered. What the plotter then holds (the frame, the graduations,
// the legends, the lines) is read once the dialog has gone.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <filesystem>
#include <fstream>

#include "platform/qt/tests/plotter/tarquil_dialog_play.h"

namespace {

using namespace tarquil_dialog_play;

// The fixture holds no state or set-up of its own. What differs from one dialog to the next is
// carried by its dialog_case, so a new dialog is covered by a new entry in the list below and not
// by code here.
class TarquilDialogs : public ::testing::TestWithParam<dialog_case> {};

// One body serves the whole list. A case gives its menu path, a title, a function that builds the
// steps played on the dialog, a function that reads the plotter afterwards, and the pairs expected
// in seen.
TEST_P(TarquilDialogs, OpenedFromTheMenuAnsweredAsAUserDoes) { play(GetParam()); }

// The profile file opened again and again from the File menu, as a user
// looking at successive refinements does: each opening shows the three
// curves with their legends (the slots counted from the first each time, so
// that the fourth opening writes nothing past the store).
TEST(TarquilRealEventsFiles, AProfileFileOpenedAgainShowsItsCurvesAsTheFirstTime) {
  // Kept because the current directory belongs to the whole process; it is put back at the end so
  // that tests run later in the same process start from where this one did.
  const std::string here = platform::os::current_directory();
  const fs::path dir = tarquil_example_session("tarquil_dialogs_reopen");
  // A fatal check, since the steps below wait for curves that can come from this file alone. Going
  // on without it would end in a stalled script and not in a clear message.
  ASSERT_TRUE(fs::exists(dir / "sic_zn.prf"));
  // Both lists are filled by the steps, which hold them by reference and run inside tarquil_main,
  // long after this loop has ended. They must therefore be declared outside the loop and outlive
  // the player.
  std::vector<std::string> legends;
  std::vector<int> counts;
  std::vector<player::step> steps;
  // The loop only queues work: a pass appends the steps that open the file, then one that waits
  // for the curves and notes them. Nothing is opened until tarquil_main runs.
  for (int k = 0; k < 4; ++k) {
    add_open_steps(steps, "Open Rietveld/profile file", "Format of Rietveld data file", 4, dir / "sic_zn.prf");
    steps.push_back({"the curves drawn", [&] {
                       // Returning false leaves the step to be tried again. The curves count as
                       // drawn when no dialog is up, the first curve has points and the reading
                       // box is gone; noting the legends sooner could catch a file half read.
                       if (qt_input::modal() || tp::nombre_de_points(1) == 0 || tp::reading_data_box != 0) return false;
                       // Slots are counted from 1 up to and including Npat, and their legends
                       // joined in brackets. For this file Npat is 4, which gives
                       // "[Yobs][Ycalc][Yobs-Ycalc][Bragg_position]". Slots left over from an
                       // earlier opening would lengthen the string.
                       std::string l;
                       for (int i = 1; i <= tp::Npat; ++i) l += "[" + tp::data_file(i).comment + "]";
                       legends.push_back(l);
                       // Noted beside the string so that a wrong number of slots shows up as a
                       // plain number too. The push and the return of true go together: a second
                       // run of this step would add a fifth entry and fail the comparison.
                       counts.push_back(tp::Npat);
                       return true;
                     }});
  }
  // Exit must come after the four openings, because it is what lets tarquil_main return to the
  // checks below. The question it raises is left to the next step.
  steps.push_back({"Exit", [] {
                     qt_input::action(qt_input::main_window(), "Exit")->trigger();
                     return true;
                   }});
  // The result of the click is the result of the step, so the script moves on when the button has
  // been pressed and not merely when the step has been tried.
  steps.push_back({"yes to the quit question", [] { return qt_input::click_modal_button("Yes"); }});
  // The player has to exist before tarquil_main is entered: that call keeps control until the
  // program ends, and the steps are played meanwhile. The steps are moved in, as they are not
  // needed here again.
  player p(std::move(steps), qt_input::wind_down);
  EXPECT_EQ(tarquil::main_window::tarquil_main({}), 0);
  // The script's own failure is checked apart from the legends, so that a step that went wrong is
  // reported by itself beside the mismatch it causes in the two lists.
  EXPECT_EQ(p.failure(), "");
  const std::string first = "[Yobs][Ycalc][Yobs-Ycalc][Bragg_position]";
  // Four copies of the same string, one for each opening. The comparison fails if an opening was
  // not noted as well as when a later one differs from the first.
  EXPECT_EQ(legends, std::vector<std::string>(4, first));
  // The first 4 is the number of openings, the second the slots expected after each. The round
  // brackets matter: with braces the vector would hold just two elements.
  EXPECT_EQ(counts, std::vector<int>(4, 4));
  ::unsetenv("TARQUIL");
  // The process leaves the session's folder before the folder is removed. Otherwise it could be
  // left standing in a directory that no longer exists, and some systems refuse to remove the
  // current one.
  platform::os::set_current_directory(here);
  // With an error code given, a removal that fails is reported through ec and does not throw, so
  // leftovers on the disk do not turn a good run into a failed test.
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The path of the menu command, outermost menu first, shared by the six frame width cases. A
// renamed entry is then changed in one place.
const QStringList frame_width_menu{"Plot", "Frame width"};

// The last argument names each test after its case, so case names must be unique and made of
// letters, digits and underscores, as gtest requires. In the expected pairs, a key may be recorded
// in seen without being listed: the title kept by "multiply" is one.
INSTANTIATE_TEST_SUITE_P(
    Look, TarquilDialogs,
    ::testing::Values(
        // The frame width: a value in the range taken, one outside it or a
        // word left, Cancel leaving it.
        dialog_case{"frame_width_taken", frame_width_menu, "Frame width:",
                    [](seen_t& s) { return type_and_press(s, "Frame width:", {1, 2}, 2, "0.5", "OK"); },
                    [](seen_t& s) { s["setting"] = num(tp::frame_width_setting); },
                    {{"open1", "Frame width [0.2-0.8]:"}, {"open2", "0.70"}, {"setting", "0.5"}}},
        dialog_case{"frame_width_by_enter", frame_width_menu, "Frame width:",
                    [](seen_t& s) { return type_and_press(s, "Frame width:", {}, 2, "0.8", nullptr); },
                    [](seen_t& s) { s["setting"] = num(tp::frame_width_setting); }, {{"setting", "0.8"}}},
        // Its arrows step the width by 0.01 and stop at the range's end.
        dialog_case{"frame_width_by_arrows", frame_width_menu, "Frame width:",
                    [](seen_t& s) {
                      // Written out by hand because the field has to be read between two groups of
                      // key presses, with OK pressed after both.
                      return std::vector<player::step>{{"Up, Up, Page Up twice, OK", [&s] {
                                                          QWidget* d = qt_input::modal_titled("Frame width:");
                                                          QWidget* f = item(d, 2);
                                                          // The test comes before anything is touched. A step
                                                          // that returns false is played again, so past this
                                                          // line the keys are pressed once and the step must
                                                          // end with true.
                                                          if (!f) return false;
                                                          // The click puts the field in use, as a user would
                                                          // do before reaching for the arrow keys.
                                                          qt_input::click(f);
                                                          QTest::keyClick(f, Qt::Key_Up);
                                                          QTest::keyClick(f, Qt::Key_Up);
                                                          // From 0.70, two steps of 0.01 give 0.72. It is read
                                                          // now because the Page Up presses below change the
                                                          // same field.
                                                          s["stepped"] = shown(d, 2);
                                                          QTest::keyClick(f, Qt::Key_PageUp);
                                                          QTest::keyClick(f, Qt::Key_PageUp);
                                                          // The end of the range is 0.80, eight small steps
                                                          // above 0.72. Two Page Up presses must leave the
                                                          // field there and not beyond. The field shows two
                                                          // decimals, while num writes the setting as "0.8",
                                                          // hence the two spellings expected.
                                                          s["at the end"] = shown(d, 2);
                                                          qt_input::click(qt_input::button(d, "OK"));
                                                          return true;
                                                        }}};
                    },
                    [](seen_t& s) { s["setting"] = num(tp::frame_width_setting); },
                    {{"stepped", "0.72"}, {"at the end", "0.80"}, {"setting", "0.8"}}},
        dialog_case{"frame_width_out_of_range", frame_width_menu, "Frame width:",
                    [](seen_t& s) { return type_and_press(s, "Frame width:", {}, 2, "0.81", "OK"); },
                    [](seen_t& s) { s["setting"] = num(tp::frame_width_setting); }, {{"setting", "0.7"}}},
        dialog_case{"frame_width_word", frame_width_menu, "Frame width:",
                    [](seen_t& s) { return type_and_press(s, "Frame width:", {}, 2, "wide", "OK"); },
                    [](seen_t& s) { s["setting"] = num(tp::frame_width_setting); }, {{"setting", "0.7"}}},
        dialog_case{"frame_width_cancelled", frame_width_menu, "Frame width:",
                    [](seen_t& s) { return type_and_press(s, "Frame width:", {}, 2, "0.3", "Cancel"); },
                    [](seen_t& s) { s["setting"] = num(tp::frame_width_setting); }, {{"setting", "0.7"}}},
        // The legends typed; the positions refused out of their range with
        // the warning that names the range.
        dialog_case{"legend_text", {"Text", "legend Text"}, "Enter plot legend:",
                    [](seen_t& s) { return type_and_press(s, "Enter plot legend:", {1, 3, 5}, 2, "Two theta", "OK"); },
                    [](seen_t& s) { s["x legend"] = tp::legend_X.text; },
                    {{"open1", "X legend:"}, {"open3", "Y legend:"}, {"open5", "Main title:"},
                     {"x legend", "Two theta"}}},
        dialog_case{"legend_position_out_of_range",
                    {"Text", "Legends positions"},
                    "Enter positions and rotation values:",
                    [](seen_t& s) {
                      // Items 5, 6 and 7 are read at opening, then 1.5 is typed into item 5, past
                      // the upper end of 1. The position must stay at 0.6, the value the field
                      // opened with.
                      auto v = type_and_press(s, "Enter positions and rotation values:", {5, 6, 7}, 5, "1.5", "OK");
                      // Added after the typing steps because the warning is the answer to their
                      // OK; placed before them it would wait for a box that nothing has raised.
                      v.push_back({"the warning", [&s] {
                                     QWidget* m = qt_input::modal_titled("WARNING !");
                                     if (!m) return false;
                                     // A message box can also hold a label for its picture, which
                                     // has no text. Skipping empty labels keeps that one from
                                     // wiping out the sentence; among several labels with text,
                                     // the last one found is kept.
                                     for (QLabel* l : m->findChildren<QLabel*>())
                                       if (!l->text().isEmpty()) s["warning"] = l->text().toStdString();
                                     // Pressed after the text has been copied, since the labels
                                     // may go away with the box.
                                     return qt_input::click_modal_button("OK");
                                   }});
                      return v;
                    },
                    [](seen_t& s) { s["x"] = num(tp::legend_X.position_X); },
                    {{"open5", "0.6"}, {"open6", "0.92"}, {"open7", "0"},
                     {"warning", "!! X position in the 0. - 1. range !!"}, {"x", "0.6"}}},
        // The horizontal line: a value within the drawn range with its box
        // ticked draws it.
        dialog_case{"horizontal_line",
                    {"Plot", "draw horizontal line"},
                    "Draw horizontal line:",
                    [](seen_t& s) {
                      return std::vector<player::step>{{"a value, the box, OK", [&s] {
                                                          QWidget* d = qt_input::modal_titled("Draw horizontal line:");
                                                          // Both the dialog and its box must be there before
                                                          // anything is typed, so a dialog still being built
                                                          // is simply tried again.
                                                          if (!d || !item(d, 3)) return false;
                                                          // Read before the click, so that "clear" here and
                                                          // "ticked" below together prove that the click did
                                                          // the ticking.
                                                          s["open3"] = shown(d, 3);
                                                          // The middle of the drawn range is worked out from
                                                          // the range itself, so the case does not depend on
                                                          // the pattern's intensities. With ends of 0 and 1000
                                                          // it types 500. The middle lies inside whichever end
                                                          // is the larger.
                                                          qt_input::type(item(d, 2), num(tp::first_y / 2 + tp::last_y / 2).c_str());
                                                          qt_input::click(item(d, 3));
                                                          // The box is read back while the dialog is still
                                                          // open; after OK there may be nothing left to read.
                                                          s["ticked"] = shown(d, 3);
                                                          qt_input::click(qt_input::button(d, "OK"));
                                                          return true;
                                                        }}};
                    },
                    [](seen_t& s) { s["draw"] = tp::draw_horiz_line ? "yes" : "no"; },
                    {{"open3", "clear"}, {"ticked", "ticked"}, {"draw", "yes"}}},
        // The graduations: a click on the right arrow of the major X bar
        // moves it by one, its value beside it follows, OK keeps it.
        dialog_case{"graduations",
                    {"Options", "Graduations"},
                    "Select numbers of X and Y graduations:",
                    [](seen_t& s) {
                      // The bar, the number beside it and the kept setting are compared with the
                      // bar's opening value, so the case holds whatever number of intervals the
                      // plot starts with.
                      return std::vector<player::step>{
                          {"the right arrow of the bar, OK", [&s] {
                             QWidget* d = qt_input::modal_titled("Select numbers of X and Y graduations:");
                             QWidget* bar = item(d, 2);
                             if (!bar) return false;
                             s["open1"] = shown(d, 1);
                             // Taken before the click, as the later differences are measured from
                             // it. The text must read as a whole number, or std::stoi throws.
                             const int before = std::stoi(shown(d, 2));
                             // When the two agree a fixed phrase is recorded, as the number itself
                             // is not known beforehand. When they differ the label's own text is
                             // recorded, and so appears in the failure message.
                             s["label at opening"] = shown(d, 3) == std::to_string(before) ? "the bar's" : shown(d, 3);
                             // The point is 4 pixels in from the right edge at half height, which
                             // falls on the arrow and not on the trough. A bar 200 wide and 16
                             // high is clicked at (196, 8). A click on the trough would move it by
                             // a page instead.
                             qt_input::click(bar, QPoint(bar->width() - 4, bar->height() / 2));
                             s["bar moved by"] = num(std::stoi(shown(d, 2)) - before);
                             // The label is measured from the bar's opening value and not from its
                             // own, so a label that was out of step at the start cannot pass by
                             // moving by one.
                             s["label moved by"] = num(std::stoi(shown(d, 3)) - before);
                             // Stored as text because seen is what carries values from the steps
                             // to the function that reads the plotter afterwards, where the local
                             // variable no longer exists.
                             s["before"] = num(before);
                             qt_input::click(qt_input::button(d, "OK"));
                             return true;
                           }}};
                    },
                    [](seen_t& s) {
                      // With a bar that opened at 5, the kept number must be 6 and the difference
                      // 1. A result of 0 would mean that OK had dropped the change.
                      s["kept moved by"] = num(tp::grad_X.nb - std::stoi(s["before"]));
                      // A number chosen by hand must leave the automatic graduations off, or the
                      // choice would not be what the axis uses.
                      s["auto"] = tp::grad_auto_X ? "yes" : "no";
                    },
                    {{"open1", "Number of major X intervals:"}, {"label at opening", "the bar's"},
                     {"bar moved by", "1"}, {"label moved by", "1"}, {"kept moved by", "1"}, {"auto", "no"}}},
        dialog_case{"frame_features",
                    {"Options", "Frame features"},
                    "Select frame features:",
                    [](seen_t& s) {
                      // Items 1, 28 and 29 are read at opening and item 29 is clicked. It starts
                      // ticked, so the click clears it, and the upper line must then be off in the
                      // plotter.
                      return std::vector<player::step>{click_item(s, "Select frame features:", {1, 28, 29}, 29, "OK")};
                    },
                    [](seen_t& s) { s["up line"] = tp::X_line_up ? "yes" : "no"; },
                    {{"open1", "Frame line thickness:"}, {"open28", "ticked"}, {"open29", "ticked"},
                     {"clicked29", "clear"}, {"up line", "no"}}},
        dialog_case{"grid",
                    {"Options", "Grid"},
                    "- Plot Grid -",
                    [](seen_t& s) { return std::vector<player::step>{click_item(s, "- Plot Grid -", {1, 2}, 1, "OK")}; },
                    [](seen_t& s) {
                      // Both directions are read although one box was clicked. This catches a
                      // dialog that hands a box's value to the wrong axis or sets the two
                      // together.
                      s["x grid"] = tp::grille_X ? "yes" : "no";
                      s["y grid"] = tp::grille_Y ? "yes" : "no";
                    },
                    {{"open1", "clear"}, {"open2", "clear"}, {"clicked1", "ticked"}, {"x grid", "yes"},
                     {"y grid", "no"}}},
        dialog_case{"grid_cancelled",
                    {"Options", "Grid"},
                    "- Plot Grid -",
                    [](seen_t& s) { return std::vector<player::step>{click_item(s, "- Plot Grid -", {}, 1, "Cancel")}; },
                    [](seen_t& s) { s["x grid"] = tp::grille_X ? "yes" : "no"; },
                    {{"x grid", "no"}}},
        dialog_case{"write_graduations",
                    {"Text", "Write graduations"},
                    "- Write graduations -",
                    [](seen_t& s) {
                      // Both boxes open ticked and the second is clicked, so the wanted result is
                      // one axis on and the other off, which shows which box belongs to which
                      // axis.
                      return std::vector<player::step>{click_item(s, "- Write graduations -", {1, 2}, 2, "OK")};
                    },
                    [](seen_t& s) {
                      s["x"] = tp::grad_X.write ? "yes" : "no";
                      s["y"] = tp::grad_Y.write ? "yes" : "no";
                    },
                    {{"open1", "ticked"}, {"open2", "ticked"}, {"x", "yes"}, {"y", "no"}}},
        // The patterns' pen width and style: one pattern plotted, so no
        // question for all of them; a dialog for each curve of the profile.
        dialog_case{"pen_width",
                    {"Options", "Patterns Pen width"},
                    "",
                    [](seen_t& s) { return std::vector<player::step>{each_curve(s, 2, "3", 0)}; },
                    [](seen_t& s) { s["pen"] = num(tarquil::tqr_plot::pattern_record(1).pen_width); },
                    {{"open1", "Select pen width:"}, {"open2", "1"}, {"pen", "3"},
                     {"titles", "[ 1- sic_zn.prf][ 2- ][ 3- ][ 4- ]"}}},
        dialog_case{"style",
                    {"Options", "Patterns Style"},
                    "",
                    [](seen_t& s) { return std::vector<player::step>{each_curve(s, 0, "", 5)}; },
                    [](seen_t& s) { s["style"] = num(tarquil::tqr_plot::pattern_record(1).style); },
                    {{"open1", "Select pattern style:"}, {"style", "3"},
                     {"titles", "[ 1- sic_zn.prf][ 2- ][ 3- ][ 4- ]"}}},
        // The step of the pseudo-3D lines.
        dialog_case{"lines_3d_step",
                    {"Plot", "plot  3D", "3d lines"},
                    "",
                    [](seen_t& s) {
                      // The step looks for its window by itself, as the title is matched on its
                      // beginning and not in full.
                      return std::vector<player::step>{{"a step, OK", [&s] {
                                                          QWidget* d = qt_input::modal();
                                                          // The tests run from left to right: the title is
                                                          // asked for when there is a dialog, and item 1 when
                                                          // the title fits. Another dialog in front just makes
                                                          // the step wait.
                                                          if (!d || !d->windowTitle().startsWith("Enter the step") ||
                                                              !item(d, 1))
                                                            return false;
                                                          // The opening value, 1, differs from the 5 typed
                                                          // next, so a step that was not taken over cannot
                                                          // pass for one that was.
                                                          s["open1"] = shown(d, 1);
                                                          qt_input::type(item(d, 1), "5");
                                                          qt_input::click(qt_input::button(d, "OK"));
                                                          return true;
                                                        }}};
                    },
                    [](seen_t& s) {
                      // OK has two effects and both are checked: the step typed is kept, and the
                      // pseudo-3D lines are switched on.
                      s["step"] = num(tp::lines3D_step);
                      s["on"] = tp::lines_3d ? "yes" : "no";
                    },
                    {{"open1", "1"}, {"step", "5"}, {"on", "yes"}}},
        // The calculations on the measured pattern: the smoothed curve of
        // the iterations typed, the normalisation to the rate typed, the
        // intensities multiplied, the peaks found with the thresholds shown.
        dialog_case{"smoothing",
                    {"Calculations", "Smoothing", "Conventional Smoothing"},
                    "Conventional Smoothing:",
                    [](seen_t& s) { return type_and_press(s, "Conventional Smoothing:", {1, 2}, 2, "2", "OK"); },
                    [](seen_t& s) {
                      // The smoothed curve is held in the slot just after the plotted patterns, so
                      // with 4 patterns it is number 5. The title is read there if sup tells that
                      // such a curve exists; otherwise "none" is recorded, which is what the
                      // cancelled case expects.
                      s["curve"] = tp::sup ? tp::data_file(tp::Npat + 1).title : "none";
                      // Smoothing changes intensities and not the number of points, so the new
                      // curve must be as long as the first pattern.
                      s["points kept"] = tp::nombre_de_points(tp::Npat + 1) == tp::nombre_de_points(1) ? "yes" : "no";
                    },
                    {{"open1", "Number of iterations for smoothing procedure:"}, {"curve", "smoothed_curve"},
                     {"points kept", "yes"}},
                    true},
        dialog_case{"smoothing_cancelled",
                    {"Calculations", "Smoothing", "Conventional Smoothing"},
                    "Conventional Smoothing:",
                    [](seen_t& s) { return type_and_press(s, "Conventional Smoothing:", {}, 2, "2", "Cancel"); },
                    [](seen_t& s) { s["curve"] = tp::sup ? tp::data_file(tp::Npat + 1).title : "none"; },
                    {{"curve", "none"}},
                    true},
        dialog_case{"normalisation",
                    {"Calculations", "Normalization"},
                    "Normalization:",
                    [](seen_t& s) { return type_and_press(s, "Normalization:", {1, 2}, 2, "50", "OK"); },
                    [](seen_t& s) {
                      // The highest intensity of the first pattern, its points counted from 1 to
                      // the last inclusive. After a normalisation to 50 the highest point must
                      // stand at 50.
                      float top = 0;
                      for (int k = 1; k <= tp::nombre_de_points(1); ++k) top = std::max(top, tp::Y(k, 1));
                      s["top"] = num(top);
                    },
                    {{"open1", "Enter normalization rate: [100]:"}, {"open2", "100"}, {"top", "50"}},
                    true},
        dialog_case{"normalisation_word",
                    {"Calculations", "Normalization"},
                    "Normalization:",
                    [](seen_t& s) { return type_and_press(s, "Normalization:", {}, 2, "high", "OK"); },
                    [](seen_t& s) {
                      // The same search for the highest point. As "high" does not read as a
                      // number, the intensities must be untouched and the top stay at 926, the
                      // pattern's own maximum.
                      float top = 0;
                      for (int k = 1; k <= tp::nombre_de_points(1); ++k) top = std::max(top, tp::Y(k, 1));
                      s["top"] = num(top);
                    },
                    {{"top", "926"}},
                    true},
        dialog_case{"multiply",
                    {"Calculations", "Multiply X and/or Y"},
                    "",
                    [](seen_t& s) {
                      // Items 2 and 4 hold the two coefficients. The one for X is left at 1, so
                      // the intensities alone are scaled.
                      return std::vector<player::step>{{"the Y coefficient, OK", [&s] {
                                                          QWidget* d = qt_input::modal();
                                                          if (!d || !item(d, 4)) return false;
                                                          s["title"] = d->windowTitle().toStdString();
                                                          // Labels and values are read before the typing,
                                                          // while item 4 still shows its opening 1.
                                                          for (int k : {1, 2, 3, 4}) s["open" + std::to_string(k)] = shown(d, k);
                                                          qt_input::type(item(d, 4), "2");
                                                          qt_input::click(qt_input::button(d, "OK"));
                                                          return true;
                                                        }}};
                    },
                    [](seen_t& s) {
                      // Twice the pattern's own maximum is expected: 2 x 926 = 1852. The figure is
                      // tied to the one in "normalisation_word", so a change of the example's data
                      // means changing both.
                      float top = 0;
                      for (int k = 1; k <= tp::nombre_de_points(1); ++k) top = std::max(top, tp::Y(k, 1));
                      s["top"] = num(top);
                    },
                    {{"open1", "X multiplying coefficient:"}, {"open2", "1"}, {"open3", "Y multiplying coefficient:"},
                     {"open4", "1"}, {"top", "1852"}},
                    true},
        dialog_case{"peak_search",
                    {"Points Selection", "Automatic peak search"},
                    "Automatic peak search:",
                    [](seen_t& s) {
                      // Three windows follow one another here: the thresholds, the message with
                      // the count, and the warning. Each step recognises its own window, so that
                      // none of them answers the box of another.
                      return std::vector<player::step>{
                          {"the thresholds, OK", [&s] {
                             QWidget* d = qt_input::modal_titled("Automatic peak search:");
                             // Item 14 is asked for because the next step uses it to tell this
                             // dialog from the message that follows.
                             if (!d || !item(d, 14) || !item(d, 2)) return false;
                             for (int k : {1, 2, 3, 4, 5, 6, 7, 11, 12, 13}) s["open" + std::to_string(k)] = shown(d, k);
                             // Nothing is typed, so the search runs with the thresholds that were
                             // shown at opening.
                             qt_input::click(qt_input::button(d, "OK"));
                             return true;
                           }},
                          {"the count of peaks", [&s] {
                             QWidget* m = qt_input::modal();
                             // The message is recognised by what it lacks: a modal window with
                             // item 14 is still the thresholds dialog. Without this test, the step
                             // could press OK there and take it for the count.
                             if (!m || item(m, 14)) return false;
                             for (QLabel* l : m->findChildren<QLabel*>())
                               if (l->text().contains("peaks have been found")) s["found"] = "yes";
                             // OK is pressed whether or not the sentence was found. If it was not,
                             // "found" stays unset and the case fails on its expected value,
                             // without leaving the script waiting at an open box.
                             return qt_input::click_modal_button("OK");
                           }},
                          // More than 100 peaks in this pattern: no automatic fit.
                          {"the warning on the count", [&s] {
                             // This step has to find its warning for the script to go on, so the
                             // case covers a pattern with many peaks; one with few would need
                             // other steps.
                             QWidget* m = qt_input::modal_titled("! Warning !");
                             if (!m) return false;
                             s["warned"] = "yes";
                             return qt_input::click_modal_button("OK");
                           }}};
                    },
                    [](seen_t&) {},
                    {{"open1", "Peak threshold: [default= 0.02]:"}, {"open2", "0.02"},
                     {"open3", "Shoulder threshold: [default= 2.]:"}, {"open4", "2"},
                     {"open5", "Background threshold: [default= 0.05]:"}, {"open6", "0.05"},
                     {"open7", "ticked"}, {"open11", "Iterations num. for smoothing [0-10 /default= 3]:"},
                     {"open12", "3"}, {"open13", "clear"}, {"found", "yes"}, {"warned", "yes"}},
                    true},
        // A vertical line outside the drawn range is refused without a word:
        // its box ticked draws nothing.
        dialog_case{"vertical_line_outside",
                    {"Plot", "draw vertical line"},
                    "Draw vertical line:",
                    [](seen_t& s) {
                      // The counterpart of the horizontal line drawn above. The box is ticked here
                      // as well, so the value alone can be the reason for the line not being
                      // drawn.
                      return std::vector<player::step>{{"a value past the end, the box, OK", [&s] {
                                                          QWidget* d = qt_input::modal_titled("Draw vertical line:");
                                                          if (!d || !item(d, 3)) return false;
                                                          s["open3"] = shown(d, 3);
                                                          // Ten past the end of the drawn range, worked out
                                                          // from the range as it is when the step runs: for an
                                                          // end at 120 it types 130.
                                                          qt_input::type(item(d, 2), num(tp::last_X + 10).c_str());
                                                          qt_input::click(item(d, 3));
                                                          qt_input::click(qt_input::button(d, "OK"));
                                                          return true;
                                                        }}};
                    },
                    [](seen_t& s) { s["draw"] = tp::draw_vert_line ? "yes" : "no"; },
                    {{"open3", "clear"}, {"draw", "no"}}},
        // One excluded region of the measured pattern (a profile file keeps
        // the refinement's): its count asked first, then its limits, typed
        // the wrong way round and kept in order.
        dialog_case{"excluded_region",
                    {"Plot", "excluded regions"},
                    "Excluded regions:",
                    [](seen_t& s) {
                      // The count typed here, 1, leads to the dialog of the limits, so the step
                      // for that one is appended after it.
                      auto v = type_and_press(s, "Excluded regions:", {1, 2}, 2, "1", "OK");
                      v.push_back({"the limits, OK", [&s] {
                                     QWidget* d = qt_input::modal_titled("Enter excluded regions limits:");
                                     // Item 5 is the last field typed into; waiting for it makes
                                     // sure that the row of the region is there.
                                     if (!d || !item(d, 5)) return false;
                                     for (int k : {1, 2}) s["limits" + std::to_string(k)] = shown(d, k);
                                     // The larger value goes under "Lower limit" and the smaller
                                     // under "Upper limit". The region must still be kept as 30 to
                                     // 40.
                                     qt_input::type(item(d, 4), "40");
                                     qt_input::type(item(d, 5), "30");
                                     qt_input::click(qt_input::button(d, "OK"));
                                     return true;
                                   }});
                      return v;
                    },
                    [](seen_t& s) {
                      s["count"] = num(tp::nombre_de_regions_exclues);
                      // The two limits are joined in one string so that their order is checked
                      // along with their values: limits kept as typed would read "40 30".
                      s["region"] = num(tp::ALOW(1)) + " " + num(tp::AHIGH(1));
                    },
                    {{"open1", "Number of excluded regions (<10):"}, {"open2", "0"}, {"limits1", "Lower limit"},
                     {"limits2", "Upper limit"}, {"count", "1"}, {"region", "30 40"}},
                    true},
        // The crystallographic tools: the hkl list of a cubic cell written
        // and shown, the volume of a cell told in a message.
        dialog_case{"hkl_list",
                    {"Tools", "hkl list generation"},
                    "Enter HKL generation parameters:",
                    [](seen_t& s) {
                      return std::vector<player::step>{
                          {"the cell, the group, OK", [&s] {
                             QWidget* d = qt_input::modal_titled("Enter HKL generation parameters:");
                             // The combo box is fetched by its object name and type because its
                             // line edit is needed below. A null result covers both no dialog yet
                             // and no such field yet, so one test is enough.
                             auto* group = d ? d->findChild<QComboBox*>("item20") : nullptr;
                             if (!group) return false;
                             // The opening values are read first, as items 2, 16 and 18 are typed
                             // over below. Items 8 and 14 keep theirs, 90 and 1.5406, and the
                             // count expected depends on them.
                             for (int k : {2, 8, 14, 16, 18}) s["open" + std::to_string(k)] = shown(d, k);
                             // The three edges get the same length, which with the right angles
                             // left in place makes the cell cubic.
                             for (int k : {2, 4, 6}) qt_input::type(item(d, k), "4.05");
                             qt_input::type(item(d, 16), "30");
                             qt_input::type(item(d, 18), "60");
                             // The group decides the count. In an F lattice the indices must be
                             // all odd or all even, which leaves 111 near 38.5 degrees and 200
                             // near 44.7 in the range. A primitive lattice would add others, such
                             // as 110 near 31.2.
                             qt_input::type(group->lineEdit(), "225. F m 3 m");
                             qt_input::click(qt_input::button(d, "OK"));
                             return true;
                           }},
                          {"the list shown", [&s] {
                             // The list is an ordinary window, not a modal one, so it is looked up
                             // by title. The step also waits until no dialog stands in front.
                             QWidget* w = qt_input::window_titled("HKL list:");
                             if (!w || qt_input::modal()) return false;
                             // The name is relative, so the file is read from the current
                             // directory of the run. It is opened after the window has appeared,
                             // when the list has been written.
                             std::ifstream in("gen_hkl.out");
                             // The line is kept whole, with its spaces, and compared so. If the
                             // file cannot be opened the loop does not run, "count" stays unset
                             // and the case fails there.
                             for (std::string line; std::getline(in, line);)
                               if (line.find("Number of reflexions") != std::string::npos) s["count"] = line;
                             return true;
                           }}};
                    },
                    [](seen_t&) {},
                    {{"open2", "0"}, {"open8", "90"}, {"open14", "1.5406"}, {"open16", "0"}, {"open18", "180"},
                     // 111 and 200 between 30 and 60 degrees for a = 4.05 A (220 is at 65).
                     {"count", " > Number of reflexions:      2"}}},
        dialog_case{"cell_volume",
                    {"Tools", "Unit cell volume calculation"},
                    "Enter unit cell parameters:",
                    [](seen_t& s) {
                      // Two steps, as the answer comes in a message of its own after OK.
                      return std::vector<player::step>{
                          {"the cell, OK", [&s] {
                             QWidget* d = qt_input::modal_titled("Enter unit cell parameters:");
                             if (!d || !item(d, 2)) return false;
                             for (int k : {2, 8}) s["open" + std::to_string(k)] = shown(d, k);
                             // Three different edges with a product that is easy to check: 2 x 3 x
                             // 4 = 24. The angles are left alone, and 24 is the volume only if
                             // they are right angles.
                             qt_input::type(item(d, 2), "2");
                             qt_input::type(item(d, 4), "3");
                             qt_input::type(item(d, 6), "4");
                             qt_input::click(qt_input::button(d, "OK"));
                             return true;
                           }},
                          {"the volume told", [&s] {
                             QWidget* m = qt_input::modal();
                             // The message is told from the dialog by its title being another one.
                             // The title is trimmed first, so spaces around it cannot make the
                             // dialog look like the message.
                             if (!m || m->windowTitle().trimmed() == "Enter unit cell parameters:") return false;
                             for (QLabel* l : m->findChildren<QLabel*>()) {
                               const std::string t = l->text().toStdString();
                               // What stands before "VOLUME" is dropped and runs of blanks or line
                               // breaks become single spaces, so the check is on the words and the
                               // figure and not on the layout.
                               if (const auto at = t.find("VOLUME"); at != std::string::npos)
                                 s["volume"] = QString::fromStdString(t.substr(at)).simplified().toStdString();
                             }
                             // Closing the message is the last act of the step, after its labels
                             // have been read.
                             return qt_input::click_modal_button("OK");
                           }}};
                    },
                    [](seen_t&) {},
                    {{"volume", "VOLUME (A3) = 24.000"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
