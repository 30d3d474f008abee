#!/usr/bin/python3
"""Rotation parts of the restraint dialogs' operator lists, for the editor's tests.

Writes tests/data/editor_rotations.txt: the 24 proper rotations of the cubic
point group m-3m (the rotation parts of P m -3 m with determinant +1) and the
12 of the hexagonal 6/mmm (P 6/m m m), each as a row-major 3x3 integer
matrix acting on (x, y, z), one per line after the group's word.

With python3-cctbx installed the matrices come from sgtbx; without it from
the closure of two generators of each group (a 4-fold about z and a 3-fold
about [111]; a 6-fold about z and a 2-fold about [110]), which gives the same
sets. The first line names the source.

Run once with Debian's interpreter: /usr/bin/python3 scripts/gen_editor_rotations_fixture.py
"""
import os

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")


def mul(a, b):
    return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))


def det(m):
    return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
            m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))


def closure(gens):
    ident = ((1, 0, 0), (0, 1, 0), (0, 0, 1))
    group = {ident}
    frontier = [ident]
    while frontier:
        nxt = []
        for g in frontier:
            for h in gens:
                p = mul(g, h)
                if p not in group:
                    group.add(p)
                    nxt.append(p)
        frontier = nxt
    return group


def from_cctbx(symbol):
    from cctbx import sgtbx
    out = set()
    for op in sgtbx.space_group_info(symbol).group():
        r = op.r().num()
        m = (tuple(r[0:3]), tuple(r[3:6]), tuple(r[6:9]))
        if det(m) == 1:
            out.add(m)
    return out


def main():
    try:
        cubic, hexagonal, source = from_cctbx("P m -3 m"), from_cctbx("P 6/m m m"), "cctbx sgtbx"
    except ImportError:
        four_z = ((0, -1, 0), (1, 0, 0), (0, 0, 1))
        three_111 = ((0, 0, 1), (1, 0, 0), (0, 1, 0))
        six_z = ((1, -1, 0), (1, 0, 0), (0, 0, 1))
        two_110 = ((0, 1, 0), (1, 0, 0), (0, 0, -1))
        cubic, hexagonal, source = closure([four_z, three_111]), closure([six_z, two_110]), "generator closure"
    assert len(cubic) == 24 and len(hexagonal) == 12
    path = os.path.join(DATA, "editor_rotations.txt")
    with open(path, "w") as f:
        f.write("# proper rotations of m-3m and 6/mmm (%s)\n" % source)
        for word, group in (("cubic", cubic), ("hexagonal", hexagonal)):
            for m in sorted(group):
                f.write(word + " " + " ".join("%d" % v for row in m for v in row) + "\n")
    print("wrote", path)


if __name__ == "__main__":
    main()
