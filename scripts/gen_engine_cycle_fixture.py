#!/usr/bin/python3
"""Simulated constant-wavelength powder pattern of silicon for the engine's
refinement-cycle tests (tests/data/engine/cycle/si_cuka1.dat).

Squared structure factors |F|^2 of Si (Fd-3m, a = 5.4309 A, Si at 0,0,0,
B = 0) come from cctbx with its X-ray scattering factors for Cu K-alpha1.
The intensity of each reflection is
    Scale * multiplicity * |F|^2 * Lp(2theta) * exp(-2 B (sin theta/lambda)^2)
with Lp = (1 + cos^2 2theta) / (sin^2 theta cos theta), spread over the
Thompson-Cox-Hastings pseudo-Voigt of the Caglioti Gaussian width
HG^2 = U tan^2 + V tan + W and the Lorentzian width HL = X tan + Y / cos,
written here in numpy, cut at Wdt FWHM on each side of the peak, at the
position 2theta + Zero, on a background b0 + b1 t + b2 t^2 with
t = 2theta / Bkpos - 1. Counts are Poisson deviates from a fixed seed.

Run with Debian's Python 3: /usr/bin/python3 scripts/gen_engine_cycle_fixture.py
"""
import math
import os

import numpy as np
from cctbx import crystal, miller, xray
from cctbx.array_family import flex

from powder_sim import tch, write_fixture

LAMBDA = 1.540560
TRUE = dict(scale=2.0e-3, a=5.4309, U=0.0040, V=-0.0030, W=0.0025, X=0.020, Y=0.010,
            zero=0.030, B=0.45, b0=250.0, b1=-60.0, b2=40.0)
BKPOS, WDT = 70.0, 12.0
TTH_MIN, TTH_STEP, TTH_MAX = 20.0, 0.02, 120.0
SEED = 20261219


def main():
    sym = crystal.symmetry(unit_cell=(TRUE["a"],) * 3 + (90, 90, 90), space_group_symbol="F d -3 m :1")
    xs = xray.structure(crystal_symmetry=sym, scatterers=flex.xray_scatterer([xray.scatterer("Si", site=(0, 0, 0), b=0.0)]))
    xs.scattering_type_registry(table="it1992")
    d_min = LAMBDA / (2.0 * math.sin(math.radians(TTH_MAX / 2.0 + 1.0)))
    ms = miller.build_set(sym, anomalous_flag=False, d_min=d_min).sort(by_value="resolution")
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    mult = ms.multiplicities().data()
    refl = []
    for (h, k, l), fc, m in zip(f.indices(), f.data(), mult):
        f2 = abs(fc) ** 2
        if f2 < 1e-6:
            continue
        d = sym.unit_cell().d((h, k, l))
        s = LAMBDA / (2 * d)
        if s >= 1.0:
            continue
        tth = 2 * math.degrees(math.asin(s))
        if tth > TTH_MAX + 1.0:
            continue
        refl.append((tth, h, k, l, int(m), f2))
    refl.sort()

    x = TTH_MIN + TTH_STEP * np.arange(int(round((TTH_MAX - TTH_MIN) / TTH_STEP)) + 1)
    t = x / BKPOS - 1.0
    ycalc = TRUE["b0"] + TRUE["b1"] * t + TRUE["b2"] * t * t
    for tth, h, k, l, m, f2 in refl:
        th = math.radians(tth / 2)
        tn = math.tan(th)
        hg = math.sqrt(TRUE["U"] * tn * tn + TRUE["V"] * tn + TRUE["W"])
        hl = TRUE["X"] * tn + TRUE["Y"] / math.cos(th)
        H, eta = tch(hg, hl)
        s2 = (math.sin(th) / LAMBDA) ** 2
        lp = (1 + math.cos(2 * th) ** 2) / (math.sin(th) ** 2 * math.cos(th))
        inten = TRUE["scale"] * m * f2 * lp * math.exp(-2 * TRUE["B"] * s2)
        dx = x - (tth + TRUE["zero"])
        u = (dx / H) ** 2
        inside = u <= WDT * WDT
        prof = (eta * 0.63661975 / (1 + 4 * u) + (1 - eta) * 0.93943727 * np.exp(-2.7725887 * u)) / H
        ycalc += np.where(inside, inten * prof, 0.0)
    rng = np.random.default_rng(SEED)
    yobs = rng.poisson(ycalc).astype(float)

    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "engine", "cycle",
                       "si_cuka1.dat")
    write_fixture(out, "Simulated Si pattern, Cu K-alpha1; made by scripts/gen_engine_cycle_fixture.py", TRUE,
                  f"lambda={LAMBDA!r} bkpos={BKPOS!r} wdt={WDT!r} seed={SEED}",
                  [(h, k, l, m, f2) for tth, h, k, l, m, f2 in refl], TTH_MIN, TTH_STEP, yobs)

if __name__ == "__main__":
    main()
