#!/usr/bin/python3
"""Fixtures of the data-reduction program olmira (tests/data/tools/olmira).

Run with Debian's /usr/bin/python3 (python3-cctbx, python3-numpy):
    /usr/bin/python3 scripts/gen_olmira_fixture.py

Writes:
- two_theta.txt: cells, wavelengths, indices and cctbx's two-theta;
- xtal_equiv.hkl: every equivalent of every reflection of the P 21/c structure
  of the engine's single-crystal job (|F|^2 of the true model from
  tests/data/engine/xtal_job/xtal_calc_f2.txt times the scale 2.5), each
  measured once with Gaussian noise from a fixed seed, in free format;
  xtal_equiv_merged.txt: cctbx's merge_equivalents of those measurements
  (weighted mean, its internal standard error) with the external standard
  error of each group from numpy, and cctbx's R_int;
- friedel_equiv.hkl: the measurements of the P 21 job (tests/data/engine/
  xtal_job/acentric.int, h and -h apart), each reflection and its equivalent
  under the two-fold axis measured with noise; friedel_on_merged.txt and
  friedel_off_merged.txt: cctbx's merges without and with the anomalous flag;
- twin_cases.txt: twin laws of types 1 to 3 with their final matrices and the
  domain indices and contributions of some observations, computed with numpy.
"""
import os

import numpy as np
from cctbx import crystal, miller, uctbx
from cctbx.array_family import flex

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "tools", "olmira")
XTAL = os.path.join(ROOT, "tests", "data", "engine", "xtal_job")
CELL = (7.312, 5.894, 10.227, 90.0, 104.6, 90.0)
WAVE = 0.71073
rng = np.random.default_rng(20261219)


def two_theta():
    cases = [((5.0, 6.0, 7.0, 80.0, 95.0, 110.0), 1.5406, [(1, 0, 0), (1, -2, 3), (-3, 4, -5), (2, 2, 2), (0, 0, 4)]),
             (CELL, WAVE, [(1, 0, 0), (-1, 0, 2), (3, 5, -7), (0, 6, 0), (-8, 3, 6)]),
             ((4.76, 4.76, 12.99, 90.0, 90.0, 120.0), 1.0, [(1, 0, 4), (1, 1, 0), (-2, 1, 3), (3, 0, 12)])]
    with open(os.path.join(OUT, "two_theta.txt"), "w") as f:
        f.write("# a b c alpha beta gamma wavelength h k l two-theta (cctbx unit_cell.two_theta, degrees)\n")
        for cell, wave, hkls in cases:
            uc = uctbx.unit_cell(cell)
            for h in hkls:
                tt = uc.two_theta(h, wave, deg=True)
                f.write("%s %.5f %d %d %d %.6f\n" % (" ".join("%.4f" % c for c in cell), wave, h[0], h[1], h[2], tt))


def merged(cs, idx, I, s, anomalous):
    arr = miller.array(miller.set(cs, flex.miller_index(idx), anomalous_flag=anomalous),
                       flex.double(I), flex.double(s)).set_observation_type_xray_intensity()
    m = arr.merge_equivalents(use_internal_variance=False)
    out = m.array()
    # External standard error of each group from numpy: the members of the
    # group are the measurements whose asymmetric-unit index is the merged one.
    asu = arr.map_to_asu()
    members = {}
    for h, v, e in zip(asu.indices(), asu.data(), asu.sigmas()):
        members.setdefault(tuple(h), []).append((v, e))
    rows = []
    for h, v, e in zip(out.indices(), out.data(), out.sigmas()):
        x = np.array([p[0] for p in members[tuple(h)]])
        w = 1.0 / np.array([p[1] for p in members[tuple(h)]]) ** 2
        n = len(x)
        mu = (w * x).sum() / w.sum()
        ext = np.sqrt((w / w.sum() * (x - mu) ** 2).sum() / (n - 1)) if n > 1 else 0.0
        rows.append((h, n, v, e, ext))
    return rows, m.r_int()


def write_merged(name, rows, rint, note):
    with open(os.path.join(OUT, name), "w") as f:
        f.write("# %s\n# R_int %.8f\n# h k l n <I> sigma_internal sigma_external\n" % (note, rint))
        for h, n, v, e, ext in sorted(rows):
            f.write("%d %d %d %d %.6f %.6f %.6f\n" % (h[0], h[1], h[2], n, v, e, ext))


def measure(I_true):
    sig = 0.03 * I_true + 2.0
    I = I_true + rng.normal(0.0, sig)
    # Values as the free-format file gives them (4 decimals); intensities
    # below 0.0001 are raised to it by the program, so by the oracle too.
    I = max(float("%.4f" % I), 0.0001)
    return I, float("%.4f" % sig)


