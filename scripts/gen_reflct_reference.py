#!/usr/bin/python3
"""Reference values of reflection arithmetic and generation for the tests of
reflections_utilities, from cctbx (sgtbx, miller).

Writes tests/data/reflct_reference.txt: a set of test groups, each as

    group <name>                    the cctbx symbol of the setting
    rec NumSpg Centred NumOps NumLat Multip Hexa
    txt <field> <value>             SPG_Symb, CrystalSys, Laue, Info, SPG_lat, SPG_latsy
    centre x y z                    Centre_coord
    ltr x y z                       centring translations 2..NumLat
    op r11 r12 r13 r21 r22 r23 r31 r32 r33 t1 t2 t3
                                    Multip lines in the order of the space-group
                                    record: the reduced set (identity first),
                                    the same combined with the centre, then the
                                    copies by each further centring translation
    cell a b c alpha beta gamma
    smax s                          a sin(theta)/lambda limit with no reflection
                                    within 1E-4 of it
    count n summult m               miller.build_set(anomalous_flag=False) up
                                    to smax: unique reflections and the sum of
                                    their multiplicities
    uniq h k l mult                 those reflections (cctbx asymmetric unit)
    absent <string>                 is_sys_absent over the box -4..4 (h
                                    outermost, l innermost): one 0/1 a reflection
    mult <string>                   multiplicity(h, anomalous_flag=False) over
                                    the box -3..3, in the same order
    end

Run once with Debian's interpreter: /usr/bin/python3 scripts/gen_reflct_reference.py
"""
import math
import os

from cctbx import crystal, miller, sgtbx, uctbx

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")

TRI = (5.1, 6.2, 7.3, 82.0, 97.0, 103.0)
MONO_B = (5.1, 6.2, 7.3, 90.0, 103.0, 90.0)
MONO_C = (5.1, 6.2, 7.3, 90.0, 90.0, 103.0)
MONO_A = (5.1, 6.2, 7.3, 103.0, 90.0, 90.0)
ORTHO = (5.1, 6.2, 7.3, 90.0, 90.0, 90.0)
TETRA = (5.1, 5.1, 7.3, 90.0, 90.0, 90.0)
HEXA = (5.1, 5.1, 7.3, 90.0, 90.0, 120.0)
RHOMBO = (5.5, 5.5, 5.5, 70.0, 70.0, 70.0)
CUBIC = (5.1, 5.1, 5.1, 90.0, 90.0, 90.0)

# name: cctbx symbol (with "|cb" a change of basis applied to it), Laue text, Info text, crystal system, cell
GROUPS = [
    ("P 1", "-1", "", "Triclinic", TRI),
    ("P -1", "-1", "", "Triclinic", TRI),
    ("P 1 21 1", "2/m", "b1", "Monoclinic", MONO_B),
    ("C 1 2/c 1", "2/m", "b1", "Monoclinic", MONO_B),
    ("P 1 1 21/m", "2/m", "c1", "Monoclinic", MONO_C),
    ("P 21/b 1 1", "2/m", "a1", "Monoclinic", MONO_A),
    ("P n m a", "mmm", "", "Orthorhombic", ORTHO),
    ("I 41/a :1", "4/m", "1", "Tetragonal", TETRA),
    ("I 41/a :2", "4/m", "2", "Tetragonal", TETRA),
    ("I 4/m m m", "4/mmm", "", "Tetragonal", TETRA),
    ("P 42 21 2", "4/mmm", "", "Tetragonal", TETRA),
    ("R -3 :H", "-3", "H", "Rhombohedral", HEXA),
    ("R -3 :H|-x,-y,z", "-3", "H", "Rhombohedral", HEXA),
    ("R -3 :R", "-3 R", "R", "Rhombohedral", RHOMBO),
    ("R -3 c :R", "-3m R", "R", "Rhombohedral", RHOMBO),
    ("P -3 1 m", "-31m", "", "Rhombohedral", HEXA),
    ("P -3 m 1", "-3m1", "", "Rhombohedral", HEXA),
    ("P 31 1 2", "-31m", "", "Rhombohedral", HEXA),
    ("P 63/m", "6/m", "", "Hexagonal", HEXA),
    ("P 61 2 2", "6/mmm", "", "Hexagonal", HEXA),
    ("P 63/m m c", "6/mmm", "", "Hexagonal", HEXA),
    ("P a -3", "m-3", "", "Cubic", CUBIC),
    ("P 4 3 2", "m-3m", "", "Cubic", CUBIC),
    ("F m -3 m", "m-3m", "", "Cubic", CUBIC),
    ("F d -3 m :1", "m-3m", "1", "Cubic", CUBIC),
    ("F d -3 m :2", "m-3m", "2", "Cubic", CUBIC),
    ("I a -3 d", "m-3m", "", "Cubic", CUBIC),
]

