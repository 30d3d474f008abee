#!/usr/bin/python3
"""Fixture of the joint refinement job: one phase (corundum) refined against
two patterns at once, tests/data/engine/joint_job/.

Corundum, R -3 c (hexagonal axes), Al at (0, 0, z), O at (x, 0, 1/4),
isotropic B, is simulated on

1. xray.dat: a Cu K-alpha1 + K-alpha2 laboratory pattern (1.54056 and
   1.54439 A, intensity ratio 0.5), structure factors from cctbx with the
   International Tables form factors and the f' f'' of each wavelength
   (Sasaki's table). Each line of the doublet is placed at its own angle with
   the intensity
       Scale * ratio * multiplicity * |F|^2 * (1 + Cthm cos^2 2theta) / (2 sin^2 theta cos theta)
   (Cthm the monochromator's cos^2 2theta_m);
2. neutron.dat: a constant-wavelength neutron pattern (1.573 A: no reflection lies near 2theta = 180, where
   its width would spread it over the whole pattern) with cctbx's
   neutron scattering lengths and the Lorentz factor 1 / (2 sin^2 theta cos
   theta), as scripts/make_example_al2o3.py makes it (the engine's lengths
   are in 1e-12 cm: its |F|^2 are 100 times smaller than cctbx's, in fm).

Each pattern has its own scale, zero, background b0 + b1 t + b2 t^2 with
t = 2theta / Bkpos - 1, and Thompson-Cox-Hastings widths HG^2 = U tan^2 +
V tan + W, HL = Y / cos, cut at Wdt FWHM on each side; counts are Poisson
deviates from a fixed seed and sigma is the square root of the count.

Written: xray.dat, neutron.dat, joint.pcr (a two-pattern control file that
shares the structure and the cell and starts from a displaced model),
true_model.pcr (the same file at the true values and 0 cycles, for checking
the calculated patterns), true_values.txt (the values, named as the listing
names the refined parameters) and calc_xray.txt, calc_neutron.txt (the
noise-free simulated pattern less its background, every 5th point).

Run with Debian's Python 3: /usr/bin/python3 scripts/gen_joint_job_fixture.py
"""
import math
import os

import numpy as np
from cctbx import crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import sasaki

from powder_sim import tch, write_xy_pattern

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "engine", "joint_job")
SEED = 20261220

STRUCT = dict(Cell_A=4.7589, Cell_C=12.9910, Z_Al=0.35216, X_O=0.30624, Biso_Al=0.30, Biso_O=0.35)
START = dict(Cell_A=4.7600, Cell_C=12.9850, Z_Al=0.3500, X_O=0.3100, Biso_Al=0.50, Biso_O=0.50)

# Per pattern: the instrument, the true values and the starting values.
PATTERNS = [
    dict(name="xray", job=0, lam=(1.54056, 1.54439), ratio=0.5, cthm=0.8, bkpos=60.0, wdt=20.0,
         range=(15.0, 0.02, 120.0),
         true=dict(Scale=0.0020, Zero=-0.020, b0=150.0, b1=-30.0, b2=20.0, U=0.0040, V=-0.0030, W=0.0030,
                   Y=0.0200),
         start=dict(Scale=0.0016, Zero=0.000, b0=140.0, b1=0.0, b2=0.0, U=0.0060, V=-0.0020, W=0.0040,
                    Y=0.0300)),
    dict(name="neutron", job=1, lam=(1.5730, 1.5730), ratio=0.0, cthm=0.0, bkpos=80.0, wdt=20.0,
         range=(10.0, 0.05, 150.0),
         true=dict(Scale=2.0, Zero=0.050, b0=400.0, b1=-60.0, b2=35.0, U=0.060, V=-0.120, W=0.110, Y=0.030),
         start=dict(Scale=1.5, Zero=0.000, b0=380.0, b1=0.0, b2=0.0, U=0.080, V=-0.100, W=0.100, Y=0.020)),
]


def structure(lam, neutron):
    sym = crystal.symmetry(unit_cell=(STRUCT["Cell_A"], STRUCT["Cell_A"], STRUCT["Cell_C"], 90, 90, 120),
                           space_group_symbol="R -3 c :H")
    sc = flex.xray_scatterer([
        xray.scatterer("Al", site=(0, 0, STRUCT["Z_Al"]), b=STRUCT["Biso_Al"]),
        xray.scatterer("O", site=(STRUCT["X_O"], 0, 0.25), b=STRUCT["Biso_O"]),
    ])
    if not neutron:
        for s in sc:
            f = sasaki.table(s.scattering_type).at_angstrom(lam)
            s.fp, s.fdp = f.fp(), f.fdp()
    xs = xray.structure(crystal_symmetry=sym, scatterers=sc)
    xs.scattering_type_registry(table="neutron" if neutron else "it1992")
    return sym, xs


