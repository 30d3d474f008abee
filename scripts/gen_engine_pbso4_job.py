"""The PbSO4 jobs of the engine's benchmarks: anglesite (P n m a, a = 8.478,
b = 5.398, c = 6.956 A; Pb, S, O1, O2 on 4c and O3 on 8d, coordinates of the
published structure), one X-ray pattern (Cu K-alpha1 and K-alpha2, 10-155
degrees, step 0.02) and one neutron pattern (1.9 A, 10-155 degrees, step
0.05), both with the pseudo-Voigt (TCH) profile, 28 and 27 refined parameters (scale,
zero, cell, widths, background, coordinates, B's) started away from the
values the patterns were simulated with.

The counts are the engine's own calculated pattern of the true model (a run
without refinement over a flat pattern) with counting noise (normal of
variance the count, rounded):

    python3 scripts/gen_engine_pbso4_job.py build/release/bin/tessicon

writes tests/data/engine/pbso4_job/pbso4_xray.{pcr,dat} and
pbso4_neutron.{pcr,dat}.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "engine", "pbso4_job")

# Per pattern: job type, wavelengths and ratio, range, window, true widths,
# scale and background, and the seed of the noise.
KINDS = {
    "xray": dict(job=0, lam=(1.540560, 1.544390, 0.5), rng=(10.0, 0.02, 155.0), wdt=10.0,
                 uvw=(0.0150, -0.0200, 0.0120), xy=(0.0050, 0.0400), scale=1.00e-3, bkg=300.0,
                 comment="simulated X-ray pattern (Cu K-alpha1, K-alpha2)", seed=20261228),
    "neutron": dict(job=1, lam=(1.900000, 1.900000, 0.0), rng=(10.0, 0.05, 155.0), wdt=10.0,
                    uvw=(0.1500, -0.3800, 0.3200), xy=(0.0000, 0.0800), scale=4.0, bkg=240.0,
                    comment="simulated neutron pattern (1.9 A)", seed=20261229),
}

# Label, type, x, y, z, B, occupancy (multiplicity / 8), the codes of x, y,
# z, B, and the shift of x and z in the displaced start.
ATOMS = [
    ("Pb", "PB", 0.18790, 0.25000, 0.16700, 1.40, 0.5, ("101.00", "0.00", "111.00", "241.00"), 0.003),
    ("S", "S", 0.06540, 0.25000, 0.68410, 0.70, 0.5, ("121.00", "0.00", "131.00", "251.00"), -0.004),
    ("O1", "O", 0.90750, 0.25000, 0.59570, 1.90, 0.5, ("141.00", "0.00", "151.00", "261.00"), 0.005),
    ("O2", "O", 0.19350, 0.25000, 0.54320, 1.60, 0.5, ("161.00", "0.00", "171.00", "261.00"), -0.005),
    ("O3", "O", 0.08110, 0.02720, 0.80860, 1.30, 1.0, ("181.00", "191.00", "201.00", "261.00"), 0.004),
]
CELL = (8.47800, 5.39800, 6.95600)


def atom_lines(atoms, start, c):
    """The atom lines of the control file and their codes (c: the code as
    written, "0.00" when nothing is refined); the displaced start moves x and
    z by the atom's shift and raises B by 0.3."""
    L = []
    for name, typ, x, y, z, b, occ, cds, dx in atoms:
        if start:
            x += dx
            z -= dx
            b += 0.3
        L.append(f"{name:4s} {typ:4s} {x:9.5f}{y:9.5f}{z:9.5f}{b:9.5f}{occ:10.5f}   0   0   0    0")
        L.append("             " + "".join(f"{c(v):>9s}" for v in cds) + "     0.00")
    return L


