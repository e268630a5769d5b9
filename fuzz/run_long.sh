#!/usr/bin/env bash
# A longer fuzz run: builds the target with clang (fuzz/build.sh) and runs
# it for the given time, keeping the inputs it finds in a working corpus
# that later runs go on from.  Inputs that find faults are left in
# <work>/artifacts/; once fixed, copy them to tests/regress/.
# Usage: fuzz/run_long.sh [seconds (default 3600)] [work directory (default build-fuzzer)]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-3600}
work=${2:-$src/build-fuzzer}
"$src/fuzz/build.sh" "$work"
mkdir -p "$work/scratch" "$work/corpus" "$work/artifacts"
PLT_FUZZ_DIR="$work/scratch" "$work/plt_fuzz" -artifact_prefix="$work/artifacts/" -max_len=4096 \
  -timeout=25 -rss_limit_mb=2048 -max_total_time="$seconds" -print_final_stats=1 \
  "$work/corpus" "$src/fuzz/corpus" "$src/tests/regress"
