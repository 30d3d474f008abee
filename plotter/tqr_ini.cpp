// Start-up values, dimensions and Reset of the older plotter.
#include "plotter/tqr_ini.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/units.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_raw.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_sequential.h"
#include "plotter/tqr_set.h"

namespace tarquil::tarquil_params {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace os = platform::os;

namespace {

std::string trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') + 1 - b));
}

std::string in_folder(const std::string& folder, std::string_view file) { return folder + "/" + std::string(file); }

// The paths given by the two environment variables (read_dimensions and
// init_param alike). The plotter's folder is its configuration folder.
// Without TESSIVAL the engine's folder is found by the rule the windowed
// engine itself follows when it writes its working-directory file there
// (~/.config/tessival by default), so that a run started from the plotter is
// replotted in a desktop's plain environment too.
void environment_paths() {
  tessival_path_name = os::config_directory("TESSIVAL");
  tessival_getenv = !tessival_path_name.empty();
  tessival_dir = tessival_getenv ? in_folder(tessival_path_name, "tessival.dir") : std::string();
  // Without TARQUIL the desktop's configuration folder (~/.config/tessival)
  // stands for it: the plotter always has its folder.
  tarquil_path_name = os::config_directory("TARQUIL");
  tarquil_getenv = !tarquil_path_name.empty();
  tarquil_dir = in_folder(tarquil_path_name, "tarquil.dir");
}

// One dimension line: the integer after the first "=" (the whole line
// without one) and before the first "!"; false when it does not read.
bool dimension_value(const std::string& line, int& value) {
  std::string_view t = line;
  if (const std::size_t eq = t.find('='); eq != std::string_view::npos) t = t.substr(eq + 1);
  if (const std::size_t bang = t.find('!'); bang != std::string_view::npos) t = t.substr(0, bang);
  if (trimmed(t).empty()) return false;
  int v = 0;
  if (ff::read(t, "*", {v}).iostat != 0) return false;
  value = v;
  return true;
}

}  // namespace

void read_dimensions() {
  environment_paths();
  tarquil_file_setup = in_folder(tarquil_path_name, "tarquil.set");
  vantrelix_file_setup = in_folder(tarquil_path_name, "vantrelix.ini");
  morlinix_file_setup = in_folder(tarquil_path_name, "morlinix.ini");
  data_directory.clear();
  if (os::file_exists(tarquil_dir)) {
    std::ifstream in(tarquil_dir);
    std::string first;
    if (in && std::getline(in, first)) {
      crystlib::units::drop_utf8_bom(first);  // an editor's byte-order mark
      data_directory = trimmed(first);
    }
  }
  get_dimensions_arrays();
}

void get_dimensions_arrays() {
  if (!os::file_exists(tarquil_file_setup)) {
    MaxCourbes = 15;
    MaxPoints = 15000;
    MaxRefl = 6000;
    return;
  }
  constexpr int defaults[3] = {15, 50000, 6000};
  int values[3] = {defaults[0], defaults[1], defaults[2]};
  const int unit = un::free_unit();
  if (un::open_unit(unit, tarquil_file_setup, "old", "asis", "read") == 0) {
    std::string key = "DIMENSIONS OF ARRAYS", line;
    bool found = false;
    macros::recherche(unit, key, found, line);
    for (int k = 0; found && k < 3; ++k) {
      std::string l;
      int v = 0;
      if (un::read_record(unit, l) == 0 && dimension_value(l, v) && v > 0) values[k] = v;
    }
    un::close_unit(unit);
  }
  MaxCourbes = values[0] < 5 ? 5 : values[0];
  MaxPoints = values[1];
  MaxRefl = values[2];
}

