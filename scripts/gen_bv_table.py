#!/usr/bin/python3
"""Writes crystlib/otl_conf_calc_bvtable.cpp, the built-in bond-valence
parameter table of module configuration_calculations, from the accumulated
table of bond-valence parameters (I. D. Brown, bvparm2011.cif).

Usage: /usr/bin/python3 scripts/gen_bv_table.py [path/to/bvparm2011.cif]
(default ../shared/data/bvparm2011.cif, relative to the repository root).

The table has one row per cation key (upper-case symbol, "+", one charge
digit, blank-padded to 4 characters) and one column per anion of anion_list.
An entry holds d0, B and the number of its source in bvs_ref_texts; an entry
without parameters holds 0.0, 0.37 and 0.

How the file becomes the table:
- Sources 1..32 of the table are the file's references a..ac, ad, ae, af in
  that order. Reference ad is no longer in the file: its number stays taken
  and its text says so. Entries citing later references (ag on) are not part
  of the table.
- For each cation and anion the first entry of the file citing one of those
  sources gives the pair's parameters (the file lists the values of a pair in
  decreasing order of reliability).
- Decimal commas ("1,856") are read as points and a trailing "*" is dropped.
- The table keeps a few entries as it has them where the file now differs:
  H+1 with O-2 (0.569, 0.94, source 5; the file cites a later book for the
  same values), U+2 with O-1 (the file now gives that entry under O-2), and
  the key O+2 for the file's O-O entry.
- The keys BI+2, SN+3, TC+7 and W+5 are rows of the table for which the
  file gives no parameters under the table's sources: their entries are empty.
The rows listed in REQUIRED_ROWS are checked against the result.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "crystlib", "otl_conf_calc_bvtable.cpp")

ANIONS = [("O", -2), ("F", -1), ("Cl", -1), ("Br", -1), ("I", -1), ("S", -2), ("Se", -2), ("Te", -2),
          ("N", -3), ("P", -3), ("As", -3), ("H", -1), ("O", -1), ("Se", -1)]
ANION_KEYS = ["O-2 ", "F-1 ", "CL-1", "BR-1", "I-1 ", "S-2 ", "SE-2", "TE-2", "N-3 ", "P-3 ", "AS-3", "H-1 ",
              "O-1 ", "SE-1"]

# Keys of the table with no parameters in the file under its sources.
EMPTY_KEYS = ["BI+2", "SN+3", "TC+7", "W+5 "]

# Reference numbers: a..ac are 1..29, ad (gone from the file) 30, ae 31, af 32.
WITHDRAWN = {"ad": "Reference ad of earlier editions of the accumulated table (withdrawn)"}

# Entries as the table keeps them: (key, anion key) -> (d0 text, B text, source number).
KEPT = {("H+1 ", "O-2 "): ("0.569", "0.94", 5), ("U+2 ", "O-1 "): ("2.08", "0.37", 5),
        ("O+2 ", "O-2 "): ("1.500", "0.35", 5)}
# File entries replaced by KEPT: (symbol, valence, anion, anion valence).
DROPPED = [("U", 2, "O", -2), ("O", -2, "O", -2)]

# Rows that must come out exactly so (anion key: d0, B, source).
REQUIRED_ROWS = {
    "AC+3": {"O-2 ": (2.24, 0.37, 2), "F-1 ": (2.13, 0.37, 2), "CL-1": (2.63, 0.37, 2), "BR-1": (2.75, 0.40, 16)},
    "CU+2": {"O-2 ": (1.679, 0.37, 1), "F-1 ": (1.594, 0.37, 1), "CL-1": (2.00, 0.37, 2), "BR-1": (1.99, 0.37, 2),
             "I-1 ": (2.16, 0.37, 2), "S-2 ": (2.054, 0.37, 1), "SE-2": (2.02, 0.37, 2), "TE-2": (2.27, 0.37, 2),
             "N-3 ": (1.751, 0.37, 10), "P-3 ": (1.97, 0.37, 2), "AS-3": (2.08, 0.37, 2), "H-1 ": (1.21, 0.37, 2)},
    "FE+3": {"O-2 ": (1.759, 0.37, 1), "F-1 ": (1.679, 0.37, 1), "CL-1": (2.09, 0.37, 2), "S-2 ": (2.149, 0.37, 1),
             "N-3 ": (1.815, 0.37, 10)},
    "H+1 ": {"O-2 ": (0.569, 0.94, 5)},
    "MN+9": {"O-2 ": (1.754, 0.37, 7), "BR-1": (2.26, 0.37, 2), "I-1 ": (2.49, 0.37, 2), "S-2 ": (2.20, 0.37, 2),
             "TE-2": (2.55, 0.37, 2), "N-3 ": (1.87, 0.37, 2), "P-3 ": (2.24, 0.37, 2), "AS-3": (2.36, 0.37, 2),
             "H-1 ": (1.55, 0.37, 2), "SE-1": (2.32, 0.37, 2)},
    "NH+1": {"O-2 ": (2.226, 0.37, 19), "F-1 ": (2.129, 0.37, 19), "CL-1": (2.619, 0.37, 19)},
    "U+2 ": {"O-1 ": (2.08, 0.37, 5)},
    "U+6 ": {"O-2 ": (2.051, 0.519, 18), "F-1 ": (1.98, 0.40, 16), "CL-1": (2.42, 0.40, 16), "N-3 ": (1.93, 0.35, 5)},
    "ZR+4": {"O-2 ": (1.928, 0.37, 1), "F-1 ": (1.846, 0.37, 1), "CL-1": (2.33, 0.37, 2), "BR-1": (2.48, 0.37, 2),
             "I-1 ": (2.69, 0.37, 2), "S-2 ": (2.41, 0.37, 2), "SE-2": (2.53, 0.37, 2), "TE-2": (2.67, 0.37, 2),
             "N-3 ": (2.11, 0.37, 2), "P-3 ": (2.52, 0.37, 2), "AS-3": (2.57, 0.37, 2), "H-1 ": (1.79, 0.37, 2)},
}


def key_of(symbol, valence):
    return (symbol.upper() + "+" + str(valence)).ljust(4)


def number_text(s):
    return s.replace(",", ".").rstrip("*")


def parse(path):
    lines = open(path, encoding="latin-1").read().split("\n")
    notice, refs, entries = [], [], []
    in_notice = False
    state = None
    for n, line in enumerate(lines, 1):
        s = line.strip()
        if s.startswith("# COPYRIGHT NOTICE"):
            in_notice = True
        if in_notice:
            if s.startswith("#*****") and len(notice) > 1 and "DISCLAIMER" not in s:
                notice.append(line.rstrip())
                in_notice = False
                continue
            notice.append(line.rstrip())
        if s.startswith("_valence_ref_reference"):
            state = "ref"
            continue
        if s.startswith("_valence_param_details"):
            state = "param"
            continue
        if state == "ref":
            m = re.match(r"^\s*([a-z]+)\s+'(.*)'\s*$", line)
            if m:
                refs.append((m.group(1), m.group(2).strip()))
            elif s.startswith("loop_"):
                state = None
        elif state == "param":
            p = s.split()
            if len(p) >= 7 and re.match(r"^-?\d+$", p[1]) and re.match(r"^-?\d+$", p[3]):
                entries.append((p[0], int(p[1]), p[2], int(p[3]), number_text(p[4]), number_text(p[5]), p[6], n))
    # The notice runs from its title to the line of stars after the disclaimer.
    return notice, refs, entries


def build(refs, entries):
    letters = [r[0] for r in refs]
    order = letters[: letters.index("ac") + 1] + ["ad"] + letters[letters.index("ae"): letters.index("af") + 1]
    assert len(order) == 32, order
    number = {l: k + 1 for k, l in enumerate(order)}
    texts = dict(refs)
    texts.update(WITHDRAWN)
    ref_texts = ["Unknown"] + [texts[l] for l in order]
    for t in ref_texts:
        assert len(t) <= 80, t

    table = {}
    for sym, val, an, aval, d0, b, ref, _ in entries:
        if val <= 0 or (an, aval) not in ANIONS or (sym, val, an, aval) in DROPPED:
            continue
        if ref not in number:
            continue
        k = key_of(sym, val)
        col = ANION_KEYS[ANIONS.index((an, aval))]
        table.setdefault(k, {})
        if col not in table[k]:
            table[k][col] = (d0, b, number[ref])
    for (k, col), v in KEPT.items():
        table.setdefault(k, {})[col] = v
    for k in EMPTY_KEYS:
        assert k not in table, k
        table[k] = {}
    return table, ref_texts


def check(table):
    assert len(table) == 246, len(table)
    for k, row in REQUIRED_ROWS.items():
        got = {c: (float(v[0]), float(v[1]), v[2]) for c, v in table[k].items()}
        assert got == row, (k, got)


def cpp_float(t):
    f = float(t)
    s = repr(f)
    return s + "f"


def write(notice, table, ref_texts, source_name):
    keys = sorted(table)
    out = []
    out.append("// Built-in bond-valence parameters of module configuration_calculations:")
    out.append("// d0, B and source number of every cation key with each anion of anion_list,")
    out.append("// and the texts of the sources. Generated by scripts/gen_bv_table.py from")
    out.append("// the accumulated table of bond-valence parameters (" + source_name + ");")
    out.append("// edit the generator, not this file. Changes made in selecting the table from")
    out.append("// the accumulated list are described in the generator.")
    out.append("//")
    out.append("// The notice of the accumulated table, as it stands there:")
    for l in notice:
        out.append("// " + l if l else "//")
    out.append('#include "crystlib/otl_conf_calc.h"')
    out.append("")
    out.append("namespace crystlib::configuration_calculations::detail {")
    out.append("")
    out.append("// Key; d0 of columns 1..14; B of columns 1..14; source of columns 1..14.")
    out.append("const bvs_row_data bvs_row_values[Num_BVS_Rows] = {")
    for k in keys:
        row = table[k]
        d0 = [cpp_float(row[c][0]) if c in row else "0.0f" for c in ANION_KEYS]
        b = [cpp_float(row[c][1]) if c in row else "0.37f" for c in ANION_KEYS]
        r = [str(row[c][2]) if c in row else "0" for c in ANION_KEYS]
        out.append('    {"%s", {%s}, {%s}, {%s}},  // %s' % (k, ", ".join(d0), ", ".join(b), ", ".join(r), k.strip()))
    out.append("};")
    out.append("")
    out.append("// Sources 0..32 (0: entries without parameters).")
    out.append("const char* const bvs_ref_text_values[Num_BVS_Refs + 1] = {")
    for i, t in enumerate(ref_texts):
        esc = t.replace("\\", "\\\\").replace('"', '\\"')
        out.append('    "%s",  // %d' % (esc, i))
    out.append("};")
    out.append("")
    out.append("}  // namespace crystlib::configuration_calculations::detail")
    with open(OUT + ".tmp", "w") as f:
        f.write("\n".join(out) + "\n")
    os.replace(OUT + ".tmp", OUT)


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "..", "shared", "data", "bvparm2011.cif")
    notice, refs, entries = parse(path)
    assert notice and notice[0].startswith("#"), "copyright notice not found"
    notice = [l[1:].rstrip() if l.startswith("#") else l for l in notice]
    table, ref_texts = build(refs, entries)
    check(table)
    write(notice, table, ref_texts, os.path.basename(path))
    filled = sum(len(r) for r in table.values())
    print("rows", len(table), "filled", filled, "empty", 246 * 14 - filled)


if __name__ == "__main__":
    main()
