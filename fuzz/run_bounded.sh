#!/usr/bin/env bash
# Runs the fuzz target over the seed corpus for a bounded time, in scratch
# directories of its own; new inputs go to a working corpus, never into the
# checked-in one.  A crash, sanitizer report, hang or malformed PostScript
# file fails the run and leaves the input in <work>/artifacts/.
# Usage: fuzz/run_bounded.sh <fuzz binary> <work directory> <seconds> [seed directory...]
# (the seeds of plt_fuzz by default: fuzz/corpus and the regression inputs)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:?usage: run_bounded.sh <fuzz binary> <work directory> <seconds>}
work=${2:?work directory}
seconds=${3:-55}
shift 3 || shift $#
seeds=("$@")
[ ${#seeds[@]} -gt 0 ] || seeds=("$src/fuzz/corpus" "$src/tests/reliability/regress")
if [ ! -x "$bin" ]; then
  echo "run_bounded.sh: no fuzz target at $bin (clang++ with libFuzzer missing?)" >&2
  exit 77
fi
rm -rf "$work/scratch" "$work/corpus"
mkdir -p "$work/scratch" "$work/corpus" "$work/artifacts"
# The sanitizer's and libFuzzer's options, with the reasons for them.
# shellcheck source=fuzz/options.sh
source "$src/fuzz/options.sh"
# A fixed seed, so that the suite's run takes the same path each time and a
# finding reproduces; fuzz/run_long.sh explores with fresh seeds.  A finding
# ends the run with status 1: libFuzzer's own, 77, is the suite's word for
# a test skipped (no clang), which would hide it.
ASAN_OPTIONS=$plt_fuzz_asan_options PLT_FUZZ_DIR="$work/scratch" "$bin" -seed="${PLT_FUZZ_SEED:-20261222}" -artifact_prefix="$work/artifacts/" -max_len=4096 \
  -error_exitcode=1 \
  "${plt_fuzz_options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
  "$work/corpus" "${seeds[@]}"
