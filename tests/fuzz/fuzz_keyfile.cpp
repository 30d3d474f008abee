// Fuzz target of the keyword structure-input readers: random files, held as
// lines, read as every phase through the phase reader with its job block, and
// through the single keyword readers on random ranges. Besides crashes,
// hangs and out-of-bounds accesses (AddressSanitizer), it checks that no
// count passes its room and that messages stay within 150 characters.
//
// Input: byte 0 the phase number (0..22), byte 1 and 2 a line range; the
// rest the file, lines separated by newlines.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "crystlib/otl_io_formats.h"
#include "fuzz_lines.h"

using namespace crystlib;
using namespace crystlib::io_formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || size > 8192) return 0;
  const int phase = data[0] % 23;
  std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);
  const farray<std::string, 1> f = fuzz_lines(text);
  const int n_ini = data[1] % (f.size() + 2), n_end = data[2] % (f.size() + 3);

  Cell_Type cell;
  group_symmetry_type g;
  atom_set_type a;
  job_header_type job;
  init_err_form();
  readn_set_xtal_ocf(f, f.size(), cell, g, a, phase, &job);
  check(err_mess_form.size() <= static_cast<std::size_t>(Len_Err_Mess_Form));
  check(a.natoms >= 0 && (a.natoms == 0 || a.natoms <= a.atom.size()));
  check(job.Num_Patterns == job.Patt_typ.size() || job.Patt_typ.size() == 0);
  check(job.Num_Cmd == 0 || job.Num_Cmd == job.cmd.size());

  atom_set_type b;
  atom_module::allocate_atom_list(3, b);
  read_file_atomlist(f, n_ini, n_end, b);
  check(b.natoms >= 0 && b.natoms <= 3);
  geom_calculations::labelled_points_type pl;
  int ier = 0;
  geom_calculations::allocate_point_list(2, pl, ier);
  read_file_pointlist(f, n_ini, n_end, pl);
  check(pl.npts >= 0 && pl.npts <= 2);
  std::string s;
  read_file_spg(f, n_ini, n_end, s, true, 20);
  check(s.size() <= 20);
  mat3f m;
  vec3f o;
  read_file_transf(f, n_ini, n_end, m, o);
  float l1, l2, r;
  read_file_lambda(f, n_ini, n_end, l1, l2, r);
  read_file_rngsintl(f, n_ini, n_end, l1, l2);
  vec6f c6;
  read_file_cellc(f, n_ini, n_end, c6);
  if (f.size() >= 1) read_cell(f(1), c6);
  get_job_info(f, n_ini, n_end, job);
  check(err_mess_form.size() <= static_cast<std::size_t>(Len_Err_Mess_Form));
  init_err_form();
  return 0;
}
