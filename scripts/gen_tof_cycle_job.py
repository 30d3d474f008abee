"""The time-of-flight job of the cycle benchmark (bench/bench_tof_cycle.cpp):
anglesite, PbSO4 (P n m a, the structure of the PbSO4 jobs of
tests/data/engine/pbso4_job), on one backscattering bank of a long-flight-path
diffractometer: Dtt1 = 22000 us/A, d from 0.85 to 3.6 A (TOF 18700 to 79200
us) in 5,000 points of constant relative step, back-to-back exponentials
convoluted with a pseudo-Voigt (profile 9) of Gaussian width Sig-1 d^2 + Sig-0
and Lorentzian width Gam-1 d, rise alph1 / d and decay beta0 + beta1 / d^4,
a window of 8 full widths (the default).

27 refined parameters, as many as the neutron PbSO4 job: scale, zero,
four background coefficients, eleven coordinates, three B's, the cell, Sig-1,
Gam-1, alph1 and beta0, started away from the values the pattern was
simulated with.

The counts are the engine's own calculated pattern of the true model (a run
without refinement over a flat pattern) with counting noise (normal of
variance the count, rounded):

    python3 scripts/gen_tof_cycle_job.py build/release/bin/tessicon

writes tests/data/engine/tof_cycle_job/pbso4_tof.{pcr,dat}.
"""
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "engine", "tof_cycle_job")

DTT1 = 22000.0
TMIN, TMAX, NPTS = 18700.0, 79200.0, 5000
SEED = 20261230
SCALE, BKG = 40.0, 180.0
# Sig-1, Sig-0, Gam-1, alph1, beta0, beta1 of the truth.
SIG1, SIG0, GAM1, ALPH1, BETA0, BETA1 = 160.0, 25.0, 4.0, 0.15, 0.020, 0.0040

sys.path.insert(0, HERE)
from gen_engine_pbso4_job import ATOMS as PBSO4_ATOMS, atom_lines, cell_lines, engine_profile  # noqa: E402

# The structure of the PbSO4 jobs with this job's codes of x, y, z and B.
CODES = [("51.00", "0.00", "61.00", "161.00"), ("71.00", "0.00", "81.00", "171.00"),
         ("91.00", "0.00", "101.00", "181.00"), ("111.00", "0.00", "121.00", "181.00"),
         ("131.00", "141.00", "151.00", "181.00")]
ATOMS = [a[:7] + (cds,) + a[8:] for a, cds in zip(PBSO4_ATOMS, CODES)]


def times():
    r = (TMAX / TMIN) ** (1.0 / (NPTS - 1))
    return [TMIN * r ** i for i in range(NPTS)]


