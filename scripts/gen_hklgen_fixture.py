#!/usr/bin/python3
"""Reference tick positions of the newer plotter's hkl generation window.

For each case (a 5 A cubic P cell, zinc in P 63/m m c) the unique reflections
of the Laue class (Friedel law) inside an x range are listed by cctbx, with
their positions in the case's x space, ascending by sin(theta)/lambda.
Writes tests/data/plotter_gl/hklgen_positions.txt:
  case <name> <xspace> <xmin> <xmax> <lambda1> <lambda2> a b c alpha beta gamma <n>
  spgr <symbol>
  <n> lines: h k l s x
"""
import math
import os

from cctbx import crystal, miller

LAMBDA = 1.540598
DTT1, DTT2 = 6000.0, 1.5

CASES = [
    # name, symbol, cell, xspace, xmin, xmax, lambda1, lambda2
    ("cubic_2theta", "P m -3 m", (5, 5, 5, 90, 90, 90), "2theta", 10.0, 120.0, LAMBDA, 0.0),
    ("zinc_2theta", "P 63/m m c", (2.665, 2.665, 4.94, 90, 90, 120), "2theta", 10.0, 150.0, LAMBDA, 0.0),
    ("zinc_tof", "P 63/m m c", (2.665, 2.665, 4.94, 90, 90, 120), "TOF", 3000.0, 30000.0, DTT1, DTT2),
    ("zinc_tof_linear", "P 63/m m c", (2.665, 2.665, 4.94, 90, 90, 120), "TOF", 3000.0, 30000.0, DTT1, 0.0),
    ("zinc_d", "P 63/m m c", (2.665, 2.665, 4.94, 90, 90, 120), "d-space", 0.7, 5.0, 0.0, 0.0),
    ("zinc_q", "P 63/m m c", (2.665, 2.665, 4.94, 90, 90, 120), "q-space", 1.0, 9.0, 0.0, 0.0),
    ("zinc_s", "P 63/m m c", (2.665, 2.665, 4.94, 90, 90, 120), "s-space", 0.2, 1.4, 0.0, 0.0),
]


def s_limits(space, xmin, xmax, l1, l2):
    if space == "2theta":
        return math.sin(math.radians(xmin / 2)) / l1, math.sin(math.radians(xmax / 2)) / l1

    def s_tof(t):
        if l2 == 0.0:
            return l1 / (2 * t)
        d = (-l1 + math.sqrt(l1 * l1 + 4 * l2 * t)) / (2 * l2)
        return 1 / (2 * d)
    if space == "TOF":
        return s_tof(xmax), s_tof(xmin)
    if space == "d-space":
        return 1 / (2 * xmax), 1 / (2 * xmin)
    if space == "q-space":
        return xmin / (4 * math.pi), xmax / (4 * math.pi)
    return 0.5 * xmin, 0.5 * xmax


def position(space, s, l1, l2):
    if space == "2theta":
        return 2 * math.degrees(math.asin(l1 * s))
    if space == "TOF":
        return l2 / (4 * s * s) + l1 / (2 * s)
    if space == "d-space":
        return 1 / (2 * s)
    if space == "q-space":
        return 4 * math.pi * s
    return 2 * s


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "tests", "data", "plotter_gl", "hklgen_positions.txt")
    lines = ["# unique reflections (Friedel law) by cctbx miller.build_set; columns h k l s x"]
    for name, symbol, cell, space, xmin, xmax, l1, l2 in CASES:
        smin, smax = s_limits(space, xmin, xmax, l1, l2)
        cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol.replace(" ", ""))
        ms = miller.build_set(cs, anomalous_flag=False, d_min=1 / (2 * smax) * 0.999)
        rows = []
        for h, d in zip(ms.indices(), ms.d_spacings().data()):
            s = 1 / (2 * d)
            if smin <= s <= smax:
                # No reference reflection may sit on a limit, where float
                # rounding would decide.
                assert min(abs(s - smin), abs(s - smax)) > 1e-5, (name, h)
                rows.append((s, h))
        rows.sort(key=lambda r: r[0])
        lines.append("case %s %s %.6f %.6f %.6f %.6f %s %d" % (
            name, space, xmin, xmax, l1, l2, " ".join("%.4f" % v for v in cell), len(rows)))
        lines.append("spgr " + symbol)
        for s, h in rows:
            lines.append("%d %d %d %.7f %.6f" % (h[0], h[1], h[2], s, position(space, s, l1, l2)))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
