#!/usr/bin/python3
"""Writes the observed-pattern fixtures of tests/data/engine/patterns/: one
small data file for each format that Debian's xylib also reads (free format
with a range line, UXD in counts and in counts per second, PANalytical udf,
xrdml and csv, X-Y-sigma), and beside each the points xylib's xyconv reads
from it (file name + ".xy"), the independent reference of the engine tests.

The x values are chosen on binary fractions (steps of 0.25) so that single
and double precision give the same six decimals; xyconv prints %f.

xylib's generic csv reader also reads the heading lines of a PANalytical csv
file, as rows without x ("nan"); those rows are kept in the reference as
xyconv wrote them and the tests compare the rows that have an x.

Run: scripts/gen_pattern_fixtures.py   (needs xyconv, package libxy-bin)
"""
import os
import random
import subprocess

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "engine", "patterns")

rng = random.Random(20261219)


def counts(n, low=0, high=5000):
    return [rng.randint(low, high) for _ in range(n)]


def free_format():
    # Code 0: one title line, the range line, intensities eight a line.
    y = counts(37)
    y[5] = 0
    lines = ["Free-format pattern, one title line", "   10.000    0.250   19.000"]
    for i in range(0, len(y), 8):
        lines.append("".join("%8d" % v for v in y[i:i + 8]))
    return "riet7", "free_format.dat", lines


def uxd_counts():
    y = counts(30)
    y[7] = 0
    lines = ["; UXD pattern in counts", "_FILEVERSION=1", "_DRIVE=COUPLED", "_STEPTIME=2.0", "_STEPSIZE=0.25",
             "_STEPMODE=C", "_START=20.0", "_2THETA=20.0", "_STEPCOUNT=30", "_COUNTS"]
    for i in range(0, len(y), 8):
        lines.append("".join("%9d" % v for v in y[i:i + 8]))
    return "uxd", "counts.uxd", lines


def uxd_cps():
    y = [round(v / 4.0, 2) for v in counts(17, 0, 4000)]
    y[3] = 0.0
    lines = ["; UXD pattern in counts per second, 2theta in the first column", "_DRIVE=COUPLED", "_STEPTIME=2.0",
             "_STEPSIZE=0.25", "_START=30.0", "_2THETA=30.0", "_STEPCOUNT=17", "_2THETACPS"]
    for i, v in enumerate(y):
        lines.append("%10.4f %12.2f" % (30.0 + 0.25 * i, v))
    return "uxd", "cps.uxd", lines


def udf():
    y = counts(21)
    lines = ["SampleIdent,Quartz standard ,/", "Title1,UDF test pattern ,/", "LabdaAlpha1, 1.54056 ,/",
             "LabdaAlpha2, 1.54439 ,/", "RatioAlpha21, 0.50000 ,/", "DataAngleRange, 10.0000, 15.0000,/",
             "ScanStepSize, 0.250,/", "RawScan"]
    for i in range(0, len(y), 8):
        part = y[i:i + 8]
        text = ",".join("%8d" % v for v in part)
        lines.append(text + ("/" if i + 8 >= len(y) else ","))
    return "philips_udf", "scan.udf", lines


def xrdml():
    y = counts(25)
    y[0] = 0
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<xrdMeasurements xmlns="http://www.xrdml.com/XRDMeasurement/1.0">',
             ' <xrdMeasurement measurementType="Scan" status="Completed">',
             '  <scan appendNumber="0" mode="Continuous" scanAxis="Gonio" status="Completed">',
             '   <dataPoints>', '    <positions axis="2Theta" unit="deg">',
             '     <startPosition>40.00</startPosition>', '     <endPosition>46.00</endPosition>',
             '    </positions>', '    <commonCountingTime unit="seconds">1.00</commonCountingTime>',
             '    <intensities unit="counts">' + " ".join(str(v) for v in y) + '</intensities>',
             '   </dataPoints>', '  </scan>', ' </xrdMeasurement>', '</xrdMeasurements>']
    return "xrdml", "scan.xrdml", lines


def csv():
    y = counts(13)
    y[4] = 0
    lines = ["[Measurement conditions]", "Title 1,Sample A", "K-Alpha1 wavelength,1.54060",
             "K-Alpha2 wavelength,1.54443", "Ratio K-Alpha2/K-Alpha1,0.50000", "Data angle range,10.0000,13.0000",
             "Scan step size,0.2500", "No. of points,13", "[Scan points]", "Angle,Intensity"]
    for i, v in enumerate(y):
        lines.append("%.4f,%d" % (10.0 + 0.25 * i, v))
    return "csv", "scan.csv", lines


def xysigma():
    # Code 10 without the XYDATA heading: six comment lines, then x, y, sigma
    # with x on an uneven grid; no zero count (code 10 raises it).
    lines = ["Comment line %d" % k for k in range(1, 7)]
    x = 5.0
    for v in counts(19, 1, 9000):
        lines.append("%10.4f %10d %10.4f" % (x, v, round(v ** 0.5 * 4) / 4))
        x += rng.choice([0.25, 0.5, 0.75])
    return "text", "xysigma.xy", lines


def main():
    os.makedirs(OUT, exist_ok=True)
    for make in (free_format, uxd_counts, uxd_cps, udf, xrdml, csv, xysigma):
        kind, name, lines = make()
        path = os.path.join(OUT, name)
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        ref = subprocess.run(["xyconv", "-s", "-t", kind, path, "-"], check=True, capture_output=True,
                             text=True).stdout
        with open(path + ".xy", "w") as f:
            f.write(ref)
        print(name, kind, len(ref.splitlines()), "rows")


if __name__ == "__main__":
    main()
