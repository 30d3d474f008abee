#!/usr/bin/python3
"""Reference values for the random-number module, from scipy.

Writes tests/data/random_lngamma.txt (x, ln|Gamma(x)|),
tests/data/random_bin_prob.txt (n, p, r, P(X = r) for X binomial(n, p)),
tests/data/random_integral.txt (the von Mises quadrature) and
tests/data/random_chisq_tables.txt (chi-square tables of the binomial,
Poisson and beta generators, described below).
Run once with Debian's /usr/bin/python3; the outputs are committed.
"""
import os

import numpy as np
from scipy import special, stats

here = os.path.dirname(os.path.abspath(__file__))
data = os.path.join(here, "..", "tests", "data")

xs = [1.0, 2.0, 0.5, 1.5, 3.0, 0.1, 1e-3, 1e-8, 4.25, 9.5, 10.0, 10.5, 11.0, 25.0, 100.0, 171.5, 1000.0, 1.0e6,
      -0.5, -1.5, -2.5, -0.1, -3.7, -10.3, -100.25]
with open(os.path.join(data, "random_lngamma.txt"), "w") as f:
    f.write("# x  ln|Gamma(x)|   (scipy.special.gammaln)\n")
    for x in xs:
        f.write("%.17g %.17g\n" % (x, special.gammaln(x)))

cases = [(4, 0.5, 2), (4, 0.5, 0), (10, 0.1, 1), (20, 0.3, 6), (20, 0.3, 0), (20, 0.3, 20), (100, 0.2, 20),
         (1000, 0.5, 500), (1000, 0.5, 450), (60, 0.5, 30), (7, 0.9, 7), (50, 0.01, 3),
         (1000000000, 1e-9, 1), (1000000000, 1e-9, 0), (1000000000, 0.5, 500000000), (1000000000, 0.5, 499990000),
         (2147483647, 0.3, 644245094), (100000, 0.999, 99900)]
with open(os.path.join(data, "random_bin_prob.txt"), "w") as f:
    f.write("# n  p  r  P(X = r)   (scipy.stats.binom.pmf, p as a 32-bit real)\n")
    for n, p, r in cases:
        p32 = float(np.float32(p))
        f.write("%d %.9g %d %.17g\n" % (n, p32, r, stats.binom.pmf(r, n, p32)))

# Six-point Gauss-Legendre values of the integral of exp(dk cos t) from a to b
# (numpy's nodes and weights), for the quadrature of the von Mises set-up.
xg, wg = np.polynomial.legendre.leggauss(6)
rows = [(0.0, np.pi, 1.0), (0.0, 0.4510268, 9.99), (0.4510268, 0.6435011, 9.99), (1.2, 3.14159265, 2.0),
        (0.0, 1.0, 0.0), (-1.0, 2.5, 0.7), (2.0, 3.14159265, 5.5)]
with open(os.path.join(data, "random_integral.txt"), "w") as f:
    f.write("# a  b  dk  six-point Gauss-Legendre value   (numpy.polynomial.legendre.leggauss, a and b as 32-bit)\n")
    for a, b, dk in rows:
        a32, b32 = float(np.float32(a)), float(np.float32(b))
        xm, r = (a32 + b32) / 2, (b32 - a32) / 2
        value = r * np.sum(wg * np.exp(dk * np.cos(xm + r * xg)))
        f.write("%.9g %.9g %.17g %.17g\n" % (a32, b32, dk, value))

# Chi-square tables of the binomial, Poisson and beta generators. Each case is
# a line "CASE generator param1 param2 draws nbins critical", then nbins lines
# "lo hi probability": integer bins lo..hi (inclusive) for the discrete
# generators, intervals [lo, hi) (the last one closed) for beta. The bins
# follow the quantiles of the exact distribution (scipy.stats, parameters
# rounded to 32-bit reals as the generators receive them), with the far tails
# in bins of their own, merged until each expects at least 20 draws. critical
# is the chi-square value that a correct sampler exceeds with probability
# 1e-6 (scipy.stats.chi2.isf, nbins - 1 degrees of freedom).
grid = [1e-4, 5e-4, 1e-3, 5e-3, 0.01, 0.02, 0.05] + [i / 10 for i in range(1, 10)] + \
       [0.95, 0.98, 0.99, 0.995, 0.999, 0.9995, 0.9999]
beta_grid = [2e-4, 1e-3, 5e-3, 0.01, 0.02, 0.05] + [i / 10 for i in range(1, 10)] + \
            [0.95, 0.98, 0.99, 0.995, 0.999, 0.9998]
INT_MAX = 2147483647


def merge(bins, draws):
    """Merges neighbouring bins (lo, hi, p) until each expects 20 draws."""
    out = []
    for lo, hi, p in bins:
        if out and out[-1][2] * draws < 20:
            out[-1] = (out[-1][0], hi, out[-1][2] + p)
        else:
            out.append((lo, hi, p))
    while len(out) > 1 and out[-1][2] * draws < 20:
        last = out.pop()
        out[-1] = (out[-1][0], last[1], out[-1][2] + last[2])
    return out


