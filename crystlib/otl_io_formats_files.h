// Module io_formats: the entry points that read a structure file from disk
// (keyword structure-input, CIF or SHELX, chosen by a mode) into a cell, a
// space group and atoms, or into a molecular crystal; and the molecules
// (MOLE / MOLEX blocks with their XYZ_FRAME lines) of a structure-input file
// held in memory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/otl_io_formats.h"
#include "crystlib/otl_molecules.h"

namespace crystlib::io_formats {

using molecular_crystals::molcrys_model_type;
using molecular_crystals::mol_model_type;

// Messages of the molecules of a structure-input file (besides those of the
// MOLE block reader, which are passed on cut to 150 characters). Each is
// followed by the molecule's name or the header line.
inline constexpr std::string_view Mess_Frame_Unreadable =
    " Error reading the nine numbers of the XYZ_FRAME line of the molecule: ";
inline constexpr std::string_view Mess_Frame_Undefined =
    " The XYZ_FRAME points do not define a frame for the molecule: ";
inline constexpr std::string_view Mess_Mole_Too_Many_Atoms =
    " The number of atoms of the molecule exceeds the lines left in the file: ";

// Message of a file that is missing or holds no line: "The file <name>
// contains nothing" (the name cut to 141 characters, the whole to 150).
inline constexpr std::string_view Mess_File_Empty_Head = "The file ";
inline constexpr std::string_view Mess_File_Empty_Tail = " contains nothing";

// ---------------------------------------------------------------- molecules of a structure-input file

// Reads every molecule of the structure-input lines file_dat(1..nlines) into
// Molcrys.Mol. A molecule opens at a line whose first word (leading blanks
// removed) is MOLE or MOLEX in any case; each is read by the MOLE block
// reader from that line. An XYZ_FRAME line after a block and before the next
// molecule gives nine numbers (blanks or commas between them): a point on the
// molecule's z axis, a point of its xz plane and its origin, in fractional
// coordinates of Molcrys.Cell; they replace the block's Centre and Angles and
// set EulerMat (set_euler_matrix of OrientKind) and EulerSet. Only the first
// such line after a block is used.
//
// With no molecule in the lines, Molcrys and the error state are left as
// they were. Otherwise NumMol is the number of molecules read completely and
// Mol holds them; after a failed block Mol has one more element holding what
// the block reader left, and reading stops there. The error state is not
// cleared on entry and a success leaves it as it was; the first failure
// (a block the reader refuses, a header whose atom count exceeds the lines
// that follow it, an XYZ_FRAME line that is not nine numbers, points that
// define no frame) is the one reported. A frame failure leaves the molecule
// as its block placed it and the reading goes on.
void readn_set_xtal_ocf_molec(const farray<std::string, 1>& file_dat, int nlines, molcrys_model_type& Molcrys);

// ---------------------------------------------------------------- whole-file readers

// Reads the structure file filenam into Cell, SpG and A. The name may carry
// trailing blanks and either path separator; when no file has that exact
// name, a file whose extension differs from it only in case is read. Every
// line is read whole. Mode (its first three characters, any case) selects
// the format: "cif" (data block Iphase), "shx" (Iphase not used); any other
// text, or none, the keyword structure-input file (phase Iphase, and its job
// block into Job_Info when given). Iphase absent means 1.
//
// A is emptied, and Job_Info and file_list when given, on entry. The error
// state is cleared on entry. A file that is missing or without lines gives
// "The file <name> contains nothing", leaving Cell and SpG untouched.
// Otherwise file_list (when given) receives every line of the file before
// the format is read, and the error state is whatever the format reader
// left.
void readn_set_xtal_structure_split(std::string_view filenam, Cell_Type& Cell, group_symmetry_type& SpG,
                                    atom_set_type& A, std::optional<std::string_view> Mode = std::nullopt,
                                    std::optional<int> Iphase = std::nullopt, job_header_type* Job_Info = nullptr,
                                    file_lines_type* file_list = nullptr);

// The same reading into a molecular crystal: its Cell and SpaceGroup, its
// free atoms (Atm, NumFree) and, for a structure-input file, its molecules
// (Mol, NumMol; read whether or not the cell, group and atoms were read).
// Atm and Mol are emptied and NumFree and NumMol set to 0 on entry. When no
// failure is reported, the free atoms are stored and, when the three cell
// lengths are positive, every molecule is marked as placed in the crystal
// (InCrystal). After a failure the free atoms stay empty and the molecules
// as read; the first failure (of the structure-input reader, before the
// molecules) is the one reported.
void readn_set_xtal_structure_molcr(std::string_view filenam, molcrys_model_type& Molcrys,
                                    std::optional<std::string_view> Mode = std::nullopt,
                                    std::optional<int> Iphase = std::nullopt, job_header_type* Job_Info = nullptr,
                                    file_lines_type* file_list = nullptr);

}  // namespace crystlib::io_formats
