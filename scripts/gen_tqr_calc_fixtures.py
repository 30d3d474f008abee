#!/usr/bin/python3
"""Oracles of tarquil's calculations on the displayed patterns, with numpy.

Writes tests/data/plotter/tqr_xspace_images.txt: one line a case, the routine,
the abscissa, the wavelength or coefficient used and the image (the marks of
abscissae without a finite image are written as the plotter gives them).
"""
import math
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "plotter")

LAMBDA = 1.54056
P_TOF = 5000.0
P_ENERGY = 30.0
EPS = float(np.float32(1.0e-6))  # the plotter compares 4-byte values
TENTH = float(np.float32(0.1))


def two_theta_of_sin(s):
    s = np.float64(np.float32(s))
    if s * s >= 1.0:
        return 180.0
    return 2.0 * math.degrees(math.asin(s))


def xspace():
    rows = []

    def add(name, xs, par, f):
        for x in xs:
            rows.append((name, x, par, f(np.float64(np.float32(x)))))

    angles = [0.0, 0.05, 0.1, 5.0, 30.0, 90.0, 150.0, 179.5]
    add("2theta_q", angles, LAMBDA,
        lambda x: 0.0 if abs(x) <= EPS else 4 * np.pi * np.sin(np.radians(x / 2)) / LAMBDA)
    add("2theta_d", angles, LAMBDA,
        lambda x: 99.0 if abs(x) <= TENTH else LAMBDA / (2 * np.sin(np.radians(x / 2))))
    qs = [0.0, 0.5, 2.111191, 6.0, 8.0, 8.2, 9.0]
    add("q_2theta", qs, LAMBDA, lambda q: two_theta_of_sin(LAMBDA * q / (4 * np.pi)))
    ds = [0.0, 0.5, 0.77, 1.0, 2.976133, 10.0]
    add("d_2theta", ds, LAMBDA, lambda d: 180.0 if abs(d) <= EPS else two_theta_of_sin(LAMBDA / (2 * d)))
    add("d_q_q_d", [0.0, 0.5, 1.0, 2.976133, 6.283185], 0.0, lambda x: 99.0 if abs(x) <= EPS else 2 * np.pi / x)
    add("q_s", [0.0, 1.0, 2.111191, 12.566371], 0.0, lambda x: x / (4 * np.pi))
    add("s_q", [0.0, 0.1, 0.25, 1.0], 0.0, lambda x: 4 * np.pi * x)
    add("s_d_d_s", [0.0, 0.1, 0.25, 2.0], 0.0, lambda x: 99.0 if x == 0 else 1 / (2 * x))
    add("energy_q", [0.0, 10.0, 30.0, 60.0], P_ENERGY, lambda x: 2 * np.pi * x / P_ENERGY)
    add("q_energy", [0.0, 2.0, 6.283185], P_ENERGY, lambda x: P_ENERGY * x / (2 * np.pi))
    add("energy_d_d_energy", [-1.0, 0.0, 10.0, 30.0, 60.0], P_ENERGY, lambda x: x if x <= 0 else P_ENERGY / x)
    add("tof_d", [0.0, 2500.0, 10000.0, 20000.0], P_TOF, lambda x: x / P_TOF)
    add("d_tof", [0.0, 0.5, 2.0, 4.0], P_TOF, lambda x: x * P_TOF)
    with open(os.path.join(OUT, "tqr_xspace_images.txt"), "w") as f:
        f.write("# routine abscissa parameter image (numpy, float64 of the 4-byte abscissa)\n")
        for name, x, par, y in rows:
            f.write(f"{name} {x!r} {par!r} {float(y)!r}\n")


if __name__ == "__main__":
    xspace()
