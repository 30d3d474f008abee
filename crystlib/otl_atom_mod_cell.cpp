// Atoms of the unit cell: the cell-atom record, its copies to and from atom
// lists, the expansion of an asymmetric unit to the whole cell, the listing of
// equivalent positions and the merge of density-map peaks with atoms.
#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_atom_mod.h"
#include "crystlib/otl_math_gen.h"

namespace crystlib::atom_module {

namespace cs = crystallographic_symmetry;
namespace ff = fortran_format;

namespace detail {

namespace {

// Raises err_atmd with the message cut to 150 characters.
void set_err_atmd(std::string_view mess) {
  err_atmd = true;
  err_mess_atmd = cut(mess, 150);
}

}  // namespace

}  // namespace detail

namespace {

// ---------------------------------------------------------------- allocation

template <class T, class... I>
void allocate_if_absent(farray<T, sizeof...(I)>& a, std::string_view name, I... n) {
  if (a.allocated()) return;
  try {
    a.allocate(std::max(static_cast<int>(n), 0)...);
  } catch (const std::bad_alloc&) {
    detail::allocation_failed(name);
  }
}

template <class T, int N>
void clear(farray<T, N>& a) {
  std::fill(a.data(), a.data() + a.size(), T{});
}

// Label of the q-th position of an atom: Lab_q, cut to the 10 characters of
// a label.
std::string numbered_label(std::string_view lab, int q) {
  return cut(rtrim(lab) + "_" + std::to_string(q), 10);
}

// Number of operators of SpG applied to a position: all of them for the
// conventional cell; otherwise those without the centring translations, the
// products with the centre of symmetry included for a centric group.
int operators_used(const group_symmetry_type& SpG, bool conventional) {
  if (conventional) return SpG.Multip;
  const bool centric = SpG.Centred == 0 || SpG.Centred == 2;
  return std::min(centric ? 2 * SpG.NumOps : SpG.NumOps, SpG.Multip);
}

// The distinct images of x under operators 2..nop (operator 1 being the
// identity, x itself is image 1), each reduced into the cell. Two images are
// one when their difference is a translation of the lattice: whole cell edges
// only, or also a centring translation when centring_equivalent is true.
// count(i) is the number of operators that give image i.
struct orbit {
  std::vector<vec3f> pos;
  std::vector<int> count;
};

void build_orbit(const group_symmetry_type& SpG, const vec3f& x, const vec3f& first, int nop,
                 bool centring_equivalent, orbit& o) {
  o.pos.assign(1, first);
  o.count.assign(1, 1);
  for (int k = 2; k <= nop; ++k) {
    const vec3f y = math_gen::modulo_lat(cs::applyso(SpG.SymOp(k), x));
    bool found = false;
    for (std::size_t l = 0; l < o.pos.size(); ++l) {
      const vec3f d = o.pos[l] - y;
      if (centring_equivalent ? cs::lattice_trans(d, SpG.SPG_lat) : math_gen::zbelongv(d)) {
        ++o.count[l];
        found = true;
        break;
      }
    }
    if (!found) {
      o.pos.push_back(y);
      o.count.push_back(1);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- cell-atom record

void allocate_atoms_cell(int nasu, int mult, float dmax, cell_atom_set_type& Ac) {
  const int nat = nasu * mult;
  const float r = dmax * 0.90909088f;
  const float v = 0.74048f * (r * r * r);
  const int k = nint(v);
  const int max_neighbours = k > nat ? k : nat;
  const int nd = std::max(nat, 0) * std::max(max_neighbours, 0);

  allocate_if_absent(Ac.noms, "Ac%noms", nat);
  allocate_if_absent(Ac.xyz, "Ac%xyz", 3, nat);
  allocate_if_absent(Ac.charge, "Ac%charge", nat);
  allocate_if_absent(Ac.moment, "Ac%moment", nat);
  allocate_if_absent(Ac.var_free, "Ac%var_free", 10, nat);
  allocate_if_absent(Ac.neighb, "Ac%neighb", nat);
  allocate_if_absent(Ac.neighb_atom, "Ac%neighb_atom", nat, max_neighbours);
  allocate_if_absent(Ac.distance, "Ac%distance", nat, max_neighbours);
  allocate_if_absent(Ac.trans, "Ac%trans", 3, nat, max_neighbours);
  allocate_if_absent(Ac.ddist, "Ac%ddist", nd);
  allocate_if_absent(Ac.ddlab, "Ac%ddlab", nd);
  Ac.nat = nat;

  clear(Ac.noms);
  clear(Ac.xyz);
  clear(Ac.charge);
  clear(Ac.moment);
  clear(Ac.var_free);
  clear(Ac.neighb);
  clear(Ac.neighb_atom);
  clear(Ac.distance);
  clear(Ac.trans);
  clear(Ac.ddist);
  clear(Ac.ddlab);
}

void deallocate_atoms_cell(cell_atom_set_type& Ac) {
  Ac.noms.deallocate();
  Ac.xyz.deallocate();
  Ac.charge.deallocate();
  Ac.moment.deallocate();
  Ac.var_free.deallocate();
  Ac.neighb.deallocate();
  Ac.neighb_atom.deallocate();
  Ac.distance.deallocate();
  Ac.trans.deallocate();
  Ac.ddist.deallocate();
  Ac.ddlab.deallocate();
}

namespace {

// Room for n atoms in the label, position, charge and moment arrays (and the
// free variables when asked).
bool cell_has_room(const cell_atom_set_type& Ac, int n, bool with_var_free) {
  if (n <= 0) return true;
  bool ok = Ac.noms.size() >= n && Ac.xyz.size(1) >= 3 && Ac.xyz.size(2) >= n;
  if (with_var_free) ok = ok && Ac.var_free.size(1) >= 10 && Ac.var_free.size(2) >= n;
  else ok = ok && Ac.charge.size() >= n && Ac.moment.size() >= n;
  return ok;
}

}  // namespace

void atoms_cell_to_list(const cell_atom_set_type& Ac, atom_set_type& A) {
  init_err_atmd();
  const int n = Ac.nat;
  const bool source_ok = n <= 0 || (cell_has_room(Ac, n, true) && cell_has_room(Ac, n, false));
  if (!source_ok || (n > 0 && A.atom.size() < n)) {
    detail::set_err_atmd(" Atoms_Cell_To_List: the atom list has no room for the " + std::to_string(n) +
                         " atoms of the cell");
    return;
  }
  A.natoms = n;
  for (int i = 1; i <= n; ++i) {
    atom_type& a = A.atom(i);
    a.Lab = cut(Ac.noms(i), 10);
    a.ChemSymb = cut(Ac.noms(i), 2);
    for (int j = 1; j <= 3; ++j) a.X(j) = Ac.xyz(j, i);
    a.Occ = 1.0f;
    a.Biso = 0.0f;
    a.Mult = 1;
    a.Z = 0;
    for (int j = 1; j <= 10; ++j) a.VarF(j) = Ac.var_free(j, i);
    a.Charge = Ac.charge(i);
    a.Moment = Ac.moment(i);
  }
}

void atom_list_to_cell(const atom_set_type& A, cell_atom_set_type& Ac) {
  init_err_atmd();
  const int n = A.natoms;
  if (n > 0 && (A.atom.size() < n || !cell_has_room(Ac, n, true))) {
    detail::set_err_atmd(" Atom_List_To_Cell: the cell-atom record has no room for the " + std::to_string(n) +
                         " atoms of the list");
    return;
  }
  Ac.nat = n;
  for (int i = 1; i <= n; ++i) {
    const atom_type& a = A.atom(i);
    Ac.noms(i) = cut(a.Lab, 10);
    for (int j = 1; j <= 3; ++j) Ac.xyz(j, i) = a.X(j);
    for (int j = 1; j <= 10; ++j) Ac.var_free(j, i) = a.VarF(j);
  }
}

// ---------------------------------------------------------------- expansion to the cell

void atlist1_extencell_atlist2(const group_symmetry_type& SpG, const atom_set_type& A, atom_set_type& C,
                               bool conven) {
  const int n = operators_used(SpG, conven);
  std::vector<atom_type> work;
  work.reserve(static_cast<std::size_t>(std::max(A.natoms, 0)) * static_cast<std::size_t>(std::max(n, 1)));
  orbit o;
  for (int i = 1; i <= A.natoms; ++i) {
    const atom_type& a = A.atom(i);
    if (!a.Active) continue;
    const vec3f x0 = math_gen::modulo_lat(a.X);
    build_orbit(SpG, x0, x0, n, false, o);
    for (std::size_t t = 0; t < o.pos.size(); ++t) {
      atom_type& w = work.emplace_back(a);
      w.X = o.pos[t];
      // One share of the occupancy per operator that gives this image, added
      // one at a time as the operators are met.
      for (int c = 2; c <= o.count[t]; ++c) w.Occ += a.Occ;
      if (t > 0) {
        w.Lab = numbered_label(a.Lab, static_cast<int>(t) + 1);
        w.Active = true;
        w.Mult = 1;
      }
    }
  }
  // The output list may be the input list: it is rebuilt only now.
  deallocate_atom_list(C);
  allocate_atom_list(static_cast<int>(work.size()), C);
  for (std::size_t m = 0; m < work.size(); ++m) C.atom(static_cast<int>(m) + 1) = std::move(work[m]);
}

// ---------------------------------------------------------------- equivalent positions

void multi(int Lun, bool Iprin, bool Conv, const group_symmetry_type& SpG, atom_set_type& A,
           cell_atom_set_type& Ac) {
  init_err_atmd();
  const int nop = operators_used(SpG, Conv);
  if (Iprin) {
    ff::write_unit(Lun, "(a)", {""});
    if (Conv) {
      ff::write_unit(Lun, "(a)", {"      LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL "});
      ff::write_unit(Lun, "(a)", {"      =============================================== "});
    } else {
      ff::write_unit(Lun, "(a)", {"      LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL "});
      ff::write_unit(Lun, "(a)", {"      =========================================== "});
    }
    ff::write_unit(Lun, "(a)", {""});
  }
  int n = 0;
  orbit o;
  for (int i = 1; i <= A.natoms; ++i) {
    atom_type& a = A.atom(i);
    if (Iprin) {
      ff::write_unit(Lun, "(a)", {""});
      ff::write_unit(Lun, "(a,a5)", {" => Equivalent positions of atom: ", ff::out_item::text(a.Lab, 10)});
    }
    build_orbit(SpG, a.X, a.X, nop, !Conv, o);
    const int q = static_cast<int>(o.pos.size());
    for (int p = 1; p <= q; ++p) {
      if (!cell_has_room(Ac, n + 1, false)) {
        Ac.nat = n;
        detail::set_err_atmd(" Multi: the cell-atom record has no room for more than " + std::to_string(n) +
                             " positions");
        return;
      }
      ++n;
      Ac.noms(n) = numbered_label(a.Lab, p);
      for (int j = 1; j <= 3; ++j) Ac.xyz(j, n) = o.pos[p - 1](j);
      Ac.charge(n) = a.Charge;
      Ac.moment(n) = a.Moment;
      if (Iprin) {
        ff::write_unit(Lun, "(7x,a5,2x,3f10.5,a,f6.3,a,f6.3)",
                       {ff::out_item::text(Ac.noms(n), 10), Ac.xyz(1, n), Ac.xyz(2, n), Ac.xyz(3, n), "   M = ",
                        Ac.moment(n), " Q = ", Ac.charge(n)});
      }
    }
    a.Mult = q;
  }
  if (Iprin) {
    ff::write_unit(Lun, "(a)", {""});
    ff::write_unit(Lun, "(a)", {""});
  }
  Ac.nat = n;
}

// ---------------------------------------------------------------- merge with map peaks

void merge_atoms_peaks(const Cell_Type& Cell, const atom_set_type& Atm, int Npeaks, const farray<float, 2>& Pks,
                       const group_symmetry_type& SpG, atom_set_type& Atm2) {
  init_err_atmd();
  int npk = std::max(Npeaks, 0);
  const int columns = Pks.size(1) >= 4 ? Pks.size(2) : 0;
  if (npk > columns) {
    detail::set_err_atmd(" Merge_Atoms_Peaks: the peak array holds " + std::to_string(columns) + " peaks, not " +
                         std::to_string(npk));
    npk = columns;
  }
  auto peak = [&](int j) {
    const int c = Pks.lbound(2) + j - 1;
    const int r = Pks.lbound(1);
    return vec3f{Pks(r, c), Pks(r + 1, c), Pks(r + 2, c)};
  };
  auto density = [&](int j) { return Pks(Pks.lbound(1) + 3, Pks.lbound(2) + j - 1); };

  const int nat = std::max(Atm.natoms, 0);
  std::vector<int> recorded(static_cast<std::size_t>(nat), 0);
  std::vector<vec3f> xa(static_cast<std::size_t>(nat));
  for (int i = 1; i <= nat; ++i) xa[static_cast<std::size_t>(i - 1)] = math_gen::modulo_lat(Atm.atom(i).X);
  std::vector<vec3f> images;  // the images of one peak, reduced into the cell
  for (int j = 1; j <= npk; ++j) {
    const vec3f xp = peak(j);
    images.clear();
    for (int k = 1; k <= SpG.Multip; ++k) images.push_back(math_gen::modulo_lat(cs::applyso(SpG.SymOp(k), xp)));
    for (int i = 1; i <= nat; ++i) {
      for (const vec3f& y : images) {
        vec3f d = y - xa[static_cast<std::size_t>(i - 1)];
        // The nearest lattice image of the peak: a peak just across a cell
        // face is as near as one inside.
        for (float& c : d) c -= anint(c);
        const vec3f v = matmul(Cell.Cr_Orth_cel, d);
        if (std::sqrt(dot_product(v, v)) <= 0.25f) {
          recorded[static_cast<std::size_t>(i - 1)] = j;
          break;
        }
      }
    }
  }

  std::vector<bool> peak_used(static_cast<std::size_t>(npk) + 1, false);
  for (int r : recorded)
    if (r > 0) peak_used[static_cast<std::size_t>(r)] = true;
  int size = nat;
  for (int j = 1; j <= npk; ++j)
    if (!peak_used[static_cast<std::size_t>(j)]) ++size;

  // Atm2 may be Atm itself: the atoms are copied out before it is rebuilt.
  std::vector<atom_type> merged;
  merged.reserve(static_cast<std::size_t>(size));
  for (int i = 1; i <= nat; ++i) {
    const int r = recorded[static_cast<std::size_t>(i - 1)];
    if (r == 0) continue;
    atom_type& a = merged.emplace_back(Atm.atom(i));
    a.ChemSymb = rtrim(ff::write("(i2)", {r}));
  }
  for (int i = 1; i <= nat; ++i)
    if (recorded[static_cast<std::size_t>(i - 1)] == 0) merged.push_back(Atm.atom(i));
  for (int j = 1; j <= npk; ++j) {
    if (peak_used[static_cast<std::size_t>(j)]) continue;
    atom_type& a = merged.emplace_back();
    const int m = static_cast<int>(merged.size());
    a.Lab = cut("Pk_" + trim(ff::write("(i4)", {m})), 10);
    a.ChemSymb = "**";
    a.X = peak(j);
    a.Occ = density(j);
    a.Active = true;
    a.Mult = cs::get_multip_pos(a.X, SpG);
  }
  deallocate_atom_list(Atm2);
  allocate_atom_list(static_cast<int>(merged.size()), Atm2);
  for (std::size_t m = 0; m < merged.size(); ++m) Atm2.atom(static_cast<int>(m) + 1) = std::move(merged[m]);
}

}  // namespace crystlib::atom_module
