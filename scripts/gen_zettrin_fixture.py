#!/usr/bin/python3
"""Writes the triclinic fixture of the molecule-converter tests.

tests/data/tools/zettrin/triclinic.ocf: a crystal file with a triclinic cell
and one fractional molecule with an XYZ_Frame line;
tests/data/tools/zettrin/triclinic_gemmi.txt: gemmi's orthogonalisation
matrix of the cell (a along x, b in the ab plane, the convention of the
converter) and the Cartesian coordinates of every atom in the frame of the
three points (origin at P3, z towards P1, x in the plane of P1, P2, P3 on the
side of P2), computed with numpy from gemmi's matrix.

Run with Debian's interpreter: /usr/bin/python3 scripts/gen_zettrin_fixture.py
"""
import os

import gemmi
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "tools", "zettrin")

cell = (6.12, 7.34, 8.56, 78.4, 101.3, 94.7)
atoms = [  # label, symbol, fractional x, y, z
    ("C1", "C", 0.21000, 0.31000, 0.41000),
    ("C2", "C", 0.42540, 0.30120, 0.43880),
    ("O3", "O", 0.18830, 0.44770, 0.32110),
    ("N4", "N", 0.10410, 0.19080, 0.46290),
    ("H5", "H", 0.49820, 0.22010, 0.52030),
]
p1, p2, p3 = np.array(atoms[1][2:]), np.array(atoms[2][2:]), np.array(atoms[0][2:])

uc = gemmi.UnitCell(*cell)
orth = np.array(uc.orth.mat.tolist())
u = orth @ (p1 - p3)
v = orth @ (p2 - p3)
e3 = u / np.linalg.norm(u)
e2 = np.cross(e3, v / np.linalg.norm(v))
e2 /= np.linalg.norm(e2)
e1 = np.cross(e2, e3)
frame = np.column_stack([e1, e2, e3])

os.makedirs(OUT, exist_ok=True)
with open(os.path.join(OUT, "triclinic.ocf"), "w") as f:
    f.write("Title triclinic cell, one molecule placed by three of its atoms\n")
    f.write("CELL %.2f %.2f %.2f %.1f %.1f %.1f\n" % cell)
    f.write("MOLE %d Glycinate F\n" % len(atoms))
    for lab, sym, x, y, z in atoms:
        f.write("%-4s %-2s %9.5f %9.5f %9.5f  0 0 0  1.5 1.0\n" % (lab, sym, x, y, z))
    f.write("XYZ_Frame %9.5f %9.5f %9.5f  %9.5f %9.5f %9.5f  %9.5f %9.5f %9.5f\n" % (*p1, *p2, *p3))
with open(os.path.join(OUT, "triclinic_gemmi.txt"), "w") as f:
    f.write("# gemmi %s: orthogonalisation matrix rows, then Cartesian coordinates in the frame\n" % gemmi.__version__)
    for r in range(3):
        f.write("orth %.8f %.8f %.8f\n" % tuple(orth[r]))
    for r in range(3):
        f.write("frame %.8f %.8f %.8f\n" % tuple(frame[r]))
    for lab, sym, x, y, z in atoms:
        c = frame.T @ (orth @ (np.array([x, y, z]) - p3))
        f.write("cart %s %.6f %.6f %.6f\n" % (lab, *c))

# ---- torsion angles -------------------------------------------------------
# tests/data/tools/zettrin/torsions.ocf: the triclinic cell with three
# fractional molecules, each with an XYZ_Frame line: the molecule above, a
# five-carbon chain built with torsions of both signs, and the chain's mirror
# image. tests/data/tools/zettrin/torsions_gemmi.txt: gemmi's torsion angle
# (IUPAC sign: seen along A->B, positive when the bond A-X turns clockwise
# onto B-C) of every chain X-A-B-C of each molecule whose successive atoms
# lie within 2.2 A of each other.


