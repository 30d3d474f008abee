// olmira: single-crystal data reduction. The first argument is the code of
// the control file (code.red); without one the run asks its questions.
#include <string>
#include <vector>

#include "crystlib/command_options.h"
#include "tools/olmira/olmira.h"

int main(int argc, char** argv) {
  namespace co = crystlib::command_options;
  const co::program_usage usage{"olmira",
                                {" Usage: olmira [code]  |  olmira --help  |  olmira --version",
                                 "        Reduces the single-crystal data of the control file code.red; asks for the",
                                 "        code without an argument."},
                                {}};
  if (const auto status = co::answer(argc, argv, usage)) return *status;
  std::vector<std::string> args;
  if (argc > 1) args.emplace_back(argv[1]);
  return olmira::run(args);
}
