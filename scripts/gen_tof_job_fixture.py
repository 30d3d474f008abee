#!/usr/bin/python3
"""Simulated neutron time-of-flight pattern of corundum for the end-to-end
time-of-flight job (tests/data/engine/tof_job/).

Corundum, R -3 c (hexagonal axes), Al at (0, 0, z), O at (x, 0, 1/4),
isotropic B; structure factors from cctbx with its neutron scattering
lengths. One detector bank at 2theta = 145 degrees. A reflection of
d-spacing d lies at
    T = Zero + Dtt1 d + Dtt2 d^2
and has the integrated intensity
    Scale * multiplicity * |F|^2 * d^4 sin(theta)
(|F|^2 in the engine's units, scattering lengths in 1e-12 cm: cctbx's fm
squared divided by 100; d^4 sin(theta) the time-of-flight Lorentz factor),
spread over back-to-back exponentials convoluted with a pseudo-Voigt
(scripts/powder_sim.py tof_bb_pv, checked here against a numerical
convolution) with
    alpha = alph0 + alph1 / d,  beta = beta0 + beta1 / d^4,
    sigma^2 = Sig-0 + Sig-1 d^2 + Sig-2 d^4,  gamma = Gam-0 + Gam-1 d + Gam-2 d^2,
and the full width H and Lorentzian fraction eta of the Thompson-Cox-Hastings
pseudo-Voigt of the Gaussian width sqrt(8 ln 2 sigma^2) and gamma, on the
background b0 + b1 t + b2 t^2, t = TOF / Bkpos - 1. The points have a
constant relative step (dt / t fixed, as time-of-flight data are binned).
Each reflection is calculated over the window of the control file's Wdt:
from (2 ln 2 / alpha + H) Wdt before its position to (2 ln 2 / beta + H) Wdt
after.
Counts are Poisson deviates from a fixed seed; sigma is the root of the count.

Files written:
- al2o3_tof.dat: the pattern (instrument code 10, x per point);
- al2o3_tof.pcr: the job, model displaced from the truth (the cell by 0.3 %),
  13 parameters refined, the reflection windows rebuilt every cycle (Ias 1);
- al2o3_true.pcr: the same job at the true model with nothing refined;
- calc_true.txt: the noise-free pattern at the true model, one value per point;
- al2o3_irf.pcr, bank.irf: the true job with the instrument in a
  resolution file (the control file holds zero shifts); its pattern is
  calc_true.txt;
- al2o3_bank.dat, al2o3_code14.pcr: the same counts as a bank of a
  multi-bank file (instrument code 14, intensities read times 1000) and the
  true job for it;
- al2o3_npr10.pcr, calc_npr10.txt: the same at the true model with the
  profile of two regimes (epithermal and thermal, npr 10) and the absorption
  exp(-ABS1 lambda) (model 3), nothing refined;
- al2o3_npr13.pcr, calc_npr13.txt: likewise with the Ikeda-Carpenter pulse
  convoluted with the pseudo-Voigt (npr 13);
- al2o3_zero150.pcr, calc_zero150.txt: the true job with a zero of 150
  microseconds;
- al2o3_mgo.pcr, calc_mgo.txt: the true job with MgO as a second phase;
- al2o3_excluded.pcr: the true job with the points from 9000 to 9500
  microseconds excluded (its pattern elsewhere is calc_true.txt);
- true_values.txt: the values the pattern was made with.

Run with Debian's Python 3: /usr/bin/python3 scripts/gen_tof_job_fixture.py
"""
import math
import os

import numpy as np
from cctbx import crystal, miller, xray
from cctbx.array_family import flex

from powder_sim import (corundum_neutron, tch, tof_bb_pv, tof_bb_pv_numeric, tof_ic_pv, tof_ic_pv_numeric,
                        write_xy_pattern)

TRUE = dict(Scale=100.0, Cell_A=4.7589, Cell_C=12.9910, Z_Al=0.35216, X_O=0.30624, Biso_Al=0.30, Biso_O=0.35,
            Zero=4.0, Sig1=40.0, Gam1=3.0, b0=300.0, b1=-80.0, b2=40.0)
