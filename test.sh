#!/bin/bash
# Installs what is missing, builds everything, and runs every test under Wine and Xvfb.
set -u
cd "$(dirname "$(readlink -f "$0")")"
ROOT=$PWD
BUILD=$ROOT/build

tools/build.sh || exit 1

. tools/wine-env.sh "$BUILD"
trap 'tess_xvfb_stop; tess_wine_stop' EXIT
tess_wine_start
tess_xvfb_start
tess_desktop_start

ctest --preset default "$@"
status=$?
exit $status
