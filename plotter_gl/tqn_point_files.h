// The files of the points picked on a profile: the peaks file in free format,
// the input of the indexing program by dichotomy (".vti04", its parameters
// from dialog 150) and the background-points file. Each is written whole by
// replacement after the overwrite question, so a refused or failed write
// leaves an existing file as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/forms.h"
#include "platform/os/os.h"

namespace tarquilgl::tqn_point_files {

// Dialog 150 "Input parameters for VANTREL" and its controls.
inline constexpr int dlg_vantrel = 150;
inline constexpr int ctl_vt_title = 1386, ctl_vt_lines = 1384, ctl_vt_theta = 1020, ctl_vt_2theta = 1021,
                     ctl_vt_q = 1022, ctl_vt_d = 1023, ctl_vt_cubic = 1360, ctl_vt_amax = 1366,
                     ctl_vt_bemin = 1369, ctl_vt_bemax = 1370, ctl_vt_volmin = 1371, ctl_vt_volmax = 1372,
                     ctl_vt_wave = 1373, ctl_vt_mol = 1374, ctl_vt_dens = 1375, ctl_vt_delden = 1376,
                     ctl_vt_eps = 1377, ctl_vt_fom = 1378, ctl_vt_nimp = 1379, ctl_vt_zero_search = 1380,
                     ctl_vt_zero_refine = 1381;
std::vector<platform::kit::form> point_files_dialogs();

// The values of the indexing input, with the presets of dialog 150.
struct vantrel_values {
  std::string title;
  int n = 20, itype = 2;
  int jc = 1, jt = 1, jh = 1, jo = 1, jm = 0, jtr = 0;
  float amax = 25, bmax = 25, cmax = 25, volmin = 0, volmax = 2500, bemin = 90, bemax = 125;
  float wave = 0, poimol = 0, dens = 0, delden = 0;
  float eps = 0.03f, fom = 10;
  int n_imp = 0, zero_search = 0, zero_refinement = 1, isup = 1;
};
// The proposed name: everything from the last "." replaced by ".vti04".
std::string vantrel_file_name(std::string_view data_file);
// The date text of line 2: day/month/year at hour:minute:second, one blank.
std::string vantrel_date(const platform::os::date_time& t);

// format "FreeFormat" or "VantrelFormat"; flag 1 at entry, 0 on success with
// the trimmed file name in message (and in written_name for the second form).
void save_peaks_file(std::string_view format, int& flag, std::string& message, std::string* written_name = nullptr);
void save_background_file(int& flag, std::string& message);

// True when a line of values of a file about to be written would not read
// back: a value too wide for its field (asterisks) or one that fills it and
// runs into the value before. Lines beginning with "!" or "#" are headings.
// counts[i] is the number of values of line first + i, every later line
// holds `rest`; the line at fault is named in message ("A value does not fit
// its field: " and its values).
bool overflowing_value(const std::vector<std::string>& lines, size_t first, const std::vector<size_t>& counts,
                       std::string& message, size_t rest = 3);

}  // namespace tarquilgl::tqn_point_files
