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
  # Xvfb picks a free display number itself and tells it on a descriptor,
  # so two test runs started at once never share (or fight over) a server.
  plt_xvfb_fd=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$plt_xvfb_fd" >/dev/null 2>&1 &
  plt_xvfb_pid=$!
  # The number is written, with its line end, once the server is ready.
  for _ in $(seq 200); do [ "$(wc -l <"$plt_xvfb_fd")" -ge 1 ] && break; sleep 0.05; done
  plt_xvfb_n=$(tr -dc '0-9' <"$plt_xvfb_fd")
  rm -f "$plt_xvfb_fd"
  [ -n "$plt_xvfb_n" ] || { echo "Xvfb did not start" >&2; kill "$plt_xvfb_pid" 2>/dev/null; exit 1; }
  export DISPLAY=":$plt_xvfb_n"
  trap '[ -n "$plt_xvfb_pid" ] && kill "$plt_xvfb_pid" 2>/dev/null || true' EXIT
fi