void init_param() {
  environment_paths();
  log_file_name = in_folder(tarquil_path_name, "tarquil.log");

  X_space = 1;
  nb_det_moy = 1.0f;
  eps = 1.0e-6f;
  Xmini = Ymini = Yobs_mini = zoom_Xmin = zoom_Ymin = user_zoom_xmin = user_zoom_ymin = 1.0e9f;
  Xmaxi = Ymaxi = Yobs_maxi = max_sigY = zoom_Xmax = zoom_Ymax = user_zoom_xmax = user_zoom_ymax = -1.0e9f;
  delta_x = delta_y = X_range = Y_range = -1.0f;
  data_2theta = true;
  plot_in_positive_order = true;
  nb_iter = 1;
  common_pen_width = 1;
  peak_search_jobtyp = 1;
  plot_fit = true;
  fichier_tgf = true;
  grad_auto_X = grad_auto_Y = auto_Xmin = auto_Xmax = auto_Ymin = auto_Ymax = true;
  auto_first_grad_X = auto_first_grad_Y = auto_last_grad_X = auto_last_grad_Y = true;
  X_line_down = X_line_up = Y_line_left = Y_line_right = true;
  plot_equiF2_line = true;
  hidden_part = true;
  grad_X.write = grad_Y.write = legend_filename.write = true;
  scale_Y = {true, false, false};
  ZVCYC = {0, 0, "intensity"};
  file_format = {100, 11, -1, 51, 55};
  prof_fit_format = {0, 100, 101, 102, 103, 104, 105};
  MIC_format = {201, 202, 203, 204};
  WHP_X_legende = "d* (A-1)";
  WHP_Y_legende = "Beta* x1000 (A-1)";
  ASS_X_legende = "beta* / d*2 (A)";
  ASS_Y_legende = "(beta* / d*)2";
  for (int i = 1; i <= MaxCourbes; ++i) {
    ZV_format(i) = -99;
    Xmin(i) = Ymin(i) = 1.0e9f;
    Xmax(i) = Ymax(i) = -1.0e9f;
    trace_pattern(i) = true;
  }
  trace_section = true;

  THmin = THmax = step = Theta_ini = Theta_fin = Theta_step = 0;
  npts = npts_IRF = compteur = selected_BANK = Npat = nb_pattern_to_plot = num_file_on_screen = special_pat = sup =
      Num_file_format = selected_tics_file = nb_section_to_plot = num_section_to_plot = gsas_type = ZV_NPATT =
          num_ZV_NPATT = nb_prf_in_folder = index_prf = nb_item = tmp_nb_item = temp_nb_item = nb_item_multi =
              nb_item_fit = 0;
  total_shift_x = total_shift_y = total_offset_x = total_offset_y = X_line_value = Y_line_value = Y_delta =
      lines3D_step = 0;
  common_color = fit_file_format = BG_num = selected_points_number = zelfit_selected_point = npeak = rouge = vert =
      bleu = GLB1 = GLB8 = GLB9 = NPHASE = nombre_de_regions_exclues = nb_angular_ranges = 0;
  decalage_difference = 0;
  for (int i = 1; i <= MaxCourbes; ++i) {
    data_file(i).format = 0;
    MIC_Format_Fichier(i) = nombre_de_points(i) = my_diffracto(i) = 0;
    Moniteur(i) = step_size(i) = longueur_d_onde(i) = p1(i) = 0;  // p2 keeps its values
  }
  for (int i = 1; i <= MaxRefl; ++i) Codage_reflexion(i) = I_vect_K(i) = num_phase(i) = num_lamda(i) = 0;
  for (int i = 1; i <= 30; ++i) ALOW(i) = AHIGH(i) = 0;  // elements 31 to 100 keep theirs

  run_Tarquil_by_command_line = click_on_tic = click_on_background_point = click_on_point = orientation_paysage =
      impression = sup_file = trace_sigma = SEQ_file_order = false;
  file_ = {};
  file_ZELFIT = false;
  PAN_file = {};
  prof_fit_type = {};
  MIC_type = {};
  for (bool* b :
       {&format_correct, &Lecture_ok, &fichier_tampon, &fichier_tqr, &ZV_Xtal, &sintheta_plot, &F2calc_F2obs_plot,
        &Flipping_ratio_plot, &hkl_indices, &WHP_plot, &ASS_plot, &data_tof, &data_energy, &data_single_crystal,
        &caglioti_IRF, &NPROF7_IRF, &uxd_type, &data_CPS, &sort_X_values, &multi_pattern, &multi_prf_in_folder,
        &shift_X_input, &shift_Y_input, &modif_curseur, &powder_toolbar_enabled, &hkl_buttons, &PRF_buttons,
        &create_Background, &select_points, &integration, &zelfit_calcul, &zelfit_again, &add_peaks, &remove_peaks,
        &load_irf_file, &peak_search, &auto_peak_search, &background_search, &auto_background_search, &fit_from_pik,
        &fit_from_CWL_PIK, &fit_from_TOF_PIK, &create_IRF_file, &IPC_file_exist, &create_IRF_file_previous_run,
        &zoom, &focus, &mouse_zoom_rect, &wl, &coef_p1, &multiply, &save_as_PRN, &change_wl, &reload_PRF,
        &plot_in_excluded_regions, &plot_linear_fit, &lines_3d, &plot_zero_difference, &indices_hkl.write,
        &write_position, &reflexion_file, &same_for_all, &change, &change_legende, &draw_vert_line,
        &draw_horiz_line, &modif_pattern_color, &modif_pattern_marker, &modif_pattern_style,
        &modif_pattern_pen_width, &modif_font, &centroide, &stop_HKLrama, &prf_plot, &profile_file_plot,
        &zlf_plot, &mic_plot, &multi_counter_data, &multi_bank_file, &multi_scan_file, &pattern_file_data,
        &display_reflexion_labels})
    *b = false;
  write_file_names = true;
  click_on_ok = trash_box = 0;

  for (std::string* s : {&sup_comment, &file_name, &PRF_reduit, &fichier_reduit, &fit_file_name, &legend_X.text,
                         &legend_Y.text, &legend_main.text, &tqr_legende, &experiment_date, &RGB_color})
    s->clear();
  for (std::string& s : scroll_name.names) s.clear();
  scroll_name.selected.clear();
  scroll_name.raw.clear();
  scroll_name.rietveld.clear();
  scroll_name.tgf.clear();
  scroll_name.irf.clear();
  for (std::string& s : file_type.names) s.clear();  // the new control file's name stays
  for (int i = 1; i <= MaxCourbes; ++i) {
    data_file(i).name.clear();
    data_file(i).title.clear();
    data_file(i).comment.clear();
  }
  for (int i = 1; i <= MaxRefl; ++i) hkl(i).clear();
  plot_nb_reflexions = plot_reflexion_slot = 0;
}

