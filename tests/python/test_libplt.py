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
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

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
            (lambda: libplt.USETZOOM(1.5, True), TypeError, "USETZOOM: laspect must be a bool, not float"),
            (lambda: libplt.PLCHAR(1.0, 1.0, 0.2, 7, 0.0, 1), TypeError, "PLCHAR: text must be a str, not int"),
            (lambda: libplt.PLCHAR(1.0, 1.0, 0.2, "\u03b1", 0.0, 1), ValueError, "PLCHAR: text holds a character beyond 8 bits"),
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

    def test_library_reports_its_own(self):
        # What only the library can judge it reports on the console, and the
        # program goes on.
        code = ("import libplt\n"
                "libplt.PLINITIALIZE()\n"
                "libplt.NEWCOLOR(99)\n"
                "libplt.LINE([], [], 3, 0, 0, 0)\n"
                "print('still running', flush=True)\n")
        with tempfile.TemporaryDirectory() as where:
            done = run([sys.executable, "-c", code], where)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(" NEWCOLOR: color index out of bounds: ", done.stdout)
        self.assertIn(" LINE: array increment out of range: ", done.stdout)
        self.assertTrue(done.stdout.endswith("still running\n"), done.stdout)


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

    def test_no_library_is_a_clear_error(self):
        with tempfile.TemporaryDirectory() as where:
            self.copy_of_package(where)
            done = run([sys.executable, "-c", "import libplt"], where, PYTHONPATH=where, LD_LIBRARY_PATH=None)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("ImportError: libplt: cannot load the shared library libPlt.so.1", done.stderr)
        self.assertIn("-DBUILD_SHARED_LIBS=ON", done.stderr)


if __name__ == "__main__":
    unittest.main()
