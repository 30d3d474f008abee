// Browsing the scans of a single-crystal scan file: one file holding every
// scan (store mode, another_scan) or a series of one-scan files numbered by
// a three-digit extension (series mode). The slide show steps once a second
// while the kit keeps handling messages, so its stop button acts between
// two steps.
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_detail.h"
#include "plotter/tqr_file_scan.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_write_files.h"

namespace tarquil::tqr_file {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using namespace detail;

void close_slide_show() {
  if (slide_window != 0 && realwin::window_exists(slide_window)) realwin::destroy_window(slide_window);
  slide_window = 0;
}

namespace {

int proc_stop_hklrama();

}  // namespace

void open_slide_show() {
  slide_window = realwin::create_window({.title = "", .parent = tp::main_window});
  static std::vector<realwin::dialog_item> items;
  items.clear();
  realwin::set_dialog_item(items, 1, realwin::DLG_PUSH, "Stop HKLrama", {}, 0, 10, 6, 90, 14);
  items[0].callback = [](int, std::vector<realwin::dialog_item>&, int) { return proc_stop_hklrama(); };
  realwin::dialog_box(items, "HKLrama", slide_window, 0.40, 0.01, 110, 0, tp::dialog_box_font, true);
}

namespace {

// The number of a three-digit extension: false when the text after the last
// full stop is not a whole number.
bool extension_number(const std::string& ext, int& e) {
  const std::string t = trimmed(ext);
  if (t.empty() || t.find_first_not_of("+-0123456789") != std::string::npos) return false;
  return ff::read(t, "*", {e}).iostat == 0;
}

}  // namespace

void plot_another_hkl(int step, bool& done) {
  if (another_scan) {
    active_pattern += step;
    if (active_pattern < 1) active_pattern = 1;
    if (active_pattern > pattern_index) active_pattern = pattern_index;
    get_num_file_on_screen_features();
    tqr_plot::dessin();
    return;
  }
  const std::string name = trimmed(data_file_name);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return;
  int e = 0;
  // A name whose extension is no number, or a number without a three-digit
  // neighbour, leaves the scan shown.
  if (!extension_number(name.substr(dot + 1), e) || e < 0 || e > 999 || e + static_cast<long long>(step) < 0 ||
      e + static_cast<long long>(step) > 999) {
    done = true;
    return;
  }
  const std::string next = name.substr(0, dot + 1) + ff::write("(I3.3)", {e + step});
  if (!platform::os::file_exists(next)) {
    data_file_name = name;
    done = true;
    return;
  }
  done = false;
  data_file_name = next;
  numero_format = 57;
  // One scan a file: it takes slot 1, as the only pattern.
  pattern_index = nb_patterns = 0;
  lecture_fichier();
  if (!tp::io_ok) {
    // The file could not be read: the scan shown stays, and a show ends.
    data_file_name = name;
    done = true;
    return;
  }
  tqr_plot::dessin();
  if (tp::file_infos_window != 0 && realwin::window_exists(tp::file_infos_window)) tqr_plot::display_file_infos();
  extra_patterns = 0;
  tqr_fout::peaks_found = false;
  tqr_fout::background_points_pending = false;
}

void select_hkl_dialog_box(int& n) {
  std::vector<std::string> legends;
  for (int k = 1; k <= pattern_index && k <= tp::Max_Patterns; ++k) legends.push_back(trimmed(tp::data_file(k).comment));
  std::vector<realwin::dialog_item> items;
  realwin::set_dialog_item(items, 1, realwin::DLG_STATIC, "Select reflexion to plot:", {}, 0, 8, 6, 150, 10);
  realwin::set_dialog_item(items, 2, realwin::DLG_LIST, "", {}, 0, 8, 20, 150, 120);
  items[1].entries = legends;
  realwin::set_dialog_item(items, 3, realwin::DLG_OK, "OK", {}, 0, 20, 146, 50, 14);
  realwin::set_dialog_item(items, 4, realwin::DLG_CANCEL, "Cancel", {}, 0, 90, 146, 50, 14);
  const int code = realwin::dialog_box(items, "Select reflexion", tp::main_window, 0.3, 0.3, 170, 170,
                                       tp::dialog_box_font);
  dialog_ok = false;
  if (code != realwin::DLG_OK) return;
  std::string chosen = trimmed(items[1].text);
  if (chosen.empty() && items[1].state >= 1 && items[1].state <= static_cast<int>(legends.size()))
    chosen = legends[static_cast<std::size_t>(items[1].state - 1)];
  const std::string word = chosen.substr(0, chosen.find_first_of(" ,\t"));
  if (word.size() < 2) return;
  int v = 0;
  if (!extension_number(word.substr(1), v)) return;
  n = v;
  dialog_ok = true;
}

void select_hkl_reflexion() {
  int n = 0;
  select_hkl_dialog_box(n);
  if (!dialog_ok) return;
  bool unused = false;
  plot_another_hkl(n - active_pattern, unused);
}

void hklrama(std::string_view command) {
  // A show is running (this call comes from its waits): "stop" ends it at
  // its next turn, "rewind" and "forward" turn it round.
  static bool running = false;
  if (command.substr(0, 4) == "stop") {
    slide_step = 0;
    stop_request = running;
    return;
  }
  if (command.substr(0, 6) == "rewind") slide_step = -1;
  else if (command.substr(0, 7) == "forward") slide_step = +1;
  if (running) return;
  running = true;
  stop_request = false;
  slide_done = false;
  for (int turn = 1;; ++turn) {
    plot_another_hkl(slide_step, slide_done);
    if (turn == 1) {
      close_slide_show();
      open_slide_show();
    }
    // No wait after the last scan of a series.
    if (stop_request || slide_done) break;
    macros::wait(slide_seconds);
    if (stop_request) break;
  }
  close_slide_show();
  running = false;
}

namespace {

// The stop button of the slide show: closes it and raises stop_request.
int proc_stop_hklrama() {
  close_slide_show();
  stop_request = true;
  tp::stop_HKLrama = true;
  return 0;
}

}  // namespace

}  // namespace tarquil::tqr_file
