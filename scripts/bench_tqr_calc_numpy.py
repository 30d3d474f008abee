#!/usr/bin/python3
"""Times numpy.fft.rfft plus irfft of 2^21 float32 values on this machine, to set
beside bench/bench_tqr_calc (BM_realft_forward_inverse_2_21). Run with Debian's
/usr/bin/python3 (python3-numpy)."""
import timeit

import numpy as np

n = 1 << 21
v = (100.0 + 50.0 * np.sin(0.001 * np.arange(n))).astype(np.float32)
t = min(timeit.repeat(lambda: np.fft.irfft(np.fft.rfft(v), n), number=1, repeat=10))
print(f"numpy.fft.rfft + irfft 2^21: {t * 1e3:.1f} ms")
