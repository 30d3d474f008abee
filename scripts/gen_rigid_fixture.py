#!/usr/bin/python3
"""Independent numbers for the rigid-body tests of the engine.

Writes tests/data/engine/rigid/rigid_fixture.txt from numpy, scipy and cctbx:
  zmat   a Z-matrix molecule and its Cartesian atoms in the molecule's own
         frame, built by the natural-extension reference frame method with
         IUPAC torsions (the engine's torsion sign is the opposite one, so
         the file gives the engine's torsion and the atoms built from its
         negative); every value is measured back here with IUPAC dihedrals.
  place  a molecule placed in an oblique cell: fractional = centre +
         cctbx fractionalize(R x), R = scipy's intrinsic ZYZ rotation of the
         angles PHI, THETA, CHI.
  rot    scipy's ZYZ rotation matrices of group angles (PHI, THETA, CHI).
  tls    eigenvalues and eigenvectors (numpy eigh) of 100 T and 3282.81 L.
  group  a rigid group in an oblique cell: origin, angles, the internal
         coordinates of its atoms (spherical, Cartesian, cylindrical) and
         their fractional positions.
  uij    U (the cif convention) of a free atom turned into betas by cctbx.
  tlsgroup  a TLS group in an oblique cell: origin, T (A^2), L (rad^2),
         S (rad A, row by row, trace 0), the fractional positions of its atoms
         and their betas from mmtbx's U of TLS (checked here against
         U = T + A L A^T + A S + S^T A^T, A v = v x r).
CI never runs this script; its output is committed.
"""
import os

import numpy as np
from cctbx import adptbx, uctbx
from scipy.spatial.transform import Rotation

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "engine", "rigid", "rigid_fixture.txt")


def dihedral_iupac(p0, p1, p2, p3):
    b0, b1, b2 = p0 - p1, p2 - p1, p3 - p2
    b1n = b1 / np.linalg.norm(b1)
    v = b0 - np.dot(b0, b1n) * b1n
    w = b2 - np.dot(b2, b1n) * b1n
    return np.degrees(np.arctan2(np.dot(np.cross(b1n, v), w), np.dot(v, w)))


def nerf(a, b, c, d, theta, tau):
    """Atom bonded to c at distance d, angle b-c-x = theta, dihedral a-b-c-x = tau (IUPAC, degrees)."""
    th, tu = np.radians(theta), np.radians(tau)
    bc = (c - b) / np.linalg.norm(c - b)
    n = np.cross(b - a, bc)
    n /= np.linalg.norm(n)
    m = np.cross(n, bc)
    local = np.array([-d * np.cos(th), d * np.sin(th) * np.cos(tu), d * np.sin(th) * np.sin(tu)])
    return c + local[0] * bc + local[1] * m + local[2] * n


def angle(p, q, r):
    u, v = p - q, r - q
    return np.degrees(np.arccos(np.dot(u, v) / np.linalg.norm(u) / np.linalg.norm(v)))


def zmatrix(out):
    # label, distance, bond angle, torsion (engine sign), N1, N2, N3
    z = [
        ("C1", 0.0, 0.0, 0.0, 0, 0, 0),
        ("C2", 1.54, 0.0, 0.0, 1, 0, 0),
        ("C3", 1.52, 111.0, 0.0, 2, 1, 0),
        ("O4", 1.43, 109.5, 60.0, 3, 2, 1),
        ("C5", 1.50, 112.0, -120.0, 2, 3, 4),
        ("N6", 1.47, 108.0, 180.0, 5, 2, 3),
        ("C7", 1.53, 115.0, -65.0, 1, 2, 3),
        ("O8", 1.21, 121.0, 10.5, 3, 2, 1),
    ]
    x = [np.zeros(3), np.array([z[1][1], 0.0, 0.0])]
    d, t = z[2][1], z[2][2]
    # Atom 3 is bonded to atom 2 (its N1) at the angle 1-2-3.
    x.append(np.array([z[1][1] + d * np.cos(np.radians(180.0 - t)), d * np.sin(np.radians(180.0 - t)), 0.0]))
    for i in range(3, len(z)):
        _, d, t, tau, n1, n2, n3 = z[i]
        x.append(nerf(x[n3 - 1], x[n2 - 1], x[n1 - 1], d, t, -tau))
    for i in range(3, len(z)):
        _, d, t, tau, n1, n2, n3 = z[i]
        xi, a, b, c = x[i], x[n1 - 1], x[n2 - 1], x[n3 - 1]
        assert abs(np.linalg.norm(xi - a) - d) < 1e-9
        assert abs(angle(xi, a, b) - t) < 1e-9
        got = dihedral_iupac(xi, a, b, c)
        assert abs(((got + tau) + 180.0) % 360.0 - 180.0) < 1e-9
    out.append("zmat %d" % len(z))
    for (lab, d, t, tau, n1, n2, n3), xi in zip(z, x):
        out.append("atom %s %.6f %.6f %.6f %d %d %d %.9f %.9f %.9f" % (lab, d, t, tau, n1, n2, n3, *xi))


