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
#include "crystlib/otl_map_binary.h"

namespace engine::fexpu::maps {

// The records, the images of the cell and space-group records and the
// framed writer are the library's (shared with the Fourier-map program).
using crystlib::map_binary::bytes;
using crystlib::map_binary::cell_image;
using crystlib::map_binary::group_image;
using crystlib::map_binary::write_records_replacing;

void crea_filebin(int iph, const crystlib::farray<float, 2>& surface, const std::string& name,
                  const std::string& kind);

}  // namespace engine::fexpu::maps
