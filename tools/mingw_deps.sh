#!/usr/bin/env bash
# Builds the libraries that PNG output and the plot window in a browser need
# for the Windows build, which Debian packages for Linux only: AGG (agg) and
# libpng (libpng1.6), cross-built as static libraries with the -posix
# mingw-w64 compilers from Debian's own source packages.  zlib is Debian's
# libz-mingw-w64-dev; Boost is header-only and comes from libboost-dev.
#   tools/mingw_deps.sh     (prefix: PLT_MINGW_DEPS, default ~/.cache/libplt/mingw-deps;
#                            compilers at once: PLT_MINGW_DEPS_JOBS)
# The sources come through apt with a private configuration in the prefix (a
# deb-src list signed by the same keyring as the system's sources), so apt
# checks the signed indices and each file's checksum; the system's own apt
# sources are left as they are.  The prefix carries a stamp naming the
# source files and the compiler: a second run with the same ones does
# nothing.  cmake/mingw-w64.cmake finds the prefix.
set -euo pipefail
prefix=${PLT_MINGW_DEPS:-$HOME/.cache/libplt/mingw-deps}
triple=x86_64-w64-mingw32
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
# Compilers at once: as the builds take them (tools/jobs.sh).
jobs=${PLT_MINGW_DEPS_JOBS:-$("$(dirname "$0")"/jobs.sh)}

for tool in $triple-gcc-posix $triple-g++-posix $triple-ar; do
  command -v $tool >/dev/null || { echo "mingw_deps: $tool is missing (g++-mingw-w64-x86-64)" >&2; exit 1; }
done
[ -f /usr/$triple/include/zlib.h ] || { echo "mingw_deps: zlib for mingw-w64 is missing (libz-mingw-w64-dev)" >&2; exit 1; }
[ -f /usr/include/boost/version.hpp ] || { echo "mingw_deps: Boost headers are missing (libboost-dev)" >&2; exit 1; }
[ -f $keyring ] || { echo "mingw_deps: $keyring is missing (debian-archive-keyring)" >&2; exit 1; }
if ! command -v dpkg-source >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq dpkg-dev >/dev/null
fi

apt_dir=$prefix/apt
mkdir -p "$apt_dir"/lists/partial "$apt_dir"/archives/partial "$apt_dir"/parts "$apt_dir"/preferences.d
# libpng comes from bookworm, as Linux's libpng-dev does.  Of bookworm's agg
# the package server keeps only the signed description, not the tarballs,
# so AGG's upstream tarball is trixie's (2.7.0 r145 beside Linux's 2.6.1
# r134: the same rasterizer; the headers differ in warning fixes).
echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main" >"$apt_dir"/sources.list
echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian trixie main" >>"$apt_dir"/sources.list
apt_private=(-o Dir::Etc::SourceList="$apt_dir"/sources.list -o Dir::Etc::SourceParts="$apt_dir"/parts
  -o Dir::Etc::PreferencesParts="$apt_dir"/preferences.d -o Dir::State::Lists="$apt_dir"/lists
  -o Dir::Cache="$apt_dir" -o Dir::Cache::Archives="$apt_dir"/archives -o Dir::State::Status=/var/lib/dpkg/status
  -o APT::Sandbox::User=root -o Acquire::Languages=none)
timeout 300 apt-get "${apt_private[@]}" -qq update

