#!/usr/bin/python3
"""Fixture of the isotropic Shelx-like extinction factor of flipping-ratio
intensities: cctbx's shelx_extinction_correction for a few cells,
wavelengths, parameters, reflections and intensities.

Writes tests/data/engine/flipr/shelx_extinction.txt, one case per line:
a b c alpha beta gamma lambda x h k l I y
"""
import os

from cctbx import uctbx, xray

CASES = [
    ((5.0, 5.0, 7.0, 90, 90, 90), 0.84, 30.0, (1, 2, 1), 2.5),
    ((5.0, 5.0, 7.0, 90, 90, 90), 0.84, 300.0, (3, 0, 2), 40.0),
    ((7.3, 8.1, 9.4, 90, 104.5, 90), 1.2, 55.0, (2, -1, 3), 12.0),
    ((4.2, 4.2, 11.0, 90, 90, 120), 0.7, 1000.0, (1, 1, 4), 0.8),
    ((6.0, 6.0, 6.0, 80, 85, 95), 2.36, 5.0, (0, 1, 1), 150.0),
]


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "engine", "flipr", "shelx_extinction.txt")
    lines = ["# a b c alpha beta gamma lambda x h k l I y  (cctbx shelx_extinction_correction)"]
    for cell, lam, x, hkl, inten in CASES:
        uc = uctbx.unit_cell(cell)
        y = xray.shelx_extinction_correction(uc, lam, x).compute(hkl, inten, False)[0]
        lines.append(" ".join(str(v) for v in (*cell, lam, x, *hkl, inten)) + " %.12g" % y)
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
