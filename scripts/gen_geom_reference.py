#!/usr/bin/python3
"""Reference values for the geometry tests (tests/crystlib/test_geom_calc.cpp).

Run once with Debian's interpreter (python3-cctbx, python3-numpy, python3-scipy):
    /usr/bin/python3 scripts/gen_geom_reference.py
Writes tests/data/geom_reference.txt:

  group <name> <NumOps> <Centred> <NumLat> <lattice letter> <Multip>
  ltr <x> <y> <z>                           centring vectors 2..NumLat
  op <r11 .. r33> <t1> <t2> <t3> <symbol>   SymOp(1..Multip) in the order of the
                                            group record: reduced set, products
                                            with the inversion, centring copies
  structure <name> <group> <a b c al be ga> <sa sb sc sal sbe sga> <dmax> <natoms>
  atom <label> <x y z> <sx sy sz>
  nb <i> <k> <distance> <sigma> <x y z>     every image within dmax of atom i
  end
  euler <phi theta chi (degrees)> <m11 m12 .. m33>   scipy Rotation ZYZ (intrinsic)

The neighbours come from cctbx's pair tables (checked against a brute-force
search); the standard deviations are a central finite-difference propagation
of the distance sqrt(d.G.d) through the cell parameters and both positions,
with the image's coordinate deviations carried through the operator
(sigma'_c^2 = sum_d R(c,d)^2 sigma_d^2), the operator being the first of the
group record that gives the image.
"""
import itertools
import math
import os
from fractions import Fraction

import numpy as np
from cctbx import crystal, sgtbx, xray
from cctbx.array_family import flex
from scipy.spatial.transform import Rotation

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "geom_reference.txt")


def group_record(symbol):
    """Operators in the order of the library's group record."""
    g = sgtbx.space_group_info(symbol).group()
    nsmx = g.n_smx()
    centric = g.is_centric()
    if not centric:
        centred = 1
    elif g.is_origin_centric():
        centred = 2
    else:
        centred = 0
    ninv = 2 if centric else 1
    ops = []
    for il in range(g.n_ltr()):
        for ii in range(ninv):
            for ism in range(nsmx):
                op = g(il, ii, ism).mod_positive()
                ops.append(op)
    ltr = [tuple(float(Fraction(v).limit_denominator(24)) for v in g(i, 0, 0).t().as_double()) for i in range(g.n_ltr())]
    letter = g.conventional_centring_type_symbol()
    return g, nsmx, centred, g.n_ltr(), letter, ops, ltr


def metric(cell):
    a, b, c, al, be, ga = cell
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    return np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])


def dist(cell, x0, x1):
    d = np.asarray(x1, float) - np.asarray(x0, float)
    return math.sqrt(d @ metric(cell) @ d)


def sigma(cell, scell, x0, s0, x1, s1):
    """First-order propagation by central differences."""
    params = list(cell) + list(x0) + list(x1)
    sig = list(scell) + list(s0) + list(s1)

    def f(p):
        return dist(p[0:6], p[6:9], p[9:12])

    var = 0.0
    for i, s in enumerate(sig):
        if s == 0.0:
            continue
        h = 1e-6
        pp = list(params)
        pm = list(params)
        pp[i] += h
        pm[i] -= h
        der = (f(pp) - f(pm)) / (2 * h)
        var += (der * s) ** 2
    return math.sqrt(var)


def brute_force(cell, ops, sites, i, dmax):
    """All distinct images within dmax of site i (the reference for cctbx)."""
    x0 = np.array(sites[i])
    found = []
    for k, xk in enumerate(sites):
        seen = [x0]
        for op in ops:
            y = np.array(op * xk)
            for t in itertools.product(range(-6, 7), repeat=3):
                x1 = y + np.array(t)
                if any(np.abs(x1 - u).sum() <= 0.001 for u in seen):
                    continue
                d = dist(cell, x0, x1)
                if 0.001 <= d <= dmax:
                    seen.append(x1)
                    found.append((k, d, tuple(x1)))
    return found


def first_op(ops, xk, x1):
    for op in ops:
        y = np.array(op * xk)
        diff = np.asarray(x1) - y
        if np.all(np.abs(diff - np.round(diff)) < 1e-6):
            return op
    raise RuntimeError("image not reached by any operator")


def structure_block(out, name, key, cell, scell, atoms, dmax):
    group = GROUPS[key]
    gsym, nsmx, centred, nlat, letter, ops, ltr = group_record(group)
    cs = crystal.symmetry(unit_cell=cell, space_group_info=sgtbx.space_group_info(group))
    sc = flex.xray_scatterer([xray.scatterer(lab, site) for lab, site, _ in atoms])
    xs = xray.structure(crystal_symmetry=cs, scatterers=sc)
    # cctbx moves sites onto their exact special positions; the library keeps
    # the given coordinates, so the fixture gives what cctbx used.
    sites = [tuple(s) for s in xs.sites_frac()]
    am = xs.asu_mappings(buffer_thickness=dmax)
    pat = crystal.pair_asu_table(am)
    pat.add_all_pairs(distance_cutoff=dmax)
    pst = pat.extract_pair_sym_table(skip_j_seq_less_than_i_seq=False, all_interactions_from_inside_asu=True)
    out.write(f"structure {name} {key} {' '.join(map(repr, cell))} "
              f"{' '.join(map(repr, scell))} {dmax!r} {len(atoms)}\n")
    for (lab, _, s), site in zip(atoms, sites):
        out.write(f"atom {lab} {site[0]!r} {site[1]!r} {site[2]!r} {s[0]!r} {s[1]!r} {s[2]!r}\n")
    for i, pdict in enumerate(pst):
        x0 = np.array(sites[i])
        images = []
        for k, rts in pdict.items():
            for rt in rts:
                x1 = np.array(rt * sites[k])
                d = dist(cell, x0, x1)
                if 0.001 <= d <= dmax:
                    images.append((k, d, tuple(x1)))
        # cctbx lists the images of one pair once per distinct position.
        bf = brute_force(cell, ops, sites, i, dmax)
        key = lambda e: (e[0], round(e[1], 6)) + tuple(round(v, 6) for v in e[2])
        assert sorted(map(key, images)) == sorted(map(key, bf)), (name, i, len(images), len(bf))
        for k, d, x1 in sorted(images, key=key):
            op = first_op(ops, sites[k], x1)
            r = np.array(op.r().as_double()).reshape(3, 3)
            sk = np.array(atoms[k][2])
            s1 = np.sqrt((r ** 2) @ (sk ** 2))
            sd = sigma(cell, scell, sites[i], atoms[i][2], x1, s1)
            out.write(f"nb {i + 1} {k + 1} {d:.7f} {sd:.8f} {x1[0]:.7f} {x1[1]:.7f} {x1[2]:.7f}\n")
    out.write("end\n")


