#!/bin/bash
# Prepares the Wine prefix that test programs running in a session of their own start from: booted,
# and its wineserver ended so that the registry stands on disc. The copies made of it link into it,
# so the copies left behind by an interrupted run go first.
# Usage: tools/wine-template.sh BUILD_DIR STAMP_FILE
set -u
. "$(dirname "$(readlink -f "$0")")/wine-env.sh" "$1"
stamp=$2

rm -f "$stamp"
tess_own_prefixes_drop
export WINEPREFIX=$TESS_TEMPLATE_PREFIX
# Interrupted, it leaves no wineserver and no stamp behind.
tess_on_exit '[ -f "$stamp" ] || tess_wine_stop'
mkdir -p "$WINEPREFIX"
tess_interruptible wineboot </dev/null >/dev/null 2>&1 || { echo "wine-template: wineboot failed in $WINEPREFIX" >&2; exit 1; }
# Its copies run on Xvfb, without a window manager.
tess_windows_managed no
wineserver -w </dev/null >/dev/null 2>&1
# The Wine it was booted with: another would update each copy's files, which are linked into it.
wine --version >"$stamp"
