// Following one reflection through the gathered reflection lists of a
// sequential run (see tqr_sequential.h).
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs_detail.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_sequential.h"

namespace tarquil::sequential {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
namespace dd = tarquil::dialogs::detail;
using crystlib::trim;
using namespace realwin;

namespace {

// The list file's lines, each cut to 256 characters (closed at once).
bool list_lines(std::vector<std::string>& lines) {
  if (!launch::read_lines(trim(cyclic_hkl_list_file), lines)) return false;
  for (std::string& l : lines) l = l.substr(0, std::min<std::size_t>(l.size(), 256));
  return true;
}
// The count after a line's first ":" (false when there is none or it does not read).
bool count_after_colon(const std::string& l, int& n) {
  const std::size_t c = l.find(':');
  return c != std::string::npos && static_cast<bool>(ff::read(l.substr(c + 1), "*", {n}));
}
struct reflection {
  int h = 0, k = 0, l = 0, m = 0;
  float intensity = 0, sigma = 0, position = 0;
};
// A whole word as an integer or as a finite real.
bool whole_int(const std::string& w, int& v) {
  errno = 0;
  char* end = nullptr;
  const long x = std::strtol(w.c_str(), &end, 10);
  if (w.empty() || *end != '\0' || errno != 0 || x < INT_MIN || x > INT_MAX) return false;
  v = static_cast<int>(x);
  return true;
}
bool whole_real(const std::string& w, float& v) {
  char* end = nullptr;
  v = std::strtof(w.c_str(), &end);
  return !w.empty() && *end == '\0' && std::isfinite(v);
}
// A reflection row of a run's list as the engine writes it: h, k, l (and
// the vector number m when the list has vectors), the multiplicity, the
// intensity and its sigma, the position and the d-spacing, each apart from
// the next (an index of -100 and below, or 1000 and above, after the first
// is written after a blank of its own, which moves the rest of the row one
// column on). A row whose numbers run together (lists written before that
// blank) is read in the engine's constant columns: (3I4,I5,2F15,1X,F12) or
// with m (4I4,...).
bool reflection_of(const std::string& line, bool vectors, reflection& r) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string t; in >> t;) w.push_back(t);
  const std::size_t ni = vectors ? 4 : 3;
  int mult = 0;
  reflection x;
  if (w.size() >= ni + 4 && whole_int(w[0], x.h) && whole_int(w[1], x.k) && whole_int(w[2], x.l) &&
      (!vectors || whole_int(w[3], x.m)) && whole_int(w[ni], mult) && whole_real(w[ni + 1], x.intensity) &&
      whole_real(w[ni + 2], x.sigma) && whole_real(w[ni + 3], x.position)) {
    r = x;
    return true;
  }
  int skip = 0;
  const bool ok =
      vectors ? static_cast<bool>(ff::read(line, "(4I4,I5,2F15.0,F13.0)",
                                           {x.h, x.k, x.l, x.m, skip, x.intensity, x.sigma, x.position}))
              : static_cast<bool>(
                    ff::read(line, "(3I4,I5,2F15.0,F13.0)", {x.h, x.k, x.l, skip, x.intensity, x.sigma, x.position}));
  if (ok) r = x;
  return ok;
}
// Skips the propagation vectors after the count line at `at`; false when
// their count does not read.
bool past_vectors(const std::vector<std::string>& lines, std::size_t& at, int& nvk) {
  nvk = 0;
  if (at < lines.size() && lines[at].find("Number of propagation vectors:") != std::string::npos) {
    if (!count_after_colon(lines[at], nvk) || nvk < 0) return false;
    at += static_cast<std::size_t>(nvk) + 1;
  }
  return true;
}


// The label of a reflection: "(" then h, k, l (and m when vectors are
// present and m is not 0) in 4 columns each, then ")". An index after the
// first that fills its 4 columns (-100 and below, 1000 and above) gets a
// blank before it, so that it does not run into the one before.
std::string reflection_label(int h, int k, int l, int m, bool vectors) {
  auto field = [](int v) { return v > -100 && v < 1000 ? ff::write("(I4)", {v}) : " " + std::to_string(v); };
  std::string s = "(" + ff::write("(I4)", {h}) + field(k) + field(l);
  if (vectors && m != 0) s += field(m);
  return s + ")";
}

}  // namespace

