#!/usr/bin/python3
"""Simulated constant-wavelength neutron powder pattern of the collinear
antiferromagnet MnF2 for the magnetic refinement job
(tests/data/engine/mag_job/: mnf2.dat, the refined jobs mnf2.pcr and
mnf2_j10.pcr, true_values.txt, the true model in every description
true_*.pcr, the noise-free pattern calc_pattern.txt and the squared
structure factors calc_reflections.txt; the k = (0, 0, 1/2) check
true_khalf.pcr and calc_pattern_khalf.txt).

MnF2, P 42/m n m, a = 4.8736, c = 3.3000 A, Mn at (0, 0, 0), F at
(x, x, 0), isotropic B. Below T_N the two Mn of the cell carry opposite
moments along c (k = 0): +m at (0, 0, 0), -m at (1/2, 1/2, 1/2).

Nuclear structure factors come from cctbx with its neutron scattering
lengths (fm, divided by 10 for the engine's 1e-12 cm). The magnetic
structure factor of each reflection is computed here directly in the cell,
atom by atom (no symmetry):
    F_M(h) = p sum_j f(s) exp(-B s^2) m_j exp(2 pi i h.r_j),
    M_perp = F_M - (F_M . e) e,  e the unit scattering vector (Cartesian),
p = 0.2695 (1e-12 cm per Bohr magneton), f the <j0> form factor of Mn2+
from /work/shared/data/magnetic_form_factors.tsv. The powder intensity of a
form is the sum over all its members (every hkl of the form listed, not a
multiplicity times one member) of |F_N|^2 + |M_perp|^2, times
Scale / (2 sin^2 theta cos theta) (constant-wavelength neutron Lorentz
factor, no polarisation), spread with the Thompson-Cox-Hastings
pseudo-Voigt of scripts/powder_sim.py, on the background
b0 + b1 t + b2 t^2, t = 2theta / Bkpos - 1, with Poisson counts from a fixed
seed.

The control file describes the job as a crystallographer would: phase 1
nuclear (symbol P 42/m n m), phase 2 magnetic only (Jbt 1) with the eight
proper operators of the group, the centre of symmetry (Cen 2) and one
magnetic matrix per operator (time reversal on the operators that carry
the body-centring translation), one Mn with the moment along c. Both
phases share the scale, the cell, the width W and the Mn B by codewords.
The same job as one nuclear and magnetic phase (Jbt 10), and the true
model written in the other ways the control file allows (see KINDS), give
the same pattern. A second order, k = (0, 0, 1/2) with the moments along a,
is simulated from the doubled cell to check propagation vectors.

Run with Debian's Python 3: /usr/bin/python3 scripts/gen_mag_job_fixture.py
"""
import math
import os
import re

import numpy as np
from cctbx import crystal, miller, sgtbx, uctbx, xray
from cctbx.array_family import flex

from powder_sim import tch, write_xy_pattern

LAMBDA = 2.0
TRUE = dict(Scale=3.0, Cell_A=4.8736, Cell_C=3.3000, X_F=0.3050, Biso_Mn=0.35, Biso_F=0.55, Mz=4.60,
            W=0.110, Zero=0.040, b0=300.0, b1=-40.0, b2=25.0)
U, V, Y = 0.060, -0.120, 0.030
BKPOS, WDT = 80.0, 20.0
TTH_MIN, TTH_STEP, TTH_MAX = 8.0, 0.05, 150.0
SEED = 20261220
P_MAG = 0.2695
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "engine", "mag_job")
FF_TABLE = "/work/shared/data/magnetic_form_factors.tsv"


def j0_coefficients(ion, charge):
    with open(FF_TABLE) as fh:
        for line in fh:
            if line.startswith("#") or line.startswith("ion\t"):
                continue
            f = line.rstrip("\n").split("\t")
            if f[0] == ion and int(f[1]) == charge and int(f[2]) == 0:
                return [float(v) if v else 0.0 for v in f[3:10]]
    raise SystemExit("no <j0> row for %s%d+" % (ion, charge))


J0 = j0_coefficients("Mn", 2)


def j0(s2):
    A, a, B, b, C, c, D = J0
    return A * math.exp(-a * s2) + B * math.exp(-b * s2) + C * math.exp(-c * s2) + D


def symmetry():
    return crystal.symmetry(unit_cell=(TRUE["Cell_A"], TRUE["Cell_A"], TRUE["Cell_C"], 90, 90, 90),
                            space_group_symbol="P 42/m n m")


