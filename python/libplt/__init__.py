"""libplt: the calls of libPlt, the two-dimensional line-graphics library,
from Python.

Every public call of libPlt.h is here under its C++ name, with its
arguments in the same order::

    import libplt
    libplt.PLINITIALIZE()
    libplt.PLOPEN(0.0, 0, 2)                 # PostScript only, into plot.ps
    libplt.POLYLINE([1, 3, 3], [1, 1, 2], 3, 0)
    libplt.PLCHAR(1.0, 7.0, 0.25, "Kestrel", 0.0, 7)
    x, y = libplt.GETLASTXY()
    libplt.PLCLOSE()

Arguments: a real takes any real number, an integer any integral number
(not a bool, not a float), a logical a bool (or an integer: nonzero is
true), a text a str (8-bit characters) or bytes; a file name (PLSAVE,
UNIT_OPEN_TEXT, UNIT_OPEN_BINARY) also any path-like object, written in
UTF-8 ('Ω.svg', pathlib.Path).  NaN and infinities are refused, except NaN
in PLDATA's data, where the library breaks the line.  The counted texts of
the legacy calls are read by their count: SYMBOL draws at most the
characters its text holds, an AXIS or AXIS2 title shorter than |nc| is
padded with blanks, as Fortran pads it.  An array takes any sequence of numbers; a contiguous
numpy.float32 / numpy.int32 array or an array.array('f') / ('i') is passed
without a copy.  The call checks that each array holds as many values as
the call reads from it.

Results: what a call writes into its scalar arguments (x, y, key of
GETCURSORXY) is returned, after the call's own result when it has one, as
one value or a tuple.  A text the call changes in place (CONVRT2UC) is
returned; a text it only writes (the colour name of GETCOLORRGB) is
returned without its trailing blanks.  Arrays the call writes (SCALE's
array, the tables of SOFFSET, UNIT_READ_BINARY's destination) stay
arguments and are filled in place: pass a list or a writable array.
UNIT_WRITE_BINARY and UNIT_READ_BINARY take INTEGER or REAL records as the
array's element type says (ints or array('i') / int32, floats or
array('f') / float32).

A wrong argument raises TypeError or ValueError naming the call and the
argument: a mapping, a complex value, or a read-only array for an array
the call writes is a TypeError.  What the library itself reports
(" NEWCOLOR: color index out of bounds: ...") reaches Python as a
PltWarning through the warnings module, after the call; PLSTATUS()
then reads 1 or more.  A condition that
would end a program (COLORSPECTRUMTRP with band centres that do not
increase, a window the window system refuses) raises PltError from the call that met it instead; the
interpreter goes on and PLCLOSE still finishes every file.

page() gives the page drawn so far as an object that IPython and Jupyter
show inline (PNG and SVG, written through PLSAVE); the plot goes on
unchanged.

Several plots: the module's calls act on plot 1, the program's first plot.
Plot() makes a plot of its own, whose methods are the same calls
(p.PLOPEN(0.0, 0, 2), p.PLSAVE("fig.pdf")); it shows itself in a notebook
(_repr_png_, _repr_svg_), and as a context manager it is freed at the
end of the block (p.close() frees it too, and so does its last reference).
A Plot draws on its own plot without changing what the module's calls act
on::

    with libplt.Plot() as p:
        p.PLOPEN(0.0, 0, 0)
        p.POLYLINE([1, 3, 3], [1, 1, 2], 3, 0)
        p.PLSAVE("spectrum.pdf")

Threads: different plots (plot 1 and each Plot) may be drawn in different
threads at once.  The calls on one plot hold that plot's lock while they
run, so a second thread's call on the same plot waits its turn
(GETCURSORXY holds it while it waits for the user).

The calls go through libPlt's Fortran entry points in the shared library
libPlt.so.1, looked for as the file LIBPLT_LIBRARY names, beside this
package, in the library directory of the prefix it was installed under,
and on the loader's path (LD_LIBRARY_PATH, the loader's cache).
"""
import array
import collections.abc
import ctypes
import difflib
import inspect
import math
import numbers
import operator
import os
import shutil
import sys
import tempfile
import threading
import warnings

from ._calls import CALLS, DOCS, VERSION

__version__ = VERSION
__all__ = sorted({c[0] for c in CALLS}) + ["PltError", "PltWarning", "page", "Page", "graph", "Plot"]

LIBRARY = "libPlt.so.1"

