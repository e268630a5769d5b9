#!/usr/bin/env python3
"""Runs the commands and examples of README.md as a user would.

README.md is read afresh at every run, so a change to it is tested.  Its
code blocks (fenced, with a language, or indented) are grouped by their
top-level section ("## ..."); each section runs as one shell session, top
to bottom, in a directory of its own that stands for a fresh checkout of
the source tree (every top-level entry a link into the tree) with the
user's build in it: `build` is the build tree running this test (for the
sections under "## Windows", `build-win`).  The sections under "## Windows"
are run by a Windows build (its programs under Wine), those with a Python
block by a shared build, the others by a static Linux build.

  - A shell block (an indented block, or fenced as bash/sh/shell) runs as
    written.  A source file it names that the checkout does not have
    (exampl.f, myprog.cpp) is written first from the nearest block of that
    language above it in the section, else from the README's first one.
  - A C++, Fortran or Python block that no command names is built and run
    by the README's own first command for that language (the file name
    put in), a CMake block as a project around the C++ block above it.
  - A program a compiler line of the section links is run at once (one a
    block leaves in the directory otherwise, after the block); it must end
    with status 0, and the plot.ps it writes must render in Ghostscript
    without a complaint.  A command that fails fails its block, also left
    of && where it is one of the commands stood in for (below).
  - A block preceded by a hidden `<!-- not run: REASON -->` is not run;
    the test says so and why.  A block fenced as text is shown, not run;
    a block of any other language fails the test until it is marked.

What a test cannot do to the machine it stands in for:
  - `/usr/local` and `/opt` in a command are folders of the section's own
    (HOME is one too); `sudo` runs the command as is, `ldconfig` is left to
    LD_LIBRARY_PATH, and `apt-get install` checks that every package it
    names is installed or known to apt, instead of installing.
  - `git clone <this repository> DIR` makes DIR another such checkout, in
    the section's HOME (python/ in a checkout is a copy: pip builds in it).
  - `python3` is the interpreter the build was configured with.
  - `cmake -S . -B build` and `cmake --build build` of the build tree the
    suite has already built it: the options the command gives must be the
    ones that tree has, and nothing is rebuilt.  Any other tree is really
    configured and built.
  - Programs read no answers (standard input is empty), run on a private
    X server, and pip reaches no package index.

  readme.py list README [linux|shared|windows]   sections run by such a build
  readme.py run README SECTION SOURCE BUILD WORK  runs one section
"""
import os
import re
import shlex
import shutil
import subprocess
import sys

SKIP_CODE = 77
LANGUAGES = {
    "bash": "shell", "sh": "shell", "shell": "shell", "": "shell", "text": "text", "output": "text",
    "cpp": "cpp", "c++": "cpp", "fortran": "fortran", "f90": "fortran", "python": "python",
    "py": "python", "cmake": "cmake",
}
EXTENSIONS = {".cpp": "cpp", ".cc": "cpp", ".cxx": "cpp", ".f": "fortran", ".for": "fortran",
              ".f90": "fortran", ".py": "python"}
NOT_RUN = re.compile(r"^\s*<!--\s*not run:\s*(.*?)\s*-->\s*$")


class Block:
    def __init__(self, kind, lines, line, section, skip):
        self.kind, self.text, self.line, self.section, self.skip = kind, "\n".join(lines) + "\n", line, section, skip