def nuclear_structure():
    sc = flex.xray_scatterer([
        xray.scatterer("Mn", site=(0, 0, 0), b=TRUE["Biso_Mn"]),
        xray.scatterer("F", site=(TRUE["X_F"], TRUE["X_F"], 0), b=TRUE["Biso_F"]),
    ])
    xs = xray.structure(crystal_symmetry=symmetry(), scatterers=sc)
    xs.scattering_type_registry(table="neutron")
    return xs


# The magnetic cell: the two Mn with their moments (Bohr magnetons,
# Cartesian: c is along z).
MAG_ATOMS = [((0.0, 0.0, 0.0), np.array([0.0, 0.0, TRUE["Mz"]])),
             ((0.5, 0.5, 0.5), np.array([0.0, 0.0, -TRUE["Mz"]]))]


def magnetic_perp2(h, uc, atoms=MAG_ATOMS):
    """|M_perp|^2 of one reflection h of the cell uc (1e-24 cm^2), straight
    from the atoms of that cell."""
    s2 = 0.25 / uc.d(h) ** 2
    f = P_MAG * j0(s2) * math.exp(-TRUE["Biso_Mn"] * s2)
    FM = np.zeros(3, complex)
    for r, m in atoms:
        FM += f * m * np.exp(2j * math.pi * np.dot(h, r))
    # Unit scattering vector in Cartesian axes: h times the reciprocal basis.
    q = np.array(uc.reciprocal_space_vector(h))
    e = q / np.linalg.norm(q)
    Mp = FM - np.dot(FM, e) * e
    return float(np.vdot(Mp, Mp).real)


# A second magnetic order on the same nuclear structure, for the check of
# propagation vectors: k = (0, 0, 1/2), both Mn of a cell with the moment
# KHALF_M along a, reversed from one cell to the next along c.
KHALF_M = 4.2


def satellites_khalf():
    """Every magnetic reflection of the doubled cell (a, a, 2c) in the range,
    one by one (all members of every form): (2theta, |M_perp|^2 scaled to
    the nuclear cell). The doubled cell has twice the atoms and twice the
    volume, so |F|^2 / V^2 of the nuclear cell is |F|^2 / 4."""
    a, c = TRUE["Cell_A"], TRUE["Cell_C"]
    uc2 = uctbx.unit_cell((a, a, 2 * c, 90, 90, 90))
    atoms = []
    for r, _ in MAG_ATOMS:
        for n in (0, 1):
            atoms.append(((r[0], r[1], (r[2] + n) / 2), np.array([(1 - 2 * n) * KHALF_M, 0.0, 0.0])))
    hmax, lmax = int(2 * a / LAMBDA) + 1, int(4 * c / LAMBDA) + 1
    out = []
    for h in range(-hmax, hmax + 1):
        for k in range(-hmax, hmax + 1):
            for L in range(-lmax, lmax + 1):
                if L % 2 == 0:
                    continue
                s = LAMBDA / (2 * uc2.d((h, k, L)))
                if s >= 1.0:
                    continue
                f2 = 0.25 * magnetic_perp2((h, k, L), uc2, atoms)
                if f2 > 1e-10:
                    out.append((2 * math.degrees(math.asin(s)), f2))
    return sorted(out)


def forms():
    """Every form {hkl} of Laue class 4/mmm in the range with all its
    members: (2theta, members, nuclear |F|^2 per member, magnetic sum)."""
    sym = symmetry()
    uc = sym.unit_cell()
    xs = nuclear_structure()
    # Every reflection the wavelength reaches: the tails of those beyond the
    # range fall inside it, and the engine lists them all.
    d_min = LAMBDA / 2.0 * 1.0001
    # Unique hkl of the Laue class (no extinction rule: magnetic peaks fall
    # where the nuclear ones are absent).
    laue = crystal.symmetry(unit_cell=uc, space_group_symbol="P 4/m m m")
    ms = miller.build_set(laue, anomalous_flag=False, d_min=d_min)
    nuc = miller.set(sym, ms.indices(), anomalous_flag=False)
    fn = nuc.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
    rots = [np.array(op.r().as_double()).reshape(3, 3).round().astype(int)
            for op in sgtbx.space_group_info("P 4/m m m").group().all_ops()]
    out = []
    for h, fc in zip(ms.indices(), fn):
        s = LAMBDA / (2 * uc.d(h))
        if s >= 1.0:
            continue
        members = sorted(set(tuple(int(v) for v in np.array(h) @ R) for R in rots))
        fnuc = 0.01 * abs(fc) ** 2  # fm^2 to (1e-12 cm)^2
        fmag = sum(magnetic_perp2(m, uc) for m in members)
        if fnuc * len(members) + fmag < 1e-8:
            continue
        out.append((2 * math.degrees(math.asin(s)), h, members, fnuc, fmag))
    return sorted(out)


