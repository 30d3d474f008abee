// Module molecular_crystals: molecules and molecular crystals as plain atom
// lists, and empirical formulas of atom lists, crystals and molecules.
#include <array>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_chem_scatt.h"
#include "crystlib/otl_molecules.h"
#include "crystlib/otl_string_util.h"

namespace crystlib::molecular_crystals {

using atom_module::atom_set_type;
using atom_module::atom_type;

// ---------------------------------------------------------------- atom lists

void molec_to_atomlist(const mol_model_type& Molec, atom_set_type& Atm, std::optional<std::string_view> kind,
                       const std::optional<Cell_Type>& Cell) {
  // Emptied first, so that each early return below leaves an empty list and not the atoms of a
  // previous call.
  atom_module::allocate_atom_list(0, Atm);
  const int n = Molec.NumAtoms;
  if (n < 1) return;
  char want = 'F';
  if (kind) {
    const std::string k = trim(*kind);
    // Only the first letter left after trimming counts: "Cartesian" asks for 'C', while "cart"
    // gives 'c' and a blank text ' ', neither of which is a known kind.
    want = k.empty() ? ' ' : k[0];
  }
  const char have = char_at(Molec.CoorKind, 1);

  // The conversions work in place on a non-const record, so they get a copy. They may also
  // renumber the atoms, which is why names and codes below are read from w and not from Molec.
  mol_model_type w = Molec;
  auto known = [](char c) { return c == 'C' || c == 'F' || c == 'S' || c == 'Z'; };
  // An unknown letter on either side, or equal kinds, skips the conversion without an error and
  // the values are copied as they stand.
  if (known(want) && known(have) && want != have) {
    // Every conversion to or from fractional coordinates needs the cell.
    if ((want == 'F' || have == 'F') && !Cell) return set_err_molec("You need the Cell_Type on this routine");
    // Since want and have differ, exactly one conversion runs. run_step keeps an error left by an
    // earlier call from being mistaken for a failure of this one.
    const bool ok = detail::run_step([&] {
      switch (have) {
        case 'C':
          if (want == 'F') cartesian_to_fractional(w, *Cell);
          if (want == 'S') cartesian_to_spherical(w);
          if (want == 'Z') cartesian_to_zmatrix(w, nullptr, Cell);
          break;
        case 'F':
          if (want == 'C') fractional_to_cartesian(w, *Cell);
          if (want == 'S') fractional_to_spherical(w, *Cell);
          if (want == 'Z') fractional_to_zmatrix(w, *Cell);
          break;
        case 'S':
          if (want == 'C') spherical_to_cartesian(w);
          if (want == 'F') spherical_to_fractional(w, *Cell);
          if (want == 'Z') spherical_to_zmatrix(w, nullptr, Cell);
          break;
        // The default case is "Z", as known(have) has ruled out any other letter.
        default:
          if (want == 'C') zmatrix_to_cartesian(w);
          if (want == 'F') zmatrix_to_fractional(w, *Cell);
          if (want == 'S') zmatrix_to_spherical(w);
          break;
      }
    });
    // The list stays empty and the error state holds the conversion's message.
    if (!ok) return;
  }

  atom_module::allocate_atom_list(n, Atm);
  for (int i = 1; i <= n; ++i) {
    atom_type& A = Atm.atom(i);
    A.Lab = w.AtName(i);
    A.SfacSymb = w.AtSymb(i);
    scattering_chemical_tables::get_chemsymb(A.SfacSymb, A.ChemSymb);
    A.Active = true;
    A.Z = w.AtZ(i);
    // The molecule record carries no symmetry, so the multiplicity is simply 1.
    A.Mult = 1;
    for (int k = 1; k <= 3; ++k) {
      A.X(k) = w.I_coor(k, i);
      // The codes are taken from the same column of w as the coordinate, so they stay with their
      // atom after a renumbering.
      A.MX(k) = w.mI_Coor(k, i);
      A.LX(k) = w.lI_coor(k, i);
    }
    A.Occ = w.occ(i);
    A.MOcc = w.mocc(i);
    A.LOcc = w.locc(i);
    A.Biso = w.biso(i);
    A.MBiso = w.mbiso(i);
    A.LBiso = w.lbiso(i);
  }
}

void molcrys_to_atomlist(const molcrys_model_type& Molcrys, atom_set_type& Atm) {
  atom_module::allocate_atom_list(0, Atm);
  // The list holds exactly the atoms filled: the free atoms, then those of
  // every placed molecule up to the first that fails to convert.
  std::vector<atom_type> list;
  // The smaller of count and array size bounds the loop, so a count that exceeds the array reads
  // nothing past its end.
  const int nfree = std::min(Molcrys.NumFree, Molcrys.Atm.size());
  // Counting from lbound makes the loop independent of the array's first index.
  for (int i = 1; i <= nfree; ++i) list.push_back(Molcrys.Atm(Molcrys.Atm.lbound(1) + i - 1));
  const int nmol = std::min(Molcrys.NumMol, Molcrys.Mol.size());
  for (int m = 1; m <= nmol; ++m) {
    const mol_model_type& M = Molcrys.Mol(Molcrys.Mol.lbound(1) + m - 1);
    // A molecule that is not placed has no position in this cell; it is passed over without an
    // error.
    if (M.NumAtoms < 1 || !M.InCrystal) continue;
    atom_set_type part;
    // The first failure ends the list but keeps the atoms gathered so far, so a caller must look
    // at Err_Molec and not only at whether the list is empty.
    if (!detail::run_step([&] { molec_to_atomlist(M, part, "F", Molcrys.Cell); })) break;
    for (int i = 1; i <= part.natoms; ++i) list.push_back(part.atom(i));
  }
  if (list.empty()) return;
  atom_module::allocate_atom_list(static_cast<int>(list.size()), Atm);
  for (int i = 1; i <= Atm.natoms; ++i) Atm.atom(i) = list[static_cast<std::size_t>(i - 1)];
}

// ---------------------------------------------------------------- empirical formulas

namespace {

using scattering_chemical_tables::Chem_Info;
using scattering_chemical_tables::num_chem_info;

// Counts atoms per row of the element table and writes the formula. The
// table is filled for the call when absent and released again only then:
// a table that other code holds stays.
class formula_counter {
 public:
  // Remembers whether the table was absent, so that the destructor releases it only if this object
  // filled it.
  formula_counter() : filled_here_(!Chem_Info.allocated()) {
    if (filled_here_) scattering_chemical_tables::set_chem_info();
  }
  ~formula_counter() {
    if (filled_here_) scattering_chemical_tables::remove_chem_info();
  }
  // A copy would carry filled_here_ along and release the table a second time, possibly while the
  // other object still reads it.
  formula_counter(const formula_counter&) = delete;
  formula_counter& operator=(const formula_counter&) = delete;

