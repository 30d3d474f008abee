#!/usr/bin/python3
"""Writes the trial-and-error indexer's test data sets: observed line lists
of known cells (every allowed reflection of the space group, coincident lines
merged, 2theta for Cu K-alpha1 rounded to 0.001 deg), in the indexer's input
form (title, one 2theta a line, "0", keyword section), and beside them the
true quadratic forms in sin^2 units (A h^2 + B k^2 + C l^2 + D hl + E hk +
F kl of the conventional cell) and the Niggli-reduced cell from spglib.

Run with Debian's python3 (python3-cctbx, python3-spglib, python3-numpy):
    /usr/bin/python3 scripts/gen_morlin_fixtures.py
"""
import math
import os

import numpy as np
import spglib
from cctbx import crystal, miller

WAVE = 1.540598
OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "indexing")

# name, cell, space group, number of lines, keywords
CRYSTALS = [
    ("nacl", (5.6402, 5.6402, 5.6402, 90, 90, 90), "F m -3 m", 10, "CHOICE=3, END*"),
    ("rutile", (4.5937, 4.5937, 2.9587, 90, 90, 90), "P 42/m n m", 20, "CHOICE=3, END*"),
    ("zinc", (2.6649, 2.6649, 4.9468, 90, 90, 120), "P 63/m m c", 20, "CHOICE=3, END*"),
    ("corundum", (4.7589, 4.7589, 12.9910, 90, 90, 120), "R -3 c :H", 20, "CHOICE=3, END*"),
    ("aragonite", (4.9614, 7.9671, 5.7404, 90, 90, 90), "P m c n", 20, "CHOICE=3, END*"),
    ("baddeleyite", (5.1505, 5.2116, 5.3173, 90, 99.23, 90), "P 1 21/c 1", 20, "CHOICE=3, MONO=110, END*"),
    ("kyanite", (7.1262, 7.8520, 5.5724, 89.99, 101.11, 106.03), "P -1", 20, "CHOICE=3, TRIC=1, END*"),
]


def lines_of(cell, sg, n):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=sg)
    ms = miller.build_set(cs, anomalous_flag=False, d_min=1.0)
    d = sorted(set(round(x, 6) for x in ms.d_spacings().data()), reverse=True)
    tt = []
    for x in d:
        s = WAVE / (2 * x)
        if s >= 1:
            continue
        t = 2 * math.degrees(math.asin(s))
        if tt and t - tt[-1] < 0.02:  # not resolved from the previous line
            continue
        tt.append(t)
    return tt[:n]


def quadratic_form(cell):
    a, b, c, al, be, ga = cell
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    sa, sb, sg = (math.sin(math.radians(x)) for x in (al, be, ga))
    G = np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])
    R = np.linalg.inv(G) * WAVE * WAVE / 4
    # h^2, k^2, l^2, hl, hk, kl
    return [R[0, 0], R[1, 1], R[2, 2], 2 * R[0, 2], 2 * R[0, 1], 2 * R[1, 2]]


def niggli(cell):
    a, b, c, al, be, ga = cell
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    sg = math.sin(math.radians(ga))
    lat = np.array([[a, 0, 0], [b * cg, b * sg, 0],
                    [c * cb, c * (ca - cb * cg) / sg, 0]])
    lat[2, 2] = math.sqrt(c * c - lat[2, 0] ** 2 - lat[2, 1] ** 2)
    red = spglib.niggli_reduce(lat)
    L = [np.linalg.norm(v) for v in red]
    ang = [math.degrees(math.acos(np.dot(red[j], red[k]) / (L[j] * L[k]))) for j, k in ((1, 2), (0, 2), (0, 1))]
    return L + ang


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "morlin_cells.txt"), "w") as ref:
        ref.write("# name, conventional cell, quadratic form (h2 k2 l2 hl hk kl, sin^2 units), Niggli cell\n")
        for name, cell, sg, n, keys in CRYSTALS:
            tt = lines_of(cell, sg, n)
            with open(os.path.join(OUT, "morlin_%s.dat" % name), "w") as f:
                f.write("%s %s a=%s (generated lines)\n" % (name, sg.replace(" ", ""), cell[0]))
                for t in tt:
                    f.write("%10.3f\n" % t)
                f.write("0\n%s\n" % keys)
            q = quadratic_form(cell)
            nc = niggli(cell)
            ref.write("%s %s %s %s\n" % (name, " ".join("%.5f" % x for x in cell),
                                         " ".join("%.7f" % x for x in q), " ".join("%.5f" % x for x in nc)))


if __name__ == "__main__":
    main()
