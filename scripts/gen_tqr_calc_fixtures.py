#!/usr/bin/python3
"""Oracles of tarquil's calculations on the displayed patterns, with numpy.

Writes tests/data/plotter/tqr_xspace_images.txt: one line a case, the routine,
the abscissa, the wavelength or coefficient used and the image (the marks of
abscissae without a finite image are written as the plotter gives them).
"""
import math
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "plotter")

LAMBDA = 1.54056
P_TOF = 5000.0
P_ENERGY = 30.0
EPS = float(np.float32(1.0e-6))  # the plotter compares 4-byte values
TENTH = float(np.float32(0.1))


def two_theta_of_sin(s):
    s = np.float64(np.float32(s))
    if s * s >= 1.0:
        return 180.0
    return 2.0 * math.degrees(math.asin(s))


def xspace():
    rows = []

    def add(name, xs, par, f):
        for x in xs:
            rows.append((name, x, par, f(np.float64(np.float32(x)))))

    angles = [0.0, 0.05, 0.1, 5.0, 30.0, 90.0, 150.0, 179.5]
    add("2theta_q", angles, LAMBDA,
        lambda x: 0.0 if abs(x) <= EPS else 4 * np.pi * np.sin(np.radians(x / 2)) / LAMBDA)
    add("2theta_d", angles, LAMBDA,
        lambda x: 99.0 if abs(x) <= TENTH else LAMBDA / (2 * np.sin(np.radians(x / 2))))
    qs = [0.0, 0.5, 2.111191, 6.0, 8.0, 8.2, 9.0]
    add("q_2theta", qs, LAMBDA, lambda q: two_theta_of_sin(LAMBDA * q / (4 * np.pi)))
    ds = [0.0, 0.5, 0.77, 1.0, 2.976133, 10.0]
    add("d_2theta", ds, LAMBDA, lambda d: 180.0 if abs(d) <= EPS else two_theta_of_sin(LAMBDA / (2 * d)))
    add("d_q_q_d", [0.0, 0.5, 1.0, 2.976133, 6.283185], 0.0, lambda x: 99.0 if abs(x) <= EPS else 2 * np.pi / x)
    add("q_s", [0.0, 1.0, 2.111191, 12.566371], 0.0, lambda x: x / (4 * np.pi))
    add("s_q", [0.0, 0.1, 0.25, 1.0], 0.0, lambda x: 4 * np.pi * x)
    add("s_d_d_s", [0.0, 0.1, 0.25, 2.0], 0.0, lambda x: 99.0 if x == 0 else 1 / (2 * x))
    add("energy_q", [0.0, 10.0, 30.0, 60.0], P_ENERGY, lambda x: 2 * np.pi * x / P_ENERGY)
    add("q_energy", [0.0, 2.0, 6.283185], P_ENERGY, lambda x: P_ENERGY * x / (2 * np.pi))
    add("energy_d_d_energy", [-1.0, 0.0, 10.0, 30.0, 60.0], P_ENERGY, lambda x: x if x <= 0 else P_ENERGY / x)
    add("tof_d", [0.0, 2500.0, 10000.0, 20000.0], P_TOF, lambda x: x / P_TOF)
    add("d_tof", [0.0, 0.5, 2.0, 4.0], P_TOF, lambda x: x * P_TOF)
    with open(os.path.join(OUT, "tqr_xspace_images.txt"), "w") as f:
        f.write("# routine abscissa parameter image (numpy, float64 of the 4-byte abscissa)\n")
        for name, x, par, y in rows:
            f.write(f"{name} {x!r} {par!r} {float(y)!r}\n")


def smoothing_pass(y):
    """One pass of the seven-point mean without the centre point, numpy.convolve
    inside and the shorter rules (divided by 16, 26, 31) at three points each end."""
    y = np.asarray(y, dtype=np.float64)
    k = np.array([1, 5, 10, 0, 10, 5, 1], dtype=np.float64)
    out = np.convolve(y, k, mode="same") / 32.0
    n = len(y)
    w = {0: 16.0, 1: 26.0, 2: 31.0}
    for i, d in w.items():
        for idx in (i, n - 1 - i):
            acc = 0.0
            for off, wt in zip(range(-3, 4), k):
                j = idx + off
                if 0 <= j < n:
                    acc += wt * y[j]
            out[idx] = acc / d
    return out


