// Microstructure files and size-strain plots: the engine's microstructure
// file (format 201), the Williamson-Hall and average size-strain plot files
// (202, 203) and the single-peak fit's intrinsic-profile file (204), one
// pattern a file and one point a reflexion; the switch between the two
// plots and the saving of the shown set as a plot file.
//
// Williamson-Hall (WHP): x = d*, y = beta*. Average size-strain (ASS):
// x = beta* / d*^2, y = (beta* / d*)^2.
#pragma once

#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "plotter/tqr_def.h"

namespace tarquil::tqr_file {

// Indices of the labelled points of the last microstructure file read.
inline crystlib::farray<int, 1> hkl_h, hkl_k, hkl_l;
// The points loaded carry labels, and the pattern they belong to (0: none):
// a saved plot file carries them for that pattern only. They are listed in
// the linear fit's choice of points; the plot itself does not write them.
inline bool mic_hkl_labels = false;
inline int mic_labels_pattern = 0;
// A microstructure set is loaded (set by the commands and the command line).
inline bool& mic_mode = tarquil::tarquil_params::mic_plot;

// The frame of formats 201 to 204: reads data_file_name as numero_format
// into the next slot; io_ok tells the outcome.
void lecture_mic_file();

// One point from one plot to the other; false (the point unchanged) when it
// has no image (x = 0, or a negative y for the way back).
bool whp_to_ass(float& x, float& y);
bool ass_to_whp(float& x, float& y);
// Every loaded pattern to the other plot, with the axis titles; points that
// cannot be converted stay and are counted in a warning.
void change_from_whp_to_ass();
void change_from_ass_to_whp();
// Asks for a file and writes the active pattern as a WHP or ASS plot file.
void save_as_mic_file();

}  // namespace tarquil::tqr_file
