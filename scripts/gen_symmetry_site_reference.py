#!/usr/bin/python3
"""Reference data for the site-symmetry, Wyckoff-orbit, displacement-constraint
and Hall-symbol tests of the symmetry module, from cctbx (python3-cctbx).

Run once with Debian's interpreter; the output is committed:

    /usr/bin/python3 scripts/gen_symmetry_site_reference.py \
        > tests/data/symmetry_site_reference.txt

For every tabulated setting of cctbx (530 Hall symbols) it writes the reduced
operator set in the layout of the space-group record (identity first, no
inversion copies, no centring copies), the centring translations, the
centrosymmetry code and the inversion centre, and every Wyckoff position with
a representative coordinate text, a point on it, its multiplicity, the point
group of its site symmetry and the constraints of the anisotropic displacement
coefficients (beta11 beta22 beta33 beta12 beta13 beta23) as the matrix that
maps the independent coefficients onto all six.  It also writes the signature
(counts of each signed rotation order) of each of the 32 point-group types, and
the constraints of every distinct rotation of those settings taken alone.

Second use, the reduced operators of every row of the library's settings
table (the Hall symbols read from crystlib/otl_sym_table_spgr.cpp), parsed by
cctbx, for the Hall-symbol tests:

    /usr/bin/python3 scripts/gen_symmetry_site_reference.py --hall-ops \
        > tests/data/symmetry_hallsymb_ops.txt

Third use, checking the Hall symbols the library writes from those operators:

    /usr/bin/python3 scripts/gen_symmetry_site_reference.py --check-hall FILE \
        > tests/data/symmetry_hallsymb_reference.txt

FILE holds lines "<row>|<Hall symbol or ERROR>" written by the test
executable when CRYSTLIB_DUMP_HALL names it.  Each symbol is parsed by cctbx
and compared with the group of that row (same set of operators); the output
pins each symbol together with that verdict.
"""
import os
import re
import sys
from fractions import Fraction

from cctbx import sgtbx, uctbx

GENERIC = (0.13172, 0.27437, 0.39911)


def frac_text(f):
    f = Fraction(f)
    return str(f.numerator) if f.denominator == 1 else "%d/%d" % (f.numerator, f.denominator)


def tr_fracs(t):
    """Translation of an rt_mx as three Fractions reduced into [0,1)."""
    num = t.num()
    den = t.den()
    return [Fraction(n, den) % 1 for n in num]


def settings():
    for s in sgtbx.space_group_symbol_iterator():
        yield s.hall().strip()


def group_record(hall):
    g = sgtbx.space_group(hall)
    lat = hall.lstrip("-")[0]
    ops = [g(i) for i in range(g.n_smx())]
    assert ops[0].as_xyz() == "x,y,z"
    if g.is_centric():
        inv = g(g.n_smx())
        assert inv.r().as_xyz() == "-x,-y,-z"
        t_inv = tr_fracs(inv.t())
        centred = 2 if all(x == 0 for x in t_inv) else 0
        centre = [x / 2 for x in t_inv]
    else:
        centred, centre = 1, [Fraction(0)] * 3
    ltr = [tr_fracs(t) for t in g.ltr()]
    assert all(x == 0 for x in ltr[0])
    return g, lat, ops, centred, centre, ltr


def signature(rotations):
    counts = {}
    for r in rotations:
        k = sgtbx.rot_mx_info(r).type()
        counts[k] = counts.get(k, 0) + 1
    return " ".join("%d:%d" % (k, counts[k]) for k in sorted(counts))


def point_group_signatures():
    table = {}
    for num in range(1, 231):
        pg = sgtbx.space_group_info(num).group().build_derived_point_group()
        sym = str(pg.point_group_type())
        sig = signature([op.r() for op in pg.all_ops()])
        assert table.get(sym, sig) == sig
        table[sym] = sig
    assert len(set(table.values())) == len(table) == 32
    return table


def adp_columns(constraints):
    n = constraints.n_independent_params()
    cols = []
    for k in range(n):
        e = [0.0] * n
        e[k] = 1.0
        cols.append([v + 0.0 if v != 0 else 0.0 for v in constraints.all_params(tuple(e))])
    return n, cols


def rot_key(r):
    return " ".join(str(v) for v in r.num())


