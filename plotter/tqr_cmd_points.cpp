// The Points selection commands of the older plotter (the searches 401 and
// 404 are the calculations' own): saving the peaks and points, the mouse
// modes of the background points and the selected points, the checks before
// the indexers' inputs, the supercell points, adding and removing peaks and
// the removal of the points shown.
#include <filesystem>
#include <string>

#include "crystlib/ftext.h"
#include "crystlib/otl_file_names.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_commands.h"
#include "plotter/tqr_cryst_tools.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_index_inputs.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_write_files.h"

namespace tarquil::commands {

namespace tp = tarquil::tarquil_params;
namespace mw = tarquil::main_window;
namespace fs = std::filesystem;
using crystlib::rtrim;
using crystlib::trim;

namespace {

void logl(const std::string& t) {
  if (tp::log_file) mw::write_log_file(t);
}

void warn(const std::string& text) {
  tp::trash_box = realwin::message_box(text, "default", realwin::MB_OK | realwin::MB_ICONEXCLAMATION);
}

void set_items(std::initializer_list<int> ids, int state) {
  for (int id : ids) realwin::update_menu_item(id, state);
}

// 405 and 407: the mouse mode of the background points or the selected points.
void mouse_mode(bool background) {
  logl(background ? "> Select background points" : "> Select points");
  if (background) tp::select_points = false;
  else tp::create_Background = false;
  tp::zelfit_calcul = tp::integration = false;
  // What the other mode collected is offered first (each asks, and does
  // nothing without points).
  if (background) tqr_fout::save_selected_points();
  else tqr_fout::save_background_points();
  if (background) tp::selected_points_number = 0;
  else tp::BG_num = 0;
  tp::zelfit_selected_point = 0;
  if (background) tp::create_Background = true;
  else tp::select_points = true;
  mw::new_status();
  tqr_plot::dessin();
  tp::peak_search = !background;
  tp::background_search = background;
  tp::auto_peak_search = tp::auto_background_search = false;
}

}  // namespace

std::string background_copy_name(const std::string& data_name) {
  const std::string n = rtrim(data_name);
  // The full stop must be in the file's own name: a data file without an
  // extension in a folder such as run.2026/ has no copy (else it would be
  // named after the folder, run_background.xy).
  if (crystlib::file_names::name_extension_dot(n) == std::string::npos) return {};
  return n.substr(0, n.rfind('.')) + "_background.xy";  // the last full stop, in the file's own name
}

bool indexer_input_ready(int id) {
  static constexpr const char* logs[] = {"> Save selected points for VANTREL04", "> Save selected points for MORLIN",
                                         "> Save selected points for ITO",
                                         "> Save selected points for McMaille (black box mode"};
  logl(logs[id - 4091]);
  if (tp::npeak == 0 && tp::selected_points_number == 0) {
    warn("!No selected peaks !");
    return false;
  }
  if (id == 4094 && tp::X_space != 1) {
    warn("! Data have to be displayed in 2theta!");
    return false;
  }
  if ((id == 4093 || id == 4094) && tp::npeak < 20 && tp::selected_points_number < 20) {
    warn(id == 4093 ? "!20 selected peaks are necessary to run ITO!" : "!20 selected peaks are necessary to run McMaille!");
    return false;
  }
  if (id == 4091 || id == 4092) {
    // The background points of the last search go beside the data file, in
    // the data folder (a copy; a missing background.xy copies nothing).
    const int s = tp::num_file_on_screen;
    const std::string copy = s >= 1 && s <= tp::data_file.size() ? background_copy_name(tp::data_file(s).name) : "";
    if (!copy.empty()) {
      const fs::path folder = trim(tp::data_directory).empty() ? fs::path(".") : fs::path(trim(tp::data_directory));
      std::error_code ec;
      fs::copy_file(folder / "background.xy", folder / fs::path(copy).filename(), fs::copy_options::overwrite_existing,
                    ec);
    }
  }
  return true;
}

int points_command(int id) {
  switch (id) {
    case 402:
    case 403:
      if (id == 403) tqr_fout::prn_mode = true;
      if (tp::peak_search) {
        logl(id == 402 ? "> Save results of automatic peak search :"
                       : "> Save results of automatic peak search in a .PRN file :");
        tqr_fout::save_peak_search_results();
      } else {
        // Nothing found yet to save: say so rather than do nothing.
        warn("! No peaks to save: run Points Selection > Automatic peak search first !");
      }
      tqr_fout::prn_mode = false;
      break;
    case 405: mouse_mode(true); break;
    case 406:
      logl("> Save background points");
      if (tp::BG_num == 0) warn("!No selected background points !");
      else tqr_fout::save_background_points();
      break;
    case 407: mouse_mode(false); break;
    case 408:
      logl("> Save selected points");
      if (tp::selected_points_number == 0) warn("!No selected points !");
      else tqr_fout::save_selected_points();
      break;
    case 4091:
    case 4092:
    case 4093:
    case 4094:
      if (indexer_input_ready(id)) {
        if (id == 4091) index_inputs::dialog_box_vantrel04();
        else if (id == 4092) index_inputs::dialog_box_morlin();
        else if (id == 4093) index_inputs::dialog_box_ito();
        else index_inputs::dialog_box_mcmaille();
      }
      break;
    case 4095:
      logl("> Save selected points as SUPERCELL points");
      if (tp::npeak == 0 && tp::selected_points_number == 0) warn("!No selected points !");
      else supercell_module::save_as_supercell_file();
      break;
    case 410:
    case 411:
      // The mode lasts until the right button validates (mouse_add_peaks,
      // mouse_remove_peaks installed by the redraw).
      logl(id == 410 ? "> Add reflexions to the automatic peaks list:"
                     : "> Remove reflexions from the automatic peaks list:");
      tp::add_peaks = id == 410;
      tp::remove_peaks = id == 411;
      tp::create_Background = tp::select_points = tp::integration = tp::zelfit_calcul = false;
      mw::new_status();
      if (!mw::status_fields.empty())
        realwin::set_status_item(mw::status_fields, 1,
                                 id == 410 ? "Mouse: Left: select position & intensity  / Right: Valid & exit"
                                           : "Mouse: Left: select peak to remove / Right: Valid & exit");
      mw::show_status_bar();
      tp::compteur = 0;
      tqr_plot::dessin();
      break;
    case 412:
      logl("> Cancel display of peak/background points");
      tp::compteur = tp::sup = tp::selected_points_number = tp::BG_num = 0;
      tp::select_points = tp::create_Background = false;
      if (tp::Npat > 1) {
        --tp::Npat;
        if (tp::Npat == 1) tp::num_file_on_screen = 1;
        tp::peak_search = tp::background_search = false;
        // "&Select files", "&Add ...", "&Remove ..." and "Cancel display ...".
        set_items({108, 410, 411, 412}, realwin::MENU_GRAYED);
        tqr_plot::dessin();
      }
      break;
    default: mw::report_not_implemented(); break;
  }
  return 1;
}

}  // namespace tarquil::commands
