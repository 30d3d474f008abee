// The boxes of the main window while the engine runs: the waiting box and
// the stop box, which write and poll the stop-request file.
#include "crystlib/otl_file_checks.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_services.h"
#include "tools/stop_request/stop_request.h"
#include "tools/text_helpers/text_helpers.h"

namespace tarquil::services {

namespace tp = tarquil::tarquil_params;

namespace {

void close_box(int& owner) {
  if (owner != 0 && realwin::window_exists(owner)) realwin::destroy_window(owner);
  owner = 0;
}

// A modeless box of one push button in an owner window of its own.
int open_box(std::string_view title, std::string_view button, int (*pressed)()) {
  const int owner = realwin::create_window({.title = std::string(title), .parent = tp::main_window});
  std::vector<realwin::dialog_item> items;
  realwin::set_dialog_item(items, 1, realwin::DLG_PUSH, button, {}, 0, 10, 6, 130, 14);
  items[0].callback = [pressed](int, std::vector<realwin::dialog_item>&, int) { return pressed(); };
  realwin::dialog_box(items, title, owner, 0.40, 0.01, 150, 0, tp::dialog_box_font, true);
  return owner;
}

// Reads the run state until it is not 0 or the engine's process has ended.
void wait_for_the_run() {
  while (lecture_tessival_tmp() == 0 && engine_running()) text_helpers::wait(run_poll_seconds);
}

int continue_pressed() { return 0; }

}  // namespace

int lecture_tessival_tmp() { return stop_request::run_state(stop_request::path()); }

void waiting_box() {
  close_box(waiting_owner);
  waiting_owner = open_box("Tarquil", "Press button to continue", continue_pressed);
  wait_for_the_run();
  close_box(waiting_owner);
  close_box(stop_owner);
}

namespace {

int stop_refinement();

}  // namespace

void stop_refinement_dialog_box() {
  close_box(stop_owner);
  const std::string file = stop_request::path();
  if (stop_request::write(file, stop_request::waiting_text) != 0)
    tp::trash_box = realwin::message_box(
        " ! The stop-request file " + file + " cannot be written !" + crystlib::file_checks::output_advice(file),
        "Tarquil", realwin::MB_ICONEXCLAMATION);
  stop_owner = open_box("Stop Tessival refinement ?", "Stop", stop_refinement);
  wait_for_the_run();
  close_box(stop_owner);
}

namespace {

// Writes "TESSIVAL STOP REQUIRED" to tessival.tmp and closes both boxes; 0.
int stop_refinement() {
  stop_request::write(stop_request::path(), stop_request::stop_text);
  close_box(stop_owner);
  close_box(waiting_owner);
  return 0;
}

}  // namespace

}  // namespace tarquil::services
