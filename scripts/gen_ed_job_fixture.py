#!/usr/bin/python3
"""Simulated energy-dispersive X-ray powder pattern of fluorite for the
end-to-end test of an energy-dispersive job (tests/data/engine/ed_job/).

Fluorite CaF2, F m -3 m, a = 5.4626 A, Ca at 0,0,0 and F at 1/4,1/4,1/4 with
isotropic B. Squared structure factors come from cctbx with its
International Tables (it1992) X-ray form factors and no anomalous terms:
the engine takes the form factors at sin(theta)/lambda = 1/(2d), which does
not depend on the energy, and no anomalous dispersion for an
energy-dispersive pattern. The detector sits at the fixed angle 2theta = 8
degrees, so the calibration is dtt1 = 12.398419 / (2 sin 4 degrees) keV A;
its second-order term dtt2 (StE2) is 0.3 keV A^2.

With s = 1/d, a reflection lies at the energy E = Zero + dtt1 s + dtt2 s^2;
with E0 = dtt1 s its Gaussian and Lorentzian widths are
    HG^2 = U E0^2 + V E0 + W,    HL = X E0 + Y,
combined into the Thompson-Cox-Hastings pseudo-Voigt of FWHM H and mixing
eta; the profile at offset D is
    [eta 0.63662 / (1 + 4 x2) + (1 - eta) 0.939437 exp(-2.77259 x2)] / H,
x2 = (D / H)^2, cut at Wdt FWHM on each side. The integrated intensity of a
reflection is
    Scale * multiplicity * d^2 * |F|^2
(the energy-dispersive intensity factor d^2: no polarisation, no Lorentz
factor in angle, no incident spectrum). The background is
b0 + b1 t + b2 t^2 with t = E / Bkpos - 1. Counts are Poisson deviates from
a fixed seed; sigma is the square root of the expected count (weights
from the observed counts would pull the fit about one count low).

Files: caf2_ed.dat (the counts), caf2_ed_true.xy and caf2_ed_pv_true.xy
(the noise-free pattern of the true model with the Thompson-Cox-Hastings
pseudo-Voigt and with the pseudo-Voigt of profile 5, whose FWHM is HG and
whose mixing is eta = X E0 + Shape1) with their calculation-only control
files caf2_ed_true.pcr and caf2_ed_pv_true.pcr; the control files of three
jobs that start from a displaced model (scale, both B's, U, W, Zero and
three background coefficients refined, V, X, Y fixed): caf2_ed.pcr refines
the cell with the calibration known, caf2_ed_ste1.pcr the calibration dtt1
with the cell known (in a pattern of one detector angle only dtt1/a is
determined), caf2_ed_ste2.pcr dtt1 and dtt2; true_values.txt with the true
values and, per job, the weighted least-squares solution of this model by
scipy with its standard deviations and chi-square.

Run with Debian's Python 3: /usr/bin/python3 scripts/gen_ed_job_fixture.py
"""
import math
import os

import numpy as np
from cctbx import crystal, miller, xray
from cctbx.array_family import flex
from scipy.optimize import least_squares

from powder_sim import tch, write_xy_pattern

TWO_THETA = 8.0
TRUE = dict(Scale=2.0e-3, Cell_A=5.4626, StE1=12.398419 / (2.0 * math.sin(math.radians(TWO_THETA / 2.0))),
            StE2=0.3, Biso_Ca=0.45, Biso_F=0.70, U=6.0e-5, W=0.030, Zero=0.080, b0=200.0, b1=-80.0, b2=60.0)
FIXED = dict(V=0.0, X=0.0020, Y=0.050)
# The mixing eta = X E0 + Shape1 of the pseudo-Voigt (profile 5) of the
# second calculated pattern.
PV_SHAPE1 = 0.30
START = dict(Scale=1.6e-3, Cell_A=5.4600, StE1=88.70, StE2=0.0, Biso_Ca=0.80, Biso_F=1.00, U=1.0e-4, W=0.050, Zero=0.0,
             b0=180.0, b1=0.0, b2=0.0)
