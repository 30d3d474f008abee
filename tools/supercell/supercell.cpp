// The supercell program: an optional base name on the command line, the rest
// in its scrolling window.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/kit/kit.h"
#include "tools/supercell/wsupercell.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return supercell::supercell_var::run(args);
  } catch (const platform::kit::script_error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
}
