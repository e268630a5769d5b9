#!/usr/bin/env python3
"""Runs each demo as a user does, once on Linux and once under Wine, and
compares, pass by pass, the plot window as it is on the X display right
after the call that flushes the pass (the demo's next console line comes
after the flush has returned).  Nothing moves the pointer, and nothing but
the flush wakes the window.

    compare_windows_demos.py LINUX_BUILD WINDOWS_BUILD OUT_DIR

Needs DISPLAY (an X server with no window manager), wine with WINEPREFIX
set, xwd, xwininfo, xdotool and ImageMagick's convert.  Writes, for every pass,
linux-<demo>-<n>.png, windows-<demo>-<n>.png and diff-<demo>-<n>.png
(differing pixels in magenta over a faded Linux picture) into OUT_DIR.

The two layers differ at line ends and caps (X ends a wide line with a
round cap, GDI with its own pen ends) and in the dots of a dotted line:
such a pixel has its colour within two pixels in the other picture.  A
pass fails when a differing pixel has not (something drawn is missing or
stale), or when more than one pixel in a hundred differs.  The console
dialogue, with the colours that demo_colormap's clicks pick, must be the
same on both.
"""
import os
import struct
import subprocess
import sys
import threading
import time
import zlib

# demo, program (in the build tree, with its arguments), steps: (text the
# demo writes, its occurrence, capture?, then a line to answer or a click at
# a point (fractions of the drawing area)).  The window scene of
# tests/windows/window_scene.cpp comes first.
DEMOS = [
    ("window_scene", "tests/plt_window_scene --pause", [("flushed", 1, True, "")]),
    ("demo_voltage", "demos/demo_voltage",
     [("<cr> to cycle colors", k, True, "") for k in (1, 2, 3)]),
    ("demo_fonts", "demos/demo_fonts",
     [("Enter -1 for no PS", 1, False, "-1"), ("Enter -1 for separate PSfiles", 1, False, "0"),
      ("Enter # colors", 1, False, "")] +
     [("Hit return to proceed...", k, True, "") for k in (1, 2, 3, 4)]),
    ("demo_squares", "demos/demo_squares",
     [("Double buffer?", 1, False, ""), ("Enter # colors", 1, False, "6"),
      ("Hit return to end test", 1, True, "")]),
    # A click inside the triangle reports its colour; one in the corner,
    # outside it, ends the pass.
    ("demo_colormap", "demos/demo_colormap",
     [("Enter % saturation", 1, False, "100"), ("Click on colors...", 1, True, (0.5, 0.5)),
      (" R G B  =", 1, False, (0.01, 0.01)), ("Enter % saturation", 2, False, "150"),
      ("Click on colors...", 2, True, (0.5, 0.5)), (" R G B  =", 3, False, (0.01, 0.01)),
      ("Enter % saturation", 3, False, "0")]),
]
NEAR = 2          # pixels: how far a line end may lie from the other's
MOST_DIFFERENT = 0.01


class Program:
    """A demo with its standard streams on pipes; its output read as it comes."""

    def __init__(self, argv, cwd):
        self.p = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT)
        self.text = ""
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for chunk in iter(lambda: self.p.stdout.read1(4096), b""):
            with self.lock:
                self.text += chunk.decode("utf-8", "replace")

    def wait_for(self, marker, count, seconds=60):
        end = time.time() + seconds
        while time.time() < end:
            with self.lock:
                if self.text.count(marker) >= count:
                    return True
            if self.p.poll() is not None:
                return False
            time.sleep(0.01)
        return False

    def answer(self, line):
        self.p.stdin.write((line + "\n").encode())
        self.p.stdin.flush()

    def finish(self):
        try:
            self.p.stdin.close()
        except OSError:
            pass
        try:
            self.p.wait(60)
        except subprocess.TimeoutExpired:
            self.p.kill()


def screen():
    """The whole X display: (width, height, rgb bytes)."""
    xwd = subprocess.run(["xwd", "-root", "-silent"], check=True, capture_output=True).stdout
    size = subprocess.run(["convert", "xwd:-", "-format", "%w %h", "info:"], input=xwd, check=True,
                          capture_output=True).stdout.split()
    rgb = subprocess.run(["convert", "xwd:-", "-depth", "8", "rgb:-"], input=xwd, check=True,
                         capture_output=True).stdout
    return int(size[0]), int(size[1]), rgb


def plot_window():
    """Outer position and size of the window titled PltLib, from xwininfo."""
    out = subprocess.run(["xwininfo", "-name", "PltLib"], capture_output=True, text=True).stdout
    v = {}
    for line in out.splitlines():
        if ":" in line:
            k, _, val = line.strip().partition(":")
            v[k] = val.strip()
    try:
        return (int(v["Absolute upper-left X"]), int(v["Absolute upper-left Y"]), int(v["Width"]),
                int(v["Height"]))
    except KeyError:
        return None