# The jobs: the cell refined with the calibration known, the calibration
# dtt1 refined with the cell known, and both calibration terms refined.
JOBS = {"caf2_ed": ["Scale", "Cell_A", "Biso_Ca", "Biso_F", "U", "W", "Zero", "b0", "b1", "b2"],
        "caf2_ed_ste1": ["Scale", "StE1", "Biso_Ca", "Biso_F", "U", "W", "Zero", "b0", "b1", "b2"],
        "caf2_ed_ste2": ["Scale", "StE1", "Biso_Ca", "Biso_F", "U", "W", "Zero", "b0", "b1", "b2", "StE2"]}
BKPOS, WDT = 50.0, 20.0
E_MIN, E_STEP, E_MAX = 18.0, 0.02, 100.0
SEED = 20261219
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "engine", "ed_job")


def reflections(m):
    """(E, h, k, l, multiplicity, d, |F|^2) of every reflection of the model
    m whose peak lies inside the energy range."""
    a = m["Cell_A"]
    sym = crystal.symmetry(unit_cell=(a, a, a, 90, 90, 90), space_group_symbol="F m -3 m")
    sc = flex.xray_scatterer([
        xray.scatterer("Ca", site=(0, 0, 0), b=m["Biso_Ca"]),
        xray.scatterer("F", site=(0.25, 0.25, 0.25), b=m["Biso_F"]),
    ])
    xs = xray.structure(crystal_symmetry=sym, scatterers=sc)
    xs.scattering_type_registry(table="it1992")
    d_min = m["StE1"] / (E_MAX + 5.0)
    ms = miller.build_set(sym, anomalous_flag=False, d_min=d_min)
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    out = []
    for (h, k, l), fc, mult in zip(f.indices(), f.data(), ms.multiplicities().data()):
        f2 = abs(fc) ** 2
        if f2 < 1e-6:
            continue
        d = sym.unit_cell().d((h, k, l))
        s = 1.0 / d
        e = m["Zero"] + m["StE1"] * s + m["StE2"] * s * s
        if E_MIN <= e <= E_MAX:
            out.append((e, h, k, l, int(mult), d, f2))
    return sorted(out)


def calculated(x, m, cut=True, npr=7):
    """The pattern of the model m at the energies x (without the cut of the
    peaks at Wdt FWHM when cut is false: the smooth function whose
    derivatives the least squares take). Profile 7 is the
    Thompson-Cox-Hastings pseudo-Voigt; profile 5 the pseudo-Voigt of FWHM
    H = HG and mixing eta = X E0 + Shape1."""
    t = x / BKPOS - 1.0
    y = m["b0"] + m["b1"] * t + m["b2"] * t * t
    for e, h, k, l, mult, d, f2 in reflections(m):
        e0 = m["StE1"] / d
        hg = math.sqrt(max(m["U"] * e0 * e0 + FIXED["V"] * e0 + m["W"], 1e-12))
        hl = FIXED["X"] * e0 + FIXED["Y"]
        H, eta = tch(hg, hl) if npr == 7 else (hg, FIXED["X"] * e0 + PV_SHAPE1)
        inten = m["Scale"] * mult * d * d * f2
        u = ((x - e) / H) ** 2
        prof = (eta * 0.63662 / (1 + 4 * u) + (1 - eta) * 0.939437 * np.exp(-2.77259 * u)) / H
        y = y + (np.where(u <= WDT * WDT, inten * prof, 0.0) if cut else inten * prof)
    return y