# Fixed (not refined) instrument and shape values.
FIXED = dict(Dtt1=7000.0, Dtt2=-2.0, TwoTheta=145.0, Sig0=4.0, Sig2=0.0, Gam0=0.0, Gam2=0.0,
             alph0=0.0, alph1=0.6, beta0=0.03, beta1=0.005)
# The displaced start of the refinement.
START = dict(Scale=80.0, Cell_A=4.7450, Cell_C=12.9550, Z_Al=0.3500, X_O=0.3100, Biso_Al=0.5, Biso_O=0.5,
             Zero=0.0, Sig1=30.0, Gam1=1.5, b0=280.0, b1=0.0, b2=0.0)
# The epithermal and thermal regimes of the second job (profile 10) and its
# absorption term (model 3: exp(-ABS1 lambda)).
EPITHERMAL = dict(Zerot=2.0, Dtt1t=7005.0, Dtt2t=1.5, xcross=0.9, Width=6.0, alph0=0.0, alph1=1.5, beta0=20.0,
                  beta1=10.0, alph0t=2.0, alph1t=0.5, beta0t=40.0, beta1t=5.0)
ABS1 = 0.05
# The zero of the fourth job, far enough from 0 to move the windows by more
# than the rise side of the narrow peaks.
ZERO_SHIFTED = 150.0
# The second phase of the fifth job, with its own scale and widths.
MGO = dict(a=4.2112, B_Mg=0.30, B_O=0.40, Scale=40.0, Sig1=35.0, Gam1=2.0)
# The Ikeda-Carpenter pulse of the third job (profile 13): alpha = 1 / (alph0
# + alph1 lambda), beta = 1 / beta0, the mixing of the slow part by kappa.
CARPENTER = dict(alph0=0.5, alph1=0.8, beta0=30.0, kappa=30.0)
BKPOS, WDT = 10000.0, 20.0
T_MIN, T_MAX, REL_STEP = 4500.0, 18000.0, 0.0004
SEED = 20261219
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "engine", "tof_job")


def points():
    n = int(math.floor(math.log(T_MAX / T_MIN) / math.log(1.0 + REL_STEP))) + 1
    return np.array([round(T_MIN * (1.0 + REL_STEP) ** i, 3) for i in range(n)])


def reflections(m, structure=corundum_neutron):
    sym, xs = structure(m)
    d_min = 0.9 * (T_MIN - 600.0) / FIXED["Dtt1"]
    ms = miller.build_set(sym, anomalous_flag=False, d_min=d_min)
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    out = []
    for (h, k, l), fc, mult in zip(f.indices(), f.data(), ms.multiplicities().data()):
        f2 = abs(fc) ** 2
        if f2 < 1e-8:
            continue
        out.append((sym.unit_cell().d((h, k, l)), int(mult), 0.01 * f2))
    return sorted(out)


def erfc(v):
    return math.erfc(v)


def peak(d, m, npr):
    """Position, rise and decay constants
    of a reflection of d-spacing d: back-to-back exponentials whose rates are
    linear in 1/d (npr 9), or the epithermal and thermal regimes mixed by the
    switch n = erfc(Width (x-cross - 1/d)) / 2, with the reciprocal rates
    linear in d and 1/d (npr 10), or the rates of the Ikeda-Carpenter pulse
    (npr 13)."""
    if npr in (9, 13):
        pos = m["Zero"] + FIXED["Dtt1"] * d + FIXED["Dtt2"] * d * d
        if npr == 9:
            alpha = FIXED["alph0"] + FIXED["alph1"] / d
            beta = FIXED["beta0"] + FIXED["beta1"] / d**4
        else:
            lam = d * 2.0 * math.sin(math.radians(FIXED["TwoTheta"] / 2.0))
            alpha = 1.0 / (CARPENTER["alph0"] + CARPENTER["alph1"] * lam)
            beta = 1.0 / CARPENTER["beta0"]
        return pos, alpha, beta
    e = EPITHERMAL
    n = 0.5 * erfc(e["Width"] * (e["xcross"] - 1.0 / d))
    te = m["Zero"] + FIXED["Dtt1"] * d
    tt = e["Zerot"] + e["Dtt1t"] * d - e["Dtt2t"] / d
    pos = n * te + (1.0 - n) * tt
    alpha = 1.0 / (n * (e["alph0"] + e["alph1"] * d) + (1.0 - n) * (e["alph0t"] - e["alph1t"] / d))
    beta = 1.0 / (n * (e["beta0"] + e["beta1"] * d) + (1.0 - n) * (e["beta0t"] - e["beta1t"] / d))
    return pos, alpha, beta


