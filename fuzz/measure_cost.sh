#!/usr/bin/env bash
# What one fuzz input costs, and what a fixed time of fuzzing reaches, so
# that a change to the target, its checkers or the run options can be
# measured before and after on the same corpus.
#
#   once <plt_fuzz> <corpus directory> [repeats (default 5)] [libFuzzer flags]
#     Runs every input of the corpus (and the seed and regression inputs)
#     once, <repeats> times, and tells the median of each: processor time an
#     input for the whole process (libFuzzer's own work included), and the
#     target's own share split into calls, replays (REPLOT and PLSAVE, part
#     of the calls), checks and file removal (PLT_FUZZ_PROFILE).  Without
#     flags the run options of fuzz/options.sh are used.
#   compare <plt_fuzz before> <plt_fuzz after> <corpus directory> [rounds (default 9)] [before's flags]
#     The same for two builds run in turn, one run each a round, so that a
#     busy machine's changing load falls on both alike: the medians of each.
#     The second build takes the options of fuzz/options.sh, the first the
#     flags given (without them, the same).
#   perf <plt_fuzz> <corpus directory> [libFuzzer flags]
#     One such run sampled by perf (processor clock): the share of
#     libFuzzer, its entropic schedule, the sanitizer runtime, the kernel's
#     file calls and page faults, the library with the call decoder, and the
#     judges.
#   callgrind <plain plt_fuzz> <corpus directory> [libFuzzer flags]
#     One such run under callgrind, for a target built without sanitizers
#     (PLT_FUZZ_SANITIZERS=none fuzz/build.sh DIR): instructions an input
#     and the routines that spend them.
#   rate <plt_fuzz> <seconds> <workers> [libFuzzer flags]
#     A fork-mode run of <seconds> on <workers> from the seed and regression
#     inputs alone, with a fixed seed: executions a second and the edges
#     (cov) and features (ft) reached at the end.
#
# Processor time, not wall time: other programs on a busy machine stretch
# the latter.  The machine is shared: keep <workers> small.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=fuzz/options.sh
source "$src/fuzz/options.sh"
export ASAN_OPTIONS=$plt_fuzz_asan_options
mode=${1:?usage: measure_cost.sh once|compare|perf|callgrind|rate ...}
shift
seeds=("$src/fuzz/corpus" "$src/tests/reliability/regress")

# Scratch files on a memory file system where there is one, as the runs keep them.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}

need() { command -v "$1" >/dev/null || { echo "measure_cost.sh: $1 not found (Debian: $2)" >&2; exit 2; }; }

absolute() { (cd "$(dirname "$1")" && echo "$(pwd)/$(basename "$1")"); }

# The median of the numbers on standard input.
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

run_once() {  # binary corpus flags...: one line "cpu_ms inputs calls replays checks removal"
  local bin=$1 corpus=$2
  shift 2
  local scratch out
  scratch=$(mktemp -d "$shm/plt_measure.XXXXXX")
  # bash's own clock of its children: user and system time in seconds.
  out=$( (PLT_FUZZ_DIR="$scratch" PLT_FUZZ_PROFILE=1 "$bin" -runs=0 "$@" "$corpus" "${seeds[@]}" 2>&1
          times) 2>&1)
  rm -rf "$scratch"
  local profile cpu
  profile=$(grep -m1 '^plt_fuzz profile:' <<<"$out") || { echo "measure_cost.sh: no profile from $bin" >&2; echo "$out" | tail -5 >&2; exit 1; }
  # The second line of times: the children's user and system time, "0m1.234s 0m0.567s".
  cpu=$(tail -1 <<<"$out" | awk '{t=0; for (i=1;i<=2;i++) {split($i,p,/[ms]/); t+=p[1]*60+p[2]} print t*1000}')
  # "plt_fuzz profile: N inputs, per input T ms: calls C (replays R), checks K, file removal F"
  tr -d ',()' <<<"$profile" | awk -v cpu="$cpu" '{r="-"; for (i=1;i<NF;i++) {if ($(i+1)=="inputs") n=$i
      if ($i=="calls") c=$(i+1); if ($i=="replays") r=$(i+1); if ($i=="checks") k=$(i+1); if ($i=="removal") f=$(i+1)}
      printf "%.3f %d %s %s %s %s\n", cpu/n, n, c, r, k, f}'
}

