#!/usr/bin/env python3
"""Writes, from the public calls declared in libPlt/include/libPlt.h:

  libPlt/fortran/entry_points_generated/<entry>.cpp
                            the Fortran-callable entry points, one file (and so
                            one member of libPlt.a) each;
  libPlt/fortran/libplt.f90         module libplt: an explicit interface for each;
  python/libplt/_calls.py   the table the Python module builds its calls from,
                            with each call's docstring (from docs/reference.md:
                            what it does, each argument and its unit) and the
                            library's version (the CMake project's);
  python/libplt/__init__.pyi   the module's types, for editors and type checkers.

Each routine gets an extern "C" entry named in lower case with one trailing
underscore (gfortran's default).  Every argument is a pointer; each
CHARACTER argument (std::string_view, std::span<char>, char&) adds a hidden
size_t length after the visible arguments, in order.  LOGICAL is a 4-byte
integer, 0 or 1.  A C++ name overloaded on the element type of an array
(UNIT_WRITE_BINARY with int or float values) gets one entry per type, its
name ending in _int or _real; the module joins them under the C++ name as
one generic interface.

Each entry point is a file of its own, so that a program supplying a routine
of the same name (its own LINE or NUMBER, as old packages asked of their
users) links against libPlt.a and has its own called.  The texts of the
legacy calls (SYMBOL, AXIS, AXIS2) are counted by their character counts
alone: old programs pass INTEGER and Hollerith text, which carries no
hidden length.

Usage: gen_fortran_api.py [--check]   (--check: fail if a file is stale)
"""
import collections
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
HEADER = ROOT / "libPlt" / "include" / "libPlt.h"
CPP_FOLDER = ROOT / "libPlt" / "fortran" / "entry_points_generated"
F90_OUTPUT = ROOT / "libPlt" / "fortran" / "libplt.f90"
PY_OUTPUT = ROOT / "python" / "libplt" / "_calls.py"
PYI_OUTPUT = ROOT / "python" / "libplt" / "__init__.pyi"
REFERENCE = ROOT / "docs" / "reference.md"

DECL = re.compile(r"^(PLT_API\s+)?(void|float|int|bool)\s+([A-Z][A-Z0-9_]*)\s*\(([^;]*?)\)\s*;",
                  re.M | re.S)
PARAM = re.compile(r"^(.*?)\s*\b([A-Za-z_][A-Za-z0-9_]*)\s*(\[\])?$")

# C++ parameter type -> kind of argument.  Arrays are keyed with "[]".
KINDS = {
    "const float&": "real_in",
    "const double&": "double_in",
    "const int&": "int_in",
    "const bool&": "bool_in",
    "float&": "real_out",
    "int&": "int_out",
    "bool&": "bool_out",
    "char&": "char_out",
    "std::string_view": "text_in",
    "std::span<char>": "text_out",
    "const float[]": "real_array_in",
    "const double[]": "double_array_in",
    "const int[]": "int_array_in",
    "float[]": "real_array",
    "int[]": "int_array",
}
CHARACTER = ("char_out", "text_in", "text_out")

# Texts of the legacy calls whose length comes from a count argument, never
# from the hidden length (absent for INTEGER and Hollerith text): the count
# argument and the function of legacy/legacy.h that makes the length of it.
COUNTED_TEXTS = {
    ("SYMBOL", "text"): ("nchar", "symbol_text_length"),
    ("AXIS", "title"): ("nc", "axis_title_length"),
    ("AXIS2", "title"): ("nc", "axis_title_length"),
}


class Arg:
    """One C++ parameter: how it arrives from Fortran and how it is passed on."""

    def __init__(self, text, call):
        m = PARAM.match(" ".join(text.split()))
        if not m:
            sys.exit(f"gen_fortran_api: cannot read parameter '{text}' of {call}")
        ctype, self.name, array = m.group(1).replace(" &", "&"), m.group(2), m.group(3)
        self.kind = KINDS.get(ctype + ("[]" if array else ""))
        if self.kind is None:
            sys.exit(f"gen_fortran_api: unknown parameter type '{ctype}{array or ''}' of {self.name} in {call}")
        self.ctype = ctype
        self.character = self.kind in CHARACTER


