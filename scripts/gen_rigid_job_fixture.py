#!/usr/bin/python3
"""Rigid-body powder job for the engine's end-to-end test
(tests/data/engine/rigid_job/).

A monoclinic P 21/c structure of one free barium atom and one rigid sulfate
tetrahedron (S at the centre, four O at 1.475 A along the body diagonals of
the group's own frame), measured with constant-wavelength neutrons
(1.594 A). The tetrahedron is placed as the engine places a rigid group:
an atom with internal Cartesian coordinates X (A) sits at the fractional
position

    x = H (R X) + x0,   R = Rz(PHI) Ry(THETA) Rz(CHI),

with Rz(a) = [[cos a, -sin a, 0], [sin a, cos a, 0], [0, 0, 1]],
Ry(a) = [[cos a, 0, sin a], [0, 1, 0], [-sin a, 0, cos a]], x0 the group
origin (fractional) and H the inverse of the cell's fractional-to-Cartesian
matrix of the frame with x along a, y in the ab-plane, z = x cross y.

Structure factors come from cctbx (neutron scattering lengths, direct sum),
the profile is the Thompson-Cox-Hastings pseudo-Voigt of
scripts/powder_sim.py cut at Wdt FWHM, at 2theta + Zero, on the background
b0 + b1 t + b2 t^2 (t = 2theta / Bkpos - 1); the intensity of a reflection
is Scale * multiplicity * |F|^2 / (2 sin^2 theta cos theta) with |F|^2 in
the engine's units (1e-12 cm), counts Poisson deviates from a fixed seed.

Files written:
  rigid.dat         the pattern (XYDATA, 2theta counts sigma)
  rigid.pcr         the job: origin, angles, group B, Ba x y z B, scale,
                    zero, background and cell refined from a displaced start
  rigid_true.pcr    the same job at the true model with nothing refined
                    (the calculated pattern of the true model)
  rigid_calc.txt    the noiseless calculated pattern of the true model
  rigid_atoms.txt   the fractional positions of the placed group atoms
  rigid_frames.txt  the group atoms in the group's own Cartesian frame, of
                    the Cartesian group and of the Z-matrix molecule
  rigid_s.pcr, rigid_s_true_values.txt
                    the job with the group's atoms in spherical coordinates
                    (distance, polar angle, azimuth in degrees) and their
                    common distance to S refined
  rigid_2ph.pcr, rigid_2ph_true_values.txt
                    the Cartesian job with the rigid-body phase as phase 2
                    (phase 1 silicon of scale 0)
  rigid_sat.pcr     the Cartesian job (true_values.txt) with O3-O5 a
                    satellite group attached at the S atom
  rigid_tls.pcr, rigid_tls_true_values.txt
                    the Cartesian job with the group a TLS group: its
                    isotropic T (T11 = T22 = T33, L = S = 0) refined in place
                    of the group B
  rigid_z.pcr, rigid_z_true.pcr, rigid_z_true_values.txt
                    the same jobs with the group given as a Z-matrix
                    molecule (atom 1 at the origin, atom 2 on +x, atom 3 in
                    the xy-plane; a positive torsion on the side of
                    (N2 - N1) x (N3 - N2)) placed by the same rule; its
                    angles are those of that frame
  true_values.txt   the values the pattern was made with

Run with Debian's Python 3: /usr/bin/python3 scripts/gen_rigid_job_fixture.py
"""
import math
import os
import sys

import numpy as np
from cctbx import crystal, xray
from cctbx.array_family import flex

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from powder_sim import cw_reflections, tch, write_xy_pattern  # noqa: E402

LAMBDA = 1.5940
BKPOS, WDT = 70.0, 20.0
TTH_MIN, TTH_STEP, TTH_MAX = 10.0, 0.05, 130.0
SEED = 20261220
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "engine", "rigid_job")

