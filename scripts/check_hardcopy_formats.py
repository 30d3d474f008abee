#!/usr/bin/python3
"""Checks the newer plotter's exported view in every format with programs
that read those formats, and writes what they found.

    TQN_HARDCOPY_KEEP=/tmp/views build/release/tests/plotter_gl/plotter_gl_tests \
        --gtest_filter='HardcopyViews.ExportOfOneViewInEveryFormat'
    scripts/check_hardcopy_formats.py /tmp/views tests/data/plotter_gl/hardcopy/external_checks.txt

PostScript by Ghostscript, SVG by rsvg-convert, DXF by ezdxf's audit, CGM by
LibreOffice Draw's import (and by the reader of the binary element stream
below, which knows the metafile's grammar independently of the writer),
BMP, PNG and PCX by ImageMagick's identify. The results are committed; the
tests compare the files themselves to the golden copies.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

CGM_NAMES = {
    (0, 1): "BEGIN METAFILE", (0, 2): "END METAFILE", (0, 3): "BEGIN PICTURE", (0, 4): "BEGIN PICTURE BODY",
    (0, 5): "END PICTURE", (1, 1): "METAFILE VERSION", (1, 2): "METAFILE DESCRIPTION",
    (1, 11): "METAFILE ELEMENT LIST", (1, 13): "FONT LIST", (2, 2): "COLOUR SELECTION MODE",
    (2, 3): "LINE WIDTH SPECIFICATION MODE", (2, 5): "EDGE WIDTH SPECIFICATION MODE", (2, 6): "VDC EXTENT",
    (2, 7): "BACKGROUND COLOUR", (3, 5): "CLIP RECTANGLE", (3, 6): "CLIP INDICATOR", (4, 1): "POLYLINE",
    (4, 4): "TEXT", (4, 7): "POLYGON", (4, 11): "RECTANGLE", (4, 12): "CIRCLE", (5, 3): "LINE WIDTH",
    (5, 4): "LINE COLOUR", (5, 10): "TEXT FONT INDEX", (5, 14): "TEXT COLOUR", (5, 15): "CHARACTER HEIGHT",
    (5, 16): "CHARACTER ORIENTATION", (5, 18): "TEXT ALIGNMENT", (5, 22): "INTERIOR STYLE", (5, 23): "FILL COLOUR",
    (5, 28): "EDGE WIDTH", (5, 29): "EDGE COLOUR", (5, 30): "EDGE VISIBILITY",
}


def read_cgm(path):
    """The elements of a binary metafile as (class, id, parameter bytes)."""
    data = open(path, "rb").read()
    at, out = 0, []
    while at < len(data):
        if at + 2 > len(data):
            raise ValueError("truncated header at %d" % at)
        (head,) = struct.unpack(">H", data[at:at + 2])
        at += 2
        cls, eid, length = head >> 12, (head >> 5) & 0x7F, head & 0x1F
        params = b""
        if length < 31:
            params = data[at:at + length]
            at += length + (length % 2)
        else:
            more = True
            while more:
                (word,) = struct.unpack(">H", data[at:at + 2])
                at += 2
                more, n = bool(word & 0x8000), word & 0x7FFF
                params += data[at:at + n]
                at += n
            at += len(params) % 2
        out.append((cls, eid, params))
    return out


def check_cgm(path):
    els = read_cgm(path)
    names = [CGM_NAMES.get((c, i), "class %d id %d" % (c, i)) for c, i, _ in els]
    unknown = [n for n in names if n.startswith("class")]
    assert names[0] == "BEGIN METAFILE" and names[-1] == "END METAFILE", names[:2] + names[-2:]
    (version,) = struct.unpack(">h", els[1][2][:2])
    extent = struct.unpack(">4h", [p for c, i, p in els if (c, i) == (2, 6)][0])
    polylines = [p for c, i, p in els if (c, i) == (4, 1)]
    points_ok = all(len(p) % 4 == 0 and len(p) >= 8 for p in polylines)
    texts = []
    for c, i, p in els:
        if (c, i) == (4, 4):
            n = p[6]
            texts.append(p[7:7 + n].decode("latin-1"))
    counts = {}
    for n in names:
        counts[n] = counts.get(n, 0) + 1
    return ("own reader: %d elements, version %d, VDC extent %s, %d unknown elements, polylines %s, %d texts, "
            "stamp %s; counts %s" % (len(els), version, extent, len(unknown), "well formed" if points_ok else "BAD",
                                   len(texts), "tarquilgl Version: 0.36b" in texts,
                                   ", ".join("%s %d" % kv for kv in sorted(counts.items()))))


def render_cgm(path, png_path):
    """Draws the metafile's lines and areas (texts left out) with PIL and
    compares the picture to the PNG export of the same view: the share of
    pixels of about the same colour."""
    from PIL import Image, ImageDraw
    els = read_cgm(path)
    extent = struct.unpack(">4h", [p for c, i, p in els if (c, i) == (2, 6)][0])
    w, h = extent[2] - extent[0], extent[3] - extent[1]
    img = Image.new("RGB", (w, h), (255, 255, 255))
    d = ImageDraw.Draw(img)
    line_c, fill_c, edge_c, interior, line_w, edge_w, edge_on = (0, 0, 0), (0, 0, 0), (0, 0, 0), 0, 1, 1, 1

    def pts(p):
        v = struct.unpack(">%dh" % (len(p) // 2), p)
        return [(v[k], h - v[k + 1]) for k in range(0, len(v), 2)]

    for c, i, p in els:
        if (c, i) == (5, 4):
            line_c = tuple(p[:3])
        elif (c, i) == (5, 23):
            fill_c = tuple(p[:3])
        elif (c, i) == (5, 29):
            edge_c = tuple(p[:3])
        elif (c, i) == (5, 22):
            interior = struct.unpack(">h", p[:2])[0]
        elif (c, i) == (5, 3):
            line_w = max(1, struct.unpack(">h", p[:2])[0])
        elif (c, i) == (5, 28):
            edge_w = max(1, struct.unpack(">h", p[:2])[0])
        elif (c, i) == (5, 30):
            edge_on = struct.unpack(">h", p[:2])[0]
        elif (c, i) == (4, 1):
            d.line(pts(p), fill=line_c, width=line_w)
        elif (c, i) in ((4, 7), (4, 11)):
            q = pts(p)
            if (c, i) == (4, 11):
                (x1, y1), (x2, y2) = q
                q = [(x1, y1), (x2, y1), (x2, y2), (x1, y2)]
            d.polygon(q, fill=fill_c if interior == 1 else None, outline=edge_c if edge_on else None)
        elif (c, i) == (4, 12):
            (x, y), r = pts(p[:4])[0], struct.unpack(">h", p[4:6])[0]
            d.ellipse([x - r, y - r, x + r, y + r], fill=fill_c if interior == 1 else None,
                      outline=edge_c if edge_on else None)
    ref = Image.open(png_path).convert("RGB")
    if ref.size != img.size:
        return "own rendering %dx%d, PNG %dx%d" % (w, h, ref.size[0], ref.size[1])
    a, b = img.load(), ref.load()
    same = sum(1 for y in range(h) for x in range(w)
               if max(abs(a[x, y][k] - b[x, y][k]) for k in range(3)) < 64)
    return "own rendering of its lines and areas %dx%d: %.1f %% of the pixels as in the PNG export" % (
        w, h, 100.0 * same / (w * h))


def run(cmd, **kw):
    r = subprocess.run(cmd, capture_output=True, text=True, timeout=300, **kw)
    return r.returncode, (r.stdout + r.stderr).strip()


def main():
    src, result = sys.argv[1], sys.argv[2]
    lines = []
    tmp = tempfile.mkdtemp(prefix="hardcopy_check_")
    try:
        f = os.path.join
        rc, msg = run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=png16m", "-r72",
                       "-sOutputFile=" + f(tmp, "ps.png"), f(src, "view.ps")])
        rc2, size = run(["identify", "-format", "%wx%h", f(tmp, "ps.png")]) if rc == 0 else (1, "")
        lines.append("view.ps: gs exit %d %s; rendered %s" % (rc, msg, size))
        rc, msg = run(["rsvg-convert", "-o", f(tmp, "svg.png"), f(src, "view.svg")])
        rc2, size = run(["identify", "-format", "%wx%h", f(tmp, "svg.png")]) if rc == 0 else (1, "")
        lines.append("view.svg: rsvg-convert exit %d %s; rendered %s" % (rc, msg, size))
        try:
            import ezdxf
            doc = ezdxf.readfile(f(src, "view.dxf"))
            auditor = doc.audit()
            kinds = {}
            for e in doc.modelspace():
                kinds[e.dxftype()] = kinds.get(e.dxftype(), 0) + 1
            lines.append("view.dxf: ezdxf %s reads DXF %s; audit errors %d, fixes %d; entities %s" % (
                ezdxf.__version__, doc.dxfversion, len(auditor.errors), len(auditor.fixes),
                ", ".join("%s %d" % kv for kv in sorted(kinds.items()))))
        except ImportError:
            lines.append("view.dxf: ezdxf not installed")
        lines.append("view.cgm: " + check_cgm(f(src, "view.cgm")))
        lines.append("view.cgm: " + render_cgm(f(src, "view.cgm"), f(src, "view.png")))
        if shutil.which("soffice"):
            profile = "file://" + f(tmp, "lo_profile")
            rc, msg = run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "png",
                           "--outdir", tmp, f(src, "view.cgm")])
            out = f(tmp, "view.png")
            ok = os.path.exists(out) and os.path.getsize(out) > 0
            rc2, info = run(["identify", "-format", "%wx%h %k colours", out]) if ok else (1, "")
            said = " ".join(l for l in msg.splitlines() if "javaldx" not in l)
            lines.append("view.cgm: LibreOffice import exit %d, png %s %s%s" % (
                rc, "written" if ok else "missing", info, "" if ok else "(" + said + ")"))
            if not ok and not shutil.which("simpress"):
                lines.append("view.cgm: LibreOffice's CGM import is a filter of its presentation module "
                             "(libreoffice-impress), not installed here: the metafile is checked by the reader "
                             "and the rendering above instead")
        else:
            lines.append("view.cgm: LibreOffice not installed")
        for name in ("view.bmp", "view.png", "view.pcx"):
            rc, msg = run(["identify", "-format", "%m %wx%h %z-bit %k colours", f(src, name)])
            lines.append("%s: identify exit %d: %s" % (name, rc, msg))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    with open(result, "w") as out:
        out.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
