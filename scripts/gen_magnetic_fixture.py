#!/usr/bin/python3
"""Reference |M_perp|^2 of small magnetic structures for the engine tests.

Each structure is expanded to P1 (the operators of a group from gemmi, each
with its time reversal, and the centre of symmetry when the group has one),
and the magnetic interaction vector is summed directly over the atoms of the
cell in a Cartesian frame: M_perp = M - e (e . M), e the unit scattering
vector. Fourier components follow m(r + L) = sum_k S_k exp(-2 pi i k.L), so a
satellite at G + k takes S_k and one at G - k its conjugate; a moment given
as R + i I of a vector not equivalent to its opposite is S_k = (R + i I)/2.

Writes tests/data/engine/magnetic/cases.txt. Run with Debian's python3.
"""
import math
import os

import gemmi
import numpy as np

MAG = 0.2696
FF = [0.8, 12.0, 0.3, 4.0, -0.1, 1.5, 0.05]  # <j0> coefficients A a B b C c D


def frame(a, b, c, al, be, ga):
    """Crystal-to-Cartesian matrix with c along z and b in the yz plane."""
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    sa, sb = math.sin(math.radians(al)), math.sin(math.radians(be))
    cgs = (ca * cb - cg) / (sa * sb)
    sgs = math.sqrt(1 - cgs * cgs)
    return np.array([[a * sb * sgs, 0, 0], [-a * sb * cgs, b * sa, 0], [a * cb, b * ca, c]])


def form(s2):
    A, a, B, b, C, c, D = FF
    return A * math.exp(-a * s2) + B * math.exp(-b * s2) + C * math.exp(-c * s2) + D


def helix_frame(chi, phi, theta):
    """First two columns of Rz(phi) Ry(theta) Rz(chi)."""
    def rz(t):
        t = math.radians(t)
        return np.array([[math.cos(t), -math.sin(t), 0], [math.sin(t), math.cos(t), 0], [0, 0, 1]])

    def ry(t):
        t = math.radians(t)
        return np.array([[math.cos(t), 0, math.sin(t)], [0, 1, 0], [-math.sin(t), 0, math.cos(t)]])

    m = rz(phi) @ ry(theta) @ rz(chi)
    return m[:, 0], m[:, 1]


