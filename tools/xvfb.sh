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
  for n in $(seq 90 130); do
    { [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; } && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    plt_xvfb_pid=$!
    export DISPLAY=":$n"
    break
  done
  [ -n "$plt_xvfb_pid" ] || { echo "no free display number for Xvfb" >&2; exit 1; }
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done
  trap '[ -n "$plt_xvfb_pid" ] && kill "$plt_xvfb_pid" 2>/dev/null || true' EXIT
fi