_FLOAT_MAX = 3.4028234663852886e38
_INT_MIN, _INT_MAX = -(2**31), 2**31 - 1


def _load():
    named = os.environ.get("LIBPLT_LIBRARY")
    if named:
        try:
            return ctypes.CDLL(named)
        except OSError as e:
            raise ImportError(f"libplt: cannot load LIBPLT_LIBRARY={named}: {e}") from None
    here = os.path.dirname(os.path.abspath(__file__))
    places = [here]
    try:
        from ._libdir import LIBDIR  # written by cmake --install, or by pip from pkg-config
        places.append(os.path.normpath(os.path.join(here, LIBDIR)))
    except ImportError:
        pass
    for place in places:
        path = os.path.join(place, LIBRARY)
        if os.path.exists(path):
            try:
                return ctypes.CDLL(path)
            except OSError as e:
                raise ImportError(f"libplt: cannot load {path}: {e}") from None
    try:
        return ctypes.CDLL(LIBRARY)
    except OSError as e:
        raise ImportError(
            f"libplt: cannot load the shared library {LIBRARY}: not in {' or '.join(places)}, "
            f"nor on the loader's path ({e}).  Build libPlt with -DBUILD_SHARED_LIBS=ON and "
            f"install it, add the directory holding {LIBRARY} to LD_LIBRARY_PATH, or name the "
            f"file in LIBPLT_LIBRARY.") from None


_lib = _load()


# ---- What the library reports ----------------------------------------------------------

class PltError(RuntimeError):
    """A condition that would have ended the program, raised from the call
    that met it.  call: the call's name; status: the exit status the
    program would have ended with; the text is the library's message."""

    def __init__(self, call, message, status):
        super().__init__(f"{call}: {message}")
        self.call, self.message, self.status = call, message, status


class PltWarning(UserWarning):
    """A message of the library: the call returned without the change it
    could not make."""


# The module's calls act on plot 1 and hold its lock; each Plot has a lock
# of its own.
_LOCK = threading.RLock()
# What the library said during this thread's call (the handlers are called
# in the thread that made the call).
_said = threading.local()


def _heard():
    if not hasattr(_said, "heard"):
        _said.heard, _said.stopped = [], []
    return _said.heard


def _stopped():
    _heard()
    return _said.stopped


@ctypes.CFUNCTYPE(None, ctypes.c_char_p)
def _hear_message(message):
    _heard().append(message.decode("latin-1"))


@ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_int)
def _hear_stop(message, status):
    _stopped().append((message.decode("latin-1"), status))


_lib.plt_set_message_handler(_hear_message)
_lib.plt_set_stop_handler(_hear_stop)


def _report(name):
    """After a call: its messages as warnings, then an ending condition as
    PltError."""
    heard, stopped = _heard(), _stopped()
    messages, stop = list(heard), stopped[0] if stopped else None
    heard.clear()
    stopped.clear()
    for m in messages:
        warnings.warn(PltWarning(m), stacklevel=3)
    if stop is not None:
        raise PltError(name, *stop)


def _report_interrupted():
    """A call that ends by an exception of its own (KeyboardInterrupt): its
    messages still reach the caller, with it; an ending condition it met is
    superseded by the exception."""
    heard, stopped = _heard(), _stopped()
    messages = list(heard)
    heard.clear()
    stopped.clear()
    for m in messages:
        warnings.warn(PltWarning(m), stacklevel=4)


# ---- How many values a call reads from each array ------------------------------
# From the other arguments (integers already checked), for each array
# argument: the count of elements the call reads or writes.

def _grid_count(n):
    """Values read from a grid spacing array for the grid count n: one, or
    one per interval when |n| is 1000 or more."""
    return max(abs(n) % 1000, 1) if abs(n) >= 1000 else 1


def _scaled(npts, inc):
    """A scaled data array: npts values with stride inc, then the first value
    and the step (SCALE writes them, LINE reads them)."""
    m = abs(inc)
    return max(npts, 0) * m + m + 1


def _line(a):
    n = 0 if a["npts"] < 1 or a["inc"] < 1 else _scaled(a["npts"], a["inc"])
    return {"xarray": n, "yarray": n}


def _curve(a):
    n = a["n"]
    m = n if n >= 0 else -n + 2
    return {"xarray": m, "yarray": m}


def _polyline(a):
    return {"x": max(a["n"], 0), "y": max(a["n"], 0)}