bool lecture_zvcyc_hkl_list() {
  std::vector<std::string> lines;
  if (!list_lines(lines) || lines.size() < 9) return false;
  int n = 0;
  if (!ff::read(lines[7], "*", {n}) || n < 0) return false;
  if (n > tp::MaxRefl || n > tp::hkl.size()) {
    tp::trash_box = message_box("! More reflections than the " + std::to_string(tp::MaxRefl) +
                                    " the plotter holds: the list file is not read !",
                                "Tarquil:", MB_ICONEXCLAMATION);
    return false;
  }
  std::size_t at = 8;
  int nvk = 0;
  if (!past_vectors(lines, at, nvk)) return false;
  std::vector<std::string> labels;
  for (int i = 0; i < n; ++i, ++at) {
    reflection r;
    if (at >= lines.size() || !reflection_of(lines[at], nvk > 0, r)) return false;
    labels.push_back(reflection_label(r.h, r.k, r.l, r.m, nvk > 0));
  }
  // The dialog and the curve read the new labels; a list whose curve does
  // not build is refused and the labels shown stay.
  std::vector<std::string> kept_labels;
  for (int i = 1; i <= n; ++i) kept_labels.push_back(tp::hkl(i));
  const tp::sequential_reflections kept = tp::ZVCYC;
  for (int i = 1; i <= n; ++i) tp::hkl(i) = labels[static_cast<std::size_t>(i - 1)];
  tp::ZVCYC.nb_reflections = n;
  if (!hkl_list_dialog_box()) {
    for (int i = 1; i <= n; ++i) tp::hkl(i) = kept_labels[static_cast<std::size_t>(i - 1)];
    tp::ZVCYC = kept;
    return false;
  }
  tarquil::tqr_plot::dessin();
  tarquil::main_window::modification_menus();
  if (!tp::hkl_buttons) tarquil::main_window::modif_toolbar_hkl();
  return true;
}

bool hkl_list_dialog_box() {
  dialogs::items_t items;
  set_dialog_item(items, 1, DLG_LIST, "", {}, std::max(1, tp::ZVCYC.selected_reflection), 8, 6, 150, 120);
  for (int i = 1; i <= tp::ZVCYC.nb_reflections; ++i) items[0].entries.push_back(tp::hkl(i));
  items[0].font = select_font("Courier New", 10);  // the labels' columns line up
  set_dialog_item(items, 2, DLG_GROUP, "", {}, 0, 8, 130, 150, 26);
  set_dialog_item(items, 3, DLG_RADIO, "Intensity", {}, 1, 16, 134, 60, 10);
  set_dialog_item(items, 4, DLG_RADIO, "Position", {}, 0, 80, 134, 60, 10);
  set_dialog_item(items, 5, DLG_OK, "OK", {}, 0, 20, 162, 50, 14);
  set_dialog_item(items, 6, DLG_CANCEL, "Cancel", {}, 0, 90, 162, 50, 14);
  tp::click_on_ok = 0;
  if (dd::show(items, "Select reflexion to plot:", 170, 186) == IDOK) {
    const int s = items[0].state;
    if (s >= 1 && s <= tp::ZVCYC.nb_reflections) tp::ZVCYC.selected_reflection = s;
    tp::ZVCYC.mode = dd::ticked(items, 4) ? "position" : "intensity";
    tp::click_on_ok = 1;
  }
  if (tp::ZVCYC.selected_reflection < 1) tp::ZVCYC.selected_reflection = 1;
  if (tp::ZVCYC.mode.empty()) tp::ZVCYC.mode = "intensity";
  return read_zvcyc_hkl_file();
}

