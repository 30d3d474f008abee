#!/usr/bin/python3
"""Fixed-point systems of the operators of the 230 space groups (standard settings).

Run once with Debian's interpreter (/usr/bin/python3 scripts/gen_symmetry_fixed_points.py);
writes tests/data/symmetry_fixed_points.txt from python3-cctbx (sgtbx), an
implementation independent of ours.

For every operator (W, t) of every group (centring translations included), the
translation is split into its intrinsic (screw or glide) part and its location
part t_l = t - t_intrinsic; the points x with W x + t_l = x form the symmetry
element, and (W - I) x = -t_l is always solvable. One line per distinct pair
(W, t_l) of a group:
  group  W11 W12 W13 W21 W22 W23 W31 W32 W33  tl1 tl2 tl3  rank(W - I)  x1 x2 x3
with x a point of the element (cctbx's origin shift), checked here to satisfy
the system exactly.
"""
import os
from fractions import Fraction

import numpy as np
from cctbx import sgtbx

lines = []
for number in range(1, 231):
    group = sgtbx.space_group_info(number).group()
    seen = set()
    for op in group.all_ops():
        w = op.r().num()
        assert op.r().den() == 1
        tden = op.t().den()
        t = [Fraction(v, tden) for v in op.t().num()]
        tpi = sgtbx.translation_part_info(op)
        ti = tpi.intrinsic_part()
        t_int = [Fraction(v, ti.den()) for v in ti.num()]
        tl = [a - b for a, b in zip(t, t_int)]
        os_ = tpi.origin_shift()
        x = [Fraction(v, os_.den()) for v in os_.num()]
        wm = [w[0:3], w[3:6], w[6:9]]
        for i in range(3):
            lhs = sum(wm[i][k] * x[k] for k in range(3)) + tl[i]
            assert lhs == x[i], (number, str(op))
        key = (tuple(w), tuple(tl))
        if key in seen:
            continue
        seen.add(key)
        rank = np.linalg.matrix_rank(np.array(wm) - np.eye(3))
        lines.append(" ".join([str(number)] + [str(v) for v in w] + [repr(float(v)) for v in tl] + [str(rank)] +
                              [repr(float(v)) for v in x]))

path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "symmetry_fixed_points.txt")
with open(path, "w") as f:
    f.write("\n".join(lines) + "\n")
