#!/usr/bin/python3
"""Writes tests/data/spacegroup_reference.txt: for every row of the library's
settings table, the group that cctbx builds from the row's Hall symbol.

One line a row: row;N;HM;Hall;order;ops;wyckoff
  ops     the operators as cosets of the lattice translations, each
          "r11 r12 ... r33 t1 t2 t3" with t in 24ths reduced to the smallest
          representative over the lattice translations, sorted, joined by "|"
  wyckoff the multiplicities of the special positions, letter a first
Run by hand with Debian's python3 (python3-cctbx); CI reads the fixture only.
"""
import os
import re
import sys

from cctbx import sgtbx

here = os.path.dirname(os.path.abspath(__file__))
src = os.path.join(here, "..", "crystlib", "otl_sym_table_spgr.cpp")
out = os.path.join(here, "..", "tests", "data", "spacegroup_reference.txt")

row_re = re.compile(r'^\s*\{(\d+), "((?:[^"\\]|\\.)*)", "((?:[^"\\]|\\.)*)",')
rows = []
with open(src) as f:
    for line in f:
        m = row_re.match(line)
        if m:
            rows.append((int(m.group(1)), m.group(2).replace('\\"', '"'), m.group(3).replace('\\"', '"')))
        if len(rows) == 612:
            break
assert len(rows) == 612, len(rows)


def canonical(group):
    lat = []
    for op in group.all_ops():
        if op.r().is_unit_mx():
            lat.append(tuple(int(round(float(x) / op.t().den() * 24)) % 24 for x in op.t().num()))
    cosets = set()
    for op in group.all_ops():
        r = op.r().num()
        tden = op.t().den()
        t = [int(round(float(x) / tden * 24)) % 24 for x in op.t().num()]
        best = min(tuple((t[k] + l[k]) % 24 for k in range(3)) for l in lat)
        cosets.add(tuple(r) + best)
    return sorted(cosets)


def main():
    with open(out, "w") as f:
        f.write("# row;N;HM;Hall;order;cosets;special-position multiplicities (cctbx)\n")
        for i, (n, hm, hall) in enumerate(rows, start=1):
            g = sgtbx.space_group(hall)
            info = sgtbx.space_group_info(group=g)
            assert info.type().number() == n, (i, hall)
            ops = "|".join(" ".join(str(v) for v in c) for c in canonical(g))
            wt = info.wyckoff_table()
            mult = [wt.position(k).multiplicity() for k in range(wt.size())]
            # cctbx lists the general position last; letters run a, b, ... from the most special.
            letters = [wt.position(k).letter() for k in range(wt.size())]
            special = [mult[k] for k in sorted(range(len(letters)), key=lambda k: letters[k]) if letters[k] != "@"]
            f.write(f"{i};{n};{hm};{hall};{g.order_z()};{ops};{' '.join(str(m) for m in special)}\n")
    print("wrote", out)


if __name__ == "__main__":
    main()
