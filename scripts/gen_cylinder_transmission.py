#!/usr/bin/python3
"""Transmission of a cylindrical powder sample in the equatorial plane, by
direct numerical integration over its cross-section, as an independent
reference for the engine's cylinder absorption factors.
Writes tests/data/engine/absorption/cylinder_transmission.txt, one case a
line: "2theta muR A", with A the mean over the disc of radius R of
exp(-mu (l_in + l_out)), l_in the path of the incident beam from the surface
to the point and l_out the path of the beam diffracted at 2theta from the
point to the surface (the beams at right angles to the cylinder axis).
The disc is mapped onto a square (y = sin(phi), x = cos(phi) u, area element
cos(phi)^2 dphi du), which makes the integrand smooth, and integrated by a
Gauss-Legendre product rule of 200 x 200 points (nodes from Newton's method on
the Legendre polynomial); doubling the rule changes A by less than 1e-5 of its value (the exit path has a kink where the diffracted beam grazes the surface).
Python standard library only: /usr/bin/python3 scripts/gen_cylinder_transmission.py
"""
import math
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "engine", "absorption",
                   "cylinder_transmission.txt")


def gauss_legendre(n):
    """Nodes and weights of the n-point Gauss-Legendre rule on [-1, 1]."""
    nodes, weights = [], []
    for i in range(1, n + 1):
        x = math.cos(math.pi * (i - 0.25) / (n + 0.5))
        for _ in range(100):
            p0, p1 = 1.0, x
            for k in range(2, n + 1):
                p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
            dp = n * (x * p1 - p0) / (x * x - 1)
            dx = p1 / dp
            x -= dx
            if abs(dx) < 1e-15:
                break
        p0, p1 = 1.0, x
        for k in range(2, n + 1):
            p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
        dp = n * (x * p1 - p0) / (x * x - 1)
        nodes.append(x)
        weights.append(2.0 / ((1 - x * x) * dp * dp))
    return nodes, weights


def transmission(mur, two_theta_deg, rule):
    """Mean of exp(-muR (l_in + l_out)) over the unit disc."""
    nodes, weights = rule
    t = math.radians(two_theta_deg)
    dx, dy = math.cos(t), math.sin(t)  # the diffracted beam; the incident one runs along +x
    total = 0.0
    for ip, wp in zip(nodes, weights):
        phi = 0.5 * math.pi * ip
        y, cphi = math.sin(phi), math.cos(phi)
        for iu, wu in zip(nodes, weights):
            x = cphi * iu
            l_in = x + cphi  # from the entry point (-sqrt(1 - y^2), y)
            b = x * dx + y * dy
            l_out = -b + math.sqrt(b * b + 1.0 - x * x - y * y)
            total += wp * wu * cphi * cphi * math.exp(-mur * (l_in + l_out))
    # The square (phi in [-pi/2, pi/2], u in [-1, 1]) carries a Jacobian pi/2;
    # the mean divides by the disc's area pi.
    return total * 0.5 * math.pi / math.pi


def main():
    rule = gauss_legendre(200)
    finer = gauss_legendre(400)
    lines = ["# 2theta muR A: cylinder transmission by numerical integration; "
             "see scripts/gen_cylinder_transmission.py"]
    for mur in (0.1, 0.3, 0.7, 1.5, 2.5, 3.0, 4.0, 6.0, 10.0):
        for tth in (10.0, 20.0, 45.0, 70.0, 100.0, 130.0, 160.0, 175.0):
            a = transmission(mur, tth, rule)
            b = transmission(mur, tth, finer)
            assert abs(a - b) <= 1e-5 * a, (mur, tth, a, b)
            lines.append("%.1f %.1f %.7e" % (tth, mur, a))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
