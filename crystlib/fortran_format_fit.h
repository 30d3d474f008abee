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

// The w columns of v for a file whose readers take the field as Fw.0:
// the text of Fw.d where v fits it, else of the fixed form with fewer
// decimals, else the digits of the nearest integer without a point
// (1234567 in seven columns), else as many leading digits of it as leave
// room for an E and the power of ten (12346E3). All of them read back
// under Fw.0; the forms without a point would take implied decimals
// under Fw.d with d > 0. A value that is no finite number keeps Fw.d.
std::string fitting_text(double v, int w, int d);

// The text of Fw.d where it shows v after at least one blank (a free-format
// reader parts it from the value before), else a blank and v with the same
// d decimals in as many columns as it needs: the decimals are kept and the
// line grows, for files read number by number.
std::string apart_fixed(float v, int w, int d);

// "Iw" where v fits w columns, else an I field one column wider than v's
// digits (so that a blank still sets it off from the field before).
std::string fitting_int(long long v, int w);

}  // namespace crystlib::fortran_format
