#!/usr/bin/python3
"""Oracle of the plotter's constant-wavelength single-peak fitting run.

A synthetic window of two pseudo-Voigt peaks, each doubled by its K-alpha2
component (intensity ratio R = 0.5 of K-alpha1, position from
sin(theta2) = (lambda2/lambda1) sin(theta1)), with a common width
FWHM = sqrt(W) (U = V = Z = 0), a common mixing eta0 and a straight
background between the window ends. Counts are Poisson draws (fixed seed);
the noise-free pattern is written beside them.

scipy's least_squares (Levenberg-Marquardt, the solver of gen_lsq_fixture.py) fits the eight free values
(W, eta0, both background points, position and intensity of both peaks) with
weights 1/y; standard deviations sqrt(diag((J^T W J)^-1)) at the solution.
Output: tests/data/plotter/fit_two_peaks.txt (key and numbers a line).
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_lsq_fixture import pv, solve  # noqa: E402  (the same shape and fit as the model's own oracle)

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "plotter", "fit_two_peaks.txt")
L1, L2 = 1.540560, 1.544390
R = 0.5
def model(p, x):
    W, eta0, b1, b2, pos1, i1, pos2, i2 = p
    y = b1 + (x - x[0]) / (x[-1] - x[0]) * (b2 - b1)
    H = np.sqrt(W)
    for pos, inten in ((pos1, i1), (pos2, i2)):
        th = np.radians(0.5 * pos)
        pos2t = 2.0 * np.degrees(np.arcsin(L2 / L1 * np.sin(th)))
        y = y + inten / (1.0 + R) * pv(x, pos, H, eta0) + R * inten / (1.0 + R) * pv(x, pos2t, H, eta0)
    return y


def main():
    rng = np.random.default_rng(20261220)
    x = np.round(np.arange(30.0, 36.0 + 1e-9, 0.02), 4)
    truth = np.array([0.0144, 0.35, 120.0, 80.0, 32.0, 900.0, 33.6, 500.0])
    clean = model(truth, x)
    y = rng.poisson(clean).astype(float)
    w = 1.0 / np.maximum(y, 1.0)
    start = np.array([0.02, 0.3, 110.0, 90.0, 31.98, 800.0, 33.62, 450.0])
    p, sig, chi2 = solve(model, x, y, w, start)
    write_oracle(OUT, ["Two pseudo-Voigt peaks with K-alpha2 (R = 0.5, lambda 1.540560 1.544390) on a straight",
                       "background; order: W eta0 background_1 background_2 pos_1 int_1 pos_2 int_2.",
                       "Written by scripts/gen_tqr_fit_fixtures.py (scipy least_squares, weights 1/y)."],
                 truth, start, p, sig, chi2, x, y, clean, "{:.4f}")


def write_oracle(path, comments, truth, start, p, sig, chi2, x, y, clean, xfmt):
    """The oracle file of a fit: comment lines, then key and numbers a line."""
    with open(path, "w") as f:
        for c in comments:
            f.write("# " + c + "\n")
        f.write("truth " + " ".join(f"{v:.9g}" for v in truth) + "\n")
        f.write("start " + " ".join(f"{v:.9g}" for v in start) + "\n")
        f.write("solution " + " ".join(f"{v:.9g}" for v in p) + "\n")
        f.write("sigma " + " ".join(f"{v:.9g}" for v in sig) + "\n")
        f.write(f"chi2 {chi2:.9g}\n")
        f.write("x " + " ".join(xfmt.format(v) for v in x) + "\n")
        f.write("y " + " ".join(f"{v:.0f}" for v in y) + "\n")
        f.write("clean " + " ".join(f"{v:.6f}" for v in clean) + "\n")

if __name__ == "__main__":
    main()
