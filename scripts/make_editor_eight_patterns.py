#!/usr/bin/python3
"""Writes tests/data/editor/eight_patterns.pcr: the four-pattern fixture of
the engine's reader with its fourth pattern repeated as patterns 5 to 8, a
control file the engine reads and the editor (seven pattern pages) refuses.

Run from the repository root: scripts/make_editor_eight_patterns.py
"""
import pathlib

root = pathlib.Path(__file__).resolve().parent.parent
src = (root / "tests" / "data" / "engine" / "pcr" / "four_patterns_multi.pcr").read_text().splitlines()
extra = 4
out = []
i = 0
while i < len(src):
    line = src[i]
    if line.startswith("NPATT"):
        out.append("NPATT     8      1 1 1 0 0 0 0 0 <- Flags for patterns (1:refined, 0: excluded)")
    elif line.startswith("W_PAT"):
        out.append(line + " 1.000" * extra)
    elif line.startswith("   1   7  -4"):            # pattern 4's job line
        out.extend([line] * (1 + extra))
    elif line == "neutron.dat":
        out.extend([line] * (1 + extra))
    elif line.startswith("   0   0   1   0   0   0   1   6"):  # pattern 4's output flags
        out.extend([line] * (1 + extra))
    elif line.startswith("! lambda1") and line.endswith("Patt# 4"):
        for k in range(1 + extra):
            out.append(line[:-1] + str(4 + k))
            out.append(src[i + 1])
        i += 1
    elif line.endswith("-> Patt#: 4"):
        for k in range(1 + extra):
            out.append(line[:-1] + str(4 + k))
            out.append(src[i + 1])
        i += 1
    elif line.startswith("!  Zero") and line.endswith("Patt# 4"):
        block = src[i:]
        for k in range(1 + extra):
            out.extend(l.replace("Patt# 4", "Patt# %d" % (4 + k)).replace("Pattern#  4", "Pattern#  %d" % (4 + k))
                       for l in block)
        break
    else:
        out.append(line)
    i += 1
target = root / "tests" / "data" / "editor" / "eight_patterns.pcr"
target.write_text("\n".join(out) + "\n")
