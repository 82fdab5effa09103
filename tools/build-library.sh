#!/bin/bash
# Builds the sample library with mkcoll.exe under the build tree's Wine prefix.
# Usage: tools/build-library.sh BUILD_DIR MKCOLL_EXE LIBRARY_DIR SAMPLES_DIR
# Runs during the build, before any test run has prepared the prefix: it boots the prefix itself
# and, when it had to start the prefix's wineserver, stops it again so that nothing of it stays.
set -u
build=$1 mkcoll=$2 library=$3 samples=$4
. "$(dirname "$(readlink -f "$0")")/wine-env.sh" "$build"

winpath() { printf 'Z:%s' "$1" | sed 's|/|\\|g'; }

mkdir -p "$WINEPREFIX"
# wineserver -p fails when the prefix's server already runs (a test run of this tree).
started_server=
if wineserver -p </dev/null >/dev/null 2>&1; then
  started_server=1
fi
wineboot </dev/null >/dev/null 2>&1

staging=$library.new
rm -rf "$staging"
mkdir -p "$staging"
log=$(mktemp)
status=0
while IFS=';' read -r folder kit title; do
  case $folder in ''|'#'*) continue ;; esac
  sources=()
  for f in "$samples/$folder"/*.txt; do sources+=("$(winpath "$f")"); done
  if ! wine "$mkcoll" --kit "$kit" --root "$(winpath "$staging")" --collection "$folder" \
       --title "$title" "${sources[@]}" </dev/null >>"$log" 2>&1; then
    echo "build-library: mkcoll failed for $folder" >&2
    status=1
  fi
done < "$samples/collections.txt"

if [ -n "$started_server" ]; then
  wineserver -k </dev/null >/dev/null 2>&1
  wineserver -w </dev/null >/dev/null 2>&1
fi
if [ $status -ne 0 ] || [ ! -s "$staging/collect/mount.dat" ]; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
rm -rf "$library"
mv "$staging" "$library"