def _grid(a):
    return {"xd": _grid_count(a["nx"]), "yd": _grid_count(a["ny"])}


ARRAY_LENGTHS = {
    "POLYLINE": _polyline,
    "POLYLINEABS": _polyline,
    "PLDATA": _polyline,
    "PLSCATTER": _polyline,
    "PLAUTOGRAPH": _polyline,
    "PLSTEP": _polyline,
    "PLERRBARS": lambda a: {k: max(a["n"], 0) for k in ("x", "y", "elo", "ehi")},
    "PLBAND": lambda a: {k: max(a["n"], 0) for k in ("x", "ylo", "yhi")},
    "PLDATAD": _polyline,
    "PLGRID": _grid,
    "PLGRIDABS": _grid,
    "GRID": _grid,
    "COLORSPECTRUMTRP": lambda a: {"irgbbase": 3 * max(a["nbase"], 0), "colwidth": max(a["nbase"], 0)},
    "COLORSPECTRUMRGB": lambda a: {"irgb": 3 * max(a["ncols"], 0)},
    "SOFFSET": lambda a: {"xtab": 14, "ytab": 14},  # numbered 0 to 13
    "SCALE": lambda a: {"array": _scaled(a["npts"], a["inc"])},
    "LINE": _line,
    "CURVE": _curve,
    "UNIT_WRITE_BINARY": lambda a: {"values": max(a["count"], 0)},
    "UNIT_READ_BINARY": lambda a: {"dest": max(a["count"], 0)},
    "READ_INTS": lambda a: {"values": max(a["n"], 0)},
    "READ_REALS": lambda a: {"values": max(a["n"], 0)},
}

# File names: UTF-8, and path-like objects taken as their paths.
FILE_NAMES = {("PLSAVE", "name"), ("UNIT_OPEN_TEXT", "filename"), ("UNIT_OPEN_BINARY", "filename")}

# Real arrays that may hold NaN: PLDATA breaks the line at a point that is
# not a number.
NAN_ARRAYS = {("PLDATA", "x"), ("PLDATA", "y")}
# The data of a graph: a value that is not a number (NaN, an infinity, a
# masked value of a numpy.ma array) has no place on the graph and breaks
# the line there, as in C++.
DATA_CALLS = {"PLDATA", "PLSCATTER", "PLAUTOGRAPH", "PLSTEP", "PLERRBARS", "PLBAND", "PLDATAD"}

# Texts that a call only writes, and their length; every other text out is
# changed in place and so is also read.
TEXT_OUT_LENGTHS = {("GETCOLORRGB", "name"): 22}

# Texts of the legacy calls that the entry point reads by their count
# alone (Fortran programs pass INTEGER and Hollerith text, which has no
# length of its own): the count argument and how many characters it reads.
COUNTED_TEXTS = {
    ("SYMBOL", "text"): ("nchar", lambda n: max(n, 1)),
    ("AXIS", "title"): ("nc", lambda n: min(max(abs(n), 1), 1000000)),
    ("AXIS2", "title"): ("nc", lambda n: min(max(abs(n), 1), 1000000)),
}


def _counted(name, a, data, given):
    """A text of COUNTED_TEXTS made as long as its count reads: SYMBOL's
    count cut to the text (it draws no more characters than the text
    holds), a title padded with blanks, as Fortran pads a CHARACTER
    variable."""
    count, reads = COUNTED_TEXTS[(name, a)]
    if name == "SYMBOL":
        # An empty text is one blank: SYMBOL reads at least one character.
        data = data or b" "
        if given[count] > len(data):
            given[count] = len(data)
        return data
    return data.ljust(reads(given[count]), b" ")


# ---- Arguments -----------------------------------------------------------------------

def _is_bool(v):
    return isinstance(v, bool) or type(v).__name__ == "bool_"


def _real(call, name, v):
    if _is_bool(v) or not isinstance(v, numbers.Real):
        raise TypeError(f"{call}: {name} must be a real number, not {type(v).__name__}")
    f = float(v)
    if not math.isfinite(f) or abs(f) > _FLOAT_MAX:
        raise ValueError(f"{call}: {name} must be a finite 32-bit real, not {f!r}")
    return f


def _int(call, name, v):
    if _is_bool(v) or not isinstance(v, numbers.Integral):
        raise TypeError(f"{call}: {name} must be an integer, not {type(v).__name__}")
    i = operator.index(v)
    if not _INT_MIN <= i <= _INT_MAX:
        raise ValueError(f"{call}: {name} = {i} does not fit a 32-bit integer")
    return i


