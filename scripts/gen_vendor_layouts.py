#!/usr/bin/python3
"""Writes the layouts of the vendor pattern files that the engine and both
plotters read through the library's one reader per format
(tests/data/vendor_layouts), and beside every layout that is read the x and
y columns that xylib's xyconv (Debian package libxy-bin) gives for it, so
that the tests compare against them without xylib.

layouts.tsv, one row a layout: file, what the readers do ("read", or
"refused:<line>" for a layout no reader takes, with the line the refusal
names), xylib file type ("written": the points as written here, for a
layout xylib does not read), xylib block (the scan the readers take).

Run with Debian's interpreter: /usr/bin/python3 scripts/gen_vendor_layouts.py
"""
import os
import subprocess

D = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "vendor_layouts")


def counts(n, seed):
    return [120 + (seed * 31 + 17 * k) % 211 + (k % 7) * 3 for k in range(n)]


def xrdml(scans, eol="\n", sep=" ", per_line=None, tag_lines=False, element='intensities unit="counts"'):
    """An XRDML document of the given scans (start, end, counts)."""
    close = "</" + element.split()[0] + ">"
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<xrdMeasurements xmlns="http://www.xrdml.com/XRDMeasurement/1.0">',
           ' <xrdMeasurement measurementType="Scan" status="Completed">']
    for k, (start, end, c) in enumerate(scans):
        out += ['  <scan appendNumber="%d" mode="Continuous" scanAxis="Gonio" status="Completed">' % k,
                '   <dataPoints>',
                '    <positions axis="2Theta" unit="deg">',
                '     <startPosition>%.4f</startPosition>' % start,
                '     <endPosition>%.4f</endPosition>' % end,
                '    </positions>',
                '    <positions axis="Omega" unit="deg">',
                '     <startPosition>%.4f</startPosition>' % (start / 2),
                '     <endPosition>%.4f</endPosition>' % (end / 2),
                '    </positions>',
                '    <commonCountingTime unit="seconds">1.00</commonCountingTime>']
        words = [str(v) for v in c]
        per = per_line or len(words)
        rows = [sep.join(words[i:i + per]) for i in range(0, len(words), per)]
        if tag_lines:
            out += ['    <%s>' % element] + rows + ['    ' + close]
        else:
            rows[0] = '    <%s>' % element + rows[0]
            rows[-1] += close
            out += rows
        out += ['   </dataPoints>', '  </scan>']
    out += [' </xrdMeasurement>', '</xrdMeasurements>']
    return eol.join(out) + eol


rows = []


def layout(name, text, status="read", kind="xrdml", block=0, written=None):
    """A layout file; written: its points as the generator wrote them, the
    reference where xylib does not read the layout."""
    with open(os.path.join(D, name), "w", newline="") as f:
        f.write(text)
    rows.append((name, status, kind if written is None else "written", block, written))


def line_of(text, needle):
    return text.splitlines().index(next(l for l in text.splitlines() if needle in l)) + 1


os.makedirs(D, exist_ok=True)
layout("one_line.xrdml", xrdml([(10.0, 10.2, counts(11, 1))]))
# The case that was read as 100 points: 4001 intensities, 100 a line.
layout("lines.xrdml", xrdml([(10.0, 90.0, counts(4001, 2))], per_line=100))
layout("crlf_tabs.xrdml", xrdml([(5.0, 5.5, counts(26, 3))], eol="\r\n", sep="\t", per_line=8))
layout("tag_lines.xrdml", xrdml([(20.0, 21.2, counts(61, 4))], per_line=10, tag_lines=True))
# Two scans: the first is the pattern.
layout("two_scans.xrdml", xrdml([(30.0, 30.9, counts(10, 5)), (40.0, 41.8, counts(19, 6))]), block=0)
# The newer layout (a <counts> element) and counts per second: no reader takes them.
t = xrdml([(10.0, 10.2, counts(11, 7))], element='counts unit="counts"')
layout("counts_element.xrdml", t, "refused:%d" % line_of(t, "<counts unit"))
t = xrdml([(10.0, 10.2, counts(11, 8))], element='intensities unit="cps"')
layout("cps.xrdml", t, "refused:%d" % line_of(t, "<intensities unit"))



