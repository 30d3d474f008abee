"""Shared pieces of the scripts that simulate powder patterns."""
import math


def tch(hg, hl):
    """Thompson-Cox-Hastings pseudo-Voigt: total FWHM and mixing eta from the
    Gaussian and Lorentzian FWHM."""
    h = (hg**5 + 2.69269 * hg**4 * hl + 2.42843 * hg**3 * hl**2 + 4.47163 * hg**2 * hl**3
         + 0.07842 * hg * hl**4 + hl**5) ** 0.2
    q = hl / h
    return h, 1.36603 * q - 0.47719 * q * q + 0.11116 * q**3


def write_fixture(out, title, true, settings, rows, x0, step, counts):
    """The simulated-pattern fixture the engine's cycle tests read: a title,
    the true values, the settings line, the reflections (h, k, l,
    multiplicity, squared structure factor) and the counts from x0 in steps
    of step."""
    with open(out, "w") as fh:
        fh.write("# " + title + "\n")
        fh.write("# true " + " ".join(f"{k}={v!r}" for k, v in true.items()) + "\n")
        fh.write("# " + settings + "\n")
        fh.write(f"reflections {len(rows)}\n")
        for h, k, l, m, f2 in rows:
            fh.write(f"{h:4d}{k:4d}{l:4d}{m:4d} {f2:.6f}\n")
        fh.write(f"points {len(counts)} {x0!r} {step!r}\n")
        for v in counts:
            fh.write(f"{int(v)}\n")


# ---------------------------------------------------------------- time of flight
#
# Back-to-back exponentials (rise rate alpha, decay rate beta, per
# microsecond) E(t) = N exp(alpha t) for t < 0 and N exp(-beta t) for t > 0,
# N = alpha beta / (alpha + beta) (unit area), convoluted with a pseudo-Voigt of full
# width H and Lorentzian fraction eta:
#   (1 - eta) n [exp(u) erfc(y) + exp(v) erfc(z)]
#   + eta n (-2/pi) Im[exp(z1) E1(z1) + exp(z2) E1(z2)]
# with n = N / 2 (erfc runs from 2 to 0), sigma^2 = H^2 / (8 ln 2), u = alpha (alpha sigma^2 + 2 dt) / 2,
# v = beta (beta sigma^2 - 2 dt) / 2, y = (alpha sigma^2 + dt) / sqrt(2 sigma^2),
# z = (beta sigma^2 - dt) / sqrt(2 sigma^2), z1 = alpha dt + i alpha H / 2,
# z2 = -beta dt + i beta H / 2. Both halves are normalised to unit area.


def _exp_erfc(u, y):
    """exp(u) erfc(y) without overflow: exp(u - y^2) erfcx(y) for y > 0."""
    import numpy as np
    from scipy.special import erfcx
    u = np.asarray(u, dtype=float)
    y = np.asarray(y, dtype=float)
    pos = y > 0
    yp = np.where(pos, y, 0.0)
    yn = np.where(pos, 0.0, -y)
    with np.errstate(over="ignore", under="ignore"):
        a = np.exp(np.where(pos, u - yp * yp, -np.inf)) * erfcx(yp)
        b = np.exp(np.where(pos, -np.inf, u)) * (2.0 - np.exp(-yn * yn) * erfcx(yn))
    return np.where(pos, a, b)


def expe1(z):
    """exp(z) E1(z) of complex z (array): scipy's E1 where |z| <= 40, the
    asymptotic series sum (-1)^k k! / z^(k+1) beyond (error below 1e-12)."""
    import numpy as np
    from scipy.special import exp1
    z = np.asarray(z, dtype=complex)
    big = np.abs(z) > 40.0
    zs = np.where(big, 1.0 + 0j, z)
    with np.errstate(over="ignore", invalid="ignore"):
        small = np.exp(zs) * exp1(zs)
    zb = np.where(big, z, 40.0 + 0j)
    term = 1.0 / zb
    total = term.copy()
    for k in range(1, 18):
        term = -term * k / zb
        total = total + term
    return np.where(big, total, small)


def tof_bb_pv(dt, alpha, beta, H, eta):
    """Back-to-back exponentials convoluted with a pseudo-Voigt of full width
    H and Lorentzian fraction eta, at the time differences dt (array)."""
    import numpy as np
    dt = np.asarray(dt, dtype=float)
    sig2 = H * H / (8.0 * math.log(2.0))
    s = math.sqrt(2.0 * sig2)
    n = alpha * beta / (2.0 * (alpha + beta))
    u = 0.5 * alpha * (alpha * sig2 + 2.0 * dt)
    v = 0.5 * beta * (beta * sig2 - 2.0 * dt)
    y = (alpha * sig2 + dt) / s
    z = (beta * sig2 - dt) / s
    g = n * (_exp_erfc(u, y) + _exp_erfc(v, z))
    if eta == 0.0:
        return g
    z1 = alpha * dt + 1j * alpha * H / 2.0
    z2 = -beta * dt + 1j * beta * H / 2.0
    lor = n * (-2.0 / math.pi) * (expe1(z1).imag + expe1(z2).imag)
    return (1.0 - eta) * g + eta * lor


