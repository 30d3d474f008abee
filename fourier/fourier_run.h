// The Fourier-map program: one run from its arguments (the input file and an
// optional listing name). Returns the exit status, 0 when the run finished
// OK.
#pragma once

#include <string>
#include <vector>

namespace fourier {

int run(const std::vector<std::string>& args);

}  // namespace fourier
