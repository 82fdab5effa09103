# Sourced by test.sh and run.sh: the Wine prefix and the X display of one build tree.
# Usage: . tools/wine-env.sh BUILD_DIR

TESS_BUILD=$1
export WINEPREFIX="$TESS_BUILD/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
TESS_STARTED_XVFB=
TESS_XVFB_PID=

# Persistent wineserver and a booted prefix, with every standard stream detached so that no
# service Wine spawns keeps a pipe of ours open.
tess_wine_start() {
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1
  wineboot </dev/null >/dev/null 2>&1
}

# A hidden window that keeps the desktop process alive for the whole run (needs DISPLAY).
tess_desktop_start() {
  keeper="$TESS_BUILD/tools/desktopkeeper.exe"
  [ -f "$keeper" ] || return 0
  ready="$TESS_BUILD/tools/desktop.ready"
  rm -f "$ready"
  wine "$keeper" "Z:$(echo "$ready" | tr / '\\')" </dev/null >/dev/null 2>&1 &
  i=0
  while [ ! -e "$ready" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
}

tess_wine_stop() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
}

# Xvfb on a display number it chooses itself (free even when other trees run tests at once).
tess_xvfb_start() {
  fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" </dev/null >/dev/null 2>&1 &
  TESS_XVFB_PID=$!
  i=0
  while [ ! -s "$fdfile" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  n=$(head -n1 "$fdfile")
  rm -f "$fdfile"
  export DISPLAY=":$n"
  TESS_STARTED_XVFB=1
}

tess_xvfb_stop() {
  if [ -n "$TESS_XVFB_PID" ]; then
    kill "$TESS_XVFB_PID" 2>/dev/null || true
    wait "$TESS_XVFB_PID" 2>/dev/null || true
    TESS_XVFB_PID=
  fi
}
