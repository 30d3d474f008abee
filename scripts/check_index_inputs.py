#!/usr/bin/python3
"""Checks column by column the ITO and McMaille input files tarquil writes
(the committed fixtures tests/data/plotter/index_quartz.ito and
index_sample_mcmy.dat), independently of the plotter's writer: ITO and
McMaille are outside programs whose fixed-column readers we cannot run."""
import sys
from pathlib import Path

root = Path(__file__).resolve().parent.parent / "tests" / "data" / "plotter"


def fail(msg):
    print("FAIL:", msg)
    sys.exit(1)


def field(line, a, b):
    """Columns a..b (1-based, inclusive)."""
    return line[a - 1:b]


ito = (root / "index_quartz.ito").read_text().splitlines()
if not ito[0].startswith("NAME= "):
    fail("ITO line 1")
c = ito[1]
if len(c) != 44:
    fail("ITO control line is %d columns" % len(c))
expect = [(1, 1, 0), (4, 4, 4), (5, 6, 0), (7, 8, 0), (9, 10, 0), (31, 32, 0), (33, 33, 0), (34, 34, 0),
          (35, 36, 3), (37, 38, 6), (39, 40, 6), (41, 42, 6), (43, 44, 0)]
for a, b, v in expect:
    if int(field(c, a, b)) != v:
        fail("ITO control columns %d-%d" % (a, b))
if field(c, 2, 2) != "0" or field(c, 3, 3) != " ":
    fail("ITO control columns 2-3")
if abs(float(field(c, 11, 15)) - 3.0) > 1e-9 or abs(float(field(c, 16, 20)) - 4.5) > 1e-9:
    fail("ITO F5.2 fields")
if abs(float(field(c, 21, 30)) - 1.5406) > 5e-6 or "." != field(c, 21, 30)[-6]:
    fail("ITO wavelength F10.5")
z = ito[2]
if len(z) != 40 or [round(float(field(z, 10 * i + 1, 10 * i + 10)), 5) for i in range(4)][1:] != [4.0, 14.0, 0.0]:
    fail("ITO line 3")
peaks = ito[3:-2]
for p in peaks:
    if len(p) != 10 or p[-6] != ".":
        fail("ITO peak line %r" % p)
if ito[-2] != "0.0 " or ito[-1] != "END":
    fail("ITO end lines")

mc = (root / "index_sample_mcmy.dat").read_text().splitlines()
w = mc[2]
if len(w) != 21:
    fail("McMaille line 3 is %d columns" % len(w))
if abs(float(field(w, 1, 10)) - 1.5406) > 5e-7 or field(w, 11, 12) != "  " or field(w, 19, 21) != "  3":
    fail("McMaille line 3")
if field(w, 13, 18) != f"{float(field(w, 13, 18)):6.3f}":
    fail("McMaille zero shift F6.3")
for p in mc[4:]:
    if len(p) != 18 or field(p, 11, 12) != "  " or field(p, 13, 18) != " 100.0" or p[4] != ".":
        fail("McMaille peak line %r" % p)
print("ITO and McMaille inputs: columns as expected (%d and %d peak lines)" % (len(peaks), len(mc) - 4))
