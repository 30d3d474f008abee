// Damped least squares after Levenberg and Marquardt (module optimization_lsq):
// a model of up to 500 parameters, any of them free or fixed, fitted to a set
// of observed points in the single-precision, normalised-matrix form with a
// multiplicative damping factor (the Marquardt lambda, "F-lambda"). The
// plotter's single-peak fits pass their peak model to marquardt_fit, which
// writes the fit listing to a unit and, optionally, one screen line per cycle.
//
// The module keeps its work arrays, its lambda and its error flag as module
// state: one fit at a time, and a model routine must not start another.
#pragma once

#include <string>

#include "crystlib/farray.h"

namespace crystlib::optimization_lsq {

// Capacity of every parameter array and order of both work matrices.
inline constexpr int max_fit_params = 500;

// Settings of one fit; the caller owns the record, the driver reads and writes it.
struct fit_conditions {
  bool constr = false;   // apply the box constraint of percent after every cycle
  bool reached = false;  // out: convergence was reached
  int corrmax = 0;       // correlations above this many percent are listed
  int icyc = 0;          // number of cycles to run
  int npvar = 0;         // out: free parameters of the last cycle
  int iw = 0;            // 1: weight of a point = 1/calculated value at every derivative pass
  float percent = 0.0f;  // largest change of a free parameter (% of its value) the box accepts
};

// The parameters of one fit model.
struct fit_parameter_vector {
  int np = 0;                                                  // parameters in use, 1 to 500
  farray<float, 1> pv{max_fit_params};                         // values
  farray<float, 1> spv{max_fit_params};                        // standard deviations (0: fixed)
  farray<int, 1> code{max_fit_params};                         // non-zero: free
  farray<std::string, 1> nampar{max_fit_params};               // names, 15 characters
};

// The model: at point i (1..nobs) of abscissa x, the calculated value and,
// when der is given, its derivatives with respect to the free parameters, in
// the packed order of a (a(j) = the j-th parameter with a non-zero code).
using lsq_model = void (*)(int i, float x, float& ycalc, const farray<float, 1>& a, farray<float, 1>* der);
// An optional limit on a trial step, for a model with a quantity that must
// keep its sign: given the n packed values a before the step, it may move the
// trial values back towards them (shorten the step) before they are tried.
using lsq_step_limit = void (*)(const farray<float, 1>& a, farray<float, 1>& trial, int n);

// Module state.
inline farray<std::string, 1> free_names{max_fit_params};
inline farray<float, 1> free_values{max_fit_params};
inline farray<float, 1> free_sigmas{max_fit_params};
inline farray<float, 1> new_values{max_fit_params};
inline farray<float, 1> shifts{max_fit_params};
inline farray<float, 2> curvature{max_fit_params, max_fit_params};
inline farray<float, 2> work_matrix{max_fit_params, max_fit_params};
inline float marquardt_lambda = 0.001f;
inline bool err_lsq = false;
inline std::string ERR_MESS_LSQ;
// Set with err_lsq when the model gave a value that is no finite number:
// the fit then leaves no result.
inline bool err_lsq_not_finite = false;
// ERR_MESS_LSQ of that case.
inline const std::string model_not_finite_message =
    " => The model gives a value that is no finite number: the fit stops";

// Clears the error flag and message (the fit itself never clears them).
void init_err_lsq();

// One damped Gauss-Newton step on the packed free values a; sa gets their
// standard deviations. ifail: 0 step done, 1 lambda increased too much or the
// trial limit reached, 2 singular matrix, 3 the model gave a value that is no
// finite number at a (err_lsq, ERR_MESS_LSQ set, and err_lsq_not_finite for 3).
// limit (optional) may shorten each trial step before the model is tried there.
void curfit(lsq_model model, const farray<float, 1>& x, const farray<float, 1>& y, farray<float, 1>& w, int nobs,
            fit_conditions& c, const fit_parameter_vector& vs, farray<float, 1>& a, farray<float, 1>& sa,
            float& lambda, farray<float, 1>& yc, float& chi2, int& ifail, lsq_step_limit limit = nullptr);

// The fit: up to c.icyc cycles from vs.pv, the listing on unit, chi2 the
// reduced chi-square of the last evaluation; lines (optional) receives one
// 132-character screen line per cycle and the closing lines, as many as it
// holds. On return vs.pv and vs.spv hold the fitted values and deviations, yc
// the last calculated curve and c.reached whether convergence was met. Fewer
// observations than free parameters plus one, or a parameter count outside
// 1..500, is refused through err_lsq before any cycle. limit (optional)
// shortens each trial step as curfit describes.
void marquardt_fit(lsq_model model, const farray<float, 1>& x, const farray<float, 1>& y, farray<float, 1>& w,
                   farray<float, 1>& yc, int nobs, fit_conditions& c, fit_parameter_vector& vs, int unit,
                   float& chi2, farray<std::string, 1>* lines = nullptr, lsq_step_limit limit = nullptr);

}  // namespace crystlib::optimization_lsq
