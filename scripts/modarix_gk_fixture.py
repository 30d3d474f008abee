#!/usr/bin/python3
"""Writes tests/data/modarix_gk.txt: the rotations of the little group G_k of
propagation vectors in space groups, from gemmi's operator lists.

A rotation R of a coset representative belongs to G_k when k R - k is a
vector of the reciprocal lattice of the centred cell: integral, and integral
on every centring translation. Run with Debian's /usr/bin/python3
(python3-gemmi); the fixture is committed so that the tests need no Python.

Layout: per case a line "CASE <symbol>|kx ky kz|<order>" then one line of
nine integers per rotation (row by row), sorted.
"""
import sys
from fractions import Fraction as F

import gemmi

CASES = [
    ("P n m a", "0 0 0"),
    ("P 1 21/c 1", "0 1/2 0"),
    ("P m -3 m", "0 0 0"),
    ("P 63/m m c", "0 0 0"),
    ("P n m a", "0.1234 0.2345 0.3456"),
    ("C 1 2/c 1", "1 0 0"),
    ("C 1 2/c 1", "0 0 1/2"),
    ("A m m 2", "0 1/2 1/2"),
    ("I 4/m m m", "1/2 1/2 1/2"),
    ("I 4/m m m", "0 0 1"),
    ("P 42/m n m", "1/2 1/2 0"),
    ("P n m a", "1/2 0 0"),
    ("I a -3 d", "0.1 0.2 0.3"),
    ("I a -3 d", "1 1 1"),
    ("I a -3 d", "1/2 1/2 1/2"),
    ("F d -3 m", "1 0 0"),
    ("R -3 m:H", "0 0 3/2"),
    ("P 41 21 2", "0 0 1/2"),
    ("P -1", "0 0 0"),
    ("P 61 2 2", "0 0 0"),
]


def frac(t):
    return F(t)


def main(out):
    lines = ["# G_k rotations from gemmi " + gemmi.__version__ + " (scripts/modarix_gk_fixture.py)"]
    for hm, ktext in CASES:
        k = [frac(x) for x in ktext.split()]
        sg = gemmi.SpaceGroup(hm)
        ops = sg.operations()
        cens = [[F(c, 24) for c in cen] for cen in ops.cen_ops]
        rots = set()
        for op in ops.sym_ops:
            r = [[op.rot[i][j] // 24 for j in range(3)] for i in range(3)]
            d = [sum(k[s] * r[s][c] for s in range(3)) - k[c] for c in range(3)]
            ok = all(x.denominator == 1 for x in d)
            for cen in cens:
                if sum(d[i] * cen[i] for i in range(3)).denominator != 1:
                    ok = False
            if ok:
                rots.add(tuple(r[i][j] for i in range(3) for j in range(3)))
        lines.append("CASE %s|%s|%d" % (hm, ktext, len(rots)))
        for r in sorted(rots):
            lines.append(" ".join("%d" % x for x in r))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/data/modarix_gk.txt")
