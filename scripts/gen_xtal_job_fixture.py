#!/usr/bin/python3
"""Writes tests/data/engine/xtal_job/: single-crystal refinement jobs for
tessicon made from a known model, one with X-rays, one with neutrons.

The crystal: a small P 1 21/c 1 structure, five atoms on general positions.
For each job <code> ("xtal" X-rays at Mo K-alpha, isotropic B; "neutron" at
0.84 A with Fe1 anisotropic):

- <code>.int: |F|^2 by direct summation in cctbx (X-rays: IT1992 form factors
  and the International Tables' f', f'' for Mo K-alpha, the values the
  engine takes for that wavelength; neutrons: the scattering lengths of
  cctbx's neutron table in 10^-12 cm), times a scale factor and the isotropic
  extinction factor y = (1 + e x)^(-1/2), x = 0.001 lambda^3 F^2 / sin(2 theta),
  with Gaussian noise of a fixed seed; sigma(I) = sqrt(g I + (0.015 I)^2 + 1).
  Only the reflections whose true intensity is at least 5 sigma are kept: a
  choice by the true value does not bias the data (one by the observed value
  would raise the weak reflections), and none of them comes out negative.
- <code>.pcr: the refinement job (Cry 1, Irf 4) starting from displaced
  coordinates, displacement parameters, scale and extinction; all refined.
- <code>_calc.pcr: the calculation-only job (Cry 4) at the true model with
  scale 1 and no extinction, and <code>_calc_f2.txt: cctbx's |F|^2 of every
  reflection that job generates (sin(theta)/lambda up to its Thmax).
- true_values.txt (X-rays) and neutron_true_values.txt: the true values under
  the listing's parameter names, the least-squares solution of the same data
  and model (scipy) with its standard deviations, and the agreement (RF2,
  RF2w, chi2) at the true model and at that solution.

Run with Debian's python3 (python3-cctbx): /usr/bin/python3 scripts/gen_xtal_job_fixture.py
"""
import math
import os

import numpy as np
from cctbx import adptbx, crystal, miller, sgtbx, xray
from cctbx.array_family import flex
from scipy.optimize import least_squares

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "engine", "xtal_job")

CELL = (7.312, 5.894, 10.227, 90.0, 104.6, 90.0)
SYMBOL = "P 1 21/c 1"
# label, element, xyz, biso, start shift of xyz, start biso
ATOMS = [("Fe1", "Fe", (0.1172, 0.2364, 0.0883), 0.55, (0.004, -0.003, 0.002), 1.00),
         ("O1", "O", (0.3315, 0.0931, 0.2144), 0.90, (0.012, -0.008, 0.006), 1.50),
         ("O2", "O", (0.0412, 0.5528, 0.1637), 1.05, (-0.009, 0.006, 0.008), 1.50),
         ("N1", "N", (0.8127, 0.4421, 0.3761), 1.10, (-0.007, 0.010, -0.009), 1.50),
         ("C1", "C", (0.6254, 0.3107, 0.4389), 1.30, (0.010, 0.007, -0.006), 1.50)]
BETA_NAMES = ("bet11", "bet22", "bet33", "bet12", "bet13", "bet23")

