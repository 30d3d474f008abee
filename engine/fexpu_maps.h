// Binary map files (version "03.20"): a grid of values over a cell with the
// cell, the space group, an atom list and display values, as sequential
// binary records framed by their 4-byte little-endian lengths. The end of
// the run writes the average-size and micro-strain diagrams of a phase as
// the solid bounded by its normalised direction surface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"

namespace engine::fexpu::maps {

using bytes = std::vector<std::uint8_t>;

// The 228-byte image of a cell record and the 68,764-byte image of a
// space-group record, every byte set.
bytes cell_image(const crystlib::crystal_types::Cell_Type& c);
bytes group_image(const crystlib::crystallographic_symmetry::group_symmetry_type& g);

// The records of the size ("size") or strain (any other kind) diagram of
// phase iph from the surface (theta 0..90, phi 0..360), and the file written
// from them: name (trailing blanks removed) followed by ".bin", under a
// temporary name and renamed; a failure stops the run naming the file.
std::vector<bytes> filebin_records(int iph, const crystlib::farray<float, 2>& surface, const std::string& kind);
void crea_filebin(int iph, const crystlib::farray<float, 2>& surface, const std::string& name,
                  const std::string& kind);

// Writes the records framed by their lengths; 0 or a positive error.
int write_records_replacing(const std::string& file, const std::vector<bytes>& records, std::string* msg = nullptr);

}  // namespace engine::fexpu::maps