TRUE = dict(Scale=0.300, Zero=0.040, b0=300.0, b1=-40.0, b2=25.0,
            Cell_A=7.6620, Cell_B=9.2470, Cell_C=6.0310, Cell_beta=104.20,
            X_Ba=0.3654, Y_Ba=0.0104, Z_Ba=0.2283, Biso_Ba=0.65, Biso_grp=1.10,
            X0=0.1998, Y0=0.4150, Z0=0.1804, THETA=73.2, PHI=16.5, CHI=23.4)
# The start of the refinement: every refined value displaced.
START = dict(TRUE, Scale=0.250, Zero=0.0, b0=280.0, b1=0.0, b2=0.0,
             Cell_A=7.6550, Cell_B=9.2560, Cell_C=6.0260, Cell_beta=104.05,
             X_Ba=0.3604, Y_Ba=0.0154, Z_Ba=0.2343, Biso_Ba=0.40, Biso_grp=0.80,
             X0=0.1938, Y0=0.4210, Z0=0.1874, THETA=69.5, PHI=20.0, CHI=19.5)
PROFILE = dict(U=0.050, V=-0.090, W=0.080, Y=0.030)

# Internal Cartesian coordinates of the tetrahedron (A): S at the origin.
_q = 0.85160  # written exactly in the control file
DSO = _q * math.sqrt(3.0)  # S-O distance, 1.475 A
# The labels carry the group's prefix: SO1 opens the group, SO2-SO5 follow.
GROUP = [("SO1", "S", (0.0, 0.0, 0.0)),
         ("SO2", "O", (_q, _q, _q)),
         ("SO3", "O", (_q, -_q, -_q)),
         ("SO4", "O", (-_q, _q, -_q)),
         ("SO5", "O", (-_q, -_q, _q))]


def rz(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, -s, 0.0], [s, c, 0.0], [0.0, 0.0, 1.0]])


def ry(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, 0.0, s], [0.0, 1.0, 0.0], [-s, 0.0, c]])


def orientation(theta, phi, chi):
    """R = Rz(PHI) Ry(THETA) Rz(CHI), angles in degrees."""
    return rz(math.radians(phi)) @ ry(math.radians(theta)) @ rz(math.radians(chi))


def frac_to_cart(a, b, c, al, be, ga):
    """Fractional-to-Cartesian matrix, x along a, y in the ab-plane."""
    ca, cb, cg = (math.cos(math.radians(t)) for t in (al, be, ga))
    sb, sg = math.sin(math.radians(be)), math.sin(math.radians(ga))
    cas = (cb * cg - ca) / (sb * sg)
    sas = math.sqrt(1.0 - cas * cas)
    return np.array([[a, b * cg, c * cb], [0.0, b * sg, -c * sb * cas], [0.0, 0.0, c * sb * sas]])


def placed_group(v):
    """Fractional positions of the group atoms for the values v."""
    H = np.linalg.inv(frac_to_cart(v["Cell_A"], v["Cell_B"], v["Cell_C"], 90.0, v["Cell_beta"], 90.0))
    R = orientation(v["THETA"], v["PHI"], v["CHI"])
    x0 = np.array([v["X0"], v["Y0"], v["Z0"]])
    return [(lab, typ, H @ (R @ np.array(X)) + x0) for lab, typ, X in GROUP]


def cartesian_from_z(d, theta, tau, A, B, C):
    """The position of an atom at distance d from A, bond angle theta at A
    to B and torsion tau about A-B measured from C (degrees); a positive
    torsion lies on the side of (B - A) x (C - B)."""
    ct, st = math.cos(math.radians(theta)), math.sin(math.radians(theta))
    v = d * np.array([ct, st * math.cos(math.radians(tau)), st * math.sin(math.radians(tau))])
    u = (B - A) / np.linalg.norm(B - A)
    n = np.cross(B - A, C - B)
    n /= np.linalg.norm(n)
    m = np.cross(n, u)
    return A + v[0] * u + v[1] * m + v[2] * n


