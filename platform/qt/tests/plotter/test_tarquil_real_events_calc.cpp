// tarquil's calculation, resolution and saving dialogs, run in this process
// on the Qt backend on the bundled example (its measured pattern, or nothing
// loaded for the commands that need no data) and answered as a user answers
// them: the command chosen from the menu bar, the dialog's opening texts and
// values read, values typed (good, out of range, a word, a field emptied),
// OK or Cancel pressed, the message that follows read and answered, a file
// named in the file dialog. What tarquil then holds, draws and writes (the
// computed curve, the files of the resolution curves, the saved pattern, the
// PostScript page) is read once the dialogs are gone.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/qt/tests/plotter/tarquil_dialog_play.h"

namespace {

using namespace tarquil_dialog_play;

// A step that reads the message box on top (not the dialog titled `not`),
// keeps its text as seen[key] and presses its button.
player::step the_message(seen_t& seen, std::string key, QString not_title = {}, QString press = "OK") {
  // The lambda holds `seen` by reference, so the map must outlive the steps. The key, title and
  // button name are copied, because the step runs after this function has returned.
  return {"the message " + key, [&seen, key, not_title, press] {
            QWidget* m = qt_input::modal();
            // A dialog still open is itself the modal window, so its title is given to keep the
            // step from taking it for the message. The window's title is trimmed before the
            // comparison, so `not_title` has to be written without outer spaces. When it is empty,
            // a box of any title will do.
            if (!m || (!not_title.isEmpty() && m->windowTitle().trimmed() == not_title)) return false;
            // A box without the wanted button is left alone and nothing is stored. This also keeps
            // the boxes of a sequence apart: a step that presses "No" does not answer a box that
            // has just an OK.
            if (!qt_input::button(m, press)) return false;
            // The text is read before the press, while the box is still there to be read.
            seen[key] = box_text(m);
            return qt_input::click_modal_button(press);
          }};
}

// Typing into field k of a dialog: "" empties it.
void fill(QWidget* d, int k, const QString& text) {
  // The item is used without a test, so the caller must first have made sure that the dialog has
  // its fields. fill_and_press does this by waiting for the last one in its list.
  QWidget* f = item(d, k);
  qt_input::type(f, text);
  // An empty text brings no key press of its own, so the Delete key does the emptying.
  if (text.isEmpty()) QTest::keyClick(f, Qt::Key_Delete);
}

// A step in the dialog titled t: the items `read` kept as "open<k>", the
// fields given filled, then the button pressed.
player::step fill_and_press(seen_t& seen, QString t, std::vector<int> read, std::vector<std::pair<int, QString>> fields,
                            const char* button) {
  // `button` is kept as a bare pointer, so it has to be a string literal or something else that
  // lives until the step has run. The lists and the title are copied.
  return {"the dialog's values, typing", [&seen, t, read, fields, button] {
            QWidget* d = qt_input::modal_titled(t);
            // The dialog counts as ready once the last field to fill is there, or the last item to
            // read when no field is filled. The two lists may therefore not both be empty, as
            // back() needs an element.
            if (!d || !item(d, fields.empty() ? read.back() : fields.back().first)) return false;
            // All the readings come before any typing, so an item that is in both lists gives its
            // opening value. In irf_curves item 17 is kept as "0" and then typed over with 20.
            for (int r : read) seen["open" + std::to_string(r)] = shown(d, r);
            for (const auto& [k, text] : fields) fill(d, k, text);
            qt_input::click(qt_input::button(d, button));
            return true;
          }};
}

// The lines of a text file of the session's folder (none when it is not there).
std::vector<std::string> lines_of(const char* name) {
  // The name is relative, so the file is looked for in the current folder. A file that is there
  // but empty gives the same empty list as a missing one, so "<no file>" in the cases below stands
  // for both.
  std::vector<std::string> v;
  std::ifstream in(name);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// The computed curve is held in the slot just after the loaded patterns: slot 2 with one pattern,
// slot 3 with two. `sup` says whether there is one; without it the title in that slot is not read.
std::string computed_curve() { return tp::sup ? tp::data_file(tp::Npat + 1).title : "none"; }

// The steps that open the measured pattern a second time from the File
// menu (its command chosen by the case): the format, the file dialog; then,
// once both patterns are drawn, the command of the menu path given.
std::vector<player::step> second_pattern_then(QStringList command) {
  // The case's own menu command has already asked for the format dialog, so the steps start there.
  // Format item 3 is clicked before OK, and the file is named by its full path in the current
  // folder.
  return {{"the format and OK", [] {
             QWidget* d = qt_input::modal_titled("Format of the data file");
             if (!d || !item(d, 3)) return false;
             qt_input::click(item(d, 3));
             qt_input::click(qt_input::button(d, "OK"));
             return true;
           }},
          {"the file dialog", [] { return qt_input::choose_file((fs::current_path() / "sic_zn.dat").string().c_str()); }},
          {"the command on the two patterns", [command] {
             // The command has to wait for the second pattern: the count must be 2, no dialog may
             // be open and the box shown while data are read must be gone. Chosen earlier, it
             // would act on the first pattern alone. The step's result is that of the menu choice.
             return tp::Npat == 2 && !qt_input::modal() && tp::reading_data_box == 0 &&
                    qt_input::choose_menu(qt_input::main_window(), command);
           }}};
}

// Two left clicks in the plot's frame at a third and at two thirds of its
// width once the integration mode is on (kept as seen["mode"]), then, once
// the results are shown, a right click that ends the mode.
std::vector<player::step> integration_clicks(seen_t& s) {
  // The frame's edges are fractions of the canvas, so a point is worked out as a fraction first
  // and turned into pixels last. With a frame from 0.1 to 0.9 on a canvas 1000 pixels wide, fx =
  // 1/3 gives 0.1 + 0.8 / 3 = 0.3667, which is pixel 366.
  auto at = [](QWidget* canvas, double fx) {
    namespace tq = tarquil::tqr_plot;
    const double x = tq::frame_left + fx * (tq::frame_right - tq::frame_left);
    // Half-way between the two edges, whichever has the greater value, so the clicks fall inside
    // the frame in height.
    const double y = (tq::frame_top + tq::frame_bottom) / 2;
    return QPoint(static_cast<int>(x * canvas->width()), static_cast<int>(y * canvas->height()));
  };
  // `at` is captured by value, since the steps run after this function has returned. `s` is a
  // reference to the case's map and stays valid for them.
  return {{"the limits clicked", [&s, at] {
             QWidget* canvas = qt_input::main_window()->findChild<QWidget*>("drawing");
             // The clicks wait for the integration mode to be on. Sent sooner, they would go to
             // whatever the plot does with clicks at that moment, for example picking background
             // points.
             if (qt_input::modal() || !tp::integration || !canvas) return false;
             s["mode"] = "on";
             qt_input::click(canvas, at(canvas, 1.0 / 3));
             qt_input::click(canvas, at(canvas, 2.0 / 3));
             return true;
           }},
          {"the results shown, the right click", [at] {
             // A nonzero window number tells that the results are shown, so the right click cannot
             // come before the second limit has been handled.
             if (tp::integration_window == 0 || qt_input::modal()) return false;
             QWidget* canvas = qt_input::main_window()->findChild<QWidget*>("drawing");
             // The results window has opened since the last click, so the canvas is made active
             // again before the right click is sent to it.
             qt_input::activate(canvas);
             QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, at(canvas, 0.5));
             return true;
           }}};
}

// A case gives the menu path, the title of the dialog it opens (empty in several cases), the steps
// that answer it, what to read afterwards and the texts expected under their keys. The steps and
// the readings share one seen_t, so a reading can use what a step kept. A case may keep texts that
// it does not list, as wavelength_refused does with "open2".
class TarquilCalculations : public ::testing::TestWithParam<dialog_case> {};

TEST_P(TarquilCalculations, OpenedFromTheMenuAnsweredAsAUserDoes) { play(GetParam()); }

// Menu paths that more than one case uses: the menu of the bar first, then the submenus, the
// command last. The texts have to be those of the menu entries, since the entries are looked up by
// them.
const QStringList fourier{"Calculations", "Smoothing", "Fourier Filtering"};
const QStringList fwhm{"Calculations", "FWHM (Caglioti)"};
const QStringList irf{"Calculations", "I.R.F. (U,V,W,X,Y,Z)"};
const QStringList save_xy{"File", "save data as ...", "save data as XY file"};
const QStringList save_instrm_0{"File", "save data as ...", "save data as INSTRM_0 file"};

INSTANTIATE_TEST_SUITE_P(
    Calculations, TarquilCalculations,
    ::testing::Values(
        // The Fourier filter of the measured pattern: the window typed gives
        // the filtered curve; a window too wide for the pattern is told; a
        // word or Cancel computes nothing.
        dialog_case{"fourier_filtering", fourier, "Fourier Filtering:",
                    [](seen_t& s) { return type_and_press(s, "Fourier Filtering:", {1, 2}, 2, "20", "OK"); },
                    [](seen_t& s) {
                      // With one pattern loaded, Npat + 1 is slot 2, where the filtered curve is
                      // expected. Its title, its number of points and its plot flag are all read
                      // from that slot.
                      s["curve"] = computed_curve();
                      s["points kept"] = tp::nombre_de_points(tp::Npat + 1) == tp::nombre_de_points(1) ? "yes" : "no";
                      s["plotted"] = tp::trace_pattern(tp::Npat + 1) ? "yes" : "no";
                    },
                    {{"open1", "Number of points in window for Fourier filtering:"}, {"open2", "0"},
                     {"curve", "Fourier_smoothed_curve"}, {"points kept", "yes"}, {"plotted", "yes"}},
                    true},
        // The field shows the window of the last filtering (kept between
        // calls in the run); a word typed over it is refused key by key, so
        // that OK filters with the window shown.
        dialog_case{"fourier_word", fourier, "Fourier Filtering:",
                    [](seen_t& s) {
                      // The step is written out here because the field has to be read twice,
                      // before and after the typing, with OK pressed last.
                      return std::vector<player::step>{{"a word, OK", [&s] {
                                                          QWidget* d = qt_input::modal_titled("Fourier Filtering:");
                                                          if (!d || !item(d, 2)) return false;
                                                          // The opening value is not fixed: it depends on
                                                          // whether another filtering has run before in the
                                                          // same process. It is therefore kept for comparison
                                                          // and not listed among the expected texts.
                                                          s["open2"] = shown(d, 2);
                                                          qt_input::type(item(d, 2), "wide");
                                                          // Read before OK, while the dialog is still open. If
                                                          // the letters were refused, this is the same text as
                                                          // "open2".
                                                          s["typed"] = shown(d, 2);
                                                          qt_input::click(qt_input::button(d, "OK"));
                                                          return true;
                                                        }}};
                    },
                    [](seen_t& s) {
                      s["word refused"] = s["typed"] == s["open2"] ? "yes" : "no";
                      // A window of 0 must give no curve, any other window must give one. "0" with
                      // "none" is true == true, and "20" with a curve is false == false, both
                      // "yes"; "0" with a curve would give "no". The case thus holds whether it
                      // runs alone or after another filtering.
                      s["curve of the window shown"] =
                          (s["open2"] == "0") == (computed_curve() == "none") ? "yes" : "no";
                    },
                    {{"word refused", "yes"}, {"curve of the window shown", "yes"}}, true},
        dialog_case{"fourier_cancelled", fourier, "Fourier Filtering:",
                    [](seen_t& s) { return type_and_press(s, "Fourier Filtering:", {}, 2, "20", "Cancel"); },
                    [](seen_t& s) { s["curve"] = computed_curve(); }, {{"curve", "none"}}, true},
        dialog_case{"fourier_window_too_wide", fourier, "Fourier Filtering:",
                    [](seen_t& s) {
                      // The window of 5000 leads to a size of 16384, or 2 to the power 14, which
                      // is above the maximum of 16004 that the message gives. The filtering stops
                      // there, so the computed curve must still be "none".
                      auto v = type_and_press(s, "Fourier Filtering:", {}, 2, "5000", "OK");
                      v.push_back(the_message(s, "message"));
                      return v;
                    },
                    [](seen_t& s) { s["curve"] = computed_curve(); },
                    {{"message", "M is too big! ....m = 16384 Maximun: 16004"}, {"curve", "none"}},
                    true},
        // The automatic background search: its settings shown, OK runs it.
        dialog_case{"automatic_background",
                    {"Points Selection", "Automatic background"},
                    "Automatic background search:",
                    [](seen_t& s) {
                      // All four items are read but just the threshold is typed over. The number
                      // of iterations stays at the 3 shown on opening, which the reading
                      // afterwards checks in tarquil's own value.
                      return std::vector<player::step>{
                          fill_and_press(s, "Automatic background search:", {1, 2, 3, 4}, {{2, "0.1"}}, "OK")};
                    },
                    [](seen_t& s) {
                      s["threshold"] = num(tp::background_critere);
                      s["iterations"] = num(tp::nb_iter);
                      s["searched"] = tp::background_search ? "yes" : "no";
                    },
                    {{"open1", "Background threshold: [default= 0.05]:"}, {"open2", "0.05"},
                     {"open3", "Iterations num. for smoothing [0-10 / default= 3]:"}, {"open4", "3"},
                     {"threshold", "0.1"}, {"iterations", "3"}, {"searched", "yes"}},
                    true},
        // The integration mode: its results file, with the
        // heading of its columns.
        dialog_case{"integration",
                    {"Calculations", "Integration"},
                    "",
                    [](seen_t& s) { return integration_clicks(s); },
                    [](seen_t& s) {
                      // The file has to hold two lines, the heading and one line of results: the
                      // two clicks make one integration.
                      const auto l = lines_of("tqr_integration.int");
                      s["heading"] = l.empty() ? "<no file>" : l.front();
                      s["lines"] = num(static_cast<double>(l.size()));
                      // Read after the right click, so "off" shows that the click ended the mode
                      // that "mode" had found on.
                      s["mode after"] = tp::integration ? "on" : "off";
                    },
                    {{"heading", "        Xlow       Xhigh    centroid     left BG  right BG   Integr. int.      pos. "
                                 "part      neg. part :"},
                     {"mode", "on"}, {"lines", "2"}, {"mode after", "off"}},
                    true},
        // Chosen while the clicks pick background points, the integration
        // takes the clicks over.
        dialog_case{"integration_after_background_points",
                    {"Points Selection", "Select background points"},
                    "",
                    [](seen_t& s) {
                      // The case's menu command starts the picking of background points, and this
                      // step waits until that mode is on. Without the wait the integration could
                      // be chosen first and the case would not test the change from one mode to
                      // the other.
                      auto v = std::vector<player::step>{{"the integration command", [] {
                        return tp::create_Background && !qt_input::modal() &&
                               qt_input::choose_menu(qt_input::main_window(), {"Calculations", "Integration"});
                      }}};
                      for (auto& st : integration_clicks(s)) v.push_back(std::move(st));
                      return v;
                    },
                    [](seen_t& s) {
                      s["lines"] = num(static_cast<double>(lines_of("tqr_integration.int").size()));
                      // Zero shows that neither of the two clicks was also taken as a background
                      // point.
                      s["background points"] = num(tp::BG_num);
                    },
                    {{"mode", "on"}, {"lines", "2"}, {"background points", "0"}},
                    true},
        // The Caglioti curve: the parameters and the range typed, the file
        // told, written and plotted; a range too narrow made 0 to 179.
        dialog_case{"fwhm_caglioti", fwhm, "Instrumental resolutions:",
                    [](seen_t& s) {
                      // Labels and fields take turns in this dialog: 3 is the label "U:" and 4 its
                      // field, so 4, 6, 8 and 10 are U, V, W and Z, and 12 and 14 the ends of the
                      // range. Items 12 and 14 are read as 0 and 150 before 10 and 100 are typed.
                      return std::vector<player::step>{
                          fill_and_press(s, "Instrumental resolutions:", {1, 2, 3, 11, 12, 13, 14},
                                         {{4, "0.01"}, {6, "-0.01"}, {8, "0.005"}, {10, "0"}, {12, "10"}, {14, "100"}},
                                         "OK"),
                          the_message(s, "message", "Instrumental resolutions:")};
                    },
                    [](seen_t& s) {
                      // From 10 to 100 in steps of 1 there are 91 points, and three lines come
                      // before them, hence 94. At 2theta = 10, tan(5 deg) = 0.08749, so the
                      // squared width is 0.01 * 0.007654 - 0.01 * 0.08749 + 0.005 = 0.004202,
                      // whose root is the 0.0648 expected on the first line of points.
                      const auto l = lines_of("caglioti.xy");
                      s["lines"] = num(static_cast<double>(l.size()));
                      // The size is tested before the line is taken, so a file that is missing or
                      // too short gives an empty text that fails the comparison, not a read past
                      // the end.
                      s["range line"] = l.size() > 2 ? l[2] : "";
                      s["first"] = l.size() > 3 ? l[3] : "";
                      // No pattern is loaded in this case, so pattern 1 is the curve that has just
                      // been written and plotted.
                      s["points"] = num(tp::nombre_de_points(1));
                    },
                    {{"open1", "Enter U,V,W,Z  instrumental parameters:"},
                     {"open2", "[Modified Caglioti formula: (FWHM)2 = U.tg2(q) + V.tg(q) + W +Z/cos(q)]"},
                     {"open3", "U:"}, {"open11", "2theta_min (deg.):"}, {"open12", "0"},
                     {"open13", "2theta_max (deg.):"}, {"open14", "150"},
                     {"message", "Resolution fonction FWHM = f(theta) is stored in the \"caglioti.xy\" file"},
                     {"lines", "94"}, {"range line", "!   10.0   1.0 100.0"}, {"first", "  10.00   0.0648"},
                     {"points", "91"}},
                    false, true},
        dialog_case{"fwhm_range_too_narrow", fwhm, "Instrumental resolutions:",
                    [](seen_t& s) {
                      // The range typed is 0.5 degree wide, less than the step of 1.0 that the
                      // file's range line shows. The range from 0 to 179 put in its place has 179
                      // + 1 = 180 points.
                      return std::vector<player::step>{
                          fill_and_press(s, "Instrumental resolutions:", {}, {{8, "0.005"}, {12, "30"}, {14, "30.5"}},
                                         "OK"),
                          the_message(s, "message", "Instrumental resolutions:")};
                    },
                    [](seen_t& s) {
                      const auto l = lines_of("caglioti.xy");
                      s["range line"] = l.size() > 2 ? l[2] : "";
                      s["points"] = num(tp::nombre_de_points(1));
                    },
                    {{"range line", "!    0.0   1.0 179.0"}, {"points", "180"}},
                    false, true},
        dialog_case{"fwhm_word", fwhm, "Instrumental resolutions:",
                    [](seen_t& s) {
                      // Item 6 is the V field. No message step follows, since a word there ends
                      // the command without writing the curve. The reading relies on a folder that
                      // holds no caglioti.xy from another case.
                      return std::vector<player::step>{
                          fill_and_press(s, "Instrumental resolutions:", {}, {{6, "minus"}}, "OK")};
                    },
                    [](seen_t& s) { s["file"] = fs::exists("caglioti.xy") ? "written" : "none"; },
                    {{"file", "none"}},
                    false, true},
        // The resolution function: the three width curves written and
        // plotted; a Y field emptied computes nothing.
        dialog_case{"irf_curves", irf, "Instrumental resolutions:",
                    [](seen_t& s) {
                      // This dialog has one more line of heading than the Caglioti one, so the
                      // fields have odd numbers: 5, 7 and 9 for U, V and W, 11, 13 and 15 for X, Y
                      // and Z, 17 and 19 for the range.
                      return std::vector<player::step>{
                          fill_and_press(s, "Instrumental resolutions:", {1, 2, 3, 4, 10, 16, 17, 19},
                                         {{5, "0.01"}, {7, "-0.01"}, {9, "0.005"}, {11, "0.02"}, {13, "0.01"},
                                          {15, "0"}, {17, "20"}, {19, "60"}},
                                         "OK"),
                          the_message(s, "message", "Instrumental resolutions:")};
                    },
                    [](seen_t& s) {
                      // The three line counts are joined into one text, "[48][48][49]", so that
                      // one expected value covers the three files. The range from 20 to 60 in
                      // steps of 1 has 41 points, which leaves 7, 7 and 8 lines for the rest. A
                      // missing file would show as "[0]".
                      s["files"] = "";
                      for (const char* f : {"IRF_HG.xy", "IRF_HL.xy", "IRF_Hpv.xy"})
                        s["files"] += "[" + num(static_cast<double>(lines_of(f).size())) + "]";
                      // Nothing was loaded before, so the three patterns are the three curves, and
                      // pattern 1 has the 41 points of the range.
                      s["patterns"] = num(tp::Npat);
                      s["points"] = num(tp::nombre_de_points(1));
                    },
                    {{"open1", "Enter IRF parameters:"}, {"open2", "HG**2 = U.tan**2(theta) + V.tan(theta) + W"},
                     {"open3", "HL    = X.tan(theta) + Y/cos(theta) + Z"}, {"open4", "U:"}, {"open10", "X:"},
                     {"open16", "2theta_min (deg.):"}, {"open17", "0"}, {"open19", "150"},
                     {"message", "\"IRF_HG.xy\" (Gaussian part) and \"IRF_HL.xy\" (lorentzian part) files have been created"},
                     {"files", "[48][48][49]"}, {"patterns", "3"}, {"points", "41"}},
                    false, true},
        dialog_case{"irf_y_emptied", irf, "Instrumental resolutions:",
                    [](seen_t& s) {
                      // Item 13 is the Y field; its empty text makes `fill` clear it. U is given a
                      // value of its own, 0.02, so that the reading can tell whether it was taken.
                      return std::vector<player::step>{
                          fill_and_press(s, "Instrumental resolutions:", {}, {{5, "0.02"}, {13, ""}}, "OK")};
                    },
                    [](seen_t& s) {
                      s["file"] = fs::exists("IRF_HG.xy") ? "written" : "none";
                      // U holds the value typed although no file is written: the fields before Y
                      // have been taken by the time the empty one stops the calculation.
                      s["U"] = num(tp::my_U);
                    },
                    {{"file", "none"}, {"U", "0.02"}},
                    false, true},
        // The measured pattern saved as an X,Y file over a range typed: the
        // file beside the pattern holds the points of the range; a range
        // the wrong way round is refused with its message.
        dialog_case{"save_xy_range", save_xy, "Save data as XY file in a selected 2theta range:",
                    [](seen_t& s) {
                      // Items 1 and 3 are labels that carry the limits of the data, 2 and 4 the
                      // fields that open with them. The title is passed to the message step
                      // because the message may come up over this dialog.
                      return std::vector<player::step>{
                          fill_and_press(s, "Save data as XY file in a selected 2theta range:", {1, 2, 3, 4},
                                         {{2, "30"}, {4, "40"}}, "OK"),
                          the_message(s, "message", "Save data as XY file in a selected 2theta range:")};
                    },
                    [](seen_t& s) {
                      // The pattern's step is 0.02 degree, so 30 to 40 gives 10 / 0.02 + 1 = 501
                      // points. The file has 501 lines as well, so it has no heading.
                      const auto l = lines_of("sic_zn_dat.XY");
                      s["lines"] = num(static_cast<double>(l.size()));
                      // The starting values lie far outside any angle, so the first line read
                      // replaces both.
                      float lo = 1e9f, hi = -1e9f;
                      for (const std::string& line : l) {
                        // stof takes the number at the start of the line and stops at what follows
                        // it, which gives the X. It throws on a line that does not start with a
                        // number, so a heading in the file would fail the case.
                        const float x = std::stof(line);
                        lo = std::min(lo, x);
                        hi = std::max(hi, x);
                      }
                      // The points must lie inside the range and also reach both of its ends to
                      // within 0.1 degree, which is five steps. A file that held just the middle
                      // of the range would not pass.
                      s["within"] = !l.empty() && lo >= 30 && hi <= 40 && lo < 30.1 && hi > 39.9 ? "yes" : "no";
                    },
                    {{"open1", "2theta_min (   20.0000 deg.) :"}, {"open2", "20.0000"},
                     {"open3", "2theta_max (  100.0000 deg.) :"}, {"open4", "100.0000"},
                     {"message", "The sic_zn_dat.XY has been created: it contains 501 points"}, {"lines", "501"},
                     {"within", "yes"}},
                    true},
        dialog_case{"save_xy_reversed", save_xy, "Save data as XY file in a selected 2theta range:",
                    [](seen_t& s) {
                      // The two limits of the case above, exchanged. The message must come and the
                      // file must not be written.
                      return std::vector<player::step>{
                          fill_and_press(s, "Save data as XY file in a selected 2theta range:", {},
                                         {{2, "40"}, {4, "30"}}, "OK"),
                          the_message(s, "message", "Save data as XY file in a selected 2theta range:")};
                    },
                    [](seen_t& s) { s["file"] = fs::exists("sic_zn_dat.XY") ? "written" : "none"; },
                    {{"message", "!! 2theta_min > 2theta_max !!"}, {"file", "none"}},
                    true},
        // The measured pattern saved as a free-format file over a range and
        // a step typed (after the warning on its standard deviations); a
        // range past the data's end by more than a step is refused with its
        // message.
        dialog_case{"save_instrm_0", save_instrm_0, "Create INSTRM_0 file:",
                    [](seen_t& s) {
                      // The warning comes up before the dialog's values are typed, so it has its
                      // own step in front. Both message steps leave the dialog itself alone by its
                      // title. Item 7 is a box, so it reads "ticked" and not a number.
                      return std::vector<player::step>{
                          the_message(s, "warning", "Create INSTRM_0 file:"),
                          fill_and_press(s, "Create INSTRM_0 file:", {1, 2, 3, 4, 5, 6, 7},
                                         {{2, "30"}, {4, "40"}, {6, "0.05"}}, "OK"),
                          the_message(s, "message", "Create INSTRM_0 file:")};
                    },
                    [](seen_t& s) {
                      const auto l = lines_of("sic_zn_INSTRM0.dat");
                      s["first line"] = l.empty() ? "<no file>" : l.front();
                    },
                    {{"open1", "2theta_min (   20.000000 deg.) :"}, {"open2", "20.000000"},
                     {"open3", "2theta_max (  100.000000 deg.) :"}, {"open4", "100.000000"},
                     {"open5", "Step in 2theta (    0.020000 deg.):"}, {"open6", "0.020000"}, {"open7", "ticked"},
                     {"warning", "!! Warning: Sigmas will not be rigourously right !!"},
                     {"first line", "! INSTRM_0 file created by Tarquil:"}},
                    true},
        dialog_case{"save_instrm_0_past_the_end", save_instrm_0, "Create INSTRM_0 file:",
                    [](seen_t& s) {
                      // The data end at 100 with a step of 0.02, so 100.05 is 0.05 past the end,
                      // more than two steps. The lower limit and the step keep their opening
                      // values.
                      return std::vector<player::step>{
                          the_message(s, "warning", "Create INSTRM_0 file:"),
                          fill_and_press(s, "Create INSTRM_0 file:", {}, {{4, "100.05"}}, "OK"),
                          the_message(s, "message", "Create INSTRM_0 file:")};
                    },
                    [](seen_t& s) { s["file"] = fs::exists("sic_zn_INSTRM0.dat") ? "written" : "none"; },
                    {{"message", "!! 2theta_max > 100.000000 !!"}, {"file", "none"}},
                    true},
        // The multi-column file with every box of the list unticked: refused.
        dialog_case{"save_columns_none",
                    {"File", "save data as ...", "save data as multicolumns file"},
                    "Select X and Y columns to save:",
                    [](seen_t& s) {
                      return std::vector<player::step>{
                          {"both boxes unticked, OK", [&s] {
                             QWidget* d = qt_input::modal_titled("Select X and Y columns to save:");
                             if (!d || !item(d, 4)) return false;
                             // The boxes are read before the clicks. Both open ticked, so one
                             // click on each unticks it; if one opened clear, the click would tick
                             // it and a column would be selected.
                             for (int k : {1, 3, 4}) s["open" + std::to_string(k)] = shown(d, k);
                             qt_input::click(item(d, 3));
                             qt_input::click(item(d, 4));
                             qt_input::click(qt_input::button(d, "OK"));
                             return true;
                           }},
                          the_message(s, "message", "Select X and Y columns to save:")};
                    },
                    [](seen_t&) {},
                    {{"open1", "X    Y"}, {"open3", "ticked"}, {"open4", "ticked"}, {"message", "! No selected column !"}},
                    true},
        // The pattern opened a second time, the two plotted: their
        // difference is the computed curve, flat; a click on the second
        // entry of the list of files takes one off the plot.
        dialog_case{"difference",
                    {"File", "Open pattern file"},
                    "",
                    [](seen_t& s) {
                      // The case's menu command begins the second opening. The shared steps finish
                      // it and choose Difference, and the step added here answers the dialog on
                      // the order of the two patterns.
                      auto v = second_pattern_then({"Calculations", "Difference"});
                      v.push_back({"the choice of the order, OK", [&s] {
                                     QWidget* d = qt_input::modal_titled("- Difference curve -");
                                     if (!d || !item(d, 2)) return false;
                                     for (int k : {1, 2}) {
                                       // `shown` gives the state of such an item, "ticked" or
                                       // "clear", so its text is read from the button itself. Both
                                       // texts are the same here, as both patterns come from one
                                       // file, and the states tell which order is chosen.
                                       auto* b = qobject_cast<QAbstractButton*>(item(d, k));
                                       s["open" + std::to_string(k)] = b ? b->text().toStdString() : "<none>";
                                       s["state" + std::to_string(k)] = shown(d, k);
                                     }
                                     qt_input::click(qt_input::button(d, "OK"));
                                     return true;
                                   }});
                      return v;
                    },
                    [](seen_t& s) {
                      s["curve"] = computed_curve();
                      // The greatest distance from zero over the curve's points, which are counted
                      // from 1. A pattern less itself is exactly 0 everywhere, so no tolerance is
                      // needed. A curve without points would also give 0, which is why the number
                      // of points is checked too.
                      float top = 0;
                      for (int k = 1; k <= tp::nombre_de_points(tp::Npat + 1); ++k)
                        top = std::max(top, std::abs(tp::Y(k, tp::Npat + 1)));
                      s["largest"] = num(top);
                      s["points"] = tp::nombre_de_points(tp::Npat + 1) == tp::nombre_de_points(1) ? "all" : "not all";
                    },
                    {{"open1", "sic_zn.dat - sic_zn.dat"}, {"open2", "sic_zn.dat - sic_zn.dat"}, {"state1", "ticked"},
                     {"state2", "clear"},
                     {"curve", "difference_curve"}, {"largest", "0"}, {"points", "all"}},
                    true},
        // A summation after the difference of the two: the computed curve
        // and its legend are the sum's, not the difference's.
        dialog_case{"summation_after_difference",
                    {"File", "Open pattern file"},
                    "",
                    [](seen_t& s) {
                      auto v = second_pattern_then({"Calculations", "Difference"});
                      v.push_back({"the difference's OK", [] {
                                     QWidget* d = qt_input::modal_titled("- Difference curve -");
                                     if (!d || !item(d, 2)) return false;
                                     qt_input::click(qt_input::button(d, "OK"));
                                     return true;
                                   }});
                      // The summation waits until the difference is the computed curve, so that
                      // there is an earlier curve and legend to replace. The legend is kept at
                      // this moment, because the sum is about to overwrite it.
                      v.push_back({"the summation", [&s] {
                                     if (qt_input::modal() || computed_curve() != "difference_curve") return false;
                                     s["after the difference"] = tp::sup_comment;
                                     return qt_input::choose_menu(qt_input::main_window(), {"Calculations", "Summation"});
                                   }});
                      // This step does nothing but wait. Without it the play could end while the
                      // difference is still the computed curve, and the readings would be of that
                      // curve.
                      v.push_back({"the sum drawn", [] { return !qt_input::modal() && computed_curve() == "summed_curve"; }});
                      return v;
                    },
                    [](seen_t& s) {
                      s["curve"] = computed_curve();
                      s["legend"] = tp::sup_comment;
                    },
                    {{"after the difference", "! sic_zn.dat - sic_zn.dat"},
                     {"curve", "summed_curve"},
                     {"legend", "! Summed curve: sic_zn.dat + sic_zn.dat"}},
                    true},
        // The indexer's input of the automatic peak search's peaks, saved
        // from the menu: named after the data file, which its DATA FILE
        // line names.
        dialog_case{"vantrel_input_of_the_peak_search",
                    {"Points Selection", "Automatic peak search"},
                    "",
                    [](seen_t& s) {
                      return std::vector<player::step>{
                          peak_search_thresholds(),
                          {"the count of peaks, the save command", [&s] {
                             QWidget* m = qt_input::modal();
                             if (m) {
                               // Two boxes can be on top at this point. One with an item 14 is the
                               // thresholds dialog, still open after its step, and is left to
                               // close by itself.
                               if (item(m, 14)) return false;
                               qt_input::click_modal_button("OK");
                               // The other box gives the count of peaks. Its OK is pressed, yet
                               // the step reports that it is not done: it is tried again and goes
                               // on to the menu once no box is open.
                               return false;
                             }
                             // The command needs peaks to save, so the step waits for the search
                             // to be done with at least one found.
                             if (!tp::peak_search || tp::npeak < 1) return false;
                             s["peaks"] = num(tp::npeak);
                             return qt_input::choose_menu(qt_input::main_window(),
                                                          {"Points Selection", "Save as ...", "Save points for VANTREL04"});
                           }},
                          {"the indexer's dialog, OK", [&s] {
                             QWidget* d = qt_input::modal_titled("Input parameters for VANTREL");
                             if (!d || !item(d, 4)) return false;
                             // The dialog is taller than most: its buttons
                             // must still be on the screen.
                             QWidget* ok = qt_input::button(d, "OK");
                             // The button's corner is turned into screen coordinates because its
                             // own position is relative to the dialog. The rectangle has the
                             // button's full size, so a button cut off by the edge of the screen
                             // counts as not on it.
                             const QRect on(ok->mapToGlobal(QPoint(0, 0)), ok->size());
                             s["OK on the screen"] =
                                 QGuiApplication::primaryScreen()->geometry().contains(on) ? "yes" : "no";
                             qt_input::click(ok);
                             return true;
                           }},
                          the_message(s, "created", "Input parameters for VANTREL"),
                          the_message(s, "edit", {}, "No"),
                          the_message(s, "run", {}, "No")};
                    },
                    [](seen_t& s) {
                      // The third line names the data file. A file called just ".vti04" is what an
                      // empty base name would give, so its absence shows that the name was taken
                      // from the data file.
                      const auto l = lines_of("sic_zn.vti04");
                      s["data file line"] = l.size() > 2 ? l[2] : "<no file>";
                      s["nameless file"] = fs::exists(".vti04") ? "written" : "none";
                    },
                    {{"OK on the screen", "yes"},
                     {"created", "sic_zn.vti04 file has been created"},
                     {"edit", "Edit VANTREL04 input file ?"},
                     {"run", "Run VANTREL04 ?"},
                     {"data file line", "! DATA FILE: sic_zn.dat"},
                     {"nameless file", "none"}},
                    true},
        dialog_case{"select_files",
                    {"File", "Open pattern file"},
                    "",
                    [](seen_t& s) {
                      // Both entries of the list open ticked, one for each pattern. The click on
                      // item 2 clears the second, so one pattern stays on the plot while both stay
                      // loaded.
                      auto v = second_pattern_then({"File", "Select files"});
                      v.push_back(click_item(s, "Select files to plot -", {1, 2}, 2, "OK"));
                      return v;
                    },
                    [](seen_t& s) {
                      s["plotted"] = num(tp::nb_pattern_to_plot);
                      s["second"] = tp::trace_pattern(2) ? "plotted" : "not plotted";
                    },
                    {{"open1", "ticked"}, {"open2", "ticked"}, {"clicked2", "clear"}, {"plotted", "1"},
                     {"second", "not plotted"}},
                    true},
        // The wavelength of the measured pattern typed: the d space then
        // converts with it; one of 0.1 A is refused.
        dialog_case{"wavelength_then_d_space",
                    {"X space", QString::fromUtf8("Enter wavelength (\u00c5)")},
                    "",
                    [](seen_t& s) {
                      return std::vector<player::step>{
                          {"the wavelength, OK", [&s] {
                             QWidget* d = qt_input::modal();
                             if (!d || !item(d, 2)) return false;
                             // The dialog is found as the modal one and not by its title, since
                             // the title is itself checked, with its outer blanks.
                             s["title"] = d->windowTitle().toStdString();
                             s["open1"] = shown(d, 1);
                             // The first angle is kept now, because the change to d space replaces
                             // the X values. It is kept as text and turned back into a number in
                             // the readings.
                             s["x before"] = num(tp::X(1, 1));
                             qt_input::type(item(d, 2), "1.2");
                             qt_input::click(qt_input::button(d, "OK"));
                             return true;
                           }},
                          {"the d space", [] {
                             // The wavelength box must be gone before the menu is used, so that
                             // the conversion works with the value typed.
                             return !qt_input::modal() &&
                                    qt_input::choose_menu(qt_input::main_window(),
                                                          {"X space", QString::fromUtf8("d (\u00c5)")});
                           }}};
                    },
                    [](seen_t& s) {
                      s["wavelength"] = num(tp::longueur_d_onde(1));
                      s["space"] = num(tp::X_space);
                      // Half of 2theta in radians, then Bragg's law, d = wavelength / (2
                      // sin(theta)). For 2theta = 20 the angle is 10 degrees, its sine 0.17365,
                      // and d = 1.2 / 0.3473 = 3.455.
                      const double t = std::stod(s["x before"]) / 2 * 3.14159265358979 / 180;
                      const double d = 1.2 / (2 * std::sin(t));
                      // When the two values differ by 0.001 or more, the text holds both numbers
                      // in place of "yes", so the failed comparison shows what was found and what
                      // was expected.
                      s["x converted"] = std::abs(tp::X(1, 1) - d) < 1e-3 ? "yes" : num(tp::X(1, 1)) + " for " + num(d);
                    },
                    {{"title", QString::fromUtf8(" Enter wavelength (\u00c5): ").toStdString()},
                     {"open1", "1- sic_zn.dat"}, {"wavelength", "1.2"}, {"space", "3"}, {"x converted", "yes"}},
                    true},
        dialog_case{"wavelength_refused",
                    {"X space", QString::fromUtf8("Enter wavelength (\u00c5)")},
                    "",
                    [](seen_t& s) {
                      // Item 2 is read before 0.1 is typed over it, which gives the wavelength in
                      // use before the refusal.
                      auto v = type_and_press(s, QString::fromUtf8("Enter wavelength (\u00c5):"), {2}, 2, "0.1", "OK");
                      return v;
                    },
                    [](seen_t& s) {
                      // The tolerance is there because the field shows the wavelength with a
                      // limited number of digits, so its text may differ a little from the value
                      // held.
                      s["kept"] = std::abs(tp::longueur_d_onde(1) - std::stod(s["open2"])) < 1e-4 ? "yes" : "no";
                    },
                    {{"kept", "yes"}},
                    true},
        // The plot exported as PostScript: the page's orientation asked
        // first, the file named, the viewer declined.
        dialog_case{"postscript_landscape",
                    {"File", "Export graphics", "export as PostScript file"},
                    "Orientation",
                    [](seen_t& s) {
                      // The dialog opens with item 2 ticked. Item 1 is clicked, so that a
                      // landscape page can come from this choice and not from the setting found on
                      // opening.
                      return std::vector<player::step>{
                          click_item(s, "Orientation", {1, 2}, 1, "OK"),
                          {"the file named", [] { return qt_input::choose_file("plot.ps"); }},
                          {"no viewer", [&s] {
                             // This button's text is in capitals, unlike the "No" of the indexer's
                             // questions. The step waits for a box that has both this title and
                             // this button, so another box is not answered by mistake.
                             QWidget* m = qt_input::modal_titled("Tarquil");
                             if (!m || !qt_input::button(m, "NO")) return false;
                             s["question"] = box_text(m);
                             return qt_input::click_modal_button("NO");
                           }}};
                    },
                    [](seen_t& s) {
                      // The file was named without a folder, so it is read from the current one.
                      // Its first line is the usual header of an encapsulated PostScript file.
                      const auto l = lines_of("plot.ps");
                      s["first line"] = l.empty() ? "<no file>" : l.front();
                      s["landscape"] = tp::orientation_paysage ? "yes" : "no";
                    },
                    {{"open1", "clear"}, {"open2", "ticked"}, {"clicked1", "ticked"},
                     {"question", "Launch the PostScript viewer ?"}, {"first line", "%!PS-Adobe-3.0 EPSF-3.0"},
                     {"landscape", "yes"}},
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
