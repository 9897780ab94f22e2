#!/bin/sh
# Configures and builds one variant: scripts/build.sh [release|programs|deb|sanitize|windows]
# release builds everything into build/, the tests and benchmarks included; programs only what
# running needs (the packages of scripts/install-deps.sh run); deb that, and the Debian packages
# dist/tessary-convert_VERSION_ARCH.deb and dist/tessary_VERSION_ARCH.deb; windows cross-builds
# the Windows programs with MinGW-w64 into build-windows/, after the libraries that Debian has no
# MinGW build of.
set -eu
cd "$(dirname "$0")/.."
variant=${1:-release}
# The options are given each time, since one build/ folder serves release, programs and deb.
case "$variant" in
    release) folder=build; cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DTESSARY_BUILD_TESTS=ON -DTESSARY_BUILD_BENCH=ON >/dev/null ;;
    programs|deb) folder=build; cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DTESSARY_BUILD_TESTS=OFF -DTESSARY_BUILD_BENCH=OFF >/dev/null ;;
    sanitize) folder=build-sanitize; cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSARY_SANITIZE=ON >/dev/null ;;
    windows) folder=build-windows
        scripts/build-windows-libraries.sh
        cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x64-mingw.cmake \
            -DTESSARY_WINDOWS_LIBRARIES="$(pwd)/build-windows/libraries" >/dev/null ;;
    *) echo "unknown variant $variant" >&2; exit 2 ;;
esac
cmake --build "$folder"
if [ "$variant" = deb ]; then cmake --build build --target package; fi
