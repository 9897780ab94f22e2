#!/bin/sh
# Installs what is missing, builds, makes a sample render to load, and starts the window.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
mkdir -p out
build/tools/tessary-make-sample out/sample.rla
echo "A sample render to load: $(pwd)/out/sample.rla"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: neither DISPLAY nor WAYLAND_DISPLAY is set, so the window cannot open." >&2
    echo "Convert without a window instead: build/cli/tessary-convert out/sample.rla" >&2
    exit 1
fi
exec build/ui/tessary
