#!/usr/bin/python3
"""Writes tests/data/engine/strfac/structure_factors.txt: |F(h)|^2 and
|F(-h)|^2 of four structures by direct summation in cctbx, with and without
f' and f'', together with everything the engine needs to compute them (cell,
operators, symmetry factor, Gaussian coefficients, atoms).

Run with Debian's python3 (python3-cctbx): /usr/bin/python3 scripts/gen_engine_strfac_fixture.py
"""
import os
import sys

from cctbx import adptbx, crystal, miller, sgtbx, xray
from cctbx.eltbx import xray_scattering
from cctbx.array_family import flex

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "engine", "strfac", "structure_factors.txt")

# name, cell, space-group symbol, d_min, atoms (label, element, xyz, biso, occ, u_star or None)
STRUCTURES = [
    ("NaCl", (5.6402, 5.6402, 5.6402, 90, 90, 90), "F m -3 m", 0.9,
     [("Na1", "Na", (0, 0, 0), 1.05, 1.0, None), ("Cl1", "Cl", (0.5, 0.5, 0.5), 0.85, 1.0, None)]),
    ("Si", (5.4309, 5.4309, 5.4309, 90, 90, 90), "F d -3 m :1", 0.8,
     [("Si1", "Si", (0, 0, 0), 0.46, 1.0, None)]),
    ("corundum", (4.7589, 4.7589, 12.991, 90, 90, 120), "R -3 c :H", 1.1,
     [("Al1", "Al", (0, 0, 0.35216), 0.31, 1.0, None), ("O1", "O", (0.30624, 0, 0.25), 0.36, 1.0, None)]),
    ("p21c", (7.312, 5.894, 10.227, 90, 104.6, 90), "P 1 21/c 1", 1.4,
     [("Fe1", "Fe", (0.1172, 0.2364, 0.0883), 0.0, 1.0, (0.0041, 0.0052, 0.0033, 0.0004, 0.0011, -0.0006)),
      ("O1", "O", (0.3315, 0.0931, 0.2144), 0.0, 0.8, (0.0062, 0.0081, 0.0049, -0.0012, 0.0015, 0.0009)),
      ("N1", "N", (0.8127, 0.4421, 0.3761), 0.9, 1.0, None),
      ("C1", "C", (0.6013, 0.7712, 0.4419), 0.0, 1.0, (0.0072, 0.0065, 0.0058, 0.0010, 0.0021, -0.0013))]),
]

# f', f'' by element for the anomalous cases.
ANOM = {"Na": (0.129, 0.124), "Cl": (0.348, 0.702), "Si": (0.244, 0.330), "Al": (0.204, 0.246),
        "O": (0.049, 0.032), "Fe": (-1.134, 3.197), "N": (0.029, 0.018), "C": (0.018, 0.009)}


def operators(sg, centric_at_origin):
    """Operators without lattice translations as the engine keeps them, and m."""
    n_ltr = sg.n_ltr()
    if centric_at_origin:
        ops = [sg(0, 0, i) for i in range(sg.n_smx())]
        return ops, 2 * n_ltr
    ops = []
    for i_inv in range(sg.f_inv()):
        for i_smx in range(sg.n_smx()):
            ops.append(sg(0, i_inv, i_smx))
    return ops, n_ltr


def op_lines(ops):
    """The "op" lines of the operators: rotation by rows, translation."""
    out = []
    for op in ops:
        r = op.r().num()
        t = op.t().as_double()
        out.append("op " + " ".join("%d" % v for v in r) + " " + " ".join("%.10f" % v for v in t))
    return out


def species_line(el, fp, fdp):
    """The "species" line: the it1992 Gaussians a1 b1 .. a4 b4, c, f', f''."""
    g = xray_scattering.it1992(el).fetch()
    a, b = list(g.array_of_a()), list(g.array_of_b())
    coef = []
    for i in range(4):
        coef += [a[i], b[i]]
    return "species %s " % el.lower() + " ".join("%.6f" % v for v in coef + [g.c(), fp, fdp])


def main():
    lines = ["# |F|^2 by direct summation (cctbx); see scripts/gen_engine_strfac_fixture.py"]
    for name, cell, symbol, d_min, atoms in STRUCTURES:
        sgi = sgtbx.space_group_info(symbol)
        sg = sgi.group()
        centric_origin = sg.is_centric() and sg.is_origin_centric()
        variants = [centric_origin]
        if centric_origin and name == "p21c":
            variants.append(False)  # the same phase given with all its operators
        for anomalous in (False, True):
            for cen2 in variants:
                ops, m = operators(sg, cen2)
                for op in ops:
                    r = op.r()
                    if cen2 and r.determinant() != 1:
                        sys.exit("a centric phase needs proper rotations in its reduced set")
                sym = crystal.symmetry(unit_cell=cell, space_group_info=sgi)
                scatterers = []
                for label, el, xyz, biso, occ, ustar in atoms:
                    sc = xray.scatterer(label=label, site=xyz, occupancy=occ, scattering_type=el)
                    if ustar is None:
                        sc.u_iso = adptbx.b_as_u(biso)
                        sc.flags.set_use_u_iso(True)
                        sc.flags.set_use_u_aniso(False)
                    else:
                        sc.u_star = adptbx.beta_as_u_star(ustar)  # (b11, b22, b33, b12, b13, b23)
                        sc.flags.set_use_u_iso(False)
                        sc.flags.set_use_u_aniso(True)
                    if anomalous:
                        sc.fp, sc.fdp = ANOM[el]
                    scatterers.append(sc)
                xs = xray.structure(crystal_symmetry=sym, scatterers=flex.xray_scatterer(scatterers))
                xs.scattering_type_registry(table="it1992")
                ms = miller.build_set(sym, anomalous_flag=False, d_min=d_min)
                ms = ms.sort(by_value="resolution", reverse=True)
                idx = list(ms.indices())
                both = miller.set(sym, flex.miller_index(idx + [(-h, -k, -l) for h, k, l in idx]), anomalous_flag=True)
                fc = both.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
                data = dict(zip(fc.indices(), fc.data()))
                lines.append("structure %s anomalous %d cen %d" % (name, int(anomalous), 2 if cen2 else 1))
                lines.append("cell %s" % " ".join("%.6f" % v for v in cell))
                lines.append("mult %d" % m)
                lines += op_lines(ops)
                for el in sorted({a[1] for a in atoms}):
                    lines.append(species_line(el, *(ANOM[el] if anomalous else (0.0, 0.0))))
                for sc, (label, el, xyz, biso, occ, ustar) in zip(xs.scatterers(), atoms):
                    beta = ustar if ustar is not None else (0, 0, 0, 0, 0, 0)
                    # The engine's occupancy of an atom on a special position is
                    # its site multiplicity over the general one.
                    occ_engine = occ * sc.multiplicity() / sg.order_z()
                    lines.append("atom %s %s " % (label, el.lower()) + " ".join(
                        "%.8f" % v for v in list(xyz) + [biso, occ_engine] + list(beta)))
                uc = sym.unit_cell()
                for h in idx:
                    stl2 = uc.d_star_sq(h) / 4.0
                    fp_ = data[h]
                    fm_ = data[(-h[0], -h[1], -h[2])]
                    lines.append("refl %d %d %d %.10e %.10e %.10e" % (h + (stl2, abs(fp_) ** 2, abs(fm_) ** 2)))
                lines.append("end")
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
