#!/bin/bash
# Installs what is missing, builds everything, and runs every test under Wine and Xvfb.
set -u
cd "$(dirname "$(readlink -f "$0")")"
ROOT=$PWD
BUILD=$ROOT/build

tools/build.sh || exit 1

. tools/wine-env.sh "$BUILD"
# The session the test programs share; those that need one of their own start it themselves
# (tools/wine-own.sh.in), and what an interrupted one left behind is ended at the end. A Ctrl+C
# ends the run at any moment, and all of it is stopped.
tess_on_exit 'tess_xvfb_stop; tess_wine_stop; tess_own_prefixes_drop; tess_jobs_stop'
tess_wine_start
tess_windows_managed no
tess_xvfb_start
tess_desktop_start

# As many test programs at once as the machine has cores (a later -j of the caller wins).
ctest --preset default -j "$(nproc)" "$@"
status=$?
exit $status
