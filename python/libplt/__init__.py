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
true), a text a str (8-bit characters) or bytes.  NaN and infinities are refused: no call has a use
for them.  An array takes any sequence of numbers; a contiguous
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
argument; what the library itself reports goes to the console as from
any program.  The calls go through libPlt's Fortran entry points in the
shared library libPlt.so.1, looked for beside this package, in the
library directory of the prefix it was installed under, and on the
loader's path (LD_LIBRARY_PATH).
"""
import array
import ctypes
import inspect
import math
import numbers
import operator
import os
import sys

from ._calls import CALLS

__all__ = sorted({c[0] for c in CALLS})

LIBRARY = "libPlt.so.1"

_FLOAT_MAX = 3.4028234663852886e38
_INT_MIN, _INT_MAX = -(2**31), 2**31 - 1


def _load():
    here = os.path.dirname(os.path.abspath(__file__))
    places = [here]
    try:
        from ._libdir import LIBDIR  # written by cmake --install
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
            f"install it, or add the directory holding {LIBRARY} to LD_LIBRARY_PATH.") from None


_lib = _load()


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

# Texts that a call only writes, and their length; every other text out is
# changed in place and so is also read.
TEXT_OUT_LENGTHS = {("GETCOLORRGB", "name"): 22}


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


def _text(call, name, v):
    if isinstance(v, (bytes, bytearray)):
        return bytes(v)
    if not isinstance(v, str):
        raise TypeError(f"{call}: {name} must be a str, not {type(v).__name__}")
    try:
        return v.encode("latin-1")
    except UnicodeEncodeError:
        raise ValueError(f"{call}: {name} holds a character beyond 8 bits: {v!r}") from None


_ELEMENT = {"real": (ctypes.c_float, "f", _real), "int": (ctypes.c_int, "i", _int)}


def _element_type(kind):
    return kind.split("_")[0]


def _numpy_array(v):
    numpy = sys.modules.get("numpy")
    return numpy if numpy is not None and isinstance(v, numpy.ndarray) else None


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


class _Array:
    """One array argument on its way into the call, and back when written."""

    def __init__(self, call, name, kind, v, needed):
        self.etype = _element_type(kind)
        self.written = "_in" not in kind
        ctype, _, convert = _ELEMENT[self.etype]
        self.source, self.copy_back, self.items = v, None, None
        if isinstance(v, (str, bytes, bytearray)) or v is None:
            raise TypeError(f"{call}: {name} must be a sequence of numbers, not {type(v).__name__}")
        numpy = _numpy_array(v)
        if numpy is not None and (v.dtype != (numpy.float32 if self.etype == "real" else numpy.int32)
                                  or not v.flags.c_contiguous or not v.flags.writeable or v.ndim != 1):
            # Converted to the element type the library takes (a copy).
            if self.etype == "int" and v.dtype.kind not in "iub":
                raise TypeError(f"{call}: {name} must hold integers, not {v.dtype}")
            converted = numpy.ascontiguousarray(v.ravel(), dtype=numpy.float32 if self.etype == "real" else numpy.int32)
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
            if self.etype == "real" and not self.written:
                self._check_finite(call, name, v, needed)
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
            self.values[i] = convert(call, f"{name}[{i}]", x)
        self.items = items

    @staticmethod
    def _check_finite(call, name, v, needed):
        numpy = _numpy_array(v)
        if numpy is not None:
            bad = numpy.flatnonzero(~numpy.isfinite(v[:needed]))
            if bad.size:
                raise ValueError(f"{call}: {name}[{bad[0]}] must be a finite 32-bit real, not {v[bad[0]]!r}")
            return
        for i, x in enumerate(memoryview(v)[:needed]):
            if not math.isfinite(x):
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
                data = _text(name, a, v)
                pointers.append(ctypes.c_char_p(data))
                hidden.append(len(data))
            elif k == "text_out":
                size = TEXT_OUT_LENGTHS.get((name, a))
                data = b" " * size if size is not None else _text(name, a, v)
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

    def call(*args, **kwargs):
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
        return variant(values)

    call.__name__ = call.__qualname__ = name
    call.__signature__ = signature
    call.__doc__ = f"{name}{signature}: libPlt's {name} (docs/reference.md)."
    return call


def _build():
    variants = {}
    for name, entry, result, args in CALLS:
        variants.setdefault(name, []).append(_Variant(name, entry, result, args))
    for name, group in variants.items():
        globals()[name] = _make(name, group)


_build()
