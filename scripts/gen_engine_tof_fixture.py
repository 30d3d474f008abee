#!/usr/bin/python3
"""Simulated time-of-flight neutron pattern of NaCl for the engine's
time-of-flight refinement test (tests/data/engine/tof_ed/nacl_tof.dat).

Squared structure factors |F|^2 of NaCl (Fm-3m, a = 5.6402 A, Na at 0,0,0,
Cl at 1/2,1/2,1/2, B = 0) come from cctbx with its neutron scattering
lengths. Each reflection of d-spacing d lies at t = Zero + Dtt1 d and has
the integrated intensity
    Scale * multiplicity * |F|^2 * d^4
spread over back-to-back exponentials (rise alpha = alph0 + alph1 / d,
decay beta = beta0 + beta1 / d^4) convoluted with a Gaussian of variance
sigma^2 = Sig-0 + Sig-1 d^2, written here in numpy with the closed form
    N [exp(u) erfc(y) + exp(v) erfc(z)],  N = alpha beta / (2 (alpha + beta)),
    u = alpha (alpha sigma^2 + 2 dt) / 2,  v = beta (beta sigma^2 - 2 dt) / 2,
    y = (alpha sigma^2 + dt) / sqrt(2 sigma^2),  z = (beta sigma^2 - dt) / sqrt(2 sigma^2),
on a background b0 + b1 (t / Bkpos - 1). Counts are Poisson deviates from a
fixed seed. The reflection rows give h, k, l, the multiplicity and
|F|^2 d^4 (the intensity factor of the row without its multiplicity).

Run with Debian's Python 3: /usr/bin/python3 scripts/gen_engine_tof_fixture.py
"""
import math
import os

import numpy as np
from cctbx import crystal, miller, xray
from cctbx.array_family import flex
from scipy.special import erfcx

from powder_sim import write_fixture

TRUE = dict(scale=0.4, a=5.6402, sig1=30.0, sig0=20.0, alph0=0.0, alph1=0.1, beta0=0.03, beta1=0.01,
            zero=5.0, dtt1=5000.0, b0=50.0, b1=10.0)
BKPOS = 11000.0
T_MIN, T_STEP, NPTS = 6000.0, 5.0, 2001
SEED = 20261219


def shape(dt, alpha, beta, sig2):
    r = math.sqrt(2.0 * sig2)
    y = (alpha * sig2 + dt) / r
    z = (beta * sig2 - dt) / r
    u = 0.5 * alpha * (alpha * sig2 + 2.0 * dt)
    v = 0.5 * beta * (beta * sig2 - 2.0 * dt)
    # exp(u) erfc(y) = exp(u - y^2) erfcx(y), stable for large y.
    with np.errstate(over="ignore", invalid="ignore"):
        a = np.where(y > 0, np.exp(u - y * y) * erfcx(y), np.exp(u) * (2.0 - np.exp(-y * y) * erfcx(-y)))
        b = np.where(z > 0, np.exp(v - z * z) * erfcx(z), np.exp(v) * (2.0 - np.exp(-z * z) * erfcx(-z)))
    return alpha * beta / (2.0 * (alpha + beta)) * (a + b)


def main():
    sym = crystal.symmetry(unit_cell=(TRUE["a"],) * 3 + (90, 90, 90), space_group_symbol="F m -3 m")
    xs = xray.structure(crystal_symmetry=sym, scatterers=flex.xray_scatterer(
        [xray.scatterer("Na", site=(0, 0, 0), b=0.0), xray.scatterer("Cl", site=(0.5, 0.5, 0.5), b=0.0)]))
    xs.scattering_type_registry(table="neutron")
    t_max = T_MIN + T_STEP * (NPTS - 1)
    d_min = (T_MIN - TRUE["zero"]) / TRUE["dtt1"] * 0.97
    d_max = (t_max - TRUE["zero"]) / TRUE["dtt1"] * 1.03
    ms = miller.build_set(sym, anomalous_flag=False, d_min=d_min).sort(by_value="resolution")
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    mult = ms.multiplicities().data()
    refl = []
    for (h, k, l), fc, m in zip(f.indices(), f.data(), mult):
        f2 = abs(fc) ** 2
        d = sym.unit_cell().d((h, k, l))
        if f2 < 1e-6 or d > d_max:
            continue
        refl.append((d, h, k, l, int(m), f2 * d**4))
    refl.sort()  # increasing time of flight

    x = T_MIN + T_STEP * np.arange(NPTS)
    ycalc = TRUE["b0"] + TRUE["b1"] * (x / BKPOS - 1.0)
    for d, h, k, l, m, f2d4 in refl:
        alpha = TRUE["alph0"] + TRUE["alph1"] / d
        beta = TRUE["beta0"] + TRUE["beta1"] / d**4
        sig2 = TRUE["sig0"] + TRUE["sig1"] * d * d
        ycalc += TRUE["scale"] * m * f2d4 * shape(x - (TRUE["zero"] + TRUE["dtt1"] * d), alpha, beta, sig2)
    rng = np.random.default_rng(SEED)
    yobs = rng.poisson(ycalc).astype(float)

    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "engine", "tof_ed",
                       "nacl_tof.dat")
    write_fixture(out, "Simulated NaCl time-of-flight pattern; made by scripts/gen_engine_tof_fixture.py", TRUE,
                  f"bkpos={BKPOS!r} seed={SEED}", [(h, k, l, m, f2d4) for d, h, k, l, m, f2d4 in refl], T_MIN,
                  T_STEP, yobs)

if __name__ == "__main__":
    main()
