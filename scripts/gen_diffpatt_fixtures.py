#!/usr/bin/python3
"""Writes the observed-pattern fixtures of the library's pattern readers
(tests/data/diffpatt/) and the table of what each must read:
cases.tsv, one row a file: file, mode, npts, xmin, step, xmax, checked
points "i:y:variance" separated by ";", the message ("" when the file reads)
and the instrument text. Expected values are computed here from the layouts,
independently of the readers."""
import math
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "diffpatt")
rows = []


def put(name, text):
    with open(os.path.join(OUT, name), "w", newline="") as f:
        f.write(text)


def row(name, mode, npts="", xmin="", step="", xmax="", pts=(), msg="", instr=""):
    def g(v):
        return "" if v == "" else repr(float(v)) if not isinstance(v, int) else str(v)
    p = ";".join(f"{i}:{y!r}:{s!r}" for i, y, s in pts)
    rows.append("\t".join([name, mode, g(npts), g(xmin), g(step), g(xmax), p, msg, instr]))


def counts(n, base=100):
    return [base + (i * 37) % 251 for i in range(n)]


# Free format: a comment line, the range line, counts across lines.
c = counts(201)
lines = ["! SiC test pattern, free format   title columns start here" , "10.0 0.05 20.0"]
lines += [" ".join(str(v) for v in c[k:k + 10]) for k in range(0, 201, 10)]
put("free.dat", "\n".join(lines) + "\n")
t = lines[0]
row("free.dat", "", 201, 10.0, 0.05, 20.0, [(1, c[0], c[0]), (201, c[200], c[200])], instr="  0  - Free format")
put("free_10pts.dat", "title\n10.0 0.1 10.9\n" + " ".join(["5"] * 10) + "\n")
row("free_10pts.dat", "DEFAULT", msg=" Error in Intensity file, check your instr parameter!")
put("free_11pts.dat", "title\n10.0 0.1 11.0\n" + " ".join(["5"] * 11) + "\n")
row("free_11pts.dat", "DEFAULT", 11, 10.0, 0.1, 11.0, [(11, 5, 5)])
put("free_8bad.dat", "".join(f"bad line {k}\n" for k in range(8)) + "10 0.1 12\n")
row("free_8bad.dat", "", msg=" Error on Intensity file, check your instr parameter")
put("free_7bad.dat", "".join(f"bad line {k}\n" for k in range(7)) + "10 0.1 12\n" + " 1" * 21 + "\n")
row("free_7bad.dat", "", 21, 10.0, 0.1, 12.0, [(21, 1, 1)])
put("free_short.dat", "t\n10 0.1 12\n1 2 3" + " " * 60 + "\n")
row("free_short.dat", "", msg=" Error in Intensity file, check your instr parameter")
put("free_huge.dat", "t\n0 0.001 1000000\n1 2 3\n")
row("free_huge.dat", "", msg=" Error in Intensity file, number of points = *")
bank = "BANK" + f"{1:5d}{12:5d}".ljust(37) + " " * 5 + f"{5.0:12.4f}{0.25:12.4f}"
put("free_bank.dat", bank + "\n" + " ".join(str(v) for v in range(1, 13)) + "\n")
row("free_bank.dat", "", 12, 5.0, 0.25, 5.0 + 11 * 0.25, [(12, 12, 12)])
put("free_bank_bad.dat", "BANK   x   y\n1 2 3\n")
row("free_bank_bad.dat", "", msg=" Error in Intensity file, check your instr parameter!")
put("free_tof.dat", "t\n170 0.5 180.5\n" + " 3" * 22 + "\n")
row("free_tof.dat", "", 22, 170.0, 0.5, 180.5, [(22, 3, 3)])

