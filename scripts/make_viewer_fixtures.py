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
