#!/usr/bin/env python3
"""Tells what a finished run of the engine wrote and what it found: the files,
the final agreement factors and the refined cell of each phase with its
standard deviations, read from the run's summary file; draws the profile
file as an SVG picture beside it.

    scripts/example_results.py <run directory> <control-file code>
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plot_prf  # noqa: E402


def summary(path):
    """Agreement factors of the first pattern and the cells of every phase."""
    with open(path) as f:
        lines = f.read().splitlines()
    rfac = None
    phases = []
    i = 0
    while i < len(lines):
        line = lines[i]
        m = re.match(r"\s*=> Phase No\.\s+(\d+)\s+(.*?)\s{2,}(\S.*?)\s*$", line)
        if m:
            phases.append({"number": int(m.group(1)), "name": m.group(2).strip(), "group": m.group(3).strip(),
                           "cell": None})
        if "=> Cell parameters" in line and phases and phases[-1]["cell"] is None:
            cell = []
            for k in range(1, 7):
                w = lines[i + k].split()
                cell.append((float(w[0]), float(w[1])))
            phases[-1]["cell"] = cell
            i += 6
        if rfac is None and "RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS" in line:
            for k in range(i, min(i + 10, len(lines))):
                m = re.search(r"Rp:\s*(\S+)\s+Rwp:\s*(\S+)\s+Rexp:\s*(\S+)\s+Chi2:\s*(\S+)", lines[k])
                if m:
                    rfac = tuple(float(v) for v in m.groups())
                    break
        i += 1
    return rfac, phases


def main(argv):
    if len(argv) != 2:
        raise SystemExit("usage: example_results.py <run directory> <control-file code>")
    work, code = argv
    path = lambda ext: os.path.join(work, code + ext)  # noqa: E731
    refined = path(".new") if os.path.exists(path(".new")) else path(".pcr")
    print()
    print("Files of the run in %s:" % work)
    for label, p in (("listing", path(".out")), ("summary", path(".sum")), ("profile file", path(".prf")),
                     ("refined control file", refined), ("console messages", path(".log"))):
        if os.path.exists(p):
            print("  %-21s %s" % (label, os.path.basename(p)))
    rfac, phases = summary(path(".sum"))
    if rfac:
        print()
        print("Final agreement factors (all points): Rp %.2f  Rwp %.2f  Rexp %.2f  chi2 %.3f" % rfac)
    for ph in phases:
        if not ph["cell"]:
            continue
        print()
        print("Phase %d: %s (%s)" % (ph["number"], ph["name"], ph["group"]))
        names = ("a", "b", "c", "alpha", "beta", "gamma")
        for n, (v, s) in zip(names, ph["cell"]):
            print("  %-6s %12.5f  +- %.5f" % (n, v, s))
    if os.path.exists(path(".prf")):
        title, x, yobs, ycal, refl, nphase, _ = plot_prf.read_prf(path(".prf"))
        svg = path(".svg")
        plot_prf.svg(title, x, yobs, ycal, refl, nphase, svg, [ph["name"] for ph in phases])
        print()
        print("Picture of the fit: %s" % svg)


if __name__ == "__main__":
    main(sys.argv[1:])
