// Single fields of formatted input, read exactly as a format's Iw and Fw.0
// edit descriptors read them (blanks as nulls, no scale factor): for a reader
// that has already cut a record into its fields and would otherwise spell a
// format for them and have it parsed and walked.
#pragma once

#include <string_view>

namespace crystlib::fortran_format {

// The value of an Iw field holding the text f (an int); the iostat, 0 when
// it reads. A blank or empty field reads as 0.
int read_int_field(std::string_view f, int& v);
// The value of an Fw.0 field holding the text f (a float); the iostat.
int read_real_field(std::string_view f, float& v);

}  // namespace crystlib::fortran_format
