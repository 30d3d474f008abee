#!/usr/bin/python3
"""Writes tests/data/engine/search_jobs/cost_reference.txt: the cost of the
annealing search of rutile_sa.pcr (the R-factor on |F|^2 after the scale
that makes the calculated sum equal the observed one,
RF2 = 100 sum |Io - s Ic| / sum Io, s = sum Io / sum Ic) for oxygen sites
(x, x, 0) away from the structure, against the integrated intensities of
rutile.int (0.5 |F|^2 of the true site x = 0.3049).

|F|^2 is summed directly over the sites of P 42/m n m: Ti at 2a (0,0,0),
(1/2,1/2,1/2); O at 4f (x,x,0), (-x,-x,0), (1/2+x,1/2-x,1/2),
(1/2-x,1/2+x,1/2); X-ray form factors of the International Tables
(four Gaussians and a constant), isotropic B, and the dispersion terms of
the Mo K-alpha line. The dispersion terms are not tabulated here: they are
fitted (least squares on the four real unknowns) to the file's own |F|^2 at
the true site, and the script stops when the file is not met within 1e-4
there, so that the costs away from the site rest on the same model as the
observations. Python 3 without numpy:
  python3 scripts/gen_search_cost_reference.py
"""
import cmath
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "data", "engine", "search_jobs")

A, C = 4.5937, 2.9587
B_TI, B_O = 0.42, 0.60
X_TRUE = 0.3049
SCALE = 0.5
# International Tables for Crystallography C, Table 6.1.1.4.
CROMER_MANN = {
    "Ti": ([9.7595, 7.3558, 1.6991, 1.9021], [7.8508, 0.5000, 35.6338, 116.105], 1.2807),
    "O": ([3.0485, 2.2868, 1.5463, 0.8670], [13.2771, 5.7011, 0.3239, 32.9089], 0.2508),
}
X_VALUES = [0.05, 0.10, 0.15, 0.20, 0.25, 0.28, 0.35, 0.40, 0.45]


def f0(el, s2):
    a, b, c = CROMER_MANN[el]
    return sum(ai * math.exp(-bi * s2) for ai, bi in zip(a, b)) + c


def structure_factor(h, k, l, x, disp):
    s2 = (h * h + k * k) / (4 * A * A) + l * l / (4 * C * C)  # (sin theta / lambda)^2
    fti = (f0("Ti", s2) + complex(disp[0], disp[1])) * math.exp(-B_TI * s2)
    fo = (f0("O", s2) + complex(disp[2], disp[3])) * math.exp(-B_O * s2)
    ti = [(0, 0, 0), (0.5, 0.5, 0.5)]
    o = [(x, x, 0), (-x, -x, 0), (0.5 + x, 0.5 - x, 0.5), (0.5 - x, 0.5 + x, 0.5)]

    def phase(r):
        return cmath.exp(2j * math.pi * (h * r[0] + k * r[1] + l * r[2]))

    return fti * sum(phase(r) for r in ti) + fo * sum(phase(r) for r in o)


def read_int():
    rows = []
    with open(os.path.join(DATA, "rutile.int")) as f:
        lines = f.read().splitlines()
    for line in lines[3:]:
        w = line.split()
        if len(w) >= 4:
            rows.append(((int(w[0]), int(w[1]), int(w[2])), float(w[3])))
    return rows


def misfit(rows, disp):
    return sum((abs(structure_factor(*h, X_TRUE, disp)) ** 2 * SCALE - io) ** 2 / io for h, io in rows)


def fit_dispersion(rows):
    """Gauss-Newton by central differences on f'(Ti), f''(Ti), f'(O), f''(O),
    from the Cromer-Liberman values of the Mo line (|F|^2 is even in each
    f'': a start at 0 would have no slope there)."""
    p = [0.28, 0.46, 0.01, 0.006]
    for _ in range(30):
        def resid(q):
            return [(abs(structure_factor(*h, X_TRUE, q)) ** 2 * SCALE - io) / math.sqrt(io) for h, io in rows]
        r0 = resid(p)
        J = []
        for j in range(4):
            e = 1e-5
            qp = list(p); qp[j] += e
            qm = list(p); qm[j] -= e
            rp, rm = resid(qp), resid(qm)
            J.append([(a - b) / (2 * e) for a, b in zip(rp, rm)])
        # normal equations (4 x 4), solved by elimination
        N = [[sum(J[a][i] * J[b][i] for i in range(len(r0))) + (1e-9 if a == b else 0.0) for b in range(4)]
             for a in range(4)]
        g = [-sum(J[a][i] * r0[i] for i in range(len(r0))) for a in range(4)]
        for c in range(4):
            piv = max(range(c, 4), key=lambda r: abs(N[r][c]))
            N[c], N[piv] = N[piv], N[c]
            g[c], g[piv] = g[piv], g[c]
            for r in range(c + 1, 4):
                m = N[r][c] / N[c][c]
                for cc in range(c, 4):
                    N[r][cc] -= m * N[c][cc]
                g[r] -= m * g[c]
        d = [0.0] * 4
        for r in range(3, -1, -1):
            d[r] = (g[r] - sum(N[r][cc] * d[cc] for cc in range(r + 1, 4))) / N[r][r]
        p = [a + b for a, b in zip(p, d)]
        if max(abs(v) for v in d) < 1e-9:
            break
    return p


def cost(rows, x, disp):
    ic = [abs(structure_factor(*h, x, disp)) ** 2 for h, _ in rows]
    so = sum(io for _, io in rows)
    s = so / sum(ic)
    return 100.0 * sum(abs(io - s * c) for (_, io), c in zip(rows, ic)) / so


def main():
    rows = read_int()
    disp = fit_dispersion(rows)
    worst = max(abs(abs(structure_factor(*h, X_TRUE, disp)) ** 2 * SCALE - io) / io for h, io in rows)
    if worst > 1e-4:
        raise SystemExit("the model does not meet rutile.int at the true site: %.2e" % worst)
    with open(os.path.join(DATA, "cost_reference.txt"), "w") as f:
        f.write("# x of O1 (y = x), cost RF2 of the annealing search (scripts/gen_search_cost_reference.py)\n")
        f.write("# dispersion fitted at the true site: Ti %.4f %.4f, O %.4f %.4f; largest misfit there %.1e\n"
                % (disp[0], disp[1], disp[2], disp[3], worst))
        for x in X_VALUES:
            f.write("%.4f %.4f\n" % (x, cost(rows, x, disp)))


if __name__ == "__main__":
    main()
