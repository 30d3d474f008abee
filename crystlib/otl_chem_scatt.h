// Module scattering_chemical_tables: the library's reference tables of the
// elements (weights, radii, oxidation states with ionic radii, neutron
// constants), of anomalous dispersion, and of X-ray and magnetic form factors,
// with the lookups by chemical symbol. Every table is absent at program start,
// is built from constants compiled into the library by its set_ routine and
// freed by its remove_ routine; nothing is read from a file.
#pragma once

#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"

namespace crystlib::scattering_chemical_tables {

// Row counts of the tables; readers scan these fixed counts.
inline constexpr int num_chem_info = 108;
inline constexpr int num_delta_fp_fpp = 98;
inline constexpr int num_magnetic_form = 116;
inline constexpr int num_magnetic_j2 = 95;
inline constexpr int num_magnetic_j4 = 95;
inline constexpr int num_magnetic_j6 = 38;
inline constexpr int num_xray_form = 214;
// Row of Magnetic_Form that row 1 of Magnetic_j6 belongs to.
inline constexpr int magnetic_j6_first_row = 58;

// One element of Chem_Info. Symb is the upper-case symbol ("FE", "O"),
// Name the English name; 0 in a numeric field means no value is tabulated.
// Units: g/mol, Angstrom, cm^3/mol, 10^-12 cm, barn.
struct element_row_type {
  std::string Symb;
  std::string Name;
  int Z = 0;
  float AtWe = 0.0f;    // atomic weight
  float RCov = 0.0f;    // covalent radius
  float RWaals = 0.0f;  // van der Waals radius
  float VAtm = 0.0f;    // atomic volume
  fvec<int, 5> Oxid{};  // oxidation states, listed ones first, then 0
  fvec<float, 5> Rion{};  // ionic radius of the state of the same slot
  float SctF = 0.0f;    // bound coherent neutron scattering length (Fermi length)
  float SedInc = 0.0f;  // incoherent scattering cross-section
  float Sea = 0.0f;     // absorption cross-section at 2200 m/s
};

// One row of Anomalous_ScFac: lower-case symbol, f' and f'' in electrons at
// the K-alpha radiation of Cr, Fe, Cu, Mo and Ag (columns 1 to 5).
struct dispersion_row_type {
  std::string Symb;
  fvec<float, 5> Fp{};
  fvec<float, 5> Fpp{};
};

// One row of a magnetic form-factor table: upper-case ion label, and the
// coefficients A, a, B, b, C, c, D of
//   <j0>(s) = A exp(-a s^2) + B exp(-b s^2) + C exp(-c s^2) + D
//   <jn>(s) = s^2 (A exp(-a s^2) + B exp(-b s^2) + C exp(-c s^2) + D), n = 2, 4, 6.
struct magnetic_ff_row_type {
  std::string Symb;
  fvec<float, 7> SctM{};
};

// One row of Xray_Form: lower-case species label ("fe+3", "cv"), atomic
// number, and f0(s) = sum a(i) exp(-b(i) s^2) + c.
struct xray_ff_row_type {
  std::string Symb;
  int Z = 0;
  fvec<float, 4> a{};
  fvec<float, 4> b{};
  float c = 0.0f;
};

// The tables, rows numbered from 1; unallocated means absent.
inline farray<element_row_type, 1> Chem_Info;
inline farray<dispersion_row_type, 1> Anomalous_ScFac;
inline farray<magnetic_ff_row_type, 1> Magnetic_Form;
inline farray<magnetic_ff_row_type, 1> Magnetic_j2;
inline farray<magnetic_ff_row_type, 1> Magnetic_j4;
inline farray<magnetic_ff_row_type, 1> Magnetic_j6;
inline farray<xray_ff_row_type, 1> Xray_Form;

// Fillers: create the table(s) when absent, then store every row again.
void set_chem_info();
void set_delta_fp_fpp();
void set_magnetic_form();
void set_xray_form();

// Releases: free each table that is present; nothing happens otherwise.
void remove_chem_info();
void remove_delta_fp_fpp();
void remove_magnetic_form();  // Magnetic_Form, Magnetic_j2, Magnetic_j4, Magnetic_j6
void remove_xray_form();

// Lookups by chemical symbol; only the first two characters count and the
// case is free. The element table is filled when absent. The output is always
// written: the row's value, or the default when no row matches.
//   get_atomic_mass      AtWe, default 0.0; the second character is only upper-cased
//   get_covalent_radius  RCov, default 1.4; a second character other than a letter is blanked
//   get_fermi_length     SctF, default 0.0; as get_covalent_radius
//   get_ionic_radius     Rion of the first slot whose Oxid equals valence, default 0.0
void get_atomic_mass(std::string_view symbol, float& atm);
void get_covalent_radius(std::string_view symbol, float& rad);
void get_fermi_length(std::string_view symbol, float& b);
void get_ionic_radius(std::string_view symbol, int valence, float& rad);

// Chemical symbol of an atom label: the first two characters after leading
// blanks, a digit, sign or full stop in second place blanked, first letter
// upper case and second lower case ("Fe2+" -> "Fe", "O1" -> "O", "ca12" ->
// "Ca"). symbol_len is the length of the caller's symbol text (2 by default);
// the symbol is cut to it. When z is given and the symbol, upper-cased, is a
// row of Chem_Info, *z receives that row's atomic number; otherwise *z is left
// as it was.
void get_chemsymb(std::string_view label, std::string& symbol, int* z = nullptr, int symbol_len = 2);

// Column of Anomalous_ScFac (1 Cr, 2 Fe, 3 Cu, 4 Mo, 5 Ag) for an X-ray
// wavelength lambda in Angstrom: the first K-alpha1 wavelength of Cr, Fe, Cu,
// Mo that lambda + 0.1 exceeds, strictly; column 5 when it exceeds none.
int get_radiation_column(float lambda);

// Constant rows of the tables (generated sources). The texts are held in the
// rows rather than pointed to: the tables hold no pointer, so they need no
// relocation when the program starts and stay in read-only pages that are
// read only when a run fills its tables.
namespace detail {
struct element_data {
  char Symb[3];
  char Name[13];
  int Z;
  float AtWe, RCov, RWaals, VAtm;
  int Oxid[5];
  float Rion[5];
  float SctF, SedInc, Sea;
};
struct dispersion_data {
  char Symb[3];
  float Fp[5];
  float Fpp[5];
};
struct magnetic_ff_data {
  char Symb[5];
  float SctM[7];
};
struct xray_ff_data {
  char Symb[5];
  int Z;
  float a[4];
  float b[4];
  float c;
};
extern const element_data chem_info_data[num_chem_info];
extern const dispersion_data delta_fp_fpp_data[num_delta_fp_fpp];
extern const magnetic_ff_data magnetic_form_data[num_magnetic_form];
extern const magnetic_ff_data magnetic_j2_data[num_magnetic_j2];
extern const magnetic_ff_data magnetic_j4_data[num_magnetic_j4];
extern const magnetic_ff_data magnetic_j6_data[num_magnetic_j6];
extern const xray_ff_data xray_form_data[num_xray_form];
}  // namespace detail

}  // namespace crystlib::scattering_chemical_tables
