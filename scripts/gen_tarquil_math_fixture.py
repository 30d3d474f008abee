#!/usr/bin/python3
"""Writes tests/data/plotter/math_oracle.txt: independent values for the
plotter's spline, first derivative and smoothing.

The spline is scipy's CubicSpline with clamped ends whose slopes are the
chord slopes of the first and last intervals; the first derivative is the
difference of that spline over the interval after each point (the last
interval for the last point), centred on the point; the smoothing inside the
curve is numpy.convolve with the weights 1 5 10 0 10 5 1 over 32.
Run with Debian's /usr/bin/python3 (python3-scipy, python3-numpy)."""
import os
import numpy as np
from scipy.interpolate import CubicSpline

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "tests", "data", "plotter", "math_oracle.txt")

# A peak on a sloping background, on unevenly spaced abscissae; the inputs
# are single-precision numbers, as the plotter holds them.
x = np.array([10.0, 10.5, 11.25, 11.75, 12.0, 12.6, 13.1, 13.5, 14.2, 15.0, 15.4, 16.0], dtype=np.float32)
y = (100.0 + 5.0 * x + 800.0 * np.exp(-((x - 12.8) / 0.7) ** 2)).astype(np.float32)
xd, yd = x.astype(np.float64), y.astype(np.float64)
s1 = (yd[1] - yd[0]) / (xd[1] - xd[0])
sn = (yd[-1] - yd[-2]) / (xd[-1] - xd[-2])
cs = CubicSpline(xd, yd, bc_type=((1, s1), (1, sn)))
y2 = cs(xd, 2)
ts = np.array([9.0, 10.0, 10.2, 11.0, 12.3, 12.8, 13.5, 14.9, 15.7, 16.0, 17.0], dtype=np.float32)
vals = cs(ts.astype(np.float64))
dy = []
for i in range(len(xd)):
    h = xd[i + 1] - xd[i] if i < len(xd) - 1 else xd[-1] - xd[-2]
    dy.append((cs(xd[i] + h / 2) - cs(xd[i] - h / 2)) / h)

rng = np.random.default_rng(7)
ys = (50.0 + 20.0 * np.sin(np.arange(40) / 3.0) + rng.normal(0, 3, 40)).astype(np.float32)
w = np.array([1, 5, 10, 0, 10, 5, 1], dtype=np.float64) / 32.0
conv = np.convolve(ys.astype(np.float64), w, mode="same")

with open(out, "w") as f:
    f.write("# spline points: x y y2 dy\n")
    f.write(f"points {len(x)}\n")
    for i in range(len(x)):
        f.write(f"{x[i]:.9g} {y[i]:.9g} {y2[i]:.12g} {dy[i]:.12g}\n")
    f.write(f"values {len(ts)}\n")
    for t, v in zip(ts, vals):
        f.write(f"{t:.9g} {v:.12g}\n")
    f.write("# smoothing: y and, for points 4 to n-3, the convolution\n")
    f.write(f"smooth {len(ys)}\n")
    for i in range(len(ys)):
        f.write(f"{ys[i]:.9g} {conv[i]:.12g}\n")
