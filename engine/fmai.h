// The run's top routine: one job from start to end (clock, control file and
// listing files, date stamps, reading the control file, the first listing, the
// refinement or search, the final outputs, elapsed time and end stamp).
#pragma once

#include <optional>
#include <string>

#include "engine/fcal1.h"
#include "engine/fexpu.h"
#include "engine/fsim_anl.h"
#include "engine/fwrite_out.h"
#include "engine/fxtal_search.h"
#include "engine/zv_pcr.h"

namespace engine {

// The stages of a run that tessival drives. Each is a routine of another part
// of the engine. Tests may put their own routines here; the three *_missing
// routines stand in for a stage that stops the run with a message naming it.
namespace run_stages {

using stage = void (*)();
using refinement_stage = void (*)(int& ier, int maxs);
using search_stage = void (*)(int mode, int nrell);

void write_out_missing();
void iter_missing(int& ier, int maxs);
void exput_missing();
std::optional<std::string> no_extinction_warning();

// Reads the whole control file on unit 1 into the parameter model.
inline stage read_pcr = read_pcr_mod::read_pcr;
// Writes the first listing, reads the observed data, generates reflections.
inline stage write_out = write_out_mod::write_out;
// The least-squares cycles; ier not 0 when the refinement failed.
inline refinement_stage iter = fcal1::iter;
// The Monte Carlo search (mode 1 from the console engine).
inline search_stage monte = integrated_mod::monte_stage;
// The simulated-annealing search (mode 1, the number of limit lines).
inline search_stage simulated_annealing = sim_anneal::simulated_annealing_stage;
// The end-of-run outputs (sized for the 16 phases).
inline stage exput = fexpu::exput_run;
// The last extinction warning of the run, when the intensity correction had
// to fix an extinction correction to 1.
inline std::optional<std::string> (*extinction_warning)() = no_extinction_warning;

}  // namespace run_stages

// Runs one job. mode 1 reads the control file from the ".new" file of an
// earlier run, any other value from the ".pcr" file. Returns 0; every failure
// stops the run through stop_cond.
int tessival(int mode);

// The file banner written at the head of the listing and the summary, with
// each line indented by `indent` more blanks.
void write_file_banner(int unit, int indent = 0);

}  // namespace engine
