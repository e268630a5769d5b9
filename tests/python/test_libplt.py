"""The Python module libplt: plots equal to those of the same calls from C++,
results returned as values, arrays passed without a copy where they can be,
and every bad argument refused with a clear exception before it reaches the
library.

Run by ctest with PYTHONPATH naming python/ and tests/python/, the shared
library on LD_LIBRARY_PATH, and in the environment: PLT_LIBRARY (the
shared library), PLT_SCENE (scene.cpp's program), PLT_GRAPH
(examples/graph.cpp's program), PLT_QUICK_GRAPH (examples/quick_graph.cpp's),
PLT_SOURCE_DIR.
"""
import array
import ctypes
import inspect
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import warnings
import unittest
import warnings

import libplt

SOURCE = os.environ.get("PLT_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))

try:
    import numpy
except ImportError:
    numpy = None


def environment(**changes):
    env = {k: v for k, v in os.environ.items() if k != "KESTREL_BACKGROUND"}
    env.update(changes)
    return {k: v for k, v in env.items() if v is not None}


def run(command, cwd, **changes):
    return subprocess.run(command, cwd=cwd, env=environment(**changes), capture_output=True,
                          text=True, timeout=120)


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="libplt_")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.cwd = os.getcwd()
        os.chdir(self.dir)
        self.addCleanup(os.chdir, self.cwd)

    def plot_of(self, name, command):
        where = os.path.join(self.dir, name)
        os.mkdir(where)
        done = run(command, where)
        self.assertEqual(done.returncode, 0, f"{command}: {done.stdout}{done.stderr}")
        with open(os.path.join(where, "plot.ps"), "rb") as f:
            return f.read()


class SamePlotAsCpp(Scratch):
    def test_scene_of_every_argument_kind(self):
        from_cpp = self.plot_of("cpp", [os.environ["PLT_SCENE"]])
        from_python = self.plot_of("python", [sys.executable, os.path.join(SOURCE, "tests", "python", "scene.py")])
        # Two pages, colour records, text and the spectrum grid: a real plot.
        self.assertTrue(from_cpp.endswith(b"%%Pages:    2\n"))
        self.assertTrue(b"  255  165    0 CO\n" in from_cpp, "no orange")
        self.assertGreater(len(from_cpp), 15000)
        self.assertTrue(from_python == from_cpp, "the two plot.ps files differ")

    @unittest.skipUnless(os.environ.get("PLT_GRAPH"), "the examples are not built")
    def test_example_graph(self):
        # The example computes its data with Python's double-precision exp
        # and cos, the C++ one with the single-precision functions: a point
        # may land a tenth of a point away, every record is the same.
        from_cpp = self.plot_of("cpp", [os.environ["PLT_GRAPH"]]).splitlines()
        from_python = self.plot_of("python", [sys.executable, os.path.join(SOURCE, "examples", "graph.py")])
        self.assertIn(b"%%Pages:    1", from_cpp)
        self.assertEqual([re.sub(rb"\d", b"#", line) for line in from_python.splitlines()],
                         [re.sub(rb"\d", b"#", line) for line in from_cpp])

    @unittest.skipUnless(os.environ.get("PLT_QUICK_GRAPH"), "the examples are not built")
    def test_three_call_graph(self):
        # PLGRAPH and PLDATA from Python draw the box, ticks, labels and
        # series of the C++ example: the same records, the data points
        # (double-precision exp there) possibly a tenth of a point away.
        from_cpp = self.plot_of("cpp", [os.environ["PLT_QUICK_GRAPH"]]).splitlines()
        from_python = self.plot_of("python", [sys.executable, os.path.join(SOURCE, "examples", "quick_graph.py")])
        self.assertGreater(len(from_cpp), 500)
        self.assertEqual([re.sub(rb"\d", b"#", line) for line in from_python.splitlines()],
                         [re.sub(rb"\d", b"#", line) for line in from_cpp])


class ReportFigure(Scratch):
    @unittest.skipUnless(os.environ.get("PLT_REPORT") and numpy, "the examples are not built, or no numpy")
    def test_the_report_figure_is_the_cpp_one_byte_for_byte(self):
        # Its data are typed in, so single precision holds the same values
        # in both programs: the files agree to the byte.
        from_cpp = self.plot_of("cpp", [os.environ["PLT_REPORT"]])
        from_python = self.plot_of("python", [sys.executable, os.path.join(SOURCE, "examples", "report.py")])
        self.assertIn(b"%%Pages:    1", from_cpp)
        self.assertTrue(from_python == from_cpp, "the two plot.ps files differ")


