#!/usr/bin/python3
"""Fixtures of the supercell search tests, written to tests/data/supercell/.

metric_cctbx.txt: reciprocal cells and 1/d of a few reflections from cctbx's
unit_cell (an independent oracle of the reciprocal metric).
cubic222.sat, k_half.sat, k_incomm.sat: supercell input files whose
observations are computed here with numpy from a known answer: the
superstructure peaks of the 2 x 2 x 2 cell of a cubic a = 4 cell (and a brute
force check that no other multiple up to 3 x 3 x 3 indexes them), satellites
of the commensurate k = (1/2, 0, 0) of an orthorhombic cell, and satellites of
the incommensurate k = (0.13, 0, 0.21) of a monoclinic cell.
Run with Debian's python3 (python3-cctbx, python3-numpy).
"""
import itertools
import math
import os

import numpy as np
from cctbx import uctbx

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "supercell")
LAMBDA = 1.5406


def recip_metric(cell):
    a, b, c, al, be, ga = cell
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    g = np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])
    return np.linalg.inv(g)


def s_of(gstar, v):
    v = np.asarray(v, dtype=float)
    return math.sqrt(v @ gstar @ v)


def two_theta(s):
    return 2.0 * math.degrees(math.asin(LAMBDA * s / 2.0))


def write_metric():
    cells = [(5, 6, 7, 90, 100, 90), (5, 5, 5, 60, 60, 60), (4.9134, 4.9134, 5.4052, 90, 90, 120),
             (7.1, 8.3, 9.7, 81.5, 103.2, 95.7), (4, 4, 4, 90, 90, 90)]
    hkls = [(1, 0, 1), (1, 0, -1), (2, -1, 3), (0, 3, -2), (-3, 2, 1)]
    with open(os.path.join(OUT, "metric_cctbx.txt"), "w") as f:
        f.write("# a b c alpha beta gamma | a* b* c* alpha* beta* gamma* volume | h k l 1/d ...\n")
        for cell in cells:
            u = uctbx.unit_cell(cell)
            r = u.reciprocal_parameters()
            f.write(" ".join("%.6f" % x for x in cell) + " | " + " ".join("%.9f" % x for x in r) +
                    " %.6f |" % u.volume())
            for h in hkls:
                f.write(" %d %d %d %.9f" % (h[0], h[1], h[2], 1.0 / u.d(h)))
            f.write("\n")


def sat_header(f, title, nobs, tol, nsol, idat, ind, kvt, cell):
    f.write(title + "\n")
    f.write("! Nobser  TOL  Nsol  Idat(=1 2th,=2 1/d)  Ind(1=tri,2=mon,3=orth)   K_VT\n")
    f.write(" %4d %7.3f %3d%7s%1d%22s%1d%21s%1d\n" % (nobs, tol, nsol, "", idat, "", ind, "", kvt))
    f.write("!    a          b         c         alpha       beta      gamma   Wavelength\n")
    f.write(" %9.5f" % cell[0] + "".join("  %9.5f" % x for x in cell[1:]) + "  %8.5f\n" % LAMBDA)
    f.write("! 2*theta (deg.)\n")


def write_cubic222():
    # Peaks with h, k, l all odd on the 8 A cell: no smaller multiple has them.
    a = 4.0
    obs = sorted({math.sqrt(h * h + k * k + l * l) / (2 * a)
                  for h, k, l in [(1, 1, 1), (3, 1, 1), (3, 3, 1), (3, 3, 3), (5, 1, 1)]})
    tt = [two_theta(s) for s in obs]
    tol = 0.02
    # Brute force over every multiple up to 3: only 2 x 2 x 2 indexes them all.
    accepted = []
    for ia, ib, ic in itertools.product(range(1, 4), repeat=3):
        g = recip_metric((a * ia, a * ib, a * ic, 90, 90, 90))
        smax = max(s + 10 * (tol * math.pi / 180 * math.cos(math.radians(t / 2)) / LAMBDA) for s, t in zip(obs, tt))
        n = int(smax * 12) + 2
        ss = [s_of(g, (h, k, l)) for h in range(0, n) for k in range(-n, n + 1) for l in range(-n, n + 1)]
        ss = np.array(ss)
        ok = True
        for s, t in zip(obs, tt):
            ds = tol * math.pi / 180 * math.cos(math.radians(t / 2)) / LAMBDA
            if not np.any(np.abs(ss - s) <= ds):
                ok = False
                break
        if ok:
            accepted.append((ia, ib, ic))
    assert accepted == [(2, 2, 2)], accepted
    with open(os.path.join(OUT, "cubic222.sat"), "w") as f:
        sat_header(f, "Cubic a = 4: peaks of the 2 x 2 x 2 supercell", len(tt), tol, 5, 1, 3, 0, (a, a, a, 90, 90, 90))
        for t in tt:
            f.write("%9.5f\n" % t)
        f.write("!     IAmax   IBmax   ICmax\n     %3d     %3d     %3d\n" % (3, 3, 3))


def satellites(cell, k, parents, nmax):
    g = recip_metric(cell)
    out = set()
    for h in parents:
        for sign in (1, -1):
            s = s_of(g, np.array(h, dtype=float) - sign * np.array(k))
            if 1e-6 < s:
                out.add(round(s, 7))
    return sorted(out)[:nmax]


def write_k(name, title, cell, k, ranges, divs, ilat=1):
    parents = [(h, kk, l) for h in range(-2, 3) for kk in range(-2, 3) for l in range(-2, 3)]
    sats = [s for s in satellites(cell, k, parents, 40) if s < 0.45][:10]
    tt = [two_theta(s) for s in sats]
    with open(os.path.join(OUT, name), "w") as f:
        sat_header(f, title, len(tt), 0.01, 5, 1, 1, 1, cell)
        for t in tt:
            f.write("%9.5f\n" % t)
        f.write("!     Lattice_Type   Harmonics\n          %2d          %2d\n" % (ilat, 0))
        f.write("!  axe,x=y,z=0,y=z,x=0,x=z,y=0, Conditions\n  " + "".join("%2d" % x for x in
                                                                            (0, 0, 0, 0, 0, 0, 0, 1)) + "\n")
        f.write("! Kx_min  Kx_max      Ky_min  Ky_max      Kz_min  Kz_max\n")
        f.write("%8.2f%8.2f    %8.2f%8.2f    %8.2f%8.2f\n" % ranges)
        f.write("!    ndiv_a  ndiv_b  ndiv_c\n    %4d    %4d    %4d\n" % divs)
        f.write("! R_admis (max. value)\n  %6.3f\n" % 5.0)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_metric()
    write_cubic222()
    write_k("k_half.sat", "Orthorhombic cell: satellites of k = (1/2, 0, 0)", (5.0, 6.0, 7.0, 90, 90, 90),
            (0.5, 0.0, 0.0), (0.0, 1.0, 0.0, 0.0, 0.0, 0.0), (20, 1, 1))
    write_k("k_incomm.sat", "Monoclinic cell: satellites of k = (0.13, 0, 0.21)", (5.1, 6.2, 7.3, 90, 104, 90),
            (0.13, 0.0, 0.21), (0.0, 0.5, 0.0, 0.0, 0.0, 0.5), (50, 1, 50))