JOBS = [
    dict(code="xtal", values="true_values.txt",
         title="Fe-N-O-C fragment in P 21/c, simulated X-ray single-crystal F^2",
         job=0, lam=0.71073, d_min=0.80, scale=2.5, ext=0.004, gain=2.0, seed=20261219,
         start_scale=2.0, start_ext=0.001, calc_thmax=50.0,
         # f', f'' at Mo K-alpha (International Tables).
         dispersion={"Fe": (0.301, 0.845), "O": (0.008, 0.006), "N": (0.004, 0.003), "C": (0.002, 0.002)},
         aniso={}),
    dict(code="neutron", values="neutron_true_values.txt",
         title="Fe-N-O-C fragment in P 21/c, simulated neutron single-crystal F^2",
         job=1, lam=0.84, d_min=0.75, scale=40.0, ext=30.0, gain=2.0, seed=20261220,
         start_scale=30.0, start_ext=10.0, calc_thmax=60.0, dispersion={},
         # Fe1 anisotropic: true betas and start betas.
         aniso={"Fe1": ((0.0030, 0.0045, 0.0016, 0.0003, 0.0006, -0.0002),
                        (0.0020, 0.0030, 0.0010, 0.0, 0.0, 0.0))}),
    # A crystal of two domains related by the mirror perpendicular to c*,
    # (h, k, l) -> (h, k, -l), the first with a fraction 0.3: each
    # observation is the line of the first domain's reflection (a group
    # member, observed value -1) and the line of the second domain's
    # reflection with the observed value. No extinction.
    dict(code="twin", values="twin_true_values.txt",
         title="Fe-N-O-C fragment in P 21/c, simulated neutron F^2 of a twinned crystal",
         job=1, lam=0.84, d_min=0.80, scale=40.0, ext=0.0, gain=2.0, seed=20261221,
         start_scale=30.0, start_ext=0.0, calc_thmax=0.0, dispersion={}, aniso={},
         twin=(0.3, 0.5)),
    # The same atoms in the acentric group P 1 21 1 with X-rays: h and -h
    # are separate observations whose intensities differ through f''. The
    # origin floats along b: y of Fe1 is held at its true value.
    dict(code="acentric", values="acentric_true_values.txt", symbol="P 1 21 1", anomalous=True,
         fixed={"Y_Fe1"},
         title="Fe-N-O-C fragment in P 21, simulated X-ray single-crystal F^2 with Friedel pairs",
         job=0, lam=0.71073, d_min=0.85, scale=2.5, ext=0.02, gain=2.0, seed=20261222,
         start_scale=2.0, start_ext=0.005, calc_thmax=0.0,
         dispersion={"Fe": (0.301, 0.845), "O": (0.008, 0.006), "N": (0.004, 0.003), "C": (0.002, 0.002)},
         aniso={}),
]


def twin_law(h):
    return (h[0], h[1], -h[2])


def structure(J, model=None):
    """The crystal of job J; model, when given, holds the atoms' x, y, z and
    B (or the six betas of an anisotropic atom) in turn."""
    sym = crystal.symmetry(unit_cell=CELL, space_group_info=sgtbx.space_group_info(J.get("symbol", SYMBOL)))
    scs = []
    k = 0
    for label, el, xyz, biso, _, _ in ATOMS:
        beta = J["aniso"][label][0] if label in J["aniso"] else None
        if model is not None:
            xyz = tuple(model[k:k + 3])
            if beta is None:
                biso = model[k + 3]
                k += 4
            else:
                beta = tuple(model[k + 3:k + 9])
                k += 9
        sc = xray.scatterer(label=label, site=xyz, occupancy=1.0, scattering_type=el)
        sc.fp, sc.fdp = J["dispersion"].get(el, (0.0, 0.0))
        if beta is None:
            sc.u_iso = adptbx.b_as_u(biso)
            sc.flags.set_use_u_iso(True)
            sc.flags.set_use_u_aniso(False)
        else:
            sc.u_star = adptbx.beta_as_u_star(beta)
            sc.flags.set_use_u_iso(False)
            sc.flags.set_use_u_aniso(True)
        scs.append(sc)
    xs = xray.structure(crystal_symmetry=sym, scatterers=flex.xray_scatterer(scs))
    xs.scattering_type_registry(table="neutron" if J["job"] == 1 else "it1992")
    return sym, xs


def f2_values(J, ms, xs):
    fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    # Neutron scattering lengths in 10^-12 cm (cctbx holds them in fm).
    unit = 0.01 if J["job"] == 1 else 1.0
    return np.array([abs(f) ** 2 * unit for f in fc.data()])


def f2_of(J, sym, xs, d_min):
    ms = miller.build_set(sym, anomalous_flag=J.get("anomalous", False), d_min=d_min).sort(by_value="resolution",
                                                                                           reverse=True)
    return list(ms.indices()), f2_values(J, ms, xs), sym.unit_cell()


def extinction_factor(J, f2, stl, e):
    lam = J["lam"]
    s2t = math.sin(2.0 * math.asin(lam * stl))
    x = 0.001 * lam ** 3 * f2 / s2t
    return 1.0 / math.sqrt(1.0 + e * x)