class Results(Scratch):
    def setUp(self):
        super().setUp()
        libplt.PLINITIALIZE()
        libplt.PLOPEN(0.0, 0, 0)  # no device: the calls are recorded only
        self.addCleanup(libplt.PLCLOSE)

    def test_values_come_back(self):
        # Factors 2 and origin (1, 1): user (2, 3) is absolute (5, 7).
        libplt.NEWUSERTRANS(1.0, 1.0, 2.0, 2.0)
        libplt.PLOT(2.0, 3.0, 3)
        self.assertEqual(libplt.GETLASTXY(), (2.0, 3.0))
        self.assertEqual(libplt.GETLASTXYABS(), (5.0, 7.0))
        self.assertEqual(libplt.XUSR2ABS(2.0), 5.0)
        self.assertEqual(libplt.GETUSERTRANS(), (1.0, 1.0, 2.0, 2.0))
        libplt.NEWPEN(4)
        self.assertEqual(libplt.GETPEN(), 4)
        # The fourth default colour, its name without the blanks that pad it to 22.
        self.assertEqual(libplt.GETCOLORRGB(4), (255, 165, 0, "ORANGE"))
        # A text changed in place comes back whole, blanks included.
        self.assertEqual(libplt.CONVRT2UC("mixed Case  "), "MIXED CASE  ")
        self.assertEqual(libplt.IRAM(0x1234, -8, 255), 0x12)  # the high byte
        self.assertIs(libplt.UNIT_IS_OPEN(33), False)
        self.assertIsInstance(libplt.GETREVVIDEO(), bool)

    def test_text_beyond_ascii_goes_as_utf8(self):
        # A str is drawn as its UTF-8 bytes are: alpha, mu and e acute each
        # one cell (nchar counts characters), no box and no message; the
        # pen ends 3 cells on.  The same characters as Latin-1 bytes are
        # not UTF-8: three blank cells, nothing drawn.
        def steps(text):
            with warnings.catch_warnings(record=True) as heard:
                warnings.simplefilter("always")
                libplt.PLCHARABS(0.0, 0.0, 1.0, text, 0.0, 3)
            return [str(w.message) for w in heard], libplt.GETLASTXYABS()
        self.assertEqual(steps("\u03b1\u00b5\u00e9"), ([], (3.0, 0.0)))
        self.assertEqual(steps("\u03b1\u00b5\u00e9".encode("utf-8")), ([], (3.0, 0.0)))
        self.assertEqual(steps("\u00b5\u00e9x".encode("latin-1")), ([], (3.0, 0.0)))
        # A character without a glyph: the box and one message.
        heard, _ = steps("\u4e2d\u4e2d\u4e2d")
        self.assertEqual(heard, ["PLCHARABS: no glyph for U+4E2D, drawn as a box"])

    def test_arrays_written_in_place(self):
        # SCALE of 3 and 17 on an axis of 5 stores first value 0 and step 4
        # behind the data, into whatever array it was given.
        for data in ([3.0, 17.0, 0.0, 0.0], [3, 17, 0, 0], array.array("f", [3, 17, 0, 0])):
            libplt.SCALE(data, 5.0, 2, 1)
            self.assertEqual(list(data), [3, 17, 0, 4], type(data).__name__)
        with self.assertRaisesRegex(TypeError, "SCALE: array is written by the call"):
            libplt.SCALE((3.0, 17.0, 0.0, 0.0), 5.0, 2, 1)
        # SOFFSET fills 1 to 13 by repeated addition; element 0 stays.
        xtab, ytab = [9.0] * 14, array.array("f", [9.0] * 14)
        libplt.SOFFSET(0.5, 1.0, 0.0, xtab, ytab)
        self.assertEqual(xtab, [9.0] + [0.5 * n for n in range(1, 14)])
        self.assertEqual(list(ytab), [9.0] + [0.0] * 13)

    def test_binary_records_of_either_element_type(self):
        self.assertTrue(libplt.UNIT_OPEN_BINARY(33, "records.bin"))
        self.assertTrue(libplt.UNIT_WRITE_BINARY(33, [1, -2, 3], 3))
        self.assertTrue(libplt.UNIT_WRITE_BINARY(33, array.array("f", [0.5, 1.5]), 2))
        self.assertTrue(libplt.UNIT_REWIND(33))
        ints, reals = [0, 0, 0], array.array("f", [0.0, 0.0])
        self.assertTrue(libplt.UNIT_READ_BINARY(33, 3, ints))
        self.assertTrue(libplt.UNIT_READ_BINARY(33, 2, reals))
        self.assertEqual(ints, [1, -2, 3])
        self.assertEqual(list(reals), [0.5, 1.5])
        self.assertTrue(libplt.UNIT_CLOSE(33, False))
        self.assertFalse(os.path.exists("records.bin"))


class Habits(Scratch):
    """What programs do that the module must take: file names in UTF-8 and
    as paths, NaN in a data line, the legacy calls' counted texts."""

    def test_file_names_are_utf8_and_path_like(self):
        import pathlib
        libplt.PLINITIALIZE()
        libplt.PLOPEN(0.0, 0, 0)
        libplt.PLOT(1.0, 1.0, 3)
        libplt.PLOT(2.0, 1.0, 2)
        for name in ("\u03a9.svg", pathlib.Path(self.dir) / "\u00fc.svg", pathlib.Path("caf\u00e9.ps")):
            with self.subTest(name=str(name)):
                libplt.PLSAVE(name)
                self.assertEqual(libplt.PLSTATUS(), 0)
        libplt.PLCLOSE()
        # The names on disk are the UTF-8 ones asked for ('ü' not Latin-1's
        # one byte, which the file system shows as another name).
        self.assertEqual(sorted(os.listdir(os.fsencode(self.dir))),
                         sorted(n.encode("utf-8") for n in ("\u03a9.svg", "\u00fc.svg", "caf\u00e9.ps")))

    def test_nan_breaks_a_data_line(self):
        # Three points, the middle one not a number: two pieces of one
        # point each, so no segment at all; without the NaN, two segments.
        nan = float("nan")
        libplt.PLINITIALIZE()
        libplt.PLOPEN(0.0, 0, 2)
        libplt.PLDATA([1.0, 2.0, 3.0], [1.0, nan, 1.0], 3, -1)
        libplt.PLDATA(array.array("f", [1.0, nan, 3.0]), [2.0, 2.0, 2.0], 3, -1)
        libplt.PLDATA([1.0, 2.0, 3.0], [3.0, 3.0, 3.0], 3, -1)
        libplt.PLCLOSE()
        with open("plot.ps") as f:
            drawn = [line for line in f.read().splitlines() if line.endswith(" L")]
        # Only the third line: at y = 3 inches, 72 * 3 + 10 = 226 points,
        # 2260 tenths; x 1, 2, 3 inches are 820, 1540, 2260.
        self.assertEqual(drawn, ["  820  2260 M  1540  2260 L", " 2260  2260 L"])

    def test_counted_texts_read_no_more_than_they_hold(self):
        # SYMBOL with a count beyond its text draws the text; an AXIS title
        # shorter than |nc| is blank-padded: both as the full-length calls.
        def drawn(symbol_text, nchar, title):
            where = tempfile.mkdtemp(dir=self.dir)
            os.chdir(where)
            libplt.PLINITIALIZE()
            libplt.PLOPEN(0.0, 0, 2)
            libplt.SYMBOL(1.0, 1.0, 0.2, symbol_text, 0.0, nchar)
            libplt.AXIS(1.0, 3.0, title, 6, 4.0, 0.0, 0.0, 1.0)
            libplt.PLCLOSE()
            os.chdir(self.dir)
            return read_bytes(os.path.join(where, "plot.ps"))
        self.assertEqual(drawn("AB", 9, "TI"), drawn("AB", 2, "TI    "))
        self.assertEqual(drawn("", 0, ""), drawn(" ", 0, " " * 6))
        self.assertEqual(drawn("", 9, ""), drawn(" ", 1, " " * 6))


def ps_of(draw):
    """The PostScript of a plot whose page `draw` draws, in colour."""
    libplt.PLINITIALIZE()
    libplt.PLOPEN(0.0, 0, 4)
    try:
        draw()
    finally:
        libplt.PLCLOSE()
    with open("plot.ps", "rb") as f:
        data = f.read()
    os.remove("plot.ps")
    return data


