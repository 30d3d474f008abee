// The older plotter's small modal dialogs that its readers, calculations and
// commands open: the format lists, the pattern, section and detector lists,
// the save ranges and columns, the search thresholds, the integer and choice
// questions, the reflexion-text, microstructure and linear-fit choices, the
// diffractometer and resolution parameters. Each reports through the shared
// click_on_ok (1: confirmed and applied). Dialogs that keep their items for
// the run hold them here; the dialog shown last is kept for the tests.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/realwin/realwin.h"

namespace tarquil::dialogs {

using items_t = std::vector<realwin::dialog_item>;

// ---- Data-format lists ----
// filter receives the chosen entry's description (first) and pattern (second).
void dialog_box_format(std::array<std::string, 2>& filter);
void dialog_box_format_raw_data(std::array<std::string, 2>& filter);
void select_rietveld_format(std::array<std::string, 2>& filter);

// ---- Search thresholds, integers and choices ----
void dialog_box_peak_thresholds();
void dialog_box_background_threshold();
void orientation_box();

// ---- Pattern, section and detector lists ----
// The loaded patterns and the calculated one; nb_item (set by the caller,
// Npat + sup + 2) must hold every entry and the two buttons.
void new_dialog_box_select_files();
void dialog_box_select_sections();
void dialog_box_select_detecteurs();

// ---- Save ranges and columns ----
// Element i is 1 when pattern i goes to the file as an X (Y) column; nb_item
// must hold 3 items a pattern and three more.
void save_colonnes_dialog_box(std::vector<int>& x_selected, std::vector<int>& y_selected);
// layout: 1 the engine's and the plotter's free format, 0 the Checkcell format.
void dialog_box_2theta_limits(int& layout);
void dialog_box_2theta_limits_xy();

// ---- Reflexion texts and microstructure plots ----
void reflexion_text_dialog_box1();
// NPHASE lines (1 to 16); nb_item 3 * NPHASE + 3.
void reflexion_text_dialog_box3();
void zvmic_dialog_box();

// ---- Instrument and resolution ----
void dialog_box_diffractometer();
void dialog_box_u_v_w();
void dialog_box_caglioti_params(float& two_theta_min, float& two_theta_max);
void dialog_box_irf_hg_hl(float& two_theta_min, float& two_theta_max);
// The preset chosen last (0 none, 1 to 8), and the 64-character preset labels.
inline int last_diffractometer = 0;
std::string diffractometer_label(int preset);

// The redraw the dialogs call after OK (the screen plot sets it; none by default).
inline void (*redraw)() = nullptr;

// The dialogs that build their items once and show them again as the user
// left them; clear_kept_items forgets them all (a new run of the plotter).
struct kept_items {
  items_t format, raw_format, rietveld_format, peak, background, orientation, two_theta_tof, sections, detectors,
      columns, text1, text3, zvmic, x_space, diffractometer, u_v_w, caglioti, irf;
  int columns_nb_item = -1;
  int x_space_choice = 1;
  std::string coefficient_title;
};
inline kept_items kept;
void clear_kept_items();

// The dialog shown last: its title, width and items as they were closed.
struct shown_dialog {
  std::string title;
  double width = 0, height = 0;
  items_t items;
};
inline shown_dialog last_shown;

}  // namespace tarquil::dialogs

namespace tarquil::tarquil_params {
// 1 after OK in a pattern list (the command then acts on the new selection).
inline bool select_files = false;
}  // namespace tarquil::tarquil_params
