// Edit descriptors chosen by the value they are to write: the fixed form a
// file's layout gives where the value fits it, else a form that keeps the
// value readable in the same columns, where fortran_format would fill the
// field with asterisks (a refinement that diverges, damaged data).
//
//   fmt = "(A," + fortran_format::fitting_real(v, 14, 9) + ")";  // "F14.9" or "ES14.7"
#pragma once

#include <string>

namespace crystlib::fortran_format {

// "Fw.d" where v fits that field, else the exponent form "ESw.e" of the
// same width (e = w - 7 digits after the point; a field narrower than 8
// columns gets the 8 of "ES8.1"). A value that is no finite number keeps
// the fixed form. With wide > w (a line whose columns nobody reads back)
// "Fwide.d" comes before the exponent form, which then is wide columns.
std::string fitting_real(double v, int w, int d, int wide = 0);

// "Iw" where v fits w columns, else an I field one column wider than v's
// digits (so that a blank still sets it off from the field before).
std::string fitting_int(long long v, int w);

}  // namespace crystlib::fortran_format
