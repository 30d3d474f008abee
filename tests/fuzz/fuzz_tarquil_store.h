// What tarquil's fuzz targets share: a fresh store for every input, small
// enough that an input reaches its capacities (six curves of 300 points, 40
// reflections), so that no result hangs on what the inputs before it left;
// and the input after its first byte written as the file the reader opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "plotter/tqr_def.h"

inline void fresh_small_tarquil_store(bool sigma_arrays) {
  namespace tp = tarquil::tarquil_params;
  tp::deallocate_arrays();
  tp::sigma_arrays = sigma_arrays;
  tp::MaxCourbes = 6;
  tp::MaxPoints = 300;
  tp::MaxRefl = 40;
  tp::allocate_arrays();
}

inline void write_input_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
}
