// Module io_formats: SHELX instruction files (.ins, .res). The readers of the
// single instructions (TITL, CELL/ZERR, LATT, SYMM, SFAC/UNIT, FVAR) and of
// the atom lines, the reader of a whole file into a cell, a space group and
// atoms, and the writer of an instruction template.
//
// An instruction is the first word of its line (any case, leading blanks
// allowed, a residue suffix "_n" too); the text from a "!" on is a comment,
// never read as an instruction or a value. The instruction readers share a
// search cursor n_ini: each search starts there and moves it to the line
// where its instruction was found, so the order of the calls (CELL, LATT,
// SYMM, SFAC, FVAR, atoms) bounds each search. A missing instruction leaves
// its item at the default. A file that holds more of an item than the
// caller's array (operators, SFAC symbols, free variables) is an error in
// err_form; what fits is kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/otl_io_formats_keys.h"

namespace crystlib::io_formats {

// The title: the text after TITL, cut to title_len characters when
// title_len > 0; blank without a TITL line.
void read_shx_titl(const farray<std::string, 1>& filevar, int& n_ini, int n_end, std::string& title,
                   int title_len = 0);

// CELL lambda a b c alpha beta gamma (exactly seven numbers, else zero) and,
// from there, ZERR Z sa sb sc salpha sbeta sgamma (exactly seven numbers,
// else zero). The optional outputs are written only when given.
void read_shx_cell(const farray<std::string, 1>& filevar, int& n_ini, int n_end, vec6f& rcell,
                   vec6f* rcelstd = nullptr, float* wave = nullptr, int* ztype = nullptr);

// The LATT number: 1 unless the LATT line holds exactly one number.
void read_shx_latt(const farray<std::string, 1>& filevar, int& n_ini, int n_end, int& latt);

// The texts of every SYMM line from n_ini on, in file order (each at most 80
// characters, cut to symm_len when symm_len > 0); n_ini ends one line below
// the last SYMM line. More SYMM lines than the array holds is an error.
void read_shx_symm(const farray<std::string, 1>& filevar, int& n_ini, int n_end, int& n_symm,
                   farray<std::string, 1>& symm, int symm_len = 0);

// The symbols of every SFAC line from n_ini on, in file order (cut to
// sfac_len when sfac_len > 0; the coefficients of the long form are passed
// over) and, with unit, the numbers of the UNIT line after the first (at most
// 15). More symbols than the array holds is an error; n_sfac is then the
// room.
void read_shx_cont(const farray<std::string, 1>& filevar, int& n_ini, int n_end, int& n_sfac,
                   farray<std::string, 1>& sfac, farray<float, 1>* unit = nullptr, int sfac_len = 0);

// The numbers of every FVAR line from n_ini on, counted over all of them:
// fvar(1) the overall scale, fvar(2..n_fvar) the free variables of the
// occupancy codes. No FVAR line: n_fvar 1 and every fvar 1.0. More numbers
// than the array holds, or a word that is not a number, is an error; n_fvar
// is then what was read.
void read_shx_fvar(const farray<std::string, 1>& filevar, int& n_ini, int n_end, int& n_fvar,
                   farray<float, 1>& fvar);

// The atoms of lines n_ini..n_end (up to END), rebuilt in at_list: "label
// sfac x y z [sof [U [peak]]]" or "label sfac x y z sof U11 U22 U33 U23 U13
// U12 [peak]", a line ending in "=" going on in the next (so both the 2 + 4
// and the 3 + 3 splits are read). Instruction lines and their continuation
// lines, and difference peaks (Q1, ...), are never atoms; a line is an atom
// when its label starts with a letter and an SFAC number follows it.
// Decoded: fixed coordinates (10+x), occupancies from the free variables
// (21.0 is fv(2), -21.0 is 1 - fv(2), 11.0 is 1 fixed), riding U (-1.2 is
// 1.2 Ueq of the atom it rides on, the nearest non-hydrogen atom before it),
// Ueq and Biso of anisotropic atoms. Errors in err_form, naming the line: an
// SFAC number that names no symbol, a word that is not a number, a count of
// numbers no atom has, a continuation line missing at the end, an occupancy
// code naming a free variable that the FVAR lines do not give.
void read_shx_atom(const farray<std::string, 1>& filevar, int n_ini, int n_end, int n_fvar,
                   const farray<float, 1>& fvar, const farray<std::string, 1>& elem_type, const Cell_Type& celda,
                   atom_set_type& at_list);

// The generators a LATT number adds to the SYMM operators: the inversion
// "-X,-Y,-Z" for a positive number, then the centring translations of |latt|
// (2 I, 3 R obverse, 4 F, 5 A, 6 B, 7 C; 1 and any other value none).
std::vector<std::string_view> shx_latt_generators(int latt);

// Rooms of the whole-file reader.
inline constexpr int Max_Shx_Gen = 192;   // SYMM texts and centring generators
inline constexpr int Max_Shx_Sfac = 15;   // SFAC symbols
inline constexpr int Max_Shx_Fvar = 10;   // free variables

// A whole SHELX file held in file_dat(1..nlines): the cell (frame "A", with
// the ZERR deviations), the space group from the SYMM operators and the
// centring and inversion of LATT, and the atoms with their site
// multiplicities, Biso, and anisotropic terms as betas. Occupancies are
// SHELX site occupancies, which already carry the site-symmetry factor: they
// are kept as decoded. A group that cannot be built, or a file with more
// operators, SFAC symbols or free variables than the rooms above, is reported
// through err_form (the atoms are then left as read, not converted), and so
// are: no CELL line, a CELL line that is not seven numbers or makes no cell,
// a ZERR line that is not seven numbers, no SFAC symbol, and the atom errors
// of read_shx_atom. When err_form is set on entry the atoms are not converted
// either.
void readn_set_xtal_shx(const farray<std::string, 1>& file_dat, int nlines, Cell_Type& Cell,
                        group_symmetry_type& SpG, atom_set_type& A);

// Writes a SHELX instruction template to filename: TITL, CELL, ZERR, LATT,
// SYMM, the SFAC line of the atoms' elements (in order of first appearance;
// an atom without ChemSymb gives the letters that open its label) and the
// UNIT line of their numbers in the cell, the job block of code (0 PATT,
// 1 TREF, 2 a refinement with the atoms: SFAC number, fixed occupancy and
// isotropic U on each line; any other value none), HKLF 4 and END. Clears
// err_form; a group whose inversion centre is away from the origin (no LATT
// number expresses it), or a file that cannot be opened or written, is
// reported through err_form and no file is left in place of the old one.
void write_shx_template(std::string_view filename, int code, std::string_view title, float lambda, int z,
                        const Cell_Type& celda, const group_symmetry_type& SpG, const atom_set_type& Atm);

}  // namespace crystlib::io_formats
