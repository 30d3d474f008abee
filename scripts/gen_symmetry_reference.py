#!/usr/bin/python3
"""Reference values of symmetry operators for the tests of crystallographic_symmetry.

Writes, from cctbx (sgtbx):

tests/data/symmetry_operators.txt
    every distinct operator of the 530 tabulated Hall settings, one a line:
        xyz  r11 r12 r13 r21 r22 r23 r31 r32 r33  t1 t2 t3 den  order
    (the translation is (t1, t2, t3)/den; order is the signed rotation order
    of rot_mx.info().type()).
tests/data/symmetry_groups.txt
    the 230 space groups in their reference settings, each as
        group N order n_ltr letter
        op xyz                     (order lines, the identity first)
        site letter multiplicity x y z   (one point of each Wyckoff position)
        prod xyz1 xyz2 xyz_product xyz_reduced   (a few products a*b)
    The site multiplicity is the Wyckoff multiplicity, checked here against
    sgtbx.site_symmetry of the point.
tests/data/symmetry_rotations.txt
    the 36 reference rotations and their negatives with rot_mx.info():
        rot xyz type sense ev1 ev2 ev3

Run once with Debian's interpreter: /usr/bin/python3 scripts/gen_symmetry_reference.py
"""
import os

from cctbx import sgtbx

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")

# A point in general position with coordinates far from any special value.
GENERAL = (0.1234, 0.2871, 0.3617)

REFS = [
    "x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "z,x,y", "z,-x,-y", "-z,-x,y", "-z,x,-y",
    "y,z,x", "-y,z,-x", "y,-z,-x", "-y,-z,x", "y,x,-z", "-y,-x,-z", "y,-x,z", "-y,x,z",
    "x,z,-y", "-x,z,y", "-x,-z,-y", "x,-z,y", "z,y,-x", "z,-y,x", "-z,y,x", "-z,-y,-x",
    "x,y,z", "-y,x-y,z", "-x+y,-x,z", "-x,-y,z", "y,-x+y,z", "x-y,x,z", "y,x,-z", "x-y,-y,-z",
    "-x,-x+y,-z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z",
]


def operators():
    seen = {}
    for sym in sgtbx.space_group_symbol_iterator():
        g = sgtbx.space_group(sym.hall())
        for op in g.all_ops():
            xyz = op.as_xyz()
            if xyz in seen:
                continue
            t = op.t()
            seen[xyz] = "%s %s %s %d %d" % (
                xyz,
                " ".join(str(v) for v in op.r().num()),
                " ".join(str(v) for v in t.num()),
                t.den(),
                op.r().info().type(),
            )
    return sorted(seen.values())


def fmt(v):
    return "%.9f" % v


def groups():
    out = []
    for n in range(1, 231):
        info = sgtbx.space_group_info(n)
        g = info.group()
        ops = list(g.all_ops())
        ident = [o for o in ops if o.is_unit_mx()]
        ops = ident + [o for o in ops if not o.is_unit_mx()]
        out.append("group %d %d %d %s" % (n, g.order_z(), g.n_ltr(), g.conventional_centring_type_symbol()))
        out.extend("op " + o.as_xyz() for o in ops)
        cell = info.any_compatible_unit_cell(volume=1000)
        table = info.wyckoff_table()
        for i in range(table.size()):
            pos = table.position(i)
            x = pos.special_op() * GENERAL
            ss = sgtbx.site_symmetry(cell, g, x, min_distance_sym_equiv=0.01)
            assert ss.multiplicity() == pos.multiplicity(), (n, pos.letter())
            out.append("site %s %d %s" % (pos.letter(), pos.multiplicity(), " ".join(fmt(v) for v in x)))
        step = max(1, len(ops) // 4)
        for i in range(1, len(ops), step):
            a, b = ops[i], ops[(i * 7 + 3) % len(ops)]
            p = a.multiply(b)
            out.append("prod %s %s %s %s" % (a.as_xyz(), b.as_xyz(), p.as_xyz(), p.mod_positive().as_xyz()))
    return out


def rotations():
    out = []
    for xyz in REFS:
        for s in (1, -1):
            r = sgtbx.rot_mx([s * v for v in sgtbx.rt_mx(xyz).r().num()])
            info = r.info()
            out.append("rot %s %d %d %s" % (sgtbx.rt_mx(r).as_xyz(), info.type(), info.sense(),
                                            " ".join(str(v) for v in info.ev())))
    return out


def write(name, lines):
    with open(os.path.join(DATA, name), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    write("symmetry_operators.txt", operators())
    write("symmetry_groups.txt", groups())
    write("symmetry_rotations.txt", rotations())
