#!/bin/sh
# Installs what is missing, builds, and converts a generated sample render.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
mkdir -p out
build/tools/tessary-make-sample out/sample.rla
build/cli/tessary-convert out/sample.rla
echo "The layered PSD is $(pwd)/out/sample.psd"