def parse(path):
    """The code blocks of a Markdown file, each with its top-level section."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    blocks, section, last_text, i = [], "", "", 0
    while i < len(lines):
        line = lines[i]
        fence = re.match(r"^(```+|~~~+)\s*([\w+-]*)", line)
        if fence:
            end = i + 1
            while end < len(lines) and not lines[end].startswith(fence.group(1)):
                end += 1
            lang = fence.group(2).lower()
            kind = LANGUAGES.get(lang, "other:" + lang)
            blocks.append(Block(kind, lines[i + 1:end], i + 2, section, skip_reason(last_text)))
            i, last_text = end + 1, ""
            continue
        if line.startswith("    ") and line.strip() and (i == 0 or not lines[i - 1].strip()
                                                          or NOT_RUN.match(lines[i - 1])):
            end = i
            while end < len(lines) and (lines[end].startswith("    ") or not lines[end].strip()):
                end += 1
            while not lines[end - 1].strip():
                end -= 1
            blocks.append(Block("shell", [l[4:] for l in lines[i:end]], i + 1, section, skip_reason(last_text)))
            i, last_text = end, ""
            continue
        heading = re.match(r"^## (.*)", line)
        if heading:
            section = heading.group(1).strip()
        if line.strip():
            last_text = line
        i += 1
    return blocks


def skip_reason(line):
    m = NOT_RUN.match(line)
    return m.group(1) if m else None


def platform_of(blocks):
    if blocks[0].section == "Windows":
        return "windows"
    return "shared" if any(b.kind == "python" and not b.skip for b in blocks) else "linux"


def sections(blocks):
    out = {}
    for b in blocks:
        out.setdefault(b.section, []).append(b)
    return out


def first_command_for(blocks, kind, windows):
    """The README's first command line that compiles a file of this language."""
    compilers = {"cpp": r"g\+\+", "fortran": r"gfortran"}
    for b in blocks:
        if b.kind != "shell" or b.skip or (b.section == "Windows") != windows:
            continue
        for line in b.text.splitlines():
            if re.search(compilers[kind], line) and named_sources(line, kind):
                return line
    return None


def named_sources(text, kind=None):
    names = []
    for token in re.findall(r"[\w./-]+", text):
        ext = os.path.splitext(token)[1]
        if "/" not in token and ext in EXTENSIONS and (kind is None or EXTENSIONS[ext] == kind):
            names.append(token)
    return names


def heredoc(name, text):
    return f"cat > {shlex.quote(name)} <<'README_BLOCK_END'\n{text}README_BLOCK_END\n"


def rewrite(text, root):
    """System prefixes become folders of the section's own."""
    return re.sub(r"(?<![\w.$/~-])/(usr/local|opt)(?=/|\b)", lambda m: f"{root}/{m.group(1)}", text)


def source_for(kind, at, section_blocks, all_blocks):
    before = [b for b in section_blocks if b.kind == kind and b.line < at]
    if before:
        return before[-1]
    return next((b for b in all_blocks if b.kind == kind), None)


def shell_part(b, section_blocks, all_blocks, root):
    """A shell block as written, after the source files it names."""
    parts = []
    for name in dict.fromkeys(named_sources(b.text)):
        src = source_for(EXTENSIONS[os.path.splitext(name)[1]], b.line, section_blocks, all_blocks)
        if src is not None:
            parts.append(heredoc(name, src.text))
    if re.search(r"\bgit clone\b", b.text):
        parts.append('cd "$HOME"  # a user clones into a folder of their own\n')
    parts.append(rewrite(b.text, root))
    return "".join(parts)


def built_below(b, section_blocks, all_blocks):
    """Whether a command below the block names a file written from it."""
    return any(x.kind == "shell" and not x.skip and x.line > b.line and named_sources(x.text, b.kind)
               and source_for(b.kind, x.line, section_blocks, all_blocks) is b for x in section_blocks)


def source_part(b, all_blocks, root, windows):
    """A source block no command names: written out and built and run by
    the README's first command for its language."""
    name = f"block{b.line}" + {"cpp": ".cpp", "fortran": ".f", "python": ".py"}[b.kind]
    if b.kind == "fortran" and re.search(r"^\S", b.text, re.M):
        name += "90"  # free form
    if b.kind == "python":
        return heredoc(name, b.text) + f"plt_readme_python {name}\n"
    command = first_command_for(all_blocks, b.kind, windows)
    if command is None:
        raise SystemExit(f"README.md line {b.line}: no command in the README builds a {b.kind} program")
    old = named_sources(command, b.kind)[0]
    command = re.sub(rf"(?<![\w.]){re.escape(old)}(?![\w.])", name, command)
    return heredoc(name, b.text) + rewrite(command, root) + "\n"


