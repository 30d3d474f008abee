// tarquil's single-peak fit of a time-of-flight pattern driven as a user
// drives it, in this process on the Qt backend: the pattern opened from the
// File menu, its resolution file read from the Calculations menu (the file
// named, the time-of-flight kind chosen), the fit command chosen, the two
// background points and the two peaks clicked on the plot, the selection
// ended by a right click; the dialog of the starting model read item by item
// (its captions, its boxes, the values computed from the resolution at the
// window's centre), a zero d-to-TOF coefficient refused by its message and
// the dialog shown again, the coefficient typed, OK, the run's messages
// answered. The fitted peaks and the run's files are read once it has ended.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/otl_Profile_TOF.h"
#include "plotter/fit/tof_diffraction.h"
#include "platform/qt/tests/plotter/tarquil_dialog_play.h"

namespace {

using namespace tarquil_dialog_play;
namespace tof = tarquil::tof_diffraction;
namespace tq = tarquil::tqr_plot;

const QString tof_title = "Starting parameters for TOF data profile fitting procedure";

// The two peaks of the pattern: time of flight and integrated intensity.
constexpr double peak_tof[2] = {9800.0, 10300.0};
constexpr double peak_intensity[2] = {50000.0, 30000.0};

// A time-of-flight pattern of two peaks on a sloping background, 9000 to
// 11000 microseconds in steps of 4, and the resolution file of its
// instrument (kind 5: d-to-TOF constant 5000, rise 0.1/d, decay 0.02). The
// peaks have the fit's own shape with the values the dialog starts from:
// rise and decay at the centre of the window clicked (9500 to 10600, d =
// 2.01), the Gaussian variance of the resolution at each peak's own d.
void write_pattern_and_resolution() {
  namespace shapes = crystlib::tof_profiles;
  shapes::lorentz_component_on = false;
  std::ofstream p("tof.dat");
  for (int i = 0; i <= 500; ++i) {
    const double x = 9000.0 + 4.0 * i;
    double y = 80.0 - 0.01 * (x - 9000.0);
    for (int k = 0; k < 2; ++k) {
      const double d2 = std::pow(peak_tof[k] / 5000.0, 2);
      const double fwhm = std::sqrt(8.0 * std::log(2.0) * (40.0 * d2 * d2 + 30.0 * d2 + 20.0));
      float v = 0.0f;
      shapes::tof_jorgensen_vondreele(float(x - peak_tof[k]), float(0.1 / 2.01), 0.02f, float(fwhm), 0.0f, v);
      y += peak_intensity[k] * v;
    }
    p << x << ' ' << std::lround(y) << '\n';
  }
  std::ofstream r("tof.irf");
  r << "TOF resolution of the fit test (kind 5)\n"
       "D2TOF 5000.0\n"
       "SIGMA 40.0 30.0 20.0\n"
       "GAMMA 0.0 0.0 0.0\n"
       "ALFBE 0.0 0.02 0.1 0.0\n"
       "END\n";
}

// The largest count of the pattern within 40 microseconds of x.
float top_near(float x) {
  float top = 0;
  for (int i = 1; i <= tp::nombre_de_points(1); ++i)
    if (std::abs(tp::X(i, 1) - x) < 40.0f) top = std::max(top, tp::Y(i, 1));
  return top;
}

double number(const std::string& t) { return t.empty() ? 0.0 : std::atof(t.c_str()); }

std::vector<player::step> tof_fit(seen_t& s) {
  std::vector<player::step> v{
      {"the free format, OK", [] {
         QWidget* d = qt_input::modal_titled("Format of the data file");
         if (!d || !item(d, 3)) return false;
         write_pattern_and_resolution();
         qt_input::click(item(d, 3));
         qt_input::click(qt_input::button(d, "OK"));
         return true;
       }},
      {"the pattern named", [] { return qt_input::choose_file((fs::current_path() / "tof.dat").string().c_str()); }},
      {"read, the resolution file's command", [] {
         if (qt_input::modal() || tp::nombre_de_points(1) == 0 || tp::reading_data_box != 0) return false;
         return qt_input::choose_menu(qt_input::main_window(), {"Calculations", "Read I.R.F. file"});
       }},
      {"the resolution file named", [&s] {
         auto* d = qobject_cast<QFileDialog*>(qt_input::modal());
         if (!d) return false;
         s["resolution dialog"] = d->windowTitle().toStdString();
         return qt_input::choose_file((fs::current_path() / "tof.irf").string().c_str());
       }},
      {"its kind: time of flight, OK", [&s] {
         QWidget* d = qt_input::modal_titled("Select IRESO value:");
         if (!d || !item(d, 6)) return false;
         std::string kinds;
         for (int k = 1; k <= 7; ++k) kinds += shown(d, k) == "ticked" ? "x" : ".";
         s["kinds"] = kinds;
         qt_input::click(item(d, 6));
         qt_input::click(qt_input::button(d, "OK"));
         return true;
       }},
      {"the fit command", [&s] {
         if (QWidget* m = qt_input::modal()) {
           // A message about the resolution read, if any.
           if (!item(m, 1)) answer_run_box(m, s, "resolution messages");
           return false;
         }
         if (!tp::data_tof) return false;
         return qt_input::choose_menu(qt_input::main_window(), {"Calculations", "Profile fitting"});
       }},
      {"the backgrounds and the two peaks clicked, a right click", [] {
         QWidget* canvas = qt_input::main_window()->findChild<QWidget*>("drawing");
         if (qt_input::modal() || !tp::zelfit_calcul || !canvas || !tq::zelfit_mouse) return false;
         qt_input::activate(canvas);
         qt_input::click(canvas, pixel_of(9500.0f, 75.0f));
         qt_input::click(canvas, pixel_of(10600.0f, 64.0f));
         qt_input::click(canvas, pixel_of(9800.0f, top_near(9800.0f)));
         qt_input::click(canvas, pixel_of(10300.0f, top_near(10300.0f)));
         QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, pixel_of(10000.0f, 70.0f));
         return true;
       }},
      {"the dialog read, a zero coefficient, OK", [&s] {
         QWidget* d = qt_input::modal_titled(tof_title);
         if (!d || !item(d, 71)) return false;
         s["peaks clicked"] = num(tp::npeak);
         std::string captions;
         for (int k : {1, 3, 5, 7, 10, 13, 16, 19, 22, 25, 28, 31, 32, 33, 34, 35, 36, 37, 38, 51, 64})
           captions += "[" + shown(d, k) + "]";
         s["captions"] = captions;
         std::string boxes;
         for (int k : {9, 12, 15, 18, 21, 24, 27, 30, 40, 42, 44, 46, 48, 50, 53, 55, 57, 59, 61, 63, 70, 71})
           boxes += shown(d, k) == "ticked" ? "x" : ".";
         s["boxes"] = boxes;
         std::string buttons;
         for (int k : {66, 67, 68, 69}) {
           auto* b = qobject_cast<QAbstractButton*>(item(d, k));
           buttons += "[" + (b ? b->text().toStdString() : std::string("<none>")) + "]";
         }
         s["buttons"] = buttons;
         for (int k : {2, 4, 6, 14, 17, 29, 65}) s["shown " + std::to_string(k)] = shown(d, k);
         qt_input::type(item(d, 6), "0");
         qt_input::click(qt_input::button(d, "OK"));
         return true;
       }},
      {"the coefficient's message", [&s] {
         QWidget* m = qt_input::modal();
         if (!m || m->windowTitle().trimmed() == tof_title) return false;
         s["coefficient message"] = m->windowTitle().toStdString() + ": " + box_text(m);
         qt_input::click_modal_button("OK");
         return true;
       }},
      {"the dialog again, the coefficient typed, 40 cycles, OK", [&s] {
         QWidget* d = qt_input::modal_titled(tof_title);
         if (!d || !item(d, 71)) return false;
         for (int k : {2, 4, 6, 14}) s["again " + std::to_string(k)] = shown(d, k);
         qt_input::type(item(d, 6), "5000");
         qt_input::type(item(d, 65), "40");
         qt_input::click(qt_input::button(d, "OK"));
         return true;
       }},
      {"the messages of the run", [&s] {
         QWidget* m = qt_input::modal();
         if (m && m->windowTitle().trimmed() != tof_title) return answer_run_box(m, s, "messages"), false;
         return !m && tp::zelfit_again && !tp::zelfit_calcul;
       }}};
  return v;
}