class Graphs(Scratch):
    def test_nan_and_infinities_break_a_data_line_as_in_cpp(self):
        # A NaN (or an infinity) has no place on the graph: the line stops
        # before it and starts again after it, the very records two lines
        # drawn apart make.
        x = [0.0, 1.0, 2.0, 3.0, 4.0, 5.0]
        for bad in (math.nan, math.inf):
            y = [1.0, 2.0, bad, 4.0, 5.0, 3.0]

            def broken():
                libplt.PLGRAPH(0.0, 5.0, 0.0, 6.0, 0, "x", "y", "")
                libplt.PLDATA(x, y, 6, -1)

            def apart():
                libplt.PLGRAPH(0.0, 5.0, 0.0, 6.0, 0, "x", "y", "")
                libplt.PLDATA(x[:2], y[:2], 2, -1)
                libplt.PLDATA(x[3:], y[3:], 3, -1)

            self.assertEqual(ps_of(broken), ps_of(apart), bad)

    @unittest.skipUnless(numpy, "numpy is not installed")
    def test_masked_values_break_a_line_as_nan_does(self):
        x = numpy.linspace(0.0, 5.0, 6)
        y = numpy.array([1.0, 2.0, 3.0, 4.0, 5.0, 3.0])
        masked = numpy.ma.masked_array(y, mask=[False, False, True, False, False, False])
        with_nan = y.copy()
        with_nan[2] = numpy.nan

        def draw(values):
            return lambda: (libplt.PLGRAPH(0.0, 5.0, 0.0, 6.0, 0, "x", "y", ""),
                            libplt.PLDATA(x, values, 6, 0), libplt.PLSCATTER(x, values, 6, -1, 0.0))

        self.assertEqual(ps_of(draw(masked)), ps_of(draw(with_nan)))
        # The other calls still refuse a NaN: none of them has a use for one.
        with self.assertRaisesRegex(ValueError, r"POLYLINE: x\[1\] must be a finite 32-bit real"):
            libplt.POLYLINE(numpy.array([0.0, numpy.nan], dtype=numpy.float32), [0.0, 1.0], 2, 0)

    @unittest.skipUnless(numpy, "numpy is not installed")
    def test_the_new_calls_take_keywords_and_numpy_arrays(self):
        x = numpy.array([0.1, 0.5, 0.9])
        y = numpy.array([0.2, 0.4, 0.8], dtype=numpy.float32)

        def by_position():
            libplt.PLPANEL(2, 1, 2)
            libplt.PLGRAPH(0.0, 1.0, 0.0, 1.0, 0, "x", "y", "")
            libplt.PLLABEL("points")
            libplt.PLSTYLE(0, 0, 2, 0.2, 1)
            libplt.PLSCATTER(x, y, 3, -1, 0.0)
            libplt.PLLEGEND(3)

        def by_keyword():
            libplt.PLPANEL(k=2, nx=2, ny=1)
            libplt.PLGRAPH(0.0, 1.0, 0.0, 1.0, 0, "x", "y", "")
            libplt.PLLABEL(text="points")
            libplt.PLSTYLE(size=0.2, ifill=1, icolor=0, ipat=0, ipen=2)
            libplt.PLSCATTER(size=0.0, isym=-1, n=3, y=y, x=x)
            libplt.PLLEGEND(corner=3)

        self.assertEqual(ps_of(by_position), ps_of(by_keyword))

    @unittest.skipUnless(numpy, "numpy is not installed")
    def test_time_stamps_in_double_precision_as_the_single_precision_hour(self):
        # PLGRAPHD labels an hour from 1.7e9 s as 0 .. 3590 with the offset
        # at the axis's end; PLDATAD draws the stamps where the seconds of
        # the hour land: across the page, the line's points are those of
        # PLDATA of the seconds on a graph of 0 .. 3590 (the offset's line
        # under the labels lifts the box, so the heights differ).
        stamps = 1.7e9 + numpy.arange(0.0, 3600.0, 600.0)
        values = numpy.array([18.0, 19.0, 21.0, 22.0, 20.0, 19.0])

        def in_double():
            libplt.PLGRAPHD(xmin=1.7e9, xmax=1.7e9 + 3590.0, ymin=17.0, ymax=23.0, ilog=0, xtitle="",
                            ytitle="", title="")
            libplt.PLDATAD(stamps, values, 6, -1)

        def in_seconds():
            libplt.PLGRAPH(0.0, 3590.0, 17.0, 23.0, 0, "", "", "")
            libplt.PLDATA(stamps - 1.7e9, values, 6, -1)

        double, single = ps_of(in_double), ps_of(in_seconds)
        def across(ps):
            records = [r.split() for r in ps.splitlines() if r.endswith(b" L")][-5:]
            return [r[0] if len(r) == 3 else (r[0], r[3]) for r in records]

        self.assertEqual(across(double), across(single))
        self.assertGreater(len(double), len(single))  # the offset's strokes

    def test_graph_is_the_calls_it_stands_for(self):
        # Limits from the data: 0.3 .. 9.7 widened to 0 .. 10 (in steps of
        # 1 that would be 10, more than 8; in steps of 2, five), -1.5 .. 2.5
        # kept (eight steps of 0.5); the series named, then a legend where
        # the data leave room.
        x, y = [0.3, 4.0, 9.7], [2.5, -1.5, 1.0]

        def by_hand():
            libplt.PLGRAPH(0.0, 10.0, -1.5, 2.5, 0, "Time (s)", "Signal (V)", "")
            libplt.PLLABEL("run 1")
            libplt.PLDATA(x, y, 3, -1)
            libplt.PLLEGEND(0)

        def in_one_call():
            libplt.graph(x, y, label="run 1", xtitle="Time (s)", ytitle="Signal (V)")

        self.assertEqual(ps_of(in_one_call), ps_of(by_hand))
        with self.assertRaisesRegex(ValueError, "graph: x holds 3 values and y 2"):
            libplt.graph(x, y[:2])