def cmake_part(b, section_blocks, all_blocks, root, windows):
    """A CMake block: a project of its target around the C++ block above,
    configured with the CMAKE_PREFIX_PATH the block names."""
    target = re.search(r"target_link_libraries\(\s*(\w+)", b.text)
    prefix = re.search(r"CMAKE_PREFIX_PATH=(\S+)", b.text)
    cpp = source_for("cpp", b.line, section_blocks, all_blocks)
    if not target or not prefix or cpp is None:
        raise SystemExit(f"README.md line {b.line}: a CMake block needs a target_link_libraries target and a "
                         "CMAKE_PREFIX_PATH to be built")
    t, d = target.group(1), f"cmake-block{b.line}"
    project = f"cmake_minimum_required(VERSION 3.16)\nproject(readme_block CXX)\nadd_executable({t} {t}.cpp)\n{b.text}"
    return (f"mkdir -p {d}\n" + heredoc(f"{d}/{t}.cpp", cpp.text) + heredoc(f"{d}/CMakeLists.txt", project) +
            rewrite(f"cmake -S {d} -B {d}/build -DCMAKE_PREFIX_PATH={prefix.group(1)} >/dev/null\n", root) +
            f"cmake --build {d}/build >/dev/null\ncp {d}/build/{t}{'.exe' if windows else ''} .\n")


def script_for(section_blocks, all_blocks, root, windows):
    """One bash session for a section; returns (script, notes)."""
    parts, notes = [], []
    for b in section_blocks:
        where = f"README.md line {b.line}"
        if b.skip:
            notes.append(f"not run: the block at {where}: {b.skip}")
        elif b.kind == "text":
            notes.append(f"not run: the block at {where}: a text block, shown as it is")
        elif b.kind.startswith("other:"):
            raise SystemExit(f"{where}: a block of language '{b.kind[6:]}', which this test cannot run; "
                             "mark it <!-- not run: REASON --> if it is not meant to be run")
        elif b.kind == "shell":
            parts.append(f"plt_readme_block {b.line}\n" + shell_part(b, section_blocks, all_blocks, root))
        elif b.kind == "cmake":
            parts.append(f"plt_readme_block {b.line}\n" + cmake_part(b, section_blocks, all_blocks, root, windows))
        elif not built_below(b, section_blocks, all_blocks):
            parts.append(f"plt_readme_block {b.line}\n" + source_part(b, all_blocks, root, windows))
    return "".join(parts), notes