def magnetic_operators():
    """The proper operators of P 42/m n m (the centre at the origin gives the
    rest) with the magnetic matrix of each: theta R, theta = -1 when the
    operator takes the Mn at the origin to the one at the body centre."""
    grp = sgtbx.space_group_info("P 42/m n m").group()
    ops = []
    for op in grp.all_ops():
        R = np.array(op.r().as_double()).reshape(3, 3).round().astype(int)
        if round(np.linalg.det(R)) != 1:
            continue
        t = np.array(op.t().as_double()) % 1.0
        image = (R @ np.zeros(3) + t) % 1.0
        site_sign = -1 if np.allclose(image, 0.5) else 1
        # The moment (0, 0, 1) of the origin goes to R (0, 0, 1) at the
        # image; the structure has site_sign there.
        theta = site_sign * int(round((R @ np.array([0, 0, 1]))[2]))
        ops.append((R, t, theta * R))
    ops.sort(key=lambda o: (not np.array_equal(o[0], np.eye(3, dtype=int)), o[1].tolist(), o[0].tolist()))
    return ops


def pattern(tth_list):
    x = TTH_MIN + TTH_STEP * np.arange(int(round((TTH_MAX - TTH_MIN) / TTH_STEP)) + 1)
    t = x / BKPOS - 1.0
    background = TRUE["b0"] + TRUE["b1"] * t + TRUE["b2"] * t * t
    ycalc = background.copy()
    for tth, f2 in tth_list:
        th = math.radians(tth / 2)
        tn = math.tan(th)
        hg = math.sqrt(U * tn * tn + V * tn + TRUE["W"])
        hl = Y / math.cos(th)
        H, eta = tch(hg, hl)
        inten = TRUE["Scale"] * f2 / (2 * math.sin(th) ** 2 * math.cos(th))
        u = ((x - (tth + TRUE["Zero"])) / H) ** 2
        prof = (eta * 0.63661975 / (1 + 4 * u) + (1 - eta) * 0.93943727 * np.exp(-2.7725887 * u)) / H
        ycalc += np.where(u <= WDT * WDT, inten * prof, 0.0)
    return x, ycalc, background


# Starting values of the control file: the refined ones displaced.
START = dict(Scale=2.5, Cell_A=4.8700, Cell_C=3.3030, X_F=0.3000, Biso_Mn=0.60, Biso_F=0.80, Mz=3.80,
             W=0.150, Zero=0.0, b0=280.0, b1=0.0, b2=0.0)


# Time reversal of the operators of P 42/m n m in the order of the engine's
# symmetry library (x,y,z; -y+1/2,x+1/2,z+1/2; -x,-y,z; y+1/2,-x+1/2,z+1/2;
# -x+1/2,y+1/2,z+1/2; y,x,z; x+1/2,-y+1/2,z+1/2; -y,-x,z), then the centre.
TIME_REVERSAL = [1, -1, 1, -1, 1, -1, 1, -1, 1]

# The descriptions of the same magnetic structure in the control file:
# "two" nuclear phase + magnetic phase (Jbt 1, moments along the cell
# axes), "sph" the same with Jbt -1 (moment, azimuth, polar angle), "bas"
# with basis functions, "k0" with the propagation vector k = 0 given, "p1"
# with both Mn of the cell and no symmetry; "j10" one nuclear and magnetic
# phase (Jbt 10) with operators and magnetic matrices, "j10tr" the same
# phase from its symbol and the time-reversal line.
KINDS = ("two", "sph", "bas", "k0", "p1", "j10", "j10tr")


