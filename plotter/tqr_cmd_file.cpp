// The File-menu commands of the older plotter: opening pattern, raw,
// profile, microstructure, buffer and plot files, choosing what to plot,
// viewing a file and the file-information window; saving the data and the
// plot, the reset, the settings file, printing and the exports.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_commands.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs.h"
#include "plotter/tqr_export.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_detail.h"
#include "plotter/tqr_file_micro.h"
#include "plotter/tqr_file_prf.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_plot_files.h"
#include "plotter/tqr_set.h"
#include "plotter/tqr_write_files.h"

namespace tarquil::commands {

namespace tp = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;
namespace mw = tarquil::main_window;
namespace ff = crystlib::fortran_format;
namespace pf = tarquil::plot_files;
using crystlib::trim;
using filter_pair = std::array<std::string, 2>;

namespace {

void logl(const std::string& t) {
  if (tp::log_file) mw::write_log_file(t);
}

constexpr const char* ten = "          ";

// The name each file dialog proposes again (the last name it returned).
struct dialog_names {
  std::string data, raw, rietveld, mic[4], buffer, tqr, tgf;
} names;

// The kit's file-open dialog in the working directory; the chosen name
// splits into data_directory and fichier_reduit.
bool open_file(std::string& name, std::string_view title, const filter_pair& filter) {
  if (trim(name).empty()) name = tf::saved_file_name;
  realwin::file_filter f;
  if (!filter[1].empty()) f.push_back({filter[0], filter[1]});
  if (!realwin::get_open_file_name(name, title, tp::data_directory, f)) return false;
  name = trim(name);
  std::string dir;
  macros::get_name_directory(name, tp::fichier_reduit, dir);
  if (!dir.empty()) tp::data_directory = dir;
  return true;
}

void chosen(const std::string& name) {
  tp::file_name = name;
  tp::scroll_name.selected = name;
  tf::data_file_name = name;
}

void clear_computed() {
  tp::sup = 0;
  tp::peak_search = tp::background_search = false;
}

// The main window's brush and introduction picture again (a plot file may
// bring another background colour), then a repaint.
void renew_window() {
  mw::introduction_brush = realwin::create_brush(tp::back_screen_color);
  if (!realwin::window_exists(tp::main_window)) return;
  realwin::redefine_window(tp::main_window, mw::introduction_brush, mw::introduction_proc);
  realwin::update_window(tp::main_window);
}

void refused(const std::string& box, const std::string& log) {
  tp::trash_box = realwin::message_box(box, "Tarquil", realwin::MB_ICONEXCLAMATION);
  logl(log);
  logl(" ");
}

// The file named in the file dialog, opened before anything is reset for
// it, so that the plot shown stays when no file comes: false when the
// dialog is cancelled or the file cannot be opened (its box shown, the
// refusal logged; the names of the file shown are given back).
bool file_that_opens(std::string& name, std::string_view title, const filter_pair& filter) {
  const std::string shown_file = tf::data_file_name, shown_reduced = tp::fichier_reduit;
  if (!open_file(name, title, filter)) return false;
  tf::data_file_name = name;
  if (tf::detail::open_data_file()) {
    tf::unit1 = {};
    return true;
  }
  logl(" => " + tf::message_text);
  logl(" ");
  tf::data_file_name = shown_file;
  tp::fichier_reduit = shown_reduced;
  return false;
}

// The store emptied for the file just chosen: the reset clears the names
// and reads the settings again, the chosen file's short name and folder
// stay.
void reset_for_chosen_file() {
  const std::string reduced = tp::fichier_reduit, folder = tp::data_directory;
  tp::reinitialisation();
  tp::fichier_reduit = reduced;
  tp::data_directory = folder;
}

// The loaded data are raw multi-scan data: a file of UXD multiscans, or a
// file whose reader found several scans.
bool multiscan_raw_data() {
  if (tp::multi_scan_file) return true;
  for (int i = 1; i <= std::min(tp::Npat, tp::data_file.size()); ++i)
    if (tp::data_file(i).format == 56) return true;
  return false;
}

void show_file_infos(bool create);

// Open pattern file (101) and Open raw data file (102).
void open_data_file(int id) {
  const bool raw = id == 102;
  logl(raw ? "> Open a raw data file:" : "> Open a data file:");
  // A set of single-crystal scans fills the store on its own: a new file
  // replaces it rather than taking the last scan's slot.
  if (tp::mic_plot || tp::ZV_Xtal || (!raw && tp::data_single_crystal) || tf::sc_scan_mode ||
      (raw && (tp::profile_file_plot || multiscan_raw_data())))
    tp::reinitialisation();
  filter_pair filter;
  for (;;) {
    if (tp::Npat >= tp::MaxCourbes) {
      const std::string m = "!! Max_Patterns = " + ff::write("(I3)", {tp::MaxCourbes}) + " in Tarquil.set !!";
      tp::trash_box = realwin::message_box(m, "Warning!", realwin::MB_ICONEXCLAMATION);
      logl(" => WARNING: " + m);
      logl(" ");
      return;
    }
    tp::sup_file = tp::Npat + 2 != tp::MaxCourbes;
    tp::Num_file_format = 0;
    if (raw) dialogs::dialog_box_format_raw_data(filter);
    else dialogs::dialog_box_format(filter);
    if (tp::Num_file_format == 0) return;
    if (tp::Npat == 0) break;
    if (!raw && tp::Num_file_format == 100) {
      tp::reinitialisation();
      tp::sup_file = tp::Npat + 1 != tp::MaxCourbes;
      tp::Num_file_format = 100;
      break;
    }
    if (tp::data_tof && (raw || (tp::Num_file_format != 11 && tp::Num_file_format != 1))) {
      if (raw)
        refused("! Constant wavelength data cannot be mixed with time of flight data: please reset !",
                " => ! Constant wavelength data cannot be mixed with time of flight data: please reset !");
      else
        refused("! Constant wavelength data cannot be mixed with time of flight data !",
                " => ! Constant wavelength data can not be mixed with time of flight data !");
      continue;
    }
    if (tp::caglioti_IRF || tp::NPROF7_IRF) {
      refused("! Diffraction data can not be mixed with a IRF file: please Reset !",
              " => ! Diffraction data can not be mixed with a IRF file: please Reset !");
      continue;
    }
    break;
  }
  std::string& name = raw ? names.raw : names.data;
  if (!open_file(name, "Select a data file:", filter)) return;
  chosen(name);
  const int format = tp::Num_file_format;
  // The loaded patterns go to the measured space and the linear scale
  // before the read, and come back to the space shown after it.
  calc::before_reading_in_space();
  if (tp::scale_Y.square_root || tp::scale_Y.logarithm) tqr_plot::linear_y_scale();
  std::string description;
  if (raw && format - 50 >= 1 && format - 50 <= tp::tarquil_raw_data_file.size())
    description = crystlib::rtrim(tp::tarquil_raw_data_file(format - 50).type);
  else if (!raw && format >= 1 && format <= tp::tarquil_data_file.size())
    description = crystlib::rtrim(tp::tarquil_data_file(format).type);
  logl(std::string(ten) + "format:    " + description);
  logl(std::string(ten) + "file name: " + name);
  tf::numero_format = format;
  tf::buffer_mode = false;
  if (format == 100) {
    tf::lecture_rietveld_file();
  } else {
    tf::pattern_index = tp::Npat;
    tf::lecture_fichier();
  }
  const bool ok = tp::Lecture_ok;
  calc::after_reading_in_space(ok);
  if (!ok) return;
  tqr_plot::dessin();
  show_file_infos(false);
  if (raw && format == 56) realwin::update_menu_item(1134, 0);
  clear_computed();
  mw::modification_menus();
}

// A profile file shown on the screen: its format, its name and the window
// of the plot, to show it again when the file opened after it is refused.
struct shown_profile {
  bool set = false;
  int format = 0;
  std::string name;
  bool zoom = false;
  float x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};

shown_profile profile_on_screen() {
  shown_profile s;
  if (tp::Npat < 1 || !tp::profile_file_plot || tp::file_.TGF || tp::data_file.size() < 1) return s;
  s.format = tp::data_file(1).format;
  s.name = trim(tp::data_file(1).name);
  s.set = s.format >= 100 && s.format <= 105 && !s.name.empty();
  s.zoom = tp::zoom;
  s.x_min = tp::zoom_Xmin;
  s.x_max = tp::zoom_Xmax;
  s.y_min = tp::zoom_Ymin;
  s.y_max = tp::zoom_Ymax;
  return s;
}

// The profile file read into the emptied store and drawn, in the window it
// was shown in.
void show_profile_again(const shown_profile& s) {
  tp::reinitialisation();
  tp::Num_file_format = tf::numero_format = s.format;
  tp::set_profile_plot_kind(s.format);
  chosen(s.name);
  tf::lecture_rietveld_file();
  if (!tp::Lecture_ok) return;
  tp::zoom = s.zoom;
  tp::zoom_Xmin = s.x_min;
  tp::zoom_Xmax = s.x_max;
  tp::zoom_Ymin = s.y_min;
  tp::zoom_Ymax = s.y_max;
  tqr_plot::dessin();
}

// The plot shown stays until a profile file is chosen that opens: the format
// and file dialogs come first, and the store is emptied for the new file
// only then. Cancelled, or on a file that cannot be opened (named in the
// box), the plot and its kind stay as they were; a profile file shown
// before a file its reader refuses is read again and shown as it was.
void open_rietveld_file() {
  logl("> Open a Rietveld file:");
  const int shown_format = tp::Num_file_format;
  const std::array<bool, 6> shown_kind = {tp::zlf_plot, tp::prf_plot, tp::prof_fit_type.jana,
                                          tp::prof_fit_type.rietan, tp::prof_fit_type.debvin, tp::prof_fit_type.cif};
  const std::string shown_file = tf::data_file_name, shown_reduced = tp::fichier_reduit;
  const bool shown_read = tp::Lecture_ok;
  auto keep_shown = [&] {
    tp::Lecture_ok = shown_read;
    tp::Num_file_format = shown_format;
    tp::zlf_plot = shown_kind[0];
    tp::prf_plot = shown_kind[1];
    tp::prof_fit_type.jana = shown_kind[2];
    tp::prof_fit_type.rietan = shown_kind[3];
    tp::prof_fit_type.debvin = shown_kind[4];
    tp::prof_fit_type.cif = shown_kind[5];
    tf::data_file_name = shown_file;
    tp::fichier_reduit = shown_reduced;
  };
  // The dialog gives the format of the file to come, 0 when none is chosen.
  tp::Num_file_format = 0;
  filter_pair filter;
  dialogs::select_rietveld_format(filter);
  if (!tp::click_on_ok || !file_that_opens(names.rietveld, "Select a Rietveld file:", filter)) {
    keep_shown();
    return;
  }
  // The settings read again by the reset give back their default format:
  // the one just chosen stays the dialog's next proposal.
  const int format = tp::Num_file_format, proposed = tp::my_rietveld_default_format;
  const shown_profile before = profile_on_screen();
  reset_for_chosen_file();
  tp::Num_file_format = format;
  tp::my_rietveld_default_format = proposed;
  tp::set_profile_plot_kind(format);
  chosen(names.rietveld);
  tf::numero_format = tp::Num_file_format;
  tf::lecture_rietveld_file();
  if (tp::Lecture_ok) {
    tqr_plot::dessin();
  } else if (before.set) {
    logl(std::string(ten) + "shown again: " + before.name);
    show_profile_again(before);
  }
  clear_computed();
  mw::modification_menus();
}

void open_mic_file(int id) {
  struct kind {
    const char* log;
    const char* title;
    int format;
    bool options;
  } const kinds[4] = {
      {"> Open a .MIC file (created by Tessival)", "Select a .MIC file (created by Tessival)", 201, true},
      {"> Open a WHP file:", "Select a WHP file:", 202, false},
      {"> Open a ASS file:", "Select a ASS file:", 203, false},
      {"> Open a .IPC file (created by Tarquil)", "Select a .IPC file (created by Tarquil)", 204, true}};
  const int k = id - 1041;
  const kind& m = kinds[k];
  logl(m.log);
  const bool keep = id == 1042 ? tp::WHP_plot : id == 1043 ? tp::ASS_plot : (tp::WHP_plot || tp::ASS_plot);
  filter_pair filter;
  if (k + 1 <= tp::MIC_file.size()) filter = {crystlib::rtrim(tp::MIC_file(k + 1).type),
                                              crystlib::rtrim(tp::MIC_file(k + 1).extension)};
  tp::plot_linear_fit = false;
  if (tp::linear_fit_window != 0 && realwin::window_exists(tp::linear_fit_window))
    realwin::destroy_window(tp::linear_fit_window);
  tp::linear_fit_window = 0;
  // The plot shown stays until a file is chosen that opens.
  if (!file_that_opens(names.mic[k], m.title, filter)) return;
  if (!keep) reset_for_chosen_file();
  chosen(names.mic[k]);
  tp::Num_file_format = tf::numero_format = m.format;
  if (m.options) {
    dialogs::zvmic_dialog_box();
    if (!tp::click_on_ok) return;
  }
  tqr_file::lecture_mic_file();
  if (!tp::Lecture_ok) return;
  if (id == 1042) tp::WHP_plot = true, tp::ASS_plot = false;
  if (id == 1043) tp::ASS_plot = true, tp::WHP_plot = false;
  tp::mic_plot = true;
  tqr_plot::dessin();
  clear_computed();
  mw::modification_menus();
}

void open_buffer_file() {
  logl("> Open a buffer file:");
  // The plot shown stays until a file is chosen that opens.
  if (!file_that_opens(names.buffer, "Select a buffer file:", {"Buffer file", "*.buf"})) return;
  reset_for_chosen_file();
  tp::file_name = tf::data_file_name = names.buffer;
  logl(std::string(ten) + "buffer file name: " + names.buffer);
  tf::lecture_fichier_tampon();
  const int count = tp::Npat;
  tp::fichier_tampon = true;
  int read = 0;
  if (tp::Lecture_ok) {
    tp::nb_pattern_to_plot = count;
    filter_pair filter;
    dialogs::dialog_box_format(filter);
    const int format = tp::Num_file_format;
    if (format != 0) {
      logl(std::string(ten) + "format:    " + crystlib::rtrim(tp::tarquil_data_file(format).type));
      tf::numero_format = format;
      for (int i = 1; i <= count; ++i) {
        tf::pattern_index = i;
        tf::data_file_name = tp::file_name = trim(tp::data_file(i).name);
        logl(std::string(ten) + "file name: " + tf::data_file_name);
        tf::lecture_fichier();
        if (!tp::Lecture_ok) break;
        read = i;
      }
    }
  }
  // The files read before a failing one stay and are drawn (the reader has
  // named the file it could not read).
  tp::Npat = read;
  if (read > 0) {
    tp::nb_pattern_to_plot = read;
    for (int i = 1; i <= tp::MaxCourbes; ++i) tp::trace_pattern(i) = i <= read;
    tp::num_file_on_screen = tf::active_pattern = 1;
    tp::sup_file = tp::Npat + 2 != tp::MaxCourbes;
    tqr_plot::dessin();
    mw::modification_menus();
  } else {
    tp::nb_pattern_to_plot = 0;
  }
  tp::fichier_tampon = tf::buffer_mode = false;
}

void open_tqr_file() {
  logl("> Open a Tarquil file:");
  // The plot shown stays until a file is chosen that opens.
  if (!file_that_opens(names.tqr, "Select a template file:", {"Tarquil file", "*.tqr"})) return;
  reset_for_chosen_file();
  tp::file_name = names.tqr;
  logl(" ");
  logl(std::string(ten) + "file name: " + names.tqr);
  pf::lecture_fichier_tqr();
  if (!tp::Lecture_ok) {
    tp::trash_box = realwin::message_box("! Error reading the " + names.tqr + " file: " + pf::message_line + " line !",
                                         "Error reading a TQR file:", realwin::MB_ICONEXCLAMATION);
    return;
  }
  const int count = tp::nb_pattern_to_plot;
  tp::fichier_tqr = true;
  int read = 0;
  if (tp::profile_file_plot) {
    tf::data_file_name = tp::file_name = tp::data_file(1).name;
    tp::Num_file_format = tf::numero_format = tp::data_file(1).format;
    tf::lecture_rietveld_file();
    if (tp::Lecture_ok) read = tp::Npat;
  } else {
    tp::fichier_tampon = tf::buffer_mode = true;
    for (int k = 1; k <= count; ++k) {
      tf::pattern_index = k;
      tp::Num_file_format = tf::numero_format = tp::data_file(k).format;
      tf::data_file_name = tp::file_name = tp::data_file(k).name;
      tf::lecture_fichier();
      if (!tp::Lecture_ok) break;
      read = k;
    }
    tp::Npat = read;
  }
  if (count == 1) tp::num_file_on_screen = tf::active_pattern = 1;
  if (read > 0) {
    pf::apply_tqr_settings();
    tp::sup_file = tp::Npat + 2 != tp::MaxCourbes;
    renew_window();
    tqr_plot::dessin();
    mw::modification_menus();
  }
  tp::fichier_tampon = tf::buffer_mode = false;
  tp::fichier_tqr = false;
}

void open_tgf_file() {
  logl("> Open a Tarquil graphic file:");
  // The plot shown stays until a file is chosen that opens.
  if (!file_that_opens(names.tgf, "Select a file:", {"Tarquil graphic file", "*.tgf"})) return;
  reset_for_chosen_file();
  chosen(names.tgf);
  tp::current_file = tp::fichier_reduit;
  tp::Num_file_format = tf::numero_format = -1;
  logl(" ");
  logl(std::string(ten) + "file name: " + names.tgf);
  tqr_plot::lecture_fichier_tgf();
  if (tp::Lecture_ok) {
    renew_window();
    tqr_plot::dessin();
    mw::modification_menus();
  } else {
    tqr_plot::tgf_refused(tp::fichier_reduit);
    tp::file_.TGF = false;
  }
}

void select_files() {
  logl("> Select files to plot:");
  if (tp::multi_counter_data && tp::nb_section_to_plot == 1) {
    dialogs::dialog_box_select_detecteurs();
    if (tp::click_on_ok && tp::nb_pattern_to_plot > 0) {
      tqr_plot::dessin();
      mw::modification_menus();
    }
    return;
  }
  if (tp::Npat > 80) {
    tp::trash_box = realwin::message_box("! More than 80 patterns are loaded: they cannot be listed for selection !",
                                         "Select files to plot:", realwin::MB_ICONEXCLAMATION);
    logl(" => ! More than 80 patterns are loaded: they cannot be listed for selection !");
    logl(" ");
    return;
  }
  tp::nb_item = tp::Npat + tp::sup + 2;
  tp::click_on_ok = 0;
  dialogs::new_dialog_box_select_files();
  if (!tp::click_on_ok) return;
  mw::modification_menus();
  if (tp::nb_pattern_to_plot > 0) {
    tp::legend_main.text.clear();
    tqr_plot::dessin();
    mw::modification_menus();
    const int s = tp::num_file_on_screen;
    if (tp::nb_pattern_to_plot == 1 && s >= 1) {
      tp::fit_file_name = tf::saved_file_name = tp::data_file(s).name;
      if (tp::multi_bank_file) {
        // The bank shown is kept in the work copies that survive a reset.
        tp::selected_BANK = s;
        const int n = std::min(tp::nombre_de_points(s), tp::tmp_X.size());
        for (int i = 1; i <= n; ++i) {
          tp::tmp_X(i) = tp::X(i, s);
          tp::tmp_Y(i) = tp::Y(i, s);
          tp::tmp_sigY(i) = tp::sigY(i, std::min(s, tp::sigY.size(2)));
        }
        tf::saved_npts = n;
        tf::saved_x_is_2theta = tp::data_2theta;
        tf::saved_x_is_tof = tp::data_tof;
        tf::saved_plot_title = tp::legend_main.text;
        tf::saved_format = tp::data_file(s).format;
        std::string dir;
        macros::get_name_directory(tf::saved_file_name, tf::short_file_name, dir);
      }
    }
  }
  for (int i = 1; i <= std::min(tp::Npat + tp::sup, tp::MaxCourbes); ++i) {
    std::string name, folder;
    macros::get_name_directory(tp::data_file(i).name, name, folder);
    logl(std::string(ten) + crystlib::pad(name, 32) + (tp::trace_pattern(i) ? ": Y" : ": N"));
  }
}

void select_sections() {
  logl("> Select sections:");
  dialogs::dialog_box_select_sections();
  if (tp::nb_section_to_plot > 0) tqr_plot::dessin();
  mw::modification_menus();
  for (int i = 1; i <= std::min(7, tp::trace_section.size()); ++i)
    logl(std::string(ten) + "section no " + ff::write("(I2)", {i}) + (tp::trace_section(i) ? ": Y" : ": N"));
}

void view_file() {
  logl("> Open a file to view:");
  std::string name = tp::scroll_name.selected;
  if (!realwin::get_open_file_name(name, "Select a file:", tp::data_directory, {})) return;
  name = trim(name);
  std::string dir;
  macros::get_name_directory(name, tp::fichier_reduit, dir);
  if (!dir.empty()) tp::data_directory = dir;
  tp::scroll_name.selected = name;
  const int w = calc::result_window(name, 0.5, 0.05, 0.5, 0.5, true, realwin::select_font("courier new", 8));
  realwin::show_file(w, name);
  logl(std::string(ten) + "file name: " + name);
}

void reset_all() {
  logl("> Reset all the arrays and initialize parameters");
  tqr_fout::save_background_points();
  tqr_fout::save_selected_points();
  // The work copies survive the reset: the store's re-creation makes them
  // anew, so they are kept around it and put back (as far as the new sizes
  // hold them); arrays that were not allocated are made at their sizes.
  tp::farray<float, 1>* const copies[5] = {&tp::tmp_X, &tp::tmp_Y, &tp::tmp_sigY, &tp::tmp_ALOW, &tp::tmp_AHIGH};
  std::vector<std::vector<float>> kept;
  for (tp::farray<float, 1>* a : copies) kept.emplace_back(a->span().begin(), a->span().end());
  tp::reinitialisation();
  for (std::size_t k = 0; k < 5; ++k) {
    tp::farray<float, 1>& a = *copies[k];
    if (a.size() == 0) a = tp::farray<float, 1>(k < 3 ? tp::MaxPoints : tp::n_excluded_max);
    const std::size_t n = std::min(kept[k].size(), static_cast<std::size_t>(a.size()));
    std::copy(kept[k].begin(), kept[k].begin() + static_cast<long>(n), a.span().begin());
  }
  pf::pattern_offsets.clear();
}


// The file-information window: the name, format and features of each
// loaded file. create: open it when it is not open (else only a refresh of
// an open one).
void show_file_infos(bool create) {
  const bool open = tp::file_infos_window != 0 && realwin::window_exists(tp::file_infos_window);
  if (!open && !create) return;
  if (!open) {
    tp::file_infos_window =
        calc::result_window("Files infos:", 0.55, 0.1, 0.4, 0.4, true, realwin::select_font("courier new", 8));
  }
  const int w = tp::file_infos_window;
  realwin::clear_scroll_window(w);
  for (int i = 1; i <= std::min(tp::Npat + tp::sup, tp::MaxCourbes); ++i) {
    const tp::data_file_features& d = tp::data_file(i);
    realwin::write_scroll_line(w, ff::write("(a,i3,a)", {" Pattern ", i, ": " + d.name}));
    realwin::write_scroll_line(w, "      format: " + std::to_string(d.format) + "   points: " +
                                      std::to_string(tp::nombre_de_points(i)) + "   plotted: " +
                                      (tp::trace_pattern(i) ? "Y" : "N"));
    if (!d.comment.empty()) realwin::write_scroll_line(w, "      legend: " + d.comment);
    if (tp::nombre_de_points(i) > 0)
      realwin::write_scroll_line(w, "      X from " + std::to_string(tp::X(1, i)) + " to " +
                                        std::to_string(tp::X(tp::nombre_de_points(i), i)));
  }
}

}  // namespace

int file_open_command(int id) {
  switch (id) {
    case 101:
    case 102: open_data_file(id); break;
    case 103: open_rietveld_file(); break;
    case 1041:
    case 1042:
    case 1043:
    case 1044: open_mic_file(id); break;
    case 105: open_buffer_file(); break;
    case 106: open_tqr_file(); break;
    case 107: open_tgf_file(); break;
    case 108: select_files(); break;
    case 109: select_sections(); break;
    case 110: view_file(); break;
    case 111:
      logl("> Display infos about the data files:");
      show_file_infos(true);
      break;
    default: mw::report_not_implemented(); break;
  }
  return 1;
}

int file_save_command(int id) {
  switch (id) {
    case 112:
      if (tp::sup == 1) tqr_fout::save_as_sup_file(tp::Npat + tp::sup);
      else if (tp::nb_pattern_to_plot == 1) tqr_fout::save_as_sup_file(tp::num_file_on_screen);
      break;
    case 1131: tqr_fout::save_as_multi_file(); break;
    case 1132: tqr_fout::save_as_xy_file(); break;
    case 1133: tqr_fout::save_as_instrm_0_file(); break;
    case 1134: tqr_fout::save_as_single_scans(); break;
    case 1141:
      logl("> Save current plot as a Tarquil file: " + pf::tqr_file_name);
      pf::save_as_tqr();
      break;
    case 1142:
      logl("> Save current plot as a Tarquil file: " + pf::tgf_file_name);
      pf::save_as_tgf("save");
      break;
    case 115: reset_all(); break;
    case 116:
      logl("> Select and open a Tarquil settings file");
      settings::open_settings_file();
      break;
    case 117:
      logl("> Save current settings in the Tarquil.set file");
      settings::save_tarquil_setup();
      break;
    case 118:
      logl("> Print current plot");
      tqr_export::print_plot();
      break;
    case 1191:
    case 1192:
      dialogs::orientation_box();
      if (id == 1191) tqr_export::create_postscript_file();
      else tqr_export::create_hpgl_file();
      break;
    case 1193: tqr_export::create_bmp_file(); break;
    default: mw::report_not_implemented(); break;
  }
  return 1;
}

}  // namespace tarquil::commands
