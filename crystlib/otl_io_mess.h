// Module io_messages, console form: errors and information lines shown to the
// user on a unit of the unit table (the standard output unless a unit is
// given), and a pause that waits for the user's reply. The windowed forms
// offer the same calls with the same arguments, installed in the table of
// forms at the end.
#pragma once

#include <optional>
#include <string_view>

namespace crystlib::io_messages {

// Four lines on iunit (else the standard output): " ****", " **** ERROR: "
// followed by the whole message, " ****" and a line of two blanks.
void error_message(std::string_view mess, std::optional<int> iunit = std::nullopt);

// One line, two blanks followed by the whole message, on iunit (else the
// standard output). When a window is given (its value is used only by the
// windowed forms), the line goes to the standard output whatever iunit says.
void info_message(std::string_view mess, std::optional<int> iunit = std::nullopt,
                  std::optional<int> scroll_window = std::nullopt);

// One line on the standard output: two blanks for a blank text; the text
// without trailing blanks when its first or second character is '='; else
// " =>" directly followed by the text without trailing blanks.
void print_mess(std::string_view warning);

// Writes a line of one blank and the prompt, if any (kept whole, cursor left
// behind it), then reads one line of the standard input and discards it.
void wait(std::optional<std::string_view> message = std::nullopt);

// The text without trailing blanks as one line on the standard output.
void write_scroll_text(std::string_view mess);

// The forms of error_message, info_message and write_scroll_text that the
// calls above go through: the console forms unless a windowed program
// installs its own at start.
void error_message_console(std::string_view mess, std::optional<int> iunit);
void info_message_console(std::string_view mess, std::optional<int> iunit, std::optional<int> scroll_window);
void write_scroll_text_console(std::string_view mess);
struct message_forms {
  void (*error_message)(std::string_view mess, std::optional<int> iunit) = error_message_console;
  void (*info_message)(std::string_view mess, std::optional<int> iunit,
                       std::optional<int> scroll_window) = info_message_console;
  void (*write_scroll_text)(std::string_view mess) = write_scroll_text_console;
};
inline message_forms forms;

}  // namespace crystlib::io_messages
