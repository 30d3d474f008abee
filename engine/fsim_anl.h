// Global search by simulated annealing of a phase whose data are integrated
// intensities: the search configuration (gathering and setting the selected
// parameters through their slots), the cost of a configuration, the search
// itself and its files (run file ".anl", configuration file ".cfg",
// trajectory ".snl", scene file).
//
// Model names: the selected parameters are the NRELL limit lines (ILI, VLIM1,
// VLIM2, bound_cond the boundary conditions, steppar the steps, NAMPAR the
// names); T_ini, ANNEAL, ACCEPT, NUM_TEMPS, NUM_therm (thermalisation
// cycles), initconfig, seed_sa(1) the seed, NCONFG (cycles per temperature),
// NSOLU, NSELR (reflections used), NSCALEF, nalgor, MCOMPL with VAR_COMPL
// (coefficients switched between real and imaginary); IOT the pattern's
// "Ipr", LST2 its "Ls2".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/afpd_par.h"

namespace engine::sim_anneal {

namespace tp = engine::tessival_params;

// ---------------------------------------------------------------- configuration

// Gathers the value of every parameter carried by the phase's slots into
// DERIV(n): the value of the first slot (atoms in order, slots 1..64, then
// the phase slots of the pattern) that carries it.
void getconfg(int ipat, int iph, int atom_offset, int nat);
// Sets parameter n to value: its first slot takes the value, every other
// slot moves by its multiplier times the change.
void setconfg_sa(int ipat, int iph, int atom_offset, int nat, int n, float value);

// The slots of the selected parameters, found once per search: for selected
// parameter j, slots[first[j] .. first[j+1]-1], its leading slot first.
// nslots(j) is +count when the leading slot is an atom slot, -count when the
// parameter has phase slots only, 0 when the phase carries it nowhere.
struct index_lists {
  struct slot {
    float* value;
    float mult;
  };
  std::vector<slot> slots;
  std::vector<int> first;   // 1..nfree+1
  std::vector<int> nslots;  // 1..nfree
};
index_lists get_indexes(int ipat, int iph, int nat, int atom_offset, int nfree);
// Moves selected parameter j by shift: its leading slot by shift, the others
// by their multiplier times shift (the rule of setconfg_sa).
void setconfg_sa_indx(const index_lists& L, int j, float shift);

// ---------------------------------------------------------------- cost

// Sum of the observed values of the observations of rows last down to first
// (rows with a batch code, closing rows at least RMUB sigma).
float observed_sum(int ipat, int iph, int last, int first);
// Agreement factor in percent between the observed intensities of the rows
// last down to first and those of the configuration now in the model:
// 100 sum |Iobs - Icalc| / denominator over the observations. With NSCALEF
// not 0 the scale factors are fitted first (only the overall scale of a
// twinned phase); a zero calculated sum keeps the scales as they are.
// Against profile points (the pattern's Ipr -1) the cost is that of the
// points' table instead, 100 sum |observed - calculated| / sum observed,
// with the calculated values written back to the table.
// set_formfactors must have prepared the phase's rows.
void calc_cost(int ipat, int iph, int atom_offset, int last, int first, float denominator, float& cost);
// Checks, before the search of phase iph (first reflection at row last)
// against profile points, that the points' table holds points with a
// positive observed sum and names only reflections of the phase; stops the
// run otherwise.
void check_profile_points(int iph, int last);
// Forgets the atoms' structure-factor contributions the cost keeps between
// calls (the searches call it when they start a phase).
void reset_cost_cache();
// The cost the annealing evaluates: calc_cost, or a model cost put in its
// place to study the search itself.
using cost_function = void (*)(int ipat, int iph, int atom_offset, int last, int first, float denominator,
                               float& cost);
inline cost_function search_cost = calc_cost;

// ---------------------------------------------------------------- search

// The search counters of the run: cost evaluations and cycles.
inline std::int64_t move_count = 0;
// Set when too few switch moves are accepted; cleared at each search.
inline int switch_off = 0;

// The step of a parameter for the next temperature from its acceptance
// ratio rho (variable steps): widened above 0.6, narrowed below 0.4 by the
// factor 1 + c (rho - 0.6) / 0.4 or 1 + c (0.4 - rho) / 0.4, never beyond the
// parameter's range.
float adapted_step(float v, float c, double rho, float range);

// Checks the annealing settings before a search; stops the run on the first
// fault.
void validate_settings();
// The search of every integrated-data phase of pattern ipat over the nfree
// selected parameters; the best configuration stays in the model.
void simulated_annealing(int ipat, int nfree);
// The run's stage: the search of pattern 1.
void simulated_annealing_stage(int mode, int nrell);

// Trajectory frame of a nuclear phase: every atom's orbit under the phase's
// space group.
void write_xdatcar(int iph, int atom_offset, int unit);
// Trajectory frame of a magnetic phase: every magnetic atom's distinct
// images in the cell, each with its moment as real and imaginary Fourier
// components and its phase; the first frame of the phase in a search also
// lists the phase's operators.
void write_xdatcarmag(int iph, int atom_offset, int unit);

namespace detail {
// The lines of a magnetic frame, appended to out.
void xdatcarmag_lines(int iph, int atom_offset, std::vector<std::string>& out);
// The structure lines of the phase's trajectory header: "Crystal Structure"
// for a nuclear phase, "Magnetic Structure" with its propagation vectors for
// a magnetic one, none for other phase types.
void structure_header_lines(int iph, std::vector<std::string>& out);
// Whether the trajectory has frames for the phase type.
bool has_frames(int iph);
// Forgets the operator blocks the magnetic frames of a search wrote, so
// that each search writes its trajectory alike.
void reset_magnetic_frames();
// The position x put into the cell, coordinate by coordinate in [0, 1) (a
// coordinate within 0.00001 below a whole number goes to 0), and the whole
// translation t applied: y = x + t.
void reduce_to_cell(const crystlib::vec3f& x, crystlib::vec3f& y, crystlib::vec3f& t);
}  // namespace detail

}  // namespace engine::sim_anneal
