// The Calculations commands of the older plotter that start the single-peak
// fits and the constant-time normalisation: the profile fitting of the shown
// pattern (at once after a peak search or a fit file, else by mouse
// selection) and the fits from a peaks file of either kind.
#include <string>

#include "platform/realwin/realwin.h"
#include "plotter/fit/tqr_fit.h"
#include "plotter/pending.h"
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
    default: return pending::calculation_command(id);
  }
  return 1;
}

}  // namespace tarquil::commands
