#!/usr/bin/python3
"""Writes tests/data/engine/xtal_job/: a single-crystal X-ray refinement job
for tessicon made from a known model.

- xtal.int: |F|^2 of a small P 1 21/c 1 structure (five atoms on general
  positions, isotropic B) by direct summation in cctbx (IT1992 form
  factors and the International Tables' f', f'' for Mo K-alpha, the values
  the engine takes for that wavelength), times a scale factor and the isotropic
  extinction factor y = (1 + e x)^(-1/2), x = 0.001 lambda^3 F^2 / sin(2 theta),
  with Gaussian noise of a fixed seed; sigma(I) = sqrt(g I + (0.015 I)^2 + 1).
  Only the reflections whose true intensity is at least 5 sigma are kept: a
  choice by the true value does not bias the data (one by the observed value
  would raise the weak reflections), and none of them comes out negative.
- xtal.pcr: the refinement job (Cry 1, Irf 4) starting from displaced
  coordinates, B values, scale and extinction; all of them refined.
- xtal_calc.pcr: the calculation-only job (Cry 4) at the true model with
  scale 1 and no extinction, and xtal_calc_f2.txt: cctbx's |F|^2 of every
  reflection that job generates (sin(theta)/lambda up to its Thmax).
- true_values.txt: the true values under the listing's parameter names, and
  the agreement (RF2, RF2w, chi2) of the noisy data at the true model.

Run with Debian's python3 (python3-cctbx): /usr/bin/python3 scripts/gen_xtal_job_fixture.py
"""
import math
import os

import numpy as np
from cctbx import adptbx, crystal, miller, sgtbx, xray
from cctbx.array_family import flex
from scipy.optimize import least_squares

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "engine", "xtal_job")

TITLE = "Fe-N-O-C fragment in P 21/c, simulated X-ray single-crystal F^2"
CELL = (7.312, 5.894, 10.227, 90.0, 104.6, 90.0)
SYMBOL = "P 1 21/c 1"
LAMBDA = 0.71073
D_MIN = 0.80
SCALE = 2.5
EXT = 0.004
GAIN = 2.0
SEED = 20261219
# label, element, xyz, biso, start shift of xyz, start biso
ATOMS = [("Fe1", "Fe", (0.1172, 0.2364, 0.0883), 0.55, (0.004, -0.003, 0.002), 1.00),
         ("O1", "O", (0.3315, 0.0931, 0.2144), 0.90, (0.012, -0.008, 0.006), 1.50),
         ("O2", "O", (0.0412, 0.5528, 0.1637), 1.05, (-0.009, 0.006, 0.008), 1.50),
         ("N1", "N", (0.8127, 0.4421, 0.3761), 1.10, (-0.007, 0.010, -0.009), 1.50),
         ("C1", "C", (0.6254, 0.3107, 0.4389), 1.30, (0.010, 0.007, -0.006), 1.50)]
# f', f'' at Mo K-alpha (International Tables).
DISPERSION = {"Fe": (0.301, 0.845), "O": (0.008, 0.006), "N": (0.004, 0.003), "C": (0.002, 0.002)}
START_SCALE = 2.0
START_EXT = 0.001
# Thmax of the calculation-only job (2 theta, degrees).
CALC_THMAX = 50.0


def structure(model=None):
    """The crystal; model, when given, holds x, y, z, B of every atom in turn."""
    sym = crystal.symmetry(unit_cell=CELL, space_group_info=sgtbx.space_group_info(SYMBOL))
    scs = []
    for i, (label, el, xyz, biso, _, _) in enumerate(ATOMS):
        if model is not None:
            xyz, biso = tuple(model[4 * i:4 * i + 3]), model[4 * i + 3]
        sc = xray.scatterer(label=label, site=xyz, occupancy=1.0, scattering_type=el)
        sc.fp, sc.fdp = DISPERSION[el]
        sc.u_iso = adptbx.b_as_u(biso)
        sc.flags.set_use_u_iso(True)
        sc.flags.set_use_u_aniso(False)
        scs.append(sc)
    xs = xray.structure(crystal_symmetry=sym, scatterers=flex.xray_scatterer(scs))
    xs.scattering_type_registry(table="it1992")
    return sym, xs


def f2_of(sym, xs, d_min):
    ms = miller.build_set(sym, anomalous_flag=False, d_min=d_min).sort(by_value="resolution", reverse=True)
    fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    return list(ms.indices()), [abs(f) ** 2 for f in fc.data()], sym.unit_cell()