FAMILY = {"Triclinic": "a", "Monoclinic": "m", "Orthorhombic": "o", "Tetragonal": "t",
          "Rhombohedral": "h", "Hexagonal": "h", "Cubic": "c"}


def frac(v):
    v = v - math.floor(v)
    if abs(v - 1.0) < 1e-12:
        v = 0.0
    return "%.9f" % v


def op_line(op):
    r = op.r().as_double()
    t = op.t().as_double()
    return "op " + " ".join("%d" % round(x) for x in r) + " " + " ".join(frac(x) for x in t)


def s_of(uc, h):
    return 0.5 / uc.d(h) if h != (0, 0, 0) else 0.0


def pick_smax(uc, g, target):
    """A limit near target with every reflection's s at least 1E-4 away."""
    ms = miller.build_set(crystal.symmetry(unit_cell=uc, space_group=g), anomalous_flag=False,
                          d_min=1.0 / (2.0 * (target + 0.05)))
    svals = sorted(s_of(uc, h) for h in ms.indices())
    smax = target
    while any(abs(s - smax) < 1e-4 for s in svals):
        smax += 0.00037
    return smax


def write_group(out, name, laue, info, system, cellp):
    symbol, _, cb = name.partition("|")
    sgi = sgtbx.space_group_info(symbol)
    if cb:
        # the same group in another setting (R obverse to reverse by -x,-y,z)
        sgi = sgi.change_basis(sgtbx.change_of_basis_op(cb))
    g = sgi.group()
    num = sgi.type().number()
    nsmx = g.n_smx()
    nltr = g.n_ltr()
    centric = g.is_centric()
    if not centric:
        centred = 1
    elif g.is_origin_centric():
        centred = 2
    else:
        centred = 0
    ops = []
    for il in range(nltr):
        for ii in range(2 if centric else 1):
            for ism in range(nsmx):
                ops.append(g(il, ii, ism))
    hexa = 1 if system in ("Rhombohedral", "Hexagonal") and cellp[5] == 120.0 else 0
    lat = g.conventional_centring_type_symbol()
    if lat == "Q":  # the reverse rhombohedral centring is still an R lattice
        lat = "R"
    latsy = FAMILY[system] + ("R" if info == "R" else lat)
    out.append("group %s" % name)
    out.append("rec %d %d %d %d %d %d" % (num, centred, nsmx, nltr, len(ops), hexa))
    out.append("txt SPG_Symb %s" % name)
    out.append("txt CrystalSys %s" % system)
    out.append("txt Laue %s" % laue)
    out.append("txt Info %s" % info)
    out.append("txt SPG_lat %s" % lat)
    out.append("txt SPG_latsy %s" % latsy)
    if centric:
        tinv = g(0, 1, 0).t().as_double()
        out.append("centre " + " ".join("%.9f" % (0.5 * x) for x in tinv))
    else:
        out.append("centre 0 0 0")
    for il in range(1, nltr):
        out.append("ltr " + " ".join(frac(x) for x in g(il, 0, 0).t().as_double()))
    for op in ops:
        out.append(op_line(op))
    uc = uctbx.unit_cell(cellp)
    out.append("cell " + " ".join("%g" % x for x in cellp))
    smax = pick_smax(uc, g, 0.45)
    out.append("smax %.6f" % smax)
    ms = miller.build_set(crystal.symmetry(unit_cell=uc, space_group=g), anomalous_flag=False,
                          d_min=1.0 / (2.0 * smax))
    mults = ms.multiplicities().data()
    idx = ms.indices()
    out.append("count %d summult %d" % (len(idx), sum(mults)))
    for h, m in zip(idx, mults):
        out.append("uniq %d %d %d %d" % (h[0], h[1], h[2], m))
    bits = []
    for h in range(-4, 5):
        for k in range(-4, 5):
            for l in range(-4, 5):
                bits.append("1" if g.is_sys_absent((h, k, l)) else "0")
    out.append("absent " + "".join(bits))
    md = []
    for h in range(-3, 4):
        for k in range(-3, 4):
            for l in range(-3, 4):
                md.append(str(g.multiplicity((h, k, l), False)))
    out.append("mult " + " ".join(md))
    out.append("end")


def main():
    out = ["# reflection references from cctbx: scripts/gen_reflct_reference.py"]
    for name, laue, info, system, cellp in GROUPS:
        write_group(out, name, laue, info, system, cellp)
    with open(os.path.join(DATA, "reflct_reference.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
