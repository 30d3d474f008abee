#!/usr/bin/python3
"""Writes tests/data/editor/symmetry_dialog_cctbx.txt: for every row of the
library's settings table, what the editor's symmetry dialog shows for the
row's Hermann-Mauguin symbol with "Generated automatically", as cctbx's
sgtbx gives it from the row's Hall symbol.

One line a row: row;HM;order_z;centric at origin (0/1);Laue item
  Laue item  the position (1 to 14) in the dialog's list "-1", "2/m", "mmm",
             "4/m", "4/mmm", "-3 R", "-3m R", "-3", "-3m1", "-31m", "6/m",
             "6/mmm", "m3", "m3m", from the Laue group cctbx derives
Run by hand with Debian's python3 (python3-cctbx); CI reads the fixture only.
"""
import os
import re

from cctbx import sgtbx

here = os.path.dirname(os.path.abspath(__file__))
src = os.path.join(here, "..", "crystlib", "otl_sym_table_spgr.cpp")
out = os.path.join(here, "..", "tests", "data", "editor", "symmetry_dialog_cctbx.txt")

row_re = re.compile(r'^\s*\{(\d+), "((?:[^"\\]|\\.)*)", "((?:[^"\\]|\\.)*)",')

LAUE = {
    "-1": 1, "2/m": 2, "mmm": 3, "4/m": 4, "4/mmm": 5, "6/m": 11, "6/mmm": 12, "m-3": 13, "m-3m": 14,
}


def laue_item(group):
    laue = group.laue_group_type()
    if laue in LAUE:
        return LAUE[laue]
    # The trigonal classes: rhombohedral axes, or which twofold axes on
    # hexagonal axes.
    rhombohedral_axes = group.n_ltr() == 1 and group.crystal_system() == "Trigonal" and \
        any(op.r().num() == (0, 0, 1, 1, 0, 0, 0, 1, 0) for op in group.all_ops())
    if laue == "-3":
        return 6 if rhombohedral_axes else 8
    derived = sgtbx.space_group_info(group=group.build_derived_laue_group()).type().lookup_symbol()
    if rhombohedral_axes:
        return 7
    return 10 if derived.replace(" ", "").startswith(("P-31m", "R-31m")) else 9


def main():
    rows = []
    with open(src) as f:
        for line in f:
            m = row_re.match(line)
            if m:
                rows.append((int(m.group(1)), m.group(2).replace('\\"', '"'), m.group(3).replace('\\"', '"')))
            if len(rows) == 612:
                break
    assert len(rows) == 612, len(rows)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as f:
        f.write("# row;HM;order_z;centric at origin;Laue item (cctbx sgtbx of the row's Hall symbol)\n")
        for i, (n, hm, hall) in enumerate(rows, start=1):
            g = sgtbx.space_group(hall)
            f.write(f"{i};{hm};{g.order_z()};{1 if g.is_origin_centric() else 0};{laue_item(g)}\n")
    print("wrote", out)


if __name__ == "__main__":
    main()
