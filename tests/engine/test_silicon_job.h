// The simulated silicon job of the calculation-path tests: the structure of
// silicon from the structure-factor fixture (the engine's own structure
// factor), and the Cu K-alpha1 pattern of tests/data/engine/cycle cut at an
// angle.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "test_cycle_model.h"
#include "test_strfac_support.h"

namespace silicon_job {

inline const strfac_test::fixture_block& structure() {
  static const std::vector<strfac_test::fixture_block> blocks = strfac_test::read_fixture();
  for (const strfac_test::fixture_block& b : blocks)
    if (b.name == "Si" && !b.anomalous) return b;
  throw std::runtime_error("no Si block in the structure-factor fixture");
}

// The points up to tth_max degrees.
inline cycle_test::pattern_data pattern(float tth_max) {
  cycle_test::pattern_data d = cycle_test::read_fixture(std::string(TEST_DATA_DIR) + "/engine/cycle/si_cuka1.dat");
  size_t keep = 0;
  while (keep < d.counts.size() && d.thmin + d.step * static_cast<float>(keep) <= tth_max) ++keep;
  d.counts.resize(keep);
  return d;
}

// The model of the job up to 75 degrees: profile npr, radiation jtyp (0
// X-rays, 1 neutrons), the structure of silicon with Biso 0.5, a sample
// displacement, and for profiles other than 7 a shape of eta 0.4 rising by
// 0.002 a degree. The structure factor carries the lattice factor M: the
// scale brings the peaks to the counts of the pattern.
inline void set_model(int npr, int jtyp) {
  namespace tp = engine::tessival_params;
  cycle_test::cw_job job;
  job.npr = npr;
  cycle_test::set_model(job, pattern(75.0f));
  strfac_test::load_phase(structure());
  tp::Spgr(1).NumOps = tp::MLTG(1);
  tp::JTYP(1, 1) = jtyp;
  tp::JBT(1) = 0;
  tp::XL(1, 4) = 0.5f;
  cycle_test::lk::stfac = cycle_test::lk::stfac_of_model;
  tp::PAR(1, 1, 1) = job.scale / 16.0f;
  tp::GLB(2, 1) = 0.01f;
  if (npr != 7) {
    tp::PAR(1, 17, 1) = 0.4f;
    tp::PAR(1, 15, 1) = 0.002f;
  }
}

}  // namespace silicon_job
