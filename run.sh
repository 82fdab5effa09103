#!/bin/bash
# Installs what is missing, builds, prepares the Wine prefix and what an installation would
# write, and starts Tessarin under Wine: on $DISPLAY, or on Xvfb when there is none, where it
# saves a screenshot after start-up (build/tessarin-screenshot.png unless TESS_SCREENSHOT names
# another file) and then closes the program.
set -u
cd "$(dirname "$(readlink -f "$0")")"
ROOT=$PWD
BUILD=$ROOT/build

tools/build.sh || exit 1

. tools/wine-env.sh "$BUILD"
# A Ctrl+C ends the command at any moment, and all it started is stopped.
tess_on_exit 'tess_xvfb_stop; tess_wine_stop; tess_jobs_stop'
# The display comes first: Wine's desktop opens on the display of its first program.
HEADLESS=
if [ -z "${DISPLAY:-}" ]; then
  HEADLESS=1
  tess_xvfb_start
fi
tess_wine_start

winpath() { printf 'Z:%s' "$1" | sed 's|/|\\|g'; }
reg() { wine reg add "$@" /f </dev/null >/dev/null 2>&1; }

# What the installation writes: the machine-wide values, the cache folder and the plug-in folders.
mkdir -p "$BUILD/cache" "$BUILD/bin/Plug_ins" "$BUILD/bin/Help/English" "$BUILD/bin/Viewer/plug_ins"
MACHINE='HKLM\Software\Kelvaro Works\Tessarin\Tessarin'
reg "$MACHINE" /v HOMEPATH /d "$(winpath "$BUILD/bin")"
reg "$MACHINE" /v Cache /d "$(winpath "$BUILD/cache")"
reg "$MACHINE" /v MaxServerCollections /t REG_DWORD /d 15

# The build puts the viewer plug-ins where the installation does, in the program's Plug_ins
# folder; Tessarin's start-up copies them into the viewer's plug_ins folder but never replaces a
# file there, so copies of an earlier build that differ from this one are removed first.
for built in "$BUILD"/bin/Plug_ins/*.api; do
  [ -f "$built" ] || continue
  copy="$BUILD/bin/Viewer/plug_ins/$(basename "$built")"
  if [ -f "$copy" ] && ! cmp -s "$built" "$copy"; then rm -f "$copy"; fi
done

# The viewer stand-in registers itself as the PDF handler and automation server; the event
# broker is registered as the installation registers it.
wine "$BUILD/bin/Viewer/Acrobat.exe" /register </dev/null >/dev/null 2>&1
wine regsvr32 /s "$BUILD/bin/TAESvr.dll" </dev/null >/dev/null 2>&1

# Local mode over the sample library (an empty library when it has not been built).
LIBRARY=$BUILD/library
if [ ! -f "$LIBRARY/collect/mount.dat" ]; then
  mkdir -p "$LIBRARY/collect"
  : > "$LIBRARY/collect/mount.dat"
fi
USER_PREFS='HKCU\Software\Kelvaro Works\Tessarin\Preferences'
reg "$USER_PREFS" /v DataSrc /t REG_DWORD /d 1
reg "$USER_PREFS" /v RootPath /d "$(winpath "$LIBRARY")"
reg "$USER_PREFS" /v AutoAcroLookup /t REG_DWORD /d 1

if [ -z "$HEADLESS" ]; then
  # The test sessions of this prefix run without a window manager; this display has one.
  tess_windows_managed yes
  tess_interruptible wine "$BUILD/bin/Tessarin.exe"
  exit $?
fi

# On Xvfb, without a window manager, Wine draws the window frames itself.
SHOT=${TESS_SCREENSHOT:-$BUILD/tessarin-screenshot.png}
tess_windows_managed no
wine "$BUILD/bin/Tessarin.exe" </dev/null >/dev/null 2>&1 &
TESS_PID=$!
# One search through the form, so that the screenshot shows found documents.
if ! wine "$BUILD/tools/showresults.exe" "${TESS_SHOT_TERM:-battery}" </dev/null >/dev/null 2>&1; then
  echo "run: no search results to show; the screenshot shows the program as it is" >&2
  sleep "${TESS_SHOT_DELAY:-2}"
fi
import -window root "$SHOT" && echo "screenshot: $SHOT"
wine "$BUILD/tools/closewindows.exe" Tessarin </dev/null >/dev/null 2>&1
for _ in $(seq 1 50); do kill -0 "$TESS_PID" 2>/dev/null || break; sleep 0.2; done
wait "$TESS_PID" 2>/dev/null
exit 0
