# Sourced by the scripts that run Windows programs under Wine (after
# tools/xvfb.sh, with $build the Windows build tree): makes the Wine prefix
# once, exports WINEPREFIX and WINEDEBUG, and starts the desktop keeper of
# tests/windows/wine_desktop.cpp, which ends when the script exits.
export WINEPREFIX=${PLT_WINEPREFIX:-$HOME/.cache/libplt/wine}
export WINEDEBUG=-all
# Wine takes the environment and file names of the Unix side in the
# locale's character set: UTF-8, so that "日本.pdf" in KESTREL_OUTPUT
# reaches the program as it was written.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
  *UTF-8* | *utf8*) ;;
  *) if [ -n "${LC_ALL:-}" ]; then export LC_ALL=C.UTF-8; else export LC_CTYPE=C.UTF-8; fi ;;
esac
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "making the Wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  timeout 180 wineboot -i >/dev/null 2>&1
fi
# Windows that Wine leaves to a window manager wait for one (2 s at every
# close); on a bare X server the plot window is Wine's own to manage.
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

# The keeper holds the wineserver and the desktop for the whole run, so
# that a test program starts in a fraction of a second.
coproc PLT_WINE_KEEPER { exec timeout 3600 wine "$build/tests/plt_wine_desktop.exe" 2>/dev/null; }
plt_wine_keeper_pid=$PLT_WINE_KEEPER_PID
read -r -t 60 -u "${PLT_WINE_KEEPER[0]}" _ || echo "wine_env.sh: the desktop keeper did not start" >&2
plt_wine_stop() {
  # Its standard input ends: the keeper returns, and the wineserver follows.
  [ -n "${PLT_WINE_KEEPER[1]:-}" ] && eval "exec ${PLT_WINE_KEEPER[1]}>&-"
  wait "$plt_wine_keeper_pid" 2>/dev/null || true
}
trap 'plt_wine_stop; [ -n "${plt_xvfb_pid:-}" ] && kill "$plt_xvfb_pid" 2>/dev/null || true' EXIT