png_wanted=libpng1.6/bookworm
agg_wanted=agg/trixie
# The files of a source package as the signed index names them, one
# "NAME SHA256" a line (asked in an empty folder: apt leaves out the files
# it finds already there).
source_files() {
  rm -rf "$apt_dir"/ask && mkdir "$apt_dir"/ask
  (cd "$apt_dir"/ask && apt-get "${apt_private[@]}" -qq source --print-uris "$1") |
    awk -v q="'" 'index($1, q) == 1 {sub("SHA256:", "", $4); print $2, $4}'
}
png_files=$(source_files $png_wanted)
agg_files=$(source_files $agg_wanted)
agg_tarball=$(awk '/\.orig\.tar\./ {print $1}' <<<"$agg_files")
png_dsc=$(awk '/\.dsc / {print $1}' <<<"$png_files")
[ -n "$agg_tarball" ] && [ -n "$png_dsc" ] || { echo "mingw_deps: apt names no source for agg or libpng1.6" >&2; exit 1; }
stamp="$agg_tarball $png_dsc $($triple-g++-posix -dumpversion)"
if [ -f "$prefix"/stamp ] && [ "$(cat "$prefix"/stamp)" = "$stamp" ]; then
  echo "mingw_deps: already built in $prefix ($stamp)"
  exit 0
fi

work=$prefix/src
rm -rf "$work" "$prefix"/include "$prefix"/lib "$prefix"/stamp
mkdir -p "$work" "$prefix"/include/agg2 "$prefix"/lib
# apt keeps a file only once its checksum matches the signed index; the
# sums are checked again here, so nothing unchecked is built.  Of agg only
# the upstream tarball is served, so that fetch may report the rest missing.
(cd "$work" && timeout 300 apt-get "${apt_private[@]}" -qq source --download-only $png_wanted >/dev/null)
(cd "$work" && timeout 300 apt-get "${apt_private[@]}" -qq source --download-only $agg_wanted >/dev/null 2>&1) || true
(cd "$work" && { awk '{print $2 "  " $1}' <<<"$png_files"; grep -F "$agg_tarball" <<<"$agg_files" | awk '{print $2 "  " $1}'; } |
  sha256sum --quiet -c -) || { echo "mingw_deps: a source file is missing or its checksum is wrong" >&2; exit 1; }
# dpkg-source checks the description's sums once more and applies Debian's
# patches to libpng.
(cd "$work" && dpkg-source -q -x "$png_dsc" libpng-src >/dev/null 2>&1)
mkdir -p "$work"/agg-src && tar -xf "$work/$agg_tarball" -C "$work"/agg-src --strip-components=1

cc_flags="-O2 -DNDEBUG"
compile_all() {  # compiler, flags, output dir, sources...
  local compiler=$1 flags=$2 out=$3
  shift 3
  mkdir -p "$out"
  printf '%s\n' "$@" | timeout 600 xargs -P "$jobs" -I{} sh -c "$compiler $cc_flags $flags -c {} -o $out/\$(basename {}).o"
}

# AGG: the library's own sources only (src/*.cpp); the platform, control
# and font parts stay out.
agg_src=$work/agg-src
compile_all $triple-g++-posix "-I$agg_src/include" "$work"/agg-obj "$agg_src"/src/*.cpp
$triple-ar rcs "$prefix"/lib/libagg.a "$work"/agg-obj/*.o
cp "$agg_src"/include/*.h "$prefix"/include/agg2/

# libpng: its library files with the configuration it ships ready-made.
png_src=$work/libpng-src
cp "$png_src"/scripts/pnglibconf.h.prebuilt "$png_src"/pnglibconf.h
png_paths=()
for name in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite \
  pngwtran pngwutil; do
  png_paths+=("$png_src/$name.c")
done
compile_all $triple-gcc-posix "-I$png_src -I/usr/$triple/include -DPNG_INTEL_SSE_OPT=0" "$work"/png-obj "${png_paths[@]}"
$triple-ar rcs "$prefix"/lib/libpng16.a "$work"/png-obj/*.o
cp "$png_src"/png.h "$png_src"/pngconf.h "$png_src"/pnglibconf.h "$prefix"/include/

# Boost.Beast and Asio are headers only: Debian's, seen from the prefix so
# that the cross build's find root path reaches them.
ln -sfn /usr/include/boost "$prefix"/include/boost

rm -rf "$work"
echo "$stamp" >"$prefix"/stamp
echo "mingw_deps: built in $prefix ($stamp)"
