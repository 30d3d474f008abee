#!/usr/bin/python3
"""Writes the complete search jobs of tests/data/engine/search_jobs: the
integrated intensities of rutile (|F|^2 by direct summation in cctbx, X-ray
it1992 form factors, Sasaki dispersion terms of the Mo K-alpha1 line that the
file's wavelength selects) as rutile.int, and two control files that
search the oxygen x (with y = x by a common code) from a scrambled start:
rutile_sa.pcr by simulated annealing (Cry 3) and rutile_mc.pcr by Monte Carlo
(Cry 2). The x of every description of the same structure (the true x under
the structure seminvariants) is written to true_x.txt, one a line.

Run with Debian's python3 (python3-cctbx): /usr/bin/python3 scripts/gen_search_jobs_fixture.py
"""
import os
import sys

from cctbx import adptbx, crystal, miller, sgtbx, xray
from cctbx.eltbx import sasaki

sys.path.insert(0, os.path.dirname(__file__))
from gen_search_fixture import STRUCTURES  # noqa: E402
from cctbx.array_family import flex

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "engine", "search_jobs")

# Rutile as the model-level search fixture has it.
_, CELL, SYMBOL, D_MIN, ATOMS = next(s for s in STRUCTURES if s[0] == "rutile")
X_TRUE = next(a for a in ATOMS if a[0] == "O1")[2][0]
X_START = 0.1
LAMBDA = 0.71073
MO_KA1 = 0.70926  # the tabulated line of the dispersion terms
SCALE = 0.5  # observed = SCALE x |F|^2: the search fits the scale


def intensities():
    sgi = sgtbx.space_group_info(SYMBOL)
    sym = crystal.symmetry(unit_cell=CELL, space_group_info=sgi)
    scatterers = []
    for label, el, xyz, biso in ATOMS:
        sc = xray.scatterer(label=label, site=xyz, occupancy=1.0, scattering_type=el)
        sc.u_iso = adptbx.b_as_u(biso)
        sc.flags.set_use_u_iso(True)
        sc.flags.set_use_u_aniso(False)
        d = sasaki.table(el).at_angstrom(MO_KA1)
        sc.fp, sc.fdp = d.fp(), d.fdp()
        scatterers.append(sc)
    xs = xray.structure(crystal_symmetry=sym, scatterers=flex.xray_scatterer(scatterers))
    xs.scattering_type_registry(table="it1992")
    ms = miller.build_set(sym, anomalous_flag=False, d_min=D_MIN).sort(by_value="resolution", reverse=True)
    fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    occ = [sc.multiplicity() / sgi.group().order_z() for sc in xs.scatterers()]
    return list(zip(ms.indices(), [abs(f) ** 2 for f in fc.data()])), occ


def equivalent_x():
    """The x' of every (x', x', 0) site that describes the same structure as
    the true one with the titanium where the control file keeps it: the true
    site under the permitted origin shifts (cctbx structure seminvariants)
    and the inversion that map the titanium's orbit onto itself, then the
    space group."""
    sg = sgtbx.space_group_info(SYMBOL).group()

    def orbit(site):
        return {tuple(round(c % 1.0, 6) % 1.0 for c in op * site) for op in sg.all_ops()}

    ti = orbit((0.0, 0.0, 0.0))
    shifts = [(0.0, 0.0, 0.0)]
    for vm in sgtbx.structure_seminvariants(sg).vectors_and_moduli():
        steps = [tuple(k * c / vm.m for c in vm.v) for k in range(vm.m)]
        shifts = [tuple(a + b for a, b in zip(s, t)) for s in shifts for t in steps]
    found = set()
    for s in shifts:
        for e in (1, -1):
            if orbit(tuple(d for d in s)) != ti:
                continue
            site = tuple(e * c + d for c, d in zip((X_TRUE, X_TRUE, 0.0), s))
            for op in sg.all_ops():
                x, y, z = (c % 1.0 for c in op * site)
                if abs(x - y) < 1e-6 and min(z, 1 - z) < 1e-6:
                    found.add(round(x, 6) % 1.0)
    return sorted(found)


