// The quick view's model: see tqn_quick_view.h.
#include "plotter_gl/tqn_quick_view.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "plotter_gl/tqn_format_files.h"

namespace tarquilgl::tqn_win_qvprf {

namespace fs = std::filesystem;

// A folder that cannot be opened sets ec, so the loop never runs and the result is empty, which
// the caller reports as no PRF file. An error part-way keeps the names gathered so far.
std::vector<std::string> prf_names(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The size test keeps the offset from wrapping below zero and drops a file named just ".prf".
    // The match is case-sensitive.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".prf") == 0) names.push_back(name);
  }
  // The iterator gives no fixed order; sorting makes the cut at 50 and the page numbers
  // repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

void scan_directory(const std::string& dir, std::vector<std::string>& files, std::vector<std::string>& bad,
                    int& total, const std::function<void(int, int)>& progress) {
  files.clear();
  bad.clear();
  std::vector<std::string> names = prf_names(dir);
  total = static_cast<int>(names.size());
  if (names.size() > static_cast<size_t>(max_qv_files)) names.resize(max_qv_files);
  int done = 0;
  for (const std::string& name : names) {
    const std::string path = (fs::path(dir) / name).string();
    int ierr = 1;
    std::string msg;
    // Each read goes into the shared qv, so the scan overwrites the profile on display and the
    // caller must read a file again to show it.
    tqn_format_files::read_format_prf(path, qv.profile, qv.profile_add, ierr, msg);
    if (ierr == 0) {
      files.push_back(name);
    } else {
      bad.push_back(path);
    }
    if (progress) progress(++done, static_cast<int>(names.size()));
  }
}

std::string attention_text(const std::vector<std::string>& bad) {
  std::string t = "\rUnkown format files:";
  for (const std::string& b : bad) t += "\r" + b;
  if (t.size() > 250) t.resize(250);
  return t;
}

std::string page_label(int i, int n) { return "( " + std::to_string(i) + " / " + std::to_string(n) + " )"; }

// With ymin 0 and ymax 1000 the range is -200 to 1050; the fifth below leaves room for the
// reflection ticks and the difference curve.
std::array<float, 4> full_range(const tqn_param_global::typebas& p) {
  // A twentieth of the range above the highest point, so that the frame's
  // top does not cut the highest peak.
  return {p.xmin, p.xmax, p.ymin - 0.2f * (p.ymax - p.ymin), p.ymax + 0.05f * (p.ymax - p.ymin)};
}

std::array<float, 4> zoom_range(float x1, float y1, float x2, float y2, const std::array<float, 4>& shown) {
  // The negated test also returns the shown range for a NaN width. Only x is tested, so a plain
  // click does not zoom.
  if (!(std::fabs(x2 - x1) > 0.02f)) return shown;
  return {std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2)};
}

bool copy_allowed(std::string_view mode) { return mode == "single" || mode == "multi" || mode == "none"; }

}  // namespace tarquilgl::tqn_win_qvprf
