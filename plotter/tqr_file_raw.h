// Raw files of diffractometers with several detectors (formats 51 to 53,
// one pattern per analyser or counter) or a position-sensitive detector
// (formats 54 and 55, one pattern), and the reflexion text file whose
// comments the plot writes above the patterns.
#pragma once

#include "plotter/tqr_def.h"

namespace tarquil::tqr_file {

// The multi-detector sets loaded: their legends name the detectors.
inline bool multianalyser_set = false, multicounter_set = false, multicounter_70_set = false;
// The file names are written on the plot (the plot's own option): a counter
// bank switches it off.
inline bool& show_file_names = tarquil::tarquil_params::write_file_names;

// Formats 52 and 53: a store of fewer than min_patterns slots becomes one
// of patterns x points (what was loaded is lost).
void widen_store_for_counters(int min_patterns, int patterns, int points);
// Format 51: one line a step, m = fields - 6 analysers.
void data_esrf_multi_analysers();
// Format 52: n in/out, 50 on entry; on return the counters read (50 or 20).
void lecture_fichier_format52(int& n);
// Format 53: 7 groups of 10 counters.
void read_mpd();
// Format 54: 8 cells a line, 400 or 800 cells.
void lecture_fichier_format54();
// Format 55: a "FILE" line, 6 header lines, then angle, three integers and
// counts a line.
void lecture_fichier_format55();

// ---- Reflexion text file ----
// The list is loaded, its comments and its positions are written.
inline bool& reflexion_file_loaded = tarquil::tarquil_params::reflexion_file;
inline bool& write_reflexion_comments = tarquil::tarquil_params::display_reflexion_labels;
inline bool& write_reflexion_positions = tarquil::tarquil_params::write_position;
// The store slot holding the positions (0: none).
inline int reflexion_slot = 0;

// Asks for a reflexion text file and reads it; redraws on success.
void open_reflections_file();
// Reads data_file_name as a reflexion text file; io_ok on success.
void read_reflections_file();
// A pattern read into the list's slot drops the list.
void reflexion_slot_taken(int slot);

}  // namespace tarquil::tqr_file
