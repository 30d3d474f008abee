// The screen plot of the older plotter as the pattern readers see it: the
// redraw, the file-information and reflexion-text parts, the tgf plot-file
// reader and the plot's abscissa range and frame geometry.
#pragma once

namespace tarquil::tqr_plot {

// The abscissa range of the plot and the ends of the displayed axis.
inline float plot_xmin = 0, plot_xmax = 0, axis_xmin = 0, axis_xmax = 0;
// Frame geometry of the screen plot: its width, second extent and bounds.
inline float frame_width = 0.7f, frame_height = 0.7f, frame_top = 0.85f, frame_bottom = 0.15f;

// Redraws the main window's plot from the pattern store.
void dessin();
// Refreshes the file-information window when it exists.
void display_file_infos();
// The comments and positions of a loaded reflexion text file.
void display_reflexion_text();
// Reads the tgf plot file named by data_file_name (format -1); sets io_ok.
void lecture_fichier_tgf();

}  // namespace tarquil::tqr_plot
