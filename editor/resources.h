// The editor's resource dialogs (the main dialog and About).
#pragma once

#include <vector>

#include "platform/winteracter/winteracter.h"

namespace scrivel {

std::vector<winteracter::kit::form> resources();
// The General, Patterns and resolution-file dialogs with their pages.
std::vector<winteracter::kit::form> general_pattern_resources();
// The refinement dialogs (dialog 104, its pages and the parameter dialogs).
std::vector<winteracter::kit::form> refinement_resources();

// The Phases dialog, the symmetry dialog and the contribution dialog.
std::vector<winteracter::kit::form> phases_resources();

// The Constraints dialog (129 with its pages, and 246) and the Box/Restraints
// dialog (139 with its pages).
std::vector<winteracter::kit::form> constraints_restraints_resources();
// The Simple Calculation Template dialog and its two pages.
std::vector<winteracter::kit::form> template_resources();
// The peak-shift (199), microstructure (198) and rigid-block atoms (167)
// dialogs with their pages.
std::vector<winteracter::kit::form> shift_micro_rigid_resources();
// The Output Information dialog (326) with its nested pages.
std::vector<winteracter::kit::form> output_resources();
// The propagation-vector dialog (170) and the magnetic atom dialogs (178, 183, 185, 189).
std::vector<winteracter::kit::form> magnetic_resources();

}  // namespace scrivel