  // One atom of the two-character symbol s, matched without regard to case
  // on both characters; a symbol of no element is skipped.
  void add(std::string_view s) {
    // The key is two upper-case characters padded with blanks: "c" becomes "C " and "Cl" becomes
    // "CL". Without the padding a one-letter symbol could differ from its table entry in length
    // alone.
    const std::string key = pad(string_utilities::u_case(s.substr(0, std::min<std::size_t>(s.size(), 2))), 2);
    for (int j = 1; j <= num_chem_info; ++j) {
      // The table's symbol is compared as stored, so the match relies on the table being in upper
      // case.
      if (pad(Chem_Info(j).Symb, 2) == key) {
        ++counts_[static_cast<std::size_t>(j - 1)];
        return;
      }
    }
  }

  void write(std::string& Formula, float* Form_Weight, int formula_len) const {
    double weight = 0.0;
    std::string f;
    for (int j = 1; j <= num_chem_info; ++j) {
      const int c = counts_[static_cast<std::size_t>(j - 1)];
      if (c == 0) continue;
      const std::string& symb = Chem_Info(j).Symb;
      std::string elem = symb.substr(0, 1) + string_utilities::l_case(symb.substr(1));
      // The count is written in five columns and trimmed, so 12 gives "12" and a single atom gives
      // "1". With formula_len 5, "H12" and "C6" fill the text and a following "O6" is cut off; a
      // cut can also fall inside a count.
      f = cut(rtrim(f) + rtrim(elem) + trim(fortran_format::write("(i5)", {c})), static_cast<std::size_t>(formula_len));
      // The weight includes elements that no longer fit into the text, and is summed in double
      // before being narrowed to float.
      weight += static_cast<double>(c) * static_cast<double>(Chem_Info(j).AtWe);
    }
    Formula = f;
    if (Form_Weight) *Form_Weight = static_cast<float>(weight);
  }

