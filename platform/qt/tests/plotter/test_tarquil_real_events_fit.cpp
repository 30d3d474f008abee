// tarquil's single-peak profile fit driven as a user drives it, in this
// process on the Qt backend on the bundled example's measured pattern: the
// fit command chosen from the menu bar, the window, the top and the
// half-height of the strongest peak clicked on the plot, the selection ended
// by a right click, the choice of a resolution file cancelled, the dialog of
// the starting model read item by item (its captions, its order, its
// defaults), a number of cycles typed, OK pressed, the messages of the run
// answered. What the plotter then holds and writes (the fitted peak, the
// result file it reads back, the starting file of the model) is read once
// the dialogs have gone.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "plotter/fit/cw_diffraction_pv.h"
#include "platform/qt/tests/plotter/tarquil_dialog_play.h"

namespace {

using namespace tarquil_dialog_play;
namespace cw = tarquil::cw_diffraction_pv;
namespace tq = tarquil::tqr_plot;

// The strongest point of the measured pattern, the background beside it
// and the abscissa where its right flank falls under half its height.
struct peak_of_pattern {
  float x = 0, top = 0, background = 0, half_x = 0, half_y = 0;
};

peak_of_pattern strongest_peak() {
  peak_of_pattern p;
  const int n = tp::nombre_de_points(1);
  int at = 1;
  for (int i = 1; i <= n; ++i)
    if (tp::Y(i, 1) > tp::Y(at, 1)) at = i;
  p.x = tp::X(at, 1);
  p.top = tp::Y(at, 1);
  p.background = p.top;
  for (int i = 1; i <= n; ++i)
    if (std::abs(tp::X(i, 1) - p.x) < 0.8f) p.background = std::min(p.background, tp::Y(i, 1));
  const float half = (p.top + p.background) / 2;
  for (int i = at; i <= n; ++i)
    if (tp::Y(i, 1) < half) {
      p.half_x = tp::X(i, 1);
      p.half_y = tp::Y(i, 1);
      break;
    }
  return p;
}

// The clicks of a one-peak selection: the left and right background, the
// top of the strongest peak, its half height, then the right click.
player::step the_selection(seen_t& s) {
  return {"the selection clicked on the plot", [&s] {
            QWidget* canvas = qt_input::main_window()->findChild<QWidget*>("drawing");
            if (qt_input::modal() || !tp::zelfit_calcul || !canvas || !tq::zelfit_mouse) return false;
            const peak_of_pattern p = strongest_peak();
            s["peak x"] = num(p.x);
            qt_input::activate(canvas);
            const float lo = p.x - 0.6f, hi = p.x + 0.6f;
            qt_input::click(canvas, pixel_of(lo, p.background));
            qt_input::click(canvas, pixel_of(hi, p.background));
            qt_input::click(canvas, pixel_of(p.x, p.background + 0.97f * (p.top - p.background)));
            qt_input::click(canvas, pixel_of(p.half_x, p.half_y));
            s["window"] = num(lo) + " " + num(hi);
            QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, pixel_of(p.x, p.background));
            return true;
          }};
}

const QString fit_title = "Starting parameters for CWL data profile fitting procedure";