def int_file(refl):
    lines = ["Rutile TiO2, |F|^2 by direct summation (cctbx), scale %.2f" % SCALE, "(3i4,2f14.4,i4)",
             "%8.5f   0   0   0.0   0.0   0   0   0" % LAMBDA]
    for h, f2 in refl:
        obs = SCALE * f2
        sig = max(0.01, 0.01 * obs)
        lines.append("%4d%4d%4d%14.4f%14.4f%4d" % (h + (obs, sig, 1)))
    return "\n".join(lines) + "\n"


def control_file(cry, occ):
    title = {3: "Rutile O x by simulated annealing", 2: "Rutile O x by Monte Carlo"}[cry]
    atoms = []
    for (label, el, xyz, biso), o in zip(ATOMS, occ):
        x = (X_START, X_START, xyz[2]) if label == "O1" else xyz
        code = "               11.00    11.00" if label == "O1" else "                0.00     0.00"
        atoms.append("%-4s %-4s  %9.5f%9.5f%9.5f%9.5f%10.5f   0   0   0    0" % ((label, el.upper()) + x + (biso, o)))
        atoms.append(code + "     0.00     0.00      0.00")
    lines = [
        "COMM " + title,
        "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
        "   0   0   1   0   0   0   0   0   0   0   0   0   0   1%4d   0   0   0   0" % cry,
        "!",
        "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
        "   0   0   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0",
        "!",
        "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0",
        "  1  0.10  1.00  1.00  1.00  1.00     0.0000   0.000000     0.0000   0.000   0.000",
        "!",
        "       1    !Number of refined parameters",
        "!-------------------------------------------------------------------------------",
        "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00",
        "!-------------------------------------------------------------------------------",
        "Rutile TiO2",
        "!",
        "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
        "   2   0   0 0.0 0.0 1.0   0   4   0   0   0          0.000   0   0   0",
        "!",
        "%-20s     <--Space group symbol" % SYMBOL,
        "!Atom Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
    ] + atoms + [
        "!  Scale Factors ",
        "!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6",
        "  1.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00",
        "        0.00        0.00        0.00        0.00        0.00        0.00",
        "!  Extinction Parameters ",
        "! Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model",
        "  0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00   0",
        "       0.00       0.00       0.00       0.00       0.00       0.00       0.00",
        "!     a          b         c        alpha      beta       gamma      #Cell Info",
        "".join("%11.6f" % v for v in CELL),
        "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000",
        "! x-Lambda/2  +          Not yet used parameters",
        "     0.00000     0.00000     0.00000     0.00000     0.00000",
        "        0.00        0.00        0.00        0.00        0.00",
    ]
    if cry == 3:
        lines += [
            "! Limits for selected parameters (+ steps & BoundCond for SA):",
            "   1      0.0000      1.0000      0.1000   1  X_O1",
            "! T_ini   Anneal  Accept NumTemps NumThCyc InitConf  Seed_Random",
            "  20.000   0.900   0.001       60        5        0         4711",
            "! NCyclM   Nsolu Num_Ref Nscalef  NAlgor",
            "      30       3       0       1       0",
            "! ISwap     Var-Real/Imag",
            "       0       0",
        ]
    else:
        lines += [
            "! Limits for selected parameters :",
            "   1      0.0000      1.0000      0.0000   0  X_O1",
            "! Nconfg   Nsolu  Num_Ref  Nscalef",
            "    2000       3       0       1",
        ]
    return "\n".join(lines) + "\n"


def main():
    os.makedirs(OUT, exist_ok=True)
    refl, occ = intensities()
    files = {"rutile.int": int_file(refl), "rutile_sa.pcr": control_file(3, occ),
             "rutile_mc.pcr": control_file(2, occ),
             "true_x.txt": "".join("%.4f\n" % x for x in equivalent_x())}
    for name, text in files.items():
        with open(os.path.join(OUT, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
