#!/usr/bin/python3
"""Simulated X-ray powder pattern of rutile for the example of one's own data
(examples/rutile_xy/rutile.dat and true_values.txt).

Rutile, TiO2, P 42/m n m, a = 4.5937, c = 2.9587 A, Ti at (0, 0, 0), O at
(x, x, 0), isotropic B. Structure factors come from cctbx with its X-ray
form factors (it1992) and, as the engine adds them for a copper tube, the
dispersion terms f' and f'' of its table for Cu K-alpha. The intensity of each
reflection is
    Scale * multiplicity * |F|^2 * (1 + Cthm cos^2 2theta) / (2 sin^2 theta cos theta)
with Cthm = 1 (an unpolarised laboratory beam, no monochromator, Bragg-Brentano
geometry), spread over the Thompson-Cox-Hastings pseudo-Voigt of Gaussian
width HG^2 = U tan^2 + V tan + W and Lorentzian width HL = Y / cos, cut at
Wdt FWHM on each side, at 2theta + Zero, on the background
b0 + b1 t + b2 t^2, t = 2theta / Bkpos - 1. Counts are Poisson deviates from
a fixed seed; sigma is the square root of the count. The file is written as
a user's own x, y, sigma data would be: the XYDATA keyword, five comment
lines, then one point a line.

Run with Debian's Python 3: /usr/bin/python3 scripts/make_example_rutile.py
"""
import math
import os

import numpy as np

from powder_sim import cw_pattern, cw_reflections, write_xy_pattern

LAMBDA = 1.540560
CTHM = 1.0
TRUE = dict(Scale=0.0100, Cell_A=4.5937, Cell_C=2.9587, X_O=0.3048, Biso_Ti=0.42, Biso_O=0.60,
            U=0.0120, V=-0.0080, W=0.0040, Y=0.0300, Zero=-0.0150, b0=150.0, b1=-40.0, b2=20.0)
BKPOS, WDT = 70.0, 20.0
TTH_MIN, TTH_STEP, TTH_MAX = 20.0, 0.02, 120.0
SEED = 20261230
# The engine's dispersion terms for Cu K-alpha (crystlib's table, column Cu).
DISPERSION = {"Ti": (0.189, 1.807), "O": (0.047, 0.032)}
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "rutile_xy")


def structure():
    from cctbx import crystal, xray
    sym = crystal.symmetry(unit_cell=(TRUE["Cell_A"], TRUE["Cell_A"], TRUE["Cell_C"], 90, 90, 90),
                           space_group_symbol="P 42/m n m")
    b2u = 1.0 / (8.0 * math.pi ** 2)
    scatterers = [xray.scatterer("Ti", site=(0.0, 0.0, 0.0), u=TRUE["Biso_Ti"] * b2u, scattering_type="Ti"),
                  xray.scatterer("O", site=(TRUE["X_O"], TRUE["X_O"], 0.0), u=TRUE["Biso_O"] * b2u,
                                 scattering_type="O")]
    for s in scatterers:
        s.fp, s.fdp = DISPERSION[s.label]
    xs = xray.structure(crystal_symmetry=sym, scatterers=__import__("cctbx").array_family.flex.xray_scatterer(scatterers))
    xs.scattering_type_registry(table="it1992")
    return sym, xs


def main():
    sym, xs = structure()
    x = TTH_MIN + TTH_STEP * np.arange(int(round((TTH_MAX - TTH_MIN) / TTH_STEP)) + 1)
    ycalc = cw_pattern(x, cw_reflections(sym, xs, LAMBDA, TTH_MAX), TRUE, BKPOS, WDT,
                       lambda th, m, f2: TRUE["Scale"] * m * f2 * (1.0 + CTHM * math.cos(2 * th) ** 2)
                       / (2 * math.sin(th) ** 2 * math.cos(th)))
    yobs = np.random.default_rng(SEED).poisson(ycalc).astype(float)
    os.makedirs(HERE, exist_ok=True)
    write_xy_pattern(os.path.join(HERE, "rutile.dat"),
                     ["Rutile TiO2, simulated X-ray pattern, Cu K-alpha1 (1.54056 A), Bragg-Brentano",
                      "columns: 2theta (degrees), counts, sigma = sqrt(counts)",
                      "made by scripts/make_example_rutile.py (cctbx structure factors, seed %d)" % SEED],
                     x, yobs, None)
    with open(os.path.join(HERE, "true_values.txt"), "w") as fh:
        fh.write("# Values the pattern rutile.dat was simulated with (scripts/make_example_rutile.py)\n")
        fh.write("# lambda=%r cthm=%r bkpos=%r wdt=%r seed=%d\n" % (LAMBDA, CTHM, BKPOS, WDT, SEED))
        for k, v in TRUE.items():
            fh.write("%-8s %r\n" % (k, v))


if __name__ == "__main__":
    main()
