#!/usr/bin/python3
"""Builds the bundled SiC + Zn example from the measured pattern that Debian's
fityk package ships among its samples, and the independent reference of its
cells.

    scripts/make_example_sic_zn.py

1. examples/sic_zn/sic_zn.dat: the pattern (Cu K-alpha1, 2theta 20 to 100
   degrees, step 0.02) in the X, Y, sigma layout of instrument code 10, with
   sigma = sqrt(counts) (a count of 0 gets sigma 1); its heading declares
   the constant step.
2. tests/data/engine/example/sic_zn_pawley_reference.txt: the cells of both
   phases from fityk's own Pawley fit of the same data (its sample script
   SiC_Zn.fit, run to convergence with cfityk), with fityk's standard
   deviations: an independent reference for the refined cells.

Needs the packages fityk (the data and cfityk). The outputs are committed;
CI does not run this script.
"""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

from powder_sim import write_xy_pattern

SAMPLES = "/usr/share/fityk/samples"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def convert():
    src = os.path.join(SAMPLES, "SiC_Zn.dat")
    pts = []
    with open(src) as f:
        for line in f:
            w = line.split()
            if len(w) >= 2:
                pts.append((float(w[0]), float(w[1])))
    out = os.path.join(ROOT, "examples", "sic_zn", "sic_zn.dat")
    # The points lie on a constant step of 0.02 degrees.
    write_xy_pattern(out,
                     ["SiC + Zn, Cu K-alpha1 (1.54051 A), measured powder pattern",
                      "from the samples of Debian's fityk package (SiC_Zn.dat)",
                      "columns: 2theta (degrees), counts, sigma = sqrt(counts)",
                      "converted by scripts/make_example_sic_zn.py"],
                     [x for x, _ in pts], [y for _, y in pts], 0.020,
                     sigma=[math.sqrt(y) if y > 0 else 1.0 for _, y in pts])
    return len(pts)


def pawley():
    tmp = tempfile.mkdtemp(prefix="sic_zn_pawley_")
    try:
        shutil.copy(os.path.join(SAMPLES, "SiC_Zn.dat"), tmp)
        with open(os.path.join(SAMPLES, "SiC_Zn.fit")) as f:
            script = f.read().replace("_SCRIPT_DIR_/", "")
        script += "\nfit\ninfo errors\n"
        with open(os.path.join(tmp, "run.fit"), "w") as f:
            f.write(script)
        res = subprocess.run(["cfityk", "-n", "run.fit"], cwd=tmp, capture_output=True, text=True,
                             check=True, timeout=600)
        vals = {}
        for m in re.finditer(r"\$(sic_a|zn_a|zn_c) = ([-0-9.eE+]+) \+- ([-0-9.eE+]+)", res.stdout):
            vals[m.group(1)] = (float(m.group(2)), float(m.group(3)))
        if len(vals) != 3:
            sys.exit("cfityk did not report the three cell values:\n" + res.stdout[-2000:])
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    out = os.path.join(ROOT, "tests", "data", "engine", "example", "sic_zn_pawley_reference.txt")
    with open(out, "w") as f:
        f.write("# Cells of the SiC + Zn pattern from fityk's Pawley fit (sample script SiC_Zn.fit,\n")
        f.write("# fitted to convergence with cfityk %s); value and standard deviation in angstrom.\n"
                % subprocess.run(["dpkg-query", "-W", "-f=${Version}", "fityk"], capture_output=True,
                                 text=True).stdout)
        f.write("# written by scripts/make_example_sic_zn.py\n")
        for key, label in (("sic_a", "SiC a"), ("zn_a", "Zn a"), ("zn_c", "Zn c")):
            v, s = vals[key]
            f.write("%-6s %.6f %.6f\n" % (label.replace(" ", "_"), v, s))


if __name__ == "__main__":
    n = convert()
    pawley()
    print("examples/sic_zn/sic_zn.dat: %d points; reference cells written" % n)
