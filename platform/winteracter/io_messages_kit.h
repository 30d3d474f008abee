// Module io_messages, the form for programs on the second windowing kit (the
// newer plotter, the control-file editor): error_message, info_message and
// write_scroll_text of crystlib/otl_io_mess.h show kit message boxes and a
// scrolling "Info Window" once use_kit_messages() has installed them, and
// the routines only windowed programs have: warning_message,
// question_message and close_scroll_window. With a unit, every message is
// also written to that file, each line as one blank followed by its text.
#pragma once

#include <optional>
#include <string_view>

#include "crystlib/otl_io_mess.h"

namespace crystlib::io_messages {

// The scrolling text window: its kit handle (-1 before it opens) and whether it exists.
inline int scroll_window_id = -1;
inline bool scroll_window_open = false;
// The button that closed the last question box: 1 Yes, 2 No.
inline int last_question_button = 0;

// Installs the kit forms in the table of forms (error, information, scroll text).
void use_kit_messages();

// Box "Warning Message" with OK; with a unit: "****", "**** WARNING: " and the text, "****".
void warning_message(std::string_view text, std::optional<int> iunit = std::nullopt);
// Box "Question" with Yes (preselected) and No; the answer is left in
// last_question_button.
void question_message(std::string_view text);
// Closes the "Info Window" if it exists.
void close_scroll_window();

}  // namespace crystlib::io_messages
