// Program zettrin: molecules of a crystal file as rigid-body blocks for the
// engine's control file.
//   zettrin [crystal-file[.ocf] [output[.tpcr]]]
#include <string>
#include <vector>

#include "tools/zettrin/mol_param.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return zettrin::mol_param::run(args);
}