class Call:
    def __init__(self, exported, ret, name, params):
        self.exported, self.ret, self.name = exported, ret, name
        self.args = [Arg(p, name) for p in params.split(",")] if params.strip() else []
        self.entry = name.lower()  # Fortran name; overloads get a suffix


def read_calls():
    text = re.sub(r"//[^\n]*", "", HEADER.read_text())
    calls = [Call(bool(e), r, n, p) for e, r, n, p in DECL.findall(text)]
    hidden = [c.name for c in calls if not c.exported]
    if hidden:
        sys.exit(f"gen_fortran_api: declared without PLT_API in libPlt.h: {', '.join(hidden)}")
    by_name = collections.defaultdict(list)
    for c in calls:
        by_name[c.name].append(c)
    for name, group in by_name.items():
        if len(group) == 1:
            continue
        # Overloads are told apart by the element type of their first array.
        for c in group:
            arrays = [a for a in c.args if "array" in a.kind]
            if not arrays:
                sys.exit(f"gen_fortran_api: overloaded {name} has no array to tell it apart by")
            c.entry = f"{name.lower()}_{arrays[0].kind.split('_')[0]}"
        if len({c.entry for c in group}) != len(group):
            sys.exit(f"gen_fortran_api: the overloads of {name} share an array type")
    return calls


# ---- C++ entry points --------------------------------------------------------

def cpp_arg(a, call):
    """(declaration, call expression, code before, code after, hidden length)."""
    n, k = a.name, a.kind
    counted = COUNTED_TEXTS.get((call, n))
    if counted:
        count, length = counted
        return (f"const char* {n}", f"std::string_view({n}, {length}(*{count}))", "", "",
                f"std::size_t /*{n}_len: not passed with INTEGER or Hollerith text*/")
    if "array" in k:
        return f"{a.ctype}* {n}", n, "", "", ""
    if k in ("real_in", "double_in", "int_in", "real_out", "int_out"):
        return f"{a.ctype[:-1]}* {n}", f"*{n}", "", "", ""
    if k == "bool_in":
        return f"const int* {n}", f"(*{n} != 0)", "", "", ""
    if k == "bool_out":
        return (f"int* {n}", f"{n}_value", f"    bool {n}_value = *{n} != 0;\n",
                f"    *{n} = {n}_value ? 1 : 0;\n", "")
    if k == "char_out":  # one character: the length is 1
        return f"char* {n}", f"*{n}", "", "", f"std::size_t /*{n}_len*/"
    if k == "text_in":
        return f"const char* {n}", f"std::string_view({n}, {n}_len)", "", "", f"std::size_t {n}_len"
    return f"char* {n}", f"std::span<char>({n}, {n}_len)", "", "", f"std::size_t {n}_len"


def cpp_entry(c):
    parts = [cpp_arg(a, c.name) for a in c.args]
    decls = [p[0] for p in parts] + [p[4] for p in parts if p[4]]
    call = f"{c.name}({', '.join(p[1] for p in parts)})"
    before = "".join(p[2] for p in parts)
    after = "".join(p[3] for p in parts)
    cret = "int" if c.ret == "bool" else c.ret
    value = f"{call} ? 1 : 0" if c.ret == "bool" else call
    if c.ret == "void":
        body = f"{before}    {call};\n{after}"
        stopped = "  }\n"
    elif after:
        body = f"{before}    {cret} result = {value};\n{after}    return result;\n"
        stopped = "    return 0;\n  }\n"
    else:
        body = f"{before}    return {value};\n"
        stopped = "    return 0;\n  }\n"
    return (f'extern "C" PLT_API {cret} {c.entry}_({", ".join(decls)}) {{\n  try {{\n{body}'
            f'  }} catch (const PltError& error) {{\n    stop_heard_at_entry(error);\n{stopped}}}\n')