def tof_bb_pv_numeric(dt, alpha, beta, H, eta):
    """The same shape by numerical convolution (scipy quad), for checking the
    closed form at a few points."""
    from scipy.integrate import quad
    n = alpha * beta / (alpha + beta)  # the exponential pair of unit area
    sig2 = H * H / (8.0 * math.log(2.0))

    def pv(x):
        gauss = math.exp(-x * x / (2.0 * sig2)) / math.sqrt(2.0 * math.pi * sig2)
        lor = (H / (2.0 * math.pi)) / (x * x + H * H / 4.0)
        return (1.0 - eta) * gauss + eta * lor

    # E(t') pv(dt - t'): rise side t' < 0, decay side t' > 0.
    rise = quad(lambda t: n * math.exp(alpha * t) * pv(dt - t), -math.inf, 0.0, limit=400, points=None)[0]
    decay = quad(lambda t: n * math.exp(-beta * t) * pv(dt - t), 0.0, math.inf, limit=400)[0]
    return rise + decay


def corundum_neutron(m):
    """Corundum (R -3 c, hexagonal axes) as a cctbx structure with neutron
    scattering lengths, from the values Cell_A, Cell_C, Z_Al (Al at 0, 0, z),
    X_O (O at x, 0, 1/4), Biso_Al and Biso_O of the dictionary m."""
    from cctbx import crystal, xray
    from cctbx.array_family import flex
    sym = crystal.symmetry(unit_cell=(m["Cell_A"], m["Cell_A"], m["Cell_C"], 90, 90, 120),
                           space_group_symbol="R -3 c :H")
    sc = flex.xray_scatterer([
        xray.scatterer("Al", site=(0, 0, m["Z_Al"]), b=m["Biso_Al"]),
        xray.scatterer("O", site=(m["X_O"], 0, 0.25), b=m["Biso_O"]),
    ])
    xs = xray.structure(crystal_symmetry=sym, scatterers=sc)
    xs.scattering_type_registry(table="neutron")
    return sym, xs


# Ikeda-Carpenter moderator pulse: for t > 0
#   M(t) = alpha/2 [(1 - R) (alpha t)^2 exp(-alpha t)
#          + 2 R alpha^2 beta / (alpha - beta)^3
#            (exp(-beta t) - exp(-alpha t) (1 + (alpha - beta) t + (alpha - beta)^2 t^2 / 2))],
# R = exp(-81.799 / (kappa lambda^2)), lambda = d 2 sin(theta). The pulse is
# written as a sum of four exponentials, t^2 exp(-alpha t) being the second
# difference of exp(-r t) at the rates (1 -+ k) alpha, k = 0.05:
#   M(t) = 2 N sum A_r exp(-r t),  N = alpha (1 - k^2) / (4 k^2),
#   A1 = 1 - R r1 / (r1 - beta), A2 = 1 - R r2 / (r2 - beta),
#   A0 = -2 (1 - R alpha / (alpha - beta)),
#   A3 = 2 R k^2 alpha^2 beta / ((r1 - beta)(alpha - beta)(r2 - beta)),
# so that each term convolutes with the pseudo-Voigt in closed form:
# n exp(u) erfc(y) for the Gaussian and n (-2/pi) Im exp(z) E1(z) for the
# Lorentzian half, as in tof_bb_pv's decay side.


def _ic_terms(d, alpha, beta, kappa, two_sin):
    k = 0.05
    lam = d * two_sin
    R = math.exp(-81.799 / (kappa * lam * lam))
    r1, r0, r2, r3 = (1.0 - k) * alpha, alpha, (1.0 + k) * alpha, beta
    a1 = 1.0 - R * r1 / (r1 - beta)
    a2 = 1.0 - R * r2 / (r2 - beta)
    a0 = -2.0 * (1.0 - R * alpha / (alpha - beta))
    a3 = 2.0 * R * k * k * alpha * alpha * beta / ((r1 - beta) * (alpha - beta) * (r2 - beta))
    n = alpha * (1.0 - k * k) / (4.0 * k * k)
    return n, ((a1, r1), (a2, r2), (a0, r0), (a3, r3))


def tof_ic_pv(dt, d, alpha, beta, H, eta, kappa, two_sin):
    """The Ikeda-Carpenter pulse of rates alpha, beta and mixing kappa
    convoluted with a pseudo-Voigt of full width H and Lorentzian fraction
    eta, at the time differences dt (array)."""
    import numpy as np
    dt = np.asarray(dt, dtype=float)
    n, terms = _ic_terms(d, alpha, beta, kappa, two_sin)
    sig2 = H * H / (8.0 * math.log(2.0))
    s = math.sqrt(2.0 * sig2)
    g = np.zeros_like(dt)
    lor = np.zeros_like(dt)
    for a, r in terms:
        g += a * _exp_erfc(0.5 * r * (r * sig2 - 2.0 * dt), (r * sig2 - dt) / s)
        if eta != 0.0:
            lor += a * (-2.0 / math.pi) * expe1(-r * dt + 1j * r * H / 2.0).imag
    return n * ((1.0 - eta) * g + eta * lor)


