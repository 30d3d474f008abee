// The resolution width tables of the older plotter: the modified Caglioti
// FWHM and the Gaussian, Lorentzian and TCH widths of the instrument,
// tabulated by one degree of 2theta, written as two-column files and loaded
// back as patterns so the curves are plotted like data.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/calc/tqr_irf.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_main_window.h"

namespace tarquil::calc {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;

std::string data_directory_file(std::string_view name) {
  const std::string dir = crystlib::trim(tp::data_directory);
  if (dir.empty()) return std::string(name);
  return (std::filesystem::path(platform::os::native_path(dir)) / std::string(name)).string();
}

namespace {

// The diffractometer recorded for the first pattern (0: none).
int first_diffractometer() { return tp::my_diffracto.size() >= 1 ? tp::my_diffracto(1) : 0; }

std::string range_line(const table_range& r) {
  return "! " + ff::write("(3F6.1)", {r.two_theta_min, 1.0f, r.two_theta_max});
}

std::string value_line(float x, float v) { return " " + ff::write("(F6.2)", {x}) + " " + ff::write("(F8.4)", {v}); }
std::string problem_line(float x) { return " " + ff::write("(F6.2)", {x}) + " problem"; }

// Writes the file in full; false, with "Problem writing " + name shown, when
// it could not be written (the old file, if any, is then left as it was).
bool write_table(const std::string& path, const std::vector<std::string>& lines) {
  if (crystlib::units::write_file_replacing(path, lines) == 0) return true;
  realwin::message_box("Problem writing " + path, "Tarquil", realwin::MB_ICONEXCLAMATION);
  return false;
}

// Loads a written table as a free-format pattern.
void load_table(const std::string& path) {
  tp::Num_file_format = 1;
  tp::file_name = path;
  tqr_file::data_file_name = path;
  tqr_file::numero_format = 1;
  tqr_file::lecture_fichier();
}

void after_loading() {
  if (!tp::Lecture_ok) return;
  redraw();
  main_window::modification_menus();
}

// The dialog of a table command when no diffractometer is recorded; with
// one, the stored parameters and range are used without asking.
template <class Dialog>
bool confirm_parameters(table_range& r, Dialog dialog) {
  if (first_diffractometer() != 0) return true;
  r.two_theta_min = 0.0f;
  r.two_theta_max = 150.0f;
  tp::click_on_ok = 0;
  dialog(r.two_theta_min, r.two_theta_max);
  return tp::click_on_ok != 0;
}

std::string f74(float v) { return ff::write("(F7.4)", {v}); }

}  // namespace

void fwhm_calculation() {
  table_range& r = fwhm_range;
  if (!confirm_parameters(r, dialogs::dialog_box_caglioti_params)) return;
  std::vector<std::string> lines = {
      "! Instrumental resolution fonction: U = " + f74(tp::my_U) + " V = " + f74(tp::my_V) + " W = " +
          f74(tp::my_W) + " Z = " + f74(tp::my_Z),
      "! Modified Caglioti formula: (FWHM)2 = U*TAN2(theta) + V.TAN(theta) + W +Z/cos(theta)", range_line(r)};
  const int i1 = int(std::trunc(r.two_theta_min)), i2 = int(std::trunc(r.two_theta_max));
  for (int i = i1; i <= i2; ++i) {
    const float x = float(i);
    float fwhm = 0.0f;
    caglioti_formula(x, fwhm);
    if (fwhm < 0.0f) {
      lines.push_back(problem_line(x));
      break;
    }
    lines.push_back(value_line(x, fwhm));
  }
  const std::string path = data_directory_file("caglioti.xy");
  if (!write_table(path, lines)) return;
  realwin::message_box("Resolution fonction FWHM = f(theta) is stored in the \"caglioti.xy\" file ");
  tp::caglioti_IRF = true;
  tqr_file::fwhm_curve = true;
  load_table(path);
  after_loading();
}

void irf_calculation() {
  table_range& r = irf_range;
  if (!confirm_parameters(r, dialogs::dialog_box_irf_hg_hl)) return;
  // With no resolution kind known yet (no resolution in the settings), the
  // six parameters just given are the Gaussian and Lorentzian widths of the
  // dialog's formulas: the kind that six values of the settings also make.
  if (tp::IRESO == 0) tp::IRESO = 1;
  if (tp::IRESO != -2 && tp::IRESO != -1 && tp::IRESO != 1) {
    realwin::message_box("! Gaussian and Lorentzian widths are computed for IRESO = -2, -1 and 1 only !", "Tarquil");
    return;
  }
  const std::string dash = "!  -----------------------------------------------------------------";
  const std::string head = "!  Instrumental resolution fonction:";
  const std::string uvw = "!      U = " + f74(tp::my_U) + ";  V = " + f74(tp::my_V) + ";  W = " + f74(tp::my_W);
  const std::string xyz = "!      X = " + f74(tp::my_X) + ";  Y = " + f74(tp::my_Y) + ";  Z = " + f74(tp::my_Z);
  std::vector<std::string> hg_lines = {"!  GAUSSIAN PART OF THE VOIGT PROFILE FONCTION USED FOR THE I.R.F.",
                                       dash,
                                       head,
                                       "!   HG**2 = U.tan**2(theta) + V.tan(theta) + W",
                                       "!   (HL    = X.tan(theta) + Y/cos(theta) + Z)",
                                       uvw,
                                       range_line(r)};
  std::vector<std::string> hl_lines = {"!  LORENTZIAN PART OF THE VOIGT PROFILE FONCTION USED FOR THE I.R.F.",
                                       dash,
                                       head,
                                       "!   (HG**2 = U.tan**2(theta) + V.tan(theta) + W)",
                                       "!   HL    = X.tan(theta) + Y/cos(theta) + Z",
                                       xyz,
                                       range_line(r)};
  std::vector<std::string> h_lines = {"!  VOIGT PROFILE FONCTION USED FOR THE I.R.F.",
                                      dash,
                                      head,
                                      "!   (HG**2 = U.tan**2(theta) + V.tan(theta) + W)",
                                      "!   HL    = X.tan(theta) + Y/cos(theta) + Z",
                                      xyz,
                                      "!   T.C.H.: H = f(HG; HL)",
                                      range_line(r)};
  const int i1 = int(std::trunc(r.two_theta_min)), i2 = int(std::trunc(r.two_theta_max));
  for (int i = i1; i <= i2; ++i) {
    const float x = float(i);
    float hg = 0.0f, hl = 0.0f;
    calcul_hg_hl(x, hg, hl);
    if (hg < 0.0f) {
      hg_lines.push_back(problem_line(x));
      break;
    }
    hg_lines.push_back(value_line(x, hg));
    hl_lines.push_back(value_line(x, hl));
    h_lines.push_back(value_line(x, tch_width(hg, hl)));
  }
  const std::string names[3] = {"IRF_HG.xy", "IRF_HL.xy", "IRF_Hpv.xy"};
  const std::vector<std::string>* contents[3] = {&hg_lines, &hl_lines, &h_lines};
  bool written[3];
  for (int k = 0; k < 3; ++k) written[k] = write_table(data_directory_file(names[k]), *contents[k]);
  if (!written[0] && !written[1] && !written[2]) return;
  realwin::message_box(
      "\"IRF_HG.xy\" (Gaussian part) and \"IRF_HL.xy\" (lorentzian part) files have been created ");
  tp::NPROF7_IRF = true;
  tp::IRF_known = true;
  tqr_file::irf_curve = true;
  for (int k = 0; k < 3; ++k)
    if (written[k]) load_table(data_directory_file(names[k]));
  after_loading();
}

}  // namespace tarquil::calc