def periclase_neutron(m):
    """The second phase of the two-phase job: MgO, F m -3 m."""
    sym = crystal.symmetry(unit_cell=(MGO["a"],) * 3 + (90, 90, 90), space_group_symbol="F m -3 m")
    sc = flex.xray_scatterer([xray.scatterer("Mg", site=(0, 0, 0), b=MGO["B_Mg"]),
                              xray.scatterer("O", site=(0.5, 0.5, 0.5), b=MGO["B_O"])])
    xs = xray.structure(crystal_symmetry=sym, scatterers=sc)
    xs.scattering_type_registry(table="neutron")
    return sym, xs


def calculated(x, m, npr=9, abs1=0.0, second_phase=False):
    """Noise-free pattern at the points x for the model m, profile npr, the
    absorption factor exp(-abs1 lambda) (lambda = 2 d sin(theta)), with MgO
    as a second phase or not."""
    t = x / BKPOS - 1.0
    y = m["b0"] + m["b1"] * t + m["b2"] * t * t
    add_phase(y, x, reflections(m), m, npr, abs1)
    if second_phase:
        add_phase(y, x, reflections(m, periclase_neutron), dict(m, Scale=MGO["Scale"], Sig1=MGO["Sig1"],
                                                                 Gam1=MGO["Gam1"]), npr, abs1)
    return y


def add_phase(y, x, refl, m, npr, abs1):
    """Adds the reflections refl (d, multiplicity, F^2) with the scale and
    widths of m to the pattern y at the points x."""
    sin_th = math.sin(math.radians(FIXED["TwoTheta"] / 2.0))
    for d, mult, f2 in refl:
        pos, alpha, beta = peak(d, m, npr)
        if pos < T_MIN - 800.0 or pos > T_MAX + 1500.0:
            continue
        sig2 = FIXED["Sig0"] + m["Sig1"] * d * d + FIXED["Sig2"] * d**4
        gam = FIXED["Gam0"] + m["Gam1"] * d + FIXED["Gam2"] * d * d
        H, eta = tch(math.sqrt(8.0 * math.log(2.0) * sig2), gam)
        # The reflection reaches the points from the last one below
        # pos - (2 ln 2 / alpha + H) Wdt to the last one below
        # pos + (2 ln 2 / beta + H) Wdt.
        lo = pos - (2.0 * math.log(2.0) / alpha + H) * WDT
        hi = pos + (2.0 * math.log(2.0) / beta + H) * WDT
        i1 = max(int(np.searchsorted(x, lo, side="left")) - 1, 0)
        i2 = int(np.searchsorted(x, hi, side="left")) - 1
        if i2 < i1:
            continue
        xs = x[i1:i2 + 1]
        absorption = math.exp(-abs1 * 2.0 * d * sin_th)
        if npr == 13:
            shape = tof_ic_pv(xs - pos, d, alpha, beta, H, eta, CARPENTER["kappa"], 2.0 * sin_th)
        else:
            shape = tof_bb_pv(xs - pos, alpha, beta, H, eta)
        y[i1:i2 + 1] += m["Scale"] * mult * f2 * d**4 * sin_th * absorption * shape


def check_shape():
    """The closed form of the shape against a numerical convolution."""
    for dt in (-40.0, -6.0, 0.0, 4.0, 25.0, 150.0):
        a = float(tof_bb_pv(np.array([dt]), 0.6, 0.035, 16.0, 0.25)[0])
        b = tof_bb_pv_numeric(dt, 0.6, 0.035, 16.0, 0.25)
        assert abs(a - b) <= 1e-5 * b, (dt, a, b)
        # The pulse as four exponentials (second differences of step 0.05)
        # against the closed form of the pulse: within 0.3 %.
        a = float(tof_ic_pv(np.array([dt]), 1.5, 0.3, 0.03, 16.0, 0.25, 30.0, 1.9)[0])
        b = tof_ic_pv_numeric(dt, 1.5, 0.3, 0.03, 16.0, 0.25, 30.0, 1.9)
        assert abs(a - b) <= 3e-3 * b, (dt, a, b)


