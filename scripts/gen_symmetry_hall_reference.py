#!/usr/bin/python3
"""Operators of every space-group setting known to cctbx, from its Hall symbol.

Run once with Debian's interpreter (/usr/bin/python3 scripts/gen_symmetry_hall_reference.py);
writes tests/data/symmetry_hall_reference.txt from python3-cctbx (sgtbx) and
python3-gemmi, two implementations independent of ours.

One line per setting of sgtbx.space_group_symbol_iterator() (530 settings),
eight fields separated by ";":
  1. the Hall symbol (trimmed)
  2. the group order (all operators, centring copies included)
  3. the lattice translations of cctbx's group, the null one first
  4. the translation of the inversion of cctbx's group, or "-" for an acentric group
  5. cctbx's reduced operator set (smx: no inversion or centring copies), in its order
  6. generators: the non-null centring translations as pure translations, then the
     matrices gemmi decodes from the Hall symbol with the inversion (identity left out)
  7. the crystal system, 1 triclinic .. 5 trigonal, 6 hexagonal, 7 cubic
  8. the Hermann-Mauguin symbol with its extension (for the messages of the test)
A whole group is, in cctbx's order, for each lattice translation, for no
inversion then the inversion, for each reduced operator: (-1 when inverted) R,
t (+ inversion translation when inverted) + lattice translation.

Operator token (12 characters): the nine rotation elements row by row, each
"-", "0" or "+" (-1, 0, 1), then the three translation components in twelfths of
the cell edges as base-12 digits "0123456789ab" (reduced into 0..11).
A translation alone (fields 3 and 4) is the three base-12 digits.
"""
import os

import gemmi
from cctbx import sgtbx

DIG = "0123456789ab"
SYSTEMS = ["Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal", "Trigonal", "Hexagonal", "Cubic"]


def tr12(num, den):
    out = ""
    for v in num:
        assert (v * 12) % den == 0, (num, den)
        out += DIG[((v * 12) // den) % 12]
    return out


def rot9(r):
    assert r.den() == 1
    out = ""
    for v in r.num():
        assert v in (-1, 0, 1)
        out += "-0+"[v + 1]
    return out


def token_rt(op):
    return rot9(op.r()) + tr12(op.t().num(), op.t().den())


def token_gemmi(op):
    out = ""
    for row in op.rot:
        for v in row:
            assert v % gemmi.Op.DEN == 0
            w = v // gemmi.Op.DEN
            assert w in (-1, 0, 1)
            out += "-0+"[w + 1]
    for v in op.tran:
        assert (v * 12) % gemmi.Op.DEN == 0
        out += DIG[((v * 12) // gemmi.Op.DEN) % 12]
    return out


def rt_from_token(t):
    r = [(-1, 0, 1)["-0+".index(c)] for c in t[:9]]
    tr = [DIG.index(c) for c in t[9:]]
    return sgtbx.rt_mx(sgtbx.rot_mx(r, 1), sgtbx.tr_vec(tr, 12))


def group_set(g):
    return set(token_rt(op.mod_positive()) for op in g.all_ops())


lines = []
for sym in sgtbx.space_group_symbol_iterator():
    hall = sym.hall().strip()
    sg = sgtbx.space_group(hall)
    assert sg.t_den() == 12
    ltr = [tr12(v.num(), v.den()) for v in sg.ltr()]
    assert ltr[0] == "000"
    if sg.is_centric():
        inv = sg(0, 1, 0)
        assert rot9(inv.r()) == "-000-000-"
        inv_t = tr12(inv.t().num(), inv.t().den())
    else:
        inv_t = "-"
    smx = [token_rt(op) for op in sg.smx()]
    assert smx[0] == "+000+000+000"
    gens = gemmi.generators_from_hall(hall)
    gen_tokens = []
    for c in gens.cen_ops:
        if any(v % gemmi.Op.DEN for v in c):
            gen_tokens.append("+000+000+" + "".join(DIG[((v * 12) // gemmi.Op.DEN) % 12] for v in c))
    for op in gens.sym_ops:
        t = token_gemmi(op)
        if t != "+000+000+000":
            gen_tokens.append(t)
    # the generators must describe cctbx's group
    check = sgtbx.space_group()
    for t in gen_tokens:
        check.expand_smx(rt_from_token(t))
    assert group_set(check) == group_set(sg), hall
    hm = sym.universal_hermann_mauguin()
    csys = SYSTEMS.index(sg.crystal_system()) + 1
    lines.append(";".join([hall, str(sg.order_z()), " ".join(ltr), inv_t, " ".join(smx),
                           " ".join(gen_tokens), str(csys), hm]))

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "tests", "data", "symmetry_hall_reference.txt")
with open(out, "w") as f:
    f.write("# Space-group settings from cctbx and gemmi: see scripts/gen_symmetry_hall_reference.py\n")
    for line in lines:
        f.write(line + "\n")
print(len(lines), "settings written to", out)
