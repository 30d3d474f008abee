// The calculations' log line and their result windows (their dialogs are
// with the plotter's other dialogs, plotter/tqr_dialogs_*.cpp).
#include <string>

#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_main_window.h"

namespace tarquil::calc {

namespace tp = tarquil::tarquil_params;

void log_line(std::string_view text) {
  if (tp::log_file) main_window::write_log_file(text);
}

namespace {

int drag_proc(int event, int x, int y, int window);

}  // namespace

int result_window(std::string_view title, double left, double top, double width, double height, bool scrolling,
                  int font) {
  realwin::window_spec spec;
  spec.title = std::string(title);
  spec.icon = realwin::load_icon("tarquil_icon");
  spec.left = left;
  spec.top = top;
  spec.width = width;
  spec.height = height;
  if (scrolling) spec.style = realwin::WS_SCROLL_TEXT;
  spec.font = font;
  const int w = realwin::create_window(spec);
  if (scrolling) realwin::capture_mouse_events(w, drag_proc, realwin::EVENT_TEXT_MARK);
  return w;
}

namespace {

// The mouse of the plotter's text windows: once the user has marked text by
// dragging over it (the button released), the marked text goes to the
// clipboard and the mark is removed. Returns 0.
int drag_proc(int event, int, int, int window) {
  // The release that ends a drag; a click marks nothing and copies nothing.
  if (event != 8192) return 0;
  realwin::copy_to_clipboard(window);
  realwin::cancel_drag_mark(window);
  return 0;
}

}  // namespace

}  // namespace tarquil::calc
