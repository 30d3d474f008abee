// The state of the periodic table program: the element store `atomic` (310
// records: 1 to 110 the elements under their atomic number, 200 + Z the one
// isotope slot of element Z), the periodic-table window's status bar and
// handles, and the table geometry. Filled once at start-up by the table
// initialisers (tables.h), read-only afterwards.
#pragma once

#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "platform/realwin/realwin.h"

namespace galdor::parametres_module {

// Lengths of the record's texts (limits: a longer text is cut where it is stored).
inline constexpr int len_symbole = 16, len_nom = 16, len_config = 24, len_systeme = 32, len_space_group = 16;

struct atome_type {
  std::string symbole;        // chemical symbol ("Fe"; isotope entries "D", "B11", "Ni58"); empty: no entry
  std::string nom;            // name of the element or isotope
  std::string config_electr;  // ground-state electronic configuration, as display text
  float densite = 0;          // g/cm3; the eleven gaseous elements g/L
  float masse = 0;            // atomic weight, g/mol
  float rayon = 0;            // atomic radius, Angstrom
  float bcoh = 0;             // coherent neutron scattering length, 10^-12 cm
  float SEDinc = 0;           // incoherent neutron scattering cross-section, barns
  float SEA = 0;              // neutron absorption cross-section at 2200 m/s, barns
  float cam_Cu_Ka = 0;        // X-ray mass attenuation coefficient, cm2/g
  float tics_Cu_Ka = 0;       // X-ray total interaction cross-section, barns
  float cam_Mo_Ka = 0;
  float tics_Mo_Ka = 0;
  float cam_Co_Ka = 0;
  float tics_Co_Ka = 0;
  float pos_X = 0;            // column of the element's box, 1 to 18
  float pos_Y = 0;            // row of the element's box, 1 to 9
  std::string systeme_cristallin;  // crystal system or lattice of the element's structure
  std::string space_group;         // its space-group symbol
  float param_a = 0, param_b = 0, param_c = 0;  // its cell edges, Angstrom
};

inline constexpr int n_records = 310;
inline constexpr int n_shown = 103;  // elements drawn in the table and selectable
inline crystlib::farray<atome_type, 1> atomic(n_records);

inline realwin::status_bar status_bar;
inline int fenetre_principale = 0;
inline int fenetre_atome = 0;
inline float step_x = 0.05f, step_y = 0.1f;
// The least drawing area (pixels) in which each 14-point symbol fits its box:
// a symbol starts 0.01 of the width into a box 0.05 wide and 0.02 of the
// height below a box top 0.1 high.
inline constexpr int table_min_width = 740, table_min_height = 300;
inline float pixel_x = 0, pixel_Y = 0;
inline float Critere_x = 0.02f, critere_y = 0.03f;

void initialisation_parametres();

// Stores a text in a field of fixed length: cut at the length, no trailing blanks.
void set_text(std::string& field, std::string_view text, int length);

}  // namespace galdor::parametres_module
