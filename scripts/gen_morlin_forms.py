#!/usr/bin/python3
"""One metric for each of the 44 reduced forms of the trial-and-error
indexer's reduction (squared lengths aa <= bb <= cc and the scalar products
bc, ac, ab, in A^2, chosen to meet the form's conditions and nothing
earlier in the table), with the Bravais lattice that spglib finds for a
lattice of that metric, as the indexer's lattice code.

    /usr/bin/python3 scripts/gen_morlin_forms.py
"""
import os

import numpy as np
import spglib

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "indexing", "morlin_forms.txt")

# form: (aa, bb, cc, bc, ac, ab)
A, B, C = 10.0, 16.0, 17.0
FORMS = {
    1: (A, A, A, A / 2, A / 2, A / 2), 2: (A, A, A, 3, 3, 3), 3: (A, A, A, 0, 0, 0),
    5: (A, A, A, -A / 3, -A / 3, -A / 3), 4: (A, A, A, -3, -3, -3), 6: (A, A, A, -4, -4, -2),
    7: (A, A, A, -2, -4, -4), 8: (A, A, A, -2, -3.5, -4.5),
    9: (A, A, B, 5, 5, 5), 10: (A, A, B, 3, 3, 2), 11: (A, A, B, 0, 0, 0), 12: (A, A, B, 0, 0, -5),
    13: (A, A, B, 0, 0, -2), 15: (A, A, B, -5, -5, 0), 16: (A, A, B, -4, -4, -2), 14: (A, A, B, -3, -3, -2),
    17: (A, A, B, -3, -4, -3),
    18: (A, B, B, 2.5, 5, 5), 19: (A, B, B, 3, 5, 5), 20: (A, B, B, 4, 3, 3), 21: (A, B, B, 0, 0, 0),
    22: (A, B, B, -8, 0, 0), 23: (A, B, B, -3, 0, 0), 24: (A, B, B, -(B - A / 3) / 2, -A / 3, -A / 3),
    25: (A, B, B, -2, -3, -3),
    26: (A, 13, C, 2.5, 5, 5), 27: (A, 13, C, 3, 5, 5), 28: (A, 13, C, 2, 5, 4), 29: (A, 13, C, 2, 4, 5),
    30: (A, 13, C, 6.5, 2, 4), 31: (A, 13, C, 2, 3, 4),
    38: (A, 13, C, 0, 0, -5), 34: (A, 13, C, 0, 0, -3), 39: (A, 13, C, -3, 0, -5),
    43: (A, 13, C, -(13 - 0.08) / 2, -(A - 0.08) / 2, -0.08), 44: (A, 13, C, -2, -3, -4),
    32: (A, 13, C, 0, 0, 0), 40: (A, 13, C, -6.5, 0, 0), 35: (A, 13, C, -3, 0, 0), 36: (A, 13, C, 0, -5, 0),
    33: (A, 13, C, 0, -3, 0), 42: (A, 13, C, -6.5, -5, 0), 41: (A, 13, C, -6.5, -3, 0), 37: (A, 13, C, -3, -5, 0),
}

CODES = {"cF": 1, "hR": 2, "cP": 3, "cI": 4, "tI": 5, "oI": 6, "mC": 7, "tP": 8, "hP": 9, "oC": 10, "aP": 11,
         "oF": 12, "oP": 13, "mP": 14}


def bravais(number, symbol):
    c = symbol[0]
    if number <= 2:
        return "aP"
    if number <= 15:
        return "mP" if c == "P" else "mC"
    if number <= 74:
        return {"P": "oP", "I": "oI", "F": "oF"}.get(c, "oC")
    if number <= 142:
        return "tP" if c == "P" else "tI"
    if number <= 194:
        return "hR" if c == "R" else "hP"
    return "c" + c


def main():
    rows = []
    for n in sorted(FORMS):
        aa, bb, cc, bc, ac, ab = FORMS[n]
        G = np.array([[aa, ab, ac], [ab, bb, bc], [ac, bc, cc]])
        L = np.linalg.cholesky(G)  # rows: lattice vectors with this metric
        ds = spglib.get_symmetry_dataset((L, [[0, 0, 0]], [1]), symprec=1e-3)
        br = bravais(ds["number"] if isinstance(ds, dict) else ds.number,
                     ds["international"] if isinstance(ds, dict) else ds.international)
        rows.append("%2d %s %2d %s" % (n, " ".join("%.6f" % x for x in (aa, bb, cc, bc, ac, ab)), CODES[br], br))
    with open(OUT, "w") as f:
        f.write("# form, aa bb cc bc ac ab (A^2), lattice code and Bravais type from spglib\n")
        f.write("\n".join(rows) + "\n")
    niggli_cases()


def params(L):
    n = [np.linalg.norm(v) for v in L]
    ang = [np.degrees(np.arccos(np.dot(L[j], L[k]) / (n[j] * n[k]))) for j, k in ((1, 2), (0, 2), (0, 1))]
    return n + ang


def niggli_cases():
    """200 cells: 50 random cells, each also in three other settings, with
    spglib's Niggli cell."""
    rng = np.random.default_rng(271828)
    rows = []
    while len(rows) < 200:
        a, b, c = sorted(rng.uniform(4, 12, 3))
        al, be, ga = rng.uniform(70, 110, 3)
        ca, cb, cg = np.cos(np.radians([al, be, ga]))
        sg = np.sin(np.radians(ga))
        L = np.array([[a, 0, 0], [b * cg, b * sg, 0], [c * cb, c * (ca - cb * cg) / sg, 0]])
        z2 = c * c - L[2, 0] ** 2 - L[2, 1] ** 2
        if z2 <= 1.0:
            continue
        L[2, 2] = np.sqrt(z2)
        red = spglib.niggli_reduce(L)
        if any(abs(x - 90) < 0.5 for x in params(red)[3:]):
            continue  # at the right-angle boundary the two reductions may pick either sign
        for setting in range(4):
            # the cell itself, its axes permuted with a sign change, and two
            # sheared settings (c + a, a - b) as another indexing gives them
            M = [np.eye(3, dtype=int), np.array([[0, 1, 0], [0, 0, 1], [-1, 0, 0]]),
                 np.array([[1, 0, 0], [0, 1, 0], [1, 0, 1]]), np.array([[1, -1, 0], [0, 1, 0], [0, 0, -1]])][setting]
            cell = params(M @ L)
            rows.append(" ".join("%.6f" % x for x in cell + params(red)))
    with open(os.path.join(os.path.dirname(OUT), "morlin_niggli.txt"), "w") as f:
        f.write("# cell (a b c alpha beta gamma), Niggli cell from spglib\n")
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