def xtal_equivalents():
    cs = crystal.symmetry(unit_cell=CELL, space_group_symbol="P 1 21/c 1")
    ops = cs.space_group().all_ops()
    idx, I, s = [], [], []
    for line in open(os.path.join(XTAL, "xtal_calc_f2.txt")):
        if line.startswith("#"):
            continue
        h, k, l, f2 = line.split()
        h0 = (int(h), int(k), int(l))
        images = set()
        for op in ops:
            r = np.array(op.r().as_double()).reshape(3, 3)
            images.add(tuple(int(round(v)) for v in np.array(h0) @ r))
        for e in sorted(images):
            v, sg = measure(2.5 * float(f2))
            idx.append(e), I.append(v), s.append(sg)
    order = rng.permutation(len(idx))
    with open(os.path.join(OUT, "xtal_equiv.hkl"), "w") as f:
        for i in order:
            f.write("%4d %4d %4d %14.4f %10.4f\n" % (idx[i] + (I[i], s[i])))
    rows, rint = merged(cs, idx, I, s, False)
    write_merged("xtal_equiv_merged.txt", rows, rint, "cctbx merge_equivalents of xtal_equiv.hkl in P 1 21/c 1")


def friedel_equivalents():
    cs = crystal.symmetry(unit_cell=CELL, space_group_symbol="P 1 21 1")
    idx, I, s = [], [], []
    lines = open(os.path.join(XTAL, "acentric.int")).read().splitlines()[3:]
    for line in lines[:300]:
        h, k, l, v0 = int(line[0:4]), int(line[4:8]), int(line[8:12]), float(line[12:26])
        for e in ((h, k, l), (-h, k, -l)):
            v, sg = measure(v0)
            idx.append(e), I.append(v), s.append(sg)
    with open(os.path.join(OUT, "friedel_equiv.hkl"), "w") as f:
        for e, v, sg in zip(idx, I, s):
            f.write("%4d %4d %4d %14.4f %10.4f\n" % (e + (v, sg)))
    for anomalous, name in ((False, "friedel_on_merged.txt"), (True, "friedel_off_merged.txt")):
        rows, rint = merged(cs, idx, I, s, anomalous)
        write_merged(name, rows, rint, "cctbx merge_equivalents of friedel_equiv.hkl in P 1 21 1, anomalous_flag %s"
                     % anomalous)


def twin_cases():
    uc = uctbx.unit_cell(CELL)
    GD = np.array(uc.metrical_matrix()); GD = np.array([[GD[0], GD[3], GD[4]], [GD[3], GD[1], GD[5]],
                                                        [GD[4], GD[5], GD[2]]])
    GR = np.linalg.inv(GD)
    lengths = np.array(CELL[:3])
    obs = [(2, 4, 6), (1, 2, 3), (4, 0, -2), (3, 3, 1)]
    laws = {
        1: [np.eye(3), np.diag([0.5, 0.5, 0.5])],
        2: [np.array([[1, 0, 0], [0, 1, 0], [0, 0, 2]], float), np.array([[0, 1, 0], [1, 0, 0], [0, 0, 2]], float),
            np.array([[1, 0, 0], [0, -1, 0], [0, 0, -2]], float)],
        3: [np.array([[1, 0, 0], [0, 1, 0], [0, 0.2, 1]], float), np.array([[1, 0, 0.1], [0, -1, 0], [0, 0, -1]], float)],
    }
    with open(os.path.join(OUT, "twin_cases.txt"), "w") as f:
        f.write("# twin laws of types 1-3 (numpy): 'law type', input matrices 'mat' by rows, final 'fin' and 'inv'\n"
                "# matrices by rows, then 'obs h k l' with 'dom n hd1 hd2 hd3 contr' lines; cell %s\n"
                % " ".join(str(c) for c in CELL))
        for t, mats in laws.items():
            f.write("law %d\n" % t)
            for m in mats:
                f.write("mat %s\n" % " ".join("%.6f" % v for v in m.ravel()))
            if t == 1:
                fin = mats
            elif t == 2:
                m1i = np.linalg.inv(mats[0])
                fin = [m @ m1i for m in mats]
            else:
                fin = []
                for n, m in enumerate(mats):
                    D = m / np.linalg.norm(m, axis=1)[:, None] * lengths[:, None]
                    T = np.linalg.inv(D).T
                    if n == 0:
                        K = D.T @ GR
                    fin.append(GD @ T @ K)
            for m in fin:
                f.write("fin %s\n" % " ".join("%.8f" % v for v in m.ravel()))
                f.write("inv %s\n" % " ".join("%.8f" % v for v in np.linalg.inv(m).ravel()))
            for h in obs:
                f.write("obs %d %d %d\n" % h)
                hv = np.array(h, float)
                for n, m in enumerate(fin, start=1):
                    hd = m @ hv
                    integer = bool(np.all(np.abs(hd - np.round(hd)) <= 0.01))
                    contr = 1 if (integer or (t != 1 and n == 1)) else 0
                    if t != 1 and n == 1:
                        hd = hv
                    f.write("dom %d %.6f %.6f %.6f %d\n" % (n, hd[0], hd[1], hd[2], contr))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    two_theta()
    xtal_equivalents()
    friedel_equivalents()
    twin_cases()