def control_file(s, ncy, refine, kind="two"):
    def C(code):
        """A codeword of the refined job, or 0 (same width) for the fixed one."""
        return code if refine else re.sub(r"\d", "0", code)

    ops = magnetic_operators()
    op_lines = []
    for R, t, M in ops:
        row = lambda i: "%4d%4d%4d%12.6f" % (R[i][0], R[i][1], R[i][2], t[i])
        op_lines.append("".join(row(i) for i in range(3)))
        op_lines.append("".join("%4d" % M[i][j] for i in range(3) for j in range(3)) + "%12.6f" % 0.0)
    operators = "\n".join([
        "P 4/m m m                <--Space group symbol",
        "!Nsym Cen Laue MagMat",
        f"   {len(ops)}   2   5   1",
        "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3",
        "!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph"] + op_lines)
    single = kind in ("j10", "j10tr")
    head = f"""\
COMM MnF2, simulated neutron pattern (2.0 A): nuclear and magnetic scattering
! Files => DAT-file: mnf2,  PCR-file: mnf2
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
   1   7   {1 if single else 2}   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0
!
!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   1   0   1   0   0   0   0   1  10   1   1   0   0   0   0
!
! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz ->Patt# 1
 2.000000 2.000000  0.0000   80.000 20.0000  0.0000  0.0000    0.00    0.0000
!
!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0
 {ncy:2d}  0.10  1.00  1.00  1.00  1.00      8.0000   0.050000   150.0000   0.000   0.000
!
      {12 if refine else 0:2d}    !Number of refined parameters
!
!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1
 {s['Zero']:8.5f}  {C('11.00')}  0.00000   0.00  0.00000   0.00 0.000000    0.00   0
!   Background coefficients/codes  for Pattern#  1
  {s['b0']:6.2f} {s['b1']:11.4f} {s['b2']:11.4f}      0.0000      0.0000      0.0000
    {C('21.000')}      {C('31.000')}      {C('41.000')}       0.000       0.000       0.000
"""
    profile = f"""\
!-------> Profile Parameters for Pattern #  1
!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model
 {s['Scale']:7.4f}       0.00000   0.00000   0.00000   0.00000   0.00000       0
    {C('81.00000')}     0.000     0.000     0.000     0.000     0.000
!       U         V          W           X           Y        GauSiz   LorSiz Size-Model
 {U:10.6f} {V:10.6f} {s['W']:10.6f}   0.000000 {Y:10.6f}   0.000000   0.000000    0
      0.000      0.000     {C('91.000')}      0.000      0.000      0.000      0.000
!     a          b         c        alpha      beta       gamma      #Cell Info
 {s['Cell_A']:10.6f} {s['Cell_A']:10.6f} {s['Cell_C']:10.6f}  90.000000  90.000000  90.000000
  {C('101.00000')}  {C('101.00000')}  {C('111.00000')}    0.00000    0.00000    0.00000
!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L
  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000
     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00
"""
    rule = "!-------------------------------------------------------------------------------\n"

    def phase_head(n, name, jbt, isy, nat=2, nvk=0):
        return (rule + f"!  Data for PHASE number:   {n}  ==> Current R_Bragg for Pattern#  1:     0.00\n" + rule +
                f"{name}\n!\n!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
                f"   {nat}   0   0 0.0 0.0 1.0 {jbt:3d}   0 {isy:3d}   0   0"
                f"          0.000 {nvk:3d}   7   0\n!\n")

    if single:
        if kind == "j10":
            symmetry = operators + "\n"
        else:
            symmetry = ("%-20s Magnetic symmetry below\n" % "P 42/m n m" +
                        "! Time Reversal Operations on Crystal Space Group\n" +
                        "".join("%3d" % v for v in TIME_REVERSAL) + "\n")
        atoms = f"""\
!Atom Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type  Spc/Fftype /Line below:Codes
!     Rx       Ry        Rz        Ix        Iy        Iz      MagPh  / Line below:Codes
Mn   MMN2      1  0    0.00000   0.00000   0.00000 {s['Biso_Mn']:10.5f}   0.12500    1    0
                        0.00      0.00      0.00 {C('51.00'):>9s}      0.00
   0.00000   0.00000 {s['Mz']:9.5f}   0.00000   0.00000   0.00000   0.00000 <-MagPar
      0.00      0.00 {C('121.00'):>9s}      0.00      0.00      0.00      0.00
F    F         0  0 {s['X_F']:10.5f} {s['X_F']:9.5f}   0.00000 {s['Biso_F']:10.5f}   0.25000    0    0
                   {C('61.00'):>9s} {C('61.00'):>9s}      0.00 {C('71.00'):>9s}      0.00
"""
        return head + phase_head(1, "MnF2 nuclear and magnetic", 10, 1 if kind == "j10" else 0) + symmetry + atoms + profile

    nuclear = phase_head(1, "MnF2 nuclear", 0, 0) + f"""\
P 42/m n m               <--Space group symbol
!Atom Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes
Mn   MN      0.00000  0.00000  0.00000 {s['Biso_Mn']:8.5f}   0.12500   0   0   0    0
                0.00     0.00     0.00    {C('51.00')}      0.00
F    F      {s['X_F']:8.5f} {s['X_F']:8.5f}  0.00000 {s['Biso_F']:8.5f}   0.25000   0   0   0    0
                {C('61.00')}    {C('61.00')}     0.00    {C('71.00')}      0.00
"""
    def moment_atom(label, x, occ, values, vek=0, code_at=2):
        """A magnetic atom: the first three moment values and their codes (the
        moment's code at index code_at), the imaginary line and its codes."""
        codes = ["0.00", "0.00", "0.00"]
        codes[code_at] = C("121.00")
        return (f"{label:<4s} MMN2  1 {vek:2d} {x:7.5f} {x:7.5f} {x:7.5f} {s['Biso_Mn']:7.5f} {occ:7.5f}"
                + "".join(f"{v:8.3f}" for v in values) + "\n"
                + f"                0.00    0.00    0.00   {C('51.00')}    0.00" + "".join(f"{c:>8s}" for c in codes) + "\n"
                + "   0.000   0.000   0.000   0.000   0.000   0.000 0.00000\n"
                + "    0.00    0.00    0.00    0.00    0.00    0.00    0.00\n")

    cartesian = ("!Atom Typ  Mag Vek    X      Y      Z       Biso   Occ      Rx      Ry      Rz\n"
                 "!     Ix     Iy     Iz    beta11  beta22  beta33   MagPh\n")
    mz = s["Mz"]
    if kind == "sph":  # moment along c: polar angle 0
        symmetry = operators + "\n"
        atoms = ("!Atom Typ  Mag Vek    X      Y      Z       Biso   Occ      Rm      Rphi  Rtheta\n"
                 "!     Im   Iphi   Itheta  beta11  beta22  beta33   MagPh\n" +
                 moment_atom("Mn", 0.0, 0.125, (mz, 0, 0), code_at=0))
    elif kind == "bas":  # one basis function per operator: its magnetic matrix times c
        lines = ["P 4/m m m                 Basis functions", "! Nsym   Cen  Laue Ireps N_Bas",
                 f"     {len(ops)}     2     5     1     1", "! Real(0)-Imaginary(1) indicator for Ci", "  0", "!"]
        for R, t, M in ops:
            op = sgtbx.rt_mx(sgtbx.rot_mx([int(v) for v in R.flatten()]),
                             sgtbx.tr_vec([int(round(v * 12)) for v in t], 12))
            lines += ["SYMM " + op.as_xyz(), "BASR %d %d %d" % tuple(M[:, 2])]
        symmetry = "\n".join(lines) + "\n"
        atoms = ("!Atom Typ  Mag Vek    X      Y      Z       Biso   Occ      C1      C2      C3\n"
                 "!     C4     C5     C6      C7      C8      C9     MagPh\n" +
                 moment_atom("Mn", 0.0, 0.125, (mz, 0, 0), code_at=0))
    elif kind == "p1":  # the two Mn of the cell, no symmetry
        symmetry = "\n".join([
            "P 4/m m m                <--Space group symbol", "!Nsym Cen Laue MagMat", "   1   1   5   1",
            "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3",
            "!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph",
            "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000",
            "   1   0   0   0   1   0   0   0   1    0.000000"]) + "\n"
        atoms = cartesian + moment_atom("Mn1", 0.0, 1.0, (0, 0, mz)) + moment_atom("Mn2", 0.5, 1.0, (0, 0, -mz))
    elif kind == "khalf":  # the k = (0, 0, 1/2) order: both Mn of the cell, no symmetry
        symmetry = "\n".join([
            "P -1                     <--Space group symbol", "!Nsym Cen Laue MagMat", "   1   1   1   1",
            "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3",
            "!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph",
            "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000",
            "   1   0   0   0   1   0   0   0   1    0.000000"]) + "\n"
        atoms = (cartesian + moment_atom("Mn1", 0.0, 1.0, (KHALF_M, 0, 0), vek=1, code_at=0) +
                 moment_atom("Mn2", 0.5, 1.0, (KHALF_M, 0, 0), vek=1, code_at=0))
    else:  # "two", and "k0" with the propagation vector k = 0 given
        symmetry = operators + "\n"
        atoms = cartesian + moment_atom("Mn", 0.0, 0.125, (0, 0, mz), vek=1 if kind == "k0" else 0)
    jbt = -1 if kind == "sph" else 1
    isy = -2 if kind == "bas" else 1
    kvec = {"k0": 0.0, "khalf": 0.5}.get(kind)
    magnetic = phase_head(2, "MnF2 magnetic", jbt, isy, 2 if kind in ("p1", "khalf") else 1, 0 if kvec is None else 1)
    magnetic += symmetry + atoms + profile
    if kvec is not None:
        magnetic += ("! Propagation vectors:\n"
                     f"   0.0000000   0.0000000 {kvec:11.7f}          Propagation Vector  1\n"
                     "    0.000000    0.000000    0.000000\n")
    return head + nuclear + profile + magnetic


