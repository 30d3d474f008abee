// Program fourier: Fourier, difference and Patterson maps of a crystal.
//   fourier [input[.inp] [listing]]
#include <string>
#include <vector>

#include "crystlib/command_options.h"
#include "fourier/fourier_run.h"

int main(int argc, char** argv) {
  namespace co = crystlib::command_options;
  const co::program_usage usage{"fourier",
                                {" Usage: fourier [input[.inp] [listing]]  |  fourier --help  |  fourier --version",
                                 "        Reads the keyword file input.inp and the reflection file it names and",
                                 "        writes the listing input.fout (or listing.fout); asks for both without arguments."},
                                {}};
  // A status held here ends the program before any file is touched, and it becomes the exit
  // status.
  if (const auto status = co::answer(argc, argv, usage)) return *status;
  // Skips the program name. Without arguments the vector is empty, and the run then asks for the
  // names on the screen.
  std::vector<std::string> args(argv + 1, argv + argc);
  return fourier::run(args);
}