def pcr(ncy, refine=True, start=False, prf=0):
    c = lambda s: s if refine else "0.00"
    nref = 27 if refine else 0
    sig1, gam1, alph1, beta0 = SIG1, GAM1, ALPH1, BETA0
    scale, zero, bkg = SCALE, 0.0, BKG
    if start:
        sig1, gam1, alph1, beta0 = 1.1 * sig1, 0.8 * gam1, 0.9 * alph1, 1.1 * beta0
        scale, zero, bkg = 0.92 * scale, 3.0, 1.05 * bkg
    L = []
    L.append("COMM PbSO4 (anglesite), simulated neutron time-of-flight pattern, backscattering bank")
    L.append("! Files => DAT-file: pbso4_tof,  PCR-file: pbso4_tof")
    L.append("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut")
    L.append("  -1   9   1   0   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0")
    L.append("!")
    L.append("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana")
    L.append(f"   0   0   1   0   1   0   0   0   0   {prf}  10   0   1   0   0   0   0")
    L.append("!")
    L.append("!  Bkpos      Wdt    Iabscor for Pattern#  1")
    L.append("   40000.000   8.0000     0")
    L.append("!")
    L.append("!NCY  Eps  R_at  R_an  R_pr  R_gl    TOF-min      <Step>       TOF-max")
    step = (TMAX - TMIN) / (NPTS - 1)
    L.append(f"{ncy:3d}  0.10  1.00  1.00  1.00  1.00   {TMIN:10.4f}  {step:10.4f}  {TMAX:10.4f}")
    L.append("!")
    L.append(f"      {nref:2d}    !Number of refined parameters")
    L.append("!")
    L.append("!    Zero    Code      Dtt1    Code      Dtt2    Code   2ThetaBank  -> Patt# 1")
    L.append(f"    {zero:6.3f}   {c('11.00'):>5s} {DTT1:9.3f}    0.00     0.000    0.00   150.000")
    L.append("!   Background coefficients/codes  for Pattern#  1")
    L.append(f"    {bkg:8.4f}      0.0000      0.0000      0.0000      0.0000      0.0000")
    L.append(f"      {c('21.000'):>6s}      {c('31.000'):>6s}      {c('41.000'):>6s}      {c('191.00'):>6s}"
             "       0.000       0.000")
    L.append("!-------------------------------------------------------------------------------")
    L.append("!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00")
    L.append("!-------------------------------------------------------------------------------")
    L.append("PbSO4 anglesite")
    L.append("!")
    L.append("!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More")
    L.append("   5   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0   9   0")
    L.append("!")
    L.append("P n m a                  <--Space group symbol")
    L.append("!Atom Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes")
    L += atom_lines(ATOMS, start, c)
    L.append("!-------> Profile Parameters for Pattern #  1")
    L.append("!  Scale       Extinc      Bov     Str1     Str2     Str3    Strain-Model")
    L.append(f"   {scale:9.4f}   0.0000   0.0000   0.0000   0.0000   0.0000       0")
    L.append(f"       {c('201.00'):>6s}     0.00     0.00     0.00     0.00     0.00")
    L.append("!     Sig-2      Sig-1      Sig-0        Xt         Yt         Z1      Z0      Size-Model")
    L.append(f"      0.000   {sig1:8.3f}   {SIG0:8.3f}      0.000      0.000      0.000      0.000   0")
    L.append(f"       0.00     {c('211.00'):>6s}       0.00       0.00       0.00       0.00       0.00")
    L.append("!    Gam-2     Gam-1     Gam-0     LStr       LSiz")
    L.append(f"     0.000   {gam1:7.3f}     0.000     0.000     0.000")
    L.append(f"      0.00    {c('221.00'):>6s}      0.00      0.00      0.00")
    L += cell_lines(start, [c('231.00000'), c('241.00000'), c('251.00000')])
    L.append("!      Pref1      Pref2        alph0       beta0       alph1       beta1")
    L.append(f"    0.000000    0.000000    0.000000    {beta0:8.6f}    {alph1:8.6f}    {BETA1:8.6f}")
    L.append(f"        0.00        0.00        0.00      {c('261.00'):>6s}      {c('271.00'):>6s}        0.00")
    L.append("!Absorption correction parameters")
    L.append("   0.00000    0.00   0.00000    0.00            ABS: ABSCOR1  ABSCOR2")
    return "\n".join(L) + "\n"


def xy(path, comments, counts):
    lines = ["XYDATA"] + ["! " + c for c in comments] + ["!"] * (5 - len(comments))
    for t, y in zip(times(), counts):
        lines.append(f"{t:11.3f} {y:10.1f} {math.sqrt(max(1.0, y)):10.4f}")
    with open(path, "w") as fh:
        fh.write("\n".join(lines) + "\n")


def simulate(engine):
    return engine_profile(engine, pcr(1, refine=False, prf=3).replace("pbso4_tof", "calc"),
                          lambda path: xy(path, ["flat"], [300.0] * NPTS), NPTS, "tof_cycle_job_")


def main():
    engine = os.path.abspath(sys.argv[1])
    os.makedirs(OUT, exist_ok=True)
    ycal = simulate(engine)
    rng = random.Random(SEED)
    counts = [float(max(0, round(y + y ** 0.5 * rng.gauss(0.0, 1.0)))) for y in ycal]
    xy(os.path.join(OUT, "pbso4_tof.dat"),
       ["PbSO4 (anglesite), simulated neutron time-of-flight pattern, backscattering bank",
        "columns: time of flight (microseconds), counts, sigma = sqrt(counts)",
        f"made by scripts/gen_tof_cycle_job.py (the engine's own pattern, seed {SEED})",
        "constant relative step dt/t"], counts)
    with open(os.path.join(OUT, "pbso4_tof.pcr"), "w") as fh:
        fh.write(pcr(10, start=True))


if __name__ == "__main__":
    main()
