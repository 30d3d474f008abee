// The older plotter's crystallographic tools: the powder reflection list of a
// cell and a space group ("gen_hkl.out"), the space-group information
// dialogue ("sg.out"), the unit-cell volume, the molecular weight of a
// composition, and the input file (".SAT") of the supercell program written
// from the selected points. Every entry point takes no arguments and works on
// the plotter's state; the menu commands 1001-1004 and 4095 call them.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"

// ---- The parameter record of the supercell search (tqr_cell.cpp) ----
// One record for the whole run of the plotter; each dialog opens with the
// values accepted last. Its cell is also the cell of the volume calculator.
namespace tarquil::supercell_module {

inline std::string TITLE;  // 80 characters
inline int NOBS = 0;
inline float TOL = 0.0f;
inline int NSOL = 0;
inline int IDAT = 0;       // 1 2theta (degrees), 2 1/d (reciprocal angstroms)
inline int IND = 0;        // 1 triclinic, 2 monoclinic, 3 orthorhombic
inline int KVT = 0;        // 0 commensurate, 1 incommensurate
inline float a = 0.0f, b = 0.0f, c = 0.0f, alpha = 0.0f, beta = 0.0f, gamma = 0.0f;
inline float wavelength = 0.0f;
// Commensurate search.
inline int i_Amax = 0, i_Bmax = 0, i_Cmax = 0, NTRIALS = 0, CSYSTEM = 0;
inline float delta_A = 0.0f, delta_B = 0.0f, delta_C = 0.0f, delta_Alfa = 0.0f, delta_Beta = 0.0f,
             delta_Gamma = 0.0f;
// Incommensurate search.
inline int ILAT = 0, N_harmonic = 0, IAXE = 0;
inline int IXY = 0, IZ0 = 0, IYZ = 0, IX0 = 0, IXZ = 0, IY0 = 0, ICOND = 0;
inline float Kx_min = 0.0f, Kx_max = 1.0f, Ky_min = 0.0f, Ky_max = 1.0f, Kz_min = 0.0f, Kz_max = 1.0f;
inline int N_div_a = 0, N_div_b = 0, N_div_c = 0;
inline float R_admis = 0.0f;
// The path chosen last in the file-save dialog of the command (this run).
inline std::string sat_path;

inline constexpr int title_length = 80;

// The command: the first dialog, the search dialog its KVT selects, the file.
void save_as_supercell_file();
// The first dialog (title, observations, kind of search, cell, wavelength);
// click_on_ok 1 when confirmed with every value accepted.
void dialog_box_supercell();
// error 1 when the text (of length characters) is blank, is no real number
// in free format, or gives a number below 0.0001; else 0.
void verif_edit_box(std::string_view text, int& error, int length = 256);
// The commensurate and the incommensurate search dialogs.
void dialog_box_kvt_0();
void dialog_box_kvt_1();
// The lines of the file from the record and the selected points (column
// Npat + sup of the store); NOBS above the points held is capped at them.
std::vector<std::string> sat_file_lines();
// The record's start values (the plotter's start).
void reset_supercell_module();

}  // namespace tarquil::supercell_module

// ---- The space-group list of the hkl-list dialog (lsg_mod.cpp, generated) ----
namespace tarquil::list_space_groups_module {

inline constexpr int n_space_groups = 230;
inline constexpr int symbol_length = 32;
// Row n - 1 holds the symbol of group n (empty until filled).
inline std::array<std::string, n_space_groups> space_group_symbols{};
void definition_space_groups();

}  // namespace tarquil::list_space_groups_module

// ---- The reflection list of a cell and a space group (tqr_gen_hkl.cpp) ----
namespace tarquil::hkl_gen_module {

inline crystlib::vec3f cell_lengths{}, cell_angles{};
inline float wavelength = 0.0f, two_theta_min = 0.0f, two_theta_max = 0.0f;
inline float stl_min = 0.0f, stl_max = 0.0f;
inline std::string spg_symbol;  // 20 characters
inline int spg_number = 0;
inline int num_ref = 0;
inline int hkl_list_window = 0;
inline bool hkl_gen_initialised = false;
inline crystlib::crystallographic_symmetry::group_symmetry_type hkl_gen_group;
inline crystlib::crystal_types::Cell_Type hkl_gen_cell;

// The largest list the tool makes: a capacity estimate above it is refused.
inline constexpr int max_reflections = 1000000;
inline constexpr int spg_symbol_length = 20;

// The whole tool: dialog, cell constraints, generation, "gen_hkl.out" in
// data_directory and its "HKL list:" window.
void hkl_generation();
// The dialog; ok true when confirmed with every value accepted.
void get_hkl_generation_parameters(bool& ok);
// The cell constraints of the crystal system of spg_number.
void verif_cell_parameters();
// 2theta (degrees) of sin(theta)/lambda stl at wavelength lambda; 180 when
// lambda stl reaches 1.
void calcul_2theta(float stl, float lambda, float& two_theta);
// Entry n of the dialog's list: n in 3 columns, ". " and row n of the table.
std::string space_group_entry(int n);
// The lines of "gen_hkl.out" for the current state and a list in the order
// given (h, k, l, multiplicity, sin(theta)/lambda).
struct hkl_line {
  int h = 0, k = 0, l = 0, mult = 0;
  float stl = 0.0f;
};
// Generates the sorted list of the current state (cell and group built);
// false with the library's message when the group or the cell is refused,
// or when the capacity estimate is above max_reflections.
bool generate_hkl_list(std::vector<hkl_line>& list, std::string& message);

}  // namespace tarquil::hkl_gen_module

// ---- Space-group information (tqr_sg.cpp) ----
namespace tarquil::sg_info {

// The dialogue: prompt window, one group after another, "sg.out" in
// data_directory shown in the output window; an empty line (or the prompt
// window closed) ends it.
void get_spg_info();
// The file's full name.
std::string sg_out_file();

}  // namespace tarquil::sg_info

// ---- Unit-cell volume (tqr_vol.cpp) ----
namespace tarquil::uc_volume_module {

void uc_volume();
void get_unit_cell_parameters(bool& ok);
// The volume of the supercell record's cell; false (volume 0) when the angles
// form no cell.
bool volume_calculation(float& volume);
// The text of the message box (lines separated by line feeds).
std::string volume_message(float volume);

}  // namespace tarquil::uc_volume_module

// ---- Atomic weights (w8_atom.cpp, generated) and the molecular weight (w8_mol.cpp) ----
namespace tarquil::weight_module {

inline constexpr int n_slots = 201;
inline constexpr int deuterium_slot = 201;
inline crystlib::farray<std::string, 1> element_symbols{crystlib::farray<std::string, 1>(n_slots)};
inline crystlib::farray<float, 1> atomic_weights{crystlib::farray<float, 1>(n_slots)};

}  // namespace tarquil::weight_module

namespace tarquil::atomic_data {
void definition_data();
}  // namespace tarquil::atomic_data

namespace tarquil::molecular_weight_module {

inline constexpr int max_elements = 10;
void molecular_weight();

}  // namespace tarquil::molecular_weight_module

// ---- The entry points under one name, for the command hook ----
namespace tarquil::cryst_tools {
using tarquil::hkl_gen_module::hkl_generation;
using tarquil::molecular_weight_module::molecular_weight;
using tarquil::sg_info::get_spg_info;
using tarquil::supercell_module::save_as_supercell_file;
using tarquil::uc_volume_module::uc_volume;
}  // namespace tarquil::cryst_tools
