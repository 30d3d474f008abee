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

def spheres(eq):
    n = 0
    for i in range(-1, 3):
        for j in range(-1, 3):
            for k in range(-1, 3):
                for e in eq:
                    p = (e + np.array([i, j, k], dtype=np.float32)).astype(np.float32)
                    if np.all(p >= lo) and np.all(p <= hi):
                        n += 1
    return n

with open(os.path.join(out, "spheres.txt"), "w") as f:
    f.write("# phase atom x y z mult spheres_in_box(-0.15..1.15); gemmi operators, numpy\n")
    for name, hm, cell, atoms in phases:
        for lab, x in atoms:
            eq = eq_positions(hm, x)
            f.write("%s %s %.5f %.5f %.5f %d %d\n" % (name, lab, *x, len(eq), spheres(eq)))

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

# The phases of the engine's scene files for the bundled examples, at the
# positions the engine writes (sic_zn1/2, al2o31, mnf21): mult and spheres
# inside the box -0.15..1.15 as above. One line: file atom x y z mult spheres.
engine_phases = [("sic_zn1.tvs", "F -4 3 m", [("Si", (0, 0, 0)), ("C", (0.25, 0.25, 0.25))]),
                 ("sic_zn2.tvs", "P 63/m m c", [("Zn", (0.33333, 0.66667, 0.25))]),
                 ("al2o31.tvs", "R -3 c:H", [("Al", (0, 0, 0.35209)), ("O", (0.30631, 0, 0.25))]),
                 ("mnf21.tvs", "P 42/m n m", [("Mn", (0, 0, 0)), ("F", (0.30481, 0.30481, 0))])]

with open(os.path.join(out, "engine_spheres.txt"), "w") as f:
    f.write("# file atom x y z mult spheres_in_box(-0.15..1.15); gemmi operators, numpy\n")
    for name, hm, atoms in engine_phases:
        for lab, x in atoms:
            eq = eq_positions(hm, x)
            f.write("%s %s %.5f %.5f %.5f %d %d\n" % (name, lab, *x, len(eq), spheres(eq)))

# Magnetic moments at every copy inside the box of two magnetic scenes (the
# engine's MnF2 scene, a body-centred cone with two propagation vectors),
# read here by a parser of our own: the positions s + R x + L reduced into the
# cell, the components Rm S exp(-2 pi i phi_m) exp(-2 pi i k.T) exp(-2 pi i k.L)
# with T the reducing translation, and at a copy moved by t the real part of
# that times exp(-2 pi i k.t) exp(-2 pi i phase), summed over the terms.
# One line: scene label p (1-based) ta tb tc mx my mz (along a, b, c).
CENTRINGS = {"P": [(0, 0, 0)], "I": [(0, 0, 0), (0.5, 0.5, 0.5)],
             "C": [(0, 0, 0), (0.5, 0.5, 0)], "F": [(0, 0, 0), (0, 0.5, 0.5), (0.5, 0, 0.5), (0.5, 0.5, 0)]}

def read_scene(path):
    sc = {"box": [0, 1, 0, 1, 0, 1], "lattice": "P", "k": [], "symm": [], "atoms": []}
    for line in open(path):
        w = line.split()
        if not w or line[0] in "!#":
            continue
        key = w[0].upper()
        if key == "BOX":
            sc["box"] = [float(v) for v in w[1:7]]
        elif key == "LATTICE":
            sc["lattice"] = w[1][0].upper()
        elif key == "K":
            sc["k"].append(np.array([float(v) for v in w[1:4]]))
        elif key == "SYMM":
            sc["symm"].append([line.split(None, 1)[1].strip(), []])
        elif key == "MSYM":
            t = line.split(None, 1)[1].strip()
            comps, ph = t.rsplit(",", 1)
            sc["symm"][-1][1].append((comps, float(ph)))
        elif key == "MATOM":
            sc["atoms"].append({"label": w[1], "x": np.array([float(v) for v in w[3:6]]), "terms": []})
        elif key == "SKP":
            v = [float(x) for x in w[1:10]]
            S = np.array(v[2:5]) + 1j * np.array(v[5:8])
            sc["atoms"][-1]["terms"].append((int(v[0]), int(v[1]), S, v[8]))
    return sc

def op_of(text):
    o = gemmi.Op(text)
    return np.array(o.rot) / o.DEN, np.array(o.tran) / o.DEN

def mag_op(text):
    m = gemmi.Op(text.replace("u", "x").replace("v", "y").replace("w", "z"))
    return np.array(m.rot) / m.DEN

def ex(x):
    return np.exp(-2j * np.pi * x)

with open(os.path.join(out, "magnetic_moments.txt"), "w") as f:
    f.write("# scene label p ta tb tc m(a) m(b) m(c): summed moment of every copy inside the box; numpy, gemmi.Op\n")
    for scene in ["mnf2_magnetic.tvs", "../engine/outputs2/scene_job1.tvs"]:
        sc = read_scene(os.path.join(out, scene))
        b = sc["box"]
        for at in sc["atoms"]:
            p = 0
            for L in CENTRINGS[sc["lattice"]]:
                L = np.array(L)
                for sym, msyms in sc["symm"]:
                    R, s = op_of(sym)
                    xp = s + R @ at["x"] + L
                    xr = (xp + 10) - np.trunc(xp + 10)
                    T = xr - xp
                    comps = []
                    for ik, isym, S, phase in at["terms"]:
                        k = sc["k"][ik - 1]
                        Rm = mag_op(msyms[isym - 1][0])
                        comps.append((k, phase, Rm @ S * ex(msyms[isym - 1][1]) * ex(k @ T) * ex(k @ L)))
                    p += 1
                    rng_ = [range(int(b[2 * a]) - 1, int(b[2 * a + 1]) + 2) for a in range(3)]
                    for ta in rng_[0]:
                        for tb in rng_[1]:
                            for tc in rng_[2]:
                                t = np.array([ta, tb, tc])
                                q = xr + t
                                if not all(b[2 * a] <= q[a] <= b[2 * a + 1] for a in range(3)):
                                    continue
                                m = sum((c * ex(k @ t) * ex(ph)).real for k, ph, c in comps)
                                f.write("%s %s %d %d %d %d %.6f %.6f %.6f\n" % (os.path.basename(scene), at["label"], p,
                                                                              ta, tb, tc, *m))
