// The dialogs shown with the live plot (continue the refinement, show the
// next pattern), the modeless stop button, and the poll of the stop-request
// file in which another program (the older plotter) asks a running
// refinement to end.
#include <fstream>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/windowed/windowed.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "tools/stop_request/stop_request.h"

namespace engine::windowed {

namespace tp = tessival_params;
namespace io = tessival_inout;
namespace ff = crystlib::fortran_format;
using namespace realwin;

namespace {

// The untitled window that owns the stop button while a refinement runs (0:
// none open); destroying it closes the button.
int stop_owner = 0;

// A question with a text, an empty line and its buttons, owned by an
// untitled window at 0.80, 0.50 of the screen. Returns the button pressed.
int ask(std::string_view title, std::string_view text, std::initializer_list<int> buttons) {
  const int parent = create_window({.left = 0.80, .top = 0.50});
  std::vector<dialog_item> items;
  set_dialog_item(items, 1, DLG_STATIC, text, "", 0, 10, 8, 120, 10);
  set_dialog_item(items, 2, DLG_STATIC, " ", "", 0, 10, 20, 120, 10);
  int k = 3;
  double x = 20;
  for (int b : buttons) {
    set_dialog_item(items, k++, b, "", "", 0, x, 34, 40, 14);
    x += 50;
  }
  int code = 0;
  try {
    code = dialog_box(items, title, parent, 0.80, 0.50);
  } catch (...) {
    destroy_window(parent);
    throw;
  }
  destroy_window(parent);
  return code;
}

}  // namespace

void dialog_box_continue(int icyc) {
  if (icyc != tp::MCYCLE) {
    if (ask(ff::write("(a,i2)", {"Cycle: ", icyc}), "Continue refinement ?", {DLG_YES, DLG_NO}) == IDNO) {
      show_stop_box("Tessival stopped!");
      throw user_stop("Tessival stopped!");
    }
  } else {
    // The cycles are over: nothing is left to stop, and a press now would
    // throw away the results of the finished refinement.
    close_stop_dialog();
    ask("Tessival Refinement", "Refinement finished!", {DLG_OK});
  }
}

int dialog_box_next(int n) {
  return ask(ff::write("(a,i2)", {"Pattern: ", n}), "Next Pattern ?", {DLG_YES, DLG_NO}) == IDNO ? 1 : 0;
}

int stop_refinement() {
  message_box("Stop refinement procedure", "");
  throw user_stop("Stop refinement procedure");
}

void stop_dialog_box() {
  if (stop_owner != 0 && window_exists(stop_owner)) return;  // one stop button for the run
  stop_owner = create_window({.left = 0.40, .top = 0.01});
  std::vector<dialog_item> items;
  // The dialog is wide enough for its title beside the frame's buttons (as
  // wide as the button alone, the frame cut the title to "Tessival refinen"),
  // its button in the middle.
  set_dialog_item(items, 1, DLG_PUSH, "Stop refinement", "", 0, 35, 6, 80, 14);
  items[0].callback = [](int, std::vector<dialog_item>&, int) { return stop_refinement(); };
  dialog_box(items, "Tessival refinement", stop_owner, 0.40, 0.01, 150, 0, 0, true);
}

void close_stop_dialog() {
  if (stop_owner != 0) destroy_window(stop_owner);
  stop_owner = 0;
}

void reset_stop_dialog() { stop_owner = 0; }

std::string stop_request_file() { return stop_request::path(); }

void remove_stale_stop_request() {
  const std::string file = stop_request_file();
  if (!platform::os::file_exists(file)) return;
  platform::os::delete_file(file);
  io::mess_cons(" The stop-request file " + file + " left from an earlier run has been removed");
}

void tessival_stop(int& icyc) {
  const std::string file = stop_request_file();
  if (!platform::os::file_exists(file)) return;
  std::string line;
  {
    std::ifstream in(file);
    if (!in || !std::getline(in, line)) return;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line = crystlib::trim(line);
  if (line != stop_request::stop_text && line != stop_request::finish_text) return;
  // The request is taken once, so that a later run is not ended by it.
  platform::os::delete_file(file);
  if (line == stop_request::stop_text) {
    // The program stops here: no further cycle and no end-of-run output, the
    // control file stays as the run read it.
    show_stop_box("TESSIVAL INTERRUPTED");
    throw user_stop("TESSIVAL INTERRUPTED");
  }
  // A finish request: the refinement ends after this cycle with every output
  // of a normal end.
  io::mess_cons(" " + line + " (" + file + "): the refinement ends after this cycle");
  icyc = tp::MCYCLE + 1;
}

}  // namespace engine::windowed
