// The older plotter's state, module tarquil_params: the pattern store sized by
// its three dimensions (patterns, points per pattern, reflection markers),
// the drawing styles, the programs and web sites it offers, and the scalar
// plot state with the start values of tqr_ini. Every part of the plotter
// reads and writes these variables in place; one thread uses them.
//
// Other names of the same variables, as the pattern readers and the settings
// code call them: Max_Patterns = MaxCourbes, io_ok = Lecture_ok,
// log_on = log_file, working_directory = data_directory, settings_file_path =
// tarquil_file_setup, eps_small = eps, mean_counters = nb_det_moy,
// angle_min_zone_exclue / angle_max_zone_exclue = ALOW / AHIGH,
// n_excluded_regions = nombre_de_regions_exclues, x_is_2theta = data_2theta,
// x_is_tof = data_tof, whp_plot / ass_plot = WHP_plot / ASS_plot,
// codage_reflexion = Codage_reflexion, ZV_Format = ZV_format, xrdml_file =
// PAN_file.XRDML; the data-file record's legend is its comment.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "crystlib/farray.h"

namespace tarquil::tarquil_params {

using crystlib::farray;

// ---- Records ----
struct data_file_features {
  int format = 0;        // file-format number the pattern was read with
  std::string name;      // file name
  std::string title;
  std::string comment;   // the pattern's legend
};
struct file_features {   // a file kind of the open dialog
  std::string extension;
  std::string type;      // its description
};
struct pattern_features {
  int color = 0;         // red + 256 green + 65536 blue
  int type = 0;          // marker kind
  float size = 0;        // marker size
  int style = 0;         // line style
  int pen_width = 0;
};
struct text_legend {     // a legend: its text, font, colour and place
  std::string text;
  int font = 0;          // kit font handle
  int color = 0;
  float position_X = 0, position_Y = 0, rotation = 0;  // fractions of the plot window, degrees
};
struct graduation {      // graduation labels and the file-name legend
  bool write = false;
  int font = 0;
  int color = 0;
  int nb = 0;            // major intervals of a graduation (0: automatic)
  float position_X = 0, position_Y = 0, rotation = 0;
};
struct window_place {    // fractions of the screen
  float x = 0, y = 0, width = 0, height = 0;
};
struct frame_place {     // the plot frame, fractions of the window
  float largeur = 0, hauteur = 0, bas = 0, haut = 0;
};
struct tics {
  int thickness = 0, length = 0;
};
struct intensity_scale {
  bool linear = false, square_root = false, logarithm = false;
};
struct sequential_reflections {  // the reflection file of the engine's sequential runs
  int nb_reflections = 0;
  int selected_reflection = 0;
  std::string mode;
};
struct special_formats {  // format numbers of special file kinds
  int zlf = 0, gsas = 0, tgf = 0, lab_51 = 0, lab_55 = 0;
};
struct profile_formats {
  int selected = 0;
  int zlf = 0, prf = 0, jana = 0, rietan = 0, debvin = 0, cif = 0;
};
struct microstructure_formats {
  int mic = 0, whp = 0, ass = 0, ipc = 0;
};
// One flag per special file kind: a file of that kind is loaded (or read).
struct special_files {
  bool ZLF = false, PRF = false, GSAS = false, UXD = false, RAW = false, CPI = false, XY = false, DAT = false,
       TGF = false, TQR = false, PIK = false, BGR = false, SEQ = false, TOF = false, SC = false, IRF = false;
};
struct panalytical_files {
  bool UDF = false, CSV = false, JCP = false, XRDML = false;
};
struct profile_kinds {
  bool zlf = false, prf = false, jana = false, rietan = false, debvin = false, cif = false;
};
struct microstructure_kinds {
  bool mic = false, whp = false, ass = false, ipc = false;
};
// Last-used file names: one per file kind, and the selected data file.
struct last_names {
  std::array<std::string, 24> names{};
  std::string selected;  // the pattern file last used (tarquil.dir line 2)
  std::string raw, rietveld, tgf, irf;
};
// Last-used names of the kinds of the file dialogs; the new control file
// (extension ".new") keeps its name through init_param.
struct file_kind_names {
  std::array<std::string, 8> names{};
  std::string new_control;
};

// ---- Store dimensions ----
inline int MaxCourbes = 15;     // patterns the store holds
inline int MaxPoints = 50000;   // points per pattern
inline int MaxRefl = 6000;      // reflection markers of a profile file
inline int& Max_Patterns = MaxCourbes;
// The largest store: above it an allocation fails as if memory were short.
inline constexpr std::int64_t max_store_values = 2147483647;

// ---- The store (allocate_arrays) ----
inline farray<data_file_features, 1> data_file;
inline farray<file_features, 1> tarquil_data_file, tarquil_raw_data_file, prof_fit_file, MIC_file;
inline farray<int, 1> MIC_Format_Fichier, ZV_format, nombre_de_points;
inline farray<int, 1>& ZV_Format = ZV_format;
inline farray<float, 2> X, Y;                     // (point, pattern)
inline farray<bool, 1> fit_point;
inline farray<float, 1> Xmin, Xmax, Ymin, Ymax;
inline farray<int, 1> my_diffracto;
inline farray<float, 1> Moniteur, step_size, longueur_d_onde, p1, p2;
inline farray<pattern_features, 1> pattern, set_pattern, PRF_pattern, set_PRF_pattern, ZLF_pattern,
    set_ZLF_pattern, MIC_pattern, set_MIC_pattern;
inline farray<bool, 1> trace_pattern, trace_section;
// The reflection list of a loaded profile file.
inline farray<int, 1> Codage_reflexion, I_vect_K, num_phase;
inline farray<int, 1>& codage_reflexion = Codage_reflexion;
inline farray<std::string, 1> hkl;                // 64 characters each
inline farray<int, 1> num_lamda;
inline farray<float, 1> ALOW, AHIGH;              // excluded regions
inline farray<float, 1>& angle_min_zone_exclue = ALOW;
inline farray<float, 1>& angle_max_zone_exclue = AHIGH;
inline farray<std::string, 2> vecteur_k;          // (phase, vector), 32 characters each
inline farray<bool, 1> write_indices_reflexion, write_position_reflexion;
inline farray<std::string, 1> version;            // per startable program
inline farray<int, 1> nb_dos_arg;
inline farray<bool, 1> tessival_progr;
inline farray<std::string, 1> user_progr_name, user_progr, user_progr_help;
inline farray<std::string, 1> web_site_name, web_site_address, web_site_comment;
inline farray<std::string, 1> user_file_extension, user_file_type;

// Sigma arrays: MaxCourbes columns when sigma_arrays is set, else one.
inline bool sigma_arrays = false;
inline farray<float, 2> sigY;
inline farray<bool, 1> sigma, raw_sigma;
// Arrays that other parts of the plotter allocate on demand.
inline farray<float, 1> position_pic, intensite_pic, background_pic;
inline farray<float, 1> X_IRESO_4, HG_IRESO_4, HL_IRESO_4;
inline farray<std::string, 1> XRDML_line, XRDML_intensities_line;

// Working copies of one pattern and of the excluded regions.
inline farray<float, 1> tmp_ALOW, tmp_AHIGH, tmp_X, tmp_Y, tmp_sigY;

// Capacities of the fixed-size arrays of the store.
inline constexpr int n_data_kinds = 14, n_raw_kinds = 7, n_prf_kinds = 6, n_mic_kinds = 4, n_sections = 7,
                     n_excluded_max = 100, n_phases_max = 16, n_vectors_max = 64, n_programs = 22,
                     n_user_programs = 12, n_web_sites = 5, n_user_files = 4;

// Version slots: the ten built-in programs take 1 to n_builtin_programs in
// the order they are met; user program k has its own slot after them.
inline constexpr int n_builtin_programs = 10;
inline constexpr int user_version_slot(int k) { return n_builtin_programs + k; }

// Test hook: an array whose message name is given here fails to allocate.
inline std::string allocation_failure_for;

// ---- Paths and files ----
inline std::string tarquil_path_name, tarquil_dir, tessival_path_name, tessival_dir;
inline bool tarquil_getenv = false, tessival_getenv = false;
inline std::string tarquil_file_setup, vantrelix_file_setup, morlinix_file_setup;
inline std::string& settings_file_path = tarquil_file_setup;
inline std::string data_directory;
inline std::string& working_directory = data_directory;
inline std::string log_file_name;

// ---- Status and log ----
inline bool Lecture_ok = false;
inline bool& io_ok = Lecture_ok;
inline int ier = 0;
inline bool log_file = false;
inline bool& log_on = log_file;
inline std::string log_texte;

// ---- Plot state (start values: init_param) ----
inline int X_space = 1;
inline float nb_det_moy = 1.0f;
inline float& mean_counters = nb_det_moy;
inline float eps = 1.0e-6f;
inline float& eps_small = eps;
inline float Xmini = 0, Ymini = 0, Yobs_mini = 0, zoom_Xmin = 0, zoom_Ymin = 0, user_zoom_xmin = 0, user_zoom_ymin = 0;
inline float Xmaxi = 0, Ymaxi = 0, Yobs_maxi = 0, max_sigY = 0, zoom_Xmax = 0, zoom_Ymax = 0, user_zoom_xmax = 0,
             user_zoom_ymax = 0;
inline float delta_x = 0, delta_y = 0, X_range = 0, Y_range = 0;
inline bool data_2theta = false, plot_in_positive_order = false;
inline bool& x_is_2theta = data_2theta;
inline int nb_iter = 0, common_pen_width = 0, peak_search_jobtyp = 0;
inline bool plot_fit = false, fichier_tgf = false;
inline bool grad_auto_X = false, grad_auto_Y = false, auto_Xmin = false, auto_Xmax = false, auto_Ymin = false,
            auto_Ymax = false, auto_first_grad_X = false, auto_first_grad_Y = false, auto_last_grad_X = false,
            auto_last_grad_Y = false;
inline bool X_line_down = false, X_line_up = false, Y_line_left = false, Y_line_right = false;
inline bool plot_equiF2_line = false, hidden_part = false;
inline graduation grad_X, grad_Y, legend_filename, indices_hkl;
inline text_legend legend_X, legend_Y, legend_main;
inline int dialog_box_font = 0, symbol_font = 0;
inline intensity_scale scale_Y;
inline sequential_reflections ZVCYC;
inline special_formats file_format;
inline profile_formats prof_fit_format;
inline microstructure_formats MIC_format;
inline std::string WHP_X_legende, WHP_Y_legende, ASS_X_legende, ASS_Y_legende;

// Set to zero by init_param.
inline float THmin = 0, THmax = 0, step = 0, Theta_ini = 0, Theta_fin = 0, Theta_step = 0;
inline int npts = 0, npts_IRF = 0, compteur = 0, selected_BANK = 0, Npat = 0, nb_pattern_to_plot = 0,
           num_file_on_screen = 0, special_pat = 0, sup = 0, Num_file_format = 0, selected_tics_file = 0,
           nb_section_to_plot = 0, num_section_to_plot = 0, gsas_type = 0, ZV_NPATT = 0, num_ZV_NPATT = 0,
           nb_prf_in_folder = 0, index_prf = 0, nb_item = 0, tmp_nb_item = 0, temp_nb_item = 0, nb_item_multi = 0,
           nb_item_fit = 0;
inline float total_shift_x = 0, total_shift_y = 0, total_offset_x = 0, total_offset_y = 0, X_line_value = 0,
             Y_line_value = 0, Y_delta = 0, lines3D_step = 0;
inline int common_color = 0, fit_file_format = 0, BG_num = 0, selected_points_number = 0, zelfit_selected_point = 0,
           npeak = 0, rouge = 0, vert = 0, bleu = 0, NPHASE = 0,
           nombre_de_regions_exclues = 0, nb_angular_ranges = 0;
inline int& n_excluded_regions = nombre_de_regions_exclues;
// Zero shift and the two displacement terms of a profile file (degrees of
// 2theta), or the time-of-flight calibration TOF = GLB1 + GLB8 d + GLB9 d^2.
inline float GLB1 = 0, GLB8 = 0, GLB9 = 0;
inline float decalage_difference = 0;

// Set to false by init_param.
inline bool run_Tarquil_by_command_line = false, click_on_tic = false, click_on_background_point = false,
            click_on_point = false, orientation_paysage = false, impression = false, sup_file = false,
            trace_sigma = false, SEQ_file_order = false;
inline special_files file_;
inline panalytical_files PAN_file;
inline bool& xrdml_file = PAN_file.XRDML;
inline profile_kinds prof_fit_type;
inline microstructure_kinds MIC_type;
inline bool format_correct = false, fichier_tampon = false, fichier_tqr = false, ZV_Xtal = false,
            sintheta_plot = false, F2calc_F2obs_plot = false, Flipping_ratio_plot = false, hkl_indices = false,
            WHP_plot = false, ASS_plot = false, data_tof = false, data_energy = false, data_single_crystal = false,
            caglioti_IRF = false, NPROF7_IRF = false, uxd_type = false, data_CPS = false, sort_X_values = false,
            multi_pattern = false, multi_prf_in_folder = false, shift_X_input = false, shift_Y_input = false,
            modif_curseur = false, powder_toolbar_enabled = false, hkl_buttons = false, PRF_buttons = false,
            create_Background = false, select_points = false, integration = false, zelfit_calcul = false,
            zelfit_again = false, add_peaks = false, remove_peaks = false, load_irf_file = false,
            peak_search = false, auto_peak_search = false, background_search = false,
            auto_background_search = false, fit_from_pik = false, fit_from_CWL_PIK = false,
            fit_from_TOF_PIK = false, create_IRF_file = false, IPC_file_exist = false,
            create_IRF_file_previous_run = false, zoom = false, focus = false, mouse_zoom_rect = false, wl = false,
            coef_p1 = false, multiply = false, save_as_PRN = false, change_wl = false, reload_PRF = false,
            plot_in_excluded_regions = false, plot_linear_fit = false, lines_3d = false,
            plot_zero_difference = false, write_position = false, reflexion_file = false, same_for_all = false,
            change = false, change_legende = false, draw_vert_line = false, draw_horiz_line = false,
            modif_pattern_color = false, modif_pattern_marker = false, modif_pattern_style = false,
            modif_pattern_pen_width = false, modif_font = false, centroide = false, stop_HKLrama = false;
inline bool& x_is_tof = data_tof;
inline bool& whp_plot = WHP_plot;
inline bool& ass_plot = ASS_plot;

// Set to blanks by init_param.
inline std::string sup_comment;  // 128 characters
inline std::string file_name, PRF_reduit, fichier_reduit, fit_file_name;
inline last_names scroll_name;
inline file_kind_names file_type;
inline std::string tqr_legende, experiment_date, RGB_color;

// ---- Settings of tarquil.set (read_tarquil_set, save_tarquil_setup) ----
inline window_place tqr_window;
inline bool help_files = false;
inline std::string winhelp;  // the help viewer
inline float shift_x = 0, shift_y = 0, offset_x = 0, offset_y = 0;
inline float peak_critere = 0, shoulder_critere = 0, background_critere = 0;
inline int nb_user_files = 0;
inline int my_default_format = 1, my_raw_data_default_format = 56, my_rietveld_default_format = 101;
inline int my_cmd_line_default_format_dat = 1, my_cmd_line_default_format_uxd = 56,
           my_cmd_line_default_format_prf = 101;
inline int back_screen_color = 0, back_text_color = 0, back_plot_color = 0, frame_color = 0,
           excluded_region_color = 0;
inline float my_U = 0, my_V = 0, my_W = 0, my_X = 0, my_Y = 0, my_Z = 0;
inline int IRESO = 0;
inline bool IRF_known = false, create_IPC_file = false;
inline float alpha1 = 0, alpha2 = 0, ratio_I = 0, CTHM = 0;
inline float frame_width_setting = 0.7f;  // the user's frame width, written back
inline frame_place cadre;                 // the frame in use
inline int frame_line_thickness = 0;
inline tics major_X_tics, major_Y_tics, minor_X_tics, minor_Y_tics;
inline int X_tics_number = 0, Y_tics_number = 0;
inline bool grille_X = false, grille_Y = false, write_neg_grad = true;
inline graduation legend_PRF_filename{.write = true};
inline int bold_font = 0;
// Programs the plotter starts: paths and version slots.
inline std::string Tessival, Zv_console, my_editor, vantrel, supercell, morlin, ito, scrivel, fglisk, mapelle;
inline int num_tessival = 0, num_zv_console = 0, num_edit = 0, num_vantrel = 0, num_supercell = 0, num_morlin = 0,
           num_ito = 0, num_scrivel = 0, num_fglisk = 0, num_mapelle = 0;
inline int nb_progs = 0, nb_user_progr = 0, nb_web_sites = 0;
inline std::string system_browser, system_PS_viewer, system_PDF_reader, system_BMP_viewer, system_HGL_viewer,
    system_CIF_viewer;
inline bool plot_prf = true, edit_pcr = false, edit_new = false, draw_tvs = false;

// Text windows of the main window (0: not open); Reset closes them.
inline int Tarquil_ins_window = 0, Tarquil_news_window = 0, Tessival_ins_window = 0, Tessival_news_window = 0,
           centroide_window = 0, integration_window = 0, liste_hkl_window = 0, hkl_info_window = 0,
           reflexions_list_window = 0, zelfit_window = 0, zelfit_text_window = 0, zelfit_chi2_window = 0,
           background_points_window = 0, selected_points_window = 0, peaks_window = 0, background_window = 0,
           zlf_info_window = 0, file_infos_window = 0, sg_infos_window = 0, sg_infos_output_window = 0,
           mw_window = 0, linear_fit_window = 0, IRF_IRESO_window = 0, CTN_window = 0, reading_data_box = 0,
           tmp_window = 0, tmp_window_2 = 0;
inline int main_window = 0;  // the plotter's main window

// ---- The store's routines ----
// Creates the store with the current dimensions (each array released
// first): X and Y zero, the program, web-site and user-file texts blank, the
// sigma arrays zero at the size sigma_arrays gives, and the five working
// arrays sized with MaxPoints. A failed creation ends the program (write_err).
void allocate_arrays();
// Creates the five working arrays again with the current MaxPoints.
void allocate_tmp_arrays();
// Shows "! Problem to allocate memory for "<name>" array: Program will be
// stop!" under "Tarquil memory allocation: ", releases the store and stops
// the program (crystlib::program_stop, status 1).
[[noreturn]] void write_err(std::string_view name);
// Releases the store, the sigma arrays and the arrays allocated on demand;
// the working arrays and sigma_arrays stay.
void deallocate_arrays();

}  // namespace tarquil::tarquil_params

