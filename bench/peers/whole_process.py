"""Runs a command as a whole process and prints, on the error stream, the
line bench/run reads: "@peers seconds S rss R", S the wall-clock seconds
from its start to its end, R its peak resident memory in KB.  The
command's own output is passed through.

    whole_process.py command [arguments ...]"""
import os
import sys
import time

start = time.monotonic()
pid = os.fork()
if pid == 0:
    try:
        os.execvp(sys.argv[1], sys.argv[1:])
    finally:
        os._exit(127)
_, status, usage = os.wait4(pid, 0)
seconds = time.monotonic() - start
code = os.waitstatus_to_exitcode(status)
if code == 0:
    print(f"@peers seconds {seconds:.6f} rss {usage.ru_maxrss}", file=sys.stderr)
sys.exit(code if code >= 0 else 1)
