// Initial values of the parameter model: the state from which a new job is
// read. Every counter, flag, range, instrument value, phase, atom and
// restraint quantity gets its default, the allocated work arrays are cleared,
// the error flag of the run is cleared, and the working state of the profile
// and form-factor routines is cleared. What the stages do not touch keeps the
// previous job's value.
#pragma once

namespace engine::tessival_init {

// The whole reset: init_val1 to init_val6 in turn.
void init_val();
// Job switches and per-pattern output flags.
void init_val1();
// The patterns' job kind, instrument, range and background.
void init_val2();
// Phase counts and switches, symmetry and magnetic indices, atom indices.
void init_val3();
// Correction tables, per-phase results, domains, restraints, scattering tables.
void init_val4();
// Refinable values and codes, allocated work arrays, texts.
void init_val5();
// Agreement factors and the shared working state.
void init_val6();

}  // namespace engine::tessival_init
