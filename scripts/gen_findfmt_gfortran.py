#!/usr/bin/python3
"""Reads data lines with the fixed formats the field scanner must build for
them, using gfortran as the independent reference of a Fortran formatted read,
and writes the fixture tests/data/findfmt_gfortran.txt.

Each case: the pattern, the data line (\\t marks a tab), the format the scanner
must build, and the values gfortran reads from the line with that format (the
line as the scanner leaves it: separator tabs turned into blanks). Reals are
given by their 32-bit pattern in hexadecimal, so the test compares them bit
for bit. Run once; the output is committed.
"""
import os
import subprocess
import sys
import tempfile

# (pattern, line, format)
CASES = [
    ("iii", "1 2 3", "(i1,i2,i2)"),
    ("iii", "1 2", "(i1,i2,i1)"),
    ("ii", "1 2 3 4", "(i1,i2)"),
    ("if", "5 2.5E-3", "(i1,f7.0)"),
    ("if3", "  12  3.5 Fe1", "(i4,f5.0,tr1,a3)"),
    ("1i", "x5", "(a1,i1)"),
    ("4", "  Fe", "(tr2,a2)"),
    ("ff", "1.5-2.3", "(f3.0,f4.0)"),
    ("fff", "1.5e-2-2.3E+1 7", "(f6.0,f7.0,f2.0)"),
    ("ii", "12-5", "(i2,i2)"),
    ("i3", "1", "(i1,tr1,a3)"),
    ("3f", "Fe 2", "(a2,f2.0)"),
    ("iiiiiii", "   3   0   1   0   2   0   1", "(i4,i4,i4,i4,i4,i4,i4)"),
    ("ff4ffii", "0.5 1.5 Fe2+  2.0 -3.5e-2 1 -2", "(f3.0,f4.0,tr1,a4,f5.0,f8.0,i2,i3)"),
    ("ffffifffi8", " 1.0D-2 .5 -.5 5. +3 12 1E3 -0.000 0 Si_4", "(f7.0,f3.0,f4.0,f3.0,i3,f3.0,f4.0,f7.0,i2,tr1,a4)"),
    ("ffi", "-1.25 +2.5", "(f5.0,f5.0,i1)"),
    ("iff", "7", "(i1,f1.0,f1.0)"),
    # A run of blanks and tabs in any mix is one separator.
    ("iii", "1 \t2 3", "(i1,i3,i2)"),
    ("ii", "1\t\t2", "(i1,i3)"),
    ("ii", "\t5 6", "(i2,i2)"),
    ("fi", "2.5\t \t-4", "(f3.0,i5)"),
    ("i2i", "1 \tFe\t 3", "(i1,tr2,a2,i3)"),
    ("i2", "8\t", "(i1,tr1,a2)"),
    # Separators of 100 and more columns.
    ("i2", "7" + " " * 150 + "Fe", "(i1,tr150,a2)"),
    ("ii", "1" + " " * 120 + "2", "(i1,i121)"),
]

FORTRAN_HEAD = """program findfmt_reads
  implicit none
  integer :: iv(20), ios
  real :: rv(20)
  character(len=20) :: av(20)
  character(len=400) :: ln
"""


def kinds(fmt):
    """Item kinds of a format built by the scanner, in order: i, f or a."""
    out = []
    for item in fmt[1:-1].split(","):
        if item.startswith("tr"):
            continue
        out.append(item[0])
    return out


def fortran_literal(text):
    # Fortran continuation-free literal; the lines hold no apostrophes.
    parts = []
    for i in range(0, len(text), 60):
        parts.append("'" + text[i:i + 60] + "'")
    return " // &\n       ".join(parts) if parts else "''"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_path = os.path.join(here, "..", "tests", "data", "findfmt_gfortran.txt")
    body = [FORTRAN_HEAD]
    for n, (pattern, line, fmt) in enumerate(CASES):
        read_line = line.replace("\t", " ")
        ks = kinds(fmt)
        refs, prints = [], []
        ni = nf = na = 0
        for k in ks:
            if k == "i":
                ni += 1
                refs.append(f"iv({ni})")
                prints.append(f"write(*,'(a,i0)',advance='no') ' i=', iv({ni})")
            elif k == "f":
                nf += 1
                refs.append(f"rv({nf})")
                prints.append(f"write(*,'(a,z8.8)',advance='no') ' f=', transfer(rv({nf}), 0)")
            else:
                na += 1
                refs.append(f"av({na})")
                prints.append(f"write(*,'(a,a,a)',advance='no') ' a=[', trim(av({na})), ']'")
        body.append(f"  ln = {fortran_literal(read_line)}")
        body.append(f"  iv = -999; rv = -999.0; av = '?'")
        body.append(f"  read(ln, '{fmt}', iostat=ios) {', '.join(refs)}")
        body.append(f"  write(*,'(a,i0)',advance='no') 'case {n} ios=', ios")
        body.extend("  " + p for p in prints)
        body.append("  write(*,*)")
    body.append("end program findfmt_reads\n")

    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "reads.f90")
        exe = os.path.join(tmp, "reads")
        with open(src, "w") as f:
            f.write("\n".join(body))
        subprocess.run(["gfortran", "-ffree-line-length-none", src, "-o", exe], check=True)
        res = subprocess.run([exe], check=True, capture_output=True, text=True).stdout.splitlines()

    rows = []
    for n, (pattern, line, fmt) in enumerate(CASES):
        toks = res[n].split()
        assert toks[0] == "case" and toks[1] == str(n), res[n]
        if toks[2] != "ios=0":
            sys.exit(f"gfortran could not read case {n}: {res[n]}")
        values = " ".join(toks[3:])
        rows.append(f"{pattern}|{line.replace(chr(9), chr(92) + 't')}|{fmt}|{values}")
    with open(out_path, "w") as f:
        f.write("# pattern|line (\\t a tab)|format the scanner builds|values gfortran reads with it\n")
        f.write("# (i= integer, f= 32-bit real as hex bits, a=[word]); written by scripts/gen_findfmt_gfortran.py\n")
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