def place(a, b, c, r, theta, phi):
    """The atom at distance r from c, angle b-c-atom theta and IUPAC torsion
    a-b-c-atom phi (degrees)."""
    bc = (c - b) / np.linalg.norm(c - b)
    n = np.cross(b - a, bc)
    n /= np.linalg.norm(n)
    t, p = np.radians(theta), np.radians(phi)
    d = np.array([-r * np.cos(t), r * np.sin(t) * np.cos(p), r * np.sin(t) * np.sin(p)])
    return c + np.column_stack([bc, np.cross(n, bc), n]) @ d


def chain(sign):
    """Label, symbol and Cartesian position of a chain whose torsions are
    sign * (+63, -75, +170) with an O off C2 and an N off C4."""
    x = [np.array([0.0, 0.0, 0.0]), np.array([1.53, 0.0, 0.0])]
    x.append(x[1] + 1.53 * np.array([np.cos(np.radians(70.0)), np.sin(np.radians(70.0)), 0.0]))
    x.append(place(x[0], x[1], x[2], 1.53, 112.0, sign * 63.0))
    x.append(place(x[1], x[2], x[3], 1.53, 111.0, sign * -75.0))
    x.append(place(x[2], x[1], x[0], 1.43, 109.0, sign * 170.0))  # O6 on C1... torsion C3-C2-C1-O6
    x.append(place(x[2], x[3], x[4], 1.47, 110.0, sign * -160.0))
    names = [("C1", "C"), ("C2", "C"), ("C3", "C"), ("C4", "C"), ("C5", "C"), ("O6", "O"), ("N7", "N")]
    return [(l, s, p) for (l, s), p in zip(names, x)]


def bonded(p, q):
    return np.linalg.norm(p - q) < 2.2


frac = np.linalg.inv(orth)
origin = orth @ np.array([0.3, 0.35, 0.4])
molecules = [("Glycinate", [(lab, sym, orth @ np.array([x, y, z])) for lab, sym, x, y, z in atoms]),
             ("Chain", [(l, s, origin + p) for l, s, p in chain(+1)]),
             ("Mirror", [(l, s, origin + p) for l, s, p in chain(-1)])]
with open(os.path.join(OUT, "torsions.ocf"), "w") as f:
    f.write("Title triclinic cell, three molecules with torsions of both signs\n")
    f.write("CELL %.2f %.2f %.2f %.1f %.1f %.1f\n" % cell)
    for name, mol in molecules:
        f.write("MOLE %d %s F\n" % (len(mol), name))
        fr = [(l, s, frac @ p) for l, s, p in mol]
        for l, s, x in fr:
            f.write("%-4s %-2s %9.5f %9.5f %9.5f  0 0 0  1.5 1.0\n" % (l, s, *x))
        f.write("XYZ_Frame %9.5f %9.5f %9.5f  %9.5f %9.5f %9.5f  %9.5f %9.5f %9.5f\n" % (*fr[1][2], *fr[2][2], *fr[0][2]))
with open(os.path.join(OUT, "torsions_gemmi.txt"), "w") as f:
    f.write("# gemmi %s: torsion X-A-B-C (degrees, IUPAC sign) of every chain of atoms 2.2 A apart, from the\n" % gemmi.__version__)
    f.write("# fractional coordinates of torsions.ocf as written; one line: molecule number, X, A, B, C, angle\n")
    for k, (name, mol) in enumerate(molecules, 1):
        # The coordinates read back from the file's five decimals.
        pos = {}
        for l, s, p in mol:
            x = np.round(frac @ p, 5)
            pos[l] = uc.orthogonalize(gemmi.Fractional(*x))
        labels = [l for l, _, _ in mol]
        v = {l: np.array(pos[l].tolist()) for l in labels}
        for X in labels:
            for A in labels:
                for B in labels:
                    for C in labels:
                        if len({X, A, B, C}) < 4:
                            continue
                        if not (bonded(v[X], v[A]) and bonded(v[A], v[B]) and bonded(v[B], v[C])):
                            continue
                        t = np.degrees(gemmi.calculate_dihedral(pos[X], pos[A], pos[B], pos[C]))
                        f.write("%d %s %s %s %s %.4f\n" % (k, X, A, B, C, t))