def atom_lines(m, refined):
    c = (lambda code: code if refined else 0.0)
    return (f"Al   AL      0.00000  0.00000  {m['Z_Al']:.5f}  {m['Biso_Al']:.5f}   0.33333   0   0   0    0\n"
            f"                0.00     0.00    {c(51.0):5.2f}    {c(61.0):5.2f}      0.00\n"
            f"O    O       {m['X_O']:.5f}  0.00000  0.25000  {m['Biso_O']:.5f}   0.50000   0   0   0    0\n"
            f"               {c(71.0):5.2f}     0.00     0.00    {c(81.0):5.2f}      0.00\n")


def control_file(m, refined, ncy, npr=9):
    """The job of model m: refined (13 parameters) or not, ncy cycles,
    profile npr (10: with its epithermal-thermal lines and the absorption
    model 3)."""
    c = (lambda code: code if refined else 0.0)
    nref = 13 if refined else 0
    e = EPITHERMAL
    iabs, abs1 = (3, ABS1) if npr == 10 else (0, 0.0)
    zero_t = "" if npr != 10 else f"""!   Zerot/Code    Dtt1t/Code    Dtt2t/Code    x-cross/Code   Width/Code
  {e['Zerot']:12.4f}  {e['Dtt1t']:12.4f}  {e['Dtt2t']:12.4f}  {e['xcross']:12.4f}  {e['Width']:12.4f}
          0.00          0.00          0.00          0.00          0.00
"""
    exp_t = "" if npr != 10 else f"""!     alph0t      beta0t      alph1t      beta1t
  {e['alph0t']:10.6f}  {e['beta0t']:10.6f}  {e['alph1t']:10.6f}  {e['beta1t']:10.6f}
        0.00        0.00        0.00        0.00
"""
    q = CARPENTER
    exps = {9: (FIXED['alph0'], FIXED['beta0'], FIXED['alph1'], FIXED['beta1']),
            10: (e['alph0'], e['beta0'], e['alph1'], e['beta1']),
            13: (q['alph0'], q['beta0'], q['alph1'], q['kappa'])}[npr]
    return f"""COMM Corundum, simulated neutron time-of-flight pattern, bank at 145 degrees
! Files => DAT-file: al2o3_tof,  PCR-file: al2o3_tof
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
  -1  {npr:2d}   1   0   0   0   0   0   0   0   1   0   0   0   0   1   0   0   0
!
!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   1   0   1   0   0   0   0   3  10   1   1   0   0   0   0
!
!  Bkpos      Wdt    Iabscor for Pattern#  1
  {BKPOS:10.3f}  {WDT:6.4f}     {iabs}
!
!NCY  Eps  R_at  R_an  R_pr  R_gl    TOF-min      <Step>       TOF-max
 {ncy:2d}  0.10  1.00  1.00  1.00  1.00   {T_MIN:10.4f}      4.0000  {T_MAX:10.4f}
!
      {nref:2d}    !Number of refined parameters
!
!    Zero    Code      Dtt1    Code      Dtt2    Code   2ThetaBank  -> Patt# 1
  {m['Zero']:8.3f}   {c(11.0):5.2f}  {FIXED['Dtt1']:8.3f}    0.00  {FIXED['Dtt2']:8.3f}    0.00   {FIXED['TwoTheta']:7.3f}
{zero_t}!   Background coefficients/codes  for Pattern#  1
  {m['b0']:10.4f}  {m['b1']:10.4f}  {m['b2']:10.4f}      0.0000      0.0000      0.0000
    {c(21.0):8.3f}    {c(31.0):8.3f}    {c(41.0):8.3f}       0.000       0.000       0.000
!-------------------------------------------------------------------------------
!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00
!-------------------------------------------------------------------------------
Corundum
!
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   2   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0  {npr:2d}   0
!
R -3 c                   <--Space group symbol
!Atom Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes
{atom_lines(m, refined)}!-------> Profile Parameters for Pattern #  1
!  Scale       Extinc      Bov     Str1     Str2     Str3    Strain-Model
  {m['Scale']:10.4f}   0.0000   0.0000   0.0000   0.0000   0.0000       0
  {c(91.0):10.2f}     0.00     0.00     0.00     0.00     0.00
!     Sig-2      Sig-1      Sig-0        Xt         Yt         Z1      Z0      Size-Model
  {FIXED['Sig2']:9.3f}  {m['Sig1']:9.3f}  {FIXED['Sig0']:9.3f}      0.000      0.000      0.000      0.000   0
  {0.0:9.2f}  {c(101.0):9.2f}       0.00       0.00       0.00       0.00       0.00
!    Gam-2     Gam-1     Gam-0     LStr       LSiz
  {FIXED['Gam2']:8.3f}  {m['Gam1']:8.3f}  {FIXED['Gam0']:8.3f}     0.000     0.000
  {0.0:8.2f}  {c(111.0):8.2f}      0.00      0.00      0.00
!     a          b         c        alpha      beta       gamma      #Cell Info
   {m['Cell_A']:.6f}   {m['Cell_A']:.6f}  {m['Cell_C']:.6f}  90.000000  90.000000 120.000000
  {c(121.0):9.5f}  {c(121.0):9.5f}  {c(131.0):9.5f}    0.00000    0.00000    0.00000
!      Pref1      Pref2        alph0       beta0       alph1       beta1
    0.000000    0.000000  {exps[0]:10.6f}  {exps[1]:10.6f}  {exps[2]:10.6f}  {exps[3]:10.6f}
        0.00        0.00        0.00        0.00        0.00        0.00
{exp_t}!Absorption correction parameters
  {abs1:8.5f}    0.00   0.00000    0.00            ABS: ABSCOR1  ABSCOR2
"""