# XY-sigma.
xs = [10.0 + 0.02 * k for k in range(50)]
ys = [100.0 + k for k in range(50)]
put("xys_three.dat", "some title line\n" + "".join(f"{x:.2f} {y:.1f} {2.0:.1f}\n" for x, y in zip(xs, ys)))
row("xys_three.dat", "XYSIGMA", 50, 10.0, 0.02, 10.98, [(1, 100.0, 4.0), (50, 149.0, 4.0)], instr=" 10  - XYSIGMA")
put("xys_two.dat", "two columns\n" + "".join(f"{x:.2f} {y:.1f}\n" for x, y in zip(xs, ys)))
row("xys_two.dat", "xysigma", 50, 10.0, 0.02, 10.98, [(1, 100.0, 100.0), (50, 149.0, 149.0)], instr=" 10  - xysigma")
mixed = "".join((f"{x:.2f} {y:.1f} 3.0\n" if k % 2 == 0 else f"{x:.2f} {y:.1f}\n")
                for k, (x, y) in enumerate(zip(xs, ys)))
put("xys_mixed.dat", "mixed\n" + mixed)
row("xys_mixed.dat", "XYSIGMA", 50, 10.0, 0.02, 10.98, [(1, 100.0, 9.0), (2, 101.0, 1.0)])
z = "".join(f"{x:.2f} {y:.1f} 1.0\n" for x, y in zip(xs[:5], ys[:5])) + "0 0 0\n" + \
    "".join(f"{x:.2f} {y:.1f} 1.0\n" for x, y in zip(xs[6:14], ys[6:14])) + "0 0 0\n" + \
    "".join(f"{x:.2f} {y:.1f} 1.0\n" for x, y in zip(xs[14:20], ys[14:20]))
put("xys_zeros.dat", "zeros\n" + z)
row("xys_zeros.dat", "XYSIGMA", 14, 10.0, "", 10.26, [(6, 1.0e-6, 1.0), (14, 113.0, 1.0)])
put("xys_inter.dat", "XYDATA interpolated\nINTER 1.0 1.0 1 0.02\nTEMP 295.5\n!\n!\n!\n" +
    "".join(f"{10.0 + 0.01 * k:.2f} {200.0:.1f} 1.0\n" for k in range(100)))
row("xys_inter.dat", "XYSIGMA", 50, 10.0, 0.02, 10.98, [(1, 200.0, 1.0), (50, 200.0, 1.0)])
put("xys_inter_small.dat", "XYDATA interpolated\nINTER 1.0 1.0 1 0.0001\n!\n!\n!\n!\n" +
    "".join(f"{10.0 + 0.5 * k:.2f} {200.0:.1f} 1.0\n" for k in range(20)))
row("xys_inter_small.dat", "XYSIGMA", 20, 10.0, 0.5, 19.5, [(20, 200.0, 1.0)])
put("xys_inter_bad.dat", "XYDATA\nINTER x y\n!\n!\n!\n!\n10 1 1\n11 1 1\n")
row("xys_inter_bad.dat", "XYSIGMA", msg=" Error reading")
put("xys_one.dat", "one point\n10 5 1\n")
row("xys_one.dat", "XYSIGMA", msg=" Error in Intensity file, Number of points negative or zero!")
put("xys_empty.dat", "")
row("xys_empty.dat", "XYSIGMA", msg=" Error in Intensity file, Number of points negative or zero!")
put("xys_badline.dat", "t\n10 1 1\n11 2 1\n12 x 1\n")
row("xys_badline.dat", "XYSIGMA", msg=" Error reading X,Y, Sigma in profile DATA file")
put("xys_factors.dat", "XYDATA factors\nINTER 2.0 3.0 0 0.0\n!\n!\n!\n!\n10 4 1\n11 5 2\n12 6 0\n")
row("xys_factors.dat", "XYSIGMA", 3, 20.0, 2.0, 24.0, [(1, 12.0, 9.0), (2, 15.0, 36.0), (3, 18.0, 1.0)])

# Variable counting time: 5 pairs a line, (F6.0, F10.0).
put("timevar.dat", "time variable\nl2\nl3\nl4\n10.0 0.1 10.1\n" + f"{1.0:6.1f}{100.0:10.1f}{2.0:6.1f}{200.0:10.1f}\n")
row("timevar.dat", "TIMEVARIABLE", 2, 10.0, 0.1, 10.1, [(1, 150.0, 150.0), (2, 150.0, 150.0)],
    instr=" 11  - TIMEVARIABLE")