class NoCopy(unittest.TestCase):
    """Arrays of the library's own element type reach it as they are."""

    def address(self, kind, value, needed):
        return ctypes.addressof(libplt._Array("TEST", "a", kind, value, needed).values)

    def test_array_module(self):
        floats, ints = array.array("f", [1, 2, 3]), array.array("i", [1, 2, 3])
        self.assertEqual(self.address("real_array_in", floats, 3), floats.buffer_info()[0])
        self.assertEqual(self.address("int_array", ints, 3), ints.buffer_info()[0])
        # Doubles are converted: a copy.
        doubles = array.array("d", [1, 2, 3])
        self.assertNotEqual(self.address("real_array_in", doubles, 3), doubles.buffer_info()[0])

    @unittest.skipIf(numpy is None, "numpy is not installed")
    def test_numpy(self):
        a = numpy.arange(5, dtype=numpy.float32)
        self.assertEqual(self.address("real_array_in", a, 5), a.ctypes.data)
        i = numpy.arange(5, dtype=numpy.int32)
        self.assertEqual(self.address("int_array_in", i, 5), i.ctypes.data)
        # SCALE into a float32 array in place, and into a float64 one through
        # a converted copy written back.
        for dtype in (numpy.float32, numpy.float64):
            data = numpy.array([3, 17, 0, 0], dtype=dtype)
            libplt.SCALE(data, 5.0, 2, 1)
            self.assertEqual(data.tolist(), [3, 17, 0, 4], dtype)
        with self.assertRaisesRegex(ValueError, r"POLYLINE: y\[1\] must be a finite"):
            libplt.POLYLINE(numpy.zeros(3, numpy.float32), numpy.array([0, numpy.nan, 0], numpy.float32), 3, 0)


class BadArguments(unittest.TestCase):
    """Each refused before the call: nothing reaches the library."""

    def test_refused(self):
        nan, inf = float("nan"), float("inf")
        cases = [
            (lambda: libplt.PLOPEN(0.0, 0.5, 2), TypeError, "PLOPEN: lunps must be an integer, not float"),
            (lambda: libplt.PLOPEN("0", 0, 2), TypeError, "PLOPEN: scrnfrac must be a real number, not str"),
            (lambda: libplt.NEWPEN(True), TypeError, "NEWPEN: ipen must be an integer, not bool"),
            (lambda: libplt.NEWPEN(2**31), ValueError, "NEWPEN: ipen = 2147483648 does not fit a 32-bit integer"),
            (lambda: libplt.PLOT(nan, 1.0, 2), ValueError, "PLOT: x must be a finite 32-bit real, not nan"),
            (lambda: libplt.PLOT(1.0, inf, 2), ValueError, "PLOT: y must be a finite 32-bit real, not inf"),
            (lambda: libplt.PLOT(1e39, 1.0, 2), ValueError, "PLOT: x must be a finite 32-bit real"),
            (lambda: libplt.PLOT(1.0, 2.0), TypeError, r"PLOT\(x, y, ifunc\): missing a required argument: 'ifunc'"),
            # A mistyped keyword is told as such, not as the argument it missed.
            (lambda: libplt.PLOT(1.0, 2.0, ifun=2), TypeError,
             r"PLOT\(x, y, ifunc\): unexpected keyword argument 'ifun' \(did you mean 'ifunc'\?\)"),
            (lambda: libplt.NEWPEN(pen=2), TypeError, r"NEWPEN\(ipen\): unexpected keyword argument 'pen'"),
            (lambda: libplt.PLSAVE(3), TypeError, "PLSAVE: name must be a str or a path, not int"),
            (lambda: libplt.USETZOOM(1.5, True), TypeError, "USETZOOM: laspect must be a bool, not float"),
            (lambda: libplt.PLCHAR(1.0, 1.0, 0.2, 7, 0.0, 1), TypeError, "PLCHAR: text must be a str, not int"),
            # The legacy font reads a character a byte: Greek cannot go there.
            (lambda: libplt.SYMBOL(1.0, 1.0, 0.2, "\u03b1", 0.0, 1), ValueError, "SYMBOL: text holds a character beyond 8 bits"),
            (lambda: libplt.PLCHAR(1.0, 1.0, 0.2, "\ud800", 0.0, 1), ValueError, "PLCHAR: text holds a lone surrogate"),
            (lambda: libplt.POLYLINE([1, 2], [1, 2], 3, 0), ValueError, "POLYLINE: x holds 2 values, the call reads 3"),
            (lambda: libplt.POLYLINE(5, [1, 2], 1, 0), TypeError, "POLYLINE: x must be a sequence of numbers, not int"),
            (lambda: libplt.POLYLINE("abc", [1, 2, 3], 3, 0), TypeError, "POLYLINE: x must be a sequence of numbers, not str"),
            (lambda: libplt.POLYLINE([1, "2"], [1, 2], 2, 0), TypeError, r"POLYLINE: x\[1\] must be a real number, not str"),
            (lambda: libplt.POLYLINE([1, 2], [1, nan], 2, 0), ValueError, r"POLYLINE: y\[1\] must be a finite 32-bit real, not nan"),
            # A scaled data array needs room for the first value and step.
            (lambda: libplt.SCALE([1.0, 2.0, 3.0], 5.0, 2, 1), ValueError, "SCALE: array holds 3 values, the call reads 4"),
            (lambda: libplt.LINE([0.0] * 5, [0.0] * 5, 3, 2, 0, 0), ValueError, "LINE: xarray holds 5 values, the call reads 9"),
            (lambda: libplt.CURVE([0.0] * 3, [0.0] * 3, -3, 0.1), ValueError, "CURVE: xarray holds 3 values, the call reads 5"),
            (lambda: libplt.PLGRIDABS(0, 0, 1003, [1.0, 2.0], 2, [1.0], -1), ValueError, "PLGRIDABS: xd holds 2 values, the call reads 3"),
            (lambda: libplt.COLORSPECTRUMRGB(2, [1, 2, 3]), ValueError, "COLORSPECTRUMRGB: irgb holds 3 values, the call reads 6"),
            (lambda: libplt.COLORSPECTRUMRGB(1, [1.5, 2, 3]), TypeError, r"COLORSPECTRUMRGB: irgb\[0\] must be an integer, not float"),
            (lambda: libplt.SOFFSET(1.0, 1.0, 0.0, [0.0] * 13, [0.0] * 14), ValueError, "SOFFSET: xtab holds 13 values, the call reads 14"),
            (lambda: libplt.UNIT_WRITE_BINARY(33, [1, 2], 3), ValueError, "UNIT_WRITE_BINARY: values holds 2 values, the call reads 3"),
        ]
        for call, error, message in cases:
            with self.subTest(message=message):
                with self.assertRaisesRegex(error, message):
                    call()

    def test_mappings_complex_values_and_read_only_arrays(self):
        cases = [
            # A dict would be taken as the sequence of its keys.
            (lambda: libplt.POLYLINE({0: 1.0, 1: 2.0}, [1, 2], 2, 0), "POLYLINE: x must be a sequence of numbers, not dict"),
            (lambda: libplt.PLOT(1j, 1.0, 2), "PLOT: x must be a real number, not complex"),
            (lambda: libplt.POLYLINE([1, 2j], [1, 2], 2, 0), r"POLYLINE: x\[1\] must be a real number, not complex"),
            # A read-only buffer would lose what SCALE writes into it.
            (lambda: libplt.SCALE(memoryview(array.array("f", [3, 17, 0, 0]).tobytes()).cast("f"), 5.0, 2, 1),
             "SCALE: array is written by the call: pass a writable array, not a read-only memoryview"),
        ]
        if numpy is not None:
            frozen = numpy.array([3, 17, 0, 0], numpy.float32)
            frozen.flags.writeable = False
            cases += [
                (lambda: libplt.POLYLINE(numpy.array([1, 2], numpy.complex64), [1, 2], 2, 0),
                 "POLYLINE: x must hold real numbers, not complex64"),
                (lambda: libplt.SCALE(frozen, 5.0, 2, 1),
                 "SCALE: array is written by the call: pass a writable array, not a read-only ndarray"),
            ]
        for call, message in cases:
            with self.subTest(message=message):
                with self.assertRaisesRegex(TypeError, message):
                    call()