# The tetrahedron as a Z-matrix: label, N1, N2, N3, distance, bond angle,
# torsion. The molecule's own frame: atom 1 at the origin, atom 2 on +x,
# atom 3 in the xy-plane.
TETRA = math.degrees(math.acos(-1.0 / 3.0))
ZMATRIX = [("SO1", 0, 0, 0, 0.0, 0.0, 0.0),
           ("SO2", 1, 0, 0, round(DSO, 5), 0.0, 0.0),
           ("SO3", 1, 2, 0, round(DSO, 5), round(TETRA, 4), 0.0),
           ("SO4", 1, 2, 3, round(DSO, 5), round(TETRA, 4), 120.0),
           ("SO5", 1, 2, 3, round(DSO, 5), round(TETRA, 4), -120.0)]


def zmatrix_frame():
    """Cartesian coordinates of the Z-matrix atoms in the molecule's frame."""
    y = [np.zeros(3), np.array([ZMATRIX[1][4], 0.0, 0.0])]
    d, t = ZMATRIX[2][4], math.radians(ZMATRIX[2][5])
    y.append(np.array([d * math.cos(t), d * math.sin(t), 0.0]))
    for lab, n1, n2, n3, d, th, tau in ZMATRIX[3:]:
        y.append(cartesian_from_z(d, th, tau, y[n1 - 1], y[n2 - 1], y[n3 - 1]))
    return y


def zmatrix_angles(v):
    """THETA, PHI, CHI (degrees) that put the Z-matrix molecule on the group
    of the values v: the rotation R' with R' y_i = R X_i for each atom, and
    its angles by R' = Rz(PHI) Ry(THETA) Rz(CHI)."""
    R = orientation(v["THETA"], v["PHI"], v["CHI"])
    target = np.array([R @ np.array(X) for _, _, X in GROUP])
    y = np.array(zmatrix_frame())
    u, _, wt = np.linalg.svd(y.T @ target)
    Rz_ = (u @ wt).T
    if np.linalg.det(Rz_) < 0:
        raise SystemExit("the Z-matrix gives the mirror image of the group")
    err = np.max(np.abs(y @ Rz_.T - target))
    if err > 2e-4:
        raise SystemExit("the Z-matrix does not rebuild the group: %g" % err)
    theta = math.degrees(math.acos(max(-1.0, min(1.0, Rz_[2, 2]))))
    phi = math.degrees(math.atan2(Rz_[1, 2], Rz_[0, 2]))
    chi = math.degrees(math.atan2(Rz_[2, 1], -Rz_[2, 0]))
    return theta, phi, chi


def structure(v):
    sym = crystal.symmetry(unit_cell=(v["Cell_A"], v["Cell_B"], v["Cell_C"], 90, v["Cell_beta"], 90),
                           space_group_symbol="P 1 21/c 1")
    sc = flex.xray_scatterer()
    sc.append(xray.scatterer("Ba", site=(v["X_Ba"], v["Y_Ba"], v["Z_Ba"]), b=v["Biso_Ba"], scattering_type="Ba"))
    for lab, typ, x in placed_group(v):
        sc.append(xray.scatterer(lab, site=tuple(x), b=v["Biso_grp"], scattering_type=typ))
    xs = xray.structure(crystal_symmetry=sym, scatterers=sc)
    xs.scattering_type_registry(table="neutron")
    return sym, xs


def short_contacts(sym, xs):
    uc = sym.unit_cell()
    sites = [(s.label, np.array(s.site)) for s in xs.scatterers()]
    ops = sym.space_group().all_ops()
    out = []
    for i, (li, xi) in enumerate(sites):
        for j, (lj, xj) in enumerate(sites):
            for op in ops:
                xo = np.array(op * tuple(xj))
                for t in np.ndindex(3, 3, 3):
                    d = uc.distance(tuple(xi), tuple(xo + np.array(t) - 1))
                    if d < 1e-6:
                        continue
                    same_group = li[:2] == "SO" and lj[:2] == "SO" and op.is_unit_mx() and t == (1, 1, 1)
                    if d < 2.4 and not same_group:
                        out.append((li, lj, d))
    return out