put("timevar_zero.dat", "t\nl2\nl3\nl4\n10.0 0.1 10.1\n" + f"{0.0:6.1f}{100.0:10.1f}{2.0:6.1f}{200.0:10.1f}\n")
row("timevar_zero.dat", "TIMEVARIABLE", msg=" Zero time in *.DAT")

# Code 6: title, step, xmin, monitors, (10(I2,F6.0)) lines, end marker.
L = []
for j in range(200):
    L.append("".join(f"{1:2d}{100 + j:6.0f}" for _ in range(10)))
L.append(f"{1:2d}{-1000:6.0f}" + "".join(f"{1:2d}{0:6.0f}" for _ in range(9)))
put("code6.dat", "code 6 title\n" + " " * 16 + f"{0.05:8.3f}\n" + f"{5.0:8.3f}\n" + f"{1000.0:8.0f}{0.5:8.1f}\n" +
    "\n".join(L) + "\n")
row("code6.dat", "HRES", 1990, 5.0, 0.05, 5.0 + 1989 * 0.05, [(1, 100, 100), (1990, 298, 298)],
    instr="  6  - HRES")
# Code 1: range line, (10(I2,F6.0)) pairs.
put("code1.dat", "10.0 0.1 11.0\n" + "".join(f"{2:2d}{50:6.0f}" for _ in range(10)) + "\n" +
    f"{0:2d}{0:6.0f}\n")
row("code1.dat", "OLDTA", 11, 10.0, 0.1, 11.0, [(1, 50, 25), (11, 1.0, 1.0)])
# Code 3.
l4 = f"{12345.0:13.0f}" + " " * 10 + f"{10.0:8.3f}" + " " * 45 + f"{0.1:9.3f}{290.0:9.3f}{0.0:9.3f}{291.0:9.3f}"
put("code3.dat", "code 3 title\nl2\nl3\n" + l4 + "\n" + f"{12:4d}\n" +
    "".join(f"{(0 if k == 0 else 2):2d}{40.0 + k:8.0f}" for k in range(10)) + "\n" +
    f"{-1:2d}{7.0:8.0f}{2:2d}{0.0:8.0f}\n999\n")
row("code3.dat", "MDET", 12, 10.0, 0.1, 10.0 + 11 * 0.1, [(1, 40, 40), (2, 41, 20.5), (11, 7, 7), (12, 1.0, 0.5)])
# Code 4: counts and sigma lines.
c4 = list(range(1, 31))
c4[13] = 0
lines = ["! comment", "code 4 title ignored as range? no", ]
put("code4.dat", "  ! comment\n10.0 0.1 12.9\n" +
    "".join("".join(f"{v:8.1f}" for v in c4[k:k + 10]) + "\n" + "".join(f"{2.0:8.1f}" for _ in range(10)) + "\n"
            for k in range(0, 30, 10)))
row("code4.dat", "ALTSIG", 30, 10.0, 0.1, 12.9, [(1, 1, 4.0), (14, 13, 4.0), (30, 30, 4.0)])
# Code 5: header with temperatures and monitors.
put("code5.dat", "code 5\nl2\nl3\n" + f"{12:6d} {10.5:10.3f}{11.5:10.3f}{0:5d}{2000.0:10.1f}{1000.0:10.1f}\n" +
    f"{20.0:10.3f}{0.2:10.3f}{22.2:10.3f}\n" + " ".join(str(10 * k) for k in range(1, 13)) + "\n")
row("code5.dat", "HDRMON", 12, 20.0, 0.2, 22.2, [(1, 10, 20), (12, 120, 240)])
put("code5_sig.dat", "code 5\nl2\nl3\n" + f"{3:6d} {10.5:10.3f}{11.5:10.3f}{1:5d}{2000.0:10.1f}{1000.0:10.1f}\n" +
    f"{20.0:10.3f}{0.2:10.3f}{20.4:10.3f}\n0 5 6\n3 0 2\n")
