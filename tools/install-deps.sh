#!/bin/sh
# Installs the Debian packages the build and the tests need. What decides "installed" is the
# command (or file) each package gives, so a machine that has some of the packages ends up with
# all of them: `wine64` alone, for one, puts no `wine` on PATH.
set -e

# Every package the build and the tests use.
PKGS="g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools wine wine64 wine64-tools libwine-dev xvfb xauth ninja-build cmake googletest x11-apps imagemagick python3 diffutils python3-dbfread libz-mingw-w64-dev qpdf ghostscript python3-reportlab python3-cairo coreutils poppler-utils"

# What each of them gives: command-or-path  package
NEEDS="
x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
x86_64-w64-mingw32-windres   binutils-mingw-w64-x86-64
x86_64-w64-mingw32-dlltool   binutils-mingw-w64-x86-64
gendef                       mingw-w64-tools
wine                         wine
wineserver                   wine
wineboot                     wine
regsvr32                     wine
/usr/lib/wine/wine64         wine64
widl                         wine64-tools
/usr/include/wine/wine/windows/unknwn.idl libwine-dev
Xvfb                         xvfb
xauth                        xauth
ninja                        ninja-build
cmake                        cmake
ctest                        cmake
/usr/src/googletest/CMakeLists.txt googletest
xwd                          x11-apps
import                       imagemagick
/usr/bin/python3             python3
cmp                          diffutils
/usr/lib/python3/dist-packages/dbfread/__init__.py python3-dbfread
/usr/x86_64-w64-mingw32/lib/libz.a libz-mingw-w64-dev
qpdf                         qpdf
gs                           ghostscript
/usr/lib/python3/dist-packages/reportlab/__init__.py python3-reportlab
/usr/lib/python3/dist-packages/cairo/__init__.py python3-cairo
ln                           coreutils
rm                           coreutils
pdftotext                    poppler-utils
"

have() {
  case "$1" in
    /*) [ -e "$1" ] ;;
    *) command -v "$1" >/dev/null 2>&1 ;;
  esac
}

# Manuals of Debian's TeX Live documentation that the reader's tests compare with pdftotext,
# unpacked from their packages alone (installed, they would bring the whole of TeX Live along).
DOCS=/usr/local/share/tessarin/test-documents
DOC_PKGS="texlive-fonts-recommended-doc texlive-luatex texlive-xetex"
unpack_docs() {
  for p in $DOC_PKGS; do
    [ -d "$DOCS/$p" ] && continue
    mkdir -p "$DOCS"
    tmp=$(mktemp -d)
    if (cd "$tmp" && { apt-get download -qq "$p" >/dev/null 2>&1 || { apt-get update -qq && apt-get download -qq "$p"; }; }) &&
       rm -rf "$DOCS/$p.part" && dpkg-deb -x "$tmp"/*.deb "$DOCS/$p.part"; then
      mv "$DOCS/$p.part" "$DOCS/$p"
    else
      echo "install-deps: could not unpack $p" >&2
    fi
    rm -rf "$tmp"
  done
}

missing=
set -- $NEEDS
while [ $# -ge 2 ]; do
  if ! have "$1"; then
    case " $missing " in *" $2 "*) ;; *) missing="$missing $2" ;; esac
  fi
  shift 2
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # The whole set: apt leaves alone what is there already.
  apt-get install -y -qq --no-install-recommends $PKGS >/dev/null
fi
unpack_docs