def model_names(J):
    """The listing's names of the model's parameters (the final list of an
    integrated-data job keeps 8 characters of them)."""
    names = []
    for label, _, _, _, _, _ in ATOMS:
        names += ["X_" + label, "Y_" + label, "Z_" + label]
        names += [b + "_" + label for b in BETA_NAMES] if label in J["aniso"] else ["Biso_" + label]
    return [n[:8] for n in names + (["Scale", "Dom_x1"] if "twin" in J else ["Scale1", "Ext1"])]


def parameter_names(J):
    """The names of the refined parameters: those not held."""
    return [n for n in model_names(J) if n not in J.get("fixed", ())]


def full_model(J, p):
    """The model's parameters from the refined ones, the held ones at their
    true values."""
    names, truth, it = model_names(J), model_parameters(J), iter(p)
    return np.array([t if n in J.get("fixed", ()) else next(it) for n, t in zip(names, truth)])


def true_parameters(J):
    return [t for n, t in zip(model_names(J), model_parameters(J)) if n not in J.get("fixed", ())]


def model_parameters(J):
    p = []
    for label, _, xyz, biso, _, _ in ATOMS:
        p += list(xyz) + (list(J["aniso"][label][0]) if label in J["aniso"] else [biso])
    return p + [J["scale"], J["twin"][0] if "twin" in J else J["ext"]]


def atom_lines(J, start):
    lines = []
    code = 11

    def codes(names):
        nonlocal code
        c = []
        for n in names:
            if not start or n in J.get("fixed", ()):
                c.append(0.0)
            else:
                c.append(float(code))
                code += 10
        return c

    for label, el, xyz, biso, shift, b0 in ATOMS:
        held = [n + label for n in ("X_", "Y_", "Z_")]
        shift = [0.0 if n in J.get("fixed", ()) else d for n, d in zip(held, shift)]
        x = [v + d for v, d in zip(xyz, shift)] if start else list(xyz)
        aniso = label in J["aniso"]
        b = 0.0 if aniso else (b0 if start else biso)
        lines.append("%-4s %-4s %9.5f%9.5f%9.5f%9.5f%10.5f   0   0%4d    0"
                     % (label, el.upper(), *x, b, 1.0, 2 if aniso else 0))
        c = codes(held) + ([0.0] if aniso else codes(["Biso_" + label]))
        lines.append("              %9.2f%9.2f%9.2f%9.2f%9.2f" % (*c, 0.0))
        if aniso:
            beta = J["aniso"][label][1 if start else 0]
            lines.append("   " + "".join("%9.5f" % v for v in beta))
            lines.append("   " + "".join("%9.2f" % v for v in codes([b + "_" + label for b in BETA_NAMES])))
    return lines, code


