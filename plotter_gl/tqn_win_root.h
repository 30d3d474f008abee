// Module tqn_win_root: the handlers of the root window, of the text-editor
// child window and of the reflection clipboard window, and the dispatch of
// one event of the main loop to the handler of its window.
#pragma once

namespace tarquilgl::tqn_win_root {

// Keys of the window-handler table (tqn_param_global::window_handlers).
inline constexpr int root_window_key = 0, editor_window_key = 41;
// The kit's id of the editor child window (0 while it is closed) and the
// window of the last event.
inline int editor_window_id = 0;
inline int current_window = 0;

// The editor child window: its Cancel button or close request closes it.
void ihand_wineditor();

// Registers the three handlers in the window-handler table.
void register_root_handlers();
// Hands the current event (event_kind, event_msg) to the handler of its
// window, each test on its own in this order: the root window, the
// quick view, the editor, the clipboard (128), the hkl generation (156).
// Events of any other window, or of a window whose handler is not
// registered, are dropped.
void dispatch_event();

}  // namespace tarquilgl::tqn_win_root
