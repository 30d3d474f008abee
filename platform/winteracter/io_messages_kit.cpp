// The kit form of the library's message module.
#include "platform/winteracter/io_messages_kit.h"

#include <cmath>
#include <string>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "platform/winteracter/winteracter.h"

namespace crystlib::io_messages {

namespace ff = crystlib::fortran_format;
namespace wi = winteracter;
namespace kit = platform::kit;

namespace {
void put(std::optional<int> iunit, std::string_view line) {
  if (iunit) ff::write_unit(*iunit, "(a,a)", {" ", line});
}
constexpr int box_ok = 0, box_yes_no = 4;
}  // namespace

namespace {

void error_message_kit(std::string_view text, std::optional<int> iunit);
void info_message_kit(std::string_view text, std::optional<int> iunit, std::optional<int> quiet);
void write_scroll_text_kit(std::string_view text);

}  // namespace

void use_kit_messages() {
  forms.error_message = error_message_kit;
  forms.info_message = info_message_kit;
  forms.write_scroll_text = write_scroll_text_kit;
}

namespace {

// Box "Error Message" with OK; with a unit: "****", "**** ERROR: " and the
// text, "****", a blank line.
void error_message_kit(std::string_view text, std::optional<int> iunit) {
  wi::wmessagebox(box_ok, std::string(text), "Error Message");
  if (!iunit) return;
  put(iunit, "****");
  put(iunit, "**** ERROR: " + std::string(text));
  put(iunit, "****");
  put(iunit, "");
}

// Box "Information Message" with OK unless quiet is present (whatever its
// value); with a unit: a blank line, the text, a blank line.
void info_message_kit(std::string_view text, std::optional<int> iunit, std::optional<int> quiet) {
  if (!quiet) wi::wmessagebox(box_ok, std::string(text), "Information Message");
  if (!iunit) return;
  put(iunit, "");
  put(iunit, text);
  put(iunit, "");
}

}  // namespace

void warning_message(std::string_view text, std::optional<int> iunit) {
  wi::wmessagebox(box_ok, std::string(text), "Warning Message");
  if (!iunit) return;
  put(iunit, "****");
  put(iunit, "**** WARNING: " + std::string(text));
  put(iunit, "****");
}

void question_message(std::string_view text) {
  last_question_button = wi::wmessagebox(box_yes_no, std::string(text), "Question") == 1 ? 1 : 2;
}

namespace {

// Appends one line to the "Info Window", opening it (half the screen high)
// when it does not exist; the root window is current again afterwards.
void write_scroll_text_kit(std::string_view text) {
  if (scroll_window_open && !kit::find(scroll_window_id)) scroll_window_open = false;
  if (!scroll_window_open) {
    int sw = 0, sh = 0;
    kit::be().screen_size(sw, sh);
    const long h = std::lround(sh * 0.5);
    scroll_window_id = wi::windowopenchild("Info Window", 0.1, 0.1, 0.5, sh > 0 ? static_cast<double>(h) / sh : 0.5);
    kit::window& w = kit::get(scroll_window_id, "write_scroll_text");
    w.lines.clear();
    w.text_window = true;
    kit::be().window_changed(w, kit::backend::change::show_text);
    scroll_window_open = true;
  }
  kit::window& w = kit::get(scroll_window_id, "write_scroll_text");
  wi::windowselect(scroll_window_id);
  w.lines.push_back(crystlib::rtrim(text));
  kit::log("scroll " + std::to_string(w.handle) + " " + kit::quote_text(w.lines.back()));
  kit::be().window_changed(w, kit::backend::change::lines);
  wi::windowselect(0);
}

}  // namespace

void close_scroll_window() {
  if (scroll_window_open && kit::find(scroll_window_id)) wi::windowclosechild(scroll_window_id);
  scroll_window_open = false;
}

}  // namespace crystlib::io_messages
