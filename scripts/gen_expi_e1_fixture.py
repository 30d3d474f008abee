#!/usr/bin/python3
"""Reference values of exp(z)*E1(z) for the time-of-flight Lorentzian terms.

Writes tests/data/expi_e1_reference.txt, one line "re im value_re value_im"
per argument, from mpmath at 40 significant digits (principal branch of E1,
cut along the negative real axis; a tiny positive imaginary part sits just
above the cut).

The arguments are those the Jorgensen-Von Dreele and Ikeda-Carpenter
Lorentzian terms meet, z = alpha*dt + i*alpha*gamma/2 and
z = -beta*dt + i*beta*gamma/2: real parts from -60 to +60, imaginary parts
from 1e-6 to 50, covering the power series (|z| <= 10, and x <= 0 with
|z| < 20), the continued fraction, both sides of each boundary, and the
negative real axis with an imaginary part at or below 1e-9. A few conjugate
arguments (negative imaginary part) check the symmetry.

Run once with Debian's /usr/bin/python3 (python3-mpmath); the output is
committed.
"""
import os

import mpmath

mpmath.mp.dps = 40

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "tests", "data", "expi_e1_reference.txt")

xs = [-60.0, -45.0, -30.0, -25.0, -20.5, -19.5, -15.0, -12.0, -9.99, -8.0, -5.0, -3.0, -1.0, -0.3, -1e-3,
      0.0, 1e-3, 0.4, 1.0, 2.5, 5.0, 7.0, 9.99, 10.01, 12.0, 15.0, 20.0, 30.0, 45.0, 60.0]
ys = [1e-6, 1e-3, 0.05, 0.4, 1.5, 4.0, 9.0, 14.0, 19.9, 30.0, 50.0]
zs = [complex(x, y) for x in xs for y in ys]
# Either side of |z| = 10 (series / continued fraction for x > 0) and of
# |z| = 20 (for x <= 0), at several angles.
for r in (9.999, 10.001, 19.999, 20.001):
    for deg in (5.0, 30.0, 60.0, 89.0, 91.0, 120.0, 150.0, 175.0, 179.9):
        z = mpmath.mpf(r) * mpmath.expj(mpmath.radians(deg))
        zs.append(complex(float(z.real), float(z.imag)))
# The negative real axis: the continued fraction with the -i*pi*exp(z) term
# (|y| <= 1e-9), and just above it.
for x in (-20.5, -25.0, -33.0, -45.0, -60.0):
    for y in (1e-12, 1e-9, 2e-9, 1e-7):
        zs.append(complex(x, y))
for x in (-5.0, -15.0, -19.5):
    zs.append(complex(x, 1e-12))
# Conjugates.
for z in (complex(5.0, -3.0), complex(30.0, -1.0), complex(-8.0, -15.0), complex(60.0, -60.0)):
    zs.append(z)

lines = []
for z in zs:
    w = mpmath.mpc(z.real, z.imag)
    v = mpmath.exp(w) * mpmath.e1(w)
    lines.append("%.17g %.17g %.17g %.17g" % (z.real, z.imag, float(v.real), float(v.imag)))
with open(out, "w") as f:
    f.write("# re(z) im(z) re(exp(z)E1(z)) im(exp(z)E1(z)); mpmath, 40 digits\n")
    f.write("\n".join(lines) + "\n")
