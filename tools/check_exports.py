#!/usr/bin/env python3
"""Checks the dynamic symbols of a shared libPlt against its public headers:
every call of libPlt.h with the very parameter types declared there, every
Fortran entry point, every record of plt_records.h, and nothing else.

Usage: check_exports.py path/to/libPlt.so.1
"""
import pathlib
import re
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import gen_fortran_api  # noqa: E402  (the same reading of libPlt.h)

RECORDS = gen_fortran_api.ROOT / "libPlt" / "include" / "plt_records.h"

# Parameter types of libPlt.h as the demangler spells them.
DEMANGLED = {
    "const float&": "float const&",
    "const int&": "int const&",
    "const bool&": "bool const&",
    "const double&": "double const&",
    "float&": "float&",
    "int&": "int&",
    "bool&": "bool&",
    "char&": "char&",
    "std::string_view": "std::basic_string_view<char, std::char_traits<char> >",
    "std::span<char>": "std::span<char, 18446744073709551615ul>",
}


def demangled_param(arg):
    if "array" in arg.kind:
        return f"{arg.ctype.replace('const ', '')}{' const' if arg.ctype.startswith('const') else ''}*"
    return DEMANGLED[arg.ctype]


# Beside the calls: the choice to go on after a condition that would end
# the program (libPlt.h), its exception and the C handlers; the hold of a
# plot for one call (PlPlot, Python's Plot).
GOING_ON = {"plt_throw_on_stop(bool)", "plt_set_stop_handler", "plt_set_message_handler",
            "PltError::PltError(std::__cxx11::basic_string<char, std::char_traits<char>, "
            "std::allocator<char> > const&, int)",
            "typeinfo for PltError", "typeinfo name for PltError", "vtable for PltError",
            "plt_hold_plot", "plt_release_plot"}


def expected():
    calls = gen_fortran_api.read_calls()
    cpp = {f"{c.name}({', '.join(demangled_param(a) for a in c.args)})" for c in calls} | GOING_ON
    fortran = {c.entry + "_" for c in calls}
    records = set(re.findall(r"^extern\s+PLT_API\s+\w+\s+(\w+)\s*;", RECORDS.read_text(), re.M))
    if not records:
        sys.exit(f"check_exports: no records found in {RECORDS}")
    return cpp, fortran, records


def exported(library):
    out = subprocess.run(["nm", "-D", "--defined-only", "-C", library], check=True,
                         capture_output=True, text=True).stdout
    symbols = set()
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3:
            symbols.add(parts[2])
    return symbols


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    cpp, fortran, records = expected()
    want = cpp | fortran | records
    have = exported(sys.argv[1])
    missing, leaked = sorted(want - have), sorted(have - want)
    for name in missing:
        print(f"missing: {name}")
    for name in leaked:
        print(f"not public but exported: {name}")
    print(f"{len(cpp)} calls, {len(fortran)} Fortran entry points, {len(records)} records expected; "
          f"{len(have)} symbols exported")
    if missing or leaked:
        sys.exit(1)


if __name__ == "__main__":
    main()