def libplt_status(name):
    """A status code of libPlt.h, read from the header."""
    with open(os.path.join(SOURCE, "libPlt", "include", "libPlt.h")) as f:
        return int(re.search(rf"constexpr int {name} = (\d+);", f.read()).group(1))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def ghostscript_reads(path):
    """Ghostscript's status and what it said, drawing the file to nothing."""
    gs = subprocess.run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=nullpage", path],
                        capture_output=True, text=True, timeout=120)
    return gs.returncode, gs.stdout + gs.stderr


def python_run(code, where, **changes):
    return run([sys.executable, "-c", code], where, **changes)


class LibraryReports(Scratch):
    """What the library itself judges: its messages as PltWarning, and the
    conditions that would end a program as PltError from the call that met
    them, the interpreter going on.  Each runs in an interpreter of its own:
    a condition that still ended the program must not end the test."""

    def test_messages_are_warnings_after_the_call(self):
        code = ("import warnings, libplt\n"
                "libplt.PLINITIALIZE()\n"
                "with warnings.catch_warnings(record=True) as heard:\n"
                "    warnings.simplefilter('always')\n"
                "    libplt.NEWCOLOR(9999)\n"
                "    libplt.PLSAVE('x.jpg')\n"
                "    libplt.NEWCOLOR(2)\n"
                "for w in heard:\n"
                "    print(w.category.__name__, repr(str(w.message)), w.lineno)\n")
        done = python_run(code, self.dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        # The text and two free-format integer items of 12 columns; the
        # warning points at the caller's line.
        self.assertEqual(lines[0], "PltWarning 'NEWCOLOR: color index out of bounds:         9999          10' 5")
        self.assertTrue(lines[1].startswith("PltWarning 'PLSAVE: unknown file type, nothing written: x.jpg"), lines)
        self.assertFalse(any("NEWCOLOR" in line for line in lines[2:]), "NEWCOLOR(2) is sound: no message")
        self.assertFalse(os.path.exists("x.jpg"))

    def test_an_interrupted_call_keeps_its_warning_to_itself(self):
        # The interrupt arrives as the call returns from the library, after
        # the library's message: the warning goes with the interrupted call,
        # the next call says nothing of it.
        code = ("import warnings, libplt\n"
                "libplt.PLINITIALIZE()\n"
                "plain = libplt._Variant.__call__\n"
                "def interrupted(self, values):\n"
                "    plain(self, values)\n"
                "    raise KeyboardInterrupt\n"
                "with warnings.catch_warnings(record=True) as heard:\n"
                "    warnings.simplefilter('always')\n"
                "    libplt._Variant.__call__ = interrupted\n"
                "    try:\n"
                "        libplt.NEWCOLOR(9999)\n"
                "    except KeyboardInterrupt:\n"
                "        print('interrupted', len(heard), 'NEWCOLOR' in str(heard[0].message) if heard else '')\n"
                "    libplt._Variant.__call__ = plain\n"
                "    before = len(heard)\n"
                "    libplt.NEWCOLOR(2)\n"
                "    print('next', len(heard) - before)\n")
        done = python_run(code, self.dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.splitlines(), ["interrupted 1 True", "next 0"])

    def test_a_failed_save_is_seen_in_plstatus(self):
        libplt.PLINITIALIZE()
        libplt.PLOPEN(0.0, 0, 0)
        with warnings.catch_warnings(record=True):
            warnings.simplefilter("always")
            libplt.PLSAVE(os.path.join("no", "such", "dir", "fig.pdf"))
            self.assertEqual(libplt.PLSTATUS(), libplt_status("PLT_FILE_FAILED"))
            libplt.PLSAVE("fig.doc")
            self.assertEqual(libplt.PLSTATUS(), libplt_status("PLT_REFUSED"))
        libplt.PLSAVE("fig.svg")
        self.assertEqual(libplt.PLSTATUS(), 0)
        libplt.PLCLOSE()

    def test_every_refusal_is_a_warning_and_plstatus_is_that_calls(self):
        # Each call refused (a colour beyond the table, a zoom factor of
        # zero, an id that names no plot, a look beyond 0 and 1, the pointer
        # with no window) is a refusal, 1; a directory that is not there a
        # file failure, 2.  Each from a status set afresh to 0.
        libplt.PLINITIALIZE()
        libplt.PLOPEN(0.0, 0, 0)
        refused, failed = libplt_status("PLT_REFUSED"), libplt_status("PLT_FILE_FAILED")
        cases = [
            ("NEWCOLOR", lambda: libplt.NEWCOLOR(9999), refused),
            ("NEWZOOMABS", lambda: libplt.NEWZOOMABS(0.0, 0.0, 0.0, 1.0), refused),
            ("PLSELECT", lambda: libplt.PLSELECT(99), refused),
            ("PLLOOK", lambda: libplt.PLLOOK(5), refused),
            ("GETCURSORXY", lambda: libplt.GETCURSORXY(), refused),
            ("PLSAVE", lambda: libplt.PLSAVE(os.path.join("no", "such", "dir", "fig.pdf")), failed),
        ]
        for name, bad, status in cases:
            with self.subTest(call=name):
                libplt.NEWZOOMABS(0.0, 0.0, 1.0, 1.0)
                self.assertEqual(libplt.PLSTATUS(), 0)
                with warnings.catch_warnings(record=True) as heard:
                    warnings.simplefilter("always")
                    bad()
                self.assertTrue(heard and all(issubclass(w.category, libplt.PltWarning) for w in heard))
                self.assertEqual(libplt.PLSTATUS(), status)
        # A Plot's refusal is its own: plot 1 keeps its outcome, and freeing
        # the Plot leaves it too.
        libplt.NEWZOOMABS(0.0, 0.0, 1.0, 1.0)
        with libplt.Plot() as p:
            p.PLOPEN(0.0, 0, 0)
            with warnings.catch_warnings(record=True) as heard:
                warnings.simplefilter("always")
                p.NEWZOOMABS(0.0, 0.0, 0.0, 1.0)
            self.assertEqual(len(heard), 1)
            self.assertEqual(p.PLSTATUS(), refused)
            self.assertEqual(libplt.PLSTATUS(), 0)
            p.PLCLOSE()
        self.assertEqual(libplt.PLSTATUS(), 0)
        libplt.PLCLOSE()

    def test_ending_conditions_raise_plterror_and_the_plot_goes_on(self):
        # Band widths 1 and -3 put the second centre behind the first; 257
        # base colours are more than the working lists hold.
        cases = [
            ("libplt.COLORSPECTRUMTRP(10, 2, [255, 0, 0, 0, 0, 255], [1.0, -3.0])", {},
             "COLORSPECTRUMTRP: COLORSPECTRUM: Non-monotonic color axis. Check COLWIDTH. 1"),
            ("libplt.COLORSPECTRUMTRP(10, 257, [0] * 771, [1.0] * 257)", {},
             "COLORSPECTRUMTRP: COLORSPECTRUM: Local IRGBBASE array overflow. 1"),
        ]
        for call, changes, raised in cases:
            with self.subTest(call=call):
                code = ("import libplt\n"
                        "libplt.PLINITIALIZE()\n"
                        "libplt.PLOPEN(0.0, 0, 2)\n"
                        "libplt.PLOTABS(1.0, 1.0, 3)\n"
                        "try:\n"
                        f"    {call}\n"
                        "except libplt.PltError as e:\n"
                        "    print(e, e.status)\n"
                        "libplt.PLOTABS(5.0, 5.0, 2)\n"
                        "libplt.PLCLOSE()\n"
                        "print('still running')\n")
                done = python_run(code, self.dir, **changes)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertEqual(done.stdout.splitlines()[-2:], [raised, "still running"])
                ps = read_bytes("plot.ps")
                # The line drawn after the error, (1, 1) to (5, 5) inches:
                # 72 x 1 + 10 = 82 points and 370 points, in tenths.
                self.assertIn(b"  820   820 M  3700  3700 L\n", ps)
                self.assertTrue(ps.endswith(b"%%Trailer\n%%Pages:    1\n"), ps[-60:])
                self.assertEqual(ghostscript_reads("plot.ps"), (0, ""))

    def test_a_window_that_cannot_open_is_told_once_and_the_plot_goes_on(self):
        # No display is no failure: PLOPEN says so once, as a PltWarning like
        # the library's other messages, raises nothing, and the PostScript
        # file is drawn and finished as with a window.
        code = ("import libplt\n"
                "libplt.PLINITIALIZE()\n"
                "libplt.PLOPEN(0.0, 0, 3)\n"
                "libplt.PLOTABS(1.0, 1.0, 3)\n"
                "libplt.PLOTABS(5.0, 5.0, 2)\n"
                "libplt.PLOPEN(0.0, 0, 3)\n"
                "libplt.PLCLOSE()\n"
                "print('still running')\n")
        done = python_run(code, self.dir, DISPLAY=":97")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        message = 'PltWarning: Kestrel.gwxopen: cannot open display ":97"; no plot window\n'
        self.assertEqual(done.stderr.count(message), 1, done.stderr)
        self.assertNotIn("Kestrel.", done.stdout)
        self.assertEqual(done.stdout.splitlines()[-1], "still running")
        ps = read_bytes("plot.ps")
        self.assertIn(b"  820   820 M  3700  3700 L\n", ps)
        self.assertTrue(ps.endswith(b"%%Trailer\n%%Pages:    2\n"), ps[-60:])

    def test_replot_before_plinitialize_reads_no_input(self):
        # No plot has chosen a PostScript file yet: the replay says so and
        # asks for no file name (an answer on standard input stays unread).
        code = ("import sys, warnings, libplt\n"
                "warnings.simplefilter('always')\n"
                "libplt.REPLOT(2)\n"
                "print('unread:', sys.stdin.read().strip())\n")
        done = subprocess.run([sys.executable, "-c", code], cwd=self.dir, env=environment(), input="answer.ps\n",
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, "unread: answer.ps\n")
        self.assertIn("PltWarning: REPLOT: the plot is closed; no PostScript replay before the next PLOPEN",
                      done.stderr)
        self.assertEqual(os.listdir(self.dir), [])


class OneCallAtATime(Scratch):
    def test_a_second_thread_waits_for_the_lock(self):
        import threading
        done = threading.Event()
        other = threading.Thread(target=lambda: (libplt.IRAM(1, 1, 255), done.set()))
        with libplt._LOCK:
            other.start()
            # Held here, the other thread's call cannot have run.
            self.assertFalse(done.wait(0.2))
        other.join(30)
        self.assertTrue(done.is_set())

    def test_two_threads_drawing_make_one_sound_file(self):
        code = ("import threading, warnings, libplt\n"
                "warnings.simplefilter('error')\n"
                "libplt.PLINITIALIZE()\n"
                "libplt.PLOPEN(0.0, 0, 2)\n"
                "def draw(y):\n"
                "    for i in range(3000):\n"
                "        libplt.POLYLINEABS([1.0, 9.0, 9.0], [y, y, y + 0.1], 3, 0)\n"
                "        libplt.PLSYMBABS(5.0, y, 0.1, i % 14, 0.0, 0)\n"
                "threads = [threading.Thread(target=draw, args=(1.0 + t,)) for t in range(2)]\n"
                "[t.start() for t in threads]\n"
                "[t.join() for t in threads]\n"
                "libplt.REPLOT(2)\n"
                "libplt.PLCLOSE()\n")
        done = python_run(code, self.dir)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        ps = read_bytes("plot.ps")
        self.assertTrue(ps.endswith(b"%%Trailer\n%%Pages:    2\n"), ps[-60:])
        # Every polyline of the second thread begins with a move to (1, 2)
        # inches, 82 and 154 points: 3000 drawn, and 3000 more by the replay.
        self.assertEqual(ps.count(b"  820  1540 M"), 6000)
        self.assertEqual(done.stderr, "")
        self.assertEqual(ghostscript_reads("plot.ps"), (0, ""))


class SeveralPlots(Scratch):
    """Plot objects: each on a plot of its own, drawn from any thread, the
    module's calls left on plot 1."""

    @staticmethod
    def draw(p, k):
        p.PLOPEN(0.0, 0, 0)
        p.NEWPEN(1 + k)
        for i in range(400):
            p.PLOTABS(1.0 + 0.02 * i, 1.0 + k + 0.3 * math.sin(0.1 * i), 3 if i == 0 else 2)
        p.NEWCOLOR(2 + k)
        p.POLYLINEABS([1.0, 2.0, 2.0, 1.0], [6.0, 6.0, 7.0, 7.0], 4, 1)
        p.PLCHARABS(1.0, 7.6, 0.3, f"Plot {k}", 0.0, 6)
        p.PLSYMBABS(3.0, 5.0, 0.2, k, 0.0, 0)
        for ending in (".ps", ".pdf", ".svg"):
            p.PLSAVE(f"plot_{k}{ending}")

    def files(self, k):
        return [read_bytes(f"plot_{k}{ending}") for ending in (".ps", ".pdf", ".svg")]

    def test_two_threads_draw_what_one_thread_draws(self):
        import threading
        libplt.PLINITIALIZE()
        alone = {}
        for k in (1, 2):
            with libplt.Plot() as p:
                self.draw(p, k)
            alone[k] = self.files(k)
            for ending in (".ps", ".pdf", ".svg"):
                os.remove(f"plot_{k}{ending}")
        plots = {k: libplt.Plot() for k in (1, 2)}
        threads = [threading.Thread(target=self.draw, args=(plots[k], k)) for k in (1, 2)]
        [t.start() for t in threads]
        [t.join() for t in threads]
        for k in (1, 2):
            plots[k].close()
            self.assertEqual(self.files(k), alone[k], k)
        # Neither reached plot 1.
        self.assertEqual(libplt.PLCURRENTPLOT(), 1)
        self.assertFalse(os.path.exists("plot.ps"))

    def test_a_plot_shows_itself_and_is_freed_with_its_block(self):
        libplt.PLINITIALIZE()
        with libplt.Plot() as p:
            p.PLOPEN(0.0, 0, 0)
            p.POLYLINEABS([1.0, 9.0], [1.0, 7.0], 2, 0)
            png = p._repr_png_()
            ident = p.id
        self.assertTrue(png.startswith(b"\x89PNG\r\n\x1a\n"))
        self.assertGreater(ident, 1)
        self.assertEqual(p.id, 0)
        with self.assertRaises(ValueError):
            p.PLOPEN(0.0, 0, 0)
        # The plot is gone: the library says so for its id.
        with self.assertWarns(libplt.PltWarning):
            libplt.PLSELECT(ident)
        self.assertEqual(libplt.PLCURRENTPLOT(), 1)


class InlinePage(Scratch):
    def setUp(self):
        super().setUp()
        tempfile.tempdir, self.old_tempdir = self.dir, tempfile.tempdir
        self.addCleanup(setattr, tempfile, "tempdir", self.old_tempdir)
        libplt.PLINITIALIZE()
        libplt.PLOPEN(0.0, 0, 2)
        self.addCleanup(libplt.PLCLOSE)

    def test_png_and_svg_of_the_page_and_the_plot_goes_on(self):
        import struct
        import xml.etree.ElementTree as ElementTree
        libplt.POLYLINEABS([1.0, 10.0], [1.0, 1.0], 2, 0)
        page = libplt.page()
        png, svg = page._repr_png_(), page._repr_svg_()
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        # The landscape page, 11 x 8.5 inches at 100 dots per inch.
        self.assertEqual(struct.unpack(">II", png[16:24]), (1100, 850))
        root = ElementTree.fromstring(svg)
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertEqual((root.get("width"), root.get("height")), ("11in", "8.5in"))
        # Nothing left behind, and the same page twice gives the same picture.
        self.assertEqual(os.listdir(self.dir), ["plot.ps"])
        self.assertEqual(libplt.page()._repr_png_(), png)
        # The plot goes on where it was: the pen at (10, 1), PostScript open.
        self.assertEqual(libplt.GETLASTXYABS(), (10.0, 1.0))
        libplt.PLOTABS(10.0, 8.0, 2)
        self.assertNotEqual(libplt.page()._repr_png_(), png)
        libplt.PLCLOSE()
        # (10, 1) to (10, 8) inches: x 730 points, y 82 to 586, in tenths.
        self.assertIn(b" 7300  5860 L", read_bytes("plot.ps"))

    def test_svg_by_default_only_when_small(self):
        # One short line: an SVG of a few hundred bytes, given by default.
        libplt.POLYLINEABS([1.0, 10.0], [1.0, 1.0], 2, 0)
        self.assertIsNotNone(libplt.page()._repr_svg_())
        self.assertIsNone(libplt.page(svg=False)._repr_svg_())
        # 20000 disjoint strokes (none of them merged by thinning): each
        # "M..l.." record is over 13 bytes, so the SVG is larger than
        # SMALL_SVG and left out by default, given when asked for.
        for i in range(20000):
            x, y = 0.5 + (i % 200) * 0.05, 0.5 + (i // 200) * 0.075
            libplt.PLOTABS(x, y, 3)
            libplt.PLOTABS(x + 0.03, y + 0.05, 2)
        self.assertIsNone(libplt.page()._repr_svg_())
        big = libplt.page(svg=True)._repr_svg_()
        self.assertGreater(len(big.encode("utf-8")), libplt.SMALL_SVG)
        self.assertEqual(libplt.page()._repr_png_()[:8], b"\x89PNG\r\n\x1a\n")

    def test_the_last_page_of_several(self):
        libplt.POLYLINEABS([1.0, 2.0], [1.0, 1.0], 2, 0)
        libplt.PLEND()
        libplt.POLYLINEABS([3.0, 4.0], [5.0, 5.0], 2, 0)
        svg = libplt.page()._repr_svg_()
        # The second page's line from (3, 5) inches: 3 x 72 + 10 = 226 and
        # 370 points, in tenths, then 1 inch right; the first page's is not there.
        self.assertIn("M2260 3700l720 0", svg)
        self.assertNotIn("M820 820", svg)


class Documented(unittest.TestCase):
    def test_every_call_says_what_each_argument_is(self):
        for name in libplt.__all__:
            call = getattr(libplt, name)
            if name in ("PltError", "PltWarning", "Page", "page", "Plot"):
                continue
            with self.subTest(name=name):
                doc = call.__doc__
                self.assertTrue(doc.startswith(f"{name}("), doc)
                # A Plot's method is the same call, with the same help.
                if hasattr(libplt.Plot, name):
                    self.assertEqual(getattr(libplt.Plot, name).__doc__, doc)
                for argument in inspect.signature(call).parameters:
                    self.assertRegex(doc, rf"\n  {argument} \([a-z ,]+\): \S", f"{name}: {argument}")

    def test_help_of_plot(self):
        doc = libplt.PLOT.__doc__
        self.assertIn("ifunc (integer): Pen code: 3 move, 2 draw", doc)
        self.assertIn("x (real): A position in user coordinates, user units.", doc)

    def test_version_is_the_librarys(self):
        # libPlt.h writes the version once; CMake and the module take it from there.
        text = open(os.path.join(SOURCE, "libPlt", "include", "libPlt.h")).read()
        parts = [re.search(rf"^#define LIBPLT_VERSION_{p} ([0-9]+)$", text, re.M).group(1)
                 for p in ("MAJOR", "MINOR", "PATCH")]
        self.assertEqual(libplt.__version__, ".".join(parts))


class PipInstall(unittest.TestCase):
    """pip install --no-build-isolation of the package into fresh virtual
    environments of both kinds, offline: the package the README tells a
    user to install."""

    def test_installs_and_imports(self):
        with tempfile.TemporaryDirectory() as where:
            source = os.path.join(where, "python")
            shutil.copytree(os.path.join(SOURCE, "python"), source,
                            ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info", "_libdir.py",
                                                          "CMakeLists.txt"))
            for kind, options in (("plain", []), ("system", ["--system-site-packages"])):
                with self.subTest(kind=kind):
                    venv = os.path.join(where, kind)
                    made = run([sys.executable, "-m", "venv", *options, venv], where)
                    if made.returncode != 0:
                        self.skipTest(f"no venv with pip here: {made.stderr.strip()}")
                    python = os.path.join(venv, "bin", "python")
                    done = run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index", source], where,
                               PYTHONPATH=None, PIP_NO_INDEX="1")
                    self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                    shown = run([python, "-c", "import libplt; print(libplt.__version__); help(libplt.PLOT)"], where,
                                PYTHONPATH=None, LD_LIBRARY_PATH=None, LIBPLT_LIBRARY=os.environ["PLT_LIBRARY"],
                                PAGER="cat")
                    self.assertEqual(shown.returncode, 0, shown.stderr)
                    self.assertEqual(shown.stdout.splitlines()[0], libplt.__version__)
                    self.assertIn("ifunc (integer): Pen code", shown.stdout)
                    self.assertIn(os.path.join(venv, "lib"), run([python, "-c", "import libplt; print(libplt.__file__)"],
                                  where, PYTHONPATH=None, LIBPLT_LIBRARY=os.environ["PLT_LIBRARY"]).stdout)