def ic_pulse(t, d, alpha, beta, kappa, two_sin):
    """The pulse M(t) itself (0 before t = 0), from its closed form."""
    lam = d * two_sin
    R = math.exp(-81.799 / (kappa * lam * lam))
    if t <= 0.0:
        return 0.0
    ab = alpha - beta
    return 0.5 * alpha * ((1.0 - R) * (alpha * t) ** 2 * math.exp(-alpha * t) + 2.0 * R * alpha**2 * beta / ab**3 * (
        math.exp(-beta * t) - math.exp(-alpha * t) * (1.0 + ab * t + 0.5 * ab * ab * t * t)))


def tof_ic_pv_numeric(dt, d, alpha, beta, H, eta, kappa, two_sin):
    """The closed-form pulse convoluted numerically with the pseudo-Voigt
    (scipy quad), for checking tof_ic_pv at a few points."""
    from scipy.integrate import quad
    sig2 = H * H / (8.0 * math.log(2.0))

    def pv(x):
        gauss = math.exp(-x * x / (2.0 * sig2)) / math.sqrt(2.0 * math.pi * sig2)
        lor = (H / (2.0 * math.pi)) / (x * x + H * H / 4.0)
        return (1.0 - eta) * gauss + eta * lor

    return quad(lambda t: ic_pulse(t, d, alpha, beta, kappa, two_sin) * pv(dt - t), 0.0, math.inf, limit=400,
                points=None)[0]


# ---- Writing a simulated constant-wavelength pattern --------------------------

def write_xy_pattern(path, comments, x, yobs, step, sigma=None, x_format="%9.3f"):
    """The pattern as the engine's XY data file: the keyword line, the five
    heading lines the reader takes after it and one point per line. With a
    constant step the heading is up to four comment lines (each given
    without its "! " and padded with "!" lines) and the INTER line; with
    step None it is up to five comment lines. Sigma is the square root of
    the count (at least 1) unless the sigmas are given."""
    import math
    lines = 4 if step is not None else 5
    if len(comments) > lines:
        raise ValueError("an XY data file holds at most %d comment lines in its heading" % lines)
    if sigma is None:
        sigma = [math.sqrt(max(yi, 1.0)) for yi in yobs]
    with open(path, "w") as fh:
        fh.write("XYDATA\n")
        for c in comments:
            fh.write("! " + c + "\n")
        for _ in range(lines - len(comments)):
            fh.write("!\n")
        if step is not None:
            fh.write("INTER   1.0   1.0   2   %.3f\n" % step)
        for xi, yi, si in zip(x, yobs, sigma):
            fh.write((x_format + " %10.1f %10.4f\n") % (xi, yi, si))


def cw_reflections(sym, xs, wavelength, tth_max):
    """The reflections of a constant-wavelength pattern up to 1 degree beyond
    tth_max, from cctbx structure factors of the structure xs: sorted
    (2theta in degrees, multiplicity, |F|^2), those with no intensity left
    out."""
    from cctbx import miller
    d_min = wavelength / (2.0 * math.sin(math.radians(tth_max / 2.0 + 1.0)))
    ms = miller.build_set(sym, anomalous_flag=False, d_min=d_min)
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    out = []
    for (h, k, l), fc, m in zip(f.indices(), f.data(), ms.multiplicities().data()):
        f2 = abs(fc) ** 2
        s = wavelength / (2 * sym.unit_cell().d((h, k, l)))
        if f2 < 1e-8 or s >= 1.0:
            continue
        out.append((2 * math.degrees(math.asin(s)), int(m), f2))
    return sorted(out)


def cw_pattern(x, reflections, true, bkpos, wdt, intensity):
    """The calculated constant-wavelength pattern at the points x: the
    background b0 + b1 t + b2 t^2, t = 2theta / bkpos - 1, plus every
    reflection (2theta, multiplicity, |F|^2) as a Thompson-Cox-Hastings
    pseudo-Voigt of Gaussian width HG^2 = U tan^2 + V tan + W and Lorentzian
    width HL = Y / cos, at 2theta + Zero, cut at wdt FWHM on each side, of the
    integrated intensity intensity(theta in radians, multiplicity, |F|^2); the
    values are those of the dictionary true."""
    import numpy as np
    t = x / bkpos - 1.0
    ycalc = true["b0"] + true["b1"] * t + true["b2"] * t * t
    for tth, m, f2 in reflections:
        th = math.radians(tth / 2)
        tn = math.tan(th)
        hg = math.sqrt(true["U"] * tn * tn + true["V"] * tn + true["W"])
        hl = true["Y"] / math.cos(th)
        H, eta = tch(hg, hl)
        inten = intensity(th, m, f2)
        u = ((x - (tth + true["Zero"])) / H) ** 2
        prof = (eta * 0.63661975 / (1 + 4 * u) + (1 - eta) * 0.93943727 * np.exp(-2.7725887 * u)) / H
        ycalc += np.where(u <= wdt * wdt, inten * prof, 0.0)
    return ycalc
