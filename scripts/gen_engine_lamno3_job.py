"""The LaMnO3 job of the engine's benchmarks: a neutron pattern (1.3 A,
5-108 degrees) of LaMnO3 with the nuclear phase (P n m a) and the A-type
magnetic phase given by operators (Pn'm'a'), about 700 reflections, a window
of 30 FWHM and the axial-divergence asymmetry S_L = D_L = 0.0264, 20 refined
parameters started away from the values the pattern was simulated with.

The counts are the engine's own calculated pattern of the true model (a run
without refinement over a flat pattern) with counting noise (normal of variance the count, rounded):

    python3 scripts/gen_engine_lamno3_job.py build/release/engine/tessicon

writes tests/data/engine/mag_job/lamno3_job.pcr and lamno3_job.dat.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import random

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "engine", "mag_job")
THMIN, STEP, THMAX = 5.0, 0.05, 108.0
def pcr(asym, ncy, nref_codes=True, lam=1.30, wdt=30.0, thmin=5.0, step=0.05, thmax=108.0, start=False, prf=1):
    sl = dl = asym
    c = lambda s: s if nref_codes else "0.00"
    L = []
    L.append("COMM LaMnO3 A-type: nuclear Pnma and magnetic Pn'm'a' (operators), neutron")
    L.append("! Files => DAT-file: lamno3_job,  PCR-file: lamno3_job")
    L.append("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut")
    L.append("   1   7   2   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0")
    L.append("!")
    L.append("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana")
    L.append(f"   0   0   1   0   1   0   0   0   0   {prf}  10   0   1   0   0   0   0")
    L.append("!")
    L.append("! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz ->Patt# 1")
    L.append(f" {lam:8.6f} {lam:8.6f}  0.0000   80.000 {wdt:7.4f}  0.0000  0.0000  160.00    0.0000")
    L.append("!")
    L.append("!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0")
    L.append(f"{ncy:3d}  0.10  1.00  1.00  1.00  1.00   {thmin:9.4f}  {step:9.6f}  {thmax:9.4f}   0.000   0.000")
    L.append("!")
    L.append("      18    !Number of refined parameters" if nref_codes else "       0    !Number of refined parameters")
    L.append("!")
    L.append("!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1")
    L.append(f"  0.00000  {c('11.00')}  0.00000   0.00  0.00000   0.00 0.000000    0.00   0")
    L.append("!   Background coefficients/codes  for Pattern#  1")
    L.append("  280.00      0.0000      0.0000      0.0000      0.0000      0.0000")
    L.append(f"    {c('21.000')}      {c('31.000')}      {c('41.000')}       0.000       0.000       0.000")
    L.append("!-------------------------------------------------------------------------------")
    L.append("!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00")
    L.append("!-------------------------------------------------------------------------------")
    L.append("LaMnO3 nuclear")
    L.append("!")
    L.append("!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More")
    L.append("   4   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0   7   0")
    L.append("!")
    L.append("P n m a                  <--Space group symbol")
    L.append("!Atom Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes")
    dx = 0.004 if start else 0.0
    atoms = [("La", "LA", 0.0490 - dx, 0.2500, -0.0080, 0.40, 0.5, ("131.00", "0.00", "141.00", "51.00")),
             ("Mn", "MN", 0.0000, 0.0000, 0.5000, 0.30, 0.5, ("0.00", "0.00", "0.00", "51.00")),
             ("O1", "O", 0.4880, 0.2500, 0.0730, 0.60, 0.5, ("151.00", "0.00", "161.00", "61.00")),
             ("O2", "O", 0.7250 + dx, 0.0380, 0.3060, 0.60, 1.0, ("171.00", "181.00", "71.00", "61.00"))]
    for name, typ, x, y, z, b, occ, cds in atoms:
        L.append(f"{name:4s} {typ:4s} {x:9.5f}{y:9.5f}{z:9.5f}{b:9.5f}{occ:10.5f}   0   0   0    0")
        L.append("             " + "".join(f"{c(v):>9s}" for v in cds) + "     0.00")
    L.append("!-------> Profile Parameters for Pattern #  1")
    L.append("!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model")
    L.append(("  1.4000" if start else "  1.5000") + "       0.00000   0.00000   0.00000   0.00000   0.00000       0")
    L.append(f"    {c('81.00000'):>8s}     0.000     0.000     0.000     0.000     0.000")
    L.append("!       U         V          W           X           Y        GauSiz   LorSiz Size-Model")
    L.append("   0.060000  -0.120000   " + ("0.170000" if start else "0.150000") + "   0.000000   0.030000   0.000000   0.000000    0")
    L.append(f"      0.000      0.000     {c('91.000'):>6s}      0.000      0.000      0.000      0.000")
    L.append("!     a          b         c        alpha      beta       gamma      #Cell Info")
    L.append(("   5.745000   7.664000" if start else "   5.742000   7.668000") + "   5.532000  90.000000  90.000000  90.000000")
    L.append(f"  {c('101.00000'):>9s}  {c('111.00000'):>9s}  {c('121.00000'):>9s}    0.00000    0.00000    0.00000")
    L.append("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L")
    L.append(f"  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  {sl:7.5f}  {dl:7.5f}")
    L.append("     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00")
    L.append("!-------------------------------------------------------------------------------")
    L.append("!  Data for PHASE number:   2  ==> Current R_Bragg for Pattern#  1:     0.00")
    L.append("!-------------------------------------------------------------------------------")
    src = open(os.path.join(OUT, "lamno3_ops.pcr")).read().splitlines()
    i = src.index("LaMnO3 magnetic")
    j = [k for k, s in enumerate(src) if s.startswith("!-------> Profile")][0]
    for s in src[i:j]:
        if s.startswith("Mn   MMN3"):
            s = s[:-24] + ("   3.400" if start else "   3.700") + "   0.000   0.000"
        if s.startswith("   1   0   0 0.0 0.0 1.0   1   0   1   0   0"):
            pass
        if s.startswith("P n m a"):
            # The lattice and Laue symbol: the screw axes of "P n m a" would
            # remove the magnetic reflections the operators allow.
            s = "P m m m" + s[7:]
        L.append(s)
    # moment code
    k = [n for n, s in enumerate(L) if s.startswith("Mn   MMN3")][0]
    L[k + 1] = "                0.00    0.00    0.00    0.00    0.00" + (f"  {c('0.00'):>6s}" if True else "") + "    0.00    0.00"
    L.append("!-------> Profile Parameters for Pattern #  1")
    L.append("!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model")
    L.append(("  1.4000" if start else "  1.5000") + "       0.00000   0.00000   0.00000   0.00000   0.00000       0")
    L.append(f"    {c('81.00000'):>8s}     0.000     0.000     0.000     0.000     0.000")
    L.append("!       U         V          W           X           Y        GauSiz   LorSiz Size-Model")
    L.append("   0.060000  -0.120000   " + ("0.170000" if start else "0.150000") + "   0.000000   0.030000   0.000000   0.000000    0")
    L.append(f"      0.000      0.000     {c('91.000'):>6s}      0.000      0.000      0.000      0.000")
    L.append("!     a          b         c        alpha      beta       gamma      #Cell Info")
    L.append(("   5.745000   7.664000" if start else "   5.742000   7.668000") + "   5.532000  90.000000  90.000000  90.000000")
    L.append(f"  {c('101.00000'):>9s}  {c('111.00000'):>9s}  {c('121.00000'):>9s}    0.00000    0.00000    0.00000")
    L.append("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L")
    L.append(f"  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  {sl:7.5f}  {dl:7.5f}")
    L.append("     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00")
    return "\n".join(L) + "\n"


def xy(path, comments, counts):
    lines = ["XYDATA"] + ["! " + c for c in comments] + ["!"] * (4 - len(comments))
    lines.append(f"INTER   1.0   1.0   2   {STEP:5.3f}")
    for i, y in enumerate(counts):
        lines.append(f"{THMIN + STEP * i:9.3f}  {y:9.1f}  {max(1.0, y) ** 0.5:9.4f}")
    with open(path, "w") as fh:
        fh.write("\n".join(lines) + "\n")


def main():
    engine = os.path.abspath(sys.argv[1])
    n = int(round((THMAX - THMIN) / STEP)) + 1
    work = tempfile.mkdtemp(prefix="lamno3_job_")
    try:
        with open(os.path.join(work, "calc.pcr"), "w") as fh:
            fh.write(pcr(0.0264, 1, nref_codes=False, prf=3))
        xy(os.path.join(work, "calc.dat"), ["flat"], [300.0] * n)
        subprocess.run([engine, "calc", "calc"], cwd=work, check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(work, "calc.prf")) as fh:
            rows = [r.split() for r in fh.read().splitlines()[4:]]
        ycal = [float(r[2]) for r in rows[:n]]
    finally:
        shutil.rmtree(work)
    rng = random.Random(20261228)
    counts = [float(max(0, round(y + y ** 0.5 * rng.gauss(0.0, 1.0)))) for y in ycal]
    xy(os.path.join(OUT, "lamno3_job.dat"),
       ["LaMnO3 nuclear and A-type magnetic, simulated neutron pattern (1.3 A)",
        "columns: 2theta (degrees), counts, sigma = sqrt(counts)",
        "made by scripts/gen_engine_lamno3_job.py (the engine's own pattern, seed 20261228)"], counts)
    with open(os.path.join(OUT, "lamno3_job.pcr"), "w") as fh:
        fh.write(pcr(0.0264, 10, start=True))


if __name__ == "__main__":
    main()
