#!/usr/bin/python3
"""Draws tarquil's own 16 x 16 pictures (the 37 tool-bar bitmaps and the
program icon) with a few primitives and writes them as a C++ table, one row
of characters a pixel line, to plotter/tqr_bitmaps.inc.

Run from the repository root: scripts/gen_tarquil_bitmaps.py
"""
import os

W = H = 16
# Palette: character -> 0xAARRGGBB ('.' transparent).
PALETTE = {
    '.': 0x00000000, 'k': 0xFF000000, 'w': 0xFFFFFFFF, 'r': 0xFFD00000, 'g': 0xFF008000,
    'b': 0xFF0030C0, 'y': 0xFFF0C000, 'a': 0xFF808080, 'c': 0xFF00A0C0, 'm': 0xFFA000A0,
    'o': 0xFFE07000, 'n': 0xFF000080,
}

# A 3 x 5 font for the letters the pictures write.
FONT = {
    'A': ["###", "#.#", "###", "#.#", "#.#"], 'C': ["###", "#..", "#..", "#..", "###"],
    'D': ["##.", "#.#", "#.#", "#.#", "##."], 'E': ["###", "#..", "##.", "#..", "###"],
    'F': ["###", "#..", "##.", "#..", "#.."], 'H': ["#.#", "#.#", "###", "#.#", "#.#"],
    'I': ["###", ".#.", ".#.", ".#.", "###"], 'K': ["#.#", "#.#", "##.", "#.#", "#.#"],
    'L': ["#..", "#..", "#..", "#..", "###"], 'O': ["###", "#.#", "#.#", "#.#", "###"],
    'P': ["###", "#.#", "###", "#..", "#.."], 'Q': ["###", "#.#", "#.#", "###", "..#"],
    'R': ["##.", "#.#", "##.", "#.#", "#.#"], 'S': ["###", "#..", "###", "..#", "###"],
    'T': ["###", ".#.", ".#.", ".#.", ".#."], 'V': ["#.#", "#.#", "#.#", "#.#", ".#."],
    '+': ["...", ".#.", "###", ".#.", "..."], '-': ["...", "...", "###", "...", "..."],
}