def reflections(lam, neutron):
    """(2theta, multiplicity, |F|^2) of every reflection below 180 degrees: the
    tails of reflections beyond the last point reach into the pattern."""
    sym, xs = structure(lam, neutron)
    d_min = lam / 2.0 * 1.000001
    ms = miller.build_set(sym, anomalous_flag=False, d_min=d_min)
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    out = []
    for (h, k, l), fc, m in zip(f.indices(), f.data(), ms.multiplicities().data()):
        f2 = abs(fc) ** 2 * (0.01 if neutron else 1.0)
        s = lam / (2 * sym.unit_cell().d((h, k, l)))
        if f2 < 1e-8 or s >= 1.0:
            continue
        out.append((2 * math.degrees(math.asin(s)), int(m), f2))
    return out


def simulate(p):
    t0, st, t1 = p["range"]
    x = t0 + st * np.arange(int(round((t1 - t0) / st)) + 1)
    tv = p["true"]
    t = x / p["bkpos"] - 1.0
    bkg = tv["b0"] + tv["b1"] * t + tv["b2"] * t * t
    bragg = np.zeros_like(x)
    neutron = p["job"] == 1
    lines = [(p["lam"][0], 1.0)] + ([(p["lam"][1], p["ratio"])] if p["ratio"] > 0 else [])
    for lam, weight in lines:
        for tth, m, f2 in reflections(lam, neutron):
            th = math.radians(tth / 2)
            tn = math.tan(th)
            hg = math.sqrt(tv["U"] * tn * tn + tv["V"] * tn + tv["W"])
            hl = tv["Y"] / math.cos(th)
            H, eta = tch(hg, hl)
            lp = 1.0 / (2 * math.sin(th) ** 2 * math.cos(th))
            if not neutron:
                lp *= 1.0 + p["cthm"] * math.cos(2 * th) ** 2
            inten = weight * tv["Scale"] * m * f2 * lp
            u = ((x - (tth + tv["Zero"])) / H) ** 2
            prof = (eta * 0.63661975 / (1 + 4 * u) + (1 - eta) * 0.93943727 * np.exp(-2.7725887 * u)) / H
            bragg += np.where(u <= p["wdt"] ** 2, inten * prof, 0.0)
    return x, bkg, bragg


def write_data(p, x, counts):
    write_xy_pattern(os.path.join(HERE, p["name"] + ".dat"),
                     ["Corundum, simulated %s pattern of the joint job" % p["name"],
                      "columns: 2theta (degrees), counts, sigma = sqrt(counts)",
                      "made by scripts/gen_joint_job_fixture.py (cctbx structure factors, seed %d)" % SEED,
                      "the five lines after XYDATA are the heading, the points follow"],
                     x, counts, p["range"][1])


