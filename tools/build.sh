#!/bin/sh
# Installs what is missing, configures and builds the whole tree (run from the source folder).
set -e
tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -- -j"$(nproc)"
