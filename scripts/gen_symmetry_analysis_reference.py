#!/usr/bin/python3
"""Reference data for the tests of the symmetry analysis services.

Writes tests/data/symmetry_analysis_reference.txt from cctbx (sgtbx), walking
all 530 tabulated space-group settings:

- for every setting: the space-group number, the centring state of the record
  (0 centrosymmetric with the centre away from the origin, 1 acentric,
  2 centre at the origin), whether it is described on hexagonal axes, the
  lattice letter, the crystal-system number (1 triclinic ... 7 cubic), the
  Laue-class and point-group symbols of the symmetry module's tables for this
  setting, cctbx's own Laue and point-group types, the lattice translations,
  the translation of the inversion partner and the reduced operator list
  (rotation, translation and the operator text, no centring, no inversion
  partners, in cctbx's order, translations reduced into [0, 1));
- for every Wyckoff position of the 230 reference settings: a point on that
  position, its multiplicity in the conventional cell and the order of its
  site-symmetry group;
- for a handful of settings: the orbit of each Wyckoff point, as cctbx lists
  the equivalent positions.

The Laue-class and point-group symbols of the module are setting dependent
(312 and 32, -31m and -3m, -4m2 and -42m, -62m and -6m2, m2m, 2mm and mm2):
they are read off the Hermann-Mauguin symbol of the setting (screw axes to
rotations, glides to mirrors) and checked against cctbx's setting-free types.

Run once with Debian's interpreter:
    /usr/bin/python3 scripts/gen_symmetry_analysis_reference.py
"""
import os
import re

from cctbx import crystal, sgtbx

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")
OUT = os.path.join(DATA, "symmetry_analysis_reference.txt")

# A point in general position from which the points of the special positions
# are projected; no two of its coordinates are related by a simple fraction.
GENERIC = (0.1137, 0.2719, 0.4301)

# Settings whose orbits are written in full: one per lattice kind and family,
# origin choices and non-standard settings included.
ORBIT_SETTINGS = ["P 1 21/c 1", "C 1 2/c 1", "P m m a", "F d d d :2", "I 41/a m d :2",
                  "R -3 m :H", "R -3 c :R", "P 63/m m c", "P -6 2 m", "I a -3 d", "F m -3 m"]

CRYSTAL_SYSTEM = {"Triclinic": 1, "Monoclinic": 2, "Orthorhombic": 3, "Tetragonal": 4,
                  "Trigonal": 5, "Hexagonal": 6, "Cubic": 7}

LAUE_OF_PG = {
    "1": "-1", "-1": "-1",
    "2": "2/m", "m": "2/m", "2/m": "2/m",
    "222": "mmm", "mm2": "mmm", "m2m": "mmm", "2mm": "mmm", "mmm": "mmm",
    "4": "4/m", "-4": "4/m", "4/m": "4/m",
    "422": "4/mmm", "4mm": "4/mmm", "-42m": "4/mmm", "-4m2": "4/mmm", "4/mmm": "4/mmm",
    "3": "-3", "-3": "-3",
    "32": "-3m", "3m": "-3m", "-3m": "-3m", "312": "-31m", "31m": "-31m", "-31m": "-31m",
    "6": "6/m", "-6": "6/m", "6/m": "6/m",
    "622": "6/mmm", "6mm": "6/mmm", "-6m2": "6/mmm", "-62m": "6/mmm", "6/mmm": "6/mmm",
    "23": "m-3", "m-3": "m-3", "432": "m-3m", "-43m": "m-3m", "m-3m": "m-3m",
}

# The module's setting-dependent symbols and cctbx's types they belong to.
CCTBX_PG = {"m2m": "mm2", "2mm": "mm2", "-4m2": "-42m", "312": "32", "31m": "3m",
            "-31m": "-3m", "-6m2": "-62m"}
CCTBX_LAUE = {"-31m": "-3m"}


