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

namespace tarquil::cw_diffraction_pv {
// The resolution parameters U, V, W, Z of the model are pv(4) to pv(7), each
// refined when its code is 1; the fit window is ain to afin (2theta).
inline constexpr int par_u = 4, par_v = 5, par_w = 6, par_z = 7;
inline float ain = 0, afin = 0;
}  // namespace tarquil::cw_diffraction_pv
