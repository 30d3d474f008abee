#!/usr/bin/python3
"""Simulated constant-wavelength neutron powder pattern of corundum with
sample effects, for the end-to-end microstructure job of the engine's tests
(tests/data/engine/micro_job/).

Corundum, R -3 c (hexagonal axes); Al at (0, 0, z) with anisotropic
displacement parameters (betas obeying the site symmetry 3: b22 = b11,
b12 = b11/2, b13 = b23 = 0), O at (x, 0, 1/4) with an isotropic B.
Structure factors from cctbx with its neutron scattering lengths, the betas
handed to cctbx as u* = beta / (2 pi^2) (the engine's Debye-Waller factor is
exp(-(b11 h^2 + ... + 2 b12 h k + ...))).

Peak widths (2theta in degrees), Thompson-Cox-Hastings pseudo-Voigt:
    HG^2 = U tan^2 + V tan + W            (sample, control file)
         + Ui tan^2 + Vi tan + Wi         (instrument, resolution file)
    HL   = X tan + Y / cos                (sample)
         + Xi tan + Yi / cos + Zi         (instrument)
The sample's Y is its isotropic Lorentzian size broadening, the apparent
size (Scherrer) D = 360 lambda / (pi^2 Y) angstroms; its U (Gaussian) and
X (Lorentzian) are the strain broadening; the maximum strain (x 1e4) is
2500 (pi/180) betapV(sqrt(U), X), betapV the integral breadth of the
pseudo-Voigt made by the TCH rule from the Gaussian and Lorentzian strain
widths, as the microstructure file defines them.

Preferred orientation, March-Dollase along the reciprocal direction p:
    P = G2 + (1 - G2) (1/N) sum_k (G1^2 c_k^2 + (1 - c_k^2) / G1)^(-3/2)
c_k the cosine between h.R_k and p over the operators of the group.

Intensity of a reflection:
    Scale/100 * m * |F|^2 / (2 sin^2 theta cos theta) * P
(cctbx's lengths are in fm, the engine's in 1e-12 cm), spread over the
pseudo-Voigt cut at Wdt FWHM on each side, at 2theta + Zero, on the
background b0 + b1 t + b2 t^2, t = 2theta / Bkpos - 1. Poisson counts from a
fixed seed; sigma the square root of the count.

Written: micro.dat (pattern), micro.irf (resolution file), micro.pcr (the
job: displaced values, refined), micro_lorsiz.pcr (the same job with the
size in LorSiz, size model -10), micro_true.pcr (the true values, no
cycle), micro_calc.txt (the noise-free calculated pattern) and
true_values.txt.

Run with Debian's Python 3: /usr/bin/python3 scripts/gen_micro_job_fixture.py
"""
import math
import os
import sys

import numpy as np
from cctbx import adptbx, crystal, miller, xray
from cctbx.array_family import flex

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from powder_sim import tch, write_xy_pattern  # noqa: E402

# No reflection lies within 0.7 % of sin(theta) = 1, so that the refined
# cell neither brings a reflection into reach nor takes one out of it: the
# reflection list the engine builds from the starting cell is the true one.
LAMBDA = 1.5750
BKPOS, WDT = 80.0, 20.0
TTH_MIN, TTH_STEP, TTH_MAX = 10.0, 0.05, 150.0
SEED = 20261220
PO_AXIS = (1.0, 0.0, 4.0)  # reciprocal-lattice direction of the orientation
INSTR = dict(U=0.045, V=-0.090, W=0.080, X=0.0, Y=0.015, Z=0.0)
TRUE = dict(Scale=2.0, Cell_A=4.7589, Cell_C=12.9910, Z_Al=0.35216, X_O=0.30624, B11_Al=0.0060, B33_Al=0.0009,
            Biso_O=0.35, U=0.050, X=0.030, Y=0.060, Pref1=0.85, Zero=0.050, b0=400.0, b1=-60.0, b2=35.0)
START = dict(Scale=1.8, Cell_A=4.7600, Cell_C=12.9850, Z_Al=0.35000, X_O=0.30800, B11_Al=0.0045, B33_Al=0.0012,
             Biso_O=0.50, U=0.030, X=0.010, Y=0.040, Pref1=0.95, Zero=0.000, b0=380.0, b1=0.0, b2=0.0)
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "engine", "micro_job")


def beta_al(v):
    return (v["B11_Al"], v["B11_Al"], v["B33_Al"], 0.5 * v["B11_Al"], 0.0, 0.0)