# Steps of the central differences of the expected standard deviations.
STEPS = dict(Scale=0.1, Cell_A=1e-4, Cell_C=3e-4, Z_Al=1e-4, X_O=1e-4, Biso_Al=0.01, Biso_O=0.01, Zero=0.1,
             Sig1=0.5, Gam1=0.05, b0=1.0, b1=1.0, b2=1.0)


def expected_sigmas(x, yobs):
    """Standard deviations of the refined values that least squares gives at
    the true model: the roots of the diagonal of (J^T W J)^-1, J the Jacobian
    of the pattern by central differences, W = 1/sigma^2 of the points."""
    cols = []
    for k, h in STEPS.items():
        up, down = dict(TRUE), dict(TRUE)
        up[k] += h
        down[k] -= h
        cols.append((calculated(x, up) - calculated(x, down)) / (2.0 * h))
    J = np.array(cols).T
    w = 1.0 / np.maximum(yobs, 1.0)
    cov = np.linalg.inv(J.T @ (J * w[:, None]))
    return dict(zip(STEPS, np.sqrt(np.diag(cov))))


def two_phase_job():
    """The true job with MgO as a second phase (nothing refined)."""
    q = MGO
    phase2 = f"""!-------------------------------------------------------------------------------
!  Data for PHASE number:   2  ==> Current R_Bragg for Pattern#  1:     0.00
!-------------------------------------------------------------------------------
Periclase
!
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   2   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0   9   0
!
F m -3 m                 <--Space group symbol
!Atom Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes
Mg   MG      0.00000  0.00000  0.00000  {q['B_Mg']:.5f}   0.02083   0   0   0    0
                0.00     0.00     0.00     0.00      0.00
O    O       0.50000  0.50000  0.50000  {q['B_O']:.5f}   0.02083   0   0   0    0
                0.00     0.00     0.00     0.00      0.00
!-------> Profile Parameters for Pattern #  1
!  Scale       Extinc      Bov     Str1     Str2     Str3    Strain-Model
  {q['Scale']:10.4f}   0.0000   0.0000   0.0000   0.0000   0.0000       0
        0.00     0.00     0.00     0.00     0.00     0.00
!     Sig-2      Sig-1      Sig-0        Xt         Yt         Z1      Z0      Size-Model
  {FIXED['Sig2']:9.3f}  {q['Sig1']:9.3f}  {FIXED['Sig0']:9.3f}      0.000      0.000      0.000      0.000   0
       0.00       0.00       0.00       0.00       0.00       0.00       0.00
!    Gam-2     Gam-1     Gam-0     LStr       LSiz
  {FIXED['Gam2']:8.3f}  {q['Gam1']:8.3f}  {FIXED['Gam0']:8.3f}     0.000     0.000
      0.00      0.00      0.00      0.00      0.00
!     a          b         c        alpha      beta       gamma      #Cell Info
   {q['a']:.6f}   {q['a']:.6f}   {q['a']:.6f}  90.000000  90.000000  90.000000
    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000
!      Pref1      Pref2        alph0       beta0       alph1       beta1
    0.000000    0.000000  {FIXED['alph0']:10.6f}  {FIXED['beta0']:10.6f}  {FIXED['alph1']:10.6f}  {FIXED['beta1']:10.6f}
        0.00        0.00        0.00        0.00        0.00        0.00
!Absorption correction parameters
   0.00000    0.00   0.00000    0.00            ABS: ABSCOR1  ABSCOR2
"""
    pcr = control_file(TRUE, False, 1)
    old = "  -1   9   1   0"
    assert old in pcr
    return pcr.replace(old, "  -1   9   2   0") + phase2


