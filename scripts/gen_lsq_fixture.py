#!/usr/bin/python3
"""Writes tests/data/fit/lsq_cases.txt: two weighted least-squares problems
solved by scipy's Levenberg-Marquardt (least_squares, method "lm") in double
precision, for the tests of the plotter's single-peak fitting.

Case "gauss2": a constant plus two Gaussians, Poisson counts, w = 1/counts.
Case "cwpv": the constant-wavelength single-peak model with one wavelength
component and no asymmetry: two pseudo-Voigt peaks of width
H = sqrt(W + (V + U tan(theta)) tan(theta)) and mixing eta0 on a straight
background between 33 and 40 degrees 2theta. U and V are 0: the width is
sqrt(W) at every angle, so the model's derivatives are complete (its position
derivative leaves out the change of the width with the angle).

Each case: the points (x y w), the start, the solution, the standard
deviations sqrt(diag((J^T W J)^-1)) at the solution and the reduced
chi-square.
"""
import os
import numpy as np
from scipy.optimize import least_squares

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "fit", "lsq_cases.txt")


def gauss2(p, x):
    return (p[0] + p[1] * np.exp(-0.5 * ((x - p[2]) / p[3]) ** 2)
            + p[4] * np.exp(-0.5 * ((x - p[5]) / p[6]) ** 2))


LN2 = np.log(2.0)


def pv(x, x0, H, eta):
    d = x - x0
    g = 2.0 * np.sqrt(LN2 / np.pi) / H * np.exp(-4.0 * LN2 * d * d / (H * H))
    g = np.where(np.abs(d) / H > 6.0, 0.0, g)
    lor = 2.0 / (np.pi * H) / (1.0 + 4.0 * d * d / (H * H))
    return (1.0 - eta) * g + eta * lor


U, V = 0.0, 0.0
XB = (33.0, 40.0)


def cwpv(p, x):
    W, eta0, b1, b2, pos1, i1, pos2, i2 = p
    bg = b1 + (x - XB[0]) / (XB[1] - XB[0]) * (b2 - b1)
    y = bg.copy()
    for pos, inten in ((pos1, i1), (pos2, i2)):
        t = np.tan(np.radians(0.5 * pos))
        H = np.sqrt(W + (V + U * t) * t)
        y += inten * pv(x, pos, H, eta0)
    return y


def solve(f, x, y, w, start):
    sw = np.sqrt(w)
    r = least_squares(lambda p: sw * (y - f(p, x)), start, method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15,
                      max_nfev=100000)
    p = r.x
    J = np.empty((len(x), len(p)))
    for k in range(len(p)):
        h = 1e-6 * max(abs(p[k]), 1e-3)
        pp, pm = p.copy(), p.copy()
        pp[k] += h
        pm[k] -= h
        J[:, k] = (f(pp, x) - f(pm, x)) / (2 * h)
    A = J.T @ (w[:, None] * J)
    sig = np.sqrt(np.diag(np.linalg.inv(A)))
    chi2 = np.sum(w * (y - f(p, x)) ** 2) / (len(x) - len(p))
    return p, sig, chi2


def case(out, name, f, x, truth, start, rng):
    y = rng.poisson(f(np.array(truth), x)).astype(float)
    y = np.maximum(y, 1.0)
    # The fit sees the data in single precision.
    x = x.astype(np.float32).astype(float)
    y = y.astype(np.float32).astype(float)
    w = (1.0 / y).astype(np.float32).astype(float)
    p, sig, chi2 = solve(f, x, y, w, np.array(start))
    out.write(f"case {name} {len(x)} {len(start)}\n")
    for xi, yi, wi in zip(x, y, w):
        out.write(f"{xi:.9g} {yi:.9g} {wi:.9g}\n")
    out.write("start " + " ".join(f"{v:.9g}" for v in start) + "\n")
    out.write("solution " + " ".join(f"{v:.12g}" for v in p) + "\n")
    out.write("sigma " + " ".join(f"{v:.12g}" for v in sig) + "\n")
    out.write(f"chi2 {chi2:.12g}\n")


def main():
    rng = np.random.default_rng(20261219)
    with open(OUT, "w") as out:
        case(out, "gauss2", gauss2, np.linspace(0.0, 10.0, 201),
             [10.0, 100.0, 3.5, 0.4, 60.0, 6.0, 0.6], [12.0, 80.0, 3.3, 0.5, 50.0, 6.2, 0.5], rng)
        case(out, "cwpv", cwpv, np.linspace(33.0, 40.0, 351),
             [0.004, 0.4, 150.0, 120.0, 35.6, 400.0, 38.2, 250.0],
             [0.003, 0.3, 140.0, 130.0, 35.62, 350.0, 38.18, 280.0], rng)


if __name__ == "__main__":
    main()
