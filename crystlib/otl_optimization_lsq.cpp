#include "crystlib/otl_optimization_lsq.h"

#include <cmath>
#include <limits>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen_linalg.h"

namespace crystlib::optimization_lsq {

namespace ff = crystlib::fortran_format;

namespace {

constexpr int name_len = 15;
constexpr int line_len = 132;

// The screen lines of a fit: stored one after the other while there is room.
struct screen_lines {
  farray<std::string, 1>* lines = nullptr;
  int n = 0;
  void put(std::string_view fmt, ff::out_list items) {
    if (!lines) return;
    if (n >= lines->size()) return;  // the caller's array is full: the rest is dropped
    ++n;
    (*lines)(n) = cut(ff::write(fmt, items), line_len);
  }
};

void singular_message(int j) {
  err_lsq = true;
  ERR_MESS_LSQ = cut(ff::write("(A,I5,A,A)", {" => Singular matrix!!, problem with parameter no.:", j, " -> ",
                                              rtrim(free_names(j))}),
                     line_len);
}

// Relative change of the chi-square in percent of the new value; a new value
// of 0 is a perfect fit, which counts as no change.
double relative_change(float chi2, float previous) {
  if (chi2 == 0.0f) return 0.0;
  return 100.0 * std::fabs(double(chi2) - double(previous)) / double(chi2);
}

// Fills new_values, shifts, spv and free_names from the packed free values.
void unpack(fit_parameter_vector& vs) {
  int j = 0;
  for (int i = 1; i <= vs.np; ++i) {
    if (vs.code(i) == 0) {
      vs.spv(i) = 0.0f;
      new_values(i) = vs.pv(i);
      shifts(i) = 0.0f;
    } else {
      ++j;
      new_values(i) = free_values(j);
      shifts(i) = free_values(j) - vs.pv(i);
      vs.spv(i) = free_sigmas(j);
      free_names(j) = vs.nampar(i);
    }
  }
}

}  // namespace

void init_err_lsq() {
  err_lsq = false;
  err_lsq_not_finite = false;
  ERR_MESS_LSQ.clear();
}

namespace {

// Reduced chi-square: sum of w (y - yc)^2 over the nobs points over nfree.
float fchisq(int nfree, int nobs, const farray<float, 1>& y, const farray<float, 1>& w, const farray<float, 1>& yc) {
  double chisq = 0.0;
  const float* py = y.data();
  const float* pw = w.data();
  const float* pc = yc.data();
  for (int i = 0; i < nobs; ++i) {
    const double r = double(py[i]) - double(pc[i]);
    chisq += double(pw[i]) * r * r;
  }
  return float(chisq / nfree);
}

}  // namespace

void curfit(lsq_model model, const farray<float, 1>& x, const farray<float, 1>& y, farray<float, 1>& w, int nobs,
            fit_conditions& c, const fit_parameter_vector& vs, farray<float, 1>& a, farray<float, 1>& sa,
            float& lambda, farray<float, 1>& yc, float& chi2, int& ifail, lsq_step_limit limit) {
  (void)vs;
  ifail = 0;
  const int n = c.npvar;
  const int nfree = nobs - n;
  const int ld = max_fit_params;
  farray<float, 1> gradient(std::max(n, 1));
  farray<float, 1> trial_values(std::max(n, 1));
  farray<float, 1> derivatives(std::max(n, 1));
  const int trial_limit = nobs <= 2000 ? 100 : 30;
  gradient.fill(0.0f);
  curvature.fill(0.0f);
  float* cv = curvature.data();
  float* wm = work_matrix.data();
  float* d = derivatives.data();

  // Derivative pass: gradient and the lower triangle of the normal matrix.
  for (int i = 1; i <= nobs; ++i) {
    model(i, x(i), yc(i), a, &derivatives);
    if (c.iw == 1 && yc(i) != 0.0f) w(i) = 1.0f / yc(i);
    const double wi = w(i);
    const double res = double(y(i)) - double(yc(i));
    for (int j = 0; j < n; ++j) gradient(j + 1) = float(gradient(j + 1) + res * wi * d[j]);
    for (int k = 0; k < n; ++k) {
      const double wdk = wi * d[k];
      float* col = cv + std::size_t(k) * ld;
      for (int j = k; j < n; ++j) col[j] = float(col[j] + wdk * d[j]);
    }
  }
  for (int k = 0; k < n; ++k)
    for (int j = k + 1; j < n; ++j) cv[k + std::size_t(j) * ld] = cv[j + std::size_t(k) * ld];

  // A calculated value or a derivative that is no finite number (a model
  // overflowing at these values) leaves nothing to solve for.
  bool finite = true;
  for (int i = 1; i <= nobs && finite; ++i) finite = std::isfinite(yc(i));
  for (int j = 1; j <= n && finite; ++j) finite = std::isfinite(curvature(j, j)) && std::isfinite(gradient(j));
  if (!finite) {
    ifail = 3;
    err_lsq = err_lsq_not_finite = true;
    ERR_MESS_LSQ = model_not_finite_message;
    return;
  }
  for (int j = 1; j <= n; ++j) {
    if (curvature(j, j) < 1.0e-30f) {
      ifail = 2;
      singular_message(j);
      return;
    }
  }

  const float chisq1 = fchisq(nfree, nobs, y, w, yc);
  std::vector<double> scale(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) scale[j] = std::sqrt(double(cv[j + std::size_t(j) * ld]));

  bool accepted = false;
  for (int trial = 1; trial <= trial_limit; ++trial) {
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        wm[j + std::size_t(k) * ld] = float(cv[j + std::size_t(k) * ld] / (scale[j] * scale[k]));
    for (int j = 0; j < n; ++j) wm[j + std::size_t(j) * ld] = 1.0f + lambda;

    bool singular = false;
    math_gen::invert_matrix(wm, ld, n, wm, ld, singular);
    if (singular) {
      // The first diagonal element of the returned factors below 1.0e-20 names
      // the parameter; with none, the smallest one does.
      int jbad = 0;
      float smallest = 0.0f;
      for (int j = 0; j < n; ++j) {
        const float djj = std::fabs(wm[j + std::size_t(j) * ld]);
        if (djj < 1.0e-20f) {
          jbad = j + 1;
          break;
        }
        if (jbad == 0 || djj < smallest) {
          jbad = -(j + 1);
          smallest = djj;
        }
      }
      ifail = 2;
      singular_message(std::abs(jbad));
      return;
    }

    if (lambda < 1.0e-20f) {  // the undamped final evaluation: nothing moves
      chi2 = chisq1;
      break;
    }

    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += double(gradient(k + 1)) * wm[j + std::size_t(k) * ld] / (scale[j] * scale[k]);
      trial_values(j + 1) = float(a(j + 1) + s);
    }
    if (limit) limit(a, trial_values, n);
    // A step to values that are no finite number is refused untried: a model
    // may pass over what it cannot compute (a peak of no finite width) and
    // give a chi-square that would let the step be kept.
    bool finite_step = true;
    for (int j = 1; j <= n && finite_step; ++j) finite_step = std::isfinite(trial_values(j));
    if (finite_step) {
      for (int i = 1; i <= nobs; ++i) model(i, x(i), yc(i), trial_values, nullptr);
      chi2 = fchisq(nfree, nobs, y, w, yc);
    } else {
      chi2 = std::numeric_limits<float>::quiet_NaN();
    }
    if (trial == trial_limit || lambda > 1.0e20f) {
      ifail = 1;
      break;
    }
    if (chi2 <= chisq1) {
      accepted = true;
      break;
    }
    lambda *= 10.0f;
  }