case "$mode" in
  once)
    bin=$(absolute "${1:?plt_fuzz binary}")
    corpus=$(absolute "${2:?corpus directory}")
    repeats=${3:-5}
    shift $(($# < 3 ? $# : 3))
    flags=("$@")
    [ ${#flags[@]} -gt 0 ] || flags=("${plt_fuzz_options[@]}")
    echo "ASAN_OPTIONS=$ASAN_OPTIONS flags: ${flags[*]}"
    results=()
    for ((k = 0; k < repeats; k++)); do results+=("$(run_once "$bin" "$corpus" "${flags[@]}")"); done
    column() { printf '%s\n' "${results[@]}" | awk -v c="$1" '{print $c}' | median; }
    printf '%s inputs, ms an input (median of %d): whole process %s; target: calls %s (replays %s), checks %s, file removal %s\n' \
      "$(column 2)" "$repeats" "$(column 1)" "$(column 3)" "$(column 4)" "$(column 5)" "$(column 6)"
    ;;
  compare)
    before=$(absolute "${1:?plt_fuzz binary before}")
    after=$(absolute "${2:?plt_fuzz binary after}")
    corpus=$(absolute "${3:?corpus directory}")
    rounds=${4:-9}
    shift $(($# < 4 ? $# : 4))
    before_flags=("$@")
    [ ${#before_flags[@]} -gt 0 ] || before_flags=("${plt_fuzz_options[@]}")
    echo "ASAN_OPTIONS=$ASAN_OPTIONS; before: ${before_flags[*]}; after: ${plt_fuzz_options[*]}"
    was=()
    now=()
    for ((k = 0; k < rounds; k++)); do
      was+=("$(run_once "$before" "$corpus" "${before_flags[@]}")")
      now+=("$(run_once "$after" "$corpus" "${plt_fuzz_options[@]}")")
    done
    for side in before after; do
      if [ $side = before ]; then results=("${was[@]}"); else results=("${now[@]}"); fi
      column() { printf '%s\n' "${results[@]}" | awk -v c="$1" '{print $c}' | median; }
      printf '%s: %s inputs, ms an input (median of %d): whole process %s; target: calls %s (replays %s), checks %s, file removal %s\n' \
        $side "$(column 2)" "$rounds" "$(column 1)" "$(column 3)" "$(column 4)" "$(column 5)" "$(column 6)"
    done
    ;;
  perf)
    need perf linux-perf
    bin=$(absolute "${1:?plt_fuzz binary}")
    corpus=$(absolute "${2:?corpus directory}")
    shift 2
    flags=("$@")
    [ ${#flags[@]} -gt 0 ] || flags=("${plt_fuzz_options[@]}")
    data=$(mktemp -d "$shm/plt_perf.XXXXXX")
    trap 'rm -rf "$data"' EXIT
    PLT_FUZZ_DIR="$data" perf record -q -e cpu-clock -F 4000 -g -o "$data/perf.data" "$bin" -runs=0 "${flags[@]}" \
      "$corpus" "${seeds[@]}" >/dev/null 2>&1
    # Self time by routine, each routine put in its part: the target's own
    # routines by the object that defines them (fuzz/build.sh's obj/), the
    # rest by name.
    objects=$(dirname "$bin")/obj
    for o in "$objects"/*.o; do
      case $(basename "$o") in
        fuzz_plt_calls.o) part=decoder ;;
        fuzz_* | tests_support_*) part=judges ;;
        *) part=library ;;
      esac
      nm --defined-only "$o" 2>/dev/null | awk -v p="$part" 'NF == 3 && $2 ~ /[TtWw]/ {print p, $3}'
    done >"$data/parts"
    perf report -i "$data/perf.data" --no-children --no-demangle --sort dso,symbol -g none 2>/dev/null | grep '%' |
      grep -v '^#' | awk -v parts="$data/parts" '
        BEGIN {while ((getline line < parts) > 0) {split(line, f, " "); of[f[2]] = f[1]}}
        {p=$1; sub("%","",p); sym=$4
         part="others (libc, libstdc++, libpng, zlib)"
         if (sym in of) part=(of[sym]=="library" ? "the library" : of[sym]=="decoder" ? "the call decoder" : "the judges (checkers)")
         else if (sym ~ /UpdateFeatureFrequency|RareFeature|DistributionNeedsUpdate|UpdateCorpusDistribution/) part="libFuzzer: entropic schedule"
         else if (sym ~ /fuzzer/) part="libFuzzer: the rest"
         else if (sym ~ /asan|sanitizer|ubsan|lsan|interceptor|interception/) part="sanitizer runtime"
         else if ($3=="[k]") part="kernel"
         s[part]+=p}
        END {for (k in s) printf "%6.2f %%  %s\n", s[k], k}' | sort -rn
    # The kernel's share by what entered it: file calls and page faults.
    echo "kernel, by entry (self and below):"
    perf report -i "$data/perf.data" --children --sort symbol -g none 2>/dev/null | grep -v '^#' |
      grep -E '\] (__x64_sys_[a-z0-9_]+|ksys_[a-z0-9_]+|do_unlinkat|exc_page_fault) ' | awk '{printf "  %6s  %s\n", $1, $4}' | head -12
    ;;
  callgrind)
    need valgrind valgrind
    bin=$(absolute "${1:?plain plt_fuzz binary}")
    corpus=$(absolute "${2:?corpus directory}")
    shift 2
    flags=("$@")
    [ ${#flags[@]} -gt 0 ] || flags=("${plt_fuzz_options[@]}")
    data=$(mktemp -d "$shm/plt_callgrind.XXXXXX")
    trap 'rm -rf "$data"' EXIT
    PLT_FUZZ_DIR="$data" PLT_FUZZ_PROFILE=1 valgrind -q --tool=callgrind --callgrind-out-file="$data/out" "$bin" -runs=0 \
      "${flags[@]}" "$corpus" "${seeds[@]}" 2>"$data/log" >/dev/null
    inputs=$(sed -n 's/^plt_fuzz profile: \([0-9]*\) inputs.*/\1/p' "$data/log")
    total=$(callgrind_annotate "$data/out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",","",$1); print $1}')
    echo "$inputs inputs, $total instructions: $((total / inputs)) an input"
    callgrind_annotate --inclusive=yes "$data/out" 2>/dev/null | grep -E '^ *[0-9,]+ ' | head -40
    ;;
  rate)
    bin=$(absolute "${1:?plt_fuzz binary}")
    seconds=${2:?seconds}
    workers=${3:?workers}
    shift 3
    flags=("$@")
    [ ${#flags[@]} -gt 0 ] || flags=("${plt_fuzz_options[@]}" "${plt_fuzz_fork_options[@]}")
    work=$(mktemp -d "${TMPDIR:-/tmp}/plt_rate.XXXXXX")
    scratch=$(mktemp -d "$shm/plt_rate.XXXXXX")
    trap 'rm -rf "$work" "$scratch"' EXIT
    mkdir -p "$work/corpus"
    echo "ASAN_OPTIONS=$ASAN_OPTIONS flags: ${flags[*]}"
    TMPDIR="$scratch" PLT_FUZZ_DIR="$scratch" timeout $((seconds + 120)) "$bin" -seed=20261226 -fork="$workers" \
      -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -artifact_prefix="$work/" -max_total_time="$seconds" \
      "${flags[@]}" "$work/corpus" "${seeds[@]}" >"$work/log" 2>&1 || true
    last=$(grep -E '^#[0-9]+: cov: ' "$work/log" | tail -1)
    [ -n "$last" ] || { echo "measure_cost.sh: no progress line" >&2; tail -5 "$work/log" >&2; exit 1; }
    execs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
    took=$(sed -E 's/.* time: ([0-9]+)s.*/\1/' <<<"$last")
    echo "last: $last"
    echo "$execs executions in $took s on $workers workers: $((execs / took / workers)) a second per worker;" \
      "$(sed -E 's/.* cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/\1 edges, \2 features, \3 inputs in the corpus/' <<<"$last")"
    ;;
  *)
    echo "usage: measure_cost.sh once|compare|perf|callgrind|rate ..." >&2
    exit 2
    ;;
esac