class TarquilTofFit : public ::testing::TestWithParam<dialog_case> {};

TEST_P(TarquilTofFit, ChosenOnThePlotAndRunFromItsDialog) { play(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Tof, TarquilTofFit,
    ::testing::Values(dialog_case{
        "tof_two_peaks",
        {"File", "Open pattern file"},
        "",
        [](seen_t& s) { return tof_fit(s); },
        [](seen_t& s) {
          // Rise, decay and mixing from the resolution at the window's
          // centre as the dialog showed it.
          const double d = (number(s["shown 2"]) + number(s["shown 4"])) / (2 * 5000.0);
          s["alpha"] = std::abs(number(s["shown 14"]) - 0.1 / d) < 1e-4 ? "0.1/d" : s["shown 14"];
          s["beta"] = std::abs(number(s["shown 17"]) - 0.02) < 1e-6 ? "0.02" : s["shown 17"];
          s["eta"] = std::abs(number(s["shown 29"])) < 1e-6 ? "0" : s["shown 29"];
          s["window kept"] = s["again 2"] == s["shown 2"] && s["again 4"] == s["shown 4"] ? "yes" : "no";
          // The pattern's own peaks back, from counts rounded to integers:
          // positions to a microsecond (a sixtieth of the width),
          // intensities to a per cent.
          bool back = true;
          for (int k = 0; k < 2; ++k)
            back = back && std::abs(tof::vs.pv(9 + 6 * k) - peak_tof[k]) < 1.0 &&
                   std::abs(tof::vs.pv(10 + 6 * k) - peak_intensity[k]) < 0.01 * peak_intensity[k];
          s["fitted"] = back ? "the pattern's peaks"
                             : num(tof::vs.pv(9)) + " " + num(tof::vs.pv(10)) + " " + num(tof::vs.pv(15)) + " " +
                                   num(tof::vs.pv(16));
          s["cycles"] = num(tof::c.icyc);
          s["coefficient"] = num(tof::d_to_tof);
          std::string files;
          for (const char* f : {"tof_PF.OUT", "tof_PF.REF", "tof_TOF.prf", "old_zelfit_TOF.pik"})
            files += fs::exists(f) ? std::string("[") + f + "]" : "";
          s["files"] = files;
        },
        {{"resolution dialog", "Select an IRF file:"},
         // The pattern read is of time of flight: its kind comes chosen.
         {"kinds", ".....x."},
         {"messages", "[Convergence Reached!]"},
         {"peaks clicked", "2"},
         {"captions",
          "[Xmin:][Xmax:][d to TOF coeff.:][Left background:][Right background:][Global-Alpha:][Global-Beta:]"
          "[Sig_2:][Sig_1:][Sig_0:][Global_eta:][Peak][TOF-bragg][Intensity][Shift_sigma][Shift_alpha]"
          "[Shift_beta][Shift_Eta][1][2][Number of cycles:]"},
         // Both backgrounds and each peak's position and intensity ticked,
         // the global boxes clear, both peaks kept.
         {"boxes", "xx......xx....xx....xx"},
         {"buttons", "[OK][Cancel][Add peak(s)][Load IRF file]"},
         {"shown 6", "5000"},
         {"shown 65", "30"},
         {"alpha", "0.1/d"},
         {"beta", "0.02"},
         {"eta", "0"},
         {"coefficient message", "Warning!: d to TOF coefficient must absolutely be entered !"},
         {"again 6", "0"},
         {"window kept", "yes"},
         {"fitted", "the pattern's peaks"},
         {"cycles", "40"},
         {"coefficient", "5000"},
         {"files", "[tof_PF.OUT][tof_PF.REF][tof_TOF.prf][old_zelfit_TOF.pik]"}},
        false,
        true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
