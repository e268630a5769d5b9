#!/usr/bin/env python3
"""Builds libPlt/text/glyphs_generated.cpp from the readable glyph sources here.

    python3 tools/fonts/make_glyphs.py [--check]   (--check: fail if the file is stale)

Sources: upright.txt, slanted.txt, math.txt (92 glyphs each, bias 16) and
symbols.txt (14 marker symbols, bias 48).  A glyph line is its key ('c' in
quotes for the fonts, a number for the symbols) and its strokes: groups of
'x,y' points separated by ';', each group a move to its first point and
draws through the rest.  'blank' means no strokes.  In slanted.txt the body
'shear' takes the upright glyph sheared to the right by 10 units per 72 of
height (x grows by 10*y/72, rounded half away from zero).

Each stroke word is op*10000 + (x+bias)*100 + (y+bias), op 2 = move,
1 = draw, 0 = end; a glyph holds at most 20 words.

extra.txt holds the characters beyond the set (Latin-1 letters, Greek,
signs), a line per code point, as strokes or as another glyph with marks
(accents) added; see its head.  They go out as points {op, x, y} (op 2 =
move, 1 = draw) of any number, per glyph, sorted by code point: once as
drawn (upright and mathematical font), once sheared (slanted font).
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "libPlt", "text", "glyphs_generated.cpp")

CHARSET = ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
           ",.;:`\"!?@#$%&|()[]{}<>_+-*=/^~")
assert len(CHARSET) == 92
MAXWORDS = 20


def fail(where, msg):
    sys.exit(f"{where}: {msg}")


def parse_body(body, where):
    """Strokes as a list of point lists."""
    body = body.strip()
    if body in ("", "blank"):
        return []
    strokes = []
    for group in body.split(";"):
        pts = []
        for tok in group.split():
            try:
                x, y = tok.split(",")
                pts.append((int(x), int(y)))
            except ValueError:
                fail(where, f"bad point '{tok}'")
        if not pts:
            fail(where, "empty stroke")
        strokes.append(pts)
    return strokes


def read_source(name, numbered):
    """Ordered dict key -> body text (key is a character or an int)."""
    glyphs = {}
    path = os.path.join(HERE, name)
    with open(path, encoding="ascii") as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            where = f"{name}:{lineno}"
            if numbered:
                key, _, rest = line.strip().partition(" ")
                key = int(key)
            else:
                if len(line) < 3 or line[0] != "'" or line[2] != "'":
                    fail(where, "a glyph line starts with its character in quotes")
                key, rest = line[1], line[3:]
            rest = rest.split("#", 1)[0]
            if key in glyphs:
                fail(where, f"glyph {key!r} given twice")
            glyphs[key] = rest
    return glyphs


def shear(strokes):
    def sx(x, y):
        d = 10 * y / 72
        return x + int(d + 0.5) if d >= 0 else x - int(-d + 0.5)
    return [[(sx(x, y), y) for x, y in s] for s in strokes]


def encode(strokes, bias, where):
    words = []
    for s in strokes:
        for i, (x, y) in enumerate(s):
            if not (-bias <= x <= 99 - bias and -bias <= y <= 99 - bias):
                fail(where, f"point {x},{y} outside the grid")
            words.append((2 if i == 0 else 1) * 10000 + (x + bias) * 100 + (y + bias))
    if len(words) > MAXWORDS:
        fail(where, f"{len(words)} words, at most {MAXWORDS}")
    return words + [0] * (MAXWORDS - len(words))


def font_table(name, upright=None):
    src = read_source(name, numbered=False)
    missing = [c for c in CHARSET if c not in src]
    extra = [c for c in src if c not in CHARSET]
    if missing or extra:
        fail(name, f"missing {missing!r}, not in the set {extra!r}")
    rows = []
    for c in CHARSET:
        where = f"{name} '{c}'"
        if src[c].strip() == "shear":
            if upright is None:
                fail(where, "'shear' only in the slanted font")
            strokes = shear(upright[c])
        else:
            strokes = parse_body(src[c], where)
        rows.append((c, strokes, encode(strokes, 16, where)))
    return rows


def symbol_table():
    src = read_source("symbols.txt", numbered=True)
    if sorted(src) != list(range(14)):
        fail("symbols.txt", "needs symbols 0 to 13, once each")
    return [(k, encode(parse_body(src[k], f"symbols.txt {k}"), 48, f"symbols.txt {k}"))
            for k in range(14)]


EXTRA_LINE = re.compile(r"U\+([0-9A-F]{4,6}) (\S| )\s+(.*)$")
REFERENCE = re.compile(r"=\s*(?:(upright|math)\s+'(.)'|U\+([0-9A-F]{4,6}))\s*(.*)$")


def bounds(strokes):
    xs = [x for s in strokes for x, _ in s]
    ys = [y for s in strokes for _, y in s]
    return min(xs), max(xs), min(ys), max(ys)


def add_mark(strokes, mark, where):
    """The mark's strokes placed on the glyph: x from the middle of its
    strokes, y from their top (above) or the baseline (below)."""
    place, mstrokes = mark
    x0, x1, _, y1 = bounds(strokes)
    if (x0 + x1) % 2:
        fail(where, "a mark needs a glyph whose middle is a whole unit")
    cx, cy = (x0 + x1) // 2, (y1 if place == "above" else 0)
    return strokes + [[(x + cx, y + cy) for x, y in s] for s in mstrokes]


def extra_body(body, fonts, marks, done, where):
    """The strokes of one extra glyph from its body."""
    if not body.startswith("="):
        return parse_body(body, where)
    m = REFERENCE.match(body)
    if not m:
        fail(where, "a reference is = upright 'c', = math 'c' or = U+XXXX")
    font, char, code, rest = m.groups()
    if font:
        strokes = fonts[font][char]
    else:
        if int(code, 16) not in done:
            fail(where, f"U+{code} is not given above this line")
        strokes = done[int(code, 16)]
    if not strokes:
        fail(where, "the glyph referred to is blank")
    more = ""
    if ";" in rest:
        rest, more = rest.split(";", 1)
    for tok in re.findall(r"(\+\s*\w+|@\s*-?\d+,-?\d+)", rest):
        if tok.startswith("+"):
            name = tok[1:].strip()
            if name not in marks:
                fail(where, f"no mark '{name}'")
            strokes = add_mark(strokes, marks[name], where)
        else:
            dx, dy = (int(v) for v in tok[1:].strip().split(","))
            strokes = [[(x + dx, y + dy) for x, y in s] for s in strokes]
    if re.sub(r"(\+\s*\w+|@\s*-?\d+,-?\d+)", "", rest).strip():
        fail(where, f"cannot read '{rest.strip()}'")
    return strokes + (parse_body(more, where) if more.strip() else [])


def read_extra(fonts):
    """Sorted list of (code point, strokes) from extra.txt."""
    marks, done = {}, {}
    path = os.path.join(HERE, "extra.txt")
    with open(path, encoding="utf-8") as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip("\n")
            where = f"extra.txt:{lineno}"
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            if line.startswith("mark "):
                parts = line.split(None, 3)
                if len(parts) != 4 or parts[2] not in ("above", "below"):
                    fail(where, "a mark line is: mark NAME above|below STROKES")
                marks[parts[1]] = (parts[2], parse_body(parts[3], where))
                continue
            m = EXTRA_LINE.match(line)
            if not m:
                fail(where, "a glyph line starts with U+XXXX and its character")
            code, char, body = int(m.group(1), 16), m.group(2), re.sub(r"\s+#(\s.*)?$", "", m.group(3)).strip()
            if char != " " and ord(char) != code:
                fail(where, f"'{char}' is not U+{code:04X}")
            if code in done:
                fail(where, f"U+{code:04X} given twice")
            if code < 128 and chr(code) in CHARSET:
                fail(where, f"U+{code:04X} is in the character set")
            done[code] = extra_body(body, fonts, marks, done, where)
    for code, strokes in done.items():
        for s in strokes:
            for x, y in s:
                if not (-128 <= x <= 127 and -128 <= y <= 127):
                    fail(f"extra.txt U+{code:04X}", f"point {x},{y} beyond a signed byte")
    return sorted(done.items())


def extra_tables(glyphs):
    codes, first, upright, slanted = [], [], [], []
    for code, strokes in glyphs:
        codes.append(code)
        first.append(len(upright))
        for pts, spts in zip(strokes, shear(strokes)):
            for i, ((x, y), (sx, sy)) in enumerate(zip(pts, spts)):
                op = 2 if i == 0 else 1
                upright.append((op, x, y, code))
                slanted.append((op, sx, sy, code))
    first.append(len(upright))

    def points(name, pts):
        out = [f"extern const GlyphPoint {name}[{max(len(pts), 1)}] = {{"]
        line, last = [], None
        for op, x, y, code in pts:
            if code != last and line:
                out.append("    " + " ".join(line) + f"  // U+{last:04X}")
                line = []
            line.append(f"{{{op}, {x}, {y}}},")
            last = code
        if line:
            out.append("    " + " ".join(line) + f"  // U+{last:04X}")
        out.append("};")
        return "\n".join(out)

    out = [f"extern const int FontExtraGlyphs = {len(codes)};",
           f"extern const char32_t FONT_EXTRA_CODES[{len(codes)}] = {{"]
    for k in range(0, len(codes), 8):
        out.append("    " + " ".join(f"0x{c:04X}," for c in codes[k:k + 8]))
    out.append("};")
    out.append(f"extern const int FONT_EXTRA_FIRST[{len(first)}] = {{")
    for k in range(0, len(first), 12):
        out.append("    " + " ".join(f"{v}," for v in first[k:k + 12]))
    out.append("};")
    out.append(points("FONT_EXTRA_UPRIGHT", upright))
    out.append(points("FONT_EXTRA_SLANTED", slanted))
    return "\n".join(out)


def c_array(name, rows, labels):
    out = [f"extern const int {name}[{len(rows)}][20] = {{"]
    for label, words in zip(labels, rows):
        out.append("    {" + ", ".join(str(w) for w in words) + "},  // " + label)
    out.append("};")
    return "\n".join(out)


def glyph_of_table():
    # For each ASCII code its glyph's position in FONT_CHARSET, -1 for none:
    # a text's character finds its glyph without a search.
    index = [CHARSET.find(chr(c)) for c in range(128)]
    out = ["extern const signed char FONT_GLYPH_OF[128] = {"]
    for row in range(0, 128, 16):
        out.append("    " + ", ".join(f"{v:2d}" for v in index[row:row + 16]) + f",  // {row:3d} to {row + 15:3d}")
    out.append("};")
    return "\n".join(out)


def main():
    upright = font_table("upright.txt")
    ustrokes = {c: s for c, s, _ in upright}
    slanted = font_table("slanted.txt", ustrokes)
    math = font_table("math.txt")
    symbols = symbol_table()
    charset_c = CHARSET.replace("\\", "\\\\").replace('"', '\\"')
    parts = [
        "// Generated by tools/fonts/make_glyphs.py from tools/fonts/*.txt: edit the",
        "// sources and run the script again instead of editing this file.",
        "#include \"text/text.h\"",
        "",
        f"extern const char FONT_CHARSET[93] = \"{charset_c}\";",
        "",
        glyph_of_table(),
        "",
    ]
    for name, rows in (("FONT_UPRIGHT", upright), ("FONT_SLANTED", slanted), ("FONT_MATH", math)):
        parts.append(c_array(name, [w for _, _, w in rows], [repr(c) for c, _, _ in rows]))
        parts.append("")
    parts.append(c_array("FONT_SYMBOLS", [w for _, w in symbols], [str(k) for k, _ in symbols]))
    parts.append("")
    fonts = {"upright": ustrokes, "math": {c: s for c, s, _ in math}}
    parts.append(extra_tables(read_extra(fonts)))
    text = "\n".join(parts) + "\n"
    if "--check" in sys.argv[1:]:
        with open(OUT, encoding="ascii") as f:
            if f.read() != text:
                sys.exit(f"{OUT} is stale: run tools/fonts/make_glyphs.py")
        return
    with open(OUT, "w", encoding="ascii") as f:
        f.write(text)


if __name__ == "__main__":
    main()
