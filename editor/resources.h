// The editor's resource dialogs (the main dialog and About).
#pragma once

#include <vector>

#include "platform/winteracter/winteracter.h"

namespace scrivel {

std::vector<winteracter::kit::form> resources();
// The refinement dialogs (dialog 104, its pages and the parameter dialogs).
std::vector<winteracter::kit::form> refinement_resources();

// The propagation-vector dialog (170) and the magnetic atom dialogs (178, 183, 185, 189).
std::vector<winteracter::kit::form> magnetic_resources();

}  // namespace scrivel
