#!/usr/bin/python3
"""Oracles of tarquil's background interpolation and automatic peak search.

Writes tests/data/plotter/tqr_search.txt, one key and its numbers a line:
- the background points bg_x, bg_v and the abscissae eval_x; "linear" the
  piecewise-linear interpolation held constant beyond the end points;
  "spline" scipy's CubicSpline whose end slopes are the slopes of the first
  and last chords, its end pieces extended beyond the points;
- a synthetic pattern pat_x, pat_y: Gaussian peaks (positions pat_peaks,
  FWHM pat_fwhm) on a background that is itself a CubicSpline through a few
  knots; its point spacing pat_step.
"""
import os

import numpy as np
from scipy.interpolate import CubicSpline

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "plotter", "tqr_search.txt")


def f32(a):
    return np.asarray(a, dtype=np.float32).astype(np.float64)


def chord_spline(x, y):
    s0 = (y[1] - y[0]) / (x[1] - x[0])
    s1 = (y[-1] - y[-2]) / (x[-1] - x[-2])
    return CubicSpline(x, y, bc_type=((1, s0), (1, s1)), extrapolate=True)


def linear(x, y, t):
    out = []
    for v in t:
        if v <= x[0]:
            out.append(y[0])
        elif v > x[-1]:
            out.append(y[-1])
        else:
            out.append(np.interp(v, x, y))
    return out


def main():
    rows = []
    bg_x = f32([12.0, 15.5, 21.0, 26.25, 33.0, 38.0])
    bg_v = f32([210.0, 180.5, 150.0, 162.0, 140.25, 145.0])
    eval_x = f32([10.0, 12.0, 13.7, 15.5, 18.2, 21.0, 24.9, 30.0, 33.0, 36.6, 38.0, 40.5])
    rows.append(("bg_x", bg_x))
    rows.append(("bg_v", bg_v))
    rows.append(("eval_x", eval_x))
    rows.append(("linear", linear(bg_x, bg_v, eval_x)))
    rows.append(("spline", chord_spline(bg_x, bg_v)(eval_x)))

    x = f32(np.round(np.arange(10.0, 40.0 + 1e-9, 0.02), 4))
    knots = np.array([10.0, 18.0, 26.0, 34.0, 40.0])
    bg = CubicSpline(knots, [400.0, 320.0, 300.0, 280.0, 290.0])
    peaks = [14.3, 18.75, 23.1, 27.62, 33.2, 37.45]
    heights = [900.0, 2500.0, 600.0, 1800.0, 1200.0, 700.0]
    fwhm = 0.15
    y = bg(x)
    for p, h in zip(peaks, heights):
        y = y + h * np.exp(-4.0 * np.log(2.0) * ((x - p) / fwhm) ** 2)
    rows.append(("pat_x", x))
    rows.append(("pat_y", f32(y)))
    rows.append(("pat_peaks", peaks))
    rows.append(("pat_fwhm", [fwhm]))
    rows.append(("pat_step", [0.02]))
    with open(OUT, "w") as out:
        out.write("# background interpolation and peak search oracles (numpy / scipy CubicSpline)\n")
        for key, values in rows:
            out.write(key + " " + " ".join(repr(float(v)) for v in values) + "\n")


if __name__ == "__main__":
    main()
