"""The constant-wavelength job of the cycle benchmark (bench/bench_tof_cycle.cpp)
of the same size as the corundum time-of-flight job of the engine's tests
(tests/data/engine/tof_job/al2o3_tof): corundum, Al2O3, on a neutron pattern
of 1.014 A from 22.72 to 126.82 degrees in 3,471 steps of 0.03 (d from 2.57
to 0.57 A). The points are the time-of-flight job's 3,471, and so is the
window of 20 full widths; the range generates the same 189 reflections (the
time-of-flight bank's 4,500 to 18,000 microseconds at DIFC 7000 span d from
0.64 to 2.57 A, but its windows take reflections down to d = 0.54 A); the
13 refined parameters stand for the time-of-flight job's (the zero, three
background terms, z and B of Al, x and B of O, the scale, the Gaussian and
Lorentzian widths W and Y in place of Sig-1 and Gam-1, and a and c). The
profile is the pseudo-Voigt (TCH) of the constant-wavelength corundum
example (examples/al2o3_neutron), with its Lorentzian part.

The counts are the engine's own calculated pattern of the true model (a run
without refinement over a flat pattern) with counting noise (normal of
variance the count, rounded); the start is displaced as the time-of-flight
job's is:

    python3 scripts/gen_cw_al2o3_job.py build/release/bin/tessicon

writes tests/data/engine/cw_al2o3_job/al2o3_cw.{pcr,dat}.
"""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "engine", "cw_al2o3_job")

sys.path.insert(0, HERE)
import gen_engine_pbso4_job as pbso4  # noqa: E402

LAMBDA = 1.014
THMIN, STEP, NPTS = 22.72, 0.03, 3471
SEED = 20270103
# The pattern's range as the PbSO4 jobs' writer of data files reads it.
pbso4.KINDS["al2o3_cw"] = dict(rng=(THMIN, STEP, round(THMIN + STEP * (NPTS - 1), 2)))

# True model (that of the constant-wavelength corundum example) and the
# displaced start (the time-of-flight job's offsets: scale and background
# low, the cell short, the widths narrow, z and x off, B at 0.5).
TRUE = dict(scale=2.0, a=4.7589, c=12.991, z=0.35216, x=0.30624, bal=0.3, bo=0.35,
            U=0.06, V=-0.12, W=0.11, Y=0.03, zero=0.05, bkg=(400.0, -60.0, 35.0))
START = dict(TRUE, scale=1.6, a=4.745, c=12.955, z=0.35, x=0.31, bal=0.5, bo=0.5,
             W=0.0825, Y=0.015, zero=0.0, bkg=(380.0, 0.0, 0.0))


def pcr(ncy, refine=True, start=False, prf=1):
    m = START if start else TRUE
    c = lambda s: s if refine else "0.00"
    thmax = round(THMIN + STEP * (NPTS - 1), 2)
    b0, b1, b2 = m["bkg"]
    L = [
        "COMM Corundum, simulated neutron pattern (1.014 A), d from 0.57 to 2.57 A",
        "! Files => DAT-file: al2o3_cw,  PCR-file: al2o3_cw",
        "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
        "   1   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
        "!",
        "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
        f"   0   0   1   0   1   0   0   0   0   {prf}  10   1   1   0   0   0   0",
        "!",
        "! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz ->Patt# 1",
        f" {LAMBDA:8.6f} {LAMBDA:8.6f}  0.0000   80.000 20.0000  0.0000  0.0000    0.00    0.0000",
        "!",
        "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0",
        f"{ncy:3d}  0.10  1.00  1.00  1.00  1.00   {THMIN:9.4f}  {STEP:9.6f}  {thmax:9.4f}   0.000   0.000",
        "!",
        f"      {13 if refine else 0:2d}    !Number of refined parameters",
        "!",
        "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1",
        f"  {m['zero']:7.5f}  {c('11.00')}  0.00000   0.00  0.00000   0.00 0.000000    0.00   0",
        "!   Background coefficients/codes  for Pattern#  1",
        f"  {b0:8.2f}  {b1:10.4f}  {b2:10.4f}      0.0000      0.0000      0.0000",
        f"    {c('21.000')}      {c('31.000')}      {c('41.000')}       0.000       0.000       0.000",
        "!-------------------------------------------------------------------------------",
        "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00",
        "!-------------------------------------------------------------------------------",
        "Corundum",
        "!",
        "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
        "   2   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0   7   0",
        "!",
        "R -3 c                   <--Space group symbol",
        "!Atom Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
        f"Al   AL      0.00000  0.00000  {m['z']:7.5f}  {m['bal']:7.5f}   0.33333   0   0   0    0",
        f"                0.00     0.00    {c('51.00'):>5s}    {c('61.00'):>5s}      0.00",
        f"O    O       {m['x']:7.5f}  0.00000  0.25000  {m['bo']:7.5f}   0.50000   0   0   0    0",
        f"               {c('71.00'):>5s}     0.00     0.00    {c('81.00'):>5s}      0.00",
        "!-------> Profile Parameters for Pattern #  1",
        "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model",
        f"  {m['scale']:6.4f}       0.00000   0.00000   0.00000   0.00000   0.00000       0",
        f"    {c('91.00000'):>8s}     0.000     0.000     0.000     0.000     0.000",
        "!       U         V          W           X           Y        GauSiz   LorSiz Size-Model",
        f"  {m['U']:9.6f}  {m['V']:9.6f}  {m['W']:9.6f}   0.000000  {m['Y']:9.6f}   0.000000   0.000000    0",
        f"      0.000      0.000    {c('101.000'):>7s}      0.000    {c('111.000'):>7s}      0.000      0.000",
        "!     a          b         c        alpha      beta       gamma      #Cell Info",
        f"  {m['a']:9.6f}  {m['a']:9.6f}  {m['c']:9.6f}  90.000000  90.000000 120.000000",
        f"  {c('121.00000'):>9s}  {c('121.00000'):>9s}  {c('131.00000'):>9s}    0.00000    0.00000    0.00000",
        "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L",
        "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
        "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00",
    ]
    return "\n".join(L) + "\n"


def main():
    engine = os.path.abspath(sys.argv[1])
    os.makedirs(OUT, exist_ok=True)
    ycal = pbso4.engine_profile(engine, pcr(1, refine=False, prf=3),
                                lambda path: pbso4.xy(path, "al2o3_cw", ["flat"], [300.0] * NPTS), NPTS, "cw_al2o3_job_")
    assert len(ycal) == NPTS, len(ycal)
    rng = random.Random(SEED)
    counts = [float(max(0, round(y + y ** 0.5 * rng.gauss(0.0, 1.0)))) for y in ycal]
    pbso4.xy(os.path.join(OUT, "al2o3_cw.dat"), "al2o3_cw",
             ["Corundum, simulated neutron pattern (1.014 A), d from 0.57 to 2.57 A",
              "columns: 2theta (degrees), counts, sigma = sqrt(counts)",
              f"made by scripts/gen_cw_al2o3_job.py (the engine's own pattern, seed {SEED})"], counts)
    with open(os.path.join(OUT, "al2o3_cw.pcr"), "w") as fh:
        fh.write(pcr(10, start=True))


if __name__ == "__main__":
    main()