def _bool(call, name, v):
    if _is_bool(v) or isinstance(v, numbers.Integral):
        return 1 if v else 0
    raise TypeError(f"{call}: {name} must be a bool, not {type(v).__name__}")


# The legacy calls read a character a byte (and 7 bits of it): their texts
# go as Latin-1, as do the texts a call changes in place and hands back.
# Every other text goes as UTF-8, which the text calls read.
_LATIN1_CALLS = frozenset({"SYMBOL", "AXIS", "AXIS2"})


def _file_name(call, name, v):
    if isinstance(v, os.PathLike):
        v = os.fspath(v)
    if isinstance(v, (bytes, bytearray)):
        return bytes(v)
    if not isinstance(v, str):
        raise TypeError(f"{call}: {name} must be a str or a path, not {type(v).__name__}")
    try:
        return v.encode("utf-8")
    except UnicodeEncodeError:
        raise ValueError(f"{call}: {name} is not a name the system can take: {v!r}") from None


def _text(call, name, v, in_place=False):
    if isinstance(v, (bytes, bytearray)):
        return bytes(v)
    if not isinstance(v, str):
        raise TypeError(f"{call}: {name} must be a str, not {type(v).__name__}")
    if not in_place and call not in _LATIN1_CALLS:
        try:
            return v.encode("utf-8")
        except UnicodeEncodeError:
            raise ValueError(f"{call}: {name} holds a lone surrogate, not a character: {v!r}") from None
    try:
        return v.encode("latin-1")
    except UnicodeEncodeError:
        raise ValueError(f"{call}: {name} holds a character beyond 8 bits: {v!r}") from None


def _double(call, name, v):
    if _is_bool(v) or not isinstance(v, numbers.Real):
        raise TypeError(f"{call}: {name} must be a real number, not {type(v).__name__}")
    f = float(v)
    if not math.isfinite(f):
        raise ValueError(f"{call}: {name} must be a finite real, not {f!r}")
    return f


_ELEMENT = {"real": (ctypes.c_float, "f", _real), "double": (ctypes.c_double, "d", _double),
            "int": (ctypes.c_int, "i", _int)}
_NUMPY_TYPE = {"real": "float32", "double": "float64", "int": "int32"}


def _element_type(kind):
    return kind.split("_")[0]


def _numpy_array(v):
    numpy = sys.modules.get("numpy")
    return numpy if numpy is not None and isinstance(v, numpy.ndarray) else None


def _read_only(v):
    """A buffer that cannot take what a call writes (a read-only numpy
    array or memoryview): its values would be dropped."""
    numpy = _numpy_array(v)
    if numpy is not None:
        return not v.flags.writeable
    try:
        return memoryview(v).readonly
    except TypeError:
        return False


def _shared_buffer(v, etype):
    """The ctypes array over v's own memory, when v is a flat, writable,
    contiguous buffer of exactly the element type; else None."""
    ctype, code, _ = _ELEMENT[etype]
    try:
        mv = memoryview(v)
    except TypeError:
        return None
    if (mv.ndim != 1 or not mv.c_contiguous or mv.readonly or mv.itemsize != ctypes.sizeof(ctype)
            or mv.format.lstrip("@=<") != code):
        return None
    return (ctype * len(mv)).from_buffer(mv) if len(mv) else None


def _data_real(call, name, v):
    """A data value: any real, NaN and the infinities too (they break the line)."""
    if _is_bool(v) or not isinstance(v, numbers.Real):
        raise TypeError(f"{call}: {name} must be a real number, not {type(v).__name__}")
    f = float(v)
    if math.isfinite(f) and abs(f) > _FLOAT_MAX:
        raise ValueError(f"{call}: {name} must be a 32-bit real, not {f!r}")
    return f


def _unmasked(v):
    """A numpy.ma array with its masked values NaN (a copy); anything else as it is."""
    numpy = sys.modules.get("numpy")
    if numpy is not None and isinstance(v, numpy.ma.MaskedArray):
        return numpy.ma.filled(v.astype(numpy.float64), numpy.nan)
    return v


