#!/usr/bin/python3
"""Times numpy.fft.fftn on 64^3 and 128^3 complex grids (complex64 input; numpy
computes in double precision) and numpy.fft.fft at 2^20, on this machine, to
set beside bench/bench_fft. Run with Debian's /usr/bin/python3 (python3-numpy)."""
import timeit

import numpy as np

rng = np.random.default_rng(1)
for n in (64, 128):
    a = (rng.integers(-8, 9, (n, n, n)) + 1j * rng.integers(-6, 7, (n, n, n))).astype(np.complex64)
    reps = 20 if n == 64 else 5
    t = min(timeit.repeat(lambda: np.fft.ifftn(a), number=1, repeat=reps))
    print(f"numpy.fft.ifftn {n}^3: {t * 1e3:.1f} ms")
v = (rng.integers(-8, 9, 1 << 20) + 1j * rng.integers(-6, 7, 1 << 20)).astype(np.complex64)
t = min(timeit.repeat(lambda: np.fft.fft(v), number=1, repeat=5))
print(f"numpy.fft.fft 2^20: {t * 1e3:.1f} ms")
