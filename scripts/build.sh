#!/bin/sh
# Configures and builds one variant: scripts/build.sh [release|sanitize|windows]
# windows cross-builds the Windows programs with MinGW-w64 into build-windows/.
set -eu
cd "$(dirname "$0")/.."
variant=${1:-release}
case "$variant" in
    release) folder=build; cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null ;;
    sanitize) folder=build-sanitize; cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSARY_SANITIZE=ON >/dev/null ;;
    windows) folder=build-windows
        cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x64-mingw.cmake >/dev/null ;;
    *) echo "unknown variant $variant" >&2; exit 2 ;;
esac
cmake --build "$folder"
