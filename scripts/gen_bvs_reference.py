#!/usr/bin/python3
"""Writes tests/data/bvs_reference_fezrcu.txt: a small structure of Fe3+, Zr4+
and Cu2+ cations with two oxygen sites, given directly as a coordination table
(neighbour, distance, deviation), and the bond-valence summary file its sums
must produce, computed here independently in 32-bit arithmetic with numpy.

Usage: /usr/bin/python3 scripts/gen_bvs_reference.py
Lines: "atom label symbol charge mult occ sigma_occ radius", "nb i k d sd",
"tol percent", "param cation anion d0 B", "gii old a b c", then "sum <line>"
for every line of the expected summary file.
"""
import math
import os

import numpy as np

f32 = np.float32
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "bvs_reference_fezrcu.txt")

# label, symbol, charge, multiplicity, occupancy, its deviation, radius of the species
ATOMS = [("Fe1", "Fe", 3.0, 4, 1.0, 0.0, 0.64), ("Zr1", "Zr", 4.0, 2, 0.5, 0.002, 0.8),
         ("Cu1", "Cu", 2.0, 4, 1.0, 0.0, 0.69), ("O1", "O", -2.0, 8, 1.0, 0.0, 1.4),
         ("O2", "O", -2.0, 4, 0.9, 0.01, 1.4)]
# Bond-valence parameters with O-2 (the built-in table's values).
PARAM = {"Fe": (1.759, 0.37), "Zr": (1.928, 0.37), "Cu": (1.679, 0.37)}
TOL = 20.0
# central atom, neighbour atom (1-based), distance, deviation
NB = [(1, 4, 1.95, 0.002), (1, 4, 1.96, 0.002), (1, 4, 2.01, 0.003), (1, 4, 2.10, 0.002), (1, 5, 2.05, 0.004),
      (1, 5, 2.05, 0.004), (1, 3, 3.00, 0.001), (1, 5, 2.50, 0.005),
      (2, 4, 2.08, 0.001), (2, 4, 2.12, 0.001), (2, 4, 2.20, 0.002), (2, 5, 2.15, 0.003),
      (3, 4, 1.95, 0.001), (3, 4, 1.95, 0.001), (3, 4, 1.95, 0.001), (3, 4, 1.95, 0.001), (3, 5, 2.40, 0.002),
      (4, 1, 1.95, 0.002), (4, 2, 2.08, 0.001), (4, 3, 1.95, 0.001), (4, 5, 2.80, 0.003),
      (5, 1, 2.05, 0.004), (5, 2, 2.15, 0.003), (5, 3, 2.40, 0.002)]


def fmt_f(x, w, d):
    s = "%*.*f" % (w, d, float(x))
    if len(s) > w:
        return "*" * w
    # Fortran drops the leading zero only when the field is too narrow for it.
    return s


def fmt_i(n, w):
    s = "%*d" % (w, n)
    return "*" * w if len(s) > w else s