  for (int j = 0; j < n; ++j)
    sa(j + 1) = float(std::sqrt(std::fabs(double(wm[j + std::size_t(j) * ld]) / cv[j + std::size_t(j) * ld])));
  if (accepted)
    for (int j = 1; j <= n; ++j) a(j) = trial_values(j);
  lambda *= 0.1f;
}

namespace {

// Puts back the free parameters that moved by more than c.percent percent of
// their value before the cycle; fixed tells whether any was put back.
void box_constraints(farray<float, 1>& a, const farray<float, 1>& sa, bool& fixed, const fit_conditions& c,
                     const fit_parameter_vector& vs) {
  (void)sa;
  fixed = false;
  const double limit = 0.01 * c.percent;
  int j = 0;
  for (int i = 1; i <= vs.np; ++i) {
    if (vs.code(i) == 0) continue;
    ++j;
    const float v = vs.pv(i);
    if (std::fabs(v) <= 1.0e-7f) continue;
    if (std::fabs(double(a(j)) - v) / std::fabs(double(v)) > limit) {
      fixed = true;
      a(j) = v;
      new_values(i) = v;
      shifts(i) = 0.0f;
      free_names(j) = cut(cut(free_names(j), name_len) + "-*", name_len);
    }
  }
}

// Chi-square in an F field of width w with d decimals, or asterisks, as an
// F field shows a value too large for it, where it is no finite number
// (residuals whose squares sum beyond the largest float).
std::string chi2_field(float chi2, int w, int d) {
  if (!std::isfinite(chi2)) return std::string(static_cast<std::size_t>(w), '*');
  return ff::write("(F" + std::to_string(w) + "." + std::to_string(d) + ")", {chi2});
}

// The listing of a cycle and the closing listing.
void output_cyc(int cycle, int unit, float chi2, const fit_parameter_vector& vs) {
  ff::write_unit(unit, "(/,/,A,I5,A,A)", {" => Cycle No.:", cycle, "  Chi2 =", chi2_field(chi2, 14, 6)});
  ff::write_unit(unit, "(/,/,A,/)",
                 {"    Name-Par        No.      Old-Value          Change        New-Value         Sigma        "
                  "Change/Sigma"});
  int j = 0;
  for (int i = 1; i <= vs.np; ++i) {
    if (vs.code(i) == 0) continue;
    ++j;
    const float ratio = vs.spv(i) > 1.0e-36f ? shifts(i) / vs.spv(i) : 0.0f;
    ff::write_unit(unit, "(A,I6,A,5F16.6)",
                   {" " + pad(free_names(j), name_len), i, " ", vs.pv(i), shifts(i), new_values(i), vs.spv(i), ratio});
  }
}

void output_final(float chi2, float lambda, int nobs, const farray<float, 1>& x, const farray<float, 1>& y,
                  const farray<float, 1>& yc, const farray<float, 1>& w, int unit, const fit_conditions& c,
                  const fit_parameter_vector& vs) {
  (void)x;
  double sum_abs = 0.0, sum_y = 0.0, sum_w = 0.0;
  for (int i = 1; i <= nobs; ++i) {
    const double r = double(y(i)) - double(yc(i));
    sum_abs += std::fabs(r);
    sum_y += y(i);
    sum_w += double(w(i)) * r * r;
  }
  const int n = c.npvar;
  // An agreement factor without a value (observations that sum to zero or
  // less, weights 1/yc of negative calculated values) or beyond the reals
  // is written as 0.
  auto factor = [](double v) { return std::fabs(v) <= std::numeric_limits<float>::max() ? float(v) : 0.0f; };
  const float rfact = factor(100.0 * sum_abs / sum_y);
  const float rwfact = factor(100.0 * std::sqrt(sum_w / sum_y));
  const float rex = factor(100.0 * std::sqrt(double(nobs - n) / sum_y));
  ff::write_unit(unit, "(/,3(A,F8.3))", {"  Rfact= ", rfact, "   Rwfact= ", rwfact, "   Rex= ", rex});
  ff::write_unit(unit, "(/,A,F16.3)", {"  Final value of Marquardt F-Lambda = ", lambda});
  ff::write_unit(unit, "(/,A,/)", {" => Correlation Matrix: "});

  // Covariance-like matrix from the last inversion, then correlations in percent.
  for (int j = 1; j <= n; ++j)
    for (int k = j; k <= n; ++k) {
      work_matrix(j, k) = float(work_matrix(j, k) / std::sqrt(double(curvature(j, j)) * curvature(k, k)));
      work_matrix(k, j) = work_matrix(j, k);
    }
  for (int j = 1; j <= n; ++j) {
    const double djj = std::sqrt(double(work_matrix(j, j)));
    for (int k = j; k <= n; ++k) {
      const double dkk = std::sqrt(double(work_matrix(k, k)));
      work_matrix(j, k) = float(100.0 * work_matrix(j, k) / (djj * dkk));
      work_matrix(k, j) = work_matrix(j, k);
    }
  }
  int count = 0;
  for (int j = 1; j <= n; ++j)
    for (int k = j + 1; k <= n; ++k) {
      if (work_matrix(j, k) > float(c.corrmax)) {
        ++count;
        ff::write_unit(unit, "(A,I4,A,I2,A,A15,A,A15)",
                       {"    Correlation:", int(std::lround(work_matrix(j, k))), " > ", c.corrmax,
                        "% for parameters:   ", rtrim(free_names(j)), " & ", pad(free_names(k), name_len)});
      }
    }
  if (count == 0)
    ff::write_unit(unit, "(/,A,I2,A)", {" => There is no correlations greater than ", c.corrmax, "% "});
  else
    ff::write_unit(unit, "(/,A,I3,A,I2,A)", {" => There are ", count, " values of Correlation > ", c.corrmax, "%"});

  ff::write_unit(unit, "(/,/,A,/,A,/)",
                 {"    FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS",
                  "    --------------------------------------------------------"});
  ff::write_unit(unit, "(/,A,/)", {"       Name-Par      No.          Final-Value    Standard Deviation "});
  for (int i = 1; i <= vs.np; ++i) {
    if (vs.code(i) == 0) continue;
    ff::write_unit(unit, "(A,I6,A,2F20.6)", {"   " + pad(vs.nampar(i), name_len), i, " ", vs.pv(i), vs.spv(i)});
  }
  ff::write_unit(unit, "(/,A,A)", {" => Final value of Chi2: ", chi2_field(chi2, 10, 5)});
}

}  // namespace

