#!/usr/bin/python3
"""Reflections on the generation limit, from cctbx (miller.build_set in P 1,
anomalous: the whole sphere but the origin).

Writes tests/data/reflct_boundary_cctbx.txt: cells whose limit falls exactly
on the d-spacing of several reflections of different index families, each as

    case <a> <b> <c> <alpha> <beta> <gamma> <smax>
    hkl h k l                 every reflection with d >= 1/(2 smax), the limit
                              taken inclusive with a relative tolerance of 1E-6
    end

smax is read as a single-precision number, as the library holds it. A case
is refused when a reflection lies within 1E-5 of the limit without lying on
it (within 1E-7, the precision of smax), so that the tolerance never decides a verdict.

Run once with Debian's interpreter: /usr/bin/python3 scripts/gen_reflct_boundary.py
"""
import os
import struct

from cctbx import crystal, miller

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "reflct_boundary_cctbx.txt")

CASES = [
    # (6,3,2) and (7,0,0): d = 5/7 exactly on the limit.
    ((5.0, 5.0, 5.0, 90.0, 90.0, 90.0), 0.7),
    # (4,0,0), (0,4,0) and (0,0,6): d = 1.
    ((4.0, 4.0, 6.0, 90.0, 90.0, 90.0), 0.5),
    # The (1,1,0) family of the hexagonal cell: d = 1.5.
    ((3.0, 3.0, 5.0, 90.0, 90.0, 120.0), 1.0 / 3.0),
    # (3,4,0), (5,0,0), (4,0,6) and (0,0,10): d = 2.
    ((10.0, 10.0, 20.0, 90.0, 90.0, 90.0), 0.25),
]


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def main():
    lines = ["# Reflections on the generation limit; written by scripts/gen_reflct_boundary.py. Do not edit."]
    for cell, smax in CASES:
        s = f32(smax)
        d_min = 1.0 / (2.0 * s)
        cs = crystal.symmetry(unit_cell=cell, space_group_symbol="P 1")
        ms = miller.build_set(cs, anomalous_flag=True, d_min=d_min * (1 - 1e-5))
        uc = cs.unit_cell()
        kept = []
        on_limit = 0
        for h in ms.indices():
            d = uc.d(h)
            rel = (d - d_min) / d_min
            if abs(rel) <= 1e-7:
                on_limit += 1
            elif -1e-5 <= rel < -1e-7 or 1e-7 < rel <= 1e-5:
                raise SystemExit("case %s: %s lies near the limit" % (cell, h))
            if rel >= -1e-6:
                kept.append(h)
        assert on_limit >= 2, (cell, on_limit)
        lines.append("case " + " ".join("%g" % x for x in cell) + " %.9g" % s)
        for h in sorted(kept):
            lines.append("hkl %d %d %d" % h)
        lines.append("end")
        print("%s smax %.9g: %d reflections, %d on the limit" % (cell, s, len(kept), on_limit))
    with open(OUT, "w") as fh:
        fh.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
