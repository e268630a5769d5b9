#!/usr/bin/env bash
# A long fuzz run on several workers: builds the target with clang
# (fuzz/build.sh) and runs it in libFuzzer's fork mode, so that a finding
# ends only the worker's job, not the run: the run goes on to its end and
# every input that found a fault is kept in <work>/artifacts/.  Inputs it
# finds go to a working corpus that later runs go on from.  Scratch files
# live on a memory file system (/dev/shm) where there is one.
#
# At the end each finding is run again alone, in a fresh process, and the
# findings are listed by the fault they show in <work>/findings.txt.  Once a
# fault is mended, its input joins tests/reliability/regress/ (fuzz/make_corpus.cpp).
# Exit status 0 when the run found nothing, 1 when it found something.
#
# Usage: fuzz/run_long.sh [seconds (default 1800)] [workers (default 8)] [work directory (default build-fuzzer)]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-1800}
workers=${2:-8}
work=$(mkdir -p "${3:-$src/build-fuzzer}" && cd "${3:-$src/build-fuzzer}" && pwd)
"$src/fuzz/build.sh" "$work"
mkdir -p "$work/corpus" "$work/artifacts"

shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$shm/plt_fuzz_run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

log="$work/run_long.log"
echo "fuzzing for $seconds s on $workers workers; log in $log"
set +e
# The sanitizer's and libFuzzer's options, with the reasons for them.
# shellcheck source=fuzz/options.sh
source "$src/fuzz/options.sh"
# The jobs' own corpora and logs (libFuzzer's temporary directory) go to
# the memory file system too.
# libFuzzer and its jobs form a process group of their own, which ends
# with the run however it ends: the jobs of a parent that was killed went
# on writing findings that no list saw.
ASAN_OPTIONS=$plt_fuzz_asan_options TMPDIR="$scratch" \
PLT_FUZZ_DIR="$scratch" setsid "$work/plt_fuzz" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 \
  -ignore_ooms=1 -artifact_prefix="$work/artifacts/" "${plt_fuzz_options[@]}" "${plt_fuzz_fork_options[@]}" \
  -max_total_time="$seconds" -print_final_stats=1 \
  "$work/corpus" "$src/fuzz/corpus" "$src/tests/reliability/regress" >"$log" 2>&1 &
group=$!
# (The group is usually gone by then: a failed kill must not stop the
# trap under set -e before the scratch directory is removed.)
trap 'kill -KILL -- -$group 2>/dev/null || true; rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM
wait $group
status=$?
# Jobs left when libFuzzer ended (it was killed, or a job did not stop in
# time) are ended now and waited for, so that every finding they wrote is
# in the list below.
kill -KILL -- -$group 2>/dev/null
while kill -0 -- -$group 2>/dev/null; do sleep 0.2; done
set -e
echo "libFuzzer ended with status $status"

# The fork-mode progress lines: "#<execs>: cov: <edges> ft: <features> corp: <units> exec/s <rate> ..."
progress=$(grep -E '^#[0-9]+: cov: ' "$log" || true)
if [ -n "$progress" ]; then
  first=$(head -1 <<<"$progress")
  last=$(tail -1 <<<"$progress")
  echo "start: $first"
  echo "end:   $last"
  execs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
  took=$(sed -E 's/.* time: ([0-9]+)s.*/\1/' <<<"$last")
  [ "$took" -gt 0 ] && echo "executions: $execs in ${took} s: $((execs / took)) a second, $((execs / took / workers)) a second per worker"
fi

# Each finding alone, in a fresh process: the fault it shows (the
# sanitizer's summary, the target's own message, or libFuzzer's verdict).
findings="$work/findings.txt"
: >"$findings"
shopt -s nullglob
inputs=("$work"/artifacts/crash-* "$work"/artifacts/timeout-* "$work"/artifacts/oom-* "$work"/artifacts/leak-* \
        "$work"/artifacts/slow-unit-*)
for f in "${inputs[@]}"; do
  out=$(PLT_FUZZ_DIR="$scratch" timeout 120 "$work/plt_fuzz" -timeout=25 -rss_limit_mb=2048 "$f" 2>&1) && rc=0 || rc=$?
  # Without what differs from one process to the next: addresses, the
  # process number, the memory in use.
  fault=$(grep -m1 -E '^SUMMARY: |^plt_fuzz: |ERROR: libFuzzer: ' <<<"$out" |
    sed -E 's/0x[0-9a-f]+/0x…/g; s/==[0-9]+== ?//g; s/used: [0-9]+Mb; //' || true)
  [ $rc -eq 0 ] && fault="does not reproduce alone"
  [ $rc -eq 124 ] && fault="hangs (over 120 s alone)"
  printf '%s\t%s\n' "${fault:-ends with status $rc}" "$(basename "$f")" >>"$findings"
done
if [ ${#inputs[@]} -eq 0 ]; then
  echo "no findings"
  exit 0
fi
echo "${#inputs[@]} findings, by fault (count, fault, one input):"
sort "$findings" | awk -F'\t' '{n[$1]++; if (!($1 in ex)) ex[$1]=$2} END {for (k in n) printf "%6d  %s  (%s)\n", n[k], k, ex[k]}' |
  sort -rn
exit 1
