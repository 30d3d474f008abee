#!/usr/bin/python3
"""Writes tests/data/symmetry_symbol_rows.txt: symbols users write that are
neither rows of the settings table nor its Hall symbols, with the group the
peers build for them or "refused" when no peer builds one.

One line a symbol: text;number;order;cosets
  text    the text given to set_spacegroup (a "Hall:" prefix for Hall symbols)
  number  the space-group number gemmi/cctbx give the group, 0 when the
          setting has none in the settings table, -1 when refused
  cosets  as in spacegroup_reference.txt (cctbx's group of the peer's Hall
          symbol: rotation rows and translation in 24ths, smallest
          representative over the lattice translations, joined by "|")
The Hall symbol of each group is the one gemmi gives for the
Hermann-Mauguin text or, for a Hall text, the text itself read by cctbx
(sgtbx refuses a matrix symbol with no implied axis). "F 1 1 2", which
neither names, is the group of Hall's "F 2" (2-fold along c of an F cell).
Run by hand with Debian's python3 (python3-cctbx, python3-gemmi); CI reads
the fixture only.
"""
import os

import gemmi
from cctbx import sgtbx

from gen_spacegroup_reference import canonical  # noqa: E402  (same coset form)

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "tests", "data", "symmetry_symbol_rows.txt")

hm_texts = ["C 1 1 2", "B 2/b", "B 2/m", "B 2", "H 3", "H 32", "H -3", "H -3 m", "P 1 2", "C 1 2", "P 2 1 2"]
hall_texts = ["P 4 3", "I 2 3a", "P 4 3 2", "P 1 2", "C 1 1 2", "F 1 1 2", "P 2 1 2", "P 2 3", "-I 2 3a"]
by_hand = {"F 1 1 2": "F 2"}

rows = []
for t in hm_texts + list(by_hand):
    if t in by_hand:
        hall = by_hand[t]
    else:
        sg = gemmi.find_spacegroup_by_name(t)
        hall = sg.hall if sg is not None else None
    rows.append((t, hall))
for t in hall_texts:
    try:
        sgtbx.space_group(t)
        rows.append(("Hall: " + t, t))
    except RuntimeError:
        rows.append(("Hall: " + t, None))

with open(out + ".tmp", "w") as f:
    f.write("# text;number;order;cosets (cctbx groups of gemmi's Hall symbols; -1 refused)\n")
    for text, hall in rows:
        if hall is None:
            f.write(f"{text};-1;0;\n")
            continue
        g = sgtbx.space_group(hall)
        info = sgtbx.space_group_info(group=g)
        # a number only when the group's setting is tabulated as it stands
        try:
            number = info.type().number() if sgtbx.space_group_info(info.type().lookup_symbol()).group() == g else 0
        except RuntimeError:
            number = 0
        ops = "|".join(" ".join(str(v) for v in c) for c in canonical(g))
        f.write(f"{text};{number};{g.order_z()};{ops}\n")
os.replace(out + ".tmp", out)
