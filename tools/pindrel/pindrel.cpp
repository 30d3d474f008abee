// Program pindrel: space groups compatible with the indexed reflections of a
// powder pattern, ordered by a figure of merit.
//   pindrel -f code          settings from code.ocf
//   pindrel hkl-code system [centred [angmax [dfw [threshold]]]]
//   pindrel                  settings asked on the screen
#include <string>
#include <vector>

#include "tools/pindrel/pindrel.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return pindrel::run(args);
}