def reflections(v):
    sym, xs = structure(v)
    return cw_reflections(sym, xs, LAMBDA, TTH_MAX)


def pattern(v, x):
    t = x / BKPOS - 1.0
    ycalc = v["b0"] + v["b1"] * t + v["b2"] * t * t
    for tth, m, f2 in reflections(v):
        th = math.radians(tth / 2)
        tn = math.tan(th)
        hg = math.sqrt(PROFILE["U"] * tn * tn + PROFILE["V"] * tn + PROFILE["W"])
        hl = PROFILE["Y"] / math.cos(th)
        H, eta = tch(hg, hl)
        # cctbx's scattering lengths are in fm, the engine's in 1e-12 cm.
        inten = 0.01 * v["Scale"] * m * f2 / (2 * math.sin(th) ** 2 * math.cos(th))
        u = ((x - (tth + v["Zero"])) / H) ** 2
        prof = (eta * 0.63661975 / (1 + 4 * u) + (1 - eta) * 0.93943727 * np.exp(-2.7725887 * u)) / H
        ycalc = ycalc + np.where(u <= WDT * WDT, inten * prof, 0.0)
    return ycalc


def code(n):
    return 10.0 * n + 1.0 if n else 0.0


SILICON_PHASE = """!-------------------------------------------------------------------------------
!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00
!-------------------------------------------------------------------------------
Silicon, scale 0: no contribution
!
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   1   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0   7   0
!
F d -3 m                 <--Space group symbol
!Atom Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes
Si   SI      0.12500  0.12500  0.12500  0.50000   0.04167   0   0   0    0
                0.00     0.00     0.00     0.00      0.00
!-------> Profile Parameters for Pattern #  1
!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model
    0.000000    0.00000   0.00000   0.00000   0.00000   0.00000       0
     0.00000     0.000     0.000     0.000     0.000     0.000
!       U         V          W           X           Y        GauSiz   LorSiz Size-Model
   0.050000  -0.090000   0.080000   0.000000   0.030000   0.000000   0.000000    0
      0.000      0.000      0.000      0.000      0.000      0.000      0.000
!     a          b         c        alpha      beta       gamma      #Cell Info
   5.431000   5.431000   5.431000  90.000000  90.000000  90.000000
    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000
!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L
  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000
     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00"""


TLS_NAMES = ["T11", "T22", "T33", "T12", "T13", "T23", "L11", "L22", "L33", "L12", "L13", "L23",
             "S11", "S22", "S33", "S12", "S13", "S23", "S21", "S31", "S32"]


