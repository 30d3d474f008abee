#!/usr/bin/python3
"""Noise-free X-ray powder pattern of known integrated intensities for the
end-to-end check of intensity extraction by profile matching with a fixed
scale (tests/data/engine/lebail_job/). Plain python3, no numpy.

A tetragonal cell, P 4/m m m, a = 4 A, c = 4 sqrt(2) A, so that 1/d^2 =
(2h^2 + 2k^2 + l^2) / (2 a^2): (1 1 0) and (0 0 2) (and the others of equal
2h^2 + 2k^2 + l^2 that are not equivalent) lie at exactly the same angle,
while others overlap only in part. One wavelength, 1.5406 A. Every
reflection k of the range gets an integrated intensity I_k (counts times
degrees) from a fixed table; the pattern is

    y(x) = b0 + sum_k I_k P_k(x - 2theta_k)

with P_k the Thompson-Cox-Hastings pseudo-Voigt of unit area in degrees:
    HG^2 = U tan^2 theta + V tan theta + W,   HL = X tan theta + Y / cos theta,
    H^5 = HG^5 + 2.69269 HG^4 HL + 2.42843 HG^3 HL^2 + 4.47163 HG^2 HL^3
          + 0.07842 HG HL^4 + HL^5,
    q = HL / H,  eta = 1.36603 q - 0.47719 q^2 + 0.11116 q^3,
    P(d) = eta 2 / (pi H) / (1 + 4 d^2 / H^2)
           + (1 - eta) 2 sqrt(ln 2 / pi) / H exp(-4 ln 2 d^2 / H^2),
cut where |d| > Wdt H (the control file's Wdt), on the constant background b0.

Files written:
- lebail.dat: the pattern (instrument code 10: 2theta, counts, sigma);
- lebail.pcr: the profile-matching job (no atoms, fixed scale 1, the
  background constant refined), every cycle run, the extracted
  intensities also written grouped into clusters of overlapped peaks
  (Jvi 11);
- lebail_k12.dat, lebail_k12.pcr: the same with a second wavelength
  1.5444 A of ratio 0.5 and the monochromator term Cthm = 0.8: the area of
  its peak is 0.5 I_k LP(2theta_2) / LP(2theta_k), with
  LP = (1 + Cthm cos^2 2theta) / (sin^2 theta cos theta), and its widths
  are those at its own angle;
- lebail_f2.pcr: the job of lebail.dat with the extracted values
  written as squared structure factors (Jbt -2): I_k / (m LP / 2) with m
  the multiplicity;
- truth.txt: h k l, 2theta, FWHM, eta and I_k of every reflection (of the
  first wavelength), the group number, equal for the reflections at
  exactly the same angle, and the counting deviation of I_k in lebail.dat.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "engine", "lebail_job")

A = 6.0
C = 7.3
LAMBDA = 1.5406
THMIN, STEP, THMAX = 15.0, 0.01, 100.0
U, V, W, X, Y = 0.012, -0.006, 0.004, 0.015, 0.012
WDT = 20.0
B0 = 400.0
NCY = 100
LAMBDA2 = 1.5444
RATIO2 = 0.5
CTHM = 0.8


def tch(tth):
    t = math.radians(tth / 2)
    hg = math.sqrt(U * math.tan(t) ** 2 + V * math.tan(t) + W)
    hl = X * math.tan(t) + Y / math.cos(t)
    h = (hg ** 5 + 2.69269 * hg ** 4 * hl + 2.42843 * hg ** 3 * hl ** 2 + 4.47163 * hg ** 2 * hl ** 3
         + 0.07842 * hg * hl ** 4 + hl ** 5) ** 0.2
    q = hl / h
    return h, 1.36603 * q - 0.47719 * q * q + 0.11116 * q ** 3


def pv(d, h, eta):
    x2 = (d / h) ** 2
    return (eta * 2 / (math.pi * h) / (1 + 4 * x2)
            + (1 - eta) * 2 * math.sqrt(math.log(2) / math.pi) / h * math.exp(-4 * math.log(2) * x2))


def reflections():
    """One representative of every reflection class of 4/m m m in range:
    h >= k >= 0, l >= 0, with its 2theta."""
    out = []
    for h in range(0, 10):
        for k in range(0, h + 1):
            for l in range(0, 12):
                if h == k == l == 0:
                    continue
                n = (h * h + k * k, l)
                s = math.sqrt((h * h + k * k) / A ** 2 + l * l / C ** 2) * LAMBDA / 2
                if s >= 1:
                    continue
                tth = 2 * math.degrees(math.asin(s))
                if THMIN + 0.5 < tth < THMAX - 0.5:
                    out.append((tth, n, h, k, l))
    out.sort()
    return out


def lp(tth):
    """Lorentz-polarisation factor of a flat sample in reflection with a
    monochromator of cos^2(2theta_m) = CTHM."""
    t = math.radians(tth / 2)
    return (1 + CTHM * math.cos(2 * t) ** 2) / (math.sin(t) ** 2 * math.cos(t))


def tth_of(s2, lam):
    return 2 * math.degrees(math.asin(math.sqrt(s2) * lam / 2))


def simulate(name, lambda2):
    """The pattern `name`.dat and truth_`name`.txt; a second wavelength
    lambda2 of intensity ratio RATIO2 (0: one wavelength)."""
    refl = reflections()
    rows = []
    group, last_n = 0, None
    for i, (tth, n, h, k, l) in enumerate(refl):
        if n != last_n:
            group, last_n = group + 1, n
        # A fixed table of intensities between 2000 and 42000 counts
        # degrees, different for the members of a group.
        inten = 100.0 * (20.0 + 400.0 * ((0.6180339887 * (i + 1)) % 1.0))
        fw, eta = tch(tth)
        rows.append((h, k, l, tth, fw, eta, inten, group))
    # Every peak of the pattern: its position, FWHM, mixing and area. The
    # second wavelength has its own widths at its own angle and the area
    # RATIO2 times that of the first, times the ratio of their
    # Lorentz-polarisation factors.
    peaks = []
    for (h, k, l, tth, fw, eta, inten, _) in rows:
        peaks.append((tth, fw, eta, inten))
        if lambda2:
            s2 = (h * h + k * k) / A ** 2 + l * l / C ** 2
            if math.sqrt(s2) * lambda2 / 2 < 1:
                t2 = tth_of(s2, lambda2)
                f2, e2 = tch(t2)
                peaks.append((t2, f2, e2, RATIO2 * inten * lp(t2) / lp(tth)))
    npts = int(round((THMAX - THMIN) / STEP)) + 1
    ys, bragg = [], []
    for j in range(npts):
        x = THMIN + STEP * j
        y = 0.0
        for (tth, fw, eta, inten) in peaks:
            d = x - tth
            if abs(d) <= WDT * fw:
                y += inten * pv(d, fw, eta)
        bragg.append(y)
        ys.append(B0 + y)
    # The partition of the observed counts takes the calculated Bragg
    # profile as it is where it is above 1 count: the intensities are made
    # large enough for that to hold over every window.
    low = min(bragg[j] for j in range(npts)
              if any(abs(THMIN + STEP * j - p[0]) <= WDT * p[1] for p in peaks))
    assert low > 1.0, low
    with open(os.path.join(OUT, name + ".dat"), "w") as fh:
        fh.write("XYDATA\n! Noise-free pattern of known integrated intensities\n")
        fh.write("! columns: 2theta (degrees), counts, sigma = sqrt(counts)\n")
        fh.write("! made by scripts/gen_lebail_job_fixture.py\n!\n")
        fh.write(f"INTER   1.0   1.0   2   {STEP:5.3f}\n")
        for j, y in enumerate(ys):
            fh.write(f"{THMIN + STEP * j:8.2f} {y:14.4f} {math.sqrt(y):10.4f}\n")
    if lambda2:
        return
    # The counting deviation of each intensity as the observed counts are
    # shared among the reflections: I_k = sum_j s_kj (y_j - b) dx with the
    # share s_kj = I_k P_k(x_j) / (y_j - b) of the true model, y_j of
    # variance y_j (the sigma column) and b, estimated from the same counts,
    # of variance b: sigma^2(I_k) = sum_j (s_kj dx)^2 (y_j + b) over the
    # window of k.
    sig = []
    for (_, _, _, tth, fw, eta, inten, _) in rows:
        v = 0.0
        for j in range(npts):
            d = THMIN + STEP * j - tth
            if abs(d) <= WDT * fw:
                share = inten * pv(d, fw, eta) / bragg[j]
                v += (share * STEP) ** 2 * (ys[j] + B0)
        sig.append(math.sqrt(v))
    with open(os.path.join(OUT, "truth.txt"), "w") as fh:
        fh.write("# h k l 2theta FWHM eta I group sigma(I) (made by scripts/gen_lebail_job_fixture.py)\n")
        for (h, k, l, tth, fw, eta, inten, g), si in zip(rows, sig):
            fh.write(f"{h:3d}{k:3d}{l:3d} {tth:10.5f} {fw:9.6f} {eta:8.5f} {inten:14.5f} {g:4d} {si:10.5f}\n")


def control_file(name, lambda2, data, jbt=2):
    ratio = RATIO2 if lambda2 else 0.0
    l2 = lambda2 if lambda2 else LAMBDA
    pcr = f"""COMM Known intensities extracted by profile matching