// The steps of a one-peak fit chosen on the plot: the selection, the
// resolution file declined, the dialog read and answered (150 cycles), the
// run's messages answered until the fit has ended.
std::vector<player::step> one_peak_fit(seen_t& s) {
  return std::vector<player::step>{
      the_selection(s),
      {"no resolution file", [&s] {
         auto* d = qobject_cast<QFileDialog*>(qt_input::modal());
         if (!d) return false;
         s["file dialog"] = d->windowTitle().toStdString();
         d->reject();
         return true;
       }},
      {"the starting model, 150 cycles, OK", [&s] {
         QWidget* d = qt_input::modal_titled(fit_title);
         if (!d || !item(d, 65)) return false;
         std::string captions;
         for (int k : {1, 3, 5, 7, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 43, 44, 45, 46, 47, 56})
           captions += "[" + shown(d, k) + "]";
         s["captions"] = captions;
         std::string boxes;
         for (int k : {11, 14, 17, 20, 23, 26, 29, 32, 35, 38, 41, 49, 51, 53, 55, 62})
           boxes += shown(d, k) == "ticked" ? "x" : ".";
         s["boxes"] = boxes;
         std::string buttons;
         for (int k : {58, 59, 60, 61, 63, 64, 65}) {
           auto* b = qobject_cast<QAbstractButton*>(item(d, k));
           buttons += "[" + (b ? b->text().toStdString() : std::string("<none>")) + "]";
         }
         s["buttons"] = buttons;
         s["radios"] = shown(d, 63) + " " + shown(d, 64) + " " + shown(d, 65);
         s["cycles shown"] = shown(d, 57);
         s["xmin shown"] = shown(d, 2);
         s["position shown"] = shown(d, 48);
         s["eta0 shown"] = shown(d, 37);
         s["z shown"] = shown(d, 34);
         qt_input::type(item(d, 57), "150");
         qt_input::click(qt_input::button(d, "OK"));
         return true;
       }},
      {"the messages of the run", [&s] {
         QWidget* m = qt_input::modal();
         if (m && m->windowTitle().trimmed() != fit_title) return answer_run_box(m, s, "messages"), false;
         return !m && tp::zelfit_again && !tp::zelfit_calcul;
       }}};
}


class TarquilFit : public ::testing::TestWithParam<dialog_case> {};

