// Module io_formats: crystal structures read from structure-input (keyword),
// CIF and SHELX files held in memory as text lines, and CIF and SHELX
// templates written. The module state and the in-memory file live here; the
// readers and writers are declared in the headers included below.
#pragma once

#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/ftext.h"

namespace crystlib::io_formats {

inline constexpr int Len_Err_Mess_Form = 150;
// Column up to which every reader may look; shorter lines read as if padded
// with blanks to it (char_at, substr1 give blanks past the stored text).
inline constexpr int File_Line_Columns = 132;

// A structure file in memory: its lines in file order, line(1..nlines). Lines
// are kept whole (no column of a long CIF loop is lost) and without the line
// end; readers see blanks past the end of a line.
struct file_lines_type {
  int nlines = 0;
  farray<std::string, 1> line;
};

// Error state of the module: set by a failing reader with its message (at
// most 150 characters, kept without trailing blanks); never printed here.
inline bool err_form = false;
inline std::string err_mess_form;

inline void init_err_form() {
  err_form = false;
  err_mess_form.clear();
}

// True when the text is a number as the structure files write it: an
// optional sign, digits with at most one decimal point, an optional exponent
// and, with deviation, an optional deviation in brackets (-1.25e-3, .5,
// 0.1234(5)); "0.3.", "1.2.3" and "1e" are not.
bool number_syntax(std::string_view t, bool deviation);

// The text of a message of the module: control bytes (a text quoted from a
// file may hold them) written as \xNN, then cut to the length of the
// module's messages.
std::string message_text(std::string_view mess);

// Warning of the module: a reading that succeeded but had to choose between
// descriptions of the file that disagree (a CIF whose operators are not
// those of its symbol), or that found the file cut short (truncated_form
// also set: what was read is returned, but the file is not whole). The
// library prints nothing: warn_form sets warning_form and keeps the last
// warning in warn_mess_form for the caller to show; the whole-file CIF and
// SHELX readers clear them on entry, and the readers of a file by name
// report a truncated file as an error.
inline bool warning_form = false;
inline bool truncated_form = false;
inline std::string warn_mess_form;
inline void init_warn_form() {
  warning_form = false;
  truncated_form = false;
  warn_mess_form.clear();
}
void warn_form(std::string_view mess);
inline void set_err_form(std::string_view mess) {
  err_form = true;
  err_mess_form = message_text(mess);
}

}  // namespace crystlib::io_formats

#include "crystlib/otl_io_formats_keys.h"
#include "crystlib/otl_io_formats_cif.h"
#include "crystlib/otl_io_formats_shelx.h"
#include "crystlib/otl_io_formats_files.h"