class Pic:
    def __init__(self, back='.'):
        self.p = [[back] * W for _ in range(H)]

    def set(self, x, y, c):
        if 0 <= x < W and 0 <= y < H:
            self.p[y][x] = c

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.set(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def rect(self, x0, y0, x1, y1, c, fill=None):
        if fill:
            for y in range(y0, y1 + 1):
                for x in range(x0, x1 + 1):
                    self.set(x, y, fill)
        self.line(x0, y0, x1, y0, c)
        self.line(x0, y1, x1, y1, c)
        self.line(x0, y0, x0, y1, c)
        self.line(x1, y0, x1, y1, c)

    def text(self, x, y, s, c):
        for ch in s:
            for j, row in enumerate(FONT[ch]):
                for i, v in enumerate(row):
                    if v == '#':
                        self.set(x + i, y + j, c)
            x += 4

    def arrow(self, x, y, d, length, c):
        """An arrow whose head is at (x, y), pointing in d (L, R, U, D)."""
        dx, dy = {'L': (1, 0), 'R': (-1, 0), 'U': (0, 1), 'D': (0, -1)}[d]
        self.line(x, y, x + dx * length, y + dy * length, c)
        for k in range(1, 4):
            self.line(x + dx * k - dy * k, y + dy * k - dx * k, x + dx * k + dy * k, y + dy * k + dx * k, c)

    def circle(self, cx, cy, r, c, fill=None):
        for y in range(H):
            for x in range(W):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if fill and d < r - 0.5:
                    self.set(x, y, fill)
                elif abs(d - r) < 0.5:
                    self.set(x, y, c)

    def rows(self):
        return [''.join(r) for r in self.p]


def peaks(p, c, base=13):
    # A small powder pattern: background with three peaks.
    heights = [0, 0, 1, 8, 2, 0, 0, 1, 4, 1, 0, 0, 6, 10, 3, 0]
    for x in range(1, 15):
        p.line(x, base - heights[x], x + 1, base - heights[x + 1] if x + 1 < 16 else base, c)


def folder(p):
    p.rect(1, 5, 14, 13, 'k', 'y')
    p.rect(1, 3, 6, 5, 'k', 'y')


def page(p):
    p.rect(2, 1, 13, 14, 'k', 'w')


def cycle(p, c):
    p.circle(7.5, 7.5, 5.5, c)
    for x in range(5, 11):
        for y in range(11, 15):
            if p.p[y][x] == c and x > 7:
                p.p[y][x] = '.'
    p.arrow(8, 13, 'L', 2, c)


pictures = {}


def pic(name, back='.'):
    def deco(f):
        p = Pic(back)
        f(p)
        pictures[name] = p.rows()
        return f
    return deco


@pic("left_arrow")
def _(p): p.arrow(2, 7, 'L', 11, 'b')
@pic("right_arrow")
def _(p): p.arrow(13, 7, 'R', 11, 'b')
@pic("up_arrow")
def _(p): p.arrow(7, 2, 'U', 11, 'b')
@pic("down_arrow")
def _(p): p.arrow(7, 13, 'D', 11, 'b')
@pic("left_stop")
def _(p):
    p.line(1, 2, 1, 12, 'k')
    p.arrow(3, 7, 'L', 10, 'b')
@pic("right_stop")
def _(p):
    p.line(14, 2, 14, 12, 'k')
    p.arrow(12, 7, 'R', 10, 'b')
@pic("left_right")
def _(p):
    p.arrow(1, 7, 'L', 5, 'g')
    p.arrow(14, 7, 'R', 5, 'g')
@pic("right_left")
def _(p):
    p.arrow(6, 7, 'R', 5, 'r')
    p.arrow(9, 7, 'L', 5, 'r')
    p.line(7, 3, 7, 11, 'k')
    p.line(8, 3, 8, 11, 'k')
@pic("haut_bas")
def _(p):
    p.arrow(7, 1, 'U', 5, 'g')
    p.arrow(7, 14, 'D', 5, 'g')
@pic("bas_haut")
def _(p):
    p.arrow(7, 6, 'D', 5, 'r')
    p.arrow(7, 9, 'U', 5, 'r')
    p.line(3, 7, 11, 7, 'k')
    p.line(3, 8, 11, 8, 'k')
@pic("xmin_xmax")
def _(p):
    p.line(0, 3, 0, 12, 'k')
    p.line(15, 3, 15, 12, 'k')
    p.arrow(2, 7, 'L', 5, 'b')
    p.arrow(13, 7, 'R', 5, 'b')
@pic("ymin_ymax")
def _(p):
    p.line(3, 0, 12, 0, 'k')
    p.line(3, 15, 12, 15, 'k')
    p.arrow(7, 2, 'U', 5, 'b')
    p.arrow(7, 13, 'D', 5, 'b')
@pic("frame_increase")
def _(p):
    p.rect(0, 0, 15, 15, 'k', 'w')
    p.rect(3, 3, 12, 12, 'g')
    p.text(6, 5, "+", 'g')
@pic("frame_decrease")
def _(p):
    p.rect(0, 0, 15, 15, 'k', 'w')
    p.rect(5, 5, 10, 10, 'r')
    p.text(6, 5, "-", 'r')
@pic("profile_fit")
def _(p):
    p.rect(0, 0, 15, 15, 'a', 'w')
    peaks(p, 'b')
    for x, y in ((3, 5), (8, 9), (12, 7), (13, 3)):
        p.set(x, y, 'r')
@pic("edit_pcr")
def _(p):
    page(p)
    p.text(3, 6, "PCR", 'b')
@pic("scrivel")
def _(p):
    page(p)
    p.text(3, 3, "S", 'n')
    p.line(6, 13, 13, 6, 'o')
    p.line(7, 13, 13, 7, 'o')
@pic("fglisk")
def _(p):
    p.line(3, 12, 8, 4, 'k')
    p.line(8, 4, 13, 12, 'k')
    p.circle(8, 4, 2, 'k', 'r')
    p.circle(3, 12, 2, 'k', 'b')
    p.circle(13, 12, 2, 'k', 'b')
@pic("mapelle")
def _(p):
    p.rect(0, 0, 15, 15, 'k', 'w')
    p.circle(7.5, 7.5, 6, 'b')
    p.circle(7.5, 7.5, 4, 'c')
    p.circle(7.5, 7.5, 2, 'r')
@pic("tessival")
def _(p):
    p.rect(0, 0, 15, 15, 'k', 'w')
    peaks(p, 'r')
    p.line(1, 14, 14, 14, 'g')
@pic("open_PRF")
def _(p):
    folder(p)
    p.text(2, 7, "PRF", 'k')
@pic("zv_studio")
def _(p):
    p.line(4, 4, 11, 4, 'k')
    p.line(4, 4, 7, 11, 'k')
    p.line(11, 4, 7, 11, 'k')
    p.circle(4, 4, 2, 'k', 'r')
    p.circle(11, 4, 2, 'k', 'b')
    p.circle(7, 11, 2, 'k', 'g')
@pic("view_cif")
def _(p):
    page(p)
    p.text(3, 2, "CIF", 'k')
    p.circle(7, 10, 2, 'k', 'm')
@pic("zv_cyc")
def _(p): cycle(p, 'b')
@pic("zv_seq")
def _(p):
    page(p)
    p.text(3, 6, "SEQ", 'm')
@pic("zv_cyc_hkl")
def _(p):
    cycle(p, 'b')
    p.text(2, 5, "HKL", 'r')
@pic("vantrel")
def _(p):
    p.rect(0, 0, 15, 15, 'k', 'w')
    p.text(1, 2, "V", 'n')
    for x in (6, 8, 11, 14):
        p.line(x, 13, x, 8, 'r')
@pic("hkl_moins")
def _(p):
    p.text(2, 2, "HKL", 'b')
    p.text(6, 9, "-", 'r')
@pic("hkl_plus")
def _(p):
    p.text(2, 2, "HKL", 'b')
    p.text(6, 9, "+", 'g')
@pic("hkl_forward")
def _(p):
    p.text(2, 1, "HKL", 'b')
    p.arrow(13, 11, 'R', 9, 'g')
@pic("hkl_rewind")
def _(p):
    p.text(2, 1, "HKL", 'b')
    p.arrow(2, 11, 'L', 9, 'g')
@pic("hkl_stop")
def _(p):
    p.text(2, 1, "HKL", 'b')
    p.rect(5, 8, 10, 13, 'r', 'r')
@pic("PRF_moins")
def _(p):
    p.text(2, 2, "PRF", 'n')
    p.text(6, 9, "-", 'r')
@pic("PRF_plus")
def _(p):
    p.text(2, 2, "PRF", 'n')
    p.text(6, 9, "+", 'g')
@pic("DOS", 'k')
def _(p): p.text(2, 5, "DOS", 'w')
@pic("run_explorer")
def _(p):
    folder(p)
    p.circle(10, 10, 2, 'b')
    p.line(12, 12, 14, 14, 'b')
@pic("RESET")
def _(p):
    cycle(p, 'r')
    p.text(6, 5, "R", 'k')
@pic("tarquil_icon")
def _(p):
    p.rect(0, 0, 15, 15, 'n', 'w')
    peaks(p, 'r')
    p.text(2, 1, "T", 'b')

NAMES = ["BAS_HAUT", "VANTREL", "DOS", "DOWN_ARROW", "EDIT_PCR", "SCRIVEL", "ZV_CYC", "ZV_CYC_HKL", "ZV_SEQ",
         "ZV_STUDIO", "FRAME_DECREASE", "FRAME_INCREASE", "TESSIVAL", "FGLISK", "MAPELLE", "HAUT_BAS",
         "HKL_FORWARD", "HKL_MOINS", "HKL_PLUS", "HKL_REWIND", "HKL_STOP", "LEFT_ARROW", "LEFT_RIGHT", "LEFT_STOP",
         "OPEN_PRF", "PRF_MOINS", "PRF_PLUS", "PROFILE_FIT", "RESET", "RIGHT_ARROW", "RIGHT_LEFT", "RIGHT_STOP",
         "RUN_EXPLORER", "UP_ARROW", "VIEW_CIF", "XMIN_XMAX", "YMIN_YMAX", "TARQUIL_ICON"]


def main():
    by_upper = {k.upper(): k for k in pictures}
    assert sorted(by_upper) == sorted(NAMES), set(NAMES) ^ set(by_upper)
    out = ["// Generated by scripts/gen_tarquil_bitmaps.py: tarquil's own 16 x 16 pictures,",
           "// one text a pixel row, one character a pixel (the palette below).",
           "// clang-format off",
           "const palette_entry bitmap_palette[] = {"]
    for ch, v in PALETTE.items():
        out.append("  {'%s', 0x%08Xu}," % (ch, v))
    out.append("};")
    out.append("const picture_rows bitmap_pictures[] = {")
    for name in NAMES:
        rows = pictures[by_upper[name]]
        out.append('  {"%s", {' % by_upper[name])
        for r in rows:
            out.append('    "%s",' % r)
        out.append("  }},")
    out.append("};")
    out.append("// clang-format on")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, "plotter", "tqr_bitmaps.inc"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
