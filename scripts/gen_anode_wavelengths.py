#!/usr/bin/python3
# Writes tests/data/editor/anode_wavelengths.tsv: the K-alpha1 and K-alpha2
# wavelengths (angstroms) of the seven X-ray tube anodes of the editor's
# profile dialog, from python3-xraylib's line energies (lambda = hc / E).
# The editor's test compares its anode table with these values.
import os
import xraylib

HC_KEV_ANGSTROM = 12.398419843320026  # CODATA 2018: h c in keV angstrom
ANODES = [("Cr", 24), ("Fe", 26), ("Cu", 29), ("Mo", 42), ("Ag", 47), ("Co", 27), ("Ni", 28)]

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "editor",
                   "anode_wavelengths.tsv")
with open(out, "w") as f:
    f.write("# anode\tZ\tK-alpha1 (A)\tK-alpha2 (A): python3-xraylib %s line energies, lambda = hc/E\n"
            % xraylib.__version__ if hasattr(xraylib, "__version__") else
            "# anode\tZ\tK-alpha1 (A)\tK-alpha2 (A): python3-xraylib line energies, lambda = hc/E\n")
    for sym, z in ANODES:
        ka1 = HC_KEV_ANGSTROM / xraylib.LineEnergy(z, xraylib.KA1_LINE)
        ka2 = HC_KEV_ANGSTROM / xraylib.LineEnergy(z, xraylib.KA2_LINE)
        f.write("%s\t%d\t%.6f\t%.6f\n" % (sym, z, ka1, ka2))
