// Module io_formats, CIF part: the item readers that take a crystal apart
// from a CIF held in memory as lines (cell, space-group symbols, operators,
// formula, title, Z, wavelength, atom sites), the whole-file reader of one
// data block, and the two CIF skeletons written for a user to complete.
//
// Every reader works on the lines lines(1..size) and a range n_ini..n_end of
// line numbers; n_ini moves to the line where the item was found. Data names
// are found anywhere in a line, in any case; the names of the current IUCr
// dictionary (_space_group_name_H-M_alt, _space_group_name_Hall,
// _space_group_symop_operation_xyz, _space_group_IT_number) are read as the
// same items as the older _symmetry_ names. Values may be quoted with ' or ",
// or unquoted; "?" and "." (and "#") stand for a missing value.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/otl_atom_mod.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"

namespace crystlib::io_formats {

// Operator texts the whole-file reader holds, and their length.
inline constexpr int Max_Cif_Oper = 192;
inline constexpr int Len_Cif_Oper = 60;
// Longest cell length (angstrom) the whole-file reader takes.
inline constexpr float Max_Cif_Cell_Length = 10000.0f;
// Length of the space-group symbol of the whole-file reader.
inline constexpr int Len_Cif_Spgr = 20;
// Conversion of isotropic U to B: 8 pi^2.
inline constexpr float Cif_Eight_Pi2 = 78.95683f;

// Messages of the CIF readers (stored in err_mess_form).
inline constexpr std::string_view Mess_Cif_Atoms = " Error reading atoms";
inline constexpr std::string_view Mess_Cif_Phases = " => Too many phases in this file";
inline constexpr std::string_view Mess_Cif_No_Symmetry = " => No Space Group/No Symmetry information in this file";
inline constexpr std::string_view Mess_Cif_Too_Many_Ops = " => Too many symmetry operators in this file";
// Followed by the symmetry module's own message.
inline constexpr std::string_view Mess_Cif_Bad_Group = " => The space group of this file cannot be built:";

// ---------------------------------------------------------------- item readers
// None of them touches the module error state: a missing or unreadable item
// leaves the default given with each.

// a, b, c, alpha, beta, gamma from _cell_length_a ... _cell_angle_gamma, each
// read from its own line as one number, optionally with its deviation in
// brackets (5.4321(3)). Defaults 1, 1, 1, 90, 90, 90 and deviations 0.
// n_ini ends at the line of _cell_angle_gamma when that was read.
void read_cif_cell(std::span<const std::string> lines, int& n_ini, int n_end, crystal_types::vec6f& cell_par,
                   crystal_types::vec6f* cell_par_std = nullptr);

// _publ_section_title: the value on its line, or on the next line, or the
// first line of a text field; quotes removed. Blank when missing or "?".
void read_cif_title(std::span<const std::string> lines, int& n_ini, int n_end, std::string& title);

// _cell_formula_units_Z as an integer; 0 when missing.
void read_cif_z(std::span<const std::string> lines, int& n_ini, int n_end, int& z);

// _diffrn_radiation_wavelength in angstrom (a bracketed deviation is allowed
// and dropped); 0.71073 when missing.
void read_cif_lambda(std::span<const std::string> lines, int& n_ini, int n_end, float& lambda);

// _chemical_formula_sum ('C12 H10 N2 O'): n_elem_type element symbols in
// elem_type (case kept) and their counts in n_elem. At most as many elements
// as elem_type (and n_elem, when given) can hold; further ones are dropped.
// Defaults: 0, blank symbols, counts 0. The formula must be quoted.
void read_cif_cont(std::span<const std::string> lines, int& n_ini, int n_end, int& n_elem_type,
                   std::span<std::string> elem_type, std::span<float>* n_elem = nullptr);
inline void read_cif_cont(std::span<const std::string> lines, int& n_ini, int n_end, int& n_elem_type,
                          farray<std::string, 1>& elem_type, farray<float, 1>* n_elem = nullptr) {
  std::span<float> counts;
  if (n_elem) counts = n_elem->span();
  read_cif_cont(lines, n_ini, n_end, n_elem_type, elem_type.span(), n_elem ? &counts : nullptr);
}

// Hermann-Mauguin symbol from _symmetry_space_group_name_H-M or
// _space_group_name_H-M_alt, cut to spgr_len characters (0: no limit), with
// its setting suffix rewritten to the form of the settings table: origin
// choice 1 ":1" ("F d -3 m S1", "F d -3 m :1"), rhombohedral axes ":R"
// ("R -3 c R", "R -3 c :R"), and no suffix for hexagonal axes or origin
// choice 2 ("R -3 c H", "R -3 c :H", "P 4/n b m Z", "F d -3 m :2"). Blank when
// missing.
void read_cif_hm(std::span<const std::string> lines, int& n_ini, int n_end, std::string& spgr,
                 std::size_t spgr_len = 0);

// Hall symbol from _symmetry_space_group_name_Hall or _space_group_name_Hall,
// cut to spgr_len characters (0: no limit). Blank when missing.
void read_cif_hall(std::span<const std::string> lines, int& n_ini, int n_end, std::string& spgr,
                   std::size_t spgr_len = 0);

// Space-group number from _space_group_IT_number or
// _symmetry_Int_Tables_number; 0 when missing.
void read_cif_it_number(std::span<const std::string> lines, int& n_ini, int n_end, int& number);

// The operator texts of _symmetry_equiv_pos_as_xyz or
// _space_group_symop_operation_xyz: the value on the data-name line, then the
// operator column of the rows after the loop header, up to the next data
// name, loop_ or data block (blank lines and comments are passed over). Each
// text is cut to oper_len characters (0: no limit); at most oper_symm.size()
// texts are stored, and n_listed (when given) receives the number the file
// lists, which may be larger. n_left (when given) receives the values of a
// last loop row cut short (0 when the loop is whole); they are not read as an
// operator. n_ini ends at the line that ended the list.
void read_cif_symm(std::span<const std::string> lines, int& n_ini, int n_end, int& n_oper,
                   std::span<std::string> oper_symm, std::size_t oper_len = 0, int* n_listed = nullptr,
                   int* n_left = nullptr);
inline void read_cif_symm(std::span<const std::string> lines, int& n_ini, int n_end, int& n_oper,
                          farray<std::string, 1>& oper_symm, std::size_t oper_len = 0, int* n_listed = nullptr,
                          int* n_left = nullptr) {
  read_cif_symm(lines, n_ini, n_end, n_oper, oper_symm.span(), oper_len, n_listed, n_left);
}

// The atom-site loop (label, type symbol, x, y, z, occupancy, U or B iso) and
// the anisotropic loop (U11..U23 or B11..B23 by label) into A, as written:
// Utype "u_ij", Biso = 8 pi^2 Uiso; an atom of the anisotropic loop gets its
// six U terms, ThType "aniso" and Biso 0. Each loop is found by its data
// names wherever it stands in the range (the anisotropic loop may come
// first). Anisotropic rows are matched to the atoms by their whole label. A
// missing or unknown occupancy is 1. A type symbol with a charge (Ti4+, O2-)
// sets the atom's Charge; so does _atom_type_oxidation_number for a type
// symbol that carries none.
// Errors in err_form, with n_atom 0 and A empty: no x, y or z column
// (" Error reading atoms"); and, " Error reading atoms: " followed by what
// and where, a coordinate, occupancy or U term that is not a number ("?" and
// "." included), a loop with no rows, a loop whose last row is cut short, an
// atom marked Uani or Bani (_atom_site_adp_type) without its anisotropic row.
// Nothing inside a text field (";" lines) is taken for a data name or a loop.
// The error state is not cleared on entry.
void read_cif_atom(std::span<const std::string> lines, int& n_ini, int n_end, int& n_atom,
                   atom_module::atom_set_type& A);

// ---------------------------------------------------------------- whole file

// Cell, space group and atoms of data block iphase (1 when absent) of the
// CIF lines(1..nlines), whatever the number of blocks. Blocks start at lines
// beginning with "data_"; a first block "data_global" is passed over. Data
// names written in the dotted form (_cell.length_a) are read as their
// underscore forms. The six cell items must all be there, be numbers and
// make a cell. The listed operators are the group; the symbols name it: when
// both are there and the operators are not those of the symbol's group, the
// group is built from the operators and warn_form says so (so it does when
// the operators build nothing and the symbol is used). Without operators the
// group comes from a tabulated Hermann-Mauguin symbol, the Hall symbol, an
// untabulated Hermann-Mauguin symbol, the space-group number.
// Atoms get their site multiplicity (Mult), Occ scaled by Mult / Multip, B
// from U, and betas for anisotropic atoms (Utype "beta").
// Failures in err_form (not cleared on entry; a state already set after the
// cell is read makes it return): no such block, a missing or impossible cell
// item (named), a text field without its closing ";" line, a loop with data
// names and no values (named), the atom errors of read_cif_atom, an operator
// loop cut short, no symmetry, too many operators, a group that cannot be
// built.
void readn_set_xtal_cif(std::span<const std::string> lines, int nlines, crystal_types::Cell_Type& Cell,
                        crystallographic_symmetry::group_symmetry_type& SpG, atom_module::atom_set_type& A,
                        std::optional<int> iphase = std::nullopt);

// ---------------------------------------------------------------- writers
// Each file is written under a temporary name in its directory and renamed
// into place; a failure to open, write or rename it sets err_form with a
// message naming the file (the state is not cleared on entry) and leaves any
// earlier file of that name as it was. A unit of the program open on the
// file is closed first.

// A data block for a powder profile: data_profile, _pd_block_id (the number,
// "?" for 0) and the loop of profile points with one placeholder row.
void write_cif_powder_profile(std::string_view filename, int block_num);

// The submission template of a structure report: data_global with the
// processing, submission, title and text sections, then the structure's data
// block (data_<block_name>, data_? when blank) in the single-crystal
// (data_kind 0) or powder (1) variant, or in neither variant (other values).
void write_cif_template(std::string_view filename, int data_kind, std::string_view block_name);

}  // namespace crystlib::io_formats