def structure(v):
    sym = crystal.symmetry(unit_cell=(v["Cell_A"], v["Cell_A"], v["Cell_C"], 90, 90, 120),
                           space_group_symbol="R -3 c :H")
    b11, b22, b33, b12, b13, b23 = beta_al(v)
    u_star = adptbx.beta_as_u_star((b11, b22, b33, b12, b13, b23))
    sc = flex.xray_scatterer([
        xray.scatterer("Al", site=(0, 0, v["Z_Al"]), u=u_star),
        xray.scatterer("O", site=(v["X_O"], 0, 0.25), b=v["Biso_O"]),
    ])
    xs = xray.structure(crystal_symmetry=sym, scatterers=sc)
    xs.scattering_type_registry(table="neutron")
    return sym, xs


def march_dollase(sym, hkl, g1, g2):
    """Preferred-orientation factor: the average over the group's operators
    of the March-Dollase term of h.R against the axis."""
    ucr = sym.unit_cell().reciprocal()
    a_, b_, c_, al, be, ga = ucr.parameters()
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    gstar = np.array([[a_ * a_, a_ * b_ * cg, a_ * c_ * cb],
                      [a_ * b_ * cg, b_ * b_, b_ * c_ * ca],
                      [a_ * c_ * cb, b_ * c_ * ca, c_ * c_]])
    p = np.array(PO_AXIS)
    h = np.array(hkl, dtype=float)
    q = h @ gstar @ h
    pp = p @ gstar @ p
    terms = []
    for op in sym.space_group().all_ops():
        r = np.array(op.r().as_double()).reshape(3, 3)
        hp = h @ r
        c2 = (hp @ gstar @ p) ** 2 / (q * pp)
        s2 = abs(1.0 - c2)
        terms.append((g1 * g1 * c2 + s2 / g1) ** -1.5)
    return g2 + (1.0 - g2) * sum(terms) / len(terms)


def reflections(v):
    sym, xs = structure(v)
    # Every accessible reflection: the tails of those beyond the last point
    # reach into the pattern.
    d_min = LAMBDA / 2.0 * 1.000001
    ms = miller.build_set(sym, anomalous_flag=False, d_min=d_min)
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    out = []
    for hkl, fc, m in zip(f.indices(), f.data(), ms.multiplicities().data()):
        f2 = abs(fc) ** 2
        s = LAMBDA / (2 * sym.unit_cell().d(hkl))
        if f2 < 1e-8 or s >= 1.0:
            continue
        out.append((2 * math.degrees(math.asin(s)), hkl, int(m), f2, march_dollase(sym, hkl, v["Pref1"], 0.0)))
    return sorted(out)


def pattern(v, x):
    t = x / BKPOS - 1.0
    y = v["b0"] + v["b1"] * t + v["b2"] * t * t
    for tth, hkl, m, f2, po in reflections(v):
        th = math.radians(tth / 2)
        tn, cs = math.tan(th), math.cos(th)
        hg2 = (v["U"] + INSTR["U"]) * tn * tn + INSTR["V"] * tn + INSTR["W"]
        hl = (v["X"] + INSTR["X"]) * tn + (v["Y"] + INSTR["Y"]) / cs + INSTR["Z"]
        H, eta = tch(math.sqrt(hg2), hl)
        inten = 0.01 * v["Scale"] * m * f2 / (2 * math.sin(th) ** 2 * cs) * po
        u = ((x - (tth + v["Zero"])) / H) ** 2
        prof = (eta * 0.63661975 / (1 + 4 * u) + (1 - eta) * 0.93943727 * np.exp(-2.7725887 * u)) / H
        y = y + np.where(u <= WDT * WDT, inten * prof, 0.0)
    return y


def beta_pv(h, eta):
    return 0.5 * h / ((1.0 - eta) * 0.4697186 + 0.3183099 * eta)


def apparent_size(v):
    return 360.0 * LAMBDA / (math.pi ** 2 * v["Y"])


def max_strain(v):
    h, eta = tch(math.sqrt(v["U"]), v["X"])
    return 2500.0 * math.radians(1.0) * beta_pv(h, eta)


def lorsiz(y):
    """The isotropic size coefficient (LorSiz, size model -10) that adds y to
    the Lorentzian Y: y = 0.036475625 lambda LorSiz."""
    return y / (0.036475625 * LAMBDA)