class BuildAdvice(unittest.TestCase):
    """The build's advice when setuptools or wheel is missing names what
    gives them to the interpreter at hand: Debian's packages only for
    Debian's own Python."""

    def test_advice_fits_the_interpreter(self):
        code = ("import importlib.util, sys\n"
                "real = importlib.util.find_spec\n"
                "importlib.util.find_spec = lambda n, *a: None if n == 'wheel' else real(n, *a)\n"
                f"sys.path.insert(0, {os.path.join(SOURCE, 'python')!r})\n"
                "try:\n"
                "    import build_backend\n"
                "except ImportError as e:\n"
                "    print(e)\n")
        interpreters = [(sys.executable, os.path.realpath(sys.base_prefix) == "/usr")]
        if os.path.exists("/etc/debian_version") and os.path.exists("/usr/bin/python3") \
                and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
            interpreters.append(("/usr/bin/python3", True))
        for python, debians in interpreters:
            with self.subTest(python=python):
                done = subprocess.run([python, "-c", code], capture_output=True, text=True, timeout=60)
                said = done.stdout.strip()
                self.assertTrue(said.startswith("libplt's build needs wheel: "), said)
                if debians and os.path.exists("/etc/debian_version"):
                    self.assertIn("apt-get install python3-wheel", said)
                else:
                    self.assertNotIn("apt-get", said)
                    self.assertIn(" -m pip install wheel", said)


