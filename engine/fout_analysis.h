// The analysis of a finished refinement of a powder pattern, appended to the
// summary (and as keyed records to the refined-parameter file): the expected
// agreement factors from a counting-noise simulation, the residuals of four
// regions, the effective number of reflections the data resolve, the classes
// of the refined parameters (global, profile, propagation vector or
// intensity-dependent) with the ties between them, the corrections of the
// standard deviations and the closing advice.
#pragma once

#include <vector>

namespace engine::fexpu {
struct rfactor_tables;
}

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

// The closing advice on the summary after the correlated parameters, whose
// distinct-kind warnings have counted nw: the warnings and the verdict chosen
// by the reduced chi-square chi2, the weighted Bragg R-factor RBw, the
// eclectic ratio of effective reflections to intensity parameters, the
// preferred-orientation mark and the pattern's Job. Returns the final count.
int write_advice(int nw, bool preferred_orientation, float chi2, float RBw, float eclectic, int job);

// The per-phase results of the pattern (index 1..nph, 0 unused): the sum of
// ((Iobs - Icalc)/sigma)^2 over the phase's reflections, the Bragg and
// structure-factor R-factors (percent) and the sum of the observed
// integrated intensities.
struct phase_columns {
  std::vector<float> X4, RB, RF, SI;
};

// The statistics of the points and reflections of one pattern; the three
// levels p = 1, 1/2, 1/4 are indices 0, 1, 2.
struct pattern_statistics {
  std::vector<float> x;  // intensity fraction per phase
  float RBw = 0, RFw = 0;
  float S[4] = {}, Stot = 0, Sdev = 0, ExpRp = 0, ExpcRp = 0;
  int Nind = 0;
  float Eff[3] = {};
  std::vector<int> Nref;                  // per phase
  std::vector<std::vector<float>> Enref;  // per phase, three levels
  std::vector<float> Hmin, Psharp;        // per phase
  int counted = 0, ifirst = 0, ilast = 0;
  float Havg = 0, ratio_step = 0;
};

// Steps of the analysis of pattern ipat before its records: the phase
// fractions (SI is replaced by them), the point pass with the counting-noise
// simulation (the random generator reset first), and the reflection pass.
pattern_statistics point_and_reflection_statistics(int ipat, int nph, phase_columns& ph);

// The analysis of pattern ipat: its block on the summary and, with Rpa
// positive, its records on the refined-parameter file. Returns 0.
int summarize(int ipat, int nph, int npar, phase_columns& ph);

// The end-of-run entry: pattern n's columns of the output tables, whose
// observed-intensity sums become the intensity fractions.
void summarize_tables(int n, engine::fexpu::rfactor_tables& t);

}  // namespace engine::refinement_analysis