def cell(params):
    return uctbx.unit_cell(params)


def place(out):
    params = (7.1, 8.3, 9.6, 81.0, 97.5, 104.0)
    uc = cell(params)
    centre = np.array([0.21, 0.37, 0.63])
    phi, theta, chi = 35.0, 62.0, -118.0
    R = Rotation.from_euler("ZYZ", [phi, theta, chi], degrees=True).as_matrix()
    pts = [np.zeros(3), np.array([1.4, 0.0, 0.0]), np.array([-0.5, 1.2, 0.0]), np.array([0.3, -0.8, 1.7])]
    out.append("place %.4f %.4f %.4f %.4f %.4f %.4f" % params)
    out.append("centre %.6f %.6f %.6f" % tuple(centre))
    out.append("angles %.6f %.6f %.6f" % (phi, theta, chi))
    for p in pts:
        f = centre + np.array(uc.fractionalize(tuple(R @ p)))
        out.append("point %.6f %.6f %.6f %.9f %.9f %.9f" % (*p, *f))


def rot(out):
    for phi, theta, chi in [(0.3, 1.1, -0.7), (-2.5, 0.2, 2.9), (1.0, 3.0, 0.0)]:
        R = Rotation.from_euler("ZYZ", [phi, theta, chi]).as_matrix()
        out.append("rot %.6f %.6f %.6f " % (phi, theta, chi) + " ".join("%.9f" % v for v in R.flatten()))


def tls(out):
    T = [0.021, 0.034, 0.018, 0.004, -0.003, 0.006]
    L = [0.0012, 0.0031, 0.0008, -0.0004, 0.0002, 0.0005]

    def sym(v, f):
        return f * np.array([[v[0], v[3], v[4]], [v[3], v[1], v[5]], [v[4], v[5], v[2]]])

    out.append("tls " + " ".join("%.6f" % v for v in T + L))
    for name, m in (("teig", sym(T, 100.0)), ("leig", sym(L, 3282.81))):
        w, v = np.linalg.eigh(m)
        for i in range(3):
            out.append("%s %.9f %.9f %.9f %.9f" % (name, w[i], *v[:, i]))


def group(out):
    params = (6.2, 7.4, 8.9, 88.0, 101.0, 95.0)
    uc = cell(params)
    origin = np.array([0.12, 0.34, 0.56])
    theta, phi, chi = 0.7, -1.3, 0.4  # radians
    R = Rotation.from_euler("ZYZ", [phi, theta, chi]).as_matrix()
    out.append("group %.4f %.4f %.4f %.4f %.4f %.4f" % params)
    out.append("origin %.6f %.6f %.6f" % tuple(origin))
    out.append("gangles %.6f %.6f %.6f" % (theta, phi, chi))
    # kind, q1, q2, q3: 0 spherical (r, theta, phi), 1 Cartesian, 2 cylindrical (rho, phi, z)
    members = [(0, 0.0, 0.0, 0.0), (0, 1.45, 1.2, 0.5), (1, -0.6, 1.1, 0.9), (2, 1.3, 2.1, -0.7), (0, 2.2, 2.6, -2.0)]
    for kind, a, b, c in members:
        if kind == 0:
            x = a * np.array([np.sin(b) * np.cos(c), np.sin(b) * np.sin(c), np.cos(b)])
        elif kind == 1:
            x = np.array([a, b, c])
        else:
            x = np.array([a * np.cos(b), a * np.sin(b), c])
        f = origin + np.array(uc.fractionalize(tuple(R @ x)))
        out.append("member %d %.6f %.6f %.6f %.9f %.9f %.9f" % (kind, a, b, c, *f))


