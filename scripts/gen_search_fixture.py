#!/usr/bin/python3
"""Writes tests/data/engine/search/search_structures.txt: |F(h)|^2 of two small
structures by direct summation in cctbx, in the block layout of the
structure-factor fixture (cell, operators, symmetry factor, Gaussian
coefficients, atoms, reflections), for the global searches: rutile (the O x
parameter) and a three-atom P 1 21/c 1 fragment (isotropic atoms).

Run with Debian's python3 (python3-cctbx): /usr/bin/python3 scripts/gen_search_fixture.py
"""
import os
import sys

from cctbx import adptbx, crystal, miller, sgtbx, xray
from cctbx.array_family import flex

sys.path.insert(0, os.path.dirname(__file__))
from gen_engine_strfac_fixture import op_lines, operators, species_line  # noqa: E402

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "engine", "search", "search_structures.txt")

# name, cell, space-group symbol, d_min, atoms (label, element, xyz, biso)
STRUCTURES = [
    ("rutile", (4.5937, 4.5937, 2.9587, 90, 90, 90), "P 42/m n m", 0.9,
     [("Ti1", "Ti", (0.0, 0.0, 0.0), 0.42), ("O1", "O", (0.3049, 0.3049, 0.0), 0.60)]),
    ("p21c", (7.312, 5.894, 10.227, 90, 104.6, 90), "P 1 21/c 1", 1.6,
     [("Fe1", "Fe", (0.1172, 0.2364, 0.0883), 0.55), ("O1", "O", (0.3315, 0.0931, 0.2144), 0.9),
      ("N1", "N", (0.8127, 0.4421, 0.3761), 1.1)]),
]


def main():
    lines = ["# |F|^2 by direct summation (cctbx); see scripts/gen_search_fixture.py"]
    for name, cell, symbol, d_min, atoms in STRUCTURES:
        sgi = sgtbx.space_group_info(symbol)
        sg = sgi.group()
        if not (sg.is_centric() and sg.is_origin_centric()):
            sys.exit("the search fixtures are centric at the origin")
        ops, m = operators(sg, True)
        sym = crystal.symmetry(unit_cell=cell, space_group_info=sgi)
        scatterers = []
        for label, el, xyz, biso in atoms:
            sc = xray.scatterer(label=label, site=xyz, occupancy=1.0, scattering_type=el)
            sc.u_iso = adptbx.b_as_u(biso)
            sc.flags.set_use_u_iso(True)
            sc.flags.set_use_u_aniso(False)
            scatterers.append(sc)
        xs = xray.structure(crystal_symmetry=sym, scatterers=flex.xray_scatterer(scatterers))
        xs.scattering_type_registry(table="it1992")
        ms = miller.build_set(sym, anomalous_flag=False, d_min=d_min).sort(by_value="resolution", reverse=True)
        idx = list(ms.indices())
        fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
        lines.append("structure %s anomalous 0 cen 2" % name)
        lines.append("cell %s" % " ".join("%.6f" % v for v in cell))
        lines.append("mult %d" % m)
        lines += op_lines(ops)
        for el in sorted({a[1] for a in atoms}):
            lines.append(species_line(el, 0.0, 0.0))
        for sc, (label, el, xyz, biso) in zip(xs.scatterers(), atoms):
            # The engine's occupancy of an atom on a special position is its
            # site multiplicity over the general one.
            occ_engine = sc.multiplicity() / sg.order_z()
            lines.append("atom %s %s " % (label, el.lower()) + " ".join(
                "%.8f" % v for v in list(xyz) + [biso, occ_engine] + [0.0] * 6))
        uc = sym.unit_cell()
        for h, f in zip(idx, fc.data()):
            f2 = abs(f) ** 2
            lines.append("refl %d %d %d %.10e %.10e %.10e" % (h + (uc.d_star_sq(h) / 4.0, f2, f2)))
        lines.append("end")
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
