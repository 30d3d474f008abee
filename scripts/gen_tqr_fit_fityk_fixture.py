#!/usr/bin/python3
"""Oracle of the plotter's single-peak fit on a measured pattern: fityk's fit
(cfityk, Levenberg-Marquardt, weights 1/y) of the 33-40 degree window of
SiC_Zn.dat (the sample of Debian's fityk package, committed as
examples/sic_zn/sic_zn.dat): a straight background and three pseudo-Voigt
peaks, each with its own width and mixing. Writes
tests/data/plotter/fit_sic_zn_fityk.txt: per peak its position, area, FWHM and
mixing (the Lorentzian's share of the area), then the background at 33 and
at 40 degrees.
"""
import math
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "examples", "sic_zn", "sic_zn.dat")
OUT = os.path.join(HERE, "..", "tests", "data", "plotter", "fit_sic_zn_fityk.txt")
STARTS = [(100, 35.65), (200, 36.4), (160, 38.95)]


def main():
    with tempfile.TemporaryDirectory() as tmp:
        xy = os.path.join(tmp, "w.xy")
        with open(DATA) as f, open(xy, "w") as g:
            for line in f:
                w = line.split()
                try:
                    x, y = float(w[0]), float(w[1])
                except (ValueError, IndexError):
                    continue
                if 33.0 - 1e-6 <= x <= 40.0 + 1e-6:
                    g.write(f"{x} {y}\n")
        script = [f"@0 < '{xy}'", "F = Linear(a0=~40, a1=~0)"]
        for h, c in STARTS:
            script.append(f"F += PseudoVoigt(height=~{h}, center=~{c}, hwhm=~0.15, shape=~0.5)")
        script.append("fit")
        for k in (2, 3, 4):
            script.append(f"print %_{k}.Center, %_{k}.Area, %_{k}.FWHM, %_{k}.shape")
        script.append("print %_1.a0, %_1.a1")
        path = os.path.join(tmp, "job.fit")
        with open(path, "w") as f:
            f.write("\n".join(script) + "\n")
        out = subprocess.run(["cfityk", "-q", "-n", path], capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.splitlines():
        try:
            rows.append([float(v) for v in line.replace(",", " ").split()])
        except ValueError:
            continue
    rows = [r for r in rows if r]
    peaks = []
    for center, area, fwhm, shape in rows[:3]:
        # fityk mixes a Gaussian and a Lorentzian of the same height; the
        # plotter's mixing is the Lorentzian's share of the area.
        g, lor = (1.0 - shape) * math.sqrt(math.pi / math.log(2.0)), shape * math.pi
        peaks.append([center, area, fwhm, lor / (g + lor)])
    a0, a1 = rows[3]
    with open(OUT, "w") as f:
        f.write("# cfityk's fit of the 33-40 degree window of examples/sic_zn/sic_zn.dat (SiC_Zn.dat):\n")
        f.write("# a straight background and three pseudo-Voigt peaks, weights 1/y.\n")
        f.write("# Written by scripts/gen_tqr_fit_fityk_fixture.py. Per peak: position area fwhm eta\n")
        f.write("# (eta: the Lorentzian's share of the area, from fityk's shape of equal heights).\n")
        for k, p in enumerate(peaks, 1):
            f.write(f"peak{k} " + " ".join(f"{v:.9g}" for v in p) + "\n")
        f.write(f"background {a0 + 33.0 * a1:.9g} {a0 + 40.0 * a1:.9g}\n")


if __name__ == "__main__":
    main()
