// The first listing of a run (module write_out_mod): the job, the patterns,
// the phases with their atoms, symmetry, profile parameters and reflections,
// the varied parameters and the closing checks before the first cycle.
#pragma once

namespace engine::write_out_mod {

// ---------------------------------------------------------------- phase sections (begin)
// Output units of the phase sections: the listing, the summary and the
// symmetry file (written only when the control file's Sym is 1).
inline constexpr int lun_out = 7, lun_sum = 8, lun_sym = 3;
// Loop counters printed by the listings.
inline int IPH = 0, IPAT = 0;

// Every phase block in turn, then the closing sections. Returns false when
// the closing sections returned early (faulty codes, or a calculated or
// electron pattern), true when they ran to the end.
bool write_out_phases();

// The parts of one phase block, in the order write_out_phases runs them.
void write_phase_header(int n);         // banner, model texts, counts, symmetry
void write_phase_atoms(int n);          // atom tables, site symmetry, cell content
void write_phase_patterns(int n);       // scale, cell, profile and size models per pattern
void write_phase_kvectors(int n);       // propagation vectors and constraints
void write_phase_reflections(int n);    // reflection lists per pattern

// Symmetry information of phase ph on the unit: the group or the operators
// read from the control file, and the magnetic operators where given.
void write_symm_info(int ph, int lun);

// Lists rows first..last of pattern p's reflection list for phase n with the
// page header before every row whose index r has (r-1) mod 60 = 0.
void write_reflection_list(int n, int p, int first, int last);

// Closing sections: code renumbering, limits, search settings, the varied
// parameters (returns false on an early return) and the closing checks.
bool write_varied_parameters();
void closing_checks();
// ---------------------------------------------------------------- phase sections (end)

}  // namespace engine::write_out_mod
