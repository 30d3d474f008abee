#!/usr/bin/python3
"""Reference values for the dense linear algebra and eigen solvers of math_gen.

Run once with Debian's interpreter (/usr/bin/python3 scripts/gen_linalg_reference.py);
writes tests/data/linalg_reference.txt. The matrices are drawn with a fixed seed,
rounded to 32-bit reals, and everything else is computed from those 32-bit values
in 64-bit arithmetic by numpy (LAPACK), an implementation independent of ours.

Blocks, one after the other (values of a matrix row by row, one row a line):
  GENERAL n cond      matrix; DET value; INV, then n rows
  SYMM n              matrix (symmetric); EVAL, n values largest first;
                      EVEC, then n rows (column j = eigenvector of eigenvalue j)
  HERM n              matrix as n rows of n (re im) pairs; EVAL; EVEC as pairs

It also writes tests/data/linalg_ill_conditioned.txt: numerically singular
matrices of 32-bit reals (orthogonal x log-spaced singular values x orthogonal,
condition 1e8 to 1e12 before rounding), each as a line "n cond" followed by n
rows, where cond is the 1-norm condition of the row- and column-equilibrated
32-bit matrix (numpy, 64-bit); only matrices with cond above 1e8 are kept, so
no inverse in 32-bit reals carries a correct digit.
"""
import os
import numpy as np

rng = np.random.default_rng(20240611)
out = []


def fmt(x):
    return repr(float(x))


def put_real(m):
    for row in m:
        out.append(" ".join(fmt(v) for v in row))


def put_cplx(m):
    for row in m:
        out.append(" ".join(f"{fmt(v.real)} {fmt(v.imag)}" for v in row))


def general(n, kind):
    if kind == "random":
        a = rng.uniform(-1.0, 1.0, (n, n))
    elif kind == "dominant":  # diagonally dominant, well conditioned
        a = rng.uniform(-1.0, 1.0, (n, n)) + n * np.eye(n)
    elif kind == "normal":  # normal matrix of a least-squares problem
        j = rng.normal(0.0, 1.0, (3 * n, n)) * rng.uniform(0.5, 20.0, n)
        a = j.T @ j
    elif kind == "permuted":  # needs row exchanges at every step
        a = np.eye(n)[rng.permutation(n)] * rng.uniform(1.0, 3.0, n) + 0.1 * rng.uniform(-1, 1, (n, n))
    a = a.astype(np.float32).astype(np.float64)
    out.append(f"GENERAL {n} {fmt(np.linalg.cond(a))}")
    put_real(a)
    out.append(f"DET {fmt(np.linalg.det(a))}")
    out.append("INV")
    put_real(np.linalg.inv(a))


def symm(n, spread):
    q, _ = np.linalg.qr(rng.normal(size=(n, n)))
    lam = rng.uniform(-spread, spread, n)
    a = (q * lam) @ q.T
    a = ((a + a.T) / 2).astype(np.float32).astype(np.float64)
    a = (a + a.T) / 2
    w, v = np.linalg.eigh(a)
    order = np.argsort(-w, kind="stable")
    out.append(f"SYMM {n}")
    put_real(a)
    out.append("EVAL " + " ".join(fmt(x) for x in w[order]))
    out.append("EVEC")
    put_real(v[:, order])


def herm(n):
    b = rng.normal(size=(n, n)) + 1j * rng.normal(size=(n, n))
    a = (b + b.conj().T) / 2
    a = a.real.astype(np.float32) + 1j * a.imag.astype(np.float32)
    a = (a + a.conj().T) / 2
    np.fill_diagonal(a, a.diagonal().real)
    w, v = np.linalg.eigh(a)
    order = np.argsort(-w, kind="stable")
    out.append(f"HERM {n}")
    put_cplx(a)
    out.append("EVAL " + " ".join(fmt(x) for x in w[order]))
    out.append("EVEC")
    put_cplx(v[:, order])


for n, kind in [(1, "random"), (2, "random"), (3, "random"), (4, "permuted"), (5, "random"),
                (8, "dominant"), (12, "permuted"), (20, "random"), (30, "normal"), (40, "dominant")]:
    general(n, kind)
for n, spread in [(1, 5.0), (2, 1.0), (3, 10.0), (5, 1.0), (10, 100.0), (25, 1.0), (40, 10.0)]:
    symm(n, spread)
for n in [1, 2, 3, 6, 15]:
    herm(n)

path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "linalg_reference.txt")
with open(path, "w") as f:
    f.write("\n".join(out) + "\n")


def equilibrated(a):
    r = 1.0 / np.abs(a).max(axis=1)
    b = a * r[:, None]
    c = 1.0 / np.abs(b).max(axis=0)
    return b * c[None, :]


ill = []
kept = 0
rng_ill = np.random.default_rng(20261219)
while kept < 40:
    k = kept
    n = 3 + k % 8
    target = 10.0 ** (8.0 + 4.0 * k / 39.0)
    u, _ = np.linalg.qr(rng_ill.normal(size=(n, n)))
    v, _ = np.linalg.qr(rng_ill.normal(size=(n, n)))
    s = target ** (-np.arange(n) / (n - 1.0))
    a = ((u * s) @ v.T * rng_ill.uniform(0.5, 50.0)).astype(np.float32).astype(np.float64)
    cond = np.linalg.cond(equilibrated(a), 1)
    if not cond > 1e8:
        continue
    kept += 1
    ill.append(f"{n} {fmt(cond)}")
    for row in a:
        ill.append(" ".join(fmt(x) for x in row))
path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "linalg_ill_conditioned.txt")
with open(path, "w") as f:
    f.write("\n".join(ill) + "\n")