def oriented_point_group(hm, system):
    """Point-group symbol of a setting read off its Hermann-Mauguin symbol."""
    fields = hm.split()[1:]
    out = []
    for f in fields:
        f = re.sub(r"^(-?[1-6])[1-5]", r"\1", f)        # screw axis -> rotation
        f = re.sub(r"[abcnde]", "m", f)                # glide -> mirror
        out.append(f)
    if system in ("Monoclinic",) and len(out) == 3:
        out = [f for f in out if f != "1"]
    pg = "".join(out)
    return {"321": "32", "3m1": "3m", "-3m1": "-3m"}.get(pg, pg)


def frac(t, den):
    return "%d/%d" % (t, den)


def op_line(op):
    op = op.mod_positive()
    r = op.r().num()
    t = op.t()
    return " ".join("%d" % x for x in r) + " " + " ".join("%d" % x for x in t.num()) + " %d %s" % (t.den(), op)


def main():
    lines = ["# Space-group settings and Wyckoff positions from cctbx sgtbx;"
             " written by scripts/gen_symmetry_analysis_reference.py"]
    settings = []
    for sym in sgtbx.space_group_symbol_iterator():
        settings.append(sym)
    nset = 0
    for sym in settings:
        info = sgtbx.space_group_info(symbol=sym.universal_hermann_mauguin())
        g = info.group()
        system = g.crystal_system()
        hexa = system in ("Trigonal", "Hexagonal") and sym.extension() != "R"
        if not g.is_centric():
            centred = 1
        elif g.is_origin_centric():
            centred = 2
        else:
            centred = 0
        lat = g.conventional_centring_type_symbol()
        pg = oriented_point_group(sym.hermann_mauguin(), system)
        laue = LAUE_OF_PG[pg]
        assert CCTBX_PG.get(pg, pg) == g.point_group_type(), (sym.universal_hermann_mauguin(), pg)
        assert CCTBX_LAUE.get(laue, laue) == g.laue_group_type(), (sym.universal_hermann_mauguin(), laue)
        nset += 1
        lines.append("setting %d %d %d %s %s %d %s %s %s %s %s" % (
            nset, sym.number(), centred, "T" if hexa else "F", lat, CRYSTAL_SYSTEM[system],
            laue, pg, g.laue_group_type(), g.point_group_type(), sym.universal_hermann_mauguin()))
        lt = list(g.ltr())
        lines.append("ltr %d" % len(lt))
        for v in lt:
            vv = v.mod_positive()
            lines.append(" ".join("%d" % x for x in vv.num()) + " %d" % vv.den())
        if g.is_centric():
            inv = g(0, 1, 0).t().mod_positive()
            lines.append("inv " + " ".join("%d" % x for x in inv.num()) + " %d" % inv.den())
        else:
            lines.append("inv none")
        lines.append("ops %d" % g.n_smx())
        for op in g.smx():
            lines.append(op_line(op))
        is_reference = str(info) == str(sgtbx.space_group_info(sym.number()))
        orbit = sym.universal_hermann_mauguin() in ORBIT_SETTINGS
        if not (is_reference or orbit):
            lines.append("sites 0 F")
            continue
        uc = info.any_compatible_unit_cell(volume=1000)
        wt = info.wyckoff_table()
        lines.append("sites %d %s" % (wt.size(), "T" if orbit else "F"))
        for i in range(wt.size()):
            wp = wt.position(i)
            x = wp.special_op() * GENERIC
            ss = sgtbx.site_symmetry(uc, g, x, min_distance_sym_equiv=0.01)
            assert ss.multiplicity() == wp.multiplicity()
            stab = g.order_z() // ss.multiplicity()
            lines.append("site %s %d %d %.9f %.9f %.9f" % (wp.letter(), wp.multiplicity(), stab, x[0], x[1], x[2]))
            if orbit:
                eq = sgtbx.sym_equiv_sites(ss)
                for c in eq.coordinates():
                    lines.append("%.9f %.9f %.9f" % tuple(v % 1.0 for v in c))
    assert nset == 530
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
