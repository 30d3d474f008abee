#!/usr/bin/python3
"""Reference data of the molecules module, generated once and committed:

  tests/data/molecule_zmatrix_openbabel.txt
      Z-matrices in the library's convention and the Cartesian positions that
      Open Babel (Debian's python3-openbabel) builds from them. The library's
      torsion sign is the opposite of IUPAC's, so every torsion is negated
      before Open Babel reads it.
  tests/data/molecule_formula_weights.txt
      Formula weights of a few empirical formulas from python3-periodictable.
  tests/data/molecule_listing_golden.txt
      The listings of two molecules printed by a small Fortran program
      (gfortran) with the listing's edit descriptors.

Run with Debian's interpreter: /usr/bin/python3 scripts/gen_molecule_reference.py
"""
import os
import subprocess
import tempfile

import periodictable
from openbabel import openbabel as ob

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data")

# Z-matrices: (symbol, ref1, dist, ref2, angle, ref3, torsion) in the
# library's torsion convention.
ZMATRICES = {
    "ethanol": [
        ("C", 0, 0.0, 0, 0.0, 0, 0.0),
        ("C", 1, 1.529, 0, 0.0, 0, 0.0),
        ("O", 2, 1.428, 1, 109.2, 0, 0.0),
        ("H", 3, 0.961, 2, 108.9, 1, -61.3),
        ("H", 1, 1.093, 2, 110.4, 3, 178.7),
        ("H", 1, 1.092, 2, 110.9, 3, -60.2),
        ("H", 1, 1.094, 2, 110.1, 3, 58.9),
        ("H", 2, 1.097, 1, 110.3, 3, 121.4),
        ("H", 2, 1.096, 1, 110.0, 3, -119.8),
    ],
    "branch": [
        ("N", 0, 0.0, 0, 0.0, 0, 0.0),
        ("C", 1, 1.47, 0, 0.0, 0, 0.0),
        ("C", 1, 1.46, 2, 111.5, 0, 0.0),
        ("C", 2, 1.52, 1, 112.3, 3, 65.0),
        ("O", 4, 1.21, 2, 121.0, 1, -170.5),
        ("Cl", 3, 1.78, 1, 108.0, 2, -95.0),
        ("H", 1, 1.01, 2, 109.0, 4, 130.0),
    ],
}


def zmatrix_openbabel(rows):
    lines = ["#", "", " reference", "", "0 1"]
    for k, (s, r1, d, r2, a, r3, t) in enumerate(rows):
        if k == 0:
            lines.append(s)
        elif k == 1:
            lines.append(f"{s} {r1} {d:.6f}")
        elif k == 2:
            lines.append(f"{s} {r1} {d:.6f} {r2} {a:.6f}")
        else:
            lines.append(f"{s} {r1} {d:.6f} {r2} {a:.6f} {r3} {-t:.6f}")
    conv = ob.OBConversion()
    conv.SetInFormat("gzmat")
    mol = ob.OBMol()
    if not conv.ReadString(mol, "\n".join(lines) + "\n\n"):
        raise RuntimeError("Open Babel could not read the Z-matrix")
    if mol.NumAtoms() != len(rows):
        raise RuntimeError("Open Babel lost atoms")
    return [(a.GetX(), a.GetY(), a.GetZ()) for a in ob.OBMolAtomIter(mol)]


def write_zmatrices():
    with open(os.path.join(DATA, "molecule_zmatrix_openbabel.txt"), "w") as f:
        f.write("# Z-matrices (library torsion sign, opposite to IUPAC) and Open Babel's Cartesian positions.\n")
        f.write("# molecule <name> <atoms>; then per atom: symbol r1 d r2 angle r3 torsion x y z\n")
        for name, rows in ZMATRICES.items():
            xyz = zmatrix_openbabel(rows)
            f.write(f"molecule {name} {len(rows)}\n")
            for (s, r1, d, r2, a, r3, t), (x, y, z) in zip(rows, xyz):
                f.write(f"{s} {r1} {d:.6f} {r2} {a:.6f} {r3} {t:.6f} {x:.8f} {y:.8f} {z:.8f}\n")


FORMULAS = {
    "H12C6O6": {"H": 12, "C": 6, "O": 6},
    "Cl2Fe1": {"Fe": 1, "Cl": 2},
    "H4C1D2": {"H": 4, "C": 1, "D": 2},
    "C6Ze2": {"C": 6},  # the zero scatterer weighs nothing
    "H12C6N2O6S1": {"H": 12, "C": 6, "N": 2, "O": 6, "S": 1},
}


def write_formulas():
    with open(os.path.join(DATA, "molecule_formula_weights.txt"), "w") as f:
        f.write("# formula and its weight (g/mol) from python3-periodictable\n")
        for formula, counts in FORMULAS.items():
            w = sum(n * getattr(periodictable, e).mass for e, n in counts.items())
            f.write(f"{formula} {w:.6f}\n")


