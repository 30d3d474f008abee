"""Shared pieces of the scripts that simulate powder patterns."""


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


# ---- Writing a simulated constant-wavelength pattern --------------------------

def write_xy_pattern(path, comments, x, yobs, step):
    """The pattern as the engine's XY data file: the keyword line, comment
    lines (each given without its "! "), the INTER line and one point per
    line with sigma the square root of the count (at least 1)."""
    import math
    with open(path, "w") as fh:
        fh.write("XYDATA\n")
        for c in comments:
            fh.write("! " + c + "\n")
        fh.write("INTER   1.0   1.0   2   %.3f\n" % step)
        for xi, yi in zip(x, yobs):
            fh.write("%9.3f %10.1f %10.4f\n" % (xi, yi, math.sqrt(max(yi, 1.0))))
