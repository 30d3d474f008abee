#!/usr/bin/python3
"""Reference values for the newer plotter's smoothing and point search.

Writes, under tests/data/plotter_gl/ (Debian's python3-numpy and python3-scipy,
run with the system /usr/bin/python3):

  math_reference.txt   blocks of numbers, each "name count" then the values:
    savgol_in / savgol_out   a noisy series and scipy.signal.savgol_filter(y, 5, 2)
                             (only points 3..n-2 are compared)
    realft_in / realft_out   16 reals and their transform with exp(+2 pi i jk/n),
                             unscaled, in the packed order: the sum, the term at
                             n/2, then re/im of frequencies 1..n/2-1
    fourier_in / fourier_plus / fourier_minus
                             8 complex values (re, im pairs) and their sums with
                             exp(+2 pi i jk/n) and exp(-2 pi i jk/n)
    spline_x / spline_y      a table; spline_at / spline_val the values of
                             scipy CubicSpline with the chord slopes of the first
                             and last intervals as end derivatives
  search_synthetic.xy  a 2theta pattern: Gaussian peaks on a sloping background
                       with Poisson noise (fixed seed), each Ka1 peak with its Ka2
                       companion at the sin(theta) ratio 1.0025 and half height
  search_synthetic_peaks.txt  the Ka1 and Ka2 positions: "ka1 ka2" per line
"""
import math
import os

import numpy as np
from scipy.interpolate import CubicSpline
from scipy.signal import savgol_filter

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "plotter_gl")


def block(name, values):
    vals = [float(v) for v in values]
    lines = ["%s %d" % (name, len(vals))]
    for i in range(0, len(vals), 5):
        lines.append(" ".join("%.9g" % v for v in vals[i:i + 5]))
    return lines


def main():
    rng = np.random.default_rng(20261220)
    out = []
    # Five-point quadratic smoothing.
    y = np.round(100.0 + 20.0 * np.sin(np.arange(40) * 0.4) + rng.normal(0, 5, 40), 2).astype(np.float32)
    out += block("savgol_in", y)
    out += block("savgol_out", savgol_filter(y.astype(np.float64), 5, 2))
    # Real transform: sum_k x_k exp(+2 pi i jk/n) = n * ifft(x).
    x = np.round(rng.normal(0, 3, 16), 3).astype(np.float32)
    f = np.fft.ifft(x.astype(np.float64)) * 16
    packed = [f[0].real, f[8].real]
    for j in range(1, 8):
        packed += [f[j].real, f[j].imag]
    out += block("realft_in", x)
    out += block("realft_out", packed)
    # Complex transform of 8 values.
    z = np.round(rng.normal(0, 2, 16), 3).astype(np.float32)
    c = z[0::2].astype(np.float64) + 1j * z[1::2].astype(np.float64)
    plus = np.fft.ifft(c) * 8
    minus = np.fft.fft(c)
    out += block("fourier_in", z)
    out += block("fourier_plus", np.column_stack([plus.real, plus.imag]).ravel())
    out += block("fourier_minus", np.column_stack([minus.real, minus.imag]).ravel())
    # Spline with the chord slopes at both ends.
    sx = np.array([0.0, 0.7, 1.5, 2.1, 3.4, 4.0, 5.2, 6.0], dtype=np.float32)
    sy = np.array([1.0, 2.5, 1.8, 3.9, 0.4, 1.1, 2.7, 2.0], dtype=np.float32)
    X, Y = sx.astype(np.float64), sy.astype(np.float64)
    s0 = (Y[1] - Y[0]) / (X[1] - X[0])
    s1 = (Y[-1] - Y[-2]) / (X[-1] - X[-2])
    cs = CubicSpline(X, Y, bc_type=((1, s0), (1, s1)))
    at = np.array([0.1, 0.35, 1.0, 1.9, 2.5, 3.0, 3.7, 4.6, 5.5, 5.9])
    out += block("spline_x", sx)
    out += block("spline_y", sy)
    out += block("spline_at", at)
    out += block("spline_val", cs(at))
    with open(os.path.join(OUT, "math_reference.txt"), "w") as fh:
        fh.write("\n".join(out) + "\n")

    # The synthetic pattern.
    tt = np.round(np.arange(50.0, 140.0 + 1e-9, 0.02), 2)
    bkg = 300.0 - 1.0 * (tt - 50.0)
    peaks = [(58.0, 4000.0), (66.0, 2500.0), (74.0, 6000.0), (83.0, 1800.0), (92.0, 3500.0), (101.0, 8000.0),
             (112.0, 2200.0), (125.0, 5000.0)]
    fwhm = 0.06
    sig = fwhm / (2.0 * math.sqrt(2.0 * math.log(2.0)))
    inten = bkg.copy()
    rows = []
    for p, h in peaks:
        s2 = 1.0025 * math.sin(math.radians(p / 2.0))
        p2 = 2.0 * math.degrees(math.asin(s2))
        inten += h * np.exp(-0.5 * ((tt - p) / sig) ** 2)
        inten += 0.5 * h * np.exp(-0.5 * ((tt - p2) / sig) ** 2)
        rows.append("%.4f %.4f" % (p, p2))
    counts = np.random.default_rng(12345).poisson(inten)
    with open(os.path.join(OUT, "search_synthetic.xy"), "w") as fh:
        for a, b in zip(tt, counts):
            fh.write("%.2f %d\n" % (a, b))
    with open(os.path.join(OUT, "search_synthetic_peaks.txt"), "w") as fh:
        fh.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
