// morlinix: trial-and-error indexing of a powder pattern, in a window. Its
// command tail is the input file (as the older plotter starts it); without
// one a file dialog asks for it.
#include <string>

#include "indexing/morlinix/morlinix_front.h"

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) tail += (i > 1 ? " " : "") + std::string(argv[i]);
  return indexing::morlinix::run(tail);
}
