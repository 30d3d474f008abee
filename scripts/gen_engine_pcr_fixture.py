#!/usr/bin/python3
"""Writes the control file of nuclear phases in sixteen space groups and the
cctbx reference of what reading it must give.

  tests/data/engine/pcr/symmetry_groups.pcr        the control file
  tests/data/engine/pcr/symmetry_groups_cctbx.txt  per phase: the lattice
      translations, the operators the phase keeps (one per coset of the
      lattice translations; only the proper rotations of a group with its
      centre at the origin), the number of free cell parameters and, per
      atom, the number of free coordinates and of free anisotropic terms.

Every coordinate, beta and cell parameter of the file is marked for
refinement (codeword 1.0, automatic numbering), so the symmetry constraints
applied after reading leave exactly the free ones.

Run with /usr/bin/python3 (python3-cctbx); CI does not run it.
"""
import os
from fractions import Fraction

from cctbx import crystal, sgtbx

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "engine", "pcr")

F3 = Fraction(1, 3)
# (symbol in the control file, cctbx symbol, cell, atoms)
CASES = [
    ("P -1", "P -1", (5.1, 6.2, 7.3, 80.0, 85.0, 95.0), [(0.1, 0.2, 0.3), (0.0, 0.0, 0.0), (0.5, 0.5, 0.0)]),
    ("P 21/c", "P 1 21/c 1", (5.0, 6.0, 7.0, 90.0, 100.0, 90.0), [(0.1, 0.2, 0.3), (0.5, 0.0, 0.5)]),
    ("C 2/c", "C 1 2/c 1", (9.0, 6.0, 7.0, 90.0, 110.0, 90.0), [(0.0, 0.3, 0.25), (0.1, 0.2, 0.3), (0.25, 0.25, 0.0)]),
    ("P n m a", "P n m a", (5.5, 7.7, 5.4, 90.0, 90.0, 90.0), [(0.1, 0.25, 0.3), (0.0, 0.0, 0.0), (0.1, 0.2, 0.3)]),
    ("F d d d", "F d d d :2", (8.0, 9.0, 10.0, 90.0, 90.0, 90.0), [(0.125, 0.125, 0.125), (0.125, 0.125, 0.4), (0.1, 0.2, 0.3)]),
    ("I 41/a m d", "I 41/a m d :2", (3.8, 3.8, 9.5, 90.0, 90.0, 90.0), [(0.0, 0.75, 0.125), (0.0, 0.25, 0.2), (0.0, 0.1, 0.2)]),
    ("R -3 m", "R -3 m :H", (4.9, 4.9, 13.9, 90.0, 90.0, 120.0), [(0.0, 0.0, 0.0), (0.0, 0.0, 0.3), (0.5, 0.0, 0.0), (0.2, -0.2, 0.1)]),
    ("P 63/m m c", "P 63/m m c", (2.665, 2.665, 4.94, 90.0, 90.0, 120.0), [(F3, 2 * F3, 0.25), (F3, 2 * F3, 0.1), (0.2, 0.4, 0.25)]),
    ("F -4 3 m", "F -4 3 m", (4.36, 4.36, 4.36, 90.0, 90.0, 90.0), [(0.0, 0.0, 0.0), (0.1, 0.1, 0.1), (0.1, 0.2, 0.3)]),
    ("F d -3 m", "F d -3 m :2", (8.1, 8.1, 8.1, 90.0, 90.0, 90.0), [(0.125, 0.125, 0.125), (0.3, 0.125, 0.125), (0.3, 0.3, 0.3)]),
    ("F d -3 m:1", "F d -3 m :1", (8.1, 8.1, 8.1, 90.0, 90.0, 90.0), [(0.0, 0.0, 0.0), (0.3, 0.3, 0.3)]),
    ("I a -3 d", "I a -3 d", (12.0, 12.0, 12.0, 90.0, 90.0, 90.0), [(0.125, 0.0, 0.25), (0.1, 0.1, 0.1)]),
    ("P 3 2 1", "P 3 2 1", (4.9, 4.9, 5.4, 90.0, 90.0, 120.0), [(0.3, 0.0, 0.0), (0.1, 0.2, 0.3)]),
    ("P 4/n m m", "P 4/n m m :2", (4.0, 4.0, 6.0, 90.0, 90.0, 90.0), [(0.25, 0.25, 0.3), (0.75, 0.25, 0.0)]),
    ("I 4/m", "I 4/m", (5.0, 5.0, 7.0, 90.0, 90.0, 90.0), [(0.0, 0.0, 0.3), (0.2, 0.3, 0.0)]),
    ("HALL -P 2ac 2n", "P n m a", (5.5, 7.7, 5.4, 90.0, 90.0, 90.0), [(0.1, 0.25, 0.3)]),
]


def frac(x):
    return float(x) % 1.0


