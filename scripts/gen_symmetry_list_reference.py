#!/usr/bin/python3
"""Reference data of the symmetry-element symbols, listings, setting changes,
transformed groups and multiplication tables, from python3-cctbx.

Writes tests/data/symmetry_list_reference.txt. Run once with Debian's
/usr/bin/python3; the committed file is what the tests read.

Sections (one record a line, blank-separated fields):
  group <name> <hall>            a group record in the layout of the library:
    fields <NumOps> <Centred> <cx> <cy> <cz> <NumLat> <Num_gen> <crystal system> <Multip>
    asu <xmin> <ymin> <zmin> <xmax> <ymax> <zmax>
    latt <x> <y> <z>             lattice translations 2..NumLat
    op <xyz>                     SymOp 1..Multip: reduced set, inversion copies, lattice blocks
    orbit <multp> <norb> <pos> ...  special Wyckoff positions, letter a first
  end
  elem <xyz> <type> <sense> <ex> <ey> <ez> <ix> <iy> <iz> <px> <py> <pz>
                                 rotation type, sense about the axis direction e, intrinsic (screw or glide)
                                 part and a point of the element of an operator
  cb <name> <transformation> <xyz> ...   operators of the group <name>
                                 after x' = S x: S g S^-1, translations in [0,1)
  basis <name> <abc> <x> <y> <z> <xyz> ...  operators after the change of basis
                                 given by the new axes (abc) and the origin shift
  mult <name> <n> <row> ...      multiplication table of operators 1..n, by rows
"""
import os
from fractions import Fraction

from cctbx import sgtbx

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "symmetry_list_reference.txt")

SYSTEM = {"Triclinic": "Triclinic", "Monoclinic": "Monoclinic", "Orthorhombic": "Orthorhombic",
          "Tetragonal": "Tetragonal", "Trigonal": "Rhombohedral", "Hexagonal": "Hexagonal", "Cubic": "Cubic"}


def frac(x):
    f = Fraction(str(x)).limit_denominator(48) if not isinstance(x, (int, float, Fraction)) else Fraction(x).limit_denominator(48)
    return str(f.numerator) if f.denominator == 1 else "%d/%d" % (f.numerator, f.denominator)


def mod1(v):
    return tuple(Fraction(x).limit_denominator(48) % 1 for x in v)


def rt(r, t):
    """An operator with rotation r (9 integers) and translation t (fractions) in [0,1)."""
    den = 24
    tt = [int(Fraction(x) % 1 * den) for x in t]
    return sgtbx.rt_mx(sgtbx.rot_mx(r), sgtbx.tr_vec(tt, den)).mod_positive()


def record_ops(g):
    """Operators in the record's order: reduced set, inversion copies, lattice blocks."""
    red = [g(0, 0, i) for i in range(g.n_smx())]
    ops = [s.mod_positive() for s in red]
    centred, centre = 1, (0, 0, 0)
    if g.is_centric():
        inv = g(0, 1, 0)
        tinv = mod1(inv.t().as_double())
        centred = 2 if all(x == 0 for x in tinv) else 0
        centre = tuple(Fraction(x) / 2 for x in tinv) if centred == 0 else (0, 0, 0)
        for s in red:
            r = [-x for x in s.r().num()]
            t = [2 * c - Fraction(x).limit_denominator(48) for c, x in zip(centre, s.t().as_double())]
            ops.append(rt(r, t))
    base = list(ops)
    ltr = [mod1(g(j, 0, 0).t().as_double()) for j in range(1, g.n_ltr())]
    for v in ltr:
        for s in base:
            t = [Fraction(x).limit_denominator(48) + y for x, y in zip(s.t().as_double(), v)]
            ops.append(rt(s.r().num(), t))
    return red, ops, centred, centre, ltr


def orbits(g):
    """Special positions of the group, letter a first: multiplicity, orbit texts."""
    info = sgtbx.space_group_info(group=g)
    w = info.wyckoff_table()
    res = []
    prim = [g(0, i_inv, i_smx) for i_inv in range(g.f_inv()) for i_smx in range(g.n_smx())]
    ltr = [g(j, 0, 0).t() for j in range(g.n_ltr())]
    for k in range(w.size() - 1, 0, -1):  # position 0 is the general one
        pos = w.position(k)
        sp = pos.special_op()
        seen, texts = [], []
        for s in prim:
            img = s.multiply(sp).mod_positive()
            keys = {str(img.add_ltr(l).mod_positive()) if hasattr(img, "add_ltr") else
                    str(sgtbx.rt_mx(img.r(), img.t().plus(l)).mod_positive()) for l in ltr}
            if any(key in seen for key in keys):
                continue
            seen.extend(keys)
            texts.append(img.as_xyz())
        res.append((pos.multiplicity(), texts))
    return res