def discrete_bins(dist, draws, top):
    edges = sorted(set(int(dist.ppf(q)) for q in grid))
    edges = [k for k in edges if k > 0]
    bins, lo = [], 0
    for k in edges + [top + 1]:
        if k <= lo:
            continue
        hi = min(k - 1, top)
        bins.append((lo, hi, float(dist.cdf(hi) - (dist.cdf(lo - 1) if lo > 0 else 0.0))))
        lo = k
    return merge(bins, draws)


def float_midpoint(e):
    """The midpoint between the 32-bit reals around e: a beta deviate rounded
    to 32 bits falls on the same side of it as the exact deviate."""
    f = np.float32(e)
    if float(f) > e:
        f = np.nextafter(f, np.float32(0.0))
    return (float(f) + float(np.nextafter(f, np.float32(2.0)))) / 2.0


chi_cases = []
for gen, n, p, draws in [("binomial2", 1000000000, 1e-9, 200000), ("binomial2", 1000000000, 0.5, 100000),
                         ("binomial2", 2147483647, 0.3, 100000), ("binomial2", 60, 0.5, 100000),
                         ("binomial2", 10, 0.9, 100000), ("binomial2", 1000, 0.5, 100000),
                         ("binomial2", 200, 0.3, 100000), ("binomial2", 100000, 0.999, 100000),
                         ("binomial2", 1000000, 3e-5, 100000),
                         ("binomial1", 1000000000, 0.5, 100000), ("binomial1", 1000000000, 1e-9, 200000),
                         ("binomial1", 20, 0.3, 100000), ("binomial1", 1000, 0.5, 100000),
                         ("binomial1", 7, 0.95, 100000), ("binomial1", 100, 0.25, 100000),
                         ("binomial1", 1000000, 0.99999, 100000)]:
    p32 = float(np.float32(p))
    chi_cases.append((gen, "%d" % n, "%.9g" % p32, draws, discrete_bins(stats.binom(n, p32), draws, n)))
for mu, draws in [(0.5, 100000), (5.0, 100000), (9.99, 100000), (10.0, 100000), (15.0, 100000),
                  (30.0, 1000000), (40.0, 1000000), (60.0, 1000000), (100.0, 1000000), (300.0, 100000),
                  (500.0, 100000), (1.0e4, 100000), (1.0e6, 100000), (1.0e8, 100000)]:
    mu32 = float(np.float32(mu))
    chi_cases.append(("poisson", "%.9g" % mu32, "0", draws, discrete_bins(stats.poisson(mu32), draws, INT_MAX)))
# Negative binomial: the number of events of probability p before the sk-th
# event of probability 1 - p, scipy's nbinom(sk, 1 - p) (p as a 32-bit real,
# 1 - p formed in 64 bits).
for sk, p, draws in [(1.0e5, 0.99, 100000), (1.0e4, 0.99999, 100000), (2.5, 0.8, 100000), (0.5, 0.2, 100000),
                     (100.0, 0.7, 100000), (3.0, 0.4, 100000)]:
    sk32, p32 = float(np.float32(sk)), float(np.float32(p))
    chi_cases.append(("neg_binomial", "%.9g" % sk32, "%.9g" % p32, draws,
                      discrete_bins(stats.nbinom(sk32, 1.0 - p32), draws, INT_MAX)))
for a, b in [(0.3, 3.0), (3.0, 0.3), (0.3, 0.2), (0.5, 0.7), (2.0, 5.0), (0.05, 2.0), (0.1, 1.5)]:
    a32, b32 = float(np.float32(a)), float(np.float32(b))
    dist = stats.beta(a32, b32)
    edges = [float_midpoint(float(dist.ppf(q))) for q in beta_grid]
    # Edges where 32-bit results are too coarse (below the smallest normal
    # float, or within 2^-22 of 1) are left out.
    edges = [e for e in edges if 2.0 ** -126 <= e <= 1.0 - 2.0 ** -22]
    cdf = [0.0] + [float(dist.cdf(e)) for e in edges] + [1.0]
    lims = [0.0] + edges + [1.0]
    bins = [(lims[i], lims[i + 1], cdf[i + 1] - cdf[i]) for i in range(len(lims) - 1)]
    chi_cases.append(("beta", "%.9g" % a32, "%.9g" % b32, 100000, merge(bins, 100000)))

with open(os.path.join(data, "random_chisq_tables.txt"), "w") as f:
    f.write("# CASE generator param1 param2 draws nbins critical, then nbins lines: lo hi probability\n")
    f.write("# (scipy.stats binom/poisson/beta; critical = chi2.isf(1e-6, nbins - 1))\n")
    for gen, p1, p2, draws, bins in chi_cases:
        f.write("CASE %s %s %s %d %d %.17g\n" % (gen, p1, p2, draws, len(bins), stats.chi2.isf(1e-6, len(bins) - 1)))
        for lo, hi, p in bins:
            if gen == "beta":
                f.write("%.17g %.17g %.17g\n" % (lo, hi, p))
            else:
                f.write("%d %d %.17g\n" % (lo, hi, p))
