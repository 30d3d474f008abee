// The instrument codes (Ins) of the observed-pattern formats: one row a code,
// with the reader of its data file and the line the listing and summary give
// it. The reader's dispatch, the control-file check, the listing's format line
// and the editor's format buttons all take their codes from this table, so a
// new format is one row here (and its reader).
#pragma once

#include <span>
#include <string>

namespace engine::instrument_codes {

struct instrument_code {
  int code;                   // Ins of the control file
  void (*read)(int pattern);  // reads the pattern's data file, already open
  const char* format_text;    // listing line before the pattern number; nullptr:
                              // the summary says "Invalid instr parameter"
};

// Every code the engine reads, in the order the listing of allowed codes gives them.
std::span<const instrument_code> all();

// The row of a code, nullptr for a code the engine does not read.
const instrument_code* find(int code);

// The allowed codes as a refusal names them: "0 to 14, -4, -11 and -14".
std::string allowed_text();

}  // namespace engine::instrument_codes