class _Array:
    """One array argument on its way into the call, and back when written."""

    def __init__(self, call, name, kind, v, needed):
        self.nan = (call, name) in NAN_ARRAYS
        self.etype = _element_type(kind)
        self.written = "_in" not in kind
        ctype, _, convert = _ELEMENT[self.etype]
        data = call in DATA_CALLS and self.etype in ("real", "double") and not self.written
        if data:
            v, convert = _unmasked(v), _data_real
        self.source, self.copy_back, self.items = v, None, None
        if isinstance(v, (str, bytes, bytearray, collections.abc.Mapping)) or v is None:
            raise TypeError(f"{call}: {name} must be a sequence of numbers, not {type(v).__name__}")
        if self.written and _read_only(v):
            raise TypeError(f"{call}: {name} is written by the call: pass a writable array, "
                            f"not a read-only {type(v).__name__}")
        numpy = _numpy_array(v)
        if numpy is not None and v.dtype.kind == "c":
            raise TypeError(f"{call}: {name} must hold real numbers, not {v.dtype}")
        if numpy is not None and (v.dtype != getattr(numpy, _NUMPY_TYPE[self.etype])
                                  or not v.flags.c_contiguous or not v.flags.writeable or v.ndim != 1):
            # Converted to the element type the library takes (a copy).
            if self.etype == "int" and v.dtype.kind not in "iub":
                raise TypeError(f"{call}: {name} must hold integers, not {v.dtype}")
            converted = numpy.ascontiguousarray(v.ravel(), dtype=getattr(numpy, _NUMPY_TYPE[self.etype]))
            if self.etype == "int" and not numpy.array_equal(converted, v.ravel()):
                raise ValueError(f"{call}: {name} holds values beyond 32-bit integers")
            if self.written:
                if v.ndim != 1:
                    raise TypeError(f"{call}: {name} is written by the call: pass a flat array")
                self.copy_back = lambda into=v: numpy.copyto(into, converted, casting="unsafe")
            v = converted
        shared = _shared_buffer(v, self.etype)
        if shared is not None:
            self.values = shared
            count = len(shared)
            if count < needed:
                raise ValueError(f"{call}: {name} holds {count} values, the call reads {needed}")
            if self.etype != "int" and not self.written and not data:
                self._check_finite(call, name, v, needed, self.nan)
            return
        try:
            count = len(v)
            items = list(v)
        except TypeError:
            raise TypeError(f"{call}: {name} must be a sequence of numbers, not {type(v).__name__}") from None
        if count < needed:
            raise ValueError(f"{call}: {name} holds {count} values, the call reads {needed}")
        if self.written and not hasattr(v, "__setitem__"):
            raise TypeError(f"{call}: {name} is written by the call: pass a list or a writable array, "
                            f"not {type(v).__name__}")
        self.values = (ctype * max(count, 1))()
        for i, x in enumerate(items):
            if self.nan and isinstance(x, numbers.Real) and not _is_bool(x) and math.isnan(x):
                self.values[i] = math.nan
            else:
                self.values[i] = convert(call, f"{name}[{i}]", x)
        self.items = items

    @staticmethod
    def _check_finite(call, name, v, needed, nan_allowed=False):
        numpy = _numpy_array(v)
        if numpy is not None:
            bad = ~numpy.isfinite(v[:needed])
            if nan_allowed:
                bad &= ~numpy.isnan(v[:needed])
            bad = numpy.flatnonzero(bad)
            if bad.size:
                raise ValueError(f"{call}: {name}[{bad[0]}] must be a finite 32-bit real, not {v[bad[0]]!r}")
            return
        for i, x in enumerate(memoryview(v)[:needed]):
            if not math.isfinite(x) and not (nan_allowed and math.isnan(x)):
                raise ValueError(f"{call}: {name}[{i}] must be a finite 32-bit real, not {x!r}")

    def finish(self):
        """Hands what the call wrote back to the caller's sequence."""
        if not self.written:
            return
        if self.copy_back is not None:
            self.copy_back()
            return
        if self.items is not None:
            for i, old in enumerate(self.items):
                new = self.values[i]
                if new != old:
                    self.source[i] = new


def _array_kind_of(v):
    """'int' or 'real': the element type of an argument array."""
    numpy = _numpy_array(v)
    if numpy is not None:
        return "real" if v.dtype.kind == "f" else "int"
    if isinstance(v, array.array):
        return "real" if v.typecode in "fd" else "int"
    try:
        mv = memoryview(v)
        return "real" if mv.format.lstrip("@=<") in ("f", "d") else "int"
    except TypeError:
        pass
    try:
        return "real" if any(isinstance(x, float) or (isinstance(x, numbers.Real) and not isinstance(x, numbers.Integral))
                             for x in v) else "int"
    except TypeError:
        return "int"


