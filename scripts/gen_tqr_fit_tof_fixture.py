#!/usr/bin/python3
"""Oracle of the plotter's time-of-flight single-peak fitting run.

A synthetic window of two back-to-back exponential peaks convoluted with a
Gaussian (the time-of-flight shape with no Lorentzian part), written here
from its closed form with scipy's scaled complementary error function:

  f(t) = N [exp(u) erfc(y) + exp(v) erfc(z)],  N = alpha beta / (2 (alpha + beta)),
  u = alpha (alpha s2 + 2 t) / 2,  y = (alpha s2 + t) / sqrt(2 s2),
  v = beta (beta s2 - 2 t) / 2,    z = (beta s2 - t) / sqrt(2 s2),

t the time from the peak, s2 the Gaussian variance of the peak,
sig0 + sig1 d^2 + sig2 d^4 with d = position / C (C the d-to-TOF constant).
The background runs straight between the window ends. Counts are Poisson
draws (fixed seed) of the pattern.

scipy's least_squares fits the eight free values (Global-alpha, Sig-0, the
two background values, position and intensity of both peaks) with weights
1/y; standard deviations sqrt(diag((J^T W J)^-1)) at the solution, J by
central differences of the exact model (whose widths follow the positions).
Output: tests/data/plotter/fit_tof_two_peaks.txt (key and numbers a line).
"""
import os
import sys

import numpy as np
from scipy.special import erfcx

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_lsq_fixture import solve  # noqa: E402  (scipy's Levenberg-Marquardt and the deviations)
from gen_tqr_fit_fixtures import write_oracle  # noqa: E402

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "plotter", "fit_tof_two_peaks.txt")
C = 5000.0
BETA, SIG2, SIG1 = 0.02, 4.0, 10.0
T1, T2 = 9000.0, 11000.0


def shape(t, alpha, beta, s2):
    n = alpha * beta / (2.0 * (alpha + beta))
    r = np.sqrt(2.0 * s2)
    y = (alpha * s2 + t) / r
    z = (beta * s2 - t) / r
    u = 0.5 * alpha * (alpha * s2 + 2.0 * t)
    v = 0.5 * beta * (beta * s2 - 2.0 * t)
    # exp(u) erfc(y) = exp(u - y^2) erfcx(y); erfc of a negative argument
    # is 2 - erfc(-y).
    def term(e, a):
        return np.where(a >= 0.0, np.exp(e - a * a) * erfcx(np.abs(a)), np.exp(e) * (2.0 - np.exp(-a * a) * erfcx(np.abs(a))))
    return n * (term(u, y) + term(v, z))


def model(p, x):
    alpha, sig0, b1, b2, pos1, i1, pos2, i2 = p
    y = b1 + (x - T1) / (T2 - T1) * (b2 - b1)
    for pos, inten in ((pos1, i1), (pos2, i2)):
        d = pos / C
        s2 = sig0 + SIG1 * d * d + SIG2 * d ** 4
        y = y + inten * shape(x - pos, alpha, BETA, s2)
    return y


def main():
    rng = np.random.default_rng(20261221)
    x = np.arange(T1, T2 + 1e-9, 4.0)
    truth = np.array([0.05, 200.0, 80.0, 60.0, 9800.0, 50000.0, 10300.0, 30000.0])
    clean = model(truth, x)
    y = np.maximum(rng.poisson(clean).astype(float), 1.0)
    w = 1.0 / y
    start = np.array([0.04, 150.0, 70.0, 70.0, 9805.0, 45000.0, 10296.0, 33000.0])
    p, sig, chi2 = solve(model, x, y, w, start)
    write_oracle(OUT, ["Two back-to-back exponential peaks (no Lorentzian part) on a straight background,",
                       f"C = {C}, Global-beta {BETA}, Sig-2 {SIG2}, Sig-1 {SIG1} fixed; order: Global-alpha Sig-0",
                       "background_1 background_2 pos_1 int_1 pos_2 int_2.",
                       "Written by scripts/gen_tqr_fit_tof_fixture.py (scipy least_squares, weights 1/y)."],
                 truth, start, p, sig, chi2, x, y, clean, "{:.1f}")

if __name__ == "__main__":
    main()