def generate_cpp(calls):
    """One file an entry point, by file name."""
    head = [
        "// Generated by tools/gen_fortran_api.py from libPlt/include/libPlt.h: do not edit,\n",
        "// rerun the script when the public calls change.\n",
        "//\n",
        "// A Fortran-callable entry point, alone in its file so that a program's\n",
        "// own routine of the same name takes its place at the link: lower-case\n",
        "// name with one trailing underscore, every argument by pointer, a hidden\n",
        "// length after the visible arguments for each CHARACTER argument, LOGICAL\n",
        "// as a 4-byte 0 or 1; a call overloaded on an array's element type has\n",
        "// one entry per type, named with _int or _real.  A program that chose to\n",
        "// go on after a condition that would end it (libPlt.h) gets the call's\n",
        "// end here: no exception crosses into Fortran or C.\n",
        "#include <cstddef>\n#include <span>\n#include <string_view>\n\n",
        '#include "libPlt.h"\n#include "console/console.h"\n',
    ]
    files = {}
    for c in calls:
        legacy = '#include "legacy/legacy.h"\n' if any((c.name, a.name) in COUNTED_TEXTS for a in c.args) else ""
        files[CPP_FOLDER / f"{c.entry}.cpp"] = "".join(head) + legacy + "\n" + cpp_entry(c)
    return files


# ---- Fortran module ------------------------------------------------------------

F90_TYPES = {
    "real_in": ("real(c_float), intent(in)", ""),
    "double_in": ("real(c_double), intent(in)", ""),
    "double_array_in": ("real(c_double), intent(in)", "(*)"),
    "int_in": ("integer(c_int), intent(in)", ""),
    "bool_in": ("logical(plt_logical), intent(in)", ""),
    "real_out": ("real(c_float), intent(inout)", ""),
    "int_out": ("integer(c_int), intent(inout)", ""),
    "bool_out": ("logical(plt_logical), intent(inout)", ""),
    "char_out": ("character(len=1), intent(inout)", ""),
    "text_in": ("character(len=*), intent(in)", ""),
    "text_out": ("character(len=*), intent(inout)", ""),
    "real_array_in": ("real(c_float), intent(in)", "(*)"),
    "int_array_in": ("integer(c_int), intent(in)", "(*)"),
    "real_array": ("real(c_float), intent(inout)", "(*)"),
    "int_array": ("integer(c_int), intent(inout)", "(*)"),
}
F90_RESULTS = {"float": "real(c_float)", "int": "integer(c_int)", "bool": "logical(plt_logical)"}


def f90_lines(head, names, indent):
    """`head(a, b, ...)`, continued with & so that no line passes 100 columns."""
    lines, line = [], f"{indent}{head}("
    for i, n in enumerate(names):
        piece = n + (", " if i + 1 < len(names) else ")")
        if len(line) + len(piece) > 98:
            lines.append(line.rstrip() + " &")
            line = indent + "    "
        line += piece
    if not names:
        line += ")"
    lines.append(line)
    return lines


def f90_body(c, indent):
    names = [a.name for a in c.args]
    if c.ret == "void":
        end = "end subroutine"
        lines = f90_lines(f"subroutine {c.entry}", names, indent)
    else:
        end = "end function"
        lines = f90_lines(f"{F90_RESULTS[c.ret]} function {c.entry}", names, indent)
    decls = [f"{F90_TYPES[a.kind][0]} :: {a.name}{F90_TYPES[a.kind][1]}" for a in c.args]
    kinds = [k for k in ("c_float", "c_double", "c_int", "plt_logical") if any(f"({k})" in d for d in decls + lines)]
    if kinds:
        lines.append(f"{indent}  import :: {', '.join(kinds)}")
    lines += [f"{indent}  {d}" for d in decls]
    lines.append(f"{indent}{end} {c.entry}")
    return lines


