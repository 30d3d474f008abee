#!/usr/bin/python3
"""Reference values for the random-number module's helpers, from scipy.

Writes tests/data/random_lngamma.txt (x, ln|Gamma(x)|) and
tests/data/random_bin_prob.txt (n, p, r, P(X = r) for X binomial(n, p)).
Run once with Debian's /usr/bin/python3; the outputs are committed.
"""
import os

import numpy as np
from scipy import special, stats

here = os.path.dirname(os.path.abspath(__file__))
data = os.path.join(here, "..", "tests", "data")

xs = [1.0, 2.0, 0.5, 1.5, 3.0, 0.1, 1e-3, 1e-8, 4.25, 9.5, 10.0, 10.5, 11.0, 25.0, 100.0, 171.5, 1000.0, 1.0e6,
      -0.5, -1.5, -2.5, -0.1, -3.7, -10.3, -100.25]
with open(os.path.join(data, "random_lngamma.txt"), "w") as f:
    f.write("# x  ln|Gamma(x)|   (scipy.special.gammaln)\n")
    for x in xs:
        f.write("%.17g %.17g\n" % (x, special.gammaln(x)))

cases = [(4, 0.5, 2), (4, 0.5, 0), (10, 0.1, 1), (20, 0.3, 6), (20, 0.3, 0), (20, 0.3, 20), (100, 0.2, 20),
         (1000, 0.5, 500), (1000, 0.5, 450), (60, 0.5, 30), (7, 0.9, 7), (50, 0.01, 3)]
with open(os.path.join(data, "random_bin_prob.txt"), "w") as f:
    f.write("# n  p  r  P(X = r)   (scipy.stats.binom.pmf, p as a 32-bit real)\n")
    for n, p, r in cases:
        p32 = float(np.float32(p))
        f.write("%d %.9g %d %.17g\n" % (n, p32, r, stats.binom.pmf(r, n, p32)))

# Six-point Gauss-Legendre values of the integral of exp(dk cos t) from a to b
# (numpy's nodes and weights), for the quadrature of the von Mises set-up.
xg, wg = np.polynomial.legendre.leggauss(6)
rows = [(0.0, np.pi, 1.0), (0.0, 0.4510268, 9.99), (0.4510268, 0.6435011, 9.99), (1.2, 3.14159265, 2.0),
        (0.0, 1.0, 0.0), (-1.0, 2.5, 0.7), (2.0, 3.14159265, 5.5)]
with open(os.path.join(data, "random_integral.txt"), "w") as f:
    f.write("# a  b  dk  six-point Gauss-Legendre value   (numpy.polynomial.legendre.leggauss, a and b as 32-bit)\n")
    for a, b, dk in rows:
        a32, b32 = float(np.float32(a)), float(np.float32(b))
        xm, r = (a32 + b32) / 2, (b32 - a32) / 2
        value = r * np.sum(wg * np.exp(dk * np.cos(xm + r * xg)))
        f.write("%.9g %.9g %.17g %.17g\n" % (a32, b32, dk, value))
