// vantrelix: powder pattern indexing by successive dichotomy, in a window.
// One optional argument, the peak-list input file; without it a file dialog.
#include <string>
#include <vector>

#include "indexing/vantrelix/vantrelix_front.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc && args.empty(); ++i) args.emplace_back(argv[i]);
  return indexing::vantrelix::run(args);
}
