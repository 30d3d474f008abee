// Atom and magnetic-atom records, their lists, Ueq of a list and bond labels.
#include "crystlib/otl_atom_mod.h"

#include <algorithm>
#include <new>

#include "crystlib/program_stop.h"

namespace crystlib::atom_module {

namespace detail {

void allocation_failed(std::string_view array_name) {
  throw program_stop("Error allocating " + std::string(array_name) + ": not enough memory");
}

}  // namespace detail

void init_atom_type(atom_type& a) { a = atom_type{}; }

void init_matom_type(matom_type& a) { a = matom_type{}; }

namespace {

template <class List>
void allocate_list(int n, List& A, std::string_view array_name) {
  A.natoms = n;
  A.atom.deallocate();
  try {
    // Every element is value-initialised, which is the record's default.
    A.atom.allocate(std::max(n, 0));
  } catch (const std::bad_alloc&) {
    detail::allocation_failed(array_name);
  }
}

}  // namespace

void allocate_atom_list(int n, atom_set_type& A) { allocate_list(n, A, "A%atom"); }

void allocate_matom_list(int n, matom_set_type& A) { allocate_list(n, A, "A%Atom"); }

void deallocate_atom_list(atom_set_type& A) {
  if (A.atom.allocated()) A.atom.deallocate();
}

void deallocate_matom_list(matom_set_type& A) {
  if (A.atom.allocated()) A.atom.deallocate();
}

void atom_uequi_list(const Cell_Type& celda, atom_set_type& A) {
  for (int i = 1; i <= A.natoms; ++i) A.atom(i).Ueq = crystal_types::u_equiv(celda, A.atom(i).U);
}

namespace {

// The part of an atom label that names the atom in a bond label: the
// characters before the first "_", or the whole label, at most four.
std::string_view bond_part(std::string_view lab) {
  std::size_t p = lab.find('_');
  if (p != std::string_view::npos) lab = lab.substr(0, p);
  return lab.substr(0, std::min<std::size_t>(lab.size(), 4));
}

// Characters first..first+3 of a bond label, padded with blanks.
std::string bond_half(std::string_view bond_label, std::size_t first) {
  std::string h(4, ' ');
  for (std::size_t i = 0; i < 4 && first + i < bond_label.size(); ++i) h[i] = bond_label[first + i];
  return h;
}

bool starts_with_part(const std::string& half, std::string_view part) {
  return std::string_view(half).substr(0, part.size()) == part;
}

}  // namespace

std::string wrt_lab(std::string_view lab1, std::string_view lab2) {
  std::string r(8, ' ');
  std::string_view a = bond_part(lab1);
  std::string_view b = bond_part(lab2);
  std::copy(a.begin(), a.end(), r.begin());
  std::copy(b.begin(), b.end(), r.begin() + 4);
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

bool equiv_atm(std::string_view lab1, std::string_view lab2, std::string_view bond_label) {
  if (lab1.find('_') == std::string_view::npos || lab2.find('_') == std::string_view::npos) return false;
  std::string_view a = bond_part(lab1);
  std::string_view b = bond_part(lab2);
  const std::string h1 = bond_half(bond_label, 0);
  const std::string h2 = bond_half(bond_label, 4);
  return (starts_with_part(h1, a) && starts_with_part(h2, b)) || (starts_with_part(h2, a) && starts_with_part(h1, b));
}

}  // namespace crystlib::atom_module
