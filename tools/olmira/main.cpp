// olmira: single-crystal data reduction. The first argument is the code of
// the control file (code.red); without one the run asks its questions.
#include <string>
#include <vector>

#include "tools/olmira/olmira.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  if (argc > 1) args.emplace_back(argv[1]);
  return olmira::run(args);
}