def numerics(rng):
    lines = []
    # Smoothing: 20 values, one and three passes.
    y = np.round(rng.normal(100, 30, 20), 3)
    one = smoothing_pass(y)
    three = smoothing_pass(smoothing_pass(one))
    lines.append("smooth_in " + " ".join(repr(float(v)) for v in y))
    lines.append("smooth_1 " + " ".join(repr(float(v)) for v in one))
    lines.append("smooth_3 " + " ".join(repr(float(v)) for v in three))
    # realft of 16 reals: exp(+2 pi i) means n * ifft; packed F(0), F(n/2), F(1) ...
    r = np.round(rng.normal(0, 1, 16), 4)
    F = len(r) * np.fft.ifft(r)
    packed = [F[0].real, F[8].real] + [v for k in range(1, 8) for v in (F[k].real, F[k].imag)]
    lines.append("realft_in " + " ".join(repr(float(v)) for v in r))
    lines.append("realft_out " + " ".join(repr(float(v)) for v in packed))
    # fourier of 8 complex values, both signs.
    z = np.round(rng.normal(0, 1, 8), 4) + 1j * np.round(rng.normal(0, 1, 8), 4)
    fwd = len(z) * np.fft.ifft(z)
    inv = np.fft.fft(z)
    inter = lambda a: " ".join(repr(float(v)) for c in a for v in (c.real, c.imag))
    lines.append("fourier_in " + inter(z))
    lines.append("fourier_plus " + inter(fwd))
    lines.append("fourier_minus " + inter(inv))
    # The Fourier filter's closed form: N = 50 intensities, window 5.
    N, P = 50, 5
    yf = 100 + 50 * np.exp(-0.5 * ((np.arange(N) - 25) / 3.0) ** 2) + np.round(rng.normal(0, 2, N), 3)
    L = 2
    while L < N + P:
        L *= 2
    pad = np.zeros(L)
    pad[:N] = yf
    G = np.fft.fft(pad)
    fac = np.ones(L)
    dead = False
    for j in range(1, L // 2):
        f = max(0.0, 1 - (P * j / (2.0 * L)) ** 2)
        if dead:
            f = 0.0
        if f == 0.0:
            dead = True
        fac[j] = fac[L - j] = f
    fac[L // 2] = max(0.0, 1 - P * P / 4.0)
    res = np.fft.ifft(G * fac).real[:N]
    lines.append("filter_in " + " ".join(repr(float(v)) for v in yf))
    lines.append(f"filter_window {P} {L}")
    lines.append("filter_out " + " ".join(repr(float(v)) for v in res))
    # Derivative: scipy's cubic spline with the chord slopes at the ends; the
    # centred difference over the following step, the last point's beyond
    # x(N-1) continuing the cubic of the interval before it.
    from scipy.interpolate import CubicSpline
    x = np.cumsum(np.round(rng.uniform(0.5, 1.5, 12), 3))
    yd = np.round(np.sin(x) * 10 + x, 4)
    xs = x.astype(np.float32).astype(np.float64)
    ys = yd.astype(np.float32).astype(np.float64)
    s0 = (ys[1] - ys[0]) / (xs[1] - xs[0])
    sn = (ys[-1] - ys[-2]) / (xs[-1] - xs[-2])
    cs = CubicSpline(xs, ys, bc_type=((1, s0), (1, sn)))
    n = len(xs)

    def S(t, last_piece):
        if last_piece is None:
            return cs(t)
        c = cs.c[:, last_piece]
        u = t - xs[last_piece]
        return c[0] * u ** 3 + c[1] * u ** 2 + c[2] * u + c[3]

    d = []
    for i in range(n - 1):
        h = xs[i + 1] - xs[i] if i < n - 2 else xs[i] - xs[i - 1]
        lo, hi = xs[i] - h / 2, xs[i] + h / 2
        piece_hi = n - 3 if hi > xs[n - 2] else None
        piece_lo = n - 3 if lo > xs[n - 2] else None
        d.append((S(hi, piece_hi) - S(lo, piece_lo)) / h)
    lines.append("deriv_x " + " ".join(repr(float(v)) for v in x))
    lines.append("deriv_y " + " ".join(repr(float(v)) for v in yd))
    lines.append("deriv_d " + " ".join(repr(float(v)) for v in d))
    with open(os.path.join(OUT, "tqr_filters.txt"), "w") as f:
        f.write("# smoothing, transforms, Fourier filter and derivative oracles (numpy / scipy)\n")
        for l in lines:
            f.write(l + "\n")


def integration_and_fit():
    lines = []
    # A Gaussian over a sloping background, limits at points 20 and 180 of
    # 201, clicked heights on the background line: numpy.trapz of the net.
    x = np.linspace(5.0, 15.0, 201).astype(np.float32).astype(np.float64)
    bgf = lambda t: 50.0 + 2.0 * t
    y = (bgf(x) + 100.0 * np.exp(-0.5 * ((x - 10.2) / 0.6) ** 2)).astype(np.float32).astype(np.float64)
    i1, i2 = 20, 180
    ylo, yhi = float(np.float32(bgf(x[i1]))), float(np.float32(bgf(x[i2])))
    b = (yhi - ylo) / (x[i2] - x[i1])
    a = ylo - b * x[i1]
    net = y[i1:i2 + 1] - (a + b * x[i1:i2 + 1])
    area = np.trapz(net, x[i1:i2 + 1])
    xc = float(np.sum(net * x[i1:i2 + 1]) / np.sum(net))
    lines.append(f"integration_limits {i1 + 1} {i2 + 1} {ylo!r} {yhi!r}")
    lines.append(f"integration_area {float(area)!r} {xc!r} {float(y[i1:i2 + 1].max())!r}")
    # A line through six points, the third left out of the fit.
    xf = np.array([0.1, 0.25, 0.4, 0.6, 0.8, 1.0])
    yf = np.array([0.31, 0.42, 0.9, 0.61, 0.74, 0.83])
    keep = np.array([True, True, False, True, True, True])
    slope, intercept = np.polyfit(xf[keep], yf[keep], 1)
    chi2 = float(np.sum((yf[keep] - intercept - slope * xf[keep]) ** 2))
    lines.append("fit_x " + " ".join(repr(float(v)) for v in xf))
    lines.append("fit_y " + " ".join(repr(float(v)) for v in yf))
    lines.append(f"fit_result {float(slope)!r} {float(intercept)!r} {chi2!r}")
    # Centroid of a Gaussian (H 100, x0 10, s 0.5) on a flat background of 20,
    # sampled every 0.01 over x0 +- 5 s: numpy's moments of the net intensity.
    xg = np.round(np.arange(7.5, 12.5001, 0.01), 2).astype(np.float32).astype(np.float64)
    yg = (20.0 + 100.0 * np.exp(-0.5 * ((xg - 10.0) / 0.5) ** 2)).astype(np.float32).astype(np.float64)
    bl, br = yg[:3].mean(), yg[-3:].mean()
    sl = (bl - br) / (xg[0] - xg[-1])
    netg = yg - (bl - sl * xg[0] + sl * xg)
    m0 = netg.sum()
    xc = float((netg * xg).sum() / m0)
    fw = 2 * np.sqrt(2 * np.log(2)) * np.sqrt(abs((netg * (xg - xc) ** 2).sum() / m0))
    ic = float(np.interp(xc, xg, netg))
    lines.append(f"centroid {xc!r} {ic!r} {float(fw)!r} {float(yg[netg > 0].sum())!r} {float(bl)!r}")
    with open(os.path.join(OUT, "tqr_integration_fit.txt"), "w") as f:
        f.write("# integration (numpy.trapz) and line fit (numpy.polyfit) oracles\n")
        for l in lines:
            f.write(l + "\n")


if __name__ == "__main__":
    integration_and_fit()
    xspace()
    numerics(np.random.default_rng(88))
