#!/usr/bin/python3
"""Writes tests/data/fit/pv_fityk.txt: values of fityk's area-normalised
pseudo-Voigt (PseudoVoigtA, evaluated by cfityk of Debian's fityk package) of
unit area, as rows "fwhm eta centre x value". The constant-wavelength peak
model's shape is compared with it (fityk's hwhm is half the full width)."""
import os
import subprocess
import tempfile

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "fit", "pv_fityk.txt")
# Widths, centres and abscissae are exact in single precision, as the model
# sees them.
CASES = [(0.0625, 0.0, 35.625), (0.0625, 0.4, 35.625), (0.0625, 1.0, 35.625), (0.25, 0.7, 80.0),
         (0.015625, 0.1, 20.0)]
OFFSETS = [0.0, 0.3125, 1.0, 2.5, 5.875]


def main():
    rows = []
    for fwhm, eta, centre in CASES:
        xs = [centre + o * fwhm for o in OFFSETS] + [centre - 0.75 * fwhm]
        script = ["set numeric_format='%.10g'",
                  f"%f = PseudoVoigtA(area=1, center={centre}, hwhm={fwhm / 2}, shape={eta})"]
        script += [f"print %f({x!r})" for x in xs]
        with tempfile.NamedTemporaryFile("w", suffix=".fit", delete=False) as f:
            f.write("\n".join(script) + "\n")
            name = f.name
        out = subprocess.run(["cfityk", "-q", name], capture_output=True, text=True, check=True).stdout
        os.unlink(name)
        values = []
        for ln in out.splitlines():
            try:
                float(ln.strip())
            except ValueError:
                continue
            values.append(ln.strip())
        assert len(values) == len(xs), out
        for x, v in zip(xs, values):
            rows.append(f"{fwhm!r} {eta!r} {centre!r} {x!r} {v}")
    with open(OUT, "w") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
