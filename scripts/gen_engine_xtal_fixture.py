#!/usr/bin/python3
"""Writes tests/data/engine/xtal/p21c_sx.txt: single-crystal |F|^2 of a small
P 1 21/c 1 structure by direct summation in cctbx, the same data observed on
a crystal twinned by the mirror (h, k, l) -> (h, k, -l) with a fraction 0.3
of the first domain, a start model with displaced atoms, and the shifts of
one Gauss-Newton cycle from that start and the least-squares solution
(scipy.optimize.least_squares) on the same model.

Run with Debian's python3 (python3-cctbx): /usr/bin/python3 scripts/gen_engine_xtal_fixture.py
"""
import os

import numpy as np
from cctbx import adptbx, crystal, miller, sgtbx, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering
from scipy.optimize import least_squares

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "engine", "xtal", "p21c_sx.txt")

CELL = (7.312, 5.894, 10.227, 90, 104.6, 90)
SYMBOL = "P 1 21/c 1"
D_MIN = 1.3
SCALE = 2.5
TWIN_FRACTION = 0.3
# label, element, xyz, biso; the first atom stays fixed.
ATOMS = [("Fe1", "Fe", (0.1172, 0.2364, 0.0883), 0.55),
         ("O1", "O", (0.3315, 0.0931, 0.2144), 0.9),
         ("N1", "N", (0.8127, 0.4421, 0.3761), 1.1)]
START_SHIFT = [(0.0, 0.0, 0.0), (0.012, -0.008, 0.006), (-0.007, 0.010, -0.009)]


def structure(xyz_list):
    sym = crystal.symmetry(unit_cell=CELL, space_group_info=sgtbx.space_group_info(SYMBOL))
    scs = []
    for (label, el, _, biso), xyz in zip(ATOMS, xyz_list):
        sc = xray.scatterer(label=label, site=xyz, occupancy=1.0, scattering_type=el)
        sc.u_iso = adptbx.b_as_u(biso)
        sc.flags.set_use_u_iso(True)
        sc.flags.set_use_u_aniso(False)
        scs.append(sc)
    xs = xray.structure(crystal_symmetry=sym, scatterers=flex.xray_scatterer(scs))
    xs.scattering_type_registry(table="it1992")
    return sym, xs


def f2_of(xs, sym, indices):
    ms = miller.set(sym, flex.miller_index(indices), anomalous_flag=False)
    fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    return [abs(f) ** 2 for f in fc.data()]


def main():
    true_xyz = [a[2] for a in ATOMS]
    sym, xs = structure(true_xyz)
    sg = sym.space_group()
    ms = miller.build_set(sym, anomalous_flag=False, d_min=D_MIN).sort(by_value="resolution", reverse=True)
    idx = list(ms.indices())
    f2 = f2_of(xs, sym, idx)
    partners = [(h, k, -l) for h, k, l in idx]
    f2p = f2_of(xs, sym, partners)
    uc = sym.unit_cell()
    lines = ["# Single-crystal |F|^2 (cctbx direct summation); see scripts/gen_engine_xtal_fixture.py"]
    g = uc.reciprocal_metrical_matrix()  # a*^2, b*^2, c*^2, a*b*, a*c*, b*c*
    lines.append("metric %.10f %.10f %.10f %.10f %.10f %.10f" % (g[0], g[1], g[2], 2 * g[5], 2 * g[4], 2 * g[3]))
    lines.append("scale %.6f twin %.6f" % (SCALE, TWIN_FRACTION))
    ops = [sg(0, 0, i) for i in range(sg.n_smx())]
    lines.append("mult %d" % (2 * sg.n_ltr()))
    for op in ops:
        lines.append("op " + " ".join("%d" % v for v in op.r().num()) + " " +
                     " ".join("%.10f" % v for v in op.t().as_double()))
    for el in sorted({a[1] for a in ATOMS}):
        gg = xray_scattering.it1992(el).fetch()
        coef = []
        for i in range(4):
            coef += [gg.array_of_a()[i], gg.array_of_b()[i]]
        lines.append("species %s " % el.lower() + " ".join("%.6f" % v for v in coef + [gg.c()]))
    for (label, el, xyz, biso), sh in zip(ATOMS, START_SHIFT):
        start = [x + d for x, d in zip(xyz, sh)]
        lines.append("atom %s %s %s %s %.6f" % (label, el.lower(), " ".join("%.8f" % v for v in xyz),
                                                 " ".join("%.8f" % v for v in start), biso))

    # Observations: the untwinned data and the twinned data (sigma from counting).
    sig = [0.02 * v + 0.5 for v in f2]
    for h, v, s, vp in zip(idx, f2, sig, f2p):
        twin = TWIN_FRACTION * v + (1 - TWIN_FRACTION) * vp
        lines.append("refl %d %d %d %.10e %.10e %.10e %.10e" % (h + (uc.d_star_sq(h) / 4.0, SCALE * v, s,
                                                                     SCALE * twin)))

    # The refined parameters: scale, then x, y, z of the atoms after the first.
    def model(p):
        xyz = [true_xyz[0]] + [tuple(p[1 + 3 * i:4 + 3 * i]) for i in range(len(ATOMS) - 1)]
        _, x2 = structure(xyz)
        return p[0] * np.array(f2_of(x2, sym, idx))

    obs = SCALE * np.array(f2)
    w = 1.0 / np.array(sig)
    p0 = [1.0]
    for (label, el, xyz, biso), sh in list(zip(ATOMS, START_SHIFT))[1:]:
        p0 += [x + d for x, d in zip(xyz, sh)]
    p0 = np.array(p0)

    def resid(p):
        return (obs - model(p)) * w

    # One Gauss-Newton cycle from the start, central differences.
    J = np.zeros((len(idx), len(p0)))
    for j in range(len(p0)):
        e = np.zeros(len(p0))
        e[j] = 1e-6 if j > 0 else 1e-5
        J[:, j] = (model(p0 + e) - model(p0 - e)) / (2 * e[j]) * w
    step, *_ = np.linalg.lstsq(J, resid(p0), rcond=None)
    lines.append("gn_step " + " ".join("%.10e" % v for v in step))
    sol = least_squares(resid, p0, xtol=1e-12, ftol=1e-12, gtol=1e-12)
    lines.append("solution " + " ".join("%.10f" % v for v in sol.x))
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
