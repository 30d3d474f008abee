// The General section of the editor: the job's title, kind of calculation
// and optimisation switch, and the simulated-annealing options, edited in
// the engine's parameter model.
#pragma once

namespace scrivel::scrivel_general {

// The General information dialog, until OK or Cancel.
void info_general();

}  // namespace scrivel::scrivel_general
