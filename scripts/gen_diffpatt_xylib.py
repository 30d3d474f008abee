#!/usr/bin/python3
"""Runs xylib's xyconv (Debian package libxy-bin) on pattern fixtures that
both xylib and the library's readers read, and commits xyconv's x and y
columns under tests/data/diffpatt/xylib/<fixture>.xy, so that the tests
compare against them without xylib. The fixtures xylib needs in a fuller
form (a UXD header with _DRIVE, an XRDML document with its measurement
elements) are written here as well. Listed in xylib.tsv: fixture, mode,
xylib file type."""
import os
import subprocess

D = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "diffpatt")
X = os.path.join(D, "xylib")

uxd = ("; uxd for both readers\n_FILEVERSION=1\n_SAMPLE='test'\n_WL1=1.540600\n_DRIVE='COUPLED'\n"
       "_STEPTIME=1.0\n_STEPSIZE=0.02\n_STEPMODE='C'\n_START=10.0\n_2THETA=10.0\n_STEPCOUNT=12\n_COUNTS\n")
vals = [150 + 13 * k % 97 for k in range(12)]
uxd += "".join(" ".join(f"{v:d}" for v in vals[k:k + 6]) + "\n" for k in range(0, 12, 6))
open(os.path.join(D, "xylib_counts.uxd"), "w").write(uxd)

xrd = ('<?xml version="1.0" encoding="UTF-8"?>\n'
       '<xrdMeasurements xmlns="http://www.xrdml.com/XRDMeasurement/1.0">\n'
       '<xrdMeasurement measurementType="Scan" status="Completed">\n'
       '<scan appendNumber="0" mode="Continuous" scanAxis="Gonio" status="Completed">\n'
       '<dataPoints>\n'
       '<positions axis="2Theta" unit="deg">\n<startPosition>15.010</startPosition>\n'
       '<endPosition>15.110</endPosition>\n</positions>\n'
       '<positions axis="Omega" unit="deg">\n<startPosition>7.5</startPosition>\n'
       '<endPosition>7.55</endPosition>\n</positions>\n'
       '<commonCountingTime unit="seconds">1.00</commonCountingTime>\n'
       '<intensities unit="counts">' + " ".join(str(200 + 7 * k) for k in range(11)) + '</intensities>\n'
       '</dataPoints>\n</scan>\n</xrdMeasurement>\n</xrdMeasurements>\n')
open(os.path.join(D, "xylib_scan.xrdml"), "w").write(xrd)

rows = [("pan.udf", "PANALYTICAL", "philips_udf"),
        ("xylib_counts.uxd", "SOCABIM", "uxd"),
        ("xylib_scan.xrdml", "PANALYTICAL", "xrdml"),
        ("xys_two.dat", "XYSIGMA", "text"),
        ("xys_three.dat", "XYSIGMA", "text")]
with open(os.path.join(X, "xylib.tsv"), "w") as t:
    for name, mode, kind in rows:
        out = subprocess.run(["xyconv", "-s", "-t", kind, os.path.join(D, name), "-"],
                             check=True, capture_output=True, text=True).stdout
        cols = [ln.split("\t")[:2] for ln in out.splitlines() if ln and not ln.startswith("#")]
        with open(os.path.join(X, name + ".xy"), "w") as f:
            f.write("".join(f"{a}\t{b}\n" for a, b in cols))
        t.write(f"{name}\t{mode}\t{kind}\n")
