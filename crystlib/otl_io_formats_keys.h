// Module io_formats: the keyword structure-input file (".ocf"). The readers of
// its keyword lines (CELL, SPGR/SUBG, ATOM with its U_IJ/B_IJ/BETA line, TRANS,
// WAVE, RNGSL), the job block (TITLE, NPATT, PHASE_, PATT_, CMDL) and the
// reader of one phase of a file into a cell, a space group and atoms.
//
// Every reader works on the lines of a file held in memory (the line array of
// file_lines_type, line(1) the first) and on a range of line numbers, first
// and last both included; a range running past the array stops at its end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_atom_mod.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_geom_calc.h"
#include "crystlib/otl_symmetry.h"

namespace crystlib::io_formats {

using atom_module::atom_set_type;
using atom_module::atom_type;
using crystal_types::Cell_Type;
using crystal_types::vec6f;
using crystallographic_symmetry::group_symmetry_type;

// ---------------------------------------------------------------- job block

// Lengths of the texts of the job block (values are cut there).
inline constexpr int Len_Job_Title = 120;
inline constexpr int Len_Patt_Typ = 16;
inline constexpr int Len_Phas_Nam = 128;
inline constexpr int Len_Job_Cmd = 128;

// The two limits of a range.
struct range_type {
  float low = 0.0f;
  float high = 0.0f;
  bool operator==(const range_type&) const = default;
};

// The job of a structure-input file: title, phases, patterns with their kind,
// wavelengths or calibration constants and ranges, free command lines. Arrays
// are numbered by pattern (1..Num_Patterns), phase and command line.
//
// A limit that has no finite value (the largest d-spacing of a range starting
// at sin(theta)/lambda = 0, such as 2theta from 0) is +infinity.
struct job_header_type {
  std::string Title;                    // char 120
  int Num_Phases = 0;
  int Num_Patterns = 0;
  int Num_Cmd = 0;
  farray<std::string, 1> Patt_typ;      // char 16: XRAY_2THE, NEUT_2THE, XRAY_SXTA, NEUT_SXTA, NEUT_TOF, XRAY_ENER
  farray<std::string, 1> Phas_nam;      // char 128
  farray<std::string, 1> cmd;           // char 128, allocated only when Num_Cmd >= 1
  farray<range_type, 1> range_stl;      // sin(theta)/lambda
  farray<range_type, 1> range_q;        // 4 pi sin(theta)/lambda
  farray<range_type, 1> range_d;        // d-spacing
  farray<range_type, 1> range_2theta;   // degrees
  farray<range_type, 1> range_Energy;
  farray<range_type, 1> range_tof;
  farray<range_type, 1> Lambda;         // (first, second) wavelength
  farray<float, 1> ratio;               // ratio of the second wavelength
  farray<float, 1> dtt1;                // TOF = dtt1 d + dtt2 d^2; energy = dtt1 / d
  farray<float, 1> dtt2;
};

// Reads the job block of lines i_ini..i_end into job_info (built anew). A
// range without job keywords gives the general job: one phase named like the
// title, one X-ray 2theta pattern (1.5405, 0 to 120 degrees). A PATT_ line
// that does not read as a kind word and five numbers ends the reading there:
// its pattern and the later ones keep their zeros, phase names and command
// lines stay blank (the free-format scanner keeps its message). Reports
// nothing through err_form.
void get_job_info(const farray<std::string, 1>& file_dat, int i_ini, int i_end, job_header_type& job_info);

// ---------------------------------------------------------------- keyword readers

// Every reader but read_file_atomlist starts with init_err_form and reports a
// failure through err_form and err_mess_form. The first and last line
// numbers are never changed.

// Atom of one ATOM line: "ATOM label symbol x y z [Biso [Occ [moment
// [charge]]]]", numbers with optional deviations in brackets. Label cut to 5
// characters; the chemical symbol is the first one or two letters of the
// symbol word; a charge not given (or 0) comes from the symbol word (Fe3+ 3,
// O2- -2, Mn+3 3).
void read_atom(std::string_view line, atom_type& atomo);

// The six anisotropic terms (11 22 33 12 13 23, with deviations) of the line
// that follows an ATOM line ("U_IJ ...", "B_IJ ..." or "BETA ..."), stored
// unconverted with Utype = ulabel and ThType "aniso".
void read_uvals(std::string_view line, atom_type& atomo, std::string_view ulabel);

// The atoms of the ATOM lines of n_ini..n_end (lines beginning "ATOM" in the
// first column, each with its anisotropic line when the next line is one),
// stored from at_list.atom(1); at_list.natoms becomes the number stored. The
// atom array is sized by the caller. A line that fails is left out and its
// message stays only when no later ATOM line is read; more atoms than the
// array holds is an error (" Too many atoms ...") and the atoms that fit are
// kept.
void read_file_atomlist(const farray<std::string, 1>& file_dat, int n_ini, int n_end, atom_set_type& at_list);

// The ATOM lines of n_ini..n_end as named points: label, coordinates, value
// 0 (anisotropic lines are not looked at). The arrays are sized by the
// caller (allocate_point_list); points beyond their room are an error and
// the points that fit are kept.
void read_file_pointlist(const farray<std::string, 1>& file_dat, int n_ini, int n_end,
                         geom_calculations::labelled_points_type& pl);

// Cell with deviations from the first CELL line: exactly six numbers, else
// " Bad Cell Parameters...". Built in the Cartesian frame "A".
void read_file_cellt(const farray<std::string, 1>& file_dat, int n_ini, int n_end, Cell_Type& celda);
// The six plain numbers of the first CELL line, else " Bad Cell Parameters...".
void read_file_cellc(const farray<std::string, 1>& file_dat, int n_ini, int n_end, vec6f& rcell);
// The six numbers of one "CELL a b c alpha beta gamma" line.
void read_cell(std::string_view line, vec6f& rcell);

// The space-group text (a symbol or a number, case kept) after SPGR, or
// after SUBG when sub is given (whatever its value), on the first line
// holding the keyword. A "!" comment after it is not part of it. The text is
// cut to spg_len characters when spg_len > 0. Blank or no such line: " Problems
// reading the Space Group symbol/number".
void read_file_spg(const farray<std::string, 1>& file_dat, int n_ini, int n_end, std::string& spg,
                   std::optional<bool> sub = std::nullopt, int spg_len = 0);

// TRANS t11 t12 t13 t21 t22 t23 t31 t32 t33 o1 o2 o3: the matrix by rows and
// the origin shift; not exactly twelve numbers gives " Bad matrix/origin
// setting...".
void read_file_transf(const farray<std::string, 1>& file_dat, int n_ini, int n_end, mat3f& matrix, vec3f& orig);

// WAVE [lambda1 [lambda2 [ratio]]] (never fails): 1.54056, 1.54056, 0 when
// absent; one wavelength twice and ratio 0; two with ratio 0.5. Numbers past
// the third are not read.
void read_file_lambda(const farray<std::string, 1>& file_dat, int n_ini, int n_end, float& v1, float& v2,
                      float& ratio);

// RNGSL [smin] smax of sin(theta)/lambda (never fails): 0 to 1 when absent.
// Numbers past the second are not read.
void read_file_rngsintl(const farray<std::string, 1>& file_dat, int n_ini, int n_end, float& v1, float& v2);

// ---------------------------------------------------------------- the file reader

// Phases a file may hold (PHASE_ lines); further PHASE_ lines are ignored.
inline constexpr int Max_Ocf_Phases = 20;

// Reads phase iphase (1 when absent) of a structure-input file held in
// file_dat(1..nlines): the cell, the space group built from the SPGR text, and
// the atoms with their site multiplicities and anisotropic terms as betas;
// with job_info, the job block of the phase's lines too. Phase k runs from its
// PHASE_ line to the next one (both included), the whole file without PHASE_
// lines. The atom list is sized for every ATOM line of the file. A failure
// (cell, space-group text, a space group that cannot be built, the last atom)
// is reported through err_form and ends the reading there.
void readn_set_xtal_ocf(const farray<std::string, 1>& file_dat, int nlines, Cell_Type& Cell,
                        group_symmetry_type& SpG, atom_set_type& A, std::optional<int> iphase = std::nullopt,
                        job_header_type* job_info = nullptr);

}  // namespace crystlib::io_formats
