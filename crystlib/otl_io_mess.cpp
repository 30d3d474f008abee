// Module io_messages, console form. Every line is written under the format
// "(a)" (text items only, no widths): what is passed is written character for
// character.
#include "crystlib/otl_io_mess.h"

#include <string>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/units.h"

namespace crystlib::io_messages {

namespace ff = crystlib::fortran_format;

void error_message(std::string_view mess, std::optional<int> iunit) { forms.error_message(mess, iunit); }
void info_message(std::string_view mess, std::optional<int> iunit, std::optional<int> scroll_window) {
  forms.info_message(mess, iunit, scroll_window);
}
void write_scroll_text(std::string_view mess) { forms.write_scroll_text(mess); }

void error_message_console(std::string_view mess, std::optional<int> iunit) {
  const int lun = iunit.value_or(units::stdout_unit);
  ff::write_unit(lun, "(a)", {" ****"});
  ff::write_unit(lun, "(a,a)", {" **** ERROR: ", mess});
  ff::write_unit(lun, "(a)", {" ****"});
  ff::write_unit(lun, "(a)", {"  "});
}

void info_message_console(std::string_view mess, std::optional<int> iunit, std::optional<int> scroll_window) {
  const int lun = scroll_window ? units::stdout_unit : iunit.value_or(units::stdout_unit);
  ff::write_unit(lun, "(a,a)", {"  ", mess});
}

void print_mess(std::string_view warning) {
  const std::string text = rtrim(warning);
  if (text.empty())
    ff::write_unit(units::stdout_unit, "(a)", {"  "});
  else if (text[0] == '=' || (text.size() >= 2 && text[1] == '='))
    ff::write_unit(units::stdout_unit, "(a)", {text});
  else
    ff::write_unit(units::stdout_unit, "(a,a)", {" =>", text});
}

void wait(std::optional<std::string_view> message) {
  ff::write_unit(units::stdout_unit, "(a)", {" "});
  if (message) ff::write_unit_partial(units::stdout_unit, "(a)", {*message});
  units::flush_unit(units::stdout_unit);
  // The reply is read as one character (the rest of the line is skipped) and
  // not used; an input at its end simply ends the pause.
  std::string reply;
  ff::read_unit(units::stdin_unit, "(a)", {ff::in_item::text(reply, 1)});
}

void write_scroll_text_console(std::string_view mess) { ff::write_unit(units::stdout_unit, "(a)", {rtrim(mess)}); }

}  // namespace crystlib::io_messages