# ---- Calls -----------------------------------------------------------------------------

_RESULT = {"void": None, "float": ctypes.c_float, "int": ctypes.c_int, "bool": ctypes.c_int}


class _Variant:
    def __init__(self, name, entry, result, args):
        self.name, self.result, self.args = name, result, args
        self.function = getattr(_lib, entry)
        self.function.restype = _RESULT[result]
        self.inputs = [a for a, k in args if k not in ("real_out", "int_out", "bool_out", "char_out")
                       and (name, a) not in TEXT_OUT_LENGTHS]

    def __call__(self, values):
        name = self.name
        # Integers first: the array lengths are worked out from them.
        given = {a: _int(name, a, values[a]) for a, k in self.args if k == "int_in"}
        lengths = {}
        if any("array" in k for _, k in self.args):
            rule = ARRAY_LENGTHS.get(name)
            if rule is None:
                raise NotImplementedError(f"{name}: no rule says how many values it reads from its arrays")
            lengths = rule(given)
        pointers, hidden, outs, arrays = [], [], [], []
        for a, k in self.args:
            v = values.get(a)
            if k == "real_in":
                pointers.append(ctypes.byref(ctypes.c_float(_real(name, a, v))))
            elif k == "double_in":
                pointers.append(ctypes.byref(ctypes.c_double(_double(name, a, v))))
            elif k == "int_in":
                pointers.append(ctypes.byref(ctypes.c_int(given[a])))
            elif k == "bool_in":
                pointers.append(ctypes.byref(ctypes.c_int(_bool(name, a, v))))
            elif k in ("real_out", "int_out", "bool_out"):
                cell = ctypes.c_float() if k == "real_out" else ctypes.c_int()
                pointers.append(ctypes.byref(cell))
                outs.append((k, cell))
            elif k == "char_out":
                cell = ctypes.create_string_buffer(1)
                pointers.append(cell)
                hidden.append(1)
                outs.append((k, cell))
            elif k == "text_in":
                data = _file_name(name, a, v) if (name, a) in FILE_NAMES else _text(name, a, v)
                if (name, a) in COUNTED_TEXTS:
                    data = _counted(name, a, data, given)
                pointers.append(ctypes.c_char_p(data))
                hidden.append(len(data))
            elif k == "text_out":
                size = TEXT_OUT_LENGTHS.get((name, a))
                data = b" " * size if size is not None else _text(name, a, v, in_place=True)
                cell = ctypes.create_string_buffer(data, len(data) or 1)
                pointers.append(cell)
                hidden.append(len(data))
                outs.append(("text_out" if size is None else "text_only_out", (cell, len(data))))
            else:
                arr = _Array(name, a, k, v, lengths[a])
                pointers.append(arr.values)
                arrays.append(arr)
        result = self.function(*pointers, *(ctypes.c_size_t(n) for n in hidden))
        for arr in arrays:
            arr.finish()
        returned = []
        if self.result == "bool":
            returned.append(result != 0)
        elif self.result != "void":
            returned.append(result)
        for k, cell in outs:
            if k == "real_out":
                returned.append(cell.value)
            elif k == "int_out":
                returned.append(cell.value)
            elif k == "bool_out":
                returned.append(cell.value != 0)
            elif k == "char_out":
                returned.append(cell.raw[:1].decode("latin-1"))
            else:
                buf, n = cell
                text = buf.raw[:n].decode("latin-1")
                returned.append(text if k == "text_out" else text.rstrip(" "))
        if not returned:
            return None
        return returned[0] if len(returned) == 1 else tuple(returned)