def resolution_job():
    """The true job with the instrument in a resolution file (kind 5): the
    file gives Dtt1, Dtt2, Zero, the bank angle, the widths and the
    exponentials; the control file holds zero shifts of them."""
    irf = f"""Corundum bank at 145 degrees, instrumental values
NPROF 9
TOFRG {T_MIN} 4.0 {T_MAX}
D2TOF {FIXED['Dtt1']} {FIXED['Dtt2']} {TRUE['Zero']}
TWOTH {FIXED['TwoTheta']}
SIGMA {FIXED['Sig2']} {TRUE['Sig1']} {FIXED['Sig0']}
GAMMA {FIXED['Gam2']} {TRUE['Gam1']} {FIXED['Gam0']}
ALFBE {FIXED['alph0']} {FIXED['beta0']} {FIXED['alph1']} {FIXED['beta1']}
END
"""
    pcr = control_file(TRUE, False, 1)
    for old, new in (
            ("   1   0   0   0   0   1   0   0   0\n", "   1   5   0   0   0   1   0   0   0\nbank.irf\n"),
            (f"  {TRUE['Zero']:8.3f}    0.00  {FIXED['Dtt1']:8.3f}    0.00  {FIXED['Dtt2']:8.3f}",
             f"  {0.0:8.3f}    0.00  {0.0:8.3f}    0.00  {0.0:8.3f}"),
            (f"  {FIXED['Sig2']:9.3f}  {TRUE['Sig1']:9.3f}  {FIXED['Sig0']:9.3f}", f"  {0.0:9.3f}  {0.0:9.3f}  {0.0:9.3f}"),
            (f"  {FIXED['Gam2']:8.3f}  {TRUE['Gam1']:8.3f}  {FIXED['Gam0']:8.3f}", f"  {0.0:8.3f}  {0.0:8.3f}  {0.0:8.3f}"),
            ("    0.000000    0.000000    0.000000    0.030000    0.600000    0.005000",
             "    0.000000    0.000000    0.000000    0.000000    0.000000    0.000000")):
        assert old in pcr, old
        pcr = pcr.replace(old, new)
    return irf, pcr


