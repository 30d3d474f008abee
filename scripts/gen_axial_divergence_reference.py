#!/usr/bin/python3
"""Reference values of the constant-wavelength peak shape with axial
divergence (profile 7 and 12 of the engine, crystlib/otl_Profile_Finger), by
direct numerical convolution, for tests/crystlib/test_profile_finger.cpp.

The finite axial lengths of the sample (half-length S) and the detector slit
(half-length D), both in units of the diffractometer radius, spread the
intensity of a reflection at 2theta0 over the angles delta between the
lowest angle and 2theta0 (above 2theta0 in back reflection) with the weight
(Finger, Cox and Jephcoat 1994)
    W(delta) = (S + D - h) / (h |cos delta|)     where |S - D| <= h <= S + D,
    W(delta) = 2 min(S, D) / (h |cos delta|)     where h < |S - D|,
    h(delta) = sqrt(cos^2 delta / cos^2 2theta0 - 1),
(the product of the two uniform distributions of height across sample and
slit; with one length zero, W = 1/(h |cos delta|) for h <= S + D, the limit
of the second form), and the profile at 2theta is the normalised convolution
    P(2theta) = int W(delta) pV(2theta - delta) d delta / int W(delta) d delta
with pV the unit-area pseudo-Voigt of full width H and Lorentzian fraction
eta (the Gaussian cut at 6 H from its centre, as the engine cuts it). W is
singular (as 1/sqrt) at 2theta0 and has a kink where h = |S - D|: each of
the two pieces is integrated in s = sqrt(|2theta0 - delta|), which removes
the singularity, by a composite 12-point Gauss-Legendre rule of 60 panels
(the rule of gen_cylinder_transmission.py); doubling the panels
changes no value by more than 1e-7 of the peak (checked on every run).

Writes tests/data/profile_axial_reference.txt: per case a line
"case eta H S D 2theta0 peak" (peak the largest value of the case's points)
followed by 41 lines "2theta P" across the asymmetric extent and three
widths beyond it on either side.

Python standard library only: /usr/bin/python3 scripts/gen_axial_divergence_reference.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_cylinder_transmission import gauss_legendre  # noqa: E402

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "profile_axial_reference.txt")
D2R = math.pi / 180.0
GX, GW = gauss_legendre(12)


def pseudo_voigt(x, eta, H):
    g = 0.0
    if abs(x) <= 6.0 * H:
        g = 2.0 * math.sqrt(math.log(2.0) / math.pi) / H * math.exp(-4.0 * math.log(2.0) * x * x / (H * H))
    lor = 2.0 / (math.pi * H) / (1.0 + 4.0 * x * x / (H * H))
    return (1.0 - eta) * g + eta * lor


def angle_where_h_is(value, c):
    """The angle delta (degrees) on the side of 2theta0 = acos(c) where the
    weight reaches h(delta) = value: cos delta = c sqrt(1 + value^2)."""
    return math.acos(c * math.sqrt(1.0 + value * value)) / D2R


def profile(eta, H, S, D, tth, tth0, panels=60):
    c = math.cos(tth0 * D2R)
    lowest = angle_where_h_is(S + D, c)
    kink = angle_where_h_is(abs(S - D), c)
    side = 1.0 if lowest < tth0 else -1.0  # delta below 2theta0, or above it in back reflection

    def weight(delta):
        cd = math.cos(delta * D2R)
        h2 = cd * cd / (c * c) - 1.0
        if h2 <= 0.0:
            return 0.0
        h = math.sqrt(h2)
        if h > S + D:
            return 0.0
        if min(S, D) == 0.0:
            return 1.0 / (h * abs(cd))  # the limit: the other length alone, uniform in h
        top = 2.0 * min(S, D) if h < abs(S - D) else S + D - h
        return top / (h * abs(cd))

    num = den = 0.0
    s_kink, s_low = math.sqrt(abs(tth0 - kink)), math.sqrt(abs(tth0 - lowest))
    for a, b in ((0.0, s_kink), (s_kink, s_low)):
        if b <= a:
            continue
        step = (b - a) / panels
        for p in range(panels):
            left = a + p * step
            for x, w in zip(GX, GW):
                s = left + 0.5 * step * (x + 1.0)
                delta = tth0 - side * s * s
                ww = weight(delta) * 0.5 * step * w * 2.0 * s  # d delta = 2 s ds
                den += ww
                num += ww * pseudo_voigt(tth - delta, eta, H)
    return num / den


def cases():
    # Low angles (the 1000-point rule and those below it), the middle, the
    # neighbourhood of 90 degrees where the extent vanishes, back reflection;
    # S above, equal to and below D, one of them zero; narrow and broad peaks.
    for tth0 in (4.0, 6.0, 10.0, 20.0, 35.0, 60.0, 85.0, 95.0, 100.0, 130.0, 160.0, 170.0):
        for S, D in ((0.03, 0.02), (0.01, 0.01), (0.0, 0.04), (0.05, 0.005)):
            for eta, H in ((0.4, 0.08), (0.1, 0.2)):
                yield eta, H, S, D, tth0


def main():
    lines = []
    for eta, H, S, D, tth0 in cases():
        c = math.cos(tth0 * D2R)
        lowest = angle_where_h_is(S + D, c)
        lo, hi = min(lowest, tth0) - 3.0 * H, max(lowest, tth0) + 3.0 * H
        pts = [lo + (hi - lo) * i / 40.0 for i in range(41)]
        vals = [profile(eta, H, S, D, t, tth0) for t in pts]
        peak = max(vals)
        for t, v in zip(pts[::8], vals[::8]):
            assert abs(profile(eta, H, S, D, t, tth0, 120) - v) <= 1e-7 * peak, (eta, H, S, D, tth0, t)
        lines.append("case %.2f %.2f %.3f %.3f %.1f %.9g" % (eta, H, S, D, tth0, peak))
        lines.extend("%.7f %.9g" % (t, v) for t, v in zip(pts, vals))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