def least_squares_solution(x, yobs, sig, names):
    """The weighted least-squares solution of the pattern for the refined
    names, from the starting model, with the standard deviations scaled by
    the goodness of fit (as the engine gives them)."""
    typical = dict(Scale=1e-3, Cell_A=1e-3, StE1=1e-2, StE2=1e-2, Biso_Ca=0.1, Biso_F=0.1, U=1e-5, W=1e-2, Zero=1e-2,
                   b0=1.0, b1=1.0, b2=1.0)
    step = np.array([typical[n] for n in names])

    def model(u):
        m = dict(TRUE)
        m.update(dict(zip(names, u * step)))
        return m

    def residuals(u, cut=True):
        return (yobs - calculated(x, model(u), cut)) / sig

    r = least_squares(residuals, np.array([START[n] for n in names]) / step, xtol=1e-12, ftol=1e-12, gtol=1e-12)
    # The covariance from a central-difference Jacobian at the solution.
    jac = np.array([(residuals(r.x + e, False) - residuals(r.x - e, False)) / 2e-3
                    for e in np.eye(len(names)) * 1e-3]).T / step
    chi2 = float((r.fun ** 2).sum()) / (len(x) - len(names))
    cov = np.linalg.inv(jac.T @ jac) * chi2
    return r.x * step, np.sqrt(np.diag(cov)), chi2


def start_model(names):
    """The starting model of a job: the refined names displaced, the others
    at their true values."""
    return {n: START[n] if n in names else v for n, v in TRUE.items()}


PCR = """COMM Fluorite, simulated energy-dispersive X-ray pattern, detector at 2theta = 8 degrees
! Files => DAT-file: caf2_ed,  PCR-file: caf2_ed
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
   0{npr:4d}   1   0   0   0   0   0   0   0   0   0   0   0   0   2   0   0   0
!
!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   1   0   1   0   0   0   0   3  10   1   1   0   0   0   0
!
!  Bkpos      Wdt    Iabscor for Pattern#  1
{bkpos:12.3f}{wdt:8.4f}     0
!
!NCY  Eps  R_at  R_an  R_pr  R_gl      Emin       <Step>       Emax
 30  0.10  1.00  1.00  1.00  1.00{emin:11.4f}{estep:11.6f}{emax:11.4f}
!
{nref:8d}    !Number of refined parameters
!
!    Zero    Code      StE1    Code      StE2    Code    2sinTh  -> Patt# 1
{zero:10.4f}{c_Zero:8.2f}{ste1:10.4f}{c_StE1:8.2f}{ste2:10.4f}{c_StE2:8.2f}{tth:10.3f}
!   Background coefficients/codes  for Pattern#  1
{b0:8.2f}{b1:12.4f}{b2:12.4f}      0.0000      0.0000      0.0000
{c_b0:10.3f}{c_b1:12.3f}{c_b2:12.3f}       0.000       0.000       0.000
!-------------------------------------------------------------------------------
!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00
!-------------------------------------------------------------------------------
Fluorite
!
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   2   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0{npr:4d}   0
!
F m -3 m                 <--Space group symbol
!Atom Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes
Ca   CA      0.00000  0.00000  0.00000{bca:9.5f}  0.0208333   0   0   0    0
                0.00     0.00     0.00{c_Biso_Ca:9.2f}      0.00
F    F       0.25000  0.25000  0.25000{bf:9.5f}  0.0416667   0   0   0    0
                0.00     0.00     0.00{c_Biso_F:9.2f}      0.00
!-------> Profile Parameters for Pattern #  1
!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model
{scale:12.6e}{shape1:10.5f}   0.00000   0.00000   0.00000   0.00000       0
{c_Scale:12.5f}     0.000     0.000     0.000     0.000     0.000
!       U         V          W           X           Y        GauSiz   LorSiz Size-Model
{u:11.7f}{v:11.6f}{w:11.6f}{x:11.6f}{y:11.6f}   0.000000   0.000000    0
{c_U:10.3f}      0.000{c_W:11.3f}      0.000      0.000      0.000      0.000
!     a          b         c        alpha      beta       gamma      #Cell Info
{a:11.6f}{a:11.6f}{a:11.6f}  90.000000  90.000000  90.000000
{c_Cell_A:11.5f}{c_Cell_A:11.5f}{c_Cell_A:11.5f}    0.00000    0.00000    0.00000
!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L
  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000
     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00
"""