PRELUDE = r"""
set -e -o pipefail
export PLT_README_SHELL=$$
plt_readme_programs() { find . -maxdepth 1 -type f \( -perm -u+x -o -name '*.exe' \) -newer "$PLT_README_STAMP" | sort; }
plt_readme_run() {
  local p=$1 status=0
  case $p in */*) ;; *) p=./$p ;; esac
  echo "+ running what was built: $p"
  realpath "$p" >>"$PLT_README_RAN"
  rm -f plot.ps
  case $p in
    *.exe) timeout 120 wine "$p" </dev/null || status=$? ;;
    *) timeout 120 "$p" </dev/null || status=$? ;;
  esac
  [ $status = 0 ] || { echo "FAILED: $p ended with status $status"; return 1; }
  plt_readme_check_ps
}
plt_readme_run_built() {
  local p
  for p in $(plt_readme_programs); do
    grep -qxF "$(realpath "$p")" "$PLT_README_RAN" 2>/dev/null || plt_readme_run "$p"
  done
}
plt_readme_check_ps() {
  if [ -f plot.ps ]; then
    gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage plot.ps </dev/null >gs.out 2>&1 || { cat gs.out; echo "plot.ps does not render"; exit 1; }
    [ ! -s gs.out ] || { cat gs.out; echo "Ghostscript complains of plot.ps"; exit 1; }
  fi
}
export -f plt_readme_run plt_readme_check_ps
plt_readme_check_failed() {
  if [ -s "$PLT_README_FAILED" ]; then
    echo "failed in the block at README.md line $PLT_README_LINE:"
    cat "$PLT_README_FAILED"
    exit 1
  fi
}
plt_readme_block() {
  [ -z "${PLT_README_LINE:-}" ] || { plt_readme_check_failed; plt_readme_run_built; }
  PLT_README_LINE=$1
  echo "== the block at README.md line $1"
  touch "$PLT_README_STAMP"
  sleep 0.01
}
plt_readme_python() {
  # (A probe of the test's own, which the shims do not count as the section's.)
  if PLT_README_SHELL= python3 -c 'import libplt' 2>/dev/null; then
    python3 -W error "$1" </dev/null
  else
    PYTHONPATH="$PLT_README_SOURCE/python" LIBPLT_LIBRARY="$PLT_README_LIBRARY" python3 -W error "$1" </dev/null
  fi
  plt_readme_check_ps
}
"""

# After tools/xvfb.sh, whose server this ends too (and the section's own
# wineserver, if a block started one).
TRAP = r"""
trap 'rc=$?; [ $rc = 0 ] || echo "FAILED: the block at README.md line ${PLT_README_LINE:-?} (exit status $rc)"
      [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null || true
      [ -z "${plt_xvfb_pid:-}" ] || kill "$plt_xvfb_pid" 2>/dev/null || true' EXIT
"""

EPILOGUE = "plt_readme_check_failed\nplt_readme_run_built\nplt_readme_check_ps\n"


def link_checkout(source, dest):
    """A fresh checkout as its user sees it: the tree's files, no build.
    python/ is a copy: pip builds the package inside it."""
    os.makedirs(dest)
    for entry in sorted(os.listdir(source)):
        if entry.startswith("build") or entry in (".git",):
            continue
        if entry == "python":
            shutil.copytree(os.path.join(source, entry), os.path.join(dest, entry), symlinks=True,
                            ignore=shutil.ignore_patterns("__pycache__", "*.egg-info", "build"))
        else:
            os.symlink(os.path.join(source, entry), os.path.join(dest, entry))


# Each stands in for the command of its name; where the section's script
# called it itself, a failure is noted (set -e does not see one left of &&).
SHIM_FRAME = r'''#!/usr/bin/env bash
plt_shim() {
%s
}
if [ "$PPID" = "$PLT_README_SHELL" ]; then
  plt_shim "$@" && exit 0
  rc=$?
  echo "$(basename "$0") $* (exit status $rc)" >>"$PLT_README_FAILED"
  exit $rc
fi
plt_shim "$@"
'''
SHIMS = {
    "sudo": '"$@"',
    "ldconfig": "return 0",
    "apt-get": r'''
case " $* " in *" install "*) ;; *) return 0 ;; esac
for p in "$@"; do
  case $p in install|-*) continue ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' && continue
  apt-cache show "$p" >/dev/null 2>&1 && { echo "apt-get: $p is not installed here (a package of that name exists)"; continue; }
  echo "apt-get: no package $p" >&2; return 100
done
''',
    "git": r'''
if [ "$1" = clone ] && [ "$2" = "$PLT_README_SOURCE" ]; then
  "$PLT_README_PYTHON" "$PLT_README_SCRIPT" checkout "$PLT_README_SOURCE" "${3:-$(basename "$2")}"
  return
fi
"$PLT_README_REAL_GIT" "$@"
''',
    "cmake": '"$PLT_README_PYTHON" "$PLT_README_SCRIPT" cmake "$@"',
    # The interpreter the build was configured with (Debian's, on the
    # machine the README's Python road starts from).
    "python3": '"$PLT_README_PYTHON" "$@"',
}
# A program a compiler line of the section links is run at once, before
# the next line replaces it (a.out); the compilers that build tools start
# are left alone.
COMPILER_SHIM = r'''
real=$(PATH=${PATH#*:} command -v "$(basename "$0")")
"$real" "$@" || return
[ "$PPID" = "$PLT_README_SHELL" ] || return 0
out=a.out
case $(basename "$0") in *mingw32*) out=a.exe ;; esac
prev=""
for a in "$@"; do
  case $a in -c|-E|-S|-M|-MM|--version|-print-*) return 0 ;; esac
  [ "$prev" = -o ] && out=$a
  case $a in -o?*) out=${a#-o} ;; esac
  prev=$a
done
case $out in *.exe) ;; *) [ -x "$out" ] || return 0 ;; esac
plt_readme_run "$out"
'''
COMPILERS = ("g++", "gfortran", "x86_64-w64-mingw32-g++-posix", "x86_64-w64-mingw32-gfortran-posix")


