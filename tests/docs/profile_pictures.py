#!/usr/bin/env python3
"""Checks that scripts/run_example can draw the profile file of every engine
example, whichever layout the engine chose for it.

    profile_pictures.py <bin dir> <source tree>

Each case runs the engine in a scratch copy of an example, the control file
as written or with another Prf, and reads the profile file with the reader of
scripts/plot_prf.py: the points must be those of the data file, and the
reflection ticks of each phase as many as the summary counts. The rutile
example (x, y, sigma data without an INTER line, so written point by point)
then goes through scripts/example_results.py, which must end well and leave
its picture. A hand-written file of the point-by-point layout with more
reflections than points (the reflections on lines of their own) is read too.
The scratch folder is removed.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# example folder, control-file code, Prf written into the control file (None: as it is),
# the layout the engine writes ("compact": second line "3111"; "points": x point by point)
CASES = [
    ("sic_zn", "sic_zn", None, "compact"),
    ("sic_zn", "sic_zn", -3, "points"),
    ("rutile_xy", "rutile", None, "points"),
    ("al2o3_neutron", "al2o3", None, "compact"),
]


def set_prf(pcr, value):
    """Prf is the tenth item of the line after the comment line that names it."""
    with open(pcr) as f:
        lines = f.read().split("\n")
    i = next(k for k, l in enumerate(lines) if l.startswith("!Ipr") and " Prf " in l) + 1
    items = lines[i].split()
    items[9] = str(value)
    lines[i] = "".join("%4s" % v for v in items)
    with open(pcr, "w") as f:
        f.write("\n".join(lines))


def data_points(dat):
    with open(dat) as f:
        lines = f.read().splitlines()
    pts = []
    for l in lines[6:]:
        w = l.split()
        if len(w) >= 2:
            pts.append((float(w[0]), float(w[1])))
    return pts


def summary_reflections(sum_file):
    with open(sum_file) as f:
        return [int(n) for n in re.findall(r"No\. of reflections for pattern#:\s+1:\s+(\d+)", f.read())]


def main():
    bin_dir, src = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    sys.path.insert(0, os.path.join(src, "scripts"))
    import plot_prf

    failures = []
    scratch = tempfile.mkdtemp(prefix="profile_pictures_", dir=os.environ.get("TMPDIR"))
    try:
        for n, (example, code, prf, layout) in enumerate(CASES):
            work = os.path.join(scratch, "%d_%s" % (n, example))
            shutil.copytree(os.path.join(src, "examples", example), work)
            if prf is not None:
                set_prf(os.path.join(work, code + ".pcr"), prf)
            dat = next(f for f in sorted(os.listdir(work)) if f.endswith(".dat"))
            r = subprocess.run([os.path.join(bin_dir, "tessicon"), code, dat], cwd=work, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            name = "%s (Prf %s)" % (example, "as written" if prf is None else prf)
            if r.returncode != 0:
                failures.append("%s: the engine ended with status %d" % (name, r.returncode))
                continue
            prf_file = os.path.join(work, code + ".prf")
            with open(prf_file) as f:
                second = f.read().splitlines()[1]
            if (layout == "compact") != second.startswith("3111"):
                failures.append("%s: the profile file is not in the %s layout" % (name, layout))
            title, x, yobs, ycal, refl, nphase, _ = plot_prf.read_prf(prf_file)
            pts = data_points(os.path.join(work, dat))
            if len(x) != len(pts) or any(abs(a - p[0]) > 1e-3 or abs(b - p[1]) > 0.5 for a, b, p in
                                         zip(x, yobs, pts)):
                failures.append("%s: %d points read, not the %d of the data file" % (name, len(x), len(pts)))
            if len(ycal) != len(x):
                failures.append("%s: %d calculated values for %d points" % (name, len(ycal), len(x)))
            want = summary_reflections(os.path.join(work, code + ".sum"))
            got = [sum(1 for _, ph in refl if ph == k) for k in range(1, nphase + 1)]
            if got != want:
                failures.append("%s: reflections by phase %s, the summary counts %s" % (name, got, want))

        # The script run_example ends with, on the point-by-point file of the rutile example.
        work = os.path.join(scratch, "2_rutile_xy")
        r = subprocess.run([sys.executable, os.path.join(src, "scripts", "example_results.py"), work, "rutile"],
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if r.returncode != 0 or not os.path.exists(os.path.join(work, "rutile.svg")):
            failures.append("example_results.py on the rutile example: status %d, %s" % (r.returncode,
                                                                                      r.stdout.strip()[-200:]))

        # More reflections than points: the points first, then one reflection a line, its point columns blank.
        t = "\t"
        blank = (t + " " * 8) * 4
        lines = ["Small file", "  2      3     1.54056     1.54056     0.00000     0.00000     0.00000    0",
                 "    3    1    0    0    0    0",
                 " 2Theta" + t + "Yobs" + t + "Ycal" + t + "Yobs-Ycal" + t + "Backg" + t + "Posr" + t + "(hkl)" + t + "K"]
        for xv, yo, yc in ((20.0, 100.0, 90.0), (20.02, 110.0, 105.0), (20.04, 95.0, 99.0)):
            lines.append("%12.4f" % xv + "".join(t + "%8.1f" % v for v in (yo, yc, yo - yc - 25.0, 10.0)))
        for pos, posr, hkl in ((20.01, 0, (1, 0, 0)), (20.02, -6, (1, 1, 0)), (20.03, 0, (1, 1, 1)),
                               (20.035, 0, (2, 0, 0))):
            lines.append("%12.4f" % pos + blank + t + "%8d" % posr + t + "(" + "%3d%3d%3d" % hkl + ")" + t + "  0")
        small = os.path.join(scratch, "small.prf")
        with open(small, "w") as f:
            f.write("\n".join(lines) + "\n")
        title, x, yobs, ycal, refl, nphase, _ = plot_prf.read_prf(small)
        want = (["Small file", [20.0, 20.02, 20.04], [100.0, 110.0, 95.0], [90.0, 105.0, 99.0],
                 [(20.01, 1), (20.02, 2), (20.03, 1), (20.035, 1)], 2])
        if [title, x, yobs, ycal, refl, nphase] != want:
            failures.append("reflections on lines of their own: read %s" % ([title, x, yobs, ycal, refl, nphase],))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for f in failures:
        print("FAIL " + f)
    if not failures:
        print("every profile file read and drawn")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
