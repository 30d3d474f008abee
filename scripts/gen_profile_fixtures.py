#!/usr/bin/python3
"""Reference values for the peak-shape modules, from numpy, scipy and fityk.

Writes, under tests/data/:
  profile_gauss_legendre.txt  the positive half of the 14 Gauss-Legendre rules
                              of the axial-divergence profile (numpy's
                              leggauss, rounded to 32 bits): "N i node weight",
                              after a "checksum" line: the sum over the table
                              entries j = 1..1883 of j*(node + weight)
  profile_special.txt         "erfc x value" (scipy.special.erfc) and
                              "expe1 re im re im" (exp(z)*scipy.special.exp1(z))
  profile_pearson7.txt        "m g dg": g(m) = Gamma(m)/Gamma(m - 1/2) and dg/dm
                              at m = 0.58 + 0.02 j, j = 1..52, and a few more m
  profile_fityk.txt           fityk's PseudoVoigt and Pearson7 (height 1,
                              hwhm 0.5, centre 0): "pv eta x value",
                              "p7 m x value"
Run once with Debian's /usr/bin/python3 (fityk's cfityk on the PATH); the
outputs are committed.
"""
import os
import subprocess

import numpy as np
from numpy.polynomial import legendre
from scipy import special

here = os.path.dirname(os.path.abspath(__file__))
data = os.path.join(here, "..", "tests", "data")
f32 = np.float32

# Gauss-Legendre rules.
sizes = [6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000]
rows = []
checksum = 0.0
j = 0
for n in sizes:
    x, w = legendre.leggauss(n)
    pos = [(float(f32(xi)), float(f32(wi))) for xi, wi in zip(x, w) if xi > 0.0]
    pos.sort()
    assert len(pos) == n // 2
    for i, (xi, wi) in enumerate(pos, start=1):
        j += 1
        checksum += j * (xi + wi)
        rows.append("%d %d %.9g %.9g" % (n, i, xi, wi))
assert j == 1883
with open(os.path.join(data, "profile_gauss_legendre.txt"), "w") as f:
    f.write("checksum %.17g\n" % checksum)
    f.write("\n".join(rows) + "\n")

# erfc and exp(z) E1(z).
lines = []
for x in [-5.0, -2.5, -1.0, -0.3, 0.0, 1.0e-4, 0.2, 0.5, 1.0, 1.7, 2.5, 3.3, 4.0, 5.5, 7.0, 9.0]:
    lines.append("erfc %.17g %.17g" % (x, special.erfc(x)))
zs = [0.3 + 0.1j, 1.0 + 2.0j, -2.0 + 0.5j, 5.0 - 3.0j, 9.5 + 0.2j, 12.0 + 4.0j, 30.0 + 1.0j, 2.4 + 40.0j,
      -8.0 + 15.0j, -12.0 + 0.0j, -15.0 + 3.0j, -25.0 + 0.0j, -30.0 + 0.5j, 0.9 + 4.0j, -0.9 + 2.4j,
      60.0 - 60.0j, 0.0 + 25.0j]
for z in zs:
    v = np.exp(z) * special.exp1(z)
    lines.append("expe1 %.17g %.17g %.17g %.17g" % (z.real, z.imag, v.real, v.imag))
with open(os.path.join(data, "profile_special.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")

# Pearson VII gamma ratio and its derivative.
lines = []
ms = [0.58 + 0.02 * k for k in range(1, 53)] + [0.6, 1.0, 1.25, 1.6, 2.0, 3.7, 7.3, 20.0]
for m in ms:
    g = np.exp(special.gammaln(m) - special.gammaln(m - 0.5))
    dg = g * (special.digamma(m) - special.digamma(m - 0.5))
    lines.append("%.17g %.17g %.17g" % (m, g, dg))
with open(os.path.join(data, "profile_pearson7.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")

# fityk's built-in shapes.
cmds = ["set numeric_format='%.12g'"]
cases = []
for eta in [0.0, 0.3, 0.75, 1.0]:
    for x in [0.0, 0.1, 0.25, 0.5, 1.2, 3.0]:
        cases.append(("pv", eta, x))
for m in [0.7, 1.0, 1.5, 2.5, 10.0]:
    for x in [0.0, 0.1, 0.25, 0.5, 1.2, 3.0]:
        cases.append(("p7", m, x))
for kind, par, x in cases:
    fn = "PseudoVoigt" if kind == "pv" else "Pearson7"
    cmds.append("F = 0")
    cmds.append("F += %s(height=1, center=0, hwhm=0.5, shape=%r)" % (fn, par))
    cmds.append("print F(%r)" % x)
out = subprocess.run(["cfityk", "-q", "-c", "; ".join(cmds)], capture_output=True, text=True, check=True).stdout
vals = [v for v in out.split() if v[0].isdigit() or v[0] == "-"]
assert len(vals) == len(cases), out
with open(os.path.join(data, "profile_fityk.txt"), "w") as f:
    for (kind, par, x), v in zip(cases, vals):
        f.write("%s %r %r %s\n" % (kind, par, x, v))