def extinction_factor(f2, stl, e):
    sth = LAMBDA * stl
    s2t = math.sin(2.0 * math.asin(sth))
    x = 0.001 * LAMBDA ** 3 * f2 / s2t
    return 1.0 / math.sqrt(1.0 + e * x)


def atom_lines(start):
    lines = []
    code = 11
    for label, el, xyz, biso, shift, b0 in ATOMS:
        x = [v + d for v, d in zip(xyz, shift)] if start else list(xyz)
        b = b0 if start else biso
        lines.append("%-4s %-4s %9.5f%9.5f%9.5f%9.5f%10.5f   0   0   0    0" % (label, el.upper(), *x, b, 1.0))
        if start:
            lines.append("              %9.2f%9.2f%9.2f%9.2f%9.2f" % (code, code + 10, code + 20, code + 30, 0.0))
            code += 40
        else:
            lines.append("              %9.2f%9.2f%9.2f%9.2f%9.2f" % (0, 0, 0, 0, 0))
    return lines, code


def control_file(start):
    cry = 1 if start else 4
    atoms, code = atom_lines(start)
    nref = (code - 11) // 10 + 2 if start else 0
    scale = START_SCALE if start else 1.0
    ext = START_EXT if start else 0.0
    head = [
        "COMM " + TITLE,
        "! Files => DAT-file: xtal,  PCR-file: xtal",
        "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
        "   0   0   1   0   0   0   0   0   0   0   0   0   0   0%4d   0   0   0   0" % cry,
        "!",
        "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
        "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0",
        "!",
        "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0",
        "%3d  0.01  1.00  1.00  1.00  1.00     0.0000   0.000000  %10.4f   0.000   0.000"
        % (20 if start else 1, 0.0 if start else CALC_THMAX),
        "!",
        "%8d    !Number of refined parameters" % nref,
        "!-------------------------------------------------------------------------------",
        "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00",
        "!-------------------------------------------------------------------------------",
        "Fe-N-O-C fragment",
        "!",
        "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
        "%4d   0   0 0.0 0.0 1.0   0   4   0   0   0          0.000   0   0   0" % len(ATOMS),
        "!",
        "P 1 21/c 1               <--Space group symbol",
        "!Atom Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
    ]
    tail = [
        "!  Scale Factors ",
        "!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6",
        "  %10.4E  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00" % scale,
        "%12.2f        0.00        0.00        0.00        0.00        0.00" % (code if start else 0),
        "!  Extinction Parameters ",
        "! Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model",
        " %10.4E 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00   1" % ext,
        "%11.2f       0.00       0.00       0.00       0.00       0.00       0.00" % (code + 10 if start else 0),
        "!     a          b         c        alpha      beta       gamma      #Cell Info",
        "  %9.6f  %9.6f  %9.6f  %9.6f  %10.6f  %9.6f" % CELL,
        "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000",
        "! x-Lambda/2  +          Not yet used parameters",
        "     0.00000     0.00000     0.00000     0.00000     0.00000",
        "        0.00        0.00        0.00        0.00        0.00",
    ]
    if not start:
        tail += ["! Lambda   itypd    ipow    Polarp    Polarm  UB_mat",
                 "%8.4f       0       0   0.00000   0.00000    0" % LAMBDA]
    return "\n".join(head + atoms + tail) + "\n"