! Files => DAT-file: {data},  PCR-file: {name}
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
   0   7   1   0   0   0   0   1   0   0   0   0   0   0   0   0   0   0   0
!
!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   1   0   1   0   0   0   0   3  10   0   0   0   0   0   0
!
! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz ->Patt# 1
 {LAMBDA:8.6f} {l2:8.6f}  {ratio:6.4f}   60.000 {WDT:7.4f}  {CTHM:6.4f}  0.0000  160.00    0.0000
!
!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0
 {NCY:3d}  0.01  1.00  1.00  1.00  1.00   {THMIN:9.4f}  {STEP:9.6f}  {THMAX:9.4f}   0.000   0.000
!
       1    !Number of refined parameters
!
!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1
  0.00000   0.00  0.00000   0.00  0.00000   0.00 0.000000    0.00   0
!   Background coefficients/codes  for Pattern#  1
  {B0 - 5:6.2f}      0.0000      0.0000      0.0000      0.0000      0.0000
    11.000       0.000       0.000       0.000       0.000       0.000
!-------------------------------------------------------------------------------
!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00
!-------------------------------------------------------------------------------
Known intensities
!
!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   0   0   0 0.0 0.0 1.0 {jbt:3d}   0   0   0   0          0.000   0   7   1
!
!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains
  11   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000    0      0      0      0
!
P 4/m m m                <--Space group symbol
!-------> Profile Parameters for Pattern #  1
!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model
  1.00000       0.00000   0.00000   0.00000   0.00000   0.00000       0
     0.00000     0.000     0.000     0.000     0.000     0.000
!       U         V          W           X           Y        GauSiz   LorSiz Size-Model
  {U:9.6f}  {V:9.6f}  {W:9.6f}  {X:9.6f}  {Y:9.6f}   0.000000   0.000000    0
      0.000      0.000      0.000      0.000      0.000      0.000      0.000
!     a          b         c        alpha      beta       gamma      #Cell Info
  {A:9.6f}  {A:9.6f}  {C:9.6f}  90.000000  90.000000  90.000000
    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000
!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L
  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000
     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00
"""
    with open(os.path.join(OUT, name + ".pcr"), "w") as fh:
        fh.write(pcr)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, lambda2 in (("lebail", 0.0), ("lebail_k12", LAMBDA2)):
        simulate(name, lambda2)
        control_file(name, lambda2, name)
    control_file("lebail_f2", 0.0, "lebail", -2)


if __name__ == "__main__":
    main()
