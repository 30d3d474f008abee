// The older plotter's two plot files. The plot graphics file (".tgf") holds
// the patterns as drawn with the plot's settings, in the layout the engine
// also writes (an empty first line, "#" header lines, one block a pattern);
// the plot file (".tqr") is a keyword text that names the data files of a
// plot (format and name each) with the shifts, offsets, title, colours and
// settings, and the font and legend lines of the settings file. Both are
// written under a temporary name and renamed into place. Reading a tgf file
// is tqr_plot::lecture_fichier_tgf.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotter/tqr_def.h"

namespace tarquil::plot_files {

// Names under which the plot was last saved (empty before the first save).
inline std::string tqr_file_name, tgf_file_name;
// The item the last read of a tqr file was at ("line 1 (X_space:)"), for
// the caller's message.
inline std::string message_line;
// The offsets applied to each pattern through the offset dialogs (pattern ->
// X and Y sums), kept so that a tqr file gives each pattern its own again.
inline std::map<int, std::pair<float, float>> pattern_offsets;

// What the last tqr file read gives the plot once its data files are read
// again: the title, the plotted flags a slot, the window, the styles.
inline std::string tqr_title;
inline std::vector<int> kept_plotted;
struct plot_window {
  bool set = false;
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};
inline plot_window kept_window;
inline std::vector<std::pair<int, tarquil::tarquil_params::pattern_features>> kept_styles;
// Gives the reloaded patterns those settings and their shifts and offsets.
void apply_tqr_settings();

// The kit's save dialog in the working directory with one filter; the
// extension goes on the name when it has none, the folder becomes the
// working directory. False when cancelled.
bool ask_save_name(std::string& name, std::string_view title, std::string_view description, std::string_view pattern,
                   std::string_view extension);

// The tqr file: refused unless the measured x space is shown; asks a name
// (".TQR" added when missing) and writes it.
void save_as_tqr();
// Reads the tqr file tarquil_params::file_name: the data-file records
// (data_file, nb_pattern_to_plot), the shifts, offsets, title, colours,
// fonts and settings. Sets Lecture_ok; on failure message_line names the item.
void lecture_fichier_tqr();
// Mode "save": asks a name (".tgf" added when missing); "last": last.tgf in
// the plotter's folder. Writes the plot graphics file.
void save_as_tgf(std::string_view mode);

}  // namespace tarquil::plot_files
