// Fuzz target of the CIF readers: any bytes, split into lines, go through
// every item reader, the atom-site reader and the whole-file reader on every
// block the file may hold. Besides crashes, hangs and out-of-bounds accesses
// (AddressSanitizer), it checks what callers rely on: no count passes the
// caller's room, messages stay within 150 characters, the atom list holds
// exactly the atoms counted, and every atom of a built group has a multiplicity.
//
// Input: byte 0 the room of the operator and element arrays (1..16), byte 1
// the block asked of the whole-file reader; the rest is the file.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "crystlib/otl_io_formats.h"

using namespace crystlib;
using namespace crystlib::io_formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 8192) return 0;
  const std::size_t room = 1 + data[0] % 16;
  const int iphase = static_cast<int>(static_cast<std::int8_t>(data[1]));
  std::vector<std::string> lines;
  {
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    std::size_t p = 0;
    while (p <= text.size()) {
      const std::size_t nl = text.find('\n', p);
      lines.emplace_back(text.substr(p, nl == std::string_view::npos ? std::string_view::npos : nl - p));
      if (nl == std::string_view::npos) break;
      p = nl + 1;
    }
  }
  const int nl = static_cast<int>(lines.size());
  // A range that may run past the lines, and one inside them.
  for (int n_end : {nl, nl + 3, nl / 2}) {
    int n = 1;
    crystal_types::vec6f cell{}, sd{};
    read_cif_cell(lines, n, n_end, cell, &sd);
    std::string text;
    n = 1;
    read_cif_title(lines, n, n_end, text);
    int z = 0;
    n = 1;
    read_cif_z(lines, n, n_end, z);
    float lambda = 0;
    n = 1;
    read_cif_lambda(lines, n, n_end, lambda);
    std::vector<std::string> elems(room);
    std::vector<float> counts(room);
    std::span<float> cs(counts);
    int ne = -1;
    n = 1;
    read_cif_cont(lines, n, n_end, ne, elems, &cs);
    check(ne >= 0 && static_cast<std::size_t>(ne) <= room);
    n = 1;
    read_cif_hm(lines, n, n_end, text, 20);
    check(text.size() <= 22);
    n = 1;
    read_cif_hall(lines, n, n_end, text, 20);
    check(text.size() <= 20);
    std::vector<std::string> ops(room);
    int n_oper = -1, listed = -1;
    n = 1;
    read_cif_symm(lines, n, n_end, n_oper, ops, 60, &listed);
    check(n_oper >= 0 && static_cast<std::size_t>(n_oper) <= room && listed >= n_oper);
    for (const auto& o : ops) check(o.size() <= 60);

    init_err_form();
    atom_module::atom_set_type A;
    int n_atom = -1;
    n = 1;
    read_cif_atom(lines, n, n_end, n_atom, A);
    check(n_atom == A.natoms && n_atom >= 0);
    check(err_mess_form.size() <= 150);
  }
  for (std::optional<int> k : {std::optional<int>(), std::optional<int>(iphase)}) {
    init_err_form();
    crystal_types::Cell_Type cell;
    crystallographic_symmetry::group_symmetry_type spg;
    atom_module::atom_set_type A;
    readn_set_xtal_cif(lines, nl, cell, spg, A, k);
    check(err_mess_form.size() <= 150);
    if (!err_form)
      for (int i = 1; i <= A.natoms; ++i) check(A.atom(i).Mult >= 1);
  }
  init_err_form();
  return 0;
}