def generate_f90(calls):
    lines = [
        "! Generated by tools/gen_fortran_api.py from libPlt/include/libPlt.h: do not edit,",
        "! rerun the script when the public calls change.",
        "!",
        "! module libplt: an explicit interface for every Fortran entry point of",
        "! libPlt, so that the compiler checks each call's arguments (a REAL where",
        "! an INTEGER belongs is an error instead of a wrong picture).  Compile",
        "! this file with your own compiler, beside your program, and USE libplt;",
        "! the calls keep their external names and argument passing, so programs",
        "! without the module link the same library as before.",
        "! UNIT_WRITE_BINARY and UNIT_READ_BINARY are generic: INTEGER or REAL data.",
        "module libplt",
        "  use, intrinsic :: iso_c_binding, only: c_float, c_double, c_int",
        "  implicit none",
        "  ! LOGICAL as the library reads it: 4 bytes (gfortran's kind 4).",
        "  integer, parameter :: plt_logical = 4",
        "  private :: c_float, c_double, c_int, plt_logical",
        "",
    ]
    by_name = collections.defaultdict(list)
    for c in calls:
        by_name[c.name].append(c)
    lines.append("  interface")
    for c in calls:
        if len(by_name[c.name]) == 1:
            lines += f90_body(c, "    ")
    lines.append("  end interface")
    for name, group in by_name.items():
        if len(group) > 1:
            lines.append("")
            lines.append(f"  interface {name.lower()}")
            for c in group:
                lines += f90_body(c, "    ")
            lines.append(f"  end interface {name.lower()}")
    lines.append("end module libplt")
    return "\n".join(lines) + "\n"


# ---- Python table ----------------------------------------------------------------

OUT_KINDS = ("real_out", "int_out", "bool_out", "char_out")
# Texts a call only writes (the rest of the texts out are changed in place).
TEXT_ONLY_OUT = {("GETCOLORRGB", "name")}
PY_TYPES = {
    "real_in": "float", "double_in": "float", "double_array_in": "RealArray", "int_in": "int", "bool_in": "bool", "text_in": "str | bytes",
    "text_out": "str | bytes", "real_array_in": "RealArray", "int_array_in": "IntArray",
    "real_array": "WritableRealArray", "int_array": "WritableIntArray",
}
PY_RESULTS = {"float": "float", "int": "int", "bool": "bool", "real_out": "float", "int_out": "int",
              "bool_out": "bool", "char_out": "str", "text_out": "str"}
KIND_WORDS = {
    "real_in": "real", "double_in": "real, double precision", "double_array_in": "array of reals, double precision",
    "int_in": "integer", "bool_in": "logical", "text_in": "text",
    "text_out": "text", "real_array_in": "array of reals", "int_array_in": "array of integers",
    "real_array": "array of reals, written", "int_array": "array of integers, written",
    "real_out": "real", "int_out": "integer", "bool_out": "logical", "char_out": "one character",
}


def reference_cells(line):
    """The cells of a table row of the reference, | and \\| told apart."""
    cells = re.split(r"(?<!\\)\|", line.strip())[1:-1]
    return [c.strip().replace("\\|", "|") for c in cells]


def plain(text):
    return text.replace("`", "")


def read_reference():
    """From docs/reference.md: what each call does (joined for the overloads
    of one name) and, per argument name, the meaning for named calls and for
    the rest."""
    does, meanings, section = collections.defaultdict(list), collections.defaultdict(dict), None
    for line in REFERENCE.read_text().splitlines():
        if line.startswith("## "):
            section = line[3:].strip()
            continue
        if not line.startswith("| `"):
            continue
        cells = reference_cells(line)
        if section == "Arguments" and len(cells) == 3:
            calls = re.findall(r"`([A-Z][A-Z0-9_]*)`", cells[1]) or [None]
            for name in re.findall(r"`([a-z][a-z0-9_]*)`", cells[0]):
                for call in calls:
                    meanings[name][call] = plain(cells[2])
        elif len(cells) == 4 and re.fullmatch(r"`[A-Z][A-Z0-9_]*`", cells[0]):
            text = plain(cells[3])
            if text not in does[cells[0].strip("`")]:
                does[cells[0].strip("`")].append(text)
    return does, meanings


