#!/usr/bin/python3
"""Writes the viewer's reference tables under tests/data/viewer/.

quaternions.txt: 200 random unit quaternions a, b (scalar first), the product
a b and the rotation matrix of a, from scipy.spatial.transform.Rotation
(which orders the scalar last). One line: a(4) b(4) ab(4) m(9, row by row).

cells.txt: orthogonalisation matrices of a hexagonal and a triclinic cell from
gemmi's UnitCell.orth (a along x, c* along z). One line: a b c al be ga m(9, row by row).

Run with Debian's /usr/bin/python3 (python3-scipy, python3-gemmi, python3-numpy).
"""
import os
import numpy as np
from scipy.spatial.transform import Rotation
import gemmi

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "viewer")
os.makedirs(out, exist_ok=True)
rng = np.random.default_rng(20261219)

def wfirst(q):
    return np.array([q[3], q[0], q[1], q[2]])

with open(os.path.join(out, "quaternions.txt"), "w") as f:
    f.write("# a(w x y z) b(w x y z) a*b(w x y z) matrix of a (row by row); scipy.spatial.transform.Rotation\n")
    for _ in range(200):
        ra, rb = Rotation.random(random_state=rng), Rotation.random(random_state=rng)
        a, b = wfirst(ra.as_quat()), wfirst(rb.as_quat())
        ab = wfirst((ra * rb).as_quat())
        # scipy may return the antipodal form of the product; keep the sign of the Hamilton product.
        ham = np.array([a[0]*b[0] - a[1:].dot(b[1:]), *(a[0]*b[1:] + b[0]*a[1:] + np.cross(a[1:], b[1:]))])
        if ham.dot(ab) < 0:
            ab = -ab
        m = ra.as_matrix()
        f.write(" ".join("%.9f" % v for v in [*a, *b, *ab, *m.ravel()]) + "\n")

with open(os.path.join(out, "cells.txt"), "w") as f:
    f.write("# a b c alpha beta gamma orth (row by row); gemmi.UnitCell.orth\n")
    for p in [(3.0806, 3.0806, 15.1173, 90, 90, 120), (5.1, 6.3, 7.7, 81.3, 97.2, 112.6)]:
        m = np.array(gemmi.UnitCell(*p).orth.mat.tolist())
        f.write(" ".join("%.9f" % v for v in [*p, *m.ravel()]) + "\n")

# Equivalent positions and spheres of the bundled examples' phases, from
# gemmi's operators (centring included), in single precision as the viewer
# computes them: images reduced into the cell, kept when farther than 0.0002
# (sum of the coordinate differences) from every kept one; spheres counted over
# the translations int(min)-1 .. int(max)+1 inside the box -0.15..1.15.
# One line: phase atom x y z mult spheres.
f32 = np.float32

def modulo_lat(u):
    t = (u + f32(10)).astype(np.float32)
    return (t - np.trunc(t)).astype(np.float32)

def eq_positions(hm, x):
    ops = gemmi.SpaceGroup(hm).operations()
    x = np.array(x, dtype=np.float32)
    kept = [x]
    for op in ops:
        rot = np.array(op.rot, dtype=np.float32) / f32(op.DEN)
        tr = np.array(op.tran, dtype=np.float32) / f32(op.DEN)
        if np.array_equal(rot, np.eye(3, dtype=np.float32)) and not tr.any():
            continue
        v = modulo_lat((rot @ x + tr).astype(np.float32))
        if all(np.abs(k - v).sum() >= f32(0.0002) for k in kept):
            kept.append(v)
    return kept

phases = [("SiC", "F -4 3 m", (4.36, 4.36, 4.36, 90, 90, 90), [("Si", (0, 0, 0)), ("C", (0.25, 0.25, 0.25))]),
          ("Zn", "P 63/m m c", (2.665, 2.665, 4.94, 90, 90, 120), [("Zn", (0.33333, 0.66667, 0.25))]),
          ("Al2O3", "R -3 c:H", (4.76, 4.76, 12.99, 90, 90, 120), [("Al", (0, 0, 0.35)), ("O", (0.31, 0, 0.25))])]
lo, hi = f32(-0.15), f32(1.15)
with open(os.path.join(out, "spheres.txt"), "w") as f:
    f.write("# phase atom x y z mult spheres_in_box(-0.15..1.15); gemmi operators, numpy\n")
    for name, hm, cell, atoms in phases:
        for lab, x in atoms:
            eq = eq_positions(hm, x)
            n = 0
            for i in range(-1, 3):
                for j in range(-1, 3):
                    for k in range(-1, 3):
                        for e in eq:
                            p = (e + np.array([i, j, k], dtype=np.float32)).astype(np.float32)
                            if np.all(p >= lo) and np.all(p <= hi):
                                n += 1
            f.write("%s %s %.5f %.5f %.5f %d %d\n" % (name, lab, *x, len(eq), n))

# Si-C bonds of 3C-SiC between 1.8 and 2.0 A: every Si position against every
# C position translated by -1..1 on each axis; then the half-bond pairs drawn
# in the default box 0..1 (translations -1..1 of both ends, both inside).
orth = np.array(gemmi.UnitCell(4.36, 4.36, 4.36, 90, 90, 90).orth.mat.tolist())
si, c = eq_positions("F -4 3 m", (0, 0, 0)), eq_positions("F -4 3 m", (0.25, 0.25, 0.25))
bonds = []
for p in si:
    for t in np.ndindex(3, 3, 3):
        t = np.array(t) - 1
        for q in c:
            d = np.linalg.norm(orth @ (p - q - t))
            if 1.8 <= d <= 2.0:
                bonds.append((p, q + t))
drawn = 0
for p1, p2 in bonds:
    for T in np.ndindex(3, 3, 3):
        T = np.array(T) - 1
        a, b = p1 + T, p2 + T
        if np.all((a >= 0) & (a <= 1)) and np.all((b >= 0) & (b <= 1)):
            drawn += 1
with open(os.path.join(out, "sic_bonds.txt"), "w") as f:
    f.write("# bonds drawn_in_box_0..1; Si-C 1.8..2.0 A in 3C-SiC, numpy over gemmi's operators\n")
    f.write("%d %d\n" % (len(bonds), drawn))