def main():
    check_shape()
    x = points()
    ytrue = calculated(x, TRUE)
    yobs = np.random.default_rng(SEED).poisson(ytrue).astype(float)
    os.makedirs(HERE, exist_ok=True)
    write_xy_pattern(os.path.join(HERE, "al2o3_tof.dat"),
                     ["Corundum, simulated neutron time-of-flight pattern, bank at 2theta = 145 degrees",
                      "columns: time of flight (microseconds), counts, sigma = sqrt(counts)",
                      "made by scripts/gen_tof_job_fixture.py (cctbx structure factors, seed %d)" % SEED,
                      "constant relative step dt/t = %g" % REL_STEP],
                     x, yobs, None, x_format="%11.3f")
    with open(os.path.join(HERE, "al2o3_tof.pcr"), "w") as fh:
        fh.write(control_file(START, True, 20))
    with open(os.path.join(HERE, "al2o3_true.pcr"), "w") as fh:
        fh.write(control_file(TRUE, False, 1))
    # The same counts as one bank of a multi-bank file (instrument code 14),
    # which the reader multiplies by 1000: the job's scale and background are
    # 1000 times larger.
    with open(os.path.join(HERE, "al2o3_bank.dat"), "w") as fh:
        fh.write("Corundum, simulated neutron time-of-flight pattern, bank at 2theta = 145 degrees\n")
        fh.write("Instrument: SIMULATED\nTEMP2 295.0\n")
        fh.write("BANK 1 %d %d SLOG\n" % (len(x), len(x)))
        for xi, yi in zip(x, yobs):
            fh.write("%11.3f %10.1f %10.4f\n" % (xi, yi, math.sqrt(max(yi, 1.0))))
    pcr = control_file(dict(TRUE, Scale=1000.0 * TRUE["Scale"], b0=1000.0 * TRUE["b0"], b1=1000.0 * TRUE["b1"],
                            b2=1000.0 * TRUE["b2"]), False, 1)
    old = "   0   0   1   0   1   0   0   0   0   3  10   1"
    assert old in pcr
    with open(os.path.join(HERE, "al2o3_code14.pcr"), "w") as fh:
        fh.write(pcr.replace(old, "   0   0   1   0   1   0   0   0   0   3  14   1"))
    with open(os.path.join(HERE, "al2o3_mgo.pcr"), "w") as fh:
        fh.write(two_phase_job())
    # The true job with the points from 9000 to 9500 microseconds excluded.
    pcr = control_file(TRUE, False, 1)
    for old, new in (("  -1   9   1   0   0", "  -1   9   1   0   1"),
                     ("!\n       0    !Number of refined parameters",
                      "! Excluded regions (LowT  HighT) for Pattern#  1\n     9000.00     9500.00\n!\n"
                      "       0    !Number of refined parameters")):
        assert old in pcr
        pcr = pcr.replace(old, new)
    with open(os.path.join(HERE, "al2o3_excluded.pcr"), "w") as fh:
        fh.write(pcr)
    irf, pcr = resolution_job()
    with open(os.path.join(HERE, "bank.irf"), "w") as fh:
        fh.write(irf)
    with open(os.path.join(HERE, "al2o3_irf.pcr"), "w") as fh:
        fh.write(pcr)
    for npr in (10, 13):
        with open(os.path.join(HERE, "al2o3_npr%d.pcr" % npr), "w") as fh:
            fh.write(control_file(TRUE, False, 1, npr=npr))
    shifted = dict(TRUE, Zero=ZERO_SHIFTED)
    with open(os.path.join(HERE, "al2o3_zero150.pcr"), "w") as fh:
        fh.write(control_file(shifted, False, 1))
    for name, y in (("calc_true.txt", ytrue), ("calc_npr10.txt", calculated(x, TRUE, npr=10, abs1=ABS1)),
                    ("calc_npr13.txt", calculated(x, TRUE, npr=13)), ("calc_zero150.txt", calculated(x, shifted)),
                    ("calc_mgo.txt", calculated(x, TRUE, second_phase=True))):
        with open(os.path.join(HERE, name), "w") as fh:
            fh.write("# Noise-free pattern at the true model (scripts/gen_tof_job_fixture.py): time of flight, counts\n")
            for xi, yi in zip(x, y):
                fh.write("%11.3f %.6f\n" % (xi, yi))
    with open(os.path.join(HERE, "true_values.txt"), "w") as fh:
        fh.write("# Values the pattern al2o3_tof.dat was simulated with (scripts/gen_tof_job_fixture.py)\n")
        fh.write("# fixed: " + " ".join(f"{k}={v!r}" for k, v in FIXED.items()) + "\n")
        fh.write("# bkpos=%r wdt=%r seed=%d points=%d\n" % (BKPOS, WDT, SEED, len(x)))
        fh.write("# name, true value, standard deviation expected of the refinement\n")
        sig = expected_sigmas(x, yobs)
        for k, v in TRUE.items():
            fh.write("%-8s %-10r %.4g\n" % (k, v, sig[k]))


if __name__ == "__main__":
    main()
