// Module tqn_win_qvprf, its model free of any window: the scan of a folder's
// profile files (the first 50 by name, each read once to test it), the
// "Attention" text of the unreadable ones, the page label of the status bar,
// the zoom of a rubber band and the rule of the copy into the main window.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/forms.h"
#include "plotter_gl/tqn_param_global.h"

namespace tarquilgl::tqn_win_qvprf {

inline constexpr int max_qv_files = 50;

struct qv_state {
  std::string dir;                 // 250
  std::vector<std::string> files;  // readable names, at most 50
  int index = 0;                   // 1-based, 0 with no file
  tqn_param_global::typebas profile;
  tqn_param_global::typeadd profile_add;
  std::array<float, 4> full{}, view{};  // xmin, xmax, ylow, ymax
};
inline qv_state qv;

// Scans dir: the first 50 "*.prf" names in name order are read; the readable
// ones go to files, the full paths of the others to bad. total receives the
// number of "*.prf" entries found.
// The "*.prf" names of dir in name order.
std::vector<std::string> prf_names(const std::string& dir);
// progress, when given, is told after each file read (files read, files to read).
void scan_directory(const std::string& dir, std::vector<std::string>& files, std::vector<std::string>& bad,
                    int& total, const std::function<void(int, int)>& progress = {});
// The "Attention" box text for the unreadable files, cut at 250 characters.
std::string attention_text(const std::vector<std::string>& bad);
// Status part 2: "( i / n )".
std::string page_label(int i, int n);
// The full range of a profile: xmin, xmax, ymin - 0.2 (ymax - ymin), ymax.
std::array<float, 4> full_range(const tqn_param_global::typebas& p);
// The range after a rubber band from (x1, y1) to (x2, y2): the sorted
// rectangle when the corners differ by more than 0.02 in x, else shown.
std::array<float, 4> zoom_range(float x1, float y1, float x2, float y2, const std::array<float, 4>& shown);
// The copy into the main window is allowed in these display modes only.
bool copy_allowed(std::string_view plot_mode);
inline constexpr const char* copy_refused_text =
    "Unable to add profile to main\rwindow in mode 2D contour, 3D, 3D Surf\ror fitting";

// ---- The window ----
// The key of the window's handler in the dispatch table of tqn_param_global.
inline constexpr int qv_window_key = 40;
// Tool-bar commands.
inline constexpr int cmd_qv_directory = 40127, cmd_qv_previous = 40103, cmd_qv_next = 40131, cmd_qv_copy = 40126,
                     cmd_qv_close = 40114;
// The main menu's "Quick View PRF".
inline constexpr int cmd_quick_view = 40030;
// The progress dialog of the scan and its bar.
inline constexpr int dlg_qv_progress = 158, ctl_qv_progress = 1580;
inline constexpr const char* qv_window_title = "Quick View PRF Window";

// The window's state beside the model: whether a directory is loaded, the
// tool-bar commands enabled, and the rubber band (corners in data units).
struct qv_window_state {
  bool loaded = false;
  bool previous_on = false, next_on = false, copy_on = false;
  bool band = false;
  float band_x0 = 0, band_y0 = 0, band_x1 = 0, band_y1 = 0;
};
inline qv_window_state qvw;

std::vector<platform::kit::form> quick_view_dialogs();
// Opens the child window (nothing when it is open already).
void quickview_prf();
void graph_qvprf(float xmin, float xmax, float ymin, float ymax);
void qv_close(bool close_request);
// Pixel position in the child window to data units of the frame drawn; false
// outside the frame.
bool qv_data_position(int px, int py, float& x, float& y);

}  // namespace tarquilgl::tqn_win_qvprf
