#include "plotter_gl/tqn_hardcopy.h"

namespace tarquilgl::tqn_hardcopy {

void print_graph() {}
void exporttofile() {}
void plot_stamp() {}
int choose_export_device() { return 0; }
std::string ask_hardcopy_file(int, const std::string&) { return {}; }
bool run_hardcopy(int, const std::string&, const std::function<void()>&, std::string*) { return false; }
std::vector<platform::kit::form> hardcopy_dialogs() { return {}; }

}  // namespace tarquilgl::tqn_hardcopy
