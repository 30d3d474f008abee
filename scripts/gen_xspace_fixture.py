#!/usr/bin/python3
"""Writes tests/data/plotter_gl/xspace_conversions.txt: reference values of the
newer plotter's x-space conversions in 32-bit arithmetic with its constants
(pi as 3.1416). One case a line: conversion, two parameters (wavelength, or
DTT1 and DTT2), the input value and the converted value."""
import os
import numpy as np

f32 = np.float32
DEG = f32(0.0087266667)
RAD = f32(114.59129)
TWO_PI = f32(6.2832)
INV_TWO_PI = f32(0.159155)


def tt_to_d(lam, v):
    s = np.sin(f32(v) * DEG, dtype=np.float32)
    return f32(lam) / (f32(2) * s)


def d_to_tt(lam, v):
    s = f32(lam) / (f32(2) * f32(v))
    if s > 1:  # no real angle: the plotter puts such points at 180 degrees
        return f32(180)
    return np.arcsin(s, dtype=np.float32) * RAD


def tof_to_d(a, b, t):
    a, b, t = f32(a), f32(b), f32(t)
    if abs(b) > 1e-20:
        r = np.sqrt(f32(4) * b * t + a * a, dtype=np.float32)
        d = (r - a) / (f32(2) * b)
        if d <= 0:
            d = (-a - r) / (f32(2) * b)
        return d
    return t / a


def d_to_tof(a, b, d):
    a, b, d = f32(a), f32(b), f32(d)
    return (b * d + a) * d


rows = []
for lam in (1.5406, 0.7093, 2.4):
    for tt in (5.0, 10.0, 20.0, 45.5, 90.0, 150.0, 179.0):
        rows.append(("2theta_d", lam, 0.0, tt, tt_to_d(lam, tt)))
for lam in (1.5406, 0.7093):
    for d in (0.6, 1.0, 2.5, 8.0):
        rows.append(("d_2theta", lam, 0.0, d, d_to_tt(lam, d)))
for d in (0.5, 1.0, 3.3):
    rows.append(("d_q", 0, 0, d, TWO_PI / f32(d)))
    rows.append(("d_s", 0, 0, d, f32(1) / f32(d)))
    rows.append(("s_q", 0, 0, d, TWO_PI * f32(d)))
    rows.append(("q_s", 0, 0, d, INV_TWO_PI * f32(d)))
for a, b in ((5000.0, 0.0), (7476.91, -2.35), (7476.91, 3.1)):
    for t in (2000.0, 10000.0, 35000.0):
        rows.append(("tof_d", a, b, t, tof_to_d(a, b, t)))
    for d in (0.4, 1.2, 4.0):
        rows.append(("d_tof", a, b, d, d_to_tof(a, b, d)))

out = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "plotter_gl", "xspace_conversions.txt")
with open(out, "w") as fh:
    for r in rows:
        fh.write("%s %.9g %.9g %.9g %.9g\n" % (r[0], f32(r[1]), f32(r[2]), f32(r[3]), f32(r[4])))
