#!/usr/bin/env python3
"""Draws a profile file of the engine as an SVG picture: observed points,
calculated profile, difference curve and one row of reflection ticks per
phase. Both layouts are read: the compact one (second line "3111") and the
tab-separated one that carries x point by point (Prf 3 and -3, which the
engine takes for data without a constant step, such as x, y, sigma files
without an INTER line).

    scripts/plot_prf.py run.prf run.svg [title]

Only the standard library is used, so the picture can be made on any machine
the engine runs on.
"""
import math
import sys


def read_point_layout(path, lines):
    """The tab-separated layout: the title, a line "nphase npoints ...", the
    counts of reflections of each phase, k-vector and excluded-region lines,
    a heading line (" 2Theta<tab>Yobs<tab>..."), then one point a line (x,
    Yobs, Ycal, the shifted difference and background), each with one
    reflection beside it (position, tick offset, (hkl), k index) while they
    last, or, when there are more reflections than points, the reflections
    on lines of their own after the points, their point columns blank. The
    tick offset is -(phase - 1) times a step of the file."""
    try:
        nphase = int(lines[1].split()[0])
        head = next(i for i, l in enumerate(lines) if i > 1 and "\t" in l and "Yobs" in l)
    except (IndexError, ValueError, StopIteration):
        raise SystemExit("%s: not a profile file of the engine" % path)
    title = lines[0].strip()
    x, yobs, ycal, marks = [], [], [], []
    for line in lines[head + 1:]:
        f = line.split("\t")
        if len(f) < 5:
            continue
        if f[1].strip():
            x.append(float(f[0]))
            yobs.append(float(f[1]))
            ycal.append(float(f[2]))
            if len(f) >= 7 and f[5].strip():
                marks.append((float(f[5]), int(f[6])))
        elif len(f) >= 6:
            marks.append((float(f[0]), int(f[5])))
    offsets = [-r for _, r in marks if r != 0]
    step = min(offsets) if offsets else 1
    refl = [(pos, 1 + int(round(-r / step))) for pos, r in marks]
    return title, x, yobs, ycal, refl, nphase, max(x) if x else 0.0


def read_prf(path):
    with open(path) as f:
        lines = f.read().splitlines()
    if len(lines) >= 5 and not lines[1].startswith("3111"):
        return read_point_layout(path, lines)
    if len(lines) < 5:
        raise SystemExit("%s: not a profile file of the engine" % path)
    title = lines[0].strip()
    nphase = int(lines[3][0:3])
    npts = int(lines[3][3:10])
    # Counts: 16I5, one line for up to 8 phases, two lines beyond.
    counts_lines = 1 if nphase <= 8 else 2
    counts = []
    for k in range(counts_lines):
        text = lines[4 + k]
        counts += [int(text[i:i + 5]) for i in range(0, len(text.rstrip()), 5)]
    if nphase <= 8:
        nref = counts[:nphase]
    else:
        nref = counts[:8] + counts[16:16 + nphase - 8]
    total_ref = sum(nref)
    pos = 4 + counts_lines

    def take(n, width, per_line, conv):
        nonlocal pos
        out = []
        while len(out) < n:
            text = lines[pos]
            pos += 1
            for i in range(per_line):
                field = text[i * width:(i + 1) * width]
                if not field.strip():
                    break
                out.append(conv(field))
                if len(out) == n:
                    break
        return out

    yobs = take(npts, 8, 8, float)
    ycal = take(npts, 8, 8, float)
    codes = take(total_ref, 10, 8, int)
    posref = take(total_ref, 8, 10, float)
    thmax = float(lines[2][0:8])
    thmin = float(lines[2][8:16])
    step = float(lines[2][16:24])
    x = [thmin + i * step for i in range(npts)]
    phases = []
    for c in codes:
        p = int(c / 2 ** 27)
        phases.append(8 - p if p < 0 else p)
    return title, x, yobs, ycal, list(zip(posref, phases)), nphase, thmax


def nice_step(span, count):
    """A graduation step of 1, 2 or 5 times a power of ten giving about
    count intervals over span."""
    raw = span / max(count, 1)
    mag = 10 ** math.floor(math.log10(raw)) if raw > 0 else 1.0
    for m in (1, 2, 5, 10):
        if m * mag >= raw:
            return m * mag
    return 10 * mag


