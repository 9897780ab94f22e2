#!/bin/sh
# Installs the Debian packages that building and testing Tessary need, skipping those present.
set -eu

packages="g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
libcli11-dev libopenexr-dev nlohmann-json3-dev qt6-base-dev fonts-wine xvfb xauth xfonts-base openbox xdotool x11-utils xclip
python3 python3-psd-tools python3-numpy python3-pil imagemagick python3-openimageio openimageio-tools
gimp krita python3-pyqt5
clang libclang-rt-14-dev valgrind
g++-mingw-w64-x86-64-posix wine64 zip nsis p7zip-full"

missing=""
for package in $packages; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi
echo "Installing:$missing"
$as_root apt-get update -q
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -q --no-install-recommends $missing