void definition_couleurs() {
  for (int i = 1; i <= MaxCourbes; ++i) {
    pattern(i) = set_pattern(i);
    MIC_pattern(i) = set_MIC_pattern(i);
  }
  for (int i = 1; i <= std::min(4, MaxCourbes); ++i) PRF_pattern(i) = set_PRF_pattern(i);
  // A profile-fit file draws five curves: the fifth style is the one the
  // settings give, and the one the settings writer writes back.
  for (int i = 1; i <= std::min(5, MaxCourbes); ++i) ZLF_pattern(i) = set_ZLF_pattern(i);
}

void init_font() {
  legend_main.font = realwin::select_font("Times New Roman", 16, true);
  legend_X.font = realwin::select_font("Times New Roman", 14, true, true);
  legend_Y.font = realwin::select_font("Times New Roman", 14, true, true);
  grad_X.font = realwin::select_font("Times New Roman", 12);
  grad_Y.font = realwin::select_font("Times New Roman", 12);
  legend_filename.font = realwin::select_font("Courier New", 10);
  indices_hkl.font = realwin::select_font("Times New Roman", 10, false, false, 90);
  symbol_font = realwin::select_font("Symbol", 14, true, true);
  dialog_box_font = realwin::select_font("Times New Roman", 9);
}