class Case:
    def __init__(self, name, kind, jbt, cell, icent=1, tr_centre=1, genk='N', kvecs=(), hel=0):
        self.name, self.kind, self.jbt, self.cell = name, kind, jbt, cell
        self.icent, self.tr_centre, self.genk, self.kvecs, self.hel = icent, tr_centre, genk, list(kvecs), hel
        self.ops = []    # (rotation 3x3 ints, translation, time reversal)
        self.atoms = []  # (x, biso, occ, slots 6..11, magph)
        self.refl = []   # (G, ihkl)
        gc = gemmi.UnitCell(*cell)
        self.O = frame(*cell)
        # The frame must reproduce the cell's metric.
        assert np.allclose(self.O.T @ self.O, np.array(gc.metric_tensor().as_mat33().tolist()), atol=1e-9)

    def ops_from_group(self, symbol, time_reversal):
        sg = gemmi.SpaceGroup(symbol)
        proper = [o for o in sg.operations() if round(np.linalg.det(np.array(o.rot) / gemmi.Op.DEN)) == 1]
        for o, t in zip(proper, time_reversal):
            self.ops.append((np.array(o.rot) // gemmi.Op.DEN, np.array(o.tran) / gemmi.Op.DEN, t))

    def component(self, at):
        """Fourier component S (Cartesian) of an atom for the first vector."""
        slots, magph = at[3], at[4]
        abc = np.array(self.cell[:3])
        if self.kind == 'helix':
            mr, mi, chi, phi, theta = slots[:5]
            u, v = helix_frame(chi, phi, theta)
            s = 0.5 * (mr * u + 1j * mi * v)
        else:
            w = 0.5 if self.kvecs and not self.equivalent() else 1.0
            s_unit = w * (np.array(slots[:3]) + 1j * np.array(slots[3:6]))
            s = self.O @ (s_unit / abc)  # unit vectors of the axes are columns of O / lengths
        return s * np.exp(-2j * math.pi * magph)

    def equivalent(self):
        k = np.array(self.kvecs[0])
        return self.genk == 'N' and np.allclose(2 * k, np.round(2 * k))

    def value(self, G, ihkl):
        G = np.array(G, float)
        h = G + (np.array(self.kvecs[ihkl - 1]) if ihkl else 0)
        q = np.linalg.inv(self.O).T @ h
        s2 = float(q @ q) / 4
        F = np.zeros(3, complex)
        use_conj = self.genk == 'Y' and ihkl > len(self.kvecs) // 2
        for at in self.atoms:
            x, S = np.array(at[0]), self.component(at)
            wgt = form(s2) * MAG * math.exp(-at[1] * s2) * at[2]
            imgs = []
            Oinv = np.linalg.inv(self.O)
            for R, t, tr in self.ops:
                Rc = self.O @ R @ Oinv
                imgs.append((R @ x + t, tr * (Rc @ S)))
                if self.icent == 2:
                    imgs.append((-(R @ x + t), self.tr_centre * tr * np.conj(Rc @ S)))
            for r, Si in imgs:
                F += wgt * (np.conj(Si) if use_conj else Si) * np.exp(2j * math.pi * (h @ r))
        e = q / np.linalg.norm(q)
        Fp = F - e * (e @ F)
        return float(np.sum(np.abs(Fp) ** 2))

    def write(self, f):
        f.write(f"case {self.name}\n")
        f.write(f"kind {self.kind} jbt {self.jbt} icent {self.icent} tr {self.tr_centre} hel {self.hel} "
                f"genk {self.genk}\n")
        f.write("cell " + " ".join(f"{v:g}" for v in self.cell) + "\n")
        f.write("ff " + " ".join(f"{v:g}" for v in FF) + "\n")
        for k in self.kvecs:
            f.write("kvec " + " ".join(f"{v:.6f}" for v in k) + "\n")
        for R, t, tr in self.ops:
            f.write("op " + " ".join(str(int(v)) for v in R.flatten()) + " " +
                    " ".join(f"{v:.6f}" for v in t) + f" {tr}\n")
        for x, b, occ, slots, magph in self.atoms:
            f.write("atom " + " ".join(f"{v:g}" for v in (*x, b, occ, *slots, magph)) + "\n")
        for G, ihkl in self.refl:
            f.write("refl " + " ".join(str(v) for v in G) + f" {ihkl} {self.value(G, ihkl):.8e}\n")
        f.write("end\n")


def main():
    cases = []
    ident = [(np.eye(3, dtype=int), np.zeros(3), 1)]

    c = Case('afm_cscl', 'fourier', 1, (3, 3, 3, 90, 90, 90))
    c.ops = list(ident)
    c.atoms = [((0, 0, 0), 0.2, 1.0, (0, 0, 2, 0, 0, 0), 0.0), ((0.5, 0.5, 0.5), 0.2, 1.0, (0, 0, -2, 0, 0, 0), 0.0)]
    c.refl = [((1, 0, 0), 0), ((0, 0, 1), 0), ((1, 1, 1), 0), ((1, 1, 0), 0), ((2, 1, 0), 0), ((3, 2, 2), 0),
              ((0, 0, 2), 0)]
    cases.append(c)

    # A monoclinic group with a centre: 2-fold along b with time reversal.
    for name, jbt, tr_2, tr_c in (('mono_p2m', 1, -1, 1), ('mono_p2m_rev', 10, 1, -1)):
        c = Case(name, 'fourier', jbt, (5, 6, 7, 90, 110, 90), icent=2, tr_centre=tr_c)
        c.ops_from_group('P 1 2/m 1', (1, tr_2))
        c.atoms = [((0.1, 0.2, 0.3), 0.3, 0.8, (1.0, 0.5, -0.7, 0, 0, 0), 0.0),
                   ((0.35, 0.0, 0.6), 0.5, 1.0, (0.0, 1.2, 0.4, 0, 0, 0), 0.0)]
        c.refl = [((1, 0, 0), 0), ((0, 1, 0), 0), ((1, 2, 3), 0), ((2, -1, 1), 0), ((-1, 1, 2), 0), ((0, 0, 1), 0),
                  ((1, 1, 0), 0)]
        cases.append(c)

    # Sine-wave modulation along a of one atom, k and -k.
    c = Case('sine_wave', 'fourier', 1, (4, 5, 6, 90, 90, 90), genk='Y', kvecs=[(0, 0, 0.3), (0, 0, -0.3)])
    c.ops = list(ident)
    c.atoms = [((0.1, 0.2, 0.3), 0.1, 1.0, (2.0, 0, 0, 0, 0, 0), 0.0)]
    c.refl = [((0, 0, 0), 1), ((1, 0, 0), 1), ((0, 1, 1), 1), ((1, 1, 0), 2), ((0, 0, 1), 2), ((2, 1, 1), 1)]
    cases.append(c)

    # Circular helices in the ab plane given by Fourier components.
    c = Case('helix_fc', 'fourier', 1, (4, 4, 6, 90, 90, 90), genk='Y', kvecs=[(0, 0, 0.23), (0, 0, -0.23)])
    c.ops = list(ident)
    c.atoms = [((0.2, 0.3, 0.1), 0.1, 1.0, (1.5, 0, 0, 0, 1.5, 0), 0.1),
               ((0.5, 0.5, 0.5), 0.1, 1.0, (1.5, 0, 0, 0, 1.5, 0), 0.35)]
    c.refl = [((0, 0, 0), 1), ((1, 0, 0), 1), ((0, 1, 1), 2), ((1, 1, 1), 1), ((2, 0, 1), 2), ((0, 0, 1), 1)]
    cases.append(c)

    # Helices of the real-space description in an oblique cell.
    c = Case('helix_oblique', 'helix', 1, (5, 6, 7, 90, 110, 90), genk='Y', kvecs=[(0.1, 0, 0.2), (-0.1, 0, -0.2)],
             hel=2)
    c.ops = list(ident)
    c.atoms = [((0.1, 0.2, 0.3), 0.2, 0.9, (2.0, 1.5, 20.0, 30.0, 50.0, 0.0), 0.15),
               ((0.4, 0.1, 0.7), 0.3, 1.0, (1.0, 1.0, 0.0, 0.0, 90.0, 0.0), 0.4)]
    c.refl = [((0, 0, 0), 1), ((1, 0, 0), 1), ((0, 1, 1), 2), ((1, 1, -1), 1), ((2, 0, 1), 2), ((0, 2, 0), 1)]
    cases.append(c)

    out = os.path.join(os.path.dirname(__file__), '..', 'tests', 'data', 'engine', 'magnetic', 'cases.txt')
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, 'w') as f:
        f.write("# |M_perp|^2 of small magnetic structures summed over the atoms of the cell\n")
        f.write("# (scripts/gen_magnetic_fixture.py)\n")
        for c in cases:
            c.write(f)


if __name__ == '__main__':
    main()