def control_file(title, s, per, ncy, codes):
    """The two-pattern control file with the structure s and the per-pattern
    values per; codes False writes every codeword as 0."""
    c = (lambda v: v) if codes else (lambda v: 0.0)
    n_ref = 24 if codes else 0
    L = []
    w = L.append
    w(title)
    w("NPATT     2      1 1 <- Flags for patterns (1:refined, 0: excluded)")
    w("W_PAT   1.000 1.000")
    w("!Nph Dum Ias Nre Cry Opt Aut")
    w("   1   0   1   0   0   0   0")
    w("!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm")
    for p in PATTERNS:
        w("%4d   7   0   0   0   0   0   0   0   0   0   0   0" % p["job"])
    w("!File names of data(patterns) files")
    for p in PATTERNS:
        w(p["name"] + ".dat")
    w("!")
    w("!Mat Pcr NLI Rpa Sym Sho")
    w("   0   1   0   0   1   0")
    w("!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana")
    for p in PATTERNS:
        w("   0   0   1   0   0   0   3  10   0   0   0")
    w("!")
    for i, p in enumerate(PATTERNS, 1):
        w("! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz ->Patt# %d" % i)
        w("%9.6f%9.6f%8.4f%9.3f%8.4f%8.4f%8.4f%8.2f %9.4f" % (p["lam"][0], p["lam"][1], p["ratio"], p["bkpos"],
                                                                 p["wdt"], p["cthm"], 0.0, 0.0, 0.0))
        w("!")
    w("!NCY  Eps  R_at  R_an  R_pr  R_gl")
    w("%3d  0.05  1.00  1.00  1.00  1.00" % ncy)
    for i, p in enumerate(PATTERNS, 1):
        w("!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#: %d" % i)
        w("%11.4f%11.6f%12.4f   0.000   0.000" % p["range"])
    w("!")
    w("%8d    !Number of refined parameters" % n_ref)
    # Codewords: the structure and the cell are shared; scale, zero,
    # background and widths are each pattern's own.
    base = [71, 161]
    for i, p in enumerate(PATTERNS):
        v, b = per[i], base[i]
        w("!")
        w("!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# %d" % (i + 1))
        w("%9.5f%7.2f%9.5f%7.2f%9.5f%7.2f%9.6f%7.2f   0" % (v["Zero"], c(b + 10.0), 0, 0, 0, 0, 0, 0))
        w("!   Background coefficients/codes  for Pattern#  %d" % (i + 1))
        w("%12.4f%12.4f%12.4f%12.4f%12.4f%12.4f" % (v["b0"], v["b1"], v["b2"], 0, 0, 0))
        w("%12.3f%12.3f%12.3f%12.3f%12.3f%12.3f" % (c(b + 20.0), c(b + 30.0), c(b + 40.0), 0, 0, 0))
    w("!-------------------------------------------------------------------------------")
    w("!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00")
    w("!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  2:     0.00")
    w("!-------------------------------------------------------------------------------")
    w("Corundum")
    w("!")
    w("!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More")
    w("   2   0   0   0   0   0   0        0.0000   0   0")
    w("!Contributions (0/1) of this phase to the  2 patterns")
    w(" 1 1")
    for i in (1, 2):
        w("!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  %d" % i)
        w("   0   7    0      0      0")
        w("! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  %d" % i)
        w("  0.000  0.000  1.000  1.000  0.000  0.000  0.000")
    w("!")
    w("R -3 c                   <--Space group symbol")
    w("!Atom Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes")
    w("Al   AL      0.00000  0.00000%9.5f%9.5f  0.33333   0   0   0    0" % (s["Z_Al"], s["Biso_Al"]))
    w("                0.00     0.00 %8.2f %8.2f      0.00" % (c(11.0), c(31.0)))
    w("O    O     %9.5f  0.00000  0.25000%9.5f  0.50000   0   0   0    0" % (s["X_O"], s["Biso_O"]))
    w("             %8.2f     0.00     0.00 %8.2f      0.00" % (c(21.0), c(41.0)))
    for i, p in enumerate(PATTERNS):
        v, b = per[i], base[i]
        w("!-------> Profile Parameters for Pattern #  %d" % (i + 1))
        w("!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model")
        w("%12.6g   0.00000   0.00000   0.00000   0.00000   0.00000       0" % v["Scale"])
        w("  %10.5f     0.000     0.000     0.000     0.000     0.000" % c(b + 0.0))
        w("!       U         V          W           X           Y        GauSiz   LorSiz Size-Model")
        w("%11.6f%11.6f%11.6f   0.000000%11.6f   0.000000   0.000000    0" % (v["U"], v["V"], v["W"], v["Y"]))
        w("%11.3f%11.3f%11.3f      0.000%11.3f      0.000      0.000"
          % (c(b + 50.0), c(b + 60.0), c(b + 70.0), c(b + 80.0)))
        w("!     a          b         c        alpha      beta       gamma      #Cell Info")
        w("%11.6f%11.6f%11.6f  90.000000  90.000000 120.000000" % (s["Cell_A"], s["Cell_A"], s["Cell_C"]))
        w("%11.5f%11.5f%11.5f    0.00000    0.00000    0.00000" % (c(51.0), c(51.0), c(61.0)))
        w("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L")
        w("  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000")
        w("     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00")
    return "\n".join(L) + "\n"


# Names of the listing's refined parameters for the true-value file.
NAMES = dict(Z_Al="Z_Al_ph1", X_O="X_O_ph1", Biso_Al="Biso_Al_ph1", Biso_O="Biso_O_ph1",
             Cell_A="Cell_A_ph1_pat1", Cell_C="Cell_C_ph1_pat1")
PER_NAMES = dict(Scale="Scale_ph1_pat%d", Zero="Zero_pat%d", b0="Bck_0_pat%d", b1="Bck_1_pat%d",
                 b2="Bck_2_pat%d", U="U_ph1_pat%d", V="V_ph1_pat%d", W="W_ph1_pat%d", Y="Ypar_ph1_pat%d")


def main():
    os.makedirs(HERE, exist_ok=True)
    rng = np.random.default_rng(SEED)
    for p in PATTERNS:
        x, bkg, bragg = simulate(p)
        write_data(p, x, rng.poisson(bkg + bragg).astype(float))
        with open(os.path.join(HERE, "calc_" + p["name"] + ".txt"), "w") as fh:
            fh.write("# noise-free simulated %s pattern: 2theta, Bragg intensity, background\n" % p["name"])
            for xi, yi, bi in zip(x, bragg, bkg):
                fh.write("%9.3f %14.5f %10.4f\n" % (xi, yi, bi))
    with open(os.path.join(HERE, "joint.pcr"), "w") as fh:
        fh.write(control_file("Corundum, X-ray and neutron patterns refined jointly", START,
                              [p["start"] for p in PATTERNS], 30, True))
    with open(os.path.join(HERE, "true_model.pcr"), "w") as fh:
        fh.write(control_file("Corundum at the true values of both simulated patterns", STRUCT,
                              [p["true"] for p in PATTERNS], 1, False))
    with open(os.path.join(HERE, "true_values.txt"), "w") as fh:
        fh.write("# Values the patterns xray.dat and neutron.dat were simulated with\n")
        fh.write("# (scripts/gen_joint_job_fixture.py, seed %d), named as the listing names them\n" % SEED)
        for k, v in STRUCT.items():
            fh.write("%-18s %r\n" % (NAMES[k], v))
        for i, p in enumerate(PATTERNS, 1):
            for k, v in p["true"].items():
                fh.write("%-18s %r\n" % (PER_NAMES[k] % i, v))


if __name__ == "__main__":
    main()