def udf(start, end, step, c, per_line=8, width=8, sep=",", eol="\n"):
    """A UDF file: the heading keys, "RawScan", then the intensities."""
    out = ["SampleIdent,Layout sample ,/", "Title1,vendor layout ,/", "LabdaAlpha1,          1.54060,/",
           "LabdaAlpha2,          1.54439,/", "RatioAlpha21,          0.50000,/",
           "DataAngleRange,   %.4f, %.4f,/" % (start, end), "ScanStepSize,    %.3f,/" % step, "RawScan"]
    words = ["%*d" % (width, v) for v in c]
    for i in range(0, len(words), per_line):
        last = i + per_line >= len(words)
        out.append(sep.join(words[i:i + per_line]) + ("/" if last else sep))
    return eol.join(out) + eol


# The vendor's own layout: eight values a line in columns of nine.
layout("columns.udf", udf(10.0, 10.4, 0.02, counts(21, 9)), kind="philips_udf")
# Packed values, twenty a line, and counts wider than eight columns.
layout("packed.udf", udf(10.0, 11.0, 0.02, counts(51, 10), per_line=20, width=0), kind="philips_udf")
layout("wide.udf", udf(10.0, 10.3, 0.02, [123456789 + 1000 * k for k in range(16)], width=10),
       kind="philips_udf")
layout("crlf.udf", udf(10.0, 10.2, 0.02, counts(11, 11), eol="\r\n"), kind="philips_udf")



def csv(start, step, c, sep=",", eol="\n", blank_after=None):
    """A PANalytical CSV export: the heading keys, "[Scan points]", the
    column titles, then one point a line."""
    out = ["[Measurement conditions]", "Title 1,Layout sample", "K-Alpha1 wavelength,1.54060",
           "K-Alpha2 wavelength,1.54443", "Ratio K-Alpha2/K-Alpha1,0.5",
           "Data angle range,%.4f,%.4f" % (start, start + step * (len(c) - 1)), "Scan step size,%.4f" % step,
           "No. of points,%d" % len(c), "[Scan points]", "Angle,Intensity"]
    for k, v in enumerate(c):
        out.append("%.4f%s%d" % (start + step * k, sep, v))
        if blank_after is not None and k == blank_after:
            out.append("")
    return eol.join(out) + eol


layout("comma.csv", csv(10.0, 0.02, counts(21, 13)), kind="csv")
# Blank-separated points (xylib's csv reader does not take them).
c = counts(12, 14)
layout("blanks.csv", csv(15.0, 0.05, c, sep="   "), written=[(15.0 + 0.05 * k, v) for k, v in enumerate(c)])
layout("crlf.csv", csv(20.0, 0.01, counts(15, 15), eol="\r\n"), kind="csv")
# A blank line amid the points: the points after it are the pattern's too.
layout("blank_line.csv", csv(25.0, 0.02, counts(14, 16), blank_after=6), kind="csv")



def jcp(start, step, c, extra=(), decimals=True):
    """A PANalytical JCP export: the JCAMP-DX keys, then lines of an
    abscissa (F9.3) and five intensities (F11.3); without decimals the
    intensities are written as integers of thousandths (three implied
    decimals). extra: values past the count on the last line."""
    out = ["##TITLE= layout", "## TITLE= Layout sample", "##$WAVELENGTH ALPHA1= 1.54060",
           "##$WAVELENGTH ALPHA2= 1.54443", "##$INTENSITY RATIO ALPHA2/ALPHA1= 0.5",
           "## FIRSTX= %.4f" % start, "## LASTX= %.4f" % (start + step * (len(c) - 1)), "## DELTAX= %.4f" % step,
           "## NPOINTS= %d" % len(c), "## XYDATA= X++<Y..Y>"]
    vals = list(c) + list(extra)
    for i in range(0, len(vals), 5):
        row = "%9.3f " % (start + step * i)
        for v in vals[i:i + 5]:
            row += "%11.3f" % v if decimals else "%11d" % round(v * 1000)
        out.append(row)
    out.append("## END=")
    return "\n".join(out) + "\n"


