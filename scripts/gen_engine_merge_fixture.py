#!/usr/bin/python3
"""Writes tests/data/engine/strfac/merge_*.txt: a Fourier-reflection file of
a single-crystal job (3i4, 5f14.6: Fcalc, phase, Fobs, sigma, sin(theta)/
lambda) with repeated, symmetry-equivalent measurements, and the merged
values and R_int of cctbx merge_equivalents (weights 1/sigma^2) for the same
observations.

Run with Debian's python3 (python3-cctbx): /usr/bin/python3 scripts/gen_engine_merge_fixture.py
"""
import os
import random

from cctbx import crystal, miller
from cctbx.array_family import flex

HERE = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "engine", "strfac")

CASES = [("p4m", (5.2, 5.2, 7.9, 90, 90, 90), "P 4/m", 1.6), ("p21c", (6.1, 7.3, 8.2, 90, 101.5, 90), "P 1 21/c 1", 1.7)]


def main():
    random.seed(7)
    for name, cell, symbol, d_min in CASES:
        sym = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
        sg = sym.space_group()
        unique = miller.build_set(sym, anomalous_flag=False, d_min=d_min)
        obs_h, obs_i, obs_s = [], [], []
        for h in unique.indices():
            true = random.uniform(5, 500)
            equivalents = miller.sym_equiv_indices(sg, h).indices()
            for k in range(random.choice([1, 1, 2, 3, 4])):
                hh = equivalents[random.randrange(len(equivalents))].h()
                if random.random() < 0.5:
                    hh = (-hh[0], -hh[1], -hh[2])
                s = random.uniform(0.5, 4.0)
                obs_h.append(hh)
                obs_i.append(round(true + random.gauss(0, s), 3))
                obs_s.append(round(s, 3))
        idx = flex.miller_index(obs_h)
        ms = miller.set(sym, idx, anomalous_flag=False)
        arr = miller.array(ms, data=flex.double(obs_i), sigmas=flex.double(obs_s))
        merged = arr.merge_equivalents(algorithm="gaussian")
        asu = ms.map_to_asu().indices()
        stl = ms.sin_theta_over_lambda_sq().data()
        with open(os.path.join(HERE, "merge_%s.hkl" % name), "w") as f:
            for (h, k, l), i, s, q in zip(obs_h, obs_i, obs_s, stl):
                f.write("%4d%4d%4d%14.6f%14.6f%14.6f%14.6f%14.6f\n" % (h, k, l, i * 0.9, 0.0, i, s, q ** 0.5))
        with open(os.path.join(HERE, "merge_%s_expected.txt" % name), "w") as f:
            f.write("# cctbx merge_equivalents (gaussian weights): symbol, then asu h k l, count, merged value;\n")
            f.write("# r_int over the groups of two or more; then every observation with its asu indices\n")
            f.write("symbol %s\n" % symbol)
            f.write("cell %s\n" % " ".join("%.4f" % v for v in cell))
            m = merged.array()
            red = merged.redundancies().data()
            for hh, v, c in zip(m.indices(), m.data(), red):
                f.write("group %d %d %d %d %.8f\n" % (hh + (c, v)))
            f.write("r_int %.8f\n" % merged.r_int())
            for hh, a in zip(obs_h, asu):
                f.write("obs %d %d %d %d %d %d\n" % (hh + a))


if __name__ == "__main__":
    main()
