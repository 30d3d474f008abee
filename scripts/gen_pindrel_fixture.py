#!/usr/bin/python3
"""Writes the fixtures of the space-group candidate tests with cctbx.

For five structures of different Laue classes, tests/data/tools/pindrel/
<code>.hkl holds the reflections of the true group up to the largest angle
(the systematically absent ones removed by cctbx, equivalent ones merged
under the Laue class), ordered by 2theta, with intensities drawn from a fixed
seed and a constant FWHM; <code>_absent.txt gives, for every setting row of
the library's table (crystlib/otl_sym_table_spgr.cpp) of the crystal system,
cctbx's is_sys_absent for each reflection of the file, in file order.

Run with Debian's interpreter: /usr/bin/python3 scripts/gen_pindrel_fixture.py
"""
import math
import os
import random
import re

from cctbx import crystal, miller, sgtbx

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
OUT = os.path.join(ROOT, "tests", "data", "tools", "pindrel")

LAMBDA = 1.5406
FWHM = 0.05
ROWS = {"M": (15, 162), "O": (163, 409), "T": (410, 494), "R": (495, 526), "H": (527, 553), "C": (554, 612)}

# code, Hall symbol of the true setting, cell, crystal-system letter, largest 2theta
STRUCTURES = [
    ("baso4_p21c", "-P 2ybc", (7.655, 9.256, 6.026, 90, 104.05, 90), "M", 60.0),
    ("pnma", "-P 2ac 2n", (5.47, 7.61, 5.38, 90, 90, 90), "O", 80.0),
    ("anatase", "-I 4bd 2", (3.785, 3.785, 9.514, 90, 90, 90), "T", 100.0),
    ("hcp", "-P 6c 2c", (3.21, 3.21, 5.21, 90, 90, 120), "H", 120.0),
    ("spinel", "-F 4vw 2vw 3", (8.08, 8.08, 8.08, 90, 90, 90), "C", 100.0),
]


def table_rows():
    rows = {}
    pat = re.compile(r'\{(\d+), "((?:[^"\\]|\\.)*)", "((?:[^"\\]|\\.)*)",.*//\s*(\d+)')
    with open(os.path.join(ROOT, "crystlib", "otl_sym_table_spgr.cpp")) as f:
        for line in f:
            m = pat.search(line)
            if m:
                rows[int(m.group(4))] = (int(m.group(1)), m.group(2), m.group(3).replace('\\"', '"'))
    assert len(rows) == 612, len(rows)
    return rows


def main():
    rows = table_rows()
    os.makedirs(OUT, exist_ok=True)
    rng = random.Random(20261219)
    for code, hall, cell, system, tmax in STRUCTURES:
        sg = sgtbx.space_group(hall)
        cs = crystal.symmetry(unit_cell=cell, space_group=sg)
        d_min = LAMBDA / (2.0 * math.sin(math.radians(tmax / 2.0)))
        ms = miller.build_set(cs, anomalous_flag=False, d_min=d_min).remove_systematic_absences()
        refl = []
        for h, d in zip(ms.indices(), ms.d_spacings().data()):
            tt = 2.0 * math.degrees(math.asin(LAMBDA / (2.0 * d)))
            refl.append((tt, h))
        refl.sort()
        with open(os.path.join(OUT, code + ".hkl"), "w") as f:
            f.write("%s: %s reflections of %s (cctbx), lambda %.4f\n" % (code, len(refl), hall, LAMBDA))
            f.write("%d\n" % len(refl))
            for tt, h in refl:
                inten = rng.uniform(50.0, 1000.0)
                f.write("%4d%4d%4d%4d%12.3f%10.3f%10.4f%8.4f\n" % (h[0], h[1], h[2], 1, inten, math.sqrt(inten), tt, FWHM))
        first, last = ROWS[system]
        with open(os.path.join(OUT, code + "_absent.txt"), "w") as f:
            f.write("# row number hall: cctbx is_sys_absent of each reflection of %s.hkl (1 absent)\n" % code)
            f.write("true %s %s %.4f %s\n" % (system, hall, LAMBDA, " ".join("%g" % x for x in cell)))
            for r in range(first, last + 1):
                n, hm, h = rows[r]
                g = sgtbx.space_group(h)
                bits = "".join("1" if g.is_sys_absent(hh) else "0" for _, hh in refl)
                f.write("%d %d %s: %s\n" % (r, n, h.replace(" ", "_"), bits))


if __name__ == "__main__":
    main()
