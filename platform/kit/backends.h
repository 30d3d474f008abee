// The two backends of the kit, and the script answers both of them take.
#pragma once

#include <memory>

#include "platform/kit/kit.h"

namespace platform::kit {

std::unique_ptr<backend> make_script_backend();
std::unique_ptr<backend> make_qt_backend();

// The window that a script names: a handle number, "main", or "dialog" (the
// dialog open last; dialog_window).
inline constexpr int dialog_window = -2;

// Takes the answers of a dialog from the script: item answers, then the
// button that closes it. sync (optional) is called after every change of the
// items. Returns the closing code, or -1 when the queue ran empty before a
// closing answer (the user goes on).
int answer_dialog(dialog_request& req, const std::function<void()>& sync);
// The button answer of a message box of this style: 1 OK, 2 Cancel, 6 Yes,
// 7 No; -1 when the queue is empty, except after the script's quit: Yes (OK
// where the box has no Yes).
int answer_message_box(int style, const std::string& call);
// Carries out the screenshot lines at the head of the script.
void take_screenshots(backend& b);
// The next answer for a call: an empty script is an error naming the call.
std::string take_answer(const std::string& call, backend& b);
// The answers of the colour and font choosers: "colour r g b", "font face
// size [bold]" or "cancel" (-1, false); any other line is an error naming the call.
colour colour_answer(const std::string& line, const std::string& call);
bool font_answer(const std::string& line, const std::string& call, font_spec& f);
// The next message that the script holds, or none when it is empty; answers
// that are not events are an error naming the call. screenshot lines are
// carried out on the way (by the backend).
// Without wait, a head that is not an event stays queued for the call it is
// meant for, and none is returned.
message script_message(const std::string& call, backend& b, bool wait);

}  // namespace platform::kit
