#!/usr/bin/python3
"""A SHELX result file with riding hydrogen atoms for the editor's SHELX
import, and what the import must make of it, computed here independently
of the library (plain Python: the group closed from the SYMM and LATT
operators, the free-variable occupancies, riding U as a multiple of the
parent's Ueq, Ueq and betas from the cell metric).

Writes tests/data/editor_riding.res and tests/data/editor_riding_reference.txt:
  cell a b c alpha beta gamma
  wave lambda
  group <general multiplicity>
  atom <label> x y z occ biso n_t [beta11 beta22 beta33 beta12 beta13 beta23]

Run with Debian's interpreter from the top of the tree:
  /usr/bin/python3 scripts/gen_editor_shx_fixture.py
"""
import math
import os
from fractions import Fraction

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")

RES = """TITL riding in P 21/c, as a refinement program leaves it
REM the result of a refinement: comments, peaks and riding hydrogens
CELL 0.71073 7.1230 5.4410 9.8760 90.000 104.350 90.000
ZERR 4 0.0010 0.0008 0.0012 0.000 0.010 0.000
LATT 1
SYMM -X, 1/2+Y, 1/2-Z
SFAC C H N O
UNIT 8 12 4 4
L.S. 8
FVAR 1.12345 0.62000
C1    1    0.123400    0.234500    0.345600    11.00000    0.01800    0.02100 =
         0.01600    0.00200    0.00400   -0.00100
O1    4    0.412000    0.118000    0.071000    11.00000    0.02400    0.01900 =
     0.02800    -0.00300    0.00600    0.00150
H1A   2    0.210000    0.310000    0.420000    11.00000   -1.20000
H1B   2    0.050000    0.340000    0.290000    11.00000   -1.20000
H2    2    0.480000    0.200000    0.020000    11.00000   -1.50000
N1    3    0.300000    0.600000    0.150000    21.00000    0.02500
N2    3    0.700000    0.100000    0.650000   -21.00000    0.03000
HKLF 4
REM residual density
Q1    1    0.250000    0.250000    0.250000    11.00000    0.05000    0.41
END
"""



def parse_op(text):
    """An operator such as -X, 1/2+Y, 1/2-Z as (rows of integers, translation)."""
    rows, trans = [], []
    for part in text.replace(" ", "").upper().split(","):
        row = [0, 0, 0]
        t = Fraction(0)
        i = 0
        sign = 1
        num = ""
        while i < len(part):
            c = part[i]
            if c in "+-":
                if num:
                    t += sign * Fraction(num)
                    num = ""
                sign = 1 if c == "+" else -1
            elif c in "XYZ":
                if num:
                    raise SystemExit("coefficient before axis: " + part)
                row["XYZ".index(c)] += sign
                sign = 1
            else:
                num += c
            i += 1
        if num:
            t += sign * Fraction(num)
        rows.append(tuple(row))
        trans.append(t % 1)
    return (tuple(rows), tuple(trans))


def compose(a, b):
    ra, ta = a
    rb, tb = b
    r = tuple(tuple(sum(ra[i][k] * rb[k][j] for k in range(3)) for j in range(3)) for i in range(3))
    t = tuple((sum(ra[i][k] * tb[k] for k in range(3)) + ta[i]) % 1 for i in range(3))
    return (r, t)


def close(gens):
    ident = (((1, 0, 0), (0, 1, 0), (0, 0, 1)), (Fraction(0),) * 3)
    group = {ident}
    frontier = [ident]
    while frontier:
        new = []
        for g in frontier:
            for h in gens:
                p = compose(g, h)
                if p not in group:
                    group.add(p)
                    new.append(p)
        frontier = new
    return group


def metric(cell):
    a, b, c, al, be, ga = cell
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    g = [[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]]
    det = (g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) - g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0])
           + g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]))
    inv = [[0.0] * 3 for _ in range(3)]
    for i in range(3):
        for j in range(3):
            m = [[g[r][s] for s in range(3) if s != i] for r in range(3) if r != j]
            inv[i][j] = (-1) ** (i + j) * (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det
    return g, inv


def main():
    lines = RES.splitlines()
    cell_words = next(l for l in lines if l.startswith("CELL")).split()
    wave = float(cell_words[1])
    cell = [float(x) for x in cell_words[2:8]]
    g, gs = metric(cell)
    astar = [math.sqrt(gs[i][i]) for i in range(3)]
    lengths = [math.sqrt(g[i][i]) for i in range(3)]

    gens = [parse_op(l[4:]) for l in lines if l.startswith("SYMM")]
    gens.append(parse_op("-X,-Y,-Z"))  # LATT 1: centrosymmetric, primitive
    multip = len(close(gens))

    fvar = [float(x) for x in next(l for l in lines if l.startswith("FVAR")).split()[1:]]
    # Joined continuation lines, instructions and peaks left out.
    records = []
    joined = ""
    for l in lines:
        joined += " " + l.rstrip()
        if joined.endswith("="):
            joined = joined[:-1]
            continue
        records.append(joined.split())
        joined = ""
    atoms = []
    instructions = {"TITL", "REM", "CELL", "ZERR", "LATT", "SYMM", "SFAC", "UNIT", "L.S.", "FVAR", "HKLF", "END"}
    for w in records:
        if not w or w[0].upper() in instructions or (w[0][0] == "Q" and w[0][1:].isdigit()):
            continue
        label, sfac = w[0], int(w[1])
        v = [float(x) for x in w[2:]]
        species = ["C", "H", "N", "O"][sfac - 1]
        x = v[0:3]
        code = v[3]
        m = int(abs(code) // 10)
        p = abs(code) - 10 * m
        if m == 1:
            occ = p
        else:
            occ = p * fvar[m - 1] if code > 0 else p * (1 - fvar[m - 1])
        if len(v) >= 10:
            u11, u22, u33, u23, u13, u12 = v[4:10]
            u = [[u11, u12, u13], [u12, u22, u23], [u13, u23, u33]]
            ueq = sum(u[i][j] * astar[i] * astar[j] * g[i][j] for i in range(3) for j in range(3)) / 3.0
            beta = [2 * math.pi ** 2 * astar[0] ** 2 * u11, 2 * math.pi ** 2 * astar[1] ** 2 * u22,
                    2 * math.pi ** 2 * astar[2] ** 2 * u33, 2 * math.pi ** 2 * astar[0] * astar[1] * u12,
                    2 * math.pi ** 2 * astar[0] * astar[2] * u13, 2 * math.pi ** 2 * astar[1] * astar[2] * u23]
        else:
            ueq = v[4]
            beta = None
            if ueq < 0:
                parent = next(a for a in reversed(atoms) if a["species"] != "H")
                ueq = -ueq * parent["ueq"]
        atoms.append({"label": label, "species": species, "x": x, "occ": occ, "ueq": ueq, "beta": beta})
    assert len(lengths) == 3

    out = ["cell " + " ".join("%.6f" % c for c in cell), "wave %.5f" % wave, "group %d" % multip]
    for a in atoms:
        s = "atom %s %s %s %.6f %.6f %d" % (a["label"], a["species"], " ".join("%.6f" % c for c in a["x"]), a["occ"],
                                            8 * math.pi ** 2 * a["ueq"], 2 if a["beta"] else 0)
        if a["beta"]:
            s += " " + " ".join("%.9g" % b for b in a["beta"])
        out.append(s)
    with open(os.path.join(DATA, "editor_riding.res"), "w") as f:
        f.write(RES)
    with open(os.path.join(DATA, "editor_riding_reference.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
