// The root window's handler, the editor and clipboard windows, and the
// dispatch of the main loop's events by window.
#include "plotter_gl/tqn_win_root.h"

#include <utility>

#include "plotter_gl/tqn_commands.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_hklgen.h"
#include "plotter_gl/tqn_mouse.h"
#include "plotter_gl/tqn_param_global.h"
#include "plotter_gl/tqn_quick_view.h"
#include "platform/winteracter/winteracter.h"

namespace tarquilgl::tqn_win_root {

namespace pg = tqn_param_global;
namespace wi = winteracter;

inline constexpr int editor_cancel = 2, clip_text = 1264, clip_clear = 1266, clip_close = 1267;

namespace {

// The root window: commands through the command table, mouse events to the
// mouse routines of the display mode, expose to the repaint, the close
// request to the Exit question. Other events do nothing.
void ihand_winroot() {
  wi::windowselect(pg::main_window);
  switch (pg::event_kind) {
    case wi::MenuSelect: tqn_commands::run_command(pg::event_msg.value1); break;
    case wi::MouseButDown: case wi::MouseButUp: case wi::MouseMove: tqn_mousebehavior::mouse_dispatch(); break;
    case wi::Expose: tqn_graphics::plot_expose(); break;
    case wi::CloseRequest: tqn_commands::confirm_exit(); break;
    default: break;  // key presses and the rest
  }
}

}  // namespace

void ihand_wineditor() {
  if (editor_window_id == 0) return;
  wi::windowselect(editor_window_id);
  const bool cancel = pg::event_kind == wi::PushButtonMsg && pg::event_msg.value1 == editor_cancel;
  if (!cancel && pg::event_kind != wi::CloseRequest) return;
  wi::windowclosechild(editor_window_id);
  pg::unregister_window_handler(editor_window_key);
  editor_window_id = 0;
  wi::windowselect(pg::main_window);
}

namespace {

// The reflection clipboard (dialog 128): Clear empties its text, Close or the
// close request unloads it.
void ihand_winrefle() {
  const bool press = pg::event_kind == wi::PushButtonMsg;
  if (press && pg::event_msg.value1 == clip_clear) {
    wi::wdialogselect(pg::refl_dialog);
    wi::wdialogputstring(clip_text, " ");
  } else if ((press && (pg::event_msg.value1 == clip_close || pg::event_msg.value1 == wi::IDCANCEL)) ||
             pg::event_kind == wi::CloseRequest) {
    // The window's close box and Escape reach a dialog as its Cancel (2).
    wi::wdialogselect(pg::refl_dialog);
    wi::wdialogunload(pg::refl_dialog);
    pg::refl_window_open = false;
  }
}

}  // namespace

void register_root_handlers() {
  pg::register_window_handler(root_window_key, ihand_winroot);
  // The clipboard's handler stays registered: it acts only on the clipboard
  // dialog's own buttons and close request.
  pg::register_window_handler(pg::refl_dialog, ihand_winrefle);
}

namespace {

// Calls the handler registered under the key when the event belongs to the
// window; the handler is copied first, since it may unregister itself.
void hand_to(int key, int window) {
  if (current_window != window) return;
  auto it = pg::window_handlers.find(key);
  if (it == pg::window_handlers.end() || !it->second) return;
  pg::window_handler h = it->second;
  h();
}

}  // namespace

void dispatch_event() {
  current_window = pg::event_msg.win;
  hand_to(root_window_key, pg::main_window);
  if (pg::quickview_active) hand_to(tqn_win_qvprf::qv_window_key, pg::qvprf_window_id);
  if (editor_window_id != 0) hand_to(editor_window_key, editor_window_id);
  hand_to(pg::refl_dialog, pg::refl_dialog);
  hand_to(pg::hklgen_dialog, pg::hklgen_dialog);
}

}  // namespace tarquilgl::tqn_win_root
