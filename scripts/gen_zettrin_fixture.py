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