def crop(shot, x0, y0, w, h):
    sw, _, rgb = shot
    return [rgb[3 * ((y0 + y) * sw + x0):3 * ((y0 + y) * sw + x0 + w)] for y in range(h)]


def drawing_area(outer, size):
    """The drawing area of a window of that outer geometry: the whole window
    on X; under Wine, which draws the frame inside the X window, the area of
    the given size a frame width in from the sides and the bottom."""
    x, y, ow, oh = outer
    w, h = size or (ow, oh)
    fx = (ow - w) // 2
    return x + fx, y + oh - h - fx, w, h


def click(area, fx, fy):
    x, y, w, h = area
    subprocess.run(["xdotool", "mousemove", str(x + int(fx * w)), str(y + int(fy * h)), "click", "1"], check=True)


def run(argv, steps, cwd, size=None):
    """The pictures of the window at every capturing step; size: the drawing
    area's, when the window has a frame around it."""
    os.makedirs(cwd, exist_ok=True)
    prog = Program(argv, cwd)
    shots = []
    # A run that fails ends its program: a window left on the display
    # would be taken for the next program's.
    try:
        for marker, count, capture, action in steps:
            if not prog.wait_for(marker, count):
                raise RuntimeError(f"{argv[-1]}: no '{marker}' ({count}) in:\n{prog.text}")
            if capture:
                shots.append((screen(), plot_window()))
            if isinstance(action, tuple):
                click(drawing_area(plot_window(), size), *action)
            else:
                prog.answer(action)
    finally:
        prog.finish()
    return shots, prog.text.replace("\r\n", "\n")


def pixel(rows, x, y):
    r = rows[y]
    return r[3 * x:3 * x + 3]


def near_same(rows, x, y, colour, w, h):
    for dy in range(-NEAR, NEAR + 1):
        for dx in range(-NEAR, NEAR + 1):
            xx, yy = x + dx, y + dy
            if 0 <= xx < w and 0 <= yy < h and pixel(rows, xx, yy) == colour:
                return True
    return False


def write_png(path, w, h, rows):
    raw = b"".join(b"\0" + bytes(r) for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def compare(name, n, linux, windows, out):
    (lshot, lwin), (wshot, wwin) = linux, windows
    if not lwin or not wwin:
        print(f"FAILED: {name} pass {n}: no plot window on the display")
        return False
    lx, ly, w, h = lwin
    wx, wy, _, _ = drawing_area(wwin, (w, h))
    a = crop(lshot, lx, ly, w, h)
    b = crop(wshot, wx, wy, w, h)
    differ = far = 0
    marked = [bytearray(bytes(255 - (255 - c) // 3 for c in r)) for r in a]
    for y in range(h):
        if a[y] == b[y]:
            continue
        for x in range(w):
            pa, pb = pixel(a, x, y), pixel(b, x, y)
            if pa == pb:
                continue
            differ += 1
            marked[y][3 * x:3 * x + 3] = b"\xff\x00\xff"
            if not near_same(b, x, y, pa, w, h) or not near_same(a, x, y, pb, w, h):
                far += 1
    write_png(f"{out}/linux-{name}-{n}.png", w, h, a)
    write_png(f"{out}/windows-{name}-{n}.png", w, h, b)
    write_png(f"{out}/diff-{name}-{n}.png", w, h, marked)
    ok = far == 0 and differ <= MOST_DIFFERENT * w * h
    print(f"{'ok' if ok else 'FAILED'}: {name} pass {n}: {w}x{h}, {differ} pixels differ, "
          f"{far} of them with no pixel of their colour within {NEAR} in the other picture")
    return ok


def main():
    linux, windows, out = (os.path.abspath(a) for a in sys.argv[1:4])
    os.makedirs(out, exist_ok=True)
    env_ok = True
    for name, program, steps in DEMOS:
        path, *args = program.split()
        lin, lin_text = run([f"{linux}/{path}", *args], steps, f"{out}/run-linux-{name}")
        size = tuple(lin[0][1][2:]) if lin and lin[0][1] else None
        win, win_text = run(["wine", f"{windows}/{path}.exe", *args], steps, f"{out}/run-windows-{name}", size)
        for n, (l, w) in enumerate(zip(lin, win), start=1):
            env_ok = compare(name, n, l, w, out) and env_ok
        # The same dialogue, the colours the clicks picked included.
        if lin_text != win_text:
            print(f"FAILED: {name}: the console differs:\n--- Linux\n{lin_text}--- Windows\n{win_text}")
            env_ok = False
    return 0 if env_ok else 1


if __name__ == "__main__":
    sys.exit(main())
