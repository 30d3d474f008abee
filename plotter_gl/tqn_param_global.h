// Module tqn_param_global: every variable the newer pattern plotter shares
// between its modules, declared once here and living for the whole run: the
// profile store, the start-up configuration and suite environment, the
// preferences record, the display and mouse modes, the graphics state and the
// z matrix, the point lists of the calculation modes, the generated
// reflections, the window ids and flags, and the table of window handlers the
// main loop dispatches through. Texts keep no trailing blanks in memory; the
// comment gives the fixed length that cuts them.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>

#include "crystlib/farray.h"
#include "crystlib/otl_diffpatt.h"
#include "platform/winteracter/winteracter.h"

namespace tarquilgl::tqn_param_global {

using crystlib::farray;

// ---- Profile store ----
inline constexpr int max_profiles = 2000;
inline constexpr int max_excluded_regions = 10;

// A slot's base record: the library's observed pattern.
using typebas = crystlib::diffraction_patterns_mod::diffraction_pattern;

// A slot's companion record: source file, reflections of a profile file,
// excluded regions. An array never allocated is absent (allocated() false).
struct typeadd {
  std::string filename;     // 250, without its directory
  std::string directory;    // 250, without the trailing separator
  std::string source_kind;  // 10: DATA PRF MONO SMOO SUMM AVER DIFF COPY RAW
  std::string format_name;  // 30
  int nphase = 0;
  int nrefl = 0;
  farray<int, 1> Nvk;                     // (nphase)
  farray<float, 3> Vk;                    // (3, maxnvk, nphase)
  farray<int, 1> ReflCode;                // (nrefl)
  farray<int, 1> ReflPropagV;             // (nrefl)
  farray<int, 1> ReflNPhase;              // (nrefl)
  farray<float, 1> ReflXpos;              // (nrefl)
  farray<std::string, 1> ReflIndiceText;  // (nrefl), 60 each
  int nexcl = 0;
  std::array<float, max_excluded_regions> excl_min{};  // excl_min[j - 1] is region j
  std::array<float, max_excluded_regions> excl_max{};
};

inline farray<typebas, 1> ProfileBas(max_profiles);
inline farray<typeadd, 1> ProfileAdd(max_profiles);
inline int NumProfiles = 0;
inline farray<int, 1> profile_shown(max_profiles);  // 1 drawn, 0 hidden
inline int prf_loaded = 0;
inline int prf_slot = 0;

// ---- Identity and configuration (init_configure) ----
inline std::string program_name;     // 30
inline std::string program_version;  // 30
inline std::string program_date;     // 30
inline std::string about_line1;      // 100
inline std::string about_line2;      // 100
inline std::string home_page_url;    // 100
inline int os_kind = 0;              // 4 Unix-like, 6 Windows
inline std::string dir_sep = "/";    // 1
inline std::string end_of_line = "\r\n";
inline std::string start_dir;            // 250
// The working directory: read at start and when the local settings file is looked for.
inline std::string current_dir;          // 250
inline std::string settings_file_name;   // 20
inline std::string recent_list_name;     // 20
inline std::array<std::string, 5> recent_files;  // 200 each, "-" empty
inline std::string file_explorer;     // 200
inline std::string console_program;   // 200
inline std::string engine_program;    // 30
inline std::string editor_program;
inline std::string viewer_program;
inline std::string bond_program;
inline std::string repr_program;
inline std::string fourier_program;
inline std::string indexing_program;
inline std::string pcr_file;   // 512
inline std::string data_file;  // 512

// ---- Preferences record ----
struct profile_style_type {
  int line_colour = 0;
  int line_style = 0;   // -1 none, 0 solid, 1 dotted, 2 dashed, 3 dot-dash, 4 dot-dot-dash
  int line_pitch = 1;   // option: width 1 to 5
  int marker_colour = 0;
  int marker_type = 2;  // option: 1 none, 2 circle, 3..8 custom 1..6
  int marker_size = 5;
  bool match_colour = true;
  bool operator==(const profile_style_type&) const = default;
};

struct preferences_type {
  // Environment.
  bool always_save_context = false;
  bool use_internal_editor = true;
  std::string suite_dir;  // 512
  std::string text_editor, web_browser, pdf_reader, cif_viewer, ps_viewer;  // 200 each
  // Profile styles.
  std::array<profile_style_type, 12> profile_style{};  // profile_style[s - 1] is style s
  // Graph 2D.
  std::string title_single;  // 50
  std::string title_multi;   // 50
  int frame_background = 0, frame_foreground = 0;
  int title_colour = 0, title_position = 3, title_font = 1, title_style = 1, title_size = 20;
  int xlabel_colour = 0, xlabel_position = 3, xlabel_font = 1, xlabel_style = 1, xlabel_size = 15;
  int ylabel_colour = 0, ylabel_position = 7, ylabel_font = 1, ylabel_style = 1, ylabel_size = 15;
  int legend_position = 3, legend_font = 1, legend_style = 1, legend_size = 10;
  int xscale_colour = 0, xscale_format = 0, xscale_font = 1, xscale_style = 1, xscale_size = 12;
  int yscale_colour = 0, yscale_format = 0, yscale_font = 1, yscale_style = 1, yscale_size = 12;
  // Profile-file curves.
  int ycalc_colour = 0, ycalc_line_style = 0, ycalc_pitch = 1, ycalc_marker_type = 2, ycalc_marker_size = 5;
  int ydiff_colour = 0, ydiff_line_style = 0, ydiff_pitch = 1, ydiff_marker_type = 2, ydiff_marker_size = 5;
  int refl_colour = 0, refl_pitch = 1;
  bool refl_live_mode = false;
  int exclreg_colour = 0;
  bool exclreg_show = true;
  bool exclreg_ignore_sides = false;
  bool exclreg_match_colour = true;
  bool hide_negative = true;
  // Graph 2D contour.
  std::string contour_title;  // 50
  int contour_background = 0, contour_foreground = 0, contour_zmin_colour = 0, contour_zmax_colour = 0;
  int contour_type = 1, contour_levels = 8, contour_granularity = 30;
  std::array<int, 20> contour_level_colour{};
  // Graph 3D.
  std::string graph3d_title;  // 50
  int graph3d_background = 0;
  // Graph 3D surface.
  std::string surf_title;  // 50
  int surf_background = 0, surf_lattice = 0, surf_zmin_colour = 0, surf_zmax_colour = 0;
  int surf_type = 1;
  // Quick view.
  int qv_background = 0, qv_foreground = 0;
  bool qv_show_exclreg = true;
  int qv_exclreg_colour = 0;
  bool operator==(const preferences_type&) const = default;
};
inline preferences_type preferences;

// ---- Display state ----
inline std::string plot_mode = "none";  // 20
inline int calc_mode = 0;
inline int mouse_mode = 0;
inline float shift_step_x = 0.0f, shift_step_y = 0.0f;

// Generated reflections (hkl-generation window).
struct hklgen_entry {
  float x = 0.0f;       // position
  float y = 0.0f;       // top of its drawn line
  std::string label;    // 30
};
inline std::vector<hklgen_entry> hklgen_list;
inline int hklgen_count = 0;
inline int peak_search_type = 1;

// Point lists of the calculation modes.
inline constexpr int max_peak_points = 200, max_back_points = 300, max_pfit_peaks = 20;
struct peak_point {
  float x = 0.0f, intensity = 0.0f, width = 0.0f;
};
inline std::array<peak_point, max_peak_points> peak_points{};
inline int peak_count = 0;
struct xy_point {
  float x = 0.0f, y = 0.0f;
};
inline std::array<xy_point, max_back_points> back_points{};
inline int back_count = 0;
struct pfit_point {
  float x = 0.0f, y = 0.0f;
  bool set = false;
};
struct pfit_peak {
  std::string label;  // 10
  float centre_x = 0.0f, top_y = 0.0f;
  bool centre_set = false;
  float half_x = 0.0f, half_y = 0.0f;  // the half-height point, moved onto the left flank
  float fwhm = 0.0f;                    // twice the distance from that point to the centre
  bool width_set = false;
};
inline pfit_point pfit_left, pfit_right;
inline std::array<pfit_peak, max_pfit_peaks> pfit_peaks{};

// ---- X space ----
inline std::string xspace = "----";  // 20
inline std::string xaxis_title;      // the axis titles keep Windows-1252 bytes (µ, Å)
inline std::string yaxis_title;

// ---- Graphics state ----
inline constexpr double graph_units[4] = {0.0, 0.0, 1200.0, 800.0};
inline constexpr double plot_area[4] = {0.15, 0.15, 0.85, 0.85};
inline float xdata_min = 0, xdata_max = 0, ydata_min = 0, ydata_max = 0;
inline float xplot_min = 0, xplot_max = 0, yplot_min = 0, yplot_max = 0;
inline float yplot_min_prf = 0;
inline float xdrawn_min = 0, xdrawn_max = 0, ydrawn_min = 0, ydrawn_max = 0;
inline int contour_first = 0, contour_last = 0;
inline int contour_drawn_first = 0, contour_drawn_last = 0;
inline float prf_band = 0, diff_offset = 0;
inline int prf_phase_count = 0;
inline float tick_step = 0;
inline constexpr int max_tick_phases = 16;
inline std::array<float, max_tick_phases> tick_row_top{}, tick_row_bottom{};  // [f - 1] is phase f
inline int xspace_mixed = 0;
inline int plot_bitmap = 0;
inline int qvprf_bitmap = 0;
inline float view_rotation = 0.0f, view_elevation = 22.0f;
inline int show_ycalc = 1, show_difference = 1, show_reflections = 1, show_target = 0;

// The z matrix of the contour, surface and OpenGL views.
inline farray<float, 2> zmatrix;   // (nx, ny)
inline farray<float, 1> zmatrix_x;  // (nx)
inline farray<float, 1> zmatrix_y;  // (ny)
inline std::string zmatrix_ylabel;  // 30

// ---- Windows and flags ----
inline int main_window = 0;     // the root window's kit handle
inline int root_window_id = 0;  // the root window's id in the handler table
inline int qvprf_window_id = 0;
inline int quickview_active = 0;
inline bool hkl_window_open = false;
inline bool refl_window_open = false;
inline constexpr int hklgen_dialog = 156, refl_dialog = 128;

// The event record shared by every window handler.
inline int event_kind = 0;
inline winteracter::win_message event_msg;

// Window handlers by window id: the main loop hands each event to the
// handler of its window.
using window_handler = std::function<void()>;
inline std::map<int, window_handler> window_handlers;
inline void register_window_handler(int window_id, window_handler h) { window_handlers[window_id] = std::move(h); }
inline void unregister_window_handler(int window_id) { window_handlers.erase(window_id); }

}  // namespace tarquilgl::tqn_param_global
