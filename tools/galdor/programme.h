// The periodic table program: the element store filled, the table window
// drawn, then the kit's event loop until the user confirms the quit question.
#pragma once

namespace galdor {

void run();

}  // namespace galdor
