#!/usr/bin/python3
"""Writes tests/data/fit/voigt_breadth.txt: integral breadths of Voigt
functions, 1/V(0) with scipy.special.voigt_profile, as rows
"beta_g beta_l beta". A Gaussian of integral breadth beta_g has
sigma = beta_g / sqrt(2 pi); a Lorentzian of integral breadth beta_l has the
half width gamma = beta_l / pi."""
import math
import os

from scipy.special import voigt_profile

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "fit", "voigt_breadth.txt")
CASES = [(0.1, 0.0), (0.1, 0.01), (0.1, 0.05), (0.1, 0.1), (0.1, 0.3), (0.05, 0.2), (0.2, 0.02)]

with open(OUT, "w") as f:
    for bg, bl in CASES:
        sigma = bg / math.sqrt(2.0 * math.pi)
        gamma = bl / math.pi
        f.write(f"{bg!r} {bl!r} {1.0 / voigt_profile(0.0, sigma, gamma):.10g}\n")
