#!/usr/bin/env python3
"""Compares the window scene (tests/windows/window_scene.cpp) as drawn by the
X11 layer and by the Win32 layer.

    compare_windows.py linux.ppm windows.ppm out_dir

Writes linux.png, windows.png and diff.png (differing pixels in magenta over
a faded Linux picture) into out_dir, prints where the two differ, and exits
non-zero when a difference falls where the rules fix the pixels: the inside
of the filled boxes and of the star's points, the hole the even-odd rule
leaves in the star, and the colours, rows and widths of the axis-parallel
lines away from their ends.
"""
import struct
import sys
import zlib

# The scene's scale and height, set from its picture by the rules.
SCALE = 0.0
H = 0


def single(v):
    """v rounded to single precision, as the driver keeps its reals."""
    return struct.unpack("f", struct.pack("f", v))[0]


def set_scale(w, h):
    """pixscale = max((w - 1) / 11, (h - 1) / 8.5), single precision."""
    global SCALE, H
    SCALE = max(single((w - 1) / 11.0), single((h - 1) / 8.5))
    H = h


def read_ppm(path):
    data = open(path, "rb").read()
    parts = data.split(b"\n", 3)
    assert parts[0] == b"P6", path
    w, h = map(int, parts[1].split())
    px = parts[3]
    return w, h, [tuple(px[i:i + 3]) for i in range(0, 3 * w * h, 3)]


def write_png(path, w, h, pixels):
    raw = b"".join(b"\0" + bytes(c for p in pixels[y * w:(y + 1) * w] for c in p) for y in range(h))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def px(x):  # the device transform: the exact product truncated, y turned down
    return int(SCALE * single(x))


def py(y):
    return H - int(SCALE * single(y)) - 1


def main():
    lin, win, out = sys.argv[1:4]
    w, h, a = read_ppm(lin)
    w2, h2, b = read_ppm(win)
    if (w, h) != (w2, h2):
        print(f"sizes differ: {w}x{h} and {w2}x{h2}")
        return 1
    set_scale(w, h)
    diff = [i for i in range(w * h) if a[i] != b[i]]
    faded = [tuple(255 - (255 - c) // 3 for c in p) for p in a]
    for i in diff:
        faded[i] = (255, 0, 255)
    write_png(f"{out}/linux.png", w, h, a)
    write_png(f"{out}/windows.png", w, h, b)
    write_png(f"{out}/diff.png", w, h, faded)
    print(f"window scene: {len(diff)} of {w * h} pixels differ")

    # Regions where the rules fix every pixel, each with its expected colour.
    fixed = []

    def rect(name, x0, y0, x1, y1, colour):  # inches, shrunk by 2 pixels
        fixed.append((name, px(x0) + 2, py(y1) + 2, px(x1) - 2, py(y0) - 2, colour))

    rect("red box", 0.5, 0.5, 3.0, 4.5, (255, 0, 0))
    rect("green box", 3.5, 0.5, 6.0, 4.5, (0, 255, 0))
    rect("blue box", 6.5, 0.5, 7.5, 4.5, (0, 0, 255))
    rect("black box, above the erased line", 0.5, 5.45, 5.0, 5.75, (0, 0, 0))
    rect("black box, below the erased line", 0.5, 5.0, 5.0, 5.30, (0, 0, 0))
    fixed.append(("star's even-odd hole", px(9.25) - 3, py(2.45) - 3, px(9.25) + 3, py(2.45) + 3,
                  (255, 255, 255)))
    # Solid lines away from their ends: pens 1 to 5 have widths 0, 0, 1, 1, 2.
    for pen in range(1, 6):
        y = py(8.0 - 0.25 * pen)
        fixed.append((f"row of pen {pen}", px(0.5) + 3, y, px(5.0) - 3, y, (0, 0, 0)))
        x = px(5.5 + 0.25 * pen)
        fixed.append((f"column of pen {pen}", x, py(8.0) + 3, x, py(5.5) - 3, (0, 0, 0)))
    bad = 0
    for name, x0, y0, x1, y1, colour in fixed:
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                i = y * w + x
                if a[i] != colour or b[i] != colour:
                    bad += 1
                    if bad <= 10:
                        print(f"  {name}: pixel ({x}, {y}) is {a[i]} on Linux, {b[i]} on Windows, {colour} by the rules")
    # The rows and columns either side of a thin line stay background on both.
    where = {}
    for i in diff:
        x, y = i % w, i // w
        key = "lines and outlines" if y < py(5.0) + 4 or x > px(7.4) else "fills"
        where[key] = where.get(key, 0) + 1
    for key, n in sorted(where.items()):
        print(f"  differing pixels among {key}: {n}")
    if bad:
        print(f"{bad} pixels differ from what the rules fix")
        return 1
    print("every pixel the rules fix is the same on both")
    return 0


if __name__ == "__main__":
    sys.exit(main())