def pcr_text(v, ncy, title, refined=True, size_in_lorsiz=False):
    """The control file at the values v; refined false gives every codeword
    0 (a calculation of the pattern at v); size_in_lorsiz puts the sample's
    size broadening into LorSiz with the isotropic size model -10 instead of
    into Y, and has the engine number the codewords (Aut 1) with the betas of
    Al coded only on b11 and b33, so that the site symmetry ties b22 and b12
    to b11."""
    c = {k: "%.2f" % ((10 * n + 1) if refined else 0) for n, k in enumerate(
        ["Zero", "b0", "b1", "b2", "Z_Al", "X_O", "Biso_O", "B11_Al", "B33_Al", "Scale", "U", "X", "Y", "Cell_A",
         "Cell_C", "Pref1"], start=1)}
    half11 = "%.2f" % (float(c["B11_Al"]) - 0.5 if refined else 0)
    b11, b22, b33, b12, b13, b23 = beta_al(v)
    L = []
    L.append("COMM " + title)
    L.append("! Files => DAT-file: micro,  PCR-file: micro")
    L.append("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut")
    # Ias 1: the reflections' point ranges follow the refined widths every
    # cycle (Wdt FWHM on each side, as the simulation cuts them).
    L.append("   1   7   1   0   0   0   1   0   0   0   1   1   0   0   0   0   0   0   %d" % (1 if size_in_lorsiz else 0))
    L.append("micro.irf")
    L.append("!")
    L.append("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana")
    L.append("   0   0   1   0   1   0   0   0   0   1  10   1   1   0   0   0   0")
    L.append("!")
    L.append("! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz ->Patt# 1")
    L.append(" %.6f %.6f  0.0000   %.3f %.4f  0.0000  0.0000    0.00    0.0000" % (LAMBDA, LAMBDA, BKPOS, WDT))
    L.append("!")
    L.append("!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0")
    L.append(" %2d  0.10  1.00  1.00  1.00  1.00     %.4f   %.6f   %.4f   0.000   0.000" % (ncy, TTH_MIN, TTH_STEP, TTH_MAX))
    L.append("!")
    L.append("      %2d    !Number of refined parameters" % (16 if refined else 0))
    L.append("!")
    L.append("!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1")
    L.append("  %.5f  %s  0.00000   0.00  0.00000   0.00 0.000000    0.00   0" % (v["Zero"], c["Zero"]))
    L.append("!   Background coefficients/codes  for Pattern#  1")
    L.append("  %.4f  %.4f  %.4f      0.0000      0.0000      0.0000" % (v["b0"], v["b1"], v["b2"]))
    L.append("    %s      %s      %s       0.000       0.000       0.000" % (c["b0"], c["b1"], c["b2"]))
    L.append("!-------------------------------------------------------------------------------")
    L.append("!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00")
    L.append("!-------------------------------------------------------------------------------")
    L.append("Corundum")
    L.append("!")
    L.append("!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More")
    L.append("   2   0   0 %.1f %.1f %.1f   0   0   0   0   0          0.000   0   7   0" % PO_AXIS)
    L.append("!")
    L.append("R -3 c                   <--Space group symbol")
    L.append("!Atom Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes")
    L.append("!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes")
    L.append("Al   AL      0.00000  0.00000  %.5f  0.00000   0.33333   0   0   2    0" % v["Z_Al"])
    L.append("                0.00     0.00    %s     0.00      0.00" % c["Z_Al"])
    L.append("    %.5f  %.5f  %.5f  %.5f  %.5f   %.5f" % (b11, b22, b33, b12, b13, b23))
    if size_in_lorsiz:
        L.append("     %s    0.00   %s    0.00     0.00      0.00" % (c["B11_Al"], c["B33_Al"]))
    else:
        L.append("     %s   %s   %s   %s     0.00      0.00" % (c["B11_Al"], c["B11_Al"], c["B33_Al"], half11))
    L.append("O    O       %.5f  0.00000  0.25000  %.5f   0.50000   0   0   0    0" % (v["X_O"], v["Biso_O"]))
    L.append("                %s     0.00     0.00    %s      0.00" % (c["X_O"], c["Biso_O"]))
    L.append("!-------> Profile Parameters for Pattern #  1")
    L.append("!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model")
    L.append("  %.5f       0.00000   0.00000   0.00000   0.00000   0.00000       0" % v["Scale"])
    L.append("    %s     0.000     0.000     0.000     0.000     0.000" % c["Scale"])
    L.append("!       U         V          W           X           Y        GauSiz   LorSiz Size-Model")
    if size_in_lorsiz:
        L.append("   %.6f   0.000000   0.000000   %.6f   0.000000   0.000000   %.6f  -10" % (v["U"], v["X"], lorsiz(v["Y"])))
        L.append("    %s      0.000      0.000    %s      0.000      0.000    %s" % (c["U"], c["X"], c["Y"]))
    else:
        L.append("   %.6f   0.000000   0.000000   %.6f   %.6f   0.000000   0.000000    0" % (v["U"], v["X"], v["Y"]))
        L.append("    %s      0.000      0.000    %s    %s      0.000      0.000" % (c["U"], c["X"], c["Y"]))
    L.append("!     a          b         c        alpha      beta       gamma      #Cell Info")
    L.append("   %.6f   %.6f  %.6f  90.000000  90.000000 120.000000   " % (v["Cell_A"], v["Cell_A"], v["Cell_C"]))
    L.append("  %s  %s  %s    0.00000    0.00000    0.00000" % (c["Cell_A"], c["Cell_A"], c["Cell_C"]))
    L.append("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L")
    L.append("  %.5f  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000" % v["Pref1"])
    L.append("    %s     0.00     0.00     0.00     0.00     0.00     0.00     0.00" % c["Pref1"])
    return "\n".join(L) + "\n"


