#!/bin/sh
# Installs the Debian packages the build and the tests need, when any is missing.
set -e
PKGS="g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 libwine-dev xvfb xauth ninja-build cmake googletest x11-apps imagemagick"
missing=
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends $missing >/dev/null