def control_file(v, codes, ncy, title, placed=True, zmatrix=False, spherical=False, second=False, tls=False,
                 satellite=False):
    """The control file of the job with values v and parameter numbers
    `codes` (name -> number, 0 or missing = fixed). With `placed` false the
    group atoms' x, y, z are written as 0: the engine must place them. With
    `zmatrix` the group is the Z-matrix molecule (kind 4) and v holds its
    angles; with `spherical` the group's atoms are given by their distance
    v["SO_dist"] from the origin and two angles, in degrees. With `second`
    the rigid-body phase is phase 2, after a silicon phase of scale 0. With
    `tls` the group is a TLS group (kind 5) whose isotropic T = B / (8 pi^2)
    takes the place of the group B (refined with the group B's number).
    With `satellite` the group holds S and one O, and the three other O are
    a satellite group (kind 2 of group 1) whose origin is the S atom (atom 2
    of the run) and whose THETA and PHI follow group 1; its own CHI is held
    at the true value."""
    c = {k: code(codes.get(k, 0)) for k in list(TRUE) + ["SO_dist"]}
    nref = len({n for n in codes.values() if n})
    L = []
    w = L.append
    w("COMM " + title)
    w("! Files => DAT-file: rigid,  PCR-file: rigid")
    w("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut")
    w("   1   7   %d   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0" % (2 if second else 1))
    w("!")
    w("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana")
    w("   0   0   1   0   1   0   0   0   0   1  10   1   1   0   0   0   0")
    w("!")
    w("! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz ->Patt# 1")
    w(" %8.6f %8.6f  0.0000 %8.3f %7.4f  0.0000  0.0000    0.00    0.0000" % (LAMBDA, LAMBDA, BKPOS, WDT))
    w("!")
    w("!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0")
    w(" %2d  0.05  1.00  1.00  1.00  1.00 %11.4f %10.6f %12.4f   0.000   0.000" % (ncy, TTH_MIN, TTH_STEP, TTH_MAX))
    w("!")
    w("%8d    !Number of refined parameters" % nref)
    w("!")
    w("!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1")
    w("%9.5f %6.2f  0.00000   0.00  0.00000   0.00 0.000000    0.00   0" % (v["Zero"], c["Zero"]))
    w("!   Background coefficients/codes  for Pattern#  1")
    w("%8.2f %11.4f %11.4f      0.0000      0.0000      0.0000" % (v["b0"], v["b1"], v["b2"]))
    w("%10.3f  %10.3f  %10.3f       0.000       0.000       0.000" % (c["b0"], c["b1"], c["b2"]))
    if second:
        w(SILICON_PHASE)
    w("!-------------------------------------------------------------------------------")
    w("!  Data for PHASE number:   %d  ==> Current R_Bragg for Pattern#  1:     0.00" % (2 if second else 1))
    w("!-------------------------------------------------------------------------------")
    w("Barium sulfate, monoclinic, rigid tetrahedron")
    w("!")
    w("!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More")
    w("   6   0   0 0.0 0.0 1.0   4   0   0   0 %3d          0.000   0   7   0" % (21 if tls else 0))
    w("!")
    w("P 1 21/c 1               <--Space group symbol")
    w("!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc")
    if zmatrix:
        w("!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND")
    else:
        w("!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND")
    w("Ba   BA     %8.5f %8.5f %8.5f %8.5f  1.00000                     0 0 0   0"
      % (v["X_Ba"], v["Y_Ba"], v["Z_Ba"], v["Biso_Ba"]))
    w("           %9.2f%9.2f%9.2f%9.2f     0.00" % (c["X_Ba"], c["Y_Ba"], c["Z_Ba"], c["Biso_Ba"]))
    w("    0.00000  0.00000  0.00000  0.00000  0.00000  0.00000")
    w("       0.00     0.00     0.00     0.00     0.00     0.00")
    cart = dict(v)
    if tls:  # the group's displacement is all in its T tensor
        t_iso, t_code = v["Biso_grp"] / (8 * math.pi ** 2), c["Biso_grp"]
        v, c = dict(v, Biso_grp=0.0), dict(c, Biso_grp=0.0)
    if zmatrix:  # the placement itself is that of the Cartesian group
        cart.update(THETA=v["C_THETA"], PHI=v["C_PHI"], CHI=v["C_CHI"])
    for i, (lab, typ, x) in enumerate(placed_group(cart)):
        X = GROUP[i][2]
        if satellite and i >= 2:
            lab = "OX%d" % (i - 1)
        if satellite and i == 2:
            w("%-4s %-4s  %9.5f%9.5f%9.5f%9.5f  1.00000  2.01000    0.000    0.000  0"
              % (lab, typ, 0.0, 0.0, 0.0, v["Biso_grp"]))
            w("           %9.2f%9.2f%9.2f%9.2f     0.00     0.00     0.00     0.00" % (0, 0, 0, c["Biso_grp"]))
            w("  %9.5f%9.5f%9.5f  0.00000  0.00000  0.00000%9.3f    2.000     1     1" % (X + (TRUE["CHI"],)))
            w("       0.00     0.00     0.00     0.00     0.00     0.00     0.00")
            continue
        if zmatrix:
            _, n1, n2, n3, d, th, tau = ZMATRIX[i]
        if not placed:
            x = (0.0, 0.0, 0.0)
        if i == 0:
            w("%-4s %-4s  %9.5f%9.5f%9.5f%9.5f  1.00000 %8.5f %8.3f %8.3f  0"
              % (lab, typ, x[0], x[1], x[2], v["Biso_grp"], 4.0 if zmatrix else 5.0 if tls else 1.0,
                 v["THETA"], v["PHI"]))
            w("           %9.2f%9.2f%9.2f%9.2f     0.00     0.00%9.2f%9.2f"
              % (0, 0, 0, c["Biso_grp"], c["THETA"], c["PHI"]))
            if zmatrix or spherical:
                w("  %9.5f%9.3f%9.3f%9.5f%9.5f%9.5f%9.3f    0.000     1     %d"
                  % (0.0, 0.0, 0.0, v["X0"], v["Y0"], v["Z0"], v["CHI"], 3 if zmatrix else 0))
            else:
                w("  %9.5f%9.5f%9.5f%9.5f%9.5f%9.5f%9.3f    0.000     1     1"
                  % (X[0], X[1], X[2], v["X0"], v["Y0"], v["Z0"], v["CHI"]))
            w("  %9.2f%9.2f%9.2f%9.2f%9.2f%9.2f%9.2f" % (0, 0, 0, c["X0"], c["Y0"], c["Z0"], c["CHI"]))
        else:
            conn = (n1, n2, n3) if zmatrix else (0, 0, 0)
            w("%-4s %-4s  %9.5f%9.5f%9.5f%9.5f  1.00000        %4d%4d%4d          0"
              % ((lab, typ, x[0], x[1], x[2], v["Biso_grp"]) + conn))
            w("           %9.2f%9.2f%9.2f%9.2f     0.00" % (0, 0, 0, c["Biso_grp"]))
            if zmatrix:
                w("  %9.5f%9.3f%9.3f" % (d, th, tau))
                w("       0.00     0.00     0.00")
            elif spherical:
                r = np.linalg.norm(X)
                w("  %9.5f%9.3f%9.3f" % (v["SO_dist"], math.degrees(math.acos(X[2] / r)),
                                         math.degrees(math.atan2(X[1], X[0]))))
                w("  %9.2f     0.00     0.00" % c["SO_dist"])
            else:
                w("  %9.5f%9.5f%9.5f" % X)
                w("       0.00     0.00     0.00")
    w("!-------> Profile Parameters for Pattern #  1")
    w("!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model")
    w("  %10.6f    0.00000   0.00000   0.00000   0.00000   0.00000       0" % v["Scale"])
    w("  %10.5f     0.000     0.000     0.000     0.000     0.000" % c["Scale"])
    w("!       U         V          W           X           Y        GauSiz   LorSiz Size-Model")
    w("  %9.6f  %9.6f  %9.6f   0.000000  %9.6f   0.000000   0.000000    0"
      % (PROFILE["U"], PROFILE["V"], PROFILE["W"], PROFILE["Y"]))
    w("      0.000      0.000      0.000      0.000      0.000      0.000      0.000")
    w("!     a          b         c        alpha      beta       gamma      #Cell Info")
    w("  %9.6f  %9.6f  %9.6f  90.000000 %10.6f  90.000000"
      % (v["Cell_A"], v["Cell_B"], v["Cell_C"], v["Cell_beta"]))
    w("  %9.5f  %9.5f  %9.5f    0.00000  %9.5f    0.00000"
      % (c["Cell_A"], c["Cell_B"], c["Cell_C"], c["Cell_beta"]))
    w("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L")
    w("  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000")
    w("     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00")
    if tls:
        w("! TLS parameters: ")
        for k, name in enumerate(TLS_NAMES):
            w("%-9s%14.6f%14.6f" % (name, t_iso if k < 3 else 0.0, t_code if k < 3 else 0.0))
    return "\n".join(L) + "\n"


