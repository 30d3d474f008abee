// The windowed forms of the engine's message routines and of the library's
// message module: lines go into the main window while the console unit is 6
// (else into the file on that unit), fatal conditions and warnings into a
// modal box "Stop/Warning Box".
#include <cstdint>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_io_mess.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/windowed/windowed.h"
#include "engine/windowed/zv_tqgraph_params.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"

namespace engine::windowed {

namespace io = tessival_inout;
namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace gp = zv_tqgraph_params;

namespace {

constexpr const char* stop_caption = "Stop/Warning Box";

// Both console forms end here, so the unit is tested again for each line and a change of LOGFIL
// takes effect with the next one. Only the window branch needs a repaint.
void put_line(const std::string& line) {
  if (io::LOGFIL == un::stdout_unit) {
    realwin::write_scroll_line(gp::main_window, line);
    repaint_now_and_then();
  } else {
    un::write_record(io::LOGFIL, line);
  }
}

// Handle of the text window, 0 until the first line is written to it. It is not cleared when the
// window closes, so it has to be checked before use.
int scroll_text_window = 0;

}  // namespace

// Repaints at most once per half second, however often it is called. The time of the last repaint
// is shared by the message lines and the live plot, so a repaint for one delays the next for the
// other.
void repaint_now_and_then() {
  static std::int64_t last = -1000;
  const std::int64_t now = platform::os::timer_hundredths();
  // In hundredths of a second: after a repaint at 1000, a call at 1049 returns and one at 1050
  // repaints.
  if (now - last < 50) return;
  last = now;
  realwin::repaint_windows();
}

bool read_cons_windowed(std::string& text) {
  realwin::read_scroll_line(gp::main_window, text);
  return true;
}

void mess_cons_windowed(std::string_view text) { put_line(io::mess_cons_line(text)); }

// The kind selects which numbers follow the text: 1 the integer, 2 the real, 3 both joined by "and
// ", any other value none.
void message_cons_windowed(std::string_view text, int ival, float rval, int kind) {
  const std::string t = io::message_cons_prefix(text) + crystlib::rtrim(text);
  std::string line;
  switch (kind) {
    case 1: line = ff::write("(a,i8)", {t, ival}); break;
    case 2: line = ff::write("(a,g12.4)", {t, rval}); break;
    case 3: line = ff::write("(a,i8,a,g12.4)", {t, ival, "and ", rval}); break;
    default: line = t; break;
  }
  put_line(crystlib::rtrim(line));
}

void show_stop_box(std::string_view text) { realwin::message_box(crystlib::rtrim(text), stop_caption); }

// The box comes first, so the text is seen before the exception unwinds the run. With flag 0 the
// call returns and the caller goes on; otherwise the program stops with status 1.
void stop_cond_windowed(std::string_view text, int flag) {
  show_stop_box(text);
  if (flag != 0) throw crystlib::program_stop(std::string(text), 1);
}

void error_message_windowed(std::string_view mess, std::optional<int> iunit) {
  realwin::message_box("Error: " + crystlib::rtrim(mess), stop_caption);
  if (!iunit) return;
  for (const std::string& l : {std::string("***"), "*** ERROR: " + std::string(mess), std::string("***"),
                               std::string(" ")})
    ff::write_unit(*iunit, "(1x,a)", {l});
}

// A given scroll window replaces the modal box; the copy to iunit is written in both cases.
void info_message_windowed(std::string_view mess, std::optional<int> iunit, std::optional<int> scroll_window) {
  if (scroll_window)
    realwin::write_scroll_line(*scroll_window, mess);
  else
    realwin::message_box(crystlib::rtrim(mess), "Info Message");
  if (!iunit) return;
  for (const std::string& l : {std::string(" "), " " + std::string(mess), std::string(" ")})
    ff::write_unit(*iunit, "(1x,a)", {l});
}

void write_scroll_text_windowed(std::string_view mess) {
  // Opened at the first line, and again if the window has gone since.
  if (scroll_text_window == 0 || !realwin::window_exists(scroll_text_window)) {
    const int font = realwin::select_font("courier", 8);
    scroll_text_window = realwin::create_window({.title = "Scroll Text Window", .left = 0.15, .top = 0.07,
                                                 .width = 0.70, .height = 0.42,
                                                 .style = realwin::WS_SCROLL_TEXT, .font = font});
  }
  realwin::write_scroll_line(scroll_text_window, mess);
}

namespace {

// Forgets the text window of write_scroll_text (a new kit in the tests).
void reset_scroll_text_window() { scroll_text_window = 0; }

}  // namespace

void install() {
  io::messages = {read_cons_windowed, mess_cons_windowed, message_cons_windowed, stop_cond_windowed};
  crystlib::io_messages::forms = {error_message_windowed, info_message_windowed, write_scroll_text_windowed};
  fcal1::links::plot_patterns = plot_patterns;
  fcal1::links::tessival_stop = tessival_stop;
}

// Undoes install. The two window handles are only forgotten here, not destroyed, so the next use
// opens new windows.
void restore_console() {
  io::messages = {};
  crystlib::io_messages::forms = {};
  fcal1::links::plot_patterns = fcal1::links::plot_patterns_console;
  fcal1::links::tessival_stop = fcal1::links::tessival_stop_console;
  reset_scroll_text_window();
  reset_stop_dialog();
}

}  // namespace engine::windowed
