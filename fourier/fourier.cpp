// Program fourier: Fourier, difference and Patterson maps of a crystal.
//   fourier [input[.inp] [listing]]
#include <string>
#include <vector>

#include "fourier/fourier_run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return fourier::run(args);
}