def py_results(c):
    kinds = ([c.ret] if c.ret != "void" else []) + [a.kind for a in c.args if a.kind in OUT_KINDS
                                                    or a.kind == "text_out"]
    return [PY_RESULTS[k] for k in kinds]


def py_inputs(c):
    return [a for a in c.args if a.kind not in OUT_KINDS and (c.name, a.name) not in TEXT_ONLY_OUT]


def docstring(group, does, meanings):
    """The docstring of a call name; its overloads differ only in element types."""
    c = group[0]
    kinds = {a.name: " or ".join(dict.fromkeys(KIND_WORDS[o.args[i].kind] for o in group))
             for i, a in enumerate(c.args)}
    if c.name not in does:
        sys.exit(f"gen_fortran_api: {c.name} is not described in {REFERENCE.name}")
    inputs = py_inputs(c)
    lines = [f"{c.name}({', '.join(a.name for a in inputs)})", ""] + [" ".join(does[c.name])]

    def meaning(a):
        table = meanings.get(a.name, {})
        text = table.get(c.name, table.get(None))
        if text is None:
            sys.exit(f"gen_fortran_api: argument {a.name} of {c.name} is not described in {REFERENCE.name}")
        return text

    if inputs:
        lines += ["", "Arguments:"]
        lines += [f"  {a.name} ({kinds[a.name]}): {meaning(a)}" for a in inputs]
    outs = [a for a in c.args if a not in inputs or a.kind == "text_out"]
    results = ([f"  the call's value ({c.ret})"] if c.ret != "void" else [])
    results += [f"  {a.name} ({kinds[a.name]}): {meaning(a)}" for a in outs]
    if results:
        lines += ["", "Returns, in this order:" if len(results) > 1 else "Returns:"] + results
    return "\n".join(lines)


def project_version():
    """The version libPlt.h writes, the one place it is written."""
    text = HEADER.read_text()
    parts = []
    for part in ("MAJOR", "MINOR", "PATCH"):
        m = re.search(rf"^#define LIBPLT_VERSION_{part} ([0-9]+)$", text, re.M)
        if not m:
            sys.exit(f"gen_fortran_api: no #define LIBPLT_VERSION_{part} in {HEADER}")
        parts.append(m.group(1))
    return ".".join(parts)


def generate_py(calls):
    does, meanings = read_reference()
    lines = [
        "# Generated by tools/gen_fortran_api.py from libPlt/include/libPlt.h, docs/reference.md",
        "# and CMakeLists.txt: do not edit, rerun the script when they change.",
        "#",
        "# Every public call: its C++ name, the entry point it is made through, the",
        "# kind of its result and of each argument, in the order of libPlt.h; the",
        "# docstring of each call name; the version of the library.",
        f"VERSION = {project_version()!r}",
        "",
        "CALLS = (",
    ]
    for c in calls:
        args = "".join(f"({a.name!r}, {a.kind!r}), " for a in c.args)
        lines.append(f"    ({c.name!r}, {c.entry + '_'!r}, {c.ret!r}, ({args.rstrip()})),")
    lines.append(")")
    lines += ["", "DOCS = {"]
    by_name = collections.defaultdict(list)
    for c in calls:
        by_name[c.name].append(c)
    for name, group in by_name.items():
        lines.append(f"    {name!r}: {docstring(group, does, meanings)!r},")
    lines.append("}")
    return "\n".join(lines) + "\n"