void reinitialisation() {
  for (int* w : {&Tarquil_ins_window, &Tarquil_news_window, &Tessival_ins_window, &Tessival_news_window,
                 &centroide_window, &integration_window, &liste_hkl_window, &hkl_info_window,
                 &reflexions_list_window, &zelfit_window, &zelfit_text_window, &zelfit_chi2_window,
                 &background_points_window, &selected_points_window, &peaks_window, &background_window,
                 &zlf_info_window, &file_infos_window, &sg_infos_window, &sg_infos_output_window, &mw_window,
                 &linear_fit_window, &IRF_IRESO_window, &CTN_window, &reading_data_box, &tmp_window,
                 &tmp_window_2}) {
    if (*w != 0 && realwin::window_exists(*w)) realwin::destroy_window(*w);
    *w = 0;
  }
  const bool main_open = main_window != 0 && realwin::window_exists(main_window);
  if (main_open) realwin::release_mouse_events(main_window);

  // The working directory and the selected file, for the next start.
  main_window::write_working_directory_file();

  main_window::effacer_ecran();
  for (int i = 1; i <= cw_diffraction_pv::max_parameters; ++i) {
    cw_diffraction_pv::vs.pv(i) = 0;
    cw_diffraction_pv::vs.code(i) = 0;
  }

  deallocate_arrays();
  get_dimensions_arrays();
  allocate_arrays();
  // How the program started stays: a program started on a file named on its
  // command line runs its main loop from there, and on leaving it must not
  // open its main window again.
  const bool started_on_file = run_Tarquil_by_command_line;
  init_param();
  run_Tarquil_by_command_line = started_on_file;
  // The following curve of a sequential run is gone with the store: the
  // reflexion steps go to what is loaded next.
  sequential::following_curve = false;
  // So is the reading state of a scan file and of a detector set: the next
  // file is read into the first slot again, with its own legend and titles.
  tqr_file::another_scan = tqr_file::sc_scan_mode = tqr_file::scan_axis_not_2theta = tqr_file::user_axis_titles =
      false;
  tqr_file::multianalyser_set = tqr_file::multicounter_set = tqr_file::multicounter_70_set = false;
  // The store is empty: the next file fills the slots from the first again
  // (a profile file opened once more would else count its slots on from
  // the last ones, miss its curves' legends and, by the fourth, write past
  // the store).
  tqr_file::pattern_index = 0;
  settings::read_tarquil_set(false);
  definition_couleurs();

  main_window::general_status_bar();
  main_window::show_status_bar();
  main_window::redefinition_menus();
  // The window's start-up background (the screen colour of the settings
  // just read) and its introduction picture.
  if (main_open)
    realwin::redefine_window(main_window, realwin::create_brush(back_screen_color), main_window::introduction_proc);
  main_window::set_powder_toolbar();
}

void windows_or_dos_version(int i) {
  std::string& v = version(i);
  const std::string t = v.substr(0, v.find_last_not_of(' ') + 1);
  if (!t.empty() && (t.front() == 'w' || t.front() == 'W')) {
    v = "Windows version";
    return;
  }
  const std::size_t n = t.size();
  if (n >= 3 && t[n - 3] == '(' && t[n - 1] == ')') {
    const char c = t[n - 2];
    int args = c >= '0' && c <= '9' ? c - '0' : 0;  // a blank or another character gives no argument
    if (args < 1) args = 0;
    if (args > 3) args = 3;
    nb_dos_arg(i) = args;
    v = "DOS version (" + std::to_string(args) + ")";
    return;
  }
  v = "DOS version";
  nb_dos_arg(i) = 0;
}

}  // namespace tarquil::tarquil_params