def control_file(J, start):
    cry = 1 if start else 4
    atoms, code = atom_lines(J, start)
    nref = (code - 11) // 10 + 2 if start else 0
    scale = J["start_scale"] if start else 1.0
    ext = J["start_ext"] if start else 0.0
    head = [
        "COMM " + J["title"],
        "! Files => DAT-file: %s,  PCR-file: %s" % (J["code"], J["code"]),
        "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
        "%4d   0   1   0   0   0   0   0   0   0   0   0   0   0%4d   0   0   0   0" % (J["job"], cry),
        "!",
        "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
        "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0",
        "!",
        "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0",
        "%3d  0.01  1.00  1.00  1.00  1.00     0.0000   0.000000  %10.4f   0.000   0.000"
        % (20 if start else 1, 0.0 if start else J["calc_thmax"]),
        "!",
        "%8d    !Number of refined parameters" % nref,
        "!-------------------------------------------------------------------------------",
        "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00",
        "!-------------------------------------------------------------------------------",
        "Fe-N-O-C fragment",
        "!",
        "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
        "%4d   0   0 0.0 0.0 1.0   0   4   0   0   0          0.000   0   0%4d" % (len(ATOMS), 1 if "twin" in J else 0),
        "!",
    ]
    if "twin" in J:
        head += ["!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains",
                 # Jtyp: the phase's kind of data (the job's when More is 0).
                 "   0   0   0   0   0   0  1.0000  1.0000  0.0000  0.0000%5d       0       0       2" % J["job"],
                 "!"]
    head += [
        "%-25s<--Space group symbol" % J.get("symbol", SYMBOL),
        "!Atom Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
    ]
    if J["aniso"]:
        head.append("!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes")
    if "twin" in J:
        f1 = J["twin"][1] if start else J["twin"][0]
        tail = [
            "!  Scale Factor + Domain Fractions ",
            "!    Scale           Dom1        Dom2",
            "  %10.4E  %10.6f  %10.6f    0.000000    0.000000    0.000000" % (scale, f1, 1.0 - f1),
            "%12.2f%12.2f        0.00        0.00        0.00        0.00" % ((code, code + 10) if start else (0, 0)),
            "!  Extinction Parameters ",
            "! Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model",
            " 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00   0",
            "       0.00       0.00       0.00       0.00       0.00       0.00       0.00",
        ]
    else:
        tail = [
            "!  Scale Factors ",
            "!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6",
            "  %10.4E  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00" % scale,
            "%12.2f        0.00        0.00        0.00        0.00        0.00" % (code if start else 0),
            "!  Extinction Parameters ",
            "! Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model",
            " %10.4E 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00   1" % ext,
            "%11.2f       0.00       0.00       0.00       0.00       0.00       0.00" % (code + 10 if start else 0),
        ]
    tail += [
        "!     a          b         c        alpha      beta       gamma      #Cell Info",
        "  %9.6f  %9.6f  %9.6f  %9.6f  %10.6f  %9.6f" % CELL,
        "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000",
        "! x-Lambda/2  +          Not yet used parameters",
        "     0.00000     0.00000     0.00000     0.00000     0.00000",
        "        0.00        0.00        0.00        0.00        0.00",
    ]
    if not start:
        tail += ["! Lambda   itypd    ipow    Polarp    Polarm  UB_mat",
                 "%8.4f       0       0   0.00000   0.00000    0" % J["lam"]]
    return "\n".join(head + atoms + tail) + "\n"


