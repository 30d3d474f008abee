// tarquil, the older pattern plotter: its command line (nothing, a data
// file, "last", or a file with a format number and a pattern number) goes to
// the main program, which opens the main window and runs until it is quit.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/kit/kit.h"
#include "plotter/tqr_main_window.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    return tarquil::main_window::tarquil_main(arguments);
  } catch (const platform::kit::script_error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
}
