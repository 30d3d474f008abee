// Module four_parametros: the whole state of one run of the Fourier-map
// program, shared by its modules (four_operations, four_fft, four_info,
// four_peaks). Every step of the run reads and writes it and reports a
// failure through err_four after writing its message.
#pragma once

#include <complex>
#include <string>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_atom_mod.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"

namespace fourier::four_parametros {

using crystlib::farray;

// ---------------------------------------------------------------- constants

inline constexpr const char* release = "04.04";
// The system the program runs on, 32 characters.
inline const std::string platform_text = "(Version:Linux)                 ";
inline constexpr int max_atoms = 800;
inline constexpr int max_ref = 100000;
inline constexpr int Len_File = 150;

// Units of the listing and of the peaks file.
inline constexpr int lun_out = 22;
inline constexpr int lun_pks = 25;
inline constexpr int lun_inp = 21;
inline constexpr int lun_hkl = 23;
inline constexpr int lun_atm = 24;

// ---------------------------------------------------------------- records

struct four_reflection_type {
  int h = 0, k = 0, l = 0;
  int mult = 0;
  float fo = 0.0f, fc = 0.0f, si = 0.0f;
  float s = 0.0f;
  float w = 0.0f;
  float ph = 0.0f;
  float a = 0.0f, b = 0.0f;
  std::complex<float> coef{};
};

// ---------------------------------------------------------------- state

inline int err_four = 0;
// The banner was shown on the screen when the file names were asked for.
inline bool screen_header_shown = false;

inline std::string file_inp, file_out, file_hkl, file_atm, file_pks, file_bin;

inline std::string title, short_title, spg_symbol;

inline crystlib::crystal_types::Cell_Type cell;
inline crystlib::crystallographic_symmetry::group_symmetry_type spg;
inline crystlib::atom_module::atom_set_type atoms;
inline crystlib::mat3f tran_u{};

inline int cell_given = 0, spgr_given = 0, grid_given = 0, atoms_given = 0, type_given = 0, tran_given = 0,
           refl_given = 0, scan_given = 0, bin_given = 0, columns_given = 0;
// Which limits a "refl" instruction set: an unset limit stands for the data's.
inline int smin_given = 0, smax_given = 0;

inline int files_code = 0;
inline int list_code = 0;
inline int col_h = 0, col_k = 0, col_l = 0, col_fo = 0, col_fc = 0, col_si = 0, col_ph = 0, col_a = 0, col_b = 0;

inline int map_type = 1;
inline int nx = 0, ny = 0, nz = 0;
inline float f000 = 0.0f, scale = 1.0f;
inline float smin = 0.0f, smax = 0.0f;
inline float sigma_factor = 0.0f;
inline int npeaks = 0, npeaks_found = 0;
inline float dist_min = 1.0f, dist_max = 2.5f;
inline float time_ini = 0.0f, time_fin = 0.0f;

// A map of more points is refused before anything is allocated (the map and
// its complex transform take 12 bytes a point); a test harness may lower it.
inline double max_grid_points = 134217728.0;  // 2^27
// The most points along one axis: the transform takes the counts 2^3 .. 2^20.
inline constexpr int max_grid_axis = 1 << 20;

// Results of the synthesis and of the peak search.
inline farray<float, 3> rho;
inline float rho_min = 0.0f, rho_max = 0.0f, rho_ave = 0.0f, rho_sigma = 0.0f;
inline int nref_used = 0;
inline float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f, zmin = 0.0f, zmax = 0.0f;
inline float dx = 0.0f, dy = 0.0f, dz = 0.0f;
inline farray<float, 2> peaks;  // (1:5, 1:npeaks): x, y, z, occupancy factor, density

// Reflection list.
inline int nref = 0;
inline int hmin = 0, hmax = 0, kmin = 0, kmax = 0, lmin = 0, lmax = 0;
inline farray<four_reflection_type, 1> reflections;

}  // namespace fourier::four_parametros