def _make(name, variants):
    first = variants[0]
    signature = inspect.Signature([inspect.Parameter(a, inspect.Parameter.POSITIONAL_OR_KEYWORD)
                                   for a in first.inputs])
    overloaded = len(variants) > 1

    known = list(signature.parameters)

    def chosen(args, kwargs):
        # A mistyped keyword is told as such, before the argument it was
        # meant for is missed.
        for key in kwargs:
            if key not in known:
                close = difflib.get_close_matches(key, known, n=1)
                hint = f" (did you mean '{close[0]}'?)" if close else ""
                raise TypeError(f"{name}{signature}: unexpected keyword argument '{key}'{hint}")
        try:
            bound = signature.bind(*args, **kwargs)
        except TypeError as e:
            raise TypeError(f"{name}{signature}: {e}") from None
        values = bound.arguments
        variant = first
        if overloaded:
            # Told apart by the element type of their first array.
            for v in variants:
                a, k = next((a, k) for a, k in v.args if "array" in k)
                if _element_type(k) == _array_kind_of(values[a]):
                    variant = v
                    break
        return variant, values

    def call(*args, **kwargs):
        variant, values = chosen(args, kwargs)
        with _LOCK:
            try:
                result = variant(values)
            except BaseException:
                # Interrupted (KeyboardInterrupt) or refused: what the
                # library said during this call goes with it, never with
                # the next one.
                _report_interrupted()
                raise
            _report(name)
        return result

    def method(self, *args, **kwargs):
        variant, values = chosen(args, kwargs)
        with self._lock:
            self._check_open(name)
            held = _lib.plt_hold_plot(self._id)
            try:
                result = variant(values) if held else None
            except BaseException:
                _report_interrupted()
                raise
            finally:
                _lib.plt_release_plot(held)
            _report(name)
        return result

    for f in (call, method):
        f.__name__ = f.__qualname__ = name
        f.__doc__ = DOCS[name]
    call.__signature__ = signature
    method.__signature__ = signature.replace(
        parameters=[inspect.Parameter("self", inspect.Parameter.POSITIONAL_OR_KEYWORD)] +
        list(signature.parameters.values()))
    return call, method


_lib.plt_hold_plot.restype = ctypes.c_void_p
_lib.plt_hold_plot.argtypes = [ctypes.c_int]
_lib.plt_release_plot.restype = None
_lib.plt_release_plot.argtypes = [ctypes.c_void_p]

# The calls about plots themselves are the module's only: a Plot is one.
_PLOT_CALLS = ("PLNEWPLOT", "PLSELECT", "PLCURRENTPLOT", "PLFREEPLOT")


class Plot:
    """A plot of its own (PLNEWPLOT): its methods are the module's calls,
    made on this plot, in whichever thread calls them.  It shows itself
    in a notebook as the page drawn so far (_repr_png_, _repr_svg_).
    close(), the end of a with block, or the last reference frees it
    (PLFREEPLOT: its files finished as PLCLOSE finishes them)."""

    def __init__(self):
        self._lock = threading.RLock()
        with _LOCK:
            self._id = PLNEWPLOT()

    @property
    def id(self):
        """The plot's id, as PLNEWPLOT gave it (0 once closed)."""
        return self._id

    def _check_open(self, name):
        if self._id == 0:
            raise ValueError(f"{name}: the plot is closed")

    def close(self):
        """Frees the plot, as PLFREEPLOT does; a second close does nothing."""
        with self._lock:
            if self._id:
                PLFREEPLOT(self._id)
                self._id = 0

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __del__(self):
        try:
            self.close()
        except Exception:  # the interpreter is going down
            pass

    def page(self, svg=None):
        """The page drawn so far, as page() gives plot 1's."""
        with self._lock:
            return _page_of(self.PLSAVE, svg)

    def _repr_png_(self):
        return self.page()._repr_png_()

    def _repr_svg_(self):
        return self.page()._repr_svg_()


def _build():
    variants = {}
    for name, entry, result, args in CALLS:
        variants.setdefault(name, []).append(_Variant(name, entry, result, args))
    for name, group in variants.items():
        call, method = _make(name, group)
        globals()[name] = call
        if name not in _PLOT_CALLS:
            setattr(Plot, name, method)


_build()


# ---- A graph in one call ---------------------------------------------------------------

_LOGS = {"": 0, "x": 1, "y": 2, "xy": 3}


