#include "plotter_gl/tqn_3dmodel.h"

namespace tarquilgl::tqn_3dmodel {

void model3d_main() {}

std::vector<platform::kit::form> model3d_dialogs() { return {}; }

}  // namespace tarquilgl::tqn_3dmodel
