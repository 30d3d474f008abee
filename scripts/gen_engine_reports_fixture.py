#!/usr/bin/python3
"""Writes tests/data/engine/reports/rms_tensors.txt: principal mean-square
displacements of a few anisotropic atoms, computed by numpy in double
precision, as an independent reference for the engine's ellipsoid analysis.

Each case is one line: the cell (a b c alpha beta gamma), the six betas
times 10000 (b11 b22 b33 b12 b13 b23), then the expected results: the three
eigenvalues of U (square angstroms, ascending), Uequiv, Bequiv, and for each
eigenvalue in that order the three angles (degrees) of its axis with a, b, c,
folded into 0..90 (an eigenvector's sign is arbitrary). A case whose tensor
is not positive definite has the angles given as -1.

It also writes tests/data/engine/reports/spherical_moments.txt: the
crystal-axis components of a magnetic moment given by its modulus, azimuth
and polar angle (degrees), with their standard deviations propagated from
the covariance of the three by the Jacobian (numpy, double precision). Each
line: the cell, Rm phi theta, the six distinct covariance terms (c11 c22 c33
c12 c13 c23), then the three components and their three deviations.

Run with Debian's interpreter: /usr/bin/python3 scripts/gen_engine_reports_fixture.py
"""
import math
import os

import numpy as np

CASES = [
    # cubic, isotropic
    (5.0, 5.0, 5.0, 90.0, 90.0, 90.0, (40.0, 40.0, 40.0, 0.0, 0.0, 0.0)),
    # orthorhombic, distinct diagonal
    (4.2, 6.1, 7.3, 90.0, 90.0, 90.0, (55.0, 30.0, 18.0, 0.0, 0.0, 0.0)),
    # orthorhombic with cross terms
    (5.4, 7.8, 9.1, 90.0, 90.0, 90.0, (60.0, 35.0, 22.0, 8.0, -5.0, 3.0)),
    # monoclinic
    (6.3, 5.2, 8.4, 90.0, 104.5, 90.0, (80.0, 95.0, 40.0, 0.0, 12.0, 0.0)),
    # triclinic
    (5.1, 6.7, 7.9, 81.3, 97.2, 108.6, (70.0, 45.0, 33.0, 10.0, -6.0, 4.0)),
    # not positive definite
    (5.0, 5.0, 5.0, 90.0, 90.0, 90.0, (40.0, 40.0, -20.0, 0.0, 0.0, 0.0)),
]


def cr_orth(a, b, c, al, be, ga):
    """Columns are the Cartesian components of the cell axes (x along a)."""
    al, be, ga = (math.radians(v) for v in (al, be, ga))
    ax = np.array([a, 0.0, 0.0])
    bx = np.array([b * math.cos(ga), b * math.sin(ga), 0.0])
    cx1 = c * math.cos(be)
    cx2 = c * (math.cos(al) - math.cos(be) * math.cos(ga)) / math.sin(ga)
    cx3 = math.sqrt(c * c - cx1 * cx1 - cx2 * cx2)
    return np.column_stack([ax, bx, np.array([cx1, cx2, cx3])])


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "engine", "reports", "rms_tensors.txt")
    lines = ["# a b c alpha beta gamma | b11 b22 b33 b12 b13 b23 (x1e4) | l1 l2 l3 Ueq Beq | angles (9)"]
    for a, b, c, al, be, ga, bet in CASES:
        b11, b22, b33, b12, b13, b23 = (v * 1.0e-4 for v in bet)
        B = np.array([[b11, b12, b13], [b12, b22, b23], [b13, b23, b33]])
        A = cr_orth(a, b, c, al, be, ga)
        U = A @ (B / (2.0 * math.pi ** 2)) @ A.T
        w, v = np.linalg.eigh(U)
        ueq = w.sum() / 3.0
        beq = ueq * 8.0 * math.pi ** 2
        angles = []
        if w.min() >= 0.0:
            for j in range(3):
                for k in range(3):
                    axis = A[:, k] / np.linalg.norm(A[:, k])
                    cosv = abs(float(axis @ v[:, j]))
                    angles.append(math.degrees(math.acos(min(cosv, 1.0))))
        else:
            angles = [-1.0] * 9
        fields = [a, b, c, al, be, ga, *bet, *w, ueq, beq, *angles]
        lines.append(" ".join("%.8g" % x for x in fields))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    spherical_moments(os.path.join(os.path.dirname(out), "spherical_moments.txt"))


MOMENTS = [
    # cubic
    ((5.0, 5.0, 5.0, 90.0, 90.0, 90.0), (3.0, 30.0, 60.0), (0.01, 4.0, 9.0, 0.05, -0.02, 1.5)),
    # monoclinic
    ((6.3, 5.2, 8.4, 90.0, 104.5, 90.0), (2.5, 120.0, 35.0), (0.04, 2.25, 1.0, 0.1, 0.03, -0.4)),
    # triclinic
    ((5.1, 6.7, 7.9, 81.3, 97.2, 108.6), (4.0, -45.0, 100.0), (0.0025, 0.81, 0.64, 0.0, 0.01, 0.2)),
]


def spherical_moments(out):
    lines = ["# a b c alpha beta gamma | Rm phi theta | c11 c22 c33 c12 c13 c23 | m1 m2 m3 | s1 s2 s3"]
    for cell, (rm, ph, th), cv in MOMENTS:
        a, b, c = cell[:3]
        Q = np.linalg.inv(cr_orth(*cell))
        p, t = math.radians(ph), math.radians(th)

        def comps(rm_, p_, t_):
            u = np.array([a * rm_ * math.sin(t_) * math.cos(p_), b * rm_ * math.sin(t_) * math.sin(p_),
                          c * rm_ * math.cos(t_)])
            return Q @ u

        m = comps(rm, p, t)
        # The Jacobian with respect to Rm and the two angles in degrees.
        h = 1.0e-6
        J = np.column_stack([(comps(rm + h, p, t) - comps(rm - h, p, t)) / (2 * h),
                             (comps(rm, p + math.radians(h), t) - comps(rm, p - math.radians(h), t)) / (2 * h),
                             (comps(rm, p, t + math.radians(h)) - comps(rm, p, t - math.radians(h))) / (2 * h)])
        c11, c22, c33, c12, c13, c23 = cv
        C = np.array([[c11, c12, c13], [c12, c22, c23], [c13, c23, c33]])
        sd = np.sqrt(np.abs(np.diag(J @ C @ J.T)))
        fields = [*cell, rm, ph, th, *cv, *m, *sd]
        lines.append(" ".join("%.10g" % x for x in fields))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
