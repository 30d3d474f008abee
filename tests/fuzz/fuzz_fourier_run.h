// What the Fourier-map program's fuzz targets share: the run of t.inp in the
// scratch directory on small maps (the time goes into the readers, not into
// transforms), and the checks on its end: status 0 or 1, and a run that
// ends well has finite densities, listed in fields that hold them.
#pragma once

#include <cmath>

#include "fourier/four_parametros.h"
#include "fourier/fourier_run.h"
#include "fuzz_tool_run.h"

namespace fuzz_fourier {

inline void small_maps() { fourier::four_parametros::max_grid_points = 262144.0; }

inline void run_and_check() {
  namespace fp = fourier::four_parametros;
  const int status = fourier::run({"t.inp"});
  check(status == 0 || status == 1);
  if (status == 0) {
    for (float v : {fp::rho_max, fp::rho_min, fp::rho_ave, fp::rho_sigma}) check(std::isfinite(v));
    fuzz_tool::file_numbers_usable("t.fout", {"       Density Max", "       Average Den", "       F000 = "});
  }
}

}  // namespace fuzz_fourier