bool read_zvcyc_hkl_file() {
  std::vector<std::string> lines;
  if (!list_lines(lines) || lines.size() < 2) return false;
  int runs = 0;
  if (!count_after_colon(lines[1], runs) || runs < 0) return false;
  if (runs > tp::MaxPoints || runs > tp::X.size(1)) {
    tp::trash_box = message_box("! More runs than the " + std::to_string(tp::MaxPoints) +
                                    " points a pattern holds: the curve is not built !",
                                "Tarquil:", MB_ICONEXCLAMATION);
    return false;
  }
  const int sel = std::max(1, tp::ZVCYC.selected_reflection);
  const bool position = trim(tp::ZVCYC.mode) == "position";
  std::vector<float> x, y, s;
  int nb_ref = 0;
  reflection last;
  std::size_t at = 2;
  for (int r = 0; r < runs; ++r) {
    while (at < lines.size() && lines[at].find("Pattern#") == std::string::npos) ++at;
    if (++at >= lines.size()) return false;
    int unused = 0;
    float xr = 0;
    if (!ff::read(lines[at], "*", {nb_ref, unused, xr})) return false;
    ++at;
    int nvk = 0;
    if (!past_vectors(lines, at, nvk)) return false;
    if (sel > nb_ref) return false;
    at += static_cast<std::size_t>(sel - 1);
    if (at >= lines.size() || !reflection_of(lines[at], nvk > 0, last)) return false;
    x.push_back(xr);
    y.push_back(position ? last.position : last.intensity);
    s.push_back(position ? 0.0f : last.sigma);
  }
  // The whole curve read: it replaces pattern 1.
  tarquil::tqr_file::force_sigma_arrays();
  tp::ZVCYC.nb_reflections = nb_ref;
  tp::Npat = 1;
  tp::npts = runs;
  const bool same_x = x.empty() || *std::max_element(x.begin(), x.end()) - *std::min_element(x.begin(), x.end()) < 1e-4f;
  for (int r = 1; r <= runs; ++r) {
    const std::size_t q = static_cast<std::size_t>(r - 1);
    tp::X(r, 1) = same_x ? static_cast<float>(r) : x[q];
    tp::Y(r, 1) = y[q];
    tp::sigY(r, 1) = s[q];
  }
  tp::nombre_de_points(1) = runs;
  const std::string label = sel <= tp::hkl.size() ? trim(tp::hkl(sel)) : std::string();
  tp::data_file(1).comment = label;
  tp::legend_main.text = label;
  // The title of a satellite: its h, k, l, then its vector number (the
  // label's last field of 4 columns, before its ")").
  if (last.m != 0 && label.size() > 13) {
    const std::size_t cut = std::max<std::size_t>(13, label.size() - 5);
    tp::legend_main.text = label.substr(0, cut) + "  \\ k#" + trim(label.substr(cut));
  }
  tp::legend_Y.text = position ? "Bragg position" : "Intensity (arb. units)";
  tp::SEQ_file_order = same_x;
  if (same_x) tp::legend_X.text = "file order";
  const bool bars = !s.empty() && *std::max_element(s.begin(), s.end()) - *std::min_element(s.begin(), s.end()) >= 1e-4f;
  tp::trace_sigma = bars;
  tp::sigma(1) = bars;
  following_curve = true;
  // Pattern 1 is no profile now: no reflexion list of one is drawn.
  tp::plot_nb_reflexions = tp::plot_reflexion_slot = 0;
  tp::X_space = 0;
  tp::num_file_on_screen = 1;
  return true;
}

void plot_following_hkl(int step) {
  int& s = tp::ZVCYC.selected_reflection;
  s += step;
  if (s <= 0) {
    s = 1;
    return;
  }
  if (s > tp::ZVCYC.nb_reflections) {
    s = tp::ZVCYC.nb_reflections;
    return;
  }
  read_zvcyc_hkl_file();
  tarquil::tqr_plot::dessin();
}

void select_zvcyc_hkl_file() {
  std::string name;
  if (!get_open_file_name(name, "Select cyclic hkl file", trim(tp::data_directory),
                          {{"Cyclic Tessival HKL files", "*_zvcyc.hkl"}}))
    return;
  // A refused list leaves the one shown, which the reflexion steps read.
  const std::string shown = cyclic_hkl_list_file;
  cyclic_hkl_list_file = name;
  if (!lecture_zvcyc_hkl_list()) cyclic_hkl_list_file = shown;
}

}  // namespace tarquil::sequential
