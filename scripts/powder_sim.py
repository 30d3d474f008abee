"""Shared pieces of the scripts that simulate powder patterns."""


def tch(hg, hl):
    """Thompson-Cox-Hastings pseudo-Voigt: total FWHM and mixing eta from the
    Gaussian and Lorentzian FWHM."""
    h = (hg**5 + 2.69269 * hg**4 * hl + 2.42843 * hg**3 * hl**2 + 4.47163 * hg**2 * hl**3
         + 0.07842 * hg * hl**4 + hl**5) ** 0.2
    q = hl / h
    return h, 1.36603 * q - 0.47719 * q * q + 0.11116 * q**3
