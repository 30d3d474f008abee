// The older plotter's settings file tarquil.set, in its configuration
// folder: one reader (read_tarquil_set, its continuation
// read_tarquil_set_suite, and read_color for one colour line) that fills
// the settings of tarquil_params section by section, each with its defaults,
// then reads tarquil.dir; and one writer (save_tarquil_setup) that writes the
// whole file back, every value in the form the reader takes again.
#pragma once

#include <array>

#include <string>
#include <string_view>

namespace tarquil::settings {

// Reads tarquil_file_setup. show_irf_warning: a named resolution file that
// does not exist is reported (start-up); the start-up reading also begins a
// fresh log file tarquil.log in the configuration folder.
void read_tarquil_set(bool show_irf_warning = false);
// The second half of the reading on the open unit (0 when the file is
// missing): text colours, legends, fonts, programs, viewers, web sites,
// after-run switches; closes the unit, then reads tarquil.dir.
void read_tarquil_set_suite(int unit, bool file_exists);
// Reads the next line of the unit as a colour line: the text after the
// first colon, an integer colour value or an RGB text. A blank text changes
// nothing; a line that does not read or decode clears found.
void read_color(int unit, int& colour, bool& found);

// The menu command: asks "Do you want to save settings ? "; on Yes writes
// the whole file to a temporary beside it, copies the old file to
// tarquil.bak and renames the temporary into place. A failed write, copy or
// rename shows a message naming the file and keeps the old file and its
// backup. Returns true when saved.
bool save_tarquil_setup();
// The lines save_tarquil_setup writes, without asking (for its unit).
int write_tarquil_set(int unit);

// The menu command that loads another settings file, then runs Reset.
void open_settings_file();

// The four legends (X, Y, main title, file names) with their default
// position and rotation, which the settings file and the plot files fall
// back on.
struct legend_place {
  float *x, *y, *rot;
  float dx, dy, dr;
};
std::array<legend_place, 4> legend_places();
// Puts a legend back at its default place.
inline void reset_legend(const legend_place& l) {
  *l.x = l.dx;
  *l.y = l.dy;
  *l.rot = l.dr;
}

}  // namespace tarquil::settings
