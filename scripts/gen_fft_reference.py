#!/usr/bin/python3
"""Reference values of the library's Fourier transforms and map resampling.

Writes tests/data/fft_reference.txt from numpy.fft and scipy.ndimage (Debian's
python3-numpy and python3-scipy, run with the system /usr/bin/python3):

  sfft n        forward 1-D transform (numpy.fft.fft) of the generated vector
  sinv n        inverse 1-D transform (numpy.fft.ifft)
  hfwd n1 n2 n3 hfft with option +1: N * ifftn of the generated grid
  hinv n1 n2 n3 hfft with option -1: fftn / N
  stat n1 n2 n3 mean and standard deviation (float64) of a generated map
  interp n1 n2 n3 trilinear values (map_coordinates order 1, grid-wrap) of a
                generated map at generated fractional points
  sect n1 n2 n3 the same on section planes: code, layer, u, v, value

Inputs come from the small integer generator below, which the C++ test
repeats, so the file holds only sampled outputs. A grid is stored in Fortran
order (first index fastest): linear position i1 + n1*i2 + n1*n2*i3.
"""
import os
import sys

import numpy as np
from scipy import ndimage

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "fft_reference.txt")


class Gen:
    """Linear congruential generator: s = (1103515245 s + 12345) mod 2^31."""

    def __init__(self, seed):
        self.s = seed

    def next(self):
        self.s = (1103515245 * self.s + 12345) % (1 << 31)
        return self.s >> 16

    def small(self):
        """An integer in -8..8 (exact in single precision)."""
        return self.next() % 17 - 8

    def frac(self):
        """A fraction k/4096 in [0, 1)."""
        return (self.next() % 4096) / 4096.0


def gen_complex(n, seed):
    g = Gen(seed)
    v = np.empty(n, dtype=np.complex128)
    for i in range(n):
        re = g.small()
        im = g.small()
        v[i] = complex(re, im)
    return v


def gen_real(n, seed):
    g = Gen(seed)
    return np.array([g.small() for _ in range(n)], dtype=np.float64)


def samples(n):
    """Sampled positions: the first 8, the last, and 24 spread ones."""
    idx = set(range(min(n, 8)))
    idx.add(n - 1)
    for k in range(24):
        idx.add((k * 7919 + 13) % n)
    return sorted(idx)


def main():
    lines = []
    for m in range(1, 13):
        n = 1 << m
        seed = 1000 + m
        v = gen_complex(n, seed)
        for kind, res in (("sfft", np.fft.fft(v)), ("sinv", np.fft.ifft(v))):
            idx = samples(n)
            lines.append(f"{kind} {n} 1 1 {seed} {len(idx)}")
            for i in idx:
                lines.append(f"{i} {res[i].real:.10e} {res[i].imag:.10e}")
    for (n1, n2, n3) in ((8, 8, 8), (8, 32, 16), (64, 64, 64)):
        seed = 7 * n1 + 11 * n2 + 13 * n3
        N = n1 * n2 * n3
        # C-order array of shape (n3, n2, n1): its flat index is i1 + n1*i2 + n1*n2*i3.
        a = gen_complex(N, seed).reshape((n3, n2, n1))
        for kind, res in (("hfwd", np.fft.ifftn(a) * N), ("hinv", np.fft.fftn(a) / N)):
            flat = res.reshape(-1)
            idx = samples(N)
            lines.append(f"{kind} {n1} {n2} {n3} {seed} {len(idx)}")
            for i in idx:
                lines.append(f"{i} {flat[i].real:.10e} {flat[i].imag:.10e}")
    for (n1, n2, n3) in ((8, 8, 8), (12, 20, 16)):
        seed = 500 + n1 + n2 + n3
        r = gen_real(n1 * n2 * n3, seed)
        lines.append(f"stat {n1} {n2} {n3} {seed} 1")
        lines.append(f"0 {r.mean():.12e} {r.std():.12e}")
    for (n1, n2, n3) in ((8, 8, 8), (10, 6, 12)):
        seed = 900 + n1 * n2 * n3
        r = gen_real(n1 * n2 * n3, seed).reshape((n3, n2, n1))
        g = Gen(seed + 1)
        pts = [(g.frac(), g.frac(), g.frac()) for _ in range(40)]
        # map_coordinates indexes (z, y, x) here: coordinate = fraction * n.
        coords = np.array([[p[2] * n3 for p in pts], [p[1] * n2 for p in pts], [p[0] * n1 for p in pts]])
        vals = ndimage.map_coordinates(r, coords, order=1, mode="grid-wrap")
        lines.append(f"interp {n1} {n2} {n3} {seed} {len(pts)}")
        for p, v in zip(pts, vals):
            lines.append(f"{p[0]:.10f} {p[1]:.10f} {p[2]:.10f} {v:.10e}")
        # Points of sections: code 1 (plane z = (layer-1)/n3, u = x, v = y),
        # 2 (plane x, u = y, v = z), 3 (plane y, u = z, v = x).
        sect = []
        for t in range(30):
            code = 1 + t % 3
            u, v = g.frac(), g.frac()
            nperp = (n3, n1, n2)[code - 1]
            layer = 1 + g.next() % nperp
            w = (layer - 1) / nperp
            x, y, z = ((u, v, w), (w, u, v), (v, w, u))[code - 1]
            sect.append((code, layer, u, v, x, y, z))
        coords = np.array([[q[6] * n3 for q in sect], [q[5] * n2 for q in sect], [q[4] * n1 for q in sect]])
        vals = ndimage.map_coordinates(r, coords, order=1, mode="grid-wrap")
        lines.append(f"sect {n1} {n2} {n3} {seed} {len(sect)}")
        for q, v in zip(sect, vals):
            lines.append(f"{q[0]} {q[1]} {q[2]:.10f} {q[3]:.10f} {v:.10e}")
    with open(OUT, "w") as f:
        f.write("# Generated by scripts/gen_fft_reference.py (numpy.fft, scipy.ndimage); do not edit.\n")
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