def write_job(J):
    code = J["code"]
    twin = "twin" in J
    sym, xs = structure(J)
    idx, _, uc = f2_of(J, sym, xs, J["d_min"])
    # Each observation: its reflections (twins: the first domain's, then the
    # second domain's, the law applied to the indices).
    groups = [[h, twin_law(h)] if twin else [h] for h in idx]
    members = [h for g in groups for h in g]
    ms = miller.set(sym, flex.miller_index(members), anomalous_flag=J.get("anomalous", False))
    stls = np.array([math.sqrt(uc.d_star_sq(h)) / 2.0 for h in members])

    def calc(p, keep=None):
        """Calculated intensity of every observation (of those in keep)."""
        q = full_model(J, p)
        _, xs2 = structure(J, q[:-2])
        f2c = f2_values(J, ms, xs2)
        if twin:
            i = p[-2] * (p[-1] * f2c[0::2] + (1.0 - p[-1]) * f2c[1::2])
        else:
            i = p[-2] * f2c * np.array([extinction_factor(J, v, t, p[-1]) for v, t in zip(f2c, stls)])
        return i if keep is None else i[keep]

    p_true = np.array(true_parameters(J))
    rng = np.random.default_rng(J["seed"])
    rows = []
    for n, (g, icalc) in enumerate(zip(groups, calc(p_true))):
        sig = math.sqrt(J["gain"] * icalc + (0.015 * icalc) ** 2 + 1.0)
        iobs = icalc + sig * rng.standard_normal()
        if icalc >= 5.0 * sig:
            rows.append((n, g, iobs, sig, icalc))
    assert all(r[2] > 0 for r in rows)
    keep = [r[0] for r in rows]
    with open(os.path.join(OUT, code + ".int"), "w") as f:
        f.write(J["title"] + "\n")
        f.write("(3i4,2f14.2,i5,3f8.4)\n")
        f.write("%8.5f  0  0  0.00  0.00  0  0  0\n" % J["lam"])
        for _, g, iobs, sig, _ in rows:
            if twin:
                f.write("%4d%4d%4d%14.2f%14.2f%5d%8.4f%8.4f%8.4f\n" % (*g[0], -1.0, 1.0, 1, 0, 0, 0))
            f.write("%4d%4d%4d%14.2f%14.2f%5d%8.4f%8.4f%8.4f\n" % (*g[-1], iobs, sig, 2 if twin else 1, 0, 0, 0))
    with open(os.path.join(OUT, code + ".pcr"), "w") as f:
        f.write(control_file(J, True))
    if J["calc_thmax"] > 0.0:
        with open(os.path.join(OUT, code + "_calc.pcr"), "w") as f:
            f.write(control_file(J, False))
        # cctbx |F|^2 of the reflections of the calculation-only job.
        s_max = math.sin(math.radians(J["calc_thmax"] / 2.0)) / J["lam"]
        cidx, cf2, _ = f2_of(J, sym, xs, 0.5 / s_max)
        with open(os.path.join(OUT, code + "_calc_f2.txt"), "w") as f:
            f.write("# h k l |F|^2 (cctbx direct summation) of the true model; asymmetric unit of 2/m\n")
            for h, v in zip(cidx, cf2):
                f.write("%4d%4d%4d %.6e\n" % (*h, v))

    # The least-squares solution on the same data and model (x, y, z and
    # displacements of every atom, scale, extinction or twin fraction),
    # weights 1/sigma^2.
    y = np.array([r[2] for r in rows])
    s = np.array([r[3] for r in rows])
    c = np.array([r[4] for r in rows])
    sol = least_squares(lambda p: (y - calc(p, keep)) / s, p_true, x_scale=np.abs(p_true) * 0.01 + 1e-5,
                        xtol=1e-12, ftol=1e-12, gtol=1e-12)

    # The phase's chi-square divides by the observations less the refined
    # parameters of its atoms (the scale, extinction or fraction not counted).
    n_atom_par = len(p_true) - 2

    def agreement(c):
        rf2 = 100.0 * np.sum(np.abs(y - c)) / np.sum(y)
        rf2w = 100.0 * math.sqrt(np.sum(((y - c) / s) ** 2) / np.sum((y / s) ** 2))
        return rf2, rf2w, np.sum(((y - c) / s) ** 2) / (len(y) - n_atom_par)

    rf2, rf2w, chi2 = agreement(c)
    lsq_rf2, lsq_rf2w, lsq_chi2 = agreement(calc(sol.x, keep))
    # Standard deviations of the solution: the inverse normal matrix (central
    # differences) times that chi-square.
    jac = np.zeros((len(y), len(sol.x)))
    for j in range(len(sol.x)):
        e = np.zeros(len(sol.x))
        e[j] = max(abs(sol.x[j]) * 1e-4, 1e-7)
        jac[:, j] = (calc(sol.x + e, keep) - calc(sol.x - e, keep)) / (2.0 * e[j]) / s
    lsq_sd = np.sqrt(np.diag(np.linalg.inv(jac.T @ jac)) * lsq_chi2)

    names = parameter_names(J)
    with open(os.path.join(OUT, J["values"]), "w") as f:
        f.write("# True values of the simulated crystal (%s job), under the listing's names; "
                "see scripts/gen_xtal_job_fixture.py\n" % code)
        for name, v in zip(names, p_true):
            f.write("%s %.6f\n" % (name, v))
        f.write("# least-squares solution on the same data: name, value; and its standard deviation\n")
        for name, v in zip(names, sol.x):
            f.write("lsq_%s %.8f\n" % (name, v))
        for name, v in zip(names, lsq_sd):
            f.write("sd_%s %.6e\n" % (name, v))
        f.write("# agreement at the true model: observations, parameters, RF2, RF2w, chi2 (N - atom parameters)\n")
        f.write("nobs %d\n" % len(y))
        f.write("npar %d\n" % len(p_true))
        f.write("RF2 %.4f\n" % rf2)
        f.write("RF2w %.4f\n" % rf2w)
        f.write("chi2 %.4f\n" % chi2)
        f.write("# the same at the least-squares solution\n")
        f.write("lsq_RF2 %.5f\n" % lsq_rf2)
        f.write("lsq_RF2w %.5f\n" % lsq_rf2w)
        f.write("lsq_chi2 %.5f\n" % lsq_chi2)


def main():
    os.makedirs(OUT, exist_ok=True)
    for J in JOBS:
        write_job(J)


if __name__ == "__main__":
    main()