void marquardt_fit(lsq_model model, const farray<float, 1>& x, const farray<float, 1>& y, farray<float, 1>& w,
                   farray<float, 1>& yc, int nobs, fit_conditions& c, fit_parameter_vector& vs, int unit,
                   float& chi2, farray<std::string, 1>* lines, lsq_step_limit limit) {
  c.reached = false;
  float& lambda = marquardt_lambda;
  lambda = 0.001f;
  float previous = 1.0e30f;
  chi2 = 0.0f;
  const bool table = c.icyc <= 50;

  if (vs.np < 1 || vs.np > max_fit_params) {
    err_lsq = true;
    ERR_MESS_LSQ = cut(ff::write("(A,I6,A,I4)", {" => Number of parameters:", vs.np, " outside 1 to", max_fit_params}),
                       line_len);
    return;
  }
  int nfree = 0;
  for (int i = 1; i <= vs.np; ++i)
    if (vs.code(i) != 0) ++nfree;

  const std::string dashes = " -------------------------------------------------";
  ff::write_unit(unit, "(/,A)", {dashes});
  ff::write_unit(unit, "(A,I3,A)", {" => Marquardt Least Squares Fitting for ", c.icyc, " cycles"});
  ff::write_unit(unit, "(A,/)", {dashes});
  ff::write_unit(unit, "(A,I6)", {" => Number of observations   : ", nobs});
  ff::write_unit(unit, "(A,I6)", {" => Number of free parameters: ", nfree});
  if (nobs >= 1)
    ff::write_unit(unit, "(2(A,F12.4),A)", {" => Range of variable X      : (", x(1), ",", x(nobs), ")"});

  screen_lines screen{lines, 0};
  if (lines)
    for (int k = 1; k <= lines->size(); ++k) (*lines)(k).clear();

  // The reduced chi-square needs at least one degree of freedom.
  if (nfree < 1 || nobs <= nfree) {
    err_lsq = true;
    ERR_MESS_LSQ = cut(ff::write("(A,I6,A,I4,A)", {" => Number of observations:", nobs,
                                                   " not above the number of free parameters:", nfree, ""}),
                       line_len);
    if (nfree < 1) ERR_MESS_LSQ = " => No free parameters to fit";
    screen.put("(A)", {ERR_MESS_LSQ});
    ff::write_unit(unit, "(/,A,/)", {ERR_MESS_LSQ});
    return;
  }

  for (int cycle = 1; cycle <= c.icyc; ++cycle) {
    int j = 0;
    for (int i = 1; i <= vs.np; ++i) {
      if (vs.code(i) == 0) continue;
      ++j;
      free_names(j) = vs.nampar(i);
      free_values(j) = vs.pv(i);
    }
    c.npvar = j;

    int ifail = 0;
    curfit(model, x, y, w, nobs, c, vs, free_values, free_sigmas, lambda, yc, chi2, ifail, limit);

    if (ifail == 3) {
      // Nothing the model gave at these values can be written.
      screen.put("(A)", {ERR_MESS_LSQ});
      ff::write_unit(unit, "(/,A,/)", {ERR_MESS_LSQ});
      return;
    }
    if (ifail != 0) {
      screen.put("(A,I3)", {" => IFAIL /= 0 : ", ifail});
      if (ifail == 1 && relative_change(chi2, previous) <= 0.001) {
        c.reached = true;
        const char* text = " => Convergence reached! : Chi2(old)-Chi2(new) < 0.00001 * Chi2(old)";
        screen.put("(A)", {text});
        ff::write_unit(unit, "(/,A,/)", {text});
        break;
      }
      ff::write_unit(unit, "(/,A)", {" => Marquardt convergence not reached (F-lambda increased too much)."});
      ff::write_unit(unit, "(A)", {"    If Chi2 is reasonably low, you may have reached the minimum"});
      ff::write_unit(unit, "(A)", {"    within the precision of the machine.                       "});
      ff::write_unit(unit, "(A)", {"    Otherwise, look at the output file to search for the reason "});
      ff::write_unit(unit, "(A,/)", {"    of anomalous behaviour and try to start from new parameters"});
      ff::write_unit(unit, "(/,A,/)", {" =>  Diagonal elements of LSQ-matrix before inversion"});
      for (int k = 1; k <= c.npvar; ++k)
        ff::write_unit(unit, "(A,I3,A,I3,A,F16.6)",
                       {"    " + pad(free_names(k), name_len) + "  (", k, ",", k, ")", curvature(k, k)});
      break;
    }

    if (relative_change(chi2, previous) < 1.0e-4) {
      const char* text = " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)";
      screen.put("(A)", {text});
      c.reached = true;
      ff::write_unit(unit, "(/,A,/)", {text});
      break;
    }

    c.reached = false;
    unpack(vs);

    if (c.constr) {
      bool fixed = false;
      box_constraints(free_values, free_sigmas, fixed, c, vs);
      if (fixed) {
        ff::write_unit(unit, "(/,A,/,A,I2,A)",
                       {" => Some parameters have been restored to their initial value ",
                        "    because of local divergence (change > ", int(std::lround(c.percent)), "%)"});
        ff::write_unit(unit, "(A,/)", {"    Look at the above list for parameters having a '*'"});
      }
    }
    screen.put("(A,I5,A,A,A,F14.6)",
               {" => Cycle No.:", cycle, "  Chi2 =", chi2_field(chi2, 14, 6), "  Marquardt-Lambda: ", lambda});
    if (table) output_cyc(cycle, unit, chi2, vs);
    for (int i = 1; i <= vs.np; ++i) vs.pv(i) = new_values(i);
    previous = chi2;
  }

  if (c.reached) {
    lambda = lambda > 10.0f ? 5.0e-21f : 0.0f;
    int ifail = 0;
    curfit(model, x, y, w, nobs, c, vs, free_values, free_sigmas, lambda, yc, chi2, ifail, limit);
    unpack(vs);
    int j = 0;
    for (int i = 1; i <= vs.np; ++i)
      if (vs.code(i) != 0) vs.pv(i) = free_values(++j);
  }
  output_final(chi2, lambda, nobs, x, y, yc, w, unit, c, vs);
}

}  // namespace crystlib::optimization_lsq