def group_block(name, g, hall, num_gen, extra_ltr=False):
    info = sgtbx.space_group_info(group=g)
    red, ops, centred, centre, ltr = record_ops(g)
    lines = ["group %s %s" % (name, hall)]
    system = SYSTEM[str(g.crystal_system())]
    lines.append("fields %d %d %s %s %s %d %d %s %d" % (
        len(red), centred, frac(centre[0]), frac(centre[1]), frac(centre[2]), g.n_ltr(), num_gen, system, len(ops)))
    if not extra_ltr:
        asu = info.direct_space_asu()
        lines.append("asu " + " ".join(frac(x) for x in list(asu.box_min()) + list(asu.box_max())))
    for v in ltr:
        lines.append("latt %s %s %s" % tuple(frac(x) for x in v))
    for s in ops:
        lines.append("op " + s.as_xyz())
    if not extra_ltr:
        for mult, texts in orbits(g):
            lines.append("orbit %d %d %s" % (mult, len(texts), " ".join(texts)))
    lines.append("end")
    return lines


def elem_lines():
    """Element data of every distinct operator of the standard settings."""
    seen, out = set(), []
    for n in range(1, 231):
        g = sgtbx.space_group_info(n).group()
        for s in g.all_ops():
            s = s.mod_positive()
            key = s.as_xyz()
            if key in seen:
                continue
            seen.add(key)
            ri = sgtbx.rot_mx_info(s.r())
            tp = sgtbx.translation_part_info(s)
            out.append("elem %s %d %d %s %s %s" % (
                key, ri.type(), ri.sense(), " ".join(str(x) for x in ri.ev()),
                " ".join(frac(x) for x in tp.intrinsic_part().as_double()),
                " ".join(frac(x) for x in tp.origin_shift().as_double())))
    return out


def cb_line(name, g, text):
    cb = sgtbx.change_of_basis_op(text.strip())
    h = g.change_basis(cb)
    return "cb %s %s %s" % (name, text.strip(), " ".join(sorted(s.mod_positive().as_xyz() for s in h.all_ops())))


def basis_line(name, g, abc, origin):
    cb = sgtbx.change_of_basis_op(abc)
    if any(origin):
        shift = sgtbx.change_of_basis_op(sgtbx.rt_mx(sgtbx.tr_vec([int(-Fraction(x) * 24) for x in origin], 24)))
        cb = cb.new_denominators(shift) * shift
    h = g.change_basis(cb)
    return "basis %s %s %s %s %s %s" % (name, abc, frac(origin[0]), frac(origin[1]), frac(origin[2]),
                                        " ".join(sorted(s.mod_positive().as_xyz() for s in h.all_ops())))


def mult_line(name, g, lat_equiv):
    _, ops, _, _, _ = record_ops(g)
    n = g.n_smx() * g.f_inv()
    ops = ops[:n]
    ltr = [g(j, 0, 0).t() for j in range(g.n_ltr())] if lat_equiv else [g(0, 0, 0).t()]

    def same(a, b):
        return any(sgtbx.rt_mx(a.r(), a.t().plus(l)).mod_positive() == b.mod_positive() for l in ltr)

    rows = []
    for a in ops:
        for b in ops:
            p = a.multiply(b)
            rows.append(next(k + 1 for k, c in enumerate(ops) if same(p, c)))
    return "mult %s %d %s" % (name, n, " ".join(str(k) for k in rows))


def main():
    lines = []
    hall = {"P21/c": "-P 2ybc", "I4/m": "-I 4", "Pnnn2": "-P 2ab 2bc", "Pnnn1": "P 2 2 -1n",
            "P121": "P 2y", "P-1": "-P 1", "P4/mmm": "-P 4 2", "Fm-3m": "-F 4 2 3", "Pmmm": "-P 2 2"}
    num_gen = {"P21/c": 1, "I4/m": 1, "Pnnn2": 2, "Pnnn1": 3, "P121": 1, "P-1": 0, "P4/mmm": 2, "Fm-3m": 3,
               "Pmmm": 2}
    groups = {k: sgtbx.space_group(v) for k, v in hall.items()}
    for k, g in groups.items():
        lines += group_block(k, g, hall[k], num_gen[k])
    z = sgtbx.space_group("P 1")
    z.expand_ltr(sgtbx.rt_mx("x+1/3,y+2/3,z").t())
    lines += group_block("Z3", z, "P_1_Z", 0, extra_ltr=True)
    lines += elem_lines()
    # Setting changes of the equivalent-settings table (texts as tabulated).
    lines.append(cb_line("Pnnn2", groups["Pnnn2"], "x-1/4,y-1/4,z-1/4"))
    for text in ("z,x,y", "-z,x,-y", "z,x,y"):
        lines.append(cb_line("P121", groups["P121"], text))
    lines.append(cb_line("I4/m", groups["I4/m"], "y+z,x+z,x+y"))
    lines.append(cb_line("Fm-3m", groups["Fm-3m"], "-x+y+z,x-y+z,x+y-z"))
    # Changes of basis of similar_transf_sg.
    lines.append(basis_line("P4/mmm", groups["P4/mmm"], "a,b,c", (0, 0, 0)))
    lines.append(basis_line("P4/mmm", groups["P4/mmm"], "a-b,a+b,c", (0, 0, 0)))
    lines.append(mult_line("P21/c", groups["P21/c"], True))
    lines.append(mult_line("I4/m", groups["I4/m"], True))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
