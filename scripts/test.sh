#!/bin/sh
# Installs what is missing, then builds and runs every test, normally and under the sanitizers,
# runs the Windows build's tests under Wine against the Linux build, and fuzzes the load and
# save paths for a minute.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/build.sh release
ctest --test-dir build --output-on-failure -j2
scripts/build.sh windows
ctest --test-dir build-windows --output-on-failure
# Wine's server and services outlive the programs they ran; nothing of them is left running.
WINEPREFIX="$(pwd)/build-windows/wineprefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
scripts/build.sh sanitize
ctest --test-dir build-sanitize --output-on-failure -j2
fuzz/run.sh 60
