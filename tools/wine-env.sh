# Sourced by test.sh, run.sh and the test launchers: the Wine prefix and the X display of one
# build tree, and the sessions of their own that some test programs run in.
# Usage: . tools/wine-env.sh BUILD_DIR

TESS_BUILD=$1
export WINEPREFIX="$TESS_BUILD/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
TESS_STARTED_XVFB=
TESS_XVFB_PID=
TESS_XVFB_FDFILE=

# Runs the commands when the shell ends, on a Ctrl+C or a TERM too. Wine's programs catch a
# Ctrl+C and go on, and a shell without a trap of its own would go on after them: here the signal
# ends the shell as soon as the command in the foreground has returned. A second Ctrl+C does not
# cut the cleaning short.
tess_on_exit() {
  trap "trap '' INT TERM; $1" EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# Runs a command in the background and waits for it: a Ctrl+C ends the wait at once (where a
# program in the foreground would hold the shell until it chose to end), and the shell's exit
# then stops what the command started. Standard input stays the shell's. The command's status.
tess_interruptible() {
  "$@" <&0 &
  wait $!
}

# Stops what the shell still runs in the background: a process started just before a Ctrl+C,
# whose id the shell had no time to note.
tess_jobs_stop() {
  for p in $(jobs -p); do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  return 0
}

# Persistent wineserver and a booted prefix, with every standard stream detached so that no
# service Wine spawns keeps a pipe of ours open.
tess_wine_start() {
  mkdir -p "$WINEPREFIX"
  tess_interruptible wineserver -p </dev/null >/dev/null 2>&1
  tess_interruptible wineboot </dev/null >/dev/null 2>&1
}

# Whether Wine leaves its windows to a window manager (yes|no; needs a booted prefix). Xvfb runs
# none, and a managed window waits two seconds for one each time it is hidden or destroyed: the
# sessions on Xvfb say no. Each Wine process reads it when it starts.
tess_windows_managed() {
  if [ "$1" = no ]; then
    tess_interruptible wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
  else
    tess_interruptible wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f
  fi </dev/null >/dev/null 2>&1
  return 0
}

# A hidden window that keeps the desktop process alive for the whole run (needs DISPLAY).
tess_desktop_start() {
  keeper="$TESS_BUILD/tools/desktopkeeper.exe"
  [ -f "$keeper" ] || return 0
  ready="$WINEPREFIX/desktop.ready"
  rm -f "$ready"
  wine "$keeper" "Z:$(echo "$ready" | tr / '\\')" </dev/null >/dev/null 2>&1 &
  # Seconds on a machine busy with other builds and test runs.
  i=0
  while [ ! -e "$ready" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
}

tess_wine_stop() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
}

# Xvfb on a display number it chooses itself (free even when other trees run tests at once).
tess_xvfb_start() {
  TESS_XVFB_FDFILE=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$TESS_XVFB_FDFILE" </dev/null >/dev/null 2>&1 &
  TESS_XVFB_PID=$!
  i=0
  while [ ! -s "$TESS_XVFB_FDFILE" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
  n=$(head -n1 "$TESS_XVFB_FDFILE")
  rm -f "$TESS_XVFB_FDFILE"
  TESS_XVFB_FDFILE=
  if [ -z "$n" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$n"
  TESS_STARTED_XVFB=1
}

tess_xvfb_stop() {
  if [ -n "$TESS_XVFB_PID" ]; then
    kill "$TESS_XVFB_PID" 2>/dev/null || true
    wait "$TESS_XVFB_PID" 2>/dev/null || true
    TESS_XVFB_PID=
  fi
  if [ -n "$TESS_XVFB_FDFILE" ]; then
    rm -f "$TESS_XVFB_FDFILE"
    TESS_XVFB_FDFILE=
  fi
}

# A prefix of one's own made from a prepared one (SRC DEST): Wine's program files, which nothing
# writes, are hard links into SRC; everything else (the registry, WIN.INI, the user's folders)
# is copied, so that what a test changes stays its own.
tess_prefix_copy() {
  cp -al "$1" "$2" || return 1
  (cd "$1" && find . -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.drv' -o -iname '*.sys' \
     -o -iname '*.ocx' -o -iname '*.cpl' -o -iname '*.acm' -o -iname '*.tlb' \) -print0 |
     xargs -0 -r cp -p --parents --remove-destination -t "$2")
}

# Ends what still runs in a prefix and removes it.
tess_prefix_drop() {
  [ -d "$1" ] || return 0
  WINEPREFIX=$1 wineserver -k </dev/null >/dev/null 2>&1 || true
  WINEPREFIX=$1 wineserver -w </dev/null >/dev/null 2>&1 || true
  rm -rf "$1"
}

# The prepared prefix that test programs of a session of their own copy, and the copies' folder.
TESS_TEMPLATE_PREFIX="$TESS_BUILD/wine-template"
TESS_OWN_PREFIXES="$TESS_BUILD/wine-own"

# Removes the copies an interrupted run left behind.
tess_own_prefixes_drop() {
  for p in "$TESS_OWN_PREFIXES"/*; do tess_prefix_drop "$p"; done
}
