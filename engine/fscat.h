// Scattering species of each pattern (module look_scatt): the atom types of
// the phases turned into species with X-ray or electron form-factor
// coefficients, neutron scattering lengths, anomalous-dispersion terms or
// magnetic form-factor coefficients, taken from the library's element and
// scattering tables; and the interpolation of a user-supplied table.
//
// The species live in the parameter model, per pattern: NAM (name), AC
// (coefficients, or a table's ordinates), STAR (a table's abscissae), NPSC
// (table points), DFP and DFPP (f' and f''; for neutrons DFP is the coherent
// length), MFormF (magnetic form-factor row), species_count; per atom
// PTR(atom, 1, pattern) is the scattering species and PTR(atom, 2, pattern)
// the magnetic species (negative for an object or aspherical kind).
#pragma once

#include <string>
#include <string_view>

namespace engine::look_scatt {

// First-listing unit that receives the species lines.
inline constexpr int listing_unit = 7;

// Kind number 1..15 of an object or form-factor kind ("SPHS" .. "MULT"),
// 0 when the type names no such kind.
int object_kind(std::string_view typ);

// Assigns every atom of phase iph (natom atoms) to a species of pattern ipat,
// creating species from the tables; nadd additional species (|Nsc|) are
// never overwritten; lambda_col (1..5) is the column of the
// anomalous-dispersion table; jobt the radiation code (1, 3 neutrons; 4
// electrons; any other value X-rays). The element tables must be filled.
// Stops the run when a species is not in the tables or there are too many.
void lookup(int ipat, int iph, int natom, int nadd, int lambda_col, int jobt);

// Fills the X-ray coefficients (AC 1..11) of additional species k of pattern
// ipat from the table by its name, which is stored back in lower case.
void look_for(int k, int ipat);

// Scattering factor of table species k of pattern ipat at R* = 1000/d.
void sfint(int ipat, float rstar, int k, float& result);
float sfint(int ipat, float rstar, int k);

}  // namespace engine::look_scatt
