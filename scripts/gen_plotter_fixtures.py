#!/usr/bin/python3
"""Writes the older plotter's pattern-file fixtures into tests/data/plotter/:
one small file per layout (free format, the engine's instrument codes 0, 1,
3, 4, 5 and CPI), and, where xylib's xyconv (Debian's libxy-bin) reads the
same layout, its conversion as <file>.xyconv beside it, so that the tests
compare the plotter's readings with an independent reader without needing
xylib or Python.

Run from the repository root: scripts/gen_plotter_fixtures.py
"""
import math
import os
import shutil
import subprocess

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "plotter")


def intensity(i):
    """A peak on a sloping background: integers as counts are."""
    x = 10.0 + 0.05 * i
    return int(round(120 + 2.0 * i % 7 + 900 * math.exp(-((x - 15.0) / 0.3) ** 2)))


def write(name, lines):
    with open(os.path.join(OUT, name), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    ys = [intensity(i) for i in range(201)]

    # Free format: two columns after comment lines of every kind.
    write("two_columns.xy", ["! a comment", "  # indented", "REMARK written by hand", "rem lower", ""] +
          ["%.2f %d" % (10.0 + 0.05 * i, ys[i]) for i in range(201)])
    # Three columns; a zero sigma and a repeated abscissa.
    lines = []
    for i in range(50):
        s = 0.0 if i == 3 else math.sqrt(ys[i]) * 1.5
        lines.append("%.2f %d %.3f" % (10.0 + 0.05 * i, ys[i], s))
        if i == 10:
            lines.append("%.2f %d %.3f" % (10.0 + 0.05 * i, 99999, 1.0))
    write("three_columns.xye", lines)
    # Five columns: X and four intensities.
    write("five_columns.dat", ["%.2f %d %d %d %d" % (20.0 + 0.1 * i, ys[i], ys[i] + 1, ys[i] + 2, ys[i] + 3)
                               for i in range(30)])
    # One column.
    write("one_column.dat", ["%d" % ys[i] for i in range(12)])
    # Chiplot: three lines of header, the count, then X Y; 5000 points.
    write("big.chi", ["2-Theta Angle (Degrees)", "Intensity", "", "5000"] +
          ["%.3f %d" % (5.0 + 0.01 * i, 100 + i % 50) for i in range(5000)])
    # Only comments.
    write("comments_only.xy", ["! nothing", "# here", "REMARK none"])

    # Instrument code 0: a text line, the range line with a title, 201 values ten a line.
    write("code0.dat", ["Measured on the lab diffractometer", "10.0 0.05 20.0 my sample"] +
          [" ".join("%d" % y for y in ys[k:k + 10]) for k in range(0, 201, 10)])
    # Instrument code 1: start step end, then ten (counters, intensity) pairs a line in 2 + 6 columns.
    cnt = [1 + (i % 3) for i in range(201)]
    cnt[7] = 0
    y1 = list(ys)
    y1[9] = 0
    write("code1.dat", ["10.0 0.05 20.0"] +
          ["".join("%2d%6d" % (cnt[j], y1[j]) for j in range(k, min(k + 10, 201))) for k in range(0, 201, 10)])
    # Instrument code 3: three text lines (title from column 33), nine numbers, the count, pairs in 2 + 8 columns.
    # (Line 3 holds the run number, line 4 twelve values with the temperature
    # last, and a bank number follows the data, as the engine's layout has them.)
    write("code3.dat", ["    1", "%-16s%-16s%s" % ("ident", "run 17", "code three sample"),
                        "  1  815", "%13.0f%9.0f %s" % (1, 2, " ".join("%8.3f" % v for v in
                                                                       (10.0, 1, 2, 3, 4, 5, 0.05, 7, 8, 295.5))),
                        "  25 run title"] +
          ["".join("%2d%8d" % (1 + j % 2, ys[j]) for j in range(k, min(k + 10, 25))) for k in range(0, 25, 10)] +
          ["         6"])
    # Instrument code 4: range, then a line of ten intensities (F8) and a line of ten sigmas (F8.1).
    y4 = ys[:45]
    y4[4] = 0
    lines = ["10.0 0.05 12.2"]
    for k in range(0, 45, 10):
        lines.append("".join("%8d" % y4[j] for j in range(k, min(k + 10, 45))))
        lines.append("".join("%8.1f" % (math.sqrt(max(y4[j], 1)) if j != 6 else 0.0) for j in range(k, min(k + 10, 45))))
    write("code4.dat", lines)
    # Instrument code 5: title, two lines, the flag and monitors line, range, values.
    write("code5.dat", ["code five sample", "line two", "line three",
                        "%6d %10.3f%10.3f%5d%10.1f%10.1f" % (201, 0.0, 0.0, 0, 2000.0, 1000.0),
                        "%10.2f%10.2f%10.2f" % (10.0, 0.05, 20.0)] +
          [" ".join("%d" % y for y in ys[k:k + 10]) for k in range(0, 201, 10)])
    # Code 0 in the engine's riet7 layout (xylib reads it): the range line then values.
    write("riet7.dat", ["10.0 0.05 20.0 riet7 title"] +
          [" ".join("%d" % y for y in ys[k:k + 10]) for k in range(0, 201, 10)])
    # CPI: 10 to 80 by 0.02, 3501 counts; the third count is -9 and the fourth is "1520 12".
    counts = [100 + (i * 37) % 400 for i in range(3501)]
    counts[2] = -9
    counts[0] = 0
    counts[1] = 4
    lines = ["SIETRONICS XRD SCAN", "10.00", "80.00", "0.02", "Cu", "1.5406", "1 Jan 2026", " SCANDATA", "more",
             "SCANDATA"]
    lines += ["%d" % c for c in counts]
    lines[10 + 3] = "1520 12"
    write("scan.cpi", lines)

    # The references of xylib where it reads the layout.
    xyconv = shutil.which("xyconv")
    if xyconv:
        for name, kind in (("two_columns.xy", "text"), ("three_columns.xye", "text"), ("big.chi", "chiplot"),
                           ("riet7.dat", "riet7"), ("scan.cpi", "cpi")):
            out = os.path.join(OUT, name + ".xyconv")
            subprocess.run([xyconv, "-s", "-t", kind, os.path.join(OUT, name), out], check=True)
    vendor_fixtures(xyconv)
    xydata_fixture(xyconv)


def xydata_fixture(xyconv):
    """An XYDATA file with one comment line where the layout has five
    heading lines: its lines 3 to 6 are points that the fixed heading takes
    in; xylib's text reader reads all twelve."""
    lines = ["XYDATA", "Si 111 scan, one comment line"]
    for i in range(12):
        x = 28.0 + 0.05 * i
        lines.append("%.2f %d" % (x, round(100 + 900 * math.exp(-((x - 28.3) / 0.12) ** 2))))
    write("xydata_one_comment.xy", lines)
    if xyconv:
        subprocess.run([xyconv, "-s", "-t", "text", os.path.join(OUT, "xydata_one_comment.xy"),
                        os.path.join(OUT, "xydata_one_comment.xy.xyconv")], check=True)


def vendor_fixtures(xyconv):
    """The UXD and XRDML fixtures of the later formats: a UXD file of three
    ranges and an XRDML file whose intensities run over several lines, with
    xylib's conversions, and two UXD scans of 1 s and 4 s a step with the
    constant-time normalised file numpy computes from them."""
    import numpy as np

    # Three ranges, each introduced by its own header.
    lines = ["; three ranges", "_WL1=1.5406", "_SAMPLE=quartz"]
    starts = (10.0, 20.0, 30.0)
    for r, start in enumerate(starts):
        lines += ["; (Data for Range number %d)" % (r + 1), "_DRIVE='COUPLED'", "_STEPTIME=1.0", "_STEPSIZE=0.05",
                  "_START=%.2f" % start, "_2THETA=%.2f" % start, "_STEPCOUNT=40", "_COUNTS"]
        vals = [100 + (37 * i + 11 * r) % 500 for i in range(40)]
        lines += ["".join("%9d" % v for v in vals[k:k + 8]) for k in range(0, 40, 8)]
    write("three_ranges.uxd", lines)
    # XRDML: the intensities element over four lines.
    vals = [50 + (13 * i) % 300 for i in range(61)]
    body = ["<intensities unit=\"counts\">" + " ".join(str(v) for v in vals[:20])] + \
           [" ".join(str(v) for v in vals[k:k + 20]) for k in range(20, 61, 20)]
    body[-1] += "</intensities>"
    write("multiline.xrdml", ['<?xml version="1.0" encoding="UTF-8"?>',
                              '<xrdMeasurements xmlns="http://www.xrdml.com/XRDMeasurement/1.0">',
                              ' <xrdMeasurement measurementType="Scan" status="Completed">',
                              '  <scan appendNumber="0" mode="Continuous" scanAxis="Gonio" status="Completed">',
                              '   <dataPoints>', '    <positions axis="2Theta" unit="deg">',
                              '     <startPosition>20.00</startPosition>', '     <endPosition>26.00</endPosition>',
                              '    </positions>', '    <commonCountingTime unit="seconds">1.00</commonCountingTime>'] +
          body + ['   </dataPoints>', '  </scan>', ' </xrdMeasurement>', '</xrdMeasurements>'])
    if xyconv:
        # Every range as a block of its own ("### block #k" lines between them).
        subprocess.run([xyconv, "-t", "uxd", os.path.join(OUT, "three_ranges.uxd"),
                        os.path.join(OUT, "three_ranges.uxd.xyconv")], check=True)
        subprocess.run([xyconv, "-s", "-t", "xrdml", os.path.join(OUT, "multiline.xrdml"),
                        os.path.join(OUT, "multiline.xrdml.xyconv")], check=True)

    # Two scans of 100 points, 1 s and 4 s a step, sharing the abscissa 25.0.
    scans = [(1.0, 20.0, [40] + [100 + i for i in range(1, 100)]),
             (4.0, 25.0, [40] + [400 + i for i in range(1, 100)])]
    lines = []
    for t, start, counts in scans:
        lines += ["; scan", "_STEPTIME=%g" % t, "_STEPSIZE=0.1", "_START=%g" % start, "_COUNTS"]
        lines += ["%d" % c for c in counts]
    write("two_scans.uxd", lines)
    x = np.concatenate([np.float32(s[1]) + np.arange(100, dtype=np.float32) * np.float32(0.1) for s in scans])
    y = np.concatenate([np.array(s[2], dtype=np.float64) for s in scans])
    m = np.concatenate([np.full(100, s[0]) for s in scans])
    total = float(np.sum(m))
    T = total / len(x)
    yn = y * T / m
    sn = np.sqrt(np.abs(y)) * T / m
    order = np.argsort(x, kind="stable")
    x, yn, sn = x[order], yn[order], sn[order]
    out = []
    i = 0
    while i < len(x):
        j = i
        while j + 1 < len(x) and abs(float(x[j + 1]) - float(x[j])) < 1.0e-6:
            j += 1
        if j == i:
            out.append((x[i], yn[i], sn[i]))
        else:
            out.append((x[j - 1], yn[i:j + 1].mean(), sn[i:j + 1].mean()))
        i = j + 1
    write("two_scans_INSTRM10.dat", ["! normalised to %.2f s" % T] +
          [" %15.5f %15.5f %15.5f" % (a, b, c) for a, b, c in out])


if __name__ == "__main__":
    main()
