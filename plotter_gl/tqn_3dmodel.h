// Module tqn_3dmodel: the OpenGL model view of the loaded profiles, one lit
// surface of intensity over the x axis and the profile axis, with its own
// menu, observer and light controls, animation, printing and saving.
#pragma once

#include <vector>

#include "platform/kit/forms.h"

namespace tarquilgl::tqn_3dmodel {

// Runs the view on the root window until the user leaves it; the z matrix
// of the loaded profiles has been prepared.
void model3d_main();

// Dialogs 123, 130, 131 and 132 of the view.
std::vector<platform::kit::form> model3d_dialogs();

}  // namespace tarquilgl::tqn_3dmodel