def pcr(kind, ncy, refine=True, start=False, prf=1):
    k = KINDS[kind]
    c = lambda s: s if refine else "0.00"
    lam1, lam2, ratio = k["lam"]
    thmin, step, thmax = k["rng"]
    U, V, W = k["uvw"]
    X, Y = k["xy"]
    scale = k["scale"] * (0.92 if start else 1.0)
    if start:
        W *= 1.4
        Y *= 0.7
    L = []
    L.append(f"COMM PbSO4 (anglesite), {k['comment']}")
    L.append(f"! Files => DAT-file: pbso4_{kind},  PCR-file: pbso4_{kind}")
    L.append("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut")
    L.append(f"   {k['job']}   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0")
    L.append("!")
    L.append("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana")
    L.append(f"   0   0   1   0   1   0   0   0   0   {prf}  10   0   1   0   0   0   0")
    L.append("!")
    L.append("! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz ->Patt# 1")
    L.append(f" {lam1:8.6f} {lam2:8.6f}  {ratio:6.4f}   80.000 {k['wdt']:7.4f}  0.0000  0.0000  160.00    0.0000")
    L.append("!")
    L.append("!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0")
    L.append(f"{ncy:3d}  0.10  1.00  1.00  1.00  1.00   {thmin:9.4f}  {step:9.6f}  {thmax:9.4f}   0.000   0.000")
    L.append("!")
    nref = 28 if k["job"] == 0 else 27  # the neutron job keeps X at 0
    L.append(f"      {nref if refine else 0:2d}    !Number of refined parameters")
    L.append("!")
    L.append("!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1")
    L.append(f"  {0.015 if start else 0.0:7.5f}  {c('11.00')}  0.00000   0.00  0.00000   0.00 0.000000    0.00   0")
    L.append("!   Background coefficients/codes  for Pattern#  1")
    L.append(f"  {k['bkg'] * (1.05 if start else 1.0):6.2f}      0.0000      0.0000      0.0000      0.0000      0.0000")
    L.append(f"    {c('21.000')}      {c('31.000')}      {c('41.000')}      {c('51.000')}       0.000       0.000")
    L.append("!-------------------------------------------------------------------------------")
    L.append("!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00")
    L.append("!-------------------------------------------------------------------------------")
    L.append("PbSO4 anglesite")
    L.append("!")
    L.append("!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More")
    L.append("   5   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0   7   0")
    L.append("!")
    L.append("P n m a                  <--Space group symbol")
    L.append("!Atom Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes")
    L += atom_lines(ATOMS, start, c)
    L.append("!-------> Profile Parameters for Pattern #  1")
    L.append("!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model")
    L.append(f" {scale:11.5E}   0.00000   0.00000   0.00000   0.00000   0.00000       0")
    L.append(f"    {c('61.00000'):>8s}     0.000     0.000     0.000     0.000     0.000")
    L.append("!       U         V          W           X           Y        GauSiz   LorSiz Size-Model")
    L.append(f"  {U:9.6f}  {V:9.6f}  {W:9.6f}  {X:9.6f}  {Y:9.6f}   0.000000   0.000000    0")
    xcode = c("271.000") if k["job"] == 0 else "0.000"
    ycode = c("281.000") if k["job"] == 0 else c("271.000")
    wcode = c("91.000")
    L.append(f"    {c('71.000'):>7s}    {c('81.000'):>7s}    {wcode:>7s}    {xcode:>7s}    {ycode:>7s}      0.000      0.000")
    L += cell_lines(start, [c('211.00000'), c('221.00000'), c('231.00000')])
    L.append("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L")
    L.append("  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000")
    L.append("     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00")
    return "\n".join(L) + "\n"


def xy(path, kind, comments, counts):
    thmin, step, _ = KINDS[kind]["rng"]
    lines = ["XYDATA"] + ["! " + c for c in comments] + ["!"] * (4 - len(comments))
    lines.append(f"INTER   1.0   1.0   2   {step:5.3f}")
    for i, y in enumerate(counts):
        lines.append(f"{thmin + step * i:8.2f} {y:8.0f} {max(1.0, y) ** 0.5:7.2f}")
    with open(path, "w") as fh:
        fh.write("\n".join(lines) + "\n")


def cell_lines(start, codes):
    """The cell heading, values and codes lines of the orthorhombic PbSO4 cell
    (moved off the answer for a starting model); codes the three codewords
    of a, b and c as text."""
    a, b_, c_ = CELL
    if start:
        a, b_, c_ = a + 0.004, b_ - 0.003, c_ + 0.003
    return ["!     a          b         c        alpha      beta       gamma      #Cell Info",
            f"  {a:9.6f}  {b_:9.6f}  {c_:9.6f}  90.000000  90.000000  90.000000",
            f"  {codes[0]:>9s}  {codes[1]:>9s}  {codes[2]:>9s}    0.00000    0.00000    0.00000"]


def engine_profile(engine, control, write_data, n, prefix):
    """The n calculated counts of the engine's profile file for the control
    file text `control` (job "calc"), run in a scratch folder on the flat
    pattern that write_data(path) writes."""
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        with open(os.path.join(work, "calc.pcr"), "w") as fh:
            fh.write(control)
        write_data(os.path.join(work, "calc.dat"))
        subprocess.run([engine, "calc", "calc"], cwd=work, check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(work, "calc.prf")) as fh:
            rows = [r.split() for r in fh.read().splitlines()[4:]]
        return [float(r[2]) for r in rows[:n]]
    finally:
        shutil.rmtree(work)


def simulate(engine, kind):
    thmin, step, thmax = KINDS[kind]["rng"]
    n = int(round((thmax - thmin) / step)) + 1
    return engine_profile(engine, pcr(kind, 1, refine=False, prf=3),
                          lambda path: xy(path, kind, ["flat"], [300.0] * n), n, "pbso4_job_")


def main():
    engine = os.path.abspath(sys.argv[1])
    os.makedirs(OUT, exist_ok=True)
    for kind in KINDS:
        ycal = simulate(engine, kind)
        rng = random.Random(KINDS[kind]["seed"])
        counts = [float(max(0, round(y + y ** 0.5 * rng.gauss(0.0, 1.0)))) for y in ycal]
        xy(os.path.join(OUT, f"pbso4_{kind}.dat"), kind,
           [f"PbSO4 (anglesite), {KINDS[kind]['comment']}",
            "columns: 2theta (degrees), counts, sigma = sqrt(counts)",
            f"made by scripts/gen_engine_pbso4_job.py (the engine's own pattern, seed {KINDS[kind]['seed']})"], counts)
        with open(os.path.join(OUT, f"pbso4_{kind}.pcr"), "w") as fh:
            fh.write(pcr(kind, 10, start=True))


if __name__ == "__main__":
    main()
