// The General section of the editor: the job's title, kind of calculation
// and optimisation switch, and the simulated-annealing options, edited in
// the engine's parameter model.
#pragma once

namespace scrivel::scrivel_general {

// The General information dialog, until OK or Cancel.
void info_general();
// The simulated-annealing options dialog (from "S.A. Options").
void dialog_simulannealing();

}  // namespace scrivel::scrivel_general
