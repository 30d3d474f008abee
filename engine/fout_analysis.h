// The classes of the refined parameters for the refinement analysis of a
// pattern: global, profile, propagation vector or intensity-dependent, the
// number of quantities each parameter drives and how many of them are of
// another kind, and the records of the correlated parameters in the summary.
#pragma once

#include <vector>

namespace engine::refinement_analysis {

struct parameter_classes {
  // Per refined parameter q (index 0 unused): 0 not found, 1 global,
  // 2 profile, 3 propagation vector, 4 intensity-dependent.
  std::vector<int> klass, appearances, distinct;
  int Ng = 0, Np = 0, Ni = 0;
  // Per phase (index 0 unused): intensity-dependent and profile parameters
  // found through the phase.
  std::vector<int> Nintdp, Nprofp;
  bool preferred_orientation = false;
};

// Classifies the refined parameters 1..npar for pattern n.
parameter_classes classify_parameters(int n, int npar);

// Writes the correlated-parameter records and the distinct-kind warnings to
// the summary; returns the warning count they add (4 per distinct kind).
int write_correlated_parameters(const parameter_classes& c);

}  // namespace engine::refinement_analysis
