#!/usr/bin/env bash
# Runs the fuzz target over the seed corpus for a bounded time, in scratch
# directories of its own; new inputs go to a working corpus, never into the
# checked-in one.  A crash, sanitizer report, hang or malformed PostScript
# file fails the run and leaves the input in <work>/artifacts/.
# Usage: fuzz/run_bounded.sh <fuzz binary> <work directory> <seconds>
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:?usage: run_bounded.sh <fuzz binary> <work directory> <seconds>}
work=${2:?work directory}
seconds=${3:-55}
if [ ! -x "$bin" ]; then
  echo "run_bounded.sh: no fuzz target at $bin (clang++ with libFuzzer missing?)" >&2
  exit 77
fi
rm -rf "$work/scratch" "$work/corpus"
mkdir -p "$work/scratch" "$work/corpus" "$work/artifacts"
# A fixed seed, so that the suite's run takes the same path each time and a
# finding reproduces; fuzz/run_long.sh explores with fresh seeds.
PLT_FUZZ_DIR="$work/scratch" "$bin" -seed="${PLT_FUZZ_SEED:-20261222}" -artifact_prefix="$work/artifacts/" -max_len=4096 -timeout=25 \
  -rss_limit_mb=2048 -max_total_time="$seconds" -print_final_stats=1 \
  "$work/corpus" "$src/fuzz/corpus" "$src/tests/reliability/regress"
