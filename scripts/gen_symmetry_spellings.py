#!/usr/bin/python3
"""Writes tests/data/symmetry_spellings.txt: for every row of the library's
settings table (read from tests/data/spacegroup_reference.txt), the short
and full Hermann-Mauguin symbols that spglib gives
for the same group (same operators modulo the lattice translations, as cctbx
builds them from the row's Hall symbol), and the setting choice.

One line a row: row;short;full;choice   (empty fields where spglib has no
setting with the row's operators)
Run by hand with Debian's python3 (python3-cctbx, python3-spglib); CI reads
the fixture only.
"""
import os
from fractions import Fraction

import spglib
from cctbx import sgtbx

here = os.path.dirname(os.path.abspath(__file__))
data = os.path.join(here, "..", "tests", "data")
out = os.path.join(data, "symmetry_spellings.txt")

# The rows of the settings table with their Hall symbols, as the reference of
# the space-group builder lists them (row;N;HM;Hall;...).
rows = []
with open(os.path.join(data, "spacegroup_reference.txt")) as f:
    for line in f:
        if line.startswith("#") or not line.strip():
            continue
        fields = line.rstrip("\n").split(";")
        rows.append((int(fields[1]), fields[2], fields[3]))


def ops_key(rots, trans):
    """The operators as a set of (rotation, translation in 24ths mod 1)."""
    return frozenset(
        (tuple(int(v) for v in r.flatten()), tuple(int(round(t * 24)) % 24 for t in tr))
        for r, tr in zip(rots, trans))


by_ops = {}
for h in range(1, 531):
    t = spglib.get_spacegroup_type(h)
    s = spglib.get_symmetry_from_database(h)
    key = ops_key(s["rotations"], s["translations"])
    by_ops.setdefault(key, (t["international_short"], t["international_full"], t["choice"]))

with open(out + ".tmp", "w") as f:
    f.write("# row;short;full;choice (spglib, matched by the operators of the row's Hall symbol)\n")
    for i, (n, hm, hall) in enumerate(rows, 1):
        g = sgtbx.space_group(hall)
        rots, trans = [], []
        for op in g.all_ops():
            r = op.r().as_double()
            rots.append(__import__("numpy").array([int(v) for v in r]).reshape(3, 3))
            trans.append([float(Fraction(x).limit_denominator(24)) for x in op.t().as_double()])
        short, full, choice = by_ops.get(ops_key(rots, trans), ("", "", ""))
        f.write(f"{i};{short};{full};{choice}\n")
os.replace(out + ".tmp", out)
