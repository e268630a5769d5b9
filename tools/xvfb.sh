# Sourced by the scripts that need an X server: when DISPLAY is unset,
# starts a private virtual X server (Xvfb, installed with apt-get when
# missing) on a free display number, exports DISPLAY, and stops the server
# when the script exits.
plt_xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  if ! command -v Xvfb >/dev/null; then
    echo "installing: xvfb"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq xvfb >/dev/null
  fi
  # A number from 90 up whose server is ours: one that another run took at
  # the same moment (its lock names another process) is passed over.  The
  # low numbers stay for servers that choose their own (Xvfb -displayfd).
  for n in $(seq 90 160); do
    [ -e "/tmp/.X$n-lock" ] && continue
    # -noreset: by default the server resets whenever its last client
    # leaves, and a test program that connects during the reset is turned
    # away; one test program follows another, so it would happen often.
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    plt_xvfb_pid=$!
    for _ in $(seq 100); do
      { [ -e "/tmp/.X11-unix/X$n" ] || ! kill -0 "$plt_xvfb_pid" 2>/dev/null; } && break
      sleep 0.05
    done
    if kill -0 "$plt_xvfb_pid" 2>/dev/null && [ "$(tr -dc '0-9' <"/tmp/.X$n-lock" 2>/dev/null)" = "$plt_xvfb_pid" ]; then
      export DISPLAY=":$n"
      break
    fi
    kill "$plt_xvfb_pid" 2>/dev/null || true
    plt_xvfb_pid=""
  done
  [ -n "$plt_xvfb_pid" ] || { echo "no free display number for Xvfb" >&2; exit 1; }
  trap '[ -n "$plt_xvfb_pid" ] && kill "$plt_xvfb_pid" 2>/dev/null || true' EXIT
fi