def kept_operators(sg):
    """One operator per coset of the lattice translations; for a group with
    its centre at the origin only the proper rotations."""
    ltr = [tuple(float(c) for c in t.as_double()) for t in sg.ltr()]
    seen = []
    for op in sg.all_ops():
        r = tuple(int(round(v)) for v in op.r().as_double())
        t = tuple(frac(v) for v in op.t().as_double())
        det = (r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6])
               + r[2] * (r[3] * r[7] - r[4] * r[6]))
        if sg.is_origin_centric() and det < 0:
            continue
        dup = False
        for r2, t2 in seen:
            if r2 != r:
                continue
            for l in ltr:
                d = [abs(((t[k] - t2[k] - l[k]) + 0.5) % 1.0 - 0.5) for k in range(3)]
                if max(d) < 1e-4:
                    dup = True
        if not dup:
            seen.append((r, t))
    return ltr, seen


def fmt(x, w, d):
    return f"{float(x):{w}.{d}f}"


def main():
    pcr = []
    ref = []
    a = pcr.append
    a("COMM Nuclear phases in sixteen space groups, every parameter refined")
    a("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut")
    a("".join(f"{v:4d}" for v in [0, 5, len(CASES), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1]))
    a("!")
    a("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana")
    a("".join(f"{v:4d}" for v in [0, 0, 1, 0, 1, 0, 0, 0, 0, 3, 10, 1, 1, 0, 0, 0, 0]))
    a("!")
    a("! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz ->Patt# 1")
    a(" 1.540510 1.540510  0.0000   60.000  8.0000  0.0000  0.0000   30.00    0.0000")
    a("!")
    a("!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0")
    a(" 10  0.10  1.00  1.00  1.00  1.00     20.0000   0.020000   100.0000   0.000   0.000")
    a("!")
    a("!")
    a("       0    !Number of refined parameters")
    a("!")
    a("!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1")
    a("  0.00000   0.00  0.00000   0.00  0.00000   0.00 0.000000    0.00   0")
    a("!   Background coefficients/codes  for Pattern#  1")
    a(" 0.10000E+03 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00")
    a("       0.000       0.000       0.000       0.000       0.000       0.000")
    for n, (symb, csym, cell, atoms) in enumerate(CASES, start=1):
        cs = crystal.symmetry(unit_cell=cell, space_group_symbol=csym)
        sg = cs.space_group()
        ltr, ops = kept_operators(sg)
        ref.append(f"phase {n} {csym}")
        ref.append(f"centric_at_origin {int(sg.is_origin_centric())}")
        ref.append(f"lattice {len(ltr)} " + " ".join(f"{c:.6f}" for l in ltr for c in l))
        ref.append(f"operators {len(ops)}")
        for r, t in ops:
            ref.append(" ".join(str(v) for v in r) + " " + " ".join(f"{v:.6f}" for v in t))
        ref.append(f"cell_free {sg.adp_constraints().n_independent_params()}")
        a("!" + "-" * 79)
        a(f"!  Data for PHASE number: {n:3d}  ==> Current R_Bragg for Pattern#  1:     0.00")
        a("!" + "-" * 79)
        a(f"Phase {n} in {csym}")
        a("!")
        a("!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More")
        a(f"{len(atoms):4d}   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0   5   0")
        a("!")
        a(f"{symb:<20s}     <--Space group symbol")
        a("!Atom Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes")
        a("!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes")
        spc = cs.special_position_settings(min_distance_sym_equiv=0.01)
        for k, x in enumerate(atoms, start=1):
            site = tuple(float(v) for v in x)
            ss = spc.site_symmetry(site)
            ref.append(f"atom {k} {ss.site_constraints().n_independent_params()} "
                       f"{ss.adp_constraints().n_independent_params()}")
            a(f"O{k:<3d} O    " + "".join(fmt(v, 9, 5) for v in site) + fmt(0.5, 9, 5) + fmt(1.0, 10, 5)
              + "   0   0   2    0")
            a(" " * 11 + "".join(fmt(1.0, 9, 2) for _ in range(3)) + fmt(0.0, 9, 2) + fmt(0.0, 10, 2))
            a("  " + "".join(fmt(v, 9, 5) for v in (0.002, 0.002, 0.002, 0.0, 0.0)) + fmt(0.0, 10, 5))
            a("  " + "".join(fmt(1.0, 9, 2) for _ in range(5)) + fmt(1.0, 10, 2))
        a("!-------> Profile Parameters for Pattern #  1")
        a("!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model")
        a(" 0.10000E+01   0.50000   0.00000   0.00000   0.00000   0.00000       0")
        a("     0.00000     0.000     0.000     0.000     0.000     0.000")
        a("!       U         V          W           X           Y        GauSiz   LorSiz Size-Model")
        a("   0.010000  -0.005000   0.003000   0.000000   0.000000   0.000000   0.000000    0")
        a("      0.000      0.000      0.000      0.000      0.000      0.000      0.000")
        a("!     a          b         c        alpha      beta       gamma      #Cell Info")
        a("".join(fmt(v, 11, 6) for v in cell))
        a("".join(fmt(1.0, 11, 5) for _ in range(6)))
        a("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4  ")
        a("  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000")
        a("     0.00     0.00     0.00     0.00     0.00     0.00")
    with open(os.path.join(OUT, "symmetry_groups.pcr"), "w") as f:
        f.write("\n".join(pcr) + "\n")
    with open(os.path.join(OUT, "symmetry_groups_cctbx.txt"), "w") as f:
        f.write("# Written by scripts/gen_engine_pcr_fixture.py from cctbx\n")
        f.write("\n".join(ref) + "\n")


if __name__ == "__main__":
    main()
