// The small pieces every tool dialog of the newer plotter runs its own
// message loop with: one message at a time, the button and field-change
// tests, the error box, and the test for profiles read from profile files.
#pragma once

#include <string>

#include "crystlib/ftext.h"
#include "crystlib/otl_io_mess.h"
#include "plotter_gl/tqn_param_global.h"
#include "platform/winteracter/winteracter.h"

namespace tarquilgl::dialog_loop {

// One message of a tool's own loop.
struct event {
  int kind = 0;
  winteracter::win_message msg;
};
inline event next_message() {
  event m;
  winteracter::wmessage(m.kind, m.msg);
  return m;
}
inline bool is_button(const event& m, int id) { return m.kind == winteracter::PushButtonMsg && m.msg.value1 == id; }
// A field-changed message that concerns the field.
inline bool changed(const event& m, int id) {
  return m.kind == winteracter::FieldChanged && (m.msg.value1 == id || m.msg.value2 == id);
}

inline void show_error(const std::string& m) { crystlib::io_messages::error_message(crystlib::rtrim(m)); }

// A profile read from a profile file (with or without its phases).
inline bool is_prf_kind(const tqn_param_global::typeadd& a) {
  const std::string k = crystlib::trim(a.source_kind);
  return k == "PRF" || k == "MONO";
}

}  // namespace tarquilgl::dialog_loop
