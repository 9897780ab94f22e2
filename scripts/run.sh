#!/bin/sh
# Installs what is missing, builds, makes a sample render to load, and starts the window. Where
# no display answers, converts the sample with tessary-convert instead.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
scripts/build.sh programs
mkdir -p out
build/tools/tessary-make-sample out/sample.rla
echo "A sample render to load: $(pwd)/out/sample.rla"
if [ -n "${WAYLAND_DISPLAY:-}" ] || { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }; then
    exec build/ui/tessary
fi
echo "No display answers (no X server at DISPLAY='${DISPLAY:-}', no Wayland session), so the window"
echo "cannot open; converting the sample with the command-line converter instead."
build/cli/tessary-convert -q out/sample.rla
echo "Wrote $(pwd)/out/sample.psd"
build/cli/tessary-convert --list out/sample.rla
echo "Where there is a display, start the window with: build/ui/tessary [out/sample.rla]"