 private:
  bool filled_here_;
  std::array<int, num_chem_info> counts_{};
};

// Sets the result for input without atoms, so the callers below can return early with a blank
// formula and zero weight.
void empty_formula(std::string& Formula, float* Form_Weight) {
  Formula.clear();
  if (Form_Weight) *Form_Weight = 0.0f;
}

}  // namespace

void empiric_formula_fatom(const atom_set_type& Atom_List, std::string& Formula, float* Form_Weight, int formula_len) {
  empty_formula(Formula, Form_Weight);
  const int n = std::min(Atom_List.natoms, Atom_List.atom.size());
  if (n <= 0) return;
  // Built only after the empty case has returned, so the element table is not filled for nothing.
  formula_counter fc;
  for (int i = 1; i <= n; ++i) fc.add(Atom_List.atom(Atom_List.atom.lbound(1) + i - 1).ChemSymb);
  fc.write(Formula, Form_Weight, formula_len);
}

void empiric_formula_molcrys(const molcrys_model_type& Molcrys, std::string& Formula, float* Form_Weight,
                             int formula_len) {
  empty_formula(Formula, Form_Weight);
  if (Molcrys.NumFree <= 0 && Molcrys.NumMol <= 0) return;
  formula_counter fc;
  const int nfree = std::min(Molcrys.NumFree, Molcrys.Atm.size());
  for (int i = 1; i <= nfree; ++i) fc.add(Molcrys.Atm(Molcrys.Atm.lbound(1) + i - 1).ChemSymb);
  const int nmol = std::min(Molcrys.NumMol, Molcrys.Mol.size());
  // Molecules count here whether placed or not, while molcrys_to_atomlist leaves out the unplaced
  // ones; the two can therefore differ for the same crystal.
  for (int m = 1; m <= nmol; ++m) {
    const mol_model_type& M = Molcrys.Mol(Molcrys.Mol.lbound(1) + m - 1);
    // The first two characters of the symbol as they stand.
    for (int i = 1; i <= M.NumAtoms; ++i) fc.add(substr1(M.AtSymb(i), 1, 2));
  }
  fc.write(Formula, Form_Weight, formula_len);
}

void empiric_formula_molec(const mol_model_type& Molecule, std::string& Formula, float* Form_Weight,
                           int formula_len) {
  empty_formula(Formula, Form_Weight);
  if (Molecule.NumAtoms <= 0) return;
  formula_counter fc;
  std::string symb;
  for (int i = 1; i <= Molecule.NumAtoms; ++i) {
    // The symbol goes through get_chemsymb first, whereas empiric_formula_molcrys takes the first
    // two characters of AtSymb directly.
    scattering_chemical_tables::get_chemsymb(Molecule.AtSymb(i), symb);
    fc.add(symb);
  }
  fc.write(Formula, Form_Weight, formula_len);
}

}  // namespace crystlib::molecular_crystals
