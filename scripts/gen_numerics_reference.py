#!/usr/bin/python3
"""Reference values for the general-maths numerics tests.

Writes tests/data/numerics/svd_reference.txt (singular values by
numpy.linalg.svd and ranks by numpy.linalg.matrix_rank) and
tests/data/numerics/spline_reference.txt (second derivatives and values of
cubic splines by scipy.interpolate.CubicSpline, natural and clamped ends).
Run once with Debian's interpreter: /usr/bin/python3 scripts/gen_numerics_reference.py
"""
import os

import numpy as np
from scipy.interpolate import CubicSpline

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "numerics")
RANK_TOL = 1.0e-6


def fmt(values):
    return " ".join(repr(float(v)) for v in values)


def svd_cases():
    rng = np.random.default_rng(20240611)
    cases = []
    for m, n in [(1, 1), (2, 2), (3, 3), (5, 3), (3, 5), (8, 8), (20, 12), (12, 20), (40, 40)]:
        cases.append((f"random_{m}x{n}", rng.uniform(-2.0, 2.0, size=(m, n))))
    # Rank-deficient products: 7 x 6 of rank 3, 9 x 9 of rank 5.
    cases.append(("product_rank3", rng.normal(size=(7, 3)) @ rng.normal(size=(3, 6))))
    cases.append(("product_rank5", rng.normal(size=(9, 5)) @ rng.normal(size=(5, 9))))
    # Ill-conditioned Hilbert matrix (singular values down to about 1e-10).
    h = np.array([[1.0 / (i + j + 1) for j in range(8)] for i in range(8)])
    cases.append(("hilbert_8", h))
    # Repeated singular values: Q diag(3, 3, 3, 1, 1) R.
    q, _ = np.linalg.qr(rng.normal(size=(6, 5)))
    r, _ = np.linalg.qr(rng.normal(size=(5, 5)))
    cases.append(("repeated_values", q @ np.diag([3.0, 3.0, 3.0, 1.0, 1.0]) @ r.T))
    # Widely spread column scales.
    cases.append(("graded_columns", rng.normal(size=(6, 4)) * np.array([1.0e6, 1.0, 1.0e-3, 1.0e-7])))
    # A singular value close to the rank tolerance but clearly above it, and
    # one clearly below.
    u, _ = np.linalg.qr(rng.normal(size=(5, 5)))
    v, _ = np.linalg.qr(rng.normal(size=(5, 5)))
    cases.append(("near_tolerance", u @ np.diag([2.0, 1.0, 5.0e-6, 2.0e-7, 0.0]) @ v.T))
    return cases


def write_svd():
    with open(os.path.join(OUT, "svd_reference.txt"), "w") as f:
        f.write("# case name m n; a (column-major); singular values (descending, numpy.linalg.svd);\n")
        f.write(f"# rank (numpy.linalg.matrix_rank, tol {RANK_TOL})\n")
        for name, a in svd_cases():
            m, n = a.shape
            s = np.linalg.svd(a, compute_uv=False)
            # numpy gives min(m, n) values; the decomposition has n, the rest 0.
            s = np.concatenate([s, np.zeros(n - len(s))])
            rank = int(np.linalg.matrix_rank(a, tol=RANK_TOL))
            f.write(f"case {name} {m} {n}\n")
            f.write("a " + fmt(a.flatten(order="F")) + "\n")
            f.write("sv " + fmt(s) + "\n")
            f.write(f"rank {rank}\n")


def spline_cases():
    rng = np.random.default_rng(7)
    f32 = lambda v: np.asarray(v, dtype=np.float32).astype(np.float64)
    x1 = f32(np.sort(rng.uniform(0.0, 10.0, 12)))
    y1 = f32(np.sin(x1) + 0.1 * x1)
    x2 = f32(np.linspace(5.0, 60.0, 23))
    y2 = f32(100.0 * np.exp(-((x2 - 30.0) / 6.0) ** 2) + 3.0)
    x3 = f32([0.0, 1.0, 2.5, 2.75, 4.0, 7.0])
    y3 = f32([1.0, -2.0, 0.5, 0.25, 3.0, 3.0])
    return [
        ("sine_natural", x1, y1, None, None),
        ("sine_clamped", x1, y1, 1.0, -0.5),
        ("peak_natural", x2, y2, None, None),
        ("peak_mixed", x2, y2, 0.0, None),
        ("uneven_clamped", x3, y3, -3.0, 0.0),
    ]


def write_spline():
    with open(os.path.join(OUT, "spline_reference.txt"), "w") as f:
        f.write("# case name n slope1 slopen (natural: a natural end); x; y; second derivatives;\n")
        f.write("# t: abscissae (inside and beyond the table); v: spline values (scipy CubicSpline)\n")
        for name, x, y, s1, sn in spline_cases():
            bc = (
                (2, 0.0) if s1 is None else (1, s1),
                (2, 0.0) if sn is None else (1, sn),
            )
            cs = CubicSpline(x, y, bc_type=bc, extrapolate=True)
            lo, hi = x[0], x[-1]
            t = np.concatenate([np.linspace(lo - 0.5, hi + 0.5, 37), x[1:-1]])
            t = np.asarray(t, dtype=np.float32).astype(np.float64)
            tag = lambda s: "natural" if s is None else repr(float(s))
            f.write(f"case {name} {len(x)} {tag(s1)} {tag(sn)}\n")
            f.write("x " + fmt(x) + "\n")
            f.write("y " + fmt(y) + "\n")
            f.write("d2 " + fmt(cs(x, 2)) + "\n")
            f.write("t " + fmt(t) + "\n")
            f.write("v " + fmt(cs(t)) + "\n")


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_svd()
    write_spline()