def uij(out):
    params = (6.2, 7.4, 8.9, 88.0, 101.0, 95.0)
    uc = cell(params)
    u = (0.012, 0.018, 0.009, 0.002, -0.003, 0.001)
    ustar = adptbx.u_cif_as_u_star(uc, u)
    beta = [2.0 * np.pi**2 * v for v in ustar]
    out.append("uij %.4f %.4f %.4f %.4f %.4f %.4f " % params + " ".join("%.6f" % v for v in u) + " " +
               " ".join("%.9e" % v for v in beta))


def tlsgroup(out):
    from mmtbx.tls import tools
    from scitbx.array_family import flex
    params = (6.2, 7.4, 8.9, 88.0, 101.0, 95.0)
    uc = cell(params)
    origin = np.array([0.31, 0.27, 0.44])
    T = [0.021, 0.034, 0.018, 0.004, -0.003, 0.006]
    L = [0.0012, 0.0031, 0.0008, -0.0004, 0.0002, 0.0005]
    S = np.array([[0.0011, 0.0002, 0.0003], [0.0005, -0.0007, -0.0001], [0.0002, -0.0003, -0.0004]])
    assert abs(np.trace(S)) < 1e-12
    fracs = [origin + np.array(d) for d in ((0.0, 0.0, 0.0), (0.21, -0.05, 0.03), (-0.08, 0.17, 0.11), (0.05, 0.09, -0.19))]
    o_cart = np.array(uc.orthogonalize(tuple(origin)))
    sites = flex.vec3_double([uc.orthogonalize(tuple(f)) for f in fracs])
    d2r = 180.0 / np.pi
    tlso = tools.tlso(t=T, l=[v * d2r**2 for v in L], s=[v * d2r for v in S.flatten()], origin=tuple(o_cart))
    ucart = tools.u_cart_from_tls(sites_cart=sites, selections=[flex.bool(len(fracs), True)], tlsos=[tlso])
    Lm = np.array([[L[0], L[3], L[4]], [L[3], L[1], L[5]], [L[4], L[5], L[2]]])
    Tm = np.array([[T[0], T[3], T[4]], [T[3], T[1], T[5]], [T[4], T[5], T[2]]])
    out.append("tlsgroup %.4f %.4f %.4f %.4f %.4f %.4f" % params)
    out.append("tlsorigin %.6f %.6f %.6f" % tuple(origin))
    out.append("tlsvalues " + " ".join("%.6f" % v for v in T + L) + " " + " ".join("%.6f" % v for v in S.flatten()))
    for f, u in zip(fracs, ucart):
        r = np.array(uc.orthogonalize(tuple(f))) - o_cart
        A = np.array([[0, r[2], -r[1]], [-r[2], 0, r[0]], [r[1], -r[0], 0]])
        U = Tm + A @ Lm @ A.T + A @ S + S.T @ A.T
        mine = [U[0, 0], U[1, 1], U[2, 2], U[0, 1], U[0, 2], U[1, 2]]
        assert max(abs(a - b) for a, b in zip(mine, u)) < 1e-9, (mine, u)
        beta = [2.0 * np.pi**2 * v for v in adptbx.u_cart_as_u_star(uc, u)]
        out.append("tlsatom %.9f %.9f %.9f " % tuple(f) + " ".join("%.9e" % v for v in beta))


def main():
    out = ["# rigid-body fixture written by scripts/gen_rigid_fixture.py"]
    zmatrix(out)
    place(out)
    rot(out)
    tls(out)
    group(out)
    uij(out)
    tlsgroup(out)
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