def graph(x, y, *, label="", marker=None, size=0.0, line=True, color=0, dash=None, width=None, fill=False,
          log="", xtitle="", ytitle="", title="", legend=None):
    """graph(x, y, label, marker, size, line, color, dash, width, fill, log, xtitle, ytitle, title, legend)

A graph of one series in one call, on the open plot: an axes box whose
limits come from the data (PLAUTOGRAPH: whole steps of 1, 2 or 5 times a
power of ten, whole decades on a log axis), then the series, joined
(PLDATA) or markers only (PLSCATTER), then a legend when the series has
a label.  Every argument after y by keyword.

Arguments:
  x (array of reals): The data along x; NaN, infinities and masked values break the line.
  y (array of reals): The data along y, as many as x.
  label (text): The series' name in the legend; empty for none.
  marker (integer): 0 to 13 as PLSYMB numbers them; None: none on a line, the graph's first for markers only.
  size (real): Marker size in inches; 0 the graph's 0.1 inch.
  line (logical): True joins the points (PLDATA), False draws markers only (PLSCATTER).
  color (integer): A colour index as NEWCOLOR takes it; 0 the graph's first colour.
  dash (integer): A NEWPAT pattern; None the plot's own.
  width (integer): A NEWPEN pen, 0 to 5; None the plot's own.
  fill (logical): Filled markers.
  log (text): The logarithmic axes: "", "x", "y" or "xy".
  xtitle (text): The x-axis title.
  ytitle (text): The y-axis title, reading upwards.
  title (text): The title above the box.
  legend (integer): The legend's corner (1 top right to 4 bottom right, 0 where it covers least data); None: 0 when the series has a label, else no legend.

    libplt.PLINITIALIZE()
    libplt.PLOPEN(0.0, 0, 4)
    libplt.graph(t, v, label="run 1", xtitle="Time (s)", ytitle="Voltage (V)")
    libplt.PLCLOSE()
"""
    if log not in _LOGS:
        raise ValueError(f"graph: log must be '', 'x', 'y' or 'xy', not {log!r}")
    n = len(x)
    if len(y) != n:
        raise ValueError(f"graph: x holds {n} values and y {len(y)}")
    ilog = _LOGS[log]
    with _LOCK:
        PLAUTOGRAPH(x, y, n, ilog, xtitle, ytitle, title)
        styled = color != 0 or dash is not None or width is not None or fill or size != 0.0
        if styled:
            pattern = GETPAT() if dash is None else dash
            pen = GETPEN() if width is None else width
            PLSTYLE(color, pattern, pen, float(size), 1 if fill else 0)
        if label:
            PLLABEL(label)
        if line:
            PLDATA(x, y, n, -1 if marker is None else marker)
        else:
            PLSCATTER(x, y, n, -1 if marker is None else marker, float(size))
        if legend is None and label:
            legend = 0
        if legend is not None:
            PLLEGEND(legend)


# ---- The page inline -------------------------------------------------------------------

class Page:
    """The page as it was when page() was called, in the forms IPython and
    Jupyter show inline: _repr_png_() the PNG file's bytes, _repr_svg_()
    the SVG file's text (None for a form the library could not write; the
    warning says why)."""

    def __init__(self, png, svg):
        self._png, self._svg = png, svg

    def _repr_png_(self):
        return self._png

    def _repr_svg_(self):
        return self._svg


def _numbered_last(where, ending):
    """The file of the last page: "page.png" for one page, the highest of
    "page000.png", "page001.png", ... ("page1000.png" past 999) for more."""
    files = [f for f in os.listdir(where) if f.endswith(ending)]
    return os.path.join(where, max(files, key=lambda f: (len(f), f))) if files else None


def _saved(save, where, ending):
    save(os.path.join(where, "page" + ending))
    path = _numbered_last(where, ending)
    if path is None:
        return None
    with open(path, "rb") as f:
        data = f.read()
    return data if ending == ".png" else data.decode("utf-8")


# An SVG up to this size goes into the notebook beside the PNG by default;
# a larger one (a page of many disjoint strokes) only when asked for.
SMALL_SVG = 256 * 1024


def page(svg=None):
    """The page drawn so far, as an object that IPython and Jupyter show
    inline (display(libplt.page()), or page() last in a cell).  Written
    through PLSAVE into a temporary directory, removed again: the plot, its
    devices and its state go on unchanged.  With several pages, the last.
    Always a PNG; the SVG as well with svg=True, never with svg=False, and
    by default only when its file is at most libplt.SMALL_SVG bytes (a
    notebook keeps every form it is given)."""
    with _LOCK:
        return _page_of(PLSAVE, svg)


def _page_of(save, svg):
    where = tempfile.mkdtemp(prefix="libplt_page_")
    try:
        png = _saved(save, where, ".png")
        text = _saved(save, where, ".svg") if svg is not False else None
        if svg is None and text is not None and len(text.encode("utf-8")) > SMALL_SVG:
            text = None
        return Page(png, text)
    finally:
        shutil.rmtree(where, ignore_errors=True)

