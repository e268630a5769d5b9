#!/usr/bin/env bash
# Every fuzz input must behave as it does alone, whatever inputs ran before
# it in the same process: the seed corpus and the regression inputs are run
# one after another in one process, in both orders, and each alone in a
# fresh process; every file each one leaves, and its console, must be the
# same in all three.  A difference names the input and the file.
# Usage: fuzz/check_alone.sh <plt_replay binary> <work directory>
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
replay=${1:?usage: check_alone.sh <plt_replay binary> <work directory>}
work=${2:?work directory}
rm -rf "$work"
mkdir -p "$work"
inputs=("$src"/fuzz/corpus/* "$src"/tests/reliability/regress/*)
reversed=()
for ((k = ${#inputs[@]} - 1; k >= 0; k--)); do reversed+=("${inputs[k]}"); done
"$replay" "$work/together" "${inputs[@]}"
"$replay" "$work/reversed" "${reversed[@]}"
for f in "${inputs[@]}"; do "$replay" "$work/alone" "$f"; done
diff -r "$work/alone" "$work/together"
diff -r "$work/alone" "$work/reversed"
echo "${#inputs[@]} inputs behave as they do alone"
