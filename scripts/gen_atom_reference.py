#!/usr/bin/python3
"""Reference values for the tests of the atom module and of the propagation vectors.

Writes, from cctbx (sgtbx):

tests/data/atom_groups.txt
    space groups with their operators stored as the space-group record holds
    them, each as
        group N NumOps Centred NumLat Multip letter cx cy cz symbol
        op xyz                         (Multip lines)
        site letter multiplicity x y z (one point of each Wyckoff position)
        equiv x y z                    (only for the sites of the groups in
                                        EQUIV_GROUPS: the distinct positions
                                        of the site in the conventional cell,
                                        from sgtbx.sym_equiv_sites)
        star k1 k2 k3 n_arms n_gk      (size of the star and of the little
                                        group of k, for the vectors in STAR_K)
    Operator order: the reduced set (no centring, no inversion; identity
    first), then for a centric group the same operators combined with the
    inversion, then for each further centring translation a copy of all of
    those with the translation added; every translation taken into [0,1).
    (cx, cy, cz) is the inversion centre (0 when at the origin or absent);
    Centred is 0 for a centre off the origin, 1 acentric, 2 centre at the
    origin. symbol has its blanks written as "_".

    The star counts are computed here from the point-group rotations: two
    vectors are equivalent when their difference h satisfies h.t integral
    for every centring translation t (and h integral).

Run once with Debian's interpreter: /usr/bin/python3 scripts/gen_atom_reference.py
"""
import os
from fractions import Fraction

from cctbx import sgtbx

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")

GENERAL = (0.1234, 0.2871, 0.3617)

# Settings beyond the 230 reference ones: centres off the origin, a
# rhombohedral cell, a monoclinic cell with unique axis c.
EXTRA = ["P n n n :1", "F d -3 m :1", "P 4/n :1", "R -3 m :R", "P 1 1 21/b"]

# Groups whose special positions are written out in full.
EQUIV_GROUPS = {2, 14, 15, 62, 141, 166, 194, 221, 225, 227, 229, 230}

F = Fraction
STAR_K = [
    (F(0), F(0), F(0)),
    (F(1, 2), F(0), F(0)),
    (F(0), F(0), F(1, 2)),
    (F(1, 2), F(1, 2), F(0)),
    (F(1, 2), F(1, 2), F(1, 2)),
    (F(1, 3), F(1, 3), F(0)),
    (F(1, 4), F(0), F(0)),
    (F(1), F(0), F(0)),
    (F(1, 10), F(1, 5), F(3, 10)),
    (F(0), F(1, 4), F(1, 2)),
]


def fmt(v):
    return "%.9f" % v


def stored_ops(g):
    """The operators in the order of the space-group record."""
    smx = [s.mod_positive() for s in g.smx()]
    ops = list(smx)
    if g.is_centric():
        inv = g(0, 1, 0)  # (-I, t_inv)
        ops += [inv.multiply(s).mod_positive() for s in smx]
    first = list(ops)
    for t in list(g.ltr())[1:]:
        ops += [sgtbx.rt_mx(o.r(), o.t().plus(t)).mod_positive() for o in first]
    assert ops[0].is_unit_mx()
    assert len(ops) == g.order_z()
    assert len(set(o.as_xyz() for o in ops)) == len(ops)
    return ops


def centre(g):
    if not g.is_centric() or g.is_origin_centric():
        return (0.0, 0.0, 0.0)
    t = g(0, 1, 0).t().as_double()
    return tuple(v / 2.0 for v in t)


def rotations(g):
    """Rotations of the operators visited by the star: reduced set and, for a
    centric group, its products with the inversion."""
    n = g.n_smx() * (2 if g.is_centric() else 1)
    rots = []
    for o in stored_ops(g)[:n]:
        rots.append(o.r().num())
    return rots


def equiv_k(a, b, ltrs):
    h = [x - y for x, y in zip(a, b)]
    if any(x.denominator != 1 for x in h):
        return False
    for t in ltrs:
        if (sum(x * F(v).limit_denominator(12) for x, v in zip(h, t))).denominator != 1:
            return False
    return True


def star(k, g):
    ltrs = [t.as_double() for t in g.ltr()]
    arms = []
    n_gk = 0
    for r in rotations(g):
        h = tuple(sum(k[i] * r[3 * i + j] for i in range(3)) for j in range(3))
        if equiv_k(h, k, ltrs):
            n_gk += 1
        if not any(equiv_k(h, a, ltrs) for a in arms):
            arms.append(h)
    return len(arms), n_gk


def group_lines(info, number):
    g = info.group()
    ops = stored_ops(g)
    centred = 1 if not g.is_centric() else (2 if g.is_origin_centric() else 0)
    c = centre(g)
    symbol = info.type().lookup_symbol().replace(" ", "_")
    out = ["group %d %d %d %d %d %s %s %s" % (number, g.n_smx(), centred, g.n_ltr(), len(ops),
                                              g.conventional_centring_type_symbol(),
                                              " ".join(fmt(v) for v in c), symbol)]
    out += ["op " + o.as_xyz() for o in ops]
    cell = info.any_compatible_unit_cell(volume=1000)
    table = info.wyckoff_table()
    for i in range(table.size()):
        pos = table.position(i)
        x = pos.special_op() * GENERAL
        ss = sgtbx.site_symmetry(cell, g, x, min_distance_sym_equiv=0.01)
        assert ss.multiplicity() == pos.multiplicity(), (number, pos.letter())
        out.append("site %s %d %s" % (pos.letter(), pos.multiplicity(), " ".join(fmt(v) for v in x)))
        if number in EQUIV_GROUPS:
            coords = sgtbx.sym_equiv_sites(ss).coordinates()
            assert len(coords) == pos.multiplicity()
            for y in coords:
                out.append("equiv " + " ".join(fmt(v % 1.0) for v in y))
    for k in STAR_K:
        n_arms, n_gk = star(k, g)
        out.append("star %s %d %d" % (" ".join(fmt(float(v)) for v in k), n_arms, n_gk))
    return out


def main():
    lines = []
    for n in range(1, 231):
        lines += group_lines(sgtbx.space_group_info(n), n)
    for s in EXTRA:
        info = sgtbx.space_group_info(s)
        lines += group_lines(info, info.type().number())
    with open(os.path.join(DATA, "atom_groups.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
