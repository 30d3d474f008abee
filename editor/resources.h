// The editor's resource dialogs (the main dialog and About).
#pragma once

#include <vector>

#include "platform/winteracter/winteracter.h"

namespace scrivel {

std::vector<winteracter::kit::form> resources();

}  // namespace scrivel
