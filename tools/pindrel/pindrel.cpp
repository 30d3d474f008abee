// Program pindrel: space groups compatible with the indexed reflections of a
// powder pattern, ordered by a figure of merit.
//   pindrel -f code          settings from code.ocf
//   pindrel hkl-code system [centred [angmax [dfw [threshold]]]]
//   pindrel                  settings asked on the screen
#include <string>
#include <vector>

#include "crystlib/command_options.h"
#include "tools/pindrel/pindrel.h"

int main(int argc, char** argv) {
  namespace co = crystlib::command_options;
  const co::program_usage usage{
      "pindrel",
      {" Usage: pindrel -f code  |  pindrel hkl-code system [centred [angmax [dfw [threshold]]]]  |  pindrel",
       "        -f takes the settings from the keyword file code.ocf; without arguments they are asked for.",
       "        pindrel --help  |  pindrel --version"},
      {"-f"}};
  if (const auto status = co::answer(argc, argv, usage)) return *status;
  std::vector<std::string> args(argv + 1, argv + argc);
  return pindrel::run(args);
}