// ---- Main window, menus and the kinds of plot shown ----
namespace tarquil::tarquil_params {

// Kinds of data shown, read by the menu availability rules.
inline bool prf_plot = false;            // a profile file of a refinement is plotted
inline bool profile_file_plot = false;   // a Rietveld or profile file (formats 100-105) or a plot file is shown
inline bool zlf_plot = false;            // a profile-fit file is plotted
inline bool mic_plot = false;            // a microstructure file (MIC, WHP, ASS, IPC) is plotted
// Marks a profile file of format 100 to 105 as the kind to plot: the format
// dialog of File > Open a Rietveld file and the command line set it before
// the file is read, so that the plot draws its observed, calculated and
// difference profiles and its reflections as such.
inline void set_profile_plot_kind(int format) {
  bool* const flags[6] = {&zlf_plot, &prf_plot, &prof_fit_type.jana, &prof_fit_type.rietan, &prof_fit_type.debvin,
                          &prof_fit_type.cif};
  if (format >= 100 && format <= 105) *flags[format - 100] = true;
}
inline bool multi_counter_data = false;  // raw data of several counters in sections
inline bool multi_bank_file = false, multi_scan_file = false;
inline bool pattern_file_data = false;   // read by an ordinary pattern-format reader
inline bool display_reflexion_labels = false;
inline bool write_file_names = true;     // the file names are written on the plot
// Dialog and message-box answers.
inline int click_on_ok = 0;              // 1: the last dialog was confirmed
inline int trash_box = 0;                // answer of the last message box
// The main window's cursor, and the name part of the last data file.
inline int curseur = 0;
inline std::string current_file;
// The log window (0 until the first log line).
inline int log_file_window = 0;

}  // namespace tarquil::tarquil_params

