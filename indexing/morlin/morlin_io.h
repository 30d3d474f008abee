// Where the trial-and-error indexer writes: the listing (unit out_unit), the
// condensed file (unit condensed_unit) and the two message windows, each a
// line sink that the windowed front end connects (window 1 the main window,
// window 2 "Condensed output:"). Also the read-error report that ends a run.
#pragma once

#include <string>
#include <string_view>

#include "crystlib/fortran_format.h"
#include "indexing/common/line_sink.h"

namespace indexing::morlin {

// Window 1 and window 2; the window used last takes any other number.
inline line_sink window_lines[3];
inline int last_window = 1;

// One line into message window 1 or 2: the text up to its last non-blank
// character, or a line of two blanks for a blank text.
void mess(int window, std::string_view text);

// Ends the run: " ! ERROR READING THE <file> FILE AT LINE <n>!" (the line
// number with as many digits as it needs, at least two columns) or, for line
// 0, " ! ERROR OPENING THE <file> FILE !". The text goes to window 1 and is
// the message of the program-stop exception it throws.
[[noreturn]] void reading_error(std::string_view file_name, int line);

// Ends the run on a value the search cannot use (not finite, beyond what its
// quantity can be): " ! ERROR READING THE <file> FILE AT LINE <n>: <reason>"
// and the line quoted on a second line. Both lines go to window 1, the
// listing and the condensed file, and are the program-stop message.
[[noreturn]] void refuse_value(std::string_view file_name, int line, std::string_view line_text,
                               std::string_view reason);

// The destinations of one output line.
enum dest : unsigned { to_list = 1, to_cond = 2, to_w1 = 4, to_w2 = 8 };
// Writes text to each destination named (files keep the text as it stands).
void put(unsigned where, std::string_view text);
// Formats the items under fmt (an edit-descriptor list) and writes the record.
void putf(unsigned where, std::string_view fmt, crystlib::fortran_format::out_list items);
// Formats one record.
std::string fmtw(std::string_view fmt, crystlib::fortran_format::out_list items);

// A data set the search cannot take (a capacity exceeded, a keyword value
// without meaning): the message goes to the listing, the condensed file and
// window 2, and the data set ends without a search.
struct data_set_refused {
  std::string message;
};
[[noreturn]] void refuse_data_set(const std::string& message);

}  // namespace indexing::morlin
