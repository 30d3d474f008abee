// The numeric element data of the periodic table, as constants: atomic
// weights, densities, radii, neutron scattering data and X-ray attenuation.
// The tables are written by scripts/gen_galdor_tables.py (element_tables.cpp
// names the source of every column); the table initialisers copy them into
// the element store at start-up.
#pragma once

namespace galdor::element_tables {

struct neutron_row {
  int index;     // Z, or 200 + Z for an isotope entry
  float bcoh;    // coherent scattering length, 10^-12 cm
  float SEDinc;  // incoherent scattering cross-section, barns
  float SEA;     // absorption cross-section at 2200 m/s, barns
};

// An element whose coherent length is complex (the strong absorbers): the
// imaginary part of that length; the real part is its neutron_row's bcoh.
struct complex_length {
  int index;
  float bcoh_i;  // 10^-12 cm
};

struct xray_row {
  float cam_Cu_Ka, tics_Cu_Ka, cam_Mo_Ka, tics_Mo_Ka, cam_Co_Ka, tics_Co_Ka;
};

extern const float masse[107];    // Z = 1 to 107
extern const float masse_deuterium;
extern const float densite[96];   // Z = 1 to 96
extern const float rayon[95];     // Z = 1 to 95
extern const neutron_row neutrons[94];
extern const complex_length bcoh_complexes[7];
extern const xray_row xrays[98];  // Z = 1 to 98

}  // namespace galdor::element_tables