# Parameter numbers of the refinement.
CODES = dict(Zero=1, b0=2, b1=3, b2=4, Scale=5, Cell_A=6, Cell_B=7, Cell_C=8, Cell_beta=9,
             X_Ba=10, Y_Ba=11, Z_Ba=12, Biso_Ba=13, Biso_grp=14, X0=15, Y0=16, Z0=17,
             THETA=18, PHI=19, CHI=20)


# Names of the refined parameters in the engine's listing.
LISTING_NAMES = dict(Zero="Zero_pat1", b0="Bck_0_pat1", b1="Bck_1_pat1", b2="Bck_2_pat1", Scale="Scale_ph1_pat1",
                     Cell_A="Cell_A_ph1_pat1", Cell_B="Cell_B_ph1_pat1", Cell_C="Cell_C_ph1_pat1",
                     Cell_beta="Cell_E_ph1_pat1", X_Ba="X_Ba_ph1", Y_Ba="Y_Ba_ph1", Z_Ba="Z_Ba_ph1",
                     Biso_Ba="Biso_Ba_ph1", Biso_grp="Biso_SO1_ph1", X0="X_RGB_SO1_ph1", Y0="Y_RGB_SO1_ph1",
                     Z0="Z_RGB_SO1_ph1", THETA="ThRGB_SO1_ph1", PHI="PhRGB_SO1_ph1", CHI="ChRGB_SO1_ph1",
                     SO_dist="Dm_In_SO2_ph1")


