#!/usr/bin/python3
"""Writes tests/data/plotter_gl/model3d_grid.txt: a grid of 9 points by 7
profiles and the same grid after one and after two passes of the model
view's low-pass filter (the five-point quadratic Savitzky-Golay weights from
scipy, applied along x to every profile and then across the profiles to
every point, the two first and two last values of each line kept), and the
heights of the model's vertices for the unsmoothed grid (width 3, depth 2,
height 2.5, the lowest at -height/3). Computed here with numpy and scipy,
independently of the plotter."""
import math
import os

import numpy as np
from scipy.signal import savgol_coeffs

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "plotter_gl", "model3d_grid.txt")
NX, NY = 9, 7
W = savgol_coeffs(5, 2)  # symmetric: (-3, 12, 17, 12, -3) / 35


def line(v):
    v = np.asarray(v, dtype=np.float64)
    if len(v) < 5:
        return v.copy()
    r = v.copy()
    r[2:-2] = np.convolve(v, W[::-1], mode="valid")
    return r


def smooth(z):
    z = z.copy()
    for j in range(NY):
        z[:, j] = line(z[:, j])
    for i in range(NX):
        z[i, :] = line(z[i, :])
    return z


z0 = np.array([[50 + 40 * math.sin(0.7 * i + 1.3 * j) + 10 * math.cos(2.1 * i * j) for j in range(1, NY + 1)]
               for i in range(1, NX + 1)], dtype=np.float32).astype(np.float64)
z1 = smooth(z0)
z2 = smooth(z1)
H = 2.5
B = H * 0.333333
heights = H / (z0.max() - z0.min()) * (z0 - z0.min()) - B


def block(name, a):
    # Fortran order: i fastest.
    return name + "\n" + "\n".join(" ".join("%.9g" % a[i, j] for i in range(NX)) for j in range(NY)) + "\n"


with open(OUT, "w") as f:
    f.write("%d %d\n" % (NX, NY))
    f.write(block("grid", z0))
    f.write(block("smoothed once", z1))
    f.write(block("smoothed twice", z2))
    f.write(block("heights", heights))