def generate_pyi(calls):
    lines = [
        "# Generated by tools/gen_fortran_api.py from libPlt/include/libPlt.h: do not edit.",
        "# The types of module libplt's calls: what each takes and what it returns.",
        "import array",
        "from typing import Any, MutableSequence, Sequence, Union, overload",
        "",
        "RealArray = Union[Sequence[float], array.array, Any]   # also numpy arrays",
        "IntArray = Union[Sequence[int], array.array, Any]",
        "WritableRealArray = Union[MutableSequence[float], array.array, Any]",
        "WritableIntArray = Union[MutableSequence[int], array.array, Any]",
        "",
        "__version__: str",
        "LIBRARY: str",
        "",
        "class PltError(RuntimeError):",
        "    call: str",
        "    message: str",
        "    status: int",
        "",
        "class PltWarning(UserWarning): ...",
        "",
        "class Page:",
        "    def _repr_png_(self) -> bytes | None: ...",
        "    def _repr_svg_(self) -> str | None: ...",
        "",
        "SMALL_SVG: int",
        "",
        "def page(svg: bool | None = None) -> Page: ...",
        "def graph(x: RealArray, y: RealArray, *, label: str = ..., marker: int | None = ..., size: float = ...,",
        "          line: bool = ..., color: int = ..., dash: int | None = ..., width: int | None = ...,",
        "          fill: bool = ..., log: str = ..., xtitle: str = ..., ytitle: str = ..., title: str = ...,",
        "          legend: int | None = ...) -> None: ...",
        "",
    ]
    by_name = collections.defaultdict(list)
    for c in calls:
        by_name[c.name].append(c)

    def signatures(indent, self):
        out = []
        for name, group in by_name.items():
            if self and name in PLOT_CALLS:
                continue
            for c in group:
                if len(group) > 1:
                    out.append(f"{indent}@overload")
                params = ", ".join((["self"] if self else []) +
                                   [f"{a.name}: {PY_TYPES[a.kind]}" for a in py_inputs(c)])
                results = py_results(c)
                ret = "None" if not results else results[0] if len(results) == 1 else f"tuple[{', '.join(results)}]"
                out.append(f"{indent}def {name}({params}) -> {ret}: ...")
        return out

    lines += signatures("", False)
    # A Plot's methods are the calls, but for those about plots themselves.
    lines += ["", "class Plot:", "    id: int", "    def __init__(self) -> None: ...",
              "    def close(self) -> None: ...", "    def __enter__(self) -> Plot: ...",
              "    def __exit__(self, *exc: Any) -> bool: ...", "    def page(self) -> Page: ...",
              "    def _repr_png_(self) -> bytes | None: ...", "    def _repr_svg_(self) -> str | None: ..."]
    lines += signatures("    ", True)
    return "\n".join(lines) + "\n"


# The calls about plots themselves, which a Python Plot leaves to the module.
PLOT_CALLS = ("PLNEWPLOT", "PLSELECT", "PLCURRENTPLOT", "PLFREEPLOT")


def outputs():
    calls = read_calls()
    files = generate_cpp(calls)
    files.update({F90_OUTPUT: generate_f90(calls), PY_OUTPUT: generate_py(calls), PYI_OUTPUT: generate_pyi(calls)})
    return files


def main():
    files = outputs()
    # Entry points of calls no longer declared.
    left_over = [p for p in CPP_FOLDER.glob("*.cpp") if p not in files] if CPP_FOLDER.is_dir() else []
    if sys.argv[1:] == ["--check"]:
        stale = [str(p.relative_to(ROOT)) for p, text in files.items()
                 if not p.exists() or p.read_text() != text]
        stale += [str(p.relative_to(ROOT)) for p in left_over]
        if stale:
            sys.exit(f"out of date: {', '.join(stale)}: run tools/gen_fortran_api.py")
        return
    for path in left_over:
        path.unlink()
    for path, text in files.items():
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


if __name__ == "__main__":
    main()