def xy(start, step, c):
    return [(start + step * k, v) for k, v in enumerate(c)]


# JCAMP-DX is not among xylib's formats: the points as written are the reference.
c = counts(12, 17)
layout("columns.jcp", jcp(10.0, 0.25, c), written=xy(10.0, 0.25, c))
# The last line carries values past the count: they are not points.
c = counts(12, 18)
layout("past_count.jcp", jcp(12.0, 0.05, c, extra=(999, 998, 997)), written=xy(12.0, 0.05, c))
# Intensities with three implied decimals.
c = [v + 0.125 for v in counts(9, 19)]
layout("implied.jcp", jcp(14.0, 0.02, c, decimals=False), written=xy(14.0, 0.02, c))



def uxd(start, step, c, mode="_COUNTS", per_line=8, sep=" ", eol="\n", blank_after=None):
    """A Socabim UXD file of one scan: the header, the mode line, then the
    intensities (with _2THETACOUNTS each line an angle and one count)."""
    out = ["; uxd layout", "_FILEVERSION=1", "_SAMPLE='layout'", "_WL1=1.540600", "_DRIVE='COUPLED'",
           "_STEPTIME=1.0", "_STEPSIZE=%.4f" % step, "_STEPMODE='C'", "_START=%.4f" % start,
           "_2THETA=%.4f" % start, "_STEPCOUNT=%d" % len(c), mode]
    if mode == "_2THETACOUNTS":
        rows = ["%.4f%s%d" % (start + step * k, sep, v) for k, v in enumerate(c)]
    else:
        rows = [sep.join("%d" % v for v in c[i:i + per_line]) for i in range(0, len(c), per_line)]
    for k, r in enumerate(rows):
        out.append(r)
        if blank_after is not None and k == blank_after:
            out.append("")
    return eol.join(out) + eol


layout("blanks.uxd", uxd(10.0, 0.02, counts(20, 20)), kind="uxd")
layout("angle_tab.uxd", uxd(12.0, 0.05, counts(9, 21), mode="_2THETACOUNTS", sep="\t"), kind="uxd")
# Separated by ';' (xylib takes a ';' for the start of a comment).
c = counts(12, 22)
layout("semicolons.uxd", uxd(14.0, 0.01, c, per_line=6, sep=";"), written=xy(14.0, 0.01, c))
layout("crlf.uxd", uxd(16.0, 0.02, counts(10, 23), per_line=5, eol="\r\n"), kind="uxd")
# A blank line amid the intensities: those after it are the scan's too.
layout("blank_line.uxd", uxd(18.0, 0.02, counts(24, 24), blank_after=1), kind="uxd")

with open(os.path.join(D, "layouts.tsv"), "w") as t:
    t.write("# file\treaders\txylib type\txylib block\n")
    for name, status, kind, block, written in rows:
        t.write("%s\t%s\t%s\t%d\n" % (name, status, kind, block))
        if status != "read":
            continue
        if written is not None:
            with open(os.path.join(D, name + ".xy"), "w") as f:
                f.write("".join("%.6f\t%.6f\n" % p for p in written))
            continue
        out = subprocess.run(["xyconv", "-s", "-t", kind, os.path.join(D, name), "-"],
                             check=True, capture_output=True, text=True).stdout
        blocks = [[]]
        for ln in out.splitlines():
            if ln.startswith("### block") and blocks[-1]:
                blocks.append([])
            elif ln and not ln.startswith("#") and not ln.startswith("nan"):  # csv: heading lines
                blocks[-1].append(ln.split("\t")[:2])
        cols = blocks[block]
        with open(os.path.join(D, name + ".xy"), "w") as f:
            f.write("".join("%s\t%s\n" % (a, b) for a, b in cols))