TEST_P(TarquilFit, ChosenOnThePlotAndRunFromItsDialog) { play(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Fit, TarquilFit,
    ::testing::Values(
        // One peak: the resolution file declined, the dialog's items in
        // their order with the defaults of a fresh one-peak fit, 150 cycles
        // typed (kept as 99), OK; the run ends on its message, its result
        // files and the starting model's fit input file written.
        dialog_case{
            "one_peak",
            {"Calculations", "Profile fitting"},
            "",
            [](seen_t& s) { return one_peak_fit(s); },
            [](seen_t& s) {
              const float x = std::stof(s["peak x"]);
              s["fitted near the top"] = std::abs(cw::vs.pv(12) - x) < 0.05f ? "yes" : num(cw::vs.pv(12));
              s["width"] = cw::vs.pv(14) > 0.01f && cw::vs.pv(14) < 1.0f ? "sensible" : num(cw::vs.pv(14));
              s["cycles"] = num(cw::c.icyc);
              s["peaks"] = num(tp::npeak);
              s["result files"] = std::string(fs::exists("sic_zn_PF.ZLF") ? "ZLF" : "") +
                                  (fs::exists("sic_zn_PF.new") ? " new" : "") + (fs::exists("sic_zn_PF.OUT") ? " OUT" : "");
              s["starting file"] = fs::exists("old_zelfit_CWL.pik") ? "written" : "none";
              s["plotted"] = tp::nombre_de_points(1) > 0 ? "yes" : "no";
              s["again"] = tp::zelfit_again ? "yes" : "no";
              s["window kept"] =
                  std::abs(cw::ain - (std::stof(s["peak x"]) - 0.6f)) < 0.15f ? "yes" : num(cw::ain);
            },
            {{"file dialog", "Select an IRF file:"},
             {"captions",
              "[Xmin:][Xmax:][lambda1 (\xC3\x85):][lambda2 (\xC3\x85):][I(Ka2)/I(Ka1) ratio:][Left background:]"
              "[Right background:][Asymmetry (S_L):][Asymmetry (D_L):][U:][V:][W:][Z:][Eta0:][X:][Peak][Position]"
              "[Intensity][Shift FWHM][Shift eta][1][Number of cycles:]"},
             {"boxes", ".xx......x.xxx.x"},
             {"buttons", "[OK][Cancel][Add peak(s)][Load IRF file][no .IRF/.IPC output file][Create .IRF file]"
                         "[Create .IPC file]"},
             {"radios", "ticked clear clear"},
             {"cycles shown", "30"},
             {"z shown", "0"},
             {"fitted near the top", "yes"},
             {"width", "sensible"},
             {"cycles", "99"},
             {"peaks", "1"},
             {"messages", "[Convergence Reached!]"},
             {"result files", "ZLF new OUT"},
             {"starting file", "written"},
             {"plotted", "yes"},
             {"again", "yes"},
             {"window kept", "yes"}},
            true},
        // The starting model written by a fit read back: the fit from a
        // constant-wavelength input file chosen from the menu, the file and
        // then the data named in the file dialogs; the fit it describes runs
        // and its result is read and plotted.
        dialog_case{
            "starting_file_fitted_again",
            {"Calculations", "Profile fitting"},
            "",
            [](seen_t& s) {
              auto v = one_peak_fit(s);
              v.push_back({"the fit from an input file", [] {
                             return !qt_input::modal() && fs::exists("old_zelfit_CWL.pik") &&
                                    qt_input::choose_menu(qt_input::main_window(),
                                                          {"Calculations", "Fit with CWL .PIK/.NEW"});
                           }});
              v.push_back({"the files named, the run's messages", [&s, named = 0]() mutable {
                             QWidget* m = qt_input::modal();
                             if (auto* d = qobject_cast<QFileDialog*>(m)) {
                               s["file dialogs"] += "[" + d->windowTitle().toStdString() + "]";
                               const char* f = named++ == 0 ? "old_zelfit_CWL.pik" : "sic_zn.dat";
                               qt_input::choose_file((fs::current_path() / f).string().c_str());
                               return false;
                             }
                             if (m) return answer_run_box(m, s, "second run"), false;
                             return named == 2 && tp::Num_file_format == tp::file_format.zlf && tp::reading_data_box == 0;
                           }});
              return v;
            },
            [](seen_t& s) {
              s["fitted near the top"] =
                  std::abs(cw::vs.pv(12) - std::stof(s["peak x"])) < 0.05f ? "yes" : num(cw::vs.pv(12));
              s["plotted"] = tp::nombre_de_points(1) > 0 && tp::Num_file_format == tp::file_format.zlf ? "yes" : "no";
            },
            {{"file dialogs", "[Select Profile fitting input file to edit][Select a data file:]"},
             {"fitted near the top", "yes"},
             {"plotted", "yes"}},
            true},
        // The peaks of the automatic search fitted together: the
        // diffractometer asked first (its presets in their order, the first
        // one chosen when the dialog is first built); "other" chosen, its U,
        // V, W, Z typed in the dialog that follows; the run's messages
        // answered and the result read back.
        dialog_case{
            "peak_search_other_diffractometer",
            {"Points Selection", "Automatic peak search"},
            "",
            [](seen_t& s) {
              return std::vector<player::step>{
                  peak_search_thresholds(),
                  {"the count of peaks, the fit command", [&s] {
                     QWidget* m = qt_input::modal();
                     if (m) {
                       if (item(m, 14)) return false;
                       s["search"] += "[" + box_text(m) + "]";
                       qt_input::click_modal_button("OK");
                       return false;
                     }
                     if (!tp::peak_search || tp::npeak <= 2) return false;
                     s["peaks found"] = num(tp::npeak);
                     return qt_input::choose_menu(qt_input::main_window(), {"Calculations", "Profile fitting"});
                   }},
                  {"the diffractometer: other, OK", [&s] {
                     QWidget* d = qt_input::modal_titled("Select your diffractometer:");
                     if (!d || !item(d, 15)) return false;
                     s["diffractometer title"] = d->windowTitle().toStdString();
                     std::string labels;
                     for (int k : {1, 2, 3, 4, 6, 7, 8, 9, 10, 12}) {
                       auto* b = qobject_cast<QAbstractButton*>(item(d, k));
                       labels += "[" + (b ? b->text().trimmed().toStdString() : shown(d, k)) + "]";
                     }
                     s["diffractometers"] = labels;
                     std::string states;
                     for (int k : {2, 3, 4, 7, 8, 9, 10, 12}) states += shown(d, k) == "ticked" ? "x" : ".";
                     s["diffractometer states"] = states;
                     qt_input::click(item(d, 12));
                     qt_input::click(qt_input::button(d, "OK"));
                     return true;
                   }},
                  {"U, V, W, Z typed, OK", [&s] {
                     QWidget* d = qt_input::modal_titled("Instrumental resolutions:");
                     if (!d || !item(d, 10)) return false;
                     s["resolution texts"] = "[" + shown(d, 1) + "][" + shown(d, 2) + "][" + shown(d, 3) + "][" +
                                             shown(d, 5) + "][" + shown(d, 7) + "][" + shown(d, 9) + "]";
                     qt_input::type(item(d, 4), "0.01");
                     qt_input::type(item(d, 6), "-0.01");
                     qt_input::type(item(d, 8), "0.02");
                     qt_input::type(item(d, 10), "0");
                     qt_input::click(qt_input::button(d, "OK"));
                     return true;
                   }},
                  {"the messages of the run", [&s] {
                     QWidget* m = qt_input::modal();
                     if (m) return answer_run_box(m, s, "messages"), false;
                     return tp::Num_file_format == tp::file_format.zlf && tp::reading_data_box == 0;
                   }}};
            },
            [](seen_t& s) {
              s["diffractometer"] = num(tp::my_diffracto(1));
              s["U V W"] = num(tp::my_U) + " " + num(tp::my_V) + " " + num(tp::my_W);
              s["result file"] = fs::exists("sic_zn_PF.ZLF") ? "written" : "none";
              // The listing and the result window say what stayed at its
              // preset value and which range was fitted.
              std::ifstream out("sic_zn_PF.OUT");
              bool in_note = false;
              for (std::string l; std::getline(out, l);) {
                in_note = in_note || l.find("held at their preset values") != std::string::npos;
                if (!in_note) continue;
                s["listing says"] += "[" + l + "]";
                if (l.find("=> Range fitted:") != std::string::npos) break;
              }
              for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowTitle().contains("profile refinement")) {
                  for (QWidget* c : w->findChildren<QWidget*>())
                    if (auto* e = qobject_cast<QPlainTextEdit*>(c)) {
                      e->moveCursor(QTextCursor::Start);
                      e->ensureCursorVisible();
                      const std::string t = e->toPlainText().toStdString();
                      s["window says"] = t.find("held at their preset values") != std::string::npos &&
                                                 t.find("=> Range fitted:") != std::string::npos
                                             ? "held and range"
                                             : "nothing";
                    }
                  if (const char* shots = std::getenv("TARQUIL_SHOTS"))
                    w->grab().save(QString::fromStdString(std::string(shots) + "/peak_search_result_window.png"));
                }
            },
            {{"diffractometer title", "      Select your diffractometer:      "},
             {"diffractometers",
              "[X-Rays powder diffractometer:][conventional diffractometer (U=0.008; V=-0.008; W=0.009)]"
              "[INEL CPS120 (U=0.016; V=-0.01; W=0.008)][synchrotron radiation (U=0.0; V=0.0; W=0.002)]"
              "[Neutron powder diffractometer:][neutron diffractom. N1 l=2.343A (U=0.113; V=-0.208; W=0.223)]"
              "[neutron diffractom. N2 l=2.42A (U=0.81; V=-0.28; W=0.08)]"
              "[neutron diffractom. N3 l=1.225A (U=0.306; V=-0.468; W=0.236)]"
              "[neutron diffractom. N4 l=1.59A (U=0.086; V=-0.229; W=0.254)]"
              "[other diffractometer (enter your own U,V,W values)]"},
             {"diffractometer states", "x......."},
             {"resolution texts", "[Enter U,V,W,Z instrumental parameters:]"
                                  "[(Modified Caglioti formula: (FWHM)2 = U.tg2(q) + V.tg(q) + W  + Z/cos(q))]"
                                  "[U:][V:][W:][Z:]"},
             {"diffractometer", "8"},
             {"U V W", "0.01 -0.01 0.02"},
             {"result file", "written"},
             {"window says", "held and range"},
             {"listing says",
              "[ => Fit of the peak search: parameters held at their preset values (not refined):]"
              "[    Ka2/Ka1-ratio =   0.00000; Asym-1(S_L) =   0.00000; Asym-2(D_L) =   0.00000;]"
              "[    U-Caglioti =   0.01000; V-Caglioti =  -0.01000; W-Caglioti =   0.02000;]"
              "[    Z-parameter =   0.00000; Eta0-PV =   0.10000; X-PV =   0.00000;]"
              "[    the values of all 5 background points][    the positions of all 4 peaks]"
              "[    the width shifts (D-Gamma) of all 4 peaks][    the shape shifts (D-Eta) of all 4 peaks]"
              "[ => Range fitted: 20.0000 to 100.0000, the whole range of the peak search]"}},
            true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
