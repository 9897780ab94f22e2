#!/bin/sh
# Installs the Debian packages one use of Tessary needs, skipping those present:
#   scripts/install-deps.sh run       build and run the programs on Linux (scripts/run.sh)
#   scripts/install-deps.sh package   that, and build the Debian package (scripts/build.sh deb)
#   scripts/install-deps.sh test      everything: the tests, the Windows build under Wine, the
#                                     sanitizers, the fuzzer and the package checks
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
test="$package libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xfonts-base openbox xdotool xclip
python3 python3-psd-tools python3-numpy python3-pil python3-pefile imagemagick python3-openimageio openimageio-tools
gimp krita python3-pyqt5
clang libclang-rt-14-dev valgrind
g++-mingw-w64-x86-64-posix libz-mingw-w64-dev curl wine64 zip nsis p7zip-full
lintian debootstrap bash-completion"

case "${1:-}" in
    run) packages=$run ;;
    package) packages=$package ;;
    test) packages=$test ;;
    *) echo "usage: scripts/install-deps.sh [--list] run|package|test" >&2; exit 2 ;;
esac

if $list; then
    printf '%s\n' $packages
    exit 0
fi

missing=""
for package in $packages; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi
echo "Installing:$missing"
$as_root apt-get update -q
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -q --no-install-recommends $missing
