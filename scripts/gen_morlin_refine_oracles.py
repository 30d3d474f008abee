#!/usr/bin/python3
"""Independent expectations for the refinement of the trial-and-error
indexer: numpy inverses of normal matrices, direct cells that cctbx's uctbx
gives for quadratic forms of every system, and M20 (in sin^2) and F20 (in
2theta) by their published definitions for the true forms of the line-list
fixtures (observed lines written as sin^2 to eight decimals).

    /usr/bin/python3 scripts/gen_morlin_refine_oracles.py
"""
import itertools
import math
import os

import numpy as np
from cctbx import uctbx

HERE = os.path.dirname(__file__)
DATA = os.path.join(HERE, "..", "tests", "data", "indexing")
WAVE = 1.540598
f32 = np.float32
rng = np.random.default_rng(3141)


def inverses(out):
    for n in range(1, 7):
        for rep in range(2):
            X = rng.normal(size=(n + 3, n))
            M = (X.T @ X).astype(np.float32)
            rhs = rng.normal(size=n).astype(np.float32)
            Mi = np.linalg.inv(M.astype(float))
            out.append("inv %d %s %s %s %s" % (n, " ".join("%.9g" % v for v in M.ravel()),
                                               " ".join("%.9g" % v for v in rhs),
                                               " ".join("%.9g" % v for v in Mi.ravel()),
                                               " ".join("%.9g" % v for v in Mi @ rhs)))


def cells(out):
    # system, form words (h2 k2 l2 hl hk kl; tetragonal and hexagonal: A, C)
    cases = [(1, [0.0186522]), (2, [0.0281186, 0.0677824]), (4, [0.1114027, 0.0242477]),
             (3, [0.0241052, 0.0093480, 0.0180067]), (5, [0.0229583, 0.0218462, 0.0215405, 0.0071339]),
             (5, [0.0229583, 0.0218462, 0.0215405, -0.0071339]),
             (6, [0.0131783, 0.0104516, 0.0199087, 0.0064932, 0.0066046, 0.0016224])]
    for system, w in cases:
        s = 4.0 / WAVE ** 2
        if system == 1:
            g = [w[0], w[0], w[0], 0, 0, 0]
        elif system == 2:
            g = [w[0], w[0], w[1], 0, 0, 0]
        elif system == 4:
            g = [w[0], w[0], w[1], 0, w[0], 0]  # A(h2+hk+k2): hk coefficient A
        elif system == 3:
            g = [w[0], w[1], w[2], 0, 0, 0]
        elif system == 5:
            g = [w[0], w[1], w[2], abs(w[3]), 0, 0]  # the lattice with c reversed for D < 0
        else:
            g = w
        A, B, C, D, E, F = g
        R = np.array([[A, E / 2, D / 2], [E / 2, B, F / 2], [D / 2, F / 2, C]]) * s
        Gd = np.linalg.inv(R)
        uc = uctbx.unit_cell(metrical_matrix=tuple(float(x) for x in (Gd[0, 0], Gd[1, 1], Gd[2, 2], Gd[0, 1], Gd[0, 2], Gd[1, 2])))
        words = (w + [0] * 6)[:6]
        out.append("cell %d %s %s" % (system, " ".join("%.9g" % v for v in words),
                                      " ".join("%.6f" % v for v in uc.parameters())))


def walk_values(system, form, qmax):
    A, B, C, D, E, F = (f32(v) for v in form)
    vals = {}
    R = 40
    for h, k, l in itertools.product(range(-R, R + 1), range(-R, R + 1), range(0, R + 1)):
        if (h, k, l) == (0, 0, 0):
            continue
        fh, fk, fl = f32(h), f32(k), f32(l)
        if system == 1:
            if not (h >= k >= l >= 0):
                continue
            key, q = h * h + k * k + l * l, A * f32(h * h + k * k + l * l)
        elif system in (2, 4):
            if not (h >= k >= 0):
                continue
            ip = h * h + k * k if system == 2 else h * h + h * k + k * k
            key, q = (ip, l * l), A * f32(ip) + B * f32(l * l)
        elif system == 3:
            if h < 0 or k < 0:
                continue
            key, q = (h, k, l), A * fh * fh + B * fk * fk + C * fl * fl
        elif system == 5:
            if k < 0 or (l == 0 and h < 0):
                continue
            key, q = (h, k, l), A * fh * fh + B * fk * fk + C * fl * fl + D * fh * fl
        else:
            if l == 0 and (k < 0 or (k == 0 and h <= 0)):
                continue
            key, q = (h, k, l), A * fh * fh + B * fk * fk + C * fl * fl + D * fh * fl + E * fh * fk + F * fk * fl
        if q <= qmax:
            vals[key] = f32(q)
    return sorted(vals.values())


def merits(out):
    fixtures = [("nacl", 1), ("rutile", 2), ("zinc", 4), ("corundum", 4), ("aragonite", 3), ("baddeleyite", 5),
                ("kyanite", 6)]
    forms = {}
    for line in open(os.path.join(DATA, "morlin_cells.txt")):
        if line.startswith("#"):
            continue
        w = line.split()
        forms[w[0]] = [float(x) for x in w[7:13]]
    for name, system in fixtures:
        tt = []
        for line in open(os.path.join(DATA, "morlin_%s.dat" % name)).read().split("\n")[1:]:
            if line.strip() == "0":
                break
            tt.append(float(line))
        obs = [f32("%.8f" % math.sin(math.radians(t / 2)) ** 2) for t in tt]
        q = forms[name]  # h2 k2 l2 hl hk kl
        if system in (2, 4):
            form = [q[0], q[2], 0, 0, 0, 0]
        elif system == 1:
            form = [q[0], 0, 0, 0, 0, 0]
        else:
            form = q
        n_lines = len(obs)
        N = 20 if n_lines >= 20 else n_lines
        qlim = obs[N - 1]
        calc = walk_values(system, form, qlim + 0.0008)  # lines just above Q20 may index it
        ncalc = len([v for v in calc if v <= qlim])
        se, st, n = 0.0, 0.0, 0
        for x in obs[:N]:
            c = min(calc, key=lambda v: abs(v - x))
            tol = 0.0004 if x > 0.05 else 0.0002
            d = abs(float(f32(x - c)))
            if d <= tol:
                se += d
                t1 = 114.5916 * math.atan(math.sqrt(x) / math.sqrt(1 - x))
                t2 = 114.5916 * math.atan(math.sqrt(c) / math.sqrt(1 - c))
                st += abs(t1 - t2)
                n += 1
        eps = f32(se / n)
        M = int(f32(f32(qlim) / f32(f32(2 * ncalc) * eps)) + f32(0.5))
        F = N / ((st / n) * ncalc)
        out.append("merit %s %d %d %s %d %d %.3f %s" % (name, system, N, " ".join("%.9g" % v for v in form), ncalc, M,
                                                      F, " ".join("%.8f" % v for v in obs)))


def main():
    out = []
    inverses(out)
    cells(out)
    merits(out)
    with open(os.path.join(DATA, "morlin_refine_oracles.txt"), "w") as f:
        f.write("# generated by scripts/gen_morlin_refine_oracles.py\n")
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
