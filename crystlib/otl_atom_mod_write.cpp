// Atom listings (the atom table, the anisotropic terms in the three
// conventions and the principal axes of the displacement ellipsoids) and the
// atom lines of the structure-input (".ocf") file.
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_atom_mod.h"
#include "crystlib/otl_math_3D.h"
#include "crystlib/otl_string_util.h"

namespace crystlib::atom_module {

namespace ff = fortran_format;
namespace ct = crystal_types;
using ff::out_item;

namespace {

constexpr double pi = std::numbers::pi;

out_item lab10(const atom_type& a) { return out_item::text(a.Lab, 10); }
out_item chem2(const atom_type& a) { return out_item::text(a.ChemSymb, 2); }

// One line of six tensor terms: "(T16,A,6F12.6)", with the atom's label and
// kind in front for the atom's own line.
void write_terms(int lun, const atom_type* own, std::string_view kind, const vec6f& t) {
  // A null own marks a further line under the atom's own line, with the same tensor in another
  // convention and no label. Both formats put kind at column 16 and the numbers right after it, so
  // the numbers line up as long as kind has four characters, as "beta" and "U_ij" do.
  const std::span<const float> v = t.span();
  if (own)
    ff::write_unit(lun, "(t5,a,t16,a,6f12.6)", {lab10(*own), out_item::text(kind, 4), v});
  else
    ff::write_unit(lun, "(t16,a,6f12.6)", {kind, v});
}

// Principal axes of the displacement ellipsoid of the beta terms, with
// Uequiv and Bequiv.
void write_principal_axes(int lun, const vec6f& beta, const Cell_Type& cell) {
  mat3f ub;
  // Maps a matrix element to its place in the six-term vector, which is stored in the order 11,
  // 22, 33, 12, 13, 23. Element (3,2) reads term 6, as (2,3) does, so ub comes out symmetric.
  const int ij[3][3] = {{1, 4, 5}, {4, 2, 6}, {5, 6, 3}};
  // Division by 2 pi^2 leaves a tensor on the crystal axes; the product with Cr_Orth_cel and its
  // transpose then brings it to orthogonal axes in square Angstroms. A beta_11 of 0.01 gives
  // 0.000507, and an axis that the matrix scales by 5 turns that into 0.0127.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      ub(i, j) = static_cast<float>(static_cast<double>(beta(ij[i - 1][j - 1])) * 0.5 * (1.0 / pi) * (1.0 / pi));
  const mat3f uc = matmul(matmul(cell.Cr_Orth_cel, ub), transpose(cell.Cr_Orth_cel));
  vec3f lambda;
  mat3f e;
  math_3d::matrix_diageigen(uc, lambda, e);
  ff::write_unit(lun, "(a)",
                 {"               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)"});
  for (int i = 1; i <= 3; ++i) {
    // A negative eigenvalue has no real square root, so this branch prints the warning in place of
    // the R.M.S. value. Zero goes to the other branch and prints 0.
    if (lambda(i) < 0.0f) {
      ff::write_unit(lun, "(t16,f10.5,a,3(1x,f10.5),a)",
                     {lambda(i), "          --- ", e(1, i), e(2, i), e(3, i), "   -> Matrix U non-positive definite!"});
    } else {
      ff::write_unit(lun, "(t16,f10.5,a,3(1x,f10.5),a,f14.5)",
                     {lambda(i), "          ---(", e(1, i), e(2, i), e(3, i), ")", std::sqrt(lambda(i))});
    }
  }
  // Uequiv is a third of the sum of the eigenvalues, negative ones included. Eigenvalues of 0.01,
  // 0.02 and 0.03 give 0.02, and Bequiv = 8 pi^2 Uequiv is then 1.579.
  const double sum = static_cast<double>(lambda(1)) + static_cast<double>(lambda(2)) + static_cast<double>(lambda(3));
  const float uequiv = static_cast<float>(sum * static_cast<double>(0.33333334f));
  ff::write_unit(lun, "(a,f8.4)", {"               Isotropic temperature factor Uequiv(A**2): ", uequiv});
  const float bequiv = static_cast<float>(static_cast<double>(uequiv) * 8.0 * pi * pi);
  ff::write_unit(lun, "(a,f8.4,/)", {"               Isotropic temperature factor Bequiv(A**2): ", bequiv});
}

// value(esd) text of 30 characters, as the structure-input lines take it.
out_item value_std(float value, float dev) {
  // The text is padded to 30 characters so that an a12 or a14 field, by the Fortran rule, takes
  // its leftmost characters and the values start at the left edge of their columns. A short text
  // without padding would be set to the right.
  std::string s;
  string_utilities::setnum_std(value, dev, s);
  return out_item::text(s, 30);
}

// Six value(esd) texts of the terms t with their deviations d.
std::array<out_item, 6> value_std6(const vec6f& t, const vec6f& d) {
  return {value_std(t(1), d(1)), value_std(t(2), d(2)), value_std(t(3), d(3)),
          value_std(t(4), d(4)), value_std(t(5), d(5)), value_std(t(6), d(6))};
}

void write_tensor_line(int lun, std::string_view fmt, std::string_view head, const vec6f& t, const vec6f& d) {
  const auto v = value_std6(t, d);
  const out_item items[7] = {head, v[0], v[1], v[2], v[3], v[4], v[5]};
  ff::write_unit(lun, fmt, std::span<const out_item>(items));
}

}  // namespace

// Level 0 prints the short table and level 1 adds moment, charge and the active flag. Another
// level prints no atom lines, but the loop still looks for anisotropic atoms, so the tensor part
// can follow in that case too.
void write_atom_list(const atom_set_type& Ats, std::optional<int> level, std::optional<int> lun,
                     const std::optional<Cell_Type>& Cell) {
  const int u = lun.value_or(6);
  const int L = level.value_or(0);
  ff::write_unit(u, "(/,a)", {"        Atoms information:"});
  ff::write_unit(u, "(a,/)", {"        ------------------"});
  if (L == 0) {
    ff::write_unit(u, "(t5,a)", {"Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult"});
    ff::write_unit(u, "(t5,a)", {std::string(75, '=')});
  } else if (L == 1) {
    ff::write_unit(u, "(t5,a)",
                   {"Atom      Chem        x/a       y/b       z/c       Biso      Occ     Moment    Charge   Active   Mult"});
    ff::write_unit(u, "(t5,a)", {std::string(102, '=')});
  }
  bool aniso = false;
  for (int i = 1; i <= Ats.natoms; ++i) {
    const atom_type& a = Ats.atom(i);
    if (a.ThType == "aniso") aniso = true;
    if (L == 0) {
      ff::write_unit(u, "(t5,a,t16,a,t21,5f10.4,i9)",
                     {lab10(a), chem2(a), a.X(1), a.X(2), a.X(3), a.Biso, a.Occ, a.Mult});
    } else if (L == 1) {
      ff::write_unit(u, "(t5,a,t16,a,t21,7f10.4,t96,a,t97,i9)",
                     {lab10(a), chem2(a), a.X(1), a.X(2), a.X(3), a.Biso, a.Occ, a.Moment, a.Charge,
                      a.Active ? " " : "-", a.Mult});
    }
  }
  if (!aniso) return;

  ff::write_unit(u, "(/,/,t5,a)",
                 {"Atom       Type      T_11        T_22        T_33        T_12        T_13        T_23"});
  ff::write_unit(u, "(t5,a)", {std::string(85, '=')});
  for (int i = 1; i <= Ats.natoms; ++i) {
    const atom_type& a = Ats.atom(i);
    if (a.ThType != "aniso") continue;
    // Each known kind sets beta when a cell is given, because the principal axes are worked out
    // from beta terms. Without a cell beta stays unset for U and B terms, so the call at the end
    // of the loop must keep its test of Cell.
    vec6f beta;
    if (a.Utype == "beta") {
      beta = a.U;
      write_terms(u, &a, a.Utype, beta);
      if (Cell) {
        write_terms(u, nullptr, "U_ij", ct::convert_betas_u(beta, *Cell));
        write_terms(u, nullptr, "B_ij", ct::convert_betas_b(beta, *Cell));
      }
    } else if (a.Utype == "u_ij") {
      write_terms(u, &a, a.Utype, a.U);
      write_terms(u, nullptr, "B_ij", ct::convert_u_b(a.U));
      if (Cell) {
        beta = ct::convert_u_betas(a.U, *Cell);
        write_terms(u, nullptr, "Beta", beta);
      }
    } else if (a.Utype == "b_ij") {
      write_terms(u, &a, a.Utype, a.U);
      write_terms(u, nullptr, "U_ij", ct::convert_b_u(a.U));
      if (Cell) {
        beta = ct::convert_b_betas(a.U, *Cell);
        write_terms(u, nullptr, "Beta", beta);
      }
    } else {
      continue;  // no terms of a known kind: no tensor line and no axes
    }
    if (Cell) write_principal_axes(u, beta, *Cell);
  }
}

// Writes one Atom line per atom, followed for anisotropic beta or U terms by a tensor line in the
// stored convention. With a cell the other convention is added on a line led by an exclamation
// mark, the mark that also leads the heading.
void write_atoms_ocf(const atom_set_type& Ats, std::optional<int> lun, const std::optional<Cell_Type>& Cell) {
  const int u = lun.value_or(6);
  ff::write_unit(u, "(a)",
                 {"!     Atom   Type       x/a           y/b           z/c           Biso          Occ"});
  for (int i = 1; i <= Ats.natoms; ++i) {
    const atom_type& a = Ats.atom(i);
    ff::write_unit(u, "(a,a7,a,5x,5a14)",
                   {"Atom   ", lab10(a), chem2(a), value_std(a.X(1), a.X_Std(1)), value_std(a.X(2), a.X_Std(2)),
                    value_std(a.X(3), a.X_Std(3)), value_std(a.Biso, a.Biso_std), value_std(a.Occ, a.Occ_Std)});
    if (a.ThType != "aniso") continue;
    if (a.Utype == "beta") {
      write_tensor_line(u, "(a,1x,6a14)", "Beta  ", a.U, a.U_std);
      // The deviations go through the same conversion as the terms. Between U and beta each term
      // is multiplied by its own cell-dependent factor, and its deviation scales by that factor
      // too.
      if (Cell)
        write_tensor_line(u, "(a,6a14)", "!U_ij  ", ct::convert_betas_u(a.U, *Cell), ct::convert_betas_u(a.U_std, *Cell));
    } else if (a.Utype == "u_ij") {
      write_tensor_line(u, "(a,6a14)", "U_ij  ", a.U, a.U_std);
      if (Cell)
        write_tensor_line(u, "(a,6a14)", "!Beta  ", ct::convert_u_betas(a.U, *Cell), ct::convert_u_betas(a.U_std, *Cell));
    }
  }
}

// Writes the heading, the cell with its deviations, the symmetry and then the atoms. The cell is
// passed on, so write_atoms_ocf can add the converted tensor lines.
void write_ocf(int lun, const Cell_Type& Cell, const group_symmetry_type& SpG, const atom_set_type& Ats) {
  ff::write_unit(lun, "(a)", {"!  Automatically generated OCF file (Write_OCF)"});
  ff::write_unit(lun, "(a)", {"!  "});
  const out_item items[7] = {"Cell ",
                             value_std(Cell.cell(1), Cell.cell_std(1)),
                             value_std(Cell.cell(2), Cell.cell_std(2)),
                             value_std(Cell.cell(3), Cell.cell_std(3)),
                             value_std(Cell.ang(1), Cell.ang_std(1)),
                             value_std(Cell.ang(2), Cell.ang_std(2)),
                             value_std(Cell.ang(3), Cell.ang_std(3))};
  ff::write_unit(lun, "(a,6a12)", std::span<const out_item>(items));
  // A group with no table symbol (built from operators) is written as all
  // its operators, one SYMM line each, so that the file reads back.
  const std::string symb = trim(SpG.SPG_Symb);
  if (symb.empty() || symb == "unknown") {
    ff::write_unit(lun, "(a)", {"!  Space group without a table symbol: all its operators"});
    // A multiplicity above Max_SymOps writes the first Max_SymOps operators and no more.
    for (int i = 1; i <= std::min(SpG.Multip, crystallographic_symmetry::Max_SymOps); ++i)
      ff::write_unit(lun, "(a,a)", {"SYMM  ", trim(SpG.SymopSymb(i))});
  } else {
    ff::write_unit(lun, "(a,a)", {"Spgr  ", out_item::text(SpG.SPG_Symb, 20)});
  }
  write_atoms_ocf(Ats, lun, Cell);
}

}  // namespace crystlib::atom_module
