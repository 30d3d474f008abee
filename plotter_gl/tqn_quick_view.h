// Module tqn_win_qvprf, its model free of any window: the scan of a folder's
// profile files (the first 50 by name, each read once to test it), the
// "Attention" text of the unreadable ones, the page label of the status bar,
// the zoom of a rubber band and the rule of the copy into the main window.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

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
void scan_directory(const std::string& dir, std::vector<std::string>& files, std::vector<std::string>& bad,
                    int& total);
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

}  // namespace tarquilgl::tqn_win_qvprf