def main():
    fl = forms()
    x, ycalc, background = pattern([(tth, fnuc * len(mem) + fmag) for tth, _, mem, fnuc, fmag in fl])
    yobs = np.random.default_rng(SEED).poisson(ycalc).astype(float)
    os.makedirs(HERE, exist_ok=True)
    write_xy_pattern(os.path.join(HERE, "mnf2.dat"),
                     ["MnF2 below T_N, simulated constant-wavelength neutron pattern (2.0 A)",
                      "columns: 2theta (degrees), counts, sigma = sqrt(counts)",
                      "made by scripts/gen_mag_job_fixture.py (cctbx nuclear, direct magnetic, seed %d)" % SEED],
                     x, yobs, TTH_STEP)
    with open(os.path.join(HERE, "mnf2.pcr"), "w") as fh:
        fh.write(control_file(START, 30, True))
    # The single nuclear and magnetic phase, refined from the same start.
    with open(os.path.join(HERE, "mnf2_j10.pcr"), "w") as fh:
        fh.write(control_file(START, 30, True, "j10"))
    # The true model with nothing refined, in every description: its
    # calculated pattern is the simulation's noise-free one.
    for kind in KINDS:
        with open(os.path.join(HERE, "true_%s.pcr" % kind), "w") as fh:
            fh.write(control_file(TRUE, 1, False, kind))
    with open(os.path.join(HERE, "true_values.txt"), "w") as fh:
        fh.write("# Values the pattern mnf2.dat was simulated with (scripts/gen_mag_job_fixture.py)\n")
        fh.write("# lambda=%r bkpos=%r wdt=%r seed=%d U=%r V=%r Y=%r p=%r\n" % (LAMBDA, BKPOS, WDT, SEED, U, V, Y, P_MAG))
        for k, v in TRUE.items():
            fh.write("%-8s %r\n" % (k, v))
    # The squared structure factors at the true model, per form: nuclear
    # |F|^2 of one member and the magnetic sum over the members divided by
    # their number, for the comparison with the engine's reflection list.
    with open(os.path.join(HERE, "calc_reflections.txt"), "w") as fh:
        fh.write("# 2theta h k l members F2_nuclear F2_magnetic_mean (1e-24 cm^2, p = %r)\n" % P_MAG)
        for tth, h, mem, fnuc, fmag in fl:
            fh.write("%9.4f %3d %3d %3d %3d %14.6f %14.6f\n" % (tth, h[0], h[1], h[2], len(mem), fnuc, fmag / len(mem)))
    # The noise-free calculated pattern, for the check of the engine's
    # calculated profile at the true model.
    with open(os.path.join(HERE, "calc_pattern.txt"), "w") as fh:
        fh.write("# 2theta ycalc background (noise-free, true model)\n")
        for xi, yi, bi in zip(x, ycalc, background):
            fh.write("%9.3f %14.4f %12.4f\n" % (xi, yi, bi))
    # The same nuclear structure with the k = (0, 0, 1/2) order instead: its
    # control file and noise-free pattern (run on the counts of mnf2.dat,
    # only the calculated profile is compared).
    with open(os.path.join(HERE, "true_khalf.pcr"), "w") as fh:
        fh.write(control_file(TRUE, 1, False, "khalf"))
    _, ycalc_k, _ = pattern([(tth, fnuc * len(mem)) for tth, _, mem, fnuc, _ in fl] + satellites_khalf())
    with open(os.path.join(HERE, "calc_pattern_khalf.txt"), "w") as fh:
        fh.write("# 2theta ycalc background (noise-free, k = (0,0,1/2) order along a of %r Bohr magnetons)\n" % KHALF_M)
        for xi, yi, bi in zip(x, ycalc_k, background):
            fh.write("%9.3f %14.4f %12.4f\n" % (xi, yi, bi))


if __name__ == "__main__":
    main()
