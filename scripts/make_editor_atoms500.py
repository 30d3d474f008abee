#!/usr/bin/python3
"""Writes tests/data/editor/atoms500.pcr: the SiC/Zn example with 500 atoms in
phase 1 (every fifth anisotropic, the x of the first 200 atoms refined under
numbers of their own up to the engine's 500 parameters, the others fixed, the
B of every tenth atom sharing one number), for the editor's atom
dialog tests and benchmark.

Run from the repository root: scripts/make_editor_atoms500.py
"""
import pathlib

root = pathlib.Path(__file__).resolve().parent.parent
src = (root / "examples" / "sic_zn" / "sic_zn.pcr").read_text().splitlines()
out = []
i = 0
phase = 0
while i < len(src):
    line = src[i]
    if line.startswith("!  Data for PHASE number:"):
        phase += 1
    if phase == 1 and line.startswith("!Nat Dis"):
        out.append(line)
        fields = src[i + 1].split()
        fields[0] = "500"
        out.append("   " + "   ".join(fields[:7]) + "   " + "   ".join(fields[7:11]) + "        " + "   ".join(fields[11:]))
        i += 2
        continue
    if phase == 1 and line.startswith("!Atom Typ"):
        out.append(line)
        out.append("!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes")
        i += 5  # the two atoms of the example and their code lines
        num = 300
        for a in range(1, 501):
            aniso = a % 5 == 0
            x, y, z = (a * 0.0013) % 1, (a * 0.0029) % 1, (a * 0.0041) % 1
            typ = "SI" if a % 2 else "C"
            out.append("%-4s %-4s  %9.5f%9.5f%9.5f%9.5f%10.5f%4d%4d%4d%5d  " %
                       ("A%03d" % a, typ, x, y, z, 0.0 if aniso else 0.5, 0.04167, 0, 0, 2 if aniso else 0, 0))
            num += 1
            cx = 10.0 * num + 1.0 if num <= 500 else 0.0
            cb = 0.0 if aniso else (1001.0 if a % 10 == 0 else 0.0)
            out.append("           %9.2f%9.2f%9.2f%9.2f%10.2f" % (cx, 0.0, 0.0, cb, 0.0))
            if aniso:
                out.append("  %9.5f%9.5f%9.5f%9.5f%9.5f%9.5f" % (0.001, 0.002, 0.003, 0.0, 0.0, 0.0))
                out.append("  %9.2f%9.2f%9.2f%9.2f%9.2f%9.2f" % (0.0, 0.0, 0.0, 0.0, 0.0, 0.0))
        continue
    out.append(line)
    i += 1
target = root / "tests" / "data" / "editor" / "atoms500.pcr"
target.write_text("\n".join(out) + "\n")
