#!/usr/bin/env python3
"""Runs the head of a two-pattern control file that the engine guide shows in
its section "Several patterns", completed with the rest of the rutile
example's job for two patterns, and checks what the section says of the run.

    guide_patterns.py <bin dir> <source tree>

The two data files are copies of examples/rutile_xy/rutile.dat. The run must
end with the status 0, write one profile file per pattern, give agreement
factors for each pattern, and rewrite the control file in the multi-pattern
form with the weights normalised. The scratch folder is removed.
"""
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Everything after the output lines: instrument, cycle and ranges, the
# parameters of each pattern, and the phase with one profile block a pattern.
# The cell shares its codes, scale, zero and background are each pattern's own.
TAIL = """!
! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz ->Patt# 1
 1.540560 1.540560  0.0000   70.000 20.0000  1.0000  0.0000    0.00    0.0000
!
! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz ->Patt# 2
 1.540560 1.540560  0.0000   70.000 20.0000  1.0000  0.0000    0.00    0.0000
!
!NCY  Eps  R_at  R_an  R_pr  R_gl
 20  0.10  1.00  1.00  1.00  1.00
!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#: 1
    20.0000   0.020000    120.0000   0.000   0.000
!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#: 2
    20.0000   0.020000    120.0000   0.000   0.000
!
      12    !Number of refined parameters
!
!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1
  0.00000  11.00  0.00000   0.00  0.00000   0.00 0.000000    0.00   0
!   Background coefficients/codes  for Pattern#  1
  100.00      0.0000      0.0000      0.0000      0.0000      0.0000
    21.000      31.000      41.000       0.000       0.000       0.000
!
!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 2
  0.00000  61.00  0.00000   0.00  0.00000   0.00 0.000000    0.00   0
!   Background coefficients/codes  for Pattern#  2
  100.00      0.0000      0.0000      0.0000      0.0000      0.0000
    71.000      81.000      91.000       0.000       0.000       0.000
!-------------------------------------------------------------------------------
Rutile
!
!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More
   2   0   0   0   0   0   0        0.0000   0   0
!Contributions (0/1) of this phase to the  2 patterns
 1 1
!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1
   0   7    0      0      0
! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  1
  0.000  0.000  1.000  1.000  0.000  0.000  0.000
!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  2
   0   7    0      0      0
! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  2
  0.000  0.000  1.000  1.000  0.000  0.000  0.000
!
P 42/m n m               <--Space group symbol
!Atom Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes
Ti   TI      0.00000  0.00000  0.00000  0.50000   0.12500   0   0   0    0
                0.00     0.00     0.00     0.00      0.00
O    O       0.30000  0.30000  0.00000  0.50000   0.25000   0   0   0    0
                0.00     0.00     0.00     0.00      0.00
"""

BLOCK = """!-------> Profile Parameters for Pattern #  {n}
!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model
  0.50000E-02   0.00000   0.00000   0.00000   0.00000   0.00000       0
   {scale}     0.000     0.000     0.000     0.000     0.000
!       U         V          W           X          Y        GauSiz   LorSiz Size-Model
   0.020000  -0.010000   0.010000   0.000000   0.020000   0.000000   0.000000    0
      0.000      0.000      0.000      0.000      0.000      0.000      0.000
!     a          b         c        alpha      beta       gamma      #Cell Info
   4.590000   4.590000   2.955000  90.000000  90.000000  90.000000
  111.00000  111.00000  121.00000    0.00000    0.00000    0.00000
!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L
  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000
     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00
"""


def guide_head(guide):
    at = guide.find('<h3 id="multi">')
    if at < 0:
        return None
    m = re.search(r"<pre>(.*?)</pre>", guide[at:], re.S)
    return html.unescape(m.group(1)).lstrip("\n") if m else None


def main():
    bin_dir, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with open(os.path.join(source, "docs", "tessicon.html"), encoding="utf-8") as f:
        head = guide_head(f.read())
    if not head or not head.startswith("Rutile") or "NPATT" not in head:
        print("the guide has no section id=\"multi\" showing the head of a two-pattern file")
        return 1
    names = [l.strip() for l in head.splitlines() if l.strip().endswith(".dat")]
    if len(names) != 2:
        print("the guide's two-pattern head names %d data files, not 2" % len(names))
        return 1
    scratch = tempfile.mkdtemp(prefix="guide_patterns_", dir=os.environ.get("TMPDIR"))
    try:
        for name in names:
            shutil.copy(os.path.join(source, "examples", "rutile_xy", "rutile.dat"), os.path.join(scratch, name))
        text = head.rstrip("\n") + "\n" + TAIL + BLOCK.format(n=1, scale=" 51.00000") + BLOCK.format(n=2, scale="101.00000")
        with open(os.path.join(scratch, "rutile2.pcr"), "w", encoding="utf-8") as f:
            f.write(text)
        r = subprocess.run([os.path.join(bin_dir, "tessicon"), "rutile2"], cwd=scratch, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if r.returncode != 0:
            print("the two-pattern job of the guide ended with the status %d:\n%s" % (r.returncode, r.stdout[-3000:]))
            return 1
        faults = []
        for n in (1, 2):
            if not os.path.isfile(os.path.join(scratch, "rutile2_%d.prf" % n)):
                faults.append("no rutile2_%d.prf" % n)
            if not re.search(r"R-Factors:.*Patt#:\s+%d\b" % n, r.stdout):
                faults.append("no agreement factors of pattern %d on the console" % n)
        if "Convergence reached" not in r.stdout:
            faults.append("no convergence")
        with open(os.path.join(scratch, "rutile2.pcr"), encoding="utf-8") as f:
            rewritten = [l for l in f.read().split("\n") if not l.startswith("!")]
        if not (len(rewritten) > 2 and rewritten[1].startswith("NPATT") and rewritten[2].split()[1:3] == ["0.500", "0.500"]):
            faults.append("the rewritten file does not begin with NPATT and the weights 0.500 0.500")
        if faults:
            print("the guide's two-pattern job: " + "; ".join(faults))
            return 1
        print("the guide's two-pattern job refined both patterns")
        return 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