row("code5_sig.dat", "HDRMON", 3, 20.0, 0.2, 20.4, [(1, 1.0e-4, 9.0), (2, 5, 1.0), (3, 6, 4.0)])
put("code5_huge.dat", "code 5\nl2\nl3\n" + f"{999999:6d} {0.0:10.3f}{0.0:10.3f}{0:5d}{1.0:10.1f}{1.0:10.1f}\n" +
    f"{20.0:10.3f}{0.2:10.3f}{20.4:10.3f}\n1 2\n")
row("code5_huge.dat", "HDRMON", msg=" Error in Intensity file, number of points = 999999 is more than the file can hold!")
# Code 8.
c8 = [float(k + 1) for k in range(21)]
put("code8.dat", "code 8\nl2\n10 0.1 12\n" + "".join("".join(f"{v:8.1f}" for v in c8[k:k + 10]) + "\n"
                                                for k in range(0, 21, 10)) +
    "".join("".join(f"{3.0:8.1f}" for v in c8[k:k + 10]) + "\n" for k in range(0, 21, 10)))
row("code8.dat", "CSIG", 21, 10.0, 0.1, 12.0, [(1, 1, 9.0), (21, 21, 9.0)])
put("code8_nosig.dat", "code 8\nl2\n10 0.1 12\n" + "".join("".join(f"{v:8.1f}" for v in c8[k:k + 10]) + "\n"
                                                      for k in range(0, 21, 10)))
row("code8_nosig.dat", "CSIG", 21, 10.0, 0.1, 12.0, [(4, 4, 4), (21, 21, 21)])
put("code8_low.dat", "code 8\nl2\n10 0.1 11.8\n")
row("code8_low.dat", "CSIG", msg=" Number of points too low! check your instr parameter!")
put("code8_cut.dat", "code 8\nl2\n10 0.1 12\n" + "".join(f"{v:8.1f}" for v in c8[:10]) + "\n")
row("code8_cut.dat", "CSIG", 10, 10.0, 0.1, 10.9, [(10, 10, 10)])

# GSAS.
def gsas_std(n, c1, c2, first=1):
    vals = [(0 if k == 1 else 1, float(100 + k) if k != 2 else 0.0) for k in range(n)]
    body = "".join("".join(f"{a:2d}{b:6.0f}" for a, b in vals[k:k + 10]) + "\n" for k in range(0, n, 10))
    return f"BANK {first} {n} {(n + 9) // 10} CONST {c1} {c2} 0 0 STD\n" + body, vals
body, vals = gsas_std(25, 1000.0, 5.0)
put("gsas_std.gsa", "GSAS title\n" + "\n" * 5 + body)
row("gsas_std.gsa", "GSAS", 25, 10.0, 0.05, 10.0 + 24 * 0.05, [(1, 100, 100), (2, 101, 101), (3, 1.0, 1.0),
                                                               (25, 124, 124)], instr=" 12  - GSAS")
put("gsas_line8.gsa", "GSAS title\n" + "\n" * 6 + body)
row("gsas_line8.gsa", "GSAS", msg=" => Error in the input GSAS-file: BANK not found!")
put("gsas_esd.gsa", "esd title\nBANK 1 6 2 CONST 2000.0 10.0 0 0 ESD\n" +
    "".join(f"{100.0 + k:8.1f}{3.0:8.1f}" for k in range(5)) + "\n" + f"{200.0:8.1f}{4.0:8.1f}\n")