def group_block(out, name, symbol):
    g, nsmx, centred, nlat, letter, ops, ltr = group_record(symbol)
    out.write(f"group {name} {nsmx} {centred} {nlat} {letter} {len(ops)}\n")
    for v in ltr[1:]:
        out.write(f"ltr {v[0]!r} {v[1]!r} {v[2]!r}\n")
    for op in ops:
        r = op.r().num()
        t = op.t().as_double()
        out.write("op " + " ".join(str(x) for x in r) + " " + " ".join(repr(float(Fraction(v).limit_denominator(24)))
                                                                    for v in t) + " " + op.as_xyz() + "\n")


GROUPS = {
    "P_1": "P 1",
    "P_-1": "P -1",
    "P_42/m_n_m": "P 42/m n m",
    "R_-3_c:H": "R -3 c :H",
    "P_n_n_n:1": "P n n n :1",
    "I_4/m_m_m": "I 4/m m m",
    "P_21/c": "P 1 21/c 1",
    "F_m_-3_m": "F m -3 m",
}


def main():
    with open(OUT, "w") as out:
        out.write("# generated by scripts/gen_geom_reference.py (cctbx, scipy); do not edit\n")
        for name, sym in GROUPS.items():
            group_block(out, name, sym)
        structure_block(out, "rutile", "P_42/m_n_m", (4.5937, 4.5937, 2.9587, 90.0, 90.0, 90.0),
                        (0.0003, 0.0003, 0.0002, 0.0, 0.0, 0.0),
                        [("Ti", (0.0, 0.0, 0.0), (0.0, 0.0, 0.0)),
                         ("O", (0.30478, 0.30478, 0.0), (0.00012, 0.00012, 0.0))], 3.6)
        structure_block(out, "corundum", "R_-3_c:H", (4.7602, 4.7602, 12.9933, 90.0, 90.0, 120.0),
                        (0.0004, 0.0004, 0.0011, 0.0, 0.0, 0.0),
                        [("Al", (0.0, 0.0, 0.35216), (0.0, 0.0, 0.00002)),
                         ("O", (0.30624, 0.0, 0.25), (0.00009, 0.0, 0.0))], 3.2)
        # Triclinic, every cell parameter with a deviation; the second atom
        # given outside the cell so that its neighbours are across cell faces.
        structure_block(out, "triclinic", "P_-1", (5.1, 6.2, 7.3, 81.0, 97.0, 103.0),
                        (0.002, 0.003, 0.004, 0.03, 0.02, 0.05),
                        [("Cu1", (0.1234, 0.2345, 0.3456), (0.0004, 0.0003, 0.0005)),
                         ("O2", (-0.9123, 1.1876, 0.4567), (0.002, 0.001, 0.003)),
                         ("O3", (0.45, 0.05, 0.95), (0.001, 0.002, 0.001))], 3.5)
        # Centre of symmetry away from the origin.
        structure_block(out, "pnnn", "P_n_n_n:1", (5.0, 6.0, 7.0, 90.0, 90.0, 90.0),
                        (0.001, 0.001, 0.001, 0.0, 0.0, 0.0),
                        [("Mn", (0.11, 0.17, 0.23), (0.0002, 0.0002, 0.0002)),
                         ("S", (0.31, 0.42, 0.05), (0.0005, 0.0004, 0.0003))], 3.4)
        # Body-centred, an atom on a special position.
        structure_block(out, "i4mmm", "I_4/m_m_m", (3.9, 3.9, 11.5, 90.0, 90.0, 90.0),
                        (0.0, 0.0, 0.0, 0.0, 0.0, 0.0),
                        [("Ba", (0.0, 0.0, 0.35), (0.0, 0.0, 0.0)),
                         ("Fe", (0.0, 0.5, 0.25), (0.0, 0.0, 0.0))], 4.0)
        for phi, theta, chi in [(10.0, 20.0, 30.0), (-150.0, 95.0, 170.0), (45.0, 179.0, -60.0),
                                (120.0, 1.0, 0.5), (-179.0, 60.0, -179.0), (0.0, 90.0, 90.0)]:
            m = Rotation.from_euler("ZYZ", [phi, theta, chi], degrees=True).as_matrix()
            out.write(f"euler {phi!r} {theta!r} {chi!r} " + " ".join(f"{v:.9f}" for v in m.reshape(9)) + "\n")


if __name__ == "__main__":
    main()
