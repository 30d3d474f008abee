// The tool-bar commands of the older plotter: the steps of the X and Y
// window, the reflexion and profile-file stepping, one profile file, the
// structure viewer and the animated reflexion stepping.
#include <filesystem>
#include <string>

#include "crystlib/ftext.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_commands.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_prf.h"
#include "plotter/tqr_file_scan.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_launch.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_sequential.h"

namespace tarquil::commands {

namespace tp = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;
namespace mw = tarquil::main_window;
using crystlib::trim;

namespace {

void logl(const std::string& t) {
  if (tp::log_file) mw::write_log_file(t);
}

// Falls back to 101 when no format is set. Inside this unnamed namespace the function hides the
// int prf_format of tqr_commands.h; a call from outside it, further down, would be ambiguous.
int prf_format() { return tp::prof_fit_format.prf != 0 ? tp::prof_fit_format.prf : 101; }

// The window steps (2001-2012): a tenth of the width or height shown.
void window_step(int id) {
  // Both steps are fixed before an edge moves, so the two edges shift by the same amount. With 20
  // to 60 shown, sx is 4: 2003 gives 24 to 64, 2005 narrows to 24 to 56 and 2006 widens to 16 to
  // 64.
  const float sx = 0.1f * tp::delta_x, sy = 0.1f * tp::delta_y;
  switch (id) {
    case 2001:
      // Jumps to the start of the data with the width kept; 2004 does the same at the end, and
      // 2007 shows the whole range.
      tp::zoom_Xmin = tp::Xmini;
      tp::zoom_Xmax = tp::Xmini + tp::delta_x;
      break;
    case 2002:
      tp::zoom_Xmin -= sx;
      tp::zoom_Xmax -= sx;
      break;
    case 2003:
      tp::zoom_Xmin += sx;
      tp::zoom_Xmax += sx;
      break;
    case 2004:
      tp::zoom_Xmin = tp::Xmaxi - tp::delta_x;
      tp::zoom_Xmax = tp::Xmaxi;
      break;
    case 2005:
      tp::zoom_Xmin += sx;
      tp::zoom_Xmax -= sx;
      break;
    case 2006:
      tp::zoom_Xmin -= sx;
      tp::zoom_Xmax += sx;
      break;
    case 2007:
      tp::zoom_Xmin = tp::Xmini;
      tp::zoom_Xmax = tp::Xmaxi;
      break;
    // Only the upper edge moves for 2008 and 2009, which changes the vertical scale; 2011 and 2012
    // move both edges and keep it.
    case 2008: tp::zoom_Ymax -= sy; break;
    case 2009: tp::zoom_Ymax += sy; break;
    case 2010: tqr_plot::calcul_yextrema_range(); break;
    case 2011:
      tp::zoom_Ymin += sy;
      tp::zoom_Ymax += sy;
      break;
    case 2012:
      tp::zoom_Ymin -= sy;
      tp::zoom_Ymax -= sy;
      break;
    default: break;
  }
  // The window now holds what the steps made of it.
  tp::zoom = true;
  // Ids up to 2007 change X and the later ones Y; only the axis that changed has its first and
  // last graduations set back to automatic.
  if (id <= 2007) tp::auto_first_grad_X = tp::auto_last_grad_X = true;
  else tp::auto_first_grad_Y = tp::auto_last_grad_Y = true;
  if (id != 2011 && (tp::add_peaks || tp::remove_peaks)) {
    mw::clear_status();
    mw::show_status_bar();
  }
  // The mouse events are released before the redraw, which installs the handlers the current mode
  // needs.
  if (tp::main_window != 0 && realwin::window_exists(tp::main_window)) realwin::release_mouse_events(tp::main_window);
  tqr_plot::dessin();
}

// Single-crystal and scan data come first, then a sequential curve that has reflections, and
// otherwise the plain step on the plot. end_of_series is filled by the call and not used here.
void reflexion_step(int step) {
  if (tp::data_single_crystal || tf::sc_scan_mode) {
    bool end_of_series = false;
    tf::plot_another_hkl(step, end_of_series);
  } else if (sequential::following_curve && tp::ZVCYC.nb_reflections > 0) {
    sequential::plot_following_hkl(step);
  } else if (step < 0) {
    tqr_plot::affichage_reflexion_precedente();
  } else {
    tqr_plot::affichage_reflexion_suivante();
  }
}

// Previous (-1) or next (+1) profile file of the numbered series or of the
// folder's list; nothing at either end.
void profile_step(int step) {
  std::string next;
  const bool series = tp::multi_pattern;
  if (series) {
    const int n = tp::num_ZV_NPATT + step;
    // Leaves before anything is logged or reset, so a press at either end keeps the plot: in a
    // series of 5, a step from 5 gives 6 and returns.
    if (n < 1 || n > tp::ZV_NPATT) return;
    tp::num_ZV_NPATT = n;
    // Built before the reset below, because the name comes from the file in slot 1.
    next = numbered_file_name(tp::data_file.size() >= 1 ? tp::data_file(1).name : std::string(), n);
  } else {
    const int n = tf::current_prf_file + step;
    if (!tf::prf_browse || n < 1 || n > tf::n_prf_files) return;
    tf::current_prf_file = n;
    // Positions count from 1 and the vector from 0, hence n - 1.
    next = tf::prf_file_list[static_cast<std::size_t>(n - 1)];
  }
  logl(step < 0 ? "> Load previous PRF file" : "> Load next PRF file");
  // The position survives the reset of the plot, so that repeated presses
  // walk the whole series or list.
  const int number = tp::num_ZV_NPATT, highest = tp::ZV_NPATT;
  const int index = tf::current_prf_file, count = tf::n_prf_files;
  // A copy and not a reference, so the reset cannot empty it before it is put back.
  const auto list = tf::prf_file_list;
  tp::reinitialisation();
  tp::num_ZV_NPATT = number;
  tp::ZV_NPATT = highest;
  tf::current_prf_file = index;
  tf::n_prf_files = count;
  tf::prf_file_list = list;
  tp::file_name = next;
  tp::Num_file_format = tf::numero_format = prf_format();
  // The browsing flag is raised again after the reset; without it the next press would take the
  // wrong branch or stop at once.
  if (series) tp::multi_pattern = true;
  else tf::prf_browse = tp::multi_prf_in_folder = true;
  logl("format   : " + std::to_string(tp::Num_file_format));
  logl("file name: " + trim(next));
  std::error_code ec;
  // With ec given, a file that cannot be examined counts as missing and raises no exception. The
  // position has already moved, so if number 4 is missing the next forward press tries 5.
  if (!std::filesystem::is_regular_file(platform::os::native_path(trim(next)), ec)) {
    tp::trash_box = realwin::message_box(" ! The " + trim(next) + "doesn't exist !");
    return;
  }
  tf::data_file_name = trim(next);
  tf::lecture_rietveld_file();
  if (!tp::Lecture_ok) return;
  tqr_plot::dessin();
  mw::modification_menus();
}

void open_one_profile_file() {
  logl("> Open a Tessival .PRF file:");
  tp::reinitialisation();
  tp::prf_plot = true;
  tp::Num_file_format = tf::numero_format = prf_format();
  realwin::file_filter filter;
  // Turns the format into its place in the table of file types: 101 gives entry 2. Outside the
  // table the filter stays empty.
  const int k = prf_format() - 99;
  if (k >= 1 && k <= tp::prof_fit_file.size())
    filter.push_back({crystlib::rtrim(tp::prof_fit_file(k).type), crystlib::rtrim(tp::prof_fit_file(k).extension)});
  // Static, so the dialog is handed the previous choice the next time.
  static std::string name;
  if (!realwin::get_open_file_name(name, "Select a Tessival .PRF file:", tp::data_directory, filter)) return;
  name = trim(name);
  std::string dir;
  macros::get_name_directory(name, tp::fichier_reduit, dir);
  // A name without a folder leaves the data folder as it was.
  if (!dir.empty()) tp::data_directory = dir;
  tp::file_name = tf::data_file_name = name;
  tf::lecture_rietveld_file();
  if (tp::Lecture_ok) tqr_plot::dessin();
  tp::sup = 0;
  tp::peak_search = tp::background_search = false;
  mw::modification_menus();
}

}  // namespace

// For run_07.prf and 8 the result is run_8.prf: leading zeros are not kept. Without an underscore
// the prefix is empty, so run.prf and 3 give 3.prf.
std::string numbered_file_name(const std::string& name, int number) {
  const std::string n = crystlib::rtrim(name);
  const std::size_t under = n.rfind('_');
  const std::size_t dot = n.rfind('.');
  const std::string prefix = under == std::string::npos ? std::string() : n.substr(0, under + 1);
  const std::string extension = dot == std::string::npos ? std::string() : n.substr(dot);
  // As many digits as the number needs: run_99 is followed by run_100.
  return prefix + std::to_string(number) + extension;
}

// The window steps are a closed range and are taken first; the rest go through the switch, where
// an unknown id is reported as not implemented. The result is 1 in every case.
int toolbar_command(int id) {
  if (id >= 2001 && id <= 2012) {
    window_step(id);
    return 1;
  }
  switch (id) {
    case 2013: reflexion_step(-1); break;
    case 2014: reflexion_step(+1); break;
    case 2015: profile_step(-1); break;
    case 2016: profile_step(+1); break;
    case 2017: open_one_profile_file(); break;
    case 2020:
      logl("> Launch ZV_studio for structure visualisation");
      launch::launch_vistrelle("manu");
      break;
    case 2031: tf::hklrama("rewind"); break;
    case 2032: tf::hklrama("stop"); break;
    case 2033: tf::hklrama("forward"); break;
    default: mw::report_not_implemented(); break;
  }
  return 1;
}

}  // namespace tarquil::commands