row("gsas_esd.gsa", "GSAS", 6, 20.0, 0.1, 20.5, [(1, 100, 9.0), (6, 200, 16.0)])
alt = "".join(f"{32.0 * (1000 + 10 * k):8.0f}{50.0:7.2f}{2.0:5.1f}" for k in range(4)) + "\n"
alt += "".join(f"{32.0 * (1040 + 10 * k):8.0f}{50.0:7.2f}{2.0:5.1f}" for k in range(4)) + "\n"
put("gsas_ralf.gsa", "ralf\nBANK 1 8 2 RALF 32000 320 0 0 ALT\n" + alt)
row("gsas_ralf.gsa", "GSAS", 7, 1000.0, 10.0, 1060.0, [(1, 5000.0, 40000.0), (7, 5000.0, 40000.0)])
put("gsas_altconst.gsa", "alt const\nBANK 1 8 2 CONST 1000 10 0 0 ALT\n" + alt)
row("gsas_altconst.gsa", "GSAS", 8, 1000.0, 10.0, 1070.0, [(1, 50.0, 4.0), (8, 50.0, 4.0)])
put("gsas_short.gsa", "short\nBANK 1 40 4 CONST 1000.0 5.0 0 0 STD\n" + "".join(f"{1:2d}{10:6.0f}" for _ in range(10)) + "\n")
row("gsas_short.gsa", "GSAS", msg=" => Error in the input GSAS-file: fewer data than NCHAN!")
put("gsas_huge.gsa", "huge\nBANK 1 1000000000 1 CONST 1000.0 5.0 0 0 STD\n" + " 1    10\n")
row("gsas_huge.gsa", "GSAS", msg=" Error in Intensity file, NCHAN = 1000000000 is more than the file can hold!")
put("gsas_nofields.gsa", "t\nBANK 1 10\n")
row("gsas_nofields.gsa", "GSAS", msg=" => Error in the input GSAS-file: the BANK line lacks its numbers!")

# PANalytical CSV, UDF, JCP, XRDML.
put("pan.csv", "Title 1,Sample A\nK-Alpha1 wavelength,1.54060\nK-Alpha2 wavelength,1.54443\n"
    "Ratio K-Alpha2/K-Alpha1,0.5\nData angle range,10.00,10.06\nScan step size,0.02\nNo. of points,5\n"
    "[Scan points]\nAngle,Intensity\n10.00,153\n10.02 0\n10.04,160\n")
row("pan.csv", "PANALYTICAL", 3, 10.0, 0.02, 10.06, [(1, 153, 153), (2, 0, 1.0), (3, 160, 160)],
    instr=" 13  - PANALYTICAL")
udf_vals = [100 + k for k in range(21)]
udf = "SampleIdent,Sample5 ,/\nLabdaAlpha1,          1.54060,/\nDataAngleRange,   10.0000, 10.4000,/\n" \
      "ScanStepSize,    0.020,/\nRawScan\n"
for k in range(0, 21, 8):
    udf += ",".join(f"{v:8d}" for v in udf_vals[k:k + 8]) + "\n"
put("pan.udf", udf)
row("pan.udf", "PANALYTICAL", 21, 10.0, 0.02, 10.4, [(1, 100, 100), (21, 120, 120)])
jcp = "##TITLE= jcp test\n##$WAVELENGTH ALPHA1= 1.5406\n## FIRSTX= 20.0\n## LASTX= 20.22\n## DELTAX= 0.02\n" \
      "## NPOINTS= 12\n## XYDATA= X++<Y..Y>\n"
for k in range(0, 15, 5):
    jcp += f"{20.0 + 0.02 * k:9.2f} " + "".join(f"{12345 + k + j:11d}" for j in range(5)) + "\n"
jcp += "## END=\n"
put("pan.jcp", jcp)
row("pan.jcp", "PANALYTICAL", 12, 20.0, 0.02, 20.22, [(1, 12.345, 12.345), (2, 12.346, 12.346), (12, 12.356, 12.356)])
put("pan_noend.jcp", jcp.replace("## END=\n", ""))
row("pan_noend.jcp", "PANALYTICAL", msg=" Error reading a profile JCP-DATA file: end of file")
xrd = '<?xml version="1.0"?>\n<dataPoints>\n<positions axis="2Theta" unit="deg">\n' \
      '<startPosition>10.00</startPosition>\n<endPosition>10.04</endPosition>\n</positions>\n' \
      '<intensities unit="counts">  5 6 7  </intensities>\n</dataPoints>\n'
