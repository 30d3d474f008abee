// The Monte Carlo search of integrated-data phases, the table of best
// configurations shared by both global searches, and the configurations
// files (code + ".so1" .. ".so9") in control-file syntax.
//
// Slots: a refinable value of the model is an atom slot XL(atom, 1..64) with
// its code LP and multiplier A, or a phase slot PAR(phase, 1..350, pattern)
// with LPAR and APAR. The first slot met (atoms in order, slots in order,
// then the phase slots) that carries a parameter leads: it holds the
// parameter's value; every other slot of the parameter follows it by its
// multiplier times the change.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "engine/afpd_par.h"

namespace engine::integrated_mod {

namespace tp = engine::tessival_params;

// Visits the slots of the phase in order: f(value, parameter number,
// multiplier, leading, id), id = 65 atom + k for atom slot k, -k for phase
// slot k. Slots with code 0 are skipped, and with selected_only those of
// parameters without a limits line (NUMPAR 0).
using slot_visitor = std::function<void(float& value, int n, float mult, bool leading, int id)>;
void walk_slots(int ipat, int iph, int atom_offset, int nat, bool selected_only, const slot_visitor& f,
                bool atoms_only = false);

// One kept configuration: its cost and the values of the parameters the
// phase carries (index = parameter number, 0 unused).
struct solution_row {
  float cost = 0;
  std::vector<float> value;
  std::vector<char> carried;
};
// The best configurations of each phase (index = phase), lowest cost first;
// rows filled up to the number kept.
inline std::vector<std::vector<solution_row>> best_tables;

// The number of configurations kept: NSOLU limited to 1..10, with a message
// when it had to be limited.
int kept_solutions();
// Clears the tables of every phase and sets the rows each may hold (the
// start of a search).
void start_solutions(int rows);
// The current configuration of the phase as a row of cost 0, and a row put
// back into the phase.
solution_row current_row(int ipat, int iph, int atom_offset, int nat);
void put_row(int ipat, int iph, int atom_offset, int nat, const solution_row& row);
// Row (1-based) where a configuration of this cost goes in the phase's table,
// after those of equal cost; 0 when it is not among the best kept.
int insertion_row(int iph, float cost);

// A random configuration into the phase: each selected parameter the phase
// carries takes a uniform value within its limits.
void setconfg(int ipat, int iph, int atom_offset, int nat);
// Stores the phase's current configuration as row position of its table
// (later rows move down, the last kept one is dropped); print_flag not 0
// writes it on the console, with the trial number unless trial is 1.
void saveconfg(int ipat, int position, long long trial, int iph, int atom_offset, int nat, float cost,
               int print_flag);
// Puts the phase's best kept configuration into the model; with an empty
// table the model keeps its values.
void bestconfg(int ipat, int iph, int atom_offset, int nat);

// The parameter table of the search listings in blocks of eight: names
// (when with_names), numbers, then the rows given, each line to the console,
// the listing and the summary (only the console when console_only).
void parameter_table(const std::vector<std::vector<float>>& rows, bool with_names, bool console_only = false);

// Seeds the run's random generator from the control file's seed (0: the
// generator's fixed default) and writes the seed to the listing and summary.
void seed_search();
// A line to the listing and the summary.
void listing_and_summary(const std::string& fmt, std::initializer_list<crystlib::fortran_format::out_item> items);
// The report of a phase's kept configurations after its search: the heading
// text with the phase number, the reflections used, each row's cost and
// values.
void report_best(int iph, const std::string& text, int used, bool with_names);

// Monte Carlo search of every integrated-data phase of pattern ipat.
void monte(int ipat);
// The run's stage: the search of pattern 1.
void monte_stage(int mode, int nrell);

// The configurations files of the kept rows (at most 9), the best last; the
// model is left as it is.
void write_configs(int ipat);
// Name of the file of row s.
std::string configs_file_name(int s);

}  // namespace engine::integrated_mod
