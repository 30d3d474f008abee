// Module instrumental_resolution: the instrumental resolution file (".irf")
// of a pattern, named in the control file: wavelengths, range, geometry,
// peak widths and shapes, time-of-flight constants or a table of widths,
// with flags saying which of them the file gave.
#pragma once

#include <string>

#include "crystlib/farray.h"

namespace engine::instrumental_resolution {

// Per pattern (1..50): what the file gave.
inline crystlib::farray<bool, 1> wavel_g = crystlib::farray<bool, 1>(50);
inline crystlib::farray<bool, 1> rkk_g = crystlib::farray<bool, 1>(50);
inline crystlib::farray<bool, 1> range_g = crystlib::farray<bool, 1>(50);
inline crystlib::farray<bool, 1> cthm_g = crystlib::farray<bool, 1>(50);
inline crystlib::farray<bool, 1> geom_g = crystlib::farray<bool, 1>(50);
inline crystlib::farray<bool, 1> asym_g = crystlib::farray<bool, 1>(50);
inline crystlib::farray<bool, 1> alfbet_g = crystlib::farray<bool, 1>(50);
// Width coefficients U, V, W, X, Y, Z, one column per wavelength.
inline crystlib::farray<float, 2> uins = crystlib::farray<float, 2>(2, 50);
inline crystlib::farray<float, 2> vins = crystlib::farray<float, 2>(2, 50);
inline crystlib::farray<float, 2> wins = crystlib::farray<float, 2>(2, 50);
inline crystlib::farray<float, 2> xins = crystlib::farray<float, 2>(2, 50);
inline crystlib::farray<float, 2> yins = crystlib::farray<float, 2>(2, 50);
inline crystlib::farray<float, 2> zins = crystlib::farray<float, 2>(2, 50);
// Table of widths: number of points and the columns of each point.
inline crystlib::farray<int, 1> npoins = crystlib::farray<int, 1>(50);
inline crystlib::farray<float, 2> tins = crystlib::farray<float, 2>(100, 50);
inline crystlib::farray<float, 2> gins = crystlib::farray<float, 2>(100, 50);
inline crystlib::farray<float, 2> cins = crystlib::farray<float, 2>(100, 50);
inline crystlib::farray<float, 2> sl_ins = crystlib::farray<float, 2>(100, 50);
inline crystlib::farray<float, 2> dl_ins = crystlib::farray<float, 2>(100, 50);
// The file's title line (132 characters).
inline std::string instru;

// Reads the resolution file of pattern ipat (FILERES(ipat)); a failure sets
// file_error with its text.
void read_irf(int ipat);

}  // namespace engine::instrumental_resolution