def main():
    sym, xs = structure()
    idx, f2, uc = f2_of(sym, xs, D_MIN)
    rng = np.random.default_rng(SEED)
    rows = []
    for h, v in zip(idx, f2):
        stl = math.sqrt(uc.d_star_sq(h)) / 2.0
        icalc = SCALE * extinction_factor(v, stl, EXT) * v
        sig = math.sqrt(GAIN * icalc + (0.015 * icalc) ** 2 + 1.0)
        iobs = icalc + sig * rng.standard_normal()
        if icalc >= 5.0 * sig:
            rows.append((h, iobs, sig, icalc))
    assert all(r[1] > 0 for r in rows)
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "xtal.int"), "w") as f:
        f.write(TITLE + "\n")
        f.write("(3i4,2f14.2,i5,3f8.4)\n")
        f.write("%8.5f  0  0  0.00  0.00  0  0  0\n" % LAMBDA)
        for h, iobs, sig, _ in rows:
            f.write("%4d%4d%4d%14.2f%14.2f%5d%8.4f%8.4f%8.4f\n" % (*h, iobs, sig, 1, 0, 0, 0))
    with open(os.path.join(OUT, "xtal.pcr"), "w") as f:
        f.write(control_file(True))
    with open(os.path.join(OUT, "xtal_calc.pcr"), "w") as f:
        f.write(control_file(False))

    # cctbx |F|^2 of the reflections of the calculation-only job.
    s_max = math.sin(math.radians(CALC_THMAX / 2.0)) / LAMBDA
    cidx, cf2, _ = f2_of(sym, xs, 0.5 / s_max)
    with open(os.path.join(OUT, "xtal_calc_f2.txt"), "w") as f:
        f.write("# h k l |F|^2 (cctbx direct summation, IT1992, f' f'' of Mo K-alpha) of the true model; asymmetric unit of 2/m\n")
        for h, v in zip(cidx, cf2):
            f.write("%4d%4d%4d %.6e\n" % (*h, v))

    # The least-squares solution on the same data and model (x, y, z, B of
    # every atom, scale, extinction), weights 1/sigma^2.
    hkl = [r[0] for r in rows]
    stls = np.array([math.sqrt(uc.d_star_sq(h)) / 2.0 for h in hkl])
    ms = miller.set(sym, flex.miller_index(hkl), anomalous_flag=False)

    def calc(p):
        _, xs2 = structure(p[:-2])
        f2c = np.array([abs(f) ** 2 for f in ms.structure_factors_from_scatterers(xs2, algorithm="direct").f_calc().data()])
        return p[-2] * f2c * np.array([extinction_factor(v, t, p[-1]) for v, t in zip(f2c, stls)])

    y = np.array([r[1] for r in rows])
    s = np.array([r[2] for r in rows])
    p_true = []
    for _, _, xyz, biso, _, _ in ATOMS:
        p_true += list(xyz) + [biso]
    p_true = np.array(p_true + [SCALE, EXT])
    sol = least_squares(lambda p: (y - calc(p)) / s, p_true, x_scale=np.abs(p_true) * 0.01 + 1e-4,
                        xtol=1e-12, ftol=1e-12, gtol=1e-12)

    # Agreement of the noisy data at the true model, with the report's sums.
    c = np.array([r[3] for r in rows])
    n_par = 1 + 1 + 4 * len(ATOMS)

    # The phase's chi-square divides by the observations less the refined
    # parameters of its atoms (the scale and extinction not counted).
    n_atom_par = 4 * len(ATOMS)

    def agreement(c):
        rf2 = 100.0 * np.sum(np.abs(y - c)) / np.sum(y)
        rf2w = 100.0 * math.sqrt(np.sum(((y - c) / s) ** 2) / np.sum((y / s) ** 2))
        return rf2, rf2w, np.sum(((y - c) / s) ** 2) / (len(y) - n_atom_par)

    rf2, rf2w, chi2 = agreement(c)
    lsq_rf2, lsq_rf2w, lsq_chi2 = agreement(calc(sol.x))
    with open(os.path.join(OUT, "true_values.txt"), "w") as f:
        f.write("# True values of the simulated crystal, under the listing's names; see scripts/gen_xtal_job_fixture.py\n")
        f.write("Scale %.6f\n" % SCALE)
        f.write("Ext %.6f\n" % EXT)
        for label, _, xyz, biso, _, _ in ATOMS:
            for name, v in zip(("X", "Y", "Z"), xyz):
                f.write("%s_%s %.6f\n" % (name, label, v))
            f.write("Biso_%s %.6f\n" % (label, biso))
        f.write("# least-squares solution on the same data: name, value\n")
        names = []
        for label, _, _, _, _, _ in ATOMS:
            names += ["X_" + label, "Y_" + label, "Z_" + label, "Biso_" + label]
        for name, v in zip(names + ["Scale", "Ext"], sol.x):
            f.write("lsq_%s %.8f\n" % (name, v))
        f.write("# agreement at the true model: observations, parameters, RF2, RF2w, chi2 (N - atom parameters)\n")
        f.write("nobs %d\n" % len(y))
        f.write("npar %d\n" % n_par)
        f.write("RF2 %.4f\n" % rf2)
        f.write("RF2w %.4f\n" % rf2w)
        f.write("chi2 %.4f\n" % chi2)
        f.write("# the same at the least-squares solution\n")
        f.write("lsq_RF2 %.5f\n" % lsq_rf2)
        f.write("lsq_RF2w %.5f\n" % lsq_rf2w)
        f.write("lsq_chi2 %.5f\n" % lsq_chi2)


if __name__ == "__main__":
    main()
