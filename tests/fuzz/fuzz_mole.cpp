// Fuzz target of the MOLE / MOLEX block reader: random lines in memory, read
// block after block as the structure-input reader does. Besides crashes and
// out-of-bounds accesses (AddressSanitizer), it checks what callers rely on:
// the line position stays within the lines (or one past the last), moves
// forward, every per-atom array has the atom count, the message stays within
// 256 characters, and a Z-matrix block accepted by the reader names only
// earlier atoms as references. Each accepted molecule is then sent through
// the conversions, which must fail cleanly or keep the atom count.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "crystlib/otl_molecules.h"

using namespace crystlib;
using namespace crystlib::molecular_crystals;

namespace {


void check_arrays(const mol_model_type& m) {
  const int n = m.NumAtoms;
  check(n >= 0);
  check(m.AtName.size() == n && m.AtSymb.size() == n && m.AtZ.size() == n && m.biso.size() == n);
  check(m.occ.size() == n && m.mocc.size() == n && m.Nb.size() == n);
  check(m.Ptr.size() == 2 * n && m.I_coor.size() == 3 * n && m.mI_Coor.size() == 3 * n && m.Conn.size() == 3 * n);
  check(m.INb.size() == 10 * n && m.Tb.size() == 10 * n);
  for (int i = 1; i <= n; ++i) check(m.AtName(i).size() <= 6 && m.AtSymb(i).size() <= 4);
  check(m.MolName.size() <= 80);
}

void convert_all(const mol_model_type& m) {
  Cell_Type cell;
  crystal_types::set_crystal_cell({7.1f, 8.3f, 9.2f}, {91.0f, 101.0f, 87.0f}, cell);
  for (int target = 0; target < 4; ++target) {
    mol_model_type w = m;
    mol_model_type out;
    init_err_molec();
    switch (target) {
      case 0:
        if (w.CoorKind == "Z") zmatrix_to_spherical(w, &out);
        if (w.CoorKind == "F") fractional_to_zmatrix(w, cell, &out);
        break;
      case 1:
        if (w.CoorKind == "Z") zmatrix_to_fractional(w, cell, &out);
        if (w.CoorKind == "S") spherical_to_zmatrix(w, &out, cell);
        break;
      case 2:
        if (w.CoorKind == "C") cartesian_to_zmatrix(w, &out, cell);
        if (w.CoorKind == "S") spherical_to_fractional(w, cell, &out);
        break;
      default:
        if (w.CoorKind == "C") fix_orient_cartesian(w, &out);
        if (w.CoorKind == "F") fractional_to_spherical(w, cell, &out);
        break;
    }
    check(Err_Mess_Molec.size() <= 256);
    if (!Err_Molec && out.I_coor.allocated()) check(out.NumAtoms == m.NumAtoms);
    if (Err_Molec) check(!out.I_coor.allocated() && out.NumAtoms == 0);
    check_arrays(out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int count = 0;
  for (char c : text) count += c == '\n';
  farray<std::string, 1> lines(count + 1);
  std::size_t start = 0;
  for (int i = 1; i <= count + 1; ++i) {
    const std::size_t end = text.find('\n', start);
    lines(i) = std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    start = end == std::string_view::npos ? text.size() : end + 1;
  }

  int n = 1;
  for (int blocks = 0; blocks < 50; ++blocks) {
    const int before = n;
    mol_model_type m;
    read_molecule_in_var(lines, n, lines.size(), m);
    check(n >= before && n <= lines.size() + 1);
    check(Err_Mess_Molec.size() <= 256);
    check_arrays(m);
    if (Err_Molec) break;
    if (m.CoorKind == "Z") {
      check(m.ConnSet);
      for (int i = 1; i <= m.NumAtoms; ++i)
        for (int k = 1; k <= 3; ++k) check(m.Conn(k, i) >= 0 && m.Conn(k, i) < std::max(i, 2));
    }
    if (m.NumAtoms <= 64) convert_all(m);
    if (n == before) ++n;  // the header stood on the starting line of an empty block
  }
  return 0;
}
