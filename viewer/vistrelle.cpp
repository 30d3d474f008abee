// vistrelle, the structure viewer: the command line names the scene file.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/kit/kit.h"
#include "viewer/vistrelle_main.h"

int main(int argc, char** argv) {
  try {
    return vistrelle::vistrelle_main(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const platform::kit::script_error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
}
