#!/usr/bin/python3
"""Oracles of tarquil's written files, with numpy and scipy.

Writes tests/data/plotter/tqr_write_files.txt:
- pic_<space>_<kind>_<n>: x, y, wavelength, constant, then the values of the
  selected-points line after the point number (d, Q, sin(theta)/lambda and
  the data's own abscissa in the order of the space), y last;
- spline_x, spline_y: a pattern (float32 values); spline_counts: the counts
  of its resampling on the grid 10, 0.03, 20 through a cubic spline whose
  ends are clamped to the slopes of the end intervals, each value rounded
  to the nearest integer (halves away from zero).
"""
import math
import os

import numpy as np
from scipy.interpolate import CubicSpline

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "plotter", "tqr_write_files.txt")


def f32(v):
    return float(np.float32(v))


def two_theta(lam, d):
    s = lam / (2.0 * d)
    return 180.0 if s * s >= 1.0 else 2.0 * math.degrees(math.asin(s))


def pic(space, kind, lam, c, x):
    """d, Q, s and the data's abscissa of the point, in the order written."""
    if space == 1:
        if kind == 1:
            st = math.sin(math.radians(x / 2.0))
            d = lam / (2.0 * st)
        elif kind == 2:
            d = x / c
        else:
            d = c / x
        return [x, d, 2.0 * math.pi / d, 1.0 / (2.0 * d)]
    d = {2: 2.0 * math.pi / x if space == 2 else None}.get(space)
    if space == 3:
        d = x
    elif space == 4:
        d = 1.0 / (2.0 * x)
    elif space == 5:
        d = 1.0 / x
    q, s = 2.0 * math.pi / d, 1.0 / (2.0 * d)
    last = two_theta(lam, d) if kind == 1 else c * d if kind == 2 else c / d
    return {2: [q, d, s, last], 3: [d, q, s, last], 4: [s, q, d, last], 5: [1.0 / d, q, d, last]}[space]


def main():
    lines = ["# tarquil written files: selected-points conversions and the resampling spline"]
    cases = {
        1: (1.5406, 0.0, {1: 30.0, 2: 2.11114, 3: 2.5, 4: 0.2, 5: 0.4}),
        2: (0.0, 5000.0, {1: 10000.0, 2: 3.0, 3: 2.0, 4: 0.25, 5: 0.5}),
        3: (0.0, 30.0, {1: 15.0, 2: 3.0, 3: 2.0, 4: 0.25, 5: 0.5}),
    }
    y = 123.4
    for kind, (lam, c, xs) in cases.items():
        for space, x in xs.items():
            vals = pic(space, kind, lam, c, x) + [y]
            lines.append("pic_%d_%d %r %r %r %r " % (space, kind, x, y, lam, c) + " ".join("%.9g" % v for v in vals))
    xs = np.array([f32(5.0 + 0.1 * i) for i in range(251)], dtype=np.float64)
    ys = np.array([f32(100.0 + 500.0 * math.exp(-((x - 15.0) / 0.8) ** 2) + 20.0 * math.sin(x)) for x in xs])
    s1 = (ys[1] - ys[0]) / (xs[1] - xs[0])
    sn = (ys[-1] - ys[-2]) / (xs[-1] - xs[-2])
    spline = CubicSpline(xs, ys, bc_type=((1, s1), (1, sn)))
    n = int((20.0 - 10.0) / 0.03 + 1.5)
    grid = 10.0 + 0.03 * np.arange(n)
    counts = [int(math.floor(v + 0.5)) if v >= 0 else -int(math.floor(-v + 0.5)) for v in spline(grid)]
    lines.append("spline_x " + " ".join("%.9g" % v for v in xs))
    lines.append("spline_y " + " ".join("%.9g" % v for v in ys))
    lines.append("spline_counts " + " ".join(str(c) for c in counts))
    with open(OUT, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
