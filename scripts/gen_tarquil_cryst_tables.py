#!/usr/bin/python3
"""Generator of the two tables of the older plotter's crystallographic tools.

Writes, from Debian's python3-gemmi, python3-cctbx and python3-periodictable
(run it with /usr/bin/python3):

  plotter/lsg_mod.cpp        the 230 space-group symbols of the hkl-list dialog
                             (short Hermann-Mauguin symbols from gemmi)
  plotter/w8_atom.cpp        the atomic-weight table of the molecular-weight tool
                             (periodictable's masses, with the rows the tool's
                             own tabulation fixes kept as they stand)
  tests/data/plotter/space_group_symbols.txt
                             the same 230 symbols derived from cctbx, for the tests

Symbol rules: the standard setting of each group (unique axis b, no origin
marks, rhombohedral groups on hexagonal axes without a suffix), components
separated by single blanks, monoclinic groups as their short symbol, "3" in
place of "-3" in the cubic groups 200-206 and 221-230, and the older glide
letters of groups 39, 41, 64, 67 and 68. Every symbol must parse back, in
cctbx, to its own number; the gemmi and cctbx derivations must agree; the
rows the tool names are checked here too.

The generated files are committed; the build never runs this script.

  /usr/bin/python3 scripts/gen_tarquil_cryst_tables.py [repository root]
"""
import os
import sys

import gemmi
import periodictable as pt
from cctbx import sgtbx

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")

# ---------------------------------------------------------------- space groups

OLD_GLIDES = {39: "A b m 2", 41: "A b a 2", 64: "C m c a", 67: "C m m a", 68: "C c c a"}
CUBIC_BAR3 = set(range(200, 207)) | set(range(221, 231))


def short_symbol(number, full_hm):
    """The plotter's form of the symbol of group number from a full H-M text."""
    words = full_hm.split(":")[0].split()
    if 3 <= number <= 15:
        # Monoclinic, unique axis b: "P 1 21/c 1" -> "P 21/c".
        words = [words[0]] + [w for w in words[1:] if w != "1"]
    if number in CUBIC_BAR3:
        words = [w.replace("-3", "3") for w in words]
    text = " ".join(words)
    return OLD_GLIDES.get(number, text)


def gemmi_rows():
    return [short_symbol(n, gemmi.find_spacegroup_by_number(n).hm) for n in range(1, 231)]


def cctbx_rows():
    return [short_symbol(n, sgtbx.space_group_symbols(n).hermann_mauguin()) for n in range(1, 231)]


TELLING_GROUPS = {
    1: "P 1", 2: "P -1", 14: "P 21/c", 19: "P 21 21 21", 62: "P n m a", 88: "I 41/a", 141: "I 41/a m d",
    148: "R -3", 166: "R -3 m", 167: "R -3 c", 186: "P 63 m c", 194: "P 63/m m c", 216: "F -4 3 m",
    227: "F d 3 m", 230: "I a 3 d", 39: "A b m 2", 41: "A b a 2", 64: "C m c a", 67: "C m m a", 68: "C c c a",
    146: "R 3", 155: "R 3 2", 160: "R 3 m", 161: "R 3 c", 149: "P 3 1 2", 156: "P 3 m 1", 163: "P -3 1 c",
    111: "P -4 2 m", 113: "P -4 21 m", 142: "I 41/a c d", 125: "P 4/n b m", 131: "P 42/m m c", 48: "P n n n",
    85: "P 4/n", 3: "P 2", 4: "P 21", 5: "C 2", 6: "P m", 7: "P c", 8: "C m", 9: "C c", 10: "P 2/m",
    11: "P 21/m", 12: "C 2/m", 13: "P 2/c", 15: "C 2/c",
}
CUBIC_ROWS = ["P m 3", "P n 3", "F m 3", "F d 3", "I m 3", "P a 3", "I a 3",
              "P m 3 m", "P n 3 n", "P m 3 n", "P n 3 m", "F m 3 m", "F m 3 c", "F d 3 m", "F d 3 c",
              "I m 3 m", "I a 3 d"]


def check_groups(rows, other):
    assert rows == other, [(i + 1, a, b) for i, (a, b) in enumerate(zip(rows, other)) if a != b]
    for n, s in TELLING_GROUPS.items():
        assert rows[n - 1] == s, (n, rows[n - 1], s)
    assert [rows[n - 1] for n in sorted(CUBIC_BAR3)] == CUBIC_ROWS
    for n, s in enumerate(rows, 1):
        assert len(s) <= 10, s
        assert "  " not in s and s == s.strip(), s
        assert sgtbx.space_group_info(s).type().number() == n, (n, s)


# ---------------------------------------------------------------- atomic weights

# The tool's own values: telling rows, the radioelements' mass numbers and the
# five actinides with decimals; element 103 is spelled "Lw".
GIVEN_WEIGHTS = {
    1: "1.0079", 6: "12.011", 8: "15.9994", 26: "55.847", 28: "58.7", 30: "65.38", 46: "106.4", 92: "238.029",
    43: "98", 61: "145", 84: "209", 85: "210", 86: "222", 87: "223", 88: "226", 94: "244", 95: "243",
    96: "247", 97: "247", 98: "251", 99: "252", 100: "257", 101: "258", 102: "259", 103: "260",
    89: "227.0278", 90: "232.0381", 91: "231.0359", 93: "237.0482",
}
DEUTERIUM = "2.0158"


