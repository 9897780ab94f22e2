#!/bin/sh
# Installs the Debian packages one use of Tessary needs, skipping those present:
#   scripts/install-deps.sh run       build and run the programs on Linux (scripts/run.sh)
#   scripts/install-deps.sh package   that, and build the Debian package (scripts/build.sh deb)
#   scripts/install-deps.sh windows   cross-build and pack the Windows programs alone
#                                     (scripts/build.sh windows, scripts/package-windows.sh)
#   scripts/install-deps.sh test      everything: the tests, the Windows build under Wine, the
#                                     sanitizers, the fuzzer and the package checks; and the npm
#                                     PSD readers pinned in tests/npm
# With --list first it prints the set, one package a line, and installs nothing.
set -eu

list=false
if [ "${1:-}" = --list ]; then list=true; shift; fi

# xdpyinfo (x11-utils) tells scripts/run.sh whether a display answers; fonts-wine holds the
# window's fonts; help2man makes tessary-convert's manual page from its --help; OpenEXR and
# nlohmann-json read Cryptomatte images.
run="g++ cmake ninja-build pkg-config libcli11-dev libopenexr-dev nlohmann-json3-dev qt6-base-dev fonts-wine x11-utils
help2man"
# CPack's dependency computation runs dpkg-shlibdeps on what file(1) says is a program.
package="$run dpkg-dev file"
# MinGW-w64 and the libraries it builds against; curl fetches the sources of those Debian has no
# MinGW build of; the CLI11, nlohmann-json and googletest sources serve any target; zip and NSIS
# pack the programs.
windows="cmake ninja-build g++-mingw-w64-x86-64-posix libz-mingw-w64-dev curl libcli11-dev nlohmann-json3-dev
libgtest-dev zip nsis"
test="$package $windows libgmock-dev libbenchmark-dev xvfb xauth xfonts-base openbox xdotool xclip
python3 python3-psd-tools python3-numpy python3-pil python3-pefile imagemagick python3-openimageio openimageio-tools
gimp krita python3-pyqt5 nodejs npm
clang libclang-rt-14-dev valgrind
wine64 p7zip-full
lintian debootstrap bash-completion python3-jsonschema"

case "${1:-}" in
    run) packages=$run ;;
    package) packages=$package ;;
    windows) packages=$windows ;;
    test) packages=$test ;;
    *) echo "usage: scripts/install-deps.sh [--list] run|package|windows|test" >&2; exit 2 ;;
esac
# Sets share packages; each is named once.
packages=$(printf '%s\n' $packages | awk '!seen[$0]++')

if $list; then
    printf '%s\n' $packages
    exit 0
fi

# Installed, or provided by an installed package (NodeSource's nodejs provides npm and conflicts
# with Debian's).
installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" ||
        dpkg-query -W -f='${Status}\t${Provides}\n' 2>/dev/null | grep "^install ok installed" | cut -f2 |
            tr ',' '\n' | sed 's/ *(.*//; s/^ *//' | grep -qx "$1"
}

missing=""
for package in $packages; do
    installed "$package" || missing="$missing $package"
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi
    echo "Installing:$missing"
    $as_root apt-get update -q
    DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -q --no-install-recommends $missing
fi
# The JavaScript PSD readers the interop test opens files with, as package-lock.json pins them.
if [ "$1" = test ]; then
    tests=$(cd "$(dirname "$0")/../tests/npm" && pwd)
    [ "$tests/node_modules/.package-lock.json" -nt "$tests/package-lock.json" ] ||
        npm ci --prefix "$tests" --no-audit --no-fund --loglevel=error
fi
