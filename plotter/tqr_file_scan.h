// Single-crystal scan files (format 57): every scan of a file in a slot of
// its own, legends made of the scan number and the reflexion's indices, one
// scan shown at a time; and the browsing of the scans: previous and next,
// the pick from a list of reflexions and the timed slide show.
//
// The tool-bar and menu commands call plot_another_hkl(-1 / +1, done) while
// sc_scan_mode is on, hklrama("rewind" / "stop" / "forward") and
// select_hkl_reflexion().
#pragma once

#include <cstddef>
#include <string_view>

#include "crystlib/farray.h"

namespace tarquil::tqr_file {

// Scan centres (h, k, l) of the slots: qhc_pat(1..3, slot).
inline crystlib::farray<float, 2> qhc_pat;

// ---- Reader ----
// Format 57, called by the reading frame with the data unit open.
void lecture_fichier_format57();
// Shows scan active_pattern: the only one drawn in store mode, its title,
// range and step, and the backup of the last single pattern.
void get_num_file_on_screen_features();
// The legend "#12 (   2   0  -1)" of slot s with scan centre qc.
std::string scan_legend(int s, const float qc[3]);

// ---- Browsing ----
inline bool stop_request = false;  // the slide show's stop button was pressed
inline int slide_step = 0;         // -1, +1, or 0 after "stop"
inline bool slide_done = false;    // series mode: no further numbered file
inline bool dialog_ok = false;     // the reflexion list returned a scan number
// The window of the slide show's stop button (0: not shown).
inline int slide_window = 0;
// Seconds between two scans of the slide show.
inline float slide_seconds = 1.0f;

// Store mode (another_scan): the scan step further, clamped to the scans
// held; series mode: the file whose three-digit extension is step further
// (done: no such file, or no such number).
void plot_another_hkl(int step, bool& done);
// The list of the scans' legends; n the chosen scan number, dialog_ok when
// one was chosen.
void select_hkl_dialog_box(int& n);
// Shows the scan picked in the list.
void select_hkl_reflexion();
// "stop", "rewind" or "forward": the slide show, one scan a second until the
// stop button or the end of a series.
void hklrama(std::string_view command);
// The slide show's box of its stop button, in the window slide_window, and
// its closing (hklrama shows it while the show runs).
void open_slide_show();
void close_slide_show();

}  // namespace tarquil::tqr_file
