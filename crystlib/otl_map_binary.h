// Module map_binary: the binary density-map files of the suite (the engine's
// diagrams and the Fourier-map program's maps) are sequential binary files of
// records, each framed by its 4-byte little-endian length before and after.
// This module builds the records (little-endian integers and reals, texts
// blank-padded to their width) and the images of the cell, space-group and
// atom records they carry, and writes a file of records safely.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/fsmall.h"
#include "crystlib/otl_atom_mod.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"

namespace crystlib::map_binary {

using bytes = std::vector<std::uint8_t>;

// Little-endian fields appended to a record.
struct record {
  bytes b;
  void u32(std::uint32_t v);
  void i32(int v) { u32(static_cast<std::uint32_t>(v)); }
  void f32(float v);
  void logical(bool v) { i32(v ? 1 : 0); }
  // The text cut or blank-padded to len characters.
  void text(std::string_view s, std::size_t len);
  void zeros(std::size_t n) { b.insert(b.end(), n, 0); }
  void vec(const vec3f& v);
  // A 3x3 matrix column by column.
  void mat(const mat3f& m);
  void append(const bytes& o) { b.insert(b.end(), o.begin(), o.end()); }
};

// The 228-byte image of a cell record and the 68,764-byte image of a
// space-group record, every byte set.
bytes cell_image(const crystal_types::Cell_Type& c);
bytes group_image(const crystallographic_symmetry::group_symmetry_type& g);
// The 292-byte image of an atom record (the last 64 bytes zero).
bytes atom_image(const atom_module::atom_type& a);

// Writes the records framed by their lengths to file, through a temporary
// beside it renamed into place (units::write_bytes_replacing). 0 on success;
// 1 when the file cannot be created, 2 when a write, the flush or the rename
// fails (msg, when given, says "open" or "write"); the old file is then
// untouched.
int write_records_replacing(const std::string& file, const std::vector<bytes>& records, std::string* msg = nullptr);

}  // namespace crystlib::map_binary