def weight_rows():
    rows = []
    for z in range(1, 104):
        el = pt.elements[z]
        symbol = "Lw" if z == 103 else el.symbol
        if z in GIVEN_WEIGHTS:
            w = GIVEN_WEIGHTS[z]
        else:
            w = repr(float(el.mass))
        rows.append((z, symbol, el.name, w))
    return rows


def float_literal(text):
    t = text if ("." in text or "e" in text) else text + ".0"
    return t + "f"


# ---------------------------------------------------------------- writers

def write_space_groups(rows):
    out = []
    out.append("// The older plotter's list of the 230 space groups (module list_space_groups_module):")
    out.append("// one short Hermann-Mauguin symbol a number, as the hkl-list dialog offers them.")
    out.append("// Generated by scripts/gen_tarquil_cryst_tables.py from python3-gemmi (cross-checked with")
    out.append("// python3-cctbx): standard settings, unique axis b, no origin marks, \"3\" for \"-3\" in the")
    out.append("// cubic groups 200-206 and 221-230, the older glide letters of 39, 41, 64, 67 and 68.")
    out.append("// Do not edit: run the script.")
    out.append('#include "plotter/tqr_cryst_tools.h"')
    out.append("")
    out.append("namespace tarquil::list_space_groups_module {")
    out.append("")
    out.append("namespace {")
    out.append("")
    out.append("const char* const symbols[230] = {")
    for n, s in enumerate(rows, 1):
        out.append(f'    "{s}",  // {n}')
    out.append("};")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("void definition_space_groups() {")
    out.append("  for (int n = 1; n <= n_space_groups; ++n) space_group_symbols[static_cast<std::size_t>(n - 1)] = symbols[n - 1];")
    out.append("}")
    out.append("")
    out.append("}  // namespace tarquil::list_space_groups_module")
    with open(os.path.join(ROOT, "plotter", "lsg_mod.cpp"), "w") as f:
        f.write("\n".join(out) + "\n")


def write_weights(rows):
    out = []
    out.append("// The older plotter's atomic-weight table (module atomic_data, filling weight_module): the")
    out.append("// elements 1 to 103 by atomic number, 103 spelled \"Lw\", and deuterium in slot 201.")
    out.append(f"// Generated by scripts/gen_tarquil_cryst_tables.py: standard atomic weights from")
    out.append(f"// python3-periodictable {pt.__version__}, except the rows the tool fixes itself (H, C, O, Fe, Ni,")
    out.append("// Zn, Pd and U, the mass numbers of the radioelements, Ac, Th, Pa and Np, and D), which keep")
    out.append("// the early-1980s IUPAC values. Do not edit: run the script.")
    out.append('#include "plotter/tqr_cryst_tools.h"')
    out.append('#include "plotter/tqr_macr.h"')
    out.append("")
    out.append("namespace tarquil::atomic_data {")
    out.append("")
    out.append("namespace {")
    out.append("")
    out.append("struct element_row {")
    out.append("  const char* symbol;")
    out.append("  float weight;")
    out.append("};")
    out.append("")
    out.append("const element_row elements[103] = {")
    for z, s, name, w in rows:
        given = " (tool's value)" if z in GIVEN_WEIGHTS else ""
        out.append(f'    {{"{s}", {float_literal(w)}}},  // {z} {name}{given}')
    out.append("};")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("void definition_data() {")
    out.append("  namespace wm = tarquil::weight_module;")
    out.append("  for (int z = 1; z <= 103; ++z) {")
    out.append("    wm::element_symbols(z) = elements[z - 1].symbol;")
    out.append("    wm::atomic_weights(z) = elements[z - 1].weight;")
    out.append("  }")
    out.append("  for (int z = 104; z < wm::deuterium_slot; ++z) {")
    out.append("    wm::element_symbols(z).clear();")
    out.append("    wm::atomic_weights(z) = 0.0f;")
    out.append("  }")
    out.append(f'  wm::element_symbols(wm::deuterium_slot) = "D";')
    out.append(f"  wm::atomic_weights(wm::deuterium_slot) = {float_literal(DEUTERIUM)};")
    out.append("  for (int z = 1; z <= wm::deuterium_slot; ++z) macros::upper_case(wm::element_symbols(z));")
    out.append("}")
    out.append("")
    out.append("}  // namespace tarquil::atomic_data")
    with open(os.path.join(ROOT, "plotter", "w8_atom.cpp"), "w") as f:
        f.write("\n".join(out) + "\n")


def write_symbol_fixture(rows):
    path = os.path.join(ROOT, "tests", "data", "plotter", "space_group_symbols.txt")
    with open(path, "w") as f:
        f.write("# number|symbol: short H-M symbols derived from python3-cctbx by scripts/gen_tarquil_cryst_tables.py\n")
        for n, s in enumerate(rows, 1):
            f.write(f"{n}|{s}\n")


def main():
    rows = gemmi_rows()
    check_groups(rows, cctbx_rows())
    write_space_groups(rows)
    write_symbol_fixture(cctbx_rows())
    weights = weight_rows()
    assert weights[25][1] == "Fe" and weights[102][1] == "Lw"
    write_weights(weights)


if __name__ == "__main__":
    main()
