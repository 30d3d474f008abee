#!/usr/bin/python3
"""Oracle fixtures of the older plotter's crystallographic tools.

Writes, from Debian's python3-cctbx and python3-gemmi (run with /usr/bin/python3):

  tests/data/plotter/hkl_lists_cctbx.txt   powder reflection lists of one cell and
      group per crystal system (cctbx miller.build_set, Friedel's law, with its
      multiplicities, d-spacings and 2theta); each list is checked here against
      gemmi: the reflections gemmi does not find systematically absent, counted
      one by one in the whole index box, make up the multiplicities' sum.
  tests/data/plotter/cell_volumes_gemmi.txt  cell volumes (gemmi UnitCell.volume);
      "none" for angles that close no cell.

  /usr/bin/python3 scripts/gen_tarquil_cryst_fixtures.py [repository root]
"""
import math
import os
import sys

import gemmi
from cctbx import crystal, miller

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
OUT = os.path.join(ROOT, "tests", "data", "plotter")

# name, group number, cctbx symbol, cell, wavelength, 2theta range (degrees)
CASES = [
    ("Si", 227, "F d -3 m", (5.43088, 5.43088, 5.43088, 90, 90, 90), 1.5406, 0.0, 90.0),
    ("triclinic", 2, "P -1", (5.1, 6.2, 7.3, 80.0, 95.0, 105.0), 1.5406, 0.0, 40.0),
    ("monoclinic", 14, "P 1 21/c 1", (5.5, 7.2, 9.1, 90, 103.5, 90), 1.5406, 0.0, 40.0),
    ("C-monoclinic", 15, "C 1 2/c 1", (9.7, 8.9, 5.3, 90, 105.2, 90), 1.5406, 10.0, 45.0),
    ("orthorhombic", 62, "P n m a", (5.4, 7.6, 5.5, 90, 90, 90), 1.5406, 0.0, 50.0),
    ("tetragonal", 141, "I 41/a m d", (6.6, 6.6, 6.0, 90, 90, 90), 1.5406, 0.0, 70.0),
    ("trigonal", 148, "R -3 :H", (4.99, 4.99, 17.06, 90, 90, 120), 1.5406, 0.0, 60.0),
    ("hexagonal", 194, "P 63/m m c", (3.2, 3.2, 5.2, 90, 90, 120), 1.5406, 0.0, 90.0),
    ("cubic", 230, "I a -3 d", (12.0, 12.0, 12.0, 90, 90, 90), 1.5406, 0.0, 40.0),
]


def gemmi_count(number, cell, d_min, d_max):
    sg = gemmi.find_spacegroup_by_number(number)
    ops = sg.operations()
    uc = gemmi.UnitCell(*cell)
    box = [int(math.ceil(cell[i] / d_min)) + 1 for i in range(3)]
    n = 0
    for h in range(-box[0] * 2, box[0] * 2 + 1):
        for k in range(-box[1] * 2, box[1] * 2 + 1):
            for l in range(-box[2] * 2, box[2] * 2 + 1):
                if h == 0 and k == 0 and l == 0:
                    continue
                d = uc.calculate_d([h, k, l])
                if d < d_min or (d_max is not None and d > d_max):
                    continue
                if not ops.is_systematically_absent([h, k, l]):
                    n += 1
    return n


def hkl_cases():
    lines = ["# Powder reflection lists from python3-cctbx (scripts/gen_tarquil_cryst_fixtures.py), checked",
             "# against gemmi's systematic absences.",
             "# case|name|group number|a b c alpha beta gamma|wavelength|2theta min|2theta max|count",
             "# h k l|multiplicity|d (A)|2theta (deg)"]
    for name, number, symbol, cell, lam, tmin, tmax in CASES:
        cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
        assert cs.space_group_info().type().number() == number
        d_min = lam / (2.0 * math.sin(math.radians(tmax / 2.0)))
        d_max = lam / (2.0 * math.sin(math.radians(tmin / 2.0))) if tmin > 0 else None
        ms = miller.build_set(cs, anomalous_flag=False, d_min=d_min, d_max=d_max)
        # build_set removes the systematic absences (and the null reflection).
        mult = ms.multiplicities().data()
        d = ms.d_spacings().data()
        tt = ms.two_theta(wavelength=lam, deg=True).data()
        rows = sorted(zip(ms.indices(), mult, d, tt), key=lambda r: -r[2])
        # No reflection close enough to a limit for rounding to decide it.
        for r in rows:
            assert abs(r[2] - d_min) > 1e-4 * d_min and (d_max is None or abs(r[2] - d_max) > 1e-4 * d_max)
        assert sum(mult) == gemmi_count(number, cell, d_min, d_max), name
        lines.append("case|%s|%d|%s|%.5f|%.3f|%.3f|%d" % (name, number, " ".join("%g" % v for v in cell), lam, tmin,
                                                          tmax, len(rows)))
        for (h, k, l), m, dd, t in rows:
            lines.append("%d %d %d|%d|%.6f|%.5f" % (h, k, l, m, dd, t))
    with open(os.path.join(OUT, "hkl_lists_cctbx.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


VOLUME_CELLS = [
    (10, 10, 10, 90, 90, 90),
    (3, 3, 5, 90, 90, 120),
    (5.5, 7.2, 9.1, 90, 103.5, 90),
    (5.1, 6.2, 7.3, 80, 95, 105),
    (4.2, 4.2, 4.2, 60, 60, 60),
    (10, 10, 10, 10, 10, 100),
    (10, 10, 10, 130, 130, 130),
]


def volumes():
    lines = ["# Cell volumes from python3-gemmi UnitCell.volume (scripts/gen_tarquil_cryst_fixtures.py);",
             "# none: the angles close no cell.", "# a b c alpha beta gamma|volume"]
    for cell in VOLUME_CELLS:
        c = [math.cos(math.radians(x)) for x in cell[3:]]
        under = 1 + 2 * c[0] * c[1] * c[2] - c[0] ** 2 - c[1] ** 2 - c[2] ** 2
        v = "none" if under <= 0 else "%.4f" % gemmi.UnitCell(*cell).volume
        lines.append("%s|%s" % (" ".join("%g" % x for x in cell), v))
    with open(os.path.join(OUT, "cell_volumes_gemmi.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    hkl_cases()
    volumes()
