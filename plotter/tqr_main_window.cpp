// The main-window routines that Reset calls, in their least form: they act on
// the main window when it is open and leave everything else to the menus and
// tool bars of the main window's own module.
#include "plotter/tqr_main_window.h"

#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"

namespace tarquil::main_window {

namespace tp = tarquil::tarquil_params;

namespace {
bool main_open() { return tp::main_window != 0 && realwin::window_exists(tp::main_window); }
}  // namespace

void effacer_ecran() {
  tp::powder_toolbar_enabled = true;
  tp::hkl_buttons = true;
  tp::PRF_buttons = true;
  if (!main_open()) return;
  const int s = realwin::start_autopaint(tp::main_window);
  realwin::end_autopaint(s);
}

void general_status_bar() {
  if (!main_open()) return;
  realwin::status_bar bar;
  for (int i = 1; i <= 6; ++i) realwin::set_status_item(bar, i, status_text[i - 1]);
  realwin::set_status_bar(bar, tp::main_window);
}

void redefinition_menus() {}

void set_powder_toolbar() {}

void introduction_proc(int window) {
  const int s = realwin::start_autopaint(window);
  const int title = realwin::select_font("Times New Roman", 24, true);
  const int text = realwin::select_font("Times New Roman", 12);
  realwin::write_text(s, "TARQUIL", 0.5, 0.35, realwin::rgb(0, 0, 128), title, 0, true);
  realwin::write_text(s, "a graphic tool for powder diffraction", 0.5, 0.5, realwin::rgb(0, 0, 0), text, 0, true);
  realwin::end_autopaint(s);
}

}  // namespace tarquil::main_window

#include <fstream>

namespace tarquil::main_window {

void write_log_file(std::string_view text) {
  {
    std::ofstream out(tp::log_file_name, std::ios::app);
    out << text << '\n';
  }
  if (log_window == 0 || !realwin::window_exists(log_window)) {
    const int font = realwin::select_font("Courier New", 9);
    log_window = realwin::create_window({.title = "Log file:", .left = 0.55, .top = 0.1, .width = 0.4,
                                         .height = 0.5, .style = realwin::WS_SCROLL_TEXT, .font = font,
                                         .parent = tp::main_window});
  }
  realwin::write_scroll_line(log_window, text);
  realwin::set_foreground(log_window);
}

}  // namespace tarquil::main_window
