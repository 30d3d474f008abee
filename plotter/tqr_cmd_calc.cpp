// The Calculations commands of the older plotter that start the single-peak
// fits and the constant-time normalisation: the profile fitting of the shown
// pattern (at once after a peak search or a fit file, else by mouse
// selection) and the fits from a peaks file of either kind.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/ftext.h"

#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_irf.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/fit/tof_diffraction.h"
#include "plotter/fit/tqr_fit.h"
#include "plotter/tqr_commands.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_services.h"

namespace tarquil::commands {

namespace tp = tarquil::tarquil_params;
namespace mw = tarquil::main_window;
namespace cw = tarquil::cw_diffraction_pv;
namespace tof = tarquil::tof_diffraction;

namespace {

void logl(const std::string& t) {
  if (tp::log_file) mw::write_log_file(t);
}

void start_fit() {
  if (tp::data_2theta || tp::data_single_crystal) fit::cwl_zelfit_procedure();
  else fit::tof_zelfit_procedure();
}

// 611: the fit of the shown pattern.
void profile_fitting() {
  if (tp::help_files) {
    services::tarquil_ins_text("6.9 Profile fitting", "6.10 Reload");
    if (tp::main_window != 0 && realwin::window_exists(tp::main_window)) realwin::set_foreground(tp::main_window);
  }
  logl("> Fit calculation");
  tp::trace_sigma = false;
  // The fit's data code (the engine's numbering of the shown pattern's
  // format) goes into the files it writes, whose fit reads the data again.
  if (const int shown = tp::num_file_on_screen; shown >= 1 && shown <= tp::ZV_Format.size())
    cw::itype = tof::itype = tp::ZV_Format(shown);
  if (tp::Num_file_format == tp::file_format.zlf) tp::zelfit_again = true;
  if (!tp::zelfit_again) {
    const int slot = tp::multi_scan_file ? 1 : tp::num_file_on_screen;
    if (slot >= 1 && slot <= tp::data_file.size()) tp::fit_file_name = tp::data_file(slot).name;
  }
  if (tp::X_space != 1 && tp::X_space != 6 && tp::X_space != 7) {
    tp::trash_box = realwin::message_box("=> Plot in 2Theta space !", "ZELFIT not available");
    logl(" => ZELFIT not available: Plot in 2Theta space !");
    return;
  }
  if (tp::zelfit_again || tp::peak_search) {
    start_fit();
    return;
  }
  // The mouse selection of the fit: the redraw installs its handler.
  tp::create_Background = tp::integration = tp::select_points = false;
  tp::selected_points_number = tp::BG_num = tp::npeak = 0;
  tp::zelfit_calcul = true;
  mw::new_status();
  if (!mw::status_fields.empty())
    realwin::set_status_item(mw::status_fields, 1, "Mouse: Left: select left background / Right: Valid & exit");
  mw::show_status_bar();
  mw::modification_menus();
  tp::zelfit_selected_point = 0;
  // The redraw hands the mouse to the fit's selection procedure.
  tqr_plot::zelfit_mouse = tp::data_2theta || tp::data_single_crystal ? fit::cwl_zelfit_proc : fit::tof_zelfit_proc;
  tqr_plot::dessin();
  realwin::update_menu_item(1141, realwin::MENU_GRAYED);
}

// 613 and 614: the fit from a peaks file, after a Reset.
void fit_from_peaks_file(bool cwl) {
  logl("> Profile fitting from a PIK file:");
  tp::reinitialisation();
  tp::fit_from_pik = true;
  tp::fit_from_CWL_PIK = cwl;
  tp::fit_from_TOF_PIK = !cwl;
  if (cwl) {
    if (tp::data_2theta) fit::cwl_zelfit_procedure();
  } else {
    fit::tof_zelfit_procedure();
  }
  tp::fit_from_pik = tp::fit_from_CWL_PIK = tp::fit_from_TOF_PIK = false;
  if (tp::Npat > 0) mw::modification_menus();
}

// The text behind the last ":" of a line of a fit file, left-adjusted
// (the whole line when it has none).
std::string behind_colon(const std::string& line) {
  const std::size_t c = line.rfind(':');
  return crystlib::trim(c == std::string::npos ? line : line.substr(c + 1));
}


// ---- Calculation services ----
// 612: the data of the profile fit read again after a full Reset, keeping
// the wavelengths, the resolution, the excluded regions (none for a
// multi-bank or multi-scan file) and the copy of the last pattern read.
void reload_data_file() {
  namespace tf = tarquil::tqr_file;
  logl("> Reload data file");
  std::string name = crystlib::trim(tp::fit_file_name);
  int format = tp::fit_file_format;
  if (tp::zlf_plot) {
    std::ifstream in(crystlib::trim(tp::file_name));
    std::vector<std::string> head;
    for (std::string l; head.size() < 3 && std::getline(in, l);) head.push_back(l);
    if (head.size() >= 2) name = behind_colon(head[1]);
    if (head.size() >= 3) format = std::atoi(behind_colon(head[2]).c_str());
  }
  // What survives the Reset: the wavelengths, the resolution, the excluded
  // regions, the names and the multi-pattern kind; and the copy of the last
  // pattern read, which the Reset's reallocation would otherwise clear.
  const float a1 = tp::alpha1, a2 = tp::alpha2, ratio = tp::ratio_I;
  const int ireso = tp::IRESO;
  const bool bank = tp::multi_bank_file, scan = tp::multi_scan_file;
  const bool several = bank || scan;
  const int regions = several ? 0 : std::min({tp::nb_angular_ranges, tp::ALOW.size(), tp::AHIGH.size()});
  std::vector<float> low, high;
  for (int i = 1; i <= regions; ++i) {
    low.push_back(tp::ALOW(i));
    high.push_back(tp::AHIGH(i));
  }
  const bool in_excluded = several ? false : tp::plot_in_excluded_regions;
  const std::string irf = tp::scroll_name.irf, reduced = tp::fichier_reduit;
  const int shown = tp::num_file_on_screen;
  const int kept = std::min({tf::saved_npts, tp::tmp_X.size(), tp::tmp_Y.size(), tp::tmp_sigY.size()});
  std::vector<float> kx(kept), ky(kept), ks(kept);
  for (int i = 1; i <= kept; ++i) {
    kx[i - 1] = tp::tmp_X(i);
    ky[i - 1] = tp::tmp_Y(i);
    ks[i - 1] = tp::tmp_sigY(i);
  }

  tp::reinitialisation();

  tp::alpha1 = a1;
  tp::alpha2 = a2;
  tp::ratio_I = ratio;
  tp::IRESO = ireso;
  const int room = std::min({regions, tp::ALOW.size(), tp::AHIGH.size()});
  for (int i = 1; i <= room; ++i) {
    tp::ALOW(i) = low[i - 1];
    tp::AHIGH(i) = high[i - 1];
  }
  tp::nombre_de_regions_exclues = tp::nb_angular_ranges = room;
  tp::plot_in_excluded_regions = in_excluded;
  tp::scroll_name.irf = irf;
  tp::fichier_reduit = reduced;
  tp::multi_bank_file = bank;
  tp::multi_scan_file = scan;
  if (several) tp::num_file_on_screen = shown;
  const int back = std::min({kept, tp::tmp_X.size(), tp::tmp_Y.size(), tp::tmp_sigY.size()});
  for (int i = 1; i <= back; ++i) {
    tp::tmp_X(i) = kx[i - 1];
    tp::tmp_Y(i) = ky[i - 1];
    tp::tmp_sigY(i) = ks[i - 1];
  }
  tf::saved_npts = back;
  tp::file_name = tp::fit_file_name = name;
  tp::Num_file_format = tp::fit_file_format = format;
  if (!crystlib::trim(irf).empty()) calc::read_irf_file("no");
  logl("format   : " + std::to_string(format));
  logl("file name: " + name);

  if (several) {
    tf::data_file_name = name;
    tf::numero_format = format;
    tf::lecture_fichier();
    if (scan) tp::num_file_on_screen = shown;
  } else {
    tf::saved_file_name = name;
    tf::get_data_file_features();
    tp::data_file(1).name = name;
  }
  if (!tp::Lecture_ok) return;
  tp::sup_file = tp::Npat + 1 < tp::MaxCourbes;
  tqr_plot::dessin();
  mw::modification_menus();
}

}  // namespace

int calculation_command(int id) {
  switch (id) {
    case 608:
      logl("> Constant time normalization of data");
      tqr_file::constant_time_normalization();
      break;
    case 611: profile_fitting(); break;
    case 613: fit_from_peaks_file(true); break;
    case 614: fit_from_peaks_file(false); break;
    case 612: reload_data_file(); break;
    default: mw::report_not_implemented(); break;
  }
  return 1;
}

}  // namespace tarquil::commands