def svg(title, x, yobs, ycal, refl, nphase, out_path, phase_names=None):
    """The picture: observed points, calculated profile, a row of reflection
    ticks per phase (labelled by its phase), the difference curve; the
    intensity axis with its scale and label, the 2-theta axis, and a legend
    whose entries show the line or tick they name."""
    names = list(phase_names or [])
    names += ["Phase %d" % (k + 1) for k in range(len(names), nphase)]
    width = 1000
    left, right, top = 90, 20, 64
    plot_h = 420
    # Room below the profiles: one row of ticks per phase, the difference
    # curve and the abscissa with its label.
    height = top + plot_h + 10 + 14 * nphase + 60 + 60 + 50
    diff = [o - c for o, c in zip(yobs, ycal)]
    ymax = max(max(yobs), max(ycal))
    ymin = min(0.0, min(min(yobs), min(ycal)))
    dmax = max(abs(d) for d in diff) or 1.0
    x0, x1 = x[0], x[-1]

    def sx(v):
        return left + (v - x0) / (x1 - x0) * (width - left - right)

    def sy(v):
        return top + plot_h - (v - ymin) / (ymax - ymin) * plot_h

    tick_top = top + plot_h + 10
    diff_mid = tick_top + 14 * nphase + 60

    def sd(v):
        return diff_mid - v / dmax * 50

    colours = ["#1f77b4", "#2ca02c", "#9467bd", "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"]
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" '
             'font-size="13">' % (width, height),
             '<rect width="100%" height="100%" fill="white"/>',
             '<text x="%d" y="24">%s</text>' % (left, escape(title))]
    observed_style = 'fill="none" stroke="#d62728" stroke-width="0.8" stroke-dasharray="1,1"'
    calculated_style = 'fill="none" stroke="black" stroke-width="0.9"'
    difference_style = 'fill="none" stroke="#1f77b4" stroke-width="0.8"'
    pts = " ".join("%.1f,%.1f" % (sx(a), sy(b)) for a, b in zip(x, yobs))
    parts.append('<polyline points="%s" %s/>' % (pts, observed_style))
    pts = " ".join("%.1f,%.1f" % (sx(a), sy(b)) for a, b in zip(x, ycal))
    parts.append('<polyline points="%s" %s/>' % (pts, calculated_style))
    # Tick rows, each labelled by its phase at the left.
    for ph in range(1, nphase + 1):
        yt = tick_top + 14 * (ph - 1)
        parts.append('<text x="%d" y="%d" text-anchor="end" font-size="11" fill="%s">%s</text>'
                     % (left - 6, yt + 10, colours[(ph - 1) % len(colours)], escape(names[ph - 1])))
    for p, ph in refl:
        if x0 <= p <= x1 and 1 <= ph <= nphase:
            yt = tick_top + 14 * (ph - 1)
            parts.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="%s"/>'
                         % (sx(p), yt, sx(p), yt + 10, colours[(ph - 1) % len(colours)]))
    pts = " ".join("%.1f,%.1f" % (sx(a), sd(b)) for a, b in zip(x, diff))
    parts.append('<polyline points="%s" %s/>' % (pts, difference_style))
    # The intensity axis: graduations of the profiles' scale and its label.
    parts.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="black"/>' % (left, top, left, top + plot_h))
    ystep = nice_step(ymax - ymin, 6)
    v = math.ceil(ymin / ystep) * ystep
    while v <= ymax + 1e-9:
        parts.append('<line x1="%d" y1="%.1f" x2="%d" y2="%.1f" stroke="black"/>' % (left - 5, sy(v), left, sy(v)))
        parts.append('<text x="%d" y="%.1f" text-anchor="end">%g</text>' % (left - 8, sy(v) + 4, v))
        v += ystep
    yl = top + plot_h // 2
    parts.append('<text x="%d" y="%d" text-anchor="middle" transform="rotate(-90 %d %d)">Intensity (counts)</text>'
                 % (22, yl, 22, yl))
    # Axes and graduations of the abscissa.
    base = diff_mid + 60
    parts.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="black"/>' % (left, base, width - right, base))
    span = x1 - x0
    unit = 10 if span > 40 else 5 if span > 15 else 1
    v = (int(x0 / unit) + 1) * unit
    while v <= x1:
        parts.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="black"/>' % (sx(v), base, sx(v), base + 5))
        parts.append('<text x="%.1f" y="%d" text-anchor="middle">%g</text>' % (sx(v), base + 20, v))
        v += unit
    parts.append('<text x="%d" y="%d" text-anchor="middle">2&#952; (degrees)</text>'
                 % ((left + width - right) // 2, base + 38))
    # The legend: a sample of each line, then one tick per phase.
    lx, ly = left, 46
    for label, style in (("observed", observed_style), ("calculated", calculated_style),
                         ("difference", difference_style)):
        parts.append('<line x1="%d" y1="%d" x2="%d" y2="%d" %s/>' % (lx, ly - 4, lx + 24, ly - 4, style))
        parts.append('<text x="%d" y="%d">%s</text>' % (lx + 30, ly, label))
        lx += 40 + 8 * len(label)
    for ph in range(1, nphase + 1):
        colour = colours[(ph - 1) % len(colours)]
        parts.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="%s" stroke-width="1.5"/>'
                     % (lx + 6, ly - 10, lx + 6, ly + 1, colour))
        label = "reflections of " + names[ph - 1]
        parts.append('<text x="%d" y="%d">%s</text>' % (lx + 14, ly, escape(label)))
        lx += 24 + 7 * len(label)
    parts.append('</svg>')
    with open(out_path, "w") as f:
        f.write("\n".join(parts) + "\n")


def escape(t):
    return t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def main(argv):
    if len(argv) < 2:
        raise SystemExit("usage: plot_prf.py file.prf out.svg [title]")
    title, x, yobs, ycal, refl, nphase, _ = read_prf(argv[0])
    svg(argv[2] if len(argv) > 2 else title, x, yobs, ycal, refl, nphase, argv[1])


if __name__ == "__main__":
    main(sys.argv[1:])
