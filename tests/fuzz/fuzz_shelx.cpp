// Fuzz target of the SHELX readers: random instruction files, held as
// lines, read whole and item by item with small caller arrays. Besides
// crashes, hangs and out-of-bounds accesses (AddressSanitizer), it checks
// that no count passes its room and that instruction lines are never atoms.
//
// Input: byte 0 the room of the caller's arrays (1..16); the rest the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "crystlib/otl_io_formats.h"
#include "fuzz_lines.h"
#include "crystlib/otl_string_util.h"

using namespace crystlib;
using namespace crystlib::io_formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192) return 0;
  const int room = data[0] % 16 + 1;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const farray<std::string, 1> f = fuzz_lines(text);

  Cell_Type cell;
  group_symmetry_type g;
  atom_set_type a;
  init_err_form();
  readn_set_xtal_shx(f, f.size(), cell, g, a);
  check(err_mess_form.size() <= static_cast<std::size_t>(Len_Err_Mess_Form));
  check(a.natoms >= 0 && a.natoms == a.atom.size());
  for (int i = 1; i <= a.natoms; ++i) {
    const std::string w = string_utilities::u_case(a.atom(i).Lab);
    check(w != "SFAC" && w != "UNIT" && w != "FVAR" && w != "SUMP" && w != "CELL");
  }

  // Item by item with one cursor, arrays of the fuzzed room.
  int n_ini = 1, n = 0;
  std::string title;
  read_shx_titl(f, n_ini, f.size(), title, 80);
  n_ini = 1;
  vec6f c6, s6;
  float wave = 0;
  int z = 0, latt = 0;
  read_shx_cell(f, n_ini, f.size(), c6, &s6, &wave, &z);
  read_shx_latt(f, n_ini, f.size(), latt);
  farray<std::string, 1> ops(room);
  read_shx_symm(f, n_ini, f.size(), n, ops, 40);
  check(n >= 0 && n <= room);
  farray<std::string, 1> sfac(room);
  farray<float, 1> unit(room);
  read_shx_cont(f, n_ini, f.size(), n, sfac, &unit, 2);
  check(n >= 0 && n <= room);
  farray<float, 1> fvar(room);
  int n_fvar = 0;
  read_shx_fvar(f, n_ini, f.size(), n_fvar, fvar);
  check(n_fvar >= 1 && n_fvar <= room);
  Cell_Type c;
  crystal_types::set_crystal_cell(vec3f{5, 6, 7}, vec3f{90, 95, 90}, c, "A");
  atom_set_type b;
  read_shx_atom(f, n_ini, f.size(), n_fvar + 3, fvar, sfac, c, b);  // a count past the array stays safe
  check(b.natoms == b.atom.size());
  init_err_form();
  string_utilities::init_err_string();
  return 0;
}
