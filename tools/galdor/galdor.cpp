// galdor: a periodic table of the elements 1 to 103. Pointing at an element
// names it in the status bar; a click lists its characteristics. It takes no
// arguments and reads and writes no file.
#include <cstdio>

#include "platform/kit/kit.h"
#include "tools/galdor/programme.h"

int main() {
  try {
    galdor::run();
  } catch (const platform::kit::script_error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  return 0;
}
