#!/usr/bin/python3
"""Renders tarquil's PostScript export of the fixed test plot with Ghostscript
and compares it with the bitmap export of the same plot; the HPGL export is
rendered with hp2xx when it is installed.

The bitmap comes from the test run:
  TQR_EXPORT_KEEP=/tmp/keep TESSIVAL_KIT=script build/release/tests/plotter/tarquil_command_tests \
      --gtest_filter='*Exports*'
  scripts/compare_tqr_exports.py /tmp/keep/tqr_export_plot.bmp
The result goes to tests/data/plotter/tqr_export_compare.txt (committed).

The two pictures are drawn at different sizes (the page is 842 x 595 points,
the window's drawing area 1024 x 819 pixels): both are reduced to their ink
(non-white pixels) on a common 210 x 150 grid, and the share of grid cells
where one shows ink and the other not is the difference.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data", "plotter")
GRID = (210, 150)
BOUND = 0.05


def ink(img):
    a = np.asarray(img.convert("L"), dtype=np.float32)
    h, w = a.shape
    gw, gh = GRID
    out = np.zeros((gh, gw), dtype=bool)
    for j in range(gh):
        for i in range(gw):
            cell = a[j * h // gh:(j + 1) * h // gh, i * w // gw:(i + 1) * w // gw]
            out[j, i] = cell.size > 0 and cell.min() < 200
    return out


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    bmp = Image.open(sys.argv[1])
    lines = []
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "ps.png")
        subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72",
                        "-dEPSCrop", "-sOutputFile=" + png, os.path.join(DATA, "tqr_export_landscape.ps")],
                       check=True)
        ps = Image.open(png)
        a, b = ink(ps), ink(bmp)
        diff = float(np.mean(a != b))
        lines.append("PostScript (Ghostscript, %dx%d) against BMP (%dx%d): %.4f of %dx%d cells differ (bound %.2f): %s"
                     % (ps.size[0], ps.size[1], bmp.size[0], bmp.size[1], diff, GRID[0], GRID[1], BOUND,
                        "pass" if diff < BOUND else "FAIL"))
        if shutil.which("hp2xx"):
            out = os.path.join(tmp, "hgl.png")
            subprocess.run(["hp2xx", "-q", "-m", "png", "-f", out, os.path.join(DATA, "tqr_export.hgl")], check=True)
            diff = float(np.mean(ink(Image.open(out)) != b))
            lines.append("HPGL (hp2xx) against BMP: %.4f of the cells differ (bound %.2f): %s"
                         % (diff, BOUND, "pass" if diff < BOUND else "FAIL"))
        else:
            lines.append("HPGL: hp2xx (Debian package hp2xx) is not installed: not rendered")
    with open(os.path.join(DATA, "tqr_export_compare.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