def main():
    sym, xs = structure(TRUE)
    close = short_contacts(sym, xs)
    if close:
        raise SystemExit("short contacts in the true structure: %r" % close[:5])
    x = TTH_MIN + TTH_STEP * np.arange(int(round((TTH_MAX - TTH_MIN) / TTH_STEP)) + 1)
    ycalc = pattern(TRUE, x)
    yobs = np.random.default_rng(SEED).poisson(ycalc).astype(float)
    os.makedirs(HERE, exist_ok=True)
    write_xy_pattern(os.path.join(HERE, "rigid.dat"),
                     ["BaSO4 (P 21/c, rigid sulfate), simulated constant-wavelength neutron pattern (1.594 A)",
                      "columns: 2theta (degrees), counts, sigma = sqrt(counts)",
                      "five heading lines follow XYDATA, the last one sets the constant step",
                      "made by scripts/gen_rigid_job_fixture.py (cctbx structure factors, seed %d)" % SEED],
                     x, yobs, TTH_STEP)
    with open(os.path.join(HERE, "rigid_calc.txt"), "w") as fh:
        fh.write("# noiseless pattern of the true model: 2theta ycalc\n")
        for xi, yi in zip(x, ycalc):
            fh.write("%9.3f %14.6f\n" % (xi, yi))
    with open(os.path.join(HERE, "rigid_atoms.txt"), "w") as fh:
        fh.write("# fractional positions of the placed group atoms of the true model\n")
        for lab, typ, p in placed_group(TRUE):
            fh.write("%-4s %12.8f %12.8f %12.8f\n" % (lab, p[0], p[1], p[2]))
    with open(os.path.join(HERE, "rigid_frames.txt"), "w") as fh:
        fh.write("# Cartesian coordinates (A) of the group atoms in the group's own frame:\n")
        fh.write("# label, as the Cartesian group gives them, as the Z-matrix molecule builds them\n")
        for (lab, typ, X), Y in zip(GROUP, zmatrix_frame()):
            fh.write("%-4s %10.6f %10.6f %10.6f %10.6f %10.6f %10.6f\n" % ((lab,) + tuple(X) + tuple(Y)))
    def save(name, text):
        with open(os.path.join(HERE, name), "w") as fh:
            fh.write(text)

    def save_values(name, heading, values, names=LISTING_NAMES):
        save(name, heading + "# name, true value, name in the engine's list of refined parameters"
             " (angles in degrees)\n" + "".join("%-10s %-8r %s\n" % (k, v, names[k]) for k, v in values))

    save("rigid.pcr", control_file(START, CODES, 30, "BaSO4 with a rigid sulfate, simulated neutron pattern"))
    save("rigid_true.pcr", control_file(TRUE, {}, 0, "BaSO4 with a rigid sulfate at the true model", placed=False))
    save_values("true_values.txt",
                "# Values the pattern rigid.dat was simulated with (scripts/gen_rigid_job_fixture.py)\n"
                "# lambda=%r bkpos=%r wdt=%r seed=%d S-O=%r profile=%r\n" % (LAMBDA, BKPOS, WDT, SEED, DSO, PROFILE),
                TRUE.items())

    # The same data refined with the group given as a Z-matrix molecule: the
    # same origin, the angles of the molecule's own frame.
    def as_zmatrix(v):
        z = dict(v, C_THETA=v["THETA"], C_PHI=v["PHI"], C_CHI=v["CHI"])
        z["THETA"], z["PHI"], z["CHI"] = zmatrix_angles(v)
        return z
    save("rigid_z.pcr", control_file(as_zmatrix(START), CODES, 30, "BaSO4 with a rigid sulfate as a Z-matrix molecule",
                                     zmatrix=True))
    save("rigid_z_true.pcr", control_file(as_zmatrix(TRUE), {}, 0, "BaSO4 with a Z-matrix sulfate at the true model",
                                          placed=False, zmatrix=True))
    ztrue = as_zmatrix(TRUE)
    save_values("rigid_z_true_values.txt",
                "# The true values of rigid_z.pcr: those of true_values.txt, the angles of the Z-matrix frame\n",
                [(k, round(ztrue[k], 6)) for k in TRUE])

    # With the group's atoms in spherical coordinates, their common distance
    # to S refined.
    save("rigid_s.pcr", control_file(dict(START, SO_dist=1.49), dict(CODES, SO_dist=21), 30,
                                     "BaSO4 with a rigid sulfate in spherical coordinates, S-O refined", spherical=True))
    save_values("rigid_s_true_values.txt",
                "# The true values of rigid_s.pcr: those of true_values.txt and the S-O distance\n",
                list(TRUE.items()) + [("SO_dist", round(DSO, 6))])

    # As the second phase of the job.
    save("rigid_2ph.pcr", control_file(START, CODES, 30, "BaSO4 with a rigid sulfate as phase 2", second=True))
    save_values("rigid_2ph_true_values.txt",
                "# The true values of rigid_2ph.pcr: those of true_values.txt for phase 2\n", TRUE.items(),
                {k: n.replace("_ph1", "_ph2") for k, n in LISTING_NAMES.items()})

    # With three of the O atoms a satellite group.
    save("rigid_sat.pcr", control_file(START, CODES, 30, "BaSO4 with a sulfate of a group and a satellite",
                                       satellite=True))

    # As a TLS group whose isotropic T is refined.
    save("rigid_tls.pcr", control_file(START, CODES, 30, "BaSO4 with a rigid sulfate as a TLS group", tls=True))
    t_iso = round(TRUE["Biso_grp"] / (8 * math.pi ** 2), 8)
    save_values("rigid_tls_true_values.txt",
                "# The true values of rigid_tls.pcr: those of true_values.txt, T = B / (8 pi^2) for the group B\n",
                [("T_iso", t_iso) if k == "Biso_grp" else (k, v) for k, v in TRUE.items()],
                dict(LISTING_NAMES, T_iso="T11_ph1_pat1"))


if __name__ == "__main__":
    main()