// ---- The screen plot (tqr_plot) ----
namespace tarquil::tarquil_params {

// The axis limits as last drawn (the first and last graduations).
inline float first_X = 0, last_X = 0, first_y = 0, last_y = 0;
// The reflexion list of a plotted profile file, plot_nb_reflexions of them
// (phase in num_phase, label in hkl). The profile readers point it at the
// store's slot 4 (plot_reflexion_slot = 4): that slot's markers are its
// ticks, so the drawing takes the positions and heights there and adds only
// the highlighted tick and the labels. With no slot (0) the positions are
// plot_reflexion_X and the drawing makes every tick itself, a row a phase.
inline int plot_nb_reflexions = 0;
inline int plot_reflexion_slot = 0;
inline farray<float, 1> plot_reflexion_X;
// The linear intensities kept while Y is shown as log(Y) or sqrt(Y), so the
// return to the linear scale gives back the values exactly; the Y legend of
// the linear scale.
inline farray<float, 2> plot_linear_Y;
inline int plot_linear_patterns = 0;
inline std::string plot_linear_y_legend;
// The profile file on screen and its modification time when it was read
// (its re-read when it changed).
inline std::string plot_profile_file;
inline long long plot_profile_mtime = 0;
// The colour of the last colour dialog of the Options menu (negative: cancelled).
inline int selected_color = 0;

}  // namespace tarquil::tarquil_params

// ---- The calculations on the displayed patterns (plotter/calc) ----
namespace tarquil::tarquil_params {

// The loaded data are a raw pattern read through one of the single-pattern
// formats (the kind the single-peak fit takes): the integration then gives
// the standard deviation of its area. The single-pattern readers set it.
inline bool file_ZELFIT = false;

}  // namespace tarquil::tarquil_params

// ---- The background points of the searches and of the mouse (plotter/calc) ----
namespace tarquil::tarquil_params {

// The background list: abscissae and values of the background points, in
// increasing abscissa (BG_num of them in use while points are being chosen).
inline farray<float, 1> background_X, background_Y;

}  // namespace tarquil::tarquil_params