def main():
    os.makedirs(HERE, exist_ok=True)
    x = TTH_MIN + TTH_STEP * np.arange(int(round((TTH_MAX - TTH_MIN) / TTH_STEP)) + 1)
    ycalc = pattern(TRUE, x)
    yobs = np.random.default_rng(SEED).poisson(ycalc).astype(float)
    write_xy_pattern(os.path.join(HERE, "micro.dat"),
                     ["Corundum with sample broadening, preferred orientation and anisotropic Al,",
                      "simulated constant-wavelength neutron pattern (%.3f A); 2theta, counts, sigma" % LAMBDA,
                      "made by scripts/gen_micro_job_fixture.py (cctbx structure factors, seed %d)" % SEED,
                      "five heading lines after XYDATA, the INTER line the last of them"],
                     x, yobs, TTH_STEP)
    with open(os.path.join(HERE, "micro_calc.txt"), "w") as fh:
        fh.write("# noise-free pattern at the true values: 2theta, counts\n")
        for xi, yi in zip(x, ycalc):
            fh.write("%9.3f %14.5f\n" % (xi, yi))
    with open(os.path.join(HERE, "micro.irf"), "w") as fh:
        fh.write("Simulated high-resolution neutron powder diffractometer\n")
        fh.write("JOBT neut\n")
        fh.write("WAVE %.4f %.4f 0.0\n" % (LAMBDA, LAMBDA))
        fh.write("! U V W X Y Z of the instrument\n")
        fh.write("%.6f %.6f %.6f %.6f %.6f %.6f\n" % tuple(INSTR[k] for k in "UVWXYZ"))
    with open(os.path.join(HERE, "micro.pcr"), "w") as fh:
        fh.write(pcr_text(START, 30, "Corundum, sample broadening, March-Dollase and anisotropic Al (neutrons)"))
    with open(os.path.join(HERE, "micro_lorsiz.pcr"), "w") as fh:
        fh.write(pcr_text(START, 30, "Corundum, isotropic size in LorSiz, March-Dollase and anisotropic Al (neutrons)",
                          size_in_lorsiz=True))
    with open(os.path.join(HERE, "micro_true.pcr"), "w") as fh:
        fh.write(pcr_text(TRUE, 1, "Corundum at the true values of the simulation", refined=False))
    with open(os.path.join(HERE, "true_values.txt"), "w") as fh:
        fh.write("# Values micro.dat was simulated with (scripts/gen_micro_job_fixture.py)\n")
        fh.write("# lambda=%r bkpos=%r wdt=%r seed=%d axis=%r instrument=%r\n" % (LAMBDA, BKPOS, WDT, SEED, PO_AXIS, INSTR))
        fh.write("%-10s %r\n" % ("Lambda", LAMBDA))
        for k, val in TRUE.items():
            fh.write("%-10s %r\n" % (k, val))
        fh.write("%-10s %r\n" % ("LorSiz", lorsiz(TRUE["Y"])))
        fh.write("%-10s %r\n" % ("App_size", apparent_size(TRUE)))
        fh.write("%-10s %r\n" % ("Max_strain", max_strain(TRUE)))


if __name__ == "__main__":
    main()
