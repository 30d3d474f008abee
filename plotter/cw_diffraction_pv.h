// The constant-wavelength single-peak fitting parameter set of the plotter
// (module cw_diffraction_pv): parameter values, their standard deviations,
// refinement codes and names. Reset clears the values and the codes.
#pragma once

#include <string>

#include "crystlib/farray.h"

namespace tarquil::cw_diffraction_pv {

inline constexpr int max_parameters = 500;

struct pv_parameters {
  int np = 0;                                                    // number of parameters
  crystlib::farray<float, 1> pv{max_parameters};                 // values
  crystlib::farray<float, 1> spv{max_parameters};                // standard deviations
  crystlib::farray<int, 1> code{max_parameters};                 // refinement codes
  crystlib::farray<std::string, 1> nampar{max_parameters};       // names, 15 characters
};

inline pv_parameters vs;

}  // namespace tarquil::cw_diffraction_pv
