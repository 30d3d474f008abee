#!/usr/bin/python3
"""Reference values for the spherical-harmonics module, from scipy.

Writes, under tests/data/:
  spher_harm_real.txt    l m p theta phi (degrees, 32-bit) y(l,m,p), then the
                         32-bit unit vector of that direction and y there
  spher_bessel.txt       n x j_n(x) j_n'(x)  (mpmath)
  slater_bessel.txt      n l z s  integral of r^(n+2) exp(-z r) j_l(s r), r = 0..inf
Real harmonics are sqrt(2) Re or Im of scipy's complex Y_l^m (Condon-Shortley
phase included) for m > 0, Y_l^0 for m = 0. Run once with Debian's
/usr/bin/python3; the outputs are committed.
"""
import os

import mpmath as mp
import numpy as np
from scipy import integrate, special

here = os.path.dirname(os.path.abspath(__file__))
data = os.path.join(here, "..", "tests", "data")
f32 = np.float32


def real_y(l, m, p, theta, phi):
    """y(l,m,p) at polar angle theta and azimuth phi (radians)."""
    y = special.sph_harm(m, l, phi, theta)
    if m == 0:
        return y.real if p > 0 else 0.0
    return np.sqrt(2.0) * (y.real if p > 0 else y.imag)


rng = np.random.default_rng(20240601)
rows = []
for l in list(range(0, 11)) + [12, 15, 20]:
    for m in range(0, l + 1):
        for p in (1, -1):
            if m == 0 and p < 0:
                continue
            for _ in range(2):
                theta = float(f32(rng.uniform(0.0, 180.0)))
                phi = float(f32(rng.uniform(-180.0, 360.0)))
                rows.append((l, m, p, theta, phi))
with open(os.path.join(data, "spher_harm_real.txt"), "w") as f:
    f.write("# l m p theta phi y(l,m,p)  ux uy uz y_at_u   (scipy.special.sph_harm; angles in degrees)\n")
    for l, m, p, theta, phi in rows:
        t, ph = np.radians(theta), np.radians(phi)
        y = real_y(l, m, p, t, ph)
        u = np.array([np.sin(t) * np.cos(ph), np.sin(t) * np.sin(ph), np.cos(t)], dtype=np.float32)
        ud = u.astype(np.float64)
        ud /= np.linalg.norm(ud)
        tu, pu = np.arccos(np.clip(ud[2], -1, 1)), np.arctan2(ud[1], ud[0])
        yu = real_y(l, m, p, tu, pu)
        f.write("%d %d %d %.9g %.9g %.17g %.9g %.9g %.9g %.17g\n" % (l, m, p, theta, phi, y, u[0], u[1], u[2], yu))

# Spherical Bessel functions to 40 digits with mpmath (scipy's low orders
# lose digits to cancellation at small x).
mp.dps = 40


def sph_j(n, x):
    x = mp.mpf(x)
    return mp.sqrt(mp.pi / (2 * x)) * mp.besselj(n + mp.mpf(1) / 2, x)


def sph_dj(n, x):
    if n == 0:
        return -sph_j(1, x)
    return sph_j(n - 1, x) - (n + 1) * sph_j(n, x) / mp.mpf(x)


with open(os.path.join(data, "spher_bessel.txt"), "w") as f:
    f.write("# n x j_n(x) j_n'(x)   (mpmath, 40 digits)\n")
    for x in [1e-3, 0.1, 0.5, 1.0, 2.5, 5.0, 10.0, 30.5, 100.0]:
        for n in [0, 1, 2, 3, 5, 8, 13, 20, 30]:
            f.write("%d %.17g %s %s\n" % (n, x, mp.nstr(sph_j(n, x), 20), mp.nstr(sph_dj(n, x), 20)))

with open(os.path.join(data, "slater_bessel.txt"), "w") as f:
    f.write("# n l z s integral   (scipy.integrate.quad of r^(n+2) exp(-z r) spherical_jn(l, s r))\n")
    for z in (1.0, 2.5):
        for s in (0.5, 1.5, 4.0):
            for n in range(-1, 7):
                for l in range(0, n + 2):
                    g = lambda r: r ** (n + 2) * np.exp(-z * r) * special.spherical_jn(l, s * r)
                    v, err = integrate.quad(g, 0.0, np.inf, limit=400, epsabs=0.0, epsrel=1e-10)
                    f.write("%d %d %.9g %.9g %.17g\n" % (n, l, z, s, v))