put("pan.xrdml", xrd)
row("pan.xrdml", "PANALYTICAL", 3, 10.0, 0.02, 10.04, [(1, 5, 5), (3, 7, 7)])
put("pan_quote.xrdml", xrd.replace('axis="2Theta"', "axis='2Theta'"))
row("pan_quote.xrdml", "PANALYTICAL", msg=" Error reading a profile XRDML-DATA file: end of file")
put("pan_one.xrdml", xrd.replace("  5 6 7  ", "5"))
row("pan_one.xrdml", "PANALYTICAL", msg=" Error reading a profile XRDML-DATA file: a single intensity gives no step")
put("pan.txt", "nothing\n")
row("pan.txt", "PANALYTICAL",
    msg=' Error: the extension ".TXT" is not one of a PANALYTICAL file (.CSV, .UDF, .JCP, .XRDML)')

# Socabim UXD.
put("uxd_tab.uxd", "; comment\n_2THETA=10.0\n_STEPSIZE=0.02\n_STEPCOUNT=4\n_2THETACOUNTS\n" +
    "".join(f"{10.0 + 0.02 * k:.2f}\t{100 + k}\n" for k in range(4)))
row("uxd_tab.uxd", "SOCABIM", 4, 10.0, 0.02, 10.06, [(1, 100, 100), (4, 103, 103)], instr="  9  - SOCABIM")
put("uxd_counts.uxd", "_2THETA=5.0\n_STEPSIZE=0.1\n_STEPCOUNT=20\n_COUNTS\n" +
    " ".join(str(k) for k in range(1, 9)) + "\n" + " ".join(str(k) for k in range(9, 17)) + "\n")
row("uxd_counts.uxd", "socabim", 16, 5.0, 0.1, 6.5, [(1, 1, 1), (8, 8, 8), (16, 16, 16)])
put("uxd_cps.uxd", "_2THETA=5.0\n_STEPSIZE=0.1\n_STEPTIME=2\n_STEPCOUNT=2\n_2THETACPS\n5.0 50\n5.1 60\n")
row("uxd_cps.uxd", "SOCABIM", 2, 5.0, 0.1, 5.1, [(1, 50, 25), (2, 60, 30)])
put("uxd_cps_notime.uxd", "_2THETA=5.0\n_STEPSIZE=0.1\n_STEPCOUNT=2\n_2THETACPS\n5.0 50\n5.1 60\n")
row("uxd_cps_notime.uxd", "SOCABIM",
    msg=" Error on Socabim UXD Intensity file, _STEPTIME must be positive for counts per second!")
put("uxd_long.uxd", "_2THETA=1.0\n_STEPSIZE=1\n_STEPCOUNT=40\n_COUNTS\n" + " ".join(str(k) for k in range(1, 36)) + "\n")
row("uxd_long.uxd", "SOCABIM", 35, 1.0, 1.0, 35.0, [(35, 35, 35)])
put("uxd_nomode.uxd", "_2THETA=1.0\n_STEPCOUNT=4\n")
row("uxd_nomode.uxd", "SOCABIM", msg=" Error on Socabim UXD Intensity file, check your mode parameter!")
# The first 2theta from the scan's _START= when no _2THETA= gives it; a
# file with neither is refused.
put("uxd_start.uxd", "_START=5.0\n_STEPSIZE=0.1\n_STEPCOUNT=4\n_COUNTS\n1 2 3 4\n")
row("uxd_start.uxd", "SOCABIM", 4, 5.0, 0.1, 5.3, [(1, 1, 1), (4, 4, 4)])
put("uxd_nostart.uxd", "_STEPSIZE=0.1\n_STEPCOUNT=4\n_COUNTS\n1 2 3 4\n")
row("uxd_nostart.uxd", "SOCABIM",
    msg=" Error on Socabim UXD Intensity file, no _2THETA= or _START= line gives the first 2theta!")

# A missing file.
row("missing.dat", "", msg=" The file @DIR@/missing.dat doesn't exist")

with open(os.path.join(OUT, "cases.tsv"), "w") as f:
    f.write("\n".join(rows) + "\n")
