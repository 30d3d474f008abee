#!/usr/bin/python3
"""Simulated neutron powder pattern of corundum for the second bundled
example (examples/al2o3_neutron/al2o3.dat and true_values.txt).

Corundum, R -3 c (hexagonal axes), a = 4.7589, c = 12.9910 A, Al at
(0, 0, z), O at (x, 0, 1/4), isotropic B. Structure factors come from cctbx
with its neutron scattering lengths. The intensity of each reflection is
    Scale * multiplicity * |F|^2 / (2 sin^2 theta cos theta)
(Scale as the engine has it: scattering lengths in 1e-12 cm)
(the Lorentz factor of constant-wavelength neutron data, no polarisation),
spread over the Thompson-Cox-Hastings pseudo-Voigt of Gaussian width
HG^2 = U tan^2 + V tan + W and Lorentzian width HL = X tan + Y / cos, cut at
Wdt FWHM on each side, at 2theta + Zero, on the background
b0 + b1 t + b2 t^2, t = 2theta / Bkpos - 1. Counts are Poisson deviates from
a fixed seed; sigma is the square root of the count.

Run with Debian's Python 3: /usr/bin/python3 scripts/make_example_al2o3.py
"""
import math
import os

import numpy as np

from powder_sim import corundum_neutron, cw_pattern, cw_reflections, write_xy_pattern

LAMBDA = 1.5940
TRUE = dict(Scale=2.0, Cell_A=4.7589, Cell_C=12.9910, Z_Al=0.35216, X_O=0.30624, Biso_Al=0.30, Biso_O=0.35,
            U=0.060, V=-0.120, W=0.110, Y=0.030, Zero=0.050, b0=400.0, b1=-60.0, b2=35.0)
BKPOS, WDT = 80.0, 20.0
TTH_MIN, TTH_STEP, TTH_MAX = 10.0, 0.05, 150.0
SEED = 20261219
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "al2o3_neutron")


def reflections():
    sym, xs = corundum_neutron(TRUE)
    return cw_reflections(sym, xs, LAMBDA, TTH_MAX)


def main():
    x = TTH_MIN + TTH_STEP * np.arange(int(round((TTH_MAX - TTH_MIN) / TTH_STEP)) + 1)
    # cctbx's scattering lengths are in fm, the engine's in 1e-12 cm: its
    # |F|^2 are 100 times smaller, so its scale is 100 times this factor.
    ycalc = cw_pattern(x, reflections(), TRUE, BKPOS, WDT,
                       lambda th, m, f2: 0.01 * TRUE["Scale"] * m * f2 / (2 * math.sin(th) ** 2 * math.cos(th)))
    yobs = np.random.default_rng(SEED).poisson(ycalc).astype(float)
    os.makedirs(HERE, exist_ok=True)
    write_xy_pattern(os.path.join(HERE, "al2o3.dat"),
                     ["Corundum, simulated constant-wavelength neutron pattern (1.594 A)",
                      "columns: 2theta (degrees), counts, sigma = sqrt(counts)",
                      "made by scripts/make_example_al2o3.py (cctbx structure factors, seed %d)" % SEED],
                     x, yobs, TTH_STEP)
    with open(os.path.join(HERE, "true_values.txt"), "w") as fh:
        fh.write("# Values the pattern al2o3.dat was simulated with (scripts/make_example_al2o3.py)\n")
        fh.write("# lambda=%r bkpos=%r wdt=%r seed=%d\n" % (LAMBDA, BKPOS, WDT, SEED))
        for k, v in TRUE.items():
            fh.write("%-8s %r\n" % (k, v))


if __name__ == "__main__":
    main()
