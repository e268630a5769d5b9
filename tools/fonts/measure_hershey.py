#!/usr/bin/env python3
"""Measures how the public Hershey stroke fonts (Debian's hershey-fonts-data,
/usr/share/hershey-fonts/*.jhf) compare in style with libPlt's three fonts,
to decide whether their glyphs could serve for the characters ours lack.

    python3 tools/fonts/measure_hershey.py [directory of the .jhf files]

For each font, over its capital letters (Latin A..Z, or the Greek capitals
of a Greek font) and small letters, everything scaled so that the capitals
stand 72 units tall as ours do: the capital width, the x-height and the
descender (lowest point of the small letters), the points a glyph has,
the share of the stroke length in segments of 18 units (a quarter of the
capital height) or more, and the share of the joints that turn by less
than 30 degrees: our fonts are long straight lines with chamfered corners
(few gentle joints), a font of curves bends a little at many joints.
Nothing here is used to build the tables.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_glyphs  # noqa: E402


def read_jhf(path):
    """Glyphs in file order: list of strokes (y upwards), one per line of
    the file (a glyph may run over several lines)."""
    glyphs = []
    with open(path, encoding="latin-1") as f:
        data = f.read().replace("\r", "")
    pos = 0
    while pos < len(data):
        if data[pos] == "\n":
            pos += 1
            continue
        count = int(data[pos + 5:pos + 8])
        pos += 8
        chars = []
        while len(chars) < 2 * count:
            if data[pos] != "\n":
                chars.append(data[pos])
            pos += 1
        pairs = [(chars[k], chars[k + 1]) for k in range(0, len(chars), 2)][1:]  # first: the bounds
        strokes, cur = [], []
        for a, b in pairs:
            if a == " " and b == "R":
                if cur:
                    strokes.append(cur)
                cur = []
                continue
            cur.append((ord(a) - ord("R"), -(ord(b) - ord("R"))))
        if cur:
            strokes.append(cur)
        glyphs.append(strokes)
    return glyphs


def ours(table_name):
    rows = {"upright": make_glyphs.font_table("upright.txt"), "math": make_glyphs.font_table("math.txt")}
    up = {c: s for c, s, _ in rows["upright"]}
    rows["slanted"] = make_glyphs.font_table("slanted.txt", up)
    return {c: s for c, s, _ in rows[table_name]}


def stats(capitals, smalls):
    """Scaled so the capitals' mean height is 72; the baseline is the
    capitals' mean bottom."""
    def box(strokes):
        xs = [x for s in strokes for x, _ in s]
        ys = [y for s in strokes for _, y in s]
        return min(xs), max(xs), min(ys), max(ys)

    boxes = [box(g) for g in capitals if g]
    base = sum(b[2] for b in boxes) / len(boxes)
    scale = 72.0 / (sum(b[3] for b in boxes) / len(boxes) - base)
    width = sum(b[1] - b[0] for b in boxes) / len(boxes) * scale
    sboxes = [box(g) for g in smalls if g]
    xheight = sorted((b[3] - base) * scale for b in sboxes)[len(sboxes) // 2]
    descent = min((b[2] - base) * scale for b in sboxes)
    points, lengths, joints, gentle = [], [], 0, 0
    for g in capitals + smalls:
        if not g:
            continue
        points.append(sum(len(s) for s in g))
        for s in g:
            for (x0, y0), (x1, y1) in zip(s, s[1:]):
                lengths.append(math.hypot(x1 - x0, y1 - y0) * scale)
            for a, b, c in zip(s, s[1:], s[2:]):
                t0 = math.atan2(b[1] - a[1], b[0] - a[0])
                t1 = math.atan2(c[1] - b[1], c[0] - b[0])
                turn = abs((math.degrees(t1 - t0) + 180) % 360 - 180)
                joints += 1
                gentle += turn < 30
    total = sum(lengths)
    long_share = sum(v for v in lengths if v >= 18) / total
    return {"width": width, "xheight": xheight, "descent": descent,
            "points": sum(points) / len(points), "long": long_share, "gentle": gentle / joints}


def main():
    where = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/hershey-fonts"
    rows = []
    for name in ("upright", "slanted", "math"):
        g = ours(name)
        if name == "math":
            caps = [g[c] for c in "CDFGLPQSUWXYZ"]
            small = [g[c] for c in "abcdefghiklmnopqrstuvwxyz"]
        else:
            caps = [g[c] for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ"]
            small = [g[c] for c in "abcdefghijklmnopqrstuvwxyz"]
        rows.append((f"libPlt {name}", stats(caps, small)))
    for fname in ("futural", "rowmans", "greek", "timesi", "rowmand"):
        path = os.path.join(where, fname + ".jhf")
        if not os.path.exists(path):
            continue
        glyphs = read_jhf(path)  # from the blank (32) on
        caps = glyphs[33:59]
        small = [glyphs[ord(c) - 32] for c in "abcdefghijklmnopqrstuvwxyz"]
        rows.append((f"Hershey {fname}", stats(caps, small)))
    print(f"{'font':22} {'cap width':>9} {'x-height':>8} {'descent':>7} {'points':>6} {'long':>5} {'gentle':>6}")
    for name, s in rows:
        print(f"{name:22} {s['width']:9.1f} {s['xheight']:8.1f} {s['descent']:7.1f} {s['points']:6.1f} "
              f"{100 * s['long']:4.0f}% {100 * s['gentle']:5.0f}%")


if __name__ == "__main__":
    main()
