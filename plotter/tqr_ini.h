// Start-up and Reset of the older plotter (module tarquil_params): its
// directories and files, the store dimensions from the settings file, the
// start value of every variable, the current styles from the settings
// styles, the Reset command and the kind of each startable program.
//
// The plotter's own files (tarquil.set, tarquil.dir, tarquil.log and the
// indexers' vantrelix.ini and morlinix.ini) live in its configuration
// folder: $TARQUIL, else $XDG_CONFIG_HOME/tessival. A settings file lying
// beside the data is never taken, since it names the programs the plotter
// starts.
#pragma once

namespace tarquil::tarquil_params {

// Paths (tessival_*, tarquil_*, the settings and indexer files), the
// working data directory from the first line of tarquil.dir, then the
// dimensions. Without TARQUIL a message box says so first.
void read_dimensions();
// MaxCourbes, MaxPoints and MaxRefl from the three lines after the section
// "[DIMENSIONS OF ARRAYS]" of the settings file (the value after "=" and
// before "!"; the names on the lines are not read). Defaults 15, 50000 and
// 6000 (15, 15000, 6000 without a settings file); a missing, unreadable or
// non-positive value takes its default, and fewer than 5 patterns become 5
// (a profile file fills five slots).
void get_dimensions_arrays();
// Start values of the plot state, the per-pattern and per-reflection arrays
// and the flags (the store must be allocated).
void init_param();
// Current styles from the settings styles: all patterns and microstructure
// plots, the four curves of profile files and the five of single-peak fit
// files.
void definition_couleurs();
// The default text fonts.
void init_font();
// The Reset command: closes the text windows, saves the working directory
// in tarquil.dir, clears the plot, rebuilds the store with its start values,
// reads the settings file again
// and puts the main window back to its introduction screen.
void reinitialisation();
// The kind of startable program i from its version text: "Windows version",
// "DOS version (n)" with n arguments (0 to 3), or "DOS version".
void windows_or_dos_version(int i);

}  // namespace tarquil::tarquil_params