def write_reference():
    out = sys.stdout
    out.write("# Site symmetry, Wyckoff orbits, displacement constraints: reference from cctbx\n")
    out.write("# written by scripts/gen_symmetry_site_reference.py; do not edit\n")
    out.write("# PG <type> <signed order>:<count> ...\n")
    for sym, sig in sorted(point_group_signatures().items()):
        out.write("PG %s %s\n" % (sym, sig))
    out.write("# SETTING <index> <lattice> <Centred> <centre x y z> <NumOps> <NumLat> <positions>|<Hall>\n")
    out.write("# OP r11 r12 r13 r21 r22 r23 r31 r32 r33 t1 t2 t3\n")
    out.write("# LTR t1 t2 t3          (centring translations 2..NumLat)\n")
    out.write("# WYCK <letter> <multiplicity> <site point group> <x> <y> <z> <coordinate text>\n")
    out.write("# ADP <n> then n columns of six coefficients (beta11 .. beta23)\n")
    rotations = {}
    for index, hall in enumerate(settings(), start=1):
        g, lat, ops, centred, centre, ltr = group_record(hall)
        sgi = sgtbx.space_group_info(group=g)
        wt = sgi.wyckoff_table()
        uc = sgi.any_compatible_unit_cell(volume=1000)
        out.write("SETTING %d %s %d %s %d %d %d|%s\n" % (
            index, lat, centred, " ".join(frac_text(c) for c in centre), len(ops), len(ltr), wt.size(), hall))
        for op in ops:
            out.write("OP %s %s\n" % (" ".join(str(v) for v in op.r().num()),
                                      " ".join(frac_text(t) for t in tr_fracs(op.t()))))
        for t in ltr[1:]:
            out.write("LTR %s\n" % " ".join(frac_text(x) for x in t))
        for i in range(wt.size()):
            pos = wt.position(i)
            site = pos.special_op() * GENERIC
            ss = sgtbx.site_symmetry(uc, g, site, min_distance_sym_equiv=0.0001)
            assert ss.multiplicity() == pos.multiplicity(), (hall, pos.letter())
            assert str(ss.point_group_type()) == str(pos.point_group_type())
            text = str(pos.special_op_simplified()).replace("*", "")
            n, cols = adp_columns(ss.adp_constraints())
            out.write("WYCK %s %d %s %.10f %.10f %.10f %s\n" % (
                pos.letter(), pos.multiplicity(), ss.point_group_type(), site[0], site[1], site[2], text))
            out.write("ADP %d %s\n" % (n, " ".join("%.10g" % v for c in cols for v in c)))
        for op in g.all_ops():
            rotations.setdefault(rot_key(op.r()), op.r())
    # Each distinct rotation alone: constraints of the cyclic group it generates
    # (a coefficient tensor invariant under R is invariant under its powers).
    out.write("# ROT r11 .. r33 | ADP as above, for the rotation taken alone\n")
    for key in sorted(rotations):
        r = rotations[key]
        g = sgtbx.space_group()
        g.expand_smx(sgtbx.rt_mx(r, sgtbx.tr_vec((0, 0, 0), 12)))
        n, cols = adp_columns(g.adp_constraints())
        out.write("ROT %s | %d %s\n" % (key, n, " ".join("%.10g" % v for c in cols for v in c)))


def table_halls():
    """Hall symbols of the rows of the settings table, in row order."""
    src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "crystlib", "otl_sym_table_spgr.cpp")
    row = re.compile(r'^\s*\{(\d+), "((?:[^"\\]|\\.)*)", "((?:[^"\\]|\\.)*)",')
    halls = []
    with open(src) as f:
        for line in f:
            m = row.match(line)
            if m:
                halls.append(m.group(3).replace('\\"', '"'))
    assert len(halls) == 612, len(halls)
    return halls


def write_hall_ops():
    out = sys.stdout
    out.write("# Reduced operators of every row of the settings table, from its Hall symbol by cctbx\n")
    out.write("# written by scripts/gen_symmetry_site_reference.py --hall-ops; do not edit\n")
    out.write("# ROW <row> <lattice> <Centred> <centre x y z> <NumOps>|<Hall>, then OP lines as in\n")
    out.write("# symmetry_site_reference.txt\n")
    for index, hall in enumerate(table_halls(), start=1):
        g, lat, ops, centred, centre, ltr = group_record(hall)
        out.write("ROW %d %s %d %s %d|%s\n" % (index, lat, centred, " ".join(frac_text(c) for c in centre),
                                              len(ops), hall))
        for op in ops:
            out.write("OP %s %s\n" % (" ".join(str(v) for v in op.r().num()),
                                      " ".join(frac_text(t) for t in tr_fracs(op.t()))))


def check_hall(path):
    halls = table_halls()
    out = sys.stdout
    out.write("# Hall symbols written by the library from the reduced operators of each setting,\n")
    out.write("# each parsed by cctbx and compared with the group of the setting.\n")
    out.write("# written by scripts/gen_symmetry_site_reference.py --check-hall; do not edit\n")
    out.write("# <index>|<verdict SAME, DIFFERENT or ERROR>|<symbol>\n")
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            idx, sym = line.split("|", 1)
            ref = sgtbx.space_group(halls[int(idx) - 1])
            if sym == "ERROR":
                verdict = "ERROR"
            else:
                try:
                    mine = sgtbx.space_group(sym.strip())
                    same = sorted(str(o) for o in mine.all_ops(mod=1)) == sorted(str(o) for o in ref.all_ops(mod=1))
                    verdict = "SAME" if same else "DIFFERENT"
                except RuntimeError:
                    verdict = "DIFFERENT"
            out.write("%s|%s|%s\n" % (idx, verdict, sym))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check-hall":
        check_hall(sys.argv[2])
    elif len(sys.argv) == 2 and sys.argv[1] == "--hall-ops":
        write_hall_ops()
    else:
        write_reference()
