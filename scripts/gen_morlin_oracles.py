#!/usr/bin/python3
"""Independent expectations for the trial-and-error indexer's solvers and
line counts: numpy solutions of the base-line equations, and brute-force
counts of the test lines that random trial cells index, by the counting
rules of each count (integer positions with <= or <, real forms with <=).

    /usr/bin/python3 scripts/gen_morlin_oracles.py
"""
import itertools
import os

import numpy as np

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "indexing", "morlin_oracles.txt")
rng = np.random.default_rng(20261219)


def f32(x):
    return float(np.float32(x))


def ipos(x):
    return int(np.float32(np.float32(x) * np.float32(100000.0)) + np.float32(0.5))


def main():
    out = []
    # ekva tetragonal / hexagonal, ortsh, ort, moc: random small indices and a
    # random cell; q from the cell, the solution from numpy.
    for case in range(12):
        sysc = 2 if case % 2 == 0 else 4
        while True:
            t = [rng.integers(0, 4, 3) for _ in range(2)]
            p = [(h * h + k * k) if sysc == 2 else (h * h + h * k + k * k) for h, k, l in t]
            M = np.array([[p[i], t[i][2] ** 2] for i in range(2)], float)
            if abs(np.linalg.det(M)) > 0.5:
                break
        A, C = rng.uniform(0.01, 0.05), rng.uniform(0.005, 0.05)
        q = [f32(A * p[i] + C * t[i][2] ** 2) for i in range(2)]
        x = np.linalg.solve(M, np.array(q, float))
        out.append("ekva %d %s %s %.9g %.9g" % (sysc, " ".join(str(v) for tt in t for v in tt),
                                                 " ".join("%.9g" % v for v in q), x[0], x[1]))
    for case in range(8):
        while True:
            t = [rng.integers(0, 4, 2) for _ in range(2)]
            M = np.array([[h * h, k * k] for h, k in t], float)
            if abs(np.linalg.det(M)) > 0.5:
                break
        A, B = rng.uniform(0.01, 0.05), rng.uniform(0.01, 0.05)
        q = [f32(A * h * h + B * k * k) for h, k in t]
        x = np.linalg.solve(M, np.array(q, float))
        out.append("ortsh %s %s %.9g %.9g" % (" ".join(str(v) for tt in t for v in tt),
                                              " ".join("%.9g" % v for v in q), x[0], x[1]))
    for case in range(10):
        while True:
            t = [rng.integers(0, 3, 3) for _ in range(3)]
            M = np.array([[h * h, k * k, l * l] for h, k, l in t], float)
            if abs(np.linalg.det(M)) > 0.5:
                break
        cell = rng.uniform(0.01, 0.05, 3)
        q = [f32(M[i] @ cell) for i in range(3)]
        x = np.linalg.solve(M, np.array(q, float))
        out.append("ort %s %s %s" % (" ".join(str(v) for tt in t for v in tt), " ".join("%.9g" % v for v in q),
                                     " ".join("%.9g" % v for v in x)))
    for case in range(10):
        while True:
            t = [np.array([rng.integers(-2, 3), rng.integers(0, 3), rng.integers(0, 3)]) for _ in range(4)]
            M = np.array([[h * h, k * k, l * l, h * l] for h, k, l in t], float)
            if abs(np.linalg.det(M)) > 0.5:
                break
        A, B, C = rng.uniform(0.015, 0.05, 3)
        D = rng.uniform(0.0, 0.5) * 2 * np.sqrt(A * C)
        q = [f32(M[i] @ np.array([A, B, C, D])) for i in range(4)]
        x = np.linalg.solve(M, np.array(q, float))
        out.append("moc %s %s %s" % (" ".join(str(v) for tt in t for v in tt), " ".join("%.9g" % v for v in q),
                                     " ".join("%.9g" % v for v in x)))

    # Counts: 20 test lines, each either a calculated position of the cell
    # (with a small error) or a random one; tolerances 20 and 40 (1e-5 units),
    # boundary 5000.
    id1, id2, issq = 20, 40, 5000

    def lines_near(pos):
        pos = sorted(set(p for p in pos if 0 < p <= 30000))
        pick = rng.choice(pos, size=min(14, len(pos)), replace=False)
        L = [int(p + rng.integers(-45, 46)) for p in pick] + list(rng.integers(1000, 30000, 20 - len(pick)))
        return sorted(L)

    for case in range(8):
        sysc = [1, 2, 4][case % 3]
        A = f32(rng.uniform(0.008, 0.04))
        C = f32(rng.uniform(0.008, 0.04))
        IA, IC = ipos(A), ipos(C)
        pos = []
        for h, k, l in itertools.product(range(0, 40), repeat=3):
            if (h, k, l) == (0, 0, 0):
                continue
            if sysc == 1:
                if not (h >= k >= l):
                    continue
                p = IA * (h * h + k * k + l * l)
            else:
                if not (h >= k):
                    continue
                ip = h * h + k * k if sysc == 2 else h * h + h * k + k * k
                p = IA * ip + IC * l * l
            pos.append(p)
        L = lines_near(pos)
        limit = L[-1] + 60
        flag = [any(abs(x - p) <= (id1 if p < issq else id2) for p in pos if p <= limit) for x in L]
        out.append("tetal %d %.9g %.9g %d %s" % (sysc, A, C, sum(flag), " ".join(map(str, L))))
    for case in range(6):
        A, B, C = (f32(v) for v in rng.uniform(0.008, 0.04, 3))
        IA, IB, IC = ipos(A), ipos(B), ipos(C)
        pos = [IA * h * h + IB * k * k + IC * l * l for h, k, l in itertools.product(range(0, 30), repeat=3)
               if (h, k, l) != (0, 0, 0)]
        L = lines_near(pos)
        limit = L[-1] + 60
        flag = [any(abs(x - p) <= (id1 if p < issq else id2) for p in pos if p <= limit) for x in L]
        out.append("ortal %.9g %.9g %.9g %d %s" % (A, B, C, sum(flag), " ".join(map(str, L))))
    for case in range(6):
        A, B, C = (f32(v) for v in rng.uniform(0.01, 0.04, 3))
        D = f32(rng.uniform(0.0, 0.8) * 2 * np.sqrt(A * C))
        IA, IB, IC, ID = (int(np.float32(np.float32(100000.0) * np.float32(v))) for v in (A, B, C, D))
        pos = [IA * h * h + IB * k * k + IC * l * l + ID * h * l
               for h, k, l in itertools.product(range(-30, 31), range(0, 30), range(0, 30))
               if (h, k, l) != (0, 0, 0)]
        L = lines_near(pos)
        limit = L[-1] + 60

        # The count bounds each index by its own coefficient alone (h^2 IA <=
        # limit): the brute force takes the same box.
        def top(I):
            h = 0
            while (h + 1) ** 2 <= limit // I:
                h += 1
            return h

        H, K, Lm = top(IA), top(IB), top(IC)
        pos = [IA * h * h + IB * k * k + IC * l * l + ID * h * l
               for h, k, l in itertools.product(range(-H, H + 1), range(0, K + 1), range(0, Lm + 1))
               if (h, k, l) != (0, 0, 0)]
        flag = [any(abs(x - p) < (id1 if p < issq else id2) for p in pos if p <= limit) for x in L]
        out.append("maeg %.9g %.9g %.9g %.9g %d %s" % (A, B, C, D, sum(flag), " ".join(map(str, L))))
    for case in range(6):
        A, B, C = (f32(v) for v in rng.uniform(0.01, 0.04, 3))
        D, E, F = (f32(v) for v in rng.uniform(-0.3, 0.3, 3) * np.sqrt(np.array([A * B, A * C, B * C])))
        def form(h, k, l):
            return f32(A * h * h + B * k * k + C * l * l + D * h * k + E * h * l + F * k * l)

        qs = [form(h, k, l) for h, k, l in itertools.product(range(-12, 13), repeat=3) if (h, k, l) != (0, 0, 0)]
        qs = [q for q in qs if 0 < q < 0.3]
        pick = rng.choice(sorted(set(qs)), size=15, replace=False)
        L = sorted([f32(q + rng.uniform(-0.00045, 0.00045)) for q in pick] +
                   [f32(v) for v in rng.uniform(0.01, 0.3, 5)])
        qmax = f32(0.0002 + L[-1] + 0.0004)

        # The count walks |h| up to the first h with h^2 > qmax/A (and k, l
        # likewise): the brute force takes the same index box.
        def lim(X):
            h = 1
            while h * h <= qmax / X:
                h += 1
            return h

        hl, kl, ll = lim(A), lim(B), lim(C)
        qs = [form(h, k, l) for h in range(-hl, hl + 1) for k in range(-kl, kl + 1) for l in range(-ll, ll + 1)
              if (h, k, l) != (0, 0, 0)]
        flag = [any(abs(q - x) <= (0.0002 if q < 0.05 else 0.0004) for q in qs if q <= qmax) for x in L]
        out.append("count %.9g %.9g %.9g %.9g %.9g %.9g %d %s" % (A, B, C, D, E, F, sum(flag),
                                                                  " ".join("%.9g" % x for x in L)))
    with open(OUT, "w") as f:
        f.write("# generated by scripts/gen_morlin_oracles.py\n")
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
