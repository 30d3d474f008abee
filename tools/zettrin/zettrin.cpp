// Program zettrin: molecules of a crystal file as rigid-body blocks for the
// engine's control file.
//   zettrin [crystal-file[.ocf] [output[.tpcr]]]
#include <string>
#include <vector>

#include "crystlib/command_options.h"
#include "tools/zettrin/mol_param.h"

int main(int argc, char** argv) {
  namespace co = crystlib::command_options;
  const co::program_usage usage{
      "zettrin",
      {" Usage: zettrin [crystal-file[.ocf] [output[.tpcr]]]  |  zettrin --help  |  zettrin --version",
       "        Writes the molecules of the crystal file as rigid-body blocks in output.tpcr (by default",
       "        crystal-file.tpcr); asks for the crystal file without arguments."},
      {}};
  if (const auto status = co::answer(argc, argv, usage)) return *status;
  std::vector<std::string> args(argv + 1, argv + argc);
  return zettrin::mol_param::run(args);
}