def main():
    t = f32(TOL) / f32(100.0)
    if not t > f32(0.001):
        t = f32(0.2)
    n = len(ATOMS)
    occ = [f32(a[4]) for a in ATOMS]
    tot = f32(0.0)
    for i in range(n):
        tot = f32(tot + f32(occ[i] * f32(ATOMS[i][3])))
    out = ["  Subroutine Calc_BVS (QUENTAR, version: March-2005)",
           "  Title: Summary of Bond-Valence calculations for file: fezrcu_1.ocf",
           "   Atom      Coord  D_aver Sigm   Distort(x10-4)    Valence    BVSum(Sigma)"]
    s_old = s_a = s_b = s_c = f32(0.0)
    for i in range(1, n + 1):
        lab, sym, q, mult, _, _, rad = ATOMS[i - 1]
        nb = 0
        neff = sumd = v = f32(0.0)
        sumd2 = sums2 = sigd2 = sigs2 = 0.0
        last = None
        for (c, k, d, sd) in NB:
            if c != i:
                continue
            qk = ATOMS[k - 1][2]
            if (q >= 0) == (qk >= 0):
                continue
            lim = f32(f32(1.0) + t) * f32(f32(rad) + f32(ATOMS[k - 1][6]))
            d, sd = f32(d), f32(sd)
            if d > lim:
                continue
            cat = sym if q > 0 else ATOMS[k - 1][1]
            d0, b = (f32(x) for x in PARAM[cat])
            nb += 1
            neff = f32(neff + occ[k - 1])
            last = (d0, b)
            sumd = f32(sumd + d)
            sumd2 += float(d) * float(d)
            sigd2 += float(sd) * float(sd)
            s = f32(math.exp(float(f32(f32(d0 - d) / b))))
            ss = f32(f32(s * sd) / b)
            s = f32(s * occ[k - 1])
            ss = f32(ss * occ[k - 1])
            v = f32(v + s)
            sums2 += float(s) * float(s)
            sigs2 += float(ss) * float(ss)
        fn = f32(nb)
        dav = f32(sumd / fn)
        sdav = f32(f32(math.sqrt(sigd2)) / fn)
        sigv = f32(math.sqrt(sigs2))
        d2av = f32(sumd2 / nb)
        dist = f32(f32(1.0e4) * f32(f32(d2av / f32(dav * dav)) - f32(1.0)))
        qa = f32(abs(q))
        r1 = f32(v - qa)
        pdev = f32(f32(100.0) * f32(abs(f32(r1 / f32(q)))))
        m = f32(occ[i - 1] * f32(mult))
        s_old = f32(s_old + f32(r1 * r1))
        s_a = f32(s_a + f32(f32(abs(r1)) * m))
        s_b = f32(s_b + f32(m * pdev))
        s_c = f32(s_c + f32(f32(r1 * r1) * m))
        isd = int(math.trunc(float(f32(f32(1.0e4) * sdav) + f32(0.5))))
        isv = int(math.trunc(float(f32(f32(1000.0) * sigv) + f32(0.5))))
        out.append("    " + lab.ljust(4)[:4] + "    " + fmt_f(neff, 6, 2) + fmt_f(dav, 8, 4) + "(" + fmt_i(isd, 4) + ")" +
                   fmt_f(dist, 14, 3) + fmt_f(f32(q), 12, 3) + fmt_f(v, 12, 3) + "(" + fmt_i(isv, 3) + ")")
    old = f32(f32(100.0) * f32(math.sqrt(float(f32(s_old / f32(n))))))
    ga = f32(f32(f32(100.0) * s_a) / tot)
    gb = f32(s_b / tot)
    gc = f32(f32(100.0) * f32(math.sqrt(float(f32(s_c / tot)))))
    out.append(" =>  Old Global Instability Index (  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) =" + fmt_f(old, 7, 2) + " /100")
    out.append(" =>  Normalized   GII(a)=       SUM {|BVS-abs(q)|  *mult}       /N_Atoms_UCell =" + fmt_f(ga, 7, 2) + " /100")
    out.append(" =>  Normalized   GII(b)=       SUM {|BVS-abs(q)|  *mult/abs(q)}/N_Atoms_UCell =" + fmt_f(gb, 7, 2) + " %")
    out.append(" =>  Normalized   GII(c)= SQRT{ SUM {|BVS-abs(q)|^2*mult}       /N_Atoms_UCell}=" + fmt_f(gc, 7, 2) + " /100")

    with open(OUT, "w") as f:
        f.write("# Bond-valence reference: Fe3+, Zr4+, Cu2+ and two oxygen sites (scripts/gen_bvs_reference.py)\n")
        for a in ATOMS:
            f.write("atom %s %s %.1f %d %.3f %.3f %.2f\n" % a)
        f.write("tol %.1f\n" % TOL)
        for c, k, d, sd in NB:
            f.write("nb %d %d %.3f %.3f\n" % (c, k, d, sd))
        f.write("gii %.9g %.9g %.9g %.9g\n" % (old, ga, gb, gc))
        for l in out:
            f.write("sum " + l + "\n")
    print("\n".join(out))


if __name__ == "__main__":
    main()
