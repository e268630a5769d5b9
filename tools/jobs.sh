#!/usr/bin/env bash
# Prints how many compilers (or test programs) to run at once: one a core,
# and no more than the memory that is free holds at about 1.5 GB each (a
# sanitizer build's compiler has been seen near that; more at once lost a
# compiler to the out-of-memory killer).  At least 1.
#   cmake --build build -j "$(tools/jobs.sh)"
cores=$(nproc 2>/dev/null || echo 1)
free_kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null)
jobs=$cores
if [ -n "$free_kb" ]; then
  by_memory=$((free_kb / 1500000))
  [ "$by_memory" -lt "$jobs" ] && jobs=$by_memory
fi
[ "$jobs" -lt 1 ] && jobs=1
echo "$jobs"
