// Module instrumental_resolution: the instrumental resolution file (".irf")
// of a pattern, named in the control file: wavelengths, range, geometry,
// peak widths and shapes, time-of-flight constants or a table of widths,
// with flags saying which of them the file gave.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// A table holds at most this many points.
inline constexpr int max_irf_points = 100;

// Reads the section of pattern ipat of its resolution file (FILERES(ipat)):
// the file is opened on unit 13 by the first pattern that names it and stays
// open while the following pattern names the same file. A failure (a missing
// file, a table longer than max_irf_points or shorter than its count, a
// count or a width line that cannot be read) sets file_error with a text
// naming the file and the line.
void read_irf(int ipat);
// Lists what the resolution file of pattern ipat gave on the listing (unit
// 7); with a time-of-flight alpha-beta table it zeroes the four analytic
// alpha-beta constants of the pattern.
void write_irf_info(int ipat);
// Number of items of the first `length` characters of text, separated by
// runs of blanks or, when sep is given, by runs of that character; 0 for a
// blank text.
int num_items(std::string_view text, std::optional<char> sep, int length);

// The instrumental widths of row iref of the reflection list of pattern ipat
// (constant wavelength, wavelength component k): GGI, CCI and, where the file
// gave them, SL_I and DL_I.
void apply_irf_cw(int ipat, int k, int iref, float twotheta, float tan2, float tan1, float costh);
// The time-of-flight alpha and beta of row iref at d-spacing d, from the
// pattern's alpha-beta table (GGI and CCI).
void apply_irf_tof(int ipat, int iref, float d);

// Closes a resolution file left open for a following pattern; for the editor
// and the tests, which may stop reading a control file half-way.
void reset_irf();

}  // namespace engine::instrumental_resolution