def control_file(model, refined, npr=7):
    """The control file of the model with the refined names (codewords
    10 k + 1 in the order of the names; none: a calculation of the model)."""
    codes = {"c_" + n: 0.0 for n in TRUE}
    for k, n in enumerate(refined, start=1):
        codes["c_" + n] = 10.0 * k + 1.0
    return PCR.format(npr=npr, shape1=PV_SHAPE1 if npr == 5 else 0.0, nref=len(refined), bkpos=BKPOS, wdt=WDT,
                      emin=E_MIN, estep=E_STEP, emax=E_MAX,
                      zero=model["Zero"], ste1=model["StE1"], ste2=model["StE2"], tth=TWO_THETA, b0=model["b0"],
                      b1=model["b1"], b2=model["b2"], bca=model["Biso_Ca"], bf=model["Biso_F"],
                      scale=model["Scale"], u=model["U"], v=FIXED["V"], w=model["W"], x=FIXED["X"], y=FIXED["Y"],
                      a=model["Cell_A"], **codes)


def main():
    x = E_MIN + E_STEP * np.arange(int(round((E_MAX - E_MIN) / E_STEP)) + 1)
    ycalc = calculated(x, TRUE)
    yobs = np.random.default_rng(SEED).poisson(ycalc).astype(float)
    sig = np.sqrt(ycalc)
    os.makedirs(HERE, exist_ok=True)
    write_xy_pattern(os.path.join(HERE, "caf2_ed.dat"),
                     ["Fluorite, simulated energy-dispersive X-ray pattern, detector at 2theta = %.1f degrees"
                      % TWO_THETA,
                      "columns: energy (keV), counts, sigma = sqrt(expected counts)",
                      "made by scripts/gen_ed_job_fixture.py (cctbx structure factors, seed %d)" % SEED,
                      "five heading lines follow XYDATA; the points start on line 7"],
                     x, yobs, E_STEP, sigma=sig)
    # The noise-free pattern of the true model, for the check of the
    # engine's calculated pattern point by point.
    with open(os.path.join(HERE, "caf2_ed_true.xy"), "w") as fh:
        fh.write("# energy (keV) and the noise-free pattern of the true model\n")
        for xi, yi in zip(x, ycalc):
            fh.write("%9.3f %.6f\n" % (xi, yi))
    with open(os.path.join(HERE, "caf2_ed_true.pcr"), "w") as fh:
        fh.write(control_file(TRUE, []))
    # The same model with the pseudo-Voigt of profile 5.
    with open(os.path.join(HERE, "caf2_ed_pv_true.xy"), "w") as fh:
        fh.write("# energy (keV) and the noise-free pattern of the true model with profile 5\n")
        for xi, yi in zip(x, calculated(x, TRUE, npr=5)):
            fh.write("%9.3f %.6f\n" % (xi, yi))
    with open(os.path.join(HERE, "caf2_ed_pv_true.pcr"), "w") as fh:
        fh.write(control_file(TRUE, [], npr=5))
    # The data as written (counts and sigmas rounded) for the reference fit.
    written = np.loadtxt(os.path.join(HERE, "caf2_ed.dat"), skiprows=6)
    with open(os.path.join(HERE, "true_values.txt"), "w") as fh:
        fh.write("# Values the pattern caf2_ed.dat was simulated with (scripts/gen_ed_job_fixture.py)\n")
        fh.write("# two_theta=%r bkpos=%r wdt=%r seed=%d\n" % (TWO_THETA, BKPOS, WDT, SEED))
        fh.write("# fixed: " + " ".join("%s=%r" % kv for kv in FIXED.items()) + "\n")
        fh.write("# then per job: the weighted least-squares solution of the same model by scipy\n")
        fh.write("# (name, value, standard deviation) and its chi-square\n")
        for k, v in TRUE.items():
            fh.write("%-8s %r\n" % (k, v))
        for job, names in JOBS.items():
            with open(os.path.join(HERE, job + ".pcr"), "w") as pc:
                pc.write(control_file(start_model(names), names))
            val, sd, chi2 = least_squares_solution(written[:, 0], written[:, 1], written[:, 2], names)
            fh.write("job %s chi2 %.6f\n" % (job, chi2))
            for n, v, e in zip(names, val, sd):
                fh.write("lsq %s %-8s %.10g %.6g\n" % (job, n, v, e))


if __name__ == "__main__":
    main()