class Loading(unittest.TestCase):
    def copy_of_package(self, where):
        package = os.path.join(where, "libplt")
        shutil.copytree(os.path.dirname(libplt.__file__), package,
                        ignore=shutil.ignore_patterns("__pycache__", "_libdir.py"))
        return package

    def test_library_next_to_the_package(self):
        with tempfile.TemporaryDirectory() as where:
            package = self.copy_of_package(where)
            os.symlink(os.environ["PLT_LIBRARY"], os.path.join(package, libplt.LIBRARY))
            done = run([sys.executable, "-c", "import libplt; print(libplt.IRAM(0x1234, -8, 255))"],
                       where, PYTHONPATH=where, LD_LIBRARY_PATH=None)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, "18\n")

    def test_the_library_libplt_library_names(self):
        with tempfile.TemporaryDirectory() as where:
            self.copy_of_package(where)
            done = run([sys.executable, "-c", "import libplt; print(libplt._lib._name)"], where, PYTHONPATH=where,
                       LD_LIBRARY_PATH=None, LIBPLT_LIBRARY=os.environ["PLT_LIBRARY"])
            missing = run([sys.executable, "-c", "import libplt"], where, PYTHONPATH=where,
                          LIBPLT_LIBRARY=os.path.join(where, "nowhere.so"))
        self.assertEqual((done.returncode, done.stdout), (0, os.environ["PLT_LIBRARY"] + "\n"), done.stderr)
        self.assertIn("ImportError: libplt: cannot load LIBPLT_LIBRARY=", missing.stderr)

    def test_no_library_is_a_clear_error(self):
        with tempfile.TemporaryDirectory() as where:
            self.copy_of_package(where)
            done = run([sys.executable, "-c", "import libplt"], where, PYTHONPATH=where, LD_LIBRARY_PATH=None)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("ImportError: libplt: cannot load the shared library libPlt.so.1", done.stderr)
        self.assertIn("-DBUILD_SHARED_LIBS=ON", done.stderr)


if __name__ == "__main__":
    unittest.main()
