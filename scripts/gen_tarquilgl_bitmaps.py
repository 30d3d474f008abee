#!/usr/bin/python3
"""Draws the 16 x 16 tool-bar pictures tarquilgl has beyond tarquil's (the
graph modes, the calculation switches, the excluded regions, the text editor,
the web site, the representation-analysis program, the crystallographic
calculator and the two mouse modes) with the drawing primitives and the
palette of scripts/gen_tarquil_bitmaps.py, and writes them as a C++ table to
plotter_gl/tqn_bitmaps.inc. The pictures tarquil has are taken from its table.

Run from the repository root: scripts/gen_tarquilgl_bitmaps.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_tarquil_bitmaps as tq  # noqa: E402

Pic, peaks, page = tq.Pic, tq.peaks, tq.page
tq.FONT.update({
    'M': ["#.#", "###", "###", "#.#", "#.#"], 'X': ["#.#", "#.#", ".#.", "#.#", "#.#"],
    'W': ["#.#", "#.#", "###", "###", "#.#"],
})

# tarquil's pictures; those drawn below are added after them.
tarquil_names = list(tq.pictures)
pic = tq.pic


def ellipse(p, cx, cy, rx, ry, c):
    for y in range(16):
        for x in range(16):
            d = (((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2) ** 0.5
            if abs(d - 1.0) < 0.5 / min(rx, ry):
                p.set(x, y, c)


def fill(p, corners, c):
    # The pixels whose centres lie inside the convex polygon.
    n = len(corners)
    for y in range(16):
        for x in range(16):
            sides = [(corners[(k + 1) % n][0] - corners[k][0]) * (y - corners[k][1]) -
                     (corners[(k + 1) % n][1] - corners[k][1]) * (x - corners[k][0]) for k in range(n)]
            if all(v >= 0 for v in sides) or all(v <= 0 for v in sides):
                p.set(x, y, c)


def axes(p):
    p.line(1, 1, 1, 14, 'k')
    p.line(1, 14, 14, 14, 'k')


def cross_out(p):
    # The "Disabled" switch: the "Enable" picture struck through in red.
    p.line(2, 2, 13, 13, 'r')
    p.line(3, 2, 14, 13, 'r')
    p.line(13, 2, 2, 13, 'r')
    p.line(14, 2, 3, 13, 'r')


def peak_marks(p):
    peaks(p, 'k')
    for x in (4, 9, 14):
        p.line(x, 0, x, 2, 'g')


def background_points(p):
    peaks(p, 'a')
    p.line(1, 12, 14, 10, 'g')
    for x, y in ((2, 12), (7, 11), (12, 10)):
        p.rect(x - 1, y - 1, x + 1, y + 1, 'o', 'o')


@pic("graph_2d")
def _(p):
    axes(p)
    peaks(p, 'b', base=12)
    p.line(3, 6, 13, 6, 'r')


@pic("graph_contour")
def _(p):
    axes(p)
    ellipse(p, 8, 7, 5.5, 4.5, 'b')
    ellipse(p, 8.5, 7, 3.5, 2.5, 'g')
    p.rect(8, 6, 9, 7, 'r', 'r')


@pic("graph_3d")
def _(p):
    for k, c in enumerate(('b', 'g', 'r')):
        heights = [0, 0, 1, 5, 1, 0, 0, 3, 0, 0, 0]
        x0, base = 1 + 2 * k, 14 - 3 * k
        for i in range(10):
            p.line(x0 + i, base - heights[i], x0 + i + 1, base - heights[i + 1], c)


@pic("graph_surface")
def _(p):
    # A sheared 4 x 4 mesh with a bump in its middle.
    def at(i, j):
        lift = 2 if i in (1, 2) and j in (1, 2) else 0
        return 1 + 3 * i + 2 * j, 13 - 3 * j - lift
    for i in range(4):
        for j in range(4):
            x, y = at(i, j)
            if i < 3:
                p.line(x, y, *at(i + 1, j), 'b')
            if j < 3:
                p.line(x, y, *at(i, j + 1), 'c')


@pic("model_3d")
def _(p):
    # A lit cube: front, top and right faces.
    fill(p, [(2, 6), (9, 6), (9, 13), (2, 13)], 'o')
    fill(p, [(2, 6), (6, 2), (13, 2), (9, 6)], 'y')
    fill(p, [(9, 6), (13, 2), (13, 9), (9, 13)], 'r')
    for a, b in (((2, 6), (9, 6)), ((9, 6), (9, 13)), ((9, 13), (2, 13)), ((2, 13), (2, 6)), ((2, 6), (6, 2)),
                 ((6, 2), (13, 2)), ((13, 2), (9, 6)), ((13, 2), (13, 9)), ((13, 9), (9, 13))):
        p.line(*a, *b, 'k')


@pic("profile_fit_off")
def _(p):
    p.p = [list(r) for r in tq.pictures["profile_fit"]]
    cross_out(p)


@pic("peaks_on")
def _(p): peak_marks(p)


@pic("peaks_off")
def _(p):
    peak_marks(p)
    cross_out(p)


@pic("background_on")
def _(p): background_points(p)


@pic("background_off")
def _(p):
    background_points(p)
    cross_out(p)


@pic("excluded_regions")
def _(p):
    p.rect(5, 1, 9, 14, 'r', 'a')
    peaks(p, 'b')


@pic("text_editor")
def _(p):
    page(p)
    for y in (4, 6, 8, 10):
        p.line(4, y, 11, y, 'a')
    p.line(4, 12, 8, 12, 'a')
    p.line(9, 13, 14, 8, 'o')


@pic("web_site")
def _(p):
    p.circle(7.5, 7.5, 6.5, 'b', 'c')
    p.line(1, 7, 14, 7, 'b')
    p.line(1, 8, 14, 8, 'b')
    ellipse(p, 7.5, 7.5, 3, 6.5, 'b')


@pic("modarix")
def _(p):
    p.rect(0, 0, 15, 15, 'k', 'w')
    p.text(2, 2, "MX", 'm')
    for x in (4, 8, 12):
        for y in (10, 13):
            p.set(x, y, 'b')
    p.line(2, 9, 2, 14, 'k')
    p.line(14, 9, 14, 14, 'k')


@pic("cryst_calc")
def _(p):
    p.rect(2, 0, 13, 15, 'k', 'a')
    p.rect(4, 2, 11, 4, 'k', 'g')
    for y in (7, 10, 13):
        for x in (4, 7, 10):
            p.rect(x, y, x + 1, y + 1, 'w', 'w')


@pic("normal_cursor")
def _(p):
    rows = ["...k............",
            "...kk...........",
            "...kwk..........",
            "...kwwk.........",
            "...kwwwk........",
            "...kwwwwk.......",
            "...kwwwwwk......",
            "...kwwwwwwk.....",
            "...kwwwwwwwk....",
            "...kwwwwkkkkk...",
            "...kwwkwwk......",
            "...kwk.kwwk.....",
            "...kk...kwwk....",
            "...k.....kwwk...",
            "..........kkk...",
            "................"]
    p.p = [list(r) for r in rows]


@pic("shift_graph")
def _(p):
    # The four-way arrow of moving by dragging.
    p.line(1, 7, 14, 7, 'k')
    p.line(7, 1, 7, 14, 'k')
    for k in (1, 2):
        p.line(1 + k, 7 - k, 1 + k, 7 + k, 'k')
        p.line(14 - k, 7 - k, 14 - k, 7 + k, 'k')
        p.line(7 - k, 1 + k, 7 + k, 1 + k, 'k')
        p.line(7 - k, 14 - k, 7 + k, 14 - k, 'k')
    p.rect(6, 6, 8, 8, 'b', 'b')


def main():
    pictures = {k: v for k, v in tq.pictures.items() if k not in tarquil_names}
    assert len({k.upper() for k in tq.pictures}) == len(tq.pictures)
    seen = {}
    for name, rows in tq.pictures.items():
        assert all(ch in tq.PALETTE for r in rows for ch in r), name
        assert tuple(rows) not in seen, (name, seen.get(tuple(rows)))
        seen[tuple(rows)] = name
    out = ["// Generated by scripts/gen_tarquilgl_bitmaps.py: tarquilgl's own 16 x 16 tool-bar",
           "// pictures, one text a pixel row, one character a pixel (tarquil's palette).",
           "// clang-format off",
           "const picture_rows toolbar_pictures[] = {"]
    for name, rows in pictures.items():
        out.append('  {"%s", {' % name)
        for r in rows:
            out.append('    "%s",' % r)
        out.append("  }},")
    out.append("};")
    out.append("// clang-format on")
    if "--show" in sys.argv:
        for name, rows in pictures.items():
            print(name)
            print("\n".join(rows))
        return
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, "plotter_gl", "tqn_bitmaps.inc"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