def cmake_shim(args):
    """cmake, except that the build tree the suite built is not configured or built again."""
    real = os.environ["PLT_README_REAL_CMAKE"]
    tree = os.path.realpath(os.environ["PLT_README_BUILD"])

    def is_tree(d):
        return d is not None and os.path.realpath(d) == tree

    if len(args) >= 2 and args[0] == "--build" and is_tree(args[1]):
        print(f"(the build tree {args[1]} is built: the suite built it)")
        return 0
    build_dir, options, i = None, {}, 0
    while i < len(args):
        a = args[i]
        if a == "-B" and i + 1 < len(args):
            build_dir, i = args[i + 1], i + 2
            continue
        if a.startswith("-B") and len(a) > 2:
            build_dir = a[2:]
        elif a.startswith("-D"):
            key, _, value = a[2:].partition("=")
            options[key.split(":")[0]] = value
        i += 1
    if not is_tree(build_dir):
        os.execv(real, [real] + args)
    cache = {}
    with open(os.path.join(tree, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^([^#/][^:=]*):[A-Z]+=(.*)$", line.rstrip("\n"))
            if m:
                cache[m.group(1)] = m.group(2)
    bad = []
    for key, value in options.items():
        have = cache.get(key)
        if have is None or not same_value(value, have):
            bad.append(f"{key}={value} (the tree has {have})")
    if bad:
        print(f"cmake: the build tree {build_dir} was configured otherwise: " + ", ".join(bad), file=sys.stderr)
        return 1
    print(f"(the build tree {build_dir} is configured: the suite configured it)")
    return 0


def same_value(given, have):
    truth = {"on": 1, "yes": 1, "true": 1, "1": 1, "off": 0, "no": 0, "false": 0, "0": 0}
    if given.lower() in truth and have.lower() in truth:
        return truth[given.lower()] == truth[have.lower()]
    if os.path.exists(given) and os.path.exists(have):
        return os.path.realpath(given) == os.path.realpath(have)
    return given == have


def run_section(readme, name, source, build, work):
    all_blocks = parse(readme)
    section_blocks = sections(all_blocks).get(name)
    if not section_blocks:
        raise SystemExit(f"README.md has no section '## {name}' with code blocks")
    windows = name == "Windows"
    shutil.rmtree(work, ignore_errors=True)
    root, home, shims, checkout = (os.path.join(work, d) for d in ("root", "home", "bin", "checkout"))
    for d in (root, home, shims):
        os.makedirs(d)
    link_checkout(source, checkout)
    os.symlink(build, os.path.join(checkout, "build-win" if windows else "build"))
    for shim, body in list(SHIMS.items()) + [(c, COMPILER_SHIM) for c in COMPILERS]:
        with open(os.path.join(shims, shim), "w") as f:
            f.write(SHIM_FRAME % body.strip("\n"))
        os.chmod(os.path.join(shims, shim), 0o755)

    body, notes = script_for(section_blocks, all_blocks, root, windows)
    for note in notes:
        print(note)
    if not body:
        print(f"every block of '## {name}' is marked not run")
        return SKIP_CODE
    # The section's text names the repository as a placeholder.
    body = body.replace("<this repository>", shlex.quote(source)).replace("<libPlt>", shlex.quote(source))
    script = os.path.join(work, "section.sh")
    with open(script, "w", encoding="utf-8") as f:
        f.write(PRELUDE + 'source "$PLT_README_SOURCE/tools/xvfb.sh"\n' + TRAP + body + "\n" + EPILOGUE)

    env = dict(os.environ)
    for var in ("DISPLAY", "PKG_CONFIG_PATH", "PKG_CONFIG_LIBDIR", "WINEPREFIX", "LIBPLT_LIBRARY",
                "PYTHONPATH", "KESTREL_OUTPUT", "KESTREL_WEB", "VIRTUAL_ENV", "CMAKE_PREFIX_PATH"):
        env.pop(var, None)
    libdirs = [f"{root}/usr/local/lib", f"{root}/usr/local/lib/x86_64-linux-gnu"]
    pc_path = subprocess.run(["pkg-config", "--variable", "pc_path", "pkg-config"], capture_output=True,
                             text=True).stdout.strip()
    lib = "libPlt.so.1"
    env.update({
        "HOME": home,
        "PATH": shims + os.pathsep + env["PATH"],
        "LD_LIBRARY_PATH": os.pathsep.join(libdirs + ([env["LD_LIBRARY_PATH"]] if env.get("LD_LIBRARY_PATH") else [])),
        "PKG_CONFIG_LIBDIR": os.pathsep.join([d + "/pkgconfig" for d in libdirs] + [pc_path]),
        "PIP_NO_INDEX": "1", "PIP_DISABLE_PIP_VERSION_CHECK": "1", "PYTHONDONTWRITEBYTECODE": "1",
        "PLT_README_SCRIPT": os.path.abspath(__file__), "PLT_README_PYTHON": sys.executable, "PLT_README_SOURCE": source,
        "PLT_README_BUILD": build, "PLT_README_WORK": checkout,
        "PLT_README_STAMP": os.path.join(work, "stamp"), "PLT_README_RAN": os.path.join(work, "ran"),
        "PLT_README_FAILED": os.path.join(work, "failed"),
        "PLT_README_LIBRARY": os.path.join(build, "libPlt", lib),
        "PLT_README_REAL_CMAKE": shutil.which("cmake"), "PLT_README_REAL_GIT": shutil.which("git") or "git",
        # Wine's own prefix would be made in the section's HOME, once.
        "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=",
    })
    if windows:
        # What tools/mingw_deps.sh built once, where the README says it is.
        deps = os.environ.get("PLT_MINGW_DEPS") or os.path.expanduser("~/.cache/libplt/mingw-deps")
        os.makedirs(os.path.join(home, ".cache/libplt"))
        os.symlink(deps, os.path.join(home, ".cache/libplt/mingw-deps"))
    result = subprocess.run(["bash", script], cwd=checkout, env=env, stdin=subprocess.DEVNULL)
    if result.returncode == 0:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print(f"the section's files are kept in {work}")
    return result.returncode


def main(argv):
    if argv[0] == "list":
        want = argv[2] if len(argv) > 2 else "linux"
        for name, bl in sections(parse(argv[1])).items():
            if name and platform_of(bl) == want:
                print(name)
        return 0
    if argv[0] == "run":
        return run_section(*argv[1:6])
    if argv[0] == "cmake":
        return cmake_shim(argv[1:])
    if argv[0] == "checkout":
        link_checkout(argv[1], argv[2])
        return 0
    raise SystemExit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
