#!/usr/bin/python3
"""Reference values for the engine's restraint tests
(tests/data/engine/restraints/).

linear.txt: a small least-squares problem (Jacobian J, residuals r) with
linear restraints sum c_j p_j = Vobs +/- sigma of weight chi2 / sigma^2; the
shift is the numpy least-squares solution of the data rows stacked with one
row sqrt(w) c per restraint (rhs sqrt(w) (Vobs - c.p)).

geometry.txt: distances and angles between atoms of a triclinic cell, the
second (and third) atom placed by x' = T + s R x with R from the rotation
table of the engine (entries used here written out below); the values and
the Cartesian gradients come from cctbx.geometry_restraints (bond, angle),
turned into derivatives with respect to the stored fractional coordinates
by the chain rule (O^T, then (s R)^T for an image).

Run with Debian's Python 3: /usr/bin/python3 scripts/gen_engine_restraints_fixture.py
"""
import os

import numpy as np
from cctbx import geometry_restraints, uctbx

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "engine", "restraints")

ROT = {
    1: [[1, 0, 0], [0, 1, 0], [0, 0, 1]],
    5: [[0, 0, 1], [1, 0, 0], [0, 1, 0]],
    9: [[0, 1, 0], [0, 0, 1], [1, 0, 0]],
    14: [[0, -1, 0], [-1, 0, 0], [0, 0, -1]],
    26: [[0, -1, 0], [1, -1, 0], [0, 0, 1]],
}


def rot(n):
    return (1 if n > 0 else -1) * np.array(ROT[abs(n)], dtype=float)


def fmt(v):
    return " ".join("%.10g" % x for x in v)


def linear():
    rng = np.random.default_rng(20261219)
    m, p = 9, 4
    J = rng.normal(size=(m, p))
    r = rng.normal(size=m)
    valx = np.array([1.0, 1.2, 0.35, -0.4])
    chi2 = 1.7
    # name, vobs, sigma, [(coef, par)]
    restraints = [("diff12", 0.0, 0.05, [(1.0, 1), (-1.0, 2)]),
                  ("twice3", 0.9, 0.1, [(1.0, 3), (2.0, 3)]),
                  ("mix14", 0.3, 0.2, [(0.5, 1), (1.0, 4)])]
    rows, rhs = [J], [r]
    lr = 0.0
    vcal = []
    for _, vobs, sig, terms in restraints:
        c = np.zeros(p)
        for coef, par in terms:
            c[par - 1] += coef
        w = chi2 / sig ** 2
        v = c @ valx
        vcal.append(v)
        lr += w * (vobs - v) ** 2
        rows.append(np.sqrt(w) * c[None, :])
        rhs.append(np.array([np.sqrt(w) * (vobs - v)]))
    shift = np.linalg.lstsq(np.vstack(rows), np.concatenate(rhs), rcond=None)[0]
    with open(os.path.join(OUT, "linear.txt"), "w") as f:
        f.write("# m p chi2; J rows; r; valx; restraints (name vobs sigma nterm coef par ...); vcal; LR; shift\n")
        f.write("%d %d %.10g\n" % (m, p, chi2))
        for row in J:
            f.write(fmt(row) + "\n")
        f.write(fmt(r) + "\n")
        f.write(fmt(valx) + "\n")
        f.write("%d\n" % len(restraints))
        for name, vobs, sig, terms in restraints:
            f.write("%s %.10g %.10g %d %s\n" % (name, vobs, sig, len(terms),
                                                 " ".join("%.10g %d" % t for t in terms)))
        f.write(fmt(vcal) + "\n")
        f.write("%.10g\n" % lr)
        f.write(fmt(shift) + "\n")


def geometry():
    cell = (5.1, 6.3, 7.2, 84.0, 101.5, 93.0)
    uc = uctbx.unit_cell(cell)
    O = np.array(uc.orthogonalization_matrix()).reshape(3, 3)
    cart = lambda f: tuple(O @ np.asarray(f))
    lines = ["# cell; dist x1 x2 n T d dd/dx1 dd/dx2; angle x1 x2 x3 n2 T2 n3 T3 A dA/dx1 dA/dx2 dA/dx3",
             fmt(cell)]
    dist = [([0.1, 0.2, 0.3], [0.25, 0.1, 0.45], 1, [0, 0, 0]),
            ([0.1, 0.2, 0.3], [0.8, 0.75, 0.6], -1, [1, 1, 1]),
            ([0.12, 0.05, 0.31], [0.3, 0.15, 0.2], 5, [0, 0, 0]),
            ([0.4, 0.3, 0.1], [0.2, 0.6, 0.05], -26, [1, 0, 0]),
            ([0.4, 0.3, 0.1], [0.45, 0.35, 0.2], 9, [0, 0, 1])]
    for x1, x2, n, T in dist:
        x2p = np.asarray(T) + rot(n) @ np.asarray(x2)
        b = geometry_restraints.bond(sites=[cart(x1), cart(x2p)], distance_ideal=0.0, weight=1.0)
        d = b.distance_model
        g = b.gradients()  # of w (ideal - d)^2 = d^2: 2 d dd/dsite
        g1 = np.array(g[0]) / (2 * d)
        g2 = np.array(g[1]) / (2 * d)
        f1 = O.T @ g1
        f2 = rot(n).T @ (O.T @ g2)
        lines.append("dist " + fmt(x1) + " " + fmt(x2) + " %d " % n + fmt(T) + " %.10g " % d + fmt(f1) + " " + fmt(f2))
    ang = [([0.1, 0.2, 0.3], [0.3, 0.25, 0.35], [0.35, 0.45, 0.2], 1, [0, 0, 0], 1, [0, 0, 0]),
           ([0.1, 0.2, 0.3], [0.7, 0.75, 0.65], [0.35, 0.45, 0.2], -1, [1, 1, 1], 1, [0, 0, 0]),
           ([0.15, 0.1, 0.3], [0.3, 0.2, 0.25], [0.1, 0.3, 0.4], 1, [0, 0, 0], 14, [0.5, 0.5, 0.5])]
    for x1, x2, x3, n2, T2, n3, T3 in ang:
        x2p = np.asarray(T2) + rot(n2) @ np.asarray(x2)
        x3p = np.asarray(T3) + rot(n3) @ np.asarray(x3)
        a = geometry_restraints.angle(sites=[cart(x1), cart(x2p), cart(x3p)], angle_ideal=0.0, weight=1.0)
        A = a.angle_model
        g = a.gradients()  # of (0 - A)^2: 2 A dA/dsite
        c = [np.array(gi) / (2 * A) for gi in g]
        f1 = O.T @ c[0]
        f2 = rot(n2).T @ (O.T @ c[1])
        f3 = rot(n3).T @ (O.T @ c[2])
        lines.append("angle " + fmt(x1) + " " + fmt(x2) + " " + fmt(x3) + " %d " % n2 + fmt(T2) + " %d " % n3 +
                     fmt(T3) + " %.10g " % A + fmt(f1) + " " + fmt(f2) + " " + fmt(f3))
    with open(os.path.join(OUT, "geometry.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    linear()
    geometry()