# The listing of two molecules, written with the listing's formats by gfortran.
FORTRAN = r"""
program listing
  implicit none
  character(len=6) :: nam(3) = (/ 'C1    ', 'O12345', 'Du    ' /)
  character(len=4) :: sym(3) = (/ 'C   ', 'O   ', 'DU  ' /)
  real :: x(3,3), c(3), an(3), t(6), mt(6), s(3,3), ms(3,3), e(3,3), b(3), o(3), mx(3,3), mb(3), mo(3)
  integer :: cn(3,3), i
  x = reshape((/ 0.0, 0.0, 0.0,  1.2345, -0.5, 2.0,  -1.0, 1.0, 0.25 /), (/3,3/))
  cn = reshape((/ 0,0,0, 1,0,0, 2,1,0 /), (/3,3/))
  b = (/ 0.5, 1.25, 3.0 /); o = (/ 1.0, 0.5, 1.0 /)
  mx = 0.0; mb = 0.0; mo = 0.0
  mx(1,2) = 11.0; mo(3) = 0.00002
  c = (/ 0.25, 0.5, 0.125 /); an = (/ 10.0, 20.0, -30.0 /)
  t = (/ 0.01, 0.02, 0.03, 0.0, 0.0, 0.001 /); mt = (/ 21., 0., 0., 0., 0., 0. /)
  s = reshape((/ 1.,4.,7., 2.,5.,8., 3.,6.,9. /), (/3,3/)); ms = 0.0; ms(2,3) = 31.0
  e = reshape((/ 1.,0.,0., 0.,0.,-1., 0.,1.,0. /), (/3,3/))
  ! placed molecule, polar angles, tensors T and S
  write(*,'(/,/,a,a)') ' =>  MOLECULE of name :  ', 'placed'
  write(*,'(a)') '            Type of Molecular description: FRACTIONAL COORDINATES'
  write(*,'(a,i3)') '                          Number of atoms: ', 3
  write(*,'(a,3f11.5)') '         Fractional coordinates of centre: ', c
  write(*,'(a,3f11.5)') '                         Refinement codes: ', (/ 1.0, 0.0, 0.0 /)
  write(*,'(a,3f11.5,a,3f9.5,a)') '   Orientation POLAR angles (PHI,THE,CHI): ', an, ' (radians:', &
       dble(an)*0.017453292519943295d0, ')'
  write(*,'(a,3f11.5)') '                         Refinement codes: ', (/ 0.0, 0.0, 0.0 /)
  write(*,'(a,6f11.5)') '       T-tensor (T11,T22,T33,T12,T13,T23): ', t
  write(*,'(a,6f11.5)') '                         Refinement codes: ', mt
  write(*,'(a,3f11.5,5x,3f11.5)') '       S-tensor             (S11,S12,S13): ', s(1,:), ms(1,:)
  write(*,'(a,3f11.5,5x,3f11.5)') '     + Refinement codes     (S21,S22,S23): ', s(2,:), ms(2,:)
  write(*,'(a,3f11.5,5x,3f11.5)') '                            (S31,S32,S33): ', s(3,:), ms(3,:)
  write(*,'(t29,a)') 'Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ '
  do i = 1, 3
    write(*,'(t29,a,2x,a,3f12.5,3i4,2f12.5)') nam(i), sym(i), x(:,i), cn(:,i), b(i), o(i)
    if (any(abs(mx(:,i)) > 0.00001) .or. abs(mb(i)) > 0.00001 .or. abs(mo(i)) > 0.00001) &
      write(*,'(t41,3f12.5,12x,2f12.5)') mx(:,i), mb(i), mo(i)
  end do
  write(*,'(/,/,a,a,a,3f10.5)') '  => Geometrical centre of molecule ( ', 'placed', ' ):', sum(x,2) * (1.0/3.0)
  write(*,'(/,a,a,a)') '  => Euler Matrix of molecule ( ', 'placed', ' ):'
  do i = 1, 3
    write(*,'(t29,3f10.5)') e(i,:)
  end do
  ! the same atoms as a free Cartesian molecule: the DU atom is left out of the centre
  write(*,'(/,/,a,a)') ' =>  MOLECULE of name :  ', 'free'
  write(*,'(a)') '            Type of Molecular description: CARTESIAN COORDINATES'
  write(*,'(a,i3)') '                          Number of atoms: ', 3
  write(*,'(t29,a)') 'Atom    Type        XC          YC          ZC    N1  N2  N3 '
  do i = 1, 3
    write(*,'(t29,a,2x,a,3f12.5,3i4)') nam(i), sym(i), x(:,i), cn(:,i)
  end do
  write(*,'(/,/,a,a,a,3f10.5)') '  => Geometrical centre of molecule ( ', 'free', ' ):', &
       (x(:,1) + x(:,2)) * (1.0/3.0)
  write(*,'(/,a,a,a)') '  => Euler Matrix of molecule ( ', 'free', ' ):'
  do i = 1, 3
    write(*,'(t29,3f10.5)') 0.0, 0.0, 0.0
  end do
end program listing
"""


def write_listing():
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "listing.f90")
        exe = os.path.join(tmp, "listing")
        with open(src, "w") as f:
            f.write(FORTRAN)
        subprocess.run(["gfortran", "-O0", "-o", exe, src], check=True)
        out = subprocess.run([exe], check=True, capture_output=True, text=True).stdout
    with open(os.path.join(DATA, "molecule_listing_golden.txt"), "w") as f:
        f.write(out)


if __name__ == "__main__":
    write_zmatrices()
    write_formulas()
    write_listing()
